#pragma once
// The tagged notes of a form's note list: the notes whose ids are in TAGQUE2, marked by the
// list's tag icon, which the send button hands on.
#include <string_view>

#include "platform/runtime/types.h"

namespace crv::ui {
class Window;
}
namespace crv::abc {
class BrowseClass;
}

namespace crv::ar {

class BrowseList;

bool noteTagged(Long id);
void tagNote(Long id);
void untagNote(Long id);

// The highlighted note of the list `listId` (its browse and rows) is tagged when it was not
// and untagged when it was; the row's tag icon (its first column's) follows.
void toggleHighlightedNote(ui::Window& w, std::string_view listId, abc::BrowseClass& browse, BrowseList& list,
                           std::string_view taggedIcon, std::string_view untaggedIcon);

}  // namespace crv::ar
