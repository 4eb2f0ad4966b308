// The same cases on both engines: SQLite in a temporary folder, PostgreSQL in a schema of
// its own on the server named by CRV_PG_URL (started by the ctest fixture).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <set>
#include <thread>

#include "platform/db/engine.h"
#include "platform/db/filereads.h"
#include "platform/runtime/errors.h"

namespace crv::db {

std::string engineName(Engine e) { return e == Engine::SQLite ? "SQLite" : "PostgreSQL"; }
void PrintTo(Engine e, std::ostream* os) { *os << engineName(e); }

namespace {

// Other processes are this test program started afresh (fork + exec), so that they hold
// no copy of the parent's connections: a database connection never crosses fork().
// The child's part is chosen by CRV_DB_TEST_CHILD and runs before the tests would.
int childMain(std::string_view part);

[[maybe_unused]] const int childRun = [] {
  if (const char* part = std::getenv("CRV_DB_TEST_CHILD")) _exit(childMain(part));
  return 0;
}();

pid_t spawn(const std::string& part, const std::string& url, int fd = -1, int k = 0) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("CRV_DB_TEST_CHILD", part.c_str(), 1);
    setenv("CRV_DB_TEST_URL", url.c_str(), 1);
    setenv("CRV_DB_TEST_FD", std::to_string(fd).c_str(), 1);
    setenv("CRV_DB_TEST_K", std::to_string(k).c_str(), 1);
    execl("/proc/self/exe", "db-test-child", static_cast<char*>(nullptr));
    _exit(99);
  }
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (pipe(fd) != 0) fd[0] = fd[1] = -1;
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (fd[0] >= 0) close(fd[0]);
    fd[0] = -1;
  }
  void closeWrite() {
    if (fd[1] >= 0) close(fd[1]);
    fd[1] = -1;
  }
  bool signal() { return write(fd[1], "x", 1) == 1; }
  bool awaitSignal() {
    char c;
    return read(fd[0], &c, 1) == 1;
  }
};

class EngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    static int serial = 0;
    if (GetParam() == Engine::PostgreSQL) {
      const char* base = std::getenv("CRV_PG_URL");
      if (!base || !*base) GTEST_SKIP() << "CRV_PG_URL is not set: PostgreSQL cases skipped";
      schema_ = "crv_test_" + std::to_string(getpid()) + '_' + std::to_string(++serial);
      Error err;
      admin_ = Connection::open(base, &err);
      ASSERT_TRUE(admin_) << err.text;
      ASSERT_TRUE(admin_->exec("CREATE SCHEMA " + admin_->dialect().quote(schema_))) << admin_->lastError().detail;
      std::string b = base;
      url_ = b + (b.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
    } else {
      char tmpl[] = "/tmp/crv-db-test-XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      dir_ = tmpl;
      url_ = "sqlite:" + dir_ + "/company.db";
    }
    db = openAnother();
    ASSERT_TRUE(db);
  }

  void TearDown() override {
    db.reset();
    if (admin_) admin_->exec("DROP SCHEMA IF EXISTS " + admin_->dialect().quote(schema_) + " CASCADE");
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::unique_ptr<Connection> openAnother() {
    Error err;
    auto c = Connection::open(url_, &err);
    EXPECT_TRUE(c) << err.text;
    return c;
  }

  const Dialect& d() const { return db->dialect(); }
  std::string q(std::string_view id) const { return d().quote(id); }

  std::int64_t count(const std::string& table) {
    std::optional<std::int64_t> n = db->queryInt("SELECT count(*) FROM " + q(table));
    EXPECT_TRUE(n.has_value()) << db->lastError().detail;
    return n.value_or(-1);
  }

  void exec(const std::string& sql) { ASSERT_TRUE(db->exec(sql)) << db->lastError().detail; }

  // A table of (id, who) that transactions write to.
  void makeLog() {
    exec("CREATE TABLE log (id " + d().integerType(64) + " PRIMARY KEY, who " + d().textType() + " NOT NULL)");
  }

  // Lets a child's lock wait begin before the parent lets go. PostgreSQL shows the waiter;
  // SQLite's busy wait is invisible, so there a pause stands in (the outcome is asserted,
  // never the time).
  void letWaiterQueue() {
    if (GetParam() == Engine::SQLite) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return;
    }
    for (int i = 0; i < 600; ++i) {
      std::optional<std::int64_t> n = admin_->queryInt(
          "SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
          "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE NOT l.granted AND n.nspname = ?",
          {schema_});
      if (n.value_or(0) > 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::unique_ptr<Connection> db;
  std::string url_;
  std::string schema_;
  std::string dir_;
  std::unique_ptr<Connection> admin_;
};

// ---------------------------------------------------------------------------------------

struct RoundTrip {
  const char* name;
  const char* column;
  Param value;
};

TEST_P(EngineTest, EveryParamTypeRoundTrips) {
  exec("CREATE TABLE vals (id " + d().integerType(64) + " PRIMARY KEY, i " + d().integerType(64) + ", r " +
       d().realType() + ", t " + d().textType() + ", b " + d().blobType() + ")");
  const std::vector<RoundTrip> cases = {
      {"null integer", "i", nullptr},
      {"zero", "i", 0},
      {"largest int64", "i", std::numeric_limits<std::int64_t>::max()},
      {"smallest int64", "i", std::numeric_limits<std::int64_t>::min()},
      {"negative", "i", -42},
      {"fraction", "r", 0.1},
      {"smallest double", "r", 5e-324},
      {"largest double", "r", -1.7976931348623157e308},
      {"empty text", "t", ""},
      {"null text", "t", nullptr},
      {"plain text", "t", "Smith & Sons"},
      {"unicode", "t", "Åsa Øvergård — 日本語 😀"},
      {"quotes and markers", "t", "O'Brien \"?\" \\ $1 ?"},
      {"long text", "t", std::string(5000, 'x')},
      {"empty blob", "b", Param::blob(std::string_view{})},
      {"bytes", "b", Param::blob(std::string_view("\0\x01\xff\x7f\0", 5))},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const RoundTrip& c = cases[k];
    SCOPED_TRACE(c.name);
    const auto id = static_cast<std::int64_t>(k + 1);
    ASSERT_TRUE(db->execute("INSERT INTO vals (id, " + std::string(c.column) + ") VALUES (?, ?)", {id, c.value}))
        << db->lastError().detail;
    Statement st = db->prepare("SELECT i, r, t, b FROM vals WHERE id = ?");
    ASSERT_TRUE(st);
    st.bind(1, id);
    ASSERT_EQ(st.step(), Step::Row);
    const int col = std::string_view("irtb").find(c.column[0]);
    for (int other = 0; other < 4; ++other) {
      if (other != col) {
        EXPECT_TRUE(st.isNull(other));
      }
    }
    ASSERT_EQ(st.type(col), c.value.type());
    switch (c.value.type()) {
      case Param::Type::Null: break;
      case Param::Type::Int: EXPECT_EQ(st.int64(col), c.value.asInt()); break;
      case Param::Type::Real: EXPECT_EQ(st.real(col), c.value.asReal()); break;
      case Param::Type::Text: EXPECT_EQ(st.text(col), c.value.asBytes()); break;
      case Param::Type::Blob: {
        auto bytes = st.blob(col);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), c.value.asBytes());
        break;
      }
    }
    EXPECT_EQ(st.step(), Step::Done);
    if (c.value.type() == Param::Type::Text) {
      // The bound text finds its own row, and only it (empty text is not NULL).
      EXPECT_EQ(db->queryInt("SELECT count(*) FROM vals WHERE t = ?", {c.value}), 1);
    }
  }
  const auto texts = std::count_if(cases.begin(), cases.end(), [](const RoundTrip& c) {
    return std::string_view(c.column) == "t" && !c.value.isNull();
  });
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM vals WHERE t IS NOT NULL"), static_cast<std::int64_t>(texts));
  // A question mark inside quoted text is text, not a parameter.
  Statement st = db->prepare("SELECT t FROM vals WHERE t = 'O''Brien \"?\" \\ $1 ?' AND id > ?");
  ASSERT_TRUE(st) << db->lastError().detail;
  EXPECT_EQ(st.parameterCount(), 1);
  st.bind(1, 0);
  ASSERT_EQ(st.step(), Step::Row);
  EXPECT_EQ(st.text(0), "O'Brien \"?\" \\ $1 ?");
}

TEST_P(EngineTest, MisuseIsReportedNotRun) {
  exec("CREATE TABLE kv (k " + d().textType() + " PRIMARY KEY, v " + d().integerType(64) + ")");
  Statement bad = db->prepare("SELEC nothing");
  EXPECT_FALSE(bad);
  EXPECT_EQ(db->lastError().code, Err::DriverError);
  EXPECT_EQ(bad.step(), Step::Failed);

  Statement ins = db->prepare("INSERT INTO kv (k, v) VALUES (?, ?)");
  ASSERT_TRUE(ins);
  ins.bind({"a", 1}).bind(3, 7);
  EXPECT_EQ(ins.step(), Step::Failed);
  EXPECT_EQ(db->lastError().kind, Error::Kind::Misuse);
  ins.bind({std::string("nul\0inside", 10), 1});
  EXPECT_EQ(ins.step(), Step::Failed) << "text with NUL must be refused on both engines";
  EXPECT_EQ(count("kv"), 0);

  // A finished statement does not run again until it is reset or rebound.
  ins.bind({"b", 2});
  EXPECT_EQ(ins.step(), Step::Done);
  EXPECT_EQ(ins.changes(), 1);
  EXPECT_EQ(ins.step(), Step::Done);
  EXPECT_EQ(count("kv"), 1);
  // SQL text cannot open a transaction behind begin()'s back.
  EXPECT_FALSE(db->exec("BEGIN"));
  EXPECT_FALSE(db->inTransaction());
  EXPECT_TRUE(db->begin(5));
  EXPECT_TRUE(db->rollback());
}

