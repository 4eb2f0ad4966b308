/*
 * Turns page files into PDFs and checks them from outside, by reading sizes, texts and page counts
 * back from the written files. The lower layers come first: placing pictures on pages, then the
 * size that a page file reports. The Generate tests run the whole report object, from Init through
 * the paper and view settings to Generate, with hooks in place of the status window, the cancel
 * button, the questions and the viewer. Several also compare the temporary folder before and after
 * a run. The last tests look at the settings alone, without making a PDF.
 */
#include "frame/pdf/pdfreport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "frame/pdf/pdfcreator.h"
#include "frame/pdf/tests/testsupport.h"
#include "platform/runtime/files.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;

// Sizes are in points and may differ by less than 0.1 on each side, so 595.28 matches a page of
// 595.276.
MATCHER_P2(SizeNear, w, h, "") { return std::abs(arg.first - w) < 0.1 && std::abs(arg.second - h) < 0.1; }

// ---- the creation wrapper --------------------------------------------------------------

TEST(PdfCreation, PlacesPageFilesOntoPagesOfTheirSize) {
  ScratchFolder dir;
  const std::vector<std::string> pages = writeReport(dir.path(), 3);
  PDFCreatorClass pdf;
  pdf.Init();
  ASSERT_EQ(pdf.NewDocument(1, ""), 0);
  EXPECT_EQ(pdf.NewDocument(1, ""), -1);  // one document at a time
  for (const std::string& page : pages) {
    ASSERT_EQ(pdf.AddImage(page), 0) << pdf.LastErrorText();
    // The count is 1 on every pass, so a newly added picture takes the place of the one before and
    // is placed as number 1. The numbers 0 and 2 are refused.
    EXPECT_EQ(pdf.ImageCount(), 1);
    ASSERT_EQ(pdf.AddPage(0, PDFUnits::Points, 612, 792, 0, 0), 0);
    EXPECT_EQ(pdf.PlaceImage(0, 0, 0, 612, 792), -1);
    EXPECT_EQ(pdf.PlaceImage(2, 0, 0, 612, 792), -1);
    ASSERT_EQ(pdf.PlaceImage(1, 0, 0, 612, 792), 0);
    ASSERT_EQ(pdf.EndPage(), 0);
  }
  // Landscape: the page turns, the picture is stretched across it.
  ASSERT_EQ(pdf.AddPage(1, PDFUnits::Points, 612, 792, 0, 0), 0);
  ASSERT_EQ(pdf.PlaceImage(1, 0, 0, 792, 612), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  EXPECT_EQ(pdf.WriteDocument(0, 0, -1, "  "), -1);
  const std::string out = dir / "created.pdf";
  ASSERT_EQ(pdf.WriteDocument(0, 0, -1, out), 0) << pdf.LastErrorText();
  pdf.Kill();

  EXPECT_THAT(pdfPageSizes(out), ::testing::ElementsAre(SizeNear(612, 792), SizeNear(612, 792), SizeNear(612, 792),
                                                         SizeNear(792, 612)));
  for (int p = 1; p <= 3; ++p) EXPECT_NE(pdfText(out, p).find("Page " + std::to_string(p)), std::string::npos);
  // No picture was added for the fourth page, so it shows the one still held, that of page 3.
  EXPECT_NE(pdfText(out, 4).find("Page 3"), std::string::npos);
}

TEST(PdfCreation, RefusedSetupsChangeNothingAndADroppedDocumentLeavesNoFile) {
  ScratchFolder dir;
  // Taken once the scratch folder exists, so that the folder itself cannot show up as a difference
  // later.
  const auto before = filesIn(tempFolder());
  PDFCreatorClass pdf;
  pdf.Init();
  // Lengths come in thousandths of an inch and are kept in points: 8500 / 1000 * 72 = 612 and 250
  // / 1000 * 72 = 18.
  ASSERT_EQ(pdf.SetPageSetup(0, PDFUnits::Thous, 8500, 11000, 250, 250), 0);
  EXPECT_DOUBLE_EQ(pdf.PAGEWIDTH, 612);
  EXPECT_DOUBLE_EQ(pdf.PAGETBMARGIN, 18);
  EXPECT_EQ(pdf.SetPageSetup(0, PDFUnits::Points, 0, 792, 0, 0), -1);
  EXPECT_EQ(pdf.SetPageSetup(0, PDFUnits::Points, 612, 792, -1, 0), -1);
  EXPECT_EQ(pdf.SetPageSetup(2, PDFUnits::Points, 612, 792, 0, 0), -1);
  // A refused call stores none of its values; otherwise the last one would have left an
  // orientation of 2.
  EXPECT_DOUBLE_EQ(pdf.PAGEWIDTH, 612);
  EXPECT_EQ(pdf.PAGEORIENTATION, 0);

  EXPECT_EQ(pdf.AddImage(dir / "page1.wmf"), -1);  // needs a document
  ASSERT_EQ(pdf.NewDocument(1, ""), 0);
  std::ofstream(dir / "junk.wmf") << "not a page file";
  EXPECT_EQ(pdf.AddImage(dir / "junk.wmf"), -1);
  EXPECT_EQ(pdf.IMAGECOUNT, 0);
  writeReport(dir.path(), 1);
  ASSERT_EQ(pdf.AddImage(dir / "page1.wmf"), 0);
  ASSERT_EQ(pdf.AddPage(0, PDFUnits::Points, 612, 792, 0, 0), 0);
  ASSERT_EQ(pdf.PlaceImage(1, 0, 0, 612, 792), 0);
  ASSERT_EQ(pdf.EndPage(), 0);
  // The document has a finished page but is never written. Ending it here must leave the temporary
  // folder as it was, and only junk.wmf and page1.wmf in the scratch folder.
  pdf.Destruct();
  EXPECT_EQ(filesIn(tempFolder()), before);
  EXPECT_EQ(filesIn(dir.path()).size(), 2u);
}

// ---- the page-file reader ---------------------------------------------------------------

TEST(PdfPageConversion, PageFilesGiveTheirOwnSizeUnlessAPaperIsSet) {
  ScratchFolder dir;
  ASSERT_TRUE(crv::report::writePageFile(reportPage("Wide", 14000, 8500), dir / "wide.wmf"));
  PDFPageFileReader reader;
  // A width and height of 0 ask for the file's own size: 14000 and 8500 thousandths of an inch
  // become 1008 and 612 points. The margin width starts at 5, so the 0 expected later has to come
  // from the reader.
  Real w = 0, h = 0, mw = 5, mh = 5;
  EXPECT_EQ(reader.ParseFile(dir / "wide.wmf", 1, w, h, mw, mh), 0);
  EXPECT_DOUBLE_EQ(w, 1008);
  EXPECT_DOUBLE_EQ(h, 612);
  EXPECT_EQ(mw, 0);
  w = 595.276, h = 841.89;
  EXPECT_EQ(reader.ParseFile(dir / "wide.wmf", 1, w, h, mw, mh), 0);
  EXPECT_DOUBLE_EQ(w, 595.276);  // a paper's size stands
  std::ofstream(dir / "junk.wmf") << "junk";
  w = 0, h = 0;
  EXPECT_EQ(reader.ParseFile(dir / "junk.wmf", 1, w, h, mw, mh), -1);
  EXPECT_EQ(w, 0);
}

// ---- Generate ----------------------------------------------------------------------------

class Generate : public ::testing::Test {
 protected:
  // The object gets hooks of its own, and a list that keeps each state in the order shown takes
  // the place of the status window.
  void SetUp() override {
    tempBefore = filesIn(tempFolder());
    pdf.hooks = ReportOutputHooks{};
    pdf.hooks->statusWindow = [this](const PDFStatusWindow& s) { shown.push_back(s); };
  }
  // Tests that go on to another file name call Kill before they come here again. A failed ASSERT
  // ends only this helper, not the test that called it.
  void init(const std::string& name) {
    pdf.Init(0, 0, dir.path(), name);
    ASSERT_EQ(pdf.DONEINIT, 1);
  }
  // Nothing of the run is left in the temporary folder.
  void expectNoTemporaryFiles() { EXPECT_EQ(filesIn(tempFolder()), tempBefore); }
  std::vector<std::string> pageTexts() const {
    std::vector<std::string> texts;
    for (const PDFStatusWindow& s : shown)
      if (s.open && !s.pageText.empty()) texts.push_back(s.pageText);
    return texts;
  }

  ScratchFolder dir;
  PDFReportClass pdf;
  std::vector<PDFStatusWindow> shown;
  std::vector<std::string> tempBefore;
};

TEST_F(Generate, AThreePageReportBecomesOnePdfBehindTheStatusWindow) {
  const auto pages = writeReport(dir.path(), 3);
  init("report");
  EXPECT_EQ(pdf.FILENAME, dir / "report.pdf");
  // The arguments after the pages are the visibility of the status window, the pages per chunk and
  // the pages per file. A 0 turns chunks or splitting off.
  ASSERT_EQ(pdf.Generate(pages, 1, 0, 0), 1) << pdf.LASTERRORCODE;

  const std::string out = dir / "report.pdf";
  EXPECT_EQ(pdf.GENFILENAMELIST, std::vector<std::string>{out});
  EXPECT_THAT(pdfPageSizes(out), ::testing::Each(SizeNear(612, 792)));
  EXPECT_EQ(pdfPageCount(out), 3);
  for (int p = 1; p <= 3; ++p) EXPECT_NE(pdfText(out, p).find("Page " + std::to_string(p)), std::string::npos);

  // The order of the states matters: the window opens with a general message, then names the
  // report, reaches 100 percent in its last open state and closes at the very end.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_TRUE(shown.front().open && shown.front().visible);
  EXPECT_EQ(shown.front().caption, "Please Wait...");
  EXPECT_EQ(shown.front().message, "Generating PDF");
  EXPECT_EQ(shown[1].message, "Generating PDF: report");
  EXPECT_EQ(pageTexts(), (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
  EXPECT_EQ(shown[shown.size() - 2].percent, 100);
  EXPECT_FALSE(shown.back().open);
  expectNoTemporaryFiles();
}

TEST_F(Generate, PagesKeepTheirOwnSizesOrTakeThePapersSize) {
  std::vector<std::string> pages;
  // Width and height in thousandths of an inch: 5500 by 8500 gives 396 by 612 points, and 11000 by
  // 8500 gives a landscape page.
  const std::vector<std::pair<int32_t, int32_t>> sizes = {{8500, 11000}, {11000, 8500}, {5500, 8500}};
  for (size_t i = 0; i < sizes.size(); ++i) {
    pages.push_back(dir / ('p' + std::to_string(i) + ".wmf"));
    ASSERT_TRUE(crv::report::writePageFile(reportPage("Sized " + std::to_string(i + 1), sizes[i].first,
                                                      sizes[i].second),
                                           pages.back()));
  }
  init("sizes");
  // Code 0 sets no paper, so each page keeps the size of its own file.
  pdf.SetPaper(0, 0, 1, 0, 0, 0);
  ASSERT_EQ(pdf.Generate(pages, 0, 0, 0), 1);
  EXPECT_THAT(pdfPageSizes(dir / "sizes.pdf"),
              ::testing::ElementsAre(SizeNear(612, 792), SizeNear(792, 612), SizeNear(396, 612)));
  EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](const PDFStatusWindow& s) { return !s.visible; }));

  // A4 laid landscape: every page is turned and filled by its picture.
  pdf.Kill();
  init("a4");
  // Code 9 is A4, 595.276 by 841.89 points, and the landscape flag swaps the two.
  pdf.SetPaper(9, 0, 0, 1, 0, 0);
  ASSERT_EQ(pdf.Generate(pages, 0, 0, 0), 1);
  EXPECT_THAT(pdfPageSizes(dir / "a4.pdf"), ::testing::Each(SizeNear(841.89, 595.276)));
  EXPECT_NE(pdfText(dir / "a4.pdf", 2).find("Sized 2"), std::string::npos);

  // A size of the report's own, in millimetres.
  pdf.Kill();
  init("mm");
  // Code 256 takes the size from the last two arguments: 210 / 25.4 * 72 = 595.28. All three pages
  // get it, the wide one too.
  pdf.SetPaper(256, PDFUnits::MM, 1, 0, 210, 297);
  ASSERT_EQ(pdf.Generate(pages, 0, 0, 0), 1);
  EXPECT_THAT(pdfPageSizes(dir / "mm.pdf"), ::testing::Each(SizeNear(595.28, 841.89)));
}

