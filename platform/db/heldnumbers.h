#pragma once
// Numbers of new records that rows are written under before the record itself (an order's
// lines while the order is on screen): who holds such a number, how it is given up without
// going back to the counter, and which rows stand under numbers whose record does not exist.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/file.h"

namespace crv::db {

// Forgets a number primed and not added without giving it back: rows may still stand under
// it, so no later record may take it. Clears the buffer's number.
void forgetAutoInc(const File& file);

// The holder's mark stays in the database until the record is added or given up, so upkeep
// can tell rows of a record still being entered from rows a session that is gone left behind.
// Inside a transaction the mark comes and goes with it.
struct HeldNumber {
  std::int64_t id = 0;
  std::string holder;
};
bool holdNumber(const File& file, std::int64_t id, std::string_view holder);
bool releaseNumber(const File& file, std::int64_t id);
// The numbers of the file's autoinc key held now; empty on failure (error state set).
std::optional<std::vector<HeldNumber>> heldNumbers(const File& file);

// The distinct non-zero values of `childField` of `child` that no row of `parent` holds in
// `parentField` (rows left under a record that was never written or is gone); `constants`
// further limit the child rows (field name, value), as a relation's constant links do.
// Empty on failure (error state set).
std::optional<std::vector<std::int64_t>> orphanLinks(const TableDef& child, std::string_view childField,
                                                     const TableDef& parent, std::string_view parentField,
                                                     const std::vector<std::pair<std::string, std::string>>& constants = {});

}  // namespace crv::db
