#include "orders/printing/formlayout.h"

#include "platform/runtime/strings.h"

namespace crv::ar::orderprint {

using report::AutoSize;
using report::Rect;

report::Control& Draw::text(Id band, int x, int y, std::string s, double size, bool bold, int w, report::HAlign a) {
  report::Control& c = r.addLabel(band, Rect{x, y, w, AutoSize}, std::move(s));
  c.font.size = size;
  c.font.bold = bold;
  c.align = a;
  return c;
}

report::Control& Draw::field(Id band, std::string name, int x, int y, int w, std::string picture, report::Source source,
                             report::HAlign a, double size, bool bold) {
  report::Control& c = r.addString(band, std::move(name), Rect{x, y, w, AutoSize}, std::move(picture), std::move(source));
  c.align = a;
  c.font.size = size;
  c.font.bold = bold;
  return c;
}

report::Control& Draw::wrap(Id band, std::string name, int x, int y, int w, report::Source source, double size) {
  report::Control& c = r.addText(band, std::move(name), Rect{x, y, w, AutoSize}, std::move(source));
  c.font.size = size;
  return c;
}

void Draw::box(Id band, int x, int y, int w, int h, int pen) { r.addBox(band, Rect{x, y, w, h}, report::Pen{pen}); }
void Draw::vline(Id band, int x, int y, int h, int pen) { r.addLine(band, x, y, x, y + h, report::Pen{pen}); }
void Draw::hline(Id band, int x, int y, int w, int pen) { r.addLine(band, x, y, x + w, y, report::Pen{pen}); }

void Draw::pageOf(Id band, int x, int y) {
  report::Control& n = r.addPageNumber(band, Rect{x, y, 208, AutoSize});
  n.align = report::HAlign::Right;
  text(band, x + 260, y, "of", 10, false);
  report::Control& m = r.addLabel(band, Rect{x + 333, y, 333, AutoSize}, std::string(report::PagesPlaceholder));
  m.align = report::HAlign::Right;
}

void Letterhead::fill(const SYSTEMS_Rec& s, const std::string& companyName, bool withFax) {
  name = companyName;
  const std::string a1 = s.Address1.clip().substr(0, 30), a2 = s.Address2.clip().substr(0, 30);
  const std::string city = (s.City.clip() + ", " + s.State.clip() + "  " + s.Zip.clip()).substr(0, 40);
  std::string phone;
  if (s.PhoneOnForms) {
    if (!s.Phone.blank()) phone = "Phone: " + s.Phone.clip();
    if (withFax && !s.Fax.blank()) phone = std::string(CLIP(phone + "  Fax: " + s.Fax.clip()));
    while (!phone.empty() && phone.front() == ' ') phone.erase(0, 1);
  }
  std::string l[4];
  if (!a1.empty() && !a2.empty()) {
    l[0] = a1, l[1] = a2, l[2] = city, l[3] = phone;
  } else if (!a1.empty() || !a2.empty()) {
    l[0] = a1.empty() ? a2 : a1, l[1] = city, l[2] = phone;
  } else {
    l[0] = city, l[1] = phone;
  }
  for (int i = 0; i < 4; ++i) line[i] = l[i];
}

void Letterhead::draw(Draw& d, Id band, int x, int y) {
  d.field(band, "COMPNAME", x, y, 3240, "@s40", report::bind(name), report::HAlign::Left, 10, true);
  static const char* names[4] = {"COMPANYLINEONE", "COMPANYLINETWO", "COMPANYLINETHREE", "COMPANYLINEFOUR"};
  const int ys[4] = {177, 354, 531, 698};
  for (int i = 0; i < 4; ++i) d.field(band, names[i], x, y + ys[i], 3240, "@s50", report::bind(line[i]));
}

}  // namespace crv::ar::orderprint