TEST_F(Generate, ChunksAreMergedInOrderIntoOneFile) {
  const auto pages = writeReport(dir.path(), 5);
  init("chunked");
  // Two pages a chunk cut the five pages into 2 + 2 + 1. Reading each page's label back shows that
  // the merge keeps the order and loses none.
  ASSERT_EQ(pdf.Generate(pages, 1, 2, 0), 1);
  const std::string out = dir / "chunked.pdf";
  ASSERT_EQ(pdfPageCount(out), 5);
  for (int p = 1; p <= 5; ++p) EXPECT_NE(pdfText(out, p).find("Page " + std::to_string(p)), std::string::npos);
  expectNoTemporaryFiles();
}

TEST_F(Generate, ASplitRunWritesNumberedFilesAndNeverOpensThem) {
  int opened = 0;
  pdf.hooks->openDocument = [&](const std::string&, const std::string&, Long) { return ++opened, 42; };
  const auto pages = writeReport(dir.path(), 10);
  init("Aging");
  // Viewing is asked for here, but a run split into several files switches it off, so DORUN is 0
  // afterwards.
  pdf.SetViewAfter(1, 1, "");
  ASSERT_EQ(pdf.Generate(pages, 1, 3, 1), 1);
  EXPECT_EQ(pdf.DORUN, 0);
  EXPECT_EQ(opened, 0);
  ASSERT_EQ(pdf.GENFILENAMELIST.size(), 10u);
  for (int k = 1; k <= 10; ++k) {
    char name[32];
    // The number is as wide as the count of files needs: ten files take two digits, from Aging_01
    // to Aging_10.
    std::snprintf(name, sizeof name, "Aging_%02d.pdf", k);
    const std::string file = dir / name;
    EXPECT_EQ(pdf.GENFILENAMELIST[k - 1], file);
    EXPECT_EQ(pdfPageCount(file), 1);
    EXPECT_NE(pdfText(file).find("Page " + std::to_string(k)), std::string::npos);
  }
  // The page text counts within the current file, and each file holds one page here.
  EXPECT_EQ(pageTexts().back(), "Page 1 of 1");
  expectNoTemporaryFiles();

  // Two pages a file from five pages: three files, one digit; explicit names win.
  pdf.Kill();
  init("Aging");
  pdf.OUTFILENAMELIST = {dir / "first.pdf", dir / "second.pdf", dir / "third.pdf"};
  // The count comes from the list of names, before the run has any pages. A number beyond the list
  // gives an empty name.
  EXPECT_EQ(pdf.OutputFileCount(), 3);
  EXPECT_EQ(pdf.OutputFileName(4), "");
  ASSERT_EQ(pdf.Generate(std::vector<std::string>(pages.begin(), pages.begin() + 5), 0, 0, 2), 1);
  EXPECT_EQ(pdfPageCount(dir / "first.pdf"), 2);
  EXPECT_EQ(pdfPageCount(dir / "third.pdf"), 1);
  EXPECT_NE(pdfText(dir / "third.pdf").find("Page 5"), std::string::npos);
}

