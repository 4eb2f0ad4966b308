/*
 * Runs a LineForm set up by QuoteLineTraits until it returns.
 */
#include "orders/lineform.h"
#include "orders/orderprocs.h"

namespace crv::ar {

void UpdateQuoteDetail() {
  LineForm<QuoteLineTraits> form;
  form();
}

}  // namespace crv::ar
