#pragma once
// Payables and purchasing: vendors, payables invoices and batches, purchase orders.
// Each table has its own header under ap/, and code includes the ones it uses: this header is
// for the family's registration only (scripts/tidy-includes.py replaces it anywhere else).
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ap/apbatch.h"
#include "platform/suite/crvdata/ap/apinvb.h"
#include "platform/suite/crvdata/ap/apinv.h"
#include "platform/suite/crvdata/ap/apdetail.h"
#include "platform/suite/crvdata/ap/apdetb.h"
#include "platform/suite/crvdata/ap/apdetpmb.h"
#include "platform/suite/crvdata/ap/apdetpmt.h"
#include "platform/suite/crvdata/ap/aphist.h"
#include "platform/suite/crvdata/ap/apinvpmb.h"
#include "platform/suite/crvdata/ap/apinvpmt.h"
#include "platform/suite/crvdata/ap/aplimits.h"
#include "platform/suite/crvdata/ap/pomaster.h"
#include "platform/suite/crvdata/ap/podetail.h"
#include "platform/suite/crvdata/ap/podetser.h"
#include "platform/suite/crvdata/ap/porec.h"
