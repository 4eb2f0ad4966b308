/*
 * Keeps two records of a tagged invoice batch: its number in TAGQUE and the user's claim in the
 * InUseBy field of the batch row. An operation reads the row into ARB, tests or changes it there,
 * and writes it back. Posting works from the queue: it tags the highlighted batch if none is
 * tagged, tallies the invoices, runs under the posting guard, then tallies again to report what
 * went. ARB, TAG and the error code are shared and overwritten along the way, so a caller must not
 * count on them still holding its own row.
 */
#include "invoices/batchtags.h"

#include <algorithm>
#include <string>
#include <vector>

#include "frame/postingguard.h"
#include "frame/userrights.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using namespace crv::ui;

namespace {

bool ensureOpen(const db::File& f) { return db::isOpen(f) || OPEN(f); }

// Writes the batch in ARB over its row. Another user who wrote the row since it was read (a
// claim or a posting of theirs) wins: the user is told so in words, and nothing is written.
bool saveBatch() {
  if (PUT(ARBATCH)) return true;
  if (ERRORCODE() == Err::RecordChanged)
    MESSAGE("Another user changed invoice batch " + std::to_string(ARB.BatchID) +
                " at the same moment.|Nothing was saved: look at the batch again.",
            "Batch Changed By Another User", ICON::Exclamation);
  else
    MESSAGE(ERROR() + " Saving ARBatch", "Saving Invoice Batch", ICON::Exclamation);
  return false;
}

// Replaces whatever ARB holds, so changes still wanted must be saved first. The number is cast to
// UShort, so `id` must fit that range.
bool fetchBatch(Long id) {
  if (!ensureOpen(ARBATCH)) return false;
  CLEAR(ARB);
  ARB.BatchID = static_cast<UShort>(id);
  return GET(ARBATCH, ARB.KEYBATCHID);
}

void addTag(Long id) {
  TAG.ID = id;
  ADD(TAGQUE, &TagEntry::ID);
}

// A number that is not in the queue is no error here: nothing is deleted, and the code is cleared
// so that later checks do not trip over it.
void removeTag(Long id) {
  TAG.ID = id;
  GET(TAGQUE, &TagEntry::ID);
  if (ERRORCODE() == 0) DELETE(TAGQUE);
  clearError();
}

// InUseBy is the claim, while UserID below is the owner. A blank claim, or the user's own, does
// not count as held.
bool heldByAnother() { return !ARB.InUseBy.blank() && ARB.InUseBy.clip() != USERID.clip(); }

bool otherOwnerRestricts() { return ARB.UserID.clip() != USERID.clip() && ARB.Secure != 0; }

}  // namespace

// The walk leaves TAG on the entry found, or on the last one when there is no match, so a caller
// that still needs its own entry must GET it again.
bool batchTagged(Long batch) {
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    GET(TAGQUE, i);
    if (TAG.ID == batch) return true;
  }
  return false;
}

bool batchClaimCheck() {
  if (!heldByAnother()) return true;
  if (batchTagged(ARB.BatchID)) return true;
  if (!userSignedOn(ARB.InUseBy.clip())) return true;
  const std::string who = ARB.InUseBy.clip();
  return MESSAGE("This invoice batch is flagged as being in use |by user " + who + ".  If you suspect that user " +
                     who + "|is not currently using the batch, please check.|If you are certain there are no other "
                           "users entering |or posting in this batch, you may select Proceed.",
                 "Batch In Use", ICON::Exclamation, "&Cancel|&Proceed") == 2;
}

bool batchMayBeTagged() {
  if (!otherOwnerRestricts()) return true;
  MESSAGE("This batch can only be tagged by user " + ARB.UserID.clip() + ".", "Unable to Tag Batch",
          ICON::Information);
  return false;
}

