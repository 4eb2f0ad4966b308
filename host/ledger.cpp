/*
 * Keeps the general ledger's set-up tables (accounts, batches, fiscal periods) and the sales tax
 * tables (items, codes, states) for the command line. A command that changes them checks its text
 * with storedKey, storedLine or percentRate, opens and reserves its tables through CommandTables,
 * writes, and commits as its last step, so a HostError thrown before then leaves the change
 * uncommitted. A tax code stores its own rate, a sum of rates held in the state and item tables,
 * so the tax commands end by working those sums out again in rerateCodes. writeStartingLedger
 * fills a new company's ledger without a transaction of its own, and the list functions turn rows
 * into padded text lines.
 */
#include "host/ledger.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <span>


#include "host/company.h"
#include "host/settings.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/companysettings.h"

namespace crv::host {

namespace {

// One row of the chart of accounts a new company starts with. The kind is kept as an enum here and
// becomes the one-letter AccountType when writeStartingLedger adds the row.
struct StartingAccount {
  const char* number;
  const char* description;
  AccountKind kind;
};
// Every account the company settings of a new company name (host/init.cpp), of the kind each
// is checked for: the A/R account a receivable, the bank (where receipts are banked) a checking
// account, sales tax and refunds owed liabilities; and cash on hand, which no setting names.
constexpr StartingAccount kStartingAccounts[] = {
    {"1000", "Cash on Hand", AccountKind::Asset},
    {"1010", "Operating Checking", AccountKind::Checking},
    {"1200", "Accounts Receivable", AccountKind::Receivable},
    {"2150", "Customer Refunds Payable", AccountKind::Liability},
    {"2200", "Sales Tax Payable", AccountKind::Liability},
    {"3900", "Retained Earnings", AccountKind::Equity},
    {"3950", "Current Earnings", AccountKind::Equity},
    {"4000", "Sales and Contract Income", AccountKind::Income},
    {"4800", "Finance Charge Income", AccountKind::Income},
    {"4900", "Miscellaneous Income", AccountKind::Income},
    {"9999", "Suspense", AccountKind::Other},
};

// Indexed by month - 1, so the twelve names must stay in calendar order; addPeriods joins a name
// and the year into a description such as "March 2025".
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Drops white space at both ends, and text of nothing but white space comes back empty, which
// callers use as their test for blank. The casts to unsigned char matter because isspace is
// undefined for the negative values a plain char can hold.
std::string trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Works byte by byte on its own copy. Keys pass through here before they are stored or compared,
// so "ar-1" and "AR-1" name the same row.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The field is passed for its type alone: the capacity comes from Field, and the value is not
// read, so callers may hand over a field of a record they have not filled yet.
template <class Field>
std::string lineText(const std::string& text, const Field&, const std::string& what) {
  return storedLine(text, Field::capacity, what);
}

// As lineText, but for a key: the result is in upper case, is not blank and holds a limited set of
// characters.
template <class Field>
std::string keyText(const std::string& text, const Field&, const std::string& what) {
  return storedKey(text, Field::capacity, what);
}

double rateOf(const std::string& text, const std::string& what) { return percentRate(text, what); }
std::string percent(double rate) { return percentText(rate); }

// For steps that report plain success or failure. The runtime's ERROR() text is read while the
// message is built, so call this directly after the step it judges.
void must(bool ok, const std::string& what) {
  if (!ok) throw HostError(what + ": " + ERROR());
}
// Throws on a read that failed, not on one that found no row. Callers therefore call this first
// and test the result itself afterwards; the other way round, a failed read would be reported as a
// missing row.
void must(const db::Read& r, const std::string& what) {
  if (r.failed()) throw HostError(what + ": " + r.error);
}

// Turns whatever accountKindOf accepts into the single letter the ledger stores, so the stored
// form does not depend on how the type was typed. An unknown type is refused with the list of
// known ones.
std::string typeLetter(const std::string& text) {
  if (const std::optional<AccountKind> kind = accountKindOf(trimmed(text))) return std::string(1, letterOf(*kind));
  std::string known;
  for (const AccountType& a : accountTypes()) known += (known.empty() ? "" : ", ") + std::string(1, a.letter) + " (" + a.meaning + ")";
  throw HostError("There is no account type \"" + text + "\"; the types are " + known + ".");
}

// "a liability account (L)": a type as the refusals name it.
std::string kindText(char letter) {
  // The word "account" is added when the meaning lacks it, and the article follows the first
  // letter, tested against lower-case vowels. A letter that is in no account type still gets a
  // text, so a refusal can name a bad stored type.
  for (const AccountType& a : accountTypes()) {
    if (a.letter != letter) continue;
    std::string m = a.meaning;
    if (m.find("account") == std::string::npos) m += " account";
    return (std::string("aeiou").find(m[0]) != std::string::npos ? "an " : "a ") + m + " (" + letter + ")";
  }
  return "of the type " + std::string(1, letter);
}

// "an asset account (A) or a checking account (C)": the kinds a setting takes.
std::string kindsText(std::string_view letters) {
  std::string text;
  // The last kind is joined with " or " and the ones before it with commas: three kinds read "x, y
  // or z", and a single kind stands alone.
  for (std::size_t i = 0; i < letters.size(); ++i)
    text += (i == 0 ? "" : i + 1 == letters.size() ? " or " : ", ") + kindText(letters[i]);
  return text;
}

// Why the account cannot become of `kind`: a company setting names it and takes another kind
// (the A/R account a receivable account, ...), which the windows and the posting runs check
// it for. nullopt when none does.
std::optional<std::string> settingRefusal(const std::string& account, AccountKind kind) {
  // The account must come in as storedKey leaves it, trimmed and in upper case, because the
  // settings' values are brought to that form before the comparison. When there is no settings
  // row, no setting can name the account and nothing is refused.
  SYSTEMS_Rec row;
  const db::Read r = ar::readCompanySettings(row);
  must(r, "The company settings cannot be read");
  if (!r) return std::nullopt;
  for (const CompanyAccount& a : companyAccounts()) {
    if (a.takes(kind) || upper(trimmed((row.*a.field).clip())) != account) continue;
    return "The account " + account + " is the company's " + std::string(a.shown) + " (" + std::string(a.option) +
           "), which must be " + kindsText(a.kinds) + ": name another with `corvane company set " +
           std::string(a.option) + "` before changing its type.";
  }
  return std::nullopt;
}

// Month 3 of 2025 gives "03/25". The remainders keep both numbers to two digits, so the century is
// not shown.
std::string periodLabel(int month, int year) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d", month % 100, year % 100);
  return buf;
}

// Adds twelve calendar-month periods numbered on from firstNumber: with 13 for 2026, January is
// period 13 and December period 24. It opens no tables and commits nothing; that is left to the
// caller.
void addPeriods(int year, Short firstNumber) {
  for (int month = 1; month <= 12; ++month) {
    GLFISCAL_Rec f;
    CLEAR(f);
    f.FiscalPeriod = static_cast<Short>(firstNumber + month - 1);
    f.PeriodLabel = periodLabel(month, year);
    f.Description = std::string(kMonths[month - 1]) + " " + std::to_string(year);
    f.StartDate = DATE(month, 1, year);
    // The end of a month is asked for as day 0 of the next one, which spares a table of month
    // lengths and leap years. December asks for month 13, so this relies on DATE carrying both
    // values over.
    f.EndDate = DATE(month + 1, 0, year);
    must(static_cast<bool>(db::add(f)), "The fiscal periods cannot be written");
  }
}

// ---- tax ------------------------------------------------------------------------------------------

std::optional<double> itemRate(const std::string& id) {
  // An empty result means there is no such item, which differs from an item whose rate is 0.
  // applyTaxCode refuses a missing item, while codeRate and the listing count it as 0.
  ARTITEM_Rec i;
  const db::Read r = db::find(i, &ARTITEM_Rec::KEYLOCALID, [&](ARTITEM_Rec& k) { k.LocalID = id; });
  must(r, "The tax items cannot be read");
  if (!r) return std::nullopt;
  return static_cast<double>(i.Rate);
}

// Empty when the state has no row, as a code may name a state before anyone gives its rate;
// codeRate then adds 0 for it.
std::optional<double> stateRate(const std::string& state) {
  PRSTATE_Rec s;
  const db::Read r = db::find(s, &PRSTATE_Rec::KEYSTATEID, [&](PRSTATE_Rec& k) { k.StateID = state; });
  must(r, "The states cannot be read");
  if (!r) return std::nullopt;
  return static_cast<double>(s.SalesTaxRate);
}

// The code's rate is what the invoice form adds up for it: the state's rate and its items'.
double codeRate(const ARTCODE_Rec& c) {
  // Summed in decimal, so binary fractions do not build up: each rate goes through std::to_string,
  // which writes six places, and the total is rounded to four. A state at 6.25 with items at 1 and
  // 0.125 gives 7.375.
  Decimal total;
  if (!c.StateID.blank()) total += Decimal::fromText(std::to_string(stateRate(c.StateID.clip()).value_or(0)));
  for (const auto* local : {&c.Local1, &c.Local2, &c.Local3, &c.Local4})
    if (!local->blank()) total += Decimal::fromText(std::to_string(itemRate(local->clip()).value_or(0)));
  return total.rounded(4).toDouble();
}

// Every code's rate again, after a rate it adds changed.
void rerateCodes() {
  // The code names are gathered first and the rows updated afterwards, so the scan is over before
  // the table it walks is changed.
  std::vector<std::string> codes;
  must(db::forAll(&ARTCODE_Rec::KEYTAXCODE, [&](const ARTCODE_Rec& c) { codes.push_back(c.TaxCode.clip()); }),
       "The tax codes cannot be read");
  for (const std::string& code : codes) {
    ARTCODE_Rec c;
    must(db::find(c, &ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& k) { k.TaxCode = code; }), "The tax codes cannot be read");
    const double rate = codeRate(c);
    // A code whose sum came out the same is not written again.
    if (rate == static_cast<double>(c.TaxRate)) continue;
    const db::Read w = db::update(&ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& k) { k.TaxCode = code; }, [&](ARTCODE_Rec& row) {
      row.TaxRate = rate;
      return true;
    });
    if (!w) throw HostError("The tax code " + code + " cannot be saved: " + ERROR());
  }
}

