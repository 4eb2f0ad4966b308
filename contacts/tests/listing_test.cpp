// Contact listings and contact labels as a user prints them: a format made in the list
// "Contact Listings" through its form, printed to PDF, and the PDF's text read back: which
// contacts print, in which order, and what their lines show.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "contacts/listing/listing.h"
#include "frame/reportrun.h"
#include "platform/components/preview/reportrun.h"
#include "platform/db/rows.h"
#include "platform/report/pagecheck.h"
#include "platform/report/pagefile.h"
#include "platform/report/render.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmgrpmem.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace cmlistingtest {
namespace {

using namespace crv;
using namespace crv::ui;

constexpr const char* kListing = "ABC/Contact Listing.pdf";  // each user prints into an output folder of their own
constexpr const char* kLabels = "ABC/Contact Labels.pdf";

Long addContact(const std::string& name, const std::function<void()>& more = {}) {
  TestCompany::add(CMMASTER, [&] {
    CMM.Name = name;
    CMM.Type = "N";
    if (more) more();
  });
  return CMM.RecordID;
}

Long addGroup(const std::string& name, const char* type, const std::string& filter = {}) {
  TestCompany::add(CMGROUP, [&] {
    CMG.GroupName = name;
    CMG.Type = type;
    CMG.SourceFile = "CMMaster";
    CMG.Filter = filter;
  });
  return CMG.GroupID;
}

void addMember(Long group, Long contact) {
  TestCompany::add(CMGRPMEM, [&] {
    CMGM.GroupID = group;
    CMGM.EntityID = contact;
  });
}

class ContactListing : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = PATH();
    setClockOverride(DATE(6, 15, 2026), 0);
    ar::installModuleReportRun();
    DATAPATH = company.dir();
    SETPATH(company.dir());
    USERID = "ABC";
    TestCompany::add(USERFILE, [] {
      USR.UserID = "ABC";
      USR.FullName = "Anne Baker";
    });
    COMPANYNAME = "Harbor Ridge Contracting";
    // Each run's pages are read as they are handed to the output, before the PDF is made.
    preview::ReportRunServices services = preview::reportRunServices();
    services.output = [this, output = services.output](preview::ReportRunFrame& run,
                                                       const std::vector<std::string>& files) {
      printed.clear();
      for (const std::string& file : files) {
        report::Page p;
        if (report::readPageFile(file, p)) printed.push_back(std::move(p));
      }
      if (output) output(run, files);
    };
    preview::setReportRunServices(services);
    // Printed straight to the PDF, as the previewer's "Generate PDF File" would.
    UNIVERSALREPORT = 1;
    GLO.PRINTPREVIEW = 1;
    // Every page a listing or label test prints is checked for clipped, overlapping and
    // stray items, and for anything a printer cannot reach.
    pageCheckWasOn_ = report::pageCheckEnabled();
    report::setPageCheck(true);
  }
  void TearDown() override {
    report::setPageCheck(pageCheckWasOn_);
    UNIVERSALREPORT = 0;
    clearClockOverride();
    SETPATH(home_);
    preview::setReportRunServices({});
  }

  // A new format made in the list through its form (`fill` sets its limits), then printed
  // from the list with "&Print".
  void makeAndPrint(const std::string& title, const std::function<void(Script&)>& fill) {
    forgetHandedPdf();
    Script s;
    s.expectWindow("Contact Listings")
        .press("?Insert")
        .expectWindow("Adding a Contact Listing  (New)")
        .type("?ARL:ReportTitle", title);
    fill(s);
    s.press("?OK").expectWindow("Contact Listings").pickRow("?Browse:1", title)
        .press("?Print")
        .expectWindow("Contact Listings")
        .press("?Close");
    runWithScript(s, [] { cm::BrowseContactListing(); });
  }

  // The PDF `user/name` as the last print handed it on in PDFFILENAME: a file of that user's
  // own output folder. A print that handed on no such file leaves "<data folder>/user/name",
  // which no print writes any more.
  std::string file(const std::string& pdf) const {
    const std::filesystem::path want(pdf), handed(PDFFILENAME.clip());
    if (!handed.empty() && handed.filename() == want.filename() &&
        handed.parent_path().parent_path() == std::filesystem::path(company.file(want.parent_path().string())))
      return handed.string();
    return company.file(pdf);
  }
  // Removes the PDF the last print handed on, and forgets it.
  static void forgetHandedPdf() {
    if (!PDFFILENAME.blank()) std::remove(PDFFILENAME.clip().c_str());
    PDFFILENAME = "";
  }

  // The PDF's text as pdftotext reads it, runs of blanks read as one.
  std::string text(const std::string& pdf) const {
    const std::string txt = company.file("out.txt");
    const std::string cmd = "pdftotext -layout '" + file(pdf) + "' '" + txt + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    std::string squeezed;
    for (char ch : readFile(txt).value_or(""))
      if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
    return squeezed;
  }
  int pages(const std::string& pdf) const {
    const std::string out = company.file("info.txt");
    const std::string cmd = "pdfinfo '" + file(pdf) + "' > '" + out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return 0;
    const std::string info = readFile(out).value_or("");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
  }

  // Where each of `names` stands in `text` (npos when it is not there).
  static std::vector<std::size_t> places(const std::string& text, const std::vector<std::string>& names) {
    std::vector<std::size_t> out;
    for (const std::string& n : names) out.push_back(text.find(n));
    return out;
  }
  static bool inOrder(const std::vector<std::size_t>& at) {
    for (std::size_t i = 0; i < at.size(); ++i)
      if (at[i] == std::string::npos || (i > 0 && at[i] < at[i - 1])) return false;
    return true;
  }

  // The text items of the last run's pages that hold exactly `text`.
  std::vector<report::TextItem> texts(std::string_view text) const {
    std::vector<report::TextItem> out;
    for (const report::Page& page : printed)
      for (const report::Item& item : page.items)
        if (const auto* t = std::get_if<report::TextItem>(&item); t && t->text == text) out.push_back(*t);
    return out;
  }

  TestCompany company{"contactlisting"};
  std::vector<report::Page> printed;  // the last run's pages
  std::string home_;
  bool pageCheckWasOn_ = false;
};

