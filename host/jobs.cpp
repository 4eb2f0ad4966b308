/*
 * Turns options typed as text into jobs, their phases and their change orders, and gives them back
 * as lines of text. Tables of fields pair an option with the code that parses, checks and stores
 * its value; applyAll runs a command's options through such a table into a record held in memory.
 * The add and set commands open CommandTables, read what is on file, apply the options, check the
 * finished record, write it and call commit() last. A refusal is thrown as HostError before that
 * commit. An approved change order also moves its job's current contract, so both rows are written
 * ahead of the same commit.
 */
#include "host/jobs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <set>

#include "host/company.h"
#include "host/ledger.h"
#include "host/settings.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"

namespace crv::host {

namespace {

// Separates a read or write that failed from a row that is not there: a row not found passes here,
// and the caller tests the Read itself to refuse it in its own words.
void must(const db::Read& r, const std::string& what) {
  if (r.failed()) throw HostError(what + ": " + r.error);
}

// Takes off blanks and tabs at both ends and leaves those inside. Text of nothing else gives "",
// which needs its own return because there is no first character to cut from.
std::string trimmedText(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The cast to unsigned char is needed because std::tolower is undefined for a negative char, as a
// letter outside ASCII can be.
std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Fills up to a column's width but never cuts: longer text is kept whole and pushes the columns
// after it to the right.
std::string padded(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// An amount as typed ("187700", "1,250.50", "-1000" where negatives are taken): at most two
// places, and within what the field holds (`digits` in all).
Decimal amountOf(const std::string& text, int digits, int places, const std::string& what, bool negativeTaken = false) {
  // Commas are dropped wherever they stand, without a check of their grouping: "1,250.50" and
  // "12,50.50" both read as 1250.50.
  std::string plain;
  for (char c : trimmedText(text))
    if (c != ',') plain += c;
  const auto d = Decimal::parse(plain);
  // The first amount too large for the field: ten to the power of digits less places. With 15 and
  // 2 that is 10,000,000,000,000; with 15 and 4, as a unit price has, 100,000,000,000.
  Decimal limit(1);
  for (int i = 0; i < digits - places; ++i) limit *= Decimal(10);
  // The parse is tested first, since the other tests read its value. Rounding must leave the
  // amount as it is, so with two places 1.005 is refused while 1.500 passes as 1.50. The size is
  // tested without its sign, which keeps deductions within the same limit.
  if (!d || (*d < Decimal(0) && !negativeTaken) || d->rounded(places) != *d || d->abs() >= limit)
    throw HostError(what + " is an amount of at most " + std::to_string(digits - places) + " digits and " +
                    std::to_string(places) + " places" + (negativeTaken ? "" : ", not negative") + ": \"" + text + "\".");
  return *d;
}

// The picture gives a fixed width with blanks in front; trimming them lets the amount stand inside
// a sentence or be padded to a column.
std::string amountText(const Decimal& d) { return trimmedText(FORMAT(d, "@n-15.2")); }

// Takes the whole word in either case, with blanks around it ignored; "y", "1" or an empty text is
// refused rather than read as no.
bool yesNo(const std::string& text, const std::string& option) {
  const std::string t = lowered(trimmedText(text));
  if (t == "yes") return true;
  if (t == "no") return false;
  throw HostError(option + " takes yes or no: \"" + text + "\".");
}

// One of `names`, by its place in the list.
std::size_t choiceOf(const std::string& text, const std::vector<std::string>& names, const std::string& option) {
  // Just the typed text is lowered, so the names in a list passed here must be in lower case to be
  // found at all.
  const std::string t = lowered(trimmedText(text));
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == t) return i;
  // The refusal names the whole list of choices, separated by commas, so that the user need not
  // look them up.
  std::string known;
  for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
  throw HostError(option + " takes " + known + ": \"" + text + "\".");
}

// An empty text is taken as no date, 0, which is how a date on file is cleared; a text that is
// there but is no date is refused.
Date dateOf(const std::string& text, const std::string& option) {
  const std::string t = trimmedText(text);
  if (t.empty()) return Date(0);
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The extra %c catches anything after the day: "2024-05-01" fills three values and passes,
  // "2024-05-01x" fills four and is refused. Month and day may be one digit, as in "2024-5-1". A 0
  // from dateFromYmd also counts as no date.
  const Date date = std::sscanf(t.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3 ? dateFromYmd(y, m, d) : Date(0);
  if (date == 0) throw HostError(option + " takes a date as YYYY-MM-DD: \"" + text + "\".");
  return date;
}

// No date is shown as an empty text instead of a formatted 0.
std::string dateText(Date d) { return d ? FORMAT(static_cast<long>(d), "@d10-") : std::string(); }

// Gives the code in capitals, "tx" as "TX". An empty text passes and clears the state; two letters
// are checked by form alone, not against a list of states.
std::string stateOf(const std::string& text, const std::string& what) {
  std::string s = trimmedText(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!s.empty() && (s.size() != 2 || !std::isalpha(static_cast<unsigned char>(s[0])) ||
                     !std::isalpha(static_cast<unsigned char>(s[1]))))
    throw HostError(what + " is its two-letter code: \"" + text + "\".");
  return s;
}

// A customer by its number, as the customer list shows it; 0 none (only where none is allowed).
Long customerOf(const std::string& text, bool noneAllowed, const std::string& option) {
  // Empty text gives 0 where no customer is allowed; where one is required it falls through to the
  // refusal below.
  const std::string t = trimmedText(text);
  if (t.empty() && noneAllowed) return 0;
  // At most nine digits, so the largest number, 999999999, cannot overflow the conversion.
  // Anything else, a sign or a decimal point included, becomes 0 and is refused with the same
  // message as a typed 0.
  const bool digits = !t.empty() && t.size() <= 9 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  const Long id = digits ? static_cast<Long>(std::stol(t)) : 0;
  if (id <= 0) throw HostError(option + " takes a customer's number, as the Customer window lists it: \"" + text + "\".");
  // The number must belong to a customer on file, so a job is not given one that the forms could
  // not find.
  const db::Read r = db::exists(&ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; });
  must(r, "The customers cannot be read");
  if (!r) throw HostError("There is no customer " + t + " (" + option + "); add it in the Customer window first.");
  return id;
}

// The reverse of customerOf for display: 0 gives an empty text, and a number without its customer
// is still shown with a note, so that showing a job does not stop there.
std::string customerText(Long id) {
  if (id == 0) return {};
  ARCUST_Rec c;
  const db::Read r = db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = id; });
  // Appended piece by piece: g++ 12 takes the one-expression concatenation for overlapping copies.
  std::string text = std::to_string(id);
  if (r) {
    text.append(" ").append(c.CustomerName.clip());
  } else {
    text.append(" (not on file)");
  }
  return text;
}

// An income account of the ledger, or "" (the company's, or for a phase, the job's).
std::string incomeAccountOf(const std::string& text, const std::string& what) {
  // Declared for its field's type: the capacity of Account sets how long an account number may be.
  GLMASTER_Rec g;
  const std::string t = trimmedText(text);
  if (t.empty()) return {};
  const std::string account = storedKey(t, decltype(g.Account)::capacity, "An account number");
  const CompanyAccount use{"", what, nullptr, "I"};
  // A value returned here is the reason for the refusal and is thrown as the message; no value
  // means the account can be used.
  if (const auto why = ledgerAccountRefusal(account, use)) throw HostError(*why);
  return account;
}

// ---- the job's options ---------------------------------------------------------------------------

struct JobField {
  // How the option is shown: its name, the form of its value and what reads it. applyAll finds the
  // field by the name in here.
  JobOption shown;
  // Parses and checks the typed value and stores it in the record in memory; throws HostError if
  // the value is refused. It writes no row.
  std::function<void(JCHEADER_Rec&, const std::string&)> apply;
  // Gives the stored value back as text for showJob.
  std::function<std::string(const JCHEADER_Rec&)> show;
};

// N is deduced from the member pointer, so the length limit given to storedLine is the field's
// own. The lambdas copy the pointer and the wording because they live in the table long after this
// call returns.
template <std::size_t N>
JobField text(std::string_view option, Str<N> JCHEADER_Rec::*field, std::string what, std::string_view readBy) {
  return {{option, "TEXT", readBy},
          [field, what](JCHEADER_Rec& j, const std::string& v) { j.*field = storedLine(v, N, what); },
          [field](const JCHEADER_Rec& j) { return (j.*field).clip(); }};
}

// As text() above, but the value goes through stateOf: two letters in capitals, or empty.
template <std::size_t N>
JobField state(std::string_view option, Str<N> JCHEADER_Rec::*field, std::string what, std::string_view readBy) {
  return {{option, "XX", readBy},
          [field, what](JCHEADER_Rec& j, const std::string& v) { j.*field = stateOf(v, what); },
          [field](const JCHEADER_Rec& j) { return (j.*field).clip(); }};
}

// The lambda keeps `option` as a view, not a copy, so the text passed in must last as long as the
// table; a string literal does.
JobField flag(std::string_view option, Byte JCHEADER_Rec::*field, std::string_view readBy) {
  return {{option, "yes|no", readBy},
          [field, option](JCHEADER_Rec& j, const std::string& v) { j.*field = yesNo(v, std::string(option)) ? 1 : 0; },
          [field](const JCHEADER_Rec& j) { return std::string(j.*field ? "yes" : "no"); }};
}

// How a job is billed, by the letter the billing windows choose jobs by.
const std::vector<std::pair<std::string, std::string>> kBillingKinds = {
    {"progress", "P"}, {"draw", "A"}, {"unit-price", "U"}, {"time-and-material", "T"}, {"automatic", "B"}};

// Turns the stored letter back into the name the user types. A letter that has no name in the list
// is shown as it is, and a blank one as "none".
std::string billingName(const JCHEADER_Rec& j) {
  for (const auto& [name, letter] : kBillingKinds)
    if (j.BillingType.clip() == letter) return name;
  return j.BillingType.blank() ? "none" : j.BillingType.clip();
}

// The place in this list is the value stored in AIAPrintArchitect, so the order must not change
// and a new name goes at the end. "designed" is 2, the number checkJob tests for.
const std::vector<std::string> kCovers = {"standard", "adviser", "designed", "fill-in"};
// The place here is stored too, in AIAExtraColumns: "standard" is 0, "extra" 1 and "quantity" 2.
const std::vector<std::string> kSheets = {"standard", "extra", "quantity"};
// Runs in step with kPartyFlags below: the place of a name here picks its flag there, so a party
// is added to both at the same place.
const std::vector<std::string> kParties = {"owner", "architect", "contractor", "other1", "other2"};
// Pointers to members, so that --distribute can clear, set and read the flags by place instead of
// naming each one.
constexpr Byte JCHEADER_Rec::*kPartyFlags[] = {&JCHEADER_Rec::DistOwner, &JCHEADER_Rec::DistArchitect,
                                               &JCHEADER_Rec::DistContractor, &JCHEADER_Rec::DistOther1,
                                               &JCHEADER_Rec::DistOther2};

// Built on the first call and kept. Its order matters twice: applyAll applies options in it, and
// showJob prints them in it.
const std::vector<JobField>& jobFields() {
  static const std::vector<JobField> fields = {
      text("--name", &JCHEADER_Rec::JobName, "A job's name", "every job look-up and list, invoices, statements, the draw cover"),
      {{"--customer", "NUMBER", "the invoice, receipt and draw forms (the job's customer, the draw's owner)"},
       [](JCHEADER_Rec& j, const std::string& v) { j.CustomerID = customerOf(v, false, "--customer"); },
       [](const JCHEADER_Rec& j) { return customerText(j.CustomerID); }},
      {{"--customer2", "NUMBER", "the draw form (the second choice of owner; \"\" none)"},
       [](JCHEADER_Rec& j, const std::string& v) { j.CustomerID2 = customerOf(v, true, "--customer2"); },
       [](const JCHEADER_Rec& j) { return customerText(j.CustomerID2); }},
      text("--address", &JCHEADER_Rec::Address, "A job's address", "the invoice's ship-to, the draw cover's project block"),
      text("--address2", &JCHEADER_Rec::Address2, "A job's second address line", "the draw cover's project block"),
      text("--city", &JCHEADER_Rec::City, "A job's city", "the invoice's ship-to, the draw cover's project block"),
      state("--state", &JCHEADER_Rec::State, "A job's state", "the invoice's ship-to, the draw cover's project block"),
      text("--zip", &JCHEADER_Rec::Zip, "A job's ZIP code", "the invoice's ship-to, the draw cover's project block"),
      {{"--contract", "AMOUNT", "the progress billing form and its over-contract check, the job lists, the draw"},
       [](JCHEADER_Rec& j, const std::string& v) { j.CurrentContract = amountOf(v, 15, 2, "A job's contract"); },
       [](const JCHEADER_Rec& j) { return amountText(j.CurrentContract); }},
      {{"--original-contract", "AMOUNT", "the progress billing form, the printed billing"},
       [](JCHEADER_Rec& j, const std::string& v) { j.OriginalContract = amountOf(v, 15, 2, "A job's original contract"); },
       [](const JCHEADER_Rec& j) { return amountText(j.OriginalContract); }},
      {{"--billing", "progress|draw|unit-price|time-and-material|automatic",
        "the draw, unit-price, time-and-material and automatic billing lists and the draw reports"},
       [](JCHEADER_Rec& j, const std::string& v) {
         // choiceOf wants plain names, so the first halves of the pairs are copied out in the same
         // order. The place it returns then leads back to the letter: "draw" is at place 1, whose
         // letter is "A".
         std::vector<std::string> names;
         for (const auto& k : kBillingKinds) names.push_back(k.first);
         j.BillingType = kBillingKinds[choiceOf(v, names, "--billing")].second;
       },
       billingName},
      {{"--retention", "PERCENT", "the progress billing form (its retention rate), the draw's phases from change orders"},
       [](JCHEADER_Rec& j, const std::string& v) { j.DefaultAIARetainage = percentRate(v, "A job's retention rate"); },
       [](const JCHEADER_Rec& j) { return percentText(j.DefaultAIARetainage); }},
      flag("--active", &JCHEADER_Rec::Active, "every job look-up, the billing lists (an inactive job is refused or hidden)"),
      flag("--closed", &JCHEADER_Rec::Closed, "every job look-up, the billing lists (a closed job is refused or hidden)"),
      text("--salesperson", &JCHEADER_Rec::Salesman, "A job's salesperson", "the invoice form (its sales rep)"),
      {{"--income-account", "ACCOUNT", "invoices, progress billings, draws and miscellaneous receipts of the job"},
       [](JCHEADER_Rec& j, const std::string& v) { j.IncomeControl = incomeAccountOf(v, "job's income account"); },
       [](const JCHEADER_Rec& j) { return j.IncomeControl.clip(); }},
      {{"--tax-code", "CODE", "the invoice form (the job's tax code)"},
       [](JCHEADER_Rec& j, const std::string& v) {
         // An empty value takes the tax code off the job; any other must be on file as a tax code
         // before it is stored.
         const std::string t = trimmedText(v);
         if (t.empty()) {
           j.TaxCode = "";
           return;
         }
         // The lookup and the stored value both use the key form that storedKey returns, so what
         // was found is what the job holds.
         const std::string code = storedKey(t, decltype(j.TaxCode)::capacity, "A tax code");
         const db::Read r = db::exists(&ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& k) { k.TaxCode = code; });
         must(r, "The tax codes cannot be read");
         if (!r) throw HostError("There is no tax code " + code + "; add it with `corvane taxcode add`.");
         j.TaxCode = code;
       },
       [](const JCHEADER_Rec& j) { return j.TaxCode.clip(); }},
      text("--po", &JCHEADER_Rec::DefaultPONumber, "A job's purchase order number", "the invoice and progress billing forms"),
      text("--building", &JCHEADER_Rec::BuildingDescription, "A job's building description", "the draw cover (\"Contract For:\")"),
      text("--architect", &JCHEADER_Rec::ArchitectName, "An architect's name", "the draw cover"),
      text("--architect-address", &JCHEADER_Rec::ArchitectAddress, "An architect's address", "the draw cover"),
      text("--architect-address2", &JCHEADER_Rec::ArchitectAddress2, "An architect's second address line", "the draw cover"),
      text("--architect-city", &JCHEADER_Rec::ArchitectCity, "An architect's city", "the draw cover"),
      state("--architect-state", &JCHEADER_Rec::ArchitectState, "An architect's state", "the draw cover"),
      text("--architect-zip", &JCHEADER_Rec::ArchitectZip, "An architect's ZIP code", "the draw cover"),
      text("--architect-project", &JCHEADER_Rec::ArchitectJobNo, "The architect's project number", "the draw cover (\"Project No.\")"),
      {{"--contract-date", "YYYY-MM-DD", "the draw cover (the contract date)"},
       [](JCHEADER_Rec& j, const std::string& v) { j.ArchitectContractDate = dateOf(v, "--contract-date"); },
       [](const JCHEADER_Rec& j) { return dateText(j.ArchitectContractDate); }},
      text("--construction-manager", &JCHEADER_Rec::GeneralContractorName, "A construction manager's name",
           "the draw cover of the adviser edition"),
      {{"--application", "NUMBER", "the draw form and its prints (the next application's number)"},
       [](JCHEADER_Rec& j, const std::string& v) {
         const std::string t = trimmedText(v);
         // Six digits at most keep the number within the 1 to 999999 that the message names, and
         // well within what std::stol takes.
         const bool digits = !t.empty() && t.size() <= 6 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
         if (!digits || std::stol(t) < 1) throw HostError("--application takes an application number from 1 to 999999: \"" + v + "\".");
         // The number is kept as text, so it is converted there and back to drop leading zeros:
         // "007" is stored as "7".
         j.AppNo = std::to_string(std::stol(t));
       },
       [](const JCHEADER_Rec& j) { return j.AppNo.blank() ? std::string("1") : j.AppNo.clip(); }},
      {{"--distribute", "LIST", "the draw cover (\"Distribution To:\": owner, architect, contractor, other1, other2 or none)"},
       [](JCHEADER_Rec& j, const std::string& v) {
         // Cleared first because the list replaces what the job had: "architect" given to a job
         // that had "owner,contractor" leaves the architect alone.
         for (auto f : kPartyFlags) j.*f = 0;
         // "none" counts only as the whole value. In a list, as in "none,owner", it reaches
         // choiceOf and is refused as an unknown party.
         if (lowered(trimmedText(v)) == "none") return;
         std::size_t start = 0;
         // Walks the list from comma to comma. For "owner, other1" the first piece ends at 5, the
         // next starts at 6 and is trimmed to "other1", and with no comma left the loop ends.
         while (start <= v.size()) {
           const std::size_t comma = v.find(',', start);
           const std::string name = trimmedText(v.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
           // Empty pieces are passed over, so a trailing or doubled comma does no harm, and an
           // empty value leaves no party marked.
           if (!name.empty()) j.*kPartyFlags[choiceOf(name, kParties, "--distribute")] = 1;
           if (comma == std::string::npos) break;
           start = comma + 1;
         }
       },
       [](const JCHEADER_Rec& j) {
         // Joined without blanks, in the order of kParties and not as typed; the result can be
         // given to --distribute again.
         std::string out;
         for (std::size_t i = 0; i < kParties.size(); ++i)
           if (j.*kPartyFlags[i]) out += (out.empty() ? "" : ",") + kParties[i];
         return out.empty() ? std::string("none") : out;
       }},
      text("--other1", &JCHEADER_Rec::DistOther1Desc, "The first other party", "the draw cover (\"Distribution To:\")"),
      text("--other2", &JCHEADER_Rec::DistOther2Desc, "The second other party", "the draw cover (\"Distribution To:\")"),
      text("--notary-state", &JCHEADER_Rec::AIAState, "The notary's state", "the draw cover's notary block"),
      text("--notary-county", &JCHEADER_Rec::AIACounty, "The notary's county", "the draw cover's notary block"),
      {{"--owner", "1|2", "the draw form and cover (which customer is the owner)"},
       [](JCHEADER_Rec& j, const std::string& v) {
         // The first customer is stored as 0 and the second as 2, not as the place in the list.
         // Showing the value and checkJob both treat anything but 0 as the second customer.
         j.AIAOwner = static_cast<Byte>(choiceOf(v, {"1", "2"}, "--owner") == 0 ? 0 : 2);
       },
       [](const JCHEADER_Rec& j) { return std::string(j.AIAOwner ? "2" : "1"); }},
      {{"--cover", "standard|adviser|designed|fill-in", "the draw form's cover print"},
       [](JCHEADER_Rec& j, const std::string& v) { j.AIAPrintArchitect = static_cast<Byte>(choiceOf(v, kCovers, "--cover")); },
       [](const JCHEADER_Rec& j) { return std::size_t{j.AIAPrintArchitect} < kCovers.size() ? kCovers[j.AIAPrintArchitect] : std::string("?"); }},
      text("--cover-form", &JCHEADER_Rec::ZazaDivovAIACover, "A cover's designed form", "the designed draw cover (--cover designed)"),
      {{"--sheet", "standard|extra|quantity", "the continuation sheet's layout"},
       [](JCHEADER_Rec& j, const std::string& v) { j.AIAExtraColumns = static_cast<Byte>(choiceOf(v, kSheets, "--sheet")); },
       [](const JCHEADER_Rec& j) { return std::size_t{j.AIAExtraColumns} < kSheets.size() ? kSheets[j.AIAExtraColumns] : std::string("?"); }},
      flag("--change-order-columns", &JCHEADER_Rec::AIAChangeOrderColumns,
           "the draw form and continuation sheet (change orders inside the phases)"),
      flag("--bars", &JCHEADER_Rec::AIAReadabilityBars, "the continuation sheet (every other line shaded)"),
  };
  return fields;
}

// ---- the phases' options --------------------------------------------------------------------------

struct PhaseField {
  // Same use as in JobField: name, form of the value and readers, with the name as the key for
  // applyAll.
  JobOption shown;
  // Stores into the phase in memory. There is no function for showing beside it, because
  // listPhases lays out a phase's line itself.
  std::function<void(JCPHASE_Rec&, const std::string&)> apply;
};

// These entries store values one by one and do not work out quantity times price. addPhase and
// setPhase do that after applyAll, when both values are known.
const std::vector<PhaseField>& phaseFields() {
  static const std::vector<PhaseField> fields = {
      {{"--description", "TEXT", "the draw form, the continuation sheet, the unit-price billing, the phase reports"},
       [](JCPHASE_Rec& p, const std::string& v) {
         // The limit comes from the field's own type, so it follows the record if the field's
         // length changes.
         p.Description = storedLine(v, decltype(p.Description)::capacity, "A phase's description");
       }},
      {{"--contract", "AMOUNT", "the scheduled value: the draw form, the continuation sheet, the phase reports"},
       [](JCPHASE_Rec& p, const std::string& v) {
         // The amount typed is the whole scheduled value, change orders included. With 2,000 of
         // change orders in the phase, a --contract of 12,000 leaves an original amount of 10,000.
         p.ContractAmount = amountOf(v, 15, 2, "A phase's contract amount");
         // What change orders carried into the phase added stays theirs.
         p.OriginalContractAmount = Decimal(p.ContractAmount) - Decimal(p.ChangeOrderAmount);
       }},
      {{"--unit", "TEXT", "the unit-price billing and the quantity continuation sheet"},
       [](JCPHASE_Rec& p, const std::string& v) { p.UnitName = storedLine(v, decltype(p.UnitName)::capacity, "A phase's unit"); }},
      {{"--unit-price", "AMOUNT", "the unit-price billing, the draw's phase form (quantity times price)"},
       [](JCPHASE_Rec& p, const std::string& v) { p.UnitPrice = amountOf(v, 15, 4, "A phase's unit price"); }},
      {{"--quantity", "AMOUNT", "the unit-price billing (the estimated quantity)"},
       [](JCPHASE_Rec& p, const std::string& v) { p.EstimatedQuantity = amountOf(v, 15, 2, "A phase's estimated quantity"); }},
      {{"--retention", "PERCENT", "the draw form (the phase's retainage rate; the job's --retention unless given)"},
       [](JCPHASE_Rec& p, const std::string& v) { p.AIARetainage = percentRate(v, "A phase's retention rate"); }},
      {{"--income-account", "ACCOUNT", "the draw's progress billing (the phase's line; \"\" the job's)"},
       [](JCPHASE_Rec& p, const std::string& v) { p.IncomeAccount = incomeAccountOf(v, "phase's income account"); }},
  };
  return fields;
}

// The options given, applied in the order of the table; an unknown one is refused.
template <class Row, class Fields>
void applyAll(Row& row, const std::map<std::string, std::string>& values, const Fields& fields) {
  // All names are looked up before a value is applied, so an unknown option is refused while the
  // record is still untouched.
  for (const auto& [option, value] : values) {
    const auto f = std::find_if(fields.begin(), fields.end(), [&](const auto& x) { return x.shown.option == option; });
    if (f == fields.end()) throw HostError("There is no option " + option + " here.");
  }
  // Goes by the table because the map is sorted by name. A value refused midway leaves the earlier
  // ones in `row`, so callers pass a record in memory and write it only after this returns.
  for (const auto& f : fields)
    if (const auto v = values.find(std::string(f.shown.option)); v != values.end()) f.apply(row, v->second);
}

// Brings a typed job id to the form in which it is stored. The commands pass their job id through
// here before reading or writing, so one typing of an id finds what another stored. The record is
// declared for the length of its field.
std::string jobKey(const std::string& id) {
  JCHEADER_Rec j;
  return storedKey(id, decltype(j.JobID)::capacity, "A job id");
}

// Fills `j` and returns true if the job is on file, false if it is not; a read that failed throws,
// so false can be relied on to mean no such job.
bool readJob(JCHEADER_Rec& j, const std::string& id) {
  const db::Read r = db::find(j, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = id; });
  must(r, "The jobs cannot be read");
  return static_cast<bool>(r);
}

