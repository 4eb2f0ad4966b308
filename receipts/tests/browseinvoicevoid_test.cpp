/*
 * Plays scripted sessions of the automatic voiding list and its options window, then compares the
 * tables, the tag queue and the posting text in the user's NETUSER row. Tests seed posted invoices
 * and receipts, tag them through the window and press the post button of the tab. The void runs
 * have to be registered with registerVoidPosting before a test can get as far as the options.
 * TearDown takes them out again and resets the globals shared by the window, its options and the
 * posting.
 */
#include "receipts/browseinvoicevoid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/abc/exports.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/suite/crvmisc/postvoids.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "receipts/tests/receipt_company.h"
#include "receipts/voidingoptions.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::ar;

// The invoice batch list belongs to invoice entry: a stand-in that notes the batch it was
// asked to show.
Decimal batchListAsked = -1;
// The batch to show arrives in the global DECIMALVARIABLE, so it is copied at the moment of the
// call.
void batchListStandIn() { batchListAsked = DECIMALVARIABLE; }

void runVoidList(Script& s) {
  runWithScript(s, [] {
    // Clears any request left by an earlier procedure, so the list starts the same way in each
    // test.
    GLOBALREQUEST = 0;
    BrowseInvoiceVoid();
  });
}

// Adds a receipt that is already posted and returns its number. A voidId of 0 means not voided; on
// a reversing receipt it holds the number of the receipt it reverses.
Long postedReceipt(Decimal amount, Long voidId, Long customer = 1) {
  TestCompany::add(ARRCPT, [&] {
    ARR.CustomerID = customer;
    ARR.ReceiptDate = DATE(4, 2, 2026);
    ARR.Amount = amount;
    ARR.Posted = 1;
    ARR.VoidID = voidId;
    ARR.GLAccount = "1000";
    ARR.ARAccount = "1200";
  });
  return ARR.ReceiptNumber;
}

// Lists the void ids in the order the file is read. The repair test compares whole vectors, so the
// rows must come back in the order they were added.
std::vector<Long> voidIds() {
  std::vector<Long> out;
  db::File f(ARRCPT);
  if (!db::isOpen(f)) OPEN(f);
  SET(ARRCPT);
  while (NEXT(ARRCPT)) out.push_back(ARR.VoidID);
  // Reading past the last row is how the loop ends, and the error it leaves must not be taken for
  // a later failure.
  clearError();
  return out;
}

// Keeps the order of the queue, so the comparisons in the tests check the order of tagging as well
// as the ids.
std::vector<Long> tags() {
  std::vector<Long> out;
  for (const TagEntry& t : TAGQUE) out.push_back(t.ID);
  return out;
}

// Adds the user record of ABC, the signed-on user, with the right to post invoices and the right
// to post receipts set separately.
void rights(Byte invoices, Byte receipts) {
  TestCompany::add(USERFILE, [&] {
    USR.UserID = "ABC";
    USR.FirstName = "Ann";
    USR.LastName = "Baker";
    USR.PostARInvoices = invoices;
    USR.PostARReceipts = receipts;
  });
}

// Returns the text shown for ABC while a posting is claimed. The result is empty both when the
// text is blank and when ABC has no row, and the tests read either as no posting.
std::string postingText() {
  db::File f(NETUSER);
  if (!db::isOpen(f)) OPEN(f);
  std::string text;
  SET(NETUSER);
  while (NEXT(NETUSER))
    if (NET.UserID.clip() == "ABC") text = NET.PostingText.clip();
  clearError();
  return text;
}

class VoidListTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Empty registrations replace the runs a test put in, so a later test does not post by
    // accident.
    registerPostingRun(PostRun::InvoiceVoids, "", {});
    registerPostingRun(PostRun::ReceiptVoids, "", {});
    // The queue and the two variables below are globals that outlive the fixture; tags, a typed
    // reason or a copy choice would otherwise carry over to the next test.
    FREE(TAGQUE);
    GLTRANSDESC = "";
    VoidCopyToBatch = 0;
  }
  crvtest::ReceiptCompany co;
  abc::StandInProcedure batchList{CRV_PROCEDURE_AS(batchListStandIn, "BrowseARBatch")};
};

