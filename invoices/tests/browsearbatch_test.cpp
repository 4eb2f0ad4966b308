/*
 * Drives the receivables batch list and its invoice panel through scripts, covering access by
 * user, moving, inserting, posting and deleting. Tests seed batches and invoices through
 * EntryCompany, open the list with runList, and then count rows to see what was really stored.
 * Most use the fixture's company. The last test builds its own under a separate PostgreSQL login,
 * so that it can end that login's sessions, and even bar new ones, while an administrator
 * connection stays usable.
 */
#include "invoices/browsearbatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "invoices/tests/entry_company.h"
#include "platform/db/connections.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "reports/testing/books.h"

namespace entrytest {
namespace {

using namespace crv;
using namespace crv::ui;

// GLOBALREQUEST is a global that an earlier procedure may have left set, so it is reset inside the
// lambda, directly before the list opens.
void runList(Script& s) {
  runWithScript(s, [] {
    GLOBALREQUEST = 0;
    ar::BrowseARBatch();
  });
}

class BatchListTest : public ::testing::Test {
 protected:
  EntryCompany company;
};

// The fourth argument of addBatch sets what users other than the owner may do. With 1 they see the
// invoices but cannot change them, with 2 the invoice list is hidden, and with 0 the batch is open
// to them. Batch 1 names no owner and can be deleted.
TEST_F(BatchListTest, WhoMaySeeAndChangeABatchsInvoices) {
  EntryCompany::addBatch(1, "Mine");
  EntryCompany::addBatch(2, "Pat may change", "PAT", 1);
  EntryCompany::addBatch(3, "Pat only", "PAT", 2);
  EntryCompany::addBatch(4, "Pat shares", "PAT", 0);
  // The amounts differ by batch, so the total shown proves which batch the panel follows: 400.00
  // can only be batch 4 and 100.00 only batch 1.
  for (UShort b : {1, 2, 3, 4}) EntryCompany::addInvoice(b, 1, 100 * b);
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", 2)
      .expectText("?InvoicePanel", "Invoices in Highlighted Batch can only be modified by user PAT")
      .expect("?Browse:2", PROP::Visible, 1)
      .expect("?InvoicePanel", PROP::Disable, 1)
      .expect("?BatchChange", PROP::Disable, 1)
      .expect("?Insert", PROP::Enabled, 0)
      .pickRow("?Browse:1", 3)
      .expectText("?InvoicePanel", "Invoices in Highlighted Batch can only be viewed by user PAT")
      .expect("?Browse:2", PROP::Visible, 0)
      .pickRow("?Browse:1", 4)
      .expectText("?InvoicePanel", "Invoices in Highlighted Batch")
      .expect("?InvoicePanel", PROP::Disable, 0)
      .expect("?Insert", PROP::Enabled, 1)
      .expectRows("?Browse:2", 1)
      .expectText("?InvoiceTotal", "400.00")
      .pickRow("?Browse:1", 1)
      .expect("?BatchDelete", PROP::Disable, 0)
      .expectText("?InvoiceTotal", "100.00")
      .press("?Close");
  runList(s);
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
}

// MoveAll picks up the invoices of the highlighted batch and Paste puts them into the batch
// highlighted at that time. The total of 300.00 is 100 + 200, and going back to the first batch
// shows that they were moved, not copied.
TEST_F(BatchListTest, MovingAllInvoicesThroughTheHiddenButtonsAndPaste) {
  EntryCompany::addBatch(1, "From");
  EntryCompany::addBatch(2, "To");
  EntryCompany::addInvoice(1, 1, 100);
  EntryCompany::addInvoice(1, 2, 200);
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", "From")
      .expectRows("?Browse:2", 2)
      .run([] {
        // The buttons can be unhidden only once the window is open, hence a step inside the script
        // instead of a call before it.
        UNHIDE("?MoveAll");
        UNHIDE("?Paste");
      })
      .press("?MoveAll")
      .pickRow("?Browse:1", "To")
      .press("?Paste")
      .expectRows("?Browse:2", 2)
      .expectText("?InvoiceTotal", "300.00")
      .pickRow("?Browse:1", "From")
      .expectRows("?Browse:2", 0)
      .press("?Close");
  runList(s);
  EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '2'"), 2);
}

// No batch is added, so there is no row to highlight when Insert is pressed.
TEST_F(BatchListTest, InsertWithoutABatchIsRefused) {
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .press("?Insert")
      .expectBeep(SOUND::SystemExclamation)
      .expectMessage("You cannot enter invoices unless a valid |batch is created and highlighted.",
                     "Missing Invoice Batch", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Close");
  runList(s);
}

// No batch is tagged here, so Post falls back on the highlighted row. The invoice leaves ARINVB
// and appears in ARINV with pay status 'O'.
TEST_F(BatchListTest, PostingTheHighlightedBatchPostsItsInvoicesAndClearsTheTags) {
  EntryCompany::addBatch(5, "March work");
  const Long id = EntryCompany::addInvoice(5, 1, 250, "9001");
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", 1)
      .expectRows("?Browse:2", 1)
      .press("?Post")
      .expectMessage("One invoice totalling 250.00 was posted from batch 5.", "Posting Complete")
      .answer(BUTTON::OK)
      .expectRows("?Browse:2", 0)
      .press("?Close");
  runList(s);
  EXPECT_EQ(company.count("ARINV", "\"InvoiceID\" = " + std::to_string(id) + " AND \"PayStatusFlag\" = 'O'"), 1);
  EXPECT_EQ(company.count("ARINVB"), 0);
  // A mark left in InUseBy would make the posted batch look held by a user, and deleting it would
  // then bring up the in-use warning.
  EXPECT_EQ(company.count("ARBATCH", "\"InUseBy\" <> ''"), 0);
  EXPECT_EQ(TAGQUE.RECORDS(), 0);
  EXPECT_TRUE(crvtest::booksAgree());
}

TEST_F(BatchListTest, AUserWithoutThePostingRightIsRefused) {
  // Without a WHERE clause this takes the right from every user row, so it does not matter which
  // user the session signs on as.
  company.exec("UPDATE \"USERFILE\" SET \"PostARInvoices\" = 0");
  EntryCompany::addBatch(5, "March work");
  EntryCompany::addInvoice(5, 1, 250);
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .press("?Post")
      .expectBeep(SOUND::SystemExclamation)
      .expectMessage("This user is not allowed to post |Accounts Receivable Invoices.", "Access Denied",
                     ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?Close");
  runList(s);
  EXPECT_EQ(company.count("ARINVB"), 1);
}

}  // namespace
// Deleting a batch takes its invoices with it: a batch another signed-on user holds (posting
// it, say) goes only when the user says so; Cancel leaves the batch and its invoices.
TEST_F(BatchListTest, ABatchAnotherUserHoldsIsDeletedOnlyWhenTheUserSaysSo) {
  // The last argument is the user holding the batch. The owner's access value of 0 leaves the
  // batch open to change, so the hold alone stands between the button and the deletion.
  EntryCompany::addBatch(1, "Held", "ABC", 0, "XYZ");
  EntryCompany::addInvoice(1, 1, 100);
  EntryCompany::signOn("XYZ");
  Script s;
  s.expectWindow("Accounts Receivable Invoices")
      .pickRow("?Browse:1", 1)
      .press("?BatchDelete")
      .expectMessage("This invoice batch is flagged as being in use |by user XYZ.  If you suspect that user XYZ|is "
                     "not currently using the batch, please check.|If you are certain there are no other users entering "
                     "|or posting in this batch, you may select Proceed.",
                     "Batch In Use", ICON::Exclamation)
      .answer("&Cancel")
      .expectRows("?Browse:2", 1)
      .press("?Close");
  runList(s);
  EXPECT_EQ(company.count("ARBATCH", "\"BatchID\" = 1"), 1);
  EXPECT_EQ(company.count("ARINVB"), 1);
}

// The session's connection ended by the database server (as an administrator, or a restart,
// ends it) while the list waits on its user: the Post reads the user's right again on a new
// connection and posts. Where no new connection can be had either, the user is told the
// database could not be reached, never that the right is missing, and nothing is posted.
TEST(BatchListPostgres, AnEndedConnectionIsNeverTakenForAMissingRight) {
  const char* base = std::getenv("CRV_PG_URL");
  ASSERT_TRUE(base && *base) << "CRV_PG_URL is not set: run through ctest, which starts the server";
  db::Error err;
  std::unique_ptr<db::Connection> admin = db::Connection::open(base, &err);
  ASSERT_TRUE(admin) << err.text;
  // A login of the company's own, so that its sessions alone are ended and refused.
  const std::string role = "crv_rights_" + std::to_string(::getpid());
  std::string url = base;
  const std::size_t at = url.find("://postgres@");
  ASSERT_NE(at, std::string::npos) << url;
  // The 8 is the length of "postgres" and the 3 skips "://". In process 4321, "://postgres@host"
  // becomes "://crv_rights_4321@host".
  url.replace(at + 3, 8, role);
  // The extra option makes each session opened with this URL start in the role's own schema. %3D
  // is an encoded equals sign, needed because the value sits inside a URL parameter. The joining
  // character depends on whether the URL already has a query part.
  url += std::string(url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + role;
  const std::string quoted = admin->dialect().quote(role);
  ASSERT_TRUE(admin->exec("CREATE ROLE " + quoted + " SUPERUSER LOGIN")) << admin->lastError().detail;
  ASSERT_TRUE(admin->exec("CREATE SCHEMA " + quoted + " AUTHORIZATION " + quoted)) << admin->lastError().detail;
  // Runs on the administrator's connection, which logs in under another role and so survives. A
  // failed query counts as 0 through value_or, which fails the assertion instead of passing as
  // sessions ended.
  const auto endSessions = [&] {
    ASSERT_TRUE(admin->queryInt("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE usename = ?",
                                {db::Param(role)}).value_or(0) > 0)
        << "the company had no session to end";
    // pg_terminate_backend only signals the server process and can return before it is gone. The
    // loop therefore polls until no session of the role is listed, for at most 200 waits of 25 ms,
    // about five seconds.
    for (int i = 0; i < 200 && admin->queryInt("SELECT count(*) FROM pg_stat_activity WHERE usename = ?",
                                               {db::Param(role)}).value_or(0) > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  };
  // Connections other sessions gave back, waiting idle beside the list's: a restart or an
  // administrator ends them too.
  const auto idleBeside = [] {
    constexpr int kOthers = 3;
    // Each thread keeps its connection until all three have read. Without the latch, a thread
    // could finish early and hand its connection to the next, leaving fewer than three idle ones.
    std::latch allRead(kOthers);
    std::vector<std::thread> others;
    for (int i = 0; i < kOthers; ++i)
      others.emplace_back([&] {
        USERFILE_Rec u;
        // This has to be EXPECT: a failed ASSERT would return before arriving at the latch, and
        // the other threads would wait forever.
        EXPECT_TRUE(db::find(u, &USERFILE_Rec::KEYUSERID, [](USERFILE_Rec& k) { k.UserID = "ABC"; }));
        allRead.arrive_and_wait();
        db::releaseConnection();
      });
    for (std::thread& t : others) t.join();
  };
  {
    // The block ends the company's life before the cleanup below drops the schema it lives in.
    EntryCompany company(url);
    EntryCompany::addBatch(5, "March work");
    const Long posted = EntryCompany::addInvoice(5, 1, 250, "9001");
    // The order of the two run steps matters. The idle connections must exist before the sessions
    // are ended, so that Post meets dead ones there as well as its own and has to get past them.
    Script s;
    s.expectWindow("Accounts Receivable Invoices")
        .pickRow("?Browse:1", "March work")
        .run(idleBeside)
        .run(endSessions)
        .press("?Post")
        .expectMessage("One invoice totalling 250.00 was posted from batch 5.", "Posting Complete")
        .answer(BUTTON::OK)
        .press("?Close");
    runList(s);
    EXPECT_EQ(company.count("ARINV", "\"InvoiceID\" = " + std::to_string(posted) + " AND \"PayStatusFlag\" = 'O'"), 1);
    EXPECT_EQ(company.count("ARINVB"), 0);
    EXPECT_TRUE(crvtest::booksAgree());

    // Ended, and no new session let in.
    EntryCompany::addBatch(6, "April work");
    EntryCompany::addInvoice(6, 1, 300, "9002");
    Script refused;
    refused.expectWindow("Accounts Receivable Invoices")
        .pickRow("?Browse:1", "April work")
        .run([&] {
          // NOLOGIN stops new sessions but leaves existing ones running, so both steps are needed.
          // Barring logins first leaves no gap in which the list could reconnect.
          ASSERT_TRUE(admin->exec("ALTER ROLE " + quoted + " NOLOGIN"));
          endSessions();
        })
        .press("?Post")
        .expectBeep(SOUND::SystemExclamation)
        .expectMessage("The company's database could not be reached, so this user's rights|could not be read and "
                       "nothing was done.  Please try again in a moment.",
                       "Database Not Reached", ICON::Exclamation)
        .answer(BUTTON::OK)
        .run([&] { ASSERT_TRUE(admin->exec("ALTER ROLE " + quoted + " LOGIN")); })
        .press("?Close");
    runList(refused);
    // Repeats the script's own step in case the script stopped before reaching it, because the
    // counts below need a login again. Granting it twice changes nothing.
    admin->exec("ALTER ROLE " + quoted + " LOGIN");
    EXPECT_EQ(company.count("ARINVB", "\"BatchNo\" = '6'"), 1);
    // The one posted invoice is the 250.00 from batch 5; the 300.00 of batch 6 must still be
    // waiting in ARINVB.
    EXPECT_EQ(company.count("ARINV"), 1);
    EXPECT_TRUE(crvtest::booksAgree());
  }
  // Sessions still open under the role could hold locks that block the schema drop, so they are
  // ended first.
  admin->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '" + role + "'");
  admin->exec("DROP SCHEMA " + quoted + " CASCADE");
  // What it made beside its schema (the search's extension, when it was first) stays, the server's.
  admin->exec("REASSIGN OWNED BY " + quoted + " TO postgres");
  // PostgreSQL refuses to drop a role that still owns anything, so this must follow both the
  // schema drop and the reassignment.
  admin->exec("DROP ROLE " + quoted);
}

}  // namespace entrytest
