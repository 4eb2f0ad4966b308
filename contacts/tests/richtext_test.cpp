// Letter bodies: the RTF a letter is kept in, read into styled paragraphs and printed to a
// real PDF whose text, fonts and positions are read back with pdftotext and pdffonts.
#include "contacts/richtext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/report/render.h"
#include "platform/report/tests/shellrun.h"

namespace crv::cm::richtext {
namespace {

using report::testkit::run;

constexpr std::string_view kLetter =
    R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman\fcharset0 Times New Roman;}})"
    R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue128;})"
    R"({\*\generator Msftedit 5.41;}\viewkind4\uc1)"
    "\r\n"
    R"(\pard\qc\b\fs32 Quarterly Notice\b0\fs24\par)"
    "\r\n"
    R"(\pard Dear \{Contact\},\par)"
    "\r\n"
    R"(\pard Your account is \i past due\i0 ; please \ul call us\ulnone  at once.\line Thank you.\par)"
    "\r\n"
    R"(\pard\qr\cf1\f1 Caf\'e9 Accounts \{Company Name\}\cf0\f0\par)"
    "\r\n"
    R"(})";

TEST(RichText, ReadsTextStylesAlignmentAndColours) {
  Document doc = read(kLetter);
  ASSERT_EQ(doc.paragraphs.size(), 4u);

  const Paragraph& heading = doc.paragraphs[0];
  EXPECT_EQ(heading.align, Align::Centre);
  ASSERT_EQ(heading.runs.size(), 1u);
  EXPECT_EQ(heading.runs[0].text, "Quarterly Notice");
  EXPECT_TRUE(heading.runs[0].font.bold);
  EXPECT_EQ(heading.runs[0].font.size, 16);
  EXPECT_EQ(heading.runs[0].font.family.str(), "Arial");

  // Escaped braces are text: the merge fields survive reading.
  EXPECT_EQ(doc.paragraphs[1].align, Align::Left);
  EXPECT_EQ(doc.paragraphs[1].runs[0].text, "Dear {Contact},");
  EXPECT_FALSE(doc.paragraphs[1].runs[0].font.bold);
  EXPECT_EQ(doc.paragraphs[1].runs[0].font.size, 12);

  const Paragraph& body = doc.paragraphs[2];
  ASSERT_EQ(body.runs.size(), 5u);
  EXPECT_EQ(body.runs[1].text, "past due");
  EXPECT_TRUE(body.runs[1].font.italic);
  EXPECT_EQ(body.runs[3].text, "call us");
  EXPECT_TRUE(body.runs[3].font.underline);
  EXPECT_EQ(body.runs[4].text, " at once.\nThank you.");

  const Paragraph& signature = doc.paragraphs[3];
  EXPECT_EQ(signature.align, Align::Right);
  EXPECT_EQ(signature.runs[0].text, "Caf\xC3\xA9 Accounts {Company Name}");
  EXPECT_EQ(signature.runs[0].font.colour, 0xFF0000u);
  EXPECT_EQ(signature.runs[0].font.family.str(), "Times New Roman");
}

TEST(RichText, UnicodeEscapesAndPlainText) {
  Document doc = read(R"({\rtf1\uc1 Ni\u241?o \emdash  ok\par})");
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[0].runs[0].text, "Ni\xC3\xB1o \xE2\x80\x94 ok");

  // Text after the last paragraph mark, and a body whose closing brace is missing.
  EXPECT_EQ(read(R"({\rtf1 one\par two})").plainText(), "one\ntwo\n");
  EXPECT_EQ(read(R"({\rtf1 one\par two)").plainText(), "one\ntwo\n");

  Document plain = read("Hello\r\n\r\nWorld\r\n");
  EXPECT_EQ(plain.plainText(), "Hello\n\nWorld\n");
  EXPECT_EQ(plain.paragraphs[0].runs[0].font.family.str(), kDefaultFamily);
}

TEST(RichText, SoftLineBreaksBecomeParagraphsOnlyAsTheControlWord) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {R"(one\line two\line three)", "one\\par\r\ntwo\\par\r\nthree"},
      {"one\\line\r\ntwo", "one\\par\r\n\r\ntwo"},
      {R"(keep \linex100 and \linebetcol here)", R"(keep \linex100 and \linebetcol here)"},
      {R"(a path C:\\line\\x)", R"(a path C:\\line\\x)"},
      {R"(end\line)", "end\\par\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(lineBreaksToParagraphs(c.in), c.out) << c.in;

  Document doc = read(std::string("{\\rtf1 ") + lineBreaksToParagraphs(R"(a\line b\line c\par)") + "}");
  EXPECT_EQ(doc.plainText(), "a\nb\nc\n");
}

