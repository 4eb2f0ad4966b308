#pragma once
// Card payments of unposted receipts: the charge through the card payment form, the reversal
// of a receipt's payment (on Void, when a receipt is abandoned or deleted), and the queue of
// reversals the processor did not approve, which the receipts hub sends again when it opens.
//
// The card procedures are called by name ("UpdateCSAuthB", "ProcessCardTransaction",
// "PrintCreditCardReceipt") with the card request of frame/cardrequest.h; a procedure that is
// not there counts as not approved.
//
// The queue: CSHEADB headers of batch 100 hold the CSAUTHB rows (receipt number 0) and
// gift-card lines of reversals still to send; headers of batch 101 and up hold stored voice
// authorisations. Whoever sends a header's rows claims the header first (its TransitUserID
// and the claim's date and time, in one transaction that re-reads it), so two programs that
// open at once never send the same reversal twice; a claim older than kCardClaimMinutes is
// taken as left behind by a program that ended and may be taken over.
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::receipts {

inline constexpr int kCardClaimMinutes = 10;

// The card authorisation of the receipt into the CSAUTHB buffer; false when it has none.
bool receiptCardPayment(Long receiptNumber);

// The receipt's amount charged through the card payment form (the receipt in the ARRCPTB
// buffer). True when approved and its CSAUTHB row saved: `charged` is the amount charged and
// the card receipt has been printed. The limit is back to 0 either way.
bool chargeReceiptCard(Long receiptNumber, const Decimal& amount, Decimal& charged);

// The card button of a receipt form (the receipt in the ARRCPTB buffer): with a payment, a
// void once the user confirms it (check number blanked); without one, a charge of the amount
// (refused with `noCustomer` while the receipt has no payer), the check number "Card" and the
// amount what was charged.
enum class CardButton { Nothing, Voided, Charged };
CardButton pressCardButton(bool havePayer, const char* noCustomer);

// Closing a receipt form without OK while the receipt has a card payment: a payment taken in
// this opening (`takenHere`) is reversed once the user agrees (else the form stays); one
// saved earlier turns the close into OK.
enum class CardClose { Go, Stay, SaveInstead };
CardClose cardPaymentOnClose(bool takenHere);

// Reverses the receipt's card payment: a stored voice authorisation that was never sent just
// goes; any other is sent back to the processor and its row goes when approved, else it is
// queued for a later retry and the user is told. Nothing to do when the receipt has none.
void reverseReceiptCard(Long receiptNumber);

// Inside the caller's transaction: the receipt's card row (not a stored voice authorisation)
// moves to the queue of reversals. Answers the row's record id (0 when it had none, -1 when
// a write failed, reported).
Long queueReceiptCard(Long receiptNumber);

// Sends one queued reversal now (the hub's delete, after the receipt's delete committed):
// claimed, sent, removed when approved. False when it stays queued.
bool sendQueuedReversal(Long cardRecordId);

// The hub's upkeep: queued reversals and gift-card reversals sent again (quietly), stored
// voice authorisations sent; headers whose rows are all done go (reversals) or return to
// their register (voice authorisations).
void resendQueuedCardWork();
// The same, exported for the register's start-up, which works off the same queue.
void ResendQueuedCardWork();

}  // namespace crv::receipts
