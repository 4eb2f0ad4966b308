/*
 * Defines the Images table, reached through the prefix IMG.
 */
#include "platform/suite/crvdata/sys/images.h"

namespace crv {

CRV_DEFINE_TABLE(IMAGES, IMG, "Images", "")

}  // namespace crv
