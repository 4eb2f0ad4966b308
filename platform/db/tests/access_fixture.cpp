#include "platform/db/tests/access_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/db/file.h"
#include "platform/db/lease.h"
#include "platform/db/transaction.h"

namespace kt {

CRV_DEFINE_TABLE(KTCUST, KTC, "KTCust", "search=Name,City_Phone?")
CRV_DEFINE_TABLE(KTINV, KTI, "KTInv", "sequence=ktinvoice")
CRV_DEFINE_ALIAS(KTINV, KTI1, "KTINVALIAS")
CRV_DEFINE_TABLE(KTINVB, KTIB, "KTInvB", "sequence=ktinvoice")
CRV_DEFINE_TABLE(KTLINE, KTL, "KTLine", "")
CRV_DEFINE_TABLE(KTGROW, KTG, "KTGrow", "")
CRV_DEFINE_TABLE(KTEXPORT, KTX, "KTExport", "file=Export.txt")
CRV_DEFINE_TABLE(KTIMPORT, KTM, "KTImport", "file=Import.txt")

using namespace crv;
using namespace crv::db;

namespace {

int envInt(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : -1;
}

void signalParent() {
  int fd = envInt("CRV_ACCESS_TEST_FD");
  if (fd >= 0) {
    [[maybe_unused]] auto n = write(fd, "x", 1);
  }
}

// Blocks until the parent closes its end of the wait pipe.
void awaitRelease() {
  int fd = envInt("CRV_ACCESS_TEST_WAITFD");
  char c;
  if (fd >= 0) {
    while (read(fd, &c, 1) > 0) {
    }
  }
}

// A child that fails says why, for the parent's test log.
int failed() {
  std::fprintf(stderr, "child failed: %d %s\n", ERRORCODE(), ERROR().c_str());
  return ERRORCODE() ? ERRORCODE() % 256 : 99;
}

int childMain(std::string_view part) {
  setDatabase(std::getenv("CRV_ACCESS_TEST_URL"));
  const int k = envInt("CRV_ACCESS_TEST_K");
  if (part == "hold") {
    // Holds a transaction over KTCUST until released.
    if (!OPEN(KTCUST) || !LOGOUT(5, KTCUST)) return failed();
    CLEAR(KTC);
    KTC.Name = "held";
    if (!ADD(KTCUST)) return failed();
    signalParent();
    awaitRelease();
    return ROLLBACK() ? 0 : failed();
  }
  if (part == "crash") {
    // Writes inside a transaction, then waits to be killed before COMMIT.
    if (!OPEN(KTCUST) || !LOGOUT(5, KTCUST)) return failed();
    for (int i = 0; i < k; ++i) {
      CLEAR(KTC);
      KTC.Name = "crash " + std::to_string(i);
      if (!ADD(KTCUST)) return failed();
    }
    signalParent();
    for (;;) pause();
  }
  if (part == "import") {
    // A large import of k customers with the search's trigram indexes set aside: its rows
    // all in and the indexes made again inside its transaction, it waits to be killed
    // before COMMIT.
    if (!OPEN(KTCUST)) return failed();
    const SearchIndexesAside aside(KTCUST, k);
    if (!aside.aside()) return 96;
    Transaction t({KTCUST});
    if (!t) return failed();
    BulkWriter bulk(KTCUST, 100);
    for (int i = 0; i < k; ++i) {
      CLEAR(KTC);
      KTC.CustomerID = 10000 + i;
      KTC.Name = "Pine " + std::to_string(i);
      KTC.City = "Bergen";
      if (!bulk.add()) return failed();
    }
    if (!bulk.finish()) return failed();
    signalParent();
    for (;;) pause();
  }
  if (part == "open") {
    // A process that opens the customers, as a program starting does.
    return OPEN(KTCUST) ? 0 : failed();
  }
  if (part == "change") {
    // Another user changes customer k.
    if (!OPEN(KTCUST)) return failed();
    KTC.CustomerID = k;
    if (!GET(KTCUST, KTC.KEYID)) return failed();
    KTC.Name = "Changed by another user";
    return PUT(KTCUST) ? 0 : failed();
  }
  if (part == "lease") {
    // Takes lease k of kind "kt" and keeps it until killed.
    std::string why;
    const auto lease = Lease::take("kt", k, &why);
    if (!lease) {
      std::fprintf(stderr, "child failed: %s\n", why.c_str());
      return 97;
    }
    signalParent();
    for (;;) pause();
  }
  if (part == "number") {
    // Numbers rows as fast as it can, beside another process doing the same.
    const File& file = k % 2 == 0 ? KTINV : KTINVB;
    // What is tested is the numbering, not how long a loaded machine's disk may stall a
    // writer: the waits for the other's lock are longer than a user's, from the first one
    // (the other may already be writing row after row while this one makes its tables).
    if (Connection* c = connection()) c->setBusyTimeout(60000);
    if (!OPEN(KTCUST) || !OPEN(file)) return failed();
    awaitRelease();
    // One writes row by row, the other in transactions of ten rows (numbers taken in blocks).
    for (int i = 0; i < 150; ++i) {
      if (k == 1 && i % 10 == 0 && !LOGOUT(60, KTCUST, file)) return failed();
      CLEAR(KTC);
      KTC.Name = "n" + std::to_string(k) + "-" + std::to_string(i);
      if (!ADD(KTCUST)) return failed();
      CLEAR(file);
      if (!ADD(file)) return failed();
      if (k == 1 && i % 10 == 9 && !COMMIT()) return failed();
    }
    return 0;
  }
  return 98;
}

[[maybe_unused]] const int childRun = [] {
  if (const char* part = std::getenv("CRV_ACCESS_TEST_CHILD")) _exit(childMain(part));
  return 0;
}();

}  // namespace

pid_t spawn(const std::string& part, const std::string& url, int fd, int k, int waitFd) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Only the pipe ends meant for the child stay open across exec.
    if (fd >= 0) fcntl(fd, F_SETFD, 0);
    if (waitFd >= 0) fcntl(waitFd, F_SETFD, 0);
    setenv("CRV_ACCESS_TEST_CHILD", part.c_str(), 1);
    setenv("CRV_ACCESS_TEST_URL", url.c_str(), 1);
    setenv("CRV_ACCESS_TEST_FD", std::to_string(fd).c_str(), 1);
    setenv("CRV_ACCESS_TEST_WAITFD", std::to_string(waitFd).c_str(), 1);
    setenv("CRV_ACCESS_TEST_K", std::to_string(k).c_str(), 1);
    execl("/proc/self/exe", "access-test-child", static_cast<char*>(nullptr));
    _exit(97);
  }
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Pipe::Pipe() {
  if (pipe2(fd, O_CLOEXEC) != 0) fd[0] = fd[1] = -1;
}
Pipe::~Pipe() {
  closeRead();
  closeWrite();
}
void Pipe::closeRead() {
  if (fd[0] >= 0) close(fd[0]);
  fd[0] = -1;
}
void Pipe::closeWrite() {
  if (fd[1] >= 0) close(fd[1]);
  fd[1] = -1;
}
bool Pipe::awaitSignal() {
  char c;
  return read(fd[0], &c, 1) == 1;
}
bool Pipe::signal() { return write(fd[1], "x", 1) == 1; }

