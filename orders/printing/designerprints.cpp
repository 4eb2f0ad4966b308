// The designer prints of orders and quotes: one print over four work-file views, told apart
// by the report type their forms must carry and by the catalogue of names the designer offers.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orders/printing/designerprints.h"
#include "orders/printing/documentrun.h"
#include "platform/report/layout.h"
#include "orders/printing/printprocs.h"
#include "orders/printing/workfiles.h"
#include "frame/pdf/reportpdf.h"
#include "frame/userfiles.h"
#include "platform/components/designer/runtimereport.h"
#include "platform/components/preview/printpreview.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orpdet.h"
#include "platform/suite/crvdata/or/orphead.h"
#include "platform/suite/crvdata/or/orqpdet.h"
#include "platform/suite/crvdata/or/orqphead.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace FRB = designer::FRB;

namespace {

// One field a form may use. The same entry serves twice: entries() offers it in the designer's
// catalogue, and bindMember binds its name for printing, so the name must be one that lookupName
// can resolve.
struct F {
  const char* name;
  const char* picture;
  const char* caption = nullptr;  // none: made from the name
};

const F kOrderHead[] = {
    {"ORPH:Notes", "@s255"}, {"ORPH:OrderID", "@n13"}, {"ORPH:OrderNumber", "@s20"}, {"ORPH:CustomerID", "@n13"},
    {"ORPH:CustName", "@s50"}, {"ORPH:CustAdd1", "@s50"}, {"ORPH:CustAdd2", "@s50"}, {"ORPH:CustCity", "@s20"},
    {"ORPH:CustState", "@s2"}, {"ORPH:CustZip", "@s10"}, {"ORPH:AddressLine1", "@s50"}, {"ORPH:AddressLine2", "@s50"},
    {"ORPH:AddressLine3", "@s50"}, {"ORPH:AddressLine4", "@s50"}, {"ORPH:CustPhone", "@s20"}, {"ORPH:CustFax", "@s20"},
    {"ORPH:CustEmail", "@s60"}, {"ORPH:ShipToSame", "@n3"}, {"ORPH:ShipToName", "@s50"}, {"ORPH:ShipToAdd1", "@s50"},
    {"ORPH:ShipToAdd2", "@s50"}, {"ORPH:ShipToCity", "@s20"}, {"ORPH:ShipToState", "@s2"}, {"ORPH:ShipToZip", "@s10"},
    {"ORPH:ShipToLine1", "@s50"}, {"ORPH:ShipToLine2", "@s50"}, {"ORPH:ShipToLine3", "@s50"}, {"ORPH:ShipToLine4", "@s50"},
    {"ORPH:Type", "@n3"}, {"ORPH:Status", "@n3"}, {"ORPH:Billed", "@n3"}, {"ORPH:OrderDate", "@d17"},
    {"ORPH:OrderRequiredDate", "@d17"}, {"ORPH:OrderReleaseDate", "@d17"}, {"ORPH:Description", "@s200"},
    {"ORPH:Probability", "@n3"}, {"ORPH:ShipVia", "@s20"}, {"ORPH:FOB", "@s20"}, {"ORPH:Terms", "@s20"},
    {"ORPH:SalesRep", "@s50"}, {"ORPH:PurchaseOrder", "@s20"}, {"ORPH:OrderSubtotal", "@n-21.2"}, {"ORPH:Taxable", "@n3"},
    {"ORPH:TaxPercent", "@n8.4"}, {"ORPH:TaxCode", "@s10"}, {"ORPH:Tax", "@n-21.2"}, {"ORPH:Shipping", "@n-21.2"},
    {"ORPH:Other", "@n-21.2"}, {"ORPH:Amount", "@n-21.2"}, {"ORPH:PONumber", "@s20"}, {"ORPH:UserID", "@s3"},
};
// Order matters at the end: the sales order takes only the first 21 entries, up to TextFlag, and
// so leaves out Subtotal and SuppressPrint. A field added before those two shifts the cut.
const F kOrderLines[] = {
    {"ORPD:Text", "@s255"}, {"ORPD:DetailID", "@n13"}, {"ORPD:OrderID", "@n13"}, {"ORPD:Type", "@s20"},
    {"ORPD:ItemID", "@s15"}, {"ORPD:Date", "@d17"}, {"ORPD:Description", "@s60"}, {"ORPD:Quantity", "@n10.2"},
    {"ORPD:UnitPrice", "@n16.5"}, {"ORPD:UnitName", "@s8"}, {"ORPD:Amount", "@n-21.2"}, {"ORPD:Discount", "@n-21.2"},
    {"ORPD:Taxable", "@n3"}, {"ORPD:LocationID", "@s10"}, {"ORPD:BinID", "@s10"}, {"ORPD:Status", "@n3"},
    {"ORPD:Backorder", "@n3"}, {"ORPD:SerialID", "@n13"}, {"ORPD:RelieveInventory", "@n3"}, {"ORPD:SequenceNo", "@n13"},
    {"ORPD:TextFlag", "@n3"}, {"ORPD:Subtotal", "@n3"}, {"ORPD:SuppressPrint", "@n3"},
};
const F kQuoteHead[] = {
    {"ORQPH:Notes", "@s255"}, {"ORQPH:QuoteID", "@n13"}, {"ORQPH:QuoteNumber", "@s20"}, {"ORQPH:CustomerID", "@n13"},
    {"ORQPH:CustName", "@s50"}, {"ORQPH:CustAdd1", "@s50"}, {"ORQPH:CustAdd2", "@s50"}, {"ORQPH:CustCity", "@s20"},
    {"ORQPH:CustState", "@s2"}, {"ORQPH:CustZip", "@s10"}, {"ORQPH:AddressLine1", "@s50"}, {"ORQPH:AddressLine2", "@s50"},
    {"ORQPH:AddressLine3", "@s50"}, {"ORQPH:AddressLine4", "@s50"}, {"ORQPH:CustPhone", "@s20"}, {"ORQPH:CustFax", "@s20"},
    {"ORQPH:CustEmail", "@s60"}, {"ORQPH:ShipToSame", "@n3"}, {"ORQPH:ShipToName", "@s50"}, {"ORQPH:ShipToAdd1", "@s50"},
    {"ORQPH:ShipToAdd2", "@s50"}, {"ORQPH:ShipToCity", "@s20"}, {"ORQPH:ShipToState", "@s2"}, {"ORQPH:ShipToZip", "@s10"},
    {"ORQPH:ShipToLine1", "@s50"}, {"ORQPH:ShipToLine2", "@s50"}, {"ORQPH:ShipToLine3", "@s50"},
    {"ORQPH:ShipToLine4", "@s50"}, {"ORQPH:Type", "@n3"}, {"ORQPH:Status", "@n3"}, {"ORQPH:QuoteDate", "@d17"},
    {"ORQPH:QuoteRequiredDate", "@d17"}, {"ORQPH:QuoteExpirationDate", "@d17"}, {"ORQPH:Description", "@s200"},
    {"ORQPH:Probability", "@n3"}, {"ORQPH:ShipVia", "@s20"}, {"ORQPH:FOB", "@s20"}, {"ORQPH:Terms", "@s20"},
    {"ORQPH:SalesRep", "@s50"}, {"ORQPH:PurchaseOrder", "@s20"}, {"ORQPH:QuoteSubtotal", "@n-21.2"},
    {"ORQPH:Taxable", "@n3"}, {"ORQPH:TaxPercent", "@n8.4"}, {"ORQPH:TaxCode", "@s10"}, {"ORQPH:Tax", "@n-21.2"},
    {"ORQPH:Shipping", "@n-21.2"}, {"ORQPH:Other", "@n-21.2"}, {"ORQPH:Amount", "@n-21.2"}, {"ORQPH:UserID", "@s3"},
};
// Quantity, price and amount have names of their own here, and the price is offered with two
// decimals where the order lines have five.
const F kQuoteLines[] = {
    {"ORQPD:Text", "@s255"}, {"ORQPD:DetailID", "@n13"}, {"ORQPD:QuoteID", "@n13"}, {"ORQPD:Type", "@s20"},
    {"ORQPD:ItemID", "@s15"}, {"ORQPD:Date", "@d17"}, {"ORQPD:Description", "@s60"},
    {"ORQPD:QuoteQuantity", "@n10.2"}, {"ORQPD:QuoteUnitPrice", "@n10.2"}, {"ORQPD:QuoteAmount", "@n-21.2"},
    {"ORQPD:UnitName", "@s8"}, {"ORQPD:Discount", "@n-21.2"}, {"ORQPD:Taxable", "@n3"}, {"ORQPD:LocationID", "@s10"},
    {"ORQPD:BinID", "@s10"}, {"ORQPD:Status", "@n3"}, {"ORQPD:SequenceNo", "@n13"}, {"ORQPD:TextFlag", "@n3"},
};
const F kShortCustomer[] = {
    {"ARC:CustomerName", "@s50"}, {"ARC:Address", "@s50"}, {"ARC:Address2", "@s50"}, {"ARC:City", "@s30"},
    {"ARC:State", "@s2"}, {"ARC:Zip", "@s10"}, {"ARC:Phone", "@s20", "Phone Number"}, {"ARC:Fax", "@s20", "Fax Number"},
    {"ARC:Email", "@s60"}, {"ARC:WebSite", "@s40"}, {"ARC:Contact", "@s40"},
};
// Captions are given where the one made from the name would not do: UD1 would come out as "UD 1"
// instead of "User Defined Field 1".
const F kLongCustomer[] = {
    {"ARC:CustomerID", "@n_5"}, {"ARC:OneTimeCustomer", "@n3"}, {"ARC:CustomerName", "@s50"}, {"ARC:Address", "@s50"},
    {"ARC:Address2", "@s50"}, {"ARC:City", "@s30"}, {"ARC:State", "@s2"}, {"ARC:Zip", "@s10"},
    {"ARC:Phone", "@s20", "Phone Number"}, {"ARC:Fax", "@s20", "Fax Number"}, {"ARC:Email", "@s60"},
    {"ARC:WebSite", "@s40"}, {"ARC:Contact", "@s40"}, {"ARC:Type", "@s1"}, {"ARC:Active", "@n3"},
    {"ARC:TaxRate", "@n10.3"}, {"ARC:TaxRate2", "@n10.3"}, {"ARC:TaxRate3", "@n10.3"}, {"ARC:TaxDesc", "@s25"},
    {"ARC:TaxDesc2", "@s25"}, {"ARC:TaxDesc3", "@s25"}, {"ARC:CurrentBalance", "@n14.2"},
    {"ARC:AmountLastPayment", "@n14.2"}, {"ARC:DateLastPayment", "@d17"}, {"ARC:DueTerms", "@s20"},
    {"ARC:DueType", "@s1"}, {"ARC:DueDays", "@n2"}, {"ARC:DiscountTerms", "@s20"}, {"ARC:DiscountType", "@s1"},
    {"ARC:DiscountDays", "@n2"}, {"ARC:DiscountRate", "@n5.2"}, {"ARC:FinanceCharge", "@n-7.2"},
    {"ARC:CreditLimit", "@n-21.2"}, {"ARC:QualifierField", "@s10"}, {"ARC:PriceLevel", "@n3"},
    {"ARC:Comment1", "@s30"}, {"ARC:Comment2", "@s30"}, {"ARC:Aging0", "@n3"}, {"ARC:Aging1", "@n3"},
    {"ARC:Aging2", "@n3"}, {"ARC:Aging3", "@n3"}, {"ARC:Aging4", "@n3"}, {"ARC:Aging5", "@n3"},
    {"ARC:UD1", "@s40", "User Defined Field 1"}, {"ARC:UD2", "@s40", "User Defined Field 2"},
    {"ARC:UD3", "@s40", "User Defined Field 3"}, {"ARC:UD4", "@s40", "User Defined Field 4"},
    {"ARC:UD5", "@s40", "User Defined Field 5"}, {"ARC:UD6", "@s40", "User Defined Field 6"},
    {"ARC:UD7", "@s40", "User Defined Field 7"}, {"ARC:UD8", "@s40", "User Defined Field 8"},
    {"ARC:UD9", "@s40", "User Defined Field 9"}, {"ARC:UD10", "@s40", "User Defined Field 10"},
    {"ARC:ShipToName", "@s40"}, {"ARC:ShipToAddress1", "@s40"}, {"ARC:ShipToAddress2", "@s40"},
    {"ARC:ShipToCity", "@s25"}, {"ARC:ShipToState", "@s2"}, {"ARC:ShipToZip", "@s10"}, {"ARC:TaxCode", "@s10"},
    {"ARC:CurrentFinanceCharge", "@n-21.2"}, {"ARC:NonTaxPermit", "@s20"}, {"ARC:NonTaxPermitExpires", "@d1b"},
    {"ARC:YTDSales", "@n-21.2"}, {"ARC:PYSales", "@n-21.2"},
};
// A caption is required in this table, because designerCatalogue turns it into a string without
// testing for null. The names must match the ones bindMember binds by hand.
const F kValues[] = {
    {"CompanyName", "@s50", "Company Name"},     {"CompanyLine1", "@s50", "Company Line 1"},
    {"CompanyLine2", "@s50", "Company Line 2"},  {"CompanyLine3", "@s50", "Company Line 3"},
    {"CompanyLine4", "@s50", "Company Line 4"},  {"UserID", "@s3", "User ID"},
};

// Copies the first n entries, or the whole table when n is left out. n is not checked and must not
// exceed N.
template <std::size_t N>
std::vector<F> all(const F (&a)[N], std::size_t n = N) {
  return std::vector<F>(a, a + n);
}

// Describes one of the four prints. The engine, the bindings and the catalogue all work from it,
// which keeps the joined tables and the offered fields in step.
struct Member {
  DesignerKind kind;
  // The report type a form must carry; runMember refuses to print one that differs.
  const char* type;
  bool quote;
  bool customerFirst;  // the customer table before the lines (the sales order)
  std::vector<F> head, lines, customer;
  // Used for the PDF's file name. The price quote leaves the switch and is answered by the last
  // return, so each path gives a value.
  orderprint::DocumentNames names() const {
    switch (kind) {
      case DesignerKind::SalesOrder: return orderprint::salesOrderNames();
      case DesignerKind::PickTicket: return orderprint::pickTicketNames();
      case DesignerKind::PackSlip: return orderprint::packingSlipNames();
      case DesignerKind::PriceQuote: break;
    }
    return orderprint::priceQuoteNames();
  }
};

// Builds a fresh Member with its own copies of the field lists. The values follow the order in
// which Member declares its fields, so a new field there means changing the returns here.
Member memberOf(DesignerKind k) {
  switch (k) {
    case DesignerKind::SalesOrder:
      return {k, "PrintSalesOrderFM", false, true, all(kOrderHead), all(kOrderLines, 21), all(kLongCustomer)};
    case DesignerKind::PickTicket:
      return {k, "PrintSOPickTicketFM", false, false, all(kOrderHead), all(kOrderLines), all(kShortCustomer)};
    case DesignerKind::PackSlip:
      return {k, "PrintSOPackSlipFM", false, false, all(kOrderHead), all(kOrderLines), all(kShortCustomer)};
    case DesignerKind::PriceQuote:
      break;
  }
  return {k, "PrintPriceQuoteFM", true, false, all(kQuoteHead), all(kQuoteLines), all(kLongCustomer)};
}

// Appends one catalogue entry per field, as caption, 5, level, name and picture. ORPH:OrderID at
// level 2 becomes "Order ID|5|2|ORPH:OrderID|@n13|".
void entries(std::string& out, const std::vector<F>& fields, int level) {
  for (const F& f : fields)
    out += (f.caption ? std::string(f.caption) : designerCaption(f.name)) + "|5|" + std::to_string(level) + "|" + f.name +
           "|" + f.picture + "|";
}

// ---- the engine -----------------------------------------------------------------------------

class FormEngine : public designer::CRuntimeReport {
 public:
  // Keeps a reference to the Member, not a copy, so the Member has to outlive the engine.
  // runMember declares it first for that reason.
  explicit FormEngine(const Member& m) : m_(m), view_(m.quote ? ORQPHEAD : ORPHEAD) {}

