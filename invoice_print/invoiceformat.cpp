/*
 * Drives the printing of one user's ARINVPRT rows through to paper, PDF, e-mail or export. Run
 * installs Finish as the output step and starts the report frame; OpenView and ReadNext walk the
 * user's rows, OpenReport prepares company data and logo, and TakeRecord prints one invoice and
 * notes which pages it took. The helpers fill v and the global record buffers, which the layout's
 * controls read through resolveValue. Finish uses the noted page ranges to send out what was
 * chosen. Much of the state is global, so the order of calls matters.
 */
#include "invoice_print/invoiceformat.h"

#include <algorithm>
#include <map>
#include <utility>

#include "frame/pdf/defaulthooks.h"
#include "frame/pdf/outputhooks.h"
#include "frame/pdf/pdfreport.h"
#include "frame/pdf/reportpdf.h"
#include "frame/userfiles.h"
#include "invoice_print/formatregistry.h"
#include "invoice_print/notepicture.h"
#include "invoice_print/printfields.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "frame/warnings.h"
#include "platform/db/rows.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/preview/printpreview.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/companysettings.h"
#include "platform/suite/crvmisc/reportexport.h"
#include "platform/ui/dialogs.h"

namespace crv::ar::invprint {

namespace {

using abc::FileManager;
using abc::Level;
using abc::callProcedure;

// Binds a name to a member of v or to a global holding company data; an unknown name gives an
// empty Source. The names are matched with their case. A new value needs both an entry in the map
// and a case with the same number, since an entry without a case would fall to the default, the
// footer message.
report::Source computed(std::string_view name, InvoiceValues& v) {
  using report::bind;
  static const std::map<std::string, int, std::less<>> names = {
      {"SalesTax", 1},       {"TotalAmt", 2},       {"ChangeOrder", 3},
      {"Message1", 4},       {"Message2", 5},       {"JobTitle", 6},
      {"SubRetention", 7},   {"CurrentPercentComplete", 8}, {"PriorBillingsPercent", 9},
      {"PriorRetentionPer", 10}, {"ShipToText", 11}, {"JobNumberPrompt", 12},
      {"TotalPrompt", 13},   {"CutoffDate", 14},    {"PRE:FullName", 15},
      {"NQBody", 16},        {"CoName", 17},        {"CoLine1", 18},
      {"CoLine2", 19},       {"CoLine3", 20},       {"CoLine4", 21},
      {"CoLine5", 22},       {"CoLine6", 23},       {"CoLine7", 24},
      {"MOD:InvoicePhone", 25}, {"MOD:InvoiceFax", 26}, {"REPORTFOOTERMESSAGE", 27},
  };
  const auto it = names.find(name);
  if (it == names.end()) return {};
  switch (it->second) {
    case 1: return bind(v.SalesTax);
    case 2: return bind(v.TotalAmt);
    case 3: return bind(v.ChangeOrder);
    case 4: return bind(v.Message1);
    case 5: return bind(v.Message2);
    case 6: return bind(v.JobTitle);
    case 7: return bind(v.SubRetention);
    case 8: return bind(v.CurrentPercentComplete);
    case 9: return bind(v.PriorBillingsPercent);
    case 10: return bind(v.PriorRetentionPer);
    case 11: return bind(v.ShipToText);
    case 12: return bind(v.JobNumberPrompt);
    case 13: return bind(v.TotalPrompt);
    case 14: return bind(v.CutoffDate);
    case 15: return bind(v.ProjectManager);
    case 16: return bind(v.NQBody);
    case 17: return bind(CoName);
    case 18: return bind(CoLine1);
    case 19: return bind(CoLine2);
    case 20: return bind(CoLine3);
    case 21: return bind(CoLine4);
    case 22: return bind(CoLine5);
    case 23: return bind(CoLine6);
    case 24: return bind(CoLine7);
    case 25: return bind(PRINTMOD.InvoicePhone);
    case 26: return bind(PRINTMOD.InvoiceFax);
    default: return bind(REPORTFOOTERMESSAGE);
  }
}

// Decimals a value shows once its trailing zeros are dropped.
int decimalsOf(const Decimal& d) {
  // With four decimals asked for, 12.5000 is cut to "12.5" and answers 1, while 3.0000 is cut to
  // "3." and answers 0.
  std::string s = d.toString(4);
  const auto dot = s.find('.');
  // Without a point the trailing zeros belong to the whole number, as in 100, and must not be
  // stripped.
  if (dot == std::string::npos) return 0;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (s.back() == '.') return 0;
  return static_cast<int>(s.size() - dot - 1);
}

// Strips blanks at both ends, no other characters; a text of blanks alone becomes empty.
std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Keeps a value from breaking the export line it is put into. Each character is replaced singly,
// so a carriage return with line feed leaves two blanks.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return s;
}

}  // namespace

