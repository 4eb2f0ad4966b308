/*
 * Runs a ComponentForm set up by QuoteBundleTraits until it returns.
 */
#include "orders/componentform.h"
#include "orders/orderprocs.h"

namespace crv::ar {

void UpdateORQDetA() {
  ComponentForm<QuoteBundleTraits> form;
  form();
}

}  // namespace crv::ar
