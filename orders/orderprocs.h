#pragma once
// The procedures of sales orders and price quotes. Each is a window procedure with the
// usual hand-off: GLOBALREQUEST in, GLOBALRESPONSE out, the record in its table's buffer.
//   BrowseQuote, UpdateQuote             the quote list and form
//   UpdateQuoteDetail, UpdateORQAsHd     a quote line; a quote bundle with its components
//   UpdateOrderDetail, DisplayHistoryQ   an order line; the customer's purchases of its item
//   UpdateORAsHd                         an order bundle with its components
//   UpdateORDetA, UpdateORQDetA          one component of an order or quote bundle
//   UpdateSONotes                        the notes of the order (ORDMOD.NotesOwner 'O') or quote ('Q')
//   BrowseOrder, UpdateOrder             the order list and form (DECIMALVARIABLE not 0 on an
//                                        insert: the order is made from the quote in ORQHEAD)
//   FulfillOrder, FulfillOrderDetail     fulfilment of an order and of one line's shipments
//   FulfillOrderShipDetail               one shipment (stock moves by the difference it makes)
//   BrowseFulfillOrderDetail             the shipments of order lines
//   ConvertToInvoice                     the shipped, unbilled part of the order in ORHEADER
//                                        becomes an invoice of a batch
//   CreateJob                            a job from ORDMOD.JobCostQueue, JobCustomerID, JobNameText
//   PreviewPurchaseOrders                the purchase orders of ORDMOD.POVendors / POLines
//   EditShipTo                           the ship-to of the order (ReportFilter blank) or quote ("Q")
//   ShippingSwitchboard                  the parcel carriers' web pages
//   PickCustomer                         the customer of a one-time customer's invoice
#include "platform/runtime/types.h"

namespace crv::ar {

void BrowseQuote();
void UpdateQuote();
void UpdateQuoteDetail();
void UpdateOrderDetail();
void DisplayHistoryQ();
void UpdateORQAsHd();
void UpdateORAsHd();
void UpdateORDetA();
void UpdateORQDetA();
void BrowseOrder();
void UpdateOrder();
void FulfillOrder();
void FulfillOrderDetail();
void FulfillOrderShipDetail();
void BrowseFulfillOrderDetail();
void ConvertToInvoice();
void CreateJob();
void PreviewPurchaseOrders();
void UpdateSONotes();
void EditShipTo();
void ShippingSwitchboard();
void PickCustomer();

// "Create Sales Order" of the quote list and form on the quote in the ORQHEAD buffer: the
// questions, the order form, and the quote marked converted when the order was saved.
bool convertQuoteToOrder();

}  // namespace crv::ar
