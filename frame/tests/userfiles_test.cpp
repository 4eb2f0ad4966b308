/*
 * Checks the folder each user has on the server: which typed names are let in, how reads are
 * limited, how writes, uploads and downloads pass through it, and where printed documents go. The
 * fixture builds a company folder in a temporary directory and points the globals DATAPATH and
 * USERID at it, from which ar::userFolder works out the user's folder. Real links, pipes, devices
 * and a forked process are used, so the checks run against the file system itself. Output folders
 * are remembered for the life of the process, by user folder, so the fresh root of each test also
 * gives it a fresh output folder.
 */
#include "frame/userfiles.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/abc/opendocument.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;
namespace fs = std::filesystem;

// Gives each test a company folder of its own with ABC as the current user; the user's folder
// itself is made by the first call of ar::userFolder.
class UserFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array rather than a pointer to a literal, since mkdtemp writes the chosen name into it.
    char tmpl[] = "/tmp/crv-userfiles-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    root_ = tmpl;
    fs::create_directory(root_ + "/company");
    DATAPATH = root_ + "/company";
    USERID = "ABC";
    // The list of offered documents is kept between tests, and some of them expect exactly one
    // entry.
    abc::ClearOfferedDocuments();
  }
  void TearDown() override {
    // The globals are emptied first so that they do not go on naming a deleted folder.
    DATAPATH = "";
    USERID = "";
    fs::remove_all(root_);
  }
  // The temporary stream is closed at the end of the statement, so the bytes are in the file when
  // write returns. Binary mode keeps "\r\n" as it stands.
  static void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string root_;
};

TEST_F(UserFiles, NamesOutsideTheUsersFolderAreRefusedInWords) {
  const std::string folder = ar::userFolder();
  ASSERT_EQ(folder, root_ + "/company/ABC");
  // The mask leaves only the permission bits; the folder must be open to its owner and to nobody
  // else, which is mode 0700.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  write(root_ + "/outside.txt", "secret");
  // These entries sit inside the folder but lead elsewhere or are no plain files, so a check of
  // the typed text alone would let them pass.
  fs::create_symlink(root_ + "/outside.txt", folder + "/link.txt");
  fs::create_symlink(root_, folder + "/up");
  fs::create_symlink("/dev/zero", folder + "/zero");
  fs::create_directory(folder + "/sub");
  ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
  struct Case {
    const char* typed;
    const char* words;
  };
  // Each name is paired with a piece of the refusal it must get. "sub/../../x" enters a real
  // sub-folder and climbs two levels, ending above the user's folder. "/dev/zero" is refused as a
  // server path, while "zero" reaches the same device through a link and is refused for the link.
  for (const Case& c : {Case{"", "type the name"}, Case{"   ", "type the name"},
                        Case{"../x", "lead out of your folder"}, Case{"sub/../../x", "lead out of your folder"},
                        Case{"..\\x", "lead out of your folder"}, Case{"/etc/passwd", "never a place on the server"},
                        Case{"/dev/zero", "never a place on the server"}, Case{"C:\\x.txt", "never a place"},
                        Case{"\\\\server\\x", "never a place"}, Case{"~/x", "never a place"},
                        Case{"link.txt", "through a link"}, Case{"up/company.db", "through a link"},
                        Case{"zero", "through a link"}, Case{"sub", "it is a folder"},
                        Case{"pipe", "device or a pipe"}, Case{"a\nb", "control characters"}}) {
    const ar::UserFile f = ar::userFile(c.typed);
    EXPECT_FALSE(f) << c.typed;
    // A refused name carries no path, so a caller that overlooks the refusal has nothing to open.
    EXPECT_TRUE(f.path.empty()) << c.typed;
    EXPECT_NE(f.refusal.find(c.words), std::string::npos) << c.typed << ": " << f.refusal;
  }
  for (const char* good : {"Export.txt", "  Batch 12.txt ", "sub/x.txt", "./y.txt"}) {
    const ar::UserFile f = ar::userFile(good);
    EXPECT_TRUE(f) << good << ": " << f.refusal;
    // rfind with position 0 matches only at the start, so this asks whether the path begins with
    // the user's folder.
    EXPECT_EQ(f.path.rfind(folder + "/", 0), 0u) << f.path;
  }
  // Nothing outside was touched by any of it.
  EXPECT_EQ(read(root_ + "/outside.txt"), "secret");
}