// Computed values are tried before the dictionary, so a name in both, such as PRE:FullName, takes
// the computed one, here v.ProjectManager.
report::Source resolveValue(std::string_view name, void* values) {
  report::Source s = computed(name, *static_cast<InvoiceValues*>(values));
  if (s.kind() != report::Source::Kind::None) return s;
  return fieldSource(name);
}

std::string DataFile(std::string_view name) { return userOutputFile(name); }

// Rebuilds the global recipient queue for one customer: the customer's own address first, then the
// contacts that have one. It overwrites the ARC buffer on the way.
void FillRecipients(ULong customerId) {
  FREE(InvoiceEmailQueue);
  // A customer's own address is often also one of its contacts' addresses: the person is
  // listed once, under the first name found.
  std::vector<std::string> listed;
  auto add = [&listed](std::string_view name, std::string_view address) {
    // Addresses are compared in capitals and without trailing blanks, so two spellings that differ
    // only in case count as one. An empty address skips the comparison, which lets the placeholder
    // entry below through.
    const std::string key = UPPER(CLIP(address));
    if (!key.empty()) {
      if (std::find(listed.begin(), listed.end(), key) != listed.end()) return;
      listed.push_back(key);
    }
    InvoiceEmailEntry& e = InvoiceEmailQueue.buffer();
    e = {};
    // The count is taken before ADD, so the entry that opens the queue is the one ticked in
    // advance.
    const bool first = InvoiceEmailQueue.RECORDS() == 0;
    e.IEQTag = first ? 1 : 0;
    e.IEQTagIcon = first ? 2 : 1;
    e.IEQName = name;
    e.IEQAddress = address;
    InvoiceEmailQueue.ADD();
  };
  const Long customer = static_cast<Long>(customerId);
  db::CLEAR(ARC);
  ARC.CustomerID = customer;
  db::Read r = db::find(ARC, &ARCUST_Rec::KEYCUSTOMERID, [customer](ARCUST_Rec& k) { k.CustomerID = customer; });
  // A failed read only warns, and the contacts are still read. A customer without a contact name
  // is listed under the customer name.
  if (r.failed()) WarnFileErrorText(35, "ARCust");
  else if (r && !ARC.Email.clip().empty())
    add(ARC.Contact.clip().empty() ? ARC.CustomerName.clip() : ARC.Contact.clip(), ARC.Email.clip());
  r = db::forEach(
      &CONTACT_Rec::KEYCUSTOMERID, [customer](CONTACT_Rec& k) { k.CustomerID = customer; },
      [customer](const CONTACT_Rec& c) { return c.CustomerID == customer; },
      [&](const CONTACT_Rec& c) {
        if (!c.Email.clip().empty())
          add(std::string(c.FirstName.clip()) + " " + std::string(c.LastName.clip()), c.Email.clip());
      });
  if (r.failed()) WarnFileErrorText(35, "Contact");
  // The placeholder counts as a record, so Finish, which offers the selection window only for more
  // than one entry, does not open it for this line alone.
  if (InvoiceEmailQueue.RECORDS() == 0) add("add recipient here ...", "");
}

// The layout is bound to members of this object's v, so v has to stay in place as long as rpt is
// used.
InvoiceFormatRun::InvoiceFormatRun(const FormatTraits& t, const LayoutTable& layout)
    : ReportFrame(t.name, rpt), traits(t) {
  registerNotePicture();
  buildLayout(rpt, layout, &resolveValue, &v);
  rpt.title = t.name;
  primaryTableName = "ARInvPrt";
  countRecords = [] {
    // The file has to be open before its records are counted; if it cannot be opened the count is
    // 0.
    if (Access::get(ARCUST).UseFile() != Level::Benign) return std::int64_t{0};
    return static_cast<std::int64_t>(RECORDS(ARCUST));
  };
  output.offerExport = t.exports;
}

