#pragma once
// A company for the import and export tests: the signed-in user ABC with the right to add
// customers and jobs, the company settings, two ledger accounts, two customers and two invoice
// batches (1 of ABC, 2 of XYZ).
#include <string>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace exchangetest {

class Company {
 public:
  Company();
  crv::TestCompany& db() { return company_; }
  // A file in the test's folder, written as Windows-1252 bytes (the text given is ASCII or
  // already in those bytes).
  // (an upload, somewhere outside the company's folders).
  std::string writeFile(const std::string& name, const std::string& bytes) const;
  // A file kept in the user's own folder of the company; answers the name a source gives it.
  static std::string keepFile(const std::string& name, const std::string& bytes);
  // The unposted invoices of a batch and their lines, in id order.
  static std::vector<crv::ARINVB_Rec> invoices(crv::Long batch);
  static std::vector<crv::ARDETB_Rec> lines(crv::Long invoiceId);
  static crv::Long nextInvoiceNumber();

 private:
  crv::TestCompany company_{"exchange"};
};

// A source of the test's own: its title, file type (0 two files, 1 one file, 2 one record a
// line), layout, file names (in the user's folder), duplicate-number choice (0 allow, 1 skip,
// 2 ask) and whether it uses the customer-number table. Answers its id.
crv::Long addSource(const std::string& title, int fileType, const std::string& layout, const std::string& file,
                    int duplicates = 0, const std::string& detailFile = {}, bool codeTable = false);

// The import window over batch 1 as the user drives it in `s`.
void runImport(crv::ui::Script& s);

// The company's fixed rows (customers 42 and 43, accounts, batches, settings), made in the
// current company.
void addFixture();

}  // namespace exchangetest
