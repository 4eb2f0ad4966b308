/*
 * Queues report lines, runs the export under a scripted file dialog and checks the bytes on disk
 * or the message shown. The tests share the global RXQUEUE, so the fixture empties it before and
 * after each one.
 */
#include "platform/suite/crvmisc/reportexport.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/script.h"

namespace {

using namespace crv;
using namespace crv::ui;

class ReportExport : public ::testing::Test {
 protected:
  void SetUp() override {
    FREE(RXQUEUE);
    target = uniqueTempName("export", "txt");
  }
  void TearDown() override {
    FREE(RXQUEUE);
    std::remove(target.c_str());
  }
  // Queues the line as it stands, whereas addExportLine takes separate values and escapes them.
  static void add(std::string_view line) {
    RXQ.Line = line;
    ADD(RXQUEUE);
  }
  std::string target;
};

TEST_F(ReportExport, WritesOneFileLinePerQueuedLineWhateverTheValuesHold) {
  add("Acme Ltd\t1,250.00\t");
  addExportLine({"Smith\tJones", "first\r\nsecond", "C:\\Data", "Caf\xC3\xA9"});
  add("");
  add("raw\nbreak\x01here");
  add("Report Parameters:   ");

  Script s;
  s.expectFileDialog("Export Report").answer(target);
  runWithScript(s, [] { REPORTEXPORT(); });

  // A tab inside a value becomes a backslash and t, so real tabs only part values. Backslashes in
  // values are doubled, the \x01 becomes a space, and trailing spaces go while a trailing tab
  // stays.
  EXPECT_EQ(readFile(target).value_or("<none>"),
            "\xEF\xBB\xBF"
            "Acme Ltd\t1,250.00\t\r\n"
            "Smith\\tJones\tfirst\\r\\nsecond\tC:\\\\Data\tCaf\xC3\xA9\r\n"
            "\r\n"
            "raw\\nbreak here\r\n"
            "Report Parameters:\r\n");
  EXPECT_EQ(RXQUEUE.RECORDS(), 5) << "the queue is the report's and stays";
}

TEST_F(ReportExport, CancelledWritesNothing) {
  add("Acme Ltd");
  Script s;
  s.expectFileDialog("Export Report").cancel();
  runWithScript(s, [] { REPORTEXPORT(); });
  EXPECT_FALSE(EXISTS(target));
}

TEST_F(ReportExport, AFileThatCannotBeWrittenIsReported) {
  add("Acme Ltd");
  const std::string bad = "/nonexistent-crv-folder/export.txt";
  // Provokes the same failure first to learn the error text that the message must end with.
  ASSERT_FALSE(writeFileAtomic(bad, "x"));
  const std::string why = ERROR();
  Script s;
  s.expectFileDialog().answer(bad);
  s.expectMessage("The report could not be exported to " + bad + ".|" + why, "Export Report", ICON::Exclamation);
  runWithScript(s, [] { REPORTEXPORT(); });
}

}  // namespace
