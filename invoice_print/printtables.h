#pragma once
// Table use shared by the invoice print procedures: a table opened for the length of a run
// when the thread has not opened it (and closed again after), and the company settings row.
#include <string>
#include <string_view>

#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {

class TableUse {
 public:
  // A failed open shows `failText` (after the runtime's error text with `withError`); an
  // empty text shows nothing.
  explicit TableUse(const db::File& f, std::string_view failText = {}, bool withError = false) : f_(f) {
    if (db::isOpen(f_)) return;
    opened_ = OPEN(f_);
    if (!opened_ && !failText.empty()) ui::MESSAGE(withError ? ERROR() + std::string(failText) : std::string(failText));
  }
  ~TableUse() {
    if (opened_) CLOSE(f_);
  }
  TableUse(const TableUse&) = delete;
  TableUse& operator=(const TableUse&) = delete;

 private:
  const db::File& f_;
  bool opened_ = false;
};

// The company settings: the first row of SYSTEMS into its buffer (blank when there is none).
inline bool readCompanySettings() {
  SET(SYSTEMS);
  if (NEXT(SYSTEMS)) return true;
  CLEAR(SYS);
  return false;
}

}  // namespace crv::ar
