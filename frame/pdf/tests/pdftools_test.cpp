/*
 * Edits PDFs that already exist: it reads, extracts, inserts, removes, describes and opens them.
 * The source files carry a label on each page, and the page tests write their result and read the
 * labels back, which shows the pages that were kept and their order. A wrapper goes through Init,
 * then InitDocument, then ReadDocument or InsertPages before it has pages to work on. After a
 * failed read it has to start again at InitDocument.
 */
#include "frame/pdf/pdftools.h"

#include <gtest/gtest.h>

#include "frame/pdf/outputhooks.h"
#include "frame/pdf/tests/testsupport.h"
#include "platform/report/render.h"
#include "platform/runtime/files.h"

namespace crv::ar {
namespace {

using crv::pdf::PdfError;
using namespace crv::ar::testing;

// A PDF whose pages read "Page 1" … "Page n", drawn by our own renderer.
void makeLabelledPdf(const std::string& path, int pages, const std::string& prefix = "Page ") {
  crv::report::PdfWriter writer(path);
  for (int i = 1; i <= pages; ++i) writer.addPage(reportPage(prefix + std::to_string(i)));
  ASSERT_TRUE(writer.finish()) << writer.error();
}

// The page labels of a file, read back with pdftotext page by page.
std::vector<std::string> labels(const std::string& pdf) {
  std::vector<std::string> out;
  const int pages = pdfPageCount(pdf);
  for (int p = 1; p <= pages; ++p) {
    // pdftotext ends a page with a form feed, and line breaks may come before it. Cutting them off
    // lets a label be compared as a whole.
    std::string text = pdfText(pdf, p);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\f' || text.back() == ' ')) text.pop_back();
    out.push_back(text);
  }
  return out;
}

class PdfEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    source = dir / "three.pdf";
    makeLabelledPdf(source, 3);
  }
  // A wrapper holding the three-page file.
  void read(PDFToolsClass& doc) {
    // InitDocument has to open an empty document before ReadDocument can fill it. The 1 passed to
    // ReadDocument says that the file has no password.
    doc.Init();
    ASSERT_EQ(doc.InitDocument(1, 0, ""), 0);
    ASSERT_EQ(doc.ReadDocument(0, 1, source, ""), 0) << doc.LastErrorText();
  }
  ScratchFolder dir;
  std::string source;
};

TEST_F(PdfEditing, ReadsAndCountsAndRefusesWithoutADocument) {
  PDFToolsClass doc;
  doc.Init();
  // Without a document the answer is -1, because 0 would look like a document that has no pages.
  EXPECT_EQ(doc.PageCount(), -1);
  EXPECT_EQ(doc.LastErrorCode(), -1);
  EXPECT_EQ(doc.RemovePage(1), -1);

  read(doc);
  EXPECT_EQ(doc.FILENAME, source);
  EXPECT_EQ(doc.PageCount(), 3);
  EXPECT_EQ(doc.LastErrorCode(), 0);
  EXPECT_EQ(doc.InitDocument(1, 0, ""), -1);  // one document at a time

  // A file that cannot be read leaves the library's code and no document to work on.
  EXPECT_EQ(doc.ReadDocument(0, 1, dir / "missing.pdf", ""), -1);
  EXPECT_EQ(doc.LastErrorCode(), static_cast<Long>(PdfError::Open));
  EXPECT_EQ(doc.PageCount(), -1);
}

