/*
 * Builds a PDF page by page and moves it to its final name at the end. NewDocument opens a writer
 * on a temporary path, AddImage loads one page file, AddPage starts a page, PlaceImage copies the
 * picture's items onto it, and EndPage passes it to the writer. WriteDocument finishes the
 * temporary file and renames it to the target. The state shared along this path is the writer, the
 * loaded picture and the page being built. Sizes arrive in points, while pages and items are held
 * in whole thousandths of an inch.
 */
#include "frame/pdf/pdfcreator.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <type_traits>

#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

namespace crv::ar {

using crv::pdf::PdfError;
namespace rpt = crv::report;

namespace {

constexpr double kThousPerPoint = 1000.0 / 72.0;

// Rounds to the nearest thousandth: 612 points give 8500.
int32_t thous(double points) { return static_cast<int32_t>(std::lround(points * kThousPerPoint)); }

// Moves a finished file into place; the target is replaced whole or left as it was.
bool moveInto(const std::string& from, const std::string& to, std::string& why) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  // Saved at once, because the copy and remove below may overwrite errno.
  const int err = errno;
  // A rename cannot cross file systems, so in that one case the file is copied and the source
  // removed.
  if (err == EXDEV && COPY(from, to)) {
    REMOVE(from);
    return true;
  }
  // After a failed copy EXDEV would only explain the rename, so the text for a general I/O error
  // is used instead.
  why = "cannot write " + to + ": " + std::strerror(err == EXDEV ? EIO : err);
  REMOVE(from);
  return false;
}

}  // namespace

// Whether the answer is empty depends on the unit alone, not on the value. For example, 25.4 mm
// and 1000 thousandths both give 72 points.
std::optional<Real> toPoints(Long units, Real value) {
  switch (units) {
    case PDFUnits::Thous: return value * 72.0 / 1000.0;
    case PDFUnits::MM: return value * 72.0 / 25.4;
    case PDFUnits::Points: return value;
    default: return std::nullopt;
  }
}

// The page and the picture must be different objects, because the loop walks one item list while
// the other grows.
void placePicture(rpt::Page& page, const rpt::Page& picture, double x, double y, double w, double h) {
  // Guards the divisions below; a picture without an area adds nothing.
  if (picture.width <= 0 || picture.height <= 0) return;
  const double sx = w / picture.width, sy = h / picture.height;
  // The scale is compared with a tolerance because sizes converted from points can miss 1 by a
  // rounding error. The origin must be whole, since the exact branch casts it to integers and
  // would lose a fraction.
  const bool exact = std::fabs(sx - 1) < 1e-9 && std::fabs(sy - 1) < 1e-9 && x == std::floor(x) && y == std::floor(y);
  // Pens, radii and font sizes have no direction, so they take the smaller scale: with 2 across
  // and 1.5 down, a 10 point font becomes 15.
  const double s = std::min(sx, sy);
  auto px = [&](int32_t v) { return static_cast<int32_t>(std::lround(x + v * sx)); };
  auto py = [&](int32_t v) { return static_cast<int32_t>(std::lround(y + v * sy)); };
  auto len = [&](int32_t v) { return static_cast<int32_t>(std::lround(v * s)); };
  auto rect = [&](rpt::Rect r) {
    rpt::Rect out;
    out.x = px(r.x);
    out.y = py(r.y);
    // Edges are placed, not sizes, so boxes that touch on the page still touch.
    out.w = r.w == 0 ? 0 : px(r.x + r.w) - out.x;
    // At scale 1.5 from origin 0, boxes at 1 and 2, each 1 high, get edges 2, 3 and 5. Their
    // heights become 1 and 2, and they still meet at 3.
    out.h = r.h == 0 ? 0 : py(r.y + r.h) - out.y;
    return out;
  };
  auto pen = [&](rpt::Pen p) {
    p.width = len(p.width);
    return p;
  };
  for (const rpt::Item& source : picture.items) {
    rpt::Item item = source;
    if (!exact) {
      std::visit(
          [&](auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, rpt::LineItem>) {
              it.x1 = px(it.x1), it.y1 = py(it.y1), it.x2 = px(it.x2), it.y2 = py(it.y2);
              it.pen = pen(it.pen);
            } else {
              // Every kind other than a line must have a box member, or this does not compile. A
              // new kind with a pen or another size of its own also needs a branch below.
              it.box = rect(it.box);
              if constexpr (std::is_same_v<T, rpt::TextItem>) {
                it.font.size *= s;
                it.alignOffset = static_cast<int32_t>(std::lround(it.alignOffset * sx));
              } else if constexpr (std::is_same_v<T, rpt::BoxItem>) {
                it.pen = pen(it.pen);
                it.radius = len(it.radius);
              } else if constexpr (std::is_same_v<T, rpt::EllipseItem> || std::is_same_v<T, rpt::CheckItem>) {
                it.pen = pen(it.pen);
              }
            }
          },
          item);
    } else {
      // Moving by whole units keeps sizes, pens and fonts untouched, without any rounding.
      const int32_t dx = static_cast<int32_t>(x), dy = static_cast<int32_t>(y);
      std::visit(
          [&](auto& it) {
            using T = std::decay_t<decltype(it)>;
            if constexpr (std::is_same_v<T, rpt::LineItem>) {
              it.x1 += dx, it.x2 += dx, it.y1 += dy, it.y2 += dy;
            } else {
              it.box.x += dx, it.box.y += dy;
            }
          },
          item);
    }
    page.items.push_back(std::move(item));
  }
}

