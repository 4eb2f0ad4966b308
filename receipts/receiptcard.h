#pragma once
// Card payments of unposted receipts: the charge through the card payment form, the reversal
// of a receipt's payment (on Void, when a receipt is abandoned or deleted), and the queue of
// reversals the processor did not approve, which the receipts hub sends again when it opens.
//
// The card procedures are called by name ("UpdateCSAuthB", "ProcessCardTransaction",
// "PrintCreditCardReceipt") with the card request of frame/cardrequest.h; a procedure that is
// not there counts as not approved.
//
// The queue of reversals itself is shared: frame/cardqueue.h.
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "frame/cardqueue.h"

namespace crv::ar {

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

// The register's start-up upkeep, on the queue the hub works off: approvals no saved document
// owns are queued, then every queued reversal is claimed and sent.
void ResendQueuedCardWork();

}  // namespace crv::ar
