#include "platform/db/searchwarm.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/access_impl.h"
#include "platform/db/connections.h"
#include "platform/db/file.h"
#include "platform/db/search.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/expr.h"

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

// Every page of the table read once, a slice of row ids at a time, on from where `p` stands
// (kept up slice by slice); false where the database failed.
bool readTablePages(Connection& c, const TableSql& t, const std::atomic<bool>& stop, WarmProgress& p) {
  const std::string rowId = c.dialect().quote(kRowIdColumn);
  if (!p.rowsBegun) {
    const std::optional<std::int64_t> first = c.queryInt("SELECT min(" + rowId + ") FROM " + t.table);
    if (!first) return !c.lastError();
    p.nextRow = *first;
    p.rowsBegun = true;
  }
  const std::optional<std::int64_t> last = c.queryInt("SELECT max(" + rowId + ") FROM " + t.table);
  if (!last) return !c.lastError();
  const std::string slice =
      "SELECT count(*) FROM " + t.table + " WHERE " + rowId + " >= ? AND " + rowId + " < ?";
  const std::int64_t size = std::max<std::int64_t>(1, p.slice);
  while (p.nextRow <= *last && !stop) {
    if (!c.queryInt(slice, {Param(p.nextRow), Param(p.nextRow + size)})) return false;
    // Cut short as it ended, the slice may not have been read whole: read again next time.
    if (stop) break;
    p.nextRow += size;
    if (p.sliceRead) p.sliceRead(stop);
  }
  return true;
}

// The read-ahead of a server's start reads this much at a time: a few milliseconds of a disk's.
constexpr std::int64_t kPrewarmSliceBytes = std::int64_t{2} << 20;

// Before each slice of the read-ahead: a wait until nobody else has been at work for a moment
// (a search's statements come a few milliseconds apart), looked at every few milliseconds, and
// never longer than a couple of seconds a slice nor ten in all, so a database kept busy (a long
// report) still has its pages read. Nothing where nobody can be asked.
class QuietWait {
 public:
  explicit QuietWait(const std::function<std::optional<bool>()>& atWork) : atWork_(atWork) {}
  void await() {
    if (!atWork_ || waited_ >= kLongestInAll) return;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    struct Count {
      std::chrono::steady_clock::duration& waited;
      Clock::time_point start;
      ~Count() { waited += Clock::now() - start; }
    } count{waited_, start};
    for (;;) {
      const auto now = Clock::now();
      const std::optional<bool> atWork = atWork_();
      if (!atWork) clearError();
      if (atWork.value_or(false)) {
        busy_ = now;
      } else if (now - busy_ >= kQuiet) {
        return;
      }
      if (now - start >= kLongest) return;
      std::this_thread::sleep_for(kLook);
    }
  }

 private:
  static constexpr std::chrono::milliseconds kQuiet{50}, kLook{5}, kLongest{2000}, kLongestInAll{10000};
  const std::function<std::optional<bool>()>& atWork_;
  std::chrono::steady_clock::time_point busy_{};
  std::chrono::steady_clock::duration waited_{};
};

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

