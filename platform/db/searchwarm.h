#pragma once
// A connection made ready for the first "contains" search of a session before anybody asks
// for one, so that search costs what the searches after it cost.
//
// A new connection pays for everything the first time: on SQLite each page of the file is
// reached through the connection's own mapping, whose first touch of a page costs the system
// a fault (a search for a text tens of thousands of customers hold reaches most of the
// customer table's pages: a few hundred milliseconds, where the same page takes tens once
// they are mapped); on PostgreSQL the connection's server process reads the catalog and
// plans the walk's statements the first time it meets them. The warm-up does all of that on
// the calling thread's connection, where nobody waits for it -- on a thread of its own in a
// session's worker started ahead, while its user's password is checked -- and that thread
// gives the connection back to the process's other threads as it ends, so the session's first
// window takes it warm (connections.h).
//
//   db::WarmStop stop;
//   std::thread warm([&] { db::warmSearch(ARCUST, ARC.KEYCUSTOMERNAME, stop); });
//   ...                                   // the user signs in
//   stop.stop(); warm.join();
//
// Reads only, and holds no transaction; a company without rows, or a table without a
// search, is left as it is. Reading a large table's pages takes a while (a quarter of a
// second at a million customers), so it stops when told, at once: the statement it is
// running is cut short (Connection::interrupt), its pages read so far kept, and the
// connection is left as it was.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/dictionary.h"
#include "platform/db/view.h"
#include "platform/runtime/value.h"

namespace crv::db {

class Connection;
class File;

// What tells a warm-up to stop, from any thread.
class WarmStop {
 public:
  // The warm-up starts no more statements and the one it is running is cut short. A cut
  // that came between two of its statements can miss the next one's start: one waiting
  // for the warm-up calls this again now and then until it has ended.
  void stop();
  bool stopped() const { return flag_.load(); }

 private:
  friend class WarmRun;
  std::atomic<bool> flag_{false};
  std::mutex m_;
  Connection* running_ = nullptr;  // the warm-up's connection while it runs
  bool cancelled_ = false;
};

// Where a warm-up of a connection has got to, so a warm-up started again on it reads on from
// there rather than from the start.
struct WarmProgress {
  bool searched = false;   // the search's page and far end read whole
  bool orderRead = false;  // the order's index read whole
  bool rowsBegun = false;  // the table's rows read from its first id up to nextRow
  std::int64_t nextRow = 0;
  bool done = false;       // every page it reads has been read
  std::int64_t slice = 50000;  // rows read by one statement (about ten milliseconds of a large table's)
  std::function<void(const std::atomic<bool>& stop)> sliceRead;  // after each slice read whole (tests)
};

// The view a search window reads its first page through, as its list sets it up: the warm-up
// runs that very statement, so the window's first search finds it prepared (on PostgreSQL,
// planned by the connection's server process) instead of one of its own. Its filter,
// listed fields and page go into the statement's text, so the window and its warm-up read
// them from one place (the window's module declares it, frame/).
struct SearchShape {
  std::string filter;                                // the list's filter ("": none)
  std::vector<std::pair<std::string, Value>> names;  // what the filter's bound names hold as the window opens
  std::vector<FieldName> listed;                     // the fields the list reads (none: whole rows)
  int rows = 50;                                     // the rows the list shows (it asks for one more)
};

// Both engines: a search in the order `order` for a text the table's first row holds, one
// page of it and the order's far end, as a search list reads its first page (the list of
// `shape` where given: else every field, no filter, 51 rows); SQLite: then
// every page of the order's index and of the table, once, a slice of rows at a time, until
// told to stop (without `allPages`, the search alone). False where the database failed
// (its error is the thread's, as any read's); stopping early is no failure, and leaves no
// error. `cut`, if given, tells whether the stop cut a statement short. `progress`, if
// given, says what an earlier warm-up of the connection read already, and is kept up.
bool warmSearch(const File& table, const Key& order, WarmStop& stop, bool* cut = nullptr, bool allPages = true,
                WarmProgress* progress = nullptr, const SearchShape* shape = nullptr);

// The warm-up going on once the session has begun, so its first search finds the pages read
// even where its user signed in before the warm-up ahead of the sign-in was through: on a
// thread of its own, each time the session's connection has lain idle for `quiet` it holds
// it (YieldingHold, connections.h) and reads on from where `progress` stands; a thread of the
// session that wants the connection meanwhile has it at once, with what was read, and the
// warm-up waits for the next quiet spell. `turn`, if given, is asked before each spell: a
// spell runs only where it gives something, held until the spell ends (another session's
// warm-up at work gives nothing). A search not yet run is run as `shape` has it (where given).
// It ends when every page is read, or when destroyed.
class IdleWarmUp {
 public:
  using Turn = std::function<std::shared_ptr<void>()>;
  IdleWarmUp(const File& table, const Key& order, WarmProgress& progress, std::chrono::milliseconds quiet,
             Turn turn = {}, std::optional<SearchShape> shape = std::nullopt);
  ~IdleWarmUp();
  IdleWarmUp(const IdleWarmUp&) = delete;
  IdleWarmUp& operator=(const IdleWarmUp&) = delete;
  // The spells it has held the connection for so far (tests).
  int spells() const { return spells_.load(); }
  // Whether it has ended, every page read or stopped.
  bool ended() const { return ended_.load(); }

 private:
  void run();
  const File& table_;
  const Key order_;
  WarmProgress& progress_;
  const std::chrono::milliseconds quiet_;
  const Turn turn_;
  const std::optional<SearchShape> shape_;
  std::mutex m_;
  std::condition_variable wake_;
  bool ending_ = false;
  WarmStop* current_ = nullptr;  // the spell's stop while one runs
  std::atomic<int> spells_{0};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// PostgreSQL: the functions the table's search runs as a row is saved, added or deleted, used
// once on the thread's connection (compiled and their statements planned by its server
// process), so its first save costs what the next costs: changes of one row nobody holds (its
// text in a field of the search's order, a name, and in one outside it, an address), rolled
// back. Where another user holds what it would touch it ends at once, leaving the
// connection as it was. Outside a transaction only (inside one it does nothing), and nothing
// where the table has no search. Once `stop` is told it starts nothing more and the statement
// it runs is cut short (as warmSearch's), the change rolled back. False, with the error
// state, where the database failed.
bool warmChanges(const File& table, WarmStop* stop = nullptr);

// PostgreSQL, as a server starts serving: the pages every search of the table reads in the
// order `order` (the walk table and its index, the order's index, the table's rows and the
// index that finds them by id) read into the database server's own cache by the extension it
// ships for that (pg_prewarm, installed where it is missing), as far as half of that cache
// holds them, and the rest into the system's file cache: the first searches after a restart
// then find them there instead of waiting on the disk. Where the extension cannot be had (the
// company's login may not install it) nothing is read and `why` says so. SQLite, and a table
// without a search, need nothing. False where the pages were not read (`why`: the reason).
// The pages are read a slice at a time (a few milliseconds of the disk's), and where
// `othersAtWork` is given each slice waits, a couple of seconds at most, until it has answered
// false for a moment: a user's first search after a restart, which reads the same disk, then
// goes first instead of queueing behind the read-ahead (an answer of nullopt, the database
// unable to tell, counts as quiet).
bool prewarmSearch(const File& table, const Key& order, std::string& why,
                   const std::function<std::optional<bool>()>& othersAtWork = {});

}  // namespace crv::db
