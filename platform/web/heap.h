#pragma once
// Handing the allocator's free memory back to the system once a burst of work is over.
#include <malloc.h>

namespace crv::web {

// Under the address sanitizer the heap is the sanitizer's own and the C library's arenas are
// not set up to be walked: trimming them there reads through an empty arena, so it is left out.
inline void trimHeap() {
#if !defined(__SANITIZE_ADDRESS__)
  ::malloc_trim(0);
#endif
}

}  // namespace crv::web