bool warmSearch(const File& table, const Key& order, WarmStop& stop, bool* cut, bool allPages, WarmProgress* progress,
                const SearchShape* shape) {
  if (cut) *cut = false;
  WarmProgress once;
  WarmProgress& p = progress ? *progress : once;
  if (p.done) return true;
  const TableDef& def = table.table();
  if (def.searchLines.empty()) {
    p.done = true;
    return true;
  }
  Connection* c = connection();
  if (!c) return false;
  const TableSql& t = tableSql(def, c->engine());
  if (!ensureTable(*c, def)) return false;
  WarmRun run(stop, *c);
  const auto failed = [&] { return run.stoppedThere(cut) || failFromDb(*c, def.name, &t); };
  // The search first: its statements, and on PostgreSQL what the server process learns.
  if (!p.searched) {
    if (const std::string text = textOfFirstRow(*c, t); !text.empty()) {
      // The filter's names bound as the window binds them, on this thread only while it runs.
      std::vector<Value> held;
      if (shape) {
        held.reserve(shape->names.size());
        for (const auto& n : shape->names) held.push_back(n.second);
      }
      PUSHBIND();
      struct Unbind {
        ~Unbind() { POPBIND(); }
      } unbind;
      for (std::size_t i = 0; i < held.size(); ++i) BIND(shape->names[i].first, held[i]);
      View v(table);
      if (!v.setOrder(order)) return false;
      if (shape && !shape->listed.empty() && !v.setListFields(shape->listed)) return false;
      if (shape && !shape->filter.empty() && !v.setFilter(shape->filter)) return false;
      v.setContains(text);
      // A list asks for its page and one row more (whether there is more below).
      const int page = shape ? std::max(1, shape->rows) + 1 : 51;
      v.setBatchSize(page);
      v.askFarEnd(true);
      if (!v.open()) return run.stoppedThere(cut);
      v.fetch(page, true, [] {}, shape && !shape->listed.empty() ? View::Fields::Listed : View::Fields::All);
      v.close();
      if (run.stoppedThere(cut)) return true;
    } else if (c->lastError()) {
      return failed();
    }
    p.searched = true;
  }
  if (c->engine() != Engine::SQLite || !allPages || stop.stopped()) {
    if (c->engine() != Engine::SQLite) p.done = true;
    run.noteEnd(cut);
    return true;
  }
  // The order's index, then the rows. (The search index's own pages are left to the search:
  // a text reads only its few trigrams' lists, and reading every one cost a third of the
  // warm-up for a millisecond or two of a page. The index of a key of only some rows answers
  // only for them: its pages are left to the search too.)
  if (!p.orderRead) {
    const KeySql& ks = t.keys[static_cast<std::size_t>(order.index)];
    if (ks.optWhere.empty() && !readPages(*c, t.table + " INDEXED BY " + c->dialect().quote(ks.indexName)))
      return failed();
    if (stop.stopped()) {
      run.noteEnd(cut);
      return true;
    }
    p.orderRead = true;
  }
  if (!readTablePages(*c, t, run.flag(), p)) return failed();
  if (!stop.stopped()) p.done = true;
  run.noteEnd(cut);
  return true;
}

IdleWarmUp::IdleWarmUp(const File& table, const Key& order, WarmProgress& progress, std::chrono::milliseconds quiet,
                       Turn turn, std::optional<SearchShape> shape)
    : table_(table),
      order_(order),
      progress_(progress),
      quiet_(quiet),
      turn_(std::move(turn)),
      shape_(std::move(shape)) {
  thread_ = std::thread([this] { run(); });
}

IdleWarmUp::~IdleWarmUp() {
  {
    std::lock_guard lock(m_);
    ending_ = true;
    if (current_) current_->stop();
  }
  wake_.notify_all();
  thread_.join();
}

void IdleWarmUp::run() {
  // Looked at this often for a quiet spell: a small share of the quiet asked for.
  const auto look = std::max(std::chrono::milliseconds(5), std::min(quiet_ / 4, std::chrono::milliseconds(100)));
  std::unique_lock lock(m_);
  while (!ending_ && !progress_.done) {
    wake_.wait_for(lock, look, [&] { return ending_; });
    if (ending_) break;
    lock.unlock();
    if (const std::shared_ptr<void> mine = turn_ ? turn_() : std::make_shared<int>(0)) {
      // Declared before the hold: a thread asking for the connection reaches it until the
      // hold has ended.
      WarmStop stop;
      {
        std::lock_guard set(m_);
        current_ = ending_ ? nullptr : &stop;
      }
      if (current_) {
        const YieldingHold hold(quiet_, [&stop] { stop.stop(); });
        if (hold.held()) {
          ++spells_;
          if (!warmSearch(table_, order_, stop, nullptr, true, &progress_, shape_ ? &*shape_ : nullptr)) {
            // A warm-up that fails costs only its time: the search pays as it would have.
            clearError();
            progress_.done = true;
          }
        }
      }
      std::lock_guard unset(m_);
      current_ = nullptr;
    }
    lock.lock();
  }
  ended_ = true;
}

