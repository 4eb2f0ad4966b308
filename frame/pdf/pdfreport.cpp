/*
 * Turns a list of report page files into one or more PDF files. The setters only store values;
 * Generate applies them. It splits the pages into output files and each output file into chunks,
 * builds every chunk as a temporary PDF with PDFCreatorClass, merges the chunks, and lets
 * PDFToolsClass add the document settings and write the final name. Init clears the options and
 * then works out the file name, so setters are called after it, and it does nothing again until
 * Kill.
 */
#include "frame/pdf/pdfreport.h"

#include <algorithm>
#include <system_error>

#include "frame/pdf/filename.h"
#include "frame/pdf/pdfcreator.h"
#include "frame/pdf/pdftools.h"
#include "platform/report/report.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

namespace crv::ar {

namespace rpt = crv::report;

// The report engine's paper table, in the wrapper's shape.
const std::array<PDFPaper, 41>& PDFPaperTable() {
  // Built once, on the first call. Code 1 lands in row 0 and code 41 in row 40, and paperInfo must
  // know each of these codes because its answer is used without a test.
  static const std::array<PDFPaper, 41> table = [] {
    std::array<PDFPaper, 41> t{};
    for (int code = 1; code <= 41; ++code) {
      const auto info = rpt::paperInfo(code);
      t[static_cast<std::size_t>(code - 1)] = {static_cast<Short>(code), info->widthPt, info->heightPt, info->name};
    }
    return t;
  }();
  return table;
}

// Fills in a size only where the caller passed 0, so a chosen paper wins over the page file. A
// page 8500 thousandths wide gives 612 points. On failure all four values stay as they were.
int PDFPageFileReader::ParseFile(std::string_view file, Long /*pageNo*/, Real& width, Real& height,
                                 Real& marginWidth, Real& marginHeight) {
  rpt::Page page;
  if (!rpt::readPageFile(mapPath(CLIP(file)), page)) return -1;
  if (width == 0) width = page.width * 72.0 / 1000.0;
  if (height == 0) height = page.height * 72.0 / 1000.0;
  marginWidth = 0;
  marginHeight = 0;
  return 0;
}

// ---- merging the chunks of one output file -------------------------------------------------

namespace {

// The temporary PDF files of one output file, merged into one at its end.
class PDFMergeList {
 public:
  struct Entry {
    std::string PDFFILENAME;
    Long PDFPAGECOUNT = 0;
    Long PDFPASSOMITTED = 1;
    std::string PDFPASSWORD;
    std::string PDFBOOKMARK;
  };

  // Deletes the listed files however the owner's block is left, which is how Generate cleans up
  // after a break.
  ~PDFMergeList() { Finish(1); }

  void Start(Byte addBookmarks) {
    FNQ.clear();
    ADDBOOKMARKS = addBookmarks;
    DONEINIT = 1;
  }

  void AddFile(const std::string& file, std::string_view password, std::string_view bookmark, Byte noPassword,
               Byte noBookmark) {
    if (!DONEINIT || !EXISTS(file)) return;
    Entry e;
    e.PDFFILENAME = LONGPATH(file);
    e.PDFPASSOMITTED = noPassword;
    if (!noPassword) e.PDFPASSWORD = CLIP(password);
    if (!noBookmark) e.PDFBOOKMARK = CLIP(bookmark);
    PDFToolsClass reader;
    reader.Init();
    // The file is opened here to learn its page count; the reader is dropped again on return.
    if (reader.InitDocument(1, 0, {}) != 0 || reader.ReadDocument(0, noPassword, e.PDFFILENAME, e.PDFPASSWORD) != 0)
      return;
    e.PDFPAGECOUNT = reader.PageCount();
    FNQ.push_back(std::move(e));
  }

