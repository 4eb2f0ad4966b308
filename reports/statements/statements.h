#pragma once
// Customer statements: the run that asks the date and prints them (fixed report or the
// report designer's form), the e-mail queue the fixed report leaves, the window that
// e-mails one PDF per customer, and the statement work file the designer's form prints.
//
// The hand-off values below are process-wide, as the callers (the statement format form
// and list, the customer form) set and read them around a call.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/mail/settings.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "reports/reportformat.h"  // EmailStatementsFlag: set by the statement format, read by the run

namespace crv::ar {

// ---- hand-off values of a statement run ----
inline Date StatementPrintDate = 0;    // 0: the user cancelled the date
inline Str<70> StatementEmailSubject;  // built from the company settings by the run
inline Str<200> StatementEmailBody;

// Heading values the statement work file leaves for the designer's form.
inline Str<50> CompanyName;
inline Str<50> CompanyLine1, CompanyLine2, CompanyLine3, CompanyLine4;
inline Str<1> StatementProcess;
inline Str<50> MOD_CustomerName;

// One recipient of a statement e-mail run; each shown column carries its four colours
// (normal text, normal background, selected text, selected background).
struct EmailQEntry {
  Byte EQOK = 0;  // 1: tagged for sending
  std::array<Long, 4> EQOK_Colors{};
  Short EQOK_FLAG = 1;  // icon: 2 tagged, 1 not
  ULong EQCUSTID = 0;
  std::array<Long, 4> EQCUSTID_Colors{};
  Str<60> EQCUSTNAME;
  std::array<Long, 4> EQCUSTNAME_Colors{};
  Str<30> EQCONTACT;
  std::array<Long, 4> EQCONTACT_Colors{};
  Str<100> EQADDRESS;
  std::array<Long, 4> EQADDRESS_Colors{};
  Str<30> EQPROBLEM;  // "Valid", "Invalid" or "Missing"
  std::array<Long, 4> EQPROBLEM_Colors{};
  Str<200> EQPDFFILENAME;
  Str<10> EQPAGERANGE;
  Str<4> EQPAGEFROM;
  Str<4> EQPAGETO;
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
// Cuts the run's statement file into one file per customer of the tagged EmailQ rows
// (EQPDFFILENAME). A row whose file could not be made keeps a blank file name and is listed
// in `unsplit`; false, with the reason, when the statement file itself cannot be read.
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

// The cipher of the stored SMTP password ("AuthPassword" of "QYSetup.ini"), set once by the
// program after sign-in. Without one a stored password is not read and a typed one never
// stored.
void setStatementMailCipher(mail::PasswordCipher cipher);
const mail::PasswordCipher& statementMailCipher();

}  // namespace crv::ar
