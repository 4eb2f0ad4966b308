#pragma once
// `corvane account`, `corvane taxcode`, `corvane period` and `corvane glbatch`: the ledger
// accounts, the sales tax codes, the fiscal periods and the ledger batches the module reads, kept
// from the command line as `corvane user` keeps the users. The suite's ledger owns them; the
// module only reads them (the A/R account a saved invoice names must be a receivable account, a
// typed tax code must be on file, a posting lands in the fiscal period its date falls in, a
// refund check goes into a ledger batch), so a company made without the sample
// needs them set up before the first invoice, and `init` makes a starting set.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/textline.h"
#include "platform/suite/crvdata/gl/glmaster.h"

namespace crv::host {

// One kind of ledger account, by the letter the account is kept with.
struct AccountType {
  char letter;
  const char* meaning;
};
// The suite's kinds of account (kAccountKinds, platform/suite/crvdata/gl/glmaster.h).
const std::vector<AccountType>& accountTypes();

// The ledger batch `init` makes (number 1), which the refund windows propose for a refund check.
inline constexpr const char* kStartingLedgerBatch = "General Journal";

// The one check of a text every command stores (a description, a name, an address line, a
// form's file name) is lineFault (platform/runtime/textline.h), which the windows and the
// import use too.
// `text` as a command stores it: refused (HostError, beginning with `what`: "An account's
// description") as lineRefusal words it when lineFault finds a fault or it has more than `capacity` characters.
void checkLine(std::string_view text, std::size_t capacity, const std::string& what);

// What the commands take as typed, for every table they keep. Each throws HostError beginning
// with `what` ("A job's name").
// A text: blanks around it removed, then checkLine.
std::string storedLine(std::string_view text, std::size_t capacity, const std::string& what);
// A key (an account number, a tax code, a job): blanks around it removed, in capitals, letters,
// digits and "-" only (it is typed into the windows' look-ups and printed on the reports), not
// blank, then checkLine.
std::string storedKey(std::string_view text, std::size_t capacity, const std::string& what);
// A rate as a percentage from 0 to 100 with at most four places, and as the lists print it ("10%").
double percentRate(const std::string& text, const std::string& what);
std::string percentText(double rate);

// The tables of one command, opened and reserved in one transaction; nothing is written unless
// commit() is called.
class CommandTables {
 public:
  explicit CommandTables(std::vector<db::File> files);
  void commit();
  ~CommandTables();
  CommandTables(const CommandTables&) = delete;
  CommandTables& operator=(const CommandTables&) = delete;

 private:
  std::vector<db::File> files_;
  std::optional<db::Transaction> t_;
};

// On the company the table layer points at (connectCompany), in the caller's transaction when
// one is open. Throw HostError; nothing is written on failure.

// The accounts the settings `init` writes name, each of the kind the windows and the posting
// runs check, the twelve monthly periods of `year` and ledger batch 1: a new company can bill,
// and refund an overpayment, the day it is made. GLMASTER, GLFISCAL and GLBATCH must be open.
void writeStartingLedger(int year);

struct AccountChange {
  std::string number;
  std::optional<std::string> description;
  std::optional<std::string> type;  // one letter of accountTypes()
};
// add needs the description and the type; set changes what it is given.
void addAccount(const AccountChange& change);
void setAccount(const AccountChange& change);
// One line per account: number, type, description.
std::vector<std::string> listAccounts();

// A local tax item (a city's or a county's rate) that tax codes add up.
struct TaxItemChange {
  std::string id;
  std::optional<std::string> description;
  std::optional<std::string> rate;  // a percentage, as typed ("3.8")
};
// Adds the item, or changes the one on file; every tax code that uses it takes its new rate.
void keepTaxItem(const TaxItemChange& change);

// A sales tax code: the state's tax (its rate kept with the state) and up to four local items,
// whose rates add up to the code's rate.
struct TaxCodeChange {
  std::string code;
  std::optional<std::string> description;
  std::optional<std::string> state;      // two letters; "" none
  std::optional<std::string> stateRate;  // the state's sales tax rate (every code of the state)
  std::optional<std::string> stateName;
  std::optional<std::vector<std::string>> items;  // local tax item ids, at most four
};
void addTaxCode(const TaxCodeChange& change);
void setTaxCode(const TaxCodeChange& change);
// The codes, each with its state and items and their rates, then the items.
std::vector<std::string> listTaxCodes();

// Why `account` cannot be the company's `setting` (the sales tax account): it is not in the
// ledger, or it is of none of the kinds the setting takes. nullopt when it can.
struct CompanyAccount;
std::optional<std::string> ledgerAccountRefusal(const std::string& account, const CompanyAccount& setting);

// The general ledger's transaction batches, which a refund check of an overpaid receipt is
// written into (the suite's ledger keeps them; these stand in for it). `number` as typed, 1 to
// 65535, not on file yet; the description one line of at most 25 characters.
void addLedgerBatch(const std::string& number, const std::string& description);
// One line per batch: number, description.
std::vector<std::string> listLedgerBatches();

// The twelve monthly periods of `year`, numbered on from the last period held: the year after
// the last one held (any year when none is).
void addFiscalYear(int year);
// One line per period: number, label, dates, description.
std::vector<std::string> listPeriods();

}  // namespace crv::host
