#pragma once
// The module fields invoice printing shares between the print server, the work-file
// builder, the print-limit and reprint windows and the invoice formats. Process-wide and
// unguarded, as every module field: one invoice print runs at a time per process.
#include <string>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// Printable notes of posted invoices: one entry per note, each holding the invoice's
// printable notes gathered so far (the last entry of a work row holds them all).
struct NoteQueueEntry {
  ULong NQInvoiceID = 0;  // ARIP:InvoiceID of the work row
  Str<1000> NQBody;
};

// A candidate recipient of an e-mailed invoice.
struct InvoiceEmailEntry {
  Byte IEQTag = 0;  // 1 send to this recipient
  Long IEQTag_NFG = -1, IEQTag_NBG = -1, IEQTag_SFG = -1, IEQTag_SBG = -1;
  Long IEQTagIcon = 1;  // 1 unticked, 2 ticked
  Str<50> IEQName;
  Long IEQName_NFG = -1, IEQName_NBG = -1, IEQName_SFG = -1, IEQName_SBG = -1;
  Str<50> IEQAddress;
  Long IEQAddress_NFG = -1, IEQAddress_NBG = -1, IEQAddress_SFG = -1, IEQAddress_SBG = -1;
};

// The MOD: fields of invoice printing.
struct InvoicePrintModule {
  Byte PrintPass = 0;           // 'T' trade pass, 'P' progress pass
  Str<70> EmailSubject;         // subject of e-mailed invoices
  Str<600> EmailBody;           // text of e-mailed invoices
  Byte PreviewForEmail = 0;     // 0 pre-printed form, 1 drawn form for e-mail or PDF
  Byte InvoiceSort = 0;         // 0 invoice number, 1 customer name, 2 customer id
  Byte MakePDF = 0;             // the previewer's "Generate PDF File"
  Byte ViewPDFAfter = 0;
  Byte PagesNumbered = 0;
  Long PageIndex = 0;           // walks the page-of-pages list
  Str<500> InvoiceMemo;         // the memo being composed
  Str<52> InvoicePhone;
  Str<30> InvoiceFax;
  // Reprint limits.
  ULong ReprintCustomerID = 0;
  Byte SelectedDates = 0;
  Date DateFrom, DateTo;
  Byte SelectedInvoices = 0;
  Str<20> InvoiceFrom, InvoiceTo;
  Byte SelectedJobs = 0;
  Str<10> JobFrom, JobTo;
};
inline InvoicePrintModule PRINTMOD;

// The print-limit choices (left by the print-limits window and the reprint window, read by
// the work-file builder).
inline ULong InvoiceNumber = 0;      // next number to give; the builder advances it
inline Byte InvoiceTypes = ' ';      // 'T', 'P', 'B'
inline Byte PrintCondition = ' ';    // 'U' unprinted, 'P' printed, other: all
inline Byte SetPrintedFlag = 0;      // 1 mark printed invoices printed
inline Byte AssignInvoiceNumber = ' ';  // 'A' all, 'B' blank ones, 'N' none

// A work row whose invoice the pass numbers: the number the invoice keeps when nothing goes
// out, and the number the pass gives it. The rows hold the given numbers; a format that
// previews shows the kept ones and puts the given ones back only for pages that go out, so no
// invoice is ever seen under a number it does not keep.
struct WorkRowNumber {
  Long row = 0;  // ARIP:RecordID
  std::string kept, given;
};
inline std::vector<WorkRowNumber> PassNumbers;

// The company heading of the work file.
inline Str<50> CoName;
inline Str<50> CoLine1, CoLine2, CoLine3, CoLine4, CoLine5, CoLine6, CoLine7;
inline Str<21> CoPhone, CoFax;
inline Queue<NoteQueueEntry> NoteQueue;
inline Queue<InvoiceEmailEntry> InvoiceEmailQueue;

}  // namespace crv::ar
