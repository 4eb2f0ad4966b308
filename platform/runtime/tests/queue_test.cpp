/*
 * Exercises a one-based queue whose rows pass through a single buffer: a test fills the buffer, a
 * call stores it or reads an entry back into it, and the assertions then look at the order, the
 * pointer and the error code. The pointer names the current entry, and 0 means there is none, so
 * PUT and DELETE depend on an earlier GET or ADD having succeeded. The error code is read without
 * naming a queue, which is why the fixture resets it before each of its tests. Most order checks
 * compare the Seq labels given at insertion with a list worked out by hand.
 */
#include "platform/runtime/queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/str.h"

namespace crv {
namespace {

// The row type of most tests. Seq is a label given when the row is made, not its position, so a
// list of Seq values shows where each entry ended up. Name and Note hold text in two different
// types, and both are used as sort keys.
struct Line {
  Str<20> Name;
  Dec<15, 2> Amount;
  Date Due;
  int Seq = 0;
  std::string Note;
};

// What procedure code declares: the queue and a reference to its buffer.
class QueueTest : public ::testing::Test {
 protected:
  Queue<Line> LineQueue;
  // Must be declared after LineQueue, because members are initialised in declaration order and
  // this binds to the queue's own buffer. Assigning to LQ writes into that buffer and never
  // rebinds the reference.
  Line& LQ = LineQueue.buffer();

  // Sets every field except Note, so a Note already in the buffer goes into the next entry as
  // well. Leaving out the date stores Date{}, the value that sorts as no date.
  void add(const char* name, int amount, int seq, Date due = Date{}) {
    LQ.Name = name;
    LQ.Amount = amount;
    LQ.Seq = seq;
    LQ.Due = due;
    ADD(LineQueue);
  }

  // Walks the stored entries in queue order without using GET, so neither the buffer nor the
  // pointer is disturbed between two checks.
  std::vector<int> seqs() const {
    std::vector<int> out;
    for (const Line& l : LineQueue) out.push_back(l.Seq);
    return out;
  }

