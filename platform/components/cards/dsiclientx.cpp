/*
 * Answers XML payment messages the way a card processor would, with the processor's memory kept in
 * a JSON state file. ServerIPConfig has to succeed before ProcessTransaction will look at a
 * message. ProcessTransaction then parses the message and does all its work inside one StateFile
 * update, so reading, deciding and saving happen under one lock. Admin messages go to the batch
 * summary or batch close, while a Transaction is copied into a Request and run by Processor. Both
 * routes share the state's open batch number and its journal of entries; gift balances sit beside
 * them, keyed by card digest. An empty reply stands for a processor that did not answer.
 */
#include "platform/components/cards/dsiclientx.h"

#include <algorithm>
#include <exception>
#include <cstdint>
#include <mutex>
#include <utility>

#include <pugixml.hpp>

namespace crv::cards {

namespace {

using nlohmann::json;
using sim::Outcome;

// Guards the observer, which is shared by the whole process: it sees the messages of every
// DSIClientX, not of one instance.
std::mutex observerMutex;
std::function<void(std::string_view)> observer;

// A reply under construction: lines of one element each, values escaped.
class Reply {
 public:
  Reply() { text_ = "<?xml version=\"1.0\"?>\r\n<RStream>"; }
  void open(int depth, std::string_view tag) { line(depth, "<" + std::string(tag) + ">"); }
  void close(int depth, std::string_view tag) { line(depth, "</" + std::string(tag) + ">"); }
  // Only the value is escaped. The tag goes in as it is, so it must already be a valid element
  // name.
  void value(int depth, std::string_view tag, std::string_view v) {
    line(depth, "<" + std::string(tag) + ">" + sim::xmlEscape(v) + "</" + std::string(tag) + ">");
  }
  std::string done() { return text_ + "\r\n</RStream>"; }
  // The block that heads each reply built here; a caller that has more to say adds its own blocks
  // after it and before done().
  void command(std::string_view origin, std::string_view code, std::string_view status, std::string_view text) {
    open(1, "CmdResponse");
    value(2, "ResponseOrigin", origin);
    value(2, "DSIXReturnCode", code);
    value(2, "CmdStatus", status);
    value(2, "TextResponse", text);
    close(1, "CmdResponse");
  }

 private:
  void line(int depth, const std::string& s) { text_ += "\r\n" + std::string(static_cast<std::size_t>(depth), '\t') + s; }
  std::string text_;
};

std::string commandReply(std::string_view origin, std::string_view code, std::string_view status,
                         std::string_view text) {
  Reply r;
  r.command(origin, code, status, text);
  return r.done();
}

// A decline keeps return code 000000, since the processor did answer; callers tell it from an
// approval by CmdStatus. error() below carries a code of its own instead.
std::string declined(std::string_view text) { return commandReply("Processor", "000000", "Declined", text); }
std::string error(std::string_view code, std::string_view text) { return commandReply("Client", code, "Error", text); }

// A missing element gives an empty string, because pugixml's null nodes can be queried without
// harm. Absent and empty elements therefore look the same to the callers.
std::string field(const pugi::xml_node& n, const char* path) {
  return n.first_element_by_path(path).child_value();
}

// Strips blanks and tabs at both ends, but not line breaks.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  return s.substr(b);
}

// The account number a swipe's track two carries: up to the separator.
std::string accountOfTrack2(std::string track2) {
  if (!track2.empty() && track2.front() == ';') track2.erase(0, 1);
  // Without a separator, find_first_of gives npos and substr keeps the whole text. For example
  // ";4111111111111111=2512" gives the sixteen digits between the semicolon and the equals sign.
  const std::size_t sep = track2.find_first_of("=D");
  std::string acct = track2.substr(0, sep);
  sim::wipe(track2);
  return acct;
}

// Makes the journal an array when it is missing or of another type, so callers can loop and append
// at once. The reference points into the state, so what is changed through it is saved with it.
json& entries(json& s) {
  json& e = s["entries"];
  if (!e.is_array()) e = json::array();
  return e;
}

// A fresh state opens at batch 1, which is written back here; hence the parameter is not const.
// Batch 0 stays free for gift entries, see journalNew.
long batchNumber(json& s) {
  if (!s.contains("batch")) s["batch"] = 1;
  return s["batch"].get<long>();
}

struct Figures {
  long creditPurchaseCount = 0, creditReturnCount = 0;
  std::int64_t creditPurchase = 0, creditReturn = 0;
  long items() const { return creditPurchaseCount + creditReturnCount; }
  std::int64_t net() const { return creditPurchase - creditReturn; }
};

// Sums the open batch afresh from the journal each time, so no running totals can drift from it. A
// voided entry drops out by its flag, and the void's own entry has a code that is not counted.
// Sales of 50.00 and 20.00 with the second voided, plus a return of 5.00, give 2 items and a net
// of 4500 cents.
Figures figuresOf(json& s) {
  Figures f;
  const long batch = batchNumber(s);
  for (const json& e : entries(s)) {
    if (e.value("batch", 0L) != batch || e.value("kind", "") != "credit" || e.value("voided", false)) continue;
    const std::string code = e.value("code", "");
    const std::int64_t cents = e.value("cents", std::int64_t{0});
    if (code == "Sale" || code == "VoiceAuth") {
      ++f.creditPurchaseCount;
      f.creditPurchase += cents;
    } else if (code == "Return") {
      ++f.creditReturnCount;
      f.creditReturn += cents;
    }
  }
  return f;
}

// The request of one Transaction message.
struct Request {
  std::string merchant, operatorId, tranType, tranCode, invoiceNo, refNo, authCode, account, expDate;
  bool swiped = false;
  bool override = false;
  bool amountGiven = false;
  std::int64_t cents = 0;
  // Runs on each way out of the update, early returns and exceptions included, so the card fields
  // are overwritten without every exit having to remember it.
  ~Request() {
    sim::wipe(account);
    sim::wipe(expDate);
  }
};

class Processor {
 public:
  // Keeps references only: the state and the request must outlive the Processor.
  Processor(json& state, Request& rq) : s_(state), rq_(rq) {}

