#include "platform/suite/crvdata/globals.h"

namespace crv {

template class Queue<TagEntry>;
template class Queue<RxEntry>;
template class Queue<GroupMemberEntry>;

// The data library's global variables, in the order the header declares them.
Dec<11, 2> DECIMALVARIABLE;
Str<1000> ReportFilter;
Str<10> JOBFIELD;
Str<30> GLTRANSDESC;
Queue<TagEntry> TAGQUE;
TagEntry& TAG = TAGQUE.buffer();
Queue<TagEntry> TAGQUE2;
TagEntry& TAG2 = TAGQUE2.buffer();
Queue<RxEntry> RXQUEUE;
RxEntry& RXQ = RXQUEUE.buffer();
Queue<GroupMemberEntry> GLOGroupQue;
GroupMemberEntry& GGQ = GLOGroupQue.buffer();
Str<255> INIPATH;
Str<255> DATAPATH;
Str<255> CONTROLPATH;
Str<3> USERID;
Str<5> COMPANYID;
Str<40> COMPANYNAME;
Str<30> GNAME;
Str<255> HELPNAME;
Str<260> PDFFILENAME;
Str<100> REPORTFOOTERMESSAGE;
MmGroup MM;
GloGroup GLO;
Str<40> FULLNAME;

AnyFontGroup AnyFont;

}  // namespace crv
