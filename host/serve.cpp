#include "host/serve.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "frame/customersearch.h"
#include "frame/module.h"
#include "frame/postingguard.h"
#include "frame/reportrun.h"
#include "frame/spelldictionary.h"
#include "host/menu.h"
#include "host/procedures.h"
#include "host/users.h"
#include "platform/abc/errors.h"
#include "platform/abc/exports.h"
#include "platform/abc/ini.h"
#include "platform/components/crypto/cardcipher.h"
#include "platform/components/crypto/secrets.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/mail/settings.h"
#include "platform/db/connections.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/filereads.h"
#include "platform/db/lease.h"
#include "platform/db/search.h"
#include "platform/db/searchwarm.h"
#include "platform/report/fonts.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/ui/waithook.h"
#include "platform/web/server.h"
#include "platform/web/webdriver.h"
#include "reports/statements/statements.h"

#ifndef CRV_SOURCE_DIR
#define CRV_SOURCE_DIR ""
#endif

namespace crv::host {

namespace {

bool isFrontEnd(const fs::path& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_regular_file(folder / "index.html", ec);
}

std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

void logLine(const std::string& line) {
  std::lock_guard lock(logMutex());
  std::cerr << line << std::endl;
}

}  // namespace

fs::path findStaticFolder(const fs::path& given) {
  if (!given.empty()) {
    if (!isFrontEnd(given)) throw HostError("The folder " + given.string() + " holds no front end (index.html).");
    return fs::absolute(given).lexically_normal();
  }
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  std::vector<fs::path> candidates;
  if (!ec) {
    const fs::path bin = exe.parent_path();
    candidates.push_back(bin.parent_path() / "share" / "corvane" / "static");
    candidates.push_back(bin / "static");
  }
  if (*CRV_SOURCE_DIR) candidates.push_back(fs::path(CRV_SOURCE_DIR) / "platform" / "web" / "static");
  for (const fs::path& c : candidates)
    if (isFrontEnd(c)) return c.lexically_normal();
  throw HostError("The front end (platform/web/static) was not found; give its folder with --static DIR.");
}

void setCompanyGlobals(const Company& company) {
  const CompanyFolder& f = company.folder;
  DATAPATH = f.root.string();
  INIPATH = f.settingsFolder().string();
  CONTROLPATH = f.controlFolder().string();
  COMPANYID = company.companyId;
  COMPANYNAME = company.companyName;
  GNAME = kProductName;
  db::setDatabase(company.database);
  db::setDataFolder(f.root.string());
}

namespace {

// Company-wide numbers the procedures read.
void readCompanyNumbers() {
  if (OPEN(SYSTEMS)) {
    SET(SYS.KEYRECORDID);
    if (NEXT(SYSTEMS)) {
      COMPANYNAME = SYS.CompanyName.clip();
      JOBIDLEN = SYS.JobNumberDigits;
      COSTCODELEN = SYS.CostCodeDigits;
    }
    CLOSE(SYSTEMS);
  }
  if (OPEN(GLFISCAL)) {
    const Date today = TODAY();
    SET(GLF.KEYFISCALPERIOD);
    while (NEXT(GLFISCAL))
      if (GLF.StartDate <= today && today <= GLF.EndDate) {
        CURRENTFISCALPERIOD = GLF.FiscalPeriod;
        break;
      }
    CLOSE(GLFISCAL);
  }
}

}  // namespace

void setSessionGlobals(const Company& company, const std::string& userId) {
  setCompanyGlobals(company);
  USERID = userId;
  db::setScratchOwner(userId);
  readCompanyNumbers();
}

void warmSessions(const Company& company) {
  setCompanyGlobals(company);
  std::vector<std::string> failed;
  // Every window loads the module's (the checker's default language) when it opens; it is
  // the largest thing a session reads.
  if (!ar::loadSpellDictionary("")) failed.emplace_back("the spelling dictionary");
  if (!report::prepareFonts()) failed.emplace_back("the font configuration");
  if (failed.empty()) return;
  std::string what = failed.front();
  for (std::size_t i = 1; i < failed.size(); ++i) what += " and " + failed[i];
  throw HostError(what + " could not be read");
}

void startSessionModule(abc::ErrorClass* errors, abc::INIClass* ini) {
  ar::CRVAR_INIT(errors, ini);
  GLO.EASYAUTOENTRY = 0;
  abc::callProcedure("ToggleEasyAutoEntryAR");
}

bool loadUserRecord() {
  const std::string id = USERID.clip();
  const bool opened = OPEN(USERFILE);
  bool ok = opened || ERRORCODE() == Err::FileAlreadyOpen;
  if (ok) {
    CLEAR(USR);
    USR.UserID = id;
    ok = GET(USERFILE, USR.KEYUSERID);
    if (opened) CLOSE(USERFILE);
  }
  // A row that cannot be read gives no rights, never whatever the buffer held.
  if (!ok) CLEAR(USR);
  return ok;
}

std::optional<web::UserInfo> authenticateUser(const std::string& user, const std::string& password) {
  const auto id = normaliseUserId(user);
  if (!id || password.empty() || password.size() > 1024) {
    crypto::verifyPassword(crypto::decoyPasswordHash(), password.substr(0, 1024));
    return std::nullopt;
  }
  std::optional<web::UserInfo> who;
  std::string hash;
  bool found = false;
  // Users that cannot be read say nothing about the password: the company is unavailable.
  const auto unavailable = [](const std::string& what) {
    const std::string why = what + ": " + ERROR();
    CLEAR(USR);
    CLOSE(USERFILE);
    db::closeConnection();
    throw web::CompanyUnavailable(why);
  };
  // The row is read on a connection an earlier check gave back where there is one (a new
  // connection is a new server process on PostgreSQL, its catalog read afresh: a crowd
  // signing in opened one a check). One given back may have gone meanwhile (the database
  // server restarted): the read is made once more on a new one before the company is
  // taken for unavailable.
  for (int attempt = 0;; ++attempt) {
    const auto failed = [&](const std::string& what) {
      if (attempt > 0) unavailable(what);
      CLEAR(USR);
      CLOSE(USERFILE);
      db::closeConnection();
    };
    if (!OPEN(USERFILE)) {
      failed("the users (USERFILE) cannot be opened");
      continue;
    }
    CLEAR(USR);
    USR.UserID = *id;
    if (GET(USERFILE, USR.KEYUSERID)) {
      found = true;
      hash = USR.PasswordHash.clip();
    } else if (ERRORCODE() != Err::RecordNotFound) {
      failed("the users (USERFILE) cannot be read");
      continue;
    }
    break;
  }
  // The check takes a while and no statement: the connection goes back meanwhile, for the
  // other checks of a crowd (a renewed hash takes one again).
  db::releaseConnection();
  if (!found) {
    crypto::verifyPassword(crypto::decoyPasswordHash(), password);
  } else if (crypto::verifyPassword(hash, password)) {
    who = web::UserInfo{USR.UserID.clip(), nlohmann::json{{"full_name", USR.FullName.clip()}}};
    if (crypto::passwordNeedsRehash(hash)) {
      try {
        USR.PasswordHash = crypto::hashPassword(password);
        if (!PUT(USERFILE)) logLine("corvane: a password hash could not be renewed: " + ERROR());
      } catch (const std::exception&) {
        logLine("corvane: a password hash could not be renewed");
      }
    }
  }
  CLEAR(USR);
  CLOSE(USERFILE);
  // Server threads come and go; the connection stays for the next check (no more than the
  // process's few idle ones are kept).
  db::releaseConnection();
  return who;
}

// The stored SMTP password is sealed with the company's key file. Without a readable key the
// cipher stays blank: a stored password cannot be read and none is written in the clear.
static mail::PasswordCipher companyMailCipher(const Company& company) {
  std::shared_ptr<crypto::SecretKey> key;
  try {
    key = std::make_shared<crypto::SecretKey>(crypto::SecretKey::fromFile(company.cardKeyFile.string()));
  } catch (const std::exception& e) {
    logLine(std::string("corvane: stored e-mail passwords cannot be read: ") + e.what());
    return {};
  }
  mail::PasswordCipher cipher;
  cipher.encipher = [key](std::string_view clear) -> std::optional<std::string> {
    return crypto::sealWithKey(*key, clear);
  };
  cipher.decipher = [key](std::string_view stored) { return crypto::openWithKey(*key, stored); };
  return cipher;
}

// The device cookies (a browser that has signed in as a user before) are signed with a key
// derived from the company's key file, so they outlast a restart of the server. Without a
// readable key the server makes one of its own at each start: devices are then known until
// it stops.
static std::string deviceKey(const Company& company) {
  try {
    const crypto::SecretKey key =
        crypto::deriveKey(crypto::SecretKey::fromFile(company.cardKeyFile.string()), "CRVDEVC1");
    return std::string(reinterpret_cast<const char*>(key.bytes().data()), key.bytes().size());
  } catch (const std::exception& e) {
    logLine(std::string("corvane: browsers that signed in before are known only until the server stops: ") + e.what());
    return {};
  }
}

void startReportOutput(const Company& company) {
  ar::installModuleReportRun();
  mail::PDFEmailerSetup setup;
  setup.settingsFile = mail::emailSettingsFile(company.folder.settingsFolder().string());
  setup.cipher = companyMailCipher(company);
  setup.sender = {USR.Email.clip(), USR.FullName.clip()};
  mail::setEmailPasswordCipher(setup.cipher);
  mail::setPDFEmailerSetup(setup);
}

namespace {

// What a worker builds for its session before the user is known; let go of in the reverse
// order of building, the module last, as when the session ends.
struct PreparedSession {
  explicit PreparedSession(const std::vector<std::string>& commandLine) : library(commandLine) {}
  ~PreparedSession() { joinWarmUp(); }
  // Stops the warm-up where it stands -- the statement it runs cut short -- and takes its
  // thread back. A cut that came between two of its statements misses the next one's start:
  // asked again until it has ended.
  void joinWarmUp() {
    warmOn.reset();
    if (!warm.joinable()) return;
    do stopWarm.stop();
    while (warmed.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready);
    warm.join();
  }
  ar::ModuleLibrary library;
  abc::ErrorClass errors;
  abc::INIClass ini;
  std::thread warm;  // the session's connection made ready for its first customer search
  db::WarmStop stopWarm;
  std::future<void> warmed;
  db::WarmProgress warmedSoFar;             // what the warm-ups have read on the session's connection
  fs::path warmTurnFile;                    // empty: no warm-up
  std::unique_ptr<db::IdleWarmUp> warmOn;   // once the session has begun
};

// The customer search's first page comes on a connection that has already read the
// customers' pages and, on PostgreSQL, planned the search's walk: done on a thread of its
// own while the password is checked, on the connection the preparation opened (given to the
// thread and back, connections.h), so the session's first window takes it warm. A warm-up
// that fails costs only its time: the search then pays as it would have. The user never
// waits for it: once signed in it is stopped where it stands, and what it left unread is
// read by the first search that needs it, as without the warm-up.
// The customers' pages are read ahead by one worker of the company at a time: a crowd
// signing in together would otherwise spend a core a worker on it beside the sessions paging,
// for pages the system's cache holds already once one has read them. The turn is a lock on a
// file of the company's control folder, held by the warm-up's thread until it ends (a worker
// that dies lets it go with its process); the others warm the search alone. A lock that
// cannot be had for want of the file leaves every worker its turn, as before.
class WarmTurn {
 public:
  explicit WarmTurn(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    mine_ = fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~WarmTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  WarmTurn(const WarmTurn&) = delete;
  WarmTurn& operator=(const WarmTurn&) = delete;
  bool mine() const { return mine_; }

 private:
  int fd_;
  bool mine_ = false;
};

// The search window's list as its first search reads it, with both its flags set: as the
// customer list hands them to it until its user clears one of them (the user is not known yet).
db::SearchShape customerSearchShape() { return ar::customerSearchShape(1, 1); }

void warmCustomerSearch(PreparedSession& prepared, const Company& company) {
  db::releaseConnection();
  std::promise<void> done;
  prepared.warmed = done.get_future();
  prepared.warmTurnFile = company.folder.controlFolder() / "search-warm-up.lock";
  prepared.warm = std::thread([&stop = prepared.stopWarm, &progress = prepared.warmedSoFar,
                               turnFile = prepared.warmTurnFile, done = std::move(done)]() mutable {
    const WarmTurn turn(turnFile);
    const db::SearchShape shape = customerSearchShape();
    // The search first, which the user meets first; then the session's first save of a
    // customer made to cost what its next does, unless the user has signed in meanwhile.
    if (!db::warmSearch(ARCUST, ARC.KEYCUSTOMERNAME, stop, nullptr, turn.mine(), &progress, &shape))
      logLine("corvane: the customer search could not be made ready ahead: " + ERROR());
    if (!db::warmChanges(ARCUST, &stop))
      logLine("corvane: the customer file's saves could not be made ready ahead: " + ERROR());
    done.set_value();
  });
}

// What the warm-up ahead left unread when its user signed in is read on once the session
// leaves its connection idle (the menu shown, the user not yet at work): a window that wants
// the connection has it at once, with the pages read, and the warm-up waits for the next
// quiet spell (db::IdleWarmUp). As ahead, the pages are read by one session of the company
// at a time.
constexpr std::chrono::milliseconds kWarmQuiet{250};

void warmCustomerSearchOn(PreparedSession& prepared) {
  if (prepared.warmTurnFile.empty() || prepared.warmedSoFar.done) return;
  prepared.warmOn = std::make_unique<db::IdleWarmUp>(
      ARCUST, ARC.KEYCUSTOMERNAME, prepared.warmedSoFar, kWarmQuiet,
      [file = prepared.warmTurnFile]() -> std::shared_ptr<void> {
        auto turn = std::make_shared<WarmTurn>(file);
        return turn->mine() ? turn : nullptr;
      },
      customerSearchShape());
}

// Who is signed on (the company's NETUSER rows): a user's row is written when their first
// session begins and removed when their last ends. A user's count and their row change under
// one lock, so a sign-in and an end of the same user meeting never leave the row otherwise
// than the count says. Ends come on the relay's thread, which must not wait on the database:
// a thread of their own writes them, in the order they came.
class SignedOnUsers {
 public:
  explicit SignedOnUsers(std::string company) : company_(std::move(company)) {}
  ~SignedOnUsers() { stop(); }
  SignedOnUsers(const SignedOnUsers&) = delete;
  SignedOnUsers& operator=(const SignedOnUsers&) = delete;