// A derived part is already gone at this point, so this class's own Release is named outright.
PDFCreatorClass::~PDFCreatorClass() { PDFCreatorClass::Release(); }

int PDFCreatorClass::NewDocument(Byte omitName, std::string_view name) {
  if (HasDocument()) return refuse("a document is already held");
  try {
    writerPath_ = uniqueTempName("pdfdoc", "pdf");
  } catch (const std::system_error& e) {
    return libraryFailure(PdfError::Write, std::string("no temporary folder: ") + e.what());
  }
  // From here HasDocument answers true, so a writer that failed to open must be reset again before
  // returning.
  writer_.emplace(writerPath_);
  if (!writer_->ok()) {
    // Copied first, because the writer is gone after the reset.
    std::string why = writer_->error();
    writer_.reset();
    return libraryFailure(PdfError::Write, why);
  }
  written_ = false;
  annotations_ = {};
  FILENAME = omitName ? std::string() : CLIP(LEFT(name));
  images_.clear();
  IMAGECOUNT = 0;
  page_.reset();
  LASTPAGEID = 0;
  return succeed();
}

// Ends in Reset, which also clears FILENAME and the last error, so a caller must read the error
// code before releasing.
void PDFCreatorClass::Release() {
  writer_.reset();
  images_.clear();
  page_.reset();
  IMAGECOUNT = 0;
  LASTPAGEID = 0;
  written_ = false;
  Reset();
}

int PDFCreatorClass::SetAnnotationDefaults(Long opacity, Long colour, Long flags, Real borderWidth, Long borderType,
                                           Long dashCount, Long dashArray) {
  if (needDocument() != 0) return -1;
  // Maps 0 to 255 onto 0 to 1; 51 becomes 0.2.
  annotations_.opacity = opacity / 255.0;
  annotations_.colour = colour;
  annotations_.flags = flags;
  annotations_.borderWidth = borderWidth;
  annotations_.borderType = borderType;
  annotations_.dashCount = dashCount;
  annotations_.dashArray = dashArray;
  return succeed();
}

int PDFCreatorClass::SetCompression(Long on, Long text, Long ascii, Long colour, Long jpegQuality, Long indexed,
                                    Long mono) {
  if (needDocument() != 0) return -1;
  if (on == 0) return succeed();
  compression_ = {text, ascii, colour, jpegQuality, indexed, mono};
  return succeed();
}

int PDFCreatorClass::EnableLinkAnalyzer(Long on) {
  if (needDocument() != 0) return -1;
  linkAnalyzer_ = on;
  return succeed();
}

int PDFCreatorClass::SetEmbeddingOptions(Long allow, Long force, Long third) {
  if (needDocument() != 0) return -1;
  for (Long v : {allow, force, third})
    if (v != 0 && v != 1) return refuse("embedding options are 0 or 1");
  // Stored after all three values have passed, so a refusal leaves the old ones in place.
  embedAllow_ = allow, embedForce_ = force, embedThird_ = third;
  return succeed();
}

int PDFCreatorClass::ClearNoEmbedList() {
  if (needDocument() != 0) return -1;
  embedFonts_.clear();
  return succeed();
}

int PDFCreatorClass::SetFontEmbedding(std::string_view fontName, Long type) {
  if (needDocument() != 0) return -1;
  std::string name = CLIP(LEFT(fontName));
  if (name.empty() || (type != 1 && type != 2)) return refuse("a font name and type 1 or 2 are needed");
  if (utf8Length(name) > 127) name = std::string(utf8Prefix(name, 127));
  embedFonts_.emplace_back(std::move(name), type);
  return succeed();
}

int PDFCreatorClass::AddImage(std::string_view file) {
  if (needDocument() != 0) return -1;
  // The earlier picture is dropped before the read, so its number is invalid even if the new file
  // fails.
  IMAGECOUNT = 0;
  images_.clear();
  rpt::Page picture;
  std::string why;
  const std::string path = mapPath(CLIP(file));
  if (!rpt::readPageFile(path, picture, &why)) return libraryFailure(PdfError::Open, why);
  images_.push_back(std::move(picture));
  IMAGECOUNT = 1;
  return succeed();
}

