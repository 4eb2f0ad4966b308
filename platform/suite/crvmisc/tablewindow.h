#pragma once
// What the suite's small windows over one table share (not for callers): the window names
// itself to the error object and keeps the table's relation open for its length only.
#include <string>
#include <utility>

#include "platform/abc/errors.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/abc/window.h"
#include "platform/db/file.h"

namespace crv::miscwindow {

class TableWindow : public abc::WindowManager {
 public:
  // `required`: the window does not open when the table cannot.
  TableWindow(db::File table, std::string procedure, bool required)
      : table_(table), procedure_(std::move(procedure)), required_(required) {}

  abc::Level Init() override {
    abc::errorsInUse().SetProcedureName(procedure_);
    const abc::Level rv = WindowManager::Init();
    if (rv != abc::Level::Benign) return rv;
    if (Relate::get(table_).Open() != abc::Level::Benign && required_) return abc::Level::Notify;
    opened_ = true;
    return abc::Level::Benign;
  }

  abc::Level Kill() override {
    const abc::Level rv = WindowManager::Kill();
    if (rv != abc::Level::Benign) return rv;
    if (opened_) Relate::get(table_).Close();
    opened_ = false;
    return rv;
  }

 protected:
  abc::RelationManager& relation() { return Relate::get(table_); }

 private:
  db::File table_;
  std::string procedure_;
  bool required_;
  bool opened_ = false;
};

}  // namespace crv::miscwindow
