// Leases on the company database: a number held by one process at a time, seen by every
// other, and free again the moment its holder is killed.
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/db/lease.h"
#include "platform/db/tests/access_fixture.h"

namespace kt {
namespace {

using crv::db::Lease;

TEST_P(AccessTest, ALeaseIsHeldByOneHolderAndGoesWithItsProcess) {
  EXPECT_EQ(Lease::anyHeld("kt"), false);
  {
    std::string why;
    const auto mine = Lease::take("kt", 5, &why);
    ASSERT_TRUE(mine) << why;
    EXPECT_EQ(Lease::held("kt", 5), true);
    EXPECT_EQ(Lease::held("kt", 6), false);
    EXPECT_EQ(Lease::held("other", 5), false) << "a kind has numbers of its own";
    EXPECT_EQ(Lease::anyHeld("kt"), true);
    EXPECT_EQ(Lease::anyHeld("other"), false);
    EXPECT_FALSE(Lease::take("kt", 5, &why)) << "a number has one holder";
    EXPECT_EQ(why, "another process holds it");
  }
  EXPECT_EQ(Lease::held("kt", 5), false) << "given back";
  EXPECT_EQ(Lease::anyHeld("kt"), false);

  // Another process's lease, and the same after it was killed.
  Pipe ready;
  const pid_t child = spawn("lease", url_, ready.fd[1], 7);
  ready.closeWrite();
  ASSERT_TRUE(ready.awaitSignal()) << "the child took its lease";
  EXPECT_EQ(Lease::held("kt", 7), true);
  EXPECT_EQ(Lease::anyHeld("kt"), true);
  EXPECT_FALSE(Lease::take("kt", 7));
  kill(child, SIGKILL);
  EXPECT_EQ(waitExit(child), 128 + SIGKILL);
  // The database server notices a killed client's connection within moments.
  for (int i = 0; i < 100 && Lease::held("kt", 7) != false; ++i) usleep(50000);
  EXPECT_EQ(Lease::held("kt", 7), false);
  EXPECT_EQ(Lease::anyHeld("kt"), false);
  EXPECT_TRUE(Lease::take("kt", 7));
}

// A PostgreSQL connection opened with shares on holds one: the lease stands while it is open,
// whoever holds the lease itself (nobody, here), and goes with it. A SQLite lease has none.
TEST_P(AccessTest, AShareOfALeaseStandsForItWhileItsConnectionIsOpen) {
  const bool pg = GetParam() == crv::db::Engine::PostgreSQL;
  crv::db::Lease::shareWithConnections("kt", 9);
  crv::db::Error e;
  std::unique_ptr<crv::db::Connection> shared = crv::db::Connection::open(url_, &e);
  crv::db::Lease::shareWithConnections("kt", 0);
  ASSERT_TRUE(shared) << e.text;
  EXPECT_EQ(Lease::held("kt", 9), pg);
  EXPECT_EQ(Lease::held("kt", 8), false);
  EXPECT_EQ(Lease::anyHeld("kt"), pg);
  std::string why;
  EXPECT_TRUE(Lease::take("kt", 9, &why)) << why << ": a share stands in the way of nobody";
  std::unique_ptr<crv::db::Connection> plain = crv::db::Connection::open(url_, &e);
  ASSERT_TRUE(plain) << e.text;
  shared.reset();
  for (int i = 0; i < 100 && Lease::held("kt", 9) != false; ++i) usleep(20000);
  EXPECT_EQ(Lease::held("kt", 9), false) << "a connection opened with shares off holds none";
}

}  // namespace
}  // namespace kt
