#pragma once
// Contact manager: contacts, groups and members, activities, letters, and the customer
// contacts and phone numbers.
// Each table has its own header under cm/, and code includes the ones it uses: this header is
// for the family's registration only (scripts/tidy-includes.py replaces it anywhere else).
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmgrpmem.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmletter.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/cm/phone.h"
