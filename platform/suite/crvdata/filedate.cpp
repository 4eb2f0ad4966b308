/*
 * Turns the suite's path into the host's with mapPath before asking the runtime.
 */
#include "platform/suite/crvdata/filedate.h"

#include "platform/runtime/files.h"

namespace crv {

Date GETFILEDATE(std::string_view path) { return fileDate(mapPath(path)); }

Time GETFILETIME(std::string_view path) { return fileTime(mapPath(path)); }

}  // namespace crv
