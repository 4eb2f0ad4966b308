// The formats of the sales order, price quote and backorder listings: their kinds, forms
// and lists on the module's shared format form and list. The order and quote forms are one
// design (customers by choice, ids, numbers, dates, the kinds of document to include, detail
// or summary); the backorder form limits customers, items and order ids by check boxes.
#include <string>
#include <string_view>

#include "frame/formhelpers.h"
#include "orders/listings/listings.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/lookups/lookups.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;

// The form's own look-ups (numbers above the shared form's).
constexpr int kOrderLookup = 11;
constexpr int kQuoteLookup = 12;
constexpr int kItemLookup = 13;

// What sets the order and quote forms apart.
struct Document {
  // Picks the quote or the order look-ups when a control is accepted, and keeps the "Include
  // Fulfillment" check box off the quote form.
  bool quote;
  const char* idGroup;       // "Sales Order IDs"
  const char* idCheck;       // "Select Sales Order IDs"
  const char* numberGroup;   // "Sales Order Numbers"
  const char* numberCheck;   // "Select Sales Order Numbers"
  const char* typesGroup;    // "Order Types to Include"
  // The position decides the field: documentForm binds the first text to ARL.PayStatusOpen, the
  // second to ARL.PayStatusReady and the third to ARL.PayStatusPaid. Reordering the texts would
  // change what saved formats mean.
  const char* types[3];      // open/current, partial/expired, filled/converted
};

// documentForm's callbacks hold a reference to this object after the function has returned, so it
// must stay at namespace scope and not become a local or a temporary.
constexpr Document kOrder{false,
                          "Sales Order IDs",
                          "Select Sales Order IDs",
                          "Sales Order Numbers",
                          "Select Sales Order Numbers",
                          "Order Types to Include",
                          {"Open Orders", "Partially Fulfilled Orders", "Fulfilled Orders"}};
constexpr Document kQuote{true,
                          "Quote IDs",
                          "Select Quote IDs:",
                          "Quote Numbers",
                          "Select Quote Numbers:",
                          "Quote Types to Include",
                          {"Current Quotes", "Expired Quotes", "Converted Quotes"}};

// Controls the window lacks are skipped, which lets applyRanges name the groups of several forms
// in one pass. A locked form keeps the controls disabled even when `on` is true.
void enable(FormatForm& f, std::initializer_list<const char*> ids, bool on) {
  for (const char* id : ids)
    if (f.window().find(id)) f.window()[id].disable(!on || f.locked());
}

// The range groups follow their check boxes.
void applyRanges(FormatForm& f) {
  // Safe to repeat, since the state is worked out afresh from the ARL fields; it runs on refresh
  // and again when one of the check boxes is accepted.
  enable(f, {"?IdFrom:Prompt", "?IdFrom", "?LookupIdFrom", "?IdTo:Prompt", "?IdTo", "?LookupIdTo"}, ARL.SelectedRef != 0);
  // ARL.ChangeOrders is the check box of the number range on these forms, and ARL.NameFrom and
  // ARL.NameTo hold the range's ends.
  enable(f, {"?NumberFrom:Prompt", "?NumberFrom", "?LookupNumberFrom", "?NumberTo:Prompt", "?NumberTo", "?LookupNumberTo"},
         ARL.ChangeOrders != 0);
  enable(f, {"?ARL:DateFrom:Prompt", "?ARL:DateFrom", "?CalendarDateFrom", "?ARL:DateTo:Prompt", "?ARL:DateTo",
             "?CalendarDateTo"},
         ARL.SelectedDates != 0);
  // ARL.SelectedJobs, ARL.JobFrom and ARL.JobTo carry the item range here. The order and quote
  // forms have no such controls, so for them this call changes nothing.
  enable(f, {"?ItemFrom:Prompt", "?ItemFrom", "?LookupItemFrom", "?ItemTo:Prompt", "?ItemTo", "?LookupItemTo"},
         ARL.SelectedJobs != 0);
}

