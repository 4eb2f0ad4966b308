// Keyed access on both engines: key orders, walks across batches, reads and writes with
// their outcomes, numbering, transactions, and other processes at the same rows.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include "platform/db/connections.h"
#include "platform/db/tests/access_fixture.h"
#include "platform/runtime/heldcheck.h"
#include "platform/runtime/threads.h"

namespace kt {
namespace {

// Written as procedures are: the runtime's names come with crv.
using namespace crv;
using db::Connection;
using db::Dialect;

// Every row of a walk, as "Name" texts.
std::vector<std::string> walkNames(bool forward) {
  std::vector<std::string> out;
  while (forward ? NEXT(KTCUST) : PREVIOUS(KTCUST)) out.push_back(KTC.Name.clip());
  EXPECT_EQ(ERRORCODE(), Err::RecordNotAvailable);
  return out;
}

TEST_P(AccessTest, KeyOrdersFollowTheirParts) {
  ASSERT_TRUE(OPEN(KTCUST));
  // City ascending, then balance descending; equal cities and balances in the order added.
  addCustomer("c1", "Oslo", 1, "10");
  addCustomer("c2", "Bergen", 1, "5");
  addCustomer("c3", "Oslo", 1, "30");
  addCustomer("c4", "Bergen", 1, "5");
  addCustomer("c5", "Oslo", 1, "-1");
  addCustomer("c6", "", 1, "0");
  ASSERT_TRUE(SET(KTC.KEYCITY));
  EXPECT_EQ(walkNames(true), (std::vector<std::string>{"c6", "c2", "c4", "c3", "c1", "c5"}));
  ASSERT_TRUE(SET(KTC.KEYCITY));
  EXPECT_EQ(walkNames(false), (std::vector<std::string>{"c5", "c1", "c3", "c4", "c2", "c6"}));

  // From the buffer's values: the first row at or after Oslo/20 (balance descends), the last
  // row at or before it going back.
  CLEAR(KTC);
  KTC.City = "Oslo";
  KTC.Balance = 20;
  ASSERT_TRUE(SET(KTC.KEYCITY, KTC.KEYCITY));
  EXPECT_EQ(walkNames(true), (std::vector<std::string>{"c1", "c5"}));
  KTC.City = "Oslo";
  KTC.Balance = 20;
  ASSERT_TRUE(SET(KTC.KEYCITY, KTC.KEYCITY));
  EXPECT_EQ(walkNames(false), (std::vector<std::string>{"c3", "c4", "c2", "c6"}));

  // File order is the order rows were added.
  ASSERT_TRUE(SET(KTCUST));
  EXPECT_EQ(walkNames(true), (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5", "c6"}));
}

TEST_P(AccessTest, CaseAndTrailingBlanksDoNotCount) {
  ASSERT_TRUE(OPEN(KTCUST));
  ASSERT_TRUE(OPEN(KTINV));
  const auto smith = addCustomer("smith");
  addCustomer("Adams");
  const auto padded = addCustomer("SMITH   ");
  addCustomer("Smithers");
  ASSERT_TRUE(SET(KTC.KEYNAME));
  EXPECT_EQ(walkNames(true), (std::vector<std::string>{"Adams", "smith", "SMITH", "Smithers"}));

  // Text is stored clipped, so a padded value finds the same rows.
  EXPECT_EQ(raw().queryInt("SELECT length(\"Name\") FROM \"KTCUST\" WHERE \"CustomerID\" = ?", {padded}), 5);
  CLEAR(KTC);
  KTC.Name = "SMITH ";
  KTC.CustomerID = smith;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYNAME));
  EXPECT_EQ(KTC.Name, "smith");
  KTC.Name = "smith";
  KTC.CustomerID = padded;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYNAME));
  EXPECT_EQ(KTC.Name, "SMITH");
  // From "sMiTh" on, in the key's order.
  CLEAR(KTC);
  KTC.Name = "sMiTh";
  ASSERT_TRUE(SET(KTC.KEYNAME, KTC.KEYNAME));
  EXPECT_EQ(walkNames(true), (std::vector<std::string>{"smith", "SMITH", "Smithers"}));

