/*
 * Exercises the remembered-entry lists of EasyAutoEntryClass against a real company database. An
 * object is given its file by InitGlobals, a section by InitSection and its controls by
 * RegControl; after that Remember can keep text which Entries offers back. Results are checked
 * both through Entries and by counting AUTOENTRY rows, so what is offered and what is stored are
 * tested separately. The last test also runs a scripted window, where TakeEvent picks up what the
 * user typed.
 */
#include "platform/suite/crvmisc/autoentrystore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/str.h"
#include "platform/suite/crvmisc/tests/misc2_company.h"
#include "platform/suite/libs/autoentry.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using Entries = std::vector<std::string>;

class RememberedEntries : public misc2test::MiscCompany {
 protected:
  void SetUp() override {
    MiscCompany::SetUp();
    // With this store in place the entries land in the AUTOENTRY table, which is what lets the
    // tests count them as rows.
    setAutoEntryStore(companyAutoEntryStore());
  }
};

TEST_F(RememberedEntries, AreKeptPerSectionInTheCompanyDatabase) {
  {
    // The inner scope destroys this object before the later one is made, so nothing the later one
    // offers can come from this object's own members.
    EasyAutoEntryClass entries;
    entries.InitGlobals(dir() + "/EasyAutoEntry.tps", "");
    entries.InitSection("UpdateARCust");
    ASSERT_TRUE(entries.RegControl("?ARC:CustomerName"));
    EXPECT_TRUE(entries.Remember("?ARC:CustomerName", "Acme Ltd"));
    // The control id matches without regard to case and the text loses its outer blanks, so this
    // joins the list that holds Acme Ltd and reads back as Baker Brothers.
    EXPECT_TRUE(entries.Remember("?arc:customername", "  Baker Brothers "));
    EXPECT_FALSE(entries.Remember("?ARC:City", "York")) << "not registered";
    EXPECT_FALSE(entries.Remember("?ARC:CustomerName", "   ")) << "blank";

    entries.InitSection("SearchARCust");
    ASSERT_TRUE(entries.RegControl("?ARC:CustomerName"));
    EXPECT_TRUE(entries.Remember("?ARC:CustomerName", "acme"));
    // The two names kept under UpdateARCust do not show here, although the control id is the same.
    EXPECT_EQ(entries.Entries("?ARC:CustomerName"), (Entries{"acme"}));
  }

  // Another session of the company: the entries are there, newest first, per section.
  EasyAutoEntryClass later;
  later.InitGlobals(dir() + "/EasyAutoEntry.tps", "");
  later.InitSection("UpdateARCust");
  later.RegControl("?ARC:CustomerName");
  EXPECT_EQ(later.Entries("?ARC:CustomerName"), (Entries{"Baker Brothers", "Acme Ltd"}));
  // The second argument narrows the list without regard to case: "ac" finds Acme Ltd and leaves
  // out Baker Brothers.
  EXPECT_EQ(later.Entries("?ARC:CustomerName", "ac"), (Entries{"Acme Ltd"}));

  // Typed again (in other capitals): one entry, the newest, as typed last.
  EXPECT_TRUE(later.Remember("?ARC:CustomerName", "ACME LTD"));
  EXPECT_EQ(later.Entries("?ARC:CustomerName"), (Entries{"ACME LTD", "Baker Brothers"}));
  // Three rows are ACME LTD and Baker Brothers for UpdateARCust and acme for SearchARCust; the
  // retyped name replaced its old row instead of adding a fourth.
  EXPECT_EQ(count("AUTOENTRY"), 3);

  // Switched off: nothing offered or kept.
  later.SetStatus(0, 0);
  EXPECT_TRUE(later.Entries("?ARC:CustomerName").empty());
  EXPECT_FALSE(later.Remember("?ARC:CustomerName", "Carver"));
  later.SetStatus(1, 0);

  // Forget also ignores case, and the list that was hidden while switched off is back for it to
  // work on.
  EXPECT_TRUE(later.Forget("?ARC:CustomerName", "baker brothers"));
  EXPECT_EQ(later.Entries("?ARC:CustomerName"), (Entries{"ACME LTD"}));
}

