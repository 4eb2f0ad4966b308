#pragma once
// Card payments of unposted invoices and billings: the "Card"/"Void" button of the trade
// invoice and billing forms, the reversal they and the batch list's deletes run, and the
// queue of reversals the processor did not approve (kept under the card-retry batch 100 of
// CSHEADB and sent again when a batch list opens).
//
// The card procedures themselves are the card folder's, called by name: "UpdateCSAuthB"
// takes the card and writes the CSAUTHB row, "ChargeItProProcess" runs the second
// processor's card program, "ProcessCardTransaction" sends a reversal,
// "PrintCreditCardReceipt" prints the receipt.
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/cs/csauthb.h"

namespace crv::ui {
class Window;
}
namespace crv {
struct CSAUTHB_Rec;
}

namespace crv::ar {

// The card-retry batch of CSHEADB: sales and invoice payments whose reversal failed.
inline constexpr ULong CardRetryBatch = 100;

// The invoice's (first) card authorisation, read into the CSAUTHB buffer.
bool readInvoiceCard(Long invoice);

// The reference sent with a new card sale of the invoice: the invoice id and a running
// number, never one a stored authorisation (unposted or posted) already carries, so two
// sales never share a reference, whoever takes them and however close together.
std::string newCardReference(Long invoice);

// The card request of a stored authorisation row: its number (and, for credit cards, its
// expiry) deciphered, its reference, code, invoice reference and amount. The kind and the
// transaction code are the caller's.
void loadCardRequest(const CSAUTHB_Rec& row, bool withExpiry);
// Sends the request through the first processor; true when approved (the results are in
// the GLO card fields until wipeCardRequest). No processor: not approved.
bool sendCardRequest(bool quiet);
// Clear card data and the request's references are wiped.
void wipeCardRequest();

// Sends the reversal of the authorisation in the CSAUTHB buffer through the first processor:
// number and expiry deciphered from the row, the card kind from its type, "VoidSale" (or
// "VoidReturn" for a negative amount), its reference, code and invoice reference. The clear
// card data is wiped after the call. The buffer holds the row again afterwards.
enum class CardReversal { Approved, NotApproved, Gone };
CardReversal sendCardReversal(bool quiet);

// The row `record` of CSAUTHB leaves its invoice for the card-retry batch (its header made
// when there is none). False when it could not be moved (the user was told).
bool queueCardForRetry(Long record);

// The reversal of the invoice and billing forms, on the authorisation in the CSAUTHB
// buffer: a telephone authorisation never sent is deleted (its sale goes back to its
// register's batch); an approved reversal deletes the row; one not approved is queued and
// the user is told it will be sent later. Answers the number queued.
int reverseCardAuthorisation();

// The card button of a form: its states and what the form locks while a card pays.
struct CardButtonLayout {
  std::vector<std::string> locked;  // disabled while a card pays
  std::vector<std::string> hidden;  // hidden while a card pays
  std::string noAmount;             // the refusal when there is nothing to charge
  bool secondProcessor = false;     // the card program runs for SYS.CreditCardSystem 2
  std::string button = "?Card";
  std::string checkNo = "?ARIB:CheckNo";
};

class InvoiceCardButton {
 public:
  explicit InvoiceCardButton(CardButtonLayout layout) : layout_(std::move(layout)) {}

  // The form opened on the invoice in the ARINVB buffer: one a card paid opens locked.
  void Opened(ui::Window& w);
  // The button was pressed (the form's fields are in the buffer): charge, or void. `net` is
  // the amount to charge, `tax` the invoice's total tax.
  void Pressed(ui::Window& w, Long request, const Decimal& net, const Decimal& tax);
  // The form closes without its invoice saved.
  enum class Closing { Go, Stay, SaveInstead };
  Closing Close(Long originalRequest);
  // The form's close event by that rule (`saved`: the record on the form was saved): true
  // when the window stays open, to be saved through OK when the payment predates the form.
  bool CloseStopped(bool saved, Long originalRequest);
  // A new invoice starts on the form (the batch-insert mode after a save): unlocked.
  void NewInvoice(ui::Window& w);
  bool locked() const { return locked_; }

 private:
  void lock(ui::Window& w, bool on);

  CardButtonLayout layout_;
  bool locked_ = false;
  bool takenHere_ = false;  // a card was charged while an existing invoice was changed
};

}  // namespace crv::ar
