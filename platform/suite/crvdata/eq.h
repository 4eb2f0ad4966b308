#pragma once
// Equipment.
// Each table has its own header under eq/; code that uses a few tables includes those.
#include "platform/suite/crvdata/eq/eqheader.h"
#include "platform/suite/crvdata/eq/eqcost.h"
#include "platform/suite/crvdata/eq/eqprior.h"
#include "platform/suite/crvdata/eq/eqpriorm.h"
