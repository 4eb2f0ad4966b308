/*
 * Lets the user tag posted invoices or receipts and hands the tagged ones to a posting run that
 * voids them. Two tabs show in-memory queues filled from the tables through a filter, the tag set
 * and a show mode; a change of tags rewrites the shared TAGQUE and reloads the list. Tagging a
 * single receipt paid by card can create a card return, which is voided again if that receipt
 * leaves the tag set without having been voided. Code that empties or replaces the receipt tags
 * must therefore change TAGQUE first and call releaseReturns afterwards. Repeated void ids are
 * repaired before the lists are first loaded.
 */
#include "receipts/browseinvoicevoid.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/module.h"
#include "frame/cardrequest.h"
#include "frame/postingguard.h"
#include "frame/userrights.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/queuesortheader.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/runtime/picture.h"
#include "platform/ui/ui.h"
#include "receipts/postedrows.h"
#include "receipts/voidingoptions.h"

namespace crv::ar {

// An invoice qualifies only while nothing has been reconciled against it and nothing is pending.
// An amount of 500 with all six other figures zero passes, as does -50; 500 with 100 in
// PendingPayments is refused, and so is an amount of zero, which leaves nothing to reverse.
bool voidableInvoice(const ARINV_Rec& i) {
  return Decimal(i.AmountReconciled).isZero() && Decimal(i.RetentionReconciled).isZero() &&
         Decimal(i.DiscountReconciled).isZero() && Decimal(i.PendingPayments).isZero() &&
         Decimal(i.PendingDiscounts).isZero() && Decimal(i.PendingRetention).isZero() && !Decimal(i.Amount).isZero();
}

// Sets VoidID back to 0 on receipts that merely repeat the id of the receipt before them, and
// answers how many were changed. The work is one transaction, so a failure on the way answers 0.
int repairVoidIds() {
  db::OwnRow<ARRCPT_Rec> row;
  ARRCPT_Rec& r = *row;
  const db::File f = row.file();
  const auto failed = [] {
    ui::MESSAGE(std::string(CLIP(ERROR())) + " Saving ARRcpt");
    return 0;
  };
  // A repair that cannot have its transaction writes nothing: it runs again next time.
  db::Transaction t({f});
  if (!t) return failed();
  // In file order: a void id repeated by the receipt right after its holder is the copy.
  std::vector<std::int64_t> repeats;
  // With void ids 0, 7, 7, 7, 0 in file order, the first 7 becomes last and the next two are noted
  // as copies; the closing 0 resets last. Zeros are never noted, and in 7, 9, 7 nothing is,
  // because only direct neighbours are compared.
  Long last = 0;
  if (!SET(f)) return failed();
  while (NEXT(f)) {
    if (last == 0 || r.VoidID != last) last = r.VoidID;
    else repeats.push_back(POSITION(f));
  }
  // Running off the end of the file is the expected end of the loop. Another error means the scan
  // was incomplete, and nothing is written on the strength of it.
  if (ERRORCODE() != Err::RecordNotAvailable) return failed();
  int changed = 0;
  for (std::int64_t pos : repeats) {
    const db::Read put = db::updateAt<ARRCPT_Rec>(pos, [](ARRCPT_Rec& c) {
      c.VoidID = 0;
      return true;
    });
    if (put) ++changed;
    else if (put.failed()) return failed();
  }
  if (!t.commit()) return 0;
  return changed;
}

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

using InvoiceRow = PostedInvoiceRow;
using ReceiptRow = PostedReceiptRow;

// Answers whether the id is in TAGQUE by binary search, which gives wrong answers on an unsorted
// set. New tags must therefore go in through setTags.
bool tagged(Long id) {
  // The tag set is kept in ascending order.
  const auto& e = TAGQUE.entries();
  return std::binary_search(e.begin(), e.end(), TagEntry{id}, [](const TagEntry& a, const TagEntry& b) { return a.ID < b.ID; });
}
// Replaces the whole tag set. Ids 9, 4, 9 become 4, 9: sorted for the search in tagged, and
// without doubles so that one removal in toggle really untags the id.
void setTags(std::vector<Long> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  FREE(TAGQUE);
  for (Long id : ids) {
    TAG.ID = id;
    ADD(TAGQUE);
  }
}
std::vector<Long> tagIds() {
  std::vector<Long> ids;
  for (const TagEntry& t : TAGQUE) ids.push_back(t.ID);
  return ids;
}
// A new id is simply appended here; setTags puts it in its place.
void toggle(Long id) {
  std::vector<Long> ids = tagIds();
  if (auto it = std::find(ids.begin(), ids.end(), id); it != ids.end()) ids.erase(it);
  else ids.push_back(id);
  setTags(std::move(ids));
}

// Names the show modes: 0 all rows, 1 tagged, 2 untagged. The same numbers are tested in shown and
// stepped through in cycleShow, so the three must change together.
const char* modeText(int mode) { return mode == 1 ? "Showing Tagged" : mode == 2 ? "Showing UnTagged" : "Show All"; }

constexpr int kOdd = 1, kEven = 2;

// The window with its lists, tags and card returns. Members are initialised in the order they are
// declared, and later ones take references to earlier ones: the lists to their queues, ThisWindow
// to QuickWindow. Keep the queues ahead of the lists and ThisWindow last.
class VoidList {
 public:
  // Runs after all members exist, so the handlers in ThisWindowClass have already been registered
  // by control name when the controls are laid out here. A control renamed here must be renamed
  // there and in the tab-dependent lookups too.
  VoidList() {
    InvoiceList.shade(&InvoiceRow::Shade);
    ReceiptList.shade(&ReceiptRow::Shade);
    sortPostedInvoices(Sort1, Invoices);
    sortPostedReceipts(Sort2, Receipts);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 520, 300).icon("Ar.ico").resizable();
    w.within(w.sheet("?SHEET").at(4, 4, 512, 270), [&] {
      w.within(w.tab("?TAB:INVOICES", "Void Invoices"), [&] {
        w.string("?TEXT1:1",
                 "This program will automatically void selected Accounts Receivable Invoices by creating a reversing "
                 "invoice and marking both the original invoice and the reversing invoice as fully reconciled.")
            .at(10, 20, 496, 20);
        w.string("?TEXT2:1",
                 "Tag the invoice(s) to be voided and press the 'Post Tagged Invoices' button to complete the process.")
            .at(10, 42, 496, 10);
        w.prompt("?LOCATOR:1:PROMPT", "Cust ID").at(10, 56);
        w.entry("?LOCATOR:1", Locator1, "@s20").at(44, 56, 80, 10);
        w.list("?BROWSE:1").at(10, 70, 496, 160).from(InvoiceList.source()).columns(InvoiceList.formats());
        w.button("?DASTAG:1", "&Tag / Untag").at(10, 236, 50, 14);
        w.button("?DASTAGALL:1", "tag All").at(62, 236, 40, 14);
        w.button("?DASUNTAGALL:1", "&Untag all").at(104, 236, 44, 14);
        w.button("?DASREVTAG:1", "Rev tags").at(150, 236, 40, 14);
        w.button("?DASSHOWTAG:1", "Show All").at(192, 236, 60, 14);
        w.button("?POST:1", "Post Tagged Invoices").at(380, 236, 90, 14);
        w.button("?SENDTO:1", "").at(480, 236, 20, 14).icon("sendto.ico").tip("Send List Contents To...");
      });
      w.within(w.tab("?TAB:RECEIPTS", "Void Receipts"), [&] {
        w.string("?TEXT1:2",
                 "This program will automatically void selected Accounts Receivable Receipts by creating a reversing "
                 "receipt and marking both the original receipt and the reversing receipt as fully reconciled.")
            .at(10, 20, 496, 20);
        w.string("?TEXT2:2",
                 "Tag the receipt(s) to be voided and press the 'Post Tagged Receipts' button to complete the process.")
            .at(10, 42, 496, 10);
        w.prompt("?LOCATOR:2:PROMPT", "Cust ID").at(10, 56);
        w.entry("?LOCATOR:2", Locator2, "@s20").at(44, 56, 80, 10);
        w.list("?BROWSE:2").at(10, 70, 496, 160).from(ReceiptList.source()).columns(ReceiptList.formats());
        w.button("?DASTAG:2", "&Tag / Untag").at(10, 236, 50, 14);
        w.button("?DASTAGALL:2", "tag &All").at(62, 236, 40, 14);
        w.button("?DASUNTAGALL:2", "&Untag all").at(104, 236, 44, 14);
        w.button("?DASREVTAG:2", "&Rev tags").at(150, 236, 40, 14);
        w.button("?DASSHOWTAG:2", "Show All").at(192, 236, 60, 14);
        w.button("?POST:2", "Post Tagged Receipts").at(380, 236, 90, 14);
        w.button("?SENDTO:2", "").at(480, 236, 20, 14).icon("sendto.ico").tip("Send List Contents To...");
      });
    });
    w.button("?CLOSE", "Close").at(420, 280, 45, 14);
    w.button("?HELP", "Help").at(470, 280, 45, 14);
  }

