#pragma once
// What the first processor's card procedures share: the control they talk through, the
// company's merchant and operator ids, the processor's hosts, and how a reply is read
// (cards/cardreply.h).
//
// Settings:
//   "Merchant User Name"  section "Quillon Corvane" of the data folder's "TempValues.tps"
//                         (INI format): the operator id sent with every message
//   "Card Credit Hosts"   section "Quillon Corvane" of the settings folder's "QYSetup.ini":
//   "Card Gift Hosts"     the processor's primary and backup host, "primary;backup", for
//                         credit and for gift-card (prepaid) requests; the simulated
//                         processor's names when absent
// The merchant id is SYS.MERCHANTNO of the company record (the first SYSTEMS row).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "cards/cardreply.h"
#include "platform/runtime/decimal.h"

namespace crv::ar {

inline constexpr std::string_view DefaultCreditHosts = "credit1.cardprocessor.local;credit2.cardprocessor.local";
inline constexpr std::string_view DefaultGiftHosts = "gift1.cardprocessor.local;gift2.cardprocessor.local";

inline constexpr std::string_view ServerNotFoundText =
    "|No Processing Servers found.|||1. Check your Internet Connection.||2. Make sure DSIClientX has been installed "
    "on this computer.||3. Check your firewall, port 9000 may be blocked.";

// Called the moment the processor approves, with the reply's results in GLO and before any
// message is shown: a caller that must keep the approval (the card payment form) writes it
// there, so a session that dies at the approval window or a later question still leaves the
// approval on the books. Set only around the caller's own call.
inline std::function<void()> keepApprovalNow;

// The operator id ("Merchant User Name"), cut to `width` characters; empty when missing.
std::string operatorId(std::size_t width);
// SYS.MERCHANTNO of the first SYSTEMS row, clipped; empty when the company has none.
std::string merchantId();
std::string creditHosts();
std::string giftHosts();
// The folder the processor's control keeps its state in: the company's data folder.
std::string processorFolder();

// An amount as the processor takes it: two decimals, no separators ("1234.50").
std::string processorAmount(const Decimal& amount);

}  // namespace crv::ar
