/*
 * Reads an invoice import file, checks each record against the company's books and keeps the
 * accepted ones in memory for a later write. preview() drives it: it resets the run, loads rights
 * and defaults, then reads the header part before the detail part, because detail lines find their
 * invoice through byInvoiceId_, which checkHeader fills. Refused records go through fail() into
 * one bounded list, while a file that cannot be read ends the run through failure_. Customers and
 * jobs the user agrees to add are stored at once, during the checking. Lookups of customers,
 * accounts and jobs are remembered, so code that adds such a row must drop the remembered answer.
 */
#include "exchange/importrun.h"

#include <algorithm>
#include <utility>

#include "frame/module.h"
#include "frame/userrights.h"
#include "frame/userfiles.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jclimits.h"
#include "platform/suite/crvdata/pr/prtimx.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::exchange {

using namespace crv::ui;
using abc::openProcedure;
using ar::MOD;

namespace {

std::string upperClip(std::string_view s) { return UPPER(clipView(s)); }

// "0012" becomes "12" and "000" becomes an empty string, so an invoice number made of zeros counts
// as no number at all.
std::string withoutLeadingZeros(std::string s) {
  const std::size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// The customer text as a number when it is one (a minus sign and the point do not make one).
bool customerNumber(const std::string& text, Long& out) {
  // Only the digits 0 to 9 pass; an empty text, a sign, a point or a space fails and leaves out
  // untouched.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const std::string digits = withoutLeadingZeros(text);
  // The digit count is limited before std::stoll, which throws on a value too large for it. Ten
  // digits fit, and the limit below then lets 2147483647 through and refuses 2147483648.
  if (digits.size() > 10) return false;
  // A text of zeros has no digits left and yields 0 with true, so callers that need a real
  // customer test for 0 themselves.
  const long long v = digits.empty() ? 0 : std::stoll(digits);
  if (v > 2147483647LL) return false;
  out = static_cast<Long>(v);
  return true;
}

// With a JOBIDLEN of 6, "123" becomes "000123". An empty job stays empty, because that is how an
// invoice without a job is told apart, and a job that is too long comes back unchanged for
// checkHeader to judge.
std::string padJob(std::string job) {
  const std::size_t len = JOBIDLEN;
  if (!job.empty() && len > 0 && job.size() < len) job.insert(0, len - job.size(), '0');
  return job;
}

}  // namespace

// The limits row lends its columns to the import source, so their names do not tell their use
// here: Skip picks the file type, PrintOrder the format, JobTo the date format, APJournal the
// handling of duplicates, NameFrom and NameTo the two files.
ImportSource sourceOf(const JCLIMITS_Rec& row) {
  ImportSource s;
  s.limitId = row.LimitID;
  s.title = row.ReportTitle.clip();
  // A Skip other than 1 or 2, 0 included, means separate header and detail files.
  s.fileType = row.Skip == 1 ? FileType::OneFile : row.Skip == 2 ? FileType::OneRecord : FileType::TwoFiles;
  s.format = formatOf(row.PrintOrder.str());
  s.dateFormat = row.JobTo.clip();
  s.useCustomerTable = row.SelectedJobs == 1;
  s.duplicates = row.APJournal;
  s.headerFile = row.NameFrom.clip();
  s.detailFile = row.NameTo.clip();
  s.headerTitleRow = row.TypeB == 1;
  s.detailTitleRow = row.TypeL == 1;
  s.layout = parseLayout(row.Layout.str());
  return s;
}

Decimal HeaderEntry::amount(FileType type) const {
  if (type == FileType::OneRecord || rec.amount.isZero()) return rec.lineAmount;
  return rec.amount;
}

// What the checks need from a customer row. When found is false the entry is a remembered miss and
// the other fields keep their defaults.
struct ImportRun::Customer {
  bool found = false;
  std::string name, terms, dueType, arAccount;
  int dueDays = 0;
  int priceLevel = 1;
};

ImportRun::ImportRun(ImportSource source, Long batchId) : source_(std::move(source)), batchId_(batchId) {}
// Defined here, where Customer is a complete type, because customers_ holds unique_ptrs to it and
// destroying those needs the full definition.
ImportRun::~ImportRun() = default;

bool ImportRun::blocked() const {
  // A blocking refusal that found no room in the list has no entry of its own, so its flag is
  // tested separately. Otherwise a list filled with mere notices would hide it.
  return unlistedBlocking_ ||
         std::any_of(errors_.begin(), errors_.end(), [](const ImportError& e) { return e.blocking; });
}

// An error of the file itself (line 0) is always listed; a line's only while the list has room.
void ImportRun::fail(int line, std::string text, bool blocking) {
  if (line == 0) {
    errors_.push_back({line, std::move(text), blocking});
    return;
  }
  // The part belongs to the comparison because the header and detail files can each have a refused
  // line of the same number.
  const std::pair<ImportPart, int> at{readingPart_, line};
  const bool sameLine = at == lastFailed_;
  // Remembered before the test for room, so a line whose first refusal took the last free place is
  // not counted as unlisted when a second refusal follows.
  lastFailed_ = at;
  if (errors_.size() < kMaxListedErrors) {
    errors_.push_back({line, std::move(text), blocking});
    return;
  }
  if (!sameLine) ++unlistedLines_;
  unlistedBlocking_ = unlistedBlocking_ || blocking;
}

// The closing entry of a list that could not hold every refused line.
void ImportRun::closeErrorList() {
  if (unlistedLines_ == 0) return;
  std::string count = FORMAT(static_cast<long>(unlistedLines_), "@n20");
  // The picture fills the number to 20 places with leading spaces, which would leave a gap in the
  // sentence.
  count.erase(0, count.find_first_not_of(' '));
  errors_.push_back({0, "\u2026 and " + count + (unlistedLines_ == 1 ? " more line was refused." : " more lines were refused."),
                     unlistedBlocking_});
}

// The error list and failure_ stay as they are. A write() after this finds no headers and reports
// success with nothing added.
void ImportRun::discard() {
  headers_.clear();
  details_.clear();
  byInvoiceId_.clear();
}

// Turns a file name into a path for this user and loads at most kMaxImportFileBytes. Both refusals
// land in failure_, which makes preview() return false instead of adding an entry to the error
// list.
bool ImportRun::readFile(const std::string& name, bool, std::string& bytes) {
  const ar::UserFile file = ar::userFile(name);
  if (!file) {
    failure_ = file.refusal;
    return false;
  }
  std::string why;
  if (!ar::readBounded(file.path, kMaxImportFileBytes, bytes, why)) {
    failure_ = why;
    return false;
  }
  return true;
}

bool ImportRun::preview() {
  headers_.clear();
  details_.clear();
  errors_.clear();
  unlistedLines_ = 0;
  unlistedBlocking_ = false;
  lastFailed_ = {ImportPart::Header, 0};
  byInvoiceId_.clear();
  skippedIds_.clear();
  failure_.clear();

  USERFILE_Rec user;
  db::Read u = ar::readOwnUser(user);
  // A user whose rights cannot be read gets none.
  mayAddCustomers_ = u && user.CustomerAccess == 1;
  mayAddJobs_ = u && user.JobAccess == 1;
  SYSTEMS_Rec sys;
  // The settings come from the first row in record id order.
  db::first(sys, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  defaultIncome_ = sys.DefaultIncomeAccount.clip();
  // A job made here takes the jobs' own default income account, as a job made anywhere does.
  jobIncome_ = sys.JobIncomeOnOpenJobs.blank() ? defaultIncome_ : sys.JobIncomeOnOpenJobs.clip();
  certifiedDefault_ = sys.CertifiedJobDefault;

  // The posted numbers are gathered once, in capitals, and only when duplicates matter, so
  // checkHeader needs a set lookup and not a read for each header.
  if (source_.duplicates != 0) {
    postedNumbers_.clear();
    db::Read r = db::forAll(&ARINV_Rec::KEYINVOICENO, [&](const ARINV_Rec& i) {
      if (!i.InvoiceNo.blank()) postedNumbers_.insert(upperClip(i.InvoiceNo.str()));
    });
    if (r.failed()) {
      failure_ = "The posted invoices cannot be read: " + r.error;
      return false;
    }
  }

  // One reader for both parts: in a file of header and detail lines the reader numbers the
  // invoices that carry no id.
  ImportFileReader reader(source_.layout, source_.format, source_.fileType, source_.dateFormat);
  std::string bytes;
  if (!readFile(source_.headerFile, source_.headerTitleRow, bytes)) return false;
  if (!readPart(reader, bytes, source_.headerTitleRow, ImportPart::Header)) return false;
  // The header file's bytes are given up before the detail file is loaded, so two large files need
  // not be in memory together.
  bytes.clear();
  bytes.shrink_to_fit();
  if (source_.fileType == FileType::TwoFiles) {
    const ar::UserFile detail = ar::userFile(source_.detailFile);
    // A missing detail file becomes a blocking entry in the error list, and the checked headers
    // stay. A name that userFile refuses goes on to readFile instead, which ends the preview with
    // the reason. The path is looked at only when detail holds one.
    if (source_.detailFile.empty() || (detail && !EXISTS(detail.path))) {
      fail(0, "The detail file " + source_.detailFile + " does not exist");
    } else {
      if (!readFile(source_.detailFile, source_.detailTitleRow, bytes)) return false;
      if (!readPart(reader, bytes, source_.detailTitleRow, ImportPart::Detail)) return false;
    }
  }
  // Done after both parts, since either can add to the count of unlisted lines.
  closeErrorList();
  return true;
}

// Each record is checked as it is read, so the questions come in the file's order and the
// refusals stand in the error list by line.
bool ImportRun::readPart(ImportFileReader& reader, const std::string& bytes, bool titleRow, ImportPart part) {
  if (!reader.start(bytes, titleRow, part)) {
    failure_ = reader.refusal();
    return false;
  }
  // fail() combines this part with the line number, so it is set before the first record is taken.
  readingPart_ = part;
  ImportRecord rec;
  while (reader.next(rec)) {
    switch (rec.kind) {
      case ImportRecord::Kind::Refused: fail(rec.line, std::move(rec.refusal)); break;
      case ImportRecord::Kind::Header: checkHeader(std::move(rec.header)); break;
      case ImportRecord::Kind::Detail: checkDetail(std::move(rec.detail)); break;
    }
  }
  return true;
}

// ---- header records -------------------------------------------------------------------------------

const ImportRun::Customer* ImportRun::customer(Long id) {
  // A miss is remembered like a hit. The returned pointer belongs to customers_ and holds until
  // that id is erased, which resolveCustomer does after adding a customer.
  auto it = customers_.find(id);
  if (it != customers_.end()) return it->second.get();
  auto c = std::make_unique<Customer>();
  ARCUST_Rec row;
  db::Read r = db::find(row, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; });
  if (r) {
    c->found = true;
    c->name = row.CustomerName.clip();
    c->terms = row.DueTerms.clip();
    c->dueType = row.DueType.clip();
    c->dueDays = static_cast<int>(Decimal(row.DueDays).toInt64());
    // Level 0 on the customer row is priced as level 1.
    c->priceLevel = row.PriceLevel == 0 ? 1 : row.PriceLevel;
    c->arAccount = row.ARAccount.clip();
  }
  return customers_.emplace(id, std::move(c)).first->second.get();
}

bool ImportRun::accountExists(const std::string& account) {
  const std::string k = upperClip(account);
  auto it = accounts_.find(k);
  if (it != accounts_.end()) return it->second;
  const bool found = static_cast<bool>(db::exists(&GLMASTER_Rec::KEYACCOUNT, [&](GLMASTER_Rec& g) { g.Account = k; }));
  accounts_.emplace(k, found);
  return found;
}

// incomeAccount may be null; for a job not on file it is set to an empty string. Misses are
// remembered too, so a job added later is seen only once its entry is erased, as createJob does.
bool ImportRun::jobExists(const std::string& job, std::string* incomeAccount, Long*) {
  const std::string k = upperClip(job);
  auto it = jobs_.find(k);
  if (it == jobs_.end()) {
    Job j;
    JCHEADER_Rec row;
    if (db::find(row, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& r) { r.JobID = k; })) {
      j.found = true;
      j.incomeAccount = row.IncomeControl.clip();
      j.purchaseOrder = row.DefaultPONumber.clip();
    }
    it = jobs_.emplace(k, j).first;
  }
  if (incomeAccount) *incomeAccount = it->second.incomeAccount;
  return it->second.found;
}

