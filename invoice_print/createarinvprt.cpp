/*
 * Builds the rows an invoice format prints from: headers in ARINVPRT, lines in ARDETPRT and note
 * texts in NoteQueue, kept apart by user. buildInvoiceWorkFile selects the invoices, then in one
 * transaction removes the user's old rows and writes a header with its lines for each copy; a
 * failed build is rolled back and InvoiceNumber restored. Changes meant for the invoices
 * themselves are only collected during the build, and applyInvoiceWriteBacks saves them in a
 * transaction of its own. The helpers work through global record buffers such as ARI, ARIB, ARIP,
 * ARC and JCH, so a read in one replaces what an earlier one left there.
 */
#include "invoice_print/createarinvprt.h"

#include <algorithm>
#include <functional>

#include "invoice_print/printfields.h"
#include "invoice_print/printtables.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/value.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {
namespace {

using db::File;

// Puts ERROR() before the action, which is why callers pass a text with a leading blank. Call it
// right after the failed operation, before another changes the error.
void failMessage(std::string_view action) { ui::MESSAGE(ERROR() + std::string(action)); }

std::string clipText(std::string_view s) { return std::string(clipView(s)); }

// Picks the conversion at compile time from the two field types: text is copied as text, an
// integer bound for a text field becomes one character, and the rest is plainly assigned.
template <class D, class S>
void copyField(D& dst, const S& src) {
  if constexpr (requires { src.view(); }) {
    dst = src.view();
  } else if constexpr (requires { dst.view(); } && std::is_integral_v<S>) {
    // A byte of 80 becomes "P"; 0 becomes an empty text rather than a NUL character.
    dst = src == 0 ? std::string() : std::string(1, static_cast<char>(src));
  } else {
    dst = src;
  }
}

// "City, ST  Zip", or "ST  Zip" without a city.
std::string cityLine(std::string_view city, std::string_view state, std::string_view zip) {
  std::string c = clipText(city), s = clipText(state), z = clipText(zip);
  // With all three parts empty this gives two blanks, which compact() then drops as a blank line.
  if (c.empty()) return s + "  " + z;
  return c + ", " + s + "  " + z;
}

// The non-blank lines, moved up.
std::vector<std::string> compact(std::initializer_list<std::string> lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (!clipView(l).empty()) out.push_back(l);
  }
  return out;
}

// Fields past the last line are blanked, so nothing old stays in them; lines past the last field
// are dropped.
template <std::size_t N>
void fillLines(std::initializer_list<Str<N>*> fields, const std::vector<std::string>& lines) {
  std::size_t i = 0;
  for (Str<N>* f : fields) {
    *f = i < lines.size() ? std::string_view(lines[i]) : std::string_view();
    ++i;
  }
}

// ---- company heading ----------------------------------------------------------------------

void buildHeading() {
  CoName = SYS.CompanyName.view();
  std::string f;
  // InvoiceFlags is a set of bits: 1 prints the phone, 2 the fax and 16 the heading line. A value
  // of 19 (16 + 2 + 1) prints all three, with phone and fax sharing one line.
  const bool phone = (SYS.InvoiceFlags & 1) != 0, fax = (SYS.InvoiceFlags & 2) != 0;
  if (phone && fax) {
    f = "Phone: " + SYS.Phone.clip() + "  Fax: " + SYS.Fax.clip();
  } else if (phone) {
    f = "Phone: " + SYS.Phone.clip();
  } else if (fax) {
    f = "Fax: " + SYS.Fax.clip();
  }
  std::string g = (SYS.InvoiceFlags & 16) != 0 ? SYS.HeadingLine.clip() : std::string();
  // Blank parts close up, so a company without a second address line shows no gap. There are at
  // most seven lines, one for each heading field.
  auto lines = compact({SYS.Address1.clip(), SYS.Address2.clip(), cityLine(SYS.City, SYS.State, SYS.Zip),
                        SYS.Address3.clip(), SYS.Address4.clip(), f, g});
  std::size_t i = 0;
  for (Str<50>* line : {&CoLine1, &CoLine2, &CoLine3, &CoLine4, &CoLine5, &CoLine6, &CoLine7}) {
    *line = i < lines.size() ? std::string_view(lines[i]) : std::string_view();
    ++i;
  }
  // Set whatever the flags say, apart from the heading lines above.
  CoPhone = "Phone: " + SYS.Phone.clip();
  CoFax = "Fax: " + SYS.Fax.clip();
}

// ---- the invoice, posted or not -------------------------------------------------------------

// One invoice's source, so the build reads the same way from ARINVB/ARDETB and ARINV/ARDETAIL.
struct Source {
  // Chooses the buffer that the accessors below read. The struct holds no invoice data itself, so
  // they are right only while ARI or ARIB still holds the invoice.
  bool posted = false;
  Long id() const { return posted ? ARI.InvoiceID : ARIB.InvoiceID; }
  Byte type() const { return posted ? ARI.Type : ARIB.Type; }
  Byte printFlag() const { return posted ? ARI.PrintFlag : ARIB.PrintFlag; }
  std::string invoiceNo() const { return posted ? ARI.InvoiceNo.clip() : ARIB.InvoiceNo.clip(); }
  Long customer() const { return posted ? ARI.CustomerID : ARIB.CustomerID; }
  std::string job() const { return posted ? ARI.JobID.clip() : ARIB.JobID.clip(); }
  std::string purchaseOrder() const { return posted ? ARI.PurchaseOrderID.clip() : ARIB.PurchaseOrderID.clip(); }
  // Loads the invoice into its global buffer, replacing the one before; false when the id is not
  // found.
  bool read(Long invoiceId) const {
    if (posted) {
      CLEAR(ARI);
      ARI.InvoiceID = invoiceId;
      return GET(ARINV, keyOf(ARI.KEYINVOICEID));
    }
    CLEAR(ARIB);
    ARIB.InvoiceID = invoiceId;
    return GET(ARINVB, keyOf(ARIB.KEYINVOICEID));
  }
};

