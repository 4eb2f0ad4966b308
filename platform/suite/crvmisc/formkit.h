#pragma once
// What the suite's small record forms share (not for callers): a WindowManager over one
// table's record with OK and Cancel, naming itself to the error object.
#include <string>
#include <utility>

#include "platform/abc/data.h"
#include "platform/abc/window.h"
#include "platform/suite/crvmisc/tablewindow.h"
#include "platform/ui/window.h"

namespace crv::miscforms {

class RecordForm : public miscwindow::TableWindow {
 public:
  RecordForm(ui::Window& w, const db::File& file, abc::UpdateTarget& target, std::string procedure)
      : TableWindow(file, std::move(procedure), false), win_(w), target_(target) {}

  abc::Level Init() override {
    const abc::Level rv = TableWindow::Init();
    if (rv != abc::Level::Benign) return rv;
    AddUpdateFile(target_);
    OKControl = win_.feq("?OK");
    CancelControl = win_.feq("?Cancel");
    if (PrimeUpdate() != abc::Level::Benign) return abc::Level::Notify;
    Open(win_);
    if (Request == abc::req::View) {
      for (ui::Control* c : win_.controls())
        if (c->is(ui::CtlKind::Button) && c->feq() != OKControl && c->feq() != CancelControl) c->disable();
    }
    return abc::Level::Benign;
  }

 protected:
  ui::Window& win_;

 private:
  abc::UpdateTarget& target_;
};

}  // namespace crv::miscforms
