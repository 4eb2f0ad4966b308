#pragma once
// Plain SQL for the benchmarks' "raw" side: an insert of every field of a record, bound the
// way its column stores it, and a statement with parameters, on the current connection.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"

namespace crvbench {

[[noreturn]] inline void die(const std::string& what) {
  std::fprintf(stderr, "%s: %d %s\n", what.c_str(), crv::ERRORCODE(), crv::ERROR().c_str());
  std::exit(1);
}

struct RawTable {
  const crv::db::TableDef* def;
  std::string insert;
  std::vector<crv::db::Param> row;
};

inline RawTable rawTable(const crv::db::TableDef& def) {
  using namespace crv::db;
  const Dialect& d = connection()->dialect();
  std::string cols, marks;
  for (const FieldDef& f : def.fields) {
    cols += (cols.empty() ? "" : ", ") + d.quote(f.name);
    marks += marks.empty() ? "?" : ", ?";
  }
  return {&def, "INSERT INTO " + d.quote(def.name) + " (" + cols + ") VALUES (" + marks + ")",
          std::vector<Param>(def.fields.size())};
}

// Binds every field of a record the way its column stores it, and runs the insert.
inline void rawInsert(RawTable& t, const void* record) {
  using namespace crv::db;
  const Dialect& d = connection()->dialect();
  for (std::size_t i = 0; i < t.def->fields.size(); ++i) {
    const FieldDef& f = t.def->fields[i];
    const void* e = f.element(record);
    switch (f.type) {
      case FieldType::String:
      case FieldType::Memo: t.row[i] = Param(std::string(crv::clipView(f.io->getText(e)))); break;
      case FieldType::Real:
      case FieldType::SReal: t.row[i] = Param(f.io->getReal(e)); break;
      case FieldType::Decimal: {
        const crv::Decimal v = f.io->getDecimal(e);
        t.row[i] = *d.decimal(f.size, f.places).param(v.rounded(f.places).mantissa(), f.places);
        break;
      }
      default: t.row[i] = Param(static_cast<std::int64_t>(f.io->getInt(e))); break;
    }
  }
  Statement st = connection()->prepare(t.insert);
  st.bind(std::span<const Param>(t.row));
  if (!st.run()) die("raw insert " + t.def->name + ": " + connection()->lastError().text);
}

// The columns of a row read the way a program reading them by hand would: each in the type it
// is stored in.
inline void readAll(const crv::db::Statement& st, std::int64_t& sink) {
  const int n = st.columnCount();
  for (int c = 0; c < n; ++c) {
    switch (st.type(c)) {
      case crv::db::Param::Type::Int: sink += st.int64(c); break;
      case crv::db::Param::Type::Real: sink += static_cast<std::int64_t>(st.real(c)); break;
      case crv::db::Param::Type::Text: sink += static_cast<std::int64_t>(st.text(c).size()); break;
      default: break;
    }
  }
}

inline void rawExec(const std::string& sql, std::initializer_list<crv::db::Param> params) {
  using namespace crv::db;
  Statement st = connection()->prepare(sql);
  st.bind(params);
  if (!st.run()) die("raw: " + connection()->lastError().text);
}

// The URL of database `name` on the server `url` names (its database part replaced).
inline std::string databaseUrl(const std::string& url, const std::string& name) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t query = url.find('?', start);
  const std::size_t path = url.find('/', start);
  const std::size_t end = query == std::string::npos ? url.size() : query;
  const std::size_t cut = path == std::string::npos || path > end ? end : path;
  return url.substr(0, cut) + "/" + name + url.substr(end);
}

// PostgreSQL: the customer table's trigram indexes, the customer search's (their oids).
inline constexpr const char* kCustomerSearchIndexes =
    "SELECT ci.oid FROM pg_index i JOIN pg_class ci ON ci.oid = i.indexrelid JOIN pg_am am ON am.oid = ci.relam "
    "WHERE i.indrelid = '\"ARCUST\"'::regclass AND am.amname = 'gin' AND starts_with(ci.relname, "
    "'ARCUST_crv_search_')";