// The fields that have the same name in the posted, unposted and work records. Each use defines X
// first; a name added here is copied from both tables, so it must exist in all three records.
#define CRV_IP_SAME_FIELDS(X)                                                                             \
  X(BatchNo) X(CustomerID) X(ShipToName) X(ShipToAddress1) X(ShipToAddress2) X(ShipToCity) X(ShipToState) \
  X(ShipToZip) X(WorkOrder) X(PurchaseOrderID) X(Terms) X(EnterDate) X(Type) X(AIADraw) X(InvoiceNo)     \
  X(InvoiceDate) X(DiscountFlag) X(DueDate) X(DueDays) X(DiscountDays) X(PaidDate) X(JobID) X(CostCode)  \
  X(GLAccount) X(CheckNo) X(TaxRate1) X(Tax1) X(TaxRate2) X(Tax2) X(TaxRate3) X(Tax3) X(Tax4) X(Tax5)     \
  X(VATaxPercent) X(VATaxAmount) X(DiscountRate) X(Discount) X(RetentionRate) X(Retention)               \
  X(DiscountExpires) X(Description) X(Freight) X(MiscCharge) X(DiscTerms) X(Amount) X(PercentBilled)    \
  X(PreTaxAmount) X(ShipVia) X(FOB) X(TaxCode) X(SalesRep)

// Copied from posted invoices only; for an unposted one these fields of the work row stay cleared.
#define CRV_IP_POSTED_FIELDS(X)                                                                       \
  X(Posted) X(FPPostedLabel) X(PayStatusFlag) X(DuePaidHist) X(PartialPayment) X(PendingPayments) \
  X(PendingDiscounts) X(PendingRetention) X(AmountReconciled) X(DiscountReconciled)               \
  X(RetentionReconciled) X(FPPaid) X(FPPaidLabel)

void copyInvoiceFields(const Source& src) {
  if (src.posted) {
#define X(f) copyField(ARIP.f, ARI.f);
    CRV_IP_SAME_FIELDS(X)
    CRV_IP_POSTED_FIELDS(X)
#undef X
    ARIP.PrePaid = ARI.PrePaid;
    // Written out as digits, because copyField() would turn an integer bound for a text field into
    // the single character with that code.
    ARIP.FPPosted = std::to_string(ARI.FPPosted);
  } else {
#define X(f) copyField(ARIP.f, ARIB.f);
    CRV_IP_SAME_FIELDS(X)
#undef X
    ARIP.PrePaid = ARIB.Prepaid;
  }
}

template <class L>
void copyLine(const L& line) {
  ARDP.DetailID = line.DetailID;
  // A rental line shows its equipment id in the item column.
  ARDP.ItemID = line.EquipmentRental ? line.EquipmentID.view() : line.ItemID.view();
  ARDP.Description = line.Description.view();
  ARDP.Quantity = line.Quantity.value();
  ARDP.UnitName = line.UnitName.view();
  ARDP.UnitPrice = line.UnitPrice.value();
  ARDP.Amount = line.Amount.value();
  ARDP.Taxable = line.Taxable;
  ARDP.EquipmentRental = line.EquipmentRental;
  ARDP.EquipmentID = line.EquipmentID.view();
  ARDP.GLAccount = line.GLAccount.view();
  ARDP.TaxAmount = line.TaxAmount.value();
  ARDP.TotalAmount = line.TotalAmount.view();
  ARDP.TextFlag = line.TextFlag;
  ARDP.RelieveInventory = line.RelieveInventory;
  ARDP.LocationID = line.LocationID.view();
  ARDP.BinID = line.BinID.view();
  ARDP.InventoryType = line.InventoryType.view();
  ARDP.SerialID = line.SerialID;
  ARDP.CostCodeBilling = line.CostCodeBilling;
  ARDP.CostOfGoodsSold = line.CostOfGoodsSold.value();
  ARDP.SequenceNo = line.SequenceNo;
  ARDP.FinanceCharge = line.FinanceCharge;
  ARDP.CostCode = line.CostCode.view();
  ARDP.ORDID = line.ORDID;
  ARDP.Text = line.Text.view();
  // With this setting on, the description is rebuilt from date, ticket, location and text. Without
  // a date, ticket T12, location "Lot 4" and text "Gravel" give "T12 - Lot 4 - Gravel".
  if (suiteSetting("TicketInvoiceLines") == "1") {
    std::string d;
    if (line.Date != 0) d = FORMAT(Date(line.Date), parsePicture("@d01")) + " -";
    // Adds a part after one blank and skips empty parts, so a missing one leaves no double gap.
    auto join = [&](std::string part) {
      part = clipText(part);
      if (part.empty()) return;
      d = d.empty() ? part : d + " " + part;
    };
    if (!clipView(line.TicketNumber.view()).empty()) join(line.TicketNumber.clip() + " -");
    if (!clipView(line.JobLocation.view()).empty()) join(line.JobLocation.clip() + " -");
    // The line's own text is held to 100 characters here, and the whole result to 150 below.
    join(std::string(line.Description.view().substr(0, std::min<std::size_t>(100, line.Description.view().size()))));
    while (!d.empty() && d.front() == ' ') d.erase(d.begin());
    ARDP.Description = std::string_view(d).substr(0, std::min<std::size_t>(150, d.size()));
  }
}

// A percentage for a DECIMAL(5,2) field: kept within what the field holds.
Decimal percentField(const Decimal& v) {
  const Decimal top = Decimal::fromText("999.99");
  if (v > top) return top;
  if (v < Decimal(0) - top) return Decimal(0) - top;
  return v;
}

// Multiplies before dividing and rounds to two places: 1 of 3 gives 33.33. A zero whole gives 0
// instead of a division by zero, and 500 of 40 would be 1250 but is held at 999.99.
Decimal percentOf(const Decimal& part, const Decimal& whole) {
  if (whole.isZero()) return Decimal(0);
  return percentField(ROUND(part * Decimal(100) / whole, Decimal::fromText("0.01")));
}

// The per-build state of the module's numbering and the rows being written.
struct Build {
  Decimal mode;
  char pass = 'T';
  bool numbering = false;  // tagged batches and reprints follow AssignInvoiceNumber
  WorkFileBuild result;
};

// Finds the word in any case and anywhere in the number, as in "Draw 3".
bool isDrawNumber(const std::string& n) { return UPPER(n).find("DRAW") != std::string::npos; }

