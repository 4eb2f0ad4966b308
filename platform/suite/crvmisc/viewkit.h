#pragma once
// What the read-only views share (not for callers).
#include <string>
#include <string_view>
#include <utility>

#include "platform/abc/browse.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvmisc/tablewindow.h"
#include "platform/ui/list.h"
#include "platform/ui/window.h"

namespace crv::miscview {

// Puts a buffer back as it was when the view opened.
template <class Rec>
class KeepBuffer {
 public:
  explicit KeepBuffer(Rec& buffer) : buffer_(buffer), copy_(buffer) {}
  ~KeepBuffer() { buffer_ = copy_; }
  KeepBuffer(const KeepBuffer&) = delete;
  KeepBuffer& operator=(const KeepBuffer&) = delete;

 private:
  Rec& buffer_;
  Rec copy_;
};

// The window of a view whose list shows the rows of one table that belong to one parent (an
// invoice's lines, the invoices a receipt paid): the table's relation is open for the window's
// length only, and the list is ranged on the parent's id in `key` order. `addFields` pairs the
// table's fields with the row's (BrowseClass::AddField). "?Close" ends the window.
template <class Row>
class ChildListWindow final : public miscwindow::TableWindow {
 public:
  using AddFields = void (*)(abc::BrowseClass& browse, Row& row);
  ChildListWindow(std::string_view procedure, ui::Window& w, abc::BrowseClass& browse, std::string_view list,
                  ui::QueueSource<Row>& source, db::View& view, db::File table, db::Key key,
                  db::FieldName parentField, Long parentId, AddFields addFields)
      : TableWindow(table, std::string(procedure), true), win_(w), brw_(browse), list_(list), src_(source),
        view_(view), key_(key), parentField_(std::move(parentField)), parentId_(parentId), addFields_(addFields) {}

  abc::Level Init() override {
    const abc::Level rv = TableWindow::Init();
    if (rv != abc::Level::Benign) return rv;
    CancelControl = win_.feq("?Close");
    brw_.Init(list_, src_, view_, *this, relation());
    addFields_(brw_, src_.queue().buffer());
    brw_.AddSortOrder(key_);
    brw_.AddRange(parentField_, parentId_);
    Open(win_);
    return abc::Level::Benign;
  }

 private:
  ui::Window& win_;
  abc::BrowseClass& brw_;
  std::string list_;
  ui::QueueSource<Row>& src_;
  db::View& view_;
  db::Key key_;
  db::FieldName parentField_;
  Long parentId_;  // the range reads it each time the list loads
  AddFields addFields_;
};

// A customer's name, read through a buffer of the view's own ("" when not found).
std::string customerName(Long customerId);

}  // namespace crv::miscview