// Looks at the finished record rather than the options given, so a rule that joins two options can
// be met by one typed now and one already on file: --cover designed passes alone if the job has
// its form.
void checkJob(const JCHEADER_Rec& j) {
  if (j.JobName.blank()) throw HostError("A job's name cannot be blank (--name).");
  if (j.CustomerID == 0) throw HostError("A job needs its customer (--customer), the customer's number in the Customer window.");
  // 2 is the place of "designed" in kCovers.
  if (j.AIAPrintArchitect == 2 && j.ZazaDivovAIACover.blank())
    throw HostError("A designed draw cover (--cover designed) needs its form (--cover-form).");
  // The owner of the draw would otherwise be a customer number of 0. Clearing --customer2 on a job
  // that still has --owner 2 is stopped here as well.
  if (j.AIAOwner != 0 && j.CustomerID2 == 0)
    throw HostError("The second customer is the draw's owner (--owner 2): name it with --customer2.");
}

// The tables a writing command opens: those it writes to, and also those the checks of its options
// consult, such as customers and tax codes.
const std::vector<db::File>& jobTables() {
  static const std::vector<db::File> files{JCHEADER, JCPHASE, FILES::JCCOH, ARCUST, ARTCODE, GLMASTER};
  return files;
}

// Text that is not one to six digits becomes 0 and is refused along with a typed 0. Leading zeros
// are dropped by the conversion, so "007" is phase 7.
Long phaseNumberOf(const std::string& text) {
  const std::string t = trimmedText(text);
  const bool digits = !t.empty() && t.size() <= 6 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  const Long n = digits ? static_cast<Long>(std::stol(t)) : 0;
  if (n < 1) throw HostError("A phase number is a number from 1 to 999999: \"" + text + "\".");
  return n;
}

