/*
 * Decides whether a cash register may be deleted, deletes it and records what was done to it.
 * deleteRegister leads the way: it checks the user's right, asks registerDeleteRefusal for an
 * obstacle, has the user confirm, then repeats the check inside a transaction that also removes
 * the row and writes its record through recordRegister. The reason for a refusal travels as text,
 * and an empty text means there is none.
 */
#include "pos/registerwork.h"

#include "frame/userrights.h"
#include "platform/abc/errors.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csdrawlog.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"
#include "pos/salework.h"

namespace crv::pos {

using namespace crv::ui;

// A blank InUseBy means nobody holds the register. Case is ignored, so "amy" and "AMY" are the
// same user.
bool heldByAnother(const CSBATCH_Rec& b) { return !b.InUseBy.blank() && UPPER(b.InUseBy.clip()) != UPPER(USERID.clip()); }

std::string registerDeleteRefusal(const CSBATCH_Rec& b) {
  const ULong id = b.BatchID;
  const Decimal float_ = Decimal(b.FloatAmount);
  if (!float_.isZero())
    return "This Register cannot be deleted while its drawer holds|a float of " + currencyText(float_) +
           ". Take the cash out of the drawer before|deleting the register.";
  if (!b.InUseBy.blank())
    return "This Register cannot be deleted while user " + b.InUseBy.clip() + " holds it|(tagged for posting in the register "
           "list).";
  // One entry is enough to refuse. Rows are not filtered here, so suspended and open sales count
  // as well.
  CSHEADB_Rec entry;
  const db::Read entries =
      db::first(entry, &CSHEADB_Rec::KEYBATCHID, [id](CSHEADB_Rec& k) { k.BatchID = id; }, [id](const CSHEADB_Rec& h) { return h.BatchID == id; });
  bool changeToPost = false;
  const db::Read changes = db::forEach(
      &CSDRAWLOG_Rec::KEYBATCH, [id](CSDRAWLOG_Rec& k) { k.BatchID = id; }, [id](const CSDRAWLOG_Rec& l) { return l.BatchID == id; },
      [&](const CSDRAWLOG_Rec& l) {
        // Returning false ends the walk at the first unposted change. Records written by
        // recordRegister are marked posted and so do not stand in the way.
        if (!l.Posted) changeToPost = true;
        return !changeToPost;
      });
  // A failed read has to refuse too, or a table that could not be read would pass for a register
  // without entries.
  if (entries.failed() || changes.failed()) return std::string(CLIP(ERROR())) + " Reading CSHeadB";
  if (entries || changeToPost)
    return "This Register cannot be deleted while unposted|transactions exist. Post the transactions before|deleting the "
           "register.";
  return {};
}

bool mayManageRegisters(std::string_view what) {
  return ar::userMay(&USERFILE_Rec::PostARInvoices, what, "post-invoices");
}

bool recordRegister(RegisterAction action, const CSBATCH_Rec& before, const CSBATCH_Rec& after) {
  CSDRAWLOG_Rec l;
  CLEAR(l);
  // The side that does not exist counts as 0: adding a register with a float of 100.00 records 0
  // and 100.00, a change to 150.00 records 100.00 and 150.00.
  l.BatchID = action == RegisterAction::Deleted ? before.BatchID : after.BatchID;
  l.Action = std::string(1, static_cast<char>(action));
  l.UserID = USERID.clip();
  l.Date = TODAY();
  l.Time = CLOCK();
  l.OldAmount = action == RegisterAction::Added ? Decimal(0) : Decimal(before.FloatAmount);
  l.NewAmount = action == RegisterAction::Deleted ? Decimal(0) : Decimal(after.FloatAmount);
  l.Posted = 1;
  return bool(db::add(l));
}

bool deleteRegister(UShort id) {
  if (!mayManageRegisters("delete |Cash Registers")) return false;
  const auto refuse = [](const std::string& why) {
    MESSAGE(why, "Cannot Delete Register", ICON::Asterisk);
    return false;
  };
  CSBATCH_Rec b;
  if (!db::find(b, &CSBATCH_Rec::KEYBATCHID, [id](CSBATCH_Rec& k) { k.BatchID = id; }))
    return refuse("Register " + std::to_string(id) + " is no longer there.");
  if (const std::string why = registerDeleteRefusal(b); !why.empty()) return refuse(why);
  if (abc::errorsInUse().Throw(abc::Msg::ConfirmDelete) != abc::Level::Benign) return false;
  std::string failure;
  {
    db::Transaction t({CSBATCH, CSHEADB, CSDRAWLOG});
    // Read again: meanwhile another user may have tagged it, or a sale or cash may have come in.
    const db::Read now = t ? db::find(b, &CSBATCH_Rec::KEYBATCHID, [id](CSBATCH_Rec& k) { k.BatchID = id; }) : db::Read{};
    if (!t || now.failed()) failure = std::string(CLIP(ERROR())) + " Deleting CSBatch";
    else if (!now) failure = "Register " + std::to_string(id) + " is no longer there.";
    else failure = registerDeleteRefusal(b);
    // The steps run left to right and stop at the first that fails, so commit is reached only when
    // both the removal and its record succeeded.
    if (failure.empty() && (!db::remove(&CSBATCH_Rec::KEYBATCHID, [id](CSBATCH_Rec& k) { k.BatchID = id; }) ||
                            !recordRegister(RegisterAction::Deleted, b, b) || !t.commit()))
      failure = std::string(CLIP(ERROR())) + " Deleting CSBatch";
  }
  if (!failure.empty()) return refuse(failure);
  return true;
}

}  // namespace crv::pos
