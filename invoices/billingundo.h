#pragma once
// Giving back what produced an unposted invoice when it is deleted from its batch: the job-cost
// transactions and cost-code billing figures of an automatic job billing, the timesheet lines
// of a time billing, the draw figures of a draw billing, the billed-to-date figures and
// subcontract invoices of a unit-price billing, the billed quantities and status of the sales order it was converted
// from, and the retention a final retention billing drew. Each works on the invoice in the
// ARINVB buffer, inside the caller's transaction, and answers false when a write failed (the
// caller rolls the whole delete back).
#include <string>

#include "platform/runtime/types.h"

namespace crv::ar {

// What the invoice came from, in the order the delete asks about them.
enum class InvoiceSource { None, Card, Draw, AutoBilling, TimeBilling, UnitPrice, FinalRetention, SalesOrder };

// The source of the invoice in the ARINVB buffer (`card`: it holds a card authorisation).
InvoiceSource invoiceSourceOf(bool card);

// Another draw was started on the invoice's job meanwhile: a phase has a current billed amount.
bool drawStartedOnJob(const std::string& job);

// The question of a draw-billing delete. Answers false when the user stops; else `keep` tells
// whether the current draw figures stay as they are (only asked when another draw was started).
bool askDrawBillingDelete(bool& keep);

// Draw billing: the last billing's figures come out of the prior figures (and, unless `keep`,
// go back into the current ones); the application number steps back; the draw history rows
// that named the invoice are free again. A final retention draw billing gives back retainage
// only.
bool undoDrawBilling(bool keep);
// Automatic job billing: the job's transactions it billed are unbilled again and what it added
// to their cost codes' billing figures comes off.
bool undoAutoBilling();
// Time billing: the customer's timesheet lines it billed are unbilled again.
bool undoTimeBilling();
// Unit-price billing: the billed-to-date figures go back and its subcontract invoices go.
bool undoUnitPriceBilling();
// Sales order: the order lines' billed quantities and status, the bundles billed by the
// invoice and the order's billing status.
bool undoSalesOrderBilling();
// Final retention billing: each invoice it drew retention from gives back this billing's share
// only (what other unposted billings hold there stays), and its retention lines go.
bool giveBackRetentionShares();

}  // namespace crv::ar
