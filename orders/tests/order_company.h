#pragma once
// A fresh company for the order tests (crv::TestCompany): the signed-in user "ABC" with the
// rights to print orders, fulfil them, convert them to invoices and post invoices; company
// settings numbering orders from 5001, quotes from 7001 and invoices from 1001; a Colorado
// tax code; two customers; stock items at location "MAIN" area "A1" (a widget, a bracket, a
// non-stock service, and a bundle "KIT" of two widgets and one bracket), each with a price
// and a preferred vendor; an invoice batch 10.
#include <string>

#include "platform/runtime/types.h"
#include "platform/suite/testing/company.h"

namespace ordertest {

using crv::Long;

class OrderCompany : public crv::TestCompany {
 public:
  OrderCompany();
  ~OrderCompany();
  // Stock of `item` at MAIN/A1: quantity in and out.
  static void stock(const std::string& item, int in, int out = 0);
};

}  // namespace ordertest
