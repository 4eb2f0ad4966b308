#pragma once
// Inventory: items, quantities by location and bin, received units, prices, serial numbers,
// locations, bins, bundles, vendors of items.
// Each table has its own header under in/, and code includes the ones it uses: this header is
// for the family's registration only (scripts/tidy-includes.py replaces it anywhere else).
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/inasmbly.h"
#include "platform/suite/crvdata/in/invendor.h"
