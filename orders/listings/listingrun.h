#pragma once
// What the sales order, price quote and backorder listings share: the page frame (heading,
// column captions, the format's limits in the page footer), the limit texts, the customer
// choice and user-defined filter of a format, and the bill-to and ship-to blocks.
//
//   class QuoteListing : public ListingReport {
//     void body() override {
//       ARLIMITS_Rec f = begin("Price Quote Listing.pdf");     // PDF name, landscape, picks
//       params().push_back(...);  limitsDone();                  // footer and export limits
//       if (!customers().passes(id)) return;                     // list and user-defined filter
//     }
//   };
//
// The listings read their documents one at a time in key order and print as they go: a
// listing of any size holds one document in memory.
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frame/formats/analysiskit.h"
#include "frame/formats/formatreport.h"
#include "platform/report/report.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv::ar::listings {

// A date as the listings show it: month/day/two-digit year, blank for none.
std::string dateText(long date);
// An amount as the export writes it (n-19.2 without the blanks around it).
std::string money(const Decimal& v);
// "(id) name", or the name alone for customer 0.
std::string customerText(Long id, const std::string& name);

// Four address lines: the first as given, blank lines 2 to 4 closed up.
using Address = std::array<std::string, 4>;
Address billTo(Long customer, const std::string& name, const std::string& add1, const std::string& add2,
               const std::string& city, const std::string& state, const std::string& zip);
// "Same" when the document ships to its bill-to address.
Address shipTo(bool same, const std::string& name, const std::string& add1, const std::string& add2,
               const std::string& city, const std::string& state, const std::string& zip);

// The customers a format lets through beyond its range: its customer list (choice 2) and the
// conditions on the customers' user-defined fields (a customer not on file meets them).
class CustomerFilter {
 public:
  CustomerFilter(const ARLIMITS_Rec& f, const analysis::FormatPicks& picks);
  bool passes(Long customer) const;

 private:
  bool byList_ = false;
  std::set<Long> list_;
  std::vector<analysis::FormatPicks::Condition> conditions_;
};

// The run of a listing over the format handed over in ReportFilter.
class ListingReport : public analysis::FormatReport {
 public:
  ListingReport(std::string procedure, report::Report& r, std::string progressWindow);

 protected:
  // The page frame: heading (run date and time, title, company), the captions at their x
  // (hidden together by hideCaptions), a rule under them, and the footer with the limits,
  // the page number and the footer message. Captions from x 0; `right` ones right-aligned.
  struct Caption {
    int32_t x, w;
    std::string text;
    bool right = false;
  };
  void frame(const std::vector<Caption>& captions);
  void hideCaptions();
  // The text of caption `i` from now on (the backorder listing's item order renames two).
  void setCaption(std::size_t i, std::string text) { captionTexts_.at(i) = std::move(text); }
  int32_t width() const { return width_; }

  // The run's start on the format row: PDF name, e-mail and PDF requests cleared, landscape
  // when `orientation` and the row asks for it, the format's picks read. The row's copy.
  ARLIMITS_Rec begin(const std::string& pdfFile, bool orientation);
  // The limit texts, each cut to 100 characters: the first twelve show in the footer, the
  // first nine close the export.
  std::vector<std::string>& params() { return params_; }
  void limitsDone();
  // "Customers from a to b" or "Customers: 1 2 3" (shortened) for the format's choice.
  void customerLimit(const ARLIMITS_Rec& f);
  const analysis::FormatPicks& picks() const { return picks_; }

  // The export head: company, title, an empty line, and `columns` when not empty.
  void exportHead(const std::string& columns);
  // Prints the band and queues its export line (none when `line` is null).
  void print(report::Id band, const std::string* line);
  void print(report::Id band, const std::string& line) { print(band, &line); }

  std::string title_;

 private:
  std::vector<std::string> params_;
  analysis::FormatPicks picks_;
  std::vector<report::Id> captions_;
  std::vector<std::string> captionTexts_;
  int32_t width_ = 0;
  long runDate_ = 0, runTime_ = 0;
};

}  // namespace crv::ar::listings
