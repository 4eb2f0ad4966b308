#pragma once
// The company database's store of remembered field entries (table AUTOENTRY), the one the
// suite installs for EasyAutoEntryClass (registerMiscServices). Entries are kept per window
// section and control, shared by the company's users; each field keeps its newest ones.
#include <memory>

#include "platform/suite/libs/autoentry.h"

namespace crv {

std::shared_ptr<AutoEntryStore> companyAutoEntryStore();

}  // namespace crv
