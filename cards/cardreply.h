#pragma once
// A card processor's reply to a transaction, read as the card transaction reads it: outside
// input (whatever the processor or the line in between sends), so nothing in it is trusted
// to be well formed, short or numeric.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/runtime/decimal.h"

namespace crv::ar {

// The value of a reply's tag: the text between the first opening and the first closing
// tag of that name (exact case), its character entities read back, cut to 50 characters.
// Empty when either tag is missing or the closing tag does not follow the opening one.
std::string replyTag(std::string_view reply, std::string_view tag);

// The part of a reply that is read: a longer one is cut here.
inline constexpr std::size_t MaxReplyBytes = 2000;
// The longest return code shown in an error's caption.
inline constexpr std::size_t MaxReturnCode = 32;

struct CardReply {
  enum class Status { Approved, Declined, Error, Unknown };
  Status status = Status::Unknown;
  // The approval's results, as the card hand-off keeps them.
  std::string refNo, authCode, avsResult, cvvResult, memo, acqRefData;
  // A gift card's balance and the amount approved (a partial approval's is less than asked);
  // 0 when the reply holds no number there.
  Decimal balance, authorized;
  std::string textResponse;  // the processor's own words for a decline or an error
  std::string returnCode;    // an error's code, at most MaxReturnCode characters
};

CardReply readCardReply(std::string_view reply);

}  // namespace crv::ar
