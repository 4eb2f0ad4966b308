#pragma once
// Laying printed bands onto pages. A run prints one report: each PRINT puts a band at the
// current place, a band that does not fit starts a new page, and every finished page goes
// to disk as a page file at once, so memory stays the same whatever the page count.
//
// A finished page is handed to the run's writer thread, which encodes it and creates and
// writes the files in order while the report lays out the next pages; only a few pages
// ever wait for it. Its path is chosen (and counted in pages()/pageCount()) when the page
// is handed over. A page that could not be written fails the call that learns of it -- the
// next PRINT, ENDPAGE, closePageGroup or close at the latest -- and every later one: once a
// page is lost the run never reports success again. pages(), closePageGroup(), close() and
// takePages() wait for the writer first, so the files they name are complete.
//
// A page begins with the first band printed onto it: the form band (behind everything),
// then the page header; detail bands follow down the detail area; the page footer is drawn
// when the page ends. A run reads the report's bands and controls as they stand at each
// PRINT, so the procedure's run-time changes (hide, move, picture, fill …) take effect on
// the next band printed.
//
// Page numbers: the report's page number is the number of the page being laid out, and
// after a page ends the number the next page will get. "?CP?" in a text becomes the page's
// number as it is laid out; "?PP?" stays in the page file until its page group closes and
// then becomes the number of pages in the group.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/report/pagecheck.h"
#include "platform/report/pagefile.h"
#include "platform/report/render.h"
#include "platform/report/report.h"

namespace crv::report {

class ReportRun {
 public:
  // The run reads `report` at every PRINT; it must outlive the run.
  explicit ReportRun(Report& report);
  // Waits for the page being written, drops the pages still waiting, removes the page
  // files the run still owns (see takePages), and its folder once the handed-over pages
  // removed later (removePageFilesLater) are gone.
  ~ReportRun();
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  // The report shell's naming of page files: called once per page with the page's
  // sequence in the run (1, 2, 3 … whatever the page numbers) just before the page is
  // written, answers the path to write it to. An empty answer, or a path this run already
  // wrote a page to, is not used: the page then takes a name of the run's own, so no page
  // is ever overwritten. May be set or cleared at any time; affects the pages still to come.
  using PageNamer = std::function<std::string(int sequence)>;
  void setPageNamer(PageNamer namer);
  // The pages the run names itself go into one file of its own (PagePack) rather than a
  // file each, for a run whose pages are read and removed through the page file calls
  // alone (readPageFile, removePageFilesLater …). Set before the first page is written.
  void packPages() { packing_ = true; }

  // Lays out a detail band (a header, footer or form band is drawn by the run itself and
  // is refused here). A hidden band prints nothing. False, with error() telling why, when
  // the id is no detail band or a page file could not be written.
  bool PRINT(Id band);
  bool PRINT(std::string_view bandName);
  // Ends the current page (the footer is drawn, the file written); the next PRINT starts
  // a new page. Nothing happens while no page is open.
  bool ENDPAGE();

  // Closes the page group: ends the open page, then "?PP?" on every page printed since the
  // previous group closed becomes the number of those pages. Answers that number (0 when
  // the group is empty), or -1 when a page file could not be rewritten.
  int closePageGroup();
  // Ends the last page and closes the last page group.
  bool close();

  // The report's page number (see above), and setting it: the page being laid out, or,
  // between pages, the next page, takes the number.
  int pageNumber() const { return pageNumber_; }
  void setPageNumber(int number);
  bool pageOpen() const { return open_; }
  // Pages finished so far, and how many of them belong to the open page group.
  int pageCount() const { return static_cast<int>(pages_.size()); }
  int pagesInGroup() const { return pageCount() - groupStart_; }
  // Where the next detail band goes (from the top of the page), and the room left for it
  // in the detail area (the whole area's height while no page is open).
  int32_t position() const;
  int32_t spaceLeft() const;