// A row loses its void id when the row before it had the same one. The comparison is with the id
// as it stood before the repair: in 7, 7, 7 the third is measured against 7, not against the 0
// just written, or it would survive. In 7, 0, 7 the equal ids are not neighbours, so both stay.
TEST_F(VoidListTest, VoidIdRepairKeepsTheFirstOfEachAdjacentRun) {
  struct Case {
    std::vector<Long> before;
    std::vector<Long> after;
  };
  const Case cases[] = {
      {{7, 7, 7}, {7, 0, 0}},
      {{7, 0, 7}, {7, 0, 7}},
      {{0, 0, 5, 5, 6, 6}, {0, 0, 5, 0, 6, 0}},
  };
  for (const Case& c : cases) {
    // The cases share one company, so the receipts of the case before are removed first.
    co.company.exec("DELETE FROM \"ARRCPT\"");
    for (Long id : c.before) postedReceipt(10, id);
    repairVoidIds();
    EXPECT_EQ(voidIds(), c.after);
  }
}

// Of the four invoices just the 100.00 one is offered: the others have a zero amount, a reconciled
// discount or a pending payment. Of the three receipts, the one with void id 0 and the one whose
// repeated 9 is repaired to 0 are offered, which makes two rows.
TEST_F(VoidListTest, TheListsShowOnlyWhatMayBeVoidedAndOpeningRepairsVoidIds) {
  const Long open = co.invoice(100);
  const Long zero = co.invoice(0);
  const Long discounted = co.invoice(50);
  const Long pending = co.invoice(60);
  // Pairs an invoice with the one change that should keep it off the list. The lambdas capture
  // nothing and work on the global ARI, so they fit a plain function pointer.
  for (auto [id, fill] : std::vector<std::pair<Long, void (*)()>>{
           {discounted, [] { ARI.DiscountReconciled = 1; }}, {pending, [] { ARI.PendingPayments = 5; }}}) {
    ARINV_Rec row = crvtest::invoiceRow(id);
    // The whole row goes back into the buffer before one field is changed, so the PUT leaves the
    // other fields as they were.
    ARI = row;
    fill();
    ASSERT_TRUE(PUT(ARINV));
  }
  (void)zero;
  postedReceipt(40, 0);
  postedReceipt(41, 9);
  postedReceipt(42, 9);  // a repeat of the void id before it: listed again once repaired

  Script s;
  s.expectWindow("Automatic Invoice/Receipt Voiding")
      .expectRows("?BROWSE:1", 1)
      .expectRow("?BROWSE:1", 1, {"", "1", "Acme Builders", "1001", "03/01/26", std::to_string(open), "100.00", ""})
      .choose("?SHEET", 2)
      .expectRows("?BROWSE:2", 2)
      .press("?CLOSE");
  runVoidList(s);
}

// Every button of both tabs shows its caption or its icon: the lists' "Send List Contents
// To..." buttons, captionless, show the send-to icon.
TEST_F(VoidListTest, EveryButtonShowsItsCaptionOrItsIcon) {
  Script s;
  s.expectWindow("Automatic Invoice/Receipt Voiding")
      .run([] {
        // Counted so that the icon check cannot pass merely because no such button was found.
        int sendTo = 0;
        for (const Control* c : topWindow().controls()) {
          if (c->kind() != CtlKind::Button) continue;
          EXPECT_FALSE(c->text().empty() && c->icon().empty()) << c->id() << " shows neither caption nor icon";
          // A search for the prefix at position 0, which matches the buttons of both tabs whatever
          // follows the colon.
          if (c->id().rfind("?SENDTO", 0) == 0) {
            ++sendTo;
            EXPECT_EQ(c->icon(), "sendto.ico") << c->id();
          }
        }
        EXPECT_EQ(sendTo, 2);
      })
      .press("?CLOSE");
  runVoidList(s);
}