  // Joins lines and customer to the document head, limits the view to the user, then sets the
  // order and prepares the form's filter. The filter is not given to the view; NextRecord applies
  // it record by record.
  bool OpenView() override {
    if (m_.quote) {
      if (m_.customerFirst) view_.join(ARCUST, ARC.KEYCUSTOMERID, {ORQPH.CustomerID});
      view_.join(ORQPDET, ORQPD.KEYQUOTEID, {ORQPH.UserID, ORQPH.QuoteID});
      if (!m_.customerFirst) view_.join(ARCUST, ARC.KEYCUSTOMERID, {ORQPH.CustomerID});
      // The printing user's documents only, whatever the form's filter says.
      view_.addRange(ORQPH.UserID, db::Bound(USERID.clip()));
      // The form's own order is tried first. When it is empty or setOrder refuses it, the
      // documents come by their ID key.
      if (Order.empty() || !view_.setOrder(Order)) view_.setOrder(ORQPH.KEYQUOTEID);
    } else {
      if (m_.customerFirst) view_.join(ARCUST, ARC.KEYCUSTOMERID, {ORPH.CustomerID});
      view_.join(ORPDET, ORPD.KEYORDERID, {ORPH.UserID, ORPH.OrderID});
      if (!m_.customerFirst) view_.join(ARCUST, ARC.KEYCUSTOMERID, {ORPH.CustomerID});
      view_.addRange(ORPH.UserID, db::Bound(USERID.clip()));
      if (Order.empty() || !view_.setOrder(Order)) view_.setOrder(ORPH.KEYORDERID);
    }
    std::string filter = Filter;
    // A leading "=" means the text is itself an expression whose result is the filter:
    // ='ORPH:Status = ' & 1 yields ORPH:Status = 1, which is then parsed like a filter written out
    // directly.
    if (!filter.empty() && filter.front() == '=') {
      std::string result = EVALUATE(filter.substr(1));
      if (ERRORCODE() != 0) {
        ui::MESSAGE(ERROR() + ":|" + result, "", ui::ICON::Hand);
        // A condition that is never true, so a filter that fails to evaluate prints nothing rather
        // than every document of the user.
        result = "0 = 1";
      }
      filter = result;
    }
    // Without a filter this stays a default Expression; NextRecord applies filter_ only when its
    // ok() holds.
    filter_ = filter.empty() ? Expression() : parseExpression(filter);
    if (!filter.empty() && !filter_.ok()) {
      ui::MESSAGE("The form's filter is not an expression:|" + filter, "", ui::ICON::Hand);
      filter_ = parseExpression("0 = 1");
    }
    return view_.open();
  }
  // Answers 0 with the next accepted record in the global buffers, or a nonzero code when there is
  // none left.
  int NextRecord() override {
    while (view_.next()) {
      if (filter_.ok() && !evaluateFilter(filter_)) continue;
      const std::string number = m_.quote ? ORQPH.QuoteNumber.clip() : ORPH.OrderNumber.clip();
      // The view gives a row for each line, so a document's number keeps coming back and is stored
      // once. Two orders with three and two lines give five records but two numbers.
      if (std::find(numbers_.begin(), numbers_.end(), number) == numbers_.end()) numbers_.push_back(number);
      return 0;
    }
    // When the view ends without an error, 33 takes the place of 0, because 0 would tell the
    // caller that a record was read.
    const int code = ERRORCODE() == 0 ? 33 : ERRORCODE();
    // Reached at the end of a normal print too, so the message depends on no record having been
    // read at all.
    if (RecordsRead() == 0)
      ui::MESSAGE(ReportName + "\r\n\r\n" + designer::NLS("NoRecordsFound", "Message", "", "No records found!"),
                  designer::NLS("NoRecordsFound", "Caption", "", "Report"), ui::ICON::Hand);
    return code;
  }
  void CloseView() override { view_.close(); }
  void SaveRecord() override {
    // The order of these two steps matters: the last snapshot moves to previous_ before the
    // buffers are taken. After saving records A and B, RestorePrevious puts back A and
    // RestoreRecord puts back B.
    previous_ = current_;
    take(current_);
  }
  void RestoreRecord() override { put(current_); }
  void RestorePrevious() override { put(previous_); }