  // The page files written, in order (waits until the writer has written them all).
  const std::vector<std::string>& pages() const;
  // Hands the page files to the caller, who deletes them; the run keeps the list (for
  // pages() and numbering) but no longer removes the files. After a failed write only the
  // pages written before it are handed over.
  std::vector<std::string> takePages();
  // Removes every page file the run wrote (taken or not) and empties the list.
  void cleanup();
  // Cancelling: the open page is dropped and every page file removed; page numbering
  // starts again at 1.
  void discard();

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  struct PageInfo {
    bool hasPagesPlaceholder = false;
  };
  struct Prepared;  // a control with its value read for one print of its band
  struct Place;     // where a band, or a part of it, is being drawn
  struct FontCache;
  class PageWriter;  // writes the finished pages, in order, on a thread of its own
  // Reads the band's printing controls into `items` (emptied first).
  void prepare(const Band& band, std::vector<Prepared>& items);
  // One visible control into `p`; false when it prints nothing.
  bool prepareOne(const Control& c, int32_t bandWidth, Prepared& p);
  // True when the band's height does not depend on its values (no visible resizing text).
  bool heightKnown(const Band& band);
  // Draws a whole band of known height, reading each value as it is drawn: no prepared list.
  void drawDirect(const Band& band, int32_t ox, int32_t oy, int32_t height);
  int32_t heightOf(const Band& band, const std::vector<Prepared>& items);
  // Draws the part of the band from band-y `from` up to `to` with its top at page-y `oy`;
  // answers where the next part starts, or NoMore when nothing is left.
  // A draw of the whole band (no slice) takes the prepared texts over.
  int32_t draw(const Band& band, std::vector<Prepared>& items, int32_t ox, int32_t oy, int32_t height,
               int32_t from, int32_t to);
  void drawOne(Prepared& p, Place& at);
  void drawFill(const Band& band, int32_t ox, int32_t oy, int32_t bandWidth, int32_t height);
  // A string control's text item placed and its placeholders filled.
  void placeString(const Control& c, TextItem& t, int32_t x, int32_t y);
  // The text in the largest size of its font that holds it within its box's width
  // (Control::shrink), its baseline kept.
  void shrink(TextItem& t);
  // The text cut short to its box's width, ending in "…" (Control::shorten).
  void shorten(TextItem& t);
  // A wrapped text held to the lines its box's height holds, the last ending in "…" when more
  // followed (Control::shorten of a text control of fixed height).
  void shortenLines(TextItem& t);
  void drawPageBand(Id band);
  void startPage();
  bool finishPage();
  bool printFlow(const Band& band);
  bool printFixed(const Band& band);
  void afterBand(const Band& band, bool& good);
  // The page check (pagecheck.h): the items each band put on the open page, noted from
  // `first` on, and the finished page checked against them.
  void noteBand(std::size_t first);
  void checkFinishedPage();
  std::string pagePath();
  bool fail(std::string message);
  // False (with error() set) once a page could not be written or had no path.
  bool writerOk();
  void pageLost(std::string why);
  // Waits for the writer; after a failure only the pages written before it stay listed.
  void settle();
  // The control's value as it prints (through its picture, trimmed) into `out`, empty;
  // true when the picture cut the value short (TextItem::cut).
  bool format(const Control& c, std::string& out);
  int32_t averageCharWidth(const Font& font);
  int32_t lineHeight(const Font& font);
  // The text's width on one line (`height` false) or its height wrapped at `wrapWidth`
  // (true), measured once per font, width and text and then remembered.
  int32_t measured(const Font& font, std::string_view text, int32_t wrapWidth, bool height);
  // A text item at the end of the page in that font, holding `text`; placeholders() fills
  // in "?CP?" and notes "?PP?".
  TextItem& newText(const Font& font, std::string&& text);
  void placeholders(TextItem& item);

  Report& report_;
  std::unique_ptr<TextMeasure> measure_;
  std::unique_ptr<FontCache> fonts_;
  // A band's prepared controls, kept from band to band so a print allocates no list: one
  // for the detail band being printed, one for the page bands drawn while it waits.
  std::vector<Prepared> bandItems_;
  std::vector<Prepared> pageBandItems_;
  std::string direct_;  // the text drawDirect is formatting
  // shorten's cuts and the reach of the text's starts, their room kept.
  std::vector<std::size_t> cuts_;
  std::vector<int32_t> reach_;
  // Per band id: whether the band holds text controls (which may resize), as of its count.
  struct TextBand {
    std::size_t controls = SIZE_MAX;
    bool hasTexts = false;
  };
  std::vector<TextBand> textBands_;
  PageNamer namer_;
  std::string folder_;
  bool folderMade_ = false;
  bool packing_ = false;
  std::unique_ptr<PagePack> pack_;  // while the run's pages are packed
  Page page_;
  bool open_ = false;
  bool pageHasFlow_ = false;
  bool pageHasPlaceholder_ = false;
  std::vector<BandItems> printedBands_;  // while the page check is on
  int faultyPages_ = 0;
  int32_t cursor_ = 0;
  int pageNumber_ = 1;
  int sequence_ = 0;
  int groupStart_ = 0;
  std::size_t owned_ = 0;  // pages_[owned_..] are still the run's to remove
  std::vector<std::string> pages_;
  std::vector<PageInfo> info_;
  std::unordered_set<std::string> used_;  // every path written, so none is written twice
  std::unique_ptr<PageWriter> writer_;
  bool pageLost_ = false;  // a page was not written: sticky until the pages are removed
  std::string lostWhy_;
  std::string error_;
};

// "?PP?" on each of these page files becomes the number of files in the list; pages
// already filled keep their numbers. Answers how many files changed, or -1 (with a reason)
// when one could not be read or written (the files before it keep their change).
int fillPagesPlaceholder(const std::vector<std::string>& pageFiles, std::string* error = nullptr);

// The page list as it prints for that many copies: collated (1 2 3 1 2 3) or not
// (1 1 2 2 3 3). Fewer than one copy counts as one.
std::vector<std::string> pagesForCopies(const std::vector<std::string>& pageFiles, int copies, bool collate);

// One PDF of the page files, in order. False with a reason when a page file cannot be
// read, the list is empty or the PDF cannot be written (nothing is left at `pdfPath` then).
bool pagesToPdf(const std::vector<std::string>& pageFiles, const std::string& pdfPath, const PdfInfo& info = {},
                std::string* error = nullptr);

}  // namespace crv::report