  void operator()() { ThisWindow.Run(); }

 private:
  // ---- loading ------------------------------------------------------------------------------
  static bool shown(int mode, bool isTagged) { return mode == 0 || (mode == 1) == isTagged; }

  // Every id the list's filter admits, in its order (the show mode does not enter).
  std::vector<Long> invoiceIds() {
    // Walks the invoice table in customer order with the same test as loadInvoices. Tag all and
    // reverse tags build on this, so they also reach rows the show mode is hiding.
    std::vector<Long> ids;
    CLEAR(ARI);
    SET(ARI.KEYCUSTOMERID);
    while (Access::get(ARINV).TryNext() == Level::Benign)
      if (voidableInvoice(ARI)) ids.push_back(ARI.InvoiceID);
    return ids;
  }
  std::vector<Long> receiptIds() {
    // A VoidID of 0 marks a receipt that has not been voided; loadReceipts applies the same test.
    std::vector<Long> ids;
    CLEAR(ARR);
    SET(ARR.KEYCUSTOMERID);
    while (Access::get(ARRCPT).TryNext() == Level::Benign)
      if (ARR.VoidID == 0) ids.push_back(ARR.ReceiptNumber);
    return ids;
  }

  // Rebuilds the list from the table. The order matters after the read: names are filled in before
  // the sort, which may be on the name column, and the stripes come after it because they follow
  // the final row positions. The row with id keep is highlighted last, when positions no longer
  // move.
  void loadInvoices(Long keep) {
    FREE(Invoices);
    CLEAR(ARI);
    SET(ARI.KEYCUSTOMERID);
    while (Access::get(ARINV).TryNext() == Level::Benign) {
      if (!voidableInvoice(ARI)) continue;
      const bool t = tagged(ARI.InvoiceID);
      if (!shown(Mode1, t)) continue;
      Invoices.buffer() = postedInvoiceRow(t);
      Invoices.ADD();
    }
    Names.fill(Invoices);
    Sort1.Reapply();
    stripeRows(Invoices);
    select("?BROWSE:1", RECORDS(Invoices), [&](int i) { return Invoices.entry(i).InvoiceID == keep; });
  }
  // Same steps as loadInvoices, for receipts not yet voided and under the second tab's show mode.
  void loadReceipts(Long keep) {
    FREE(Receipts);
    CLEAR(ARR);
    SET(ARR.KEYCUSTOMERID);
    while (Access::get(ARRCPT).TryNext() == Level::Benign) {
      if (ARR.VoidID != 0) continue;
      const bool t = tagged(ARR.ReceiptNumber);
      if (!shown(Mode2, t)) continue;
      Receipts.buffer() = postedReceiptRow(t);
      Receipts.ADD();
    }
    Names.fill(Receipts);
    Sort2.Reapply();
    stripeRows(Receipts);
    select("?BROWSE:2", RECORDS(Receipts), [&](int i) { return Receipts.entry(i).ReceiptNumber == keep; });
  }
  // Highlights the row that matches, or the first row when none does, for instance because the
  // show mode now hides it. An empty list gets no selection and its send button is disabled.
  template <class Match>
  void select(const char* list, int rows, Match match) {
    int at = rows ? 1 : 0;
    for (int i = 1; i <= rows; ++i)
      if (match(i)) at = i;
    if (at) QuickWindow[list].setSelected(at);
    // One side is made a std::string so that the text is compared and not the pointers.
    QuickWindow[list == std::string("?BROWSE:1") ? "?SENDTO:1" : "?SENDTO:2"].disable(rows == 0);
    DISPLAY();
  }
  // Id of the highlighted row, or 0 when there is none. Callers treat 0 as no row.
  Long highlighted(int tab) {
    if (tab == 1) {
      const int row = CHOICE("?BROWSE:1");
      return row >= 1 && row <= RECORDS(Invoices) ? Invoices.entry(row).InvoiceID : 0;
    }
    const int row = CHOICE("?BROWSE:2");
    return row >= 1 && row <= RECORDS(Receipts) ? Receipts.entry(row).ReceiptNumber : 0;
  }
  // The highlighted id is read while the argument is evaluated, before the load empties the queue,
  // so the highlight survives the reload.
  void reload(int tab) {
    if (tab == 1) loadInvoices(highlighted(1));
    else loadReceipts(highlighted(2));
  }
  void refresh() {
    loadInvoices(highlighted(1));
    loadReceipts(highlighted(2));
  }

