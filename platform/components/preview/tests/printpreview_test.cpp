/*
 * Tests the print previewer and its companions for page numbering, copies and printing, on real
 * page files written to temporary names. The user's side is a Script: its steps are listed first
 * and played when runWithScript calls the code under test, so checks inside run happen while the
 * window is open and those after runWithScript see the state it left. The fixture makes five pages
 * for each test and removes them afterwards. No test needs a working printer, since the printing
 * ones expect a refusal.
 */
#include "platform/components/preview/printpreview.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/report/pagefile.h"
#include "platform/report/printer.h"
#include "platform/runtime/files.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::preview;

// Letter pages that each look different: page n has its box n inches down.
class Previewer : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 1; n <= 5; ++n) {
      report::Page p;
      // The text has to be the first item, because pageText reads item 0. Its "?PP?" is what
      // ASSGNPGOFPG fills in.
      p.text({500, 500, 5000, 300}, report::Font{}, "Page " + std::to_string(n) + " of ?PP?");
      p.box({1000, 1000 * n, 3000, 600}, report::Pen{}, 0xFF0000);
      const std::string path = uniqueTempName("page", "page");
      ASSERT_TRUE(report::writePageFile(p, path));
      // Noted only once the file is written, so TearDown removes just what was made, also when
      // SetUp stops halfway.
      pages.push_back(path);
    }
    rpt.title = "Aging";
    // The chosen printer outlives a test, so it is cleared before and after each one.
    setPrinterName("");
  }
  void TearDown() override {
    for (const auto& p : pages) std::remove(p.c_str());
    setPrinterName("");
  }

  std::vector<std::string> firstThree() const { return {pages.begin(), pages.begin() + 3}; }

  // The page picture the previewer shows now: its path and its bytes.
  struct Picture {
    std::string path, bytes;
  };
  // Adds a step that reads the picture while the page is showing, since the previewer deletes the
  // file on moving to another page. The Picture is captured by reference and must live until the
  // script has run. A missing file gives empty bytes.
  Script& notePicture(Script& s, Picture& into) {
    return s.run([&into] {
      into.path = topWindow()["?Page"].text();
      into.bytes = readFile(into.path).value_or("");
    });
  }

  std::vector<std::string> pages;
  report::Report rpt;
  Byte exportMe = 0, pdfMe = 0, emailMe = 0;
};

// Reads the size straight from the PNG header: after the 8-byte signature and the 8 bytes of chunk
// length and type, the width is at byte 16 and the height at byte 20. That takes 24 bytes; a
// shorter, unreadable or other file gives -1, -1.
std::pair<int, int> pngSizeOf(const std::string& path) {
  auto bytes = readFile(path);
  if (!bytes || bytes->size() < 24 || bytes->compare(1, 3, "PNG") != 0) return {-1, -1};
  // PNG numbers are big-endian: 00 00 03 30 is 3 * 256 + 48 = 816. The bytes are read as unsigned
  // because a plain char may be signed, and the 0x98 in 408 (01 98) would then turn negative.
  auto be = [&](std::size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes->data() + at);
    return (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  };
  return {be(16), be(20)};
}

// An unreadable file gives a marker text, so a comparison fails with a message that shows the
// cause.
std::string pageText(const std::string& path) {
  report::Page p;
  if (!report::readPageFile(path, p)) return "<unreadable>";
  return std::get<report::TextItem>(p.items.at(0)).text;
}

TEST_F(Previewer, NavigatesPagesShowingOnlyTheCurrentPagePicture) {
  Picture one, two, three;
  Script s;
  // Three pages give a first, a middle and a last one, so the buttons can be checked at both ends
  // and in between.
  s.expectWindow("Print Preview").expectText("?PageNo", "1").expectText("?PageCount", "of 3");
  s.expect(PROP::Maximize, 1);  // opened to read a page, as large as the screen allows
  s.expect("?First", PROP::Disable, 1).expect("?Prev", PROP::Disable, 1);
  notePicture(s, one).press("?Next").expectText("?PageNo", "2");
  notePicture(s, two).type("?PageNo", "3").expect("?Next", PROP::Disable, 1).expect("?Last", PROP::Disable, 1);
  notePicture(s, three).run([&] {
    EXPECT_FALSE(EXISTS(one.path)) << "only the current page keeps a picture";
    EXPECT_FALSE(EXISTS(two.path));
    // A Letter page is 8.5 by 11 inches: 8.5 * 96 = 816 and 11 * 96 = 1056.
    EXPECT_EQ(pngSizeOf(three.path), std::make_pair(816, 1056)) << "100% is 96 pixels to the inch";
  });
  s.type("?PageNo", "99").expectText("?PageNo", "3");  // past the end: the last page
  s.press("?First").expectText("?PageNo", "1").expect("?Next", PROP::Disable, 0);
  s.key(KEY::PgDn).expectText("?PageNo", "2").key(KEY::PgUp).expectText("?PageNo", "1");
  s.press("?Last").expectText("?PageNo", "3").press("?Close");

  // Starts at 9, which PRINTPREVIEW does not answer, so the 0 expected below must have come from
  // the call.
  Byte answer = 9;
  runWithScript(s, [&] { answer = PRINTPREVIEW(firstThree(), rpt, {}); });
  EXPECT_EQ(answer, 0);
  EXPECT_NE(one.path, two.path) << "a new page gets a new picture name, so no viewer shows a stale one";
  EXPECT_FALSE(one.bytes.empty());
  EXPECT_NE(one.bytes, two.bytes);
  EXPECT_NE(two.bytes, three.bytes);
  EXPECT_FALSE(EXISTS(three.path)) << "the picture is removed when the previewer closes";
}

