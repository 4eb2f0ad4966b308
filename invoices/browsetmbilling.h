#pragma once
// "Time & Material Job Billings": the jobs with their cost to date, contract and billed to
// date, narrowed by project manager and four switches; "Insert a T&M Billing" enters a trade
// invoice for the highlighted job into the chosen batch through UpdateARInv, handing it the
// job and its contract less billed (INVMOD.TMBillingJobID, INVMOD.TMBillingAmount, INVMOD.TMBillingStage 0). The batch used
// last is kept in the company settings.
namespace crv::ar {

void BrowseTMBilling();

}  // namespace crv::ar
