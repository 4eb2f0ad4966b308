/*
 * Turns a window's drop event into the target row and the operation chosen by the held keys, or
 * nothing when event, list, drag id or row does not match.
 */
#include "frame/listdrop.h"

#include "platform/runtime/strings.h"
#include "platform/ui/constants.h"
#include "platform/ui/window.h"

namespace crv::ar {

std::optional<RowDrop> droppedOnRow(ui::Window& w, std::string_view target, std::string_view dragId) {
  const ui::EventInfo& ev = w.event();
  if (ev.event != ui::EVENT::Drop || ev.field != w.feq(target)) return std::nullopt;
  if (UPPER(ev.dragId) != UPPER(dragId)) return std::nullopt;
  const ui::Control& list = w[target];
  const int row = list.mouseDownRow();
  if (row < 1 || row > list.rowCount()) return std::nullopt;
  // Read at call time, so call this while the drop is being handled.
  const int keys = ui::KEYSTATE();
  return RowDrop{row, (keys & ui::KEY::Ctrl) != 0, (keys & ui::KEY::Shift) != 0};
}

}  // namespace crv::ar
