#pragma once
// Creating a PDF from the report engine's page files: each page file is taken in as a
// picture (our vector page, drawn by cairo as real text and lines) and placed onto PDF pages
// of a chosen size. Pages go to disk as they are ended, so a document holds no more than
// the page being built; the file takes its final name only at WriteDocument.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/pdf/pdfdocument.h"
#include "platform/report/pagefile.h"
#include "platform/report/render.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// Units of the sizes handed to the PDF output.
namespace PDFUnits {
inline constexpr Long Thous = 1;   // thousandths of an inch
inline constexpr Long MM = 2;      // millimetres
inline constexpr Long Points = 3;  // 1/72 inch
}  // namespace PDFUnits

// A size in `units` as points; nullopt for a unit that is none of the three.
std::optional<Real> toPoints(Long units, Real value);

class PDFCreatorClass : public PDFLibraryDocument {
 public:
  PDFCreatorClass() = default;
  ~PDFCreatorClass() override;

  Byte PAGEINIT = 0;         // 1: a page setup is stored
  Byte PAGEORIENTATION = 0;  // 0 upright, 1 landscape
  Real PAGEWIDTH = 0, PAGEHEIGHT = 0, PAGELRMARGIN = 0, PAGETBMARGIN = 0;  // points
  Long LASTPAGEID = 0;       // number of the page last added, 0 = none

  bool HasDocument() const override { return writer_.has_value(); }

  // Starts a new document; refused while one is held (Release it first). FILENAME is the
  // name, or empty when omitName is set.
  virtual int NewDocument(Byte omitName, std::string_view name);
  // Drops the document and anything not yet written; nothing is left on disk.
  void Release() override;

  // Options of the creation library. Pages are always drawn with compressed streams, real
  // text and embedded font subsets, so these are checked and kept but change nothing in the
  // output.
  int SetAnnotationDefaults(Long opacity, Long colour, Long flags, Real borderWidth, Long borderType,
                            Long dashCount, Long dashArray);
  // Switch 0 hands nothing over and answers 0.
  int SetCompression(Long on, Long text, Long ascii, Long colour, Long jpegQuality, Long indexed, Long mono);
  int EnableLinkAnalyzer(Long on);
  // Each value 0 or 1.
  int SetEmbeddingOptions(Long allow, Long force, Long third);
  int ClearNoEmbedList();
  // A non-blank name (at most 127 characters are kept) and type 1 or 2.
  int SetFontEmbedding(std::string_view fontName, Long type);

  // Takes in the pictures of a page file (one per page file). A file that cannot be read as
  // a page file fails and leaves IMAGECOUNT at 0.
  int AddImage(std::string_view file);
  Long ImageCount() const;      // -1 without a document
  Long ImageId(Long n) const;   // n for 1 to IMAGECOUNT, else -1

  // Orientation 0 or 1, width and height above 0, margins not below 0; sizes in `units`
  // are stored in points (an unknown unit keeps the stored sizes). A refused setup changes
  // nothing.
  int SetPageSetup(Byte orientation, Long units, Real width, Real height, Real lrMargin, Real tbMargin);
  // SetPageSetup, then a page PAGEWIDTH by PAGEHEIGHT points, exchanged when landscape.
  int AddPage(Byte orientation, Long units, Real width, Real height, Real lrMargin, Real tbMargin);
  // Places picture n on the page being built at x, y with the given width and height, all
  // in points; the picture is stretched to fill that box. With WINCOMPATY y is the distance
  // from the top of the page to the picture's top, else from the bottom to its bottom.
  int PlaceImage(Long n, Real x, Real y, Real width, Real height);
  int EndPage();
  // Writes the document to FILENAME (useOwnName) or `name` (at most 259 characters),
  // replacing an existing file whole; an empty name fails. flags and extra are the
  // library's and change nothing here. The document is finished by a good write.
  int WriteDocument(Byte useOwnName, Long flags, Long extra, std::string_view name);

 private:
  std::optional<crv::report::PdfWriter> writer_;
  std::string writerPath_;                      // where the writer puts the document
  std::vector<crv::report::Page> images_;
  std::optional<crv::report::Page> page_;       // the page being built
  bool written_ = false;
  // Kept options.
  struct {
    Real opacity = 1;
    Long colour = 0xFF0000, flags = 0, borderType = 4, dashCount = 0, dashArray = 0;
    Real borderWidth = 1;
  } annotations_;
  struct {
    Long text = 0, ascii = 0, colour = 0xFFFF, jpegQuality = 50, indexed = 0xFFFF, mono = 0xFFFF;
  } compression_;
  Long linkAnalyzer_ = 0;
  Long embedAllow_ = 0, embedForce_ = 0, embedThird_ = 0;
  std::vector<std::pair<std::string, Long>> embedFonts_;
};

// Appends the items of `picture` to `page`, the picture's page stretched to the box at x, y
// of size w by h (thousandths of an inch). Without stretching the items are copied exactly.
void placePicture(crv::report::Page& page, const crv::report::Page& picture, double x, double y, double w,
                  double h);

}  // namespace crv::ar