  void Preview(std::vector<std::string>& pages) override {
    if (pages.empty()) {
      ui::MESSAGE("Nothing to Preview.", "NOTE...", ui::ICON::Exclamation);
      return;
    }
    // Set before the preview opens; the printing below reads the number of copies back from the
    // report.
    EngineReport().copies = Copies;
    preview::PreviewOptions options;
    options.zoom = 100;
    options.zoomFlags = preview::previewZoomFlags(GLO.PREVIEWZOOM);
    options.iniFile = "CPCSRPTS.INI";
    // The preview's button reports through this variable, which is why its address is passed. It
    // is tested apart from the print answer, so one preview can lead to both paper and a PDF.
    Byte pdf = 0;
    options.pdfButton = preview::PreviewButton{"Generate PDF File", "pdf.ico", &pdf};
    GLOBALRESPONSE = preview::PRINTPREVIEW(pages, EngineReport(), options);
    if (GLOBALRESPONSE == 1) {
      // HANDLECOPIES works on a copy of the list, so the PDF below is still made from the pages as
      // they were previewed.
      std::vector<std::string> list = pages;
      preview::HANDLECOPIES(list, EngineReport().copies, EngineReport().collate);
      printed_ = preview::FlushPreview(list, EngineReport());
    }
    if (pdf == 1) {
      // As the standard forms' PDF: the document's name (one document's with its number) in
      // the user's own folder, then the question whether to view it.
      PDFFILENAME = m_.names().pdfOf(numbers_);
      PDFReportClass writer;
      ReportPDFRequest request;
      request.orientation = EngineReport().orientation();
      // A PDF that was made counts as printed as well, so runMember answers RequestCompleted even
      // when nothing went to the printer.
      if (MakeReportPDF(writer, pages, PDFFILENAME, pdf, 0, request)) printed_ = true;
    }
  }
  bool printed() const { return printed_; }

