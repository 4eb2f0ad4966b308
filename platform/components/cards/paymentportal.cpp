/*
 * Plays a payment gateway driven by named properties. The caller sets them, runs DoCCPayment and
 * reads "get_auth_response", which returns the XML text kept in response_. Credentials and total
 * are checked before the state is opened, so those refusals use up no queued outcome. Only an
 * approved payment reaches the journal, and an empty response means that the gateway did not
 * answer.
 */
#include "platform/components/cards/paymentportal.h"

#include <cstdint>

namespace crv::cards {

namespace {

std::string answer(std::string_view status, std::string_view auth, std::string_view total, std::string_view error) {
  auto field = [](std::string_view key, std::string_view v) {
    return "<FIELD KEY=\"" + std::string(key) + "\">" + sim::xmlEscape(v) + "</FIELD>";
  };
  return "<?xml version=\"1.0\"?><RESPONSE><FIELDS>" + field("status", status) + field("auth_code", auth) + field("total", total) + field("error", error) + "</FIELDS></RESPONSE>";
}

}  // namespace

PaymentPortal::PaymentPortal(const std::filesystem::path& dataFolder) : state_(state(dataFolder)) {}

sim::StateFile PaymentPortal::state(const std::filesystem::path& dataFolder) { return sim::StateFile(dataFolder, StateName); }

void PaymentPortal::SetConnectTimeout(int) {}

void PaymentPortal::set(std::string_view name, std::string_view value) { properties_[std::string(name)] = std::string(value); }

std::string PaymentPortal::get(std::string_view name) const {
  if (name == "get_auth_response") return response_;
  return property(name);
}

// A property the object knows under its plain name or its "set_" name, the last set of
// either winning is the caller's affair: the plain one is read first.
std::string PaymentPortal::property(std::string_view name) const {
  auto it = properties_.find(name);
  if (it != properties_.end()) return it->second;
  it = properties_.find("set_" + std::string(name));
  return it == properties_.end() ? std::string() : it->second;
}

void PaymentPortal::DoCCPayment() {
  const std::string order = property("order_id");
  const std::string totalText = property("total");
  if (property("transcenter_id").empty() || property("gateway_id").empty()) {
    response_ = answer("0", "", totalText, "Invalid gateway credentials");
    return;
  }
  std::int64_t cents = 0;
  // Zero is accepted; only unreadable or negative totals are refused.
  if (!sim::parseMoney(totalText, cents) || cents < 0) {
    response_ = answer("0", "", totalText, "Invalid total");
    return;
  }
  state_.update([&](nlohmann::json& s) {
    if (sim::offline(s)) {
      // Cleared so that the answer to an earlier payment is not read as the answer to this one.
      response_.clear();
      return;
    }
    const sim::Outcome o = sim::takeQueuedOutcome(s);
    if (o == sim::Outcome::Timeout) {
      response_.clear();
      return;
    }
    // Error becomes status 0; each remaining outcome, Duplicate included, becomes status 2
    // "DECLINED".
    if (o != sim::Outcome::Normal) {
      response_ = answer(o == sim::Outcome::Error ? "0" : "2", "", totalText,
                         o == sim::Outcome::Error ? "Gateway error" : "DECLINED");
      return;
    }
    const std::string ref = sim::nextReference(s);
    nlohmann::json e;
    e["batch"] = 0;
    e["kind"] = "credit";
    e["code"] = property("operation_type");
    e["cents"] = cents;
    e["ref"] = ref;
    e["auth"] = sim::authorisationFor(ref);
    e["invoice"] = order;
    e["last4"] = "";
    e["voided"] = false;
    // On a fresh state "entries" is null, and push_back turns it into an array.
    s["entries"].push_back(std::move(e));
    // An approval returns the total rewritten from cents, while refusals echo the caller's text.
    response_ = answer("1", sim::authorisationFor(ref), sim::moneyText(cents), "");
  });
}

}  // namespace crv::cards
