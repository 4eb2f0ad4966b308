/*
 * Emits the code of the three queue types once; without these lines the header's extern
 * declarations would have nothing to link to.
 */
#include "platform/suite/crvdata/globals.h"

namespace crv {

template class Queue<TagEntry>;
template class Queue<RxEntry>;
template class Queue<GroupMemberEntry>;

}  // namespace crv