  // ---- tagging ------------------------------------------------------------------------------
  void tagToggle(int tab) {
    // The id is taken before the reload, since the row may leave the list: untagging while only
    // tagged rows are shown removes it. The card step comes last and asks tagged again, so it sees
    // the new state.
    const Long id = highlighted(tab);
    if (id == 0) return;
    toggle(id);
    reload(tab);
    if (tab == 2) cardReturnOnToggle(id, tagged(id));
  }
  // Replaces the tag set with the ids the filter admits. Unlike tagging a single row, this offers
  // no card returns.
  void tagAll(int tab) { setTags(tab == 1 ? invoiceIds() : receiptIds()); reload(tab); }
  void untagAll(int tab) {
    // The set is emptied before releaseReturns runs, because a receipt still found in it would
    // keep its card return.
    FREE(TAGQUE);
    reload(tab);
    if (tab == 2) releaseReturns();
  }
  // With ids 1, 2, 3 in the list and 2 tagged, the new set is 1, 3. A tagged id the filter no
  // longer admits drops out. Receipts that lose their tag here may have had a card return, hence
  // the release at the end.
  void reverseTags(int tab) {
    std::vector<Long> next;
    for (Long id : tab == 1 ? invoiceIds() : receiptIds())
      if (!tagged(id)) next.push_back(id);
    setTags(std::move(next));
    reload(tab);
    if (tab == 2) releaseReturns();
  }

