#pragma once
// The invoice text files read by an import source and written by the invoice export: layouts,
// lines cut into fields, dates and numbers read from them, and the header and detail records
// they give. Nothing here touches the database, so it can be fed any bytes at all.
//
// A layout is a text of three-character groups: an item code and a two-digit field length
// ("00" when the file is delimited); "###" separates the header items from the detail items.
//
//   Layout l = parseLayout("*00C00#00###*00T00");
//   ImportLines file = splitLines(bytes, /*skipTitle=*/false);   // Windows-1252 bytes of the file
//   for (const ImportLine& line : file.lines) {
//     std::vector<std::string> f = cutLine(line.text, l.header, Format::Comma);
//     HeaderRecord h;
//     readHeader(f, l.header, FileType::OneFile, "MM/DD/YYYY", h, problems);
//   }
//
// Every reading is bounded: a line longer than kMaxLineBytes is reported, never cut silently;
// a layout holds at most 166 groups; numbers that do not fit their field are reported.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"

namespace crv::exchange {

inline constexpr std::string_view kImportReport = "AR Invoice Import";
inline constexpr std::string_view kExportedTitle = "*Invoices Exported from Corvane";
inline constexpr std::string_view kExportedLayout =
    "*00C00#00D00U00T00N00J00X00S00E00R00W00A00###*00T00D00Q00U00A00G00R00L00B00F00X00";
inline constexpr std::string_view kOutsideTitlePrefix = "*Import from ";
inline constexpr std::string_view kOutsideLayout =
    "*00C00#00D00U00T00N00X00S00E00W00A00###*00T00D00Q00U00A00G00R00L00B00F00X00";
inline constexpr std::size_t kLayoutChars = 500;
// The longest line read. The export keeps full texts (a 1000-character text with every quote
// doubled, a 150-character description ...), so a line of our own export always fits.
inline constexpr std::size_t kMaxLineBytes = 8192;
inline constexpr int kMaxFieldLength = 99;

struct LayoutItem {
  char code = '0';
  int length = 0;
};

struct Layout {
  std::vector<LayoutItem> header;
  std::vector<LayoutItem> detail;
};

// The groups of a layout text, as far as it reaches without trailing blanks; a last group of
// fewer than three characters is not read. A length that is not two digits reads as 0.
Layout parseLayout(std::string_view text);
// The layout text of the items: code and two-digit length each, "###" between the parts. A
// length outside 0..99 cannot be written: answers nullopt (the source form refuses it first).
std::optional<std::string> layoutText(const Layout& layout);

enum class FileType : int { TwoFiles = 0, OneFile = 1, OneRecord = 2 };
enum class Format { Comma, Tab, Fixed };
Format formatOf(std::string_view printOrder);

// One line of a file, numbered from 1 over every line of the file (title row and empty lines
// included), as UTF-8 with each B3 B3 byte pair turned into a line break.
struct ImportLine {
  int number = 0;
  std::string text;
};
struct LineProblem {
  int line = 0;
  std::string text;
};
struct ImportLines {
  std::vector<ImportLine> lines;      // the lines to read: not empty, not the title row
  std::vector<LineProblem> problems;  // lines that cannot be read at all
};
// The file's bytes (Windows-1252, lines ended by CR LF or LF) cut into lines.
ImportLines splitLines(std::string_view bytes, bool skipTitle);
// The same, one line at a time, so a file is never held twice: each call answers the next line
// to read or the next line that cannot be read (`problem` set, `line` untouched); false at
// the end. The bytes must stay as they are while lines are taken.
class LineSplitter {
 public:
  LineSplitter(std::string_view bytes, bool skipTitle) : bytes_(bytes), skipTitle_(skipTitle) {}
  bool next(ImportLine& line, LineProblem& problem);

 private:
  std::string_view bytes_;
  bool skipTitle_;
  std::size_t at_ = 0;
  int number_ = 0;
};

// The texts of the fields of `items` in a line, in item order (a field past the end of the
// line is empty). A quoted field loses its quotes, and a doubled quote inside it stands for
// one quote. `problem`, when given, receives a description of a quote that never closes.
std::vector<std::string> cutLine(std::string_view line, const std::vector<LayoutItem>& items, Format format,
                                 std::string* problem = nullptr);

// A date field read by one of the twelve date formats: 0 when the text is blank, nullopt when
// it names no calendar day. A two-digit year is taken inside the century window.
std::optional<Date> readDate(std::string_view text, std::string_view format);
inline constexpr std::string_view kDateFormats[] = {"MM/DD/YY",   "MM-DD-YY",   "MMDDYY",   "MM/DD/YYYY",
                                                    "MM-DD-YYYY", "MMDDYYYY",   "DD/MM/YY", "DD-MM-YY",
                                                    "DDMMYY",     "DD/MM/YYYY", "DD-MM-YYYY", "DDMMYYYY"};

// The numeric clean-up: only digits, the decimal point and a minus sign count. 0 when no
// number is left; nullopt when the number has more than `integerDigits` digits before the
// point (it would not fit its field).
std::optional<Decimal> readNumber(std::string_view text, int integerDigits = 13);
// The yes/no clean-up: false for N, F, 0 and blank, true for anything else.
bool readFlag(std::string_view text);

// A header record of the file: every header item, as read.
struct HeaderRecord {
  int line = 0;
  std::string recordType;
  std::uint32_t invoiceId = 0;
  bool hasInvoiceId = false;
  std::string customer;  // the customer text (numeric clean-up)
  std::string customerName;
  std::string invoiceNo;
  Date invoiceDate = 0, dueDate = 0, paidDate = 0, discountExpires = 0;
  std::string checkNo;
  std::string type;
  std::string description;
  std::string jobId;
  std::string incomeAccount;
  std::string itemId, itemDescription, textLine;
  Decimal quantity, unitPrice, lineAmount;
  Decimal tax;
  std::string taxCode;
  Decimal discount, retention, freight, misc, amount;
  std::string workOrder, purchaseOrder;
  std::string contact, address, city, state, zip;
};

// A detail record of the file.
struct DetailRecord {
  int line = 0;
  std::uint32_t invoiceId = 0;
  bool hasInvoiceId = false;
  std::string itemId, description;
  Decimal quantity, unitPrice, amount;
  std::string glAccount;
  bool relieveInventory = false;
  std::string location, area;
  bool textFlag = false;
  std::string text;
};

// Reads the fields `cutLine` gave for `items` into a record; what cannot be read (a date that
// names no day, a number too large for its field) is added to `problems`.
void readHeader(const std::vector<std::string>& fields, const std::vector<LayoutItem>& items, FileType type,
                std::string_view dateFormat, HeaderRecord& out, std::vector<std::string>& problems);
void readDetail(const std::vector<std::string>& fields, const std::vector<LayoutItem>& items, FileType type,
                DetailRecord& out, std::vector<std::string>& problems);

// In a file of header and detail lines: is this line a header record?
bool isHeaderLine(std::string_view line);

// Texts as the export writes them: a text field quoted, with its quotes doubled and its line
// breaks as B3 B3 (once converted to Windows-1252); a date as month/day/year with a blank
// before a single digit, empty for no date.
std::string quoted(std::string_view text);
std::string exportDate(Date d);

}  // namespace crv::exchange