// 'A' renumbers every invoice, and 'B' only those with a blank or draw number. With 1001 next and
// 'B', a blank number gets 1001, "Draw 2" gets 1002 and "957" stays. It advances the global
// InvoiceNumber, which is set back if the build fails.
std::string numberFor(Build& b, const Source& src) {
  std::string number = src.invoiceNo();
  if (!b.numbering) return number;
  const bool give = AssignInvoiceNumber == 'A' ||
                    (AssignInvoiceNumber == 'B' && (number.empty() || isDrawNumber(number)));
  if (!give) return number;
  number = std::to_string(InvoiceNumber);
  ++InvoiceNumber;
  return number;
}

// Reads the customer's rate from ARC, so the customer must be loaded first. The finance charge
// sentence goes in front of the invoice's own memo.
std::string composeMemo(const Source& src) {
  std::string memo = src.posted ? ARI.Memo.clip() : ARIB.Memo.clip();
  if (!ARC.FinanceCharge.value().isZero()) {
    memo = "Finance Charge is computed at " + Value(ARC.FinanceCharge.value()).toString() + "%.\r\n" + memo;
  }
  return memo;
}

std::string paidNote(const Source& src, const std::string& memo) {
  // A posted invoice is paid by its status "P", an unposted one by its prepaid mark.
  const bool paid = src.posted ? ARI.PayStatusFlag == "P" : ARIB.Prepaid == 1;
  if (!paid) return memo;
  const std::string check = src.posted ? ARI.CheckNo.clip() : ARIB.CheckNo.clip();
  const Date paidDate = src.posted ? ARI.PaidDate : ARIB.PaidDate;
  // A purely numeric entry is taken as a check number: "1045" prints as "Check #1045", while
  // "Visa" prints as it stands.
  std::string text = NUMERIC(check) ? "Check #" + check : check;
  std::string note = "Paid " + FORMAT(paidDate, parsePicture("@d1")) + " by " + text;
  if (!clipView(memo).empty()) note += "\r\n" + memo;
  return note;
}

void billTo() {
  std::string name = ARC.CustomerName.clip();
  // Text after a semicolon is moved to the front: "Smith; John" prints as "John Smith".
  if (auto p = name.find(';'); p != std::string::npos) {
    std::string after = name.substr(p + 1);
    while (!after.empty() && after.front() == ' ') after.erase(after.begin());
    name = clipText(after) + " " + name.substr(0, p);
  }
  auto lines = compact({name, ARC.Address.clip(), ARC.Address2.clip(), cityLine(ARC.City, ARC.State, ARC.Zip),
                        ARC.Province.clip(), ARC.Country.clip()});
  fillLines<50>({&ARIP.AddressLine1, &ARIP.AddressLine2, &ARIP.AddressLine3, &ARIP.AddressLine4,
                 &ARIP.AddressLine5, &ARIP.AddressLine6},
                lines);
}

template <class I>
std::vector<std::string> shipToLines(const I& inv) {
  const std::string type = inv.ShipToType.clip();
  // Without a ship-to type there are no lines at all, even if address fields are filled.
  if (type.empty()) return {};
  std::string first = inv.ShipToName.clip();
  // The id or number of the job, vendor or customer follows the name in brackets, as in "Depot
  // (J100)"; another type prints the name alone.
  if (type == "Job") {
    first += " (" + inv.ShipToJob.clip() + ")";
  } else if (type == "Vendor") {
    first += " (" + std::to_string(inv.ShipToVendor) + ")";
  } else if (type == "Customer") {
    first += " (" + std::to_string(inv.ShipToCustomer) + ")";
  }
  return compact({first, inv.ShipToAddress1.clip(), inv.ShipToAddress2.clip(),
                  cityLine(inv.ShipToCity, inv.ShipToState, inv.ShipToZip), inv.ShipToAddress3.clip(),
                  inv.ShipToAddress4.clip()});
}

void shipTo(const Source& src) {
  std::vector<std::string> lines;
  if (src.posted) {
    const ARINV_Rec inv = ARI;
    lines = shipToLines(inv);
  } else {
    const ARINVB_Rec inv = ARIB;
    lines = shipToLines(inv);
  }
  // Five lines fill the first five fields; a sixth, present only when none of the parts is blank,
  // goes to ShipTo6 below.
  fillLines<50>({&ARIP.ShipTo1, &ARIP.ShipTo2, &ARIP.ShipTo3, &ARIP.ShipTo4, &ARIP.ShipTo5}, lines);
  ARIP.ShipTo6 = lines.size() > 5 ? std::string_view(lines[5]) : std::string_view();
}

// On false JCH is left cleared, so the job of the invoice before cannot show up on this one.
bool readJob(const std::string& job) {
  if (job.empty()) {
    CLEAR(JCH);
    return false;
  }
  CLEAR(JCH);
  JCH.JobID = job;
  if (GET(JCHEADER, keyOf(JCH.KEYJOBID))) return true;
  CLEAR(JCH);
  return false;
}

// The progress figures of the row being composed (the job is in JCH).
struct Progress {
  // Billed to date with this invoice, billed before it, and retention held before it.
  Decimal currentTotal, prior, priorRetention;
  // The first two are shares of the contract; the last is a share of the prior billings.
  Decimal currentPercent, priorPercent, priorRetentionPercent;
};

// Needs the job in JCH and the invoice in its buffer. An unposted invoice works from its percent
// and the job's running totals; a posted one adds up the job's invoices, so that a reprint shows
// the figures as of that invoice.
Progress progressFigures(const Source& src, bool walkWholeJob) {
  Progress p;
  const Decimal contract = JCH.CurrentContract.value();
  if (!src.posted) {
    // The billing window keeps the percent complete as a rate of eight places, so that the
    // total it was worked out from comes back to the cent: cut to fewer, the total billed to
    // date drifts off the prior billings plus this invoice.
    const Decimal pct = Decimal::fromDouble(ARIB.PercentBilled, 8);
    // With a contract of 50000 and 33.33333333 percent this gives 16666.67; a percent cut to 33.33
    // would give 16665.00.
    p.currentTotal = ROUND(pct * contract / Decimal(100), Decimal::fromText("0.01"));
    p.prior = JCH.Billed.value();
    p.priorRetention = JCH.Retained.value();
    p.currentPercent = percentField(ROUND(pct, Decimal::fromText("0.01")));
  } else {
    const Long self = ARI.InvoiceID;
    // The walk uses the alias buffer ARI1, so ARI stays on the invoice being built.
    CLEAR(ARI1);
    ARI1.JobID = ARI.JobID.view();
    SET(keyOf(ARI1.KEYJOBID), keyOf(ARI1.KEYJOBID));
    while (NEXT(ARINVALIAS)) {
      if (ARI1.JobID != ARI.JobID) break;
      // walkWholeJob changes only how far the loop reads; an invoice with a higher id is not added
      // either way.
      if (ARI1.InvoiceID > self && !walkWholeJob) break;
      // If the job has invoices 10, 12 and 15 for 1000, 2000 and 3000, then invoice 12 gets a
      // current total of 3000 and a prior of 1000. Against a contract of 10000 that is 30 and 10
      // percent.
      if (ARI1.InvoiceID <= self) p.currentTotal += ARI1.Amount.value();
      if (ARI1.InvoiceID < self) {
        p.prior += ARI1.Amount.value();
        p.priorRetention += ARI1.Retention.value();
      }
    }
    p.currentPercent = percentOf(p.currentTotal, contract);
  }
  p.priorPercent = p.prior.isZero() ? Decimal(0) : percentOf(p.prior, contract);
  p.priorRetentionPercent = p.priorRetention.isZero() ? Decimal(0) : percentOf(p.priorRetention, p.prior);
  return p;
}

