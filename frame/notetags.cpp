/*
 * Keeps the set of tagged note ids in TAGQUE2 and switches the highlighted note in or out of it,
 * updating the row's icon to match.
 */
#include "frame/notetags.h"

#include <string>

#include "frame/browselist.h"
#include "platform/abc/browse.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/ui/ui.h"

namespace crv::ar {

bool noteTagged(Long id) {
  for (int i = 1; i <= TAGQUE2.RECORDS(); ++i)
    if (TAGQUE2.entry(i).ID == id) return true;
  return false;
}

void tagNote(Long id) {
  // Keeps each id in the queue once, so untagNote() can stop at its first match.
  if (noteTagged(id)) return;
  TAGQUE2.buffer().ID = id;
  TAGQUE2.ADD(&TagEntry::ID);
}

void untagNote(Long id) {
  for (int i = 1; i <= TAGQUE2.RECORDS(); ++i) {
    if (TAGQUE2.entry(i).ID == id) {
      // GET makes this entry the current one, which DELETE then removes.
      TAGQUE2.GET(i);
      TAGQUE2.DELETE();
      return;
    }
  }
}

void toggleHighlightedNote(ui::Window& w, std::string_view listId, abc::BrowseClass& browse, BrowseList& list,
                           std::string_view taggedIcon, std::string_view untaggedIcon) {
  const int r = browse.CurrentChoice();
  if (r <= 0) return;
  // Loads the highlighted row into NOTE, whose RecordID is used below.
  browse.UpdateBuffer();
  std::string& icon = list.queue().entry(r).icons[0];
  if (noteTagged(NOTE.RecordID)) {
    untagNote(NOTE.RecordID);
    icon = untaggedIcon;
  } else {
    tagNote(NOTE.RecordID);
    icon = taggedIcon;
  }
  w[listId].setSelected(r);
  w.display(listId);
}

}  // namespace crv::ar
