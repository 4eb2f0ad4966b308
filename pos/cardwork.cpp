#include "pos/cardwork.h"

#include <string>

#include "frame/cardqueue.h"
#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/giftlinekeys.h"
#include "platform/ui/dialogs.h"
#include "pos/salework.h"

namespace crv::pos {

namespace {

using ar::CARDMOD;

std::string part(const std::string& text, std::size_t from, std::size_t count) {
  if (text.size() < from) return {};
  return CLIP(text.substr(from - 1, count));
}

}  // namespace


bool reverseGiftLine(const CSDETB_Rec& line, bool quiet) {
  const std::string item = line.ItemID.clip();
  const std::string text = line.Text.str();
  std::string number = giftLineCardNumber(text);
  GLO.CARDNUMBER = number;
  wipeCardText(number);
  GLO.REFNO = part(text, 17, 16);
  GLO.AUTHCODE = part(text, 33, 16);
  CARDMOD.CardInvoiceNo = part(text, 49, 16);
  GLO.AcqRefData = part(text, 81, 40);
  DECIMALVARIABLE = Decimal(line.Amount);
  ReportFilter = "Gift Card";
  CARDMOD.CardTranCode = item == kGiftReload ? "VoidReload" : item == kGiftIssue ? "VoidIssue" : "VoidSale";
  return sendCardRequest(quiet);
}

bool reverseCardPayment(const CSAUTHB_Rec& r, bool quiet) {
  GLO.CARDNUMBER = CLIP(decipherCardNumber(r.Date, r.Time, r.CardNumber.str()));
  GLO.REFNO = r.RefNo.str();
  GLO.AUTHCODE = r.AuthCode.str();
  GLO.AcqRefData = r.AcqRefData.str();
  CARDMOD.CardInvoiceNo = r.InvoiceNo.str();
  DECIMALVARIABLE = Decimal(r.Amount);
  const std::string type = r.TranType.clip();
  if (type == "Debit") {
    ReportFilter = "Debit Card";
  } else if (type == "PrePaid") {
    ReportFilter = "Gift Card";
  } else {
    const CardExpiry e = decipherCardExpiry(r.Date, r.Time, r.ExpDate.str());
    CARDMOD.CardExpYear = e.year;
    CARDMOD.CardExpMonth = e.month;
    ReportFilter = "Credit Card";
  }
  CARDMOD.CardTranCode = Decimal(r.Amount) < Decimal(0) ? "VoidReturn" : "VoidSale";
  return sendCardRequest(quiet);
}

Long reversalHolder() {
  CSHEADB_Rec h;
  const db::Read found = db::first(
      h, &CSHEADB_Rec::KEYBATCHID, [](CSHEADB_Rec& k) { k.BatchID = kReversalBatch; },
      [](const CSHEADB_Rec& x) { return x.BatchID == kReversalBatch; });
  if (found) return h.RecordID;
  CLEAR(h);
  h.BatchID = kReversalBatch;
  h.Date = TODAY();
  h.Time = CLOCK();
  if (!db::add(h)) {
    ui::MESSAGE("Insert() Error on CSHeadBAlias");
    return 0;
  }
  return h.RecordID;
}

bool addGiftLine(Long saleId, const char* marker, const std::string& description, const Decimal& amount) {
  const bool refund = std::string(marker) == kGiftRefund;
  const std::string stamp = giftLineStamp(TODAY(), CLOCK());
  const auto pad = [](std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  };
  std::string text = stamp + pad(GLO.REFNO.clip(), 16) + pad(GLO.AUTHCODE.clip(), 16) + pad(CARDMOD.CardInvoiceNo.clip(), 16) +
                     pad(encipherGiftLineCard(stamp, GLO.CARDNUMBER.clip()), 16);
  if (!refund) text += GLO.AcqRefData.clip();
  const std::string number = GLO.CARDNUMBER.clip();
  CSDETB_Rec d;
  CLEAR(d);
  d.HeaderID = saleId;
  d.ItemID = marker;
  d.Description = description + (number.size() >= 4 ? number.substr(number.size() - 4) : number);
  d.Quantity = refund ? -1 : 1;
  d.Unit = "Each";
  d.UnitPrice = static_cast<double>(amount.abs().toDouble());
  d.Amount = refund ? -amount.abs() : amount;
  d.Text = text;
  GLO.CARDNUMBER = "";
  if (!db::add(d)) {
    ui::MESSAGE(std::string(CLIP(ERROR())) + " Inserting CSDetB");
    return false;
  }
  return true;
}

}  // namespace crv::pos
