/*
 * Tests POSTINGCONTROL, which looks up the posting run registered under the number in POSTTYPE and
 * calls it, and the database backup made before posting. A caller hands over its batches in
 * TAGQUE, with DECIMALVARIABLE and GLTRANSDESC beside them. POSTTYPE turns into PostRun::Posted on
 * success and otherwise keeps the run's number, which is how the caller learns the outcome. The
 * backup tests fix the clock so that the file names, built from date and time, are known
 * beforehand.
 */
#include "platform/suite/crvmisc/posting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/tests/company.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

// Copies the ids in queue order, so a comparison also notices entries that come back rearranged.
std::vector<Long> tags() {
  std::vector<Long> ids;
  for (const TagEntry& t : TAGQUE) ids.push_back(t.ID);
  return ids;
}

// TAG is the record buffer of TAGQUE: each id is put there first and ADD then appends it. The
// queue is emptied beforehand, so it holds just the given ids.
void tag(std::initializer_list<Long> ids) {
  FREE(TAGQUE);
  for (Long id : ids) {
    TAG.ID = id;
    ADD(TAGQUE);
  }
}

class PostingControl : public ::testing::Test {
 protected:
  void TearDown() override {
    // Registering an empty function removes a run. The registry outlives the test, and a run left
    // in it could hold references to local variables that no longer exist.
    for (Byte t : {PostRun::InvoiceBatches, PostRun::ReceiptBatches, PostRun::InvoiceVoids})
      registerPostingRun(t, "", {});
    FREE(TAGQUE);
    POSTTYPE = 0;
    DECIMALVARIABLE = 0;
    GLTRANSDESC = "";
  }
};

TEST_F(PostingControl, ARegisteredRunPostsAndTheCallersHandOffComesBackUntouched) {
  std::vector<Long> seenTags;
  std::string seenReason;
  Decimal seenBatch;
  registerPostingRun(PostRun::InvoiceVoids, "invoice voids", [&] {
    // The hand-off is noted down here, inside the run, because a check made after POSTINGCONTROL
    // returns would see only the restored values.
    seenTags = tags();
    seenReason = GLTRANSDESC.clip();
    seenBatch = DECIMALVARIABLE;
    // A run is free to use the hand-off as it likes.
    FREE(TAGQUE);
    DECIMALVARIABLE = 0;
    return true;
  });
  tag({5, 7});
  DECIMALVARIABLE = 12;
  GLTRANSDESC = "Billed twice";
  POSTTYPE = PostRun::InvoiceVoids;
  POSTINGCONTROL();

  EXPECT_EQ(POSTTYPE, PostRun::Posted);
  EXPECT_EQ(seenTags, (std::vector<Long>{5, 7}));
  EXPECT_EQ(seenReason, "Billed twice");
  EXPECT_EQ(seenBatch, Decimal(12));
  // The run emptied the queue and zeroed the batch, so these values can only be there because
  // POSTINGCONTROL put them back.
  EXPECT_EQ(tags(), (std::vector<Long>{5, 7}));
  EXPECT_EQ(DECIMALVARIABLE, Decimal(12));
}

TEST_F(PostingControl, NothingPostedLeavesPostTypeBelow99) {
  registerPostingRun(PostRun::InvoiceBatches, "invoice batches", [] { return false; });
  POSTTYPE = PostRun::InvoiceBatches;
  POSTINGCONTROL();
  EXPECT_EQ(POSTTYPE, PostRun::InvoiceBatches);
  EXPECT_TRUE(postingRunRegistered(PostRun::InvoiceBatches));
  registerPostingRun(PostRun::InvoiceBatches, "", {});
  EXPECT_FALSE(postingRunRegistered(PostRun::InvoiceBatches));
}

TEST_F(PostingControl, AnUnknownRunPostsNothingAndSaysSo) {
  struct Case {
    Byte type;
    const char* text;
  };
  // ReceiptVoids is a known type for which no run is registered, so the message names it. 42 is no
  // type at all, so only its number can be shown.
  const Case cases[] = {
      {PostRun::ReceiptVoids, "Posting of receipt voids is not available in this installation.|Nothing was posted."},
      {42, "There is no posting run of type 42.|Nothing was posted."},
  };
  for (const Case& c : cases) {
    Script s;
    s.expectMessage(c.text, "Posting", ICON::Exclamation).answer(BUTTON::OK);
    POSTTYPE = c.type;
    runWithScript(s, [] { POSTINGCONTROL(); });
    EXPECT_EQ(POSTTYPE, c.type);
  }
}

