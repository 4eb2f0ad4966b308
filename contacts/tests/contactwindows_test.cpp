// The contacts window and the contact form as a user works them: the colour of the next
// contact's date, tags by Space and by a click, the user list of the activities, the map,
// and on the form the capitalisation menus, the calendar buttons and the shared captions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/exports.h"
#include "platform/abc/opendocument.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmgrpmem.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace cmwindows {
namespace {

using namespace crv;
using namespace crv::ui;

// The city is filled in only along with an address, so a contact added without one has nothing to
// show on a map. A date of 0 stands for no next contact.
Long addContact(const std::string& name, Date next, const std::string& address = "") {
  TestCompany::add(CMMASTER, [&] {
    CMM.Name = name;
    CMM.Type = "N";
    CMM.NextContact = next;
    CMM.Address1 = address;
    CMM.City = address.empty() ? "" : "Springfield";
  });
  return CMM.RecordID;
}

void addUser(const char* id, const char* name) {
  TestCompany::add(USERFILE, [&] {
    USR.UserID = id;
    USR.FullName = name;
  });
}

// Gives the ids in the queue's own order and leaves TAG holding the last row read. Scripts call it
// from their run steps, because the queue is empty again once the window has closed.
std::vector<Long> tags() {
  std::vector<Long> ids;
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    TAGQUE.GET(i);
    ids.push_back(TAG.ID);
  }
  return ids;
}

// Two users are stored so that the activity list has somebody to leave out. As the company is a
// member initialiser, it is already open when SetUp adds them.
class ContactWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addUser("ABC", "Anne Baker");
    addUser("XYZ", "Xavier Young");
    // Signs the first user in by setting the global the windows read. The activity list starts
    // with this user's entries, and the tests count on that.
    USERID = "ABC";
  }
  std::unique_ptr<TestCompany> company = std::make_unique<TestCompany>("contactwindows");
};

TEST_F(ContactWindowsTest, NextContactColoursTagsUsersAndTheMap) {
  const Date today = TODAY();
  // A flag marks the missing date, because days = 0 already means today.
  struct Case {
    const char* name;
    int days;  // from today; 0 with `none`: no date
    bool none;
    Color color;
  };
  // Covers both sides of each limit: the day before today, today itself, six days ahead as still
  // near and seven as no longer so. The names begin with A to E, so the list's order by name is
  // the order of this array and the script can walk both together.
  const Case cases[] = {
      {"A yesterday", -1, false, COLOR::Blue}, {"B today", 0, false, COLOR::Red},
      {"C in six days", 6, false, COLOR::Green}, {"D in seven days", 7, false, COLOR::Black},
      {"E no date", 0, true, COLOR::Green},
  };
  std::vector<Long> ids;
  // Both branches are made a Date so that 0 stays "no date" and is not taken as an offset from
  // today.
  for (const Case& c : cases) ids.push_back(addContact(c.name, c.none ? Date(0) : Date(today + c.days), "12 Main St"));
  // One activity from each user, both on the first contact, so its list shows 1 row for the
  // signed-in user, 2 for everyone and 1 for the other user.
  for (const char* user : {"ABC", "XYZ"}) {
    TestCompany::add(CMACT, [&] {
      CMA.CMMID = ids[0];
      CMA.UserID = user;
      CMA.Date = today;
      CMA.Heading = std::string("Call by ") + user;
    });
  }

  // Emptied first because the list is shared by the whole program and the test ends by counting
  // what the map button added.
  abc::ClearOfferedDocuments();
  Script s;
  s.expectWindow("Contacts / Activities");
  // The first contact is highlighted as soon as the window opens, so Down is pressed only from the
  // second case on. The loop ends on the fifth row, and the Space that follows therefore tags
  // ids[4].
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (i != 0) s.key("?BROWSE:1", KEY::Down);
    s.expectText("?CMM:Name", cases[i].name).expect("?CMM:NextContact", PROP::FontColor, cases[i].color);
  }
  // Space tags the highlighted contact and takes the tag off again; a click in the tag
  // column tags the row clicked.
  s.key("?BROWSE:1", KEY::Space)
      .run([&] {
        // The queue is read in id order and not in the order of tagging: once "B today" is
        // clicked, ids[1] stands before ids[4] although it was tagged later. A click and Space act
        // on the same tag, so a row tagged by one can be cleared by the other.
        EXPECT_EQ(tags(), std::vector<Long>{ids[4]});
        EXPECT_EQ(topWindow()["?BROWSE:1"].cellText(5, 1), "*");
      })
      .pickRow("?BROWSE:1", "B today")
      .run([&] { EXPECT_EQ(tags(), (std::vector<Long>{ids[1], ids[4]})); })
      .pickRow("?BROWSE:1", "B today")  // a second click on the same row
      .run([&] { EXPECT_EQ(tags(), std::vector<Long>{ids[4]}); })
      .pickRow("?BROWSE:1", "B today")
      .key("?BROWSE:1", KEY::Space)
      .run([&] { EXPECT_EQ(tags(), std::vector<Long>{ids[4]}); })
      // The activities start with the signed-in user's; "All Users" shows everyone's.
      .pickRow("?BROWSE:1", "A yesterday")
      .expectRows("?LIST", 1)
      .choose("?USERIDLIMIT", "All  All Users")
      .expectRows("?LIST", 2)
      .choose("?USERIDLIMIT", "XYZ  Xavier Young")
      .expectRows("?LIST", 1)
      .press("?MAPADDRESS")
      .expectFocus("?INSERT")
      .press("?CLOSE");
  runWithScript(s, [] { cm::BrowseCMMasterAct(); });
  const std::vector<std::string> maps = abc::OfferedDocuments();
  // ASSERT and not EXPECT, since the next line reads maps[0].
  ASSERT_EQ(maps.size(), 1u);
  // The address and city are joined as "12 Main St, Springfield" and encoded for a web address:
  // each blank becomes %20 and the comma %2C.
  EXPECT_NE(maps[0].find("12%20Main%20St%2C%20Springfield"), std::string::npos) << maps[0];
  EXPECT_TRUE(tags().empty());  // tags live only while the window is open
}

