#include "frame/postingguard.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/lease.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

// A company of its own in a temporary folder, which is also its control folder; user ABC of
// company CO1 is signed on.
class Guard : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/crv-guard-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    db::setDatabase("sqlite:" + dir_ + "/company.db");
    db::setDataFolder(dir_);
    DATAPATH = dir_;
    CONTROLPATH = dir_;
    USERID = "ABC";
    COMPANYID = "CO1";
    ASSERT_TRUE(OPEN(NETUSER) && OPEN(USERFILE));
    addUser("ABC", "Ann", "Baker");
    addUser("XYZ", "Xavier", " Young");
    TAG.ID = 3;
    ADD(TAGQUE);
  }
  void TearDown() override {
    registerPostingRun(PostRun::InvoiceBatches, "", {});
    FREE(TAGQUE);
    POSTTYPE = 0;
    ar::setServerNumber(0);
    db::closeConnection();
    db::setDatabase("");
    db::setDataFolder("");
    DATAPATH = "";
    CONTROLPATH = "";
    USERID = "";
    COMPANYID = "";
    std::filesystem::remove_all(dir_);
  }
  static void addUser(const char* id, const char* first, const char* last, Byte backup = 0) {
    CLEAR(USR);
    USR.UserID = id;
    USR.FirstName = first;
    USR.LastName = last;
    USR.BackupBeforePosting = backup;
    ASSERT_TRUE(ADD(USERFILE));
  }
  static void signOn(const char* user, const char* company, const char* posting, std::int32_t server = 0) {
    CLEAR(NET);
    NET.ServerID = server;
    NET.UserID = user;
    NET.CompanyID = company;
    NET.Company = company;
    NET.PostingText = posting;
    ASSERT_TRUE(ADD(NETUSER));
  }
  static std::string ownText() {
    CLEAR(NET);
    NET.UserID = "ABC";
    NET.CompanyID = "CO1";
    return GET(NETUSER, NET.KEYUSERCOMPANY) ? NET.PostingText.clip() : std::string("(no row)");
  }
  // Every row: user@company:server:posting text.
  static std::string rows() {
    std::string out;
    db::forAll(&NETUSER_Rec::KEYUSERCOMPANY, [&](const NETUSER_Rec& n) {
      out += n.UserID.clip() + "@" + n.CompanyID.clip() + ":" + std::to_string(n.ServerID) + ":" +
             n.PostingText.clip() + " ";
    });
    return out;
  }
  std::string alert() const { return GETINI("CO1", "Posting Alert", "(unset)", dir_ + "/NetNotify.ini"); }
  // An invoice run, which `poster`'s receipt posting stops: whether it posted all the same.
  static bool invoicesPostedBeside(const std::string& poster) {
    Script s;
    s.expectMessage("Right now " + poster +
                        " is posting Accounts Receivable Receipts.  You may post when their posting process is complete.",
                    "Another Posting In Process", ICON::Information)
        .answer(BUTTON::OK);
    bool posted = true;
    runWithScript(s, [&] { posted = ar::PostingGuard(ar::PostingRunName::Invoices, PostRun::InvoiceBatches); });
    return posted;
  }

  std::string dir_;
};

TEST_F(Guard, AnotherUserPostingInThisCompanyStopsTheRun) {
  int runs = 0;
  registerPostingRun(PostRun::InvoiceBatches, "invoice batches", [&] {
    ++runs;
    return true;
  });
  signOn("XYZ", "CO1", "Accounts Receivable Receipts");
  EXPECT_FALSE(invoicesPostedBeside("Xavier Y."));
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(alert(), "(unset)");
  EXPECT_EQ(ownText(), "(no row)");
}

// A poster whose user row has no last name (or no name at all) is named without a stray
// ". ": by the first name, the full name, else the user id.
TEST_F(Guard, APosterWithoutAnInitialIsNamedAsTheUserFileHasThem) {
  struct Case {
    const char* user;
    const char* first;
    const char* last;
    const char* full;
    const char* named;
  };
  const Case cases[] = {{"ADM", "Administrator", "", "", "Administrator"},
                        {"KLM", "", "", "Kim L. Moss", "Kim L. Moss"},
                        {"NOP", "", "", "", "NOP"},
                        {"QRS", "", "Quint", "", "Q."}};
  for (const Case& c : cases) {
    addUser(c.user, c.first, c.last);
    if (*c.full) {
      USR.FullName = c.full;
      ASSERT_TRUE(PUT(USERFILE));
    }
    signOn(c.user, "CO1", "Accounts Receivable Receipts");
    EXPECT_FALSE(invoicesPostedBeside(c.named));
    CLEAR(NET);
    NET.UserID = c.user;
    NET.CompanyID = "CO1";
    ASSERT_TRUE(GET(NETUSER, NET.KEYUSERCOMPANY));
    ASSERT_TRUE(DELETE(NETUSER));
  }
}

