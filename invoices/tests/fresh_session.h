#pragma once
// What one test's session leaves in the process-wide fields goes before the next one starts,
// so the tests of this folder pass in one program as they do one by one: the fields the invoice
// forms hand each other, the tagged rows, the signed-on company, and the control folder (the
// posting guard's NetNotify.ini goes there: the company's own folder, never the folder the
// test program runs in, where it would outlive the test and the program).
#include <string>

#include "invoices/invoicemodule.h"
#include "platform/suite/crvdata/globals.h"

namespace invoicetests {

inline void freshSession(const std::string& controlFolder) {
  crv::ar::INVMOD = crv::ar::InvoiceModGroup{};
  crv::TAGQUE.FREE();
  crv::COMPANYID = "";
  crv::CONTROLPATH = controlFolder;
}

}  // namespace invoicetests
