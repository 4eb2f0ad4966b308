// The register's back office: the register list's posting hand-off, the drawer window's
// confirmation, the drawer summary, the void and recall lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/passwordcheck.h"
#include "frame/postingguard.h"
#include "platform/abc/editpopup.h"
#include "platform/components/crypto/secrets.h"
#include "platform/db/rows.h"
#include "platform/report/pagecheck.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/suite/crvmisc/postregisters.h"
#include "platform/ui/script.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/ui.h"
#include "pos/browsecsbatch.h"
#include "pos/cashdrawer.h"
#include "pos/drawerwork.h"
#include "pos/saleslisting.h"
#include "pos/salework.h"
#include "pos/tests/pos_company.h"
#include "pos/updatecsbatch.h"
#include "pos/voidsale.h"

namespace postest {
namespace {

using namespace crv;
using namespace crv::ui;

// A sale of register 3 as the sale window leaves it.
Long addSale(const std::string& number, const char* total, const char* cash, const char* change, Byte suspended = 0) {
  // The header is added first because the detail row needs its id, and the id is returned so that
  // a test can look for that very sale later. The Labour line names no item, so the sale ties up
  // no stock.
  Long id = 0;
  TestCompany::add(CSHEADB, [&] {
    CSHB.BatchID = 3;
    CSHB.InvoiceNo = number;
    CSHB.Suspended = suspended;
    CSHB.BillToLine1 = "Cash Sale";
    CSHB.Date = TODAY();
    CSHB.SoldBy = "ABC";
    // Subtotal equals Total, so these sales carry no tax. Cash and change are passed separately:
    // 25.00 tendered with 5.00 change on a 20.00 sale leaves 20.00 in the drawer.
    CSHB.Subtotal = Decimal::fromText(total);
    CSHB.Total = Decimal::fromText(total);
    CSHB.CashTendered = Decimal::fromText(cash);
    CSHB.Change = Decimal::fromText(change);
  });
  // The lambda above never sets RecordID, so the id is read from the shared buffer once add has
  // returned and before anything else can load another header into it.
  id = CSHB.RecordID;
  TestCompany::add(CSDETB, [&] {
    CSDB.HeaderID = id;
    CSDB.Description = "Labour";
    CSDB.Quantity = 1;
    // One unit at the full total keeps quantity times price equal to Amount, for a return as well:
    // 1 x -8.00 = -8.00.
    CSDB.UnitPrice = Decimal::fromText(total).toDouble();
    CSDB.Amount = Decimal::fromText(total);
  });
  return id;
}

// Writes the header row of a cash movement directly, without the drawer window. A positive amount
// is cash put in and a negative one cash taken out. There is no detail row, and the register's
// FloatAmount is left alone, so a test that depends on the float must set it to match.
Long addDrawerEntry(const char* amount) {
  TestCompany::add(CSHEADB, [&] {
    CSHB.BatchID = 3;
    CSHB.BillToLine1 = "Cash Added from Transit";
    CSHB.Date = TODAY();
    CSHB.Total = Decimal::fromText(amount);
    CSHB.DrawerAmount = Decimal::fromText(amount);
    CSHB.DrawerParty = "Transit";
    CSHB.DrawerAccount = "1010";
  });
  return CSHB.RecordID;
}

// Reads the posting date of register 3 from the table rather than from a window's buffer, so it
// shows what a posting really stored. The record is cleared first to start from a known state.
Date registerLastPosting() {
  CSBATCH_Rec b;
  CLEAR(b);
  db::find(b, &CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 3; });
  return b.DateLastPosting;
}

// Shared ground for the back-office tests: a company with register 3 holding a float of 100.00,
// the clerk ABC who works the register, and MGR as the second user who confirms cash movements.
// Much of the program's state is global, so whatever a test changes has to be put back before the
// next one runs.
class Office : public ::testing::Test {
 protected:
  // The member co is built before this body runs, so the company's tables are there when the users
  // are added. MGR gets no posting right: confirming asks only for another user's password, while
  // ABC needs the right for posting and for changing entries or registers.
  Office() {
    TestCompany::add(USERFILE, [] {
      USR.UserID = "MGR";
      USR.FullName = "Maria Grant";
      USR.PasswordHash = crypto::hashPassword("Vault-42");
    });
    TestCompany::add(USERFILE, [] {
      USR.UserID = "ABC";
      USR.FullName = "Al Clerk";
      USR.PasswordHash = crypto::hashPassword("Till-7");
      USR.PostARInvoices = 1;  // posting a register asks for it
    });
    // The sign-on test passes this same id to ar::signOn, so that MGR counts as signed on in the
    // company the windows work in.
    COMPANYID = "CO1";
    CONTROLPATH = co.company.dir();
  }
  // Puts back process-wide state a test may have left: the registered posting run, the queue of
  // tagged registers, the posting type and the company's id and path. The body runs before co is
  // destroyed, so the company still exists while this happens.
  ~Office() override {
    registerPostingRun(PostRun::RegisterBatches, "", {});
    FREE(TAGQUE);
    POSTTYPE = 0;
    COMPANYID = "";
    CONTROLPATH = "";
  }
  PosCompany co;
};

// Follows one register through the whole hand-off: Tag writes the user's id into InUseBy, Post
// moves the rows to history and writes the ledger, and the claim is blank again afterwards.
TEST_F(Office, TaggedRegistersPostThroughTheRegisterListAndTheirClaimsAreReleased) {
  addSale("1001", "20.00", "25.00", "5.00");
  addDrawerEntry("50.00");
  // Ties the register posting to the list's Post button. The registration is global, and the
  // fixture's destructor replaces it with an empty one.
  registerRegisterPosting();
  Script s;
  s.expectWindow("Cash Register Transactions")
      .expectRow("?Browse:1", 1, {"", "3", "Front counter"})
      .expectRows("?Browse:2", 2)
      .expectText("?Total", "50.00")
      .press("?Tag")
      .run([] {
        // Read from the table while the window is still open, since the claim has to be visible to
        // other users before Post is pressed and is gone once the posting is done.
        CSBATCH_Rec b;
        db::find(b, &CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 3; });
        EXPECT_EQ(b.InUseBy.clip(), "ABC");
      })
      .press("?Post")
      .expectRows("?Browse:2", 0)
      .press("?Close");
  runWithScript(s, [] { pos::BrowseCSBatch(); });
  EXPECT_EQ(co.count("CSHEADB"), 0);
  // Both headers move to history, the sale and the drawer entry, which is why the unposted table
  // is empty and this one holds two.
  EXPECT_EQ(co.count("CSHEADER"), 2);
  EXPECT_GT(co.count("GLTRANS"), 0);
  CSBATCH_Rec b;
  db::find(b, &CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 3; });
  EXPECT_TRUE(b.InUseBy.blank());
  EXPECT_EQ(b.DateLastPosting, TODAY());
}

// A register another user claims is taken over without a question only when that user is not
// signed on; while they are, the user is asked, and Cancel leaves the claim theirs.
TEST_F(Office, ARegisterClaimedBySomeoneSignedOnIsTakenOverOnlyWhenTheUserSaysSo) {
  addSale("1001", "20.00", "25.00", "5.00");
  // Looks the claim up in the table each time it is called, so the script can compare it before
  // and after every answer.
  const auto holder = [] {
    CSBATCH_Rec b;
    db::find(b, &CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 3; });
    return b.InUseBy.clip();
  };
  const std::string question = "This register is flagged as being in use by user|MGR.  If you suspect that user MGR|is "
                               "not currently using this register, please check.|If you are certain there are no other "
                               "users entering |or posting in this register, you may select Proceed.";
  // Register 3 claimed by MGR, the list opened and the register tagged.
  const auto claimedAndTagged = [this](Script& s) -> Script& {
    // This statement runs at once, while the script is being built, and so before the window
    // opens; the steps returned below run later. Each call therefore begins with MGR's claim,
    // whatever the previous run left in InUseBy.
    co.company.exec("UPDATE \"CSBATCH\" SET \"InUseBy\" = 'MGR' WHERE \"BatchID\" = 3");
    return s.expectWindow("Cash Register Transactions").pickRow("?Browse:1", 1).press("?Tag");
  };
  // Only the sign-on record separates the two halves of this test. The claim is set up the same
  // way in both, so the question must depend on whether MGR is signed on and not on InUseBy alone.
  ASSERT_TRUE(ar::signOn("MGR", "CO1"));
  Script asked;
  // Tag is pressed twice in one window. Cancel must leave the register claimed by MGR, so the
  // second Tag has to ask again; only Proceed changes the holder to ABC.
  claimedAndTagged(asked)
      .expectMessage(question, "Register In Use", ICON::Exclamation)
      .answer("&Cancel")
      .run([&] { EXPECT_EQ(holder(), "MGR"); })
      .press("?Tag")
      .expectMessage(question, "Register In Use", ICON::Exclamation)
      .answer("&Proceed")
      .run([&] { EXPECT_EQ(holder(), "ABC"); })
      .press("?Close");
  runWithScript(asked, [] { pos::BrowseCSBatch(); });

  // Signed off, MGR's claim is taken over silently.
  ASSERT_TRUE(ar::signOff("MGR", "CO1"));
  // No message is expected here, so a question that still came up would break the script at the
  // step after Tag.
  Script silent;
  claimedAndTagged(silent).run([&] { EXPECT_EQ(holder(), "ABC"); }).press("?Close");
  runWithScript(silent, [] { pos::BrowseCSBatch(); });
}

