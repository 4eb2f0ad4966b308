/*
 * Builds and reorders the line list of an order or a quote, and answers the smaller rules on
 * prices, tax rates, quote states, job ids and customer entries. The list functions are templates
 * over a Side type that supplies the tables, keys and fields. To move or place an item, readItems
 * loads the document in sequence order, the caller rearranges a copy, and renumber writes the
 * differences and refreshes the bundle limits through FillSequenceLimits. The DocRow passed in
 * just names the item; its place is read afresh from the tables. A request that leaves nothing to
 * move returns true without renumbering.
 */
#include "orders/orderdata.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "frame/customernames.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/companysettings.h"

namespace crv::ar {

namespace {

// Sort key of a bundle header that has no component to take a place from; it puts the header after
// every numbered row.
constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();

// One item of a document in sequence order: a plain line, or a bundle with its components'
// rows (detail ids) in their order.
struct Item {
  Long line = 0;    // a plain line's id
  Long bundle = 0;  // or a bundle's id
  std::vector<std::pair<Long, Long>> rows;  // (sequence number, detail id)
  // An item without rows answers the largest Long, so the sort in readItems puts empty bundles
  // behind the numbered items. moveItem relies on that order when it limits a move.
  Long first() const { return rows.empty() ? std::numeric_limits<Long>::max() : rows.front().first; }
};

// Loads the document as items in sequence order: first the plain lines by document id, then each
// bundle with its components by assembly id. On a failed read it returns false with `error` set,
// and `items` may then be partly filled.
template <class Side>
bool readItems(Long doc, std::vector<Item>& items, std::string& error) {
  using Line = typename Side::Line;
  using Bundle = typename Side::Bundle;
  items.clear();
  db::Read r = db::forEach(
      Side::LinesOfDoc, [&](Line& k) { Side::doc(k) = doc; }, [&](const Line& l) { return Side::doc(l) == doc; },
      [&](const Line& l) {
        Item it;
        it.line = l.DetailID;
        it.rows.push_back({l.SequenceNo, l.DetailID});
        items.push_back(std::move(it));
      });
  if (r.failed()) return (error = r.error + " Reading " + Side::lineTable(), false);
  // The bundle ids are collected first, so the component reads below run after the walk over the
  // bundles has ended and not inside it.
  std::vector<Long> bundles;
  r = db::forEach(
      Side::BundlesOfDoc, [&](Bundle& k) { Side::doc(k) = doc; }, [&](const Bundle& b) { return Side::doc(b) == doc; },
      [&](const Bundle& b) { bundles.push_back(b.AssemblyID); });
  if (r.failed()) return (error = r.error + " Reading " + Side::bundleTable(), false);
  for (Long b : bundles) {
    Item it;
    it.bundle = b;
    r = db::forEach(
        &Line::KEYASSEMBLYID, [&](Line& k) { k.AssemblyID = b; }, [&](const Line& l) { return l.AssemblyID == b; },
        [&](const Line& l) { it.rows.push_back({l.SequenceNo, l.DetailID}); });
    if (r.failed()) return (error = r.error + " Reading " + Side::lineTable(), false);
    // The components come in the order of the assembly key, so they are sorted here by sequence
    // number. first() depends on this, since it takes the front row as the lowest.
    std::sort(it.rows.begin(), it.rows.end());
    items.push_back(std::move(it));
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.first() < b.first(); });
  return true;
}

// Hands the sequence numbers the rows of `before` hold out again in the order of `after`
// (the same rows, rearranged), writing only the rows whose number changes, and sets the
// bundles' limits again; one transaction.
template <class Side>
bool renumber(Long doc, const std::vector<Item>& before, const std::vector<Item>& after, std::string& error) {
  using Line = typename Side::Line;
  // The pool of numbers is what the document holds already. With line A at 10, a bundle at 11 and
  // 14 and line C at 15, moving C above the bundle leaves A at 10, gives C 11 and the components
  // 14 and 15.
  std::vector<Long> numbers;
  for (const Item& it : before)
    for (const auto& [seq, id] : it.rows) numbers.push_back(seq);
  std::sort(numbers.begin(), numbers.end());
  std::map<Long, Long> wanted;  // detail id -> new number
  std::size_t i = 0;
  // Each row takes the next number of the sorted pool in the new order. `after` must hold the same
  // rows as `before`: one more would read past the end of `numbers`, and a row left out would get
  // 0 from the map lookup below.
  for (const Item& it : after)
    for (const auto& [seq, id] : it.rows) wanted[id] = numbers[i++];
  db::Transaction t({Side::lineFile(), Side::bundleFile()});
  if (!t) return (error = std::string(ERROR()) + " Saving " + Side::lineTable(), false);
  for (const Item& it : before) {
    for (const auto& [seq, id] : it.rows) {
      if (wanted[id] == seq) continue;
      const Long n = wanted[id];
      const db::Read r = db::update(&Line::KEYDETAILID, [id](Line& k) { k.DetailID = id; }, [n](Line& l) {
        l.SequenceNo = n;
        return true;
      });
      // The update can also come back false without having failed, when the row is no longer
      // there. That ends the renumbering before the commit, because the numbers were dealt out for
      // the full set of rows.
      if (!r) return (error = (r.failed() ? r.error : std::string("row gone")) + " Saving " + Side::lineTable(), false);
    }
  }
  // The limits stored on the bundles derive from the component numbers just written, so they are
  // set before the commit and belong to the same transaction.
  if (!FillSequenceLimits<Side>(doc, error)) return false;
  if (!t.commit()) return (error = std::string(ERROR()) + " Saving " + Side::lineTable(), false);
  return true;
}

}  // namespace

