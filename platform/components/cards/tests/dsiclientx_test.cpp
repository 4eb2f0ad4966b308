// The first processor's simulated control: the processor's rules through real TStream
// messages, with its state in a real folder that outlives each control.
#include "platform/components/cards/dsiclientx.h"

#include <gtest/gtest.h>

#include "platform/components/crypto/cardcipher.h"
#include "platform/components/crypto/keys.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace crv::cards {
namespace {

namespace fs = std::filesystem;

// Finds the first opening and closing tag and returns what lies between, still escaped. In
// "<RefNo>12</RefNo>" the tags start at 0 and 9, so the value starts at 0 + 5 + 2 = 7 and has 9 -
// 0 - 5 - 2 = 2 characters. A missing element, an empty one and an empty reply all give "", so a
// test that needs an element must compare it with a real value.
std::string tag(const std::string& reply, const std::string& name) {
  const std::size_t a = reply.find("<" + name + ">");
  const std::size_t b = reply.find("</" + name + ">");
  if (a == std::string::npos || b == std::string::npos) return "";
  return reply.substr(a + name.size() + 2, b - a - name.size() - 2);
}

// The defaults make a complete credit sale of 25.00 on invoice 1001, so a test sets only the
// fields it is about. Two default messages agree in card, code, amount and invoice, which makes
// the second a duplicate while the first is in the open batch. Values are pasted in as they stand,
// so markup characters must already be escaped by the test.
struct Msg {
  std::string type = "Credit", code = "Sale", invoice = "1001", ref, auth, acct = "4111111111111111", exp = "1229",
              track2, amount = "25.00";
  bool override = false;
  std::string text() const {
    std::string m = "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Transaction>\r\n\t\t<MerchantID>M1</MerchantID>\r\n";
    m += "\t\t<TranType>" + type + "</TranType>\r\n";
    if (override) m += "\t\t<Duplicate>Override</Duplicate>\r\n";
    m += "\t\t<TranCode>" + code + "</TranCode>\r\n\t\t<InvoiceNo>" + invoice + "</InvoiceNo>\r\n\t\t<RefNo>" + ref +
         "</RefNo>\r\n\t\t<Account>\r\n";
    // A track replaces the typed number and expiry date altogether; acct is then not sent.
    if (!track2.empty()) m += "\t\t\t<Track2>" + track2 + "</Track2>\r\n";
    else m += "\t\t\t<AcctNo>" + acct + "</AcctNo>\r\n\t\t\t<ExpDate>" + exp + "</ExpDate>\r\n";
    m += "\t\t</Account>\r\n\t\t<Amount>\r\n\t\t\t<Purchase>" + amount +
         "</Purchase>\r\n\t\t</Amount>\r\n\t\t<TransInfo>\r\n\t\t\t<AuthCode>" + auth +
         "</AuthCode>\r\n\t\t</TransInfo>\r\n\t</Transaction>\r\n</TStream>";
    return m;
  }
};

class DsiClientTest : public ::testing::Test {
 protected:
  DsiClientTest() {
    // The process id and test name keep tests running side by side out of each other's state. The
    // folder is emptied first because an interrupted run may have left one of the same name.
    dir = fs::temp_directory_path() / ("dsisim-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~DsiClientTest() override { fs::remove_all(dir); }

  // Each send uses a fresh control, as each card call does.
  std::string send(const Msg& m) {
    DSIClientX c(dir);
    c.SetConnectTimeout(5);
    // Configuration has to succeed before the message is sent, so this helper reports a failure if
    // used while the processor is set off line; such a test needs its own control.
    EXPECT_EQ(tag(c.ServerIPConfig("credit1.example;credit2.example", 0), "CmdStatus"), "Success");
    return c.ProcessTransaction(m.text(), 1, "", "");
  }
  // The body is placed inside the Admin element unchanged, so it must be complete, escaped
  // elements.
  std::string admin(const std::string& body) {
    DSIClientX c(dir);
    c.ServerIPConfig("credit1.example;credit2.example", 0);
    return c.ProcessTransaction("<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n" + body + "\t</Admin>\r\n</TStream>",
                                1, "", "");
  }

  fs::path dir;
};

// The state file keeps no key of its own: a reader who has the file and knows a card's first
// six and last four digits cannot test the numbers between against its digest. The digest
// comes from the company's card key, so another key gives another digest.
TEST_F(DsiClientTest, TheStateFileHoldsNoKeyToItsCardDigests) {
  const std::string keyFile = (dir / "card.key").string();
  crypto::createKeyFile(keyFile);
  // Loaded before the first transaction, so that the digest stored for the issued card is made
  // with this key.
  crypto::loadCardKey(keyFile);
  Msg issue;
  issue.type = "PrePaid";
  issue.code = "Issue";
  issue.acct = "6050110000000009";
  ASSERT_EQ(tag(send(issue), "CmdStatus"), "Approved");
  ASSERT_EQ(tag(send(Msg{}), "CmdStatus"), "Approved");
  std::stringstream text;
  // Reads the raw file rather than going through StateFile, so the checks see what is really on
  // disk.
  text << std::ifstream(DSIClientX::state(dir).path()).rdbuf();
  const nlohmann::json state = nlohmann::json::parse(text.str());
  EXPECT_FALSE(state.contains("digestKey")) << text.str();
  EXPECT_EQ(text.str().find("4111111111111111"), std::string::npos);
  // The issue used the default amount "25.00", hence 2500 cents.
  EXPECT_EQ(giftBalance(dir, "6050110000000009"), 2500) << "the card is still found by its number";
  const std::string other = (dir / "other.key").string();
  crypto::createKeyFile(other);
  crypto::loadCardKey(other);
  EXPECT_EQ(giftBalance(dir, "6050110000000009"), -1) << "without the card key the digest matches nothing";
  // Leaves no key loaded for the tests that follow in this process.
  crypto::unloadCardKey();
}

TEST_F(DsiClientTest, CreditSaleIsApprovedJournalledAndVoidedByItsReference) {
  const std::string r = send(Msg{});
  EXPECT_EQ(tag(r, "CmdStatus"), "Approved");
  EXPECT_EQ(tag(r, "Purchase"), "25.00");
  EXPECT_EQ(tag(r, "CardType"), "VISA");
  // Sixteen digits give twelve X followed by the last four.
  EXPECT_EQ(tag(r, "AcctNo"), "XXXXXXXXXXXX1111");
  const std::string ref = tag(r, "RefNo");
  ASSERT_FALSE(ref.empty());
  EXPECT_EQ(tag(r, "AuthCode").size(), 6U);

  Msg v;
  v.code = "VoidSale";
  v.ref = "nonesuch";
  EXPECT_EQ(tag(send(v), "TextResponse"), "INVALID REF");
  v.ref = ref;
  // The refusal for a wrong amount must not use up the sale: the same reference is voided
  // successfully just below.
  v.amount = "24.00";
  EXPECT_EQ(tag(send(v), "CmdStatus"), "Declined") << "a void must carry the amount of the sale";
  v.amount = "25.00";
  EXPECT_EQ(tag(send(v), "CmdStatus"), "Approved");
  EXPECT_EQ(tag(send(v), "CmdStatus"), "Declined") << "a sale is voided once";

  const auto j = journal(dir);
  // The two entries are the sale and its approved void. The unknown reference, the wrong amount
  // and the second void were declined and leave no trace.
  ASSERT_EQ(j.size(), 2U);
  EXPECT_TRUE(j[0].voided);
  EXPECT_EQ(j[0].lastFour, "1111");
}

TEST_F(DsiClientTest, TheSameSaleAgainIsADuplicateUnlessOverridden) {
  ASSERT_EQ(tag(send(Msg{}), "CmdStatus"), "Approved");
  const std::string again = send(Msg{});
  EXPECT_EQ(tag(again, "CmdStatus"), "Declined");
  EXPECT_EQ(tag(again, "TextResponse"), "AP DUPE");
  Msg o;
  o.override = true;
  EXPECT_EQ(tag(send(o), "CmdStatus"), "Approved");
  // Card, code and amount are unchanged, so the invoice number alone keeps this from being a
  // duplicate.
  Msg other;
  other.invoice = "1002";
  EXPECT_EQ(tag(send(other), "CmdStatus"), "Approved");
}

TEST_F(DsiClientTest, TestCardsAndQueuedOutcomes) {
  // The last row expects two empty strings because that card gets no reply at all, from which tag
  // can extract nothing.
  struct Case {
    std::string acct;
    std::string status;
    std::string code;
  } cases[] = {
      {"4000000000000002", "Declined", "000000"},
      {"4000000000000127", "Error", "004017"},
      {"12345", "Error", "000100"},
      {"4000000000000119", "", ""},
  };
  for (const Case& c : cases) {
    Msg m;
    m.acct = c.acct;
    const std::string r = send(m);
    EXPECT_EQ(tag(r, "CmdStatus"), c.status) << c.acct;
    EXPECT_EQ(tag(r, "DSIXReturnCode"), c.code) << c.acct;
  }
  // Queued outcomes are used in the order they were added, one for each transaction. The same
  // default sale is sent three times, yet the third is approved and not called a duplicate, since
  // the time-out and the decline before it were not journalled.
  sim::queueOutcome(DSIClientX::state(dir), sim::Outcome::Timeout);
  sim::queueOutcome(DSIClientX::state(dir), sim::Outcome::Declined);
  EXPECT_EQ(send(Msg{}), "");
  EXPECT_EQ(tag(send(Msg{}), "CmdStatus"), "Declined");
  EXPECT_EQ(tag(send(Msg{}), "CmdStatus"), "Approved");
  EXPECT_TRUE(journal(dir).size() == 1U) << "only the approval is journalled";
}

TEST_F(DsiClientTest, NoServerWhenTheHostsAreOffLine) {
  // One control is kept throughout, to show that ServerIPConfig can be repeated and that each call
  // judges the hosts and the off-line setting afresh.
  DSIClientX c(dir);
  EXPECT_EQ(tag(c.ServerIPConfig("a.offline;b.offline", 0), "CmdStatus"), "Error");
  EXPECT_EQ(tag(c.ServerIPConfig(";", 0), "CmdStatus"), "Error");
  // After a failed configuration the control still replies, with an error status, unlike a
  // time-out, which gives empty text.
  EXPECT_EQ(tag(c.ProcessTransaction(Msg{}.text(), 1, "", ""), "CmdStatus"), "Error");
  // The setting is written to the state file by other code, and the control already in use must
  // notice it even though the host name is a live one.
  sim::setOffline(DSIClientX::state(dir), true);
  EXPECT_EQ(tag(c.ServerIPConfig("credit1.example", 0), "CmdStatus"), "Error");
  sim::setOffline(DSIClientX::state(dir), false);
  EXPECT_EQ(tag(c.ServerIPConfig("credit1.example", 0), "CmdStatus"), "Success");
}

TEST_F(DsiClientTest, GiftCardIssueRedeemPartialApprovalAndVoids) {
  // One card is followed through its life, and each step relies on the balance left by the one
  // before: 30.00 issued, 0.00 after the partial sale, 30.00 after its void, 35.50 after the
  // reload, 30.00 after that void, and finally not issued.
  Msg g;
  g.type = "PrePaid";
  g.acct = "6050110000001234";
  g.exp = "";
  g.code = "Balance";
  g.amount = "";
  EXPECT_EQ(tag(send(g), "TextResponse"), "CARD NOT ACTIVE");
  g.code = "Issue";
  g.amount = "30.00";
  const std::string issued = send(g);
  EXPECT_EQ(tag(issued, "Balance"), "30.00");
  EXPECT_EQ(tag(send(g), "TextResponse"), "CARD ALREADY ACTIVE");

  g.code = "Sale";
  g.amount = "50.00";
  EXPECT_EQ(tag(send(g), "TextResponse"), "INSUFFICIENT FUNDS");
  g.code = "NoNSFSale";
  const std::string partial = send(g);
  EXPECT_EQ(tag(partial, "CmdStatus"), "Approved");
  EXPECT_EQ(tag(partial, "Purchase"), "50.00");
  EXPECT_EQ(tag(partial, "Authorize"), "30.00");
  EXPECT_EQ(tag(partial, "Balance"), "0.00");
  EXPECT_EQ(giftBalance(dir, g.acct), 0);
  // With nothing left there is no part to approve, so NoNSFSale declines instead of authorising
  // 0.00.
  EXPECT_EQ(tag(send(g), "TextResponse"), "INSUFFICIENT FUNDS");

  g.code = "VoidSale";
  g.ref = tag(partial, "RefNo");
  // The void carries the 30.00 that was authorised, not the 50.00 that was asked for.
  g.amount = "30.00";
  EXPECT_EQ(tag(send(g), "Balance"), "30.00");
  g.code = "Reload";
  g.ref = "";
  g.amount = "5.50";
  const std::string reload = send(g);
  EXPECT_EQ(tag(reload, "Balance"), "35.50");
  g.code = "VoidReload";
  g.ref = tag(reload, "RefNo");
  EXPECT_EQ(tag(send(g), "Balance"), "30.00");
  g.code = "VoidIssue";
  // The reference is that of the first step. The reload has been reversed by now, so the balance
  // is again exactly the 30.00 issued and the void can take all of it back.
  g.ref = tag(issued, "RefNo");
  g.amount = "30.00";
  EXPECT_EQ(tag(send(g), "CmdStatus"), "Approved");
  EXPECT_EQ(giftBalance(dir, g.acct), -1) << "a voided issue leaves the card not issued";
}

TEST_F(DsiClientTest, SwipedTrackTwoAndMarkupInValues) {
  Msg m;
  // With a track the message holds no AcctNo, so the approval shows that the card was found in the
  // track itself.
  m.track2 = "4111111111111111=29121010000000000000";
  m.invoice = "A&amp;B &lt;1&gt;";
  const std::string r = send(m);
  EXPECT_EQ(tag(r, "CmdStatus"), "Approved");
  EXPECT_EQ(tag(r, "InvoiceNo"), "A&amp;B &lt;1&gt;") << "read as A&B <1> and escaped again";
  EXPECT_EQ(journal(dir).at(0).invoiceNo, "A&B <1>");
  Msg bad;
  // Msg does not escape values, so this breaks the whole document and not just the invoice number.
  bad.invoice = "<x";
  EXPECT_EQ(tag(send(bad), "CmdStatus"), "Error") << "unescaped markup is not XML";
}

// The batch gets a 25.00 sale, a 5.25 return and a second sale that is voided. Neither that sale
// nor its void counts, which leaves 2 items and a net of 25.00 - 5.25 = 19.75.
TEST_F(DsiClientTest, BatchSummaryAndCloseAgreeWithTheJournal) {
  ASSERT_EQ(tag(send(Msg{}), "CmdStatus"), "Approved");
  Msg ret;
  ret.code = "Return";
  ret.amount = "5.25";
  const std::string returned = send(ret);
  ASSERT_EQ(tag(returned, "CmdStatus"), "Approved");
  Msg voided;
  // A different invoice number keeps this sale from being declined as a duplicate of the first.
  voided.invoice = "1003";
  const std::string v = send(voided);
  voided.code = "VoidSale";
  voided.ref = tag(v, "RefNo");
  ASSERT_EQ(tag(send(voided), "CmdStatus"), "Approved");

  const std::string s = admin("\t\t<TranCode>BatchSummary</TranCode>\r\n");
  EXPECT_EQ(tag(s, "BatchNo"), "1");
  EXPECT_EQ(tag(s, "BatchItemCount"), "2");
  EXPECT_EQ(tag(s, "NetBatchTotal"), "19.75");
  EXPECT_EQ(tag(s, "CreditPurchaseCount"), "1");
  EXPECT_EQ(tag(s, "CreditPurchaseAmount"), "25.00");
  EXPECT_EQ(tag(s, "CreditReturnAmount"), "5.25");

  // Sends every figure correctly except possibly the net total, so that value alone decides
  // whether the close succeeds.
  auto close = [&](const std::string& net) {
    return admin(
        "\t\t<TranCode>BatchClose</TranCode>\r\n\t\t<BatchNo>1</BatchNo>\r\n\t\t<BatchItemCount>2</BatchItemCount>\r\n"
        "\t\t<NetBatchTotal>" + net + "</NetBatchTotal>\r\n\t\t<CreditPurchaseCount>1</CreditPurchaseCount>\r\n"
        "\t\t<CreditPurchaseAmount>25.00</CreditPurchaseAmount>\r\n\t\t<CreditReturnCount>1</CreditReturnCount>\r\n"
        "\t\t<CreditReturnAmount>5.25</CreditReturnAmount>\r\n\t\t<DebitPurchaseCount>0</DebitPurchaseCount>\r\n"
        "\t\t<DebitPurchaseAmount>0.00</DebitPurchaseAmount>\r\n\t\t<DebitReturnCount>0</DebitReturnCount>\r\n"
        "\t\t<DebitReturnAmount>0.00</DebitReturnAmount>\r\n");
  };
  // A refused close must leave the batch open and unchanged, as the next attempt sends the same
  // other figures and succeeds.
  EXPECT_EQ(tag(close("19.70"), "CmdStatus"), "Batch Totals Mismatch");
  // The signed, zero-padded form is accepted, so totals are compared as amounts and not as text.
  EXPECT_EQ(tag(close("+019.75"), "CmdStatus"), "Success");
  EXPECT_EQ(openBatch(dir), 2);
  const std::string empty = admin("\t\t<TranCode>BatchSummary</TranCode>\r\n");
  EXPECT_EQ(tag(empty, "BatchItemCount"), "0");
  EXPECT_EQ(tag(empty, "NetBatchTotal"), "0.00");
  // The amount is still the return's 5.25 and it was never voided, so only the closed batch can be
  // the reason for the decline.
  ret.code = "VoidReturn";
  ret.ref = tag(returned, "RefNo");
  EXPECT_EQ(tag(send(ret), "CmdStatus"), "Declined") << "a closed batch's transactions cannot be voided";
}

}  // namespace
}  // namespace crv::cards