TEST_F(UserFiles, ReadsAreBoundedBeforeTheyStart) {
  const std::string folder = ar::userFolder();
  write(folder + "/small.txt", "0123456789");
  std::string bytes, why;
  // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9.
  EXPECT_TRUE(ar::readBounded(folder + "/small.txt", 10, bytes, why)) << why;
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_FALSE(ar::readBounded(folder + "/small.txt", 9, bytes, why));
  EXPECT_NE(why.find("larger than 9 bytes"), std::string::npos) << why;
  // readBounded empties the buffer before it reads, so the ten bytes of the earlier call do not
  // survive the refusal.
  EXPECT_TRUE(bytes.empty());

  // A file far beyond the limit (sparse: nothing to read but its size) is refused by its size.
  {
    std::ofstream big(folder + "/big.txt", std::ios::binary);
  }
  // Grows the empty file to 8 GB without writing data; a read that ignored the size would have to
  // go through all of it.
  fs::resize_file(folder + "/big.txt", std::uintmax_t{8} << 30);
  EXPECT_FALSE(ar::readBounded(folder + "/big.txt", std::size_t{1} << 20, bytes, why));
  // sizeText turns the limit of 1 << 20 bytes into "1 MB".
  EXPECT_NE(why.find("larger than 1 MB"), std::string::npos) << why;

  // Devices and pipes are never read: /dev/zero never ends, a pipe without a writer never starts.
  EXPECT_FALSE(ar::readBounded("/dev/zero", 100, bytes, why));
  EXPECT_NE(why.find("not a plain file"), std::string::npos) << why;
  ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
  // Opening a pipe for reading normally waits for a writer, so a mistake here would show as a test
  // that hangs.
  EXPECT_FALSE(ar::readBounded(folder + "/pipe", 100, bytes, why));
  EXPECT_FALSE(ar::readBounded(folder + "/missing.txt", 100, bytes, why));
  // A missing file takes the general branch of readBounded, which adds the system's own error
  // text.
  EXPECT_NE(why.find("cannot be read"), std::string::npos) << why;
}

TEST_F(UserFiles, WritesStayInTheFolderAndGoToTheBrowser) {
  const std::string folder = ar::userFolder();
  std::string why;
  const ar::UserFile f = ar::userFile("out.txt");
  ASSERT_TRUE(f) << f.refusal;
  ASSERT_TRUE(ar::writeUserFile(f, "H,1\r\n", why)) << why;
  EXPECT_EQ(read(folder + "/out.txt"), "H,1\r\n");
  // The refused UserFile is passed on unchecked on purpose: the write must fail by itself, and the
  // file that "../x" points to must not appear.
  EXPECT_FALSE(ar::writeUserFile(ar::userFile("../x"), "x", why));
  EXPECT_FALSE(fs::exists(root_ + "/company/x"));

  // A link put in place of the file after the name was taken is found at the write.
  write(root_ + "/victim", "keep");
  // The name is accepted because nothing of that name exists yet; only a second check at the time
  // of writing can notice the link made below.
  const ar::UserFile late = ar::userFile("late.txt");
  ASSERT_TRUE(late);
  fs::create_symlink(root_ + "/victim", folder + "/late.txt");
  EXPECT_FALSE(ar::writeUserFile(late, "overwritten", why));
  EXPECT_EQ(read(root_ + "/victim"), "keep");

  ar::handToBrowser(f.path);
  ASSERT_EQ(abc::OfferedDocuments().size(), 1u);
  // The offered path has its links resolved, so the expected one is made canonical too; the
  // temporary directory may itself lie behind a link.
  EXPECT_EQ(abc::OfferedDocuments()[0], fs::canonical(f.path).string());
}