 private:
  // Holds the values a form's fields can be bound to, for orders and quotes alike. A value newly
  // bound in bindMember needs a place here and in both take and put, or restoring a record would
  // leave it at its latest state.
  struct Snap {
    ORPHEAD_Rec oh{};
    ORPDET_Rec od{};
    ORQPHEAD_Rec qh{};
    ORQPDET_Rec qd{};
    ARCUST_Rec c{};
    Str<50> v[5];
    Str<3> user;
  };
  static void take(Snap& s) {
    s.oh = ORPH, s.od = ORPD, s.qh = ORQPH, s.qd = ORQPD, s.c = ARC;
    s.v[0] = orderprint::CompanyName, s.v[1] = orderprint::CompanyLine1, s.v[2] = orderprint::CompanyLine2;
    s.v[3] = orderprint::CompanyLine3, s.v[4] = orderprint::CompanyLine4;
    s.user = USERID;
  }
  // The mirror of take: the five company lines must keep the same positions in v, or they would
  // come back exchanged.
  static void put(const Snap& s) {
    ORPH = s.oh, ORPD = s.od, ORQPH = s.qh, ORQPD = s.qd, ARC = s.c;
    orderprint::CompanyName = s.v[0], orderprint::CompanyLine1 = s.v[1], orderprint::CompanyLine2 = s.v[2];
    orderprint::CompanyLine3 = s.v[3], orderprint::CompanyLine4 = s.v[4];
    USERID = s.user;
  }

