#pragma once
// Equipment.
// Each table has its own header under eq/, and code includes the ones it uses: this header is
// for the family's registration only (scripts/tidy-includes.py replaces it anywhere else).
#include "platform/suite/crvdata/eq/eqheader.h"
#include "platform/suite/crvdata/eq/eqcost.h"
#include "platform/suite/crvdata/eq/eqprior.h"
#include "platform/suite/crvdata/eq/eqpriorm.h"
