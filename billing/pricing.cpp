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
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/pr/premp.h"

namespace crv::billing {

namespace {

std::string clipped(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
std::string leftJustified(std::string s) {
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  return s;
}
bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The equipment id of a use-log transaction: "Use Log (" id ")".
std::string equipmentOf(const std::string& description) {
  if (description.size() < 10) return {};
  const std::size_t close = description.find(')', 9);
  return clipped(description.substr(9, close == std::string::npos ? std::string::npos : close - 9));
}

std::string initialAndLast(const PREMP_Rec& e) {
  const std::string first = leftJustified(e.FirstName.clip());
  return std::string(first.empty() ? "" : first.substr(0, 1)) + ". " + e.LastName.clip();
}

}  // namespace

int costTypeIndex(char type) {
  switch (type) {
    case 'L': return 0;
    case 'M': return 1;
    case 'S': return 2;
    case 'E': return 3;
    case 'G': return 4;
    case 'B': return 5;
    default: return -1;
  }
}

Decimal phaseRate(const JCPHASE_Rec& p, int type) {
  switch (type) {
    case 0: return p.LaborMarkup;
    case 1: return p.MaterialMarkup;
    case 2: return p.SubcontractMarkup;
    case 3: return p.EquipmentMarkup;
    case 4: return p.GeneralMarkup;
    case 5: return p.BurdenMarkup;
    default: return Decimal();
  }
}

namespace {
Byte* methodField(JCPHASE_Rec& p, int type) {
  switch (type) {
    case 0: return &p.LaborFlag;
    case 1: return &p.MaterialFlag;
    case 2: return &p.SubcontractFlag;
    case 3: return &p.EquipmentFlag;
    case 4: return &p.GeneralFlag;
    case 5: return &p.BurdenFlag;
    default: return nullptr;
  }
}
}  // namespace

Byte phaseMethod(const JCPHASE_Rec& p, int type) {
  Byte* m = methodField(const_cast<JCPHASE_Rec&>(p), type);
  return m ? *m : Byte(0);
}

Byte highestMethod(int type) { return type == 0 || type == 3 ? 5 : 4; }

bool resetInvalidMethods(JCPHASE_Rec& p) {
  bool changed = false;
  for (int t = 0; t < 6; ++t) {
    Byte* m = methodField(p, t);
    if (*m > highestMethod(t)) {
      *m = 0;
      changed = true;
    }
  }
  return changed;
}

bool anyMethod(const JCPHASE_Rec& p) {
  for (int t = 0; t < 6; ++t)
    if (phaseMethod(p, t) > 0) return true;
  return false;
}

int costCodeLength() {
  // A company that never set its cost-code length keeps the whole code before the suffix.
  const int len = COSTCODELEN;
  return len > 0 && len <= 10 ? len : 10;
}

std::string subsidiaryCode(const std::string& jobId, const std::string& code14) {
  const auto len = static_cast<std::size_t>(costCodeLength());
  std::string code = code14;
  code.resize(14, ' ');
  std::string job = jobId.substr(0, 10);
  job.resize(10, ' ');
  std::string head = clipped(code.substr(0, len));
  head.resize(10, ' ');
  return job + head + code.substr(len, 4);
}

const PREMP_Rec* Lookups::employee(Long id) {
  auto it = employees_.find(id);
  if (it == employees_.end()) {
    PREMP_Rec e;
    const bool found = id != 0 && db::find(e, &PREMP_Rec::KEYEMPLOYEEID, [&](PREMP_Rec& k) { k.EmployeeID = static_cast<UShort>(id); });
    it = employees_.emplace(id, found ? std::optional<PREMP_Rec>(e) : std::nullopt).first;
  }
  return it->second ? &*it->second : nullptr;
}

const EQHEADER_Rec* Lookups::equipment(const std::string& id) {
  auto it = equipment_.find(id);
  if (it == equipment_.end()) {
    EQHEADER_Rec e;
    const bool found = !id.empty() && db::find(e, &EQHEADER_Rec::KEYEQUIPMENTID, [&](EQHEADER_Rec& k) { k.EquipmentID = id; });
    it = equipment_.emplace(id, found ? std::optional<EQHEADER_Rec>(e) : std::nullopt).first;
  }
  return it->second ? &*it->second : nullptr;
}

std::optional<Decimal> Lookups::itemPrice(const std::string& item, Byte level) {
  const auto key = std::make_pair(item, static_cast<int>(level));
  auto it = prices_.find(key);
  if (it == prices_.end()) {
    std::optional<Decimal> price;
    if (db::exists(&INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; })) {
      INPRICE_Rec p;
      if (db::find(p, &INPRICE_Rec::KEYITEMLEVEL, [&](INPRICE_Rec& k) {
            k.ItemID = item;
            k.Level = level;
          }))
        price = Decimal(p.Price);
    }
    it = prices_.emplace(key, price).first;
  }
  return it->second;
}

Decimal signedCost(const GLTRANS_Rec& t) {
  const Decimal a = t.Amount;
  return t.DebitCredit.clip() == "D" ? a : -a;
}
Decimal signedQuantity(const GLTRANS_Rec& t) {
  const Decimal q = t.Quantity;
  return t.DebitCredit.clip() == "D" ? q : -q;
}

Decimal priceTransaction(const GLTRANS_Rec& t, const JCPHASE_Rec& phase, const std::string& code14, Byte priceLevel,
                         Lookups& rows, ChargeRateFlags& flags) {
  const std::string typeText = t.CostType.clip();
  const int type = costTypeIndex(typeText.empty() ? ' ' : typeText[0]);
  if (type < 0) return Decimal();
  const Decimal rate = phaseRate(phase, type), cost = signedCost(t), qty = signedQuantity(t);
  Decimal amount;
  switch (phaseMethod(phase, type)) {
    case 1: amount = cost + cost * rate / Decimal(100); break;
    case 2: amount = qty * rate; break;
    case 3: amount = qty * rate + cost; break;
    case 4: {
      const std::string item = t.ItemID.blank() ? "*" + code14 : t.ItemID.clip();
      if (const auto price = rows.itemPrice(item, priceLevel == 0 ? Byte(1) : priceLevel)) amount = qty * *price;
      break;
    }
    case 5:
      if (type == 0) {
        flags.labor = true;
        amount = cost;
        if (const PREMP_Rec* e = rows.employee(t.EmployeeID)) {
          const Decimal regular = e->RegularRate, overtime = e->OvertimeRate, premium = e->PremiumRate;
          const std::string d = t.Description.clip();
          Decimal chosen;
          if (has(d, "OT")) chosen = !overtime.isZero() ? overtime : regular;
          else if (has(d, "PT")) chosen = !premium.isZero() ? premium : !overtime.isZero() ? overtime : regular;
          else chosen = regular;
          if (!chosen.isZero()) amount = Decimal(t.Quantity) * chosen;
        }
      } else if (type == 3) {
        flags.equipment = true;
        amount = cost;
        const std::string d = t.Description.clip();
        if (d.rfind("Use Log (", 0) == 0)
          if (const EQHEADER_Rec* e = rows.equipment(equipmentOf(d))) amount = Decimal(t.Quantity) * Decimal(e->ChargeRate);
      }
      break;
    default: break;
  }
  return amount.rounded(2);
}

Split splitAmount(bool separateMarkup, char type, Byte method, const Decimal& billing, const Decimal& cost) {
  if (!separateMarkup) return {billing, Decimal()};
  const bool whole = (type == 'L' && method == 5) || (type == 'E' && method == 5) || (type == 'M' && method == 4);
  if (whole) return {billing, Decimal()};
  return {cost, billing - cost};
}

std::string shortDate(Date d) { return d == 0 ? std::string() : FORMAT(static_cast<long>(d), "d01"); }

std::string money(const Decimal& d) { return leftJustified(FORMAT(d, "n$-20.2")); }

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
  return text.substr(0, 150);
}

}  // namespace crv::billing