bool warmChanges(const File& table, WarmStop* stop) {
  const TableDef& def = table.table();
  Connection* c = connection();
  if (!c) return false;
  // Never inside a transaction of the thread's own: the warm-up's ends in a rollback.
  if (c->engine() != Engine::PostgreSQL || def.searchLines.empty() || c->inTransaction()) return true;
  if (stop && stop->stopped()) return true;
  const TableSql& t = tableSql(def, c->engine());
  if (!ensureTable(*c, def)) return false;
  const std::optional<std::string> walk = containsWalkTable(*c, t);
  const auto failed = [&] {
    setError(Err::DriverError, c->lastError().text);
    c->clearError();
    return false;
  };
  if (!walk) return failed();
  if (walk->empty()) return true;
  const Dialect& d = c->dialect();
  const std::string rowId = d.quote(kRowIdColumn);
  const auto fn = [&](const char* suffix) { return d.quote(*walk + suffix); };
  // One row nobody holds: its searched text changed (the update's trigger notes it), entered
  // under a trigram no text makes and its block looked at for a split, as a save and an added
  // row run them; an empty delete and an empty insert run the statement triggers. All of it
  // rolled back: nothing is written, and a row, block or table another user holds is not
  // waited for beyond a moment (the warm-up then ends, the session pays as before).
  const std::string one = "(SELECT " + rowId + " FROM " + t.table + " ORDER BY " + rowId + " LIMIT 1 FOR UPDATE SKIP LOCKED)";
  const auto change = [&](const std::string& column) {
    const std::string f = d.quote(column);
    return "UPDATE " + t.table + " SET " + f + " = CASE WHEN " + f + " = 'a' THEN 'b' ELSE 'a' END WHERE " + rowId + " = " + one;
  };
  // The row's text changed twice: in a field of the walk's key (a name: the row moves in the
  // order) and in one outside it (an address: the row keeps its place, its text alone
  // changes), the two ways a save changes it, each with the statements and index entries of its
  // own that a connection plans and reads the first time.
  std::vector<std::string> statements = {change(t.column(def.searchLines.front().front().field).name)};
  {
    const KeySql& ks = t.keys[static_cast<std::size_t>(containsWalkKey(def))];
    const auto inKey = [&](const std::string& name) {
      for (int ci : ks.partColumn)
        if (t.columns[static_cast<std::size_t>(ci)].name == name) return true;
      return false;
    };
    bool keyed = inKey(t.column(def.searchLines.front().front().field).name), other = false;
    for (const auto& line : def.searchLines)
      for (const TableDef::SearchPart& part : line) {
        const std::string& name = t.column(part.field).name;
        if (inKey(name) ? keyed : other) continue;
        (inKey(name) ? keyed : other) = true;
        if (name != t.column(def.searchLines.front().front().field).name) statements.push_back(change(name));
      }
  }
  statements.push_back("SELECT " + fn("_add") + "(0, r), " + fn("_split") + "(0, r) FROM " + t.table + " r WHERE " +
                       rowId + " = (SELECT min(" + rowId + ") FROM " + t.table + ")");
  statements.push_back("DELETE FROM " + t.table + " WHERE false");
  statements.push_back("INSERT INTO " + t.table + " (" + rowId + ") SELECT " + rowId + " FROM " + t.table + " WHERE false");
  // (Begun without waiting for locks; each statement prepared as any other, so the
  // connection's statements already prepared stay.) Told to stop -- its user has signed in --
  // it starts no more of them and the one it runs is cut short, as a search's warm-up is: on
  // a database whose pages are cold a change can take longer than a sign-in.
  if (!c->begin(0, {})) return failed();
  std::optional<WarmRun> run;
  if (stop) run.emplace(*stop, *c);
  bool ran = true;
  for (const std::string& sql : statements)
    if (ran && !(stop && stop->stopped())) ran = c->execute(sql);
  const Error why = c->lastError();
  c->clearError();
  // No cut reaches the rollback.
  run.reset();
  const bool cut = stop && stop->stopped();
  if (!c->rollback() || (!ran && !cut && why.kind != Error::Kind::Busy)) {
    setError(Err::DriverError, ran || why.kind == Error::Kind::Busy ? c->lastError().text : why.text);
    c->clearError();
    return false;
  }
  if (cut) clearError();
  return true;
}

