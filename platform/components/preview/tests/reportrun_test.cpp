// The report run through the script driver: the progress window reads rows on its timer, a
// user cancels (or not), and the pages reach the output, or "Nothing to Print..." shows.
#include "platform/components/preview/reportrun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report/pagefile.h"
#include "platform/runtime/files.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ui;
using namespace crv::preview;

// Rows 1 … rows; each prints one band a quarter of the detail area high, so four rows fill a
// page. The area sits half an inch inside the sheet, where a printer reaches.
struct Numbers : ReportRunFrame {
  report::Report rpt;
  report::Id line = 0;
  int rows = 0, at = 0;
  Str<20> text;
  std::vector<int> taken;

  explicit Numbers(int n) : ReportRunFrame("PrintNumbers", rpt), rows(n) {
    // The area is 10000 high and a band 2500, hence four bands to a page; the page counts expected
    // below rest on these two numbers.
    rpt.setDetailArea({500, 500, 7500, 10000});
    line = rpt.addDetail("?LINE", 2500);
    rpt.addString(line, "?TEXT", {500, 100, 3000, 200}, "", report::bind(text));
    primaryTableName = "Numbers";
  }
  bool OpenView() override {
    at = 0;
    return true;
  }
  bool ReadNext() override {
    // The end of the rows is told by the error code together with false. With no rows this happens
    // on the first call, which is how the empty runs below come about.
    if (at == rows) {
      setError(Err::RecordNotAvailable);
      return false;
    }
    ++at;
    return true;
  }
  void TakeRecord() override {
    taken.push_back(at);
    text = "Row " + std::to_string(at);
    Print(line);
  }
};

class ReportRun : public ::testing::Test {
 protected:
  // Replaces the output service with one that just records what it is given. The files are looked
  // for inside the callback because the run removes them when it ends.
  void SetUp() override {
    ReportRunServices s;
    s.output = [this](ReportRunFrame& run, const std::vector<std::string>& pages) {
      output.push_back(pages);
      preview.push_back(run.preview);
      for (const auto& p : pages) EXPECT_TRUE(EXISTS(p)) << p;
    };
    setReportRunServices(s);
  }
  // The output callback holds this fixture's address, so it must not stay registered after the
  // test.
  void TearDown() override { setReportRunServices({}); }

  // One entry for each run that handed pages on; the entry at the same index in preview tells
  // whether that run was a preview.
  std::vector<std::vector<std::string>> output;
  std::vector<bool> preview;
};

TEST_F(ReportRun, ReadsEveryRowAndHandsAllPagesOnThenRemovesThem) {
  std::vector<std::string> pages;
  {
    Numbers r(10);
    r.recordsToProcess = 10;
    r.recordsPerCycle = 4;
    Script s;
    // One row has been read when the window opens, 1 of 10. A tick then handles four rows and
    // reads ahead, giving 5 of 10; two more ticks bring the tenth row and the end.
    s.expectWindow("Generating Report")
        .expectText("?PROGRESS:PCTTEXT", " 10% Completed")
        .expect("?PROGRESS:THERMOMETER", PROP::Progress, 10)
        .tick()
        .expectText("?PROGRESS:PCTTEXT", " 50% Completed")
        .tick(2);
    int response = 0;
    runWithScript(s, [&] { response = r.Run(); });
    EXPECT_EQ(response, 1);
    EXPECT_TRUE(r.completed());
    EXPECT_EQ(r.percent(), 100);
    EXPECT_EQ(r.taken.size(), 10u);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0].size(), 3u) << "ten quarter-page rows make three pages";
    EXPECT_TRUE(preview[0]);
    pages = output[0];
  }
  report::finishPageFileRemovals();  // they go on a thread of their own
  for (const auto& p : pages) EXPECT_FALSE(EXISTS(p)) << "removed when the run ends";
}

