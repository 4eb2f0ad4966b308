// Any bytes as an import file read whole, as the run reads it: the first byte picks the format,
// the file type and the title rows, the second the date format, the bytes up to the first
// newline are the layout, the rest is the file; in a two-file source a form feed ends the header
// file and the detail file follows it. Every record must come in reading order, of the kind its
// part allows, with texts that are whole UTF-8 and no longer than their fields.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "exchange/importfile.h"

using namespace crv::exchange;

namespace {

// Whole UTF-8 characters only; answers the number of characters, or -1.
long utf8Chars(std::string_view s) {
  long chars = 0;
  for (std::size_t i = 0; i < s.size(); ++chars) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return -1;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return -1;
    i += len;
  }
  return chars;
}

void text(std::string_view s, long most) {
  const long n = utf8Chars(s);
  if (n < 0 || n > most) __builtin_trap();
}

void checkHeader(const HeaderRecord& h, FileType type) {
  text(h.recordType, 1);
  text(h.customer, 20);
  text(h.customerName, 50);
  text(h.invoiceNo, 30);
  text(h.checkNo, 15);
  text(h.type, 1);
  text(h.description, 50);
  text(h.jobId, 10);
  text(h.incomeAccount, 12);
  text(h.itemId, 15);
  text(h.itemDescription, 150);
  text(h.textLine, 1000);
  text(h.taxCode, 10);
  text(h.workOrder, 15);
  text(h.purchaseOrder, 20);
  text(h.contact, 50);
  text(h.address, 50);
  text(h.city, 40);
  text(h.state, 2);
  text(h.zip, 10);
  if (type == FileType::OneFile && !h.hasInvoiceId) __builtin_trap();
  if (h.hasInvoiceId != (h.invoiceId != 0)) __builtin_trap();
  if (h.invoiceId > 999999999u && type != FileType::OneFile) __builtin_trap();
  for (const crv::Decimal* d : {&h.quantity, &h.lineAmount, &h.tax, &h.amount})
    if (*d != d->rounded(2)) __builtin_trap();
}

void checkDetail(const DetailRecord& d) {
  text(d.itemId, 20);
  text(d.description, 150);
  text(d.glAccount, 10);
  text(d.location, 10);
  text(d.area, 10);
  text(d.text, 1000);
  if (d.amount != d.amount.rounded(2) || d.unitPrice != d.unitPrice.rounded(6)) __builtin_trap();
}

void readPart(ImportFileReader& reader, std::string_view bytes, bool titleRow, ImportPart part, FileType type) {
  if (!reader.start(bytes, titleRow, part)) __builtin_trap();  // far below the limit
  // Every line is numbered, title row and blank lines included.
  long lastLine = 0;
  long lines = 0;
  for (char c : bytes) lines += c == '\n';
  if (!bytes.empty() && bytes.back() != '\n') ++lines;
  ImportRecord rec;
  while (reader.next(rec)) {
    if (rec.line <= lastLine || rec.line > lines) __builtin_trap();
    if (titleRow && rec.line == 1) __builtin_trap();
    lastLine = rec.line;
    switch (rec.kind) {
      case ImportRecord::Kind::Refused:
        if (rec.refusal.empty()) __builtin_trap();
        text(rec.refusal, 200);
        break;
      case ImportRecord::Kind::Header:
        if (part == ImportPart::Detail || rec.header.line != rec.line) __builtin_trap();
        checkHeader(rec.header, type);
        break;
      case ImportRecord::Kind::Detail:
        if (part == ImportPart::Header && type != FileType::OneFile) __builtin_trap();
        if (rec.detail.line != rec.line) __builtin_trap();
        checkDetail(rec.detail);
        break;
    }
  }
  if (reader.next(rec)) __builtin_trap();  // the end stays the end
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t pick = data[0], shape = pick & 0x3F;
  const Format format = shape % 3 == 0 ? Format::Comma : shape % 3 == 1 ? Format::Tab : Format::Fixed;
  const FileType type = static_cast<FileType>((shape / 3) % 3);
  const bool headerTitle = (pick & 0x40) != 0, detailTitle = (pick & 0x80) != 0;
  const std::string dateFormat(kDateFormats[data[1] % std::size(kDateFormats)]);

  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t nl = rest.find('\n');
  const std::string_view layoutText = nl == std::string_view::npos ? rest : rest.substr(0, nl);
  rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  std::string_view headerPart = rest, detailPart;
  if (type == FileType::TwoFiles) {
    const std::size_t ff = rest.find('\f');
    if (ff != std::string_view::npos) {
      headerPart = rest.substr(0, ff);
      detailPart = rest.substr(ff + 1);
    }
  }

  ImportFileReader reader(parseLayout(layoutText), format, type, dateFormat);
  readPart(reader, headerPart, headerTitle, ImportPart::Header, type);
  if (type == FileType::TwoFiles) readPart(reader, detailPart, detailTitle, ImportPart::Detail, type);
  return 0;
}
