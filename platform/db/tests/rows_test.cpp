// The scoped transaction and the reads and writes on own buffers, on both engines: what is
// kept, what is rolled back, and that a procedure's buffers, walks and error state survive.
#include <vector>

#include "platform/db/narrow.h"
#include "platform/db/rows.h"
#include "platform/db/tests/access_fixture.h"
#include "platform/db/transaction.h"

namespace kt {
namespace {

using namespace crv;

using RowsTest = AccessTest;

TEST_P(RowsTest, TransactionKeepsOnlyWhatItCommits) {
  ASSERT_TRUE(OPEN(KTCUST));
  {
    db::Transaction t({KTCUST});
    ASSERT_TRUE(t);
    addCustomer("kept");
    EXPECT_TRUE(t.commit());
  }
  // An early way out rolls back, and the reason for giving up is still there to show.
  auto give_up = [&] {
    db::Transaction t({KTCUST});
    addCustomer("dropped");
    setError(Err::DuplicateKey, "Creates Duplicate Key", "KTCUST");
    return false;
  };
  EXPECT_FALSE(give_up());
  EXPECT_EQ(ERRORCODE(), Err::DuplicateKey);
  EXPECT_FALSE(db::inTransaction());
  EXPECT_EQ(count("KTCUST"), 1);
  // Writes go through again at once.
  EXPECT_NE(addCustomer("after"), 0);
  EXPECT_EQ(count("KTCUST"), 2);
}

TEST_P(RowsTest, NestedScopesJoinAndAFailedPartUndoesTheWhole) {
  ASSERT_TRUE(OPEN(KTCUST));
  auto part = [&](bool succeed) {
    db::Transaction inner({KTCUST});
    EXPECT_TRUE(inner.joined());
    addCustomer("part");
    return succeed && inner.commit();
  };
  {
    db::Transaction outer({KTCUST});
    ASSERT_TRUE(outer);
    addCustomer("outer");
    EXPECT_TRUE(part(true));
    EXPECT_TRUE(outer.commit());
  }
  EXPECT_EQ(count("KTCUST"), 2);
  {
    db::Transaction outer({KTCUST});
    addCustomer("outer again");
    EXPECT_FALSE(part(false));
    EXPECT_TRUE(db::transactionDoomed());
    addCustomer("written after the failed part");
    EXPECT_FALSE(outer.commit());
    EXPECT_EQ(ERRORCODE(), Err::TransactionFailed);
  }
  EXPECT_EQ(count("KTCUST"), 2);
  EXPECT_FALSE(db::transactionDoomed());
  // A hand LOGOUT around a scope that gives up is refused its COMMIT the same way.
  ASSERT_TRUE(LOGOUT(2, KTCUST));
  part(false);
  EXPECT_FALSE(COMMIT());
  EXPECT_EQ(count("KTCUST"), 2);
}

TEST_P(RowsTest, OwnBufferReadsLeaveTheProceduresStateAlone) {
  ASSERT_TRUE(OPEN(KTCUST));
  ASSERT_TRUE(OPEN(KTINV));
  const auto a = addCustomer("Alpha");
  const auto b = addCustomer("Beta");
  for (auto c : {a, a, b}) {
    CLEAR(KTI);
    KTI.CustomerID = c;
    KTI.Amount = 10;
    ASSERT_TRUE(ADD(KTINV));
  }
  // The procedure is half-way through its own walk, with an error it has not read yet.
  ASSERT_TRUE(SET(KTC.KEYNAME));
  ASSERT_TRUE(NEXT(KTCUST));
  ASSERT_EQ(KTC.Name.clip(), "Alpha");
  setError(Err::RecordChanged);

  KTCUST_Rec found;
  db::Read r = db::find(found, &KTCUST_Rec::KEYID, [&](KTCUST_Rec& k) { k.CustomerID = b; });
  EXPECT_TRUE(r);
  EXPECT_EQ(found.Name.clip(), "Beta");
  EXPECT_FALSE(db::exists(&KTCUST_Rec::KEYID, [](KTCUST_Rec& k) { k.CustomerID = 999; }));

  // Nested walks of one table, each on its own buffer: every customer's invoices, and inside
  // that, the whole customer table again.
  std::vector<std::string> seen;
  db::forAll(&KTCUST_Rec::KEYNAME, [&](const KTCUST_Rec& c) {
    int invoices = 0;
    db::forEach(
        &KTINV_Rec::KEYCUSTOMER, [&](KTINV_Rec& k) { k.CustomerID = c.CustomerID; },
        [&](const KTINV_Rec& i) { return i.CustomerID == c.CustomerID; }, [&](const KTINV_Rec&) { ++invoices; });
    int everyone = 0;
    db::forAll(&KTCUST_Rec::KEYID, [&](const KTCUST_Rec&) { ++everyone; });
    seen.push_back(c.Name.clip() + ':' + std::to_string(invoices) + '/' + std::to_string(everyone));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"Alpha:2/2", "Beta:1/2"}));

