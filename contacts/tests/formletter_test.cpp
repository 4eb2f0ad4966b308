// Form letters as a user prints them: a letter template written in its window with merge
// fields and half-inch margins, then printed to PDF from the activity form's Letter button;
// the PDF read back with pdftotext shows the contact's values where the fields stood, in
// the margins the template keeps. A group prints one letter per member that can be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "contacts/contactprocedures.h"
#include "contacts/messages.h"
#include "frame/reportrun.h"
#include "platform/abc/exports.h"
#include "platform/db/rows.h"
#include "platform/report/pagecheck.h"
#include "platform/report/tests/shellrun.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmgrpmem.h"
#include "platform/suite/crvdata/cm/cmletter.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace cmformlettertest {
namespace {

using namespace crv;
using namespace crv::ui;
using report::testkit::run;

// The PDF's text with runs of blanks read as one.
std::string pdfText(const std::string& pdf) {
  return std::regex_replace(run("pdftotext '" + pdf + "' -"), std::regex(" +"), " ");
}
int pdfPages(const std::string& pdf) {
  std::smatch m;
  const std::string info = run("pdfinfo '" + pdf + "'");
  return std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")) ? std::stoi(m[1]) : -1;
}

class FormLetters : public ::testing::Test {
 protected:
  void SetUp() override {
    TestCompany::add(USERFILE, [] {
      USR.UserID = "ABC";
      USR.FirstName = "Anne";
      USR.LastName = "Baker";
    });
    USERID = "ABC";
    ar::installModuleReportRun();
    UNIVERSALREPORT = 1;  // the run makes its PDF without a preview
    // Every letter page is checked: a merged field and the punctuation after it print as one
    // word, and no margin puts text where a printer cannot reach.
    pageCheckWasOn_ = report::pageCheckEnabled();
    report::setPageCheck(true);
  }
  void TearDown() override {
    report::setPageCheck(pageCheckWasOn_);
    UNIVERSALREPORT = 0;
  }
  bool pageCheckWasOn_ = false;

  Long addContact(const std::string& name, const std::string& first, const std::string& last) {
    TestCompany::add(CMMASTER, [&] {
      CMM.Name = name;
      CMM.Contact = first + " " + last;
      CMM.ContactFirstName = first;
      CMM.ContactLastName = last;
      CMM.Salutation = "Ms.";
    });
    return CMM.RecordID;
  }

  // The letter the last print handed on in PDFFILENAME: ABC's own file, never the data folder's.
  std::string handedLetter() const {
    const std::filesystem::path pdf(PDFFILENAME.clip());
    EXPECT_EQ(pdf.filename(), "Letter.pdf");
    EXPECT_EQ(pdf.parent_path().parent_path(), std::filesystem::path(company->file("ABC")));
    EXPECT_FALSE(std::filesystem::exists(company->file("Letter.pdf")));
    return pdf.string();
  }

  std::unique_ptr<TestCompany> company = std::make_unique<TestCompany>("formletters");
};

// The body as the browser's letter editor writes it: runs of formatting in groups, a typed
// brace escaped, merge fields put in at the caret between the runs.
constexpr const char* kBody =
    R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset0 Calibri;}{\f1\fnil\fcharset0 Arial;}}{\colortbl ;}\viewkind4\uc1\f0\fs22)"
    "\r\n"
    R"(\pard\ql {\f1\fs24 Dear }\{Salutation\}{\f1\fs24  }\{Contact Last Name\}{\f1\fs24 , }\{Contact First Name\}{\f1\fs24 :}\par)"
    "\r\n"
    R"(\pard\ql {\f1\fs24 We thank }{\f1\fs24\b \{Company Name\}}{\f1\fs24  for its order.}\line Kind regards,\par)"
    "\r\n"
    R"(\pard\ql \{User Name\}{\f1\fs24  \{Unknown Field\}}\par)"
    "\r\n}";

