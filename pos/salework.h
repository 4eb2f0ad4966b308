#pragma once
// The register's rules that several of its windows share: the sale hand-offs between the
// windows, the totals of a sale, its number, its stock, the register's card reference and
// the cash drawer.
//
// Hand-offs (process-wide, as every module field: one sale window runs at a time):
//   SaleFinished     the tender window finished the sale (the sale window saves it)
//   ReceiptCopies    copies of the next register receipt; back to 1 after it
//   ReceiptPreview   1: the next receipt goes to the previewer
//   RecalledSaleID   the suspended sale chosen in the recall list (0: none)
//   CurrentRegister  the register the sale window rings sales up on
//   CurrentSaleID    the sale being rung up (the drawer summary leaves it out)
#include <string>

#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvmisc/giftlinekeys.h"

namespace crv::pos {

inline Byte SaleFinished = 0;
inline Byte ReceiptCopies = 1;
inline Byte ReceiptPreview = 0;
inline Long RecalledSaleID = 0;
inline UShort CurrentRegister = 0;
inline Long CurrentSaleID = 0;
// The sale window and its line form: an item whose price must be keyed, a note the form
// hands back as a text line, the serial numbers chosen for a line.
inline Str<15> PendingItemID;
inline Str<100> PendingLineNote;
inline Str<1000> SerialNumberText;

// Marker item ids of gift-card lines.
inline constexpr const char* kGiftIssue = kGiftIssueItem;
inline constexpr const char* kGiftReload = kGiftReloadItem;
inline constexpr const char* kGiftRefund = kGiftRefundItem;
bool isGiftLine(const std::string& itemId);

// The rows of the sales table told apart one way, everywhere: a drawer entry has its party
// set; a completed sale has its number; anything else of a register is a sale being rung up.
inline bool isDrawerEntry(const CSHEADB_Rec& h) { return !h.DrawerParty.blank(); }
inline bool isCompletedSale(const CSHEADB_Rec& h) { return !isDrawerEntry(h) && !h.InvoiceNo.blank() && !h.Suspended; }
// A sale still on a sale window (stored as the window opened, marked with its session): no
// list, total or posting counts it until it is saved.
inline bool isOpenSale(const CSHEADB_Rec& h) { return !h.EnteredBy.blank(); }

// A new sale on the register, as the sale window opens it: a cash sale dated today, showing
// the next cash-sale number.
void primeSale(CSHEADB_Rec& sale, UShort registerId);
// The line a scanned or typed item becomes: `quantity` of `item` at `price`, its description,
// unit, tax flag and note, and for a stock item its default location and bin. (The note also
// follows the line as a text line of its own, which is what the receipt prints.)
CSDETB_Rec itemLine(Long saleId, const INMASTER_Rec& item, double quantity, const Decimal& price);
// The sale closed for tender: dated and timed now, sold by the user, numbered `number`.
void stampSale(CSHEADB_Rec& sale, const std::string& number);
// What the customer handed over, and the change that is due on it (never below nothing).
Decimal tenderedOf(const CSHEADB_Rec& sale);
Decimal changeDue(const CSHEADB_Rec& sale);

// The company's next cash-sale number as it stands (shown while a sale is rung up).
std::string peekCashSaleNumber();
// Takes the company's next cash-sale number and raises it, in one transaction that reads it
// again, so two registers never take the same number; "" (reported) when it could not.
std::string takeCashSaleNumber();

// The sale's totals worked out again from its lines: subtotal, taxable total, discounts,
// tax at the company's rate, total.
void totalSale(CSHEADB_Rec& sale);

// The stock of the sale's stock lines committed (`sign` +1: a sale saved) or given back (-1:
// a suspended sale recalled, a completed sale voided): the item's committed quantity and
// that of its location and bin. Joins the caller's transaction (or opens its own); false
// when a write failed, with why in `why`: the caller tells it once its transaction has ended,
// so that nobody waits on a message box.
bool CommitSaleStock(Long saleId, int sign, std::string& why);

// The serial units of the item sold on the line go back to stock (not sold on any line).
void releaseSerialUnits(const std::string& itemId, Long detailId);
// The same inside the caller's transaction, saying nothing: false when a write failed.
bool freeSerialUnits(const std::string& itemId, Long detailId);

// An item found by what the cashier scanned or typed: a number first as a UPC, then as an
// item id. True with the item in the INMASTER buffer.
bool findItem(const std::string& code);
// The item's price at the sale's level (1, or the customer's level): 0 when it has none.
Decimal itemPrice(const std::string& itemId, Long customerId);

// The register's card reference for its next card transaction (from the CSBATCH buffer).
void setRegisterCardRef();

// "CashDrawer" of the station's setup: opens the drawer, or tells the cashier why it could
// not be opened. Nothing happens when the station has no drawer.
void openCashDrawer();

// A quantity as receipts and messages write it: "3", "2.5".
std::string plainNumber(const Decimal& v);

// The amount as the messages write it ("$1,234.50").
std::string currencyText(const Decimal& amount);

// "Two", "Three", "Four" or the number, for the failed-reversal notices.
std::string countWord(int n);
// The notice after reversals that failed (nothing for 0).
void tellFailedReversals(int failed);

}  // namespace crv::pos
