/*
 * Decides which documents may go to the user's front end, passes them on, and explains a failure
 * in a message box. OpenWithAssociatedProgram has ResolveDocument turn the path into a target or a
 * failure code; openFor then gives the target to the installed opener, else to the current driver,
 * else to a kept list. The opener and that list are process-wide state behind one mutex. Any
 * answer above 32 counts as handed over.
 */
#include "platform/abc/opendocument.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/ui/dialogs.h"

namespace crv::abc {
namespace {

namespace fs = std::filesystem;

struct Opener {
  std::mutex lock;
  DocumentOpener opener;
  std::vector<std::string> offered;
};
// Built on first use, so it is ready even for a call made while other statics are being set up.
Opener& opener() {
  static Opener o;
  return o;
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

bool hasControlOrBlank(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char ch) {
    // Without the cast, bytes of UTF-8 letters could be negative and count as control characters.
    const auto c = static_cast<unsigned char>(ch);
    return c <= 0x20 || c == 0x7F;
  });
}

// "http://host…" or "https://host…" with a host and nothing a browser would read otherwise.
bool isWebAddress(std::string_view p) {
  const std::string low = lowerAscii(p);
  std::size_t rest = 0;
  if (low.rfind("http://", 0) == 0) {
    rest = 7;
  } else if (low.rfind("https://", 0) == 0) {
    rest = 8;
  } else {
    return false;
  }
  return p.size() > rest && p[rest] != '/' && p[rest] != '\\' && !hasControlOrBlank(p);
}

// A scheme of two letters or more ("mailto:", "file:", "javascript:"); "C:" is a drive.
bool isOtherAddress(std::string_view p) {
  const std::size_t colon = p.find(':');
  // A colon at index 1 is a drive, as in "C:\a.pdf"; in "mailto:x" it stands at 6.
  if (colon == std::string_view::npos || colon < 2) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char ch = p[i];
    const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (i > 0 && ((ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.'));
    if (!ok) return false;
  }
  return true;
}

// Programs, scripts and what starts them: never handed over, whatever their permissions.
bool isProgramName(const fs::path& file) {
  // Entries are in lower case, to match the lowered extension. The count must equal the number of
  // entries: too small doesn't compile, and too large adds empty entries that match every file
  // without an extension.
  static const std::array<std::string_view, 44> kinds = {
      ".exe", ".com", ".bat", ".cmd", ".msi", ".msp", ".scr", ".pif", ".cpl", ".dll", ".sys", ".vbs",
      ".vbe", ".js",  ".jse", ".wsf", ".wsh", ".ps1", ".psm1", ".hta", ".lnk", ".url", ".reg", ".inf",
      ".msc", ".jar", ".sh",  ".bash", ".csh", ".ksh", ".zsh", ".run", ".bin", ".app", ".appimage", ".desktop",
      ".py",  ".pl",  ".rb",  ".php", ".deb", ".rpm", ".apk", ".command"};
  // Only the last extension counts: "report.pdf.EXE" gives ".exe".
  const std::string ext = lowerAscii(file.extension().string());
  return std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

bool startsLikeProgram(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[4] = {};
  in.read(head, sizeof head);
  // Limited to the bytes really read, since a file may be shorter than four.
  const std::string_view h(head, static_cast<std::size_t>(in.gcount()));
  // The ELF literal is split because "\x7FE" would be read as one longer hex escape.
  return h.rfind("#!", 0) == 0 || h.rfind("\x7F" "ELF", 0) == 0 || h.rfind("MZ", 0) == 0;
}

int openFor(const std::string& document) {
  Opener& o = opener();
  DocumentOpener fn;
  {
    // The opener is copied under the lock and called outside it, so one that calls back into this
    // module doesn't deadlock on the mutex.
    std::lock_guard guard(o.lock);
    fn = o.opener;
  }
  if (fn) return fn(document);
  // The user's front end takes it when it can (the browser); else it is kept.
  if (const auto d = ui::currentDriver(); d && d->showDocument(document)) return 33;
  std::lock_guard guard(o.lock);
  o.offered.push_back(document);
  return 33;
}

}  // namespace

void SetDocumentOpener(DocumentOpener fn) {
  Opener& o = opener();
  std::lock_guard guard(o.lock);
  o.opener = std::move(fn);
}

std::vector<std::string> OfferedDocuments() {
  Opener& o = opener();
  std::lock_guard guard(o.lock);
  return o.offered;
}

void ClearOfferedDocuments() {
  Opener& o = opener();
  std::lock_guard guard(o.lock);
  o.offered.clear();
}

std::string AssociatedProgramFailureText(int code) {
  switch (code) {
    case 0: return "Out of memory or file is corrupt when running program";
    case 2: return "File not found";
    case 3: return "Path not found";
    case 5: return "Sharing violation";
    case 6: return "Data segment error";
    case 8: return "Not enough memory to run program";
    case 10: return "Incorrect Windows version";
    case 11: return "Invalid program file.  Non Windows or corrupt .exe file";
    case 12: return "Not a Windows program";
    case 13: return "MS-DOS 4.0 program";
    case 14: return "Unknown program type";
    case 15: return "Can not run a real mode program";
    case 16: return "This program is already running and can only have one instance running";
    case 19: return "This is a compressed program file";
    case 20: return "One or more run time libraries are missing or corrupt";
    case 21: return "This program requires 32bit extension for Windows";
    case 31: return "No program associated with this file";
    default: return {};
  }
}

DocumentTarget ResolveDocument(std::string_view path) {
  const std::string p = SUB(CLIP(path), 1, 255);
  // Tested before isOtherAddress, which would take "https:" for a foreign scheme and refuse it.
  if (isWebAddress(p)) return {p, 0};
  if (p.empty()) return {{}, OpenFileNotFound};
  // Other addresses, network shares and control characters are no local documents.
  if (isOtherAddress(p) || p.rfind("\\\\", 0) == 0 || p.rfind("//", 0) == 0 ||
      std::any_of(p.begin(), p.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; })) {
    return {{}, OpenNoAssociation};
  }
  // The error_code overloads turn file system errors into failure codes instead of exceptions.
  std::error_code ec;
  const fs::path local = fs::absolute(fs::path(mapPath(p)), ec);
  if (ec) return {{}, OpenPathNotFound};
  const fs::file_status st = fs::status(local, ec);
  if (ec || !fs::exists(st)) {
    // Its own error code, because a failed folder check simply counts as a missing folder: code 2
    // when the parent exists, else 3.
    std::error_code pe;
    return {{}, fs::is_directory(local.parent_path(), pe) ? OpenFileNotFound : OpenPathNotFound};
  }
  // Folders, devices and pipes end here.
  if (!fs::is_regular_file(st)) return {{}, OpenNoAssociation};
  // Resolves links and "..", so the checks below and the caller get the path of the real file.
  const fs::path real = fs::canonical(local, ec);
  if (ec) return {{}, OpenFileNotFound};
  const auto perms = st.permissions();
  const bool executable = (perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
  // Both names are tested, since a link "notes.txt" may lead to "setup.sh". One execute bit,
  // whether for owner, group or others, is enough to refuse.
  if (executable || isProgramName(local) || isProgramName(real) || startsLikeProgram(real)) return {{}, OpenNoAssociation};
  return {real.string(), 0};
}

void OpenWithAssociatedProgram(const ui::Window*, std::string_view path) {
  const std::string shown = SUB(CLIP(path), 1, 255);
  const DocumentTarget target = ResolveDocument(shown);
  // A failed target never reaches the opener.
  const int answer = target.failure ? target.failure : openFor(target.document);
  if (answer > 32) return;
  const std::string text = AssociatedProgramFailureText(answer);
  // Codes without a text, such as 4, fail without a box.
  if (!text.empty()) ui::MESSAGE(text + "|" + shown);
}

}  // namespace crv::abc
