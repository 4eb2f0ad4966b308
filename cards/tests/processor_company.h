#pragma once
// A company for the card tests: a company record with its merchant number and the first
// processor chosen, the operator id in TempValues.tps, the simulated processor's state in
// the company's folder, and the card request blanked.
#include <string>
#include <vector>

#include "platform/components/cards/dsiclientx.h"
#include "platform/suite/testing/company.h"
#include "platform/ui/script.h"

namespace processortest {

inline constexpr const char* kVisa = "4111111111111111";
inline constexpr const char* kDeclined = "4000000000000002";
inline constexpr const char* kTimeout = "4000000000000119";
inline constexpr const char* kError = "4000000000000127";
inline constexpr const char* kGift = "6050110000001234";

class CardCompany {
 public:
  explicit CardCompany(const std::string& operatorId = "CLERK1");
  ~CardCompany();
  crv::TestCompany company{"cards"};
  // The processor's state of this company, for test set-up.
  crv::cards::sim::StateFile processor() const;
};

// Blanks the whole card request and its results.
void clearRequest();
// A keyed credit request: kind, code, amount, card number, invoice number.
void keyedCredit(const std::string& code, const char* amount, const std::string& card = kVisa,
                 const std::string& invoice = "1001");
// A keyed gift-card request.
void giftCard(const std::string& code, const char* amount, const std::string& card = kGift,
              const std::string& invoice = "1001");

// The procedure run under the script, the messages it sent kept in `sent`.
void runCard(crv::ui::Script& s, std::vector<std::string>* sent = nullptr);

// The currency text the notices show.
std::string cur(const char* amount);

}  // namespace processortest
