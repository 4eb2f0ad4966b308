#pragma once
// What the suite's small record forms share (not for callers): a WindowManager over one
// table's record with OK and Cancel, naming itself to the error object.
#include <string>
#include <utility>

#include "platform/abc/data.h"
#include "platform/abc/window.h"
#include "platform/ui/window.h"

namespace crv::miscforms {

class RecordForm : public abc::WindowManager {
 public:
  RecordForm(ui::Window& w, const db::File& file, abc::UpdateTarget& target, std::string procedure)
      : win_(w), file_(file), target_(target), procedure_(std::move(procedure)) {}

  abc::Level Init() override {
    abc::errorsInUse().SetProcedureName(procedure_);
    abc::Level rv = WindowManager::Init();
    if (rv != abc::Level::Benign) return rv;
    Relate::get(file_).Open();
    opened_ = true;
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

  abc::Level Kill() override {
    const abc::Level rv = WindowManager::Kill();
    if (rv != abc::Level::Benign) return rv;
    if (opened_) Relate::get(file_).Close();
    opened_ = false;
    return rv;
  }

 protected:
  ui::Window& win_;

 private:
  db::File file_;
  abc::UpdateTarget& target_;
  std::string procedure_;
  bool opened_ = false;
};

}  // namespace crv::miscforms
