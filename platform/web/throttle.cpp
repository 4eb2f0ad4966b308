#include "platform/web/throttle.h"

#include <arpa/inet.h>

#include <algorithm>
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

SignInThrottle::Clock::duration SignInThrottle::waitFor(const Records& records, const std::string& key, int free,
                                                        Clock::time_point now) const {
  auto it = records.find(key);
  if (it == records.end()) return Clock::duration::zero();
  const Record& r = it->second;
  auto until = r.last_failure + delayAfter(r.failures, free, limits_);
  return until > now ? until - now : Clock::duration::zero();
}

// A budget refills one failure every `refill`; checks under way count as spent, so a burst
// from many addresses at once cannot overdraw it. Never more than one refill away: what is
// spent never passes the budget.
SignInThrottle::Clock::duration SignInThrottle::budgetWait(Budget& b, int size, Clock::duration refill,
                                                           Clock::time_point now) {
  if (b.spent > 0 && refill > Clock::duration::zero() && now > b.since) {
    const auto refilled = static_cast<int>(std::min<long long>((now - b.since) / refill, b.spent));
    b.spent -= refilled;
    b.since += refill * refilled;
  }
  if (b.spent + b.checking < size) return Clock::duration::zero();
  if (b.spent == 0) return kBusyWait;  // spent by checks under way only
  const auto until = b.since + refill;
  return until > now ? until - now : kBusyWait;
}

bool SignInThrottle::charge(Budget& b, int size, Clock::duration refill, Clock::time_point now) {
  budgetWait(b, size, refill, now);  // refills what time has given back
  if (b.spent >= size) return false;
  if (b.spent == 0) b.since = now;
  ++b.spent;
  return true;
}

int SignInThrottle::running(const Records& records, const std::string& key) {
  auto it = records.find(key);
  return it == records.end() ? 0 : it->second.checking;
}

SignInThrottle::Record& SignInThrottle::at(Records& records, const std::string& key, Clock::time_point now) {
  auto it = records.find(key);
  if (it != records.end()) return it->second;
  if (records.size() >= limits_.max_records) {
    sweepOld(records, now);
    if (records.size() >= limits_.max_records) {
      auto oldest = records.end();
      for (auto i = records.begin(); i != records.end(); ++i)
        if (!busy(i->second) && (oldest == records.end() || i->second.last_failure < oldest->second.last_failure))
          oldest = i;
      if (oldest != records.end()) records.erase(oldest);
    }
  }
  return records.emplace(key, Record{}).first->second;
}

std::string SignInThrottle::pairKey(const std::string& name, const Attempt& attempt) {
  return name + '\n' + (attempt.device.empty() ? "address " + attempt.address : "device " + attempt.device);
}

