// The customer name listing: number and name of every selected customer, three columns to a
// page read down like a newspaper, 56 rows to a full page.
#include <array>
#include <string>
#include <vector>

#include "frame/formats/analysiskit.h"
#include "platform/runtime/queue.h"
#include "platform/suite/crvdata/globals.h"
#include "reports/customerlists/customerlists.h"
#include "reports/customerlists/customerreport.h"

namespace crv::ar {

namespace {

using namespace customers;

// A full page holds 3 × 56 = 168 names. The row count depends on kRowHeight and the body height
// given in build().
constexpr int kColumns = 3, kRows = 56;

// Only what this listing prints is kept while a page fills; the rest of the customer is dropped in
// take().
struct Entry {
  Long id = 0;
  std::string name;
};

class NameListing : public CustomerReport {
 public:
  explicit NameListing(report::Report& r)
      : CustomerReport("PrintARCustName", r, "P830$PROGRESSWINDOW"),
        pages_(kColumns, kRows, [this](std::vector<Entry>& e, const std::vector<int>& order, bool full) {
          printPage(e, order, full);
        }) {
    build();
  }

 private:
  void build() {
    report::Report& r = report();
    r.title = "PrintARCustName";
    const report::Id h = listingPage({.heading = "Customer Listing",
                                      .bodyHeight = 8135,
                                      .dateX = 6865,
                                      .footerY = 9625,
                                      .footerHeight = 1125,
                                      .messageX = 4281,
                                      .messageWidth = 2719});
    for (int32_t x : {63, 2594, 5094}) r.addLabel(h, {x, 833, 500, 150}, "ID.");
    for (int32_t x : {625, 3198, 5698}) r.addLabel(h, {x, 833, 500, 150}, "Name");
    // 56 rows and the page-break band fill the body exactly.
    row_.build([this](report::Id band, int32_t x, int cell) {
      Cell& c = cells_[static_cast<std::size_t>(cell)];
      lentText(band, "?RQ:CustomerName", {x + 313, 0, 2135, kRowHeight}, c.name, "@s60").shrink = true;
      // The number is right-aligned in a field ending at x + 260, which leaves 53 before the name
      // starts at x + 313.
      lentText(band, "?RQ:CustomerID", {x - 260, 0, 520, kRowHeight}, c.id).align = report::HAlign::Right;
    });
    // Printed after a full page only. The band carries just a blank label; its purpose is the page
    // turn set on it below.
    pageBreak_ = r.addDetail("?PAGEBREAK", 208);
    r.addLabel(pageBreak_, {0, 0, 4167, 208}, " ");
    r.setPageAfter(pageBreak_, true);
  }

  void start() override {
    EMAILME = 0;
    EXPORTME = 0;
    if (exporting()) FREE(RXQUEUE);
    exportLine(COMPANYNAME.clip());
    exportLine("Customer Listing");
    exportLine("");
    exportLine("ID\tName");
    setParameterLines(parameterLines(format()));
  }

  // The name is moved out of k, so k.name must not be used afterwards.
  void take(Customer& k) override { pages_.add(Entry{k.id, std::move(k.name)}); }

  // Lets out the names gathered since the last full page.
  void walked() override { pages_.finish(); }

  // Prints one page of names in the given order and exports each name as its cell is filled. The
  // exported number is written plainly, without the picture used on paper.
  void printPage(std::vector<Entry>& entries, const std::vector<int>& order, bool full) {
    const bool ok = printRows(row_, entries, order, [this](const Entry& e, int cell) {
      Cell& c = cells_[static_cast<std::size_t>(cell)];
      c.id = analysis::columnText(static_cast<long long>(e.id), "@n_8");
      c.name = e.name;
      if (exporting()) exportLine(std::to_string(e.id) + "\t" + e.name);
    });
    // A short page gets no break band, so the listing does not end by turning to an empty page.
    // After a failed row nothing more is printed here.
    if (ok && full) Print(pageBreak_);
  }

  // 56 rows of 140 take 7840, and with the break band of 208 that makes 8048 of the body's 8135.
  // One more row would need 8188 and no longer fit.
  static constexpr int32_t kRowHeight = 140;
  struct Cell {
    std::string id, name;
  };
  std::array<Cell, kColumns> cells_;
  CellRow row_{report(), "?DETAIL", kColumns, 2500, kRowHeight};
  report::Id pageBreak_ = 0;
  ColumnPages<Entry> pages_;
};

}  // namespace

// The report is declared first because the listing refers to it until it is destroyed.
void PrintARCustName() {
  report::Report rpt;
  NameListing run(rpt);
  run.RunFormat("Customer List.pdf", true);
}

}  // namespace crv::ar