// The changed-record check of the layer above: UPDATE ... WHERE version = ? changes one row
// or, when another user wrote first, none.
TEST_P(EngineTest, ChangesCountTheRowsWritten) {
  exec("CREATE TABLE rec (id " + d().integerType(64) + " PRIMARY KEY, v " + d().integerType(64) + " NOT NULL, " +
       "note " + d().textType() + ")");
  ASSERT_TRUE(db->execute("INSERT INTO rec (id, v, note) VALUES (1, 1, 'a'), (2, 1, 'b'), (3, 1, 'c')"));
  Statement put = db->prepare("UPDATE rec SET note = ?, v = v + 1 WHERE id = ? AND v = ?");
  ASSERT_TRUE(put);
  put.bind({"mine", 1, 1});
  ASSERT_TRUE(put.run());
  EXPECT_EQ(put.changes(), 1);
  put.bind({"stale", 1, 1});
  ASSERT_TRUE(put.run());
  EXPECT_EQ(put.changes(), 0);
  Statement all = db->prepare("DELETE FROM rec WHERE id > ?");
  all.bind(1, 1);
  ASSERT_TRUE(all.run());
  EXPECT_EQ(all.changes(), 2);
  Statement read = db->prepare("SELECT note FROM rec");
  ASSERT_TRUE(read.run());
  EXPECT_EQ(read.changes(), 0) << "a query changes nothing";
}

// Long queries read in batches: two at once on one connection (the merged streams of a
// report), a write and a commit between batches, a second run, and no cursor left open.
TEST_P(EngineTest, StreamedRowsComeInBatchesWhileTheConnectionWorksOn) {
  makeLog();
  exec("CREATE TABLE seq (id " + d().integerType(64) + " PRIMARY KEY, note " + d().textType() + ")");
  for (int i = 1; i <= 25; ++i)
    ASSERT_TRUE(db->execute("INSERT INTO seq (id, note) VALUES (?, ?)", {i, 'n' + std::to_string(i)}));
  auto openCursors = [&] {
    return GetParam() == Engine::PostgreSQL ? db->queryInt("SELECT count(*) FROM pg_cursors WHERE is_holdable").value_or(-1) : 0;
  };
  Statement up = db->prepare("SELECT id, note FROM seq WHERE id > ? ORDER BY id");
  Statement down = db->prepare("SELECT id FROM seq WHERE id <= ? ORDER BY id DESC");
  ASSERT_TRUE(up && down);
  up.streamRows(4).bind(1, 3);
  down.streamRows(7).bind(1, 20);
  std::vector<std::int64_t> ups, downs;
  ASSERT_TRUE(db->begin(5));
  for (int round = 0; round < 30; ++round) {
    if (up.step() == Step::Row) {
      ups.push_back(up.int64(0));
      EXPECT_EQ(up.text(1), 'n' + std::to_string(up.int64(0)));
    }
    if (down.step() == Step::Row) downs.push_back(down.int64(0));
    if (round == 5) {
      ASSERT_TRUE(db->execute("INSERT INTO log (id, who) VALUES (1, 'between batches')"));
      ASSERT_TRUE(db->commit()) << db->lastError().detail;
    }
  }
  EXPECT_EQ(up.step(), Step::Done);
  EXPECT_EQ(down.step(), Step::Done);
  std::vector<std::int64_t> wantUp, wantDown;
  for (int i = 4; i <= 25; ++i) wantUp.push_back(i);
  for (int i = 20; i >= 1; --i) wantDown.push_back(i);
  EXPECT_EQ(ups, wantUp);
  EXPECT_EQ(downs, wantDown);
  EXPECT_EQ(openCursors(), 0) << "a stream read to its end closes its cursor";

  // Run again from a new binding, stopped half-way: reset and destruction close it too.
  up.bind(1, 20);
  std::vector<std::int64_t> again;
  ASSERT_TRUE(up.forEach([&](const Statement& r) { again.push_back(r.int64(0)); }));
  EXPECT_EQ(again, (std::vector<std::int64_t>{21, 22, 23, 24, 25}));
  up.bind(1, 0);
  ASSERT_EQ(up.step(), Step::Row);
  up.reset();
  ASSERT_EQ(down.step(), Step::Done);
  down.bind(1, 30);
  ASSERT_EQ(down.step(), Step::Row);
  { Statement gone = std::move(down); }
  EXPECT_EQ(openCursors(), 0);

  // A fault in the streamed query is reported, not read as an empty result.
  // abs() of the smallest integer overflows on both engines.
  Statement bad =
      db->prepare("SELECT abs(CASE WHEN id = 7 THEN -9223372036854775807 - 1 ELSE id END) FROM seq ORDER BY id");
  ASSERT_TRUE(bad);
  bad.streamRows(3);
  Step s = Step::Row;
  int rows = 0;
  while ((s = bad.step()) == Step::Row) ++rows;
  EXPECT_EQ(s, Step::Failed);
  EXPECT_LT(rows, 7);
  EXPECT_TRUE(db->lastError());
}

// A statement that would run for a minute is cut short by interrupt() from another thread --
// asked again until it ends, as one that comes before the statement starts misses it -- and
// the connection reads on as before, nothing else cut. SQLite: an endless count (a loop of
// the statement's own, no stop flag set); PostgreSQL: a sleep on the server.
TEST_P(EngineTest, InterruptCutsTheRunningStatementAndLeavesTheConnectionAsItWas) {
  const std::string endless = GetParam() == Engine::SQLite
                                  ? "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r"
                                  : "SELECT count(*) FROM pg_sleep(60)";
  const std::uint64_t before = db->interrupted();
  std::atomic<bool> ended{false};
  bool failed = false;
  std::thread run([&] {
    failed = !db->queryInt(endless).has_value();
    ended = true;
  });
  while (!ended) {
    db->interrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.join();
  EXPECT_TRUE(failed);
  EXPECT_EQ(db->interrupted(), before + 1) << "it ended because it was cut";
  EXPECT_FALSE(db->inTransaction());
  db->clearError();
  EXPECT_EQ(db->queryInt("SELECT 41 + 1"), 42) << db->lastError().detail;
  EXPECT_EQ(db->interrupted(), before + 1);
}

TEST_P(EngineTest, StatementsAreCompiledOnceAndReused) {
  exec("CREATE TABLE kv (k " + d().textType() + " PRIMARY KEY, v " + d().integerType(64) + ")");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(db->execute("INSERT INTO kv (k, v) VALUES (?, ?)", {std::to_string(i), i}));
  const std::string lookup = "SELECT v FROM kv WHERE k = ?";
  Connection::CacheStats before = db->cacheStats();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(db->queryInt(lookup, {std::to_string(i)}), i);
  EXPECT_EQ(db->cacheStats().compiled, before.compiled + 1);
  EXPECT_EQ(db->cacheStats().reused, before.reused + 2);

  // The same text while the first copy is still being read: a second copy, each with its
  // own bindings and position.
  std::vector<std::int64_t> seen;
  {
    Statement outer = db->prepare("SELECT k FROM kv ORDER BY k");
    ASSERT_TRUE(outer.forEach([&](const Statement& row) {
      Statement inner = db->prepare("SELECT k FROM kv ORDER BY k");
      EXPECT_EQ(inner.step(), Step::Row);
      EXPECT_EQ(inner.text(0), "0");
      seen.push_back(db->queryInt(lookup, {std::string(row.text(0))}).value_or(-1));
    }));
  }
  EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));

  // LRU: a full cache drops the statement used longest ago (and the server's copy with it).
  db->setCacheCapacity(2);
  const std::vector<std::string> texts = {"SELECT 1 + ?", "SELECT 2 + ?", "SELECT 3 + ?"};
  for (const std::string& t : texts) EXPECT_TRUE(db->execute(t, {1}));
  EXPECT_LE(db->cacheStats().idle, 2u);
  std::size_t compiled = db->cacheStats().compiled;
  EXPECT_TRUE(db->execute(texts[2], {1}));
  EXPECT_EQ(db->cacheStats().compiled, compiled) << "the most recent one stays";
  EXPECT_TRUE(db->execute(texts[0], {1}));
  EXPECT_EQ(db->cacheStats().compiled, compiled + 1) << "the oldest one was dropped";
  if (GetParam() == Engine::PostgreSQL) {
    Statement names = db->prepare("SELECT name, statement FROM pg_prepared_statements");
    std::string all;
    int n = 0;
    names.forEach([&](const Statement& row) {
      all += std::string(row.text(1)) + "\n";
      ++n;
    });
    EXPECT_LE(n, 3) << "two idle and this one; the server holds:\n" << all;
  }
}

