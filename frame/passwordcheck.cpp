#include "frame/passwordcheck.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/components/crypto/secrets.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/control.h"
#include "platform/suite/crvdata/sys/passfail.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/web/throttle.h"

namespace crv::ar {

namespace {

using Limits = web::SignInLimits;
using Seconds = std::chrono::duration<double>;

std::function<double()>& testClock() {
  static std::function<double()> clock;
  return clock;
}

double nowSeconds() {
  if (testClock()) return testClock()();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One count: what it names and its free failures; `slows`: whether it delays the next try (a
// count that does not only records how often the user is guessed at).
struct Count {
  std::string subject;
  int free;
  bool slows = true;
};

// The counts of one try. The signed-in user who types is the guesser, as an address is at
// sign-in: slowed for the user guessed at (the pair), and across every user guessed at. Nobody
// else is slowed by those guesses: a clerk's wrong passwords for a user never delay another
// clerk's confirmations of that user. The system password is one user of its own: its
// guesses are counted apart (the pair alone), so a clerk's mistyped system password never
// slows that clerk's confirmations by another user's password. The user guessed at keeps a
// count of its own, which slows nobody.
std::vector<Count> countsOf(const std::string& target, bool system) {
  const Limits limits;
  const std::string by = UPPER(USERID.clip());
  std::vector<Count> counts = {{"to:" + target, limits.free_user_failures, false},
                               {"pair:" + target + "/" + by, limits.free_user_failures}};
  if (!system) counts.push_back({"by:" + by, limits.free_address_failures});
  return counts;
}

// The failures a row holds; one not written to for long is forgotten.
long failuresOf(const PASSFAIL_Rec& r, double now) {
  const Limits limits;
  return now - r.LastFailure >= static_cast<double>(limits.forget_after.count()) ? 0 : r.Failures;
}

// Seconds to wait before the next try; -1 when the counts cannot be read.
double waitFor(const std::vector<Count>& counts, double now) {
  const Limits limits;
  double wait = 0;
  for (const Count& c : counts) {
    if (!c.slows) continue;
    PASSFAIL_Rec r;
    const db::Read read = db::find(r, &PASSFAIL_Rec::KEYSUBJECT, [&](PASSFAIL_Rec& k) { k.Subject = c.subject; });
    if (read.failed()) return -1;
    if (!read) continue;
    const auto delay = web::SignInThrottle::delayAfter(static_cast<int>(failuresOf(r, now)), c.free, limits);
    wait = std::max(wait, r.LastFailure + Seconds(delay).count() - now);
  }
  return wait;
}

// Each count changed by `change` (its failures so far, answering the new number).
bool recount(const std::vector<Count>& counts, double now, const std::function<long(long)>& change) {
  for (const Count& c : counts) {
    long after = 0;
    const db::Read r = db::update(&PASSFAIL_Rec::KEYSUBJECT, [&](PASSFAIL_Rec& k) { k.Subject = c.subject; },
                                  [&](PASSFAIL_Rec& row) {
                                    after = std::max(0L, change(failuresOf(row, now)));
                                    if (after > row.Failures || after == 0) row.LastFailure = now;
                                    row.Failures = after;
                                    return true;
                                  });
    if (r.failed()) return false;
    if (r) continue;
    after = std::max(0L, change(0));
    if (after == 0) continue;
    PASSFAIL_Rec row;
    CLEAR(row);
    row.Subject = c.subject;
    row.Failures = after;
    row.LastFailure = now;
    if (!db::add(row)) return false;
  }
  return true;
}

// The try: refused unheard while the counts say wait; otherwise counted as a failure before
// the check (so tries made together from several sessions all count), and taken back when the
// password was right.
PasswordAnswer confirm(const std::string& target, bool system,
                       const std::function<std::optional<std::string>()>& storedHash,
                       const std::function<bool(const std::string&)>& check) {
  const std::vector<Count> counts = countsOf(target, system);
  const double now = nowSeconds();
  {
    db::Transaction t({PASSFAIL});
    if (!t) return {PasswordAnswer::Kind::Failed, 0};
    const double wait = waitFor(counts, now);
    if (wait < 0) return {PasswordAnswer::Kind::Failed, 0};
    if (wait > 0) return {PasswordAnswer::Kind::Slowed, std::max(1L, static_cast<long>(std::ceil(wait)))};
    if (!recount(counts, now, [](long n) { return n + 1; }) || !t.commit()) return {PasswordAnswer::Kind::Failed, 0};
  }
  const std::optional<std::string> hash = storedHash();
  bool right = false;
  if (hash) right = check(*hash);
  else check(crypto::decoyPasswordHash());  // as long as a wrong password takes, and as wrong
  if (!right) return {PasswordAnswer::Kind::Wrong, 0};
  // The user guessed at, and the pair, start again; the typist keeps the failures before this one.
  db::Transaction t({PASSFAIL});
  const std::vector<Count> cleared(counts.begin(), counts.begin() + 2);
  const std::vector<Count> typist(counts.begin() + 2, counts.end());
  if (!t || !recount(cleared, now, [](long) { return 0L; }) || !recount(typist, now, [](long n) { return n - 1; }) ||
      !t.commit())
    return {PasswordAnswer::Kind::Failed, 0};
  return {PasswordAnswer::Kind::Right, 0};
}

}  // namespace

PasswordAnswer confirmUserPassword(std::string_view userId, std::string_view password) {
  const std::string id = UPPER(std::string(CLIP(std::string(userId))));
  const std::string typed(password);
  return confirm(
      id, false,
      [&]() -> std::optional<std::string> {
        USERFILE_Rec u;
        if (id.empty() || !db::find(u, &USERFILE_Rec::KEYUSERID, [&](USERFILE_Rec& k) { k.UserID = id; }))
          return std::nullopt;
        return u.PasswordHash.clip();
      },
      [&](const std::string& hash) { return crypto::verifyPassword(hash, typed); });
}

PasswordAnswer confirmSystemPassword(std::string_view password) {
  const std::string typed(password);
  return confirm(
      "(system)", true,
      []() -> std::optional<std::string> {
        CONTROL_Rec c;
        if (!db::first(c, &CONTROL_Rec::KEYRECORDID, [](CONTROL_Rec&) {}, [](const CONTROL_Rec&) { return true; }))
          return std::nullopt;
        return c.PasswordHash.clip();
      },
      [&](const std::string& hash) { return crypto::verifySystemPassword(hash, typed); });
}

void setPasswordCheckClock(std::function<double()> clock) { testClock() = std::move(clock); }

std::string passwordRefusal(const PasswordAnswer& answer) {
  switch (answer.kind) {
    case PasswordAnswer::Kind::Slowed:
      return "Too many wrong passwords were given.|Try again in " + std::to_string(answer.waitSeconds) +
             (answer.waitSeconds == 1 ? " second." : " seconds.");
    case PasswordAnswer::Kind::Failed:
      return std::string("The password could not be checked:|") + CLIP(ERROR());
    default:
      return {};
  }
}

}  // namespace crv::ar