// The show button goes round Show All, Showing Tagged, Showing UnTagged and back. Tag All takes
// both invoices even while one is shown, and reversing turns both tagged into none and back again.
// Both tabs share one tag queue, so changing tabs has to empty it, or invoice numbers would be
// taken for receipt numbers.
TEST_F(VoidListTest, TaggingAllReversingShowingAndSwitchingTabs) {
  const Long a = co.invoice(100);
  const Long b = co.invoice(200);
  const Long r = postedReceipt(40, 0);
  Script s;
  s.expectWindow("Automatic Invoice/Receipt Voiding")
      .pickRow("?BROWSE:1", 1)  // a click in the tag column tags the row
      .run([&] { EXPECT_EQ(tags(), (std::vector<Long>{a})); })
      .press("?DASSHOWTAG:1")
      .expectText("?DASSHOWTAG:1", "Showing Tagged")
      .expectRows("?BROWSE:1", 1)
      .press("?DASTAGALL:1")  // every row the filter admits, whatever is shown
      .run([&] { EXPECT_EQ(tags(), (std::vector<Long>{a, b})); })
      .expectRows("?BROWSE:1", 2)
      .press("?DASREVTAG:1")
      .run([] { EXPECT_TRUE(tags().empty()); })
      .press("?DASREVTAG:1")
      .run([&] { EXPECT_EQ(tags(), (std::vector<Long>{a, b})); })
      .press("?DASSHOWTAG:1")
      .expectText("?DASSHOWTAG:1", "Showing UnTagged")
      .expectRows("?BROWSE:1", 0)
      .press("?DASSHOWTAG:1")
      .expectText("?DASSHOWTAG:1", "Show All")
      .choose("?SHEET", 2)
      .run([] { EXPECT_TRUE(tags().empty()); })
      .expectRow("?BROWSE:2", 1, {"", "1", "Acme Builders", "04/02/26", std::to_string(r), "40.00", "", ""})
      .press("?DASTAG:2")
      .run([&] { EXPECT_EQ(tags(), std::vector<Long>{r}); })
      .choose("?SHEET", 1)
      .run([] { EXPECT_TRUE(tags().empty()); })
      .press("?CLOSE");
  runVoidList(s);
  // Closing the window must leave no tags behind for whatever uses the queue next.
  EXPECT_TRUE(tags().empty());
}

