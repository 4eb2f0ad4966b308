#pragma once
// The draw procedures this folder exports; each takes no parameters and hands its results
// through the request/response globals, the record buffers and the draw module's values
// (drawfigures.h, drawprint.h).

namespace crv::draws {

void BrowseAIA();                   // the draw job list
void UpdateAIA();                   // the draw request form of the job in the JCHEADER buffer
void UpdateAIAPhase();              // the phase form of the line in the JCPHASE buffer
void PickStoredMaterials();         // the stored material to move at posting
void PickStoredMaterialsPartial();  // the amount to move from one line
void BillStoredMaterials();         // an amount of stored material to bill
void UpdateAmounts();               // the choices of the automatic calculation
void GenerateAIABilling();          // the progress billing of the draw of the JCHEADER buffer
void SelectAIABatch();              // the unposted invoice batches to pick from
void BrowseJCBillHd();              // the billed applications of the job in the JCHEADER buffer
void PrintAIADraw();                // the draw application of the job in the JCHEADER buffer
void PrintAIADrawFillIn();          // … in the layout of the published standard forms; with no job
                                    // prepared on the thread (the menu), the job is asked for first
void SelectAIADrawApplication();    // the job and application a draw print is to print
void PrintAIADrawQty();             // … with quantity columns
void PrintAIACoverFM();             // the designer cover sheet of the draw
void PrintAIAContinuationFM();      // the designer continuation sheet (the job's phases)
void PrintPhaseTotals();            // the phase status report of the format in ReportFilter
void BrowsePhaseTotalLimits();      // the phase status report formats
void UpdatePhaseTotalLimits();      // one phase status report format

}  // namespace crv::draws
