#include "platform/runtime/threads.h"

#include <atomic>

namespace crv {
namespace {
std::atomic<int> lastThread{0};
thread_local int thisThread = 0;
}  // namespace

int THREAD() {
  if (thisThread == 0) thisThread = lastThread.fetch_add(1, std::memory_order_relaxed) + 1;
  return thisThread;
}

}  // namespace crv
