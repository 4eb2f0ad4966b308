#pragma once
// What the invoice print run hands its formats, process-wide and unguarded like every module
// field: the dispatcher and the work-file builder fill it just before a format runs, the
// format reads it (and leaves the e-mail recipients and the customer phone and fax texts).
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// The company heading block of the forms.
inline Str<50> CoName, CoLine1, CoLine2, CoLine3, CoLine4, CoLine5, CoLine6, CoLine7;
inline Str<21> CoPhone, CoFax;

// A printable note of a work row: the notes of its invoice gathered so far (the last entry
// of a row holds all of them).
struct NoteEntry {
  ULong NQInvoiceID = 0;
  Str<1000> NQBody;
};
inline Queue<NoteEntry> NoteQueue;

// One e-mail recipient of a printed invoice: IEQTag 1 sends to it; the icon is 2 ticked,
// 1 not ticked.
struct InvoiceEmailEntry {
  Byte IEQTag = 0;
  Long IEQTagIcon = 0;
  Str<50> IEQName;
  Str<50> IEQAddress;
  Long IEQNormalFG = -1, IEQNormalBG = -1, IEQSelectedFG = -1, IEQSelectedBG = -1;
};
inline Queue<InvoiceEmailEntry> InvoiceEmailQueue;

// The module fields of invoice printing.
struct InvoicePrintFields {
  Byte PrintPass = 'T';      // 'T' trade pass, 'P' progress pass
  Byte PreviewForEmail = 0;  // 0 print onto the pre-printed stock; 1 draw the whole form too
  Str<70> EmailSubject;
  Str<600> EmailBody;
  ULong EmailCustomerID = 0;  // customer of the invoice printed last in a single-invoice run
  Byte ViewPDFAfter = 0;
  Str<52> InvoicePhone;  // "Customer Phone: " and the number, or blank
  Str<30> InvoiceFax;
  Long PagesNumbered = 0;  // pages of the run already numbered per invoice
};
inline InvoicePrintFields MODIP;

// The alignment print: the sample trade invoice in the trade format, then the sample progress
// billing in the progress format.
inline constexpr double AlignmentInvoice = 999998888;

}  // namespace crv::ar
