// Views on both engines: orders, joins, ranges, filters in SQL and per row (and that both
// give the runtime's answers), pages both ways, counts.
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/db/access_impl.h"
#include "platform/db/search.h"
#include "platform/db/searchmerge.h"
#include "platform/db/searchplaces.h"
#include "platform/db/tests/access_fixture.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/strings.h"

namespace kt {
namespace {

using namespace crv;
using namespace crv::db;

class ViewTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    if (IsSkipped()) return;
    PUSHBIND();
    BIND("ShowActive", showActive);
    BIND("ShowInactive", showInactive);
    BIND("Lim", lim);
    BIND("Wanted", wanted);
    BIND("StartDate", startDate);
    BIND("IsOdd", BoundFunction([this](std::span<const Value> args) {
           ++oddCalls;
           return Value(args[0].toInt() % 2 != 0 ? 1 : 0);
         }));
    ASSERT_TRUE(OPEN(KTCUST));
    ASSERT_TRUE(OPEN(KTINV));
  }
  void TearDown() override {
    POPBIND();
    AccessTest::TearDown();
  }

  struct Row {
    const char* name;
    const char* city;
    int active;
    const char* balance;
    const char* phone;
    int opened;
    double rate;
    const char* note;
  };

  // The customers whose searched lines hold the text, in the name order, judged here from the
  // rows themselves (read without a search).
  // The names of the customers `ids`.
  std::vector<std::string> namesOf(const std::vector<std::int32_t>& ids) {
    std::vector<std::string> out;
    for (std::int32_t id : ids) {
      KTC.CustomerID = id;
      EXPECT_TRUE(GET(KTCUST, KTC.KEYID));
      out.push_back(KTC.Name.clip());
    }
    return out;
  }

  // A search for `text` in name order gives every customer holding it, and no other, from
  // the start, from the end, and down and up from the middle of them (a locator's jump).
  void expectPagesWhole(const std::string& text, const char* when) {
    const bool pg = GetParam() == Engine::PostgreSQL;
    SCOPED_TRACE(when);
    const std::vector<std::int32_t> ids = customersHolding(text);
    const std::vector<std::string> want = namesOf(ids);
    ASSERT_FALSE(want.empty());
    std::vector<std::string> forward, backward;
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
    v.setBatchSize(25);
    v.setContains(text);
    v.askFarEnd(true);
    ASSERT_TRUE(v.open()) << ERROR();
    while (v.next()) forward.push_back(KTC.Name.clip());
    // (SQLite sorts the rows of a text few hold, and then leaves the far end out.)
    ASSERT_TRUE(v.farEnd().has_value() || !pg);
    if (v.farEnd()) {
      EXPECT_EQ(CLIP(v.farEnd()->toString()), want.back());
    }
    ASSERT_TRUE(v.open()) << ERROR();
    while (v.previous()) backward.push_back(KTC.Name.clip());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, want);
    EXPECT_EQ(backward, want);
    // A page down from the middle of the text's rows, and a page up to it (a locator's jump:
    // the row at the name, then those before it). The jump is to every field of the order,
    // the number too: both are set, or the page up would start from the number the page down
    // left in the buffer, before the middle row wherever that number is lower.
    const std::size_t mid = want.size() / 2;
    auto jumpToMiddle = [&] {
      CLEAR(KTC);
      KTC.Name = want[mid];
      KTC.CustomerID = ids[mid];
      return v.openAtBuffer();
    };
    ASSERT_TRUE(jumpToMiddle()) << ERROR();
    std::vector<std::string> down, up;
    for (int i = 0; i < 10 && v.next(); ++i) down.push_back(KTC.Name.clip());
    ASSERT_TRUE(jumpToMiddle()) << ERROR();
    for (int i = 0; i < 10 && v.previous(); ++i) up.push_back(KTC.Name.clip());
    std::reverse(up.begin(), up.end());
    EXPECT_EQ(down, std::vector<std::string>(want.begin() + static_cast<std::ptrdiff_t>(mid),
                                             want.begin() + static_cast<std::ptrdiff_t>(std::min(mid + 10, want.size()))));
    const std::size_t upFrom = mid + 1 >= 10 ? mid + 1 - 10 : 0;
    EXPECT_EQ(up, std::vector<std::string>(want.begin() + static_cast<std::ptrdiff_t>(upFrom),
                                           want.begin() + static_cast<std::ptrdiff_t>(mid + 1)));
  }

  // Moves rows among those holding `text` (the first four renamed as `names` say, at their
  // places 0, 3, 5 and 7), the customer `into` renamed `intoName`, and the tenth deleted.
  void moveRowsHolding(const std::string& text, const std::array<const char*, 4>& names, std::int32_t into,
                       const char* intoName) {
    const std::vector<std::int32_t> holding = customersHolding(text);
    ASSERT_GE(holding.size(), 10u);
    const std::size_t at[] = {0, 3, 5, 7};
    for (std::size_t i = 0; i < names.size(); ++i) {
      KTC.CustomerID = holding[at[i]];
      ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
      KTC.Name = names[i];
      ASSERT_TRUE(PUT(KTCUST)) << ERROR();
    }
    KTC.CustomerID = into;
    ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
    KTC.Name = intoName;
    ASSERT_TRUE(PUT(KTCUST)) << ERROR();
    KTC.CustomerID = holding[9];
    ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
    ASSERT_TRUE(DELETE(KTCUST)) << ERROR();
  }

  // Every row holding `text` but one renamed out of it.
  void leaveOneHolding(const std::string& text) {
    const std::vector<std::int32_t> left = customersHolding(text);
    for (std::size_t i = 0; i + 1 < left.size(); ++i) {
      KTC.CustomerID = left[i];
      ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
      KTC.Name = "Elm " + std::to_string(i);
      ASSERT_TRUE(PUT(KTCUST)) << ERROR();
    }
  }

  std::vector<std::int32_t> customersHolding(const std::string& text) {
    auto lower = [](std::string t) {
      for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return t;
    };
    std::vector<std::int32_t> out;
    View all(KTCUST);
    EXPECT_TRUE(all.setOrder(KTC.KEYNAME));
    EXPECT_TRUE(all.open()) << ERROR();
    while (all.next()) {
      const std::string line2 = KTC.City.clip() + (KTC.Phone.clip().empty() ? "" : " " + KTC.Phone.clip());
      if (lower(KTC.Name.clip()).find(lower(text)) != std::string::npos ||
          lower(line2).find(lower(text)) != std::string::npos)
        out.push_back(KTC.CustomerID);
    }
    return out;
  }

  // The pages of a search for `text` in name order, forward a page at a time, each also paged back
  // up from its first row: every one the rows that hold it, in order. `road`: the query shows the
  // walk of the engine's structure for the order (PostgreSQL's walk table, SQLite's places).
  void expectPagesMatch(const std::string& text, Engine engine, bool road = true) {
    const bool pg = engine == Engine::PostgreSQL;
    constexpr int kPage = 9;
    {
      SCOPED_TRACE(text);
      const std::vector<std::int32_t> want = customersHolding(text);
      View v(KTCUST);
      ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
      v.setBatchSize(kPage);
      v.setContains(text);
      v.askFarEnd(true);
      // Forward a page at a time; each page is also paged back up from its first row, which
      // gives the page before it whole.
      std::vector<std::int32_t> got;
      ASSERT_TRUE(v.open()) << ERROR();
      for (;;) {
        std::vector<std::int32_t> page;
        std::optional<ViewPosition> top;
        while (static_cast<int>(page.size()) < kPage && v.next()) {
          page.push_back(KTC.CustomerID);
          if (!top) top = v.position();
        }
        const std::size_t start = got.size();
        got.insert(got.end(), page.begin(), page.end());
        if (!page.empty() && start > 0) {
          View up(KTCUST);
          ASSERT_TRUE(up.setOrder(KTC.KEYNAME));
          up.setBatchSize(kPage);
          up.setContains(text);
          up.askOtherSide(true);
          ASSERT_TRUE(up.openAt(*top)) << ERROR();
          std::vector<std::int32_t> before;
          while (static_cast<int>(before.size()) < kPage && up.previous()) before.push_back(KTC.CustomerID);
          std::reverse(before.begin(), before.end());
          const std::size_t from = start >= static_cast<std::size_t>(kPage) ? start - kPage : 0;
          EXPECT_EQ(before, std::vector<std::int32_t>(got.begin() + static_cast<std::ptrdiff_t>(from),
                                                      got.begin() + static_cast<std::ptrdiff_t>(start)));
        }
        if (static_cast<int>(page.size()) < kPage) break;
        ASSERT_TRUE(v.openAt(v.position())) << ERROR();
      }
      EXPECT_EQ(got, want);
      // From the far end, a page back.
      View far(KTCUST);
      ASSERT_TRUE(far.setOrder(KTC.KEYNAME));
      far.setBatchSize(kPage);
      far.setContains(text);
      ASSERT_TRUE(far.open()) << ERROR();
      std::vector<std::int32_t> tail;
      while (static_cast<int>(tail.size()) < kPage && far.previous()) tail.push_back(KTC.CustomerID);
      std::reverse(tail.begin(), tail.end());
      EXPECT_EQ(tail, std::vector<std::int32_t>(want.end() - std::min<std::ptrdiff_t>(kPage, std::ssize(want)), want.end()));
      if (road && pg && containsIndexed(text)) {
        EXPECT_NE(v.querySql().find("_crv_search_w_"), std::string::npos) << "the walk table is the road";
      }
      if (road && !pg && containsIndexed(text)) {
        EXPECT_NE(v.querySql().find("_crv_search_place"), std::string::npos) << "the places are the road";
      }
    }
  }

  void fill() {
    const Row rows[] = {
        {"Smith", "Oslo", 1, "10.50", "555-1", 80000, 0.25, ""},
        {"smith   ", "oslo", 0, "-3.00", "", 80010, 0.75, "vip"},
        {"École", "Bergen", 1, "10.51", "555-2", 80020, 1.0, ""},
        {"école", "Bergen", 0, "0", "", 0, 0, ""},
        {"Öberg", "", 1, "99999.99", "555-3", 80030, 0.5, "x"},
        {"Smithers", "Oslo", 1, "10.005", "555-5", 79000, 0.1, ""},
        {"Zed'Quote", "Trondheim", 1, "7", "555-4", 80005, 2.5, ""},
        {"Mittens", "1", 0, "12", "", 81000, 0.6, "cat"},
        {"", "Oslo", 1, "0", "", 0, 0, ""},
    };
    for (const Row& r : rows) {
      CLEAR(KTC);
      KTC.Name = r.name;
      KTC.City = r.city;
      KTC.Active = static_cast<Byte>(r.active);
      KTC.Balance = Decimal::fromText(r.balance);
      KTC.Phone = r.phone;
      KTC.Opened = r.opened;
      KTC.Rate = r.rate;
      KTC.Note = r.note;
      ASSERT_TRUE(ADD(KTCUST)) << r.name;
    }
  }

  // The customers a filter takes, judged by the runtime's own evaluator row by row.
  std::vector<int> byTheRuntime(const std::string& filter) {
    Expression e = parseExpression(filter);
    EXPECT_TRUE(e.ok()) << filter << ": " << e.error().message;
    std::vector<int> ids;
    EXPECT_TRUE(SET(KTC.KEYID));
    while (NEXT(KTCUST))
      if (evaluate(e).toBool()) ids.push_back(KTC.CustomerID);
    return ids;
  }

  std::vector<int> ids(View& v) {
    std::vector<int> out;
    while (v.next()) out.push_back(KTC.CustomerID);
    EXPECT_EQ(ERRORCODE(), Err::RecordNotAvailable);
    return out;
  }

  int showActive = 1;
  int showInactive = 0;
  Dec<11, 2> lim = Decimal::fromText("10.50");
  Str<20> wanted = "Oslo";
  Date startDate = 80005;
  int oddCalls = 0;
};

TEST_P(ViewTest, FiltersGiveTheRuntimesAnswers) {
  fill();
  struct Case {
    const char* filter;
    bool inSql;  // answered wholly by the database
  };
  const Case cases[] = {
      {"KTC:Active = 1", true},
      {"UPPER(KTC:Name) = 'ÉCOLE'", true},
      {"LOWER(KTC:City) = 'oslo'", true},
      {"KTC:Name = 'Smith   '", true},
      {"KTC:Name < 'S'", true},
      {"KTC:Balance > 10.5", true},
      {"KTC:Balance >= Lim", true},
      {"KTC:Balance = 10.005", false},  // more places than the field: the runtime compares
      {"KTC:Balance = 10.01", true},
      {"SUB(KTC:Name, 1, 2) = 'Sm'", true},
      {"SUB(KTC:Name, 2) = 'mith'", true},
      {"LEN(CLIP(KTC:Name)) > 5", true},
      {"INSTRING('mit', KTC:Name, 1, 1)", true},
      {"INSTRING('mit', UPPER(KTC:Name), 1, 1) > 0 AND KTC:Active", true},
      {"INLIST(KTC:City, 'Oslo', 'Bergen')", true},
      {"NOT (KTC:City = 'Oslo') OR KTC:Balance < 0", true},
      {"KTC:CustomerID * 2 + 1 > 7", true},
      {"-KTC:CustomerID < -4", true},
      {"+KTC:CustomerID > 4", true},
      {"+KTC:Balance >= Lim", true},
      {"+KTC:Name", false},  // a text made a number: "Smith" is 0, not a non-blank text
      {"+KTC:City = 1", false},
      {"NOT +KTC:City", false},
      {"KTC:Phone <> ''", true},
      {"KTC:City", true},
      {"KTC:Note = ''", true},
      {"KTC:Active = '1'", true},
      {"KTC:Opened >= StartDate", true},
      {"KTC:City = Wanted", true},
      {"(ShowActive=1 AND KTC:Active=1) OR (ShowInactive=1 AND KTC:Active=0)", true},
      {"KTC:Active = 0 OR NOT (ShowInactive=1 AND KTC:Active=1)", true},
      {"NOT (ShowInactive=1 AND KTC:Active=1) AND KTC:City = 'Oslo'", true},
      {"(ShowActive=1 OR KTC:Active=0) AND NOT (ShowActive=1 OR KTC:Balance < 0)", true},
      {"KTC:Balance < 91^99", false},  // a real beyond a decimal's range compares as a double
      {"KTC:Balance > -1 * 10^300 AND KTC:Active = 0", false},
      {"SUB(KTC:Name, -999^92) = 'x' OR KTC:CustomerID = 91^99", false},
      {"KTC:City = 1", false},  // a text field against a number: numeric only when it holds one
      {"KTC:Rate > 0.5", false},
      {"KTC:CustomerID / 2 = 2", false},
      {"KTC:Name & 'x' = 'Smithx'", false},
      {"KTC:Active = 1 AND IsOdd(KTC:CustomerID)", false},
      {"(KTC:Active = 1 AND IsOdd(KTC:CustomerID)) OR KTC:City = 'Bergen'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder(KTC.KEYID));
    ASSERT_TRUE(v.setFilter(c.filter)) << ERROR();
    ASSERT_TRUE(v.open()) << ERROR();
    EXPECT_EQ(ids(v), byTheRuntime(c.filter)) << v.whereSql() << " / " << ERROR();
    EXPECT_EQ(v.stats().rowTerms == 0, c.inSql) << v.whereSql();
  }
}

// A text with a NUL byte in it (a filter sent by hand can hold one) compares as the runtime
// compares it, not as the database's text functions cut it at the NUL.
TEST_P(ViewTest, ATextWithANulByteGivesTheRuntimesAnswer) {
  fill();
  using namespace std::string_literals;
  for (const std::string& filter : {"KTC:Name < 'Smith\0z'"s, "KTC:Name <> 'Smith\0'"s, "INLIST(KTC:City, 'x\0', '1')"s}) {
    SCOPED_TRACE(filter);
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder(KTC.KEYID));
    ASSERT_TRUE(v.setFilter(filter)) << ERROR();
    ASSERT_TRUE(v.open()) << ERROR();
    EXPECT_EQ(ids(v), byTheRuntime(filter)) << v.whereSql();
  }
}

TEST_P(ViewTest, TranslatedFiltersNeverEvaluateRowsAndReadVariablesAtOpen) {
  fill();
  View v(KTCUST);
  ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
  ASSERT_TRUE(v.setFilter("(ShowActive=1 AND KTC:Active=1) OR (ShowInactive=1 AND KTC:Active=0)"));
  ASSERT_TRUE(v.open());
  EXPECT_EQ(ids(v).size(), 6u);
  EXPECT_EQ(v.stats().rowEvaluations, 0);
  // The variables' parts are settled before the statement goes: only the row's field is
  // left for the database to judge.
  EXPECT_EQ(v.whereSql().find("?"), v.whereSql().rfind("?")) << v.whereSql();
  showActive = 0;
  showInactive = 1;
  ASSERT_TRUE(v.open());
  EXPECT_EQ(ids(v).size(), 3u);
  EXPECT_EQ(v.records(), 3);
  EXPECT_EQ(v.stats().rowEvaluations, 0);
  showInactive = 0;
  ASSERT_TRUE(v.open());
  EXPECT_TRUE(ids(v).empty());
  showActive = 1;
  showInactive = 1;
  ASSERT_TRUE(v.open());
  EXPECT_EQ(ids(v).size(), 9u);
  ASSERT_TRUE(v.open());
  EXPECT_EQ(ids(v).size(), 9u) << "opened again as it stands";

  // A variable's value is a parameter, never part of the statement's text.
  wanted = "Zed'Quote";
  View w(KTCUST);
  ASSERT_TRUE(w.setFilter("KTC:Name = Wanted"));
  ASSERT_TRUE(w.open());
  EXPECT_EQ(w.whereSql().find("Zed"), std::string::npos) << w.whereSql();
  ASSERT_TRUE(w.next());
  EXPECT_EQ(KTC.Name, "Zed'Quote");
  EXPECT_FALSE(w.next());
}

TEST_P(ViewTest, PartsTheDatabaseCannotAnswerAreEvaluatedPerRow) {
  fill();
  View all(KTCUST);
  ASSERT_TRUE(all.setFilter("IsOdd(KTC:CustomerID)"));
  ASSERT_TRUE(all.open());
  EXPECT_EQ(ids(all), (std::vector<int>{1, 3, 5, 7, 9}));
  EXPECT_EQ(all.stats().rowEvaluations, 9) << "every row judged once";

  // The part SQL answers narrows what is judged.
  View some(KTCUST);
  ASSERT_TRUE(some.setFilter("KTC:Active = 1 AND IsOdd(KTC:CustomerID)"));
  ASSERT_TRUE(some.open());
  EXPECT_EQ(ids(some), (std::vector<int>{1, 3, 5, 7, 9}));
  EXPECT_EQ(some.stats().sqlTerms, 1);
  EXPECT_EQ(some.stats().rowEvaluations, 6);

  // So does what an OR implies: (active and odd) or in Bergen needs active or Bergen.
  View either(KTCUST);
  ASSERT_TRUE(either.setFilter("(KTC:Active = 1 AND IsOdd(KTC:CustomerID)) OR KTC:City = 'Bergen'"));
  ASSERT_TRUE(either.open());
  EXPECT_EQ(ids(either), (std::vector<int>{1, 3, 4, 5, 7, 9}));
  EXPECT_EQ(either.stats().rowEvaluations, 7);

  // Counting walks the rows but leaves the buffers as they were.
  CLEAR(KTC);
  KTC.Name = "untouched";
  EXPECT_EQ(either.records(), 6);
  EXPECT_EQ(KTC.Name, "untouched");

  // A filter that does not parse keeps the view shut.
  View bad(KTCUST);
  EXPECT_FALSE(bad.setFilter("KTC:Nope = 1"));
  EXPECT_EQ(ERRORCODE(), Err::UnknownName);
  EXPECT_FALSE(bad.open());
}

