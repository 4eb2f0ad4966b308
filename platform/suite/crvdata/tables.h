#pragma once
// Every table of the company database, one header per family. Procedures include only the
// families they use; this header is for code that needs them all.
#include "platform/suite/crvdata/ap.h"
#include "platform/suite/crvdata/ar.h"
#include "platform/suite/crvdata/cm.h"
#include "platform/suite/crvdata/cs.h"
#include "platform/suite/crvdata/eq.h"
#include "platform/suite/crvdata/gl.h"
#include "platform/suite/crvdata/in.h"
#include "platform/suite/crvdata/jc.h"
#include "platform/suite/crvdata/or.h"
#include "platform/suite/crvdata/pr.h"
#include "platform/suite/crvdata/sys.h"

namespace crv {

// Makes sure every table (and alias buffer) of the data library is in the dictionary.
// A table registers itself when its family's object file is linked in, and a static
// library links in only what something names; whoever needs the whole dictionary (the
// schema, the module's start-up over every file manager) calls this first.
void registerDataTables();

}  // namespace crv
