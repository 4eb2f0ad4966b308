/*
 * Charges, voids and reverses the card payment of an unposted invoice. Requests reach the
 * separately loaded card procedures through global fields (GLO, CARDMOD, DECIMALVARIABLE,
 * ReportFilter), and the authorisation in hand sits in the shared buffer CSAB, so that buffer must
 * hold the right row before a reversal starts. A void or a cancelled form runs readInvoiceCard,
 * then reverseCardAuthorisation, which sends the reversal and deletes the row or moves it to the
 * retry batch. The button class locks the form's controls while a stored authorisation exists and
 * decides what closing the form does to it.
 */
#include "invoices/invoicecard.h"

#include <string>
#include <string_view>

#include "frame/cardrequest.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/companysettings.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using namespace crv::ui;
using namespace crv::abc;

namespace {

bool ensureOpen(const db::File& f) { return db::isOpen(f) || OPEN(f); }

// Reads the error of the last file operation, so it has to be called straight after the one that
// failed.
std::string failure(const std::string& what) { return what + std::to_string(ERRORCODE()) + "||" + ERROR(); }

// Whether a stored authorisation (unposted or posted) carries the reference.
bool referenceTaken(const std::string& reference) {
  db::Connection* c = db::connection();
  if (!c) return false;
  const db::Dialect& d = c->dialect();
  for (const char* table : {"CSAUTHB", "CSAUTH"}) {
    db::Statement st = c->prepare("SELECT COUNT(*) FROM " + d.quote(table) + " WHERE " + d.quote("InvoiceNo") + " = ?");
    if (!st) continue;
    st.bind({db::Param(reference)});
    // COUNT(*) answers one row even when nothing matches, so the value has to be tested as well as
    // the step.
    if (st.step() == db::Step::Row && st.int64(0) > 0) return true;
  }
  return false;
}

}  // namespace

// Blanks GLO.REFNO too, the field sendCardRequest judges approval by, so the result must be taken
// before this runs.
void wipeCardRequest() {
  GLO.CARDNUMBER = "";
  CARDMOD.CardSwipe = "";
  CARDMOD.CardExpMonth = "";
  CARDMOD.CardExpYear = "";
  GLO.REFNO = "";
  GLO.AUTHCODE = "";
}

