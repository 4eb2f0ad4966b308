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
#include <mutex>

#include "platform/db/dictionary.h"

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

// Both engines: a search in the order `order` for a text the table's first row holds, one
// page of it and the order's far end, as a search list reads its first page; SQLite: then
// every page of the order's index and of the table, once, a slice of rows at a time, until
// told to stop (without `allPages`, the search alone). False where the database failed
// (its error is the thread's, as any read's); stopping early is no failure, and leaves no
// error. `cut`, if given, tells whether the stop cut a statement short.
bool warmSearch(const File& table, const Key& order, WarmStop& stop, bool* cut = nullptr, bool allPages = true);

}  // namespace crv::db
