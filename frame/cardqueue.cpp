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

// The queue's tables as its transactions name them.
db::File cards() { return posting::table<CSAUTHB_Rec>(); }
db::File headers() { return posting::table<CSHEADB_Rec>(); }
db::File lines() { return posting::table<CSDETB_Rec>(); }

// Keys and ranges of the queue's rows (card rows and headers are numbered by RecordID, the
// rows under a header by HeaderID).
auto recordIs(Long id) {
  return [id](auto& k) { k.RecordID = id; };
}
auto headerIs(Long id) {
  return [id](auto& k) { k.HeaderID = id; };
}
auto underHeader(Long id) {
  return [id](const auto& r) { return r.HeaderID == id; };
}

// Accounts, ids and user names compare by the one key rule: surrounding blanks and case aside.
using posting::key;
std::string failure(const std::string& text) { return text + std::to_string(ERRORCODE()) + "||" + std::string(CLIP(ERROR())); }
// A read of the queue that failed is said; what it was for stays queued.
void tellUnread(const db::Read& r, const char* table) { ui::MESSAGE(std::string(CLIP(r.error)) + " Getting " + table); }
// A write that failed (a change given up on is no failure).
bool writeFailed(const db::Read& r) { return r.failed() && r.code != 0; }

// The card request of a reversal (or voice authorisation) of a stored row; the kind by its
// card type.
void requestFor(const CSAUTHB_Rec& r, const char* tranCode) {
  GLO.CARDNUMBER = CLIP(decipherCardNumber(r.Date, r.Time, r.CardNumber.str()));
  GLO.REFNO = r.RefNo.str();
  GLO.AUTHCODE = r.AuthCode.str();
  // The processor's own reference of the transaction: what the second processor voids.
  GLO.AcqRefData = r.AcqRefData.str();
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

// The card row of `recordId` into `row`; a read that failed is said.
bool findCardRow(Long recordId, CSAUTHB_Rec& row) {
  const db::Read r = db::find(row, &CSAUTHB_Rec::KEYRECORDID, recordIs(recordId));
  if (r.failed()) tellUnread(r, "CSAuthB");
  return static_cast<bool>(r);
}

// ---- claims on queue headers -------------------------------------------------------------------

long long stamp(Date d, Time t) { return static_cast<long long>(d) * 8640000LL + static_cast<long long>(t); }

// A claim made at `since` that its program has left behind (or one dated ahead of the clock).
bool claimLapsed(long long since) {
  const long long age = stamp(TODAY(), CLOCK()) - since;
  return age < 0 || age > kCardClaimMinutes * 6000LL;
}

// Claims a header of the reversal queue for this user when it is still there and nobody else
// holds a live claim on it.
bool claimHeader(Long recordId) {
  db::Transaction t({headers()});
  if (!t) return false;
  const db::Read claimed = db::update(&CSHEADB_Rec::KEYRECORDID, recordIs(recordId), [](CSHEADB_Rec& h) {
    if (h.BatchID != kCardReversalBatch) return false;
    if (!h.TransitUserID.blank() && key(h.TransitUserID.str()) != key(USERID.str()) && !claimLapsed(stamp(h.Date, h.Time)))
      return false;
    h.TransitUserID = USERID.str();
    h.Date = TODAY();
    h.Time = CLOCK();
    return true;
  });
  if (writeFailed(claimed)) ui::MESSAGE(failure("CSHeadB Write Error"));
  return claimed && t.commit();
}

// Rows still under the header (Found), none, or a read that failed.
db::Read headerHoldsRows(Long recordId) {
  CSAUTHB_Rec card;
  const db::Read cardRows = db::first(card, &CSAUTHB_Rec::KEYHEADERID, headerIs(recordId), underHeader(recordId));
  if (cardRows || cardRows.failed()) return cardRows;
  CSDETB_Rec line;
  return db::first(line, &CSDETB_Rec::KEYHEADERID, headerIs(recordId), underHeader(recordId));
}

// Ends this user's claim: a reversal header whose rows are all gone goes (rows added while it
// was claimed keep it), any other keeps its place with the claim lifted.
void releaseHeader(Long recordId, bool dropWhenEmpty) {
  db::Transaction t({headers(), cards(), lines()});
  if (!t) return;
  CSHEADB_Rec h;
  const db::Read found = db::find(h, &CSHEADB_Rec::KEYRECORDID, recordIs(recordId));
  if (found.failed()) return tellUnread(found, "CSHeadB");
  if (!found || key(h.TransitUserID.str()) != key(USERID.str())) return;
  const db::Read holds = dropWhenEmpty ? headerHoldsRows(recordId) : db::Read{db::Read::Outcome::Found, 0, {}};
  if (holds.failed()) return tellUnread(holds, "CSAuthB");
  if (!holds) {
    if (db::remove(&CSHEADB_Rec::KEYRECORDID, recordIs(recordId)).failed())
      return ui::MESSAGE(failure("CSHeadB Record Deletion01 Error")), void();
  } else if (db::update(&CSHEADB_Rec::KEYRECORDID, recordIs(recordId), [](CSHEADB_Rec& held) {
               held.TransitUserID = "";
               return true;
             }).failed()) {
    return ui::MESSAGE(failure("CSHeadB Write Error")), void();
  }
  t.commit();
}

// The card rows under a header, as they stand.
db::Read cardRowsOf(Long headerId, std::vector<CSAUTHB_Rec>& out) {
  return db::collect(out, &CSAUTHB_Rec::KEYHEADERID, headerIs(headerId), underHeader(headerId));
}

// A row sent while its header is claimed goes when approved, unless it has changed meanwhile
// (`still` says whether it is the row that was sent).
template <class Rec, class K, class Fill, class Still>
void dropSent(K Rec::*byKey, Fill fill, Still still, const char* what) {
  Rec row;
  const db::Read found = db::find(row, byKey, fill);
  if (found.failed() || (found && still(row) && db::remove(byKey, fill).failed())) ui::MESSAGE(failure(what));
}

// A queued reversal that cannot be sent stays queued, and the user hears of it each time
// the queue is sent, rather than never: it must be voided with the processor by hand.
void tellUnsendable(const std::string& what, const Decimal& amount) {
  ui::MESSAGE("A queued card reversal cannot be sent: it carries no reference of the|processor's transaction.||" + what +
                  "|Amount: " + amount.toString() + "||Void it with the card processor by hand.",
              "Card Reversal Not Sent", ui::ICON::Exclamation);
}

// The queued gift-card reversals of one claimed header (issues, reloads and refunds of a
// register sale); true when every one was approved.
bool resendGiftLines(Long headerId) {
  std::vector<CSDETB_Rec> giftLines;
  const db::Read read = db::collect(giftLines, &CSDETB_Rec::KEYHEADERID, headerIs(headerId), underHeader(headerId));
  if (read.failed()) return tellUnread(read, "CSDetB"), false;
  bool allSent = true;
  for (const CSDETB_Rec& l : giftLines) {
    const std::string item = key(l.ItemID.str());
    if (item != "**GCRELOAD**" && item != "**GCISSUE**" && item != "**GCREFUND**") continue;
    const std::string text = l.Text.str();
    const auto part = [&](std::size_t from, std::size_t len) { return from < text.size() ? text.substr(from, len) : std::string(); };
    GLO.CARDNUMBER = giftLineCardNumber(text);
    GLO.REFNO = part(16, 16);
    GLO.AUTHCODE = part(32, 16);
    CARDMOD.CardInvoiceNo = part(48, 16);
    GLO.AcqRefData = CLIP(part(80, 40));
    DECIMALVARIABLE = Decimal(l.Amount);
    ReportFilter = "Gift Card";
    CARDMOD.CardTranCode = item == "**GCRELOAD**" ? "VoidReload" : item == "**GCISSUE**" ? "VoidIssue" : "VoidSale";
    const Decimal amount = l.Amount;
    const int system = giftLineProcessor(l.ItemID.str());
    if (!reversalSendable(system)) {
      tellUnsendable(l.Description.clip(), amount);
      allSent = false;
      continue;
    }
    if (sendCardRequest(true, true, system)) {
      const Long detail = l.DetailID;
      dropSent(&CSDETB_Rec::KEYDETAILID, [detail](CSDETB_Rec& k) { k.DetailID = detail; },
               [amount](const CSDETB_Rec& now) { return Decimal(now.Amount) == amount; }, "CSDetB Record Deletion02 Error");
    } else {
      allSent = false;
    }
  }
  return allSent;
}

// The queued reversals of one claimed header; true when every one was approved.
bool resendHeader(Long headerId) {
  bool allSent = resendGiftLines(headerId);
  std::vector<CSAUTHB_Rec> rows;
  const db::Read read = cardRowsOf(headerId, rows);
  if (read.failed()) return tellUnread(read, "CSAuthB"), false;
  for (const CSAUTHB_Rec& queued : rows) {
    CSAUTHB_Rec row;
    if (!findCardRow(queued.RecordID, row) || row.HeaderID != headerId) continue;
    requestFor(row, "VoidSale");
    if (!reversalSendable(cardSystem())) {
      tellUnsendable("Card " + CLIP(row.CardType.str()), Decimal(row.Amount));
      allSent = false;
      continue;
    }
    if (sendCardRequest(true, true))
      dropSent(&CSAUTHB_Rec::KEYRECORDID, recordIs(row.RecordID), underHeader(headerId), "CSAuthB Record Deletion Error");
    else
      allSent = false;
  }
  return allSent;
}

// A stored voice authorisation is claimed row by row (its header is a register sale whose
// fields are the sale's own): the row's memo, blank until the processor answers, holds who
// sends it and since when.
std::string claimText() {
  return "SENDING " + CLIP(USERID.str()) + " " + std::to_string(stamp(TODAY(), CLOCK()));
}
// Claims the voice authorisation `recordId` still under `headerId`; the row as claimed in
// `claimed`.
bool claimVoiceAuth(Long recordId, Long headerId, CSAUTHB_Rec& claimed) {
  db::Transaction t({cards()});
  if (!t) return false;
  const db::Read written = db::update(&CSAUTHB_Rec::KEYRECORDID, recordIs(recordId), [&](CSAUTHB_Rec& r) {
    if (r.HeaderID != headerId || key(r.TranCode.str()) != "<VOICEAUTH>") return false;
    const std::string memo = CLIP(r.Memo.str());
    if (!memo.empty()) {
      const std::size_t at = memo.rfind(' ');
      const long long since = memo.rfind("SENDING ", 0) == 0 && at != std::string::npos ? std::atoll(memo.c_str() + at + 1) : 0;
      if (!claimLapsed(since)) return false;
    }
    r.Memo = claimText();
    claimed = r;
    return true;
  });
  if (writeFailed(written)) ui::MESSAGE(failure("CSAuthB Write Error"));
  return written && t.commit();
}

// The stored voice authorisations of a register sale; true when none is left unsent.
bool sendVoiceAuths(Long headerId) {
  std::vector<CSAUTHB_Rec> rows;
  const db::Read read = cardRowsOf(headerId, rows);
  if (read.failed()) return tellUnread(read, "CSAuthB"), false;
  bool allSent = true;
  for (const CSAUTHB_Rec& queued : rows) {
    if (key(queued.TranCode.str()) != "<VOICEAUTH>") continue;
    CSAUTHB_Rec row;
    if (!claimVoiceAuth(queued.RecordID, headerId, row)) {
      allSent = false;
      continue;
    }
    requestFor(row, "VoiceAuth");
    ReportFilter = "Credit Card";
    const CardExpiry exp = decipherCardExpiry(row.Date, row.Time, row.ExpDate.str());
    CARDMOD.CardExpYear = exp.year;
    CARDMOD.CardExpMonth = exp.month;
    const bool approved = sendCardRequest(false);
    if (!approved) allSent = false;
    const db::Read answered = db::update(&CSAUTHB_Rec::KEYRECORDID, recordIs(row.RecordID), [&](CSAUTHB_Rec& r) {
      if (r.HeaderID != headerId) return false;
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
      }
      return true;
    });
    if (writeFailed(answered)) ui::MESSAGE(failure("CSAuthB Write Error"));
  }
  return allSent;
}

