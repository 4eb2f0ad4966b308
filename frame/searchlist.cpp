#include "frame/searchlist.h"

#include <utility>

#include "frame/browselist.h"
#include "frame/procedurewindow.h"
#include "platform/db/search.h"
#include "platform/db/view.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using namespace crv::ui;

static_assert(db::kContainsScanLimit == 20000 && db::kContainsIndexedLength == 3);

SearchList::SearchList(BrowseList& list, db::View& view, Controls controls, std::string rows,
                       std::function<void()> take)
    : list_(list),
      view_(view),
      controls_(std::move(controls)),
      limitedText_("Only the first 20,000 " + rows + " were searched: type 3 or more letters."),
      take_(std::move(take)) {}

void SearchList::Attach(ProcedureWindow& window) {
  window_ = &window;
  // Accepting the text searches once, through "Go" after the action's own steps: a press of
  // "Go" that took the text on its way has searched by then, and the posted one is spared.
  window.onAccepted(controls_.text, [this] {
    searchDue_ = true;
    ++goPosted_;
    POST(EVENT::Accepted, controls_.go);
  });
  window.onAccepted(controls_.go, [this] {
    // A posted event carries no key; a press by mouse or keyboard carries its own.
    if (KEYCODE() == 0 && goPosted_ > 0) {
      --goPosted_;
      if (!searchDue_) return;
    }
    search();
  });
  window.onAccepted(controls_.ok, [this] {
    choose();
    return abc::Level::Notify;
  });
  window.onSelected(controls_.ok, [this] {
    choose();
    return abc::Level::Notify;
  });
}

void SearchList::search() {
  searchDue_ = false;
  view_.setContains(Text.clip());
  ResetQueue(abc::ResetMode::Top);
  Limited = view_.containsLimited() ? limitedText_ : "";
  DISPLAY(controls_.list);
  DISPLAY(controls_.limited);
  if (FocusListAfterSearch) SELECT(controls_.list);
}

void SearchList::choose() {
  if (chosen_) return;
  chosen_ = true;
  if (Records() != 0 && CurrentChoice() != 0) {
    UpdateBuffer();
    take_();
  }
  window_->SetResponse(RequestCompleted);
}

void SearchList::TakePageLoaded() {
  BrowseClass::TakePageLoaded();
  list_.stripe();
}

// A double-click chooses; Enter on the list is the window's.
abc::Level SearchList::TakeEvent() {
  ui::Window& w = *window_->Win;
  const EventInfo& ev = w.event();
  if (ev.event == EVENT::Accepted && ev.field == w.feq(controls_.list)) {
    if (KEYCODE() != KEY::MouseLeft2) return abc::Level::Benign;
    choose();
    return abc::Level::Notify;
  }
  return BrowseClass::TakeEvent();
}

}  // namespace crv::ar
