// The completed amounts of a draw worked out from job cost.
#include <optional>
#include <set>
#include <string>

#include "draws/drawwork.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccod.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/jobcostpricing.h"

namespace crv::draws {

namespace {

// Holds what the lines of one run share: the job, the chosen method and the settings calculateDraw
// reads beforehand. calculate works out one phase row at a time, taking its cost rows from
// sourceRows and valuing them through rowPercent, their plain cost or markedUp. The job is kept by
// reference, so it must outlive this object.
struct Calculation {
  const JCHEADER_Rec& job;
  CalculationMethod how;
  // Stays 0 when no SYSTEMS row is found, and rowPercent then answers 0 for each cost row.
  Byte percentMethod = 0;
  // Stays 1 unless the customer is found with a price level other than 0.
  Byte priceLevel = 1;

  // The cost rows of a line of the original schedule: every cost type of every cost code
  // billed through it.
  void sourceRows(const JCPHASE_Rec& p, std::vector<JCCOST_Rec>& rows, std::vector<std::string>& codes) const {
    std::vector<JCBILLCODE_Rec> links;
    const Long record = p.RecordID;
    (void)db::collect(links, &JCBILLCODE_Rec::KEYJCPRECORD, [&](JCBILLCODE_Rec& k) { k.JCPRecordID = record; },
                      [&](const JCBILLCODE_Rec& b) { return b.JCPRecordID == record; });
    for (const JCBILLCODE_Rec& b : links) {
      // Clipped copies, since the walk compares clipped fields: padding must not make equal codes
      // look different and end the walk early.
      const std::string jobID = b.JobID.clip(), code = b.CostCode.clip();
      codes.push_back(b.CostCode.clip());
      (void)db::forEach(&JCCOST_Rec::KEYJOBCODETYPE,
                        [&](JCCOST_Rec& k) {
                          k.JobID = jobID;
                          k.CostCode = code;
                        },
                        [&](const JCCOST_Rec& c) { return c.JobID.clip() == jobID && c.CostCode.clip() == code; },
                        [&](const JCCOST_Rec& c) { rows.push_back(c); });
    }
  }

  // A percentage on the 0 to 100 scale. Method 2 with a cost of 50 on a base of 200 gives 25;
  // method 3 with 300 spent and 100 to go gives 75. The zero tests keep the divisions defined.
  // Nothing caps the result: a cost of 300 on a base of 200 gives 150.
  double rowPercent(const JCCOST_Rec& c) const {
    const Decimal cost = c.CostToDate;
    switch (percentMethod) {
      case 1: return c.PercentComplete;
      case 2: return cost.isZero() || Decimal(c.PercentBase).isZero() ? 0 : cost.toDouble() / Decimal(c.PercentBase).toDouble() * 100;
      case 3: {
        const Decimal whole = cost + Decimal(c.CostToComplete);
        return cost.isZero() || whole.isZero() ? 0 : cost.toDouble() / whole.toDouble() * 100;
      }
      default: return 0;
    }
  }

  // Why the company's cost-code length cannot read the job's billing codes; asked once, by
  // the first line that prices from the ledger.
  struct Misfit {
    std::string text;
  };
  // Three states: the outer optional is empty until the question is asked, the inner one is empty
  // when the codes can be read, and otherwise it holds the message. It is mutable because the
  // const ledgerRows fills it.
  mutable std::optional<std::optional<std::string>> misfit{};

  // The ledger's job-cost rows of a cost code. A length that cannot read the job's codes
  // would find none and price the line at nothing: the calculation is refused instead.
  std::vector<GLTRANS_Rec> ledgerRows(const std::string& costCode) const {
    if (!misfit) misfit = jobcost::billingCodeMisfit(job.JobID.clip());
    // Leaves calculate altogether; calculateDraw catches it and returns before its commit.
    if (*misfit) throw Misfit{**misfit};
    std::string key = jobcost::subsidiaryCode(job.JobID.clip(), costCode);
    // The code is kept in two shapes: sub as built, blanks included, to position on the key, and
    // key without trailing blanks, to compare with the clipped field.
    const std::string sub = key;
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::vector<GLTRANS_Rec> rows;
    (void)db::collect(rows, &GLTRANS_Rec::KEYSUBSIDIARYCODE, [&](GLTRANS_Rec& k) { k.SubsidiaryCode = sub; },
                      [&](const GLTRANS_Rec& g) { return g.SubsidiaryCode.clip() == key; });
    return rows;
  }

