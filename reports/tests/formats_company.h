#pragma once
// A company for the report-format tests: users "ABC" (signed in) and "XYZ", formats added
// through the table layer, and a stand-in report that records what each run was handed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"
#include "frame/formats/reportformat.h"
#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"
#include "reports/formatkinds.h"

namespace fmttest {

using crv::Byte;
using crv::Long;

// One run of the stand-in report.
struct Run {
  std::string filter;
  Byte preview = 0;
  Byte emailFlag = 0;
  std::string decimal;
};
std::vector<Run>& runs();
inline constexpr const char* kStandIn = "TestFormatReport";

class FormatsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void addUser(const std::string& id);
  static Long addFormat(const std::string& report, const std::string& title, const std::string& owner = "ABC",
                        Byte locked = 0, const std::function<void()>& fill = {});
  static Long addCustomer(const std::string& name, Byte printStatements = 1);
  static void addItem(Long limitId, const std::string& field, Long value);
  // The row of that id read into the ARLIMITS buffer.
  static bool load(Long id);
  std::int64_t count(std::string_view table, std::string_view where = {}) const { return company.count(table, where); }

  // A kind like `id` whose report is the stand-in, with its list's and form's configuration.
  crv::ar::FormatKind kindWithStandIn(crv::ar::FormatKindId id);
  // Runs that kind's form (testForm) with the request on the row in the ARLIMITS buffer.
  void runForm(crv::ui::Script& s, Long request);

  crv::TestCompany company{"reportformats"};
  crv::ar::FormatKind testKind;
  crv::ar::FormatListConfig testList;
  crv::ar::FormatFormConfig testForm;
};

}  // namespace fmttest
