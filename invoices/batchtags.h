#pragma once
// Tagging invoice batches, the users' claims on them, and the hand-off of the tagged batches
// to the posting run. The batch in question is the one in the ARBATCH buffer; TAGQUE holds
// the tagged batch numbers in ascending order.
#include <functional>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/types.h"

namespace crv::ar {

bool batchTagged(Long batch);

// Another signed-on user of this company holds the batch in the buffer and it is not
// tagged: asks "Batch In Use". True to go on.
bool batchClaimCheck();
// The owner's access option keeps other users from tagging the batch ("Unable to Tag
// Batch"). True when the user may tag it.
bool batchMayBeTagged();
// Toggles the tag of the batch in the buffer, claiming or releasing it. False when the
// user cancelled the claim question (nothing changed).
bool toggleBatchTag();
// Tags every batch listed (claiming each), then drops those of other owners whose access
// option is not 0. False with "Cannot Tag All" when one is held by another user.
bool tagAllBatches(const std::vector<Long>& listed);
// Releases the claims of the tagged batches; `clear` also empties TAGQUE.
void releaseTaggedClaims(bool clear);
// When nothing is tagged, tags batch `highlighted` (the who-may-tag test and the claim
// question first). False when the command must stop: nothing tagged.
bool tagHighlightedWhenNone(Long highlighted);
// Moves the dates of the tagged repeating batches' invoices on by their N days or M months,
// all of them in one transaction: False, reported, when they could not be written (then none
// moved).
bool rollForwardRepeatingBatches();
// "&Post Tagged Batches": rights, tagging, the draw-billing test, the posting guard. On a
// posted run the repeating batches roll forward and `afterPosting` runs. True when posted.
bool postTaggedInvoiceBatches(Long highlighted, const std::function<void()>& afterPosting);

// `d` moved on by `months` as the runtime's date constructor does (the day past the end
// of the month carries into the next); 0 stays 0.
Date addMonthsCarrying(Date d, int months);

}  // namespace crv::ar