// The key starts the read at the job and the condition keeps out rows of another. `job` must be in
// the form jobKey gives, since it is compared exactly with the stored id.
std::vector<JCPHASE_Rec> phasesOf(const std::string& job) {
  std::vector<JCPHASE_Rec> out;
  must(db::collect(out, &JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = job; },
                   [&](const JCPHASE_Rec& p) { return p.JobID.clip() == job; }),
       "The phases cannot be read");
  return out;
}

// The estimated quantity at the unit price, as a scheduled value holds it.
Decimal pricedAmount(const JCPHASE_Rec& p) {
  // Two places in the quantity and four in the price can give six in the product, hence the
  // rounding: 12.50 at 3.3333 is 41.66625 and becomes 41.67.
  const Decimal amount = (Decimal(p.EstimatedQuantity) * Decimal(p.UnitPrice)).rounded(2);
  // The same limit amountOf sets for a contract amount. Two factors that each fit can still pass
  // it: 10,000,000 at 1,000,000 comes to exactly this and is refused.
  if (amount >= Decimal::fromText("10000000000000"))
    throw HostError("A phase's quantity at its unit price comes to more than a contract amount holds.");
  return amount;
}

// Also stops an empty --description on a phase that had one, since it looks at the record after
// the options are applied.
void checkPhase(const JCPHASE_Rec& p) {
  if (p.Description.blank()) throw HostError("A phase's description cannot be blank (--description).");
}

