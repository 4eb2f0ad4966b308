#pragma once
// What the two engines implement behind Connection and Statement (not for the upper layer).
#include <memory>
#include <string>
#include <string_view>

#include "platform/db/engine.h"

namespace crv::db {

class StatementImpl {
 public:
  explicit StatementImpl(std::string text) : sql(std::move(text)) {}
  virtual ~StatementImpl() = default;
  StatementImpl(const StatementImpl&) = delete;
  StatementImpl& operator=(const StatementImpl&) = delete;

  virtual int parameterCount() const = 0;
  // `index` is already checked against parameterCount().
  virtual bool bind(int index, const Param& value) = 0;
  virtual Step step() = 0;
  virtual void reset() = 0;  // bindings kept
  virtual void clearBindings() = 0;

  virtual int columnCount() const = 0;
  virtual std::string_view columnName(int column) const = 0;
  virtual Param::Type columnType(int column) const = 0;
  virtual std::int64_t int64(int column) const = 0;
  virtual double real(int column) const = 0;
  virtual std::string_view text(int column) const = 0;
  virtual std::span<const unsigned char> blob(int column) const = 0;
  virtual std::int64_t changes() const = 0;
  // Rows in batches of this many (0: the engine's own way); see Statement::streamRows().
  virtual void setBatchRows(int) {}
  // One plan for every run, whatever the values; see Statement::planOnce().
  virtual void setPlanOnce(bool) {}

  const std::string sql;  // the caller's text: the statement cache's key
};

std::unique_ptr<Connection> openSqlite(std::string_view path, Error* error);
std::unique_ptr<Connection> openPostgres(std::string_view conninfo, Error* error);
// What every PostgreSQL connection the process (and what it forks) opens from now on runs as
// it opens, its failure the open's: a lease's presence (lease.cpp); empty for nothing.
void setPostgresOpening(std::string sql);

// Column values are only read while a row is current; out-of-range columns read as NULL.
inline bool columnInRange(int column, int count) { return column >= 0 && column < count; }

}  // namespace crv::db
