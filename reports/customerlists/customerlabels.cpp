// Mailing labels: one label per selected customer on a sheet of label stock (the shared
// label sheet). Each stock is a layout of its own: the detail area, the label cell, where the
// lines stand inside it; the address lines close up when blank.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/labelsheet.h"
#include "platform/suite/crvdata/globals.h"
#include "reports/customerlists/customerlists.h"
#include "reports/customerlists/customerreport.h"

namespace crv::ar {

namespace {

using namespace customers;

enum class Field : std::uint8_t { Name, Address, Address2, CityStateZip, Email, Website, Contact, Phone, Fax };
constexpr std::size_t kFields = 9;

using labels::Line;

struct Stock {
  const char* procedure;
  const char* layout;  // the layout id; its progress window is the same name's
  labels::Stock sheet;
  bool asksToEmail = false;  // asks whether to e-mail the PDF once it is written
};

constexpr std::size_t f(Field x) { return static_cast<std::size_t>(x); }

// The name, address, address 2 and city lines of the four-line stocks.
std::vector<Line> fourLines(int32_t x, int32_t w, int32_t h, std::array<int32_t, 4> y, const char* namePicture) {
  return {{f(Field::Name), x, y[0], w, h, namePicture},
          {f(Field::Address), x, y[1], w, h, "@s60", true},
          {f(Field::Address2), x, y[2], w, h, "@s60", true},
          {f(Field::CityStateZip), x, y[3], w, h, "@s60"}};
}

constexpr int32_t kLine = 160;  // one line of Arial 10

const Stock& stock(std::string_view procedure) {
  using report::HAlign;
  namespace paper = report::paper;
  static const std::vector<Stock> stocks = {
      {"ARAvery5160", "P505$",
       {paper::Letter, {250, 500, 8500, 10000}, 2750, 1000, 10, 0,
        fourLines(323, 2375, 156, {240, 406, 573, 740}, "@s50"), kFields}},
      {"ARAvery5161", "P486$",
       {0, {250, 500, 8500, 10104}, 3750, 1000, 10, 10, fourLines(615, 3083, 155, {177, 333, 500, 656}, "@s60"),
        kFields}},
      {"ARAvery5366", "P898$",
       {paper::Letter, {250, 500, 8500, 10104}, 4000, 666, 0, 0,
        {{f(Field::Name), 31, 229, 3854, 155, "@s60", false, HAlign::Centre}}, kFields}},
      // A card: the name, the address block, then phone and fax, then e-mail, website and
      // contact, one column. A long bold name fills the card's width less the phone, so the
      // phone and fax take lines of their own rather than print over it; a name wider than the
      // card ends in "…". The lines are the card's width, so an address, e-mail or website
      // prints whole, not cut short.
      {"ARAvery5385", "P811$",
       {0, {375, 1396, 7750, 10104}, 3875, 2167, 0, 0,
        {{f(Field::Name), 167, 0, 3625, kLine, "@s50", false, HAlign::Left, true, true},
         {f(Field::Address), 167, 167, 3625, kLine, "@s50", true},
         {f(Field::Address2), 167, 333, 3625, kLine, "@s50", true},
         {f(Field::CityStateZip), 167, 500, 3625, kLine, "@s60", true},
         {f(Field::Phone), 167, 740, 3625, kLine, "@s22", true},
         {f(Field::Fax), 167, 906, 3625, kLine, "@s22", true},
         {f(Field::Email), 167, 1073, 3625, kLine, "@s60", true},
         {f(Field::Website), 167, 1240, 3625, kLine, "@s60", true},
         {f(Field::Contact), 167, 1406, 3625, kLine, "@s60", true}},
        kFields}},
      // Pin-fed continuous labels for a dot-matrix printer's tractor: printed edge to edge.
      {"ARAvery4143", "P543$",
       {0, {0, 0, 8104, 11000}, 4000, 1000, 0, 0, fourLines(50, 3771, 155, {50, 210, 370, 530}, "@s50"), kFields,
        {}, report::Media::Continuous},
       true},
      {"ARAvery4144", "P448$",
       {0, {0, 0, 7604, 11000}, 2500, 1000, 0, 0, fourLines(50, 2396, 155, {50, 210, 370, 530}, "@s50"), kFields,
        {}, report::Media::Continuous}},
      {"ARAvery4145", "P524$",
       {0, {0, 0, 3604, 11000}, 3500, 1000, 0, 0, fourLines(50, 3396, 155, {50, 210, 370, 530}, "@s50"), kFields,
        {}, report::Media::Continuous}},
      // A grey frame around the address block, ending inside the strip a sheet printer leaves
      // on the right of the third label.
      {"ARAvery5196", "P467$",
       {0, {250, 500, 8250, 9000}, 2750, 3000, 0, 0, fourLines(52, 2406, 155, {1542, 1698, 1865, 2021}, "@s50"),
        kFields, report::Rect{0, 1250, 2580, 1354}}},
      {"ARAveryL7163", "P429$",
       {paper::A4, {125, 625, 8104, 10500}, 4000, 1500, 0, 0, fourLines(50, 3729, 155, {50, 210, 370, 530}, "@s50"),
        kFields}},
  };
  for (const Stock& s : stocks)
    if (procedure == s.procedure) return s;
  return stocks.front();
}

// A prefix and the field, when the field is not blank.
std::string prefixed(const char* prefix, const std::string& value, std::size_t cut) {
  if (value.empty()) return {};
  std::string s = prefix + value;
  if (s.size() > cut) s.resize(cut);
  return s;
}

class LabelReport : public CustomerReport {
 public:
  LabelReport(const Stock& s, report::Report& r)
      : CustomerReport(s.procedure, r, std::string(s.layout) + "PROGRESSWINDOW"), sheet_(r, s.sheet) {
    r.title = s.procedure;
    output.askToEmail = s.asksToEmail;
  }