// A register posting killed inside its transaction, as it is about to commit, writes nothing:
// the sale and the drawer entry wait in the register, no history, no ledger; the register
// posted again (the killed session's claim is the same user's) posts each once, and a third
// time finds nothing.
TEST_F(Office, ARegisterPostingKilledInsideItsRunLeavesNothingAndPostsOnceAfter) {
  // The test goes through three stages on the same rows: a run stopped before its commit, a full
  // run through the list, and a last attempt that must find nothing. Counts taken after each stage
  // tell a lost row from a doubled one.
  addSale("1001", "20.00", "25.00", "5.00");
  addDrawerEntry("50.00");
  registerRegisterPosting();
  // Stops right after Post, with no expectation about the list, because the killed run never gets
  // back to the window. The second run adds its own checks behind it.
  const auto tagAndPost = [](Script& s) -> Script& {
    return s.expectWindow("Cash Register Transactions").expectRows("?Browse:2", 2).press("?Tag").press("?Post");
  };
  // The stop function is placed in the posting's written hook, which is reached after the rows are
  // written but before the commit. The script is built inside the lambda so that it belongs to the
  // run being killed.
  ASSERT_TRUE(killedInside([&](const std::function<void()>& stop) {
    posting::runWrittenHook = stop;
    Script s;
    tagAndPost(s);
    runWithScript(s, [] { pos::BrowseCSBatch(); });
  }));
  // The two headers and the sale's one detail row are still unposted, and both history tables and
  // the ledger are empty. Together these show that the run's writes were rolled back as a whole
  // and not only some tables.
  EXPECT_EQ(co.count("CSHEADB"), 2);
  EXPECT_EQ(co.count("CSDETB"), 1);
  EXPECT_EQ(co.count("CSHEADER"), 0);
  EXPECT_EQ(co.count("CSDETAIL"), 0);
  EXPECT_EQ(co.count("GLTRANS"), 0);
  EXPECT_NE(registerLastPosting(), TODAY());

  Script s;
  tagAndPost(s).expectRows("?Browse:2", 0).press("?Close");
  runWithScript(s, [] { pos::BrowseCSBatch(); });
  // Kept as the baseline for the third attempt: a repeated posting would raise the ledger count
  // even if the history tables looked right.
  const std::int64_t ledgerRows = co.count("GLTRANS");
  EXPECT_GT(ledgerRows, 0);
  Script again;
  again.expectWindow("Cash Register Transactions").expectRows("?Browse:2", 0).press("?Close");
  runWithScript(again, [] { pos::BrowseCSBatch(); });
  // Calls the posting directly, past the list, so the result does not depend on the window having
  // nothing to show or tag.
  const RegisterPostingResult third = postRegisters({3});
  EXPECT_EQ(third.sales + third.drawerEntries, 0) << "nothing is left to post";
  EXPECT_EQ(co.count("CSHEADB"), 0);
  EXPECT_EQ(co.count("CSHEADER"), 2) << "the sale and the drawer entry, once each";
  // One detail row for two headers, since a drawer entry has no lines of its own.
  EXPECT_EQ(co.count("CSDETAIL"), 1);
  EXPECT_EQ(co.count("GLTRANS"), ledgerRows) << "nothing posted twice";
  // Ledger balances here count debits as positive and credits as negative. Cash of 50.00 brought
  // into the drawer debits the cash account, so the transit account it came from shows -50; a
  // second posting would make it -100.
  EXPECT_EQ(co.ledger("1010"), Decimal(-50)) << "the drawer entry's account, once";
  EXPECT_EQ(registerLastPosting(), TODAY());
}

// Covers two right-click menus in one run: sending the list's rows to the clipboard, and printing
// the proof list without a preview. The preview setting is checked while the window is still open,
// to show that the direct print did not switch it for later reports.
TEST_F(Office, TheTransactionsListSendsItsRowsAndTheProofListPrintsStraightFromItsMenu) {
  addSale("1001", "20.00", "25.00", "5.00");
  // Emptied first so that the text found below can come only from this run.
  abc::SetClipboardText("");
  Script s;
  s.expectWindow("Cash Register Transactions")
      .expect("?SendTo", PROP::Disable, 0)
      .key("?Browse:2", KEY::MouseRight)
      .expectPopup("SendTo")
      .answer(1)
      .expectWindow("Send List Contents To")
      .choose("?Destination", "Clipboard")
      .press("?OK")
      .expectWindow("Cash Register Transactions")
      .press("?Tag")
      .key("?ProofList", KEY::MouseRight)
      .expectPopup()
      .answer(2)
      .expectWindow("Cash Register Transactions")
      .run([] { EXPECT_EQ(GLO.PRINTPREVIEW, 1) << "straight to the printer for that one print only"; })
      .press("?Close");
  runWithScript(s, [] { pos::BrowseCSBatch(); });
  const std::string sent = abc::ClipboardText();
  // The clipboard text is tab-separated with a heading line, so a column added or moved in the
  // list shows up here.
  EXPECT_NE(sent.find("Date\tTime\tUser\tTotal"), std::string::npos) << sent;
  EXPECT_NE(sent.find("ABC\t20.00"), std::string::npos) << sent;
  EXPECT_EQ(co.printed.runs, 1);
}

