#pragma once
// The queue of card reversals, shared by every place that takes card payments (receipt entry,
// invoice entry, the register) and every upkeep that sends what is owed.
//
// The queue: CSHEADB headers of batch 100 hold the CSAUTHB rows (every document link 0) and
// gift-card lines of reversals still to send; headers of batch 101 and up hold stored voice
// authorisations. Whoever sends a header's rows claims the header first (its TransitUserID
// and the claim's date and time, in one transaction that re-reads it), so two programs that
// open at once never send the same reversal twice; a claim older than kCardClaimMinutes is
// taken as left behind by a program that ended and may be taken over.
//
// The card procedures are called by name ("ProcessCardTransaction") with the card request of
// frame/cardrequest.h; a procedure that is not there counts as not approved.
#include <string>

#include "platform/runtime/types.h"
#include "platform/suite/crvdata/cs/csauthb.h"

namespace crv {

inline constexpr int kCardClaimMinutes = 10;

// The company's card processor (SYS:CreditCardSystem): 1 the first, 2 the second, 0 none (and
// then nothing is ever sent).
int cardSystem();

// Sends the card request filled in through the company's processor; true when approved.
// `quiet`: the first processor's reversal, decline and error messages stay away (the second
// shows its own); `retry`: it is a queued reversal sent again. Through the second processor
// the request is always a void of the transaction GLO.AcqRefData names (the reference stored
// with the row); a request without one is not sent. Clear card data never outlives the call,
// and a call not approved leaves no result fields behind.
// `system` names the processor when it is not the company's (0).
bool sendCardRequest(bool quiet, bool retry = false, int system = 0);

// The processor that took a gift-card line (its item id): a refund is always taken through
// the gift-card window of the first processor, whatever the company's; an issue or a reload
// through the company's. Its reversal goes to the same processor.
int giftLineProcessor(const std::string& itemId);

// What a queued reversal needs to be sent through `system`: the second processor voids only
// by the reference stored with the row.
bool reversalSendable(int system);

inline constexpr UShort kCardReversalBatch = 100;
inline constexpr UShort kCardVoiceAuthBatch = 101;

// Sends the reversal of a stored card row (VoidSale, or VoidReturn for a refund); true when
// approved. `quiet`: no message unless the processor answers.
bool sendCardReversal(const CSAUTHB_Rec& row, bool quiet);

// Inside the caller's transaction: the first header of the reversal queue, made when there is
// none; its record id, 0 when it could not be made (reported).
Long cardReversalHolder();

// Sends one queued reversal now: claimed, sent, removed when approved. False when it stays
// queued.
bool sendQueuedCardReversal(Long cardRecordId);

// Upkeep: queued reversals and gift-card reversals sent again (quietly), stored voice
// authorisations sent; headers whose rows are all done go (reversals) or return to their
// register (voice authorisations).
void resendQueuedCardWork();

// Upkeep: the approvals no saved document owns move to the queue of reversals, to be sent by
// resendQueuedCardWork. The processor keeps an approved sale the moment it answers, so the
// card row is written then, tied to the document being entered; when that document is never
// saved (its session was signed out, its browser closed or its worker killed) nothing else
// would ever reverse the charge. A row is owned by
//   - a sale or queue header (HeaderID): the register and the queue look after it;
//   - an unposted receipt (ReceiptID) that is saved, or still being entered by a session
//     that lives (sessionmarks.h); a receipt gone, or left half entered by a session that is
//     gone, owns nothing;
//   - an unposted invoice (InvoiceID) or a posted receipt (PostedReceiptID): kept as they are.
// Stored voice authorisations were never sent and are left alone. Answers how many rows were
// queued; -1 when the table could not be read or written (reported).
int queueUnownedCardApprovals();

}  // namespace crv