// Creates the state's row or changes what was given, and does nothing when neither a rate nor a
// name was. Both texts are checked before a write. A changed rate also affects other codes of the
// state, so the caller must run rerateCodes afterwards.
void keepState(const std::string& state, const std::optional<std::string>& rateText,
               const std::optional<std::string>& name) {
  if (!rateText && !name) return;
  PRSTATE_Rec s;
  const db::Read r = db::find(s, &PRSTATE_Rec::KEYSTATEID, [&](PRSTATE_Rec& k) { k.StateID = state; });
  must(r, "The states cannot be read");
  const double rate = rateText ? rateOf(*rateText, "A state's sales tax rate") : 0;
  const std::string shownName = name ? lineText(*name, s.StateName, "A state's name") : std::string();
  if (!r) {
    CLEAR(s);
    s.StateID = state;
    // A new state given without a name takes its two-letter code as the name, and one given
    // without a rate starts at 0.
    s.StateName = name ? shownName : state;
    s.SalesTaxRate = rate;
    must(static_cast<bool>(db::add(s)), "The state " + state + " cannot be saved");
    return;
  }
  // On an existing row, an option that was left out keeps its stored value; the 0 and the empty
  // name prepared above are not written.
  const db::Read w = db::update(&PRSTATE_Rec::KEYSTATEID, [&](PRSTATE_Rec& k) { k.StateID = state; }, [&](PRSTATE_Rec& row) {
    if (rateText) row.SalesTaxRate = rate;
    if (name) row.StateName = shownName;
    return true;
  });
  if (!w) throw HostError("The state " + state + " cannot be saved: " + ERROR());
}