// One work line per printable line of the invoice (a copy of the line is handed on: the
// thread's buffer itself is never bound to a reference parameter).
template <class Line>
bool addWorkLine(Build& b, const Line& line) {
  // A suppressed line is skipped but answers true, since false would end the invoice's remaining
  // lines.
  if (line.SuppressPrint == 1) return true;
  CLEAR(ARDP);
  copyLine(line);
  // This is the id of the work header, not of the invoice, so the header must have its id before
  // lines are written.
  ARDP.InvoiceID = ARIP.InvoiceID;
  ARDP.UserID = USERID.view();
  if (ADD(ARDETPRT)) return true;
  failMessage(" Inserting ARDetPrt");
  b.result.ok = false;
  return false;
}

void writeLines(Build& b, bool posted, Long invoiceId) {
  if (posted) {
    CLEAR(ARD);
    ARD.InvoiceID = invoiceId;
    SET(keyOf(ARD.KEYINVOICEID), keyOf(ARD.KEYINVOICEID));
    // The walk starts at this invoice's first line and ends at the first line of another invoice.
    while (NEXT(ARDETAIL) && ARD.InvoiceID == invoiceId) {
      const ARDETAIL_Rec line = ARD;
      // Stops at the first line that cannot be added; the failure travels on in b.result.ok.
      if (!addWorkLine(b, line)) return;
    }
    return;
  }
  CLEAR(ARDB);
  ARDB.InvoiceID = invoiceId;
  SET(keyOf(ARDB.KEYINVOICEID), keyOf(ARDB.KEYINVOICEID));
  while (NEXT(ARDETB) && ARDB.InvoiceID == invoiceId) {
    const ARDETB_Rec line = ARDB;
    if (!addWorkLine(b, line)) return;
  }
}

void writeNotes(Long invoiceId) {
  std::string body;
  CLEAR(NOTE);
  NOTE.FileName = "ARInv";
  NOTE.EntityID = std::to_string(invoiceId);
  const std::string entity = NOTE.EntityID.clip();
  SET(keyOf(NOTE.KEYENTITYID), keyOf(NOTE.KEYENTITYID));
  while (NEXT(NOTES)) {
    // The first note of another file or entity ends the walk. The file name is compared in
    // capitals, so the case it was stored in does not matter.
    if (UPPER(NOTE.FileName.clip()) != "ARINV" || NOTE.EntityID.clip() != entity) break;
    // Passes over notes that are not marked for printing and goes on, unlike the test above, which
    // ends the loop.
    if (NOTE.PrintOnInvoice != 1) continue;
    if (!body.empty()) body += "\r\n\r\n";
    if (!clipView(NOTE.Heading.view()).empty()) body += NOTE.Heading.clip() + "\r\n";
    body += NOTE.Note.clip();
    // Filed under the work row's id, as the lines are, so each copy of the invoice has its own
    // entries.
    NoteQueue.buffer().NQInvoiceID = static_cast<ULong>(ARIP.InvoiceID);
    NoteQueue.buffer().NQBody = body;
    NoteQueue.ADD();
  }
}