TEST_F(RememberedEntries, AFieldKeepsOnlyItsNewestEntries) {
  EasyAutoEntryClass entries;
  entries.InitGlobals("EasyAutoEntry.tps", "");
  entries.InitSection("SearchARCust");
  entries.RegControl("?SearchText");
  // Five more than the limit means texts 1 to 5 must drop out, so the oldest one left is "text 6"
  // whatever the limit is.
  const int typed = static_cast<int>(EasyAutoEntryClass::kMaxEntries) + 5;
  for (int i = 1; i <= typed; ++i) ASSERT_TRUE(entries.Remember("?SearchText", "text " + std::to_string(i)));
  const Entries offered = entries.Entries("?SearchText");
  ASSERT_EQ(offered.size(), EasyAutoEntryClass::kMaxEntries);
  EXPECT_EQ(offered.front(), "text " + std::to_string(typed));
  EXPECT_EQ(offered.back(), "text 6");
  // The surplus has to leave the table too, not just the offered list.
  EXPECT_EQ(count("AUTOENTRY"), static_cast<std::int64_t>(EasyAutoEntryClass::kMaxEntries));
}

TEST_F(RememberedEntries, SecretsAreNeverRegisteredOrStored) {
  EasyAutoEntryClass entries;
  entries.InitGlobals("EasyAutoEntry.tps", "");
  entries.InitSection("UpdateCSAuth");
  for (const char* id : {"?USR:Password", "?LocalPassword", "?CardNumber", "?GLO:CARDNUMBER", "?CSA:CardNo", "?CVV",
                         "?ExpDate", "?CSA:ExpirationDate", "?SwipeText", "?PIN", "?CardPin", "?PINNumber"})
    EXPECT_FALSE(entries.RegControl(id)) << id;
  // These look like the refused ids but must pass: ShippingDate contains the letters "pin" and
  // ends in Date, and CardHolder starts with Card.
  for (const char* id : {"?ARC:CustomerName", "?ShippingDate", "?ARS:Address1", "?CSA:CardHolder"})
    EXPECT_TRUE(entries.RegControl(id)) << id;

  // A card number typed into a plain field is not kept either.
  EXPECT_FALSE(entries.Remember("?CSA:CardHolder", "4111 1111 1111 1111"));
  // Dashes between the groups must not hide a card number any more than blanks do.
  EXPECT_FALSE(entries.Remember("?CSA:CardHolder", "5500-0000-0000-0004"));
  // The check-digit sum of these sixteen digits is 64, not a multiple of ten, so the length alone
  // does not get a text refused.
  EXPECT_TRUE(entries.Remember("?CSA:CardHolder", "1234 5678 9012 3456")) << "no card check digit: a reference";

  // A password entry of the window, whatever its id, and what the user types into it.
  ui::Script s;
  s.expectWindow("Sign In").type("?UserName", "Carol").type("?Code", "hunter2").closeWindow();
  ui::runWithScript(s, [&] {
    Str<20> user, code;
    ui::Window w("SIGNIN", "Sign In");
    w.entry("?UserName", user, "@s20").at(4, 4, 80, 10);
    // The id ?Code gives nothing away, so the password mark on the control is the only thing
    // RegControl can refuse it by.
    w.entry("?Code", code, "@s20").at(4, 20, 80, 10).password();
    w.open();
    // Registration happens while the window is open and before its first event, so that RegControl
    // can look at the live controls and TakeEvent sees the typing from the start.
    entries.InitSection("SignIn");
    EXPECT_TRUE(entries.RegControl("?UserName"));
    EXPECT_FALSE(entries.RegControl("?Code"));
    while (w.accept()) entries.TakeEvent();
  });
  EXPECT_EQ(entries.Entries("?UserName"), (Entries{"Carol"}));
  EXPECT_EQ(count("AUTOENTRY"), 2) << "the reference and the user name, nothing else";
}

}  // namespace
