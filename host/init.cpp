#include "host/init.h"

#include <sys/random.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "host/demo.h"
#include "host/demoforms.h"
#include "host/ledger.h"
#include "host/password.h"
#include "host/users.h"
#include "platform/components/crypto/keys.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/register.h"
#include "platform/suite/crvdata/sys/control.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/invoicestatus.h"

namespace crv::host {

namespace {

using Section = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;

// An INI file written whole, once, by its maker: nothing else has it yet.
void writeIni(const fs::path& file, const std::vector<Section>& sections) {
  std::string text;
  for (const auto& [name, keys] : sections) {
    if (!text.empty()) text += "\n";
    text += "[" + name + "]\n";
    for (const auto& [k, v] : keys) text += k + "=" + v + "\n";
  }
  if (!writeFileAtomic(file.string(), text)) throw HostError("The file " + file.string() + " cannot be written: " + ERROR());
}

void makeFolder(const fs::path& p, fs::perms perms) {
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) throw HostError("The folder " + p.string() + " cannot be made: " + ec.message());
  fs::permissions(p, perms, fs::perm_options::replace, ec);
  if (ec) throw HostError("The folder " + p.string() + " cannot be protected: " + ec.message());
}

// The defaults of the settings files the module reads.
void writeSettingsFiles(const Company& c, const std::string& storedDatabase, bool demo) {
  const CompanyFolder& f = c.folder;
  // The sample names the customer-specific pair a user gets on switching its format code to
  // "Custom", and the card processors' accounts, so every window of the sample has what it needs.
  std::vector<std::pair<std::string, std::string>> sampleKeys;
  if (demo)
    sampleKeys = {{"CustomInvoiceFormat", std::string(kDemoCustomInvoicePair)},
                  {"ChargeItPro Server", "cip.cardprocessor.local"},
                  {"ChargeItPro Server ID", "43871"},
                  {"Gateway Transcenter ID", "HRC-TC-0425"},
                  {"Gateway ID", "HRC-GW-7310"}};
  std::vector<std::pair<std::string, std::string>> suiteKeys{
      {"AIAPrintZeros", "0"},
      {"ARCustomerEntryWizard", "0"},
      {"ARTradeInvEntryWizard", "0"},
      {"ARBillingEntryWizard", "0"},
      {"AttachmentCaption", "F"},
      {"CashDrawer", "None"},
      {"ReceiptPrinter", ""},
      {"ReceiptPrinterPaper", "Letter"},
      // The suite's card cipher finds the company's key through this setting.
      {"CardKeyFile", c.cardKeyFile.string()}};
  suiteKeys.insert(suiteKeys.end(), sampleKeys.begin(), sampleKeys.end());
  if (demo)
    for (auto& key : demoReportFormKeys()) suiteKeys.push_back(std::move(key));
  writeIni(f.settingsFolder() / "QYSetup.ini",
           {{"Quillon Corvane", suiteKeys},
            {"Email", {{"Server", ""}, {"Port", "25"}, {"AuthUser", ""}, {"SSL", "0"}, {"TLS", "0"}, {"LastAddress", ""}}}});
  writeIni(f.settingsFolder() / "Corvane.ini",
           {{"Quillon Corvane", {{"ARCustomers", "11"}, {"Orders", "0"}, {"Quotes", "11"}}}});
  writeIni(f.controlFolder() / "NetNotify.ini", {{c.companyId, {{"Posting Alert", "0"}}}});
  writeIni(f.root / "TempValues.tps",
           {{"Quillon Corvane", {{"Merchant User Name", demo ? std::string(kDemoMerchantUser) : std::string()}}}});
  // The report shell's texts; the three a report passes itself are left to the report.
  writeIni(f.root / "CPCSRPTS.INI",
           {{"DISPLAY STRINGS 2.0",
             {{"ProgWinTitlePrvw", "Generating Report"},
              {"ProgWinTitlePrnt", "Printing Report"},
              {"ProgWinPctText", "% Completed"},
              {"ProgWinRecText", "Records Read"},
              {"PrinterDlgTitle", "Report Destination"},
              {"CancelAreYouSureTitle", "Question"},
              {"CancelAreYouSureText", "Are you sure you want to CANCEL this Report?"},
              {"CancelPrvwPartialTitle", "Question"},
              {"CancelPrvwPartialText", "Report Cancellation Requested!||Preview Report generated so far?"},
              {"NoDfltPrtrTitle", "WARNING!"},
              {"NoDfltPrtrText",
               "Warning:  No DEFAULT Printer Driver Found!||Printing may not occur correctly (or at all)|"
               "without a Default printer assigned.||Use CONTROL PANEL (PRINTERS) to set a|"
               "printer as your Default.||Continue with report anyway?"},
              {"NothingToPrvwTitle", "NOTE..."},
              {"NothingToPrvwText", "Nothing to Preview."},
              {"NothingToPrntTitle", "NOTE..."},
              {"NothingToPrntText", "Nothing to Print."},
              {"AsciiOutTitle", "Save to what Filename?"},
              {"AsciiOutMasks", "Text|*.TXT|All Files|*.*"},
              {"DynLblErrTitle", "Problem!"},
              {"DynLblErrText1", "Sorry!||"},
              {"DynLblErrText2", "||Does not support paper type:"},
              {"ButtonYesNoCancel", "&Yes|&No|&Cancel"},
              {"ButtonYesNo", "&Yes|&No"},
              {"ButtonYes", "&Yes"},
              {"ButtonYesNoIgnore", "&Yes|&No|&Ignore"},
              {"ButtonOk", "&Ok"}}}});
  // Last: the company file marks the folder as a finished company.
  writeIni(f.companyFile(), {{std::string(kCompanySection),
                              {{"Database", storedDatabase},
                               {"CompanyID", c.companyId},
                               {"CardKeyFile", c.cardKeyFile.string()}}}});
}

// 16 hex digits: two companies of one name never share a key file.
std::string randomKeyName() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
    throw HostError("The card-data key cannot be named: no random numbers.");
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

void must(bool ok, const std::string& what) {
  if (!ok) throw HostError("The company could not be made (" + what + "): " + ERROR());
}

// The tables init writes: the company's own with its starting ledger, and with the sample
// every table it fills (the sample's ledger in place of the starting one).
std::vector<db::File> initTables(bool demo) {
  std::vector<db::File> files{SYSTEMS, CONTROL, USERFILE};
  if (!demo) {
    files.push_back(GLMASTER);
    files.push_back(GLFISCAL);
    files.push_back(GLBATCH);
  }
  if (demo)
    for (const db::File& f : demoTables())
      if (&f.table() != &SYSTEMS.table()) files.push_back(f);
  return files;
}

// Everything in one transaction: a failure leaves no row behind (on PostgreSQL, where the
// database outlives the folder, as on SQLite).
void writeCompanyRows(const InitOptions& o, const std::string& companyName, const std::string& passwordHash) {
  const std::vector<db::File> files = initTables(o.demo);
  auto closeAll = [&] {
    for (const db::File& f : files) CLOSE(f);
  };
  for (const db::File& f : files)
    if (!OPEN(f)) {
      const std::string why = ERROR();
      closeAll();
      throw HostError("The company could not be made (opening " + f.table().name + "): " + why);
    }
  if (RECORDS(SYSTEMS) > 0 || RECORDS(USERFILE) > 0) {
    closeAll();
    throw HostError("The database already holds a company; nothing was changed.");
  }
  db::Transaction t(std::span<const db::File>(files), 30);
  if (!t) {
    const std::string why = ERROR();
    t.rollback();
    closeAll();
    throw HostError("The company could not be made (starting the transaction): " + why);
  }
  try {
    CLEAR(SYS);
    SYS.RecordID = 1;
    SYS.CompanyName = companyName;
    if (o.demo) {
      SYS.Address1 = "2210 Marine View Dr";
      SYS.City = "Tacoma";
      SYS.State = "WA";
      SYS.Zip = "98422";
      SYS.Phone = "(253) 555-0140";
      SYS.Fax = "(253) 555-0141";
      SYS.HeadingLine = "General Contractor  Lic. HARBORC123";
    }
    SYS.InvoiceFormat = "13006";
    // Made under today's rule: every flag it writes is the rule's.
    SYS.PayStatusRule = kPayStatusRule;
    SYS.InvoiceCopies = 1;
    SYS.StatementFormat = "1";
    SYS.InvoiceEmailSubject = "Invoice from " + companyName;
    SYS.InvoiceEmailBody = "Please find your invoice attached. Thank you for your business.";
    SYS.StatementEmailSubject = "Statement from " + companyName;
    SYS.StatementEmailBody = "Please find your statement of account attached.";
    SYS.SalesOrderName = "Sales Order";
    SYS.NextARInvoice = 1001;
    SYS.AutoNumberARInvoices = 1;
    SYS.CheckDuplicateInvoiceNo = 1;
    SYS.NextCashSale = 1;
    SYS.NextOrderNumber = 1;
    SYS.AutoNumberOrders = 1;
    SYS.NextQuoteNumber = 1;
    SYS.AutoNumberQuotes = 1;
    SYS.NextPONumber = 1;
    SYS.AutoNumberPOs = 1;
    SYS.NextJobNumber = 1;
    SYS.DefaultARAccount = "1200";
    SYS.ARAccount = "1200";
    // Money received is banked: the receipt forms propose the company's cash account as their
    // checking account, as pre-paid invoices do theirs, and refund checks are drawn on the bank.
    SYS.DefaultCashAccount = "1010";
    SYS.CashAccount = "1010";
    // The registers' drawers hold cash not yet banked: a drawer's bank deposit moves it into
    // the checking account, so the two stay accounts of their own.
    SYS.DrawerCashAccount = "1000";
    SYS.BankAccount = "1010";
    SYS.DefaultIncomeAccount = "4000";
    SYS.MiscIncomeAccount = "4900";
    SYS.FinanceChargeAccount = "4800";
    SYS.RefundsPayable = "2150";
    SYS.SalesTaxAccount = "2200";
    SYS.RetainedEarnings = "3900";
    SYS.CurrentEarnings = "3950";
    SYS.MissingAccounts = "9999";
    SYS.Segment1Digits = 4;
    SYS.JobNumberDigits = 6;
    SYS.CostCodeDigits = 6;
    SYS.CostingMethod = "A";
    SYS.DefaultTaxable = 1;
    SYS.CustomerChangeNotes = 1;
    SYS.AgingDays1 = 30;
    SYS.AgingDays2 = 60;
    SYS.AgingDays3 = 90;
    SYS.AgingDays4 = 120;
    SYS.AgingDays5 = 150;
    must(ADD(SYSTEMS), "company settings");

    // No system password is set: the hash stays blank until an administrator sets one.
    CLEAR(CTL);
    CTL.RecordID = 1;
    must(ADD(CONTROL), "control record");

    CLEAR(USR);
    USR.UserID = o.adminUser;
    USR.FullName = o.adminName;
    const std::size_t space = o.adminName.find(' ');
    USR.FirstName = o.adminName.substr(0, space);
    if (space != std::string::npos) USR.LastName = o.adminName.substr(space + 1);
    USR.PasswordHash = passwordHash;
    // The sample company's office mailbox: reports e-mailed from the sample go out from it.
    if (o.demo) USR.Email = std::string(kDemoOfficeEmail);
    grantEveryRight(USR);
    USR.BackupBeforePosting = 0;
    must(ADD(USERFILE), "administrator");
    if (o.demo) writeDemoCompany(o.asOf, passwordHash);
    else writeStartingLedger(YEAR(o.asOf != 0 ? o.asOf : TODAY()));
    must(t.commit(), "saving the company");
  } catch (...) {
    t.rollback();
    closeAll();
    throw;
  }
  closeAll();
}

}  // namespace