// A register sale's header goes back to its register once it holds no stored voice
// authorisation (checked again as it moves).
void returnVoiceAuthHeader(Long headerId) {
  db::Transaction t({headers(), cards()});
  if (!t) return;
  bool pending = false;
  const db::Read read = db::forEach(&CSAUTHB_Rec::KEYHEADERID, headerIs(headerId), underHeader(headerId), [&](const CSAUTHB_Rec& r) {
    pending = key(r.TranCode.str()) == "<VOICEAUTH>";
    return !pending;
  });
  if (read.failed()) return tellUnread(read, "CSAuthB");
  if (pending) return;
  const db::Read moved = db::update(&CSHEADB_Rec::KEYRECORDID, recordIs(headerId), [](CSHEADB_Rec& h) {
    if (h.BatchID < kCardVoiceAuthBatch) return false;
    h.BatchID = h.BatchID - 100;
    return true;
  });
  if (writeFailed(moved)) return ui::MESSAGE(failure("CSHeadB Record Deletion02 Error")), void();
  t.commit();
}

// The headers of queue `batch` (and of the batches above it).
std::vector<Long> headersFrom(UShort batch, bool orAbove) {
  std::vector<Long> out;
  const db::Read read = db::forEach(
      &CSHEADB_Rec::KEYBATCHID, [batch](CSHEADB_Rec& k) { k.BatchID = batch; },
      [&](const CSHEADB_Rec& h) { return orAbove ? h.BatchID >= batch : h.BatchID == batch; },
      [&](const CSHEADB_Rec& h) { out.push_back(h.RecordID); });
  if (read.failed()) {
    tellUnread(read, "CSHeadB");
    out.clear();
  }
  return out;
}

}  // namespace

