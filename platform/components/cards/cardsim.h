#pragma once
// What every simulated card processor shares: its stored state, the test-card conventions,
// and the small money and card helpers. A processor's simulator (dsiclientx.h for the
// first processor; the second processor and the payment gateway sit beside it) keeps its
// state in one JSON file of the company's data folder, so an approval taken in one run of
// the program can be voided, summed into the batch and closed in the next, and two sessions
// of one company see one processor.
//
// Clear card data never reaches that file: a card is known by a keyed digest (for gift
// balances and duplicate checks) and by its last four digits. The digest's key is derived
// from the company's card key and is never in the file.
//
// Test-card conventions (any processor, any card kind, by the last four digits of the card
// number, or of the account read from a swipe):
//   ...0002   declined ("DECLINE")
//   ...0119   no answer: the processor times out and the control hands back an empty reply
//   ...0127   refused with an error (return code "004017", "Invalid Field - Acct")
// Any other number is approved when the rules of the transaction allow it (a void must name
// an approved transaction of the open batch; a gift card must be issued and hold value).
// A credit card number that is not 13 to 19 digits is unknown to the processor (return code
// "000100").
// Tests may also queue the outcome of the next transactions (queueOutcome; a queued
// duplicate is refused even when the message overrides it) or take the
// processor's servers off line (setOffline), per simulated processor.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace crv::cards::sim {

// What a queued or conventional outcome makes the next transaction answer.
enum class Outcome { Normal, Declined, Timeout, Error, Duplicate };

// One processor's stored state: `<folder>/<name>.json`, read and written under an exclusive
// lock that holds across processes, written whole to a new file and renamed over the old.
class StateFile {
 public:
  StateFile(const std::filesystem::path& folder, std::string_view name);

  // Reads the state, runs `change` on it and saves it, all under the lock. A state file
  // that cannot be read as JSON starts afresh (a simulator, not a ledger). Throws
  // std::runtime_error when the folder cannot be written.
  void update(const std::function<void(nlohmann::json&)>& change) const;
  // The state as stored (empty object when none).
  nlohmann::json read() const;

  const std::filesystem::path& path() const { return file_; }

 private:
  std::filesystem::path file_;
  std::filesystem::path lock_;
};

// Test set-up, per processor state file (see the conventions above).
void queueOutcome(const StateFile& state, Outcome outcome);
void setOffline(const StateFile& state, bool offline);
// Takes the next queued outcome off the state (Normal when none).
Outcome takeQueuedOutcome(nlohmann::json& state);
bool offline(const nlohmann::json& state);

// The conventional outcome of a card number.
Outcome conventionalOutcome(std::string_view cardNumber);

// Money as the processors write it: "1234.50", "-5.00". Parsing accepts an optional sign,
// digits and up to two decimals; anything else is nullopt-like false.
std::string moneyText(std::int64_t cents);
bool parseMoney(std::string_view text, std::int64_t& cents);

// The card's keyed digest (the key derived from the loaded card key; without one, a key of
// this process alone; an old key kept in the state is dropped), its last four
// digits, and its brand as processors name it ("VISA", "M/C", "AMEX", "DCVR", "OTHER").
std::string cardDigest(nlohmann::json& state, std::string_view cardNumber);
std::string lastFour(std::string_view cardNumber);
std::string cardBrand(std::string_view cardNumber);
bool allDigits(std::string_view text);

// The next reference number and authorisation code of a processor (kept in the state).
std::string nextReference(nlohmann::json& state);
std::string authorisationFor(std::string_view reference);

// Text escaped for an XML element's content.
std::string xmlEscape(std::string_view text);

// One journalled transaction of a simulated processor, as tests see it.
struct JournalEntry {
  long batch = 0;
  std::string kind;      // "credit" or "gift"
  std::string tranCode;  // as sent
  std::int64_t cents = 0;   // approved amount; negative only for money back to a card
  std::string refNo;
  std::string authCode;
  std::string invoiceNo;
  std::string lastFour;
  bool voided = false;
};
// A processor's journal, oldest first.
std::vector<JournalEntry> journal(const StateFile& state);

// Overwrites a string's characters before it goes (clear card data).
void wipe(std::string& text);

}  // namespace crv::cards::sim
