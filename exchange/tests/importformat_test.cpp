// The text files of the invoice import and export, read without a database.
#include <gtest/gtest.h>

#include "exchange/importformat.h"

namespace crv::exchange {
namespace {

// Gives the header side only, so the layouts passed to it need no ### marker.
std::vector<LayoutItem> items(std::string_view layout) { return parseLayout(layout).header; }

// A layout is read in groups of three characters, a code and a length of two digits. The code # is
// also the marker's character: #10 is a field of length 10, while ### parts the header from the
// detail. The two trailing blanks make no group and are gone when the layout is written out again.
TEST(ImportLayout, GroupsOnBothSidesOfTheMarker) {
  const Layout l = parseLayout("*00C05#10###*00T20  ");
  ASSERT_EQ(l.header.size(), 3u);
  EXPECT_EQ(l.header[1].code, 'C');
  EXPECT_EQ(l.header[1].length, 5);
  EXPECT_EQ(l.header[2].length, 10);
  ASSERT_EQ(l.detail.size(), 2u);
  EXPECT_EQ(l.detail[1].length, 20);
  EXPECT_EQ(*layoutText(l), "*00C05#10###*00T20");
  EXPECT_EQ(*layoutText(parseLayout("###")), "###");
  EXPECT_EQ(*layoutText(parseLayout(kExportedLayout)), kExportedLayout);
}

// Of C00#0 only C00 is whole. On the way back a length of 100 does not fit two digits, so
// layoutText gives no text rather than a layout that would read differently.
TEST(ImportLayout, AShortLastGroupIsNotReadAndLengthsOver99AreRefused) {
  EXPECT_EQ(parseLayout("C00#0").header.size(), 1u);
  Layout l;
  l.header.push_back({'C', 100});
  EXPECT_FALSE(layoutText(l));
}

TEST(ImportLines, QuotedCommaAndDoubledQuotes) {
  const auto f = cutLine("H,100,\"Smith, Jones\",5", items("*00C00M00#00"), Format::Comma);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0], "H");
  EXPECT_EQ(f[1], "100");
  EXPECT_EQ(f[2], "Smith, Jones");
  EXPECT_EQ(f[3], "5");
  // A doubled quote stays one quote; the field goes on after it.
  const auto g = cutLine("\"a \"\"b\"\" c\",x", items("N00N00"), Format::Comma);
  EXPECT_EQ(g[0], "a \"b\" c");
  EXPECT_EQ(g[1], "x");
}

TEST(ImportLines, TabFixedAndPastTheEnd) {
  EXPECT_EQ(cutLine("\"abc\"\tx", items("N00N00"), Format::Tab)[0], "abc");
  // The widths 3, 5 and 2 ask for ten columns of a line that has six: the second field gets the
  // three characters left, and the third starts past the end and is empty.
  const auto f = cutLine("AAABBB", items("N03N05N02"), Format::Fixed);
  EXPECT_EQ(f[0], "AAA");
  EXPECT_EQ(f[1], "BBB");
  EXPECT_EQ(f[2], "");
  // An unused group still takes its field.
  const auto g = cutLine("1,2,3", items("C00000#00"), Format::Comma);
  // The middle group, 000, takes the 2, so the third field is still the 3.
  EXPECT_EQ(g[2], "3");
}

TEST(ImportLines, FixedColumnsCountTheFilesCharactersNotTheirUtf8Bytes) {
  // Each of these is one byte, one column, in the file: the fields after them stay in place.
  const ImportLines l = splitLines("Caf\xe9 N1\x80" "5\r\n\x90\x90\x90\x90\x90N2\xe2" "1\r\n", false);
  ASSERT_EQ(l.lines.size(), 2u);
  const auto f = cutLine(l.lines[0].text, items("M05#02a02"), Format::Fixed);
  EXPECT_EQ(f[0], "Caf\u00e9 ");
  EXPECT_EQ(f[1], "N1");
  EXPECT_EQ(f[2], "\u20ac" "5");
  const auto g = cutLine(l.lines[1].text, items("M05#02a02"), Format::Fixed);
  EXPECT_EQ(g[1], "N2");
  EXPECT_EQ(g[2], "\u00e2" "1");
}

TEST(ImportLines, AnUnclosedQuoteIsReported) {
  std::string problem;
  cutLine("\"abc,def", items("N00N00"), Format::Comma, &problem);
  EXPECT_FALSE(problem.empty());
}