// The owner's access option is not tested here; tagHighlightedWhenNone calls batchMayBeTagged
// first for that.
bool toggleBatchTag() {
  // The row as it stands now, not as the list read it: another user may have claimed the
  // batch (to post it, say) since.
  if (!fetchBatch(ARB.BatchID)) {
    MESSAGE(ERROR() + " Getting ARBatch", "Tagging Invoice Batch", ICON::Exclamation);
    return false;
  }
  const bool tagged = batchTagged(ARB.BatchID);
  if (!tagged) {
    if (!batchClaimCheck()) return false;
    ARB.InUseBy = USERID;
  } else {
    ARB.InUseBy = "";
  }
  // The row is saved before the queue changes, so a failed save leaves TAGQUE as it was.
  if (!saveBatch()) return false;
  if (tagged) removeTag(ARB.BatchID);
  else addTag(ARB.BatchID);
  return true;
}

bool tagAllBatches(const std::vector<Long>& listed) {
  // The whole list is looked at before anything is claimed, so a refusal leaves claims and tags
  // unchanged. A batch held by another user but already tagged here does not stop the run.
  for (Long id : listed) {
    if (!fetchBatch(id)) continue;
    if (heldByAnother() && !batchTagged(id)) {
      MESSAGE("At least one Invoice Batch is currently in use by another user", "Cannot Tag All", ICON::Exclamation);
      return false;
    }
  }
  for (Long id : listed) {
    if (!fetchBatch(id)) continue;
    ARB.InUseBy = USERID;
    saveBatch();
  }
  FREE(TAGQUE);
  for (Long id : listed) addTag(id);
  // Runs from the end because DELETE shifts later entries down. With 3, 5 and 8 tagged and 5
  // restricted, deleting position 2 moves 8 there, already seen, and position 1 still holds 3.
  for (int i = TAGQUE.RECORDS(); i >= 1; --i) {
    GET(TAGQUE, i);
    const Long id = TAG.ID;
    if (!fetchBatch(id) || !otherOwnerRestricts()) continue;
    ARB.InUseBy = "";
    PUT(ARBATCH);
    GET(TAGQUE, i);
    DELETE(TAGQUE);
  }
  clearError();
  return true;
}

void releaseTaggedClaims(bool clear) {
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    GET(TAGQUE, i);
    if (!fetchBatch(TAG.ID)) continue;
    if (ARB.InUseBy.blank()) continue;
    ARB.InUseBy = "";
    saveBatch();
  }
  clearError();
  if (clear) FREE(TAGQUE);
}

bool tagHighlightedWhenNone(Long highlighted) {
  if (TAGQUE.RECORDS() > 0) return true;
  if (highlighted == 0 || !fetchBatch(highlighted)) return false;
  if (!batchMayBeTagged()) return false;
  toggleBatchTag();
  // A cancelled claim question leaves nothing tagged: the command has nothing to work on.
  return TAGQUE.RECORDS() > 0;
}

Date addMonthsCarrying(Date d, int months) {
  if (d == 0) return 0;
  // 31 January 2023 plus 1 month asks for 31 February, which becomes 3 March 2023.
  return DATE(MONTH(d) + months, DAY(d), YEAR(d));
}

bool rollForwardRepeatingBatches() {
  db::Transaction t({ARINVB});
  if (!t) {
    MESSAGE(ERROR() + " Saving ARInvB");
    return false;
  }
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    GET(TAGQUE, i);
    if (!fetchBatch(TAG.ID) || ARB.Repeating != 1) continue;
    const bool byDays = ARB.FrequencyType == 0;
    const int days = static_cast<int>(Decimal(ARB.Frequency).toInt64());
    const int months = ARB.Frequency2;
    // A step of 0 would only rewrite the invoices with the dates they have, so the batch is
    // skipped.
    if (byDays ? days == 0 : months == 0) continue;
    const auto move = [&](Date d) -> Date {
      if (d == 0) return 0;
      return byDays ? Date(d + days) : addMonthsCarrying(d, months);
    };
    const std::string batch = std::to_string(ARB.BatchID);
    const db::Read moved = db::updateEach(
        &ARINVB_Rec::KEYBATCHNO, [&](ARINVB_Rec& k) { k.BatchNo = batch; },
        [&](const ARINVB_Rec& i) { return i.BatchNo.clip() == batch; },
        [&](ARINVB_Rec& i) {
          i.InvoiceDate = move(i.InvoiceDate);
          i.DueDate = move(i.DueDate);
          i.DiscountExpires = move(i.DiscountExpires);
          return true;
        });
    if (moved.failed()) {
      // The error text is taken before the rollback, which could replace it.
      const std::string why = ERROR();
      t.rollback();
      MESSAGE(why + " Saving ARInvB");
      return false;
    }
  }
  if (!t.commit()) {
    MESSAGE(ERROR() + " Saving ARInvB");
    return false;
  }
  return true;
}

