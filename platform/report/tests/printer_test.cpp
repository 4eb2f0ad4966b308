/*
 * Checks how a print request becomes an lp command line, how child programs are run, and how
 * failures reach the caller as text. The tests work outwards: lpArguments by plain comparison,
 * then runCommand with real programs, then printFiles and printPages with a printer name that must
 * not exist. The later tests work in tempFolder(), and the last compares the PDFs there before and
 * after.
 */
#include "platform/report/printer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/report/layout.h"
#include "platform/report/report.h"
#include "platform/report/tests/fontconfigleaks.h"
#include "platform/runtime/files.h"

namespace crv::report {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Args = std::vector<std::string>;

// Whole vectors are compared, so order counts too. Copies are held to 1 to 999 (0 gives "1", 5000
// gives "999"), an empty printer or title drops its -d or -t pair, and the newline in a title
// becomes a space. The "--" keeps "-file.pdf" from being read as an option.
TEST(Printer, LpArgumentVector) {
  struct Case {
    PrintRequest req;
    Args files;
    Args want;
  } cases[] = {
      {{"", 1, true, ""}, {"a.pdf"}, {"lp", "-n", "1", "-o", "collate=true", "--", "a.pdf"}},
      {{"Office_HP", 3, true, "Aging Report"},
       {"a.pdf"},
       {"lp", "-d", "Office_HP", "-n", "3", "-o", "collate=true", "-t", "Aging Report", "--", "a.pdf"}},
      {{"Office", 0, false, "T"}, {"x"}, {"lp", "-d", "Office", "-n", "1", "-o", "collate=false", "-t", "T", "--", "x"}},
      {{"Office", 5000, true, ""}, {"x"}, {"lp", "-d", "Office", "-n", "999", "-o", "collate=true", "--", "x"}},
      // A title and file names from data stay single arguments; control characters go.
      {{"Office", 1, true, "Inv; rm -rf /\n$(x)"},
       {"-file.pdf", "b c.pdf"},
       {"lp", "-d", "Office", "-n", "1", "-o", "collate=true", "-t", "Inv; rm -rf / $(x)", "--", "-file.pdf",
        "b c.pdf"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lpArguments(c.req, c.files), c.want) << c.req.printer;
  // An empty vector is the refusal. The 128 plain letters can only fail for their length.
  for (const std::string& bad : Args{"a b", "a/b", "a#b", std::string(128, 'p'), "a\tb"})
    EXPECT_TRUE(lpArguments(PrintRequest{bad, 1, true, ""}, {"x"}).empty()) << bad;
}

TEST(Printer, RunsProgramsWithoutAShell) {
  const fs::path marker = fs::path(tempFolder()) / "shell-ran";
  // printf reuses its format for each argument, so two arguments come back with two bars. A shell
  // would have run the touch and split at the semicolon.
  CommandResult r = runCommand({"printf", "%s|", "$(touch " + marker.string() + ")", "a;b"});
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "$(touch " + marker.string() + ")|a;b|");
  EXPECT_FALSE(fs::exists(marker));

  // Different text on each stream and a nonzero exit code show up any mix-up between them.
  CommandResult both = runCommand({"sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(both.exitCode, 3);
  EXPECT_EQ(both.out, "out\n");
  EXPECT_EQ(both.err, "err\n");

  CommandResult missing = runCommand({"no-such-program-here"});
  EXPECT_FALSE(missing.started);
  EXPECT_THAT(missing.error, HasSubstr("no-such-program-here"));
}

// No print service runs in this sandbox (the CUPS daemon is not installed), so the real lp
// can show only how failures come back; printing itself is checked up to lp's argument
// vector above.
TEST(Printer, FailuresComeBackAsClearText) {
  const std::vector<std::string> printers = listPrinters();
  const std::string absent = "crv-test-no-such-printer";
  // If this name existed, the requests below would really print.
  ASSERT_EQ(std::count(printers.begin(), printers.end(), absent), 0);

  const std::string file = (fs::path(tempFolder()) / "print-me.txt").string();
  ASSERT_TRUE(writeFileAtomic(file, "hello\n"));
  PrintResult r = printFiles(PrintRequest{absent, 2, true, "Test"}, {file});
  EXPECT_FALSE(r.ok);
  // Which text comes back depends on whether the machine runs a print service.
  EXPECT_TRUE(r.error == "The printer \"" + absent + "\" does not exist." ||
              r.error == "The print service is not running, so nothing can be printed.")
      << r.error;

  // With a default printer, a request naming none could really print the file.
  if (!defaultPrinter()) {
    PrintResult d = printFiles(PrintRequest{}, {file});
    EXPECT_FALSE(d.ok);
    EXPECT_FALSE(d.error.empty());
  }
  EXPECT_EQ(printFiles(PrintRequest{"bad name", 1, true, ""}, {file}).error, "\"bad name\" is not a valid printer name.");
  EXPECT_EQ(printFiles(PrintRequest{}, {}).error, "There is nothing to print.");
}

TEST(Printer, PrintingPagesLeavesNoTemporaryPdf) {
  Report rpt;
  const Id det = rpt.addDetail("LINE", 200);
  rpt.addLabel(det, Rect{0, 0, AutoSize, AutoSize}, "Hello");
  ReportRun run(rpt);
  ASSERT_TRUE(run.PRINT(det));
  ASSERT_TRUE(run.close());

  auto pdfs = [] {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(tempFolder()))
      if (e.path().extension() == ".pdf") s.insert(e.path().string());
    return s;
  };
  // The folder may already hold PDFs, so only a difference counts.
  const auto before = pdfs();
  PrintResult r = printPages(PrintRequest{"crv-test-no-such-printer", 1, true, "Pages"}, run.pages());
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(pdfs(), before);

  // This fails while the PDF is being prepared, and must leave nothing behind either.
  PrintResult bad = printPages(PrintRequest{}, {"/nonexistent/page.page"});
  EXPECT_FALSE(bad.ok);
  EXPECT_THAT(bad.error, HasSubstr("could not be prepared"));
  EXPECT_EQ(pdfs(), before);
}

}  // namespace
}  // namespace crv::report
