#pragma once
// How a session's process keeps its heap, and handing the allocator's free memory back to the
// system once a burst of work is over.
#include <malloc.h>

namespace crv::web {

// A session's memory is counted once per signed-in user, so its allocator keeps little
// besides what the session holds. Its threads take turns (one window works while the others
// wait for their user, the channel's reader only between two actions), so they share the
// heap the worker inherited from the launcher: a second arena would keep free memory and a
// top of heap of its own for each session. A large block (a report's page, a long reply)
// goes back to the system when freed: glibc otherwise raises the size it maps separately
// after each such block and from then on keeps blocks of that size in the heap.
inline void allocateForOneSession() {
  ::mallopt(M_ARENA_MAX, 1);
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  ::mallopt(M_TRIM_THRESHOLD, 512 * 1024);
}

// Under the address sanitizer the heap is the sanitizer's own and the C library's arenas are
// not set up to be walked: trimming them there reads through an empty arena, so it is left out.
inline void trimHeap() {
#if !defined(__SANITIZE_ADDRESS__)
  ::malloc_trim(0);
#endif
}

}  // namespace crv::web