// Builds one invoice (read into its buffer) into its copy rows.
void buildInvoice(Build& b, const Source& src, bool walkWholeJob) {
  CLEAR(ARC);
  ARC.CustomerID = src.customer();
  // A customer that is missing leaves a blank address instead of the one from the invoice before.
  if (!GET(ARCUST, keyOf(ARC.KEYCUSTOMERID))) CLEAR(ARC);
  // Taken once, ahead of the copy loop, so all copies carry the same number and use up only one.
  const std::string number = numberFor(b, src);
  const bool progress = src.type() >= 2;
  InvoiceWriteBack wb;
  wb.posted = src.posted;
  wb.invoiceId = src.id();
  // The write-back records only what differs from the stored invoice, and nothing is saved to the
  // invoice here.
  if (number != src.invoiceNo()) wb.invoiceNo = number;
  if (SetPrintedFlag == 1 && src.printFlag() == 0) wb.markPrinted = true;

  const bool hasJob = readJob(src.job());
  std::string purchaseOrder = src.purchaseOrder();
  // Only a progress billing borrows the job's default order number, and only when it has none
  // itself. The borrowed number is also noted for saving to the invoice.
  if (progress && purchaseOrder.empty() && hasJob && !clipView(JCH.DefaultPONumber.view()).empty()) {
    purchaseOrder = JCH.DefaultPONumber.clip();
    wb.purchaseOrder = purchaseOrder;
  }
  Progress figures;
  if (progress && hasJob) figures = progressFigures(src, walkWholeJob);

  const std::string memo = composeMemo(src);
  const int copies = SYS.InvoiceCopies;
  for (int copy = 1; copy <= copies; ++copy) {
    CLEAR(ARIP);
    // Reserves the RecordID before the header is added, because the lines written first have to
    // carry it.
    if (!db::primeAutoInc(ARINVPRT)) {
      failMessage(" Autoincrementing ARInvPrt");
      b.result.ok = false;
      return;
    }
    copyInvoiceFields(src);
    ARIP.UserID = USERID.view();
    // Two copies of one invoice get different ids here, which keeps their lines apart.
    ARIP.InvoiceID = ARIP.RecordID;
    // Must follow copyInvoiceFields(), which has just put the old number into the row.
    ARIP.InvoiceNo = number;
    // Pairs the old and new number for each work row, so an invoice in two copies gives two
    // entries.
    if (wb.invoiceNo) b.result.rowNumbers.push_back({ARIP.RecordID, src.invoiceNo(), number});
    ARIP.PurchaseOrderID = purchaseOrder;
    if (copies > 1) {
      const Str<20>* labels[] = {&SYS.CopyLabel1, &SYS.CopyLabel2, &SYS.CopyLabel3};
      // There are three labels; a fourth or later copy gets a blank one.
      ARIP.CopyLabel = copy <= 3 ? labels[copy - 1]->view() : std::string_view();
    }
    billTo();
    if (progress) {
      ARIP.PriorBillings = figures.prior;
      ARIP.PriorRetention = figures.priorRetention;
      ARIP.PriorBillingsPercent = figures.priorPercent;
      ARIP.PriorRetentionPercent = figures.priorRetentionPercent;
      ARIP.CurrentPercentComplete = figures.currentPercent;
      ARIP.CurrentTotalBilling = figures.currentTotal;
    } else {
      shipTo(src);
      if (hasJob) ARIP.JobIDAndName = JCH.JobID.clip() + " " + JCH.JobName.clip();
      const double rate = src.posted ? ARI.PercentBilled : ARIB.PercentBilled;
      // On a trade invoice the percent is shown only when there is a retention; otherwise it
      // prints as 0.
      const bool retention = !(src.posted ? ARI.Retention.value() : ARIB.Retention.value()).isZero();
      ARIP.CurrentPercentComplete = retention ? percentField(Decimal::fromDouble(rate, 2)) : Decimal(0);
    }
    ARIP.GrossAmountThisInvoice = ARIP.Amount.value();
    // An amount of 20000 with 2000 retained is 20000 gross and 18000 net.
    ARIP.NetBillingAmount = ARIP.Amount.value() - ARIP.Retention.value();
    ARIP.Memo = paidNote(src, memo);
    if (src.posted) {
      writeLines(b, true, ARI.InvoiceID);
      writeNotes(ARI.InvoiceID);
    } else {
      writeLines(b, false, ARIB.InvoiceID);
    }
    // The header goes in after its lines; ARIP has kept its values meanwhile, because the line
    // helpers fill ARDP.
    if (!ADD(ARINVPRT)) {
      failMessage(" Inserting ARInvPrt");
      b.result.ok = false;
      return;
    }
    ++b.result.rows;
  }
  ++b.result.invoices;
  // One entry for each invoice, however many copies were made.
  b.result.writeBacks.push_back(wb);
}

// ---- selection ------------------------------------------------------------------------------

bool inPass(Byte type, char pass) { return pass == 'P' ? type >= 2 : type < 2; }

// What sorting the tagged batches needs from each invoice; after the sort only the ids are kept.
struct Picked {
  Long id = 0;
  std::string number;
  std::string customerName;
  Long customerId = 0;
};

// Replaces the customer in ARC, and gives an empty name when the customer is not found.
std::string customerName(Long id) {
  CLEAR(ARC);
  ARC.CustomerID = id;
  if (!GET(ARCUST, keyOf(ARC.KEYCUSTOMERID))) return {};
  return ARC.CustomerName.clip();
}

// Collects the invoices of the tagged batches that meet the print condition and belong to the
// pass, in the order chosen in PRINTMOD.InvoiceSort.
std::vector<Long> taggedBatchInvoices(char pass) {
  std::vector<Picked> list;
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    const Long batch = TAGQUE.entry(i).ID;
    CLEAR(ARIB);
    ARIB.BatchNo = std::to_string(batch);
    SET(keyOf(ARIB.KEYBATCHNO), keyOf(ARIB.KEYBATCHNO));
    while (NEXT(ARINVB)) {
      const std::string bn = ARIB.BatchNo.clip();
      // Compared as numbers, so "7" and "007" are the same batch. The first row of another batch,
      // or one that is not numeric, ends the walk.
      if (!NUMERIC(bn) || Decimal::fromText(bn) != Decimal(batch)) break;
      // 'U' keeps invoices not yet printed and 'P' those already printed; another value keeps
      // both.
      if (PrintCondition == 'U' && ARIB.PrintFlag == 1) continue;
      if (PrintCondition == 'P' && ARIB.PrintFlag == 0) continue;
      if (!inPass(ARIB.Type, pass)) continue;
      Picked p;
      p.id = ARIB.InvoiceID;
      p.number = ARIB.InvoiceNo.clip();
      p.customerId = ARIB.CustomerID;
      p.customerName = customerName(p.customerId);
      list.push_back(p);
    }
  }
  // The sorts are stable, so invoices with equal keys stay in the order they were read. A value
  // other than 0, 1 or 2 leaves the whole list in that order.
  switch (PRINTMOD.InvoiceSort) {
    case 0:
      // Numbers are compared as text, so "1000" comes before "999".
      std::stable_sort(list.begin(), list.end(), [](const Picked& a, const Picked& b) { return a.number < b.number; });
      break;
    case 1:
      std::stable_sort(list.begin(), list.end(),
                       [](const Picked& a, const Picked& b) { return a.customerName < b.customerName; });
      break;
    case 2:
      std::stable_sort(list.begin(), list.end(),
                       [](const Picked& a, const Picked& b) { return a.customerId < b.customerId; });
      break;
    default:
      break;
  }
  std::vector<Long> ids;
  for (const auto& p : list) ids.push_back(p.id);
  return ids;
}

// Invoice numbers and job ids compare as blank-padded text.
int compareFixed(std::string a, std::string b) {
  a = clipText(a);
  b = clipText(b);
  // Both are padded to the longer length: "12" becomes "12" and a blank against "120" and sorts
  // before it. Trailing blanks therefore make no difference.
  const std::size_t n = std::max(a.size(), b.size());
  a.resize(n, ' ');
  b.resize(n, ' ');
  return a.compare(b);
}

