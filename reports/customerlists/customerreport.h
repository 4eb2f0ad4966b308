#pragma once
// The run every customer report shares: the saved format named by ReportFilter, its
// customers streamed from a walk on a connection of its own (the report lays out while the
// next customers are read, and a cancel is seen between batches), the progress over the
// customers, and the pieces the layouts are built of: the listings' page header and footer,
// a row of label-like cells, and the newspaper order of the multi-column listings.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frame/labelsheet.h"
#include "platform/report/report.h"
#include "reports/analysis/prefetch.h"
#include "reports/customerlists/customerselection.h"

namespace crv::ar::customers {

using labels::CellRow;

class CustomerReport : public analysis::WalkingReport<Customer> {
 public:
  CustomerReport(std::string procedure, report::Report& r, std::string progressWindow);

 protected:
  // The format row's work: `start` (hand-offs, parameter lines, export head) with the format
  // read, then every selected customer to `take`, then `walked`.
  void body() final;
  virtual void start() = 0;
  virtual void take(Customer& c) = 0;

  const CustomerFormat& format() const { return format_; }
  // Writes export lines only where a person can ask for them (not in a silent run, where
  // nothing would read them and a large file would keep them all).
  bool exporting() const { return exporting_; }
  void exportLine(const std::string& line) const;

  // ---- the listings' page ----
  struct ListingPage {
    std::string heading;
    int32_t bodyHeight = 8010;
    int32_t headerHeight = 1000;
    int32_t dateX = 7052;     // run date and time, from the header's left
    int32_t footerY = 9500;
    int32_t footerHeight = 1000;
    int32_t messageX = 4281;  // REPORTFOOTERMESSAGE
    int32_t messageWidth = 2719;
  };
  // Letter portrait, Arial Narrow 8; the header (company, heading, run date and time) and
  // the footer (parameter lines 1 to 12, "Page:", the page number, the footer message).
  // Answers the header band for the listing's column headings.
  report::Id listingPage(const ListingPage& p);
  // The parameter lines for the footer and the export's end (taken in start()).
  void setParameterLines(std::vector<std::string> lines);

  // A text control that shows `text` as it stands when its band prints.
  report::Control& lentText(report::Id band, std::string name, report::Rect at, const std::string& text,
                            std::string picture = {});
  // A font of the report's family at `size` points.
  report::Font font(double size, bool bold = false);

  // Prints `entries` in `order` a row of `row`'s cells at a time: `fill(entry, cell)` sets
  // what cell `cell` shows (and writes the entry's export lines, in print order). False when
  // a page could not be written.
  template <class T, class Fill>
  bool printRows(CellRow& row, std::vector<T>& entries, const std::vector<int>& order, Fill fill);

 private:
  CustomerFormat format_;
  std::vector<std::string> parameters_;
  bool exporting_ = true;
  long runDate_ = 0;
  long runTime_ = 0;
};

template <class T, class Fill>
bool CustomerReport::printRows(CellRow& row, std::vector<T>& entries, const std::vector<int>& order, Fill fill) {
  const auto across = static_cast<std::size_t>(row.across());
  for (std::size_t i = 0; i < order.size(); i += across) {
    int filled = 0;
    for (std::size_t k = i; k < order.size() && k < i + across; ++k, ++filled)
      fill(entries[static_cast<std::size_t>(order[k])], filled);
    row.show(filled);
    if (!Print(row.band())) return false;
  }
  return true;
}

// The order in which a block of `count` entries prints row by row, `columns` across, so that
// reading down the first column, then the second ... gives 0, 1, 2 ...: the columns hold the
// rows' count each, but for the last row's empty places (only the last row is short).
std::vector<int> newspaperOrder(int count, int columns);

// Entries held a page at a time for a listing read down its columns: a full page is handed
// on when the entry after it comes (so the page knows it is not the last), the rest at the
// end as one block. Memory holds one page whatever the count.
template <class T>
class ColumnPages {
 public:
  // `print(entries, order, full)`: the page's entries, their print order, and whether they
  // make one of the full pages of a listing longer than a page (see `finish`).
  using Print = std::function<void(std::vector<T>& entries, const std::vector<int>& order, bool fullPage)>;
  ColumnPages(int columns, int rows, Print print) : columns_(columns), perPage_(columns * rows), print_(std::move(print)) {}

  void add(T&& entry) {
    if (static_cast<int>(held_.size()) == perPage_) flush(true);
    held_.push_back(std::move(entry));
  }
  // The last entries: a full page when full pages came before it, else one block (a single
  // page of exactly the page's count is a block).
  void finish() {
    if (held_.empty()) return;
    flush(static_cast<int>(held_.size()) == perPage_ && pages_ > 0);
  }

 private:
  void flush(bool full) {
    print_(held_, newspaperOrder(static_cast<int>(held_.size()), columns_), full);
    held_.clear();
    ++pages_;
  }
  int columns_, perPage_;
  Print print_;
  std::vector<T> held_;
  int pages_ = 0;
};

}  // namespace crv::ar::customers