  // ---- card returns of tagged receipts ------------------------------------------------------
  void readSystems() {
    CLEAR(SYS);
    SET(SYS.KEYRECORDID);
    if (Access::get(SYSTEMS).TryNext() != Level::Benign) CLEAR(SYS);
  }
  // Leaves the receipt in the ARR buffer; the fetch is not reported, so a caller that depends on
  // the row has to look at the buffer.
  void readReceipt(Long number) {
    CLEAR(ARR);
    ARR.ReceiptNumber = number;
    Access::get(ARRCPT).TryFetch(ARR.KEYRECEIPTNUMBER);
  }
  // The posted card payment of the receipt into the CSAUTH buffer.
  bool cardPayment(Long receipt) {
    // The other fields are set to their lowest values so that the seek lands before the first
    // entry for this receipt. NEXT then reads whatever follows, which may belong to another
    // receipt: looking for 40 among 38 and 41 reads 41, and the comparison turns that into not
    // found.
    CLEAR(CSA, -1);
    CSA.ReceiptID = receipt;
    bool found = false;
    if (SET(CSA.KEYRECEIPTID, CSA.KEYRECEIPTID)) found = NEXT(CSAUTH) && CSA.ReceiptID == receipt;
    // Not finding a row is an ordinary answer here, so its error must not linger for a later
    // check.
    clearError();
    return found;
  }
  // A card return made for the posted receipt, into the CSAUTHB buffer.
  bool cardReturn(Long receipt) {
    // The same nearest-entry lookup as in cardPayment, by PostedReceiptID.
    CLEAR(CSAB, -1);
    CSAB.PostedReceiptID = receipt;
    bool found = false;
    if (SET(CSAB.KEYPOSTEDRECEIPTID, CSAB.KEYPOSTEDRECEIPTID)) found = NEXT(CSAUTHB) && CSAB.PostedReceiptID == receipt;
    clearError();
    return found;
  }

  // Tagging a receipt paid by card offers to give the payment back to the card; untagging it
  // voids a return made for it.
  void cardReturnOnToggle(Long receipt, bool nowTagged) {
    readSystems();
    if (nowTagged) offerReturn(receipt);
    else voidReturn(receipt);
    // Both paths have early exits, so the limit is cleared here whichever one was taken.
    ar::CARDMOD.CardAmountLimit = 0;
  }

  // Asks whether to return the money and opens the card form for it. A receipt without a card
  // payment is passed over silently, and answering No leaves the receipt tagged without a return.
  void offerReturn(Long receipt) {
    readReceipt(receipt);
    if (!cardPayment(ARR.ReceiptNumber)) return;
    const Decimal amount = CSA.Amount;
    const int answer = MESSAGE("This receipt was paid using a credit card. Would you|like to process a credit card return "
                               "for the amount|of " +
                                   CLIP(LEFT(FORMAT(amount, "@n-15.2"))) + "?",
                               "Return Amount to Credit Card?", ICON::Question, "&Yes|&No");
    if (answer != 1) return;
    // The time of day as text serves as the invoice number, and the same text goes into the new
    // row and the card settings so that the two agree.
    const std::string stamp = CLIP(LEFT(FORMAT(Decimal(static_cast<Long>(CLOCK())), "@n14")));
    // The request, the amount, the row buffer and the card settings are globals and have to be
    // filled in before the procedure is opened.
    GLOBALREQUEST = InsertRecord;
    DECIMALVARIABLE = amount;
    CLEAR(CSAB);
    CSAB.PostedReceiptID = receipt;
    CSAB.InvoiceNo = stamp;
    ReportFilter = "Credit Card";
    ar::CARDMOD.CardAmountLimit = 99999999;
    ar::CARDMOD.CardTranCode = "Return";
    ar::CARDMOD.CardInvoiceNo = stamp;
    TEST = 99999;  // the receivables layout of the card form, not the register's
    openProcedure("UpdateCSAuthB");
    ar::CARDMOD.CardAmountLimit = 0;
    // Whatever the form answered, a return row for the receipt is what was given back.
    if (cardReturn(receipt)) returned_.insert(receipt);
  }

