// `corvane serve` through the real program and an HTTP client: sign-in against USERFILE and
// the receivables menu of the session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>
#include <thread>

// The resolver's headers, which httplib brings in, name their own DELETE; the table layer's
// is meant below.
#undef DELETE

#include "frame/postingguard.h"
#include "host/company.h"
#include "host/menu.h"
#include "host/tests/host_fixture.h"
#include "platform/db/engine.h"
#include "platform/db/lease.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/web/server.h"

namespace crv::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr const char* kPassword = "Tide-Pool-7731";

struct Browser {
  // httplib takes the scheme, host and port without a path.
  explicit Browser(std::string base) : cli(base.substr(0, base.find('/', base.find("//") + 2))) {
    cli.set_read_timeout(30, 0);
  }

  httplib::Headers headers(bool token = true) const {
    httplib::Headers h;
    if (!cookie.empty()) h.emplace("Cookie", "crv_session=" + cookie);
    if (token && !csrf.empty()) h.emplace("X-CSRF-Token", csrf);
    return h;
  }
  int login(const std::string& user, const std::string& password) {
    auto r = cli.Post("/api/login", headers(false), json{{"user", user}, {"password", password}}.dump(),
                      "application/json");
    if (!r) return -1;
    error = json::parse(r->body, nullptr, false).value("error", "");
    if (r->status == 200) {
      const std::string set = r->get_header_value("Set-Cookie");
      const std::string name = "crv_session=";
      if (set.rfind(name, 0) == 0) cookie = set.substr(name.size(), set.find(';') - name.size());
      csrf = json::parse(r->body)["csrf"];
    }
    return r->status;
  }
  int act(const json& action) {
    auto r = cli.Post("/api/action", headers(), action.dump(), "application/json");
    return r ? r->status : -1;
  }
  // The worker's messages until one satisfies `done` or the session ends.
  std::vector<json> until(const std::function<bool(const json&)>& done) {
    std::vector<json> got;
    for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
      auto r = cli.Get("/api/events?after=" + std::to_string(seq), headers());
      if (!r || r->status != 200) break;
      json body = json::parse(r->body);
      seq = body["seq"];
      for (auto& m : body["messages"]) {
        got.push_back(m);
        if (done(m)) return got;
      }
      if (body.contains("ended")) {
        ended = body["ended"];
        break;
      }
    }
    return got;
  }

  httplib::Client cli;
  std::string cookie, csrf, ended;
  std::string error;  // what the last refused sign-in was told
  std::uint64_t seq = 0;
};

const json* controlById(const json& form, const std::string& id) {
  for (const json& c : form["controls"])
    if (c.value("id", "") == id) return &c;
  return nullptr;
}

TEST(ServeTest, SignsInAgainstTheUserFileAndShowsTheReceivablesMenu) {
  testing::TempFolder tmp;
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  const auto made = testing::runCorvane({"init", dir.string(), "--name", "Tideline Builders", "--password-file", pw.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;

  testing::Server server(dir);
  ASSERT_THAT(server.url(), ::testing::StartsWith("http://127.0.0.1:")) << server.output();
  EXPECT_THAT(server.output(), HasSubstr("Tideline Builders"));

  struct Attempt {
    const char* what;
    std::string user, password;
    int status;
  };
  const std::vector<Attempt> refused{
      {"a wrong password", "ADM", "Tide-Pool-7732", 401},
      {"an unknown user", "XYZ", kPassword, 401},
      {"a longer name that starts with the user id", "ADMIN", kPassword, 401},
      {"no password", "ADM", "", 401},
  };
  for (const Attempt& a : refused) {
    Browser b(server.url());
    EXPECT_EQ(b.login(a.user, a.password), a.status) << a.what;
  }

  Browser b(server.url());
  ASSERT_EQ(b.login(" adm ", kPassword), 200);
  const auto opened = b.until([](const json& m) { return m.value("type", "") == "open"; });
  ASSERT_FALSE(opened.empty()) << "no window opened; session " << b.ended;
  const json& open = opened.back();
  const json& form = open["form"];
  EXPECT_EQ(form["caption"], std::string(kMenuCaption) + " - Tideline Builders");
  EXPECT_NE(controlById(form, "?Exit"), nullptr);

  // The menu offers exactly the procedures this program carries.
  const auto available = availableMenuEntries();
  for (const MenuEntry& e : menuPlan()) {
    const bool offered = controlById(form, "?Open:" + std::string(e.procedure)) != nullptr;
    const bool carried = std::any_of(available.begin(), available.end(),
                                     [&](const MenuEntry& a) { return a.procedure == e.procedure; });
    EXPECT_EQ(offered, carried) << e.procedure;
  }
  if (available.empty()) {
    const json* notice = controlById(form, "?Nothing");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ((*notice)["text"], std::string(kNothingAvailable));
  }

  // Exit closes the menu and ends the session cleanly.
  ASSERT_EQ(b.act(json{{"window", open["window"]}, {"action", "press"}, {"control", "?Exit"}}), 202);
  b.until([](const json&) { return false; });
  EXPECT_EQ(b.ended, "closed");

  EXPECT_EQ(server.stop(), 0);
  EXPECT_THAT(server.output(), ::testing::Not(HasSubstr(kPassword)));
  EXPECT_THAT(testing::filesContaining(dir, kPassword), ::testing::IsEmpty());
}

// A company whose database no longer opens (here replaced by a form file, as a designer that
// saved into the company folder once left it) is no wrong password: whoever signs in is told the
// company cannot be opened, and the server's log says why.
TEST(ServeTest, ACompanyWhoseDatabaseDoesNotOpenIsSaidToBeUnavailable) {
  testing::TempFolder tmp;
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  const auto made = testing::runCorvane({"init", dir.string(), "--name", "Tideline Builders", "--password-file", pw.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  testing::Server server(dir, {}, true);
  ASSERT_THAT(server.url(), ::testing::StartsWith("http://127.0.0.1:")) << server.output();

  for (const char* name : {"company.db-wal", "company.db-shm"}) fs::remove(dir / name);
  std::ofstream(dir / "company.db", std::ios::binary | std::ios::trunc)
      << R"({"form": "crv-report-form", "version": 1, "reportType": "PrintAIAContinuationFM", "bands": []})";
  for (const char* user : {"ADM", "XYZ"}) {
    Browser b(server.url());
    EXPECT_EQ(b.login(user, kPassword), 503) << user;
    EXPECT_EQ(b.error, web::kCompanyUnavailable) << user;
    EXPECT_TRUE(b.cookie.empty());
  }
  EXPECT_EQ(server.stop(), 0);
  EXPECT_THAT(server.output(), HasSubstr("refused: the company cannot be opened: the users (USERFILE) cannot be"));
  EXPECT_THAT(server.output(), ::testing::Not(HasSubstr("wrong user name or password")));
  EXPECT_THAT(server.output(), ::testing::Not(HasSubstr(kPassword)));
}

TEST(ServeTest, StartsCleanAndAnswersOnlyItsOwnNames) {
  testing::TempFolder tmp;
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  ASSERT_EQ(testing::runCorvane({"init", dir.string(), "--password-file", pw.string()}).exitCode, 0);
  // What a session killed while attaching a file left: a copy whose row never came, and
  // half a copy.
  fs::create_directories(dir / "Attachments" / "4711");
  std::ofstream(dir / "Attachments" / "4711" / "plan.pdf") << "plan";
  std::ofstream(dir / "Attachments" / "4711" / ".plan.pdf.tmp-99999-1-0000abcd") << "pl";

  testing::Server server(dir, {"--host", "ar.tideline.example", "--idle-minutes", "30"});
  ASSERT_THAT(server.url(), ::testing::StartsWith("http://127.0.0.1:")) << server.output();
  EXPECT_FALSE(fs::exists(dir / "Attachments" / "4711"));
  std::string port = server.url().substr(server.url().rfind(':') + 1);
  port.erase(port.find('/'));
  Browser b(server.url());
  for (const auto& [host, status] : std::vector<std::pair<std::string, int>>{
           {"ar.tideline.example:" + port, 401}, {"rebound.example:" + port, 421}}) {
    auto r = b.cli.Get("/api/session", httplib::Headers{{"Host", host}});
    ASSERT_TRUE(r) << host;
    EXPECT_EQ(r->status, status) << host;
  }
  EXPECT_EQ(server.stop(), 0);
  EXPECT_EQ(testing::runCorvane({"serve", dir.string(), "--idle-minutes", "0"}).exitCode, 2);
}

// Workers are forked from a launcher that has built what every session shares before the
// first sign-in; a session started so opens the customer list on the company's own rows.
TEST(ServeTest, ASessionFromTheWarmedLauncherListsTheCompanysCustomers) {
  testing::TempFolder tmp;
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  ASSERT_EQ(testing::runCorvane({"init", dir.string(), "--demo", "--password-file", pw.string()}).exitCode, 0);
  std::vector<std::pair<std::string, std::string>> customers;  // id and name, in name order
  {
    Company company = loadCompany(dir);
    connectCompany(company);
    ASSERT_FALSE(db::forAll(&ARCUST_Rec::KEYCUSTOMERNAME, [&](const ARCUST_Rec& c) {
                   customers.emplace_back(std::to_string(c.CustomerID), c.CustomerName.clip());
                 }).failed());
    db::closeConnection();
  }
  ASSERT_GE(customers.size(), 3u);

  testing::Server server(dir, {}, /*withLog=*/true);
  ASSERT_THAT(server.url(), ::testing::StartsWith("http://127.0.0.1:")) << server.output();
  Browser b(server.url());
  ASSERT_EQ(b.login("ADM", kPassword), 200);
  const auto menu = b.until([](const json& m) { return m.value("type", "") == "open"; });
  ASSERT_FALSE(menu.empty()) << "no menu; session " << b.ended;
  const json open{{"window", menu.back()["window"]}, {"action", "press"}, {"control", "?Open:BrowseARCust"}};
  ASSERT_EQ(b.act(open), 202);
  json rows;
  b.until([&](const json& m) {
    if (m.value("type", "") != "open" || !m.contains("form")) return false;
    const json* list = controlById(m["form"], "?Browse:1");
    if (list && list->contains("list")) rows = (*list)["list"]["rows"];
    return list != nullptr;
  });
  ASSERT_TRUE(rows.is_array()) << "the customer list did not open; session " << b.ended;
  ASSERT_FALSE(rows.empty());
  for (std::size_t i = 0; i < rows.size() && i < customers.size(); ++i) {
    EXPECT_EQ(rows[i]["cells"][0]["text"], customers[i].first) << "row " << i;
    EXPECT_EQ(rows[i]["cells"][1]["text"], customers[i].second) << "row " << i;
  }
  EXPECT_EQ(server.stop(), 0);
  EXPECT_THAT(server.output(), HasSubstr("sessions start warm"));
  EXPECT_THAT(server.output(), ::testing::Not(HasSubstr("warm-up failed")));
}

// The processes a process forked, as the system lists them.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child = 0; in >> child;) out.push_back(child);
  }
  return out;
}

// Whether a process holds the SQLite file `db` (or its log or shared memory) open.
bool holdsOpen(pid_t pid, const fs::path& db) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const fs::path target = fs::read_symlink(fd.path(), ec);
    if (ec) continue;
    const std::string t = target.string();
    if (t == db.string() || t == db.string() + "-wal" || t == db.string() + "-shm") return true;
  }
  return false;
}

