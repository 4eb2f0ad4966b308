#pragma once
// The window side of the class library, for window procedures:
//   using namespace crv; using namespace crv::ui; using namespace crv::abc;
#include "platform/abc/calendar.h"
#include "platform/abc/calls.h"
#include "platform/abc/edit.h"
#include "platform/abc/errors.h"
#include "platform/abc/fuzzy.h"
#include "platform/abc/ini.h"
#include "platform/abc/popup.h"
#include "platform/abc/resize.h"
#include "platform/abc/toolbar.h"
#include "platform/abc/window.h"