Decimal ImportRun::itemPrice(const std::string& item, Long customerId, bool& found) {
  // found tells whether the item is on file, not whether it has a price: an item without a price
  // row at the customer's level returns 0 with found true. A customer not on file is priced at
  // level 1.
  found = static_cast<bool>(db::exists(&INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& r) { r.ItemID = item; }));
  if (!found) return Decimal(0);
  const Customer* c = customer(customerId);
  const int level = c->found ? c->priceLevel : 1;
  INPRICE_Rec p;
  if (db::find(p, &INPRICE_Rec::KEYITEMLEVEL, [&](INPRICE_Rec& r) {
        r.ItemID = item;
        r.Level = static_cast<Byte>(level);
      }))
    return Decimal(p.Price);
  return Decimal(0);
}

// Adds the row under the number given in the file, with the due and discount terms taken from the
// company settings. A failed add is shown to the user here, and the caller puts the refusal in the
// error list.
bool ImportRun::createCustomer(const HeaderRecord& rec, Long id) {
  SYSTEMS_Rec sys;
  db::first(sys, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  ARCUST_Rec c;
  CLEAR(c);
  c.CustomerID = id;
  c.CustomerName = rec.customerName.empty() ? std::string("New Customer") : rec.customerName;
  c.Contact = rec.contact;
  c.Address = rec.address;
  c.City = rec.city;
  c.State = rec.state;
  c.Zip = rec.zip;
  c.Type = "O";
  c.DueTerms = sys.DefaultDueTerms;
  c.DueType = sys.DefaultDueType;
  c.DueDays = sys.DefaultDueDays;
  c.DiscountTerms = sys.DefaultDiscountTerms;
  c.DiscountType = sys.DefaultDiscountType;
  c.DiscountDays = sys.DefaultDiscountDays;
  c.DiscountRate = sys.DefaultDiscountRate;
  c.PriceLevel = 1;
  c.Active = 1;
  db::Read r = db::add(c);
  if (r.failed()) {
    MESSAGE(r.error + " Inserting ARCust");
    return false;
  }
  return true;
}

// Finds the customer number behind the record's text, through the equivalency table when the
// source uses it, otherwise by reading the text itself as the number. Whenever it returns false an
// error has already been listed, and skipped tells a choice of the user from a fault in the
// record.
bool ImportRun::resolveCustomer(HeaderRecord& rec, Long& id, bool& skipped) {
  skipped = false;
  const std::string notFound = "Customer ID: " + rec.customer + " Not Found";
  if (source_.useCustomerTable) {
    PRTIMX_Rec row;
    bool found = false;
    db::forEach(&PRTIMX_Rec::KEYPRLIMITID, [&](PRTIMX_Rec& k) { k.PRLimitID = source_.limitId; },
                [&](const PRTIMX_Rec& r) { return r.PRLimitID == source_.limitId; },
                [&](const PRTIMX_Rec& r) {
                  // Returning true moves on to the next row of this source; the first matching
                  // code ends the walk.
                  if (r.ImportCode.clip() != rec.customer) return true;
                  row = r;
                  found = true;
                  return false;
                });
    if (found) {
      Long number = 0;
      // A table row whose number cannot be read, is 0 or names no customer blocks the import; no
      // question is asked for it.
      if (!customerNumber(row.Type.clip(), number) || number == 0 || !customer(number)->found) {
        fail(rec.line, notFound);
        return false;
      }
      id = number;
      return true;
    }
    const Decimal shown = readNumber(rec.customer, 20).value_or(Decimal(0));
    // The buttons count from 1 with No first, so 2 is Yes and any other answer skips the invoice.
    if (MESSAGE("Customer " + shown.truncated(0).toString() + " does not exist in the equivalency table.|" +
                    "Would you like to add this customer to the table?",
                "Add Customer to Table?", ICON::Question, "&No|&Yes") != 2) {
      skipped = true;
      fail(rec.line, notFound, false);
      return false;
    }
    // Filled just before the form opens and emptied straight after, so a later insert through the
    // same form does not start from this code.
    PreparedCode = PreparedCodeRow{true, rec.customer, source_.limitId};
    MOD.CustomerName = rec.customerName;
    ARC.CustomerName = "";
    GLOBALREQUEST = InsertRecord;
    openProcedure("UpdateCustTable");
    PreparedCode = PreparedCodeRow{};
    MOD.CustomerName = "";
    Long number = 0;
    // The number is read from the global PRTX row after the form closes. Cancelling counts as a
    // skip and does not block; completing the form with a number that names no customer does.
    if (GLOBALRESPONSE != RequestCompleted || !customerNumber(PRTX.Type.clip(), number) ||
        number == 0 || !customer(number)->found) {
      skipped = GLOBALRESPONSE != RequestCompleted;
      fail(rec.line, notFound, !skipped);
      return false;
    }
    id = number;
    return true;
  }

  Long number = 0;
  // Customer 0 is no customer: never looked up, never created.
  if (!customerNumber(rec.customer, number) || number == 0) {
    fail(rec.line, notFound);
    return false;
  }
  if (customer(number)->found) {
    id = number;
    return true;
  }
  if (!mayAddCustomers_) {
    fail(rec.line, notFound);
    return false;
  }
  if (MESSAGE("Customer " + rec.customer + " " + rec.customerName + "|" + "does not exist in " + GNAME.clip() +
                  ".|" + "Do you wish to add the customer at this time?",
              "Add New Customer?", ICON::Question, "&No|&Yes") != 2) {
    skipped = true;
    fail(rec.line, notFound, false);
    return false;
  }
  // The row is added before the form opens, because the form runs as a change of an existing row.
  // That is why a form left without completing has to remove the customer again below.
  if (!createCustomer(rec, number)) {
    fail(rec.line, notFound);
    return false;
  }
  CLEAR(ARC);
  db::find(ARC, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = number; });
  GLOBALREQUEST = ChangeRecord;
  openProcedure("UpdateARCust");
  // The lookup above remembered this number as not found. Without erasing that, the new customer
  // would stay unknown for the rest of the run; the next lookup now reads the row as the form left
  // it.
  customers_.erase(number);
  if (GLOBALRESPONSE != RequestCompleted) {
    db::remove(&ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = number; });
    skipped = true;
    fail(rec.line, notFound, false);
    return false;
  }
  id = number;
  return true;
}