std::string companyIdFor(std::string_view companyName) {
  std::string id;
  for (char c : companyName) {
    if (std::isalnum(static_cast<unsigned char>(c))) id += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (id.size() == 5) break;
  }
  return id.empty() ? "CO001" : id;
}

InitResult initCompany(const InitOptions& o, std::string_view password) {
  const auto admin = normaliseUserId(o.adminUser);
  if (!admin) throw HostError("The administrator's user id must have 1 to 3 characters.");
  if (const auto refusal = newUserIdRefusal(*admin)) throw HostError(*refusal);
  const std::string stored = storedDatabaseSetting(o.database);

  Company c;
  c.folder.root = companyRoot(o.folder);
  const fs::path root = c.folder.root;
  std::error_code ec;
  if (fs::exists(c.folder.companyFile(), ec))
    throw HostError(root.string() + " already holds a company; nothing was changed.");
  const bool existed = fs::exists(root, ec);
  if (existed && (!fs::is_directory(root, ec) || !fs::is_empty(root, ec)))
    throw HostError(root.string() + " is not an empty folder; give a new or empty folder for the company.");

  c.companyName = !o.companyName.empty() ? o.companyName : o.demo ? std::string(kDemoCompanyName) : "My Company";
  checkLine(c.companyName, decltype(SYSTEMS_Rec::CompanyName)::capacity, "The company's name");
  c.companyId = companyIdFor(c.companyName);
  c.database = resolveDatabase(c.folder, stored);
  const fs::path keyFolder = o.keyFolder.empty() ? defaultKeyFolder() : fs::absolute(o.keyFolder).lexically_normal();
  if (!o.keyInFolder && insideFolder(keyFolder, root))
    throw HostError("The card-data key folder " + keyFolder.string() +
                    " lies inside the company folder: a copy of the folder would carry the key with the card data. "
                    "Give a key folder outside it.");
  c.cardKeyFile = keyFolder / (c.companyId + "-" + randomKeyName() + ".key");
  bool keyMade = false;

  auto undo = [&] {
    db::closeConnection();
    if (keyMade) fs::remove(c.cardKeyFile, ec);
    if (!existed) fs::remove_all(root, ec);
    else
      for (const auto& entry : fs::directory_iterator(root, ec)) fs::remove_all(entry.path(), ec);
  };

  try {
    constexpr auto ownerOnly = fs::perms::owner_all;
    makeFolder(root, ownerOnly);
    makeFolder(c.folder.settingsFolder(), ownerOnly);
    makeFolder(c.folder.controlFolder(), ownerOnly);
    makeFolder(keyFolder, ownerOnly);
    makeFolder(c.folder.tempFolder(), ownerOnly);

    try {
      crypto::createKeyFile(c.cardKeyFile.string());
      keyMade = true;
    } catch (const crypto::CryptoError& e) {
      throw HostError(std::string("The card-data key cannot be made: ") + e.what());
    }

    // The hash is made before anything is written, so a failure here leaves no user
    // without a password.
    const std::string hash = passwordHash(password);

    registerDataTables();
    db::setDatabase(c.database);
    db::setDataFolder(root.string());
    must(db::connection() != nullptr, "opening the database");
    must(db::ensureSchema(), "making the tables");

    InitOptions opts = o;
    opts.adminUser = *admin;
    writeCompanyRows(opts, c.companyName, hash);
    writeSettingsFiles(c, stored, o.demo);
    db::closeConnection();
  } catch (const HostError&) {
    undo();
    throw;
  } catch (const std::exception& e) {
    undo();
    throw HostError(std::string("The company could not be made: ") + e.what());
  }
  return InitResult{c, *admin};
}

}  // namespace crv::host
