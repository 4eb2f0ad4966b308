#include "platform/suite/crvmisc/postingkit.h"

#include "platform/suite/crvdata/gl.h"

namespace crv::posting {

bool loadPeriods(std::vector<Period>& out) {
  out.clear();
  GLFISCAL_Rec& f = own<GLFISCAL_Rec>();
  const db::File ff = fileOf<GLFISCAL_Rec>();
  SET(f.KEYFISCALPERIOD);
  while (NEXT(ff)) out.push_back({f.FiscalPeriod, f.PeriodLabel.clip(), f.StartDate, f.EndDate, key(f.Status.str())});
  const bool ok = ERRORCODE() == Err::RecordNotAvailable;
  if (ok) clearError();
  return ok;
}

const Period* periodOf(const std::vector<Period>& periods, Date d) {
  for (const Period& p : periods)
    if (p.start <= d && d <= p.end) return &p;
  return nullptr;
}

}  // namespace crv::posting
