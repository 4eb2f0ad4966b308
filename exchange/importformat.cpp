/*
 * Holds the text rules of the invoice import and export. Reading goes in stages: a layout text
 * becomes item lists, the file's bytes become numbered UTF-8 lines, a line is cut into one field
 * per layout item, and the fields are converted into a header or detail record by pairing them
 * with the items by position. A value that cannot be read adds a message to the caller's problem
 * list and leaves a neutral value, so the rest of the record is still read. The export helpers at
 * the end write quotes, line breaks and dates in forms the reading side takes back.
 */
#include "exchange/importformat.h"

#include <algorithm>
#include <cctype>

#include "platform/runtime/codepage.h"
#include "platform/runtime/str.h"
#include "platform/runtime/textline.h"

namespace crv::exchange {

namespace {

std::string_view rtrim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

bool isBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// The cast matters: toupper is undefined for a negative char, which a byte above 0x7F can be.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

// ---- layouts -----------------------------------------------------------------------------------

Layout parseLayout(std::string_view text) {
  Layout out;
  // 500 characters hold 166 whole groups (498); the loop below leaves the two left over unread.
  text = text.substr(0, std::min(text.size(), kLayoutChars));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool detail = false;
  for (std::size_t at = 0; at + 3 <= text.size(); at += 3) {
    const std::string_view g = text.substr(at, 3);
    // Compared as a whole group, because a single '#' is also an item code: "#00" is an invoice
    // number item, "###" the switch to the detail items.
    if (g == "###") {
      detail = true;
      continue;
    }
    LayoutItem item;
    item.code = g[0];
    const unsigned char d1 = static_cast<unsigned char>(g[1]), d2 = static_cast<unsigned char>(g[2]);
    // "12" gives 12, while " 5" gives 0 because both characters must be digits.
    item.length = std::isdigit(d1) && std::isdigit(d2) ? (d1 - '0') * 10 + (d2 - '0') : 0;
    (detail ? out.detail : out.header).push_back(item);
  }
  return out;
}

std::optional<std::string> layoutText(const Layout& layout) {
  std::string out;
  // Appends one part's groups and stops at the first length that two digits cannot hold; a length
  // of 7 is written as "07".
  auto put = [&](const std::vector<LayoutItem>& items) {
    for (const LayoutItem& i : items) {
      if (i.length < 0 || i.length > kMaxFieldLength) return false;
      out += i.code;
      out += static_cast<char>('0' + i.length / 10);
      out += static_cast<char>('0' + i.length % 10);
    }
    return true;
  };
  if (!put(layout.header)) return std::nullopt;
  out += "###";
  if (!put(layout.detail)) return std::nullopt;
  // Whole groups only: a layout too long for its field loses its last items, never half of one.
  if (out.size() > kLayoutChars) out.resize(kLayoutChars - kLayoutChars % 3);
  return out;
}

// Only the first letter counts, in either case; an empty text or another letter means fixed
// columns.
Format formatOf(std::string_view printOrder) {
  if (printOrder.empty()) return Format::Fixed;
  const char c = upper(printOrder[0]);
  return c == 'C' ? Format::Comma : c == 'T' ? Format::Tab : Format::Fixed;
}

// ---- lines ---------------------------------------------------------------------------------------

bool LineSplitter::next(ImportLine& line, LineProblem& problem) {
  // Cleared on each call, so a caller can tell a line from a problem by problem.line alone.
  problem = {};
  while (at_ < bytes_.size()) {
    std::size_t end = bytes_.find('\n', at_);
    // The last line may lack its line feed; it then ends where the bytes end.
    const std::size_t next = end == std::string_view::npos ? bytes_.size() : end + 1;
    if (end == std::string_view::npos) end = bytes_.size();
    std::string_view raw = bytes_.substr(at_, end - at_);
    // Position and number move on before any skip or return below, so each turn makes progress and
    // skipped lines are still counted.
    at_ = next;
    ++number_;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (number_ == 1 && skipTitle_) continue;
    // Measured on the file's bytes without the line ending; the UTF-8 text made later can be
    // longer than this limit.
    if (raw.size() > kMaxLineBytes) {
      problem = {number_, "Line too long (" + std::to_string(raw.size()) + " characters)"};
      return true;
    }
    if (isBlank(raw)) continue;
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Pairs are replaced before the conversion, while B3 is still a single byte. As the line has
      // already been cut out, the break put in here cannot split the record. Of three B3 in a row,
      // the first two make a break and the third stays a character.
      if (static_cast<unsigned char>(raw[i]) == 0xB3 && i + 1 < raw.size() &&
          static_cast<unsigned char>(raw[i + 1]) == 0xB3) {
        text += "\r\n";
        ++i;
      } else {
        text += raw[i];
      }
    }
    line = {number_, cp1252ToUtf8(text)};
    return true;
  }
  return false;
}

ImportLines splitLines(std::string_view bytes, bool skipTitle) {
  ImportLines out;
  LineSplitter lines(bytes, skipTitle);
  ImportLine line;
  LineProblem problem;
  while (lines.next(line, problem)) {
    // Both can be moved from, since next() resets the problem on each call and assigns the line
    // anew before it hands one out.
    if (problem.line != 0) out.problems.push_back(std::move(problem));
    else out.lines.push_back(std::move(line));
  }
  return out;
}

namespace {

// A quoted field's value from the opening quote at `at`: doubled quotes are one quote. `end`
// is left on the character after the closing quote (the end of the text when none closes).
std::string unquote(std::string_view s, std::size_t at, std::size_t& end, bool& closed) {
  std::string v;
  std::size_t i = at + 1;
  closed = false;
  while (i < s.size()) {
    if (s[i] == '"') {
      // The look ahead comes before the closing case, or a doubled quote would end the value
      // early: "a""b" reads as a"b.
      if (i + 1 < s.size() && s[i + 1] == '"') {
        v += '"';
        i += 2;
        continue;
      }
      closed = true;
      ++i;
      break;
    }
    v += s[i++];
  }
  end = i;
  return v;
}

// A field's text as it stands: a leading quote and the last character go (the way files of
// other programs quote their fixed and tab fields), doubled quotes inside stand for one.
std::string stripQuotes(std::string_view t) {
  // Without a leading quote nothing is changed, not even doubled quotes further in.
  if (t.empty() || t.front() != '"') return std::string(t);
  std::string_view inner = t.substr(1);
  // Dropped only if it is a quote, so a fixed field whose width cuts the closing quote off keeps
  // its whole text.
  if (!inner.empty() && inner.back() == '"') inner.remove_suffix(1);
  std::string v;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    v += inner[i];
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return v;
}

}  // namespace

std::vector<std::string> cutLine(std::string_view line, const std::vector<LayoutItem>& items, Format format,
                                 std::string* problem) {
  // Trailing tabs go as well, so the empty last fields of a tab file vanish here and come back as
  // empty texts from the branch for fields past the end.
  line = rtrim(line);
  std::vector<std::string> out;
  out.reserve(items.size());
  std::size_t pos = 0;
  for (const LayoutItem& item : items) {
    // After the last field pos can stand one past the end of the line, where substr would throw;
    // this test has to come first.
    if (pos >= line.size()) {
      out.emplace_back();
      continue;
    }
    if (format == Format::Fixed) {
      // Columns are characters of the file (one byte each in its code page), not bytes of the
      // line once it is UTF-8: an accented letter must not shift the fields after it.
      const std::size_t len = static_cast<std::size_t>(std::max(item.length, 0));
      const std::string_view field = utf8Prefix(line.substr(pos), len);
      out.push_back(stripQuotes(field));
      // Advances by the size of the field as cut, not of the text with its quotes stripped, or the
      // next column would start too early.
      pos += field.size();
      continue;
    }
    const char sep = format == Format::Comma ? ',' : '\t';
    // Only a quote right at the start of a comma field protects separators inside it. Tab fields
    // are cut at the next tab whatever their quotes.
    if (format == Format::Comma && line[pos] == '"') {
      std::size_t end = 0;
      bool closed = false;
      out.push_back(unquote(line, pos, end, closed));
      // Only the first such problem of a line is kept.
      if (!closed && problem && problem->empty()) problem->assign("A quoted field is never closed");
      // Whatever stands between the closing quote and the separator is not part of the value.
      const std::size_t comma = line.find(sep, end);
      // In "Smith, J" x,12 the value is Smith, J, the x is skipped and the next field is 12. An
      // unclosed quote takes the rest of the line, so the fields after it are empty.
      pos = comma == std::string_view::npos ? line.size() : comma + 1;
      continue;
    }
    // For the last field find answers npos, which min turns into the end of the line.
    const std::size_t end = std::min(line.find(sep, pos), line.size());
    out.push_back(stripQuotes(line.substr(pos, end - pos)));
    pos = end + 1;
  }
  return out;
}

// Looks at the raw line, before any layout is applied. The second character is tested too, so a
// quoted record type, "H", is recognised.
bool isHeaderLine(std::string_view line) {
  return (!line.empty() && upper(line[0]) == 'H') || (line.size() > 1 && upper(line[1]) == 'H');
}

// ---- values ------------------------------------------------------------------------------------

namespace {

// The value of a number's leading digits, after leading blanks; -1 when there are none.
long leadingNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // -1 stands for no digit yet, which keeps a missing number apart from a real 0.
  long v = -1;
  for (int digits = 0; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, ++digits) {
    // Stops at the seventh digit, which also keeps v far from overflowing.
    if (digits >= 6) return -1;  // no part of a date has that many digits
    v = (v < 0 ? 0 : v * 10) + (s[i] - '0');
  }
  return v;
}

int digitCount(std::string_view s) {
  return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
}

}  // namespace