// Clears the record to its highest values, positions by the sequence key and steps back one row,
// which lands on the highest number in the table. With no such row the error is cleared and
// numbering starts at 1. Nothing is reserved: the number counts as taken once the caller has
// written it.
template <class Side>
Long nextSequence() {
  using Line = typename Side::Line;
  db::OwnRow<Line> row;
  Line& r = *row;
  CLEAR(r, 1);
  if (!SET(r.KEYSEQUENCENO, r.KEYSEQUENCENO) || !PREVIOUS(row.file())) {
    clearError();
    return 1;
  }
  return r.SequenceNo + 1;
}

// Opens no transaction of its own; renumber calls it inside the one it holds. A bundle without
// components keeps the limits it has.
template <class Side>
bool FillSequenceLimits(Long doc, std::string& error) {
  using Line = typename Side::Line;
  using Bundle = typename Side::Bundle;
  std::vector<Long> bundles;
  db::Read r = db::forEach(
      Side::BundlesOfDoc, [&](Bundle& k) { Side::doc(k) = doc; }, [&](const Bundle& b) { return Side::doc(b) == doc; },
      [&](const Bundle& b) { bundles.push_back(b.AssemblyID); });
  if (r.failed()) return (error = r.error + " Saving " + Side::bundleTable() + " in FillSequenceLimits", false);
  for (Long b : bundles) {
    Long lo = 0, hi = 0;
    bool any = false;
    r = db::forEach(
        &Line::KEYASSEMBLYID, [&](Line& k) { k.AssemblyID = b; }, [&](const Line& l) { return l.AssemblyID == b; },
        [&](const Line& l) {
          // `any` marks the first component, whose number seeds both limits. Starting from the 0
          // in `lo` would make 0 the minimum for every bundle with positive numbers.
          lo = any ? std::min(lo, l.SequenceNo) : l.SequenceNo;
          hi = any ? std::max(hi, l.SequenceNo) : l.SequenceNo;
          any = true;
        });
    if (r.failed() || !any) continue;
    r = db::update(&Bundle::KEYASSEMBLYID, [b](Bundle& k) { k.AssemblyID = b; }, [&](Bundle& x) {
      // Returning false leaves the bundle unwritten when both limits are already right.
      if (x.FirstSequence == lo && x.LastSequence == hi) return false;
      x.FirstSequence = lo;
      x.LastSequence = hi;
      return true;
    });
    if (r.failed() && r.code != 0)
      return (error = r.error + " Saving " + Side::bundleTable() + " in FillSequenceLimits", false);
  }
  return true;
}

