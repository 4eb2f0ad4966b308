// The register posting run: what a posted register leaves in the cash-sale history, the stock
// and the ledger, and what stops it (nothing written then).
#include "platform/suite/crvmisc/postregisters.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetail.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/cs/csheader.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/tests/invoice_fixture.h"

namespace {

using namespace crv;
using crvtest::InvoiceCompany;

std::string joined(const std::vector<std::string>& reasons) {
  std::string s;
  for (const std::string& r : reasons) s += r + "\n";
  return s;
}

// Register 3 with a completed sale (2 BOLT at 10.00, taxable, 1.60 tax; 25.00 cash, 3.40
// change), a suspended sale and a drawer entry of 50.00 taken out to the bank.
class RegisterCompany : public InvoiceCompany {
 public:
  RegisterCompany() {
    // These tables are opened before the first sale is added, since addSale writes to CSHEADB and
    // CSDETB at once.
    for (const db::File& f : {db::File(CSBATCH), db::File(CSHEADB), db::File(CSDETB), db::File(CSHEADER), db::File(CSDETAIL),
                              db::File(CSAUTH)})
      EXPECT_TRUE(OPEN(f)) << ERROR();
    CLEAR(CSB);
    CSB.BatchID = 3;
    CSB.Description = "Front counter";
    EXPECT_TRUE(ADD(CSBATCH));
    sale = addSale("CS-1001", 0);
    suspended = addSale("", 1);
    CLEAR(CSHB);
    CSHB.BatchID = 3;
    CSHB.Date = DATE(4, 2, 2026);
    CSHB.BillToLine1 = "Cash Removed - Bank Deposit";
    // Cash taken out is negative, both as total and as drawer amount. The account below takes the
    // other side of the entry, so posting credits cash and debits 1200 by 50.
    CSHB.Total = -50;
    CSHB.DrawerAmount = -50;
    CSHB.DrawerParty = "Bank Deposit";
    CSHB.DrawerAccount = "1200";
    EXPECT_TRUE(ADD(CSHEADB));
    // The record number is there once ADD has run, so it is taken from the buffer before anything
    // else uses CSHB.
    drawer = CSHB.RecordID;
  }

  // The suspended sale gets the same goods and amounts as the completed one. If the run posted it
  // by mistake, income, tax and the stock drawn would all come out doubled.
  Long addSale(const std::string& number, Byte suspended) {
    CLEAR(CSHB);
    CSHB.BatchID = 3;
    CSHB.Date = DATE(4, 2, 2026);
    CSHB.InvoiceNo = number;
    CSHB.Suspended = suspended;
    CSHB.BillToLine1 = "Cash Sale";
    CSHB.Subtotal = 20;
    CSHB.TaxableTotal = 20;
    CSHB.Tax = Decimal::fromText("1.60");
    CSHB.Total = Decimal::fromText("21.60");
    // The tender has to meet the total: 25.00 given less 3.40 change = 21.60. The run refuses a
    // sale where it does not.
    CSHB.CashTendered = 25;
    CSHB.Change = Decimal::fromText("3.40");
    EXPECT_TRUE(ADD(CSHEADB)) << ERROR();
    // Kept before the detail line is filled in, because the line is tied to its sale by this
    // number.
    const Long id = CSHB.RecordID;
    CLEAR(CSDB);
    CSDB.HeaderID = id;
    CSDB.ItemID = "BOLT";
    CSDB.Quantity = 2;
    CSDB.UnitPrice = 10;
    CSDB.Amount = 20;
    CSDB.Taxable = 1;
    // Marks the line as stock, with the location and bin below telling the run which INITEM record
    // to reduce.
    CSDB.StockLine = 1;
    CSDB.LocationID = "MAIN";
    CSDB.BinID = "A1";
    EXPECT_TRUE(ADD(CSDETB)) << ERROR();
    return id;
  }