TEST_P(ViewTest, OrdersByKeyOrFieldList) {
  fill();
  auto names = [&](View& v) {
    std::vector<std::string> out;
    while (v.next()) out.push_back(KTC.Name.clip());
    return out;
  };
  View byKey(KTCUST);
  ASSERT_TRUE(byKey.setOrder(KTC.KEYNAME));
  ASSERT_TRUE(byKey.open());
  // Folded as ASCII upper case: É (C3 89) < Ö (C3 96) < é (C3 A9).
  EXPECT_EQ(names(byKey), (std::vector<std::string>{"", "Mittens", "Smith", "smith", "Smithers", "Zed'Quote",
                                                    "École", "Öberg", "école"}));
  View byList(KTCUST);
  ASSERT_TRUE(byList.setOrder("-KTC:City, +UPPER(KTC:Name)"));
  ASSERT_TRUE(byList.open());
  EXPECT_EQ(names(byList), (std::vector<std::string>{"smith", "Zed'Quote", "", "Smith", "Smithers", "École", "école",
                                                      "Mittens", "Öberg"}));
  ASSERT_TRUE(byList.open());
  std::vector<std::string> back;
  while (byList.previous()) back.push_back(KTC.Name.clip());
  EXPECT_EQ(back, (std::vector<std::string>{"Öberg", "Mittens", "école", "École", "Smithers", "Smith", "", "Zed'Quote",
                                            "smith"}));
  View wrong(KTCUST);
  EXPECT_FALSE(wrong.setOrder("+KTC:Nope"));
  EXPECT_EQ(ERRORCODE(), Err::UnknownName);
}

// A range's end beyond what its field holds (a real past a decimal's range among them) is the
// field's own end: every row of the range, never a failure.
TEST_P(ViewTest, ARangeEndBeyondTheFieldIsTheFieldsEnd) {
  fill();
  double low = -1e40, high = 1e40;
  View v(KTCUST);
  ASSERT_TRUE(v.setOrder(KTC.KEYID));
  v.addRange(KTC.Balance, Bound(low), Bound(high));
  ASSERT_TRUE(v.open()) << ERROR();
  EXPECT_EQ(ids(v).size(), 9u);
}

TEST_P(ViewTest, JoinsAndRanges) {
  fill();
  // Invoices for Smith (1) and École (3).
  for (auto [customer, amount] : {std::pair{1, "5"}, {3, "7"}, {1, "6"}}) {
    CLEAR(KTI);
    KTI.CustomerID = customer;
    KTI.Amount = Decimal::fromText(amount);
    ASSERT_TRUE(ADD(KTINV));
  }
  auto pairs = [&](View& v) {
    std::vector<std::pair<int, int>> out;
    while (v.next()) out.emplace_back(KTC.CustomerID, KTI.InvoiceID);
    return out;
  };
  View outer(KTCUST);
  ASSERT_TRUE(outer.setOrder(KTC.KEYID));
  outer.join(KTINV, KTI.KEYCUSTOMER, {KTC.CustomerID});
  outer.addRange(KTC.CustomerID, Bound(1), Bound(4));
  ASSERT_TRUE(outer.open()) << ERROR();
  EXPECT_EQ(pairs(outer), (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {2, 0}, {3, 2}, {4, 0}}));

  View inner(KTCUST);
  ASSERT_TRUE(inner.setOrder("+KTC:Name"));
  inner.join(KTINV, KTI.KEYCUSTOMER, {"KTC:CustomerID"}, true);
  ASSERT_TRUE(inner.setFilter("KTI:Amount > 5"));
  ASSERT_TRUE(inner.open()) << ERROR();
  EXPECT_EQ(pairs(inner), (std::vector<std::pair<int, int>>{{1, 3}, {3, 2}}));
  EXPECT_EQ(inner.records(), 2);

  // A missing outer row leaves a blank buffer and nothing to PUT.
  ASSERT_TRUE(outer.open());
  while (outer.next() && KTC.CustomerID != 2) {
  }
  EXPECT_EQ(KTI.InvoiceID, 0);
  EXPECT_EQ(POSITION(KTINV), 0);
  // The view's row is each file's row read last.
  KTC.Note = "written through the view";
  ASSERT_TRUE(PUT(KTCUST));
  KTC.CustomerID = 2;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
  EXPECT_EQ(KTC.Note, "written through the view");

  // Ranges read their variables at each open.
  int low = 2, high = 3;
  View ranged(KTCUST);
  ranged.addRange(KTC.CustomerID, Bound(low), Bound(high));
  ranged.addRange("KTC:City", Bound("Bergen"));
  ASSERT_TRUE(ranged.open());
  EXPECT_EQ(ids(ranged), (std::vector<int>{3}));
  high = 4;
  ASSERT_TRUE(ranged.open());
  EXPECT_EQ(ids(ranged), (std::vector<int>{3, 4}));
}

// A joined view deep in its rows: each page goes on from where the last stopped by the
// order's index, whatever the joins. A join by a whole unique key (an invoice's customer)
// adds nothing to the order; a one-to-many join (a customer's invoices) keeps its rows apart
// by their ids. Page by page, both give the rows one walk gives, forward and back.
TEST_P(ViewTest, JoinedViewsPageOnFromTheirPositionByTheOrdersIndex) {
  {
    Transaction t({KTCUST, KTINV}, 5);
    for (int c = 0; c < 40; ++c) {
      CLEAR(KTC);
      KTC.Name = "Customer " + std::to_string(100 + c);
      ASSERT_TRUE(ADD(KTCUST)) << ERROR();
    }
    for (int i = 0; i < 300; ++i) {
      CLEAR(KTI);
      // Half of them one customer's; some name no customer on file.
      KTI.CustomerID = i % 2 == 0 ? 5 : 1 + (i * 7) % 45;
      KTI.Amount = Decimal(static_cast<long long>(i));
      ASSERT_TRUE(ADD(KTINV)) << ERROR();
    }
    ASSERT_TRUE(t.commit());
  }
  if (GetParam() == Engine::SQLite) {
    ASSERT_TRUE(raw().exec("ANALYZE"));
  }

  View invoices(KTINV);
  ASSERT_TRUE(invoices.setOrder(KTI.KEYCUSTOMER));
  invoices.join(KTCUST, KTC.KEYID, {KTI.CustomerID});
  invoices.addRange(KTI.CustomerID, Bound(5));
  View customers(KTCUST);
  ASSERT_TRUE(customers.setOrder(KTC.KEYID));
  customers.join(KTINV, KTI.KEYCUSTOMER, {KTC.CustomerID});
  struct Case {
    const char* what;
    View& view;
    std::function<std::pair<int, int>()> row;
  };
  const Case cases[] = {
      {"invoices with their customers", invoices, [] { return std::pair<int, int>(KTI.InvoiceID, KTC.CustomerID); }},
      {"customers with their invoices", customers, [] { return std::pair<int, int>(KTC.CustomerID, KTI.InvoiceID); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    View& v = k.view;
    std::vector<std::pair<int, int>> walked;
    ASSERT_TRUE(v.open()) << ERROR();
    while (v.next()) walked.push_back(k.row());
    ASSERT_GT(walked.size(), 100u);
    // Page by page, each page opened at the last row of the one before, as a list does.
    std::vector<std::pair<int, int>> paged;
    ASSERT_TRUE(v.open());
    ViewPosition at, middle;
    for (;;) {
      if (at.valid()) {
        ASSERT_TRUE(v.openAt(at)) << ERROR();
      }
      const int got = v.fetch(17, true, [&] {
        paged.push_back(k.row());
        at = v.position();
      });
      if (got == 0) break;
      if (!middle.valid() && paged.size() > walked.size() / 2) middle = at;
    }
    EXPECT_EQ(paged, walked);
    // And back up from the end.
    std::vector<std::pair<int, int>> back;
    ASSERT_TRUE(v.openAt(at, true)) << ERROR();
    while (v.previous()) back.push_back(k.row());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, walked);

    if (GetParam() != Engine::SQLite) continue;
    // The plan of a page deep in the view: the primary table is searched by the order's index
    // from the position, not read from the start of its range and sorted.
    ASSERT_TRUE(v.openAt(middle));
    ASSERT_EQ(v.fetch(17, true, {}), 17);
    Statement plan = raw().prepare("EXPLAIN QUERY PLAN " + v.querySql());
    ASSERT_TRUE(plan) << raw().lastError().detail << "\n" << v.querySql();
    std::string steps;
    while (plan.step() == Step::Row) steps += std::string(plan.text(3)) + "\n";
    const std::size_t t0 = steps.find("SEARCH t0 USING INDEX");
    ASSERT_NE(t0, std::string::npos) << steps;
    EXPECT_NE(steps.substr(t0, steps.find('\n', t0) - t0).find('>'), std::string::npos)
        << "the walk does not start at the position\n" << steps;
    EXPECT_EQ(steps.find("TEMP B-TREE FOR ORDER BY"), std::string::npos) << steps;
  }
}

TEST_P(ViewTest, PagesBothWaysFromAnyRow) {
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  for (int i = 0; i < 250; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%04d", (i * 37) % 250);
    addCustomer(name, "", i % 3 == 0 ? 0 : 1);
  }
  ASSERT_TRUE(COMMIT());
  for (const char* filter : {"", "KTC:Active = 1", "IsOdd(KTC:CustomerID)"}) {
    SCOPED_TRACE(filter);
    // The whole order, to compare pages with.
    View all(KTCUST);
    ASSERT_TRUE(all.setOrder(KTC.KEYNAME));
    ASSERT_TRUE(all.setFilter(filter));
    ASSERT_TRUE(all.open());
    std::vector<std::string> order;
    while (all.next()) order.push_back(KTC.Name.clip());
    ASSERT_GT(order.size(), 60u);

    View v(KTCUST);
    v.setBatchSize(7);
    ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
    ASSERT_TRUE(v.setFilter(filter));
    std::vector<std::string> page;
    auto collect = [&] { page.push_back(KTC.Name.clip()); };
    ASSERT_TRUE(v.open());
    EXPECT_EQ(v.fetch(20, true, collect), 20);
    const ViewPosition endOfFirst = v.position();
    ASSERT_TRUE(endOfFirst.valid());
    EXPECT_EQ(page, std::vector<std::string>(order.begin(), order.begin() + 20));

    // The next page from the last row seen; the previous one from its first row.
    page.clear();
    ASSERT_TRUE(v.openAt(endOfFirst));
    EXPECT_EQ(v.fetch(20, true, collect), 20);
    EXPECT_EQ(page, std::vector<std::string>(order.begin() + 20, order.begin() + 40));
    v.openAt(endOfFirst);
    ASSERT_TRUE(v.next());
    const ViewPosition startOfSecond = v.position();
    page.clear();
    ASSERT_TRUE(v.openAt(startOfSecond));
    EXPECT_EQ(v.fetch(50, false, collect), 20) << "the first page, backwards, then the start";
    std::reverse(page.begin(), page.end());
    EXPECT_EQ(page, std::vector<std::string>(order.begin(), order.begin() + 20));

    // A locator's jump: the first row at or after the value in the order, case aside.
    const std::string target = order[33];
    const Value jump[] = {Value('N' + target.substr(1, 3))};
    ASSERT_TRUE(v.openAt(jump));
    ASSERT_TRUE(v.next());
    const auto at = std::lower_bound(order.begin(), order.end(), 'n' + target.substr(1, 3));
    EXPECT_EQ(KTC.Name.clip(), *at);
    // The same jump asking whether rows lie before it: the one query answers, unless a
    // part of the filter is judged per row.
    const bool perRow = std::string(filter).find("IsOdd") != std::string::npos;
    v.askOtherSide(true);
    const std::int64_t queries = v.stats().queries;
    ASSERT_TRUE(v.openAt(jump));
    ASSERT_TRUE(v.next());
    EXPECT_EQ(KTC.Name.clip(), *at);
    if (perRow) {
      EXPECT_FALSE(v.otherSide().has_value());
    } else {
      EXPECT_EQ(v.otherSide(), std::optional<bool>(true));
      EXPECT_EQ(v.stats().queries, queries + 1);
    }
    const Value beforeAll[] = {Value("A")};
    ASSERT_TRUE(v.openAt(beforeAll));
    ASSERT_TRUE(v.next());
    EXPECT_EQ(KTC.Name.clip(), order.front());
    if (!perRow) {
      EXPECT_EQ(v.otherSide(), std::optional<bool>(false));
    }
    ASSERT_TRUE(v.openAt(startOfSecond));
    ASSERT_TRUE(v.previous());
    EXPECT_EQ(KTC.Name.clip(), order[19]);
    if (!perRow) {
      EXPECT_EQ(v.otherSide(), std::optional<bool>(true)) << "the rows after, going back";
    }
    v.askOtherSide(false);
    ASSERT_TRUE(v.openAt(jump));
    ASSERT_TRUE(v.next());
    EXPECT_FALSE(v.otherSide().has_value());
    CLEAR(KTC);
    KTC.Name = target;
    ASSERT_TRUE(v.openAtBuffer());
    ASSERT_TRUE(v.next());
    EXPECT_EQ(KTC.Name.clip(), target);
    ASSERT_TRUE(v.previous());
    EXPECT_EQ(KTC.Name.clip(), order[32]);

    // The first page from the top, reading in the same query the far end's first order
    // field (a list's thumb), unless a part of the filter is judged per row.
    v.askFarEnd(true);
    const std::int64_t before = v.stats().queries;
    ASSERT_TRUE(v.open());
    ASSERT_TRUE(v.next());
    EXPECT_EQ(KTC.Name.clip(), order.front());
    EXPECT_FALSE(v.atEnd());
    if (perRow) {
      EXPECT_FALSE(v.farEnd().has_value());
    } else {
      ASSERT_TRUE(v.farEnd().has_value());
      EXPECT_EQ(CLIP(v.farEnd()->toString()), order.back());
      EXPECT_EQ(v.stats().queries, before + 1);
    }
    v.askFarEnd(false);
    ASSERT_TRUE(v.open());
    ASSERT_TRUE(v.next());
    EXPECT_FALSE(v.farEnd().has_value());
    // The last row read tells that no row comes after it while it is still the last read.
    ASSERT_TRUE(v.openAt(endOfFirst));
    const int rest = static_cast<int>(order.size()) - 20;
    int seen = 0;
    bool endSeen = false;
    EXPECT_EQ(v.fetch(rest + 5, true, [&] {
      ++seen;
      if (v.atEnd()) {
        EXPECT_EQ(seen, rest) << "only the last row is at the end";
        EXPECT_EQ(KTC.Name.clip(), order.back());
        endSeen = true;
      }
    }), rest);
    EXPECT_TRUE(endSeen);

    // From the end, backwards; and past the start.
    ASSERT_TRUE(v.open());
    ASSERT_TRUE(v.previous());
    EXPECT_EQ(KTC.Name.clip(), order.back());
    ASSERT_TRUE(v.open());
    ASSERT_TRUE(v.next());
    EXPECT_FALSE(v.previous());
    EXPECT_EQ(ERRORCODE(), Err::RecordNotAvailable);
    EXPECT_EQ(v.records(), static_cast<std::int64_t>(order.size()));
  }
}

// The contains search: any case, in any search text (a field, or a line of fields), the user's wildcards and quotes taken
// literally, kept in step with every write, and a short text searched within a bounded slice.
// A list reads what it shows (and the order's fields, to page on); the rest of each row is
// blank and nothing to write back until the row is read whole.
// A list reads the same few ways (a page on, a page back, a locator's jump asking what lies
// above, the top with the far end) again and again. Each way keeps giving the rows of the
// view as it stands: after another way came between, after a filter's variable, the order or
// a range changed, and with the letters of a locator typed and taken back.
TEST_P(ViewTest, EachWayOfWalkingFollowsTheViewAsItStandsNow) {
  ASSERT_TRUE(LOGOUT(5, KTCUST));
  for (int i = 0; i < 120; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%03d", (i * 37) % 120);
    addCustomer(name, i % 2 == 0 ? "Oslo" : "Bergen", i % 3 == 0 ? 0 : 1);
  }
  ASSERT_TRUE(COMMIT());
  const std::string filter = "(ShowActive=1 AND KTC:Active=1) OR (ShowInactive=1 AND KTC:Active=0)";
  // The names the view holds now, in its order, read by a view of its own.
  auto expected = [&](const std::string& order, bool oslo) {
    View all(KTCUST);
    EXPECT_TRUE(all.setOrder(order));
    EXPECT_TRUE(all.setFilter(filter));
    if (oslo) all.addRange(KTC.City, Bound(std::string("Oslo")));
    EXPECT_TRUE(all.open());
    std::vector<std::string> names;
    while (all.next()) names.push_back(KTC.Name.clip());
    return names;
  };
  View v(KTCUST);
  ASSERT_TRUE(v.setListFields({KTC.Name, KTC.City}));
  std::vector<std::string> page;
  auto collect = [&] { page.push_back(KTC.Name.clip()); };
  auto slice = [](const std::vector<std::string>& all, std::size_t from, std::size_t n) {
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                                    all.begin() + static_cast<std::ptrdiff_t>(std::min(from + n, all.size())));
  };
  // The top (with the far end), two pages on, one back, a jump for each of the letters.
  auto walk = [&](const std::string& order, bool oslo, const std::vector<std::string>& letters) {
    SCOPED_TRACE(order + (oslo ? " in Oslo" : "") + " active " + std::to_string(showActive) + " inactive " +
                 std::to_string(showInactive));
    const std::vector<std::string> all = expected(order, oslo);
    ASSERT_GT(all.size(), 30u);
    page.clear();
    v.setBatchSize(11);
    v.askFarEnd(true);
    ASSERT_TRUE(v.open());
    EXPECT_EQ(v.fetch(10, true, collect, View::Fields::Listed), 10);
    v.askFarEnd(false);
    EXPECT_EQ(page, slice(all, 0, 10));
    ASSERT_TRUE(v.farEnd().has_value());
    EXPECT_EQ(std::string(clipView(v.farEnd()->text())), all.back());
    std::vector<ViewPosition> ends;
    for (int p = 1; p <= 2; ++p) {
      ends.push_back(v.position());
      page.clear();
      ASSERT_TRUE(v.openAt(ends.back()));
      EXPECT_EQ(v.fetch(10, true, collect, View::Fields::Listed), 10);
      EXPECT_EQ(page, slice(all, 10 * static_cast<std::size_t>(p), 10)) << "page " << p;
    }
    page.clear();
    ASSERT_TRUE(v.openAt(ends.back()));
    v.next();
    ASSERT_TRUE(v.openAt(v.position()));
    EXPECT_EQ(v.fetch(10, false, collect, View::Fields::Listed), 10);
    std::reverse(page.begin(), page.end());
    EXPECT_EQ(page, slice(all, 10, 10)) << "the page back";
    const bool descending = order.front() == '-';
    for (const std::string& typed : letters) {
      const Value at[] = {Value(typed)};
      page.clear();
      v.askOtherSide(true);
      ASSERT_TRUE(v.openAt(at));
      EXPECT_GT(v.fetch(10, true, collect, View::Fields::Listed), 0) << typed;
      v.askOtherSide(false);
      // The first name at or after what was typed (at or before it, going down), case aside.
      const std::string folded = "n" + typed.substr(1);
      std::size_t first = 0;
      while (first < all.size() && (descending ? all[first] > folded : all[first] < folded)) ++first;
      EXPECT_EQ(page, slice(all, first, 10)) << typed;
      EXPECT_EQ(v.otherSide(), std::optional<bool>(first > 0)) << typed;
      EXPECT_NE(v.querySql().find("EXISTS"), std::string::npos) << "the jump's own query was the last sent";
    }
    page.clear();
    ASSERT_TRUE(v.openAt(ends.front()));
    EXPECT_EQ(v.fetch(10, true, collect, View::Fields::Listed), 10);
    EXPECT_EQ(page, slice(all, 10, 10)) << "a page on again, after the jumps";
    EXPECT_EQ(v.querySql().find("EXISTS"), std::string::npos) << "the page's own query was the last sent";
  };
  ASSERT_TRUE(v.setFilter(filter));
  ASSERT_TRUE(v.setOrder("+UPPER(KTC:Name)"));
  showActive = 1;
  showInactive = 0;
  // Typed, taken back one letter, typed on.
  walk("+UPPER(KTC:Name)", false, {"N", "N0", "N04", "N0", "N05", "N1"});
  showInactive = 1;  // a check box ticked: the same ways, other rows
  walk("+UPPER(KTC:Name)", false, {"N0", "N05"});
  showActive = 0;
  walk("+UPPER(KTC:Name)", false, {"N1"});
  showActive = 1;
  ASSERT_TRUE(v.setOrder("-UPPER(KTC:Name)"));  // another sort
  walk("-UPPER(KTC:Name)", false, {"N1", "N08"});
  ASSERT_TRUE(v.setOrder("+UPPER(KTC:Name)"));
  v.addRange(KTC.City, Bound(std::string("Oslo")));  // a range
  walk("+UPPER(KTC:Name)", true, {"N0", "N09"});
}

