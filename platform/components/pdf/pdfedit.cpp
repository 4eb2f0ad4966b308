/*
 * Edits PDF documents in memory through qpdf: pages are copied in or removed, and document
 * properties set, until write() saves the result. The state sits in Impl, where the methods also
 * record their outcome, so a false or empty result is explained by lastError() and errorText()
 * until a later call overwrites them. Exceptions thrown by qpdf during reading, editing and
 * writing are turned into such errors. Page numbers count from 1 throughout. The functions at the
 * end combine these steps for whole files and accept no password.
 */
#include "platform/components/pdf/pdfedit.h"

#include <fcntl.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

namespace crv::pdf {
namespace {

// A version as a comparable number: "1.7" → 17, "2.0" → 20; -1 when malformed.
int versionNumber(const std::string& v) {
  // Exactly three characters are accepted, so "1.10" is malformed. The casts matter because
  // isdigit is undefined for negative char values.
  if (v.size() != 3 || v[1] != '.' || !std::isdigit(static_cast<unsigned char>(v[0])) ||
      !std::isdigit(static_cast<unsigned char>(v[2])))
    return -1;
  return (v[0] - '0') * 10 + (v[2] - '0');
}

const char* infoName(InfoKey key) {
  switch (key) {
    case InfoKey::Title: return "/Title";
    case InfoKey::Subject: return "/Subject";
    case InfoKey::Author: return "/Author";
    case InfoKey::Keywords: return "/Keywords";
    case InfoKey::Creator: return "/Creator";
    case InfoKey::Producer: return "/Producer";
  }
  return "/Title";
}

// The process's file-creation mask, read without changing it.
mode_t currentUmask() {
  // The umask() call can only report the mask by replacing it, which would briefly affect files
  // made by other threads. The kernel's status file shows it in octal: "Umask: 0022" gives 022,
  // which is also the fallback when no such line can be read.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

}  // namespace

// Const methods of PdfDocument can still record errors here, because a const unique_ptr does not
// make the object it points to const.
struct PdfDocument::Impl {
  // Null while no document is open. Ownership is shared so that a document which took pages from
  // this one can keep it alive after it is closed here.
  std::shared_ptr<QPDF> qpdf;
  std::string path;
  // Documents whose pages were copied in: their files are read again when this one is
  // written, so they live as long as this one.
  std::vector<std::shared_ptr<QPDF>> sources;
  std::string minVersion;
  int neededVersion = 0;  // the highest version of a document pages came from
  PdfError error = PdfError::None;
  std::string errorText;

