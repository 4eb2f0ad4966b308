// The customer list formats print through the dispatcher: from the format list as a user
// does, and a kind or stock without a report says so.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/constants.h"
#include "platform/ui/script.h"
#include "reports/customerlists/customerlists.h"
#include "reports/customerlists/tests/customerlist_company.h"
#include "reports/formatkinds.h"

namespace crv::ar::customers {
namespace {

using testing::CustomerListCompany;

class Dispatch : public CustomerListCompany {
 protected:
  void SetUp() override {
    CustomerListCompany::SetUp();
    // The user that printFromTheList() names as the owner of its format.
    TestCompany::add(USERFILE, [] { USR.UserID = "ABC"; });
    addCustomer(1, "Acme Builders", [] { ARC.City = "Dover"; });
    addCustomer(2, "Cedar Glass");
  }
  // Asks two things: that nothing was written to the data folder, and whether the PDF can be
  // opened where pdfPath() finds it.
  bool made(const std::string& pdf) const {
    EXPECT_FALSE(std::ifstream(company.file(pdf)).good()) << "never in the data folder";
    return std::ifstream(pdfPath(pdf)).good();
  }
  // Prints the only format from the customer listings' format list.
  void printFromTheList(const std::function<void()>& fill) {
    // `fill` runs after the owner is set and over the defaults of addFormat(), so each case
    // changes just the kind and stock.
    addFormat([&] {
      ARL.UserID = "ABC";
      fill();
    });
    // This print does not go through run(), so the last case's PDF has to be removed here;
    // otherwise made() could find it and pass a case that printed nothing.
    forgetHandedPdf();
    GLOBALREQUEST = 0;
    ui::Script s;
    // The report runs behind its progress window; the list waits for input again once it ends.
    s.expectWindow("Customer Listings").press("?Print").expectWindow("Customer Listings").press("?Close");
    ui::runWithScript(s, [] { BrowseARCustomerListLimits(); });
  }
};

TEST_F(Dispatch, EachKindPrintsFromTheFormatList) {
  struct Case {
    const char* kind;
    const char* stock;
    const char* pdf;
    const char* shows;
  };
  // The blank after "5160 " is deliberate: the dispatcher clips the stock before it compares, so a
  // padded value must still find its report.
  const Case cases[] = {{"N", "", "Customer List.pdf", "Customer Listing"},
                        {"P", "", "Customer List.pdf", "Customer Listing"},
                        {"A", "", "Customer List.pdf", "Customer Address Listing"},
                        {"D", "", "Customer List.pdf", "Customer Detail Listing"},
                        {"M", "5160 ", "Customer Labels.pdf", "Acme Builders"},
                        {"M", "5196", "Customer Labels.pdf", "Acme Builders"},
                        {"M", "L7163", "Customer Labels.pdf", "Acme Builders"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + c.stock);
    // The script presses Print without choosing a row, so the list must hold this case's format
    // and no other.
    company.exec("DELETE FROM \"ARLIMITS\"");
    printFromTheList([&] {
      ARL.ReportFormat = c.kind;
      ARL.LabelFormat = c.stock;
    });
    // Stops here when there is no PDF, as the text checks below would have nothing to read.
    ASSERT_TRUE(made(c.pdf));
    const std::string t = text(c.pdf);
    EXPECT_NE(t.find(c.shows), std::string::npos) << t;
    // The second customer has no city and must still appear, in the listings and on the labels.
    EXPECT_NE(t.find("Cedar Glass"), std::string::npos);
  }
}

TEST_F(Dispatch, AKindOrStockWithoutAReportSaysSo) {
  struct Case {
    const char* kind;
    const char* stock;
    const char* message;
  };
  // An unknown kind, an unknown stock and a blank stock. "5160A" shows that a stock has to match
  // whole, not by its first characters. The stocks named in the message follow the order of the
  // dispatcher's table, so adding one there changes these texts.
  const Case cases[] = {
      {"X", "",
       "This customer list format asks for a kind of report that does not exist (\"X\").|Choose Name & Number, "
       "Address Listing, Detail, Phone Number or Mailing Labels."},
      {"M", "5160A", "There are no mailing labels for the label stock \"5160A\".|Labels print on 5160, 5161, 5366, 5385, 4143, 4144, 4145, 5196, L7163."},
      {"M", "", "No label stock is chosen for these mailing labels.|Labels print on 5160, 5161, 5366, 5385, 4143, 4144, 4145, 5196, L7163."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The dispatcher reads its two fields straight from the ARL record, so no format needs to be
    // stored.
    ARL.ReportFormat = c.kind;
    ARL.LabelFormat = c.stock;
    ui::Script s;
    s.expectMessage(c.message, "Customer Listing").answer(1);
    ui::runWithScript(s, [] { PrintARCustServer(); });
    // SetUp() left PDFFILENAME blank and nothing has printed since, so neither kind of output may
    // exist.
    EXPECT_FALSE(made("Customer List.pdf"));
    EXPECT_FALSE(made("Customer Labels.pdf"));
  }
}

}  // namespace
}  // namespace crv::ar::customers
