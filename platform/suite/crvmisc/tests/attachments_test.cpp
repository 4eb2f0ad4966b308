/*
 * Checks that attachment files and their IMAGES rows stay in step through storing, replacing,
 * extracting and removing, and through rollbacks, a change of company and killed sessions.
 * addImage leaves its row in the IMG buffer, and STOREIMAGEFILE, EXTRACTIMAGEFILE and
 * REMOVEIMAGEFILE work from that buffer, so the order of calls matters. Removal has two stages:
 * REMOVEIMAGEFILE sets the row's folder aside under a name ending in ".removed", and
 * SettleAttachmentFiles later deletes it or puts it back, depending on whether the row is still in
 * the table.
 */
#include "platform/suite/crvmisc/attachments.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/abc/data.h"
#include "platform/db/file.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvmisc/tests/misc2_company.h"

namespace {

using namespace crv;
using misc2test::contentsOf;
namespace fs = std::filesystem;

class AttachmentStore : public misc2test::MiscCompany {
 protected:
  // The folder expected for a row when no attachment folder is set. A test that sets one has to
  // spell out its path instead.
  std::string storeOf(Long id) const { return dir() + "/Attachments/" + std::to_string(id); }
  bool exists(const std::string& p) const { return fs::exists(p); }
};

TEST_F(AttachmentStore, StoresExtractsAndRemovesTheFileWithItsRow) {
  const std::string picked = pickedFile("Site Plan.pdf", "plan, first issue");
  const Long id = addImage("ARCust", 12, picked);
  ASSERT_TRUE(STOREIMAGEFILE()) << ERROR();

  const std::string stored = storeOf(id) + "/Site Plan.pdf";
  EXPECT_EQ(contentsOf(stored), "plan, first issue");
  EXPECT_EQ(IMG.FileName.clip(), stored) << "the row names its stored file";
  EXPECT_EQ(storedAttachmentFile(id), stored);
  {
    // A second buffer for the same table, so the name compared comes from the saved row and not
    // from what STOREIMAGEFILE left in IMG.
    static thread_local IMAGES_Rec again;
    const db::File f(again);
    ASSERT_TRUE(OPEN(f));
    again.RecordID = id;
    ASSERT_TRUE(GET(f, again.KEYRECORDID));
    EXPECT_EQ(again.FileName.clip(), stored) << "and so does the table";
    CLOSE(f);
  }

  // The picked file may go; the store keeps its own copy, handed out as this user's.
  fs::remove(picked);
  ASSERT_TRUE(EXTRACTIMAGEFILE());
  const std::string copy = PDFFILENAME.clip();
  EXPECT_NE(copy, stored);
  EXPECT_EQ(fs::path(copy).filename(), "Site Plan.pdf");
  EXPECT_NE(copy.find("attachments-ABC"), std::string::npos) << copy;
  EXPECT_EQ(contentsOf(copy), "plan, first issue");

  // Removed with its row: the file goes once the row is gone.
  ASSERT_TRUE(REMOVEIMAGEFILE());
  EXPECT_FALSE(exists(stored)) << "not offered while its removal is pending";
  ASSERT_TRUE(DELETE(IMAGES)) << ERROR();
  SettleAttachmentFiles();
  EXPECT_FALSE(exists(storeOf(id)));
  EXPECT_FALSE(exists(storeOf(id) + ".removed"));
  // The buffer still holds the deleted row here, yet extraction must fail and blank PDFFILENAME,
  // or a caller would go on with the path of the earlier copy.
  EXPECT_FALSE(EXTRACTIMAGEFILE());
  EXPECT_TRUE(PDFFILENAME.blank());
}

TEST_F(AttachmentStore, StoringAgainReplacesTheRowsFile) {
  const Long id = addImage("ARInvB", 3, pickedFile("old.txt", "old"));
  ASSERT_TRUE(STOREIMAGEFILE());
  EXPECT_TRUE(STOREIMAGEFILE()) << "its own stored file: nothing to do";
  // IMG names the stored old.txt at this point. Pointing it at a newly picked file and saving the
  // row is what makes the next STOREIMAGEFILE a replacement.
  IMG.FileName = pickedFile("new.txt", "new");
  ASSERT_TRUE(PUT(IMAGES)) << ERROR();
  ASSERT_TRUE(STOREIMAGEFILE());
  EXPECT_EQ(contentsOf(storeOf(id) + "/new.txt"), "new");
  EXPECT_FALSE(exists(storeOf(id) + "/old.txt"));
}

TEST_F(AttachmentStore, ARowThatIsNotInTheTableGetsNoFile) {
  const std::string picked = pickedFile("scan.jpg", "jpeg bytes");
  const Long other = addImage("ARCust", 1, pickedFile("other.pdf", "other"));
  struct Case {
    const char* name;
    Long id;
    const char* type;
  };
  // The picked file exists in each case, so only the row can cause the refusal. The last case uses
  // a number that is in the table but under type ARCust, which shows that the number alone is not
  // enough.
  const Case cases[] = {
      {"never numbered", 0, "ARCust"},
      {"numbered, insert failed", other + 50, "ARCust"},
      {"another row's number", other, "ARRcptB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLEAR(IMAGES);
    IMG.RecordID = c.id;
    IMG.Type = c.type;
    IMG.NumericID = 1;
    IMG.FileName = picked;
    EXPECT_FALSE(STOREIMAGEFILE());
    if (c.id > 0) {
      EXPECT_FALSE(exists(storeOf(c.id)));
    }
  }
  // The row in `other` was added but STOREIMAGEFILE was never called for it, so a single
  // successful store in the loop is enough to create this folder and fail the check.
  EXPECT_FALSE(exists(dir() + "/Attachments")) << "nothing was stored at all";
}

TEST_F(AttachmentStore, ANameWithCommasIsKeptWhole) {
  // The commas and blanks would show up a path that is split as a list somewhere on the way: the
  // stored name would then end at "Smith".
  const std::string name = "Smith, Jones & Co, invoice 7.pdf";
  const Long id = addImage("ARCust", 4, pickedFile(name, "%PDF"));
  ASSERT_TRUE(STOREIMAGEFILE());
  EXPECT_EQ(contentsOf(storeOf(id) + "/" + name), "%PDF");
  ASSERT_TRUE(EXTRACTIMAGEFILE());
  EXPECT_EQ(fs::path(PDFFILENAME.clip()).filename(), name);
}

TEST_F(AttachmentStore, NamesFromDataNeverReachOutsideTheStore) {
  // A picked name that climbs: the copy still lands in the row's own folder.
  const std::string secret = pickedFile("secret.txt", "secret");
  fs::create_directories(dir() + "/picked/sub");
  // The step into sub and back out leads to the secret.txt written above. The copy must be named
  // by the last part of the path alone, with none of the climbing carried into the store.
  const Long climbing = addImage("ARCust", 5, dir() + "\\picked\\sub\\..\\secret.txt");
  ASSERT_TRUE(STOREIMAGEFILE()) << ERROR();
  EXPECT_EQ(contentsOf(storeOf(climbing) + "/secret.txt"), "secret");

  // Rows whose recorded path leads elsewhere: neither removed nor handed out.
  const std::string company = dir() + "/company.db";
  const std::string outside = pickedFile("outside.txt", "keep me");
  struct Case {
    const char* name;
    std::string recorded;
    std::string target;
  };
  // In the first case the two ".." steps lead from Attachments/9 to Attachments and then to the
  // data folder, so the path ends at the live company.db. The second climbs the same way with
  // backslashes, and the third never mentions the store.
  const Case cases[] = {
      {"climbs out of its folder", dir() + "/Attachments/9/../../company.db", company},
      {"another folder's file", dir() + "\\Attachments\\9\\..\\..\\picked\\outside.txt", outside},
      {"outside any store", outside, outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    addImage("ARCust", 6, c.recorded);
    EXPECT_FALSE(REMOVEIMAGEFILE());
    ASSERT_TRUE(DELETE(IMAGES));
    SettleAttachmentFiles();
    EXPECT_TRUE(exists(c.target));
    EXPECT_FALSE(EXTRACTIMAGEFILE());
    EXPECT_TRUE(PDFFILENAME.blank());
  }
  // The loop only asks whether the targets exist; the contents show that they were not emptied or
  // overwritten either.
  EXPECT_EQ(contentsOf(outside), "keep me");
  EXPECT_EQ(contentsOf(secret), "secret");
}

TEST_F(AttachmentStore, TheFileStaysUntilTheRowsDeleteIsCommitted) {
  const Long id = addImage("ARRcptB", 77, pickedFile("deposit.pdf", "deposit"));
  ASSERT_TRUE(STOREIMAGEFILE());
  const std::string stored = storeOf(id) + "/deposit.pdf";

  // Removed, but the row was never deleted: the file comes back.
  ASSERT_TRUE(REMOVEIMAGEFILE());
  // The row is still in the table, so settling takes the removal as given up and moves the folder
  // back under its own name.
  SettleAttachmentFiles();
  EXPECT_EQ(contentsOf(stored), "deposit");

  // Removed and deleted in a transaction that is rolled back.
  ASSERT_TRUE(LOGOUT(1, IMAGES));
  ASSERT_TRUE(REMOVEIMAGEFILE());
  ASSERT_TRUE(DELETE(IMAGES));
  SettleAttachmentFiles();  // nothing settles inside the transaction
  // Until the transaction ends nobody can know whether the row will stay gone, so the folder has
  // to wait under its set-aside name, from which either outcome can still be reached.
  EXPECT_TRUE(exists(storeOf(id) + ".removed"));
  ASSERT_TRUE(ROLLBACK());
  SettleAttachmentFiles();
  EXPECT_EQ(contentsOf(stored), "deposit");

  // The same, committed.
  CLEAR(IMAGES);
  // The row is read again by its number, so the last round starts from what the table holds after
  // the rollback and not from the buffer of the undone delete.
  IMG.RecordID = id;
  ASSERT_TRUE(GET(IMAGES, IMG.KEYRECORDID));
  ASSERT_TRUE(LOGOUT(1, IMAGES));
  ASSERT_TRUE(REMOVEIMAGEFILE());
  ASSERT_TRUE(DELETE(IMAGES));
  ASSERT_TRUE(COMMIT());
  SettleAttachmentFiles();
  EXPECT_FALSE(exists(storeOf(id)));
  EXPECT_FALSE(exists(storeOf(id) + ".removed"));
}

TEST_F(AttachmentStore, AFileStoredInARolledBackInsertIsRemoved) {
  const std::string picked = pickedFile("draft.doc", "draft");
  ASSERT_TRUE(OPEN(IMAGES));
  ASSERT_TRUE(LOGOUT(1, IMAGES));
  // The insert and the store both happen inside the transaction. The rollback takes back the row
  // but cannot take back a file, so the settling afterwards has to find the folder without a row
  // and delete it.
  const Long id = addImage("ARInvB", 8, picked);
  ASSERT_TRUE(STOREIMAGEFILE());
  EXPECT_TRUE(exists(storeOf(id) + "/draft.doc"));
  ASSERT_TRUE(ROLLBACK());
  SettleAttachmentFiles();
  EXPECT_FALSE(exists(storeOf(id)));
}

// A file stored inside a committed transaction waits for the thread's next settling; when the
// thread has opened another company by then, whose table has no such row, the file stays.
TEST_F(AttachmentStore, AFileStoredInOneCompanyIsNotSettledByAnother) {
  ASSERT_TRUE(OPEN(IMAGES));
  ASSERT_TRUE(LOGOUT(1, IMAGES));
  const Long id = addImage("ARCust", 5, pickedFile("lien.pdf", "lien"));
  ASSERT_TRUE(STOREIMAGEFILE());
  ASSERT_TRUE(COMMIT());
  CLOSE(IMAGES);
  const std::string stored = storeOf(id) + "/lien.pdf";

  const std::string other = dir() + "/other";
  fs::create_directories(other);
  db::closeConnection();
  db::setDatabase("sqlite:" + other + "/company.db");
  db::setDataFolder(other);
  DATAPATH = other;
  // The second company gets an empty IMAGES table. A settling that looked up the number here would
  // find no row and delete lien.pdf, although its row is committed in the first company.
  ASSERT_TRUE(db::ensureSchema(IMAGES_Rec::def())) << ERROR();
  SettleAttachmentFiles();
  EXPECT_EQ(contentsOf(stored), "lien");

  db::closeConnection();
  db::setDatabase("sqlite:" + dir() + "/company.db");
  db::setDataFolder(dir());
  DATAPATH = dir();
  // Back in the first company the row is found, so this settling has nothing to undo and the file
  // stays.
  SettleAttachmentFiles();
  EXPECT_EQ(contentsOf(stored), "lien");
  EXPECT_EQ(storedAttachmentFile(id), stored);
}

TEST_F(AttachmentStore, GoesUnderTheCompanysAttachmentFolderAndIsFoundAfterItChanges) {
  setAttachmentFolder("Shared Files");  // relative: under the data folder
  EXPECT_EQ(attachmentStoreFolder(), dir() + "/Shared Files/Attachments");
  const Long id = addImage("ARCust", 2, pickedFile("logo.gif", "GIF89a"));
  ASSERT_TRUE(STOREIMAGEFILE());
  EXPECT_EQ(contentsOf(dir() + "/Shared Files/Attachments/" + std::to_string(id) + "/logo.gif"), "GIF89a");

  // The setting decides where new files go. The one stored under "Shared Files" must still be
  // found once the store folder is the default again.
  setAttachmentFolder("");
  EXPECT_EQ(attachmentStoreFolder(), dir() + "/Attachments");
  ASSERT_TRUE(EXTRACTIMAGEFILE());
  EXPECT_EQ(contentsOf(PDFFILENAME.clip()), "GIF89a");
}

TEST_F(AttachmentStore, ACustomerDeletedWithItsAttachmentsTakesTheirFiles) {
  registerAttachmentHooks();
  ASSERT_TRUE(OPEN(ARCUST));
  CLEAR(ARCUST);
  ARC.CustomerName = "Acme Ltd";
  ASSERT_TRUE(ADD(ARCUST)) << ERROR();
  const Long customer = ARC.CustomerID;
  const Long id = addImage("ARCust", customer, pickedFile("contract.pdf", "signed"));
  ASSERT_TRUE(STOREIMAGEFILE());

  ASSERT_TRUE(GET(ARCUST, ARC.KEYCUSTOMERID));
  // Nothing here calls SettleAttachmentFiles: with the hooks registered, the files must already be
  // gone when the relation manager's Delete returns.
  ASSERT_EQ(Relate::get(ARCUST).Delete(false), abc::Level::Benign) << ERROR();
  EXPECT_EQ(count("IMAGES"), 0);
  EXPECT_FALSE(exists(storeOf(id)));
  EXPECT_FALSE(exists(storeOf(id) + ".removed"));
  CLOSE(ARCUST);
}

TEST_F(AttachmentStore, APlacedFileIsStoredBeforeItsRowAndGoesWhenTheRowNeverArrives) {
  const std::string picked = pickedFile("Plan.pdf", "plan");
  ASSERT_TRUE(OPEN(IMAGES)) << ERROR();
  CLEAR(IMAGES);
  IMG.Type = "ARCust";
  IMG.NumericID = 4;
  IMG.FileName = picked;
  // The row's number is reserved before the row exists because the folder of the copy is named by
  // it.
  ASSERT_TRUE(db::primeAutoInc(IMAGES));
  const Long id = IMG.RecordID;
  ASSERT_TRUE(PlaceAttachmentFile()) << ERROR();
  EXPECT_EQ(IMG.FileName.clip(), storeOf(id) + "/Plan.pdf") << "the row will name the stored copy";
  EXPECT_EQ(contentsOf(storeOf(id) + "/Plan.pdf"), "plan");
  ASSERT_TRUE(ADD(IMAGES)) << ERROR();
  // Once the row is added, STOREIMAGEFILE finds that it already names its stored copy and
  // succeeds, so the placed file is kept.
  ASSERT_TRUE(STOREIMAGEFILE()) << ERROR();
  EXPECT_EQ(storedAttachmentFile(id), storeOf(id) + "/Plan.pdf");

  // A second one whose row is never added: its copy goes at the next settling.
  CLEAR(IMAGES);
  IMG.Type = "ARCust";
  IMG.FileName = picked;
  ASSERT_TRUE(db::primeAutoInc(IMAGES));
  const Long lost = IMG.RecordID;
  ASSERT_TRUE(PlaceAttachmentFile()) << ERROR();
  ASSERT_TRUE(exists(storeOf(lost)));
  // One settling meets both copies: `lost` has no row and its folder goes, while the first one's
  // row is in the table and its file stays.
  SettleAttachmentFiles();
  EXPECT_FALSE(exists(storeOf(lost)));
  EXPECT_TRUE(exists(storeOf(id) + "/Plan.pdf"));
}

// Sessions killed while attaching files, at different moments: once the store has been
// cleaned at start-up, every row names its own stored copy and nothing else is left.
TEST_F(AttachmentStore, AttachingKilledAtAnyMomentLeavesNoStrayRowOrFile) {
  // One MiB makes the copying long enough for a kill to land inside it, and gives a size by which
  // a cut-off copy can be told from a whole one.
  const std::string picked = pickedFile("scan.bin", std::string(std::size_t{1} << 20, 's'));
  // An SQLite connection must not be carried across a fork.
  db::closeConnection();  // each child opens its own
  for (int round = 0; round < 8; ++round) {
    // The child tells of each attach it finished, so the kill lands at a moment measured in
    // its own progress (after 0-3 attaches, then a little later each round), not in time a
    // loaded machine can stretch until no attach ever finishes.
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(told[0]);
      // What the attachment forms do for each file the user picked.
      bool ok = OPEN(IMAGES);
      for (int i = 0; ok && i < 20; ++i) {
        CLEAR(IMAGES);
        IMG.Type = "ARCust";
        IMG.NumericID = 7;
        IMG.Caption = "scan";
        IMG.FileName = picked;
        // The order matters: number, file, row, confirmation. Ending after the file leaves a copy
        // without a row, which cleaning can delete; a row added first could be left naming a file
        // that was never stored.
        ok = db::primeAutoInc(IMAGES).has_value() && PlaceAttachmentFile() && ADD(IMAGES) && STOREIMAGEFILE();
        if (ok) (void)!::write(told[1], "+", 1);
      }
      ::_exit(ok ? 0 : 1);
    }
    ::close(told[1]);
    char c;
    // Waits for round % 4 finished attaches, so round 5 waits for one. When the child ends early,
    // read returns 0 and the loop stops instead of hanging; this works only because the parent has
    // closed its own writing end.
    for (int finished = 0; finished < round % 4 && ::read(told[0], &c, 1) == 1; ++finished) {
    }
    ::close(told[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(7 * round));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  RemoveUnreferencedAttachmentFiles();

  ASSERT_TRUE(OPEN(IMAGES)) << ERROR();
  std::vector<std::pair<Long, std::string>> rows;  // each row's number and file
  SET(IMAGES);
  while (NEXT(IMAGES)) rows.emplace_back(IMG.RecordID, IMG.FileName.clip());
  ASSERT_FALSE(rows.empty()) << "no attach finished: the test proves nothing";
  for (const auto& [id, file] : rows) {
    const std::string stored = storedAttachmentFile(id);
    EXPECT_EQ(file, stored) << "row " << id;
    std::error_code ec;
    // With an error code, a missing file gives a size that cannot match, so the test reports the
    // row and goes on instead of throwing.
    EXPECT_EQ(fs::file_size(stored, ec), std::size_t{1} << 20) << stored;
  }
  std::size_t folders = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir() + "/Attachments")) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "a copy left half written: " << e.path();
    // Directories are counted at every depth, so an empty folder, or one still set aside as
    // ".removed", also upsets the comparison with the number of rows.
    if (e.is_directory()) ++folders;
  }
  EXPECT_EQ(folders, rows.size()) << "one folder per row, none without one";
}

TEST_F(AttachmentStore, SweepSettlesFoldersLeftAside) {
  const Long kept = addImage("ARCust", 1, pickedFile("a.txt", "a"));
  ASSERT_TRUE(STOREIMAGEFILE());
  const Long gone = addImage("ARCust", 1, pickedFile("b.txt", "b"));
  ASSERT_TRUE(STOREIMAGEFILE());
  // IMG still holds the second row, so that is the one deleted; the first keeps its row.
  ASSERT_TRUE(DELETE(IMAGES));
  // As a session that died between setting aside and settling leaves them.
  fs::rename(storeOf(kept), storeOf(kept) + ".removed");
  fs::rename(storeOf(gone), storeOf(gone) + ".removed");
  // Both folders count as settled: the one with a row is moved back, the one without is deleted.
  EXPECT_EQ(SweepAttachmentStore(), 2);
  EXPECT_EQ(contentsOf(storeOf(kept) + "/a.txt"), "a");
  EXPECT_FALSE(exists(storeOf(gone) + ".removed"));
  EXPECT_FALSE(exists(storeOf(gone)));
}

TEST(AttachmentKind, ByTheFirstTwoLettersAfterTheLastDot) {
  // "report.final.pdf" goes by "pdf" and not by "final", "scan.TIFF" shows that case does not
  // matter, longer endings such as "docx" fall in with their short forms, and "README", having no
  // dot, is Other.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Jobs\\report.final.pdf", "PDF"}, {"site.photo.jpg", "Bitmap"}, {"scan.TIFF", "Bitmap"},
      {"a.bmp", "Bitmap"},                   {"a.gif", "Bitmap"},           {"letter.docx", "DOC"},
      {"deck.pptx", "PPT"},                  {"notes.txt", "TXT"},          {"book.xlsx", "XL"},
      {"page.html", "WebPage"},              {"archive.zip", "Other"},      {"README", "Other"},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(attachmentKind(path), kind) << path;
}

}  // namespace
