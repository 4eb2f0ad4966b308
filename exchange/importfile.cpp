/*
 * Turns one part of an import file into a stream of header, detail and refused records. A caller
 * starts the reader on the bytes, then pulls records one by one; each pull takes a line from the
 * splitter, picks the header or detail layout, cuts the line into fields and reads them into the
 * record. A record with a problem is handed out as refused, and reading goes on with the next
 * line. Invoice ids link the lines: the last header's id is kept between calls for the detail
 * lines below it.
 */
#include "exchange/importfile.h"

#include <utility>
#include <vector>

namespace crv::exchange {

ImportFileReader::ImportFileReader(Layout layout, Format format, FileType type, std::string dateFormat)
    : layout_(std::move(layout)), format_(format), type_(type), dateFormat_(std::move(dateFormat)) {}

bool ImportFileReader::start(std::string_view bytes, bool titleRow, ImportPart part) {
  refusal_.clear();
  part_ = part;
  if (bytes.size() > kMaxImportFileBytes) {
    // An empty splitter makes next() answer false at once, so a caller that goes on after a
    // refused start does not get records of an earlier part.
    lines_ = LineSplitter({}, false);
    refusal_ = "The file is larger than " + std::to_string(kMaxImportFileBytes >> 20) + " MB and is not read.";
    return false;
  }
  lines_ = LineSplitter(bytes, titleRow);
  return true;
}

bool ImportFileReader::next(ImportRecord& out) {
  ImportLine line;
  LineProblem problem;
  if (!lines_.next(line, problem)) return false;
  out = ImportRecord{};
  // Line numbers start at 1, so 0 means the splitter reported no problem.
  if (problem.line != 0) {
    out.kind = ImportRecord::Kind::Refused;
    out.line = problem.line;
    out.refusal = std::move(problem.text);
    return true;
  }
  out.line = line.number;
  if (part_ == ImportPart::Detail || (type_ == FileType::OneFile && !isHeaderLine(line.text)))
    readDetailLine(line, out);
  else
    readHeaderLine(line, out);
  return true;
}

namespace {

// The fields of `items` in a line; a quote that never closes is the line's first problem.
std::vector<std::string> fieldsOf(const ImportLine& line, const std::vector<LayoutItem>& items, Format format,
                                  std::vector<std::string>& problems) {
  std::string quote;
  std::vector<std::string> fields = cutLine(line.text, items, format, &quote);
  if (!quote.empty()) problems.push_back(std::move(quote));
  return fields;
}

// A record that cannot be read is refused with its first problem.
void refuse(ImportRecord& out, std::vector<std::string>& problems) {
  // Saved first, because the fresh record below wipes it; that record is already of kind Refused.
  const int line = out.line;
  std::string why = std::move(problems.front());
  out = ImportRecord{};
  out.line = line;
  out.refusal = std::move(why);
}

}  // namespace

void ImportFileReader::readHeaderLine(const ImportLine& line, ImportRecord& out) {
  std::vector<std::string> problems;
  const std::vector<std::string> fields = fieldsOf(line, layout_.header, format_, problems);
  HeaderRecord& rec = out.header;
  rec.line = line.number;
  readHeader(fields, layout_.header, type_, dateFormat_, rec, problems);
  // Two header lines without an id in a new reader get 1 and 2.
  if (type_ == FileType::OneFile && !rec.hasInvoiceId) {
    rec.invoiceId = nextInvoiceId_++;
    rec.hasInvoiceId = true;
  }
  // The detail lines below a header line that cannot be read still belong to it.
  lastHeaderId_ = rec.invoiceId;
  // Stored before refuse() can run: rec refers into out, which that call replaces, and the id
  // would be lost.
  lastHeaderLine_ = line.number;
  if (problems.empty()) out.kind = ImportRecord::Kind::Header;
  else refuse(out, problems);
}

void ImportFileReader::readDetailLine(const ImportLine& line, ImportRecord& out) {
  std::vector<std::string> problems;
  const std::vector<std::string> fields = fieldsOf(line, layout_.detail, format_, problems);
  DetailRecord& rec = out.detail;
  rec.line = line.number;
  readDetail(fields, layout_.detail, type_, rec, problems);
  if (type_ == FileType::OneFile && !rec.hasInvoiceId) {
    rec.invoiceId = lastHeaderId_;
    // With no header line above, the detail stays without an invoice id.
    rec.hasInvoiceId = lastHeaderLine_ != 0;
  }
  if (problems.empty()) out.kind = ImportRecord::Kind::Detail;
  else refuse(out, problems);
}

}  // namespace crv::exchange
