// Contact labels: the contacts a saved contact listing format selects, one label each, on one
// of four label stocks (the shared label sheet). Every line stands at its fixed place: a
// blank field leaves its line blank and the lines below it do not move up.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "contacts/listing/contactselection.h"
#include "contacts/listing/listing.h"
#include "frame/formats/formatreport.h"
#include "frame/labelsheet.h"
#include "frame/userfiles.h"
#include "platform/report/report.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::cm {

namespace {

enum Field : std::size_t { Name, Contact, Address1, Address2, CityStateZip, Phone, Fax, Email, Website, ContactLine, kFields };

struct Stock {
  const char* procedure;
  ar::labels::Stock sheet;
};

// Name, contact, address 1, address 2 and the city line, one under the other.
std::vector<ar::labels::Line> fiveLines(int32_t x, int32_t w, int32_t h, std::array<int32_t, 5> y) {
  return {{Name, x, y[0], w, h, "@s50"},
          {Contact, x, y[1], w, h, "@s40"},
          {Address1, x, y[2], w, h, "@s50"},
          {Address2, x, y[3], w, h, "@s50"},
          {CityStateZip, x, y[4], w, h, "@s60"}};
}

constexpr int32_t kLine = 160;  // one line of Arial 10

const Stock& stock(std::string_view procedure) {
  using report::HAlign;
  namespace paper = report::paper;
  static const std::vector<Stock> stocks = {
      {"CMAvery5160Alpha",
       {paper::Letter, {250, 500, 8500, 10000}, 2750, 1000, 0, 0, fiveLines(344, 2375, 156, {156, 313, 469, 625, 792}),
        kFields}},
      {"CMAvery5161Alpha",
       {0, {250, 500, 8500, 10104}, 4000, 1000, 0, 0, fiveLines(615, 3300, 155, {146, 302, 469, 625, 792}), kFields}},
      {"CMAvery5366Alpha",
       {paper::Letter, {250, 500, 8500, 10104}, 4000, 666, 0, 0, {{Name, 31, 229, 3917, 155, "@s50"}}, kFields}},
      // A card: the name, the address block, then phone and fax, then e-mail, website and
      // contact, one column as wide as the card. A long bold name reaches past where the
      // phone would stand beside it, so the phone and fax take lines of their own; an e-mail
      // address or website prints whole.
      {"CMAvery5385Alpha",
       {0, {375, 1396, 7750, 10104}, 3875, 2167, 0, 0,
        {{Name, 167, 0, 3625, kLine, "@s50", false, HAlign::Left, true},
         {Address1, 167, 167, 3625, kLine, "@s50"},
         {Address2, 167, 333, 3625, kLine, "@s50"},
         {CityStateZip, 167, 500, 3625, kLine, "@s60"},
         {Phone, 167, 740, 3625, kLine, "@s22"},
         {Fax, 167, 906, 3625, kLine, "@s22"},
         {Email, 167, 1073, 3625, kLine, "@s60"},
         {Website, 167, 1240, 3625, kLine, "@s60"},
         {ContactLine, 167, 1406, 3625, kLine, "@s60"}},
        kFields}},
  };
  for (const Stock& s : stocks)
    if (procedure == s.procedure) return s;
  return stocks.front();
}

// A caption and the field, or nothing when the field is blank.
std::string captioned(const char* caption, std::string_view value) {
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return value.empty() ? std::string() : caption + std::string(value);
}

class ContactLabels : public ar::analysis::FormatReport {
 public:
  ContactLabels(const Stock& s, report::Report& r)
      : FormatReport(s.procedure, r, std::string(s.procedure) + "$PROGRESSWINDOW"), sheet_(r, s.sheet) {
    r.title = s.procedure;
    countedTable = &CMMASTER;
  }

 private:
  void body() override {
    const auto print = [this](report::Id band) { return Print(band); };
    listing::selectContacts(ARL, listing::Dates::Ignored, [&](const CMMASTER_Rec& c) {
      std::vector<std::string>& t = sheet_.next();
      t[Name] = c.Name.clip();
      t[Contact] = c.Contact.clip();
      t[Address1] = c.Address1.clip();
      t[Address2] = c.Address2.clip();
      // The labels' own city line: a comma with no blank after it, two before the code.
      t[CityStateZip] = c.City.clip() + "," + c.State.clip() + "  " + c.Zip.clip();
      t[Phone] = captioned("Ph: ", c.Phone.view());
      t[Fax] = captioned("Fx: ", c.Fax.view());
      t[Email] = captioned("Email: ", c.Email.view());
      t[Website] = captioned("Website: ", c.Web.view());
      t[ContactLine] = captioned("Contact: ", c.Contact.view());
      sheet_.add(print);
    });
    sheet_.finish(print);
  }

  ar::labels::LabelSheet sheet_;
};

void runLabels(std::string_view procedure) {
  report::Report rpt;
  ContactLabels run(stock(procedure), rpt);
  run.RunFormat(ar::userOutputName("Contact Labels.pdf"), false);
}

}  // namespace

void CMAvery5160Alpha() { runLabels("CMAvery5160Alpha"); }
void CMAvery5161Alpha() { runLabels("CMAvery5161Alpha"); }
void CMAvery5366Alpha() { runLabels("CMAvery5366Alpha"); }
void CMAvery5385Alpha() { runLabels("CMAvery5385Alpha"); }

}  // namespace crv::cm
