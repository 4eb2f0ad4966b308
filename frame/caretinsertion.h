#pragma once
// Pieces put into a text field (a merge field, a part of a filter): they go where the user's
// caret is, over the selection, as the window layer reports them for the field. A report
// already used is no news: the caret has not moved since, and the next piece goes where the
// form itself says (after the last piece, or the text's end).
//
//   CaretInsertion Caret{"?LocalFilter"};
//   const TextRange at = Caret.Where(w, text, end);   // [from, to) of the text to replace
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace crv::ui {
class Window;
}

namespace crv::ar {

// Byte offsets into the field's UTF-8 text.
struct TextRange {
  std::size_t from = 0;  // 0-based
  std::size_t to = 0;    // one past the last byte replaced; == from: nothing replaced
};

class CaretInsertion {
 public:
  explicit CaretInsertion(std::string control) : control_(std::move(control)) {}
  // The range of the field's text a piece replaces: the caret or selection reported since the
  // last call, else an empty range at `fallback` (a byte offset).
  TextRange Where(const ui::Window& w, std::string_view text, std::size_t fallback);

 private:
  std::string control_;
  unsigned long usedReport_ = 0;
};

}  // namespace crv::ar