// The format gives just the order of day and month and the separator; the year's length is taken
// from the text, so MM/DD/YYYY also reads 3/7/24.
std::optional<Date> readDate(std::string_view text, std::string_view format) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  text = rtrim(text);
  if (text.empty()) return Date(0);
  const bool dayFirst = format.size() >= 2 && upper(format[0]) == 'D';
  std::string_view first, second, year;
  // 0 means a format without separators, whose text is cut at fixed places: 030724 gives 03, 07
  // and 24.
  const char sep = format.find('/') != std::string_view::npos ? '/' : format.find('-') != std::string_view::npos ? '-' : 0;
  if (sep) {
    const std::size_t s1 = text.find(sep);
    if (s1 == std::string_view::npos) return std::nullopt;
    const std::size_t s2 = text.find(sep, s1 + 1);
    if (s2 == std::string_view::npos) return std::nullopt;
    first = text.substr(0, s1);
    second = text.substr(s1 + 1, s2 - s1 - 1);
    year = text.substr(s2 + 1);
  } else {
    // Two digits each for the first two parts and at least one character of year.
    if (text.size() < 5) return std::nullopt;
    first = text.substr(0, 2);
    second = text.substr(2, 2);
    year = text.substr(4);
  }
  const long a = leadingNumber(first), b = leadingNumber(second), y = leadingNumber(year);
  if (a < 0 || b < 0 || y < 0) return std::nullopt;
  // Anything but digits after the year's leading blanks means the field is no date.
  std::string_view yearDigits = year;
  while (!yearDigits.empty() && yearDigits.front() == ' ') yearDigits.remove_prefix(1);
  // A time after the date, as in 3/7/2024 12:00, is therefore refused.
  if (digitCount(yearDigits) != static_cast<int>(yearDigits.size())) return std::nullopt;
  const int month = static_cast<int>(dayFirst ? b : a), day = static_cast<int>(dayFirst ? a : b);
  // Decided by the digits written, not by the value: 24 goes through the century window, 2024 is
  // taken as it stands.
  const int fullYear = yearDigits.size() <= 2 ? centuryYear(static_cast<int>(y)) : static_cast<int>(y);
  const Date d = dateFromYmd(fullYear, month, day);
  // 0 must not get out as a date here, because callers take it to mean a blank field.
  if (d == 0) return std::nullopt;
  return d;
}

