#pragma once
// Cash sales and card processing: registers, sale headers and lines (unposted and posted),
// card authorisations.
// Each table has its own header under cs/, and code includes the ones it uses: this header is
// for the family's registration only (scripts/tidy-includes.py replaces it anywhere else).
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csheader.h"
#include "platform/suite/crvdata/cs/csdetail.h"
#include "platform/suite/crvdata/cs/csdenom.h"
#include "platform/suite/crvdata/cs/csdrawlog.h"
