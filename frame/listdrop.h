#pragma once
// Rows of one list dragged onto a row of another: the documents of a batch dragged onto
// another batch in the batch list. The document list declares `.dragId(kRowDragId)` and the
// batch list `.dropId(kRowDragId)`; the window asks droppedOnRow() on each event. The keys
// held while dragging choose the operation, the same for every such list:
//   drag+drop        move the highlighted row        drag+Ctrl+drop        copy it
//   drag+Shift+drop  move every row the list holds   drag+Ctrl+Shift+drop  copy them all
// The list's pop-up menu offers the same four under these texts (the key held after the tab).
#include <optional>
#include <string_view>

namespace crv::ui {
class Window;
}

namespace crv::ar {

inline constexpr std::string_view kRowDragId = "FromList";

inline constexpr std::string_view kMoveHighlightedItem = "Move Highlighted\tDrag+Drop";
inline constexpr std::string_view kMoveAllItem = "Move All\tDrag+Shift+Drop";
inline constexpr std::string_view kCopyHighlightedItem = "Copy Highlighted\tDrag+Ctrl+Drop";
inline constexpr std::string_view kCopyAllItem = "Copy All\tDrag+Ctrl+Shift+Drop";

struct RowDrop {
  int row = 0;        // the target list's row the drop landed on
  bool copy = false;  // Ctrl held: copy, otherwise move
  bool all = false;   // Shift held: every row the source list holds, otherwise the highlighted one
  const char* operation() const { return copy ? "Copy" : "Move"; }
};

// When the window's current event is a drop of `dragId` on a row of the list `target`: the
// row and the operation the keys held ask for. Nothing for any other event, and for a drop
// below the last row.
std::optional<RowDrop> droppedOnRow(ui::Window& w, std::string_view target, std::string_view dragId = kRowDragId);

}  // namespace crv::ar