  // 0 when the target was written; -1 or the library's code otherwise.
  Long Merge(const std::string& target) {
    if (!DONEINIT || FNQ.empty()) return -1;
    // A single chunk is already the whole document, so it is copied without being parsed.
    if (FNQ.size() == 1) return COPY(FNQ.front().PDFFILENAME, target) ? 0 : -1;
    PDFToolsClass first;
    first.Init();
    first.InitDocument(1, 0, {});
    if (first.ReadDocument(0, FNQ[0].PDFPASSOMITTED, FNQ[0].PDFFILENAME, FNQ[0].PDFPASSWORD) != 0)
      return first.LastErrorCode();
    bool failed = false;
    for (size_t k = 1; k < FNQ.size() && !failed; ++k) {
      // Lives for one round, so at most one further chunk is open beside the first. Chunks are
      // added in list order, which keeps the report's page order.
      PDFToolsClass next;
      next.Init();
      next.InitDocument(1, 0, {});
      failed = next.ReadDocument(0, FNQ[k].PDFPASSOMITTED, FNQ[k].PDFFILENAME, FNQ[k].PDFPASSWORD) != 0 ||
               first.InsertPages(next, -1, 1, -1) != 0;
    }
    first.Optimize(1, 1, 1);
    if (failed) return -1;
    return first.WriteDocument(0, -1, 2, 1, target);
  }

  // With deleteFiles 0 the files stay on disk but are forgotten, so the destructor no longer
  // removes them.
  void Finish(Byte deleteFiles) {
    if (deleteFiles)
      for (const Entry& e : FNQ)
        if (EXISTS(e.PDFFILENAME)) REMOVE(e.PDFFILENAME);
    FNQ.clear();
  }

  Byte DONEINIT = 0;
  Byte ADDBOOKMARKS = 0;
  std::vector<Entry> FNQ;
};

// One page of the output file being made.
struct PageRecord {
  std::string FILENAME;
  // In points; 0 means not known yet and lets ParseFile fill it in.
  Real PWIDTH = 0, PHEIGHT = 0;
  Real MWIDTH = 0, MHEIGHT = 0;
  Byte ISLANDSCAPE = 0;
};

// A temporary name for a PDF in the temporary folder; empty when there is no such folder.
std::string temporaryPdfName() {
  try {
    return uniqueTempName("pdf", "pdf");
  } catch (const std::system_error&) {
    return {};
  }
}

// The status window as the hooks see it.
class StatusWindow {
 public:
  // The window is open for the life of this object. The hooks are kept by reference and must
  // outlive it.
  StatusWindow(const ReportOutputHooks& hooks, bool visible) : hooks_(hooks) {
    state_.open = true;
    state_.visible = visible;
    state_.caption = "Please Wait...";
    state_.message = "Generating PDF";
    show();
  }
  ~StatusWindow() {
    state_.open = false;
    show();
  }
  void message(std::string text) {
    state_.message = std::move(text);
    // Progress counts within one output file, so it starts again with each new message.
    state_.percent = 0;
    state_.pageText.clear();
    show();
  }
  void progress(Long page, Long pages) {
    // Widened before multiplying so that a large page number cannot overflow; pages must not be 0.
    // Page 3 of 7 gives 42.
    state_.percent = static_cast<int>(static_cast<long long>(page) * 100 / pages);
    state_.pageText = "Page " + std::to_string(page) + " of " + std::to_string(pages);
    show();
  }
  // Cancel pressed and confirmed.
  bool cancelled() {
    // Both hooks are needed: without a way to ask, a pressed Cancel is ignored.
    if (!hooks_.cancelPressed || !hooks_.cancelPressed()) return false;
    return hooks_.askYesNo && hooks_.askYesNo("Do you wish to Cancel the PDF Generation?", "Cancel PDF?", true);
  }

 private:
  void show() {
    if (hooks_.statusWindow) hooks_.statusWindow(state_);
  }
  const ReportOutputHooks& hooks_;
  PDFStatusWindow state_;
};

// 7 with two digits gives 07; a longer number is never cut.
std::string zeroFilled(Long value, int digits) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  return s;
}

}  // namespace

// ---- the object ----------------------------------------------------------------------------

PDFReportClass::PDFReportClass() { resetOptions(); }

PDFReportClass::~PDFReportClass() { Kill(); }

// Leaves the paper, the folder and the lists alone; Init and Kill clear the lists themselves.
void PDFReportClass::resetOptions() {
  VBCOMPRESS = 0, VBASCII = 0, VBTEXT = 0, VCOLOR = 0xFFFF, VJPGQUAL = 50, VINDEXED = 0xFFFF, VMONO = 0xFFFF;
  VBENABLELINK = 0;
  VVERSION = 0x14, VBCOMPAT = 1, VLAYOUT = 0, VPAGEMODE = 0, VVIEWERPREFS = 0;
  FILENAME.clear();
  AUTHOR.clear(), CREATOR.clear(), SUBJECT.clear(), TITLE.clear(), KEYWORDS.clear();
  DORUN = 0;
  RUNAPPNAME.clear();
  DOBOOKMARKS = 0, DOWATERMARKS = 0, DOOVERLAY = 0;
  DOEMBEDDEDFONTS = 0, DOEMBEDALLOW = 0, DOEMBEDFORCE = 0;
}