// "From" and "To" entries with their "..." buttons: "?<name>From", "?Lookup<name>From" ...
template <class T>
void fromTo(FormatForm& f, std::string_view name, T& from, T& to, const char* picture, int x, int y, int width = 60) {
  // The control names are built from `name`, and applyRanges, lookUp and selectedCommon spell the
  // same names, so a new pattern here has to be carried over to them. With x 98, y 96 and width 50
  // the From entry starts at 122 and its button at 98 + 26 + 50 = 174, and the To row sits 13
  // lower, at 109.
  Window& w = f.window();
  const std::string n(name);
  w.prompt("?" + n + "From:Prompt", "From").at(x, y);
  w.entry("?" + n + "From", from, picture).at(x + 24, y, width, 10);
  w.button("?Lookup" + n + "From", "...").at(x + 26 + width, y, 12, 10);
  w.prompt("?" + n + "To:Prompt", "To").at(x, y + 13);
  w.entry("?" + n + "To", to, picture).at(x + 24, y + 13, width, 10);
  w.button("?Lookup" + n + "To", "...").at(x + 26 + width, y + 13, 12, 10);
  f.pickerFor("?" + n + "From", "?Lookup" + n + "From");
  f.pickerFor("?" + n + "To", "?Lookup" + n + "To");
}

// Serves the order, quote and backorder forms alike: the check box is ARL.SelectedRef and the ends
// are ARL.RefFrom and ARL.RefTo, whether they hold order or quote ids. Which table an id is
// checked against depends on the look-up passed to lookUp.
void idGroup(FormatForm& f, const char* group, const char* check, int x, int y) {
  Window& w = f.window();
  w.group("?IdGroup", group).at(x, y, 190, 42);
  w.within(w["?IdGroup"], [&] {
    w.check("?ARL:SelectedRef", check, ARL.SelectedRef).at(x + 6, y + 10);
    fromTo(f, "Id", ARL.RefFrom, ARL.RefTo, "@n_11b", x + 90, y + 4, 50);
  });
}

// ---- look-ups of ids, numbers and items

LookupField orderIdField(bool from) {
  // `field` refers to the member of the ARL record itself, not to a local copy, so the lambdas
  // below can still read and write it after this function returns.
  auto& field = from ? ARL.RefFrom : ARL.RefTo;
  // The three functions work through the ORH record: the first puts the typed id into the key
  // field, the second tells whether an order with that key is on file, and the third copies the id
  // of the record now in ORH back into the format. The fetch relies on the key having been set
  // first.
  return {from ? "?IdFrom" : "?IdTo", kOrderLookup,
          [&field] { ORH.OrderID = static_cast<Long>(Decimal(field).toInt64()); },
          [] { return Access::get(ORHEADER).TryFetch(ORH.KEYORDERID) == Level::Benign; },
          [&field] { field = Decimal(static_cast<long long>(ORH.OrderID)); }};
}
LookupField orderNumberField(bool from) {
  auto& field = from ? ARL.NameFrom : ARL.NameTo;
  // The number is cut to 20 characters before the key fetch, the same length the entry's @s20
  // picture allows. ORH.OrderNumber is then copied back, so the format takes the number as the
  // order record has it.
  return {from ? "?NumberFrom" : "?NumberTo", kOrderLookup,
          [&field] { ORH.OrderNumber = field.clip().substr(0, 20); },
          [] { return Access::get(ORHEADER).TryFetch(ORH.KEYORDERNUMBER) == Level::Benign; },
          [&field] { field = ORH.OrderNumber.clip(); }};
}
LookupField quoteIdField(bool from) {
  auto& field = from ? ARL.RefFrom : ARL.RefTo;
  // Same scheme as orderIdField, but through ORQH and the quote table. The format fields are the
  // same RefFrom and RefTo, so a stored id has meaning only together with the kind of its format.
  return {from ? "?IdFrom" : "?IdTo", kQuoteLookup,
          [&field] { ORQH.QuoteID = static_cast<Long>(Decimal(field).toInt64()); },
          [] { return Access::get(ORQHEAD).TryFetch(ORQH.KEYQUOTEID) == Level::Benign; },
          [&field] { field = Decimal(static_cast<long long>(ORQH.QuoteID)); }};
}
LookupField quoteNumberField(bool from) {
  auto& field = from ? ARL.NameFrom : ARL.NameTo;
  // NameFrom and NameTo are shared with the order numbers; only the record, the key and the list
  // opened differ.
  return {from ? "?NumberFrom" : "?NumberTo", kQuoteLookup,
          [&field] { ORQH.QuoteNumber = field.clip().substr(0, 20); },
          [] { return Access::get(ORQHEAD).TryFetch(ORQH.KEYQUOTENUMBER) == Level::Benign; },
          [&field] { field = ORQH.QuoteNumber.clip(); }};
}
LookupField itemField(bool from) {
  auto& field = from ? ARL.JobFrom : ARL.JobTo;
  return {from ? "?ItemFrom" : "?ItemTo", kItemLookup, [&field] { INM.ItemID = field.clip(); },
          [] { return Access::get(INMASTER).TryFetch(INM.KEYITEMID) == Level::Benign; },
          // Item ids have 15 characters; the format keeps the first 10.
          [&field] { field = INM.ItemID.clip().substr(0, 10); }};
}

