// The contact manager as a user drives it: contacts of every kind, the search, activities,
// the write-back to a mirrored customer, groups by filter and by hand, and the exchange
// file taken from one company into an empty one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "frame/userfiles.h"
#include "platform/abc/opendocument.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmgrpmem.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace cmtest {
namespace {

using namespace crv;
using namespace crv::ui;

// Fills the global USR record inside the callback that stores it. The customer right comes from
// the argument while the vendor and employee rights are fixed at 1, so a test can vary what the
// user may do to customers. The id "ABC" matters later: the activities test expects it on the
// activity the form adds.
void addUser(Byte customers) {
  TestCompany::add(USERFILE, [&] {
    USR.UserID = "ABC";
    USR.FullName = "Anne Baker";
    USR.CustomerAccess = customers;
    USR.VendorAccess = 1;
    USR.EmployeeAccess = 1;
  });
}

// The defaults make an own contact: type "N" with entity 0. Type "C" together with a customer's id
// makes one that mirrors that customer. The id returned is read from the global CMM after the add,
// so it has to be taken before another add or a form loads that buffer.
Long addContact(const std::string& name, const std::string& person, const std::string& type = "N", Long entity = 0) {
  TestCompany::add(CMMASTER, [&] {
    CMM.Name = name;
    CMM.Contact = person;
    CMM.Type = type;
    CMM.EntityID = entity;
  });
  return CMM.RecordID;
}

// Reads the stored record into a local one and leaves the global CMM alone, which the forms work
// on. A missing id is reported with EXPECT_TRUE because the ASSERT macros cannot be used in a
// function that returns a value; the caller then carries on with whatever the record holds.
CMMASTER_Rec contact(Long id) {
  CMMASTER_Rec c;
  EXPECT_TRUE(db::find(c, &CMMASTER_Rec::KEYRECORDID, [&](CMMASTER_Rec& k) { k.RecordID = id; }));
  return c;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own company. The
// member initialiser runs during construction, before SetUp, and that order is needed: addUser
// writes a record and has to find the company open.
class ContactsTest : public ::testing::Test {
 protected:
  void SetUp() override { addUser(1); }
  // Held by pointer so that a test can close this company and open another in mid-run, as the
  // group test does for its import.
  std::unique_ptr<TestCompany> company = std::make_unique<TestCompany>("contacts");
};

// Makes one contact along each of four routes: typed, picked from the customers, and drawn in bulk
// from vendors and from employees. The contact list must therefore end with 4 rows, and the search
// afterwards starts from the same 4.
TEST_F(ContactsTest, ContactsOfEveryKindAreCreatedAndFoundBySearch) {
  TestCompany::add(ARCUST, [] {
    ARC.CustomerName = "Harbor Roofing";
    ARC.Contact = "Mary Ann Smith";
    ARC.Phone = "555-0101";
  });
  // The form's title shows this id, so it is read from the global ARC right after the add and
  // before the script that expects the title is put together.
  const Long harbor = ARC.CustomerID;
  // The one vendor without a contact, which is why the bulk run must report exactly one record
  // added. The employee below does the same for the other bulk run.
  TestCompany::add(APVENDOR, [] {
    APV.VendorName = "Granite Supply";
    APV.Contact = "Tom Hale";
  });
  // The id is set by hand so that the contact's EntityID can be checked against 7. Phone2 is
  // filled because the employee's second phone is expected in the contact's Fax.
  TestCompany::add(PREMP, [] {
    PRE.EmployeeID = 7;
    PRE.FullName = "Pat Quincy";
    PRE.Phone2 = "555-0177";
  });

  // An own contact, typed in the form.
  Script s;
  // The script is put together first and played by runWithScript below. Values joined into it,
  // such as the customer's id in the title, are taken at this point, whereas a step given as a
  // lambda to run is called while the windows are open.
  s.expectWindow("Contacts")
      .press("?INSERT:3")
      .expectWindow("Type of Contact")
      .press("?NEWBUTTON")
      .expectWindow("Adding a Contact  (New)")
      .type("?CMM:Name", "Oakwood Design")
      .type("?CMM:ContactFirstName", "Lena")
      .type("?CMM:ContactMiddleName", "J")
      .type("?CMM:ContactLastName", "Whitfield")
      .press("?OK")
      // A customer's, picked from the customer list.
      .expectWindow("Contacts")
      .press("?INSERT:3")
      .expectWindow("Type of Contact")
      .press("?CUSTOMERBUTTON")
      .expectWindow("Customer Entry")
      .pickRow("?Browse:1", "Harbor Roofing")
      .press("?Select")
      .expectWindow("Adding a Contact  (New) (Customer " + std::to_string(harbor) + ")")
      .press("?OK")
      // Every vendor and employee in one run each.
      .expectWindow("Contacts")
      .press("?INSERT:3")
      .expectWindow("Type of Contact")
      .press("?ALLVENDORS")
      .expectMessage(
          "This procedure will look for Vendors who do not have a corresponding record in the Contact file and "
          "create a Contact record for each.  Do you wish to proceed at this time?",
          "Confirm Importing Vendors")
      .answer(1)
      .expectMessage("One record was added to the contact file.", "Process Complete")
      .answer(BUTTON::OK)
      .expectWindow("Contacts")
      .press("?INSERT:3")
      .expectWindow("Type of Contact")
      .press("?ALLEMPLOYEES")
      .expectMessage(
          "This procedure will look for Employees who do not have a corresponding record in the Contact file and "
          "create a Contact record for each.  Do you wish to proceed at this time?",
          "Confirm Importing Employees")
      .answer(1)
      .expectMessage("One record was added to the contact file.", "Process Complete")
      .answer(BUTTON::OK)
      .expectWindow("Contacts")
      .expectRows("?BROWSE:1", 4)
      .press("?CLOSE");
  // The script has to end by closing the list, so that the procedure returns and the checks below
  // read what was stored.
  runWithScript(s, [] { cm::BrowseCMMaster(); });

  // The form composes the full name from its three parts and puts a period after a middle initial:
  // "Lena", "J" and "Whitfield" give "Lena J. Whitfield".
  EXPECT_EQ(company->count("CMMASTER", "\"Type\" = 'N' AND \"Contact\" = 'Lena J. Whitfield'"), 1);
  // The customer's single contact name is split into parts and composed again. "Mary Ann Smith"
  // gives first name "Mary", middle name cut to "A" and last name "Smith", so the contact reads
  // "Mary A. Smith" although the customer still says "Mary Ann Smith".
  EXPECT_EQ(company->count("CMMASTER", "\"Type\" = 'C' AND \"Contact\" = 'Mary A. Smith' AND "
                                       "\"ContactFirstName\" = 'Mary' AND \"ContactMiddleName\" = 'A' AND "
                                       "\"ContactLastName\" = 'Smith' AND \"Phone\" = '555-0101'"),
            1);
  // The contact person the form composed is not written back: the user changed none of its parts.
  EXPECT_EQ(company->count("ARCUST", "\"Contact\" = 'Mary Ann Smith'"), 1);
  // A bulk import splits the name as well: "Tom Hale" leaves "Hale" as the last name.
  EXPECT_EQ(company->count("CMMASTER", "\"Type\" = 'V' AND \"Name\" = 'Granite Supply' AND \"ContactLastName\" = 'Hale'"), 1);
  EXPECT_EQ(company->count("CMMASTER", "\"Type\" = 'E' AND \"EntityID\" = 7 AND \"Contact\" = 'Pat Quincy' AND "
                                       "\"Fax\" = '555-0177'"),
            1);

  // The search: a piece of either name, in any case, from the contact index.
  Script find;
  // Each typed text replaces the one before. "WHITF" is found in the person Whitfield and "supp"
  // in the company Granite Supply, so both names and both letter cases are covered; "zzz" empties
  // the list, and "roof" must bring Harbor Roofing back for OK to pick.
  find.expectWindow("Search for Contact")
      .expectRows("?LIST1", 4)
      .type("?SEARCHTEXT", "WHITF")
      .expectRows("?LIST1", 1)
      .type("?SEARCHTEXT", "supp")
      .expectRows("?LIST1", 1)
      .type("?SEARCHTEXT", "zzz")
      .expectRows("?LIST1", 0)
      .type("?SEARCHTEXT", "roof")
      .press("?OK");
  // The search hands its choice back through this global. Setting it to 0 first keeps an id left
  // by an earlier search from passing for the result.
  cm::FoundContactID = 0;
  runWithScript(find, [] { cm::SearchContact(); });
  CMMASTER_Rec found = contact(cm::FoundContactID);
  EXPECT_EQ(found.Name.clip(), "Harbor Roofing");
}

// The form writes back only what the user changed, after the contact's own save, and only
// for a user who may change customers.
TEST_F(ContactsTest, MirrorWriteBackTakesOnlyTheChangedFieldsAndRespectsRights) {
  // The customer gets a phone for the user to change and a city for somebody else to change. Two
  // separate fields are needed to tell a write-back of changed fields from one of the whole
  // record.
  TestCompany::add(ARCUST, [] {
    ARC.CustomerName = "Cedar Electric";
    ARC.City = "Salem";
    ARC.Phone = "555-0100";
  });
  const Long cedar = ARC.CustomerID;
  // Type "C" and the customer's id tie this contact to Cedar Electric; without them the form would
  // have no customer to write to.
  const Long id = addContact("Cedar Electric", "", "C", cedar);
  Script s;
  // The order of the steps is the point of the test. The city changes in the database after the
  // form has opened and before OK, so the form cannot have known of Madison when it loaded.
  // Writing back every field would overwrite it.
  s.expectWindow("Changing a Contact  (Cedar Electric) (Customer " + std::to_string(cedar) + ")")
      .check("?EditInformation")
      .type("?CMM:Phone", "555-0199")
      // Meanwhile another user moves the customer to another city.
      .run([&] { company->exec("UPDATE \"ARCUST\" SET \"City\" = 'Madison' WHERE \"CustomerID\" = " + std::to_string(cedar)); })
      .press("?OK");
  // The form takes its record from the global CMM and its mode from GLOBALREQUEST, so both are set
  // before it is called. They are set again before the second run, which has to start from the
  // contact as the first run saved it.
  CMM = contact(id);
  GLOBALREQUEST = ChangeRecord;
  runWithScript(s, [] { cm::UpdateCMMaster(); });
  // Both values are asked of one row: the phone from the form and the city from the other user.
  EXPECT_EQ(company->count("ARCUST", "\"Phone\" = '555-0199' AND \"City\" = 'Madison'"), 1);

  // Without the right to change customers the information stays read-only and nothing goes back.
  company->exec("UPDATE \"USERFILE\" SET \"CustomerAccess\" = 0");
  Script r;
  // The check box that unlocks the mirrored information is hidden now that CustomerAccess is 0.
  // The mobile number can still be typed, so this OK does save something, and the customer's
  // record must stay as it was all the same.
  r.expectWindow("Changing a Contact  (Cedar Electric) (Customer " + std::to_string(cedar) + ")")
      .expect("?EditInformation", PROP::Hide, 1)
      .type("?CMM:Mobile", "555-0222")
      .press("?OK");
  CMM = contact(id);
  GLOBALREQUEST = ChangeRecord;
  runWithScript(r, [] { cm::UpdateCMMaster(); });
  EXPECT_EQ(company->count("ARCUST", "\"Phone\" = '555-0199'"), 1);
  // Losing the right over customers does not stop the contact's own save.
  EXPECT_EQ(contact(id).Mobile.clip(), "555-0222");
}

// Adding an activity sets dates on its contact, and deleting one must not touch them. The test
// runs both halves on the same contact and resets the dates in between, so that the second half
// has known values to compare.
TEST_F(ContactsTest, ActivitiesAreAddedAndDateTheContactDeletingOneWritesNothingElse) {
  const Long id = addContact("Baker Glass", "Ann Baker");
  Script s;
  // The sole contact is the highlighted one, so the new activity belongs to it without a pick. The
  // fourth column joins type and heading, here "Call" and "Quote follow-up", into "Call - Quote
  // follow-up".
  s.expectWindow("Contacts / Activities")
      .press("?INSERT")
      .expectWindow("Adding an Activity")
      .type("?CMA:Heading", "Quote follow-up")
      .type("?CMA:Type", "Call")
      .press("?OK")
      .expectWindow("Contacts / Activities")
      .expectRows("?LIST", 1)
      .run([] { EXPECT_EQ(topWindow()["?LIST"].cellText(1, 4), "Call - Quote follow-up"); })
      .press("?CLOSE");
  runWithScript(s, [] { cm::BrowseCMMasterAct(); });
  const CMMASTER_Rec c = contact(id);
  // addContact sets neither date, so both can only have come from saving the activity. As the
  // contact's first activity it fills FirstContact as well as LastContact.
  EXPECT_EQ(c.FirstContact, TODAY());
  EXPECT_EQ(c.LastContact, TODAY());
  // The script never types a user, so the "ABC" on the activity was filled in by the program.
  EXPECT_EQ(company->count("CMACT", "\"CMMID\" = " + std::to_string(id) + " AND \"UserID\" = 'ABC'"), 1);

  // Deleting the activity leaves the contact as it stands.
  company->exec("UPDATE \"CMMASTER\" SET \"LastContact\" = 1000, \"FirstContact\" = 0");
  // The dates were just set to 1000 and 0, values that saving an activity today would not leave.
  // If the deletion dated the contact again, the count after this script would drop to 0.
  Script d;
  d.expectWindow("Contacts / Activities")
      .press("?DELETE")
      .expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete")
      .answer(BUTTON::Yes)
      .expectWindow("Contacts / Activities")
      .expectRows("?LIST", 0)
      .press("?CLOSE");
  runWithScript(d, [] { cm::BrowseCMMasterAct(); });
  EXPECT_EQ(company->count("CMMASTER", "\"LastContact\" = 1000 AND \"FirstContact\" = 0"), 1);
}

TEST_F(ContactsTest, DeletingAContactTakesItsNotesWithIt) {
  const Long keep = addContact("Alder Homes", "");
  const Long gone = addContact("Birch Works", "");
  // Both contacts get a note of the same kind, so the note that survives shows that the deletion
  // goes by the contact and not by the file name alone. The note keeps the contact's id as text,
  // hence to_string here and the quoted id in the counts below.
  for (Long id : {keep, gone})
    TestCompany::add(NOTES, [&] {
      NOTE.FileName = "CMMaster";
      NOTE.EntityID = std::to_string(id);
    });
  Script s;
  s.expectWindow("Contacts")
      .pickRow("?BROWSE:1", "Birch Works")
      .press("?DELETE:3")
      .expectMessage("Are you sure you want to delete the highlighted record?", "Confirm Delete")
      .answer(1)
      .expectWindow("Contacts")
      .expectRows("?BROWSE:1", 1)
      .press("?CLOSE");
  runWithScript(s, [] { cm::BrowseCMMaster(); });
  EXPECT_EQ(company->count("NOTES", "\"EntityID\" = '" + std::to_string(gone) + "'"), 0);
  EXPECT_EQ(company->count("NOTES", "\"EntityID\" = '" + std::to_string(keep) + "'"), 1);
}

// A file that cannot be written is said so, and the window stays for another destination.
TEST_F(ContactsTest, AnExportThatCannotBeWrittenSaysSo) {
  const Long id = addContact("Iron Gate Co", "");
  // The export takes its contacts from this global queue and not from an argument. The queue is
  // emptied first so that tags from elsewhere do not join in, filled by setting TAG and adding it,
  // and emptied again at the end for the tests that follow.
  TAGQUE.FREE();
  TAG.ID = id;
  TAGQUE.ADD();
  Script e;
  // Save fails because the folder named does not exist. The export window must still be there
  // after the message, which is why the script has to leave it with Cancel.
  e.expectWindow("Export Activity")
      .type("?LOC:Destination", "no-such-folder/activity.txt")
      .press("?Save")
      .expectMessage("The file no-such-folder/activity.txt cannot be written.||Nothing was exported.", "Export Failed")
      .answer(BUTTON::OK)
      .expectWindow("Export Activity")
      .press("?Cancel");
  runWithScript(e, [] { cm::ExportContacts(); });
  TAGQUE.FREE();
  // The export must not create the missing folder on its own either.
  EXPECT_FALSE(std::filesystem::exists(ar::userFolder() + "/no-such-folder"));
}

// The destination is a name in the user's own folder: a name above it, a full path, a device
// and a link out of it are refused and nothing outside changes; the file written goes to the
// browser, and no program is started on the server.
TEST_F(ContactsTest, TheExportWritesOnlyIntoTheUsersFolderAndHandsTheFileToTheBrowser) {
  const Long id = addContact("Iron Gate Co", "");
  TAGQUE.FREE();
  TAG.ID = id;
  TAGQUE.ADD();
  const std::string folder = ar::userFolder();
  const std::string outside = company->file("outside.txt");
  // Both files hold a known word, so a write that got through to either would show as changed text
  // at the end. Each stream is a temporary and is closed at the end of its statement, before the
  // export runs.
  std::ofstream(outside) << "keep";
  std::ofstream(company->file("x.txt")) << "keep";
  // The two links have plain names inside the user's folder but lead out of it, one to a file and
  // one to a device. A check of the typed name alone would let them pass; they are refused only if
  // the link is followed.
  std::filesystem::create_symlink(outside, folder + "/link.txt");
  std::filesystem::create_symlink("/dev/zero", folder + "/zero");
  // The list of documents handed to the browser is shared by the whole program, so it is emptied
  // here to let the last check compare it as a whole.
  abc::ClearOfferedDocuments();
  Script e;
  e.expectWindow("Export Activity").expectText("?LOC:Destination", "activity.txt");
  // Five ways out of the folder: a parent path, a full path, a device and the two links. The
  // expected text comes from ar::userFile itself, which is called while the script is being built,
  // so the links must exist before this loop. Focus returns to the field after each refusal, ready
  // for the next name.
  for (const std::string& name : {std::string("../x.txt"), outside, std::string("/dev/zero"), std::string("link.txt"),
                                  std::string("zero")})
    e.type("?LOC:Destination", name)
        .press("?Save")
        .expectMessage(ar::userFile(name).refusal, "File Name Refused", ICON::Exclamation)
        .answer(BUTTON::OK)
        .expectFocus("?LOC:Destination");
  // "..." is a save dialog: only the name it gives is kept.
  e.press("?FileLookup")
      .expectFileDialog("Select a Filename")
      .answer("/etc/iron.txt")
      .expectText("?LOC:Destination", "iron.txt")
      .press("?Save")
      .expectMessage("Export Process Complete")
      .answer(BUTTON::OK);
  runWithScript(e, [] { cm::ExportContacts(); });
  TAGQUE.FREE();
  // Reads in binary so that the line end "\r\n" is compared byte for byte. A file that cannot be
  // opened gives an empty string, which then fails the comparison.
  auto text = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(text(outside), "keep");
  EXPECT_EQ(text(company->file("x.txt")), "keep");
  // The dialog answered "/etc/iron.txt", but its folder part is dropped: the file is looked for in
  // the user's folder next.
  EXPECT_FALSE(std::filesystem::exists("/etc/iron.txt"));
  // The contact has no activities, so the whole file is its one line and a line end.
  EXPECT_EQ(text(folder + "/iron.txt"), cm::contactLine(contact(id)) + "\r\n");
  // The path offered is the resolved one, so the expected path is put through canonical too.
  // Comparing with a list of one also shows that none of the five refused names was offered.
  EXPECT_EQ(abc::OfferedDocuments(), std::vector<std::string>{std::filesystem::canonical(folder + "/iron.txt").string()});
}

// An upload that is no plain file (a device) is never read.
TEST_F(ContactsTest, TheImportReadsNoDevice) {
  Script i;
  // The device would deliver bytes without end, so the refusal has to come before the first read
  // or the test would never finish. The message names the file without its folder, and no row
  // appears in the list.
  i.expectWindow("Import Contacts & Activities")
      .press("?FileLookup")
      .expectFileDialog("Select a file to Import")
      .answer("/dev/zero")
      .expectMessage("The file zero cannot be read: it is not a plain file.", "Import", ICON::Exclamation)
      .answer(BUTTON::OK)
      .expectRows("?List1", 0)
      .press("?Close");
  runWithScript(i, [] { cm::ImportContacts(); });
  EXPECT_EQ(company->count("CMMASTER"), 0);
}

// An exchange file of more lines than any contact list is refused before its lines are held;
// a line of a field followed by a long run of quotes reads at once, as the quotes it holds.
TEST_F(ContactsTest, TheImportRefusesMoreLinesThanAnyListAndReadsQuotesInOnePass) {
  const std::string path = company->file("many.txt");
  std::string many;
  // The condition is <= so that the file has one line more than the limit, the smallest count that
  // must be refused.
  for (std::size_t i = 0; i <= cm::kMaxContactFileLines; ++i) many += "A\r\n";
  std::ofstream(path, std::ios::binary) << many;
  cm::ExchangeFile file;
  std::string error;
  EXPECT_FALSE(cm::ReadContactFile(path, file, error));
  EXPECT_EQ(error, "The file holds more than 100,000 contacts and activities. Import it in parts.");
  // A refused file leaves no lines behind that a caller could import by mistake.
  EXPECT_TRUE(file.lines.empty());

  const std::string quotes = company->file("quotes.txt");
  // The plus signs bind before <<, so the whole line is built and then written at once. With
  // 200,000 quotes in a row, a reader that went back over the run for each quote would need
  // billions of steps.
  std::ofstream(quotes, std::ios::binary) << "C,   x" + std::string(200000, '"') + ",Springfield\r\n";
  // The same file object is used again after the refusal, so the single contact counted next also
  // shows that nothing was carried over.
  ASSERT_TRUE(cm::ReadContactFile(quotes, file, error)) << error;
  ASSERT_EQ(file.contacts.size(), 1u);
  // Springfield arriving in the address shows that the comma after the quotes still ended the name
  // field and did not become part of it.
  EXPECT_EQ(file.contacts[0].contact.Address1.clip(), "Springfield");
}

// A file of thousands of contacts, each followed by its activities, is imported as the window
// shows it: every contact meets its own activity lines only. A contact already there (and one
// met twice in the file, in another letter case) takes the activities it lacks, by date and
// time; nothing else is added twice.
TEST_F(ContactsTest, AFileOfManyContactsImportsEachWithItsOwnActivities) {
  // Each of the 700 contacts brings three lines, and the file ends with three more for a contact
  // met a second time. That gives 700 * 3 + 3 = 2103 rows in the window.
  constexpr int kContacts = 700;
  // Pads the number to five digits, so 7 gives "Firm 00007". The subtraction is unsigned, so n
  // must not have more than five digits.
  auto name = [](int n) {
    std::string digits = std::to_string(n);
    return "Firm " + std::string(5 - digits.size(), '0') + digits;
  };
  // Leaves CMMID unset: in the exchange file an activity belongs to the contact line above it, and
  // the import has to find the owner from that.
  auto activity = [](Date date, Time time, const std::string& heading) {
    CMACT_Rec a;
    a.Date = date;
    a.Time = time;
    a.UserID = "AB";
    a.Heading = heading;
    a.Type = "Call";
    return a;
  };
  // Firm 00007 is there already with its first activity.
  const Long seven = addContact(name(7), "Sal Ortiz");
  // The assignment replaces the whole record, so CMMID has to be set after it. The date 80000 and
  // time 100 are those used for every firm in the file, so both lines for firm 7 will count as
  // already there.
  TestCompany::add(CMACT, [&] {
    CMA = activity(80000, 100, "Kept");
    CMA.CMMID = seven;
  });

  std::string text;
  std::vector<std::string> expected{name(7) + "|Kept"};
  // For each firm "First" and "Again" share a date and time, so "Again" must be dropped even
  // though its heading differs. Firm 7 loses both lines to its stored "Kept" and therefore adds
  // nothing to the expected list.
  for (int n = 1; n <= kContacts; ++n) {
    CMMASTER_Rec c;
    c.Name = name(n);
    c.Contact = "Person " + std::to_string(n);
    text += cm::contactLine(c) + "\r\n";
    text += cm::activityLine(activity(80000, 100, "First " + std::to_string(n))) + "\r\n";
    text += cm::activityLine(activity(80000, 100, "Again " + std::to_string(n))) + "\r\n";  // there by now
    if (n != 7) expected.push_back(name(n) + "|First " + std::to_string(n));
  }
  // Firm 00003 again: its first activity is there by now; its third is new.
  CMMASTER_Rec again;
  // Written in capitals to show that the letter case does not make it a new contact. Its first
  // line repeats the date and time already stored; the one dated 80002 is new and must go to the
  // existing Firm 00003.
  again.Name = "FIRM 00003";
  text += cm::contactLine(again) + "\r\n";
  text += cm::activityLine(activity(80000, 100, "First again")) + "\r\n";
  text += cm::activityLine(activity(80002, 300, "Third 3")) + "\r\n";
  expected.push_back(name(3) + "|Third 3");
  const std::string path = company->file("many-contacts.txt");
  std::ofstream(path, std::ios::binary) << text;

  Script i;
  // New contacts are 700 less the one already stored, so 699. New activities are one "First" for
  // each of those 699 plus "Third 3", which makes 700.
  i.expectWindow("Import Contacts & Activities")
      .press("?FileLookup")
      .expectFileDialog("Select a file to Import")
      .answer(path)
      .expectRows("?List1", kContacts * 3 + 3)
      .press("?Import")
      .expectMessage(GNAME.clip() + " imported the following records:|     New Contacts: " +
                     std::to_string(kContacts - 1) + "|     New Activities: " + std::to_string(kContacts))
      .answer(BUTTON::OK);
  runWithScript(i, [] { cm::ImportContacts(); });

  EXPECT_EQ(company->count("CMMASTER"), kContacts);
  // Activities hold only the id of their contact, so the names are gathered first and each
  // activity is labelled with its owner. An activity whose owner does not exist would get an empty
  // name and fail the comparison.
  std::map<Long, std::string> names;
  db::forAll(&CMMASTER_Rec::KEYRECORDID, [&](const CMMASTER_Rec& c) { names[c.RecordID] = c.Name.clip(); });
  std::vector<std::string> imported;
  db::forAll(&CMACT_Rec::KEYCMMID, [&](const CMACT_Rec& a) { imported.push_back(names[a.CMMID] + "|" + a.Heading.clip()); });
  // The activities come out by contact id and not in the order expected, so both lists are sorted.
  // Comparing them whole catches a missing line, one too many and one under the wrong firm.
  std::sort(imported.begin(), imported.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(imported, expected);
}

// Uses no fixture, because the rewriting needs no company: it works on the text and the field
// catalogue alone.
TEST(GroupFilterRewrite, GivesTheExpressionLanguageItsOwnForms) {
  // The names in braces are looked up in this global catalogue, so it is filled before the first
  // rewrite. The two rows given here are the two names that the cases use.
  cm::FilterQ = {{"Company Name", "CMM:Name"}, {"City", "CMM:City"}};
  // A case expects either rewritten text or a problem, never both: when the filter is refused the
  // text comes back empty.
  struct Case {
    const char* stored;
    const char* rewritten;
    const char* problem;
  };
  // "contains" becomes a search with both sides in capitals, which is how it ignores letter case.
  // Len also gets a CLIP, so that the blanks padding a field are not counted. The fourth case
  // holds function words inside quotes and must come back unchanged.
  const Case cases[] = {
      {"{Company Name} contains 'smith'", "INSTRING(UPPER('smith'),UPPER(CMM:Name),1,1)", ""},
      {"{City} = \"Oslo\" AND Len({Company Name}) > 3", "CMM:City = 'Oslo' AND LEN(CLIP(CMM:Name)) > 3", ""},
      {"Mid({City},1,2) = 'Os' OR List({City},'A','B')", "SUB(CMM:City,1,2) = 'Os' OR INLIST(CMM:City,'A','B')", ""},
      {"{City} = 'contains len( mid('", "CMM:City = 'contains len( mid('", ""},  // quoted text left alone
      {"({City} = 'x'", "", "PROBLEM: Missing Parenthesis"},
      {"contains 'x'", "", "PROBLEM: \"contains\" function has incorrect format."},
      {"{City} contains x", "", "PROBLEM: \"contains\" function missing quotes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const cm::RewrittenFilter r = cm::rewriteGroupFilter(c.stored);
    EXPECT_EQ(r.text, c.rewritten);
    EXPECT_EQ(r.problem, c.problem);
  }
  // No braces or functions here, just 600 characters: the length alone is reason enough to refuse.
  EXPECT_FALSE(cm::rewriteGroupFilter(std::string(600, 'x')).problem.empty());
}

TEST_F(ContactsTest, GroupsByFilterAndByHandAndTheirMembersTravelToAnEmptyCompany) {
  // Each contact has one role: one matches by company, one by person, one by neither, and the last
  // is deleted later while still a member of a group. The comma in "Jo Smith, Jr" also tests the
  // exchange format.
  const Long smith = addContact("Smithfield Masonry", "Joe Brown");
  const Long other = addContact("Delta Paving", "Jo Smith, Jr");
  const Long none = addContact("Falcon Glass", "Ivy Lee");
  const Long gone = addContact("Gone Ltd", "");
  // Heading, body and type hold commas, quotes and a line break, the characters that separate and
  // enclose fields in the exchange file. The body must come back as one field although it spans
  // two lines.
  TestCompany::add(CMACT, [&] {
    CMA.CMMID = smith;
    CMA.Date = 80000;
    CMA.Time = 3060001;
    CMA.UserID = "AB";
    CMA.Heading = "Said \"yes\", then";
    CMA.Body = "Line one,\r\nline two \"quoted\"";
    CMA.Type = "Visit, site";
  });
  // Puts commas and a quote into short fields and long runs into others, so that the round trip
  // shows both broken quoting and a value cut short.
  company->exec("UPDATE \"CMMASTER\" SET \"State\" = 'C,', \"Zip\" = '80,2\"1', \"UD12\" = 'twelve', \"Mobile\" = "
                "'555', \"UD3\" = '" + std::string(40, 'u') + "', \"Email\" = '" + std::string(60, 'e') +
                "' WHERE \"crv_rowid\" = " + std::to_string(smith));

  // By filter: a contains over either name, in any case.
  TestCompany::add(CMGROUP, [] {
    CMG.GroupName = "Smiths";
    CMG.Type = "F";
    CMG.SourceFile = "CMMaster";
    // 'SMITH' finds the company Smithfield Masonry and 'smith' finds the person Jo Smith, so each
    // half of the OR brings in one contact and neither half would be enough.
    CMG.Filter = "{Company Name} contains 'SMITH' OR {Contact Name} contains 'smith'";
  });
  // By hand: built in the group form; one member's record goes away afterwards.
  Script g;
  // Members are added one at a time from the source list to a group that is itself still unsaved;
  // OK must store the group and both member rows.
  g.expectWindow("Adding a Group  (New)")
      .type("?CMG:GroupName", "Picked")
      .pickRow("?SourceList", "Falcon Glass")
      .press("?AddMember")
      .pickRow("?SourceList", "Gone Ltd")
      .press("?AddMember")
      .expectRows("?MemberList", 2)
      .press("?OK");
  GLOBALREQUEST = InsertRecord;
  runWithScript(g, [] { cm::UpdateCMGroup(); });
  EXPECT_EQ(company->count("CMGRPMEM"), 2);
  // Deleting by SQL goes past the program, so the group keeps a member row that points to no
  // contact. The group window has to pass over it.
  company->exec("DELETE FROM \"CMMASTER\" WHERE \"RecordID\" = " + std::to_string(gone));

  // Filled by the script while the window is open and compared after it has closed.
  std::vector<Long> filtered, picked;
  Script b;
  // Picking a group refills the shared member queue, so the ids are copied out before the next
  // pick replaces them. GET counts from 1 and loads the row into GGQ.
  b.expectWindow("Communicate with Groups")
      .pickRow("?BROWSE:1", "Smiths")
      .run([&] {
        for (int i = 1; i <= GLOGroupQue.RECORDS(); ++i) {
          GLOGroupQue.GET(i);
          filtered.push_back(GGQ.EntityID);
        }
      })
      .pickRow("?BROWSE:1", "Picked")
      .run([&] {
        for (int i = 1; i <= GLOGroupQue.RECORDS(); ++i) {
          GLOGroupQue.GET(i);
          picked.push_back(GGQ.EntityID);
        }
      })
      .press("?Close");
  runWithScript(b, [] { cm::BrowseCMGroup(); });
  // Smithfield was added first but Delta Paving is expected first, which shows that the order
  // comes from the company name.
  EXPECT_EQ(filtered, (std::vector<Long>{other, smith})) << "listed by company";
  EXPECT_EQ(picked, (std::vector<Long>{none}));

  // The filter group's members exported ...
  const std::string path = (std::filesystem::temp_directory_path() / ("crv-contacts-" + std::to_string(getpid()) + ".txt")).string();
  // The lines are kept as text because the first company is gone by the time they are compared.
  // They follow the export order, and the imported contacts get their ids in that order too, so
  // the two lists can be compared without sorting.
  std::vector<std::string> before;
  for (Long id : filtered) before.push_back(cm::contactLine(contact(id)));
  TAGQUE.FREE();
  for (Long id : filtered) {
    TAG.ID = id;
    TAGQUE.ADD();
  }
  Script e;
  e.expectWindow("Export Activity")
      .type("?LOC:Destination", "smiths.txt")
      .press("?Save")
      .expectMessage("Export Process Complete")
      .answer(BUTTON::OK);
  runWithScript(e, [] { cm::ExportContacts(); });
  TAGQUE.FREE();
  // What the browser downloaded is the user's upload into the other company.
  std::filesystem::copy_file(ar::userFolder() + "/smiths.txt", path);
  // A local copy, so the original activity is still at hand when its company has been closed.
  CMACT_Rec activity;
  ASSERT_TRUE(db::first(activity, &CMACT_Rec::KEYCMMID, [&](CMACT_Rec& k) { k.CMMID = smith; },
                        [&](const CMACT_Rec& a) { return a.CMMID == smith; }));

  // ... and imported into an empty company, nothing lost.
  company.reset();
  // The first company is closed before this one is built; a plain assignment would have had both
  // open for a moment. SetUp does not run again, so this company starts without the user "ABC".
  company = std::make_unique<TestCompany>("contacts2");
  Script i;
  // Two contacts and the one activity of Smithfield make the 3 rows.
  i.expectWindow("Import Contacts & Activities")
      .press("?FileLookup")
      .expectFileDialog("Select a file to Import")
      .answer(path)
      .expectRows("?List1", 3)
      .press("?Import")
      .expectMessage(GNAME.clip() + " imported the following records:|     New Contacts: 2|     New Activities: 1")
      .answer(BUTTON::OK);
  runWithScript(i, [] { cm::ImportContacts(); });
  // The copy was put in the system's temporary folder, outside either company, so the test removes
  // it itself.
  std::filesystem::remove(path);
  std::vector<std::string> after;
  db::forAll(&CMMASTER_Rec::KEYRECORDID, [&](const CMMASTER_Rec& c) { after.push_back(cm::contactLine(c)); });
  EXPECT_EQ(after, before);
  CMACT_Rec back;
  // The empty key and the condition that accepts everything take the first activity there is,
  // which is the only one in this company.
  ASSERT_TRUE(db::first(back, &CMACT_Rec::KEYRECORDID, [](CMACT_Rec&) {}, [](const CMACT_Rec&) { return true; }));
  EXPECT_EQ(cm::activityLine(back), cm::activityLine(activity));
  // Body and heading are also compared directly. The check above formats both sides with the same
  // function, so something that function left out would go unnoticed there.
  EXPECT_EQ(back.Body.str(), activity.Body.str());
  EXPECT_EQ(back.Heading.str(), activity.Heading.str());
}

}  // namespace
}  // namespace cmtest
