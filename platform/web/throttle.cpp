#include "platform/web/throttle.h"

#include <arpa/inet.h>

#include <algorithm>
#include <system_error>
#include <tuple>
#include <utility>

namespace crv::web {

namespace {

std::string foldCase(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// What a refused attempt is told when it only collided with checks running or waiting.
constexpr std::chrono::seconds kBusyWait{1};

}  // namespace

SignInThrottle::SignInThrottle(SignInLimits limits) : limits_(limits) {
  limits_.checks_at_once = std::max<std::size_t>(1, limits_.checks_at_once);
}

SignInThrottle::~SignInThrottle() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  timer_cv_.notify_all();
  if (timer_.joinable()) timer_.join();
}

SignInThrottle::Clock::duration SignInThrottle::waitFor(const Records& records, const std::string& key, int free,
                                                        Clock::time_point now) const {
  auto it = records.find(key);
  if (it == records.end()) return Clock::duration::zero();
  const Record& r = it->second;
  auto until = r.last_failure + delayAfter(r.failures, free, limits_);
  return until > now ? until - now : Clock::duration::zero();
}

// A budget refills one failure every `refill`; sign-ins waiting or checked count as spent, so a burst
// from many addresses at once cannot overdraw it. Never more than one refill away: what is
// spent never passes the budget.
void SignInThrottle::refill(Budget& b, Clock::duration every, Clock::time_point now) {
  if (b.spent > 0 && every > Clock::duration::zero() && now > b.since) {
    const auto refilled = static_cast<int>(std::min<long long>((now - b.since) / every, b.spent));
    b.spent -= refilled;
    b.since += every * refilled;
  }
}

SignInThrottle::Clock::duration SignInThrottle::budgetWait(Budget& b, int size, Clock::duration every,
                                                           Clock::time_point now) {
  refill(b, every, now);
  if (b.spent + b.claimed < size) return Clock::duration::zero();
  if (b.spent == 0) return kBusyWait;  // taken by sign-ins under way only
  const auto until = b.since + every;
  return until > now ? until - now : kBusyWait;
}

bool SignInThrottle::charge(Budget& b, int size, Clock::duration every, Clock::time_point now) {
  refill(b, every, now);
  if (b.spent >= size) return false;
  if (b.spent == 0) b.since = now;
  ++b.spent;
  return true;
}

int SignInThrottle::count(const Records& records, const std::string& key, int Record::*field) {
  auto it = records.find(key);
  return it == records.end() ? 0 : it->second.*field;
}

namespace {

// Wrong passwords an address may have on record and its next try at another name still rank
// as a person's first: one mistyped name. Such a try ranks as if it had come this much earlier.
constexpr int kSlips = 1;
constexpr std::chrono::seconds kSlipHandicap{2};
// Room in a first try's place in line for the ticket that breaks ties within a millisecond.
constexpr std::int64_t kTicketsPerMs = 1 << 20;

// Names counted for one address at most: enough to tell a crowd's addresses apart by how much
// each sends (the count is forgotten with the record in any case, forget_after after its last).
constexpr int kNamesCounted = 1000;

}  // namespace

int SignInThrottle::namesLeft(Budget names, Clock::time_point now) const {
  refill(names, limits_.name_refill, now);
  return names.spent;
}

int SignInThrottle::namesOf(const Records& records, const std::string& key) const {
  auto it = records.find(key);
  if (it == records.end()) return 0;
  return namesLeft(it->second.names, latest_);
}

void SignInThrottle::countName(const std::string& name, const Attempt& attempt, Clock::time_point now) {
  if (!attempt.device.empty()) return;
  const std::string pair = pairKey(name, attempt);
  if (pairs_.count(pair) || trusted(known_pairs_, pair, now)) return;
  const auto add = [&](Records& records, const std::string& key) {
    Record& r = at(records, key, now);
    Budget& n = r.names;
    refill(n, limits_.name_refill, now);
    if (n.spent == 0) n.since = now;
    n.spent = std::min(n.spent + 1, kNamesCounted);
    r.last_named = now;
  };
  add(addresses_, attempt.address);
  if (const std::string prefix = prefixOf(attempt.address); !prefix.empty()) add(prefixes_, prefix);
}

// Names are counted as they are sent, checked or not; one of them that was checked and found
// wrong is forgiven (the user who mistyped the name, then typed it right). A crowd whose tries
// are refused unchecked is forgiven nothing.
int SignInThrottle::manyNames(const Attempt& attempt, const std::string& prefix) const {
  if (!attempt.device.empty()) return 0;
  const auto sent = [this](const Records& records, const std::string& key) {
    return namesOf(records, key) - std::min(count(records, key, &Record::failures), kSlips);
  };
  int names = sent(addresses_, attempt.address);
  if (!prefix.empty()) names = std::max(names, sent(prefixes_, prefix));
  return names > limits_.free_names ? names : 0;
}

// The rank it came with, lowered by the wrong passwords its address (or /48) has had checked
// since: a crowd's burst, clean as it came, ranks as its addresses now are. First tries go
// newest first, those after a slip as if they had come kSlipHandicap earlier: before a crowd's
// burst that came well before them, after a new browser and the crowd's slips of its moment.
SignInThrottle::Standing SignInThrottle::standing(const Waiter& w) const {
  const auto order = static_cast<std::int64_t>(w.ticket);
  if (w.rank == Known) return {0, 0, Known, order};
  Rank rank = w.rank;
  if (rank != Other && w.attempt.device.empty()) {
    int failures = count(addresses_, w.attempt.address, &Record::failures);
    if (!w.prefix.empty()) failures = std::max(failures, count(prefixes_, w.prefix, &Record::failures));
    rank = std::max(rank, failures == 0 ? FirstTry : failures <= kSlips ? AfterSlip : Other);
  }
  if (rank == Other) return {1, manyNames(w.attempt, w.prefix), Other, order};
  // Newest first, in steady-clock ticks as it came (its deadline less the wait), the ticket breaking ties.
  const auto came = std::chrono::duration_cast<std::chrono::milliseconds>(
                        (w.deadline - limits_.queue_wait - (rank == AfterSlip ? kSlipHandicap : Clock::duration::zero()))
                            .time_since_epoch())
                        .count();
  return {1, manyNames(w.attempt, w.prefix), FirstTry, -(came * kTicketsPerMs + order % kTicketsPerMs)};
}

std::list<SignInThrottle::Waiter>::iterator SignInThrottle::bestOf(Line& line) const {
  auto best = line.waiters.begin();
  Standing top = standing(*best);
  for (auto w = std::next(best); w != line.waiters.end(); ++w)
    if (const Standing s = standing(*w); s < top) best = w, top = s;
  return best;
}

std::list<SignInThrottle::Waiter>::iterator SignInThrottle::worstOf(Line& line) const {
  auto worst = line.waiters.begin();
  Standing bottom = standing(*worst);
  for (auto w = std::next(worst); w != line.waiters.end(); ++w)
    if (const Standing s = standing(*w); s > bottom) worst = w, bottom = s;
  return worst;
}

SignInThrottle::Record& SignInThrottle::at(Records& records, const std::string& key, Clock::time_point now) {
  auto it = records.find(key);
  if (it != records.end()) return it->second;
  if (records.size() >= limits_.max_records) {
    sweepOld(records, now);
    if (records.size() >= limits_.max_records) dropOldest(records, now);
  }
  return records.emplace(key, Record{}).first->second;
}

// An eighth of the records go at once, those heard of longest ago first: a crowd sending a
// new name with every sign-in makes a record each time, and looking through them all for each
// one would hold every sign-in up. What the server knows of the users' addresses is kept
// apart (the trust), so the crowd washes none of it out.
void SignInThrottle::dropOldest(Records& records, Clock::time_point) {
  using Age = std::pair<Clock::time_point, Records::iterator>;
  std::vector<Age> ages;
  ages.reserve(records.size());
  for (auto i = records.begin(); i != records.end(); ++i) {
    const Record& r = i->second;
    if (!busy(r)) ages.emplace_back(std::max({r.last_failure, r.last_asked, r.last_named}), i);
  }
  const std::size_t n = std::min(ages.size(), std::max<std::size_t>(1, limits_.max_records / 8));
  if (n == 0) return;
  const auto older = [](const Age& a, const Age& b) { return a.first < b.first; };
  std::nth_element(ages.begin(), ages.begin() + static_cast<std::ptrdiff_t>(n - 1), ages.end(), older);
  for (std::size_t k = 0; k < n; ++k) records.erase(ages[k].second);
}

// Trust past its time is dropped first; past max_records still, an eighth of it, the
// soonest to end (the sign-ins longest ago) first.
void SignInThrottle::trust(Trust& trust, const std::string& key, Clock::time_point now) {
  if (trust.size() >= limits_.max_records && !trust.count(key)) {
    std::erase_if(trust, [now](const auto& t) { return t.second <= now; });
    if (trust.size() >= limits_.max_records) {
      std::vector<Trust::iterator> ends;
      ends.reserve(trust.size());
      for (auto i = trust.begin(); i != trust.end(); ++i) ends.push_back(i);
      const std::size_t n = std::max<std::size_t>(1, limits_.max_records / 8);
      const auto sooner = [](Trust::iterator a, Trust::iterator b) { return a->second < b->second; };
      std::nth_element(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(n - 1), ends.end(), sooner);
      for (std::size_t k = 0; k < n; ++k) trust.erase(ends[k]);
    }
  }
  trust[key] = now + limits_.known_address_for;
}

std::string SignInThrottle::pairKey(const std::string& name, const Attempt& attempt) {
  return name + '\n' + (attempt.device.empty() ? "address " + attempt.address : "device " + attempt.device);
}

// The /48 of an IPv6 address as the server writes it ("<address>/64"); "" for IPv4, whose
// addresses are each their own.
std::string SignInThrottle::prefixOf(const std::string& address) {
  const std::size_t slash = address.rfind('/');
  if (slash == std::string::npos || address.compare(slash, std::string::npos, "/64") != 0) return {};
  unsigned char bytes[16];
  if (::inet_pton(AF_INET6, address.substr(0, slash).c_str(), bytes) != 1) return {};
  std::fill(bytes + 6, bytes + 16, 0);
  char text[INET6_ADDRSTRLEN];
  if (!::inet_ntop(AF_INET6, bytes, text, sizeof text)) return {};
  return std::string(text) + "/48";
}

// An address with no wrong password on record (for any name), nor its /48, which has no
// sign-in under way either (a burst from the /64s of one site counts as one guesser). A device
// is never clean: its sign-ins are its own.
bool SignInThrottle::clean(const std::string& name, const Attempt& attempt) const {
  if (!attempt.device.empty()) return false;
  const auto failed = [](const Records& records, const std::string& key, bool busy_too) {
    auto it = records.find(key);
    return it != records.end() && (it->second.failures > 0 || (busy_too && it->second.claims > 0));
  };
  if (failed(pairs_, pairKey(name, attempt), false) || failed(addresses_, attempt.address, false)) return false;
  const std::string prefix = prefixOf(attempt.address);
  return prefix.empty() || !failed(prefixes_, prefix, true);
}

// A device of the user's, an address the user signed in from, or an address any user signed in
// from (an office's: a clerk new to it is no stranger) while its own wrong passwords stay
// within its free ones. The name plays no part in the last, so it tells nothing of which names
// are users.
bool SignInThrottle::known(const std::string& name, const Attempt& attempt, Clock::time_point now) const {
  if (!attempt.device.empty()) return true;
  if (trusted(known_pairs_, pairKey(name, attempt), now)) return true;
  return trusted(known_addresses_, attempt.address, now) &&
         count(addresses_, attempt.address, &Record::failures) <= limits_.free_address_failures;
}

// A person's try rather than a guesser's retry: the address has not tried the name before
// (nor been sent away for it), and has no wrong password on record (FirstTry) or one, for
// whatever name (AfterSlip: the user who mistyped the name once), its /48 likewise. Counted
// from the checks, not the tries sent: a crowd's many unchecked tries rank it by the names it
// sent (standing), not as clean. A slip ranks after a clean first try, so the crowd's
// addresses with one guess checked, a new one each moment, keep no new browser waiting.
SignInThrottle::Rank SignInThrottle::firstTry(const std::string& name, const Attempt& attempt) const {
  if (!attempt.device.empty()) return Other;
  if (auto p = pairs_.find(pairKey(name, attempt)); p != pairs_.end() && (p->second.failures > 0 || p->second.asked))
    return Other;
  int failures = count(addresses_, attempt.address, &Record::failures);
  if (const std::string prefix = prefixOf(attempt.address); !prefix.empty()) {
    if (auto n = prefixes_.find(prefix); n != prefixes_.end()) {
      if (n->second.claims > 0) return Other;
      failures = std::max(failures, n->second.failures);
    }
  }
  return failures == 0 ? FirstTry : failures <= kSlips ? AfterSlip : Other;
}

SignInThrottle::Claim SignInThrottle::assess(const std::string& name, const Attempt& attempt, Clock::time_point now) {
  Claim c;
  const std::string pair = pairKey(name, attempt);
  const bool mine = known(name, attempt, now);
  Clock::duration slowed = waitFor(pairs_, pair, limits_.free_user_failures, now);
  if (attempt.device.empty()) {
    Clock::duration asAddress = waitFor(addresses_, attempt.address, limits_.free_address_failures, now);
    const std::string prefix = prefixOf(attempt.address);
    if (!prefix.empty()) asAddress = std::max(asAddress, waitFor(prefixes_, prefix, limits_.free_prefix_failures, now));
    if (asAddress > Clock::duration::zero() && trusted(known_pairs_, pair, now)) {
      // The user signed in from here: the address's slowing (others' wrong passwords there)
      // is passed, the name's budget bounding the guesses at the name meanwhile; spent, the
      // wait is the sooner of the two.
      Clock::duration budget = Clock::duration::zero();
      if (auto u = users_.find(name); u != users_.end())
        budget = budgetWait(u->second.budget, limits_.user_budget, limits_.user_budget_refill, now);
      if (budget == Clock::duration::zero()) c.draw = Draw::Budget;
      else slowed = std::max(slowed, std::min(asAddress, budget));
    } else {
      slowed = std::max(slowed, asAddress);
    }
  }
  if (mine) {
    c.rank = Known;
  } else {
    const bool fresh = clean(name, attempt);
    c.rank = firstTry(name, attempt);
    Clock::duration budget = Clock::duration::zero();
    c.draw = Draw::Budget;
    if (auto u = users_.find(name); u != users_.end()) {
      budget = budgetWait(u->second.budget, limits_.user_budget, limits_.user_budget_refill, now);
      if (budget > Clock::duration::zero() && fresh) {
        const Clock::duration more = budgetWait(u->second.fresh, limits_.fresh_budget, limits_.fresh_budget_refill, now);
        if (more == Clock::duration::zero()) c.draw = Draw::Fresh;
        budget = std::min(budget, more);
      }
    }
    if (budget > Clock::duration::zero()) {
      c.draw = Draw::None;
      // The budgets are taken by sign-ins not checked yet: a first try may take a place of theirs.
      auto line = lines_.find(name);
      c.displace = c.rank == FirstTry && line != lines_.end() &&
                   std::any_of(line->second.waiters.begin(), line->second.waiters.end(),
                               [](const Waiter& w) { return w.rank != Known; });
      if (!c.displace) slowed = std::max(slowed, budget);
    }
  }
  if (slowed > Clock::duration::zero()) c.refusal = Admission{Refusal::Slowed, slowed};
  else if (count(pairs_, pair, &Record::claims) >= limits_.checks_per_pair) c.refusal = Admission{Refusal::UserBusy, kBusyWait};
  return c;
}

void SignInThrottle::markAsked(const std::string& name, const Attempt& attempt, Clock::time_point now) {
  if (!attempt.device.empty()) return;
  Record& p = at(pairs_, pairKey(name, attempt), now);
  p.asked = true;
  p.last_asked = now;
}

void SignInThrottle::hold(const std::string& name, const Attempt& attempt, Draw draw, Clock::time_point now) {
  Record& p = at(pairs_, pairKey(name, attempt), now);
  ++p.claims;
  p.draw = draw;
  if (draw != Draw::None) {
    Record& u = at(users_, name, now);
    ++(draw == Draw::Fresh ? u.fresh : u.budget).claimed;
  }
  if (attempt.device.empty()) {
    ++at(addresses_, attempt.address, now).claims;
    const std::string prefix = prefixOf(attempt.address);
    if (!prefix.empty()) ++at(prefixes_, prefix, now).claims;
  }
}

void SignInThrottle::release(const std::string& name, const Attempt& attempt, Clock::time_point now) {
  Record& p = at(pairs_, pairKey(name, attempt), now);
  if (p.claims > 0) --p.claims;
  if (p.draw != Draw::None) {
    if (auto u = users_.find(name); u != users_.end()) {
      Budget& b = p.draw == Draw::Fresh ? u->second.fresh : u->second.budget;
      if (b.claimed > 0) --b.claimed;
    }
  }
  if (attempt.device.empty()) {
    if (auto a = addresses_.find(attempt.address); a != addresses_.end() && a->second.claims > 0) --a->second.claims;
    const std::string prefix = prefixOf(attempt.address);
    if (auto n = prefixes_.find(prefix); !prefix.empty() && n != prefixes_.end() && n->second.claims > 0)
      --n->second.claims;
  }
}

void SignInThrottle::run(const Attempt& attempt, Clock::time_point now) {
  ++at(addresses_, attempt.address, now).checking;
  ++running_;
}

void SignInThrottle::tell(Answers& answers) {
  for (auto& [turn, admission] : answers)
    if (turn) turn(admission);
  answers.clear();
}

void SignInThrottle::drop(std::map<std::string, Line>::iterator line, std::list<Waiter>::iterator w, Admission why,
                          Answers& answers) {
  answers.emplace_back(std::move(w->turn), why);
  release(w->name, w->attempt, w->now);
  if (w->rank != Known) markAsked(w->name, w->attempt, w->now);
  if (w->attempt.device.empty()) {
    if (auto a = addresses_.find(w->attempt.address); a != addresses_.end() && a->second.waiting > 0) --a->second.waiting;
    const std::string prefix = prefixOf(w->attempt.address);
    if (auto n = prefixes_.find(prefix); !prefix.empty() && n != prefixes_.end() && n->second.waiting > 0)
      --n->second.waiting;
  }
  line->second.waiters.erase(w);
  --waiting_;
}

void SignInThrottle::expire(Answers& answers) {
  const auto real = Clock::now();
  for (auto it = lines_.begin(); it != lines_.end();) {
    auto& waiters = it->second.waiters;
    for (auto w = waiters.begin(); w != waiters.end();) {
      auto next = std::next(w);
      if (w->deadline <= real) drop(it, w, Admission{Refusal::Busy, kBusyWait}, answers);
      w = next;
    }
    it = waiters.empty() ? lines_.erase(it) : std::next(it);
  }
}

// A first try finds the name's budgets taken: the worst of the name's waiting sign-ins that
// is not known gives its place up (told the server is busy), and the draw it held is the
// newcomer's.
bool SignInThrottle::displaceFor(const std::string& name, Draw& draw, Answers& answers) {
  auto line = lines_.find(name);
  if (line == lines_.end()) return false;
  auto& waiters = line->second.waiters;
  auto victim = waiters.end();
  Standing bottom{};
  for (auto w = waiters.begin(); w != waiters.end(); ++w) {
    if (w->rank == Known) continue;
    auto p = pairs_.find(pairKey(w->name, w->attempt));
    if (p == pairs_.end() || p->second.draw == Draw::None) continue;
    if (const Standing s = standing(*w); victim == waiters.end() || s > bottom) victim = w, bottom = s;
  }
  if (victim == waiters.end()) return false;
  draw = pairs_.find(pairKey(victim->name, victim->attempt))->second.draw;
  drop(line, victim, Admission{Refusal::Busy, kBusyWait}, answers);
  if (waiters.empty()) lines_.erase(line);
  return true;
}

// The lines are full in all: the newcomer takes the place of the worst waiting of all when that
// one yields to it (a crowd sending many names does), else of the worst waiting in the
// longest line when that is its own and the newcomer goes before it, or of the same class in
// a line longer than its own by two, so a crowd guessing one name keeps no other name out.
// False when it may not.
bool SignInThrottle::makeRoom(const Waiter& newcomer, Answers& answers) {
  const Standing mine = standing(newcomer);
  auto longest = lines_.end(), worstLine = lines_.end();
  std::list<Waiter>::iterator longestWorst, worst;
  Standing bottom{};
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    const auto w = worstOf(it->second);
    if (const Standing s = standing(*w); worstLine == lines_.end() || s > bottom) worstLine = it, worst = w, bottom = s;
    if (longest == lines_.end() || it->second.waiters.size() > longest->second.waiters.size()) longest = it, longestWorst = w;
  }
  if (worstLine == lines_.end()) return false;
  auto line = worstLine;
  auto victim = worst;
  if (!yields(bottom, mine)) {
    auto own = lines_.find(newcomer.name);
    const std::size_t size = own == lines_.end() ? 0 : own->second.waiters.size();
    const Standing last = standing(*longestWorst);
    const bool lower = longest == own && mine < last;
    const bool longer = sameClass(last, mine) && longest != own && longest->second.waiters.size() > size + 1;
    if (!lower && !longer) return false;
    line = longest;
    victim = longestWorst;
  }
  drop(line, victim, Admission{Refusal::Busy, kBusyWait}, answers);
  if (line->second.waiters.empty()) lines_.erase(line);
  return true;
}

