#pragma once
// The cost-code chooser of the job-cost look-ups.
#include "platform/runtime/str.h"

namespace crv {

// The cost code handed to and from CODETYPELOOKUP: the code padded to 10 characters and its
// category of up to 4 (a code without a category stands alone). Process-wide, like the data
// library's other hand-offs.
inline Str<14> CODETYPEGROUPFIELD;

// `CODETYPELOOKUP` "Select a Cost Code": the company's cost codes (JCCODE) with a category
// (L labor, M material, S subcontract, E equipment, G general, B burden, or none). The list
// starts at the code in CODETYPEGROUPFIELD; "&Select" (or a double click) answers the chosen
// code and category there and GLOBALRESPONSE RequestCompleted; Cancel leaves it as it was.
void CODETYPELOOKUP();

}  // namespace crv
