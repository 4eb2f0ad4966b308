#pragma once
// Every table of the company database. Code includes the headers of the tables it uses
// (crvdata/ar/arcust.h) or, for many of one family, the family's header (ar.h); this header is
// for code that needs them all. Code that only registers them includes register.h.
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
#include "platform/suite/crvdata/register.h"
#include "platform/suite/crvdata/sys.h"