// Changes the record in memory and leaves saving it to addTaxCode or setTaxCode. Options that were
// not given leave their fields as they are. TaxRate is not touched here, since it can be worked
// out only once the state's own rate has been kept.
void applyTaxCode(ARTCODE_Rec& c, const TaxCodeChange& change) {
  if (change.description) c.Description = lineText(*change.description, c.Description, "A tax code's description");
  if (change.state) {
    const std::string st = upper(trimmed(*change.state));
    if (!st.empty() && (st.size() != 2 || !std::isalpha(static_cast<unsigned char>(st[0])) ||
                        !std::isalpha(static_cast<unsigned char>(st[1]))))
      throw HostError("A state is its two-letter code: \"" + *change.state + "\".");
    c.StateID = st;
  }
  // A given list replaces all four slots instead of adding to them, and an empty list clears them.
  if (change.items) {
    if (change.items->size() > 4) throw HostError("A tax code adds at most four local tax items.");
    std::vector<std::string> ids;
    for (const std::string& id : *change.items) {
      const std::string k = keyText(id, c.Local1, "A tax item");
      if (!itemRate(k)) throw HostError("There is no tax item " + k + "; add it with `corvane taxcode item`.");
      // The code's rate is the sum of its items': one item twice would charge its tax twice.
      if (std::find(ids.begin(), ids.end(), k) != ids.end())
        throw HostError("The tax item " + k + " is named twice: a tax code adds each item once.");
      ids.push_back(k);
    }
    // Fills the unused places with empty strings: two items give Local1 and Local2 their ids and
    // blank Local3 and Local4, so no earlier item stays behind in the sum.
    ids.resize(4);
    c.Local1 = ids[0];
    c.Local2 = ids[1];
    c.Local3 = ids[2];
    c.Local4 = ids[3];
  }
  // Tested after the state has been applied, so a rate may come with a new state or go to the one
  // the code already has. It is refused when this same change blanks the state.
  if ((change.stateRate || change.stateName) && c.StateID.blank())
    throw HostError("A state's rate or name is given with its state (--state).");
}

