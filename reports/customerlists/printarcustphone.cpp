// The customer phone listing: number, name and main phone number (with its extension) of
// every selected customer, two columns to a page read down, 61 rows to a page.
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

// Two columns of 61 rows put 122 customers on a page. The rows take 61 x 130 = 7930 of the 8010
// body height that build() asks for, so a taller row or one more row has to be checked against
// that height.
constexpr int kColumns = 2, kRows = 61;
constexpr int32_t kRowHeight = 130;

struct Entry {
  Long id = 0;
  std::string name, phone;
};

class PhoneListing : public CustomerReport {
 public:
  explicit PhoneListing(report::Report& r)
      : CustomerReport("PrintARCustPhone", r, "P609$PROGRESSWINDOW"),
        pages_(kColumns, kRows, [this](std::vector<Entry>& e, const std::vector<int>& order, bool) {
          printRows(row_, e, order, [this](const Entry& entry, int cell) { fill(entry, cell); });
        }) {
    // Called from the constructor's body, when cells_, row_ and pages_ already exist; build()
    // hands out the strings of cells_ through row_.
    build();
  }

 private:
  void build() {
    report::Report& r = report();
    r.title = "PrintARCustPhone";
    const report::Id h = listingPage({.heading = "Customer Listing",
                                      .bodyHeight = 8010,
                                      .dateX = 7052,
                                      .footerY = 9500,
                                      .footerHeight = 1000,
                                      .messageX = 4479,
                                      .messageWidth = 3010});
    for (int32_t x : {0, 3760}) r.addLabel(h, {x, 781, 400, 150}, "ID.");
    for (int32_t x : {400, 4146}) r.addLabel(h, {x, 781, 500, 150}, "Name");
    // The second column's label stands one 3750 column to the right of the first: 2094 + 3750 =
    // 5844.
    for (int32_t x : {2094, 5844}) r.addLabel(h, {x, 781, 600, 150}, "Number");
    r.addHRule(h, {0, 937}, 7500);
    row_.build([this](report::Id band, int32_t x, int cell) {
      Cell& c = cells_[static_cast<std::size_t>(cell)];
      // Offsets in a cell leave gaps between the fields: the id ends at x + 322, the name runs
      // from 396 to 2052 and the number from 2094 to 3694, inside the 3750 a column has.
      lentText(band, "?RQ:CustomerID", {x - 198, 0, 520, kRowHeight}, c.id).align = report::HAlign::Right;
      // A name as long as its field prints whole, smaller when the column is too narrow for it.
      lentText(band, "?RQ:CustomerName", {x + 396, 0, 1656, kRowHeight}, c.name, "@s50").shrink = true;
      lentText(band, "?RQ:Phone", {x + 2094, 0, 1600, kRowHeight}, c.phone, "@s20");
    });
  }

  void start() override {
    EMAILME = 0;
    EXPORTME = 0;
    if (exporting()) FREE(RXQUEUE);
    exportLine(COMPANYNAME.clip());
    exportLine("Customer Listing");
    exportLine("");
    // These headings must keep the order of the tab-separated fields that fill() exports.
    exportLine("ID\tName\tNumber");
    setParameterLines(parameterLines(format()));
  }

  // "(000) 000-0000" is kept for a customer without a number.
  static std::string phoneText(const Customer& k) {
    std::string number = k.phone == "(000) 000-0000" ? std::string() : k.phone;
    // The extension is added even when the placeholder number was blanked, giving " x12". The cut
    // to 20 matches the field's @s20: "(302) 555-0199" with extension 123456 makes 22 characters
    // and prints as "(302) 555-0199 x1234".
    if (!k.extension.empty()) number = rtrim(number) + " x" + k.extension;
    if (number.size() > 20) number.resize(20);
    return number;
  }

  // The name is moved out of the customer, so k.name must not be read after this; phoneText()
  // needs just the phone and extension.
  void take(Customer& k) override { pages_.add(Entry{k.id, std::move(k.name), phoneText(k)}); }

  void walked() override { pages_.finish(); }

  void fill(const Entry& e, int cell) {
    Cell& c = cells_[static_cast<std::size_t>(cell)];
    c.id = analysis::columnText(static_cast<long long>(e.id), "@n_8");
    c.name = e.name;
    c.phone = e.phone;
    // Exported as the cell is filled, so the file follows the order in which cells print, not the
    // order in which take() received the customers.
    if (exporting()) exportLine(std::to_string(e.id) + "\t" + e.name + "\t" + rtrim(e.phone));
  }

  struct Cell {
    std::string id, name, phone;
  };
  // One Cell for each column, overwritten by fill() from row to row.
  std::array<Cell, kColumns> cells_;
  CellRow row_{report(), "?DETAIL", kColumns, 3750, kRowHeight};
  ColumnPages<Entry> pages_;
};

}  // namespace

void PrintARCustPhone() {
  report::Report rpt;
  PhoneListing run(rpt);
  run.RunFormat("Customer List.pdf", true);
}

}  // namespace crv::ar
