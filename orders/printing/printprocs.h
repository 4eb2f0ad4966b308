#pragma once
// The printed forms of orders and quotes. Each is a procedure without parameters with the
// usual hand-off in globals:
//   CreateORPrint, CreateQuotePrint   the user's print work files (workfiles.h)
//   PrintOrder                        the sales order form of the order in DECIMALVARIABLE, or of
//                                     the orders of the limits row in ReportFilter (0)
//   PrintOrderVessmont                the same on the customer's service work order
//   PrintQuote                        the price quote form of the quote in DECIMALVARIABLE
//   PrintPickTicket                   the pick ticket of the order in DECIMALVARIABLE, and of
//                                     the orders of the limits row in ReportFilter
//   PrintPackSlip                     the packing slip of the order in DECIMALVARIABLE
//   LimitPrintOrder                   "Limits for Printing Sales Order Forms"
//   LimitPrintPickTicket              "Limits for Printing Pick Tickets"
//   PrintSalesOrderFM, PrintSOPickTicketFM, PrintSOPackSlipFM, PrintPriceQuoteFM
//                                     the designer prints of the user's work rows; the form in
//                                     FRB::REPORTSEARCHPATH / FRB::REPORTFILENAME, the designer
//                                     itself with FRB::REPORTEDITACTION not 0
// A fixed form answers GLOBALRESPONSE RequestCompleted when its documents went out (printed,
// made into a PDF or e-mailed) and counts them printed then; otherwise RequestCancelled.
namespace crv::ar {

void PrintOrder();
void PrintOrderVessmont();
void PrintQuote();
void PrintPickTicket();
void PrintPackSlip();
void LimitPrintOrder();
void LimitPrintPickTicket();
void PrintSalesOrderFM();
void PrintSOPickTicketFM();
void PrintSOPackSlipFM();
void PrintPriceQuoteFM();

}  // namespace crv::ar
