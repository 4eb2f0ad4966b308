#pragma once
// The module fields of invoice entry: what the batch list, the invoice and billing forms,
// the line form and the small pickers hand each other. Process-wide and unguarded, like
// every module field: a caller sets them just before a call and reads them just after.
#include "frame/module.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// One component of a bundle item, as the line form lists it for the invoice form.
struct BundleComponentEntry {
  Str<15> ItemID;
  Str<50> Description;
  Dec<15, 2> Quantity;  // per bundle
  Str<8> UnitName;
};

// One row of the tax breakdown of a trade invoice.
struct TaxBreakdownEntry {
  Str<20> Type;
  Real Rate = 0;
  Dec<15, 2> Amount;
};

struct InvoiceModGroup {
  // The invoice being added or opened: 0 trade, 2 progress billing, 3 final retention
  // billing, 4 finance charge.
  Byte InvoiceType = 0;
  Byte InvoiceTypeCancelled = 0;
  Str<1> BatchDefaultType;
  Byte InvoiceAdded = 0;        // 1 after a form saved a new invoice
  ULong AssignedInvoiceNo = 0;  // the number a form proposed for the invoice it adds
  Str<1> AssignInvoiceNumber;   // the print run's numbering: "B", "A" or "N"

  // The line hand-off between the trade invoice form and the line form.
  Long NextSequenceNo = 0;
  Real InvoiceTaxRate = 0;
  Byte IncomeAcctOnJobs = 0;
  Byte AutoNextLine = 0;  // 1 lines one after another; 2 the line form asks for the next
  Byte LineAbandoned = 0;
  Str<3000> SerialNumbersText;
  Byte SerialTextChoice = 1;  // 1 ask, 2 always, 0 never

  // The bundle hand-off.
  Byte BundleAnswer = 0;
  ModQueue<BundleComponentEntry> BundleComponents;
  Dec<15, 2> BundleCount;

  // Time-and-material billing: the job to bill, its contract less billed, the batch's
  // description for the reminder, and how far the invoice form has come (0 handed over,
  // 1 primed once, 2 primed again, which also asks the form to close).
  Str<10> TMBillingJobID;
  Dec<15, 2> TMBillingAmount;
  Str<50> TMBillingText;
  Byte TMBillingStage = 0;
  Byte TMBillingCloseForm = 0;

  ModQueue<TaxBreakdownEntry> TaxBreakdown;
};
inline InvoiceModGroup INVMOD;

}  // namespace crv::ar
