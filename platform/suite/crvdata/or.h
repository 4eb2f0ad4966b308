#pragma once
// Sales orders and price quotes with their lines, bundles and shipments, and their per-user
// print work files.
// Each table has its own header under or/, and code includes the ones it uses: this header is
// for the family's registration only (scripts/tidy-includes.py replaces it anywhere else).
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/or/orqdet.h"
#include "platform/suite/crvdata/or/orqashd.h"
#include "platform/suite/crvdata/or/orship.h"
#include "platform/suite/crvdata/or/orphead.h"
#include "platform/suite/crvdata/or/orpdet.h"
#include "platform/suite/crvdata/or/orqphead.h"
#include "platform/suite/crvdata/or/orqpdet.h"
