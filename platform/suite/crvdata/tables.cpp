#include "platform/suite/crvdata/tables.h"

namespace crv {

void registerDataTables() {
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