// A session's worker started ahead makes its connection ready for the first customer search
// while the password is checked; the launcher it is forked from opens none, so no worker
// starts with a copy of a connection.
TEST(ServeTest, TheSearchWarmUpLeavesNoConnectionInTheLauncher) {
  testing::TempFolder tmp;
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  ASSERT_EQ(testing::runCorvane({"init", dir.string(), "--demo", "--password-file", pw.string()}).exitCode, 0);
  std::string url = loadCompany(dir).database;
  if (url.rfind("sqlite:", 0) == 0) url.erase(0, 7);
  const fs::path db = fs::canonical(url);

  testing::Server server(dir, {}, /*withLog=*/true);
  ASSERT_THAT(server.url(), ::testing::StartsWith("http://127.0.0.1:")) << server.output();
  Browser b(server.url());
  ASSERT_EQ(b.login("ADM", kPassword), 200);
  ASSERT_FALSE(b.until([](const json& m) { return m.value("type", "") == "open"; }).empty())
      << "no menu; session " << b.ended;

  // The server forks its worker launcher and its password checker, nothing else; neither
  // keeps a connection (the checker's is closed with the check that opened it).
  const std::vector<pid_t> helpers = childrenOf(server.pid());
  ASSERT_EQ(helpers.size(), 2u) << "the server forks its launcher and its password checker alone";
  std::vector<pid_t> workers;
  for (pid_t helper : helpers) {
    EXPECT_FALSE(holdsOpen(helper, db)) << "a helper of the server holds a connection";
    for (pid_t w : childrenOf(helper)) workers.push_back(w);
  }
  ASSERT_FALSE(workers.empty());
  EXPECT_TRUE(std::any_of(workers.begin(), workers.end(), [&](pid_t w) { return holdsOpen(w, db); }))
      << "the session's worker holds its connection";
  EXPECT_EQ(server.stop(), 0);
  EXPECT_THAT(server.output(), ::testing::Not(HasSubstr("could not be made ready")));
}