  EXPECT_EQ(ERRORCODE(), Err::RecordChanged);
  EXPECT_EQ(KTC.Name.clip(), "Alpha");
  ASSERT_TRUE(NEXT(KTCUST));
  EXPECT_EQ(KTC.Name.clip(), "Beta") << "the procedure's walk goes on where it was";

  // A change through an own buffer keeps the changed-record check; a missing row is no failure.
  EXPECT_TRUE(db::update(&KTCUST_Rec::KEYID, [&](KTCUST_Rec& k) { k.CustomerID = a; },
                         [](KTCUST_Rec& c) { c.City = "Dover"; return true; }));
  EXPECT_FALSE(db::update(&KTCUST_Rec::KEYID, [](KTCUST_Rec& k) { k.CustomerID = 999; },
                          [](KTCUST_Rec&) { return true; })
                   .failed());
  KTCUST_Rec again;
  ASSERT_TRUE(db::find(again, &KTCUST_Rec::KEYID, [&](KTCUST_Rec& k) { k.CustomerID = a; }));
  EXPECT_EQ(again.City.clip(), "Dover");
}

TEST_P(RowsTest, UpdateEachChangesTheRowsOfARangeOnceAndStopsAtAFailedWrite) {
  ASSERT_TRUE(OPEN(KTINV));
  for (std::int32_t c : {1, 1, 1, 2}) {
    CLEAR(KTI);
    KTI.CustomerID = c;
    KTI.Amount = 10;
    ASSERT_TRUE(ADD(KTINV));
  }
  const auto ofCustomer = [](std::int32_t c) {
    return [c](KTINV_Rec& k) { k.CustomerID = c; };
  };
  const auto same = [](std::int32_t c) {
    return [c](const KTINV_Rec& i) { return i.CustomerID == c; };
  };
  // Each row moves further along the key it is walked by, and is still changed only once.
  int changed = 0;
  EXPECT_TRUE(db::updateEach(&KTINV_Rec::KEYCUSTOMER, ofCustomer(1), same(1), [&](KTINV_Rec& i) {
    ++changed;
    i.CustomerID = 5;
    i.Amount = Decimal(i.Amount) + Decimal(1);
    return true;
  }));
  EXPECT_EQ(changed, 3);
  Decimal total;
  db::forEach(&KTINV_Rec::KEYCUSTOMER, ofCustomer(5), same(5), [&](const KTINV_Rec& i) { total += i.Amount; });
  EXPECT_EQ(total, Decimal(33));
  EXPECT_FALSE(db::updateEach(&KTINV_Rec::KEYCUSTOMER, ofCustomer(9), same(9), [](KTINV_Rec&) { return true; }));

  // The second row cannot take the number the first took: the walk stops there, failed, and
  // the transaction around it keeps neither.
  {
    db::Transaction t({KTINV});
    ASSERT_TRUE(t);
    const db::Read r = db::updateEach(&KTINV_Rec::KEYCUSTOMER, ofCustomer(5), same(5), [](KTINV_Rec& i) {
      i.Number = "A1";
      return true;
    });
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.code, Err::DuplicateKey);
  }
  std::vector<KTINV_Rec> rows;
  ASSERT_FALSE(db::collect(rows, &KTINV_Rec::KEYCUSTOMER, ofCustomer(5), same(5)).failed());
  ASSERT_EQ(rows.size(), 3U);
  for (const KTINV_Rec& i : rows) EXPECT_TRUE(i.Number.blank());
}