// Walks one customer's posted invoices and keeps those that meet each limit switched on; a limit
// that is off is not tested.
std::vector<Long> reprintInvoices(char pass) {
  std::vector<Long> ids;
  CLEAR(ARI);
  ARI.CustomerID = static_cast<Long>(PRINTMOD.ReprintCustomerID);
  SET(keyOf(ARI.KEYCUSTOMERID), keyOf(ARI.KEYCUSTOMERID));
  while (NEXT(ARINV)) {
    if (ARI.CustomerID != static_cast<Long>(PRINTMOD.ReprintCustomerID)) break;
    if (PRINTMOD.SelectedDates && (ARI.InvoiceDate < PRINTMOD.DateFrom || ARI.InvoiceDate > PRINTMOD.DateTo)) continue;
    // The range is one of text, not of value: "15" lies between "100" and "200", because the first
    // differing character decides.
    if (PRINTMOD.SelectedInvoices && (compareFixed(ARI.InvoiceNo.clip(), PRINTMOD.InvoiceFrom.clip()) < 0 ||
                                    compareFixed(ARI.InvoiceNo.clip(), PRINTMOD.InvoiceTo.clip()) > 0)) {
      continue;
    }
    if (PRINTMOD.SelectedJobs && (compareFixed(ARI.JobID.clip(), PRINTMOD.JobFrom.clip()) < 0 ||
                                compareFixed(ARI.JobID.clip(), PRINTMOD.JobTo.clip()) > 0)) {
      continue;
    }
    if (!inPass(ARI.Type, pass)) continue;
    ids.push_back(ARI.InvoiceID);
  }
  return ids;
}

const Decimal kReprint = Decimal::fromText("90909.09");
const Decimal kSampleTrade(999999999);
const Decimal kSampleProgress(888888888);

// Tells the codes of unposted invoices apart: 1234.9 has a fraction, 1234 has none.
bool hasFraction(const Decimal& d) { return INT(d) != d; }

// ---- the sample rows -------------------------------------------------------------------------

void sampleRows(Build& b, bool progress) {
  SET(ARCUST);
  // The sample borrows the first customer and job of the company; an empty table leaves those
  // parts blank.
  if (!NEXT(ARCUST)) CLEAR(ARC);
  SET(JCHEADER);
  if (!NEXT(JCHEADER)) CLEAR(JCH);
  CLEAR(ARIP);
  if (!db::primeAutoInc(ARINVPRT)) {
    failMessage(" Autoincrementing ARInvPrt");
    b.result.ok = false;
    return;
  }
  ARIP.UserID = USERID.view();
  ARIP.BatchNo = "1";
  ARIP.Posted = 1;
  ARIP.CustomerID = ARC.CustomerID;
  ARIP.ShipToName = ARC.CustomerName.view();
  ARIP.ShipToAddress1 = ARC.Address.view();
  ARIP.ShipToAddress2 = ARC.Address2.view();
  ARIP.ShipToCity = ARC.City.view();
  ARIP.ShipToState = ARC.State.view();
  ARIP.ShipToZip = ARC.Zip.view();
  ARIP.Terms = ARC.DueTerms.view();
  ARIP.EnterDate = TODAY();
  ARIP.InvoiceDate = TODAY();
  ARIP.PayStatusFlag = "O";
  ARIP.DueDate = TODAY() + 30;
  ARIP.DueDays = 30;
  const std::string city = ARC.City.clip() + ", " + ARC.State.clip() + "  " + ARC.Zip.clip();
  ARIP.AddressLine1 = ARC.CustomerName.view();
  ARIP.AddressLine2 = ARC.Address.view();
  ARIP.AddressLine3 = ARC.Address2.view();
  ARIP.AddressLine4 = city;
  ARIP.SalesRep = "Sample Salesperson";
  if (!progress) {
    ARIP.Type = 1;
    ARIP.WorkOrder = "33333333";
    ARIP.PurchaseOrderID = "22222222";
    ARIP.InvoiceNo = "88888888";
    ARIP.TaxRate1 = 5.0;
    ARIP.Tax1 = Decimal(5000);
    ARIP.DiscountRate = 2.0;
    ARIP.Discount = Decimal(2000);
    ARIP.Description = "Dummy Trade Invoice";
    ARIP.DiscountExpires = TODAY() + 10;
    ARIP.Freight = Decimal(500);
    ARIP.MiscCharge = Decimal(300);
    ARIP.DiscTerms = "10 Days";
    // The figures agree with each other: 100000 before tax, 5000 tax, 500 freight and 300
    // miscellaneous make 105800. The two lines below add up to the same 100000 and 5000.
    ARIP.Amount = Decimal(105800);
    ARIP.PreTaxAmount = Decimal(100000);
    ARIP.Memo = "This is sample text that represents the memo field on the invoice entry screen.";
    ARIP.ShipTo1 = ARIP.AddressLine1.view();
    ARIP.ShipTo2 = ARIP.AddressLine2.view();
    ARIP.ShipTo3 = ARIP.AddressLine3.view();
    ARIP.ShipTo4 = ARIP.AddressLine4.view();
    struct SampleLine {
      const char* item;
      const char* description;
      int quantity, unitPrice, amount, tax;
      const char* total;
    };
    for (const SampleLine& l : {SampleLine{"Item 2", "Dummy Item Number 2", 10, 1000, 10000, 500, "10500"},
                                SampleLine{"Item 1", "Dummy Item Number 1", 2, 45000, 90000, 4500, "94500"}}) {
      // The sample lines are given no InvoiceID, so removeUserRows() finds them in its last sweep
      // and not under their header.
      CLEAR(ARDP);
      ARDP.UserID = USERID.view();
      ARDP.ItemID = l.item;
      ARDP.Description = l.description;
      ARDP.Quantity = Decimal(l.quantity);
      ARDP.UnitName = "Each";
      ARDP.UnitPrice = Decimal(l.unitPrice);
      ARDP.Amount = Decimal(l.amount);
      ARDP.Taxable = 1;
      ARDP.TaxAmount = Decimal(l.tax);
      ARDP.TotalAmount = l.total;
      if (!ADD(ARDETPRT)) failMessage(" Inserting ARDetPrt");
    }
    CLEAR(ARDP);
    ARDP.UserID = USERID.view();
    // Marks a line that carries text only, so the sample also shows how the format prints one.
    ARDP.TextFlag = 1;
    ARDP.Text =
        "This is a sample text line. The quick brown fox jumps over the lazy dog. Four score and seven years "
        "ago. We the people of the United States. I have a dream.";
    if (!ADD(ARDETPRT)) failMessage(" Inserting ARDetPrt");
  } else {
    ARIP.Type = 2;
    ARIP.WorkOrder = "44444444";
    ARIP.PurchaseOrderID = "55555555";
    ARIP.InvoiceNo = "99999999";
    ARIP.JobID = JCH.JobID.view();
    ARIP.CostCode = "0000000000";
    ARIP.GLAccount = JCH.IncomeControl.view();
    ARIP.RetentionRate = 10.0;
    ARIP.Retention = Decimal(2000);
    ARIP.Description = "Dummy Progress Billing";
    ARIP.Amount = Decimal(20000);
    ARIP.PercentBilled = 10.0;
    ARIP.PreTaxAmount = Decimal(20000);
    ARIP.JobIDAndName = "Job: " + JCH.JobID.clip() + " - " + JCH.JobName.clip();
    // Prior billings of 30000 and this 20000 make the 50000 billed to date. The retention of 2000
    // is 10 percent of this billing and leaves 18000 net.
    ARIP.PriorBillings = Decimal(30000);
    ARIP.PriorRetention = Decimal(3000);
    ARIP.PriorBillingsPercent = Decimal(30);
    ARIP.PriorRetentionPercent = Decimal(10);
    ARIP.CurrentPercentComplete = Decimal(50);
    ARIP.CurrentTotalBilling = Decimal(50000);
    ARIP.GrossAmountThisInvoice = Decimal(20000);
    ARIP.NetBillingAmount = Decimal(18000);
  }
  if (!ADD(ARINVPRT)) {
    failMessage(" Inserting ARInvPrt");
    b.result.ok = false;
    return;
  }
  ++b.result.rows;
}

