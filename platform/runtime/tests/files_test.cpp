/*
 * Exercises the runtime's file functions against a real file system: path mapping, file names
 * built from data, temporary names, atomic writes, copying and moving, timestamps and the current
 * folder. Pure string functions are checked through tables of input and expected output, while
 * tests that touch the disk mostly work inside a fresh folder supplied by the fixture. Checks that
 * would alter the process itself, such as lowering a resource limit, giving up root or exiting,
 * run in a forked child that reports back through its exit status or a pipe. Failure checks also
 * look at the error state the runtime records, and at whether the files on disk stayed as they
 * were.
 */
#include "platform/runtime/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "platform/runtime/errors.h"

namespace crv {
namespace {
namespace fs = std::filesystem;

// Gives each test its own empty folder, so tests cannot see each other's files. Files are put
// there with a plain stream but read back with readFile, so a fault in writeFileAtomic cannot
// spoil the starting content.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "crv-files-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, which is why the pattern must be a writable string and
    // is copied to dir_ only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // Write permission comes back first: an ordinary user cannot delete entries from a folder left
  // at 0555, as one of the tests sets it.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  static void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string get(const std::string& path) {
    auto bytes = readFile(path);
    // The marker lets a failed read show up as a text mismatch, and keeps a missing file distinct
    // from an empty one.
    return bytes ? *bytes : "<missing>";
  }
  // Files in the folder other than those named: left-over temporary files show up here.
  std::set<std::string> entries() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  std::string dir_;
};