TEST_P(RowsTest, RowsChangedOrDeletedByPositionAreEachMetOnce) {
  ASSERT_TRUE(OPEN(KTCUST));
  for (const char* n : {"Ann", "Bob", "Cy", "Dee"}) addCustomer(n, "Ayr");
  // Moving every row to the end of the order being walked: each is changed exactly once.
  std::vector<std::int64_t> rows;
  ASSERT_TRUE(db::positions(rows, &KTCUST_Rec::KEYNAME, [](KTCUST_Rec&) {}, [](const KTCUST_Rec&) { return true; }));
  ASSERT_EQ(rows.size(), 4u);
  for (std::int64_t pos : rows) {
    EXPECT_TRUE(db::updateAt<KTCUST_Rec>(pos, [](KTCUST_Rec& c) {
      c.Name = 'Z' + c.Name.clip();
      return true;
    }));
  }
  std::vector<std::string> names;
  db::forAll(&KTCUST_Rec::KEYNAME, [&](const KTCUST_Rec& c) { names.push_back(c.Name.clip()); });
  EXPECT_EQ(names, (std::vector<std::string>{"ZAnn", "ZBob", "ZCy", "ZDee"}));
  // Deleting by position; a row gone already is no failure.
  EXPECT_TRUE(db::removeAt<KTCUST_Rec>(rows[0]));
  const db::Read again = db::removeAt<KTCUST_Rec>(rows[0]);
  EXPECT_FALSE(again);
  EXPECT_FALSE(again.failed());
  EXPECT_EQ(count("KTCUST"), 3);
}

TEST_P(RowsTest, AFailingDatabaseIsAFailureNotAMissingRow) {
  ASSERT_TRUE(OPEN(KTCUST));
  const auto a = addCustomer("Alpha");
  KTCUST_Rec found;
  ASSERT_TRUE(db::find(found, &KTCUST_Rec::KEYID, [&](KTCUST_Rec& k) { k.CustomerID = a; }));
  raw().execute("DROP TABLE \"KTCUST\"");
  const db::Read r = db::find(found, &KTCUST_Rec::KEYID, [&](KTCUST_Rec& k) { k.CustomerID = a + 1; });
  EXPECT_TRUE(r.failed());
  EXPECT_NE(r.code, 0);
  EXPECT_FALSE(r.error.empty());
  EXPECT_TRUE(db::forAll(&KTCUST_Rec::KEYID, [](const KTCUST_Rec&) {}).failed());
}