struct PdfWord {
  std::string text;
  double xMin, xMax, yMin;
};

std::vector<PdfWord> pdfWords(const std::string& pdf) {
  std::string html = run("pdftotext -bbox '" + pdf + "' -");
  std::vector<PdfWord> words;
  std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back(PdfWord{(*it)[4], std::stod((*it)[1]), std::stod((*it)[3]), std::stod((*it)[2])});
  return words;
}

const PdfWord* find(const std::vector<PdfWord>& words, std::string_view text) {
  for (const PdfWord& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

TEST(RichText, PrintedLetterKeepsItsTextStylesAndPlaces) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("crv_richtext_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string pdf = (dir / "Letter.pdf").string();

  std::vector<report::Page> pages = layout(read(kLetter), PageFrame{});
  ASSERT_EQ(pages.size(), 1u);
  report::PdfWriter writer(pdf);
  ASSERT_TRUE(writer.addPage(pages[0]));
  ASSERT_TRUE(writer.finish()) << writer.error();

  std::string text = run("pdftotext -layout '" + pdf + "' -");
  for (const char* expected : {"Quarterly Notice", "Dear {Contact},", "past due", "call us", "Thank you.",
                               "Caf\xC3\xA9 Accounts {Company Name}"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;

  // Bold, italic and the serif face reach the PDF as their own fonts.
  std::string fonts = run("pdffonts '" + pdf + "'");
  EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Italic"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Serif"), std::string::npos) << fonts;

  // Points: 72 to the inch. The heading is centred on the page between one-inch margins,
  // the body starts at the left margin, the signature ends at the right one, and the line
  // break puts "Thank" on a line of its own below "Your".
  std::vector<PdfWord> words = pdfWords(pdf);
  const PdfWord* quarterly = find(words, "Quarterly");
  const PdfWord* notice = find(words, "Notice");
  const PdfWord* dear = find(words, "Dear");
  const PdfWord* your = find(words, "Your");
  const PdfWord* thank = find(words, "Thank");
  const PdfWord* name = find(words, "Name}");
  ASSERT_TRUE(quarterly && notice && dear && your && thank && name) << run("pdftotext -bbox '" + pdf + "' -");
  EXPECT_NEAR((quarterly->xMin + notice->xMax) / 2, 306, 4);
  EXPECT_NEAR(dear->xMin, 72, 2);
  EXPECT_NEAR(name->xMax, 540, 3);
  EXPECT_NEAR(thank->xMin, 72, 2);
  EXPECT_GT(thank->yMin, your->yMin + 10);
  EXPECT_GT(dear->yMin, quarterly->yMin);
  std::filesystem::remove_all(dir);
}

TEST(RichText, LongLettersWrapWithinTheMarginsAndFlowOntoNewPages) {
  std::string body = "{\\rtf1 ";
  for (int i = 0; i < 120; ++i) body += "Paragraph " + std::to_string(i) + " with enough words to need wrapping across the line width.\\par ";
  body += "}";
  PageFrame frame;
  frame.left = frame.right = 1500;
  std::vector<report::Page> pages = layout(read(body), frame);
  ASSERT_GT(pages.size(), 1u);
  report::TextMeasure measure;
  for (const report::Page& page : pages) {
    for (const report::Item& item : page.items) {
      const auto& t = std::get<report::TextItem>(item);
      EXPECT_GE(t.box.x, 1500);
      EXPECT_LE(t.box.x + measure.width(t.font, t.text), 8500 - 1500 + 1) << t.text;
      EXPECT_GE(t.box.y, 1000);
      EXPECT_LE(t.box.y + measure.lineHeight(t.font), 11000 - 1000);
    }
  }
}

// A word longer than a line (a pasted megabyte without a blank) is broken where each line is
// full and prints whole, in order, inside the margins; so does one wider than the line in a
// paragraph of ordinary words, and a long run of blanks between words leaves them printed.
TEST(RichText, AWordLongerThanTheLineIsBrokenAtTheMargin) {
  struct Case {
    const char* what;
    std::string body;
    std::string printed;  // the text of the lines, joined
  };
  std::string huge;
  for (std::size_t i = 0; huge.size() < (1u << 20); ++i) huge += static_cast<char>('a' + i % 26);
  std::string accented;
  for (int i = 0; i < 400; ++i) accented += "\\u233?";
  std::string accentedText;
  for (int i = 0; i < 400; ++i) accentedText += "\xC3\xA9";
  const Case cases[] = {
      {"a megabyte word", "{\\rtf1 " + huge + "}", huge},
      {"a long word between short ones", "{\\rtf1 Start " + huge.substr(0, 3000) + " end.}",
       "Start " + huge.substr(0, 3000) + " end."},
      {"accented letters are not cut", "{\\rtf1 " + accented + "}", accentedText},
      {"blanks wider than a line", "{\\rtf1 left" + std::string(5000, ' ') + "right}", "leftright"},
  };
  report::TextMeasure measure;
  for (const Case& c : cases) {
    const Document doc = read(c.body);
    const std::vector<report::Page> pages = layout(doc, PageFrame{});
    // The blanks where a line breaks do not print.
    const auto words = [](std::string s) {
      std::erase(s, ' ');
      return s;
    };
    std::string printed;
    std::int32_t lastY = -1;
    std::size_t lastPage = 0, lines = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      for (const report::Item& item : pages[p].items) {
        const auto& t = std::get<report::TextItem>(item);
        EXPECT_TRUE(p > lastPage || t.box.y > lastY) << c.what << ": lines in order";
        lastPage = p, lastY = t.box.y, ++lines;
        EXPECT_GE(t.box.x, 1000) << c.what;
        // Within the margin: each line holds at most what fills it (the measure of a line's
        // pieces may differ from the whole by a unit or two of rounding).
        EXPECT_LE(t.box.x + measure.width(t.font, t.text), 7500 + 3) << c.what << ": " << t.text;
        EXPECT_LE(t.text.size(), 400u) << c.what;
        printed += t.text;
      }
    }
    EXPECT_EQ(words(printed), words(c.printed)) << c.what;
    EXPECT_GT(lines, c.printed.size() / 200) << c.what << ": broken into lines";
  }
}

// Groups nested a million deep read as any group does: the words inside and after them print,
// and the styles of the groups kept still end where their groups end.
TEST(RichText, DeeplyNestedGroupsReadTheirWords) {
  const std::size_t depth = 1'000'000;
  const std::string body = "{\\rtf1 {\\b bold}" + std::string(depth, '{') + "deep" + std::string(depth, '}') +
                           " after {\\i slanted} plain}";
  const Document doc = read(body);
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  EXPECT_EQ(doc.plainText(), "bolddeep after slanted plain\n");
  const auto& runs = doc.paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_TRUE(runs[0].font.bold);
  EXPECT_FALSE(runs[1].font.bold);
  EXPECT_TRUE(runs[2].font.italic);
  EXPECT_FALSE(runs[3].font.italic);
  EXPECT_EQ(layout(doc, PageFrame{}).size(), 1u);
}

// Characters that are not characters (a surrogate, a number past the last plane, bytes that
// are not UTF-8 in the text) read as characters that print, never as broken UTF-8.
TEST(RichText, NonCharactersReadAsReplacementOrCodePage) {
  const Document doc = read("{\\rtf1 a\\u55357?b\\u99999999?c\xED\xA0\x80" "d\xC0\xAF" "e}");
  EXPECT_EQ(doc.plainText(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xC3\xAD\xC2\xA0\xE2\x82\xAC" "d\xC3\x80\xC2\xAF" "e\n");
}

// What the browser's editor writes for an indented paragraph and highlighted words prints
// indented and highlighted.
TEST(RichText, IndentsAndHighlightsPrintAsTheEditorShowsThem) {
  const Document doc =
      read(R"({\rtf1{\colortbl ;\red255\green255\blue0;}\pard\li720 Indented\par\pard {\highlight1 Marked} plain\par})");
  ASSERT_EQ(doc.paragraphs.size(), 2u);
  EXPECT_EQ(doc.paragraphs[0].indent, 500);
  EXPECT_EQ(doc.paragraphs[1].indent, 0);
  ASSERT_EQ(doc.paragraphs[1].runs.size(), 2u);
  EXPECT_EQ(doc.paragraphs[1].runs[0].highlight, std::optional<std::uint32_t>(0xFFFF00));
  EXPECT_FALSE(doc.paragraphs[1].runs[1].highlight);

  const std::vector<report::Page> pages = layout(doc, PageFrame{});
  ASSERT_EQ(pages.size(), 1u);
  int seen = 0;
  for (const report::Item& item : pages[0].items) {
    const auto& t = std::get<report::TextItem>(item);
    if (t.text == "Indented") {
      EXPECT_EQ(t.box.x, 1500);
      EXPECT_FALSE(t.background);
      ++seen;
    } else if (t.text == "Marked") {
      EXPECT_EQ(t.box.x, 1000);
      EXPECT_EQ(t.background, std::optional<std::uint32_t>(0xFFFF00));
      EXPECT_GT(t.box.w, 0);
      ++seen;
    } else if (t.text.find("plain") != std::string::npos) {
      EXPECT_FALSE(t.background);
      ++seen;
    }
  }
  EXPECT_EQ(seen, 3);
}

}  // namespace
}  // namespace crv::cm::richtext
