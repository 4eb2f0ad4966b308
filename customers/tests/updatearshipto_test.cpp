/*
 * Drives the ship-to address form and the remembered-entries switch as a user would, against a
 * test company. A form test sets the globals that tell the form who called it, builds a Script of
 * expected windows, keystrokes and button presses, and passes it to runForm with a request. What
 * came out is then read from GLOBALRESPONSE, from the globals the form changed and from the stored
 * row. The record buffers and these globals are shared between form and test, so values must be
 * set before the run and copied before the next read.
 */
#include "customers/updatearshipto.h"

#include <gtest/gtest.h>

#include <string>

#include "customers/tests/customer_company.h"
#include "customers/toggleeasyautoentryar.h"
#include "frame/module.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/ui/script.h"
#include "platform/ui/ui.h"

namespace custtest {
namespace {

using namespace crv;
using namespace crv::ui;

void runForm(Script& s, Long request) {
  runWithScript(s, [request] {
    GLOBALREQUEST = request;
    ar::UpdateARShipTo();
  });
}

// The ARSHIPTO row read back by its record number.
bool readShipTo(Long recordId) {
  // Restores the table to the open or closed state it was in. On success the row is left in the
  // ARS buffer, which the callers then inspect or hand to a change request.
  const bool wasOpen = db::isOpen(ARSHIPTO);
  if (!wasOpen) OPEN(ARSHIPTO);
  // GET takes the key value from the buffer, so the number has to be stored there first.
  ARS.RecordID = recordId;
  const bool found = GET(ARSHIPTO, ARS.KEYRECORDID);
  if (!wasOpen) CLOSE(ARSHIPTO);
  return found;
}

class ShipToFormTest : public ::testing::Test {
 protected:
  Company company;
};

TEST_F(ShipToFormTest, TheCallerDecidesWhoseAddressANewRowIs) {
  struct Case {
    const char* filter;
    const char* title;
    const char* namePrompt;
    bool taxShown;
    Long customer, vendor;
  };
  // "AR" takes customer 7 from ARC and leaves the vendor 0; "AP" takes vendor 33 and leaves the
  // customer 0. "XX" shows that the rules differ: title and owner follow the vendor side, while
  // prompt and tax fields stay as for a customer.
  const Case cases[] = {
      {"AR", "Adding a Ship To Address", "Ship-To Name", true, 7, 0},
      {"AP", "Adding a Remit To Address", "Remit-To Name", false, 0, 33},
      {"XX", "Adding a Remit To Address", "Ship-To Name", true, 0, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    ReportFilter = c.filter;
    // Set again on each pass because the form resets it to 0.
    GlobalReportLimit = 33;
    ARC.CustomerID = 7;
    Script s;
    s.expectWindow(c.title)
        .expectText("?ARS:Name:Prompt", c.namePrompt)
        .expect("?ARS:TaxCode", PROP::Visible, c.taxShown ? 1 : 0)
        .expect("?TaxDescription", PROP::Visible, c.taxShown ? 1 : 0)
        .type("?ARS:Name", "Main Warehouse")
        .type("?ARS:Phone", "303 555 0142")
        .expectText("?ARS:Phone", "(303) 555-0142")
        .press("?OK");
    runForm(s, InsertRecord);
    EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
    EXPECT_EQ(GlobalReportLimit, 0u);
    // Copied out first, since readShipTo reuses the same buffer.
    const Long id = ARS.RecordID;
    ASSERT_TRUE(readShipTo(id));
    EXPECT_EQ(ARS.Name.clip(), "Main Warehouse");
    EXPECT_EQ(ARS.CustomerID, c.customer);
    EXPECT_EQ(ARS.VendorID, c.vendor);
  }
}

TEST_F(ShipToFormTest, ACancelledInsertWritesNothingAndSpendsTheVendor) {
  ReportFilter = "AP";
  GlobalReportLimit = 12;
  Script s;
  s.expectWindow("Adding a Remit To Address").type("?ARS:Name", "Unused").press("?Cancel");
  runForm(s, InsertRecord);
  EXPECT_EQ(GLOBALRESPONSE, RequestCancelled);
  // The vendor number is used up even by a cancel, so 12 cannot leak into a later insert.
  EXPECT_EQ(GlobalReportLimit, 0u);
  EXPECT_EQ(company.count("ARSHIPTO"), 0);
}

TEST_F(ShipToFormTest, ChangesAnAddressAndShowsItsTaxCode) {
  company.addTaxCode("CO", "Colorado State Tax");
  const Long id = company.addShipTo(7, 0, "Main Warehouse");
  ASSERT_TRUE(OPEN(ARSHIPTO));
  ARS.RecordID = id;
  ASSERT_TRUE(GET(ARSHIPTO, ARS.KEYRECORDID));
  ARS.TaxCode = "CO";
  ASSERT_TRUE(PUT(ARSHIPTO));
  CLOSE(ARSHIPTO);
  // Puts the row back into ARS, the record the change request works on.
  ASSERT_TRUE(readShipTo(id));
  ReportFilter = "AR";
  Script s;
  s.expectWindow("Changing a Ship To Address")
      .expectText("?TaxDescription", "Colorado State Tax")
      .type("?ARS:Address1", "12 Dock Rd")
      .type("?ARS:TaxCode", "")
      .expectText("?TaxDescription", "")
      .press("?PrintEnvelope")
      .expectWindow("BROWSEENVELOPE")
      .expectRows("?List", 1)
      .press("?Close")
      .expectWindow("Changing a Ship To Address")
      .press("?OK");
  runForm(s, ChangeRecord);
  // The envelope button replaced "AR" with the table name, padded to ten characters, followed by
  // the record number.
  EXPECT_EQ(ReportFilter.clip(), "ARShipTo  " + std::to_string(id));
  EXPECT_EQ(GLOBALRESPONSE, RequestCompleted);
  ASSERT_TRUE(readShipTo(id));
  EXPECT_EQ(ARS.Address1.clip(), "12 Dock Rd");
  EXPECT_EQ(ARS.TaxCode.clip(), "");
}

TEST_F(ShipToFormTest, AnUnknownTaxCodeOpensTheLookUpAndACancelKeepsTheFocusThere) {
  company.addTaxCode("CO", "Colorado State Tax");
  ReportFilter = "AR";
  ARC.CustomerID = 7;
  Script s;
  // Lower-case "co" finds "CO", while "ZZ" matches nothing and brings up the list with its single
  // code.
  s.expectWindow("Adding a Ship To Address")
      .type("?ARS:TaxCode", "co")
      .expectText("?TaxDescription", "Colorado State Tax")
      .type("?ARS:TaxCode", "ZZ")
      .expectWindow("Select a Sales Tax Code")
      .expectRows("?Browse:1", 1)
      .press("?Close")
      .expectWindow("Adding a Ship To Address")
      .expectFocus("?ARS:TaxCode")
      .press("?Cancel");
  runForm(s, InsertRecord);
}

TEST_F(ShipToFormTest, TheMapWithoutAnAddressOnlyReturnsToTheFirstLine) {
  ReportFilter = "AR";
  Script s;
  s.expectWindow("Adding a Ship To Address").press("?Map").expectFocus("?ARS:Address1").press("?Cancel");
  runForm(s, InsertRecord);
}

TEST_F(ShipToFormTest, TheCapitalisationChosenForAFieldIsKeptForTheNextOpening) {
  ReportFilter = "AR";
  ARC.CustomerID = 7;
  Script s;
  s.expectWindow("Adding a Ship To Address")
      .expect("?ARS:City", PROP::Cap, 1)  // no stored choice: capitalised words
      .key("?ARS:City", KEY::Ctrl + KEY::MouseLeft)
      .expectPopup("   small text|\u2022 Capitalized Text|   ALL CAPS")
      .answer("   ALL CAPS")
      .expect("?ARS:City", PROP::Upr, 1)
      .type("?ARS:City", "springfield")
      .press("?OK");
  runForm(s, InsertRecord);
  EXPECT_EQ(GETCASE("000ARS:City").clip(), "UPR");
  EXPECT_EQ(ARS.City.clip(), "SPRINGFIELD");

  Script again;
  // ARS still holds the row just inserted, so the second run changes that one.
  again.expectWindow("Changing a Ship To Address").expect("?ARS:City", PROP::Upr, 1).press("?Cancel");
  runForm(again, ChangeRecord);
}

TEST(ToggleEasyAutoEntryTest, FollowsTheSettingAndMovesTheStoreToTheDataFolder) {
  // ModuleAutoEntry is shared by the whole module, so its store and status are saved here and put
  // back at the end.
  const std::string store = ar::ModuleAutoEntry.storeFile();
  const bool enabled = ar::ModuleAutoEntry.enabled();
  DATAPATH = "/data/acme";
  GLO.EASYAUTOENTRY = 0;
  ar::ToggleEasyAutoEntryAR();
  EXPECT_FALSE(ar::ModuleAutoEntry.enabled());
  EXPECT_EQ(ar::ModuleAutoEntry.storeFile(), "/data/acme/EasyAutoEntry.tps");
  GLO.EASYAUTOENTRY = 1;
  ar::ToggleEasyAutoEntryAR();
  EXPECT_TRUE(ar::ModuleAutoEntry.enabled());
  DATAPATH = "";
  ar::ModuleAutoEntry.InitGlobals(store, "");
  ar::ModuleAutoEntry.SetStatus(enabled ? 1 : 0, 0);
}

}  // namespace
}  // namespace custtest