TEST_F(PdfEditing, AProtectedFileOpensOnlyWithItsPassword) {
  const std::string locked = dir / "locked.pdf";
  // qpdf takes the password for opening first, then the owner's, then the key length in bits. If
  // the tool writes no file, the ASSERT below ends the test.
  run("qpdf --encrypt secret owner 256 -- " + shellQuoted(source) + " " + shellQuoted(locked));
  ASSERT_TRUE(EXISTS(locked));

  PDFToolsClass doc;
  doc.Init();
  doc.InitDocument(1, 0, "");
  EXPECT_EQ(doc.ReadDocument(0, 1, locked, "secret"), -1);  // no-password: the password is not tried
  EXPECT_EQ(doc.LastErrorCode(), static_cast<Long>(PdfError::Password));

  // The failed read left no document, so a new one is needed for the second try. With 0 as its
  // second argument ReadDocument does use the password, and trailing blanks in it do not count.
  doc.InitDocument(1, 0, "");
  EXPECT_EQ(doc.ReadDocument(0, 0, locked, "secret   "), 0) << doc.LastErrorText();
  EXPECT_EQ(doc.PageCount(), 3);
}

struct ExtractCase {
  const char* list;
  int answer;
  std::vector<std::string> kept;
};

TEST_F(PdfEditing, ExtractKeepsTheListedPagesAndAnInvalidListRemovesNothing) {
  // A list chooses pages but does not order them: 3,1 keeps pages 1 and 3 in document order, and
  // 3-1 means the same as 1-3. One number outside 1 to 3 spoils the whole list, so 1,4 does not
  // cut the document down to page 1.
  const std::vector<ExtractCase> cases = {
      {"2-2", 0, {"Page 2"}},
      {"3-1", 0, {"Page 1", "Page 2", "Page 3"}},
      {"3,1", 0, {"Page 1", "Page 3"}},
      {"0", -1, {"Page 1", "Page 2", "Page 3"}},
      {"1,4", -1, {"Page 1", "Page 2", "Page 3"}},
      {"2-9", -1, {"Page 1", "Page 2", "Page 3"}},
      {"two", -1, {"Page 1", "Page 2", "Page 3"}},
  };
  for (const ExtractCase& c : cases) {
    SCOPED_TRACE(c.list);
    PDFToolsClass doc;
    read(doc);
    EXPECT_EQ(doc.ExtractPages(c.list), c.answer);
    EXPECT_EQ(doc.PageCount(), static_cast<Long>(c.kept.size()));
    const std::string out = dir / "extract.pdf";
    // The document is written after a refused list too, which shows that it is still complete and
    // usable.
    ASSERT_EQ(doc.WriteDocument(0, -1, 2, 1, out), 0) << doc.LastErrorText();
    EXPECT_EQ(labels(out), c.kept);
  }
  PDFToolsClass doc;
  read(doc);
  EXPECT_EQ(doc.ExtractPages(""), 0);  // an empty list keeps nothing
  EXPECT_EQ(doc.PageCount(), 0);
}

TEST_F(PdfEditing, InsertsRemovesAndMergesPagesBetweenDocuments) {
  const std::string other = dir / "other.pdf";
  makeLabelledPdf(other, 2, "Other ");
  PDFToolsClass src, second;
  read(src);
  second.Init();
  second.InitDocument(1, 0, "");
  ASSERT_EQ(second.ReadDocument(0, 1, other, ""), 0);

  PDFToolsClass target;
  target.Init();
  ASSERT_EQ(target.InitDocument(1, 0, ""), 0);  // new, no file read: the cut of one customer
  // A position of -1 appends. The target grows from pages 2 and 3 to 1, 2, 3 and then, with both
  // pages of the other file, to five.
  EXPECT_EQ(target.InsertPages(src, -1, 2, 3), 0);
  EXPECT_EQ(target.InsertPages(src, 1, 1, 1), 0);    // in front of the first page
  EXPECT_EQ(target.InsertPages(second, -1, 1, -1), 0);  // -1: to the source's last page
  EXPECT_EQ(target.InsertPages(src, -1, 1, 4), -1);  // beyond the source's pages
  EXPECT_EQ(target.InsertPages(src, -1, 0, 1), -1);
  EXPECT_EQ(target.InsertPages(src, -1, 3, 2), -1);
  EXPECT_EQ(target.InsertPages(src, 9, 1, 1), -1);   // not a page of the target
  // Pages count from 1 and the target has five, so 0 and 6 are refused. Taking out the second
  // leaves Page 1, Page 3 and the two pages of the other file.
  EXPECT_EQ(target.RemovePage(0), -1);
  EXPECT_EQ(target.RemovePage(6), -1);
  EXPECT_EQ(target.RemovePage(2), 0);
  EXPECT_EQ(target.PageCount(), 4);

  const std::string out = dir / "merged.pdf";
  ASSERT_EQ(target.WriteDocument(0, -1, 2, 1, out), 0);
  EXPECT_EQ(labels(out), (std::vector<std::string>{"Page 1", "Page 3", "Other 1", "Other 2"}));
  // The sources are left as they were.
  EXPECT_EQ(labels(source), (std::vector<std::string>{"Page 1", "Page 2", "Page 3"}));
}

