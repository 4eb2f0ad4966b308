/*
 * Runs a BundleForm set up by OrderBundleTraits until it returns.
 */
#include "orders/bundleform.h"
#include "orders/orderprocs.h"

namespace crv::ar {

void UpdateORAsHd() {
  BundleForm<OrderBundleTraits> form;
  form();
}

}  // namespace crv::ar
