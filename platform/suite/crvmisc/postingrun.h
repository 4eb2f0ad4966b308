#pragma once
// The frame every posting run stands in. A run opens its files and reserves them in the one
// transaction that checks and then writes, so what the checks passed is what is written and no
// other user's change slips in between; any refusal rolls everything back and the run answers
// with its reasons, one a line.
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/postingkit.h"

namespace crv::posting {

// Result: the run's answer, with at least `std::vector<std::string> reasons`.
template <class Result>
class PostingRun {
 protected:
  static constexpr int kWaitSeconds = 5;

  void refuse(std::string reason) { addReason(result_.reasons, std::move(reason)); }
  // `what` with the runtime's error text, as a reason; always false.
  bool failed(const std::string& what) {
    refuse(withError(what));
    return false;
  }

  // Opens the files and starts the run's transaction over them; false (nothing held, the
  // reason given) when they cannot be.
  bool reserve(const std::vector<db::File>& fs) {
    if (!openAll(fs, result_.reasons)) return false;
    if (!LOGOUT(kWaitSeconds, std::span<const db::File>(fs.data(), fs.size()))) {
      failed("The files could not be reserved for posting");
      ROLLBACK();
      return false;
    }
    return true;
  }

  // The company's settings (defaults for a company without any) and, when asked, its fiscal
  // periods.
  void loadSettings(bool withPeriods = true) {
    SYSTEMS_Rec& s = own<SYSTEMS_Rec>();
    CLEAR(s);
    if (!SET(s.KEYRECORDID) || !NEXT(fileOf<SYSTEMS_Rec>())) CLEAR(s);
    sys_ = s;
    if (withPeriods && !loadPeriods(periods_)) failed("The fiscal periods could not be read");
    clearError();
  }

  // After the checks: true when the run may write; otherwise the transaction is rolled back.
  bool passed() {
    if (result_.reasons.empty()) return true;
    ROLLBACK();
    return false;
  }

  // Whether the ledger has the account; each account is looked up once a run.
  bool accountKnown(const std::string& account) {
    const std::string k = key(account);
    if (k.empty()) return false;
    if (auto it = accounts_.find(k); it != accounts_.end()) return it->second;
    GLMASTER_Rec& m = own<GLMASTER_Rec>();
    CLEAR(m);
    m.Account = account;
    return accounts_[k] = GET(fileOf<GLMASTER_Rec>(), m.KEYACCOUNT);
  }

  Result result_;
  SYSTEMS_Rec sys_;
  std::vector<Period> periods_;

 private:
  std::map<std::string, bool> accounts_;
};

}  // namespace crv::posting