bool ImportRun::createJob(const HeaderRecord& rec, Long customerId) {
  JCHEADER_Rec j;
  CLEAR(j);
  j.JobID = rec.jobId;
  // The name is whatever AskNewJob left in ReportFilter, so nothing may change that variable
  // between the window and this call.
  j.JobName = ReportFilter.clip();
  j.CustomerID = customerId;
  j.IncomeControl = jobIncome_;
  j.Active = 1;
  j.PrintBonding = 1;
  j.AIA = 0;
  j.Type = "E";
  j.CompletionStatus = "E";
  j.CertifiedJob = certifiedDefault_;
  j.CreationDate = TODAY();
  db::Read r = db::add(j);
  if (r.failed()) {
    MESSAGE(r.error + " Inserting JCHeader");
    return false;
  }
  // Drops the remembered miss, because checkHeader asks jobExists again straight away and needs
  // the stored job's income account.
  jobs_.erase(upperClip(rec.jobId));
  return true;
}

// Settles the customer, the type and the job, completes the amounts, tests for a duplicate number
// and last fills the dates. Each refusal returns before headers_ grows, so an accepted header has
// passed all of these steps.
void ImportRun::checkHeader(HeaderRecord rec) {
  if (rec.type.empty()) rec.type = "T";
  if (source_.fileType == FileType::TwoFiles && rec.hasInvoiceId && byInvoiceId_.count(rec.invoiceId)) {
    fail(rec.line, "Duplicate Invoice ID: " + std::to_string(rec.invoiceId));
    return;
  }
  rec.invoiceNo = withoutLeadingZeros(rec.invoiceNo);
  // A customer written "00123" becomes "123" before the table or a message uses it; text that is
  // not a number is left alone.
  if (Long n = 0; customerNumber(rec.customer, n)) rec.customer = std::to_string(n);
  rec.jobId = padJob(rec.jobId);

  Long customerId = 0;
  bool skipped = false;
  if (!resolveCustomer(rec, customerId, skipped)) {
    if (skipped && rec.hasInvoiceId) skippedIds_.insert(rec.invoiceId);
    return;
  }
  const std::string type = UPPER(rec.type);
  if (type != "P" && type != "T" && type != "R" && type != "F") {
    fail(rec.line, "Type: " + rec.type);
    return;
  }
  rec.type = type;
  std::string jobIncome;
  if (!rec.jobId.empty() && !jobExists(rec.jobId, &jobIncome)) {
    // padJob has already filled up shorter jobs, so a wrong length here means a job longer than
    // JOBIDLEN. Jobs already on file are not measured.
    if (JOBIDLEN > 0 && rec.jobId.size() != JOBIDLEN) {
      fail(rec.line, "Job " + rec.jobId + " is an invalid job number");
      return;
    }
    if (!mayAddJobs_) {
      fail(rec.line, "Job " + rec.jobId + " doesn't exist");
      return;
    }
    JOBFIELD = rec.jobId;
    openProcedure("AskNewJob");
    if (GLOBALRESPONSE != RequestCompleted || ReportFilter.blank()) {
      fail(rec.line, "Job " + rec.jobId + " doesn't exist", false);
      // Noted so that the detail lines of this declined invoice are refused without blocking the
      // others.
      if (rec.hasInvoiceId) skippedIds_.insert(rec.invoiceId);
      return;
    }
    if (!createJob(rec, customerId) || !jobExists(rec.jobId, &jobIncome)) {
      fail(rec.line, "Job " + rec.jobId + " doesn't exist");
      return;
    }
  }
  // An account that is not in the ledger is replaced rather than refused: by the job's income
  // account, or by the company default when there is no job.
  if (!rec.incomeAccount.empty() && !accountExists(rec.incomeAccount))
    rec.incomeAccount = rec.jobId.empty() ? defaultIncome_ : jobIncome;

  if (source_.fileType == FileType::OneRecord) {
    // Whichever of price and amount is missing is worked out from the other: 3 at 12.50 gives
    // 37.50, and 100.00 for 3 gives a unit price of 33.333333. Turning a quantity of 0 into 1
    // first keeps the divisions from dividing by zero.
    if (rec.quantity.isZero()) rec.quantity = Decimal(1);
    if (rec.lineAmount.isZero()) rec.lineAmount = (rec.quantity * rec.unitPrice).rounded(2);
    if (rec.unitPrice.isZero()) rec.unitPrice = (rec.lineAmount / rec.quantity).rounded(6);
    if (rec.lineAmount.isZero() && !rec.itemId.empty()) {
      bool known = false;
      const Decimal price = itemPrice(rec.itemId, customerId, known);
      if (known) {
        rec.unitPrice = price;
        rec.lineAmount = (price * rec.quantity).rounded(2);
      }
    }
    // An invoice amount given with no line amount is the line's amount with its tax.
    if (rec.lineAmount.isZero() && !rec.amount.isZero()) {
      // An invoice amount of 107.00 with 7.00 tax gives a line amount of 100.00.
      rec.lineAmount = rec.amount - rec.tax;
      rec.unitPrice = (rec.lineAmount / rec.quantity).rounded(6);
    }
  }

  if (source_.duplicates != 0 && !rec.invoiceNo.empty() &&
      postedNumbers_.count(upperClip(utf8Prefix(rec.invoiceNo, 15)))) {
    const std::string skippedText = "Duplicate Inv #" + rec.invoiceNo + " to Cust " + rec.customer + " Skipped";
    bool skip = source_.duplicates == 1;
    if (!skip) {
      // The probe lets HeaderEntry::amount choose the figure, so the question shows the amount the
      // import would use.
      HeaderEntry probe;
      probe.rec = rec;
      skip = MESSAGE("Invoice Number " + rec.invoiceNo + " already exists in the invoice |" +
                         "file. Do you want to import this invoice to customer " + rec.customer + "|" + "for " +
                         probe.amount(source_.fileType).toString(2) + "?",
                     "Import Duplicate Invoice?", ICON::Question, "&No|&Yes") != 2;
    }
    if (skip) {
      fail(rec.line, skippedText, false);
      if (rec.hasInvoiceId) skippedIds_.insert(rec.invoiceId);
      return;
    }
  }

  if (rec.invoiceDate == 0) rec.invoiceDate = TODAY();
  if (rec.dueDate == 0) {
    const Customer* c = customer(customerId);
    // Type N adds dueDays to the invoice date. Type D takes that day of the following month, so an
    // invoice of March 20 with dueDays 10 is due April 10. Other types leave the due date at 0.
    if (c->dueType == "N") {
      rec.dueDate = rec.invoiceDate + c->dueDays;
    } else if (c->dueType == "D" && c->dueDays != 0) {
      const Ymd d = ymdOf(rec.invoiceDate);
      rec.dueDate = DATE(d.month + 1, c->dueDays, d.year);
    }
  }
  if (rec.incomeAccount.empty()) rec.incomeAccount = rec.jobId.empty() ? defaultIncome_ : jobIncome;
  // The index is taken before the push, so it is the place the entry is about to get. An index
  // stays right when the vector grows, where a pointer would not.
  if (rec.hasInvoiceId) byInvoiceId_[rec.invoiceId] = headers_.size();
  HeaderEntry e;
  e.rec = std::move(rec);
  e.customerId = customerId;
  headers_.push_back(std::move(e));
}

