#include "customers/searcharcust.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "customers/tests/customer_company.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "platform/web/channel.h"
#include "platform/web/webdriver.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/searchwarm.h"
#include "frame/customersearch.h"
#include "platform/suite/crvdata/ar/arcust.h"

namespace custtest {
namespace {

using namespace crv;
using namespace crv::ui;

void runSearch(Script& s, Byte active, Byte inactive, Long before = 0) {
  ar::SearchCustomerID = before;
  ar::SearchShowActive = active;
  ar::SearchShowInactive = inactive;
  runWithScript(s, [] { ar::SearchARCust(); });
}

class CustomerSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    acme = company.addCustomer(CustomerSpec("Acme Builders").at("100 MAIN ST", "", "", "80202"));
    harbor = company.addCustomer(CustomerSpec("Harbor Main").at("St Peter Rd", "Denver", "CO", "80203").line2("Suite 4"));
    oak = company.addCustomer(CustomerSpec("old oak ltd", 0).at("1 Oak Ave", "Boulder", "", "80301"));
    company.addCustomerZero("Zero Row");
  }

  Company company;
  Long acme = 0, harbor = 0, oak = 0;
};

TEST_F(CustomerSearchTest, OpensWithEveryEligibleCustomerInNameOrder) {
  struct Case {
    Byte active, inactive;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {1, 1, {"Acme Builders", "Harbor Main", "old oak ltd"}},
      {1, 0, {"Acme Builders", "Harbor Main"}},
      {0, 1, {"old oak ltd"}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.active) + std::to_string(c.inactive));
    Script s;
    s.expectWindow("Search the Customer File").expectRows("?List", static_cast<int>(c.names.size()));
    for (std::size_t i = 0; i < c.names.size(); ++i)
      s.run([i, name = c.names[i]] { EXPECT_EQ(topWindow()["?List"].cellText(static_cast<int>(i) + 1, 2), name); });
    s.press("?Cancel");
    runSearch(s, c.active, c.inactive);
  }
}

TEST_F(CustomerSearchTest, FindsTextAnywhereInNameAndAddressAndHandsBackTheChoice) {
  Script s;
  s.expectWindow("Search the Customer File")
      // The address reads as one line: empty parts leave no ", ", the zip after one blank.
      .expectRow("?List", 1, {std::to_string(acme), "Acme Builders", "100 MAIN ST 80202"})
      .expectRow("?List", 2, {std::to_string(harbor), "Harbor Main", "St Peter Rd, Suite 4, Denver, CO 80203"})
      .run([] {
        const Control& list = topWindow()["?List"];
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(list.row(1).cells[c].colors.bg, COLOR::None);
          EXPECT_EQ(list.row(2).cells[c].colors.bg, COLOR::BtnFace);
        }
      })
      // "main st" is in Acme's address, and where Harbor's name meets its address.
      .type("?SearchText", "main st  ")
      .expectRows("?List", 2)
      .expectSelected("?List", 1)
      .type("?SearchText", "   ")
      .expectRows("?List", 3)
      .type("?SearchText", " oak")
      .expectRows("?List", 1)
      .type("?SearchText", "HARBOR")
      .expectRows("?List", 1)
      .press("?OK");
  runSearch(s, 1, 1);
  EXPECT_EQ(ar::SearchCustomerID, harbor);
}

TEST_F(CustomerSearchTest, NoMatchOrCancelHandsBackNothing) {
  {
    Script s;
    s.expectWindow("Search the Customer File").type("?SearchText", "nowhere").expectRows("?List", 0).press("?OK");
    runSearch(s, 1, 1);
    EXPECT_EQ(ar::SearchCustomerID, 0);
  }
  {
    Script s;
    s.expectWindow("Search the Customer File").press("?Cancel");
    runSearch(s, 1, 1, 77);
    EXPECT_EQ(ar::SearchCustomerID, 77);
  }
  {
    Script s;
    s.expectWindow("Search the Customer File").doubleClick("?List", "old oak ltd");
    runSearch(s, 1, 1);
    EXPECT_EQ(ar::SearchCustomerID, oak);
  }
}

// The window holds a page of the customers, not all of them, and a search reaches the rows
// beyond it, also for a text that runs across the commas of the address.
TEST_F(CustomerSearchTest, ShowsAPageAndSearchesThemAll) {
  for (int i = 0; i < 80; ++i) company.addCustomer(CustomerSpec("Filler " + std::to_string(100 + i)).at("2 Elm St"));
  const Long zed = company.addCustomer(CustomerSpec("Zed Corp").at("5 Birch Ln", "Golden", "CO", "80401"));
  Script s;
  s.expectWindow("Search the Customer File")
      .run([] {
        const int shown = topWindow()["?List"].rowCount();
        EXPECT_GT(shown, 0);
        EXPECT_LT(shown, 84);
      })
      .type("?SearchText", "lden, co 804")
      .expectRows("?List", 1)
      .expectRow("?List", 1, {std::to_string(zed), "Zed Corp", "5 Birch Ln, Golden, CO 80401"})
      .type("?SearchText", "ver, co")  // Harbor's "Denver, CO"
      .expectRows("?List", 1)
      .expectText("?Limited", "")
      .type("?SearchText", ",")
      .expectRows("?List", 3)  // only the three with a city have a comma in their address
      .expectText("?Limited", "Only the first 20,000 customers were searched: type 3 or more letters.")
      .type("?SearchText", "lden, co 804")
      .expectText("?Limited", "")
      .press("?OK");
  runSearch(s, 1, 1);
  EXPECT_EQ(ar::SearchCustomerID, zed);
}

