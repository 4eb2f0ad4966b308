#pragma once
// The invoice print server: every invoice of the module prints through it. Its caller puts
// a code in DECIMALVARIABLE: 0 the tagged batches, 90909.09 the reprint window's choice,
// 999998888 the alignment invoices (a sample trade invoice, then a sample progress
// billing), a posted invoice's id, or an unposted invoice's id plus 0.9. It prepares the
// e-mail texts, builds the user's work rows pass by pass (trade, then progress), runs the
// company's invoice format (formatregistry.h) and removes the rows again.
//
// A pass that does not print -- no format for the company's code, a format that is not
// ready (its designer form missing or of the other kind), a build that could not be
// written, a format that answers NotPrinted -- numbers nothing, marks nothing printed and
// leaves no work rows.
#include <string>

namespace crv::ar {

void ARInvoiceServer();

// The per-user PDF of invoice prints: <data folder>\<user>\Invoice.pdf (the folder made).
std::string invoicePdfFileName();

}  // namespace crv::ar
