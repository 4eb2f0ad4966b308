/*
 * Defines the Notes table, reached through the prefix NOTE.
 */
#include "platform/suite/crvdata/sys/notes.h"

namespace crv {

CRV_DEFINE_TABLE(NOTES, NOTE, "Notes", "")

}  // namespace crv
