/*
 * Builds a small company for the listing and label tests and turns the PDF a run leaves into text
 * and word positions they can check. SetUp() pins the clock, paths and globals, the add functions
 * store records, and run() prints one format. The report hands its file on through the global
 * PDFFILENAME; pdfPath() resolves that, and text(), words() and pages() pass the path to pdftotext
 * and read back what it wrote in the company's folder. The record buffers, ReportFilter and
 * PDFFILENAME are shared, so a result describes the latest run.
 */
#include "reports/customerlists/tests/customerlist_company.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "frame/reportrun.h"
#include "platform/components/preview/reportrun.h"
#include "platform/report/pagecheck.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace crv::ar::customers::testing {

namespace {

// A file that cannot be opened reads as empty, the same as an empty file.
std::string slurp(const std::string& path) {
  std::string out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[8192];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  return out;
}

std::string unescape(std::string s) {
  const std::pair<const char*, const char*> entities[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}};
  for (const auto& [from, to] : entities)
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::string(from).size(), to);
  return s;
}

}  // namespace

void CustomerListCompany::SetUp() {
  home_ = PATH();
  // With the clock pinned, a date printed on a page is the same on whatever day the tests run.
  setClockOverride(DATE(6, 15, 2026), 0);
  installModuleReportRun();
  DATAPATH = company.dir();
  PDFFILENAME = "";
  SETPATH(company.dir());
  // At 1 a report runs without its preview window; a test that drives the preview sets this back
  // to 0 after SetUp().
  UNIVERSALREPORT = 1;
  GLO.PRINTPREVIEW = 1;
  COMPANYNAME = "Harbor Ridge Contracting";
  // Every page a listing or label test prints is checked for clipped, overlapping and stray
  // items, and for anything a printer cannot reach.
  pageCheckWasOn_ = report::pageCheckEnabled();
  report::setPageCheck(true);
}

void CustomerListCompany::TearDown() {
  report::setPageCheck(pageCheckWasOn_);
  UNIVERSALREPORT = 0;
  clearClockOverride();
  SETPATH(home_);
  preview::setReportRunServices({});
}

// `more` runs after the defaults, so a test can override any of them, the id included; that is why
// the id returned is read from the record and not from the argument.
Long CustomerListCompany::addCustomer(Long id, const std::string& name, const std::function<void()>& more) {
  TestCompany::add(ARCUST, [&] {
    ARC.CustomerID = id;
    ARC.CustomerName = name;
    ARC.Active = 1;
    ARC.MailingList = 1;
    if (more) more();
  });
  return ARC.CustomerID;
}

void CustomerListCompany::addNumbered(int n) {
  for (int i = 1; i <= n; ++i) {
    char name[32];
    // Padding to four digits makes names sort as their numbers do up to 9999: "Customer 0010"
    // follows "Customer 0009".
    std::snprintf(name, sizeof name, "Customer %04d", i);
    addCustomer(i, name);
  }
}

Long CustomerListCompany::addFormat(const std::function<void()>& fill) {
  TestCompany::add(ARLIMITS, [&] {
    ARL.Report = "Customer List";
    ARL.ReportTitle = "Test list";
    ARL.PrintOrder = "I";
    ARL.ReportFormat = "N";
    if (fill) fill();
  });
  return ARL.LimitID;
}

// Picks and conditions are both LIMLIST records tied to the format by Owner and LimitID; FieldName
// tells them apart.
void CustomerListCompany::addPick(Long format, Long customer) {
  TestCompany::add(LIMLIST, [&] {
    LL.Owner = "ARLimits";
    LL.LimitID = format;
    LL.FieldName = "CustomerID";
    LL.NumericValue = customer;
  });
}

void CustomerListCompany::addCondition(Long format, Long field, const std::string& value) {
  TestCompany::add(LIMLIST, [&] {
    LL.Owner = "ARLimits";
    LL.LimitID = format;
    LL.FieldName = "ARCustUD";
    LL.NumericValue = field;
    LL.StringValue = value;
  });
}

void CustomerListCompany::forgetHandedPdf() {
  // The file goes before the name is cleared, since the name is what leads to it.
  if (!PDFFILENAME.blank()) std::remove(PDFFILENAME.clip().c_str());
  PDFFILENAME = "";
}

void CustomerListCompany::run(Long format, const std::string& pdfName, const std::function<void()>& report) {
  // Without this, a report that made no PDF would be judged by the file of the run before it.
  forgetHandedPdf();
  ReportFilter = std::to_string(format);
  // The script is empty: the run is expected to ask nothing.
  ui::Script s;
  ui::runWithScript(s, report);
  EXPECT_FALSE(std::filesystem::exists(company.file(pdfName))) << "never in the data folder";
}

std::string CustomerListCompany::pdfPath(const std::string& pdfName) const {
  const std::filesystem::path handed(PDFFILENAME.clip());
  // The handed file counts when its own name matches. After a run that made "Customer List.pdf",
  // asking for "Customer Labels.pdf" gives the path in the company's folder.
  return !handed.empty() && handed.filename() == pdfName ? handed.string() : company.file(pdfName);
}

std::string CustomerListCompany::text(const std::string& pdfName) const {
  const std::string txt = company.file("out.txt");
  // The quotes keep a PDF name with blanks, such as "Customer List.pdf", one argument to the
  // shell.
  const std::string cmd = "pdftotext -layout '" + pdfPath(pdfName) + "' '" + txt + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  std::string squeezed;
  // Just blanks are folded; line ends stay, so a test can still look for text at the end of a
  // line.
  for (char ch : slurp(txt))
    if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
  return squeezed;
}

std::vector<Word> CustomerListCompany::words(const std::string& pdfName) const {
  const std::string html = company.file("bbox.html");
  const std::string cmd = "pdftotext -bbox '" + pdfPath(pdfName) + "' '" + html + "' 2>/dev/null";
  std::vector<Word> out;
  if (std::system(cmd.c_str()) != 0) return out;
  const std::string doc = slurp(html);
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  int page = 0;
  std::size_t at = 0;
  // Takes whichever tag comes next. A page tag ahead of the next word raises the page number,
  // which starts at 0, so words of the first page get 1; the scan ends when no word is left.
  for (;;) {
    const std::size_t nextPage = doc.find("<page ", at);
    const std::size_t nextWord = doc.find("<word ", at);
    if (nextWord == std::string::npos) break;
    if (nextPage != std::string::npos && nextPage < nextWord) {
      ++page;
      at = nextPage + 1;
      continue;
    }
    const std::size_t end = doc.find("</word>", nextWord);
    std::smatch m;
    // The 7 is the length of "</word>", so the piece matched holds the whole element.
    const std::string one = doc.substr(nextWord, end + 7 - nextWord);
    if (std::regex_match(one, m, word))
      out.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), unescape(m[5])});
    at = end + 1;
  }
  return out;
}

int CustomerListCompany::pages(const std::string& pdfName) const {
  const std::string html = company.file("bbox.html");
  const std::string cmd = "pdftotext -bbox '" + pdfPath(pdfName) + "' '" + html + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return 0;
  const std::string doc = slurp(html);
  int n = 0;
  // Counts the page tags; a PDF that could not be read has already returned 0.
  for (std::size_t at = 0; (at = doc.find("<page ", at)) != std::string::npos; ++at) ++n;
  return n;
}

std::vector<Word> wordsStarting(const std::vector<Word>& all, int page, const std::string& prefix) {
  std::vector<Word> out;
  for (const Word& w : all)
    if (w.page == page && w.text.rfind(prefix, 0) == 0) out.push_back(w);
  return out;
}

}  // namespace crv::ar::customers::testing