TEST_F(FormLetters, ALetterSavedInItsWindowPrintsMergedFromTheActivityFormInItsMargins) {
  addContact("Harbor {Roofing} & Co", "Jo", "");
  abc::StandInProcedure browse(CRV_PROCEDURE_AS(cm::BrowseCMLetter, "BrowseCMLetter"));
  abc::StandInProcedure print(CRV_PROCEDURE_AS(cm::PrintFormLetter, "PrintFormLetter"));

  GLOBALREQUEST = 0;
  Script make;
  make.expectWindow("Messages")
      .press("?INSERT:3")
      .expectWindow("Message Type")
      .press("?Letter")
      .expectWindow("Adding a Letter")
      .type("?CML:Title", "Thank you")
      .type("?CML:Text", kBody)
      .press("?Margins")
      .expectWindow("Set Margins for Printed Letter")
      .type("?CML:TopMargin", "0.5")
      .type("?CML:LeftMargin", "0.5")
      .press("?OK")
      .expectWindow("Adding a Letter")
      .press("?OK")
      .expectWindow("Messages")
      .closeWindow();
  runWithScript(make, [] { cm::BrowseCMLetter(); });
  ASSERT_EQ(company->count("CMLETTER"), 1);

  Script s;
  s.expectWindow("Contacts / Activities")
      .press("?INSERT")
      .expectWindow("Adding an Activity")
      .type("?CMA:Heading", "Order")
      .press("?LETTER")
      .expectWindow("Messages")
      .expectRows("?BROWSE:1", 1)
      .pickRow("?BROWSE:1", "Thank you")
      .press("?SELECT:2")
      .expectWindow("Adding an Activity")
      .expectText("?CMA:Body", "Sent Letter: Thank you")
      .press("?OK")
      .expectWindow("Contacts / Activities")
      .press("?CLOSE");
  runWithScript(s, [] { cm::BrowseCMMasterAct(); });

  const std::string pdf = handedLetter();
  ASSERT_EQ(pdfPages(pdf), 1);
  const std::string text = pdfText(pdf);
  // The salutation merged; the blank last name went with the blank before it.
  EXPECT_NE(text.find("Dear Ms., Jo:"), std::string::npos) << text;
  // A value's braces print as typed; the letter's own closing braces are kept, so the text
  // after the last field prints too.
  EXPECT_NE(text.find("We thank Harbor {Roofing} & Co for its order."), std::string::npos) << text;
  EXPECT_NE(text.find("Kind regards,"), std::string::npos) << text;
  EXPECT_NE(text.find("Anne Baker {Unknown Field}"), std::string::npos) << text;
  EXPECT_EQ(text.find("Salutation"), std::string::npos) << text;
  // The company's name is set in bold, as the template has it.
  EXPECT_NE(run("pdffonts '" + pdf + "'").find("Bold"), std::string::npos);

  // Half an inch from the left and top edges: 36 points.
  const std::string box = run("pdftotext -bbox '" + pdf + "' -");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(box, m, std::regex(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>Dear<)re"))) << box;
  EXPECT_NEAR(std::stod(m[1]), 36.0, 1.5);
  EXPECT_NEAR(std::stod(m[2]), 36.0, 4.0);

  // The soft line break was saved as a paragraph end.
  CMLETTER_Rec letter;
  ASSERT_TRUE(db::first(letter, &CMLETTER_Rec::KEYLETTERID, [](CMLETTER_Rec&) {}, [](const CMLETTER_Rec&) { return true; }));
  EXPECT_EQ(letter.Text.view().find("\\line"), std::string::npos);
  EXPECT_EQ(company->count("CMACT", "\"Body\" LIKE '%Sent Letter: Thank you%'"), 1);
}

TEST_F(FormLetters, AGroupPrintsOneLetterPerReadableMemberEachOnItsOwnPage) {
  TestCompany::add(CMLETTER, [] {
    CML.Title = "Notice";
    CML.Type = "L";
    CML.SourceFile = "Contacts";
    CML.TopMargin = 1;
    CML.LeftMargin = 1;
    CML.RightMargin = 1;
    CML.BottomMargin = 1;
    CML.Text = R"({\rtf1 Hello \{Company Name\}\line Goodbye\par})";
  });
  const Long letterId = CML.LetterID;
  TestCompany::add(CMLETTER, [] {
    CML.Title = "Other";
    CML.Type = "L";
    CML.SourceFile = "Contacts";
    CML.Text = R"({\rtf1 Not this one\par})";
  });
  const Long first = addContact("Oak Builders", "Ann", "Oak");
  const Long last = addContact("Elm Paving", "Cy", "Elm");

  GLOGroupQue.FREE();
  for (Long id : {first, Long(99999), last}) {
    GGQ = GroupMemberEntry{};
    GGQ.EntityID = id;
    GGQ.EntityType = "CMMaster";
    GLOGroupQue.ADD();
  }
  ReportFilter = "";
  cm::SourceFile = "CMMaster";
  DECIMALVARIABLE = Decimal(letterId);
  Script run;
  runWithScript(run, [] { cm::PrintFormLetter(); });

  const std::string pdf = handedLetter();
  EXPECT_EQ(pdfPages(pdf), 2);
  const std::string text = pdfText(pdf);
  const std::size_t oak = text.find("Hello Oak Builders"), elm = text.find("Hello Elm Paving");
  EXPECT_NE(oak, std::string::npos) << text;
  EXPECT_NE(elm, std::string::npos) << text;
  EXPECT_LT(oak, text.find('\f')) << "the second letter starts a page of its own";
  EXPECT_EQ(text.find("Not this one"), std::string::npos) << text;
  // The template's soft break was mended in the table too.
  CMLETTER_Rec stored;
  ASSERT_TRUE(db::first(stored, &CMLETTER_Rec::KEYLETTERID, [&](CMLETTER_Rec& k) { k.LetterID = letterId; },
                        [&](const CMLETTER_Rec& r) { return r.LetterID == letterId; }));
  EXPECT_EQ(stored.Text.view().find("\\line"), std::string::npos);
  EXPECT_NE(stored.Text.view().find("Goodbye"), std::string::npos);
}

// From "Communicate with Groups": the members the highlighted group has, one letter each.
TEST_F(FormLetters, TheGroupListPrintsTheLetterPickedForEachMemberOfItsGroup) {
  TestCompany::add(CMLETTER, [] {
    CML.Title = "Notice";
    CML.Type = "L";
    CML.SourceFile = "Contacts";
    CML.Text = R"({\rtf1 Hello \{Company Name\}\par})";
  });
  const Long oak = addContact("Oak Builders", "Ann", "Oak");
  addContact("Pine Builders", "Bo", "Pine");
  const Long elm = addContact("Elm Paving", "Cy", "Elm");
  TestCompany::add(CMGROUP, [] {
    CMG.GroupName = "Paving and oak";
    CMG.Type = "L";
    CMG.SourceFile = "CMMaster";
  });
  const Long group = CMG.GroupID;
  for (Long id : {oak, elm}) {
    TestCompany::add(CMGRPMEM, [&] {
      CMGM.GroupID = group;
      CMGM.EntityID = id;
    });
  }

  Script s;
  s.expectWindow("Communicate with Groups")
      .expectText("?NUMBEROFRECORDS", "2 Contacts")
      .press("?FORMLETTER")
      .expectWindow("Messages")
      .pickRow("?BROWSE:1", "Notice")
      .press("?SELECT:2")
      .expectWindow("Communicate with Groups")
      .closeWindow();
  runWithScript(s, [] { cm::BrowseCMGroup(); });

  const std::string pdf = handedLetter();
  EXPECT_EQ(pdfPages(pdf), 2);
  const std::string text = pdfText(pdf);
  EXPECT_NE(text.find("Hello Oak Builders"), std::string::npos) << text;
  EXPECT_NE(text.find("Hello Elm Paving"), std::string::npos) << text;
  EXPECT_EQ(text.find("Pine"), std::string::npos) << text;
}

TEST(LetterMerge, KnownFieldsAreReplacedEscapedAndBlankOnesVanishWithTheirBlanks) {
  crv::CMM = crv::CMMASTER_Rec{};
  crv::CMM.Name = "A\\B {C}";
  const std::string merged = crv::cm::mergeLetter(
      R"({\rtf1 Dear \{Contact First Name\}, \{date\} {\b x}\{Company Name\}\{Web\}}})", "CMMaster", "Anne");
  EXPECT_EQ(merged, R"({\rtf1 Dear, \{date\} {\b x}A\\B \{C\}}})");
  // As the editor writes it, the blank before a vanishing field ends a run of its own.
  EXPECT_EQ(crv::cm::mergeLetter(R"({\rtf1 {\f0\fs22 Dear }\{Contact First Name\}{\f0\fs22 ,}})", "CMMaster", "Anne"),
            R"({\rtf1 {\f0\fs22 Dear}{\f0\fs22 ,}})");
}

// A brace after an escaped backslash opens a group, not a field: a value never takes the
// letter's braces. A letter of many opening braces and one closing brace is merged in one pass.
TEST(LetterMerge, AnEscapedBackslashBeforeABraceIsNoField) {
  crv::CMM = crv::CMMASTER_Rec{};
  crv::CMM.Name = "Oak";
  EXPECT_EQ(crv::cm::mergeLetter(R"({\rtf1 a\\{\{Company Name\}} b\\\{Company Name\}})", "CMMaster", "Anne"),
            R"({\rtf1 a\\{Oak} b\\Oak})");
  EXPECT_EQ(crv::cm::mergeLetter(R"({\rtf1 x\\{Company Name\}})", "CMMaster", "Anne"), R"({\rtf1 x\\{Company Name\}})");
  const std::string braces = std::string(200000, '{') + "}";
  EXPECT_EQ(crv::cm::mergeLetter(braces, "CMMaster", "Anne"), braces);
}

}  // namespace
}  // namespace cmformlettertest
