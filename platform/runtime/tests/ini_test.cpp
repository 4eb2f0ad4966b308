/*
 * Exercises INI reading and writing on real files, each test in its own temporary folder. The
 * fixture makes and removes the folder, while put and get move raw bytes so that line endings,
 * encodings and byte order marks are compared exactly. Between them PUTINI and the delete calls
 * change the file, and GETINI, readIniValue, iniKeys and iniSections look values up. Writing tests
 * mostly compare the whole file before and after, since untouched text must survive. Two later
 * tests let processes and threads write to one file at once and then count the keys.
 */
#include "platform/runtime/ini.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"

namespace crv {
namespace {
namespace fs = std::filesystem;

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "crv-ini-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters in the buffer, so it needs writable storage and dir_
    // can be taken from pattern only afterwards. The fatal assertion keeps the test body from
    // running with an empty dir_.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ + "/QYSetup.ini";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The stream is a temporary: it is flushed and closed at the end of the statement, so the code
  // under test sees every byte. An existing file is replaced.
  void put(const std::string& bytes) const { std::ofstream(file_, std::ios::binary) << bytes; }
  // A missing file comes back as a marker text, so a comparison fails readably instead of
  // dereferencing an empty optional.
  std::string get() const {
    auto bytes = readFile(file_);
    return bytes ? *bytes : "<missing>";
  }
  std::string dir_;
  std::string file_;
};

// The repeats are deliberate: email occurs twice in different case, its first block holds two
// spellings of server, and Port stands in the second block alone. The last section tests letters
// outside ASCII.
constexpr const char* kSettings =
    "; program preferences\n"
    "[Quillon Corvane]\n"
    "AttachmentCaption = F\n"
    "Empty=\n"
    "Padded = \"  kept  \"\n"
    "Single='x'\n"
    "Equals=a=b\n"
    ";Commented=1\n"
    "[email]\n"
    "Server=smtp.example.com\n"
    "server=shadowed.example.com\n"
    "[EMAIL]\n"
    "Server=second.example.com\n"
    "Port=2525\n"
    "[Müller]\n"
    "Straße=1\n";

TEST_F(IniTest, LooksUpByWindowsRules) {
  put(kSettings);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  // Ü matches ü, so case folding goes beyond ASCII, but STRASSE does not match Straße: one letter
  // is not expanded to two. Blanks around the names asked for are ignored, and one pair of quotes
  // around a value is removed.
  const Case cases[] = {
      {"quillon corvane", "attachmentcaption", "F"},
      {"  QUILLON CORVANE ", " EMPTY ", ""},  // present and empty
      {"Quillon Corvane", "Padded", "  kept  "},
      {"Quillon Corvane", "Single", "x"},
      {"Quillon Corvane", "Equals", "a=b"},
      {"Quillon Corvane", "Commented", std::nullopt},
      {"Quillon Corvane", ";Commented", std::nullopt},
      {"Quillon Corvane", "Missing", std::nullopt},
      {"Email", "SERVER", "smtp.example.com"},  // first section, first key
      {"Email", "Port", std::nullopt},           // only in the second [EMAIL]
      {"MÜLLER", "STRASSE", std::nullopt},
      {"MÜLLER", "straße", "1"},
      {"Nowhere", "Server", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readIniValue(c.section, c.key, file_), c.value) << c.section << "/" << c.key;
  }
  EXPECT_EQ(GETINI("Quillon Corvane", "Empty", "default", file_), "");
  EXPECT_EQ(GETINI("Quillon Corvane", "Missing", "default", file_), "default");
  EXPECT_EQ(GETINI("Email", "Port", "25", dir_ + "\\QYSetup.ini"), "25");
  // Names that differ in case are listed once, in the spelling met first. Keys come from the first
  // matching section, which is why Port is absent.
  EXPECT_EQ(iniSections(file_), (std::vector<std::string>{"Quillon Corvane", "email", "Müller"}));
  EXPECT_EQ(iniKeys("EMAIL", file_), std::vector<std::string>{"Server"});
}

TEST_F(IniTest, MissingFileReadsAsEmptyAndReadingLeavesTheErrorState) {
  // A planted error must still be there after the reads, which shows that a failed lookup neither
  // sets nor clears the error state.
  setError(Err::RecordNotFound, {}, "ARCUST");
  EXPECT_EQ(GETINI("Email", "Port", "25", dir_ + "/none.ini"), "25");
  EXPECT_EQ(readIniValue("Email", "Port", dir_ + "/no-folder/none.ini"), std::nullopt);
  EXPECT_TRUE(iniSections(dir_ + "/none.ini").empty());
  EXPECT_EQ(ERRORCODE(), Err::RecordNotFound);
  EXPECT_EQ(ERRORFILE(), "ARCUST");
  clearError();
}

TEST_F(IniTest, ReadsCrlfFilesAndWindows1252) {
  // A lone E9 followed by a blank is not valid UTF-8, so the bytes have to be taken as
  // Windows-1252. The curly quotes stay in the value, unlike straight ones.
  put("[DISPLAY STRINGS 2.0]\r\nButtonOk=&Ok\r\nTitle=Caf\xE9 \x80 \x93quoted\x94\r\n");
  EXPECT_EQ(GETINI("display strings 2.0", "buttonok", "", file_), "&Ok");
  EXPECT_EQ(GETINI("display strings 2.0", "Title", "", file_), "Café € “quoted”");
}

TEST_F(IniTest, WritingKeepsEverythingElseByteForByte) {
  struct Case {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  // Added lines copy the file's own line ending. When the last line has none, it is completed
  // first: x=1 becomes x=1 with CRLF before y=2 follows. A new section is set off by one blank
  // line.
  const Case cases[] = {
      {"replace a value, keeping the key's spelling, spacing and comments",
       "; top\n[Email]\n  Server = old.example.com\n; note\nPort=25\n",
       "EMAIL", "server", "new.example.com",
       "; top\n[Email]\n  Server = new.example.com\n; note\nPort=25\n"},
      {"new key after the section's last key, before the gap to the next section",
       "[A]\nx=1\n\n; about B\n[B]\ny=2\n",
       "a", "z", "3",
       "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
      {"new section at the end, CRLF kept",
       "[A]\r\nx=1\r\n",
       "Quillon Corvane", "ARCustomers", "11",
       "[A]\r\nx=1\r\n\r\n[Quillon Corvane]\r\nARCustomers=11\r\n"},
      {"a last line without a line ending",
       "[A]\r\nx=1",
       "A", "y", "2",
       "[A]\r\nx=1\r\ny=2\r\n"},
      {"only the first of two matching sections changes",
       "[S]\nk=1\n[s]\nk=2\n",
       "S", "K", "9",
       "[S]\nk=9\n[s]\nk=2\n"},
      {"an empty section gets its key right after the header",
       "[A]\n; nothing yet\n[B]\n",
       "A", "k", "v",
       "[A]\nk=v\n; nothing yet\n[B]\n"},
      {"byte order mark kept",
       "\xEF\xBB\xBF[A]\nx=1\n",
       "A", "x", "2",
       "\xEF\xBB\xBF[A]\nx=2\n"},
      {"same value: nothing written",
       "[A]\r\n  x  =  1  \r\n",
       "A", "x", "1",
       "[A]\r\n  x  =  1  \r\n"},
  };
  for (const auto& c : cases) {
    // Rewriting the file each round keeps the cases independent of each other.
    put(c.before);
    ASSERT_TRUE(PUTINI(c.section, c.key, c.value, file_)) << c.what << ": " << ERROR();
    EXPECT_EQ(get(), c.after) << c.what;
    EXPECT_EQ(ERRORCODE(), 0);
  }
}

TEST_F(IniTest, NewFileAndRelativeWindowsPath) {
  CurrentFolderSaver saver;
  ASSERT_TRUE(SETPATH(dir_));
  // The relative name resolves against the folder set just before, and the absolute read below
  // confirms where the file landed. A new file starts at its section header, with no blank line,
  // and uses plain LF.
  ASSERT_TRUE(PUTINI("Posting", "Alert", "0", ".\\crvar.INI"));
  EXPECT_EQ(readFile(dir_ + "/crvar.INI"), "[Posting]\nAlert=0\n");
  EXPECT_EQ(GETINI("posting", "alert", "", ".\\crvar.INI"), "0");
  // PUTINI creates a file but not the folder it belongs in.
  EXPECT_FALSE(PUTINI("Posting", "Alert", "0", dir_ + "/no-folder/x.ini"));
  EXPECT_EQ(ERRORCODE(), Err::PathNotFound);
}

TEST_F(IniTest, ValuesReadBackAsWritten) {
  struct Case {
    const char* written;
    const char* read;
  };
  // Outer blanks are lost, but quotes survive. CR and LF each turn into one blank, so the CRLF in
  // the last case leaves two blanks and [Evil] stays part of the value.
  const Case cases[] = {
      {"plain", "plain"},           {"", ""},
      {"  leading", "leading"},     {"padded field      ", "padded field"},
      {"\"quoted\"", "\"quoted\""}, {"'single'", "'single'"},
      {"\"", "\""},                 {"a=b;c", "a=b;c"},
      {"[not a section]", "[not a section]"},
      {"two\r\nlines\n[Evil]\nk=v", "two  lines [Evil] k=v"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(PUTINI("Email", "LastAddress", c.written, file_));
    EXPECT_EQ(readIniValue("Email", "LastAddress", file_), c.read) << c.written;
  }
  // Every case wrote the same key, so one section with one key shows that no value broke out into
  // lines of its own.
  EXPECT_EQ(iniSections(file_), std::vector<std::string>{"Email"});
  EXPECT_EQ(iniKeys("Email", file_), std::vector<std::string>{"LastAddress"});
  ASSERT_TRUE(PUTINI("Email", "Server", "smtp.example.com      ", file_));
  ASSERT_TRUE(PUTINI("Email", "Quoted", "\"q\"", file_));
  // Reading strips one pair of quotes, so writing a quoted value adds another pair around it.
  EXPECT_TRUE(get().ends_with("\nServer=smtp.example.com\nQuoted=\"\"q\"\"\n")) << get();
}

TEST_F(IniTest, RefusesNamesThatCouldNotBeReadBack) {
  put("[A]\nx=1\n");
  struct Case {
    const char* section;
    const char* key;
  };
  // An equals sign would end the key early, a leading semicolon would make the line a comment, a
  // leading bracket a header, and a closing bracket would cut the section name short.
  const Case cases[] = {
      {"A", ""}, {"A", "  "}, {"A", "k=v"}, {"A", ";k"}, {"A", "[k"}, {"A", "k\nj"},
      {"", "k"}, {"a]b", "k"}, {"a\r\nb", "k"},
  };
  for (const auto& c : cases) {
    // Clearing first ties the error code checked below to this call and not to the previous case.
    clearError();
    EXPECT_FALSE(PUTINI(c.section, c.key, "v", file_)) << c.section << "/" << c.key;
    EXPECT_NE(ERRORCODE(), 0);
  }
  EXPECT_EQ(get(), "[A]\nx=1\n");
}

TEST_F(IniTest, Windows1252FileBecomesUtf8WhenWritten) {
  put("[S]\r\nName=Caf\xE9\r\n");
  // The whole file is converted, not just the new line; otherwise Café and Zoë would end up in two
  // encodings within one file.
  ASSERT_TRUE(PUTINI("S", "Other", "Zoë", file_));
  EXPECT_EQ(get(), "[S]\r\nName=Café\r\nOther=Zoë\r\n");
  EXPECT_EQ(GETINI("S", "Name", "", file_), "Café");

  put("[S]\nName=Caf\xE9\n");
  ASSERT_TRUE(deleteIniKey("S", "Absent", file_));
  EXPECT_EQ(get(), "[S]\nName=Caf\xE9\n") << "an edit that changes nothing leaves the file alone";
}

TEST_F(IniTest, DeletesKeysAndSections) {
  put("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\nw=4\r\n");
  ASSERT_TRUE(deleteIniKey("a", "X", file_));
  EXPECT_EQ(get(), "[A]\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\nw=4\r\n");
  ASSERT_TRUE(deleteIniSection("b", file_));
  EXPECT_EQ(get(), "[A]\r\ny=2\r\n[C]\r\nw=4\r\n");
  // Deleting what is not there counts as success, for a section, a key or a whole file.
  EXPECT_TRUE(deleteIniKey("Nowhere", "x", file_));
  EXPECT_TRUE(deleteIniKey("A", "x", dir_ + "/none.ini"));
  EXPECT_FALSE(fs::exists(dir_ + "/none.ini")) << "deleting from a missing file creates nothing";
  EXPECT_EQ(readIniValue("A", "x", file_), std::nullopt);
  EXPECT_EQ(readIniValue("A", "y", file_), "2");
}

TEST_F(IniTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  put("; shared by every user of the company\n[Other]\nkeep=me\n");
  constexpr int kKeys = 200;
  auto writer = [&](const char* tag) {
    pid_t pid = ::fork();
    // The child must leave through _exit: returning would run the rest of the test and TearDown in
    // a second process and delete the folder under the other writer.
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) {
        const std::string n = std::to_string(i);
        // The call stands before the && so that writing goes on after a failure.
        ok = PUTINI("Users", std::string(tag) + n, "value " + n, file_) && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    return pid;
  };
  // Both children are started before either is waited for, so their writes can overlap.
  const pid_t first = writer("p1_");
  const pid_t second = writer("p2_");
  for (pid_t pid : {first, second}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer reported a failure";
  }
  const auto keys = iniKeys("users", file_);
  EXPECT_EQ(keys.size(), 2u * kKeys);
  for (const char* tag : {"p1_", "p2_"}) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string n = std::to_string(i);
      ASSERT_EQ(readIniValue("Users", tag + n, file_), "value " + n) << tag << n;
    }
  }
  EXPECT_EQ(GETINI("Other", "keep", "", file_), "me");
  EXPECT_TRUE(get().starts_with("; shared by every user of the company\n[Other]\nkeep=me\n"));
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  // The lock file stays behind after the writers finish, so it belongs to the expected listing.
  EXPECT_EQ(names, (std::set<std::string>{"QYSetup.ini", "QYSetup.ini.lock"})) << "no temporary file left";
}

TEST_F(IniTest, ConcurrentWritersInOneProcessLoseNothing) {
  constexpr int kKeys = 100;
  auto work = [&](const std::string& tag, bool& ok) {
    for (int i = 0; i < kKeys; ++i) ok = PUTINI("Threads", tag + std::to_string(i), tag, file_) && ok;
  };
  // Each thread has its own flag, read only after both joins, so the flags need no lock.
  bool okA = true, okB = true;
  std::thread a(work, "a", std::ref(okA));
  std::thread b(work, "b", std::ref(okB));
  a.join();
  b.join();
  EXPECT_TRUE(okA && okB);
  EXPECT_EQ(iniKeys("Threads", file_).size(), 2u * kKeys);
}

TEST_F(IniTest, WritesThroughALinkAndKeepsIt) {
  put("[A]\nx=1\n");
  const std::string link = dir_ + "/link.ini";
  fs::create_symlink(file_, link);
  ASSERT_TRUE(PUTINI("A", "x", "2", link));
  // Renaming a new file over the link would turn it into a regular file and leave the target at
  // x=1; both checks together rule that out.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(get(), "[A]\nx=2\n");
}

}  // namespace
}  // namespace crv