// Counts the user's rows for the progress display, then positions the file for ReadNext. The
// positioning comes last so that reading starts at the user's first row and not where the count
// ended.
bool InvoiceFormatRun::OpenView() {
  FileManager& rows = Access::get(ARINVPRT);
  if (rows.UseFile() != Level::Benign) return false;
  userRows_ = 0;
  const db::Read counted = db::forEach(
      &ARINVPRT_Rec::KEYUSER, [](ARINVPRT_Rec& k) { k.UserID = USERID; },
      [](const ARINVPRT_Rec& r) { return r.UserID == USERID; }, [&](const ARINVPRT_Rec&) { ++userRows_; });
  if (counted.failed()) return false;
  recordsToProcess = static_cast<std::int64_t>(userRows_);
  // The rest of the record is cleared so that leftover values in the other key fields cannot move
  // the starting point.
  db::CLEAR(ARIP);
  ARIP.UserID = USERID;
  return db::SET(ARIP.KEYUSER, ARIP.KEYUSER);
}

bool InvoiceFormatRun::ReadNext() {
  if (Access::get(ARINVPRT).TryNext() != Level::Benign) return false;
  // The table holds rows of several users in key order, so the first row of another user ends the
  // run just as the end of the file would.
  if (ARIP.UserID != USERID) {
    setError(Err::RecordNotAvailable);
    return false;
  }
  return true;
}

// Resets what an earlier run left in the globals: the page count, the queued export lines and the
// export request. The company settings are read first because PlaceLogo depends on SYS.
void InvoiceFormatRun::OpenReport() {
  if (readCompanySettings().failed()) WarnFileErrorText(35, "Systems");
  PRINTMOD.PagesNumbered = 0;
  FREE(RXQUEUE);
  EXPORTME = 0;
  // Has to run before the logo test, since it may show FORMGROUP and thereby change what is
  // visible.
  FirstEvent();
  // The logo belongs to the drawn form: always on plain paper, for the preview on stock.
  if (rpt.find("IMAGE1") != 0 && rpt.visible(rpt.find("IMAGE1"))) PlaceLogo();
}

// buildLayout leaves FORMGROUP hidden, so an invoice previewed for e-mail gets the drawn form from
// here.
void InvoiceFormatRun::FirstEvent() {
  if (PRINTMOD.PreviewForEmail == 1) Show("FORMGROUP");
}

// Finds the logo row, applies its layout code to the company block, then loads, scales and places
// the picture. Without a row or a file name the layout stays as built.
void InvoiceFormatRun::PlaceLogo() {
  const report::Id logo = rpt.find("IMAGE1");
  if (logo == 0) return;
  // Either one logo serves all formats, stored under number 1, or the logo is looked up by the
  // name of the invoice format.
  const bool universal = SYS.UniversalLogo != 0;
  auto same = [universal](const IMAGES_Rec& i) {
    return UPPER(i.Type.clip()) == (universal ? "UNIVERSALLOGO" : "ARINVOICE") &&
           (universal ? i.NumericID == 1 : i.StringID == SYS.InvoiceFormat);
  };
  db::CLEAR(IMG);
  const db::Read found =
      universal ? db::first(IMG, &IMAGES_Rec::KEYTYPENUMERICID,
                            [](IMAGES_Rec& k) {
                              k.Type = "UniversalLogo";
                              k.NumericID = 1;
                            },
                            same)
                : db::first(IMG, &IMAGES_Rec::KEYTYPESTRINGID,
                            [](IMAGES_Rec& k) {
                              k.Type = "ARInvoice";
                              k.StringID = SYS.InvoiceFormat;
                            },
                            same);
  if (found.failed()) WarnFileErrorText(35, "Images");
  if (!found || IMG.FileName.clip().empty()) return;
  const LogoLayout layout = logoLayoutOf(IMG.LayoutCode.clip());
  // "L" the logo alone, "B" neither: the company block does not print.
  if (!layout.companyBlock)
    for (report::Id id : companyBlock()) rpt.setSize(id, 0, rpt.rect(id).h);
  // Comes after the company block has been dealt with, because code "B" drops the block although
  // it has no picture.
  if (!layout.picture) return;
  // EXTRACTIMAGEFILE leaves the path of the extracted picture in PDFFILENAME, so the name of the
  // PDF is put aside and restored.
  const Str<260> kept = PDFFILENAME;
  const std::string file = EXTRACTIMAGEFILE() ? std::string(PDFFILENAME.clip()) : std::string();
  PDFFILENAME = kept;
  rpt.setImage(logo, file.empty() ? "~nophoto.gif" : file);
  const auto size = report::pictureSize(file);
  // Without a usable size the picture keeps the box the layout gave it.
  if (!size || size->h <= 0) return;
  const LogoSize shown = scaledLogo(size->w, size->h, IMG.SizePercent);
  const report::Rect at = rpt.rect(logo);
  if (!layout.besideCompany) {
    rpt.setRect(logo, {at.x, at.y, shown.w, shown.h});
    return;
  }
  // "C": the logo moves left and the company block starts just right of it.
  rpt.setRect(logo, {at.x - 270, at.y, shown.w, shown.h});
  // The whole block shifts by shown.w - 920 and keeps its inner distances: a logo 600 wide moves
  // it 320 to the left, one 1200 wide moves it 280 to the right.
  for (report::Id id : companyBlock()) {
    const report::Rect r = rpt.rect(id);
    rpt.setPosition(id, r.x - 920 + shown.w, r.y);
  }
}

