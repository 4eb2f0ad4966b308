#pragma once
// How a process reads SQLite company files; set once, early, by the process that knows what
// it is.

namespace crv::db {

// How this process's SQLite connections read the company file (PostgreSQL is not affected).
// Mapped: through a shared mapping of the file, which every process shares with the system's
// cache -- the choice of a long-lived process that reads much of the file many times.
// Copied: each page read is copied into the connection's own cache, bounded in size. A
// session's process is new and reads a little of a large file: every page it first touches
// through a mapping costs it a fault and the mapping's upkeep, several times a copy's cost,
// so its first search and its first pages wait on the mapping rather than the reading.
// Connections opened after the call read the new way; the default is Mapped.
enum class FileReads { Mapped, Copied };
void setFileReads(FileReads how);

}  // namespace crv::db
