#include "platform/suite/crvmisc/sessionmarks.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/suite/crvdata/globals.h"
#include "platform/suite/testing/company.h"

namespace {

using namespace crv;

class SessionMarks : public ::testing::Test {
 protected:
  SessionMarks() { USERID = "ABC"; }
  ~SessionMarks() override { USERID = ""; }
  TestCompany company{"sessionmarks"};
};

// The mark of this session fits the entered-by field and is alive while the process is; a
// mark of older sessions (initials alone) and a damaged one are never taken for gone.
TEST_F(SessionMarks, ThisSessionsMarkIsAliveAndOldMarksAreLeftAlone) {
  const std::string mine = sessionMark();
  ASSERT_EQ(mine.size(), 20u) << mine;
  EXPECT_EQ(mine.substr(0, 4), "ABC#");
  EXPECT_EQ(sessionMark(), mine) << "one mark per process";
  EXPECT_FALSE(sessionGone(mine));
  EXPECT_FALSE(sessionGone("ABC"));
  EXPECT_FALSE(sessionGone("ABC#../../etc/passwd"));
  EXPECT_FALSE(sessionGone(""));
}

// A child's mark is its own: alive while the child runs, gone once it is killed.
TEST_F(SessionMarks, AKilledProcessesMarkIsGone) {
  const std::string parent = sessionMark();
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string m = sessionMark();
    (void)!::write(toParent[1], m.data(), m.size());
    char c;
    (void)!::read(toChild[0], &c, 1);  // until killed
    ::_exit(0);
  }
  char buf[32] = {};
  ASSERT_EQ(::read(toParent[0], buf, 20), 20);
  const std::string childMark(buf, 20);
  EXPECT_NE(childMark, parent);
  EXPECT_FALSE(sessionGone(childMark)) << "the child still runs";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(sweepGoneSessions(), 1) << "the child's lock file goes, the parent's stays";
  EXPECT_TRUE(sessionGone(childMark));
  EXPECT_FALSE(sessionGone(parent)) << "the parent's own lock outlives the child";
  EXPECT_EQ(sweepGoneSessions(), 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

}  // namespace
