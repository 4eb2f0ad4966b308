#pragma once
// The system's fonts, read before the first report needs them.

namespace crv::report {

// Reads the font configuration and the lists of installed fonts, once for the process, so
// the first report of this process, and of every process forked from it later, does not.
// Starts no thread (the text engine's own first use would). False when the configuration
// cannot be read.
bool prepareFonts();

}  // namespace crv::report
