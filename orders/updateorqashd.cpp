/*
 * Runs a BundleForm set up by QuoteBundleTraits until it returns.
 */
#include "orders/bundleform.h"
#include "orders/orderprocs.h"

namespace crv::ar {

void UpdateORQAsHd() {
  BundleForm<QuoteBundleTraits> form;
  form();
}

}  // namespace crv::ar
