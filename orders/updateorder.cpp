/*
 * Runs a DocumentForm set up by OrderDocTraits until it returns.
 */
#include "orders/documentform.h"
#include "orders/orderprocs.h"

namespace crv::ar {

void UpdateOrder() {
  DocumentForm<OrderDocTraits> form;
  form();
}

}  // namespace crv::ar
