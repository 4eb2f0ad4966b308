#include "receipts/browsearrecpt.h"

#include <gtest/gtest.h>

namespace {
}  // namespace
