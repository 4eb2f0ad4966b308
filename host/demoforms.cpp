/*
 * Builds seven report layouts as FormFile values, saves them and yields the names by which
 * settings refer to them. A builder starts from formOf, which sets report type, filter and order,
 * then adds bands of positioned labels and fields; demoReportForm picks the builder by report
 * type. writeDemoReportForms walks kSampleForms, saves each layout and then updates the SYSTEMS
 * row through the shared SYS buffer, while demoReportFormKeys walks the same table for the
 * settings file. Field texts are expressions held as strings, so a misspelt column name still
 * compiles. Headings and details repeat the same column positions and have to change together.
 */
#include "host/demoforms.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "host/company.h"
#include "host/settings.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::host {

namespace {

using designer::BandKind;
using designer::FormBand;
using designer::FormFile;
using FormObj = designer::FormObject;
using report::HAlign;

// The forms' file names in the forms folder, named from the company folder (the sessions'
// current folder), so the folder can move.
struct SampleForm {
  // Ties the entry to its builder in demoReportForm and to a ReportForm's procedure in
  // demoReportFormKeys; both compare the exact text, case included.
  std::string_view reportType;
  // The bare file name: saving puts the real folder before it, and namedForm puts the settings'
  // folder before it.
  std::string_view file;
};
// A new row also needs a branch in demoReportForm: a type unknown there gives an empty FormFile,
// and that is what would be passed to save.
constexpr SampleForm kSampleForms[] = {{"PrintARStatementFM", "Statement.frm"},
                                       {"PrintARAgingFM", "Aging.frm"},
                                       {"PrintARCustFM", "Customers.frm"},
                                       {"PrintARJobStatFM", "JobStatus.frm"},
                                       {"PrintARRcptFM", "Receipts.frm"},
                                       {"PrintAIACoverFM", "DrawCover.frm"},
                                       {"PrintAIAContinuationFM", "DrawContinuation.frm"}};

// Gives the name as settings hold it, with a backslash: Aging.frm becomes Forms\Aging.frm. The
// path a form is saved to is built separately, from formsFolder() and a forward slash.
std::string namedForm(std::string_view file) { return "Forms\\" + std::string(file); }

// A column heading over a column of the detail.
struct Heading {
  const char* text;
  // Just the left edge and the width are read. The code that places the headings supplies the
  // vertical position and the height, so the tables leave those two at 0.
  report::Rect at;
  // Has to agree with the field below it, or the heading stands at the opposite side of the column
  // from its values.
  HAlign align = HAlign::Left;
};

// The page header every report form opens with: the company and the report's title, then the
// column headings over a rule.
FormBand pageHeader(const std::string& title, std::initializer_list<Heading> headings) {
  // After kind, name and height come the expression a group breaks on (empty here), the flag that
  // starts a new page, and the objects.
  FormBand b{BandKind::PageHeader, "Page Header", 800, "", false, {}};
  // The company name is a field, filled in when the report prints, while the title is fixed text.
  // They share one line: the name ends at 4500 and the title runs from 4600 to 7500.
  b.objects = {FormObj::field("CompanyName", {0, 0, 4500, 260}, "", true),
               FormObj::label(title, {4600, 0, 2900, 260}, true, HAlign::Right)};
  // A heading ends at 480 + 200 = 680, which keeps it above the rule at 720 and inside the band's
  // height of 800.
  for (const Heading& h : headings)
    b.objects.push_back(FormObj::label(h.text, {h.at.x, 480, h.at.w, 200}, true, h.align));
  b.objects.push_back(FormObj::rule({0, 720, 7500, 0}));
  return b;
}

// A form of `reportType`, named, with the filter and the order it reads its rows in.
FormFile formOf(std::string reportType, std::string reportName, std::string filter, std::string order = {}) {
  // The bands are left empty for the caller to fill. Without an order argument, as for the
  // statement and the draw cover, the form carries an empty order.
  FormFile f;
  f.reportType = std::move(reportType);
  f.reportName = std::move(reportName);
  f.filter = std::move(filter);
  f.order = std::move(order);
  return f;
}

// Does without pageHeader, because its page head carries the customer's address block. The
// newCustomer and foot bands break on the same expression, ARSC:CustomerID, so the aging closes
// the very group whose start forced the new page; changing one expression means changing the
// other.
FormFile statementForm() {
  // The open invoices and the receipts, each with what it still holds.
  FormFile f =
      formOf("PrintARStatementFM", "Harbor Ridge Statement", "ARSI:DetailType = 'ID' OR ARSI:DetailType = 'RD'");

  // The customer's head tops every page of its statement, a second page's too; the customer's
  // group, with nothing of its own to print, starts each statement on a page of its own.
  FormBand head{BandKind::PageHeader, "Customer", 2900, "", false, {}};
  FormBand newCustomer{BandKind::GroupHeader, "NewCustomer", 0, "ARSC:CustomerID", true, {}};
  head.objects = {
      FormObj::field("CompanyName", {0, 0, 4200, 260}, "", true),
      FormObj::field("CompanyLine1", {0, 270, 4200, 200}),
      FormObj::field("CompanyLine2", {0, 470, 4200, 200}),
      FormObj::field("CompanyLine3", {0, 670, 4200, 200}),
      FormObj::label("STATEMENT", {4500, 0, 3000, 300}, true, HAlign::Right),
      FormObj::label("Date:", {4500, 350, 1300, 200}),
      FormObj::field("StatementPrintDate", {5900, 350, 1600, 200}, "@d2", false, HAlign::Right),
      FormObj::label("Account:", {4500, 550, 1300, 200}),
      FormObj::field("ARSC:CustomerID", {5900, 550, 1600, 200}, "@n_8", false, HAlign::Right),
      FormObj::field("ARSC:CustomerName", {0, 1100, 4200, 200}, "", true),
      FormObj::field("ARSC:AddressLine1", {0, 1300, 4200, 200}),
      FormObj::field("ARSC:AddressLine2", {0, 1500, 4200, 200}),
      FormObj::field("ARSC:AddressLine3", {0, 1700, 4200, 200}),
  };
  // Left edges and widths repeat those of the six detail fields: Balance, for example, spans 5800
  // to 7500 in both places.
  const Heading headings[] = {{"Reference", {0, 0, 1500, 0}},
                              {"Date", {1600, 0, 900, 0}, HAlign::Right},
                              {"Due", {2600, 0, 900, 0}, HAlign::Right},
                              {"Job", {3700, 0, 1000, 0}},
                              {"Days", {4800, 0, 600, 0}, HAlign::Right},
                              {"Balance", {5800, 0, 1700, 0}, HAlign::Right}};
  // The headings sit at 2350, clear of the address block that ends at 1900. The rule at 2600 then
  // leaves 300 of the band's 2900 as space before the first item.
  for (const Heading& h : headings) head.objects.push_back(FormObj::label(h.text, {h.at.x, 2350, h.at.w, 200}, true, h.align));
  head.objects.push_back(FormObj::rule({0, 2600, 7500, 0}));

  FormBand detail{BandKind::Detail, "Item", 220, "", false, {}};
  // The filter admits the types ID and RD, so each CHOOSE tests for ID and takes the other case to
  // be a receipt. A third type added to the filter would be labelled a receipt and have its sign
  // turned. An invoice with 250.00 open prints 250.00; a receipt still holding 250.00 prints
  // -250.00.
  detail.objects = {
      FormObj::field("CHOOSE(ARSI:DetailType = 'ID', ARSI:InvoiceNo, 'Receipt ' & ARSI:CheckNumber)",
                     {0, 0, 1500, 200}),
      FormObj::field("CHOOSE(ARSI:DetailType = 'ID', ARSI:InvoiceDate, ARSI:ReceiptDate)", {1600, 0, 900, 200}, "@d2",
                     false, HAlign::Right),
      FormObj::field("ARSI:DueDate", {2600, 0, 900, 200}, "@d2b", false, HAlign::Right),
      FormObj::field("ARSI:JobID", {3700, 0, 1000, 200}),
      FormObj::field("ARSI:DaysPastDue", {4800, 0, 600, 200}, "@n6b", false, HAlign::Right),
      // What a receipt still holds is owed to the customer: it prints as a credit.
      FormObj::field("CHOOSE(ARSI:DetailType = 'ID', ARSI:Balance, 0 - ARSI:Balance)", {5800, 0, 1700, 200}, "@n-15.2",
                     false, HAlign::Right),
  };

  // The aging under the items, the amount due boxed beside it. A cell holds the widest
  // amount a statement adds up, "-999,999,999.99", whole.
  static constexpr const char* kAgingPicture = "@n-15.2";
  FormBand foot{BandKind::GroupFooter, "Aging", 900, "ARSC:CustomerID", false, {}};
  // This first cell has a fixed caption; the four after it take their captions from ARSC fields.
  foot.objects = {FormObj::rule({0, 80, 7500, 0}),
                  FormObj::label("Current", {0, 200, 1100, 200}, true, HAlign::Right),
                  FormObj::field("ARSC:Aging0", {0, 420, 1100, 200}, kAgingPicture, false, HAlign::Right)};
  const char* bands[][2] = {{"ARSC:Aging1Desc", "ARSC:Aging1"},
                            {"ARSC:Aging2Desc", "ARSC:Aging2"},
                            {"ARSC:Aging3Desc", "ARSC:Aging3"},
                            {"ARSC:Aging4Desc", "ARSC:Aging4"}};
  // Cells are 1100 wide and step by 1200, so the four start at 1200, 2400, 3600 and 4800. The last
  // ends at 5900, just before Amount Due at 6100; a fifth would start at 6000 and run into it.
  int32_t x = 1200;
  for (const auto& [caption, amount] : bands) {
    foot.objects.push_back(FormObj::field(caption, {x, 200, 1100, 200}, "", true, HAlign::Right));
    foot.objects.push_back(FormObj::field(amount, {x, 420, 1100, 200}, kAgingPicture, false, HAlign::Right));
    x += 1200;
  }
  foot.objects.push_back(FormObj::label("Amount Due", {6100, 200, 1400, 200}, true, HAlign::Right));
  // One character wider than the aging picture, to make room for the dollar sign beside an amount
  // of the same size.
  foot.objects.push_back(FormObj::field("ARSC:GrandTotal", {6100, 420, 1400, 220}, "@n$-16.2", true, HAlign::Right));
  f.bands = {head, newCustomer, detail, foot};
  return f;
}

// An invoice's line in the two invoice forms: its number and customer, then `date` and its
// amount and open rest in the columns invoiceHeadings() heads.
std::vector<FormObj> invoiceLine(int32_t numberAt, const char* date, int32_t y, bool bold) {
  // The number's width shrinks by its indent, so its column ends at 1100 in both forms: an indent
  // of 0 leaves 1100, one of 300 leaves 800. The open rest is an expression the report works out:
  // 1,000.00 with 400.00 reconciled prints 600.00. The bold flag reaches the number, the customer
  // and the open rest; date and amount stay plain.
  return {FormObj::field("ARI:InvoiceNo", {numberAt, y, 1100 - numberAt, 200}, "", bold),
          FormObj::field("ARC:CustomerName", {1200, y, 3000, 200}, "", bold),
          FormObj::field(date, {4300, y, 900, 200}, "@d2", false, HAlign::Right),
          FormObj::field("ARI:Amount", {5300, y, 1100, 200}, "@n-14.2", false, HAlign::Right),
          FormObj::field("ARI:Amount - ARI:AmountReconciled", {6500, y, 1000, 200}, "@n-14.2", bold, HAlign::Right)};
}

// Repeats the column edges of invoiceLine, except that the first heading starts at 0 even where
// the invoice numbers are indented, since the job's own number stands there.
FormBand invoiceHeadings(const std::string& title, const char* first, const char* second, const char* date) {
  return pageHeader(title, {{first, {0, 0, 1100, 0}},
                            {second, {1200, 0, 3000, 0}},
                            {date, {4300, 0, 900, 0}, HAlign::Right},
                            {"Amount", {5300, 0, 1100, 0}, HAlign::Right},
                            {"Open", {6500, 0, 1000, 0}, HAlign::Right}});
}

FormFile agingForm() {
  // The test is for a rest other than zero, not above zero: an invoice overpaid by 50.00 is listed
  // with -50.00, while one settled to 0.00 drops out.
  FormFile f = formOf("PrintARAgingFM", "Open Invoices with Their Lines",
                      "ARI:Posted = 1 AND ARI:Amount - ARI:AmountReconciled <> 0", "+ARI:CustomerID,+ARI:DueDate");
  // The break is on the invoice's id rather than on a sort field, so two invoices of one customer
  // due on the same day still get separate headers.
  FormBand invoice{BandKind::GroupHeader, "Invoice", 300, "ARI:InvoiceID", false, invoiceLine(0, "ARI:DueDate", 60, true)};
  FormBand line{BandKind::Detail, "Line", 220, "", false, {}};
  // The line's amount is lined up by its right edge: 4300 + 2100 = 6400, the same as 5300 + 1100
  // for the invoice's Amount column above it.
  line.objects = {FormObj::field("ARD:Description", {300, 0, 3900, 200}),
                  FormObj::field("ARD:Amount", {4300, 0, 2100, 200}, "@n-14.2b", false, HAlign::Right)};
  f.bands = {invoiceHeadings("OPEN INVOICES", "Invoice", "Customer / Line", "Due"), invoice, line};
  return f;
}

FormFile customerForm() {
  // Rows are sorted by name but grouped by id, so two customers who share a name are not merged
  // under one header.
  FormFile f = formOf("PrintARCustFM", "Customers and Their Notes", "ARC:Active = 1", "+ARC:CustomerName");
  // The customer on one line, the e-mail under the name; each note under its date and heading.
  FormBand customer{BandKind::GroupHeader, "Customer", 520, "ARC:CustomerID", false, {}};
  customer.objects = {
      FormObj::field("ARC:CustomerID", {0, 60, 600, 200}, "@n_6", false, HAlign::Right),
      FormObj::field("ARC:CustomerName", {700, 60, 4400, 200}, "", true),
      FormObj::field("ARC:Phone", {5200, 60, 2300, 200}),
      FormObj::field("ARC:Email", {700, 280, 4400, 200}),
  };
  FormBand note{BandKind::Detail, "Note", 460, "", false, {}};
  // The date starts at 700, under the customer's name, and the heading and text share the left
  // edge 1700. The text ends at 420, inside the band's 460.
  note.objects = {FormObj::field("NOTE:Date", {700, 0, 900, 200}, "@d2b"),
                  FormObj::field("NOTE:Heading", {1700, 0, 5800, 200}, "", true),
                  FormObj::field("NOTE:Note", {1700, 220, 5800, 200})};
  f.bands = {pageHeader("CUSTOMERS", {{"No.", {0, 0, 600, 0}, HAlign::Right},
                                      {"Customer, E-mail and Notes", {700, 0, 4400, 0}},
                                      {"Phone", {5200, 0, 2300, 0}}}),
             customer, note};
  return f;
}

FormFile jobStatusForm() {
  // Sorting by job first keeps a job's invoices together. The group breaks whenever the job
  // changes from one row to the next, so another leading sort field could print the same job's
  // header several times. Invoices with a blank job are left out.
  FormFile f =
      formOf("PrintARJobStatFM", "Invoices by Job", "ARI:Posted = 1 AND ARI:JobID <> ''", "+ARI:JobID,+ARI:InvoiceDate");
  FormBand job{BandKind::GroupHeader, "Job", 360, "ARI:JobID", false, {}};
  job.objects = {FormObj::field("ARI:JobID", {0, 80, 1100, 200}, "", true),
                 FormObj::field("JCH:JobName", {1200, 80, 3800, 200}, "", true),
                 FormObj::label("Contract:", {5100, 80, 900, 200}, false, HAlign::Right),
                 FormObj::field("JCH:CurrentContract", {6100, 80, 1400, 200}, "@n-14.2", false, HAlign::Right)};
  // Here the invoice is the detail, not the group as in agingForm: the number is indented by 300
  // under its job, and plain type leaves the bold to the job's header.
  FormBand invoice{BandKind::Detail, "Invoice", 220, "", false, invoiceLine(300, "ARI:InvoiceDate", 0, false)};
  f.bands = {invoiceHeadings("INVOICES BY JOB", "Job / Invoice", "Customer", "Date"), job, invoice};
  return f;
}

FormFile receiptForm() {
  FormFile f =
      formOf("PrintARRcptFM", "Receipts and What They Paid", "ARR:Posted = 1", "+ARR:ReceiptDate,+ARR:ReceiptNumber");
  // Receipts are sorted by date and then number, so breaking on the number gives several receipts
  // of one day a header each.
  FormBand receipt{BandKind::GroupHeader, "Receipt", 300, "ARR:ReceiptNumber", false, {}};
  receipt.objects = {
      FormObj::field("ARR:ReceiptDate", {0, 60, 900, 200}, "@d2", true, HAlign::Right),
      FormObj::field("ARC:CustomerName", {1000, 60, 3200, 200}, "", true),
      FormObj::field("ARR:CheckNumber", {4300, 60, 1100, 200}),
      FormObj::field("ARR:Amount", {6000, 60, 1500, 200}, "@n-14.2", true, HAlign::Right),
  };
  FormBand applied{BandKind::Detail, "Applied", 220, "", false, {}};
  // The paid amount ends at 4300 + 1500 = 5800, the right edge of the Paid heading (5000 + 800).
  applied.objects = {FormObj::field("ARI:InvoiceNo", {1300, 0, 1100, 200}),
                     FormObj::field("ARI:InvoiceDate", {2500, 0, 900, 200}, "@d2b", false, HAlign::Right),
                     FormObj::field("ARIR:AmountReceived", {4300, 0, 1500, 200}, "@n-14.2b", false, HAlign::Right)};
  // Check is 700 wide here although the number below it takes 1100, because the Paid heading
  // begins at 5000 on the same line.
  f.bands = {pageHeader("RECEIPTS", {{"Date", {0, 0, 900, 0}, HAlign::Right},
                                     {"Customer / Invoice", {1000, 0, 3200, 0}},
                                     {"Check", {4300, 0, 700, 0}},
                                     {"Paid", {5000, 0, 800, 0}, HAlign::Right},
                                     {"Amount", {6000, 0, 1500, 0}, HAlign::Right}}),
             receipt, applied};
  return f;
}

// The cover of a draw's application: who it is from and to, the project and the period, then
// the application's lines with the payment due boxed under them. The draw form names the job.
FormFile drawCoverForm() {
  // CLIP drops trailing blanks on both sides, so a padded job id still matches. The filter picks
  // out the job named by JobFilter, and no order is set.
  FormFile f = formOf("PrintAIACoverFM", "Application for Payment Cover", "CLIP(JCH:JobID) = CLIP(JobFilter)");
  // A single detail band holds the whole cover, heading included, so the form has no page header
  // and prints one cover for each row the filter lets through.
  FormBand cover{BandKind::Detail, "Cover", 9000, "", false, {}};
  // In the city line CLIP removes the padding before the comma, giving for example "Tacoma, WA
  // 98422".
  cover.objects = {
      FormObj::field("CompanyName", {0, 0, 4500, 260}, "", true),
      FormObj::field("CompanyAddress1", {0, 280, 4500, 200}),
      FormObj::field("CompanyAddress2", {0, 480, 4500, 200}),
      FormObj::field("CompanyAddress3", {0, 680, 4500, 200}),
      FormObj::label("APPLICATION FOR PAYMENT", {4600, 0, 2900, 260}, true, HAlign::Right),
      FormObj::label("Application No.:", {4600, 330, 1500, 200}),
      FormObj::field("AppNo", {6200, 330, 1300, 200}, "", true, HAlign::Right),
      FormObj::label("Application Date:", {4600, 530, 1500, 200}),
      FormObj::field("ApplicationDate", {6200, 530, 1300, 200}, "@d2b", false, HAlign::Right),
      FormObj::label("Period To:", {4600, 730, 1500, 200}),
      FormObj::field("PeriodTo", {6200, 730, 1300, 200}, "@d2b", false, HAlign::Right),
      FormObj::rule({0, 1000, 7500, 0}),
      FormObj::label("To Owner:", {0, 1150, 1200, 200}, true),
      FormObj::field("ARC:CustomerName", {1300, 1150, 2400, 200}),
      FormObj::field("CustomerAddress1", {1300, 1350, 2400, 200}),
      FormObj::field("CustomerAddress2", {1300, 1550, 2400, 200}),
      FormObj::field("CustomerAddress3", {1300, 1750, 2400, 200}),
      FormObj::label("Project:", {3900, 1150, 1000, 200}, true),
      FormObj::field("JCH:JobID", {5000, 1150, 2500, 200}),
      FormObj::field("JCH:JobName", {5000, 1350, 2500, 200}),
      FormObj::field("JCH:Address", {5000, 1550, 2500, 200}),
      FormObj::field("CLIP(JCH:City) & ', ' & JCH:State & '  ' & JCH:Zip", {5000, 1750, 2500, 200}),
      FormObj::label("Architect:", {3900, 2000, 1000, 200}, true),
      FormObj::field("JCH:ArchitectName", {5000, 2000, 2500, 200}),
      FormObj::label("Project No.:", {3900, 2200, 1000, 200}),
      FormObj::field("ProjectNumber", {5000, 2200, 2500, 200}),
      FormObj::rule({0, 2500, 7500, 0}),
  };
  struct Line {
    const char* caption;
    const char* value;
  };
  const Line lines[] = {
      {"1. Original Contract Sum", "OriginalContractSum"},
      {"2. Net Change by Change Orders", "NetChangeByChangeOrders"},
      {"3. Contract Sum to Date (Line 1 + Line 2)", "ContractSumToDate"},
      {"4. Total Completed and Stored to Date", "TotalCompletedAndStoredToDate"},
      {"5. Total Retainage", "TotalRetainage"},
      {"6. Total Earned Less Retainage", "TotalEarnedLessRetainage"},
      {"7. Less Previous Certificates for Payment", "LessPreviousCertificates"},
      {"8. Current Payment Due", "CurrentPaymentDue"},
      {"9. Balance to Finish, Including Retainage", "BalanceToFinishPlusRetainage"},
  };
  int32_t y = 2700;
  for (const Line& l : lines) {
    const bool due = std::string_view(l.value) == "CurrentPaymentDue";
    cover.objects.push_back(FormObj::label(l.caption, {0, y, 5000, 200}, due));
    cover.objects.push_back(FormObj::field(l.value, {5200, y, 2300, 200}, "@n$-18.2", due, HAlign::Right));
    y += 320;
  }
  // By now y has moved past the ninth line, to 2700 + 9 * 320 = 5580, so the rule lies under the
  // amounts column.
  cover.objects.push_back(FormObj::rule({5200, y, 2300, 0}));
  f.bands = {cover};
  return f;
}

// The continuation sheet of every open draw job: each job's phases under its number and name,
// each phase with its scheduled value and what is completed and stored to date, in amount and
// in percent; a job starts a page of its own.
FormFile drawContinuationForm() {
  // The job is the first sort field because the group below breaks on it; SortID and RecordID then
  // settle the order of phases within the job.
  FormFile f = formOf("PrintAIAContinuationFM", "Draw Continuation Sheet", "JCH:BillingType = 'A' AND JCH:Closed = 0",
                      "+JCP:JobID,+JCP:SortID,+JCP:RecordID");
  // The true is the new-page flag, which newCustomer in the statement sets as well.
  FormBand job{BandKind::GroupHeader, "Job", 400, "JCP:JobID", true, {}};
  job.objects = {FormObj::field("JCH:JobID", {0, 80, 700, 220}, "", true),
                 FormObj::field("JCH:JobName", {800, 80, 6700, 220}, "", true)};
  FormBand phase{BandKind::Detail, "Phase", 220, "", false, {}};
  phase.objects = {
      FormObj::field("JCP:PhaseNumber", {0, 0, 600, 200}, "@n_5b", false, HAlign::Right),
      FormObj::field("PhaseDescription", {800, 0, 2800, 200}),
      FormObj::field("JCP:ContractAmount", {3700, 0, 1400, 200}, "@n-14.2b", false, HAlign::Right),
      FormObj::field("BilledToDate", {5200, 0, 1400, 200}, "@n-14.2b", false, HAlign::Right),
      FormObj::field("PercentComplete", {6700, 0, 800, 200}, "@n-7.2b", false, HAlign::Right),
  };
  // Each heading repeats the left edge, width and alignment of its phase field: Scheduled Value,
  // for example, spans 3700 to 5100 in both.
  f.bands = {pageHeader("CONTINUATION SHEET", {{"Phase", {0, 0, 600, 0}, HAlign::Right},
                                               {"Description of Work", {800, 0, 2800, 0}},
                                               {"Scheduled Value", {3700, 0, 1400, 0}, HAlign::Right},
                                               {"Billed to Date", {5200, 0, 1400, 0}, HAlign::Right},
                                               {"%", {6700, 0, 800, 0}, HAlign::Right}}),
             job, phase};
  return f;
}

}  // namespace