// A To that is 0 or blank takes From.
void idToFollows() {
  // Runs after From is accepted and again when the To entry is selected. With From 100 and To 0,
  // To becomes 100; if From is then changed to 200, To stays 100 because it is no longer zero.
  // When both are zero To stays zero, which DocumentListing::openRanges reads as 99999999.
  if (Decimal(ARL.RefTo).isZero()) {
    ARL.RefTo = ARL.RefFrom;
    DISPLAY("?IdTo");
  }
}
void numberToFollows() {
  // A To that already has text is left alone, so a later change of From does not overwrite a range
  // the user has set.
  if (ARL.NameTo.blank()) {
    ARL.NameTo = ARL.NameFrom;
    DISPLAY("?NumberTo");
  }
}
void itemToFollows() {
  if (ARL.JobTo.blank()) {
    ARL.JobTo = ARL.JobFrom;
    DISPLAY("?ItemTo");
  }
}
void customerToFollows() {
  // Reached from selectedCommon only, as the customer entries do not pass through lookUp in this
  // module.
  if (ARL.CustomerTo == 0) {
    ARL.CustomerTo = ARL.CustomerFrom;
    DISPLAY("?ARL:CustomerTo");
  }
}

// A typed value accepted (a value not on file opens the list; Notify: left without a
// choice), or its "..." button pressed; `follows` after a From.
Level lookUp(FormatForm& f, int feq, const char* name, LookupField (*field)(bool), void (*follows)()) {
  // `name` is the one given to fromTo, and `field` builds the look-up for the From end when called
  // with true and for the To end with false. The answer is Notify only when a typed value was not
  // settled; a button press gives Benign whether or not something was chosen.
  Window& w = f.window();
  const std::string n(name);
  // fromTo creates the entries and buttons of a range together, so the From entry stands for the
  // whole group. Without it there are no controls to compare with.
  if (!w.find("?" + n + "From")) return Level::Benign;
  if (feq == w.feq("?" + n + "From")) {
    // Returning before `follows` keeps an unsettled From from being copied into To.
    if (acceptLookupField(f.manager(), field(true)) != Level::Benign) return Level::Notify;
    follows();
  } else if (feq == w.feq("?" + n + "To")) {
    if (acceptLookupField(f.manager(), field(false)) != Level::Benign) return Level::Notify;
  } else if (feq == w.feq("?Lookup" + n + "From")) {
    // To is filled only when the list reports a choice; leaving the list without one does not
    // touch it.
    if (pressLookupButton(f.manager(), field(true))) follows();
  } else if (feq == w.feq("?Lookup" + n + "To")) {
    pressLookupButton(f.manager(), field(false));
  }
  // Also the answer for a control outside this range, which is what lets the forms call lookUp for
  // one range after another and then go on to acceptedCommon.
  return Level::Benign;
}

void callLookup(FormatForm&, int number) {
  // The numbers are those the look-up fields above carry. A number that is not one of these three
  // opens nothing here, so a new look-up needs both a constant and a case.
  switch (number) {
    case kOrderLookup: abc::openProcedure("BrowseOrder"); break;
    case kQuoteLookup: abc::openProcedure("BrowseQuote"); break;
    case kItemLookup: BROWSEINMASTER(); break;
    default: break;
  }
}