  const Member& m_;
  db::View view_;
  Expression filter_;
  Snap current_, previous_;
  std::vector<std::string> numbers_;  // the documents printed, in the order read
  bool printed_ = false;
};

void bindMember(const Member& m) {
  // The resolver must be installed before the loop, since lookupName depends on it to turn a name
  // such as ORPH:OrderID into a field.
  db::installFieldResolver();
  for (const auto* list : {&m.head, &m.lines, &m.customer})
    for (const F& f : *list) {
      std::optional<BoundRef> ref = lookupName(f.name);
      // A name that does not resolve is passed over without a message, though the catalogue still
      // offers it.
      if (ref) BIND(f.name, *ref);
    }
  BIND("CompanyName", orderprint::CompanyName);
  BIND("CompanyLine1", orderprint::CompanyLine1);
  BIND("CompanyLine2", orderprint::CompanyLine2);
  BIND("CompanyLine3", orderprint::CompanyLine3);
  BIND("CompanyLine4", orderprint::CompanyLine4);
  BIND("UserID", USERID);
}

Long threadNumber() {
  // The mask keeps the hash within 31 bits, so it is not negative, and the final bit keeps it from
  // being 0, which in DESKTOPTHREAD means that no designer is open. A masked hash of 8 gives 9 and
  // 0 gives 1. Two threads may share a number; it serves here only as a nonzero mark.
  return static_cast<Long>(std::hash<std::thread::id>{}(std::this_thread::get_id()) & 0x7fffffff) | 1;
}

// Prints the form named in the FRB globals, or opens it in the designer when REPORTEDITACTION is
// not 0.
void runMember(DesignerKind kind) {
  const Member m = memberOf(kind);
  FormEngine engine(m);
  engine.SetFieldTree(designerCatalogue(kind));
  // The action is read and then reset, so a request to edit holds for one call and the next call
  // prints again.
  const Long action = FRB::REPORTEDITACTION;
  FRB::REPORTEDITACTION = 0;
  // Stays cancelled when the form cannot be loaded, has the wrong type, or a designer is already
  // open.
  int completion = RequestCancelled;
  // Paired with POPBIND at the end, which takes this print's names away again. An early return
  // between the two would leave them bound.
  PUSHBIND(true);
  FRB::LIBLANGUAGE = "English";
  engine.ReportSearchPath = FRB::REPORTSEARCHPATH.clip();
  engine.FullFileName = designer::fullFileName(FRB::REPORTSEARCHPATH.clip(), FRB::REPORTFILENAME.clip());
  if (action == 0) {
    bindMember(m);
    // The type is compared again after loading, because a form of another type may use fields this
    // view does not supply.
    engine.ReportType = m.type;
    if (!engine.LoadReport()) {
      ui::MESSAGE(engine.LastError(), "", ui::ICON::Asterisk);
    } else if (std::string(CLIP(engine.ReportType)) != m.type) {
      ui::BEEP(ui::SOUND::SystemExclamation);
      ui::MESSAGE(engine.FullFileName +
                      designer::NLS("ReportManager", "ReportTypeWarning1", "", " File contain report of type \"") +
                      std::string(CLIP(engine.ReportType)) +
                      designer::NLS("ReportManager", "ReportTypeWarning2", "", "\". Required report type: \"") + m.type +
                      "\"!",
                  designer::NLS("ReportManager", "ReportTypeCaption", "", "Different report type"), ui::ICON::Hand);
    } else {
      // Counts the whole line file, before the user's range and the form's filter, so the figure
      // can be higher than the number of records actually read.
      engine.ProcessData(RECORDS(m.quote ? ORQPDET : ORPDET));
      completion = engine.printed() ? RequestCompleted : RequestCancelled;
    }
  } else if (FRB::DESKTOPTHREAD == 0) {
    // Marks the designer as open until EditPage returns. A second request to edit in the meantime
    // skips this branch and answers cancelled.
    FRB::DESKTOPTHREAD = threadNumber();
    bindMember(m);
    if (engine.FullFileName.empty() || !engine.LoadReport()) {
      engine.ReportType = m.type;
      engine.ReportName = designer::NLS("Report Manager", "NewReportName", "", "New report");
      // The form is emptied first, so nothing remains of one that failed to load. Type and name
      // are then set on both the engine and the form; without the type, runMember would refuse to
      // print the saved form later.
      engine.Form() = designer::FormFile{};
      engine.Form().reportType = m.type;
      engine.Form().reportName = engine.ReportName;
    }
    completion = engine.EditPage();
    FRB::DESKTOPTHREAD = 0;
  }
  POPBIND();
  // Assigned last, because Preview also writes GLOBALRESPONSE while the report runs.
  GLOBALRESPONSE = completion;
}

}  // namespace

