// Pricing and wording of automatic job billing, one transaction at a time.
#include "billing/pricing.h"

#include <algorithm>

#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apdetail.h"
#include "platform/suite/crvdata/ap/apinv.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/eq/eqheader.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/pr/premp.h"

namespace crv::billing {

namespace {

// Strips zero characters as well as blanks from the end; text made of nothing else becomes empty.
std::string clipped(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
// Text of blanks alone has no first character to find, so its whole length is erased and the
// result is empty.
std::string leftJustified(std::string s) {
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return s;
}
bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The equipment id of a use-log transaction: "Use Log (" id ")".
std::string equipmentOf(const std::string& description) {
  // The opening words take nine characters, so the id starts at index 9: "Use Log (T-12)" gives
  // "T-12". Shorter text gives an empty id, and without a closing bracket the rest of the text is
  // taken. The opening words themselves are not checked here.
  if (description.size() < 10) return {};
  const std::size_t close = description.find(')', 9);
  return clipped(description.substr(9, close == std::string::npos ? std::string::npos : close - 9));
}

// Ann Lee becomes "A. Lee". Without a first name the dot stays, giving ". Lee".
std::string initialAndLast(const PREMP_Rec& e) {
  const std::string first = leftJustified(e.FirstName.clip());
  return std::string(first.empty() ? "" : first.substr(0, 1)) + ". " + e.LastName.clip();
}

}  // namespace

// A miss is remembered as well as a hit, so an unknown id is read once. The pointer leads into the
// cache, so it must not be kept longer than this object; null means no such employee.
const PREMP_Rec* Lookups::employee(Long id) {
  auto it = employees_.find(id);
  if (it == employees_.end()) {
    PREMP_Rec e;
    const bool found = id != 0 && db::find(e, &PREMP_Rec::KEYEMPLOYEEID, [&](PREMP_Rec& k) { k.EmployeeID = static_cast<UShort>(id); });
    it = employees_.emplace(id, found ? std::optional<PREMP_Rec>(e) : std::nullopt).first;
  }
  return it->second ? &*it->second : nullptr;
}

// Works as employee() does. An empty id, which equipmentOf returns for short text, is a miss
// without a read.
const EQHEADER_Rec* Lookups::equipment(const std::string& id) {
  auto it = equipment_.find(id);
  if (it == equipment_.end()) {
    EQHEADER_Rec e;
    const bool found = !id.empty() && db::find(e, &EQHEADER_Rec::KEYEQUIPMENTID, [&](EQHEADER_Rec& k) { k.EquipmentID = id; });
    it = equipment_.emplace(id, found ? std::optional<EQHEADER_Rec>(e) : std::nullopt).first;
  }
  return it->second ? &*it->second : nullptr;
}

// The level is part of the key, because one item can have a different price at each level.
std::optional<Decimal> Lookups::itemPrice(const std::string& item, Byte level) {
  const auto key = std::make_pair(item, static_cast<int>(level));
  auto it = prices_.find(key);
  if (it == prices_.end()) it = prices_.emplace(key, jobcost::itemPrice(item, level)).first;
  return it->second;
}

// The phase supplies a method and a rate for the transaction's cost type, and the method picks the
// formula. A cost type that is not recognised bills zero. The flags are set here but not cleared,
// so a caller can gather them over many transactions.
Decimal priceTransaction(const GLTRANS_Rec& t, const JCPHASE_Rec& phase, const std::string& code14, Byte priceLevel,
                         Lookups& rows, ChargeRateFlags& flags) {
  const int type = costTypeIndex(jobcost::costTypeLetter(t.CostType.clip()));
  if (type < 0) return Decimal();
  const Decimal rate = phaseRate(phase, type), cost = signedCost(t), qty = signedQuantity(t);
  const Byte method = phaseMethod(phase, type);
  Decimal amount;
  switch (method) {
    case 1:
    case 2:
    case 3: return jobcost::markedUpAmount(method, cost, qty, rate);
    case 4:
      // Level 0 is priced as level 1. Without a price the amount stays zero; with one, a quantity
      // of 4 at 12.50 gives 50.00.
      if (const auto price = rows.itemPrice(jobcost::billedItem(t, code14), priceLevel == 0 ? Byte(1) : priceLevel))
        amount = qty * *price;
      break;
    case 5:
      if (type == 0) {
        flags.labor = true;
        // Cost is the fallback when the employee is not found or the charge rate is zero.
        // Otherwise 8 hours at 65 bill 520, and a reversal of -8 bills -520.
        amount = cost;
        if (const PREMP_Rec* e = rows.employee(t.EmployeeID)) {
          const Decimal chosen = jobcost::chargeRate(*e, t.Description.clip());
          // A reversal takes back what its time billed: the signed quantity, as the cost is.
          if (!chosen.isZero()) amount = qty * chosen;
        }
      } else if (type == 3) {
        flags.equipment = true;
        amount = cost;
        const std::string d = t.Description.clip();
        // The prefix is checked first because equipmentOf would cut an id out of other text too.
        // Such entries, and unknown equipment, stay at cost.
        if (d.rfind("Use Log (", 0) == 0)
          if (const EQHEADER_Rec* e = rows.equipment(equipmentOf(d))) amount = qty * Decimal(e->ChargeRate);
      }
      break;
    default: break;
  }
  return amount.rounded(2);
}

// The two parts add up to the billing. With 115 billed on a cost of 100, the split is 100 and 15;
// for the listed type and method pairs it is 115 and 0. Billing below cost gives a negative
// markup.
Split splitAmount(bool separateMarkup, char type, Byte method, const Decimal& billing, const Decimal& cost) {
  if (!separateMarkup) return {billing, Decimal()};
  const bool whole = (type == 'L' && method == 5) || (type == 'E' && method == 5) || (type == 'M' && method == 4);
  if (whole) return {billing, Decimal()};
  return {cost, billing - cost};
}

// Date 0 means no date and gives empty text.
std::string shortDate(Date d) { return d == 0 ? std::string() : FORMAT(static_cast<long>(d), "d01"); }

std::string money(const Decimal& d) { return leftJustified(FORMAT(d, "n$-20.2")); }

// The journal decides the wording, and the format texts choose between variants for A/P and P/R.
// They are compared word for word, so they must match the stored settings exactly. costRow may be
// null.
std::string lineDescription(const GLTRANS_Rec& t, const JCCOST_Rec* costRow, const std::string& apFormat,
                            const std::string& timeFormat, Lookups& rows) {
  const std::string journal = t.JournalID.clip(), date = shortDate(t.TransDate), desc = t.Description.clip();
  std::string text;
  if (journal == "A/P") {
    if (t.VendorID != 0 || t.APInvoiceID != 0) {
      APINV_Rec inv;
      const Long invoiceId = t.APInvoiceID;
      if (!db::find(inv, &APINV_Rec::KEYINVOICEID, [&](APINV_Rec& k) { k.InvoiceID = invoiceId; })) {
        text = date + "; " + desc;
      } else {
        const std::string invDate = shortDate(inv.InvoiceDate);
        if (apFormat == "Default") {
          // The search starts at index 1, so a match leaves at least one character of text in
          // front to use.
          const std::size_t at = desc.find("Trade Invoice De", 1);
          text = at != std::string::npos && at > 0 ? desc.substr(0, at) + "; " + invDate : invDate;
          text += inv.VendorInvoiceNo.blank() ? std::string("; Invoice") : "; Inv# " + inv.VendorInvoiceNo.clip();
          if (!inv.Description.blank()) text += "; " + inv.Description.clip();
        } else if (apFormat == "Invoice Date, Detail Description") {
          APDETAIL_Rec d;
          const Long detail = t.APDetailID;
          text = invDate + "; " +
                 (db::find(d, &APDETAIL_Rec::KEYDETAILID, [&](APDETAIL_Rec& k) { k.DetailID = detail; }) ? d.Description.clip()
                                                                                                           : inv.Description.clip());
        }
      }
      // Added whether or not the invoice was found, and left out when the vendor is missing.
      APVENDOR_Rec v;
      const Long vendor = t.VendorID;
      if (db::find(v, &APVENDOR_Rec::KEYVENDORID, [&](APVENDOR_Rec& k) { k.VendorID = vendor; }))
        text += "; (" + std::to_string(vendor) + ") " + v.VendorName.clip();
    }
    if (clipped(text).empty()) text = desc;
  } else if (journal == "P/R") {
    const PREMP_Rec* e = rows.employee(t.EmployeeID);
    const std::string code = costRow ? "; " + costRow->Description.clip() : std::string("; ");
    std::string suffix;
    // The first mark found wins, so text holding both RH and OT reads as regular time.
    if (has(desc, "RH")) suffix = "; Regular Time";
    else if (has(desc, "OT")) suffix = "; Overtime";
    else if (has(desc, "PT")) suffix = "; Premium Time";
    if (timeFormat == "Default") text = date + (e ? "; " + initialAndLast(*e) : "") + code + suffix;
    else if (timeFormat == "Date, Employee Name, Reg/OT") text = date + (e ? "; " + initialAndLast(*e) : "") + suffix;
    else if (timeFormat == "Date, Job Title, Reg/OT")
      text = date + (e ? (e->JobTitle.blank() ? std::string("; Employee Time") : "; " + e->JobTitle.clip()) : "") + code + suffix;
  } else if (journal == "E/C") {
    const EQHEADER_Rec* q = rows.equipment(equipmentOf(desc));
    text = date + (q ? "; Equip: " + q->Description.clip() : std::string("; Equipment Usage"));
    if (const PREMP_Rec* e = rows.employee(t.EmployeeID)) text += "; Emp: " + initialAndLast(*e);
    if (clipped(text).empty()) text = desc;
  } else {
    text = date + "; " + desc;
  }
  // Cut to 150 characters, whichever branch made the text.
  return text.substr(0, 150);
}

}  // namespace crv::billing