Long PDFCreatorClass::ImageCount() const { return HasDocument() ? IMAGECOUNT : -1; }

Long PDFCreatorClass::ImageId(Long n) const {
  // IMAGECOUNT is a public field, so the number is also checked against the list that PlaceImage
  // indexes.
  return HasDocument() && n >= 1 && n <= IMAGECOUNT && static_cast<size_t>(n) <= images_.size() ? n : -1;
}

int PDFCreatorClass::SetPageSetup(Byte orientation, Long units, Real width, Real height, Real lrMargin,
                                  Real tbMargin) {
  // Written as a negated comparison, the size test also refuses NaN.
  if (orientation > 1 || !(width > 0) || !(height > 0) || lrMargin < 0 || tbMargin < 0)
    return refuse("a page needs orientation 0 or 1, a size above 0 and margins not below 0");
  // The first conversion settles that the unit is known, so the other three can be dereferenced.
  // With an unknown unit the orientation is still stored.
  if (auto w = toPoints(units, width)) {
    PAGEWIDTH = *w;
    PAGEHEIGHT = *toPoints(units, height);
    PAGELRMARGIN = *toPoints(units, lrMargin);
    PAGETBMARGIN = *toPoints(units, tbMargin);
  }
  PAGEORIENTATION = orientation;
  PAGEINIT = 1;
  return succeed();
}

int PDFCreatorClass::AddPage(Byte orientation, Long units, Real width, Real height, Real lrMargin, Real tbMargin) {
  if (SetPageSetup(orientation, units, width, height, lrMargin, tbMargin) != 0) return -1;
  if (needDocument() != 0) return -1;
  // A page still open is ended first, so it is written before the new one starts.
  if (page_ && EndPage() != 0) return -1;
  // A landscape setup of 612 by 792 points gives a page 11000 wide and 8500 high in thousandths.
  const double w = PAGEORIENTATION ? PAGEHEIGHT : PAGEWIDTH;
  const double h = PAGEORIENTATION ? PAGEWIDTH : PAGEHEIGHT;
  rpt::Page page;
  page.width = thous(w);
  page.height = thous(h);
  if (page.width < 1 || page.height < 1 || page.width > rpt::MaxPageSide || page.height > rpt::MaxPageSide)
    return refuse("the page size is out of range");
  page.orientation = PAGEORIENTATION ? rpt::Orientation::Landscape : rpt::Orientation::Portrait;
  page_ = std::move(page);
  // The writer counts ended pages only, so the page just started is one more.
  LASTPAGEID = writer_->pageCount() + 1;
  return succeed();
}

int PDFCreatorClass::PlaceImage(Long n, Real x, Real y, Real width, Real height) {
  if (needDocument() != 0) return -1;
  if (!page_) return refuse("no page is being built");
  if (x < 0 || y < 0 || ImageId(n) < 0 || !(width > 0) || !(height > 0))
    return refuse("a picture of the page file at a place on the page is needed");
  // On a page 792 points high, y 72 and height 144 counted from the bottom give a top of 576.
  const double top = WINCOMPATY ? y : page_->height / kThousPerPoint - y - height;
  placePicture(*page_, images_[static_cast<size_t>(n - 1)], x * kThousPerPoint, top * kThousPerPoint,
               width * kThousPerPoint, height * kThousPerPoint);
  return succeed();
}

int PDFCreatorClass::EndPage() {
  if (needDocument() != 0) return -1;
  if (!PAGEINIT || !page_) return refuse("no page is being built");
  // Taken out before the write, so no page is left open even when the writer fails.
  rpt::Page page = std::move(*page_);
  page_.reset();
  if (!writer_->addPage(page)) return libraryFailure(PdfError::Write, writer_->error());
  return succeed();
}

int PDFCreatorClass::WriteDocument(Byte useOwnName, Long /*flags*/, Long /*extra*/, std::string_view name) {
  if (needDocument() != 0) return -1;
  std::string target = useOwnName ? CLIP(FILENAME.str()) : CLIP(name);
  if (utf8Length(target) > 259) target = std::string(utf8Prefix(target, 259));
  if (target.empty()) return refuse("no file name to write to");
  if (written_) return refuse("the document is already written");
  // Comes after the refusals above, so a bad name leaves the open page as it was.
  if (page_ && EndPage() != 0) return -1;
  if (!writer_->finish()) return libraryFailure(PdfError::Write, writer_->error());
  // Set before the move, because moveInto removes the temporary file even on failure and a second
  // attempt would have nothing to move.
  written_ = true;
  std::string why;
  if (!moveInto(writerPath_, mapPath(target), why)) return libraryFailure(PdfError::Write, why);
  return succeed();
}

}  // namespace crv::ar
