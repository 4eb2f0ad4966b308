/*
 * Lists and changes a company's settings: the fields of its SYSTEMS row, the system password hash
 * in CONTROL and the designed report forms in QYSetup.ini. Constant tables tie each command-line
 * option to a record field or a settings-file key, and checking, listing and changing look options
 * up in them. In a change, an unset optional or an absent map entry leaves the stored value alone.
 * A change is checked against the tables, then the ledger, then the stored row, before the SYS
 * buffer is altered. The two tables are saved in one transaction, and the settings file is written
 * after its commit. OpenSystems must be alive while SYS is used.
 */
#include "host/settings.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "host/company.h"
#include "host/ledger.h"
#include "platform/db/file.h"
#include "platform/runtime/str.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/sys/control.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::host {

namespace {

// The kinds are those the windows and the posting runs check an account for, or its use takes:
// cash and the drawers' money is an asset or a checking account, a control account of what is
// owed to the firm a receivable and of what it owes a liability, sales tax and refunds are
// owed, income is earned; a job's costs on open jobs are carried as an asset or an expense and
// its income as income or a liability (billed ahead of the work).
constexpr std::string_view kMoney = "AC", kOwedToUs = "R", kOwed = "L", kEarned = "I", kJobCost = "AX",
                           kJobIncome = "IL", kBanked = "C";
// Each row joins an option to the words shown for it, the SYSTEMS field it is stored in and the
// account kinds it accepts. The listing prints the rows in this order. Option and field names do
// not always match: --checking-account is kept in DefaultCashAccount, while --cash-account is kept
// in CashAccount.
constexpr CompanyAccount kAccounts[] = {
    {"--transit-account", "transit account", &SYSTEMS_Rec::TransitAccount, kMoney},
    {"--cash-vault-account", "cash vault account", &SYSTEMS_Rec::CashVaultAccount, kMoney},
    {"--bank-deposit-account", "bank deposit account", &SYSTEMS_Rec::BankDepositAccount, kMoney},
    {"--ap-account", "accounts payable control account", &SYSTEMS_Rec::APAccount, kOwed},
    {"--subcontracts-payable-account", "subcontracts payable control account", &SYSTEMS_Rec::SubcontractsPayable, kOwed},
    {"--retention-payable-account", "retention payable control account", &SYSTEMS_Rec::RetentionPayable, kOwed},
    {"--ar-account", "accounts receivable control account", &SYSTEMS_Rec::ARAccount, kOwedToUs},
    {"--retention-receivable-account", "retention receivable control account", &SYSTEMS_Rec::RetentionReceivable,
     kOwedToUs},
    {"--labor-costs-account", "labor costs on open jobs control account", &SYSTEMS_Rec::LaborCostsOnOpenJobs, kJobCost},
    {"--material-costs-account", "material costs on open jobs control account", &SYSTEMS_Rec::MaterialCostsOnOpenJobs,
     kJobCost},
    {"--subcontract-costs-account", "subcontract costs on open jobs control account",
     &SYSTEMS_Rec::SubcontractCostsOnOpenJobs, kJobCost},
    {"--equipment-costs-account", "equipment costs on open jobs control account",
     &SYSTEMS_Rec::EquipmentCostsOnOpenJobs, kJobCost},
    {"--general-costs-account", "general costs on open jobs control account", &SYSTEMS_Rec::GeneralCostsOnOpenJobs,
     kJobCost},
    {"--burden-costs-account", "burden costs on open jobs control account", &SYSTEMS_Rec::BurdenCostsOnOpenJobs,
     kJobCost},
    {"--job-income-account", "job income on open jobs control account", &SYSTEMS_Rec::JobIncomeOnOpenJobs,
     kJobIncome},
    {"--ar-default-account", "default A/R account of new customers and invoices", &SYSTEMS_Rec::DefaultARAccount,
     kOwedToUs},
    {"--income-account", "default income account", &SYSTEMS_Rec::DefaultIncomeAccount, kEarned},
    {"--sales-tax-account", "sales tax account", &SYSTEMS_Rec::SalesTaxAccount, kOwed},
    {"--checking-account", "cash account of pre-paid invoices", &SYSTEMS_Rec::DefaultCashAccount, kBanked},
    {"--cash-account", "default checking account of receipts", &SYSTEMS_Rec::CashAccount, kBanked},
    {"--drawer-cash-account", "cash on hand of the registers' drawers", &SYSTEMS_Rec::DrawerCashAccount, kMoney},
    {"--bank-account", "bank account of refund checks and card payments", &SYSTEMS_Rec::BankAccount, kBanked},
    {"--finance-charge-account", "finance charge income account", &SYSTEMS_Rec::FinanceChargeAccount, kEarned},
    {"--misc-income-account", "miscellaneous income account", &SYSTEMS_Rec::MiscIncomeAccount, kEarned},
    {"--refunds-payable-account", "refunds payable account", &SYSTEMS_Rec::RefundsPayable, kOwed},
};

// The firm's own name and address, which invoices and statements print at their head.
template <std::size_t N>
CompanyDetail detail(std::string_view option, std::string_view shown, Str<N> SYSTEMS_Rec::*field) {
  // N, the field's declared size, is deduced from the member pointer and becomes the capacity that
  // checkCompanySettings holds a new value to, so the limit follows the record's definition. The
  // lambdas capture the pointer by value and so stay usable after this call returns.
  return {option, shown, N, [field](const SYSTEMS_Rec& s) { return (s.*field).clip(); },
          [field](SYSTEMS_Rec& s, const std::string& v) { s.*field = v; }};
}
// Built on the first call and kept for the life of the process, so the pointers detailOf returns
// and the span companyDetails hands out stay valid. The order here is the order of the listing.
const std::vector<CompanyDetail>& details() {
  static const std::vector<CompanyDetail> all{
      detail("--name", "name", &SYSTEMS_Rec::CompanyName),
      detail("--address1", "address line 1", &SYSTEMS_Rec::Address1),
      detail("--address2", "address line 2", &SYSTEMS_Rec::Address2),
      detail("--city", "city", &SYSTEMS_Rec::City),
      detail("--state", "state", &SYSTEMS_Rec::State),
      detail("--zip", "zip", &SYSTEMS_Rec::Zip),
      detail("--address3", "address line 3", &SYSTEMS_Rec::Address3),
      detail("--address4", "address line 4", &SYSTEMS_Rec::Address4),
      detail("--phone", "phone", &SYSTEMS_Rec::Phone),
      detail("--fax", "fax", &SYSTEMS_Rec::Fax),
  };
  return all;
}

// Exact, case-sensitive match on the whole option with its dashes; null when there is none.
// changeCompanySettings uses the result without a test because checkCompanySettings has by then
// refused unknown options.
const CompanyDetail* detailOf(std::string_view option) {
  for (const CompanyDetail& d : details())
    if (d.option == option) return &d;
  return nullptr;
}

// Null for an unknown option. Both checking functions test for it, which is what lets
// changeCompanySettings dereference the result directly.
const CompanyAccount* accountOf(std::string_view option) {
  for (const CompanyAccount& a : kAccounts)
    if (a.option == option) return &a;
  return nullptr;
}

// Unlike the order and statement lists beside it, this one pairs with no form name, and it has no
// blank entry, so an invoice format cannot be set to "".
constexpr std::array<std::string_view, 9> kInvoiceFormats{"13006", "13006PF", "13405",    "9040",  "9050",
                                                          "13006C", "Blank Page", "ZazaDivov", "Custom"};
// A blank code prints the module's own form; "Vessmont" is the customer-specific work order.
constexpr std::array<std::string_view, 3> kOrderFormats{"", "Vessmont", "ZazaDivov"};
// Shared by quotes, pick tickets and packing slips; a code added here is accepted for all three.
constexpr std::array<std::string_view, 2> kOtherFormats{"", "ZazaDivov"};
// checkForm compares formats with this text, so it has to stay spelled as in the format lists
// above.
constexpr std::string_view kDesigned = "ZazaDivov";
// "1" is the standard statement a new company prints; the run takes any other code but
// "ZazaDivov" for it too.
constexpr std::array<std::string_view, 2> kStatementFormats{"1", "ZazaDivov"};

// One row per print: the procedure that prints it, the option that names its form, its key in the
// settings file and the words shown. reportFormOf searches by procedure, reportFormOfOption by
// option.
constexpr ReportForm kReportForms[] = {
    {"PrintARAgingFM", "--aging-form", "AgingDesignerFile", "aging form"},
    {"PrintARCustFM", "--customer-form", "CustomerDesignerFile", "customer form"},
    {"PrintARJobStatFM", "--job-status-form", "JobStatusDesignerFile", "job status form"},
    {"PrintARRcptFM", "--receipt-form", "ReceiptDesignerFile", "receipt form"},
    {"PrintAIAContinuationFM", "--continuation-form", "ContinuationDesignerFile", "draw continuation form"},
};
// Used for both reading and writing the form names. If it changed, names already stored under the
// old section would no longer be found.
constexpr std::string_view kReportFormSection = "Quillon Corvane";

const ReportForm* reportFormOfOption(std::string_view option) {
  for (const ReportForm& f : kReportForms)
    if (f.option == option) return &f;
  return nullptr;
}

// The settings file of the connected company's folder.
std::string companySetupFile() { return (CompanyFolder{db::dataFolder()}.settingsFolder() / "QYSetup.ini").string(); }

// Accepts an absent code, which means no change, and a code that equals a list entry exactly, case
// included. Anything else throws with the whole list, the blank code spelled out: quote format "X"
// gives 'There is no quote format "X"; it is one of "" (the standard form), ZazaDivov.'
template <std::size_t N>
void checkCode(const std::optional<std::string>& code, const std::array<std::string_view, N>& known,
               std::string_view what) {
  if (!code || std::find(known.begin(), known.end(), *code) != known.end()) return;
  std::string list;
  for (std::string_view k : known) list += (list.empty() ? "" : ", ") + (k.empty() ? std::string("\"\" (the standard form)") : std::string(k));
  throw HostError("There is no " + std::string(what) + " \"" + *code + "\"; it is one of " + list + ".");
}

// Matches the Str<250> fields the form names are stored in, and is applied to the names in the
// settings file too.
constexpr std::size_t kFormNameBytes = 250;

// A designed form is named by its file; with the format "ZazaDivov" and no form, nothing prints.
void checkForm(const std::optional<std::string>& format, const Str<250>& storedForm,
               const std::optional<std::string>& form, std::string_view what) {
  // A form given in this change wins over the stored one even when it is empty. So "ZazaDivov"
  // together with an empty form is refused although the row still holds a name, while "ZazaDivov"
  // alone passes when a name is stored.
  const std::string f = form ? *form : storedForm.clip();
  if (format && *format == kDesigned && f.empty())
    throw HostError("The " + std::string(what) + " format \"ZazaDivov\" prints a designed form: name it with --" +
                    std::string(what) + "-form.");
  if (form && form->size() > kFormNameBytes) throw HostError("A form's file name has at most 250 characters.");
}

// The firm's phone and fax on its documents: each is printed where a company option says so,
// the invoices' and receipts' (bits 1 and 2 of the invoice options), the statements' (bits 1
// and 2 of the statement options) and, for the phone, the orders'.
struct PrintedLine {
  // A mask, not a position: 1 for the phone and 2 for the fax, the same in the invoice and the
  // statement flags.
  Byte bit;
  // True when the line also has the separate PhoneOnForms switch, which holds 0 or 1 and is no
  // part of the flags.
  bool onOrders;
};
constexpr PrintedLine kPrintPhone{1, true};
constexpr PrintedLine kPrintFax{2, false};

// Changes one line's bit and keeps the others, which belong to other options. With flags 5,
// turning the fax (2) on gives 7, and turning it off again gives 5. Only the SYS buffer or other
// record passed in changes; saving is the caller's part.
void printOn(SYSTEMS_Rec& s, PrintedLine line, bool on) {
  const auto set = [&](Byte& flags) { flags = static_cast<Byte>(on ? flags | line.bit : flags & ~line.bit); };
  // The flags are changed as plain Byte copies, since set takes a Byte reference, and then written
  // back to the record.
  Byte invoice = s.InvoiceFlags, statement = s.StatementOptions;
  set(invoice);
  set(statement);
  s.InvoiceFlags = invoice;
  s.StatementOptions = statement;
  if (line.onOrders) s.PhoneOnForms = on ? 1 : 0;
}

// Reads back what printOn sets, as a phrase such as "invoices and receipts, statements", or "none"
// when no place prints the line.
std::string printedOn(const SYSTEMS_Rec& s, PrintedLine line) {
  std::string out;
  const auto add = [&](bool on, const char* what) {
    if (on) out += (out.empty() ? "" : ", ") + std::string(what);
  };
  add((s.InvoiceFlags & line.bit) != 0, "invoices and receipts");
  add((s.StatementOptions & line.bit) != 0, "statements");
  if (line.onOrders) add(s.PhoneOnForms != 0, "orders and quotes");
  return out.empty() ? "none" : out;
}

// Opens SYSTEMS and reads its first row in record id order into SYS, then closes the table when
// the scope ends, also when an exception leaves it. Copying is forbidden because a copy would
// close the table a second time.
struct OpenSystems {
  OpenSystems() {
    if (!db::OPEN(SYSTEMS)) throw HostError("The company settings cannot be read: " + ERROR());
    db::SET(SYS.KEYRECORDID);
    if (!db::NEXT(SYSTEMS)) {
      // A destructor does not run for an object whose constructor throws, so the table is closed
      // here by hand.
      db::CLOSE(SYSTEMS);
      throw HostError("The company database holds no company settings (SYSTEMS row).");
    }
  }
  ~OpenSystems() { db::CLOSE(SYSTEMS); }
  OpenSystems(const OpenSystems&) = delete;
  OpenSystems& operator=(const OpenSystems&) = delete;
};

// A blank format reads as "standard", and the form is added only when there is one: "ZazaDivov"
// with form "a.frm" gives "ZazaDivov (form a.frm)". A stored form is shown even when the format is
// not the designed one.
std::string shown(std::string_view format, std::string_view form) {
  std::string s = format.empty() ? std::string("standard") : std::string(format);
  if (!form.empty()) s += " (form " + std::string(form) + ")";
  return s;
}

// The company's CONTROL row (a company has one); false when there is none or it cannot be read.
bool controlRow(CONTROL_Rec& out) {
  // The empty first function sets no starting key and the second accepts whatever row comes, so
  // the first row by record id is taken.
  return bool(db::first(out, &CONTROL_Rec::KEYRECORDID, [](CONTROL_Rec&) {}, [](const CONTROL_Rec&) { return true; }));
}

// Takes the finished hash, never the password itself. changeCompanySettings calls it inside its
// transaction, so a throw here leaves before the commit.
void storeSystemPassword(const std::string& hash) {
  CONTROL_Rec c;
  if (!controlRow(c)) {
    // Clears whatever the failed read may have left, so that the new row carries nothing but the
    // hash.
    CLEAR(c);
    c.PasswordHash = hash;
    if (!db::add(c)) throw HostError("The system password cannot be saved: " + ERROR());
    return;
  }
  // The id is copied out so that the update can find the same row again by key. The hash is then
  // set on the row handed to the callback, not on c, so the other fields keep what that row holds.
  const Long id = c.RecordID;
  if (!db::update(&CONTROL_Rec::KEYRECORDID, [id](CONTROL_Rec& k) { k.RecordID = id; }, [&](CONTROL_Rec& row) {
        row.PasswordHash = hash;
        return true;
      }))
    throw HostError("The system password cannot be saved: " + ERROR());
}

}  // namespace