TEST_F(Generate, CancelAskedAndDeclinedGoesOnWithTheNextPageConfirmedItEndsTheRun) {
  const auto pages = writeReport(dir.path(), 4);
  int polls = 0;
  std::vector<std::pair<std::string, std::string>> asked;
  // The button reads as pressed at the second and the fourth poll. The first press is declined and
  // the run goes on; the second is confirmed, so pages 1 to 3 are announced and page 4 never is.
  pdf.hooks->cancelPressed = [&] { ++polls; return polls == 2 || polls == 4; };
  pdf.hooks->askYesNo = [&](std::string_view text, std::string_view caption, bool noIsDefault) {
    EXPECT_TRUE(noIsDefault);
    asked.emplace_back(text, caption);
    return asked.size() == 2;  // No the first time, Yes the second
  };
  init("cancelled");
  EXPECT_EQ(pdf.Generate(pages, 1, 1, 0), 0);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(std::string("Do you wish to Cancel the PDF Generation?"), std::string("Cancel PDF?")));
  EXPECT_EQ(pageTexts(), (std::vector<std::string>{"Page 1 of 4", "Page 2 of 4", "Page 3 of 4"}));
  EXPECT_FALSE(EXISTS(dir / "cancelled.pdf"));
  EXPECT_TRUE(pdf.GENFILENAMELIST.empty());
  EXPECT_FALSE(shown.back().open);
  expectNoTemporaryFiles();  // not even the chunks of the cancelled file
}