using Writing = CommandTables;

// Pads on the right to make a column. Text already at or over the width comes back whole, not cut.
std::string padded(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

}  // namespace

// The length is counted with utf8Length and not in bytes, so an accented letter is not charged for
// each of its bytes.
void checkLine(std::string_view text, std::size_t capacity, const std::string& what) {
  if (const std::optional<std::string> refused = lineRefusal(text, what)) throw HostError(*refused);
  if (utf8Length(text) > capacity)
    throw HostError(what + " has at most " + std::to_string(capacity) + " characters: \"" + std::string(text) + "\".");
}

// Trims before checking, so spaces around the text do not count toward the capacity. Callers that
// need some text test for blank themselves.
std::string storedLine(std::string_view text, std::size_t capacity, const std::string& what) {
  const std::string t = trimmed(text);
  checkLine(t, capacity, what);
  return t;
}

// Upper-cases before it tests the characters, so "ca-1" is accepted and becomes "CA-1", while "CA
// 1" is refused for the space inside it. Look-ups must use this same form to find the row.
std::string storedKey(std::string_view text, std::size_t capacity, const std::string& what) {
  const std::string k = upper(trimmed(text));
  if (k.empty()) throw HostError(what + " cannot be blank.");
  const bool plain = std::all_of(k.begin(), k.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!plain) throw HostError(what + " \"" + std::string(text) + "\" holds a character other than letters, digits and \"-\".");
  checkLine(k, capacity, what);
  return k;
}

// Parsed as a decimal so that the four-place limit is tested exactly: 8.125 is unchanged by
// rounding to four places and passes, while 8.12345 changes and is refused. Both 0 and 100 are
// allowed.
double percentRate(const std::string& text, const std::string& what) {
  const auto d = Decimal::parse(trimmed(text));
  if (!d || *d < Decimal(0) || *d > Decimal(100) || d->rounded(4) != *d)
    throw HostError(what + " is a percentage from 0 to 100 with at most four places: \"" + text + "\".");
  return d->toDouble();
}