TEST_F(UserFiles, UploadsAreCopiedIntoTheFolderAndSaveDialogsGiveANameOnly) {
  write(root_ + "/upload.txt", "uploaded");
  // 2000 bytes against the limit of 1024 used below, which the message shows as 1 KB.
  write(root_ + "/huge.txt", std::string(2000, 'x'));
  std::optional<std::string> name, refusedName, cancelled;
  std::string save = "Export.txt";
  bool saved = false;
  Script s;
  // The dialogs are answered in the order of the calls below: an accepted upload, one that is too
  // large, a cancelled one, and the save name.
  s.expectFileDialog("Select a File").answer(root_ + "/upload.txt")
      .expectFileDialog("Select a File").answer(root_ + "/huge.txt")
      .expectMessage("The file huge.txt is larger than 1 KB and is not read.", "File Not Taken", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectFileDialog("Select a File").cancel()
      .expectFileDialog("Save As").answer("/srv/elsewhere/Batch 7.txt");
  runWithScript(s, [&] {
    name = ar::uploadToUserFolder("Select a File", "Text Files|*.txt", 1024);
    refusedName = ar::uploadToUserFolder("Select a File", "Text Files|*.txt", 1024);
    cancelled = ar::uploadToUserFolder("Select a File", "Text Files|*.txt", 1024);
    saved = ar::chooseSaveName("Save As", save, "Text Files|*.txt");
  });
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, "upload.txt");
  EXPECT_EQ(read(ar::userFolder() + "/upload.txt"), "uploaded");
  // A refused upload and a cancelled one both come back empty; the script shows that only the
  // refused one brings up a message.
  EXPECT_FALSE(refusedName);
  EXPECT_FALSE(fs::exists(ar::userFolder() + "/huge.txt"));
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(saved);
  // Only the last part of the chosen path is kept; the folder picked in the dialog plays no part.
  EXPECT_EQ(save, "Batch 7.txt");
}

}  // namespace

// Prints and messages leave their files in the user's own folder, never in the company's
// shared data folder, and a document named after "… Inc." keeps one dot before its extension.
TEST_F(UserFiles, OutputFilesAreTheUsersOwnAndNamedWithOneDot) {
  // The stem up to the last dot ends in "Inc."; its full stop is dropped before ".pdf" is put
  // back, so "Inc..pdf" becomes "Inc.pdf".
  const std::string mine = ar::userOutputFile("Invoice 1029 from Harbor Ridge Contracting, Inc..pdf");
  const fs::path session = fs::path(mine).parent_path();
  EXPECT_EQ(session.parent_path(), fs::path(ar::userFolder()));
  EXPECT_EQ(session.filename().string().rfind("out-", 0), 0u) << session;
  EXPECT_EQ(fs::status(session).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::path(mine).filename(), "Invoice 1029 from Harbor Ridge Contracting, Inc.pdf");
  // userOutputName gives the same file relative to DATAPATH. The stem ends in "Co. " here, so the
  // blank goes first and then the dot.
  EXPECT_EQ(ar::userOutputName("Price Quote Q-7 from Coast Co. .pdf"),
            "ABC/" + session.filename().string() + "/Price Quote Q-7 from Coast Co.pdf");
  EXPECT_EQ(fs::path(ar::userOutputFile("Aging Report.pdf")).filename(), "Aging Report.pdf");
  // No dot is left once safeFileName has replaced both, so there is no extension to split off and
  // the name stays as it is.
  EXPECT_EQ(fs::path(ar::userOutputFile("..pdf")).filename(), "__pdf");
  // The slash becomes part of a plain file name, so the result cannot leave the session's folder.
  EXPECT_EQ(fs::path(ar::userOutputFile("../Invoice.pdf")).parent_path(), session);
  // A document printed again in the session replaces the earlier one: one file per name.
  EXPECT_EQ(ar::userOutputFile("Aging Report.pdf"), ar::userOutputFile("Aging Report.pdf"));
  // The browser's road takes the file where the print left it, under the document's name.
  write(mine, "%PDF-1.4 the invoice");
  ar::handToBrowser(mine);
  ASSERT_EQ(abc::OfferedDocuments().size(), 1u);
  EXPECT_EQ(abc::OfferedDocuments()[0], fs::canonical(mine).string());
  // The output folders are kept by user folder, so a change of USERID within the process leads to
  // another one.
  USERID = "KL";
  EXPECT_NE(ar::userOutputFile("Invoice.pdf"), ar::userOutputFile("../ABC/Invoice.pdf"));
  EXPECT_EQ(fs::path(ar::userOutputFile("Invoice.pdf")).parent_path().parent_path(), fs::path(root_ + "/company/KL"));
}