// Each case has twelve rows, cancels after the third tick and gives the listed answers. Page
// counts alone cannot tell a stopped run from a full one: nine rows have started a third page and
// twelve fill it, so both hand on three. completed() and the number of rows taken make the
// difference.
TEST_F(ReportRun, CancelQuestions) {
  struct Case {
    const char* name;
    bool preview;
    // Button numbers, counted from 1 in the order of the message's buttons: 1 is Yes, 2 is No, 3
    // is Ignore.
    std::vector<int> answers;  // to the cancel question, then the partial-preview question
    bool esc;
    int pagesOut;  // pages handed to the output; -1: none
    bool goesOn;
  };
  const std::vector<Case> cases = {
      {"No goes on", true, {2}, false, 3, true},
      {"Yes, preview so far", true, {1, 1}, false, 3, false},
      {"Yes, no preview", true, {1, 2}, false, -1, false},
      {"Yes, Ignore goes on a row a tick", true, {1, 3}, false, 3, true},
      {"print: the pages so far print", false, {1}, false, 3, false},
      {"print after Esc: nothing prints", false, {1}, true, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output.clear();
    Numbers r(12);
    r.preview = c.preview;
    r.recordsPerCycle = 3;
    Script s;
    s.expectWindow(c.preview ? "Generating Report" : "Printing Report").tick(3);  // nine rows: two pages and the start of a third
    if (c.esc)
      s.key(KEY::Esc);
    else
      s.press("?PROGRESS:CANCEL");
    s.expectMessage("Are you sure you want to CANCEL this Report?", "Question", ICON::Question)
        .withButtons("&Yes|&No")
        .answer(c.answers[0]);
    // A No to the first question and a printing run bring up no second one.
    if (c.answers.size() > 1) {
      s.expectMessage("Report Cancellation Requested!||Preview Report generated so far?", "Question", ICON::Question)
          .withButtons("&Yes|&No|&Ignore")
          .answer(c.answers[1]);
    }
    runWithScript(s, [&] { r.Run(); });
    EXPECT_EQ(r.completed(), c.goesOn);
    if (c.goesOn) {
      EXPECT_EQ(r.taken.size(), 12u);
    }
    if (c.pagesOut < 0) {
      EXPECT_TRUE(output.empty());
    } else {
      ASSERT_EQ(output.size(), 1u);
      EXPECT_EQ(static_cast<int>(output[0].size()), c.pagesOut);
    }
  }
}

// With no rows there is no progress window to expect, just the message, whose title and text
// depend on preview. The output service is not called in either run.
TEST_F(ReportRun, NothingToPrintQuotesTheCountedTableInPreviewAndTheTextWhenPrinting) {
  {
    Numbers r(0);
    Script s;
    s.expectMessage("The primary file has no records!", "Nothing to Print...", ICON::Exclamation).withButtons("&Ok").answer(1);
    runWithScript(s, [&] { r.Run(); });
    EXPECT_FALSE(r.reportOpened());
  }
  {
    Numbers r(0);
    r.preview = false;
    Script s;
    s.expectMessage("Nothing to Print.", "NOTE...", ICON::Exclamation).answer(1);
    runWithScript(s, [&] { r.Run(); });
  }
  EXPECT_TRUE(output.empty());
  EXPECT_EQ(nothingToPreviewText(1), "Your Limits have excluded the one record!");
  EXPECT_EQ(nothingToPreviewText(2), "Your Limits have excluded both records!");
  EXPECT_EQ(nothingToPreviewText(7), "Your Limits have excluded all 7 records!");
}

TEST_F(ReportRun, ServicesGiveTheTextsAndNameThePagesFromTheFirstRow) {
  // Starts from the services set by SetUp, so the recording output stays in place.
  ReportRunServices s = reportRunServices();
  int asked = 0;
  std::vector<std::string> named;
  s.texts = [] {
    ReportRunTexts t;
    t.titlePreview = "Building";
    t.percentText = " pct";
    t.userText = "for Pat";
    return t;
  };
  s.pageNamer = [&]() -> report::ReportRun::PageNamer {
    ++asked;
    // The namer keeps a reference to named, which therefore has to live longer than the run.
    return [&named](int page) {
      named.push_back(uniqueTempName("named" + std::to_string(page) + "-", "page"));
      return named.back();
    };
  };
  setReportRunServices(s);
  Numbers r(5);
  r.recordsToProcess = 5;
  Script sc;
  sc.expectWindow("Building").expectText("?PROGRESS:USERSTRING", "for Pat").expectText("?PROGRESS:PCTTEXT", " 20 pct");
  runWithScript(sc, [&] { r.Run(); });
  EXPECT_EQ(asked, 1) << "asked once: it answered a namer";
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(output[0], named);
}

TEST_F(ReportRun, SilentRunAsksNothingAndHandsItsPagesOn) {
  Numbers r(6);
  // silent wins over preview, which is left at its default of true: the output call still sees
  // preview as false.
  r.silent = true;
  Script s;  // nothing on the screen but the progress window, which ticks by itself
  runWithScript(s, [&] { r.Run(); });
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(output[0].size(), 2u);
  EXPECT_FALSE(preview[0]);

  output.clear();
  Numbers none(0);
  none.silent = true;
  runWithScript(s, [&] { none.Run(); });
  EXPECT_TRUE(output.empty()) << "and no message without pages";
}

TEST_F(ReportRun, ReadabilityBarsColourBandsInGroupsOfThree) {
  Numbers r(1);
  std::vector<bool> filled;
  struct Bars : Numbers {
    std::vector<bool>* filled;
    Bars(std::vector<bool>* f) : Numbers(1), filled(f) {}
    // Does not call the base method: the single row prints eight bands, so the grouping shows
    // within one row.
    void TakeRecord() override {
      SetBars(true, 0x00FF00);
      for (int i = 0; i < 8; ++i) {
        Print(line);
        filled->push_back(rpt.band(line).fill.has_value());
      }
    }
  } bars(&filled);
  Script s;
  runWithScript(s, [&] { bars.Run(); });
  // Filled and plain bands alternate in threes, starting filled. Four bands fill a page, so the
  // plain group of bands four to six crosses the page break without starting anew.
  EXPECT_EQ(filled, (std::vector<bool>{true, true, true, false, false, false, true, true}));
  EXPECT_EQ(*bars.rpt.band(bars.line).fill, 0x00FF00u) << "green either way round";
}

TEST_F(ReportRun, TheProgressLineShowsThePercentTheRowsReadOrNothing) {
  struct Case {
    ProgressLine line;
    const char *first, *later;  // after the first row, after the first tick
  };
  // Hidden leaves the text without a number and hides the control, yet the thermometer still goes
  // from 10 to 50.
  const Case cases[] = {{ProgressLine::Percent, " 10% Completed", " 50% Completed"},
                        {ProgressLine::RecordsRead, "1  Records Read", "5  Records Read"},
                        {ProgressLine::Hidden, "% Completed", "% Completed"}};
  for (const Case& c : cases) {
    Numbers r(10);
    r.recordsToProcess = 10;
    r.recordsPerCycle = 4;
    r.progressLine = c.line;
    Script s;
    s.expectWindow("Generating Report")
        .expect("?PROGRESS:PCTTEXT", PROP::Hide, c.line == ProgressLine::Hidden ? 1 : 0)
        .expectText("?PROGRESS:PCTTEXT", c.first)
        .expect("?PROGRESS:THERMOMETER", PROP::Progress, 10)
        .tick()
        .expectText("?PROGRESS:PCTTEXT", c.later)
        .expect("?PROGRESS:THERMOMETER", PROP::Progress, 50)
        .tick(2);
    runWithScript(s, [&] { r.Run(); });
    EXPECT_TRUE(r.completed());
    EXPECT_EQ(r.rowsRead(), 10);
  }
}

TEST_F(ReportRun, AReportsOwnPassStartsTheThermometerAgainUnderItsCaption) {
  // The first row starts a pass of 8 units under a caption of its own; each later row
  // advances it by 2.
  struct Passes : Numbers {
    Passes() : Numbers(4) {}
    void TakeRecord() override {
      Numbers::TakeRecord();
      if (at == 1) RestartProgress(8, "Second Pass");
      else Advance(2);
    }
  } r;
  r.recordsToProcess = 4;
  r.recordsPerCycle = 1;
  Script s;
  // A tick takes the row in hand and then reads the next. The window opens with row 1 read, 1 of
  // 4. The first tick takes it, which restarts the count, and reads row 2: 1 of 8, cut to 12
  // percent. The second adds 2 for row 2 and 1 for reading row 3: 4 of 8.
  s.expectWindow("Generating Report")
      .expectText("?PROGRESS:PCTTEXT", " 25% Completed")
      .tick()
      .expectWindow("Second Pass")
      .expectText("?PROGRESS:PCTTEXT", " 12% Completed")  // the second row read: 1 of 8
      .expect("?PROGRESS:THERMOMETER", PROP::Progress, 12)
      .tick()
      .expectText("?PROGRESS:PCTTEXT", " 50% Completed")  // 2 advanced + the third row
      .tick(2);
  runWithScript(s, [&] { r.Run(); });
  EXPECT_TRUE(r.completed());
}

}  // namespace
