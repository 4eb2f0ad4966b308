#include "reports/tests/formats_company.h"

#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "reports/statements/statements.h"

namespace fmttest {

using namespace crv;

std::vector<Run>& runs() {
  static std::vector<Run> all;
  return all;
}

namespace {
void standInReport() {
  runs().push_back(
      {ReportFilter.clip(), GLO.PRINTPREVIEW, ar::EmailStatementsFlag, Decimal(DECIMALVARIABLE).toString()});
  // As a printed report does: straight to the printer leaves the setting at 0.
}
}  // namespace

void FormatsTest::SetUp() {
  // Registered under the same name that reportFor returns in kindWithStandIn; a failure here skips
  // the test body.
  ASSERT_TRUE(abc::addProcedure(abc::makeExport(kStandIn, &standInReport)));
  runs().clear();
  GLO.PRINTPREVIEW = 1;
  GlobalReportLimit = 0;
  addUser("ABC");
  addUser("XYZ");
}

void FormatsTest::TearDown() {
  GLO.PRINTPREVIEW = 1;
  GlobalReportLimit = 0;
  ReportFilter = "";
  JOBFIELD = "";
}

void FormatsTest::addUser(const std::string& id) {
  TestCompany::add(USERFILE, [&] { USR.UserID = id; });
}

// The fill callback runs last, so it can override the values set before it. Save the returned id,
// since the next add reuses the buffer.
Long FormatsTest::addFormat(const std::string& report, const std::string& title, const std::string& owner, Byte locked,
                            const std::function<void()>& fill) {
  TestCompany::add(ARLIMITS, [&] {
    ARL.Report = report;
    ARL.ReportTitle = title;
    ARL.UserID = owner;
    ARL.Locked = locked;
    if (fill) fill();
  });
  return ARL.LimitID;
}

Long FormatsTest::addCustomer(const std::string& name, Byte printStatements) {
  TestCompany::add(ARCUST, [&] {
    ARC.CustomerName = name;
    ARC.PrintStatements = printStatements;
    ARC.Active = 1;
  });
  return ARC.CustomerID;
}

void FormatsTest::addItem(Long limitId, const std::string& field, Long value) {
  TestCompany::add(LIMLIST, [&] {
    LL.Owner = "ARLimits";
    LL.LimitID = limitId;
    LL.FieldName = field;
    LL.NumericValue = value;
  });
}

bool FormatsTest::load(Long id) {
  const db::File f(ARLIMITS);
  // A file the caller already had open stays open; otherwise it is closed again after the read.
  const bool wasOpen = db::isOpen(f);
  if (!wasOpen) db::OPEN(f);
  db::CLEAR(ARL);
  ARL.LimitID = id;
  const bool found = db::GET(f, ARL.KEYLIMITID);
  if (!wasOpen) db::CLOSE(f);
  return found;
}

// Both configurations point at the fixture's testKind, so a second call changes the kind behind
// them too. The returned value is a copy, and editing it does not affect them.
ar::FormatKind FormatsTest::kindWithStandIn(ar::FormatKindId id) {
  testKind = ar::formatKind(id);
  testKind.reportFor = [] { return std::string_view(kStandIn); };
  testList = ar::formatListConfig(id);
  testList.kind = &testKind;
  testForm = ar::formatFormConfig(id);
  testForm.kind = &testKind;
  return testKind;
}

// Call kindWithStandIn first, because it fills testForm.
void FormatsTest::runForm(ui::Script& s, Long request) {
  GLOBALREQUEST = request;
  ui::runWithScript(s, [&] { ar::runFormatForm(testForm); });
}

}  // namespace fmttest