// Removes the user's rows; inside the caller's transaction.
void removeUserRows() {
  // The ids are gathered first and deleted afterwards, since the deletes use the same buffers the
  // walk reads into.
  std::vector<Long> headers;
  CLEAR(ARIP);
  ARIP.UserID = USERID.view();
  SET(keyOf(ARIP.KEYUSER), keyOf(ARIP.KEYUSER));
  while (NEXT(ARINVPRT)) {
    if (ARIP.UserID != USERID) break;
    headers.push_back(ARIP.RecordID);
  }
  for (Long h : headers) {
    std::vector<Long> lines;
    CLEAR(ARDP);
    ARDP.UserID = USERID.view();
    ARDP.InvoiceID = h;
    SET(keyOf(ARDP.KEYUSERINV), keyOf(ARDP.KEYUSERINV));
    while (NEXT(ARDETPRT)) {
      if (ARDP.UserID != USERID || ARDP.InvoiceID != h) break;
      lines.push_back(ARDP.RecordID);
    }
    for (Long l : lines) {
      CLEAR(ARDP);
      ARDP.RecordID = l;
      // A row that cannot be deleted is reported, and the loop goes on with the rest.
      if (!GET(ARDETPRT, keyOf(ARDP.KEYRECORDID)) || !DELETE(ARDETPRT)) failMessage(" Deleting ARDetPrt");
    }
    CLEAR(ARIP);
    ARIP.RecordID = h;
    if (!GET(ARINVPRT, keyOf(ARIP.KEYRECORDID)) || !DELETE(ARINVPRT)) failMessage(" Deleting ARInvPrt");
  }
  // Lines of this user whose header is gone (a build stopped half-way elsewhere).
  std::vector<Long> orphans;
  CLEAR(ARDP);
  ARDP.UserID = USERID.view();
  SET(keyOf(ARDP.KEYUSERINV), keyOf(ARDP.KEYUSERINV));
  while (NEXT(ARDETPRT)) {
    if (ARDP.UserID != USERID) break;
    orphans.push_back(ARDP.RecordID);
  }
  for (Long l : orphans) {
    CLEAR(ARDP);
    ARDP.RecordID = l;
    if (GET(ARDETPRT, keyOf(ARDP.KEYRECORDID))) DELETE(ARDETPRT);
  }
}

void startNumbering() {
  // Another user's print may have taken numbers since the print-limits window read the
  // company's next number: go on from there rather than give the same numbers again.
  if (InvoiceNumber == InvoiceNumberRead && readCompanySettings() && SYS.NextARInvoice > InvoiceNumber) {
    // If the window read 1001 and another print has since moved the company to 1005, this run
    // starts at 1005. A number changed since it was read no longer equals InvoiceNumberRead and is
    // left alone.
    InvoiceNumber = SYS.NextARInvoice;
  }
}

}  // namespace

// ---- the parts ------------------------------------------------------------------------------

std::vector<Long> invoicesOfPass(const Decimal& mode, char pass) {
  TableUse a(ARINVB, "Error Accessing ARInvB"), b(ARINV, "Error Accessing ARInv"), c(ARCUST, "Error Accessing ARCust");
  // The samples are made up, so there are no invoices to select.
  if (mode == kSampleTrade || mode == kSampleProgress) return {};
  if (mode == kReprint) return reprintInvoices(pass);
  if (mode.isZero()) return taggedBatchInvoices(pass);
  const Source src{!hasFraction(mode)};
  const Long id = static_cast<Long>(INT(mode).toInt64());
  // For a single invoice the pass is not looked at; the list holds its id, or is empty when it no
  // longer exists.
  if (!src.read(id)) return {};
  return {id};
}

