// The pricing rules of job cost, shared by job billing and draw requests.
#include "platform/suite/crvmisc/jobcostpricing.h"

#include "platform/db/rows.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/pr/premp.h"

namespace crv::jobcost {

namespace {

// Gives a pointer into the record so that resetInvalidMethods can write the field and phaseMethod
// can read it through one mapping. It is null for an index outside 0 to 5, so a caller must test
// it or stay in that range.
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

// Only a clipped "D" is a debit; any other value, blank included, makes signedCost and
// signedQuantity negate.
bool debit(const GLTRANS_Rec& t) { return t.DebitCredit.clip() == "D"; }

}  // namespace

// The index must agree with the cases of methodField and phaseRate. Letters are case-sensitive,
// and misfits relies on -1 to tell that a character is no cost type.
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

char costTypeLetter(const std::string& costType) {
  return costType.empty() ? ' ' : costType[0];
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

Byte phaseMethod(const JCPHASE_Rec& p, int type) {
  // The const_cast only lets a const phase use methodField; nothing is written through the pointer
  // here.
  const Byte* m = methodField(const_cast<JCPHASE_Rec&>(p), type);
  return m ? *m : Byte(0);
}

Byte highestMethod(int type) { return type == 0 || type == 3 ? 5 : 4; }

bool resetInvalidMethods(JCPHASE_Rec& p) {
  bool changed = false;
  for (int t = 0; t < 6; ++t) {
    Byte* m = methodField(p, t);
    // The pointer needs no null test because t stays within 0 to 5. Method 5 on materials (t = 1)
    // exceeds 4 and is reset, while 5 on labor (t = 0) stays.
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

// With cost 200, quantity 8 and rate 15, method 1 gives 230.00, method 2 gives 120.00 and method 3
// gives 320.00. Rounding happens once, on the finished amount. Methods 4 and 5 give 0 here, as
// they take their price from an item or a charge rate.
Decimal markedUpAmount(Byte method, const Decimal& cost, const Decimal& quantity, const Decimal& rate) {
  switch (method) {
    case 1: return (cost + cost * rate / Decimal(100)).rounded(2);
    case 2: return (quantity * rate).rounded(2);
    case 3: return (quantity * rate + cost).rounded(2);
    default: return Decimal();
  }
}

int costCodeLength() {
  const int len = COSTCODELEN;
  // The limit of 10 keeps the code part within its 10 columns of the ledger key and leaves 4
  // characters for the suffix.
  return len > 0 && len <= 10 ? len : 10;
}

// With a length of 5, job "J100" and code "01500L001" give "J100" padded to 10, "01500" padded to
// 10, then "L001": always 24 characters.
std::string subsidiaryCode(const std::string& jobId, const std::string& costCode) {
  const auto len = static_cast<std::size_t>(costCodeLength());
  std::string code = costCode;
  // Padding to 14 lets the suffix be cut at any length up to 10, even from a short code.
  code.resize(14, ' ');
  std::string job = jobId.substr(0, 10);
  job.resize(10, ' ');
  std::string head = code.substr(0, len);
  while (!head.empty() && (head.back() == ' ' || head.back() == '\0')) head.pop_back();
  // Trailing blanks and NULs are gone by now, so the padding is blanks only and equal codes build
  // equal keys.
  head.resize(10, ' ');
  return job + head + code.substr(len, 4);
}

namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The stored code cannot be read with the length: its ledger key, when the job cost row keeps
// one, must be the key the length builds; without it the code's shape must fit.
bool misfits(const std::string& jobId, const std::string& code, const std::string& ledgerKey) {
  if (!ledgerKey.empty()) return trimmed(subsidiaryCode(jobId, code)) != ledgerKey;
  const auto len = static_cast<std::size_t>(costCodeLength());
  // A code no longer than the length has no cost type part, so there is nothing to contradict the
  // length.
  if (code.size() <= len) return false;
  const char type = code[len];
  // A blank type fits only when everything after it is blank too: "015  L" with a length of 3 is a
  // misfit.
  if (type == ' ') return code.find_first_not_of(' ', len) != std::string::npos;
  // With a length of 3, "01500L" has '0' where its type should be, which is no cost type, so it is
  // a misfit.
  return costTypeIndex(type) < 0;
}

}  // namespace

std::optional<std::string> billingCodeMisfit(const std::string& jobId) {
  // Also serves as the stop flag: once it is set the row test fails, so the first misfit is the
  // one reported.
  std::optional<std::string> found;
  (void)db::forEach(&JCBILLCODE_Rec::KEYJOBCODE, [&](JCBILLCODE_Rec& k) { k.JobID = jobId; },
                    [&](const JCBILLCODE_Rec& b) { return !found && b.JobID.clip() == jobId; },
                    [&](const JCBILLCODE_Rec& b) {
                      const std::string code = b.CostCode.clip();
                      // Stays empty when no job cost row matches or its key is blank; misfits then
                      // judges the code by its shape.
                      std::string ledgerKey;
                      JCCOST_Rec c;
                      if (db::first(c, &JCCOST_Rec::KEYJOBID,
                                    [&](JCCOST_Rec& k) {
                                      k.JobID = jobId;
                                      k.CostCode = code;
                                    },
                                    [&](const JCCOST_Rec& r) { return r.JobID.clip() == jobId && r.CostCode.clip() == code; }))
                        ledgerKey = trimmed(c.RecordID.clip());
                      if (!misfits(jobId, code, ledgerKey)) return;
                      const std::string len = std::to_string(costCodeLength());
                      found = "The cost code \"" + code + "\" of job " + jobId + " does not fit the cost code length of " + len +
                              " characters set for the company: its cost type must follow the first " + len +
                              " characters. Its costs cannot be matched to its billing phases until the company's cost code "
                              "length and the job's cost codes agree.";
                    });
  return found;
}

Decimal signedCost(const GLTRANS_Rec& t) {
  const Decimal a = t.Amount;
  return debit(t) ? a : -a;
}

Decimal signedQuantity(const GLTRANS_Rec& t) {
  const Decimal q = t.Quantity;
  return debit(t) ? q : -q;
}

std::string billedItem(const GLTRANS_Rec& t, const std::string& costCode) {
  return t.ItemID.blank() ? "*" + costCode : t.ItemID.clip();
}

std::optional<Decimal> itemPrice(const std::string& item, Byte level) {
  // The item itself must exist, so a price row without its item gives no price. Having no price is
  // kept apart from a price of 0.
  if (!db::exists(&INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; })) return std::nullopt;
  INPRICE_Rec p;
  if (!db::find(p, &INPRICE_Rec::KEYITEMLEVEL, [&](INPRICE_Rec& k) {
        k.ItemID = item;
        k.Level = level;
      }))
    return std::nullopt;
  return Decimal(p.Price);
}

Decimal chargeRate(const PREMP_Rec& e, const std::string& description) {
  const Decimal regular = e.RegularRate, overtime = e.OvertimeRate, premium = e.PremiumRate;
  // The marks are matched anywhere in the text and in capitals only; "OT" is tested first, so it
  // wins when both occur.
  if (description.find("OT") != std::string::npos) return !overtime.isZero() ? overtime : regular;
  // With premium 0, overtime 30 and regular 20, a "PT" row is charged at 30.
  if (description.find("PT") != std::string::npos) return !premium.isZero() ? premium : !overtime.isZero() ? overtime : regular;
  return regular;
}

Long percentBilled(const Decimal& billed, const Decimal& contract) {
  // The zero test comes first to avoid a division by zero. Billing 1500 on a contract of 1000
  // gives 150, as the result is not capped at 100.
  return contract.isZero() ? 0 : static_cast<Long>((billed * 100 / contract).rounded(0).toInt64());
}

}  // namespace crv::jobcost
