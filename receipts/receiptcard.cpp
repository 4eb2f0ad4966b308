#include "receipts/receiptcard.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/giftlinekeys.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/ui/dialogs.h"

namespace crv::receipts {

namespace {

using ar::CARDMOD;
using posting::own;

constexpr UShort kReversalBatch = 100;
constexpr UShort kVoiceAuthBatch = 101;

db::File cards() { return posting::openedFileOf<CSAUTHB_Rec>(); }
db::File headers() { return posting::openedFileOf<CSHEADB_Rec>(); }
db::File lines() { return posting::openedFileOf<CSDETB_Rec>(); }

// Accounts, ids and user names compare by the one key rule: surrounding blanks and case aside.
using posting::key;
std::string failure(const std::string& text) { return text + std::to_string(ERRORCODE()) + "||" + std::string(CLIP(ERROR())); }

// The card request of a reversal (or voice authorisation) of a stored row; the kind by its
// card type.
void requestFor(const CSAUTHB_Rec& r, const char* tranCode) {
  GLO.CARDNUMBER = CLIP(decipherCardNumber(r.Date, r.Time, r.CardNumber.str()));
  GLO.REFNO = r.RefNo.str();
  GLO.AUTHCODE = r.AuthCode.str();
  CARDMOD.CardInvoiceNo = r.InvoiceNo.str();
  CARDMOD.CardSwipe = "";
  CARDMOD.CardExpMonth = "";
  CARDMOD.CardExpYear = "";
  DECIMALVARIABLE = Decimal(r.Amount);
  // The kind of card the payment was taken from ("Credit", "Debit", "PrePaid"); the card
  // type field holds the card's brand.
  std::string type = key(r.TranType.str());
  if (type != "CREDIT" && type != "DEBIT" && type != "PREPAID") type = key(r.CardType.str());
  if (type == "DEBIT") {
    ReportFilter = "Debit Card";
  } else if (type == "PREPAID") {
    ReportFilter = "Gift Card";
  } else {
    const CardExpiry exp = decipherCardExpiry(r.Date, r.Time, r.ExpDate.str());
    CARDMOD.CardExpYear = exp.year;
    CARDMOD.CardExpMonth = exp.month;
    ReportFilter = "Credit Card";
  }
  CARDMOD.CardTranCode = tranCode;
}

// Sends the request; true when approved. A card procedure that is not there approves nothing.
bool send(bool quiet) {
  CARDMOD.CardQuietMode = quiet ? 1 : 0;
  CARDMOD.CardAutoRetry = quiet ? 1 : 0;
  const bool ran = abc::callProcedure("ProcessCardTransaction");
  CARDMOD.CardQuietMode = 0;
  CARDMOD.CardAutoRetry = 0;
  const bool approved = ran && !CLIP(GLO.REFNO.str()).empty();
  GLO.CARDNUMBER = "";  // clear card data never outlives the call
  if (!approved) GLO.REFNO = "";
  return approved;
}

bool sendReversal(const CSAUTHB_Rec& r, bool quiet) {
  requestFor(r, Decimal(r.Amount) < Decimal(0) ? "VoidReturn" : "VoidSale");
  return send(quiet);
}

// The first header of the reversal queue, made when there is none; its record id, 0 when it
// could not be made (reported). Inside the caller's transaction.
Long reversalHolder() {
  CSHEADB_Rec& h = own<CSHEADB_Rec>();
  const db::File hf = headers();
  CLEAR(h, -1);
  h.BatchID = kReversalBatch;
  if (SET(h.KEYBATCHID, h.KEYBATCHID) && NEXT(hf) && h.BatchID == kReversalBatch) {
    clearError();
    return h.RecordID;
  }
  clearError();
  CLEAR(h);
  if (!db::primeAutoInc(hf)) {
    ui::MESSAGE("PrimeAutoInc() Error on CSHeadBAlias");
    return 0;
  }
  h.BatchID = kReversalBatch;
  h.Date = TODAY();
  h.Time = CLOCK();
  if (!ADD(hf)) {
    ui::MESSAGE("Insert() Error on CSHeadBAlias");
    return 0;
  }
  return h.RecordID;
}

bool findCardRow(Long recordId) {
  CSAUTHB_Rec& r = own<CSAUTHB_Rec>();
  CLEAR(r);
  r.RecordID = recordId;
  const bool found = GET(cards(), r.KEYRECORDID);
  clearError();
  return found;
}

// ---- claims on queue headers -------------------------------------------------------------------

long long stamp(Date d, Time t) { return static_cast<long long>(d) * 8640000LL + static_cast<long long>(t); }

// Claims a header of the reversal queue for this user when it is still there and nobody else
// holds a live claim on it.
bool claimHeader(Long recordId) {
  CSHEADB_Rec& h = own<CSHEADB_Rec>();
  const db::File hf = headers();
  db::Transaction t({hf});
  if (!t) return false;
  CLEAR(h);
  h.RecordID = recordId;
  bool mine = GET(hf, h.KEYRECORDID) && h.BatchID == kReversalBatch;
  if (mine && !h.TransitUserID.blank() && key(h.TransitUserID.str()) != key(USERID.str())) {
    const long long age = stamp(TODAY(), CLOCK()) - stamp(h.Date, h.Time);
    mine = age < 0 || age > kCardClaimMinutes * 6000LL;
  }
  if (mine) {
    h.TransitUserID = USERID.str();
    h.Date = TODAY();
    h.Time = CLOCK();
    mine = PUT(hf);
  }
  return mine && t.commit();
}

// Rows still under the header.
bool headerHoldsRows(Long recordId) {
  CSAUTHB_Rec& r = own<CSAUTHB_Rec>();
  cards();
  lines();
  CLEAR(r, -1);
  r.HeaderID = recordId;
  bool any = SET(r.KEYHEADERID, r.KEYHEADERID) && NEXT(cards()) && r.HeaderID == recordId;
  if (!any) {
    CSDETB_Rec& l = own<CSDETB_Rec>();
    CLEAR(l, -1);
    l.HeaderID = recordId;
    any = SET(l.KEYHEADERID, l.KEYHEADERID) && NEXT(lines()) && l.HeaderID == recordId;
  }
  clearError();
  return any;
}

// Ends this user's claim: a reversal header whose rows are all gone goes (rows added while it
// was claimed keep it), any other keeps its place with the claim lifted.
void releaseHeader(Long recordId, bool dropWhenEmpty) {
  CSHEADB_Rec& h = own<CSHEADB_Rec>();
  const db::File hf = headers();
  db::Transaction t({hf, cards(), lines()});
  if (!t) return;
  CLEAR(h);
  h.RecordID = recordId;
  if (GET(hf, h.KEYRECORDID) && key(h.TransitUserID.str()) == key(USERID.str())) {
    if (dropWhenEmpty && !headerHoldsRows(recordId)) {
      if (!DELETE(hf)) ui::MESSAGE(failure("CSHeadB Record Deletion01 Error"));
    } else {
      h.TransitUserID = "";
      PUT(hf);
    }
  }
  t.commit();
}

std::vector<std::int64_t> rowsOf(Long headerId) {
  std::vector<std::int64_t> out;
  CSAUTHB_Rec& r = own<CSAUTHB_Rec>();
  cards();
  CLEAR(r, -1);
  r.HeaderID = headerId;
  posting::rowsFrom(r, r.KEYHEADERID, [&] { return r.HeaderID == headerId; }, out);
  return out;
}

// A row sent while its header is claimed goes when approved.
void dropSent(std::int64_t pos, Long headerId, const char* what) {
  const db::File f = cards();
  if (GET(f, pos) && own<CSAUTHB_Rec>().HeaderID == headerId && !DELETE(f)) ui::MESSAGE(failure(what));
  clearError();
}

// The queued reversals of one claimed header; true when every one was approved.
bool resendHeader(Long headerId) {
  bool allSent = true;
  // Gift-card issues, reloads and refunds of a register sale.
  CSDETB_Rec& l = own<CSDETB_Rec>();
  std::vector<std::int64_t> giftLines;
  lines();
  CLEAR(l, -1);
  l.HeaderID = headerId;
  posting::rowsFrom(l, l.KEYHEADERID, [&] { return l.HeaderID == headerId; }, giftLines);
  for (std::int64_t pos : giftLines) {
    if (!GET(lines(), pos) || l.HeaderID != headerId) continue;
    const std::string item = key(l.ItemID.str());
    if (item != "**GCRELOAD**" && item != "**GCISSUE**" && item != "**GCREFUND**") continue;
    const std::string text = l.Text.str();
    const auto part = [&](std::size_t from, std::size_t len) { return from < text.size() ? text.substr(from, len) : std::string(); };
    GLO.CARDNUMBER = giftLineCardNumber(text);
    GLO.REFNO = part(16, 16);
    GLO.AUTHCODE = part(32, 16);
    CARDMOD.CardInvoiceNo = part(48, 16);
    DECIMALVARIABLE = Decimal(l.Amount);
    ReportFilter = "Gift Card";
    CARDMOD.CardTranCode = item == "**GCRELOAD**" ? "VoidReload" : item == "**GCISSUE**" ? "VoidIssue" : "VoidSale";
    const Decimal amount = l.Amount;
    if (send(true)) {
      if (GET(lines(), pos) && Decimal(l.Amount) == amount && !DELETE(lines()))
        ui::MESSAGE(failure("CSDetB Record Deletion02 Error"));
      clearError();
    } else {
      allSent = false;
    }
  }
  CSAUTHB_Rec& r = own<CSAUTHB_Rec>();
  for (std::int64_t pos : rowsOf(headerId)) {
    if (!GET(cards(), pos) || r.HeaderID != headerId) continue;
    const CSAUTHB_Rec row = r;
    requestFor(row, "VoidSale");
    if (send(true)) dropSent(pos, headerId, "CSAuthB Record Deletion Error");
    else allSent = false;
  }
  return allSent;
}

// A stored voice authorisation is claimed row by row (its header is a register sale whose
// fields are the sale's own): the row's memo, blank until the processor answers, holds who
// sends it and since when.
std::string claimText() {
  return "SENDING " + CLIP(USERID.str()) + " " + std::to_string(stamp(TODAY(), CLOCK()));
}
bool claimVoiceAuth(std::int64_t pos, Long headerId) {
  CSAUTHB_Rec& r = own<CSAUTHB_Rec>();
  const db::File cf = cards();
  db::Transaction t({cf});
  if (!t) return false;
  bool mine = GET(cf, pos) && r.HeaderID == headerId && key(r.TranCode.str()) == "<VOICEAUTH>";
  const std::string memo = CLIP(r.Memo.str());
  if (mine && !memo.empty()) {
    const std::size_t at = memo.rfind(' ');
    const long long since = memo.rfind("SENDING ", 0) == 0 && at != std::string::npos ? std::atoll(memo.c_str() + at + 1) : 0;
    const long long age = stamp(TODAY(), CLOCK()) - since;
    mine = age < 0 || age > kCardClaimMinutes * 6000LL;
  }
  if (mine) {
    r.Memo = claimText();
    mine = PUT(cf);
  }
  return mine && t.commit();
}

// The stored voice authorisations of a register sale; true when none is left unsent.
bool sendVoiceAuths(Long headerId) {
  bool allSent = true;
  CSAUTHB_Rec& r = own<CSAUTHB_Rec>();
  for (std::int64_t pos : rowsOf(headerId)) {
    if (!GET(cards(), pos) || r.HeaderID != headerId || key(r.TranCode.str()) != "<VOICEAUTH>") continue;
    if (!claimVoiceAuth(pos, headerId)) {
      allSent = false;
      continue;
    }
    const CSAUTHB_Rec row = r;
    requestFor(row, "VoiceAuth");
    ReportFilter = "Credit Card";
    const CardExpiry exp = decipherCardExpiry(row.Date, row.Time, row.ExpDate.str());
    CARDMOD.CardExpYear = exp.year;
    CARDMOD.CardExpMonth = exp.month;
    const bool approved = send(false);
    if (GET(cards(), pos) && r.HeaderID == headerId) {
      if (approved) {
        r.TranCode = "VoiceAuth";
        r.RefNo = GLO.REFNO.str();
        r.AuthCode = GLO.AUTHCODE.str();
        r.AVSResult = GLO.AVSRESULT.str();
        r.CVVResult = GLO.CVVRESULT.str();
        r.AcqRefData = GLO.AcqRefData.str().substr(0, 40);
        r.Memo = GLO.MEMO.str();
      } else {
        r.Memo = "";
        allSent = false;
      }
      if (!PUT(cards())) ui::MESSAGE(failure("CSAuthB Write Error"));
    }
    clearError();
  }
  return allSent;
}

// A register sale's header goes back to its register once it holds no stored voice
// authorisation (checked again as it moves).
void returnVoiceAuthHeader(Long headerId) {
  CSHEADB_Rec& h = own<CSHEADB_Rec>();
  const db::File hf = headers();
  db::Transaction t({hf, cards()});
  if (!t) return;
  bool pending = false;
  CSAUTHB_Rec& r = own<CSAUTHB_Rec>();
  for (std::int64_t pos : rowsOf(headerId))
    if (GET(cards(), pos) && key(r.TranCode.str()) == "<VOICEAUTH>") pending = true;
  CLEAR(h);
  h.RecordID = headerId;
  if (!pending && GET(hf, h.KEYRECORDID) && h.BatchID >= kVoiceAuthBatch) {
    h.BatchID = h.BatchID - 100;
    if (!PUT(hf)) return ui::MESSAGE(failure("CSHeadB Record Deletion02 Error")), void();
  }
  t.commit();
}

std::vector<Long> headersFrom(UShort batch, bool orAbove) {
  std::vector<Long> out;
  CSHEADB_Rec& h = own<CSHEADB_Rec>();
  const db::File hf = headers();
  CLEAR(h, -1);
  h.BatchID = batch;
  if (SET(h.KEYBATCHID, h.KEYBATCHID)) {
    while (NEXT(hf) && (orAbove ? h.BatchID >= batch : h.BatchID == batch)) out.push_back(h.RecordID);
  }
  clearError();
  return out;
}

}  // namespace

bool receiptCardPayment(Long receiptNumber) {
  if (receiptNumber == 0) return false;
  const db::File f(CSAUTHB);
  if (!db::isOpen(f)) OPEN(f);
  CLEAR(CSAB, -1);
  CSAB.ReceiptID = receiptNumber;
  const bool has = SET(CSAB.KEYRECEIPTID, CSAB.KEYRECEIPTID) && NEXT(f) && CSAB.ReceiptID == receiptNumber;
  clearError();
  if (!has) CLEAR(CSAB);
  return has;
}

bool chargeReceiptCard(Long receiptNumber, const Decimal& amount, Decimal& charged) {
  const db::File f(CSAUTHB);
  if (!db::isOpen(f)) OPEN(f);
  const std::string reference = std::to_string(static_cast<std::int32_t>(CLOCK()));
  CLEAR(CSAB);
  CSAB.ReceiptID = receiptNumber;
  CSAB.InvoiceNo = reference;
  GLOBALREQUEST = InsertRecord;
  GLOBALRESPONSE = RequestCancelled;
  DECIMALVARIABLE = amount;
  CARDMOD.CardAmountLimit = amount;
  CARDMOD.CardInvoiceNo = reference;
  CARDMOD.CardTranCode = "Sale";
  ReportFilter = "Credit Card";
  TEST = 99999;
  const bool ran = abc::openProcedure("UpdateCSAuthB");
  CARDMOD.CardAmountLimit = Decimal(0);
  GLO.CARDNUMBER = "";
  if (!ran || GLOBALRESPONSE != RequestCompleted) return false;
  // The form leaves the saved row in the buffer; what was charged is its amount.
  charged = CSAB.ReceiptID == receiptNumber ? Decimal(CSAB.Amount) : Decimal(DECIMALVARIABLE);
  ReportFilter = "Receipt";
  DECIMALVARIABLE = Decimal(receiptNumber);
  abc::callProcedure("PrintCreditCardReceipt");
  return true;
}

CardButton pressCardButton(bool havePayer, const char* noCustomer) {
  const Long receipt = ARRB.ReceiptNumber;
  if (receiptCardPayment(receipt)) {
    if (ui::MESSAGE("A card transaction has already been authorized|for this receipt. Are you sure you want to void|this "
                    "credit card transaction?",
                    "Confirm Void", ui::ICON::Question, "&Yes|&No") != 1)
      return CardButton::Nothing;
    reverseReceiptCard(receipt);
    ARRB.CheckNumber = "";
    return CardButton::Voided;
  }
  if (!havePayer) {
    ui::MESSAGE(noCustomer, "No Customer Entered", ui::ICON::Information);
    return CardButton::Nothing;
  }
  Decimal charged;
  if (!chargeReceiptCard(receipt, Decimal(ARRB.Amount), charged)) return CardButton::Nothing;
  ARRB.CheckNumber = "Card";
  ARRB.Amount = charged;
  return CardButton::Charged;
}

CardClose cardPaymentOnClose(bool takenHere) {
  if (!receiptCardPayment(ARRB.ReceiptNumber)) return CardClose::Go;
  if (!takenHere) return CardClose::SaveInstead;
  if (ui::MESSAGE("A card transaction has already been authorized|for this receipt. If you cancel this window, the "
                  "|transaction will be reversed.||Are you sure you want to cancel at this time?",
                  "Confirm Cancel", ui::ICON::Question, "&Yes|&No") != 1)
    return CardClose::Stay;
  reverseReceiptCard(ARRB.ReceiptNumber);
  return CardClose::Go;
}

void reverseReceiptCard(Long receiptNumber) {
  CARDMOD.FailedReversals = 0;
  if (!receiptCardPayment(receiptNumber)) return;
  const db::File f(CSAUTHB);
  if (key(CSAB.TranCode.str()) == "<VOICEAUTH>") {
    // Never sent: nothing to reverse.
    if (!DELETE(f)) ui::MESSAGE(failure("CSAuthB Delete Error"));
    clearError();
    return;
  }
  const CSAUTHB_Rec row = CSAB;
  if (sendReversal(row, false)) {
    CLEAR(CSAB);
    CSAB.RecordID = row.RecordID;
    if (GET(f, CSAB.KEYRECORDID) && !DELETE(f)) ui::MESSAGE(failure("CSAuthB Delete Error"));
    clearError();
    return;
  }
  // Not approved: queued for the hub's retry. The row was the receipt's alone until now, so
  // nothing else can have sent it.
  const db::File cf = cards();
  if (db::Transaction t({headers(), cf}); t) {
    const Long holder = reversalHolder();
    CSAUTHB_Rec& r = own<CSAUTHB_Rec>();
    CLEAR(r);
    r.RecordID = row.RecordID;
    bool ok = holder != 0 && GET(cf, r.KEYRECORDID);
    if (ok) {
      r.HeaderID = holder;
      r.ReceiptID = 0;
      ok = PUT(cf);
      if (!ok) ui::MESSAGE(failure("CSAuthB Write Error"));
    }
    if (ok) t.commit();
  } else {
    ui::MESSAGE(failure("CSAuthB Write Error"));
  }
  ++CARDMOD.FailedReversals;
  ui::MESSAGE("A card transaction was not successful and|will be processed automatically at a later time.");
}

Long queueReceiptCard(Long receiptNumber) {
  CSAUTHB_Rec& r = own<CSAUTHB_Rec>();
  const db::File cf = cards();
  headers();
  CLEAR(r, -1);
  r.ReceiptID = receiptNumber;
  const bool has = SET(r.KEYRECEIPTID, r.KEYRECEIPTID) && NEXT(cf) && r.ReceiptID == receiptNumber;
  clearError();
  if (!has || key(r.TranCode.str()) == "<VOICEAUTH>") return 0;
  const CSAUTHB_Rec row = r;
  const Long holder = reversalHolder();
  if (holder == 0) return -1;
  CLEAR(r);
  r.RecordID = row.RecordID;
  if (!GET(cf, r.KEYRECORDID)) return -1;
  r.HeaderID = holder;
  r.ReceiptID = 0;
  if (!PUT(cf)) {
    ui::MESSAGE(failure("CSAuthB Write Error"));
    return -1;
  }
  return row.RecordID;
}

bool sendQueuedReversal(Long cardRecordId) {
  if (!findCardRow(cardRecordId)) return false;
  const Long holder = own<CSAUTHB_Rec>().HeaderID;
  if (!claimHeader(holder)) return false;
  bool approved = false;
  if (findCardRow(cardRecordId) && own<CSAUTHB_Rec>().HeaderID == holder) {
    const CSAUTHB_Rec row = own<CSAUTHB_Rec>();
    approved = sendReversal(row, false);
    if (approved && findCardRow(cardRecordId) && !DELETE(cards())) ui::MESSAGE(failure("CSAuthB Delete Error"));
    clearError();
  }
  releaseHeader(holder, true);
  return approved;
}

void resendQueuedCardWork() {
  for (Long header : headersFrom(kReversalBatch, false)) {
    if (!claimHeader(header)) continue;
    resendHeader(header);
    releaseHeader(header, true);
  }
  for (Long header : headersFrom(kVoiceAuthBatch, true)) {
    if (sendVoiceAuths(header)) returnVoiceAuthHeader(header);
  }
}

void ResendQueuedCardWork() { resendQueuedCardWork(); }

}  // namespace crv::receipts