TEST_P(ViewTest, AListsFetchReadsItsFieldsOnly) {
  fill();
  struct Seen {
    std::string name, city, phone, note, balance;
    bool operator==(const Seen&) const = default;
  };
  auto seen = [] {
    return Seen{KTC.Name.clip(), KTC.City.clip(), KTC.Phone.clip(), KTC.Note.clip(), KTC.Balance.toString()};
  };
  const std::string noBalance = Dec<11, 2>().toString();
  for (const char* filter : {"KTC:Active = 1 OR ShowActive = 0", "IsOdd(KTC:CustomerID) OR KTC:Active = 1"}) {
    SCOPED_TRACE(filter);
    const bool perRow = std::string(filter).find("IsOdd") != std::string::npos;
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder("+UPPER(KTC:Name),+KTC:CustomerID"));
    ASSERT_TRUE(v.setFilter(filter));
    std::vector<Seen> whole;
    ASSERT_TRUE(v.open());
    while (v.next()) whole.push_back(seen());
    ASSERT_GE(whole.size(), 5u);

    ASSERT_TRUE(v.setListFields({KTC.CustomerID, "KTC:City"}));
    std::vector<Seen> listed;
    std::vector<std::int64_t> rowIds;
    ASSERT_TRUE(v.open());
    EXPECT_EQ(v.fetch(3, true, [&] {
      listed.push_back(seen());
      rowIds.push_back(v.rowId());
      // What the code writes into the buffers between rows is gone with the next row.
      KTC.Phone = "555-0100";
      KTC.Balance = 12.5;
    }, View::Fields::Listed), 3);
    for (std::size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].name, whole[i].name) << "the order's field comes with the row";
      EXPECT_EQ(listed[i].city, whole[i].city);
      EXPECT_NE(rowIds[i], 0);
      // A filter judged per row may read any field: such a view reads whole rows.
      if (perRow) EXPECT_EQ(listed[i], whole[i]);
      else EXPECT_EQ(listed[i].phone + listed[i].note + "/" + listed[i].balance, "/" + noBalance);
    }
    if (!perRow) {
      // Nothing to write back: a PUT would write the blanks over the row.
      EXPECT_EQ(POSITION(KTCUST), 0);
      EXPECT_FALSE(PUT(KTCUST));
    }
    // The same row read whole, from its place, is the file's row read last.
    const ViewPosition at = v.position();
    ASSERT_TRUE(v.openAt(at, true)) << ERROR();
    ASSERT_TRUE(v.next());
    EXPECT_EQ(seen(), whole[2]);
    EXPECT_EQ(POSITION(KTCUST), rowIds.back());
    EXPECT_EQ(v.rowId(), rowIds.back());
    // Listed and whole reads take turns on one walk without mixing rows.
    ASSERT_TRUE(v.openAt(at, true)) << ERROR();
    EXPECT_EQ(v.fetch(1, true, {}, View::Fields::Listed), 1);
    ASSERT_TRUE(v.next());
    EXPECT_EQ(seen(), whole[3]);
    EXPECT_EQ(v.fetch(1, true, {}, View::Fields::Listed), 1);
    EXPECT_EQ(KTC.Name.clip(), whole[4].name);
  }
  EXPECT_FALSE(View(KTCUST).setListFields({"KTC:NoSuchField"}));
}

TEST_P(ViewTest, KeptBuffersPutBackTheRowReadBeforeOtherRowsPassedThrough) {
  fill();
  View v(KTCUST);
  ASSERT_TRUE(v.setOrder("+UPPER(KTC:Name),+KTC:CustomerID"));
  ASSERT_TRUE(v.open());
  ASSERT_TRUE(v.next());
  ASSERT_TRUE(v.next());
  const std::string name = KTC.Name.clip(), phone = KTC.Phone.clip();
  const std::int64_t row = POSITION(KTCUST);
  ASSERT_NE(row, 0);
  {
    View::KeptBuffers kept(v);
    ASSERT_TRUE(v.open());
    ASSERT_TRUE(v.previous());  // the last row passes through the buffers
    ASSERT_NE(POSITION(KTCUST), row);
  }
  EXPECT_EQ(KTC.Name.clip(), name);
  EXPECT_EQ(KTC.Phone.clip(), phone);
  // Still the file's row read last: a change of it is written to that row.
  EXPECT_EQ(POSITION(KTCUST), row);
  KTC.Phone = "555-0199";
  ASSERT_TRUE(PUT(KTCUST)) << ERROR();
  ASSERT_TRUE(v.open());
  ASSERT_TRUE(v.next());
  ASSERT_TRUE(v.next());
  EXPECT_EQ(KTC.Name.clip(), name);
  EXPECT_EQ(KTC.Phone.clip(), "555-0199");
}

TEST_P(ViewTest, ContainsSearchAnswersFromTheIndexAndFollowsEveryWrite) {
  fill();
  auto search = [&](std::string_view text) {
    View v(KTCUST);
    EXPECT_TRUE(v.setOrder(KTC.KEYID));
    v.setContains(text);
    EXPECT_TRUE(v.open()) << ERROR();
    EXPECT_EQ(v.stats().rowTerms, 0) << v.whereSql();
    return ids(v);
  };
  EXPECT_EQ(search("MITH"), (std::vector<int>{1, 2, 6}));
  EXPECT_EQ(search("osl  "), (std::vector<int>{1, 2, 6, 9}));  // trailing blanks do not count
  EXPECT_EQ(search("ergen"), (std::vector<int>{3, 4}));
  EXPECT_EQ(search("d'Q"), (std::vector<int>{7}));
  EXPECT_EQ(search("slo 555-"), (std::vector<int>{1, 6}));  // a line of fields: "Oslo 555-1"
  EXPECT_EQ(search("en 555-2"), (std::vector<int>{3}));
  EXPECT_EQ(search("gen 5"), (std::vector<int>{3}));
  EXPECT_EQ(search("\"ZED"), (std::vector<int>{}));
  EXPECT_EQ(search("%it%"), (std::vector<int>{}));
  EXPECT_EQ(search("t_e"), (std::vector<int>{}));
  EXPECT_EQ(search("' OR 1=1 --"), (std::vector<int>{}));
  EXPECT_EQ(search(""), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Changed, added and deleted rows are found as they now stand.
  KTC.CustomerID = 6;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
  KTC.Name = "Tomlinson";
  ASSERT_TRUE(PUT(KTCUST));
  KTC.CustomerID = 2;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
  ASSERT_TRUE(DELETE(KTCUST));
  CLEAR(KTC);
  KTC.Name = "Blacksmith_50%";
  ASSERT_TRUE(ADD(KTCUST));
  EXPECT_EQ(search("mith"), (std::vector<int>{1, 10}));
  EXPECT_EQ(search("h_50%"), (std::vector<int>{10}));
  EXPECT_EQ(search("linso"), (std::vector<int>{6}));

  // A list keeps its view and opens it again at each page: the rows the index gave at one open
  // are not those of the next after a write.
  View kept(KTCUST);
  ASSERT_TRUE(kept.setOrder(KTC.KEYID));
  kept.setContains("mith");
  ASSERT_TRUE(kept.open()) << ERROR();
  EXPECT_EQ(ids(kept), (std::vector<int>{1, 10}));
  KTC.CustomerID = 1;
  ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
  KTC.Name = "Jones";
  ASSERT_TRUE(PUT(KTCUST));
  CLEAR(KTC);
  KTC.Name = "Goldsmith";
  ASSERT_TRUE(ADD(KTCUST));
  ASSERT_TRUE(kept.open()) << ERROR();
  EXPECT_EQ(ids(kept), (std::vector<int>{10, 11}));

  // Fewer characters than the index needs: LIKE over the first rows, said to be limited.
  View v(KTCUST);
  ASSERT_TRUE(v.setOrder(KTC.KEYID));
  v.setContains("_5");
  ASSERT_TRUE(v.open()) << ERROR();
  EXPECT_EQ(ids(v), (std::vector<int>{10}));
  EXPECT_TRUE(v.containsLimited());
  v.setContains("Ed");
  ASSERT_TRUE(v.open()) << ERROR();
  EXPECT_EQ(ids(v), (std::vector<int>{7}));
  v.setContains("Zed");
  ASSERT_TRUE(v.open()) << ERROR();
  EXPECT_FALSE(v.containsLimited());
}

// A search takes a text few rows hold from the index and walks the order for one many rows
// hold; both ways find the same rows, whatever the text (letters of any case, the LIKE
// wildcards, quotes, letters beyond ASCII).
TEST_P(ViewTest, ContainsSearchFindsTheSameRowsWalkingAsFromTheIndex) {
  fill();
  addCustomer("ÉCOLE du Nord", "Québec");
  addCustomer("Blacksmith_50% Inc", "Oslo");
  const TableSql& t = tableSql(KTCUST_Rec::def(), GetParam());
  bool placed = false;  // SQLite: keyed by place, then (as a company made before places is) by row id
  auto rows = [&](std::string_view text, ContainsWay way) {
    ContainsSql cs = containsCondition(raw().dialect(), t, "t0", text, way, placed);
    Statement st = raw().prepare("SELECT \"crv_rowid\" FROM " + t.table + " \"t0\" WHERE " + cs.sql +
                                 " ORDER BY \"crv_rowid\"");
    EXPECT_TRUE(st) << raw().lastError().detail;
    std::vector<std::int64_t> out;
    if (!st) return out;
    st.bind(std::span<const Param>(cs.params));
    while (st.step() == Step::Row) out.push_back(st.int64(0));
    return out;
  };
  for (const bool byPlace : {true, false}) {
    if (GetParam() == Engine::SQLite && !byPlace) {
      ASSERT_TRUE(makeRowIdSearch(raw(), t)) << raw().lastError().detail;
    }
    placed = placesThere(raw(), t).value_or(false);
    EXPECT_EQ(placed, GetParam() == Engine::SQLite && byPlace);
    for (const char* text : {"MITH", "osl", "slo 555-", "d'Q", "\"ZED", "%it%", "h_50%", "t_e", "école", "COLE d",
                             "ébec", "' OR 1=1 --"}) {
      SCOPED_TRACE(text);
      SCOPED_TRACE(placed ? "by place" : "by row id");
      const std::vector<std::int64_t> fromIndex = rows(text, ContainsWay::FromIndex);
      EXPECT_EQ(rows(text, ContainsWay::Walk), fromIndex);
      const std::optional<std::int64_t> counted = containsMatches(raw(), t, text, 1000);
      ASSERT_TRUE(counted) << raw().lastError().detail;
      EXPECT_EQ(*counted, static_cast<std::int64_t>(fromIndex.size()));
      EXPECT_EQ(containsMatches(raw(), t, text, 1).value_or(-1), fromIndex.empty() ? 0 : 1);  // no further than asked
      if (GetParam() == Engine::SQLite) {
        // The ids a view keeps are the same rows, and the condition made of them finds them.
        std::optional<std::vector<std::int64_t>> kept = containsRowIds(raw(), t, text, 1000, placed);
        ASSERT_TRUE(kept) << raw().lastError().detail;
        std::sort(kept->begin(), kept->end());
        EXPECT_EQ(*kept, fromIndex);
        const ContainsSql byIds = rowIdsCondition(raw().dialect(), "t0", *kept);
        Statement st = raw().prepare("SELECT \"crv_rowid\" FROM " + t.table + " \"t0\" WHERE " + byIds.sql +
                                     " ORDER BY \"crv_rowid\"");
        ASSERT_TRUE(st) << raw().lastError().detail;
        st.bind(std::span<const Param>(byIds.params));
        std::vector<std::int64_t> found;
        while (st.step() == Step::Row) found.push_back(st.int64(0));
        EXPECT_EQ(found, fromIndex);
        EXPECT_EQ(containsRowIds(raw(), t, text, 1, placed).value_or(std::vector<std::int64_t>{0, 0}).size(),
                  fromIndex.empty() ? 0u : 1u);
      }
    }
  }
}

// Letters beyond ASCII are found in any case on both engines, by every road a search takes:
// the walk table in the name order, the index in another order, the walk of an order testing
// each row, and the count a view takes of the index. Accents are letters of their own: "ecole"
// is not "école".
TEST_P(ViewTest, ContainsSearchFoldsTheCaseOfEveryLetter) {
  const char* const names[] = {"École Roofing", "ØRSTED Wind", "Иванов и сыновья", "Åsa Bygg", "Décor Plus",
                               "ZOË Homes", "Straße Bau", "Ärzte Haus", "Ecole Plain", "Ørsted Sea"};
  for (const char* name : names) addCustomer(name, "Oslo");
  addCustomer("Plain Name", "Émile Street");  // the second searched line
  struct Case {
    const char* text;
    std::vector<std::string> found;  // in the name order
  };
  const Case cases[] = {
      {"école", {"École Roofing"}},
      {"ÉCOLE ROOF", {"École Roofing"}},
      {"ørsted", {"Ørsted Sea", "ØRSTED Wind"}},
      {"ИВАНОВ", {"Иванов и сыновья"}},
      {"иванов И С", {"Иванов и сыновья"}},
      {"åsa", {"Åsa Bygg"}},
      {"DÉCOR", {"Décor Plus"}},
      {"zoë", {"ZOË Homes"}},
      {"STRASSE", {}},
      {"straße", {"Straße Bau"}},
      {"ärzte", {"Ärzte Haus"}},
      {"ecole", {"Ecole Plain"}},
      {"émile", {"Plain Name"}},
  };
  const TableSql& t = tableSql(KTCUST_Rec::def(), GetParam());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    // The name order (PostgreSQL: its walk table).
    View byName(KTCUST);
    ASSERT_TRUE(byName.setOrder(KTC.KEYNAME));
    byName.setContains(k.text);
    ASSERT_TRUE(byName.open()) << ERROR();
    std::vector<std::string> got;
    while (byName.next()) got.push_back(KTC.Name.clip());
    EXPECT_EQ(got, k.found);
    // Another order: the index, or the walk of the order.
    View byId(KTCUST);
    ASSERT_TRUE(byId.setOrder(KTC.KEYID));
    byId.setContains(k.text);
    ASSERT_TRUE(byId.open()) << ERROR();
    got.clear();
    while (byId.next()) got.push_back(KTC.Name.clip());
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = k.found;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    for (ContainsWay way : {ContainsWay::FromIndex, ContainsWay::Walk}) {
      ContainsSql cs =
          containsCondition(raw().dialect(), t, "t0", k.text, way, placesThere(raw(), t).value_or(false));
      Statement st = raw().prepare("SELECT count(*) FROM " + t.table + " \"t0\" WHERE " + cs.sql);
      ASSERT_TRUE(st) << raw().lastError().detail;
      st.bind(std::span<const Param>(cs.params));
      ASSERT_EQ(st.step(), Step::Row);
      EXPECT_EQ(st.int64(0), static_cast<std::int64_t>(k.found.size())) << (way == ContainsWay::Walk ? "walk" : "index");
    }
    EXPECT_EQ(containsMatches(raw(), t, k.text, 100).value_or(-1), static_cast<std::int64_t>(k.found.size()));
  }
}

// The walk table's own writes (PostgreSQL): a change enters only the trigrams it adds and
// removes; an import many rows to a statement enters none of its rows' entries until it
// finishes, and all of them then. On both engines the searches find the rows as they stand.
TEST_P(ViewTest, ContainsSearchWritesOnlyWhatAChangeOrAnImportNeeds) {
  const bool pg = GetParam() == Engine::PostgreSQL;
  const std::int32_t first = addCustomer("Before Import Ltd", "Oslo Harbour");
  auto walkName = [&] {
    Statement st = raw().prepare(
        "SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND starts_with(tablename, ?)");
    std::string name;
    if (!st) return name;
    st.bind({Param(KTCUST_Rec::def().name + "_crv_search_w_")});
    st.forEach([&](const Statement& row) { name = std::string(row.text(0)); });
    return name;
  };
  // Rows of the walk table (its blocks) written, as the file's connection counts them (counts
  // it has not yet handed to the server's statistics: taken twice in one transaction, the
  // difference is what the transaction wrote between).
  auto written = [&] {
    std::optional<std::int64_t> n = db::connection()->queryInt(
        "SELECT COALESCE(sum(n_tup_ins + n_tup_upd + n_tup_del), 0) FROM pg_stat_xact_user_tables WHERE relname = ?",
        {Param(walkName())});
    EXPECT_TRUE(n) << db::connection()->lastError().detail;
    return n.value_or(-1);
  };
  // The row ids its blocks hold.
  auto entries = [&] {
    std::optional<std::int64_t> n = db::connection()->queryInt("SELECT COALESCE(sum(cardinality(ids)), 0) FROM \"" +
                                                               walkName() + "\"");
    EXPECT_TRUE(n) << db::connection()->lastError().detail;
    return n.value_or(-1);
  };
  auto search = [&](const char* text) {
    View v(KTCUST);
    EXPECT_TRUE(v.setOrder(KTC.KEYNAME));
    v.setContains(text);
    EXPECT_TRUE(v.open()) << ERROR();
    std::vector<std::string> names;
    while (v.next()) names.push_back(KTC.Name.clip());
    return names;
  };
  {
    // One letter of the city: "Harbour" to "Harbor" drops "bou" and "our" and adds "bor".
    Transaction t({KTCUST});
    ASSERT_TRUE(t);
    const std::int64_t before = pg ? written() : 0;
    KTC.CustomerID = first;
    ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
    KTC.City = "Oslo Harbor";
    ASSERT_TRUE(PUT(KTCUST)) << ERROR();
    if (pg) {
      EXPECT_EQ(written() - before, 0) << "a change is noted beside the blocks, not written into them";
      std::string notes = walkName();
      notes.replace(notes.rfind("_w_"), 3, "_n_");
      EXPECT_EQ(db::connection()->queryInt("SELECT count(*) FROM \"" + notes + "\"").value_or(-1), 1);
    }
    ASSERT_TRUE(t.commit());
  }
  EXPECT_EQ(search("harbor"), std::vector<std::string>{"Before Import Ltd"});
  EXPECT_EQ(search("harbour"), std::vector<std::string>{});
  {
    // A change of the name moves the row in the order: all its entries move.
    Transaction t({KTCUST});
    ASSERT_TRUE(t);
    KTC.CustomerID = first;
    ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
    KTC.Name = "Aaa Before Import Ltd";
    ASSERT_TRUE(PUT(KTCUST)) << ERROR();
    ASSERT_TRUE(t.commit());
  }
  EXPECT_EQ(search("before imp"), std::vector<std::string>{"Aaa Before Import Ltd"});

  std::vector<std::string> imported;
  {
    Transaction t({KTCUST});
    ASSERT_TRUE(t);
    const std::int64_t before = pg ? written() : 0;
    const std::int64_t held = pg ? entries() : 0;
    BulkWriter bulk(KTCUST, 50);
    for (int i = 0; i < 300; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Imported %03d", 299 - i);
      CLEAR(KTC);
      KTC.Name = name;
      KTC.City = "Bergen";
      ASSERT_TRUE(bulk.add()) << ERROR();
      imported.insert(imported.begin(), name);
    }
    if (pg) {
      EXPECT_EQ(written() - before, 0) << "the import's statements enter no entries";
    }
    ASSERT_TRUE(bulk.finish()) << ERROR();
    if (pg) {
      EXPECT_GT(entries() - held, 300 * 10);
    }
    ASSERT_TRUE(t.commit());
  }
  std::vector<std::string> all = imported;
  all.insert(all.begin(), "Aaa Before Import Ltd");
  EXPECT_EQ(search("import"), all);
  EXPECT_EQ(search("ported 1"), std::vector<std::string>(imported.begin() + 100, imported.begin() + 200));
  EXPECT_EQ(search("bergen"), imported);
}

