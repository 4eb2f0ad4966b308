#pragma once
// The common part of the two PDF wrappers (creation and editing): one document held, the
// last error, and opening a finished PDF for the user.
//
// Every operation sets LASTERRORCODE and answers 0 for success and -1 for failure unless
// said otherwise. LASTERRORCODE is 0 after success, -1 when the wrapper refused (bad
// argument, no document) and otherwise the library's code, a crv::pdf::PdfError value.
// No operation shows a message; LastErrorText() says what went wrong.
#include <optional>
#include <string>
#include <string_view>

#include "frame/pdf/outputhooks.h"
#include "platform/components/pdf/pdfedit.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

class PDFLibraryDocument {
 public:
  PDFLibraryDocument() = default;
  virtual ~PDFLibraryDocument() = default;
  PDFLibraryDocument(const PDFLibraryDocument&) = delete;
  PDFLibraryDocument& operator=(const PDFLibraryDocument&) = delete;

  Long LASTERRORCODE = 0;
  Long IMAGECOUNT = 0;
  Str<520> FILENAME;
  // 1: vertical positions count from the top of the page, as on screen.
  Byte WINCOMPATY = 1;
  // Where OpenPDFFile hands a file over; empty: the process-wide hooks.
  std::optional<ReportOutputHooks> hooks;

  void Init();
  void Reset();
  // Destruct, so the object holds nothing afterwards; safe to repeat.
  void Kill();
  Long LastErrorCode() const { return LASTERRORCODE; }
  const std::string& LastErrorText() const { return errorText_; }

  // Releases the document.
  virtual void Destruct();
  virtual void Release();
  virtual bool HasDocument() const = 0;

  // Opens a file for the user through the opener of the output hooks: FILENAME when
  // useOwnName is set, else `file`. show -1 (or any negative show) opens nothing and answers
  // 0. With `associated` the program for PDF files opens it, else `viewer`. Needs a
  // document; a file that does not exist, or an opener answer of 0 to 32, fails.
  int OpenPDFFile(Long show, Byte useOwnName, Byte associated, std::string_view viewer, std::string_view file);

 protected:
  int succeed();
  int refuse(std::string why);
  int libraryFailure(crv::pdf::PdfError code, std::string why);
  int needDocument();  // 0 when a document is held, else refuses

 private:
  std::string errorText_;
};

}  // namespace crv::ar