// Sets up a selection the way a calling window does: the request goes in through GLOBALREQUEST,
// the answer comes back in GLOBALRESPONSE, and the chosen record is left in the shared USR buffer.
TEST_F(Office, TheUserChoiceFindsAUserByTheLettersTypedAndSendsItsList) {
  abc::SetClipboardText("");
  GLOBALREQUEST = SelectRecord;
  Script s;
  // ABC is expected in row 1 although MGR was added first, so the list is ordered by user id.
  // Typing M then moves the selection to row 2, and Select takes that row even after the Send To
  // window has come and gone.
  s.expectWindow("Select a User")
      .expectRows("?Browse:1", 2)
      .expectRow("?Browse:1", 1, {"ABC", "Al Clerk"})
      .expect("?SendTo", PROP::Disable, 0)
      .key("?Browse:1", 'M')
      .expectSelected("?Browse:1", 2)
      .press("?SendTo")
      .expectWindow("Send List Contents To")
      .choose("?Destination", "Clipboard")
      .press("?OK")
      .expectWindow("Select a User")
      .press("?Select");
  runWithScript(s, [] { pos::SelectUser(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(USR.UserID.clip(), "MGR");
  // Compared as a whole, so the heading, the order of the rows and the final line break are all
  // fixed by this test.
  EXPECT_EQ(abc::ClipboardText(), "User ID\tName\nABC\tAl Clerk\nMGR\tMaria Grant\n");
}

// A plain TEST with its own PosCompany, because the Office fixture adds two users and the list has
// to be empty here. With no rows Send To is disabled, and Cancel is still reported to the caller
// through GLOBALRESPONSE.
TEST(UserChoice, WithNoUsersNothingCanBeSentAndCancelAnswersCancelled) {
  PosCompany co;
  GLOBALREQUEST = SelectRecord;
  Script s;
  s.expectWindow("Select a User").expectRows("?Browse:1", 0).expect("?SendTo", PROP::Disable, 1).press("?Cancel");
  runWithScript(s, [] { pos::SelectUser(); });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
}

// No posting run is registered in this test; the refusal comes before there is anything to hand
// over.
TEST_F(Office, PostingWithNothingTaggedSaysSo) {
  Script s;
  s.expectWindow("Cash Register Transactions")
      .press("?Post")
      .expectMessage("You have not tagged any registers for Posting.", "No Tagged Registers")
      .answer(BUTTON::OK)
      .press("?Close");
  runWithScript(s, [] { pos::BrowseCSBatch(); });
}

// The drawer confirmation: another user, their password, three tries.
struct Confirmation {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters, digits or underscores, as GoogleTest requires.
  const char* name;
  const char* user;
  const char* password;
  const char* message;  // "" : confirmed
};

// Joins the company and users of Office with GoogleTest's parameter access, so each case runs
// against a fresh company with the float at 100.00.
class DrawerConfirmation : public Office, public ::testing::WithParamInterface<Confirmation> {};

// Each case takes the same route to the password and differs only in who confirms and how. The
// window's flag, the stored float and the drawer entry are then checked together, since a movement
// must change all three or none.
TEST_P(DrawerConfirmation, OnlyAnotherUsersRightPasswordMovesTheCash) {
  const Confirmation& c = GetParam();
  CLEAR(CSB);
  // With a register already in the buffer the window opens straight away. With a cleared buffer
  // and no BatchID it asks for the register first, as AdjustDrawerFloatOnItsOwn shows.
  CSB.BatchID = 3;
  Script s;
  s.expectWindow("Adding Money to Cash Drawer")
      .choose("?Direction", 2)
      .expectWindow("Removing Cash from Cash Drawer")
      .type("?MOD:Amount", "40.00")
      .type("?MOD:ConfirmedBy", c.user)
      .type("?Password", c.password)
      .press("?OK");
  // An empty message marks the case that gets through: it meets the final question and answers
  // yes, which also closes the window. A refused case stays in the window, so it has to leave with
  // Cancel.
  if (std::string(c.message).empty()) {
    s.expectMessage("Are you sure you want to remove $40.00|from the cash drawer?", "Confirm Removal of Cash").answer(1);
  } else {
    s.expectMessage(c.message).answer(BUTTON::OK).press("?Cancel");
  }
  pos::DrawerMod.AdjustType = 'R';
  runWithScript(s, [] { pos::AdjustDrawerFloat(); });
  CSBATCH_Rec b;
  db::find(b, &CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 3; });
  const bool confirmed = std::string(c.message).empty();
  EXPECT_EQ(pos::DrawerMod.Confirmed, confirmed ? 1 : 0);
  // The float starts at 100.00, so removing 40.00 leaves 60.00; a refusal leaves it at 100.00.
  EXPECT_EQ(Decimal(b.FloatAmount), confirmed ? Decimal(60) : Decimal(100));
  EXPECT_EQ(co.count("CSHEADB"), confirmed ? 1 : 0) << "the float never moves without its drawer entry";
}

// TheCashierHimself gives his correct password, so that refusal can only be about who he is.
// WrongPassword differs from the right one just in the case of its first letter, which shows that
// the comparison respects case.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawerConfirmation,
    ::testing::Values(Confirmation{"AnotherUser", "MGR", "Vault-42", ""},
                      Confirmation{"Nobody", "", "", "Another user must confirm the cash moved, with their|User ID in 'Confirmed By' and their password."},
                      Confirmation{"TheCashierHimself", "ABC", "Till-7", "The cash moved must be confirmed by a user other than yourself."},
                      Confirmation{"WrongPassword", "MGR", "vault-42", "The user password for MGR is invalid."},
                      // Answered as a wrong password: the window tells nobody which ids exist.
                      Confirmation{"UnknownUser", "ZZZ", "x", "The user password for ZZZ is invalid."}),
    [](const ::testing::TestParamInfo<Confirmation>& i) { return std::string(i.param.name); });

// Two refusals leave the window open for another try; the third has its own message and closes the
// window, so the script ends without pressing Cancel.
TEST_F(Office, ThreeWrongPasswordsEndTheWindowWithNothingMoved) {
  CLEAR(CSB);
  CSB.BatchID = 3;
  Script s;
  s.expectWindow("Adding Money to Cash Drawer").type("?MOD:Amount", "10.00").type("?MOD:ConfirmedBy", "MGR");
  for (int i = 0; i < 2; ++i)
    s.type("?Password", "guess").press("?OK").expectMessage("The user password for MGR is invalid.").answer(BUTTON::OK);
  s.type("?Password", "guess").press("?OK").expectMessage("The password was refused 3 times.|No cash has been moved.").answer(BUTTON::OK);
  pos::DrawerMod.AdjustType = 'A';
  runWithScript(s, [] { pos::AdjustDrawerFloat(); });
  EXPECT_EQ(pos::DrawerMod.Confirmed, 0);
}

// Wrong confirming passwords are counted in the company, not in the window: past three for a
// user, whoever types them and in whichever window or session, each further try waits (two
// seconds, then twice as long each time) and is not checked even when it is right; the right
// one after the wait goes through and the user's count starts again. An id the company does not
// have is answered and counted exactly as a wrong password.
TEST_F(Office, WrongConfirmingPasswordsAreCountedInTheCompanyAndSlowedAsSignInsAre) {
  // A clock the test moves by hand, so the waits of two and four seconds pass without sleeping.
  // The lambda refers to this variable, so each later change to it is seen at once.
  double now = 1.9e9;
  ar::setPasswordCheckClock([&now] { return now; });
  // Opens the window afresh with the buffer reset each time, so anything remembered between two
  // calls must come from the company's own records.
  const auto drawer = [](Script& s) {
    CLEAR(CSB);
    CSB.BatchID = 3;
    pos::DrawerMod.AdjustType = 'A';
    runWithScript(s, [] { pos::AdjustDrawerFloat(); });
  };
  // Counts subjects that have failures, not the failures themselves: three wrong guesses for MGR
  // still give 1, and 0 means the count has been cleared. The prefix to: stands before the user
  // being confirmed, and by: before the one typing.
  const auto count = [this](const std::string& subject) {
    return co.count("PASSFAIL", "\"Subject\" = '" + subject + "' AND \"Failures\" > 0");
  };
  {
    Script s;
    s.expectWindow("Adding Money to Cash Drawer").type("?MOD:Amount", "10.00").type("?MOD:ConfirmedBy", "MGR");
    for (int i = 0; i < 2; ++i)
      s.type("?Password", "guess").press("?OK").expectMessage("The user password for MGR is invalid.").answer(BUTTON::OK);
    s.type("?Password", "guess").press("?OK").expectMessage("The password was refused 3 times.|No cash has been moved.").answer(BUTTON::OK);
    drawer(s);
  }
  // The three guesses above are on record against MGR although that window has closed.
  EXPECT_EQ(count("to:MGR"), 1);
  {
    // Opened again, the window starts no count of its own: a fourth guess is heard, a fifth
    // (the right password, even) waits.
    Script s;
    // The fourth failure starts the first wait of 2 seconds. The right password typed straight
    // after is turned away unchecked, so it neither confirms the cash nor clears the count.
    s.expectWindow("Adding Money to Cash Drawer").type("?MOD:Amount", "10.00").type("?MOD:ConfirmedBy", "MGR")
        .type("?Password", "guess").press("?OK").expectMessage("The user password for MGR is invalid.").answer(BUTTON::OK)
        .type("?Password", "Vault-42").press("?OK")
        .expectMessage("Too many wrong passwords were given.|Try again in 2 seconds.", "Invalid Password").answer(BUTTON::OK)
        .press("?Cancel");
    drawer(s);
  }
  {
    // Another clerk's confirmation by MGR is not held back by this clerk's guesses.
    USERID = "ZED";
    // ZED types MGR's right password and reaches the final question without waiting. Answering 2
    // declines it and nothing is moved. The 4-second wait further down shows that ABC's run of
    // failures was not cleared by this.
    Script s;
    s.expectWindow("Adding Money to Cash Drawer").type("?MOD:Amount", "10.00").type("?MOD:ConfirmedBy", "MGR")
        .type("?Password", "Vault-42").press("?OK")
        .expectMessage("Are you sure you want to add $10.00|to the cash drawer?", "Confirm Addition of Cash")
        .answer(2)
        .press("?Cancel");
    drawer(s);
    // USERID is global, and the rest of the test counts guesses under ABC again.
    USERID = "ABC";
  }
  // Exactly the wait announced, so a try is accepted as soon as the full two seconds have gone by.
  now += 2;
  {
    Script s;
    // The guess after the wait is checked and fails, which doubles the next wait from 2 to 4
    // seconds; the right password given at once is again held back.
    s.expectWindow("Adding Money to Cash Drawer").type("?MOD:Amount", "10.00").type("?MOD:ConfirmedBy", "MGR")
        .type("?Password", "guess").press("?OK").expectMessage("The user password for MGR is invalid.").answer(BUTTON::OK)
        .type("?Password", "Vault-42").press("?OK")
        .expectMessage("Too many wrong passwords were given.|Try again in 4 seconds.", "Invalid Password").answer(BUTTON::OK)
        .press("?Cancel");
    drawer(s);
  }
  now += 4;
  {
    Script s;
    // After the four seconds the right password is checked, and answering 1 completes the
    // movement. This is the first opening in the test that moves cash.
    s.expectWindow("Adding Money to Cash Drawer").type("?MOD:Amount", "10.00").type("?MOD:ConfirmedBy", "MGR")
        .type("?Password", "Vault-42").press("?OK")
        .expectMessage("Are you sure you want to add $10.00|to the cash drawer?", "Confirm Addition of Cash").answer(1);
    drawer(s);
  }
  EXPECT_EQ(pos::DrawerMod.Confirmed, 1);
  EXPECT_EQ(count("to:MGR"), 0) << "the right password starts the user's count again";
  // Clearing MGR's count must not clear the typist's as well, or a clerk could wipe out his own
  // record of guesses by getting one confirmation right.
  EXPECT_EQ(count("by:ABC"), 1) << "the typist keeps the guesses made";
  {
    Script s;
    // The name beside the id stays empty and the refusal reads as it would for a real user. ABC
    // has made five wrong guesses by now, yet this first one against ZZZ is still answered without
    // a wait.
    s.expectWindow("Adding Money to Cash Drawer").type("?MOD:Amount", "10.00").type("?MOD:ConfirmedBy", "ZZZ")
        .expect("?ConfirmName", PROP::Text, "")
        .type("?Password", "guess").press("?OK").expectMessage("The user password for ZZZ is invalid.").answer(BUTTON::OK)
        .press("?Cancel");
    drawer(s);
  }
  EXPECT_EQ(count("to:ZZZ"), 1);
  // The installed clock refers to the local variable now, so it has to be taken out before that
  // variable goes out of scope.
  ar::setPasswordCheckClock({});
}

// Gross is 20.00 - 8.00 = 12.00 over two sales, and Cash is 25.00 tendered less 5.00 change =
// 20.00. Drawer is the float of 100.00 plus that cash = 120.00. The 50.00 of CashIn is shown but
// not added, because a movement made through the drawer window is already part of the float.
TEST_F(Office, TheDrawerSummaryCountsTheCashLeftInTheDrawer) {
  addSale("1001", "20.00", "25.00", "5.00");
  addSale("1002", "-8.00", "0", "0");
  addSale("1003", "15.00", "15.00", "0", 1);  // suspended: not counted
  addDrawerEntry("50.00");
  CLEAR(CSB);
  CSB.BatchID = 3;
  Script s;
  s.expectWindow("Cash Drawer Summary")
      .expectText("?Gross", "12.00")
      .expectText("?Returns", "8.00")
      .expectText("?Cash", "20.00")
      .expectText("?CashIn", "50.00")
      .expectText("?Float", "100.00")
      .expectText("?Drawer", "120.00")
      .expectText("?Sales", "2")
      .press("?Close");
  runWithScript(s, [] { pos::ViewCashDrawer(); });
}

// Three headers are stored but only two are listed, as a drawer entry is no sale to void. The
// refund question nets the money for the clerk: 20.00 received less 0.00 change is 20.00 due back.
TEST_F(Office, TheVoidListShowsSalesAndReturnsButNoDrawerEntries) {
  const Long sale = addSale("1001", "20.00", "20.00", "0");
  addSale("1002", "-8.00", "0", "0");
  addDrawerEntry("50.00");
  co.company.exec("UPDATE \"INMASTER\" SET \"QuantityCommitted\" = 0");
  CLEAR(CSB);
  CSB.BatchID = 3;
  Script s;
  s.expectWindow("Select a Sale to Void")
      .expectRows("?List", 2)
      .expectRow("?List", 1, {"1001", "Cash Sale", FORMAT(static_cast<long>(TODAY()), "@d1"), "", "20.00"})
      .press("?Action")
      .expectMessage("Are you sure you want to void the highlighted sale?", "Confirm Void")
      .answer(1)
      .expectMessage("Has the customer been properly refunded?||$20.00 - Cash Received|$0.00 - Change Given|$20.00 - Amount Due?|")
      .answer(BUTTON::OK)
      .expectRows("?List", 1)
      .press("?Cancel");
  runWithScript(s, [] { pos::VoidSale(); });
  CSHEADB_Rec h;
  // Looked up by the id addSale returned, so the test knows that the highlighted sale is the one
  // removed; the count below then shows that the return and the drawer entry are still there.
  EXPECT_FALSE(db::find(h, &CSHEADB_Rec::KEYRECORDID, [sale](CSHEADB_Rec& k) { k.RecordID = sale; }));
  EXPECT_EQ(co.count("CSHEADB"), 2);
}

// The id starts at 77 so that a leftover value can be told from an answer. Pressing the action
// button on an empty list must neither fail nor close the window, and the caller must read 0 as no
// sale chosen.
TEST_F(Office, RecallOfAnEmptyListAnswersNothing) {
  pos::RecalledSaleID = 77;
  Script s;
  s.expectWindow("Select a Sale to Recall").expectRows("?List", 0).press("?Action").press("?Cancel");
  runWithScript(s, [] { pos::RecallSale(); });
  EXPECT_EQ(pos::RecalledSaleID, 0);
}

// Tries the id at its edges: none entered and 100 are both refused with the form still open, and
// 99 is accepted. Cash is then added before the new register has been saved, with the amount
// worked out from the counts typed in the quantity fields and not entered directly.
TEST_F(Office, TheRegisterFormRefusesIdsFrom100AndAddCashWritesAConfirmedDrawerEntry) {
  Script s;
  s.expectWindow("Adding a Register")
      .type("?CSB:Description", "Patio")
      .press("?OK")
      .expectMessage("Please enter a Register ID from 1 to 99.", "Invalid Register ID")
      .answer(BUTTON::OK)
      .expectFocus("?CSB:BatchID")
      .type("?CSB:BatchID", "100")
      .type("?CSB:Description", "Patio")
      .press("?OK")
      .expectMessage("Please select a Register ID lower than 100.", "Invalid Register ID")
      .answer(BUTTON::OK)
      .type("?CSB:BatchID", "99")
      .press("?AddCash")
      .expectWindow("Adding Money to Cash Drawer")
      .type("?Quantity4", "3")
      .type("?Quantity9", "2")
      .expectText("?MOD:Amount", "10.75")
      .type("?MOD:ConfirmedBy", "MGR")
      .type("?Password", "Vault-42")
      .press("?OK")
      .expectMessage("Are you sure you want to add $10.75|to the cash drawer?", "Confirm Addition of Cash")
      .answer(1)
      .expectWindow("Adding a Register")
      .press("?OK");
  // The form reads the request to know whether it is adding or changing, so it is set just before
  // the run.
  GLOBALREQUEST = InsertRecord;
  runWithScript(s, [] { pos::UpdateCSBatch(); });
  CSBATCH_Rec b;
  ASSERT_TRUE(db::find(b, &CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 99; }));
  EXPECT_EQ(b.UserID.clip(), "ABC");
  // A new register starts with no float, so the cash added is the whole of it.
  EXPECT_EQ(Decimal(b.FloatAmount), Decimal::fromText("10.75"));
  CSHEADB_Rec h;
  // The search starts at register 99 in the batch key, and the second function keeps it from
  // accepting a row of some other register.
  ASSERT_TRUE(db::first(h, &CSHEADB_Rec::KEYBATCHID, [](CSHEADB_Rec& k) { k.BatchID = 99; },
                        [](const CSHEADB_Rec& x) { return x.BatchID == 99; }));
  EXPECT_EQ(Decimal(h.Total), Decimal::fromText("10.75"));
  EXPECT_EQ(h.BillToLine1.clip(), "Cash Added to Drawer from Transit");
  EXPECT_TRUE(pos::isDrawerEntry(h));
}

