/*
 * Exercises the table that lets procedures be found and called by name. Small procedures are
 * registered at start-up through a table object, each under a capital name and a code derived from
 * its parameter types. The lookups, typed calls and opening by name then run against that one
 * shared table, and the procedures leave their traces in globals the tests read back. Because
 * table and globals outlive each test, hiding a procedure has to be undone and run counts are
 * compared with a value taken just before the call.
 */
#include "platform/abc/exports.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/abc/errors.h"
#include "platform/abc/ini.h"
#include "platform/runtime/str.h"
#include "platform/ui/script.h"

namespace crv::abc {

// Procedures of this test, in a table of their own as a folder keeps its procedures.
namespace {
int widgetRuns = 0;
// The texts are std::string so that they are copied out of the string_view parameters, which are
// only views of the caller's characters.
std::string chargedKind;
Real chargedAmount = 0;
ULong chargedCustomer = 0;
std::string chargedInvoice;
Real chargedTotal = 0;
}  // namespace

void BrowseTestWidgets() { ++widgetRuns; }
void ChargeTestCard(std::string_view kind, Real amount, ULong customer, std::string_view po, std::string_view invoice,
                    Real total) {
  chargedKind = kind;
  chargedAmount = amount;
  chargedCustomer = customer;
  (void)po;
  chargedInvoice = invoice;
  chargedTotal = total;
}
void InitTestLibrary(abc::ErrorClass*, abc::INIClass*) {}
// Takes no parameters, just like BrowseTestWidgets, so both have code F and only the function
// itself differs when the two compete for a name.
void OtherTestWidgets() {}

const ProcedureTable testProcedures{
    CRV_PROCEDURE(BrowseTestWidgets),
    CRV_PROCEDURE(ChargeTestCard),
    CRV_PROCEDURE_AS(InitTestLibrary, "TESTLIB:INIT"),
};

namespace {

void typesMix(Byte, Short, UShort, Long, const Str<20>&, SReal, abc::ErrorClass&, const std::string&) {}

// The code is F followed by one piece per parameter. ChargeTestCard's text, Real, ULong, text,
// text, Real become sb, d, Ul, sb, sb, d. A class gives the length of its name and the name in
// capitals, so ErrorClass is 10ERRORCLASS, whether passed by pointer or by reference. Str and
// std::string share sb with string_view.
TEST(ExportCode, FollowsFromTheParameterTypes) {
  EXPECT_EQ(exportCode(&BrowseTestWidgets), "F");
  EXPECT_EQ(exportCode(&ChargeTestCard), "FsbdUlsbsbd");
  EXPECT_EQ(exportCode(&InitTestLibrary), "F10ERRORCLASS8INICLASS");
  EXPECT_EQ(exportCode(&typesMix), "FUcsUslsbf10ERRORCLASSsb");
}

// Case is ignored in the name but not in the code after the @. Without an @ the name alone
// decides; with one, the code must match in full, so an empty code finds nothing.
TEST(ExportTable, ProceduresAreFoundByNameInAnyCaseOrByExportName) {
  struct Case {
    std::string_view asked;
    std::string_view exportName;  // "" : not found
  };
  const Case cases[] = {
      {"BrowseTestWidgets", "BROWSETESTWIDGETS@F"},
      {"browsetestwidgets", "BROWSETESTWIDGETS@F"},
      {"BROWSETESTWIDGETS@F", "BROWSETESTWIDGETS@F"},
      {"BrowseTestWidgets@F", "BROWSETESTWIDGETS@F"},
      {"BROWSETESTWIDGETS@Fsb", ""},  // the code must be the procedure's own
      {"BROWSETESTWIDGETS@", ""},
      {"ChargeTestCard", "CHARGETESTCARD@FsbdUlsbsbd"},
      {"CHARGETESTCARD@fsbdulsbsbd", ""},  // codes compare as written
      {"TestLib:Init", "TESTLIB:INIT@F10ERRORCLASS8INICLASS"},
      {"InitTestLibrary", ""},  // exported under its own export name only
      {"UpdateTestOrder", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const ExportedProcedure* p = findProcedure(c.asked);
    if (c.exportName.empty()) {
      EXPECT_EQ(p, nullptr) << c.asked;
    } else {
      ASSERT_NE(p, nullptr) << c.asked;
      EXPECT_EQ(p->exportName(), c.exportName) << c.asked;
    }
  }

  // The list holds each procedure once, in capitals, in name order.
  const auto all = exportedProcedures();
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; }));
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& p) { return p.name == "BROWSETESTWIDGETS"; }), 1);
  for (const auto& p : all) {
    // Looking for @ as well proves that the code is kept apart from the name.
    EXPECT_EQ(p.name.find_first_of("abcdefghijklmnopqrstuvwxyz@"), std::string::npos) << p.name;
    EXPECT_EQ(p.code.front(), 'F') << p.name;
  }
}

