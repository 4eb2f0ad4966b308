/*
 * Sends one authorisation request through the payment gateway and shows the gateway's answer in
 * message boxes. The public procedure hands the test to a work window, and the test fills the
 * gateway's fields by name, makes the payment call and then reads the answer back. The invoice
 * number and the amount come from the shared card request, so both must be set before the
 * procedure is called.
 */
#include "cards/processcardtransaction3.h"

#include <cstdio>
#include <random>
#include <string>

#include "cards/cardprocessor.h"
#include "cards/workwindow.h"
#include "frame/cardrequest.h"
#include "platform/abc/abc.h"
#include "platform/components/cards/paymentportal.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using ar::CARDMOD;

constexpr std::string_view Street = "123 Test Street";
constexpr std::string_view NameOnCard = "Testing Account";
constexpr std::string_view OwnerName = "Teating Account";
constexpr std::string_view BillingZip = "19130";

// Both ends of the range can come up. The generator is seeded once per thread and kept between
// calls.
int randomBetween(int low, int high) {
  static thread_local std::mt19937 gen{std::random_device{}()};
  return std::uniform_int_distribution<int>(low, high)(gen);
}

void runTest() {
  cards::PaymentPortal gateway(processorFolder());
  gateway.SetConnectTimeout(5);
  gateway.set("set_transcenter_id", suiteSetting("Gateway Transcenter ID"));
  gateway.set("set_gateway_id", suiteSetting("Gateway ID"));
  gateway.set("set_operation_type", "auth");
  gateway.set("set_total", "1.00");
  // The draw is 0 or 1, so this id is either 1 or 10000001.
  gateway.set("set_order_id", std::to_string(randomBetween(0, 1) * 10000000 + 1));
  gateway.set("set_billing_street1", Street);
  gateway.set("set_name_on_card", NameOnCard);
  gateway.set("set_billing_zip", BillingZip);
  gateway.set("set_owner_street", Street);
  gateway.set("set_owner_name", OwnerName);

  char digits[8];
  // Pads to four digits, so a draw of 7 gives "0007" and invoice 1234 becomes order "1234-0007";
  // repeated tests of one sale then rarely share an order id.
  std::snprintf(digits, sizeof digits, "%04d", randomBetween(1, 9999));
  gateway.set("operation_type", "auth");
  gateway.set("total", "1.00");
  gateway.set("order_id", CARDMOD.CardInvoiceNo.clip() + "-" + digits);
  // The sale's amount is the last total set: the card request's amount, as its caller left it.
  gateway.set("total", Decimal(DECIMALVARIABLE).toString(2));
  gateway.set("shipping_street", Street);
  gateway.set("name_on_card", NameOnCard);
  gateway.set("billing_zip", BillingZip);
  gateway.set("owner_name", OwnerName);

  gateway.DoCCPayment();
  MESSAGE("Finished . . . DoCCPayment");
  std::string response = gateway.get("get_auth_response");
  // A longer answer is cut to its first 2000 characters before it goes into a message box.
  if (response.size() > 2000) response.resize(2000);
  MESSAGE("Finished . . . get_auth_response");
  MESSAGE("XMLResponse=" + response);
  MESSAGE("Done . . . ");
}

}  // namespace

void ProcessCardTransaction3() { runWorkWindow({"ProcessCardTransaction3", "P470$WINDOW", 130, 31}, runTest); }

}  // namespace crv::ar
