#pragma once
// The raw side's reads and binds of single columns, each in the type its column stores: money
// through the column's own codec (an integer mantissa on SQLite, NUMERIC on PostgreSQL), text
// as it stands, and the quoted names of a statement's columns.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "bench/raw_sql.h"
#include "platform/db/engine.h"
#include "platform/runtime/decimal.h"

namespace crvbench {

// Money read from a DECIMAL(precision, scale) column.
inline crv::Decimal rawDecimal(const crv::db::Statement& st, int column, int precision, int scale) {
  const auto m = crv::db::connection()->dialect().decimal(precision, scale).read(st, column);
  if (!m) die("raw decimal");
  return crv::Decimal::fromScaled(*m, scale);
}

// Money bound for a DECIMAL(precision, scale) column.
inline crv::db::Param rawMoney(const crv::Decimal& v, int precision, int scale) {
  const auto p = crv::db::connection()->dialect().decimal(precision, scale).param(v.mantissa(), scale);
  if (!p) die("raw money");
  return *p;
}

inline crv::db::Param rawInt(std::int64_t v) { return crv::db::Param(v); }

// `"a", "b", "c"` for a SELECT list.
inline std::string rawColumns(std::initializer_list<std::string_view> names) {
  const crv::db::Dialect& d = crv::db::connection()->dialect();
  std::string out;
  for (std::string_view n : names) out += (out.empty() ? "" : ", ") + d.quote(n);
  return out;
}

inline std::string rawName(std::string_view name) { return crv::db::connection()->dialect().quote(name); }

}  // namespace crvbench
