#pragma once
// The order company of the order tests, ready to print: a data folder for the PDFs, the
// company's name, customers with e-mail addresses, a real SMTP server on 127.0.0.1 for the
// e-mails, and quotes and orders made through the quote and order windows.
#include <cstddef>
#include <string>

#include "orders/tests/order_company.h"
#include "platform/components/mail/tests/smtp_test_server.h"

namespace orderprinttest {

using crv::Long;

class PrintCompany : public ordertest::OrderCompany {
 public:
  PrintCompany();
  ~PrintCompany();
  // A quote for `customer` entered in the quote list: a widget line, a text line and the
  // "KIT" bundle. Answers its id.
  Long quote(const std::string& customer, const std::string& description);
  // That quote made an order through "Create Sales Order". Answers the order's id.
  Long order(const std::string& customer, const std::string& description);
  // The PDF e-mailed as message `index`: its attachment, which must be named `name`, kept here
  // for the test to read. The print removed its own file once sent: no file of that name is
  // left anywhere in the company's folder (the data folder and the users' folders).
  std::string mailedPdf(std::size_t index, const std::string& name) const;
  // The text of a PDF, runs of blanks made one.
  std::string pdfText(const std::string& pdf) const;
  int orderCount(Long order, const char* field) const;

  crv::mail::testing::SmtpTestServer server;
};

}  // namespace orderprinttest
