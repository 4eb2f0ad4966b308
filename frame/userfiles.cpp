#include "frame/userfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/abc/opendocument.h"
#include "platform/components/mail/pdfemailer.h"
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

// A session's output folder: "out-" and six characters mkdtemp chose.
constexpr std::string_view kOutputPrefix = "out-";
// A folder of a session that never ended is removed once it has not been written to for this
// long: every document in it was long since downloaded or sent.
constexpr auto kLeftOutputAge = std::chrono::hours(24);

struct OutputFolders {
  std::mutex lock;
  ::pid_t owner = 0;                           // a forked session has folders of its own
  std::map<std::string, std::string> byUser;  // user folder -> this session's output folder
  bool removedAtExit = false;
};

OutputFolders& outputFolders() {
  static OutputFolders f;
  return f;
}

void removeOutputFoldersAtExit() {
  OutputFolders& f = outputFolders();
  std::lock_guard guard(f.lock);
  if (f.owner != ::getpid()) return;
  std::error_code ec;
  for (const auto& [user, folder] : f.byUser) fs::remove_all(folder, ec);
}

bool isOutputFolderName(const std::string& name) {
  return name.size() == kOutputPrefix.size() + 6 && name.compare(0, kOutputPrefix.size(), kOutputPrefix) == 0;
}

// Folders left by this user's sessions that were killed; never a link, never a file of the user's.
void sweepLeftOutputs(const std::string& user) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  std::vector<fs::path> old;
  for (fs::directory_iterator it(user, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e;
    if (!isOutputFolderName(it->path().filename().string()) || !fs::is_directory(fs::symlink_status(it->path(), e)))
      continue;
    const auto written = fs::last_write_time(it->path(), e);
    if (!e && now - written > kLeftOutputAge) old.push_back(it->path());
  }
  for (const fs::path& p : old) fs::remove_all(p, ec);
}

}  // namespace

std::string userOutputFolder() {
  const std::string user = userFolder();
  if (user.empty()) return tempFolder();
  OutputFolders& f = outputFolders();
  std::lock_guard guard(f.lock);
  if (f.owner != ::getpid()) {
    f.byUser.clear();
    f.owner = ::getpid();
  }
  if (!f.removedAtExit) {
    std::atexit(removeOutputFoldersAtExit);
    f.removedAtExit = true;
  }
  std::error_code ec;
  if (const auto known = f.byUser.find(user); known != f.byUser.end()) {
    // Written to now: a session that prints keeps its folder, however long it has been open.
    const std::string folder = ownFolder(known->second);
    if (!folder.empty()) {
      fs::last_write_time(folder, fs::file_time_type::clock::now(), ec);
      return folder;
    }
  }
  sweepLeftOutputs(user);
  std::string folder = user + "/" + std::string(kOutputPrefix) + "XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return tempFolder();
  f.byUser[user] = folder;
  return folder;
}

std::string userOutputFile(std::string_view name) { return userOutputFolder() + "/" + outputName(name); }

std::string userOutputName(std::string_view name) {
  const std::string file = userOutputFile(name);
  const std::string base = mapPath(CLIP(DATAPATH.view())) + "/";
  return file.rfind(base, 0) == 0 ? file.substr(base.size()) : file;
}

void sentOutputDone(const std::string& path) {
  const mail::SendResult& sent = mail::lastPDFEmailResult();
  if (sent.ok() && sent.messageId.empty()) return;  // a composer holds the draft and attaches it later
  const fs::path file(mapPath(path));
  if (file.parent_path() != fs::path(userOutputFolder())) return;
  std::error_code ec;
  if (fs::is_regular_file(fs::symlink_status(file, ec))) fs::remove(file, ec);
}

UserFile userFile(std::string_view typed) {
  return nameFileIn(userFolder(), typed, userFileRule());
}

void refuseFileName(const UserFile& file) {
  ui::MESSAGE(file.refusal, "File Name Refused", ui::ICON::Exclamation);
}

bool readBounded(const std::string& path, std::size_t limit, std::string& bytes, std::string& why) {
  bytes.clear();
  int failure = 0;
  std::optional<std::string> read = readPlainFile(path, limit, &failure);
  if (read) {
    bytes = std::move(*read);
    return true;
  }
  const std::string shown = fs::path(path).filename().string();
  if (failure == EFBIG)
    why = "The file " + shown + " is larger than " + sizeText(limit) + " and is not read.";
  else if (failure == EINVAL)
    why = "The file " + shown + " cannot be read: it is not a plain file.";
  else
    why = "The file " + shown + " cannot be read: " + std::strerror(failure) + ".";
  return false;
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