// Gathers the rows in `out` in whatever order the reads give, then sorts them by SortKey and
// copies them to the queue. Doubling the sequence numbers leaves an odd key free for each header:
// components at 7 and 9 get keys 14 and 18, their header gets 13, and a plain line at 6 stays
// ahead with 12.
template <class Side>
DocTotals fillDocRows(Queue<DocRow>& rows, Long doc) {
  using Line = typename Side::Line;
  using Bundle = typename Side::Bundle;
  rows.FREE();
  DocTotals totals;
  std::vector<DocRow> out;
  db::forEach(
      Side::LinesOfDoc, [&](Line& k) { Side::doc(k) = doc; }, [&](const Line& l) { return Side::doc(l) == doc; },
      [&](const Line& l) {
        DocRow r;
        r.Description = l.TextFlag ? l.Text.clip().substr(0, 60) : l.Description.clip();
        r.Quantity = Side::quantity(l);
        r.UnitPrice = Side::price(l);
        r.Amount = Side::amount(l);
        r.LineID = l.DetailID;
        r.SortKey = 2 * static_cast<std::int64_t>(l.SequenceNo);
        totals.Subtotal += Side::amount(l);
        if (l.Taxable == 1) totals.Taxable += Side::amount(l);
        out.push_back(r);
      });
  std::vector<Bundle> bundles;
  db::forEach(
      Side::BundlesOfDoc, [&](Bundle& k) { Side::doc(k) = doc; }, [&](const Bundle& b) { return Side::doc(b) == doc; },
      [&](const Bundle& b) { bundles.push_back(b); });
  for (const Bundle& b : bundles) {
    std::int64_t lowest = kLast;
    db::forEach(
        &Line::KEYASSEMBLYID, [&](Line& k) { k.AssemblyID = b.AssemblyID; },
        [&](const Line& l) { return l.AssemblyID == b.AssemblyID; },
        [&](const Line& l) {
          // The lowest key is taken before the test on ShowComponents, so a collapsed bundle still
          // stands where its components would.
          lowest = std::min<std::int64_t>(lowest, 2 * static_cast<std::int64_t>(l.SequenceNo));
          if (b.ShowComponents != 1) return;
          DocRow r;
          r.Kind = 2;
          // Two blanks of indent and 58 characters of text make up the same 60 characters a plain
          // text line may show.
          r.Description = "  " + (l.TextFlag ? l.Text.clip().substr(0, 58) : l.Description.clip());
          r.Quantity = Side::quantity(l);
          r.UnitPrice = Side::price(l);
          r.Amount = Side::amount(l);
          r.LineID = l.DetailID;
          r.BundleID = b.AssemblyID;
          r.SortKey = 2 * static_cast<std::int64_t>(l.SequenceNo);
          out.push_back(r);
        });
    DocRow h;
    h.Kind = 1;
    h.Marker = b.ShowComponents == 1 ? "-" : "+";
    h.Description = b.Description.clip();
    h.Quantity = Decimal(b.Quantity).toDouble();
    h.UnitPrice = Decimal(b.UnitPrice);
    h.Amount = Decimal(b.Amount);
    h.BundleID = b.AssemblyID;
    h.SortKey = lowest == kLast ? kLast : lowest - 1;
    // The bundle counts with its own amount and its own taxable flag. The component rows above add
    // nothing to the totals, so showing or hiding them does not change the sums.
    totals.Subtotal += Decimal(b.Amount);
    if (b.Taxable == 1) totals.Taxable += Decimal(b.Amount);
    out.push_back(h);
  }
  std::stable_sort(out.begin(), out.end(), [](const DocRow& a, const DocRow& b) { return a.SortKey < b.SortKey; });
  int n = 0;
  for (DocRow& r : out) {
    // Shading is set after the sort because it goes by the final position: the second, fourth and
    // following even rows are shaded.
    if (++n % 2 == 0) r.Shade.bg = ui::COLOR::BtnFace;
    rows.buffer() = r;
    rows.ADD();
  }
  return totals;
}

