// Message templates as a user keeps them: a letter made through the list and its chooser,
// saved with its soft line breaks as paragraphs; an e-mail template; and the pickers showing
// only the templates their callers can use.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contacts/contactprocedures.h"
#include "contacts/messages.h"
#include "contacts/richtext.h"
#include "platform/db/rows.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/cm/cmletter.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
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

}  // namespace
}  // namespace cmtemplatetest