  // Each row is rounded to cents before it is added, so the order matters: two rows worth 10.004
  // each make 20.00, not 20.01. Rows whose item has no price add nothing.
  Decimal itemValue(const std::vector<GLTRANS_Rec>& rows, const std::string& costCode) const {
    Decimal total;
    for (const GLTRANS_Rec& g : rows)
      if (const auto price = jobcost::itemPrice(jobcost::billedItem(g, costCode), priceLevel))
        total += (jobcost::signedQuantity(g) * *price).rounded(2);
    return total;
  }

  // Like itemValue, but priced by the employee's charge rate for the row's description. Rows whose
  // employee is not found, or whose rate is zero, add nothing.
  Decimal rateValue(const std::vector<GLTRANS_Rec>& rows) const {
    Decimal total;
    for (const GLTRANS_Rec& g : rows) {
      PREMP_Rec e;
      const UShort id = static_cast<UShort>(g.EmployeeID);
      if (!db::find(e, &PREMP_Rec::KEYEMPLOYEEID, [&](PREMP_Rec& k) { k.EmployeeID = id; })) continue;
      const Decimal rate = jobcost::chargeRate(e, g.Description.clip());
      if (!rate.isZero()) total += (jobcost::signedQuantity(g) * rate).rounded(2);
    }
    return total;
  }

  // The marked-up value of the cost rows. A cost code's ledger rows count once, however many of
  // its cost types are priced from them.
  Decimal markedUp(const JCPHASE_Rec& p, const std::vector<JCCOST_Rec>& rows) const {
    Decimal total;
    // The flag belongs to the key: a cost code with types under both method 4 and method 5 is
    // counted once by item and once by rate.
    std::set<std::pair<std::string, int>> ledgerDone;
    for (const JCCOST_Rec& c : rows) {
      const int type = jobcost::costTypeIndex(jobcost::costTypeLetter(c.CostType.clip()));
      if (type < 0) continue;  // a row of no known cost type has no markup of its own
      const Byte flag = jobcost::phaseMethod(p, type);
      switch (flag) {
        case 1:
        case 2:
        case 3: total += jobcost::markedUpAmount(flag, c.CostToDate, c.UnitsToDate, jobcost::phaseRate(p, type)); break;
        case 4:
        case 5: {
          // This break leaves only the switch; the loop goes on with the next cost row.
          if (!ledgerDone.insert({c.CostCode.clip(), flag}).second) break;
          const std::vector<GLTRANS_Rec> ledger = ledgerRows(c.CostCode.clip());
          total += flag == 4 ? itemValue(ledger, c.CostCode.clip()) : rateValue(ledger);
          break;
        }
        default: break;
      }
    }
    return total;
  }

