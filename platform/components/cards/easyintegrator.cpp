/*
 * Stands in for a payment terminal that reads the card itself. The five transaction methods all
 * pass through run, which takes the amount or reference from TransFields and leaves the outcome in
 * ResultsFields and the return code. LoadSetup must have succeeded first, else run answers
 * NoAnswer. The id counter, gift balances and journal are read and changed inside one
 * state_.update callback, while the card waiting at the reader is held in process-wide memory
 * behind a mutex and belongs to no single control.
 */
#include "platform/components/cards/easyintegrator.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

#include <pugixml.hpp>

namespace crv::cards {

namespace {

using nlohmann::json;
using sim::Outcome;

constexpr int Declined = 2;
constexpr int Failed = 3;
constexpr int NoAnswer = 4;

std::mutex readerMutex;
std::string presented;  // the card the simulated reader holds, used once

// Copies the waiting card before wiping it, under the same lock as PresentCard, so a card serves
// one read and the next falls back to the standard number.
std::string takePresented(std::string_view fallback) {
  std::lock_guard lock(readerMutex);
  std::string card = presented.empty() ? std::string(fallback) : presented;
  sim::wipe(presented);
  return card;
}

json& entries(json& s) {
  json& e = s["entries"];
  if (!e.is_array()) e = json::array();
  return e;
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

// A transaction id of 20 characters: the processor's sequence first, so the first 16
// characters tell transactions apart.
std::string transactionId(json& s) {
  const std::int64_t n = s.value("nextId", std::int64_t{0}) + 1;
  s["nextId"] = n;
  char buf[32];
  // Three letters, 13 digits and 4 digits make the 20 characters. For n = 1 the tail is 7919,
  // giving "CIP00000000000017919"; for n = 2 it is 15838 % 10000 = 5838.
  std::snprintf(buf, sizeof buf, "CIP%013lld%04lld", static_cast<long long>(n), static_cast<long long>((n * 7919) % 10000));
  return buf;
}

bool liveHost(const std::string& host) {
  // The length test comes first because size() - 8 would wrap on a shorter name and compare would
  // throw.
  return !host.empty() && !(host.size() >= 8 && host.compare(host.size() - 8, 8, ".offline") == 0);
}

}  // namespace

EasyIntegrator::EasyIntegrator(const std::filesystem::path& dataFolder) : state_(state(dataFolder)) {}

EasyIntegrator::~EasyIntegrator() {
  sim::wipe(ResultsFields.MaskedAccount);
}

sim::StateFile EasyIntegrator::state(const std::filesystem::path& dataFolder) {
  return sim::StateFile(dataFolder, StateName);
}

void EasyIntegrator::PresentCard(std::string_view number) {
  std::lock_guard lock(readerMutex);
  sim::wipe(presented);
  presented = std::string(number);
}

int EasyIntegrator::LoadSetup(std::string_view setupXml) {
  // Cleared before any check, so a failed reload leaves the control refusing transactions even if
  // an earlier setup had succeeded.
  setUp_ = false;
  pugi::xml_document doc;
  if (!doc.load_buffer(setupXml.data(), setupXml.size())) return 10022;
  const pugi::xml_node params = doc.child("Document").child("Params");
  if (!params) return 10022;
  if (!liveHost(trimmed(params.attribute("MachineNameIP").value())) || sim::offline(state_.read())) return 10061;
  setUp_ = true;
  return Success;
}

int EasyIntegrator::CreditSale() { return run("CreditSale"); }
int EasyIntegrator::GiftRedeem() { return run("GiftRedeem"); }
int EasyIntegrator::GiftAddValue() { return run("GiftAddValue"); }
int EasyIntegrator::GiftBalance() { return run("GiftBalance"); }
int EasyIntegrator::GenericVoid() { return run("GenericVoid"); }

int EasyIntegrator::run(std::string_view method) {
  // Emptied before anything can fail, so a caller never reads the previous transaction's approval
  // after a refusal.
  ResultsFields = {};
  if (!setUp_) return NoAnswer;
  const bool gift = method.substr(0, 4) == "Gift";
  // A void does not read a card, so one already presented stays waiting for the next transaction.
  std::string card = method == "GenericVoid" ? std::string() : takePresented(gift ? "6050110000001234" : "4111111111111111");
  std::int64_t cents = 0;
  // GiftBalance and GenericVoid go on with an unreadable amount: the first never uses cents, the
  // second replaces it with the original's.
  if (!sim::parseMoney(trimmed(TransFields.AmountTotal), cents) && method != "GiftBalance" && method != "GenericVoid") {
    ResultsFields.ResultMessage = "Invalid Amount";
    return Failed;
  }
  int answer = Failed;
  state_.update([&](json& s) {
    if (sim::offline(s)) {
      answer = NoAnswer;
      return;
    }
    // Points into the entries array, so nothing may be appended to that array until the original
    // has been marked voided; growth could move its elements.
    json* original = nullptr;
    if (method == "GenericVoid") {
      for (json& e : entries(s))
        if (e.value("ref", "") == trimmed(TransFields.UniqueTransRef) && !e.value("voided", false)) original = &e;
      if (!original) {
        ResultsFields.ResultMessage = "INVALID REF";
        answer = Declined;
        return;
      }
      card.clear();  // the reversal names the transaction, not the card
    }
    // Taken only after the off-line check and the reference lookup, so neither of those refusals
    // uses up a queued outcome. A queued outcome other than Normal outranks the one the card
    // number stands for.
    const Outcome queued = sim::takeQueuedOutcome(s);
    const Outcome o = queued != Outcome::Normal ? queued : sim::conventionalOutcome(card);
    if (o == Outcome::Timeout) {
      answer = NoAnswer;
      return;
    }
    if (o == Outcome::Error) {
      ResultsFields.ResultMessage = "Invalid Account";
      answer = Failed;
      return;
    }
    if (o == Outcome::Declined || o == Outcome::Duplicate) {
      ResultsFields.ResultMessage = o == Outcome::Duplicate ? "DUPLICATE" : "DECLINE";
      answer = Declined;
      return;
    }

    json& cards = s["gift"];
    if (!cards.is_object()) cards = json::object();
    std::string digest = card.empty() ? std::string() : sim::cardDigest(s, card);
    std::string lastFour = sim::lastFour(card);
    std::int64_t balance = 0;
    std::string kind = gift ? "gift" : "credit";

    if (method == "GenericVoid") {
      digest = original->value("card", "");
      lastFour = original->value("last4", "");
      kind = original->value("kind", "credit");
      const std::int64_t was = original->value("cents", std::int64_t{0});
      const std::string code = original->value("code", "");
      cents = was;
      if (kind == "gift") {
        // Undo what the original did to the balance.
        std::int64_t b = cards.contains(digest) ? cards[digest].get<std::int64_t>() : 0;
        // Redeeming 10.00 from 30.00 left 20.00, and its void adds 1000 cents to restore 30.00.
        // Other codes are subtracted: voiding a 5.00 reload when 3.00 remains gives -200, which is
        // declined before anything is changed.
        b += code == "GiftRedeem" ? was : -was;
        if (b < 0) {
          ResultsFields.ResultMessage = "INSUFFICIENT FUNDS";
          answer = Declined;
          return;
        }
        // Only an issue whose reversal reaches zero makes the card unissued again. If 5.00 was
        // added after a 30.00 issue, voiding the issue leaves the card active with 5.00.
        if (code == "GiftIssue" && b == 0) cards.erase(digest);
        else cards[digest] = b;
        balance = b;
      }
      (*original)["voided"] = true;
    } else if (method == "CreditSale") {
      // A negative amount passes, as that is how money back on a credit card arrives; only zero is
      // refused.
      if (cents == 0 || !sim::allDigits(card) || card.size() < 12 || card.size() > 20) {
        ResultsFields.ResultMessage = cents == 0 ? "Invalid Amount" : "Invalid Account";
        answer = Failed;
        return;
      }
    } else {
      const bool issued = cards.contains(digest);
      balance = issued ? cards[digest].get<std::int64_t>() : 0;
      if (method == "GiftAddValue") {
        if (cents <= 0) {
          ResultsFields.ResultMessage = "Invalid Amount";
          answer = Failed;
          return;
        }
        balance += cents;
        cards[digest] = balance;
      } else if (!issued) {
        ResultsFields.ResultMessage = "CARD NOT ACTIVE";
        answer = Declined;
        return;
      } else if (method == "GiftRedeem") {
        if (balance < cents) {
          ResultsFields.ResultMessage = "INSUFFICIENT FUNDS";
          answer = Declined;
          return;
        }
        balance -= cents;  // a negative amount puts money back on the card
        cards[digest] = balance;
      }
      // Journalled under its own code, because a later void looks for "GiftIssue" when deciding
      // whether to remove the card.
      if (method == "GiftAddValue" && !issued) method = "GiftIssue";
    }

    const std::string id = transactionId(s);
    // A balance enquiry uses up an id but gets no journal entry, so GenericVoid cannot find it.
    if (method != "GiftBalance") {
      json e;
      e["batch"] = 0;
      e["kind"] = kind;
      e["code"] = std::string(method);
      e["cents"] = cents;
      e["ref"] = id;
      e["auth"] = sim::authorisationFor(id);
      e["invoice"] = "";
      e["last4"] = lastFour;
      e["card"] = digest;
      e["voided"] = false;
      entries(s).push_back(std::move(e));
    }
    ResultsFields.ApprovalNumberResult = sim::authorisationFor(id);
    ResultsFields.UniqueTransId = id;
    ResultsFields.AVSResponseCode = kind == "credit" ? "Y" : "";
    ResultsFields.CVVResponseCode = kind == "credit" ? "M" : "";
    // A void has no card number at hand, so 16 digits are assumed: twelve X and the last four from
    // the journal.
    const std::size_t length = card.empty() ? 16 : card.size();
    ResultsFields.MaskedAccount = std::string(length > 4 ? length - 4 : 0, 'X') + lastFour;
    ResultsFields.ResultMessage = kind == "gift" ? "APPROVED Balance " + sim::moneyText(balance) : "APPROVED";
    ResultsFields.AccountCardType = kind == "gift" ? "GIFT" : sim::cardBrand(card);
    answer = Success;
  });
  sim::wipe(card);
  return answer;
}

}  // namespace crv::cards
