// The receipts hub's work on the tables that is not about its window: the repair of held
// invoices, the removal of a receipt with what hangs on it.
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/module.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui.h"
#include "receipts/browsearrecpt.h"
#include "receipts/receiptcard.h"
#include "receipts/updatearrecpt_apply.h"

namespace crv::receipts {

namespace {

using posting::own;
using ar::CustomerNameEntry;
using ar::MOD;
template <class Rec>
db::File fileOf() {
  return posting::openedFileOf<Rec>();
}

void tell(const std::string& action) { ui::MESSAGE(std::string(CLIP(ERROR())) + action); }

bool receiptExists(Long number) {
  ARRCPTB_Rec& r = own<ARRCPTB_Rec>();
  CLEAR(r);
  r.ReceiptNumber = number;
  const bool found = GET(fileOf<ARRCPTB_Rec>(), r.KEYRECEIPTNUMBER);
  clearError();
  return found;
}


}  // namespace

int freeOrphanedInvoices() {
  ARINV_Rec& i = own<ARINV_Rec>();
  const db::File f = fileOf<ARINV_Rec>();
  std::vector<std::int64_t> held;
  CLEAR(i, -1);
  i.PayStatusFlag = "O";
  if (SET(i.KEYPAYSTATUSFLAG, i.KEYPAYSTATUSFLAG)) {
    while (NEXT(f) && i.PayStatusFlag == "O") {
      if (i.CurrentReceipt != 0) held.push_back(POSITION(f));
    }
  }
  clearError();
  const bool tx = LOGOUT(5, f);
  int freed = 0;
  for (std::int64_t pos : held) {
    if (!GET(f, pos) || i.CurrentReceipt == 0 || receiptExists(i.CurrentReceipt)) continue;
    releaseInvoice(i);
    if (PUT(f)) ++freed;
    else tell(" Saving ARInv");
  }
  if (tx) COMMIT();
  else clearError();
  return freed;
}

bool removeReceipt(Long number, Long* queuedCard) {
  if (queuedCard) *queuedCard = 0;
  const db::File rf = fileOf<ARRCPTB_Rec>();
  const db::File inf = fileOf<ARINV_Rec>();
  const db::File lf = fileOf<ARINVREB_Rec>();
  const db::File imf = fileOf<IMAGES_Rec>();
  const db::File nf = fileOf<NOTES_Rec>();
  const db::File uf = fileOf<USERLOG_Rec>();
  const db::File cf = fileOf<ARCUST_Rec>();
  const db::File cardf = fileOf<CSAUTHB_Rec>();
  const db::File headf = fileOf<CSHEADB_Rec>();
  for (const db::File& f : {cardf, headf})
    if (!db::isOpen(f)) OPEN(f);
  if (!LOGOUT(5, rf, inf, lf, imf, nf, uf, cardf, headf)) {
    ROLLBACK();
    ui::MESSAGE("The receipt could not be deleted: the files are in use.|Please try again.", "Delete Receipt",
                ui::ICON::Exclamation);
    return false;
  }
  ARRCPTB_Rec& r = own<ARRCPTB_Rec>();
  CLEAR(r);
  r.ReceiptNumber = number;
  if (!GET(rf, r.KEYRECEIPTNUMBER) || !DELETE(rf)) {
    tell(" Deleting ARRcptB");
    ROLLBACK();
    return false;
  }
  const ARRCPTB_Rec gone = r;
  bool ok = true;
  // Its card payment leaves it for the queue of reversals with the delete, so a reversal is
  // owed the moment the receipt is gone, whatever happens to the program afterwards.
  const Long card = queueReceiptCard(number);
  if (card < 0) ok = false;
  else if (queuedCard) *queuedCard = card;
  // Its applications: each invoice it holds is released, the link goes.
  ARINVREB_Rec& l = own<ARINVREB_Rec>();
  std::vector<std::int64_t> links;
  CLEAR(l, -1);
  l.ReceiptNumber = number;
  if (SET(l.KEYRECEIPTNUMBER, l.KEYRECEIPTNUMBER)) {
    while (NEXT(lf) && l.ReceiptNumber == number) links.push_back(POSITION(lf));
  }
  clearError();
  ARINV_Rec& i = own<ARINV_Rec>();
  for (std::int64_t pos : links) {
    if (!GET(lf, pos)) continue;
    CLEAR(i);
    i.InvoiceID = l.InvoiceID;
    if (GET(inf, i.KEYINVOICEID) && i.CurrentReceipt == number) {
      releaseInvoice(i);
      if (!PUT(inf)) ok = (tell(" Saving ARInv Record"), false);
    }
    clearError();
    if (!DELETE(lf)) ok = (tell(" Deleting ARInvReB Record"), false);
  }
  // Attachments (their files go once the delete is committed) and notes.
  IMAGES_Rec& img = own<IMAGES_Rec>();
  std::vector<std::int64_t> images;
  CLEAR(img, -1);
  img.Type = "ARRcptB";
  img.NumericID = number;
  if (SET(img.KEYTYPENUMERICID, img.KEYTYPENUMERICID)) {
    while (NEXT(imf) && UPPER(img.Type.clip()) == "ARRCPTB" && img.NumericID == number) images.push_back(POSITION(imf));
  }
  clearError();
  for (std::int64_t pos : images) {
    if (!GET(imf, pos)) continue;
    deepAssign(IMG, img);  // the store works on the row in the thread's IMAGES buffer
    REMOVEIMAGEFILE();
    if (!DELETE(imf)) ok = (tell(" Deleting Images Record"), false);
  }
  NOTES_Rec& n = own<NOTES_Rec>();
  std::vector<std::int64_t> notes;
  const std::string id = std::to_string(number);
  CLEAR(n, -1);
  n.FileName = "ARRcptB";
  n.EntityID = id;
  if (SET(n.KEYENTITYID, n.KEYENTITYID)) {
    while (NEXT(nf) && UPPER(n.FileName.clip()) == "ARRCPTB" && n.EntityID.clip() == id) notes.push_back(POSITION(nf));
  }
  clearError();
  for (std::int64_t pos : notes) {
    if (GET(nf, pos) && !DELETE(nf)) ok = (tell(" Deleting Notes"), false);
  }
  if (GLO.LOGUSERACTIVITY == 2) {
    ARCUST_Rec& c = own<ARCUST_Rec>();
    CLEAR(c);
    c.CustomerID = gone.CustomerID;
    if (!GET(cf, c.KEYCUSTOMERID)) CLEAR(c);
    clearError();
    USERLOG_Rec& u = own<USERLOG_Rec>();
    CLEAR(u);
    u.UserID = USERID;
    u.Date = TODAY();
    u.Time = CLOCK();
    u.Area = "AR Receipts";
    u.Activity = "Deleted receipt from customer (" + std::to_string(gone.CustomerID) + ") " + c.CustomerName.clip() +
                 " for " + CLIP(LEFT(FORMAT(Decimal(gone.Amount), "@n$-18.2")));
    ADD(uf);
  }
  if (!ok) {
    ROLLBACK();
    SettleAttachmentFiles();
    return false;
  }
  if (!COMMIT()) {
    tell(" Deleting ARRcptB");
    ROLLBACK();
    SettleAttachmentFiles();
    return false;
  }
  SettleAttachmentFiles();
  return true;
}

std::string depositRefClash(Long self, const std::string& ref, const std::string& account) {
  const auto key = [](std::string_view s) { return UPPER(CLIP(LEFT(s))); };
  if (key(ref).empty()) return "";
  ARRCPTB_Rec& r = own<ARRCPTB_Rec>();
  const db::File f = fileOf<ARRCPTB_Rec>();
  SET(f);
  std::string clash;
  while (NEXT(f)) {
    if (r.ReceiptNumber == self || key(r.DepositRef.str()) != key(ref)) continue;
    if (key(r.GLAccount.str()) != key(account)) {
      clash = CLIP(LEFT(r.GLAccount.str()));
      break;
    }
  }
  clearError();
  return clash;
}

bool reserveReceipt() {
  ARRB.EnteredBy = USERID.str();
  abc::FileManager& receipts = Access::get(ARRCPTB);
  return receipts.PrimeAutoInc() == abc::Level::Benign && receipts.Insert() == abc::Level::Benign;
}

bool saveEnteredReceipt() {
  const ARRCPTB_Rec entered = ARRB;
  abc::FileManager& receipts = Access::get(ARRCPTB);
  CLEAR(ARRB);
  ARRB.ReceiptNumber = entered.ReceiptNumber;
  const bool there = receipts.TryFetch(ARRB.KEYRECEIPTNUMBER) == abc::Level::Benign;
  deepAssign(ARRB, entered);
  ARRB.EnteredBy = "";
  return there ? receipts.Update() == abc::Level::Benign : receipts.Insert() == abc::Level::Benign;
}

void dropReservedReceipt(Long receiptNumber) {
  ARRCPTB_Rec& r = own<ARRCPTB_Rec>();
  const db::File f = fileOf<ARRCPTB_Rec>();
  CLEAR(r);
  r.ReceiptNumber = receiptNumber;
  if (GET(f, r.KEYRECEIPTNUMBER) && !r.EnteredBy.blank()) DELETE(f);
  clearError();
}

}  // namespace crv::receipts