// Collects the ids of CoName and CoLine1 to CoLine7 by control name, in any case. Ids that are not
// controls are skipped, as control() is meant for controls.
std::vector<report::Id> InvoiceFormatRun::companyBlock() const {
  std::vector<report::Id> ids;
  for (report::Id id = 1; id <= rpt.lastId(); ++id) {
    if (!rpt.isControl(id)) continue;
    const std::string name = UPPER(rpt.control(id).name);
    if (name == "CONAME" || (name.size() == 7 && name.starts_with("COLINE") && name[6] >= '1' && name[6] <= '7'))
      ids.push_back(id);
  }
  return ids;
}

// The three values say whether the picture prints, whether the company block prints, and whether
// the two stand side by side. "N" keeps the block without a picture. An empty or unknown code gets
// the defaults of LogoLayout.
LogoLayout logoLayoutOf(std::string_view code) {
  const std::string c = UPPER(std::string(code));
  if (c == "N") return {false, true, false};
  if (c == "B") return {false, false, false};
  if (c == "L") return {true, false, false};
  if (c == "C") return {true, true, true};
  return {};
}

// Limits the height to 850 with the width in proportion, then applies the percentage. The limit
// therefore holds before scaling only: 2000 by 1700 at 150 percent becomes 1000 by 850 and then
// 1500 by 1275. The products are formed in 64 bits so that large pictures do not overflow.
LogoSize scaledLogo(int32_t w, int32_t h, long percent) {
  if (h > 850) {
    w = static_cast<int32_t>(static_cast<long long>(850) * w / h);
    h = 850;
  }
  // A percentage outside 50 to 250, including an unset 0, counts as 100.
  if (percent < 50 || percent > 250) percent = 100;
  return {static_cast<int32_t>(static_cast<long long>(w) * percent / 100),
          static_cast<int32_t>(static_cast<long long>(h) * percent / 100)};
}

// Prints the invoice in ARIP and records its pages as a half-open range: with 3 pages done before
// a two-page invoice, firstPage is 3 and endPage 5, which means pages[3] and pages[4]. Finish
// relies on these ranges to give a customer its own pages.
void InvoiceFormatRun::TakeRecord() {
  Printed p;
  p.customer = static_cast<ULong>(ARIP.CustomerID);
  p.invoiceNo = ARIP.InvoiceNo.clip();
  p.firstPage = page().pageCount();
  PrintInvoice();
  // The page has to be ended before the second count, so that the invoice's last page falls into
  // its range.
  page().ENDPAGE();
  p.endPage = page().pageCount();
  printed_.push_back(std::move(p));
  // ReadNext replaces ARIP when it looks for another row, so the last printed one is kept for
  // Finish.
  lastRow_ = ARIP;
  // A value other than zero in DECIMALVARIABLE marks a run for a single invoice, as in Finish;
  // only then is the recipient list kept.
  if (!DECIMALVARIABLE.value().isZero())
    EmailCustomerID = static_cast<ULong>(ARIP.CustomerID);
  else
    FREE(InvoiceEmailQueue);
  const std::string stem = traits.progress ? "Progress Billing " : "Invoice ";
  // The number comes from printed_.back() because p has been moved from. A later invoice
  // overwrites the name, and Finish replaces it when there were several.
  PDFFILENAME = DataFile(stem + printed_.back().invoiceNo + " from " + std::string(COMPANYNAME.clip()) + ".pdf");
}

bool InvoiceFormatRun::PrintBand(std::string_view band) { return Print(band); }

void InvoiceFormatRun::Hide(std::string_view control) { Show(control, false); }

// Works for controls and bands alike. A name the layout lacks is ignored, so shared helpers can
// name controls that only some formats have.
void InvoiceFormatRun::Show(std::string_view control, bool on) {
  // A value may stand in several bands (the note of both summary bands): all of them.
  const report::Id first = rpt.find(control);
  if (first == 0) return;
  for (report::Id id = first; id <= rpt.lastId(); ++id) {
    const std::string& name = rpt.isControl(id) ? rpt.control(id).name : rpt.band(id).name;
    // The id that find returned is accepted as it is; later ids have to carry the same name, in
    // any case.
    if (id != first && UPPER(name) != UPPER(control)) continue;
    if (on)
      rpt.unhide(id);
    else
      rpt.hide(id);
  }
}

