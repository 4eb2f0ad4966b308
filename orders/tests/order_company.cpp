/*
 * Fills a test company with a fixed set of records and, for a PostgreSQL run, makes and later
 * drops the schema they live in. Each record is written by add(), whose lambda fills the table's
 * shared record buffer. The OrderCompany constructor switches to the given database first, then
 * adds settings, accounts, customers and items, which refer to one another by literal ids. A
 * PostgresSchema has to outlive the company that uses its url().
 */
#include "orders/tests/order_company.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "frame/module.h"
#include "orders/orderdata.h"
#include "platform/db/engine.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inasmbly.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/in/invendor.h"
#include "platform/suite/crvdata/jc/jccode.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/miscservices.h"

namespace ordertest {

using namespace crv;

namespace {

// Writes the item, its level 1 price and, when vendor is not 0, a vendor record. A non-stock item
// gets no default location or bin and nothing on hand.
void item(const char* id, const char* description, const char* type, Byte nonStock, int price, Long vendor) {
  TestCompany::add(INMASTER, [&] {
    INM.ItemID = id;
    INM.Description = description;
    INM.UnitName = "EA";
    INM.ItemType = type;
    INM.NonStock = nonStock;
    INM.DefaultLocation = nonStock ? "" : "MAIN";
    INM.DefaultBin = nonStock ? "" : "A1";
    INM.QuantityOnHand = nonStock ? 0 : 100;
  });
  TestCompany::add(INPRICE, [&] {
    INP.ItemID = id;
    INP.Level = 1;
    INP.Price = price;
  });
  if (vendor) {
    TestCompany::add(INVENDOR, [&] {
      INV.ItemID = id;
      INV.VendorID = vendor;
      INV.Priority = 1;
      INV.VendorItemID = std::string("V-") + id;
      INV.VendorUnit = "EA";
      // Integer division: the widget's price of 10 gives a cost of 5, the bracket's 4 gives 2.
      INV.VendorCost = price / 2;
    });
  }
}

}  // namespace

OrderCompany::OrderCompany(const std::string& url) : TestCompany("orders"), url_(url) {
  // The switch has to come before the first add(), or the records below would go to the local file
  // instead.
  if (!url_.empty()) {
    db::closeConnection();
    db::setDatabase(url_);
  }
  registerMiscServices();
  COMPANYID = "C1";
  // Both lengths fit the ids used here: "J0099" and "00100" have five characters.
  JOBIDLEN = 5;
  COSTCODELEN = 5;
  (*ar::MOD.CustomerNames).FREE();
  add(SYSTEMS, [] {
    SYS.CompanyName = "Harbor Ridge Contracting";
    SYS.ARAccount = "1200";
    SYS.DefaultARAccount = "1200";
    SYS.DefaultCashAccount = "1000";
    SYS.DefaultIncomeAccount = "4000";
    SYS.SalesTaxAccount = "2200";
    SYS.AutoNumberARInvoices = 1;
    SYS.NextARInvoice = 1001;
    SYS.AutoNumberOrders = 1;
    SYS.NextOrderNumber = 5001;
    SYS.AutoNumberQuotes = 1;
    SYS.NextQuoteNumber = 7001;
    SYS.AutoNumberPOs = 1;
    SYS.NextPONumber = 300;
    // With a step of 1 the job made from "J0099" leaves "J0100" as the next id.
    SYS.NextJobID = "J0099";
    SYS.JobNumberStep = 1;
    SYS.DefaultTaxable = 1;
    SYS.CostingMethod = "F";
    SYS.LaborCostsOnOpenJobs = "5100";
    SYS.MaterialCostsOnOpenJobs = "5200";
    SYS.JobIncomeOnOpenJobs = "4100";
  });
  for (const char* a : {"1000", "1200", "1300", "2200", "4000"}) {
    add(GLMASTER, [a] {
      GLM.Account = a;
      GLM.Description = std::string("Account ") + a;
      // a is a const char*, so it is wrapped in a string before ==, which would otherwise compare
      // addresses.
      GLM.AccountType = std::string(a) == "1200" ? "R" : std::string(a) == "1000" ? "A" : std::string(a) == "2200" ? "L" : "I";
    });
  }
  // Periods are laid over the current year, so that records dated today fall into one of them.
  const int year = YEAR(TODAY());
  for (int m = 1; m <= 12; ++m) {
    add(GLFISCAL, [m, year] {
      GLF.FiscalPeriod = static_cast<Short>(m);
      GLF.PeriodLabel = 'P' + std::to_string(m);
      GLF.StartDate = DATE(m, 1, year);
      // Day 0 of the next month means the last day of this one: m = 1 gives January 31. For
      // December this relies on DATE taking month 13.
      GLF.EndDate = DATE(m + 1, 0, year);
    });
  }
  add(JCCODE, [] {
    JCD.CostCode = "00100";
    JCD.Description = "Materials";
  });
  // The sales tax rate is reached in steps: the customer's tax code names an ARTCODE record, whose
  // StateID leads to the rate here.
  add(PRSTATE, [] {
    PRS.StateID = "CO";
    PRS.StateName = "Colorado";
    PRS.SalesTaxRate = 2.9;
  });
  add(ARTCODE, [] {
    ART.TaxCode = "CO";
    ART.Description = "Colorado";
    ART.StateID = "CO";
  });
  add(ARCUST, [] {
    ARC.CustomerID = 1;
    ARC.CustomerName = "Abbott Street Builders";
    ARC.Active = 1;
    ARC.City = "Denver";
    ARC.State = "CO";
    ARC.Zip = "80202";
    ARC.TaxCode = "CO";
    ARC.PriceLevel = 1;
    ARC.DueType = "N";
    ARC.DueDays = 30;
  });
  // Customer 2 has no tax code, price level or terms, unlike customer 1.
  add(ARCUST, [] {
    ARC.CustomerID = 2;
    ARC.CustomerName = "Baker Homes";
    ARC.Active = 1;
  });
  add(APVENDOR, [] {
    APV.VendorID = 40;
    APV.VendorName = "Front Range Supply";
  });
  add(INLOC, [] {
    INL.LocationID = "MAIN";
    INL.Description = "Main warehouse";
  });
  add(INBIN, [] {
    INBN.LocationID = "MAIN";
    INBN.BinID = "A1";
    INBN.Description = "Aisle 1";
  });
  item("WIDGET", "Steel widget", "", 0, 10, 40);
  item("BRACKET", "Corner bracket", "", 0, 4, 40);
  item("SERVICE", "Installation service", "", 1, 50, 0);
  // The kit has no price of its own; its parts give 2 x 10 + 1 x 4 = 24.
  item("KIT", "Widget kit", "B", 0, 0, 0);
  for (const auto& [part, qty] : {std::pair{"WIDGET", 2}, std::pair{"BRACKET", 1}}) {
    add(INASMBLY, [&] {
      INA.ItemID = "KIT";
      INA.PartID = part;
      INA.Quantity = qty;
    });
  }
  // The same 100 that item() wrote as QuantityOnHand; the two are separate records, so change them
  // together.
  stock("WIDGET", 100);
  stock("BRACKET", 100);
  add(ARBATCH, [] {
    ARB.BatchID = 10;
    ARB.Description = "Order billing";
    ARB.UserID = "ABC";
    ARB.SortID = 10;
    ARB.DefaultInvoiceType = "T";
  });
  add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.FirstName = "Alex";
    USR.LastName = "Brown";
    USR.PostARInvoices = 1;
    USR.PrintSalesOrders = 1;
    USR.CreateInvoicesFromOrders = 1;
    USR.FulfilOrders = 1;
    USR.CreatePurchaseOrders = 1;
  });
  // The user id has to match USERFILE and the batch above, the company id COMPANYID.
  add(NETUSER, [] {
    NET.UserID = "ABC";
    NET.CompanyID = "C1";
    NET.Company = "C1";
  });
}

