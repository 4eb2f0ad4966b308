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

// Inside the caller's transaction: the header of the reversal queue (the first of batch 100,
// made when there is none); its record id, 0 when it could not be made (the caller says so
// once its transaction is over).
Long reversalHolder();

// What becomes of the rows under a sale that is given up (cancelled on its window, left by a
// session that is gone, or an id no sale holds any more).
enum class GiveUp {
  Cancelled,  // the cashier's own sale: its header goes too
  Abandoned,  // a sale its session left: it goes only while still marked `mark`
  Orphaned,   // rows under an id no sale holds: only while no sale holds it
};
// In one transaction: ordinary lines go (their serial units back in stock), voice
// authorisations never sent go, gift-card lines and card payments move to the reversal queue
// for the next upkeep to send. `queued` counts the rows queued. False when it could not be
// written (nothing was).
bool giveUpSale(Long saleId, GiveUp how, int& queued, const std::string& mark = {});

// The register's start-up: sales left on a sale window by sessions that are gone, and rows
// under sale ids no sale holds, are given up; their card work joins the reversal queue.
void clearAbandonedSales();

// A gift-card line added to the sale from the card request just approved (amount `amount`,
// a refund negative).
bool addGiftLine(Long saleId, const char* marker, const std::string& description, const Decimal& amount);

}  // namespace crv::pos
