// Any text as a view's filter (a report's or a list's filter, a group filter): the parts SQL
// can answer go to the database, the rest is evaluated per row. Whatever the split, the view
// takes exactly the rows the runtime's own evaluator takes, row by row, from a small table of
// awkward values (quotes, accents, blanks, negatives, the empty date) in a real SQLite file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dictionary.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace fz {

#define FZROW_FIELDS(F, FA) \
  F(RowID, LONG)            \
  F(Name, STRING, 20)       \
  F(City, STRING, 12)       \
  F(Active, BYTE)           \
  F(Balance, DECIMAL, 9, 2) \
  F(Opened, DATE)           \
  F(Rate, REAL)             \
  F(Note, MEMO, 60)
#define FZROW_KEYS(K)                         \
  K(KEYID, "+RowID", "primary autoinc")       \
  K(KEYNAME, "+Name,+RowID", "nocase")
CRV_DECLARE_TABLE(FZROW, FZR)
CRV_DEFINE_TABLE(FZROW, FZR, "FzRow", "")

}  // namespace fz

namespace {

using namespace crv;
using namespace fz;

int flag = 1;
Dec<9, 2> lim = Decimal::fromText("10.50");
Str<12> wanted = "Oslo";
Date startDate = 80005;

std::filesystem::path folder;

// At exit the thread's connection is already gone with the thread's state; the folder goes
// after it.
void removeFolder() {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

bool setUpOnce() {
  static const bool ready = [] {
    folder = std::filesystem::temp_directory_path() / ("crv-filtersql-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit(removeFolder);
    db::setDatabase("sqlite:" + (folder / "company.db").string());
    db::setDataFolder(folder.string());
    db::setScratchOwner("");
    BIND("Flag", flag);
    BIND("Lim", lim);
    BIND("Wanted", wanted);
    BIND("StartDate", startDate);
    BIND("IsOdd", BoundFunction([](std::span<const Value> args) {
           return Value(!args.empty() && args[0].toInt() % 2 != 0 ? 1 : 0);
         }));
    db::installFieldResolver();
    if (!OPEN(FZROW)) return false;
    struct Row {
      const char* name;
      const char* city;
      int active;
      const char* balance;
      int opened;
      double rate;
      const char* note;
    };
    const Row rows[] = {
        {"Smith", "Oslo", 1, "10.50", 80000, 0.25, ""},
        {"smith   ", "oslo", 0, "-3.00", 80010, 0.75, "vip"},
        {"\xC3\x89" "cole", "Bergen", 1, "10.51", 80020, 1.0, ""},
        {"\xC3\xA9" "cole", "Bergen", 0, "0", 0, 0, ""},
        {"Zed'Quote", "Trondheim", 1, "7", 80005, 2.5, "a%b_c"},
        {"Mittens", "1", 0, "12", 81000, 0.6, "cat"},
        {"", "Oslo", 1, "0", 0, 0, ""},
        {"-5", "  lead", 1, "-9999999.99", 2000000, -1e300, "\\"},
    };
    for (const Row& r : rows) {
      CLEAR(FZR);
      FZR.Name = r.name;
      FZR.City = r.city;
      FZR.Active = static_cast<Byte>(r.active);
      FZR.Balance = Decimal::fromText(r.balance);
      FZR.Opened = r.opened;
      FZR.Rate = r.rate;
      FZR.Note = r.note;
      if (!ADD(FZROW)) return false;
    }
    return true;
  }();
  return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!setUpOnce()) __builtin_trap();
  if (size > 2000) return 0;  // a filter field holds far less; the parser has its own target
  const std::string_view filter(reinterpret_cast<const char*>(data), size);
  // Blanks alone are no filter: every row.
  if (filter.find_first_not_of(' ') == std::string_view::npos) return 0;
  const Expression e = parseExpression(filter);
  db::View v(FZROW);
  if (!v.setOrder(FZR.KEYID)) __builtin_trap();
  const bool parsed = v.setFilter(filter);
  if (parsed != e.ok()) __builtin_trap();  // the view parses as the runtime does
  if (!parsed) {
    if (v.open()) __builtin_trap();  // never the rows unfiltered
    return 0;
  }
  std::vector<int> expected;
  if (!SET(FZR.KEYID)) __builtin_trap();
  while (NEXT(FZROW))
    if (evaluateFilter(e)) expected.push_back(FZR.RowID);
  if (!v.open()) return 0;  // refused whole, with a reason: never a wrong row
  std::vector<int> taken;
  while (v.next()) taken.push_back(FZR.RowID);
  if (taken != expected) __builtin_trap();
  return 0;
}