std::string designerCaption(std::string_view name) {
  const std::size_t colon = name.find(':');
  const std::string_view s = colon == std::string_view::npos ? name : name.substr(colon + 1);
  std::string out;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // The first character has no predecessor to compare with, so a caption never starts with a
    // space.
    if (i > 0) {
      const char p = s[i - 1];
      if ((upper(c) && lower(p)) || (digit(c) && !digit(p)) || (lower(c) && i >= 2 && upper(p) && upper(s[i - 2])))
        out += ' ';
    }
    out += c;
  }
  return out;
}

// Builds the field tree as one string of entries separated by bars, where the second number of a
// field entry is its level. Head fields stand at level 2, customer and line fields one level
// deeper under their own tables.
std::string designerCatalogue(DesignerKind kind) {
  const Member m = memberOf(kind);
  const std::string headTable = m.quote ? "ORQPHead" : "ORPHead", lineTable = m.quote ? "ORQPDet" : "ORPDet";
  std::string t = std::string("@ProcessedFiles|1|0|") + m.type + "||";
  t += "'" + headTable + "'|2|-1|" + headTable + "||";
  entries(t, m.head, 2);
  auto customer = [&] {
    t += "'ARCust'|3|-2|ARCust||";
    entries(t, m.customer, 3);
  };
  // The customer table is written once, before or after the lines, in the same order in which
  // OpenView joins it.
  if (m.customerFirst) customer();
  t += "'" + lineTable + "'|4|-2|" + lineTable + "||";
  entries(t, m.lines, 3);
  if (!m.customerFirst) customer();
  t += "@Others|1|0| ||@Data|2|-1| ||";
  for (const F& v : kValues) t += std::string(v.caption) + "|5|2|" + v.name + "|" + v.picture + "|";
  return t;
}

// The four entry points take no arguments: REPORTSEARCHPATH, REPORTFILENAME and REPORTEDITACTION
// must be set first, and for printing the user's rows must already be in the work files. The
// outcome is left in GLOBALRESPONSE.
void PrintSalesOrderFM() { runMember(DesignerKind::SalesOrder); }
void PrintSOPickTicketFM() { runMember(DesignerKind::PickTicket); }
void PrintSOPackSlipFM() { runMember(DesignerKind::PackSlip); }
void PrintPriceQuoteFM() { runMember(DesignerKind::PriceQuote); }

}  // namespace crv::ar