  // Returns false so that callers can record the error and leave in a single statement.
  bool fail(PdfError e, std::string text) {
    error = e;
    errorText = std::move(text);
    return false;
  }
  void ok() {
    error = PdfError::None;
    errorText.clear();
  }
  // The precondition check that editing methods run first; it records NoDocument itself, so the
  // caller just returns.
  bool need() {
    if (qpdf) return true;
    return fail(PdfError::NoDocument, "no document is open");
  }
  std::vector<QPDFPageObjectHelper> pages() const { return QPDFPageDocumentHelper(*qpdf).getAllPages(); }
  int count() const { return qpdf ? static_cast<int>(qpdf->getAllPages().size()) : -1; }
};

PdfDocument::PdfDocument() : impl_(std::make_unique<Impl>()) {}
PdfDocument::~PdfDocument() = default;
// Moving hands over Impl and leaves the source without one, so a moved-from document may only be
// destroyed or assigned to.
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;

// The file is loaded into a separate object and takes the place of the current one only after it
// was read. A failed open therefore leaves the previous document open, with only the error
// changed.
bool PdfDocument::open(const std::string& path, const std::string& password) {
  Impl& d = *impl_;
  if (path.empty()) return d.fail(PdfError::Open, "no PDF file name");
  auto q = std::make_shared<QPDF>();
  q->setSuppressWarnings(true);
  try {
    q->processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
    // Reading the page tree here finds a broken file now rather than at the first edit.
    q->getAllPages();
  } catch (const QPDFExc& e) {
    PdfError kind = e.getErrorCode() == qpdf_e_password ? PdfError::Password
                    : e.getErrorCode() == qpdf_e_system ? PdfError::Open
                                                        : PdfError::Damaged;
    if (kind == PdfError::Password)
      return d.fail(kind, path + ": " + (password.empty() ? "the file needs a password" : "the password is wrong"));
    return d.fail(kind, e.what());
  } catch (const std::exception& e) {
    return d.fail(PdfError::Open, e.what());
  }
  // Runs only once the new file is known to be good, and clears the sources and versions that
  // belonged to the old document.
  close();
  d.qpdf = std::move(q);
  d.path = path;
  d.ok();
  return true;
}

// The new document has no pages and no path; pages come in through the insert and append methods.
void PdfDocument::create() {
  close();
  impl_->qpdf = std::make_shared<QPDF>();
  impl_->qpdf->setSuppressWarnings(true);
  impl_->qpdf->emptyPDF();
  impl_->ok();
}

// Drops this object's share of the document. If another document copied pages from it, that one's
// sources keep the underlying data alive.
void PdfDocument::close() {
  Impl& d = *impl_;
  d.qpdf.reset();
  d.sources.clear();
  d.path.clear();
  d.minVersion.clear();
  d.neededVersion = 0;
  d.ok();
}

bool PdfDocument::isOpen() const { return impl_->qpdf != nullptr; }
const std::string& PdfDocument::path() const { return impl_->path; }
PdfError PdfDocument::lastError() const { return impl_->error; }
const std::string& PdfDocument::errorText() const { return impl_->errorText; }

// Gives -1 both when nothing is open and when the page tree cannot be read, and leaves the last
// error as it was.
int PdfDocument::pageCount() const {
  try {
    return impl_->count();
  } catch (const std::exception&) {
    return -1;
  }
}

std::optional<PageSize> PdfDocument::pageSize(int page) const {
  Impl& d = *impl_;
  if (!d.need()) return std::nullopt;
  try {
    auto pages = d.pages();
    if (page < 1 || page > static_cast<int>(pages.size())) {
      d.fail(PdfError::Range, "page " + std::to_string(page) + " is not in the document");
      return std::nullopt;
    }
    QPDFPageObjectHelper& p = pages[static_cast<size_t>(page - 1)];
    QPDFObjectHandle box = p.getCropBox();
    // The crop box is the visible area and takes precedence; the media box, the full sheet, is
    // used only if the crop box is not a rectangle.
    if (!box.isRectangle()) box = p.getMediaBox();
    if (!box.isRectangle()) {
      d.fail(PdfError::Damaged, "page " + std::to_string(page) + " has no size");
      return std::nullopt;
    }
    auto r = box.getArrayAsRectangle();
    PageSize s{std::fabs(r.urx - r.llx), std::fabs(r.ury - r.lly)};
    // Rotation may be inherited from a parent node of the page tree, so it is looked up as an
    // attribute and not just in the page's own dictionary.
    QPDFObjectHandle rotate = p.getAttribute("/Rotate", false);
    if (rotate.isInteger()) {
      // The remainder of a negative number is negative in C++, hence the second step: -90 becomes
      // 270 and 450 becomes 90. Either one swaps the sides, so a 612 by 792 page is reported as
      // 792 by 612.
      long long turn = ((rotate.getIntValue() % 360) + 360) % 360;
      if (turn == 90 || turn == 270) std::swap(s.width, s.height);
    }
    d.ok();
    return s;
  } catch (const std::exception& e) {
    d.fail(PdfError::Damaged, e.what());
    return std::nullopt;
  }
}

// Reports the version of the document as loaded; a minimum set here or needed by copied pages only
// shows once the file is written.
std::string PdfDocument::version() const { return impl_->qpdf ? impl_->qpdf->getPDFVersion() : std::string(); }

bool PdfDocument::setMinimumVersion(const std::string& version) {
  Impl& d = *impl_;
  if (!d.need()) return false;
  int v = versionNumber(version);
  // Accepts "1.0" to "2.0"; a malformed version arrives as -1 and fails the same test. The value
  // takes effect in write(), where it can raise the version but not lower it.
  if (v < 10 || v > 20) return d.fail(PdfError::Range, "\"" + version + "\" is not a PDF version");
  d.minVersion = version;
  d.ok();
  return true;
}

// Copies pages from..last of the source in front of page before. A before of -1, or one past the
// last page, appends. Both ranges are checked before the first page is added, so a range error
// leaves the document unchanged.
bool PdfDocument::insertPages(const PdfDocument& source, int before, int from, int to) {
  Impl& d = *impl_;
  Impl& s = *source.impl_;
  if (!d.need()) return false;
  if (!s.qpdf) return d.fail(PdfError::NoDocument, "the document to copy from is not open");
  try {
    // The source's own page list, not a helper made for each of its pages: copying a few
    // pages of a long document costs the pages copied. A document copying its own pages
    // works on a copy of the list, which the copying changes.
    std::vector<QPDFObjectHandle> ownList;
    if (&s == &d) ownList = s.qpdf->getAllPages();
    const std::vector<QPDFObjectHandle>& srcPages = &s == &d ? ownList : s.qpdf->getAllPages();
    int srcCount = static_cast<int>(srcPages.size());
    // -1 stands for the last page: with 5 source pages, from 2 and to -1 copy pages 2 to 5. A
    // source without pages gives last = 0 and is refused by the test below.
    int last = to == -1 ? srcCount : to;
    if (from < 1 || last < from || last > srcCount)
      return d.fail(PdfError::Range, "pages " + std::to_string(from) + " to " + std::to_string(to) +
                                         " are not in the document to copy from");
    QPDFPageDocumentHelper target(*d.qpdf);
    // Taken once, before anything is inserted. The entry for before denotes a page object and not
    // a position, so each copy lands directly in front of the same page and the order is kept:
    // inserting A and B before page 2 gives 1, A, B, 2.
    std::vector<QPDFPageObjectHelper> dstPages = target.getAllPages();
    int count = static_cast<int>(dstPages.size());
    if (before != -1 && (before < 1 || before > count + 1))
      return d.fail(PdfError::Range, "page " + std::to_string(before) + " is not in the document");
    bool append = before == -1 || before == count + 1;
    for (int i = from; i <= last; ++i) {
      QPDFPageObjectHelper page(srcPages[static_cast<size_t>(i - 1)]);
      if (append)
        target.addPage(page, false);
      else
        target.addPageAt(page, true, dstPages[static_cast<size_t>(before - 1)]);
    }
    if (&s != &d) {
      // Adds a source only once, however often pages are taken from it.
      auto keep = [&d](const std::shared_ptr<QPDF>& q) {
        if (std::find(d.sources.begin(), d.sources.end(), q) == d.sources.end()) d.sources.push_back(q);
      };
      keep(s.qpdf);
      // The source may hold pages from further documents, whose files will be needed as well, so
      // its own sources are taken over too.
      for (const auto& q : s.sources) keep(q);
      // The highest version wins: a document needing 1.4 that takes pages from a 1.7 file now
      // needs 1.7. A malformed version counts as -1 and changes nothing.
      d.neededVersion = std::max({d.neededVersion, s.neededVersion, versionNumber(s.qpdf->getPDFVersion())});
    }
  } catch (const std::exception& e) {
    return d.fail(PdfError::Damaged, e.what());
  }
  d.ok();
  return true;
}

bool PdfDocument::appendPages(const PdfDocument& source, int from, int to) {
  return insertPages(source, -1, from, to);
}

bool PdfDocument::appendFile(const std::string& path, const std::string& password) {
  // This object ends with the method, but insertPages puts its underlying document among the
  // sources, so the copied pages stay readable.
  PdfDocument other;
  if (!other.open(path, password)) return impl_->fail(other.lastError(), other.errorText());
  return appendPages(other);
}

// Both ends are inclusive, and unlike insertPages there is no -1 for the last page.
bool PdfDocument::removePages(int from, int to) {
  Impl& d = *impl_;
  if (!d.need()) return false;
  try {
    QPDFPageDocumentHelper helper(*d.qpdf);
    std::vector<QPDFPageObjectHelper> pages = helper.getAllPages();
    if (from < 1 || to < from || to > static_cast<int>(pages.size()))
      return d.fail(PdfError::Range, "pages " + std::to_string(from) + " to " + std::to_string(to) +
                                         " are not in the document");
    // The list was read beforehand and names page objects, so removing one page does not shift the
    // meaning of the others.
    for (int i = to; i >= from; --i) helper.removePage(pages[static_cast<size_t>(i - 1)]);
  } catch (const std::exception& e) {
    return d.fail(PdfError::Damaged, e.what());
  }
  d.ok();
  return true;
}

bool PdfDocument::removePage(int page) { return removePages(page, page); }

// Only membership counts: {3, 1, 3} keeps pages 1 and 3 in document order. The whole list is
// checked before the first removal, so a bad number changes nothing; an empty list removes all
// pages.
bool PdfDocument::keepPages(const std::vector<int>& keep) {
  Impl& d = *impl_;
  if (!d.need()) return false;
  try {
    QPDFPageDocumentHelper helper(*d.qpdf);
    std::vector<QPDFPageObjectHelper> pages = helper.getAllPages();
    int count = static_cast<int>(pages.size());
    std::set<int> wanted;
    for (int p : keep) {
      if (p < 1 || p > count)
        return d.fail(PdfError::Range, "page " + std::to_string(p) + " is not in the document");
      wanted.insert(p);
    }
    for (int i = count; i >= 1; --i)
      if (!wanted.count(i)) helper.removePage(pages[static_cast<size_t>(i - 1)]);
  } catch (const std::exception& e) {
    return d.fail(PdfError::Damaged, e.what());
  }
  d.ok();
  return true;
}

std::string PdfDocument::info(InfoKey key) const {
  Impl& d = *impl_;
  if (!d.need()) return {};
  try {
    QPDFObjectHandle infoDict = d.qpdf->getTrailer().getKey("/Info");
    // Recorded before the entry is looked up, because a missing property is not an error: the
    // result is empty either way, and lastError() tells the two apart.
    d.ok();
    if (!infoDict.isDictionary()) return {};
    QPDFObjectHandle v = infoDict.getKey(infoName(key));
    return v.isString() ? v.getUTF8Value() : std::string();
  } catch (const std::exception& e) {
    d.fail(PdfError::Damaged, e.what());
    return {};
  }
}

bool PdfDocument::setInfo(InfoKey key, const std::string& value) {
  Impl& d = *impl_;
  if (!d.need()) return false;
  try {
    QPDFObjectHandle trailer = d.qpdf->getTrailer();
    QPDFObjectHandle infoDict = trailer.getKey("/Info");
    if (!infoDict.isDictionary()) {
      // A document need not have an information dictionary, so one is made on first use. It is an
      // indirect object because the PDF format requires the trailer to refer to it that way.
      infoDict = d.qpdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
      trailer.replaceKey("/Info", infoDict);
    }
    infoDict.replaceKey(infoName(key), QPDFObjectHandle::newUnicodeString(value));
  } catch (const std::exception& e) {
    return d.fail(PdfError::Damaged, e.what());
  }
  d.ok();
  return true;
}

bool PdfDocument::setPageLayout(PageLayout layout) {
  // Indexed by the enumerator's value, so the order here must match PageLayout, and a new
  // enumerator needs its name at the same position.
  static const char* names[] = {"/SinglePage", "/OneColumn", "/TwoColumnLeft", "/TwoColumnRight",
                                "/TwoPageLeft", "/TwoPageRight"};
  Impl& d = *impl_;
  if (!d.need()) return false;
  try {
    d.qpdf->getRoot().replaceKey("/PageLayout", QPDFObjectHandle::newName(names[static_cast<int>(layout)]));
  } catch (const std::exception& e) {
    return d.fail(PdfError::Damaged, e.what());
  }
  d.ok();
  return true;
}

bool PdfDocument::setPageMode(PageMode mode) {
  // The same rule as for the layout names: position must equal the PageMode value.
  static const char* names[] = {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen", "/UseOC",
                                "/UseAttachments"};
  Impl& d = *impl_;
  if (!d.need()) return false;
  try {
    d.qpdf->getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName(names[static_cast<int>(mode)]));
  } catch (const std::exception& e) {
    return d.fail(PdfError::Damaged, e.what());
  }
  d.ok();
  return true;
}

// Writes to a temporary file next to the target and renames it at the end. The target thus keeps
// its old content if anything fails, and it may be the very file the document was opened from,
// which qpdf still reads while writing.
bool PdfDocument::write(const std::string& path, Sync sync) {
  Impl& d = *impl_;
  if (!d.need()) return false;
  if (path.empty()) return d.fail(PdfError::Write, "no PDF file name");
  std::string temp = path + ".XXXXXX";
  // mkstemp replaces the six X's and creates the file for the owner only. The mode is then set to
  // what an ordinary new file would get: with a mask of 022, 0666 becomes 0644.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return d.fail(PdfError::Write, "cannot write " + path + ": " + std::strerror(errno));
  ::fchmod(fd, 0666 & ~currentUmask());
  // From here on the stream owns the descriptor and fclose closes both; if this call fails, the
  // descriptor must be closed separately.
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    // Saved first, because the clean-up calls may overwrite errno.
    int e = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return d.fail(PdfError::Write, "cannot write " + path + ": " + std::strerror(e));
  }
  // Collects the first failure instead of returning at once, since the stream must be closed and
  // the temporary file removed in each case.
  std::string why;
  try {
    QPDFWriter w(*d.qpdf, path.c_str(), f, false);
    // Needing 1.7 for copied pages with a requested minimum of 1.5 gives 17, written as "1.7".
    // With neither set, the larger value is 0 and the writer chooses the version.
    int least = std::max(d.neededVersion, versionNumber(d.minVersion));
    if (least > 0) w.setMinimumPDFVersion(std::to_string(least / 10) + "." + std::to_string(least % 10));
    w.setCompressStreams(true);
    w.write();
  } catch (const std::exception& e) {
    why = e.what();
  }
  // The flush has to come first: fsync only covers data already handed to the kernel, not what is
  // still in the stream's buffer.
  if (why.empty() && (std::fflush(f) != 0 || (sync == Sync::Durable && ::fsync(::fileno(f)) != 0)))
    why = std::strerror(errno);
  // Always closes the stream, but its error counts only if nothing failed earlier, so the first
  // cause is the one reported.
  if (std::fclose(f) != 0 && why.empty()) why = std::strerror(errno);
  // Comes last, once the content is complete; the rename replaces the target in one step, so a
  // reader sees either the old file or the new one.
  if (why.empty() && std::rename(temp.c_str(), path.c_str()) != 0) why = std::strerror(errno);
  if (!why.empty()) {
    ::unlink(temp.c_str());
    return d.fail(PdfError::Write, "cannot write " + path + ": " + why);
  }
  d.ok();
  return true;
}

