/*
 * Edits one held PDF document on behalf of callers. The order is InitDocument, then ReadDocument
 * or InsertPages, then the page and setting changes, then WriteDocument, and Release before the
 * object can be initialised again. The operations after InitDocument refuse without a document,
 * and those that take arguments check them before doc_ is touched, so a refused argument changes
 * no page. A bool from doc_ then becomes either succeed() or, through fromDocument, the library's
 * own code and text.
 */
#include "frame/pdf/pdftools.h"

#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

namespace crv::ar {

using crv::pdf::InfoKey;
using crv::pdf::PageLayout;
using crv::pdf::PageMode;
using crv::pdf::PdfError;

// The qualified name states which Release runs: inside a destructor a virtual call would not reach
// a derived override anyway.
PDFToolsClass::~PDFToolsClass() { PDFToolsClass::Release(); }

// A failed call whose code is still None is reported as Damaged, so a failure cannot carry the
// code for no error.
int PDFToolsClass::fromDocument() {
  const PdfError code = doc_.lastError();
  return libraryFailure(code == PdfError::None ? PdfError::Damaged : code, doc_.errorText());
}

int PDFToolsClass::InitDocument(Byte omitName, Byte /*wide*/, std::string_view name) {
  if (HasDocument()) return refuse("a document is already held");
  doc_.create();
  FILENAME = omitName ? std::string() : CLIP(name);
  return succeed();
}

void PDFToolsClass::Release() {
  doc_.close();
  Reset();
}

// Needs InitDocument first, even though the content comes from the file. Both ways of naming the
// file go through FILENAME, so a later WriteDocument with useOwnName writes to the name read here.
int PDFToolsClass::ReadDocument(Byte useOwnName, Byte noPassword, std::string_view file, std::string_view password) {
  if (needDocument() != 0) return -1;
  if (!useOwnName) FILENAME = CLIP(LEFT(file));
  const std::string name = CLIP(FILENAME.str());
  if (name.empty()) return refuse("no file to read");
  if (doc_.open(mapPath(name), noPassword ? std::string() : CLIP(password))) return succeed();
  // Taken before the close, so that code and text are those of the failed open. After this the
  // caller has to call InitDocument again before another read.
  const int answer = fromDocument();
  // What a failed read leaves is no document to work on.
  doc_.close();
  return answer;
}

// Answers -1 without a document, which callers must tell apart from a count of 0.
Long PDFToolsClass::PageCount() {
  if (needDocument() != 0) return -1;
  succeed();
  return doc_.pageCount();
}

int PDFToolsClass::ExtractPages(std::string_view list) {
  if (needDocument() != 0) return -1;
  // The whole list is parsed against the page count before a page goes, so one bad entry leaves
  // the document as it was.
  std::optional<std::vector<int>> keep = crv::pdf::parsePageList(CLIP(LEFT(list)), doc_.pageCount());
  if (!keep) return refuse("the page list \"" + std::string(list) + "\" is not within the document's pages");
  return doc_.keepPages(*keep) ? succeed() : fromDocument();
}

int PDFToolsClass::InsertPages(const PDFToolsClass& source, Long insertBefore, Long from, Long to) {
  if (needDocument() != 0) return -1;
  if (!source.HasDocument()) return refuse("the source holds no document");
  const int sourcePages = source.doc_.pageCount();
  if (from < 1) return refuse("pages are counted from 1");
  if (to != -1 && sourcePages < to) return refuse("the source has fewer pages than asked for");
  // With a source of 5 pages, from 3 and to -1 copy pages 3 to 5. A to of 0 or below -1 passes the
  // check above and is refused by the next one, since from is at least 1; so is an empty source,
  // where last becomes 0.
  const Long last = to == -1 ? sourcePages : to;
  if (last < from) return refuse("the last page lies before the first");
  // While this document has no pages, only -1 is accepted, because no number lies within 1 to 0.
  if (insertBefore != -1 && (insertBefore < 1 || insertBefore > doc_.pageCount()))
    return refuse("the place to insert is not a page of the document");
  return doc_.insertPages(source.doc_, insertBefore, from, last) ? succeed() : fromDocument();
}

int PDFToolsClass::RemovePage(Long n) {
  if (needDocument() != 0) return -1;
  if (n < 1 || n > doc_.pageCount()) return refuse("not a page of the document");
  return doc_.removePage(n) ? succeed() : fromDocument();
}

int PDFToolsClass::SetDocumentInfo(Long entry, std::string_view text) {
  if (needDocument() != 0) return -1;
  static constexpr InfoKey keys[] = {InfoKey::Title, InfoKey::Subject, InfoKey::Author, InfoKey::Keywords,
                                     InfoKey::Creator};
  // Guards the array index below. The order of keys has to match InfoTitle to InfoCreator in the
  // header.
  if (entry < 0 || entry > 4) return refuse("document information entries are 0 to 4");
  return doc_.setInfo(keys[entry], CLIP(text)) ? succeed() : fromDocument();
}

int PDFToolsClass::SetSpecVersion(Long version) {
  if (needDocument() != 0) return -1;
  // Code 14H (20) gives major 1 and minor 4, written as "1.4"; 18H is refused because major 1 ends
  // at minor 7.
  const Long major = version >> 4, minor = version & 0xF;
  if (!((major == 1 && minor <= 7) || (major == 2 && minor == 0)))
    return refuse("unknown PDF version code " + std::to_string(version));
  return doc_.setMinimumVersion(std::to_string(major) + "." + std::to_string(minor)) ? succeed() : fromDocument();
}

int PDFToolsClass::SetPageLayout(Long layout) {
  if (needDocument() != 0) return -1;
  if (layout < 0 || layout > 5) return refuse("unknown page layout " + std::to_string(layout));
  // The cast itself checks nothing, so the range test has to stay in front of it.
  return doc_.setPageLayout(static_cast<PageLayout>(layout)) ? succeed() : fromDocument();
}

int PDFToolsClass::SetPageMode(Long mode) {
  if (needDocument() != 0) return -1;
  if (mode < 0 || mode > 5) return refuse("unknown page mode " + std::to_string(mode));
  return doc_.setPageMode(static_cast<PageMode>(mode)) ? succeed() : fromDocument();
}

int PDFToolsClass::SetViewerPreferences(Long /*flags*/) {
  if (needDocument() != 0) return -1;
  return succeed();
}

int PDFToolsClass::Optimize(Byte, Byte, Byte) {
  if (needDocument() != 0) return -1;
  return succeed();
}

int PDFToolsClass::WriteDocument(Byte useOwnName, Long show, Long /*flags*/, Long /*keep*/, std::string_view name) {
  if (needDocument() != 0) return -1;
  std::string target = useOwnName ? CLIP(FILENAME.str()) : CLIP(name);
  // An overlong name is shortened, not refused; the file is then written and opened under the
  // shortened name.
  if (utf8Length(target) > 520) target = std::string(utf8Prefix(target, 520));
  if (target.empty()) return refuse("no file name to write to");
  if (!doc_.write(mapPath(target))) return fromDocument();
  if (show != -1) OpenPDFFile(show, 0, 1, {}, target);
  return succeed();
}

}  // namespace crv::ar
