#include "frame/caretinsertion.h"

#include <algorithm>

#include "platform/abc/editpopup.h"
#include "platform/abc/fieldcaret.h"
#include "platform/ui/window.h"

namespace crv::ar {

TextRange CaretInsertion::Where(const ui::Window& w, std::size_t length, std::size_t fallback) {
  const int field = w.feq(control_);
  const std::size_t at = std::min(fallback, length);
  if (!abc::FieldEditStateReported(field)) return {at, at};
  const abc::FieldEditState caret = abc::FieldEditStateOf(field);
  if (used_ && caret.selStart == usedStart_ && caret.selEnd == usedEnd_) return {at, at};
  used_ = true;
  usedStart_ = caret.selStart;
  usedEnd_ = caret.selEnd;
  const std::size_t from = std::min(static_cast<std::size_t>(std::max(caret.selStart, 1) - 1), length);
  const std::size_t to = caret.selEnd >= caret.selStart ? std::min(static_cast<std::size_t>(caret.selEnd), length) : from;
  return {from, std::max(from, to)};
}

}  // namespace crv::ar
