#pragma once
// Inventory: items, quantities by location and bin, received units, prices, serial numbers,
// locations, bins, bundles, vendors of items.
// Each table has its own header under in/; code that uses a few tables includes those.
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/inasmbly.h"
#include "platform/suite/crvdata/in/invendor.h"
