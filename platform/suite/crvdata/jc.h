#pragma once
// Job cost: jobs, phases, cost codes, change orders, draw history, managers and the job report
// limits.
// Each table has its own header under jc/, and code includes the ones it uses: this header is
// for the family's registration only (scripts/tidy-includes.py replaces it anywhere else).
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jccod.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jcbilldet.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "platform/suite/crvdata/jc/jclimits.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccode.h"
#include "platform/suite/crvdata/jc/jcact.h"
#include "platform/suite/crvdata/jc/jcactco.h"
#include "platform/suite/crvdata/jc/jcactlnk.h"
#include "platform/suite/crvdata/jc/jcactpre.h"
#include "platform/suite/crvdata/jc/jccodelink.h"
#include "platform/suite/crvdata/jc/jcexcept.h"
#include "platform/suite/crvdata/jc/jcpiece.h"
#include "platform/suite/crvdata/jc/jcwage.h"
