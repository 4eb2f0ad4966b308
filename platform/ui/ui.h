#pragma once
// Everything a window procedure needs of the UI layer:
//   using namespace crv; using namespace crv::ui;
#include "platform/ui/constants.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/driver.h"
#include "platform/ui/list.h"
#include "platform/ui/window.h"