// A phase priced by the unit bills its quantity at its unit price, and the continuation sheet
// and the unit-price billing show both beside its contract amount: a contract amount given with
// a unit price that says otherwise would leave two scheduled values, so it is refused rather
// than either kept in silence. Change orders carried into the phase stay on top of it.
void checkPricedContract(const JCPHASE_Rec& p) {
  // A unit price of 0 means a phase priced as a whole, for which any contract amount will do,
  // whatever its quantity.
  if (Decimal(p.UnitPrice) == Decimal(0)) return;
  const Decimal priced = pricedAmount(p);
  // The original amount is compared, not the contract amount, to leave change orders out. For 100
  // at 25.50 with 500 of change orders, a --contract of 3,050 leaves 2,550 and passes; 2,550
  // leaves 2,050 and is refused.
  if (Decimal(p.OriginalContractAmount) == priced) return;
  throw HostError("A phase priced by the unit has its quantity at its unit price as its contract amount: " +
                  amountText(p.EstimatedQuantity) + " at " + trimmedText(FORMAT(Decimal(p.UnitPrice), "@n-15.4")) +
                  " comes to " + amountText(priced) + ", not " + amountText(p.OriginalContractAmount) +
                  ". Give --contract, or --quantity and --unit-price (--unit-price 0 for a phase priced as a whole).");
}

