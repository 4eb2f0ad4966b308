#pragma once
// How a job's phase prices its job cost: the billing method and rate of each cost type, the
// ledger rows of a cost code, the sign of a ledger row, the item price a quantity is billed at
// and the charge rate of an employee's time. One rule for every place that bills job cost: the
// automatic job billing run and the job-cost calculation of a draw request.
//
// The methods of a phase, per cost type: 0 not billed; 1 cost plus a percentage; 2 quantity at a
// rate; 3 cost plus quantity at a rate; 4 quantity at the item's price; 5 (labor and equipment
// only) quantity at the employee's or the equipment's charge rate. Every amount is exact and
// rounded to 2 places, half away from zero, as the Dec<> fields store it.
#include <optional>
#include <string>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/pr/premp.h"

namespace crv::jobcost {

// Cost types in the order of a phase's billing formula: L, M, S, E, G, B; -1 for any other.
int costTypeIndex(char type);
// The letter of a row's clipped cost type (' ' when blank).
char costTypeLetter(const std::string& costType);
// The rate and the method of a cost type on a phase (0 for an unknown type).
Decimal phaseRate(const JCPHASE_Rec& phase, int type);
Byte phaseMethod(const JCPHASE_Rec& phase, int type);
// The highest method each cost type knows (5 for labor and equipment, 4 for the others).
Byte highestMethod(int type);
// Puts methods out of range back to 0; true when any was.
bool resetInvalidMethods(JCPHASE_Rec& phase);
bool anyMethod(const JCPHASE_Rec& phase);

// Methods 1 to 3 from a cost, a quantity and the phase's rate; 0 for any other method.
Decimal markedUpAmount(Byte method, const Decimal& cost, const Decimal& quantity, const Decimal& rate);

// The cost-code part of a 14-character job cost code (the rest is the cost type and group). A
// company that never set its length keeps the whole code before the suffix.
int costCodeLength();
// Job id (10), cost code padded to 10, the type suffix (4): the subsidiary code the ledger keeps
// a job's rows of that cost code under.
std::string subsidiaryCode(const std::string& jobId, const std::string& costCode);

// Why the company's cost-code length cannot read a job's billing codes, or nothing when it reads
// every one. A code whose job cost row keeps its ledger rows under another key than the one the
// length builds, or whose cost type does not sit right after the first `costCodeLength()`
// characters, would match no ledger row: whatever bills or measures job cost by billing code
// refuses with this text rather than finding nothing to bill.
std::optional<std::string> billingCodeMisfit(const std::string& jobId);

// The signed cost and quantity of a ledger row: negated for a credit.
Decimal signedCost(const GLTRANS_Rec& t);
Decimal signedQuantity(const GLTRANS_Rec& t);

// The item a row's quantity is priced by: its own, or the cost code's item "*code".
std::string billedItem(const GLTRANS_Rec& t, const std::string& costCode);
// The item's price at a level; none without the item or its price row.
std::optional<Decimal> itemPrice(const std::string& item, Byte level);

// The employee's rate for a time row: overtime ("OT") and premium ("PT") rows fall back to the
// next lower rate the employee has; 0 when the employee has none.
Decimal chargeRate(const PREMP_Rec& employee, const std::string& description);

// How much of its contract a job has billed, in whole percent; 0 without a contract sum.
Long percentBilled(const Decimal& billed, const Decimal& contract);

}  // namespace crv::jobcost
