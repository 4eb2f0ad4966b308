// The worker launcher's warm start: a worker begins from what the launcher's warm-up built;
// a warm-up that fails is said in the log, and workers still start, cold.
#include "platform/web/worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

}  // namespace
}  // namespace crv::web
