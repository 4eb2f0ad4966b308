// A card charge approved while the session's worker is killed: the real card payment form and
// the real first processor against the simulated processor kept in the company's folder, the
// session a forked process killed with SIGKILL at the approval window. Whatever the next
// session's hub finds, the processor's sale must be owned by a saved receipt or reversed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/components/cards/dsiclientx.h"
#include "platform/components/crypto/keys.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/desencryption.h"
#include "platform/ui/script.h"
#include "receipts/tests/receipt_company.h"

namespace {

using namespace crv;
using namespace crv::ui;
using crvtest::openNewInvoiceReceipt;
using crvtest::runHub;

class CardKill {
 public:
  explicit CardKill(const std::string& url = "") : co(url), url_(url.empty() ? co.company.url() : url) {
    crypto::createKeyFile(co.company.file("Company.key"));
    forgetCardKey();
    exec("UPDATE \"SYSTEMS\" SET \"MERCHANTNO\" = '88430001', \"CreditCardSystem\" = 1");
    PUTINI("Quillon Corvane", "Merchant User Name", "CLERK1", co.company.file("TempValues.tps"));
    GLO.SERIAL = "SER01";
  }
  ~CardKill() {
    forgetCardKey();
    GLO.SERIAL = "";
  }

  std::int64_t count(const std::string& table, const std::string& where = "") {
    auto c = open();
    std::string sql = "SELECT count(*) FROM " + c->dialect().quote(table);
    if (!where.empty()) sql += " WHERE " + where;
    return c->queryInt(sql).value_or(-1);
  }

  // A new invoice receipt of 240 charged to a card; the session is killed while the
  // processor's approval is on the screen.
  void killAtTheApprovalWindow() {
    co.invoice(Decimal(240));
    db::closeConnection();  // the session opens its own
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t worker = ::fork();
    ASSERT_GE(worker, 0);
    if (worker == 0) {
      ::close(ready[0]);
      Script s;
      openNewInvoiceReceipt(s)
          .type("?EnteredCustomer", "1")
          .type("?ARRB:Amount", "240.00")
          .press("?CreditCard")
          .expectWindow("Adding a Payment")
          .type("?MOD:CardNumber", "4111111111111111")
          .type("?MOD:ExpirationMonth", "05")
          .type("?MOD:ExpirationYear", "29")
          .press("?OK")
          .expectWindow("Credit Card Approval")
          .run([&] {
            const char at = 'A';
            (void)!::write(ready[1], &at, 1);
            for (;;) ::pause();  // the approval stays on the screen until the worker dies
          });
      runHub(s);
      ::_exit(3);
    }
    ::close(ready[1]);
    char at = 0;
    const bool reached = ::read(ready[0], &at, 1) == 1;
    ::close(ready[0]);
    ::kill(worker, SIGKILL);
    int status = 0;
    ::waitpid(worker, &status, 0);
    ASSERT_TRUE(reached) << "the session never reached the approval window";
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto sold = cards::journal(co.company.dir());
    ASSERT_EQ(sold.size(), 1u);
    ASSERT_EQ(sold[0].tranCode, "Sale") << "the processor holds the approved sale";
  }

  // The next session opens the receipts hub and closes it.
  void nextSessionOpensTheHub() {
    Script s;
    s.expectWindow("Receipts Entry").press("?CLOSE");
    runHub(s);
  }

  void expectOwnedOrReversed() {
    const auto j = cards::journal(co.company.dir());
    ASSERT_FALSE(j.empty());
    const bool reversed = j.size() == 2 && j[1].tranCode == "VoidSale" && j[1].cents == 24000;
    const bool owned = count("CSAUTHB", "\"ReceiptID\" IN (SELECT \"ReceiptNumber\" FROM \"ARRCPTB\" WHERE \"EnteredBy\" = '' "
                                        "AND \"Amount\" = 240 AND \"CustomerID\" = 1)") == 1;
    EXPECT_TRUE(reversed != owned) << "the sale is neither reversed nor owned by a saved receipt (journal: " << j.size()
                                   << " entries)";
    if (reversed) {
      EXPECT_EQ(count("CSAUTHB"), 0) << "the reversed row goes";
      EXPECT_EQ(count("CSHEADB"), 0) << "the queue is empty again";
    }
    EXPECT_EQ(count("ARRCPTB", "\"EnteredBy\" <> ''"), 0) << "the receipt the killed session left half entered";
    EXPECT_EQ(count("ARRCPTB", "\"CustomerID\" = 0"), 0) << "a blank receipt in the batch";
  }

