#pragma once
// The sample company of `corvane init --demo`: a small general contractor on the south
// Puget Sound with a few dozen customers, its jobs, items, tax codes, ledger accounts and
// fiscal periods, batches of invoices and receipts waiting to be posted, and a history of
// posted invoices, some paid; its draw applications billed, a finished job's retention billed,
// and a day at the register posted, each by the product's own runs. The same `asOf` date always gives the same rows (dates are
// counted back from it), so tests and demonstrations can rely on them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/file.h"

#include "platform/runtime/datetime.h"

namespace crv::host {

inline constexpr std::string_view kDemoCompanyName = "Harbor Ridge Contracting, Inc.";
inline constexpr std::string_view kDemoOfficeEmail = "office@harborridge.example.com";

// What the sample company holds.
struct DemoCounts {
  static constexpr int customers = 36;
  static constexpr int inactiveCustomers = 4;
  static constexpr int contacts = 48;
  static constexpr int phones = 54;
  static constexpr int shipTos = 6;
  static constexpr int notes = 16;  // two for every fifth customer
  static constexpr int jobs = 10;  // the last two bill by draw applications: one finished, one under way
  static constexpr int timeAndMaterialJobs = 1;  // and one more, billed by time and material, not yet billed
  static constexpr int costCodes = 10;
  static constexpr int items = 15;  // a serial-numbered generator and a bundle among them
  static constexpr int taxItems = 10;
  static constexpr int taxCodes = 10;  // one adds the company-wide rate
  static constexpr int zipTaxes = 12;
  static constexpr int accounts = 21;
  static constexpr int fiscalPeriods = 24;
  static constexpr int employees = 5;
  static constexpr int vendors = 5;
  static constexpr int equipment = 4;
  static constexpr int invoiceBatches = 3;
  static constexpr int batchInvoices = 9;
  static constexpr int receiptBatches = 2;
  static constexpr int batchReceipts = 3;
  static constexpr int batchReceiptLinks = 2;
  static constexpr int postedInvoices = 24;
  static constexpr int postedReceipts = 14;
  static constexpr int postedReceiptLinks = 14;
  // A cheque applied to its invoice only in part, posted: the rest waits for the reconciliation.
  static constexpr int partAppliedReceipts = 1;
  static constexpr int ledgerBatches = 1;  // where a refund check goes
  static constexpr int itemPictures = 1;   // the paint's, for the sale window
  // The first invoice number of the sample; SYSTEMS' next number follows the last one used.
  static constexpr int firstInvoiceNo = 1001;
  static constexpr int users = 2;            // the administrator and a sales clerk who cannot post
  static constexpr int drawPhases = 6;
  static constexpr int changeOrders = 1;     // approved, not yet in the draw
  static constexpr int registerBatches = 1;  // the cash register's
  // Yesterday at the yard counter, posted: cash sales and the bank deposit from the drawer.
  static constexpr int registerSales = 3;
  static constexpr int registerSaleLines = 5;
  static constexpr int drawerEntries = 1;
  // The draw job's first application, billed and posted: the job is on its second.
  static constexpr int billedApplications = 1;
  // The finished draw job: two applications of work, each paid less its retainage, then the
  // retention release whose invoice is the final retention billing, posted and not yet paid.
  static constexpr int retentionJobApplications = 3;
  static constexpr int retentionJobPayments = 2;
  static constexpr int bankAccounts = 1;
  static constexpr int quotes = 3;  // current, expired, converted
  static constexpr int orders = 3;  // waiting, partly shipped, made from the converted quote
  static constexpr int bundleComponents = 3;
  static constexpr int serialUnits = 4;
  static constexpr int itemVendors = 7;
  static constexpr int contactManagerContacts = 12;  // eight customers' and four prospects
  static constexpr int contactActivities = 8;
  static constexpr int contactGroups = 2;  // one by filter, one picked by hand
  static constexpr int messageTemplates = 2;  // an e-mail template and a letter
  static constexpr int sharedFormFormats = 11;  // one of each kind of the shared format form
  // And one each of the receipt proof, the sales tax report, the register history and the
  // phase status report, whose kinds their own folders keep.
  static constexpr int savedFormats = sharedFormFormats + 4;
};

// The sample's job billed by draw applications, its change order, and the job billed from its
// job-cost transactions by the automatic billing.
inline constexpr std::string_view kDemoDrawJob = "25-108";
inline constexpr std::string_view kDemoAutoBillingJob = "24-105";
// The job billed by time and material, with costs and nothing billed yet.
inline constexpr std::string_view kDemoTimeAndMaterialJob = "25-109";
// The item whose picture the sale window shows.
inline constexpr std::string_view kDemoPictureItem = "PAINT-INT";
// The finished draw job whose retention was released by a final retention billing.
inline constexpr std::string_view kDemoRetentionJob = "24-100";
// The sales clerk: sells, quotes and bills, but posts nothing.
inline constexpr std::string_view kDemoClerk = "KL";
// The customer-specific invoice pair the sample prints with the format code "Custom".
inline constexpr std::string_view kDemoCustomInvoicePair = "Pellam";
// The register's rate (the Tacoma yard's combined rate) and the company-wide rate a tax code
// may add (the state's share).
inline constexpr std::string_view kDemoSalesTaxRate = "10.3";
inline constexpr std::string_view kDemoCompanyTaxRate = "6.5";
inline constexpr std::string_view kDemoMerchantNumber = "4430219907";
inline constexpr std::string_view kDemoMerchantUser = "HARBOR1";

// The tables the sample writes (SYSTEMS among them, whose next invoice number it moves).
const std::vector<db::File>& demoTables();

// Writes the sample into the company database the table layer is set to: the caller has
// opened demoTables(), started one transaction over them (the sample is all or nothing) and
// written the SYSTEMS row; every other table is empty. The sales clerk's password hash is the
// administrator's: whoever made the sample chose it. Throws HostError.
void writeDemoCompany(Date asOf, const std::string& clerkPasswordHash);

}  // namespace crv::host
