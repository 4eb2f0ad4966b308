#include "frame/passwordcheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/components/crypto/secrets.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/control.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/testing/company.h"

namespace {

using namespace crv;
using Kind = ar::PasswordAnswer::Kind;

// Confirmations in one company: ADM's password is "Vault-42", the system password "HARBOR";
// KL and PC are clerks, each signed in in a session of their own (USERID).
class ConfirmationCounts : public ::testing::Test {
 protected:
  void SetUp() override {
    TestCompany::add(USERFILE, [] {
      USR.UserID = "ADM";
      USR.PasswordHash = crypto::hashPassword("Vault-42");
    });
    TestCompany::add(CONTROL, [] { CTL.PasswordHash = crypto::hashSystemPassword("HARBOR"); });
    ar::setPasswordCheckClock([this] { return now; });
  }
  void TearDown() override {
    ar::setPasswordCheckClock({});
    USERID = "";
  }
  // Tries as the signed-in `clerk` until one is heard (each waits out the delay it is told);
  // the answer heard.
  ar::PasswordAnswer heard(const char* clerk, const std::function<ar::PasswordAnswer()>& confirm) {
    USERID = clerk;
    ar::PasswordAnswer a;
    for (int i = 0; i < 100 && (a = confirm()).kind == Kind::Slowed; ++i) now += static_cast<double>(a.waitSeconds);
    return a;
  }
  TestCompany company{"passwordcheck"};
  double now = 1.9e9;
};

// KL guesses ADM's password for a long while: KL is slowed more and more, while PC's
// confirmations by ADM are each checked at once and go through.
TEST_F(ConfirmationCounts, AClerksGuessesNeverDelayAnotherClerksConfirmations) {
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(heard("KL", [] { return ar::confirmUserPassword("ADM", "guess"); }).kind, Kind::Wrong);
  USERID = "KL";
  EXPECT_EQ(ar::confirmUserPassword("ADM", "Vault-42").kind, Kind::Slowed) << "the guesser waits";
  USERID = "PC";
  EXPECT_EQ(ar::confirmUserPassword("ADM", "Vault-42").kind, Kind::Right);
  EXPECT_EQ(ar::confirmUserPassword("ADM", "Vault-42").kind, Kind::Right);
}

// A clerk who mistypes the system password many times is slowed for the system password, not
// for confirmations by another user's password; nor the other way round.
TEST_F(ConfirmationCounts, TheSystemPasswordsCountIsKeptApart) {
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(heard("KL", [] { return ar::confirmSystemPassword("harbour"); }).kind, Kind::Wrong);
  USERID = "KL";
  EXPECT_EQ(ar::confirmSystemPassword("harbor").kind, Kind::Slowed);
  EXPECT_EQ(ar::confirmUserPassword("ADM", "Vault-42").kind, Kind::Right);

  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(heard("PC", [] { return ar::confirmUserPassword("NOBODY", "guess"); }).kind, Kind::Wrong);
  USERID = "PC";
  EXPECT_EQ(ar::confirmUserPassword("ADM", "Vault-42").kind, Kind::Slowed);
  EXPECT_EQ(ar::confirmSystemPassword("harbor").kind, Kind::Right);
}

}  // namespace