void InvoiceFormatRun::SetPicture(std::string_view control, std::string picture) {
  rpt.setPicture(rpt.find(control), std::move(picture));
}

// The buffer is cleared first so that a customer that is not found does not print with the
// previous invoice's details.
void InvoiceFormatRun::ReadCustomer() {
  const Long customer = ARIP.CustomerID;
  db::CLEAR(ARC);
  ARC.CustomerID = customer;
  const db::Read r = db::find(ARC, &ARCUST_Rec::KEYCUSTOMERID, [customer](ARCUST_Rec& k) { k.CustomerID = customer; });
  if (r.failed()) WarnFileErrorText(35, "ARCust");
}

// An invoice without a job leaves with an empty JCH, so the previous job's name cannot appear on
// it.
void InvoiceFormatRun::ReadJob() {
  db::CLEAR(JCH);
  JCH.JobID = ARIP.JobID;
  if (ARIP.JobID.clip().empty()) return;
  const db::Read r = db::find(JCH, &JCHEADER_Rec::KEYJOBID, [](JCHEADER_Rec& k) { k.JobID = ARIP.JobID; });
  if (r.failed()) WarnFileErrorText(35, "JCHeader");
}

// Puts the job's project manager into v, or leaves the value empty. When a job has several, first
// chooses the first of them and otherwise the last one is taken.
void InvoiceFormatRun::ReadProjectManager(bool first) {
  v.ProjectManager = "";
  if (ARIP.JobID.clip().empty()) return;
  bool found = false;
  UShort employee = 0;
  const db::Read walked = db::forEach(
      &JCMANAGER_Rec::KEYJOBID, [](JCMANAGER_Rec& k) { k.JobID = ARIP.JobID; },
      [](const JCMANAGER_Rec& m) { return m.JobID == ARIP.JobID; },
      [&](const JCMANAGER_Rec& m) {
        // A job lists its superintendents, estimators and others here too.
        if (m.Role.clip() != "Project Manager") return true;
        employee = m.EmployeeID;
        found = true;
        // Returning false ends the walk at this row; returning true goes on, so that a later
        // project manager replaces this one.
        return !first;
      });
  if (walked.failed()) WarnFileErrorText(35, "JCManager");
  if (!found) return;
  db::CLEAR(PRE);
  PRE.EmployeeID = employee;
  const db::Read r = db::find(PRE, &PREMP_Rec::KEYEMPLOYEEID, [employee](PREMP_Rec& k) { k.EmployeeID = employee; });
  if (r) v.ProjectManager = PRE.FullName.clip();
  else if (r.failed()) WarnFileErrorText(35, "PREmp");
}

bool InvoiceFormatRun::FindNote(std::initializer_list<std::string_view> noteControls) {
  // The last entry of a row holds all of its notes.
  bool found = false;
  // The loop runs to the end on purpose and a later match replaces an earlier one. Queue positions
  // count from 1.
  for (int i = 1; i <= NoteQueue.RECORDS(); ++i) {
    NoteQueue.GET(i);
    if (NoteQueue.buffer().NQInvoiceID == static_cast<ULong>(ARIP.InvoiceID)) {
      v.NQBody = NoteQueue.buffer().NQBody;
      found = true;
    }
  }
  // Without this the note of the previous invoice would remain in the bound value.
  if (!found) v.NQBody = "";
  for (std::string_view c : noteControls) Show(c, found);
  return found;
}

// A number prints only if its bit in the company's InvoiceFlags is set and the customer has one:
// flags of 4 allow the phone, 8 the fax, 12 both. ReadCustomer has to come first, since the
// numbers are taken from ARC.
void InvoiceFormatRun::PhoneAndFax(bool captions) {
  const bool phone = (SYS.InvoiceFlags & 0x04) != 0 && !ARC.Phone.clip().empty();
  const bool fax = (SYS.InvoiceFlags & 0x08) != 0 && !ARC.Fax.clip().empty();
  PRINTMOD.InvoicePhone = phone ? (captions ? "Customer Phone: " : "") + std::string(ARC.Phone.clip()) : "";
  PRINTMOD.InvoiceFax = fax ? (captions ? "Customer Fax: " : "") + std::string(ARC.Fax.clip()) : "";
}