// Blank stored data has nothing to decipher.
bool blankText(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The row's Date and Time go into deciphering both number and expiry, so they must stay as they
// were when the card was stored.
void loadCardRequest(const CSAUTHB_Rec& row, bool withExpiry) {
  if (blankText(row.CardNumber.str())) {
    GLO.CARDNUMBER = "";
  } else {
    std::string clear = decipherCardNumber(row.Date, row.Time, row.CardNumber.str());
    GLO.CARDNUMBER = clear;
    // Wipes the local clear copy only; the one in GLO.CARDNUMBER stays for the request until
    // wipeCardRequest.
    wipeCardText(clear);
  }
  GLO.REFNO = row.RefNo;
  GLO.AUTHCODE = row.AuthCode;
  GLO.AcqRefData = row.AcqRefData;
  CARDMOD.CardInvoiceNo = row.InvoiceNo;
  CARDMOD.CardSwipe = "";
  DECIMALVARIABLE = row.Amount;
  if (withExpiry && !blankText(row.ExpDate.str())) {
    const CardExpiry expiry = decipherCardExpiry(row.Date, row.Time, row.ExpDate.str());
    CARDMOD.CardExpYear = expiry.year;
    CARDMOD.CardExpMonth = expiry.month;
  } else {
    // Blanked rather than left alone, so the expiry of an earlier request cannot go out with this
    // card.
    CARDMOD.CardExpYear = "";
    CARDMOD.CardExpMonth = "";
  }
}

// Approval is judged only by GLO.REFNO being nonblank after the call. loadCardRequest puts the
// stored reference there beforehand, so a refusal shows only when the called procedure blanks it.
bool sendCardRequest(bool quiet) {
  auto* send = procedureEntry<void()>("ProcessCardTransaction");
  if (!send) {
    GLO.REFNO = "";
    return false;
  }
  CARDMOD.CardQuietMode = quiet ? 1 : 0;
  send();
  // Reset at once, so that the quiet mode of one request does not carry over to the next.
  CARDMOD.CardQuietMode = 0;
  return !GLO.REFNO.blank();
}

// Finds the first row by invoice in a local record, then fetches that row by RecordID into CSAB.
// Invoice 0 is refused before any read and leaves CSAB as it was.
bool readInvoiceCard(Long invoice) {
  if (invoice == 0) return false;
  CSAUTHB_Rec first;
  db::Read r = db::first(first, &CSAUTHB_Rec::KEYINVOICEID, [invoice](CSAUTHB_Rec& k) { k.InvoiceID = invoice; },
                         [invoice](const CSAUTHB_Rec& a) { return a.InvoiceID == invoice; });
  // The row current on the form's buffer, for a void to delete.
  if (r) r = db::fetch(CSAB, &CSAUTHB_Rec::KEYRECORDID, [&](CSAUTHB_Rec& k) { k.RecordID = first.RecordID; });
  if (r.failed()) MESSAGE(r.error + " Reading CSAuthB");
  if (!r) {
    // A miss or a failed read empties the buffer, so the authorisation of another invoice cannot
    // stay current and be reversed by mistake.
    CLEAR(CSAB);
    CSAB.InvoiceID = invoice;
  }
  return static_cast<bool>(r);
}

// Tries running numbers from 1 until one is free: with 1234-1 and 1234-2 stored, invoice 1234 gets
// 1234-3.
std::string newCardReference(Long invoice) {
  ensureOpen(CSAUTHB);
  ensureOpen(CSAUTH);
  const std::string base = std::to_string(invoice) + "-";
  for (int n = 1; n < 100000; ++n) {
    std::string reference = base + std::to_string(n);
    // References keep to 16 characters: 1234567890-99999 just fits. Later numbers are never
    // shorter, so the search ends here instead of skipping one.
    if (reference.size() > 16) break;
    if (!referenceTaken(reference)) return reference;
  }
  // An invoice id too long for a running number: the clock of the day makes it unlikely
  // to repeat, and the check still keeps it from a stored one.
  for (Long t = CLOCK();; ++t) {
    std::string reference = std::to_string(t);
    if (!referenceTaken(reference)) return reference;
  }
}

CardReversal sendCardReversal(bool quiet) {
  // A copy, because the request is built from it and its RecordID finds the row again after the
  // card procedure, which may have changed the shared buffer.
  const CSAUTHB_Rec row = CSAB;
  const std::string kind = row.TranType.clip();
  // A type other than these two, blank included, counts as credit, and only credit sends the
  // expiry.
  const bool credit = kind != "Debit" && kind != "PrePaid";
  loadCardRequest(row, credit);
  ReportFilter = kind == "Debit" ? "Debit Card" : kind == "PrePaid" ? "Gift Card" : "Credit Card";
  // A stored -25.00 was a return and goes out as VoidReturn; 25.00 goes out as VoidSale.
  CARDMOD.CardTranCode = Decimal(row.Amount) < Decimal(0) ? "VoidReturn" : "VoidSale";
  const bool approved = sendCardRequest(quiet);
  wipeCardRequest();
  const db::Read still = db::fetch(CSAB, &CSAUTHB_Rec::KEYRECORDID, [&](CSAUTHB_Rec& k) { k.RecordID = row.RecordID; });
  // Gone is answered even after an approval, so the caller neither deletes nor queues whatever the
  // buffer holds now.
  if (!still) {
    if (still.failed()) MESSAGE(still.error + " Reading CSAuthB");
    return CardReversal::Gone;
  }
  return approved ? CardReversal::Approved : CardReversal::NotApproved;
}

bool queueCardForRetry(Long record) {
  if (!ensureOpen(CSHEADBALIAS) || !ensureOpen(CSAUTHB)) return false;
  Long header = 0;
  CSHEADB_Rec retry;
  const db::Read held =
      db::first(retry, &CSHEADB_Rec::KEYBATCHID, [](CSHEADB_Rec& k) { k.BatchID = CardRetryBatch; },
                [](const CSHEADB_Rec& h) { return h.BatchID == CardRetryBatch; });
  if (held.failed()) {
    MESSAGE(held.error + " Reading CSHeadB");
    return false;
  }
  // One header serves the whole retry batch: an existing one is reused, and a new one is added
  // only when none is found.
  if (held) header = retry.RecordID;
  if (header == 0) {
    CLEAR(CSHA);
    CSHA.BatchID = CardRetryBatch;
    CSHA.Date = TODAY();
    CSHA.Time = CLOCK();
    if (!ADD(CSHEADBALIAS)) {
      MESSAGE("Insert() Error on CSHeadBAlias");
      return false;
    }
    header = CSHA.RecordID;
  }
  const db::Read r = db::fetch(CSAB, &CSAUTHB_Rec::KEYRECORDID, [record](CSAUTHB_Rec& k) { k.RecordID = record; });
  if (!r) {
    if (r.failed()) MESSAGE(r.error + " Reading CSAuthB");
    return false;
  }
  CSAB.HeaderID = header;
  // Detaches the row from its invoice: readInvoiceCard no longer finds it, and the form can take
  // another card.
  CSAB.InvoiceID = 0;
  if (!PUT(CSAUTHB)) {
    MESSAGE(failure("CSAuthB Write Error"));
    return false;
  }
  return true;
}

// Works on the row in CSAB, so readInvoiceCard must have succeeded first. The counter restarts
// here, which makes the answer 0 or 1.
int reverseCardAuthorisation() {
  CARDMOD.FailedReversals = 0;
  if (CSAB.TranCode.clip() == "<VoiceAuth>") {
    // Never sent: nothing to reverse. Its sale goes back to its register's batch.
    const Long header = CSAB.HeaderID;
    if (!DELETE(CSAUTHB)) MESSAGE(failure("CSAuthB Delete Error"));
    if (header != 0) {
      const db::Read r = db::update(&CSHEADB_Rec::KEYRECORDID, [header](CSHEADB_Rec& k) { k.RecordID = header; },
                                    [](CSHEADB_Rec& h) {
                                      // The sale's batch id was stored raised by 100: 107 goes
                                      // back to 7. An id of 100 or less is left unwritten, 100
                                      // being the retry batch itself.
                                      if (h.BatchID <= CardRetryBatch) return false;
                                      h.BatchID = h.BatchID - CardRetryBatch;
                                      return true;
                                    });
      if (r.failed() && r.code != 0) MESSAGE("CSHeadB Write Error" + std::to_string(r.code) + "||" + r.error);
    }
    return 0;
  }
  const Long record = CSAB.RecordID;
  switch (sendCardReversal(false)) {
    case CardReversal::Approved:
      if (!DELETE(CSAUTHB)) MESSAGE(failure("CSAuthB Delete Error"));
      break;
    case CardReversal::NotApproved:
      // Only a row that reached the retry batch is counted, since the message below promises a
      // later attempt.
      if (queueCardForRetry(record)) ++CARDMOD.FailedReversals;
      break;
    case CardReversal::Gone: break;
  }
  const int queued = CARDMOD.FailedReversals;
  if (queued > 0) MESSAGE("A card transaction was not successful and|will be processed automatically at a later time.");
  return queued;
}

// ---- the form's button

void InvoiceCardButton::lock(Window& w, bool on) {
  // The flag and caption only mirror the state; Pressed decides between charge and void by reading
  // the stored authorisation again.
  locked_ = on;
  w[layout_.button].text(on ? "&Void" : "Ca&rd");
  w[layout_.checkNo].disable(on);
  // A control the form does not have (yet) is passed over.
  for (const std::string& id : layout_.hidden)
    if (Control* c = w.find(id)) c->hide(on);
  for (const std::string& id : layout_.locked)
    if (Control* c = w.find(id)) c->disable(on);
}

void InvoiceCardButton::Opened(Window& w) {
  // A card found at opening was paid earlier, so Close will keep it rather than reverse it.
  takenHere_ = false;
  if (readInvoiceCard(ARIB.InvoiceID)) lock(w, true);
}

void InvoiceCardButton::NewInvoice(Window& w) {
  takenHere_ = false;
  if (locked_) lock(w, false);
}

void InvoiceCardButton::Pressed(Window& w, Long request, const Decimal& net, const Decimal& tax) {
  if (readInvoiceCard(ARIB.InvoiceID)) {
    if (MESSAGE("A card transaction has already been authorized|for this invoice. Are you sure you want to "
                "void|this credit card transaction?",
                "Confirm Void", ICON::Question, "&Yes|&No") != 1)
      return;
    // A queued row no longer carries this invoice, so the form is unlocked just as after an
    // approved reversal.
    reverseCardAuthorisation();
    ARIB.CheckNo = "";
    lock(w, false);
    DISPLAY();
    return;
  }
  if (net.isZero()) {
    MESSAGE(layout_.noAmount, "Unable to Process Credit Card", ICON::Information);
    return;
  }
  // Processor 1 stands when the settings are missing or cannot be read.
  Byte processor = 1;
  const db::Read settings = readCompanySettings();
  if (settings) processor = SYS.CreditCardSystem;
  else if (settings.failed()) MESSAGE(settings.error + " Reading Systems");
  const Long customer = ARIB.CustomerID;
  const std::string reference = newCardReference(ARIB.InvoiceID);
  CLEAR(CSAB);
  CSAB.InvoiceID = ARIB.InvoiceID;
  CSAB.InvoiceNo = reference;
  CARDMOD.CardInvoiceNo = reference;
  // Zeroed first, so a 1 left by an earlier procedure cannot pass for an approval.
  GLOBALRESPONSE = 0;
  GLOBALREQUEST = 1;
  if (processor == 2 && layout_.secondProcessor) {
    using Charge = void(std::string_view, Real, ULong, std::string_view, std::string_view, Real);
    if (auto* charge = procedureEntry<Charge>("ChargeItProProcess")) {
      charge("CreditSale", net.toDouble(), static_cast<ULong>(customer), ARIB.PurchaseOrderID.clip(),
             ARIB.InvoiceNo.clip(), tax.toDouble());
    } else {
      openProcedure("ChargeItProProcess");
    }
  } else {
    DECIMALVARIABLE = net;
    CARDMOD.CardAmountLimit = net;
    ReportFilter = "Credit Card";
    CARDMOD.CardTranCode = "Sale";
    TEST = 99999;
    openProcedure("UpdateCSAuthB");
  }
  // Only a response of 1 counts. The shared request fields are reset before the early return, so a
  // refused card leaves none of them set.
  const bool approved = GLOBALRESPONSE == 1;
  GLOBALREQUEST = 0;
  CARDMOD.CardAmountLimit = 0;
  TEST = customer;
  if (!approved) return;
  ARIB.CheckNo = "Card";
  lock(w, true);
  DISPLAY();
  ReportFilter = "Invoice";
  // The receipt procedure takes its input through the same globals: DECIMALVARIABLE now carries
  // the invoice id, not an amount.
  DECIMALVARIABLE = Decimal(ARIB.InvoiceID);
  openProcedure("PrintCreditCardReceipt");
  // Needed only for existing invoices, as Close offers the reversal for an inserted one anyway.
  if (request != InsertRecord) takenHere_ = true;
}

// Without a stored card the form may go. A card taken during this session is reversed after a
// confirmation, and refusing that keeps the form open.
InvoiceCardButton::Closing InvoiceCardButton::Close(Long originalRequest) {
  if (!readInvoiceCard(ARIB.InvoiceID)) return Closing::Go;
  if (originalRequest == InsertRecord || takenHere_) {
    if (MESSAGE("A card transaction has already been authorized|for this invoice. If you cancel this window, the "
                "|transaction will be reversed.||Are you sure you want to cancel at this time?",
                "Confirm Cancel", ICON::Question, "&Yes|&No") != 1)
      return Closing::Stay;
    reverseCardAuthorisation();
    ARIB.CheckNo = "";
    takenHere_ = false;
    return Closing::Go;
  }
  // Paid by card before the form opened: what is on the form is kept, as OK keeps it.
  return Closing::SaveInstead;
}

bool InvoiceCardButton::CloseStopped(bool saved, Long originalRequest) {
  // A form that only views the invoice never reaches the reversal.
  if (saved || originalRequest == ViewRecord) return false;
  switch (Close(originalRequest)) {
    case Closing::Stay: CYCLE(); return true;
    case Closing::SaveInstead:
      CYCLE();
      // Closing is replaced by a press of OK, so the invoice is saved along with its earlier
      // payment.
      POST(EVENT::Accepted, "?OK");
      return true;
    case Closing::Go: return false;
  }
  return false;
}

}  // namespace crv::ar
