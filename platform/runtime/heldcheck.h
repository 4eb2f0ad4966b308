#pragma once
// Whether the program stops when a person would wait on a held write (platform/runtime/
// threads.h, heldForWork): always in the debug builds (CRV_CHECK_HELD), and in a release
// build once a test program has turned it on (the test company does as it opens), so every
// build the tests run checks it. A release program never does: there a held write shows
// only as another user's refused save.

namespace crv {

bool checkingHeldForWork();
void checkHeldForWork();

}  // namespace crv
