// The print figures of a draw application and its history row.
#include <algorithm>
#include <set>
#include <vector>

#include "draws/drawprint.h"
#include "draws/drawwork.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbilldet.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::draws {

// The print lines and the figures summed from them are shared by the whole process.
// buildDrawFigures and reprintFigures both begin with startPrint and then fill the two, so a
// second call replaces the print of the first.
Queue<PhaseLine> PhaseQueue;
PrintFigures PRINT;

namespace {

// a as a percentage of b with 2 decimals: 250 of 1000 gives 25.00. A zero b gives 0, so an empty
// schedule or a line without a contract amount needs no test in the callers.
Decimal percentOf(const Decimal& a, const Decimal& b) {
  return b.isZero() ? Decimal(0) : Decimal::fromDouble(a.toDouble() / b.toDouble() * 100, 2);
}

std::string clipped(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Turns a phase into a print line without reading anything else. buildDrawFigures passes the phase
// as stored, reprintFigures a copy that carries the recorded figures, so whatever is derived here
// has to come from p alone. The original contract and change order amounts are filled only when
// the job prints them as columns.
PhaseLine lineOf(const JCPHASE_Rec& p, bool coColumns) {
  PhaseLine l;
  l.Description = p.Description.clip();
  l.ContractUnits = p.EstimatedQuantity;
  const Decimal qty = p.EstimatedQuantity;
  // A phase without a quantity has no unit price: the division is skipped and the unit texts stay
  // as the new line has them.
  if (!qty.isZero()) {
    l.ContractUnitPrice = Decimal(p.ContractAmount) / qty;
    l.ContractUnitName = '/' + p.UnitName.clip();
    // The picture pads the price on the left, so the leading blanks go before the unit is joined
    // on. A contract amount of 1000 over 40 units named EA gives "25.00/EA".
    std::string price = FORMAT(Decimal(l.ContractUnitPrice), "n-15.2");
    price.erase(0, price.find_first_not_of(' '));
    l.ContractUnitString = clipped(price) + l.ContractUnitName.clip();
  }
  l.ContractAmount = p.ContractAmount;
  if (coColumns) {
    l.OriginalContract = p.OriginalContractAmount;
    l.ChangeOrders = p.ChangeOrderAmount;
  }
  l.PriorUnits = p.PriorQuantity;
  l.PriorBilled = p.PriorBilled;
  l.CurrentUnits = p.CurrentQuantity;
  l.CurrentBilled = p.CurrentBilled;
  l.CurrentStoredMaterial = p.CurrentStoredMaterial;
  l.AIARetainage = p.AIARetainage;
  l.ChangeOrderID = p.ChangeOrderID;
  l.PriorRetainage = p.PriorRetainage;
  l.CurrentRetainage = p.CurrentRetainage;
  l.PhaseNumber = static_cast<UShort>(p.PhaseNumber);
  // 1 puts the line in the original schedule, 2 among the change orders. sumPrintFigures sorts on
  // this value and picks the set of totals by it.
  l.CO = p.COID != 0 ? 2 : 1;
  l.PriorStoredMaterial = p.PriorStoredMaterial;
  l.PreviousBillings = p.PriorAmountDue;
  // Both callers replace this stored amount after lineOf returns: buildDrawFigures with
  // amountDue(p), reprintFigures with a figure from the detail row.
  l.AmountDue = p.CurrentAmountDue;
  l.SortID = p.SortID;
  l.RecordID = static_cast<ULong>(p.RecordID);
  l.TextFlag = p.TextFlag;
  return l;
}

// Builds the history row of one phase; the caller adds it to the file. billingID must belong to a
// JCBILLHD row that exists already, since it is what ties the detail to its application.
JCBILLDET_Rec detailOf(const JCPHASE_Rec& p, Long billingID) {
  JCBILLDET_Rec d;
  CLEAR(d);
  d.JobID = p.JobID;
  d.BillingID = billingID;
  d.PhaseNumber = p.PhaseNumber;
  d.TextFlag = p.TextFlag;
  d.Text = p.Text;
  // A text line records its text and number only; its amounts stay cleared.
  if (p.TextFlag != 0) return d;
  const Decimal contract = p.ContractAmount, current = p.CurrentBilled, stored = p.CurrentStoredMaterial;
  d.ContractAmount = contract;
  d.EstimatedQuantity = p.EstimatedQuantity;
  d.CurrentBilled = current;
  d.CurrentQuantity = p.CurrentQuantity;
  d.CurrentRetainage = p.CurrentRetainage;
  d.CurrentStoredMaterial = stored;
  d.PriorBilled = p.PriorBilled;
  const Decimal toDate = Decimal(p.PriorBilled) + current + stored;
  d.BilledToDate = toDate;
  // The prior quantity, retainage and stored material are recorded only inside these to-date sums.
  // reprintFigures gets them back by subtracting the current figure: 40 prior and 10 current are
  // kept as 50 and 10, and 50 - 10 gives 40 again. Changing what goes into a sum here means
  // changing the subtraction there.
  d.QuantityToDate = Decimal(p.PriorQuantity) + Decimal(p.CurrentQuantity);
  d.RetainageToDate = Decimal(p.PriorRetainage) + Decimal(p.CurrentRetainage);
  d.StoredToDate = Decimal(p.PriorStoredMaterial) + stored;
  d.CurrentPercent = percentOf(current, contract);
  d.RetainagePercent = percentOf(p.CurrentRetainage, toDate + stored);
  d.Balance = contract - toDate;
  return d;
}

// Which of an application's change orders were approved before it. The application, not the
// day it is printed, decides, so a certified application prints the same figures whenever it
// is printed: a change order an earlier posted application of the job carried was approved on
// that one, and one dated before the application's period was approved before it. The period
// runs from the day after the last earlier application's period end (from the first of its
// month for the job's first application) to its own period end.
struct ChangeOrderDating {
  std::set<ULong> carried;  // the phases of the change orders an earlier application carried
  Date periodStart = 0;
  // Either reason is enough. The date test is strict: a change order approved on periodStart
  // itself belongs to the current period. A date of 0 falls before any real period start and so
  // counts as earlier.
  bool previous(const PhaseLine& l, Date approved) const {
    return carried.count(l.RecordID) != 0 || approved < periodStart;
  }
};

// Works out the dating for application number app from the job's posted history. It first gathers
// the phase numbers that earlier applications billed and the latest of their period ends, then
// turns the numbers into record IDs of today's change-order phases. On a failed read out may be
// reset but not filled, so the caller has to check the result.
db::Read changeOrderDating(const std::string& job, long app, Date periodEnd, const std::vector<JCPHASE_Rec>& phases,
                           ChangeOrderDating& out) {
  out = ChangeOrderDating{};
  std::vector<JCBILLHD_Rec> earlier;
  if (const db::Read r = db::collect(earlier, &JCBILLHD_Rec::KEYJOBID, [&](JCBILLHD_Rec& k) { k.JobID = job; },
                                     [&](const JCBILLHD_Rec& h) { return h.JobID.clip() == job; });
      r.failed())
    return r;
  std::set<Long> numbers;
  Date lastEnd = 0;
  for (const JCBILLHD_Rec& h : earlier) {
    // The application being built is left out by its own number as well as by being unposted, so
    // its row, which buildDrawFigures has added by now, cannot date its own change orders.
    if (h.Posted != 1 || h.AppNo >= app) continue;
    // Rows need not come in order of period, so the latest end is kept rather than the last one
    // read.
    if (h.PeriodTo > lastEnd) lastEnd = h.PeriodTo;
    const Long billing = h.BillingID;
    std::vector<JCBILLDET_Rec> lines;
    if (const db::Read r = db::collect(lines, &JCBILLDET_Rec::KEYBILLINGID, [&](JCBILLDET_Rec& k) { k.BillingID = billing; },
                                       [&](const JCBILLDET_Rec& d) { return d.BillingID == billing; });
        r.failed())
      return r;
    for (const JCBILLDET_Rec& d : lines)
      if (d.TextFlag == 0) numbers.insert(d.PhaseNumber);
  }
  // Details know a phase by its number, print lines by its record ID, so the match is made here
  // through the phases. Only phases with a change order are kept.
  for (const JCPHASE_Rec& p : phases)
    if (p.COID != 0 && numbers.count(p.PhaseNumber) != 0) out.carried.insert(static_cast<ULong>(p.RecordID));
  // An earlier period ending June 30 and a period end of July 31 give a start of July 1. With no
  // earlier period end, or one that is not before periodEnd, the start is the first of periodEnd's
  // month.
  out.periodStart = lastEnd != 0 && lastEnd < periodEnd ? Date(lastEnd + 1) : DATE(MONTH(periodEnd), 1, YEAR(periodEnd));
  return {};
}

// Fills the project, architect, owner and company address lines of PRINT. It also replaces the
// shared ARC record with the owner, so code that relies on ARC must not expect its earlier
// customer after a print has been built.
void addresses(const JCHEADER_Rec& job) {
  PrintFigures& f = PRINT;
  addressBlock(job.Address.clip(), job.Address2.clip(), job.City.clip(), job.State.clip(), job.Zip.clip(), f.ProjectOne,
               f.ProjectTwo, f.ProjectThree);
  addressBlock(job.ArchitectAddress.clip(), job.ArchitectAddress2.clip(), job.ArchitectCity.clip(),
               job.ArchitectState.clip(), job.ArchitectZip.clip(), f.ViaOne, f.ViaTwo, f.ViaThree);
  ARCUST_Rec c;
  CLEAR(c);
  // The owner is the job's second customer when AIAOwner is set, otherwise the customer of the job
  // itself.
  const Long owner = job.AIAOwner != 0 ? job.CustomerID2 : job.CustomerID;
  (void)db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = owner; });
  // The owner heads the application's "To Owner:" block.
  ARC = c;
  addressBlock(c.Address.clip(), c.Address2.clip(), c.City.clip(), c.State.clip(), c.Zip.clip(), f.OwnerOne, f.OwnerTwo,
               f.OwnerThree);
  SYSTEMS_Rec s;
  CLEAR(s);
  const std::string company = clipped(COMPANYNAME.clip());
  // The company's own record; the first one when none bears the company's name.
  bool first = true;
  (void)db::forAll(&SYSTEMS_Rec::KEYRECORDID, [&](const SYSTEMS_Rec& r) {
    if (first) s = r;
    first = false;
    if (r.CompanyName.clip() != company) return true;
    s = r;
    return false;
  });
  addressBlock(s.Address1.clip(), s.Address2.clip(), s.City.clip(), s.State.clip(), s.Zip.clip(), f.FromOne, f.FromTwo,
               f.FromThree);
}