// The history listing of every posted row, printed straight (no preview).
void printDrawerHistory() {
  // The report takes its options from a stored row, so one is added here with reconciled items
  // included; otherwise the choice of rows would be narrower than what the tests look for.
  TestCompany::add(ARLIMITS, [] {
    ARL.Report = "POS History Listing";
    ARL.ReportTitle = "Drawer";
    ARL.IncludeReconciledItems = 1;
  });
  // Hands the report the id of the row just added, which is still in the shared ARL buffer.
  ReportFilter = std::to_string(ARL.LimitID);
  GLO.PRINTPREVIEW = 0;
  // An empty script: with the preview off the report is expected to open no window at all.
  Script history;
  runWithScript(history, [] { pos::PrintCSHistoryListing(); });
  // Both settings are global, so they go back to their usual values for whatever the test prints
  // or opens next.
  GLO.PRINTPREVIEW = 1;
  ReportFilter = "";
}

// Takes one removal of 40.00 from the drawer window through the proof list and the posting to the
// history. The checks at each stage show that the amount, the account and the confirming user
// survive the move from the unposted table to the posted one.
TEST_F(Office, AdjustDrawerFloatOnItsOwnWritesTheDrawerEntryThatIsListedProvedAndPosted) {
  co.company.exec("UPDATE \"SYSTEMS\" SET \"TransitAccount\" = '1010'");
  // The buffer holds no register, so the window has to ask for one before it opens.
  CLEAR(CSB);
  pos::DrawerMod.AdjustType = 'R';
  Script s;
  s.expectWindow("Select a Cash Register")
      .press("?Select")
      .expectWindow("Adding Money to Cash Drawer")
      .choose("?Direction", 2)
      .expectWindow("Removing Cash from Cash Drawer")
      .type("?MOD:Amount", "40.00")
      .type("?MOD:ConfirmedBy", "MGR")
      .type("?Password", "Vault-42")
      .press("?OK")
      .expectMessage("Are you sure you want to remove $40.00|from the cash drawer?", "Confirm Removal of Cash")
      .answer(1);
  runWithScript(s, [] { pos::AdjustDrawerFloat(); });
  CSBATCH_Rec b;
  db::find(b, &CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 3; });
  EXPECT_EQ(Decimal(b.FloatAmount), Decimal(60));
  ASSERT_EQ(co.count("CSHEADB"), 1);
  CSHEADB_Rec h;
  db::first(h, &CSHEADB_Rec::KEYRECORDID, [](CSHEADB_Rec&) {}, [](const CSHEADB_Rec&) { return true; });
  EXPECT_TRUE(pos::isDrawerEntry(h));
  EXPECT_EQ(h.BatchID, 3u);
  // Cash taken out is stored as a negative total, and the float falls by the same amount, from 100
  // to 60.
  EXPECT_EQ(Decimal(h.Total), Decimal(-40));
  EXPECT_EQ(h.BillToLine1.clip(), "Cash Removed from Drawer, sent to Transi") << "cut to the field's 40 characters";
  EXPECT_EQ(h.TransitUserID.clip(), "MGR");

  registerRegisterPosting();
  Script list;
  // The proof list is printed before Post, while the entry is still in the register; posting
  // empties the transactions list.
  list.expectWindow("Cash Register Transactions")
      .expectRows("?Browse:2", 1)
      .expectText("?Total", "-40.00")
      .press("?Tag")
      .key("?ProofList", KEY::MouseRight)
      .expectPopup()
      .answer(2)
      .expectWindow("Cash Register Transactions")
      .press("?Post")
      .expectRows("?Browse:2", 0)
      .press("?Close");
  runWithScript(list, [] { pos::BrowseCSBatch(); });
  EXPECT_TRUE(co.printed.has("-40.00")) << co.printed.text();
  EXPECT_EQ(co.count("CSHEADER"), 1);
  EXPECT_EQ(co.ledger("1000"), Decimal(-40)) << "the cash left the drawer";
  EXPECT_EQ(co.ledger("1010"), Decimal(40)) << "for the transit account";

  // Posted, the entry keeps the user who confirmed it: the history prints MGR beside
  // "Confirmation:" as the proof list did.
  printDrawerHistory();
  // An assertion and not an expectation, because back() on an empty vector is undefined. The last
  // page belongs to the history, as it was printed after the proof list.
  ASSERT_FALSE(co.printed.layouts.empty());
  const report::Page& page = co.printed.layouts.back();
  const std::vector<report::TextItem> confirmations = textsWith(page, "Confirmation:");
  ASSERT_EQ(confirmations.size(), 1u) << co.printed.text();
  // Finding MGR somewhere on the page would not be enough, so only texts on the same line as the
  // label and to its right are counted. Each comparison adds 1 or 0, and the result must be
  // exactly one.
  int confirmers = 0;
  for (const report::TextItem& t : textsWith(page, "MGR"))
    confirmers += t.box.y == confirmations[0].box.y && t.box.x > confirmations[0].box.x;
  EXPECT_EQ(confirmers, 1) << co.printed.text();
}