// A check place for a sign-in of this standing: a retry, a guess from an address with wrong
// passwords on record, or any sign-in of an address that sent many names of late, never takes
// the last one, which stays for a known browser or a person's first try (a new browser of the
// user waits for no guess's check to end, whether the crowd's tries were checked or not).
bool SignInThrottle::placeFor(const Standing& s) const {
  const bool guess = std::get<2>(s) == Other || std::get<1>(s) > 0;
  const std::size_t kept = guess && limits_.checks_at_once > 1 ? 1 : 0;
  return static_cast<std::size_t>(running_) + kept < limits_.checks_at_once;
}

void SignInThrottle::serveLines(Answers& answers) {
  while (static_cast<std::size_t>(running_) < limits_.checks_at_once && !lines_.empty()) {
    // A known browser's sign-in first, then the class (a first try of an address that sent
    // few names first), among those whose best has a check place of its address's own free.
    // Then a name not served in the last few turns before one that was, so a crowd at one
    // name keeps no other name waiting; then first tries newest first whatever their name (a
    // crowd's burst came before the user's new browser, and a crowd making names up makes a
    // new line with each: a line's age must not put them first), the rest by the name whose
    // turn is the longest ago, then as they came.
    auto pick = lines_.end();
    std::list<Waiter>::iterator picked;
    std::tuple<int, int, int, bool, std::uint64_t, std::int64_t> top{};
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
      const auto best = bestOf(it->second);
      const Attempt& first = best->attempt;
      if (first.device.empty() && count(addresses_, first.address, &Record::checking) >= limits_.checks_per_address)
        continue;
      const Standing s = standing(*best);
      if (!placeFor(s)) continue;
      const auto [known, names, rank, order] = s;
      const std::uint64_t turn = it->second.last_served;
      const bool recent = turn > 0 && served_ - turn <= limits_.checks_at_once;
      const auto key = std::tuple(known, names, rank, recent, rank == Other ? turn : 0, order);
      if (pick == lines_.end() || key < top) pick = it, picked = best, top = key;
    }
    if (pick == lines_.end()) return;
    Waiter w = std::move(*picked);
    pick->second.waiters.erase(picked);
    --waiting_;
    if (w.attempt.device.empty()) {
      if (auto a = addresses_.find(w.attempt.address); a != addresses_.end() && a->second.waiting > 0) --a->second.waiting;
      const std::string prefix = prefixOf(w.attempt.address);
      if (auto n = prefixes_.find(prefix); !prefix.empty() && n != prefixes_.end() && n->second.waiting > 0)
        --n->second.waiting;
    }
    run(w.attempt, w.now);
    pick->second.last_served = ++served_;
    answers.emplace_back(std::move(w.turn), Admission{});
    if (pick->second.waiters.empty()) lines_.erase(pick);
  }
}

