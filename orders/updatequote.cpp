/*
 * Runs a DocumentForm set up by QuoteDocTraits until it returns.
 */
#include "orders/documentform.h"
#include "orders/orderprocs.h"

namespace crv::ar {

void UpdateQuote() {
  DocumentForm<QuoteDocTraits> form;
  form();
}

}  // namespace crv::ar
