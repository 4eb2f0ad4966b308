/*
 * Maps Windows-style paths onto a POSIX file system and does the runtime's file work there:
 * copying, renaming, whole-file reads and writes, temporary names, and checks on names that users
 * type. Paths go through mapPath before they reach the system, and fileError turns an errno into
 * the thread's error state, which successful operations such as COPY or readFile clear. New
 * contents are written to a SiblingTemp beside the target and appear under the final name only
 * through a rename. Typed names pass through nameFileIn, which leaves containment to pathInside,
 * and writeNamedFile repeats both just before it writes. One temporary folder per process sits
 * behind a mutex, is made on first use and is removed at exit.
 */
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>
#include <cctype>

#include "platform/runtime/errors.h"

namespace crv {
namespace fs = std::filesystem;

namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Looks at the first two bytes only, so "C:\x", "c:x" and a bare "C:" all count, and so does a
// relative name such as "a:b".
bool hasDrivePrefix(std::string_view p) { return p.size() >= 2 && isDriveLetter(p[0]) && p[1] == ':'; }

// Works on the text alone: "a/b.txt" gives "a", "/b" gives "/", "b" gives ".". A trailing slash
// counts as a separator, so "a/b/" gives "a/b".
std::string parentOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The counterpart of parentOf; a path that ends in a slash has an empty base name.
std::string baseNameOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows links, so a link to a folder counts as one. The stat may change errno, so callers must
// have taken theirs beforehand.
bool isFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Leaves the runtime's code for an errno in the thread's error state.
void fileError(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
      // ENOENT does not say which part is missing, so the parent is probed: for "a/b.txt" the
      // answer is FileNotFound when "a" is a folder and PathNotFound when it is not.
      setError(isFolder(parentOf(path)) ? Err::FileNotFound : Err::PathNotFound, {}, path);
      return;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      setError(Err::PathNotFound, {}, path);
      return;
    case EEXIST:
      setError(Err::AccessDenied, "File Already Exists", path);
      return;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      setError(Err::AccessDenied, {}, path);
      return;
    default:
      setError(Err::DriverError, std::error_code(err, std::generic_category()).message(), path);
  }
}

// Returns false so that callers can report and leave in one statement; err is passed by value,
// before any call in fileError can overwrite errno.
bool failWith(int err, const std::string& path) {
  fileError(err, path);
  return false;
}

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// One write may take fewer bytes than it was given, so the written part is dropped from the view
// and the rest is tried again. On false, errno is still that of the failed write.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A symbolic link is replaced through the file it names, so the link survives a rewrite.
std::string followLinks(std::string path) {
  // The bound ends a cycle of links; the path reached by then is returned.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    // A missing path comes back as it is, so a dangling link yields the name it points to, which a
    // writer can then create.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code ec;
    fs::path target = fs::read_symlink(path, ec);
    if (ec) return path;
    // A relative target counts from the link's own folder, not the current one: "/d/l" pointing to
    // "../x" becomes "/d/../x".
    path = target.is_absolute() ? target.string() : (fs::path(parentOf(path)) / target).string();
  }
  return path;
}

// A temporary file next to its target, so the final rename stays on one file system.
// Hidden, and named after the target so a left-over is easy to trace.
struct SiblingTemp {
  std::string path;
  // -1 means that nothing is open. The destructor goes by this field and by path, so commit resets
  // both as it finishes with them.
  int fd = -1;

  bool create(const std::string& target, mode_t mode) {
    // The counter keeps names apart within the process; the process id and the random part do so
    // between processes.
    static std::atomic<unsigned long long> counter{0};
    // One generator per thread, so drawing a number needs no lock.
    thread_local std::mt19937_64 rng{std::random_device{}() ^
                                     (static_cast<unsigned long long>(::getpid()) << 32)};
    const std::string folder = parentOf(target);
    std::string base = baseNameOf(target);
    // The tag adds at most 63 bytes and the leading dot one, so the whole name stays within 164
    // bytes, below the 255 that Linux file systems commonly allow.
    if (base.size() > 100) base.resize(100);
    for (int attempt = 0; attempt < 100; ++attempt) {
      char tag[64];
      std::snprintf(tag, sizeof tag, ".tmp-%ld-%llu-%08llx", static_cast<long>(::getpid()),
                    ++counter, static_cast<unsigned long long>(rng() & 0xffffffffu));
      // For a target directly under "/" the folder is left out, since the slash that follows
      // already supplies it.
      path = (folder == "/" ? "" : folder) + "/." + base + tag;
      // O_EXCL makes the open fail when anything has this name, even a link, so an existing file
      // is not opened and overwritten.
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) return true;
      // Only a name clash is worth another try; other errors, such as a missing folder or no
      // permission, would repeat.
      if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
  }