std::optional<SignInThrottle::Admission> SignInThrottle::admit(const Attempt& attempt, Clock::time_point now,
                                                               Turn turn) {
  const std::string name = foldCase(attempt.user);
  Answers answers;
  std::optional<Admission> result;
  {
    std::lock_guard lock(mutex_);
    latest_ = std::max(latest_, now);
    expire(answers);
    forgetStale(name, attempt, now);
    Claim c = assess(name, attempt, now);
    countName(name, attempt, now);
    if (c.refusal) {
      result = c.refusal;
    } else if (c.displace && !displaceFor(name, c.draw, answers)) {
      result = Admission{Refusal::Slowed, kBusyWait};
    } else {
      hold(name, attempt, c.draw, now);
      const bool ownPlace = !attempt.device.empty() ||
                            count(addresses_, attempt.address, &Record::checking) < limits_.checks_per_address;
      const std::string prefix = attempt.device.empty() ? prefixOf(attempt.address) : std::string();
      Waiter w{next_ticket_++, attempt, name, prefix, c.rank, now, Clock::now() + limits_.queue_wait, std::move(turn)};
      if (waiting_ == 0 && placeFor(standing(w)) && ownPlace) {
        run(attempt, now);
        result = Admission{};
      } else if (closed_ || limits_.queue_wait <= Clock::duration::zero() ||
                 (attempt.device.empty() &&
                  (static_cast<std::size_t>(count(addresses_, attempt.address, &Record::waiting)) >= limits_.max_waiting_per_address ||
                   (!prefix.empty() &&
                    static_cast<std::size_t>(count(prefixes_, prefix, &Record::waiting)) >= limits_.max_waiting_per_address))) ||
                 (waiting_ >= limits_.max_waiting && !makeRoom(w, answers))) {
        // Only the checks of others stand in the way, and the line has no room.
        release(name, attempt, now);
        result = Admission{Refusal::Busy, kBusyWait};
      } else {
        if (attempt.device.empty()) {
          ++at(addresses_, attempt.address, now).waiting;
          if (!prefix.empty()) ++at(prefixes_, prefix, now).waiting;
        }
        const Clock::time_point deadline = w.deadline;
        lines_[name].waiters.push_back(std::move(w));
        ++waiting_;
        if (!timer_.joinable()) {
          try {
            timer_ = std::thread([this] { timerLoop(); });
          } catch (const std::system_error&) {
            // No thread to be had now: the next sign-in, check or forgetOld ends the waits.
          }
        }
        if (deadline < timer_until_) timer_cv_.notify_one();
        serveLines(answers);
      }
    }
    // Sent away for the name's budgets or a full line: its next try is no first try.
    if (result && result->refusal != Refusal::None && result->refusal != Refusal::UserBusy && c.rank != Known)
      markAsked(name, attempt, now);
  }
  tell(answers);
  return result;
}