TEST_F(PostingControl, ARunThatFailsHalfWayLeavesNothingWritten) {
  crvtest::TempCompany company;
  registerPostingRun(PostRun::ReceiptBatches, "receipt batches", [] {
    // LOGOUT starts the transaction that covers NOTES. The run throws with it still open, so the
    // rollback is left to POSTINGCONTROL.
    if (!OPEN(NOTES) || !LOGOUT(2, NOTES)) return false;
    CLEAR(NOTE);
    NOTE.Heading = "Posted";
    ADD(NOTES);
    throw std::runtime_error("the ledger batch is missing");
    return true;
  });
  tag({3});
  POSTTYPE = PostRun::ReceiptBatches;
  Script s;
  // The text of the exception becomes the middle of the message, so a run should throw with words
  // the user can read.
  s.expectMessage("The posting of receipt batches stopped: the ledger batch is missing.|Nothing was posted.", "Posting",
                  ICON::Exclamation)
      .answer(BUTTON::OK);
  runWithScript(s, [] { POSTINGCONTROL(); });
  EXPECT_EQ(POSTTYPE, PostRun::ReceiptBatches);
  // An open transaction left behind would take in the writes of whatever comes next.
  EXPECT_FALSE(db::inTransaction());
  EXPECT_EQ(company.count("NOTES"), 0);
  EXPECT_EQ(tags(), (std::vector<Long>{3}));
}

// A missing folder gives an empty list, since the error code keeps the iterator from throwing.
// Directory order is unspecified, hence the sort; the date and time in the names make it run from
// oldest to newest.
std::vector<std::string> backups(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PrePostBackup, CopiesTheCompanyDatabaseIntoItsBackupFolder) {
  crvtest::TempCompany company;
  ASSERT_TRUE(OPEN(NOTES));
  for (const char* h : {"First", "Second", "Third"}) {
    CLEAR(NOTE);
    NOTE.Heading = h;
    ASSERT_TRUE(ADD(NOTES));
  }
  // 5 January 2026 at 17:30:15 gives the name PrePost-20260105-173015.db expected below.
  setClockOverride(DATE(1, 5, 2026), TIME(17, 30, 15));
  PREPOSTBACKUP();  // no message: a backup made is not worth a question
  clearClockOverride();
  EXPECT_EQ(prePostBackupFolder(), company.file("Backup"));
  ASSERT_EQ(backups(company.file("Backup")), (std::vector<std::string>{"PrePost-20260105-173015.db"}));

  // The copy is a database of its own with the same rows, whatever happens to the company.
  CLEAR(NOTE);
  NOTE.Heading = "Fourth";
  ASSERT_TRUE(ADD(NOTES));
  db::Error err;
  auto copy = db::Connection::open("sqlite:" + company.file("Backup/PrePost-20260105-173015.db"), &err);
  ASSERT_TRUE(copy) << err.text;
  EXPECT_EQ(copy->queryInt("SELECT count(*) FROM " + copy->dialect().quote("NOTES")), 3);
  EXPECT_EQ(company.count("NOTES"), 4);
}

TEST(PrePostBackup, KeepsTheTenNewestCopies) {
  crvtest::TempCompany company;
  ASSERT_TRUE(OPEN(NOTES));
  // Twelve copies, one for each second from 09:00:00 to 09:00:11. With ten kept, those of seconds
  // 00 and 01 are gone when the loop ends.
  for (int i = 0; i < 12; ++i) {
    setClockOverride(DATE(1, 5, 2026), TIME(9, 0, i));
    std::string error;
    ASSERT_FALSE(makePrePostBackup(error).empty()) << error;
  }
  // The same second twice gets a name of its own.
  std::string error;
  // The clock still stands at second 11, whose name is taken, so the copy gets the suffix -002. It
  // also pushes out the copy of second 02, which leaves second 03 as the oldest.
  EXPECT_EQ(makePrePostBackup(error), company.file("Backup/PrePost-20260105-090011-002.db"));
  clearClockOverride();
  const auto names = backups(company.file("Backup"));
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names.front(), "PrePost-20260105-090003.db");
  // In a plain sort "-" comes before ".", so the copy with the suffix stands ahead of the one
  // without it although it is newer.
  EXPECT_EQ(names.back(), "PrePost-20260105-090011.db");
}

TEST(PrePostBackup, TellsWhenNoCopyIsMade) {
  crvtest::TempCompany company;
  struct Case {
    std::string url;
    std::string text;
    std::string_view icon;
  };
  // Data on a server is a normal state and gets an information icon, while a missing database file
  // is a failure and gets an exclamation.
  const Case cases[] = {
      {"postgresql://corvane@127.0.0.1:5432/acme",
       "This company's data is kept on a PostgreSQL server; its backups are made on the server.|No copy was made "
       "before posting.",
       ICON::Information},
      {"sqlite:" + company.file("missing.db"),
       "The backup before posting could not be made.|The company's database file " + company.file("missing.db") +
           " was not found.",
       ICON::Exclamation},
  };
  for (const Case& c : cases) {
    db::setDatabase(c.url);
    Script s;
    s.expectMessage(c.text, "Backup Before Posting", c.icon).answer(BUTTON::OK);
    runWithScript(s, [] { PREPOSTBACKUP(); });
  }
}

}  // namespace
