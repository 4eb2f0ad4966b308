#pragma once
// The card number a gift-card sale line keeps inside its transaction record (CSDB.Text):
//   positions 1-8    the transaction's date, "mm/dd/yy"
//   positions 9-16   its time, "hh:mm:ss"
//   positions 65-80  the card number, enciphered with K1 = positions 1-8, K2 = 9-16 and
//                    K3 = the installation serial text of cardkeys.h
// The stamp keys the number, so a line reads back as long as its stamp and the installation
// serial are unchanged. Without a usable card key the number comes back blank, never clear.
#include <string>
#include <string_view>

#include "platform/runtime/datetime.h"

namespace crv {

// The item ids that mark a sale line as a gift card issued, reloaded or refunded (its amount
// is what the card holds for its holder, not a sale of goods).
inline constexpr const char* kGiftIssueItem = "**GCIssue**";
inline constexpr const char* kGiftReloadItem = "**GCReload**";
inline constexpr const char* kGiftRefundItem = "**GCRefund**";
inline bool isGiftCardItem(std::string_view itemId) {
  return itemId == kGiftIssueItem || itemId == kGiftReloadItem || itemId == kGiftRefundItem;
}

// The record's opening stamp: date and time, 16 characters.
std::string giftLineStamp(Date d, Time t);
// The card number as the record keeps it (16 characters) under `stamp`.
std::string encipherGiftLineCard(std::string_view stamp, std::string_view cardNumber);
// The card number of a transaction record, deciphered and clipped.
std::string giftLineCardNumber(std::string_view record);

}  // namespace crv