// Rearranges a copy of the document's items and lets renumber write the result. A row whose item
// or component is no longer found, or that is already at the end it would move towards, is
// answered with true and no write.
template <class Side>
bool moveItem(Long doc, const DocRow& row, Move how, std::string& error) {
  std::vector<Item> items;
  if (!readItems<Side>(doc, items, error)) return false;
  std::vector<Item> after = items;
  if (row.Kind == 2) {
    // A component moves among the components of its bundle only.
    auto it = std::find_if(after.begin(), after.end(), [&](const Item& x) { return x.bundle == row.BundleID; });
    if (it == after.end()) return true;
    auto& rs = it->rows;
    auto at = std::find_if(rs.begin(), rs.end(), [&](const auto& p) { return p.second == row.LineID; });
    if (at == rs.end()) return true;
    const std::size_t i = static_cast<std::size_t>(at - rs.begin());
    auto moved = *at;
    rs.erase(at);
    std::size_t to = i;
    // The component has been taken out already, so index i + 1 lies behind its former successor
    // and rs.size() is the last place. Of three components, the last has i = 2 and Down gives
    // min(3, 2) = 2, which is no move.
    switch (how) {
      case Move::Up: to = i == 0 ? 0 : i - 1; break;
      case Move::Down: to = std::min(i + 1, rs.size()); break;
      case Move::Top: to = 0; break;
      case Move::Bottom: to = rs.size(); break;
    }
    rs.insert(rs.begin() + static_cast<std::ptrdiff_t>(to), moved);
    if (to == i) return true;
    // The bundle keeps its own numbers: hand them out again in the new order.
    std::vector<Item> before = items;
    return renumber<Side>(doc, before, after, error);
  }
  // A bundle without components has no place to move from.
  auto at = std::find_if(after.begin(), after.end(), [&](const Item& x) {
    return row.Kind == 1 ? x.bundle == row.BundleID : x.line == row.LineID;
  });
  if (at == after.end() || at->rows.empty()) return true;
  // Counts the items that hold sequence numbers. They come first in the list, and since the moved
  // item is one of them, `placed` is at least 1 and placed - 1 cannot wrap below zero.
  std::size_t placed = 0;
  for (const Item& x : after) placed += x.rows.empty() ? 0 : 1;
  const std::size_t i = static_cast<std::size_t>(at - after.begin());
  Item moved = *at;
  after.erase(at);
  std::size_t to = i;
  switch (how) {
    case Move::Up: to = i == 0 ? 0 : i - 1; break;
    // The limit keeps the item ahead of the empty bundles. With three numbered items and one empty
    // bundle, Bottom gives index 2 after the removal: behind the other two items, before the
    // bundle.
    case Move::Down: to = std::min(i + 1, placed - 1); break;
    case Move::Top: to = 0; break;
    case Move::Bottom: to = placed - 1; break;
  }
  after.insert(after.begin() + static_cast<std::ptrdiff_t>(to), moved);
  if (to == i) return true;
  return renumber<Side>(doc, items, after, error);
}

