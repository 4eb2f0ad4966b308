#include "customers/tests/custform_company.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "frame/exports.h"
#include "frame/module.h"
#include "platform/db/engine.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/cm.h"
#include "platform/suite/crvdata/gl.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys.h"
#include "platform/suite/crvdata/tables.h"

namespace custformtest {

using namespace crv;

bool lookupsRegistered() { return ar::findProcedure("BROWSETAXCODES") != nullptr; }

void FormCompany::add(const db::File& file, const std::function<void()>& fill) {
  const bool wasOpen = db::isOpen(file);
  if (!wasOpen) {
    ASSERT_TRUE(OPEN(file)) << ERROR();
  }
  CLEAR(file);
  fill();
  EXPECT_TRUE(ADD(file)) << ERROR();
  if (!wasOpen) CLOSE(file);
}

FormCompany::FormCompany() {
  char tmpl[] = "/tmp/crv-custform-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("no temporary folder");
  dir_ = tmpl;
  url_ = "sqlite:" + dir_ + "/company.db";
  registerDataTables();
  db::setDatabase(url_);
  db::setDataFolder(dir_);
  EXPECT_TRUE(db::ensureSchema()) << ERROR();
  DATAPATH = dir_;
  INIPATH = dir_;
  USERID = "ABC";
  ReportFilter = "";
  JOBFIELD = "";
  DECIMALVARIABLE = 0;
  GLOBALREQUEST = 0;
  GLOBALRESPONSE = 0;
  GLO.LOGUSERACTIVITY = 2;
  GLO.OWNER = "";
  TAGQUE2.FREE();
  ar::MOD.CustomerNames->FREE();
  add(USERFILE, [] {
    USR.UserID = "ABC";
    USR.FullName = "Anne Baker";
    USR.CustomerAccess = 1;
    USR.CustomerTabs = "1111111";
  });
  add(SYSTEMS, [] {
    SYS.CompanyName = "Corvane Test Builders";
    SYS.SalesTaxRate = 6.5;
    SYS.CustomerChangeNotes = 1;
    SYS.SalesOrderName = "Work Order";
  });
  add(GLMASTER, [] {
    GLM.Account = "1200";
    GLM.Description = "Accounts Receivable";
    GLM.AccountType = "R";
  });
  add(GLMASTER, [] {
    GLM.Account = "4000";
    GLM.Description = "Sales";
    GLM.AccountType = "I";
  });
  add(ARTCODE, [] {
    ART.TaxCode = "CITY";
    ART.Description = "City tax";
    ART.TaxRate = 7.25;
  });
  add(ARZIPTAX, [] {
    ARZ.ZipCode = "12345-0000";
    ARZ.TaxCode = "CITY";
  });
}

FormCompany::~FormCompany() {
  db::closeConnection();
  db::setDatabase("");
  db::setDataFolder("");
  DATAPATH = "";
  INIPATH = "";
  USERID = "";
  ReportFilter = "";
  JOBFIELD = "";
  TAGQUE2.FREE();
  ar::MOD.CustomerNames->FREE();
  std::filesystem::remove_all(dir_);
}

void FormCompany::exec(const std::string& sql) const {
  db::Error err;
  auto c = db::Connection::open(url_, &err);
  ASSERT_TRUE(c) << err.text;
  EXPECT_TRUE(c->exec(sql)) << c->lastError().detail;
}

Long FormCompany::addCustomer(std::string_view name, const std::function<void()>& more) {
  add(ARCUST, [&] {
    ARC.CustomerName = name;
    ARC.Active = 1;
    ARC.Type = "O";
    ARC.PriceLevel = 1;
    if (more) more();
  });
  return ARC.CustomerID;
}

Long FormCompany::addInvoice(Long customer, std::string_view number, const Decimal& amount, const Decimal& reconciled,
                             const Decimal& retention, const std::function<void()>& more) {
  add(ARINV, [&] {
    ARI.CustomerID = customer;
    ARI.InvoiceNo = number;
    ARI.Amount = amount;
    ARI.AmountReconciled = reconciled;
    ARI.Retention = retention;
    ARI.PayStatusFlag = (amount - reconciled).isZero() ? "P" : "O";
    if (more) more();
  });
  return ARI.InvoiceID;
}

Long FormCompany::addReceipt(Long customer, const Decimal& amount, bool misc, const Decimal& refund) {
  add(ARRCPT, [&] {
    ARR.CustomerID = customer;
    ARR.Amount = amount;
    ARR.MiscReceipt = misc ? 1 : 0;
    ARR.RefundAmount = refund;
  });
  return ARR.ReceiptNumber;
}

void FormCompany::addLink(Long receipt, const Decimal& amount) {
  add(ARINVREC, [&] {
    ARIR.ReceiptNumber = receipt;
    ARIR.AmountReceived = amount;
  });
}

Long FormCompany::addNote(Long customer, std::string_view heading) {
  add(NOTES, [&] {
    NOTE.CustomerID = customer;
    NOTE.Heading = heading;
    NOTE.Note = "note text";
  });
  return NOTE.RecordID;
}

void FormCompany::setChangeNotes(Byte setting) {
  exec("UPDATE \"SYSTEMS\" SET \"CustomerChangeNotes\" = " + std::to_string(setting));
}

void FormCompany::setCustomerTabs(std::string_view tabs) {
  exec("UPDATE \"USERFILE\" SET \"CustomerTabs\" = '" + std::string(tabs) + "'");
}

void FormCompany::removeUser() { exec("DELETE FROM \"USERFILE\""); }

bool FormCompany::customer(Long id, ARCUST_Rec& out) const {
  const ARCUST_Rec kept = ARC;
  const bool wasOpen = db::isOpen(ARCUST);
  if (!wasOpen) OPEN(ARCUST);
  ARC.CustomerID = id;
  const bool found = GET(ARCUST, ARC.KEYCUSTOMERID);
  if (found) out = ARC;
  if (!wasOpen) CLOSE(ARCUST);
  ARC = kept;
  clearError();
  return found;
}

std::int64_t FormCompany::count(std::string_view table, std::string_view where) const {
  db::Error err;
  auto c = db::Connection::open(url_, &err);
  EXPECT_TRUE(c) << err.text;
  if (!c) return -1;
  std::string sql = "SELECT count(*) FROM " + c->dialect().quote(std::string(table));
  if (!where.empty()) sql += " WHERE " + std::string(where);
  auto n = c->queryInt(sql);
  EXPECT_TRUE(n.has_value()) << c->lastError().detail;
  return n.value_or(-1);
}

}  // namespace custformtest