// Runs `body` in a child process and returns its exit status (0 = the body returned true).
template <class Body>
int inChild(Body body) {
  pid_t pid = ::fork();
  // _exit skips exit handlers and static destructors, so the child cannot run clean-up that
  // belongs to the parent test process.
  if (pid == 0) ::_exit(body() ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal maps to 100 plus its number, for example 109 for SIGKILL, so a crash is not
  // mistaken for a body that returned false (1).
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(MapPath, MapsWindowsPathsAndLeavesPosixPathsAlone) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The rows fix several rules: a drive letter is dropped whether or not a slash follows, runs of
  // either slash become one "/", and trailing blanks go while inner ones stay. A bare "C:" becomes
  // ".", yet blank input becomes empty, not ".".
  const Case cases[] = {
      {".\\crvar.INI", "./crvar.INI"},
      {"C:\\Corvane\\Data\\Export.txt", "/Corvane/Data/Export.txt"},
      {"c:\\", "/"},
      {"D:relative\\x.txt", "relative/x.txt"},
      {"C:", "."},
      {"/srv/acme\\Export.txt", "/srv/acme/Export.txt"},  // DATAPATH & "\Export.txt"
      {"/srv/acme/\\Export.txt", "/srv/acme/Export.txt"},
      {"data\\\\sub\\x.txt", "data/sub/x.txt"},
      {"\\\\server\\share\\f.pdf", "/server/share/f.pdf"},
      {"..\\up\\x", "../up/x"},
      {"/home/user/a b.txt", "/home/user/a b.txt"},
      {"rel/x", "rel/x"},
      {"./x", "./x"},
      {"a//b///c", "a/b/c"},
      {"C:\\Data\\Invoice.pdf      ", "/Data/Invoice.pdf"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(mapPath(c.in), c.out) << "input: " << c.in;
}

// Checks only the structure, lead bytes followed by the right number of continuation bytes. That
// is enough to detect a character cut in half; overlong forms and surrogates would pass.
bool validUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so "é" takes two bytes. A
    // stray continuation byte such as 0x80 matches no case and yields 0.
    const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    // Rejecting 0 here also keeps the loop from standing still, since i advances by len.
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

TEST(SafeFileName, GivesExpectedNames) {
  struct Case {
    std::string in;
    std::string out;
  };
  // One bad character gives one underscore, however many bytes it has: U+202E takes three in
  // UTF-8. Some literals are split because a hex escape would otherwise swallow a following letter
  // such as "d" or "b".
  const Case cases[] = {
      {"INV-1001", "INV-1001"},
      {"  INV001      ", "INV001"},  // blank-padded fields
      {"ACME Co. / Invoice 12", "ACME Co. _ Invoice 12"},
      {"a:b*c?d\"e<f>g|h\\i", "a_b_c_d_e_f_g_h_i"},
      {"a\tb\nc\x7f" "d", "a_b_c_d"},
      {"Müller & Söhne.pdf", "Müller & Söhne.pdf"},
      {"bad\xFF" "byte", "bad_byte"},
      {"invoice\u202Efdp.exe", "invoice_fdp.exe"},
      {".hidden", "_hidden"},
      {".", "_"},
      {"..", "__"},
      {"", "_"},
      {"   ", "_"},
  };
  for (const auto& c : cases) EXPECT_EQ(safeFileName(c.in), c.out) << "input: " << c.in;
}

TEST(SafeFileName, CutsLongNamesOnCharacterBoundariesKeepingTheExtension) {
  std::string longName;
  // Each "é" is two bytes, so the name is 600 bytes before its extension, and a cut at an
  // arbitrary byte could split a character.
  for (int i = 0; i < 300; ++i) longName += "é";
  const std::string named = safeFileName(longName + ".pdf");
  EXPECT_LE(named.size(), kMaxFileNameBytes);
  EXPECT_TRUE(named.ends_with(".pdf")) << named;
  EXPECT_TRUE(validUtf8(named));
  const std::string plain = safeFileName(std::string(500, 'x'));
  EXPECT_EQ(plain, std::string(kMaxFileNameBytes, 'x'));
}

TEST_F(FilesTest, NamesFromDataAlwaysLandInTheirFolder) {
  // The string with a NUL inside needs its explicit length, as construction from a plain literal
  // would stop at the NUL.
  const std::string hostile[] = {
      "..\\..\\etc\\passwd", "/etc/passwd", "a/../../b", "..", ".", "", "C:\\Windows\\x",
      std::string("nul\0byte", 8), "line\nbreak", "\x01\x02\x1f", "~/.bashrc", "../",
      std::string(400, '.'), "con", "a\\..\\..\\b",
  };
  for (const auto& text : hostile) {
    const std::string name = safeFileName(text);
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_NE(name.front(), '.');
    // The length 3 keeps the NUL in the search set; without it only the two slashes would be
    // looked for.
    EXPECT_EQ(name.find_first_of(std::string("/\\\0", 3)), std::string::npos) << name;
    // Reading the bytes as unsigned matters: where char is signed, UTF-8 bytes of 0x80 and above
    // would be negative and fail the comparison.
    for (unsigned char c : name) EXPECT_GE(c, 0x20) << name;
    auto path = pathInside(dir_, name);
    ASSERT_TRUE(path) << "refused: " << name;
    // Writing for real shows that the file system accepts the name too. Several inputs give the
    // same name, for example "" and "." both become "_", so later rounds may overwrite earlier
    // files.
    ASSERT_TRUE(writeFileAtomic(*path, "x")) << ERROR();
    EXPECT_EQ(fs::path(*path).parent_path(), fs::path(dir_)) << *path;
  }
}

TEST_F(FilesTest, PathInsideRefusesEverythingThatLeavesTheFolder) {
  // "a/../b" would still end up inside the folder, yet it is refused: a ".." component is enough.
  // Compare "..x" in the allowed list, which merely begins with two dots.
  const std::string refused[] = {
      "..\\..\\etc\\passwd", "/etc/passwd", "\\etc\\passwd", "a/../../b", "a/../b", "..", ".",
      "", "./", "sub/..", "C:\\x", "c:x", std::string("x\0y", 3),
  };
  for (const auto& name : refused) EXPECT_FALSE(pathInside(dir_, name)) << "name: " << name;

  struct Allowed {
    const char* name;
    std::string path;
  };
  const Allowed allowed[] = {
      {"a.txt", at("a.txt")},
      {"sub/b.txt", at("sub/b.txt")},
      {"sub\\c.txt", at("sub/c.txt")},
      {"./d.txt", at("d.txt")},
      {"..x", at("..x")},
  };
  for (const auto& a : allowed) EXPECT_EQ(pathInside(dir_, a.name), a.path) << a.name;
  // A folder that already ends in a separator must not produce a doubled one.
  EXPECT_EQ(pathInside(dir_ + "\\", "e.txt"), at("e.txt"));
}

TEST_F(FilesTest, PathInsideFollowsLinksThatLeadOut) {
  fs::create_directory(at("sub"));
  fs::create_directory_symlink("/etc", at("out"));
  // The target does not exist, so the refusal has to come from where the link points, not from
  // finding a file there.
  fs::create_symlink("/tmp/crv-no-such-place/new.txt", at("dangling"));
  fs::create_directory_symlink(at("sub"), at("inner"));
  EXPECT_FALSE(pathInside(dir_, "out/passwd"));
  EXPECT_FALSE(pathInside(dir_, "out"));
  EXPECT_FALSE(pathInside(dir_, "dangling"));
  // A link that stays inside is accepted, and the result keeps the link's own path instead of the
  // resolved "sub/x.txt".
  EXPECT_EQ(pathInside(dir_, "inner/x.txt"), at("inner/x.txt"));
}

TEST(TempNames, NeverRepeatAcrossThreadsAndStayInThePrivateFolder) {
  const std::string folder = tempFolder();
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(tempFolder(), folder);

  constexpr int kPerThread = 3000;
  // Each thread fills its own vector, so no lock is needed here and the only shared state under
  // test is inside uniqueTempName. The vectors are merged after both joins.
  std::vector<std::string> a, b;
  std::thread t1([&] {
    for (int i = 0; i < kPerThread; ++i) a.push_back(uniqueTempName("Invoice", "pdf"));
  });
  std::thread t2([&] {
    for (int i = 0; i < kPerThread; ++i) b.push_back(uniqueTempName("Invoice", ".pdf"));
  });
  t1.join();
  t2.join();
  std::set<std::string> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  // A set drops duplicates, so one repeated name, within a thread or between the two, would leave
  // fewer than 6000.
  EXPECT_EQ(all.size(), 2u * kPerThread);
  for (const auto& name : all) {
    ASSERT_EQ(fs::path(name).parent_path(), fs::path(folder)) << name;
    ASSERT_TRUE(name.ends_with(".pdf")) << name;
    // One thread passes "pdf" and the other ".pdf"; both forms must give a single dot.
    ASSERT_FALSE(name.ends_with("..pdf")) << name;
  }
  EXPECT_EQ(fs::path(uniqueTempName("../../evil", "/x")).parent_path(), fs::path(folder));
}

TEST(TempNames, SkipNamesThatAlreadyExist) {
  // Take a name, then occupy the next few the counter would give.
  const std::string first = uniqueTempName("occupied", "txt");
  const std::string folder = tempFolder();
  // Extracts the number between the last dash and the last dot, so a path ending in
  // "occupied-17.txt" gives 17. The test therefore depends on this name format.
  const auto counterOf = [](const std::string& path) {
    const auto dash = path.rfind('-');
    return std::stoull(path.substr(dash + 1, path.rfind('.') - dash - 1));
  };
  const auto next = counterOf(first) + 1;
  // If the first name carried 17, files 18 to 22 are created, and the next call has to step past
  // them.
  for (unsigned long long n = next; n < next + 5; ++n) {
    std::ofstream(folder + "/occupied-" + std::to_string(n) + ".txt") << "taken";
  }
  const std::string fresh = uniqueTempName("occupied", "txt");
  EXPECT_FALSE(fs::exists(fresh)) << fresh;
}

TEST(TempFolder, IsOwnPerProcessAndRemovedAtExit) {
  // Asking before the fork matters: the child inherits whatever the parent has already set up, and
  // must still get a folder of its own.
  const std::string parentFolder = tempFolder();
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    const std::string mine = tempFolder();
    std::ofstream(uniqueTempName("left", "txt")) << "content";
    const bool written = ::write(pipeFds[1], mine.data(), mine.size()) == static_cast<ssize_t>(mine.size());
    std::exit(written ? 0 : 1);  // a normal exit, so the exit hook runs
  }
  ::close(pipeFds[1]);
  char buffer[4096];
  // The parent has closed its write end by now, so if the child dies without writing, this read
  // returns 0 instead of blocking for good.
  const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_GT(n, 0);
  const std::string childFolder(buffer, static_cast<std::size_t>(n));
  EXPECT_NE(childFolder, parentFolder);
  // Valid only after waitpid, because the child removes its folder while exiting, later than it
  // sends the name.
  EXPECT_FALSE(fs::exists(childFolder)) << childFolder;
  EXPECT_TRUE(fs::is_directory(parentFolder)) << "the child's exit must not touch the parent's folder";
}

TEST_F(FilesTest, AtomicWriteReplacesContentKeepingModeAndLinks) {
  const std::string file = at("settings.ini");
  put(file, "old");
  ::chmod(file.c_str(), 0640);
  fs::create_symlink(file, at("link.ini"));

  // Writing through the link must replace the file it points to. A temporary file renamed over the
  // link's own path would turn the link into a plain file and leave settings.ini old.
  ASSERT_TRUE(writeFileAtomic(at("link.ini"), "new content"));
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_TRUE(fs::is_symlink(at("link.ini")));
  EXPECT_EQ(get(file), "new content");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(), (std::set<std::string>{"settings.ini", "link.ini"}));

  ASSERT_TRUE(writeFileAtomic(dir_ + "\\fresh.txt", ""));
  // An empty result proves that the file was created, since get would return "<missing>"
  // otherwise.
  EXPECT_EQ(get(at("fresh.txt")), "");
}

TEST_F(FilesTest, AtomicWriteFailureLeavesTheOldContent) {
  const std::string file = at("data.txt");
  put(file, "precious");

  // The write itself fails half way: the file size limit stops it after 1000 bytes.
  const int status = inChild([&] {
    // By default SIGXFSZ kills the process; when it is ignored, the write past the limit returns
    // an error that the code can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Lowering the hard limit cannot be undone by an ordinary user, so this belongs in the child.
    struct rlimit limit {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return !writeFileAtomic(file, std::string(100000, 'x')) && ERRORCODE() != 0;
  });
  EXPECT_EQ(status, 0) << "the write must report its failure";
  EXPECT_EQ(get(file), "precious");
  EXPECT_EQ(entries(), std::set<std::string>{"data.txt"}) << "no temporary file may be left";

  // A folder the writer may not change (root is made an ordinary user for this).
  ::chmod(dir_.c_str(), 0555);
  // Permission bits do not stop root, so the 0555 folder would prove nothing for it. The child
  // gives up root for itself alone, and the parent can still restore the mode afterwards.
  const int readOnly = inChild([&] {
    if (::geteuid() == 0) {
      struct passwd* nobody = ::getpwnam("nobody");
      // The group has to change first, because after setuid the process no longer has the right to
      // change it.
      if (nobody == nullptr || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) return false;
    }
    return !writeFileAtomic(file, "clobbered") && ERRORCODE() == Err::AccessDenied;
  });
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(readOnly, 0);
  EXPECT_EQ(get(file), "precious");
  EXPECT_EQ(entries(), std::set<std::string>{"data.txt"});
}

TEST_F(FilesTest, CopyRenameRemoveAndTheirErrors) {
  put(at("a.txt"), "alpha");
  // A time far in the past makes the later comparison meaningful: a copy stamped with the current
  // time could not match it.
  const timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
  ::utimensat(AT_FDCWD, at("a.txt").c_str(), old, 0);

  ASSERT_TRUE(COPY(dir_ + "\\a.txt", dir_ + "\\b.txt"));
  EXPECT_EQ(get(at("b.txt")), "alpha");
  EXPECT_EQ(fs::last_write_time(at("b.txt")), fs::last_write_time(at("a.txt")));
  put(at("c.txt"), "a much longer old content");
  ASSERT_TRUE(COPY(at("a.txt"), at("c.txt")));  // overwrites, no old tail left
  EXPECT_EQ(get(at("c.txt")), "alpha");
  fs::create_directory(at("sub"));
  ASSERT_TRUE(COPY(at("a.txt"), at("sub")));  // into a folder, keeping the name
  EXPECT_EQ(get(at("sub/a.txt")), "alpha");

  struct Failure {
    const char* what;
    std::function<bool()> call;
    int code;
    std::string file;
  };
  // A missing file in an existing folder gives FileNotFound, while a missing folder gives
  // PathNotFound. The recorded file is the path at fault, so a rename onto an existing file names
  // the target, not the source.
  const Failure failures[] = {
      {"copy of a missing file", [&] { return COPY(at("none.txt"), at("x.txt")); }, Err::FileNotFound,
       at("none.txt")},
      {"copy into a missing folder", [&] { return COPY(at("a.txt"), at("nofolder/x.txt")); },
       Err::PathNotFound, at("nofolder/x.txt")},
      {"rename onto an existing file", [&] { return RENAME(at("a.txt"), at("b.txt")); },
       Err::AccessDenied, at("b.txt")},
      {"rename of a missing file", [&] { return RENAME(at("none.txt"), at("y.txt")); },
       Err::FileNotFound, at("none.txt")},
      {"remove of a missing file", [&] { return REMOVE(at("none.txt")); }, Err::FileNotFound,
       at("none.txt")},
      {"remove of a folder", [&] { return REMOVE(at("sub")); }, Err::AccessDenied, at("sub")},
      {"remove in a missing folder", [&] { return REMOVE(at("nofolder/x.txt")); }, Err::PathNotFound,
       at("nofolder/x.txt")},
  };
  for (const auto& f : failures) {
    // Without this, an error left by the previous row could satisfy the check when the call itself
    // records nothing.
    clearError();
    EXPECT_FALSE(f.call()) << f.what;
    EXPECT_EQ(ERRORCODE(), f.code) << f.what;
    if (!f.file.empty()) {
      EXPECT_EQ(ERRORFILE(), f.file) << f.what;
    }
  }
  EXPECT_TRUE(fs::is_directory(at("sub")));
  EXPECT_EQ(get(at("a.txt")), "alpha");
  EXPECT_EQ(get(at("b.txt")), "alpha");

  ASSERT_TRUE(RENAME(at("a.txt"), dir_ + "\\renamed.txt"));
  // The last failure row left an error code behind, so 0 shows that a later success has cleared
  // it.
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_FALSE(EXISTS(at("a.txt")));
  EXPECT_TRUE(EXISTS(dir_ + "\\renamed.txt"));
  EXPECT_TRUE(EXISTS(dir_));
  ASSERT_TRUE(REMOVE(at("renamed.txt")));
  EXPECT_FALSE(EXISTS(at("renamed.txt")));
  EXPECT_FALSE(EXISTS(""));
}

TEST_F(FilesTest, RenameMovesAcrossFileSystems) {
  // /dev/shm is a separate file system on Linux; without it there is nothing to test here.
  std::string shm = "/dev/shm/crv-files-test-XXXXXX";
  if (::mkdtemp(shm.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
  struct stat a {}, b {};
  ::stat(shm.c_str(), &a);
  ::stat(dir_.c_str(), &b);
  // Equal device numbers mean one file system, where an ordinary rename would work and the
  // cross-device case would go untested.
  if (a.st_dev == b.st_dev) {
    fs::remove_all(shm);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }
  put(shm + "/moved.txt", "payload");
  put(at("existing.txt"), "keep");
  // The ban on overwriting must hold here as well, where the system's rename cannot do the move
  // and the content has to be copied.
  EXPECT_FALSE(RENAME(shm + "/moved.txt", at("existing.txt")));
  EXPECT_EQ(get(at("existing.txt")), "keep");
  EXPECT_TRUE(RENAME(shm + "/moved.txt", at("moved.txt"))) << ERROR();
  EXPECT_EQ(get(at("moved.txt")), "payload");
  EXPECT_FALSE(fs::exists(shm + "/moved.txt"));
  // This folder lies outside dir_, so TearDown does not remove it.
  fs::remove_all(shm);
}

TEST_F(FilesTest, FileDateAndTimeAreTheLocalLastWrite) {
  const std::string file = at("dated.txt");
  put(file, "x");
  struct tm local {};
  // struct tm counts years from 1900 and months from 0, so month 2 is March, matching
  // dateFromYmd(2021, 3, 4).
  local.tm_year = 2021 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 7;
  // A negative value lets mktime work out whether daylight saving applies, so the local hour stays
  // 5 in whichever time zone the test runs.
  local.tm_isdst = -1;
  // 450000000 nanoseconds are 0.45 seconds, the 45 hundredths expected as the last argument of
  // TIME.
  const timespec times[2] = {{std::mktime(&local), 450000000}, {std::mktime(&local), 450000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(fileDate(file), dateFromYmd(2021, 3, 4));
  EXPECT_EQ(fileTime(dir_ + "\\dated.txt"), TIME(5, 6, 7, 45));
  EXPECT_EQ(fileDate(at("missing.txt")), 0);
  EXPECT_EQ(fileTime(at("missing.txt")), 0);
}

TEST_F(FilesTest, CurrentFolderIsSetAndRestored) {
  const std::string before = PATH();
  fs::create_directory(at("work"));
  {
    // The saver's destructor puts the old folder back at the end of this block, before TearDown
    // deletes the folder being worked in.
    CurrentFolderSaver saver;
    ASSERT_TRUE(SETPATH(dir_ + "\\work"));
    // The system reports the current folder with links resolved, so the expected path is made
    // canonical in case the temporary folder is reached through a link.
    EXPECT_EQ(fs::path(PATH()), fs::canonical(at("work")));
    EXPECT_EQ(LONGPATH(".\\x.txt"), (fs::canonical(at("work")) / "x.txt").string());
    EXPECT_EQ(LONGPATH(), PATH());
    // A plain stream resolves this relative name, so finding the file under "work" later shows
    // that SETPATH changed the folder of the whole process, not just a stored string.
    put("here.txt", "relative");
    EXPECT_TRUE(EXISTS(".\\here.txt"));
    EXPECT_FALSE(SETPATH(at("no-such-folder")));
    EXPECT_EQ(ERRORCODE(), Err::PathNotFound);
  }
  EXPECT_EQ(PATH(), before);
  EXPECT_EQ(get(at("work/here.txt")), "relative");
}

TEST_F(FilesTest, MakeFoldersAndReadFile) {
  ASSERT_TRUE(makeFolders(dir_ + "\\one\\two\\three"));
  EXPECT_TRUE(fs::is_directory(at("one/two/three")));
  EXPECT_TRUE(makeFolders(at("one/two")));  // already there
  put(at("plain"), "file");
  // Something already there counts as success only if it is a folder; a plain file fails, both as
  // the last part and as a parent.
  EXPECT_FALSE(makeFolders(at("plain")));
  EXPECT_FALSE(makeFolders(at("plain/below")));

  // A NUL, a CR LF pair and a byte that is not valid UTF-8 would each expose text conversion or a
  // cut at the NUL. The length 6 counts the NUL as well.
  const std::string binary("a\0b\r\n\xff", 6);
  ASSERT_TRUE(writeFileAtomic(at("bin"), binary));
  EXPECT_EQ(readFile(at("bin")), binary);
  EXPECT_FALSE(readFile(at("missing")));
  EXPECT_EQ(ERRORCODE(), Err::FileNotFound);
  EXPECT_FALSE(readFile(dir_));
}

}  // namespace
}  // namespace crv