bool prewarmSearch(const File& table, const Key& order, std::string& why,
                   const std::function<std::optional<bool>()>& othersAtWork) {
  const TableDef& def = table.table();
  Connection* c = connection();
  if (!c) {
    why = ERROR();
    return false;
  }
  if (c->engine() != Engine::PostgreSQL || def.searchLines.empty()) return true;
  const TableSql& t = tableSql(def, c->engine());
  const auto failed = [&] {
    why = c->lastError().text;
    c->clearError();
    return false;
  };
  if (!ensureTable(*c, def)) {
    why = ERROR();
    return false;
  }
  const std::optional<std::string> schema = extensionSchema(*c, "pg_prewarm");
  if (!schema) {
    if (c->lastError()) return failed();
    why = "the server's pg_prewarm extension is not installed, and this login may not install it";
    return false;
  }
  const Dialect& d = c->dialect();
  const std::optional<std::string> walk = containsWalkTable(*c, t);
  if (!walk) return failed();
  // Most read first: the walk's index and blocks, then the rows' own.
  std::vector<std::string> relations;
  if (!walk->empty()) {
    relations.push_back(d.quote(*walk + "_walk"));
    relations.push_back(d.quote(*walk));
  }
  if (order.index >= 0 && static_cast<std::size_t>(order.index) < t.keys.size())
    relations.push_back(d.quote(t.keys[static_cast<std::size_t>(order.index)].indexName));
  {
    Statement st = c->prepare(
        "SELECT quote_ident(ci.relname) FROM pg_index i JOIN pg_class ci ON ci.oid = i.indexrelid WHERE i.indrelid = "
        "to_regclass(?) AND i.indisprimary");
    if (!st) return failed();
    st.bind({Param(t.table)});
    if (!st.forEach([&](const Statement& row) { relations.emplace_back(row.text(0)); })) return failed();
  }
  relations.push_back(t.table);
  const std::optional<std::int64_t> block = c->queryInt("SELECT current_setting('block_size')::bigint");
  const std::optional<std::int64_t> cache = c->queryInt(
      "SELECT CAST(setting AS bigint) * current_setting('block_size')::bigint FROM pg_settings WHERE name = "
      "'shared_buffers'");
  if (!block || *block <= 0 || !cache) return failed();
  std::int64_t room = *cache / 2;
  const std::string prewarm = d.quote(*schema) + ".pg_prewarm(to_regclass(?), ?, 'main', ?, ?)";
  const std::int64_t slice = std::max<std::int64_t>(1, kPrewarmSliceBytes / *block);
  QuietWait quiet(othersAtWork);
  for (const std::string& r : relations) {
    const std::optional<std::int64_t> size = c->queryInt("SELECT COALESCE(pg_relation_size(to_regclass(?)), 0)", {Param(r)});
    if (!size) return failed();
    const bool fits = *size <= room;
    if (fits) room -= *size;
    // Beyond the server's room the system's file cache takes them. Read, not merely asked for
    // (a prefetch queues the whole relation on the disk at once, and a search's reads queue
    // behind it): a slice is read whole before the next waits for its turn.
    const std::int64_t blocks = *size / *block;
    for (std::int64_t first = 0; first < blocks; first += slice) {
      quiet.await();
      const std::int64_t last = std::min(blocks, first + slice) - 1;
      if (!c->queryInt("SELECT " + prewarm, {Param(r), Param(fits ? "buffer" : "read"), Param(first), Param(last)}))
        return failed();
    }
  }
  return true;
}

}  // namespace crv::db
