#pragma once
// Locators and steps of a browse's sort order.
//
// A locator turns what the user types into a place in the list: the list moves to the first
// row whose first order field is at or after the text (without regard to case when the
// order compares so -- a "nocase" key or an UPPER() term). Its text is shown in a control of
// the window when one is given.
//
//   StepLocatorClass         a character typed in the list: the first row from that character
//   EntryLocatorClass        an entry control: the list moves when the entry is completed
//   IncrementalLocatorClass  characters typed in the list add up (Backspace takes one back);
//                            its control only shows the text (the focus goes back to the list)
//   FilterLocatorClass       as the incremental one, but the list shows only the rows whose
//                            field begins with the text (Contains: holds it anywhere)
//
// A step turns the list's scroll thumb into a place in the order and back: the browse gives
// it the lowest and highest value of the order's first field whenever it loads.
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/expr.h"
#include "platform/runtime/value.h"
#include "platform/ui/window.h"

namespace crv::abc {

class BrowseClass;

class LocatorClass {
 public:
  LocatorClass() = default;
  virtual ~LocatorClass();
  LocatorClass(const LocatorClass&) = delete;
  LocatorClass& operator=(const LocatorClass&) = delete;

  // The control that shows the text and the variable it shows (the locator writes the text
  // there); either may be left out.
  template <Bindable T>
  requires(!std::is_const_v<T>) void Init(ui::Target control, T& variable) { init(control, BoundRef::of(variable)); }
  void Init(ui::Target control = 0) { init(control, {}); }

  const std::string& Text() const { return text_; }
  // Sets the text and shows it.
  virtual void Set(std::string_view text);
  // Empties the text.
  virtual void Reset() { Set({}); }
  // A character typed into the list (KEYCHAR(); Backspace is 8): true when the list should
  // go to the text.
  virtual bool TakeChar(int ch);
  // The locator's control was completed: true when the list should go to the text.
  virtual bool TakeAccepted() { return false; }
  // The control got the focus: true when the focus goes back to the list.
  virtual bool TakeSelected() { return false; }
  // The rows are narrowed to the text instead of the list moving to it.
  virtual bool Filters() const { return false; }
  // The control that shows the text (its field number once the window is open; 0 for none).
  int Control() const { return feq_; }

 protected:
  friend class BrowseClass;
  void init(ui::Target control, BoundRef variable);
  // The browse's window, once the window is open.
  void attach(ui::Window& w);
  void show();

  ui::Window* win_ = nullptr;
  int feq_ = 0;
  std::string id_;
  BoundRef var_;
  std::string text_;
};

class StepLocatorClass : public LocatorClass {
 public:
  bool TakeChar(int ch) override;
};

class EntryLocatorClass : public LocatorClass {
 public:
  bool TakeChar(int ch) override;
  bool TakeAccepted() override;
};

class IncrementalLocatorClass : public EntryLocatorClass {
 public:
  bool TakeChar(int ch) override;
  bool TakeAccepted() override { return false; }
  bool TakeSelected() override { return true; }
};

class FilterLocatorClass : public IncrementalLocatorClass {
 public:
  bool Filters() const override { return true; }
  // The field holds the text anywhere, rather than beginning with it.
  bool Contains = false;
};

// ---- steps ----------------------------------------------------------------------------------

class StepClass {
 public:
  virtual ~StepClass();
  // The order's first field runs from low to high in the rows the list may show.
  virtual void SetLimit(const Value& low, const Value& high);
  bool HasLimits() const { return limited_; }
  // Where a value stands, 0 to 100.
  virtual int GetPercentile(const Value& v) const = 0;
  // The value at a place of the thumb, 0 to 100.
  virtual Value GetValue(int percent) const = 0;

 protected:
  Value low_, high_;
  bool limited_ = false;
};

// Whole numbers, dates and times: the range is spread evenly.
class StepLongClass : public StepClass {
 public:
  int GetPercentile(const Value& v) const override;
  Value GetValue(int percent) const override;
};

// Decimals and reals.
class StepRealClass : public StepClass {
 public:
  int GetPercentile(const Value& v) const override;
  Value GetValue(int percent) const override;
};

// Text: by the first character, among digits and letters between the limits.
class StepStringClass : public StepClass {
 public:
  int GetPercentile(const Value& v) const override;
  Value GetValue(int percent) const override;
};

// Values of the procedure's choosing, in order, each an equal share of the thumb.
class StepCustomClass : public StepClass {
 public:
  void AddItem(const Value& v) { items_.push_back(v); }
  int GetPercentile(const Value& v) const override;
  Value GetValue(int percent) const override;

 private:
  std::vector<Value> items_;
};

}  // namespace crv::abc
