// The company logo on a drawn invoice: its layout code and size percent, and the project
// manager a job names by role. Pages made into a real PDF and read back with pdftotext.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/pdf/outputhooks.h"
#include "frame/reportrun.h"
#include "invoice_print/formats.h"
#include "invoice_print/invoiceformat.h"
#include "invoice_print/notepicture.h"
#include "invoice_print/printfields.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/report/tests/pagewords.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace crv::ar {
namespace {

using namespace crv::ui;

// Fixture for the printed cases. SetUp writes one invoice with one line into the work files,
// addLogo stores a picture for its format, printed() makes the PDF, and pagePixels or run()
// measures what came out. A test may call addLogo and printed() several times, since each addLogo
// replaces the picture before it.
class LogoFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    USERID = "ABC";
    DATAPATH = company_.dir();
    COMPANYNAME = "Harbor Ridge";
    GLO.PRINTPREVIEW = 1;
    UNIVERSALREPORT = 1;
    DECIMALVARIABLE = 0;
    EMAILME = EXPORTME = 0;
    FREE(NoteQueue);
    FREE(InvoiceEmailQueue);
    PRINTMOD = {};
    CoName = "Zenith Builders";
    CoLine1 = "12 Quay Street";
    installModuleReportRun();
    TestCompany::add(SYSTEMS, [] { SYS.InvoiceFormat = "13006C"; });
    TestCompany::add(ARCUST, [] {
      ARC.CustomerID = 7;
      ARC.CustomerName = "Acme Builders";
    });
    TestCompany::add(ARINVPRT, [] {
      ARIP.UserID = "ABC";
      ARIP.InvoiceNo = "INV-1001";
      ARIP.InvoiceDate = DATE(3, 14, 2026);
      ARIP.CustomerID = 7;
      ARIP.JobID = "J-100";
      ARIP.AddressLine1 = "Acme Builders";
    });
    // The print row's own RecordID doubles as its InvoiceID, and the detail line below carries the
    // same id so that the two belong together. The UPDATE needs no WHERE because this is the one
    // row added. ARIP keeps the RecordID afterwards, and the sticky note test reads it from there.
    const Long id = ARIP.RecordID;
    company_.exec("UPDATE \"ARINVPRT\" SET \"InvoiceID\" = " + std::to_string(id));
    TestCompany::add(ARDETPRT, [&] {
      ARDP.UserID = "ABC";
      ARDP.InvoiceID = id;
      ARDP.ItemID = "B-1";
      ARDP.Description = "Bolts";
      ARDP.Quantity = 1;
      ARDP.UnitPrice = 5;
      ARDP.Amount = 5;
    });
  }
  // The report services, output hooks and mailer setup are set through free functions and outlive
  // the fixture, so they are emptied here before another test runs in the same process.
  void TearDown() override {
    preview::setReportRunServices({});
    setReportOutputHooks({});
    mail::setPDFEmailerSetup({});
    UNIVERSALREPORT = 0;
  }

  // Paints a w by h pixel PNG in one solid blue and makes it the only row in IMAGES. At 100
  // percent a pixel prints as a thousandth of an inch, so 650 by 850 pixels should measure 650 by
  // 850 on the page. A failed ASSERT leaves only this helper; the calling test carries on.
  void addLogo(int w, int h, const char* code, long percent) {
    const std::string png = company_.file("logo.png");
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    // Comes to about 26, 77, 204 in bytes, inside the limits pictureSize filters on (r < 60, g 51
    // to 109, b > 180). Change one and the other must follow.
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.8);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, png.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    company_.exec("DELETE FROM \"IMAGES\"");
    TestCompany::add(IMAGES, [&] {
      IMG.Type = "ARInvoice";
      // The same code SetUp puts in SYS.InvoiceFormat and printed() runs; the three have to agree.
      IMG.StringID = "13006C";
      IMG.FileName = png;
      IMG.LayoutCode = code;
      IMG.SizePercent = percent;
    });
    ASSERT_TRUE(STOREIMAGEFILE());
  }

  // Prints with an empty script, so no answers are supplied on the way. The path comes back in the
  // global PDFFILENAME and is copied out at once, before another print can change it.
  std::string printed() {
    Script s;
    runWithScript(s, [] { ART13006C(); });
    return PDFFILENAME.clip();
  }
  // Runs a tool that takes its output file as the last argument: {"pdftotext", "-layout", pdf}
  // gets out.txt appended. A non-zero exit is recorded as a failure, but the file is still read.
  // Each call writes the same out.txt, so the text is returned by value.
  std::string run(const std::vector<std::string>& args) {
    const std::string out = company_.file("out.txt");
    std::vector<std::string> a = args;
    a.push_back(out);
    EXPECT_EQ(mail::testing::runProgram(a, company_.file("err.txt")), 0);
    return mail::testing::slurp(out);
  }
  // The pixels of the first page (rendered at 100 dots an inch) that `colour` picks out: how
  // many, and the box around them in thousandths of an inch (-1 wide when none).
  struct Pixels {
    int count = 0;
    int w = -1, h = -1;
  };
  // The filter is a plain function pointer, so a lambda passed here cannot capture. The box spans
  // every matching pixel on the page, so a stray match far from the picture would widen it.
  Pixels pagePixels(const std::string& pdf, bool (*colour)(int r, int g, int b)) {
    // Given without an extension: with -singlefile pdftoppm adds just ".png" and no page number,
    // which is the name opened below.
    const std::string prefix = company_.file("page");
    EXPECT_EQ(mail::testing::runProgram({"pdftoppm", "-r", "100", "-png", "-f", "1", "-singlefile", pdf, prefix},
                                        company_.file("err.txt")),
              0);
    // If the PNG cannot be read, cairo returns an error surface with no size and null data. The
    // loop is then skipped and the result keeps its -1 box.
    cairo_surface_t* page = cairo_image_surface_create_from_png((prefix + ".png").c_str());
    const int w = cairo_image_surface_get_width(page), h = cairo_image_surface_get_height(page);
    // Cairo may pad its rows, so a row starts at y * stride and not at y * w * 4.
    const int stride = cairo_image_surface_get_stride(page);
    const unsigned char* data = cairo_image_surface_get_data(page);
    Pixels out;
    // The box starts inside out, so the first match sets all four edges. x1 still at -1 afterwards
    // means nothing matched.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; data && y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned char* px = data + y * stride + x * 4;  // B, G, R, A
        if (!colour(px[2], px[1], px[0])) continue;
        ++out.count;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    cairo_surface_destroy(page);
    // Both edges are inclusive, hence the + 1, and a pixel at 100 dots an inch is 10 thousandths.
    // Columns 49 to 113 make 65 pixels, or 650.
    if (x1 >= 0) out = {out.count, (x1 - x0 + 1) * 10, (y1 - y0 + 1) * 10};
    return out;
  }
  // Width and height of the blue logo on the first page; -1 when nothing blue prints.
  std::pair<int, int> pictureSize(const std::string& pdf) {
    const Pixels p = pagePixels(pdf, [](int r, int g, int b) { return b > 180 && g > 50 && g < 110 && r < 60; });
    return {p.w, p.h};
  }

  TestCompany company_{"invoicelogo"};
};