// The file name has to equal the one in the PrintAIACoverFM row of kSampleForms, since the form is
// saved under that one.
std::string demoDrawCoverForm() { return namedForm("DrawCover.frm"); }

// Builds a fresh form on each call. A type that matches none of the branches gives an empty
// FormFile rather than an error, so a caller has to pass a known type.
designer::FormFile demoReportForm(std::string_view reportType) {
  if (reportType == "PrintAIACoverFM") return drawCoverForm();
  if (reportType == "PrintAIAContinuationFM") return drawContinuationForm();
  if (reportType == "PrintARStatementFM") return statementForm();
  if (reportType == "PrintARAgingFM") return agingForm();
  if (reportType == "PrintARCustFM") return customerForm();
  if (reportType == "PrintARJobStatFM") return jobStatusForm();
  if (reportType == "PrintARRcptFM") return receiptForm();
  return {};
}

// Saves the forms before touching the row, so the settings are not pointed at a statement form
// that failed to save. The files lie outside the database transaction: rolling it back restores
// the row but leaves files already written in the folder.
void writeDemoReportForms() {
  const std::string folder = designer::formsFolder();
  if (folder.empty()) throw HostError("The sample company could not be written: the forms folder");
  for (const SampleForm& s : kSampleForms) {
    std::string why;
    if (!demoReportForm(s.reportType).save(folder + "/" + std::string(s.file), &why))
      throw HostError("The sample company could not be written: a designed form (" + why + ")");
  }
  // Starts at the beginning of the record-id order, so that NEXT reads the first settings row into
  // SYS. That read has to come before the PUT, which writes the buffer back: the other settings
  // keep their values because the row was loaded first.
  db::SET(SYS.KEYRECORDID);
  if (!db::NEXT(SYSTEMS)) throw HostError("The sample company could not be written: company settings");
  SYS.StatementDesignerFile = namedForm("Statement.frm");
  if (!db::PUT(SYSTEMS)) throw HostError("The sample company could not be written: company settings: " + ERROR());
}

// Pairs a settings key with a form name wherever a menu report's procedure equals a sample's
// report type: the entry for PrintARAgingFM gives its key with Forms\Aging.frm. Samples with no
// such entry are skipped, and the result follows the order of reportForms(). initCompany's
// settings writer appends these pairs to the suite's section when it makes the sample.
std::vector<std::pair<std::string, std::string>> demoReportFormKeys() {
  std::vector<std::pair<std::string, std::string>> keys;
  for (const ReportForm& r : reportForms())
    for (const SampleForm& s : kSampleForms)
      if (s.reportType == r.procedure) keys.emplace_back(std::string(r.key), namedForm(s.file));
  return keys;
}

}  // namespace crv::host
