#include "frame/caretinsertion.h"

#include <algorithm>

#include "platform/runtime/strings.h"
#include "platform/ui/caret.h"
#include "platform/ui/window.h"

namespace crv::ar {
namespace {

// The byte offset of the text's character `n` (0-based; the text's end when it has fewer):
// the caret counts characters, the text is UTF-8.
std::size_t byteOfCharacter(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  for (; n > 0 && i < text.size(); --n) utf8Next(text, i);
  return i;
}

}  // namespace

TextRange CaretInsertion::Where(const ui::Window& w, std::string_view text, std::size_t fallback) {
  const std::size_t at = std::min(fallback, text.size());
  const ui::Caret caret = ui::caretOf(w, w.feq(control_));
  if (caret.report == 0 || caret.report == usedReport_) return {at, at};
  usedReport_ = caret.report;
  const auto start = static_cast<std::size_t>(std::max(caret.selStart, 1) - 1);
  const std::size_t from = byteOfCharacter(text, start);
  const std::size_t to = caret.selEnd >= caret.selStart ? byteOfCharacter(text, static_cast<std::size_t>(caret.selEnd)) : from;
  return {from, std::max(from, to)};
}

}  // namespace crv::ar