SignInThrottle::Clock::duration SignInThrottle::begin(const Attempt& attempt, Clock::time_point now, bool* busy) {
  const std::string name = foldCase(attempt.user);
  Answers answers;
  Clock::duration wait = Clock::duration::zero();
  {
    std::lock_guard lock(mutex_);
    latest_ = std::max(latest_, now);
    expire(answers);
    forgetStale(name, attempt, now);
    const Claim c = assess(name, attempt, now);
    countName(name, attempt, now);
    if (c.refusal && c.refusal->refusal == Refusal::Slowed && c.rank != Known) markAsked(name, attempt, now);
    const Standing s{c.rank == Known ? 0 : 1, c.rank == Known ? 0 : manyNames(attempt, prefixOf(attempt.address)), c.rank, 0};
    const bool placeFree = waiting_ == 0 && placeFor(s) &&
                           (!attempt.device.empty() ||
                            count(addresses_, attempt.address, &Record::checking) < limits_.checks_per_address);
    if (busy) *busy = c.refusal ? c.refusal->refusal == Refusal::UserBusy : true;
    if (c.refusal) {
      wait = c.refusal->wait;
    } else if (c.displace || !placeFree) {
      wait = kBusyWait;
    } else {
      if (busy) *busy = false;
      hold(name, attempt, c.draw, now);
      run(attempt, now);
    }
  }
  tell(answers);
  return wait;
}

