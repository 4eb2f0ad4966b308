#pragma once
// In-place editors of list cells: an entry, a drop list or a check box laid over one cell
// of a list, bound to the variable behind the cell. The list's owner (a browse) creates the
// editor, hands it each event of the window and acts on what it answers:
//
//   EditEntryClass ed;
//   ed.Init(QuickWindow, "?List", row, column, BoundRef::of(Row.Retention), "@n-14.2");
//   … for each event:  switch (ed.TakeEvent()) { case EditAction::Complete: save; ed.Kill(); … }
//
// Enter completes the edit, Esc cancels it (the variable gets its value back), Tab and
// Shift+Tab move to the next or previous cell of the row, Down and Up to the same cell of
// the next or previous row. A click elsewhere completes it as well.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/expr.h"
#include "platform/runtime/value.h"
#include "platform/ui/window.h"

namespace crv::abc {

enum class EditAction : std::uint8_t {
  None,      // the edit goes on
  Complete,  // take the value
  Cancel,    // value restored
  Forward,   // take the value, edit the next cell of the row
  Backward,  // take the value, edit the previous cell of the row
  Next,      // take the value, edit this column of the next row
  Previous,  // take the value, edit this column of the previous row
};

class EditClass {
 public:
  virtual ~EditClass();
  EditClass() = default;
  EditClass(const EditClass&) = delete;
  EditClass& operator=(const EditClass&) = delete;

  // Creates the editor over cell (row, column) of the list (row among the rows the list
  // holds, both from 1), bound to `var`, and gives it the focus.
  virtual void Init(ui::Window& w, ui::Target list, int row, int column, BoundRef var,
                    std::string_view picture = {});
  // Removes the editor; the focus goes back to the list when the editor had it.
  virtual void Kill();
  virtual void SetAlerts();
  // The window's current event, seen from the editor.
  virtual EditAction TakeEvent();

  int Feq() const { return feq_; }
  bool Active() const { return feq_ != 0; }

 protected:
  // Makes the editor control (at x, y, w, h) and answers it.
  virtual ui::Control& CreateControl(int x, int y, int w, int h) = 0;
  ui::Window* win_ = nullptr;
  int list_ = 0;
  int feq_ = 0;
  BoundRef var_;
  std::string picture_;
  Value original_;
};

class EditEntryClass : public EditClass {
 protected:
  ui::Control& CreateControl(int x, int y, int w, int h) override;
};

// A drop list: "Open Item|#O|Balance Forward|#B" as the UI's drop lists take them.
class EditDropListClass : public EditClass {
 public:
  void SetItems(std::string_view items) { items_ = items; }

 protected:
  ui::Control& CreateControl(int x, int y, int w, int h) override;

 private:
  std::string items_;
};

class EditCheckClass : public EditClass {
 public:
  void SetValues(Value onTrue, Value onFalse) {
    true_ = std::move(onTrue);
    false_ = std::move(onFalse);
  }

 protected:
  ui::Control& CreateControl(int x, int y, int w, int h) override;

 private:
  Value true_ = Value(1), false_ = Value(0);
};

}  // namespace crv::abc
