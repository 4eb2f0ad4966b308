/*
 * Hands out thread numbers on first request and keeps two process-wide settings, the question
 * about held work and the switch for checking it, as atomics that threads may read while another
 * sets them.
 */
#include "platform/runtime/threads.h"

#include <atomic>

#include "platform/runtime/heldcheck.h"

namespace crv {
namespace {
std::atomic<int> lastThread{0};
thread_local int thisThread = 0;
std::atomic<HeldForWork> heldQuestion{nullptr};
std::atomic<bool> checking{CRV_CHECK_HELD != 0};
}  // namespace

int THREAD() {
  // fetch_add returns the count before the increment, so the first caller gets 0 + 1 = 1 and 0
  // stays free to mean not yet numbered.
  if (thisThread == 0) thisThread = lastThread.fetch_add(1, std::memory_order_relaxed) + 1;
  return thisThread;
}

void setHeldForWork(HeldForWork ask) { heldQuestion.store(ask, std::memory_order_relaxed); }

bool checkingHeldForWork() { return checking.load(std::memory_order_relaxed); }
void checkHeldForWork() { checking.store(true, std::memory_order_relaxed); }

std::string heldForWork() {
  const HeldForWork ask = heldQuestion.load(std::memory_order_relaxed);
  return ask ? ask() : std::string();
}

}  // namespace crv
