#pragma once
// `corvane company`: the company-wide print and card choices the suite's company set-up keeps
// in the SYSTEMS row, from the command line: the invoice format, the forms orders, quotes,
// pick tickets and packing slips print in (the customer-specific work order, a designed
// form), and the card processor the windows send card payments to.
#include <optional>
#include <string>
#include <vector>

namespace crv::host {

// What `set` changes; an unset field stays as it is. A form is the file name of a designed
// form, used with the format "ZazaDivov".
struct CompanySettingsChange {
  std::optional<std::string> invoiceFormat;
  std::optional<std::string> orderFormat, orderForm;
  std::optional<std::string> quoteFormat, quoteForm;
  std::optional<std::string> pickFormat, pickForm;
  std::optional<std::string> packFormat, packForm;
  std::optional<int> cardProcessor;  // 0 none, 1 the first processor, 2 the second
};

// Refuses (HostError) a format code the windows do not print, a designed-form format without
// its form, and a card processor other than 0, 1 or 2.
void checkCompanySettings(const CompanySettingsChange& change);
// The settings as lines for the terminal ("invoice format: 13006").
std::vector<std::string> companySettingsLines();
// Writes the change to the company's SYSTEMS row (connected by connectCompany).
void changeCompanySettings(const CompanySettingsChange& change);

}  // namespace crv::host
