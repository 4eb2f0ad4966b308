#pragma once
// Slows password guessing without keeping the user out. Wrong passwords are counted for the
// guesser (its address; an IPv6 /64 is one address, and its /48 is counted as well, since one
// site holds 65,536 of them), for the guesser and the user name together, and for the user
// name's budget of guesses from browsers that do not know it:
//   - an address (or /48) past a few wrong passwords, whatever the names, is slowed, the
//     delay doubling with each further failure;
//   - so is an address (or a device, below) past a few wrong passwords for one user name;
//   - every wrong password for the name from an address draws on the name's budget, which
//     refills one guess every user_budget_refill. While it is spent, an address that has
//     guessed before (or whose /48 has) waits for the next refill, never longer: the debt
//     of the budget is capped, so however many addresses guess, nobody is told to wait past
//     one refill. An address with nothing against it (a new browser of the user looks just
//     like that) is still checked at once, drawing on a second budget of the name's, and its
//     wrong password then puts it at once where a guesser's own slowing starts: the debt
//     beyond the budgets stays with the guesser, and an address (a /48) buys one guess. Only
//     when an attacker has spent that second budget too with addresses of its own does a
//     new browser wait, one refill at most; the guesses at a name stay few whatever the
//     number of addresses;
//   - a browser that has signed in as the user before carries a device cookie (made by the
//     server): its tries are counted for that device and the name alone, so nobody else's
//     guesses, from its address or anywhere, slow it. An address the user signed in from is
//     known for the name likewise: it passes the address's own slowing (an office's typos, or
//     a guesser beside her at the office), drawing on the name's budget while it does, so
//     the guesses at the name stay bounded. An address any user signed in from is known for
//     every name while its wrong passwords stay within its free ones: a clerk new to an
//     office's shared address is no stranger, and one typo there changes nothing. Whether the
//     name is a user's plays no part. The trust is kept apart from the wrong passwords: those
//     of a trusted address are forgotten as any address's are (forget_after after the last),
//     so an office's typos of the month do not add up.
// The administrator can clear a user's wait (clearUser): the name's budget and every pair of
// the name, while the guessers keep what they owe as addresses.
// Refusing (rather than sleeping on the request) holds no server thread, so other users are
// never kept waiting and a guesser gains nothing by opening more connections. For the same
// reason only one check per name from one address or device runs at once: otherwise a burst
// of parallel guesses would all be checked before the first failure counted.
//
// Only `checks_at_once` checks run at once. A sign-in that finds them taken waits in line
// without holding a thread: `admit` answers later, through the attempt's turn, when a check
// finishes. A sign-in takes its place in the name's budget as it joins the line, not only as
// its check starts, so the line never holds more guesses at a name than the budgets allow:
// past them a guesser is refused at once (every clean address of a crowd used to be queued,
// and the line filled with checks the budgets would have refused). The lines are by name and
// take turns, so a crowd guessing one name keeps no other name's sign-in behind its checks;
// a sign-in of a browser the user signed in with (a device, or an address the user signed in
// from, see known_address_for) comes before any other, and an address's first try at a name
// (a new browser looks like that) before a retry or a guess from an address with wrong
// passwords on record. An address (or IPv6 /48) that has sent sign-ins under more names of
// late than a browser of one user would (free_names) is a guesser, whatever the names and
// whether they are users: its sign-ins, those it sent earlier too, rank below those of
// addresses that sent fewer (the more names the lower), so a crowd making names up (each a
// first try) neither keeps a new browser out of the line nor goes before it. The known come
// first in any case; among sign-ins from addresses alike, first tries (the newest first) go
// before the rest (in the order they came). A first try is a try at a name the address has not
// tried, from an address with at most one wrong password on record, and of the names an
// address sent, one whose try was checked and found wrong is not counted: a user who mistyped
// the name then types the right one is a person, not a guesser, while a crowd whose tries were
// refused unchecked ranks by every name it sent, below her. Her try goes as if it had come two
// seconds earlier than it did (after a new browser, before a crowd's burst that came well
// before her), and a waiting sign-in ranks as its address now is, not as it was when it came. Names take turns only so far that a
// name served in the last few turns waits for the others: first tries go newest first whatever
// their names, so a crowd making names up, a new line with each, goes before no new browser. A first try that finds the name's budgets taken by sign-ins still waiting takes the
// place of the worst of them (told the server is busy, its guess never checked): a crowd that
// asked first keeps no new browser of the user waiting behind its guesses, and a guess is
// charged only when it is checked. The lines are bounded per address, per IPv6 /48 and in all
// (when they are full, a better sign-in takes the place of the worst waiting of the longest
// line, or of the worst waiting of all when that ranks lower), and a wait is bounded in time;
// past either, a sign-in is told that the server is busy: at once when the line is full, and
// when its wait ends by a timer of the throttle's own, whether or not anything else happens
// meanwhile. Of several check places, a retry, a guess from an address with wrong passwords
// on record, or any sign-in of an address that sent many names never takes the last: a new
// browser of the user waits for no guess.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace crv::web {

