#pragma once
// Editing existing PDF files: reading, counting and measuring pages, copying pages between
// documents, removing pages, document information, and writing the result safely.
// Pages are numbered from 1.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crv::pdf {

enum class PdfError {
  None = 0,
  NoDocument,  // the object holds no document
  Open,        // the file could not be read (missing, unreadable, not a PDF)
  Password,    // the file is protected and the password was missing or wrong
  Damaged,     // the file is a PDF too damaged to use
  Range,       // a page number or range outside the document
  Write,       // the file could not be written
};

// The document information entries.
enum class InfoKey { Title, Subject, Author, Keywords, Creator, Producer };

// How a viewer first shows the document.
enum class PageLayout { SinglePage, OneColumn, TwoColumnLeft, TwoColumnRight, TwoPageLeft, TwoPageRight };
enum class PageMode { UseNone, UseOutlines, UseThumbs, FullScreen, UseOC, UseAttachments };

// A page's size in points as it is shown: its crop box, turned by its rotation.
struct PageSize {
  double width = 0, height = 0;
};

// One PDF document held in memory. Pages copied in from another document keep reading
// that document's file until this one is written; the source object may be dropped or
// closed meanwhile (it is kept alive internally). Every operation answers false (or -1,
// or nothing) on failure and leaves lastError()/errorText() telling why; a refused
// operation changes nothing.
class PdfDocument {
 public:
  PdfDocument();
  ~PdfDocument();
  // A moved-from document may only be destroyed or assigned to.
  PdfDocument(PdfDocument&&) noexcept;
  PdfDocument& operator=(PdfDocument&&) noexcept;
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Reads a file, replacing any document held. A protected file needs its password.
  bool open(const std::string& path, const std::string& password = {});
  // Starts a new document without pages, replacing any document held.
  void create();
  void close();
  bool isOpen() const;
  // The file read, empty for a created document.
  const std::string& path() const;

  PdfError lastError() const;
  const std::string& errorText() const;

  int pageCount() const;  // -1 without a document
  std::optional<PageSize> pageSize(int page) const;
  // The version the file declares ("1.5"); empty without a document.
  std::string version() const;
  // The least version written ("1.4" … "2.0"); a document that needs a higher version for
  // what it holds is written with that.
  bool setMinimumVersion(const std::string& version);

  // Copies pages from..to of source (to -1: its last page) in front of page `before` of
  // this document (-1 or pageCount()+1: after the last page). The source may be this
  // document itself.
  bool insertPages(const PdfDocument& source, int before, int from = 1, int to = -1);
  bool appendPages(const PdfDocument& source, int from = 1, int to = -1);
  // Reads a file and appends all its pages.
  bool appendFile(const std::string& path, const std::string& password = {});
  bool removePage(int page);
  bool removePages(int from, int to);
  // Keeps the listed pages (in the document's order, each once) and removes the rest.
  // A page outside the document refuses the whole list; an empty list keeps nothing.
  bool keepPages(const std::vector<int>& pages);

  // Document information; an absent entry reads as empty. Writing an empty text stores an
  // empty entry.
  std::string info(InfoKey key) const;
  bool setInfo(InfoKey key, const std::string& value);
  bool setPageLayout(PageLayout layout);
  bool setPageMode(PageMode mode);

  // Writes the document under a temporary name beside the target, then renames it into
  // place: the target is either the old file or the whole new one, never half written.
  // Writing over the file the document was read from is allowed. Durable: the file is on the
  // disk before it takes its name. Scratch: renamed without that wait -- for a file made
  // again whenever it is needed (a copy of pages kept elsewhere), which a crash may leave
  // empty but never half of another.
  enum class Sync { Durable, Scratch };
  bool write(const std::string& path, Sync sync = Sync::Durable);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The pages of a list such as "1-3,7,9-8": pieces separated by commas, each a page or two
// joined by "-" (a range given downwards counts upwards). Sorted, each page once. Nothing
// when a piece is malformed or outside 1..pageCount; an empty list is an empty set.
std::optional<std::vector<int>> parsePageList(std::string_view list, int pageCount);

// Whole-file operations. Each writes its output atomically and, when it fails, leaves the
// output as it was (absent or the old file).
int countPages(const std::string& path, std::string* error = nullptr);  // -1 on failure
bool mergeFiles(const std::vector<std::string>& inputs, const std::string& output, std::string* error = nullptr);
// Pages from..to (a downward range counts upwards) into a new file; a range outside the
// input is refused.
bool extractPages(const std::string& input, int from, int to, const std::string& output,
                  std::string* error = nullptr);

}  // namespace crv::pdf
