// The customer address listing: a block per selected customer (name and number, up to three
// address lines, phone with extension, fax), three across and seven down, read down the
// columns: the first seven customers of a page run down the left column.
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

// Three columns of seven make a page of 21 customers. kColumns also sizes cells_ and the detail
// row, while the heading positions in build() are written out one per column, so a change here
// needs those lists changed too.
constexpr int kColumns = 3, kRows = 7;

class AddressListing : public CustomerReport {
 public:
  // The page callback captures this and works on row_ and cells_, so the object must stay where it
  // was constructed.
  explicit AddressListing(report::Report& r)
      : CustomerReport("PrintARCustAddress", r, "P383$PROGRESSWINDOW"),
        pages_(kColumns, kRows, [this](std::vector<Customer>& e, const std::vector<int>& order, bool) {
          printRows(row_, e, order, [this](const Customer& k, int cell) { fill(k, cell); });
        }) {
    build();
  }

 private:
  void build() {
    report::Report& r = report();
    r.title = "PrintARCustAddress";
    const report::Id h = listingPage({.heading = "Customer Address Listing",
                                      .bodyHeight = 8000,
                                      .headerHeight = 917,
                                      .dateX = 7052,
                                      .footerY = 9500,
                                      .footerHeight = 1000,
                                      .messageX = 4281,
                                      .messageWidth = 2583});
    for (int32_t x : {52, 2500, 4896}) {
      r.addLabel(h, {x, 729, 1400, 150}, "Customer Address & Phone");
      r.addHRule(h, {x, 885}, 2000);
    }
    for (int32_t x : {1439, 3872, 6298}) r.addLabel(h, {x, 729, 563, 150}, "#").align = report::HAlign::Right;
    // The layout is made once. Each control is tied to the strings of its own cell, and fill()
    // later changes those strings for every row printed.
    row_.build([this, &r](report::Id band, int32_t x, int cell) {
      Cell& c = cells_[static_cast<std::size_t>(cell)];
      lentText(band, "?RQ:CUSTOMERID", {x + 1521, 0, 481, 156}, c.id).align = report::HAlign::Right;
      // The name and address lines print whole at their fields' full length, smaller when the
      // block is too narrow for them; the name ends short of the widest customer number.
      lentText(band, "?RQ:FULLNAME", {x + 52, 0, 1500, 156}, c.name, "@s50").shrink = true;
      lentText(band, "?LINEONE", {x + 52, 125, 2300, 156}, c.line1, "@s60").shrink = true;
      lentText(band, "?LINETWO", {x + 52, 250, 2300, 156}, c.line2, "@s60").shrink = true;
      lentText(band, "?LINETHREE", {x + 52, 375, 2300, 156}, c.line3, "@s60").shrink = true;
      r.addLabel(band, {x + 52, 573, 360, 150}, "Phone:");
      lentText(band, "?RQ:Phone", {x + 417, 573, 800, 150}, c.phone, "@s14");
      lentText(band, "?Extension", {x + 1229, 573, 400, 150}, c.extension, "@s5");
      r.addLabel(band, {x + 52, 708, 360, 150}, "Fax:");
      lentText(band, "?RQ:Fax", {x + 417, 708, 800, 150}, c.fax, "@s14");
      r.addHRule(band, {x + 52, 937}, 2000);
    });
  }

  void start() override {
    EMAILME = 0;
    EXPORTME = 0;
    // The queue is emptied only on an exporting run, and before the heading lines below are
    // written.
    if (exporting()) FREE(RXQUEUE);
    exportLine(COMPANYNAME.clip());
    exportLine("Customer Address Listing");
    exportLine("");
    exportLine("Customer Address & Phone\t#");
    setParameterLines(parameterLines(format()));
  }

  // The customer is moved into the page, so k must not be read after this call.
  void take(Customer& k) override { pages_.add(std::move(k)); }

  // Customers that did not fill a whole page are still waiting when the walk ends; finish() lets
  // them out.
  void walked() override { pages_.finish(); }

  // Prepares one cell for printing and, on an exporting run, writes the same customer as text
  // lines. The export therefore follows the order in which cells are filled.
  void fill(const Customer& k, int cell) {
    Cell& c = cells_[static_cast<std::size_t>(cell)];
    c.id = analysis::columnText(static_cast<long long>(k.id), "@n_8");
    c.name = k.name;
    const std::string city = listingCityLine(k.city, k.state, k.zip);
    const bool one = !k.address.empty(), two = !k.address2.empty();
    // The lines close up, so no gap is left by an empty address. With both addresses the lines are
    // address, address2, city; with only one they are that address, city, blank; with none the
    // city line comes first and the other two are blank.
    c.line1 = one ? k.address : two ? k.address2 : city;
    c.line2 = one && two ? k.address2 : one || two ? city : std::string();
    c.line3 = one && two ? city : std::string();
    c.phone = k.phone.substr(0, 14);
    c.extension = k.extension;
    c.fax = k.fax.substr(0, 14);
    if (!exporting()) return;
    // The tab matches the heading line written in start(): name first, number second.
    exportLine(k.name + "\t" + std::to_string(k.id));
    for (const std::string* l : {&c.line1, &c.line2, &c.line3})
      if (!rtrim(*l).empty()) exportLine(rtrim(*l));
    // The number is the one cut to 14 characters above, and an extension is exported only together
    // with a phone number.
    if (!rtrim(c.phone).empty()) exportLine("Phone: " + rtrim(c.phone) + "  " + k.extension);
    if (!rtrim(c.fax).empty()) exportLine("Fax: " + rtrim(c.fax));
    exportLine("");
  }

  struct Cell {
    std::string id, name, line1, line2, line3, phone, extension, fax;
  };
  std::array<Cell, kColumns> cells_;
  // report() can be called in this initializer because the base class is constructed before the
  // members.
  CellRow row_{report(), "?DETAIL", kColumns, 2396, 1073};
  ColumnPages<Customer> pages_;
};

}  // namespace

// The report is declared before the listing that refers to it, so it is destroyed after it.
void PrintARCustAddress() {
  report::Report rpt;
  AddressListing run(rpt);
  run.RunFormat("Customer List.pdf", true);
}

}  // namespace crv::ar
