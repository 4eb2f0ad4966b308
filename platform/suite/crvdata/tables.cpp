#include "platform/abc/calls.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"

namespace crv {

void registerDataTables() {
  // The class library asks and answers through this thread's request globals.
  abc::useCallGlobals({[]() -> Long& { return GLOBALREQUEST; }, []() -> Long& { return GLOBALRESPONSE; }});
  registerApTables();
  registerArTables();
  registerCmTables();
  registerCsTables();
  registerEqTables();
  registerGlTables();
  registerInTables();
  registerJcTables();
  registerOrTables();
  registerPrTables();
  registerSysTables();
}

}  // namespace crv