// Filters the text in one pass and parses what is left. "$1,234.50-" keeps 1234.50 with four whole
// digits and becomes -1234.50, as a minus counts wherever it stands.
std::optional<Decimal> readNumber(std::string_view text, int integerDigits) {
  std::string kept;
  bool negative = false, point = false;
  int whole = 0;
  for (char c : text) {
    if (c == '-') {
      negative = true;
    } else if (c == '.') {
      // Later points are dropped but their digits stay as decimals: 1.2.3 reads as 1.23.
      if (!point) kept += '.';
      point = true;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // Skipped zeros do not count against integerDigits, so a number padded with zeros still fits
      // its field.
      if (!point && kept.empty() && c == '0') continue;  // leading zeros say nothing
      if (!point) ++whole;
      if (point && kept.size() > 40) continue;  // places past what a field keeps
      kept += c;
    }
  }
  if (whole > integerDigits) return std::nullopt;
  // Texts such as "000" end up here too, since their zeros were never kept.
  if (kept.empty() || kept == ".") return Decimal(0);
  std::optional<Decimal> v = Decimal::parse(kept);
  if (!v) return Decimal(0);
  return negative ? -*v : *v;
}

bool readFlag(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  text = rtrim(text);
  if (text.empty()) return false;
  const std::string u(1, upper(text[0]));
  // Only a text of exactly one character can mean no: "n" is false, "00" is true.
  return !(text.size() == 1 && (u == "N" || u == "F" || u == "0"));
}

// ---- records -------------------------------------------------------------------------------------

