/*
 * Runs a window of receipt batches and of the unposted receipts in the highlighted one, from which
 * they are entered, tagged, moved, printed, deleted and posted. The batch list leads: a new
 * highlight rereads that batch into ARBR, sets what this user may do with it and reloads the
 * receipts and their total. Tags live in the global TAGQUE, and posting, deposit tickets and the
 * proof list start from them. Before a receipt form opens, the batch is claimed in its InUseBy
 * field; the claim is given back at the window's next event or on closing. After a change the
 * lists are read again from the tables, so rows on screen are copies to look up by number, not
 * records to edit.
 */
#include "receipts/browsearrecpt.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/listdrop.h"
#include "frame/module.h"
#include "frame/postingguard.h"
#include "frame/printmenu.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/useractivity.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/ar/arretrec.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/ui/ui.h"
#include "frame/cardrequest.h"
#include "frame/customernames.h"
#include "receipts/browsearrecpt_fields.h"
#include "receipts/receiptcard.h"
#include "receipts/selectrectype.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// The company's settings: the first row, into `out` when there is one (left as it was when the
// table is empty).
db::Read readSettings(SYSTEMS_Rec& out) {
  return db::first(out, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
}

// One line of the batch list. TagStr is "*" or empty and picks the check icon; Receipts is filled
// in a second pass, and a count above zero turns the row bold.
struct BatchRow {
  Str<1> TagStr;
  UShort BatchID = 0;
  Str<25> Description;
  Str<10> UserID;
  Byte Secure = 0;
  Long Receipts = 0;
};

// One line of the receipt list. Name and InvoiceNo are not copied from the receipt; fillReceiptRow
// looks them up afterwards, using CustomerID, MiscReceipt and ReceiptNumber.
struct ReceiptRow {
  Long ReceiptNumber = 0;
  Long CustomerID = 0;
  Str<50> Name;
  Str<15> InvoiceNo;
  Date ReceiptDate;
  Str<15> CheckNumber;
  Str<10> JobID;
  Dec<15, 2> Amount;
  Byte MiscReceipt = 0;
};

// Cell style numbers: weightOf returns one of them for a batch row, and Opened sets the fonts they
// stand for. The two places must agree.
constexpr int kPlain = 1, kBold = 2;
// The receipt list's left edge in the window: the batch total is placed from it.
constexpr int kReceiptListX = 194;

// Accounts, ids and user names compare by the one key rule: surrounding blanks and case aside.
using posting::key;

// A plain scan of the shared tag queue; it leaves the TAG buffer alone, so it can be called while
// another loop is using that buffer.
bool tagged(UShort batch) {
  for (const TagEntry& t : TAGQUE)
    if (t.ID == batch) return true;
  return false;
}
// Goes from the last entry to the first, because a deletion shifts the entries behind it and a
// forward walk would step over one.
void untag(UShort batch) {
  for (int i = RECORDS(TAGQUE); i >= 1; --i) {
    GET(TAGQUE, i);
    if (TAG.ID == batch) DELETE(TAGQUE);
  }
}
// Keeps a batch in TAGQUE at most once. unpostedIn adds up by entry, so a second entry for the
// same batch would double its receipts in the posted totals.
void tag(UShort batch) {
  if (tagged(batch)) return;
  TAG.ID = batch;
  ADD(TAGQUE);
}

// The window, its two queues and the actions on them. ThisWindow, the nested procedure object,
// receives the events and calls back into this class through its reference p.
class ReceiptsHub {
 public:
  // The body runs after all members are built, so the lists' sources and columns exist when the
  // controls take them. ThisWindow has by then already wired its handlers by control name: an id
  // renamed here must be renamed in wireButtons and in the other lookups too.
  ReceiptsHub() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 600, 300).icon("Ar.ico").resizable();
    w.within(w.group("?GROUP2", "Batch Information").at(4, 4, 180, 290), [&] {
      w.list("?LIST").at(8, 14, 172, 170).from(BatchList.source()).columns(BatchList.formats())
          .dropId(ar::kRowDragId);
      w.button("?INSERT", "&Insert").at(8, 188, 50, 14);
      w.button("?CHANGE", "&Change").at(62, 188, 50, 14);
      w.button("?DELETE", "&Delete").at(116, 188, 50, 14);
      w.button("?DASTAG", "&Tag").at(8, 206, 32, 14);
      w.button("?DASTAGALL", "Tag &All").at(42, 206, 34, 14);
      w.button("?DASUNTAGALL", "Untag A&ll").at(78, 206, 38, 14);
      w.button("?DASREVTAG", "Re&v tags").at(118, 206, 34, 14);
      w.button("?DASSHOWTAG", "Show All").at(8, 224, 50, 14);
      w.button("?PRINTDEPOSIT", "Deposit Tickets for Tagged Receipts").at(8, 242, 170, 14);
      w.button("?PROOFLISTBUTTON", "Proof List Tagged Receipts").at(8, 258, 170, 14);
      w.button("?POSTBUTTON", "&Post Tagged Receipts").at(8, 274, 170, 14);
    });
    w.within(w.group("?RECEIPTGROUP", "Unposted Receipts in Highlighted Batch").at(190, 4, 406, 230), [&] {
      w.list("?BROWSE:1").at(kReceiptListX, 14, 398, 170).from(ReceiptList.source()).columns(ReceiptList.formats())
          .dragId(ar::kRowDragId);
      w.button("?SENDTO", "Send List Contents To...").at(194, 186, 90, 12);
      // The batch's total under the Amount column, the list's last: its figures end where the
      // column's do.
      constexpr int kTotalWidth = 60;
      // With the columns as declared below, the widths add up to 392, so the right edge is 194 +
      // 392 = 586 and the total starts at 586 - 60 = 526. Widening a column moves the total along
      // with it.
      int amountRight = kReceiptListX;
      for (const ui::Column& c : ReceiptList.formats()) amountRight += c.width;
      w.string("?TOTALAMOUNT", Total, "@n-15.2").at(amountRight - kTotalWidth, 186, kTotalWidth, 10).right();
      // The box edits the global AutoDistribute directly. SetUp fills it from the settings and
      // Kill writes it back.
      w.check("?AUTODISTRIBUTE", "Automatically Distribute Receipts to Open Invoices", AutoDistribute).at(290, 188);
      w.button("?INSERT:2", "I&nsert").at(194, 204, 50, 14);
      w.button("?CHANGE:2", "C&hange").at(248, 204, 50, 14);
      w.button("?DELETE:2", "D&elete").at(302, 204, 50, 14);
      w.button("?PRINT", "Print Receipt").at(356, 204, 60, 14);
    });
    w.within(w.group("?GROUP3", "Other Receipt Processes").at(190, 238, 300, 30), [&] {
      w.button("?RECONCILE", "&Reconcile Posted Receipts").at(194, 248, 95, 14);
      w.button("?UNRECONCILE", "&Unreconcile Receipts").at(292, 248, 90, 14);
      w.button("?EXPORT", "Export Posted Receipts").at(386, 248, 95, 14);
    });
    w.string("?CLEARPROMPT", "Clearing Records, Please Wait...").at(190, 274).hide();
    w.button("?TRAINING", "").at(480, 280, 16, 14).icon("training.ico").tip("Play training video");
    w.button("?CLOSE", "Close").at(500, 280, 45, 14);
    w.button("?HELP", "Help").at(550, 280, 45, 14);
  }

  // Runs the window until it closes and hands its result to the caller through GLOBALRESPONSE.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // ---- the two lists ---------------------------------------------------------------------------
  void loadBatches(UShort keep) {
    // Rebuilds the batch list from the table and puts the highlight back on batch `keep`, or on
    // the first row when that batch is gone or filtered out. It ends by reloading the receipts, so
    // callers get both lists fresh from one call, with ARBR left on the highlighted batch.
    FREE(Batches);
    CLEAR(ARBR);
    SET(ARBR.KEYBATCHID);
    FileManager& batches = Access::get(ARBATCHR);
    while (batches.TryNext() == Level::Benign) {
      const bool isTagged = tagged(ARBR.BatchID);
      // ShowMode 1 leaves out untagged batches and 2 leaves out tagged ones. A batch that changes
      // its tag in either mode therefore drops out of the list at the next load.
      if ((ShowMode == 1 && !isTagged) || (ShowMode == 2 && isTagged)) continue;
      BatchRow& r = Batches.buffer();
      r = BatchRow{};
      r.TagStr = isTagged ? "*" : "";
      r.BatchID = ARBR.BatchID;
      r.Description = ARBR.Description;
      r.UserID = ARBR.UserID;
      r.Secure = ARBR.Secure;
      Batches.ADD();
    }
    // A row is fetched into the queue's buffer, given its count and put back. Without the PUT the
    // count would stay in the buffer and the row would not show bold.
    for (int i = 1; i <= RECORDS(Batches); ++i) {
      Batches.GET(i);
      Batches.buffer().Receipts = countReceipts(Batches.buffer().BatchID);
      Batches.PUT();
    }
    // Row 1 is the fallback and 0 means an empty list, where nothing is selected.
    int at = RECORDS(Batches) ? 1 : 0;
    for (int i = 1; i <= RECORDS(Batches); ++i)
      if (Batches.entry(i).BatchID == keep) at = i;
    if (at) QuickWindow["?LIST"].setSelected(at);
    DISPLAY("?LIST");
    loadReceipts();
  }

  // Starts at the batch's first receipt in KEYBATCHID order and stops at the first row of another
  // batch, so the rest of the table is not read. A failed read is told and the count reached so
  // far is returned.
  static Long countReceipts(UShort batch) {
    Long n = 0;
    const db::Read r = db::forEach(
        &ARRCPTB_Rec::KEYBATCHID, [&](ARRCPTB_Rec& k) { k.BatchID = batch; },
        [&](const ARRCPTB_Rec& row) { return row.BatchID == batch; }, [&](const ARRCPTB_Rec&) { ++n; });
    if (r.failed()) MESSAGE(std::string(CLIP(r.error)) + " Getting ARRcptB");
    return n;
  }

  // The highlighted batch into the ARBATCHR buffer; false when there is none.
  bool highlightedBatch() {
    const int row = CHOICE("?LIST");
    if (row < 1 || row > RECORDS(Batches)) {
      // The buffer is emptied so that its BatchID is 0; accessNotice takes that as no batch and
      // shows the plain heading.
      CLEAR(ARBR);
      return false;
    }
    CLEAR(ARBR);
    ARBR.BatchID = Batches.entry(row).BatchID;
    // The record is read again rather than taken from the list, so owner, security and claim are
    // current. The result is also false when the batch was deleted elsewhere after the list was
    // loaded.
    return Access::get(ARBATCHR).TryFetch(ARBR.KEYBATCHID) == Level::Benign;
  }

  // Fills the receipt list for the highlighted batch and adds up its total. With no batch, both
  // end up empty and zero, and the window is still redrawn.
  void loadReceipts() {
    FREE(Receipts);
    Total = 0;
    const bool have = highlightedBatch();
    // Comes right after highlightedBatch because it judges the user's rights from the batch now in
    // ARBR.
    accessNotice();
    if (have) {
      const UShort batch = ARBR.BatchID;
      const db::Read read = db::forEach(
          &ARRCPTB_Rec::KEYBATCHID, [&](ARRCPTB_Rec& k) { k.BatchID = batch; },
          [&](const ARRCPTB_Rec& r) { return r.BatchID == batch; },
          [&](const ARRCPTB_Rec& r) {
          ReceiptRow& q = Receipts.buffer();
          q = ReceiptRow{};
          q.ReceiptNumber = r.ReceiptNumber;
          q.CustomerID = r.CustomerID;
          q.ReceiptDate = r.ReceiptDate;
          q.CheckNumber = r.CheckNumber;
          q.JobID = r.JobID;
          q.Amount = r.Amount;
          q.MiscReceipt = r.MiscReceipt;
          // The total is built from the same rows that go into the list, so the two agree even
          // when the read breaks off halfway.
          Total = Decimal(Total) + Decimal(r.Amount);
          Receipts.ADD();
          });
      if (read.failed()) MESSAGE(std::string(CLIP(read.error)) + " Getting ARRcptB");
      // Names and invoice numbers are looked up once the scan of the receipts has ended. The first
      // failed lookup stops the pass: one message instead of one for each row, while the rows from
      // there on keep their own fields and lack the looked-up ones.
      for (int i = 1; i <= RECORDS(Receipts); ++i) {
        Receipts.GET(i);
        if (!fillReceiptRow(Receipts.buffer())) {
          MESSAGE(std::string(CLIP(ERROR())) + " Getting ARRcptB");
          break;
        }
        Receipts.PUT();
      }
    }
    // The highlight goes to the first receipt after a load, even if another one was highlighted
    // before.
    if (RECORDS(Receipts)) QuickWindow["?BROWSE:1"].setSelected(1);
    DISPLAY();
  }

  // The payer's name and the invoice the receipt applies to ("Multiple" for more than one);
  // false with the error state when they could not be read.
  static bool fillReceiptRow(ReceiptRow& q) {
    // Works on local records, so the global buffers keep what the callers put there. A record that
    // is not found is no failure: the name stays blank or the invoice stays "None". Only a failed
    // read returns false.
    ARCUST_Rec c;
    db::Read r;
    if (q.CustomerID) {
      r = db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = q.CustomerID; });
      if (r.failed()) return false;
      if (r) q.Name = c.CustomerName;
    }
    // A miscellaneous receipt without a customer takes its payer from MiscSource. The list row
    // does not carry that field, so the receipt is read once more.
    if (q.MiscReceipt && q.CustomerID == 0) {
      ARRCPTB_Rec misc;
      r = db::find(misc, &ARRCPTB_Rec::KEYRECEIPTNUMBER, [&](ARRCPTB_Rec& k) { k.ReceiptNumber = q.ReceiptNumber; });
      if (r.failed()) return false;
      if (r) q.Name = misc.MiscSource.str();
    }
    // The starting answer, kept for a receipt without links. One link gives that invoice's number
    // and two or more give "Multiple".
    q.InvoiceNo = "None";
    std::vector<ARINVREB_Rec> links;
    r = db::forEach(
        &ARINVREB_Rec::KEYRECEIPTNUMBER, [&](ARINVREB_Rec& k) { k.ReceiptNumber = q.ReceiptNumber; },
        [&](const ARINVREB_Rec& l) { return l.ReceiptNumber == q.ReceiptNumber; },
        [&](const ARINVREB_Rec& l) {
          // Returning false ends the scan at the second link. Two are enough to know the answer,
          // however many invoices the receipt pays.
          links.push_back(l);
          return links.size() < 2;
        });
    if (r.failed()) return false;
    if (links.size() >= 2) {
      q.InvoiceNo = "Multiple";
    } else if (links.size() == 1) {
      ARINV_Rec i;
      r = db::find(i, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = links.front().InvoiceID; });
      if (r.failed()) return false;
      if (r) q.InvoiceNo = i.InvoiceNo;
    }
    return true;
  }

  // Shows what the batch's owner allows. With Secure 1 another user sees the receipts but the
  // group is disabled; with 2 the list is hidden as well; otherwise, or for the owner, all is
  // open. The three branches each set text, disabling and hiding, so nothing carries over from the
  // batch highlighted before.
  void accessNotice() {
    Window& w = QuickWindow;
    const bool other = ARBR.BatchID != 0 && key(ARBR.UserID.str()) != key(USERID.str());
    if (other && ARBR.Secure == 1) {
      w["?RECEIPTGROUP"].text("Unposted Receipts in Highlighted Batch can only be modified by user " + ARBR.UserID.clip());
      w["?RECEIPTGROUP"].disable();
      w["?BROWSE:1"].unhide();
    } else if (other && ARBR.Secure == 2) {
      w["?RECEIPTGROUP"].text("Unposted Receipts in Highlighted Batch can only be viewed by user " + ARBR.UserID.clip());
      w["?RECEIPTGROUP"].disable();
      w["?BROWSE:1"].hide();
    } else {
      w["?RECEIPTGROUP"].text("Unposted Receipts in Highlighted Batch");
      w["?RECEIPTGROUP"].disable(false);
      w["?BROWSE:1"].unhide();
    }
  }

  // ---- owner rule and tags -----------------------------------------------------------------------
  static bool restricted() { return key(ARBR.UserID.str()) != key(USERID.str()) && ARBR.Secure != 0; }

  // Turns the highlighted batch's tag on or off, unless it is secured and belongs to another user.
  // The id is passed to loadBatches by value, so it survives the reload that reuses ARBR.
  bool tagHighlighted() {
    if (!highlightedBatch()) return false;
    if (restricted()) {
      MESSAGE("This batch can only be tagged by user " + ARBR.UserID.clip() + ".", "Unable to Tag Batch", ICON::Information);
      return false;
    }
    if (tagged(ARBR.BatchID)) untag(ARBR.BatchID);
    else tag(ARBR.BatchID);
    loadBatches(ARBR.BatchID);
    return true;
  }
  // The highlighted batch tagged when none is (the owner rule applies); false when refused.
  bool ensureTagged() {
    // When tags exist they are taken as they are, and the highlighted batch is not added to them.
    if (RECORDS(TAGQUE)) return true;
    if (!highlightedBatch()) return false;
    // The id is kept because tagging reloads the list and may leave ARBR on another batch. When
    // only untagged batches are shown, for example, the newly tagged one leaves the list and the
    // highlight falls on the first row.
    const UShort keep = ARBR.BatchID;
    if (!tagHighlighted()) return false;
    return tagged(keep);
  }
  void untagAll() {
    // The queue is emptied before the reload, since loadBatches reads the tags to set the marks
    // and the filter.
    FREE(TAGQUE);
    loadBatches(currentBatch());
  }
  // The id comes from the list row alone, without touching the table or ARBR; 0 means that no row
  // is highlighted.
  UShort currentBatch() {
    const int row = CHOICE("?LIST");
    return row >= 1 && row <= RECORDS(Batches) ? Batches.entry(row).BatchID : 0;
  }

  // ---- the batch claim --------------------------------------------------------------------------
  bool claim(bool take) {
    // Checks that the highlighted batch may be used and, when `take` is true, marks it as used by
    // this user. Receipt entry and change take the claim; deleting a receipt only checks.
    // Rereading the batch first means the check sees a claim made after the list was loaded.
    if (!highlightedBatch()) return false;
    if (!inUseAllows(ARBR)) return false;
    if (take) {
      ARBR.InUseBy = USERID.str();
      // Remembered so that releaseClaim can find the batch again, whichever one is highlighted by
      // then.
      ClaimedBatchID = ARBR.BatchID;
      if (Access::get(ARBATCHR).TryUpdate() != Level::Benign) MESSAGE(std::string(CLIP(ERROR())) + " Saving ARBatchR");
    }
    return true;
  }
  // A batch another signed-on user has in use is taken over only when the user says so
  // (Proceed); a claim of a user who is not signed on, or on a batch this user has tagged, is
  // taken over silently.
  static bool inUseAllows(const ARBATCHR_Rec& b) {
    // The tests run from left to right, so the lookup of signed-on users is made only for a batch
    // held under another name and not tagged here.
    if (b.InUseBy.blank() || key(b.InUseBy.str()) == key(USERID.str()) || tagged(b.BatchID) ||
        !ar::userSignedOn(b.InUseBy.clip()))
      return true;
    const std::string u = b.InUseBy.clip();
    // MESSAGE returns the number of the button pressed: 1 for Cancel, 2 for Proceed. The claim
    // itself is not changed here.
    return MESSAGE("This receipt batch is flagged as being in use |by user " + u + ".  If you suspect that user " + u +
                       "|is not currently using the batch, please check.|If you are certain there are no other users "
                       "entering |or posting in this batch, you may select Proceed.",
                   "Batch In Use", ICON::Exclamation, "&Cancel|&Proceed") == 2;
  }
  // Blanks InUseBy on the batch that claim marked. It returns at once when nothing is claimed,
  // which lets TakeEvent call it for each event.
  void releaseClaim() {
    if (ClaimedBatchID == 0) return;
    // ARBR is needed to fetch and write the claimed batch, so its contents are set aside here and
    // put back at the end; the handler that runs next finds the buffer as it was.
    const ARBATCHR_Rec keep = ARBR;
    CLEAR(ARBR);
    ARBR.BatchID = ClaimedBatchID;
    if (Access::get(ARBATCHR).TryFetch(ARBR.KEYBATCHID) == Level::Benign) {
      ARBR.InUseBy = "";
      if (Access::get(ARBATCHR).TryUpdate() != Level::Benign) MESSAGE(std::string(CLIP(ERROR())) + " Saving ARBatchR");
    }
    // Forgotten even if the batch could not be fetched or saved, so a failure is told once and not
    // again at each following event.
    ClaimedBatchID = 0;
    deepAssign(ARBR, keep);
  }

  // ---- receipts ---------------------------------------------------------------------------------
  bool highlightedReceipt() {
    // Loads the highlighted receipt into the ARRB buffer. The result is false for an empty list,
    // and also when the receipt was posted or deleted after the list was loaded.
    const int row = CHOICE("?BROWSE:1");
    if (row < 1 || row > RECORDS(Receipts)) return false;
    CLEAR(ARRB);
    ARRB.ReceiptNumber = Receipts.entry(row).ReceiptNumber;
    return Access::get(ARRCPTB).TryFetch(ARRB.KEYRECEIPTNUMBER) == Level::Benign;
  }

  // The batch is claimed before the type is asked for, so it is held through the choice and the
  // form. Neither way out gives the claim back here: TakeEvent does that at the next event.
  void insertReceipt() {
    if (!highlightedBatch() || ARBR.BatchID == 0) {
      BEEP(SOUND::SystemExclamation);
      MESSAGE("You cannot enter receipts unless a valid batch is created and highlighted.", "Missing Invoice Batch",
              ICON::Exclamation);
      return;
    }
    if (!claim(true)) return;
    PostedReceiptMode = 0;
    SelectRecType();
    // A blank type means none was chosen, and no form opens.
    if (ReceiptType.blank()) return;
    // The number 1 reaches CallProcedure, which picks the form by the ReceiptType just set.
    ThisWindow.Run(1, InsertRecord);
    refresh();
  }

  // Opens the highlighted receipt in its form, with the batch claimed as for a new one.
  void changeReceipt() {
    PostedReceiptMode = 0;
    if (!highlightedReceipt()) return;
    // CallProcedure opens the form by this letter: "M" leads to the miscellaneous form, anything
    // else to the invoice receipt form. It must be set before Run.
    ReceiptType = ARRB.MiscReceipt == 1 ? "M" : "I";
    const ARRCPTB_Rec receipt = ARRB;
    if (!claim(true)) return;
    deepAssign(ARRB, receipt);
    CLEAR(ARRB);
    // The receipt is read afresh after the claim. The in-use question may have waited on the user
    // for a while, and the form should start from the record as it stands now.
    ARRB.ReceiptNumber = receipt.ReceiptNumber;
    Access::get(ARRCPTB).TryFetch(ARRB.KEYRECEIPTNUMBER);
    ThisWindow.Run(1, ChangeRecord);
    refresh();
  }

  // The checks go from cheap to final: the receipt still exists, the batch may be used, the user
  // confirms, and the card payment allows it. Nothing is removed before all four have passed.
  void deleteReceipt() {
    if (!highlightedReceipt()) return;
    const Long number = ARRB.ReceiptNumber;
    if (!claim(false)) return;
    if (MESSAGE("Are you sure you want to delete the highlighted record?", "Confirm Delete", ICON::Question, "&Yes|&No") != 1)
      return;
    if (!cardPaymentAllowsDelete(number)) return;
    // The receipt goes with its card payment queued for reversal; the reversal is then sent
    // at once and stays queued for the next opening when it is not approved.
    Long card = 0;
    // The order of the tests matters: sending is tried only after the receipt is gone and a
    // reversal has been queued for it, which the positive id in `card` shows.
    if (removeReceipt(number, &card) && card > 0 && !sendQueuedCardReversal(card)) {
      ++ar::CARDMOD.FailedReversals;
      MESSAGE("A card transaction was not successful and|will be processed automatically at a later time.");
    }
    refresh();
  }

  // A card payment of the receipt is asked about first. False stops the delete; a stored
  // voice authorisation that was never sent just goes, and the receipt stays for the next
  // Delete.
  bool cardPaymentAllowsDelete(Long number) {
    // A receipt without a card payment passes without a question. Otherwise the payment is left in
    // the CSAB buffer, which the test below reads.
    if (!receiptCardPayment(number)) return true;
    if (MESSAGE("A card transaction has already been authorized|for this receipt. If you delete the receipt, the "
                "|transaction will be reversed.||Are you sure you want to delete this receipt?",
                "Confirm Delete", ICON::Question, "&Yes|&No") != 1)
      return false;
    ar::CARDMOD.FailedReversals = 0;
    // The unsent authorisation is deleted and the result is false. At the next Delete no payment
    // is found any more, so the receipt can go.
    if (key(CSAB.TranCode.str()) == "<VOICEAUTH>") {
      if (!DELETE(CSAUTHB))
        MESSAGE("CSAuthB Delete Error" + std::to_string(ERRORCODE()) + "||" + std::string(CLIP(ERROR())));
      clearError();
      return false;
    }
    return true;
  }

  // ---- batches ----------------------------------------------------------------------------------
  void deleteBatch() {
    // Deletes the receipts of the highlighted batch and, if asked, the batch. The owner, use and
    // card checks all come before the question, so a refusal leaves the batch whole.
    if (!highlightedBatch()) return;
    if (restricted()) {
      MESSAGE("This batch can only be deleted by user " + ARBR.UserID.clip() + ".", "Unable to Delete Batch",
              ICON::Information);
      return;
    }
    // Its receipts go too: not from under a user who holds the batch (posting it, say).
    if (!inUseAllows(ARBR)) return;
    // The whole list is checked before the first receipt is removed. One card payment, or one
    // failed read, stops the delete with all receipts still in place.
    for (const ReceiptRow& q : Receipts) {
      CSAUTHB_Rec payment;
      const db::Read card = db::first(
          payment, &CSAUTHB_Rec::KEYRECEIPTID, [&](CSAUTHB_Rec& k) { k.ReceiptID = q.ReceiptNumber; },
          [&](const CSAUTHB_Rec& a) { return a.ReceiptID == q.ReceiptNumber; });
      if (card.failed()) {
        MESSAGE(std::string(CLIP(card.error)) + " Getting CSAuthB");
        return;
      }
      if (card) {
        MESSAGE("A credit card payment has been processed for one or more|receipts in this batch. Please delete credit "
                "card receipts|individually before attempting to delete the batch.",
                "Unable to Delete Batch", ICON::Information);
        return;
      }
    }
    const int answer = MESSAGE("This will delete any unposted receipts in the highlighted Receipt|Batch.  If you desire, it "
                               "can also delete the batch itself.||Do you wish to delete just the receipts, or both the "
                               "receipts |and the batch?",
                               "Confirm Receipt Batch Delete", ICON::Question, "&Receipts|&Batch|&Cancel");
    // Button 1 deletes the receipts, 2 the batch as well. Cancel, or any other answer, changes
    // nothing.
    if (answer != 1 && answer != 2) return;
    // The id is copied because ARBR is cleared and fetched again below.
    const UShort batch = ARBR.BatchID;
    // No card id is asked for here: the loop above has returned already if a receipt in the list
    // had a payment.
    for (const ReceiptRow& q : Receipts) removeReceipt(q.ReceiptNumber);
    if (answer == 2) {
      CLEAR(ARBR);
      ARBR.BatchID = batch;
      if (Access::get(ARBATCHR).TryFetch(ARBR.KEYBATCHID) == Level::Benign) {
        // Taken before the delete, because the activity line is written when the record no longer
        // exists.
        const std::string description = ARBR.Description.clip();
        // The request tells the form to delete rather than edit. When the form cannot be opened,
        // the batch is deleted directly.
        GLOBALREQUEST = DeleteRecord;
        if (!openProcedure("UpdateARBatchR")) Access::get(ARBATCHR).TryDelete();
        // The activity line tells of a batch that is gone, never of one the form kept.
        const db::Read kept = db::exists(&ARBATCHR_Rec::KEYBATCHID, [batch](ARBATCHR_Rec& k) { k.BatchID = batch; });
        // Both tests are needed: a failed lookup does not prove that the batch is gone, and then
        // no activity is logged.
        if (!kept && !kept.failed() &&
            logUserActivity("AR Receipts", "Deleted receipt batch (" + std::to_string(batch) + ") " + description).failed())
          MESSAGE(ERROR() + " Inserting UserLog");
      }
    }
    // The tag goes whichever button was chosen, so an emptied or deleted batch is not carried into
    // the next posting. If the batch is gone, the reload highlights the first row.
    untag(batch);
    loadBatches(batch);
  }

  // ---- posting ---------------------------------------------------------------------------------
  void post() {
    // Posts the tagged batches, tagging the highlighted one first when there are no tags.
    if (!ensureTagged()) return;
    if (RECORDS(Receipts) == 0) {
      BEEP(SOUND::SystemExclamation);
      MESSAGE("No receipts have been entered for Posting.", "No Receipts", ICON::Exclamation);
      return;
    }
    // A copy of the tags is needed because the callback given to the posting run empties TAGQUE,
    // while the batch ids are used again afterwards.
    std::vector<Long> batches;
    for (const TagEntry& t : TAGQUE) batches.push_back(t.ID);
    // Must be measured before the run. If the batches held 12 receipts for 900.00 and 2 for 150.00
    // remain, the user is told of 10 receipts for 750.00.
    const Unposted before = unpostedIn(batches);
    const bool posted = ar::PostingGuard(ar::PostingRunName::Receipts, PostRun::ReceiptBatches, [&] { untagAll(); });
    refresh();
    if (!posted) return;
    // What the run took: the receipts the tagged batches held before less what they hold now
    // (a receipt still being entered elsewhere stays behind).
    const Unposted after = unpostedIn(batches);
    ar::tellPosted("receipt", before.receipts - after.receipts, before.amount - after.amount, batches);
  }

  // The number and sum of receipts in a set of batches, taken before and after posting to find
  // what was posted.
  struct Unposted {
    long receipts = 0;
    Decimal amount;
  };
  // Adds up the receipts of the given batches through the batch key. A failed read is told and
  // what was counted so far still goes into the sum.
  static Unposted unpostedIn(const std::vector<Long>& batches) {
    Unposted u;
    for (const Long b : batches) {
      const db::Read r = db::forEach(
          &ARRCPTB_Rec::KEYBATCHID, [&](ARRCPTB_Rec& k) { k.BatchID = b; },
          [&](const ARRCPTB_Rec& row) { return row.BatchID == b; },
          [&](const ARRCPTB_Rec& row) {
            ++u.receipts;
            u.amount += Decimal(row.Amount);
          });
      if (r.failed()) MESSAGE(std::string(CLIP(r.error)) + " Getting ARRcptB");
    }
    return u;
  }

  void repairByHand() {
    // Reached by Ctrl+Alt+R. It runs the same release of held invoices as SetUp does on opening,
    // so the user can have it done without leaving the window.
    if (MESSAGE("This process will open all appropriate invoices for|entry of receipts.  Do you wish to proceed?",
                "Proceed with Process?", ICON::Question, "&Yes|&No") != 1)
      return;
    QuickWindow["?CLEARPROMPT"].unhide();
    freeOrphanedInvoices();
    MESSAGE("The program has ensured that all open invoices that show on the AR Aging Report|and are not already in "
            "process of being reconciled by an unposted receipt, are|now available for reconciliation.",
            "Process Complete");
    QuickWindow["?CLEARPROMPT"].hide();
  }

  // Finds rows that repeat the invoice, amount and applied invoice of the row just before them in
  // key order. Of two neighbours with invoice 10, amount 50.00 and applied invoice 7, the first
  // stays and the second goes.
  void removeDuplicateRetention() {
    Long lastInvoice = 0, lastApplied = 0;
    Decimal lastAmount;
    std::vector<Long> dupes;
    const db::Read r = db::forAll(&ARRETREC_Rec::KEYINVOICERECONCILED, [&](const ARRETREC_Rec& row) {
      if (row.InvoiceID == lastInvoice && Decimal(row.Amount) == lastAmount && row.AppliedInvoiceID == lastApplied)
        dupes.push_back(row.RecordID);
      // The last values are updated for duplicates too, so of three equal rows in a run the second
      // and the third are both removed.
      lastInvoice = row.InvoiceID;
      lastAmount = row.Amount;
      lastApplied = row.AppliedInvoiceID;
    });
    // After a failed read nothing is deleted, not even the duplicates already found.
    if (r.failed()) return MESSAGE(std::string(CLIP(r.error)) + " Getting ARRetRec"), void();
    // The deletions wait until the walk is over, so the table does not change under the scan that
    // is reading it.
    for (Long id : dupes) {
      const db::Read gone = db::remove(&ARRETREC_Rec::KEYRECORDID, [&](ARRETREC_Rec& k) { k.RecordID = id; });
      if (gone.failed()) MESSAGE(std::string(CLIP(gone.error)) + " Deleting ARRetRec");
    }
  }

  // The highlight is kept by batch id and not by row number, so it stays on the same batch when
  // rows appear or vanish above it.
  void refresh() { loadBatches(currentBatch()); }

  // "Send List Contents To...": every receipt of the batch (the list holds them all).
  void sendTo() {
    if (RECORDS(Receipts) == 0) return;
    SendToBlock block;
    block.Kind = 2;
    block.List = &QuickWindow["?BROWSE:1"];
    block.Title = "Unposted Receipts";
    block.Module = ds_GetHModule();
    SendTo_Window(QuickWindow["?BROWSE:1"], SendToMessage, block);
  }

  // The right-click menu of a print button: preview, or print straight to the printer.
  void printMenu(const char* button) {
    // Lowers the global preview switch when the user picks direct printing, then runs the same
    // print as a normal click on that button.
    const int choice = POPUP(ar::kPrintMenu);
    if (choice != ar::PrintPreview && choice != ar::PrintDirect) return;
    if (choice == ar::PrintDirect) GLO.PRINTPREVIEW = 0;
    // Compared as string_view, since comparing two char pointers would test addresses and not the
    // text.
    if (std::string_view(button) == "?PRINT") printReceipt();
    else printDeposit();
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;  // the choice is for this print only
  }

  void printDeposit() {
    // With no batch to tag this returns before the preview switch is set back; printMenu restores
    // it itself after a direct print.
    if (!ensureTagged()) return;
    openProcedure("PrintDepositTicket");
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  }

  // ---- copying and moving receipts between batches ---------------------------------------------
  void receiptMenu() {
    // The separator has no number, so SendTo is choice 5. Items 1 to 4 alternate copy and move,
    // first for the highlighted receipt and then for all: choice 3 is odd, so "Copy", and above 2,
    // so the whole list. The order of the items must stay in step with this arithmetic.
    const int choice = POPUP(std::string(ar::kCopyHighlightedItem) + "|" + std::string(ar::kMoveHighlightedItem) + "|" +
                             std::string(ar::kCopyAllItem) + "|" + std::string(ar::kMoveAllItem) + "|-|" +
                             (RECORDS(Receipts) ? "SendTo" : "~SendTo"));
    if (choice == 5) {
      sendTo();
      return;
    }
    if (choice < 1 || choice > 4) return;
    collect(choice % 2 ? "Copy" : "Move", choice > 2);
  }
  // The highlighted receipt, or every receipt the list holds, for a copy or move.
  void collect(const char* operation, bool all) {
    // Only notes what is to be copied or moved; the tables are untouched until a paste or drop
    // calls copyOrMove. Receipt numbers are kept, not rows, because the user goes on to highlight
    // another batch and the list is reloaded. A new choice replaces the earlier one.
    MoveList.clear();
    if (!all) {
      const int row = CHOICE("?BROWSE:1");
      if (row >= 1 && row <= RECORDS(Receipts)) MoveList.push_back(Receipts.entry(row).ReceiptNumber);
    } else {
      for (const ReceiptRow& q : Receipts) MoveList.push_back(q.ReceiptNumber);
    }
    MoveOperation = operation;
    MoveFrom = currentBatch();
  }
  // Pastes the noted receipts into the highlighted batch. The item is greyed when nothing is
  // noted, and copyOrMove empties the list, so one choice serves one paste.
  void batchMenu() {
    if (POPUP(MoveList.empty() ? "~Paste" : "Paste") != 1 || MoveList.empty()) return;
    const UShort target = currentBatch();
    if (target) copyOrMove(target);
  }
  // Receipts dragged from the receipt list onto another batch's row.
  void dropOnBatch(const ar::RowDrop& drop) {
    // A drop is a collect and a paste in one step. A drop on the batch the receipts are already in
    // does nothing and keeps an earlier choice waiting for its paste.
    if (drop.row > RECORDS(Batches)) return;
    const UShort target = Batches.entry(drop.row).BatchID;
    if (target == 0 || target == currentBatch()) return;
    collect(drop.operation(), drop.all);
    // collect has already set the operation, so it is cleared again when there was no receipt to
    // take.
    if (MoveList.empty()) {
      MoveOperation.clear();
      return;
    }
    copyOrMove(target);
  }

  // The batches the receipts come from and go to, when another signed-on user has one in use,
  // are taken over only when the user says so.
  static bool batchesAllow(std::initializer_list<UShort> batches) {
    // Remembers the ids already looked at, so with {5, 5} the user is asked once. An id of 0 and a
    // batch that no longer exists raise no objection; a failed read does.
    std::vector<UShort> seen;
    for (UShort id : batches) {
      if (id == 0 || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
      // A record of its own, so the check leaves ARBR and the highlighted batch as they are.
      ARBATCHR_Rec b;
      const db::Read found = db::find(b, &ARBATCHR_Rec::KEYBATCHID, [&](ARBATCHR_Rec& k) { k.BatchID = id; });
      if (found.failed()) {
        MESSAGE(std::string(CLIP(found.error)) + " Getting ARBatchR");
        return false;
      }
      if (found && !inUseAllows(b)) return false;
    }
    return true;
  }

  // One transaction over the receipts, their notes and attachments: every receipt goes, or
  // none does. A miscellaneous receipt is copied with its notes and attachments under a new
  // number; an invoice receipt cannot be (an invoice is held by one unposted receipt at a
  // time) and is named once afterwards. A receipt whose form is still open (being entered)
  // stays where it is.
  void copyOrMove(UShort target) {
    const bool copy = MoveOperation == "Copy";
    // Each way out below ends with this. Besides forgetting the choice it drops all tags and
    // reloads both lists.
    const auto finish = [&] {
      MoveList.clear();
      MoveOperation.clear();
      MoveFrom = 0;
      untagAll();
    };
    // Asked before the transaction starts, so that no table is held while a question waits for the
    // user.
    if (!batchesAllow({MoveFrom, target})) {
      finish();
      return;
    }
    int refused = 0, entering = 0;
    std::string failure;
    db::OwnRow<ARRCPTB_Rec> row;
    ARRCPTB_Rec& r = *row;
    const db::File rf = row.file();
    IMAGES_Rec& img = IMG;
    const db::File imf(IMAGES);
    // The images table is opened first because it joins the transaction on the next line.
    if (!db::isOpen(imf)) OPEN(imf);
    db::Transaction t({rf, NOTES, imf});
    if (!t) {
      MESSAGE(std::string("The receipts cannot be ") + (copy ? "copied" : "moved") +
                  " now: another user is writing them.|Nothing was changed.",
              "Receipts In Use", ICON::Exclamation);
      finish();
      return;
    }
    for (Long number : MoveList) {
      CLEAR(r);
      r.ReceiptNumber = number;
      if (!GET(rf, r.KEYRECEIPTNUMBER)) {
        // A missing receipt is passed over, and the others still go. Any other read error stops
        // the loop and undoes all of it.
        if (ERRORCODE() == Err::RecordNotFound) continue;  // posted or deleted meanwhile
        failure = " Getting ARRcptB";
        break;
      }
      if (!r.EnteredBy.blank()) {
        ++entering;
        continue;
      }
      if (!copy) {
        if (r.BatchID == target) continue;
        // A move changes this one field. Notes and attachments hang on the receipt number, which
        // stays the same, so they follow without being touched.
        r.BatchID = target;
        if (!PUT(rf)) {
          failure = " Saving ARRcptB";
          break;
        }
        continue;
      }
      if (!r.MiscReceipt) {
        ++refused;
        continue;
      }
      // The original is kept aside because the same buffer is cleared and used to draw the new
      // number.
      const ARRCPTB_Rec source = r;
      CLEAR(r);
      if (!db::primeAutoInc(rf)) {
        failure = " Saving ARRcptB";
        break;
      }
      // Assigning the source overwrites the number just drawn, so it is saved and put back. With
      // source 120 and new number 135, the buffer goes from 135 to 120 and back to 135; without
      // the last step the copy would be added under its source's number.
      const Long fresh = r.ReceiptNumber;
      deepAssign(r, source);
      r.ReceiptNumber = fresh;
      r.BatchID = target;
      // A card payment stays with the receipt it was taken for, or it would be counted twice.
      if (r.CheckNumber.clip() == "Card") r.CheckNumber = "";
      if (!ADD(rf)) {
        failure = " Saving ARRcptB";
        break;
      }
      // Notes are keyed by the receipt number as text, "120", and images by the number itself.
      const std::string entity = std::to_string(number);
      std::vector<NOTES_Rec> notes;
      std::vector<std::int64_t> images;
      // The notes are gathered before any is added, so the copies are not written into the scan
      // that is finding them. The table name is compared through key, in capitals, so its stored
      // spelling does not matter.
      if (db::collect(notes, &NOTES_Rec::KEYENTITYID,
                      [&](NOTES_Rec& k) {
                        k.FileName = "ARRcptB";
                        k.EntityID = entity;
                      },
                      [&](const NOTES_Rec& n) { return key(n.FileName.str()) == "ARRCPTB" && n.EntityID.clip() == entity; })
              .failed()) {
        failure = " Getting Notes";
        break;
      }
      // Only the positions of the images are collected here. The records are read one at a time
      // below into the global image buffer.
      if (db::positions(images, &IMAGES_Rec::KEYTYPENUMERICID,
                        [&](IMAGES_Rec& k) {
                          k.Type = "ARRcptB";
                          k.NumericID = number;
                        },
                        [&](const IMAGES_Rec& i) { return key(i.Type.str()) == "ARRCPTB" && i.NumericID == number; })
              .failed()) {
        failure = " Getting Images";
        break;
      }
      for (NOTES_Rec& n : notes) {
        // Cleared so that the copy is not added under the source note's own record number.
        n.RecordID = 0;
        n.EntityID = std::to_string(fresh);
        if (!db::add(n)) {
          failure = " Inserting Notes";
          break;
        }
      }
      // An attachment that cannot be read or extracted is passed over and the receipt is still
      // copied. A failure to store the copy counts for the whole run.
      for (std::int64_t pos : images) {
        // A failed note has only left the loop above. This test keeps the attachments from being
        // written after it, and the one behind the loop ends the run.
        if (!failure.empty()) break;
        // The attachment's file is copied through the procedure's image buffer, where the
        // attachment helpers look for it.
        if (!GET(imf, pos) || !EXTRACTIMAGEFILE()) continue;
        img.RecordID = 0;
        img.NumericID = fresh;
        img.FileName = PDFFILENAME.clip();
        // The four steps run in this order and stop at the first that fails: a new record id, the
        // file, the record, the stored image.
        if (!db::primeAutoInc(imf) || !PlaceAttachmentFile() || !ADD(imf) || !STOREIMAGEFILE())
          failure = " Inserting Images";
      }
      if (!failure.empty()) break;
    }
    // The commit is tried only when no step failed, and a failed commit is handled like any other
    // failure.
    if (failure.empty() && !t.commit()) failure = " Saving ARRcptB";
    if (!failure.empty()) {
      // Read before the rollback, which may replace the error state with its own.
      const std::string why = CLIP(ERROR());
      t.rollback();
      SettleAttachmentFiles();
      MESSAGE(why + failure + "||Nothing was " + (copy ? "copied." : "moved."));
      finish();
      return;
    }
    // Called once the outcome is known: here after the commit, above after the rollback.
    SettleAttachmentFiles();
    // These messages come after the commit, so an unanswered dialog does not keep the transaction
    // open.
    for (int i = 0; i < refused; ++i)
      MESSAGE("Receipts applied to invoices cannot be copied from|one batch to another because the system does not|allow "
              "a second receipt to be applied to an invoice |until the first receipt has been posted.",
              "Cannot Duplicate Receipt", ICON::Information);
    if (entering)
      MESSAGE(std::string(entering == 1 ? "A receipt that is" : "Receipts that are") +
                  " still being entered stayed in " + (entering == 1 ? "its" : "their") + " batch.",
              copy ? "Receipts Copied" : "Receipts Moved", ICON::Information);
    finish();
  }

  // The order of the members matters: the list objects below are built on the two queues, and
  // ThisWindow on QuickWindow, so those must be declared first.
  Queue<BatchRow> Batches;
  Queue<ReceiptRow> Receipts;
  // A batch with receipts in it shows in bold.
  static int weightOf(const BatchRow& r) { return r.Receipts ? kBold : kPlain; }
  // The check icon is chosen from TagStr when a cell is drawn, so a changed tag shows once
  // loadBatches has filled the rows again.
  QueueList<BatchRow> BatchList{Batches,
                                {
                                    ar::Column(&BatchRow::TagStr, "", 10).icon([](const BatchRow& r) {
                                      return r.TagStr == "*" ? std::string("~checkon.ico") : std::string("~checkoff.ico");
                                    }),
                                    ar::Column(&BatchRow::BatchID, "Batch", 30).right().style(weightOf),
                                    ar::Column(&BatchRow::Description, "Description", 110).style(weightOf),
                                }};
  // The columns fit the list's 398 with room for its borders: the Amount's last digit shows.
  QueueList<ReceiptRow> ReceiptList{Receipts,
                                    {
                                        ar::Column(&ReceiptRow::ReceiptNumber, "Ref", 30).right(),
                                        ar::Column(&ReceiptRow::CustomerID, "ID", 30).right(),
                                        ar::Column(&ReceiptRow::Name, "Name", 92),
                                        ar::Column(&ReceiptRow::InvoiceNo, "Invoice #", 50),
                                        ar::Column(&ReceiptRow::ReceiptDate, "Date", 45).pic("@d1"),
                                        ar::Column(&ReceiptRow::CheckNumber, "Check #", 50),
                                        ar::Column(&ReceiptRow::JobID, "Job ID", 40),
                                        ar::Column(&ReceiptRow::Amount, "Amount", 55).right().pic("@n-15.2"),
                                    }};
  // The sum that loadReceipts builds. The total under the list is bound to this field and shows it
  // at the next DISPLAY.
  Dec<15, 2> Total;
  // 0 shows all batches, 1 the tagged ones, 2 the untagged ones. The Show All button steps through
  // them.
  int ShowMode = 0;
  // The receipt numbers waiting for a paste or drop; empty means there is nothing to paste.
  std::vector<Long> MoveList;
  std::string MoveOperation;  // "Copy" or "Move"
  UShort MoveFrom = 0;        // the batch the receipts were taken from

  Window QuickWindow{"P155$QUICKWINDOW", "Receipts Entry"};

  // Ties the window's life to the hub: SetUp before it opens, Opened to fill it, TakeEvent for its
  // keys and drops, and Kill on closing. The actions themselves stay in ReceiptsHub.
  struct ThisWindowClass : ProcedureWindow {
    ReceiptsHub& p;
    explicit ThisWindowClass(ReceiptsHub& proc) : ProcedureWindow(proc.QuickWindow, "BrowseARRecpt"), p(proc) {
      relates({ARBATCHR, ARRCPTB, ARINVREB, ARINV, ARCUST, IMAGES, NOTES});
      accesses({SYSTEMS, NETUSER, USERFILE, CSAUTHB, CSHEADBALIAS, CSDETB, ARRETREC, USERLOG});
      helpTopic("html/AR_Receipt_Entry.htm");
      wireButtons();
    }

    Level SetUp() override {
      LastDepositRef = "";
      LastReceiptDate = TODAY();
      // A company without settings yet starts from blank ones; settings that cannot be read
      // are said, and the hub opens on blank ones all the same.
      CLEAR(SYS);
      if (const db::Read settings = readSettings(SYS); settings.failed())
        MESSAGE(std::string(CLIP(settings.error)) + " Accessing Systems");
      // The working copy that the check box edits; Kill compares it with the stored setting.
      AutoDistribute = SYS.AutoDistribute;
      ar::fillCustomerNameList(true);
      // Upkeep: duplicate retention rows, invoices held by receipts that are gone, the settings
      // read again, register lines without a header.
      p.removeDuplicateRetention();
      freeOrphanedInvoices();
      if (const db::Read again = readSettings(SYS); again.failed())
        MESSAGE("Systems Read Error" + std::to_string(again.code) + "||" + std::string(CLIP(again.error)));
      // As with the retention rows, the positions are gathered first and deleted after the scan
      // has ended.
      std::vector<std::int64_t> orphans;
      const db::Read lines = db::positions(orphans, &CSDETB_Rec::KEYHEADERID, [](CSDETB_Rec& k) { k.HeaderID = 0; },
                                           [](const CSDETB_Rec& d) { return d.HeaderID == 0; });
      if (lines.failed()) MESSAGE(std::string(CLIP(lines.error)) + " Getting CSDetB");
      for (std::int64_t pos : orphans) {
        const db::Read gone = db::removeAt<CSDETB_Rec>(pos);
        if (gone.failed())
          MESSAGE("CSDetB Record Deletion01 Error" + std::to_string(gone.code) + "||" + std::string(CLIP(gone.error)));
      }
      // New receipts given up by sessions that are gone, then the approvals no saved receipt
      // owns: both are reversed with the queue.
      removeAbandonedReceipts();
      queueUnownedCardApprovals();
      // Comes last, so reversals queued by the two calls before it are sent in this same opening.
      resendQueuedCardWork();
      // The queue is global, so tags left in it from elsewhere are dropped before the list is
      // first loaded.
      FREE(TAGQUE);
      return Level::Benign;
    }

    void Opened() override {
      Window& w = p.QuickWindow;
      w["?LIST"].style(kPlain, CellStyle{"Segoe UI", 9, 400, {}});
      w["?LIST"].style(kBold, CellStyle{"Segoe UI", 9, 700, {}});
      // An alerted key arrives as an AlertKey event with the control as its field; TakeEvent tells
      // the right clicks apart by that field.
      w["?LIST"].alert(KEY::Space);
      w["?LIST"].alert(KEY::MouseRight);
      w["?BROWSE:1"].alert(KEY::MouseRight);
      w["?PRINT"].alert(KEY::MouseRight);
      w["?PRINTDEPOSIT"].alert(KEY::MouseRight);
      // Viewing disables the buttons that change batches and receipts. The Insert key is not a
      // button, so TakeEvent tests the request again for it.
      if (Request == ViewRecord) {
        for (const char* id : {"?INSERT", "?CHANGE", "?DELETE", "?INSERT:2", "?CHANGE:2", "?DELETE:2"}) w[id].disable();
      }
      // There is no batch 0 to keep, so the first row is highlighted and its receipts are loaded.
      p.loadBatches(0);
    }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      // These two are set on the window rather than on a list, so they work whichever control has
      // the focus.
      p.QuickWindow.alert(KEY::Ctrl + KEY::Alt + 'R');
      p.QuickWindow.alert(KEY::Insert);
    }

    Level TakeEvent() override {
      // A form opened from a handler runs inside that handler, so the claim holds as long as the
      // form is open. The first event after it ends the claim, before anything else can take a new
      // one.
      p.releaseClaim();
      p.QuickWindow["?SENDTO"].disable(RECORDS(p.Receipts) == 0);
      const EventInfo& ev = p.QuickWindow.event();
      // A drop is dealt with here and does not go on to the base class; the same holds for the
      // keys below.
      if (const auto drop = ar::droppedOnRow(p.QuickWindow, "?LIST")) {
        p.dropOnBatch(*drop);
        return Level::Notify;
      }
      if (ev.event == EVENT::AlertKey) {
        if (ev.key == KEY::Ctrl + KEY::Alt + 'R') {
          p.repairByHand();
          return Level::Notify;
        }
        if (ev.key == KEY::MouseRight && ev.field == p.QuickWindow.feq("?BROWSE:1")) {
          p.receiptMenu();
          return Level::Notify;
        }
        if (ev.key == KEY::MouseRight && ev.field == p.QuickWindow.feq("?LIST")) {
          p.batchMenu();
          return Level::Notify;
        }
        if (ev.key == KEY::MouseRight && (ev.field == p.QuickWindow.feq("?PRINT") || ev.field == p.QuickWindow.feq("?PRINTDEPOSIT"))) {
          p.printMenu(ev.field == p.QuickWindow.feq("?PRINT") ? "?PRINT" : "?PRINTDEPOSIT");
          return Level::Notify;
        }
        if (ev.key == KEY::Space && ev.field == p.QuickWindow.feq("?LIST")) {
          p.tagHighlighted();
          return Level::Notify;
        }
        if (ev.key == KEY::Insert && Request != ViewRecord) {
          p.insertReceipt();
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeEvent();
    }

    Level TakeNewSelection() override {
      // Makes the receipt list follow the highlight in the batch list.
      if (FIELD() == p.QuickWindow.feq("?LIST")) p.loadReceipts();
      return ProcedureWindow::TakeNewSelection();
    }

    // The hub's buttons, each its own rule.
    void wireButtons() {
      rowOpens("?LIST", "?CHANGE");
      rowOpens("?BROWSE:1", "?CHANGE:2");
      onAccepted("?INSERT:2", [this] { p.insertReceipt(); });
      onAccepted("?CHANGE:2", [this] { p.changeReceipt(); });
      onAccepted("?DELETE:2", [this] { p.deleteReceipt(); });
      onAccepted("?INSERT", [this] {
        Run(2, InsertRecord);
        p.refresh();
      });
      onAccepted("?CHANGE", [this] {
        // Gives the batch form the ids of the other listed batches. The queue is emptied first, so
        // ids from an earlier change do not linger, and the batch being changed is left out.
        FREE(OtherBatchIDs);
        const UShort keep = p.currentBatch();
        for (const BatchRow& r : p.Batches) {
          if (r.BatchID == keep) continue;
          OtherBatchIDs.buffer().BatchID = r.BatchID;
          OtherBatchIDs.ADD();
        }
        // Reads the batch into ARBR, the record the form works on. If it is gone, no form opens
        // and the reload shows the list without it.
        if (p.highlightedBatch()) Run(2, ChangeRecord);
        p.loadBatches(keep);
      });
      onAccepted("?DELETE", [this] { p.deleteBatch(); });
      onAccepted("?DASTAG", [this] { p.tagHighlighted(); });
      onAccepted("?DASTAGALL", [this] {
        // Goes through the table and not the list, so batches hidden by the Show All filter are
        // tagged too. Those secured by another user are not.
        FREE(TAGQUE);
        CLEAR(ARBR);
        SET(ARBR.KEYBATCHID);
        while (Access::get(ARBATCHR).TryNext() == Level::Benign) {
          if (p.restricted()) {
            ARBR.InUseBy = "";
            Access::get(ARBATCHR).TryUpdate();
          } else {
            tag(ARBR.BatchID);
          }
        }
        p.refresh();
      });
      onAccepted("?DASUNTAGALL", [this] { p.untagAll(); });
      onAccepted("?DASREVTAG", [this] {
        CLEAR(ARBR);
        SET(ARBR.KEYBATCHID);
        // All ids are read first and flipped afterwards, each once. Of batches 1 to 4 with 1 and 3
        // tagged, 2 and 4 end up tagged.
        std::vector<UShort> all;
        while (Access::get(ARBATCHR).TryNext() == Level::Benign) all.push_back(ARBR.BatchID);
        for (UShort b : all) {
          if (tagged(b)) untag(b);
          else tag(b);
        }
        p.refresh();
      });
      onAccepted("?DASSHOWTAG", [this] {
        // Steps 0, 1, 2 and back to 0. The button's text names the mode now in force, not the one
        // the next press brings.
        p.ShowMode = (p.ShowMode + 1) % 3;
        const char* text = p.ShowMode == 1 ? "Showing Tagged" : p.ShowMode == 2 ? "Showing UnTagged" : "Show All";
        p.QuickWindow["?DASSHOWTAG"].text(text);
        p.refresh();
      });
      onAccepted("?POSTBUTTON", [this] { p.post(); });
      onAccepted("?PRINTDEPOSIT", [this] { p.printDeposit(); });
      onAccepted("?PROOFLISTBUTTON", [this] {
        if (!p.ensureTagged()) return;
        if (RECORDS(p.Receipts) == 0) {
          BEEP(SOUND::SystemExclamation);
          MESSAGE("No receipts have been entered for Proof Listing.", "No Receipts", ICON::Exclamation);
        } else {
          openProcedure("BrowseARReceiptProofLimits");
        }
      });
      onAccepted("?PRINT", [this] { p.printReceipt(); });
      onAccepted("?RECONCILE", [this] {
        openProcedure("ReconcileBrowse");
        p.refresh();
      });
      onAccepted("?UNRECONCILE", [this] {
        openProcedure("Unreconcile");
        p.refresh();
      });
      onAccepted("?EXPORT", [] { openProcedure("ExportPostedReceipts"); });
      onAccepted("?SENDTO", [this] { p.sendTo(); });
      onAccepted("?TRAINING", [] {
        PLAYTRAINING("ARRecEnt");
        PRESSKEY(KEY::Tab);
      });
      onAccepted("?HELP", [] { PRESSKEY(KEY::F1); });
      onAccepted("?CLOSE", [this] {
        SetResponse(RequestCompleted);
        return Level::Notify;
      });
    }

    Level Kill() override {
      // No further event will come to end a claim, so it is given back here.
      p.releaseClaim();
      // The settings are read again before saving, so other fields changed meanwhile are kept and
      // only AutoDistribute is replaced. Nothing is written when it is unchanged or when there is
      // no settings row.
      CLEAR(SYS);
      SET(SYS.KEYRECORDID);
      if (Access::get(SYSTEMS).TryNext() == Level::Benign && SYS.AutoDistribute != AutoDistribute) {
        SYS.AutoDistribute = AutoDistribute;
        if (Access::get(SYSTEMS).TryUpdate() != Level::Benign) MESSAGE(std::string(CLIP(ERROR())) + " Saving Systems");
      }
      FREE(TAGQUE);
      return ProcedureWindow::Kill();
    }

    // Receives the number given to Run: 1 is a receipt, whose form depends on ReceiptType, and 2
    // is a batch.
    void CallProcedure(int number, Long) override {
      if (number == 1) openProcedure(ReceiptType == "M" ? "UpdateARMiscRecpt" : "UpdateARRecpt");
      else if (number == 2) openProcedure("UpdateARBatchR");
    }
  } ThisWindow{*this};

 public:
  void printReceipt() {
    // Prints one receipt or the whole batch. The choice is passed in the global DECIMALVARIABLE,
    // which must be set before the procedures below are opened.
    if (RECORDS(Receipts) == 0) {
      MESSAGE("No Receipts have been entered.", "No Receipt", ICON::Information);
      return;
    }
    const int answer = MESSAGE("Do you want to print the Highlighted receipt or All|receipts in the highlighted batch?",
                               "Print Highlighted or All", ICON::Question, "&Highlighted|&All|&Cancel");
    if (answer == 1) {
      if (!highlightedReceipt()) return;
      // For receipt 120 this gives 120.9; printing the whole batch passes 0 instead.
      DECIMALVARIABLE = Decimal(ARRB.ReceiptNumber) + Decimal(9) / Decimal(10);
    } else if (answer == 2) {
      highlightedBatch();
      DECIMALVARIABLE = 0;
    } else {
      return;
    }
    // The print follows only when the procedure that prepares its records could be opened.
    if (openProcedure("CreateARInvPrtRec")) openProcedure("PrintCashReceipt");
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  }
};

}  // namespace

// The hub lives for this one call, so the lists, the filter and a copy waiting to be pasted start
// empty at each opening.
void BrowseARRecpt() {
  ReceiptsHub hub;
  hub();
}

}  // namespace crv::ar