TEST(ImportLines, LinesNumberedOverTheWholeFileAndLongLinesReported) {
  std::string bytes = "Title\r\n\r\nH,1\r\n" + std::string(kMaxLineBytes + 1, 'x') + "\r\nD,\xB3\xB3\xE9\r\n";
  const ImportLines l = splitLines(bytes, true);
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_EQ(l.lines[0].number, 3);
  EXPECT_EQ(l.lines[1].number, 5);
  // A pair of B3 bytes stands for a line break inside a field; quoted writes the same pair on
  // export.
  EXPECT_EQ(l.lines[1].text, "D,\r\n\u00e9");
  ASSERT_EQ(l.problems.size(), 1u);
  EXPECT_EQ(l.problems[0].line, 4);
}

TEST(ImportDates, ReadByTheirFormat) {
  struct Case {
    const char* format;
    const char* text;
    int y, m, d;
  };
  const Case cases[] = {{"DD/MM/YYYY", "25/12/2016", 2016, 12, 25},
                        {"MMDDYY", "122516", 2016, 12, 25},
                        {"MM/DD/YYYY", " 3/ 5/2016", 2016, 3, 5},
                        {"MM-DD-YY", "12-25-16", 2016, 12, 25},
                        {"DDMMYYYY", "25122016", 2016, 12, 25}};
  for (const Case& c : cases) {
    std::optional<Date> d = readDate(c.text, c.format);
    ASSERT_TRUE(d) << c.text;
    EXPECT_EQ(*d, dateFromYmd(c.y, c.m, c.d)) << c.text;
  }
}

TEST(ImportDatesEdge, BlankIsNoDateAndNonsenseIsRefused) {
  // A blank date is a value, 0, and differs from the empty result that marks a refused one.
  EXPECT_EQ(*readDate("  ", "MM/DD/YYYY"), 0);
  EXPECT_FALSE(readDate("13/45/2016", "MM/DD/YYYY"));
  EXPECT_FALSE(readDate("tomorrow", "MM/DD/YYYY"));
  EXPECT_FALSE(readDate("1/2/20x6", "MM/DD/YYYY"));
}

TEST(ImportValues, NumbersAndFlags) {
  EXPECT_EQ(*readNumber("$1,234.50"), Decimal::fromText("1234.50"));
  EXPECT_EQ(*readNumber("-12"), Decimal(-12));
  // Text without a number reads as zero, not as a failure. Size is what gets refused, and leading
  // zeros do not count towards it: the 29 digits below are just 42.
  EXPECT_EQ(*readNumber("abc"), Decimal(0));
  EXPECT_EQ(*readNumber("00000000000000000000000000042"), Decimal(42));
  EXPECT_FALSE(readNumber("99999999999999"));
  for (const char* no : {"n", "0", "f", "", " "}) EXPECT_FALSE(readFlag(no)) << no;
  for (const char* yes : {"Y", "T", "1", "X"}) EXPECT_TRUE(readFlag(yes)) << yes;
}

TEST(ImportRecords, HeaderOfTheExportLayout) {
  const Layout l = parseLayout(kExportedLayout);
  const std::string line = "H,42,\"00123\", 3/ 5/2016, 4/ 4/2016,P,\"Say \"\"hi\"\"\",\"J1\",7.00,1.5,,0,\"WO\",107.00";
  HeaderRecord h;
  std::vector<std::string> problems;
  readHeader(cutLine(line, l.header, Format::Comma), l.header, FileType::OneFile, "MM/DD/YYYY", h, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(h.customer, "42");
  EXPECT_EQ(h.invoiceNo, "00123");
  EXPECT_EQ(h.invoiceDate, dateFromYmd(2016, 3, 5));
  EXPECT_EQ(h.type, "P");
  EXPECT_EQ(h.description, "Say \"hi\"");
  EXPECT_EQ(h.tax, Decimal::fromText("7.00"));
  EXPECT_EQ(h.discountExpires, 0);
  EXPECT_EQ(h.amount, Decimal(107));
}

// Reading goes on after the first bad field, so one line can report both the impossible date and
// the number of 18 digits.
TEST(ImportRecords, UnreadableFieldsAreProblems) {
  const auto l = items("D00A00");
  HeaderRecord h;
  std::vector<std::string> problems;
  readHeader(cutLine("99/99/2016,123456789012345678", l, Format::Comma), l, FileType::OneFile, "MM/DD/YYYY", h, problems);
  EXPECT_EQ(problems.size(), 2u);
}

TEST(ExportTexts, QuotedAndDated) {
  EXPECT_EQ(quoted("a \"b\"\r\nc  "), "\"a \"\"b\"\"\u00B3\u00B3c\"");
  EXPECT_EQ(exportDate(dateFromYmd(2016, 3, 5)), " 3/ 5/2016");
  EXPECT_EQ(exportDate(0), "");
}

}  // namespace
}  // namespace crv::exchange
