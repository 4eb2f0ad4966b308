#pragma once
// What SQLite itself has allocated in this process (every connection's page cache, its
// statements and schemas), from its own count: the part of a report's memory that the
// page caches' sizes bound, told apart from what the report holds.
#include <sqlite3.h>

#include <cstdint>

namespace crv::bench {

// Has SQLite count its allocations (its build may leave that off). Only while no connection
// is open: SQLite is stopped (the engine may have started it already) and started again.
inline bool enableSqliteHeapCount() {
  sqlite3_shutdown();
  const bool on = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1) == SQLITE_OK;
  return sqlite3_initialize() == SQLITE_OK && on;
}

// SQLite's allocations now, and its peak from now on starts from them.
inline std::int64_t sqliteHeapPeakReset() {
  sqlite3_int64 now = 0, peak = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 1);
  return now;
}

// The peak of SQLite's allocations since the last reset (0 when it keeps no count).
inline std::int64_t sqliteHeapPeak() {
  sqlite3_int64 now = 0, peak = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 0);
  return peak;
}

}  // namespace crv::bench