// A session's connection warmed ahead with the window's list (customersearch.h), as the
// session's worker warms it while the password is checked: the window's first search
// prepares no statement of its own, for either flag the window is opened with. Warmed
// without the list, it does.
TEST_F(CustomerSearchTest, AfterTheWarmUpTheFirstSearchPreparesNothingNew) {
  for (const Byte inactive : {Byte{1}, Byte{0}}) {
    for (const bool shaped : {true, false}) {
      SCOPED_TRACE(std::string(shaped ? "the window's list" : "no list") + " inactive " + std::to_string(inactive));
      db::closeConnection();
      const db::SearchShape shape = ar::customerSearchShape(1, inactive);
      db::WarmStop stop;
      ASSERT_TRUE(db::warmSearch(ARCUST, ARC.KEYCUSTOMERNAME, stop, nullptr, false, nullptr, shaped ? &shape : nullptr))
          << ERROR();
      std::size_t before = 0;
      Script s;
      s.expectWindow("Search the Customer File")
          .run([&] { before = db::connection()->cacheStats().compiled; })
          .type("?SearchText", "main st")
          .expectRows("?List", 2)
          .run([&] {
            const std::size_t compiled = db::connection()->cacheStats().compiled;
            if (shaped) {
              EXPECT_EQ(compiled, before) << "the first search prepared a statement of its own";
            } else {
              EXPECT_GT(compiled, before);
            }
          })
          .press("?Cancel");
      runSearch(s, 1, inactive);
    }
  }
}

// The window as the browser drives it: the typed text goes first, then what completes it
// (Tab, Enter, or a click on Go, which leaves the field on its way). One search each: the
// statements a session prepares are those of the window alone, plus one search's, whichever
// way the text was sent; a second click on Go searches again.
TEST_F(CustomerSearchTest, TheBrowsersTextThenTabEnterOrGoSearchesOnce) {
  using nlohmann::json;
  using std::chrono::milliseconds;
  struct Send {
    const char* what;  // "type" with its key, or "press" on a control
    const char* control;
    int key = 0;
  };
  // The statements one session prepared on its connection, the window opened, driven by
  // `sends` and cancelled.
  const auto prepares = [this](const std::vector<Send>& sends) {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    std::size_t count = 0;
    std::thread worker([&] {
      web::SessionChannel channel(sv[0]);
      const auto stats = [] {
        const auto s = db::connection()->cacheStats();
        return s.compiled + s.reused;
      };
      web::runUiSession(channel, [&] {
        const std::size_t before = stats();
        ar::SearchShowActive = ar::SearchShowInactive = 1;
        ar::SearchARCust();
        count = stats() - before;
      });
    });
    web::SessionChannel browser(sv[1]);
    const auto next = [&](auto&& want) {
      for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); std::chrono::steady_clock::now() < end;)
        if (auto m = browser.receive(milliseconds(100)); m && want(*m)) return *m;
      ADD_FAILURE() << "no answer came";
      return json::object();
    };
    const json open = next([](const json& m) { return m.value("type", "") == "open"; });
    const int w = open.value("window", 0);
    const auto feq = [&](const std::string& id) {
      for (const json& c : open["form"]["controls"])
        if (c["id"] == id) return c["feq"].get<int>();
      ADD_FAILURE() << id;
      return 0;
    };
    for (const Send& s : sends) {
      json a{{"window", w}, {"action", s.what}, {"control", feq(s.control)}};
      if (std::string(s.what) == "type") a.update({{"text", "oak"}, {"key", s.key}});
      EXPECT_TRUE(browser.send(a));
      next([w](const json& m) { return m.value("type", "") == "update" && m["window"] == w && m.value("ready", false); });
    }
    EXPECT_TRUE(browser.send({{"window", w}, {"action", "press"}, {"control", feq("?Cancel")}}));
    next([w](const json& m) { return m.value("type", "") == "close" && m["window"] == w; });
    worker.join();
    return count;
  };

  const std::size_t window = prepares({});
  const std::size_t tab = prepares({{"type", "?SearchText", KEY::Tab}});
  ASSERT_GT(tab, window) << "a search prepares statements";
  const std::size_t search = tab - window;
  EXPECT_EQ(prepares({{"type", "?SearchText", KEY::Enter}}), window + search) << "Enter";
  EXPECT_EQ(prepares({{"type", "?SearchText"}, {"press", "?Go"}}), window + search) << "the text, then a click on Go";
  EXPECT_EQ(prepares({{"type", "?SearchText"}, {"press", "?Go"}, {"press", "?Go"}}), window + 2 * search)
      << "Go clicked again searches again";
}

}  // namespace
}  // namespace custtest
