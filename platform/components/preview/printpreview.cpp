/*
 * Shows a finished report page by page in a window and sends its pages to a printer or to the
 * user's browser. The pages are paths of page files; the viewer reads the current one, renders it
 * to a temporary picture and hands that to the image control. The event loop turns keys, buttons
 * and resizing into viewer calls, and the preview answers 1 only when the user chose to print,
 * leaving the printing itself to the caller. The direct print path shares the browser route with
 * the preview.
 */
#include "platform/components/preview/printpreview.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/report/layout.h"
#include "platform/report/pagefile.h"
#include "platform/report/printer.h"
#include "platform/report/render.h"
#include "platform/runtime/files.h"
#include "platform/runtime/str.h"
#include "platform/ui/ui.h"

namespace crv::preview {

using namespace crv::ui;
namespace fs = std::filesystem;

namespace {

// Both fitted and percentage zooms are clamped to these limits. Text that is not a number reads as
// 0 and so ends at the lower one.
constexpr double MinZoom = 0.1;
constexpr double MaxZoom = 4.0;
constexpr int ImageTop = 40;  // the page image starts below the two button rows

// "W" page width, "P" whole page, else a percentage.
constexpr std::string_view ZoomItems =
    "Page Width|#W|Whole Page|#P|50%|#50|75%|#75|100%|#100|125%|#125|150%|#150|200%|#200";

// The result must be one of the values in ZoomItems, so a percentage not listed there, such as
// 110, becomes "100". Page width wins when both flags are set.
std::string zoomChoiceFor(const PreviewOptions& o) {
  if (o.zoomFlags & ZoomPageWidth) return "W";
  if (o.zoomFlags & ZoomWholePage) return "P";
  for (int z : {50, 75, 100, 125, 150, 200})
    if (o.zoom == z) return std::to_string(z);
  return "100";
}

// The printer a job would go to, or the sentence that tells the user why there is none.
std::string printerProblem() {
  const std::string chosen = printerName();
  if (chosen.empty()) {
    if (report::defaultPrinter()) return {};
    return "No default printer is set up. Choose a printer to print to.";
  }
  // A chosen printer may have gone since it was picked, so the name is looked up in the current
  // list.
  const auto known = report::listPrinters();
  if (std::find(known.begin(), known.end(), chosen) != known.end()) return {};
  return "The printer \"" + chosen + "\" is not available. Choose another printer.";
}

bool printInBrowser(const std::vector<std::string>& pages, const report::Report& report) {
  std::error_code ec;
  // The process id, page count and address of the list make up the name, so two calls running at
  // once on different lists do not share a directory.
  const fs::path dir = fs::temp_directory_path(ec) / ("crv-print-" + std::to_string(::getpid()) + "-" + std::to_string(pages.size()) +
                                                       "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&pages)));
  fs::create_directories(dir, ec);
  std::string title = report.title.empty() ? std::string("Report") : report.title;
  std::string name;
  // The title becomes a file name, so anything but letters, digits, blanks and hyphens turns into
  // an underscore: "A/R: May" gives "A_R_ May".
  for (char c : title) name += (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-') ? c : '_';
  const fs::path pdf = dir / (name + ".pdf");
  std::string why;
  // The document is shown only once the PDF has been written. The directory is deleted as soon as
  // showDocument returns, so the driver must be done with the file by then.
  const bool sent = report::pagesToPdf(pages, pdf.string(), report::PdfInfo{title, {}, {}, {}, {}}, &why) && driver().showDocument(pdf.string());
  fs::remove_all(dir, ec);
  if (!sent)
    MESSAGE("The pages could not be sent to this browser." + (why.empty() ? std::string() : "|" + why), "Print", ICON::Exclamation);
  return sent;
}

// Shows one page at a time: only the current page's picture exists on disk.
class Viewer {
 public:
  // The window, page list and zoom text are held by reference and must outlive the viewer. The
  // zoom is read afresh at each drawing, so a new choice needs only another show().
  Viewer(Window& w, const std::vector<std::string>& pages, Str<4>& zoom) : w_(w), pages_(pages), zoom_(zoom) {}
  ~Viewer() { drop(); }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  int count() const { return static_cast<int>(pages_.size()); }
  int current() const { return current_; }

  void go(int page) {
    // The clamp lets callers ask for one page before the first or past the last. It needs at least
    // one page, which PRINTPREVIEW ensures by returning early on an empty list.
    current_ = std::clamp(page, 1, count());
    show();
  }

  void show() {
    std::string png, why;
    report::Page page;
    if (report::readPageFile(pages_[static_cast<std::size_t>(current_ - 1)], page, &why)) {
      try {
        // uniqueTempName may throw; catching that here turns it into a status text, and the
        // preview stays usable for the other pages.
        png = uniqueTempName("preview", "png");
        if (!report::renderPng(page, zoomFor(page), png, &why)) png.clear();
      } catch (const std::system_error& e) {
        why = e.what();
        png.clear();
      }
    }
    // The control gets the new picture before drop() deletes the old file, so it never refers to a
    // file already gone. After a failure the name is empty and the control is cleared.
    w_["?Page"].text(png);
    drop();
    png_ = png;
    w_["?Status"].text(png.empty() ? "Page " + std::to_string(current_) + " cannot be shown: " + why : "");
    w_["?First"].disable(current_ <= 1);
    w_["?Prev"].disable(current_ <= 1);
    w_["?Next"].disable(current_ >= count());
    w_["?Last"].disable(current_ >= count());
  }

 private:
  // Zoom 1.0 is 96 pixels to the inch; the fitting zooms fill the image control.
  double zoomFor(const report::Page& page) const {
    const std::string z = zoom_.clip();
    if (z != "W" && z != "P") return std::clamp(std::atoi(z.c_str()) / 100.0, MinZoom, MaxZoom);
    // Pixel units are switched on only for these two reads, as the picture's size is in pixels
    // while the rest of the window is laid out in its own units.
    w_[PROP::Pixels] = true;
    const double areaW = static_cast<double>(w_["?Page"].prop(PROP::Width).toInt());
    const double areaH = static_cast<double>(w_["?Page"].prop(PROP::Height).toInt());
    w_[PROP::Pixels] = false;
    const report::PixelSize full = report::pngSize(page, 1.0);
    // A page 816 x 1056 pixels at zoom 1.0 in an area of 1200 x 800 gives 1200 / 816, about 1.47,
    // for the page width. The whole page takes the smaller ratio, 800 / 1056, about 0.76. The
    // lower bound of 1 prevents a division by zero.
    double fit = areaW / std::max(full.width, 1);
    if (z == "P") fit = std::min(fit, areaH / std::max(full.height, 1));
    return std::clamp(fit, MinZoom, MaxZoom);
  }

  void drop() {
    if (!png_.empty()) std::remove(png_.c_str());
    png_.clear();
  }

  Window& w_;
  const std::vector<std::string>& pages_;
  Str<4>& zoom_;
  int current_ = 1;
  // Path of the picture file this object owns and must delete; empty when there is none.
  std::string png_;
};

}  // namespace

int previewZoomFlags(int previewZoom) {
  if (previewZoom == 1) return ZoomPageWidth;
  if (previewZoom == 2) return ZoomWholePage;
  return 0;
}

// Print answers 1 and stores the copies in the report. The extra buttons set their own flag and
// still answer 0, so the caller has to look at the flags to tell them from a plain close.
Byte PRINTPREVIEW(const std::vector<std::string>& pages, report::Report& report, const PreviewOptions& options) {
  if (pages.empty()) return 0;
  Long pageNo = 1;
  Str<4> zoom;
  zoom = zoomChoiceFor(options);
  Long copies = std::clamp(report.copies, 1, 999);
  Byte answer = 0;

  Window w("PRINTPREVIEW", "Print Preview");
  // Opened as large as the screen allows: a page is read here, not glanced at.
  w.at(0, 0, 480, 320).resizable().maximized();
  w.button("?First", "|<").at(4, 4, 16, 14).tip("First page");
  w.button("?Prev", "<").at(22, 4, 16, 14).tip("Previous page");
  w.entry("?PageNo", pageNo, "@n_6").at(40, 6, 26, 10).right();
  w.string("?PageCount", "of " + std::to_string(pages.size())).at(69, 7);
  w.button("?Next", ">").at(104, 4, 16, 14).tip("Next page");
  w.button("?Last", ">|").at(122, 4, 16, 14).tip("Last page");
  w.prompt("?Zoom:Prompt", "&Zoom:").at(146, 7);
  w.dropList("?Zoom", zoom, ZoomItems).at(170, 5, 56, 12);
  w.prompt("?Copies:Prompt", "C&opies:").at(234, 7);
  w.spin("?Copies", copies, "@n3", 1, 999).at(262, 5, 28, 12);
  w.button("?Print", "&Print").at(296, 4, 44, 14);
  w.button("?Close", "&Close").at(432, 4, 44, 14);
  int x = 4;
  auto extra = [&](std::string_view id, const PreviewButton& b) {
    // The button is created even when it will be hidden, so the event loop can look up its id. A
    // button without a flag is hidden, which keeps pressed() from getting a null pointer. Hidden
    // ones take no room: with two shown, the status text starts at 4 + 2 * 84 = 172.
    Control& c = w.button(id, b.caption).at(x, 22, 80, 14).icon(b.icon);
    if (b.caption.empty() || b.flag == nullptr) c.hide();
    else x += 84;
  };
  extra("?Export", options.exportButton);
  extra("?PDF", options.pdfButton);
  extra("?Email", options.emailButton);
  w.string("?Status", "").at(x, 25);
  w.image("?Page").at(4, ImageTop, 472, 276);
  w.alert(KEY::PgUp);
  w.alert(KEY::PgDn);

  Viewer viewer(w, pages, zoom);
  auto go = [&](int page) {
    viewer.go(page);
    // The clamped number goes back into the entry, so typing 99 in a report of 7 pages shows 7.
    pageNo = viewer.current();
    DISPLAY("?PageNo");
  };
  auto pressed = [&](Byte* flag) {
    *flag = 1;
    POST(EVENT::CloseWindow);
  };

  viewer.show();
  w.open();
  while (w.accept()) {
    switch (EVENT()) {
      case EVENT::AlertKey:
        if (KEYCODE() == KEY::PgUp) go(viewer.current() - 1);
        if (KEYCODE() == KEY::PgDn) go(viewer.current() + 1);
        break;
      case EVENT::Sized:
        // Same margins as the first layout: 480 x 320 gives 472 x 276. The picture is then
        // rendered again because the fitting zooms depend on this area.
        w["?Page"].at(4, ImageTop, std::max(w.width() - 8, 16), std::max(w.height() - ImageTop - 4, 16));
        viewer.show();
        break;
      case EVENT::Accepted: {
        const int f = ACCEPTED();
        if (f == w.feq("?First")) {
          go(1);
        } else if (f == w.feq("?Prev")) {
          go(viewer.current() - 1);
        } else if (f == w.feq("?Next")) {
          go(viewer.current() + 1);
        } else if (f == w.feq("?Last")) {
          go(viewer.count());
        } else if (f == w.feq("?PageNo")) {
          go(pageNo);
        } else if (f == w.feq("?Zoom")) {
          viewer.show();
        } else if (f == w.feq("?Print")) {
          // The dialog changes the current printer, so the old name has to be saved before it
          // opens.
          const std::string before = printerName();
          if (!PRINTERDIALOG("Print")) break;
          if (printerName() == kBrowserPrinter) {
            // This browser: the pages as a PDF it opens for its own print dialog; later
            // prints still go where they went.
            setPrinterName(before);
            printInBrowser(pages, report);
            break;
          }
          // With an unusable printer the preview stays open, so the user can choose another one.
          if (const std::string why = printerProblem(); !why.empty()) {
            MESSAGE(why, "Print", ICON::Exclamation);
            break;
          }
          report.copies = std::clamp(static_cast<int>(copies), 1, 999);
          answer = 1;
          POST(EVENT::CloseWindow);
        } else if (f == w.feq("?Export")) {
          pressed(options.exportButton.flag);
        } else if (f == w.feq("?PDF")) {
          pressed(options.pdfButton.flag);
        } else if (f == w.feq("?Email")) {
          pressed(options.emailButton.flag);
        } else if (f == w.feq("?Close")) {
          POST(EVENT::CloseWindow);
        }
        break;
      }
      default:
        break;
    }
  }
  return answer;
}

Long ASSGNPGOFPG(const std::vector<std::string>& pages) { return report::fillPagesPlaceholder(pages); }

Byte SUPPORTED(int /*printerProperty*/) { return 0; }

// Replaces the caller's list with one in which the copies are spelled out as pages.
void HANDLECOPIES(std::vector<std::string>& pages, int copies, bool collate) {
  pages = report::pagesForCopies(pages, copies, collate);
}

bool FlushPreview(const std::vector<std::string>& pages, const report::Report& report) {
  // Printing straight to "this browser" takes the previewer's road: the pages as a PDF the
  // browser opens for its own print dialog.
  if (printerName() == kBrowserPrinter) return printInBrowser(pages, report);
  report::PrintRequest request;
  request.printer = printerName();
  // Always one copy, whatever the report says: copies are repeated in the page list by
  // HANDLECOPIES, and passing the number here as well would turn 3 copies into 9.
  request.copies = 1;
  request.title = report.title;
  const report::PrintResult result = report::printPages(request, pages);
  if (!result.ok) MESSAGE(result.error, "Print", ICON::Exclamation);
  return result.ok;
}

}  // namespace crv::preview
