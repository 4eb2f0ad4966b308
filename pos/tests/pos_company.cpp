/*
 * Sets up a small hardware store in the suite's tables and global records, catches what the
 * receipt code prints, and notes the window steps that the register's tests share. The constructor
 * blanks the globals, adds the rows, attaches a simulated drawer and swaps in a print output that
 * fills printed; the destructor puts the former services back and blanks the globals again. All of
 * this is shared by the whole process, so two companies must not live at once. The script helpers
 * append steps without playing them, so they must be called in the order a cashier acts.
 */
#include "pos/tests/pos_company.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "frame/cardrequest.h"
#include "frame/receiptprinter.h"
#include "frame/reportrun.h"
#include "platform/components/crypto/keys.h"
#include "platform/components/drawer/drawer.h"
#include "platform/db/rows.h"
#include "platform/report/pagefile.h"
#include "platform/report/render.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/desencryption.h"
#include "platform/suite/crvmisc/salerelations.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/dialogs.h"
#include "pos/salework.h"

namespace postest {

using namespace crv;

namespace {

// Runs when a company is built and again when it is destroyed, so that a value one test leaves in
// these globals, such as TEST = 99999, does not reach the next.
void blankRequest() {
  ar::CARDMOD = ar::CardModGroup{};
  GLO.CARDNUMBER = "";
  GLO.REFNO = "";
  GLO.AUTHCODE = "";
  GLO.MEMO = "";
  GLO.AcqRefData = "";
  ReportFilter = "";
  DECIMALVARIABLE = 0;
  TEST = 0;
  pos::SaleFinished = 0;
  pos::CurrentRegister = 0;
}

}  // namespace

PosCompany::PosCompany() {
  registerSaleRelations();
  forgetCardKey();
  crypto::createKeyFile(company.file("Company.key"));
  GLO.SERIAL = "SER01";
  blankRequest();
  INIPATH = company.dir();
  COMPANYNAME = "Harbor Ridge Hardware";
  USERID = "ABC";
  TestCompany::add(SYSTEMS, [] {
    SYS.MERCHANTNO = "88430001";
    SYS.CreditCardSystem = 1;
    SYS.NextCashSale = 1001;
    SYS.SalesTaxRate = 8;
    SYS.CashAccount = "1000";
    SYS.TransitAccount = "1010";
    SYS.BankDepositAccount = "1010";
    SYS.DefaultIncomeAccount = "4000";
    SYS.SalesTaxAccount = "2200";
  });
  PUTINI("Quillon Corvane", "Merchant User Name", "CLERK1", company.file("TempValues.tps"));
  for (const char* a : {"1000", "1010", "4000", "2200"})
    TestCompany::add(GLMASTER, [a] {
      GLM.Account = a;
      if (std::string_view(a) == "2200") GLM.AccountType = "L";  // sales tax is owed
    });
  TestCompany::add(CSBATCH, [] {
    CSB.BatchID = 3;
    CSB.Description = "Front counter";
    CSB.FloatAmount = 100;
  });
  TestCompany::add(INMASTER, [] {
    INM.ItemID = "BOLT";
    INM.Description = "Hex bolt 3/8 in";
    INM.UPC = Decimal::fromText("123456789012");
    INM.UnitName = "Each";
    INM.Taxable = 1;
    INM.DefaultLocation = "MAIN";
    INM.DefaultBin = "A1";
    INM.QuantityOnHand = 50;
  });
  // The bin holds the same 50 as the item's own row. Keep the two equal: the posting test sells 3
  // and expects 47 in both.
  TestCompany::add(INITEM, [] {
    INI.ItemID = "BOLT";
    INI.LocationID = "MAIN";
    INI.BinID = "A1";
    INI.QuantityOnHand = 50;
  });
  TestCompany::add(INPRICE, [] {
    INP.ItemID = "BOLT";
    INP.Level = 1;
    INP.Price = 10;
  });
  // No INPRICE row follows for WIRE, so entering it at the register opens the line form to ask for
  // a price instead of adding a line at once.
  TestCompany::add(INMASTER, [] {
    INM.ItemID = "WIRE";
    INM.Description = "Copper wire";
    INM.NonStock = 1;
  });
  TestCompany::add(ARCUST, [] {
    ARC.CustomerID = 7;
    ARC.CustomerName = "Acme Builders";
    ARC.Address = "12 Dock Road";
    ARC.City = "Denver";
    ARC.State = "CO";
    ARC.Zip = "80202";
    ARC.Phone = "(303) 555-0142";
    ARC.Active = 1;
  });
  drawer::simulator().reset();
  drawer::simulator().attach(2);
  setting("CashDrawer", "M-S Cash Drawer USB");
  setting("ReceiptPrinter", "Counter");
  setting("ReceiptPrinterPaper", "Roll");
  ar::ReceiptPrinterName = "";

  saved_ = preview::reportRunServices();
  preview::ReportRunServices s = ar::moduleReportRunServices();
  // The function keeps a pointer to this company and writes into its printed member, so the
  // destructor must put the saved services back before that member goes.
  s.output = [this](preview::ReportRunFrame& run, const std::vector<std::string>& pages) {
    ++printed.runs;
    printed.copies = run.report().copies;
    printed.zoom = run.output.previewZoom;
    for (const std::string& file : pages) {
      report::Page p;
      std::string text;
      // Each text item ends with a newline, so a test can search for two texts with a newline
      // between them and so demand that they are neighbours on the page. A page file that cannot
      // be read still adds an empty text, which keeps pages and layouts matched index for index.
      if (report::readPageFile(file, p))
        for (const report::Item& item : p.items)
          if (const auto* t = std::get_if<report::TextItem>(&item)) text += t->text + "\n";
      printed.pages.push_back(text);
      // POS_PAGES_PNG names a folder where each printed page is also kept as a picture, to
      // be looked at.
      if (const char* keep = std::getenv("POS_PAGES_PNG"))
        report::renderPng(p, 1.0, std::string(keep) + "/page" + std::to_string(printed.layouts.size()) + ".png");
      // Moved last, because the picture is drawn from p and numbered by the layouts stored so far:
      // the first page becomes page0.png.
      printed.layouts.push_back(std::move(p));
    }
  };
  preview::setReportRunServices(s);
}

PosCompany::~PosCompany() {
  preview::setReportRunServices(saved_);
  drawer::simulator().reset();
  blankRequest();
  ar::ReceiptPrinterName = "";
  GLO.SERIAL = "";
  INIPATH = "";
  forgetCardKey();
}

void PosCompany::setting(std::string_view key, std::string_view value) const {
  PUTINI(SuiteSection, key, value, suiteSetupFile());
}

// Answers -1 for an item that INMASTER does not hold, so a missing item cannot pass for one with
// nothing committed.
Decimal PosCompany::committed(const std::string& item) const {
  INMASTER_Rec m;
  if (!db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; })) return Decimal(-1);
  return Decimal(m.QuantityCommitted);
}