TEST_F(VoidListTest, PostingChecksRightsAndTagsFirst) {
  co.invoice(100);
  postedReceipt(40, 0);
  // Invoices are refused and receipts allowed. The first post therefore fails on the right
  // although a row is tagged, and the later ones pass that check and fail on the tags, the last
  // because tagged rows that are not in view do not count.
  rights(0, 1);
  Script s;
  s.expectWindow("Automatic Invoice/Receipt Voiding")
      .press("?DASTAGALL:1")
      .press("?POST:1")
      .expectMessage("This user is not allowed to post Accounts Receivable Invoices.", "Access Denied", ICON::Exclamation)
      .answer(BUTTON::OK)
      .choose("?SHEET", 2)
      .press("?POST:2")  // the receipt right is set, but nothing is tagged
      .expectMessage("No receipts are tagged for voiding.", "No Tagged Receipts", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?DASTAGALL:2")
      .press("?DASSHOWTAG:2")
      .press("?DASSHOWTAG:2")  // every row tagged, none shown
      .press("?POST:2")
      .expectMessage("No receipts are tagged for voiding.", "No Tagged Receipts", ICON::Exclamation)
      .answer(BUTTON::OK)
      .press("?CLOSE");
  runVoidList(s);
}

// The posting text is claimed before the options open, so Cancel has to give it back; otherwise
// other users would go on seeing a posting in progress.
TEST_F(VoidListTest, CancellingTheOptionsPostsNothingAndFreesThePostingText) {
  co.invoice(100);
  rights(1, 1);
  registerVoidPosting();
  Script s;
  s.expectWindow("Automatic Invoice/Receipt Voiding")
      .press("?DASTAGALL:1")
      .press("?POST:1")
      .expectWindow("Voiding Options")
      .run([] { EXPECT_EQ(postingText(), "A/R Invoice Voids"); })
      .press("?CANCEL")
      .expectWindow("Automatic Invoice/Receipt Voiding")
      .expectRows("?BROWSE:1", 1)
      .press("?CLOSE");
  runVoidList(s);
  EXPECT_EQ(postingText(), "");
  EXPECT_EQ(co.company.count("ARINV", "\"Voided\" = 1"), 0);
  // The posting type is a global too and must be back at 0 when the options are cancelled.
  EXPECT_EQ(POSTTYPE, 0);
}

// Follows an invoice void from the tag to the copy. Batch 3 is the one invoice batch there is, and
// checking the copy box fills it in.
TEST_F(VoidListTest, AnInvoiceVoidWithACopyPostsAndOpensTheCopyBatch) {
  const Long id = co.invoice(100);
  rights(1, 0);
  TestCompany::add(ARBATCH, [] {
    ARB.BatchID = 3;
    ARB.Description = "Rebills";
  });
  registerVoidPosting();
  // No batch has the number -1, so finding 3 afterwards proves that the batch list was asked for,
  // and for the right batch.
  batchListAsked = -1;
  Script s;
  s.expectWindow("Automatic Invoice/Receipt Voiding")
      .press("?DASTAGALL:1")
      .press("?POST:1")
      .expectWindow("Voiding Options")
      .type("?GLTRANSDESC", "Wrong job")
      .check("?COPY")
      .expectText("?BATCHNUMBER", "3")
      .expectText("?DESCRIPTION", "Rebills")
      .press("?PROCEED")
      .expectWindow("Automatic Invoice/Receipt Voiding")
      .expectRows("?BROWSE:1", 0)
      .run([] { EXPECT_TRUE(tags().empty()); })
      .press("?CLOSE");
  runVoidList(s);
  EXPECT_EQ(batchListAsked, Decimal(3));
  EXPECT_EQ(POSTTYPE, 0);
  EXPECT_EQ(postingText(), "");
  const ARINV_Rec voided = crvtest::invoiceRow(id);
  // The original stays in the table and is marked, not removed.
  EXPECT_EQ(voided.Voided, 1);
  // The typed reason ends up as the memo of exactly one invoice row.
  EXPECT_EQ(co.company.count("ARINV", "\"Memo\" = 'Wrong job'"), 1);
  // The unposted copy is looked up by its batch number as text.
  EXPECT_EQ(co.company.count("ARINVB", "\"BatchNo\" = '3'"), 1);
}

// A copy asked for without a batch to hold it is refused: nothing is posted until a batch is
// named or the copy is given up.
TEST_F(VoidListTest, ACopyWithoutABatchIsRefusedAndNothingPosts) {
  // No invoice batch is added here, so checking the copy box leaves the batch number at 0, the
  // number the message names.
  const Long id = co.invoice(100);
  rights(1, 0);
  registerVoidPosting();
  Script s;
  s.expectWindow("Automatic Invoice/Receipt Voiding")
      .press("?DASTAGALL:1")
      .press("?POST:1")
      .expectWindow("Voiding Options")
      .check("?COPY")
      .press("?PROCEED")
      .expectMessage("Please choose the batch that the unposted copy is to be placed in.|There is no invoice batch 0.",
                     "No Batch")
      .answer(BUTTON::OK)
      .run([id] { EXPECT_EQ(crvtest::invoiceRow(id).Voided, 0); })
      .press("?CANCEL")
      .expectWindow("Automatic Invoice/Receipt Voiding")
      .press("?CLOSE");
  runVoidList(s);
  // Checked again after the window has closed, so that leaving by Cancel is covered as well as the
  // refusal.
  EXPECT_EQ(crvtest::invoiceRow(id).Voided, 0);
  EXPECT_EQ(co.company.count("ARINVB"), 0);
}

TEST_F(VoidListTest, AReceiptVoidWithoutACopyOpensNoBatchList) {
  const Long r = postedReceipt(40, 0);
  rights(0, 1);
  registerVoidPosting();
  // Starts with no copy asked for, which is why the options are expected to open with the batch
  // fields disabled.
  VoidCopyToBatch = 0;
  Script s;
  s.expectWindow("Automatic Invoice/Receipt Voiding")
      .choose("?SHEET", 2)
      .press("?DASTAGALL:2")
      .press("?POST:2")
      .expectWindow("Voiding Options")
      .expect("?BATCHGROUP", PROP::Disable, true)
      .press("?PROCEED")
      .expectWindow("Automatic Invoice/Receipt Voiding")
      .expectRows("?BROWSE:2", 0)
      .press("?CLOSE");
  runVoidList(s);
  // The reversing receipt points back at the one it voids, so exactly one row may carry that
  // number.
  EXPECT_EQ(co.company.count("ARRCPT", "\"VoidID\" = " + std::to_string(r)), 1);
  EXPECT_EQ(co.company.count("ARRCPTB"), 0);
}

// A receipt void backs up before its options are asked (even when they are then
// cancelled), an invoice void only once they are accepted.
TEST_F(VoidListTest, TheBackupComesBeforeTheOptionsOnlyForReceiptVoids) {
  co.invoice(100);
  postedReceipt(40, 0);
  // Added directly because rights() has no argument for the backup setting, which must be in the
  // same user record.
  TestCompany::add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.PostARInvoices = 1;
    USR.PostARReceipts = 1;
    USR.BackupBeforePosting = 1;
  });
  registerVoidPosting();
  const auto backups = [] {
    int n = 0;
    std::error_code ec;
    // The error code form yields an empty walk when the folder does not exist yet, so a missing
    // folder counts as no backups instead of throwing.
    for (const auto& e : std::filesystem::directory_iterator(prePostBackupFolder(), ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
  };
  Script s;
  s.expectWindow("Automatic Invoice/Receipt Voiding")
      .press("?DASTAGALL:1")
      .press("?POST:1")
      .expectWindow("Voiding Options")
      .run([&] { EXPECT_EQ(backups(), 0); })
      .press("?CANCEL")
      .expectWindow("Automatic Invoice/Receipt Voiding")
      .run([&] { EXPECT_EQ(backups(), 0); })
      .choose("?SHEET", 2)
      .press("?DASTAGALL:2")
      .press("?POST:2")
      .expectWindow("Voiding Options")
      .run([&] { EXPECT_EQ(backups(), 1); })
      .press("?CANCEL")
      .expectWindow("Automatic Invoice/Receipt Voiding")
      .press("?CLOSE");
  runVoidList(s);
  // The backup has been made by now, but the cancelled options must still leave the receipt
  // unvoided.
  EXPECT_EQ(co.company.count("ARRCPT", "\"VoidID\" <> 0"), 0);
}

// A session killed during a void — with its options on the screen, or inside the run with
// everything written but not committed — leaves nothing of it: nothing voided, no reversing
// document, settlement, ledger row or copy. Voided again through the list, each document is
// voided once and the list has nothing left to void.
TEST_F(VoidListTest, AVoidKilledMidwayLeavesNothingAndVoidsOnceAfter) {
  const Long invoice = co.invoice(100);
  const Long receipt = postedReceipt(40, 0);
  rights(1, 1);
  TestCompany::add(ARBATCH, [] {
    ARB.BatchID = 3;
    ARB.Description = "Rebills";
  });
  registerVoidPosting();
  // The documents, their unposted copies, the settlements and the ledger: a stray row from an
  // unfinished void would change one of these counts.
  const char* const tables[] = {"ARINV", "ARINVB", "ARDETB", "ARRCPT", "ARRCPTB", "ARINVREC", "GLTRANS"};
  const auto counts = [&] {
    std::vector<std::int64_t> n;
    for (const char* t : tables) n.push_back(co.company.count(t));
    return n;
  };
  // Row counts alone would miss a void mark written on an existing row, so the marks are checked
  // separately with these two conditions.
  const std::string invoiceVoided = "\"InvoiceID\" = " + std::to_string(invoice) + " AND \"Voided\" <> 0";
  const std::string receiptVoided = "\"ReceiptNumber\" = " + std::to_string(receipt) + " AND \"VoidID\" <> 0";
  struct Kind {
    const char* name;
    int sheet;
  };
  // The rounds share one company and the order matters: in the receipt round the invoice has
  // already been voided, which the checks below allow for.
  for (const Kind kind : {Kind{"invoice", 1}, Kind{"receipt", 2}}) {
    const std::string n = std::to_string(kind.sheet);
    const std::vector<std::int64_t> before = counts();
    // Drops the copy asked for in the invoice round, so the receipt round starts without one.
    VoidCopyToBatch = 0;
    // Up to the options: the reason typed and, for an invoice, a copy into batch 3.
    const auto toOptions = [&](Script& s) -> Script& {
      s.expectWindow("Automatic Invoice/Receipt Voiding").choose("?SHEET", kind.sheet);
      s.press("?DASTAGALL:" + n).press("?POST:" + n).expectWindow("Voiding Options").type("?GLTRANSDESC", "Wrong job");
      // Just the invoice round asks for a copy, and the fields must show batch 3 before the script
      // goes on.
      if (kind.sheet == 1) s.check("?COPY").expectText("?BATCHNUMBER", "3");
      return s;
    };
    for (const bool inRun : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (inRun ? " void killed in its run" : " void killed at its options"));
      // The callback is given stop, which ends the session at the point where it is called. A
      // fresh script takes the list to its options each time, and the flag decides where stop is
      // placed.
      ASSERT_TRUE(killedInside([&](const std::function<void()>& stop) {
        Script s;
        toOptions(s);
        if (inRun) {
          // The hook is reached inside the run, after its writes and before they are committed, so
          // this round shows that they are undone together.
          posting::runWrittenHook = stop;
          s.press("?PROCEED");
        } else {
          // Stops while the options are open, when the posting is claimed but nothing has been
          // written.
          s.run(stop);
        }
        runVoidList(s);
      }));
      EXPECT_EQ(counts(), before);
      // In the receipt round the invoice voided by the first round is still there, so 1 is
      // expected instead of 0.
      EXPECT_EQ(co.company.count("ARINV", invoiceVoided), kind.sheet == 1 ? 0 : 1);
      EXPECT_EQ(co.company.count("ARRCPT", receiptVoided), 0);
    }
    // The same steps without a stop. They succeed only if the two killed sessions left no claim or
    // half-made void in the way.
    Script s;
    toOptions(s).press("?PROCEED").expectWindow("Automatic Invoice/Receipt Voiding").expectRows("?BROWSE:" + n, 0);
    s.press("?CLOSE");
    runVoidList(s);
    EXPECT_EQ(postingText(), "");
    if (kind.sheet == 1) {
      EXPECT_EQ(co.company.count("ARINV", invoiceVoided), 1);
      // The reversing invoice is marked as voided too, so the whole table has two marks while the
      // condition on the original's number finds one.
      EXPECT_EQ(co.company.count("ARINV", "\"Voided\" = 1"), 2) << "the invoice and its one reversal";
      EXPECT_EQ(co.company.count("ARINVB", "\"BatchNo\" = '3'"), 1) << "one copy";
    } else {
      // The voided receipt gets a void id of its own, while its reversal, checked next, carries
      // the receipt's number.
      EXPECT_EQ(co.company.count("ARRCPT", receiptVoided), 1);
      EXPECT_EQ(co.company.count("ARRCPT", "\"VoidID\" = " + std::to_string(receipt)), 1) << "one reversal";
    }
    const std::vector<std::int64_t> voided = counts();
    // Nothing is left to void: the list offers no document of the kind.
    Script again;
    again.expectWindow("Automatic Invoice/Receipt Voiding")
        .choose("?SHEET", kind.sheet)
        .expectRows("?BROWSE:" + n, 0)
        .press("?CLOSE");
    runVoidList(again);
    // Opening the list again repairs and filters but must not add a row to any of the tables.
    EXPECT_EQ(counts(), voided);
  }
}