// ---- page lists and whole files ----

std::optional<std::vector<int>> parsePageList(std::string_view list, int pageCount) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  };
  // Returns -1 for anything but plain digits, blanks around them aside. The limit of nine digits
  // keeps the value within a 32-bit int.
  auto number = [&](std::string_view s) -> int {
    s = trim(s);
    if (s.empty() || s.size() > 9) return -1;
    int v = 0;
    for (char c : s) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
      v = v * 10 + (c - '0');
    }
    return v;
  };
  // The set sorts the pages and drops repeats: "5, 1-3, 2" in a five-page document gives 1, 2, 3,
  // 5.
  std::set<int> pages;
  list = trim(list);
  // A blank list is valid and yields no pages, whereas a malformed one yields no value at all.
  if (list.empty()) return std::vector<int>{};
  while (true) {
    size_t comma = list.find(',');
    std::string_view piece = list.substr(0, comma);
    size_t dash = piece.find('-');
    int a = number(piece.substr(0, dash));
    int b = dash == std::string_view::npos ? a : number(piece.substr(dash + 1));
    // A range may be written backwards, so "5-3" means 3 to 5. The swap also moves the -1 of an
    // unreadable end into a: "3-" becomes -1 to 3 and is refused, as is the empty piece in "1,,2".
    if (a > b) std::swap(a, b);
    if (a < 1 || b > pageCount) return std::nullopt;
    for (int p = a; p <= b; ++p) pages.insert(p);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return std::vector<int>(pages.begin(), pages.end());
}

