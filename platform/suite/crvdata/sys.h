#pragma once
// The suite's own tables: company settings, users, the activity log, logged-in users, notes,
// attachments, e-mail log, drop lists and the text-line export and import files.
// Each table has its own header under sys/, and code includes the ones it uses: this header is
// for the family's registration only (scripts/tidy-includes.py replaces it anywhere else).
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/systems2.h"
#include "platform/suite/crvdata/sys/control.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvdata/sys/passfail.h"
#include "platform/suite/crvdata/sys/netuser.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/emaillog.h"
#include "platform/suite/crvdata/sys/droplist.h"
#include "platform/suite/crvdata/sys/expire.h"
#include "platform/suite/crvdata/sys/postlog.h"
#include "platform/suite/crvdata/sys/export.h"
#include "platform/suite/crvdata/sys/import.h"