std::span<const CompanyAccount> companyAccounts() { return kAccounts; }

std::span<const CompanyDetail> companyDetails() { return details(); }

std::span<const ReportForm> reportForms() { return kReportForms; }

// An unknown procedure and a known one without an entry both give an empty string, so a caller
// cannot tell them apart.
std::string reportFormOf(std::string_view procedure, const std::string& setupFile) {
  for (const ReportForm& f : kReportForms)
    if (f.procedure == procedure) return GETINI(kReportFormSection, f.key, "", setupFile);
  return {};
}

// Asks the ledger about each account being set and throws the first refusal. An empty account
// clears the setting and has nothing to look up. Kept apart from checkCompanySettings, which
// checks without the ledger or the stored row.
void checkLedgerAccounts(const CompanySettingsChange& c) {
  for (const auto& [option, account] : c.accounts) {
    if (account.empty()) continue;
    const CompanyAccount* a = accountOf(option);
    if (!a) throw HostError("There is no company account " + option + ".");
    if (auto why = ledgerAccountRefusal(account, *a)) throw HostError(*why);
  }
}

// Checks what can be judged from the change alone and throws at the first mistake. Its refusal of
// unknown options is a precondition of the unchecked lookups in changeCompanySettings, so a new
// option map needs its check here as well.
void checkCompanySettings(const CompanySettingsChange& c) {
  checkCode(c.invoiceFormat, kInvoiceFormats, "invoice format");
  checkCode(c.orderFormat, kOrderFormats, "order format");
  checkCode(c.quoteFormat, kOtherFormats, "quote format");
  checkCode(c.pickFormat, kOtherFormats, "pick ticket format");
  checkCode(c.packFormat, kOtherFormats, "packing slip format");
  checkCode(c.statementFormat, kStatementFormats, "statement format");
  for (const auto& [option, form] : c.reportForms) {
    if (!reportFormOfOption(option)) throw HostError("There is no designed print " + option + ".");
    if (form.size() > kFormNameBytes) throw HostError("A form's file name has at most 250 characters.");
  }
  // This range also makes the later cast to Byte lossless.
  if (c.cardProcessor && (*c.cardProcessor < 0 || *c.cardProcessor > 2))
    throw HostError("The card processor is 0 (none), 1 (the first) or 2 (the second).");
  for (const auto& [option, value] : c.details) {
    const CompanyDetail* d = detailOf(option);
    if (!d) throw HostError("There is no company detail " + option + ".");
    // Each is one line of the documents' heading.
    checkLine(value, d->capacity, "The company's " + std::string(d->shown));
    // Only the name is required; the other details may be emptied, and the listing then shows them
    // as "none".
    if (option == "--name" && value.empty()) throw HostError("The company's name cannot be blank.");
  }
  // A form's file name is one line of the SYSTEMS row or the settings file (its length is
  // checked with its format).
  for (const std::optional<std::string>* form : {&c.orderForm, &c.quoteForm, &c.pickForm, &c.packForm, &c.statementForm})
    if (*form) checkLine(**form, kFormNameBytes, "A form's file name");
  for (const auto& [option, form] : c.reportForms) checkLine(form, kFormNameBytes, "A form's file name");
  for (const auto& [option, account] : c.accounts) {
    if (!accountOf(option)) throw HostError("There is no company account " + option + ".");
    // The limit is taken from one account field and stands for all of them; the message states it
    // as 12, so the two must change together.
    if (account.size() > decltype(SYSTEMS_Rec::TransitAccount)::capacity)
      throw HostError("An account number has at most 12 characters: " + account + ".");
  }
}