TEST_F(ContactWindowsTest, TheFormKeepsCapitalisationPicksDatesAndEditsTheSharedCaptions) {
  addContact("Oak", 0);
  // The contact has no next date, so the calendar opens on the current month and its button 25
  // gives this date. Every month has a 25th, so the test does not depend on when it runs.
  const Date picked = DATE(MONTH(TODAY()), 25, YEAR(TODAY()));
  Script s;
  // The bullet in each menu marks the style in force, which differs by field: the name starts with
  // capitalised words, UD3 with small text. "oakwood" is typed after ALL CAPS was chosen, so it is
  // stored as OAKWOOD and the next title shows it. The form is opened twice to prove that styles
  // and captions last after OK, while the caption typed before Cancel does not.
  s.expectWindow("Contacts / Activities")
      .press("?CHANGE:3")
      .expectWindow("Changing a Contact  (Oak)")
      .expect("?CMM:Name", PROP::Cap, 1)  // nothing chosen yet: capitalised words
      .key("?CMM:Name", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("   small text|\u2022 Capitalized Text|   ALL CAPS")
      .answer("   ALL CAPS")
      .expect("?CMM:Name", PROP::Upr, 1)
      .type("?CMM:Name", "oakwood")
      .key("?CMM:ContactMiddleName", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup()
      .answer("   small text")
      .key("?CMM:UD3", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("\u2022 small text|   Capitalized Text|   ALL CAPS")
      .answer("   Capitalized Text")
      // F2 in a date field presses its calendar button.
      .key("?CMM:NextContact", KEY::F2)
      .expectWindow("Select a Date")
      .press("?Day:25")
      .expectWindow("Changing a Contact  (Oak)")
      // The captions all contacts share, edited in place.
      .expect("?USD:U1", PROP::Hide, 1)
      .check("?EditPrompts")
      .expect("?USD:U1", PROP::Hide, 0)
      .expect("?CMM:UD1:Prompt", PROP::Hide, 1)
      .type("?USD:U1", "Region")
      .press("?OK")
      .expectWindow("Contacts / Activities")
      .press("?CHANGE:3")
      .expectWindow("Changing a Contact  (OAKWOOD)")
      .expect("?CMM:Name", PROP::Upr, 1)
      .expect("?CMM:UD3", PROP::Cap, 1)
      .expectText("?CMM:UD1:Prompt", "Region")
      .check("?EditPrompts")
      .type("?USD:U2", "Never kept")
      .press("?Cancel")
      .expectWindow("Contacts / Activities")
      .press("?CLOSE");
  runWithScript(s, [] { cm::BrowseCMMasterAct(); });

  // Each field's style is kept under a key made of "000" and the field's name: UPR for all
  // capitals, CAP for capitalised words and DEF for small text.
  EXPECT_EQ(GETCASE("000CMM:Name").clip(), "UPR");
  // The field's part of the key ends after 20 characters, so the last letter of ContactMiddleName
  // is missing. Asking with the full name would be asking for a different key.
  EXPECT_EQ(GETCASE("000CMM:ContactMiddleNam").clip(), "DEF");
  EXPECT_EQ(GETCASE("000CMM:UD3").clip(), "CAP");
  EXPECT_EQ(company->count("CMMASTER", "\"Name\" = 'OAKWOOD' AND \"NextContact\" = " + std::to_string(picked)), 1);
  // One record holds the captions for all contacts. U1 was saved with OK; U2 must still have its
  // default text, because the form it was typed in was cancelled.
  USERDEF_Rec captions;
  ASSERT_TRUE(db::find(captions, &USERDEF_Rec::KEYFILE, [](USERDEF_Rec& k) { k.File = "CMMaster"; }));
  EXPECT_EQ(captions.U1.clip(), "Region");
  EXPECT_EQ(captions.U2.clip(), "User Defined 2");
  // The field catalogue names the field by its new caption.
  bool named = false;
  // Field and caption have to match in the same row, so "Region" standing against another field
  // would not count.
  for (const cm::CatalogueRow& row : cm::FilterQ) named = named || (row.RealName.clip() == "CMM:UD1" && row.Name.clip() == "Region");
  EXPECT_TRUE(named);
}

TEST_F(ContactWindowsTest, TheActivityFormKeepsItsCapitalisationAndPicksItsDates) {
  const Long id = addContact("Birch Works", 0);
  const Date picked = DATE(MONTH(TODAY()), 25, YEAR(TODAY()));
  Script s;
  // The activity's type starts with small text, so "call" turns into CALL only through the menu
  // choice made before it. The two calendars fill different records: F2 in ?NextContact dates the
  // contact, while ?POPCALENDAR dates the activity.
  s.expectWindow("Contacts / Activities")
      .press("?INSERT")
      .expectWindow("Adding an Activity")
      .key("?CMA:Type", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("\u2022 small text|   Capitalized Text|   ALL CAPS")
      .answer("   ALL CAPS")
      .type("?CMA:Type", "call")
      // A time typed with its seconds keeps its afternoon.
      .typeKeys("?CMA:Time", "1:30:00 PM")
      .expectText("?CMA:Time", "1:30 PM")
      .key("?NextContact", KEY::F2)
      .expectWindow("Select a Date")
      .press("?Day:25")
      .expectWindow("Adding an Activity")
      .press("?POPCALENDAR")
      .expectWindow("Select a Date")
      .press("?Day:25")
      .expectWindow("Adding an Activity")
      .press("?OK")
      .expectWindow("Contacts / Activities")
      .press("?CLOSE");
  runWithScript(s, [] { cm::BrowseCMMasterAct(); });
  EXPECT_EQ(GETCASE("000CMA:Type").clip(), "UPR");
  // Times count hundredths of a second from midnight and start at 1. For 1:30 PM that is 13 *
  // 360000 + 30 * 6000 + 1 = 4860001; had the PM been lost, the hours would be 1 and not 13.
  EXPECT_EQ(company->count("CMACT", "\"Type\" = 'CALL' AND \"Date\" = " + std::to_string(picked) +
                                        " AND \"Time\" = " + std::to_string(13 * 360000 + 30 * 6000 + 1)),
            1);
  // The contact was added without a next date, so this one came from the activity form, which
  // saves to the contact as well as to the activity.
  EXPECT_EQ(company->count("CMMASTER", "\"NextContact\" = " + std::to_string(picked) + " AND \"RecordID\" = " +
                                           std::to_string(id)),
            1);
}

TEST_F(ContactWindowsTest, TheGroupFilterIsBuiltFromItsListsAndKeypadAndTheMemberListsSort) {
  // Added first, so it has the lowest id, while Alder Glass has the highest id and comes first by
  // name. That makes the top row of the list tell which column is sorted and in which direction.
  const Long big = addContact("Smithfield Masonry", 0);
  addContact("Delta Paving", 0);
  addContact("Alder Glass", 0);
  Script g;
  // A second click on the same header turns the order round: by id Smithfield is on top first and
  // Alder after it, by name the other way about. In the builder a double click inserts a piece and
  // a single click only shows its description. The pieces bring their own brackets and blanks, so
  // "Len" gives "Len(" and "and" gives " AND".
  g.expectWindow("Adding a Group  (New)")
      .type("?CMG:GroupName", "Long names")
      // The member lists by the header clicked: the id either way, then the name again.
      .run([&] { EXPECT_EQ(topWindow()["?SourceList"].cellText(1, 2), "Alder Glass"); })
      .clickHeader("?SourceList", 1)
      .run([&] { EXPECT_EQ(topWindow()["?SourceList"].cellText(1, 2), "Smithfield Masonry"); })
      .clickHeader("?SourceList", 1)
      .run([&] { EXPECT_EQ(topWindow()["?SourceList"].cellText(1, 2), "Alder Glass"); })
      .clickHeader("?SourceList", 2)
      .clickHeader("?SourceList", 2)
      .run([&] { EXPECT_EQ(topWindow()["?SourceList"].cellText(1, 2), "Smithfield Masonry"); })
      // The filter from the builder alone.
      .press("?CMG:Type:Radio2")
      .doubleClick("?ConstantList", "Today")
      .expectText("?LocalFilter", "Today()")
      .pickRow("?ConstantList", "CurFP")
      .expectText("?ConstantDescription", "Current Fiscal Period")
      .expect("?FunctionDescription", PROP::Hide, 1)
      .press("?ClearFilter")
      .expectText("?LocalFilter", "")
      .doubleClick("?FunctionList", "Len")
      .doubleClick("?FieldList", "Company Name")
      .press("?Key)")
      .doubleClick("?FunctionList", "is greater than")
      .press("?Key1")
      .press("?Key5")
      .doubleClick("?FunctionList", "and")
      .expectText("?LocalFilter", "Len({Company Name})>15 AND")
      .doubleClick("?FunctionList", "not")
      .press("?Key(")
      .doubleClick("?FieldList", "Company Name")
      .doubleClick("?FunctionList", "is equal to")
      .press("?Quote")
      .expectText("?LocalFilter", "Len({Company Name})>15 AND NOT({Company Name}=\"")
      .type("?LocalFilter", "Len({Company Name})>15 AND NOT({Company Name}=\"x\")")
      .press("?OK");
  GLOBALREQUEST = InsertRecord;
  runWithScript(g, [] { cm::UpdateCMGroup(); });
  // The group is read into the global CMG and not into a local record, because building the queue
  // works from that buffer. It is the first group of a new company, hence id 1.
  ASSERT_TRUE(db::find(CMG, &CMGROUP_Rec::KEYGROUPID, [](CMGROUP_Rec& k) { k.GroupID = 1; }));
  EXPECT_EQ(CMG.Type.clip(), "F");
  EXPECT_EQ(CMG.Filter.clip(), "Len({Company Name})>15 AND NOT({Company Name}=\"x\")");
  // The kind of entity has to be set from the group's source file before the queue is built.
  cm::useEntityType(CMG.SourceFile.clip());
  cm::BuildGroupQueue();
  // Smithfield Masonry has 18 characters, Delta Paving 12 and Alder Glass 11, so just one is
  // longer than 15. ASSERT stops the test here if the queue is empty, before row 1 is read.
  ASSERT_EQ(GLOGroupQue.RECORDS(), 1);
  GLOGroupQue.GET(1);
  EXPECT_EQ(GGQ.EntityID, big);
}

TEST_F(ContactWindowsTest, TheActivityFormShowsTheContactAndNotesWhatWasSentRightAfterItsText) {
  // Every part of the address is filled so that the activity form has a value to show in each of
  // its contact lines.
  TestCompany::add(CMMASTER, [] {
    CMM.Name = "Bolt Supply";
    CMM.Type = "N";
    CMM.Contact = "Ray Bolt";
    CMM.Address1 = "4 Mill St";
    CMM.Address2 = "Unit 2";
    CMM.City = "Dover";
    CMM.State = "DE";
    CMM.Zip = "19901";
    CMM.Phone = "555-0101";
    CMM.Fax = "555-0144";
    CMM.Email = "ray@bolt.example";
  });
  // Kept in a named variable so that it lives until the test ends; a temporary would be gone
  // before the script opens the message window.
  abc::StandInProcedure send(CRV_PROCEDURE_AS(cm::SendMessage, "SendMessage"));
  Script s;
  // City, state and zip share one line, with a comma after the city and two blanks before the zip.
  // Each message sent adds its note straight after the text already there, without a blank or a
  // new line, and the second goes after the first and does not replace it.
  s.expectWindow("Contacts / Activities")
      .press("?INSERT")
      .expectWindow("Adding an Activity")
      .expect("?LETTER", PROP::Text, "Send a &Letter")
      .expect("?EMAIL", PROP::Text, "Send an &Email")
      .expect("?ContactInformation", PROP::Text, "Contact Information")
      .expectText("?CMM:Name", "Bolt Supply")
      .expectText("?CMM:Contact", "Ray Bolt")
      .expectText("?CMM:Address1", "4 Mill St")
      .expectText("?CMM:Address2", "Unit 2")
      .expectText("?CityLine", "Dover, DE  19901")
      .expectText("?CMM:Phone", "555-0101")
      .expectText("?CMM:Fax", "555-0144")
      .expectText("?CMM:Email", "ray@bolt.example")
      .type("?CMA:Body", "Called about the order.")
      .press("?EMAIL")
      .expectWindow("Send an Email Message")
      .type("?EmailSubject", "Order 12")
      .closeWindow()
      .expectWindow("Adding an Activity")
      .expectText("?CMA:Body", "Called about the order.Sent Email: Order 12")
      .press("?EMAIL")
      .expectWindow("Send an Email Message")
      .type("?EmailSubject", "Order 13")
      .closeWindow()
      .expectWindow("Adding an Activity")
      .expectText("?CMA:Body", "Called about the order.Sent Email: Order 12Sent Email: Order 13")
      .press("?OK")
      .expectWindow("Contacts / Activities")
      .press("?CLOSE");
  runWithScript(s, [] { cm::BrowseCMMasterAct(); });
  EXPECT_EQ(company->count("CMACT", "\"Body\" = 'Called about the order.Sent Email: Order 12Sent Email: Order 13'"), 1);
}

// The front end's report of the caret (and the selection) in the filter text.
void caretInFilter(int start, int end = 0) {
  // Positions count from 1 and the end is included. 1 is before the first character, and 21 to 21
  // in NOT({Company Name}='x') is the x alone; an end of 0 means nothing is selected. The field is
  // looked up in the window on top, so this has to be called from a run step while the form is
  // open.
  abc::SetFieldEditState({topWindow().feq("?LocalFilter"), start, end, false, 0, 0});
}

TEST_F(ContactWindowsTest, TheFilterBuilderPutsPiecesAtTheCaretAndABadOrOverLongFilterIsRefusedAtOk) {
  addContact("Smithfield Masonry", 0);
  addContact("Delta Paving", 0);
  Script g;
  // After a piece goes in, the caret moves behind it: "NOT" at 1 is followed by "(" with no new
  // report. Then come three refusals of different kinds: an open parenthesis, a text over 500
  // characters, and one whose parentheses balance but which ends in AND. Each leaves the form open
  // with the filter to be corrected, and the last text is accepted.
  g.expectWindow("Adding a Group  (New)")
      .type("?CMG:GroupName", "Masons")
      .press("?CMG:Type:Radio2")
      .type("?LocalFilter", "({Company Name}='x')")
      .run([] { caretInFilter(1); })
      .doubleClick("?FunctionList", "not")
      .expectText("?LocalFilter", "NOT({Company Name}='x')")
      // The next piece follows the last one while the caret is not reported again.
      .press("?Key(")
      .expectText("?LocalFilter", "NOT(({Company Name}='x')")
      .run([] { caretInFilter(5); })
      .press("?Key)")
      .expectText("?LocalFilter", "NOT()({Company Name}='x')")
      .type("?LocalFilter", "NOT({Company Name}='x')")
      // The x selected: the field takes its place.
      .run([] { caretInFilter(21, 21); })
      .doubleClick("?FieldList", "Company Name")
      .expectText("?LocalFilter", "NOT({Company Name}='{Company Name}')")
      .type("?LocalFilter", "{Company Name} contains 'Masonry' AND (")
      .press("?OK")
      .expectMessage("Illegal Expression in Filter:||{Company Name} contains 'Masonry' AND (||PROBLEM: Missing Parenthesis",
                     "ERROR")
      .expectFocus("?LocalFilter")
      .type("?LocalFilter", "{Company Name} = 'a' " + std::string(100000, 'x'))
      .press("?OK")
      .expectMessage("The filter is longer than 500 characters.|Shorten it before the group is saved.", "Filter")
      .type("?LocalFilter", "{Company Name} < 'Smitz' AND")
      .press("?OK")
      .expectMessage("Illegal Expression in Filter:||{Company Name} < 'Smitz' AND||PROBLEM: The filter is not an "
                     "expression the program can read.",
                     "ERROR")
      .type("?LocalFilter", "{Company Name} contains 'Masonry'")
      .press("?OK");
  GLOBALREQUEST = InsertRecord;
  runWithScript(g, [] { cm::UpdateCMGroup(); });
  // One group although OK was pressed four times: the refused attempts must not leave a record
  // behind.
  ASSERT_EQ(company->count("CMGROUP"), 1);
  ASSERT_TRUE(db::find(CMG, &CMGROUP_Rec::KEYGROUPID, [](CMGROUP_Rec& k) { k.GroupID = 1; }));
  EXPECT_EQ(CMG.Filter.clip(), "{Company Name} contains 'Masonry'");
}

TEST_F(ContactWindowsTest, TheGroupsMembersAreListedByCompanyEverySecondRowShaded) {
  // The three are added out of alphabetical order and become members in that same order, so the
  // sorted list cannot come from the order of the ids or of the member rows.
  const Long zeta = addContact("Zeta Roofing", 0);
  const Long alder = addContact("Alder Glass", 0);
  const Long mid = addContact("Midway Paving", 0);
  TestCompany::add(CMGROUP, [] {
    CMG.GroupName = "Suppliers";
    CMG.Type = "L";
    CMG.SourceFile = "CMMaster";
  });
  const Long group = CMG.GroupID;
  // Each member row holds nothing but the group and the contact's id, so the names shown in the
  // list have to be fetched from the contacts.
  for (Long id : {zeta, alder, mid}) {
    TestCompany::add(CMGRPMEM, [&] {
      CMGM.GroupID = group;
      CMGM.EntityID = id;
    });
  }
  Script s;
  // Picking the group fills the member list, and the colours are read afterwards from the queue
  // behind it while the window is still open.
  s.expectWindow("Communicate with Groups")
      .pickRow("?BROWSE:1", "Suppliers")
      .expectRows("?MemberList", 3)
      .expectRow("?MemberList", 1, {"Alder Glass"})
      .expectRow("?MemberList", 2, {"Midway Paving"})
      .expectRow("?MemberList", 3, {"Zeta Roofing"})
      .run([] {
        // GET loads one row into GGQ, so the four colour sets belong to that row. Row 2 must have
        // the button colour and rows 1 and 3 none; all four columns are checked, because one left
        // out would break the stripe across the row.
        for (int row = 1; row <= 3; ++row) {
          GLOGroupQue.GET(row);
          const Long bg = row % 2 == 0 ? static_cast<Long>(COLOR::BtnFace) : static_cast<Long>(COLOR::None);
          for (const auto* c : {&GGQ.CompanyColors, &GGQ.NameColors, &GGQ.PhoneColors, &GGQ.EmailColors})
            EXPECT_EQ((*c)[1], bg) << row;
        }
      })
      .closeWindow();
  runWithScript(s, [] { cm::BrowseCMGroup(); });
}

}  // namespace
}  // namespace cmwindows