// An import of many rows against those there: its rows' blocks made in one pass over the rows,
// their trigrams numbered here, are the blocks the walk table's own statement makes from the
// same rows, whatever the texts hold (letters of two, three and four bytes, the quotes,
// backslashes, braces and commas of an array's text), and a search finds each row -- also
// where another user's open transaction holds the walk table, so it cannot be replaced.
TEST_P(ViewTest, AnImportsBlocksAreTheOnesTheWalkTablesOwnStatementMakes) {
  const bool pg = GetParam() == Engine::PostgreSQL;
  const char* const words[] = {"Ærøskøbing", "Zürich", "Ōsaka 大阪", "🌲 Spruce", "O'Brien \"Quoted\"",
                               "Back\\slash", "{Brace}, Comma", "Plain Name", "ÉCOLE du Nord"};
  auto import = [&](int from, int rows) {
    Transaction t({KTCUST});
    ASSERT_TRUE(t);
    BulkWriter bulk(KTCUST, 50);
    for (int i = from; i < from + rows; ++i) {
      char name[96];
      std::snprintf(name, sizeof name, "%s %03d %s", words[i % 9], (i * 37) % 1000, words[(i / 9) % 9]);
      CLEAR(KTC);
      KTC.Name = name;
      KTC.City = words[(i / 3) % 9];
      ASSERT_TRUE(bulk.add()) << ERROR();
    }
    ASSERT_TRUE(bulk.finish()) << ERROR();
    ASSERT_TRUE(t.commit());
    if (pg) {
      EXPECT_EQ(db::lastWalkFill().rows, from + rows);
      EXPECT_FALSE(db::lastWalkFill().serverTrigrams) << "this server numbers trigrams as the pass does";
    }
  };
  auto searches = [&] {
    for (const char* text : {"røskø", "大阪", "🌲 sp", "\"quoted\"", "back\\sl", "{brace}, c", "cole du"}) {
      View v(KTCUST);
      ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
      v.setContains(text);
      ASSERT_TRUE(v.open()) << ERROR();
      std::vector<std::int32_t> found;
      while (v.next()) found.push_back(KTC.CustomerID);
      const std::vector<std::int32_t> holding = customersHolding(text);
      EXPECT_FALSE(holding.empty()) << text;
      EXPECT_EQ(found, holding) << text;
    }
  };
  auto walkName = [&] { return containsWalkTable(raw(), tableSql(KTCUST_Rec::def(), GetParam())).value_or(""); };
  // The blocks as they stand, and as the walk table's own import function makes them.
  auto sameBlocks = [&] {
    const std::string walk = walkName();
    ASSERT_FALSE(walk.empty());
    Connection& c = *db::connection();
    auto blocks = [&] {
      Statement st = c.prepare("SELECT string_agg(w::text, E'\\n' ORDER BY w::text) FROM \"" + walk + "\" w");
      EXPECT_TRUE(st && st.step() == Step::Row) << c.lastError().detail;
      return std::string(st.text(0));
    };
    const std::string made = blocks();
    ASSERT_TRUE(c.begin(5));
    ASSERT_TRUE(c.exec("SELECT \"" + walk + "_import\"(ARRAY(SELECT \"crv_rowid\" FROM \"" +
                       KTCUST_Rec::def().name + "\"))"))
        << c.lastError().detail;
    const std::string byStatement = blocks();
    ASSERT_TRUE(c.rollback());
    EXPECT_GT(std::count(made.begin(), made.end(), '\n'), 400 / 48);
    EXPECT_EQ(made, byStatement);
  };
  import(0, 400);
  searches();
  if (pg) sameBlocks();
  if (pg) {
    ASSERT_TRUE(raw().begin(5));
    EXPECT_GT(raw().queryInt("SELECT count(*) FROM \"" + walkName() + "\"").value_or(0), 0);
  }
  import(400, 500);
  if (pg) {
    ASSERT_TRUE(raw().commit());
  }
  searches();
  if (pg) sameBlocks();
}

// A text too many rows hold to sort them all: where they come early in the order the view
// walks it, where they do not (together late in it, spread through its middle, a few early and
// the rest late, or too thinly early) the view takes them from the index; either way the first
// page is the right one, and so is the page after it.
TEST_P(ViewTest, ContainsSearchOfACommonTextFindsItsFirstPageEarlyOrLateInTheOrder) {
  const int many = static_cast<int>(containsFewRows(GetParam())) + 50;
  // Early in the order: every third holds "comm", every hundredth "sparse", the first ten "mixed".
  auto early = [](int i) {
    char name[32];
    std::snprintf(name, sizeof name, "A%06d %s%s%s", i, i % 3 == 0 ? "Common" : "Plain", i % 100 == 0 ? " Sparse" : "",
                  i < 10 ? " Mixed" : "");
    return std::string(name);
  };
  // In the middle, spread over twenty first letters: "steel" (and "comm" again).
  auto middle = [](int i) {
    char name[32];
    std::snprintf(name, sizeof name, "%c%06d Steel Common", 'B' + i % 20, i);
    return std::string(name);
  };
  // All at the end: "oak", "sparse" and "mixed".
  auto late = [](int i) {
    char name[32];
    std::snprintf(name, sizeof name, "Zoak %06d Sparse Mixed", i);
    return std::string(name);
  };
  {
    Transaction t({KTCUST});
    ASSERT_TRUE(t);
    BulkWriter bulk(KTCUST, 200);
    for (int i = 0; i < many; ++i) {
      for (const std::string& name : {early(i), middle(i), late(i)}) {
        CLEAR(KTC);
        KTC.Name = name;
        ASSERT_TRUE(bulk.add()) << ERROR();
      }
    }
    ASSERT_TRUE(bulk.finish()) << ERROR();
    ASSERT_TRUE(t.commit());
  }
  auto names = [&](View& v, int rows) {
    std::vector<std::string> out;
    while (static_cast<int>(out.size()) < rows && v.next()) out.push_back(KTC.Name.clip());
    return out;
  };
  // What each text should find, in the order's terms (the name without regard to case).
  auto upper = [](std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
  };
  std::vector<std::string> all;
  for (int i = 0; i < many; ++i)
    for (const std::string& name : {early(i), middle(i), late(i)}) all.push_back(name);
  std::sort(all.begin(), all.end(), [&](const std::string& x, const std::string& y) { return upper(x) < upper(y); });
  auto holding = [&](const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& name : all)
      if (upper(name).find(upper(text)) != std::string::npos) out.push_back(name);
    return out;
  };
  // Together early, together late, spread through the middle, a few early and the rest late,
  // thinly early, a longer text spread through the middle, and a rare one in all three parts.
  for (const char* text : {"comm", "oak", "steel", "mixed", "sparse", "steel comm", "00004"}) {
    SCOPED_TRACE(text);
    const std::vector<std::string> want = holding(text);
    ASSERT_GE(want.size(), 30u);
    const std::size_t page2 = std::min<std::size_t>(20, want.size() - 20);
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
    v.setBatchSize(20);
    v.setContains(text);
    ASSERT_TRUE(v.open()) << ERROR();
    const std::vector<std::string> first = names(v, 20);
    EXPECT_EQ(first, std::vector<std::string>(want.begin(), want.begin() + 20));
    if (GetParam() == Engine::SQLite) {
      // Wherever its rows stand, the index gives them in the order's places from the first.
      EXPECT_NE(v.querySql().find("_crv_search_place"), std::string::npos) << v.querySql();
    }
    // Page down: the next page whole, from the last row shown.
    const ViewPosition last = v.position();
    ASSERT_TRUE(v.openAt(last)) << ERROR();
    const std::vector<std::string> second = names(v, 20);
    EXPECT_EQ(second, std::vector<std::string>(want.begin() + 20, want.begin() + 20 + static_cast<std::ptrdiff_t>(page2)));
    // Page up from the second page's first row: the first page again, and nothing before it.
    ASSERT_TRUE(v.openAt(last)) << ERROR();
    ASSERT_TRUE(v.next());
    const ViewPosition top = v.position();
    ASSERT_TRUE(v.openAt(top)) << ERROR();
    std::vector<std::string> back;
    while (back.size() < 21 && v.previous()) back.push_back(KTC.Name.clip());
    EXPECT_EQ(back, std::vector<std::string>(want.rend() - 20, want.rend()));
  }
}

// A search window's view: the search under the window's filter (id not 0, the active and
// inactive boxes) and its list's first page with the far end of the order asked for the
// thumb. Each page is the rows that hold the text and pass the filter, in order, whichever
// way the search takes (together early, late, spread), each box alone and both; the far end
// is the last such row's name where it comes with the page, and is not asked where the
// search's rows are sorted from the index (that read and sorted them all a second time).
TEST_P(ViewTest, ContainsSearchUnderAWindowsFilterGivesTheFilteredRowsAndTheFarEndOnlyWhereCheap) {
  const int many = static_cast<int>(containsFewRows(GetParam())) + 50;
  auto nameOf = [](int part, int i) {
    char name[40];
    if (part == 0)
      std::snprintf(name, sizeof name, "A%06d %s", i, i % 3 == 0 ? "Common" : "Plain");
    else if (part == 1)
      std::snprintf(name, sizeof name, "%c%06d Steel Common", 'B' + i % 20, i);
    else
      std::snprintf(name, sizeof name, "Zoak %06d Sparse", i);
    return std::string(name);
  };
  struct Kept {
    std::string name;
    int active;
  };
  std::vector<Kept> all;
  {
    Transaction t({KTCUST});
    ASSERT_TRUE(t);
    BulkWriter bulk(KTCUST, 200);
    for (int i = 0; i < many; ++i) {
      for (int part = 0; part < 3; ++part) {
        CLEAR(KTC);
        KTC.Name = nameOf(part, i);
        KTC.Active = i % 4 == 1 ? 0 : 1;
        all.push_back({nameOf(part, i), i % 4 == 1 ? 0 : 1});
        ASSERT_TRUE(bulk.add()) << ERROR();
      }
    }
    ASSERT_TRUE(bulk.finish()) << ERROR();
    ASSERT_TRUE(t.commit());
  }
  auto upper = [](std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
  };
  std::sort(all.begin(), all.end(), [&](const Kept& x, const Kept& y) { return upper(x.name) < upper(y.name); });
  for (const char* text : {"comm", "oak", "steel", "sparse"}) {
    for (const auto& [active, inactive] : {std::pair{1, 1}, std::pair{1, 0}, std::pair{0, 1}}) {
      SCOPED_TRACE(std::string(text) + " active " + std::to_string(active) + " inactive " + std::to_string(inactive));
      showActive = active;
      showInactive = inactive;
      std::vector<std::string> want;
      for (const Kept& k : all)
        if (upper(k.name).find(upper(text)) != std::string::npos && (k.active == 1 ? active : inactive))
          want.push_back(k.name);
      ASSERT_GE(want.size(), 40u);
      View v(KTCUST);
      ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
      ASSERT_TRUE(v.setFilter(
          "KTC:CustomerID <> 0 AND ((ShowActive=1 AND KTC:Active=1) OR (ShowInactive=1 AND KTC:Active<>1))"));
      ASSERT_TRUE(v.setListFields({KTC.CustomerID, KTC.Name}));
      v.setContains(text);
      v.setBatchSize(21);
      v.askFarEnd(true);
      ASSERT_TRUE(v.open()) << ERROR();
      std::vector<std::string> first;
      v.fetch(21, true, [&] { first.push_back(KTC.Name.clip()); }, View::Fields::Listed);
      v.askFarEnd(false);
      EXPECT_EQ(first, std::vector<std::string>(want.begin(), want.begin() + 21));
      const std::string& q = v.querySql();
      const bool sorted = q.find("\"crv_m\"") != std::string::npos || q.find("json_each") != std::string::npos;
      if (v.farEnd()) {
        EXPECT_EQ(CLIP(v.farEnd()->toString()), want.back());
      } else {
        // Only a search sorted from the index leaves it out (SQLite's "oak", late together).
        EXPECT_TRUE(sorted) << v.querySql();
      }
      if (sorted) {
        EXPECT_FALSE(v.farEnd().has_value()) << v.querySql();
      }
      // The next page from the last row shown.
      const ViewPosition last = v.position();
      ASSERT_TRUE(v.openAt(last)) << ERROR();
      std::vector<std::string> second;
      v.fetch(20, true, [&] { second.push_back(KTC.Name.clip()); }, View::Fields::Listed);
      EXPECT_EQ(second, std::vector<std::string>(want.begin() + 21, want.begin() + std::min<std::ptrdiff_t>(41, std::ssize(want))));
    }
  }
}

// Paged through whole, both ways, a search gives the rows that hold the text in the order
// whatever its edges: a page boundary inside a run of equal names, a text only the last rows
// hold, the LIKE wildcards and a quote taken literally, a text found in the second searched
// line, and the rows as they stand after writes made since the search's index was made (on
// PostgreSQL, its walk table, made again from the rows already there too).
TEST_P(ViewTest, ContainsSearchPagesWholeBothWaysAtItsEdges) {
  {
    Transaction t({KTCUST});
    ASSERT_TRUE(t);
    BulkWriter bulk(KTCUST, 200);
    auto add = [&](const std::string& name, const std::string& city, const std::string& phone = "") {
      CLEAR(KTC);
      KTC.Name = name;
      KTC.City = city;
      KTC.Phone = phone;
      return bulk.add();
    };
    for (int i = 0; i < 400; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Filler %04d", i);
      ASSERT_TRUE(add(name, i % 2 ? "Oslo" : "Bergen", i % 50 == 1 ? "555-" + std::to_string(i) : "")) << ERROR();
      // A run of equal names in the middle of the order, entered among the others.
      if (i % 9 == 0) {
        ASSERT_TRUE(add("OAK same", "Oslo")) << ERROR();
      }
    }
    for (int i = 0; i < 6; ++i) {
      ASSERT_TRUE(add("Half_Price 50% 'Off' " + std::to_string(i), "Oslo")) << ERROR();
      ASSERT_TRUE(add("HalfXPrice 50X XOffX " + std::to_string(i), "Oslo")) << ERROR();
    }
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(add("Zz Tail " + std::to_string(100 + i), "Quote'City")) << ERROR();
    ASSERT_TRUE(bulk.finish()) << ERROR();
    ASSERT_TRUE(t.commit());
  }
  auto holding = [&](const std::string& text) { return customersHolding(text); };
  auto check = [&](const std::string& text) {
    SCOPED_TRACE(text);
    const std::vector<std::int32_t> want = holding(text);
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
    v.setBatchSize(7);
    v.setContains(text);
    // Forward, a page of seven at a time, each from the last row shown.
    std::vector<std::int32_t> got;
    ViewPosition last;
    ASSERT_TRUE(v.open()) << ERROR();
    for (;;) {
      int rows = 0;
      while (rows < 7 && v.next()) {
        got.push_back(KTC.CustomerID);
        ++rows;
      }
      if (rows < 7) break;
      last = v.position();
      ASSERT_TRUE(v.openAt(last)) << ERROR();
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(v.records(), static_cast<std::int64_t>(want.size()));
    if (GetParam() == Engine::PostgreSQL) {
      EXPECT_NE(v.querySql().find("_crv_search_w_"), std::string::npos) << "the walk table is the road";
    }
    if (want.empty()) return;
    // Back up from the last row, a page at a time.
    std::vector<std::int32_t> back;
    ASSERT_TRUE(v.open()) << ERROR();
    ASSERT_TRUE(v.previous());
    back.push_back(KTC.CustomerID);
    for (;;) {
      const ViewPosition at = v.position();
      ASSERT_TRUE(v.openAt(at)) << ERROR();
      int rows = 0;
      while (rows < 7 && v.previous()) {
        back.push_back(KTC.CustomerID);
        ++rows;
      }
      if (rows < 7) break;
    }
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, want);
  };
  const char* const texts[] = {"oak s", "OAK SAME", "ak sa", "zz tail", "tail 12", "f_p", "_price 50% 'off'",
                               "50%", "'off", "quote'ci", "slo", "lo 555", "no such text"};
  for (const char* text : texts) check(text);

  // Writes since: a row renamed into the run, one of it deleted, one added, a city changed to
  // hold the text, and a field no search reads.
  auto read = [&](const std::string& text, std::size_t nth) {
    KTC.CustomerID = holding(text).at(nth);
    return GET(KTCUST, KTC.KEYID);
  };
  ASSERT_TRUE(read("filler 0007", 0));
  KTC.Name = "Oak Same";
  ASSERT_TRUE(PUT(KTCUST)) << ERROR();
  ASSERT_TRUE(read("oak same", 3));
  ASSERT_TRUE(DELETE(KTCUST)) << ERROR();
  addCustomer("oak SAME", "Bergen");
  ASSERT_TRUE(read("filler 0301", 0));
  KTC.City = "Tail Oak Same";
  ASSERT_TRUE(PUT(KTCUST)) << ERROR();
  ASSERT_TRUE(read("zz tail 110", 0));
  KTC.Note = "no search reads this";
  ASSERT_TRUE(PUT(KTCUST)) << ERROR();
  for (const char* text : {"oak same", "tail", "filler 0007", "zz tail 110"}) check(text);

  if (GetParam() != Engine::PostgreSQL) return;
  // Made again over the rows already there, as when a company's declaration changes.
  const TableSql& t = tableSql(KTCUST_Rec::def(), GetParam());
  std::vector<std::string> walks;
  Statement st = raw().prepare(
      "SELECT tablename FROM pg_tables WHERE schemaname = current_schema() AND starts_with(tablename, ?)");
  ASSERT_TRUE(st) << raw().lastError().detail;
  st.bind({Param(KTCUST_Rec::def().name + "_crv_search_w_")});
  ASSERT_TRUE(st.forEach([&](const Statement& row) { walks.emplace_back(row.text(0)); }));
  ASSERT_EQ(walks.size(), 1u);
  ASSERT_TRUE(raw().exec("DROP FUNCTION \"" + walks[0] + "_ai\"() CASCADE; DROP FUNCTION \"" + walks[0] +
                         "_ad\"() CASCADE; DROP FUNCTION \"" + walks[0] + "_au\"() CASCADE; DROP TABLE \"" + walks[0] +
                         "\""))
      << raw().lastError().detail;
  ASSERT_TRUE(makeSearchIndex(raw(), t)) << raw().lastError().detail;
  for (const char* text : {"oak same", "tail", "50%"}) check(text);

  // Two companies of one database, each in its own schema, fill their tables of one name at
  // the same time: neither takes the other's fill for its own and leaves its table unfilled.
  const Dialect& d = raw().dialect();
  const std::string other = schema_ + "_b";
  ASSERT_TRUE(admin_->exec("CREATE SCHEMA " + d.quote(other) + "; CREATE TABLE " + d.quote(other) + "." + t.table +
                           " (LIKE " + d.quote(schema_) + "." + t.table + " INCLUDING ALL)"))
      << admin_->lastError().detail;
  std::string url = url_.substr(0, url_.rfind("%3D") + 3) + other;
  Error err;
  std::unique_ptr<Connection> second = Connection::open(url, &err);
  ASSERT_TRUE(second) << err.text;
  const std::string many = " (\"CustomerID\", \"Name\", \"City\") SELECT 100000 + g, 'Many ' || g, 'Oslo' "
                           "FROM generate_series(1, 30000) g";
  for (Connection* c : {&raw(), second.get()}) {
    ASSERT_TRUE(c->exec("DROP FUNCTION IF EXISTS \"" + walks[0] + "_ai\"() CASCADE; DROP FUNCTION IF EXISTS \"" + walks[0] +
                        "_ad\"() CASCADE; DROP FUNCTION IF EXISTS \"" + walks[0] + "_au\"() CASCADE; DROP TABLE IF EXISTS \"" +
                        walks[0] + "\"; INSERT INTO " + t.table + many))
        << c->lastError().detail;
  }
  bool made[2] = {false, false};
  {
    std::thread b([&] { made[1] = makeSearchIndex(*second, t); });
    made[0] = makeSearchIndex(raw(), t);
    b.join();
  }
  EXPECT_TRUE(made[0]) << raw().lastError().detail;
  EXPECT_TRUE(made[1]) << second->lastError().detail;
  for (Connection* c : {&raw(), second.get()})
    EXPECT_EQ(c->queryInt("SELECT count(*) FROM crv_search_fill"), 0) << "every fill finished";
  for (const char* text : {"oak same", "many 2999"}) check(text);
  second.reset();
  admin_->exec("DROP SCHEMA " + d.quote(other) + " CASCADE");
}