 private:
  void start() override { EMAILME = 0; }

  void take(Customer& k) override {
    std::vector<std::string>& t = sheet_.next();
    t[f(Field::Name)] = printedName(k.name);
    t[f(Field::Address)] = std::move(k.address);
    t[f(Field::Address2)] = std::move(k.address2);
    t[f(Field::CityStateZip)] = labelCityLine(k.city, k.state, k.zip);
    t[f(Field::Phone)] = prefixed("Ph: ", k.phone, 22);
    t[f(Field::Fax)] = prefixed("Fx: ", k.fax, 22);
    t[f(Field::Email)] = prefixed("Email: ", k.email, 60);
    t[f(Field::Website)] = prefixed("Website: ", k.website, 60);
    t[f(Field::Contact)] = prefixed("Contact: ", k.contact, 60);
    sheet_.add(print());
  }

  void walked() override { sheet_.finish(print()); }

  labels::LabelSheet::Print print() {
    return [this](report::Id band) { return Print(band); };
  }

  labels::LabelSheet sheet_;
};

void runLabels(std::string_view procedure) {
  // Labels always go to the previewer: the user prints from there.
  GLO.PRINTPREVIEW = 1;
  report::Report rpt;
  LabelReport run(stock(procedure), rpt);
  run.RunFormat("Customer Labels.pdf", false);
}

}  // namespace

void ARAvery5160() { runLabels("ARAvery5160"); }
void ARAvery5161() { runLabels("ARAvery5161"); }
void ARAvery5366() { runLabels("ARAvery5366"); }
void ARAvery5385() { runLabels("ARAvery5385"); }
void ARAvery4143() { runLabels("ARAvery4143"); }
void ARAvery4144() { runLabels("ARAvery4144"); }
void ARAvery4145() { runLabels("ARAvery4145"); }
void ARAvery5196() { runLabels("ARAvery5196"); }
void ARAveryL7163() { runLabels("ARAveryL7163"); }

}  // namespace crv::ar