void SignInThrottle::finish(const Attempt& attempt, Outcome outcome, Clock::time_point now) {
  const std::string name = foldCase(attempt.user);
  const std::string pair = pairKey(name, attempt);
  Answers answers;
  {
    std::lock_guard lock(mutex_);
    latest_ = std::max(latest_, now);
    Record& p = at(pairs_, pair, now);
    Record& a = at(addresses_, attempt.address, now);
    const std::string prefix = attempt.device.empty() ? prefixOf(attempt.address) : std::string();
    Record* net = prefix.empty() ? nullptr : &at(prefixes_, prefix, now);
    const Draw draw = p.draw;
    release(name, attempt, now);
    p.draw = Draw::None;
    if (a.checking > 0) --a.checking;
    if (running_ > 0) --running_;
    if (outcome == Outcome::Failed) {
      ++p.failures;
      p.last_failure = now;
      if (attempt.device.empty()) {
        for (Record* r : {&a, net})
          if (r) {
            ++r->failures;
            r->last_failure = now;
          }
      }
      if (draw != Draw::None) {
        Record& u = at(users_, name, now);
        u.last_failure = now;
        const bool charged = draw == Draw::Fresh
                                 ? charge(u.fresh, limits_.fresh_budget, limits_.fresh_budget_refill, now)
                                 : charge(u.budget, limits_.user_budget, limits_.user_budget_refill, now);
        // Past the name's budget the guesser pays: its own slowing for the name starts now.
        if (draw == Draw::Fresh || !charged) p.failures = std::max(p.failures, limits_.free_user_failures + 1);
      }
    }
    if (outcome == Outcome::Succeeded) {
      p.failures = 0;
      // The address is known for the name, and for every name (see known).
      if (attempt.device.empty()) {
        trust(known_pairs_, pair, now);
        trust(known_addresses_, attempt.address, now);
      }
    }
    // A record that holds nothing is dropped, so good sign-ins leave no trace but the trust.
    auto tidy = [this, now](Records& records, const std::string& key) {
      auto it = records.find(key);
      if (it != records.end() && it->second.failures == 0 && !busy(it->second) && it->second.budget.spent == 0 &&
          it->second.fresh.spent == 0 && !it->second.asked && namesLeft(it->second.names, now) == 0)
        records.erase(it);
    };
    tidy(users_, name);
    tidy(addresses_, attempt.address);
    if (!prefix.empty()) tidy(prefixes_, prefix);
    tidy(pairs_, pair);
    expire(answers);
    serveLines(answers);
  }
  tell(answers);
}

