#pragma once
// The billing procedures this folder exports; each takes no parameters and hands its results
// through the request/response globals, the record buffers and the module values of
// billingstate.h.

namespace crv::billing {

void BrowseAutoJob();            // the automatic job billing list
void GenerateAutoBilling();      // the settings and run of an automatic billing
void SelectCustomer();           // a customer for a job that has none
void JobBillingDetail();         // the billing preview of one job's transactions
void EditBillingTransactions();  // the billed marks of the job in JOBFIELD
void GenerateTimeBilling();      // time billing of tagged customers
void BrowseUPB();                // the unit-price billing job list
void UpdateUPB();                // the unit-price billing form of the job in the JCHEADER buffer
void UpdateUPBPhase();           // the current quantity of the phase in the JCPHASE buffer
void GenerateUPB();              // the invoices of a unit-price billing
void SelectUPBBatch();           // the receivables invoice batches to pick from
void SelectUPBAPBatch();         // the payables invoice batches to pick from
void PrintUPBilling();           // the statement of work done to date
void PrintUPSubVoucher();        // the subcontract payment vouchers

}  // namespace crv::billing
