#pragma once
// An import file read into records: the bytes of one part of the file in, its header and
// detail records and the lines it refuses out, in reading order. Nothing is looked up here
// (no customer, job, account or item): the run checks each record against the books as it
// comes, so a record is read, checked and let go before the next one is read.
//
//   ImportFileReader reader(layout, Format::Comma, FileType::OneFile, "MM/DD/YYYY");
//   reader.start(bytes, /*titleRow=*/true, ImportPart::Header);   // bytes held by the caller
//   ImportRecord rec;
//   while (reader.next(rec)) { ... rec.kind, rec.line, rec.header / rec.detail / rec.refusal }
//
// A file of one part (one record per line, or header and detail lines in one file) is all
// ImportPart::Header; the detail file of a two-file source is ImportPart::Detail. In a file of
// header and detail lines, a detail line belongs to the header line above it, and a header
// line with no invoice id gets the next one of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/importformat.h"

namespace crv::exchange {

// The largest import file: far beyond any batch, small enough to hold whole. Checked before a
// byte of the file is read.
inline constexpr std::size_t kMaxImportFileBytes = std::size_t{512} << 20;

enum class ImportPart { Header, Detail };

struct ImportRecord {
  enum class Kind { Header, Detail, Refused };
  Kind kind = Kind::Refused;
  int line = 0;          // the line's number in its file, counting every line
  HeaderRecord header;   // Kind::Header
  DetailRecord detail;   // Kind::Detail
  std::string refusal;   // Kind::Refused: why the line cannot be read
};

class ImportFileReader {
 public:
  ImportFileReader(Layout layout, Format format, FileType type, std::string dateFormat);

  // Starts on one part of the file; `bytes` must stay as they are until the last record is
  // read. False (with the reason in `refusal()`) when the part is larger than an import file
  // may be: nothing of it is read.
  bool start(std::string_view bytes, bool titleRow, ImportPart part);
  // The next record of the part, in reading order; false at its end.
  bool next(ImportRecord& out);
  const std::string& refusal() const { return refusal_; }

 private:
  void readHeaderLine(const ImportLine& line, ImportRecord& out);
  void readDetailLine(const ImportLine& line, ImportRecord& out);

  Layout layout_;
  Format format_;
  FileType type_;
  std::string dateFormat_;
  LineSplitter lines_{{}, false};
  ImportPart part_ = ImportPart::Header;
  std::string refusal_;
  std::uint32_t nextInvoiceId_ = 1;
  std::uint32_t lastHeaderId_ = 0;
  int lastHeaderLine_ = 0;
};

}  // namespace crv::exchange