namespace {

// The first `n` characters of a UTF-8 text; never ends inside a character.
std::string cut(const std::string& s, std::size_t n) {
  std::size_t chars = 0, i = 0;
  while (i < s.size() && chars < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte tells the length: C3 shifted right by five is 6, so the character has two
    // bytes. A byte that starts no valid sequence counts as one character.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // Keeps a sequence broken off at the end of the text from running past it.
    i = std::min(s.size(), i + len);
    ++chars;
  }
  return s.substr(0, i);
}

// Unlike readNumber the result stays text, so leading zeros survive: "AC 00120" gives 00120.
std::string numericText(const std::string& s) {
  std::string v;
  for (char c : s)
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-') v += c;
  return v;
}

// Converts single fields for both record readers. Problems are added in layout order to the
// caller's list, which must outlive the Reader; a caller that shows just the first one shows the
// leftmost bad field.
struct Reader {
  std::vector<std::string>& problems;
  std::string_view dateFormat;

  void number(Decimal& out, const std::string& text, std::string_view what, int digits = 13) {
    std::optional<Decimal> v = readNumber(text, digits);
    if (!v) {
      problems.push_back(std::string(what) + " too large: " + cut(text, 20));
      out = Decimal(0);
      return;
    }
    out = *v;
  }
  void date(Date& out, const std::string& text, std::string_view what) {
    // A blank field gives 0 and no problem; only nullopt is reported.
    std::optional<Date> d = readDate(text, dateFormat);
    if (!d) {
      problems.push_back("Bad " + std::string(what) + ": " + cut(text, 20));
      out = 0;
      return;
    }
    out = *d;
  }
  // A text field as it is kept: its first `n` characters, refused (added to the problems) as
  // every entry refuses such a text. `lines`: a text of several lines.
  std::string text(const std::string& t, std::size_t n, std::string_view what, bool lines = false) {
    // Cut before the check, so a text that is too long is shortened rather than refused for its
    // length, and characters past the cut cannot cause a refusal.
    std::string v = cut(t, n);
    if (std::optional<std::string> refused = lineRefusal(v, what, lines)) problems.push_back(std::move(*refused));
    return v;
  }
  void invoiceId(std::uint32_t& out, bool& has, const std::string& text) {
    Decimal v;
    // Nine digits at most, so the id always fits 32 bits. Decimals are dropped (12.7 gives 12),
    // and a blank, zero, negative or too large number leaves the record without an id.
    number(v, text, "Invoice ID", 9);
    const long long id = v.truncated(0).toInt64();
    has = id > 0;
    out = id > 0 ? static_cast<std::uint32_t>(id) : 0;
  }
};

}  // namespace

void readHeader(const std::vector<std::string>& fields, const std::vector<LayoutItem>& items, FileType type,
                std::string_view dateFormat, HeaderRecord& h, std::vector<std::string>& problems) {
  Reader r{problems, dateFormat};
  // In a file of header and detail lines the items come from the detail lines, so the header codes
  // i, d, t, q and u are passed over.
  const bool lineItems = type != FileType::OneFile;
  for (std::size_t i = 0; i < items.size() && i < fields.size(); ++i) {
    const std::string& t = fields[i];
    // Codes are case-sensitive: D is the invoice date, d the item description. If a layout names a
    // code twice, the later field wins.
    switch (items[i].code) {
      case '*': h.recordType = cut(t, 1); break;
      case 'I': r.invoiceId(h.invoiceId, h.hasInvoiceId, t); break;
      case 'C': h.customer = cut(numericText(t), 20); break;
      case 'M': h.customerName = r.text(t, 50, "Customer Name"); break;
      case '#': h.invoiceNo = r.text(t, 30, "Invoice Number"); break;
      case 'D': r.date(h.invoiceDate, t, "Invoice Date"); break;
      case 'U': r.date(h.dueDate, t, "Due Date"); break;
      case 'p': r.date(h.paidDate, t, "Paid Date"); break;
      case 'k': h.checkNo = r.text(t, 15, "Check Number"); break;
      case 'T': h.type = r.text(t, 1, "Invoice Type"); break;
      case 'N': h.description = r.text(t, 50, "Description"); break;
      case 'J': h.jobId = r.text(t, 10, "Job"); break;
      case 'G': h.incomeAccount = r.text(t, 12, "Income Account"); break;
      case 'i': if (lineItems) h.itemId = r.text(t, 15, "Item"); break;
      case 'd': if (lineItems) h.itemDescription = r.text(t, 150, "Item Description"); break;
      case 't': if (lineItems) h.textLine = r.text(t, 1000, "Text", true); break;
      case 'q': if (lineItems) r.number(h.quantity, t, "Quantity"); break;
      case 'u': if (lineItems) r.number(h.unitPrice, t, "Unit Price"); break;
      case 'a': r.number(h.lineAmount, t, "Line Amount"); break;
      case 'X': r.number(h.tax, t, "Tax Amount"); break;
      case 'x': h.taxCode = r.text(t, 10, "Tax Code"); break;
      case 'S': r.number(h.discount, t, "Discount Amount"); break;
      case 'E': r.date(h.discountExpires, t, "Discount Expires"); break;
      case 'R': r.number(h.retention, t, "Retention Amount"); break;
      case 'f': r.number(h.freight, t, "Freight Charge"); break;
      case 'm': r.number(h.misc, t, "Miscellaneous Charge"); break;
      case 'W': h.workOrder = r.text(t, 15, "Work Order"); break;
      case 'P': h.purchaseOrder = r.text(t, 20, "Purchase Order"); break;
      case 'A': r.number(h.amount, t, "Invoice Amount"); break;
      case '1': h.contact = r.text(t, 50, "Contact"); break;
      case '2': h.address = r.text(t, 50, "Address"); break;
      case '3': h.city = r.text(t, 40, "City"); break;
      case '4': h.state = r.text(t, 2, "State"); break;
      case '5': h.zip = r.text(t, 10, "Zip Code"); break;
      // An unknown code still used up its field when the line was cut, so the items after it stay
      // aligned.
      default: break;
    }
  }
  // Amounts are rounded once all fields are in; unitPrice is not among them and keeps the decimals
  // it was read with.
  h.quantity = h.quantity.rounded(2);
  h.lineAmount = h.lineAmount.rounded(2);
  h.tax = h.tax.rounded(2);
  h.discount = h.discount.rounded(2);
  h.retention = h.retention.rounded(2);
  h.freight = h.freight.rounded(2);
  h.misc = h.misc.rounded(2);
  h.amount = h.amount.rounded(2);
}

