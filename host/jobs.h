#pragma once
// `corvane job` and `corvane job phase`: the jobs a contractor bills and their billing phases
// (the schedule of values), kept from the command line as `corvane account` keeps the ledger's
// accounts. The suite's job-cost module owns them; this module only reads them (the draw, unit-
// price, time-and-material and automatic billing windows choose jobs by how each is billed, a
// progress billing takes the job's contract and retention rate, the draw form and its prints the
// architect, the application number and the phases), so a company made without the sample
// needs them set up before its first contract billing. What the job-cost module fills from
// payroll and payables (the job's costs) is not kept here.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crv::host {

// An option of `job add` and `job set`: what it sets and which windows and prints read it.
struct JobOption {
  std::string_view option;  // "--retention"
  std::string_view value;   // "PERCENT", as the usage names it
  std::string_view readBy;  // "the progress billing form (its retention rate)"
};
const std::vector<JobOption>& jobOptions();

// A job's change: the job id and the options given, by option ("--name"), as typed. add needs
// --name, --customer and --billing; set changes what it is given.
struct JobChange {
  std::string id;
  std::map<std::string, std::string> values;
};
void addJob(const JobChange& change);
void setJob(const JobChange& change);
// One line per job: id, how it is billed, customer, contract, retention, state, name.
std::vector<std::string> listJobs();
// One job in full: every field the options set, and its phases.
std::vector<std::string> showJob(const std::string& id);

// An option of `job phase add` and `job phase set`.
const std::vector<JobOption>& phaseOptions();

// A phase's change: the job, the phase number (1 to 999999) and the options given. add needs
// --description and either --contract or --quantity with --unit-price; a --contract beside a
// unit price is refused unless it is the quantity at that price.
struct PhaseChange {
  std::string job;
  std::string number;
  std::map<std::string, std::string> values;
};
void addPhase(const PhaseChange& change);
void setPhase(const PhaseChange& change);
// One line per phase of the job, in the continuation sheet's order, then their total beside
// the job's contract.
std::vector<std::string> listPhases(const std::string& job);

// A change order of a job, which the draw form's "Add Change Orders" makes a phase of once it
// is approved: its id, --description, --amount, --approved yes|no and --date (approved on).
// Approving one adds its amount to the job's contract; taking the approval back takes it off.
// One brought into a draw keeps its approval and amount.
struct ChangeOrderChange {
  std::string job;
  std::string id;
  std::map<std::string, std::string> values;
};
const std::vector<JobOption>& changeOrderOptions();
void addChangeOrder(const ChangeOrderChange& change);
void setChangeOrder(const ChangeOrderChange& change);
// One line per change order of the job: id, state, amount, date, description.
std::vector<std::string> listChangeOrders(const std::string& job);

}  // namespace crv::host