  // Takes back the card return made for a receipt, if there is one. The return row is deleted when
  // the void is approved and queued for another attempt when it is not.
  void voidReturn(Long receipt) {
    // Forgotten before the attempt, whatever comes of it: from here the queue of failed
    // transactions, not this window, looks after a void that was refused.
    returned_.erase(receipt);
    readReceipt(receipt);
    if (!cardReturn(receipt)) return;
    // The record id is kept so the row can be fetched afresh after the card procedure, without
    // relying on what the shared buffer holds by then.
    const Long row = CSAB.RecordID;
    MESSAGE("The credit card return will now be voided.", "Voiding Return", ICON::Information);
    std::string number = decipherCardNumber(CSAB.Date, CSAB.Time, CSAB.CardNumber.str());
    GLO.CARDNUMBER = number;
    // The local copy is wiped as soon as the number has been handed over; the global copy is
    // blanked after the call.
    wipeCardText(number);
    const CardExpiry expiry = decipherCardExpiry(CSAB.Date, CSAB.Time, CSAB.ExpDate.str());
    GLO.REFNO = CSAB.RefNo;
    GLO.AUTHCODE = CSAB.AuthCode;
    ar::CARDMOD.CardInvoiceNo = CSAB.InvoiceNo;
    DECIMALVARIABLE = Decimal(CSAB.Amount);
    ar::CARDMOD.CardExpYear = expiry.year;
    ar::CARDMOD.CardExpMonth = expiry.month;
    ReportFilter = "Credit Card";
    ar::CARDMOD.CardTranCode = "VoidReturn";
    ar::CARDMOD.CardAmountLimit = 99999999;
    // Starts at zero so that the message further down speaks of this void and not of an earlier
    // failure.
    ar::CARDMOD.FailedReversals = 0;
    openProcedure("ProcessCardTransaction");
    // Clear card data is never kept after the call.
    GLO.CARDNUMBER = "";
    ar::CARDMOD.CardExpYear = "";
    ar::CARDMOD.CardExpMonth = "";
    // A reference number that is not blank after the call is taken as approval. It must be read
    // before another card call changes it.
    const bool approved = !GLO.REFNO.blank();
    CLEAR(CSAB);
    CSAB.RecordID = row;
    // If the row is no longer there, nothing is left to delete or queue.
    if (Access::get(CSAUTHB).TryFetch(CSAB.KEYRECORDID) != Level::Benign) return;
    if (approved) {
      if (Access::get(CSAUTHB).TryDelete() != Level::Benign)
        MESSAGE("CSAuthB Delete Error" + std::to_string(ERRORCODE()) + "||" + CLIP(ERROR()));
    } else {
      queueFailedVoid();
    }
    if (ar::CARDMOD.FailedReversals != 0)
      MESSAGE("A card transaction was not successful and|will be processed automatically at a later time.");
    ar::CARDMOD.CardAmountLimit = 0;
  }

  // A void the processor did not approve waits under the header of batch 100 until the
  // failed card transactions are sent again; the header is made when there is none.
  void queueFailedVoid() {
    // Looks for the batch header with the nearest-entry seek used in cardPayment. This method
    // expects the return row to be in the CSAB buffer, as voidReturn leaves it.
    CLEAR(CSHA, -1);
    CSHA.BatchID = 100;
    bool found = false;
    if (SET(CSHA.KEYBATCHID, CSHA.KEYBATCHID)) found = NEXT(CSHEADBALIAS) && CSHA.BatchID == 100;
    clearError();
    if (!found) {
      CLEAR(CSHA);
      if (Access::get(CSHEADBALIAS).TryPrimeAutoInc() != Level::Benign) MESSAGE("PrimeAutoInc() Error on CSHeadBAlias");
      CSHA.BatchID = 100;
      CSHA.Date = TODAY();
      CSHA.Time = CLOCK();
      if (Access::get(CSHEADBALIAS).TryInsert() != Level::Benign) MESSAGE("Insert() Error on CSHeadBAlias");
    }
    // The row is tied to the header by the header's record id, not by the batch number 100.
    CSAB.HeaderID = CSHA.RecordID;
    CSAB.ReceiptID = 0;
    if (Access::get(CSAUTHB).TryUpdate() != Level::Benign)
      MESSAGE("CSAuthB Write Error" + std::to_string(ERRORCODE()) + "||" + CLIP(ERROR()));
    // Read by voidReturn straight afterwards to tell the user that the transaction will be sent
    // later.
    ++ar::CARDMOD.FailedReversals;
  }