// These globals outlive the object, so they are reset here to keep one test's state out of the
// next in the same process.
OrderCompany::~OrderCompany() {
  POSTTYPE = 0;
  DECIMALVARIABLE = 0;
  (*ar::MOD.CustomerNames).FREE();
  ar::ORDMOD = ar::OrderModule{};
}

// On a database address each call opens its own connection, which on PostgreSQL sees only
// committed rows. The table name is quoted here, but where goes in as written, so callers quote
// its column names. A failed query throws, so it cannot pass for a count of 0.
std::int64_t OrderCompany::count(std::string_view table, std::string_view where) const {
  if (url_.empty()) return TestCompany::count(table, where);
  db::Error err;
  auto c = db::Connection::open(url_, &err);
  if (!c) throw std::runtime_error(err.text);
  std::string sql = "SELECT count(*) FROM " + c->dialect().quote(std::string(table));
  if (!where.empty()) sql += " WHERE " + std::string(where);
  auto n = c->queryInt(sql);
  if (!n) throw std::runtime_error(sql + ": " + c->lastError().detail);
  return *n;
}

void OrderCompany::exec(const std::string& sql) const {
  if (url_.empty()) return TestCompany::exec(sql);
  db::Error err;
  auto c = db::Connection::open(url_, &err);
  if (!c) throw std::runtime_error(err.text);
  if (!c->exec(sql)) throw std::runtime_error(sql + ": " + c->lastError().detail);
}

// A failure here does not throw: it leaves url_ empty, which makes ok() false, and puts the reason
// in why_.
PostgresSchema::PostgresSchema(std::string_view prefix) {
  const char* base = std::getenv("CRV_PG_URL");
  if (!base || !*base) {
    why_ = "CRV_PG_URL is not set: run through ctest, which starts the server";
    return;
  }
  base_ = base;
  db::Error err;
  auto admin = db::Connection::open(base_, &err);
  if (!admin) {
    why_ = err.text;
    return;
  }
  // The process id keeps test processes running side by side apart: "orders" in process 4321
  // becomes "orders_4321".
  const std::string schema = std::string(prefix) + '_' + std::to_string(::getpid());
  if (!admin->exec("CREATE SCHEMA " + admin->dialect().quote(schema))) {
    why_ = admin->lastError().detail;
    return;
  }
  // Set only once the schema exists, so the destructor never drops one this object did not create.
  schema_ = schema;
  // %3D is an encoded "=", so the server receives -csearch_path=orders_4321. The name is unquoted
  // here, so prefixes should be plain lower case.
  url_ = base_ + (base_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
}

// Connects through base_ again, and CASCADE takes the tables along. If the server is gone the
// schema simply stays.
PostgresSchema::~PostgresSchema() {
  if (schema_.empty()) return;
  db::Error err;
  if (auto admin = db::Connection::open(base_, &err))
    admin->exec("DROP SCHEMA IF EXISTS " + admin->dialect().quote(schema_) + " CASCADE");
}

void OrderCompany::stock(const std::string& itemId, int in, int out) {
  add(INITEM, [&] {
    INI.ItemID = itemId;
    INI.LocationID = "MAIN";
    INI.BinID = "A1";
    INI.QuantityIn = in;
    INI.QuantityOut = out;
  });
}

}  // namespace ordertest