// Supplies numbered `from` on, imported at once: three names in turn, two cities, and with
// `phones` a phone on every 25th.
void importSupplies(int from, int count, bool phones = false) {
  Transaction t({KTCUST});
  ASSERT_TRUE(t);
  BulkWriter bulk(KTCUST, 100);
  for (int i = from; i < from + count; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "%s %04d", i % 4 == 0 ? "Oak Supply" : i % 4 == 1 ? "Maple Supply" : "Birch Trade",
                  (i * 37) % 400);
    CLEAR(KTC);
    KTC.Name = name;
    KTC.City = i % 3 ? "Oslo" : "Bergen";
    if (phones) KTC.Phone = i % 25 == 0 ? "555-" + std::to_string(i) : "";
    ASSERT_TRUE(bulk.add()) << ERROR();
  }
  ASSERT_TRUE(bulk.finish()) << ERROR();
  ASSERT_TRUE(t.commit());
}

// The search's pages, checked whole against the table itself as rows come and go: each text's
// first page, every next page and every page back up are the rows that hold it in the name
// order, after an import, after names changed (moving rows across the order and within their
// place), rows added until their trigrams' blocks split (on PostgreSQL), and rows deleted.
TEST_P(ViewTest, ContainsSearchPagesMatchTheTableThroughChangesAndSplits) {
  const bool pg = GetParam() == Engine::PostgreSQL;
  auto holding = [&](const std::string& text) { return customersHolding(text); };
  auto check = [&](const std::string& text) { expectPagesMatch(text, GetParam()); };
  const char* const texts[] = {"oak", "supply", "oak sup", "ply 01", "bergen", "lo 555", "zz top", "no such", "oa"};
  auto checkAll = [&] {
    for (const char* text : texts) check(text);
  };
  importSupplies(0, 400, true);
  checkAll();
  // Names changed: one letter (the row keeps its place), to the front and to the back of the
  // order, out of a text and into it.
  const std::vector<std::int32_t> oaks = holding("oak");
  ASSERT_GE(oaks.size(), 60u);
  for (std::size_t i = 0; i < oaks.size(); i += 5) {
    KTC.CustomerID = oaks[i];
    ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
    const std::string name = KTC.Name.clip();
    switch (i / 5 % 4) {
      case 0: KTC.Name = name.substr(0, name.size() - 1) + "9"; break;
      case 1: KTC.Name = "Aardvark " + name; break;
      case 2: KTC.Name = "Zz Top " + name; break;
      default: KTC.Name = "Elm" + name.substr(3); break;
    }
    ASSERT_TRUE(PUT(KTCUST)) << ERROR();
  }
  const std::vector<std::int32_t> birches = holding("birch");
  for (std::size_t i = 0; i < birches.size(); i += 7) {
    KTC.CustomerID = birches[i];
    ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
    KTC.Name = "Oak " + KTC.Name.clip();
    ASSERT_TRUE(PUT(KTCUST)) << ERROR();
  }
  checkAll();
  // Rows added one at a time into one place of the order, past what a block holds.
  for (int i = 0; i < 150; ++i) addCustomer("Oak Supply 0100 " + std::to_string(1000 + i), "Oslo");
  checkAll();
  if (pg) {
    // Split after each statement (a block a changed row's note held whole, once the worker has
    // merged the note): no block is left past its most, and the text's blocks are many.
    settleSearchMerges();
    std::optional<std::int64_t> most = raw().queryInt(
        "SELECT max(cardinality(ids)) FROM \"" + containsWalkTable(raw(), tableSql(KTCUST_Rec::def(), GetParam())).value_or("") +
        "\"");
    ASSERT_TRUE(most) << raw().lastError().detail;
    EXPECT_LE(*most, 64);
  }
  // Rows deleted, every third of a text's.
  const std::vector<std::int32_t> supplies = holding("supply");
  for (std::size_t i = 0; i < supplies.size(); i += 3) {
    KTC.CustomerID = supplies[i];
    ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
    ASSERT_TRUE(DELETE(KTCUST)) << ERROR();
  }
  checkAll();
  if (!pg) return;

  // Made again beside the table over many rows while another user renames, adds and deletes
  // rows on a connection of its own: the rows written meanwhile stand where they now are.
  const TableSql& t = tableSql(KTCUST_Rec::def(), GetParam());
  const std::string walk = containsWalkTable(raw(), t).value_or("");
  ASSERT_FALSE(walk.empty());
  ASSERT_TRUE(raw().exec("DROP FUNCTION \"" + walk + "_ai\"() CASCADE; DROP FUNCTION \"" + walk +
                         "_ad\"() CASCADE; DROP FUNCTION \"" + walk + "_au\"() CASCADE; DROP TABLE \"" + walk +
                         "\"; INSERT INTO " + t.table +
                         " (\"CustomerID\", \"Name\", \"City\") SELECT 100000 + g, 'Oak Many ' || g, 'Oslo' "
                         "FROM generate_series(1, 20000) g"))
      << raw().lastError().detail;
  Error err;
  std::unique_ptr<Connection> other = Connection::open(url_, &err);
  ASSERT_TRUE(other) << err.text;
  std::atomic<bool> done{false};
  int writes = 0;
  std::vector<std::string> failures;
  std::thread writer([&] {
    for (int i = 0; !done; ++i) {
      const bool ok =
          other->execute("UPDATE " + t.table + " SET \"Name\" = ? WHERE \"CustomerID\" = ?",
                         {Param("Oak Moved " + std::to_string(i)), Param(100001 + i * 37 % 20000)}) &&
          other->execute("INSERT INTO " + t.table + " (\"CustomerID\", \"Name\") VALUES (?, ?)",
                         {Param(200000 + i), Param("Oak Added " + std::to_string(i))}) &&
          other->execute("DELETE FROM " + t.table + " WHERE \"CustomerID\" = ?", {Param(100002 + i * 53 % 20000)});
      if (!ok) failures.push_back(other->lastError().detail);
      ++writes;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const bool made = makeSearchIndex(raw(), t);
  done = true;
  writer.join();
  ASSERT_TRUE(made) << raw().lastError().detail;
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_GT(writes, 0);
  for (const char* text : {"oak moved", "oak added", "many 1999", "oak supply 01"}) check(text);
  // The blocks of the rows written meanwhile were found through the walk index: the blocks
  // were read whole once (by the index's making), not again for each catch-up, which writers
  // wait for at its end.
  ASSERT_TRUE(raw().exec("SELECT pg_stat_force_next_flush()")) << raw().lastError().detail;
  const std::optional<std::int64_t> read = raw().queryInt(
      "SELECT COALESCE(sum(seq_tup_read), 0) FROM pg_stat_user_tables WHERE schemaname = current_schema() AND "
      "relname = ?",
      {Param(walk)});
  const std::optional<std::int64_t> blocks = raw().queryInt("SELECT count(*) FROM \"" + walk + "\"");
  ASSERT_TRUE(blocks && read) << raw().lastError().detail;
  EXPECT_LT(*read, *blocks * 3 / 2);
}

// The rows of the two-writer tests: `count` customers "Oak Row 1000" on, imported.
void importOakRows(int count) {
  Transaction t({KTCUST});
  ASSERT_TRUE(t);
  BulkWriter bulk(KTCUST, 100);
  for (int i = 0; i < count; ++i) {
    CLEAR(KTC);
    KTC.CustomerID = 1 + i;
    KTC.Name = "Oak Row " + std::to_string(1000 + i);
    ASSERT_TRUE(bulk.add()) << ERROR();
  }
  ASSERT_TRUE(bulk.finish()) << ERROR();
  ASSERT_TRUE(t.commit());
}

// The customers as "name #number" in name order: every one, or those holding `text` as the
// search finds them, 25 to a batch.
std::vector<std::string> oakRowsInOrder(const char* text = nullptr) {
  std::vector<std::string> out;
  View v(KTCUST);
  EXPECT_TRUE(v.setOrder(KTC.KEYNAME));
  v.setBatchSize(25);
  if (text) v.setContains(text);
  EXPECT_TRUE(v.open()) << ERROR();
  while (v.next()) out.push_back(KTC.Name.clip() + " #" + std::to_string(KTC.CustomerID));
  return out;
}

// Two writers, each on a connection of its own, doing steps `0` to `steps` of `write` (who: 0 or
// 1, the connection, the step; a failure noted in the writer's errors): at the same time on
// PostgreSQL; SQLite takes one writer at a time, so there they take turns, ten steps at a time.
void twoWriters(const std::string& url, Engine engine, int steps,
                const std::function<void(int who, Connection& c, int step, std::vector<std::string>& errors)>& write) {
  std::unique_ptr<Connection> conns[2];
  for (auto& c : conns) {
    Error err;
    c = Connection::open(url, &err);
    ASSERT_TRUE(c) << err.text;
  }
  std::vector<std::string> errors[2];
  auto writer = [&](int who, int from, int to) {
    for (int i = from; i < to; ++i) write(who, *conns[who], i, errors[who]);
  };
  if (engine == Engine::PostgreSQL) {
    std::thread other([&] { writer(1, 0, steps); });
    writer(0, 0, steps);
    other.join();
  } else {
    for (int i = 0; i < steps; i += 10) {
      writer(0, i, std::min(i + 10, steps));
      writer(1, i, std::min(i + 10, steps));
    }
  }
  EXPECT_EQ(errors[0], std::vector<std::string>{});
  EXPECT_EQ(errors[1], std::vector<std::string>{});
}

// Writers on two connections add and rename neighbouring rows (so they share blocks) at the
// same time, while the blocks split: every row is then found where it now stands. (SQLite
// takes one writer at a time: there the two take turns.)
TEST_P(ViewTest, ContainsSearchKeepsBlocksWhileTwoWritersShareThem) {
  importOakRows(200);
  const TableSql& t = tableSql(KTCUST_Rec::def(), GetParam());
  twoWriters(url_, GetParam(), 60, [&](int who, Connection& c, int i, std::vector<std::string>& errors) {
    const int added = 1000 + i * 2 + who;
    if (!c.execute("INSERT INTO " + t.table + " (\"CustomerID\", \"Name\") VALUES (?, ?)",
                   {Param(added), Param("Oak Row " + std::to_string(1000 + (i * 3 + who) % 200) + (who ? " b" : " a"))}))
      errors.push_back(c.lastError().detail);
    if (!c.execute("UPDATE " + t.table + " SET \"Name\" = ? WHERE \"CustomerID\" = ?",
                   {Param("Oak Row " + std::to_string(1000 + (i * 7 + who * 50) % 200) + " moved"),
                    Param(1 + (i * 2 + who) % 200)}))
      errors.push_back(c.lastError().detail);
  });
  const std::vector<std::string> want = oakRowsInOrder();
  ASSERT_EQ(want.size(), 320u);
  EXPECT_EQ(oakRowsInOrder("oak row"), want);
}

// Two users renaming customers at once, one moving names from the front of the order to its
// end and the other from the end to the front: each change moves the name's entries out of
// the blocks at one end into those at the other, the two the other way round under the same
// trigrams. Neither waits for the other in a ring (no deadlock), and the search still finds
// every name where the order puts it.
TEST_P(ViewTest, ContainsSearchLetsTwoWritersMoveRowsPastEachOther) {
  constexpr int kRows = 300;
  importOakRows(kRows);
  const TableSql& t = tableSql(KTCUST_Rec::def(), GetParam());
  // Writer 0 moves the first rows to the end and back; writer 1 the last rows to the front
  // and back, so at any moment their entries cross under the trigrams of "oak row ".
  twoWriters(url_, GetParam(), 60, [&](int who, Connection& c, int step, std::vector<std::string>& errors) {
    const int i = step % 10;
    const int id = who == 0 ? 1 + i : kRows - i;
    const bool away = (step / 10) % 2 == 0;
    // "Oak Row 2..." sorts after every "Oak Row 1...", "Oak Row 0..." before them.
    const std::string number = who == 0 ? std::to_string(away ? 2000 + i : 1000 + i)
                                        : (away ? "0" + std::to_string(100 + i) : std::to_string(1000 + kRows - 1 - i));
    if (!c.execute("UPDATE " + t.table + " SET \"Name\" = ? WHERE \"CustomerID\" = ?",
                   {Param("Oak Row " + number), Param(id)}))
      errors.push_back(c.lastError().detail);
  });
  const std::vector<std::string> want = oakRowsInOrder();
  ASSERT_EQ(want.size(), static_cast<std::size_t>(kRows));
  for (const char* text : {"oak row", "row 1", "row 0"}) {
    std::vector<std::string> holding;
    for (const std::string& w : want) {
      std::string folded = w;
      std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char ch) { return std::tolower(ch); });
      if (folded.find(text) != std::string::npos) holding.push_back(w);
    }
    EXPECT_EQ(oakRowsInOrder(text), holding) << text;
  }
}

// A changed row is noted beside the blocks and merged into them later, by the worker or by
// anyone running the merge. A search is exact from either end, paging down and up, while notes
// wait; while two users rename rows, a merge runs and a reader pages, all at once (each read
// inside a snapshot, against the rows of that snapshot); after a merge cut short (its
// connection killed: every note is still there); and once all are merged, when the blocks
// hold the entries a fill of the rows as they now stand makes, each in the block its row's key
// says, no two blocks of a trigram overlapping. Writes through the program leave their notes to
// the worker. (SQLite: the same renames and searches.)
TEST_P(ViewTest, ContainsSearchIsExactWhileChangesWaitToBeMergedIntoTheBlocks) {
  const bool pg = GetParam() == Engine::PostgreSQL;
  constexpr int kRows = 400;
  importOakRows(kRows);
  // The worker told of the import is done before the renames below, which nobody tells it of.
  settleSearchMerges();
  const TableSql& t = tableSql(KTCUST_Rec::def(), GetParam());
  const std::string walk = pg ? containsWalkTable(raw(), t).value_or("") : "";
  std::string notesTable = walk;
  if (pg) {
    ASSERT_FALSE(walk.empty());
    notesTable.replace(notesTable.rfind("_w_"), 3, "_n_");
  }
  const std::string merge = pg ? containsNotesMerge(raw().dialect(), KTCUST_Rec::def()) : "";
  ASSERT_EQ(merge.empty(), !pg);
  auto notes = [&] {
    const std::optional<std::int64_t> n = raw().queryInt("SELECT count(*) FROM \"" + notesTable + "\"");
    EXPECT_TRUE(n) << raw().lastError().detail;
    return n.value_or(-1);
  };
  auto mergeAll = [&](Connection& c) {
    for (int i = 0; i < 1000; ++i) {
      const std::optional<std::int64_t> merged = c.queryInt(merge);
      if (!merged) return c.lastError().detail;
      if (*merged == 0) return std::string();
    }
    return std::string("never done");
  };
  // Renamed to the front of the order, to its end, out of "oak", or one letter on.
  auto renamed = [](int id, int step) {
    switch (step % 4) {
      case 0: return "Oak Row 0" + std::to_string(100 + id) + " front";
      case 1: return "Oak Row 2" + std::to_string(100 + id) + " end";
      case 2: return "Elm Row 1" + std::to_string(100 + id) + " out";
      default: return "Oak Row 1" + std::to_string(100 + id) + "b";
    }
  };
  auto rename = [&](Connection& c, int id, int step) {
    return c.execute("UPDATE " + t.table + " SET \"Name\" = ? WHERE \"CustomerID\" = ?",
                     {Param(renamed(id, step)), Param(id)});
  };
  const char* const texts[] = {"oak row", "row 0", "row 2", "elm row", "w 11"};
  auto exact = [&](const char* when) {
    for (const char* text : texts) {
      SCOPED_TRACE(text);
      expectPagesWhole(text, when);
    }
  };
  // Renamed on a connection of its own, as another program would: noted, not merged.
  for (int i = 0; i < 80; ++i) ASSERT_TRUE(rename(raw(), 1 + i * 7 % kRows, i)) << raw().lastError().detail;
  ASSERT_TRUE(raw().execute("DELETE FROM " + t.table + " WHERE \"CustomerID\" = ?", {Param(kRows)}));
  ASSERT_TRUE(raw().execute("UPDATE " + t.table + " SET \"City\" = 'Elm Row Park' WHERE \"CustomerID\" = ?",
                            {Param(kRows - 1)}));
  // (Two changes that keep the row's place: the second, after a merge, takes trigrams away.)
  ASSERT_TRUE(raw().execute("UPDATE " + t.table + " SET \"City\" = 'Elm Row Park' WHERE \"CustomerID\" = ?",
                            {Param(kRows - 2)}));
  // Half of them renamed again (on PostgreSQL before any merge), those the first rename took
  // out of "oak row" back into it and those it moved to the front out of it: each row's place
  // moves twice (SQLite), a note's texts as the row now stands follow each change (PostgreSQL).
  for (int i = 0; i < 80; i += 2)
    ASSERT_TRUE(rename(raw(), 1 + i * 7 % kRows, i % 4 == 2 ? 0 : 2)) << raw().lastError().detail;
  if (pg) {
    EXPECT_GT(notes(), 60);
  }
  exact("notes waiting");
  if (pg) {
    // Notes an earlier build left, without the rows' texts as they now stand: read as before.
    ASSERT_TRUE(raw().exec("UPDATE \"" + notesTable + "\" SET texts_now = NULL WHERE \"crv_rowid\" % 3 = 0"))
        << raw().lastError().detail;
    exact("notes of an earlier build");
    // A merge cut short: its server process killed inside its transaction.
    const std::int64_t waiting = notes();
    Error err;
    std::unique_ptr<Connection> cut = Connection::open(url_, &err);
    ASSERT_TRUE(cut) << err.text;
    const std::optional<std::int64_t> pid = cut->queryInt("SELECT pg_backend_pid()");
    ASSERT_TRUE(pid && cut->begin(5));
    EXPECT_GT(cut->queryInt(merge).value_or(0), 0) << cut->lastError().detail;
    ASSERT_TRUE(raw().execute("SELECT pg_terminate_backend(?)", {Param(*pid)})) << raw().lastError().detail;
    cut.reset();
    EXPECT_EQ(notes(), waiting);
    exact("a merge cut short");

    // Two users renaming, a merge and a reader at once.
    std::atomic<int> writing{2};
    std::string mergeFailed;
    std::thread merger([&] {
      std::unique_ptr<Connection> m = Connection::open(url_, &err);
      if (!m) return;
      while (writing > 0) {
        mergeFailed = mergeAll(*m);
        if (!mergeFailed.empty()) return;
      }
    });
    std::thread writers([&] {
      twoWriters(url_, GetParam(), 60, [&](int who, Connection& c, int i, std::vector<std::string>& errors) {
        if (!rename(c, 1 + (i * 11 + who * 200) % (kRows - 1), i + who)) errors.push_back(c.lastError().detail);
        if (i == 59) --writing;
      });
    });
    for (int round = 0; round < 12; ++round) {
      ReadSnapshot snap(db::connection());
      ASSERT_TRUE(snap.active());
      const std::vector<std::string> all = oakRowsInOrder();
      for (const char* text : {"oak row", "row 0"}) {
        std::vector<std::string> holding;
        for (const std::string& name : all) {
          std::string folded = name;
          std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char ch) { return std::tolower(ch); });
          if (folded.find(text) != std::string::npos) holding.push_back(name);
        }
        EXPECT_EQ(oakRowsInOrder(text), holding) << text << " in round " << round;
      }
    }
    writers.join();
    merger.join();
    EXPECT_EQ(mergeFailed, "");
    EXPECT_EQ(mergeAll(raw()), "");
    // A city changed again once merged: its trigrams taken out, the row's place kept.
    ASSERT_TRUE(raw().execute("UPDATE " + t.table + " SET \"City\" = 'Oslo' WHERE \"CustomerID\" = ?",
                              {Param(kRows - 2)}));
    EXPECT_EQ(mergeAll(raw()), "");
    EXPECT_EQ(notes(), 0);
    exact("merged");

    // The blocks hold what a fill of the rows as they now stand holds, each entry where its
    // row's key says.
    auto entries = [&] {
      Statement st = raw().prepare("SELECT string_agg(g || ':' || id, ',' ORDER BY g, id) FROM (SELECT g, unnest(ids) "
                                   "AS id FROM \"" + walk + "\") x");
      EXPECT_TRUE(st && st.step() == Step::Row) << raw().lastError().detail;
      return std::string(st.text(0));
    };
    const std::string merged = entries();
    ASSERT_TRUE(raw().begin(5));
    ASSERT_TRUE(raw().exec("SELECT \"" + walk + "_import\"(ARRAY(SELECT \"crv_rowid\" FROM " + t.table + "))"))
        << raw().lastError().detail;
    const std::string fresh = entries();
    ASSERT_TRUE(raw().rollback());
    EXPECT_EQ(merged, fresh);
    std::vector<std::string> keys;
    {
      Statement st = raw().prepare("SELECT substr(attname, 4) FROM pg_attribute WHERE attrelid = ?::regclass AND "
                                   "starts_with(attname, 'hi_') ORDER BY attnum");
      ASSERT_TRUE(st) << raw().lastError().detail;
      st.bind({Param("\"" + walk + "\"")});
      st.forEach([&](const Statement& row) { keys.push_back(std::string("\"").append(row.text(0)).append("\"")); });
    }
    ASSERT_GE(keys.size(), 2u);
    auto tuple = [&](const std::string& prefix, const char* side) {
      std::string out = "ROW(";
      for (std::size_t i = 0; i < keys.size(); ++i)
        out += (i ? ", " : "") + prefix + (side ? "\"" + std::string(side) + keys[i].substr(1) : keys[i]);
      return out + ")";
    };
    EXPECT_EQ(raw().queryInt("SELECT count(*) FROM \"" + walk + "\" b CROSS JOIN LATERAL unnest(b.ids) e(id) JOIN " +
                             t.table + " r ON r.\"crv_rowid\" = e.id WHERE " + tuple("r.", nullptr) + " < " +
                             tuple("b.", "lo_") + " OR " + tuple("r.", nullptr) + " > " + tuple("b.", "hi_")),
              0)
        << raw().lastError().detail;
    EXPECT_EQ(raw().queryInt("SELECT count(*) FROM (SELECT " + tuple("", "lo_") + " AS l, lag(" + tuple("", "hi_") +
                             ") OVER (PARTITION BY g ORDER BY " + tuple("", "hi_") + ") AS p FROM \"" + walk +
                             "\") x WHERE x.l <= x.p"),
              0)
        << raw().lastError().detail;
  }

  // Renamed through the program: the worker merges the notes once the transaction commits,
  // and with them those another program (or a merge cut short) left.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(rename(raw(), 3 + i * 17, i + 2)) << raw().lastError().detail;
  {
    Transaction tx({KTCUST});
    ASSERT_TRUE(tx);
    for (int i = 0; i < 20; ++i) {
      KTC.CustomerID = 2 + i * 13;
      ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
      KTC.Name = renamed(KTC.CustomerID, i + 1);
      ASSERT_TRUE(PUT(KTCUST)) << ERROR();
    }
    ASSERT_TRUE(tx.commit());
  }
  settleSearchMerges();
  if (pg) {
    EXPECT_EQ(notes(), 0);
  }
  exact("renamed through the program");
}

