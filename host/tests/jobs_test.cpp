// A firm's own company's jobs through the real program, on SQLite and on PostgreSQL: `job`,
// `job phase` and `job changeorder` write what the billing windows read (a draw job's billing
// type, retention, architect and distribution, its phases in the continuation sheet's order,
// an approved change order on the contract), and what they refuse leaves every row as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/company.h"
#include "host/tests/host_fixture.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"

namespace crv::host {
namespace {

using testing::RunResult;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

// Handed to newCompany with the folder and the database; none of the checks below look at it
// again.
constexpr const char* kJobsPassword = "Tideline-Builders-1";

// Holds the company in `dir` open for the length of a scope, so that the test can read rows
// directly between runs of the program. closeConnection names no connection, so these scopes must
// not overlap: each helper below opens its own and gives it up on return.
struct Connected {
  Company company;
  // The company is loaded in the initializer because connectCompany needs it in the body. If
  // connecting throws, the destructor does not run, since the object was never fully made.
  explicit Connected(const fs::path& dir) : company(loadCompany(dir)) { connectCompany(company); }
  ~Connected() { db::closeConnection(); }
  // A copy would close the connection a second time when it went out of scope, while the first
  // object might still be reading through it.
  Connected(const Connected&) = delete;
  Connected& operator=(const Connected&) = delete;
};

// The customers the Customer window would have added first: numbers 1 and 2.
void addCustomers(const fs::path& dir) {
  // Ends with the function, before the first `job` command is run on the same company.
  Connected c(dir);
  ASSERT_TRUE(OPEN(ARCUST));
  // No number is given to either row. The order of this list is what makes Harbor View Dental
  // customer 1 and Quarry Lane Roofing customer 2, and the steps below name them by those numbers.
  for (const char* name : {"Harbor View Dental", "Quarry Lane Roofing"}) {
    ARCUST_Rec row;
    // Each pass starts from a cleared row, so nothing but the name is carried into the customer
    // added.
    CLEAR(row);
    row.CustomerName = name;
    ASSERT_TRUE(db::add(row)) << ERROR();
  }
  CLOSE(ARCUST);
}

// Looks the job up by its ID over a connection of its own, so it reads what the program left in
// the database. The record is returned by value and stays usable after the connection closes. A
// job not found fails the test but still returns, because an ASSERT cannot be used in a function
// that returns a value.
JCHEADER_Rec jobRow(const fs::path& dir, const std::string& id) {
  Connected c(dir);
  JCHEADER_Rec j;
  CLEAR(j);
  EXPECT_TRUE(db::find(j, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = id; })) << id;
  return j;
}

// The job's phases, in the order of the KEYJOBID key. The check of SortID further down depends on
// that order, so the rows are not sorted again here.
std::vector<JCPHASE_Rec> phaseRows(const fs::path& dir, const std::string& job) {
  Connected c(dir);
  std::vector<JCPHASE_Rec> out;
  // The first lambda sets the job to look from, the second holds the result to that job's rows.
  // The field is clipped before it is compared, so trailing blanks do not count.
  db::collect(out, &JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = job; },
              [&](const JCPHASE_Rec& p) { return p.JobID.clip() == job; });
  return out;
}

// Amounts are compared as text with two places, which is exact where a double might not be. There
// are no thousands separators, so 64500.00 here is 64,500.00 in the program's listings.
std::string money(const Decimal& d) { return d.toString(2); }

// One run of the program and what it must answer. A step with a refusal is expected to fail, and
// its `says` is not looked at; a step without one must succeed and print `says`.
struct Step {
  std::vector<std::string> args;  // after "job" and before the folder: {"add"} or {"phase", "add"}
  std::vector<std::string> rest;  // after the folder
  const char* says;               // a pattern of the output; "" when it is refused
  // Plain text looked for in the error output, unlike `says`, which is a regular expression; ""
  // when the step must succeed.
  const char* refusal;
};

