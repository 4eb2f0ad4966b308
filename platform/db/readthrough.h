#pragma once
// Naming the index a query reads a table through, where the engine's planner would not pick
// it by itself.
#include <string>
#include <string_view>

#include "platform/db/dictionary.h"

namespace crv::db {

class Connection;

// What follows a table's name in a FROM clause to have SQLite read it through the key `key`
// (" INDEXED BY ..."): its planner, without statistics, prefers a unique index on the same
// leading column even where a longer key would cover the query from the index alone. "" on
// PostgreSQL, or while the index is not there yet (a company whose tables have not been
// brought up to date since the key was declared), so the query still runs.
std::string readThroughKey(Connection& c, const TableDef& table, std::string_view key);

}  // namespace crv::db
