#pragma once
// Which opening of a file is the current one: a number no other opening on this thread has
// had, 0 while the file is closed. A file closed behind its opener's back (the connection
// closed, another owner closed and opened it again) no longer answers the opener's number,
// so the opener does not close what is now another's.
#include <cstdint>

#include "platform/db/file.h"

namespace crv::db {

std::uint64_t openingOf(const File& file);

}  // namespace crv::db
