#pragma once
// PDFReportClass: how every printed report turns its page files into a PDF file. A report
// prints into page files (previewpages.h); when the user asks for a PDF (the previewer's
// PDF or e-mail button) the report hands its page list to one of these objects, which
// converts the pages behind a small status window and writes the file named in FILENAME,
// or several files when the run is split.
//
// Calling contract of the reports (reportpdf.h runs it for them):
//   PDFReportClass pdf;                                  // constructed: NewPDFReport
//   pdf.InitForReport(orientation, 0, "", PDFFILENAME);
//   pdf.SetPaper(0, 0, 1, 0, 0, 0);                      // every page keeps its own size
//   pdf.SetDocumentInfo2(1, "") … SetDocumentInfo3(1, ""); // no document information
//   pdf.SetViewAfter(0, 1, "");                          // (1, 1, "") to open it afterwards
//   pdf.Generate(pages, 1, 0, 0);                        // status window, one chunk, one file
//   pdf.Kill();
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/pdf/outputhooks.h"
#include "platform/report/pagefile.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// A row of the paper table: code, upright size in points, name.
struct PDFPaper {
  Short code;
  Real width, height;
  std::string_view name;
};
// The 41 rows of the paper table (codes 1 to 41).
const std::array<PDFPaper, 41>& PDFPaperTable();

// The page-file reader: the size of a page from its page file.
class PDFPageFileReader {
 public:
  // A width (height) of 0 becomes the page file's own width (height) in points; both
  // margins become 0; answers 0. A file that is not a readable page file leaves the sizes
  // as they are and answers -1.
  int ParseFile(std::string_view file, Long pageNo, Real& width, Real& height, Real& marginWidth,
                Real& marginHeight);
};

// A font to embed (kept for callers; cairo embeds the subsets of every font it draws).
struct PDFEmbedFont {
  Str<128> FONTNAME;
  Byte EMBEDTYPE = 0;
};

class PDFReportClass {
 public:
  // NewPDFReport: the object with its page-file reader; every option at its reset value.
  PDFReportClass();
  // DisposePDFReport: Kill.
  virtual ~PDFReportClass();
  PDFReportClass(const PDFReportClass&) = delete;
  PDFReportClass& operator=(const PDFReportClass&) = delete;

  Byte DONEINIT = 0;
  Long LASTERRORCODE = 0;
  Long PDFA_LEVEL = 0;
  ULong ORIENTATION = 0;  // 1: pages are landscape
  Long VBCOMPRESS = 0, VBASCII = 0, VBTEXT = 0, VCOLOR = 0xFFFF, VJPGQUAL = 50, VINDEXED = 0xFFFF, VMONO = 0xFFFF;
  Long VBENABLELINK = 0;
  Long VVERSION = 0x14, VBCOMPAT = 1, VLAYOUT = 0, VPAGEMODE = 0, VVIEWERPREFS = 0;
  Str<260> FILENAME;
  Str<260> AUTHOR, CREATOR, SUBJECT, TITLE;
  Str<1023> KEYWORDS;
  Short PAPERCODE = 0;  // 0: each page keeps its own size; 1-41: a row of the paper table; 256: the size below
  Long PAPERUNITS = 0;
  Real PAPERWIDTH = 0, PAPERHEIGHT = 0;  // points
  Byte DORUN = 0;       // 1: open the file for the user once written
  Str<260> RUNAPPNAME;  // the program to open it with; empty: the program for PDF files
  Str<261> FOLDERNAME;  // completes a FILENAME given without a folder
  // Bookmarks, watermarks, overlays, annotations, encryption and signatures are not part of
  // this system's output; the reports set these to 0.
  Byte DOBOOKMARKS = 0, DOWATERMARKS = 0, DOOVERLAY = 0, EMBEDFILENAMES = 0;
  Byte DOEMBEDDEDFONTS = 0, DOEMBEDALLOW = 0, DOEMBEDFORCE = 0, DOEMPTYEMBEDLIST = 0, DOEMBEDUNICODE = 0;
  std::vector<PDFEmbedFont> EMBEDFONTQ;
  // Names of the output files of a split run: entry k names file k.
  std::vector<std::string> OUTFILENAMELIST;
  // Every file the last Generate wrote, kept until the next Init.
  std::vector<std::string> GENFILENAMELIST;
  PDFPageFileReader WPAR;
  // The window and e-mail steps; empty: the process-wide ones (setReportOutputHooks).
  std::optional<ReportOutputHooks> hooks;

