/*
 * Adds rows to a test database for the customer tests, working through the global record buffers.
 * An add helper fills the buffer in a callback, and the new id is read from that buffer straight
 * afterwards, before another add to the same table replaces it. The methods that alter or remove
 * the user, and the one that makes a customer with id 0, open the table themselves and check every
 * step but the closing with gtest assertions.
 */
#include "customers/tests/customer_company.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace custtest {

using namespace crv;

namespace {

void addRow(const db::File& file, const std::function<void()>& fill) { TestCompany::add(file, fill); }

}  // namespace

Company::Company() {
  addRow(USERFILE, [] {
    USR.UserID = "ABC";
    USR.FullName = "Anne Baker";
    USR.CustomerAccess = 1;
  });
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

// Returns void because ASSERT_TRUE leaves the function with a plain return, which a method
// answering an id could not use.
void Company::addCustomerZero(std::string_view name) {
  ASSERT_TRUE(OPEN(ARCUST));
  CLEAR(ARCUST);
  ARC.CustomerName = name;
  ARC.Active = 1;
  ASSERT_TRUE(ADD(ARCUST)) << ERROR();
  // Adding a row gives it an id of its own, so the zero has to be written over it in a second
  // step.
  ARC.CustomerID = 0;
  ASSERT_TRUE(PUT(ARCUST)) << ERROR();
  CLOSE(ARCUST);
}

Long Company::addInvoice(Long customerId, char payStatus) {
  addRow(ARINV, [&] {
    ARI.CustomerID = customerId;
    ARI.PayStatusFlag = std::string(1, payStatus);
    // Each invoice gets the same number, so tests must tell them apart by the returned id.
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

// Both ids are stored as given; neither is checked here against a customer or vendor row.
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
  // GET looks the row up by the key field in the buffer, so it is set first. The whole record is
  // then loaded, and PUT writes the user's other fields back unchanged. After removeUser there is
  // no such row and the GET assertion fails.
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
  // Deletes the record just fetched, so the GET has to come first; a second removeUser would
  // already fail there.
  ASSERT_TRUE(DELETE(USERFILE)) << ERROR();
  CLOSE(USERFILE);
}

}  // namespace custtest
