#pragma once
// What a posted receipt applies to its customer's posted invoices while the posted-receipt
// form is open: each change of a row is written at once, as a pending application the
// receipt holds on the invoice (`ARI:CurrentReceipt`, the pending amounts, the per-receipt
// figures and their "Old" values) and in the receipt's link to it (ARINVREC).
//
// The pending part lives in the last of the receipt's rows on the invoice: once a month before
// today's has reported that row, the application starts a row of its own, so the reported
// month keeps what it showed.
//
// The link holds the pending part by the one convention every reconciliation step reads:
// amount received = what earlier reconciliations left there + pending payments + pending
// retention, discount taken = earlier + pending discounts, retention received = earlier +
// pending retention. So the pending amounts always equal what the form applies, and a
// link's earlier reconciled amounts are never touched by a recording or a withdrawal.
//
// Each recording is one transaction (invoice and link together). What the form recorded is
// what Cancel gives back: the invoices it touched and their links return exactly to what
// they were when first touched; invoices it never touched are never written, whatever
// other users did to them meanwhile.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/rows.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"

namespace crv::ar {

class PostedReceiptApplication {
 public:
  // The receipt being applied (its number, customer, kind and AR account are kept).
  explicit PostedReceiptApplication(const ARRCPT_Rec& receipt);

  // A job billing receipt applies net amounts and retention; an ordinary one amounts and
  // discount. Changed only while nothing is applied.
  void setJobBilling(bool on) { jobBilling_ = on; }
  bool jobBilling() const { return jobBilling_; }

  // As the form opens: invoices of the customer without an AR account get the receipt's (or
  // the company's); the per-receipt figures left behind on closed invoices no receipt holds
  // are cleared. Both write at once.
  void fillBlankAccounts();
  void clearClosedInvoices();
  // The customer's posted invoices the form may offer, in the order of the customer key:
  // free or held by this receipt, with at least 1.00 open on one of their balances.
  std::vector<Long> openInvoiceIds();

  // Records the row of invoice `invoiceId`: `received` (net of retention) and `discRet`
  // (discount, or retention of a job billing receipt). Both 0 withdraws the application.
  // `clearWriteOff`: the invoice's write-off for the receipt goes to 0 as well.
  struct Change {
    bool ok = false;
    Decimal received;  // the change since the invoice's last recording
    Decimal discRet;
  };
  Change record(Long invoiceId, const Decimal& received, const Decimal& discRet, bool clearWriteOff = false);

  // Gives back every invoice and link the form recorded, as they were when first touched.
  // One transaction; false (nothing changed, the user was told) when it could not be written.
  bool backOut();
  bool touchedAny() const { return !touched_.empty(); }

 private:
  struct Before {
    ARINV_Rec invoice;
    std::optional<ARINVREC_Rec> link;  // the row first changed, as it was
    Long added = 0;                    // the row the form added, while it stands
  };
  db::Read customerInvoices(std::vector<std::int64_t>& rows);

  Long number_ = 0;
  Long customer_ = 0;
  Short workPeriod_ = 0;  // the period today's application counts in
  bool jobBilling_ = false;
  std::string arAccount_;
  std::map<Long, Before> touched_;
  std::vector<Long> order_;
};

}  // namespace crv::ar
