#include "frame/cardqueue.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/giftlinekeys.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/suite/crvmisc/sessionmarks.h"
#include "platform/ui/dialogs.h"

namespace crv {

namespace {

using ar::CARDMOD;
using posting::own;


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
  bool mine = GET(hf, h.KEYRECORDID) && h.BatchID == kCardReversalBatch;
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
    if (sendCardRequest(true, true)) {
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
    if (sendCardRequest(true, true)) dropSent(pos, headerId, "CSAuthB Record Deletion Error");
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
    const bool approved = sendCardRequest(false);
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
  if (!pending && GET(hf, h.KEYRECORDID) && h.BatchID >= kCardVoiceAuthBatch) {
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

int cardSystem() {
  SYSTEMS_Rec s;
  if (!db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; })) return 0;
  return s.CreditCardSystem;
}

// A card procedure that is not there approves nothing.
bool sendCardRequest(bool quiet, bool retry) {
  bool ran = false;
  switch (cardSystem()) {
    case 1:
      CARDMOD.CardQuietMode = quiet ? 1 : 0;
      CARDMOD.CardAutoRetry = retry ? 1 : 0;
      ran = abc::callProcedure("ProcessCardTransaction");
      CARDMOD.CardQuietMode = 0;
      CARDMOD.CardAutoRetry = 0;
      break;
    case 2:
      ReportFilter = "GenericVoid";
      ran = abc::callProcedure("ProcessCardTransaction2");
      break;
    default:
      break;
  }
  const bool approved = ran && !CLIP(GLO.REFNO.str()).empty();
  GLO.CARDNUMBER = "";
  CARDMOD.CardExpMonth = "";
  CARDMOD.CardExpYear = "";
  if (!approved) GLO.REFNO = "";
  return approved;
}

bool sendCardReversal(const CSAUTHB_Rec& r, bool quiet) {
  requestFor(r, Decimal(r.Amount) < Decimal(0) ? "VoidReturn" : "VoidSale");
  return sendCardRequest(quiet, quiet);
}

// The first header of the reversal queue, made when there is none; its record id, 0 when it
// could not be made (reported). Inside the caller's transaction.
Long cardReversalHolder() {
  CSHEADB_Rec& h = own<CSHEADB_Rec>();
  const db::File hf = headers();
  CLEAR(h, -1);
  h.BatchID = kCardReversalBatch;
  if (SET(h.KEYBATCHID, h.KEYBATCHID) && NEXT(hf) && h.BatchID == kCardReversalBatch) {
    clearError();
    return h.RecordID;
  }
  clearError();
  CLEAR(h);
  if (!db::primeAutoInc(hf)) {
    ui::MESSAGE("PrimeAutoInc() Error on CSHeadBAlias");
    return 0;
  }
  h.BatchID = kCardReversalBatch;
  h.Date = TODAY();
  h.Time = CLOCK();
  if (!ADD(hf)) {
    ui::MESSAGE("Insert() Error on CSHeadBAlias");
    return 0;
  }
  return h.RecordID;
}

bool sendQueuedCardReversal(Long cardRecordId) {
  if (!findCardRow(cardRecordId)) return false;
  const Long holder = own<CSAUTHB_Rec>().HeaderID;
  if (!claimHeader(holder)) return false;
  bool approved = false;
  if (findCardRow(cardRecordId) && own<CSAUTHB_Rec>().HeaderID == holder) {
    const CSAUTHB_Rec row = own<CSAUTHB_Rec>();
    approved = sendCardReversal(row, false);
    if (approved && findCardRow(cardRecordId) && !DELETE(cards())) ui::MESSAGE(failure("CSAuthB Delete Error"));
    clearError();
  }
  releaseHeader(holder, true);
  return approved;
}

void resendQueuedCardWork() {
  for (Long header : headersFrom(kCardReversalBatch, false)) {
    if (!claimHeader(header)) continue;
    resendHeader(header);
    releaseHeader(header, true);
  }
  for (Long header : headersFrom(kCardVoiceAuthBatch, true)) {
    if (sendVoiceAuths(header)) returnVoiceAuthHeader(header);
  }
}

namespace {

// The receipt the row hangs on is saved, or still on the screen of a session that lives.
db::Read receiptOwns(Long receipt) {
  ARRCPTB_Rec r;
  const db::Read read = db::find(r, &ARRCPTB_Rec::KEYRECEIPTNUMBER, [&](ARRCPTB_Rec& k) { k.ReceiptNumber = receipt; });
  if (read.failed() || !read) return read;
  if (!r.EnteredBy.blank() && sessionGone(r.EnteredBy.str())) return db::Read{};
  return read;
}

}  // namespace

int queueUnownedCardApprovals() {
  std::vector<CSAUTHB_Rec> rows;
  const db::Read read = db::collect(rows, &CSAUTHB_Rec::KEYHEADERID, [](CSAUTHB_Rec& k) { k.HeaderID = 0; },
                                    [](const CSAUTHB_Rec& r) { return r.HeaderID == 0; });
  if (read.failed()) return ui::MESSAGE(std::string(CLIP(read.error)) + " Getting CSAuthB"), -1;
  std::vector<Long> unowned;
  for (const CSAUTHB_Rec& r : rows) {
    if (r.ReceiptID == 0 || r.InvoiceID != 0 || r.PostedReceiptID != 0) continue;
    if (key(r.TranCode.str()) == "<VOICEAUTH>") continue;
    const db::Read owner = receiptOwns(r.ReceiptID);
    if (owner.failed()) return ui::MESSAGE(std::string(CLIP(owner.error)) + " Getting ARRcptB"), -1;
    if (!owner) unowned.push_back(r.RecordID);
  }
  if (unowned.empty()) return 0;
  const db::File cf = cards();
  db::Transaction t({headers(), cf});
  if (!t) return ui::MESSAGE(failure("CSAuthB Write Error")), -1;
  const Long holder = cardReversalHolder();
  if (holder == 0) return -1;
  int queued = 0;
  for (Long id : unowned) {
    // Read again inside the transaction: a session that saved or queued the row meanwhile
    // keeps it.
    const db::Read moved = db::update(&CSAUTHB_Rec::KEYRECORDID, [&](CSAUTHB_Rec& k) { k.RecordID = id; },
                                      [&](CSAUTHB_Rec& r) {
                                        if (r.HeaderID != 0 || r.ReceiptID == 0) return false;
                                        const db::Read owner = receiptOwns(r.ReceiptID);
                                        if (owner.failed() || owner) return false;
                                        r.HeaderID = holder;
                                        r.ReceiptID = 0;
                                        return true;
                                      });
    if (moved.failed() && moved.code != 0) return ui::MESSAGE(failure("CSAuthB Write Error")), -1;
    if (moved) ++queued;
  }
  if (!t.commit()) return ui::MESSAGE(failure("CSAuthB Write Error")), -1;
  return queued;
}
}  // namespace crv