// Computes the totals of a trade invoice from ARIP. An exempt invoice shows the tax code control
// in place of the tax amount, so exactly one of the two is switched on.
void InvoiceFormatRun::TradeValues(std::string_view taxControl, std::string_view taxCodeControl) {
  v.SalesTax = ARIP.Tax1.value() + ARIP.Tax2.value() + ARIP.Tax3.value() + ARIP.Tax4.value() + ARIP.Tax5.value() +
               ARIP.VATaxAmount.value();
  const bool exempt = UPPER(ARIP.TaxCode.clip()) == "EXEMPT";
  Show(taxControl, !exempt);
  Show(taxCodeControl, exempt);
  if (!ARIP.Discount.value().isZero()) {
    v.Message1 = "You may take a discount of:";
    v.Message2 = "If paid in full by:";
  } else {
    v.Message1 = "";
    v.Message2 = "";
    // Changes the record in memory only, so that no expiry date stands beside the emptied
    // messages.
    ARIP.DiscountExpires = 0;
  }
  // Uses the SalesTax set above. With 1000 before tax, 80 tax, 20 miscellaneous, 50 freight and
  // 100 retention the total is 1050. An early payment discount is announced but not subtracted.
  v.TotalAmt = ARIP.PreTaxAmount.value() + v.SalesTax.value() + ARIP.MiscCharge.value() + ARIP.Freight.value() -
               ARIP.Retention.value();
}

// Fits the pictures to the line in ARDP, so it has to be called for a line before its band prints.
// Prices show at least two decimals: 12.5 uses "@n-20.2" and 2.125 uses "@n-20.3". Quantities show
// only what they need: 3 uses "@n-20" and 2.5 uses "@n-20.1".
void InvoiceFormatRun::LinePictures(std::string_view qtyControl, std::string_view priceControl) {
  const int price = decimalsOf(ARDP.UnitPrice.value());
  SetPicture(priceControl, price > 2 ? "@n-20." + std::to_string(price) : "@n-20.2");
  const int qty = decimalsOf(ARDP.Quantity.value());
  SetPicture(qtyControl, qty > 0 ? "@n-20." + std::to_string(qty) : "@n-20");
}

// Ends the page group of the invoice and notes how many pages the report has so far; OpenReport
// sets this back to 0.
void InvoiceFormatRun::NumberPages() {
  page().closePageGroup();
  PRINTMOD.PagesNumbered = static_cast<Byte>(page().pageCount());
}

// Runs the callback once for each detail line of the current invoice. The invoice id is copied
// first, so the walk keeps its limits even if the callback touches ARIP.
void InvoiceFormatRun::forEachLine(const std::function<void()>& each) {
  const Long invoice = ARIP.InvoiceID;
  const db::Read r = db::forEach(
      &ARDETPRT_Rec::KEYUSERINV,
      [invoice](ARDETPRT_Rec& k) {
        k.UserID = USERID;
        k.InvoiceID = invoice;
      },
      [invoice](const ARDETPRT_Rec& l) { return l.UserID == USERID && l.InvoiceID == invoice; },
      [&](const ARDETPRT_Rec& l) {
        // The layout's controls and LinePictures read the line from the global ARDP, so it has to
        // be filled before the callback.
        ARDP = l;
        each();
      });
  if (r.failed()) WarnFileErrorText(35, "ARDetPrt");
}

// Reads a value as the layout would and writes it for the export: 'a' an amount, 'b' an amount
// left empty when zero, 'd' a date left empty when zero, 'n' a whole number. Other letters, 'p'
// included, give the text on one line.
std::string InvoiceFormatRun::exportValue(std::string_view name, char kind) {
  const report::Source s = resolveValue(name, &v);
  const Value value = s.read(0);
  switch (kind) {
    case 'a':
      return trimmed(FORMAT(value.toDecimal(), "@n-15.2"));
    case 'b':
      return value.toDecimal().isZero() ? std::string() : trimmed(FORMAT(value.toDecimal(), "@n-15.2"));
    case 'd':
      return value.toInt() == 0 ? std::string() : trimmed(FORMAT(value.toInt(), "@d1"));
    case 'n':
      return std::to_string(value.toInt());
    case 'p':
      return oneLine(std::string(CLIP(value.toString())));
    default:
      return oneLine(std::string(CLIP(value.toString())));
  }
}