void PDFReportClass::Init(Byte useTempFolder, Long level, std::string_view folder, std::string_view fileName) {
  if (DONEINIT == 1) return;
  resetOptions();
  EMBEDFONTQ.clear();
  GENFILENAMELIST.clear();
  OUTFILENAMELIST.clear();
  const std::string given = CLIP(LEFT(folder));
  if (useTempFolder || given.empty()) {
    std::string temp;
    try {
      temp = tempFolder();
    } catch (const std::system_error&) {
    }
    // A folder name that is too long is dropped rather than cut, since a cut path would name
    // another folder. With an empty folder MakePDFFileName falls back on the current one.
    FOLDERNAME = utf8Length(temp) > 260 ? std::string() : temp;
  } else {
    FOLDERNAME = given;
  }
  PDFA_LEVEL = level;
  // Must follow the folder, which supplies the missing parts of the name.
  MakePDFFileName(fileName);
  DONEINIT = 1;
}

void PDFReportClass::InitNamed(std::string_view folder, std::string_view fileName, Long level) {
  Init(0, level, folder, fileName);
  EMBEDFILENAMES = 0;
}

void PDFReportClass::InitForReport(rpt::Orientation orientation, Long level, std::string_view folder,
                                   std::string_view fileName) {
  // Checked here as well as in Init, so a repeated call cannot change the orientation of an object
  // already set up.
  if (DONEINIT != 0) return;
  ORIENTATION = orientation == rpt::Orientation::Landscape ? 1 : 0;
  InitNamed(folder, fileName, level);
}

void PDFReportClass::Kill() {
  resetOptions();
  EMBEDFONTQ.clear();
  GENFILENAMELIST.clear();
  OUTFILENAMELIST.clear();
  DONEINIT = 0;
}

// Completes a partial name: plain "Sales" takes its drive and directory from FOLDERNAME, or from
// the current folder where that has none, and gets the extension .pdf. A blank name clears
// FILENAME.
Byte PDFReportClass::MakePDFFileName(std::string_view nameText) {
  const std::string name = CLIP(LEFT(nameText));
  if (name.empty()) {
    FILENAME.clear();
    return 1;
  }
  FileNameClass file;
  file.SetPath(name);
  // A directory starting with a dot is relative on purpose and is not filled in from the folder.
  // HasDirectory is asked first because front needs a non-empty text.
  const bool relative = file.HasDirectory() && file.GetDirectory().front() == '.';
  if (!relative && (!file.HasDrive() || !file.HasDirectory())) {
    FileNameClass folder, current;
    folder.SetPath(FOLDERNAME.str(), true);
    current.SetPath(PATH(), true);
    // Drive and directory are filled separately, so a name with just a directory keeps it and
    // gains a drive.
    if (!file.HasDrive()) file.SetDrive(folder.HasDrive() ? folder.GetDrive() : current.GetDrive());
    if (!file.HasDirectory()) file.SetDirectory(folder.HasDirectory() ? folder.GetDirectory() : current.GetDirectory());
  }
  if (!file.HasExtension()) file.SetExtension(".pdf");
  FILENAME = LONGPATH(CLIP(LEFT(file.GetPath())));
  return 1;
}

void PDFReportClass::SetCompression(Long compress, Long text, Long ascii, Long colour, Long jpegQuality, Long indexed,
                                    Long mono) {
  // When compress is 0, Generate hands none of the other values to the creator.
  VBCOMPRESS = compress, VBTEXT = text, VBASCII = ascii, VCOLOR = colour, VJPGQUAL = jpegQuality;
  VINDEXED = indexed, VMONO = mono;
}

void PDFReportClass::SetLinkAnalyzer(Long on) { VBENABLELINK = on; }

void PDFReportClass::SetSpecVersion(Long version, Long compatibility) {
  VVERSION = version;
  VBCOMPAT = compatibility;
}

void PDFReportClass::SetPageLayout(Long layout) { VLAYOUT = layout; }
void PDFReportClass::SetPageMode(Long mode) { VPAGEMODE = mode; }
void PDFReportClass::SetViewerPreferences(Long flags) { VVIEWERPREFS = flags; }