  // On a sign-in's check thread, before the session's worker hears of its user.
  // The row is written on a connection an earlier sign-in gave back where there is one (kept
  // while anyone is signed on here: the last end closes them all); one that has gone
  // meanwhile is left for a new one, and the row written again.
  void began(const std::string& user) {
    {
      std::lock_guard lock(rows_);
      if (++count_[upper(user)] == 1 && !ar::signOn(user, company_)) {
        db::closeConnection();
        if (!ar::signOn(user, company_))
          logLine("corvane: " + user + " could not be marked as signed on: " + ERROR());
      }
    }
    db::releaseConnection();
  }
  void ended(const std::string& user) {
    {
      std::lock_guard lock(queue_);
      ends_.push_back(user);
    }
    wake_.notify_one();
  }
  void start() {
    writer_ = std::thread([this] { run(); });
  }
  // Writes the ends reported so far and ends the thread.
  void stop() {
    {
      std::lock_guard lock(queue_);
      quit_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
  }

 private:
  static std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  void run() {
    std::unique_lock lock(queue_);
    for (;;) {
      if (!wake_.wait_for(lock, kRefresh, [&] { return quit_ || !ends_.empty(); })) {
        lock.unlock();
        refresh();
        lock.lock();
        continue;
      }
      if (ends_.empty()) break;
      const std::string user = std::move(ends_.front());
      ends_.pop_front();
      lock.unlock();
      bool anyone = true;
      {
        std::lock_guard rows(rows_);
        auto it = count_.find(upper(user));
        if (it != count_.end() && --it->second <= 0) {
          count_.erase(it);
          if (!ar::signOff(user, company_))
            logLine("corvane: " + user + " could not be marked as signed off: " + ERROR());
        }
        anyone = !count_.empty();
      }
      lock.lock();
      // The connection is kept for the refresh while anyone is signed on here, and no longer.
      if (!anyone && ends_.empty()) db::closeConnection();
    }
    lock.unlock();
    db::closeConnection();
  }

  // A user signed on through another server of the company's database as well keeps the row
  // that server wrote, which goes when their sessions there end (or that server is killed and
  // another starts): every so often each user still signed on here gets a row again where
  // theirs has gone, and takes over the row of a server that was killed. The rows are read
  // and written outside the lock, so a sign-in never waits on them: a user of the round stays
  // signed on here until it ends, since only this thread counts ends, and a sign-in writes
  // the row only of a user not signed on here, so of none of the round's.
  static constexpr std::chrono::seconds kRefresh{10};
  void refresh() {
    std::vector<std::string> users;
    {
      std::lock_guard rows(rows_);
      for (const auto& [user, sessions] : count_) users.push_back(user);
    }
    if (users.empty()) return;  // the last end closed the connection
    if (!ar::keepSignedOn(users, company_, [](const std::string& user) {
          logLine("corvane: " + user + " could not be marked as signed on: " + ERROR());
        }))
      logLine("corvane: the signed-on users could not be read: " + ERROR());
  }

  const std::string company_;
  std::mutex rows_;  // the counts and the rows
  std::map<std::string, int> count_;
  std::mutex queue_;
  std::condition_variable wake_;
  std::deque<std::string> ends_;
  bool quit_ = false;
  std::thread writer_;
};

// The server's lease on the company's database, kept. A PostgreSQL lease lasts only as long
// as its connection; the server's other connections (its sessions', its signed-on users')
// each hold a share of it, so the other servers take it for a running one still while any of
// them is open. Every second the keeper looks, and takes the lease again under the same
// number where its connection dropped: it keeps the number the server's own, and tells the
// servers that start that this one serves the company.
class LeaseKeeper {
 public:
  explicit LeaseKeeper(std::unique_ptr<db::Lease> lease) : lease_(std::move(lease)) {}
  ~LeaseKeeper() { stop(); }
  LeaseKeeper(const LeaseKeeper&) = delete;
  LeaseKeeper& operator=(const LeaseKeeper&) = delete;
  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  static constexpr std::chrono::seconds kLook{1};
  void run() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kLook, [&] { return quit_; })) {
      lock.unlock();
      look();
      lock.lock();
    }
  }
  void look() {
    if (lease_ && lease_->holding()) return;
    if (!lost_)
      logLine("corvane: this server's hold on the company's database was lost; its users start no posting until it "
              "holds it again");
    lost_ = true;
    lease_.reset();
    std::string why;
    lease_ = db::Lease::take(ar::kServerLease, ar::serverNumber(), &why);
    if (!lease_) {
      if (why != why_) logLine("corvane: this server cannot take its hold on the company's database again yet: " + why);
      why_ = why;
      return;
    }
    logLine("corvane: this server holds its place on the company's database again");
    lost_ = false;
    why_.clear();
  }