// What a table of fields offers, as the usage and `job options` show it.
template <class Fields>
std::vector<JobOption> shownOf(const Fields& fields) {
  // Copies out the part of each field meant for display, in table order, without the functions
  // that change records.
  std::vector<JobOption> all;
  for (const auto& f : fields) all.push_back(f.shown);
  return all;
}

// ---- change orders ---------------------------------------------------------------------------------

constexpr const char* kApproved = "Approved";

// One option of a change order; as for phases, there is no function for showing, and
// listChangeOrders lays out the line.
struct ChangeOrderField {
  JobOption shown;
  std::function<void(JCCOH_Rec&, const std::string&)> apply;
};

// --approved sets the status and leaves the date alone. The add and set commands fill in a missing
// date after the whole table has been applied, so a --date given with it is kept.
const std::vector<ChangeOrderField>& changeOrderFields() {
  static const std::vector<ChangeOrderField> fields = {
      {{"--description", "TEXT", "the draw form's \"Add Change Orders\" (the new phase's description, its first 30 characters)"},
       [](JCCOH_Rec& c, const std::string& v) {
         c.Description = storedLine(v, decltype(c.Description)::capacity, "A change order's description");
       }},
      // A negative amount is a deduction from the contract: the draw cover counts it in its
      // "Deductions" column.
      {{"--amount", "AMOUNT",
        "the draw form's \"Add Change Orders\" (the new phase's scheduled value; a negative amount is a deduction, "
        "counted in the draw cover's \"Deductions\")"},
       [](JCCOH_Rec& c, const std::string& v) { c.ApprovedAmt = amountOf(v, 15, 2, "A change order's amount", true); }},
      {{"--approved", "yes|no", "the draw form's \"Add Change Orders\" (only approved change orders)"},
       [](JCCOH_Rec& c, const std::string& v) { c.Status = yesNo(v, "--approved") ? kApproved : "Pending"; }},
      {{"--date", "YYYY-MM-DD", "the draw cover's change order summary (the date approved)"},
       [](JCCOH_Rec& c, const std::string& v) { c.ApprovedDate = dateOf(v, "--date"); }},
  };
  return fields;
}