TEST_F(Generate, FailuresWriteNothingAndAnswerZero) {
  auto pages = writeReport(dir.path(), 3);
  init("failed");
  EXPECT_EQ(pdf.Generate({}, 1, 0, 0), 0);
  EXPECT_TRUE(shown.empty());  // no window for no pages

  // A page file that cannot be read: the PDF would be short of a page.
  std::ofstream(pages[1], std::ios::trunc) << "damaged";
  // One damaged page fails the whole run, although the other two can still be read.
  EXPECT_EQ(pdf.Generate(pages, 1, 0, 0), 0);
  EXPECT_FALSE(EXISTS(dir / "failed.pdf"));
  expectNoTemporaryFiles();

  // A target that cannot be written.
  pages = writeReport(dir.path(), 3);
  pdf.Kill();
  init(dir / "no-such-folder/out.pdf");
  EXPECT_EQ(pdf.Generate(pages, 1, 0, 0), 0);
  EXPECT_TRUE(pdf.GENFILENAMELIST.empty());
  expectNoTemporaryFiles();

  // No file name at all.
  pdf.Kill();
  // Initialising succeeds even with an empty name; it is Generate that refuses to run.
  init("");
  EXPECT_EQ(pdf.FILENAME.str(), "");
  EXPECT_EQ(pdf.Generate(pages, 1, 0, 0), 0);
}