TEST_F(ContactListing, ANameRangePrintsItsContactsInNameOrderWithTheirAddresses) {
  addContact("Cobb Electrical Services");
  addContact("Bolt Supply", [] {
    CMM.Contact = "Ray Bolt";
    CMM.Address1 = "4 Mill St";
    CMM.City = "Dover";
    CMM.State = "DE";
    CMM.Zip = "19901";
    CMM.Fax = "555-0144";
  });
  addContact("Able Roofing");
  addContact("Cobb Electric", [] {
    CMM.Address1 = "9 Pine Rd";
    CMM.Address2 = "Unit 2";
    CMM.Web = "cobb.example";
  });
  addContact("Baker Homes", [] {
    CMM.Contact = "Ann Baker";
    CMM.Phone = "555-0101";
    // An address as long as most: it prints on the contact's line, not broken in two.
    CMM.Email = "ann.baker@bakerhomesreno.example";
    CMM.NextContact = DATE(7, 1, 2026);
  });

  makeAndPrint("Bees to Cobb", [](Script& s) {
    // A name that is no contact opens the contact list; the contact chosen there is taken.
    s.press("?SelectContacts")
        .type("?ARL:NameFrom", "Bak")
        .expectWindow("Contacts")
        .pickRow("?BROWSE:1", "Baker Homes")
        .press("?SELECT:2")
        .expectWindow("Adding a Contact Listing  (New)")
        .expectText("?ARL:NameFrom", "Baker Homes")
        .type("?ARL:NameTo", "Cobb Electric")
        .check("?ARL:TradeInvoices");
  });
  const std::string t = text(kListing);
  ASSERT_FALSE(t.empty());
  EXPECT_NE(t.find("Contact Listing"), std::string::npos);
  EXPECT_NE(t.find("Harbor Ridge Contracting"), std::string::npos);
  EXPECT_TRUE(inOrder(places(t, {"Baker Homes", "Bolt Supply", "Cobb Electric"}))) << t;
  EXPECT_EQ(t.find("Able Roofing"), std::string::npos);
  EXPECT_EQ(t.find("Cobb Electrical Services"), std::string::npos);
  EXPECT_NE(t.find("Baker Homes Ann Baker 555-0101 ann.baker@bakerhomesreno.example 7/01/26"), std::string::npos) << t;
  // The address block: the city line under the street, or under the second line when there is one.
  EXPECT_TRUE(inOrder(places(t, {"4 Mill St", "Dover, DE 19901", "Fax: 555-0144"}))) << t;
  EXPECT_TRUE(inOrder(places(t, {"9 Pine Rd", "Unit 2", "Web: cobb.example"}))) << t;
  EXPECT_NE(t.find("Sales > Contact Manager > Print Contact Reports"), std::string::npos);
  EXPECT_NE(t.find("Contacts from Baker Homes to Cobb Electric"), std::string::npos) << t;

  // A second clerk printing the same format gets a file of their own: the first clerk's is
  // left as it was, and nothing is written to the shared data folder.
  const std::string mine = file(kListing);
  const std::string first = readFile(mine).value_or("");
  ASSERT_FALSE(first.empty());
  USERID = "DEF";
  Script again;
  again.expectWindow("Contact Listings")
      .pickRow("?Browse:1", "Bees to Cobb")
      .press("?Print")
      .expectWindow("Contact Listings")
      .press("?Close");
  runWithScript(again, [] { cm::BrowseContactListing(); });
  EXPECT_NE(text("DEF/Contact Listing.pdf").find("Baker Homes"), std::string::npos);
  EXPECT_NE(file("DEF/Contact Listing.pdf"), mine);
  EXPECT_EQ(readFile(mine).value_or(""), first);
  EXPECT_FALSE(EXISTS(company.file("Contact Listing.pdf")));
}