std::vector<std::string> companySettingsLines() {
  OpenSystems s;
  const int cards = SYS.CreditCardSystem;
  std::vector<std::string> lines;
  // Each setting beside the option that sets it: "--cash-account  default checking account of
  // receipts: 1010".
  const auto add = [&](std::string_view option, std::string_view shown, const std::string& value) {
    std::string line(option);
    // Pads the option to 33 columns so that the descriptions line up, with at least two spaces
    // after it. "--cash-account" has 14 characters and gets 19 spaces; an option of 32 would make
    // the column 34 wide.
    line.resize(std::max<std::size_t>(line.size() + 2, 33), ' ');
    lines.push_back(line + std::string(shown) + ": " + value);
  };
  const auto orNone = [](const std::string& v) { return v.empty() ? std::string("none") : v; };
  for (const CompanyDetail& d : details()) add(d.option, d.shown, orNone(d.get(SYS)));
  add("--invoice-format", "invoice format", SYS.InvoiceFormat.clip());
  add("--order-format", "order format", shown(SYS.SalesOrderFormat.clip(), SYS.SalesOrderForm.clip()));
  add("--quote-format", "quote format", shown(SYS.QuoteFormat.clip(), SYS.QuoteForm.clip()));
  add("--pick-format", "pick ticket format", shown(SYS.PickTicketFormat.clip(), SYS.PickTicketForm.clip()));
  add("--pack-format", "packing slip format", shown(SYS.PackSlipFormat.clip(), SYS.PackSlipForm.clip()));
  // The standard statement is stored as "1", not as a blank, so it is turned into a blank here for
  // shown() to print "standard" as it does for the other formats.
  add("--statement-format", "statement format",
      shown(SYS.StatementFormat.clip() == "1" ? std::string() : SYS.StatementFormat.clip(), SYS.StatementDesignerFile.clip()));
  add("--card-processor", "card processor", cards == 0 ? "none" : cards == 1 ? "1 (the first)" : "2 (the second)");
  add("--print-phone", "phone printed on", printedOn(SYS, kPrintPhone));
  add("--print-fax", "fax printed on", printedOn(SYS, kPrintFax));
  for (const CompanyAccount& a : kAccounts) add(a.option, a.shown, orNone((SYS.*a.field).clip()));
  const std::string setup = companySetupFile();
  for (const ReportForm& f : kReportForms) add(f.option, f.shown, orNone(reportFormOf(f.procedure, setup)));
  CONTROL_Rec c;
  // Tells only whether a hash is stored. A CONTROL row that is missing or cannot be read also
  // shows as "not set".
  add("--system-password", "system password", controlRow(c) && !c.PasswordHash.blank() ? "set" : "not set");
  return lines;
}