// A statement run under one plan for any values: planned once however many runs, inside a
// transaction or out; a run that fails fails alone, and the connection's other statements
// are planned as before.
TEST_P(EngineTest, AStatementPlannedOnceKeepsItsPlanAndLeavesTheOthersAlone) {
  exec("CREATE TABLE kv (k " + d().textType() + " PRIMARY KEY, v " + d().integerType(64) + ")");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(db->execute("INSERT INTO kv (k, v) VALUES (?, ?)", {std::to_string(i), i}));
  const std::string once = "SELECT v * 10 FROM kv WHERE k = ?";
  auto run = [&](int k) -> std::optional<std::int64_t> {
    Statement st = db->prepare(once);
    if (!st) return std::nullopt;
    st.planOnce().bind({Param(std::to_string(k))});
    if (st.step() != Step::Row) return std::nullopt;
    return st.int64(0);
  };
  auto planMode = [&] {
    if (GetParam() != Engine::PostgreSQL) return std::string("auto");
    Statement st = db->prepare("SELECT current_setting('plan_cache_mode')");
    return st && st.step() == Step::Row ? std::string(st.text(0)) : std::string("?");
  };
  for (int round = 0; round < 2; ++round) {
    // The second round inside a transaction, where each statement runs under a savepoint.
    if (round == 1) {
      ASSERT_TRUE(db->begin(5, {"kv"})) << db->lastError().detail;
    }
    for (int k = 0; k < 5; ++k) EXPECT_EQ(run(k), k * 10);
    {
      // A run that fails: a key already there.
      Statement add = db->prepare("INSERT INTO kv (k, v) VALUES (?, ?)");
      ASSERT_TRUE(add);
      add.planOnce().bind({Param(std::string("1")), Param(9)});
      EXPECT_FALSE(add.run());
    }
    EXPECT_EQ(planMode(), "auto") << "the failed run left the connection's plan setting changed";
    EXPECT_EQ(run(2), 20) << "the connection goes on after the failed run";
    EXPECT_EQ(db->queryInt("SELECT v FROM kv WHERE k = ?", {std::string("3")}), 3);
    if (round == 1) {
      ASSERT_TRUE(db->commit()) << db->lastError().detail;
    }
  }
  EXPECT_EQ(planMode(), "auto");
  if (GetParam() != Engine::PostgreSQL) return;
  Statement st = db->prepare(
      "SELECT sum(generic_plans), sum(custom_plans) FROM pg_prepared_statements WHERE statement LIKE 'SELECT v * 10%'");
  ASSERT_TRUE(st) << db->lastError().detail;
  ASSERT_EQ(st.step(), Step::Row);
  EXPECT_GE(st.int64(0), 10);
  EXPECT_EQ(st.int64(1), 0) << "a run was planned for its values";
}

// Outside a transaction the plan mode a statement planned once runs under stays for the next
// such statement (a list's pages), but whatever else comes next -- an ordinary statement, a
// text, a transaction's or a read snapshot's statements -- is planned as the server chooses.
TEST_P(EngineTest, APlanModeKeptBetweenStatementsPlannedOnceReachesNoOtherStatement) {
  if (GetParam() != Engine::PostgreSQL) return;  // SQLite plans every statement once
  exec("CREATE TABLE kv (k " + d().textType() + " PRIMARY KEY, v " + d().integerType(64) + ")");
  ASSERT_TRUE(db->execute("INSERT INTO kv (k, v) VALUES (?, ?)", {std::string("a"), 1}));
  // What a statement planned once sees of the setting, and what an ordinary one sees.
  auto onceMode = [&] {
    Statement st = db->prepare("SELECT current_setting('plan_cache_mode') WHERE 1 = ?");
    if (!st) return std::string("?");
    st.planOnce().bind({Param(1)});
    return st.step() == Step::Row ? std::string(st.text(0)) : std::string("?");
  };
  auto plainMode = [&] {
    Statement st = db->prepare("SELECT current_setting('plan_cache_mode') WHERE 2 = ?");
    if (!st) return std::string("?");
    st.bind({Param(2)});
    return st.step() == Step::Row ? std::string(st.text(0)) : std::string("?");
  };
  struct Next {
    const char* what;
    std::function<std::string()> mode;  // the plan mode the next command ran under
  };
  const std::vector<Next> nexts = {
      {"an ordinary statement", plainMode},
      {"a text",
       [&] {
         if (!db->exec("DROP TABLE IF EXISTS pm; CREATE TEMP TABLE pm AS SELECT current_setting('plan_cache_mode') AS m"))
           return std::string("?");
         Statement st = db->prepare("SELECT m FROM pm");
         return st && st.step() == Step::Row ? std::string(st.text(0)) : std::string("?");
       }},
      {"a transaction's statement",
       [&] {
         if (!db->begin(5, {"kv"})) return std::string("?");
         const std::string m = plainMode();
         db->rollback();
         return m;
       }},
      {"a read snapshot's statement",
       [&] {
         ReadSnapshot snap(db.get());
         return plainMode();
       }},
      {"a statement streamed through a cursor",
       [&] {
         Statement st = db->prepare("SELECT current_setting('plan_cache_mode') FROM kv");
         if (!st) return std::string("?");
         st.streamRows(10);
         return st.step() == Step::Row ? std::string(st.text(0)) : std::string("?");
       }},
  };
  for (const Next& n : nexts) {
    SCOPED_TRACE(n.what);
    EXPECT_EQ(onceMode(), "force_generic_plan");
    EXPECT_EQ(onceMode(), "force_generic_plan") << "kept for the next statement planned once";
    EXPECT_EQ(n.mode(), "auto");
    EXPECT_EQ(onceMode(), "force_generic_plan") << "set again for a statement planned once";
    // A statement planned once that fails leaves nothing behind it.
    EXPECT_EQ(plainMode(), "auto");
    Statement bad = db->prepare("INSERT INTO kv (k, v) VALUES (?, ?)");
    ASSERT_TRUE(bad);
    bad.planOnce().bind({Param(std::string("a")), Param(2)});
    EXPECT_FALSE(bad.run());
    EXPECT_EQ(plainMode(), "auto");
  }
  // Inside a transaction each statement planned once sets the mode and sets it back.
  ASSERT_TRUE(db->begin(5, {"kv"})) << db->lastError().detail;
  EXPECT_EQ(onceMode(), "force_generic_plan");
  EXPECT_EQ(plainMode(), "auto");
  ASSERT_TRUE(db->commit());
  EXPECT_EQ(plainMode(), "auto");
}

struct DuplicateCase {
  const char* name;
  std::int64_t id;
  const char* code;
  const char* branch;
  const char* customer;
  const char* key;
};

TEST_P(EngineTest, DuplicateKeyNamesTheKey) {
  exec("CREATE TABLE cust (id " + d().integerType(64) + " PRIMARY KEY, code " + d().textType() + " NOT NULL, " +
       "branch " + d().textType() + " NOT NULL, name " + d().textType() + " NOT NULL, " +
       d().foldedColumn("name_ci", "name") + ")");
  exec("CREATE INDEX cust_KEYBRANCH ON cust (branch)");
  exec("CREATE UNIQUE INDEX \"cust_KEYCODE\" ON cust (code, branch)");
  exec("CREATE UNIQUE INDEX \"cust_KEYNAME\" ON cust (name_ci)");
  ASSERT_TRUE(db->execute("INSERT INTO cust (id, code, branch, name) VALUES (?, ?, ?, ?)", {1, "A1", "N", "Acme Co"}));
  const std::vector<DuplicateCase> cases = {
      {"same id", 1, "B2", "N", "Other", "cust_pkey"},
      {"same code and branch", 2, "A1", "N", "Zed", "cust_KEYCODE"},
      {"name differing only in case", 3, "C3", "N", "ACME co", "cust_KEYNAME"},
  };
  for (const DuplicateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(db->execute("INSERT INTO cust (id, code, branch, name) VALUES (?, ?, ?, ?)",
                             {c.id, c.code, c.branch, c.customer}));
    EXPECT_EQ(db->lastError().code, Err::DuplicateKey);
    EXPECT_EQ(db->lastError().kind, Error::Kind::DuplicateKey);
    EXPECT_EQ(db->lastError().key, c.key) << db->lastError().detail;
  }
  // The same code in another branch is no duplicate.
  EXPECT_TRUE(db->execute("INSERT INTO cust (id, code, branch, name) VALUES (?, ?, ?, ?)", {4, "A1", "S", "South"}));

  // Inside a transaction the failed insert undoes only itself; the rest commits.
  ASSERT_TRUE(db->begin(5));
  EXPECT_TRUE(db->execute("INSERT INTO cust (id, code, branch, name) VALUES (?, ?, ?, ?)", {10, "X", "N", "Xeno"}));
  EXPECT_FALSE(db->execute("INSERT INTO cust (id, code, branch, name) VALUES (?, ?, ?, ?)", {11, "Y", "N", "xeno"}));
  EXPECT_EQ(db->lastError().key, "cust_KEYNAME");
  EXPECT_TRUE(db->inTransaction());
  EXPECT_TRUE(db->execute("INSERT INTO cust (id, code, branch, name) VALUES (?, ?, ?, ?)", {12, "Y", "N", "Yak"}));
  EXPECT_FALSE(db->exec("INSERT INTO cust (id, code, branch, name) VALUES (13, 'Z', 'N', 'Zed'); "
                        "INSERT INTO cust (id, code, branch, name) VALUES (14, 'Z', 'N', 'Zed2')"));
  EXPECT_EQ(db->lastError().key, "cust_KEYCODE");
  ASSERT_TRUE(db->commit()) << db->lastError().detail;
  EXPECT_EQ(count("cust"), 4);
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM cust WHERE id IN (10, 12)"), 2);
}

TEST_P(EngineTest, UpsertInsertsThenUpdatesAndReturns) {
  exec("CREATE TABLE kv (k " + d().textType() + " PRIMARY KEY, v " + d().integerType(64) + ", note " +
       d().textType() + ")");
  const std::vector<std::string> cols = {"k", "v", "note"}, conflict = {"k"};
  const std::string sql = d().upsert("kv", cols, conflict) + " RETURNING v";
  for (int v : {1, 2}) {
    Statement st = db->prepare(sql);
    ASSERT_TRUE(st) << db->lastError().detail;
    st.bind({"key", v, 'n' + std::to_string(v)});
    ASSERT_EQ(st.step(), Step::Row) << db->lastError().detail;
    EXPECT_EQ(st.int64(0), v);
  }
  EXPECT_EQ(count("kv"), 1);
  EXPECT_EQ(db->queryInt("SELECT v FROM kv WHERE k = ? AND note = ?", {"key", "n2"}), 2);
}