// Compares the exact text, capital included; any other status counts as not approved and adds
// nothing to the contract.
bool approved(const JCCOH_Rec& c) { return c.Status.clip() == kApproved; }

// The job's contract with the change order's approval: what an approved change order adds.
void keepContract(const std::string& job, const JCCOH_Rec& before, const JCCOH_Rec& after) {
  // What the order counts for afterwards less what it counted for before. Pending to approved at
  // 5,000 gives 5,000; approved and raised from 5,000 to 7,000 gives 2,000; approval withdrawn
  // from 5,000 gives -5,000. An approved deduction of -1,000 lowers the contract by 1,000.
  const Decimal change = (approved(after) ? Decimal(after.ApprovedAmt) : Decimal(0)) -
                         (approved(before) ? Decimal(before.ApprovedAmt) : Decimal(0));
  // An order that stays pending, or a change to its description alone, leaves the job's row
  // unwritten.
  if (change.isZero()) return;
  // The difference is added to the contract in the row being updated, so the caller need not hold
  // or pass the job. The original contract is not touched.
  const db::Read r = db::update(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = job; }, [&](JCHEADER_Rec& j) {
    j.CurrentContract = Decimal(j.CurrentContract) + change;
    return true;
  });
  must(r, "The contract of the job " + job + " cannot be saved");
}

// Finds an order by job and id together, so two jobs may use the same change order id. No value
// means it is not there; a failed read throws.
std::optional<JCCOH_Rec> changeOrderOf(const std::string& job, const std::string& id) {
  JCCOH_Rec c;
  const db::Read r = db::find(c, &JCCOH_Rec::KEYJOBCHANGEORDER, [&](JCCOH_Rec& k) {
    k.JobID = job;
    k.ChangeOrderID = id;
  });
  must(r, "The change orders cannot be read");
  return r ? std::optional<JCCOH_Rec>(c) : std::nullopt;
}

}  // namespace

// Built from the field table on the first call, so the options shown and those accepted cannot
// drift apart.
const std::vector<JobOption>& changeOrderOptions() {
  static const std::vector<JobOption> options = shownOf(changeOrderFields());
  return options;
}

// Adds an order as pending unless the options approve it. An order approved from the start raises
// or lowers the job's contract ahead of the same commit that adds it.
void addChangeOrder(const ChangeOrderChange& change) {
  const std::string job = jobKey(change.job);
  JCCOH_Rec c;
  const std::string id = storedKey(change.id, decltype(c.ChangeOrderID)::capacity, "A change order id");
  // Tests just that the options were given; whether the description is blank is seen after they
  // are applied.
  for (const char* needed : {"--description", "--amount"})
    if (!change.values.count(needed)) throw HostError(std::string("A new change order needs ") + needed + ".");
  CommandTables w(jobTables());
  JCHEADER_Rec j;
  if (!readJob(j, job)) throw HostError("There is no job " + job + "; add it with `corvane job add`.");
  // The id must be new within this job, or later lookups by job and id could not tell the two
  // orders apart.
  if (changeOrderOf(job, id))
    throw HostError("The job " + job + " has a change order " + id + " already; change it with `corvane job changeorder set`.");
  // Emptied before the defaults go in, and the defaults go in before applyAll, so that an option
  // given replaces its default: --approved yes overwrites "Pending".
  CLEAR(c);
  c.JobID = job;
  c.ChangeOrderID = id;
  c.Status = "Pending";
  c.OriginationDate = TODAY();
  applyAll(c, change.values, changeOrderFields());
  if (c.Description.blank()) throw HostError("A change order's description cannot be blank (--description).");
  // An approved order without a date gets today's, for the draw cover's summary of change orders.
  // A pending one stays undated.
  if (approved(c) && c.ApprovedDate == 0) c.ApprovedDate = TODAY();
  // An empty record stands for the order before it existed: its status is not "Approved", so it
  // counts for 0 and keepContract adds the full approved amount.
  JCCOH_Rec none;
  CLEAR(none);
  keepContract(job, none, c);
  must(db::add(c), "The change order " + id + " of the job " + job + " cannot be added");
  w.commit();
}

// Changes the fields whose options are given and carries the difference in approved amount to the
// job's contract. Needs the order as it was and as it becomes, so both are kept until the end.
void setChangeOrder(const ChangeOrderChange& change) {
  const std::string job = jobKey(change.job);
  JCCOH_Rec probe;
  const std::string id = storedKey(change.id, decltype(probe.ChangeOrderID)::capacity, "A change order id");
  CommandTables w(jobTables());
  const std::optional<JCCOH_Rec> before = changeOrderOf(job, id);
  if (!before) throw HostError("The job " + job + " has no change order " + id + "; add it with `corvane job changeorder add`.");
  // A copy, so `before` stays as it is on file for the draw check, the date and the contract's
  // difference.
  JCCOH_Rec c = *before;
  applyAll(c, change.values, changeOrderFields());
  if (c.Description.blank()) throw HostError("A change order's description cannot be blank (--description).");
  // Its phase holds what it brought into the draw.
  if (before->InDraw && (!approved(c) || Decimal(c.ApprovedAmt) != Decimal(before->ApprovedAmt)))
    throw HostError("The change order " + id + " is in the draw already: its approval and amount stay as they are.");
  // Dates the order only when it passes from pending to approved. Clearing the date of one
  // approved earlier leaves it without a date.
  if (approved(c) && !approved(*before) && c.ApprovedDate == 0) c.ApprovedDate = TODAY();
  // Must be given the record as read and not the changed one twice, or the difference would come
  // to 0 and the contract would stay behind.
  keepContract(job, *before, c);
  const Long coid = c.COID;
  // Finds the row by its own number, COID, and replaces it whole. Since `c` started as a copy of
  // that row, fields that no option names keep the values they were read with.
  must(db::update(&JCCOH_Rec::KEYCOID, [&](JCCOH_Rec& k) { k.COID = coid; }, [&](JCCOH_Rec& row) {
         row = c;
         return true;
       }),
       "The change order " + id + " of the job " + job + " cannot be saved");
  w.commit();
}