struct SignInLimits {
  int free_user_failures = 3;      // wrong passwords for one name from one address or device
  int free_address_failures = 10;  // from one address, whatever the names (an office may share one)
  int free_prefix_failures = 30;   // from one IPv6 /48 (a site), whatever its /64s and the names
  // Names one address (or /48) may send sign-ins under of late and still rank as a new
  // browser (one whose try was checked and found wrong is not counted: a mistyped name); one
  // name of its count is forgotten every name_refill (see above).
  int free_names = 1;
  std::chrono::seconds name_refill{60};
  // Wrong passwords for one name from any address (not a device) draw on the name's budget,
  // one refilled every user_budget_refill; while it is spent, an address with a wrong
  // password on record waits for the next refill (see above).
  int user_budget = 20;
  std::chrono::seconds user_budget_refill{30};
  // Past it, those from addresses with nothing against them draw on this one: larger, since a
  // new browser of the user waits only once attackers have spent it with addresses of their
  // own, each address buying one guess (a hundred at once, or 360 an hour, before then).
  int fresh_budget = 100;
  std::chrono::seconds fresh_budget_refill{10};
  int checks_per_pair = 1;    // sign-ins waiting or checked at once for one name from one address or device
  int checks_per_address = 8;  // running at once from one address
  std::size_t checks_at_once = 2;  // running at once in all (the server sets its own)
  std::chrono::seconds first_delay{2};
  std::chrono::seconds max_delay{300};
  // A record with no failure (nor sign-in sent) for this long is dropped, whatever the trust
  // of its address: trust is kept apart.
  std::chrono::seconds forget_after{3600};
  std::size_t max_records = 100000;  // per kind (and per kind of trust); the oldest go first beyond this
  // An address the user signed in from is known for the name this long: its sign-ins for the
  // name are checked first and pass the address's own slowing, as a device's do (a user who
  // signs in from a fixed address without keeping cookies is not kept out by others' guesses,
  // at the address or anywhere); the name's budget bounds them while the address is slowed.
  std::chrono::hours known_address_for{24 * 30};
  // How long a sign-in may wait in line for its check, and how many may wait per address and
  // in all (a wait holds no thread, but the lines must end somewhere).
  std::chrono::milliseconds queue_wait{15000};
  std::size_t max_waiting_per_address = 32;  // and per IPv6 /48
  std::size_t max_waiting = 128;
};

class SignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Outcome { Succeeded, Failed, Unknown };
  // Why an attempt was not admitted.
  enum class Refusal {
    None,      // admitted
    Slowed,    // wrong passwords (for the name or from the address), or the name's budget is spent
    UserBusy,  // a sign-in of the same name from the same address or device is being checked
    Busy,      // the checks are taken and the line is full, or the wait was too long
  };
  struct Admission {
    Refusal refusal = Refusal::None;
    Clock::duration wait{};  // for a refusal: when to try again
  };
  // One try: the name, the address it comes from (as the server counts addresses: an IPv6
  // /64 is one, written "<address>/64") and the device, the id of a device cookie made for this name (empty without).
  struct Attempt {
    Attempt() = default;
    Attempt(std::string u, std::string a, std::string d = {})
        : user(std::move(u)), address(std::move(a)), device(std::move(d)) {}
    std::string user;
    std::string address;
    std::string device;
  };
  // Called once with a waiting attempt's admission or refusal, from the thread that freed its
  // place (or the throttle's timer, for a wait that ended); not under the throttle's lock.
  using Turn = std::function<void(const Admission&)>;

  explicit SignInThrottle(SignInLimits limits = {});
  ~SignInThrottle();
  SignInThrottle(const SignInThrottle&) = delete;
  SignInThrottle& operator=(const SignInThrottle&) = delete;

  // Admits a sign-in attempt or refuses it, now; or (nullopt) puts it in line, and `turn`
  // gets its answer later. `now` dates what the attempt records; the wait itself runs on the
  // steady clock. Every admitted attempt is closed with finish().
  std::optional<Admission> admit(const Attempt& attempt, Clock::time_point now, Turn turn);
  // Admits an attempt (zero) or says how long it must wait first, never queueing it (nor
  // passing sign-ins that wait their turn). `busy`, when given, tells whether the wait is
  // only for checks still running (no wrong password is the cause).
  Clock::duration begin(const Attempt& attempt, Clock::time_point now, bool* busy = nullptr);
  // A failure counts against the address (and its /48), the pair and the name's budget (past
  // it, against the pair as if its free failures were spent); a device's failure only
  // against the device's pair. Success clears the pair; the
  // address keeps its own, so one good account cannot be used to wash out guesses at others.
  // Unknown (the check itself failed) counts for nothing. Waiting attempts whose turn has
  // come are answered.
  void finish(const Attempt& attempt, Outcome outcome, Clock::time_point now);
  // Drops old records and answers the waits that have lasted too long (Busy), if the timer has
  // not yet.
  void forgetOld(Clock::time_point now);
  // Answers every waiting attempt Busy (the server stops); from then on no sign-in waits, and
  // no answer comes from the timer.
  void dropWaiting();
  // The administrator lets the user in again: the name's budget and what every address and
  // device owes for the name are forgotten (not what the addresses owe as such).
  void clearUser(const std::string& user);
  // Sign-ins waiting for their turn from the address (all of them for "").
  std::size_t waiting(const std::string& address);

  // The delay that follows the given number of failures when `free` of them are free. The
  // passwords that confirm an action in a session are slowed by the same rule (frame/).
  static Clock::duration delayAfter(int failures, int free, const SignInLimits& limits) {
    if (failures <= free) return Clock::duration::zero();
    const int doublings = failures - free - 1;
    Clock::duration delay = limits.first_delay;
    for (int i = 0; i < doublings && delay < limits.max_delay; ++i) delay *= 2;
    return std::min<Clock::duration>(delay, limits.max_delay);
  }

 private:
  // A name's budget: failures not yet refilled (never more than the budget), counted since
  // `since`, and the sign-ins waiting or checked that may fail on it.
  struct Budget {
    int spent = 0;
    int claimed = 0;
    Clock::time_point since{};
  };
  // What a sign-in waiting or checked holds of its name's budgets.
  enum class Draw : unsigned char { None, Budget, Fresh };
  struct Record {
    int failures = 0;
    int claims = 0;    // sign-ins waiting or checked (a pair's, an address's, a /48's)
    int checking = 0;  // checks running (an address's)
    int waiting = 0;  // sign-ins in line (an address's, a /48's)
    Clock::time_point last_failure{};
    Clock::time_point last_asked{};  // a pair's
    Budget budget, fresh;  // a name's
    Draw draw = Draw::None;  // a pair's sign-in under way draws on this
    bool asked = false;      // a pair's: the address has tried the name before
    Budget names;  // an address's, a /48's: names tried of late (spent), one forgotten every name_refill
    Clock::time_point last_named{};
  };
  static bool busy(const Record& r) {
    return r.claims > 0 || r.checking > 0 || r.waiting > 0 || r.budget.claimed > 0 || r.fresh.claimed > 0;
  }
  using Records = std::map<std::string, Record>;
  // Until when an address (or a name from an address) is known: a user signed in from there.
  using Trust = std::map<std::string, Clock::time_point>;
  // A sign-in's rank as it came: the known, then first tries (newest first), then first tries
  // from an address with one wrong password on record (newest first), then the rest (oldest
  // first).
  enum Rank : unsigned char { Known = 0, FirstTry = 1, AfterSlip = 2, Other = 3 };
  struct Waiter {
    std::uint64_t ticket;
    Attempt attempt;
    std::string name;  // the user name folded
    std::string prefix;  // its address's /48, "" for none (or a device)
    Rank rank;
    Clock::time_point now;
    Clock::time_point deadline;  // real time
    Turn turn;
  };
  // A waiter's standing, the lower the better: known or not, then the names its address (or
  // /48) has sent of late when they are more than free_names (0 otherwise), then its rank;
  // those three are its class. Within a class the order of its rank (the last). The names
  // change while it waits, so the standing is asked when it is needed.
  using Standing = std::tuple<int, int, int, std::int64_t>;
  Standing standing(const Waiter& w) const;
  static bool sameClass(const Standing& a, const Standing& b) {
    return std::get<0>(a) == std::get<0>(b) && std::get<1>(a) == std::get<1>(b) && std::get<2>(a) == std::get<2>(b);
  }
  // Whether a waiter of standing `w` gives its place up to a newcomer of standing `n` whatever
  // their names' lines: to a known browser's sign-in if it is none; to an address that sent
  // few names if its own sent many (twice as many at least, so a crowd's addresses do not
  // take each other's places over and over); to a first try if it is a retry and both
  // addresses sent few.
  static bool yields(const Standing& w, const Standing& n) {
    if (std::get<0>(w) != std::get<0>(n)) return std::get<0>(w) > std::get<0>(n);
    const int many = std::get<1>(w), few = std::get<1>(n);
    if (many != few) return many > 0 && 2 * few <= many;
    return many == 0 && std::get<2>(w) > std::get<2>(n);
  }
  struct Line {
    std::list<Waiter> waiters;  // in the order they came
    std::uint64_t last_served = 0;  // the turn the name was last served in
  };
  // The best and the worst waiter of a line (not empty).
  std::list<Waiter>::iterator bestOf(Line& line) const;
  std::list<Waiter>::iterator worstOf(Line& line) const;
  using Answers = std::vector<std::pair<Turn, Admission>>;
  // What admitting an attempt now would take, or why it cannot be.
  struct Claim {
    std::optional<Admission> refusal;
    Draw draw = Draw::None;
    Rank rank = Other;
    bool displace = false;  // a first try finding the budgets taken by waiting sign-ins
  };

  Record& at(Records& records, const std::string& key, Clock::time_point now);
  void dropOldest(Records& records, Clock::time_point now);
  Clock::duration waitFor(const Records& records, const std::string& key, int free, Clock::time_point now) const;
  // What time has given back of the budget, one every `every` since it was last spent.
  static void refill(Budget& b, Clock::duration every, Clock::time_point now);
  // The wait the budget makes (refilled first), zero when it has room.
  static Clock::duration budgetWait(Budget& b, int size, Clock::duration every, Clock::time_point now);
  // Charges a failure to the budget; false when it is spent already.
  static bool charge(Budget& b, int size, Clock::duration every, Clock::time_point now);
  static int count(const Records& records, const std::string& key, int Record::*field);
  // Of a record's names count, what is left at `now`.
  int namesLeft(Budget names, Clock::time_point now) const;
  // Names the address or /48 sent sign-ins under of late, as at `latest_`.
  int namesOf(const Records& records, const std::string& key) const;
  // A name the address has not tried before (no record for the pair) counts for it and its /48.
  void countName(const std::string& name, const Attempt& attempt, Clock::time_point now);
  static std::string pairKey(const std::string& name, const Attempt& attempt);
  static std::string prefixOf(const std::string& address);
  bool clean(const std::string& name, const Attempt& attempt) const;
  bool known(const std::string& name, const Attempt& attempt, Clock::time_point now) const;
  Rank firstTry(const std::string& name, const Attempt& attempt) const;
  // The names the attempt's address (or /48) sent of late when more than free_names, else 0.
  int manyNames(const Attempt& attempt, const std::string& prefix) const;
  // A record with nothing heard of it for forget_after, nothing under way.
  bool stale(const Record& r, Clock::time_point now) const;
  void sweepOld(Records& records, Clock::time_point now);
  // The attempt's own records, dropped when stale, as a sweep would have (the sweeps come
  // now and then; a wrong password of yesterday must not count today meanwhile).
  void forgetStale(const std::string& name, const Attempt& attempt, Clock::time_point now);
  void trust(Trust& trust, const std::string& key, Clock::time_point now);
  static bool trusted(const Trust& trust, const std::string& key, Clock::time_point now) {
    auto it = trust.find(key);
    return it != trust.end() && it->second > now;
  }
  Claim assess(const std::string& name, const Attempt& attempt, Clock::time_point now);
  void hold(const std::string& name, const Attempt& attempt, Draw draw, Clock::time_point now);
  void release(const std::string& name, const Attempt& attempt, Clock::time_point now);
  void run(const Attempt& attempt, Clock::time_point now);
  void markAsked(const std::string& name, const Attempt& attempt, Clock::time_point now);
  bool placeFor(const Standing& s) const;
  // Under mutex_: waiting attempts admitted as places allow, their answers added to `answers`.
  void serveLines(Answers& answers);
  void expire(Answers& answers);
  // Takes a waiter out of its line, telling it `why`, and gives back what it held.
  void drop(std::map<std::string, Line>::iterator line, std::list<Waiter>::iterator w, Admission why,
            Answers& answers);
  bool displaceFor(const std::string& name, Draw& draw, Answers& answers);
  bool makeRoom(const Waiter& newcomer, Answers& answers);
  static void tell(Answers& answers);
  // The timer's thread: each wait is ended at its deadline (started with the first wait).
  void timerLoop();

  SignInLimits limits_;
  std::mutex expiring_;  // held by who ends waits (the timer, forgetOld) until they are told; before mutex_
  std::mutex mutex_;
  std::condition_variable timer_cv_;
  std::thread timer_;
  Clock::time_point timer_until_ = Clock::time_point::max();  // what the timer waits for
  bool closed_ = false;  // dropWaiting, or the end: nothing waits any more
  Clock::time_point latest_{};  // the latest `now` given, for the names' count
  std::uint64_t next_ticket_ = 1;
  std::uint64_t served_ = 0;  // counts the lines' turns, so the one served longest ago goes next
  std::size_t waiting_ = 0;
  int running_ = 0;
  std::map<std::string, Line> lines_;  // by name folded
  Records users_;
  Records addresses_;
  Records prefixes_;  // IPv6 /48s
  Records pairs_;  // a user name from one address or one device
  Trust known_addresses_;  // some user signed in from there
  Trust known_pairs_;      // by pairKey: the user signed in from that address
};

}  // namespace crv::web