TEST_P(EngineTest, TransactionsCommitOrLeaveNothing) {
  makeLog();
  ASSERT_TRUE(db->begin(5, {"log"})) << db->lastError().detail;
  EXPECT_TRUE(db->execute("INSERT INTO log (id, who) VALUES (?, ?)", {1, "a"}));
  EXPECT_TRUE(db->execute("INSERT INTO log (id, who) VALUES (?, ?)", {2, "b"}));
  std::optional<std::int64_t> id = db->nextId("ARINV");
  ASSERT_TRUE(id.has_value()) << db->lastError().detail;
  EXPECT_TRUE(db->rollback());
  EXPECT_EQ(count("log"), 0);
  EXPECT_EQ(db->nextId("ARINV"), id) << "a rolled-back number is given again";

  ASSERT_TRUE(db->begin(5, {"log"}));
  EXPECT_FALSE(db->begin(5, {"log"}));
  EXPECT_EQ(db->lastError().code, Err::LogoutActive);
  EXPECT_TRUE(db->inTransaction()) << "a refused nested begin leaves the first transaction alone";
  EXPECT_TRUE(db->execute("INSERT INTO log (id, who) VALUES (?, ?)", {3, "c"}));
  EXPECT_TRUE(db->commit());
  EXPECT_EQ(count("log"), 1);

  EXPECT_FALSE(db->commit());
  EXPECT_EQ(db->lastError().code, Err::TransactionFailed);
  EXPECT_FALSE(db->rollback());
  EXPECT_EQ(db->lastError().code, Err::TransactionFailed);
}

TEST_P(EngineTest, ExecIsAllOrNothing) {
  EXPECT_FALSE(db->exec("CREATE TABLE a (x INTEGER); INSERT INTO nowhere VALUES (1)"));
  EXPECT_FALSE(db->prepare("SELECT count(*) FROM a")) << "the first statement was undone with the second";
  ASSERT_TRUE(db->begin(5));
  EXPECT_TRUE(db->exec("CREATE TABLE b (x INTEGER)"));
  EXPECT_FALSE(db->exec("CREATE TABLE c (x INTEGER); INSERT INTO nowhere VALUES (1)"));
  EXPECT_TRUE(db->inTransaction());
  ASSERT_TRUE(db->commit()) << db->lastError().detail;
  EXPECT_TRUE(db->prepare("SELECT count(*) FROM b"));
  EXPECT_FALSE(db->prepare("SELECT count(*) FROM c"));
}

TEST_P(EngineTest, KilledWriterLeavesNothingHalfWritten) {
  makeLog();
  Pipe wrote;
  pid_t child = spawn("killed-writer", url_, wrote.fd[1]);
  wrote.closeWrite();
  ASSERT_TRUE(wrote.awaitSignal()) << "the child failed before its first write";
  kill(child, SIGKILL);
  EXPECT_EQ(waitExit(child), 128 + SIGKILL);
  EXPECT_EQ(count("log"), 0);
  // The dead writer's lock is gone too.
  ASSERT_TRUE(db->begin(30, {"log"})) << db->lastError().text;
  EXPECT_TRUE(db->execute("INSERT INTO log (id, who) VALUES (?, ?)", {1, "parent"}));
  EXPECT_TRUE(db->commit());
  EXPECT_EQ(count("log"), 1);
}

TEST_P(EngineTest, SecondWriterWaitsThenProceeds) {
  makeLog();
  ASSERT_TRUE(db->begin(5, {"log"}));
  ASSERT_TRUE(db->execute("INSERT INTO log (id, who) VALUES (?, ?)", {1, "parent"}));
  Pipe ready;
  pid_t child = spawn("waiting-writer", url_, ready.fd[1]);
  ready.closeWrite();
  ASSERT_TRUE(ready.awaitSignal());
  letWaiterQueue();
  ASSERT_TRUE(db->commit());
  EXPECT_EQ(waitExit(child), 0);
  EXPECT_EQ(count("log"), 2);
}

TEST_P(EngineTest, WaitThatTimesOutReportsFailure) {
  makeLog();
  ASSERT_TRUE(db->begin(5, {"log"}));
  ASSERT_TRUE(db->execute("INSERT INTO log (id, who) VALUES (?, ?)", {1, "parent"}));
  EXPECT_EQ(waitExit(spawn("impatient-writer", url_)), 0);
  ASSERT_TRUE(db->commit());
  EXPECT_EQ(count("log"), 1);
}

constexpr int kIdsEach = 100;

TEST_P(EngineTest, SequencesNeverRepeatAcrossProcesses) {
  // Create the sequence's table first so both children start on equal terms.
  ASSERT_TRUE(db->raiseSequence("ARINV", 0)) << db->lastError().detail;
  Pipe out[2];
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = spawn("numberer", url_, out[k].fd[1], k);
    out[k].closeWrite();
  }
  std::vector<std::int64_t> ids;
  for (int k = 0; k < 2; ++k) {
    std::int64_t v;
    while (read(out[k].fd[0], &v, sizeof v) == sizeof v) ids.push_back(v);
    EXPECT_EQ(waitExit(children[k]), 0);
  }
  std::sort(ids.begin(), ids.end());
  std::vector<std::int64_t> expected(2 * kIdsEach);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(ids, expected);

  EXPECT_TRUE(db->raiseSequence("ARINV", 500));
  EXPECT_EQ(db->nextId("ARINV"), 501);
  EXPECT_TRUE(db->raiseSequence("ARINV", 10));
  EXPECT_EQ(db->nextId("ARINV"), 502) << "never moved backwards";
  EXPECT_EQ(db->nextId("ARDETAIL"), 1) << "sequences count apart";
}

// The children's parts. Exit codes tell the parent what went wrong.
int childMain(std::string_view part) {
  const char* url = std::getenv("CRV_DB_TEST_URL");
  const int fd = std::atoi(std::getenv("CRV_DB_TEST_FD") ? std::getenv("CRV_DB_TEST_FD") : "-1");
  const int k = std::atoi(std::getenv("CRV_DB_TEST_K") ? std::getenv("CRV_DB_TEST_K") : "0");
  Error err;
  auto c = Connection::open(url ? url : "", &err);
  if (!c) return 2;
  if (part == "killed-writer") {
    if (!c->begin(30, {"log"})) return 3;
    if (!c->execute("INSERT INTO log (id, who) VALUES (?, ?)", {1, "first of two"})) return 4;
    if (write(fd, "x", 1) != 1) return 5;
    pause();  // killed here, between the two writes of the transaction
    c->execute("INSERT INTO log (id, who) VALUES (?, ?)", {2, "second of two"});
    return c->commit() ? 0 : 6;
  }
  if (part == "waiting-writer") {
    if (write(fd, "x", 1) != 1) return 5;
    if (!c->begin(60, {"log"})) return 3;
    // Only after the parent's commit: its row is there.
    if (c->queryInt("SELECT count(*) FROM log WHERE who = ?", {"parent"}) != 1) return 4;
    if (!c->execute("INSERT INTO log (id, who) VALUES (?, ?)", {2, "child"})) return 6;
    return c->commit() ? 0 : 7;
  }
  if (part == "impatient-writer") {
    if (c->begin(1, {"log"})) return 3;
    const Error& e = c->lastError();
    if (e.code != Err::TransactionFailed || e.kind != Error::Kind::Busy || e.text.empty()) return 4;
    if (!e.text.ends_with("within 1 second")) return 6;  // the wait it was given, said as one
    return c->inTransaction() ? 5 : 0;
  }
  if (part == "numberer") {
    for (int i = 0; i < kIdsEach; ++i) {
      // Half taken in a transaction of their own, half inside the caller's.
      const bool inOwn = (i + k) % 2 == 0;
      if (!inOwn && !c->begin(60)) return 3;
      std::optional<std::int64_t> id = c->nextId("ARINV");
      if (!id) return 4;
      if (!inOwn && !c->commit()) return 5;
      if (write(fd, &*id, sizeof *id) != sizeof *id) return 6;
    }
    return 0;
  }
  return 98;
}

// ---------------------------------------------------------------------------------------
// Case-folded keys

class FoldedKeyTest : public EngineTest {
 protected:
  const std::vector<std::string> names = {"apple", "Apple", "APPLE",  "banana", "_under", "Zeta", "zeta",
                                          "éclair", "Éclair", "",      "a b",    "a",      "ab",   "B",
                                          "[x]",    "~tilde", "Zürich", "zurich", "123",    "a",    "Ab"};

  void SetUp() override {
    EngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    exec("CREATE TABLE people (id " + d().integerType(64) + " PRIMARY KEY, name " + d().textType() + " NOT NULL, " +
         d().foldedColumn("name_ci", "name") + ")");
    exec("CREATE INDEX \"people_KEYNAME\" ON people (name_ci, id)");
    exec("CREATE INDEX \"people_KEYNAMEDESC\" ON people (name_ci DESC, id)");
    // Ids run against the names, so ties on the folded name are broken by id.
    for (std::size_t i = 0; i < names.size(); ++i) {
      ASSERT_TRUE(db->execute("INSERT INTO people (id, name) VALUES (?, ?)",
                              {static_cast<std::int64_t>(names.size() - i), names[i]}));
    }
  }

  std::string nameOf(std::int64_t id) const { return names[names.size() - static_cast<std::size_t>(id)]; }

  // Walks the whole key a few rows at a time with keyset seeks, as NEXT/PREVIOUS do.
  std::vector<std::int64_t> walk(const std::vector<KeyPart>& key, bool backwards) {
    std::vector<std::int64_t> ids;
    const std::string order = " ORDER BY " + d().orderBy(key, backwards) + " LIMIT 4";
    const SeekCondition seek = d().seek(key, backwards ? SeekFrom::Before : SeekFrom::After);
    for (int page = 0; page < 20; ++page) {
      Statement st = ids.empty() ? db->prepare("SELECT id, name_ci FROM people" + order)
                                 : db->prepare("SELECT id, name_ci FROM people WHERE " + seek.sql + order);
      EXPECT_TRUE(st) << db->lastError().detail;
      if (!ids.empty()) {
        // Seek values are folded by us, the same fold the engine applies to the column.
        const std::vector<Param> at = {Param(foldCase(nameOf(ids.back()))), Param(ids.back())};
        for (std::size_t p = 0; p < seek.params.size(); ++p) st.bind(static_cast<int>(p) + 1, at[seek.params[p]]);
      }
      std::size_t before = ids.size();
      EXPECT_TRUE(st.forEach([&](const Statement& row) {
        ids.push_back(row.int64(0));
        EXPECT_EQ(row.text(1), foldCase(nameOf(row.int64(0))));
      })) << db->lastError().detail;
      if (ids.size() == before) break;
    }
    return ids;
  }