std::string SignInThrottle::lineKey(const Attempt& attempt) {
  return attempt.device.empty() ? "a " + attempt.address : "d " + attempt.device;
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

// An address with no wrong password on record (for any name), nor its /48, which has no check
// under way either (a burst from the /64s of one site counts as one guesser). A device is never
// clean: its sign-ins are its own.
bool SignInThrottle::clean(const std::string& name, const Attempt& attempt) const {
  if (!attempt.device.empty()) return false;
  const auto failed = [](const Records& records, const std::string& key, bool busy_too) {
    auto it = records.find(key);
    return it != records.end() && (it->second.failures > 0 || (busy_too && it->second.checking > 0));
  };
  if (failed(pairs_, pairKey(name, attempt), false) || failed(addresses_, attempt.address, false)) return false;
  const std::string prefix = prefixOf(attempt.address);
  return prefix.empty() || !failed(prefixes_, prefix, true);
}

std::optional<SignInThrottle::Admission> SignInThrottle::tryNow(const std::string& name, const Attempt& attempt,
                                                               Clock::time_point now) {
  const std::string pair = pairKey(name, attempt);
  Clock::duration slowed = waitFor(pairs_, pair, limits_.free_user_failures, now);
  if (attempt.device.empty()) {
    slowed = std::max(slowed, waitFor(addresses_, attempt.address, limits_.free_address_failures, now));
    const std::string prefix = prefixOf(attempt.address);
    if (!prefix.empty()) slowed = std::max(slowed, waitFor(prefixes_, prefix, limits_.free_prefix_failures, now));
    auto u = users_.find(name);
    if (u != users_.end()) {
      Clock::duration budget = budgetWait(u->second.budget, limits_.user_budget, limits_.user_budget_refill, now);
      if (budget > Clock::duration::zero() && clean(name, attempt))
        budget = std::min(budget, budgetWait(u->second.fresh, limits_.fresh_budget, limits_.fresh_budget_refill, now));
      slowed = std::max(slowed, budget);
    }
  }
  if (slowed > Clock::duration::zero()) return Admission{Refusal::Slowed, slowed};
  if (running(pairs_, pair) >= limits_.checks_per_pair) return Admission{Refusal::UserBusy, kBusyWait};
  if (static_cast<std::size_t>(running_) >= limits_.checks_at_once) return std::nullopt;
  if (attempt.device.empty() && running(addresses_, attempt.address) >= limits_.checks_per_address) return std::nullopt;
  return Admission{};
}

void SignInThrottle::take(const std::string& name, const Attempt& attempt, Clock::time_point now) {
  Record& p = at(pairs_, pairKey(name, attempt), now);
  if (attempt.device.empty()) {
    // Admitted past the name's budget: on its fresh one.
    Record& u = at(users_, name, now);
    p.past_budget = budgetWait(u.budget, limits_.user_budget, limits_.user_budget_refill, now) > Clock::duration::zero();
    ++(p.past_budget ? u.fresh : u.budget).checking;
    const std::string prefix = prefixOf(attempt.address);
    if (!prefix.empty()) ++at(prefixes_, prefix, now).checking;
  }
  ++at(addresses_, attempt.address, now).checking;
  ++p.checking;
  ++running_;
}

void SignInThrottle::tell(Answers& answers) {
  for (auto& [turn, admission] : answers)
    if (turn) turn(admission);
  answers.clear();
}

void SignInThrottle::expire(Answers& answers) {
  const auto real = Clock::now();
  for (auto it = lines_.begin(); it != lines_.end();) {
    auto& waiters = it->second.waiters;
    for (auto w = waiters.begin(); w != waiters.end();) {
      if (w->deadline > real) {
        ++w;
        continue;
      }
      answers.emplace_back(std::move(w->turn), Admission{Refusal::Busy, kBusyWait});
      w = waiters.erase(w);
      --waiting_;
    }
    it = waiters.empty() ? lines_.erase(it) : std::next(it);
  }
}

// The lines are full in all: an address with fewer waiting than the longest line takes the
// place of that line's last (told the server is busy), so a few addresses filling the lines
// keep no other address out. False when no line is longer than `mine` and one more.
bool SignInThrottle::makeRoom(std::size_t mine, Answers& answers) {
  auto longest = lines_.end();
  for (auto it = lines_.begin(); it != lines_.end(); ++it)
    if (it->first[0] != 'd' && (longest == lines_.end() || it->second.waiters.size() > longest->second.waiters.size()))
      longest = it;
  if (longest == lines_.end() || longest->second.waiters.size() <= mine + 1) return false;
  answers.emplace_back(std::move(longest->second.waiters.back().turn), Admission{Refusal::Busy, kBusyWait});
  longest->second.waiters.pop_back();
  --waiting_;
  return true;
}

void SignInThrottle::serveLines(Answers& answers) {
  while (static_cast<std::size_t>(running_) < limits_.checks_at_once && !lines_.empty()) {
    // A device's sign-in first; then the address whose turn is the longest ago, among those
    // with a check place of their own free.
    auto pick = lines_.end();
    auto rank = [](const auto& it) {
      return std::tuple(it->first[0] != 'd', it->second.last_served, it->second.waiters.front().ticket);
    };
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
      const Attempt& front = it->second.waiters.front().attempt;
      if (front.device.empty() && running(addresses_, front.address) >= limits_.checks_per_address) continue;
      if (pick == lines_.end() || rank(it) < rank(pick)) pick = it;
    }
    if (pick == lines_.end()) return;
    Waiter w = std::move(pick->second.waiters.front());
    pick->second.waiters.pop_front();
    --waiting_;
    const auto answer = tryNow(w.name, w.attempt, w.now);
    if (answer && answer->refusal == Refusal::None) {
      take(w.name, w.attempt, w.now);
      pick->second.last_served = ++served_;
    }
    answers.emplace_back(std::move(w.turn), answer.value_or(Admission{Refusal::Busy, kBusyWait}));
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
    expire(answers);
    const std::string key = lineKey(attempt);
    auto answer = tryNow(name, attempt, now);
    auto line = lines_.find(key);
    if (answer && (answer->refusal != Refusal::None || line == lines_.end())) {
      if (answer->refusal == Refusal::None) take(name, attempt, now);
      result = answer;
    } else if ((line != lines_.end() && line->second.waiters.size() >= limits_.max_waiting_per_address) ||
               (attempt.device.empty() && waiting_ >= limits_.max_waiting &&
                !makeRoom(line == lines_.end() ? 0 : line->second.waiters.size(), answers)) ||
               limits_.queue_wait <= Clock::duration::zero()) {
      // Only the checks of others stand in the way, and the line has no room.
      result = Admission{Refusal::Busy, kBusyWait};
    } else {
      Line& l = lines_[key];
      l.waiters.push_back(Waiter{next_ticket_++, attempt, name, now, Clock::now() + limits_.queue_wait, std::move(turn)});
      ++waiting_;
      serveLines(answers);
    }
  }
  tell(answers);
  return result;
}

