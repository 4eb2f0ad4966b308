// Import files read into records without a database: the order, kinds and numbering the run
// relies on when it checks each record as it comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/importfile.h"

namespace crv::exchange {
namespace {

struct Read {
  char kind;  // 'H', 'D' or 'R'
  int line;
  std::uint32_t invoice;
  std::string what;  // the invoice number, the item, or the refusal
};

std::vector<Read> readAll(ImportFileReader& reader, std::string_view bytes, bool title, ImportPart part) {
  std::vector<Read> out;
  EXPECT_TRUE(reader.start(bytes, title, part));
  ImportRecord r;
  while (reader.next(r)) {
    switch (r.kind) {
      case ImportRecord::Kind::Header: out.push_back({'H', r.line, r.header.invoiceId, r.header.invoiceNo}); break;
      case ImportRecord::Kind::Detail: out.push_back({'D', r.line, r.detail.invoiceId, r.detail.itemId}); break;
      case ImportRecord::Kind::Refused: out.push_back({'R', r.line, 0, r.refusal}); break;
    }
  }
  return out;
}

void expectReads(const std::vector<Read>& got, const std::vector<Read>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].line, want[i].line);
    EXPECT_EQ(got[i].invoice, want[i].invoice);
    EXPECT_EQ(got[i].what, want[i].what);
  }
}

TEST(ImportFile, HeaderAndDetailLinesNumberTheirInvoicesAndRefusalsKeepTheirPlace) {
  ImportFileReader reader(parseLayout("*00#00D00###*00T00"), Format::Comma, FileType::OneFile, "MM/DD/YYYY");
  const std::string file =
      "*Title\r\n"
      "D,orphan\r\n"
      "H,A1,03/05/2016\r\n"
      "\r\n"
      "D,T1\r\n"
      "H,A2,13/45/2016\r\n"   // refused, but its lines still belong to it
      "D,T2\r\n" +
      std::string(kMaxLineBytes + 1, 'x') + "\r\n" +
      "D,\"open\r\n"
      "h,A3,\r\n"
      "D,T3";
  expectReads(readAll(reader, file, true, ImportPart::Header),
              {{'D', 2, 0, "orphan"},
               {'H', 3, 1, "A1"},
               {'D', 5, 1, "T1"},
               {'R', 6, 0, "Bad Invoice Date: 13/45/2016"},
               {'D', 7, 2, "T2"},
               {'R', 8, 0, "Line too long (8193 characters)"},
               {'R', 9, 0, "A quoted field is never closed"},
               {'H', 10, 3, "A3"},
               {'D', 11, 3, "T3"}});
}

TEST(ImportFile, TwoFilesGiveHeadersThenDetailsAndOneRecordFilesHeadersOnly) {
  ImportFileReader two(parseLayout("I00#00###I00T00"), Format::Tab, FileType::TwoFiles, "MM/DD/YY");
  expectReads(readAll(two, "7\tN7\n9\tN9\n", false, ImportPart::Header), {{'H', 1, 7, "N7"}, {'H', 2, 9, "N9"}});
  // A detail line starting with H is still a detail line; the item of a two-file source is
  // its digits.
  expectReads(readAll(two, "Id\tItem\r\n7\tH12x\r\n9\t5\r\n", true, ImportPart::Detail),
              {{'D', 2, 7, "12"}, {'D', 3, 9, "5"}});

  ImportFileReader records(parseLayout("C00#00a00###"), Format::Comma, FileType::OneRecord, "MM/DD/YY");
  expectReads(readAll(records, "42,D1,1\n42,D2,99999999999999\nD,D3,2\n", false, ImportPart::Header),
              {{'H', 1, 0, "D1"}, {'R', 2, 0, "Line Amount too large: 99999999999999"}, {'H', 3, 0, "D3"}});
}

// A line break inside a field is the text's own where the field holds lines (an invoice's
// text); a field of one line (a name) refuses it, and what the code page has that shows
// nothing or controls the line, as every entry refuses such a line.
TEST(ImportFile, BytesOfTheCodePageAndLineBreaksInsideFieldsReadAsText) {
  ImportFileReader reader(parseLayout("C00M00t00#00###"), Format::Comma, FileType::OneRecord, "MM/DD/YY");
  ASSERT_TRUE(reader.start("42,\"Caf\xe9 \x80\",\"One\xb3\xb3Two\",N1\r\n"
                           "42,\"Caf\xe9\xb3\xb3Two\",,N2\r\n"
                           "42,\"Caf\xad\xe9\",,N3\r\n"
                           "42,Caf\xe9,\"One\tTwo\",N4\r\n",
                           false, ImportPart::Header));
  ImportRecord r;
  ASSERT_TRUE(reader.next(r));
  ASSERT_EQ(r.kind, ImportRecord::Kind::Header);
  EXPECT_EQ(r.header.customerName, "Caf\u00e9 \u20ac");
  EXPECT_EQ(r.header.textLine, "One\r\nTwo");
  for (const char* refusal :
       {"Customer Name is one line of text: it cannot hold a line break, a tab or another control character (U+000D).",
        "Customer Name is one line of text: it cannot hold an invisible character or a noncharacter (U+00AD).",
        "Text is lines of text: it cannot hold a tab, a line break other than a new line, or another control character "
        "(U+0009)."}) {
    ASSERT_TRUE(reader.next(r));
    EXPECT_EQ(r.kind, ImportRecord::Kind::Refused);
    EXPECT_EQ(r.refusal, refusal);
  }
  EXPECT_FALSE(reader.next(r));
}

}  // namespace
}  // namespace crv::exchange