std::size_t SignInThrottle::waiting(const std::string& address) {
  std::lock_guard lock(mutex_);
  if (address.empty()) return waiting_;
  auto it = addresses_.find(address);
  return it == addresses_.end() ? 0 : static_cast<std::size_t>(it->second.waiting);
}

bool SignInThrottle::stale(const Record& r, Clock::time_point now) const {
  return !busy(r) && now - std::max({r.last_failure, r.last_asked, r.last_named}) >= limits_.forget_after;
}

void SignInThrottle::sweepOld(Records& records, Clock::time_point now) {
  for (auto it = records.begin(); it != records.end();) it = stale(it->second, now) ? records.erase(it) : std::next(it);
}

void SignInThrottle::forgetStale(const std::string& name, const Attempt& attempt, Clock::time_point now) {
  const auto drop = [this, now](Records& records, const std::string& key) {
    if (auto it = records.find(key); it != records.end() && stale(it->second, now)) records.erase(it);
  };
  drop(users_, name);
  drop(pairs_, pairKey(name, attempt));
  if (attempt.device.empty()) {
    drop(addresses_, attempt.address);
    if (const std::string prefix = prefixOf(attempt.address); !prefix.empty()) drop(prefixes_, prefix);
  }
}

void SignInThrottle::forgetOld(Clock::time_point now) {
  std::lock_guard ending(expiring_);
  Answers answers;
  {
    std::lock_guard lock(mutex_);
    latest_ = std::max(latest_, now);
    sweepOld(users_, now);
    sweepOld(addresses_, now);
    sweepOld(prefixes_, now);
    sweepOld(pairs_, now);
    for (Trust* t : {&known_addresses_, &known_pairs_})
      std::erase_if(*t, [now](const auto& k) { return k.second <= now; });
    expire(answers);
    serveLines(answers);
  }
  tell(answers);
}