  // A case-insensitive unique key refuses the same text in another case; an "opt" key
  // leaves blank values out altogether.
  struct Case {
    const char* number;
    bool added;
  };
  const Case cases[] = {{"a-1", true}, {"A-1", false}, {"a-1   ", false}, {"", true}, {"", true}, {"a-2", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    CLEAR(KTI);
    KTI.Number = c.number;
    EXPECT_EQ(ADD(KTINV), c.added);
    if (!c.added) {
      EXPECT_EQ(ERRORCODE(), Err::DuplicateKey);
      EXPECT_EQ(ERRORKEY(), "KTI:KEYNUMBER");
      EXPECT_EQ(ERRORFILE(), "KTINV");
    }
  }
  EXPECT_EQ(RECORDS(KTINV), 4);
  EXPECT_EQ(RECORDS(KTI.KEYNUMBER), 2);
}

TEST_P(AccessTest, WalksCrossBatchesInBothDirections) {
  ASSERT_TRUE(OPEN(KTCUST));
  constexpr int kRows = 700;  // several batches, the last one partial
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  for (int i = 0; i < kRows; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%04d", (i * 7919) % kRows);  // added out of order
    addCustomer(name);
  }
  ASSERT_TRUE(COMMIT());
  std::vector<std::string> expected;
  for (int i = 0; i < kRows; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%04d", i);
    expected.push_back(name);
  }
  ASSERT_TRUE(SET(KTC.KEYNAME));
  EXPECT_EQ(walkNames(true), expected);
  // NEXT past the end stays at the end; PREVIOUS from there reads the last row.
  EXPECT_FALSE(NEXT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::RecordNotAvailable);
  ASSERT_TRUE(PREVIOUS(KTCUST));
  EXPECT_EQ(KTC.Name, expected.back());

  ASSERT_TRUE(SET(KTC.KEYNAME));
  std::vector<std::string> back = walkNames(false);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, expected);

  // Turning round in the middle reads the rows on the other side of the current one.
  KTC.Name = "n0300";
  KTC.CustomerID = 0;
  ASSERT_TRUE(SET(KTC.KEYNAME, KTC.KEYNAME));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(NEXT(KTCUST));
  EXPECT_EQ(KTC.Name, "n0399");
  ASSERT_TRUE(PREVIOUS(KTCUST));
  EXPECT_EQ(KTC.Name, "n0398");
  ASSERT_TRUE(NEXT(KTCUST));
  EXPECT_EQ(KTC.Name, "n0399");

  // CLEAR to the lowest or highest value positions before the first or after the last row.
  CLEAR(KTC, 1);
  ASSERT_TRUE(SET(KTC.KEYNAME, KTC.KEYNAME));
  ASSERT_TRUE(PREVIOUS(KTCUST));
  EXPECT_EQ(KTC.Name, expected.back());
  CLEAR(KTC, -1);
  ASSERT_TRUE(SET(KTC.KEYNAME, KTC.KEYNAME));
  ASSERT_TRUE(NEXT(KTCUST));
  EXPECT_EQ(KTC.Name, expected.front());

  // RESET resumes at a remembered row.
  CLEAR(KTC);
  KTC.Name = "n0500";
  ASSERT_TRUE(SET(KTC.KEYNAME, KTC.KEYNAME));
  ASSERT_TRUE(NEXT(KTCUST));
  const std::int64_t at = POSITION(KTCUST);
  ASSERT_TRUE(SET(KTC.KEYID));
  ASSERT_TRUE(NEXT(KTCUST));
  ASSERT_TRUE(RESET(KTC.KEYNAME, at));
  ASSERT_TRUE(NEXT(KTCUST));
  EXPECT_EQ(KTC.Name, "n0500");
  ASSERT_TRUE(NEXT(KTCUST));
  EXPECT_EQ(KTC.Name, "n0501");
}

