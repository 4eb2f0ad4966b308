#pragma once
// How automatic job billing prices one job-cost transaction, splits its amount into cost and
// markup, and words its invoice line. The builder, the billing preview and the benchmark all
// price through here.
//
// Every amount is kept in exact decimals and stored with 2 places, rounded half away from zero
// (the rule of every Dec<> field).
#include <map>
#include <optional>
#include <string>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/eq/eqheader.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvmisc/jobcostpricing.h"

namespace crv::billing {

// The phase's methods and rates, the ledger's subsidiary codes and the signs of its rows are the
// rules every job-cost billing shares.
using jobcost::anyMethod;
using jobcost::billingCodeMisfit;
using jobcost::costCodeLength;
using jobcost::costTypeIndex;
using jobcost::highestMethod;
using jobcost::phaseMethod;
using jobcost::phaseRate;
using jobcost::resetInvalidMethods;
using jobcost::signedCost;
using jobcost::signedQuantity;
using jobcost::subsidiaryCode;

// Rows of the suite's other modules a run looks up again and again, read once each.
class Lookups {
 public:
  const PREMP_Rec* employee(Long id);
  const EQHEADER_Rec* equipment(const std::string& id);
  // The item's price at a level; none without the item or its price row.
  std::optional<Decimal> itemPrice(const std::string& item, Byte level);

 private:
  std::map<Long, std::optional<PREMP_Rec>> employees_;
  std::map<std::string, std::optional<EQHEADER_Rec>> equipment_;
  std::map<std::pair<std::string, int>, std::optional<Decimal>> prices_;
};

// Raised by labor and equipment billed at charge rates; the markup line says so.
struct ChargeRateFlags {
  bool labor = false;
  bool equipment = false;
};

// The billing amount of a transaction by the method of its cost type on its phase (0: not
// billed). `code14` is the transaction's billing code, `priceLevel` the customer's.
Decimal priceTransaction(const GLTRANS_Rec& t, const JCPHASE_Rec& phase, const std::string& code14, Byte priceLevel,
                         Lookups& rows, ChargeRateFlags& flags);

// The amount the invoice line carries and what goes to the markup line.
struct Split {
  Decimal line;
  Decimal markup;
};
Split splitAmount(bool separateMarkup, char type, Byte method, const Decimal& billing, const Decimal& cost);

// The description of a transaction's own invoice line (up to 150 characters).
std::string lineDescription(const GLTRANS_Rec& t, const JCCOST_Rec* costRow, const std::string& apFormat,
                            const std::string& timeFormat, Lookups& rows);

// mm/dd/yy with leading zeros; blank for no date.
std::string shortDate(Date d);
// "$1,234.56" / "-$12.00": no leading blanks.
std::string money(const Decimal& d);

}  // namespace crv::billing
