#pragma once
// Building blocks of the order and quote forms' layouts: texts, fields and rules at their
// places in thousandths of an inch, and the company letterhead the forms share.
#include <string>
#include <vector>

#include "platform/report/report.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar::orderprint {

using report::Id;

struct Draw {
  report::Report& r;
  // A fixed text; bold 8 points unless said otherwise.
  report::Control& text(Id band, int x, int y, std::string s, double size = 8, bool bold = true, int w = report::AutoSize,
                        report::HAlign a = report::HAlign::Left);
  // A value.
  report::Control& field(Id band, std::string name, int x, int y, int w, std::string picture, report::Source source,
                         report::HAlign a = report::HAlign::Left, double size = 10, bool bold = false);
  // A text box that wraps.
  report::Control& wrap(Id band, std::string name, int x, int y, int w, report::Source source, double size = 10);
  void box(Id band, report::Rect at, int pen = 10);
  // A vertical rule from its top end down `length`; a horizontal one from its left end to
  // the right.
  void vrule(Id band, report::Point top, int length, int pen = 10);
  void hrule(Id band, report::Point left, int length, int pen = 10);
  // "n of m" (after `prefix`, "Page " …) in `at`: the page of the document and the document's
  // page count, one text, so the figures keep their spaces whatever their widths.
  void pageOf(Id band, report::Rect at, report::HAlign a, const std::string& prefix = "");
};

// The letterhead under the company name: the two address lines (cut to 30), the city line
// and the phone line, packed up over blank address lines.
struct Letterhead {
  Str<40> name;
  Str<50> line[4];
  // withFax: the phone line holds the telephone and the fax ("  Fax: "), as the order and
  // quote forms print them; otherwise the telephone alone.
  void fill(const SYSTEMS_Rec& s, const std::string& companyName, bool withFax);
  void draw(Draw& d, Id band, int x, int y);
  // The company's stored logo of `imageType` ("UniversalLogo" when the company uses one logo
  // for every form) on IMAGE1 at (x, y) of `band`: at most 850 high with its proportions
  // kept, then scaled by the stored percent (50 to 250; anything else counts as 100). The
  // layout code "N" prints the letterhead without the logo, "B" neither, "L" the logo alone,
  // "C" the letterhead just right of the logo. No logo stored: the letterhead alone.
  void placeLogo(report::Report& r, Id band, int x, int y, const SYSTEMS_Rec& s, const std::string& imageType);

 private:
  std::vector<Id> ids_;  // COMPNAME and the four lines, as drawn
};

}  // namespace crv::ar::orderprint