// The whole test, shared by both databases: dbUrl goes to newCompany and nowhere else, and every
// later command names only the folder. It returns void because the ASSERTs in it need that.
void keepsTheJobs(const std::string& dbUrl) {
  testing::TempFolder tmp;
  const fs::path dir = testing::newCompany(tmp, kJobsPassword, dbUrl);
  // Without a folder no later command would have a company to work on, so the test stops here.
  ASSERT_FALSE(dir.empty());
  addCustomers(dir);
  const std::string d = dir.string();

  // The steps build up one company, so their order matters. The refused adds of 26-102 come before
  // the accepted one, which would be "already on file" had any of them left a row. `--owner 2` is
  // refused until a step also names the second customer. The phases come to 12,000 + 20,000 +
  // 1,400 x 20 = 60,000, the job's contract.
  const Step steps[] = {
      {{"add"},
       {"26-101", "--name", "Harbor View Dental Office", "--customer", "1", "--billing", "draw", "--contract", "60,000",
        "--retention", "10", "--address", "900 Pacific Ave", "--city", "Tacoma", "--state", "wa", "--zip", "98402",
        "--income-account", "4000", "--building", "Dental office tenant improvement", "--architect",
        "Dalton & Reyes Architects", "--architect-city", "Tacoma", "--architect-state", "WA", "--architect-project",
        "DR-2601", "--contract-date", "2026-01-15", "--distribute", "owner, architect,contractor", "--other1", "Lender"},
       "--billing +draw", ""},
      {{"add"}, {"26-101", "--name", "Twice", "--customer", "1", "--billing", "draw"}, "", "already on file"},
      {{"add"}, {"26-102", "--name", "Nobody's", "--customer", "9", "--billing", "progress"}, "", "There is no customer 9"},
      {{"add"}, {"26-102", "--name", "Roof", "--customer", "2"}, "", "needs --billing"},
      {{"add"}, {"26-102", "--name", "Roof", "--customer", "2", "--billing", "weekly"}, "", "--billing takes progress, draw"},
      {{"add"}, {"26-102", "--name", "Roof", "--customer", "2", "--billing", "progress", "--income-account", "1200"},
       "", "must be an income account (I)"},
      {{"add"}, {"26-102", "--name", "Roof", "--customer", "2", "--billing", "progress", "--income-account", "4444"},
       "", "There is no account 4444"},
      {{"add"}, {"26-102", "--name", "Roof", "--customer", "2", "--billing", "progress", "--retention", "120"},
       "", "from 0 to 100"},
      {{"add"}, {"26-102", "--name", "Roof", "--customer", "2", "--billing", "progress", "--tax-code", "NOWHERE"},
       "", "There is no tax code NOWHERE"},
      {{"add"}, {"26-102", "--name", "Roof\nline two", "--customer", "2", "--billing", "progress"}, "", "one line of text"},
      {{"add"}, {"26 102", "--name", "Roof", "--customer", "2", "--billing", "progress"}, "", "other than letters"},
      {{"add"}, {"26-102", "--name", "Roof", "--customer", "2", "--billing", "progress", "--contract", "-5"}, "", "not negative"},
      {{"add"},
       {"26-102", "--name", "Quarry Lane Warehouse Roof", "--customer", "2", "--billing", "progress", "--contract", "48000",
        "--retention", "5", "--salesperson", "Karen Liu"},
       "--retention +5.0%", ""},
      {{"set"}, {"26-101", "--cover", "designed"}, "", "needs its form (--cover-form)"},
      {{"set"}, {"26-101", "--owner", "2"}, "", "name it with --customer2"},
      {{"set"}, {"26-101", "--state", "Washington"}, "", "two-letter code"},
      {{"set"}, {"26-101", "--application", "0"}, "", "from 1 to 999999"},
      {{"set"}, {"26-109", "--name", "Gone"}, "", "There is no job 26-109"},
      {{"set"}, {"26-101", "--customer2", "2", "--owner", "2", "--sheet", "quantity"}, "--owner +2\n", ""},
      {{"phase", "add"}, {"26-101", "1", "--description", "General conditions", "--contract", "12000"}, "phase 1", ""},
      {{"phase", "add"}, {"26-101", "3", "--description", "Electrical", "--contract", "20000", "--retention", "5"}, "phase 3", ""},
      {{"phase", "add"}, {"26-101", "2", "--description", "Framing and drywall", "--quantity", "1400", "--unit", "SF",
        "--unit-price", "20"}, "the phases add up to 60,000.00; the job's contract is 60,000.00", ""},
      {{"phase", "add"}, {"26-101", "2", "--description", "Again", "--contract", "1"}, "", "has a phase 2 already"},
      {{"phase", "add"}, {"26-101", "4", "--description", "No amount"}, "", "needs its contract amount"},
      // A contract amount beside a quantity at a unit price that comes to another: two
      // scheduled values, neither kept.
      {{"phase", "add"}, {"26-101", "4", "--description", "Doors", "--contract", "100", "--quantity", "2",
        "--unit-price", "3"}, "", "2.00 at 3.0000 comes to 6.00, not 100.00"},
      {{"phase", "add"}, {"26-101", "4", "--description", "Doors", "--contract", "100", "--unit-price", "3"},
       "", "0.00 at 3.0000 comes to 0.00, not 100.00"},
      {{"phase", "set"}, {"26-101", "2", "--contract", "30000"}, "", "1,400.00 at 20.0000 comes to 28,000.00, not 30,000.00"},
      {{"phase", "set"}, {"26-101", "2", "--contract", "30000", "--quantity", "1400"}, "", "comes to 28,000.00, not 30,000.00"},
      {{"phase", "set"}, {"26-101", "2", "--contract", "28,000", "--quantity", "1400", "--unit-price", "20"},
       "the phases add up to 60,000.00", ""},
      {{"phase", "add"}, {"26-109", "1", "--description", "Nowhere", "--contract", "1"}, "", "There is no job 26-109"},
      {{"phase", "set"}, {"26-101", "7", "--contract", "1"}, "", "has no phase 7"},
      {{"phase", "set"}, {"26-101", "1", "--income-account", "2200"}, "", "must be an income account"},
      {{"changeorder", "add"}, {"26-101", "co-1", "--description", "Added sterilization room", "--amount", "4500",
        "--approved", "yes", "--date", "2026-02-02"}, "CO-1 +Approved", ""},
      {{"changeorder", "add"}, {"26-101", "CO-2", "--description", "Upgraded lighting", "--amount", "1200"}, "CO-2 +Pending", ""},
      {{"changeorder", "add"}, {"26-101", "CO-2", "--description", "Twice", "--amount", "1"}, "", "has a change order CO-2"},
      {{"changeorder", "set"}, {"26-101", "CO-3", "--approved", "yes"}, "", "has no change order CO-3"},
  };
  // The checks in the loop are EXPECTs, so a step that goes wrong is reported and the rest still
  // run; a later failure may only follow from an earlier one.
  for (const Step& step : steps) {
    std::vector<std::string> args{"job"};
    args.insert(args.end(), step.args.begin(), step.args.end());
    // The folder goes between the command's words and its values: {"phase", "add"} and {"26-101",
    // "1", ...} become `job phase add <folder> 26-101 1 ...`.
    args.push_back(d);
    args.insert(args.end(), step.rest.begin(), step.rest.end());
    const RunResult r = testing::runCorvane(args);
    if (*step.refusal) {
      // A refusal must end with exactly 1, so a run that dies in another way does not pass for
      // one.
      EXPECT_EQ(r.exitCode, 1) << step.refusal << "\n" << r.out;
      EXPECT_THAT(r.err, HasSubstr(step.refusal));
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      // " +" in a pattern stands for one or more blanks, so the width of a column may change
      // without breaking the test.
      EXPECT_THAT(r.out, ContainsRegex(step.says));
    }
  }

  // What the draw form, its cover and the job lists read of the draw job.
  const JCHEADER_Rec draw = jobRow(dir, "26-101");
  // The option's word is stored as a letter: draw is A, and progress is P further down.
  EXPECT_EQ(draw.BillingType.clip(), "A");
  EXPECT_EQ(draw.JobName.clip(), "Harbor View Dental Office");
  EXPECT_EQ(draw.CustomerID, 1);
  // The second customer and the owner were written by one command, after `--owner 2` alone had
  // been refused.
  EXPECT_EQ(draw.CustomerID2, 2);
  EXPECT_EQ(draw.AIAOwner, 2);
  EXPECT_EQ(draw.AIAExtraColumns, 2);
  // The refused changes left the job as it was: no designed cover, the first application, the state.
  EXPECT_EQ(draw.AIAPrintArchitect, 0);
  EXPECT_TRUE(draw.AppNo.blank());
  EXPECT_EQ(draw.Active, 1);
  EXPECT_EQ(draw.Closed, 0);
  // Retention is held as a percentage, 10 and not 0.10.
  EXPECT_EQ(static_cast<double>(draw.DefaultAIARetainage), 10.0);
  // Typed as 60,000 and read without its comma. Change orders leave this amount alone and move the
  // current contract: 60,000 + 4,500 = 64,500, where counting the pending 1,200 would give 65,700.
  EXPECT_EQ(money(draw.OriginalContract), "60000.00");
  // The approved change order is on the contract; the pending one is not.
  EXPECT_EQ(money(draw.CurrentContract), "64500.00");
  EXPECT_EQ(draw.IncomeControl.clip(), "4000");
  // Typed as "wa": the state is stored in capitals.
  EXPECT_EQ(draw.State.clip(), "WA");
  EXPECT_EQ(draw.ArchitectName.clip(), "Dalton & Reyes Architects");
  EXPECT_EQ(draw.ArchitectJobNo.clip(), "DR-2601");
  EXPECT_EQ(static_cast<long>(draw.ArchitectContractDate), static_cast<long>(DATE(1, 15, 2026)));
  EXPECT_EQ(draw.BuildingDescription.clip(), "Dental office tenant improvement");
  // The list was typed with a blank after one comma and none after the other, and all three names
  // count. Giving `--other1` a name does not put it on the distribution: its flag stays 0.
  EXPECT_EQ(std::vector<int>({draw.DistOwner, draw.DistArchitect, draw.DistContractor, draw.DistOther1, draw.DistOther2}),
            std::vector<int>({1, 1, 1, 0, 0}));
  EXPECT_EQ(draw.DistOther1Desc.clip(), "Lender");

  const JCHEADER_Rec progress = jobRow(dir, "26-102");
  EXPECT_EQ(progress.BillingType.clip(), "P");
  EXPECT_EQ(static_cast<double>(progress.DefaultAIARetainage), 5.0);
  EXPECT_EQ(progress.Salesman.clip(), "Karen Liu");
  EXPECT_EQ(money(progress.OriginalContract), "48000.00");

  // The phases in the order they were added, each at the job's retention unless given its own;
  // one priced by the unit holds its quantity at the price.
  const std::vector<JCPHASE_Rec> phases = phaseRows(dir, "26-101");
  // An ASSERT, because the loop below indexes `expected` by the same i, and a fourth phase would
  // read past its end.
  ASSERT_EQ(phases.size(), 3u);
  const struct {
    Long number;
    const char* contract;
    // Phases 1 and 2 were given no retention and take the job's 10; phase 3 was given 5.
    double retention;
  } expected[] = {{1, "12000.00", 10}, {3, "20000.00", 5}, {2, "28000.00", 10}};
  for (std::size_t i = 0; i < phases.size(); ++i) {
    EXPECT_EQ(phases[i].PhaseNumber, expected[i].number) << i;
    // SortID counts the phases as they were added, from 1, so phase 2, added last, has 3.
    EXPECT_EQ(static_cast<std::size_t>(phases[i].SortID), i + 1) << i;
    EXPECT_EQ(money(phases[i].ContractAmount), expected[i].contract) << i;
    // Both amounts are still equal: the approved change order raised the job's contract and not a
    // phase's.
    EXPECT_EQ(money(phases[i].OriginalContractAmount), expected[i].contract) << i;
    EXPECT_EQ(static_cast<double>(phases[i].AIARetainage), expected[i].retention) << i;
  }
  EXPECT_EQ(phases[2].UnitName.clip(), "SF");
  EXPECT_EQ(money(phases[2].EstimatedQuantity), "1400.00");

  // The pending change order approved, then the approval taken back: the contract follows.
  EXPECT_EQ(testing::runCorvane({"job", "changeorder", "set", d, "26-101", "CO-2", "--approved", "yes"}).exitCode, 0);
  // 64,500 + 1,200 = 65,700.
  EXPECT_EQ(money(jobRow(dir, "26-101").CurrentContract), "65700.00");
  EXPECT_EQ(testing::runCorvane({"job", "changeorder", "set", d, "26-101", "CO-2", "--approved", "no"}).exitCode, 0);
  // Taking the approval back takes off the same 1,200, once.
  EXPECT_EQ(money(jobRow(dir, "26-101").CurrentContract), "64500.00");
  {
    // The block closes this connection before the program is run again below.
    Connected c(dir);
    JCCOH_Rec co;
    // Found under capitals although the step typed "co-1". An ASSERT, since the checks after it
    // read the record.
    ASSERT_TRUE(db::find(co, &JCCOH_Rec::KEYJOBCHANGEORDER, [](JCCOH_Rec& k) {
      k.JobID = "26-101";
      k.ChangeOrderID = "CO-1";
    }));
    EXPECT_EQ(co.Status.clip(), "Approved");
    EXPECT_EQ(money(co.ApprovedAmt), "4500.00");
    EXPECT_EQ(static_cast<long>(co.ApprovedDate), static_cast<long>(DATE(2, 2, 2026)));
    EXPECT_EQ(co.InDraw, 0);
  }

  // The list shows the current contract, 64,500.00 for the draw job, and not the 60,000.00 it
  // began with.
  const RunResult list = testing::runCorvane({"job", "list", d});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_THAT(list.out, ContainsRegex("26-101 +draw +customer 1 +64,500.00 +10.0% +active +Harbor View Dental Office"));
  EXPECT_THAT(list.out, ContainsRegex("26-102 +progress +customer 2 +48,000.00 +5.0% +active +Quarry Lane Warehouse Roof"));
  // This command takes no company folder.
  const RunResult options = testing::runCorvane({"job", "options"});
  EXPECT_THAT(options.out, HasSubstr("--retention PERCENT"));
  EXPECT_THAT(options.out, HasSubstr("a negative amount is a deduction"));

  // A deduction: a change order that takes work out, approved, takes its amount off the
  // contract, and stays negative for the draw form to bring in.
  const RunResult deduction = testing::runCorvane({"job", "changeorder", "add", d, "26-101", "CO-3", "--description",
                                                   "Omitted casework", "--amount", "-1,000", "--approved", "yes"});
  EXPECT_EQ(deduction.exitCode, 0) << deduction.err;
  // 64,500 - 1,000 = 63,500; CO-2 is pending again and adds nothing. The amount was typed with a
  // leading minus and still read as the value of `--amount`.
  EXPECT_EQ(money(jobRow(dir, "26-101").CurrentContract), "63500.00");
  const RunResult orders = testing::runCorvane({"job", "changeorder", "list", d, "26-101"});
  EXPECT_THAT(orders.out, ContainsRegex("CO-3 +Approved +-1,000.00 .*Omitted casework"));
  // A third decimal place is refused rather than rounded away, and the message repeats the amount
  // as typed.
  EXPECT_THAT(testing::runCorvane({"job", "changeorder", "add", d, "26-101", "CO-4", "--description", "Too fine",
                                   "--amount", "-10.005"})
                  .err,
              HasSubstr("at most 13 digits and 2 places: \"-10.005\""));
}

TEST(FirmJobs, TheCommandsKeepWhatTheBillingWindowsRead) { keepsTheJobs(""); }

TEST(FirmJobsPostgres, TheCommandsKeepWhatTheBillingWindowsRead) {
  // Declared before the test body runs, so the schema outlasts every command that uses it.
  testing::PostgresSchema server("hostjobs");
  ASSERT_FALSE(server.url().empty()) << server.error();
  keepsTheJobs(server.url());
}

}  // namespace
}  // namespace crv::host