  std::unique_ptr<db::Lease> lease_;  // only the keeper's thread uses it once started
  bool lost_ = false;
  std::string why_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread thread_;
};

// This server's number among those of the company's database: one that no running server
// holds. The lease itself is taken once the helpers are forked (platform/db/lease.h); a
// server starting in between with the same number is told so by the lease.
std::int32_t chooseServerNumber() {
  std::random_device seed;
  std::uniform_int_distribution<std::int32_t> pick(1, std::numeric_limits<std::int32_t>::max());
  for (int tries = 0; tries < 16; ++tries) {
    const std::int32_t n = pick(seed);
    const std::optional<bool> held = db::Lease::held(ar::kServerLease, n);
    if (!held) throw HostError("The servers of the company's database cannot be asked about: " + ERROR());
    if (!*held) return n;
  }
  throw HostError("No free server number was found on the company's database.");
}

}  // namespace

web::SessionRunner prepareCompanySession(const Company& company, const std::vector<std::string>& commandLine,
                                         bool ahead) {
  // The process is the session's: new, and reading a little of a file that may be large.
  db::setFileReads(db::FileReads::Copied);
  setCompanyGlobals(company);
  readCompanyNumbers();
  try {
    crypto::loadCardKey(company.cardKeyFile.string());
  } catch (const crypto::CryptoError& e) {
    // Card features refuse to work without the key; everything else goes on.
    logLine(std::string("corvane: the card-data key is not loaded: ") + e.what());
  }
  auto prepared = std::make_shared<PreparedSession>(commandLine);
  prepared->errors.Init();
  prepared->ini.Init((company.folder.settingsFolder() / "Corvane.ini").string());
  if (ahead) warmCustomerSearch(*prepared, company);

  return [prepared, company](web::SessionChannel& channel, const web::UserInfo& user) mutable {
    // The connection comes back from the warm-up before the session uses it; what it left
    // unread is read on while the session leaves the connection idle.
    prepared->joinWarmUp();
    // A worker kept spare may have waited long for its user: a connection the database server
    // dropped meanwhile (restarted) goes, and the company's numbers (today's fiscal period
    // among them) are read again as they now stand.
    if (db::Connection* c = db::connection(); c && !c->queryInt("SELECT 1")) db::closeConnection();
    readCompanyNumbers();
    warmCustomerSearchOn(*prepared);
    USERID = user.name;
    db::setScratchOwner(user.name);
    const fs::path session = web::sessionFolder(user);
    if (!session.empty()) {
      std::error_code ec;
      fs::create_directories(session / "temp", ec);
      if (!ec) GLO.TEMPPATH = (session / "temp").string();
    }
    // Settles what another session left half done in the attachment store: a signed-in
    // user's work, so not done for a sign-in still being checked.
    startModuleServices();

    MenuOptions menu;
    menu.companyName = COMPANYNAME.clip();
    menu.userName = user.details.value("full_name", std::string());
    if (menu.userName.empty()) menu.userName = user.name;
    menu.threadSetup = [] { loadUserRecord(); };

    // A window waiting for its user lends the database connection to the session's other
    // windows: one connection serves the session unless two of its threads work at once.
    ui::setWaitHook(&db::releaseConnection);
    web::WebDriverOptions options;
    options.session_folder = session;
    const int rc = web::runUiSession(
        channel,
        [&] {
          startSessionModule(&prepared->errors, &prepared->ini);
          if (!loadUserRecord()) logLine("corvane: the user's record could not be read: " + ERROR());
          startReportOutput(company);
          ReceivablesMenu(menu);
        },
        options);
    prepared->joinWarmUp();
    ar::CRVAR_KILL();
    crypto::unloadCardKey();
    db::closeConnection();
    prepared.reset();
    return rc;
  };
}

