#pragma once
// An invoice import run: the whole file read and checked first (the Preview), then every
// accepted invoice written into the batch in one transaction (the Import).
//
//   ImportRun run(sourceOf(JCL), ARB.BatchID);
//   run.preview();                 // reads, checks, asks the user about missing customers and jobs
//   if (run.errors().empty() || !run.blocked()) run.write();
//
// The error list holds the lines that were refused, in reading order: the first
// kMaxListedErrors of them, then one closing entry telling how many more lines were refused (a
// file of millions of bad lines lists no more than a person reads). An error of the file
// itself (a line too long, a date that names no day, a number too large, an account or job that
// is not on file ...) blocks the whole import: nothing is written until the file is mended. A
// record the user chose to skip (answering No to a new customer or job, or a duplicate number
// under "Always Skip"), and the notice about serial numbers, do not block: the other invoices
// may still be imported.
//
// Questions go through the message boxes and windows of the user's driver: "Add New
// Customer?", the customer-number form, `AskNewJob`, "Import Duplicate Invoice?".
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "exchange/importfile.h"
#include "exchange/importformat.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/jc/jclimits.h"

namespace crv::exchange {

// What a run needs of a source row. The file names are names in the user's own folder of the
// company.
struct ImportSource {
  Long limitId = 0;
  std::string title;
  FileType fileType = FileType::TwoFiles;
  Format format = Format::Comma;
  std::string dateFormat;
  bool useCustomerTable = false;
  int duplicates = 0;  // 0 always allow, 1 always skip, 2 ask
  std::string headerFile, detailFile;
  bool headerTitleRow = false, detailTitleRow = false;
  Layout layout;
};
ImportSource sourceOf(const JCLIMITS_Rec& row);

// The customer-number row the run prepares when the user adds a code to the table ("Add Customer
// to Table?"): the form's insert starts from its code and source instead of a blank row.
struct PreparedCodeRow {
  bool ready = false;
  std::string code;
  Long limitId = 0;
};
inline thread_local PreparedCodeRow PreparedCode;

// The most entries about lines the error list holds; the lines refused beyond them are counted.
inline constexpr std::size_t kMaxListedErrors = 1000;

struct ImportError {
  int line = 0;
  std::string text;
  bool blocking = true;
};

// An accepted header record, with the customer it names on this company's books.
struct HeaderEntry {
  HeaderRecord rec;
  Long customerId = 0;
  int detailCount = 0;
  Decimal detailTotal;
  // The record's amount: in one-record files the line amount, otherwise the invoice amount or,
  // when that is 0, the line amount.
  Decimal amount(FileType type) const;
};

// An accepted line; `header` is the index of its header entry.
struct DetailEntry {
  DetailRecord rec;
  std::size_t header = 0;
  Decimal tax;
};

struct WriteResult {
  bool written = false;
  int invoicesAdded = 0;
  int invoicesMerged = 0;
  std::int64_t lines = 0;
  std::string failure;  // why nothing was written
};

class ImportRun {
 public:
  ImportRun(ImportSource source, Long batchId);
  ~ImportRun();
  ImportRun(const ImportRun&) = delete;
  ImportRun& operator=(const ImportRun&) = delete;

  // Reads both parts of the file and checks every record; false (with the reason in
  // `failure()`) when a file could not be read at all.
  bool preview();
  // Writes every accepted invoice and line into the batch in one transaction; nothing when the
  // batch is another user's, the transaction cannot start or any write fails.
  WriteResult write();

  const std::vector<HeaderEntry>& headers() const { return headers_; }
  const std::vector<DetailEntry>& details() const { return details_; }
  const std::vector<ImportError>& errors() const { return errors_; }
  bool blocked() const;
  const std::string& failure() const { return failure_; }
  // Forgets the accepted records (the user cancelled at the error list).
  void discard();

 private:
  struct Customer;
  bool readFile(const std::string& path, bool titleRow, std::string& bytes);
  bool readPart(ImportFileReader& reader, const std::string& bytes, bool titleRow, ImportPart part);
  void checkHeader(HeaderRecord rec);
  void checkDetail(DetailRecord rec);
  void fail(int line, std::string text, bool blocking = true);
  void closeErrorList();
  const Customer* customer(Long id);
  bool accountExists(const std::string& account);
  bool jobExists(const std::string& job, std::string* incomeAccount = nullptr, Long* customer = nullptr);
  Decimal itemPrice(const std::string& item, Long customerId, bool& found);
  bool resolveCustomer(HeaderRecord& rec, Long& id, bool& skipped);
  bool createCustomer(const HeaderRecord& rec, Long id);
  bool createJob(const HeaderRecord& rec, Long customerId);

  ImportSource source_;
  Long batchId_;
  std::vector<HeaderEntry> headers_;
  std::vector<DetailEntry> details_;
  std::vector<ImportError> errors_;
  // The lines refused beyond the listed ones: how many, whether any of them blocks, and the
  // last line an error was met on (its part and number), so a line refused for two reasons
  // counts once.
  std::int64_t unlistedLines_ = 0;
  bool unlistedBlocking_ = false;
  ImportPart readingPart_ = ImportPart::Header;
  std::pair<ImportPart, int> lastFailed_{ImportPart::Header, 0};
  std::map<std::uint32_t, std::size_t> byInvoiceId_;   // accepted header entries by the file's id
  std::set<std::uint32_t> skippedIds_;                  // invoices the user chose to skip
  std::set<std::string> postedNumbers_;
  std::map<Long, std::unique_ptr<Customer>> customers_;
  std::map<std::string, bool> accounts_;
  struct Job {
    bool found = false;
    std::string incomeAccount;
    std::string purchaseOrder;
  };
  std::map<std::string, Job> jobs_;
  std::string failure_;
  bool mayAddCustomers_ = false, mayAddJobs_ = false;
  std::string defaultIncome_;
  std::string jobIncome_;        // the income account of a job the run creates
  Byte certifiedDefault_ = 0;
  friend class ImportWriter;
};

}  // namespace crv::exchange