  std::string run() {
    const Outcome queued = sim::takeQueuedOutcome(s_);
    // A queued outcome wins over the one the card number implies, and is used up even if the card
    // number would have led to the same answer.
    const Outcome o = queued != Outcome::Normal ? queued : sim::conventionalOutcome(rq_.account);
    // These early answers come before anything is journalled or any balance moves, so a timed-out
    // sale leaves no entry to void. The queued outcome is still gone, as the surrounding update
    // saves the state.
    if (o == Outcome::Timeout) return "";
    if (o == Outcome::Error) return error("004017", "Invalid Field - Acct");
    if (o == Outcome::Declined) return declined("DECLINE");
    // A queued duplicate answers so even to an override (a processor that keeps refusing).
    if (o == Outcome::Duplicate) return declined("AP DUPE");
    if (rq_.tranType == "Credit") return credit();
    if (rq_.tranType == "PrePaid") return gift();
    return error("004017", "Invalid Field - TranType");
  }

 private:
  std::string credit() {
    const std::string& c = rq_.tranCode;
    if (!sim::allDigits(rq_.account) || rq_.account.size() < 13 || rq_.account.size() > 19)
      return error("000100", "Invalid Account");
    // A swiped request has no expiry date filled in, so the check applies to typed cards alone.
    if (!rq_.swiped && (rq_.expDate.size() != 4 || !sim::allDigits(rq_.expDate)))
      return error("004017", "Invalid Field - ExpDate");
    if (c == "Sale" || c == "Return" || c == "VoiceAuth") {
      if (rq_.cents <= 0) return error("004017", "Invalid Field - Amount");
      if (c == "VoiceAuth" && rq_.authCode.empty()) return error("004017", "Invalid Field - AuthCode");
      // Must come before journalNew, or the new entry would be found as its own duplicate.
      if (!rq_.override && duplicate()) return declined("AP DUPE");
      json& e = journalNew("credit", rq_.cents);
      // The code the merchant got by voice replaces the generated one. The entry is a reference
      // into the journal, so the change is stored as well as shown in the reply.
      if (c == "VoiceAuth") e["auth"] = rq_.authCode;
      return approved(e, nullptr);
    }
    // No amount check is needed for voids: a missing amount leaves 0 cents, and credit sales and
    // returns are journalled only above zero, so findOriginal matches nothing.
    if (c == "VoidSale" || c == "VoidReturn") {
      json* original = findOriginal("credit", c == "VoidSale" ? std::vector<std::string>{"Sale", "VoiceAuth"}
                                                             : std::vector<std::string>{"Return"});
      // Mark the original before journalNew is called: appending to the journal may move its
      // entries and leave this pointer dangling.
      if (!original) return declined("INVALID REF");
      (*original)["voided"] = true;
      return approved(journalNew("credit", rq_.cents), nullptr);
    }
    return error("004017", "Invalid Field - TranCode");
  }