// ---- the drawer window's account, password and direction; the register form's document ------

// The drawer entries of register `id`: their totals, in the order written.
std::vector<Decimal> entriesOf(UShort id) {
  std::vector<Decimal> totals;
  const ULong batch = id;
  db::forEach(
      &CSHEADB_Rec::KEYBATCHID, [batch](CSHEADB_Rec& k) { k.BatchID = batch; }, [batch](const CSHEADB_Rec& h) { return h.BatchID == batch; },
      [&](const CSHEADB_Rec& h) {
        if (pos::isDrawerEntry(h)) totals.push_back(Decimal(h.Total));
      });
  return totals;
}

// The register of the buffer read from the table.
CSBATCH_Rec registerRow(UShort id) {
  CSBATCH_Rec b;
  CLEAR(b);
  db::find(b, &CSBATCH_Rec::KEYBATCHID, [id](CSBATCH_Rec& k) { k.BatchID = id; });
  return b;
}

// The confirmation of 10.00 added, from the drawer window's amount on.
Script& confirmTen(Script& s) {
  // The script must already be in the drawer window with adding selected, because the question
  // expected here speaks of adding. Answering 1 closes the window, so the caller goes on with
  // whichever window comes next.
  return s.type("?MOD:Amount", "10.00")
      .type("?MOD:ConfirmedBy", "MGR")
      .type("?Password", "Vault-42")
      .press("?OK")
      .expectMessage("Are you sure you want to add $10.00|to the cash drawer?", "Confirm Addition of Cash")
      .answer(1);
}

struct AccountCase {
  const char* name;
  const char* transit;      // the company's transit account
  const char* destination;  // the choice in the drop list
  // Left empty when nothing is to be typed, either because Transit is chosen or to test the blank
  // field.
  const char* account;      // typed under "Other"
  const char* message;
};

// The same joining of fixture and parameters as DrawerConfirmation, with account cases in place of
// passwords.
class DrawerAccount : public Office, public ::testing::WithParamInterface<AccountCase> {};

// An entry whose account the ledger does not hold could never be posted: the window refuses
// it before any password is asked, and nothing moves.
TEST_P(DrawerAccount, AnAccountTheLedgerDoesNotHoldIsRefusedAtTheWindow) {
  const AccountCase& c = GetParam();
  co.company.exec(std::string("UPDATE \"SYSTEMS\" SET \"TransitAccount\" = '") + c.transit + "'");
  CLEAR(CSB);
  CSB.BatchID = 3;
  Script s;
  s.expectWindow("Adding Money to Cash Drawer").choose("?MOD:Destination", c.destination);
  // Tests the first character, so an empty string types nothing.
  if (*c.account) s.type("?MOD:DestinationAccount", c.account);
  s.type("?MOD:Amount", "10.00")
      .type("?MOD:ConfirmedBy", "MGR")
      .type("?Password", "Vault-42")
      .press("?OK")
      .expectMessage(c.message, "Invalid Account")
      .answer(BUTTON::OK)
      .press("?Cancel");
  runWithScript(s, [] { pos::AdjustDrawerFloat(); });
  EXPECT_EQ(pos::DrawerMod.Confirmed, 0);
  EXPECT_EQ(co.count("CSHEADB"), 0);
  EXPECT_EQ(Decimal(registerRow(3).FloatAmount), Decimal(100));
}

// The two Other cases keep a valid transit account of 1010, which shows that the check follows the
// account actually chosen and does not settle for the company's default. The Transit cases
// separate an account never set from one set to a number the ledger lacks.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawerAccount,
    ::testing::Values(AccountCase{"TransitNotSetUp", "", "Transit", "",
                                  "The company has no Transit account.|Set it with: corvane company set "
                                  "--transit-account NUMBER,|or choose Other and an account."},
                      AccountCase{"TransitNotInTheLedger", "1999", "Transit", "", "Account 1999 is not in the general ledger."},
                      AccountCase{"OtherBlank", "1010", "Other", "", "Please enter the ledger account of the cash moved."},
                      AccountCase{"OtherNotInTheLedger", "1010", "Other", "7777", "Account 7777 is not in the general ledger."}),
    [](const ::testing::TestParamInfo<AccountCase>& i) { return std::string(i.param.name); });

