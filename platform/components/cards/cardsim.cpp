/*
 * Keeps a simulated card processor's state in a JSON file and supplies the helpers that work on
 * it: queued outcomes, references, card digests, money text and the journal. StateFile takes an
 * exclusive lock for each read or update, so processes sharing the folder take turns.
 * takeQueuedOutcome, nextReference and cardDigest change only the JSON object they are given; the
 * change lasts only when that object is the one StateFile::update passes to its callback.
 */
#include "platform/components/cards/cardsim.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/components/crypto/cardcipher.h"

namespace crv::cards::sim {

namespace {

// An exclusive lock on a file, held across processes for the object's life.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file) {
    // O_CLOEXEC keeps a program started from this process from inheriting the descriptor, and the
    // lock with it.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("The card processor's state cannot be locked: " + file.string());
    while (::flock(fd_, LOCK_EX) != 0) {
      // A signal can interrupt the wait, so EINTR tries again. Any other error closes the
      // descriptor by hand, because the destructor does not run when a constructor throws.
      if (errno != EINTR) {
        ::close(fd_);
        throw std::runtime_error("The card processor's state cannot be locked: " + file.string());
      }
    }
  }
  ~FileLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  // A copy would unlock and close the same descriptor a second time.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

nlohmann::json load(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return nlohmann::json::object();
  // With exceptions turned off, bad JSON comes back as a discarded value. A missing file, bad JSON
  // and a top level that is no object all give an empty object, so callers can look up keys
  // without checking for these cases.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return nlohmann::json::object();
  return j;
}

void save(const std::filesystem::path& file, const nlohmann::json& state) {
  std::filesystem::path tmp = file;
  // The new state is written in full under another name and then renamed over the old one, so a
  // failure while writing leaves the previous state in place.
  tmp += ".new";
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) throw std::runtime_error("The card processor's state cannot be written: " + tmp.string());
    out << state.dump(1);
    if (!out.flush()) throw std::runtime_error("The card processor's state cannot be written: " + tmp.string());
  }
  std::error_code ec;
  std::filesystem::permissions(tmp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
  std::filesystem::rename(tmp, file, ec);
  if (ec) throw std::runtime_error("The card processor's state cannot be written: " + file.string());
}

std::string toHex(const unsigned char* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // High half first: the byte 63 gives "3f".
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// These names are what the queue stores and what takeQueuedOutcome compares with. After a name
// changes, entries queued under the old one are read as Normal.
std::string_view outcomeName(Outcome o) {
  switch (o) {
    case Outcome::Declined: return "declined";
    case Outcome::Timeout: return "timeout";
    case Outcome::Error: return "error";
    case Outcome::Duplicate: return "duplicate";
    case Outcome::Normal: break;
  }
  return "normal";
}

}  // namespace

// The lock has a file of its own because save replaces the state file by a rename: a lock on the
// state file would stay with the replaced file, and the next process would lock the new one
// without waiting.
StateFile::StateFile(const std::filesystem::path& folder, std::string_view name)
    : file_(folder / (std::string(name) + ".json")), lock_(folder / (std::string(name) + ".lock")) {}

// The lock spans load, change and save, so no other update slips in between. If change throws,
// nothing is saved and the lock is released. The callback must not call update or read on the same
// state: each opens the lock file anew and would wait for the lock already held here.
void StateFile::update(const std::function<void(nlohmann::json&)>& change) const {
  FileLock lock(lock_);
  nlohmann::json state = load(file_);
  change(state);
  save(file_, state);
}

nlohmann::json StateFile::read() const {
  FileLock lock(lock_);
  return load(file_);
}

void queueOutcome(const StateFile& state, Outcome outcome) {
  // A missing "queued" key starts as null, which push_back turns into an array.
  state.update([&](nlohmann::json& s) { s["queued"].push_back(std::string(outcomeName(outcome))); });
}

void setOffline(const StateFile& state, bool off) {
  state.update([&](nlohmann::json& s) { s["offline"] = off; });
}

// Outcomes are taken oldest first, one for each call. The entry is removed even when its name is
// unknown, so it cannot block the queue. A queued "normal" also uses up a turn: after "normal" and
// "declined", the first call answers Normal and the second Declined.
Outcome takeQueuedOutcome(nlohmann::json& state) {
  auto it = state.find("queued");
  if (it == state.end() || !it->is_array() || it->empty()) return Outcome::Normal;
  const std::string name = it->front().is_string() ? it->front().get<std::string>() : "";
  it->erase(it->begin());
  for (Outcome o : {Outcome::Declined, Outcome::Timeout, Outcome::Error, Outcome::Duplicate})
    if (name == outcomeName(o)) return o;
  return Outcome::Normal;
}

bool offline(const nlohmann::json& state) { return state.value("offline", false); }

Outcome conventionalOutcome(std::string_view cardNumber) {
  const std::string last = lastFour(cardNumber);
  if (last == "0002") return Outcome::Declined;
  if (last == "0119") return Outcome::Timeout;
  if (last == "0127") return Outcome::Error;
  return Outcome::Normal;
}