// Reads through GLTRANS, adding entries marked D and subtracting the others: a debit of 32.40 and
// a credit of 2.40 on one account give 30.00.
Decimal PosCompany::ledger(const std::string& account) const {
  Decimal sum;
  db::forAll(&GLTRANS_Rec::KEYRECORDID, [&](const GLTRANS_Rec& t) {
    if (t.Account.clip() != account) return;
    sum += t.DebitCredit.clip() == "D" ? Decimal(t.Amount) : -Decimal(t.Amount);
  });
  return sum;
}

// Matches part of an item's text, case included, and returns copies in page order. A caller that
// needs the whole text must compare again.
std::vector<report::TextItem> textsWith(const report::Page& page, std::string_view text) {
  std::vector<report::TextItem> out;
  for (const report::Item& item : page.items)
    if (const auto* t = std::get_if<report::TextItem>(&item); t && t->text.find(text) != std::string::npos) out.push_back(*t);
  return out;
}

ui::Script& toTender(ui::Script& s, const char* code) {
  return s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .type("?ENTEREDCODE", code, ui::KEY::Enter)
      .key(ui::KEY::F6)
      .expectWindow("Sale Total");
}

ui::Script& keyVisa(ui::Script& s) {
  return s.key(ui::KEY::F5)
      .expectWindow("Adding a Payment")
      .type("?MOD:CardNumber", kVisa)
      .type("?MOD:ExpirationMonth", "12")
      .type("?MOD:ExpirationYear", "29");
}

ui::Script& payByKeyedCard(ui::Script& s) {
  return keyVisa(s).press("?OK").expectWindow("Credit Card Approval").press("?OK").expectWindow("Sale Total");
}

// The card number needs at least four characters: size() - 4 is unsigned, so for a shorter one it
// wraps round and substr throws. The buttons 5, 0, 0 make the $5.00 that the message confirms.
ui::Script& issueFiveDollarGiftCard(ui::Script& s, const char* card) {
  const std::string number = card;
  return s.expectWindow("Select a Cash Register")
      .press("?SELECT")
      .expectWindow("Adding a Cash Register Sale")
      .key(ui::KEY::F11)
      .key(ui::KEY::F3)
      .expectWindow("Issuing a Gift Card")
      .type("?MOD:CardNumber", number)
      .press("?BUTTON5")
      .press("?BUTTON0")
      .press("?BUTTON0")
      .press("?OK")
      .expectMessage("COMPLETED||$5.00 was added to the Gift Card.||Gift Card - " + number.substr(number.size() - 4) +
                         "|New Card Balance: $5.00",
                     "Completed Status")
      .answer(ui::BUTTON::OK)
      .expectWindow("Adding a Cash Register Sale");
}

// Fits a sale paid exactly. With change due, a message comes up after F10 and has to be answered
// before the register list returns.
ui::Script& finishAndClose(ui::Script& s) {
  return s.key(ui::KEY::F10).expectWindow("Select a Cash Register").press("?CLOSE");
}

// The press is an argument, so its step joins the script before the F10 that finishAndClose adds.
ui::Script& payCashAndClose(ui::Script& s) { return finishAndClose(s.press("?CASH")); }

}  // namespace postest