namespace {

struct Unposted {
  long invoices = 0;
  Decimal amount;
  Unposted& operator+=(const Unposted& o) {
    invoices += o.invoices;
    amount += o.amount;
    return *this;
  }
};

// The batch's invoices, counted and summed; with `draws`, its draw billings are counted too.
// A failed read is said and answers false.
bool invoicesIn(Long batchId, Unposted& u, int* draws = nullptr) {
  const std::string batch = std::to_string(batchId);
  const db::Read r = db::forEach(
      &ARINVB_Rec::KEYBATCHNO, [&](ARINVB_Rec& k) { k.BatchNo = batch; },
      [&](const ARINVB_Rec& i) { return i.BatchNo.clip() == batch; },
      [&](const ARINVB_Rec& i) {
        ++u.invoices;
        u.amount += Decimal(i.Amount);
        if (draws && i.AIADraw == 1) ++*draws;
      });
  if (!r.failed()) return true;
  MESSAGE(r.error + " Reading ARInvB");
  return false;
}

}  // namespace

bool postTaggedInvoiceBatches(Long highlighted, const std::function<void()>& afterPosting) {
  // The right is tested before anything is tagged, so a refused user leaves no new claim behind.
  if (!userMay(&USERFILE_Rec::PostARInvoices, "post |Accounts Receivable Invoices")) return false;
  if (!tagHighlightedWhenNone(highlighted)) return false;

  // One read of each tagged batch's invoices: what the run is to take, and the draw billings
  // a repeating batch may not hold. A batch's invoices less those it leaves behind (one still
  // being entered elsewhere) are what went; a repeating batch keeps its invoices and posts
  // them all.
  std::vector<Long> batches;
  std::vector<bool> repeating;
  Unposted before;
  int draws = 0;
  for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
    GET(TAGQUE, i);
    // Numbers and repeating flags are kept side by side by position, so the tally after the run
    // does not depend on what posting does to TAGQUE.
    batches.push_back(TAG.ID);
    repeating.push_back(fetchBatch(TAG.ID) && ARB.Repeating != 0);
    Unposted in;
    if (!invoicesIn(TAG.ID, in, repeating.back() ? &draws : nullptr)) return false;
    before += in;
  }
  // One draw billing in one repeating batch stops the whole run; draws in ordinary batches were
  // not counted.
  if (draws != 0) {
    MESSAGE("You are attempting to post a repeating batch |that contains a Draw Billing. This billing |cannot be "
            "posted as part of a repeating batch.  |Please move the Draw billing to a different |batch before "
            "proceeding with the posting.",
            "Draw Billing Cannot Be Posted", ICON::Exclamation);
    return false;
  }
  const bool posted = PostingGuard(PostingRunName::Invoices, PostRun::InvoiceBatches, [&] {
    rollForwardRepeatingBatches();
    if (afterPosting) afterPosting();
  });
  if (posted) {
    Unposted left;
    for (std::size_t i = 0; i < batches.size(); ++i) {
      Unposted in;
      // Repeating batches are left out because their invoices remain after posting and would look
      // unposted. If 5 invoices for 500.00 were tallied before and 1 for 80.00 remains, 4 for
      // 420.00 are reported.
      if (!repeating[i] && invoicesIn(batches[i], in)) left += in;
    }
    tellPosted("invoice", before.invoices - left.invoices, before.amount - left.amount, batches);
  }
  return posted;
}

}  // namespace crv::ar
