// Message templates as a user keeps them: a letter made through the list and its chooser,
// saved with its soft line breaks as paragraphs; an e-mail template; and the pickers showing
// only the templates their callers can use.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "contacts/contactprocedures.h"
#include "contacts/messages.h"
#include "contacts/richtext.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/opendocument.h"
#include "platform/db/rows.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/cm/cmletter.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace cmtemplatetest {
namespace {

using namespace crv;
using namespace crv::ui;

CMLETTER_Rec templateTitled(const std::string& title) {
  CMLETTER_Rec out;
  EXPECT_TRUE(db::first(out, &CMLETTER_Rec::KEYTITLE, [&](CMLETTER_Rec& k) { k.Title = title; },
                        [&](const CMLETTER_Rec& r) { return r.Title.clip() == title; }));
  return out;
}

class Templates : public ::testing::Test {
 protected:
  std::unique_ptr<TestCompany> company = std::make_unique<TestCompany>("templates");
};

TEST_F(Templates, ALetterAndAnEmailAreMadeThroughTheListAndThePickersShowWhatTheirCallersUse) {
  GLOBALREQUEST = 0;
  Script s;
  s.expectWindow("Messages")
      .press("?INSERT:3")
      .expectWindow("Message Type")
      .press("?Letter")
      .expectWindow("Adding a Letter")
      .expectText("?CML:SourceFile", "Contacts")
      .press("?OK")  // no title: nothing saved, the form stays
      .expectFocus("?CML:Title")
      .type("?CML:Title", "Past due")
      .choose("?CML:SourceFile", "Customers")
      .type("?CML:Text", R"({\rtf1 Dear \{Contact\},\line see \b below\b0\line thanks\par})")
      .choose("?MergeField", "Date")
      .press("?OK")
      .expectWindow("Messages")
      .press("?INSERT:3")
      .expectWindow("Message Type")
      .press("?Email")
      .expectWindow("Adding an Email Message")
      .type("?CML:Title", "Spring visit")
      .check("?TypeHTML")
      .type("?CML:Text", "<p>Hello {Contact}</p>")
      .press("?OK")
      .expectWindow("Messages")
      .expectRows("?BROWSE:1", 2)
      .closeWindow();
  runWithScript(s, [] { cm::BrowseCMLetter(); });

  CMLETTER_Rec letter = templateTitled("Past due");
  EXPECT_EQ(letter.Type.clip(), "L");
  EXPECT_EQ(letter.SourceFile.clip(), "Customers");
  EXPECT_EQ(FORMAT(Decimal(letter.TopMargin), "@n6.2"), "  1.00");
  EXPECT_EQ(letter.Text.view().find("\\line"), std::string::npos);
  EXPECT_EQ(cm::richtext::read(letter.Text.clip()).plainText(), "Dear {Contact},\nsee below\nthanks\n{Date}\n");
  CMLETTER_Rec email = templateTitled("Spring visit");
  EXPECT_EQ(email.Type.clip(), "H");

  // The e-mail window's picker: e-mail templates only.
  cm::SType = "E";
  Script pick;
  pick.expectWindow("Messages").expectRows("?BROWSE:1", 1).pickRow("?BROWSE:1", "Spring visit").press("?SELECT:2");
  runWithScript(pick, [] {
    GLOBALREQUEST = SelectRecord;
    cm::BrowseCMLetter();
  });
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  EXPECT_EQ(CML.Title.clip(), "Spring visit");

  // A letter picker for a group of contacts finds no customer letter.
  cm::SType = "L";
  cm::SourceFile = "Contacts";
  Script none;
  none.expectWindow("Messages").expectRows("?BROWSE:1", 0).press("?CLOSE");
  runWithScript(none, [] {
    GLOBALREQUEST = SelectRecord;
    cm::BrowseCMLetter();
  });
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  GLOBALREQUEST = 0;
}

// The front end's report of where the user left the caret (and what they selected) in the
// body: positions from 1, the selection's last character included.
void caretInBody(int start, int end = 0) {
  abc::SetFieldEditState({topWindow().feq("?CML:Text"), start, end, false, 0, 0});
}

TEST_F(Templates, AnEmailTemplateTakesFieldsAtTheCaretPreviewsMergedAndKeepsItsTitlesCase) {
  TestCompany::add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.FirstName = "Anne";
    USR.LastName = "Baker";
  });
  abc::ClearOfferedDocuments();
  std::string preview;  // the file the window hands to the browser
  GLOBALREQUEST = 0;
  Script s;
  s.expectWindow("Messages")
      .press("?INSERT:3")
      .expectWindow("Message Type")
      .press("?Email")
      .expectWindow("Adding an Email Message")
      .key("?CML:Title", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("\u2022 small text|   Capitalized Text|   ALL CAPS")
      .answer("   Capitalized Text")
      .type("?CML:Title", "spring visit")
      .expectText("?CML:Title", "Spring Visit")
      .choose("?CML:SourceFile", "Contacts")
      .type("?CML:Text", "Dear , see you. Regards,")
      // No word of the caret yet: the field goes at the end.
      .choose("?MergeField", "User Name")
      .expectText("?CML:Text", "Dear , see you. Regards,{User Name}")
      .run([] { caretInBody(6); })
      .choose("?MergeField", "Contact")
      .expectText("?CML:Text", "Dear {Contact}, see you. Regards,{User Name}")
      // "see" selected: the field takes its place.
      .run([] { caretInBody(17, 19); })
      .choose("?MergeField", "Date")
      .expectText("?CML:Text", "Dear {Contact}, {Date} you. Regards,{User Name}")
      // The same report again is no news: the next field goes at the end.
      .choose("?MergeField", "Company Name")
      .expectText("?CML:Text", "Dear {Contact}, {Date} you. Regards,{User Name}{Company Name}")
      .check("?TypeHTML")
      .press("?Preview")
      .run([&] {
        ASSERT_EQ(abc::OfferedDocuments().size(), 1u);
        // The browser is handed the user's own file, in their output folder.
        preview = abc::OfferedDocuments()[0];
        EXPECT_EQ(std::filesystem::path(preview).filename(), "preview.htm");
        EXPECT_EQ(std::filesystem::path(preview).parent_path().parent_path(),
                  std::filesystem::weakly_canonical(company->dir() + "/ABC"));
        const std::string shown = readFile(preview).value_or("");
        EXPECT_NE(shown.find("Dear {Contact}, "), std::string::npos) << shown;
        EXPECT_NE(shown.find("Regards,Anne Baker{Company Name}"), std::string::npos) << shown;
      })
      .press("?OK")
      .expectWindow("Messages")
      .closeWindow();
  runWithScript(s, [] { cm::BrowseCMLetter(); });
  EXPECT_FALSE(EXISTS(preview)) << "the preview goes with the form";
  EXPECT_EQ(GETCASE("000CML:Title").clip(), "CAP");
  const CMLETTER_Rec email = templateTitled("Spring Visit");
  EXPECT_EQ(email.Type.clip(), "H");
  EXPECT_EQ(email.Text.clip(), "Dear {Contact}, {Date} you. Regards,{User Name}{Company Name}");
}