// In this and the next four setters omit 1 clears the field, and any other value stores the text.
void PDFReportClass::SetDocumentInfo0(Byte omit, std::string_view text) { TITLE = omit == 1 ? "" : CLIP(LEFT(text)); }
void PDFReportClass::SetDocumentInfo1(Byte omit, std::string_view text) { SUBJECT = omit == 1 ? "" : CLIP(LEFT(text)); }
void PDFReportClass::SetDocumentInfo2(Byte omit, std::string_view text) { AUTHOR = omit == 1 ? "" : CLIP(LEFT(text)); }
void PDFReportClass::SetDocumentInfo3(Byte omit, std::string_view text) { KEYWORDS = omit == 1 ? "" : CLIP(LEFT(text)); }
void PDFReportClass::SetDocumentInfo4(Byte omit, std::string_view text) { CREATOR = omit == 1 ? "" : CLIP(LEFT(text)); }

void PDFReportClass::SetViewAfter(Byte run, Byte omitProgram, std::string_view program) {
  DORUN = run;
  // An empty program name makes Generate open the file with the associated program. A name is kept
  // only when run is 1.
  RUNAPPNAME = run == 1 && omitProgram != 1 ? CLIP(LEFT(program)) : std::string();
}

// Code 256 takes the given size, code 0 leaves the size to each page file, and other codes are
// looked up in the paper table.
void PDFReportClass::SetPaper(Short code, Long units, Byte fromPages, Byte landscape, Real width, Real height) {
  PAPERCODE = code;
  PAPERUNITS = units;
  ORIENTATION = fromPages == 1 ? 0 : landscape;
  if (code == 256) {
    std::optional<Real> w = toPoints(units, width), h = toPoints(units, height);
    if (w && h) {
      PAPERWIDTH = *w;
      PAPERHEIGHT = *h;
    } else {
      // With an unknown unit the choice falls back to code 0, so Generate uses the page files'
      // sizes.
      PAPERCODE = 0;
    }
  } else if (code == 0) {
    PAPERUNITS = 0;
    PAPERWIDTH = 0;
    PAPERHEIGHT = 0;
    ORIENTATION = 0;
  } else {
    for (const PDFPaper& row : PDFPaperTable()) {
      if (row.code != code) continue;
      // A row without a size keeps the stored one, as does a code not in the table. If that is 0,
      // ParseFile later supplies the page file's size.
      if (row.width > 0) {
        PAPERWIDTH = row.width;
        PAPERHEIGHT = row.height;
      }
      break;
    }
  }
}

Long PDFReportClass::OutputFileCount() const { return static_cast<Long>(OUTFILENAMELIST.size()); }

std::string PDFReportClass::OutputFileName(Long n) const {
  // Numbers start at 1. Generate relies on the empty answer past the end to notice that the list
  // is shorter than the files it has to make.
  return n >= 1 && n <= OutputFileCount() ? OUTFILENAMELIST[static_cast<size_t>(n - 1)] : std::string();
}

void PDFReportClass::SetupAnnotations(Long opacity, Long colour, Long flags, Real borderWidth, Long borderType,
                                      Long dashCount, Long dashArray) {
  annotationDefaults_.opacity = opacity / 255.0;
  annotationDefaults_.colour = colour;
  annotationDefaults_.flags = flags;
  annotationDefaults_.borderWidth = borderWidth;
  annotationDefaults_.borderType = borderType;
  annotationDefaults_.dashCount = dashCount;
  annotationDefaults_.dashArray = dashArray;
}

bool PDFReportClass::ReservedHook() { return false; }

// ---- Generate -----------------------------------------------------------------------------