  // A return given for a receipt that leaves the tag set without being voided is taken back:
  // the customer never keeps both the receipt and the money returned to the card.
  void releaseReturns() {
    // A copy is walked because voidReturn erases from returned_ during the loop.
    const std::set<Long> made = returned_;
    for (Long receipt : made) {
      // Still tagged means still waiting to be voided, so its return stays for now.
      if (tagged(receipt)) continue;
      readReceipt(receipt);
      if (ARR.ReceiptNumber == receipt && ARR.VoidID != 0) {
        returned_.erase(receipt);  // voided: the return stands
        continue;
      }
      readSystems();
      voidReturn(receipt);
    }
    ar::CARDMOD.CardAmountLimit = 0;
  }
  void cycleShow(int tab) {
    int& mode = tab == 1 ? Mode1 : Mode2;
    // Steps from 0 to 1 to 2 and back to 0. The reload comes last because it filters by the new
    // mode.
    mode = (mode + 1) % 3;
    Control& b = QuickWindow[tab == 1 ? "?DASSHOWTAG:1" : "?DASSHOWTAG:2"];
    b.text(modeText(mode));
    b.tip(modeText(mode));
    reload(tab);
  }
  // Moves the highlight to what was typed, in one of two ways depending on whether a header sort
  // is active. When nothing matches, the highlight stays where it was.
  void locate(int tab) {
    const ar::SortHeaderClass& sort = tab == 1 ? static_cast<const ar::SortHeaderClass&>(Sort1) : Sort2;
    Control& list = QuickWindow[tab == 1 ? "?BROWSE:1" : "?BROWSE:2"];
    if (!sort.SortList().empty()) {
      // A header sort: the locator searches its first column.
      const int column = sort.SortList().front().column;
      // Matches the beginning of the cell without regard to case: "smi" finds "Smith" but not
      // "Goldsmith". An empty locator matches the first row.
      const std::string wanted = UPPER(CLIP(tab == 1 ? Locator1.str() : Locator2.str()));
      for (int i = 1; i <= list.rowCount(); ++i) {
        if (UPPER(CLIP(LEFT(list.cellText(i, column)))).rfind(wanted, 0) == 0) {
          list.setSelected(i);
          break;
        }
      }
      DISPLAY();
      return;
    }
    // Without a header sort the rows are in customer order, so the first id not below the typed
    // one is the nearest: 120 among 100, 115 and 130 stops at 130. Text that is not a number
    // counts as 0.
    const Long wanted = std::atol(std::string(clipView(tab == 1 ? Locator1.str() : Locator2.str())).c_str());
    const int rows = tab == 1 ? RECORDS(Invoices) : RECORDS(Receipts);
    for (int i = 1; i <= rows; ++i) {
      const Long c = tab == 1 ? Invoices.entry(i).CustomerID : Receipts.entry(i).CustomerID;
      if (c >= wanted) {
        QuickWindow[tab == 1 ? "?BROWSE:1" : "?BROWSE:2"].setSelected(i);
        break;
      }
    }
    DISPLAY();
  }
  void sendTo(int tab) {
    // An empty list has nothing to send.
    if ((tab == 1 ? RECORDS(Invoices) : RECORDS(Receipts)) == 0) return;
    Control& list = QuickWindow[tab == 1 ? "?BROWSE:1" : "?BROWSE:2"];
    SendToBlock block;
    block.Kind = 2;
    block.List = &list;
    block.Title = "Automatic Invoice/Receipt Voiding";
    block.Module = ds_GetHModule();
    SendTo_Window(list, SendToMessage, block);
  }

  // ---- the posting hand-off -----------------------------------------------------------------
  void post(int tab) {
    const bool receipts = tab == 2;
    if (!userMay(receipts ? &USERFILE_Rec::PostARReceipts : &USERFILE_Rec::PostARInvoices,
                 receipts ? "post Accounts Receivable Receipts" : "post Accounts Receivable Invoices"))
      return;
    if (RECORDS(TAGQUE) == 0 || (receipts ? RECORDS(Receipts) : RECORDS(Invoices)) == 0) {
      BEEP(SOUND::SystemExclamation);
      MESSAGE(receipts ? "No receipts are tagged for voiding." : "No invoices are tagged for voiding.",
              receipts ? "No Tagged Receipts" : "No Tagged Invoices", ICON::Exclamation);
      return;
    }
    bool copy = false;
    ar::PostingSteps steps;
    // A receipt void backs up before its options are asked, an invoice void after.
    steps.backupFirst = receipts;
    steps.beforePosting = [&] {
      // Cleared first, so that leaving the options window without confirming cannot be mistaken
      // for an earlier go-ahead.
      VoidProceed = 0;
      if (receipts) GetReceiptBatchNumber();
      else GetBatchNumber2();
      if (VoidProceed != 1) return false;
      copy = VoidCopyToBatch == 1;
      // Carries the batch number for the copies into the run, or 0 when no copies are wanted.
      DECIMALVARIABLE = copy ? VoidBatchNumber : 0;
      return true;
    };
    steps.afterPosting = [&] {
      // The tags are dropped after the run. For receipts, untagAll also settles the card returns:
      // a receipt now voided keeps its return, while one the run did not void has it taken back.
      refresh();
      untagAll(tab);
    };
    const bool posted = ar::PostingGuard(receipts ? ar::PostingRunName::ReceiptVoids : ar::PostingRunName::InvoiceVoids,
                                         receipts ? PostRun::ReceiptVoids : PostRun::InvoiceVoids, steps);
    // A void run that did not post leaves no run code behind for the next posting to find.
    POSTTYPE = 0;
    // When copies were made, their batch window opens so the user can go on with them. The refresh
    // after it runs in every case past the checks, posted or not.
    if (posted && copy) openProcedure(receipts ? "BrowseARRecpt" : "BrowseARBatch");
    refresh();
  }

