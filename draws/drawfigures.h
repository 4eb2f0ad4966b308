#pragma once
// The figures of a draw in progress. A draw has no record of its own while it is prepared: it
// is the "current" figures on the job's billing phases (JCPHASE) and the draw fields of the
// job (JCHEADER). This header states what every draw procedure derives from them and the values
// the draw windows hand each other (one copy per process, as the windows expect).
#include <string>
#include <vector>

#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"

namespace crv::draws {

// What one phase shows in the draw list. Money is kept exact; a quotient whose divisor is 0
// is 0.
struct PhaseFigures {
  Decimal storedToDate;     // prior transferred + presently stored
  Decimal billedToDate;     // completed and stored to date
  double completedPercent = 0;
  Decimal balance;          // balance to finish (negative when over-billed)
  Decimal retainage;        // retainage to date
  Decimal retainagePercent; // of completed and stored to date, 2 decimals
  int status = 0;           // 0 nothing billed, 1 partly, 2 fully (stored material not counted)
};
PhaseFigures phaseFigures(const JCPHASE_Rec& p);
// The line's description: the long text's first 30 characters on a text line.
std::string phaseDescription(const JCPHASE_Rec& p);
// What the line is due this application: completed and stored to date, less retainage to
// date, less what previous applications billed.
Decimal amountDue(const JCPHASE_Rec& p);

// The job's totals over every phase (not the page on view).
struct DrawTotals {
  Decimal originalContract, changeOrders, contractAmount, priorBilled, currentBilled, storedMaterial, billedToDate,
      balance, retainage;
};

// A job's phases in continuation-sheet order.
db::Read jobPhases(const std::string& job, std::vector<JCPHASE_Rec>& out);
db::Read drawTotals(const std::string& job, DrawTotals& out);

// The application number held as text; "1" when it holds 0 or nothing.
long appNumber(const JCHEADER_Rec& j);

// The job list's status text of a job.
db::Read drawStatus(const JCHEADER_Rec& j, std::string& out);

// The stored material to move into the work at posting, one row per phase that holds some.
struct StoredMaterialRow {
  Byte SMQMark = 0;  // 0 nothing, 1 part, 2 all
  Long SMQIcon = 1;  // 1 "~Checkoff.ico", 2 "~Partial.ico", 3 "~Full.ico"
  Str<50> SMQDescription;
  Dec<15, 2> SMQAvailable;
  Dec<15, 2> SMQSelected;
  Long SMQPhaseRecordID = 0;
};
// The mark and icon that follow from the amount chosen.
void markStoredRow(StoredMaterialRow& r);
// Whether the amount chosen can be moved: neither below 0 nor above what is stored.
bool transferAllowed(const StoredMaterialRow& r);

// The values the draw windows share (one copy per process).
struct DrawModule {
  Date ApplicationDate = 0;
  Byte PrintZeros = 0;
  Dec<5, 2> FillInXPos, FillInYPos;
  Str<10> PercentOrAmount;
  Byte OverwriteCost = 0, CalculateAll = 0, CalculateProceed = 0;
  Byte NextPhaseRequested = 0;
  Byte BlankForm = 0, CoverChoice = 0;
  Byte CurrentWorkFound = 0, RetentionReleaseFound = 0;
  Long CustomerID = 0;
  UShort BatchID = 0;
  Byte AIABillType = 0;
  Long BillingID = 0;  // the history row of the application being billed
  Dec<15, 2> StoredMaterial;  // the amount of the "Bill Stored Materials" window
  // The phase figures of the line last worked out (the list's and the phase form's).
  Dec<15, 2> BilledToDate, Balance, StoredToDate, QuantityToDate;
  double CompletedPercent = 0;
  Dec<9, 2> Retainage;
  Dec<7, 2> RetainagePercent;
};
extern DrawModule DRAW;
extern Queue<StoredMaterialRow> StoredMaterialsQueue;

}  // namespace crv::draws
