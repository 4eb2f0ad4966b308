#pragma once
// The print lines and figures of a draw application: what the draw reports print and the
// history keeps. `buildDrawFigures` (drawwork.h) fills them from the live phases, the history
// list's reprint from a recorded application; a print reads them on the same thread right after.
#include <functional>
#include <string>
#include <vector>

#include "platform/components/designer/runtimereport.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jcheader.h"

namespace crv::draws {

struct PhaseLine {
  Str<30> Description;
  Dec<15, 2> ContractUnits, ContractUnitPrice;
  Str<6> ContractUnitName;
  Str<30> ContractUnitString;
  Dec<15, 2> ContractAmount, OriginalContract, ChangeOrders, PriorUnits, PriorBilled, CurrentUnits, CurrentBilled,
      CurrentStoredMaterial;
  double AIARetainage = 0;
  Str<10> ChangeOrderID;
  Dec<15, 2> PriorRetainage, CurrentRetainage;
  Str<10> JobID;
  UShort PhaseNumber = 0;
  Byte CO = 1;  // 1 the original schedule, 2 a change order
  Dec<15, 2> PriorStoredMaterial, PreviousBillings, AmountDue;
  UShort SortID = 0;
  ULong RecordID = 0;
  Byte TextFlag = 0;
};

// The cover-sheet figures, the subtotals and totals of the continuation sheet, the address
// blocks.
struct PrintFigures {
  Decimal OriginalContractSum, NtChgChangeOrder, ContractSumToDate, TotCompStoreToDate, PercentOfCompletedWork,
      RetainageA, PercentOfStoredMateial, RetainageB, TotRetainage, TotEarnLessRetain, PreviousCertificates,
      CurrentPayment, BalanceToFinishPlusRetainage, PrevAdd, CurrentAdd, TotalAdd, PrevDed, CurrentDed, TotalDed,
      TotPreviousApplys, TotalThisApply, TotCurrentStoredMaterial, TotBalanceToFinish, TotPreviousBillings,
      TotAmountDue, TotPerComplete, TotPreviousQty, TotCurrentQty, TotUnitsToDate;
  // The original schedule's subtotals: set when a change-order line is reached.
  Decimal CtContractSum, CtPreviousApplys, CtThisApply, CtCurrentStoredMaterial, CtCompStoredToDate, CtPerComplete,
      CtBalanceToFinish, CtRetainage, CtPreviousBillings, CtAmountDue, CtPreviousQty, CtCurrentQty, CtUnitsToDate;
  Decimal CoPreviousApplys, CoThisApply, CoCurrentStoredMaterial, CoCompStoreToDate, CoBalanceToFinish, CoRetainage,
      CoPreviousBillings, CoAmountDue, CoPreviousQty, CoCurrentQty, CoUnitsToDate, CoPerComplete;
  std::string OwnerOne, OwnerTwo, OwnerThree, FromOne, FromTwo, FromThree, ViaOne, ViaTwo, ViaThree, ProjectOne,
      ProjectTwo, ProjectThree;
  std::string AppNo, JobNumberName;
};

extern Queue<PhaseLine> PhaseQueue;
extern PrintFigures PRINT;

// The print lines and figures of an application as its history row recorded it (the history
// list's reprint).
void reprintFigures(const JCBILLHD_Rec& head);
// The job as the application was billed, for its reprint: the period it closed and the form
// settings its history row recorded, over the job as it is now. The job row is not written.
void billedJob(const JCBILLHD_Rec& head, JCHEADER_Rec& job);

// The three lines of an address block (two address lines and "City, ST  Zip").
void addressBlock(const std::string& a1, const std::string& a2, const std::string& city, const std::string& state,
                  const std::string& zip, std::string& one, std::string& two, std::string& three);

// The field catalogues the designer prints give the designer (the names a form may use).
std::string coverCatalogue();
std::string continuationCatalogue();
// The application number as the designer cover binds it.
Str<6>& AppNoText();
// Told of each designer print once its pages are laid out (the engine: its texts in print
// order, the rows read, the page files), for whoever checks the prints; empty: nobody.
using DrawDesignerObserver = std::function<void(const designer::CRuntimeReport& engine)>;
void setDrawDesignerObserver(DrawDesignerObserver observer);

}  // namespace crv::draws
