#pragma once
// The owner of a set of notes as JOBFIELD and ReportFilter name it (not for callers).
#include <string>

#include "platform/runtime/types.h"

namespace crv::miscnotes {

struct NoteOwner {
  std::string table;     // NOTE:FileName ("" for a customer)
  std::string id;        // NOTE:EntityID
  Long customerId = 0;   // a customer's own notes (JOBFIELD "Customer")
  bool customer() const { return customerId != 0 || table.empty(); }
};

// The owner JOBFIELD names with the id `idText` (trailing text after the first blank is not
// part of it).
NoteOwner noteOwner(const std::string& jobField, const std::string& idText);

}  // namespace crv::miscnotes
