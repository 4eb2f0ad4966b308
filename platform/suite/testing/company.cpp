#include "platform/suite/testing/company.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "platform/db/engine.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/heldcheck.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/register.h"

#ifndef CRV_TEST_COMPANY_DIR
#define CRV_TEST_COMPANY_DIR ""
#endif

namespace crv {

namespace {

namespace fs = std::filesystem;

void blankGlobals() {
  DATAPATH = "";
  INIPATH = "";
  USERID = "";
  ReportFilter = "";
  JOBFIELD = "";
  GlobalReportLimit = 0;
  DECIMALVARIABLE = 0;
  GLOBALREQUEST = 0;
  GLOBALRESPONSE = 0;
}

std::string makeTempDir(const fs::path& parent, std::string_view name) {
  std::string tmpl = (parent / ("crv-" + std::string(name) + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder in " + parent.string());
  return tmpl;
}

// The empty company this program's companies are copied from. It belongs to this build of the
// program (its path, size and time name it), so a program whose tables changed makes a new
// one; programs run side by side share one, as each publishes its file by a rename.
const fs::path& templateFile() {
  static std::once_flag once;
  static fs::path file;
  std::call_once(once, [] {
    fs::path dir = CRV_TEST_COMPANY_DIR;
    if (dir.empty()) dir = fs::temp_directory_path() / "crv-test-companies";
    fs::create_directories(dir);
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    struct stat st {};
    const bool known = !ec && ::stat(exe.c_str(), &st) == 0;
    const std::size_t key = std::hash<std::string>{}(
        exe.string() + "|" + std::to_string(known ? st.st_size : 0) + "|" + std::to_string(known ? st.st_mtim.tv_sec : 0) +
        "." + std::to_string(known ? st.st_mtim.tv_nsec : 0));
    file = dir / ("company-" + std::to_string(key) + ".db");
    if (known && fs::exists(file)) return;
    if (!known) file = dir / ("company-pid" + std::to_string(::getpid()) + ".db");

    const fs::path work = makeTempDir(dir, "template");
    registerDataTables();
    db::setDatabase("sqlite:" + (work / "company.db").string());
    const bool made = db::ensureSchema();
    const std::string why = ERROR();
    db::closeConnection();
    db::setDatabase("");
    if (!made) {
      fs::remove_all(work);
      throw std::runtime_error("the test company's tables could not be made: " + why);
    }
    fs::rename(work / "company.db", file);
    fs::remove_all(work);
  });
  return file;
}

}  // namespace

TestCompany::TestCompany(std::string_view name, const std::string& url) {
  dir_ = makeTempDir(fs::temp_directory_path(), name);
  if (url.empty()) {
    fs::copy_file(templateFile(), fs::path(dir_) / "company.db");
    url_ = "sqlite:" + dir_ + "/company.db";
  } else {
    url_ = url;
  }
  registerDataTables();
  // A test stops when a person would wait on a held write, in a release build too.
  checkHeldForWork();
  db::setDatabase(url_);
  db::setDataFolder(dir_);
  blankGlobals();
  DATAPATH = dir_;
  INIPATH = dir_;
  USERID = "ABC";
}

TestCompany::~TestCompany() {
  db::closeConnection();
  db::setDatabase("");
  db::setDataFolder("");
  blankGlobals();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void TestCompany::add(const db::File& file, const std::function<void()>& fill) {
  const bool wasOpen = db::isOpen(file);
  if (!wasOpen && !OPEN(file)) throw std::runtime_error("OPEN: " + ERROR());
  CLEAR(file);
  fill();
  const bool added = ADD(file);
  const std::string why = ERROR();
  if (!wasOpen) CLOSE(file);
  if (!added) throw std::runtime_error("ADD: " + why);
}

void TestCompany::giveRight(const std::string& id, Byte USERFILE_Rec::*right) {
  const db::Read r = db::update(&USERFILE_Rec::KEYUSERID, [&](USERFILE_Rec& k) { k.UserID = id; }, [&](USERFILE_Rec& u) {
    u.*right = 1;
    return true;
  });
  if (r.failed()) throw std::runtime_error("USERFILE: " + r.error);
  if (r) return;
  add(USERFILE, [&] {
    USR.UserID = id;
    USR.FullName = "User " + id;
    USR.*right = 1;
  });
}

void TestCompany::exec(const std::string& sql) const {
  db::Error err;
  auto c = db::Connection::open(url_, &err);
  if (!c) throw std::runtime_error(err.text);
  if (!c->exec(sql)) throw std::runtime_error(sql + ": " + c->lastError().detail);
}

std::int64_t TestCompany::count(std::string_view table, std::string_view where) const {
  db::Error err;
  auto c = db::Connection::open(url_, &err);
  if (!c) throw std::runtime_error(err.text);
  std::string sql = "SELECT count(*) FROM " + c->dialect().quote(std::string(table));
  if (!where.empty()) sql += " WHERE " + std::string(where);
  auto n = c->queryInt(sql);
  if (!n) throw std::runtime_error(sql + ": " + c->lastError().detail);
  return *n;
}

namespace {

// Forks; the child runs `work` with a mark that tells the parent (and waits there for ever
// when `waitAtMark`); the parent, once told, waits `micros` and kills the child.
bool killedAtMark(const std::function<void(const std::function<void()>& mark)>& work, bool waitAtMark, int micros) {
  db::closeConnection();
  int ready[2];
  if (::pipe(ready) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(ready[0]);
    bool marked = false;
    work([&] {
      const char at = 'R';
      (void)!::write(ready[1], &at, 1);
      marked = true;
      if (waitAtMark)
        for (;;) ::pause();
    });
    if (marked)
      for (;;) ::pause();  // finished before the kill: waits for it
    ::_exit(3);  // it never got where it was to die
  }
  ::close(ready[1]);
  char at = 0;
  const bool reached = ::read(ready[0], &at, 1) == 1;
  ::close(ready[0]);
  if (reached && micros > 0) ::usleep(static_cast<useconds_t>(micros));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  return reached && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace

bool killedInside(const std::function<void(const std::function<void()>& stop)>& work) {
  return killedAtMark(work, true, 0);
}

bool killedAfter(const std::function<void(const std::function<void()>& mark)>& work, int micros) {
  return killedAtMark(work, false, micros);
}

}  // namespace crv