  // Flushes, closes and renames over the target; false leaves errno set.
  bool commit(const std::string& target) {
    // The data must be on disk before the rename; otherwise a crash could leave the final name on
    // an empty or partial file.
    if (::fsync(fd) != 0) return false;
    int rc = ::close(fd);
    // Reset before rc is looked at: Linux releases the descriptor even when close reports an
    // error, and a second close could hit a descriptor opened by another thread.
    fd = -1;
    if (rc != 0) return false;
    if (::rename(path.c_str(), target.c_str()) != 0) return false;
    // The temporary name no longer exists, so the destructor must have nothing left to unlink.
    path.clear();
    // Failing to open the folder does not count as failure, because the rename has already taken
    // effect.
    int dir = ::open(parentOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);  // the rename itself on disk; the data is already safe
      ::close(dir);
    }
    return true;
  }

  // Cleans up when a caller returns between create and commit; after a full commit it finds
  // nothing to do. errno is put back so that closing and unlinking do not hide the error that led
  // here.
  ~SiblingTemp() {
    int saved = errno;
    closeQuietly(fd);
    if (!path.empty()) ::unlink(path.c_str());
    errno = saved;
  }
};

// Existing files keep their mode and, where allowed, their owner when they are replaced.
void keepOwnership(int fd, const struct stat& old) {
  ::fchmod(fd, old.st_mode & 07777);
  // The call is needed only when the old file belonged to another user or group than the process's
  // effective ones.
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Only the owner or root may hand a file on; the new file stays ours.
    }
  }
}

// ---- UTF-8 for safeFileName ----


// Characters that must not reach a file name: separators, what Windows reserves (the files
// travel to Windows users as downloads and attachments), controls, and the invisible
// formatting characters that can disguise a name (bidirectional overrides and the like).
bool unsafeInName(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return true;
  switch (cp) {
    case '/': case '\\': case '<': case '>': case ':': case '"': case '|': case '?': case '*':
      return true;
    default:
      break;
  }
  // In order: zero-width characters and direction marks, line and paragraph separators with the
  // bidirectional embeddings and overrides, the word joiner and its neighbours with the isolates,
  // and the byte order mark.
  return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF;
}

// Cuts to at most `limit` bytes without splitting a UTF-8 sequence.
void cutUtf8(std::string& s, std::size_t limit) {
  if (s.size() <= limit) return;
  // s[end] is the first byte to be dropped. While it is a continuation byte its character began
  // earlier, so the cut moves back to the lead byte: "aé" is 61 C3 A9, and with limit 2 the cut
  // moves from A9 to C3, leaving "a".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
}

void trimBlanks(std::string& s) {
  auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) {
    s.clear();
    return;
  }
  // The tail goes first, since erasing the front would shift the positions. The search cannot fail
  // here because a non-blank was found above.
  s.erase(s.find_last_not_of(' ') + 1);
  s.erase(0, first);
}

// ---- the process's temporary folder ----

struct TempFolderState {
  // Guards the other fields; tempFolder and the exit hook both hold it while they use them.
  std::mutex mutex;
  std::string folder;
  // The process that made the folder. After a fork it no longer matches getpid() in the child,
  // which then makes a folder of its own.
  pid_t owner = 0;
  bool cleanupRegistered = false;
};

TempFolderState& tempState() {
  static auto* state = new TempFolderState;  // outlives static destruction for the exit hook
  return *state;
}

void removeTempFolderAtExit() {
  auto& st = tempState();
  std::lock_guard lock(st.mutex);
  // A forked child inherits the hook; only the process that made the folder removes it.
  if (st.folder.empty() || st.owner != ::getpid()) return;
  std::error_code ec;
  fs::remove_all(st.folder, ec);
  st.folder.clear();
}

}  // namespace