// One line for each order of the job, none if it has none.
std::vector<std::string> listChangeOrders(const std::string& jobText) {
  const std::string job = jobKey(jobText);
  JCHEADER_Rec j;
  // Without this an unknown job would give an empty list and look like a job without change
  // orders.
  if (!readJob(j, job)) throw HostError("There is no job " + job + "; add it with `corvane job add`.");
  std::vector<JCCOH_Rec> orders;
  must(db::collect(orders, &JCCOH_Rec::KEYJOBID, [&](JCCOH_Rec& k) { k.JobID = job; },
                   [&](const JCCOH_Rec& c) { return c.JobID.clip() == job; }),
       "The change orders cannot be read");
  std::vector<std::string> lines;
  // Widths leave a gap after the longest usual text: "Approved, in the draw" is 21 characters in a
  // column of 23. A missing date still fills its column, which keeps the descriptions in line.
  for (const JCCOH_Rec& c : orders)
    lines.push_back(padded(c.ChangeOrderID.clip(), 11) + padded(c.Status.clip() + (c.InDraw ? ", in the draw" : ""), 23) +
                    padded(trimmedText(amountText(c.ApprovedAmt)), 15) + padded(dateText(c.ApprovedDate), 12) +
                    c.Description.clip());
  return lines;
}

// Taken from the same table that addJob and setJob apply, so a field added there is shown without
// a change here.
const std::vector<JobOption>& jobOptions() {
  static const std::vector<JobOption> options = shownOf(jobFields());
  return options;
}

const std::vector<JobOption>& phaseOptions() {
  static const std::vector<JobOption> options = shownOf(phaseFields());
  return options;
}

// Needs a name, a customer and a way of billing; other fields start empty unless set below. The
// contract may be left out and is then 0.
void addJob(const JobChange& change) {
  const std::string id = jobKey(change.id);
  for (const char* needed : {"--name", "--customer", "--billing"})
    if (!change.values.count(needed)) throw HostError(std::string("A new job needs ") + needed + ".");
  CommandTables w(jobTables());
  JCHEADER_Rec j;
  // readJob fills `j` if the id is taken, but then the command stops, so the record below starts
  // from nothing on file.
  if (readJob(j, id)) throw HostError("The job " + id + " is already on file; change it with `corvane job set`.");
  CLEAR(j);
  // Defaults stand before applyAll so that options win: --active no adds an inactive job.
  j.JobID = id;
  j.Active = 1;
  j.CreationDate = TODAY();
  applyAll(j, change.values, jobFields());
  // A new job's original contract is its contract, unless given apart.
  if (!change.values.count("--original-contract")) j.OriginalContract = Decimal(j.CurrentContract);
  // Last before the write, because it judges the options together and not one at a time.
  checkJob(j);
  must(db::add(j), "The job " + id + " cannot be added");
  w.commit();
}

// Changes the fields whose options are given; the job's id is not among them.
void setJob(const JobChange& change) {
  const std::string id = jobKey(change.id);
  CommandTables w(jobTables());
  JCHEADER_Rec j;
  if (!readJob(j, id)) throw HostError("There is no job " + id + "; add it with `corvane job add`.");
  // Unlike addJob, a --contract given alone here changes the current contract and leaves the
  // original one as it was.
  applyAll(j, change.values, jobFields());
  checkJob(j);
  const JCHEADER_Rec changed = j;
  // Replaces the whole row with the record read and changed above, so fields without an option are
  // written back as they were read.
  const db::Read r = db::update(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = id; }, [&](JCHEADER_Rec& row) {
    row = changed;
    return true;
  });
  must(r, "The job " + id + " cannot be saved");
  w.commit();
}

// Lists the jobs in the order of their ids, with a line for each whether active or not.
std::vector<std::string> listJobs() {
  std::vector<JCHEADER_Rec> jobs;
  must(db::forAll(&JCHEADER_Rec::KEYJOBID, [&](const JCHEADER_Rec& j) { jobs.push_back(j); }), "The jobs cannot be read");
  std::vector<std::string> lines;
  for (const JCHEADER_Rec& j : jobs) {
    // Closed is tested first: a closed job whose active flag is still set shows as "closed".
    const std::string state = j.Closed ? "closed" : j.Active ? "active" : "inactive";
    lines.push_back(padded(j.JobID.clip(), 11) + padded(billingName(j), 19) + padded("customer " + std::to_string(j.CustomerID), 14) +
                    padded(trimmedText(amountText(j.CurrentContract)), 15) + padded(percentText(j.DefaultAIARetainage), 9) +
                    padded(state, 9) + j.JobName.clip());
  }
  return lines;
}

// Shows a value for each job option, then the phases. An option with no value still gets its line,
// so the user sees what can be set.
std::vector<std::string> showJob(const std::string& idText) {
  const std::string id = jobKey(idText);
  JCHEADER_Rec j;
  if (!readJob(j, id)) throw HostError("There is no job " + id + "; add it with `corvane job add`.");
  std::vector<std::string> lines{"job " + id};
  // Walks the table that also takes the options, so the names printed are the ones `corvane job
  // set` accepts.
  for (const JobField& f : jobFields()) {
    const std::string v = f.show(j);
    lines.push_back("  " + padded(std::string(f.shown.option), 24) + v);
  }
  // listPhases reads the job again by itself; its closing line with the sum comes along, indented
  // like the rest.
  for (const std::string& l : listPhases(id)) lines.push_back("  " + l);
  return lines;
}