TEST_P(AccessTest, ReadsAndWritesReportTheirOutcomes) {
  // A closed file refuses everything.
  EXPECT_FALSE(NEXT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::FileNotOpen);
  EXPECT_FALSE(ADD(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::FileNotOpen);
  ASSERT_TRUE(OPEN(KTCUST));
  EXPECT_FALSE(OPEN(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::FileAlreadyOpen);

  // Nothing read yet.
  EXPECT_FALSE(PUT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::RecordNotFound);
  const auto a = addCustomer("Alpha", "", 1, "0", "555-1");
  const auto b = addCustomer("Beta", "", 1, "0", "555-2");

  CLEAR(KTC);
  KTC.CustomerID = b;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
  EXPECT_EQ(KTC.Name, "Beta");
  const std::int64_t beta = POSITION(KTCUST);
  EXPECT_GT(beta, 0);
  KTC.Balance = Decimal::fromText("12.34");
  ASSERT_TRUE(PUT(KTCUST));
  KTC.Balance = 0;
  ASSERT_TRUE(REGET(KTCUST));
  EXPECT_EQ(KTC.Balance, Decimal::fromText("12.34"));

  // PUT that would duplicate a unique key: 40, the row unchanged.
  KTC.Phone = "555-1 ";
  EXPECT_FALSE(PUT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::DuplicateKey);
  EXPECT_EQ(ERRORKEY(), "KTC:KEYPHONE");
  EXPECT_TRUE(DUPLICATE(KTC.KEYPHONE));
  ASSERT_TRUE(REGET(KTCUST));
  EXPECT_EQ(KTC.Phone, "555-2");
  EXPECT_FALSE(DUPLICATE(KTC.KEYPHONE)) << "its own value is no duplicate";

  // A failed GET leaves nothing to PUT; a walk that ran off the end neither.
  KTC.CustomerID = 999;
  EXPECT_FALSE(GET(KTCUST, KTC.KEYID));
  EXPECT_EQ(ERRORCODE(), Err::RecordNotFound);
  EXPECT_FALSE(PUT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::RecordNotFound);
  ASSERT_TRUE(SET(KTC.KEYID));
  while (NEXT(KTCUST)) {
  }
  EXPECT_FALSE(PUT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::RecordNotAvailable);
  EXPECT_FALSE(DELETE(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::RecordNotAvailable);

  // By position; DELETE; the row is gone for everything after.
  ASSERT_TRUE(GET(KTCUST, beta));
  EXPECT_EQ(KTC.CustomerID, b);
  ASSERT_TRUE(DELETE(KTCUST));
  EXPECT_FALSE(PUT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::RecordNotFound);
  EXPECT_FALSE(GET(KTCUST, beta));
  EXPECT_EQ(ERRORCODE(), Err::RecordNotFound);
  EXPECT_EQ(RECORDS(KTCUST), 1);
  KTC.CustomerID = a;
  EXPECT_TRUE(GET(KTCUST, KTC.KEYID));

  ASSERT_TRUE(CLOSE(KTCUST));
  EXPECT_FALSE(CLOSE(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::FileNotOpen);
}

TEST_P(AccessTest, BuffersAndAliasesAreFilesOfTheirOwn) {
  ASSERT_TRUE(OPEN(KTINV));
  ASSERT_TRUE(OPEN(KTINVALIAS));
  for (int c = 1; c <= 3; ++c) {
    for (int i = 0; i < 3; ++i) {
      CLEAR(KTI);
      KTI.CustomerID = c;
      ASSERT_TRUE(ADD(KTINV));
    }
  }
  // The alias walks its own key while the table walks another.
  CLEAR(KTI1);
  KTI1.CustomerID = 2;
  ASSERT_TRUE(SET(KTI1.KEYCUSTOMER, KTI1.KEYCUSTOMER));
  ASSERT_TRUE(SET(KTI.KEYINVOICEID));
  std::vector<int> alias, table;
  while (NEXT(KTINVALIAS) && KTI1.CustomerID == 2) {
    alias.push_back(KTI1.InvoiceID);
    ASSERT_TRUE(NEXT(KTINV));
    table.push_back(KTI.InvoiceID);
  }
  EXPECT_EQ(alias, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(table, (std::vector<int>{1, 2, 3}));
  // The buffer stands for its file.
  EXPECT_TRUE(NEXT(KTI));
  EXPECT_EQ(KTI.InvoiceID, 4);
  EXPECT_EQ(POSITION(KTI), POSITION(KTINV));
}

TEST_P(AccessTest, AutoNumbersNeverRepeat) {
  ASSERT_TRUE(OPEN(KTCUST));
  EXPECT_EQ(addCustomer("a"), 1);
  EXPECT_EQ(addCustomer("b"), 2);
  // A row with its own number moves numbering past it; a deleted number is not given again.
  CLEAR(KTC);
  KTC.CustomerID = 10;
  KTC.Name = "ten";
  ASSERT_TRUE(ADD(KTCUST));
  EXPECT_EQ(addCustomer("c"), 11);
  ASSERT_TRUE(DELETE(KTCUST));
  EXPECT_EQ(addCustomer("d"), 12);
  // A number given twice is a duplicate.
  CLEAR(KTC);
  KTC.CustomerID = 12;
  EXPECT_FALSE(ADD(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::DuplicateKey);
  EXPECT_EQ(ERRORKEY(), "KTC:KEYID");

  // Tables sharing a sequence share the numbers, so a row moved from one to the other keeps
  // its id.
  ASSERT_TRUE(OPEN(KTINV));
  ASSERT_TRUE(OPEN(KTINVB));
  CLEAR(KTIB);
  ASSERT_TRUE(ADD(KTINVB));
  EXPECT_EQ(KTIB.InvoiceID, 1);
  CLEAR(KTI);
  ASSERT_TRUE(ADD(KTINV));
  EXPECT_EQ(KTI.InvoiceID, 2);
  CLEAR(KTIB);
  ASSERT_TRUE(ADD(KTINVB));
  EXPECT_EQ(KTIB.InvoiceID, 3);
  deepAssign(KTI, KTIB);
  ASSERT_TRUE(ADD(KTINV)) << "posting keeps the batch row's id";
  EXPECT_EQ(KTI.InvoiceID, 3);

  // A key with leading parts numbers within them.
  ASSERT_TRUE(OPEN(KTLINE));
  const std::pair<int, int> lines[] = {{7, 1}, {7, 2}, {8, 1}, {7, 3}};
  for (auto [invoice, expected] : lines) {
    CLEAR(KTL);
    KTL.InvoiceID = invoice;
    ASSERT_TRUE(ADD(KTLINE));
    EXPECT_EQ(KTL.LineNo, expected);
  }

  // A primed number is the row's when it is added, and goes back when it is not.
  std::optional<std::int64_t> primed = primeAutoInc(KTCUST);
  ASSERT_TRUE(primed.has_value());
  EXPECT_EQ(*primed, 13);
  EXPECT_EQ(KTC.CustomerID, 13);
  ASSERT_TRUE(cancelAutoInc(KTCUST));
  EXPECT_EQ(KTC.CustomerID, 0);
  EXPECT_EQ(primeAutoInc(KTCUST), 13);
  KTC.Name = "primed";
  ASSERT_TRUE(ADD(KTCUST));
  EXPECT_EQ(KTC.CustomerID, 13);
  EXPECT_EQ(addCustomer("after"), 14);

  // Inside a transaction numbers are taken in blocks; what is left goes back at COMMIT, and
  // everything at ROLLBACK.
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(addCustomer("in a transaction"), 15 + i);
  ASSERT_TRUE(COMMIT());
  EXPECT_EQ(addCustomer("no gap"), 35);
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  for (int i = 0; i < 20; ++i) addCustomer("rolled back");
  ASSERT_TRUE(ROLLBACK());
  EXPECT_EQ(addCustomer("given back"), 36);
}

TEST_P(AccessTest, TransactionsAreAllOrNothing) {
  ASSERT_TRUE(OPEN(KTCUST));
  const auto id = addCustomer("keep");
  KTC.CustomerID = id;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYID));

  ASSERT_TRUE(LOGOUT(2, KTCUST));
  EXPECT_FALSE(LOGOUT(2, KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::LogoutActive);
  KTC.Name = "changed in a transaction";
  ASSERT_TRUE(PUT(KTCUST));
  for (int i = 0; i < 3; ++i) addCustomer("gone " + std::to_string(i));
  ASSERT_TRUE(ROLLBACK());
  EXPECT_EQ(count("KTCUST"), 1);
  EXPECT_FALSE(PUT(KTCUST)) << "the row added in the rolled-back transaction is gone";

  // The row put in the rolled-back transaction is as it was, and can be put again.
  KTC.CustomerID = id;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
  EXPECT_EQ(KTC.Name, "keep");
  ASSERT_TRUE(LOGOUT(2, KTCUST));
  KTC.Name = "changed";
  ASSERT_TRUE(PUT(KTCUST));
  ASSERT_TRUE(ROLLBACK());
  KTC.Name = "changed after the rollback";
  EXPECT_TRUE(PUT(KTCUST)) << ERRORCODE();

  ASSERT_TRUE(LOGOUT(2, KTCUST));
  addCustomer("committed");
  ASSERT_TRUE(COMMIT());
  EXPECT_EQ(count("KTCUST"), 2);
  EXPECT_FALSE(COMMIT());
  EXPECT_EQ(ERRORCODE(), Err::TransactionFailed);
}

// What the window layer asks before it waits for a person: the write transaction open now and
// what it was begun over, and nothing once it has ended, however it ended. A transaction
// begun on the connection itself (a test's or the platform's own) is not one the program's
// writes go through, whatever an earlier one held.
TEST_P(AccessTest, TheHeldWriteCheckNamesOnlyTheTransactionOpenNow) {
  crv::checkHeldForWork();
  ASSERT_TRUE(OPEN(KTCUST));
  EXPECT_EQ(crv::heldForWork(), "");
  ASSERT_TRUE(LOGOUT(2, KTCUST));
  EXPECT_EQ(crv::heldForWork(), "a write transaction over KTCUST");
  ASSERT_TRUE(COMMIT());
  EXPECT_EQ(crv::heldForWork(), "");
  ASSERT_TRUE(LOGOUT(2, KTCUST));
  ASSERT_TRUE(ROLLBACK());
  EXPECT_EQ(crv::heldForWork(), "");

  ASSERT_TRUE(crv::db::connection()->begin(2));
  EXPECT_EQ(crv::heldForWork(), "") << "not the committed transaction before it";
  crv::db::connection()->rollback();
}

// What a posting run writes many rows at a time: rows numbered as ADD numbers them, then the
// entry rows it posted deleted together, all or nothing.
// A run that knows how many rows it adds takes their numbers in one go: its adds use them in
// order, those it did not use go back at COMMIT, and a rollback gives back all of them.
TEST_P(AccessTest, NumbersTakenTogetherServeTheAddsAndTheUnusedGoBack) {
  ASSERT_TRUE(OPEN(KTCUST));
  EXPECT_EQ(addCustomer("before"), 1);
  EXPECT_TRUE(db::reserveAutoInc(KTCUST, 5));  // outside a transaction: nothing taken
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  ASSERT_TRUE(db::reserveAutoInc(KTCUST, 4));
  EXPECT_EQ(addCustomer("a"), 2);
  EXPECT_EQ(addCustomer("b"), 3);
  ASSERT_TRUE(COMMIT());
  EXPECT_EQ(addCustomer("after"), 4);
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  ASSERT_TRUE(db::reserveAutoInc(KTCUST, 10));
  EXPECT_EQ(addCustomer("rolled back"), 5);
  ASSERT_TRUE(ROLLBACK());
  EXPECT_EQ(addCustomer("again"), 5);
}

TEST_P(AccessTest, BulkRowsAreNumberedAndDeletedTogether) {
  ASSERT_TRUE(OPEN(KTCUST));
  EXPECT_EQ(addCustomer("before"), 1);
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  {
    db::BulkWriter bulk(KTCUST, 3);
    for (int i = 0; i < 7; ++i) {
      CLEAR(KTC);
      KTC.Name = "bulk " + std::to_string(i);
      ASSERT_TRUE(bulk.add());
      EXPECT_EQ(KTC.CustomerID, 2 + i) << "the buffer shows the row's number";
    }
    ASSERT_TRUE(bulk.finish());
  }
  ASSERT_TRUE(COMMIT());
  EXPECT_EQ(count("KTCUST"), 8);
  EXPECT_EQ(addCustomer("after"), 9);

  std::vector<std::int64_t> positions;
  for (Long id : {2, 4, 6}) {
    CLEAR(KTC);
    KTC.CustomerID = id;
    ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
    positions.push_back(POSITION(KTCUST));
  }
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  ASSERT_TRUE(db::removePositions(KTCUST, positions));
  EXPECT_FALSE(PUT(KTCUST)) << "the buffer's row is gone";
  ASSERT_TRUE(COMMIT());
  EXPECT_EQ(count("KTCUST"), 6);

  // One of them gone already: refused, and the transaction gives the others back.
  positions.push_back(positions.front());
  CLEAR(KTC);
  KTC.CustomerID = 3;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
  const std::vector<std::int64_t> some = {POSITION(KTCUST), positions.front()};
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  EXPECT_FALSE(db::removePositions(KTCUST, some));
  EXPECT_EQ(ERRORCODE(), Err::RecordNotFound);
  ASSERT_TRUE(ROLLBACK());
  EXPECT_EQ(count("KTCUST"), 6);
}

TEST_P(AccessTest, LogoutThatCannotStartLetsNothingThrough) {
  ASSERT_TRUE(OPEN(KTCUST));
  Pipe ready, release;
  pid_t child = spawn("hold", url_, ready.fd[1], 0, release.fd[0]);
  ready.closeWrite();
  release.closeRead();
  ASSERT_TRUE(ready.awaitSignal());

  EXPECT_FALSE(LOGOUT(1, KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::TransactionFailed);
  CLEAR(KTC);
  KTC.Name = "must not be written alone";
  EXPECT_FALSE(ADD(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::TransactionFailed);
  EXPECT_FALSE(COMMIT());

  release.closeWrite();
  EXPECT_EQ(waitExit(child), 0);
  EXPECT_EQ(count("KTCUST"), 0);
  // COMMIT (or ROLLBACK) ends the refusal.
  EXPECT_TRUE(ADD(KTCUST));
  EXPECT_EQ(count("KTCUST"), 1);
}

TEST_P(AccessTest, AProcessKilledInsideATransactionLeavesNothing) {
  ASSERT_TRUE(OPEN(KTCUST));
  addCustomer("before");
  Pipe ready;
  pid_t child = spawn("crash", url_, ready.fd[1], 5);
  ready.closeWrite();
  ASSERT_TRUE(ready.awaitSignal()) << "the child wrote its rows";
  kill(child, SIGKILL);
  EXPECT_EQ(waitExit(child), 128 + SIGKILL);
  EXPECT_EQ(count("KTCUST"), 1);
  // The database takes writes again at once.
  EXPECT_NE(addCustomer("after"), 0);
  EXPECT_EQ(count("KTCUST"), 2);
}

TEST_P(AccessTest, PutOfARowChangedByAnotherUserIsRefused) {
  ASSERT_TRUE(OPEN(KTCUST));
  const auto id = addCustomer("original");
  KTC.CustomerID = id;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
  EXPECT_EQ(waitExit(spawn("change", url_, -1, id)), 0);

  KTC.Name = "mine";
  EXPECT_FALSE(PUT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::RecordChanged);
  ASSERT_TRUE(REGET(KTCUST));
  EXPECT_EQ(KTC.Name, "Changed by another user");
  KTC.Name = "mine after reading theirs";
  EXPECT_TRUE(PUT(KTCUST));

  // A row deleted by another user: nothing to put.
  raw().execute("DELETE FROM \"KTCUST\"");
  KTC.Name = "again";
  EXPECT_FALSE(PUT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::RecordNotFound);
}

// PUT writes the columns the buffer changed since the row was read, so a column another
// writer set without going through the row's version (a set-based run's SQL) stays as it
// set it; the version is still checked and moved on every PUT.
TEST_P(AccessTest, PutWritesOnlyTheColumnsItChanged) {
  ASSERT_TRUE(OPEN(KTCUST));
  const auto id = addCustomer("original", "Oslo", 1, "10.00", "555");
  auto rowIs = [&](const char* name, const char* city, const char* phone, std::int64_t version) {
    return raw().queryInt("SELECT count(*) FROM \"KTCUST\" WHERE \"CustomerID\" = ? AND \"Name\" = ? AND "
                          "\"City\" = ? AND \"Phone\" = ? AND crv_version = ?",
                          {db::Param(std::int64_t{id}), db::Param(name), db::Param(city), db::Param(phone),
                           db::Param(version)}) == 1;
  };
  KTC.CustomerID = id;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
  ASSERT_TRUE(raw().execute("UPDATE \"KTCUST\" SET \"City\" = 'Bergen' WHERE \"CustomerID\" = ?",
                            {db::Param(std::int64_t{id})}));
  KTC.Name = "mine";
  ASSERT_TRUE(PUT(KTCUST)) << ERRORCODE();
  EXPECT_TRUE(rowIs("mine", "Bergen", "555", 2));

  // Written twice from one read: the second PUT compares with what the first wrote.
  KTC.Phone = "777";
  ASSERT_TRUE(PUT(KTCUST)) << ERRORCODE();
  EXPECT_TRUE(rowIs("mine", "Bergen", "777", 3));

  // Another user's PUT of a column this one leaves alone still refuses this one's write.
  EXPECT_EQ(waitExit(spawn("change", url_, -1, id)), 0);
  KTC.Phone = "888";
  EXPECT_FALSE(PUT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::RecordChanged);
  EXPECT_TRUE(rowIs("Changed by another user", "Bergen", "777", 4));

  // Nothing changed: the row is written whole, as read, and its version moves.
  ASSERT_TRUE(REGET(KTCUST));
  EXPECT_EQ(KTC.City, "Bergen");
  ASSERT_TRUE(raw().execute("UPDATE \"KTCUST\" SET \"City\" = 'Tromso' WHERE \"CustomerID\" = ?",
                            {db::Param(std::int64_t{id})}));
  ASSERT_TRUE(PUT(KTCUST)) << ERRORCODE();
  EXPECT_TRUE(rowIs("Changed by another user", "Bergen", "777", 5));

  // A rolled-back PUT left the row as it was: the next PUT writes everything that differs
  // from that, not only what changed since the write that was undone.
  ASSERT_TRUE(LOGOUT(2, KTCUST));
  KTC.Name = "undone";
  KTC.City = "Undone";
  ASSERT_TRUE(PUT(KTCUST));
  ASSERT_TRUE(ROLLBACK());
  KTC.Phone = "999";
  ASSERT_TRUE(PUT(KTCUST)) << ERRORCODE();
  EXPECT_TRUE(rowIs("undone", "Undone", "999", 6));

  // Many different sets of changed columns: each row read back is the buffer written.
  for (int i = 1; i < 64; ++i) {
    ASSERT_TRUE(REGET(KTCUST));
    if (i & 1) KTC.Active = static_cast<Byte>(i);
    if (i & 2) KTC.Balance = Decimal(i);
    if (i & 4) KTC.Rate = i / 4.0;
    if (i & 8) KTC.Note = "note " + std::to_string(i);
    if (i & 16) KTC.Aging[1] = Decimal(i * 2);
    if (i & 32) KTC.Opened = 80000 + i;
    ASSERT_TRUE(PUT(KTCUST)) << i << " " << ERRORCODE();
  }
  ASSERT_TRUE(REGET(KTCUST));
  EXPECT_EQ(KTC.Active, 63);
  EXPECT_EQ(KTC.Balance, Decimal(63));
  EXPECT_EQ(KTC.Rate, 63 / 4.0);
  EXPECT_EQ(KTC.Note, "note 63");
  EXPECT_EQ(KTC.Aging[1], Decimal(126));
  EXPECT_EQ(KTC.Opened, 80063);
  EXPECT_TRUE(rowIs("undone", "Undone", "999", 6 + 63));
}

// A keyed walk's row is kept as read for PUT while the walk reads on batch by batch: each
// PUT writes only what it changed, so a column plain SQL set on the row meanwhile stays.
TEST_P(AccessTest, PutInAKeyedWalkWritesOnlyTheColumnsItChanged) {
  ASSERT_TRUE(OPEN(KTCUST));
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  for (int i = 0; i < 60; ++i) addCustomer('w' + std::to_string(100 + i), "Oslo", 1, "1.00", "");
  ASSERT_TRUE(COMMIT());
  ASSERT_TRUE(SET(KTC.KEYID));
  int n = 0;
  while (NEXT(KTCUST)) {
    if (++n % 7 != 0) continue;
    ASSERT_TRUE(raw().execute("UPDATE \"KTCUST\" SET \"City\" = 'Bergen' WHERE \"CustomerID\" = ?",
                              {db::Param(std::int64_t{KTC.CustomerID})}));
    KTC.Note = "walked";
    ASSERT_TRUE(PUT(KTCUST)) << n << " " << ERRORCODE();
    // Written twice from one read, and the version checked each time.
    KTC.Rate = 1.5;
    ASSERT_TRUE(PUT(KTCUST)) << n << " " << ERRORCODE();
  }
  EXPECT_EQ(n, 60);
  EXPECT_EQ(raw().queryInt("SELECT count(*) FROM \"KTCUST\" WHERE \"City\" = 'Bergen' AND \"Note\" = 'walked' AND "
                           "\"Rate\" = 1.5 AND crv_version = 3"),
            8);
  EXPECT_EQ(raw().queryInt("SELECT count(*) FROM \"KTCUST\" WHERE \"City\" = 'Oslo' AND \"Note\" = '' AND "
                           "crv_version = 1"),
            52);

  // Backwards over the same rows: another user's write between the read and the PUT is
  // still refused.
  ASSERT_TRUE(SET(KTC.KEYID));
  ASSERT_TRUE(PREVIOUS(KTCUST));
  const auto last = KTC.CustomerID;
  EXPECT_EQ(waitExit(spawn("change", url_, -1, last)), 0);
  KTC.Note = "mine";
  EXPECT_FALSE(PUT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::RecordChanged);
}

TEST_P(AccessTest, ProcessesNumberingAtOnceNeverShareANumber) {
  ASSERT_TRUE(OPEN(KTCUST));
  addCustomer("first");
  Pipe start;
  std::vector<pid_t> children;
  for (int k = 0; k < 2; ++k) children.push_back(spawn("number", url_, -1, k, start.fd[0]));
  start.closeRead();
  start.closeWrite();  // both go
  for (pid_t c : children) EXPECT_EQ(waitExit(c), 0);
  EXPECT_EQ(count("KTCUST"), 301);
  EXPECT_EQ(raw().queryInt("SELECT count(DISTINCT \"CustomerID\") FROM \"KTCUST\""), 301);
  // The two tables of one sequence: 150 rows each, 300 numbers.
  EXPECT_EQ(raw().queryInt("SELECT count(*) FROM (SELECT \"InvoiceID\" FROM \"KTINV\" UNION "
                           "SELECT \"InvoiceID\" FROM \"KTINVB\") u"),
            300);
}

TEST_P(AccessTest, SchemaGrowsWithTheDeclaration) {
  Connection& c = raw();
  const Dialect& d = c.dialect();
  // The table as an older declaration made it: no Added, no Label.
  ASSERT_TRUE(c.exec("CREATE TABLE \"KTGROW\" (\"crv_rowid\" " +
                     std::string(GetParam() == Engine::SQLite ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                                              : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY") +
                     ", \"crv_version\" " + d.integerType(64) + " NOT NULL DEFAULT 1, \"Code\" " + d.textType() +
                     " NOT NULL DEFAULT '')"))
      << c.lastError().detail;
  ASSERT_TRUE(c.execute("INSERT INTO \"KTGROW\" (\"Code\") VALUES (?)", {"old"}));
  ASSERT_TRUE(OPEN(KTGROW)) << ERROR();
  CLEAR(KTG);
  KTG.Code = "OLD";
  ASSERT_TRUE(GET(KTGROW, KTG.KEYCODE)) << "the case-insensitive key came with the new columns";
  EXPECT_EQ(KTG.Code, "old");
  EXPECT_EQ(KTG.Added, Decimal());
  EXPECT_EQ(KTG.Label, "");
  KTG.Added = Decimal::fromText("1.25");
  KTG.Label = "grown";
  ASSERT_TRUE(PUT(KTGROW));
  ASSERT_TRUE(REGET(KTGROW));
  EXPECT_EQ(KTG.Added, Decimal::fromText("1.25"));
}

// A thread waiting for its user lends its connection: another thread works on with it and
// what was compiled on it, and gives it back when it ends; the first thread's files and its
// place in a walk stay as they were. Inside a transaction the connection stays the thread's.
TEST_P(AccessTest, ThreadsShareAConnectionWhileTheyWait) {
  ASSERT_TRUE(OPEN(KTCUST));
  for (const char* n : {"a", "b", "c"}) addCustomer(n);
  ASSERT_TRUE(SET(KTC.KEYNAME));
  ASSERT_TRUE(NEXT(KTCUST));
  EXPECT_EQ(KTC.Name, "a");
  Connection* mine = db::connection();
  db::releaseConnection();

  Connection* theirs = nullptr;
  std::size_t compiled = 0;
  std::int64_t seen = -1;
  auto other = [&] {
    theirs = db::connection();
    compiled = theirs ? theirs->cacheStats().compiled : 0;
    EXPECT_TRUE(OPEN(KTCUST));  // files of its own
    seen = RECORDS(KTCUST);
    CLOSE(KTCUST);
  };
  std::thread(other).join();
  EXPECT_EQ(theirs, mine);
  EXPECT_GT(compiled, 0u);
  EXPECT_EQ(seen, 3);
  ASSERT_TRUE(NEXT(KTCUST));
  EXPECT_EQ(KTC.Name, "b");
  EXPECT_EQ(db::connection(), mine);

  // Inside a transaction: nothing is lent, and a thread working meanwhile gets a connection of
  // its own that does not see the uncommitted row.
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  addCustomer("d");
  db::releaseConnection();
  std::thread(other).join();
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(db::connection(), mine);
  ASSERT_TRUE(ROLLBACK());
  EXPECT_EQ(RECORDS(KTCUST), 3);
}

// A report walk inside a read snapshot on the thread's connection: it reads one state while
// another thread writes, the connection is not lent meanwhile, nothing it writes gets
// through (neither alone nor in a transaction), and no table is made inside it.
TEST_P(AccessTest, ReadSnapshotReadsOneStateAndLetsNoWriteThrough) {
  ASSERT_TRUE(OPEN(KTCUST));
  for (const char* n : {"a", "b", "c"}) addCustomer(n);
  Connection* mine = db::connection();
  Connection* theirs = nullptr;
  bool added = false;
  {
    db::ReadSnapshot snap(mine);
    ASSERT_TRUE(snap.active());
    EXPECT_FALSE(db::inTransaction()) << "the snapshot is not a transaction of the program's";
    EXPECT_EQ(RECORDS(KTCUST), 3);
    db::releaseConnection();
    std::thread([&] {
      theirs = db::connection();
      EXPECT_TRUE(OPEN(KTCUST));
      CLEAR(KTC);
      KTC.Name = "from another thread";
      added = ADD(KTCUST);
      CLOSE(KTCUST);
    }).join();
    EXPECT_NE(theirs, mine) << "a connection inside a snapshot is not lent";
    EXPECT_TRUE(added) << "others write while the snapshot is open";
    EXPECT_EQ(db::connection(), mine);
    EXPECT_EQ(RECORDS(KTCUST), 3) << "the walk still sees the state it began with";
    ASSERT_TRUE(SET(KTC.KEYNAME));
    std::vector<std::string> names;
    while (NEXT(KTCUST)) names.push_back(KTC.Name.clip());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));

    CLEAR(KTC);
    KTC.Name = "written alone";
    EXPECT_FALSE(ADD(KTCUST));
    EXPECT_NE(ERRORCODE(), 0);
    EXPECT_FALSE(LOGOUT(1, KTCUST));
    EXPECT_EQ(ERRORCODE(), Err::LogoutActive);
    KTC.Name = "written after a refused logout";
    EXPECT_FALSE(ADD(KTCUST));
    EXPECT_EQ(ERRORCODE(), Err::TransactionFailed);
    EXPECT_TRUE(ROLLBACK()) << "the usual clean-up of a refused logout";
    EXPECT_FALSE(OPEN(KTINVB)) << "a table not made yet is not made inside a snapshot";
    EXPECT_NE(ERRORCODE(), 0);
  }
  EXPECT_EQ(RECORDS(KTCUST), 4);
  EXPECT_EQ(count("KTCUST"), 4);
  EXPECT_TRUE(OPEN(KTINVB)) << ERROR();
  ASSERT_TRUE(LOGOUT(1, KTCUST)) << ERROR();
  EXPECT_NE(addCustomer("after the snapshot"), 0);
  ASSERT_TRUE(COMMIT());
  EXPECT_EQ(count("KTCUST"), 5);
}

INSTANTIATE_TEST_SUITE_P(Engines, AccessTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineLabel);

}  // namespace
}  // namespace kt