// Two sessions of one user (two processes) print the same document into files of their own.
TEST_F(UserFiles, TwoSessionsOfOneUserNeverShareAnOutputFile) {
  // Asked for before the fork, so the child starts with a copy of the parent's remembered folder
  // and must notice by its process id that the folder is not its own.
  const std::string here = ar::userOutputFile("Sales Order.pdf");
  write(here, "this session");
  int pipeFd[2];
  ASSERT_EQ(::pipe(pipeFd), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  // The child reports its path through the pipe and leaves with _exit, which runs neither the
  // fixture's clean-up nor the removal of output folders at exit; its file is therefore still
  // there to be read below.
  if (other == 0) {
    const std::string there = ar::userOutputFile("Sales Order.pdf");
    write(there, "the other session");
    (void)!::write(pipeFd[1], there.c_str(), there.size());
    ::_exit(0);
  }
  ::close(pipeFd[1]);
  std::string there;
  char buf[512];
  // The loop ends at end of file, which comes only when no write end is open any more; the parent
  // has to close its own first.
  for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) there.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFd[0]);
  ::waitpid(other, nullptr, 0);
  EXPECT_NE(there, here);
  EXPECT_EQ(fs::path(there).filename(), "Sales Order.pdf");
  EXPECT_EQ(fs::path(there).parent_path().parent_path(), fs::path(ar::userFolder()));
  EXPECT_EQ(read(here), "this session");
  EXPECT_EQ(read(there), "the other session");
}

// A folder left by a session that was killed goes once a day old; a fresh one, the user's own
// files and a look-alike that is no folder stay.
TEST_F(UserFiles, AnOutputFolderLeftByAKilledSessionGoesAfterADay) {
  const std::string user = ar::userFolder();
  // Both names have "out-" and exactly six more characters, the form the sweep looks for; only
  // their age tells them apart.
  for (const char* f : {"/out-old123", "/out-new123"}) {
    fs::create_directory(user + f);
    write(user + f + "/Invoice.pdf", "left");
  }
  write(user + "/out-file12", "a file of the user's");
  write(user + "/Export.txt", "the user's own");
  // Old and a folder, but its name is longer than a session's folder name, so the sweep must pass
  // it by.
  fs::create_directory(user + "/out-oldest-kept-by-name");
  // The times are set after the files are written, because adding a file to a folder renews the
  // folder's own time. 48 hours is well past the limit of 24.
  const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const char* f : {"/out-old123", "/out-file12", "/out-oldest-kept-by-name", "/Export.txt"})
    fs::last_write_time(user + f, twoDaysAgo);
  // The sweep runs only when a new output folder has to be made, which is the case here because
  // this user folder is new to the process.
  ar::userOutputFile("Aging Report.pdf");  // the session's first print
  EXPECT_FALSE(fs::exists(user + "/out-old123"));
  EXPECT_TRUE(fs::exists(user + "/out-new123/Invoice.pdf"));
  EXPECT_TRUE(fs::exists(user + "/out-file12"));
  EXPECT_TRUE(fs::exists(user + "/Export.txt"));
  EXPECT_TRUE(fs::exists(user + "/out-oldest-kept-by-name"));
}