// A locator's jump inside a run of equal names goes to the name and the number both: a page
// down from it starts at the first row at or after the two, a page up ends at the last row at
// or before them, rows of the run on either side of the number left to the other page; and
// so after rows were renamed out of the run and back, or into it, twice over on a connection
// of their own (on SQLite each rename moves the row's place; the jump's bound is the place of
// the row at the position).
TEST_P(ViewTest, ContainsSearchJumpsToANameAndNumberInsideARunOfEqualNames) {
  const char* const run = "Oak Same";
  {
    Transaction tx({KTCUST});
    ASSERT_TRUE(tx);
    BulkWriter bulk(KTCUST, 50);
    auto add = [&](int id, const std::string& name) {
      CLEAR(KTC);
      KTC.CustomerID = id;
      KTC.Name = name;
      return bulk.add();
    };
    // The run's numbers ten apart, the names before and after it between them.
    for (int i = 1; i <= 8; ++i) {
      ASSERT_TRUE(add(i * 10, run)) << ERROR();
      ASSERT_TRUE(add(i * 10 + 1, "Oak Row " + std::to_string(i))) << ERROR();
      ASSERT_TRUE(add(i * 10 + 2, "Oak Zed " + std::to_string(i))) << ERROR();
    }
    ASSERT_TRUE(bulk.finish()) << ERROR();
    ASSERT_TRUE(tx.commit());
  }
  const TableSql& t = tableSql(KTCUST_Rec::def(), GetParam());
  auto rename = [&](int id, const char* name) {
    return raw().execute("UPDATE " + t.table + " SET \"Name\" = ? WHERE \"CustomerID\" = ?", {Param(name), Param(id)});
  };
  // Out of the run and back; into it and out and in again; one of the run moved in it by
  // neither (a change to its city).
  for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{
           {40, "Oak Zed 40"}, {40, run}, {51, run}, {51, "Oak Row 51"}, {51, run}, {12, "Oak Aaa"}, {12, run}})
    ASSERT_TRUE(rename(id, name)) << raw().lastError().detail;
  ASSERT_TRUE(raw().execute("UPDATE " + t.table + " SET \"City\" = 'Oak Park' WHERE \"CustomerID\" = 60"));
  // The text's rows in the order, as the search gives them from the start, and where the run
  // stands among them.
  std::vector<std::pair<std::string, std::int32_t>> all;
  {
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
    v.setContains("oak");
    ASSERT_TRUE(v.open()) << ERROR();
    while (v.next()) all.emplace_back(KTC.Name.clip(), KTC.CustomerID);
  }
  const auto first = std::find_if(all.begin(), all.end(), [&](const auto& r) { return r.first == run; });
  std::vector<std::int32_t> inRun;
  for (auto r = first; r != all.end() && r->first == run; ++r) inRun.push_back(r->second);
  ASSERT_EQ(inRun, (std::vector<std::int32_t>{10, 12, 20, 30, 40, 50, 51, 60, 70, 80}));
  const std::size_t runAt = static_cast<std::size_t>(first - all.begin());
  // The rows `from` to `to` (places in `all`) as a page shows them.
  auto names = [&](std::size_t from, std::size_t to) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < to && i < all.size(); ++i)
      out.push_back(all[i].first + " #" + std::to_string(all[i].second));
    return out;
  };
  // Numbers at a row of the run, between two of them, before and after it all.
  for (const std::int32_t number : {0, 10, 11, 12, 25, 40, 45, 51, 52, 80, 99}) {
    SCOPED_TRACE(number);
    // The rows before the position, and those at or before it.
    const std::size_t before = runAt + static_cast<std::size_t>(std::count_if(
                                           inRun.begin(), inRun.end(), [&](std::int32_t n) { return n < number; }));
    const std::size_t through = before + static_cast<std::size_t>(std::count(inRun.begin(), inRun.end(), number));
    for (const int batch : {2, 25}) {
      SCOPED_TRACE(batch);
      View v(KTCUST);
      ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
      v.setBatchSize(batch);
      v.setContains("oak");
      auto jump = [&] {
        CLEAR(KTC);
        KTC.Name = run;
        KTC.CustomerID = number;
        return v.openAtBuffer();
      };
      std::vector<std::string> down, up;
      ASSERT_TRUE(jump()) << ERROR();
      for (int i = 0; i < 4 && v.next(); ++i) down.push_back(KTC.Name.clip() + " #" + std::to_string(KTC.CustomerID));
      // The road: on SQLite the places, bounded by the place of the row at the position.
      EXPECT_NE(v.querySql().find(GetParam() == Engine::SQLite ? "\"crv_pb\"" : "_crv_search_w_"), std::string::npos)
          << v.querySql();
      ASSERT_TRUE(jump()) << ERROR();
      for (int i = 0; i < 4 && v.previous(); ++i) up.push_back(KTC.Name.clip() + " #" + std::to_string(KTC.CustomerID));
      std::reverse(up.begin(), up.end());
      EXPECT_EQ(down, names(before, before + 4));
      EXPECT_EQ(up, names(through >= 4 ? through - 4 : 0, through));
    }
  }
}

// Customers named `names`, their ids in that order from 1, imported in one transaction.
void importNames(const std::vector<std::string>& names) {
  Transaction t({KTCUST});
  ASSERT_TRUE(t);
  BulkWriter bulk(KTCUST, 500);
  int id = 0;
  for (const std::string& name : names) {
    CLEAR(KTC);
    KTC.CustomerID = ++id;
    KTC.Name = name;
    ASSERT_TRUE(bulk.add()) << ERROR();
  }
  ASSERT_TRUE(bulk.finish()) << ERROR();
  ASSERT_TRUE(t.commit());
}

// The customers of the two-word tests, imported: `maples` "Maple Aardens 10000" on (the
// first letter taking `letters` turns from A), `roofers` "Blue Roofing 10000" on (twenty
// letters from B), then `both` "Maple Roofing 10000" on, their ids in that order from 1.
void importMaplesAndRoofers(int maples, int letters, int roofers, int both) {
  std::vector<std::string> names;
  for (int i = 0; i < maples; ++i)
    names.push_back("Maple " + std::string(1, static_cast<char>('A' + i % letters)) + "ardens " +
                    std::to_string(10000 + i));
  for (int i = 0; i < roofers; ++i)
    names.push_back(std::string(1, static_cast<char>('B' + i % 20)) + "lue Roofing " + std::to_string(10000 + i));
  for (int i = 0; i < both; ++i) names.push_back("Maple Roofing " + std::to_string(10000 + i));
  importNames(names);
}

// A text of two words, each held by thousands of names, together by a few late in the order
// ("Maple Roofing" after every other Maple name): the first page reads about the rows that
// hold both words, not every Maple name before them, and is the right page.
TEST_P(ViewTest, ContainsSearchOfTwoCommonWordsReadsTheRowsHoldingBoth) {
  const int maples = static_cast<int>(containsFewRows(Engine::PostgreSQL)) + 500;
  ASSERT_NO_FATAL_FAILURE(importMaplesAndRoofers(maples, 17, maples + 500, 60));
  std::vector<std::string> both;
  for (int i = 0; i < 60; ++i) both.push_back("Maple Roofing " + std::to_string(10000 + i));
  // The customers' rows the search reads, as the file's connection counts them inside one
  // transaction.
  auto read = [&] {
    std::optional<std::int64_t> n = db::connection()->queryInt(
        "SELECT COALESCE(sum(idx_tup_fetch + seq_tup_read), 0) FROM pg_stat_xact_user_tables WHERE relname = ?",
        {Param(KTCUST_Rec::def().name)});
    EXPECT_TRUE(n) << db::connection()->lastError().detail;
    return n.value_or(-1);
  };
  Transaction t({KTCUST});
  ASSERT_TRUE(t);
  const std::int64_t before = GetParam() == Engine::PostgreSQL ? read() : 0;
  View v(KTCUST);
  ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
  v.setBatchSize(25);
  v.setContains("maple roofing");
  ASSERT_TRUE(v.open()) << ERROR();
  std::vector<std::string> page;
  for (int i = 0; i < 25 && v.next(); ++i) page.push_back(KTC.Name.clip());
  EXPECT_EQ(page, std::vector<std::string>(both.begin(), both.begin() + 25));
  if (GetParam() == Engine::PostgreSQL) {
    const std::int64_t n = read() - before;
    EXPECT_LT(n, 500) << "the page read the rows of one word, not of both";
  }
  v.close();
  ASSERT_TRUE(t.commit());
}

// The same kind of text with its rows in the middle of the order, between runs of names that
// hold only one of its words: the first page from the top, with the far end of the order,
// reads the blocks about its own rows, not those of every name before and after them; and
// the pages forward, backward from the end and the far end are the text's rows as they
// stand, while rows holding it move to either end of the order, out of it, and into it.
TEST_P(ViewTest, ContainsSearchOfTwoCommonWordsPagesWholeFromEitherEndAsItsRowsMove) {
  const bool pg = GetParam() == Engine::PostgreSQL;
  const int maples = static_cast<int>(containsFewRows(Engine::PostgreSQL)) * 3;
  // "Maple Roofing" sorts between "Maple Qardens" and "Maple Sardens".
  ASSERT_NO_FATAL_FAILURE(importMaplesAndRoofers(maples, 26, maples, 80));
  const std::string text = "maple roofing";
  auto check = [&](const char* when) { expectPagesWhole(text, when); };
  check("as imported");
  if (pg) {
    // The walk table's blocks the first page and the far end read, as the file's connection
    // counts them inside one transaction: about the text's own, not the Maple names' before
    // and after them (some 130 blocks, each read with a lookup or two).
    const std::string walk = containsWalkTable(raw(), tableSql(KTCUST_Rec::def(), GetParam())).value_or("");
    ASSERT_FALSE(walk.empty());
    auto read = [&] {
      std::optional<std::int64_t> n = db::connection()->queryInt(
          "SELECT COALESCE(sum(idx_tup_fetch), 0) FROM pg_stat_xact_user_tables WHERE relname = ?", {Param(walk)});
      EXPECT_TRUE(n) << db::connection()->lastError().detail;
      return n.value_or(-1);
    };
    Transaction t({KTCUST});
    ASSERT_TRUE(t);
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
    v.setBatchSize(25);
    v.setContains(text);
    v.askFarEnd(true);
    ASSERT_TRUE(v.open()) << ERROR();
    const std::int64_t before = read();  // the text's trigrams counted
    ASSERT_TRUE(v.next());
    EXPECT_EQ(KTC.Name.clip(), std::string("Maple Roofing 10000"));
    ASSERT_TRUE(v.farEnd().has_value());
    const std::int64_t n = read() - before;
    EXPECT_LT(n, 200) << "the walk read the blocks of the names before and after the text's";
    v.close();
    ASSERT_TRUE(t.commit());
  }
  // Rows holding the text moved to the front and the end of the order, one out of it and
  // another into it, one deleted.
  ASSERT_NO_FATAL_FAILURE(moveRowsHolding(text, {"Aardvark Maple Roofing", "Zz Maple Roofing", "Maple Roofers", "Maple Roofing"},
                                          1 /* "Maple Aardens 10000" */, "Maple Roofing Aardens"));
  check("after moves");
  // Every row holding it but one gone: the one left is the whole of each page.
  ASSERT_NO_FATAL_FAILURE(leaveOneHolding(text));
  check("one left");
}

// A text of one word whose every trigram thousands of names hold, held whole by a few late in
// the order (a number: "8876" past every "887-" and "876-" name), whose walk from either end
// is bounded by where rows holding its trigrams can stand: its pages stay whole from either
// end as its rows move in the order, into it and out of it.
void importNumberedNames(int each, int holding) {
  // Names kept apart by letters, so no name holds the text's trigrams but in its number.
  auto letters = [](int i) {
    return std::string{static_cast<char>('a' + i / 676 % 26), static_cast<char>('a' + i / 26 % 26),
                       static_cast<char>('a' + i % 26)};
  };
  std::vector<std::string> names;
  for (int i = 0; i < each; ++i) names.push_back("Alder 887-" + letters(i));
  for (int i = 0; i < each; ++i) names.push_back("Birch 876-" + letters(i));
  for (int i = 0; i < holding; ++i) names.push_back("Rowan 8876-" + letters(i));
  for (int i = 0; i < each / 4; ++i) names.push_back("Spruce " + letters(i));
  importNames(names);
}

// Names holding the characters the walk table's fill escapes as it writes them (a backslash,
// a tab, line ends), imported at once: each is found, and pages whole, in the name order.
TEST_P(ViewTest, ContainsSearchFindsNamesWithEscapedCharactersImportedAtOnce) {
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) names.push_back("Oak\\Pine " + std::to_string(100 + i));
  for (int i = 0; i < 30; ++i) names.push_back("Elm\tTab " + std::to_string(100 + i));
  for (const char* name : {"Line\nEnd 1", "Carriage\rEnd 1", "Plain Oak 1"}) names.emplace_back(name);
  ASSERT_NO_FATAL_FAILURE(importNames(names));
  expectPagesWhole("k\\pi", "a backslash");
  expectPagesWhole("m\tta", "a tab");
  expectPagesWhole("e\ne", "a line end");
  expectPagesWhole("e\re", "a carriage return");
  expectPagesWhole("oak", "both kinds of oak");
}