// The error text is set only when the file cannot be opened; the pointer may be null.
int countPages(const std::string& path, std::string* error) {
  PdfDocument doc;
  if (!doc.open(path)) {
    if (error) *error = doc.errorText();
    return -1;
  }
  return doc.pageCount();
}

bool mergeFiles(const std::vector<std::string>& inputs, const std::string& output, std::string* error) {
  auto refuse = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (inputs.empty()) return refuse("no files to merge");
  PdfDocument doc;
  // The first file is the base that the others are appended to, so its document properties carry
  // over to the result. Nothing is written until all inputs have been read, so a bad one leaves
  // the output untouched.
  if (!doc.open(inputs.front())) return refuse(doc.errorText());
  for (size_t i = 1; i < inputs.size(); ++i)
    if (!doc.appendFile(inputs[i])) return refuse(doc.errorText());
  if (!doc.write(output)) return refuse(doc.errorText());
  return true;
}

bool extractPages(const std::string& input, int from, int to, const std::string& output, std::string* error) {
  auto refuse = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  PdfDocument doc;
  if (!doc.open(input)) return refuse(doc.errorText());
  // A reversed range is accepted, so 5 to 3 extracts pages 3 to 5.
  if (from > to) std::swap(from, to);
  int count = doc.pageCount();
  // A page count of -1 is covered too, as no valid range can lie within it.
  if (from < 1 || to > count)
    return refuse("pages " + std::to_string(from) + " to " + std::to_string(to) + " are not in " + input);
  std::vector<int> keep;
  for (int p = from; p <= to; ++p) keep.push_back(p);
  // Removes the other pages instead of copying the wanted ones out, which keeps the document's own
  // properties in the result.
  if (!doc.keepPages(keep) || !doc.write(output)) return refuse(doc.errorText());
  return true;
}

}  // namespace crv::pdf
