#pragma once
// The data library's global variables: the hand-offs between procedures that the suite
// passes through shared variables rather than parameters.
//
// Two kinds, as platform/runtime/threads.h explains: the request and response of a call
// (GLOBALREQUEST, GLOBALRESPONSE, VCRREQUEST) belong to the thread that makes the call;
// everything else is one value for the whole process, set by a caller just before a call
// and read just after it, without any guard.
#include <array>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/anyfontglobals.h"

namespace crv {

// ---- request and response of a procedure call (per thread) -----------------------------

inline constexpr Long InsertRecord = 1;
inline constexpr Long ChangeRecord = 2;
inline constexpr Long DeleteRecord = 3;
inline constexpr Long SelectRecord = 4;
inline constexpr Long ViewRecord = 6;

inline constexpr Long RequestCompleted = 1;
inline constexpr Long RequestCancelled = 2;

inline thread_local Long GLOBALREQUEST = 0;
inline thread_local Long GLOBALRESPONSE = 0;
inline thread_local Long VCRREQUEST = 0;

// ---- hand-offs between procedures (process-wide) ---------------------------------------

// A record id, an amount or a mode for the called procedure. Posted invoices are named by
// a whole number, an unposted one by its id plus 0.9, hence two places.
inline Dec<11, 2> DECIMALVARIABLE;
// A report format id, a filter expression, a card kind, an owner id or an address list.
inline Str<1000> ReportFilter;
// The owner table's name handed to the note, attachment, text and limit-list procedures.
inline Str<10> JOBFIELD;
// A report-format id that narrows a format list to one row; also a customer or vendor id.
inline ULong GlobalReportLimit = 0;
// The posting run to start; 99 on return means it posted.
inline Byte POSTTYPE = 0;
// The reason of a void, read by the posting run.
inline Str<30> GLTRANSDESC;
// 99999 while a card payment is taken from invoice or receipt entry.
inline Long TEST = 0;

// Tagged record ids (batches in TAGQUE, notes in TAGQUE2), each entry one 32-bit id.
struct TagEntry {
  Long ID = 0;
};
// Each global queue's type is instantiated once, in globals.cpp: a queue's virtual members
// would otherwise be compiled again into every object file that includes this header.
extern template class Queue<TagEntry>;
inline Queue<TagEntry> TAGQUE;
inline TagEntry& TAG = TAGQUE.buffer();
inline Queue<TagEntry> TAGQUE2;
inline TagEntry& TAG2 = TAGQUE2.buffer();

// Lines of text: paths to attach, report export lines (tab-separated cells), look-up
// choices. One line of up to 2000 characters per entry.
struct RxEntry {
  Str<2000> Line;
};
extern template class Queue<RxEntry>;
inline Queue<RxEntry> RXQUEUE;
inline RxEntry& RXQ = RXQUEUE.buffer();

// The members of one contact group. Each text column carries the list's four colours:
// normal text, normal background, selected text, selected background.
struct GroupMemberEntry {
  Str<50> Company;
  std::array<Long, 4> CompanyColors{};
  Str<50> Name;
  std::array<Long, 4> NameColors{};
  Str<14> Phone;
  std::array<Long, 4> PhoneColors{};
  Str<100> Email;
  std::array<Long, 4> EmailColors{};
  Long EntityID = 0;
  Str<8> EntityType;
};
extern template class Queue<GroupMemberEntry>;
inline Queue<GroupMemberEntry> GLOGroupQue;
inline GroupMemberEntry& GGQ = GLOGroupQue.buffer();

// ---- where the company lives and who is working -----------------------------------------

inline Str<255> INIPATH;
inline Str<255> DATAPATH;
inline Str<255> CONTROLPATH;
inline Str<3> USERID;
inline Str<5> COMPANYID;
inline Str<40> COMPANYNAME;
// The product name shown in messages.
inline Str<30> GNAME;
inline Str<255> HELPNAME;

// Company-wide numbers the data library keeps for the procedures.
inline Short CURRENTFISCALPERIOD = 0;
inline Byte COSTCODELEN = 0;   // characters of the cost-code part of a job cost code
inline Byte JOBIDLEN = 0;      // characters of a job id

// Where windows open.
inline Long STARTX = 0;
inline Long STARTY = 0;
inline Byte OPENMAX = 0;       // 1: list windows open at full height
inline Long MAXHEIGHT = 0;

// ---- report hand-off -----------------------------------------------------------------------

inline Str<260> PDFFILENAME;
inline Byte EMAILME = 0;
inline Byte EXPORTME = 0;
inline Byte UNIVERSALREPORT = 0;   // 1: the report runs silently into its PDF file
inline Str<100> REPORTFOOTERMESSAGE;

// The mail message handed to the PDF e-mailer.
struct MmGroup {
  Str<255> SUBJECT;
  Str<255> TOADDRESS;
  Str<100> TONAME;
};
inline MmGroup MM;

// ---- the GLO: group ------------------------------------------------------------------------

struct GloGroup {
  // Reports: 1 previews first, 0 prints at once; callers set it back to 1 after a print
  // that left it 0, so 1 is its resting value.
  Byte PRINTPREVIEW = 1;
  Byte PREVIEWZOOM = 0;

  // Card hand-off. An empty REFNO after a card call means not approved; clear card data
  // is wiped after each call and never kept.
  Str<16> CARDNUMBER;
  Str<40> REFNO;  // a processor's whole reference (the second processor's ids run past 16)
  Str<16> AUTHCODE;
  Str<40> AVSRESULT;
  Str<40> CVVRESULT;
  Str<40> MEMO;
  Str<99> AcqRefData;
  Dec<15, 2> CardAmount;
  Str<30> Cashier;

  // Position and size of a form's attachment preview box.
  Long IMAGEX = 0;
  Long IMAGEY = 0;
  Long IMAGEWIDTH = 0;
  Long IMAGEHEIGHT = 0;
  // Blank: attachments keep their own stored files.
  Str<30> OWNER;

  Byte LOGUSERACTIVITY = 0;   // 2: write USERLOG lines
  Byte EASYAUTOENTRY = 0;     // 0: remembered field entries are off
  // A screen position packed as x + y / 1000.
  Real INCREMENT = 0;
  Str<255> TEMPPATH;
  Str<20> SERIAL;
};
inline GloGroup GLO;

inline Str<40> FULLNAME;  // the label stock chooser's text: "CL"/"OL" + stock in, stock out
}  // namespace crv
