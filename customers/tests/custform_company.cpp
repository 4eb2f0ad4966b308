/*
 * Fills a test database through the global record buffers (ARC, ARI, ARR and the like): each add
 * helper passes TestCompany::add a callback that sets buffer fields, and those that answer an id
 * read it back from the same buffer. The constructor lays down the starting rows, and the setters
 * then alter stored rows by SQL. The buffers and the two name queues outlive the object, so the
 * destructor empties the queues and customer() puts the ARC buffer back after reading.
 */
#include "customers/tests/custform_company.h"

#include "frame/module.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/arziptax.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace custformtest {

using namespace crv;

FormCompany::FormCompany() {
  GLO.LOGUSERACTIVITY = 2;
  GLO.OWNER = "";
  // Both queues live outside this object, so entries left by an earlier test would still be in
  // them here.
  TAGQUE2.FREE();
  ar::MOD.CustomerNames->FREE();
  add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.FullName = "Anne Baker";
    USR.CustomerAccess = 1;
    USR.CustomerTabs = "1111111";
  });
  add(SYSTEMS, [] {
    SYS.CompanyName = "Corvane Test Builders";
    SYS.SalesTaxRate = 6.5;
    SYS.DefaultDueTerms = "Net 15";
    SYS.DefaultDueType = "D";
    SYS.DefaultDueDays = 15;
    SYS.DefaultDiscountTerms = "1% 10, Net 15";
    SYS.DefaultDiscountType = "P";
    SYS.DefaultDiscountDays = 10;
    SYS.DefaultDiscountRate = Decimal::fromText("1.25");
    SYS.DefaultFinanceCharge = Decimal::fromText("1.50");
    SYS.CustomerChangeNotes = 1;
    SYS.SalesOrderName = "Work Order";
  });
  add(GLMASTER, [] {
    GLM.Account = "1200";
    GLM.Description = "Accounts Receivable";
    GLM.AccountType = "R";
  });
  add(GLMASTER, [] {
    GLM.Account = "4000";
    GLM.Description = "Sales";
    GLM.AccountType = "I";
  });
  add(ARTCODE, [] {
    ART.TaxCode = "CITY";
    ART.Description = "City tax";
    ART.TaxRate = 7.25;
  });
  add(ARZIPTAX, [] {
    ARZ.ZipCode = "12345-0000";
    ARZ.TaxCode = "CITY";
  });
}

FormCompany::~FormCompany() {
  TAGQUE2.FREE();
  ar::MOD.CustomerNames->FREE();
}

Long FormCompany::addCustomer(std::string_view name, const std::function<void()>& more) {
  add(ARCUST, [&] {
    ARC.CustomerName = name;
    ARC.Active = 1;
    ARC.Type = "O";
    ARC.PriceLevel = 1;
    // Runs after the defaults so that a caller can override them: a callback that sets ARC.Active
    // to 0 wins over the 1 above. The check is needed because calling an empty std::function
    // throws.
    if (more) more();
  });
  return ARC.CustomerID;
}

Long FormCompany::addInvoice(Long customer, std::string_view number, const Decimal& amount, const Decimal& reconciled,
                             const Decimal& retention, const std::function<void()>& more) {
  add(ARINV, [&] {
    ARI.CustomerID = customer;
    ARI.InvoiceNo = number;
    ARI.Amount = amount;
    ARI.AmountReconciled = reconciled;
    ARI.Retention = retention;
    // Paid only when nothing at all is left: 100 with 100 reconciled gives "P", 100 with 40 gives
    // "O", and so does an overpaid 100 with 120. Retention plays no part.
    ARI.PayStatusFlag = (amount - reconciled).isZero() ? "P" : "O";
    if (more) more();
  });
  return ARI.InvoiceID;
}

Long FormCompany::addReceipt(Long customer, const Decimal& amount, bool misc, const Decimal& refund) {
  add(ARRCPT, [&] {
    ARR.CustomerID = customer;
    ARR.Amount = amount;
    ARR.MiscReceipt = misc ? 1 : 0;
    ARR.RefundAmount = refund;
  });
  return ARR.ReceiptNumber;
}

void FormCompany::addLink(Long receipt, const Decimal& amount) {
  add(ARINVREC, [&] {
    ARIR.ReceiptNumber = receipt;
    ARIR.AmountReceived = amount;
  });
}

Long FormCompany::addNote(Long customer, std::string_view heading) {
  add(NOTES, [&] {
    NOTE.CustomerID = customer;
    NOTE.Heading = heading;
    NOTE.Note = "note text";
  });
  return NOTE.RecordID;
}

void FormCompany::setChangeNotes(Byte setting) {
  // There is no WHERE, so the setting goes into every SYSTEMS row. to_string writes the byte as
  // digits, not as a character.
  exec("UPDATE \"SYSTEMS\" SET \"CustomerChangeNotes\" = " + std::to_string(setting));
}

void FormCompany::setCustomerTabs(std::string_view tabs) {
  exec("UPDATE \"USERFILE\" SET \"CustomerTabs\" = '" + std::string(tabs) + "'");
}

void FormCompany::removeUser() { exec("DELETE FROM \"USERFILE\""); }

// Looks the customer up through the shared ARC buffer without disturbing a test that is using it:
// the buffer is restored and the table is closed only if it was opened here. When no row matches,
// `out` keeps what it held.
bool FormCompany::customer(Long id, ARCUST_Rec& out) const {
  const ARCUST_Rec kept = ARC;
  const bool wasOpen = db::isOpen(ARCUST);
  if (!wasOpen) OPEN(ARCUST);
  ARC.CustomerID = id;
  const bool found = GET(ARCUST, ARC.KEYCUSTOMERID);
  if (found) out = ARC;
  if (!wasOpen) CLOSE(ARCUST);
  // Must follow the copy into `out`, since the lookup overwrote the buffer.
  ARC = kept;
  // A lookup that finds nothing is a normal answer here, so its error must not linger for the next
  // ERROR() check.
  clearError();
  return found;
}

}  // namespace custformtest
