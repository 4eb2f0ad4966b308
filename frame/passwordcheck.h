#pragma once
// A password asked to confirm an action (a second user's password in the drawer windows, the
// system password of the batch forms) is checked as a sign-in is: wrong ones are counted in
// the company's database, across every window and session, for the signed-in user who typed
// them and the user guessed at together, and for the typist across every user guessed at (the
// system password's guesses apart from those); past a few, that typist's further tries are
// refused without a check until a delay has passed, which doubles with each further failure
// (the sign-in's own rule and limits). Another clerk's guesses never delay a typist. A right
// password clears the pair's count. The check itself takes its turn among the server's few
// password checks. A user id the company does not have is checked, counted and answered
// exactly as a wrong password.
#include <functional>
#include <string>
#include <string_view>

namespace crv::ar {

struct PasswordAnswer {
  enum class Kind {
    Right,
    Wrong,   // or no such user
    Slowed,  // too many wrong passwords: not checked; try again after waitSeconds
    Failed,  // the count could not be read or written: not checked
  };
  Kind kind = Kind::Wrong;
  long waitSeconds = 0;
  explicit operator bool() const { return kind == Kind::Right; }
};

// The password of user `userId` (blanks around it ignored), typed by the signed-in user.
PasswordAnswer confirmUserPassword(std::string_view userId, std::string_view password);
// The company's system password (its letter case does not count).
PasswordAnswer confirmSystemPassword(std::string_view password);

// What a Slowed or Failed answer tells the user ("" for the others).
std::string passwordRefusal(const PasswordAnswer& answer);

// Tests move time forward here (seconds since 1970); empty: the system clock.
void setPasswordCheckClock(std::function<double()> clock);

}  // namespace crv::ar
