#pragma once
// The lists of posted invoices and receipts that the void window and the unreconcile window
// tag: the same rows read from the posted tables, named by their customer, sorted by the same
// headers and shaded alike. Each window declares its own columns over these rows.
#include <map>
#include <string>

#include "frame/queuesortheader.h"
#include "platform/abc/filemanager.h"
#include "platform/runtime/queue.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/ui/ui.h"

namespace crv::ar {

struct PostedInvoiceRow {
  Str<1> TagStr;
  Long CustomerID = 0;
  Str<50> Name;
  Str<15> InvoiceNo;
  Date InvoiceDate;
  Long InvoiceID = 0;
  Dec<15, 2> Amount;
  Str<10> JobID;
  ui::CellColors Shade;
};

struct PostedReceiptRow {
  Str<1> TagStr;
  Long CustomerID = 0;
  Str<50> Name;
  Date ReceiptDate;
  Long ReceiptNumber = 0;
  Dec<15, 2> Amount;
  Str<15> DepositRef;
  Str<10> JobID;
  ui::CellColors Shade;
};

// The row of the posted invoice in the ARI buffer (its customer's name comes later).
inline PostedInvoiceRow postedInvoiceRow(bool tagged) {
  PostedInvoiceRow r;
  r.TagStr = tagged ? "*" : "";
  r.CustomerID = ARI.CustomerID;
  r.InvoiceNo = ARI.InvoiceNo;
  r.InvoiceDate = ARI.InvoiceDate;
  r.InvoiceID = ARI.InvoiceID;
  r.Amount = ARI.Amount;
  r.JobID = ARI.JobID;
  return r;
}
// The row of the posted receipt in the ARR buffer.
inline PostedReceiptRow postedReceiptRow(bool tagged) {
  PostedReceiptRow r;
  r.TagStr = tagged ? "*" : "";
  r.CustomerID = ARR.CustomerID;
  r.ReceiptDate = ARR.ReceiptDate;
  r.ReceiptNumber = ARR.ReceiptNumber;
  r.Amount = ARR.Amount;
  r.DepositRef = ARR.DepositRef;
  r.JobID = ARR.JobID;
  return r;
}

// Customer names by number, each read once while the window is open.
class CustomerNames {
 public:
  const std::string& operator()(Long customer) {
    if (auto it = names_.find(customer); it != names_.end()) return it->second;
    CLEAR(ARC);
    ARC.CustomerID = customer;
    std::string name;
    if (Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) == abc::Level::Benign) name = ARC.CustomerName.clip();
    return names_[customer] = name;
  }
  // Every row's name, once the table's walk is over (a fetch inside it would move its cursor).
  template <class Row>
  void fill(Queue<Row>& q) {
    for (int i = 1; i <= q.RECORDS(); ++i) {
      q.GET(i);
      q.buffer().Name = (*this)(q.buffer().CustomerID);
      q.PUT();
    }
  }

 private:
  std::map<Long, std::string> names_;
};

// Odd rows on the list's own background, even rows in the button-face colour.
template <class Row>
void stripeRows(Queue<Row>& q) {
  for (int i = 1; i <= q.RECORDS(); ++i) q.entry(i).Shade.bg = i % 2 == 0 ? ui::COLOR::BtnFace : ui::COLOR::None;
}

// The header sorts of each list; without one a list is in customer, then number, order. The
// rows are shaded again after every sort.
inline void sortPostedInvoices(ar::QueueSortHeader<PostedInvoiceRow>& s, Queue<PostedInvoiceRow>& q) {
  using ar::compareText;
  using ar::compareValues;
  using R = PostedInvoiceRow;
  s.by("ARI:CustomerID", [](const R& a, const R& b) { return compareValues(a.CustomerID, b.CustomerID); });
  s.by("ARC:CustomerName", [](const R& a, const R& b) { return compareText(a.Name.str(), b.Name.str()); });
  s.by("ARI:InvoiceNo", [](const R& a, const R& b) { return compareText(a.InvoiceNo.str(), b.InvoiceNo.str()); });
  s.by("ARI:InvoiceDate", [](const R& a, const R& b) { return compareValues<Long>(a.InvoiceDate, b.InvoiceDate); });
  s.by("ARI:InvoiceID", [](const R& a, const R& b) { return compareValues(a.InvoiceID, b.InvoiceID); });
  s.by("ARI:Amount", [](const R& a, const R& b) { return compareValues(Decimal(a.Amount), Decimal(b.Amount)); });
  s.by("ARI:JobID", [](const R& a, const R& b) { return compareText(a.JobID.str(), b.JobID.str()); });
  s.restore = [&q] { SORT(q, &R::CustomerID, &R::InvoiceID); };
  s.after = [&q] { stripeRows(q); };
}
inline void sortPostedReceipts(ar::QueueSortHeader<PostedReceiptRow>& s, Queue<PostedReceiptRow>& q) {
  using ar::compareText;
  using ar::compareValues;
  using R = PostedReceiptRow;
  s.by("ARR:CustomerID", [](const R& a, const R& b) { return compareValues(a.CustomerID, b.CustomerID); });
  s.by("ARC:CustomerName", [](const R& a, const R& b) { return compareText(a.Name.str(), b.Name.str()); });
  s.by("ARR:ReceiptDate", [](const R& a, const R& b) { return compareValues<Long>(a.ReceiptDate, b.ReceiptDate); });
  s.by("ARR:ReceiptNumber", [](const R& a, const R& b) { return compareValues(a.ReceiptNumber, b.ReceiptNumber); });
  s.by("ARR:Amount", [](const R& a, const R& b) { return compareValues(Decimal(a.Amount), Decimal(b.Amount)); });
  s.by("ARR:DepositRef", [](const R& a, const R& b) { return compareText(a.DepositRef.str(), b.DepositRef.str()); });
  s.by("ARR:JobID", [](const R& a, const R& b) { return compareText(a.JobID.str(), b.JobID.str()); });
  s.restore = [&q] { SORT(q, &R::CustomerID, &R::ReceiptNumber); };
  s.after = [&q] { stripeRows(q); };
}

}  // namespace crv::ar