std::string percentText(double rate) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", rate);
  std::string s = buf;
  while (s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  return s + "%";
}

// Opens the tables first and then starts the transaction over them. The transaction is given a
// span into files_, so that vector must not be resized while t_ is in use.
CommandTables::CommandTables(std::vector<db::File> files) : files_(std::move(files)) {
  for (const db::File& f : files_) must(OPEN(f), "The company's tables cannot be opened");
  t_.emplace(std::span<const db::File>(files_), 10);
  if (!*t_) throw HostError("The company's tables cannot be reserved: " + ERROR());
}

// To be called once, after a command's last write; leaving the scope without it does not save the
// change.
void CommandTables::commit() {
  if (!t_->commit()) throw HostError("The change cannot be saved: " + ERROR());
}

// The transaction object is destroyed before the tables are closed, because it covers those tables
// and must not outlive their being open.
CommandTables::~CommandTables() {
  t_.reset();
  for (const db::File& f : files_) CLOSE(f);
}

// Built from kAccountKinds on the first call and kept for the life of the program, so callers may
// hold on to the reference.
const std::vector<AccountType>& accountTypes() {
  static const std::vector<AccountType> types = [] {
    std::vector<AccountType> all;
    for (const AccountKindName& k : kAccountKinds) all.push_back({letterOf(k.kind), k.meaning});
    return all;
  }();
  return types;
}

// Adds rows without looking for existing ones, so it is meant for a new company's empty tables.
// The caller has the tables ready and decides when the work is saved.
void writeStartingLedger(int year) {
  for (const StartingAccount& a : kStartingAccounts) {
    GLMASTER_Rec g;
    CLEAR(g);
    g.Account = a.number;
    g.Description = a.description;
    g.AccountType = std::string(1, letterOf(a.kind));
    must(static_cast<bool>(db::add(g)), "The ledger accounts cannot be written");
  }
  addPeriods(year, 1);
  // A refund check is written into a ledger batch; the refund windows propose the first.
  GLBATCH_Rec b;
  CLEAR(b);
  b.BatchID = 1;
  b.Description = kStartingLedgerBatch;
  must(static_cast<bool>(db::add(b)), "The ledger batch cannot be written");
}

// Returns the reason as text so that the caller chooses how to report it, and an empty result
// means the account suits the setting. A failed read is thrown instead, since it says nothing
// about the account.
std::optional<std::string> ledgerAccountRefusal(const std::string& account, const CompanyAccount& setting) {
  const std::string what(setting.shown);
  GLMASTER_Rec g;
  const db::Read r = db::find(g, &GLMASTER_Rec::KEYACCOUNT, [&](GLMASTER_Rec& k) { k.Account = account; });
  must(r, "The ledger accounts cannot be read");
  if (!r) return "There is no account " + account + " in the general ledger for the " + what + "; add it with `corvane account add`.";
  if (setting.takes(accountKindOf(g.AccountType.str()))) return std::nullopt;
  const std::string type = upper(g.AccountType.clip());
  // A stored type that is blank or longer than one letter cannot be named by kindText, so it is
  // reported as "of no type".
  const std::string is = type.size() == 1 ? kindText(type[0]) : "of no type";
  return "The " + what + " must be " + kindsText(setting.kinds) + ": " + account + " \"" + g.Description.clip() +
         "\" is " + is + ".";
}

