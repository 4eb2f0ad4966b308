/*
 * Keeps the outcome of the last operation on a held document and passes a file to the opener hook.
 * Operations finish through succeed, refuse or libraryFailure, which set the code and its text
 * together. Kill and Destruct reach the derived class's Release by virtual call.
 */
#include "frame/pdf/pdfdocument.h"

#include <sys/stat.h>

#include "frame/pdf/outputhooks.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

namespace crv::ar {

// Unlike Reset, this also puts WINCOMPATY back to counting from the top.
void PDFLibraryDocument::Init() {
  LASTERRORCODE = 0;
  FILENAME.clear();
  WINCOMPATY = 1;
  errorText_.clear();
}

void PDFLibraryDocument::Reset() {
  FILENAME.clear();
  LASTERRORCODE = 0;
  errorText_.clear();
}

void PDFLibraryDocument::Kill() { Destruct(); }

void PDFLibraryDocument::Destruct() { Release(); }

void PDFLibraryDocument::Release() { Reset(); }

int PDFLibraryDocument::succeed() {
  LASTERRORCODE = 0;
  errorText_.clear();
  return 0;
}

int PDFLibraryDocument::refuse(std::string why) {
  LASTERRORCODE = -1;
  errorText_ = std::move(why);
  return -1;
}

int PDFLibraryDocument::libraryFailure(crv::pdf::PdfError code, std::string why) {
  LASTERRORCODE = static_cast<Long>(code);
  errorText_ = std::move(why);
  return -1;
}

int PDFLibraryDocument::needDocument() {
  return HasDocument() ? 0 : refuse("no document is held");
}

int PDFLibraryDocument::OpenPDFFile(Long show, Byte useOwnName, Byte associated, std::string_view viewer,
                                    std::string_view file) {
  if (needDocument() != 0) return -1;
  // Tested before the name, so a negative show succeeds even without a file.
  if (show < 0) return succeed();
  const std::string name = CLIP(useOwnName ? std::string_view(FILENAME.str()) : file);
  if (name.empty()) return refuse("no file to open");
  const std::string path = mapPath(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return libraryFailure(crv::pdf::PdfError::Open, "there is no file " + path + " to open");
  const ReportOutputHooks active = hooks ? *hooks : reportOutputHooks();
  // Without an opener the answer is 0, which counts as a failure below. An empty viewer tells the
  // hook to use the associated program.
  const int answer = active.openDocument ? active.openDocument(path, associated ? std::string() : CLIP(LEFT(viewer)), show) : 0;
  if (answer > 32) return succeed();
  return refuse("the file " + path + " could not be opened (answer " + std::to_string(answer) + ")");
}

}  // namespace crv::ar