TEST_F(Guard, OnlyOtherUsersOfThisCompanyWhoArePostingCount) {
  signOn("ABC", "CO1", "A/R Invoice Voids");    // a text of our own left behind
  signOn("XYZ", "CO2", "A/R Receipt Voids");    // another company
  signOn("QRS", "CO1", "");                     // signed on, not posting
  std::string seen;
  registerPostingRun(PostRun::InvoiceBatches, "invoice batches", [&] {
    seen = ownText();
    return true;
  });
  int after = 0;
  EXPECT_TRUE(ar::PostingGuard(ar::PostingRunName::Invoices, PostRun::InvoiceBatches, [&] { ++after; }));
  EXPECT_EQ(seen, "Accounts Receivable Invoices");
  EXPECT_EQ(after, 1);
  EXPECT_EQ(POSTTYPE, 0);
  EXPECT_EQ(ownText(), "");
  EXPECT_EQ(alert(), "0");
}

TEST_F(Guard, ARunThatDoesNotPostSkipsTheAfterStepButStillClearsTheText) {
  registerPostingRun(PostRun::InvoiceBatches, "invoice batches", [] { return false; });
  int after = 0;
  EXPECT_FALSE(ar::PostingGuard(ar::PostingRunName::Invoices, PostRun::InvoiceBatches, [&] { ++after; }));
  EXPECT_EQ(after, 0);
  EXPECT_EQ(POSTTYPE, PostRun::InvoiceBatches);
  // The user had no row: it was made for the run and went with it, so nobody is signed on for
  // having posted once.
  EXPECT_EQ(ownText(), "(no row)");
}

// A user's sessions share one row per company; ending it, or clearing the company after a
// server that was killed, leaves the other companies' rows.
TEST_F(Guard, SigningOnKeepsOneRowPerUserAndCompany) {
  signOn("XYZ", "CO2", "");
  EXPECT_FALSE(ar::userSignedOn("KLM"));
  ASSERT_TRUE(ar::signOn("KLM", "CO1"));
  ASSERT_TRUE(ar::signOn("KLM", "CO1"));
  ASSERT_TRUE(ar::signOn("ABC", "CO1"));
  EXPECT_TRUE(ar::userSignedOn("KLM"));
  EXPECT_EQ(RECORDS(NETUSER), 3);
  EXPECT_EQ(ownText(), "");
  ASSERT_TRUE(ar::signOff("KLM", "CO1"));
  EXPECT_FALSE(ar::userSignedOn("KLM"));
  EXPECT_TRUE(ar::signOff("KLM", "CO1"));  // gone already: nothing to do
  ASSERT_TRUE(ar::clearStaleSignOns("CO1"));
  EXPECT_EQ(ownText(), "(no row)");
  EXPECT_EQ(RECORDS(NETUSER), 1);
  COMPANYID = "CO2";
  EXPECT_TRUE(ar::userSignedOn("XYZ"));
}