// Works in two steps with separate commits: a plain line first gets its number, then the document
// is renumbered to put the item in place. If the second step fails, the line keeps the number from
// the first. The line must already be saved, as it is looked up by its id.
template <class Side>
bool placeAfter(Long doc, const DocRow* afterRow, Long lineId, Long bundleId, std::string& error) {
  using Line = typename Side::Line;
  if (lineId != 0) {
    // A new plain line takes the next number of the table when it has none yet.
    db::Transaction t({Side::lineFile()}, 1);
    if (!t) return (error = std::string(ERROR()) + " Saving " + Side::lineTable(), false);
    const db::Read r = db::update(&Line::KEYDETAILID, [lineId](Line& k) { k.DetailID = lineId; }, [](Line& l) {
      if (l.SequenceNo != 0) return false;
      // The number is read and stored within the same transaction. A line that already has one is
      // left alone by the test above, so placing it again uses up no further number.
      l.SequenceNo = nextSequence<Side>();
      return true;
    });
    if (r.failed() && r.code != 0) return (error = r.error + " Saving " + Side::lineTable() + " 6", false);
    if (!t.commit()) return (error = std::string(ERROR()) + " Saving " + Side::lineTable(), false);
  }
  if (afterRow == nullptr) return true;
  std::vector<Item> items;
  if (!readItems<Side>(doc, items, error)) return false;
  std::vector<Item> after = items;
  auto mine = std::find_if(after.begin(), after.end(), [&](const Item& x) {
    return lineId != 0 ? x.line == lineId : x.bundle == bundleId;
  });
  // A bundle without components holds no number that could be exchanged, so it cannot be placed
  // yet.
  if (mine == after.end() || mine->rows.empty()) return true;
  Item moved = *mine;
  after.erase(mine);
  // A component row counts as its bundle here, so the new item goes behind the whole bundle and
  // not between its components.
  auto pos = std::find_if(after.begin(), after.end(), [&](const Item& x) {
    return afterRow->Kind == 0 ? x.line == afterRow->LineID : x.bundle == afterRow->BundleID;
  });
  if (pos == after.end() || pos->rows.empty()) return true;
  // For example, a new line numbered 20 placed after 5 in a document holding 5, 6 and 9 takes 6,
  // while the old 6 becomes 9 and the old 9 becomes 20.
  after.insert(pos + 1, moved);
  return renumber<Side>(doc, items, after, error);
}

// Any kind other than 0 is deleted by BundleID, so a component row stands for its whole bundle.
// The remaining rows keep their numbers; the gap does no harm, as renumber deals out whatever
// numbers are there.
template <class Side>
bool deleteItem(const DocRow& row, std::string& error) {
  using Line = typename Side::Line;
  using Bundle = typename Side::Bundle;
  db::Transaction t({Side::lineFile(), Side::bundleFile()});
  if (!t) return (error = std::string(ERROR()) + " Deleting " + Side::lineTable(), false);
  if (row.Kind == 0) {
    const Long id = row.LineID;
    const db::Read r = db::remove(&Line::KEYDETAILID, [id](Line& k) { k.DetailID = id; });
    if (r.failed()) return (error = r.error + " Deleting " + Side::lineTable(), false);
  } else {
    const Long b = row.BundleID;
    // The positions of the components are collected before the first removal, so the walk along
    // the assembly key is finished when rows start to disappear from it.
    std::vector<std::int64_t> at;
    db::Read r = db::positions(at, &Line::KEYASSEMBLYID, [b](Line& k) { k.AssemblyID = b; },
                               [b](const Line& l) { return l.AssemblyID == b; });
    if (r.failed()) return (error = r.error + " Deleting " + Side::lineTable(), false);
    for (std::int64_t p : at) {
      r = db::removeAt<Line>(p);
      if (r.failed()) return (error = r.error + " Deleting " + Side::lineTable(), false);
    }
    r = db::remove(&Bundle::KEYASSEMBLYID, [b](Bundle& k) { k.AssemblyID = b; });
    if (r.failed()) return (error = r.error + " Deleting " + Side::bundleTable(), false);
  }
  if (!t.commit()) return (error = std::string(ERROR()) + " Deleting " + Side::lineTable(), false);
  return true;
}