int runCompanySession(web::SessionChannel& channel, const web::UserInfo& user, const Company& company,
                      const std::vector<std::string>& commandLine) {
  return prepareCompanySession(company, commandLine)(channel, user);
}

int serveCompany(const ServeOptions& o, std::ostream& out) {
  // A few allocator arenas for the whole server: a thread each of a burst of sessions would
  // otherwise keep an arena of its own, holding memory long after the burst.
  ::mallopt(M_ARENA_MAX, 4);
  Company company = loadCompany(o.folder, o.database);
  if (!o.keyInFolder && insideFolder(company.cardKeyFile, company.folder.root))
    throw HostError("The card-data key " + company.cardKeyFile.string() + " lies inside the company folder, so every copy "
                    "or backup of the folder carries the key with the card data. Move it to a key folder of its own "
                    "(mode 0700), name it in Company.ini (CardKeyFile) and settings/QYSetup.ini, or start with "
                    "--key-in-folder to serve it as it is.");
  connectCompany(company);
  // A search made again over all of a large company's rows (a new layout) keeps the start
  // waiting, up to a minute: the log says so as it starts and ends.
  db::setSearchRemakeNotice([](const std::string& line) { logLine("corvane: " + line); });
  // The schema follows the program: tables and fields added since the company was made.
  if (!db::ensureSchema()) throw HostError("The company's tables cannot be brought up to date: " + ERROR());
  // Flags a company made under an older edition of the paid rule keeps are set again, once.
  const std::optional<std::int64_t> reopened = bringPayStatusUpToRule();
  if (!reopened) throw HostError("The invoices' pay status cannot be brought up to date: " + ERROR());
  if (*reopened > 0)
    logLine("corvane: " + std::to_string(*reopened) + " invoice(s) marked paid that hold a credit are open again");
  // No session runs yet, unless another server serves the company from the same database:
  // then one of its sessions may be attaching a file now, and the store is left as it is.
  // Otherwise what a session killed while attaching a file left in the store (a copy without
  // its row, half a copy) can go.
  const std::optional<bool> otherServers = db::Lease::anyHeld(ar::kServerLease);
  if (!otherServers) throw HostError("The servers of the company's database cannot be asked about: " + ERROR());
  if (*otherServers)
    logLine("corvane: another server serves this company; the attachment store is left as it is");
  else if (const int removed = RemoveUnreferencedAttachmentFiles(); removed > 0)
    logLine("corvane: removed " + std::to_string(removed) + " attachment file(s) that no row refers to");
  // Several servers may serve the company from one database: what a killed one left signed
  // on (its users, their posting texts) goes; a running one's users stay.
  ar::setServerNumber(chooseServerNumber());
  // Each connection the server and its helpers and sessions open from here on stands for the
  // server: whichever of them drops, the others keep it from being taken for a killed one.
  db::Lease::shareWithConnections(ar::kServerLease, ar::serverNumber());
  if (!ar::clearStaleSignOns(company.companyId))
    throw HostError("The signed-on users cannot be cleared: " + ERROR());
  if (!OPEN(USERFILE)) throw HostError("The users cannot be read: " + ERROR());
  const auto users = RECORDS(USERFILE);
  CLOSE(USERFILE);
  // No connection may be open when the worker launcher is forked.
  db::closeConnection();
  if (users <= 0) throw HostError("The company has no users; nobody could sign in.");
  (void)crypto::decoyPasswordHash();

  web::WebConfig config;
  config.address = o.address;
  config.port = o.port;
  config.host_names = o.hostNames;
  config.idle_timeout = o.idleTimeout;
  config.company_folder = company.folder.root;
  config.static_folder = findStaticFolder(o.staticFolder);
  config.session_files = company.folder.sessionFolder();
  std::error_code ec;
  fs::create_directories(config.session_files, ec);
  fs::permissions(config.session_files, fs::perms::owner_all, fs::perm_options::replace, ec);
  config.authenticate = [](const std::string& user, const std::string& password) {
    return authenticateUser(user, password);
  };
  // A check fills tens of MiB of fresh memory: in the server's own process that held the
  // sessions' requests up while a crowd signed in.
  config.check_passwords_apart = true;
  const std::vector<std::string> commandLine = o.commandLine;
  config.run_session = [company, commandLine](web::SessionChannel& channel, const web::UserInfo& user) {
    return runCompanySession(channel, user, company, commandLine);
  };
  config.prepare_session = [company, commandLine] { return prepareCompanySession(company, commandLine, true); };
  // One worker waits ready ahead of the next sign-in, its connection's first customer search
  // already run (planned by its database server process, on PostgreSQL) while nobody waited:
  // a user who searches the moment the window opens meets none of that.
  config.spare_workers = 1;
  config.warm_up = [company] { warmSessions(company); };
  config.log = [](const std::string& line) { logLine(line); };
  config.device_key = deviceKey(company);
  SignedOnUsers signedOn(company.companyId);
  config.session_began = [&signedOn](const web::UserInfo& user) { signedOn.began(user.name); };
  config.session_ended = [&signedOn](const web::UserInfo& user) { signedOn.ended(user.name); };
  config.unlock_folder = signInUnlockFolder(company.folder);
  config.user_name_form = [](const std::string& name) { return normaliseUserId(name).has_value(); };

  // SIGINT and SIGTERM are taken by sigwait below; every thread the server starts inherits
  // the blocked mask, so none of them is interrupted instead.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  // The sessions' workers confirm passwords too: they take turns with the sign-ins at the
  // same few places, so a clerk's guesses cannot take more memory and processor than sign-ins may.
  crypto::sharePasswordChecks(config.max_password_checks);

  web::WebServer server(config);
  try {
    server.start();
  } catch (const std::exception& e) {
    throw HostError(std::string("The server cannot start: ") + e.what());
  }
  std::string why;
  std::unique_ptr<db::Lease> lease = db::Lease::take(ar::kServerLease, ar::serverNumber(), &why);
  if (!lease) {
    server.stop();
    throw HostError("The server cannot hold its place on the company's database (" + why + "); start it again.");
  }
  LeaseKeeper keeper(std::move(lease));
  keeper.start();
  signedOn.start();
  // After a restart the server's cache is empty and the first searches would wait on the
  // disk: the search's pages are read ahead, beside the first sessions, on a connection of
  // their own (opened only now: none may be open when the worker launcher is forked).
  std::thread readAhead([] {
    // First what a search's statements are planned from (the catalog's pages, which a restart
    // of the database left cold, and the server's cache of them for new connections): the
    // search's first page and the saves' functions, run here once, so a session's first search
    // plans from memory while the rows' pages are still being read.
    db::WarmStop never;
    const db::SearchShape shape = customerSearchShape();
    if (!db::warmSearch(ARCUST, ARC.KEYCUSTOMERNAME, never, nullptr, false, nullptr, &shape) ||
        !db::warmChanges(ARCUST))
      logLine("corvane: the customer search's statements were not made ready: " + ERROR());
    std::string why;
    // A slice at a time, each after the company's sessions have been quiet a moment: a user
    // who searches at once after the restart reads the disk first, not behind the read-ahead.
    if (!db::prewarmSearch(ARCUST, ARC.KEYCUSTOMERNAME, why, [] { return db::Lease::holderAtWork(ar::kServerLease); }))
      logLine("corvane: the customer search's pages were not read ahead: " + why);
    db::closeConnection();
  });
  out << "Corvane is serving " << company.companyName << " (" << company.folder.root.string() << ").\n"
      << "Open " << server.url() << " in a web browser and sign in. Press Ctrl+C to stop." << std::endl;
  int sig = 0;
  sigwait(&stop, &sig);
  out << "Stopping." << std::endl;
  readAhead.join();
  server.stop();
  signedOn.stop();
  // Every session has ended with the server: its users are signed off, another server's stay.
  if (!ar::clearOwnSignOns(company.companyId))
    logLine("corvane: the signed-on users could not be cleared: " + ERROR());
  db::closeConnection();
  return 0;
}

}  // namespace crv::host
