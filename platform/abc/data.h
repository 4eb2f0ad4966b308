#pragma once
// The table side of the class library, for window procedures:
//   using namespace crv; using namespace crv::ui; using namespace crv::abc;
#include "platform/abc/browse.h"
#include "platform/abc/filedrop.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/locators.h"
#include "platform/abc/relation.h"
