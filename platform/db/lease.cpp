#include "platform/db/lease.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/db/access_impl.h"
#include "platform/db/engine_impl.h"

namespace crv::db {

namespace {

bool isPostgres(std::string_view url) { return url.starts_with("postgresql:") || url.starts_with("postgres:"); }

// The database file of a SQLite setting, as Connection::open reads it.
std::string sqlitePath(std::string_view url) {
  if (url.starts_with("sqlite:")) {
    url.remove_prefix(7);
    if (url.starts_with("//")) url.remove_prefix(2);
  }
  return std::string(url);
}

// "<database file>-<kind>-leases"; empty for a database that lives in one process's memory:
// nobody else can hold its leases.
std::string leaseFile(std::string_view url, std::string_view kind) {
  const std::string path = sqlitePath(url);
  if (path.empty() || path == ":memory:") return {};
  return path + "-" + std::string(kind) + "-leases";
}

// Asks who would stand in the way of a lock on `length` bytes from `start` (0: to the end)
// of the lease file: true when someone holds one there; empty when it cannot be asked.
std::optional<bool> lockedAt(const std::string& file, off_t start, off_t length) {
  if (file.empty()) return false;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    setError(Err::DriverError, file + ": " + std::strerror(errno), "lease");
    return std::nullopt;
  }
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  l.l_start = start;
  l.l_len = length;
  const int rc = ::fcntl(fd, F_OFD_GETLK, &l);
  const int err = errno;
  ::close(fd);
  if (rc != 0) {
    setError(Err::DriverError, file + ": " + std::strerror(err), "lease");
    return std::nullopt;
  }
  return l.l_type != F_UNLCK;
}

// The lock's two keys: the kind within the connection's schema (a company in another schema
// of the server has leases of its own), and the number.
constexpr std::string_view kKindKey = "hashtext(CAST(? AS text) || ' ' || CAST(current_schema() AS text))";
std::string lockSql(std::string_view function) {
  return "SELECT CAST(" + std::string(function) + "(" + std::string(kKindKey) + ", CAST(? AS integer)) AS integer)";
}
std::string kindKey(std::string_view kind) { return "crv lease " + std::string(kind); }
// The key of the lease's shares (shareWithConnections): a kind of its own, so that a share
// never stands in the way of the lease.
std::string shareKey(std::string_view kind) { return kindKey(kind) + " share"; }

// The leases of a kind and their shares, held by any connection (this one too), as the server
// lists its locks: the first key as an unsigned number; `number` adds a parameter before the
// kind's two. `atWork`: only those of other connections running a statement now.
std::string heldSql(bool number, bool atWork = false) {
  const std::string masked = "(CAST(" + std::string(kKindKey) + " AS bigint) & 4294967295)";
  return "SELECT count(*) FROM pg_locks " +
         std::string(atWork ? "JOIN pg_stat_activity a USING (pid) WHERE a.state = 'active' AND pid <> pg_backend_pid() AND "
                            : "WHERE ") +
         "locktype = 'advisory' AND granted AND objsubid = 2 AND "
         "database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND " +
         std::string(number ? "CAST(objid AS bigint) = CAST(? AS bigint) AND " : "") + "CAST(classid AS bigint) IN (" +
         masked + ", " + masked + ")";
}

}  // namespace

class Lease::Holder {
 public:
  std::unique_ptr<Connection> conn;  // PostgreSQL
  std::string kind;
  std::int32_t number = 0;
  int fd = -1;  // SQLite
  ~Holder() {
    // The server lets a closed connection's locks go only once its process has ended: given
    // back here, the lease is free when the holder is gone.
    if (conn) conn->queryInt(lockSql("pg_advisory_unlock"), {kind, number});
    if (fd >= 0) ::close(fd);
  }
};

Lease::Lease(std::int32_t number, std::unique_ptr<Holder> holder) : number_(number), holder_(std::move(holder)) {}