TEST(ExportTable, ANameTakenByAnotherFunctionIsRefusedAndTheFirstStays) {
  EXPECT_TRUE(addProcedure(makeExport("BrowseTestWidgets", &BrowseTestWidgets))) << "the same procedure again";
  // The refusal returns false and leaves the table as it was; the call below still reaches the
  // first function, which the counter shows.
  EXPECT_FALSE(addProcedure(makeExport("browsetestwidgets", &OtherTestWidgets)));
  const int before = widgetRuns;
  EXPECT_TRUE(callProcedure("BrowseTestWidgets"));
  EXPECT_EQ(widgetRuns, before + 1);

  // In a folder's table the clash stops the program as it starts, naming both.
  EXPECT_DEATH(ProcedureTable({CRV_PROCEDURE_AS(OtherTestWidgets, "BrowseTestWidgets")}),
               "BROWSETESTWIDGETS@F is taken by another procedure \\(BROWSETESTWIDGETS@F\\)");
}

TEST(ExportTable, CallsByNameWithAndWithoutParameters) {
  const int before = widgetRuns;
  EXPECT_TRUE(callProcedure("BROWSETESTWIDGETS@F"));
  EXPECT_EQ(widgetRuns, before + 1);

  // The caller states the full function type and gets a plain pointer to call. Absence gives null,
  // while a type that differs from the registered one throws.
  auto* charge = procedureEntry<void(std::string_view, Real, ULong, std::string_view, std::string_view, Real)>(
      "ChargeTestCard");
  ASSERT_NE(charge, nullptr);
  charge("CreditSale", 12.5, 42, "PO-1", "1001", 13.0);
  EXPECT_EQ(chargedKind, "CreditSale");
  EXPECT_EQ(chargedAmount, 12.5);
  EXPECT_EQ(chargedCustomer, 42u);
  EXPECT_EQ(chargedInvoice, "1001");
  EXPECT_EQ(chargedTotal, 13.0);

  // Asking under another type is a fault of the caller, not an absent procedure.
  EXPECT_THROW(callProcedure("ChargeTestCard"), std::logic_error);
  EXPECT_THROW((procedureEntry<void(std::string_view)>("ChargeTestCard")), std::logic_error);
  // The type asked for makes no difference when the name is unknown: the answer is null, not an
  // exception.
  EXPECT_EQ((procedureEntry<void(std::string_view)>("UpdateTestOrder")), nullptr);
}

TEST(ExportTable, AnAbsentProcedureAnswersFalseAndOpeningItTellsTheUser) {
  EXPECT_FALSE(callProcedure("UpdateTestOrder"));

  ui::Script s;
  s.expectMessage(kProcedureNotAvailable, "UpdateTestOrder", ui::ICON::Information)
      .withButtons(ui::BUTTON::OK)
      .answer(ui::BUTTON::OK);
  // Starts as true, so that the false checked below can only come from openProcedure.
  bool opened = true;
  ui::runWithScript(s, [&] { opened = openProcedure("UpdateTestOrder"); });
  EXPECT_FALSE(opened);

  // This script expects nothing, as opening a procedure that exists shows no message of its own.
  ui::Script quiet;
  const int before = widgetRuns;
  ui::runWithScript(quiet, [&] { opened = openProcedure("BrowseTestWidgets"); });
  EXPECT_TRUE(opened);
  EXPECT_EQ(widgetRuns, before + 1);
}

// Hiding lasts as long as the HiddenProcedure object, so the inner block sets its extent. Every
// way in is tried while it lasts: by name, by export name, typed, called, listed and opened.
TEST(ExportTable, AHiddenProcedureIsAbsentUntilTheSwitchEnds) {
  {
    HiddenProcedure hidden("browsetestwidgets@F");
    EXPECT_EQ(findProcedure("BrowseTestWidgets"), nullptr);
    EXPECT_EQ(findProcedure("BROWSETESTWIDGETS@F"), nullptr);
    EXPECT_EQ(procedureEntry<void()>("BrowseTestWidgets"), nullptr);
    EXPECT_FALSE(callProcedure("BrowseTestWidgets"));
    const auto all = exportedProcedures();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& p) { return p.name == "BROWSETESTWIDGETS"; }), 0);
    EXPECT_NE(findProcedure("ChargeTestCard"), nullptr) << "only the one named is hidden";
    // Already hidden, the procedure cannot be hidden a second time.
    EXPECT_THROW(HiddenProcedure("BrowseTestWidgets"), std::logic_error);

    ui::Script s;
    s.expectMessage(kProcedureNotAvailable, "BrowseTestWidgets", ui::ICON::Information).answer(ui::BUTTON::OK);
    bool opened = true;
    const int before = widgetRuns;
    ui::runWithScript(s, [&] { opened = openProcedure("BrowseTestWidgets"); });
    EXPECT_FALSE(opened);
    EXPECT_EQ(widgetRuns, before);
  }
  EXPECT_NE(findProcedure("BrowseTestWidgets"), nullptr);
  EXPECT_TRUE(callProcedure("BrowseTestWidgets"));
}

}  // namespace
}  // namespace crv::abc
