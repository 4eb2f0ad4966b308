/*
 * Puts texts, fields and rules on a report's bands and builds the letterhead that the forms share.
 * Letterhead::fill turns the company settings into a name and up to four packed lines, draw places
 * them as fields and keeps their ids, and placeLogo uses those ids to hide or shift the fields
 * around the logo. So draw has to come before placeLogo, or the logo's layout code has no fields
 * to act on.
 */
#include "orders/printing/formlayout.h"

#include "platform/db/rows.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/attachments.h"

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

void Draw::box(Id band, Rect at, int pen) { r.addBox(band, at, report::Pen{pen}); }
void Draw::vrule(Id band, report::Point top, int length, int pen) { r.addVRule(band, top, length, report::Pen{pen}); }
void Draw::hrule(Id band, report::Point left, int length, int pen) { r.addHRule(band, left, length, report::Pen{pen}); }

// The label holds placeholders because the figures are not known while the layout is being built.
void Draw::pageOf(Id band, Rect at, report::HAlign a, const std::string& prefix) {
  const std::string t = prefix + std::string(report::PagePlaceholder) + " of " + std::string(report::PagesPlaceholder);
  report::Control& c = r.addLabel(band, at, t);
  c.font.size = 10;
  c.font.bold = false;
  c.align = a;
}

void Letterhead::fill(const SYSTEMS_Rec& s, const std::string& companyName, bool withFax) {
  name = companyName;
  const std::string a1 = s.Address1.clip().substr(0, 30), a2 = s.Address2.clip().substr(0, 30);
  const std::string city = (s.City.clip() + ", " + s.State.clip() + "  " + s.Zip.clip()).substr(0, 40);
  std::string phone;
  if (s.PhoneOnForms) {
    if (!s.Phone.blank()) phone = "Phone: " + s.Phone.clip();
    // With a blank phone this yields "  Fax: 555-0100"; the loop below then takes off the two
    // leading spaces.
    if (withFax && !s.Fax.blank()) phone = std::string(CLIP(phone + "  Fax: " + s.Fax.clip()));
    while (!phone.empty() && phone.front() == ' ') phone.erase(0, 1);
  }
  // Blank address lines leave no gap: with only the second address filled, the lines are that
  // address, the city, the phone and an empty one.
  std::string l[4];
  if (!a1.empty() && !a2.empty()) {
    l[0] = a1, l[1] = a2, l[2] = city, l[3] = phone;
  } else if (!a1.empty() || !a2.empty()) {
    l[0] = a1.empty() ? a2 : a1, l[1] = city, l[2] = phone;
  } else {
    l[0] = city, l[1] = phone;
  }
  // All four lines are written, so a second fill leaves nothing of the first behind.
  for (int i = 0; i < 4; ++i) line[i] = l[i];
}

void Letterhead::draw(Draw& d, Id band, int x, int y) {
  ids_.push_back(d.field(band, "COMPNAME", x, y, 3240, "@s40", report::bind(name), report::HAlign::Left, 10, true).id);
  static const char* names[4] = {"COMPANYLINEONE", "COMPANYLINETWO", "COMPANYLINETHREE", "COMPANYLINEFOUR"};
  const int ys[4] = {177, 354, 531, 698};
  for (int i = 0; i < 4; ++i) ids_.push_back(d.field(band, names[i], x, y + ys[i], 3240, "@s50", report::bind(line[i])).id);
}

void Letterhead::placeLogo(report::Report& r, Id band, int x, int y, const SYSTEMS_Rec& s, const std::string& imageType) {
  const std::string type = s.UniversalLogo ? std::string("UniversalLogo") : imageType;
  IMAGES_Rec img;
  bool found = false;
  // Only records of this type, whatever its case, with NumericID 1 reach the last function. It
  // goes on past those with a StringID and stops at the first without one.
  db::forEach(
      &IMAGES_Rec::KEYTYPENUMERICID, [&](IMAGES_Rec& k) { k.Type = type, k.NumericID = 1; },
      [&](const IMAGES_Rec& i) { return UPPER(i.Type.clip()) == UPPER(type) && i.NumericID == 1; },
      [&](const IMAGES_Rec& i) {
        if (!i.StringID.blank()) return true;
        img = i;
        found = true;
        return false;
      });
  const std::string code = found ? UPPER(img.LayoutCode.clip()) : std::string();
  // A width of 0 hides the letterhead fields. This comes before the return below because "B" hides
  // them and prints no logo either.
  if (code == "L" || code == "B")
    for (Id id : ids_) r.setSize(id, 0, r.rect(id).h);
  if (!found || img.FileName.blank() || code == "N" || code == "B") return;
  // EXTRACTIMAGEFILE works on the global IMG and hands its file back in PDFFILENAME, which also
  // names the run's PDF. Both are therefore kept and put back, PDFFILENAME only after the file
  // name has been read from it.
  const IMAGES_Rec keep = IMG;
  const Str<260> keptName = PDFFILENAME;
  IMG = img;
  const std::string file = EXTRACTIMAGEFILE() ? PDFFILENAME.clip() : std::string();
  PDFFILENAME = keptName;
  IMG = keep;
  const std::optional<report::Size> natural = report::pictureSize(file);
  // These measures stand in when the picture gives no size; the limit below turns them into 642 by
  // 850.
  int32_t w = 646, h = 854;
  if (natural && natural->h > 0) w = natural->w, h = natural->h;
  // The width is worked out while `h` still has the old height. A picture of 2000 by 1000 becomes
  // 1700 by 850, and a stored 50 percent then makes it 850 by 425.
  if (h > 850) w = static_cast<int32_t>(850LL * w / h), h = 850;
  const long percent = img.SizePercent < 50 || img.SizePercent > 250 ? 100 : img.SizePercent;
  w = static_cast<int32_t>(w * percent / 100), h = static_cast<int32_t>(h * percent / 100);
  const int at = code == "C" ? x - 270 : x;
  r.addImage(band, "IMAGE1", Rect{at, y, w, h}, file.empty() ? "~nophoto.gif" : file);
  // The logo starts 270 left of `x` and the fields move by its width less 920, so the gap between
  // logo and text is the same for every width. A logo 642 wide moves the fields 278 to the left.
  if (code == "C")
    for (Id id : ids_) r.setPosition(id, r.rect(id).x - 920 + w, r.rect(id).y);
}

}  // namespace crv::ar::orderprint