  std::vector<std::int64_t> expected(bool nameDescending, bool backwards) {
    std::vector<std::int64_t> ids;
    for (std::size_t i = 1; i <= names.size(); ++i) ids.push_back(static_cast<std::int64_t>(i));
    std::sort(ids.begin(), ids.end(), [&](std::int64_t a, std::int64_t b) {
      std::string fa = foldCase(nameOf(a)), fb = foldCase(nameOf(b));
      if (fa != fb) return nameDescending ? fa > fb : fa < fb;
      return a < b;
    });
    if (backwards) std::reverse(ids.begin(), ids.end());
    return ids;
  }
};

TEST_P(FoldedKeyTest, KeysetPagingFollowsTheFoldedOrder) {
  const std::vector<KeyPart> ascending = {{"name_ci"}, {"id"}};
  const std::vector<KeyPart> mixed = {{"name_ci", true}, {"id"}};
  EXPECT_EQ(walk(ascending, false), expected(false, false));
  EXPECT_EQ(walk(ascending, true), expected(false, true));
  EXPECT_EQ(walk(mixed, false), expected(true, false));
  EXPECT_EQ(walk(mixed, true), expected(true, true));
}

TEST_P(FoldedKeyTest, IndexServesTheKeysetSeek) {
  const std::vector<KeyPart> key = {{"name_ci"}, {"id"}};
  const SeekCondition seek = d().seek(key, SeekFrom::After);
  const std::string query =
      "SELECT id, name FROM people WHERE " + seek.sql + " ORDER BY " + d().orderBy(key) + " LIMIT 4";
  std::string plan;
  if (GetParam() == Engine::SQLite) {
    Statement st = db->prepare("EXPLAIN QUERY PLAN " + query);
    ASSERT_TRUE(st) << db->lastError().detail;
    st.bind({"B", 3});
    st.forEach([&](const Statement& row) { plan += std::string(row.text(3)) + "\n"; });
    EXPECT_NE(plan.find("SEARCH people USING INDEX people_KEYNAME"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
  } else {
    // The table is tiny; forbid the alternatives so the plan shows whether the index can
    // serve both the seek and the order.
    exec("SET enable_seqscan = off; SET enable_sort = off; SET enable_bitmapscan = off");
    Statement st = db->prepare("EXPLAIN " + query);
    ASSERT_TRUE(st) << db->lastError().detail;
    st.bind({"B", 3});
    st.forEach([&](const Statement& row) { plan += std::string(row.text(0)) + "\n"; });
    EXPECT_NE(plan.find("Index Scan using \"people_KEYNAME\""), std::string::npos) << plan;
    EXPECT_NE(plan.find("Index Cond: (ROW(name_ci, id) >"), std::string::npos) << plan;
    EXPECT_EQ(plan.find("Sort"), std::string::npos) << plan;
  }
}

// ---------------------------------------------------------------------------------------

TEST_P(EngineTest, DecimalsOrderAndCompareExactly) {
  const DecimalCodec money = d().decimal(15, 2);
  const DecimalCodec price = d().decimal(31, 15);
  exec("CREATE TABLE amounts (id " + d().integerType(64) + " PRIMARY KEY, amount " + money.typeName() + ", price " +
       price.typeName() + ")");
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"-1000.50", "-12345678901234.123456789012345"},
      {"-0.01", "-0.000000000000001"},
      {"0", "0"},
      {"0.005", "0.000000000000001"},  // rounds to 0.01
      {"12345.67", "1"},
      {"9999999999999.99", "9999999999999999.999999999999999"},
      {"-9999999999999.99", "-9999999999999999.999999999999999"},
      {"100", "99.5"},
  };
  std::vector<Int128> amounts, prices;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Int128 a = *rescaleDecimal(*parseDecimal(rows[i].first, 3), 3, 2);
    Int128 p = *parseDecimal(rows[i].second, 15);
    amounts.push_back(a);
    prices.push_back(p);
    std::optional<Param> pa = money.param(*parseDecimal(rows[i].first, 3), 3), pp = price.param(p, 15);
    ASSERT_TRUE(pa && pp) << rows[i].first;
    ASSERT_TRUE(db->execute("INSERT INTO amounts (id, amount, price) VALUES (?, ?, ?)",
                            {static_cast<std::int64_t>(i + 1), *pa, *pp}))
        << db->lastError().detail;
  }
  EXPECT_FALSE(money.param(*parseDecimal("10000000000000.00", 2), 2).has_value()) << "16 digits in a 15-digit field";

  auto orderOf = [&](const std::vector<Int128>& v) {
    std::vector<std::int64_t> ids(v.size());
    std::iota(ids.begin(), ids.end(), 1);
    std::stable_sort(ids.begin(), ids.end(), [&](auto x, auto y) { return v[x - 1] < v[y - 1]; });
    return ids;
  };
  for (const auto& [column, codec, values] :
       {std::tuple{"amount", &money, &amounts}, std::tuple{"price", &price, &prices}}) {
    SCOPED_TRACE(column);
    std::vector<std::int64_t> ids;
    Statement st = db->prepare("SELECT id, " + std::string(column) + " FROM amounts ORDER BY " + column + ", id");
    ASSERT_TRUE(st.forEach([&](const Statement& row) {
      ids.push_back(row.int64(0));
      std::optional<Int128> back = codec->read(row, 1);
      ASSERT_TRUE(back.has_value());
      EXPECT_EQ(formatDecimal(*back, codec->scale()), formatDecimal((*values)[row.int64(0) - 1], codec->scale()));
    }));
    EXPECT_EQ(ids, orderOf(*values));
  }
  // A range with bound decimals: -0.01 < amount <= 100.00
  Statement range = db->prepare("SELECT id FROM amounts WHERE amount > ? AND amount <= ? ORDER BY id");
  range.bind({*money.param(-1, 2), *money.param(10000, 2)});
  std::vector<std::int64_t> ids;
  range.forEach([&](const Statement& row) { ids.push_back(row.int64(0)); });
  EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 4, 8}));
  // And on the wide column, around the smallest step: price >= -0.000000000000001 and < 1
  Statement wide = db->prepare("SELECT count(*) FROM amounts WHERE price >= ? AND price < ?");
  wide.bind({*price.param(-1, 15), *price.param(1, 0)});
  ASSERT_EQ(wide.step(), Step::Row);
  EXPECT_EQ(wide.int64(0), 3);
}

// Only a database behind a server can be lost under a connection.
class ServerEngineTest : public EngineTest {};

TEST_P(ServerEngineTest, LostServerIsReported) {
  std::optional<std::int64_t> pid = db->queryInt("SELECT pg_backend_pid()");
  ASSERT_TRUE(pid.has_value());
  ASSERT_TRUE(admin_->execute("SELECT pg_terminate_backend(CAST(? AS integer))", {*pid}));
  for (int i = 0; i < 100 && db->queryInt("SELECT 1").has_value(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(db->execute("SELECT 1"));
  EXPECT_EQ(db->lastError().kind, Error::Kind::ConnectionLost);
  EXPECT_EQ(db->lastError().code, Err::DriverError);
}

// ---------------------------------------------------------------------------------------
// Read snapshots: one state for a walk of several queries, streaming cursors on PostgreSQL.

class SnapshotTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    makeLog();
    exec("CREATE TABLE seq (id " + d().integerType(64) + " PRIMARY KEY, note " + d().textType() + ")");
    for (int i = 1; i <= 25; ++i)
      ASSERT_TRUE(db->execute("INSERT INTO seq (id, note) VALUES (?, ?)", {i, 'n' + std::to_string(i)}));
    other = openAnother();
    ASSERT_TRUE(other);
  }
  // Streamed cursors open on this connection's server session (none on SQLite).
  std::int64_t cursors(bool holdable) {
    if (GetParam() != Engine::PostgreSQL) return 0;
    // (The query asking has an unnamed portal of its own.)
    return db->queryInt("SELECT count(*) FROM pg_cursors WHERE name <> '' AND is_holdable = ?", {holdable ? 1 : 0})
        .value_or(-1);
  }
  std::vector<std::int64_t> ids(Statement& st) {
    std::vector<std::int64_t> out;
    EXPECT_TRUE(st.forEach([&](const Statement& r) { out.push_back(r.int64(0)); })) << db->lastError().detail;
    return out;
  }
  std::unique_ptr<Connection> other;
};

TEST_P(SnapshotTest, QueriesSeeOneStateWhileAnotherConnectionWrites) {
  std::vector<std::int64_t> all(25);
  std::iota(all.begin(), all.end(), 1);
  {
    ReadSnapshot snap(db.get());
    ASSERT_TRUE(snap.active()) << db->lastError().detail;
    EXPECT_TRUE(db->inSnapshot());
    EXPECT_FALSE(db->inTransaction()) << "a snapshot is no write transaction";
    EXPECT_EQ(count("seq"), 25);
    // Another user writes and deletes between the walk's queries, without waiting for it.
    ASSERT_TRUE(other->begin(0, {"seq"})) << other->lastError().text;
    ASSERT_TRUE(other->execute("INSERT INTO seq (id, note) VALUES (26, 'late')"));
    ASSERT_TRUE(other->execute("DELETE FROM seq WHERE id = 1"));
    ASSERT_TRUE(other->commit()) << other->lastError().detail;
    EXPECT_EQ(count("seq"), 25);
    Statement st = db->prepare("SELECT id FROM seq ORDER BY id");
    st.streamRows(4);
    EXPECT_EQ(ids(st), all) << "the streamed query sees the state the first query saw";
    EXPECT_EQ(db->queryInt("SELECT count(*) FROM seq WHERE id = 1"), 1);
  }
  EXPECT_FALSE(db->inSnapshot());
  EXPECT_EQ(count("seq"), 25) << "after the snapshot the other user's rows are seen";
  EXPECT_EQ(db->queryInt("SELECT max(id) FROM seq"), 26);
}