void SignInThrottle::clearUser(const std::string& user) {
  const std::string name = foldCase(user);
  std::lock_guard lock(mutex_);
  // Sign-ins under way keep their records, to be counted out when they finish; the addresses
  // the user signed in from stay known.
  auto forget = [](Records& records, Records::iterator it) {
    Record& r = it->second;
    r.failures = 0;
    r.budget.spent = r.fresh.spent = 0;
    r.asked = false;
    if (!busy(r)) return records.erase(it);
    return std::next(it);
  };
  if (auto u = users_.find(name); u != users_.end()) forget(users_, u);
  const std::string mine = name + '\n';
  for (auto it = pairs_.lower_bound(mine); it != pairs_.end() && it->first.compare(0, mine.size(), mine) == 0;)
    it = forget(pairs_, it);
}

void SignInThrottle::dropWaiting() {
  Answers answers;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (auto line = lines_.begin(); line != lines_.end(); ++line)
      while (!line->second.waiters.empty())
        drop(line, line->second.waiters.begin(), Admission{Refusal::Busy, kBusyWait}, answers);
    lines_.clear();
  }
  timer_cv_.notify_all();
  // Whatever the timer was telling is told before this returns.
  if (timer_.joinable() && timer_.get_id() != std::this_thread::get_id()) timer_.join();
  tell(answers);
}

void SignInThrottle::timerLoop() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        if (closed_) return;
        // Each line is in the order it came, so its first waiter's deadline is its earliest.
        Clock::time_point next = Clock::time_point::max();
        for (const auto& [name, line] : lines_) next = std::min(next, line.waiters.front().deadline);
        timer_until_ = next;
        if (next <= Clock::now()) break;
        if (next == Clock::time_point::max()) timer_cv_.wait(lock);
        else timer_cv_.wait_until(lock, next);
      }
      timer_until_ = Clock::time_point::max();
    }
    // Taken in the order forgetOld takes them; a wait that ends is told before it returns.
    std::lock_guard ending(expiring_);
    Answers answers;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      expire(answers);
    }
    tell(answers);
  }
}

}  // namespace crv::web