// Is `feq` the control `id` (a control this form may not have)?
bool is(FormatForm& f, int feq, const char* id) { return f.window().find(id) && feq == f.window().feq(id); }

Level acceptedCommon(FormatForm& f, int feq) {
  // Ticking or clearing a box changes which entries may be used, so the ranges are set again at
  // once instead of waiting for a refresh.
  if (is(f, feq, "?ARL:SelectedDates") || is(f, feq, "?ARL:ChangeOrders") || is(f, feq, "?ARL:SelectedRef") ||
      is(f, feq, "?ARL:SelectedJobs") || is(f, feq, "?ARL:SelectedCustomers")) {
    applyRanges(f);
  } else if (is(f, feq, "?CalendarDateFrom")) {
    pickDate("?ARL:DateFrom", ARL.DateFrom);
  } else if (is(f, feq, "?CalendarDateTo")) {
    pickDate("?ARL:DateTo", ARL.DateTo);
  }
  return Level::Benign;
}

// Selecting an empty To fills it from From before the user types, which also covers a From that
// was entered earlier. At most one of the tests matches, and dates are not among them.
void selectedCommon(FormatForm& f, int feq) {
  if (is(f, feq, "?IdTo")) idToFollows();
  if (is(f, feq, "?NumberTo")) numberToFollows();
  if (is(f, feq, "?ItemTo")) itemToFollows();
  if (is(f, feq, "?ARL:CustomerTo")) customerToFollows();
}

// The order and quote forms.
FormatFormConfig documentForm(const Document& d, const FormatKind& kind) {
  // Builds what the order and quote forms have in common; the caller adds the procedure, window
  // id, titles and help topic. `d` is captured by reference and the address of `kind` is stored,
  // so both must outlive the returned configuration, as the constants and the static kinds do.
  FormatFormConfig c;
  c.kind = &kind;
  c.width = 420;
  c.height = 250;
  c.tables = {ORHEADER, ORQHEAD};
  c.autoEntry = {"?ARL:ReportTitle", "?NumberFrom", "?NumberTo"};
  c.layout = [&d](FormatForm& f) {
    Window& w = f.window();
    f.addCustomerChoice(8, 24, "Customers", "All", true);
    idGroup(f, d.idGroup, d.idCheck, 8, 92);
    w.group("?NumberGroup", d.numberGroup).at(8, 138, 190, 42);
    w.within(w["?NumberGroup"], [&] {
      w.check("?ARL:ChangeOrders", d.numberCheck, ARL.ChangeOrders).at(14, 148);
      fromTo(f, "Number", ARL.NameFrom, ARL.NameTo, "@s20", 98, 142, 70);
    });
    w.option("?ARL:PrintOrder", "Print Order", ARL.PrintOrder).at(210, 24, 94, 34);
    w.within(w["?ARL:PrintOrder"], [&] {
      // The stored letter drives DocumentListing::walk: "N" goes by customer number, and any other
      // value, "A" included, by customer name.
      w.radio("?CustomerName", "Customer Name", Value("A")).at(216, 34);
      w.radio("?CustomerID", "Customer ID", Value("N")).at(216, 45);
    });
    w.option("?ARL:ReportFormat", "Report Format", ARL.ReportFormat).at(310, 24, 100, 34);
    w.within(w["?ARL:ReportFormat"], [&] {
      w.radio("?Detail", "Detail", Value("D")).at(316, 34);
      w.radio("?Summary", "Summary", Value("S")).at(316, 45);
    });
    // ARL.SortDetailByJob holds the "Include Fulfillment" choice of an order listing. The box is
    // not created on the quote form, so the field cannot be changed there.
    if (!d.quote) w.check("?ARL:SortDetailByJob", "Include Fulfillment", ARL.SortDetailByJob).at(210, 62);
    w.group("?DatesGroup", "Dates").at(210, 74, 200, 42);
    w.within(w["?DatesGroup"], [&] {
      w.check("?ARL:SelectedDates", "Select Dates:", ARL.SelectedDates).at(216, 84);
      w.prompt("?ARL:DateFrom:Prompt", "From").at(290, 80);
      w.entry("?ARL:DateFrom", ARL.DateFrom, "@d1b").at(314, 80, 60, 10);
      w.button("?CalendarDateFrom", "...").at(376, 80, 12, 10);
      w.prompt("?ARL:DateTo:Prompt", "To").at(290, 93);
      // Unlike ids and numbers, an empty end date is not filled from From by selectedCommon.
      // DocumentListing::openRanges turns a To of 0 into today plus 1000 days, so later-dated
      // documents are still covered.
      w.entry("?ARL:DateTo", ARL.DateTo, "@d1b").at(314, 93, 60, 10);
      w.button("?CalendarDateTo", "...").at(376, 93, 12, 10);
    });
    f.pickerFor("?ARL:DateFrom", "?CalendarDateFrom");
    f.pickerFor("?ARL:DateTo", "?CalendarDateTo");
    w.group("?TypesGroup", d.typesGroup).at(210, 120, 200, 44);
    w.within(w["?TypesGroup"], [&] {
      // The same three flags serve both forms with different meanings: ARL.PayStatusReady, for
      // example, selects partially fulfilled orders on one and expired quotes on the other.
      w.check("?ARL:PayStatusOpen", d.types[0], ARL.PayStatusOpen).at(216, 130);
      w.check("?ARL:PayStatusReady", d.types[1], ARL.PayStatusReady).at(216, 141);
      w.check("?ARL:PayStatusPaid", d.types[2], ARL.PayStatusPaid).at(216, 152);
    });
    f.addOrientation(8, 184);
  };
  c.refresh = [](FormatForm& f) { applyRanges(f); };
  c.selected = [](FormatForm& f, int feq) { selectedCommon(f, feq); };
  // The look-ups come first because they can refuse a value: a Notify ends the handling there. For
  // other controls both calls answer Benign and acceptedCommon deals with the check boxes and
  // calendar buttons.
  c.accepted = [&d](FormatForm& f, int feq) {
    if (lookUp(f, feq, "Id", d.quote ? &quoteIdField : &orderIdField, &idToFollows) == Level::Notify) return Level::Notify;
    if (lookUp(f, feq, "Number", d.quote ? &quoteNumberField : &orderNumberField, &numberToFollows) == Level::Notify)
      return Level::Notify;
    return acceptedCommon(f, feq);
  };
  c.callProcedure = callLookup;
  return c;
}

}  // namespace

