#pragma once
// Which session holds a row open. A new receipt reserves its number at once with a row
// marked as being entered; a session that ends without saving it (a sign-out, a closed
// browser, a killed worker) cannot take the row back itself, so upkeep must be able to tell
// the rows of sessions that are gone from those of sessions still at work.
//
// The mark is the user's initials, "#", and 16 hex digits naming this process (at most 20
// characters, the width of a row's entered-by field). While the process lives it holds an
// exclusive lock on "<tag>.lock" in the "Sessions" folder of the data folder; the system
// drops the lock with the process however it ends, so a lock that can be taken is the
// lock of a session that is gone. A child forked from the process gets a mark of its own.
#include <string>
#include <string_view>

namespace crv {

// This session's mark; empty when the data folder cannot hold the lock (rows are then
// marked with the initials alone, as before).
std::string sessionMark();

// True only when `mark` is the mark of a session that is surely gone: a mark without a
// process tag (rows of older sessions), this session's own, or one whose lock cannot be
// read answers false. The lock file of a gone session is removed.
bool sessionGone(std::string_view mark);

// Removes the lock files of sessions that are gone (those that marked no row are never asked
// about). Answers how many went.
int sweepGoneSessions();

}  // namespace crv