// Expands a template line and queues the result in RXQUEUE. "{TotalAmt:a}" becomes the value of
// TotalAmt as an amount, and text outside braces is copied. An opening brace needs its closing
// one, because the scan resumes from there.
void InvoiceFormatRun::Export(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '{') {
      out += line[i];
      continue;
    }
    const std::size_t close = line.find('}', i);
    std::string_view token = line.substr(i + 1, close - i - 1);
    char kind = 0;
    // Only a colon just before the last character introduces a kind, so the colon in
    // "ARIP:InvoiceNo" stays part of the name. A field with a single letter after its prefix would
    // need a kind added to be read as a name.
    if (token.size() > 2 && token[token.size() - 2] == ':' ) {
      kind = token.back();
      token.remove_suffix(2);
    }
    out += exportValue(token, kind);
    i = close;
  }
  RXQ.Line = out;
  ADD(RXQUEUE);
}

void InvoiceFormatRun::ExportLines(std::initializer_list<std::string_view> lines) {
  for (std::string_view l : lines) Export(l);
}

namespace {

// Writes `pages` to `file` without asking; true when the PDF was written.
bool writePdf(const std::vector<std::string>& pages, Str<260>& file, report::Orientation o) {
  PDFReportClass pdf;
  ReportOutputHooks hooks = reportOutputHooks();
  // Taken out of this local copy of the hooks so that making the file does not start a mailing of
  // its own; Finish sends the mail itself.
  hooks.pdfEmailer = nullptr;
  pdf.hooks = hooks;
  Byte request = 1;
  ReportPDFRequest r;
  r.orientation = o;
  r.askForFile = false;
  return MakeReportPDF(pdf, pages, file, request, 1, r);
}

// GET loads an entry into the queue's shared buffer, so address and name are copied out before the
// next one is read.
std::vector<mail::PDFEmailRecipient> tickedRecipients() {
  std::vector<mail::PDFEmailRecipient> out;
  for (int i = 1; i <= InvoiceEmailQueue.RECORDS(); ++i) {
    InvoiceEmailQueue.GET(i);
    const InvoiceEmailEntry& e = InvoiceEmailQueue.buffer();
    if (e.IEQTag == 1) out.push_back({std::string(e.IEQAddress.clip()), std::string(e.IEQName.clip())});
  }
  return out;
}

}  // namespace