// Several servers on one database: each row names the server that wrote it, and a server
// removes only its own and those of a server whose lease on the database has lapsed (one that
// was killed). A live server's user keeps the row and its posting text, which stops another
// user's posting.
TEST_F(Guard, AServerClearsOnlyItsOwnRowsAndThoseOfAServerThatIsGone) {
  constexpr std::int32_t self = 5, live = 7, killed = 9;
  std::string why;
  const auto other = db::Lease::take(ar::kServerLease, live, &why);  // another server runs
  ASSERT_TRUE(other) << why;
  ar::setServerNumber(self);
  const auto row = [](const char* user, const char* posting, std::int32_t server) {
    signOn(user, "CO1", posting, server);
  };
  row("XYZ", "Accounts Receivable Receipts", live);
  row("QRS", "A/R Invoice Voids", killed);
  row("KLM", "", self);
  row("TUV", "", 0);  // written outside any server
  signOn("KLM", "CO2", "");

  // Signing off another live server's user leaves the row; a killed server's user signed on
  // here takes the row over, without the posting text nobody will clear.
  ASSERT_TRUE(ar::signOff("XYZ", "CO1"));
  ASSERT_TRUE(ar::signOn("XYZ", "CO1"));
  ASSERT_TRUE(ar::signOn("QRS", "CO1"));
  EXPECT_EQ(rows(), "KLM@CO1:5: KLM@CO2:0: QRS@CO1:5: TUV@CO1:0: XYZ@CO1:7:Accounts Receivable Receipts ");
  ASSERT_TRUE(ar::clearOwnSignOns("CO1"));
  EXPECT_EQ(rows(), "KLM@CO2:0: TUV@CO1:0: XYZ@CO1:7:Accounts Receivable Receipts ");
  ASSERT_TRUE(ar::signOn("QRS", "CO1"));
  row("ABC", "", killed);
  ASSERT_TRUE(ar::clearStaleSignOns("CO1"));
  EXPECT_EQ(rows(), "KLM@CO2:0: XYZ@CO1:7:Accounts Receivable Receipts ");

  int runs = 0;
  registerPostingRun(PostRun::InvoiceBatches, "invoice batches", [&] { return ++runs > 0; });
  EXPECT_FALSE(invoicesPostedBeside("Xavier Y."));
  EXPECT_EQ(runs, 0);
}

// A server's round over the users still signed on through it: each has a row of the company
// again, taken over from a server that was killed (its posting text with it); another live
// server's row stays its own with its text, a row written outside any server stays, and so do
// the rows of users not in the round and of other companies. A second round changes nothing.
TEST_F(Guard, TheRoundOfAServersUsersKeepsTheirRowsAndLeavesALiveServersOwn) {
  constexpr std::int32_t self = 5, live = 7, killed = 9;
  std::string why;
  const auto other = db::Lease::take(ar::kServerLease, live, &why);
  ASSERT_TRUE(other) << why;
  ar::setServerNumber(self);
  signOn("XYZ", "CO1", "Accounts Receivable Receipts", live);
  signOn("QRS", "CO1", "A/R Invoice Voids", killed);
  signOn("NOP", "CO1", "A/R Receipt Voids", killed);  // not signed on here
  signOn("KLM", "CO1", "", self);
  signOn("TUV", "CO1", "", 0);
  signOn("ABC", "CO2", "", killed);
  const std::vector<std::string> here{"ABC", "KLM", "QRS", "TUV", "XYZ"};
  const std::string kept =
      "ABC@CO1:5: ABC@CO2:9: KLM@CO1:5: NOP@CO1:9:A/R Receipt Voids QRS@CO1:5: TUV@CO1:0: "
      "XYZ@CO1:7:Accounts Receivable Receipts ";
  for (int round = 1; round <= 2; ++round) {
    std::vector<std::string> failed;
    ASSERT_TRUE(
        ar::keepSignedOn(here, "CO1", [&](const std::string& user) { failed.push_back(user + ": " + ERROR()); }));
    EXPECT_EQ(failed, std::vector<std::string>{}) << "round " << round;
    EXPECT_EQ(rows(), kept) << "round " << round;
  }
}