TEST_F(Previewer, ZoomSetsThePictureSize) {
  // The image control is 472 x 276 dialog units: 708 x 449 pixels.
  struct Case {
    const char* name;
    PreviewOptions options;
    const char* choose;  // a zoom picked by the user after opening; "" keeps the start zoom
    std::pair<int, int> size;
  };
  PreviewOptions width, whole, twice;
  // Goes through previewZoomFlags, so the mapping from the user's setting to the option bits is
  // tested along with the zoom itself.
  width.zoomFlags = previewZoomFlags(1);
  whole.zoomFlags = previewZoomFlags(2);
  twice.zoom = 200;
  // Fitted sizes keep the page's shape. To the width: 708 * 1056 / 816 = 916.2, expected as 917.
  // To the whole page the height decides: 449 * 816 / 1056 = 346.9, expected as 347. The
  // percentages scale 816 x 1056, so 200% is 1632 x 2112 and 50% is 408 x 528. The last case
  // starts at 200% to show that a choice in the window replaces the start zoom.
  const Case cases[] = {
      {"start at page width", width, "", {708, 917}},
      {"start with the whole page", whole, "", {347, 449}},
      {"start at 200%", twice, "", {1632, 2112}},
      {"50% chosen", {}, "50%", {408, 528}},
      {"page width chosen", {}, "Page Width", {708, 917}},
      {"whole page chosen", twice, "Whole Page", {347, 449}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture png;
    Script s;
    s.expectWindow("Print Preview");
    if (*c.choose) s.choose("?Zoom", c.choose);
    notePicture(s, png).run([&] { EXPECT_EQ(pngSizeOf(png.path), c.size); }).press("?Close");
    runWithScript(s, [&] { PRINTPREVIEW(pages, rpt, c.options); });
  }
  EXPECT_EQ(previewZoomFlags(0), 0);
}

// The picture is noted after the resize, so a width of 450 shows that it was made again for the
// new window and not kept from the opening size.
TEST_F(Previewer, PageWidthFollowsTheWindowSize) {
  PreviewOptions o;
  o.zoomFlags = ZoomPageWidth;
  Picture png;
  Script s;
  // 308 dialog units wide leaves an image 300 units (450 pixels) wide.
  s.expectWindow("Print Preview").resize(308, 200);
  notePicture(s, png).run([&] { EXPECT_EQ(pngSizeOf(png.path).first, 450); }).press("?Close");
  runWithScript(s, [&] { PRINTPREVIEW(pages, rpt, o); });
}

TEST_F(Previewer, ExtraButtonsSetTheirFlagAndClose) {
  PreviewOptions o;
  o.exportButton = {"Export This Report", "export.ico", &exportMe};
  o.pdfButton = {"Generate PDF File", "pdf.ico", &pdfMe};
  o.emailButton = {"Email Report (pdf)", "eml.ico", &emailMe};
  struct Case {
    const char* button;
    const char* icon;
    Byte* flag;
  };
  for (const Case& c : {Case{"?Export", "export.ico", &exportMe}, Case{"?PDF", "pdf.ico", &pdfMe},
                        Case{"?Email", "eml.ico", &emailMe}}) {
    SCOPED_TRACE(c.button);
    // The flags are cleared for each round; otherwise the one set by the round before would spoil
    // the sum below.
    exportMe = pdfMe = emailMe = 0;
    Script s;
    s.expectWindow("Print Preview").expect(c.button, PROP::Icon, c.icon);
    s.press(c.button);
    Byte answer = 9;
    runWithScript(s, [&] { answer = PRINTPREVIEW(pages, rpt, o); });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(*c.flag, 1);
    EXPECT_EQ(exportMe + pdfMe + emailMe, 1) << "only the pressed button's flag is set";
  }
}

// Covers three cases: the export button has neither caption nor flag, the PDF button has both, and
// the e-mail button has a caption but no flag. Only the PDF button may show, and closing the
// window leaves its flag at 0.
TEST_F(Previewer, ButtonsWithoutCaptionOrFlagAreNotShown) {
  PreviewOptions o;
  o.pdfButton = {"Generate PDF File", "pdf.ico", &pdfMe};
  o.emailButton = {"Email Report (pdf)", "eml.ico", nullptr};
  Script s;
  s.expectWindow("Print Preview")
      .expect("?Export", PROP::Hide, 1)
      .expect("?PDF", PROP::Hide, 0)
      .expectText("?PDF", "Generate PDF File")
      .expect("?Email", PROP::Hide, 1)
      .closeWindow();
  Byte answer = 9;
  runWithScript(s, [&] { answer = PRINTPREVIEW(pages, rpt, o); });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(pdfMe, 0);
}

TEST_F(Previewer, PrintWithoutAPrinterSaysSoAndStaysOpen) {
  rpt.copies = 2;
  Script s;
  // The count typed here must not reach the report: neither a cancelled dialog nor a missing
  // printer counts as printing, so rpt.copies is still 2 at the end.
  s.expectWindow("Print Preview").expectText("?Copies", "2").type("?Copies", "3");
  s.press("?Print").expectPrinterDialog().cancel();  // cancelled: nothing happens
  s.press("?Print").expectPrinterDialog().answer("crv-test-no-such-printer");
  s.expectMessage("The printer \"crv-test-no-such-printer\" is not available. Choose another printer.", "Print",
                  ICON::Exclamation);
  // Finding the window again after the message shows that the refusal did not close the previewer.
  s.expectWindow("Print Preview").press("?Close");
  Byte answer = 9;
  runWithScript(s, [&] { answer = PRINTPREVIEW(pages, rpt, {}); });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(rpt.copies, 2) << "the copies change only when the user prints";
}

TEST_F(Previewer, NoPagesOpensNothing) {
  // The script has no steps, because no window may open for an empty list.
  Script s;
  runWithScript(s, [&] { EXPECT_EQ(PRINTPREVIEW({}, rpt, {}), 0); });
}

TEST_F(Previewer, FlushPreviewShowsWhyPrintingFailed) {
  setPrinterName("crv-test-no-such-printer");
  // The wording of the failure is taken from printPages itself, called with the same printer, one
  // copy and the report's title, so the test does not depend on how the system phrases it.
  const report::PrintResult expected =
      report::printPages({"crv-test-no-such-printer", 1, true, "Aging"}, firstThree());
  ASSERT_FALSE(expected.ok) << "a printer of that name exists here";
  Script s;
  s.expectMessage(expected.error, "Print", ICON::Exclamation);
  runWithScript(s, [&] { EXPECT_FALSE(FlushPreview(firstThree(), rpt)); });
}

TEST_F(Previewer, PrintingStraightToThisBrowserTakesThePreviewersRoadNotAPrintQueue) {
  setPrinterName(kBrowserPrinter);
  Script s;
  // The script's driver shows no documents: the browser road's own refusal comes, never a
  // print queue's "not a valid printer name".
  s.expectMessage("The pages could not be sent to this browser.", "Print", ICON::Exclamation);
  runWithScript(s, [&] { EXPECT_FALSE(FlushPreview(firstThree(), rpt)); });
  setPrinterName("");
}

TEST_F(Previewer, PageOfPagesIsFilledPerDocument) {
  const std::vector<std::string> first{pages[0], pages[1]};
  const std::vector<std::string> second{pages[2], pages[3], pages[4]};
  // The answer counts changed files, and each list is a document of its own: two pages become "of
  // 2", three become "of 3". The leading numbers were written by SetUp and stay, which is why page
  // 4 reads "Page 4 of 3".
  EXPECT_EQ(ASSGNPGOFPG(first), 2);
  EXPECT_EQ(ASSGNPGOFPG(second), 3);
  EXPECT_EQ(ASSGNPGOFPG(pages), 0) << "pages already numbered keep their count";
  const char* want[] = {"Page 1 of 2", "Page 2 of 2", "Page 3 of 3", "Page 4 of 3", "Page 5 of 3"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pageText(pages[i]), want[i]);
  // One missing file makes the answer -1, even though the other page in the list is readable.
  EXPECT_EQ(ASSGNPGOFPG({pages[0], "/nonexistent/page.page"}), -1);
}

TEST_F(Previewer, CopiesAreMadeInThePageList) {
  const std::string a = pages[0], b = pages[1];
  struct Case {
    int copies;
    bool collate;
    std::vector<std::string> want;
  };
  // Two copies of a, b give a b a b when collated and a a b b when not. Zero copies count as one,
  // so the list stays as it was.
  const Case cases[] = {
      {2, true, {a, b, a, b}},
      {2, false, {a, a, b, b}},
      {0, true, {a, b}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> list{a, b};
    HANDLECOPIES(list, c.copies, c.collate);
    EXPECT_EQ(list, c.want) << c.copies << " copies, collate " << c.collate;
  }
  EXPECT_EQ(SUPPORTED(PROPPRINT::Copies), 0) << "copies never depend on the printer driver";
}

}  // namespace
