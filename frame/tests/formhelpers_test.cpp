#include "frame/formhelpers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "frame/caretinsertion.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/ui/caret.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace {

using namespace crv;
using namespace crv::ar;
using namespace crv::ui;

// A piece goes where the caret was reported, counted in characters over the UTF-8 text (an
// accent before the caret would otherwise split a character); a report acted on once is no
// news, and the same place reported again is.
TEST(CaretInsertion, PiecesGoAtTheReportedCharacterOrOverTheSelectionElseWhereTheFormSays) {
  Str<40> text;
  Window w("P9$CARET", "Caret");
  w.at(0, 0, 200, 100);
  w.entry("?Text", text, "@s40").at(4, 4, 150, 10);
  CaretInsertion caret{"?Text"};
  const std::string t = "Caf\u00e9 au lait";  // "é" is two bytes
  struct Case {
    int selStart, selEnd;  // 0: no report before the call
    std::size_t from, to;
  };
  const Case cases[] = {
      {0, 0, 3, 3},                    // nothing reported: the form's own place
      {6, 0, 6, 6},                    // after "Café "
      {0, 0, 3, 3},                    // the same report is no news
      {6, 0, 6, 6},                    // the same place reported again is
      {4, 5, 3, 6},                    // "é " selected
      {1, 4, 0, 5},                    // "Café" selected
      {40, 50, t.size(), t.size()},    // beyond the text: its end
  };
  Script s;
  s.expectWindow("Caret")
      .run([&] {
        for (const Case& c : cases) {
          if (c.selStart) reportCaret(w, w.feq("?Text"), c.selStart, c.selEnd);
          const TextRange at = caret.Where(w, t, 3);
          EXPECT_EQ(at.from, c.from) << c.selStart << "," << c.selEnd;
          EXPECT_EQ(at.to, c.to) << c.selStart << "," << c.selEnd;
        }
      })
      .closeWindow();
  runWithScript(s, [&] {
    w.open();
    while (w.accept()) {
    }
  });
}

TEST(EmailRecipient, NamesCannotAddRecipientsAndBadAddressesSendNothing) {
  struct Case {
    const char* contact;
    const char* email;
    const char* recipient;
  };
  const Case cases[] = {
      {"Bob Lane", "bob@lane.example", "Bob Lane <bob@lane.example>"},
      {"", "bob@lane.example", "bob@lane.example"},
      {"   ", "bob@lane.example  ", "bob@lane.example"},
      // A contact written to smuggle in a second recipient stays one display name.
      {"Bob <boss@evil.example>,", "bob@lane.example", "Bob boss@evil.example <bob@lane.example>"},
      {"\"Lane; Bob\"", "bob@lane.example", "Lane Bob <bob@lane.example>"},
      {"<>\",;", "bob@lane.example", "bob@lane.example"},
      // Line breaks and other control characters would start a new header: refused.
      {"Bob\r\nBcc: all@evil.example", "bob@lane.example", ""},
      {"Bob\tLane", "bob@lane.example", ""},
      {"Bob", "bob@lane.example\nBcc: x@y.example", ""},
      // Not one plain address.
      {"Bob", "bob.lane.example", ""},
      {"Bob", "bob@lane.example, eve@evil.example", ""},
      {"Bob", "<bob@lane.example>", ""},
      {"Bob", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(emailRecipient(c.contact, c.email), c.recipient) << "contact [" << c.contact << "] email [" << c.email
                                                               << "]";
  }
}

TEST(EmailRecipient, TheButtonRefusesWithoutARecipient) {
  ReportFilter = "unchanged";
  Script s;
  s.expectMessage("Please enter a valid email address.", "Unable to Send Email", ICON::Information)
      .answer(BUTTON::OK);
  runWithScript(s, [] { sendEmailTo("Bob", "not an address"); });
  EXPECT_EQ(ReportFilter.clip(), "unchanged");
}

// An account's kind is read as the ledger keeps it, whatever its case or padding; any other
// kind, or none, is refused with the account named as the clerk typed it.
TEST(ReceivableAccount, OnlyAReceivableKindPassesAndARefusalNamesTheAccount) {
  for (const char* type : {"R", "r", "R "}) {
    Script s;  // no message expected
    bool ok = false;
    runWithScript(s, [&] { ok = isReceivableAccount("1200", type); });
    EXPECT_TRUE(ok) << '"' << type << '"';
  }
  for (const char* type : {"C", "A", "", "RR"}) {
    Script s;
    s.expectMessage("The A/R Account specified (4000) is not designated|as a Receivable account in Account Setup.",
                    "Invalid A/R Account", ICON::Information)
        .answer(BUTTON::OK);
    bool ok = true;
    runWithScript(s, [&] { ok = isReceivableAccount("4000", type); });
    EXPECT_FALSE(ok) << '"' << type << '"';
  }
}

class CaseChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/crv-frame-case-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    db::setDatabase("sqlite:" + dir_ + "/company.db");
    db::setDataFolder(dir_);
    USERID = "ABC";
  }
  void TearDown() override {
    db::closeConnection();
    db::setDatabase("");
    db::setDataFolder("");
    USERID = "";
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(CaseChoiceTest, StoredChoicesApplyTheFormDefaultFillsTheRestAndCtrlClickChanges) {
  GETCASE("UPRARC:City");
  GETCASE("DEFARC:Contact");
  Str<40> name, city, contact;
  Window w("P1$CASE", "Case");
  w.entry("?ARC:CustomerName", name, "@s40").at(4, 4, 100, 10);
  w.entry("?ARC:City", city, "@s40").at(4, 18, 100, 10);
  w.entry("?ARC:Contact", contact, "@s40").at(4, 32, 100, 10);
  CaseChoices choices({{"?ARC:CustomerName", "ARC:CustomerName"}, {"?ARC:City", "ARC:City"},
                       {"?ARC:Contact", "ARC:Contact"}},
                      CaseChoice::Capitalised);
  Script s;
  s.expectWindow("Case")
      .run([&] {
        EXPECT_TRUE(w["?ARC:CustomerName"].isCap()) << "nothing stored: the form's default";
        EXPECT_TRUE(w["?ARC:City"].isUpr());
        EXPECT_FALSE(w["?ARC:Contact"].isCap());
        EXPECT_FALSE(w["?ARC:Contact"].isUpr());
      })
      .type("?ARC:CustomerName", "acme ltd")
      .expectText("?ARC:CustomerName", "Acme Ltd")
      .key("?ARC:City", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("   small text|   Capitalized Text|\u2022 ALL CAPS")
      .answer(1)
      .type("?ARC:City", "york")
      .expectText("?ARC:City", "york")
      .closeWindow();
  runWithScript(s, [&] {
    w.open();
    choices.Apply(w);
    while (w.accept()) {
      if (EVENT() == EVENT::AlertKey && KEYCODE() == KEY::Ctrl + KEY::MouseLeft) choices.TakeClick(w, FIELD());
    }
  });
  EXPECT_EQ(GETCASE("000ARC:City").clip(), "DEF");
  EXPECT_EQ(GETCASE("000ARC:CustomerName").clip(), "") << "an unchanged default is not stored";
}

}  // namespace
