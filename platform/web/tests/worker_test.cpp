// The worker launcher's warm start: a worker begins from what the launcher's warm-up built;
// a warm-up that fails is said in the log, and workers still start, cold. A worker started
// ahead of its sign-in serves only the user the server hands it.
#include "platform/web/worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace crv::web {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// What the warm-ups below build; a worker answers it as its exit status.
int gWarmed = 0;

class LauncherWarmUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gWarmed = 0;
    log_ = fs::temp_directory_path() / ("crv-launcher-log-" + std::to_string(::getpid()));
    fs::remove(log_);
  }
  void TearDown() override { fs::remove(log_); }

  // The launcher is a process of its own: its log lines go to a file.
  WorkerLauncher::Options options(WarmUp warmUp) const {
    WorkerLauncher::Options o;
    o.runner = [](SessionChannel&, const UserInfo&) { return gWarmed; };
    o.kill_grace = 1s;
    o.log = [path = log_.string()](const std::string& line) { std::ofstream(path, std::ios::app) << line << '\n'; };
    o.warm_up = std::move(warmUp);
    return o;
  }

  // Starts one worker and waits for its end: its exit status, or -1 when it did not run.
  static int runWorker(WorkerLauncher& launcher) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
    const auto sent = launcher.sendSpawn(1, UserInfo{"ADM", nlohmann::json::object()}, sv[1]);
    ::close(sv[1]);
    int code = -1;
    for (auto end = std::chrono::steady_clock::now() + 30s; sent == WorkerLauncher::SendResult::Sent &&
                                                             std::chrono::steady_clock::now() < end;) {
      pollfd p{launcher.fd(), POLLIN, 0};
      ::poll(&p, 1, 200);
      bool gone = false;
      const auto report = launcher.readReport(gone);
      if (gone) break;
      if (report && report->kind == WorkerReport::Kind::Exited) {
        code = report->error.empty() && report->signal == 0 ? report->exit_code : -1;
        break;
      }
    }
    ::close(sv[0]);
    return code;
  }

  std::string logText() const {
    std::ifstream f(log_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  fs::path log_;
};

TEST_F(LauncherWarmUpTest, AWorkerStartsFromWhatTheWarmUpBuilt) {
  WorkerLauncher launcher(options([] { gWarmed = 7; }));
  launcher.start();
  EXPECT_EQ(runWorker(launcher), 7);
  EXPECT_EQ(runWorker(launcher), 7);
  launcher.stop();
  EXPECT_EQ(gWarmed, 0) << "the warm-up runs in the launcher, not in the server";
  EXPECT_THAT(logText(), HasSubstr("sessions start warm"));
  EXPECT_THAT(logText(), Not(HasSubstr("failed")));
}

TEST_F(LauncherWarmUpTest, AFailingWarmUpIsSaidAndWorkersStillStart) {
  WorkerLauncher launcher(options([] { throw std::runtime_error("the spelling dictionary could not be read"); }));
  launcher.start();
  EXPECT_EQ(runWorker(launcher), 0);
  launcher.stop();
  EXPECT_THAT(logText(), HasSubstr("the session warm-up failed, sessions start cold: the spelling dictionary could "
                                   "not be read"));
  EXPECT_THAT(logText(), Not(HasSubstr("sessions start warm")));
}

// Where the processor is shared out by session, a worker has a share of its own rather than
// one share for the server and every worker together.
TEST_F(LauncherWarmUpTest, EachWorkerIsASessionOfItsOwn) {
  WorkerLauncher::Options o = options(nullptr);
  o.runner = [](SessionChannel&, const UserInfo&) { return ::getsid(0) == ::getpid() ? 5 : 6; };
  WorkerLauncher launcher(std::move(o));
  launcher.start();
  EXPECT_EQ(runWorker(launcher), 5);
  EXPECT_EQ(runWorker(launcher), 5);
  launcher.stop();
}

// A worker started ahead of its sign-in prepares what no user decides, then waits on its
// channel: it runs the session only for the user the server writes there first, and ends at
// once, having run nothing, when the channel closes before that (a wrong password) or
// anything else comes first.
TEST_F(LauncherWarmUpTest, AWorkerStartedAheadServesOnlyTheUserWrittenOnItsChannel) {
  const fs::path ran = log_.string() + ".ran";
  WorkerLauncher::Options o = options(nullptr);
  o.runner = [ran](SessionChannel&, const UserInfo&) {
    std::ofstream(ran) << "the runner without the preparation";
    return 1;
  };
  o.prepare = [ran]() -> SessionRunner {
    const pid_t prepared = ::getpid();
    return [ran, prepared](SessionChannel& channel, const UserInfo& user) {
      std::ofstream(ran) << user.name;
      if (::getpid() != prepared) return 2;
      channel.send(nlohmann::json{{"hello", user.name}, {"rights", user.details.value("rights", "")}});
      return channel.receive().has_value() ? 3 : 4;
    };
  };
  WorkerLauncher launcher(std::move(o));
  launcher.start();
  struct Case {
    const char* what;
    std::string first;  // written on the channel before it is closed; empty: nothing
    int code;           // the worker's exit status
    bool runs;
  };
  const Case cases[] = {
      {"signed in", userFrame(UserInfo{"ADM", nlohmann::json{{"rights", "all"}}}), 4, true},
      {"a wrong password: the channel closes first", "", 0, false},
      {"an action before any user", encodeFrame(nlohmann::json{{"key", "F2"}}), 0, false},
      {"a user without a name", encodeFrame(nlohmann::json{{"user", {{"details", nlohmann::json::object()}}}}), 0,
       false},
  };
  std::uint64_t id = 10;
  for (const Case& c : cases) {
    fs::remove(ran);
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    ASSERT_EQ(launcher.sendSpawnAhead(++id, sv[1]), WorkerLauncher::SendResult::Sent) << c.what;
    ::close(sv[1]);
    if (!c.first.empty()) {
      ASSERT_EQ(::send(sv[0], c.first.data(), c.first.size(), MSG_NOSIGNAL), ssize_t(c.first.size())) << c.what;
    }
    if (c.runs) {
      // The session answers its user, then ends when the channel closes.
      FrameReader reader;
      std::optional<nlohmann::json> hello;
      for (char buf[256]; !hello;) {
        const ssize_t n = ::recv(sv[0], buf, sizeof buf, 0);
        ASSERT_GT(n, 0) << c.what;
        reader.append(buf, static_cast<std::size_t>(n));
        hello = reader.next();
      }
      EXPECT_EQ(*hello, (nlohmann::json{{"hello", "ADM"}, {"rights", "all"}}));
    }
    ::close(sv[0]);
    int code = -1;
    for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
      pollfd p{launcher.fd(), POLLIN, 0};
      ::poll(&p, 1, 200);
      bool gone = false;
      const auto report = launcher.readReport(gone);
      ASSERT_FALSE(gone) << c.what;
      if (report && report->kind == WorkerReport::Kind::Exited && report->id == id) {
        code = report->error.empty() && report->signal == 0 ? report->exit_code : -1;
        break;
      }
    }
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(fs::exists(ran), c.runs) << c.what;
  }
  launcher.stop();
  fs::remove(ran);
}

}  // namespace
}  // namespace crv::web
