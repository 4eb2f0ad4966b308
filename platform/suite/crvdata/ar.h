#pragma once
// Receivables: customers, invoices and their lines, batches, receipts and their links,
// retention, ship-to addresses, tax codes, report limits and the per-user print and statement
// work files.
// Each table has its own header under ar/, and code includes the ones it uses: this header is
// for the family's registration only (scripts/tidy-includes.py replaces it anywhere else).
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arretrec.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/ar/arziptax.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/memlimit.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arspcust.h"
#include "platform/suite/crvdata/ar/arspinv.h"
#include "platform/suite/crvdata/ar/arinvcp.h"