// Drops the drive, turns backslashes into slashes, joins runs of slashes and strips trailing
// blanks: "C:\data\\x.txt  " becomes "/data/x.txt", and "C:x" becomes the relative "x". Letter
// case is kept. Empty or all-blank input gives an empty string, which callers have to handle
// before using it as a path.
std::string mapPath(std::string_view path) {
  std::string_view rest = path;
  const bool hadDrive = hasDrivePrefix(rest);
  if (hadDrive) rest.remove_prefix(2);
  std::string out;
  out.reserve(rest.size());
  for (char c : rest) {
    if (c == '\\') c = '/';
    // Compares with what was already written, so mixed runs such as "\/" also shrink to one slash.
    // A leading "\\" becomes a single "/".
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  // Blank-padded fields hold paths too; Windows never sees trailing blanks of a path either.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (hadDrive && out.empty()) out = '.';  // "C:" alone is that drive's current folder
  return out;
}

// Follows links: a folder counts as existing, a dangling link does not. The error state is left
// alone.
bool EXISTS(std::string_view path) {
  const std::string p = mapPath(path);
  struct stat st {};
  return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

// Replaces an existing destination file, unlike RENAME. When the destination is a folder the
// source's name is added: copying "C:\a\x.txt" to "D:\b" writes "/b/x.txt" if "/b" is a folder.
// The new contents become visible only at the commit.
bool COPY(std::string_view from, std::string_view to) {
  const std::string src = mapPath(from);
  std::string dst = mapPath(to);
  if (src.empty()) return failWith(ENOENT, src);
  if (dst.empty()) return failWith(ENOENT, dst);
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return failWith(errno, src);
  struct stat srcStat {};
  if (::fstat(in, &srcStat) != 0 || !S_ISREG(srcStat.st_mode)) {
    const int err = S_ISDIR(srcStat.st_mode) ? EISDIR : errno;
    closeQuietly(in);
    return failWith(err, src);
  }
  if (isFolder(dst)) dst = (dst.back() == '/' ? dst : dst + "/") + baseNameOf(src);
  // Has to come after the folder case, because the file inside that folder may itself be a link.
  dst = followLinks(dst);

  SiblingTemp temp;
  // Only the permission bits are passed on, not set-user-ID and the like, and the process's umask
  // still applies.
  if (!temp.create(dst, srcStat.st_mode & 0777)) {
    // Saved first, as closing the source could change errno.
    const int err = errno;
    closeQuietly(in);
    return failWith(err, dst);
  }
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !writeAll(temp.fd, std::string_view(buffer, static_cast<std::size_t>(n))))) {
      const int err = errno;
      closeQuietly(in);
      // A failed read is reported against the source, a failed write against the destination.
      return failWith(err, n < 0 ? src : dst);
    }
    if (n == 0) break;
  }
  closeQuietly(in);
  // A copy keeps the original's last-write time, as file dates are shown for attachments.
  const struct timespec times[2] = {srcStat.st_atim, srcStat.st_mtim};
  ::futimens(temp.fd, times);
  // commit closes the descriptor, so the times have to be set through it before this call.
  if (!temp.commit(dst)) return failWith(errno, dst);
  clearError();
  return true;
}

// Removes a link itself, not what it points to. A folder is refused by unlink and reported as an
// error.
bool REMOVE(std::string_view path) {
  const std::string p = mapPath(path);
  if (p.empty()) return failWith(ENOENT, p);
  if (::unlink(p.c_str()) != 0) return failWith(errno, p);
  clearError();
  return true;
}

// Refuses a destination that already exists instead of replacing it, and falls back to copy and
// delete when the two paths lie on different file systems.
bool RENAME(std::string_view from, std::string_view to) {
  const std::string src = mapPath(from);
  const std::string dst = mapPath(to);
  if (src.empty()) return failWith(ENOENT, src);
  if (dst.empty()) return failWith(ENOENT, dst);
  struct stat srcStat {};
  // lstat, because a link is renamed as a link; the type found here also decides whether the
  // copying fallback may be used.
  if (::lstat(src.c_str(), &srcStat) != 0) return failWith(errno, src);
  // RENAME_NOREPLACE lets the kernel do the check and the rename in one step, so no file can slip
  // in between.
  if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) {
    clearError();
    return true;
  }
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // The file system cannot refuse a replacement by itself: check, then rename.
    struct stat dstStat {};
    if (::lstat(dst.c_str(), &dstStat) == 0) return failWith(EEXIST, dst);
    if (::rename(src.c_str(), dst.c_str()) == 0) {
      clearError();
      return true;
    }
    err = errno;
  }
  // EEXIST concerns the destination; other errors are reported against the source. Only EXDEV goes
  // on to the copy.
  if (err != EXDEV) return failWith(err, err == EEXIST ? dst : src);

  // Another file system: copy, then remove the original; on failure leave things as they were.
  if (!S_ISREG(srcStat.st_mode)) return failWith(EXDEV, src);
  struct stat dstStat {};
  if (::lstat(dst.c_str(), &dstStat) == 0) return failWith(EEXIST, dst);
  // COPY has already recorded its own error, so none is set here.
  if (!COPY(src, dst)) return false;
  if (::unlink(src.c_str()) != 0) {
    // Taken before the copy is deleted, since that unlink could overwrite it.
    err = errno;
    ::unlink(dst.c_str());
    return failWith(err, src);
  }
  clearError();
  return true;
}

