#pragma once
// What the class library's table classes share (not for procedures).
#include <string>
#include <string_view>

#include "platform/abc/errors.h"
#include "platform/db/dictionary.h"
#include "platform/runtime/value.h"

namespace crv::abc {
class FileManager;
}  // namespace crv::abc

namespace crv::abc::detail {

// A file or key of a table known only by its definition (relations name tables by name).
db::File fileOf(const db::TableDef& table, void* buffer);
db::Key keyOf(const db::TableDef& table, int index, void* buffer);

// A field element of a record as a value, and written from one (converted as the field's
// own assignment converts; false when the value does not fit).
Value readField(const db::FieldDef& f, const void* record, int element = 0);
bool writeField(const db::FieldDef& f, void* record, const Value& v, int element = 0);

// Every field of two records equal (text ignoring trailing blanks).
bool recordsEqual(const db::TableDef& table, const void* a, const void* b);

// The number a new record primed, held in this session's name when rows may gather under it
// before the record is written (relation.cpp; Level::Notify, reported, when it cannot be); let
// go once the record is added.
Level holdPrimed(FileManager& m);
void releasePrimed(FileManager& m);

}  // namespace crv::abc::detail