// The template bodies are in this source file, so other sources can link only to the
// instantiations listed here. A further side type needs its own line for each function.
template DocTotals fillDocRows<OrderSide>(Queue<DocRow>&, Long);
template DocTotals fillDocRows<QuoteSide>(Queue<DocRow>&, Long);
template Long nextSequence<OrderSide>();
template Long nextSequence<QuoteSide>();
template bool moveItem<OrderSide>(Long, const DocRow&, Move, std::string&);
template bool moveItem<QuoteSide>(Long, const DocRow&, Move, std::string&);
template bool placeAfter<OrderSide>(Long, const DocRow*, Long, Long, std::string&);
template bool placeAfter<QuoteSide>(Long, const DocRow*, Long, Long, std::string&);
template bool deleteItem<OrderSide>(const DocRow&, std::string&);
template bool deleteItem<QuoteSide>(const DocRow&, std::string&);
template bool FillSequenceLimits<OrderSide>(Long, std::string&);
template bool FillSequenceLimits<QuoteSide>(Long, std::string&);

// Rounds to four decimals and strips the zeros at the end: 2.5 goes from "2.5000" to "2.5". The
// stripping stops at the decimal point, so 100 keeps its zeros and loses just the point.
std::string plainNumber(double v) {
  std::string s = Decimal::fromDouble(v, 4).toString(4);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string countText(int count) {
  if (count == 1) return "once";
  if (count == 2) return "twice";
  return std::to_string(count) + " times";
}

// The status is tested first, so a converted quote stays converted after its expiry date. The
// expiry day itself still counts as current: with expires = 100, day 100 is current and day 101 is
// expired.
QuoteClass classifyQuote(Byte status, Long expires, Long today) {
  if (status >= 2) return QuoteClass::Converted;
  // A quote without an expiry date never expires.
  if (expires != 0 && expires < today) return QuoteClass::Expired;
  return QuoteClass::Current;
}

// Splits the id after its last non-digit and raises the number behind it. "AB-099" with step 1 and
// width 6 has p = 3 and three places for the number, which gives "AB-100"; "AB-999" would need
// four and gives a blank.
std::string nextJobId(const std::string& id, Long step, int width) {
  std::string s = id.substr(0, std::min<std::size_t>(id.size(), static_cast<std::size_t>(width)));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (s.empty()) return {};
  std::size_t p = 0;  // characters up to and including the last that is not a digit
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) p = i + 1;
  if (p == s.size()) return {};  // no number to raise
  const long long v = std::stoll(s.substr(p)) + step;
  // An all-digit id is returned without padding or a width test, so "0099" raised by 1 becomes
  // "100".
  if (p == 0) return std::to_string(v);
  const std::size_t digits = static_cast<std::size_t>(width) - p;
  std::string n = std::to_string(v);
  if (n.size() > digits) return {};
  return s.substr(0, p) + std::string(digits - n.size(), '0') + n;
}

// Level 1 applies when there is no customer, the customer is not found or its level is 0. There is
// no second try at level 1 when the customer's own level has no price. `price` is written only
// when the answer is true.
bool itemPrice(const std::string& item, Long customer, Decimal& price) {
  Byte level = 1;
  if (customer != 0) {
    ARCUST_Rec c;
    if (db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [customer](ARCUST_Rec& k) { k.CustomerID = customer; }) &&
        c.PriceLevel != 0)
      level = c.PriceLevel;
  }
  INPRICE_Rec p;
  if (!db::find(p, &INPRICE_Rec::KEYITEMLEVEL, [&](INPRICE_Rec& k) {
        k.ItemID = item;
        k.Level = level;
      }))
    return false;
  if (Decimal(p.Price).isZero()) return false;
  price = Decimal(p.Price);
  return true;
}