  void SetUp() override { clearError(); }
};

TEST_F(QueueTest, AddAppendsACopyOfTheBufferAndPointsAtIt) {
  add("Alpha", 10, 1);
  EXPECT_EQ(POINTER(LineQueue), 1);
  add("Beta", 20, 2);
  EXPECT_EQ(POINTER(LineQueue), 2);
  LQ.Name = "changed";  // the stored entry is a copy
  EXPECT_EQ(LineQueue.entry(2).Name, "Beta");
  EXPECT_EQ(RECORDS(LineQueue), 2);
  EXPECT_EQ(ERRORCODE(), 0);
}

TEST_F(QueueTest, AddAtPositionInsertsAndClampsOutOfRange) {
  add("A", 0, 1);
  add("B", 0, 2);
  struct Case { int pos; int seq; int pointer; };
  // Each case builds on the last, from 1,2: position 2 gives 1,3,2; 0 and -7 both insert in front,
  // giving 5,4,1,3,2; 99 appends 6 as the sixth entry; position 6 then puts 7 before it.
  for (const Case c : {Case{2, 3, 2}, Case{0, 4, 1}, Case{-7, 5, 1}, Case{99, 6, 6}, Case{6, 7, 6}}) {
    LQ.Seq = c.seq;
    ADD(LineQueue, c.pos);
    EXPECT_EQ(POINTER(LineQueue), c.pointer) << "ADD at " << c.pos;
  }
  EXPECT_EQ(seqs(), (std::vector<int>{5, 4, 1, 3, 2, 7, 6}));
}

TEST_F(QueueTest, AddMoveInsertsTheBufferWholeAndLeavesItBlank) {
  add("A", 0, 1);
  struct Case { int pos; int seq; int pointer; };
  // The order grows from 1 to 2,1, then 2,1,3 as 99 is cut back to the end, then 2,4,1,3. The
  // buffer is refilled in every round because the previous ADDMOVE emptied it.
  for (const Case c : {Case{1, 2, 1}, Case{99, 3, 3}, Case{2, 4, 2}}) {
    LQ.Name = "Moved";
    LQ.Note = std::string(40, 'n');  // beyond the short-text space: the text itself moves
    LQ.Seq = c.seq;
    LineQueue.ADDMOVE(c.pos);
    EXPECT_EQ(POINTER(LineQueue), c.pointer) << "ADDMOVE at " << c.pos;
    EXPECT_EQ(LQ.Seq, 0);
    EXPECT_TRUE(LQ.Note.empty());
    EXPECT_EQ(LQ.Name.clip(), "");
    EXPECT_EQ(LineQueue.entry(c.pointer).Note, std::string(40, 'n'));
    EXPECT_EQ(LineQueue.entry(c.pointer).Name.clip(), "Moved");
  }
  EXPECT_EQ(seqs(), (std::vector<int>{2, 4, 1, 3}));
}

// A row type that blanks itself in place: a page built again in the storage of the last.
struct Cells {
  // Clearing the strings but not the vector keeps both the number of texts and their room: four
  // texts of 40 characters become four empty texts that can be refilled without allocating.
  std::vector<std::string> texts;
  // Counts the calls to blank(), so a test can tell a reused row (1 or more) from a newly built
  // one (0).
  int blanked = 0;
  void blank() {
    for (std::string& t : texts) t.clear();
    ++blanked;
  }
};

TEST(QueueRecycle, EntriesKeepTheirStorageForTheNextRowsAndComeBlank) {
  Queue<Cells> q;
  for (int i = 0; i < 3; ++i) {
    // Start each row from a cleared buffer, then move it to one past the last entry, which appends
    // it.
    q.CLEAR();
    q.buffer().texts.assign(4, std::string(40, static_cast<char>('a' + i)));
    q.ADDMOVE(q.RECORDS() + 1);
  }
  // Moving a vector hands over its heap block, so finding this same address in the buffer later
  // proves that the storage was passed on and not copied.
  const std::string* storage = q.entry(3).texts.data();
  q.RECYCLE();
  EXPECT_EQ(q.RECORDS(), 0);
  EXPECT_EQ(q.POINTER(), 0);
  // The last entry kept comes first, blanked, its texts' room still there.
  q.CLEAR();
  EXPECT_EQ(q.buffer().texts.data(), storage);
  EXPECT_EQ(q.buffer().blanked, 1);
  ASSERT_EQ(q.buffer().texts.size(), 4u);
  for (const std::string& t : q.buffer().texts) {
    EXPECT_TRUE(t.empty());
    EXPECT_GE(t.capacity(), 40u);
  }
  q.ADDMOVE(1);
  // Three rows were kept and one has been taken, so at most two remain. The third CLEAR therefore
  // has nothing to reuse and must give a row with no texts, where a reused one would have four.
  q.CLEAR();
  q.CLEAR();
  q.CLEAR();
  EXPECT_TRUE(q.buffer().texts.empty()) << "no kept entry left: a new row";
  // FREE gives everything back, kept entries too.
  q.ADDMOVE(1);
  q.RECYCLE();
  q.FREE();
  q.CLEAR();
  EXPECT_TRUE(q.buffer().texts.empty());
}

TEST_F(QueueTest, RecycleOfARowTypeWithoutBlankFreesTheQueue) {
  add("A", 1, 1);
  add("B", 2, 2);
  // Line has no blank() member, so there is no way to empty a row in place. The next CLEAR must
  // then show default values, not remains of A or B.
  LineQueue.RECYCLE();
  EXPECT_EQ(RECORDS(LineQueue), 0);
  LineQueue.CLEAR();
  EXPECT_EQ(LQ.Name.clip(), "");
  EXPECT_EQ(LQ.Seq, 0);
}

TEST_F(QueueTest, GetByPositionReadsIntoTheBufferOrReportsEntryNotFound) {
  add("A", 1, 1);
  add("B", 2, 2);
  add("C", 3, 3);

  GET(LineQueue, 2);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(LQ.Name, "B");
  EXPECT_EQ(POINTER(LineQueue), 2);

  for (const int pos : {0, -1, 4, 1000}) {
    // Written anew in each round, so that a failed GET which copied anything into the buffer would
    // show up.
    LQ.Name = "mine";
    GET(LineQueue, pos);
    EXPECT_EQ(ERRORCODE(), Err::EntryNotFound) << "GET " << pos;
    EXPECT_EQ(ERROR(), "Entry Not Found");
    EXPECT_EQ(LQ.Name, "mine") << "buffer untouched by a failed GET";
    EXPECT_EQ(POINTER(LineQueue), 2) << "pointer untouched by a failed GET";
  }

  GET(LineQueue, 3);  // success clears the error
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(LQ.Seq, 3);
}

TEST_F(QueueTest, LoopGetPutRewritesEveryEntry) {
  for (int i = 1; i <= 5; ++i) add("x", i, i);
  for (int i = 1; i <= RECORDS(LineQueue); ++i) {
    GET(LineQueue, i);
    // The change is made in the buffer alone and reaches the entry only through PUT, which writes
    // to the entry the last GET made current. The amounts 1 to 5 sum to 15, and five additions of
    // 100 make 515.
    LQ.Amount += 100;
    PUT(LineQueue);
    ASSERT_EQ(ERRORCODE(), 0);
  }
  Decimal total;
  for (const Line& l : LineQueue) total += l.Amount;
  EXPECT_EQ(total, Decimal(515));
}

TEST_F(QueueTest, PutAndDeleteNeedACurrentEntry) {
  LQ.Seq = 9;
  PUT(LineQueue);
  EXPECT_EQ(ERRORCODE(), Err::EntryNotFound);
  DELETE(LineQueue);
  EXPECT_EQ(ERRORCODE(), Err::EntryNotFound);

  add("A", 0, 1);
  add("B", 0, 2);
  add("C", 0, 3);
  GET(LineQueue, 2);
  DELETE(LineQueue);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(seqs(), (std::vector<int>{1, 3}));
  // Entry 3 has moved up to position 2, so a pointer left at 2 would now name a different row.
  // Setting it to 0 makes the next PUT fail instead.
  EXPECT_EQ(POINTER(LineQueue), 0);
  EXPECT_EQ(LQ.Seq, 2) << "the buffer keeps the deleted entry";

  // A PUT straight after DELETE must not overwrite the entry that moved up.
  PUT(LineQueue);
  EXPECT_EQ(ERRORCODE(), Err::EntryNotFound);
  EXPECT_EQ(seqs(), (std::vector<int>{1, 3}));

  // Deleting from the end while walking backwards, the usual way.
  for (int i = RECORDS(LineQueue); i >= 1; --i) {
    GET(LineQueue, i);
    DELETE(LineQueue);
  }
  EXPECT_EQ(RECORDS(LineQueue), 0);
}

TEST_F(QueueTest, GetByKeyFindsTheFirstMatchOrReportsEntryNotFound) {
  add("Acme", 10, 1);
  add("Baker", 20, 2);
  add("Acme", 30, 3);
  add("Acme", 10, 4);

  // A keyed GET takes its search values from the buffer and compares only the fields named as
  // keys, so the blank Amount and Seq do not stop a match. Of the three Acme rows, the first in
  // queue order is returned.
  LQ = Line{};
  LQ.Name = "Acme   ";  // trailing blanks do not count
  GET(LineQueue, &Line::Name);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(LQ.Seq, 1);
  EXPECT_EQ(POINTER(LineQueue), 1);

  LQ = Line{};
  LQ.Name = "Acme";
  LQ.Amount = 30;
  // With Amount as a second key, the Acme rows at 10 are passed over and the one at 30, in
  // position 3, is found.
  GET(LineQueue, &Line::Name, &Line::Amount);
  EXPECT_EQ(LQ.Seq, 3);
  EXPECT_EQ(POINTER(LineQueue), 3);

  LQ = Line{};
  LQ.Name = "acme";  // plain text keys respect case; nocase does not
  LQ.Seq = -1;
  GET(LineQueue, &Line::Name);
  EXPECT_EQ(ERRORCODE(), Err::EntryNotFound);
  EXPECT_EQ(LQ.Seq, -1);
  EXPECT_EQ(POINTER(LineQueue), 3);
  GET(LineQueue, nocase(&Line::Name));
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(LQ.Seq, 1);

  // The direction of a key does not matter for finding.
  LQ.Name = "Baker";
  GET(LineQueue, desc(&Line::Name));
  EXPECT_EQ(LQ.Seq, 2);
}

// A table sorted by name ascending then amount descending; equal pairs keep their order.
TEST_F(QueueTest, SortByTwoFieldsIsStableAndHonoursDirection) {
  add("Cole", 5, 1);
  add("Abel", 5, 2);
  add("Cole", 9, 3);
  add("Abel", 7, 4);
  add("Cole", 5, 5);
  add("Abel", 5, 6);
  add("Bray", 1, 7);

  // Abel comes first with 7 (label 4), then his two rows at 5 in the order added (2, 6); Bray
  // follows, then Cole with 9 (3) and his equal rows 1 and 5.
  SORT(LineQueue, &Line::Name, desc(&Line::Amount));
  EXPECT_EQ(seqs(), (std::vector<int>{4, 2, 6, 7, 3, 1, 5}));
  EXPECT_EQ(ERRORCODE(), 0);

  SORT(LineQueue, desc(&Line::Name), asc(&Line::Amount));
  EXPECT_EQ(seqs(), (std::vector<int>{1, 5, 3, 7, 2, 6, 4}));

  // Sorting by a later field alone keeps the earlier order among equals.
  SORT(LineQueue, &Line::Amount);
  EXPECT_EQ(seqs(), (std::vector<int>{7, 1, 5, 2, 6, 4, 3}));
}

TEST_F(QueueTest, SortKeepsThePointerOnTheSameEntry) {
  add("C", 0, 1);
  add("A", 0, 2);
  add("B", 0, 3);
  GET(LineQueue, 1);  // "C"
  // C moves from position 1 to 3 and the pointer follows it. Otherwise the PUT below would
  // overwrite A, which is now in position 1.
  SORT(LineQueue, &Line::Name);
  EXPECT_EQ(POINTER(LineQueue), 3);
  LQ.Note = "edited";
  PUT(LineQueue);
  EXPECT_EQ(LineQueue.entry(3).Name, "C");
  EXPECT_EQ(LineQueue.entry(3).Note, "edited");
}

TEST_F(QueueTest, SortComparesEachFieldTypeByItsOwnRules) {
  add("b", 2, 1, dateFromYmd(2024, 3, 1));
  add("B", -10, 2, dateFromYmd(1999, 12, 31));
  add("a ", 3, 3, dateFromYmd(2024, 2, 29));
  add("\xC3\xA9mile", 1, 4, Date{});    // émile
  add("\xC3\x89MILE", 0, 5, Date{});    // ÉMILE
  add("A", 100, 6, dateFromYmd(1801, 1, 1));

  SORT(LineQueue, &Line::Due);  // no date first, then by day
  EXPECT_EQ(seqs(), (std::vector<int>{4, 5, 6, 2, 3, 1}));
  SORT(LineQueue, &Line::Amount);  // decimals by value, negative first
  EXPECT_EQ(seqs(), (std::vector<int>{2, 5, 4, 1, 3, 6}));
  SORT(LineQueue, &Line::Name);  // bytes: upper case before lower, accents last
  EXPECT_EQ(seqs(), (std::vector<int>{6, 2, 3, 1, 5, 4}));
  // Folding makes "a " equal to "A", "b" to "B" and the two accented names to each other. Seq
  // settles each tie, giving the pairs 3,6 then 1,2 then 4,5.
  SORT(LineQueue, nocase(&Line::Name), &Line::Seq);  // case folded, accents too
  EXPECT_EQ(seqs(), (std::vector<int>{3, 6, 1, 2, 4, 5}));
  SORT(LineQueue, desc(nocase(&Line::Name)), desc(&Line::Seq));
  EXPECT_EQ(seqs(), (std::vector<int>{5, 4, 2, 1, 6, 3}));
}

TEST_F(QueueTest, PlainStdStringNocaseIgnoresCaseAndTrailingBlanks) {
  for (const char* note : {"beta", "Alpha  ", "ALPHA", "gamma"}) {
    LQ.Note = note;
    LQ.Seq = RECORDS(LineQueue) + 1;
    ADD(LineQueue);
  }
  SORT(LineQueue, &Line::Note);
  EXPECT_EQ(seqs(), (std::vector<int>{3, 2, 1, 4}));
  // Labels 2 and 3 tie only if both case and the trailing blanks are ignored, and Seq then puts 2
  // first. If the blanks counted, the shorter ALPHA would come before it.
  SORT(LineQueue, nocase(&Line::Note), &Line::Seq);
  EXPECT_EQ(seqs(), (std::vector<int>{2, 3, 1, 4}));
}

// Adding in order must give the same queue as appending everything and sorting stably.
TEST_F(QueueTest, SortedAddMatchesAStableSortOfTheSameEntries) {
  // The fixed seed makes every run use the same rows. Five names and four amounts give only 20 key
  // pairs for 300 rows, so ties are frequent and the placing among equals is really tested.
  std::mt19937 rng(12345);
  Queue<Line> appended;
  for (int i = 1; i <= 300; ++i) {
    LQ = Line{};
    LQ.Name = std::string(1, static_cast<char>('A' + rng() % 5));
    LQ.Amount = static_cast<int>(rng() % 4);
    LQ.Seq = i;
    ADD(LineQueue, &Line::Name, desc(&Line::Amount));
    ASSERT_EQ(LineQueue.entry(POINTER(LineQueue)).Seq, i) << "pointer names the added entry";
    // ADD leaves the buffer intact, so the same row can be copied to the second queue after it has
    // been stored in the first.
    appended.buffer() = LQ;
    ADD(appended);
  }
  SORT(appended, &Line::Name, desc(&Line::Amount));
  std::vector<int> want;
  for (const Line& l : appended) want.push_back(l.Seq);
  EXPECT_EQ(seqs(), want);
}

TEST_F(QueueTest, PutByKeyMovesTheEntryToItsPlace) {
  for (int i = 1; i <= 5; ++i) add("x", i * 10, i);  // amounts 10..50
  GET(LineQueue, 2);
  LQ.Amount = 45;
  // The changed row leaves position 2 and goes back in by its new amount: 45 falls after 40 and
  // before 50, which is position 4.
  PUT(LineQueue, &Line::Amount);
  EXPECT_EQ(ERRORCODE(), 0);
  EXPECT_EQ(seqs(), (std::vector<int>{1, 3, 4, 2, 5}));
  EXPECT_EQ(POINTER(LineQueue), 4);

  // Equal keys: the moved entry goes after its equals.
  GET(LineQueue, 1);
  LQ.Amount = 50;
  PUT(LineQueue, &Line::Amount);
  EXPECT_EQ(seqs(), (std::vector<int>{3, 4, 2, 5, 1}));
  EXPECT_EQ(POINTER(LineQueue), 5);

  DELETE(LineQueue);
  // DELETE left no current entry, so a keyed PUT must fail too and not insert the buffer as a new
  // row; the count stays at 4.
  PUT(LineQueue, &Line::Amount);
  EXPECT_EQ(ERRORCODE(), Err::EntryNotFound);
  EXPECT_EQ(RECORDS(LineQueue), 4);
}

TEST_F(QueueTest, OrderBuiltAtRunTime) {
  add("B", 1, 1);
  add("a", 2, 2);
  add("A", 3, 3);
  // AnyKey gives keys of different kinds one type, so a list can mix a folded descending name with
  // a plain amount. B comes first, then "a" and "A" tie and their amounts 2 and 3 decide.
  std::vector<AnyKey<Line>> order;
  order.emplace_back(desc(nocase(&Line::Name)));
  order.emplace_back(&Line::Amount);
  SORT(LineQueue, order);
  EXPECT_EQ(seqs(), (std::vector<int>{1, 2, 3}));
  LineQueue.SORT({asc(&Line::Name), desc(&Line::Seq)});
  EXPECT_EQ(seqs(), (std::vector<int>{3, 1, 2}));

  LQ = Line{};
  LQ.Name = "b";
  GET(LineQueue, std::vector<AnyKey<Line>>{nocase(&Line::Name)});
  EXPECT_EQ(LQ.Seq, 1);
}

TEST_F(QueueTest, ProjectionKeys) {
  add("x", 17, 1);
  add("x", 23, 2);
  add("x", 31, 3);
  // A key may also be computed from the row. The last digits of 17, 23 and 31 are 7, 3 and 1, so
  // the order is reversed, though the amounts themselves are ascending.
  SORT(LineQueue, asc([](const Line& l) { return l.Amount.value().toInt64() % 10; }));
  EXPECT_EQ(seqs(), (std::vector<int>{3, 2, 1}));
}

TEST_F(QueueTest, FreeEmptiesTheQueueAndClearEmptiesTheBuffer) {
  add("A", 1, 1);
  add("B", 2, 2);
  FREE(LineQueue);
  EXPECT_EQ(RECORDS(LineQueue), 0);
  EXPECT_EQ(POINTER(LineQueue), 0);
  EXPECT_EQ(LQ.Name, "B") << "FREE leaves the buffer";
  GET(LineQueue, 1);
  EXPECT_EQ(ERRORCODE(), Err::EntryNotFound);

  LineQueue.CLEAR();
  EXPECT_TRUE(LQ.Name.blank());
  EXPECT_EQ(LQ.Amount, Decimal(0));
  EXPECT_EQ(LQ.Due, 0);
  EXPECT_EQ(LQ.Seq, 0);
  EXPECT_EQ(&LQ, &LineQueue.buffer()) << "the buffer reference stays good";
}

TEST_F(QueueTest, UsableWithoutKnowingTheEntryType) {
  add("A", 1, 1);
  add("B", 2, 2);
  // Through the base class the row type is known only at run time, so addresses come back untyped.
  // The casts below are valid because entryType() has been compared with Line.
  QueueBase& any = LineQueue;
  EXPECT_EQ(any.RECORDS(), 2);
  EXPECT_EQ(any.entryType(), typeid(Line));
  any.GET(2);
  EXPECT_EQ(any.POINTER(), 2);
  EXPECT_EQ(static_cast<Line*>(any.bufferAddress())->Seq, 2);
  EXPECT_EQ(static_cast<const Line*>(any.entryAddress(1))->Seq, 1);
  // Positions outside 1 to RECORDS give a null address, so a caller has to test the result before
  // using it.
  EXPECT_EQ(any.entryAddress(3), nullptr);
  EXPECT_EQ(any.entryAddress(0), nullptr);
}

}  // namespace
}  // namespace crv
