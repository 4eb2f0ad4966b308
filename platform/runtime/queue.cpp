/*
 * Sorts the positions 0 to n-1 rather than the entries themselves, so one compiled routine serves
 * every entry type; the opaque context is handed back to less untouched.
 */
#include "platform/runtime/queue.h"

#include <algorithm>
#include <numeric>

namespace crv::queue_detail {

std::vector<std::size_t> stableOrder(std::size_t n, const void* context,
                                     bool (*less)(const void* context, std::size_t a, std::size_t b)) {
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return less(context, a, b); });
  return order;
}

}  // namespace crv::queue_detail
