#pragma once
// A lease on the company database (setDatabase): a numbered claim that lasts as long as the
// process that took it, however it ends, so that what it left in shared tables can be told
// from what a live holder keeps. Several processes, on one machine or several, take leases of
// one kind on one database, each under a number of its own.
//
// PostgreSQL: a session advisory lock of the database server (a pair of keys: the kind and
// the connection's schema, and the number) held on a connection of the lease's own; the
// server lets it go when the connection closes or its process dies.
// SQLite: a lock on the number's byte of "<database file>-<kind>-leases" beside it, held by
// the file as the lease opened it; the system lets it go when the last process that has the
// file so open ends (a child forked after the lease was taken shares it).
//
// A lease's holder may be a process with helpers and sessions of its own, each on connections
// of its own (a server): shareWithConnections gives each PostgreSQL connection it opens a
// share of the lease, so that it is taken for gone only once no connection of it is left, not
// when one of them (the lease's own, say) is ended from outside.
//
// Take a lease after the process has forked its long-lived helpers: a PostgreSQL lease holds
// a connection open, which they must not share, and a helper sharing a SQLite lease would keep
// it after its holder died.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace crv::db {

class Lease {
 public:
  // Takes lease `number` (1 .. 2^31-1) of `kind`: null when another process holds it or it
  // cannot be taken (the reason in *error).
  static std::unique_ptr<Lease> take(std::string_view kind, std::int32_t number, std::string* error = nullptr);
  // Gives the lease back.
  ~Lease();
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  std::int32_t number() const { return number_; }
  // Whether this process holds the lease still. A PostgreSQL lease lasts only as long as its
  // connection: once that has gone (the database server restarted, the network broke, an
  // administrator ended it) the lease is free for anybody, and this answers false; the holder
  // takes it again with take(). A SQLite lease lasts with the process.
  bool holding() const;

  // Whether another process holds lease `number` of `kind` now (on PostgreSQL also this
  // process's own lease), or a connection holds a share of it; empty when the database
  // cannot tell (error state set).
  static std::optional<bool> held(std::string_view kind, std::int32_t number);
  // From now on each PostgreSQL connection this process and the processes it forks open holds
  // a share of lease `number` of `kind` while it is open, taken as it opens (an open that
  // cannot take it fails): held() answers true while any of them is open, though the lease's
  // own connection has dropped. A connection open already holds none. Nothing on SQLite, whose
  // lease lasts with the process and those forked after it was taken.
  static void shareWithConnections(std::string_view kind, std::int32_t number);
  // Whether any process holds a lease of `kind`, or a connection a share of one, now; empty
  // when the database cannot tell (error state set).
  static std::optional<bool> anyHeld(std::string_view kind);
  // Whether a connection other than this thread's that holds a lease of `kind` or a share of
  // one is running a statement now (a user's, say, on one of a server's sessions); empty when
  // the database cannot tell (error state set). Never on SQLite, whose connections are not
  // listed anywhere.
  static std::optional<bool> holderAtWork(std::string_view kind);

  class Holder;

 private:
  Lease(std::int32_t number, std::unique_ptr<Holder> holder);
  std::int32_t number_;
  std::unique_ptr<Holder> holder_;
};

}  // namespace crv::db
