#include "frame/userfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/abc/opendocument.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {

namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

bool isFullPath(std::string_view s) {
  if (s.front() == '/' || s.front() == '\\' || s.front() == '~') return true;
  const auto c = static_cast<unsigned char>(s.front());
  return s.size() >= 2 && s[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

bool hasParentPart(std::string_view s) {
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = s.size();
    if (s.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// What lies at `path` when it is there and no plain file: the words for it; empty otherwise.
std::string notPlain(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st) || fs::is_regular_file(st)) return {};
  if (fs::is_directory(st)) return "it is a folder";
  return "it is a device or a pipe, not a file";
}

}  // namespace

std::string sizeText(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20)) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

std::string userFolder() {
  std::string base = CLIP(DATAPATH.view());
  if (base.empty()) base = tempFolder();
  const std::string folder = mapPath(base) + "/" + safeFileName(USERID.blank() ? std::string("user") : USERID.clip());
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(folder, ec))) {
    if (!makeFolders(folder)) return {};
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  // A link in its place would take the user's files elsewhere.
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return {};
  return folder;
}

namespace {

// A document named after its customer or company ends its stem in the name's own full stop
// ("… Inc." + ".pdf"); the stem's trailing dots and blanks go before the extension.
std::string outputName(std::string_view name) {
  std::string safe = safeFileName(name);
  const auto dot = safe.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return safe;
  std::string stem = safe.substr(0, dot);
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
  return stem.empty() ? safe : stem + safe.substr(dot);
}

}  // namespace

std::string userOutputFile(std::string_view name) {
  const std::string folder = userFolder();
  return (folder.empty() ? tempFolder() : folder) + "/" + outputName(name);
}

std::string userOutputName(std::string_view name) {
  userFolder();
  return safeFileName(USERID.blank() ? std::string("user") : USERID.clip()) + "/" + outputName(name);
}

UserFile userFile(std::string_view typed) {
  UserFile f;
  f.name = trimmed(typed);
  auto refuse = [&](const std::string& why) {
    f.path.clear();
    f.refusal = (f.name.empty() ? std::string("No file name was given") : "\"" + f.name + "\" cannot be used") +
                ": " + why + ".";
    return f;
  };
  if (f.name.empty()) return refuse("type the name of a file in your folder, such as Export.txt");
  for (char ch : f.name)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) return refuse("a file name holds no control characters");
  if (isFullPath(f.name) || f.name.rfind("\\\\", 0) == 0)
    return refuse("a file name names a file in your own folder of the company, never a place on the server");
  if (hasParentPart(f.name)) return refuse("\"..\" would lead out of your folder");
  const std::string folder = userFolder();
  if (folder.empty()) return refuse("your folder of the company cannot be made");
  const std::optional<std::string> inside = pathInside(folder, f.name);
  if (!inside) return refuse("it leads out of your folder through a link");
  const std::string what = notPlain(*inside);
  if (!what.empty()) return refuse(what);
  f.path = *inside;
  return f;
}

void refuseFileName(const UserFile& file) {
  ui::MESSAGE(file.refusal, "File Name Refused", ui::ICON::Exclamation);
}

bool readBounded(const std::string& path, std::size_t limit, std::string& bytes, std::string& why) {
  bytes.clear();
  const std::string shown = fs::path(path).filename().string();
  // Not blocking: a pipe must not hold the session while it waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    why = "The file " + shown + " cannot be read: " + std::strerror(errno) + ".";
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "The file " + shown + " cannot be read: it is not a plain file.";
    return false;
  }
  const auto tooLarge = [&] {
    why = "The file " + shown + " is larger than " + sizeText(limit) + " and is not read.";
    bytes.clear();
    return false;
  };
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > limit) return tooLarge();
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    // The file may grow while it is read: never more than one byte past the limit.
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit + 1 - bytes.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      why = "The file " + shown + " cannot be read: " + std::strerror(errno) + ".";
      bytes.clear();
      return false;
    }
    if (n == 0) return true;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > limit) return tooLarge();
  }
}

bool writeUserFile(const UserFile& file, std::string_view bytes, std::string& why) {
  if (!file) {
    why = file.refusal;
    return false;
  }
  // Named again at the write: what lies there may have changed since the name was taken.
  const UserFile again = userFile(file.name);
  if (!again) {
    why = again.refusal;
    return false;
  }
  if (!writeFileAtomic(again.path, bytes)) {
    why = "The file " + file.name + " cannot be written.";
    return false;
  }
  return true;
}

std::optional<std::string> uploadToUserFolder(std::string_view title, std::string_view filter, std::size_t limit) {
  CurrentFolderSaver keep;
  std::string chosen;
  if (!ui::FILEDIALOG(title, chosen, filter, ui::FILEDLG::KeepDir | ui::FILEDLG::LongName)) return std::nullopt;
  std::string bytes, why;
  if (!readBounded(chosen, limit, bytes, why)) {
    ui::MESSAGE(why, "File Not Taken", ui::ICON::Exclamation);
    return std::nullopt;
  }
  const UserFile f = userFile(safeFileName(fs::path(mapPath(chosen)).filename().string()));
  if (!f) {
    refuseFileName(f);
    return std::nullopt;
  }
  if (!writeUserFile(f, bytes, why)) {
    ui::MESSAGE(why, "File Not Taken", ui::ICON::Exclamation);
    return std::nullopt;
  }
  return f.name;
}

bool chooseSaveName(std::string_view title, std::string& name, std::string_view filter) {
  CurrentFolderSaver keep;
  std::string chosen = trimmed(name);
  if (!ui::FILEDIALOG(title, chosen, filter, ui::FILEDLG::Save | ui::FILEDLG::KeepDir | ui::FILEDLG::LongName))
    return false;
  const std::string only = fs::path(mapPath(chosen)).filename().string();
  if (only.empty()) return false;
  name = safeFileName(only);
  return true;
}

void handToBrowser(const std::string& path) { abc::OpenWithAssociatedProgram(nullptr, path); }

}  // namespace crv::ar