int cardSystem() {
  SYSTEMS_Rec s;
  if (!db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; })) return 0;
  return s.CreditCardSystem;
}

// A card procedure that is not there approves nothing.
int giftLineProcessor(const std::string& itemId) { return key(itemId) == "**GCREFUND**" ? 1 : cardSystem(); }

bool reversalSendable(int system) { return system != 2 || !CLIP(GLO.AcqRefData.str()).empty(); }

bool sendCardRequest(bool quiet, bool retry, int system) {
  bool ran = false;
  switch (system != 0 ? system : cardSystem()) {
    case 1:
      CARDMOD.CardQuietMode = quiet ? 1 : 0;
      CARDMOD.CardAutoRetry = retry ? 1 : 0;
      ran = abc::callProcedure("ProcessCardTransaction");
      CARDMOD.CardQuietMode = 0;
      CARDMOD.CardAutoRetry = 0;
      break;
    case 2:
      // The second processor voids by its own reference of the transaction, stored with the
      // row; without one nothing is sent, so nothing else can be voided in its place.
      if (CLIP(GLO.AcqRefData.str()).empty()) break;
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
  if (!approved) {
    // No result of an earlier call may read as this one's.
    GLO.REFNO = "";
    GLO.AUTHCODE = "";
    GLO.AcqRefData = "";
    GLO.AVSRESULT = "";
    GLO.CVVRESULT = "";
  }
  return approved;
}

bool sendCardReversal(const CSAUTHB_Rec& r, bool quiet) {
  requestFor(r, Decimal(r.Amount) < Decimal(0) ? "VoidReturn" : "VoidSale");
  return sendCardRequest(quiet, quiet);
}

// The first header of the reversal queue, made when there is none; its record id, 0 when it
// could not be made (reported). Inside the caller's transaction.
Long cardReversalHolder() {
  CSHEADB_Rec h;
  const db::Read found = db::first(h, &CSHEADB_Rec::KEYBATCHID, [](CSHEADB_Rec& k) { k.BatchID = kCardReversalBatch; },
                                   [](const CSHEADB_Rec& r) { return r.BatchID == kCardReversalBatch; });
  if (found) return h.RecordID;
  if (found.failed()) return tellUnread(found, "CSHeadB"), 0;
  CSHEADB_Rec holder;
  holder.BatchID = kCardReversalBatch;
  holder.Date = TODAY();
  holder.Time = CLOCK();
  if (db::add(holder).failed()) {
    ui::MESSAGE("Insert() Error on CSHeadBAlias");
    return 0;
  }
  return holder.RecordID;
}

bool sendQueuedCardReversal(Long cardRecordId) {
  CSAUTHB_Rec row;
  if (!findCardRow(cardRecordId, row)) return false;
  const Long holder = row.HeaderID;
  if (!claimHeader(holder)) return false;
  bool approved = false;
  if (findCardRow(cardRecordId, row) && row.HeaderID == holder) {
    approved = sendCardReversal(row, false);
    if (approved) dropSent(&CSAUTHB_Rec::KEYRECORDID, recordIs(cardRecordId), underHeader(holder), "CSAuthB Delete Error");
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
  if (read.failed()) return tellUnread(read, "CSAuthB"), -1;
  std::vector<Long> unowned;
  for (const CSAUTHB_Rec& r : rows) {
    if (r.ReceiptID == 0 || r.InvoiceID != 0 || r.PostedReceiptID != 0) continue;
    if (key(r.TranCode.str()) == "<VOICEAUTH>") continue;
    const db::Read owner = receiptOwns(r.ReceiptID);
    if (owner.failed()) return tellUnread(owner, "ARRcptB"), -1;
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
    if (writeFailed(moved)) return ui::MESSAGE(failure("CSAuthB Write Error")), -1;
    if (moved) ++queued;
  }
  if (!t.commit()) return ui::MESSAGE(failure("CSAuthB Write Error")), -1;
  return queued;
}
}  // namespace crv
