// Mailing labels: one label per selected customer, filling a sheet of label stock left to
// right and down, at the stock's pitch so that a page printed at full size lands on the
// labels. Each stock is a layout of its own: the detail area, the label cell, where the
// lines stand inside it. A line marked to close up when blank moves the lines below it (in
// its column) up by its height; the label itself keeps its height.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/suite/crvdata/globals.h"
#include "reports/customerlists/customerlists.h"
#include "reports/customerlists/customerreport.h"

namespace crv::ar {

namespace {

using namespace customers;

enum class Field : std::uint8_t { Name, Address, Address2, CityStateZip, Email, Website, Contact, Phone, Fax };
constexpr std::size_t kFields = 9;

struct Line {
  Field field;
  int32_t x, y, w, h;
  const char* picture;
  bool closeUp = false;
  report::HAlign align = report::HAlign::Left;
  bool bold = false;
};

struct Stock {
  const char* procedure;
  const char* layout;  // the layout id; its progress window is the same name's
  int paper;           // 0: the printer's paper (letter)
  report::Rect area;   // the detail area the labels fill
  int32_t cellWidth, cellHeight;
  int32_t offsetX, offsetY;  // of the lines inside a cell
  std::vector<Line> lines;
  bool box = false;  // 5196: a grey frame around the address block
};

// The name, address, address 2 and city lines of the four-line stocks.
std::vector<Line> fourLines(int32_t x, int32_t w, int32_t h, std::array<int32_t, 4> y, const char* namePicture) {
  return {{Field::Name, x, y[0], w, h, namePicture},
          {Field::Address, x, y[1], w, h, "@s60", true},
          {Field::Address2, x, y[2], w, h, "@s60", true},
          {Field::CityStateZip, x, y[3], w, h, "@s60"}};
}

constexpr int32_t kLine = 160;  // one line of Arial 10

const Stock& stock(std::string_view procedure) {
  using report::HAlign;
  namespace paper = report::paper;
  static const std::vector<Stock> stocks = {
      {"ARAvery5160", "P505$", paper::Letter, {250, 500, 8500, 10000}, 2750, 1000, 10, 0,
       fourLines(323, 2375, 156, {240, 406, 573, 740}, "@s50")},
      {"ARAvery5161", "P486$", 0, {250, 500, 8500, 10104}, 3750, 1000, 10, 10,
       fourLines(615, 3083, 155, {177, 333, 500, 656}, "@s60")},
      {"ARAvery5366", "P898$", paper::Letter, {250, 500, 8500, 10104}, 4000, 666, 0, 0,
       {{Field::Name, 31, 229, 3854, 155, "@s60", false, HAlign::Centre}}},
      {"ARAvery5385", "P811$", 0, {375, 1396, 7750, 10104}, 3875, 2167, 0, 0,
       {{Field::Name, 167, 0, 2625, kLine, "@s35", false, HAlign::Left, true},
        {Field::Address, 167, 167, 2625, kLine, "@s25", true},
        {Field::Address2, 167, 333, 2625, kLine, "@s25", true},
        {Field::CityStateZip, 167, 500, 2625, kLine, "@s30", true},
        {Field::Email, 167, 740, 2625, kLine, "@s30", true},
        {Field::Website, 167, 906, 2625, kLine, "@s40", true},
        {Field::Contact, 167, 1073, 2625, kLine, "@s40", true},
        {Field::Phone, 2031, 10, 1760, kLine, "@s22", false, HAlign::Right},
        {Field::Fax, 2021, 167, 1771, kLine, "@s22", true, HAlign::Right}}},
      {"ARAvery4143", "P543$", 0, {0, 0, 8104, 11000}, 4000, 1000, 0, 0,
       fourLines(50, 3771, 155, {50, 210, 370, 530}, "@s50")},
      {"ARAvery4144", "P448$", 0, {0, 0, 7604, 11000}, 2500, 1000, 0, 0,
       fourLines(50, 2396, 155, {50, 210, 370, 530}, "@s50")},
      {"ARAvery4145", "P524$", 0, {0, 0, 3604, 11000}, 3500, 1000, 0, 0,
       fourLines(50, 3396, 155, {50, 210, 370, 530}, "@s50")},
      {"ARAvery5196", "P467$", 0, {250, 500, 8250, 9000}, 2750, 3000, 0, 0,
       fourLines(52, 2406, 155, {1542, 1698, 1865, 2021}, "@s50"), true},
      {"ARAveryL7163", "P429$", paper::A4, {125, 625, 8104, 10500}, 4000, 1500, 0, 0,
       fourLines(50, 3729, 155, {50, 210, 370, 530}, "@s50")},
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
      : CustomerReport(s.procedure, r, std::string(s.layout) + "PROGRESSWINDOW"), s_(s),
        across_(std::max(1, s.area.w / s.cellWidth)), cells_(static_cast<std::size_t>(across_)),
        row_(r, "?LABEL", across_, s.cellWidth, s.cellHeight) {
    build();
  }

 private:
  struct Cell {
    std::array<std::string, kFields> text;
    std::vector<report::Id> controls;  // one per line of the stock
  };

  void build() {
    report::Report& r = report();
    r.title = s_.procedure;
    if (s_.paper != 0) r.setPaper(s_.paper);
    report::Font arial;
    arial.family = "Arial";
    arial.size = 10;
    r.defaultFont = arial;
    r.setDetailArea(s_.area);
    row_.build([this, &r](report::Id band, int32_t x, int cell) {
      Cell& c = cells_[static_cast<std::size_t>(cell)];
      for (const Line& l : s_.lines) {
        report::Control& t = lentText(band, "", {x + s_.offsetX + l.x, s_.offsetY + l.y, l.w, l.h},
                                      c.text[static_cast<std::size_t>(l.field)], l.picture);
        t.align = l.align;
        t.font.bold = l.bold;
        c.controls.push_back(t.id);
      }
      if (s_.box) {
        report::Pen grey;
        grey.width = 1;
        grey.colour = 0x808080;
        r.addBox(band, {x, 1250, 2604, 1354}, grey);
      }
    });
  }

  void start() override { EMAILME = 0; }

  void take(Customer& k) override {
    Cell& c = cells_[static_cast<std::size_t>(filled_)];
    auto set = [&c](Field f, std::string v) { c.text[static_cast<std::size_t>(f)] = std::move(v); };
    set(Field::Name, printedName(k.name));
    set(Field::Address, std::move(k.address));
    set(Field::Address2, std::move(k.address2));
    set(Field::CityStateZip, labelCityLine(k.city, k.state, k.zip));
    set(Field::Phone, prefixed("Ph: ", k.phone, 22));
    set(Field::Fax, prefixed("Fx: ", k.fax, 22));
    set(Field::Email, prefixed("Email: ", k.email, 60));
    set(Field::Website, prefixed("Website: ", k.website, 60));
    set(Field::Contact, prefixed("Contact: ", k.contact, 60));
    closeUp(c);
    if (++filled_ == across_) printRow();
  }

  void walked() override {
    if (filled_ > 0) printRow();
  }

  // Blank lines marked to close up print nothing, and the lines below them in their column
  // move up by their height.
  void closeUp(const Cell& c) {
    report::Report& r = report();
    for (std::size_t i = 0; i < s_.lines.size(); ++i) {
      const Line& l = s_.lines[i];
      const report::Id id = c.controls[i];
      int32_t shift = 0;
      for (std::size_t j = 0; j < i; ++j) {
        const Line& above = s_.lines[j];
        if (above.closeUp && above.x == l.x && above.y < l.y &&
            rtrim(c.text[static_cast<std::size_t>(above.field)]).empty())
          shift += above.h;
      }
      const bool blank = l.closeUp && rtrim(c.text[static_cast<std::size_t>(l.field)]).empty();
      if (blank) r.hide(id);
      else r.unhide(id);
      const report::Rect at = r.rect(id);
      r.setPosition(id, at.x, s_.offsetY + l.y - shift);
    }
  }

  void printRow() {
    row_.show(filled_);
    filled_ = 0;
    Print(row_.band());
  }

  const Stock& s_;
  int across_;
  std::vector<Cell> cells_;
  CellRow row_;
  int filled_ = 0;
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
