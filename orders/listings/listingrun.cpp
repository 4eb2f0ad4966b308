/*
 * Holds what the listings share: address blocks, the customer filter, and the page and export
 * steps of a run. A listing calls frame while it builds its bands, then in its body calls begin,
 * adds limit texts, calls limitsDone, sets title_, calls exportHead and prints band by band. The
 * heading fields read title_, captionTexts_ and the run time through callbacks, so values set
 * after frame still reach the page. The picks that begin reads feed both customerLimit and
 * CustomerFilter.
 */
#include "orders/listings/listingrun.h"

#include <algorithm>
#include <cctype>

#include "frame/userfiles.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "frame/reportrun.h"
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv::ar::listings {

namespace {

std::string upperTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // The unsigned char parameter matters: toupper is undefined for a negative char, which accented
  // letters can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::string cityLine(const std::string& city, const std::string& state, const std::string& zip) {
  if (!city.empty()) return city + ", " + state + "  " + zip;
  std::string s = state + "  " + zip;
  // Without a city the line may start with blanks: no state and zip 12345 gives "  12345", cut to
  // "12345". All blanks give an empty string, which closeUp can then drop.
  const std::size_t lead = s.find_first_not_of(' ');
  return lead == std::string::npos ? std::string() : s.substr(lead);
}

void closeUp(Address& a) {
  for (int i = 0; i < 2; ++i)
    if (a[1].empty()) {
      a[1] = a[2];
      a[2] = a[3];
      a[3].clear();
    }
  if (a[2].empty()) {
    a[2] = a[3];
    a[3].clear();
  }
}

}  // namespace

std::string dateText(long date) { return date == 0 ? std::string() : FORMAT(date, "@d1"); }
std::string money(const Decimal& v) { return analysis::exportAmount(v); }
std::string customerText(Long id, const std::string& name) {
  return id != 0 ? '(' + std::to_string(id) + ") " + name : name;
}

Address billTo(Long customer, const std::string& name, const std::string& add1, const std::string& add2,
               const std::string& city, const std::string& state, const std::string& zip) {
  Address a{customerText(customer, name), add1, add2, cityLine(city, state, zip)};
  closeUp(a);
  return a;
}

Address shipTo(bool same, const std::string& name, const std::string& add1, const std::string& add2,
               const std::string& city, const std::string& state, const std::string& zip) {
  if (same) return {"Same", "", "", ""};
  Address a{name, add1, add2, cityLine(city, state, zip)};
  closeUp(a);
  return a;
}

CustomerFilter::CustomerFilter(const ARLIMITS_Rec& f, const analysis::FormatPicks& picks)
    : byList_(f.SelectedCustomers == 2), list_(picks.customers.begin(), picks.customers.end()) {
  // The range check protects passes, which uses field - 1 as an index into 15 values. Conditions
  // marked as job conditions are not about customers and are skipped.
  for (const auto& c : picks.conditions)
    if (!c.job && c.field >= 1 && c.field <= 15) conditions_.push_back(c);
}

bool CustomerFilter::passes(Long customer) const {
  // The list is tested first because it needs no database read; with choice 2 and an empty list no
  // customer passes.
  if (byList_ && list_.count(customer) == 0) return false;
  if (conditions_.empty()) return true;
  ARCUST_Rec c;
  if (!db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [customer](ARCUST_Rec& k) { k.CustomerID = customer; })) return true;
  const std::string fields[15] = {c.UD1.clip(),  c.UD2.clip(),  c.UD3.clip(),  c.UD4.clip(),  c.UD5.clip(),
                                  c.UD6.clip(),  c.UD7.clip(),  c.UD8.clip(),  c.UD9.clip(),  c.UD10.clip(),
                                  c.UD11.clip(), c.UD12.clip(), c.UD13.clip(), c.UD14.clip(), c.UD15.clip()};
  // Every condition must hold. Case and trailing blanks do not count, so "west " meets "WEST".
  for (const auto& k : conditions_)
    if (upperTrimmed(fields[k.field - 1]) != upperTrimmed(k.value)) return false;
  return true;
}

ListingReport::ListingReport(std::string procedure, report::Report& r, std::string progressWindow)
    : FormatReport(std::move(procedure), r, std::move(progressWindow)) {}

