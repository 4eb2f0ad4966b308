#pragma once
// Customer statements: the run that asks the date and prints them (fixed report or the
// report designer's form), the e-mail queue the fixed report leaves, the window that
// e-mails one PDF per customer, and the statement work file the designer's form prints.
//
// The hand-off values below are process-wide, as the callers (the statement format form
// and list, the customer form) set and read them around a call.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/mail/settings.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// ---- hand-off values of a statement run ----
inline Date StatementPrintDate = 0;    // 0: the user cancelled the date
inline Str<70> StatementEmailSubject;  // built from the company settings by the run
inline Str<200> StatementEmailBody;
// Whether the statements are e-mailed after a statement run: set from the statement
// format's "Send via Email" (ARL:TradeInvoices) just before the run, which reads it.
inline Byte EmailStatementsFlag = 0;

// Heading values the statement work file leaves for the designer's form.
inline Str<50> CompanyName;
inline Str<50> CompanyLine1, CompanyLine2, CompanyLine3, CompanyLine4;
inline Str<1> StatementProcess;
inline Str<50> MOD_CustomerName;

// One recipient of a statement e-mail run; each shown column carries its four colours
// (normal text, normal background, selected text, selected background). A colour nobody set
// is -1, the list's own: a highlighted row reads as the list's highlight.
inline constexpr std::array<Long, 4> kListColors{-1, -1, -1, -1};
struct EmailQEntry {
  Byte EQOK = 0;  // 1: tagged for sending
  std::array<Long, 4> EQOK_Colors = kListColors;
  Short EQOK_FLAG = 1;  // icon: 2 tagged, 1 not
  ULong EQCUSTID = 0;
  std::array<Long, 4> EQCUSTID_Colors = kListColors;
  Str<60> EQCUSTNAME;
  std::array<Long, 4> EQCUSTNAME_Colors = kListColors;
  Str<30> EQCONTACT;
  std::array<Long, 4> EQCONTACT_Colors = kListColors;
  Str<100> EQADDRESS;
  std::array<Long, 4> EQADDRESS_Colors = kListColors;
  Str<30> EQPROBLEM;  // "Valid", "Invalid" or "Missing"
  std::array<Long, 4> EQPROBLEM_Colors = kListColors;
  Str<200> EQPDFFILENAME;
  // Wide enough for any page number of a run: a number cut to four digits would send a
  // customer another customer's pages once a run passes 9,999 pages.
  Str<21> EQPAGERANGE;
  Str<10> EQPAGEFROM;
  Str<10> EQPAGETO;
};
inline Queue<EmailQEntry> EmailQ;
inline EmailQEntry& EQ = EmailQ.buffer();

// ---- procedures ----
void PrintARStatementServer();
void GetStatementDate();
void PrintARStatement();
void EmailStatements();
void UpdateEmailQ();
void CreateARSCust();
// Makes one file per customer of the tagged EmailQ rows (EQPDFFILENAME), holding the pages
// of the row's range of the run's statement file. The files are made from the run's kept
// pages (below), a few pages at a time, so the work and memory per customer stay the same
// however long the run. Each file is checked (a PDF with the range's page count) before it
// is used; a row whose file could not be made keeps a blank file name and is listed in
// `unsplit`. False, with the reason, when the run's pages are not there at all.
bool SplitStatements(std::vector<int>& unsplit, std::string& why);

// ---- shared rules ----
// The run's subject: the settings' subject with its first "[COMPANY]" (any case) replaced
// by the company name, cut to 70 characters.
std::string statementSubject(std::string_view subject, std::string_view companyName);
// An address a statement may be sent to: one plain address (letters, digits, "-", ".",
// "_" before and after a single "@", a dotted domain ending in two to four letters), with no
// control character, blank or list separator anywhere.
bool validStatementAddress(std::string_view address);
// "Builders;Northside" → "Northside Builders"; a name without ";" as it stands.
std::string statementName(std::string_view name);

// Where this user's statement files live: the combined PDF, the per-customer files and the
// printable file of the untagged statements. A folder of the data folder per user, so two
// users never overwrite or e-mail each other's statements.
std::string statementFolder();
std::string combinedStatementFile();   // "Customer Statement.pdf"
std::string customerStatementFile(ULong customerId);  // "Customer Statement <id>.pdf"
std::string printableStatementFile();  // "Printable Customer Statements.pdf"
// The page files of the last e-mailing run, kept beside the statement file as long as it
// is: page n of "Customer Statement.pdf" is keptStatementPage(n).
std::string statementPagesFolder();
std::string keptStatementPage(long page);
// Keeps a run's page files in their order, in place of any kept before; false, with the
// reason and nothing kept, when one cannot be kept.
bool keepStatementPages(const std::vector<std::string>& pages, std::string& why);
void dropStatementPages();

// Pages `from` to `to` of the run, both included, counted from 1.
struct StatementPages {
  long from = 0;
  long to = 0;
};
enum class KeptPagesPdf { Made, NotKept, NotMade };
// Makes `file` (titled `title`) of the run's kept pages in `ranges`: every page once, in the
// run's order, however the ranges repeat or overlap. The file is checked (a PDF of that many
// pages) before it counts as made. NotKept when a range is empty or reaches past the kept
// pages, NotMade (with the reason) when the file could not be made or fails the check;
// `file` is left only when made. The work and memory follow the pages asked for, never the
// length of the run.
KeptPagesPdf keptPagesToPdf(std::vector<StatementPages> ranges, const std::string& file, const std::string& title,
                            std::string* why = nullptr);

// Each customer's file of the last run, one after another: its pages copied out of the run's
// statement file as they were written there (read once for all of them), not drawn again.
// When that file is gone or does not hold the run's kept pages, each file is made of the
// kept pages instead (keptPagesToPdf). The files are scratch copies, made again at every
// e-mailing: they are not waited for on the disk.
class StatementCutter {
 public:
  StatementCutter();
  ~StatementCutter();
  StatementCutter(const StatementCutter&) = delete;
  StatementCutter& operator=(const StatementCutter&) = delete;
  // As keptPagesToPdf for the one range: Made (checked to hold that many pages), NotKept,
  // NotMade (with the reason); `file` is left only when made.
  KeptPagesPdf make(const StatementPages& pages, const std::string& file, const std::string& title,
                    std::string* why = nullptr);

 private:
  struct Whole;
  std::unique_ptr<Whole> whole_;
};

}  // namespace crv::ar
