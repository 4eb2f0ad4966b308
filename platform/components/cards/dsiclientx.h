#pragma once
// The first card processor's control (its programmatic id "DSICLIENTX.DSICLientXCtrl."),
// simulated: the same three calls, TStream XML in and RStream XML out, and a processor
// behind it that keeps a journal, an open batch with its summary and close, and gift-card
// balances. Its state lives in the company's data folder ("CardProcessor1.json", see
// cardsim.h), so it behaves as one processor for every run and session of a company.
//
// Calls, in the order the card procedures make them:
//   SetConnectTimeout(seconds)
//   ServerIPConfig("primary;backup", 0)   reply CmdStatus "Success" when a host answers;
//                                          "Error" ("No Live IPs") when both names are blank
//                                          or end in ".offline", or the processor is set
//                                          off line
//   ProcessTransaction(message, 1, "", "")  the reply text; empty when the processor does not
//                                          answer (time-out, off line, not configured)
//
// Transaction messages (<TStream><Transaction>): TranType "Credit" or "PrePaid", TranCode,
// InvoiceNo, RefNo, Account (Track2, or AcctNo with ExpDate), Amount/Purchase, TransInfo/
// AuthCode, an optional <Duplicate>Override</Duplicate>. Replies carry CmdResponse
// (ResponseOrigin, DSIXReturnCode, CmdStatus "Approved"/"Declined"/"Error", TextResponse)
// and, when approved, TranResponse (AcctNo masked, CardType, TranCode, AuthCode, RefNo,
// InvoiceNo, Memo, Amount with Purchase, Authorize and, for gift cards, Balance, AcqRefData,
// AVSResult, CVVResult). Values in both directions are XML-escaped.
//
// What the processor does:
//   credit  Sale, Return, VoiceAuth (needs the phoned AuthCode) are journalled in the open
//           batch; the same card, code, amount and invoice again in the open batch is
//           declined "AP DUPE" unless the message overrides it. VoidSale (of a Sale or
//           VoiceAuth) and VoidReturn must name by RefNo an approved, not yet voided
//           transaction of the open batch for the same amount; else declined.
//   gift    Issue (a card not yet issued), Reload, Balance, Sale (the whole amount or
//           declined "INSUFFICIENT FUNDS"), NoNSFSale (approves what the card holds, the
//           Authorize amount, when it holds less: a partial approval), Return (adds value),
//           VoidSale, VoidReturn, VoidIssue, VoidReload (by RefNo, as for credit). A card not
//           issued is declined "CARD NOT ACTIVE". Gift cards are not part of the credit batch.
// Admin messages (<TStream><Admin>): BatchSummary answers the open batch's figures
// (BatchNo, BatchItemCount, NetBatchTotal, Credit/Debit Purchase/Return Count/Amount);
// BatchClose closes it when every figure sent equals the open batch's ("Success"), else
// CmdStatus "Error" with the reason.
// Test cards and queued outcomes: cardsim.h.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/components/cards/cardsim.h"

namespace crv::cards {

class DSIClientX {
 public:
  // The name of the state file in the data folder.
  static constexpr std::string_view StateName = "CardProcessor1";

  explicit DSIClientX(const std::filesystem::path& dataFolder);
  ~DSIClientX();
  DSIClientX(const DSIClientX&) = delete;
  DSIClientX& operator=(const DSIClientX&) = delete;

  void SetConnectTimeout(int seconds);
  std::string ServerIPConfig(std::string_view hosts, int flags);
  std::string ProcessTransaction(std::string_view message, int flags, std::string_view reserved1,
                                 std::string_view reserved2);

  // The processor's state file of a company (for test set-up: sim::queueOutcome,
  // sim::setOffline).
  static sim::StateFile state(const std::filesystem::path& dataFolder);

 private:
  sim::StateFile state_;
  int timeout_ = 0;
  bool configured_ = false;
};

// The first processor's journal (sim::JournalEntry).
std::vector<sim::JournalEntry> journal(const std::filesystem::path& dataFolder);
// Summary amounts written signed with leading zeros ("+000115.50") instead of plainly.
void setPaddedSummaryAmounts(const std::filesystem::path& dataFolder, bool padded);
// The open batch's number.
long openBatch(const std::filesystem::path& dataFolder);
// A gift card's balance in cents; -1 when the card is not issued.
std::int64_t giftBalance(const std::filesystem::path& dataFolder, std::string_view cardNumber);

// For tests of what a card procedure sends: while an observer lives, every message handed
// to ProcessTransaction in this process is given to it. Nothing is kept anywhere else.
class MessageObserver {
 public:
  explicit MessageObserver(std::function<void(std::string_view)> seen);
  ~MessageObserver();
  MessageObserver(const MessageObserver&) = delete;
  MessageObserver& operator=(const MessageObserver&) = delete;
};

}  // namespace crv::cards