TEST_F(VoidListTest, TheLocatorFindsACustomerAndAnEmptyListCannotBeSent) {
  // The last argument is the customer, so the two invoices differ in that alone and typing 2 must
  // land on the second row. No receipt is seeded, which is why the second tab's send button is
  // disabled.
  co.invoice(100, 0, crvtest::kNoExpiry, "", 0, "1200", 1);
  co.invoice(100, 0, crvtest::kNoExpiry, "", 0, "1200", 2);
  Script s;
  s.expectWindow("Automatic Invoice/Receipt Voiding")
      .type("?LOCATOR:1", "2")
      .expectSelected("?BROWSE:1", 2)
      .expect("?SENDTO:1", PROP::Disable, false)
      .expect("?SENDTO:2", PROP::Disable, true)
      .press("?CLOSE");
  runVoidList(s);
}

// Runs the options on their own, without the list. Batch 8 exists and is found as typed; 44 does
// not, so the pick opens. Closing the pick returns to the number field, and the look-up button
// then leads to the same pick, where row 2 gives batch 8.
TEST_F(VoidListTest, TheReceiptOptionsFindTypedBatchesOrOpenThePick) {
  // Puts one unposted receipt in batch 5, which the pick shows as 1 against 0 for the empty batch
  // 8.
  TestCompany::add(ARRCPTB, [] {
    ARRB.BatchID = 5;
    ARRB.CustomerID = 1;
    ARRB.Amount = 10;
  });
  TestCompany::add(ARBATCHR, [] {
    ARBR.BatchID = 8;
    ARBR.Description = "Spare";
  });
  // A copy must already be asked for, or the batch fields would be disabled and could not be typed
  // in.
  VoidCopyToBatch = 1;
  Script s;
  s.expectWindow("Voiding Options")
      .expectText("?BATCHNUMBER", "5")
      .expectText("?DESCRIPTION", "Deposits")
      .type("?BATCHNUMBER", "8")
      .expectText("?DESCRIPTION", "Spare")
      .type("?BATCHNUMBER", "44")
      .expectWindow("Select a Receipt Batch")
      .expectRows("?Browse:1", 2)
      .expectRow("?Browse:1", 1, {"5", "Deposits", "1"})
      .expectRow("?Browse:1", 2, {"8", "Spare", "0"})
      .press("?Close")
      .expectWindow("Voiding Options")
      .expectFocus("?BATCHNUMBER")
      .press("?LOOKUP")
      .expectWindow("Select a Receipt Batch")
      .pickRow("?Browse:1", 2)
      .press("?Select")
      .expectWindow("Voiding Options")
      .expectText("?BATCHNUMBER", "8")
      .press("?PROCEED");
  // Set to 0 first, so the 1 read afterwards can come only from pressing Proceed.
  VoidProceed = 0;
  runWithScript(s, [] { GetReceiptBatchNumber(); });
  EXPECT_EQ(VoidProceed, 1);
  EXPECT_EQ(VoidBatchNumber, 8);
}

}  // namespace