// ---- kinds

const FormatKind& orderListingKind() {
  // A function-local static is built on the first call and then shared, so the addresses that the
  // form and list configurations keep stay valid and refer to one object.
  static const FormatKind kind{FormatKindId::Other, "Order Listing", "BrowseOrderListLimits", "UpdateOrderListLimits",
                               "Sales Order Listing", [] { return std::string_view("PrintOrderList"); },
                               [] {
                                 // Starting values: by customer name, open orders, detailed. The
                                 // flags for partially fulfilled and fulfilled orders are not set
                                 // here.
                                 ARL.PrintOrder = "A";
                                 ARL.PayStatusOpen = 1;
                                 ARL.ReportFormat = "D";
                               },
                               true, false};
  return kind;
}

const FormatKind& quoteListingKind() {
  static const FormatKind kind{FormatKindId::Other, "Quote Listing", "BrowseQuoteListLimits", "UpdateQuoteListLimits",
                               "Price Quote Listing", [] { return std::string_view("PrintQuoteList"); },
                               [] {
                                 // The same starting values as for orders; PayStatusOpen here
                                 // stands for the "Current Quotes" box.
                                 ARL.PrintOrder = "A";
                                 ARL.PayStatusOpen = 1;
                                 ARL.ReportFormat = "D";
                               },
                               true, false};
  return kind;
}

// Sets only the print order as a starting value, because this form has no report format and no
// document types to choose.
const FormatKind& backorderListingKind() {
  // The backorder format has no customer list to remove on Load Defaults.
  static const FormatKind kind{FormatKindId::Other, "Backorder Listing", "BrowseBackorderListLimits",
                               "UpdateBackorderListLimits", "Backorder Listing",
                               [] { return std::string_view("PrintBackorderList"); }, [] { ARL.PrintOrder = "A"; },
                               false, false};
  return kind;
}