TEST_P(ViewTest, ContainsSearchOfOneWordPagesWholeFromEitherEndAsItsRowsMove) {
  const int each = static_cast<int>(containsFewRows(Engine::PostgreSQL)) * 2;
  ASSERT_NO_FATAL_FAILURE(importNumberedNames(each, 60));
  const std::string text = "8876";
  expectPagesWhole(text, "as imported");
  // Rows holding the text moved to the front and the end of the order and among the names
  // before it, one out of it and another into it, one deleted.
  ASSERT_NO_FATAL_FAILURE(
      moveRowsHolding(text, {"Aardvark 8876", "Zz 8876", "Alder 887-8876", "Rowan 8875"}, 2 /* "Alder 887-aab" */,
                      "Birch 876-88761"));
  expectPagesWhole(text, "after moves");
  expectPagesWhole("88761", "a text one row holds");
  // Every row holding it but one gone: the one left is the whole of each page.
  ASSERT_NO_FATAL_FAILURE(leaveOneHolding(text));
  expectPagesWhole(text, "one left");
}

// A session searches a few texts again and again. Each page's statement is compiled once on
// the connection, and on PostgreSQL planned once for every text: never afresh at a run, inside
// a transaction or out, and the server's plan setting is left as it was.
TEST_P(ViewTest, ContainsSearchPlansItsPagesOncePerConnection) {
  {
    Transaction t({KTCUST});
    ASSERT_TRUE(t);
    BulkWriter bulk(KTCUST, 500);
    int id = 0;
    for (const char* name : {"Maple Roofing ", "Oak Builders ", "Steel Works "}) {
      for (int i = 0; i < 60; ++i) {
        CLEAR(KTC);
        KTC.CustomerID = ++id;
        KTC.Name = name + std::to_string(100 + i);
        ASSERT_TRUE(bulk.add()) << ERROR();
      }
    }
    ASSERT_TRUE(bulk.finish()) << ERROR();
    ASSERT_TRUE(t.commit());
  }
  const std::vector<const char*> texts{"maple roofing", "oak", "works"};
  auto search = [&](const char* text) {
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
    v.setBatchSize(20);
    v.setContains(text);
    ASSERT_TRUE(v.open()) << ERROR();
    int n = 0;
    for (; n < 20 && v.next(); ++n) EXPECT_NE(foldCase(KTC.Name.clip()).find(foldCase(text)), std::string::npos);
    EXPECT_EQ(n, 20) << text;
    v.close();
  };
  for (const char* text : texts) search(text);  // the statements compiled
  Connection* c = db::connection();
  const std::size_t compiled = c->cacheStats().compiled;
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    // One round inside a transaction, where each statement runs under a savepoint.
    std::unique_ptr<Transaction> t;
    if (round == 1) t = std::make_unique<Transaction>(std::initializer_list<File>{KTCUST});
    for (const char* text : texts) search(text);
    if (t) {
      ASSERT_TRUE(t->commit());
    }
  }
  EXPECT_EQ(c->cacheStats().compiled, compiled) << "a search compiled a statement again";
  if (GetParam() != Engine::PostgreSQL) return;
  // The pages' statements: those that read the customers' rows behind the walk.
  {
    Statement st = c->prepare(
        "SELECT count(*), COALESCE(sum(custom_plans), 0), COALESCE(sum(generic_plans), 0) FROM pg_prepared_statements "
        "WHERE position('\"crv_r\"' IN statement) > 0 AND statement NOT LIKE '%pg_prepared_statements%'");
    ASSERT_TRUE(st) << c->lastError().detail;
    ASSERT_EQ(st.step(), Step::Row) << c->lastError().detail;
    EXPECT_GT(st.int64(0), 0);
    EXPECT_EQ(st.int64(1), 0) << "a page was planned afresh for its values";
    EXPECT_GE(st.int64(2), static_cast<std::int64_t>(texts.size()) * (kRounds + 1));
  }
  EXPECT_EQ(c->queryInt("SELECT CASE WHEN current_setting('plan_cache_mode') = 'auto' THEN 1 ELSE 0 END"), 1);
}