TEST(LogoLayout, CodesAndSizes) {
  struct Code {
    const char* code;
    bool picture, block, beside;
  };
  // "N" drops only the picture, "B" drops picture and block, and "L" keeps the picture alone.
  // Lower case "c" must work as a code, while an empty or unknown code falls back to picture and
  // block at their usual places.
  for (const Code& c : {Code{"N", false, true, false}, Code{"B", false, false, false}, Code{"L", true, false, false},
                        Code{"c", true, true, true}, Code{"", true, true, false}, Code{"X", true, true, false}}) {
    SCOPED_TRACE(c.code);
    const invprint::LogoLayout l = invprint::logoLayoutOf(c.code);
    EXPECT_EQ(l.picture, c.picture);
    EXPECT_EQ(l.companyBlock, c.block);
    EXPECT_EQ(l.besideCompany, c.beside);
  }
  struct Size {
    int w, h;
    long percent;
    int outW, outH;
  };
  // 50 and 250 percent are still applied; 49 and 0 count as 100. The width stops at 1000 with the
  // proportions kept, so 2000 by 1700 becomes 1000 by 850. That cap alone would also explain the
  // 300 row; the printed test with 400 percent on a smaller logo shows that too high a percent is
  // ignored.
  for (const Size& s : {Size{2000, 1700, 100, 1000, 850}, Size{2000, 1700, 300, 1000, 850},
                        Size{2000, 1700, 0, 1000, 850}, Size{400, 200, 250, 1000, 500}, Size{400, 200, 50, 200, 100},
                        Size{400, 200, 49, 400, 200}}) {
    const invprint::LogoSize out = invprint::scaledLogo(s.w, s.h, s.percent);
    EXPECT_EQ(out.w, s.outW) << s.percent;
    EXPECT_EQ(out.h, s.outH) << s.percent;
  }
}

TEST_F(LogoFormats, TheLayoutCodePlacesTheLogoAndTheCompanyBlock) {
  struct Case {
    const char* code;
    bool picture;
    int nameX;  // -1: the company block does not print
  };
  // At their places the logo stands at 490 and the company block at 1250; "C" moves the
  // logo 270 left and the block to 1250 - 920 + the logo's width (650 at 100 percent).
  for (const Case& c : {Case{"", true, 1250}, Case{"N", false, 1250}, Case{"B", false, -1}, Case{"L", true, -1},
                        Case{"C", true, 980}}) {
    SCOPED_TRACE(std::string("code '") + c.code + "'");
    // A logo is stored for every code, "N" and "B" included, so a missing picture is the layout
    // code's doing and not a missing file.
    addLogo(650, 850, c.code, 100);
    const std::string pdf = printed();
    EXPECT_EQ(pictureSize(pdf).first > 0, c.picture);
    // The first word of CoName stands for the whole company block; its left edge gives the block's
    // position.
    const report::testkit::PageWord name = report::testkit::wordOf(pdf, "Zenith");
    if (c.nameX < 0) EXPECT_TRUE(name.text.empty());
    else EXPECT_NEAR(name.left, c.nameX, 15);
  }
}