// An empty print: no lines, the figures 0 but the original schedule's subtotals, which only a
// change-order line sets.
void startPrint() {
  FREE(PhaseQueue);
  const PrintFigures kept = PRINT;
  PRINT = PrintFigures{};
  PrintFigures& f = PRINT;
  // sumPrintFigures sets these again at the first change-order line. They are copied one by one,
  // so a further Ct figure has to be added here too if it is to outlast the reset.
  f.CtContractSum = kept.CtContractSum;
  f.CtPreviousApplys = kept.CtPreviousApplys;
  f.CtThisApply = kept.CtThisApply;
  f.CtCurrentStoredMaterial = kept.CtCurrentStoredMaterial;
  f.CtCompStoredToDate = kept.CtCompStoredToDate;
  f.CtPerComplete = kept.CtPerComplete;
  f.CtBalanceToFinish = kept.CtBalanceToFinish;
  f.CtRetainage = kept.CtRetainage;
  f.CtPreviousBillings = kept.CtPreviousBillings;
  f.CtAmountDue = kept.CtAmountDue;
  f.CtPreviousQty = kept.CtPreviousQty;
  f.CtCurrentQty = kept.CtCurrentQty;
  f.CtUnitsToDate = kept.CtUnitsToDate;
}

// The print lines in order (the original schedule, then the change orders, each in
// continuation-sheet order) and the figures summed from them.
void sumPrintFigures(const JCHEADER_Rec& job, const ChangeOrderDating& dating) {
  PrintFigures& f = PRINT;
  const std::string id = job.JobID.clip();
  const bool coColumns = job.AIAChangeOrderColumns == 1;
  std::vector<PhaseLine> lines;
  for (int i = 1; i <= RECORDS(PhaseQueue); ++i) lines.push_back(PhaseQueue.entry(i));
  // The original schedule must come first, since the subtotals below are taken at the first
  // change-order line. Lines with the same SortID keep the order in which they were queued.
  std::stable_sort(lines.begin(), lines.end(), [](const PhaseLine& a, const PhaseLine& b) {
    return a.CO != b.CO ? a.CO < b.CO : a.SortID < b.SortID;
  });
  // The queue is rebuilt from the sorted copy so that the lines print in the order in which they
  // were summed.
  FREE(PhaseQueue);
  for (const PhaseLine& l : lines) {
    PhaseQueue.buffer() = l;
    PhaseQueue.ADD();
  }

  bool anyChangeOrder = false;
  for (const PhaseLine& l : lines) {
    const Decimal done = Decimal(l.PriorBilled) + Decimal(l.CurrentBilled) + Decimal(l.CurrentStoredMaterial);
    const Decimal balance = Decimal(l.ContractAmount) - done;
    const Decimal retained = Decimal(l.PriorRetainage) + Decimal(l.CurrentRetainage);
    if (l.CO == 1) {
      // Text lines of the original schedule stay in the queue for printing but add nothing to the
      // sums.
      if (l.TextFlag != 0) continue;
      // With change-order columns the original amount and the amount with its changes are separate
      // figures, so the two sums part here. Without columns the contract amount serves as the
      // original one.
      f.OriginalContractSum += coColumns ? Decimal(l.OriginalContract) : Decimal(l.ContractAmount);
      f.ContractSumToDate += l.ContractAmount;
      f.TotPreviousApplys += l.PriorBilled;
      f.TotalThisApply += l.CurrentBilled;
      f.TotCurrentStoredMaterial += l.CurrentStoredMaterial;
      f.TotCompStoreToDate += done;
      f.TotBalanceToFinish += balance;
      f.TotRetainage += retained;
      f.TotPreviousBillings += l.PreviousBillings;
      f.TotAmountDue += l.AmountDue;
      f.TotPreviousQty += l.PriorUnits;
      f.TotCurrentQty += l.CurrentUnits;
      f.TotUnitsToDate += Decimal(l.PriorUnits) + Decimal(l.CurrentUnits);
      // With columns the change orders have no lines of their own in the queue, so their summary
      // is gathered from the JCCOH rows of the phase. A phase whose change amount is 0 is not
      // looked up.
      if (coColumns && !Decimal(l.ChangeOrders).isZero()) {
        const Long phase = static_cast<Long>(l.RecordID);
        (void)db::forEach(&JCCOH_Rec::KEYPHASEID, [&](JCCOH_Rec& k) { k.PhaseID = phase; },
                          [&](const JCCOH_Rec& c) { return c.PhaseID == phase; },
                          [&](const JCCOH_Rec& c) {
                            const Decimal a = c.ApprovedAmt;
                            f.NtChgChangeOrder += a;
                            const bool earlier = c.ApprovedDate < job.AIAEndDate - 30;
                            if (earlier) (a.sign() > 0 ? f.PrevAdd : f.PrevDed) += a;
                            else (a.sign() > 0 ? f.CurrentAdd : f.CurrentDed) += a;
                          });
      }
      continue;
    }
    // At this point Tot holds the original schedule and nothing else. That state is copied to the
    // Ct subtotals once, before the Co amounts are added to Tot further down. The percentage has
    // to be worked out first because it is copied along with the rest.
    if (!anyChangeOrder) {
      anyChangeOrder = true;
      f.TotPerComplete = percentOf(f.TotCompStoreToDate, f.OriginalContractSum);
      f.CtContractSum = f.OriginalContractSum, f.CtPreviousApplys = f.TotPreviousApplys, f.CtThisApply = f.TotalThisApply,
      f.CtCurrentStoredMaterial = f.TotCurrentStoredMaterial, f.CtCompStoredToDate = f.TotCompStoreToDate,
      f.CtPerComplete = f.TotPerComplete, f.CtBalanceToFinish = f.TotBalanceToFinish, f.CtRetainage = f.TotRetainage,
      f.CtPreviousBillings = f.TotPreviousBillings, f.CtAmountDue = f.TotAmountDue, f.CtPreviousQty = f.TotPreviousQty,
      f.CtCurrentQty = f.TotCurrentQty, f.CtUnitsToDate = f.TotUnitsToDate;
    }
    f.CoPreviousApplys += l.PriorBilled;
    f.CoThisApply += l.CurrentBilled;
    f.CoCurrentStoredMaterial += l.CurrentStoredMaterial;
    f.CoCompStoreToDate += done;
    f.CoBalanceToFinish += balance;
    f.CoRetainage += retained;
    f.CoPreviousBillings += l.PreviousBillings;
    f.CoAmountDue += l.AmountDue;
    f.CoPreviousQty += l.PriorUnits;
    f.CoCurrentQty += l.CurrentUnits;
    f.CoUnitsToDate += Decimal(l.PriorUnits) + Decimal(l.CurrentUnits);
    f.NtChgChangeOrder += l.ContractAmount;
    JCCOH_Rec c;
    CLEAR(c);
    const std::string order = l.ChangeOrderID.clip();
    (void)db::find(c, &JCCOH_Rec::KEYJOBCHANGEORDER, [&](JCCOH_Rec& k) {
      k.JobID = id;
      k.ChangeOrderID = order;
    });
    // A change order without an approval date is dated by its origination.
    const bool earlier = dating.previous(l, c.ApprovedDate != 0 ? c.ApprovedDate : c.OriginationDate);
    const Decimal a = l.ContractAmount;
    // Deductions are gathered by size: a change order of -500 adds 500 to PrevDed or CurrentDed,
    // one of 500 adds 500 to PrevAdd or CurrentAdd.
    if (a.sign() < 0) (earlier ? f.PrevDed : f.CurrentDed) += a.abs();
    else (earlier ? f.PrevAdd : f.CurrentAdd) += a;
  }
  if (anyChangeOrder) f.CoPerComplete = percentOf(f.CoCompStoreToDate, f.NtChgChangeOrder);
  // Without columns the contract sum is the original schedule plus the net change: 1000 with
  // change orders of 200 and -50 gives 1150. With columns the line amounts already summed are
  // kept.
  if (!coColumns) f.ContractSumToDate = f.OriginalContractSum + f.NtChgChangeOrder;
  // From here on Tot covers the whole application. The percentage, the earned amount and the
  // retainage split below all read these figures and must stay after the additions.
  f.TotPreviousApplys += f.CoPreviousApplys;
  f.TotalThisApply += f.CoThisApply;
  f.TotCurrentStoredMaterial += f.CoCurrentStoredMaterial;
  f.TotCompStoreToDate += f.CoCompStoreToDate;
  f.TotBalanceToFinish += f.CoBalanceToFinish;
  f.TotRetainage += f.CoRetainage;
  f.TotPreviousBillings += f.CoPreviousBillings;
  f.TotAmountDue += f.CoAmountDue;
  f.TotPerComplete = percentOf(f.TotCompStoreToDate, f.ContractSumToDate);
  addresses(job);
  f.TotalAdd = f.CurrentAdd + f.PrevAdd;
  f.TotalDed = f.PrevDed + f.CurrentDed;
  // With 600 completed and stored, 60 retained, 270 certified before and a contract sum of 1000,
  // 540 is earned, 270 is payable now and 460 remains, which is the 400 still to finish plus the
  // 60 retained.
  f.TotEarnLessRetain = f.TotCompStoreToDate - f.TotRetainage;
  f.CurrentPayment = f.TotEarnLessRetain - f.PreviousCertificates;
  f.BalanceToFinishPlusRetainage = f.ContractSumToDate - f.TotEarnLessRetain;
  const Decimal work = f.TotPreviousApplys + f.TotalThisApply;
  // Splits the total retainage between work and stored material in proportion to their amounts.
  // With 60 retained on 600, of which 500 is work and 100 stored, the shares are 50 and 10.
  // Nothing completed or stored gives 0 instead of a division by zero.
  auto share = [&](const Decimal& part) {
    return f.TotCompStoreToDate.isZero()
               ? Decimal(0)
               : Decimal::fromDouble(part.toDouble() / f.TotCompStoreToDate.toDouble() * f.TotRetainage.toDouble(), 2);
  };
  f.RetainageA = share(work);
  f.RetainageB = share(f.TotCurrentStoredMaterial);
  f.PercentOfCompletedWork = percentOf(f.RetainageA, work);
  f.PercentOfStoredMateial = percentOf(f.RetainageB, f.TotCurrentStoredMaterial);

}

}  // namespace

