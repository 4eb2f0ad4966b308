#pragma once
// SQLite's full-text index of a table's search (search.cpp) takes each transaction that changes
// its rows as a new segment, and its segments must be merged into fewer, larger ones to stay
// small and quick to read. Left to itself the index merges inside the transaction that adds a
// segment, so every few saves one waited for a merge (5 to 170 ms). So the index merges
// nothing by itself ("automerge" 0), and a worker of the process merges it between saves:
// once a transaction that changed it has committed, the worker, on a connection of its own,
// runs the same merges in small steps, each a short write of its own, so a save waits at
// most for one step -- and not for the whole of it: a save of the process that finds the lock
// taken cuts the step short, and the step is done again after it.
// A writer that outruns the worker still merges for itself once a level of the index holds
// 16 segments, as the index always does.
//
// A step writes at least one word's whole list of rows, so a step that merges the large
// segment a whole pass over the rows leaves (a trigram a million customers hold) takes
// hundreds of milliseconds, and a round of them seconds, while every save waits in line. The
// index merges a level's segments into one on the level above, and the large segment sat on
// a low level, where the small ones merged into it within a few saves. So the large segment
// is kept alone on a level above every other (keepLargeSegmentApart): the small segments
// merge among themselves beneath it and the worker never rewrites it. (A pass over the rows,
// an import of many, makes it afresh with the rest folded in.) Between its steps the worker
// pauses, so a save that waited for a step takes the lock before the next.
//
// PostgreSQL's walk table notes a changed row beside its blocks (search.cpp): the same worker
// merges the notes into the blocks, on a connection of its own, a short transaction at a
// time, once a transaction that may have noted rows has committed.
#include <string>

namespace crv::db {

class Connection;

// A write to the search index `ftsTable` of the SQLite database `url` has committed; for a
// PostgreSQL database `url`, `ftsTable` is the statement that merges its notes
// (containsNotesMerge), and `warmUp` what the worker's new connection runs before its first
// merge, in a transaction rolled back (containsNotesWarmUp): its first merge, holding the
// notes and blocks it merges, then costs what the next does.
void searchIndexWritten(const std::string& url, const std::string& ftsTable, const std::string& warmUp = {});
// Where the oldest segment of the SQLite search index `ftsTable` is a large one, it is moved
// alone onto a level above every other segment (and at least kApartLevel), so merges of the
// segments saves write never include it; the index's order of segments (the oldest
// highest) stays as it was. Nothing is written where it already stands so, or where the index's
// structure record is not of the form this knows (a later SQLite's): false only where the
// database failed. Written on a connection of its own; nothing is done while `c` is inside a
// transaction (the worker does it once that has committed).
bool keepLargeSegmentApart(Connection& c, const std::string& ftsTable);
// Waits until the worker has merged what it was told of (tests and benchmarks).
void settleSearchMerges();
// The worker keeps its connection to a SQLite database from round to round while the process
// has others to it, and closes it as the last of those closes, before that one's close (which
// copies the log into the file and removes it, as the last connection's always does).
// Drops what the worker was told of for SQLite and waits for the step under way: its
// connection is closed when this returns (closeConnection(), as a session ends or its
// database goes). The next write to an index asks for its merging again. PostgreSQL's notes
// are merged on all the same, on the worker's own connection (closed here where idle); a fork
// waits for the step under way and leaves the child none of the worker's connections.
void dropSearchMerges();
// What the worker has done since the process started (tests and benchmarks): its steps, and
// the longest of them (the longest a save can have waited for one).
struct SearchMergeStats {
  long steps = 0;
  double longestStepMs = 0;
  long yielded = 0;  // steps cut short for a save, tried again after it
  long opened = 0;   // connections opened to SQLite databases (one kept while others are open)
  long warmed = 0;   // PostgreSQL connections made ready before their first merge
};
SearchMergeStats searchMergeStats();

}  // namespace crv::db