void addLedgerBatch(const std::string& numberText, const std::string& description) {
  const std::string t = trimmed(numberText);
  // Allowing at most five digits keeps std::stol from overflowing. Anything else becomes 0, which
  // the range test below refuses with the same message; "00007" is batch 7, and "65536" is refused
  // because it does not fit the UShort key.
  const bool digits = !t.empty() && t.size() <= 5 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  const long number = digits ? std::stol(t) : 0;
  if (number < 1 || number > 65535) throw HostError("A ledger batch is a number from 1 to 65535: \"" + numberText + "\".");
  GLBATCH_Rec b;
  const std::string text = lineText(description, b.Description, "A ledger batch's description");
  if (text.empty()) throw HostError("A new ledger batch needs a description (--description).");
  // The check for an existing batch and the add run in one transaction, so the number cannot be
  // judged free under one state of the table and added under another.
  Writing w({GLBATCH});
  const db::Read there = db::exists(&GLBATCH_Rec::KEYBATCHID, [&](GLBATCH_Rec& k) { k.BatchID = static_cast<UShort>(number); });
  must(there, "The ledger batches cannot be read");
  if (there) throw HostError("The ledger batch " + std::to_string(number) + " is already on file.");
  CLEAR(b);
  b.BatchID = static_cast<UShort>(number);
  b.Description = text;
  must(static_cast<bool>(db::add(b)), "The ledger batch " + std::to_string(number) + " cannot be added");
  w.commit();
}

std::vector<std::string> listLedgerBatches() {
  std::vector<std::string> lines;
  must(db::forAll(&GLBATCH_Rec::KEYBATCHID,
                  [&](const GLBATCH_Rec& b) { lines.push_back(padded(std::to_string(b.BatchID), 7) + b.Description.clip()); }),
       "The ledger batches cannot be read");
  return lines;
}

// A new account needs both a description and a type. An existing number is refused instead of
// overwritten, so a mistyped add does not change another account.
void addAccount(const AccountChange& change) {
  GLMASTER_Rec g;
  const std::string number = keyText(change.number, g.Account, "An account number");
  if (!change.description || trimmed(*change.description).empty())
    throw HostError("A new account needs a description (--description).");
  if (!change.type) throw HostError("A new account needs its type (--type).");
  Writing w({GLMASTER});
  const db::Read there = db::exists(&GLMASTER_Rec::KEYACCOUNT, [&](GLMASTER_Rec& k) { k.Account = number; });
  must(there, "The ledger accounts cannot be read");
  if (there) throw HostError("The account " + number + " is already in the ledger; change it with `corvane account set`.");
  CLEAR(g);
  g.Account = number;
  g.Description = lineText(*change.description, g.Description, "An account's description");
  g.AccountType = typeLetter(*change.type);
  must(static_cast<bool>(db::add(g)), "The account " + number + " cannot be added");
  w.commit();
}

void setAccount(const AccountChange& change) {
  GLMASTER_Rec probe;
  const std::string number = keyText(change.number, probe.Account, "An account number");
  const std::string description =
      change.description ? lineText(*change.description, probe.Description, "An account's description") : "";
  if (change.description && description.empty()) throw HostError("An account's description cannot be blank.");
  // An empty string here stands for "not given". The update tests change.type and
  // change.description themselves, so such a placeholder is not stored.
  const std::string type = change.type ? typeLetter(*change.type) : "";
  Writing w({GLMASTER, SYSTEMS});
  // Runs within the transaction, which also takes in SYSTEMS, so the settings are read together
  // with the change they may forbid. Changing the description alone skips this test.
  if (change.type)
    if (const std::optional<std::string> why = settingRefusal(number, *accountKindOf(type))) throw HostError(*why);
  const db::Read r = db::update(&GLMASTER_Rec::KEYACCOUNT, [&](GLMASTER_Rec& k) { k.Account = number; }, [&](GLMASTER_Rec& g) {
    if (change.description) g.Description = description;
    if (change.type) g.AccountType = type;
    return true;
  });
  must(r, "The account " + number + " cannot be saved");
  if (!r) throw HostError("There is no account " + number + "; add it with `corvane account add`.");
  w.commit();
}

