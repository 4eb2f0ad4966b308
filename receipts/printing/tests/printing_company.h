#pragma once
// A company for the receipt printing tests: the company record, three customers, a bank
// account with its MICR numbers, a receipt batch and helpers that add receipts the way the
// receipt forms leave them.
#include <functional>
#include <string>
#include <vector>

#include "platform/report/pagefile.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/testing/company.h"

namespace printingtest {

class PrintingCompany {
 public:
  PrintingCompany();
  ~PrintingCompany();

  crv::TestCompany company{"rprint"};
  const crv::Date today = crv::DATE(3, 7, 2026);

  // A receipt of batch `batch`; answers its number.
  crv::Long receipt(crv::UShort batch, crv::Long customer, const std::string& amount, const std::string& check,
                    const std::function<void()>& more = {});
  // A card authorisation of a receipt, with the card number enciphered as the card form
  // stores it.
  static void cardPayment(crv::Long receipt, const std::string& number, const std::string& auth);
  // The text of a PDF (pdftotext -layout, runs of blanks squeezed).
  std::string pdfText(const std::string& pdf) const;
  // The print `name` of the last runs: the run hands its PDF on in PDFFILENAME, in the user's
  // own output folder, where the session's earlier prints lie beside it. Checked: that folder
  // is in ABC's own folder, and no file of the name lies in the company's data folder.
  std::string ownPdf(const std::string& name) const;

  // The pages of the last report run, as its page files hold them.
  std::vector<crv::report::Page> pages;

 private:
  std::string home_ = crv::PATH();
};

}  // namespace printingtest

namespace printingtest {
// An amount written as text ("125.50").
inline crv::Decimal dec(std::string_view text) { return *crv::Decimal::parse(text); }

// The text items of a page that hold exactly `text`.
std::vector<crv::report::TextItem> textsOf(const crv::report::Page& page, std::string_view text);
}  // namespace printingtest
