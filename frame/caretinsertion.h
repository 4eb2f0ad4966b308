#pragma once
// Pieces put into a text field (a merge field, a part of a filter): they go where the user's
// caret is, over the selection, as the window layer reports them for the field. A report
// already used is no news: the caret has not moved since, and the next piece goes where the
// form itself says (after the last piece, or the text's end).
//
//   CaretInsertion Caret{"?LocalFilter"};
//   const TextRange at = Caret.Where(w, text.size(), end);   // [from, to) of the text to replace
#include <cstddef>
#include <string>
#include <utility>

namespace crv::ui {
class Window;
}

namespace crv::ar {

struct TextRange {
  std::size_t from = 0;  // 0-based
  std::size_t to = 0;    // one past the last character replaced; == from: nothing replaced
};

class CaretInsertion {
 public:
  explicit CaretInsertion(std::string control) : control_(std::move(control)) {}
  // The range of the field's text (of `length` characters) a piece replaces: the caret or
  // selection reported since the last call, else an empty range at `fallback`.
  TextRange Where(const ui::Window& w, std::size_t length, std::size_t fallback);

 private:
  std::string control_;
  bool used_ = false;
  int usedStart_ = 0, usedEnd_ = 0;
};

}  // namespace crv::ar