std::vector<std::string> listAccounts() {
  std::vector<std::string> lines;
  must(db::forAll(&GLMASTER_Rec::KEYACCOUNT,
                  [&](const GLMASTER_Rec& g) {
                    lines.push_back(padded(g.Account.clip(), 13) + padded(g.AccountType.clip(), 3) + g.Description.clip());
                  }),
       "The ledger accounts cannot be read");
  return lines;
}

// Adds or changes an item under one command: the update is tried first, and finding no row means
// the item is new. ARTCODE and PRSTATE are reserved as well because rerateCodes reads states and
// rewrites codes.
void keepTaxItem(const TaxItemChange& change) {
  ARTITEM_Rec i;
  const std::string id = keyText(change.id, i.LocalID, "A tax item");
  const bool hasRate = change.rate.has_value();
  const double rate = hasRate ? rateOf(*change.rate, "A tax item's rate") : 0.0;
  const std::string description =
      change.description ? lineText(*change.description, i.Description, "A tax item's description") : "";
  Writing w({ARTITEM, ARTCODE, PRSTATE});
  const db::Read r = db::update(&ARTITEM_Rec::KEYLOCALID, [&](ARTITEM_Rec& k) { k.LocalID = id; }, [&](ARTITEM_Rec& row) {
    if (hasRate) row.Rate = rate;
    if (change.description) row.Description = description;
    return true;
  });
  must(r, "The tax item " + id + " cannot be saved");
  if (!r) {
    // Whether both options are needed is known only here, once the update has found no row; an
    // existing item may be given just one of them.
    if (!hasRate || description.empty()) throw HostError("A new tax item needs its description and its rate (--description, --rate).");
    CLEAR(i);
    i.LocalID = id;
    i.Description = description;
    i.Rate = rate;
    must(static_cast<bool>(db::add(i)), "The tax item " + id + " cannot be added");
  }
  // A changed item can be part of several codes, and each of them stores a sum that includes the
  // old rate.
  rerateCodes();
  w.commit();
}

void addTaxCode(const TaxCodeChange& change) {
  ARTCODE_Rec c;
  const std::string code = keyText(change.code, c.TaxCode, "A tax code");
  if (!change.description || trimmed(*change.description).empty())
    throw HostError("A new tax code needs a description (--description).");
  Writing w({ARTCODE, ARTITEM, PRSTATE});
  const db::Read there = db::exists(&ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& k) { k.TaxCode = code; });
  must(there, "The tax codes cannot be read");
  if (there) throw HostError("The tax code " + code + " is already on file; change it with `corvane taxcode set`.");
  CLEAR(c);
  c.TaxCode = code;
  applyTaxCode(c, change);
  // The order counts: applyTaxCode settles which state the code has, keepState stores that state's
  // rate, and codeRate then reads it back from the table. Working out the rate sooner would miss a
  // rate given in this same command.
  if (!c.StateID.blank()) keepState(c.StateID.clip(), change.stateRate, change.stateName);
  c.TaxRate = codeRate(c);
  must(static_cast<bool>(db::add(c)), "The tax code " + code + " cannot be added");
  // The new code already has its rate; this is for other codes of the same state, whose sums
  // change when a state rate was given.
  rerateCodes();
  w.commit();
}

void setTaxCode(const TaxCodeChange& change) {
  ARTCODE_Rec c;
  const std::string code = keyText(change.code, c.TaxCode, "A tax code");
  if (change.description && trimmed(*change.description).empty())
    throw HostError("A tax code's description cannot be blank.");
  Writing w({ARTCODE, ARTITEM, PRSTATE});
  const db::Read r = db::find(c, &ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& k) { k.TaxCode = code; });
  must(r, "The tax codes cannot be read");
  if (!r) throw HostError("There is no tax code " + code + "; add it with `corvane taxcode add`.");
  applyTaxCode(c, change);
  if (!c.StateID.blank()) keepState(c.StateID.clip(), change.stateRate, change.stateName);
  // The whole record is written back from this copy, with TaxRate still at its old value.
  // rerateCodes below sets it, since it goes through every code, this one included.
  const ARTCODE_Rec changed = c;
  const db::Read w2 = db::update(&ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& k) { k.TaxCode = code; }, [&](ARTCODE_Rec& row) {
    row = changed;
    return true;
  });
  if (!w2) throw HostError("The tax code " + code + " cannot be saved: " + ERROR());
  // A state's rate is every code's of that state.
  rerateCodes();
  w.commit();
}

