#pragma once
// Editing finished PDF files: reading, counting, keeping, removing and copying pages
// between documents, document information and viewer settings, writing the result. The
// page conversion merges its chunks and finishes each output file with it; the statement
// e-mail run cuts one PDF into a file per customer.
//
// Answers follow PDFLibraryDocument: 0 success, -1 failure, LASTERRORCODE set by every
// operation; an operation that needs a document refuses while none is held.
#include <string>
#include <string_view>

#include "frame/pdf/pdfdocument.h"
#include "platform/components/pdf/pdfedit.h"
#include "platform/runtime/types.h"

namespace crv::ar {

class PDFToolsClass : public PDFLibraryDocument {
 public:
  PDFToolsClass() = default;
  ~PDFToolsClass() override;

  // Document information entries.
  static constexpr Long InfoTitle = 0, InfoSubject = 1, InfoAuthor = 2, InfoKeywords = 3, InfoCreator = 4;

  bool HasDocument() const override { return doc_.isOpen(); }
  // The document itself, for what the wrapper does not offer.
  const crv::pdf::PdfDocument& Document() const { return doc_; }

  // Starts an empty document; refused while one is held. FILENAME is the name, or empty
  // when omitName is set. `wide` is kept for callers: names are UTF-8 throughout.
  int InitDocument(Byte omitName, Byte wide, std::string_view name);
  void Release() override;

  // Reads a file into the document (FILENAME when useOwnName is set). A protected file is
  // tried with the password unless noPassword is set. A failed read leaves the library's
  // code in LASTERRORCODE and the object without a document.
  int ReadDocument(Byte useOwnName, Byte noPassword, std::string_view file, std::string_view password);
  Long PageCount();
  // Keeps the pages of a list such as "1-3,7,9-8" (a downward range counts upwards) and
  // removes the rest. An entry outside 1 to the page count, or one that is not a page or a
  // range, refuses the whole list and removes nothing. An empty list keeps nothing.
  int ExtractPages(std::string_view list);
  // Copies pages from..to of source (to -1: its last page) in front of page insertBefore
  // of this document (-1: after its last page).
  int InsertPages(const PDFToolsClass& source, Long insertBefore, Long from, Long to);
  int RemovePage(Long n);

  int SetDocumentInfo(Long entry, std::string_view text);
  int SetTitle(std::string_view text) { return SetDocumentInfo(InfoTitle, text); }
  int SetSubject(std::string_view text) { return SetDocumentInfo(InfoSubject, text); }
  int SetAuthor(std::string_view text) { return SetDocumentInfo(InfoAuthor, text); }
  int SetKeywords(std::string_view text) { return SetDocumentInfo(InfoKeywords, text); }
  int SetCreator(std::string_view text) { return SetDocumentInfo(InfoCreator, text); }

  // The least PDF version written, as a code whose hex digits are major and minor
  // (14H is 1.4, 20H is 2.0).
  int SetSpecVersion(Long version);
  // 0 single page, 1 one column, 2 two columns odd pages left, 3 right, 4 two pages odd
  // left, 5 right.
  int SetPageLayout(Long layout);
  // 0 none, 1 outlines, 2 thumbnails, 3 full screen, 4 optional content, 5 attachments.
  int SetPageMode(Long mode);
  // Kept for callers; viewer preferences are not written.
  int SetViewerPreferences(Long flags);
  // Streams are always written compressed and the document is written whole, so there is
  // nothing left to optimise; needs a document.
  int Optimize(Byte fonts, Byte namedDestinations, Byte streams);
  // Writes the document to FILENAME (useOwnName) or `name`, whole or not at all; then, with
  // show not -1, opens it for the user. flags and keep are the library's.
  int WriteDocument(Byte useOwnName, Long show, Long flags, Long keep, std::string_view name);

 private:
  int fromDocument();  // the document's last error as the answer
  crv::pdf::PdfDocument doc_;
};

}  // namespace crv::ar
