#pragma once
// `corvane company`: the company-wide choices the suite's company set-up keeps in the SYSTEMS
// row, from the command line: the firm's name, address, phone and fax, the invoice format, the forms orders, quotes,
// pick tickets and packing slips print in (the customer-specific work order, a designed
// form), the card processor the windows send card payments to, and the ledger accounts the
// windows take from the company: the cash drawer's Transit, Cash Vault and Bank Deposit
// accounts and the control accounts a miscellaneous receipt asks about before it credits one.
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/str.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::host {

// What `set` changes; an unset field stays as it is. A form is the file name of a designed
// form, used with the format "ZazaDivov".
struct CompanySettingsChange {
  std::optional<std::string> invoiceFormat;
  std::optional<std::string> orderFormat, orderForm;
  std::optional<std::string> quoteFormat, quoteForm;
  std::optional<std::string> pickFormat, pickForm;
  std::optional<std::string> packFormat, packForm;
  // The statement run's format ("1" the standard statement, "ZazaDivov" the designed form)
  // and its designed form.
  std::optional<std::string> statementFormat, statementForm;
  // The forms of the designed prints only the host calls (aging, customers, job status,
  // receipts, the draw continuation sheet), by their option ("--aging-form"); "" leaves the print without a form.
  std::map<std::string, std::string> reportForms;
  std::optional<int> cardProcessor;  // 0 none, 1 the first processor, 2 the second
  // Ledger accounts by their option ("--transit-account"); "" clears one.
  std::map<std::string, std::string> accounts;
  // The firm's name, address, phone and fax by their option ("--address1"); "" clears one
  // (not the name).
  std::map<std::string, std::string> details;
  // Whether invoices, receipts, statements (and, for the phone, orders) print the firm's phone
  // and fax under its address.
  std::optional<bool> printPhone, printFax;
  // The system password's stored form (systemPasswordHash), kept in the CONTROL row: it
  // unlocks another user's restricted invoice or receipt batch.
  std::optional<std::string> systemPasswordHash;
};

// An account of the company settings that `set` can change.
struct CompanyAccount {
  std::string_view option;  // "--transit-account"
  std::string_view shown;   // "transit account", as `show` names it
  Str<12> SYSTEMS_Rec::*field;
  // The letters of the kinds it may be (AccountKind: "AC" an asset or a checking account),
  // those its use takes: what is debited as cash is money, a control account of what is owed
  // to the firm a receivable, of what the firm owes a liability.
  std::string_view kinds;
  bool takes(std::optional<AccountKind> kind) const {
    return kind && kinds.find(letterOf(*kind)) != std::string_view::npos;
  }
};
// The drawer's three accounts, the twelve control accounts in the order a miscellaneous
// receipt checks them, then the accounts the invoice and receipt windows and the posting runs
// take: the defaults of new customers, invoices and receipts, sales tax, cash and bank, finance
// charges, miscellaneous income and refunds payable.
std::span<const CompanyAccount> companyAccounts();

// A line of the firm's name and address that invoices and statements print.
struct CompanyDetail {
  std::string_view option;  // "--address1"
  std::string_view shown;   // "address line 1", as `show` names it
  std::size_t capacity;     // characters
  std::function<std::string(const SYSTEMS_Rec&)> get;
  std::function<void(SYSTEMS_Rec&, const std::string&)> set;
};
std::span<const CompanyDetail> companyDetails();

// Refuses (HostError, saying which and why) an account of a change that the general ledger does
// not hold or that is not of the kind its setting takes: the windows and the posting runs would
// refuse it, or post into it without a word. "" (none) is taken.
void checkLedgerAccounts(const CompanySettingsChange& change);

// A designed print that only the host calls: the menu designs its form and prints on it. Its
// form is named in the settings file ("QYSetup.ini", section "Quillon Corvane"), as the
// company's other print choices kept outside the SYSTEMS row are.
struct ReportForm {
  std::string_view procedure;  // "PrintARAgingFM"
  std::string_view option;     // "--aging-form"
  std::string_view key;        // "AgingDesignerFile"
  std::string_view shown;      // "aging form", as `show` names it
};
std::span<const ReportForm> reportForms();
// The form the settings file `setupFile` names for `procedure` (blank: none).
std::string reportFormOf(std::string_view procedure, const std::string& setupFile);

// Refuses (HostError) a format code the windows do not print, a designed-form format without
// its form, a card processor other than 0, 1 or 2, and an account longer than 12 characters.
void checkCompanySettings(const CompanySettingsChange& change);
// The settings as lines for the terminal ("invoice format: 13006"); of the system password
// only whether it is set.
std::vector<std::string> companySettingsLines();
// Writes the change to the company's SYSTEMS row (connected by connectCompany).
void changeCompanySettings(const CompanySettingsChange& change);

}  // namespace crv::host
