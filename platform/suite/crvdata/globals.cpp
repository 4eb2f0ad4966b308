// The one definition of each data-library global. constinit: every one is set before any code
// runs, so an object file that starts before this one still finds them ready.
#include "platform/suite/crvdata/globals.h"

#include "platform/suite/crvdata/anyfontglobals.h"

namespace crv {

constinit thread_local Long GLOBALREQUEST = 0;
constinit thread_local Long GLOBALRESPONSE = 0;
constinit thread_local Long VCRREQUEST = 0;

constinit Dec<11, 2> DECIMALVARIABLE;
constinit Str<1000> ReportFilter;
constinit Str<10> JOBFIELD;
constinit ULong GlobalReportLimit = 0;
constinit Byte POSTTYPE = 0;
constinit Str<30> GLTRANSDESC;
constinit Long TEST = 0;

constinit Queue<TagEntry> TAGQUE;
constinit TagEntry& TAG = TAGQUE.buffer();
constinit Queue<TagEntry> TAGQUE2;
constinit TagEntry& TAG2 = TAGQUE2.buffer();
constinit Queue<RxEntry> RXQUEUE;
constinit RxEntry& RXQ = RXQUEUE.buffer();
constinit Queue<GroupMemberEntry> GLOGroupQue;
constinit GroupMemberEntry& GGQ = GLOGroupQue.buffer();

constinit Str<255> INIPATH;
constinit Str<255> DATAPATH;
constinit Str<255> CONTROLPATH;
constinit Str<3> USERID;
constinit Str<5> COMPANYID;
constinit Str<40> COMPANYNAME;
constinit Str<30> GNAME;
constinit Str<255> HELPNAME;

constinit Short CURRENTFISCALPERIOD = 0;
constinit Byte COSTCODELEN = 0;
constinit Byte JOBIDLEN = 0;

constinit Long STARTX = 0;
constinit Long STARTY = 0;
constinit Byte OPENMAX = 0;
constinit Long MAXHEIGHT = 0;

constinit Str<260> PDFFILENAME;
constinit Byte EMAILME = 0;
constinit Byte EXPORTME = 0;
constinit Byte UNIVERSALREPORT = 0;
constinit Str<100> REPORTFOOTERMESSAGE;

constinit MmGroup MM;
constinit GloGroup GLO;
constinit Str<40> FULLNAME;

constinit AnyFontGroup AnyFont;

}  // namespace crv
