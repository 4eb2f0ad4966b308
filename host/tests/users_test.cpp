// `corvane user` through the real program: a user added with a password from standard input
// signs in, holds exactly the rights given, loses and regains them with set, and what the
// command refuses leaves the user file as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>
// The resolver's headers, which httplib brings in, name their own ADD and DELETE; the table
// layer's are meant wherever these tests are compiled beside others.
#undef ADD
#undef DELETE

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/company.h"
#include "host/tests/host_fixture.h"
#include "host/users.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::host {
namespace {

using testing::RunResult;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kAdminPassword = "Harbor-Ridge-2025!";
constexpr const char* kClerkPassword = "Counter-Clerk-0417";

// The user's row as the procedures read it.
USERFILE_Rec userRow(const fs::path& folder, const std::string& id) {
  Company c = loadCompany(folder);
  connectCompany(c);
  USERFILE_Rec u;
  EXPECT_TRUE(OPEN(USERFILE)) << ERROR();
  CLEAR(USR);
  USR.UserID = id;
  const bool found = GET(USERFILE, USR.KEYUSERID);
  u = USR;
  CLOSE(USERFILE);
  db::closeConnection();
  if (!found) ADD_FAILURE() << "no user " << id;
  return u;
}

int signIn(const std::string& url, const std::string& user, const std::string& password) {
  httplib::Client cli(url.substr(0, url.size() - 1));
  cli.set_read_timeout(30, 0);
  const auto r = cli.Post("/api/login", nlohmann::json{{"user", user}, {"password", password}}.dump(), "application/json");
  return r ? r->status : -1;
}

// A company made by init in `tmp`, its administrator's password kAdminPassword; empty when
// init failed.
fs::path initCompany(const testing::TempFolder& tmp) {
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kAdminPassword);
  const RunResult r =
      testing::runCorvane({"init", dir.string(), "--name", "Tideline Builders", "--password-file", pw.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.exitCode == 0 ? dir : fs::path();
}

TEST(UserCommand, AddsSetsAndListsUsersWithTheRightsTheProceduresRead) {
  testing::TempFolder tmp;
  const fs::path dir = initCompany(tmp);
  ASSERT_FALSE(dir.empty());

  // The administrator init made holds every right the command knows.
  EXPECT_EQ(rightsOf(userRow(dir, "ADM")).size(), userRights().size());

  RunResult r = testing::runCorvane({"user", "add", dir.string(), "clk", "--name", "Rosa Delgado", "--email",
                                     "rosa@tideline.example.com", "--rights", "customers, print,invoice-entry",
                                     "--password-stdin"},
                                    std::string(kClerkPassword) + "\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Added the user CLK"));
  EXPECT_THAT(r.out + r.err, ::testing::Not(HasSubstr(kClerkPassword)));
  USERFILE_Rec clerk = userRow(dir, "CLK");
  EXPECT_EQ(clerk.FirstName.clip(), "Rosa");
  EXPECT_EQ(clerk.LastName.clip(), "Delgado");
  EXPECT_EQ(clerk.Email.clip(), "rosa@tideline.example.com");
  // Exactly the rights named: the job list's reach too is a right, given only when named.
  EXPECT_THAT(rightsOf(clerk), ElementsAre("customers", "print", "invoice-entry"));
  EXPECT_EQ(clerk.JobSetting.clip(), "0");
  EXPECT_EQ(clerk.PostARInvoices, 0);
  EXPECT_EQ(clerk.CreateARInvoices, 1);
  EXPECT_NE(clerk.PasswordHash.clip(), kClerkPassword);
  EXPECT_FALSE(clerk.PasswordHash.clip().empty());
  EXPECT_THAT(testing::filesContaining(dir, kClerkPassword), ::testing::IsEmpty());

  // Set changes only what it is given: the password stays unless asked for.
  r = testing::runCorvane(
      {"user", "set", dir.string(), "CLK", "--grant", "post-receipts,customer-tabs", "--revoke", "print"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const USERFILE_Rec changed = userRow(dir, "CLK");
  EXPECT_THAT(rightsOf(changed),
              ElementsAre("customers", "customer-tabs", "post-receipts", "invoice-entry"));
  EXPECT_EQ(changed.PasswordHash.clip(), clerk.PasswordHash.clip());
  EXPECT_EQ(changed.FullName.clip(), "Rosa Delgado");

  struct Refused {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    const char* says;
  };
  const std::vector<Refused> refused{
      {"an id taken", {"user", "add", dir.string(), "clk", "--name", "Other", "--password-stdin"},
       "another-password\n", "already exists"},
      {"an unknown right", {"user", "set", dir.string(), "CLK", "--grant", "post-everything"}, "", "no right"},
      {"no such user", {"user", "set", dir.string(), "ZZ", "--grant", "print"}, "", "There is no user ZZ"},
      {"a password too short", {"user", "add", dir.string(), "NEW", "--name", "New Clerk", "--password-stdin"},
       "short\n", "at least"},
      {"an id too long", {"user", "add", dir.string(), "ROSA", "--name", "Rosa", "--password-stdin"},
       "long-enough-pw\n", "1 to 3 characters"},
      {"a password on the command line", {"user", "set", dir.string(), "CLK", "--password", "secret-word"}, "",
       "takes a folder and a user id"},
  };
  for (const Refused& x : refused) {
    const RunResult rr = testing::runCorvane(x.args, x.input);
    EXPECT_NE(rr.exitCode, 0) << x.what;
    EXPECT_THAT(rr.err, HasSubstr(x.says)) << x.what;
  }
  EXPECT_THAT(rightsOf(userRow(dir, "CLK")),
              ElementsAre("customers", "customer-tabs", "post-receipts", "invoice-entry"));

  r = testing::runCorvane({"user", "list", dir.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("ADM Administrator"));
  EXPECT_THAT(r.out, HasSubstr("CLK Rosa Delgado <rosa@tideline.example.com>"));
  EXPECT_THAT(r.out, HasSubstr("rights: customers, customer-tabs, post-receipts, invoice-entry"));

  // set --rights replaces every right: those held and not named go.
  r = testing::runCorvane({"user", "set", dir.string(), "CLK", "--rights", "print,all-jobs"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(rightsOf(userRow(dir, "CLK")), ElementsAre("all-jobs", "print"));

  // The new password signs in at the server; a new one given by set replaces it.
  {
    testing::Server server(dir);
    ASSERT_FALSE(server.url().empty()) << server.output();
    EXPECT_EQ(signIn(server.url(), "CLK", kClerkPassword), 200);
    EXPECT_EQ(server.stop(), 0);
  }
  r = testing::runCorvane({"user", "set", dir.string(), "CLK", "--rights", "none", "--password-stdin"},
                          "Second-Clerk-Pass\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("The password was set."));
  EXPECT_THAT(rightsOf(userRow(dir, "CLK")), ::testing::IsEmpty());
  testing::Server server(dir);
  ASSERT_FALSE(server.url().empty()) << server.output();
  EXPECT_EQ(signIn(server.url(), "CLK", kClerkPassword), 401);
  EXPECT_EQ(signIn(server.url(), "CLK", "Second-Clerk-Pass"), 200);
  EXPECT_EQ(server.stop(), 0);
}

// Each user's files are kept in a folder of the company named after the user id. An id whose
// characters a file name cannot hold would share its folder with another id ("K/L", "K:L", "K*L",
// "K?L" and "K_L" all land in "K_L"): a new id is letters and digits only, checked against the
// sample company's own files and folders as well.
// The administrator clears a user's sign-in wait from the server's shell: the command leaves
// its request in the company's folder, and the running server takes it at its next sign-in.
// A user the company does not have is refused, and leaves nothing.
TEST(UserCommand, UnlockReachesTheRunningServerThroughTheCompanyFolder) {
  testing::TempFolder tmp;
  const fs::path dir = initCompany(tmp);
  ASSERT_FALSE(dir.empty());
  const fs::path unlocks = signInUnlockFolder(loadCompany(dir).folder);
  testing::Server server(dir, {}, true);
  ASSERT_FALSE(server.url().empty()) << server.output();

  RunResult r = testing::runCorvane({"user", "unlock", dir.string(), "zz"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_THAT(r.err, HasSubstr("There is no user ZZ"));
  EXPECT_TRUE(fs::is_empty(unlocks));

  r = testing::runCorvane({"user", "unlock", dir.string(), "adm"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("The sign-in wait of ADM of \"Tideline Builders\" is cleared"));
  EXPECT_FALSE(fs::is_empty(unlocks));
  // A code for one new browser is shown to the administrator; the file holds only its hash.
  const std::string shown = "Sign-in code for one new browser of ADM (for 24 hours, while the server runs): ";
  ASSERT_THAT(r.out, HasSubstr(shown));
  const std::string code = r.out.substr(r.out.find(shown) + shown.size(), 19);
  EXPECT_EQ(std::count(code.begin(), code.end(), '-'), 3) << code;
  for (const auto& e : fs::directory_iterator(unlocks)) {
    std::ifstream in(e.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_THAT(text, HasSubstr("ADM\n"));
    EXPECT_THAT(text, Not(HasSubstr(code)));
  }
  EXPECT_EQ(signIn(server.url(), "adm", kAdminPassword), 200);
  EXPECT_TRUE(fs::is_empty(unlocks)) << "taken once";
  EXPECT_EQ(server.stop(), 0);
  EXPECT_THAT(server.output(), HasSubstr("the sign-in wait of 'ADM' was cleared from the server's shell"));
}

TEST(UserCommand, NoTwoUserIdsCanShareAUserFolder) {
  testing::TempFolder tmp;
  const fs::path dir = tmp.path() / "co";
  const fs::path pw = testing::writePasswordFile(tmp.path(), kAdminPassword);
  ASSERT_EQ(testing::runCorvane({"init", dir.string(), "--demo", "--password-file", pw.string()}).exitCode, 0);
  const auto add = [&](const std::string& id) {
    return testing::runCorvane({"user", "add", dir.string(), id, "--name", "Karen Lind", "--password-stdin"},
                               std::string(kClerkPassword) + "\n");
  };

  EXPECT_NE(add("K_L").exitCode, 0) << "the first of the ids that meet in K_L is refused too";
  for (const char* id : {"K/L", "K:L", "K*L", "K?L", "K\\L", "K.L", "K L", "..", ".", "K|L", "<K>", "K\"L", "\xc3\x89L"}) {
    const RunResult r = add(id);
    EXPECT_NE(r.exitCode, 0) << id;
    EXPECT_THAT(r.err, HasSubstr("letters (A to Z) or digits")) << id;
  }
  const RunResult bad = testing::runCorvane({"init", (tmp.path() / "other").string(), "--user", "A/B", "--password-file",
                                             pw.string()});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_THAT(bad.err, HasSubstr("letters (A to Z) or digits"));

  // The company's own names: none of them can be a new user's folder.
  std::vector<std::string> own;
  for (const auto& e : fs::directory_iterator(dir)) own.push_back(e.path().filename().string());
  ASSERT_FALSE(own.empty());
  for (const std::string& name : own) {
    const auto id = normaliseUserId(name);
    if (!id) continue;  // longer than an id
    const RunResult r = add(name);
    EXPECT_NE(r.exitCode, 0) << name << " is the company's own";
  }
  // Ids that are taken keep apart from those files and from each other.
  for (const char* id : {"K", "KX", "k1", "9"}) {
    const RunResult r = add(id);
    ASSERT_EQ(r.exitCode, 0) << id << ": " << r.err;
    std::string upper = id;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_THAT(own, ::testing::Not(::testing::Contains(upper))) << id;
  }
  EXPECT_NE(add("kx").exitCode, 0) << "KX is taken whatever the letter case";
  const RunResult list = testing::runCorvane({"user", "list", dir.string()});
  EXPECT_THAT(list.out, ::testing::Not(HasSubstr("K_L")));
}

// `corvane user rights` says of each right what the windows do with it: the post-receipts
// right guards refunds, unreconciling and voiding receipts, never the posting of a receipt batch, which
// asks for no right.
TEST(UserCommand, TheRightsAreDescribedAsTheWindowsReadThem) {
  const RunResult r = testing::runCorvane({"user", "rights"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines{
      "customers  change customers and the contacts made from them, and add the customers an invoice import names "
      "(without it the customer list is read-only)",
      "customer-tabs  see every tab of the customer form (without it the tabs past the first are hidden)",
      "vendors  change the contacts made from vendors",
      "employees  change the contacts made from employees",
      "jobs  add the jobs an invoice import names",
      "all-jobs  every job, not only the jobs of the user's employee as project manager",
      "attachments  see the Attachments tab of the invoice form",
      "print  print price quotes from the quote form",
      "post-invoices  post invoice batches and cash registers; change or delete cash registers, mend or remove "
      "their drawer entries and move their transactions; void posted invoices",
      "post-receipts  refund a receipt in the reconciliation of posted receipts, unreconcile posted receipts from "
      "posted invoices, and void posted receipts; posting a receipt batch asks for no right",
      "invoice-entry  create receivables invoices by automatic, time and unit-price billing, and import invoices",
      "payables-invoices  create the payables invoices of a unit-price billing",
      "print-orders  print sales orders from the order form",
      "invoice-orders  create invoices from sales orders",
      "fulfil-orders  fulfil and ship sales orders",
      "purchase-orders  create purchase orders from sales orders",
      "commission  see and enter the commissions of a progress billing (its Commission tab)",
      "design-forms  save forms into the company's forms folder from the report designer (every user's prints read "
      "them)"};
  std::string want;
  for (const std::string& l : lines) want += l + "\n";
  EXPECT_EQ(r.out, want);
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("post receipt batches")));
}

}  // namespace
}  // namespace crv::host
