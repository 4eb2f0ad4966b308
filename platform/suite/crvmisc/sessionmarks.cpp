/*
 * Gives this process a locked file whose name becomes its mark, and tells from another mark
 * whether the process behind it has ended. sessionMark takes the lock when first asked and keeps
 * its descriptor in the one Mark of the process, which markLock guards. sessionGone tries the same
 * kind of lock without waiting, and sweepGoneSessions puts that question for the lock files it
 * finds in the folder.
 */
#include "platform/suite/crvmisc/sessionmarks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <mutex>

#include "platform/db/file.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"

namespace crv {

namespace {

struct Mark {
  pid_t pid = 0;
  int fd = -1;
  std::string folder, tag;
};
Mark& mark() {
  static Mark m;
  return m;
}
std::mutex& markLock() {
  static std::mutex m;
  return m;
}

std::string sessionsFolder() {
  std::string d = mapPath(DATAPATH.clip());
  if (d.empty()) d = db::dataFolder();
  if (d.empty()) return {};
  return LONGPATH(d) + "/Sessions";
}

bool hexTag(std::string_view t) {
  if (t.size() != 16) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The lock of this process in `folder`, taken now; false when the folder cannot hold it.
bool takeLock(Mark& m, const std::string& folder) {
  // A forked child inherits the descriptor and tag but has another pid, so it falls through and
  // makes a new file.
  if (m.fd >= 0 && m.pid == ::getpid() && m.folder == folder) return true;
  if (m.fd >= 0) ::close(m.fd);  // a parent's lock, or another company's: the parent keeps its own
  m = Mark{};
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) return false;
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(bits));
  const std::string path = folder + "/" + tag + ".lock";
  // O_EXCL refuses a tag whose file already exists, and O_CLOEXEC keeps a program started from
  // here from holding the lock on after this process ends.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  m.pid = ::getpid();
  m.fd = fd;
  m.folder = folder;
  m.tag = tag;
  return true;
}

}  // namespace

std::string sessionMark() {
  const std::string initials = USERID.clip();
  const std::string folder = sessionsFolder();
  std::lock_guard<std::mutex> g(markLock());
  if (folder.empty() || !takeLock(mark(), folder)) return initials;
  return initials + "#" + mark().tag;
}

bool sessionGone(std::string_view text) {
  const std::size_t hash = text.rfind('#');
  if (hash == std::string_view::npos) return false;
  std::string_view tag = text.substr(hash + 1);
  while (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
  if (!hexTag(tag)) return false;
  const std::string folder = sessionsFolder();
  if (folder.empty()) return false;
  {
    std::lock_guard<std::mutex> g(markLock());
    const Mark& m = mark();
    if (m.fd >= 0 && m.pid == ::getpid() && m.tag == tag) return false;
  }
  const std::string path = folder + "/" + std::string(tag) + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // No file means the lock was already cleared away, so the session is gone; another error proves
  // nothing and answers false.
  if (fd < 0) return errno == ENOENT;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (free) ::unlink(path.c_str());
  ::close(fd);
  return free;
}

int sweepGoneSessions() {
  const std::string folder = sessionsFolder();
  if (folder.empty()) return 0;
  std::error_code ec;
  // The tags are gathered first because sessionGone unlinks files in the folder being listed.
  std::vector<std::string> tags;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // 21 is 16 hex digits plus the 5 characters of ".lock".
    if (name.size() == 21 && name.ends_with(".lock") && hexTag(std::string_view(name).substr(0, 16)))
      tags.push_back(name.substr(0, 16));
  }
  int gone = 0;
  for (const std::string& tag : tags)
    if (sessionGone("#" + tag)) ++gone;
  return gone;
}

}  // namespace crv