// Two companies on one port would let a browser land in the wrong one: the second server is
// refused at start-up, and the first keeps serving its own company.
TEST(ServeTest, ASecondServerOnAPortInUseIsRefusedAtStartUp) {
  testing::TempFolder tmp;
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  const fs::path first = tmp.path() / "first", second = tmp.path() / "second";
  ASSERT_EQ(testing::runCorvane({"init", first.string(), "--name", "Tideline Builders", "--password-file", pw.string()})
                .exitCode,
            0);
  ASSERT_EQ(testing::runCorvane({"init", second.string(), "--name", "Ebb Street Homes", "--password-file", pw.string()})
                .exitCode,
            0);
  testing::Server server(first);
  ASSERT_THAT(server.url(), ::testing::StartsWith("http://127.0.0.1:")) << server.output();
  std::string port = server.url().substr(server.url().rfind(':') + 1);
  port.erase(port.find('/'));

  for (const char* address : {"127.0.0.1", "0.0.0.0"}) {
    const auto r = testing::runCorvane({"serve", second.string(), "--port", port, "--listen", address});
    EXPECT_EQ(r.exitCode, 1) << address << ": " << r.out;
    EXPECT_THAT(r.err, HasSubstr("is in use")) << address;
    EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Open "))) << address;
  }
  Browser b(server.url());
  ASSERT_EQ(b.login("ADM", kPassword), 200);
  const auto opened = b.until([](const json& m) { return m.value("type", "") == "open"; });
  ASSERT_FALSE(opened.empty()) << "no window opened; session " << b.ended;
  EXPECT_EQ(opened.back()["form"]["caption"], std::string(kMenuCaption) + " - Tideline Builders");
  EXPECT_EQ(server.stop(), 0);
}

// Who is signed on, as the company's rows say it.
std::string signedOnUsers(const fs::path& dir) {
  Company company = loadCompany(dir);
  connectCompany(company);
  std::string users;
  const bool read = !db::forAll(&NETUSER_Rec::KEYUSERCOMPANY, [&](const NETUSER_Rec& n) {
                       users += n.UserID.clip() + "@" + n.CompanyID.clip() + " ";
                     }).failed();
  db::closeConnection();
  return read ? users : "(unreadable)";
}

// A user is signed on while their session lives. A second server of the same company, which
// cannot listen where the first does, leaves the first one's users and its attachment store
// as they are; the first one's stop signs them off.
void signOnRoad(const fs::path& dir) {
  const std::string id = loadCompany(dir).companyId;
  testing::Server server(dir);
  ASSERT_THAT(server.url(), ::testing::StartsWith("http://127.0.0.1:")) << server.output();
  EXPECT_EQ(signedOnUsers(dir), "");
  Browser b(server.url());
  ASSERT_EQ(b.login("ADM", kPassword), 200);
  ASSERT_FALSE(b.until([](const json& m) { return m.value("type", "") == "open"; }).empty()) << b.ended;
  EXPECT_EQ(signedOnUsers(dir), "ADM@" + id + " ");

  std::string port = server.url().substr(server.url().rfind(':') + 1);
  port.erase(port.find('/'));
  // A copy the first server's session may be attaching now, its row still to come.
  const fs::path attaching = dir / "Attachments" / "4711" / "plan.pdf";
  fs::create_directories(attaching.parent_path());
  std::ofstream(attaching) << "plan";
  const auto second = testing::runCorvane({"serve", dir.string(), "--port", port});
  EXPECT_EQ(second.exitCode, 1) << second.out;
  EXPECT_THAT(second.err, HasSubstr("is in use"));
  EXPECT_THAT(second.err, HasSubstr("another server serves this company"));
  EXPECT_EQ(signedOnUsers(dir), "ADM@" + id + " ") << "the first server's user is still signed on";
  EXPECT_TRUE(fs::exists(attaching)) << "the second server took the first one's attachment for a leftover";
  fs::remove_all(attaching.parent_path());

  EXPECT_EQ(server.stop(), 0);
  EXPECT_EQ(signedOnUsers(dir), "");
}

TEST(ServeTest, TheServerSignsItsUsersOnAndOffAndASecondOneLeavesThem) {
  testing::TempFolder tmp;
  const fs::path dir = testing::newCompany(tmp, kPassword);
  ASSERT_FALSE(dir.empty());
  signOnRoad(dir);
}

TEST(ServeTest, TheServerSignsItsUsersOnAndOffOnAPostgresServer) {
  const testing::PostgresSchema schema("serve");
  ASSERT_FALSE(schema.url().empty()) << schema.error() << ": run with the db_pg_server_start fixture";
  testing::TempFolder tmp;
  const fs::path dir = testing::newCompany(tmp, kPassword, schema.url());
  ASSERT_FALSE(dir.empty());
  signOnRoad(dir);
}

// Each signed-on user's row: the server that wrote it and its posting text.
using SignOnRows = std::map<std::string, std::pair<std::int32_t, std::string>>;
SignOnRows signOnRows(const fs::path& dir) {
  Company company = loadCompany(dir);
  connectCompany(company);
  SignOnRows rows;
  const bool read = !db::forAll(&NETUSER_Rec::KEYUSERCOMPANY, [&](const NETUSER_Rec& n) {
                       rows[n.UserID.clip()] = {n.ServerID, n.PostingText.clip()};
                     }).failed();
  db::closeConnection();
  if (!read) rows["(unreadable)"] = {};
  return rows;
}

// The rows once `done` holds of them, or after half a minute (three of the server's rounds).
SignOnRows signOnRowsOnce(const fs::path& dir, const std::function<bool(const SignOnRows&)>& done) {
  SignOnRows rows = signOnRows(dir);
  for (int i = 0; i < 300 && !done(rows); ++i) {
    std::this_thread::sleep_for(100ms);
    rows = signOnRows(dir);
  }
  return rows;
}

// Every round the server writes again the row of a user still signed in through it whose row
// has gone, and takes over the row of a server that has gone, with the posting text no run of
// it will clear; a running server's row stays that server's, with its posting text.
TEST(ServeTest, TheServerKeepsItsUsersRowsAndLeavesThoseOfARunningServer) {
  testing::TempFolder tmp;
  const fs::path dir = testing::newCompany(tmp, kPassword);
  ASSERT_FALSE(dir.empty());
  const auto clerk = testing::runCorvane({"user", "add", dir.string(), "KL", "--name", "Kim Lee", "--password-stdin"},
                                         std::string(kPassword) + "\n");
  ASSERT_EQ(clerk.exitCode, 0) << clerk.err;
  const std::string id = loadCompany(dir).companyId;
  testing::Server server(dir);
  ASSERT_THAT(server.url(), ::testing::StartsWith("http://127.0.0.1:")) << server.output();
  Browser adm(server.url()), kl(server.url());
  ASSERT_EQ(adm.login("ADM", kPassword), 200) << adm.error;
  ASSERT_EQ(kl.login("KL", kPassword), 200) << kl.error;
  for (Browser* b : {&adm, &kl})
    ASSERT_FALSE(b->until([](const json& m) { return m.value("type", "") == "open"; }).empty()) << b->ended;
  SignOnRows rows = signOnRows(dir);
  const std::int32_t self = rows["ADM"].first;
  ASSERT_NE(self, 0);
  ASSERT_EQ(rows, (SignOnRows{{"ADM", {self, ""}}, {"KL", {self, ""}}}));

  // Another server, running, has signed the administrator on and posts; the clerk's row went.
  const std::int32_t other = self == 7 ? 8 : 7;
  Company company = loadCompany(dir);
  connectCompany(company);
  std::string why;
  std::unique_ptr<db::Lease> running = db::Lease::take(ar::kServerLease, other, &why);
  ASSERT_TRUE(running) << why;
  const auto userRow = [&](const char* user) {
    return [user, &id](NETUSER_Rec& k) {
      k.UserID = user;
      k.CompanyID = id;
    };
  };
  ASSERT_TRUE(db::update(&NETUSER_Rec::KEYUSERCOMPANY, userRow("ADM"), [&](NETUSER_Rec& n) {
    n.ServerID = other;
    n.PostingText = "Accounts Receivable Receipts";
    return true;
  }));
  ASSERT_TRUE(db::remove(&NETUSER_Rec::KEYUSERCOMPANY, userRow("KL")));
  db::closeConnection();
  rows = signOnRowsOnce(dir, [](const SignOnRows& r) { return r.contains("KL"); });
  EXPECT_EQ(rows, (SignOnRows{{"ADM", {other, "Accounts Receivable Receipts"}}, {"KL", {self, ""}}}))
      << "the clerk, still signed in, was not signed on again, or the running server's row was taken";

  // That server is gone: its row becomes this server's.
  running.reset();
  rows = signOnRowsOnce(dir, [&](const SignOnRows& r) { return r.contains("ADM") && r.at("ADM").first == self; });
  EXPECT_EQ(rows, (SignOnRows{{"ADM", {self, ""}}, {"KL", {self, ""}}}));

  EXPECT_EQ(server.stop(), 0);
  EXPECT_EQ(signOnRows(dir), SignOnRows{});
}