// Decides where the finished pages go and sends them there. The choice comes from the silent
// setting, from one kept by an earlier pass, from the preview, or is simply to print. Paper and
// export are independent of the rest, while e-mail takes the place of the plain PDF because it
// makes its own files.
void InvoiceFormatRun::Finish(const std::vector<std::string>& pages) {
  // Puts back the last printed invoice before AfterLast, since ARIP may by now hold the row that
  // ended the reading.
  if (!printed_.empty()) ARIP = lastRow_;
  AfterLast();
  // A run of several invoices names its PDF for all of them, in the user's own folder: a
  // clerk's PDF or e-mail never carries another clerk's run. Only this user's rows count.
  if (printed_.size() > 1)
    PDFFILENAME = userInvoiceFile(traits.progress ? "Progress Billing.pdf" : "Invoice.pdf");
  Byte pdfRequest = 0, emailMe = 0, exportMe = 0;
  bool print = false;
  if (silent) {
    pdfRequest = 1;
  } else if (replay_) {
    print = replay_->print;
    pdfRequest = replay_->pdf;
    emailMe = replay_->email;
    exportMe = replay_->exportIt;
  } else if (preview) {
    preview::PreviewOptions o;
    o.zoom = 100;
    o.zoomFlags = preview::previewZoomFlags(output.previewZoom);
    o.iniFile = "CPCSRPTS.INI";
    o.textFile = "~CRVAR.TXT";
    o.pdfButton = {"Generate PDF File", "pdf.ico", &pdfRequest};
    o.emailButton = {"Email Report (pdf)", "eml.ico", &emailMe};
    if (traits.exports) o.exportButton = {traits.exportCaption, "export.ico", &exportMe};
    print = preview::PRINTPREVIEW(pages, rpt, o) == 1;
    // The invoices were shown under held numbers, so a choice is only stored here and nothing goes
    // out yet. Leaving the preview without a choice falls through with nothing requested.
    if (numbersHeld_ && (print || pdfRequest == 1 || emailMe == 1 || exportMe == 1)) {
      // Shown under the numbers the invoices keep: what goes out is made under the given ones.
      replay_ = OutputChoice{print, pdfRequest, emailMe, exportMe};
      return;
    }
  } else {
    print = true;
  }
  if (print) {
    // The copies are worked out on a separate list, so that PDF and e-mail below still use one set
    // of pages.
    std::vector<std::string> list = pages;
    preview::HANDLECOPIES(list, rpt.copies, rpt.collate);
    preview::FlushPreview(list, rpt);
    output_ = true;
  }
  // Kept in the global because the selection window called below answers through it.
  EMAILME = emailMe;
  PRINTMOD.ViewPDFAfter = 0;
  if (EMAILME == 1) {
    // Each customer gets its own invoices only.
    std::vector<ULong> customers;
    for (const Printed& p : printed_)
      if (std::find(customers.begin(), customers.end(), p.customer) == customers.end()) customers.push_back(p.customer);
    const bool oneInvoice = !DECIMALVARIABLE.value().isZero();
    for (ULong customer : customers) {
      std::vector<std::string> own;
      const Printed* only = nullptr;
      int count = 0;
      for (const Printed& p : printed_) {
        if (p.customer != customer) continue;
        // The second limit guards the index in case fewer pages arrived than were counted.
        for (int i = p.firstPage; i < p.endPage && i < static_cast<int>(pages.size()); ++i) own.push_back(pages[i]);
        only = &p;
        ++count;
      }
      // The list is rebuilt for each customer, which also resets the ticks. With several invoices
      // there is no selection window, so the entry ticked in advance receives the mail.
      FillRecipients(oneInvoice ? EmailCustomerID : customer);
      if (oneInvoice && InvoiceEmailQueue.RECORDS() > 1) {
        callProcedure("ARInvoiceEmailSelect");
        // The user gave up in the selection window, so nothing is mailed.
        if (EMAILME != 1) break;
      }
      Str<260> file = PDFFILENAME;
      // Separate names keep one customer's file from replacing another's. One invoice gives a name
      // like "Invoice 1001 from" and the company, several give "Invoices of customer 42 from" and
      // the company. The pointer only is used just when count is 1.
      if (customers.size() > 1) {
        const std::string stem = traits.progress ? "Progress Billing" : "Invoice";
        file = count == 1 ? DataFile(stem + " " + only->invoiceNo + " from " + std::string(COMPANYNAME.clip()) + ".pdf")
                          : DataFile(stem + "s of customer " + std::to_string(customer) + " from " +
                                     std::string(COMPANYNAME.clip()) + ".pdf");
      }
      // If the file cannot be made, this customer is passed over and the next one still gets its
      // mail.
      if (!writePdf(own, file, rpt.orientation())) continue;
      pdfRequest = 1;
      output_ = true;
      if (customers.size() == 1) PDFFILENAME = file;
      mail::CPCSPDFEmailer(2, file.clip(), PRINTMOD.EmailSubject.clip(), PRINTMOD.EmailBody.clip(), tickedRecipients());
      sentOutputDone(file.clip());
    }
  } else if (pdfRequest == 1) {
    // A silent run must not stop for a file name, so the question is asked only in the other
    // cases.
    PDFReportClass pdf;
    ReportPDFRequest r;
    r.orientation = rpt.orientation();
    r.askForFile = !silent;
    if (MakeReportPDF(pdf, pages, PDFFILENAME, pdfRequest, 0, r)) output_ = true;
  }
  PDFRequestFlag = pdfRequest;
  PRINTMOD.MakePDF = pdfRequest;
  if (exportMe == 1) {
    // The flag is set before the export starts.
    EXPORTME = 1;
    output_ = true;
    REPORTEXPORT();
  }
}

// Installs its own output step, runs the report and puts the previous services back. The answer is
// RequestCompleted only if something was printed, written, mailed or exported; a preview merely
// looked at counts as cancelled.
int InvoiceFormatRun::Run() {
  const preview::ReportRunServices saved = preview::reportRunServices();
  preview::ReportRunServices mine = saved.texts ? saved : moduleReportRunServices();
  mine.output = [](preview::ReportRunFrame& run, const std::vector<std::string>& pages) {
    // The cast holds because these services are in place only while this object's own run is going
    // on.
    static_cast<InvoiceFormatRun&>(run).Finish(pages);
  };
  preview::setReportRunServices(mine);
  output_ = false;
  replay_.reset();
  previewUnderKeptNumbers(preview && !silent, [this](bool held) {
    numbersHeld_ = held;
    // A further pass prints the invoices again, so the page ranges of the pass before must go.
    printed_.clear();
    ReportFrame::Run();
    numbersHeld_ = false;
    // True tells that Finish has stored a choice. On a further pass that choice is carried out
    // without showing the preview again.
    return replay_.has_value();
  });
  replay_.reset();
  preview::setReportRunServices(saved);
  GLOBALRESPONSE = output_ ? RequestCompleted : RequestCancelled;
  return static_cast<int>(GLOBALRESPONSE);
}

}  // namespace crv::ar::invprint
