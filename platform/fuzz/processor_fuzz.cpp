// Any bytes as a message to the card processors' controls: the first processor's TStream
// messages (transactions and admin), the second processor's setup XML and transaction fields,
// the payment gateway's fields. The first byte picks the control; the state lives in a folder
// of this run, as a company's does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/components/cards/dsiclientx.h"
#include "platform/components/cards/easyintegrator.h"
#include "platform/components/cards/paymentportal.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path f = [] {
    auto p = std::filesystem::temp_directory_path() / ("crv-processor-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return f;
}

// Fields of the form name=value, one a line.
template <typename Set>
void eachField(std::string_view text, Set set) {
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos) set(line.substr(0, eq), line.substr(eq + 1));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t pick = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  using namespace crv::cards;
  switch (pick % 3) {
    case 0: {
      DSIClientX c(folder());
      c.SetConnectTimeout(5);
      (void)c.ServerIPConfig((pick & 4) ? "gift1.example;gift2.example" : "credit1.example;credit2.example", 0);
      (void)c.ProcessTransaction(text, 1, "", "");
      break;
    }
    case 1: {
      EasyIntegrator c(folder());
      const std::size_t nl = text.find('\n');
      (void)c.LoadSetup(text.substr(0, nl));
      if (nl == std::string_view::npos) break;
      eachField(text.substr(nl + 1), [&](std::string_view n, std::string_view v) {
        if (n == "Card") EasyIntegrator::PresentCard(v);
        else if (n == "AmountTotal") c.TransFields.AmountTotal = v;
        else if (n == "Cashier") c.TransFields.Cashier = v;
        else if (n == "UniqueTransRef") c.TransFields.UniqueTransRef = v;
      });
      switch ((pick / 3) % 5) {
        case 0: (void)c.CreditSale(); break;
        case 1: (void)c.GiftRedeem(); break;
        case 2: (void)c.GiftAddValue(); break;
        case 3: (void)c.GiftBalance(); break;
        default: (void)c.GenericVoid(); break;
      }
      break;
    }
    default: {
      PaymentPortal c(folder());
      c.SetConnectTimeout(5);
      eachField(text, [&](std::string_view n, std::string_view v) { c.set(n, v); });
      c.DoCCPayment();
      break;
    }
  }
  return 0;
}