// Fits an address into three lines without a gap: whichever street lines are present move up, the
// city line follows, and the unused lines are emptied. The results are assigned only after the
// inputs have been read into line or copied in turn, so the outputs should be strings other than
// the inputs.
void addressBlock(const std::string& a1, const std::string& a2, const std::string& city, const std::string& state,
                  const std::string& zip, std::string& one, std::string& two, std::string& three) {
  std::string line = city.empty() ? state : city + ", " + state;
  // "Reno", "NV" and "89501" give "Reno, NV  89501". With the city alone the text is "Reno," after
  // clipping, and the comma is then dropped. With only a zip the leading blanks are removed below.
  line = clipped(line) + "  " + zip;
  line = clipped(line);
  if (!line.empty() && line.back() == ',') line.pop_back();
  line.erase(0, line.find_first_not_of(' '));
  line = line.substr(0, 35);
  if (!a1.empty() && !a2.empty()) one = a1, two = a2, three = line;
  else if (!a1.empty() || !a2.empty()) one = a1.empty() ? a2 : a1, two = line, three.clear();
  else one = line, two.clear(), three.clear();
}

// Builds the print of a draw and, where the application may still be recorded, its history in one
// transaction: find or add the head row, clear its old details, queue and record each phase, sum,
// then save the sums in the head. billingID stays 0 when no history is written. It is set just
// before the commit, so it counts only with a successful Outcome. A failure can leave PRINT and
// PhaseQueue partly filled.
Outcome buildDrawFigures(const JCHEADER_Rec& job, Date applicationDate, HistoryUse use, Long& billingID) {
  billingID = 0;
  startPrint();
  PrintFigures& f = PRINT;
  const std::string id = job.JobID.clip();
  const long app = appNumber(job);
  const bool coColumns = job.AIAChangeOrderColumns == 1;

  db::Transaction t({JCBILLHD, JCBILLDET});
  if (!t) return Outcome{false, ERROR() + " Starting the transaction"};
  // Prefers the text the read brought back and falls back to the general error when there is none.
  auto fail = [&](const db::Read& r, const std::string& action) {
    return Outcome{false, (r.error.empty() ? ERROR() : r.error) + action};
  };

  // The application's row: the unposted one of this number. A posted application keeps its
  // history as posted: a reprint writes none, a re-post gets a row of its own.
  JCBILLHD_Rec head;
  CLEAR(head);
  bool found = false, posted = false;
  if (const db::Read r = db::forEach(&JCBILLHD_Rec::KEYJOBID, [&](JCBILLHD_Rec& k) { k.JobID = id; },
                                     [&](const JCBILLHD_Rec& h) { return h.JobID.clip() == id; },
                                     [&](const JCBILLHD_Rec& h) {
                                       if (h.AppNo != app) return true;
                                       // The search goes on past posted rows, because an unposted
                                       // row of the same number may still follow; it stops at the
                                       // first of those.
                                       if (h.Posted == 1) {
                                         posted = true;
                                         return true;
                                       }
                                       head = h;
                                       found = true;
                                       return false;
                                     });
      r.failed())
    return fail(r, " Reading JCBillHd");
  // An unposted row is rewritten, and a number with no row at all gets one. When only posted rows
  // exist, a new row is added for HistoryUse::Post alone; any other use fills the print and leaves
  // the history as it is.
  const bool record = found || !posted || use == HistoryUse::Post;
  if (record && !found) {
    CLEAR(head);
    head.JobID = id;
    head.AppNo = static_cast<UShort>(app);
    // The row goes in before its figures are known because the details need its BillingID. The
    // figures are saved by the update near the end.
    if (const db::Read r = db::add(head); r.failed()) return fail(r, " Inserting JCBillHd");
  }
  if (record) {
    const Long billing = head.BillingID;
    // The positions are collected before anything is removed, so the key is not being walked while
    // its rows disappear. Clearing them all lets a repeated print replace its details instead of
    // doubling them.
    std::vector<std::int64_t> old;
    if (const db::Read r = db::positions(old, &JCBILLDET_Rec::KEYBILLINGID, [&](JCBILLDET_Rec& k) { k.BillingID = billing; },
                                         [&](const JCBILLDET_Rec& d) { return d.BillingID == billing; });
        r.failed())
      return fail(r, " Deleting JCBillDet");
    for (std::int64_t pos : old)
      if (const db::Read r = db::removeAt<JCBILLDET_Rec>(pos); r.failed()) return fail(r, " Deleting JCBillDet");
  }

  f.JobNumberName = "(" + id + ") " + job.JobName.clip();
  f.AppNo = job.AppNo.clip();

  std::vector<JCPHASE_Rec> phases;
  if (const db::Read r = jobPhases(id, phases); r.failed()) return fail(r, " Reading JCPhase");
  for (const JCPHASE_Rec& p : phases) {
    // These amounts show in the columns of the original lines instead, so a change-order phase
    // gets neither a print line nor a detail row.
    if (coColumns && p.COID != 0) continue;
    f.PreviousCertificates += p.PriorAmountDue;
    bool have = false;
    // Queue entries count from 1. A phase that is queued already is not printed or recorded a
    // second time.
    for (int i = 1; i <= RECORDS(PhaseQueue) && !have; ++i) have = PhaseQueue.entry(i).RecordID == static_cast<ULong>(p.RecordID);
    if (have) continue;
    PhaseQueue.buffer() = lineOf(p, coColumns);
    // Due as the figures stand, whatever was last stored with them.
    PhaseQueue.buffer().AmountDue = amountDue(p);
    PhaseQueue.ADD();
    if (record) {
      JCBILLDET_Rec d = detailOf(p, head.BillingID);
      if (const db::Read r = db::add(d); r.failed()) return fail(r, " Inserting JCBillDet");
    }
  }
  ChangeOrderDating dating;
  // Without a period end on the job, the application date stands in for it when the change orders
  // are dated.
  if (const db::Read r = changeOrderDating(id, app, job.AIAEndDate != 0 ? Date(job.AIAEndDate) : applicationDate, phases, dating);
      r.failed())
    return fail(r, " Reading JCBillHd");
  sumPrintFigures(job, dating);

  if (record) {
    const Long billing = head.BillingID;
    // The head is saved last, since its figures exist only after sumPrintFigures. Posted is not
    // touched here, so the row remains open to the next run. reprintFigures reads these fields
    // back.
    if (const db::Read r = db::update(&JCBILLHD_Rec::KEYBILLINGID, [&](JCBILLHD_Rec& k) { k.BillingID = billing; },
                                      [&](JCBILLHD_Rec& h) {
                                        h.AppDate = applicationDate;
                                        h.PeriodTo = job.AIAEndDate;
                                        h.AIAState = job.AIAState;
                                        h.AIACounty = job.AIACounty;
                                        h.AIAPrintArchitect = job.AIAPrintArchitect;
                                        h.AIAExtraColumns = job.AIAExtraColumns;
                                        h.DistOwner = job.DistOwner;
                                        h.DistArchitect = job.DistArchitect;
                                        h.DistContractor = job.DistContractor;
                                        h.DistOther1 = job.DistOther1;
                                        h.DistOther2 = job.DistOther2;
                                        h.DistOther1Desc = job.DistOther1Desc;
                                        h.DistOther2Desc = job.DistOther2Desc;
                                        h.OriginalContractSum = f.OriginalContractSum;
                                        h.NetChangeByChangeOrders = f.NtChgChangeOrder;
                                        h.ContractSumToDate = f.ContractSumToDate;
                                        h.TotalCompletedAndStoredToDate = f.TotCompStoreToDate;
                                        h.RetainagePercentOfCompletedWork = f.PercentOfCompletedWork;
                                        h.RetainageAmountCompletedWork = f.RetainageA;
                                        h.RetainagePercentOfStoredMaterial = f.PercentOfStoredMateial;
                                        h.RetainageAmountStoredMaterial = f.RetainageB;
                                        h.TotalRetAmt = f.TotRetainage;
                                        h.TotalEarnedLessRetainage = f.TotEarnLessRetain;
                                        h.LessPreviousCertificates = f.PreviousCertificates;
                                        h.CurrentPaymentDue = f.CurrentPayment;
                                        h.BalanceToFinishPlusRetainage = f.BalanceToFinishPlusRetainage;
                                        h.PreviousAdditiveChangeOrders = f.PrevAdd;
                                        h.CurrentAdditiveChangeOrders = f.CurrentAdd;
                                        h.TotalAdditiveChangeOrders = f.TotalAdd;
                                        h.PreviousDeductiveChangeOrders = f.PrevDed;
                                        h.CurrentDeductiveChangeOrders = f.CurrentDed;
                                        h.TotalDeductiveChangeOrders = f.TotalDed;
                                        h.NetChangesByChangeOrder = f.NtChgChangeOrder;
                                        return true;
                                      });
        !r)
      return fail(r, " Saving JCBillHd");
    billingID = head.BillingID;
  }
  if (!t.commit()) return Outcome{false, ERROR() + " Committing"};
  return Outcome{};
}

