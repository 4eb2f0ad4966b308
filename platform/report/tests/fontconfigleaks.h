#pragma once

// fontconfig keeps its pattern caches until the process ends; they are not ours to free. Weak,
// and included by each test file that renders text, so whichever of them a program links gives
// the list once.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
