#pragma once
// The register's card work: reversals of a sale's gift-card lines and card payments, and the
// queue (batch 100) that keeps what the processor would not reverse for the next start of a
// register.
#include <string>

#include "frame/cardqueue.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"

namespace crv::pos {

inline constexpr ULong kReversalBatch = 100;

using crv::cardSystem;

// Sends the reversal of a gift-card line (its transaction record read back); true when
// approved. Quiet: the processor's own messages stay away.
bool reverseGiftLine(const CSDETB_Rec& line, bool quiet);
// Sends the reversal of a card payment; true when approved.
bool reverseCardPayment(const CSAUTHB_Rec& row, bool quiet);

// The header of the reversal queue (the first of batch 100, made when there is none); its
// record id, 0 when it could not be made (reported).
Long reversalHolder();

// A gift-card line added to the sale from the card request just approved (amount `amount`,
// a refund negative).
bool addGiftLine(Long saleId, const char* marker, const std::string& description, const Decimal& amount);

}  // namespace crv::pos
