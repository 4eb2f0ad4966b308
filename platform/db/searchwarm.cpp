#include "platform/db/searchwarm.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/db/access_impl.h"
#include "platform/db/file.h"
#include "platform/db/search.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"

namespace crv::db {

namespace {

// The first few characters of the table's first row's first searched field, folded by
// nothing: a text the search finds at least once ("" where the table is empty or the field
// too short). Four characters, so a text of more than one trigram is met where a common one is.
std::string textOfFirstRow(Connection& c, const TableSql& t) {
  const TableDef::SearchPart& part = t.def->searchLines.front().front();
  const Dialect& d = c.dialect();
  Statement st = c.prepare("SELECT " + d.quote(t.column(part.field).name) + " FROM " + t.table + " ORDER BY " +
                           d.quote(kRowIdColumn) + " LIMIT 1");
  if (!st || st.step() != Step::Row) return {};
  const std::string_view all = searchText(st.text(0));
  std::string text;
  std::size_t chars = 0;
  for (char ch : all) {
    const bool starts = (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    if (starts && ++chars > 4) break;
    text += ch;
  }
  return containsIndexed(text) ? text : std::string();
}

// Every page of a b-tree read once (SQLite counts a b-tree's rows page by page).
bool readPages(Connection& c, const std::string& from) {
  return c.queryInt("SELECT count(*) FROM " + from).has_value();
}

// Every page of the table read once, a slice of row ids at a time; false where the database
// failed.
bool readTablePages(Connection& c, const TableSql& t, const std::atomic<bool>& stop) {
  constexpr std::int64_t kSlice = 50000;  // about ten milliseconds of a large table's pages
  const std::string rowId = c.dialect().quote(kRowIdColumn);
  const std::optional<std::int64_t> first = c.queryInt("SELECT min(" + rowId + ") FROM " + t.table);
  const std::optional<std::int64_t> last = c.queryInt("SELECT max(" + rowId + ") FROM " + t.table);
  if (!first || !last) return !c.lastError();
  const std::string slice =
      "SELECT count(*) FROM " + t.table + " WHERE " + rowId + " >= ? AND " + rowId + " < ?";
  for (std::int64_t from = *first; from <= *last && !stop; from += kSlice)
    if (!c.queryInt(slice, {Param(from), Param(from + kSlice)})) return false;
  return true;
}

}  // namespace

// The warm-up's connection, known to its stop while the warm-up runs on it.
class WarmRun {
 public:
  WarmRun(WarmStop& stop, Connection& c) : stop_(stop), c_(c), before_(c.interrupted()) {
    c.stopWhen(&stop.flag_);
    std::lock_guard lock(stop.m_);
    stop.running_ = &c;
  }
  ~WarmRun() {
    {
      std::lock_guard lock(stop_.m_);
      stop_.running_ = nullptr;
    }
    c_.stopWhen(nullptr);
  }
  WarmRun(const WarmRun&) = delete;
  WarmRun& operator=(const WarmRun&) = delete;

  const std::atomic<bool>& flag() const { return stop_.flag_; }
  // A step that failed: where the stop cut it short (or came as it failed), the warm-up
  // ends there as told, no failure, the connection's and the thread's error cleared.
  bool stoppedThere(bool* cut) {
    if (!stop_.stopped()) return false;
    if (cut) *cut = c_.interrupted() != before_;
    c_.clearError();
    clearError();
    return true;
  }
  void noteEnd(bool* cut) const {
    if (cut) *cut = c_.interrupted() != before_;
  }

 private:
  WarmStop& stop_;
  Connection& c_;
  std::uint64_t before_;
};

void WarmStop::stop() {
  flag_ = true;
  std::lock_guard lock(m_);
  if (!running_) return;
  // A PostgreSQL cancel costs the server a connection of its own: asked once. (One that
  // misses lets the rest of the search run, tens of milliseconds; the pages are SQLite's.)
  if (running_->engine() == Engine::PostgreSQL && cancelled_) return;
  cancelled_ = true;
  running_->interrupt();
}

bool warmSearch(const File& table, const Key& order, WarmStop& stop, bool* cut, bool allPages) {
  if (cut) *cut = false;
  const TableDef& def = table.table();
  if (def.searchLines.empty()) return true;
  Connection* c = connection();
  if (!c) return false;
  const TableSql& t = tableSql(def, c->engine());
  if (!ensureTable(*c, def)) return false;
  WarmRun run(stop, *c);
  const auto failed = [&] { return run.stoppedThere(cut) || failFromDb(*c, def.name, &t); };
  // The search first: its statements, and on PostgreSQL what the server process learns.
  if (const std::string text = textOfFirstRow(*c, t); !text.empty()) {
    View v(table);
    if (!v.setOrder(order)) return false;
    v.setContains(text);
    constexpr int kPage = 51;
    v.setBatchSize(kPage);
    v.askFarEnd(true);
    if (!v.open()) return run.stoppedThere(cut);
    v.fetch(kPage, true, [] {});
    v.close();
    if (run.stoppedThere(cut)) return true;
  } else if (c->lastError()) {
    return failed();
  }
  if (c->engine() != Engine::SQLite || !allPages || stop.stopped()) {
    run.noteEnd(cut);
    return true;
  }
  // The order's index, then the rows. (The search index's own pages are left to the search:
  // a text reads only its few trigrams' lists, and reading every one cost a third of the
  // warm-up for a millisecond or two of a page. The index of a key of only some rows answers
  // only for them: its pages are left to the search too.)
  const KeySql& ks = t.keys[static_cast<std::size_t>(order.index)];
  if (ks.optWhere.empty() && !readPages(*c, t.table + " INDEXED BY " + c->dialect().quote(ks.indexName)))
    return failed();
  if (!readTablePages(*c, t, run.flag())) return failed();
  run.noteEnd(cut);
  return true;
}

}  // namespace crv::db