// ---- forms

FormatFormConfig orderListingForm() {
  // The kind passed here is the object that UpdateOrderListLimits uses to find the form, so form
  // and kind have to be changed as a pair.
  FormatFormConfig c = documentForm(kOrder, orderListingKind());
  c.procedure = "UpdateOrderListLimits";
  c.windowId = "P100$QUICKWINDOW";
  c.insertTitle = "Adding a Sales Order Listing";
  c.changeTitle = "Changing a Sales Order Listing";
  c.helpTopic = "html/SO_Sales_Order_Listing.htm#so_sales_order_listing_enter_or_edit";
  return c;
}

FormatFormConfig quoteListingForm() {
  FormatFormConfig c = documentForm(kQuote, quoteListingKind());
  c.procedure = "UpdateQuoteListLimits";
  c.windowId = "P118$QUICKWINDOW";
  c.insertTitle = "Adding a Price Quote Listing";
  c.changeTitle = "Changing a Price Quote Listing";
  c.helpTopic = "html/SO_Quote_Listing.htm#so_price_quote_listing_enter_or_edit";
  return c;
}

FormatFormConfig backorderListingForm() {
  // Built without documentForm, since it has an item range and a third print order but no dates,
  // numbers, document types or report format. It still shares idGroup, fromTo, applyRanges and the
  // look-ups.
  FormatFormConfig c;
  c.kind = &backorderListingKind();
  c.procedure = "UpdateBackorderListLimits";
  c.windowId = "P161$QUICKWINDOW";
  c.insertTitle = "Adding a Backorder Listing";
  c.changeTitle = "Changing a Backorder  Listing";
  c.helpTopic = "html/SO_Backorder_Listing.htm#so_backorder_listing_enter_or_edit";
  // The doubled ampersand shows as a single one; the ampersand before Print marks P as the
  // shortcut key.
  c.printText = "Save && &Print";
  c.width = 420;
  c.height = 200;
  c.tables = {ORHEADER, INMASTER};
  c.autoEntry = {"?ARL:ReportTitle", "?ItemFrom", "?ItemTo"};
  c.layout = [](FormatForm& f) {
    Window& w = f.window();
    w.option("?ARL:PrintOrder", "Print Order", ARL.PrintOrder).at(8, 24, 190, 24);
    w.within(w["?ARL:PrintOrder"], [&] {
      w.radio("?CustomerName", "Customer Name", Value("A")).at(14, 34);
      w.radio("?CustomerID", "Customer ID", Value("N")).at(76, 34);
      // A third order that the order and quote forms do not offer; "A" and "N" are the same
      // letters as there.
      w.radio("?ItemID", "Item ID", Value("I")).at(134, 34);
    });
    w.group("?CustomersGroup", "Customers").at(8, 52, 190, 42);
    w.within(w["?CustomersGroup"], [&] {
      w.check("?ARL:SelectedCustomers", "Select Customers:", ARL.SelectedCustomers).at(14, 62);
      // Laid out by hand because fromTo cannot produce these names: the entries carry the "ARL:"
      // prefix while their buttons do not. The positions are those fromTo would give for x 98, y
      // 56 and width 50.
      w.prompt("?ARL:CustomerFrom:Prompt", "From").at(98, 56);
      w.entry("?ARL:CustomerFrom", ARL.CustomerFrom, "@n5b").at(122, 56, 50, 10);
      w.button("?LookupCustomerFrom", "...").at(174, 56, 12, 10);
      w.prompt("?ARL:CustomerTo:Prompt", "To").at(98, 69);
      w.entry("?ARL:CustomerTo", ARL.CustomerTo, "@n5b").at(122, 69, 50, 10);
      w.button("?LookupCustomerTo", "...").at(174, 69, 12, 10);
    });
    f.pickerFor("?ARL:CustomerFrom", "?LookupCustomerFrom");
    f.pickerFor("?ARL:CustomerTo", "?LookupCustomerTo");
    w.group("?ItemsGroup", "Items").at(210, 24, 200, 42);
    w.within(w["?ItemsGroup"], [&] {
      w.check("?ARL:SelectedJobs", "Select Item IDs", ARL.SelectedJobs).at(216, 34);
      // The ten characters of the picture match the cut in itemField, so a chosen item id fits the
      // entry.
      fromTo(f, "Item", ARL.JobFrom, ARL.JobTo, "@s10", 300, 28, 60);
    });
    idGroup(f, "Sales Order IDs", "Select Sales Orders:", 210, 70);
    f.addOrientation(8, 100);
  };
  c.refresh = [](FormatForm& f) {
    applyRanges(f);
    // applyRanges does not cover the customer entries, so this form sets them itself, by the same
    // rule.
    enable(f, {"?ARL:CustomerFrom:Prompt", "?ARL:CustomerFrom", "?LookupCustomerFrom", "?ARL:CustomerTo:Prompt",
               "?ARL:CustomerTo", "?LookupCustomerTo"},
           ARL.SelectedCustomers != 0);
  };
  // Only a range: a stored customer list choice counts as the range.
  c.opened = [](FormatForm&) {
    // A stored 2 becomes 1, while 0 and 1 stay as they are. The check box knows only off and on,
    // and range tests such as those in DocumentListing compare with exactly 1.
    if (ARL.SelectedCustomers > 1) ARL.SelectedCustomers = 1;
  };
  c.selected = [](FormatForm& f, int feq) { selectedCommon(f, feq); };
  c.accepted = [](FormatForm& f, int feq) {
    // Here the typed ranges are order ids and item ids. As on the other forms, an unsettled value
    // stops the handling before acceptedCommon.
    if (lookUp(f, feq, "Id", &orderIdField, &idToFollows) == Level::Notify) return Level::Notify;
    if (lookUp(f, feq, "Item", &itemField, &itemToFollows) == Level::Notify) return Level::Notify;
    return acceptedCommon(f, feq);
  };
  c.callProcedure = callLookup;
  return c;
}

