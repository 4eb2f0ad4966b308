/*
 * Defines the CONTACT table under the name "Contact", with no options.
 */
#include "platform/suite/crvdata/cm/contact.h"

namespace crv {

CRV_DEFINE_TABLE(CONTACT, CON, "Contact", "")

}  // namespace crv