// A user's password may be as long as the sign-in takes; the confirmation takes it whole.
TEST_F(Office, AConfirmingUserWithALongPasswordConfirmsTheCashMoved) {
  // Seventy characters. If the entry field cut the text, a different string would be checked
  // against the stored hash and the password refused.
  const std::string longPassword = "correct horse battery staple, twice over: correct horse battery staple";
  co.company.exec("UPDATE \"USERFILE\" SET \"PasswordHash\" = '" + crypto::hashPassword(longPassword) + "' WHERE \"UserID\" = 'MGR'");
  CLEAR(CSB);
  CSB.BatchID = 3;
  Script s;
  s.expectWindow("Adding Money to Cash Drawer")
      .type("?MOD:Amount", "10.00")
      .type("?MOD:ConfirmedBy", "MGR")
      .type("?Password", longPassword)
      .press("?OK")
      .expectMessage("Are you sure you want to add $10.00|to the cash drawer?", "Confirm Addition of Cash")
      .answer(1);
  runWithScript(s, [] { pos::AdjustDrawerFloat(); });
  EXPECT_EQ(pos::DrawerMod.Confirmed, 1);
  EXPECT_EQ(Decimal(registerRow(3).FloatAmount), Decimal(110));
}

// The menu's drawer window starts on adding cash whatever the last drawer call was (a pay out
// of a sale leaves 'R' behind), and offers both directions.
TEST_F(Office, TheMenusDrawerWindowOffersBothDirectionsAfterAPayOut) {
  CLEAR(CSB);
  CSB.BatchID = 3;
  pos::DrawerMod.AdjustType = 'R';
  Script s;
  s.expectWindow("Adding Money to Cash Drawer")
      .expectText("?MOD:Amount:Prompt", "Amount Added To Drawer")
      .choose("?Direction", 2)
      .expectWindow("Removing Cash from Cash Drawer")
      .expectText("?MOD:Destination:Prompt", "Destination")
      .choose("?Direction", 1)
      .expectWindow("Adding Money to Cash Drawer")
      .expectText("?MOD:Destination:Prompt", "Source");
  confirmTen(s);
  runWithScript(s, [] { pos::AdjustDrawerFloat(); });
  EXPECT_EQ(Decimal(registerRow(3).FloatAmount), Decimal(110));
  CSHEADB_Rec h;
  ASSERT_TRUE(db::first(h, &CSHEADB_Rec::KEYRECORDID, [](CSHEADB_Rec&) {}, [](const CSHEADB_Rec&) { return true; }));
  // Positive, so neither the leftover R nor the brief switch to removing has affected the sign.
  EXPECT_EQ(Decimal(h.Total), Decimal(10));
}

// Add Cash on a stored register's form, then a change of its description and OK: the form
// saves what the user typed, with the float and the entry, and no other user is claimed.
TEST_F(Office, AddCashOnAStoredRegistersFormIsSavedWithTheForm) {
  // The form changes the record held in the shared buffer, so the stored register is loaded into
  // it before the run.
  CSB = registerRow(3);
  Script s;
  // The description is typed before the drawer window opens, so the test also shows that coming
  // back from it does not discard earlier input.
  s.expectWindow("Changing a Register").type("?CSB:Description", "Front Counter East").press("?AddCash").expectWindow("Adding Money to Cash Drawer");
  confirmTen(s)
      .expectWindow("Changing a Register")
      .expectText("?CSB:FloatAmount", "110.00")
      .run([this] {
        // The form already shows 110.00 while the table still says 100.00. The movement is held
        // with the form until OK, so that cancelling leaves neither a changed float nor a stray
        // entry.
        EXPECT_EQ(Decimal(registerRow(3).FloatAmount), Decimal(100)) << "nothing is written before the form's OK";
        EXPECT_EQ(co.count("CSHEADB"), 0);
      })
      .press("?OK");
  GLOBALREQUEST = ChangeRecord;
  runWithScript(s, [] { pos::UpdateCSBatch(); });
  const CSBATCH_Rec b = registerRow(3);
  EXPECT_EQ(b.Description.clip(), "Front Counter East");
  EXPECT_EQ(Decimal(b.FloatAmount), Decimal(110));
  EXPECT_EQ(entriesOf(3), std::vector<Decimal>{Decimal(10)});
}

// A new register and its drawer entries are one document: Cancel leaves neither, and the
// entries follow the id the register is saved under.
TEST_F(Office, ANewRegistersDrawerEntriesAreWrittenWithItOrNotAtAll) {
  // The cash is fully confirmed before the form is cancelled, so nothing but the form's own Cancel
  // can be what discards the entry.
  Script cancelled;
  cancelled.expectWindow("Adding a Register").type("?CSB:BatchID", "98").press("?AddCash").expectWindow("Adding Money to Cash Drawer");
  confirmTen(cancelled).expectWindow("Adding a Register").press("?Cancel");
  GLOBALREQUEST = InsertRecord;
  runWithScript(cancelled, [] { pos::UpdateCSBatch(); });
  EXPECT_EQ(co.count("CSHEADB"), 0) << "no entry under a register that does not exist";
  EXPECT_EQ(co.count("CSBATCH", "\"BatchID\" = 98"), 0);

  Script renamed;
  renamed.expectWindow("Adding a Register").type("?CSB:BatchID", "98").press("?AddCash").expectWindow("Adding Money to Cash Drawer");
  // The id changes from 98 to 97 after the cash was added. The entry must take its register number
  // when the form is saved, otherwise it would stay behind under 98, where no register exists.
  confirmTen(renamed).expectWindow("Adding a Register").type("?CSB:BatchID", "97").press("?OK");
  GLOBALREQUEST = InsertRecord;
  runWithScript(renamed, [] { pos::UpdateCSBatch(); });
  EXPECT_EQ(co.count("CSHEADB", "\"BatchID\" = 98"), 0);
  EXPECT_EQ(entriesOf(97), std::vector<Decimal>{Decimal(10)});
  EXPECT_EQ(Decimal(registerRow(97).FloatAmount), Decimal(10));
}

// A drawer entry written without an account (before the window refused one) held up the
// register's posting for ever; the register list mends its account, or removes it with its
// cash given back to the float.
TEST_F(Office, ADrawerEntryWithoutAnAccountIsMendedOrRemovedFromTheRegisterList) {
  addSale("1001", "20.00", "20.00", "0");
  // addDrawerEntry fills in account 1010, so the blank account is put in place afterwards by a
  // direct update. The ids are kept to reach each of the two rows.
  const Long mended = addDrawerEntry("50.00");
  co.company.exec("UPDATE \"CSHEADB\" SET \"DrawerAccount\" = '' WHERE \"RecordID\" = " + std::to_string(mended));
  const Long removed = addDrawerEntry("-30.00");
  co.company.exec("UPDATE \"CSHEADB\" SET \"DrawerAccount\" = '' WHERE \"RecordID\" = " + std::to_string(removed));
  // The float as the two movements left it: 100 + 50 - 30.
  db::update(&CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 3; }, [](CSBATCH_Rec& b) {
    b.FloatAmount = Decimal(120);
    return true;
  });
  registerRegisterPosting();
  Script s;
  // Row 1 is the sale, row 2 the 50.00 put in and row 3 the 30.00 taken out. The sale is refused,
  // and the 50.00 entry must pass a blank account and an unknown one before 1010 is taken. The
  // 30.00 entry is removed without an account being given, so removal does not depend on one.
  s.expectWindow("Cash Register Transactions")
      .expectRows("?Browse:2", 3)
      .pickRow("?Browse:2", 1)
      .press("?DrawerEntry")
      .expectMessage("The highlighted transaction is a sale, not a drawer entry.", "Not a Drawer Entry")
      .answer(BUTTON::OK)
      .pickRow("?Browse:2", 2)
      .press("?DrawerEntry")
      .expectWindow("Drawer Entry")
      .expectText("?Amount", "50.00")
      .press("?OK")
      .expectMessage("Please enter the ledger account of the cash moved.", "Invalid Account")
      .answer(BUTTON::OK)
      .type("?Account", "7777")
      .press("?OK")
      .expectMessage("Account 7777 is not in the general ledger.", "Invalid Account")
      .answer(BUTTON::OK)
      .type("?Account", "1010")
      .type("?ConfirmedBy", "MGR")
      .type("?Password", "Vault-42")
      .press("?OK")
      .expectWindow("Cash Register Transactions")
      .pickRow("?Browse:2", 3)
      .press("?DrawerEntry")
      .expectWindow("Drawer Entry")
      .type("?ConfirmedBy", "MGR")
      .type("?Password", "Vault-42")
      .press("?Remove")
      .expectMessage("Remove this drawer entry?|$30.00 is put back into the register's float.", "Remove Drawer Entry")
      .answer(1)
      .expectWindow("Cash Register Transactions")
      .expectRows("?Browse:2", 2)
      .run([] {
        // Removing an entry reverses its effect on the float: taking out the -30.00 entry gives
        // 120 + 30 = 150.
        EXPECT_EQ(Decimal(registerRow(3).FloatAmount), Decimal(150)) << "the removed entry's cash is back in the float";
        EXPECT_EQ(entriesOf(3), std::vector<Decimal>{Decimal(50)});
      })
      .press("?Tag")
      .press("?Post")
      .expectRows("?Browse:2", 0)
      .press("?Close");
  runWithScript(s, [] { pos::BrowseCSBatch(); });
  EXPECT_EQ(co.count("CSHEADB"), 0) << "the register posted";
  // Only the mended entry reaches the ledger; had the removed one been posted to 1010 as well, the
  // balance would be -20.
  EXPECT_EQ(co.ledger("1010"), Decimal(-50)) << "the mended entry's account";
}

