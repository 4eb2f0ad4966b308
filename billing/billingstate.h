#pragma once
// Module values the billing windows hand each other (one copy in the process, as the host's
// module globals are): the tagged jobs and limits of automatic job billing, the chosen
// customer of a job without one, and the date prepared of unit-price billing.
#include <string>
#include <vector>

#include "billing/billingwork.h"
#include "platform/runtime/types.h"

namespace crv::billing {

struct AutoJobState {
  std::vector<Long> tags;  // record ids of the tagged jobs, ascending
  AutoBillingLimits limits;
  std::string fromPeriodText;
  std::vector<CreatedBilling> created;
  Long customer = 0;  // SelectCustomer's answer
  bool stop = false;  // "&Skip this Job"
  std::string jobID;  // JobBillingDetail's job
};
inline AutoJobState AutoJob;

struct UnitPriceState {
  Date datePrepared = 0;
  bool nextPhase = false;
  UShort apBatch = 0;
  Long customer = 0;
};
inline UnitPriceState UnitPrice;

}  // namespace crv::billing