TEST_P(RowsTest, UpdatesSentManyToAStatementWriteEachRowsOwnChange) {
  ASSERT_TRUE(OPEN(KTCUST));
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 10; ++i) ids.push_back(addCustomer('C' + std::to_string(i), "Ayr"));
  const auto byId = [](std::int32_t id) { return [id](KTCUST_Rec& k) { k.CustomerID = id; }; };
  // Read by the procedure before the run: the run's write is another user's change to it.
  CLEAR(KTC);
  KTC.CustomerID = ids[4];
  ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
  {
    db::Transaction t({KTCUST});
    ASSERT_TRUE(t);
    db::Updates<KTCUST_Rec> updates(3);  // four statements, the last one short
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // Rows change different columns, of every kind a table holds.
      EXPECT_TRUE(updates.update(&KTCUST_Rec::KEYID, byId(ids[i]), [&](KTCUST_Rec& c) {
        c.Balance = Decimal::fromText(std::to_string(i) + ".25");
        if (i % 2) c.Aging[1] = Decimal(static_cast<long>(i));
        if (i % 3 == 0) c.Rate = 0.5 * static_cast<double>(i);
        if (i == 7) c.Name = "Zed";
        if (i == 8) c.Note = "it's \"quoted\"";
        if (i == 9) c.Opened = DATE(2, 3, 2026);
        return true;
      }));
    }
    // A row changed again: once after its statement was sent, once while still queued.
    for (std::int32_t id : {ids[0], ids[9]}) {
      EXPECT_TRUE(updates.update(&KTCUST_Rec::KEYID, byId(id), [](KTCUST_Rec& c) {
        c.Balance = Decimal(c.Balance) + Decimal(100);
        return true;
      }));
    }
    EXPECT_FALSE(updates.update(&KTCUST_Rec::KEYID, byId(999), [](KTCUST_Rec&) { return true; }).failed());
    ASSERT_TRUE(updates.finish()) << ERROR();
    ASSERT_TRUE(t.commit());
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    KTCUST_Rec c;
    ASSERT_TRUE(db::find(c, &KTCUST_Rec::KEYID, byId(ids[i])));
    const Decimal extra = (i == 0 || i == 9) ? Decimal(100) : Decimal(0);
    EXPECT_EQ(Decimal(c.Balance), Decimal::fromText(std::to_string(i) + ".25") + extra) << i;
    EXPECT_EQ(Decimal(c.Aging[1]), i % 2 ? Decimal(static_cast<long>(i)) : Decimal(0)) << i;
    EXPECT_EQ(c.Rate, i % 3 == 0 ? 0.5 * static_cast<double>(i) : 0.0) << i;
    EXPECT_EQ(c.City.clip(), "Ayr");
  }
  std::vector<std::string> names;
  db::forAll(&KTCUST_Rec::KEYNAME, [&](const KTCUST_Rec& c) { names.push_back(c.Name.clip()); });
  EXPECT_EQ(names.back(), "Zed") << "the key's folded text follows the name";
  KTCUST_Rec noted;
  ASSERT_TRUE(db::find(noted, &KTCUST_Rec::KEYID, byId(ids[8])));
  EXPECT_EQ(noted.Note.clip(), "it's \"quoted\"");
  ASSERT_TRUE(db::find(noted, &KTCUST_Rec::KEYID, byId(ids[9])));
  EXPECT_EQ(noted.Opened, DATE(2, 3, 2026));
  // The procedure's row was changed under it: its own write is refused, not written over.
  KTC.City = "Perth";
  EXPECT_FALSE(PUT(KTCUST));
  EXPECT_EQ(ERRORCODE(), Err::RecordChanged);
}

TEST_P(RowsTest, UpdatesStopAtARowChangedOrDeletedSinceItWasReadAndTheTransactionKeepsNothing) {
  ASSERT_TRUE(OPEN(KTCUST));
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(addCustomer('C' + std::to_string(i), "Ayr"));
  const auto byId = [](std::int32_t id) { return [id](KTCUST_Rec& k) { k.CustomerID = id; }; };
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "changed");
    {
      db::Transaction t({KTCUST});
      ASSERT_TRUE(t);
      db::Updates<KTCUST_Rec> updates(3);
      const auto pay = [](KTCUST_Rec& c) {
        c.Balance = Decimal(c.Balance) + Decimal(5);
        return true;
      };
      for (std::size_t i = 0; i < 5; ++i) ASSERT_TRUE(updates.update(&KTCUST_Rec::KEYID, byId(ids[i]), pay));
      // The fifth row, read and queued, is changed (or deleted) by someone else before it is sent.
      CLEAR(KTC);
      KTC.CustomerID = ids[4];
      ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
      if (deleted) {
        ASSERT_TRUE(DELETE(KTCUST));
      } else {
        KTC.City = "Perth";
        ASSERT_TRUE(PUT(KTCUST));
      }
      const db::Read sent = updates.update(&KTCUST_Rec::KEYID, byId(ids[5]), pay);
      EXPECT_TRUE(sent.failed());
      EXPECT_EQ(sent.code, Err::RecordChanged);
      EXPECT_FALSE(updates.finish());
      // Leaving without commit: the first statement's rows go back too.
    }
    for (std::int32_t id : ids) {
      KTCUST_Rec c;
      ASSERT_TRUE(db::find(c, &KTCUST_Rec::KEYID, byId(id)));
      EXPECT_EQ(Decimal(c.Balance), Decimal(0));
      EXPECT_EQ(c.City.clip(), "Ayr");
    }
  }
}