  std::string gift() {
    const std::string& c = rq_.tranCode;
    if (rq_.account.empty()) return error("000100", "Invalid Account");
    const std::string digest = sim::cardDigest(s_, rq_.account);
    // This reference stays valid while other keys are added to the state, because nlohmann's
    // default object is a std::map. The balances are in cents.
    json& cards = s_["gift"];
    if (!cards.is_object()) cards = json::object();
    const bool issued = cards.contains(digest);
    std::int64_t balance = issued ? cards[digest].get<std::int64_t>() : 0;
    auto keep = [&](std::int64_t b) { cards[digest] = b; };

    // Issue is handled before the check for an active card, as it is the one code that needs the
    // card not to be there yet.
    if (c == "Issue") {
      if (issued) return declined("CARD ALREADY ACTIVE");
      if (rq_.cents <= 0) return error("004017", "Invalid Field - Amount");
      keep(rq_.cents);
      return approved(journalNew("gift", rq_.cents), &rq_.cents);
    }
    if (!issued) return declined("CARD NOT ACTIVE");
    // An enquiry takes a reference number but leaves no journal entry, and it comes before the
    // amount check because it needs no amount.
    if (c == "Balance") {
      json e;
      e["ref"] = sim::nextReference(s_);
      return approved(e, &balance);
    }
    if (rq_.cents <= 0) return error("004017", "Invalid Field - Amount");
    if (c == "Reload" || c == "Return") {
      balance += rq_.cents;
      keep(balance);
      return approved(journalNew("gift", rq_.cents), &balance);
    }
    if (c == "Sale" || c == "NoNSFSale") {
      std::int64_t take = rq_.cents;
      // Sale is all or nothing, while NoNSFSale takes what is left. With 5.00 on the card and 8.00
      // asked, NoNSFSale takes 5.00 and journals 500 cents, so a later void must name 5.00 and not
      // 8.00.
      if (balance < take) {
        if (c == "Sale" || balance <= 0) return declined("INSUFFICIENT FUNDS");
        take = balance;
      }
      balance -= take;
      keep(balance);
      return approved(journalNew("gift", take), &balance);
    }
    std::vector<std::string> originals;
    std::int64_t sign = 0;
    if (c == "VoidSale") {
      originals = {"Sale", "NoNSFSale"};
      sign = 1;
    } else if (c == "VoidReturn" || c == "VoidIssue" || c == "VoidReload") {
      // The code without its "Void" prefix is the code of the original: "VoidReload" looks for
      // "Reload".
      originals = {c.substr(4)};
      sign = -1;
    } else {
      return error("004017", "Invalid Field - TranCode");
    }
    json* original = findOriginal("gift", originals);
    if (!original) return declined("INVALID REF");
    // Taking money back must not push the balance below zero. After an issue of 25.00 and a sale
    // of 10.00, VoidIssue finds 1500 cents against 2500 and is declined until the sale is voided.
    // The test precedes the voided mark, so a refused void can be tried again.
    if (sign < 0 && balance < rq_.cents) return declined("INSUFFICIENT FUNDS");
    balance += sign * rq_.cents;
    (*original)["voided"] = true;
    // Erasing the card lets the same number be issued again. If a reload left money on it, the
    // card stays active with that balance.
    if (c == "VoidIssue" && balance == 0) cards.erase(digest);
    else keep(balance);
    std::int64_t shown = balance;
    return approved(journalNew("gift", rq_.cents), &shown);
  }

  // A repeat has the same card, code, amount and invoice as an entry of the open batch that is not
  // voided. A Return never duplicates a Sale, and closing the batch or voiding the first entry
  // allows the same sale again.
  bool duplicate() {
    const std::string digest = sim::cardDigest(s_, rq_.account);
    const long batch = batchNumber(s_);
    return std::any_of(entries(s_).begin(), entries(s_).end(), [&](const json& e) {
      return e.value("batch", 0L) == batch && e.value("kind", "") == "credit" && !e.value("voided", false) &&
             e.value("code", "") == rq_.tranCode && e.value("cents", std::int64_t{0}) == rq_.cents &&
             e.value("invoice", "") == rq_.invoiceNo && e.value("card", "") == digest;
    });
  }

