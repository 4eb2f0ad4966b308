#pragma once
// The payment gateway's object (programmatic id "GoEmerchantPaymentPortal.Payment"),
// simulated: properties set by name, DoCCPayment, and the answer read from the property
// "get_auth_response". The gateway checks the account ("set_transcenter_id",
// "set_gateway_id": both required) and authorises the card holder's "total"; its answer is
// a small XML text:
//   <?xml version="1.0"?><RESPONSE><FIELDS><FIELD KEY="status">1</FIELD>
//   <FIELD KEY="auth_code">..</FIELD><FIELD KEY="total">..</FIELD>
//   <FIELD KEY="error">..</FIELD></FIELDS></RESPONSE>
// status 1 approved, 2 declined, 0 error. Every payment is journalled, with its order id, in the company's data
// folder ("CardGateway.json"); queued outcomes (cardsim.h) apply.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/components/cards/cardsim.h"

namespace crv::cards {

class PaymentPortal {
 public:
  static constexpr std::string_view StateName = "CardGateway";

  explicit PaymentPortal(const std::filesystem::path& dataFolder);

  void SetConnectTimeout(int seconds);
  // A property set by name ("set_total", "total", "order_id", ...).
  void set(std::string_view name, std::string_view value);
  // A property read by name; "get_auth_response" is the last payment's answer.
  std::string get(std::string_view name) const;
  void DoCCPayment();

  static sim::StateFile state(const std::filesystem::path& dataFolder);

 private:
  std::string property(std::string_view name) const;

  sim::StateFile state_;
  std::map<std::string, std::string, std::less<>> properties_;
  std::string response_;
};

}  // namespace crv::cards