// PostgreSQL: the size of every structure the customer search keeps -- its walk table with
// that table's index, and the customer table's trigram indexes (which answer a search in any
// other order, and its counts) -- beside the customer table's with its other indexes, in bytes.
struct CustomerSearchSizes {
  std::int64_t walk = 0, trigram = 0, table = 0;
  std::int64_t search() const { return walk + trigram; }
};
inline CustomerSearchSizes customerSearchSizes(crv::db::Connection& c) {
  CustomerSearchSizes s;
  s.walk = c.queryInt("SELECT COALESCE(sum(pg_total_relation_size(quote_ident(tablename))), 0) FROM pg_tables WHERE "
                      "schemaname = current_schema() AND starts_with(tablename, 'ARCUST_crv_search_w_')")
               .value_or(0);
  s.trigram = c.queryInt(std::string("SELECT COALESCE(sum(pg_relation_size(oid)), 0) FROM (") +
                         kCustomerSearchIndexes + ") x")
                  .value_or(0);
  s.table = c.queryInt("SELECT pg_total_relation_size('\"ARCUST\"')").value_or(0) - s.trigram;
  return s;
}

// PostgreSQL: the server's temporary file bytes written in the connection's database so far,
// this connection's statistics handed to the server first.
inline std::int64_t serverTempBytes(crv::db::Connection& c) {
  c.exec("SELECT pg_stat_force_next_flush()");
  c.exec("SELECT 1");
  usleep(100000);
  c.exec("SELECT pg_stat_clear_snapshot()");
  return c.queryInt("SELECT temp_bytes FROM pg_stat_database WHERE datname = current_database()").value_or(-1);
}

// The PostgreSQL database of the last round, on its server: dropped when the next round's is
// made, and when the program ends.
struct RoundDatabase {
  std::string server, name;
};
inline RoundDatabase& lastRoundDatabase() {
  static RoundDatabase last;
  return last;
}

// Drops the last round's PostgreSQL database, if any, from a connection to its server's
// database, which is left open.
inline void dropLastRoundDatabase() {
  RoundDatabase& last = lastRoundDatabase();
  if (last.name.empty()) return;
  crv::db::closeConnection();
  crv::db::setDatabase(last.server);
  crv::db::Connection* c = crv::db::connection();
  if (!c) die("server " + last.server);
  if (!c->exec("DROP DATABASE IF EXISTS " + c->dialect().quote(last.name) + " WITH (FORCE)")) die("drop " + last.name);
  last.name.clear();
}

// A round's company, new for each round so no rows, dead rows, trigger work or statistics of an
// earlier round's company carry over into the timing: on SQLite a new file in `folder`, which
// holds only that round's (the last round's files go, so a long run does not fill the disk); on
// PostgreSQL a new database on the server `pgUrl` names, the last round's dropped. The company's
// URL.
inline std::string useCompany(const std::string& folder, const std::string& pgUrl, const std::string& name) {
  crv::db::closeConnection();
  if (pgUrl.empty()) {
    for (const auto& e : std::filesystem::directory_iterator(folder)) std::filesystem::remove(e.path());
    const std::string url = "sqlite:" + folder + "/" + name + ".db";
    crv::db::setDatabase(url);
    return url;
  }
  dropLastRoundDatabase();
  crv::db::setDatabase(pgUrl);
  crv::db::Connection* c = crv::db::connection();
  if (!c) die("server " + pgUrl);
  // Named after the process as well, so two programs on one server never meet.
  std::string db = "crv_bench_" + std::to_string(getpid()) + "_" + name;
  for (char& ch : db)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  if (!c->exec("CREATE DATABASE " + c->dialect().quote(db))) die("create " + db);
  lastRoundDatabase() = {pgUrl, db};
  crv::db::closeConnection();
  const std::string url = databaseUrl(pgUrl, db);
  crv::db::setDatabase(url);
  return url;
}

// A round's set-up for bench::pairedRounds: the fresh company `name` (see useCompany), made
// ready by `setUp`.
template <class SetUp>
auto freshCompany(const std::string& folder, const std::string& pgUrl, SetUp setUp) {
  return [folder, pgUrl, setUp](const std::string& name) {
    useCompany(folder, pgUrl, name);
    setUp();
  };
}

}  // namespace crvbench