TEST_P(ViewTest, ContainsSearchOfATableWithoutSearchFieldsRefusesToOpen) {
  View v(KTINV);
  v.setContains("abc");
  EXPECT_FALSE(v.open());
  EXPECT_NE(ERRORCODE(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ViewTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineLabel);

// SQLite's search keyed by each row's place in the name order (searchplaces.h).
using PlacesTest = ViewTest;

namespace {

const TableSql& customerSql() { return tableSql(KTCUST_Rec::def(), Engine::SQLite); }

// Every customer has a place, the places rise with the name order, and the index holds each
// row's texts at its place and nothing else.
void expectPlacesInOrder(Connection& c) {
  const TableSql& t = customerSql();
  std::string key;
  for (const std::string& k : t.keys[1].columns) key += (key.empty() ? "c." : ", c.") + c.dialect().quote(k);
  const std::optional<std::int64_t> wrong = c.queryInt(
      "SELECT count(*) FROM (SELECT pl.p, lag(pl.p) OVER (ORDER BY " + key + ") AS b FROM " + t.table +
      " c LEFT JOIN \"KTCUST_crv_search_place\" pl ON pl.r = c.\"crv_rowid\") WHERE p IS NULL OR p <= b");
  ASSERT_TRUE(wrong) << c.lastError().detail;
  EXPECT_EQ(*wrong, 0) << "rows unplaced or out of order";
  EXPECT_EQ(c.queryInt("SELECT count(*) FROM \"KTCUST_crv_search_place\""), c.queryInt("SELECT count(*) FROM " + t.table));
  EXPECT_TRUE(c.exec("INSERT INTO \"KTCUST_crv_search\" (\"KTCUST_crv_search\", rank) VALUES ('integrity-check', 1)"))
      << c.lastError().detail;
}

// The places made `gap` apart (1: every place next to the next), the index moved with them.
void crowdPlaces(Connection& c, int gap) {
  ASSERT_TRUE(c.exec("UPDATE \"KTCUST_crv_search_place\" SET p = x.np FROM (SELECT r, " + std::to_string(gap) +
                     " * row_number() OVER (ORDER BY p) AS np FROM \"KTCUST_crv_search_place\") x WHERE "
                     "\"KTCUST_crv_search_place\".r = x.r; INSERT INTO \"KTCUST_crv_search\" (\"KTCUST_crv_search\") "
                     "VALUES ('rebuild')"))
      << c.lastError().detail;
}

}  // namespace

// Places that have run out where rows come: a row added between two adjacent places spreads
// the rows around it (a window of them where the places either side leave room, every row
// where even the widest window is crowded), renames move rows into crowded stretches, deletes
// leave gaps; every page of every search stays the table's, from either end and both ways.
TEST_P(PlacesTest, ContainsSearchSpreadsCrowdedPlacesAndKeepsEveryPage) {
  const char* const texts[] = {"oak", "supply", "oak sup", "ply 01", "bergen", "no such", "oa"};
  for (const int gap : {8, 1}) {
    SCOPED_TRACE("places " + std::to_string(gap) + " apart");
    ASSERT_TRUE(raw().exec("DELETE FROM \"KTCUST\"")) << raw().lastError().detail;
    importSupplies(0, 300);
    expectPlacesInOrder(raw());
    crowdPlaces(raw(), gap);
    for (const char* text : texts) expectPagesMatch(text, GetParam());
    // Rows into one stretch of the order, and renamed into another, between pages.
    for (int i = 0; i < 40; ++i) addCustomer("Oak Supply 0100 " + std::to_string(1000 + i), "Oslo");
    // Spread: every row where even the widest window was crowded, else a window of them.
    const std::int64_t rows = count("KTCUST");
    const std::optional<std::int64_t> span = raw().queryInt("SELECT max(p) - min(p) FROM \"KTCUST_crv_search_place\"");
    const std::optional<std::int64_t> moved =
        raw().queryInt("SELECT count(*) FROM \"KTCUST_crv_search_place\" WHERE p % " + std::to_string(gap) + " <> 0");
    ASSERT_TRUE(span && moved) << raw().lastError().detail;
    if (gap == 1) {
      EXPECT_GE(*span, rows * kPlaceGap);
    } else {
      EXPECT_LT(*span, rows * gap * 2);
      EXPECT_GT(*moved, 0);
    }
    const std::vector<std::int32_t> birches = customersHolding("birch");
    for (std::size_t i = 0; i < birches.size(); i += 4) {
      KTC.CustomerID = birches[i];
      ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
      KTC.Name = "Oak Supply 0200 " + KTC.Name.clip();
      ASSERT_TRUE(PUT(KTCUST)) << ERROR();
    }
    expectPlacesInOrder(raw());
    for (const char* text : texts) expectPagesMatch(text, GetParam());
    const std::vector<std::int32_t> oaks = customersHolding("oak");
    for (std::size_t i = 0; i < oaks.size(); i += 3) {
      KTC.CustomerID = oaks[i];
      ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
      ASSERT_TRUE(DELETE(KTCUST)) << ERROR();
    }
    expectPlacesInOrder(raw());
    for (const char* text : texts) expectPagesMatch(text, GetParam());
    // A page read, rows added before and after its last row and that row renamed away, then
    // the next page read from where the first ended.
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
    v.setBatchSize(10);
    v.setContains("supply");
    ASSERT_TRUE(v.open()) << ERROR();
    std::int32_t last = 0;
    for (int i = 0; i < 10 && v.next(); ++i) last = KTC.CustomerID;
    const ViewPosition at = v.position();
    KTC.CustomerID = last;
    ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
    const std::string name = KTC.Name.clip();
    addCustomer(name.substr(0, name.size() - 1), "Oslo");
    addCustomer(name + "x", "Oslo");
    KTC.CustomerID = last;
    ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
    KTC.Name = "Zz " + name;
    ASSERT_TRUE(PUT(KTCUST)) << ERROR();
    ASSERT_TRUE(v.openAt(at)) << ERROR();
    std::vector<std::int32_t> page;
    for (int i = 0; i < 10 && v.next(); ++i) page.push_back(KTC.CustomerID);
    const std::vector<std::int32_t> all = customersHolding("supply");
    const auto from = std::find(all.begin(), all.end(), page.empty() ? 0 : page.front());
    ASSERT_NE(from, all.end());
    EXPECT_EQ(page, std::vector<std::int32_t>(from, from + std::min<std::ptrdiff_t>(10, all.end() - from)));
    expectPlacesInOrder(raw());
  }
}

// A company whose search is keyed by row id is brought to places when opened, whole: a failure
// part way leaves the row-id layout serving every search and write until the next open brings
// it over, and so does a kill part way.
TEST_P(PlacesTest, AnOldLayoutIsUpgradedWholeOrNotAtAll) {
  const TableSql& t = customerSql();
  importSupplies(0, 300);
  ASSERT_TRUE(makeRowIdSearch(raw(), t)) << raw().lastError().detail;
  auto placed = [&] { return placesThere(raw(), t).value_or(false); };
  const char* const texts[] = {"oak", "oak sup", "bergen", "oa"};
  ASSERT_FALSE(placed());
  for (const char* text : texts) expectPagesMatch(text, GetParam(), false);

  // Fails part way (an object in the way of one of its statements).
  ASSERT_TRUE(raw().exec("CREATE VIEW \"KTCUST_crv_search_gap\" AS SELECT 1 AS lo"));
  ASSERT_TRUE(makeSearchIndex(raw(), t)) << raw().lastError().detail;
  EXPECT_FALSE(placed());
  EXPECT_FALSE(raw().inTransaction());
  addCustomer("Oak Supply After Failure", "Oslo");
  for (const char* text : texts) expectPagesMatch(text, GetParam(), false);
  ASSERT_TRUE(raw().exec("DROP VIEW \"KTCUST_crv_search_gap\""));

  // Killed part way, at a later moment each time until one run ends whole.
  importSupplies(300, 5000);
  ASSERT_TRUE(makeRowIdSearch(raw(), t)) << raw().lastError().detail;
  int killed = 0;
  for (int ms = 5; ms < 5000 && !placed(); ms *= 2) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Error err;
      std::unique_ptr<Connection> c = Connection::open(url_, &err);
      _exit(c && makeSearchIndex(*c, t) ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) ++killed;
    for (const char* text : {"0399", "ade 03"}) expectPagesMatch(text, GetParam(), false);
  }
  EXPECT_GT(killed, 0) << "no run was cut short";
  ASSERT_TRUE(makeSearchIndex(raw(), t)) << raw().lastError().detail;
  ASSERT_TRUE(placed());
  expectPlacesInOrder(raw());
  for (const char* text : {"0399", "ade 03", "ply 03"}) expectPagesMatch(text, GetParam());
}

namespace {

// The index's segments: each lists at least its first leaf.
std::int64_t indexSegments(Connection& c) {
  return c.queryInt("SELECT count(DISTINCT segid) FROM \"KTCUST_crv_search_idx\"").value_or(-1);
}

// The lines a search made again over every row tells while this lives.
struct RemakeLines {
  std::vector<std::string> lines;
  RemakeLines() {
    setSearchRemakeNotice([this](const std::string& line) { lines.push_back(line); });
  }
  ~RemakeLines() { setSearchRemakeNotice({}); }
};

void expectToldStartAndEnd(const RemakeLines& told, std::int64_t rows) {
  ASSERT_EQ(told.lines.size(), 2u);
  EXPECT_NE(told.lines[0].find("KTCUST (" + std::to_string(rows) + " rows)"), std::string::npos) << told.lines[0];
  EXPECT_NE(told.lines[1].find("made in "), std::string::npos) << told.lines[1];
}

}  // namespace

// Made over every row at once (an import of as many rows as were there, a company brought to
// the layout) the index is one segment, so a text's first page reads one list per trigram
// from its start rather than one in every segment, and the index goes back to gathering its
// entries in a little memory. A company of the layout before (each row's column sizes kept,
// its segments as filled) is made again when opened, and the opening tells its wait.
TEST_P(PlacesTest, AWholePassLeavesOneSegmentAndAnEarlierLayoutIsMadeAgainAndTold) {
  const TableSql& t = customerSql();
  auto atRest = [&] {
    EXPECT_EQ(indexSegments(raw()), 1);
    EXPECT_EQ(raw().queryInt("SELECT v FROM \"KTCUST_crv_search_config\" WHERE k = 'hashsize'"), kIndexMemory);
    expectPlacesInOrder(raw());
  };
  // A whole pass, then an import of fewer rows than were there, placed one by one: a large
  // share of the table, merged into the one segment too.
  importSupplies(0, 2000);
  importSupplies(2000, 400);
  atRest();
  // A whole pass of more entries than a megabyte holds.
  importSupplies(2400, 30000);
  atRest();
  for (const char* text : {"ply 039", "oak sup", "bergen"}) expectPagesMatch(text, GetParam());

  // The layout before: the index declared with column sizes, filled as it was.
  ASSERT_TRUE(raw().exec(
      "DROP TABLE \"KTCUST_crv_search\"; CREATE VIRTUAL TABLE \"KTCUST_crv_search\" USING fts5(\"line1\", \"line2\", "
      "content='KTCUST_crv_search_src', content_rowid='crv_place', tokenize='trigram'); INSERT INTO "
      "\"KTCUST_crv_search\" (\"KTCUST_crv_search\") VALUES ('rebuild')"))
      << raw().lastError().detail;
  ASSERT_GT(indexSegments(raw()), 1) << "the fill as it was makes one segment: the test shows nothing";
  ASSERT_GT(raw().queryInt("SELECT count(*) FROM \"KTCUST_crv_search_docsize\"").value_or(0), 0);
  {
    RemakeLines told;
    ASSERT_TRUE(makeSearchIndex(raw(), t)) << raw().lastError().detail;
    expectToldStartAndEnd(told, 32400);
  }
  EXPECT_EQ(indexSegments(raw()), 1);
  EXPECT_EQ(raw().queryInt("SELECT count(*) FROM sqlite_schema WHERE name = 'KTCUST_crv_search_docsize'"), 0);
  expectPlacesInOrder(raw());
  // Opened again: nothing to make, nothing told.
  {
    RemakeLines told;
    ASSERT_TRUE(makeSearchIndex(raw(), t)) << raw().lastError().detail;
    EXPECT_TRUE(told.lines.empty());
  }
  // Saves after it: every page stays the table's.
  for (int i = 0; i < 5; ++i) addCustomer("Oak Supply 0399 " + std::to_string(i), "Bergen");
  for (const char* text : {"ply 039", "oak sup", "bergen"}) expectPagesMatch(text, GetParam());
}

namespace {

// The index's segments and their leaf pages, by segment id (a page's row id holds its
// segment's id above bit 37, its height in the tree in bits 31 to 36: 0 for a leaf).
std::map<std::int64_t, std::int64_t> segmentLeaves(Connection& c) {
  std::map<std::int64_t, std::int64_t> out;
  Statement st = c.prepare("SELECT id >> 37, count(*) FROM \"KTCUST_crv_search_data\" WHERE id >= (1 << 37) AND "
                           "((id >> 31) & 63) = 0 GROUP BY id >> 37");
  st.forEach([&](const Statement& row) { out[row.int64(0)] = row.int64(1); });
  return out;
}

}  // namespace

// The segment a whole pass leaves is large (a step of a merge over it writes a trigram's list
// of a row in three at once). Saves after it -- rows added, rows of it renamed (their entries
// in it deleted by the small segments, whose order against it decides) and moved through the
// order -- leave their segments to the worker, which merges them among themselves and never
// rewrites the large one. Likewise a company opened with its large segment on the level the
// small ones merge on (as the worker before left it), written by a program the worker is not
// told of, which merges for itself once a level holds 16 segments. Every page of every search
// stays the table's, and the index is whole.
TEST_P(PlacesTest, SavesMergeAmongThemselvesAndTheLargeSegmentIsNeverRewritten) {
  importSupplies(0, 30000);
  std::int64_t large = 0, pages = 0;
  auto oneSegment = [&] {
    const std::map<std::int64_t, std::int64_t> filled = segmentLeaves(raw());
    ASSERT_EQ(filled.size(), 1u);
    std::tie(large, pages) = *filled.begin();
    ASSERT_GE(pages, 256) << "the pass makes a small segment: the test shows nothing";
  };
  ASSERT_NO_FATAL_FAILURE(oneSegment());
  auto expectKeptApart = [&](std::size_t mostSegments) {
    const std::map<std::int64_t, std::int64_t> now = segmentLeaves(raw());
    ASSERT_TRUE(now.count(large)) << "the large segment was merged with others";
    EXPECT_EQ(now.at(large), pages);
    EXPECT_LE(now.size(), mostSegments) << "the small segments were not merged";
    expectPlacesInOrder(raw());
    for (const char* text : {"quince", "maple supply 01", "later 1", "oak sup", "tromso"}) expectPagesMatch(text, GetParam());
  };
  // A row of the pass renamed: out of "maple supply 01", into "quince" (and moved in the order).
  auto renameOne = [&](const std::string& to) {
    const std::vector<std::int32_t> maples = customersHolding("maple supply 01");
    ASSERT_FALSE(maples.empty());
    KTC.CustomerID = maples.front();
    ASSERT_TRUE(GET(KTCUST, KTC.KEYID));
    KTC.Name = to;
    ASSERT_TRUE(PUT(KTCUST)) << ERROR();
  };
  const long stepsBefore = searchMergeStats().steps;
  for (int i = 0; i < 24; ++i) {
    addCustomer("Oak Supply Later " + std::to_string(i), i % 2 ? "Tromso" : "Bergen");
    renameOne("Quince Supply " + std::to_string(i));
  }
  settleSearchMerges();
  EXPECT_GT(searchMergeStats().steps, stepsBefore) << "the worker merged nothing";
  expectKeptApart(8);

  // Made again over the rows as a whole pass makes it, one segment on the lowest level, then opened.
  const std::string fts = "INSERT INTO \"KTCUST_crv_search\" ";
  for (const std::string& step :
       {fts + "(\"KTCUST_crv_search\", rank) VALUES ('hashsize', 67108864)", fts + "(\"KTCUST_crv_search\") VALUES ('delete-all')",
        fts + "(rowid, \"line1\", \"line2\") SELECT \"crv_place\", \"line1\", \"line2\" FROM \"KTCUST_crv_search_src\" ORDER BY 1",
        fts + "(\"KTCUST_crv_search\", rank) VALUES ('hashsize', 1048576)"})
    ASSERT_TRUE(raw().exec(step)) << raw().lastError().detail;
  ASSERT_NO_FATAL_FAILURE(oneSegment());
  ASSERT_TRUE(makeSearchIndex(raw(), customerSql())) << raw().lastError().detail;
  // 40 renames by another program, each a transaction: the index merged 16 segments twice.
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(raw().execute("UPDATE \"KTCUST\" SET \"Name\" = ? WHERE \"crv_rowid\" = (SELECT min(\"crv_rowid\") FROM "
                              "\"KTCUST\" WHERE \"Name\" LIKE 'Maple Supply 01%')",
                              {Param("Quince Raw " + std::to_string(i))}))
        << raw().lastError().detail;
  expectKeptApart(16);
}

// An import whose rows went in but whose end never ran (the transaction committed without it)
// leaves them unplaced, out of every search; the next open places them, and says so.
TEST_P(PlacesTest, AnImportCommittedWithoutItsEndIsMendedAtTheNextOpen) {
  const TableSql& t = customerSql();
  importSupplies(0, 300);
  {
    Transaction tr({KTCUST});
    ASSERT_TRUE(tr);
    BulkWriter bulk(KTCUST, 50);
    for (int i = 0; i < 200; ++i) {
      CLEAR(KTC);
      KTC.Name = "Oak Supply Unended " + std::to_string(i);
      KTC.City = "Tromso";
      ASSERT_TRUE(bulk.add()) << ERROR();
    }
    ASSERT_TRUE(tr.commit());  // finish() never called
  }
  ASSERT_EQ(raw().queryInt("SELECT count(*) FROM \"KTCUST\" WHERE \"Name\" LIKE 'Oak Supply Unended%'"), 200);
  EXPECT_EQ(raw().queryInt("SELECT count(*) FROM \"KTCUST_crv_search_place\""), 300) << "the import's rows were placed";
  {
    RemakeLines told;
    ASSERT_TRUE(makeSearchIndex(raw(), t)) << raw().lastError().detail;
    expectToldStartAndEnd(told, 500);
  }
  expectPlacesInOrder(raw());
  EXPECT_EQ(raw().queryInt("SELECT count(*) FROM \"KTCUST_crv_search_defer\""), 0);
  for (const char* text : {"unended", "oak sup", "tromso"}) expectPagesMatch(text, GetParam());
  // Saves place their rows one by one again.
  addCustomer("Oak Supply Unended After", "Tromso");
  expectPlacesInOrder(raw());
  expectPagesMatch("unended", GetParam());
}

INSTANTIATE_TEST_SUITE_P(SQLite, PlacesTest, ::testing::Values(Engine::SQLite), engineLabel);

// What the server does with a view's queries, on the engine that plans them per connection.
using ServerPlanTest = ViewTest;

// A list's locator jumps again and again with one statement; the server settles on one plan
// for it rather than planning every jump afresh, which on a table of some size cost as much
// as the jump itself.
TEST_P(ServerPlanTest, RepeatedJumpsKeepOnePlan) {
  {
    Transaction t({KTCUST}, 5);
    for (int i = 0; i < 3000; ++i) {
      CLEAR(KTC);
      KTC.Name = "Customer " + std::to_string(100000 + i * 7919 % 3000);
      ASSERT_TRUE(ADD(KTCUST)) << ERROR();
    }
    ASSERT_TRUE(t.commit());
  }
  View v(KTCUST);
  ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
  v.setBatchSize(20);
  for (int i = 0; i < 12; ++i) {
    const Value at[] = {Value("customer " + std::to_string(100000 + i * 250))};
    ASSERT_TRUE(v.openAt(at));
    EXPECT_EQ(v.fetch(20, true, {}), 20);
    EXPECT_EQ(KTC.Name.clip(), "Customer " + std::to_string(100000 + i * 250 + 19));
  }
  // The view's statements, this query aside (its own text matches too).
  const std::optional<std::int64_t> generic = db::connection()->queryInt(
      "SELECT coalesce(sum(generic_plans), -1) FROM pg_prepared_statements WHERE statement LIKE '%KTCUST\" \"t0\"%' "
      "AND statement NOT LIKE '%pg_prepared_statements%'");
  ASSERT_TRUE(generic.has_value()) << db::connection()->lastError().detail;
  EXPECT_GT(*generic, 0) << "every jump was planned afresh";
}

// A list's pages down a filtered order, each from the last row of the one before: every page
// runs the one plan made for its statement, none planned afresh for its position, and the
// pages are the order's rows as they stand, a page after another.
TEST_P(ServerPlanTest, AListsPagesRunThePlanMadeOnceForTheirStatement) {
  {
    Transaction t({KTCUST}, 5);
    for (int i = 0; i < 600; ++i) {
      CLEAR(KTC);
      KTC.Name = "Customer " + std::to_string(100000 + i * 7919 % 600);
      KTC.Active = static_cast<Byte>(i % 3 == 0 ? 0 : 1);
      ASSERT_TRUE(ADD(KTCUST)) << ERROR();
    }
    ASSERT_TRUE(t.commit());
  }
  const std::string filter = "(ShowActive=1 AND KTC:Active=1) OR (ShowInactive=1 AND KTC:Active=0)";
  showActive = showInactive = 1;  // the customer list as it opens: every customer
  std::vector<std::string> all;
  {
    View every(KTCUST);
    ASSERT_TRUE(every.setOrder(KTC.KEYNAME));
    ASSERT_TRUE(every.open());
    while (every.next()) all.push_back(KTC.Name.clip());
  }
  ASSERT_EQ(all.size(), 600u);
  View v(KTCUST);
  ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
  ASSERT_TRUE(v.setFilter(filter));
  ASSERT_TRUE(v.setListFields({KTC.Name}));
  std::vector<std::string> seen;
  v.setBatchSize(21);
  ASSERT_TRUE(v.open());
  for (int page = 0; page < 25; ++page) {
    std::vector<std::string> rows;
    EXPECT_EQ(v.fetch(20, true, [&] { rows.push_back(KTC.Name.clip()); }, View::Fields::Listed), 20) << page;
    seen.insert(seen.end(), rows.begin(), rows.end());
    ASSERT_TRUE(v.openAt(v.position()));
  }
  EXPECT_EQ(seen, std::vector<std::string>(all.begin(), all.begin() + 500));
  Statement st = db::connection()->prepare(
      "SELECT coalesce(sum(generic_plans), -1), coalesce(sum(custom_plans), -1) FROM pg_prepared_statements WHERE "
      "statement LIKE '%KTCUST\" \"t0\"%' AND statement LIKE '%\"Active\" =%' AND statement NOT LIKE "
      "'%pg_prepared_statements%'");
  ASSERT_TRUE(st) << db::connection()->lastError().detail;
  ASSERT_EQ(st.step(), Step::Row);
  EXPECT_GE(st.int64(0), 25);
  EXPECT_EQ(st.int64(1), 0) << "a page was planned for its position";
}

// Whatever the text (two words, one, a common trigram, a rare number), a search runs the
// statements its connection compiled and planned for the first: a session's warm-up plans
// them all before its user's first search, and none is planned again for a text's values.
TEST_P(ServerPlanTest, ContainsSearchOfAnyTextRunsTheStatementsPlannedForTheFirst) {
  ASSERT_NO_FATAL_FAILURE(importNumberedNames(static_cast<int>(containsFewRows(Engine::PostgreSQL)), 30));
  auto search = [&](const char* text) {
    SCOPED_TRACE(text);
    View v(KTCUST);
    ASSERT_TRUE(v.setOrder(KTC.KEYNAME));
    v.setBatchSize(20);
    v.setContains(text);
    v.askFarEnd(true);
    ASSERT_TRUE(v.open()) << ERROR();
    EXPECT_GT(v.fetch(20, true, {}), 0);
    EXPECT_NE(foldCase(KTC.Name.clip()).find(foldCase(text)), std::string::npos);
    v.close();
  };
  search("alder 887");
  Connection* c = db::connection();
  const std::size_t compiled = c->cacheStats().compiled;
  for (const char* text : {"8876", "spruce", "ald", "876-ab", "8876-abc", "rowan 8876"}) search(text);
  EXPECT_EQ(c->cacheStats().compiled, compiled) << "a text compiled a statement of its own";
  // The page's statement, planned once for any values, walks the walk index in its order.
  std::string name;
  std::int64_t params = 0;
  {
    Statement st = c->prepare(
        "SELECT name, cardinality(parameter_types), custom_plans FROM pg_prepared_statements WHERE position('\"crv_r\"' "
        "IN statement) > 0 AND position('crv_from_start' IN statement) > 0 AND statement NOT LIKE "
        "'%pg_prepared_statements%'");
    ASSERT_TRUE(st) << c->lastError().detail;
    ASSERT_EQ(st.step(), Step::Row) << c->lastError().detail;
    name = std::string(st.text(0));
    params = st.int64(1);
    EXPECT_EQ(st.int64(2), 0) << "the page was planned afresh for its values";
  }
  std::string args;
  for (std::int64_t i = 0; i < params; ++i) args += i ? ", NULL" : "NULL";
  // (Set by a query: a command would drop the connection's statements.)
  ASSERT_TRUE(c->queryInt("SELECT count(*) FROM (SELECT set_config('plan_cache_mode', 'force_generic_plan', false)) x"));
  std::string plan;
  {
    Statement st = c->prepare("EXPLAIN EXECUTE " + name + (args.empty() ? "" : "(" + args + ")"));
    ASSERT_TRUE(st) << c->lastError().detail;
    while (st.step() == Step::Row) plan += std::string(st.text(0)) + "\n";
  }
  ASSERT_TRUE(c->queryInt("SELECT count(*) FROM (SELECT set_config('plan_cache_mode', 'auto', false)) x"));
  const std::string walk = containsWalkTable(raw(), tableSql(KTCUST_Rec::def(), GetParam())).value_or("");
  EXPECT_NE(plan.find("Index Scan using \"" + walk + "_walk\""), std::string::npos) << plan;
  EXPECT_EQ(plan.find("Seq Scan on \"" + walk + "\""), std::string::npos) << plan;
}

// The table's trigram (GIN) indexes that stand valid and ready.
std::int64_t ginIndexes(Connection& c, const std::string& table) {
  return c.queryInt("SELECT count(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am am ON "
                    "am.oid = c.relam WHERE i.indrelid = to_regclass(?) AND am.amname = 'gin' AND i.indisvalid "
                    "AND i.indisready",
                    {Param(table)})
      .value_or(-1);
}

// The names another user's search for `text` in `order` finds, on a connection of its own,
// sorted.
std::vector<std::string> searchApart(const Key& order, const std::string& text) {
  std::vector<std::string> found;
  std::thread([&] {
    View v(KTCUST);
    EXPECT_TRUE(v.setOrder(order));
    v.setContains(text);
    EXPECT_TRUE(v.open()) << ERROR();
    while (v.next()) found.push_back(KTC.Name.clip());
    v.close();
    db::closeConnection();
  }).join();
  std::sort(found.begin(), found.end());
  return found;
}

// A large import sets the search's trigram indexes aside and makes them again from every row
// once its rows are in: after it they stand whole, valid and finding every row that holds a
// text; an import that does not commit leaves them as they were. Meanwhile another user's
// search that would read them reads the rows committed before, without waiting for the import.
TEST_P(ServerPlanTest, ALargeImportMakesTheTrigramIndexesWholeAgain) {
  const std::string table = tableSql(KTCUST_Rec::def(), GetParam()).table;
  auto add = [&](int from, int count, const std::string& name) {
    BulkWriter bulk(KTCUST, 100);
    for (int i = from; i < from + count; ++i) {
      CLEAR(KTC);
      KTC.CustomerID = i;
      KTC.Name = name + " " + std::to_string(i);
      KTC.City = "Bergen";
      if (!bulk.add()) return false;
    }
    return bulk.finish();
  };
  {
    Transaction t({KTCUST});
    ASSERT_TRUE(add(1, 50, "Oak")) << ERROR();
    ASSERT_TRUE(t.commit());
  }
  auto indexes = [&] { return ginIndexes(raw(), table); };
  const std::int64_t whole = indexes();
  ASSERT_GE(whole, 2);
  // Another user's search in customer-number order, which the walk table does not follow.
  auto byNumber = [](const std::string& text) { return searchApart(KTC.KEYID, text); };
  {
    const SearchIndexesAside aside(KTCUST, 400);
    EXPECT_TRUE(aside.aside());
    EXPECT_EQ(indexes(), 0);
    Transaction t({KTCUST});
    ASSERT_TRUE(add(1000, 400, "Pine")) << ERROR();
    EXPECT_EQ(byNumber("oak 4").size(), 11u);  // Oak 4 and Oak 40 to 49
    EXPECT_TRUE(byNumber("pine").empty());
    ASSERT_TRUE(t.commit());
  }
  EXPECT_EQ(indexes(), whole);
  EXPECT_EQ(byNumber("pine 11").size(), 100u);  // Pine 1100 to 1199
  EXPECT_EQ(byNumber("bergen").size(), 450u);
  {
    const SearchIndexesAside aside(KTCUST, 2000);
    EXPECT_TRUE(aside.aside());
    Transaction t({KTCUST});
    ASSERT_TRUE(add(5000, 2000, "Elm")) << ERROR();
    EXPECT_EQ(indexes(), 0);
    // Not committed: undone as it goes.
  }
  EXPECT_EQ(indexes(), whole);
  EXPECT_TRUE(byNumber("elm").empty());
  EXPECT_EQ(byNumber("bergen").size(), 450u);
  // Fewer rows coming than the table holds: kept up as they come.
  const SearchIndexesAside few(KTCUST, 10);
  EXPECT_FALSE(few.aside());
}

// Fifty customers "Oak 1" to "Oak 50" of Bergen, then another process's import of 400 with the
// trigram indexes set aside, killed once its rows are all in and the indexes made again inside
// its transaction. `whole`: how many trigram indexes the table had before; `whileImporting`
// runs while the import lives.
void killAnImportWithItsTrigramIndexesAside(const std::string& url, Connection& raw, const std::string& table,
                                            std::int64_t& whole, const std::function<void()>& whileImporting = {}) {
  {
    Transaction t({KTCUST});
    BulkWriter bulk(KTCUST, 100);
    for (int i = 1; i <= 50; ++i) {
      CLEAR(KTC);
      KTC.CustomerID = i;
      KTC.Name = "Oak " + std::to_string(i);
      KTC.City = "Bergen";
      ASSERT_TRUE(bulk.add()) << ERROR();
    }
    ASSERT_TRUE(bulk.finish()) << ERROR();
    ASSERT_TRUE(t.commit());
  }
  whole = ginIndexes(raw, table);
  ASSERT_GE(whole, 1);
  Pipe ready;
  const pid_t child = spawn("import", url, ready.fd[1], 400);
  ready.closeWrite();
  ASSERT_TRUE(ready.awaitSignal()) << "the import wrote its rows";
  if (whileImporting) whileImporting();
  kill(child, SIGKILL);
  EXPECT_EQ(waitExit(child), 128 + SIGKILL);
}

const std::vector<std::string> kOak4 = {"Oak 4",  "Oak 40", "Oak 41", "Oak 42", "Oak 43", "Oak 44",
                                        "Oak 45", "Oak 46", "Oak 47", "Oak 48", "Oak 49"};

// How often this process looks for missing trigram indexes, set for a test.
struct LookEvery {
  std::chrono::milliseconds was;
  explicit LookEvery(std::chrono::milliseconds every) : was(lookForTrigramIndexesEvery(every)) {}
  ~LookEvery() { lookForTrigramIndexesEvery(was); }
};

// An import killed before it commits, its trigram indexes set aside: no row of it stays, the
// company's rows are found by every search as before, and the next process to open the table
// makes the indexes again from every row.
TEST_P(ServerPlanTest, AnImportKilledWithItsTrigramIndexesAsideLeavesTheCompanyWholeAndSearchable) {
  // This process does not make them itself (the next test shows it would).
  const LookEvery never(std::chrono::milliseconds::max());
  const std::string table = tableSql(KTCUST_Rec::def(), GetParam()).table;
  std::int64_t whole = 0;
  ASSERT_NO_FATAL_FAILURE(killAnImportWithItsTrigramIndexesAside(url_, raw(), table, whole));
  auto indexes = [&] { return ginIndexes(raw(), table); };
  EXPECT_EQ(indexes(), 0);
  EXPECT_EQ(count("KTCUST"), 50);
  // Searches in both orders: customer number (the trigram indexes' road) and name (the walk's).
  const auto search = searchApart;
  const std::vector<Key> orders = {KTC.KEYID, KTC.KEYNAME};
  for (const Key& order : orders) {
    EXPECT_EQ(search(order, "oak 4"), kOak4);
    EXPECT_TRUE(search(order, "pine").empty());
    EXPECT_EQ(search(order, "bergen").size(), 50u);
  }
  EXPECT_EQ(indexes(), 0);
  // The indexes went with a statement of their own: the next process to open the table makes them.
  EXPECT_EQ(waitExit(spawn("open", url_)), 0);
  EXPECT_EQ(indexes(), whole);
  for (const Key& order : orders) EXPECT_EQ(search(order, "oak 4"), kOak4);
}

// A process that has the table open (a running server) when another process's import is killed
// with the trigram indexes aside notices, at a search that would read them, and makes them
// again on a connection of its own: the search is answered meanwhile, from the rows. While the
// import lives, its searches neither wait for it nor make the indexes under it.
TEST_P(ServerPlanTest, ARunningProcessMakesTheTrigramIndexesAKilledImportLeftMissing) {
  const LookEvery always(std::chrono::milliseconds(0));
  const std::string table = tableSql(KTCUST_Rec::def(), GetParam()).table;
  auto indexes = [&] { return ginIndexes(raw(), table); };
  std::int64_t whole = 0;
  ASSERT_NO_FATAL_FAILURE(killAnImportWithItsTrigramIndexesAside(url_, raw(), table, whole, [&] {
    for (int i = 0; i < 3; ++i) {
      const auto began = std::chrono::steady_clock::now();
      EXPECT_EQ(searchApart(KTC.KEYID, "oak 4"), kOak4);
      EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5)) << "the search waited";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(indexes(), 0) << "made while the import held the table";
  }));
  EXPECT_EQ(indexes(), 0);
  EXPECT_EQ(searchApart(KTC.KEYID, "oak 4"), kOak4);
  // Made on a thread of their own: waited for here, a bounded while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (indexes() < whole && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(indexes(), whole) << "the running process did not make the indexes again";
  const std::optional<bool> stand = trigramIndexesStand(raw(), tableSql(KTCUST_Rec::def(), GetParam()));
  EXPECT_TRUE(stand.value_or(false));
  EXPECT_EQ(searchApart(KTC.KEYID, "oak 4"), kOak4);
  EXPECT_EQ(searchApart(KTC.KEYID, "bergen").size(), 50u);
}

INSTANTIATE_TEST_SUITE_P(Server, ServerPlanTest, ::testing::Values(Engine::PostgreSQL), engineLabel);

}  // namespace
}  // namespace kt