// Puts the settings recorded with an application over those of the job, so that a reprint can use
// them. It changes only the record passed in and saves nothing. The fields are the job settings
// buildDrawFigures stores in the head; a setting added there has to be added here as well.
void billedJob(const JCBILLHD_Rec& head, JCHEADER_Rec& job) {
  job.AIAEndDate = head.PeriodTo;
  job.AIAState = head.AIAState;
  job.AIACounty = head.AIACounty;
  job.AIAPrintArchitect = head.AIAPrintArchitect;
  job.AIAExtraColumns = head.AIAExtraColumns;
  job.DistOwner = head.DistOwner;
  job.DistArchitect = head.DistArchitect;
  job.DistContractor = head.DistContractor;
  job.DistOther1 = head.DistOther1;
  job.DistOther2 = head.DistOther2;
  job.DistOther1Desc = head.DistOther1Desc;
  job.DistOther2Desc = head.DistOther2Desc;
}

// Rebuilds the print of a recorded application from its head and detail rows and writes no
// history. The lines are made from today's phases with the recorded amounts laid over them, then
// summed as for a new draw, and last the sums the head recorded replace the computed ones.
void reprintFigures(const JCBILLHD_Rec& head) {
  startPrint();
  PrintFigures& f = PRINT;
  JCHEADER_Rec job;
  CLEAR(job);
  const std::string id = head.JobID.clip();
  (void)db::find(job, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = id; });
  // The column choice comes from the job as it stands now, not from the history row.
  const bool coColumns = job.AIAChangeOrderColumns == 1;
  f.JobNumberName = "(" + id + ") " + job.JobName.clip();
  f.AppNo = std::to_string(head.AppNo);
  const Long billing = head.BillingID;
  std::vector<JCBILLDET_Rec> details;
  (void)db::collect(details, &JCBILLDET_Rec::KEYBILLINGID, [&](JCBILLDET_Rec& k) { k.BillingID = billing; },
                    [&](const JCBILLDET_Rec& d) { return d.BillingID == billing; });
  for (const JCBILLDET_Rec& d : details) {
    // A line whose phase is gone since is passed over: nothing says where it would print.
    JCPHASE_Rec p;
    const Long number = d.PhaseNumber;
    // A detail row holds the phase number but no record ID, so the phase is looked up by job and
    // number. It supplies the description, unit name, sort position and change order, which the
    // detail row is not asked for.
    if (!db::first(p, &JCPHASE_Rec::KEYJOBPHASE,
                   [&](JCPHASE_Rec& k) {
                     k.JobID = id;
                     k.PhaseNumber = number;
                   },
                   [&](const JCPHASE_Rec& r) { return r.JobID.clip() == id && r.PhaseNumber == number; }))
      continue;
    if (coColumns && p.COID != 0) continue;
    bool have = false;
    for (int i = 1; i <= RECORDS(PhaseQueue) && !have; ++i) have = PhaseQueue.entry(i).RecordID == static_cast<ULong>(p.RecordID);
    if (have) continue;
    // The phase as it is now, with the figures the application recorded.
    JCPHASE_Rec recorded = p;
    recorded.ContractAmount = d.ContractAmount;
    recorded.EstimatedQuantity = d.EstimatedQuantity;
    recorded.CurrentBilled = d.CurrentBilled;
    recorded.CurrentQuantity = d.CurrentQuantity;
    recorded.CurrentRetainage = d.CurrentRetainage;
    recorded.CurrentStoredMaterial = d.CurrentStoredMaterial;
    recorded.PriorBilled = d.PriorBilled;
    // The reverse of the sums made in detailOf: 50 to date less 10 current gives 40 prior.
    recorded.PriorQuantity = Decimal(d.QuantityToDate) - Decimal(d.CurrentQuantity);
    recorded.PriorRetainage = Decimal(d.RetainageToDate) - Decimal(d.CurrentRetainage);
    recorded.PriorStoredMaterial = Decimal(d.StoredToDate) - Decimal(d.CurrentStoredMaterial);
    PhaseLine line = lineOf(recorded, coColumns);
    // Previous billings and the amount due as the application recorded them, never the
    // phase's figures of today.
    line.PreviousBillings = Decimal(d.BilledToDate) - Decimal(d.RetainageToDate);
    line.AmountDue = d.CurrentBilled;
    PhaseQueue.buffer() = line;
    PhaseQueue.ADD();
  }
  // The change orders' summary is the one the application recorded, put back below.
  sumPrintFigures(job, ChangeOrderDating{});
  // Completed and stored to date, retainage and the change orders are the application's
  // recorded totals; the percent complete is worked out over the original schedule and the
  // change orders' sizes as the lines recorded them.
  Decimal scheduleDone, scheduleSum, changeSize;
  double changeDone = 0;
  bool anyChangeOrder = false;
  for (int i = 1; i <= RECORDS(PhaseQueue); ++i) {
    const PhaseLine& l = PhaseQueue.entry(i);
    const Decimal done = Decimal(l.PriorBilled) + Decimal(l.CurrentBilled) + Decimal(l.CurrentStoredMaterial);
    if (l.CO == 2) {
      anyChangeOrder = true;
      changeSize += Decimal(l.ContractAmount).abs();
      changeDone += done.abs().toDouble();
    } else if (l.TextFlag == 0) {
      scheduleDone += done;
      scheduleSum += l.ContractAmount;
    }
  }
  auto percent = [](double part, double whole) {
    return whole == 0 ? Decimal(0) : Decimal::fromDouble(part / whole * 100, 2);
  };
  if (anyChangeOrder) f.CoPerComplete = percent(changeDone, changeSize.toDouble());
  f.TotPerComplete = percent(scheduleDone.toDouble() + changeDone, (scheduleSum + changeSize).toDouble());
  // These assignments must stay after sumPrintFigures, which computes the same figures from the
  // lines and would overwrite or add to them.
  f.NtChgChangeOrder = head.NetChangeByChangeOrders;
  f.TotCompStoreToDate = head.TotalCompletedAndStoredToDate;
  f.TotRetainage = head.TotalRetAmt;
  // The cover figures as the application recorded them.
  f.OriginalContractSum = head.OriginalContractSum;
  f.PreviousCertificates = head.LessPreviousCertificates;
  f.PrevAdd = head.PreviousAdditiveChangeOrders;
  f.CurrentAdd = head.CurrentAdditiveChangeOrders;
  f.TotalAdd = head.TotalAdditiveChangeOrders;
  f.PrevDed = head.PreviousDeductiveChangeOrders;
  f.CurrentDed = head.CurrentDeductiveChangeOrders;
  f.TotalDed = head.TotalDeductiveChangeOrders;
  f.TotEarnLessRetain = head.TotalEarnedLessRetainage;
  f.CurrentPayment = head.CurrentPaymentDue;
  f.BalanceToFinishPlusRetainage = head.BalanceToFinishPlusRetainage;
  f.RetainageA = head.RetainageAmountCompletedWork;
  f.RetainageB = head.RetainageAmountStoredMaterial;
  f.PercentOfCompletedWork = head.RetainagePercentOfCompletedWork;
  f.PercentOfStoredMateial = head.RetainagePercentOfStoredMaterial;
}

}  // namespace crv::draws