Byte PDFReportClass::Generate(const std::vector<std::string>& pages, Byte showWindow, Long chunkSize,
                              Long pagesPerFile) {
  if (pages.empty()) return 0;
  Byte result = 1;
  // A chunk size of 0 or below means one chunk for the whole output file.
  const Long n = std::max<Long>(chunkSize, 0);

  FileNameClass outName;
  std::string baseName;
  if (OUTFILENAMELIST.empty()) {
    if (FILENAME.blank()) return 0;
    outName.SetPath(LONGPATH(FILENAME.str()));
    // Kept apart because SetName replaces the name for each file; building on the last result
    // would pile up the numbers.
    baseName = outName.GetName();
  }
  const bool split = pagesPerFile > 0;
  const Long total = static_cast<Long>(pages.size());
  // Rounds up: 10 pages at 4 per file make 3 files.
  const Long files = split ? total / pagesPerFile + (total % pagesPerFile ? 1 : 0) : 1;
  // Numbers are padded to the width of the largest, so 12 files run from _01 to _12 and sort in
  // order.
  const int digits = static_cast<int>(std::to_string(files).size());
  // Viewing opens FILENAME, and a split run writes other names.
  if (split) DORUN = 0;

  const ReportOutputHooks activeHooks = hooks ? *hooks : reportOutputHooks();
  {
    // Declared in its own block, so the window is closed before the viewer is started below.
    StatusWindow status(activeHooks, showWindow != 0);
    size_t position = 0;
    for (Long fileNo = 1; result && position < pages.size(); ++fileNo) {
      // Collection: this file's pages with their sizes.
      const size_t take = split ? std::min<size_t>(static_cast<size_t>(pagesPerFile), pages.size() - position)
                                : pages.size() - position;
      std::vector<PageRecord> records;
      records.reserve(take);
      for (size_t k = 0; k < take; ++k) {
        PageRecord r;
        r.FILENAME = LONGPATH(CLIP(pages[position + k]));
        // Set before ParseFile, which then leaves these sizes alone. With code 0 they stay 0 and
        // come from the page file, always upright.
        if (PAPERCODE != 0) {
          r.PWIDTH = PAPERWIDTH;
          r.PHEIGHT = PAPERHEIGHT;
          r.ISLANDSCAPE = ORIENTATION ? 1 : 0;
        }
        // The answer is not tested, because AddImage reads the same file again below and fails the
        // run if it cannot.
        WPAR.ParseFile(r.FILENAME, static_cast<Long>(position + k + 1), r.PWIDTH, r.PHEIGHT, r.MWIDTH, r.MHEIGHT);
        records.push_back(std::move(r));
      }
      position += take;

      // The output file's name.
      if (split && !OUTFILENAMELIST.empty()) {
        // Entries match output files by number; an empty or missing one ends the run.
        const std::string entry = CLIP(OutputFileName(fileNo));
        if (entry.empty()) {
          result = 0;
          break;
        }
        outName.SetPath(LONGPATH(entry));
      } else if (split) {
        outName.SetName(baseName + "_" + zeroFilled(fileNo, digits));
      } else {
        // The check at the top is skipped when a name list exists, but an unsplit run still needs
        // FILENAME.
        if (FILENAME.blank()) {
          result = 0;
          break;
        }
        outName.SetPath(LONGPATH(FILENAME.str()));
      }
      status.message("Generating PDF: " + outName.GetName());

      // Pages, one at a time, into chunks.
      PDFMergeList merge;
      // The list belongs to this round of the loop, so its temporary files are gone before the
      // next output file begins.
      merge.Start(0);
      PDFCreatorClass creator;
      creator.Init();
      const Long count = static_cast<Long>(records.size());
      for (Long i = 1; i <= count && result; ++i) {
        // Asked between pages, so a page is never left half placed.
        if (status.cancelled()) {
          result = 0;
          break;
        }
        const PageRecord& r = records[static_cast<size_t>(i - 1)];
        // With chunks of 3 and 7 pages, documents start at pages 1, 4 and 7 and are written after
        // 3, 6 and 7. Size 1 has its own test because i % 1 is never 1.
        if (i == 1 || n == 1 || (n > 0 && i % n == 1)) {
          if (creator.NewDocument(1, {}) != 0) {
            result = 0;
            break;
          }
          creator.SetAnnotationDefaults(255, 0, 0, 0, 0, 0, 0);
          // Options are handed over again for every chunk, as each one is a new document.
          if (VBCOMPRESS != 0) creator.SetCompression(1, VBTEXT, VBASCII, VCOLOR, VJPGQUAL, VINDEXED, VMONO);
          creator.EnableLinkAnalyzer(VBENABLELINK);
          if (DOEMBEDDEDFONTS == 1) {
            creator.SetEmbeddingOptions(DOEMBEDALLOW, DOEMBEDFORCE, 0);
            if (DOEMPTYEMBEDLIST == 1) creator.ClearNoEmbedList();
            for (const PDFEmbedFont& f : EMBEDFONTQ)
              if (!f.FONTNAME.blank() && (f.EMBEDTYPE == 1 || f.EMBEDTYPE == 2))
                creator.SetFontEmbedding(f.FONTNAME.str(), f.EMBEDTYPE);
          }
        }
        // A page that cannot be converted fails the run: a PDF short of a page must never
        // pass for the report.
        bool pageDone = creator.AddImage(r.FILENAME) == 0;
        for (Long j = 1; pageDone && j <= creator.ImageCount(); ++j) {
          // AddPage exchanges width and height itself for landscape, but PlaceImage takes the
          // final box, so they are exchanged here. A 612 by 792 landscape page needs a picture box
          // of 792 by 612.
          pageDone = creator.AddPage(r.ISLANDSCAPE, PDFUnits::Points, r.PWIDTH, r.PHEIGHT, r.MWIDTH, r.MHEIGHT) == 0 &&
                     creator.PlaceImage(j, 0, 0, r.ISLANDSCAPE ? r.PHEIGHT : r.PWIDTH,
                                        r.ISLANDSCAPE ? r.PWIDTH : r.PHEIGHT) == 0 &&
                     creator.EndPage() == 0;
        }
        if (!pageDone) {
          // Read now, because Kill below clears the creator's error code.
          LASTERRORCODE = creator.LastErrorCode();
          result = 0;
          break;
        }
        // The second test writes out a last chunk that is not full.
        if ((n > 0 && i % n == 0) || i == count) {
          const std::string chunk = temporaryPdfName();
          result = !chunk.empty() && creator.WriteDocument(0, 0, -1, chunk) == 0 ? 1 : 0;
          if (!result) LASTERRORCODE = creator.LastErrorCode();
          merge.AddFile(chunk, {}, {}, 1, 1);
          // The creator refuses a new document while one is held, so it must let go before the
          // next chunk starts.
          creator.Destruct();
        }
        if (result) status.progress(i, count);
      }
      creator.Kill();
      // A failed or cancelled file leaves no chunk behind: the merge list deletes them.
      if (!result) break;

      // The file: merge the chunks, write the document settings, write the file.
      const std::string finalName = outName.GetPath();
      // The merge goes to a temporary file, so the final name is not touched until the settings
      // are in and the last write runs.
      const std::string merged = temporaryPdfName();
      if (merged.empty() || merge.Merge(merged) != 0) {
        result = 0;
      } else {
        PDFToolsClass tools;
        tools.Init();
        tools.InitDocument(1, 0, {});
        tools.ReadDocument(0, 1, merged, {});
        tools.SetDocumentInfo(PDFToolsClass::InfoAuthor, AUTHOR.str());
        tools.SetDocumentInfo(PDFToolsClass::InfoCreator, CREATOR.str());
        tools.SetDocumentInfo(PDFToolsClass::InfoSubject, SUBJECT.str());
        tools.SetDocumentInfo(PDFToolsClass::InfoTitle, TITLE.str());
        tools.SetDocumentInfo(PDFToolsClass::InfoKeywords, KEYWORDS.str());
        tools.SetSpecVersion(VVERSION);
        tools.SetPageLayout(VLAYOUT);
        tools.SetPageMode(VPAGEMODE);
        tools.SetViewerPreferences(VVIEWERPREFS);
        tools.Optimize(1, 1, 1);
        result = tools.WriteDocument(0, -1, 2, 1, finalName) == 0 ? 1 : 0;
        if (!result) LASTERRORCODE = tools.LastErrorCode();
        tools.Destruct();
      }
      // Removed after success and failure alike; the merge list does not know this file.
      if (!merged.empty() && EXISTS(merged)) REMOVE(merged);
      // Lists a file once it is written. If a later one fails, the earlier names stay here
      // although the run answers 0.
      if (result) GENFILENAMELIST.push_back(finalName);
    }
  }

  if (result && DORUN == 1) {
    PDFToolsClass opener;
    opener.Init();
    // Uses the same hooks as the run, so hooks set on this report also receive the opened file.
    opener.hooks = activeHooks;
    // OpenPDFFile refuses unless a document is held, so one is set up just for this call.
    opener.InitDocument(1, 0, {});
    const bool associated = RUNAPPNAME.blank();
    // The answer is not used: a viewer that fails to start does not turn a written report into a
    // failed one.
    opener.OpenPDFFile(1, 0, associated ? 1 : 0, RUNAPPNAME.str(), FILENAME.str());
    opener.Destruct();
  }
  return result;
}

}  // namespace crv::ar