// Whose posting text stops a run, and who holds a batch "in use", as the row's server stands:
// a row written outside any server, this server's and a running server's stand for a session;
// the row of a killed server (its lease free), which no server has cleared yet, holds nothing.
TEST_F(Guard, AKilledServersRowHoldsNoPostingAndNoBatch) {
  constexpr std::int32_t self = 5, live = 7, killed = 9;
  std::string why;
  const auto own = db::Lease::take(ar::kServerLease, self, &why);
  ASSERT_TRUE(own) << why;
  const auto other = db::Lease::take(ar::kServerLease, live, &why);
  ASSERT_TRUE(other) << why;
  ar::setServerNumber(self);
  int runs = 0;
  registerPostingRun(PostRun::InvoiceBatches, "invoice batches", [&] { return ++runs > 0; });
  const struct {
    const char* what;
    std::int32_t server;
    bool stands;
  } cases[] = {
      {"outside any server", 0, true},
      {"this server", self, true},
      {"a running server", live, true},
      {"a killed server", killed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    signOn("XYZ", "CO1", "Accounts Receivable Receipts", c.server);
    EXPECT_EQ(ar::userSignedOn("XYZ"), c.stands);
    runs = 0;
    if (c.stands) {
      EXPECT_FALSE(invoicesPostedBeside("Xavier Y."));
      EXPECT_EQ(runs, 0);
    } else {
      EXPECT_TRUE(ar::PostingGuard(ar::PostingRunName::Invoices, PostRun::InvoiceBatches));
      EXPECT_EQ(runs, 1);
    }
    EXPECT_EQ(ownText(), "(no row)");
    CLEAR(NET);
    NET.UserID = "XYZ";
    NET.CompanyID = "CO1";
    ASSERT_TRUE(GET(NETUSER, NET.KEYUSERCOMPANY));
    ASSERT_TRUE(DELETE(NETUSER));
  }
}

// A server whose lease is not held (its connection dropped, not yet taken again) starts no
// posting: the other servers would take its users' posting texts for a killed server's. Once
// it holds its lease again, the run goes.
TEST_F(Guard, AServerWithoutItsLeaseStartsNoPosting) {
  constexpr std::int32_t self = 5;
  ar::setServerNumber(self);
  ASSERT_TRUE(ar::signOn("ABC", "CO1"));
  int runs = 0;
  registerPostingRun(PostRun::InvoiceBatches, "invoice batches", [&] { return ++runs > 0; });
  Script s;
  s.expectMessage("This server has lost its hold on the company's database for a moment, so the other servers cannot "
                  "see a posting started now.  Please try again in a few seconds.",
                  "Posting Not Started", ICON::Exclamation)
      .answer(BUTTON::OK);
  bool posted = true;
  runWithScript(s, [&] { posted = ar::PostingGuard(ar::PostingRunName::Invoices, PostRun::InvoiceBatches); });
  EXPECT_FALSE(posted);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(ownText(), "");

  std::string why;
  const auto own = db::Lease::take(ar::kServerLease, self, &why);
  ASSERT_TRUE(own) << why;
  EXPECT_TRUE(ar::PostingGuard(ar::PostingRunName::Invoices, PostRun::InvoiceBatches));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ownText(), "");
}

// A user signed on by their session keeps the row after posting, its text blank again.
TEST_F(Guard, ASignedOnUserKeepsTheRowAfterTheRun) {
  ASSERT_TRUE(ar::signOn("ABC", "CO1"));
  std::string seen;
  registerPostingRun(PostRun::InvoiceBatches, "invoice batches", [&] {
    seen = ownText();
    return true;
  });
  EXPECT_TRUE(ar::PostingGuard(ar::PostingRunName::Invoices, PostRun::InvoiceBatches));
  EXPECT_EQ(seen, "Accounts Receivable Invoices");
  EXPECT_EQ(ownText(), "");
}

TEST_F(Guard, NothingTaggedStartsNothing) {
  FREE(TAGQUE);
  int runs = 0;
  registerPostingRun(PostRun::InvoiceBatches, "invoice batches", [&] {
    ++runs;
    return true;
  });
  EXPECT_FALSE(ar::PostingGuard(ar::PostingRunName::Invoices, PostRun::InvoiceBatches));
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(POSTTYPE, 0);
  EXPECT_EQ(alert(), "(unset)");
  EXPECT_EQ(ownText(), "(no row)");
}

TEST_F(Guard, TheBackupRunsFirstWhenTheUserAsksForIt) {
  CLEAR(USR);
  USR.UserID = "ABC";
  ASSERT_TRUE(GET(USERFILE, USR.KEYUSERID));
  USR.BackupBeforePosting = 1;
  ASSERT_TRUE(PUT(USERFILE));
  bool backedUp = false;
  registerPostingRun(PostRun::InvoiceBatches, "invoice batches", [&] {
    backedUp = std::filesystem::exists(dir_ + "/Backup") && !std::filesystem::is_empty(dir_ + "/Backup");
    return true;
  });
  EXPECT_TRUE(ar::PostingGuard(ar::PostingRunName::Invoices, PostRun::InvoiceBatches));
  EXPECT_TRUE(backedUp);
}

}  // namespace
