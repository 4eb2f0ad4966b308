/*
 * Checks PDF editing end to end on small real files. Each test starts with two freshly made PDFs
 * whose pages carry short labels as text; edits go through PdfDocument or the whole-file
 * functions, and the results are read back with pdftotext, pdfinfo or qpdf, so a mistake in the
 * library cannot hide behind its own reader. The labels make page order visible: after an edit,
 * the list of labels tells which page landed where. Directory listings and sentinel contents show
 * that failed writes leave nothing behind.
 */
#include "platform/components/pdf/pdfedit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/report/tests/shellrun.h"

namespace crv::pdf {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using report::testkit::run;

// Single quotes keep blanks and shell characters in the path literal. Nothing is escaped, so the
// path itself must hold no single quote.
std::string quoted(const fs::path& p) {
  std::string q = "'";
  q += p.string();
  q += '\'';
  return q;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sizes are in points, 72 to the inch, so the default 612 x 792 is 8.5 x 11 inches. They describe
// the page before rotate is applied.
struct TestPage {
  std::string label;
  double width = 612, height = 792;
  int rotate = 0;
};

// A PDF whose pages each carry their label as text, made directly with qpdf.
void makePdf(const fs::path& path, const std::vector<TestPage>& pages, const char* userPassword = nullptr) {
  QPDF q;
  q.emptyPDF();
  // One indirect font object is shared by all the pages, so copying pages also has to carry along
  // an object that several of them refer to.
  QPDFObjectHandle font = q.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFPageDocumentHelper doc(q);
  for (const TestPage& p : pages) {
    // The label goes unescaped into a PDF string literal, so it must stay free of backslashes and
    // unbalanced parentheses.
    QPDFObjectHandle content = q.newStream("BT /F1 24 Tf 72 72 Td (" + p.label + ") Tj ET");
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, p.width, p.height)));
    page.replaceKey("/Contents", content);
    if (p.rotate) page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(p.rotate));
    QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/F1", font);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fonts);
    page.replaceKey("/Resources", resources);
    doc.addPage(q.makeIndirectObject(page), false);
  }
  QPDFWriter w(q, path.c_str());
  // Without a user password the file is written unencrypted. With one, it cannot be opened until
  // that password is given, which the Password cases rely on.
  if (userPassword)
    w.setR6EncryptionParameters(userPassword, "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
  w.write();
}

// The label of every page of a file, in order, as a PDF reader sees them.
std::vector<std::string> labels(const fs::path& pdf) {
  // pdftotext ends each page with a form feed, so splitting at that character gives one piece per
  // page.
  std::string text = run("pdftotext -layout " + quoted(pdf) + " -");
  std::vector<std::string> out;
  std::istringstream pages(text);
  std::string page;
  while (std::getline(pages, page, '\f')) {
    std::string words;
    std::istringstream in(page);
    // Reading word by word and joining with one blank removes the padding and line breaks that
    // -layout adds.
    std::string w;
    while (in >> w) words += (words.empty() ? "" : " ") + w;
    // A piece without words still counts when a form feed ended it: that is a blank page, listed
    // as "". Only an empty remainder after the last form feed is dropped.
    if (!words.empty() || !pages.eof()) out.push_back(words);
  }
  return out;
}

class PdfEditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* tool : {"pdftotext", "pdfinfo"})
      ASSERT_THAT(run(std::string("command -v ") + tool), HasSubstr(tool)) << tool << " (poppler-utils) is needed";
  }
  void SetUp() override {
    // The process id and the test name together keep tests that run at the same time in separate
    // directories.
    dir_ = fs::temp_directory_path() / ("crv_pdfedit_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier process with the same id would otherwise add stray files to
    // the listings that files() checks.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    a_ = dir_ / "a.pdf";
    b_ = dir_ / "b.pdf";
    // The three pages differ in shape: A1 upright, A2 wide, and A3 stored as 612 x 1008 with a
    // quarter turn, which is shown as 1008 x 612.
    makePdf(a_, {{"A1"}, {"A2", 792, 612}, {"A3", 612, 1008, 90}});
    makePdf(b_, {{"B1"}, {"B2"}});
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The names are sorted because a directory iterator gives no fixed order. Tests compare the
  // whole list, so a temporary file left by a write shows up as an extra name.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_, a_, b_;
};

TEST_F(PdfEditTest, OpensAndMeasuresPages) {
  PdfDocument doc;
  EXPECT_EQ(doc.pageCount(), -1);
  EXPECT_FALSE(doc.pageSize(1));
  EXPECT_EQ(doc.lastError(), PdfError::NoDocument);
  ASSERT_TRUE(doc.open(a_.string())) << doc.errorText();
  EXPECT_EQ(doc.path(), a_.string());
  EXPECT_EQ(doc.pageCount(), 3);
  // makePdf asks for no version, so the file keeps the one qpdf's empty document starts with.
  EXPECT_EQ(doc.version(), "1.3");
  struct {
    int page;
    double w, h;
  } sizes[] = {{1, 612, 792}, {2, 792, 612}, {3, 1008, 612}};  // page 3 is turned a quarter
  for (const auto& s : sizes) {
    auto size = doc.pageSize(s.page);
    ASSERT_TRUE(size) << s.page;
    EXPECT_DOUBLE_EQ(size->width, s.w) << s.page;
    EXPECT_DOUBLE_EQ(size->height, s.h) << s.page;
  }
  // Pages count from 1, so 0 and 4 are the nearest numbers outside a document of three.
  EXPECT_FALSE(doc.pageSize(0));
  EXPECT_FALSE(doc.pageSize(4));
  EXPECT_EQ(doc.lastError(), PdfError::Range);
  EXPECT_EQ(countPages(b_.string()), 2);
}

TEST_F(PdfEditTest, OpenFailuresSayWhyAndKeepTheDocumentHeld) {
  std::ofstream(dir_ / "notes.pdf") << "These are not the pages you are looking for.\n";
  fs::path locked = dir_ / "locked.pdf";
  makePdf(locked, {{"Secret"}}, "s3cret");
  struct {
    fs::path file;
    std::string password;
    PdfError error;
  } cases[] = {
      {dir_ / "missing.pdf", "", PdfError::Open},
      {dir_ / "notes.pdf", "", PdfError::Damaged},
      {locked, "", PdfError::Password},
      {locked, "wrong", PdfError::Password},
      {"", "", PdfError::Open},
  };
  PdfDocument doc;
  // The document held has two pages while the locked file has one, so a count of 2 after each
  // failure proves that the old document is still in place.
  ASSERT_TRUE(doc.open(b_.string()));
  for (const auto& c : cases) {
    EXPECT_FALSE(doc.open(c.file.string(), c.password)) << c.file;
    EXPECT_EQ(doc.lastError(), c.error) << c.file << ": " << doc.errorText();
    EXPECT_FALSE(doc.errorText().empty());
    EXPECT_EQ(doc.pageCount(), 2) << "a failed open keeps the document held";
  }
  // The same object opens the locked file after five failures, so an earlier error does not stick,
  // and the count falls from 2 to 1 as the document is replaced.
  ASSERT_TRUE(doc.open(locked.string(), "s3cret")) << doc.errorText();
  EXPECT_EQ(doc.pageCount(), 1);
  std::string err;
  EXPECT_EQ(countPages((dir_ / "missing.pdf").string(), &err), -1);
  EXPECT_THAT(err, HasSubstr("missing.pdf"));
}

TEST_F(PdfEditTest, PageListsParseAsTheWrapperReadsThem) {
  // An empty list must give an empty set and a malformed one nothing at all; the optional keeps
  // the two apart. The last entry is too large for a 32-bit int and has to be refused, not wrapped
  // into some valid page.
  struct {
    const char* list;
    std::optional<std::vector<int>> pages;
  } cases[] = {
      {"2-2", std::vector<int>{2}},
      {"3-1", std::vector<int>{1, 2, 3}},
      {"1-2, 3", std::vector<int>{1, 2, 3}},
      {"3,1,3", std::vector<int>{1, 3}},
      {"", std::vector<int>{}},
      {"0", std::nullopt},
      {"4", std::nullopt},
      {"1,4", std::nullopt},
      {"1-", std::nullopt},
      {"1,,2", std::nullopt},
      {"x", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parsePageList(c.list, 3), c.pages) << c.list;
}

TEST_F(PdfEditTest, ExtractsARangeAndRefusesABadOne) {
  fs::path out = dir_ / "out.pdf";
  std::string err;
  ASSERT_TRUE(extractPages(a_.string(), 2, 3, out.string(), &err)) << err;
  EXPECT_THAT(labels(out), ElementsAre("A2", "A3"));
  EXPECT_THAT(run("pdfinfo " + quoted(out)), ::testing::ContainsRegex("Pages: +2"));
  // A downward range is turned round, so 3 to 1 gives the pages in rising order. It also replaces
  // the output of the previous call.
  ASSERT_TRUE(extractPages(a_.string(), 3, 1, out.string(), &err)) << err;
  EXPECT_THAT(labels(out), ElementsAre("A1", "A2", "A3"));

  // The output becomes a short text that no PDF writer would produce, so finding "old" afterwards
  // proves that the refused calls never replaced it.
  std::ofstream(out, std::ios::trunc) << "old";
  for (auto [from, to] : {std::pair{0, 2}, {2, 4}, {4, 4}, {-1, 1}}) {
    EXPECT_FALSE(extractPages(a_.string(), from, to, out.string(), &err)) << from << "-" << to;
    EXPECT_THAT(err, HasSubstr("not in"));
  }
  EXPECT_EQ(readAll(out), "old");
  // The target's directory does not exist. The listing below shows that it was not created and
  // that no temporary file stayed behind.
  EXPECT_FALSE(extractPages(a_.string(), 1, 1, (dir_ / "none" / "x.pdf").string(), &err));
  EXPECT_EQ(files(), (std::vector<std::string>{"a.pdf", "b.pdf", "out.pdf"}));
  EXPECT_EQ(countPages(a_.string()), 3) << "the source is never touched";
}

TEST_F(PdfEditTest, MergesFilesInOrder) {
  fs::path out = dir_ / "merged.pdf";
  std::string err;
  ASSERT_TRUE(mergeFiles({a_.string(), b_.string(), a_.string()}, out.string(), &err)) << err;
  EXPECT_THAT(labels(out), ElementsAre("A1", "A2", "A3", "B1", "B2", "A1", "A2", "A3"));
  PdfDocument merged;
  ASSERT_TRUE(merged.open(out.string()));
  // The merged order is A1 to A3 as pages 1 to 3, B1 and B2 as 4 and 5, then A1 to A3 again as 6
  // to 8. Page 7 is therefore the second A2, the wide one.
  EXPECT_DOUBLE_EQ(merged.pageSize(5)->width, 612);
  EXPECT_DOUBLE_EQ(merged.pageSize(6)->width, 612);
  EXPECT_DOUBLE_EQ(merged.pageSize(7)->width, 792);

  fs::path out2 = dir_ / "never.pdf";
  // The first input is good and only the second is missing, so the merge must fail as a whole
  // instead of writing the pages it already has.
  EXPECT_FALSE(mergeFiles({a_.string(), (dir_ / "gone.pdf").string()}, out2.string(), &err));
  EXPECT_THAT(err, HasSubstr("gone.pdf"));
  EXPECT_FALSE(mergeFiles({}, out2.string(), &err));
  EXPECT_FALSE(fs::exists(out2));
}

TEST_F(PdfEditTest, InsertsAndRemovesPages) {
  PdfDocument doc, other;
  ASSERT_TRUE(doc.open(a_.string()));
  ASSERT_TRUE(other.open(b_.string()));
  // Starting from A1 A2 A3, this gives A1 B1 B2 A2 A3. The next call appends B2, and the third
  // copies page 4, now A2, to the front: A2 A1 B1 B2 A2 A3 B2.
  ASSERT_TRUE(doc.insertPages(other, 2)) << doc.errorText();
  EXPECT_EQ(doc.pageCount(), 5);
  ASSERT_TRUE(doc.insertPages(other, -1, 2, 2));
  ASSERT_TRUE(doc.insertPages(doc, 1, 4, 4)) << "a page copied within the document";
  EXPECT_EQ(doc.pageCount(), 7);

  // Refusals change nothing.
  struct {
    int before, from, to;
  } bad[] = {{0, 1, 1}, {9, 1, 1}, {1, 0, 1}, {1, 1, 3}, {1, 2, 1}, {-1, 3, -1}};
  // With seven pages, 8 is the last valid position, so 9 is refused. The source has two pages,
  // which rules out 1 to 3 and a start at 3. Unlike extractPages, insertPages refuses the downward
  // range 2 to 1.
  for (const auto& c : bad) {
    EXPECT_FALSE(doc.insertPages(other, c.before, c.from, c.to)) << c.before << " " << c.from << " " << c.to;
    EXPECT_EQ(doc.lastError(), PdfError::Range);
  }
  EXPECT_FALSE(doc.removePage(0));
  EXPECT_FALSE(doc.removePage(8));
  EXPECT_FALSE(doc.removePages(3, 2));
  PdfDocument none;
  EXPECT_FALSE(doc.insertPages(none, 1));
  EXPECT_EQ(doc.lastError(), PdfError::NoDocument);
  EXPECT_EQ(doc.pageCount(), 7);

  fs::path out = dir_ / "edited.pdf";
  ASSERT_TRUE(doc.write(out.string())) << doc.errorText();
  EXPECT_THAT(labels(out), ElementsAre("A2", "A1", "B1", "B2", "A2", "A3", "B2"));

  // Without the leading A2 the order is A1 B1 B2 A2 A3 B2, and removing pages 2 to 3 then takes
  // out B1 and B2. The second call counts pages as the first one left them.
  ASSERT_TRUE(doc.removePage(1));
  ASSERT_TRUE(doc.removePages(2, 3));
  ASSERT_TRUE(doc.write(out.string()));
  EXPECT_THAT(labels(out), ElementsAre("A1", "A2", "A3", "B2"));

  // The order and the repeat in the list do not matter: pages 2 and 4 of A1 A2 A3 B2 stay, each
  // once. Two pages remain, so the next list fails on page 3 even though page 1 exists.
  ASSERT_TRUE(doc.keepPages({4, 2, 4}));
  ASSERT_TRUE(doc.write(out.string()));
  EXPECT_THAT(labels(out), ElementsAre("A2", "B2"));
  EXPECT_FALSE(doc.keepPages({1, 3}));
  EXPECT_EQ(doc.pageCount(), 2);
}

// Pages copied from a document stay readable after that document is dropped and its file
// is gone, and a document can be written over the file it was read from.
TEST_F(PdfEditTest, CopiedPagesOutliveTheirSourceAndInPlaceWritesAreSafe) {
  PdfDocument doc;
  doc.create();
  EXPECT_EQ(doc.pageCount(), 0);
  {
    PdfDocument src;
    ASSERT_TRUE(src.open(b_.string()));
    ASSERT_TRUE(doc.appendPages(src));
  }
  // The source object went at the end of the block and its file goes here, both before the write,
  // so the write has to find the contents of B1 and B2 without either.
  fs::remove(b_);
  ASSERT_TRUE(doc.appendFile(a_.string(), ""));
  ASSERT_TRUE(doc.write((dir_ / "new.pdf").string())) << doc.errorText();
  EXPECT_THAT(labels(dir_ / "new.pdf"), ElementsAre("B1", "B2", "A1", "A2", "A3"));

  PdfDocument inPlace;
  ASSERT_TRUE(inPlace.open(a_.string()));
  ASSERT_TRUE(inPlace.removePage(2));
  // The target is the very file whose remaining pages are still being read, so it must not be
  // truncated before the new file is complete.
  ASSERT_TRUE(inPlace.write(a_.string())) << inPlace.errorText();
  EXPECT_THAT(labels(a_), ElementsAre("A1", "A3"));
  EXPECT_EQ(files(), (std::vector<std::string>{"a.pdf", "new.pdf"}));

  EXPECT_FALSE(inPlace.write((dir_ / "no" / "where.pdf").string()));
  EXPECT_EQ(inPlace.lastError(), PdfError::Write);
  EXPECT_FALSE(inPlace.write(""));
  EXPECT_EQ(files(), (std::vector<std::string>{"a.pdf", "new.pdf"}));
}

TEST_F(PdfEditTest, DocumentInfoAndVersionRoundTrip) {
  PdfDocument doc;
  ASSERT_TRUE(doc.open(a_.string()));
  EXPECT_EQ(doc.info(InfoKey::Title), "");
  struct {
    InfoKey key;
    const char* value;
    const char* pdfinfoLabel;
  } entries[] = {
      {InfoKey::Title, "Statements — May", "Title"},     {InfoKey::Subject, "Customer statements", "Subject"},
      {InfoKey::Author, "Zoë Ångström", "Author"},       {InfoKey::Keywords, "aging, statements", "Keywords"},
      {InfoKey::Creator, "Corvane AR", "Creator"},       {InfoKey::Producer, "Corvane report engine", "Producer"},
  };
  // Some values hold letters outside ASCII, so the text encoding is tested in both directions.
  for (const auto& e : entries) ASSERT_TRUE(doc.setInfo(e.key, e.value));
  ASSERT_TRUE(doc.setMinimumVersion("1.6"));
  // Neither refused version may disturb the 1.6 set just before, which the version check after
  // reopening confirms.
  EXPECT_FALSE(doc.setMinimumVersion("banana"));
  EXPECT_FALSE(doc.setMinimumVersion("3.0"));
  ASSERT_TRUE(doc.setPageLayout(PageLayout::OneColumn));
  ASSERT_TRUE(doc.setPageMode(PageMode::UseThumbs));
  fs::path out = dir_ / "info.pdf";
  ASSERT_TRUE(doc.write(out.string())) << doc.errorText();

  PdfDocument back;
  ASSERT_TRUE(back.open(out.string()));
  for (const auto& e : entries) EXPECT_EQ(back.info(e.key), e.value);
  EXPECT_EQ(back.version(), "1.6");
  // The values are used as regular expressions without escaping, so entries added to the table
  // must hold no pattern characters.
  std::string info = run("pdfinfo " + quoted(out));
  for (const auto& e : entries)
    EXPECT_THAT(info, ::testing::ContainsRegex(std::string(e.pdfinfoLabel) + ": +" + e.value)) << info;
  EXPECT_THAT(info, ::testing::ContainsRegex("PDF version: +1.6"));
  // PdfDocument can set the layout and mode but has no call to read them, so qpdf reads the
  // catalog directly.
  QPDF raw;
  raw.processFile(out.c_str());
  EXPECT_EQ(raw.getRoot().getKey("/PageLayout").unparse(), "/OneColumn");
  EXPECT_EQ(raw.getRoot().getKey("/PageMode").unparse(), "/UseThumbs");

  // An empty entry is written as empty.
  ASSERT_TRUE(back.setInfo(InfoKey::Title, ""));
  ASSERT_TRUE(back.write(out.string()));
  PdfDocument again;
  ASSERT_TRUE(again.open(out.string()));
  EXPECT_EQ(again.info(InfoKey::Title), "");
  EXPECT_EQ(again.info(InfoKey::Author), "Zoë Ångström");
  // Pages taken from a newer document raise the version of the one they land in.
  PdfDocument fresh;
  fresh.create();
  ASSERT_TRUE(fresh.appendPages(again, 1, 1));
  ASSERT_TRUE(fresh.write((dir_ / "fresh.pdf").string()));
  PdfDocument check;
  ASSERT_TRUE(check.open((dir_ / "fresh.pdf").string()));
  EXPECT_EQ(check.version(), "1.6");
}

}  // namespace
}  // namespace crv::pdf