// ---- lists

namespace {

FormatListConfig listOf(const FormatKind& kind, const char* window, const char* title, const char* help,
                        const char* what) {
  // Goes into the five list texts, so "Backorder Listing" gives "Add a New Backorder Listing
  // Report". The kind is kept by address, so `kind` must be one of the static kinds and not a
  // temporary.
  const std::string w(what);
  return FormatListConfig{&kind,
                          window,
                          title,
                          help,
                          {"List of Saved " + w + " Reports", "Add a New " + w + " Report",
                           "Make Changes to Highlighted " + w + " Report", "Delete Highlighted " + w + " Report",
                           "Generate Highlighted " + w + " Report"},
                          "Report"};
}

}  // namespace

FormatListConfig orderListingList() {
  return listOf(orderListingKind(), "P1$QUICKWINDOW", "Sales Order Listing", "html/SO_Sales_Order_Listing.htm",
                "Sales Order Listing");
}
FormatListConfig quoteListingList() {
  return listOf(quoteListingKind(), "P22$QUICKWINDOW", "Price Quote Listing", "html/SO_Quote_Listing.htm",
                "Price Quote Listing");
}
FormatListConfig backorderListingList() {
  return listOf(backorderListingKind(), "P179$QUICKWINDOW", "Backorder Listing", "html/SO_Backorder_Listing.htm",
                "Backorder Listing");
}

// ---- the procedures

void UpdateOrderListLimits() { runFormatForm(*findFormatForm(orderListingKind().report)); }
// The kind's `report` is the key that leads to the form. The result is dereferenced directly, so a
// form has to be registered under that key before the procedure runs; the other procedures here
// depend on the same for their form or list.
void UpdateQuoteListLimits() { runFormatForm(*findFormatForm(quoteListingKind().report)); }
void UpdateBackorderListLimits() { runFormatForm(*findFormatForm(backorderListingKind().report)); }
void BrowseOrderListLimits() { runFormatList(*findFormatList(orderListingKind().report)); }
void BrowseQuoteListLimits() { runFormatList(*findFormatList(quoteListingKind().report)); }
void BrowseBackorderListLimits() { runFormatList(*findFormatList(backorderListingKind().report)); }

}  // namespace crv::ar
