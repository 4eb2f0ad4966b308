/*
 * Turns a layout table into a filled report object. buildLayout creates the bands first and keeps
 * their ids by name, then adds the controls, which refer to their band by that name. The small
 * helpers translate a row's flags, zero sizes and picture text into what the report calls expect.
 * Values are not read here: a control gets a Source from the caller's resolver, and fieldSource
 * supplies such Sources for dictionary fields.
 */
#include "invoice_print/formlayout.h"

#include <map>
#include <stdexcept>

#include "platform/db/dictionary.h"
#include "platform/runtime/strings.h"

namespace crv::ar::invprint {

namespace {

constexpr std::uint32_t kNavy = 0x000080;
constexpr std::uint32_t kBlue = 0x0080C0;  // red 0, green 128, blue 192
constexpr std::uint32_t kGrey = 0xC0C0C0;

// Later tests win over earlier ones, so Script beats Narrow, Narrow beats Times, and White beats
// Blue. Navy comes last and replaces family, size and colour together: a row with pt 8 and Navy
// still prints at 12 points.
report::Font fontOf(const ControlRow& c, const report::Font& base) {
  report::Font f = base;
  if (c.pt > 0) f.size = c.pt;
  if (c.flags & Bold) f.bold = true;
  if (c.flags & Times) f.family = "Times New Roman";
  if (c.flags & Narrow) f.family = "Arial Narrow";
  if (c.flags & Script) f.family = "Lucida Calligraphy";
  if (c.flags & Blue) f.colour = kBlue;
  if (c.flags & White) f.colour = report::White;
  if (c.flags & Navy) {
    f.family = "Technical";
    f.size = 12;
    f.bold = true;
    f.colour = kNavy;
  }
  return f;
}

int32_t sizeOr(int v) { return v == 0 ? report::AutoSize : v; }

bool numericPicture(std::string_view pic) {
  return !pic.empty() && (pic[0] == 'n' || pic[0] == 'N');
}

// A rule row gives its start and how far it runs: across (h 0), down (w 0), or both for the
// rare stroke drawn slanted on purpose.
report::Control& addRule(report::Report& rpt, report::Id band, const ControlRow& c) {
  const report::Point start{c.x, c.y};
  // This test precedes the one on w, so a row with both at 0 becomes a horizontal rule of length
  // 0.
  if (c.h == 0) return rpt.addHRule(band, start, c.w);
  if (c.w == 0) return rpt.addVRule(band, start, c.h);
  return rpt.addLine(band, start, report::Point{c.x + c.w, c.y + c.h});
}

}  // namespace

// An unknown label and a field without a bind entry both give an empty Source. Otherwise the
// Source refers to the field's address in the buffer.
report::Source fieldSource(std::string_view label) {
  const db::FieldRef f = db::findField(label);
  if (!f || !f.field->bind) return {};
  return report::Source::variable(BoundRef(f.address(), f.field->bind));
}

void buildLayout(report::Report& rpt, const LayoutTable& table, ValueResolver resolve, void* context) {
  rpt.setPaperSize(table.paperW, table.paperH);
  rpt.setDetailArea(table.detail);
  std::map<std::string, report::Id, std::less<>> bands;
  report::Id formGroup = 0;
  for (const BandRow& b : table.bands) {
    const report::Rect at{b.x, b.y, b.w, b.h};
    report::Id id = 0;
    switch (b.kind) {
      case BandKind::Header:
        id = rpt.setHeader(at, b.name);
        break;
      case BandKind::Footer:
        id = rpt.setFooter(at, b.name);
        break;
      case BandKind::Form:
        id = rpt.setForm(at, b.name);
        // The group spans the form band and starts hidden. Without a form band formGroup stays 0,
        // and the Form flag then has no effect.
        formGroup = rpt.addGroup(id, "FORMGROUP", {0, 0, b.w, b.h}).id;
        rpt.hide(formGroup);
        break;
      case BandKind::Detail:
        id = rpt.addDetail(b.name, b.h == 0 ? report::AutoSize : b.h, b.x, b.w == 0 ? report::AutoSize : b.w);
        break;
      case BandKind::Fixed:
        id = rpt.addFixedDetail(b.name, at);
        break;
    }
    // RestartNumbering counts only together with PageAfter.
    if (b.flags & PageAfter) rpt.setPageAfter(id, true, (b.flags & RestartNumbering) ? 1 : 0);
    bands.emplace(b.name, id);
  }
  for (const ControlRow& c : table.controls) {
    const auto band = bands.find(std::string_view(c.band));
    // A band name missing from the table stops the build here and is named in the error.
    if (band == bands.end()) throw std::logic_error(std::string("layout: no band ") + c.band);
    const report::Id bid = band->second;
    const report::Rect at{c.x, c.y, sizeOr(c.w), sizeOr(c.h)};
    const std::string pic = c.pic && *c.pic ? std::string("@") + c.pic : std::string();
    report::Control* ctl = nullptr;
    switch (c.kind) {
      case K::Label:
        ctl = &rpt.addLabel(bid, at, c.what);
        ctl->name = c.what;  // captions that come and go are found by their text
        break;
      case K::Field:
        ctl = &rpt.addString(bid, c.what, at, pic, resolve(c.what, context));
        // A picture such as "n-19.2" aligns right, "s30" does not.
        if (numericPicture(c.pic ? c.pic : "") && !(c.flags & Centre)) ctl->align = report::HAlign::Right;
        break;
      case K::Text:
        ctl = &rpt.addText(bid, c.what, at, resolve(c.what, context), c.h == 0);
        break;
      case K::Line:
        // addRule gets the row itself, not the rectangle, because a 0 there tells the direction
        // and sizeOr would have replaced it.
        ctl = &addRule(rpt, bid, c);
        break;
      case K::Box:
        ctl = &rpt.addBox(bid, at);
        break;
      case K::Bar:
        ctl = &rpt.addBox(bid, at, report::Pen{0, (c.flags & Blue) ? kBlue : kGrey},
                          (c.flags & Blue) ? kBlue : kGrey);
        break;
      case K::Image:
        ctl = &rpt.addImage(bid, c.what, at, c.pic ? c.pic : "");
        break;
      case K::PageNo:
        ctl = &rpt.addPageNumber(bid, at, pic.empty() ? "@n4" : pic);
        ctl->align = report::HAlign::Right;
        break;
    }
    if (c.kind != K::Line && c.kind != K::Box && c.kind != K::Bar && c.kind != K::Image)
      ctl->font = fontOf(c, ctl->font);
    // The flags come after the kind's own alignment, and Centre after Right, so Centre wins when a
    // row has both.
    if (c.flags & Right) ctl->align = report::HAlign::Right;
    if (c.flags & Centre) ctl->align = report::HAlign::Centre;
    if ((c.flags & Form) && formGroup != 0) ctl->group = formGroup;
    if (c.flags & Hidden) ctl->hidden = true;
    if (c.flags & Shorten) ctl->shorten = true;
  }
}

}  // namespace crv::ar::invprint