TEST_F(PdfEditing, WritesDocumentInformationAndSettings) {
  PDFToolsClass doc;
  read(doc);
  EXPECT_EQ(doc.SetTitle("Aged Receivables   "), 0);
  EXPECT_EQ(doc.SetAuthor("Quillon Contracting"), 0);
  EXPECT_EQ(doc.SetSubject(""), 0);
  EXPECT_EQ(doc.SetDocumentInfo(5, "x"), -1);
  // The two hex digits are the major and the minor version, so 0x15 is written as PDF 1.5.
  EXPECT_EQ(doc.SetSpecVersion(0x15), 0);
  EXPECT_EQ(doc.SetSpecVersion(0x99), -1);
  EXPECT_EQ(doc.SetPageLayout(1), 0);
  EXPECT_EQ(doc.SetPageMode(9), -1);
  EXPECT_EQ(doc.Optimize(1, 1, 1), 0);
  EXPECT_EQ(doc.WriteDocument(0, -1, 2, 1, "   "), -1);  // no name

  const std::string out = dir / "info.pdf";
  ASSERT_EQ(doc.WriteDocument(0, -1, 2, 1, out), 0) << doc.LastErrorText();
  const std::string info = pdfInfo(out);
  // The line break directly after the title shows that its trailing blanks were cut off.
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Title:\s+Aged Receivables\n)"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Author:\s+Quillon Contracting\n)"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(PDF version:\s+1\.5\n)"))) << info;
}

TEST_F(PdfEditing, OpeningForTheUserSucceedsOnlyAboveThirtyTwo) {
  std::vector<std::pair<std::string, std::string>> opened;
  int answer = 0;
  ReportOutputHooks hooks;
  // The hook returns whatever the local variable holds at the time of the call, so the test can
  // turn success into failure between two calls.
  hooks.openDocument = [&](const std::string& file, const std::string& program, Long) {
    opened.emplace_back(file, program);
    return answer;
  };
  setReportOutputHooks(hooks);

  PDFToolsClass doc;
  read(doc);
  answer = 42;
  EXPECT_EQ(doc.OpenPDFFile(-1, 1, 1, "", ""), 0);  // -1 opens nothing
  EXPECT_TRUE(opened.empty());
  // An empty file name stands for the document's own file, here the source.
  EXPECT_EQ(doc.OpenPDFFile(1, 1, 0, "  evince ", ""), 0);
  EXPECT_EQ(opened.back(), std::make_pair(source, std::string("evince")));
  answer = 31;  // the desktop's answers up to 32 are errors
  EXPECT_EQ(doc.OpenPDFFile(1, 0, 1, "", source), -1);
  EXPECT_EQ(opened.back().second, "");
  const size_t calls = opened.size();
  EXPECT_EQ(doc.OpenPDFFile(1, 0, 1, "", dir / "missing.pdf"), -1);  // never handed over
  EXPECT_EQ(opened.size(), calls);
  // These hooks are not tied to the document and refer to local variables of this test, so they
  // have to be taken out before it ends.
  setReportOutputHooks({});
}

}  // namespace
}  // namespace crv::ar
