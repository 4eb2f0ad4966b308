/*
 * Shared helpers for posting runs: they open files, read the fiscal periods, find the period of a
 * date and word the reasons for a refusal. Functions that can fail return false; openAll adds its
 * own reason to the list, while loadPeriods leaves that to its caller.
 */
#include "platform/suite/crvmisc/postingkit.h"

#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/gl/glfiscal.h"

namespace crv::posting {

bool loadPeriods(std::vector<Period>& out) {
  out.clear();
  return !db::forAll(&GLFISCAL_Rec::KEYFISCALPERIOD, [&](const GLFISCAL_Rec& f) {
            out.push_back({f.FiscalPeriod, f.PeriodLabel.clip(), f.StartDate, f.EndDate, key(f.Status.str())});
          }).failed();
}

// With receipt period 5, a day in period 7 gives 7, and a day in period 4 gives 5. If the list
// lacks period 5, the result carries only the number, with no label or dates.
Period periodOfWork(const std::vector<Period>& periods, Date day, Short receiptPeriod) {
  const Period* today = periodOf(periods, day);
  if (today && today->number >= receiptPeriod) return *today;
  for (const Period& p : periods)
    if (p.number == receiptPeriod) return p;
  Period own;
  own.number = receiptPeriod;
  return own;
}

void addReason(std::vector<std::string>& reasons, std::string reason) {
  constexpr std::size_t kListed = 40;
  // The 41st reason becomes the closing line, which makes the size 41, so later ones match neither
  // branch and are dropped.
  if (reasons.size() < kListed) reasons.push_back(std::move(reason));
  else if (reasons.size() == kListed) reasons.push_back("... and more.");
}

std::string receiptName(Long number, UShort batch) {
  return "Receipt " + std::to_string(number) + " (batch " + std::to_string(batch) + ")";
}

std::string unpostedReceiptName(Long number) {
  ARRCPTB_Rec r;
  if (db::find(r, &ARRCPTB_Rec::KEYRECEIPTNUMBER, [number](ARRCPTB_Rec& k) { k.ReceiptNumber = number; }))
    return receiptName(number, r.BatchID);
  return "Receipt " + std::to_string(number);
}

std::string withError(const std::string& what) {
  const std::string why = ERROR();
  return what + (why.empty() ? std::string(".") : ": " + why + ".");
}

bool openAll(const std::vector<db::File>& files, std::vector<std::string>& reasons) {
  for (const db::File& f : files) {
    if (db::isOpen(f) || OPEN(f)) continue;
    addReason(reasons, withError(std::string("The ") + f.table().label + " file could not be opened"));
    return false;
  }
  return true;
}

const Period* periodOf(const std::vector<Period>& periods, Date d) {
  // Both end dates belong to the period. The result points into `periods` and is valid only while
  // that vector is unchanged.
  for (const Period& p : periods)
    if (p.start <= d && d <= p.end) return &p;
  return nullptr;
}

}  // namespace crv::posting