// Throws HostError at the first thing that is wrong. The checks that need no stored settings come
// before SYSTEMS is opened, and those of the designed forms after it, because they may fall back
// on the form already in the row.
void changeCompanySettings(const CompanySettingsChange& c) {
  checkCompanySettings(c);
  checkLedgerAccounts(c);
  OpenSystems s;
  checkForm(c.orderFormat, SYS.SalesOrderForm, c.orderForm, "order");
  checkForm(c.quoteFormat, SYS.QuoteForm, c.quoteForm, "quote");
  checkForm(c.pickFormat, SYS.PickTicketForm, c.pickForm, "pick");
  checkForm(c.packFormat, SYS.PackSlipForm, c.packForm, "pack");
  checkForm(c.statementFormat, SYS.StatementDesignerFile, c.statementForm, "statement");
  if (c.invoiceFormat) SYS.InvoiceFormat = *c.invoiceFormat;
  if (c.orderFormat) SYS.SalesOrderFormat = *c.orderFormat;
  if (c.orderForm) SYS.SalesOrderForm = *c.orderForm;
  if (c.quoteFormat) SYS.QuoteFormat = *c.quoteFormat;
  if (c.quoteForm) SYS.QuoteForm = *c.quoteForm;
  if (c.pickFormat) SYS.PickTicketFormat = *c.pickFormat;
  if (c.pickForm) SYS.PickTicketForm = *c.pickForm;
  if (c.packFormat) SYS.PackSlipFormat = *c.packFormat;
  if (c.packForm) SYS.PackSlipForm = *c.packForm;
  if (c.statementFormat) SYS.StatementFormat = *c.statementFormat;
  if (c.statementForm) SYS.StatementDesignerFile = *c.statementForm;
  if (c.cardProcessor) SYS.CreditCardSystem = static_cast<Byte>(*c.cardProcessor);
  // An empty account blanks the field.
  for (const auto& [option, account] : c.accounts) SYS.*accountOf(option)->field = account;
  // Must come before the details are stored, since the old name is needed to recognise the
  // subjects. When "A Ltd" becomes "B Ltd", "Invoice from A Ltd" turns into "Invoice from B Ltd",
  // while a subject such as "Your invoice" stays as it is.
  if (auto name = c.details.find("--name"); name != c.details.end()) {
    // The e-mail subjects init wrote in the firm's name follow it; subjects of one's own stay.
    const std::string old = SYS.CompanyName.clip();
    if (SYS.InvoiceEmailSubject.clip() == "Invoice from " + old) SYS.InvoiceEmailSubject = "Invoice from " + name->second;
    if (SYS.StatementEmailSubject.clip() == "Statement from " + old)
      SYS.StatementEmailSubject = "Statement from " + name->second;
  }
  for (const auto& [option, value] : c.details) detailOf(option)->set(SYS, value);
  if (c.printPhone) printOn(SYS, kPrintPhone, *c.printPhone);
  if (c.printFax) printOn(SYS, kPrintFax, *c.printFax);
  // Covers both tables so that the settings and the password hash are saved together. Being
  // declared after s, the transaction object is destroyed before SYSTEMS is closed.
  db::Transaction t({SYSTEMS, CONTROL});
  if (!t) throw HostError("The company settings cannot be saved: " + ERROR());
  if (!db::PUT(SYSTEMS)) throw HostError("The company settings cannot be saved: " + ERROR());
  if (c.systemPasswordHash) storeSystemPassword(*c.systemPasswordHash);
  if (!t.commit()) throw HostError("The company settings cannot be saved: " + ERROR());
  // The settings file is no part of the transaction, so it is written only once the commit has
  // succeeded; a failed commit leaves it untouched. An error here concerns the file alone, as the
  // rows are already saved.
  const std::string setup = companySetupFile();
  for (const auto& [option, form] : c.reportForms)
    if (!PUTINI(kReportFormSection, reportFormOfOption(option)->key, form, setup))
      throw HostError("The settings file " + setup + " cannot be written: " + ERROR());
}

}  // namespace crv::host