TEST_F(Templates, TheMarginSketchDrawsEachMarginAndRedrawsAsOneChanges) {
  CML.TopMargin = 2;
  CML.LeftMargin = 1;
  CML.RightMargin = 0;
  CML.BottomMargin = Decimal::fromText("0.5");
  Script s;
  s.expectWindow("Set Margins for Printed Letter")
      .expect("?TopLine", PROP::Ypos, 30)
      .expect("?BottomLine", PROP::Ypos, 115)
      .expect("?LeftLine", PROP::Xpos, 155)
      .expect("?RightLine", PROP::Xpos, 230)
      .type("?CML:TopMargin", "0")
      .expect("?TopLine", PROP::Ypos, 10)
      .type("?CML:LeftMargin", "0.5")
      .expect("?LeftLine", PROP::Xpos, 150)
      .type("?CML:RightMargin", "1.2")
      .expect("?RightLine", PROP::Xpos, 218)
      // A margin past the page leaves its line on the edge it crossed.
      .type("?CML:BottomMargin", "20")
      .expect("?BottomLine", PROP::Ypos, 10)
      .press("?OK");
  runWithScript(s, [] { cm::SetMargins(); });
  EXPECT_EQ(FORMAT(Decimal(CML.LeftMargin), "@n6.2"), "  0.50");
}

}  // namespace
}  // namespace cmtemplatetest