std::vector<std::string> listTaxCodes() {
  // The codes are copied out first, so the state and item look-ups run after the scan of the codes
  // has ended.
  std::vector<ARTCODE_Rec> codes;
  must(db::forAll(&ARTCODE_Rec::KEYTAXCODE, [&](const ARTCODE_Rec& c) { codes.push_back(c); }),
       "The tax codes cannot be read");
  std::vector<std::string> lines;
  for (const ARTCODE_Rec& c : codes) {
    // One element of the result can hold several lines of text: the code, then an indented line
    // for its state and for each item, joined by line breaks. A state or item without a row shows
    // a rate of 0.
    std::string line = padded(c.TaxCode.clip(), 11) + padded(percent(static_cast<double>(c.TaxRate)), 10) + c.Description.clip();
    if (!c.StateID.blank())
      line += "\n    state " + c.StateID.clip() + " " + percent(stateRate(c.StateID.clip()).value_or(0));
    for (const auto* local : {&c.Local1, &c.Local2, &c.Local3, &c.Local4})
      if (!local->blank()) line += "\n    item " + local->clip() + " " + percent(itemRate(local->clip()).value_or(0));
    lines.push_back(line);
  }
  must(db::forAll(&ARTITEM_Rec::KEYLOCALID,
                  [&](const ARTITEM_Rec& i) {
                    lines.push_back("tax item " + padded(i.LocalID.clip(), 9) + padded(percent(static_cast<double>(i.Rate)), 10) +
                                    i.Description.clip());
                  }),
       "The tax items cannot be read");
  return lines;
}

// Years can only be added at the end, one at a time, so that period numbers and dates run on
// together. A table without periods takes any year in the range and starts at period 1.
void addFiscalYear(int year) {
  if (year < 1900 || year > 9998) throw HostError("A fiscal year is a year from 1900 to 9998.");
  Writing w({GLFISCAL});
  GLFISCAL_Rec last;
  bool any = false;
  // The scan goes in period order and overwrites last each time, so the highest period is what
  // remains.
  must(db::forAll(&GLFISCAL_Rec::KEYFISCALPERIOD,
                  [&](const GLFISCAL_Rec& f) {
                    last = f;
                    any = true;
                  }),
       "The fiscal periods cannot be read");
  if (any) {
    // With periods held to the end of 2025 the next year is 2026: both 2025 and 2027 are refused.
    const int next = YEAR(last.EndDate) + 1;
    if (year != next)
      throw HostError("The periods held end in " + std::to_string(next - 1) + ": the year to add is " +
                      std::to_string(next) + ".");
  }
  // Numbering goes on from the last period instead of starting again each year: after period 12
  // the new year takes 13 to 24.
  addPeriods(year, any ? static_cast<Short>(last.FiscalPeriod + 1) : Short(1));
  w.commit();
}

std::vector<std::string> listPeriods() {
  std::vector<std::string> lines;
  must(db::forAll(&GLFISCAL_Rec::KEYFISCALPERIOD,
                  [&](const GLFISCAL_Rec& f) {
                    // A period with any other status, blank included, is shown without a mark.
                    const std::string status = f.Status.clip() == "L" ? "  (locked)" : f.Status.clip() == "C" ? "  (closed)" : "";
                    lines.push_back(padded(std::to_string(f.FiscalPeriod), 5) + padded(f.PeriodLabel.clip(), 7) +
                                    FORMAT(static_cast<long>(f.StartDate), "@d2") + " to " +
                                    FORMAT(static_cast<long>(f.EndDate), "@d2") + "  " + f.Description.clip() + status);
                  }),
       "The fiscal periods cannot be read");
  return lines;
}

}  // namespace crv::host