  crvtest::ReceiptCompany co;

 private:
  std::unique_ptr<db::Connection> open() {
    db::Error err;
    auto c = db::Connection::open(url_, &err);
    if (!c) throw std::runtime_error(err.text);
    return c;
  }
  void exec(const std::string& sql) {
    auto c = open();
    if (!c->exec(sql)) throw std::runtime_error(sql + ": " + c->lastError().detail);
  }
  std::string url_;
};

TEST(CardKillTest, AChargeApprovedAsTheWorkerIsKilledIsReversedByTheNextHub) {
  CardKill k;
  k.killAtTheApprovalWindow();
  k.nextSessionOpensTheHub();
  k.expectOwnedOrReversed();
}

// New receipt forms left open by sessions that ended: one killed, one that ended on its own
// (a sign-out, a closed browser), while a live session still enters its own. The hub removes
// the two leftovers and keeps the live one's receipt.
TEST(CardKillTest, NewReceiptsLeftByEndedSessionsGoWithTheHubsUpkeep) {
  CardKill k;
  k.co.invoice(Decimal(100));
  db::closeConnection();
  for (const bool killed : {true, false}) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t worker = ::fork();
    ASSERT_GE(worker, 0);
    if (worker == 0) {
      ::close(ready[0]);
      Script s;
      openNewInvoiceReceipt(s).run([&] {
        const char at = 'R';
        (void)!::write(ready[1], &at, 1);
        if (killed)
          for (;;) ::pause();
        ::_exit(0);  // the session ends with the form open
      });
      runHub(s);
      ::_exit(3);
    }
    ::close(ready[1]);
    char at = 0;
    const bool reached = ::read(ready[0], &at, 1) == 1;
    ::close(ready[0]);
    if (killed) ::kill(worker, SIGKILL);
    ::waitpid(worker, nullptr, 0);
    ASSERT_TRUE(reached);
  }
  // The second session's hub already removed what the killed one left.
  ASSERT_EQ(k.count("ARRCPTB", "\"CustomerID\" = 0"), 1) << "the session that ended left its receipt";
  Script s;
  openNewInvoiceReceipt(s)
      .run([&] { EXPECT_EQ(k.count("ARRCPTB"), 1) << "only this session's new receipt is left"; })
      .press("?Cancel")
      .expectWindow("Receipts Entry")
      .press("?CLOSE");
  runHub(s);
  EXPECT_EQ(k.count("ARRCPTB"), 0);
  EXPECT_EQ(k.count("ARINV", "\"CurrentReceipt\" <> 0"), 0);
}

// The same on the PostgreSQL server the tests start (a schema of its own).
TEST(CardKillPostgres, AChargeApprovedAsTheWorkerIsKilledIsReversedByTheNextHub) {
  const char* base = std::getenv("CRV_PG_URL");
  ASSERT_TRUE(base && *base) << "CRV_PG_URL is not set: run through ctest, which starts the server";
  const std::string schema = "cardkill_" + std::to_string(::getpid());
  db::Error err;
  auto admin = db::Connection::open(base, &err);
  ASSERT_TRUE(admin) << err.text;
  ASSERT_TRUE(admin->exec("CREATE SCHEMA " + admin->dialect().quote(schema)));
  const std::string b = base;
  {
    CardKill k(b + (b.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema);
    k.killAtTheApprovalWindow();
    k.nextSessionOpensTheHub();
    k.expectOwnedOrReversed();
  }
  admin->exec("DROP SCHEMA IF EXISTS " + admin->dialect().quote(schema) + " CASCADE");
}

}  // namespace
