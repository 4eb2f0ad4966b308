/*
 * Runs a LineForm set up by OrderLineTraits until it returns.
 */
#include "orders/lineform.h"
#include "orders/orderprocs.h"

namespace crv::ar {

void UpdateOrderDetail() {
  LineForm<OrderLineTraits> form;
  form();
}

}  // namespace crv::ar