// Works on the text, so the path need not exist and links are not resolved: with "/srv" as the
// current folder, "a\..\b\" gives "/srv/b". An empty path gives the current folder, and the root
// keeps its slash.
std::string LONGPATH(std::string_view path) {
  if (path.empty()) return PATH();
  std::error_code ec;
  fs::path abs = fs::absolute(fs::path(mapPath(path)), ec);
  if (ec) return mapPath(path);
  std::string out = abs.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Gives the full path unchanged; no 8.3 name is built.
std::string SHORTPATH(std::string_view path) { return LONGPATH(path); }

// Empty when the current folder cannot be determined, for instance after it was deleted.
std::string PATH() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? std::string() : cwd.string();
}

// The current folder belongs to the whole process, so a change here affects relative paths in all
// threads.
bool SETPATH(std::string_view folder) {
  const std::string p = mapPath(folder);
  if (p.empty()) return failWith(ENOENT, p);
  if (::chdir(p.c_str()) != 0) {
    const int err = errno;
    // fileError would answer FileNotFound when only the last part is missing; for a folder change
    // a missing name is PathNotFound either way.
    if (err == ENOENT) {
      setError(Err::PathNotFound, {}, p);
      return false;
    }
    return failWith(err, p);
  }
  clearError();
  return true;
}

// Remembers the folder both as a descriptor and as text. Either may fail, leaving -1 or an empty
// string, and the destructor copes with both.
CurrentFolderSaver::CurrentFolderSaver()
    : fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), path_(PATH()) {}

CurrentFolderSaver::~CurrentFolderSaver() {
  // The descriptor finds the folder again even when it was renamed meanwhile.
  bool back = fd_ >= 0 && ::fchdir(fd_) == 0;
  // The text serves when the folder could not be opened for reading or when fchdir failed.
  if (!back && !path_.empty()) back = ::chdir(path_.c_str()) == 0;
  (void)back;
  closeQuietly(fd_);
}

// Creates the folder on first use and returns the same one afterwards. On failure it sets the
// error state and also throws, so callers never receive an empty folder name.
std::string tempFolder() {
  auto& st = tempState();
  std::lock_guard lock(st.mutex);
  const pid_t self = ::getpid();
  // Reuse needs all three: a folder was made, by this very process, and it is still there. A
  // forked child, or a process whose folder was deleted meanwhile, goes on to make a new one.
  if (!st.folder.empty() && st.owner == self && isFolder(st.folder)) return st.folder;

  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec || base.empty()) base = "/tmp";
  std::string pattern = (base / ("crv-" + std::to_string(self) + "-XXXXXX")).string();
  // mkdtemp writes the chosen letters over the X's in place, so pattern holds the real name
  // afterwards. The folder is created open to its owner only.
  if (::mkdtemp(pattern.data()) == nullptr) {
    // Kept because fileError may change errno before the exception is built from it.
    const int err = errno;
    fileError(err, pattern);
    // Without a private folder every caller would build names at the file system root.
    throw std::system_error(err, std::generic_category(), "cannot create the temporary folder");
  }
  st.folder = pattern;
  st.owner = self;
  // One registration is enough, as the hook reads the folder from the state when it runs. A forked
  // child inherits both the flag and the registration.
  if (!st.cleanupRegistered) {
    std::atexit(removeTempFolderAtExit);
    st.cleanupRegistered = true;
  }
  return st.folder;
}

// Only picks a name; the caller creates the file. The first call with "Rep/1" and ".pdf" gives
// "Rep_1-1.pdf" in the temporary folder. The atomic counter hands each call in the process its own
// number, even across threads.
std::string uniqueTempName(std::string_view prefix, std::string_view extension) {
  static std::atomic<unsigned long long> counter{0};
  std::string stem = prefix.empty() ? std::string("tmp") : safeFileName(prefix);
  cutUtf8(stem, 100);
  while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  // The caller's leading dots are gone by now, so "pdf" and ".pdf" give the same result;
  // safeFileName would otherwise turn such a dot into "_".
  std::string ext = extension.empty() ? std::string() : '.' + safeFileName(extension);
  cutUtf8(ext, 32);
  const std::string folder = tempFolder();
  for (;;) {
    std::string path = folder + "/" + stem + "-" + std::to_string(++counter) + ext;
    struct stat st {};
    // lstat also sees a dangling link, so a name taken in any form moves the loop on to the next
    // number.
    if (::lstat(path.c_str(), &st) != 0) return path;
  }
}

namespace {
// Gives the last-write time in the local time zone, with the nanoseconds apart because struct tm
// has no place for them. Links are followed. A failed stat sets the error state; success does not
// clear it.
bool localWriteTime(std::string_view path, struct tm& out, long& nanos) {
  const std::string p = mapPath(path);
  struct stat st {};
  if (p.empty() || ::stat(p.c_str(), &st) != 0) {
    fileError(p.empty() ? ENOENT : errno, p);
    return false;
  }
  const time_t secs = st.st_mtim.tv_sec;
  nanos = st.st_mtim.tv_nsec;
  return ::localtime_r(&secs, &out) != nullptr;
}
}  // namespace