// The page as it prints: the heads each over its own column and the dates inside the right
// margin, the titles as high as their font, a name longer than its column printed whole on
// two lines, every rule level.
TEST_F(ContactListing, HeadsTitlesAndLongNamesPrintWholeWithinThePage) {
  const std::string name = "Commencement Bay Mechanical and Sheet Metal Works";
  const std::string email = "accounts.payable.department@commencementbaymechanical.example";
  addContact(name, [&] {
    CMM.Contact = "Margaret Okonkwo-Vandermeer, Project Coordinator";
    CMM.Phone = "(253) 555-0188";
    CMM.Email = email;
    CMM.FirstContact = DATE(1, 12, 2026);
    CMM.LastContact = DATE(5, 28, 2026);
    CMM.NextContact = DATE(12, 30, 2026);
    CMM.Address1 = "2201 Marine View Dr";
  });
  makeAndPrint("Everyone", [](Script& s) { s.check("?ARL:TradeInvoices"); });
  ASSERT_EQ(printed.size(), 1u);
  const report::Page& page = printed[0];
  report::TextMeasure measure;
  std::vector<report::TextItem> all;
  for (const report::Item& item : page.items) {
    if (const auto* t = std::get_if<report::TextItem>(&item); t && !t->text.empty()) {
      all.push_back(*t);
      EXPECT_LE(t->box.x + t->box.w, page.width) << t->text << " runs off the page";
      EXPECT_GE(t->box.h, measure.lineHeight(t->font)) << t->text << " loses its descenders";
      if (!t->wrap) {
        EXPECT_LE(measure.width(t->font, t->text), t->box.w) << t->text << " is clipped";
      }
    }
    if (const auto* l = std::get_if<report::LineItem>(&item)) {
      EXPECT_EQ(l->y1, l->y2) << "a slanted rule";
    }
  }
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      const report::Rect &a = all[i].box, &b = all[j].box;
      EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
          << all[i].text << " over " << all[j].text;
    }
  for (const char* title : {"Contact Listing", "Harbor Ridge Contracting"}) EXPECT_EQ(texts(title).size(), 1u) << title;
  // The long name and the e-mail's first 50 characters print whole, wrapped within their columns.
  for (const std::string& whole : {name, email.substr(0, 50)}) {
    const auto t = texts(whole);
    ASSERT_EQ(t.size(), 1u) << whole;
    EXPECT_TRUE(t[0].wrap);
    EXPECT_GT(t[0].box.h, measure.lineHeight(t[0].font)) << whole << " on one line, clipped";
  }
  // Each date under its own head (a date prints as its picture has it, " 1/12/26").
  const std::pair<const char*, const char*> dated[] = {{"First", "1/12/26"}, {"Last", "5/28/26"}, {"Next", "12/30/26"}};
  for (const auto& [head, date] : dated) {
    const auto h = texts(head);
    ASSERT_EQ(h.size(), 1u) << head;
    int found = 0;
    for (const report::TextItem& t : all)
      if (t.text.find(date) != std::string::npos) {
        ++found;
        EXPECT_EQ(h[0].box.x, t.box.x) << head;
      }
    EXPECT_EQ(found, 1) << date;
  }
}

