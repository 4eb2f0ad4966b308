#pragma once
// Every table of the company database. Code includes the headers of the tables it uses
// (crvdata/ar/arcust.h), never this header or a family's (ar.h): a change to one table then
// rebuilds only the code that names it (scripts/tidy-includes.py puts a tree right). Code that
// only registers the tables includes register.h.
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