// A confirmed drawer entry moved cash on a second user's word: it is changed or removed only by
// a user holding the right to post the registers, on another user's password, never on a
// register another user holds, and each change is recorded (who, confirmed by whom, when, the
// account and amount before and after) for the proof list and, once posted, the history.
TEST_F(Office, AConfirmedDrawerEntryChangesOnlyWithTheRightAndASecondPasswordAndEveryChangeIsListed) {
  // Checked in four steps: a user without the right, a register held by someone else, a change and
  // a removal with a second password, and then the printed and stored record of both.
  addDrawerEntry("-50.00");  // to Transit (1010)
  addDrawerEntry("20.00");
  db::update(&CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 3; }, [](CSBATCH_Rec& b) {
    // Matches the two entries written directly above: 100 - 50 + 20 = 70.
    b.FloatAmount = Decimal(70);
    return true;
  });
  // PostARInvoices is not set for this user, and that is the right the refusal names.
  TestCompany::add(USERFILE, [] {
    USR.UserID = "NOR";
    USR.FullName = "No Rights";
    USR.PasswordHash = crypto::hashPassword("Plain-1");
  });
  // The new account has to exist in the ledger, or the change would be refused for its account
  // before the confirmation is tested.
  TestCompany::add(GLMASTER, [] { GLM.Account = "1020"; });
  registerRegisterPosting();
  const auto entriesLeft = [] { return entriesOf(3); };

  USERID = "NOR";
  Script refused;
  refused.expectWindow("Cash Register Transactions")
      .pickRow("?Browse:2", 1)
      .press("?DrawerEntry")
      .expectMessage("This user is not allowed to change or remove |the drawer entries of Cash Registers.||It takes the right \"post-invoices\", which an "
                      "administrator grants|with: corvane user set NOR --grant post-invoices",
                      "Access Denied")
      .answer(BUTTON::OK)
      .press("?Close");
  runWithScript(refused, [] { pos::BrowseCSBatch(); });
  // Back to the clerk with the right, so that the next refusal can only come from the claim on the
  // register.
  USERID = "ABC";

  // MGR is not signed on in this test. Tagging would take such a claim over without asking, but
  // changing a drawer entry is refused for as long as the claim stands.
  co.company.exec("UPDATE \"CSBATCH\" SET \"InUseBy\" = 'MGR' WHERE \"BatchID\" = 3");
  Script held;
  held.expectWindow("Cash Register Transactions")
      .pickRow("?Browse:2", 1)
      .press("?DrawerEntry")
      .expectMessage("This register is in use by user MGR.|Its drawer entries cannot be changed while another user holds it.",
                     "Register In Use")
      .answer(BUTTON::OK)
      .press("?Close");
  runWithScript(held, [] { pos::BrowseCSBatch(); });
  // The claim is lifted so that the run below can change the entries and tag the register.
  co.company.exec("UPDATE \"CSBATCH\" SET \"InUseBy\" = '' WHERE \"BatchID\" = 3");
  EXPECT_EQ(entriesLeft(), (std::vector<Decimal>{Decimal(-50), Decimal(20)}));
  EXPECT_EQ(co.count("CSHEADB", "\"DrawerAccount\" = '1010'"), 2) << "nothing changed without the right";

  // Sends the proof list straight to print, so the script meets no preview window between pressing
  // the button and returning to the list.
  GLO.PRINTPREVIEW = 0;
  Script s;
  // The account stays at 1020 while confirmation is refused in turn for no user, for the clerk
  // himself and for a wrong password, so a refusal must not lose what was typed. The proof list is
  // printed after the removal and before Post, when both changes are still unposted.
  s.expectWindow("Cash Register Transactions")
      .pickRow("?Browse:2", 1)
      .press("?DrawerEntry")
      .expectWindow("Drawer Entry")
      .type("?Account", "1020")
      .press("?OK")
      .expectMessage("Another user must confirm the change, with their|User ID in 'Confirmed by' and their password.",
                     "Confirmation Required")
      .answer(BUTTON::OK)
      .type("?ConfirmedBy", "ABC")
      .type("?Password", "Till-7")
      .press("?OK")
      .expectMessage("The change must be confirmed by a user other than yourself.", "Confirmation Required")
      .answer(BUTTON::OK)
      .type("?ConfirmedBy", "MGR")
      .type("?Password", "vault-42")
      .press("?OK")
      .expectMessage("The user password for MGR is invalid.", "Invalid Password")
      .answer(BUTTON::OK)
      .type("?Password", "Vault-42")
      .press("?OK")
      .expectWindow("Cash Register Transactions")
      .pickRow("?Browse:2", 2)
      .press("?DrawerEntry")
      .expectWindow("Drawer Entry")
      .type("?ConfirmedBy", "MGR")
      .type("?Password", "Vault-42")
      .press("?Remove")
      .expectMessage("Remove this drawer entry?|$20.00 is taken back out of the register's float.", "Remove Drawer Entry")
      .answer(1)
      .expectWindow("Cash Register Transactions")
      .expectRows("?Browse:2", 1)
      .press("?Tag")
      .press("?ProofList")
      .expectWindow("Cash Register Transactions")
      .press("?Post")
      .expectRows("?Browse:2", 0)
      .press("?Close");
  runWithScript(s, [] { pos::BrowseCSBatch(); });
  GLO.PRINTPREVIEW = 1;
  // Removing the 20.00 entry takes its cash back out: 70 - 20 = 50. Changing only the account of
  // the other entry leaves the float alone.
  EXPECT_EQ(Decimal(registerRow(3).FloatAmount), Decimal(50)) << "the removed entry's cash is back out of the float";
  // The entry took 50.00 out of the drawer, so its counter-account is debited, and that is now
  // 1020 instead of 1010.
  EXPECT_EQ(co.ledger("1020"), Decimal(50)) << "the changed entry posted to its new account";
  ASSERT_EQ(co.printed.runs, 1);
  EXPECT_TRUE(co.printed.has("Account 1010 changed to 1020")) << co.printed.text();
  EXPECT_TRUE(co.printed.has("Entry removed, was 20.00 to account 1010")) << co.printed.text();
  for (const report::Page& page : co.printed.layouts) EXPECT_THAT(report::pageFaultLines(page), ::testing::IsEmpty());

  // Each record must name both users, and Posted is 1 because the register was posted after the
  // changes. A removal has no new account, so that column stays blank.
  ASSERT_EQ(co.count("CSDRAWLOG"), 2);
  EXPECT_EQ(co.count("CSDRAWLOG", "\"Action\" = 'C' AND \"UserID\" = 'ABC' AND \"ConfirmedBy\" = 'MGR' AND "
                                  "\"OldAccount\" = '1010' AND \"NewAccount\" = '1020' AND \"Posted\" = 1"),
            1);
  EXPECT_EQ(co.count("CSDRAWLOG", "\"Action\" = 'R' AND \"UserID\" = 'ABC' AND \"ConfirmedBy\" = 'MGR' AND "
                                  "\"OldAccount\" = '1010' AND \"NewAccount\" = '' AND \"Posted\" = 1"),
            1);

  // Posted, they print in the history with the register's posted rows.
  printDrawerHistory();
  ASSERT_EQ(co.printed.runs, 2);
  // Only the last page is searched, since the proof list printed earlier contains the same two
  // lines and would satisfy a search of the whole output.
  const std::string last = co.printed.pages.empty() ? std::string() : co.printed.pages.back();
  EXPECT_NE(last.find("Account 1010 changed to 1020"), std::string::npos) << last;
  EXPECT_NE(last.find("Entry removed, was 20.00 to account 1010"), std::string::npos) << last;
}

// ---- a register is money: who may delete or change one, and when none may ------------------

// Register 3 with no float.
void emptyTheDrawer() {
  // Sets the float directly in the table and writes no drawer entry, because an unposted entry
  // would itself keep the register from being deleted.
  db::update(&CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 3; }, [](CSBATCH_Rec& b) {
    b.FloatAmount = Decimal(0);
    return true;
  });
}

// Leaves PostARInvoices unset, which is all that separates this user from ABC.
void addUserWithoutRights(const char* id) {
  TestCompany::add(USERFILE, [id] {
    USR.UserID = id;
    USR.FullName = "No Rights";
    USR.PasswordHash = crypto::hashPassword("Plain-1");
  });
}