void readDetail(const std::vector<std::string>& fields, const std::vector<LayoutItem>& items, FileType type,
                DetailRecord& d, std::vector<std::string>& problems) {
  // No detail item is a date, so the date format stays empty.
  Reader r{problems, {}};
  for (std::size_t i = 0; i < items.size() && i < fields.size(); ++i) {
    const std::string& t = fields[i];
    switch (items[i].code) {
      case 'I': r.invoiceId(d.invoiceId, d.hasInvoiceId, t); break;
      // With two files the item id is reduced to digits, points and minus signs before its length
      // is cut; the other types keep it as written.
      case 'T': d.itemId = r.text(type == FileType::TwoFiles ? numericText(t) : t, 20, "Item"); break;
      case 'D': d.description = r.text(t, 150, "Description"); break;
      case 'Q': r.number(d.quantity, t, "Quantity"); break;
      case 'U': r.number(d.unitPrice, t, "Unit Price"); break;
      case 'A': r.number(d.amount, t, "Amount"); break;
      case 'G': d.glAccount = cut(numericText(t), 10); break;
      case 'R': d.relieveInventory = readFlag(t); break;
      case 'L': d.location = r.text(t, 10, "Location"); break;
      case 'B': d.area = r.text(t, 10, "Area"); break;
      case 'F': d.textFlag = readFlag(t); break;
      case 'X': d.text = r.text(t, 1000, "Text", true); break;
      // The record type item '*' of a detail layout ends here: its field is cut but not stored.
      default: break;
    }
  }
  // Quantities keep four decimals and unit prices six, finer than the two of the amount.
  d.quantity = d.quantity.rounded(4);
  d.unitPrice = d.unitPrice.rounded(6);
  d.amount = d.amount.rounded(2);
}

// ---- export texts ---------------------------------------------------------------------------------

std::string quoted(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // A text of 5" pipe is written as "5"" pipe", which cutLine turns back into the same text.
  std::string v = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      v += "\"\"";
    } else if (c == '\r' || c == '\n') {
      // A line break travels as two B3 bytes (U+00B3 twice here, B3 B3 once in the code page).
      v += "\u00B3\u00B3";
      // CR LF is one break, so its LF is skipped; otherwise it would be read back as two. A lone
      // CR or LF also gives one pair, and comes back as CR LF.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      v += c;
    }
  }
  v += '"';
  return v;
}

std::string exportDate(Date d) {
  if (d == 0) return {};
  const Ymd p = ymdOf(d);
  // March 7, 2024 becomes " 3/ 7/2024"; readDate skips the blanks before each part.
  auto two = [](int n) { return n < 10 ? ' ' + std::to_string(n) : std::to_string(n); };
  return two(p.month) + "/" + two(p.day) + "/" + std::to_string(p.year);
}

}  // namespace crv::exchange
