#pragma once
// General ledger: accounts, transactions and transaction groups, batches, fiscal periods,
// banks and the ledger's other tables.
// Each table has its own header under gl/, and code includes the ones it uses: this header is
// for the family's registration only (scripts/tidy-includes.py replaces it anywhere else).
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "platform/suite/crvdata/gl/gltransb.h"
#include "platform/suite/crvdata/gl/gltgrpp.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glbank.h"
#include "platform/suite/crvdata/gl/glamort.h"
#include "platform/suite/crvdata/gl/glbal.h"
#include "platform/suite/crvdata/gl/glcgmem.h"
#include "platform/suite/crvdata/gl/glcgroup.h"
#include "platform/suite/crvdata/gl/gldepmem.h"
#include "platform/suite/crvdata/gl/gldepr.h"
#include "platform/suite/crvdata/gl/glgroup.h"
#include "platform/suite/crvdata/gl/glgrpmem.h"
#include "platform/suite/crvdata/gl/glloan.h"
#include "platform/suite/crvdata/gl/glrec.h"
#include "platform/suite/crvdata/gl/glrectrn.h"
#include "platform/suite/crvdata/gl/glstmt.h"
#include "platform/suite/crvdata/gl/glsubact.h"