// A walk's own connection gives its cache back once it has planned its parts, and reads on
// afterwards: the pages it fetches again are of the snapshot's state, not the latest one.
TEST_P(SnapshotTest, ACacheGivenBackInsideKeepsTheSnapshotsState) {
  std::vector<std::int64_t> all(25);
  std::iota(all.begin(), all.end(), 1);
  ReadSnapshot snap(db.get());
  ASSERT_TRUE(snap.active()) << db->lastError().detail;
  Statement first = db->prepare("SELECT id FROM seq ORDER BY id");
  first.streamRows(4);
  EXPECT_EQ(ids(first), all);
  ASSERT_TRUE(other->begin(0, {"seq"})) << other->lastError().text;
  ASSERT_TRUE(other->execute("INSERT INTO seq (id, note) VALUES (26, 'late')"));
  ASSERT_TRUE(other->execute("UPDATE seq SET note = 'changed' WHERE id = 2"));
  ASSERT_TRUE(other->execute("DELETE FROM seq WHERE id = 1"));
  ASSERT_TRUE(other->commit()) << other->lastError().detail;
  db->releaseCache();
  EXPECT_TRUE(db->inSnapshot());
  Statement again = db->prepare("SELECT id FROM seq ORDER BY id");
  again.streamRows(4);
  EXPECT_EQ(ids(again), all) << "the pages read again are the snapshot's";
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM seq WHERE note = 'n2'"), 1);
  ASSERT_TRUE(snap.end()) << db->lastError().detail;
  db->releaseCache();
  EXPECT_EQ(count("seq"), 25) << "after the snapshot the other user's rows are seen";
  EXPECT_EQ(db->queryInt("SELECT max(id) FROM seq"), 26);
}

// Several connections reading one company at once read one state: a snapshot begun with
// another's share() sees what that one sees, whatever is written meanwhile; SQLite cannot
// share (every connection reads its own state) and says so.
TEST_P(SnapshotTest, ASharedSnapshotReadsTheSharersState) {
  std::unique_ptr<Connection> third = openAnother();
  ASSERT_TRUE(third);
  ReadSnapshot first(db.get());
  ASSERT_TRUE(first.active());
  EXPECT_EQ(count("seq"), 25);
  // Written after the first snapshot's state was fixed, before the others begin.
  ASSERT_TRUE(other->execute("DELETE FROM seq WHERE id > 20")) << other->lastError().detail;
  const std::string id = first.share();
  if (GetParam() != Engine::PostgreSQL) {
    EXPECT_EQ(id, "");
    ReadSnapshot joined(third.get(), "00000003-0000001B-1");
    EXPECT_FALSE(joined.active());
    EXPECT_TRUE(third->lastError());
    EXPECT_FALSE(third->inSnapshot());
    return;
  }
  ASSERT_FALSE(id.empty()) << db->lastError().detail;
  {
    ReadSnapshot joined(third.get(), id);
    ASSERT_TRUE(joined.active()) << third->lastError().detail;
    ASSERT_TRUE(other->execute("DELETE FROM seq WHERE id > 10")) << other->lastError().detail;
    EXPECT_EQ(third->queryInt("SELECT count(*) FROM seq"), 25) << "the sharer's state, not today's";
    Statement st = third->prepare("SELECT id FROM seq WHERE id > ? ORDER BY id");
    st.streamRows(2).bind(1, 22);
    EXPECT_EQ(ids(st), (std::vector<std::int64_t>{23, 24, 25}));
    EXPECT_FALSE(third->execute("DELETE FROM seq WHERE id = 1")) << "read only, as any snapshot";
  }
  EXPECT_EQ(third->queryInt("SELECT count(*) FROM seq"), 10);
  // An id that is no server's id never reaches the server as text; one of a snapshot that
  // has ended cannot be had.
  struct Case {
    std::string id;
    const char* why;
  };
  const std::string gone = id;
  ASSERT_TRUE(first.end());
  for (const Case& c : {Case{"x'; DROP TABLE seq; --", "not an id"}, Case{gone, "the sharer has ended"}}) {
    ReadSnapshot joined(third.get(), c.id);
    EXPECT_FALSE(joined.active()) << c.why;
    EXPECT_TRUE(third->lastError()) << c.why;
    EXPECT_FALSE(third->inSnapshot()) << c.why;
    EXPECT_FALSE(third->inTransaction()) << c.why;
  }
  EXPECT_EQ(third->queryInt("SELECT count(*) FROM seq"), 10) << "the connection is usable after a refused share";
}

// Shared before its first read, a snapshot is shared on either engine: the sharers read its
// state whatever is written after they began. On SQLite (which can share only the latest
// state) nobody commits while it is shared, and an id whose sharing stopped is refused.
TEST_P(SnapshotTest, ASnapshotSharedBeforeItsFirstReadIsSharedOnEitherEngine) {
  std::unique_ptr<Connection> third = openAnother();
  ASSERT_TRUE(third);
  other->setBusyTimeout(50);
  if (GetParam() == Engine::SQLite) {
    // Another user in the middle of writing: not shared (after a short wait), still read.
    ASSERT_TRUE(other->begin(0, {"seq"})) << other->lastError().text;
    ASSERT_TRUE(other->execute("INSERT INTO seq (id, note) VALUES (99, 'pending')"));
    ReadSnapshot busy(db.get());
    ASSERT_TRUE(busy.active());
    EXPECT_EQ(busy.share(), "");
    EXPECT_EQ(count("seq"), 25);
    ASSERT_TRUE(other->rollback());
  }
  {
    ReadSnapshot first(db.get());
    ASSERT_TRUE(first.active());
    const std::string id = first.share();
    ASSERT_FALSE(id.empty()) << db->lastError().detail;
    if (GetParam() == Engine::SQLite) {
      EXPECT_FALSE(other->execute("DELETE FROM seq WHERE id > 20")) << "no commit while the others begin";
      EXPECT_EQ(other->lastError().kind, Error::Kind::Busy);
    }
    ReadSnapshot joined(third.get(), id);
    ASSERT_TRUE(joined.active()) << third->lastError().detail;
    if (GetParam() == Engine::SQLite) {
      // A pass over the company keeps a small cache, the same at every size, and the readers
      // of one state smaller ones still.
      EXPECT_EQ(db->queryInt("PRAGMA cache_size"), -2048) << "a snapshot keeps a small cache";
      EXPECT_EQ(third->queryInt("PRAGMA cache_size"), -1024) << "the readers of one state keep smaller caches";
      // A report's pass would otherwise keep every page it read mapped in its process.
      EXPECT_EQ(third->queryInt("PRAGMA mmap_size"), 0) << "a snapshot reads through its bounded cache";
      EXPECT_EQ(db->queryInt("PRAGMA mmap_size"), 0) << "the sharer's too";
    }
    first.stopSharing();
    ASSERT_TRUE(other->execute("DELETE FROM seq WHERE id > 20")) << other->lastError().detail;
    EXPECT_EQ(count("seq"), 25);
    EXPECT_EQ(third->queryInt("SELECT count(*) FROM seq"), 25) << "the sharer's state, not today's";
    EXPECT_FALSE(third->execute("DELETE FROM seq WHERE id = 1")) << "read only, as any snapshot";
    if (GetParam() == Engine::SQLite) {
      std::unique_ptr<Connection> late = openAnother();
      ASSERT_TRUE(late);
      ReadSnapshot refused(late.get(), id);
      EXPECT_FALSE(refused.active()) << "its sharing has stopped";
      EXPECT_TRUE(late->lastError());
      EXPECT_FALSE(late->inSnapshot());
    }
  }
  EXPECT_EQ(third->queryInt("SELECT count(*) FROM seq"), 20);
  EXPECT_EQ(count("seq"), 20);
  if (GetParam() == Engine::SQLite) {
    EXPECT_EQ(third->queryInt("PRAGMA cache_size"), -16384) << "and their own after it";
    EXPECT_EQ(db->queryInt("PRAGMA cache_size"), -16384) << "the sharer too";
    EXPECT_GT(third->queryInt("PRAGMA mmap_size").value_or(0), 0) << "pages are read through the shared mapping";
    EXPECT_GT(db->queryInt("PRAGMA mmap_size").value_or(0), 0) << "once the snapshot has ended";
  }
}