  // The approved, not voided transaction of the open batch (credit) or of any batch (gift)
  // that the message's RefNo names, for the same card and amount.
  json* findOriginal(std::string_view kind, const std::vector<std::string>& codes) {
    const std::string digest = sim::cardDigest(s_, rq_.account);
    const long batch = batchNumber(s_);
    for (json& e : entries(s_)) {
      if (e.value("kind", "") != kind || e.value("ref", "") != rq_.refNo || e.value("voided", false)) continue;
      if (kind == "credit" && e.value("batch", 0L) != batch) continue;
      if (std::find(codes.begin(), codes.end(), e.value("code", "")) == codes.end()) continue;
      if (e.value("card", "") != digest || e.value("cents", std::int64_t{0}) != rq_.cents) continue;
      return &e;
    }
    return nullptr;
  }

  // Appends the entry and returns the stored one, not the local copy. The reference is good until
  // the next append. The amount is passed in because it can be less than the request's, as with a
  // partial NoNSFSale.
  json& journalNew(std::string_view kind, std::int64_t cents) {
    json e;
    // Gift entries get batch 0, so they belong to no open batch and closing one does not touch
    // them.
    e["batch"] = kind == "credit" ? batchNumber(s_) : 0;
    e["kind"] = kind;
    e["code"] = rq_.tranCode;
    e["cents"] = cents;
    e["ref"] = sim::nextReference(s_);
    e["auth"] = sim::authorisationFor(e["ref"].get<std::string>());
    e["invoice"] = rq_.invoiceNo;
    e["last4"] = sim::lastFour(rq_.account);
    e["card"] = sim::cardDigest(s_, rq_.account);
    e["voided"] = false;
    entries(s_).push_back(std::move(e));
    return entries(s_).back();
  }

  // A balance is shown only when the pointer is given, which the gift codes do and credit does
  // not.
  std::string approved(const json& e, const std::int64_t* balance) {
    const std::string ref = e.value("ref", "");
    const std::string auth = e.value("auth", "");
    // A balance enquiry's entry holds no amount, so the request's is used. Otherwise Authorize
    // shows what was approved and Purchase what was asked; the two differ when NoNSFSale takes
    // less.
    const std::int64_t cents = e.value("cents", rq_.cents);
    Reply r;
    r.command("Processor", "000000", "Approved", "AP");
    r.open(1, "TranResponse");
    r.value(2, "MerchantID", rq_.merchant);
    // A sixteen-digit number shows as twelve X and the last four digits.
    r.value(2, "AcctNo", std::string(rq_.account.size() > 4 ? rq_.account.size() - 4 : 0, 'X') + sim::lastFour(rq_.account));
    r.value(2, "CardType", rq_.tranType == "PrePaid" ? "OTHER" : sim::cardBrand(rq_.account));
    r.value(2, "TranCode", rq_.tranCode);
    r.value(2, "AuthCode", auth);
    r.value(2, "CaptureStatus", "Captured");
    r.value(2, "RefNo", ref);
    r.value(2, "InvoiceNo", rq_.invoiceNo);
    r.value(2, "OperatorID", rq_.operatorId);
    r.value(2, "Memo", "Simulated processor");
    r.open(2, "Amount");
    r.value(3, "Purchase", rq_.amountGiven ? sim::moneyText(rq_.cents) : "");
    r.value(3, "Authorize", rq_.amountGiven ? sim::moneyText(cents) : "");
    if (balance) r.value(3, "Balance", sim::moneyText(*balance));
    r.close(2, "Amount");
    r.value(2, "AcqRefData", "aEb" + ref + "|d" + sim::lastFour(rq_.account));
    r.value(2, "AVSResult", rq_.tranType == "Credit" ? (rq_.swiped ? "" : "Y") : "");
    r.value(2, "CVVResult", rq_.tranType == "Credit" ? (rq_.swiped ? "" : "M") : "");
    r.close(1, "TranResponse");
    return r.done();
  }