TEST_F(ContactListing, AGroupByFilterADateConditionAndUserDefinedConditionsNarrowTheListing) {
  TestCompany::add(USERDEF, [] {
    USD.File = "CMMaster";
    USD.U11 = "Tier";
  });
  addContact("Zenith Tile", [] {
    CMM.City = "Dover";
    CMM.UD11 = "gold";
    CMM.NextContact = DATE(6, 20, 2026);
  });
  addContact("Acme Glass", [] {
    CMM.City = "Dover";
    CMM.UD11 = "GOLD  ";
    CMM.NextContact = DATE(6, 16, 2026);
  });
  addContact("Dover Paving", [] {  // outside the date range
    CMM.City = "Dover";
    CMM.UD11 = "Gold";
    CMM.NextContact = DATE(8, 1, 2026);
  });
  addContact("Elm Fencing", [] {  // not gold
    CMM.City = "Dover";
    CMM.UD11 = "Silver";
    CMM.NextContact = DATE(6, 18, 2026);
  });
  addContact("Far Roofing", [] {  // not in the group
    CMM.City = "Salem";
    CMM.UD11 = "gold";
    CMM.NextContact = DATE(6, 18, 2026);
  });
  addGroup("Dover", "F", "{City} = 'Dover'");

  makeAndPrint("Gold in Dover", [](Script& s) {
    s.press("?GroupContacts")
        .choose("?GroupName", "Dover")
        .check("?ARL:SelectedDates")
        .choose("?ARL:CustomerList", "Next Contact Date")
        .press("?FloatingRange")
        .choose("?ToDirection", "Plus")
        .type("?ARL:FPTo", "30")
        .press("?ContactUD")
        .expectWindow("User Defined Conditions")
        .press("?Insert")
        .expectWindow("UPDATELIMLISTUD")
        .choose("?LL:NumericValue", "Tier")
        .type("?LL:StringValue", "Gold")
        .press("?OK")
        .expectWindow("User Defined Conditions")
        .press("?Close");
  });
  const std::string t = text(kListing);
  ASSERT_FALSE(t.empty());
  EXPECT_TRUE(inOrder(places(t, {"Acme Glass", "Zenith Tile"}))) << t;
  for (const char* out : {"Dover Paving", "Elm Fencing", "Far Roofing"}) EXPECT_EQ(t.find(out), std::string::npos) << out;
  EXPECT_NE(t.find("Group: Dover"), std::string::npos) << t;
  EXPECT_NE(t.find("Next Contact Date in next 30 Days"), std::string::npos) << t;
  EXPECT_NE(t.find("Customer User Defined: Tier = Gold"), std::string::npos) << t;
}

