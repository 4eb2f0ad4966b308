#pragma once
// Column-header sorting of a list. A click on a header sorts the list by that column, a
// second click reverses it, Ctrl+click adds the column as a further key (or reverses it
// there) and Shift+click gives the list back its own order. Sorted headers read "Name[+]",
// "Name[-]" or, with several keys, "Name[+1]", "City[-2]".
//
// Each list window owns one object per list and overrides SetSortOrder to hand the order
// to its browse:
//
//   struct SortHeader1Class : SortHeaderClass {
//     void SetSortOrder(std::string_view order) override {
//       if (!order.empty()) { BRW1.ReplaceSort(order, &Locator1); BRW1.SetLocatorFromSort(); }
//       else { BRW1.RestoreSort(); BRW1.ResetSort(true); }
//     }
//   } SortHeader1;
//   SortHeader1.Init(Queue1, "?Browse:1", View1);        // ThisWindow.Init, list set up
//   SortHeader1.SetAlerts();                              // ThisWindow.SetAlerts
//   if (SortHeader1.TakeEvents()) → handled               // first in ThisWindow.TakeEvent
//   SortHeader1.ClearSort();                              // BRW1.SetSort, when the sort moved
//   SortHeader1.Kill();                                   // ThisWindow.Kill
//
// The window model reports a header click as one EVENT::HeaderPressed (KEYSTATE() tells
// Ctrl and Shift); when the window alerts that click, it comes as PreAlertKey / AlertKey
// with the list's mouse-down zone on the header instead, and is taken the same way. The
// press and release of the mouse are PressHeader / MoveMouse / ReleaseHeader, so a front
// end that reports them separately keeps the pressed-cell look and "moved off, nothing
// happens" behaviour.
//
// A column is sorted by the field it names (Column::field, "ARC:CustomerName"); a column
// without one, or naming no field of the data dictionary, cannot be sorted.
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/queue.h"
#include "platform/ui/window.h"

namespace crv::db {
class View;
}

namespace crv::ar {

class SortHeaderClass {
 public:
  // The last mouse key: a click, a Shift+click, a Ctrl+click.
  static constexpr int MouseClick = 1;
  static constexpr int ShiftClick = 257;
  static constexpr int CtrlClick = 513;

  // A key of the sort list: its column and the column with its direction as sign.
  struct SortKey {
    int column = 0;
    int signedColumn = 0;
    bool operator==(const SortKey&) const = default;
  };

  SortHeaderClass() = default;
  virtual ~SortHeaderClass();
  SortHeaderClass(const SortHeaderClass&) = delete;
  SortHeaderClass& operator=(const SortHeaderClass&) = delete;

  // Sets the object up for a list of the thread's top window (once; later calls do
  // nothing): notes each column's designed header text and creates the hidden indicator.
  void Init(QueueBase& queue, ui::Target list, const db::View& view);
  void Init(QueueBase& queue, ui::Target list);  // no view: any named field may be sorted
  // The callers' form with the store of a saved order (an INI file and section). Every list
  // of the module passes both blank, so a header sort ends with its window; a store is
  // neither read nor written.
  void Init(QueueBase& queue, ui::Target list, std::string_view iniFile, std::string_view section,
            const db::View& view);
  void SetAlerts();
  // True when the event was a header click of this list (the window then treats it as
  // handled). False for anything else, and always before Init.
  bool TakeEvents();
  // Every header back to its designed text; no sort key left.
  void ClearSort();
  // ClearSort, then the list's own order (SetSortOrder with an empty order).
  void ResetSort();
  void Kill();

  // One term of the order: sign and field, under UPPER( ) for a text column while upper-
  // case comparison is on; numeric, time, date and scientific pictures (@N @T @D @E) never.
  virtual std::string GetSortExpression(std::string_view sign, std::string_view fieldName, std::string_view picture);
  // Hands the order to the list; empty: the list's own order. Overridden by every list.
  virtual void SetSortOrder(std::string_view order);
  virtual bool ValidateColumn(std::string_view fieldName);
  // Asked before the current single-column sort is reversed.
  virtual bool ConfirmColumn(std::string_view fieldName);

  // The mouse on a header cell. PressHeader answers whether the cell is now pressed (the
  // column exists and may be sorted); MoveMouse follows the mouse on or off that cell;
  // ReleaseHeader applies the click when the mouse is still on it.
  bool PressHeader(int column, int mouseKey = MouseClick);
  void MoveMouse(bool overCell);
  void ReleaseHeader();

  bool initialised() const { return indicator_ != 0; }
  int ListSortColumn = 0;
  int PrevListSortColumn = 0;
  // Text columns compare in upper case; on unless the window turns it off.
  bool UpperCase = true;
  const std::vector<SortKey>& SortList() const { return sortList_; }
  int MouseState() const { return mouseState_; }
  int LastMouseKey() const { return mouseKey_; }
  // The pressed-cell indicator (a control of the window) and the header text a column was
  // designed with.
  int IndicatorFeq() const { return indicator_; }
  std::string DesignedHeader(int column) const;
  // The field name of a column in upper case ("ARC:CUSTOMERNAME"); empty for none.
  std::string ColumnField(int column) const;

 private:
  struct HeaderEntry {
    std::string text;  // as designed
    int fieldNo = 0;   // the cell of the row the column shows
  };

  void init(QueueBase& queue, ui::Target list, const db::View* view);
  ui::Control* listControl() const;
  bool hasHeader() const;
  bool columnExists(int column) const;
  void restoreHeaders();
  void showPressed(bool pressed);
  void applyClick();
  void applySort();
  int mouseKeyOf(int key) const;

  ui::Window* window_ = nullptr;
  QueueBase* queue_ = nullptr;
  const db::View* view_ = nullptr;
  int list_ = 0;
  int indicator_ = 0;
  int pressedColumn_ = 0;  // the column whose header text is moved while pressed
  std::vector<HeaderEntry> headers_;
  std::vector<SortKey> sortList_;
  int mouseKey_ = MouseClick;
  int clicked_ = 0;
  int mouseState_ = 0;
};

}  // namespace crv::ar