  CustomerNames Names;
  std::set<Long> returned_;  // receipts whose card return this window made
  Queue<InvoiceRow> Invoices;
  Queue<ReceiptRow> Receipts;
  QueueList<InvoiceRow> InvoiceList{Invoices,
                                    {
                                        ar::TagColumn(&InvoiceRow::TagStr),
                                        ar::Column(&InvoiceRow::CustomerID, "Cust ID", 30).right().pic("@n6").resize().named("ARI:CustomerID"),
                                        ar::Column(&InvoiceRow::Name, "Name", 110).resize().named("ARC:CustomerName"),
                                        ar::Column(&InvoiceRow::InvoiceNo, "Invoice #", 50).pic("@s10").resize().named("ARI:InvoiceNo"),
                                        ar::Column(&InvoiceRow::InvoiceDate, "Invoice Date", 45).pic("@d01b").resize().named("ARI:InvoiceDate"),
                                        ar::Column(&InvoiceRow::InvoiceID, "Ref #", 45).right().pic("@n10").resize().named("ARI:InvoiceID"),
                                        ar::Column(&InvoiceRow::Amount, "Amount", 60).right().pic("@n-19.2").resize().named("ARI:Amount"),
                                        ar::Column(&InvoiceRow::JobID, "Job ID", 45).resize().named("ARI:JobID"),
                                    }};
  QueueList<ReceiptRow> ReceiptList{Receipts,
                                    {
                                        ar::TagColumn(&ReceiptRow::TagStr),
                                        ar::Column(&ReceiptRow::CustomerID, "Cust ID", 30).right().pic("@n6").resize().named("ARR:CustomerID"),
                                        ar::Column(&ReceiptRow::Name, "Name", 110).resize().named("ARC:CustomerName"),
                                        ar::Column(&ReceiptRow::ReceiptDate, "Date", 45).pic("@d01b").resize().named("ARR:ReceiptDate"),
                                        ar::Column(&ReceiptRow::ReceiptNumber, "Ref #", 55).right().pic("@n13").resize().named("ARR:ReceiptNumber"),
                                        ar::Column(&ReceiptRow::Amount, "Amount", 60).right().pic("@n-19.2").resize().named("ARR:Amount"),
                                        ar::Column(&ReceiptRow::DepositRef, "Deposit Ref", 45).pic("@s8").resize().named("ARR:DepositRef"),
                                        ar::Column(&ReceiptRow::JobID, "Job ID", 45).resize().named("ARR:JobID"),
                                    }};
  Str<20> Locator1, Locator2;
  // Show mode of each tab, numbered as in modeText; both start by showing all rows.
  int Mode1 = 0, Mode2 = 0;
  ar::QueueSortHeader<InvoiceRow> Sort1;
  ar::QueueSortHeader<ReceiptRow> Sort2;
  Window QuickWindow{"P422$QUICKWINDOW", "Automatic Invoice/Receipt Voiding"};