void ListingReport::frame(const std::vector<Caption>& captions) {
  report::Report& r = report();
  report::Font f;
  f.size = 7;
  r.defaultFont = f;
  const int32_t m = 250;
  width_ = r.pageWidth() - 2 * m;
  const int32_t w = width_;
  // The detail area leaves 800 above for the 780 high header and 800 below for the 750 high
  // footer, inside margins of 250. Change these heights together, or the bands overlap.
  r.setDetailArea({m, m + 800, w, r.pageHeight() - 2 * m - 800 - 800});
  const report::Id h = r.setHeader({m, m, w, 780});
  report::Font big = f;
  big.size = 11;
  big.bold = true;
  text(h, 0, 1400, [this] {
    return Value(FORMAT(runDate_, "@D1") + "  " + FORMAT(runTime_, "@T3"));
  });
  // The title and the company's name are of 11 points: their boxes are as high as that font
  // with its descenders.
  for (report::Control* c : {&text(h, 1500, 4000, [this] { return Value(title_); }),
                             &text(h, 1500, 4000, [] { return Value(COMPANYNAME.clip()); }, 240)}) {
    c->font = big;
    c->at.h = 200;
  }
  captionTexts_.clear();
  for (const Caption& c : captions) captionTexts_.push_back(c.text);
  for (std::size_t i = 0; i < captions.size(); ++i) {
    // The callback looks its text up by index at each call, which is how setCaption can rename a
    // column after the frame is built.
    report::Control& l = text(h, captions[i].x, captions[i].w, [this, i] { return Value(captionTexts_[i]); }, 580);
    if (captions[i].right) l.align = report::HAlign::Right;
    captions_.push_back(l.id);
  }
  // The rule's id joins the caption ids so that hideCaptions removes it with them.
  if (!captions.empty()) captions_.push_back(r.addHRule(h, {0, 750}, w).id);

  const report::Id foot = r.setFooter({m, r.pageHeight() - m - 750, w, 750});
  limitColumns(foot, w, params_, 140);
  r.addLabel(foot, {w - 900, 600, 350, 130}, "Page:");
  r.addPageNumber(foot, {w - 550, 600, 550, 130}, "@N4");
  text(foot, 0, w - 1000, [] { return Value(REPORTFOOTERMESSAGE.clip()); }, 600);
}

void ListingReport::hideCaptions() {
  for (report::Id id : captions_) report().hide(id);
}

ARLIMITS_Rec ListingReport::begin(const std::string& pdfFile, bool orientation) {
  PDFFILENAME = userOutputFile(pdfFile);
  EMAILME = 0;
  PDFRequestFlag = 0;
  runDate_ = TODAY().value;
  runTime_ = CLOCK().value;
  // Works on a copy, so a listing can fill in open range ends without changing ARL.
  ARLIMITS_Rec f = ARL;
  if (orientation && f.Orientation.clip() == "L") report().turnLandscape();
  picks_ = analysis::readPicks(f.LimitID);
  params_.clear();
  return f;
}

void ListingReport::customerLimit(const ARLIMITS_Rec& f) {
  if (f.SelectedCustomers == 1)
    params_.push_back("Customers from " + std::to_string(f.CustomerFrom) + " to " + std::to_string(f.CustomerTo));
  if (f.SelectedCustomers == 2) {
    std::string line = "Customers:";
    for (Long id : picks_.customers) {
      line += ' ';
      line += std::to_string(id);
    }
    params_.push_back(analysis::shortenListLine(line));
  }
}

void ListingReport::limitsDone() {
  // Call this after the last limit text is added: later ones would be neither cut nor copied to
  // the export's closing lines.
  for (std::string& l : params_) l = l.substr(0, 100);
  output.parameterLines.assign(params_.begin(), params_.begin() + static_cast<long>(std::min<std::size_t>(9, params_.size())));
}

void ListingReport::exportHead(const std::string& columns) {
  // Empties the export queue, so it has to run before the first print.
  FREE(RXQUEUE);
  EXPORTME = 0;
  analysis::exportLine(COMPANYNAME.clip());
  analysis::exportLine(title_);
  analysis::exportLine("");
  if (!columns.empty()) analysis::exportLine(columns);
}

void ListingReport::print(report::Id band, const std::string* line) {
  Print(band);
  if (line) analysis::exportLine(*line);
}

}  // namespace crv::ar::listings