TEST_F(Generate, AWrittenFileOpensWithTheChosenProgram) {
  std::vector<std::pair<std::string, std::string>> opened;
  pdf.hooks->openDocument = [&](const std::string& file, const std::string& program, Long) {
    opened.emplace_back(file, program);
    return 33;
  };
  const auto pages = writeReport(dir.path(), 1);
  init("viewed");
  pdf.SetViewAfter(1, 0, " okular ");
  ASSERT_EQ(pdf.Generate(pages, 1, 0, 0), 1);
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>>{{dir / "viewed.pdf", "okular"}}));
}

// ---- the object's settings ------------------------------------------------------------------

TEST(PdfReportSettings, FileNamesAreCompletedFromTheWorkFolder) {
  ScratchFolder dir;
  CurrentFolderSaver keep;
  // The case with a relative name is resolved against the current folder, so that must be the
  // scratch folder while the table runs.
  ASSERT_TRUE(SETPATH(dir.path()));
  struct Case {
    std::string folder, name, expected;
  };
  const std::vector<Case> cases = {
      {"/srv/data/", "Aging", "/srv/data/Aging.pdf"},
      {"/srv/data", "Aging.txt", "/srv/data/Aging.txt"},
      {"C:\\Data\\", "Aging", "/Data/Aging.pdf"},
      {"/srv/data", "/srv/co\\Invoice", "/srv/co/Invoice.pdf"},
      {"/srv/data", ".\\out\\Aging.prn", dir / "out/Aging.prn"},  // relative: kept as written
      {"", "Aging", tempFolder() + "/Aging.pdf"},                 // a blank folder is the temporary one
      {"/srv/data", "   ", ""},
  };
  for (const Case& c : cases) {
    PDFReportClass pdf;
    pdf.Init(0, 0, c.folder, c.name);
    EXPECT_EQ(pdf.FILENAME.str(), c.expected) << c.folder << " + " << c.name;
  }
  PDFReportClass pdf;
  pdf.InitForReport(crv::report::Orientation::Landscape, 0, "/a/", "first");
  pdf.InitForReport(crv::report::Orientation::Portrait, 0, "/b/", "second");  // already initialised
  EXPECT_EQ(pdf.FILENAME, "/a/first.pdf");
  EXPECT_EQ(pdf.ORIENTATION, 1u);
  pdf.Kill();
  EXPECT_EQ(pdf.DONEINIT, 0);
  EXPECT_EQ(pdf.FILENAME.str(), "");
}