TEST_P(RowsTest, ANarrowWalkReadsItsFieldsAndItsWritesKeepEveryOtherUsersChange) {
  ASSERT_TRUE(OPEN(KTCUST));
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 7; ++i)
    ids.push_back(addCustomer('C' + std::to_string(i), i < 5 ? "Ayr" : "Troon", 1, i == 2 ? "9.50" : "1.25",
                              'P' + std::to_string(i)));
  addCustomer("Zed", "Ayrshire");
  const db::FieldSet<KTCUST_Rec> read(&KTCUST_Rec::CustomerID, &KTCUST_Rec::Balance, &KTCUST_Rec::Aging);
  struct Seen {
    std::int32_t id;
    Decimal balance;
    std::string name, phone;
    db::RowAt at;
  };
  std::vector<Seen> seen;
  ASSERT_TRUE(db::forEachNarrow(read, &KTCUST_Rec::KEYCITY, 1, [](KTCUST_Rec& k) { k.City = "Ayr"; },
                                [&](const KTCUST_Rec& c, const db::RowAt& at) {
                                  seen.push_back({c.CustomerID, Decimal(c.Balance), c.Name.clip(), c.Phone.clip(), at});
                                }));
  // The city's rows only, in the key's order (balance descending), the fields not asked blank.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].id, ids[2]);
  EXPECT_EQ(seen[0].balance, Decimal::fromText("9.50"));
  for (const Seen& s : seen) {
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.phone, "");
    EXPECT_NE(s.at.position, 0);
  }
  EXPECT_FALSE(db::forEachNarrow(read, &KTCUST_Rec::KEYCITY, 1, [](KTCUST_Rec& k) { k.City = "Oban"; },
                                 [](const KTCUST_Rec&, const db::RowAt&) {}));

  const db::FieldSet<KTCUST_Rec> written(&KTCUST_Rec::Active, &KTCUST_Rec::Aging);
  KTCUST_Rec values;
  CLEAR(values);
  values.Aging[1] = Decimal::fromText("3.75");
  {
    db::Transaction t({KTCUST});
    ASSERT_TRUE(t);
    db::FieldWrites<KTCUST_Rec> writes(written, 2);  // statements of two rows and of one
    for (const Seen& s : seen) ASSERT_TRUE(writes.put(s.at, values)) << ERROR();
    ASSERT_TRUE(writes.finish()) << ERROR();
    ASSERT_TRUE(t.commit());
  }
  for (const Seen& s : seen) {
    KTCUST_Rec c;
    ASSERT_TRUE(db::find(c, &KTCUST_Rec::KEYID, [&](KTCUST_Rec& k) { k.CustomerID = s.id; }));
    EXPECT_EQ(c.Active, 0);
    EXPECT_EQ(Decimal(c.Aging[1]), Decimal::fromText("3.75"));
    EXPECT_EQ(Decimal(c.Balance), s.balance) << "a field not written keeps its value";
    EXPECT_EQ(c.City.clip(), "Ayr");
  }

  // Written again from the versions first read: every row has moved on since, so the write is
  // refused and the transaction keeps nothing.
  values.Active = 1;
  {
    db::Transaction t({KTCUST});
    ASSERT_TRUE(t);
    db::FieldWrites<KTCUST_Rec> writes(written);
    for (const Seen& s : seen) ASSERT_TRUE(writes.put(s.at, values));
    EXPECT_FALSE(writes.finish());
    EXPECT_EQ(ERRORCODE(), Err::RecordChanged);
  }
  std::int64_t active = 0;
  db::forAll(&KTCUST_Rec::KEYID, [&](const KTCUST_Rec& c) { active += c.Active; });
  EXPECT_EQ(active, 3) << "only the rows never written are active";
}

INSTANTIATE_TEST_SUITE_P(Engines, RowsTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineLabel);

}  // namespace
}  // namespace kt
