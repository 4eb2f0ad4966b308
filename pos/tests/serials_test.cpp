// The serial numbers of a sale line: as many units tagged as the line sells, marked sold on
// the line, their numbers handed back for the line's text.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/rows.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"
#include "pos/getserialnumbers.h"
#include "pos/salework.h"
#include "pos/tests/pos_company.h"

namespace postest {
namespace {

using namespace crv;
using namespace crv::ui;

// Puts three PUMP units in stock, each as an INSERIAL row with its own INPURCH row, and loads the
// sale line buffer with a line that sells two of them. Bin A1 holds SN-300 and SN-100, B7 holds
// SN-200.
class Serials : public ::testing::Test {
 protected:
  Serials() {
    const char* numbers[] = {"SN-300", "SN-100", "SN-200"};
    const char* bins[] = {"A1", "A1", "B7"};
    // The numbers go in out of order on purpose of the check below: SN-300 is added first, yet the
    // list must show SN-100 on row 1.
    for (int i = 0; i < 3; ++i) {
      TestCompany::add(INSERIAL, [&] {
        INS.ItemID = "PUMP";
        INS.SerialNumber = numbers[i];
      });
      // Read before the next add, so the purchase row points at the serial row just written.
      const Long serial = INS.SerialID;
      TestCompany::add(INPURCH, [&] {
        INPU.ItemID = "PUMP";
        INPU.SerialID = serial;
        INPU.LocationID = "MAIN";
        INPU.BinID = bins[i];
        INPU.QuantityPurchased = 1;
      });
    }
    CLEAR(CSDB);
    CSDB.DetailID = 41;
    CSDB.ItemID = "PUMP";
    CSDB.Quantity = 2;
    CSDB.LocationID = "MAIN";
    CSDB.BinID = "A1";
    // This text is a global and outlives a test, so it starts empty here.
    pos::SerialNumberText = "";
  }
  PosCompany co;
};

TEST_F(Serials, TheLineTakesExactlyItsQuantityOfUnitsFromItsBin) {
  Script s;
  // OK with one of two units tagged must be refused with the window still open. The second unit is
  // then tagged by Space and the window finished by F10, which covers both ways of tagging.
  s.expectWindow("Select Serial Number(s)")
      .expectText("?TagPrompt", "Tag 2 Serial Numbers")
      .expectRows("?List", 2)
      .expectRow("?List", 1, {"", "SN-100"})
      .pickRow("?List", 1)
      .press("?Tag")
      .press("?OK")
      .expectMessage("For serialized inventory, you must tag the same number of serial numbers as the number entered in the "
                     "Quantity field (in this case, 2).  If there are an insufficient number of serial numbers listed, it is "
                     "because There are not enough serialized units at this Location and Area.",
                     "Quantity Mismatch")
      .answer(BUTTON::OK)
      .pickRow("?List", 2)
      .key("?List", KEY::Space)
      .key(KEY::F10);
  runWithScript(s, [] { pos::GetSerialNumbers(); });
  EXPECT_EQ(pos::SerialNumberText.clip(), "Serial #: SN-100\r\nSerial #: SN-300");
  // SaleLink carries the line's DetailID, 41.
  EXPECT_EQ(co.count("INPURCH", "\"SaleLink\" = 41 AND \"Status\" = 'C'"), 2);
  EXPECT_EQ(co.count("INPURCH", "\"BinID\" = 'B7' AND \"SaleLink\" = 0"), 1);
}

}  // namespace
}  // namespace postest
