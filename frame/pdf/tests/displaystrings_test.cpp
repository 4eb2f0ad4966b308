/*
 * Checks how the report texts are loaded into global variables: defaults without a file, installed
 * wording over them, and a fresh start on each load. Every test makes its own scratch folder
 * current and loads before it checks, so no test depends on what another left in those globals.
 */
#include "frame/pdf/displaystrings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "frame/pdf/tests/testsupport.h"
#include "platform/runtime/files.h"

namespace crv::ar {
namespace {

using testing::ScratchFolder;

// Binary mode keeps the line ends exactly as the test spells them. The stream closes on return, so
// the file is complete before a load reads it.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void loadAsEveryReportDoes() {
  LoadReportDisplayStrings(ReportDisplayStringsFile, "", ReportPreviewCaption, ReportPreviewQuestion);
}

TEST(ReportDisplayStrings, WithoutTheFileEveryTextTakesItsDefault) {
  ScratchFolder dir;
  // Declared after dir and therefore destroyed before it, while the scratch folder object still
  // exists; the order matters in each test here.
  CurrentFolderSaver keep;
  ASSERT_TRUE(SETPATH(dir.path()));
  LoadReportDisplayStrings(ReportDisplayStringsFile, "Aging", ReportPreviewCaption, ReportPreviewQuestion);

  EXPECT_EQ(ProgWinTitlePrvw, "Generating Report");
  EXPECT_EQ(ProgWinTitlePrnt, "Printing Report");
  EXPECT_EQ(ProgWinPctText, "% Completed");
  EXPECT_EQ(ProgWinRecText, "Records Read");
  // The one expected text that comes from the call's second argument.
  EXPECT_EQ(ProgWinUsrText, "Aging");
  EXPECT_EQ(PrinterDlgTitle, "Report Destination");
  EXPECT_EQ(AskPrvwDialogTitle, "Preview");
  EXPECT_EQ(AskPrvwDialogText, "Do you wish to PREVIEW this Report?");
  EXPECT_EQ(CancelAreYouSureTitle, "Question");
  EXPECT_EQ(CancelAreYouSureText, "Are you sure you want to CANCEL this Report?");
  EXPECT_EQ(CancelPrvwPartialTitle, "Question");
  EXPECT_EQ(CancelPrvwPartialText, "Report Cancellation Requested!||Preview Report generated so far?");
  EXPECT_EQ(NoDfltPrtrTitle, "WARNING!");
  EXPECT_EQ(NoDfltPrtrText,
            "Warning:  No DEFAULT Printer Driver Found!||Printing may not occur correctly (or at all)|without a "
            "Default printer assigned.||Use CONTROL PANEL (PRINTERS) to set a|printer as your Default.||Continue "
            "with report anyway?");
  EXPECT_EQ(NothingToPrvwTitle, "NOTE...");
  EXPECT_EQ(NothingToPrvwText, "Nothing to Preview.");
  EXPECT_EQ(NothingToPrntTitle, "NOTE...");
  EXPECT_EQ(NothingToPrntText, "Nothing to Print.");
  EXPECT_EQ(AsciiOutTitle, "Save to what Filename?");
  EXPECT_EQ(AsciiOutMasks, "Text|*.TXT|All Files|*.*");
  EXPECT_EQ(DynLblErrTitle, "Problem!");
  EXPECT_EQ(DynLblErrText1, "Sorry!||");
  EXPECT_EQ(DynLblErrText2, "||Does not support paper type:");
  EXPECT_EQ(ButtonYesNoCancel, "&Yes|&No|&Cancel");
  EXPECT_EQ(ButtonYesNo, "&Yes|&No");
  EXPECT_EQ(ButtonYes, "&Yes");
  EXPECT_EQ(ButtonYesNoIgnore, "&Yes|&No|&Ignore");
  EXPECT_EQ(ButtonOk, "&Ok");
}

TEST(ReportDisplayStrings, InstalledWordingOverridesAbsentKeysDefaultAndEmptyKeysStayEmpty) {
  ScratchFolder dir;
  CurrentFolderSaver keep;
  ASSERT_TRUE(SETPATH(dir.path()));
  // 300 characters is longer than each of the three texts it is written to, so each check below
  // shows where that text is cut.
  const std::string longText(300, 'x');
  // The first section holds a known key that must be ignored. The right section's name and its
  // first key are in lower case, which shows that case does not matter when they are looked up.
  writeFile(dir / "CPCSRPTS.INI",
            "[Other]\r\nProgWinTitlePrvw=Wrong section\r\n"
            "[display strings 2.0]\r\n"
            "progwintitleprvw=Report wird erstellt\r\n"
            "ProgWinPctText=\r\n"
            "AskPrvwDialogTitle=Vorschau\r\n"
            "ButtonOk=\r\n"
            "CancelAreYouSureText=" + longText + "\r\n"
            "CancelPrvwPartialText=" + longText + "\r\n"
            "NoDfltPrtrText=" + longText + "\r\n");
  loadAsEveryReportDoes();

  EXPECT_EQ(ProgWinTitlePrvw, "Report wird erstellt");
  EXPECT_EQ(ProgWinPctText.str(), "");  // present and empty: not the default
  EXPECT_EQ(ButtonOk.str(), "");
  EXPECT_EQ(AskPrvwDialogTitle, "Vorschau");
  EXPECT_EQ(ProgWinTitlePrnt, "Printing Report");  // absent: the default
  EXPECT_EQ(AskPrvwDialogText, "Do you wish to PREVIEW this Report?");
  // The same 300 characters come back as 63, 127 and 254, the room each variable has. Resizing one
  // of them means changing its number here.
  EXPECT_EQ(CancelAreYouSureText.str(), std::string(63, 'x'));
  EXPECT_EQ(CancelPrvwPartialText.str(), std::string(127, 'x'));
  EXPECT_EQ(NoDfltPrtrText.str(), std::string(254, 'x'));
}

TEST(ReportDisplayStrings, ABlankFileNameReadsWinIniAndEveryLoadStartsAfresh) {
  ScratchFolder dir;
  CurrentFolderSaver keep;
  ASSERT_TRUE(SETPATH(dir.path()));
  // Plain \n line ends here, where the test above uses \r\n; both have to be read.
  writeFile(dir / "WIN.INI", "[DISPLAY STRINGS 2.0]\nButtonYesNo=&Ja|&Nein\n");

  // Three spaces count as no file name, so the wording must come from the WIN.INI just written to
  // the current folder.
  LoadReportDisplayStrings("   ", "", "Preview", "Do you wish to PREVIEW this Report?");
  EXPECT_EQ(ButtonYesNo, "&Ja|&Nein");

  // A report replaces the nothing-printed texts for its own run; the next report that
  // starts sees them loaded again.
  NothingToPrvwTitle = "Nothing to Print...";
  NothingToPrvwText = "Your Limits have excluded all 12 records!";
  loadAsEveryReportDoes();
  // WIN.INI is still in the folder, but this load names another file, which is absent. The default
  // must therefore replace the German buttons as well as the two texts set by hand.
  EXPECT_EQ(ButtonYesNo, "&Yes|&No");
  EXPECT_EQ(NothingToPrvwTitle, "NOTE...");
  EXPECT_EQ(NothingToPrvwText, "Nothing to Preview.");
}

}  // namespace
}  // namespace crv::ar