// Inside the snapshot a stream runs as it is fetched (no cursor kept past a commit); one
// read to its end or dropped half-way leaves no cursor behind; one still half-read when the
// snapshot ends never passes for a short result.
TEST_P(SnapshotTest, CursorsStreamAndEndWithTheSnapshot) {
  Statement whole = db->prepare("SELECT id FROM seq ORDER BY id");
  Statement dropped = db->prepare("SELECT id FROM seq WHERE id > ? ORDER BY id");
  Statement left = db->prepare("SELECT id, note FROM seq WHERE id <= ? ORDER BY id DESC");
  ASSERT_TRUE(whole && dropped && left);
  whole.streamRows(4);
  dropped.streamRows(3).bind(1, 10);
  left.streamRows(5).bind(1, 20);
  ReadSnapshot snap(db.get());
  ASSERT_TRUE(snap.active());
  ASSERT_EQ(whole.step(), Step::Row);
  ASSERT_EQ(dropped.step(), Step::Row);
  ASSERT_EQ(left.step(), Step::Row);
  EXPECT_EQ(cursors(true), 0) << "no cursor is declared WITH HOLD inside a snapshot";
  EXPECT_EQ(cursors(false), GetParam() == Engine::PostgreSQL ? 3 : 0);
  std::vector<std::int64_t> rest = ids(whole);
  EXPECT_EQ(rest.size(), 24u);
  EXPECT_EQ(rest.back(), 25);
  { Statement gone = std::move(dropped); }
  EXPECT_EQ(cursors(false), GetParam() == Engine::PostgreSQL ? 1 : 0) << "read to the end or dropped: closed";
  EXPECT_EQ(left.int64(0), 20);
  ASSERT_TRUE(snap.end()) << db->lastError().detail;
  EXPECT_FALSE(snap.active());
  EXPECT_EQ(cursors(false) + cursors(true), 0);
  if (GetParam() == Engine::PostgreSQL) {
    // Rows 19 .. 16 are in the batch already read; what came after it is gone.
    std::vector<std::int64_t> more;
    Step s;
    while ((s = left.step()) == Step::Row) more.push_back(left.int64(0));
    EXPECT_EQ(s, Step::Failed) << "rows lost with the snapshot are reported, not ended quietly";
    EXPECT_EQ(more, (std::vector<std::int64_t>{19, 18, 17, 16}));
    EXPECT_NE(db->lastError().text.find("read snapshot ended"), std::string::npos) << db->lastError().text;
  } else {
    // SQLite keeps a started query's read going after the snapshot: it reads on.
    EXPECT_EQ(ids(left).size(), 19u);
  }
  // The statement runs again as new, outside any snapshot (held cursor, all rows).
  left.bind(1, 3);
  EXPECT_EQ(ids(left), (std::vector<std::int64_t>{3, 2, 1}));
  EXPECT_EQ(cursors(false) + cursors(true), 0);
}

// Nothing written waits inside a snapshot and no lock is held across it: writes and a
// nested begin are refused, another user writes meanwhile, and afterwards all works.
TEST_P(SnapshotTest, WritesAndNestedBeginsAreRefusedInside) {
  {
    ReadSnapshot snap(db.get());
    ASSERT_TRUE(snap.active());
    EXPECT_EQ(count("log"), 0);
    EXPECT_FALSE(db->begin(1, {"log"}));
    EXPECT_EQ(db->lastError().code, Err::LogoutActive);
    EXPECT_FALSE(db->inTransaction());
    EXPECT_TRUE(db->inSnapshot()) << "the refused begin leaves the snapshot as it was";
    EXPECT_FALSE(db->execute("INSERT INTO log (id, who) VALUES (1, 'inside')"));
    EXPECT_TRUE(db->lastError());
    EXPECT_FALSE(db->nextId("ARINV").has_value());
    {
      ReadSnapshot nested(db.get());
      EXPECT_FALSE(nested.active()) << "the outer snapshot stays the one";
    }
    EXPECT_TRUE(db->inSnapshot()) << "an inner snapshot that never began ends nothing";
    ASSERT_TRUE(other->begin(0, {"log"})) << "no lock of ours stands in the way: " << other->lastError().text;
    ASSERT_TRUE(other->execute("INSERT INTO log (id, who) VALUES (2, 'other')"));
    ASSERT_TRUE(other->commit());
    EXPECT_EQ(count("seq"), 25);
  }
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM log WHERE id = 1"), 0) << "the refused write never lands";
  EXPECT_EQ(count("log"), 1);
  ASSERT_TRUE(db->begin(1, {"log"})) << db->lastError().text;
  {
    ReadSnapshot inTransaction(db.get());
    EXPECT_FALSE(inTransaction.active()) << "a write transaction is never turned into a snapshot";
  }
  EXPECT_TRUE(db->inTransaction());
  ASSERT_TRUE(db->execute("INSERT INTO log (id, who) VALUES (3, 'after')"));
  ASSERT_TRUE(db->commit()) << db->lastError().detail;
  EXPECT_EQ(count("log"), 2);
  ReadSnapshot none(nullptr);
  EXPECT_FALSE(none.active());
}

// A failing query inside the snapshot undoes only itself; the walk goes on in the same state.
TEST_P(SnapshotTest, AnErrorInsideUndoesOnlyItself) {
  ReadSnapshot snap(db.get());
  ASSERT_TRUE(snap.active());
  EXPECT_EQ(count("seq"), 25);
  ASSERT_TRUE(other->execute("DELETE FROM seq WHERE id > 20")) << other->lastError().detail;
  EXPECT_FALSE(db->queryInt("SELECT count(*) FROM nowhere").has_value());
  EXPECT_TRUE(db->lastError());
  Statement bad =
      db->prepare("SELECT abs(CASE WHEN id = 7 THEN -9223372036854775807 - 1 ELSE id END) FROM seq ORDER BY id");
  ASSERT_TRUE(bad);
  bad.streamRows(3);
  Step s;
  while ((s = bad.step()) == Step::Row) {
  }
  EXPECT_EQ(s, Step::Failed);
  EXPECT_TRUE(db->inSnapshot());
  EXPECT_EQ(count("seq"), 25) << "still the snapshot's state";
  Statement st = db->prepare("SELECT id FROM seq WHERE id > ? ORDER BY id");
  st.streamRows(2).bind(1, 22);
  EXPECT_EQ(ids(st), (std::vector<std::int64_t>{23, 24, 25}));
  EXPECT_TRUE(snap.end()) << db->lastError().detail;
  EXPECT_EQ(count("seq"), 20);
}

// A session that ends, or a server that goes, with a snapshot open: nothing is left held,
// and a stream cut short is reported.
TEST_P(SnapshotTest, AConnectionClosedOrLostInsideTakesItAlong) {
  {
    ReadSnapshot snap(db.get());
    ASSERT_TRUE(snap.active());
    EXPECT_EQ(count("seq"), 25);
    db.reset();
  }
  db = openAnother();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->begin(0, {"seq"})) << db->lastError().text;
  ASSERT_TRUE(db->execute("DELETE FROM seq WHERE id = 25"));
  ASSERT_TRUE(db->commit());
  if (GetParam() != Engine::PostgreSQL) return;  // an embedded database has no server to lose
  ReadSnapshot snap(db.get());
  ASSERT_TRUE(snap.active());
  Statement st = db->prepare("SELECT id FROM seq ORDER BY id");
  ASSERT_TRUE(st);
  st.streamRows(5);
  ASSERT_EQ(st.step(), Step::Row);
  std::optional<std::int64_t> pid = db->queryInt("SELECT pg_backend_pid()");
  ASSERT_TRUE(pid.has_value());
  ASSERT_TRUE(admin_->execute("SELECT pg_terminate_backend(CAST(? AS integer))", {*pid}));
  for (int i = 0; i < 100 && db->queryInt("SELECT 1").has_value(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int rows = 1;
  Step s;
  while ((s = st.step()) == Step::Row) ++rows;
  EXPECT_EQ(s, Step::Failed);
  EXPECT_EQ(rows, 5) << "the batch in hand, then the failure";
  EXPECT_EQ(db->lastError().kind, Error::Kind::ConnectionLost);
  EXPECT_FALSE(db->inSnapshot());
  EXPECT_TRUE(snap.end());
}

auto engineLabel = [](const ::testing::TestParamInfo<Engine>& info) { return engineName(info.param); };
INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineLabel);
INSTANTIATE_TEST_SUITE_P(Engines, ServerEngineTest, ::testing::Values(Engine::PostgreSQL), engineLabel);
INSTANTIATE_TEST_SUITE_P(Engines, SnapshotTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineLabel);
INSTANTIATE_TEST_SUITE_P(Engines, FoldedKeyTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), engineLabel);


// A session's process copies the pages it reads: its connections open unmapped and stay so
// after a snapshot (which reads unmapped in every process); one opened before the switch
// keeps the way it opened with, and a long-lived process's connections read mapped.
TEST(FileReadsTest, ConnectionsReadTheWayTheirProcessChoseBeforeAndAfterASnapshot) {
  char tmpl[] = "/tmp/crv-db-reads-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, url = "sqlite:" + dir + "/company.db";
  struct Back {
    std::string dir;
    ~Back() {
      setFileReads(FileReads::Mapped);
      std::filesystem::remove_all(dir);
    }
  } back{dir};
  auto mapped = [](Connection& c) { return c.queryInt("PRAGMA mmap_size").value_or(-1); };
  auto cache = [](Connection& c) { return c.queryInt("PRAGMA cache_size").value_or(0); };
  Error err;
  std::unique_ptr<Connection> before = Connection::open(url, &err);
  ASSERT_TRUE(before) << err.text;
  ASSERT_TRUE(before->exec("CREATE TABLE t (id INTEGER PRIMARY KEY)")) << before->lastError().detail;
  EXPECT_GT(mapped(*before), 0);

  setFileReads(FileReads::Copied);
  std::unique_ptr<Connection> session = Connection::open(url, &err);
  ASSERT_TRUE(session) << err.text;
  EXPECT_EQ(mapped(*session), 0);
  EXPECT_GT(mapped(*before), 0) << "a connection keeps the way it opened with";
  for (Connection* c : {session.get(), before.get()}) {
    ReadSnapshot pass(c);
    ASSERT_TRUE(pass.active());
    EXPECT_EQ(mapped(*c), 0);
  }
  EXPECT_EQ(mapped(*session), 0) << "the session's connection copies after its snapshot too";
  EXPECT_EQ(cache(*session), -2048) << "into a small cache of its own";
  EXPECT_EQ(mapped(*before), 0) << "a snapshot's end gives the process's present way";

  setFileReads(FileReads::Mapped);
  std::unique_ptr<Connection> later = Connection::open(url, &err);
  ASSERT_TRUE(later) << err.text;
  EXPECT_GT(mapped(*later), 0);
  EXPECT_EQ(cache(*later), -16384);
}