  json& s_;
  Request& rq_;
};

// Summary amounts as this processor writes them: plain ("115.50"), or signed with leading
// zeros to ten characters ("+000115.50") when the state asks for it.
std::string summaryAmount(const json& s, std::int64_t cents) {
  const std::string plain = sim::moneyText(cents);
  if (!s.value("paddedAmounts", false)) return plain;
  // The sign is taken off before padding so that the zeros go between it and the digits: -500
  // cents is "-5.00", then "000005.00", then "-000005.00". Longer amounts are not cut, so ten
  // characters is a minimum.
  std::string digits = cents < 0 ? plain.substr(1) : plain;
  if (digits.size() < 9) digits.insert(0, 9 - digits.size(), '0');
  return (cents < 0 ? "-" : "+") + digits;
}

std::string summaryReply(json& s) {
  const Figures f = figuresOf(s);
  Reply r;
  r.command("Processor", "000000", "Success", "OK");
  r.open(1, "BatchSummary");
  r.value(2, "MerchantID", "");
  r.value(2, "BatchNo", std::to_string(batchNumber(s)));
  r.value(2, "BatchItemCount", std::to_string(f.items()));
  r.value(2, "NetBatchTotal", summaryAmount(s, f.net()));
  r.value(2, "CreditPurchaseCount", std::to_string(f.creditPurchaseCount));
  r.value(2, "CreditPurchaseAmount", summaryAmount(s, f.creditPurchase));
  r.value(2, "CreditReturnCount", std::to_string(f.creditReturnCount));
  r.value(2, "CreditReturnAmount", summaryAmount(s, f.creditReturn));
  r.value(2, "DebitPurchaseCount", "0");
  r.value(2, "DebitPurchaseAmount", summaryAmount(s, 0));
  r.value(2, "DebitReturnCount", "0");
  r.value(2, "DebitReturnAmount", summaryAmount(s, 0));
  r.close(1, "BatchSummary");
  return r.done();
}

// Closes only when the caller repeats the figures of the summary, which proves that both sides
// agree on the batch. A sale approved after the caller's summary changes the totals and makes the
// close fail.
std::string closeBatch(json& s, const pugi::xml_node& admin) {
  const Figures f = figuresOf(s);
  auto count = [&](const char* tag, long want) {
    const std::string v = trimmed(field(admin, tag));
    // The limit of nine digits keeps std::stol within range even where long has 32 bits.
    return sim::allDigits(v) && v.size() < 10 && std::stol(v) == want;
  };
  auto amount = [&](const char* tag, std::int64_t want) {
    std::int64_t cents = 0;
    // Amounts are compared as cents and not as text, so "115.50" and the padded "+000115.50" both
    // match 11550.
    return sim::parseMoney(trimmed(field(admin, tag)), cents) && cents == want;
  };
  // A batch with only gift entries or voided ones counts as empty here.
  if (f.items() == 0) return error("003010", "No Open Batch");
  const bool same = trimmed(field(admin, "BatchNo")) == std::to_string(batchNumber(s)) &&
                    count("BatchItemCount", f.items()) && amount("NetBatchTotal", f.net()) &&
                    count("CreditPurchaseCount", f.creditPurchaseCount) &&
                    amount("CreditPurchaseAmount", f.creditPurchase) &&
                    count("CreditReturnCount", f.creditReturnCount) && amount("CreditReturnAmount", f.creditReturn) &&
                    count("DebitPurchaseCount", 0) && amount("DebitPurchaseAmount", 0) &&
                    count("DebitReturnCount", 0) && amount("DebitReturnAmount", 0);
  if (!same) return commandReply("Processor", "003011", "Batch Totals Mismatch", "Batch totals do not match");
  // Raising the number is all that closing takes: the entries keep the old one, and so fall out of
  // the totals, the duplicate check and the credit voids.
  s["batch"] = batchNumber(s) + 1;
  return commandReply("Processor", "000000", "Success", "BATCH CLOSED");
}

}  // namespace

DSIClientX::DSIClientX(const std::filesystem::path& dataFolder) : state_(state(dataFolder)) {}
DSIClientX::~DSIClientX() = default;

sim::StateFile DSIClientX::state(const std::filesystem::path& dataFolder) { return sim::StateFile(dataFolder, StateName); }

void DSIClientX::SetConnectTimeout(int seconds) { timeout_ = seconds; }