// A user without the register-posting right, from the register choice the drawer window opens
// and from the register list: Delete and Change are refused before anything is read or
// written. The register, its float of 100.00, its -50.00 drawer entry stay as they were, and
// nothing is recorded.
TEST_F(Office, AUserWithoutThePostingRightNeitherDeletesNorChangesARegister) {
  addDrawerEntry("-50.00");
  addUserWithoutRights("NR");
  USERID = "NR";
  // Shared by both windows, which differ only in the name of their list control. The row is picked
  // again before Change, so the second refusal does not rely on the selection surviving the first.
  const auto refusedBoth = [](Script& s, const char* list) -> Script& {
    return s.pickRow(list, 1)
        .press("?Delete")
        .expectMessage("This user is not allowed to delete |Cash Registers.||It takes the right \"post-invoices\", which an "
                      "administrator grants|with: corvane user set NR --grant post-invoices",
                      "Access Denied")
        .answer(BUTTON::OK)
        .pickRow(list, 1)
        .press("?Change")
        .expectMessage("This user is not allowed to change |Cash Registers.||It takes the right \"post-invoices\", which an "
                      "administrator grants|with: corvane user set NR --grant post-invoices",
                      "Access Denied")
        .answer(BUTTON::OK);
  };
  // Each window is opened in its own run under the same user, so a check present in one of them
  // but not in the other would be noticed.
  Script choice;
  refusedBoth(choice.expectWindow("Select a Cash Register"), "?List").expectRows("?List", 1).press("?Close");
  GLOBALREQUEST = SelectRecord;
  runWithScript(choice, [] { pos::SelectRegister(); });
  Script list;
  refusedBoth(list.expectWindow("Cash Register Transactions"), "?Browse:1").expectRows("?Browse:1", 1).press("?Close");
  runWithScript(list, [] { pos::BrowseCSBatch(); });
  USERID = "ABC";
  EXPECT_EQ(Decimal(registerRow(3).FloatAmount), Decimal(100));
  EXPECT_EQ(entriesOf(3), std::vector<Decimal>{Decimal(-50)});
  // A refused attempt leaves no record; the log is for changes that took place.
  EXPECT_EQ(co.count("CSDRAWLOG"), 0);
}

struct KeptRegister {
  const char* name;
  const char* sql;  // what the register holds besides its float of 100.00 ("": the float alone)
  const char* message;
};

// Pairs the fixture with one reason for keeping a register per case; each case is then tried from
// both lists.
class RegisterNeverDeleted : public Office, public ::testing::WithParamInterface<KeptRegister> {};

// A register with money, a holder or anything unposted is never deleted, even by a user with
// the right, from either list: a float, another user's claim, a drawer entry, a suspended sale
// (which the transactions list does not show), a change to a drawer entry still to post.
TEST_P(RegisterNeverDeleted, ByTheRegisterListOrTheRegisterChoice) {
  // With the float still at 100.00 its message could hide the reason under test, so the drawer is
  // emptied first. The Float case has no statement and keeps its 100.00 on purpose.
  if (*GetParam().sql) {
    emptyTheDrawer();
    co.company.exec(GetParam().sql);
  }
  // The second pass reuses the first one's data, which works only because a refused delete changes
  // nothing.
  for (const bool fromChoice : {false, true}) {
    // Both passes share the same checks below, so the trace says in which window a failure
    // happened.
    SCOPED_TRACE(fromChoice ? "the register choice" : "the register list");
    const char* list = fromChoice ? "?List" : "?Browse:1";
    Script s;
    s.expectWindow(fromChoice ? "Select a Cash Register" : "Cash Register Transactions")
        .pickRow(list, 1)
        .press("?Delete")
        .expectMessage(GetParam().message, "Cannot Delete Register")
        .answer(BUTTON::OK)
        .expectRows(list, 1)
        .press("?Close");
    // Meant for the register choice, which is opened to select a record; it is set again on each
    // pass.
    GLOBALREQUEST = SelectRecord;
    runWithScript(s, [fromChoice] { fromChoice ? pos::SelectRegister() : pos::BrowseCSBatch(); });
  }
  EXPECT_EQ(co.count("CSBATCH", "\"BatchID\" = 3"), 1);
  // The register's row being there is not enough: a refusal must not leave a delete record behind
  // either.
  EXPECT_EQ(co.count("CSDRAWLOG", "\"Action\" = 'D'"), 0);
}

// Shared by the drawer entry, the suspended sale and the unposted change, which the register
// refuses with the same words.
constexpr const char* kUnposted =
    "This Register cannot be deleted while unposted|transactions exist. Post the transactions before|deleting the "
    "register.";

// Each statement adds a single obstacle. In ChangeToPost the record names entry 9, which has no
// row in CSHEADB, so an unposted change blocks the delete even when its drawer entry is gone.
INSTANTIATE_TEST_SUITE_P(
    Office, RegisterNeverDeleted,
    ::testing::Values(
        KeptRegister{"Float", "",
                     "This Register cannot be deleted while its drawer holds|a float of $100.00. Take the cash out of "
                     "the drawer before|deleting the register."},
        KeptRegister{"Holder", "UPDATE \"CSBATCH\" SET \"InUseBy\" = 'MGR' WHERE \"BatchID\" = 3",
                     "This Register cannot be deleted while user MGR holds it|(tagged for posting in the register list)."},
        KeptRegister{"DrawerEntry",
                     "INSERT INTO \"CSHEADB\" (\"RecordID\", \"BatchID\", \"Total\", \"DrawerAmount\", \"DrawerParty\") "
                     "VALUES (1, 3, -50, -50, 'Transit')",
                     kUnposted},
        KeptRegister{"SuspendedSale",
                     "INSERT INTO \"CSHEADB\" (\"RecordID\", \"BatchID\", \"InvoiceNo\", \"Suspended\", \"Total\") "
                     "VALUES (1, 3, '1001', 1, 20)",
                     kUnposted},
        KeptRegister{"ChangeToPost",
                     "INSERT INTO \"CSDRAWLOG\" (\"RecordID\", \"EntryID\", \"BatchID\", \"Action\", \"UserID\", "
                     "\"OldAmount\", \"Posted\") VALUES (1, 9, 3, 'R', 'ABC', 20, 0)",
                     kUnposted}),
    [](const ::testing::TestParamInfo<KeptRegister>& i) { return std::string(i.param.name); });

// An empty register (no float, no holder, nothing unposted) is deleted by a user with the right
// after the question, with a record of who deleted it and when; a change by the form is
// recorded as well, with the float before and after.
TEST_F(Office, AnEmptyRegisterIsDeletedWithTheRightAndTheDeleteAndChangesAreRecorded) {
  // ABC holds the right, so with the float gone nothing stands in the way of the delete further
  // down.
  emptyTheDrawer();
  CSB = registerRow(3);
  Script change;
  change.expectWindow("Changing a Register").type("?CSB:Description", "Front Counter East").press("?OK");
  GLOBALREQUEST = ChangeRecord;
  runWithScript(change, [] { pos::UpdateCSBatch(); });
  EXPECT_EQ(registerRow(3).Description.clip(), "Front Counter East");
  // A register change is recorded as already posted. With Posted at 0 it would count as unposted
  // work, like the ChangeToPost case, and block the delete that follows.
  EXPECT_EQ(co.count("CSDRAWLOG", "\"Action\" = 'U' AND \"BatchID\" = 3 AND \"UserID\" = 'ABC' AND \"Posted\" = 1"), 1);

  Script s;
  // The first attempt is answered No and the row must stay; the second is answered Yes. No drawer
  // password is asked for, only the question.
  s.expectWindow("Cash Register Transactions")
      .pickRow("?Browse:1", 1)
      .press("?Delete")
      .expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete")
      .answer(BUTTON::No)
      .expectRows("?Browse:1", 1)
      .pickRow("?Browse:1", 1)
      .press("?Delete")
      .expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete")
      .answer(BUTTON::Yes)
      .expectRows("?Browse:1", 0)
      .press("?Close");
  runWithScript(s, [] { pos::BrowseCSBatch(); });
  EXPECT_EQ(co.count("CSBATCH"), 0);
  // The record outlives the register it describes, so who deleted register 3 can still be found
  // once its row is gone.
  EXPECT_EQ(co.count("CSDRAWLOG", "\"Action\" = 'D' AND \"BatchID\" = 3 AND \"UserID\" = 'ABC' AND \"Date\" <> 0 AND "
                                  "\"Posted\" = 1"),
            1);
}

}  // namespace
}  // namespace postest