TEST(PdfReportSettings, PaperDocumentInformationAndViewing) {
  PDFReportClass pdf;
  pdf.SetPaper(256, PDFUnits::MM, 0, 1, 210, 297);
  EXPECT_NEAR(pdf.PAPERWIDTH, 595.2756, 1e-4);
  EXPECT_NEAR(pdf.PAPERHEIGHT, 841.8898, 1e-4);
  EXPECT_EQ(pdf.ORIENTATION, 1u);
  pdf.SetPaper(256, PDFUnits::Thous, 1, 1, 8500, 14000);
  EXPECT_DOUBLE_EQ(pdf.PAPERHEIGHT, 1008);
  EXPECT_EQ(pdf.ORIENTATION, 0u);  // from the pages: upright
  // 7 is not an accepted unit, so the object ends up with code 0, no paper, and not with the one
  // set before.
  pdf.SetPaper(256, 7, 0, 0, 1, 1);
  EXPECT_EQ(pdf.PAPERCODE, 0);
  // A listed code brings its own size, so the 100 by 100 given here is ignored.
  pdf.SetPaper(9, PDFUnits::Points, 0, 0, 100, 100);
  EXPECT_DOUBLE_EQ(pdf.PAPERWIDTH, 595.276);
  EXPECT_DOUBLE_EQ(pdf.PAPERHEIGHT, 841.89);
  pdf.SetPaper(99, 0, 0, 0, 0, 0);  // in no row: the size stays
  EXPECT_DOUBLE_EQ(pdf.PAPERWIDTH, 595.276);
  // Code 0 clears the unit, the width and the orientation, whatever the other arguments say.
  pdf.SetPaper(0, PDFUnits::MM, 0, 1, 1, 1);
  EXPECT_EQ(pdf.PAPERUNITS, 0);
  EXPECT_EQ(pdf.PAPERWIDTH, 0);
  EXPECT_EQ(pdf.ORIENTATION, 0u);
  EXPECT_EQ(PDFPaperTable()[34].width, 498.898);  // row 35 is wider than high, as listed

  // The first argument decides whether the text is taken: 0 stores it without its outer blanks, 1
  // leaves the field as it was.
  pdf.SetDocumentInfo0(0, "  Aged Receivables  ");
  pdf.SetDocumentInfo3(1, "ignored");
  EXPECT_EQ(pdf.TITLE, "Aged Receivables");
  EXPECT_EQ(pdf.KEYWORDS.str(), "");

  // A program name is kept only when the first argument is set and the second is clear, and then
  // without its outer blanks.
  pdf.SetViewAfter(1, 1, "evince");
  EXPECT_EQ(pdf.RUNAPPNAME.str(), "");
  pdf.SetViewAfter(0, 0, "evince");
  EXPECT_EQ(pdf.RUNAPPNAME.str(), "");
  pdf.SetViewAfter(1, 0, " evince ");
  EXPECT_EQ(pdf.RUNAPPNAME, "evince");
  EXPECT_EQ(pdf.DORUN, 1);
}

}  // namespace
}  // namespace crv::ar