Date fileDate(std::string_view path) {
  struct tm t {};
  long nanos = 0;
  if (!localWriteTime(path, t, nanos)) return Date{};
  // struct tm counts years from 1900 and months from 0: 124 and 0 stand for January 2024.
  return dateFromYmd(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

Time fileTime(std::string_view path) {
  struct tm t {};
  long nanos = 0;
  if (!localWriteTime(path, t, nanos)) return Time{};
  // A leap second can show as 60 and is held at 59. Dividing by 10,000,000 turns nanoseconds into
  // hundredths: 345,678,901 becomes 34.
  return TIME(t.tm_hour, t.tm_min, t.tm_sec > 59 ? 59 : t.tm_sec, static_cast<int>(nanos / 10000000));
}

// Turns any text into a single usable file name, never an empty one: "a/b:c.txt" becomes
// "a_b_c.txt" and "..x" becomes "__x". Bytes that do not decode as UTF-8 are replaced as well.
std::string safeFileName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    bool ok = false;
    // Relies on utf8Next moving i past what it decoded; the bytes from start to i are then copied
    // unchanged.
    const char32_t cp = utf8Next(text, i, &ok);
    if (!ok || unsafeInName(cp)) {
      out += '_';
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  // Blanks go before the dots are handled, or " .x" would end up as the hidden name ".x".
  trimBlanks(out);
  // Only the leading run of dots is replaced, which also rules out "." and ".."; dots further in
  // stay.
  for (char& c : out) {
    if (c != '.') break;
    c = '_';
  }
  if (out.empty()) out = '_';
  if (out.size() > kMaxFileNameBytes) {
    // Keep a short extension so the file still opens with the right program.
    std::string ext;
    // Counts as an extension only when it has at most 16 bytes with its dot, holds no blank and
    // does not start the name. In "Report.final version" the blank rules it out.
    const auto dot = out.find_last_of('.');
    if (dot != std::string::npos && dot > 0 && out.size() - dot <= 16 &&
        out.find(' ', dot) == std::string::npos) {
      ext = out.substr(dot);
      out.resize(dot);
    }
    // Room for the extension is set aside first. The subtraction relies on kMaxFileNameBytes being
    // no less than the 16 bytes an extension can have.
    cutUtf8(out, kMaxFileNameBytes - ext.size());
    // The cut may have left a blank just before the extension.
    trimBlanks(out);
    if (out.empty()) out = '_';
    out += ext;
  }
  return out;
}

// Joins name to folder and returns the path only if it stays inside, first by its text and then by
// where links lead: "/srv/f" and "a\.\b.txt" give "/srv/f/a/b.txt". The file need not exist. A
// refusal is nullopt and does not touch the error state.
std::optional<std::string> pathInside(std::string_view folder, std::string_view name) {
  // A NUL would end the path early in the C calls, so the name checked and the name used could
  // differ.
  if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  if (name.front() == '/' || name.front() == '\\' || hasDrivePrefix(name)) return std::nullopt;
  const std::string mapped = mapPath(name);
  std::string rel;
  std::size_t start = 0;
  while (start <= mapped.size()) {
    auto end = mapped.find('/', start);
    if (end == std::string::npos) end = mapped.size();
    std::string_view part(mapped.data() + start, end - start);
    // Refused wherever it stands, even in "a/../b", which would stay inside.
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (!rel.empty()) rel += '/';
      rel.append(part);
    }
    start = end + 1;
  }
  if (rel.empty()) return std::nullopt;  // the folder itself is not a name inside it

  std::string base = mapPath(folder);
  if (base.empty()) base = '.';
  std::string result = base.back() == '/' ? base + rel : base + "/" + rel;

  // Lexically inside is not enough when a link inside the folder points elsewhere, and a
  // dangling link would let a new file be created wherever it points.
  std::error_code ec;
  // weakly_canonical resolves links in the part that exists and tidies the rest as text, so it
  // also works for paths not yet created.
  const fs::path realBase = fs::weakly_canonical(fs::absolute(base, ec), ec);
  if (ec) return std::nullopt;
  // Compares whole components, so "/srv/files2" is not taken to be inside "/srv/files". With
  // strictly, at least one component must follow the folder.
  auto within = [&](const fs::path& p, bool strictly) {
    auto b = realBase.begin();
    auto r = p.begin();
    for (; b != realBase.end(); ++b, ++r) {
      if (b->empty()) continue;  // trailing separator of the folder
      if (r == p.end() || *b != *r) return false;
    }
    return !strictly || r != p.end();
  };
  std::string walked = base;
  // Visits each step in turn, for "a/b" first base/a and then base/a/b. weakly_canonical on the
  // whole path would treat a dangling link as a plain missing name, so each link is followed here
  // by hand.
  for (std::size_t from = 0; from <= rel.size();) {
    auto to = rel.find('/', from);
    if (to == std::string::npos) to = rel.size();
    if (walked.back() != '/') walked += '/';
    walked += rel.substr(from, to - from);
    from = to + 1;
    struct stat st {};
    if (::lstat(walked.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      // A link back to the folder itself is allowed at this point; the strict check on the full
      // result below still requires something inside it.
      const fs::path target = fs::weakly_canonical(fs::absolute(followLinks(walked), ec), ec);
      if (ec || !within(target, false)) return std::nullopt;
    }
  }
  const fs::path realResult = fs::weakly_canonical(fs::absolute(result, ec), ec);
  if (ec || !within(realResult, true)) return std::nullopt;
  // The path as spelt, with its links unresolved, not the canonical form used for checking.
  return result;
}

namespace {

std::string trimmedName(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// Needs a non-empty view because of front(); nameFileIn turns empty names away first. "~" counts
// too, being the usual shorthand for a home folder.
bool isFullPath(std::string_view s) {
  if (s.front() == '/' || s.front() == '\\' || s.front() == '~') return true;
  return hasDrivePrefix(s);
}

// The parts of a name between its separators ("/" or "\").
std::vector<std::string_view> nameParts(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The "<=" yields the part after the last separator too, even when empty: "a//b" gives "a", "",
  // "b", and an empty string gives one empty part, so back() on the result is valid. The parts are
  // views into s and last only as long as its text does.
  while (start <= s.size()) {
    std::size_t end = s.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = s.size();
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool endsWithNoCase(std::string_view s, std::string_view end) {
  if (s.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    // Converted to unsigned char because tolower is undefined for negative values, which bytes
    // above 0x7F can be.
    const auto a = static_cast<unsigned char>(s[s.size() - end.size() + i]);
    const auto b = static_cast<unsigned char>(end[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

// What lies at `path` when it is there and is no plain file: the words for it; empty otherwise.
std::string notPlain(const std::string& path) {
  // Follows links. A status that cannot be read gives no objection here, just like a missing file.
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st) || fs::is_regular_file(st)) return {};
  if (fs::is_directory(st)) return "it is a folder";
  return "it is a device or a pipe, not a file";
}

}  // namespace

// Judges a typed name and returns either a usable path or a sentence saying why not. The text is
// checked first, then the extension is added, then the file system is asked. With ".csv" as the
// only extension, " report " in "/srv/f" becomes "/srv/f/report.csv". Nothing is created, and an
// existing plain file is accepted.
NamedFile nameFileIn(std::string_view folder, std::string_view typed, const NamedFileRule& rule) {
  NamedFile f;
  f.name = trimmedName(typed);
  // Clears the path and words the refusal around the trimmed name, which stays in the result so
  // the user can recognise it.
  auto refuse = [&](const std::string& why) {
    f.path.clear();
    f.refusal = (f.name.empty() ? std::string("No file name was given") : "\"" + f.name + "\" cannot be used") +
                ": " + why + ".";
    return f;
  };
  if (f.name.empty()) return refuse("type the name of a file in " + rule.folderWords + ", such as " + rule.example);
  for (char ch : f.name)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) return refuse("a file name holds no control characters");
  if (isFullPath(f.name) || f.name.rfind("\\\\", 0) == 0)
    return refuse("a file name names a file in " + rule.folderWords + " of the company, never a place on the server");
  const std::vector<std::string_view> parts = nameParts(f.name);
  for (std::string_view part : parts)
    if (part == "..") return refuse("\"..\" would lead out of " + rule.folderWords);
  if (!rule.subFolders && parts.size() > 1)
    return refuse("a file name names a file in " + rule.folderWords + " itself, without a folder");
  // A lone "." passes, as pathInside drops it later; names such as ".x" are refused in each part,
  // folders included.
  for (std::string_view part : parts)
    if (part.size() > 1 && part.front() == '.') return refuse("a file name does not begin with a dot");
  // An ending outside the list is kept and added to: "x.txt" becomes "x.txt.csv" when only ".csv"
  // is allowed. The first entry is the default.
  if (!rule.extensions.empty() &&
      std::none_of(rule.extensions.begin(), rule.extensions.end(),
                   [&](const std::string& e) { return endsWithNoCase(f.name, e); }))
    f.name += rule.extensions.front();
  // Split afresh because adding the extension may have moved the text that parts points into. Only
  // the last part is measured, with its extension.
  if (nameParts(f.name).back().size() > kMaxFileNameBytes) return refuse("the name is too long");
  if (folder.empty()) return refuse(rule.folderWords + " of the company cannot be made");
  const std::optional<std::string> inside = pathInside(folder, f.name);
  if (!inside) return refuse("it leads out of " + rule.folderWords + " through a link");
  const std::string what = notPlain(*inside);
  if (!what.empty()) return refuse(what);
  f.path = *inside;
  return f;
}

// Takes a name inside the folder or a full path that leads into it: for "/srv/f", both "in/x.csv"
// and "/srv/f/in/x.csv" name the same file. Unlike nameFileIn alone, it requires the file to
// exist.
NamedFile fileToReadIn(std::string_view folder, std::string_view named) {
  NamedFileRule rule;
  rule.folderWords = "the company folder";
  rule.subFolders = true;
  std::string name = trimmedName(named);
  const std::string mapped = mapPath(name);
  if (!folder.empty() && !mapped.empty() && mapped.front() == '/') {
    // The folder's own full path to a file (as a record written by the program keeps it) is
    // the name inside it; "/x/../y" is taken as "/y".
    const fs::path given = fs::path(mapped).lexically_normal();
    std::error_code ec;
    fs::path spelt = fs::absolute(mapPath(folder), ec).lexically_normal();
    // "/srv/f/" normalises to a path with an empty last component, which would spoil the
    // comparison below; the parent of that is "/srv/f".
    if (!spelt.has_filename()) spelt = spelt.parent_path();
    // A stored path may use the folder as spelt or with its links resolved, so both forms are
    // tried.
    for (const fs::path& base : {spelt, fs::weakly_canonical(spelt, ec)}) {
      const fs::path rel = given.lexically_relative(base);
      // A first part of ".." means outside and "." means the folder itself. In both cases name
      // stays a full path, which nameFileIn then refuses.
      if (!rel.empty() && *rel.begin() != ".." && rel != ".") {
        name = rel.string();
        break;
      }
    }
  }
  // A shortened name goes through the same checks as a typed one, links included.
  NamedFile f = nameFileIn(folder, name, rule);
  struct stat st {};
  if (f && (::stat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) {
    f.path.clear();
    f.refusal = "\"" + f.name + "\" cannot be used: it is not there.";
  }
  return f;
}

// Returns false with a sentence for the user in why; on success why is left as it was.
bool writeNamedFile(std::string_view folder, const NamedFile& file, std::string_view bytes,
                    const NamedFileRule& rule, std::string& why) {
  if (!file) {
    why = file.refusal;
    return false;
  }
  // Named again at the write: what lies there may have changed since the name was taken.
  const NamedFile again = nameFileIn(folder, file.name, rule);
  if (!again) {
    why = again.refusal;
    return false;
  }
  // An existing file is replaced only if ownKind accepts its contents. A rule without ownKind lets
  // any plain file be replaced.
  if (rule.ownKind) {
    struct stat st {};
    if (::lstat(again.path.c_str(), &st) == 0) {
      // A link or an unreadable file gives nullopt here and is therefore kept, like one of another
      // kind.
      const std::optional<std::string> there = S_ISREG(st.st_mode) ? readFile(again.path) : std::nullopt;
      if (!there || !rule.ownKind(*there)) {
        why = "\"" + again.name + "\" is kept: " + rule.notOwnKind + ". Give another name.";
        return false;
      }
    }
  }
  if (!writeFileAtomic(again.path, bytes)) {
    why = "The file " + again.name + " cannot be written.";
    return false;
  }
  return true;
}

namespace {

// A save dialog's answer: its folder, and the rule that takes only a new file there.
struct Chosen {
  std::string folder, name;
  NamedFileRule rule;
};

// Splits the answer: "C:\out\x.csv" gives folder "/out" and name "x.csv", while a bare "x.csv"
// gives the current folder.
Chosen chosenParts(std::string_view chosen) {
  const std::string mapped = mapPath(chosen);
  Chosen c;
  c.folder = mapped.find('/') == std::string::npos ? std::string(".") : parentOf(mapped);
  c.name = baseNameOf(mapped);
  c.rule.folderWords = "the chosen folder";
  // Says no to any contents, so writeNamedFile keeps whatever file it finds under the name.
  c.rule.ownKind = [](std::string_view) { return false; };
  c.rule.notOwnKind = "a file of that name is already there";
  return c;
}

}  // namespace

NamedFile chosenFile(std::string_view chosen) {
  const Chosen c = chosenParts(chosen);
  NamedFile f = nameFileIn(c.folder, c.name, c.rule);
  struct stat st {};
  // Tells the user early that the name is taken; writeChosenFile applies the same rule again at
  // the write. lstat makes a dangling link count as taken.
  if (f && ::lstat(f.path.c_str(), &st) == 0) {
    f.path.clear();
    f.refusal = "\"" + f.name + "\" cannot be used: " + c.rule.notOwnKind + ".";
  }
  return f;
}

// Starts again from the dialog's text. If nameFileIn refuses, writeNamedFile passes its words on
// through why.
bool writeChosenFile(std::string_view chosen, std::string_view bytes, std::string& why) {
  const Chosen c = chosenParts(chosen);
  return writeNamedFile(c.folder, nameFileIn(c.folder, c.name, c.rule), bytes, c.rule, why);
}

// Returns the mapped path of a real folder, or an empty string on failure. A folder made here is
// open to its owner only; one that already exists keeps its mode.
std::string ownFolder(std::string_view folder) {
  const std::string p = mapPath(folder);
  if (p.empty()) return {};
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present and falls to the
  // folder test below instead of being created through.
  if (!fs::exists(fs::symlink_status(p, ec))) {
    if (!makeFolders(p)) return {};
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  // A link in its place would take the files elsewhere.
  if (!fs::is_directory(fs::symlink_status(p, ec))) return {};
  return p;
}

// Makes missing parents as well, and a folder that already exists counts as success.
bool makeFolders(std::string_view folder) {
  const std::string p = mapPath(folder);
  if (p.empty()) return failWith(ENOENT, p);
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) return failWith(ec.value(), p);
  if (!isFolder(p)) return failWith(EEXIST, p);
  clearError();
  return true;
}

// Replaces the whole file or leaves it as it was: checks come first, then the contents go to a
// temporary file that commit renames over the target.
bool writeFileAtomic(std::string_view path, std::string_view bytes) {
  const std::string mapped = mapPath(path);
  if (mapped.empty()) return failWith(ENOENT, mapped);
  // Resolved before the temporary is made, so that it lies beside the real file and not beside the
  // link.
  const std::string target = followLinks(mapped);
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) return failWith(EISDIR, target);
  // A read-only file stays as it is, as writing it in place would.
  if (existed && ::access(target.c_str(), W_OK) != 0) return failWith(EACCES, target);

  SiblingTemp temp;
  // A new file gets 0666 less the umask; for an existing one keepOwnership then sets the old mode.
  if (!temp.create(target, 0666)) return failWith(errno, target);
  if (existed) keepOwnership(temp.fd, old);
  if (!writeAll(temp.fd, bytes)) return failWith(errno, target);
  if (!temp.commit(target)) return failWith(errno, target);
  clearError();
  return true;
}

// Reads a regular file of at most limit bytes. If failure is not null it receives the errno value,
// and it is left alone on success.
std::optional<std::string> readPlainFile(std::string_view path, std::size_t limit, int* failure) {
  const std::string p = mapPath(path);
  const auto fail = [&](int err) -> std::optional<std::string> {
    if (failure) *failure = err;
    fileError(err, p);
    return std::nullopt;
  };
  // Not blocking: a pipe must not hold the session while it waits for a writer.
  const int fd = p.empty() ? -1 : ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fail(p.empty() ? ENOENT : errno);
  // Closes the descriptor on each way out below; fail has taken its errno before this runs.
  struct Closer {
    int fd;
    ~Closer() { closeQuietly(fd); }
  } closer{fd};
  struct stat st {};
  // Asks the open descriptor, not the path, so the file checked is the one that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(EINVAL);
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > limit) return fail(EFBIG);
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    // The file may grow while it is read: never more than one byte past the limit.
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit + 1 - out.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    // With limit 10 and 10 bytes read, the next read asks for one byte: none means the file fits,
    // one makes 11 and is refused.
    if (out.size() > limit) return fail(EFBIG);
  }
  clearError();
  return out;
}

// Has no size limit and also reads pipes and devices, waiting until they end; readPlainFile is the
// bounded form for regular files.
std::optional<std::string> readFile(std::string_view path) {
  const std::string p = mapPath(path);
  if (p.empty()) {
    fileError(ENOENT, p);
    return std::nullopt;
  }
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fileError(errno, p);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // st starts zeroed, so after a failed fstat the folder test is false and errno is used.
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    closeQuietly(fd);
    fileError(err, p);
    return std::nullopt;
  }
  std::string out;
  // The size only saves reallocations; the loop reads to the end whatever was reported.
  if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      closeQuietly(fd);
      fileError(err, p);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  closeQuietly(fd);
  clearError();
  return out;
}

// Gives code outside this unit the same errno mapping that the functions above use.
void setFileError(int errnoValue, std::string_view path) { fileError(errnoValue, std::string(path)); }

}  // namespace crv