  // Nothing when already initialised. Otherwise every option back to its reset value, the
  // lists emptied, FOLDERNAME the temporary folder (useTempFolder, or a blank folder) or
  // the folder, FILENAME completed from fileName (MakePDFFileName).
  void Init(Byte useTempFolder, Long level, std::string_view folder, std::string_view fileName);
  void InitNamed(std::string_view folder, std::string_view fileName, Long level);
  // When not yet initialised: ORIENTATION from the report's orientation, then InitNamed.
  void InitForReport(crv::report::Orientation orientation, Long level, std::string_view folder,
                     std::string_view fileName);
  // Options back to their reset values, the lists emptied, DONEINIT 0; safe to repeat.
  void Kill();
  // FILENAME from a name: blank gives empty. A name without a folder takes FOLDERNAME's (or
  // the current folder's) unless its folder begins with "." (relative, kept as written); a
  // name without an extension takes ".pdf"; the result in its absolute form. Always 1.
  Byte MakePDFFileName(std::string_view name);

  void SetCompression(Long compress, Long text, Long ascii, Long colour, Long jpegQuality, Long indexed, Long mono);
  void SetLinkAnalyzer(Long on);
  void SetSpecVersion(Long version, Long compatibility);
  void SetPageLayout(Long layout);
  void SetPageMode(Long mode);
  void SetViewerPreferences(Long flags);
  // Title, subject, author, keywords, creator: empty when omit is 1, else the text trimmed.
  void SetDocumentInfo0(Byte omit, std::string_view text);
  void SetDocumentInfo1(Byte omit, std::string_view text);
  void SetDocumentInfo2(Byte omit, std::string_view text);
  void SetDocumentInfo3(Byte omit, std::string_view text);
  void SetDocumentInfo4(Byte omit, std::string_view text);
  // DORUN := run; RUNAPPNAME := the program only when run is 1 and omitProgram is not 1.
  void SetViewAfter(Byte run, Byte omitProgram, std::string_view program);
  // Code 0: no paper (sizes 0, upright). Code 256: width and height in `units`
  // (PDFUnits), an unknown unit sets the code back to 0. Another code: its row of the
  // paper table, a code in no row changes no size. fromPages 1 keeps pages upright.
  void SetPaper(Short code, Long units, Byte fromPages, Byte landscape, Real width, Real height);

  Long OutputFileCount() const;
  std::string OutputFileName(Long n) const;  // empty outside 1 to OutputFileCount()

  // The default look of annotations (kept; the reports place none).
  virtual void SetupAnnotations(Long opacity, Long colour, Long flags, Real borderWidth, Long borderType,
                                Long dashCount, Long dashArray);
  virtual bool ReservedHook();
  // Converts the page files (paths, in order) into the PDF file, or into files of
  // pagesPerFile pages each when that is above 0. chunkSize above 0 writes every chunkSize
  // pages to a temporary PDF and merges them at the end of each file. Answers 1 when every
  // file was written, 0 when there were no pages or no file name, when a page file could
  // not be converted, a write failed, or the user cancelled.
  virtual Byte Generate(const std::vector<std::string>& pages, Byte showWindow, Long chunkSize, Long pagesPerFile);

 private:
  void resetOptions();
  struct {
    Real opacity = 1;
    Long colour = 0, flags = 0, borderType = 0, dashCount = 0, dashArray = 0;
    Real borderWidth = 0;
  } annotationDefaults_;
};

}  // namespace crv::ar
