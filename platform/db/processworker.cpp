#include "platform/db/processworker.h"

#include <pthread.h>

#include <array>
#include <cstdlib>
#include <mutex>

namespace crv::db::fork_detail {
namespace {

constexpr std::size_t kStages = static_cast<std::size_t>(ForkStage::Count);
// Set once a stage, read by the hooks without a lock (a fork may come while another stage's
// worker is first made).
std::array<std::atomic<const Hooks*>, kStages> stages{};

void prepare() {
  for (auto& s : stages)
    if (const Hooks* h = s.load(std::memory_order_acquire)) h->prepare();
}
void parent() {
  for (auto s = stages.rbegin(); s != stages.rend(); ++s)
    if (const Hooks* h = s->load(std::memory_order_acquire)) h->parent();
}
void child() {
  for (auto s = stages.rbegin(); s != stages.rend(); ++s)
    if (const Hooks* h = s->load(std::memory_order_acquire)) h->child();
}

}  // namespace

void addHooks(ForkStage stage, const Hooks& hooks) {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(prepare, parent, child); });
  const Hooks* none = nullptr;
  // Kept to the process's end, as the system keeps its own.
  if (!stages[static_cast<std::size_t>(stage)].compare_exchange_strong(none, new Hooks(hooks))) std::abort();
}

}  // namespace crv::db::fork_detail
