/*
 * Holds the shared rules behind customer statements: names and addresses, the files of a run,
 * aging, invoice and receipt amounts, record selection and the printed marks. A run's pages are
 * first kept as numbered files in the user's folder; customer PDFs are then cut from the combined
 * PDF or, when that does not match the kept pages, built from the page files. Much of the rest
 * works on the global record buffers (ARI, ARR, ARC, ARL, SYS), so the caller must have the right
 * row loaded before calling. Database failures come back in a result or a reason text and must be
 * checked before the figures are used.
 */
#include "reports/statements/statementcore.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/components/mail/pdfemailer.h"
#include "platform/components/pdf/pdfedit.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/report/layout.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "reports/statements/statements.h"

namespace crv::ar {

// The marker is looked for in an upper-case copy, so "[Company]" matches too, and its position is
// then used on the original text. Only the first marker is replaced; the 9 is its length.
// "Statement from [Company]" with "Acme" has the marker at 15 and becomes "Statement from Acme".
// The result is held to 70 characters after the name goes in, so a long name can lose its end.
std::string statementSubject(std::string_view subject, std::string_view companyName) {
  std::string s = CLIP(subject);
  const std::string up = UPPER(s);
  const std::size_t at = up.find("[COMPANY]");
  if (at != std::string::npos) s = s.substr(0, at) + CLIP(companyName) + s.substr(at + 9);
  Str<70> cut = s;
  return cut.clip();
}

bool validStatementAddress(std::string_view address) {
  const std::string a = CLIP(address);
  if (a.empty()) return false;
  for (const char ch : a) {
    const auto c = static_cast<unsigned char>(ch);
    // Control characters and bytes beyond plain ASCII are refused before upper-casing. A space
    // inside the address passes here but fails the allowed test below.
    if (c < 0x20 || c >= 0x7f) return false;
  }
  // name@domain.tld: one "@", letters, digits, "-", "." and "_" around it, and a top-level
  // domain of two to four letters after the last dot.
  const std::string u = UPPER(a);
  const auto allowed = [](std::string_view part) {
    if (part.empty()) return false;
    for (const char c : part)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_')) return false;
    return true;
  };
  const std::size_t at = u.find('@');
  if (at == std::string::npos) return false;
  const std::string_view local = std::string_view(u).substr(0, at), domain = std::string_view(u).substr(at + 1);
  // Splitting at the last dot lets the domain have several parts: "mail.shop.com" gives
  // "mail.shop" and "com". A second "@" ends up in one of these parts and is refused there.
  const std::size_t dot = domain.rfind('.');
  if (dot == std::string_view::npos || !allowed(local) || !allowed(domain.substr(0, dot))) return false;
  const std::string_view tld = domain.substr(dot + 1);
  if (tld.size() < 2 || tld.size() > 4) return false;
  for (const char c : tld)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

// Turns "Smith; John" into "John Smith": the text after the first semicolon, without its leading
// spaces, goes in front. A name without a semicolon comes back with only its trailing spaces
// removed.
std::string statementName(std::string_view name) {
  const std::string n = CLIP(name);
  const std::size_t semi = n.find(';');
  if (semi == std::string::npos) return n;
  std::string after = n.substr(semi + 1);
  const std::size_t first = after.find_first_not_of(' ');
  after = first == std::string::npos ? std::string() : CLIP(after.substr(first));
  return after + " " + n.substr(0, semi);
}

// Each call also makes the folder, so the file names built on it can be written to at once. Users
// with a blank USERID share the folder "user", and a blank DATAPATH moves everything under the
// temporary folder.
std::string statementFolder() {
  std::string folder = CLIP(DATAPATH.view());
  if (folder.empty()) folder = tempFolder();
  folder += "/statements/" + safeFileName(USERID.blank() ? std::string("user") : USERID.clip());
  makeFolders(folder);
  return folder;
}
std::string combinedStatementFile() { return statementFolder() + "/Customer Statement.pdf"; }
std::string customerStatementFile(ULong customerId) {
  return statementFolder() + "/Customer Statement " + std::to_string(customerId) + ".pdf";
}
std::string printableStatementFile() { return statementFolder() + "/Printable Customer Statements.pdf"; }

std::string statementPagesFolder() { return statementFolder() + "/pages"; }
namespace {
// Page numbers start at 1 and are padded to seven digits, so page 12 is "/0000012.page". Writing
// and reading both go through this name.
std::string pageIn(const std::string& folder, long page) {
  char name[32];
  std::snprintf(name, sizeof name, "/%07ld.page", page);
  return folder + name;
}
}  // namespace
std::string keptStatementPage(long page) { return pageIn(statementPagesFolder(), page); }

void dropStatementPages() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing; a folder that does not exist is
  // no error.
  std::filesystem::remove_all(statementPagesFolder(), ec);
}

// Keeps all the pages or none. The old pages go first, because leftovers of a longer run would
// pass for pages of this one and make StatementCutter find a page after the last. The reason is
// set only on failure.
bool keepStatementPages(const std::vector<std::string>& pages, std::string& why) {
  dropStatementPages();
  const std::string folder = statementPagesFolder();
  if (!makeFolders(folder)) {
    why = "The folder " + folder + " could not be made.";
    return false;
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string kept = keptStatementPage(static_cast<long>(i + 1));
    // A second name for the run's file costs nothing; a copy where the run's pages lie on
    // another file system.
    std::error_code ec;
    // A link shares the file's contents with the run's own page: removing that page leaves the
    // kept one whole, but writing into it in place would change both.
    if (::link(pages[i].c_str(), kept.c_str()) != 0 && !std::filesystem::copy_file(pages[i], kept, ec)) {
      why = "The page " + pages[i] + " could not be kept as " + kept + ": " + ec.message();
      dropStatementPages();
      return false;
    }
  }
  return true;
}

// Joins the kept pages of several ranges into one PDF, each page once and in page order. NotKept
// means a bad range, a missing page or nothing to take, and leaves the reason untouched; NotMade
// means the PDF could not be written or did not pass its check.
KeptPagesPdf keptPagesToPdf(std::vector<StatementPages> ranges, const std::string& file, const std::string& title,
                            std::string* why) {
  // Removed first, so no return below leaves an earlier PDF under this name.
  REMOVE(file);
  // Sorting lets one counter drop overlaps. Ranges 4-6, 1-2 and 5-8 become 1-2, 4-6, 5-8; after
  // page 6 next is 7, so the last range adds only 7 and 8.
  std::sort(ranges.begin(), ranges.end(),
            [](const StatementPages& a, const StatementPages& b) { return a.from != b.from ? a.from < b.from : a.to < b.to; });
  const std::string folder = statementPagesFolder();
  std::vector<std::string> pages;
  long next = 1;  // the first page not taken yet
  for (const StatementPages& r : ranges) {
    if (r.from < 1 || r.to < r.from) return KeptPagesPdf::NotKept;
    // Page by page, so a range past the run's end stops at its first missing page.
    for (long p = std::max(r.from, next); p <= r.to; ++p) {
      std::string page = pageIn(folder, p);
      if (!EXISTS(page)) return KeptPagesPdf::NotKept;
      pages.push_back(std::move(page));
    }
    // The larger value is kept because a range can lie inside an earlier one: after 1-9, the range
    // 2-3 must leave next at 10.
    next = std::max(next, r.to + 1);
  }
  if (pages.empty()) return KeptPagesPdf::NotKept;
  report::PdfInfo info;
  info.title = title;
  info.author = COMPANYNAME.clip();
  std::string error;
  // The finished file is read back and its pages counted, so a short or unreadable PDF counts as a
  // failure and is removed below.
  if (!report::pagesToPdf(pages, file, info, &error)) {
    if (why) *why = error;
  } else if (!mail::isPdfFile(file) || pdf::countPages(file, &error) != static_cast<int>(pages.size())) {
    if (why) *why = error.empty() ? file + " does not hold the pages it was made of" : error;
  } else {
    return KeptPagesPdf::Made;
  }
  REMOVE(file);
  return KeptPagesPdf::NotMade;
}

struct StatementCutter::Whole {
  pdf::PdfDocument doc;
  long pages = 0;
};

// Any early return leaves whole_ empty, and make then works from the kept page files. A combined
// PDF of 12 pages is accepted when page file 12 exists and 13 does not.
StatementCutter::StatementCutter() {
  auto whole = std::make_unique<Whole>();
  // The run's file holds its kept pages when it has as many: the last kept page is there and
  // none after it.
  if (!whole->doc.open(combinedStatementFile())) return;
  whole->pages = whole->doc.pageCount();
  if (whole->pages < 1 || !EXISTS(keptStatementPage(whole->pages)) || EXISTS(keptStatementPage(whole->pages + 1)))
    return;
  whole_ = std::move(whole);
}

// Defined here, where Whole is a complete type, as deleting it through the smart pointer requires.
StatementCutter::~StatementCutter() = default;

// Page numbers start at 1 and both ends are included, so 3 to 5 is three pages. The results mean
// the same as in keptPagesToPdf, whichever source is used.
KeptPagesPdf StatementCutter::make(const StatementPages& pages, const std::string& file, const std::string& title,
                                   std::string* why) {
  if (!whole_) return keptPagesToPdf({pages}, file, title, why);
  REMOVE(file);
  if (pages.from < 1 || pages.to < pages.from || pages.to > whole_->pages) return KeptPagesPdf::NotKept;
  pdf::PdfDocument one;
  one.create();
  const int count = static_cast<int>(pages.to - pages.from + 1);
  // The tests run in order and stop at the first failure, so the file is written only once the
  // page count and the document properties are right.
  if (one.appendPages(whole_->doc, static_cast<int>(pages.from), static_cast<int>(pages.to)) && one.pageCount() == count &&
      one.setInfo(pdf::InfoKey::Title, title) && one.setInfo(pdf::InfoKey::Author, COMPANYNAME.clip()) &&
      one.write(file, pdf::PdfDocument::Sync::Scratch))
    return KeptPagesPdf::Made;
  if (why) *why = one.errorText().empty() ? file + " does not hold the pages it was made of" : one.errorText();
  REMOVE(file);
  return KeptPagesPdf::NotMade;
}

namespace statement {

// The limits are read from the SYS buffer, so the settings must be loaded. They count days back
// from the statement date, and the band functions expect them in rising order.
AgingDays agingDaysFromSettings() {
  AgingDays d;
  d.n = {SYS.AgingDays1, SYS.AgingDays2, SYS.AgingDays3, SYS.AgingDays4, SYS.AgingDays5};
  return d;
}

// Band 0 is not yet past due. With limits 30, 60 and 90 and a statement date of value 1000, 1000
// and later give 0, 970 to 999 give 1, 940 to 969 give 2, 910 to 939 give 3, and anything older 4.
int agingBand(Date d, Date asOf, const AgingDays& days) {
  const long t = asOf.value;
  const long v = d.value;
  if (v >= t) return 0;
  if (v >= t - days.n[0]) return 1;
  if (v >= t - days.n[1]) return 2;
  if (v >= t - days.n[2]) return 3;
  return 4;
}

// Element 0 is the caption of band 1. Limits 30, 60 and 90 give "1 to 30 Days", "31 to 60 Days",
// "61 to 90 Days" and "Over 90 Days", the same edges as agingBand.
std::array<std::string, 4> bandCaptions(const AgingDays& days) {
  const auto& n = days.n;
  return {"1 to " + std::to_string(n[0]) + " Days", std::to_string(n[0] + 1) + " to " + std::to_string(n[1]) + " Days",
          std::to_string(n[1] + 1) + " to " + std::to_string(n[2]) + " Days", "Over " + std::to_string(n[2]) + " Days"};
}

// Unlike agingBand, this uses the fourth and fifth limits. With limits 30, 60, 90, 120 and 150,
// code 4 takes 91 to 120 days. Code 5 takes 121 to 150 for the work file, but everything over 120
// otherwise. Code 9 takes all dates for the work file, otherwise those before the statement date;
// other codes do not filter.
bool inAgingRange(int code, Date d, Date asOf, const AgingDays& days, bool workFile) {
  const long t = asOf.value;
  const long v = d.value;
  const auto& n = days.n;
  switch (code) {
    case 1: return t - n[0] <= v && v < t;
    case 2: return t - n[1] <= v && v < t - n[0];
    case 3: return t - n[2] <= v && v < t - n[1];
    case 4: return t - n[3] <= v && v < t - n[2];
    case 5: return workFile ? (t - n[4] <= v && v < t - n[3]) : v < t - n[3];
    case 9: return workFile ? true : v < t;
    default: return true;
  }
}

// Works on the invoice in the ARI buffer. The amounts are filled in even when a read fails, so
// failure must be tested before they are used.
InvoiceAmounts invoiceAmounts() {
  InvoiceAmounts a;
  const Long id = ARI.InvoiceID;
  const db::Read r = db::forEach(
      &ARINVREC_Rec::KEYINVOICEID, [id](ARINVREC_Rec& k) { k.InvoiceID = id; },
      [id](const ARINVREC_Rec& l) { return l.InvoiceID == id; },
      [&](const ARINVREC_Rec& l) {
        ARRCPT_Rec receipt;
        const db::Read got = db::find(receipt, &ARRCPT_Rec::KEYRECEIPTNUMBER,
                                      [&](ARRCPT_Rec& k) { k.ReceiptNumber = l.ReceiptNumber; });
        if (got.failed()) {
          a.failure = got.error;
          return false;
        }
        // Money counts as paid only once its receipt is posted; a line whose receipt is not found
        // adds nothing.
        if (got && receipt.Posted != 0) a.paid += Decimal(l.AmountReceived);
        return true;
      });
  if (r.failed()) a.failure = r.error;
  // RetentionBillingsApplied lowers both billed and retained, so it cancels out of the balance.
  // Amount 1000, retention 100, 40 applied and 400 paid give billed 960, retained 60 and balance
  // 500; with nothing applied, 1000 - 400 - 100 is 500 as well.
  a.billed = Decimal(ARI.Amount) - Decimal(ARI.RetentionBillingsApplied) - Decimal(ARI.DiscountReconciled);
  a.retained = Decimal(ARI.Retention) - Decimal(ARI.RetentionReconciled) - Decimal(ARI.RetentionBillingsApplied);
  a.balance = a.billed - a.paid - a.retained;
  return a;
}

// Works on the receipt in the ARR buffer. A receipt of 500 with 300 allocated and 50 refunded
// leaves 150. The linked discount and retention stay out of the balance; they serve the two
// discount functions below.
ReceiptAmounts receiptAmounts() {
  ReceiptAmounts a;
  const Long number = ARR.ReceiptNumber;
  const db::Read r = db::forEach(
      &ARINVREC_Rec::KEYRECEIPTNUMBER, [number](ARINVREC_Rec& k) { k.ReceiptNumber = number; },
      [number](const ARINVREC_Rec& l) { return l.ReceiptNumber == number; },
      [&](const ARINVREC_Rec& l) {
        a.allocated += Decimal(l.AmountReceived);
        a.linkedDiscount += Decimal(l.DiscountTaken);
        a.linkedRetention += Decimal(l.RetentionReceived);
      });
  if (r.failed()) a.failure = r.error;
  a.balance = Decimal(ARR.Amount) - a.allocated - Decimal(ARR.RefundAmount);
  return a;
}

// With both a discount and a retention on the receipt, the linked sums are ignored: 20 and 10 give
// -30. With one of them, the linked sum is set against it: a discount of 20 with 15 linked gives
// -5.
Decimal statementDiscountAllowed(const ReceiptAmounts& a) {
  const Decimal disc = ARR.DiscountTaken;
  const Decimal ret = ARR.RetentionPaid;
  if (!disc.isZero() && !ret.isZero()) return Decimal(0) - (disc + ret);
  if (!disc.isZero()) return a.linkedDiscount - disc;
  if (!ret.isZero()) return a.linkedRetention - ret;
  return 0;
}

// The single tests come in the other order than in statementDiscountAllowed, but only one can hold
// once the case with both has returned, so the two functions give the same figure.
Decimal workFileDiscountAllowed(const ReceiptAmounts& a) {
  const Decimal disc = ARR.DiscountTaken;
  const Decimal ret = ARR.RetentionPaid;
  if (!disc.isZero() && !ret.isZero()) return Decimal(0) - (disc + ret);
  if (!ret.isZero()) return a.linkedRetention - ret;
  if (!disc.isZero()) return a.linkedDiscount - disc;
  return 0;
}

// Zero when the balance is zero, when there is no date to age from, or when that date is not
// before asOf. A credit balance still counts its days.
int daysPastDue(Date due, Date invoiceDate, Date asOf, const Decimal& balance) {
  const Date from = agingDate(due, invoiceDate);
  if (balance.isZero() || from.value == 0) return 0;
  const long d = asOf.value - from.value;
  return d > 0 ? static_cast<int>(d) : 0;
}

std::string cityLine(std::string_view city, std::string_view state, std::string_view zip, bool commaOnlyWithCity) {
  const std::string c = CLIP(city);
  // Without a city this gives "TX  75001" rather than ", TX  75001"; the outer CLIP drops the two
  // spaces when the zip is empty as well.
  if (c.empty() && commaOnlyWithCity) return CLIP(CLIP(state) + "  " + CLIP(zip));
  return c + ", " + CLIP(state) + "  " + CLIP(zip);
}

// Moves the filled lines up over the blank ones. Unused places stay empty, and a fifth filled line
// is dropped.
std::array<std::string, 4> closeUp(const std::vector<std::string>& lines) {
  std::array<std::string, 4> out;
  std::size_t i = 0;
  for (const auto& l : lines) {
    if (CLIP(l).empty() || i >= out.size()) continue;
    out[i++] = l;
  }
  return out;
}

std::string phoneLine(bool phoneBit, bool faxBit, std::string_view phone, std::string_view fax) {
  const std::string p = CLIP(phone);
  const std::string f = CLIP(fax);
  if (phoneBit && faxBit) {
    std::string s = p.empty() ? std::string() : "Ph: " + p;
    if (!f.empty()) s = s + "  Fx: " + f;
    // With no phone number the text starts with the two spaces meant to part it from the fax, so
    // they are cut here.
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
  }
  if (faxBit) return f.empty() ? std::string() : "Fax: " + f;
  if (phoneBit) return p.empty() ? std::string() : "Phone: " + p;
  return {};
}

// Adds to the list without clearing it, so the caller passes an empty one for a fresh start.
// Values are stored in upper case because udMatch compares them that way.
db::Read udConditions(long limitId, std::string_view kind, std::vector<UdCondition>& out) {
  const std::string field(kind);
  return db::forEach(
      &LIMLIST_Rec::KEYLIMIT,
      [&](LIMLIST_Rec& k) {
        k.Owner = "ARLimits";
        k.LimitID = static_cast<Long>(limitId);
        k.FieldName = field;
      },
      [&](const LIMLIST_Rec& r) {
        return r.Owner == "ARLimits" && r.LimitID == static_cast<Long>(limitId) && r.FieldName.clip() == field;
      },
      [&](const LIMLIST_Rec& r) {
        // This range keeps the index in udMatch inside its array of 15 fields; other rows are
        // skipped.
        if (r.NumericValue < 1 || r.NumericValue > 15) return;
        out.push_back({static_cast<int>(r.NumericValue), UPPER(r.StringValue.clip())});
      });
}

// All conditions must hold, so an empty list matches everything, and two different values for the
// same field match nothing. Field numbers start at 1, hence the minus one.
bool udMatch(const std::vector<UdCondition>& conditions, const std::array<std::string_view, 15>& fields) {
  for (const auto& c : conditions)
    if (UPPER(CLIP(fields[c.field - 1])) != c.value) return false;
  return true;
}

// The result keeps a failed read apart from a missing entry, so callers should test for both. The
// number loses its fraction before the lookup: 12.9 looks for 12.
db::Read limitListHas(long limitId, std::string_view kind, double number) {
  return db::exists(&LIMLIST_Rec::KEYNUMERIC, [&](LIMLIST_Rec& k) {
    k.Owner = "ARLimits";
    k.LimitID = static_cast<Long>(limitId);
    k.FieldName = kind;
    k.NumericValue = static_cast<Long>(number);
  });
}
db::Read limitListHas(long limitId, std::string_view kind, std::string_view text) {
  return db::exists(&LIMLIST_Rec::KEYSTRING, [&](LIMLIST_Rec& k) {
    k.Owner = "ARLimits";
    k.LimitID = static_cast<Long>(limitId);
    k.FieldName = kind;
    k.StringValue = text;
  });
}

// Writes the statement-printed marks in one transaction; false (nothing written) with the
// reason when any of them cannot be written.
bool writeStatementMarks(const std::vector<Long>& invoiceIds, const std::vector<Long>& receiptIds, std::string& why) {
  // With nothing to mark, no transaction is opened.
  if (invoiceIds.empty() && receiptIds.empty()) return true;
  db::Transaction t({ARINV, ARRCPT});
  if (!t) {
    why = ERROR();
    return false;
  }
  // A mark whose row has gone is a failure too: the statement said it was cleared.
  auto mark = [&](auto key, auto fill) {
    const db::Read r = db::update(key, fill, [](auto& row) {
      row.StatementPrinted = 1;
      return true;
    });
    if (r) return true;
    why = r.failed() ? r.error : std::string("Record Not Found");
    return false;
  };
  // Returning before the commit leaves the transaction uncommitted, so one missing row also undoes
  // the marks already made.
  for (const Long id : invoiceIds)
    if (!mark(&ARINV_Rec::KEYINVOICEID, [id](ARINV_Rec& k) { k.InvoiceID = id; })) return false;
  for (const Long id : receiptIds)
    if (!mark(&ARRCPT_Rec::KEYRECEIPTNUMBER, [id](ARRCPT_Rec& k) { k.ReceiptNumber = id; })) return false;
  if (!t.commit()) {
    why = ERROR();
    return false;
  }
  return true;
}


// The range is set on the same field as the order, name or customer number. Unless
// SelectedCustomers is 1, no range is set and all customers are taken.
void formatCustomers(db::View& v) {
  const bool byId = ARL.PrintOrder.view().starts_with("I");
  if (byId)
    v.setOrder(ARC.KEYCUSTOMERID);
  else
    v.setOrder(ARC.KEYCUSTOMERNAME);
  if (ARL.SelectedCustomers != 1) return;
  if (byId)
    v.addRange(ARC.CustomerID, ARL.CustomerFrom, ARL.CustomerTo);
  else
    v.addRange(ARC.CustomerName, ARL.NameFrom.clip(), ARL.NameTo.clip());
}

// Limits the view to the customer in the ARC buffer, so that row must be loaded first. The job
// setting changes only the order, not which invoices are taken.
void customerInvoices(db::View& v) {
  if (ARL.SortDetailByJob != 0)
    v.setOrder(ARI.KEYJOBID);
  else
    v.setOrder(ARI.KEYCUSTOMERDATE);
  v.addRange(ARI.CustomerID, ARC.CustomerID);
}

// Reads the same job setting as customerInvoices, so both lists of a statement are ordered on the
// same basis.
void customerReceipts(db::View& v) {
  if (ARL.SortDetailByJob != 0)
    v.setOrder(ARR.KEYJOBID);
  else
    v.setOrder(ARR.KEYCUSTOMERDATE);
  v.addRange(ARR.CustomerID, ARC.CustomerID);
}

}  // namespace statement
}  // namespace crv::ar