// A signed-in user's menu, with the window named by `entry` opened from it: that window.
json openFromMenu(Browser& b, const std::string& entry, const std::string& caption) {
  const auto menu = b.until([](const json& m) { return m.value("type", "") == "open"; });
  if (menu.empty()) return {};
  b.act(json{{"window", menu.back()["window"]}, {"action", "press"}, {"control", "?Open:" + entry}});
  const auto opened = b.until([&](const json& m) {
    return m.value("type", "") == "open" && m.contains("form") && m["form"].value("caption", "") == caption;
  });
  return opened.empty() ? json{} : opened.back();
}

// Who holds register 1 for its posting.
std::string registerHolder(const fs::path& dir) {
  Company company = loadCompany(dir);
  connectCompany(company);
  CSBATCH_Rec b;
  const db::Read r = db::find(b, &CSBATCH_Rec::KEYBATCHID, [](CSBATCH_Rec& k) { k.BatchID = 1; });
  db::closeConnection();
  return r ? b.InUseBy.clip() : "(unreadable)";
}

// The sample company on the test PostgreSQL server at `url`, made in `tmp`/one and copied to
// `tmp`/two as on machines of their own, each command of `then` (its arguments after the
// folder) run on it before the copy. Empty folders, with the test failed, when it could not be.
struct TwoFolders {
  fs::path one, two;
};
TwoFolders sampleInTwoFolders(const testing::TempFolder& tmp, const std::string& url,
                              const std::vector<std::vector<std::string>>& then = {}) {
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  const fs::path one = tmp.path() / "one", two = tmp.path() / "two";
  const auto made = testing::runCorvane({"init", one.string(), "--demo", "--db", url, "--password-file", pw.string()});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  if (made.exitCode != 0) return {};
  for (std::vector<std::string> command : then) {
    command.insert(command.begin() + 2, one.string());
    const auto done = testing::runCorvane(command);
    EXPECT_EQ(done.exitCode, 0) << done.err;
    if (done.exitCode != 0) return {};
  }
  fs::copy(one, two, fs::copy_options::recursive);
  return {one, two};
}

