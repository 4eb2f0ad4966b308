#include "platform/web/throttle.h"

#include <algorithm>

namespace crv::web {

namespace {

std::string foldCase(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// What a refused attempt is told when it only collided with a check still running.
constexpr std::chrono::seconds kBusyWait{1};

}  // namespace

SignInThrottle::SignInThrottle(SignInLimits limits) : limits_(limits) {}

SignInThrottle::Clock::duration SignInThrottle::waitFor(const Records& records, const std::string& key, int free,
                                                        Clock::time_point now, Clock::duration cap) const {
  auto it = records.find(key);
  if (it == records.end()) return Clock::duration::zero();
  const Record& r = it->second;
  auto until = r.last_failure + std::min(delayAfter(r.failures, free, limits_), cap);
  return until > now ? until - now : Clock::duration::zero();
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
        if (i->second.checking == 0 && (oldest == records.end() || i->second.last_failure < oldest->second.last_failure))
          oldest = i;
      if (oldest != records.end()) records.erase(oldest);
    }
  }
  return records.emplace(key, Record{}).first->second;
}

std::string SignInThrottle::pairKey(const std::string& name, const std::string& address) {
  return name + '\n' + address;
}

std::optional<SignInThrottle::Admission> SignInThrottle::tryNow(const std::string& name, const std::string& address,
                                                               Clock::time_point now) {
  const std::string pair = pairKey(name, address);
  const Clock::duration slowed =
      std::max({waitFor(users_, name, limits_.free_user_failures, now, limits_.max_user_delay),
                waitFor(pairs_, pair, limits_.free_user_failures, now, limits_.max_delay),
                waitFor(addresses_, address, limits_.free_address_failures, now, limits_.max_delay)});
  if (slowed > Clock::duration::zero()) return Admission{Refusal::Slowed, slowed};
  if (running(users_, name) >= limits_.checks_per_user) return Admission{Refusal::UserBusy, kBusyWait};
  if (running(addresses_, address) >= limits_.checks_per_address) return std::nullopt;
  return Admission{};
}

void SignInThrottle::take(const std::string& name, const std::string& address, Clock::time_point now) {
  ++at(users_, name, now).checking;
  ++at(addresses_, address, now).checking;
  ++at(pairs_, pairKey(name, address), now).checking;
}

SignInThrottle::Clock::duration SignInThrottle::begin(const std::string& user, const std::string& address,
                                                      Clock::time_point now, bool* busy) {
  const std::string name = foldCase(user);
  std::lock_guard lock(mutex_);
  auto answer = tryNow(name, address, now);
  if (answer && answer->refusal == Refusal::None && queues_.count(address)) answer.reset();
  if (busy) *busy = !answer || answer->refusal == Refusal::UserBusy;
  if (!answer) return kBusyWait;
  if (answer->refusal == Refusal::None) take(name, address, now);
  return answer->wait;
}

SignInThrottle::Admission SignInThrottle::admit(const std::string& user, const std::string& address,
                                                Clock::time_point now) {
  const std::string name = foldCase(user);
  std::unique_lock lock(mutex_);
  auto answer = tryNow(name, address, now);
  if (answer && answer->refusal != Refusal::None) return *answer;
  if (answer && !queues_.count(address)) {
    take(name, address, now);
    return *answer;
  }
  // Only the address's checks, or sign-ins that came first, stand in the way: wait in line.
  auto& line = queues_[address];
  if (line.size() >= limits_.max_waiting_per_address || limits_.address_queue_wait <= Clock::duration::zero()) {
    if (line.empty()) queues_.erase(address);
    return Admission{Refusal::AddressBusy, kBusyWait};
  }
  const std::uint64_t ticket = next_ticket_++;
  line.push_back(ticket);
  const auto deadline = std::chrono::steady_clock::now() + limits_.address_queue_wait;
  Admission result{Refusal::AddressBusy, kBusyWait};
  for (;;) {
    if (line.front() == ticket) {
      auto again = tryNow(name, address, now);
      if (again) {
        result = *again;
        break;
      }
    }
    if (turn_.wait_until(lock, deadline) == std::cv_status::timeout && std::chrono::steady_clock::now() >= deadline) {
      if (line.front() == ticket) {
        if (auto again = tryNow(name, address, now)) result = *again;
      }
      break;
    }
  }
  line.erase(std::find(line.begin(), line.end(), ticket));
  if (line.empty()) queues_.erase(address);
  if (result.refusal == Refusal::None) take(name, address, now);
  // The next in line (or one that gave up) may now go.
  turn_.notify_all();
  return result;
}

void SignInThrottle::finish(const std::string& user, const std::string& address, Outcome outcome,
                            Clock::time_point now) {
  const std::string name = foldCase(user);
  const std::string pair = pairKey(name, address);
  std::lock_guard lock(mutex_);
  for (auto* r : {&at(users_, name, now), &at(addresses_, address, now), &at(pairs_, pair, now)}) {
    if (r->checking > 0) --r->checking;
    if (outcome == Outcome::Failed) {
      ++r->failures;
      r->last_failure = now;
    }
  }
  // A record that holds nothing is dropped, so good sign-ins leave no trace.
  auto tidy = [](Records& records, const std::string& key) {
    auto it = records.find(key);
    if (it != records.end() && it->second.failures == 0 && it->second.checking == 0) records.erase(it);
  };
  if (outcome == Outcome::Succeeded) {
    users_[name].failures = 0;
    pairs_[pair].failures = 0;
  }
  tidy(users_, name);
  tidy(addresses_, address);
  tidy(pairs_, pair);
  turn_.notify_all();
}

std::size_t SignInThrottle::waiting(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto it = queues_.find(address);
  return it == queues_.end() ? 0 : it->second.size();
}

void SignInThrottle::sweepOld(Records& records, Clock::time_point now) {
  for (auto it = records.begin(); it != records.end();)
    it = it->second.checking == 0 && now - it->second.last_failure >= limits_.forget_after ? records.erase(it)
                                                                                           : std::next(it);
}

void SignInThrottle::forgetOld(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  sweepOld(users_, now);
  sweepOld(addresses_, now);
  sweepOld(pairs_, now);
}

}  // namespace crv::web