// Adds up the parts without compounding: a company rate of 5, a state rate of 4 and one local rate
// of 1.5 make 10.5. A state or local item that is not found adds nothing, and `rate` stays
// untouched when the code does not exist.
bool taxCodeRate(const std::string& code, Real& rate) {
  ARTCODE_Rec t;
  if (!db::find(t, &ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& k) { k.TaxCode = code; })) return false;
  rate = 0;
  // A code that carries the company-wide rate adds it, as the invoice's tax does.
  if (t.VATax != 0) {
    SYSTEMS_Rec sys;
    if (readCompanySettings(sys)) rate += static_cast<double>(sys.VATaxPercent);
  }
  PRSTATE_Rec st;
  if (!t.StateID.blank() && db::find(st, &PRSTATE_Rec::KEYSTATEID, [&](PRSTATE_Rec& k) { k.StateID = t.StateID; }))
    rate += st.SalesTaxRate;
  for (const auto* local : {&t.Local1, &t.Local2, &t.Local3, &t.Local4}) {
    if (local->blank()) continue;
    ARTITEM_Rec i;
    if (db::find(i, &ARTITEM_Rec::KEYLOCALID, [&](ARTITEM_Rec& k) { k.LocalID = *local; })) rate += i.Rate;
  }
  return true;
}

}  // namespace crv::ar

namespace crv::ar {

namespace {

// An entry whose first ten characters are digits (or blanks) is a customer number: its
// leading digits, or nothing when they name a number no customer id holds.
bool numberEntry(std::string_view entry, std::optional<Long>& number) {
  // Only the first ten characters decide, so "123 Main" is a name because of its letters, while
  // "12" followed by eight blanks and a word is customer number 12.
  const std::string_view head = entry.substr(0, std::min<std::size_t>(entry.size(), 10));
  if (entry.empty() || head.find_first_not_of("0123456789 ") != std::string_view::npos) return false;
  const std::size_t from = entry.find_first_not_of(' ');
  // An entry of blanks is not a number; customerFromEntry goes on to answer 0 for it.
  if (from == std::string_view::npos) return false;
  std::size_t to = from;
  while (to < entry.size() && std::isdigit(static_cast<unsigned char>(entry[to]))) ++to;
  std::int64_t v = 0;
  number.reset();
  for (std::size_t i = from; i < to; ++i) {
    v = v * 10 + (entry[i] - '0');
    // Testing after each digit stops a long run of digits before `v` can overflow. True with
    // `number` left empty tells the callers that digits were typed but no id can hold them.
    if (v > std::numeric_limits<Long>::max()) return true;
  }
  number = static_cast<Long>(v);
  return true;
}

}  // namespace

std::string customerEntryRefusal(std::string_view entry) {
  std::optional<Long> number;
  // Goes on only for a number out of range. Names, blanks and numbers that fit are not refused
  // here, whether or not such a customer exists.
  if (!numberEntry(entry, number) || number) return {};
  const std::size_t from = entry.find_first_not_of(' ');
  std::size_t to = from;
  while (to < entry.size() && std::isdigit(static_cast<unsigned char>(entry[to]))) ++to;
  return customerNumberRefusal(entry, entry.substr(from, to - from));
}

Long customerFromEntry(const std::string& entry) {
  std::optional<Long> number;
  // A number that fits is returned without looking the customer up, so the caller has to check
  // that it exists.
  if (numberEntry(entry, number)) return number ? *number : 65532;
  std::string want = entry;
  while (!want.empty() && want.back() == ' ') want.pop_back();
  if (want.empty()) return 0;
  ARCUST_Rec c;
  // The filter accepts any row, so the name found may not match at all; the comparison below
  // decides whether it begins with the entry, ignoring case.
  const db::Read r = db::first(c, &ARCUST_Rec::KEYCUSTOMERNAME, [&](ARCUST_Rec& k) { k.CustomerName = want; },
                               [](const ARCUST_Rec&) { return true; });
  if (!r) return 65532;
  const std::string name = c.CustomerName.clip();
  // A shorter name cannot begin with the entry, and this test also keeps name[i] within bounds in
  // the loop.
  if (name.size() < want.size()) return 65532;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(want[i])))
      return 65532;
  return c.CustomerID;
}

}  // namespace crv::ar