TEST_F(ContactListing, LabelsOfAGroupPrintOnTheChosenStockInMemberOrder) {
  const Long a = addContact("Alder Homes", [] {
    CMM.Contact = "Lee Alder";
    CMM.Address1 = "1 Oak Ave";
    CMM.City = "Springfield";
    CMM.State = "IL";
    CMM.Zip = "62704";
  });
  const Long b = addContact("Birch Builders");
  const Long gone = addContact("Gone Ltd");
  addContact("Cedar Works");
  const Long g = addGroup("Picked", "L");
  for (Long id : {b, a, gone}) addMember(g, id);
  db::remove(&CMMASTER_Rec::KEYRECORDID, [gone](CMMASTER_Rec& k) { k.RecordID = gone; });

  makeAndPrint("Picked labels", [](Script& s) {
    s.press("?GroupContacts")
        .choose("?GroupName", "Picked")
        .press("?Labels")
        .expect("?ARL:TradeInvoices", PROP::Disable, Value(1))
        .press("?LabelFormat")
        .expectWindow("Select Contact Label Format")
        .choose("?Stock", 1)
        .press("?OK")
        .expectText("?LabelFormat", "Select Label Format (5160)");
  });
  const std::string t = text(kLabels);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(pages(kLabels), 1);
  // Members by their ids (the order of the member key); the removed one is passed over.
  EXPECT_TRUE(inOrder(places(t, {"Alder Homes", "Birch Builders"}))) << t;
  EXPECT_EQ(t.find("Cedar Works"), std::string::npos);
  EXPECT_TRUE(inOrder(places(t, {"Lee Alder", "1 Oak Ave", "Springfield,IL 62704"}))) << t;
  // Each line of a label is as high as its font's line, so no descender is cut, and stands
  // clear of the line under it.
  report::TextMeasure measure;
  ASSERT_EQ(printed.size(), 1u);
  std::vector<report::TextItem> lines;
  for (const report::Item& item : printed[0].items)
    if (const auto* l = std::get_if<report::TextItem>(&item); l && !l->text.empty()) {
      EXPECT_GE(l->box.h, measure.lineHeight(l->font)) << l->text;
      for (const report::TextItem& o : lines)
        EXPECT_FALSE(o.box.x < l->box.x + l->box.w && l->box.x < o.box.x + o.box.w && o.box.y < l->box.y + l->box.h &&
                     l->box.y < o.box.y + o.box.h)
            << o.text << " over " << l->text;
      lines.push_back(*l);
    }
}

TEST_F(ContactListing, AGroupOfCustomersPrintsTheContactsMadeFromThem) {
  addContact("Harbor Roofing", [] {
    CMM.Type = "C";
    CMM.EntityID = 12;
  });
  // Contact 12 is someone else: a customer's id is not a contact's.
  TestCompany::add(CMMASTER, [] {
    CMM.RecordID = 12;
    CMM.Name = "Quay Plumbing";
    CMM.Type = "N";
  });
  TestCompany::add(CMGROUP, [] {
    CMG.GroupName = "Roofers";
    CMG.Type = "L";
    CMG.SourceFile = "ARCust";
  });
  addMember(CMG.GroupID, 12);

  makeAndPrint("Roofers", [](Script& s) { s.press("?GroupContacts").choose("?GroupName", "Roofers"); });
  const std::string t = text(kListing);
  EXPECT_NE(t.find("Harbor Roofing"), std::string::npos) << t;
  EXPECT_EQ(t.find("Quay Plumbing"), std::string::npos) << t;
}

TEST_F(ContactListing, ThirtyOneLabelsFillOneSheetAndStartAnotherAndANewFormatPrintsNoLabels) {
  for (int i = 1; i <= 31; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Contact %02d", i);
    addContact(name);
  }
  // A new format switched to labels keeps the stock "4143", for which there are no contact
  // labels: nothing prints and nothing is said.
  makeAndPrint("No stock", [](Script& s) { s.press("?Labels"); });
  EXPECT_FALSE(EXISTS(file(kLabels)));

  makeAndPrint("All on 5160", [](Script& s) {
    s.press("?Labels").press("?LabelFormat").expectWindow("Select Contact Label Format").choose("?Stock", 1).press("?OK");
  });
  EXPECT_EQ(pages(kLabels), 2);
  const std::string t = text(kLabels);
  const std::size_t page2 = t.find('\f');
  ASSERT_NE(page2, std::string::npos);
  EXPECT_NE(t.find("Contact 31", page2), std::string::npos);
  EXPECT_LT(t.find("Contact 30"), page2);
}