  // Connects the window's events to the methods of VoidList, which holds the data. The accepted
  // handlers are registered at construction, while the lists and sort headers are set up in
  // Opened.
  struct ThisWindowClass : ProcedureWindow {
    VoidList& p;
    explicit ThisWindowClass(VoidList& proc) : ProcedureWindow(proc.QuickWindow, "BrowseInvoiceVoid"), p(proc) {
      accesses({ARINV, ARRCPT, ARCUST, USERFILE, NETUSER, SYSTEMS, CSAUTH, CSAUTHB, CSHEADBALIAS});
      helpTopic("html/AR_Invoice_Voiding.htm");
      autoEntry({"?LOCATOR:1", "?LOCATOR:2"});
      // The invoice tab's controls end in ":1", the receipt tab's in ":2".
      for (const int tab : {1, 2}) {
        // Builds the control name for a tab: "?DASTAG" with tab 2 gives "?DASTAG:2". The handlers
        // capture tab by value because the loop variable is gone by the time they run.
        auto id = [tab](const char* name) { return std::string(name) + ":" + std::to_string(tab); };
        onAccepted(id("?DASTAG"), [this, tab] { p.tagToggle(tab); });
        onAccepted(id("?DASTAGALL"), [this, tab] { p.tagAll(tab); });
        onAccepted(id("?DASUNTAGALL"), [this, tab] { p.untagAll(tab); });
        onAccepted(id("?DASREVTAG"), [this, tab] { p.reverseTags(tab); });
        onAccepted(id("?DASSHOWTAG"), [this, tab] { p.cycleShow(tab); });
        onAccepted(id("?POST"), [this, tab] { p.post(tab); });
        onAccepted(id("?SENDTO"), [this, tab] { p.sendTo(tab); });
        onAccepted(id("?LOCATOR"), [this, tab] { p.locate(tab); });
        // A row's own action is its tag (a click in the tag column tags it).
        rowOpens(id("?BROWSE"), id("?DASTAG"), false);
      }
      onAccepted("?HELP", [] { PRESSKEY(KEY::F1); });
      onAccepted("?CLOSE", [this] {
        // A caller that opened the window to select a record is told the request was cancelled,
        // because nothing is ever selected here.
        SetResponse(opened == SelectRecord ? RequestCancelled : RequestCompleted);
        return Level::Notify;
      });
    }
    Level SetUp() override {
      // The request is remembered for the Close button before the global one is reset, so that a
      // procedure opened later does not inherit it.
      opened = Request;
      GLOBALREQUEST = 0;
      // Runs before the lists are loaded, since they admit receipts by their void id: a copy set
      // back to 0 appears as voidable straight away.
      repairVoidIds();
      // The tag set is shared, so tags left over from elsewhere would otherwise show up here as
      // the user's own.
      FREE(TAGQUE);
      return Level::Benign;
    }
    void Opened() override {
      // The sort headers are bound before the first load, which already reapplies the sort.
      p.Sort1.Bind(p.Invoices, "?BROWSE:1");
      p.Sort2.Bind(p.Receipts, "?BROWSE:2");
      p.refresh();
      for (int tab : {1, 2}) {
        Control& b = p.QuickWindow[tab == 1 ? "?DASSHOWTAG:1" : "?DASSHOWTAG:2"];
        b.text("Show All");
        b.tip("Show All");
      }
      for (const char* list : {"?BROWSE:1", "?BROWSE:2"}) {
        p.QuickWindow[list].alert(KEY::Space);
        ar::alertTagClicks(p.QuickWindow[list]);
        AutoFit.AddList(list);
      }
    }
    // Tag clicks are tried first, then sort headers, then the space bar; what one of them takes
    // does not reach the base class. A tag click that is not a toggle is swallowed as well.
    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      for (int tab : {1, 2}) {
        const ar::TagClick click = ar::takeTagClick(p.QuickWindow, p.QuickWindow[tab == 1 ? "?BROWSE:1" : "?BROWSE:2"]);
        if (click == ar::TagClick::Toggle) p.tagToggle(tab);
        if (click != ar::TagClick::None) return Level::Notify;
      }
      if (p.Sort1.TakeEvents() || p.Sort2.TakeEvents()) {
        DISPLAY();
        return Level::Notify;
      }
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Space) {
        if (ev.field == p.QuickWindow.feq("?BROWSE:1")) p.tagToggle(1);
        else if (ev.field == p.QuickWindow.feq("?BROWSE:2")) p.tagToggle(2);
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }
    Level TakeNewSelection() override {
      if (FIELD() == p.QuickWindow.feq("?SHEET")) {
        // One tag set for both tabs: it never mixes invoice ids and receipt numbers.
        FREE(TAGQUE);
        p.refresh();
        p.releaseReturns();
      }
      return ProcedureWindow::TakeNewSelection();
    }
    Level Kill() override {
      // Closing the window untags everything, so a card return whose receipt was never voided is
      // taken back here. That has to happen before the base class ends the window.
      FREE(TAGQUE);
      p.releaseReturns();
      p.Sort1.Kill();
      p.Sort2.Kill();
      return ProcedureWindow::Kill();
    }
    Long opened = 0;
  } ThisWindow{*this};
};

}  // namespace

void BrowseInvoiceVoid() {
  // Each call builds a new window, so show modes, locators and the record of returns made start
  // afresh.
  VoidList l;
  l();
}

}  // namespace crv::ar
