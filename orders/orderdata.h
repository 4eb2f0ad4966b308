#pragma once
// What the order and quote procedures share: the module fields they hand each other, the
// two sides (orders and quotes keep the same rows in twin tables), the line list of a
// document (plain and text lines, bundles with their components, in sequence order), the
// renumbering of a document's rows, and the small rules several windows ask.
//
// Sequence numbers run across a whole line table. A document's rows only ever exchange the
// numbers they hold among themselves, so the rows of other documents keep theirs; a row
// written for the first time takes the next number of the table.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/file.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqashd.h"
#include "platform/suite/crvdata/or/orqdet.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/ui/ui.h"

namespace crv::ar {

// One entry of the job's cost codes handed to CreateJob.
struct JobCostEntry {
  Str<14> QCOSTCODE;
  Str<1> QCOSTTYPE;
  Str<3> QGROUPCODE;
  Dec<15, 2> QBUDGETAMOUNT;
  Dec<15, 2> QPRICE;
  Dec<15, 2> QUNITCOST;
};

// The purchase-order proposal of one sales order: a vendor per purchase order and its lines.
struct POVendorEntry {
  Long PONumber = 0;
  Long VendorID = 0;
  Str<50> VendorName;
  Long Date = 0;
};
struct POLineEntry {
  Long PONumber = 0;
  Long DetailID = 0;
  Str<15> ItemID;
  Str<50> Description;
  Dec<15, 4> Quantity;
  Dec<15, 4> UnitPrice;
};

// One purchase of an item by a customer, for the history window.
struct HistoryEntry {
  Long InvoiceNo = 0;
  Long Date = 0;
  Str<40> Description;
  Dec<15, 2> Quantity;
  Dec<15, 2> UnitPrice;
  Dec<15, 2> Total;
};

// Module fields of the order family: process-wide, set by a caller just before a call and
// read just after.
struct OrderModule {
  Str<15> BundleItemID;       // the bundle item the line form hands to the bundle form
  Byte RepeatLineEntry = 0;   // a new line was saved: the document form opens the next one
  Byte NotesOwner = 'O';      // whose notes UpdateSONotes edits: 'O' order, 'Q' quote
  Long NextComponentSeqNo = 0;
  std::vector<JobCostEntry> JobCostQueue;
  Long JobCustomerID = 0;
  Str<60> JobNameText;
  std::vector<POVendorEntry> POVendors;
  std::vector<POLineEntry> POLines;
  UShort BatchID = 0;         // the invoice batch of the last conversion
  bool InvoiceAdded = false;  // the conversion's invoice was saved
  // The quote the quote list's Duplicate hands to the quote form: its header and the ids of
  // its lines and bundles.
  bool DuplicateQuote = false;
  ORQHEAD_Rec DuplicateHeader;
  std::vector<HistoryEntry> ItemHistoryQueue;  // what DisplayHistoryQ lists, with its headings
  Str<60> HistoryCustomerText;
  Str<60> HistoryItemText;
};
inline OrderModule ORDMOD;

// Called, when set, at the end of a conversion's save, inside its transaction with everything
// written: the point where a test stops the session to prove the save is whole or nothing.
inline std::function<void()> conversionSavedHook;

// ---- the two sides

struct OrderSide {
  using Head = ORHEADER_Rec;
  using Line = ORDETAIL_Rec;
  using Bundle = ORASHD_Rec;
  static Long& doc(Line& l) { return l.OrderID; }
  static Long doc(const Line& l) { return l.OrderID; }
  static Long& doc(Bundle& b) { return b.OrderID; }
  static Long doc(const Bundle& b) { return b.OrderID; }
  static Long& doc(Head& h) { return h.OrderID; }
  static Real& quantity(Line& l) { return l.Quantity; }
  static Real quantity(const Line& l) { return l.Quantity; }
  static Decimal price(const Line& l) { return Decimal(l.UnitPrice); }
  static Decimal amount(const Line& l) { return Decimal(l.Amount); }
  static constexpr auto LinesOfDoc = &Line::KEYORDERID;
  static constexpr auto BundlesOfDoc = &Bundle::KEYORDERID;
  static const char* lineTable() { return "ORDetail"; }
  static db::File lineFile() { return ORDETAIL; }
  static db::File bundleFile() { return ORASHD; }
  static const char* bundleTable() { return "ORAsHd"; }
};

struct QuoteSide {
  using Head = ORQHEAD_Rec;
  using Line = ORQDET_Rec;
  using Bundle = ORQASHD_Rec;
  static Long& doc(Line& l) { return l.QuoteID; }
  static Long doc(const Line& l) { return l.QuoteID; }
  static Long& doc(Bundle& b) { return b.QuoteID; }
  static Long doc(const Bundle& b) { return b.QuoteID; }
  static Long& doc(Head& h) { return h.QuoteID; }
  static Real& quantity(Line& l) { return l.QuoteQuantity; }
  static Real quantity(const Line& l) { return l.QuoteQuantity; }
  static Decimal price(const Line& l) { return Decimal(l.QuoteUnitPrice); }
  static Decimal amount(const Line& l) { return Decimal(l.QuoteAmount); }
  static constexpr auto LinesOfDoc = &Line::KEYQUOTEID;
  static constexpr auto BundlesOfDoc = &Bundle::KEYQUOTEID;
  static const char* lineTable() { return "ORQDet"; }
  static db::File lineFile() { return ORQDET; }
  static db::File bundleFile() { return ORQASHD; }
  static const char* bundleTable() { return "ORQAsHd"; }
};

// ---- the line list of a document form

// One row of the list: kind 0 a plain or text line, 1 a bundle header, 2 a component.
struct DocRow {
  Str<1> Marker;
  Str<62> Description;
  Real Quantity = 0;
  Dec<31, 15> UnitPrice;
  Dec<15, 2> Amount;
  Byte Kind = 0;
  Long LineID = 0;
  Long BundleID = 0;
  // The place of the row: twice its sequence number, a header one less than its first
  // component; a bundle without components goes last. Wide enough for every sequence number.
  std::int64_t SortKey = 0;
  ui::CellColors Shade;
};

// The sums a fill yields: plain lines and bundle headers count, components and text lines
// add nothing.
struct DocTotals {
  Decimal Subtotal;
  Decimal Taxable;
};

// Rebuilds the rows of document `doc`, sorted and striped; answers its totals.
template <class Side>
DocTotals fillDocRows(Queue<DocRow>& rows, Long doc);

// The next sequence number of the line table: above every number in use.
template <class Side>
Long nextSequence();

// Moves of the highlighted row's item (a line, a whole bundle, or a component within its
// bundle). The rows of the document take each other's numbers; others keep theirs.
enum class Move { Up, Down, Top, Bottom };
template <class Side>
bool moveItem(Long doc, const DocRow& row, Move how, std::string& error);

// Places the new item (the plain line `lineId`, or the bundle `bundleId`) right after the
// item of row `after` (nothing moves when `after` is null). A row without a sequence number
// yet takes the table's next one first.
template <class Side>
bool placeAfter(Long doc, const DocRow* after, Long lineId, Long bundleId, std::string& error);

// Deletes a plain line, or a bundle with its components, in one transaction.
template <class Side>
bool deleteItem(const DocRow& row, std::string& error);

// The first and last component sequence numbers of every bundle of `doc`, from its components.
template <class Side>
bool FillSequenceLimits(Long doc, std::string& error);

// ---- rules several windows ask

// A quantity as a plain number in a message: "3", "2.5".
std::string plainNumber(double v);

// "once", "twice", or the number followed by " times".
std::string countText(int count);

// A quote's class as its list shows it.
enum class QuoteClass { Current, Expired, Converted };
QuoteClass classifyQuote(Byte status, Long expires, Long today);

// The job id that follows `id` by `step`, with `width` characters that count: the number after
// the last non-digit raised, keeping its width; an all-digit id as a plain number. Blank when
// the number would no longer fit its width (the caller refuses to number further).
std::string nextJobId(const std::string& id, Long step, int width);

// The price of `item` at the customer's price level (1 when the customer has none); false
// when the item has no non-zero price there.
bool itemPrice(const std::string& item, Long customer, Decimal& price);

// The tax rate of a tax code (company rate when flagged, its state's rate, its local items);
// false when the code does not exist.
bool taxCodeRate(const std::string& code, Real& rate);

}  // namespace crv::ar

namespace crv::ar {
// The customer an entry names: digits are a customer number; other text the first customer
// whose name begins with it (any case); 65532 (no customer) when none does, so the caller's
// check opens the customer list.
Long customerFromEntry(const std::string& entry);
// Why the customer entry refuses what was typed: a number above every customer number
// ("" when it is taken).
std::string customerEntryRefusal(std::string_view entry);
}  // namespace crv::ar