// A temporary folder of a test's own for its database files, removed with them at its end.
struct Folder {
  std::string dir;
  explicit Folder(const std::string& name) {
    std::string tmpl = "/tmp/crv-db-" + name + "-XXXXXX";
    if (mkdtemp(tmpl.data())) dir = tmpl;
  }
  ~Folder() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

// The write-ahead log is copied into the database by the process's copier, not by the save
// whose commit passes its threshold: no commit's thread writes more than its own pages, while
// the log stays bounded, a reader sees every commit as it lands, the file holds every save
// once the copier is done, and the last connection to close leaves the file whole alone.
TEST(LogCopyTest, SavesNeverCopyTheLogYetItStaysBoundedAndEverySaveIsKept) {
  const Folder folder("logcopy");
  ASSERT_FALSE(folder.dir.empty());
  const std::string& dir = folder.dir;
  const std::string file = dir + "/company.db", url = "sqlite:" + file;
  // What the calling thread has written, in bytes (a copy of the log shows as hundreds of pages).
  auto written = [] {
    long long v = -1;
    if (std::FILE* f = std::fopen("/proc/thread-self/io", "r")) {
      char key[32];
      long long n = 0;
      while (std::fscanf(f, "%31s %lld", key, &n) == 2)
        if (std::string_view(key) == "wchar:") v = n;
      std::fclose(f);
    }
    return v;
  };
  auto size = [](const std::string& f) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(f, ec);
    return ec ? std::uintmax_t{0} : n;
  };
  constexpr int kSaves = 4000;
  constexpr long long kPage = 4096;
  Error err;
  {
    std::unique_ptr<Connection> saver = Connection::open(url, &err), reader = Connection::open(url, &err);
    ASSERT_TRUE(saver && reader) << err.text;
    ASSERT_TRUE(saver->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB)")) << saver->lastError().detail;
    long long most = 0;  // the most a commit's thread wrote
    std::uintmax_t longestLog = 0;
    for (int i = 1; i <= kSaves; ++i) {
      const long long before = written();
      ASSERT_TRUE(saver->begin(5, {"t"})) << saver->lastError().detail;
      // Three pages of log a save: the log passes a thousand pages every few hundred saves.
      ASSERT_TRUE(saver->execute("INSERT INTO t (id, v) VALUES (?, zeroblob(6000))", {Param(std::int64_t{i})}));
      ASSERT_TRUE(saver->commit()) << saver->lastError().detail;
      most = std::max(most, written() - before);
      longestLog = std::max(longestLog, size(file + "-wal"));
      ASSERT_EQ(reader->queryInt("SELECT max(id) FROM t").value_or(-1), i) << "a reader sees each commit as it lands";
    }
    EXPECT_GT(most, 0);
    EXPECT_LT(most, 64 * kPage) << "a save wrote its own pages, never a copy of the log";
    // Unbounded, the log would hold every save's pages (some 12,000); bounded, it is started
    // afresh once copied (past 4,000 pages, holding the saves back a moment while it is).
    EXPECT_LT(longestLog, static_cast<std::uintmax_t>(8000 * (kPage + 24))) << "the log stays bounded";
    // The copier catches up with the saves: the file lacks at most the pages of a log below
    // the threshold (1,000 pages), which waits, as SQLite's own does, for more saves or the
    // last connection's close.
    const std::int64_t pages = saver->queryInt("PRAGMA page_count").value_or(0);
    const auto copied = static_cast<std::uintmax_t>((pages - 1000) * kPage);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (size(file) < copied && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(size(file), copied) << "the log copied into the file";
  }
  // The last connection's close copied what was left and removed the log: the file alone (as a
  // company's copy takes it) holds every save.
  EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
  const std::string copy = dir + "/copy.db";
  std::filesystem::copy_file(file, copy);
  std::unique_ptr<Connection> again = Connection::open("sqlite:" + copy, &err);
  ASSERT_TRUE(again) << err.text;
  EXPECT_EQ(again->queryInt("SELECT count(*) FROM t").value_or(-1), kSaves);
  EXPECT_EQ(again->queryInt("SELECT count(*) FROM t WHERE length(v) = 6000").value_or(-1), kSaves);
}

// A background writer that gives way (the search's merging) is cut short by another
// connection of the process that waits for the write lock: its transaction is rolled back
// whole, the waiter writes, and the background connection writes again afterwards. A
// connection that does not give way keeps the lock through its statement, the waiter's wait
// running out.
TEST(GiveWayTest, AWaitingWriterCutsShortOnlyABackgroundWritersTransaction) {
  const Folder folder("giveway");
  ASSERT_FALSE(folder.dir.empty());
  const std::string url = "sqlite:" + folder.dir + "/company.db";
  Error err;
  std::unique_ptr<Connection> saver = Connection::open(url, &err);
  ASSERT_TRUE(saver) << err.text;
  ASSERT_TRUE(saver->exec("CREATE TABLE t (id INTEGER PRIMARY KEY); CREATE TABLE bulk (x INTEGER)"));
  // Long enough that a waiter's one second runs out long before it ends by itself.
  const std::string longWrite =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) "
      "INSERT INTO bulk (x) SELECT x FROM c";
  for (const bool givesWay : {true, false}) {
    SCOPED_TRACE(givesWay ? "gives way" : "does not give way");
    std::unique_ptr<Connection> background = Connection::open(url, &err);
    ASSERT_TRUE(background) << err.text;
    if (givesWay) background->giveWayToWriters();
    ASSERT_TRUE(background->begin(5, {"t"}));
    ASSERT_TRUE(background->execute("INSERT INTO t (id) VALUES (1)"));
    std::atomic<bool> running{false};
    bool wrote = true;
    std::thread writer([&] {
      running = true;
      wrote = background->exec(longWrite);
    });
    while (!running) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool began = saver->begin(1, {"t"});
    if (!givesWay) {
      EXPECT_FALSE(began) << "the lock is held through the statement";
      background->interrupt();  // ends the test's statement
    }
    writer.join();
    EXPECT_FALSE(wrote);
    EXPECT_EQ(background->interrupted(), 1u);
    if (givesWay) {
      ASSERT_TRUE(began) << saver->lastError().text;
      EXPECT_FALSE(background->inTransaction()) << "rolled back whole";
      ASSERT_TRUE(saver->execute("INSERT INTO t (id) VALUES (2)"));
      ASSERT_TRUE(saver->commit()) << saver->lastError().text;
    } else if (background->inTransaction()) {
      EXPECT_TRUE(background->rollback());
    }
    EXPECT_EQ(saver->queryInt("SELECT count(*) FROM bulk").value_or(-1), 0);
    EXPECT_EQ(saver->queryInt("SELECT count(*) FROM t WHERE id = 1").value_or(-1), 0) << "nothing of it kept";
    // The background connection writes again afterwards.
    ASSERT_TRUE(background->begin(5, {"t"})) << background->lastError().text;
    ASSERT_TRUE(background->execute("INSERT INTO t (id) VALUES (3)"));
    ASSERT_TRUE(background->commit()) << background->lastError().text;
    EXPECT_EQ(saver->queryInt("SELECT count(*) FROM t WHERE id = 3").value_or(-1), 1);
    ASSERT_TRUE(saver->exec("DELETE FROM t"));
  }
}

// A connection keeps alive on both ends: its own socket probes an idle server within a minute
// or so (not the kernel's two hours), and the server's end of it is told to do the same, so a
// program whose machine vanished leaves its locks and marks for a minute or two at most.
TEST(PostgresConnection, KeepsAliveOnBothEnds) {
  const char* base = std::getenv("CRV_PG_URL");
  ASSERT_TRUE(base && *base) << "CRV_PG_URL is not set (the crv_pg fixture sets it)";
  Error err;
  auto c = Connection::open(base, &err);
  ASSERT_TRUE(c) << err.text;
  // Its socket: the one whose port the server sees the session come from.
  const std::optional<std::int64_t> port = c->queryInt("SELECT inet_client_port()");
  ASSERT_TRUE(port) << c->lastError().detail;
  int fd = -1;
  for (int f = 0; f < 65536 && fd < 0; ++f) {
    sockaddr_in own{};
    socklen_t size = sizeof own;
    if (::getsockname(f, reinterpret_cast<sockaddr*>(&own), &size) == 0 && own.sin_family == AF_INET &&
        ntohs(own.sin_port) == *port)
      fd = f;
  }
  ASSERT_GE(fd, 0) << "no socket of this process on port " << *port;
  const auto option = [fd](int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    EXPECT_EQ(::getsockopt(fd, level, name, &value, &size), 0);
    return value;
  };
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
  const int idle = option(IPPROTO_TCP, TCP_KEEPIDLE), every = option(IPPROTO_TCP, TCP_KEEPINTVL),
            probes = option(IPPROTO_TCP, TCP_KEEPCNT);
  EXPECT_GT(idle, 0);
  EXPECT_LE(idle + every * probes, 120) << idle << " s idle, then " << probes << " probes " << every << " s apart";
  const auto setting = [&c](const char* name) {
    return c->queryInt(std::string("SELECT setting::int FROM pg_settings WHERE name = '") + name + "'").value_or(-1);
  };
  const auto serverIdle = setting("tcp_keepalives_idle"), serverEvery = setting("tcp_keepalives_interval"),
             serverProbes = setting("tcp_keepalives_count");
  EXPECT_GT(serverIdle, 0);
  EXPECT_GT(serverEvery, 0);
  EXPECT_GT(serverProbes, 0);
  EXPECT_LE(serverIdle + serverEvery * serverProbes, 120) << "the server's end";
}

}  // namespace
}  // namespace crv::db
