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
// the calling thread's connection, where nobody waits for it -- a session's worker started
// ahead while its user's password is checked -- and gives the connection back to the
// process's other threads when it ends, so the session's first window takes it warm
// (connections.h).
//
//   std::thread warm([] { db::warmSearch(ARCUST, ARC.KEYCUSTOMERNAME); });
//
// Reads only, and holds no transaction; a company without rows, or a table without a
// search, is left as it is.
#include "platform/db/dictionary.h"

namespace crv::db {

class File;

// SQLite: reads every page of the table, of its search index and of the order's index once;
// both engines: a search in the order `order` for a text the table's first row holds, one
// page of it and the order's far end, as a search list reads its first page. False where the
// database failed (its error is the thread's, as any read's).
bool warmSearch(const File& table, const Key& order);

}  // namespace crv::db
