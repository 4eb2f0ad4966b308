// What every billing run shares: the invoice's accounts and due date, the company row, the next
// invoice number, the activity log and the user's rights to create invoices.
#include "billing/common.h"

#include "frame/useractivity.h"
#include "frame/userrights.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::billing {

// The first account that isn't blank wins: the batch's, then the customer's, then the company's
// default. The company's own ARAccount is the last resort and may itself be blank.
std::string receivablesAccount(const ARBATCH_Rec& batch, const ARCUST_Rec& customer, const SYSTEMS_Rec& company) {
  if (!batch.ARAccount.blank()) return batch.ARAccount.clip();
  if (!customer.ARAccount.blank()) return customer.ARAccount.clip();
  return company.DefaultARAccount.blank() ? company.ARAccount.clip() : company.DefaultARAccount.clip();
}

// Type "N" adds the days to the invoice date; any other type takes them as a day of the next
// month. An invoice of 15 March with 10 days falls due on 25 March under N and on 10 April
// otherwise.
Date dueDate(Date invoiceDate, const std::string& dueType, long days) {
  if (dueType == "N") return invoiceDate + static_cast<Date>(days);
  return DATE(MONTH(invoiceDate) + 1, static_cast<int>(days), YEAR(invoiceDate));
}

// Without a company row the caller gets a cleared record and no error, so flags read from it are
// 0.
SYSTEMS_Rec companyRow() {
  SYSTEMS_Rec s;
  CLEAR(s);
  (void)db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  return s;
}

db::Read takeInvoiceNumber(std::string& number) {
  SYSTEMS_Rec first;
  const db::Read r = db::first(first, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  if (!r) return r;
  const Long id = first.RecordID;
  return db::update(&SYSTEMS_Rec::KEYRECORDID, [&](SYSTEMS_Rec& k) { k.RecordID = id; },
                    [&](SYSTEMS_Rec& s) {
                      // The number comes from the row being updated; the read before it only
                      // supplies the id. If the row holds 1041, 1041 is handed out and 1042 is
                      // left in the row.
                      number = std::to_string(s.NextARInvoice);
                      s.NextARInvoice = s.NextARInvoice + 1;
                      return true;
                    });
}

namespace {
bool mayCreate(Byte USERFILE_Rec::*right, const char* what) {
  switch (ar::userHolding(right)) {
    case ar::Holding::Held:
      return true;
    // Rights that could not be read count as not held, with a message of their own.
    case ar::Holding::Unread:
      ar::tellRightsUnread();
      return false;
    case ar::Holding::NotHeld:
      break;
  }
  using namespace crv::ui;
  BEEP(SOUND::SystemExclamation);
  MESSAGE(std::string("Your user access level is insufficient|to create ") + what + ".", "Access Denied",
          ICON::Exclamation, BUTTON::OK);
  return false;
}
}  // namespace

bool mayCreateARInvoices() { return mayCreate(&USERFILE_Rec::CreateARInvoices, "Accounts Receivable invoices"); }
bool mayCreateAPInvoices() { return mayCreate(&USERFILE_Rec::CreateAPInvoices, "Accounts Payable invoices"); }

// The action is appended as it stands, so it has to bring its own leading blank.
std::string failureText(const db::Read& r, const std::string& action) {
  return (r.error.empty() ? ERROR() : r.error) + action;
}

}  // namespace crv::billing