TEST_F(ContactListing, AnActivityInTheRangeSelectsTheContactAndItsWholeHistoryPrints) {
  TestCompany::add(USERDEF, [] {
    USD.File = "CMMaster";
    USD.U1 = "Region";
  });
  const auto activity = [](Long contact, long date, const char* heading) {
    TestCompany::add(CMACT, [&] {
      CMA.CMMID = contact;
      CMA.Date = date;
      CMA.Heading = heading;
      CMA.Type = "Call";
      CMA.Body = "Talked it over";
    });
  };
  const Long june = addContact("Harbor Glass", [] { CMM.UD1 = "North"; });
  activity(june, DATE(5, 10, 2026), "Spring call");
  activity(june, DATE(6, 12, 2026), "June visit");
  const Long may = addContact("Inlet Tile");
  activity(may, DATE(5, 1, 2026), "May call");

  makeAndPrint("June activity", [](Script& s) {
    s.check("?ARL:SelectedDates")
        .choose("?ARL:CustomerList", "Activity Date")
        .type("?ARL:DateFrom", "6/1/26")
        .type("?ARL:DateTo", "6/30/26")
        .check("?ARL:ProgressBillings")
        .check("?ARL:TMBillings");
  });
  const std::string t = text(kListing);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.find("Inlet Tile"), std::string::npos) << t;
  EXPECT_TRUE(inOrder(places(t, {"Harbor Glass", "User Defined", "Region:", "North", "Activity Heading",
                                 "Spring call", "June visit"})))
      << t;
  EXPECT_NE(t.find("Activity Date between 6/01/26 and 6/30/26"), std::string::npos) << t;
}

// A long bold name takes the card's width: the phone prints on a line of its own, not over
// the name (the page check sees the two apart).
TEST_F(ContactListing, RotaryCardsCaptionTheirLinesAndSaveAndPrintPrintsFromTheForm) {
  addContact("Granite & Marble Quarry Supply Co of Barre", [] {
    CMM.Address1 = "77 Quarry Ln";
    CMM.City = "Barre";
    CMM.State = "VT";
    CMM.Zip = "05641";
    CMM.Phone = "555-0177";
    CMM.Email = "orders@granite-and-company.example";
    CMM.Contact = "Sam Stone";
  });
  forgetHandedPdf();
  Script s;
  s.expectWindow("Contact Listings")
      .press("?Insert")
      .expectWindow("Adding a Contact Listing  (New)")
      .type("?ARL:ReportTitle", "Cards")
      .press("?Labels")
      .press("?LabelFormat")
      .expectWindow("Select Contact Label Format")
      .choose("?Stock", 4)
      .press("?OK")
      .press("?SavePrint")
      .expectWindow("Changing a Contact Listing  (Cards)")
      .expectText("?LabelFormat", "Select Label Format (5385)")
      .press("?OK")
      .expectWindow("Contact Listings")
      .press("?Close");
  runWithScript(s, [] { cm::BrowseContactListing(); });
  const std::string t = text(kLabels);
  ASSERT_FALSE(t.empty());
  EXPECT_NE(t.find("Granite & Marble Quarry Supply Co of Barre"), std::string::npos) << t;
  EXPECT_NE(t.find("Ph: 555-0177"), std::string::npos) << t;
  EXPECT_EQ(t.find("Fx:"), std::string::npos) << "no fax, no caption";
  // "Email: " and the whole address share the card's line.
  EXPECT_NE(t.find("Email: orders@granite-and-company.example"), std::string::npos) << t;
  EXPECT_NE(t.find("Contact: Sam Stone"), std::string::npos) << t;
  EXPECT_NE(t.find("Barre,VT 05641"), std::string::npos) << t;
  ARLIMITS_Rec saved;
  ASSERT_TRUE(db::first(saved, &ARLIMITS_Rec::KEYLIMITID, [](ARLIMITS_Rec&) {}, [](const ARLIMITS_Rec&) { return true; }));
  EXPECT_EQ(saved.Report.clip(), "Contact List");
  EXPECT_EQ(saved.ReportFormat.clip(), "L");
  EXPECT_EQ(saved.LabelFormat.clip(), "5385");
}

}  // namespace
}  // namespace cmlistingtest