std::string DSIClientX::ServerIPConfig(std::string_view hosts, int) {
  // Cleared first, so a failed call also undoes an earlier successful one.
  configured_ = false;
  bool live = false;
  std::string_view rest = hosts;
  for (;;) {
    const std::size_t semi = rest.find(';');
    const std::string host = trimmed(std::string(rest.substr(0, semi)));
    // One host without the ".offline" ending is enough to be live; empty items between semicolons
    // are skipped. "a.offline;b" is live, "a.offline;" is not.
    if (!host.empty() && !(host.size() >= 8 && host.compare(host.size() - 8, 8, ".offline") == 0)) live = true;
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  try {
    if (live && sim::offline(state_.read())) live = false;
  } catch (const std::exception&) {
    live = false;  // the processor's state cannot be reached: as good as no server
  }
  if (!live) return commandReply("Client", "001007", "Error", "No Live IPs");
  configured_ = true;
  return commandReply("Client", "000000", "Success", "IP Config Set");
}

std::string DSIClientX::ProcessTransaction(std::string_view message, int, std::string_view, std::string_view) {
  {
    // The observer sees the message as sent, even one refused just below. It runs with the mutex
    // held, so it must not send a message or create or destroy a MessageObserver itself:
    // std::mutex is not recursive.
    std::lock_guard lock(observerMutex);
    if (observer) observer(message);
  }
  if (!configured_) return error("001008", "Server IP Config Not Set");
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(message.data(), message.size());
  if (!parsed) return error("004001", "Invalid XML");
  const pugi::xml_node stream = doc.child("TStream");
  std::string reply;
  try {
    state_.update([&](json& s) {
      if (sim::offline(s)) return;  // no answer
      // Admin messages bypass Processor, so they leave the queued outcomes for the next
      // transaction.
      if (const pugi::xml_node admin = stream.child("Admin")) {
        const std::string code = trimmed(field(admin, "TranCode"));
        if (code == "BatchSummary") reply = summaryReply(s);
        else if (code == "BatchClose") reply = closeBatch(s, admin);
        else reply = error("004017", "Invalid Field - TranCode");
        return;
      }
      const pugi::xml_node t = stream.child("Transaction");
      if (!t) {
        reply = error("004001", "Invalid XML");
        return;
      }
      Request rq;
      rq.merchant = field(t, "MerchantID");
      rq.operatorId = field(t, "OperatorID");
      rq.tranType = trimmed(field(t, "TranType"));
      rq.tranCode = trimmed(field(t, "TranCode"));
      rq.invoiceNo = field(t, "InvoiceNo");
      rq.refNo = trimmed(field(t, "RefNo"));
      rq.authCode = trimmed(field(t, "TransInfo/AuthCode"));
      rq.override = trimmed(field(t, "Duplicate")) == "Override";
      std::string track2 = field(t, "Account/Track2");
      if (!track2.empty()) {
        rq.swiped = true;
        rq.account = accountOfTrack2(std::move(track2));
      } else {
        rq.account = trimmed(field(t, "Account/AcctNo"));
        rq.expDate = trimmed(field(t, "Account/ExpDate"));
      }
      const std::string purchase = trimmed(field(t, "Amount/Purchase"));
      rq.amountGiven = !purchase.empty();
      // A missing amount is no error here: it leaves 0 cents, and each transaction code decides
      // whether it needs one. An unreadable amount returns before run(), so it uses up no queued
      // outcome.
      if (rq.amountGiven && !sim::parseMoney(purchase, rq.cents)) {
        reply = error("004017", "Invalid Field - Amount");
        return;
      }
      reply = Processor(s, rq).run();
    });
  } catch (const std::exception&) {
    // Returns empty even if a reply was already built, so an approval whose entry could not be
    // saved never reaches the caller.
    return "";  // the processor's state cannot be kept: no answer, as on a time-out
  }
  return reply;
}

std::vector<sim::JournalEntry> journal(const std::filesystem::path& dataFolder) {
  return sim::journal(DSIClientX::state(dataFolder));
}

void setPaddedSummaryAmounts(const std::filesystem::path& dataFolder, bool padded) {
  DSIClientX::state(dataFolder).update([&](json& s) { s["paddedAmounts"] = padded; });
}

// Works on a copy of the state, so the starting batch number it may fill in is not saved.
long openBatch(const std::filesystem::path& dataFolder) {
  json s = DSIClientX::state(dataFolder).read();
  return batchNumber(s);
}

// Gives cents, or -1 for a card that is not active, which keeps it apart from an active card
// holding 0. What the lookup adds to the state stays in the local copy.
std::int64_t giftBalance(const std::filesystem::path& dataFolder, std::string_view cardNumber) {
  json s = DSIClientX::state(dataFolder).read();
  const std::string d = sim::cardDigest(s, cardNumber);
  const json& cards = s["gift"];
  if (!cards.is_object() || !cards.contains(d)) return -1;
  return cards[d].get<std::int64_t>();
}

// There is one slot: a new observer replaces the one before, and destroying any MessageObserver
// empties the slot, so their lifetimes should not overlap.
MessageObserver::MessageObserver(std::function<void(std::string_view)> seen) {
  std::lock_guard lock(observerMutex);
  observer = std::move(seen);
}

MessageObserver::~MessageObserver() {
  std::lock_guard lock(observerMutex);
  observer = nullptr;
}

}  // namespace crv::cards