SignInThrottle::Clock::duration SignInThrottle::begin(const Attempt& attempt, Clock::time_point now, bool* busy) {
  const std::string name = foldCase(attempt.user);
  Answers answers;
  Clock::duration wait;
  {
    std::lock_guard lock(mutex_);
    expire(answers);
    auto answer = tryNow(name, attempt, now);
    if (answer && answer->refusal == Refusal::None && lines_.count(lineKey(attempt))) answer.reset();
    if (busy) *busy = !answer || answer->refusal == Refusal::UserBusy;
    if (answer && answer->refusal == Refusal::None) take(name, attempt, now);
    wait = answer ? answer->wait : Clock::duration(kBusyWait);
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
    Record& p = at(pairs_, pair, now);
    Record& a = at(addresses_, attempt.address, now);
    const std::string prefix = attempt.device.empty() ? prefixOf(attempt.address) : std::string();
    Record* net = prefix.empty() ? nullptr : &at(prefixes_, prefix, now);
    if (p.checking > 0) --p.checking;
    if (a.checking > 0) --a.checking;
    if (net && net->checking > 0) --net->checking;
    if (running_ > 0) --running_;
    const bool past_budget = p.past_budget;
    p.past_budget = false;
    if (attempt.device.empty()) {
      auto u = users_.find(name);
      if (u != users_.end()) {
        Budget& b = past_budget ? u->second.fresh : u->second.budget;
        if (b.checking > 0) --b.checking;
      }
    }
    if (outcome == Outcome::Failed) {
      ++p.failures;
      p.last_failure = now;
      if (attempt.device.empty()) {
        for (Record* r : {&a, net})
          if (r) {
            ++r->failures;
            r->last_failure = now;
          }
        Record& u = at(users_, name, now);
        u.last_failure = now;
        const bool charged = past_budget
                                 ? charge(u.fresh, limits_.fresh_budget, limits_.fresh_budget_refill, now)
                                 : charge(u.budget, limits_.user_budget, limits_.user_budget_refill, now);
        // Past the name's budget the guesser pays: its own slowing for the name starts now.
        if (past_budget || !charged) p.failures = std::max(p.failures, limits_.free_user_failures + 1);
      }
    }
    if (outcome == Outcome::Succeeded) p.failures = 0;
    // A record that holds nothing is dropped, so good sign-ins leave no trace.
    auto tidy = [](Records& records, const std::string& key) {
      auto it = records.find(key);
      if (it != records.end() && it->second.failures == 0 && !busy(it->second) && it->second.budget.spent == 0 &&
          it->second.fresh.spent == 0)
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
  auto it = lines_.find(lineKey(Attempt{"", address, ""}));
  return it == lines_.end() ? 0 : it->second.waiters.size();
}

void SignInThrottle::sweepOld(Records& records, Clock::time_point now) {
  for (auto it = records.begin(); it != records.end();)
    it = !busy(it->second) && now - it->second.last_failure >= limits_.forget_after ? records.erase(it) : std::next(it);
}

void SignInThrottle::forgetOld(Clock::time_point now) {
  Answers answers;
  {
    std::lock_guard lock(mutex_);
    sweepOld(users_, now);
    sweepOld(addresses_, now);
    sweepOld(prefixes_, now);
    sweepOld(pairs_, now);
    expire(answers);
    serveLines(answers);
  }
  tell(answers);
}

void SignInThrottle::clearUser(const std::string& user) {
  const std::string name = foldCase(user);
  std::lock_guard lock(mutex_);
  // Checks under way keep their records, to be counted out when they finish.
  auto forget = [](Records& records, Records::iterator it) {
    Record& r = it->second;
    if (!busy(r)) return records.erase(it);
    r.failures = 0;
    r.budget.spent = r.fresh.spent = 0;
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
    for (auto& [key, line] : lines_)
      for (auto& w : line.waiters) answers.emplace_back(std::move(w.turn), Admission{Refusal::Busy, kBusyWait});
    lines_.clear();
    waiting_ = 0;
  }
  tell(answers);
}

}  // namespace crv::web