// ---- detail records --------------------------------------------------------------------------------

void ImportRun::checkDetail(DetailRecord rec) {
  const std::string noInvoice = "Detail with no Invoice: " + std::to_string(rec.invoiceId);
  if (skippedIds_.count(rec.invoiceId)) {
    // The lines of an invoice the user chose to skip go with it.
    fail(rec.line, noInvoice, false);
    return;
  }
  auto inv = byInvoiceId_.find(rec.invoiceId);
  HeaderEntry* header = inv == byInvoiceId_.end() ? nullptr : &headers_[inv->second];
  // The invoice's income account stands in for a missing one, cut to the 10 bytes the writer also
  // keeps. It is then checked like an account from the file.
  if (rec.glAccount.empty() && header) rec.glAccount = std::string(utf8Prefix(header->rec.incomeAccount, 10));
  const bool text = rec.textFlag || !rec.text.empty();
  bool serialNotice = false;
  if (!text) {
    if (rec.quantity.isZero()) rec.quantity = Decimal(1);
    if (rec.amount.isZero()) rec.amount = (rec.quantity * rec.unitPrice).rounded(2);
    if (rec.unitPrice.isZero()) rec.unitPrice = (rec.amount / rec.quantity).rounded(6);
    if (rec.amount.isZero() && !rec.itemId.empty()) {
      bool known = false;
      const Decimal price = itemPrice(rec.itemId, header ? header->customerId : 0, known);
      if (known) {
        rec.unitPrice = price;
        rec.amount = (price * rec.quantity).rounded(2);
      }
    }
    // The line's own faults are reported ahead of a missing invoice, so a line with both shows the
    // account error. Text lines skip the account and inventory checks.
    if (!accountExists(rec.glAccount)) {
      fail(rec.line, "Bad Account#: " + rec.glAccount);
      return;
    }
    if (rec.relieveInventory) {
      INMASTER_Rec item;
      if (!db::find(item, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = rec.itemId; })) {
        fail(rec.line, "Item " + rec.itemId + " does not exist");
        return;
      }
      // If either is missing both are replaced, because an area is looked up together with its
      // location.
      if (rec.location.empty() || rec.area.empty()) {
        rec.location = item.DefaultLocation.clip();
        rec.area = item.DefaultBin.clip();
      }
      if (!db::exists(&INLOC_Rec::KEYLOCATIONID, [&](INLOC_Rec& k) { k.LocationID = rec.location; })) {
        fail(rec.line, "Location " + rec.location + " does not exist");
        return;
      }
      if (!db::exists(&INBIN_Rec::KEYLOCBIN, [&](INBIN_Rec& k) {
            k.LocationID = rec.location;
            k.BinID = rec.area;
          })) {
        fail(rec.line, "Area " + rec.area + " does not exist at location " + rec.location);
        return;
      }
      // Only noted here; the notice is listed once the line is sure to be accepted.
      serialNotice = item.Serialized != 0;
    }
  }
  if (!header) {
    fail(rec.line, noInvoice);
    return;
  }
  if (!text) {
    ++header->detailCount;
    header->detailTotal += rec.amount;
  }
  if (serialNotice) fail(rec.line, "Serial Numbers Must Be Selected Before Posting!", false);
  DetailEntry d;
  d.rec = std::move(rec);
  d.header = inv->second;
  details_.push_back(std::move(d));
}

}  // namespace crv::exchange