void AccessTest::SetUp() {
  static int serial = 0;
  char tmpl[] = "/tmp/crv-access-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
  if (GetParam() == Engine::PostgreSQL) {
    const char* base = std::getenv("CRV_PG_URL");
    if (!base || !*base) GTEST_SKIP() << "CRV_PG_URL is not set: PostgreSQL cases skipped";
    schema_ = "kt_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
    Error err;
    admin_ = Connection::open(base, &err);
    ASSERT_TRUE(admin_) << err.text;
    ASSERT_TRUE(admin_->exec("CREATE SCHEMA " + admin_->dialect().quote(schema_))) << admin_->lastError().detail;
    std::string b = base;
    url_ = b + (b.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
  } else {
    url_ = "sqlite:" + dir_ + "/company.db";
  }
  setDatabase(url_);
  setDataFolder(dir_);
  setScratchOwner("");
}

void AccessTest::TearDown() {
  closeConnection();
  raw_.reset();
  if (admin_) admin_->exec("DROP SCHEMA IF EXISTS " + admin_->dialect().quote(schema_) + " CASCADE");
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

Connection& AccessTest::raw() {
  if (!raw_) {
    Error err;
    raw_ = Connection::open(url_, &err);
    EXPECT_TRUE(raw_) << err.text;
  }
  return *raw_;
}

std::int64_t AccessTest::count(const std::string& table) {
  std::optional<std::int64_t> n = raw().queryInt("SELECT count(*) FROM " + raw().dialect().quote(table));
  EXPECT_TRUE(n.has_value()) << raw().lastError().detail;
  return n.value_or(-1);
}

std::int32_t AccessTest::addCustomer(const std::string& name, const std::string& city, int active, const char* balance,
                                     const std::string& phone) {
  CLEAR(KTC);
  KTC.Name = name;
  KTC.City = city;
  KTC.Active = static_cast<Byte>(active);
  KTC.Balance = Decimal::fromText(balance);
  KTC.Phone = phone;
  EXPECT_TRUE(ADD(KTCUST)) << ERRORCODE() << " " << ERROR();
  return KTC.CustomerID;
}

std::string engineLabel(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace kt