std::string moneyText(std::int64_t cents) {
  const bool negative = cents < 0;
  // The smallest 64-bit value has no positive counterpart, so 1 is added before the negation and
  // again afterwards in unsigned arithmetic: -5 becomes 4, then 5, and prints as "-0.05".
  const std::uint64_t a = negative ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%llu.%02llu", negative ? "-" : "", static_cast<unsigned long long>(a / 100),
                static_cast<unsigned long long>(a % 100));
  return buf;
}

// On false, cents is left untouched. Commas and a third decimal are refused, not skipped.
bool parseMoney(std::string_view text, std::int64_t& cents) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  std::int64_t whole = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != '.'; ++i) {
    // The limit is tested before the next digit is added, which keeps whole * 100 well inside 64
    // bits.
    if (text[i] < '0' || text[i] > '9' || whole > 100000000000LL) return false;
    whole = whole * 10 + (text[i] - '0');
  }
  std::int64_t frac = 0;
  int places = 0;
  if (i < text.size()) {
    for (++i; i < text.size(); ++i, ++places) {
      if (text[i] < '0' || text[i] > '9' || places >= 2) return false;
      frac = frac * 10 + (text[i] - '0');
    }
  }
  // "12.5" has whole 12 and frac 5; the single place makes frac 50, so the result is 1250.
  if (places == 1) frac *= 10;
  cents = whole * 100 + frac;
  if (negative) cents = -cents;
  return true;
}

std::string cardDigest(nlohmann::json& state, std::string_view cardNumber) {
  // A key kept beside the digests lets any reader of the file test every number a card's
  // known first six and last four digits leave open, in seconds. The key comes from the
  // company's card key, which never is in this file; a state of an earlier version that
  // kept its own key loses it (its digests no longer match anything, as a lost card would).
  state.erase("digestKey");
  if (crypto::cardKeyLoaded()) return crypto::cardKeyedDigest(cardNumber);
  // No card key in this process (a simulator driven on its own): a key of this process
  // alone, never written.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  // Filled once, on the first call that gets here. Equal numbers therefore give equal digests
  // while the process runs, but not across a restart.
  static const auto processKey = [] {
    std::array<unsigned char, crypto_generichash_KEYBYTES> k{};
    randombytes_buf(k.data(), k.size());
    return k;
  }();
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(cardNumber.data()), cardNumber.size(),
                     processKey.data(), processKey.size());
  return toHex(out, sizeof out);
}

std::string lastFour(std::string_view cardNumber) {
  while (!cardNumber.empty() && cardNumber.back() == ' ') cardNumber.remove_suffix(1);
  // Trailing spaces are gone by now, so a padded number still yields digits. A number of four
  // characters or fewer comes back whole.
  return std::string(cardNumber.size() > 4 ? cardNumber.substr(cardNumber.size() - 4) : cardNumber);
}

std::string cardBrand(std::string_view n) {
  // substr shortens itself to what is there, so a number shorter than the prefix simply does not
  // match.
  auto starts = [&](std::string_view p) { return n.substr(0, p.size()) == p; };
  if (starts("4")) return "VISA";
  if (starts("51") || starts("52") || starts("53") || starts("54") || starts("55") || starts("2")) return "M/C";
  if (starts("34") || starts("37")) return "AMEX";
  if (starts("6011") || starts("65")) return "DCVR";
  return "OTHER";
}

bool allDigits(std::string_view text) {
  // all_of answers true for an empty range, hence the separate test for empty text.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An empty state yields 1001 first. The number is used up only once the state is saved; otherwise
// the next caller gets it again.
std::string nextReference(nlohmann::json& state) {
  const std::int64_t n = state.value("nextRef", 1000) + 1;
  state["nextRef"] = n;
  return std::to_string(n);
}

std::string authorisationFor(std::string_view reference) {
  // Six characters, like an issuer's code; made from the reference so it is stable.
  unsigned h = 2166136261u;
  // Unsigned arithmetic wraps on overflow by definition, so the result is the same on each run.
  // The remainder below is under 1000000 and padded with zeros: 42 would print as "000042".
  for (char c : reference) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06u", h % 1000000u);
  return buf;
}

// Each input character is replaced once, in a single pass, so the ampersands this adds are not
// escaped again. Text that is already escaped would be escaped a second time.
std::string xmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::vector<JournalEntry> journal(const StateFile& state) {
  // Works on a copy read under the lock, which is released before the loop starts. Entries keep
  // their stored order, and absent fields take the defaults given below.
  const nlohmann::json s = state.read();
  std::vector<JournalEntry> out;
  const auto it = s.find("entries");
  if (it == s.end() || !it->is_array()) return out;
  for (const nlohmann::json& e : *it) {
    JournalEntry j;
    j.batch = e.value("batch", 0L);
    j.kind = e.value("kind", "");
    j.tranCode = e.value("code", "");
    j.cents = e.value("cents", std::int64_t{0});
    j.refNo = e.value("ref", "");
    j.authCode = e.value("auth", "");
    j.invoiceNo = e.value("invoice", "");
    j.lastFour = e.value("last4", "");
    j.voided = e.value("voided", false);
    out.push_back(std::move(j));
  }
  return out;
}

void wipe(std::string& text) {
  // sodium_memzero is not optimised away, as a plain memset before clear could be. It has to come
  // first, because clear sets the size to 0.
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

}  // namespace crv::cards::sim