// Several servers on one PostgreSQL database, each from a folder of its own as on machines of
// their own: the clerk tags a register for its posting through one; the other's stop and its
// start again leave her signed on, so the administrator, through the other server, is asked
// before taking the register from her. A user signed in through both stays signed on while
// either serves him. A server that is killed leaves its users' rows behind; the next server
// to start clears them, and the running server's users stay signed on.
TEST(ServeTest, SeveralServersOnOnePostgresDatabaseSignOffOnlyTheirOwnUsers) {
  const testing::PostgresSchema schema("servers");
  ASSERT_FALSE(schema.url().empty()) << schema.error() << ": run with the db_pg_server_start fixture";
  testing::TempFolder tmp;
  const auto [one, two] = sampleInTwoFolders(tmp, schema.url());
  ASSERT_FALSE(one.empty());
  const std::string id = loadCompany(one).companyId;

  auto first = std::make_unique<testing::Server>(one);
  testing::Server second(two);
  ASSERT_THAT(first->url(), ::testing::StartsWith("http://127.0.0.1:")) << first->output();
  ASSERT_THAT(second.url(), ::testing::StartsWith("http://127.0.0.1:")) << second.output();

  Browser clerk(second.url());
  ASSERT_EQ(clerk.login("KL", kPassword), 200) << clerk.error;
  const json registers = openFromMenu(clerk, "BrowseCSBatch", "Cash Register Transactions");
  ASSERT_FALSE(registers.empty()) << clerk.ended;
  ASSERT_EQ(clerk.act(json{{"window", registers["window"]}, {"action", "pickRow"}, {"control", "?Browse:1"}, {"row", 1}}), 202);
  ASSERT_EQ(clerk.act(json{{"window", registers["window"]}, {"action", "press"}, {"control", "?Tag"}}), 202);
  for (int i = 0; i < 100 && registerHolder(one) != "KL"; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(registerHolder(one), "KL");
  EXPECT_EQ(signedOnUsers(one), "KL@" + id + " ");

  // The other server stops, and starts again: the clerk stays signed on.
  EXPECT_EQ(first->stop(), 0);
  EXPECT_EQ(signedOnUsers(one), "KL@" + id + " ") << "the stop of the other server signed the clerk off";
  first = std::make_unique<testing::Server>(one);
  ASSERT_THAT(first->url(), ::testing::StartsWith("http://127.0.0.1:")) << first->output();
  EXPECT_EQ(signedOnUsers(one), "KL@" + id + " ") << "the start of the other server signed the clerk off";

  // So the register is hers: the administrator is asked, and Cancel leaves it so.
  Browser admin(first->url());
  ASSERT_EQ(admin.login("ADM", kPassword), 200) << admin.error;
  const json list = openFromMenu(admin, "BrowseCSBatch", "Cash Register Transactions");
  ASSERT_FALSE(list.empty()) << admin.ended;
  ASSERT_EQ(admin.act(json{{"window", list["window"]}, {"action", "pickRow"}, {"control", "?Browse:1"}, {"row", 1}}), 202);
  ASSERT_EQ(admin.act(json{{"window", list["window"]}, {"action", "press"}, {"control", "?Tag"}}), 202);
  const auto asked = admin.until([](const json& m) { return m.value("type", "") == "message"; });
  ASSERT_FALSE(asked.empty()) << "the register was taken without a question; session " << admin.ended;
  const json& box = asked.back();
  EXPECT_EQ(box["box"]["caption"], "Register In Use");
  EXPECT_THAT(box["box"]["lines"].dump(), HasSubstr("flagged as being in use by user"));
  ASSERT_EQ(admin.act(json{{"dialog", box["dialog"]}, {"answer", 1}}), 202);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(registerHolder(one), "KL");
  const std::string both = signedOnUsers(one);
  EXPECT_THAT(both, HasSubstr("KL@" + id));
  EXPECT_THAT(both, HasSubstr("ADM@" + id));

  // The administrator works through the clerk's server too. The other server stops: the row
  // it wrote for him goes, and the clerk's server, where he is still signed in, writes him one
  // of its own.
  Browser adminThere(second.url());
  ASSERT_EQ(adminThere.login("ADM", kPassword), 200) << adminThere.error;
  ASSERT_FALSE(adminThere.until([](const json& m) { return m.value("type", "") == "open"; }).empty());
  EXPECT_EQ(first->stop(), 0);
  for (int i = 0; i < 300 && signedOnUsers(one) != both; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(signedOnUsers(one), both) << "the administrator, still signed in, was left signed off";

  // The clerk's server is killed with both signed on through it: their rows stay until a
  // server starts, which takes them for what they are. The administrator, signed in through
  // that server meanwhile, is signed on again by it.
  first = std::make_unique<testing::Server>(one);
  ASSERT_THAT(first->url(), ::testing::StartsWith("http://127.0.0.1:")) << first->output();
  Browser adminAgain(first->url());
  ASSERT_EQ(adminAgain.login("ADM", kPassword), 200) << adminAgain.error;
  ASSERT_FALSE(adminAgain.until([](const json& m) { return m.value("type", "") == "open"; }).empty());
  ::kill(second.pid(), SIGKILL);
  second.stop();
  EXPECT_EQ(signedOnUsers(one), both);
  // The database server ends the killed one's connection, and with it its lease, once it
  // reads the connection's end: moments, not a start-up.
  std::this_thread::sleep_for(1s);
  {
    testing::Server again(two);
    ASSERT_THAT(again.url(), ::testing::StartsWith("http://127.0.0.1:")) << again.output();
    EXPECT_THAT(signedOnUsers(one), ::testing::Not(HasSubstr("KL@"))) << "the killed server's clerk is still signed on";
    for (int i = 0; i < 300 && signedOnUsers(one) != "ADM@" + id + " "; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(signedOnUsers(one), "ADM@" + id + " ");
    EXPECT_EQ(again.stop(), 0);
  }
  EXPECT_EQ(signedOnUsers(one), "ADM@" + id + " ");
  EXPECT_EQ(first->stop(), 0);
  EXPECT_EQ(signedOnUsers(one), "");
}

// The invoice batches a user holds ("in use"), by number.
std::string batchesHeldBy(const fs::path& dir, const std::string& user) {
  Company company = loadCompany(dir);
  connectCompany(company);
  std::string held;
  const bool read = !db::forAll(&ARBATCH_Rec::KEYBATCHID, [&](const ARBATCH_Rec& b) {
                       if (b.InUseBy.clip() == user) held += std::to_string(b.BatchID) + " ";
                     }).failed();
  db::closeConnection();
  return read ? held : "(unreadable)";
}

// The next message box the session shows: its caption and lines (and its dialog in `dialog`).
std::string nextMessage(Browser& b, json* dialog = nullptr) {
  const auto got = b.until([](const json& m) { return m.value("type", "") == "message"; });
  if (got.empty() || got.back().value("type", "") != "message") return "(none; session " + b.ended + ")";
  const json& box = got.back();
  if (dialog) *dialog = box["dialog"];
  return box["box"].value("caption", "") + ": " + box["box"]["lines"].dump();
}

// Two servers on one PostgreSQL database. The clerk, through the second, posts the invoice
// batch she tagged, and that server is killed inside the run: her row keeps its posting text
// and the batch stays hers, for no server clears them until one starts. Through the first, the
// administrator tags the same batch without being asked about her, and posts it.
TEST(ServeTest, AServerKilledInsideAPostingStopsNoPostingThroughAnotherOnPostgres) {
  const testing::PostgresSchema schema("killpost");
  ASSERT_FALSE(schema.url().empty()) << schema.error() << ": run with the db_pg_server_start fixture";
  testing::TempFolder tmp;
  const auto [one, two] = sampleInTwoFolders(tmp, schema.url(), {{"user", "set", "KL", "--grant", "post-invoices"}});
  ASSERT_FALSE(one.empty());

  testing::Server first(one);
  auto second = std::make_unique<testing::Server>(two);
  ASSERT_THAT(first.url(), ::testing::StartsWith("http://127.0.0.1:")) << first.output();
  ASSERT_THAT(second->url(), ::testing::StartsWith("http://127.0.0.1:")) << second->output();

  // The clerk tags the first batch through the second server.
  Browser clerk(second->url());
  ASSERT_EQ(clerk.login("KL", kPassword), 200) << clerk.error;
  const json batches = openFromMenu(clerk, "BrowseARBatch", "Accounts Receivable Invoices");
  ASSERT_FALSE(batches.empty()) << clerk.ended;
  ASSERT_EQ(clerk.act(json{{"window", batches["window"]}, {"action", "pickRow"}, {"control", "?Browse:1"}, {"row", 1}}), 202);
  ASSERT_EQ(clerk.act(json{{"window", batches["window"]}, {"action", "press"}, {"control", "?Tag"}}), 202);
  std::string held;
  for (int i = 0; i < 100 && (held = batchesHeldBy(one, "KL")).empty(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_FALSE(held.empty()) << "the clerk's tag did not hold the batch";

  // The ledger's rows held by the test: her run waits inside, its posting text saved.
  db::Error err;
  std::unique_ptr<db::Connection> c = db::Connection::open(schema.url(), &err);
  ASSERT_TRUE(c) << err.text;
  ASSERT_TRUE(c->begin(5));
  ASSERT_TRUE(c->exec("LOCK TABLE \"GLTRANS\" IN ACCESS EXCLUSIVE MODE")) << c->lastError().detail;
  ASSERT_EQ(clerk.act(json{{"window", batches["window"]}, {"action", "press"}, {"control", "?Post"}}), 202);
  std::unique_ptr<db::Connection> watch = db::Connection::open(schema.url(), &err);
  ASSERT_TRUE(watch) << err.text;
  std::optional<std::int64_t> waiting;
  for (int i = 0; i < 600 && !waiting; ++i) {
    waiting = watch->queryInt("SELECT pid FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                              "pid <> pg_backend_pid() LIMIT 1");
    if (!waiting) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(waiting) << "the clerk's run never reached the ledger";
  SignOnRows rows = signOnRows(one);
  ASSERT_EQ(rows["KL"].second, "Accounts Receivable Invoices");
  const std::int32_t killedServer = rows["KL"].first;

  // The second server is killed in the middle of her run; the database server ends the run's
  // connection, which nobody reads any more, and the lease's.
  ::kill(second->pid(), SIGKILL);
  second->stop();
  second.reset();
  ASSERT_TRUE(watch->execute("SELECT pg_terminate_backend(?)", {db::Param(*waiting)})) << watch->lastError().detail;
  ASSERT_TRUE(c->rollback());
  {
    Company company = loadCompany(one);
    connectCompany(company);
    std::optional<bool> leased = true;
    for (int i = 0; i < 100 && leased.value_or(true); ++i) {
      leased = db::Lease::held(ar::kServerLease, killedServer);
      if (leased.value_or(true)) std::this_thread::sleep_for(50ms);
    }
    db::closeConnection();
    ASSERT_EQ(leased, std::optional<bool>(false)) << "the killed server's lease is still held";
  }
  // What the killed run left: her row with its text, the batch hers; nothing was posted.
  EXPECT_EQ(signOnRows(one)["KL"], (std::pair<std::int32_t, std::string>{killedServer, "Accounts Receivable Invoices"}));
  EXPECT_EQ(batchesHeldBy(one, "KL"), held);

  // Through the first server the administrator tags that batch, asked nothing, and posts it.
  Browser admin(first.url());
  ASSERT_EQ(admin.login("ADM", kPassword), 200) << admin.error;
  const json list = openFromMenu(admin, "BrowseARBatch", "Accounts Receivable Invoices");
  ASSERT_FALSE(list.empty()) << admin.ended;
  ASSERT_EQ(admin.act(json{{"window", list["window"]}, {"action", "pickRow"}, {"control", "?Browse:1"}, {"row", 1}}), 202);
  ASSERT_EQ(admin.act(json{{"window", list["window"]}, {"action", "press"}, {"control", "?Tag"}}), 202);
  ASSERT_EQ(admin.act(json{{"window", list["window"]}, {"action", "press"}, {"control", "?Post"}}), 202);
  json dialog;
  std::string said = nextMessage(admin, &dialog);
  if (said.starts_with("Batch In Use: ")) {
    ADD_FAILURE() << "the administrator was asked about the killed server's clerk: " << said;
    ASSERT_EQ(admin.act(json{{"dialog", dialog}, {"answer", 2}}), 202);  // Proceed
    ASSERT_EQ(admin.act(json{{"window", list["window"]}, {"action", "press"}, {"control", "?Post"}}), 202);
    said = nextMessage(admin);
  }
  EXPECT_THAT(said, ::testing::StartsWith("Posting Complete: ")) << "the killed server's clerk still stops the posting";
  EXPECT_THAT(said, HasSubstr("posted from batch " + held.substr(0, held.find(' '))));
  EXPECT_EQ(batchesHeldBy(one, "KL"), "");
  EXPECT_EQ(first.stop(), 0);
}

// The server leases of the company of `watch`'s schema, as "number pid" each.
std::string serverLeases(db::Connection& watch) {
  std::string out;
  db::Statement st = watch.prepare(
      "SELECT CAST(objid AS text) || ' ' || CAST(pid AS text) FROM pg_locks WHERE locktype = 'advisory' AND granted AND objsubid = 2 AND "
      "CAST(classid AS bigint) = (CAST(hashtext('crv lease ' || CAST(? AS text) || ' ' || CAST(current_schema() AS text)) AS "
      "bigint) & 4294967295)");
  EXPECT_TRUE(st) << watch.lastError().detail;
  st.bind(1, std::string(ar::kServerLease));
  st.forEach([&](const db::Statement& row) { out += (out.empty() ? "" : "; ") + std::string(row.text(0)); });
  return out;
}

// A server's lease lasts as long as its connection. One ended from outside (a network break,
// the database server's administrator) frees it, and the other servers would take the
// server's rows for a killed one's: the server notices and takes its lease again, under the
// same number, and says so in its log.
TEST(ServeTest, AServerWhoseLeaseConnectionDropsTakesItsLeaseAgainOnPostgres) {
  const testing::PostgresSchema schema("release");
  ASSERT_FALSE(schema.url().empty()) << schema.error() << ": run with the db_pg_server_start fixture";
  testing::TempFolder tmp;
  const fs::path dir = testing::newCompany(tmp, kPassword, schema.url());
  ASSERT_FALSE(dir.empty());
  testing::Server server(dir, {}, true);
  ASSERT_THAT(server.url(), ::testing::StartsWith("http://127.0.0.1:")) << server.output();

  db::Error err;
  std::unique_ptr<db::Connection> watch = db::Connection::open(schema.url(), &err);
  ASSERT_TRUE(watch) << err.text;
  const auto leases = [&] { return serverLeases(*watch); };
  const std::string before = leases();
  ASSERT_THAT(before, ::testing::MatchesRegex("[0-9]+ [0-9]+"));
  const std::string number = before.substr(0, before.find(' ')), pid = before.substr(before.find(' ') + 1);
  ASSERT_TRUE(watch->execute("SELECT pg_terminate_backend(CAST(? AS integer))", {db::Param(pid)}))
      << watch->lastError().detail;
  std::string after = leases();
  for (int i = 0; i < 300 && (after.empty() || after == before); ++i) {
    std::this_thread::sleep_for(50ms);
    after = leases();
  }
  EXPECT_THAT(after, ::testing::StartsWith(number + " ")) << "the server did not take its lease again";
  EXPECT_NE(after, before);
  EXPECT_EQ(server.stop(), 0);
  EXPECT_THAT(server.output(), HasSubstr("this server's hold on the company's database was lost"));
  EXPECT_THAT(server.output(), HasSubstr("this server holds its place on the company's database again"));
}

// The customer list open in the browser when the database server ends the company's
// connections (an administrator, a restart): Change reads the highlighted row again on a new
// connection and opens the form at the first press. With logins refused as well, the list says
// the database could not be reached, never taking the row for gone, and stays as it is.
TEST(ServeTest, AListsChangeAfterItsConnectionEndedOpensTheFormOrSaysTheDatabaseWasNotReachedOnPostgres) {
  const testing::PostgresSchema schema("listlost", true);
  ASSERT_FALSE(schema.url().empty()) << schema.error() << ": run with the db_pg_server_start fixture";
  testing::TempFolder tmp;
  const fs::path pw = testing::writePasswordFile(tmp.path(), kPassword);
  const fs::path dir = tmp.path() / "company";
  const auto made = testing::runCorvane({"init", dir.string(), "--demo", "--db", schema.url(), "--password-file", pw.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  testing::Server server(dir);
  ASSERT_THAT(server.url(), ::testing::StartsWith("http://127.0.0.1:")) << server.output();
  Browser b(server.url());
  ASSERT_EQ(b.login("ADM", kPassword), 200) << b.error;
  const json list = openFromMenu(b, "BrowseARCust", "Customer Entry");
  ASSERT_FALSE(list.empty()) << b.ended;

  db::Error err;
  std::unique_ptr<db::Connection> watch = db::Connection::open(std::getenv("CRV_PG_URL"), &err);
  ASSERT_TRUE(watch) << err.text;
  const std::string role = watch->dialect().quote(schema.role());
  const auto endSessions = [&] {
    ASSERT_GT(watch->queryInt("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE usename = ?",
                              {db::Param(schema.role())}).value_or(0), 0)
        << "the company had no connection to end";
    for (int i = 0; i < 400 && watch->queryInt("SELECT count(*) FROM pg_stat_activity WHERE usename = ?",
                                               {db::Param(schema.role())}).value_or(0) > 0; ++i)
      std::this_thread::sleep_for(25ms);
  };
  const auto change = [&] {
    return b.act(json{{"window", list["window"]}, {"action", "pickRow"}, {"control", "?Browse:1"}, {"row", 1}}) == 202 &&
           b.act(json{{"window", list["window"]}, {"action", "press"}, {"control", "?Change"}}) == 202;
  };

  endSessions();
  ASSERT_TRUE(change());
  const auto opened = b.until([](const json& m) {
    return m.value("type", "") == "open" || m.value("type", "") == "message";
  });
  ASSERT_FALSE(opened.empty()) << "nothing came: " << b.ended;
  const json& form = opened.back();
  ASSERT_EQ(form.value("type", ""), "open") << form.dump();
  EXPECT_THAT(form["form"].value("caption", ""), ::testing::StartsWith("Changing a Customer"));
  ASSERT_EQ(b.act(json{{"window", form["window"]}, {"action", "press"}, {"control", "?Cancel"}}), 202);
  // The list reads its page again as the form closes: that read is done before the logins are
  // refused, so what is tried below is the row's read alone.
  const auto closed = b.until([&](const json& m) { return m.value("type", "") == "close" && m["window"] == form["window"]; });
  ASSERT_FALSE(closed.empty()) << "the form did not close: " << b.ended;
  std::this_thread::sleep_for(1500ms);

  ASSERT_TRUE(watch->exec("ALTER ROLE " + role + " NOLOGIN")) << watch->lastError().detail;
  endSessions();
  ASSERT_TRUE(change());
  json dialog;
  EXPECT_EQ(nextMessage(b, &dialog),
            "Database Not Reached: [\"The company's database could not be reached, so the row could not be read and\","
            "\"nothing was done.  Please try again in a moment.\"]");
  ASSERT_TRUE(watch->exec("ALTER ROLE " + role + " LOGIN")) << watch->lastError().detail;
  ASSERT_EQ(b.act(json{{"dialog", dialog}, {"answer", 1}}), 202);

  // The list stayed, and works on once the database lets the company in again.
  ASSERT_TRUE(change());
  const auto again = b.until([](const json& m) { return m.value("type", "") == "open" || m.value("type", "") == "message"; });
  ASSERT_FALSE(again.empty()) << b.ended;
  EXPECT_EQ(again.back().value("type", ""), "open") << again.back().dump();
  EXPECT_EQ(server.stop(), 0);
}

// The database server's backends for the connections that process `root` and the processes
// it started hold: those whose client ports are the ports of the processes' sockets.
std::vector<std::int64_t> backendsOf(pid_t root, db::Connection& watch) {
  std::set<pid_t> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
      const std::string name = e.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(e.path() / "stat");
      const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const std::size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 1));
      std::string state;
      pid_t parent = 0;
      rest >> state >> parent;
      if (tree.contains(parent) && tree.insert(static_cast<pid_t>(std::stol(name))).second) grew = true;
    }
  }
  std::set<std::string> sockets;
  for (const pid_t pid : tree) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      std::error_code link;
      const std::string target = fs::read_symlink(e.path(), link).string();
      if (target.starts_with("socket:[")) sockets.insert(target.substr(8, target.size() - 9));
    }
  }
  std::set<std::int64_t> ports;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      f >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      if (sockets.contains(inode)) ports.insert(std::stoll(local.substr(local.rfind(':') + 1), nullptr, 16));
    }
  }
  std::vector<std::int64_t> backends;
  db::Statement st = watch.prepare(
      "SELECT pid, client_port FROM pg_stat_activity WHERE client_port IS NOT NULL AND pid <> pg_backend_pid() "
      "ORDER BY pid");
  EXPECT_TRUE(st) << watch.lastError().detail;
  st.forEach([&](const db::Statement& row) {
    if (ports.contains(row.int64(1))) backends.push_back(row.int64(0));
  });
  return backends;
}

// Ends a backend as the database server's administrator would, and waits until it has gone.
void endBackend(db::Connection& watch, std::int64_t backend) {
  ASSERT_TRUE(watch.execute("SELECT pg_terminate_backend(CAST(? AS integer))", {db::Param(backend)}))
      << watch.lastError().detail;
  for (int i = 0; i < 400; ++i) {
    const auto left = watch.queryInt("SELECT count(*) FROM pg_stat_activity WHERE pid = CAST(? AS integer)",
                                     {db::Param(backend)});
    if (left && *left == 0) return;
    std::this_thread::sleep_for(25ms);
  }
  ADD_FAILURE() << "backend " << backend << " did not end";
}

// Two servers on one PostgreSQL database, each from a folder of its own as on machines of
// their own. The clerk, through the second, has tagged the first invoice batch; the
// administrator, through the first, has the batch list open.
class TwoServersOnPostgres : public ::testing::Test {
 protected:
  TwoServersOnPostgres() : schema_("liveserver") {}

  void SetUp() override {
    ASSERT_FALSE(schema_.url().empty()) << schema_.error() << ": run with the db_pg_server_start fixture";
    const auto folders = sampleInTwoFolders(tmp_, schema_.url(), {{"user", "set", "KL", "--grant", "post-invoices"}});
    ASSERT_FALSE(folders.one.empty());
    one_ = folders.one;
    first_ = std::make_unique<testing::Server>(folders.one);
    second_ = std::make_unique<testing::Server>(folders.two);
    ASSERT_THAT(first_->url(), ::testing::StartsWith("http://127.0.0.1:")) << first_->output();
    ASSERT_THAT(second_->url(), ::testing::StartsWith("http://127.0.0.1:")) << second_->output();

    clerk_ = std::make_unique<Browser>(second_->url());
    ASSERT_EQ(clerk_->login("KL", kPassword), 200) << clerk_->error;
    clerkList_ = openFromMenu(*clerk_, "BrowseARBatch", "Accounts Receivable Invoices");
    ASSERT_FALSE(clerkList_.empty()) << clerk_->ended;
    ASSERT_EQ(press(*clerk_, clerkList_, 1, "?Tag"), 202);
    for (int i = 0; i < 100 && (held_ = batchesHeldBy(one_, "KL")).empty(); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(held_.empty()) << "the clerk's tag did not hold the batch";
    clerkServer_ = signOnRows(one_)["KL"].first;
    ASSERT_NE(clerkServer_, 0);

    admin_ = std::make_unique<Browser>(first_->url());
    ASSERT_EQ(admin_->login("ADM", kPassword), 200) << admin_->error;
    adminList_ = openFromMenu(*admin_, "BrowseARBatch", "Accounts Receivable Invoices");
    ASSERT_FALSE(adminList_.empty()) << admin_->ended;

    db::Error err;
    watch_ = db::Connection::open(schema_.url(), &err);
    ASSERT_TRUE(watch_) << err.text;
  }

  void TearDown() override {
    if (second_ && second_->pid() > 0) ::kill(second_->pid(), SIGCONT);
  }

  // Picks the list's row (0: as it is) and presses `control`.
  static int press(Browser& b, const json& list, int row, const std::string& control) {
    if (row > 0 &&
        b.act(json{{"window", list["window"]}, {"action", "pickRow"}, {"control", "?Browse:1"}, {"row", row}}) != 202)
      return -1;
    return b.act(json{{"window", list["window"]}, {"action", "press"}, {"control", control}});
  }

  bool clerkServerLeased() {
    const std::string prefix = std::to_string(clerkServer_) + " ";
    const std::string all = "; " + serverLeases(*watch_);
    return all.find("; " + prefix) != std::string::npos;
  }

  // Every connection of the clerk's server in turn, `spared` aside, is ended while that server
  // is stopped (so its keeper cannot take a dropped lease again meanwhile), and `check` runs;
  // then the server goes on and holds its lease again before the next.
  void eachConnectionDropped(const std::function<void()>& check, std::int64_t spared = 0) {
    const std::vector<std::int64_t> backends = backendsOf(second_->pid(), *watch_);
    ASSERT_GE(backends.size(), 3u) << "the lease's, the signed-on users' and the clerk's session's";
    for (const std::int64_t backend : backends) {
      if (backend == spared) continue;
      SCOPED_TRACE("backend " + std::to_string(backend) + " of " + std::to_string(backends.size()));
      ASSERT_EQ(::kill(second_->pid(), SIGSTOP), 0);
      endBackend(*watch_, backend);
      check();
      ASSERT_EQ(::kill(second_->pid(), SIGCONT), 0);
      if (HasFailure()) return;
      bool leased = false;
      for (int i = 0; i < 200 && !(leased = clerkServerLeased()); ++i) std::this_thread::sleep_for(50ms);
      ASSERT_TRUE(leased) << "the clerk's server did not hold its lease again";
    }
  }

  testing::PostgresSchema schema_;
  testing::TempFolder tmp_;
  fs::path one_;
  std::unique_ptr<testing::Server> first_, second_;
  std::unique_ptr<Browser> clerk_, admin_;
  json clerkList_, adminList_;
  std::string held_;
  std::int32_t clerkServer_ = 0;
  std::unique_ptr<db::Connection> watch_;
};

// A server is alive while any connection of it is: whichever one drops (its lease's, its
// signed-on users', a session's), the batch its clerk holds is asked about before another
// server's user takes it.
TEST_F(TwoServersOnPostgres, ABatchHeldThroughALiveServerIsAskedAboutWhicheverConnectionOfItDrops) {
  eachConnectionDropped([&] {
    ASSERT_EQ(press(*admin_, adminList_, 1, "?Tag"), 202);
    json dialog;
    const std::string said = nextMessage(*admin_, &dialog);
    EXPECT_THAT(said, ::testing::StartsWith("Batch In Use: ")) << "the clerk's batch was taken without a question";
    if (said.starts_with("Batch In Use: ")) {
      ASSERT_EQ(admin_->act(json{{"dialog", dialog}, {"answer", 1}}), 202);
    }
    EXPECT_EQ(batchesHeldBy(one_, "KL"), held_);
  });
}

// What the postings write, counted: invoices in batches, posted invoices, ledger lines.
std::string writtenCounts(db::Connection& watch) {
  std::string out;
  for (const char* table : {"ARINVB", "ARINV", "GLTRANS"}) {
    const auto n = watch.queryInt("SELECT count(*) FROM \"" + std::string(table) + "\"");
    out += std::string(table) + " " + (n ? std::to_string(*n) : "(unreadable)") + " ";
  }
  return out;
}

// A posting through a live server stops another server's user's posting whichever connection
// of it drops; its own connection dropped stops it before anything of it is written, and the
// others post after it.
TEST_F(TwoServersOnPostgres, APostingThroughALiveServerStopsAnotherWhicheverConnectionOfItDrops) {
  ASSERT_EQ(press(*admin_, adminList_, 2, "?Tag"), 202);
  for (int i = 0; i < 100 && batchesHeldBy(one_, "ADM").empty(); ++i) std::this_thread::sleep_for(100ms);
  const std::string adminHeld = batchesHeldBy(one_, "ADM");
  ASSERT_FALSE(adminHeld.empty()) << "the administrator's tag did not hold the second batch";
  const std::string before = writtenCounts(*watch_);

  // The ledger held by the test: the clerk's run waits inside, its posting text saved.
  db::Error err;
  std::unique_ptr<db::Connection> ledger = db::Connection::open(schema_.url(), &err);
  ASSERT_TRUE(ledger) << err.text;
  ASSERT_TRUE(ledger->begin(5));
  ASSERT_TRUE(ledger->exec("LOCK TABLE \"GLTRANS\" IN ACCESS EXCLUSIVE MODE")) << ledger->lastError().detail;
  ASSERT_EQ(press(*clerk_, clerkList_, 0, "?Post"), 202);
  std::optional<std::int64_t> run;
  for (int i = 0; i < 600 && !run; ++i) {
    for (const std::int64_t backend : backendsOf(second_->pid(), *watch_))
      if (watch_->queryInt("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                           "pid = CAST(? AS integer)",
                           {db::Param(backend)}) == 1)
        run = backend;
    if (!run) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(run) << "the clerk's run never reached the ledger";
  ASSERT_EQ(signOnRows(one_)["KL"].second, "Accounts Receivable Invoices");

  eachConnectionDropped(
      [&] {
        ASSERT_EQ(press(*admin_, adminList_, 0, "?Post"), 202);
        json dialog;
        const std::string said = nextMessage(*admin_, &dialog);
        EXPECT_THAT(said, ::testing::StartsWith("Another Posting In Process: ")) << "two postings at once";
        ASSERT_EQ(admin_->act(json{{"dialog", dialog}, {"answer", 1}}), 202);
      },
      *run);
  if (HasFailure()) return;

  // The run's own connection drops: the run stops, nothing of it written, its text cleared.
  endBackend(*watch_, *run);
  json dialog;
  const std::string told = nextMessage(*clerk_, &dialog);
  EXPECT_THAT(told, ::testing::Not(::testing::StartsWith("Posting Complete: ")));
  ASSERT_EQ(clerk_->act(json{{"dialog", dialog}, {"answer", 1}}), 202);
  ASSERT_TRUE(ledger->rollback());
  SignOnRows rows = signOnRowsOnce(one_, [](const SignOnRows& r) { return r.contains("KL") && r.at("KL").second.empty(); });
  EXPECT_EQ(rows["KL"].second, "") << "the stopped run's posting text stayed";
  EXPECT_EQ(writtenCounts(*watch_), before) << "the stopped run wrote part of its posting; the clerk was told " << told;

  // Each posts now, one after the other.
  ASSERT_EQ(press(*admin_, adminList_, 0, "?Post"), 202);
  EXPECT_THAT(nextMessage(*admin_), HasSubstr("posted from batch " + adminHeld.substr(0, adminHeld.find(' '))));
  ASSERT_EQ(press(*clerk_, clerkList_, 0, "?Post"), 202);
  EXPECT_THAT(nextMessage(*clerk_), HasSubstr("posted from batch " + held_.substr(0, held_.find(' '))));
}

TEST(ServeTest, RefusesAFolderThatIsNoCompany) {
  testing::TempFolder tmp;
  const auto r = testing::runCorvane({"serve", tmp.path().string(), "--port", "0"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("not a company folder"));
}

}  // namespace
}  // namespace crv::host