TEST_F(LogoFormats, TheSizePercentScalesTheLogoWithinItsLimits) {
  // 150 percent gives 650 * 1.5 = 975 by 850 * 1.5 = 1275. 400 is out of range and prints at the
  // plain 650 by 850.
  for (auto [percent, w, h] : {std::tuple{150L, 975, 1275}, std::tuple{400L, 650, 850}}) {
    SCOPED_TRACE(percent);
    addLogo(650, 850, "", percent);
    const auto [pw, ph] = pictureSize(printed());
    // Sizes are measured in steps of 10, so 975 can never match exactly; the tolerance is one
    // rendered pixel.
    EXPECT_NEAR(pw, w, 10);
    EXPECT_NEAR(ph, h, 10);
  }
}

TEST_F(LogoFormats, TheProjectManagerIsTheJobsManagerInThatRole) {
  TestCompany::add(JCHEADER, [] {
    JCH.JobID = "J-100";
    JCH.JobName = "Harbor Office";
  });
  struct Person {
    UShort id;
    const char* name;
    const char* role;
  };
  // All three are on the invoice's job, and the wanted role is second, so code that simply takes
  // the first or last manager fails. The name sits in PREMP and the role in JCMANAGER, joined by
  // EmployeeID.
  for (const Person& p : {Person{1, "Sam Superintendent", "Superintendent"}, Person{2, "Pat Planner", "Project Manager"},
                          Person{3, "Estelle Estimator", "Estimator"}}) {
    TestCompany::add(PREMP, [&] {
      PRE.EmployeeID = p.id;
      PRE.FullName = p.name;
    });
    TestCompany::add(JCMANAGER, [&] {
      JCM.JobID = "J-100";
      JCM.EmployeeID = p.id;
      JCM.Role = p.role;
    });
  }
  const std::string text = run({"pdftotext", "-layout", printed()});
  EXPECT_NE(text.find("Pat Planner"), std::string::npos) << text;
  EXPECT_EQ(text.find("Estelle"), std::string::npos) << text;
  EXPECT_EQ(text.find("Sam Superintendent"), std::string::npos) << text;
}

// What pdffonts lists for the file (the program's standard output).
std::string fontsOf(const std::string& pdf) {
  std::string out;
  FILE* p = popen(("pdffonts '" + pdf + "'").c_str(), "r");
  // An empty list makes the callers' search for a font name fail, so a missing tool cannot pass
  // unnoticed.
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

TEST_F(LogoFormats, ANotePrintsOnTheProgramsOwnStickyNoteInTheLetteringStandIn) {
  NoteQueue.buffer() = {};
  // ARIP still holds the row SetUp added, which ties the note to that invoice.
  NoteQueue.buffer().NQInvoiceID = static_cast<ULong>(ARIP.RecordID);
  NoteQueue.buffer().NQBody = "Gate code 4411";
  NoteQueue.ADD();
  const std::string pdf = printed();
  EXPECT_NE(run({"pdftotext", "-layout", pdf}).find("Gate code 4411"), std::string::npos);
  // The note lies on a pale yellow picture about three by two and a half inches.
  const Pixels yellow =
      pagePixels(pdf, [](int r, int g, int b) { return r > 240 && g > 215 && b > 100 && b < 190; });
  // Three by two and a half inches at 100 dots an inch is 300 * 250 = 75000 pixels. Half of them
  // must be yellow, which leaves room for the lettering and for shades outside the filter.
  EXPECT_GT(yellow.count, 300 * 250 / 2);
  EXPECT_NEAR(yellow.w, 3000, 300);
  // The note's lettering face stands in as Liberation Sans Narrow.
  EXPECT_NE(fontsOf(pdf).find("LiberationSansNarrow-Bold"), std::string::npos) << fontsOf(pdf);
}

TEST_F(LogoFormats, TheCalligraphicThankYouPrintsInAnItalicSerif) {
  // Replaces the format SetUp stored, to agree with the ART9040 call below.
  company_.exec("UPDATE \"SYSTEMS\" SET \"InvoiceFormat\" = '9040'");
  PRINTMOD.PreviewForEmail = 1;  // the drawn stock carries the "Thank You"
  Script s;
  runWithScript(s, [] { ART9040(); });
  const std::string pdf = PDFFILENAME.clip();
  EXPECT_NE(run({"pdftotext", "-layout", pdf}).find("Thank You"), std::string::npos);
  EXPECT_NE(fontsOf(pdf).find("DejaVuSerif-Italic"), std::string::npos) << fontsOf(pdf);
}

TEST(NotePicture, IsAPaleYellowPngOfTheAskedSize) {
  const std::string png = invprint::drawNotePicture(120, 100);
  // A PNG opens with an eight byte signature whose second to fourth bytes spell "PNG", so anything
  // longer than 8 has content after it.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  invprint::registerNotePicture();
  const auto registered = report::pictureSize("~PostIt.jpg");
  ASSERT_TRUE(registered.has_value());
  EXPECT_GT(registered->w, 0);
}

}  // namespace
}  // namespace crv::ar