WorkFileBuild buildInvoiceWorkFile(const Decimal& mode, char pass) {
  TableUse t1(ARBATCH, "Error Accessing ARBatch"), t2(ARINV, "Error Accessing ARInv"),
      t3(ARINVALIAS, "Error Accessing ARInvAlias"), t4(ARINVB, "Error Accessing ARInvB"),
      t5(ARINVPRT, "Error Accessing ARInvPrt"), t6(ARDETPRT, "Error Accessing ARDetPrt"),
      t7(ARCUST, "Error Accessing ARCust"), t8(ARDETAIL, "Error Accessing ARDetail"),
      t9(ARDETB, "Error Accessing ARDetB"), t10(JCHEADER, "Error Accessing JCHeader"),
      t11(NOTES, "Error Accessing Notes"), t12(SYSTEMS, "Error Accessing Systems");
  Build b;
  b.mode = mode;
  b.pass = pass;
  b.numbering = mode.isZero() || mode == kReprint;
  NoteQueue.FREE();
  // Has to come before buildHeading(), which takes its lines from SYS.
  readCompanySettings();
  buildHeading();

  // Chosen before the transaction: reading is not part of it.
  std::vector<Long> ids;
  const bool sample = mode == kSampleTrade || mode == kSampleProgress;
  if (!sample) ids = invoicesOfPass(mode, pass);
  // Runs before numberBefore is noted, so a failed build returns to the refreshed number and not
  // to an outdated one.
  if (b.numbering) startNumbering();
  b.result.numberBefore = InvoiceNumber;

  db::Transaction t({ARINVPRT, ARDETPRT});
  if (!t) {
    t.rollback();
    ui::MESSAGE("The invoice print work file is in use.|Nothing was printed; please try again.", "Invoice Printing",
                ui::ICON::Exclamation);
    b.result.ok = false;
    // No number has been given yet at this point; the reset keeps this exit in line with the
    // failure exit below.
    InvoiceNumber = b.result.numberBefore;
    return b.result;
  }
  // Rows left by an earlier print go first, in the same transaction, so a rollback also brings
  // them back.
  removeUserRows();
  if (sample) {
    sampleRows(b, mode == kSampleProgress);
  } else {
    // The reprint code is tested first because 90909.09 has a fraction and would otherwise be
    // taken for an unposted invoice.
    const bool posted = mode == kReprint || (!mode.isZero() && !hasFraction(mode));
    const bool walkWholeJob = mode != kReprint;
    for (Long id : ids) {
      const Source src{posted};
      if (!src.read(id)) continue;  // gone since it was chosen: nothing stale is printed
      buildInvoice(b, src, walkWholeJob);
      // One invoice that fails ends the build, and the rollback below removes those already
      // written.
      if (!b.result.ok) break;
    }
  }
  if (b.result.ok && !t.commit()) {
    b.result.ok = false;
    failMessage(" Saving ARInvPrt");
  }
  if (!b.result.ok) {
    t.rollback();
    NoteQueue.FREE();
    InvoiceNumber = b.result.numberBefore;
    // Emptied so that a caller cannot save numbers or print flags for rows that no longer exist.
    b.result.writeBacks.clear();
    b.result.rows = 0;
    b.result.invoices = 0;
    return b.result;
  }
  return b.result;
}

// Answers false only when the transaction cannot start, in which case no invoice has been changed.
// InvoiceNumber must still stand where the build left it, since the company's next number is taken
// from it.
bool applyInvoiceWriteBacks(const WorkFileBuild& build) {
  if (build.writeBacks.empty() && InvoiceNumber == build.numberBefore) return true;
  TableUse t1(ARINV, "Error Accessing ARInv"), t2(ARINVB, "Error Accessing ARInvB"),
      t3(SYSTEMS, "Error Accessing Systems");
  db::Transaction t({ARINV, ARINVB, SYSTEMS});
  if (!t) {
    t.rollback();
    ui::MESSAGE("The printed invoices could not be marked: another user holds them.|Print them again later.",
                "Invoice Printing", ui::ICON::Exclamation);
    return false;
  }
  for (const auto& wb : build.writeBacks) {
    if (!wb.invoiceNo && !wb.markPrinted && !wb.purchaseOrder) continue;
    const Source src{wb.posted};
    // Reads the invoice afresh, so only the fields named in the write-back change and edits made
    // since the build are kept. An invoice that has gone is skipped.
    if (!src.read(wb.invoiceId)) continue;
    if (wb.posted) {
      if (wb.invoiceNo) ARI.InvoiceNo = *wb.invoiceNo;
      if (wb.markPrinted) ARI.PrintFlag = 1;
      if (wb.purchaseOrder) ARI.PurchaseOrderID = *wb.purchaseOrder;
      if (!PUT(ARINV)) failMessage(" Saving ARInv");
    } else {
      if (wb.invoiceNo) ARIB.InvoiceNo = *wb.invoiceNo;
      if (wb.markPrinted) ARIB.PrintFlag = 1;
      if (wb.purchaseOrder) ARIB.PurchaseOrderID = *wb.purchaseOrder;
      if (!PUT(ARINVB)) failMessage(" Saving ARInvB");
    }
  }
  // Numbers given are taken for good: the company's next number moves past them (never back).
  if (InvoiceNumber != build.numberBefore && readCompanySettings() && SYS.NextARInvoice < InvoiceNumber) {
    // After 1001 to 1003 have been given, InvoiceNumber is 1004, and that is stored unless the
    // company is already further on.
    SYS.NextARInvoice = InvoiceNumber;
    if (!PUT(SYSTEMS)) failMessage(" Saving Systems File");
  }
  if (!t.commit()) failMessage(" Saving ARInv");
  return true;
}

// Counts the user's header rows, one for each copy, and not their lines.
std::int64_t userWorkRows() {
  TableUse t(ARINVPRT, "Error Accessing ARInvPrt");
  std::int64_t n = 0;
  CLEAR(ARIP);
  ARIP.UserID = USERID.view();
  SET(keyOf(ARIP.KEYUSER), keyOf(ARIP.KEYUSER));
  while (NEXT(ARINVPRT) && ARIP.UserID == USERID) ++n;
  return n;
}

// Runs in its own transaction after the print. If that cannot start the rows stay, and the user's
// next build removes them.
void deleteUserWorkRows() {
  TableUse t1(ARINVPRT, "Error Accessing ARInvPrt"), t2(ARDETPRT, "Error Accessing ARDetPrt");
  db::Transaction t({ARINVPRT, ARDETPRT});
  if (!t) {
    t.rollback();
    ui::MESSAGE("The invoice print work file is in use; its rows stay until your next print.", "Invoice Printing",
                ui::ICON::Exclamation);
    return;
  }
  removeUserRows();
  if (!t.commit()) failMessage(" Saving ARInvPrt");
}

// Builds and saves the write-backs in one go, taking mode and pass from the globals; a pass other
// than 'P' counts as trade. It does not wait for a print, so numbers and print flags are saved as
// soon as the build succeeds.
void CreateARInvPrt() {
  const Decimal mode = Decimal(DECIMALVARIABLE);
  const char pass = PRINTMOD.PrintPass == 'P' ? 'P' : 'T';
  WorkFileBuild build = buildInvoiceWorkFile(mode, pass);
  if (build.ok) applyInvoiceWriteBacks(build);
}

}  // namespace crv::ar
