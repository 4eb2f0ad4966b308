/*
 * Runs a ComponentForm set up by OrderBundleTraits until it returns.
 */
#include "orders/componentform.h"
#include "orders/orderprocs.h"

namespace crv::ar {

void UpdateORDetA() {
  ComponentForm<OrderBundleTraits> form;
  form();
}

}  // namespace crv::ar
