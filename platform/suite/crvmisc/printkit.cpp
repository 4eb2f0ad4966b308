/*
 * Ends a small print: the page files come in as a list, may pass through the previewer, and go to
 * the printer only when its answer or the setting says so.
 */
#include "platform/suite/crvmisc/printkit.h"

#include "platform/components/preview/printpreview.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::miscprint {

std::string pageName(const std::string& prefix) { return uniqueTempName(prefix + "-", "page"); }

void previewOrPrint(report::Report& rpt, std::vector<std::string> pages) {
  preview::ASSGNPGOFPG(pages);
  bool print = GLO.PRINTPREVIEW != 1;
  if (!print) {
    preview::PreviewOptions options;
    options.zoomFlags = preview::previewZoomFlags(GLO.PREVIEWZOOM);
    print = preview::PRINTPREVIEW(pages, rpt, options) == 1;
  }
  if (print) {
    // HANDLECOPIES gets its own list, so the loop at the end still walks the original page names.
    std::vector<std::string> copies = pages;
    preview::HANDLECOPIES(copies, rpt.copies, rpt.collate);
    preview::FlushPreview(copies, rpt);
  }
  for (const std::string& p : pages) REMOVE(p);
}

}  // namespace crv::miscprint
