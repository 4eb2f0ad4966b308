#include "customers/tests/customer_company.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "frame/exports.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/suite/crvdata/ap.h"
#include "platform/suite/crvdata/ar.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys.h"
#include "platform/suite/crvdata/tables.h"

namespace custtest {

using namespace crv;

namespace {

// Adds one row: the buffer blanked, filled, added (an autoinc key numbered) and the file
// closed again, so the procedures find the tables as a fresh thread would.
void addRow(const db::File& file, const std::function<void()>& fill) {
  const bool wasOpen = db::isOpen(file);
  if (!wasOpen) {
    ASSERT_TRUE(OPEN(file)) << ERROR();
  }
  CLEAR(file);
  fill();
  EXPECT_TRUE(ADD(file)) << ERROR();
  if (!wasOpen) CLOSE(file);
}

}  // namespace

Company::Company() {
  char tmpl[] = "/tmp/crv-customers-XXXXXX";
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
  GlobalReportLimit = 0;
  ReportFilter = "";
  GLOBALREQUEST = 0;
  GLOBALRESPONSE = 0;
  addRow(USERFILE, [] {
    USR.UserID = "ABC";
    USR.FullName = "Anne Baker";
    USR.CustomerAccess = 1;
  });
}

Company::~Company() {
  db::closeConnection();
  db::setDatabase("");
  db::setDataFolder("");
  DATAPATH = "";
  INIPATH = "";
  USERID = "";
  ReportFilter = "";
  GlobalReportLimit = 0;
  std::filesystem::remove_all(dir_);
}

Long Company::addCustomer(const CustomerSpec& row) {
  addRow(ARCUST, [&] {
    ARC.CustomerName = row.name;
    ARC.Active = row.active;
    ARC.Address = row.address;
    ARC.Address2 = row.address2;
    ARC.City = row.city;
    ARC.State = row.state;
    ARC.Zip = row.zip;
    ARC.Contact = row.contact;
    ARC.Email = row.email;
    ARC.Phone = "555-0100";
  });
  return ARC.CustomerID;
}

void Company::addCustomerZero(std::string_view name) {
  ASSERT_TRUE(OPEN(ARCUST));
  CLEAR(ARCUST);
  ARC.CustomerName = name;
  ARC.Active = 1;
  ASSERT_TRUE(ADD(ARCUST)) << ERROR();
  ARC.CustomerID = 0;
  ASSERT_TRUE(PUT(ARCUST)) << ERROR();
  CLOSE(ARCUST);
}

Long Company::addInvoice(Long customerId, char payStatus) {
  addRow(ARINV, [&] {
    ARI.CustomerID = customerId;
    ARI.PayStatusFlag = std::string(1, payStatus);
    ARI.InvoiceNo = "INV";
    ARI.Amount = Decimal(100);
  });
  return ARI.InvoiceID;
}

Long Company::addReceipt(Long customerId, const Decimal& amount, const Decimal& retention, bool misc,
                         const Decimal& discount) {
  addRow(ARRCPT, [&] {
    ARR.CustomerID = customerId;
    ARR.Amount = amount;
    ARR.RetentionPaid = retention;
    ARR.DiscountTaken = discount;
    ARR.MiscReceipt = misc ? 1 : 0;
  });
  return ARR.ReceiptNumber;
}

void Company::addLink(Long receipt, const Decimal& amount, const Decimal& retention, const Decimal& discount) {
  addRow(ARINVREC, [&] {
    ARIR.ReceiptNumber = receipt;
    ARIR.AmountReceived = amount;
    ARIR.RetentionReceived = retention;
    ARIR.DiscountTaken = discount;
  });
}

Long Company::addImage(Long customerId) {
  addRow(IMAGES, [&] {
    IMG.Type = "ARCust";
    IMG.NumericID = customerId;
    IMG.Caption = "Contract";
    IMG.FileName = "contract.pdf";
  });
  return IMG.RecordID;
}

Long Company::addShipTo(Long customerId, Long vendorId, std::string_view name) {
  addRow(ARSHIPTO, [&] {
    ARS.CustomerID = customerId;
    ARS.VendorID = vendorId;
    ARS.Name = name;
  });
  return ARS.RecordID;
}

void Company::addTaxCode(std::string_view code, std::string_view description) {
  addRow(ARTCODE, [&] {
    ART.TaxCode = code;
    ART.Description = description;
  });
}

void Company::setCustomerAccess(Byte access) {
  ASSERT_TRUE(OPEN(USERFILE));
  USR.UserID = "ABC";
  ASSERT_TRUE(GET(USERFILE, USR.KEYUSERID)) << ERROR();
  USR.CustomerAccess = access;
  ASSERT_TRUE(PUT(USERFILE)) << ERROR();
  CLOSE(USERFILE);
}

void Company::removeUser() {
  ASSERT_TRUE(OPEN(USERFILE));
  USR.UserID = "ABC";
  ASSERT_TRUE(GET(USERFILE, USR.KEYUSERID)) << ERROR();
  ASSERT_TRUE(DELETE(USERFILE)) << ERROR();
  CLOSE(USERFILE);
}

std::int64_t Company::count(std::string_view table) const { return count(table, ""); }

std::int64_t Company::count(std::string_view table, std::string_view where) const {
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

bool customerFormPresent() { return ar::findProcedure("UpdateARCust") != nullptr; }

}  // namespace custtest