// Adds a phase at the end of its job. The scheduled value comes either from --contract or from
// quantity times unit price; if both are given they must agree.
void addPhase(const PhaseChange& change) {
  const std::string job = jobKey(change.job);
  const Long number = phaseNumberOf(change.number);
  if (!change.values.count("--description")) throw HostError("A new phase needs its --description.");
  // Both are needed to work out an amount; a quantity or a unit price alone still requires
  // --contract.
  const bool priced = change.values.count("--quantity") && change.values.count("--unit-price");
  if (!change.values.count("--contract") && !priced)
    throw HostError("A new phase needs its contract amount (--contract), or its --quantity and --unit-price.");
  CommandTables w(jobTables());
  JCHEADER_Rec j;
  if (!readJob(j, job)) throw HostError("There is no job " + job + "; add it with `corvane job add`.");
  const std::vector<JCPHASE_Rec> phases = phasesOf(job);
  UShort sort = 0;
  // One pass does two things: it refuses a number already used in the job and finds the highest
  // sort place.
  for (const JCPHASE_Rec& p : phases) {
    if (p.PhaseNumber == number)
      throw HostError("The job " + job + " has a phase " + std::to_string(number) + " already; change it with `corvane job phase set`.");
    sort = std::max(sort, p.SortID);
  }
  // The sort place is an unsigned 16-bit number; one more than 65535 would wrap to 0 and put the
  // new phase first.
  if (sort == 65535) throw HostError("The job " + job + " holds as many phases as it can.");
  JCPHASE_Rec p;
  CLEAR(p);
  p.JobID = job;
  p.PhaseNumber = number;
  // The short number has 16 bits and cannot hold each phase number allowed: 1200 is stored as
  // 1200, but 70000 as 0 rather than as a cut-off, wrong number.
  p.ShortPhaseNumber = static_cast<UShort>(number <= 65535 ? number : 0);
  // One past the highest in use, so the phase goes last whatever its number: after places 1, 2 and
  // 7 it gets 8, and the first phase of a job gets 1.
  p.SortID = static_cast<UShort>(sort + 1);
  // The job's retention rate is the default; it is set before the options are applied so that
  // --retention replaces it.
  p.AIARetainage = j.DefaultAIARetainage;
  applyAll(p, change.values, phaseFields());
  // Priced by the unit: the scheduled value is the estimated quantity at the unit price.
  if (!change.values.count("--contract")) {
    // A new phase carries no change orders yet, so the contract amount and the original amount are
    // the same.
    p.ContractAmount = pricedAmount(p);
    p.OriginalContractAmount = Decimal(p.ContractAmount);
  } else {
    // With a unit price but no quantity, the priced amount is 0, so --contract 500 --unit-price 5
    // is refused; with --quantity 100 added it comes to 500 and passes.
    checkPricedContract(p);
  }
  checkPhase(p);
  must(db::add(p), "The phase " + std::to_string(number) + " of the job " + job + " cannot be added");
  w.commit();
}

// Changes the phase's fields whose options are given and keeps its scheduled value in step with a
// new quantity or price. Its number and place in the order stay.
void setPhase(const PhaseChange& change) {
  const std::string job = jobKey(change.job);
  const Long number = phaseNumberOf(change.number);
  CommandTables w(jobTables());
  JCHEADER_Rec j;
  if (!readJob(j, job)) throw HostError("There is no job " + job + "; add it with `corvane job add`.");
  std::optional<JCPHASE_Rec> found;
  for (const JCPHASE_Rec& p : phasesOf(job))
    if (p.PhaseNumber == number) found = p;
  if (!found) throw HostError("The job " + job + " has no phase " + std::to_string(number) + "; add it with `corvane job phase add`.");
  JCPHASE_Rec p = *found;
  applyAll(p, change.values, phaseFields());
  // Either one is enough here, since the other is already on file: a new quantity is priced at the
  // stored unit price.
  const bool repriced = change.values.count("--quantity") || change.values.count("--unit-price");
  // An amount typed with --contract is not overwritten but checked below. With the unit price set
  // to 0 nothing is worked out, and the contract amount stays as it was.
  if (repriced && !change.values.count("--contract") && Decimal(p.UnitPrice) != Decimal(0)) {
    // Change orders are added on top of the new price: 100 at 25.50 with 500 of change orders
    // gives a contract amount of 3,050 and an original amount of 2,550.
    p.ContractAmount = pricedAmount(p) + Decimal(p.ChangeOrderAmount);
    p.OriginalContractAmount = Decimal(p.ContractAmount) - Decimal(p.ChangeOrderAmount);
  }
  // Tested only when an amount was typed, so a change of description or unit is not refused over
  // amounts already on file.
  if (change.values.count("--contract")) checkPricedContract(p);
  checkPhase(p);
  // The row is found by its record number, which names this one phase without going through job
  // and phase number.
  const Long record = p.RecordID;
  const db::Read r = db::update(&JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = record; }, [&](JCPHASE_Rec& row) {
    row = p;
    return true;
  });
  must(r, "The phase " + std::to_string(number) + " of the job " + job + " cannot be saved");
  w.commit();
}

// A line for each phase and then the sum; a job without phases gives just the closing line.
std::vector<std::string> listPhases(const std::string& jobText) {
  const std::string job = jobKey(jobText);
  JCHEADER_Rec j;
  if (!readJob(j, job)) throw HostError("There is no job " + job + "; add it with `corvane job add`.");
  std::vector<std::string> lines;
  Decimal total;
  for (const JCPHASE_Rec& p : phasesOf(job)) {
    std::string line = padded("phase " + std::to_string(p.PhaseNumber), 13) + padded(p.Description.clip(), 31) +
                       padded(trimmedText(amountText(p.ContractAmount)), 15) + padded(percentText(p.AIARetainage), 9);
    // Quantity and price are shown only for a phase that has a unit or a unit price, so one priced
    // as a whole gets a shorter line.
    if (!p.UnitName.blank() || Decimal(p.UnitPrice) != Decimal(0))
      line += trimmedText(FORMAT(Decimal(p.EstimatedQuantity), "@n-15.2")) + " " + p.UnitName.clip() + " at " +
              trimmedText(FORMAT(Decimal(p.UnitPrice), "@n-15.4")) + "  ";
    if (!p.IncomeAccount.blank()) line += "income " + p.IncomeAccount.clip();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    // Adds up contract amounts with change orders included, which makes the sum comparable with
    // the job's current contract.
    total += Decimal(p.ContractAmount);
  }
  // Puts the two amounts side by side for the reader. A difference is not refused here, so phases
  // can be entered one at a time until they add up.
  lines.push_back("the phases add up to " + trimmedText(amountText(total)) + "; the job's contract is " +
                  trimmedText(amountText(j.CurrentContract)));
  return lines;
}

}  // namespace crv::host