  // The line with its completed amount worked out; false when it stays as it is.
  bool calculate(JCPHASE_Rec& p) const {
    const Decimal contract = p.ContractAmount;
    // The percentages below divide by the contract amount, so a line without one is left alone.
    if (contract.isZero()) return false;
    const Decimal done = Decimal(p.PriorBilled) + Decimal(p.CurrentBilled);
    const bool changeOrder = !p.ChangeOrderID.blank();
    Decimal toDate;
    if (how == CalculationMethod::Percent) {
      // Remains 0 when the line has no cost rows, which under overrideLower brings the completed
      // amount down to zero.
      double percent = 0;
      if (!changeOrder) {
        std::vector<JCCOST_Rec> rows;
        std::vector<std::string> codes;
        sourceRows(p, rows, codes);
        Decimal weight, weighted;
        // An average weighted by estimate: 100 at 50% and 300 at 90% give 50 + 270 = 320 over 400,
        // so 80%.
        for (const JCCOST_Rec& c : rows) {
          weight += c.EstimatedCost;
          weighted += Decimal::fromDouble(Decimal(c.EstimatedCost).toDouble() * rowPercent(c) / 100, 2);
        }
        if (!rows.empty()) {
          if (weight.isZero()) return false;  // estimates summing to 0 give no average
          percent = weighted.toDouble() / weight.toDouble() * 100;
        }
      } else {
        const std::string order = p.ChangeOrderID.clip(), jobID = p.JobID.clip();
        std::vector<JCCOH_Rec> orders;
        (void)db::collect(orders, &JCCOH_Rec::KEYCHANGEORDERID, [&](JCCOH_Rec& k) { k.ChangeOrderID = order; },
                          [&](const JCCOH_Rec& c) { return c.ChangeOrderID.clip() == order; });
        int n = 0;
        double sum = 0;
        for (const JCCOH_Rec& co : orders) {
          // The lookup goes by change order ID alone, so orders of other jobs that carry the same
          // ID are dropped here.
          if (co.JobID.clip() != jobID) continue;
          const Long coid = co.COID;
          (void)db::forEach(&JCCOD_Rec::KEYCOID, [&](JCCOD_Rec& k) { k.COID = coid; },
                            [&](const JCCOD_Rec& d) { return d.COID == coid; },
                            [&](const JCCOD_Rec& d) {
                              JCCOST_Rec c;
                              const std::string dj = d.JobID.clip(), dc = d.CostCode.clip();
                              // The first cost row of the job and cost code speaks for the detail;
                              // a detail without one is not counted. The average is unweighted:
                              // 40% and 80% give 60% whatever the amounts.
                              if (db::first(c, &JCCOST_Rec::KEYJOBCODETYPE,
                                            [&](JCCOST_Rec& k) {
                                              k.JobID = dj;
                                              k.CostCode = dc;
                                            },
                                            [&](const JCCOST_Rec& r) { return r.JobID.clip() == dj && r.CostCode.clip() == dc; })) {
                                ++n;
                                sum += rowPercent(c);
                              }
                            });
        }
        if (n > 0) percent = sum / n;
      }
      const double current = done.toDouble() / contract.toDouble() * 100;
      // Written as a negated "greater", so an equal percentage also leaves the line untouched.
      if (!overrideLower && !(percent > current)) return false;
      toDate = Decimal::fromDouble(percent * contract.toDouble() / 100, 2);
    } else {
      Decimal amount;
      if (!changeOrder) {
        std::vector<JCCOST_Rec> rows;
        std::vector<std::string> codes;
        sourceRows(p, rows, codes);
        if (how == CalculationMethod::Actual)
          for (const JCCOST_Rec& c : rows) amount += c.CostToDate;
        else
          amount = markedUp(p, rows);
      }
      if (!overrideLower && !(amount > done)) return false;
      toDate = amount.rounded(2);
    }
    // Only the part beyond earlier draws is current: 3000 to date with 2000 billed before gives
    // 1000. With overrideLower it can turn negative.
    p.CurrentBilled = toDate - Decimal(p.PriorBilled);
    // Must follow the line above, as it reads the new CurrentBilled: 10% of 1000 billed plus 200
    // stored is 120.
    p.CurrentRetainage = Decimal::fromDouble(
        p.AIARetainage / 100 * (Decimal(p.CurrentBilled) + Decimal(p.CurrentStoredMaterial)).toDouble(), 2);
    return true;
  }
  // When set, a line may also be lowered; otherwise calculate only raises it.
  bool overrideLower = false;
};

}  // namespace

// A line of 0 means every phase of the job, any other value the one phase with that RecordID. All
// updates share one transaction, and each failure returns before the commit.
Outcome calculateDraw(const JCHEADER_Rec& job, CalculationMethod how, Long line, bool override) {
  Calculation calc{job, how};
  calc.overrideLower = override;
  SYSTEMS_Rec sys;
  if (db::first(sys, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; }))
    calc.percentMethod = sys.PercentCompleteMethod;
  // The price level of the job's customer (the second when it has one, as the form reads it).
  ARCUST_Rec cust;
  const Long customer = job.CustomerID2 != 0 ? job.CustomerID2 : job.CustomerID;
  if (db::find(cust, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customer; }) && cust.PriceLevel != 0)
    calc.priceLevel = cust.PriceLevel;
  db::Transaction t({JCPHASE});
  if (!t) return Outcome{false, ERROR() + " Starting the transaction"};
  std::vector<JCPHASE_Rec> phases;
  const std::string id = job.JobID.clip();
  if (const db::Read r = jobPhases(id, phases); r.failed()) return Outcome{false, r.error + " Reading JCPhase"};
  for (JCPHASE_Rec& p : phases) {
    if (line != 0 && p.RecordID != line) continue;
    try {
      if (!calc.calculate(p)) continue;
    } catch (const Calculation::Misfit& m) {
      return Outcome{false, m.text + "||No amounts have been calculated.", "Cost Code Length"};
    }
    // The row is found again by its RecordID and overwritten whole with the calculated copy, so p
    // has to carry every field as it was read.
    const db::Read r = db::update(&JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = p.RecordID; },
                                  [&](JCPHASE_Rec& row) {
                                    row = p;
                                    return true;
                                  });
    if (!r) return Outcome{false, (r.error.empty() ? ERROR() : r.error) + " Saving JCPhase"};
  }
  // Every line's amount due as the new figures say.
  if (Outcome o = refreshAmountsDue(id); !o) return o;
  // Committed last, so the billed amounts and the amounts due refreshed from them are stored
  // together.
  if (!t.commit()) return Outcome{false, ERROR() + " Committing"};
  return Outcome{};
}

}  // namespace crv::draws
