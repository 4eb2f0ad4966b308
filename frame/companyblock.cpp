/*
 * Builds the address and logo parts of a printed heading from stored records. fillCompanyBlock
 * loads the company into SYS and spreads its lines over CoName and the CoLine variables. placeLogo
 * reads SYS to choose the logo, so the company must be loaded before it runs. billToLines makes
 * the matching block for a customer from the given record alone. Both blocks drop blank parts
 * through nonBlank.
 */
#include "frame/companyblock.h"

#include <vector>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/attachments.h"

namespace crv::ar::receiptprint {

namespace {

// The index i belongs to the caller, so a second call goes on where the first stopped. Fields left
// over once the lines run out are blanked, which clears text from an earlier fill.
template <std::size_t N>
void fill(std::initializer_list<Str<N>*> fields, std::vector<std::string>& lines, std::size_t& i) {
  for (Str<N>* f : fields) *f = i < lines.size() ? std::string_view(lines[i++]) : std::string_view();
}

std::vector<std::string> nonBlank(std::initializer_list<std::string> lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (!CLIP(l).empty()) out.push_back(l);
  return out;
}

}  // namespace

std::string cityLine(std::string_view city, std::string_view state, std::string_view zip, std::string_view gap) {
  const std::string c = CLIP(city), rest = CLIP(state) + std::string(gap) + CLIP(zip);
  return c.empty() ? rest : c + ", " + rest;
}

void fillCompanyBlock(bool contactLines, int lines) {
  SYSTEMS_Rec company;
  CLEAR(company);
  db::first(company, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  SYS = company;
  CoName = SYS.CompanyName.view();
  std::string six, seven;
  if (contactLines) {
    const bool phone = (SYS.InvoiceFlags & 1) != 0, fax = (SYS.InvoiceFlags & 2) != 0;
    if (phone && fax) six = "Phone: " + SYS.Phone.clip() + "  Fax: " + SYS.Fax.clip();
    else if (phone) six = "Phone: " + SYS.Phone.clip();
    else if (fax) six = "Fax: " + SYS.Fax.clip();
    if ((SYS.InvoiceFlags & 16) != 0) seven = SYS.HeadingLine.clip();
  } else {
    // The texts already in CoLine6 and CoLine7 are taken over here, before the fill below can move
    // them up and overwrite both.
    six = CoLine6.clip();
    seven = CoLine7.clip();
  }
  std::vector<std::string> all = nonBlank({SYS.Address1.clip(), SYS.Address2.clip(),
                                           cityLine(SYS.City.view(), SYS.State.view(), SYS.Zip.view()),
                                           SYS.Address3.clip(), SYS.Address4.clip()});
  if (lines > 5) {
    for (const std::string& l : nonBlank({six, seven})) all.push_back(l);
  }
  std::size_t i = 0;
  // Three address lines and two further ones fill CoLine1 to CoLine5 and leave CoLine6 and CoLine7
  // blank; with `lines` at 5 or less those two are not written at all.
  fill<60>({&CoLine1, &CoLine2, &CoLine3, &CoLine4, &CoLine5}, all, i);
  if (lines > 5) fill<50>({&CoLine6, &CoLine7}, all, i);
}

std::string spokenName(std::string_view stored) {
  const std::string name = CLIP(stored);
  const std::size_t semi = name.find(';');
  if (semi == std::string::npos) return name;
  return CLIP(LEFT(name.substr(semi + 1))) + " " + CLIP(name.substr(0, semi));
}

std::array<std::string, 6> billToLines(const ARCUST_Rec& c) {
  const std::vector<std::string> lines =
      nonBlank({spokenName(c.CustomerName.view()), c.Address.clip(), c.Address2.clip(),
                cityLine(c.City.view(), c.State.view(), c.Zip.view()), c.Province.clip(), c.Country.clip()});
  std::array<std::string, 6> out;
  for (std::size_t i = 0; i < lines.size() && i < out.size(); ++i) out[i] = lines[i];
  return out;
}

bool placeLogo(report::Report& rpt, report::Id image, const std::vector<report::Id>& textControls,
               report::Id centreOver) {
  // Hidden first, so the visibility read at the end is true only if a logo was placed here.
  rpt.hide(image);
  IMAGES_Rec logo;
  const bool universal = SYS.UniversalLogo != 0;
  const std::string code = SYS.InvoiceFormat.clip();
  bool any = false;
  db::forAll(&IMAGES_Rec::KEYRECORDID, [&](const IMAGES_Rec& r) {
    const std::string type = UPPER(r.Type.clip());
    if (universal ? (type == "UNIVERSALLOGO" && r.NumericID == 1) : (type == "ARINVOICE" && r.StringID.clip() == code)) {
      logo = r;
      any = true;
      return false;
    }
    return true;
  });
  const std::string place = UPPER(logo.LayoutCode.clip().substr(0, 1));
  if (any && !logo.FileName.blank() && place != "N" && place != "B") {
    // EXTRACTIMAGEFILE takes no arguments, so the chosen row is put into IMG first. When it fails,
    // the substitute picture is shown and still counts as a logo.
    IMG = logo;
    const std::string file = EXTRACTIMAGEFILE() ? PDFFILENAME.clip() : std::string();
    rpt.setImage(image, file.empty() ? "~nophoto.gif" : file);
    report::Rect at = rpt.rect(image);
    if (const auto natural = report::pictureSize(file.empty() ? "~nophoto.gif" : file)) {
      at.w = natural->w;
      at.h = natural->h;
    }
    // 2000 by 1700 becomes 1000 by 850. The percentage is applied afterwards, so 150 then gives
    // 1500 by 1275, above this cap.
    if (at.h > 850) {
      at.w = static_cast<int32_t>(static_cast<long long>(at.w) * 850 / at.h);
      at.h = 850;
    }
    long percent = logo.SizePercent;
    // A value out of range means full size, not the nearest bound: 300 and 40 both print at 100.
    if (percent > 250 || percent < 50) percent = 100;
    at.w = static_cast<int32_t>(at.w * percent / 100);
    at.h = static_cast<int32_t>(at.h * percent / 100);
    if (place == "C") {
      at.x -= 270;
      for (report::Id t : textControls) {
        const report::Rect r = rpt.rect(t);
        // The shift starts from the current position: a logo 600 wide moves the text 320 left, one
        // 920 wide leaves it, and a second call would shift it again.
        rpt.setPosition(t, r.x - 920 + at.w, r.y);
      }
    } else if (place == "L" && centreOver != 0) {
      const report::Rect title = rpt.rect(centreOver);
      at.x = title.x + title.w / 2 - at.w / 2;
    }
    rpt.setRect(image, at);
    rpt.unhide(image);
  }
  if (place == "L" || place == "B") {
    for (report::Id t : textControls) rpt.hide(t);
  }
  return !rpt.hidden(image);
}

}  // namespace crv::ar::receiptprint