Lease::~Lease() = default;

std::unique_ptr<Lease> Lease::take(std::string_view kind, std::int32_t number, std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<Lease> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (number <= 0) return fail("a lease's number is above 0");
  const std::string url = database();
  auto holder = std::make_unique<Holder>();
  if (isPostgres(url)) {
    Error e;
    holder->conn = Connection::open(url, &e);
    if (!holder->conn) return fail(e.text);
    const std::optional<std::int64_t> got = holder->conn->queryInt(lockSql("pg_try_advisory_lock"), {kindKey(kind), number});
    if (!got) return fail(holder->conn->lastError().text);
    if (*got == 0) return fail("another process holds it");
    holder->kind = kindKey(kind);
    holder->number = number;
  } else {
    const std::string file = leaseFile(url, kind);
    if (!file.empty()) {
      holder->fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (holder->fd < 0) return fail(file + ": " + std::strerror(errno));
      struct flock l {};
      l.l_type = F_WRLCK;
      l.l_whence = SEEK_SET;
      l.l_start = number;
      l.l_len = 1;
      if (::fcntl(holder->fd, F_OFD_SETLK, &l) != 0)
        return fail(errno == EAGAIN || errno == EACCES ? std::string("another process holds it")
                                                       : file + ": " + std::strerror(errno));
    }
  }
  return std::unique_ptr<Lease>(new Lease(number, std::move(holder)));
}

bool Lease::holding() const {
  if (!holder_->conn) return true;
  // The connection's own advisory locks: it holds none but the lease (and a share of it).
  const std::optional<std::int64_t> mine = holder_->conn->queryInt(
      "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND pid = pg_backend_pid()");
  return mine && *mine > 0;
}

std::optional<bool> Lease::held(std::string_view kind, std::int32_t number) {
  if (number <= 0) return false;
  const std::string url = database();
  if (isPostgres(url)) {
    Connection* c = connection();
    if (!c) return std::nullopt;
    // Read from the server's list of locks rather than tried: a try would find this
    // connection's own share no obstacle.
    const std::optional<std::int64_t> count = c->queryInt(heldSql(true), {number, kindKey(kind), shareKey(kind)});
    if (!count) {
      failFromDb(*c, "lease");
      return std::nullopt;
    }
    return *count > 0;
  }
  return lockedAt(leaseFile(url, kind), number, 1);
}

void Lease::shareWithConnections(std::string_view kind, std::int32_t number) {
  std::string quoted;
  for (const char ch : shareKey(kind)) {
    if (ch == '\'') quoted += '\'';
    quoted += ch;
  }
  if (number <= 0) return setPostgresOpening({});
  // Nobody takes a share's key whole: taking a share never waits.
  setPostgresOpening("SELECT pg_advisory_lock_shared(hashtext('" + quoted +
                     "' || ' ' || CAST(current_schema() AS text)), " + std::to_string(number) + ")");
}

std::optional<bool> Lease::holderAtWork(std::string_view kind) {
  const std::string url = database();
  if (!isPostgres(url)) return false;
  Connection* c = connection();
  if (!c) return std::nullopt;
  const std::optional<std::int64_t> count = c->queryInt(heldSql(false, true), {kindKey(kind), shareKey(kind)});
  if (!count) {
    failFromDb(*c, "lease");
    return std::nullopt;
  }
  return *count > 0;
}

std::optional<bool> Lease::anyHeld(std::string_view kind) {
  const std::string url = database();
  if (isPostgres(url)) {
    Connection* c = connection();
    if (!c) return std::nullopt;
    const std::optional<std::int64_t> count = c->queryInt(heldSql(false), {kindKey(kind), shareKey(kind)});
    if (!count) {
      failFromDb(*c, "lease");
      return std::nullopt;
    }
    return *count > 0;
  }
  return lockedAt(leaseFile(url, kind), 0, 0);
}

}  // namespace crv::db