  Long sale = 0, suspended = 0, drawer = 0;
};

class RegisterPosting : public ::testing::Test {
 protected:
  // The run, the tags and POSTTYPE are global, so they are reset here for the next test.
  void TearDown() override {
    registerPostingRun(PostRun::RegisterBatches, "", {});
    FREE(TAGQUE);
    POSTTYPE = 0;
  }
  RegisterCompany co;
};

TEST_F(RegisterPosting, ATaggedRegisterPostsItsSalesAndDrawerEntriesThroughThePostingControl) {
  registerRegisterPosting();
  FREE(TAGQUE);
  TAG.ID = 3;
  ADD(TAGQUE);
  POSTTYPE = PostRun::RegisterBatches;
  POSTINGCONTROL();
  ASSERT_EQ(POSTTYPE, PostRun::Posted);

  // Two headers post, the completed sale and the drawer entry, but one detail line, as the drawer
  // entry has none. The suspended sale stays behind with its own line.
  EXPECT_EQ(co.count("CSHEADER"), 2);
  EXPECT_EQ(co.count("CSDETAIL"), 1);
  EXPECT_EQ(co.count("CSHEADB"), 1) << "the suspended sale stays in its register";
  CLEAR(CSHB);
  CSHB.RecordID = co.suspended;
  EXPECT_TRUE(GET(CSHEADB, CSHB.KEYRECORDID));
  EXPECT_EQ(co.count("CSDETB"), 1);
  CLEAR(CSH);
  CSH.RecordID = co.sale;
  // Posting keeps the record number, so the number from the open register finds the sale in the
  // history.
  ASSERT_TRUE(GET(CSHEADER, CSH.KEYRECORDID));
  EXPECT_EQ(CSH.InvoiceNo.clip(), "CS-1001");
  EXPECT_EQ(Decimal(CSH.Total), Decimal::fromText("21.60"));

  // Cash 21.60 against income 20.00 and tax 1.60; the drawer's 50.00 moves from cash to 1200.
  EXPECT_EQ(co.ledger("1000"), Decimal::fromText("-28.40"));
  // `ledger` counts debits as positive and credits as negative. Cash is therefore 25.00 - 3.40 -
  // 50.00 = -28.40, and income and tax are negative.
  EXPECT_EQ(co.ledger("4000"), Decimal(-20));
  EXPECT_EQ(co.ledger("2200"), Decimal::fromText("-1.60"));
  EXPECT_EQ(co.ledger("1200"), Decimal(50));
  EXPECT_EQ(co.debits(), co.credits());

  CLEAR(INM);
  INM.ItemID = "BOLT";
  ASSERT_TRUE(GET(INMASTER, INM.KEYITEMID));
  // The 2 sold are gone from the item total and from the bin alike. Had the suspended sale been
  // drawn too, 6 would be left.
  EXPECT_EQ(Decimal(INM.QuantityOnHand), Decimal(8));
  EXPECT_EQ(Decimal(INM.QuantityCommitted), Decimal(1));
  CLEAR(INI);
  INI.ItemID = "BOLT";
  INI.LocationID = "MAIN";
  INI.BinID = "A1";
  ASSERT_TRUE(GET(INITEM, INI.KEYITEMLOCBIN));
  EXPECT_EQ(Decimal(INI.QuantityOnHand), Decimal(8));

  CLEAR(CSB);
  CSB.BatchID = 3;
  ASSERT_TRUE(GET(CSBATCH, CSB.KEYBATCHID));
  EXPECT_EQ(CSB.DateLastPosting, TODAY());
}

TEST_F(RegisterPosting, CardPaymentsOfASaleMoveToThePostedAuthorisations) {
  CLEAR(CSAB);
  // The authorisation belongs to the sale through HeaderID; the posted copy must point to the same
  // number.
  CSAB.HeaderID = co.sale;
  CSAB.TranType = "Credit";
  CSAB.Amount = Decimal::fromText("21.60");
  ASSERT_TRUE(ADD(CSAUTHB));
  CLEAR(CSHB);
  CSHB.RecordID = co.sale;
  ASSERT_TRUE(GET(CSHEADB, CSHB.KEYRECORDID));
  // Cash and change are cleared so that the card alone covers the total of 21.60. Left in place,
  // they would make the tender 43.20.
  CSHB.CashTendered = 0;
  CSHB.Change = 0;
  CSHB.CreditCardAmount = Decimal::fromText("21.60");
  ASSERT_TRUE(PUT(CSHEADB));
  const RegisterPostingResult r = postRegisters({3});
  ASSERT_TRUE(r.posted) << joined(r.reasons);
  EXPECT_EQ(co.count("CSAUTHB"), 0);
  ASSERT_EQ(co.count("CSAUTH"), 1);
  SET(CSA.KEYRECORDID);
  ASSERT_TRUE(NEXT(CSAUTH));
  EXPECT_EQ(CSA.HeaderID, co.sale);
}

// `name` becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores, so it is written without spaces. `reason` is a part of the message looked for.
struct Refusal {
  const char* name;
  std::function<void(RegisterCompany&)> spoil;
  const char* reason;
};

class RegisterRefusals : public ::testing::TestWithParam<Refusal> {
 protected:
  RegisterCompany co;
};

TEST_P(RegisterRefusals, NothingIsWrittenAndTheReasonIsGiven) {
  GetParam().spoil(co);
  const RegisterPostingResult r = postRegisters({3});
  EXPECT_FALSE(r.posted);
  EXPECT_NE(joined(r.reasons).find(GetParam().reason), std::string::npos) << joined(r.reasons);
  EXPECT_EQ(co.count("CSHEADER"), 0);
  // Zero is right here because this company posts no invoice beforehand. All three register
  // entries must still be waiting.
  EXPECT_EQ(co.count("GLTRANS"), 0);
  EXPECT_EQ(co.count("CSHEADB"), 3);
}

// Reads the sale, lets the caller alter CSHB, and writes it back. A failed ASSERT leaves this
// helper, not the test that called it, so the test goes on to its own checks.
void changeSale(RegisterCompany& co, const std::function<void()>& change) {
  CLEAR(CSHB);
  CSHB.RecordID = co.sale;
  ASSERT_TRUE(GET(CSHEADB, CSHB.KEYRECORDID));
  change();
  ASSERT_TRUE(PUT(CSHEADB));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterRefusals,
    ::testing::Values(
        Refusal{"ClaimedByAnotherUser",
                [](RegisterCompany&) {
                  CLEAR(CSB);
                  CSB.BatchID = 3;
                  ASSERT_TRUE(GET(CSBATCH, CSB.KEYBATCHID));
                  CSB.InUseBy = "ZED";
                  ASSERT_TRUE(PUT(CSBATCH));
                },
                "Register 3 is in use by user ZED."},
        Refusal{"LockedPeriod", [](RegisterCompany& co) { changeSale(co, [] { CSHB.Date = DATE(6, 10, 2026); }); },
                "locked period"},
        Refusal{"TenderShort", [](RegisterCompany& co) { changeSale(co, [] { CSHB.CashTendered = 20; }); },
                "does not match its total"},
        Refusal{"UnknownDrawerAccount",
                [](RegisterCompany& co) {
                  CLEAR(CSHB);
                  CSHB.RecordID = co.drawer;
                  ASSERT_TRUE(GET(CSHEADB, CSHB.KEYRECORDID));
                  CSHB.DrawerAccount = "9999";
                  ASSERT_TRUE(PUT(CSHEADB));
                },
                "the drawer account 9999 is not in the ledger"}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST(RegisterPostingNothing, NoTaggedRegisterPostsNothing) {
  // No company is built for this test: an empty list has to be refused before any table is needed.
  const RegisterPostingResult r = postRegisters({});
  EXPECT_FALSE(r.posted);
  ASSERT_EQ(r.reasons.size(), 1u);
  EXPECT_EQ(r.reasons[0], "No register is tagged for posting.");
}

}  // namespace
