/*
 * Follows a report from its page files to a PDF that is mailed or saved where the user chooses. An
 * e-mail run makes the file without a dialog and hands it to the mailer, while a PDF request asks
 * for a place and may ask about viewing. Hooks record what was sent, asked and opened.
 * MakeReportPDF answers true when the PDF was made; a failed or cancelled run must leave no file
 * at the target, not even an older one.
 */
#include "frame/pdf/reportpdf.h"

#include <gtest/gtest.h>

#include <fstream>

#include "frame/pdf/tests/testsupport.h"
#include "platform/runtime/files.h"

namespace crv::ar {
namespace {

using namespace crv::ar::testing;

// The mailer hook receives views, which own no text, so the values are copied here and can be
// compared after the call.
struct Sent {
  int mode;
  std::string pdf, address, name, subject, text;
};

class ReportPDF : public ::testing::Test {
 protected:
  void SetUp() override {
    pages = writeReport(dir.path(), 2);
    pdfFileName = dir / "Aging.pdf";
    request.emailAddress = "ap@example.com";
    request.emailName = "Accounts Payable";
    request.emailSubject = "Aged receivables";
    request.emailText = "Attached.";
    pdf.hooks = ReportOutputHooks{};
    pdf.hooks->pdfEmailer = [this](int mode, std::string_view file, std::string_view address, std::string_view name,
                                   std::string_view subject, std::string_view text) {
      sent.push_back({mode, std::string(file), std::string(address), std::string(name), std::string(subject),
                      std::string(text)});
      return 0;
    };
    pdf.hooks->askYesNo = [this](std::string_view text, std::string_view caption, bool) {
      // One answer serves both the cancel question and the one about viewing. It is No unless a
      // test changes it.
      asked.emplace_back(text, caption);
      return answerYes;
    };
  }

  ScratchFolder dir;
  std::vector<std::string> pages;
  PDFReportClass pdf;
  Str<260> pdfFileName;
  Byte pdfRequest = 0;
  ReportPDFRequest request;
  std::vector<Sent> sent;
  std::vector<std::pair<std::string, std::string>> asked;
  bool answerYes = false;
};

TEST_F(ReportPDF, AnEmailRunMakesThePdfWithoutADialogAndSendsIt) {
  pdf.hooks->chooseFile = [](std::string_view, std::string&, std::string_view) -> bool {
    ADD_FAILURE() << "no dialog when e-mailing";
    return false;
  };
  // The 1 asks for e-mail. pdfRequest goes in as 0 and comes back as 1.
  EXPECT_TRUE(MakeReportPDF(pdf, pages, pdfFileName, pdfRequest, 1, request));
  EXPECT_EQ(pdfRequest, 1);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(pdfPageCount(pdfFileName.str()), 2);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].mode, 2);
  EXPECT_EQ(sent[0].pdf, pdfFileName.str());
  EXPECT_EQ(sent[0].address, "ap@example.com");
  EXPECT_EQ(sent[0].name, "Accounts Payable");
  EXPECT_EQ(sent[0].subject, "Aged receivables");
  EXPECT_EQ(sent[0].text, "Attached.");
  EXPECT_EQ(pdf.DONEINIT, 0);  // the object is ready for the next run
}

TEST_F(ReportPDF, AFailedOrCancelledPdfIsNeverEmailedAndNoStalePdfIsLeft) {
  // An older file lies at the target. If a failed run left it there, last month's report could be
  // taken for the new one.
  std::ofstream(pdfFileName.str()) << "%PDF-1.4 last month's report";
  std::ofstream(pages[1], std::ios::trunc) << "damaged";
  EXPECT_FALSE(MakeReportPDF(pdf, pages, pdfFileName, pdfRequest, 1, request));
  EXPECT_FALSE(EXISTS(pdfFileName.str()));
  EXPECT_TRUE(sent.empty());

  pages = writeReport(dir.path(), 2);
  std::ofstream(pdfFileName.str()) << "%PDF-1.4 last month's report";
  pdf.hooks->cancelPressed = [] { return true; };
  answerYes = true;
  EXPECT_FALSE(MakeReportPDF(pdf, pages, pdfFileName, pdfRequest, 1, request));
  EXPECT_FALSE(EXISTS(pdfFileName.str()));
  EXPECT_TRUE(sent.empty());
  // Only the cancel question was asked, since an e-mail run does not ask about viewing.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].second, "Cancel PDF?");
}

TEST_F(ReportPDF, ThePdfButtonAsksWhereAndWhetherToViewIt) {
  std::vector<std::string> opened;
  pdf.hooks->openDocument = [&](const std::string& file, const std::string&, Long) {
    opened.push_back(file);
    return 42;
  };
  const std::string chosen = dir / "Chosen.pdf";
  std::string proposed;
  pdf.hooks->chooseFile = [&](std::string_view title, std::string& file, std::string_view filter) {
    EXPECT_EQ(title, "PDF File Name and Location");
    EXPECT_EQ(filter, "PDF Files|*.pdf|All Files|*.*");
    // The name travels both ways: it comes in as the proposal and goes back as the choice, which
    // then replaces pdfFileName.
    proposed = file;
    file = chosen;
    return true;
  };
  pdfRequest = 1;
  answerYes = true;
  EXPECT_TRUE(MakeReportPDF(pdf, pages, pdfFileName, pdfRequest, 0, request));
  EXPECT_EQ(proposed, dir / "Aging.pdf");
  EXPECT_EQ(pdfFileName, chosen);
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{
                       {"Do you wish to view the PDF file when it is created?", "View PDF?"}}));
  EXPECT_EQ(opened, std::vector<std::string>{chosen});
  EXPECT_EQ(pdfPageCount(chosen), 2);
  EXPECT_TRUE(sent.empty());

  // A report that never asks to view never opens.
  asked.clear();
  request.askToView = false;
  EXPECT_TRUE(MakeReportPDF(pdf, pages, pdfFileName, pdfRequest, 0, request));
  EXPECT_TRUE(asked.empty());
  // Still the one call from the first run, because this list was not cleared.
  EXPECT_EQ(opened.size(), 1u);

  // Cancelling the dialog clears the request and makes nothing.
  pdf.hooks->chooseFile = [](std::string_view, std::string&, std::string_view) { return false; };
  // The file of the run before is removed first, so finding none afterwards shows that nothing was
  // made.
  REMOVE(chosen);
  EXPECT_FALSE(MakeReportPDF(pdf, pages, pdfFileName, pdfRequest, 0, request));
  EXPECT_EQ(pdfRequest, 0);
  EXPECT_FALSE(EXISTS(chosen));
}

TEST_F(ReportPDF, NothingIsMadeWithoutARequestOrWithoutPages) {
  // Neither kind of request is set here; the next call asks for e-mail but brings no pages.
  EXPECT_FALSE(MakeReportPDF(pdf, pages, pdfFileName, pdfRequest, 0, request));
  EXPECT_FALSE(MakeReportPDF(pdf, {}, pdfFileName, pdfRequest, 1, request));
  EXPECT_FALSE(EXISTS(pdfFileName.str()));
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace crv::ar
