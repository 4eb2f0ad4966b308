#pragma once
// Page files of a report run: one file per printed page in the runtime's temporary folder,
// which the previewer shows, the printer prints and Generate turns into PDF. The content is
// our own page format (platform/report/pagefile.h); the names keep the report shell's shape.
#include <string>
#include <vector>

#include "platform/runtime/types.h"

namespace crv::ar {

// The page file name for a page, as the report engine's page namer: the temporary folder,
// four digits of the clock (hundredths of a second, positions 5 to 8 of the clock written
// with eight digits), the page number in four digits, then a sequence number that makes
// the name unique in this process, and ".wmf". The file is made empty before the name is
// answered, so the name is taken. Answers an empty text when no file can be made.
std::string MakePreviewPageFileName(Long page);

// The name made last on this thread.
const std::string& LastPreviewPageFileName();

// A report's two lists of page files: the page list handed to Generate and the clean-up
// list. Every file the run made is deleted by CleanUp(), which the destructor runs too, so
// a report that ends any way at all (printed, previewed, made a PDF, cancelled, failed)
// leaves no page file behind.
class ReportPageFiles {
 public:
  ReportPageFiles() = default;
  ~ReportPageFiles();
  ReportPageFiles(const ReportPageFiles&) = delete;
  ReportPageFiles& operator=(const ReportPageFiles&) = delete;

  // MakePreviewPageFileName, with the name noted for clean-up at once: a page the engine
  // never finished still has its file removed.
  std::string MakePageFileName(Long page);
  // After the last page: every entry of the engine's page list joins both lists.
  void TakePages(const std::vector<std::string>& enginePages);
  const std::vector<std::string>& Pages() const { return pages_; }
  // Deletes every file of the clean-up list (a file already gone is passed over) and
  // empties both lists.
  void CleanUp();

 private:
  std::vector<std::string> pages_;
  std::vector<std::string> cleanUp_;
};

}  // namespace crv::ar
