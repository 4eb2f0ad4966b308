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

// A file of the user's folder: sub-folders of it too.
NamedFileRule userFileRule() {
  NamedFileRule rule;
  rule.subFolders = true;
  return rule;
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
  return ownFolder(mapPath(base) + "/" + safeFileName(USERID.blank() ? std::string("user") : USERID.clip()));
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
  return nameFileIn(userFolder(), typed, userFileRule());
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
  return writeNamedFile(userFolder(), file, bytes, userFileRule(), why);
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
  std::string chosen = CLIP(LEFT(name));
  if (!ui::FILEDIALOG(title, chosen, filter, ui::FILEDLG::Save | ui::FILEDLG::KeepDir | ui::FILEDLG::LongName))
    return false;
  const std::string only = fs::path(mapPath(chosen)).filename().string();
  if (only.empty()) return false;
  name = safeFileName(only);
  return true;
}

void handToBrowser(const std::string& path) { abc::OpenWithAssociatedProgram(nullptr, path); }

}  // namespace crv::ar
