/*
 * Builds the cash-sale work a register needs: it numbers and stamps sales, builds and totals their
 * lines, commits stock, frees serial units, finds and prices items, and opens the drawer. A sale
 * starts with a number that is only peeked at; stampSale later puts in the number handed to it,
 * and takeCashSaleNumber is the call that uses one up. Lines made by itemLine carry a stock flag
 * that CommitSaleStock obeys, and totalSale adds up the lines on file under the sale's record id.
 * Several functions work through shared record buffers: findItem fills INM, and setRegisterCardRef
 * reads CSB.
 */
#include "pos/salework.h"

#include <cctype>
#include <string>
#include <vector>

#include "frame/cardrequest.h"
#include "platform/components/drawer/drawer.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/unattended.h"
#include "platform/suite/crvdata/cs/csheadb.h"

namespace crv::pos {

namespace {

// Drops blanks at both ends and folds case, so two ids that differ only in those ways compare
// equal.
std::string key(std::string_view s) { return UPPER(CLIP(LEFT(s))); }

// Puts the pending error's text in front of the given words, so it must be called before the error
// is cleared. Callers start their words with a blank to keep the two apart.
std::string failure(const std::string& what) { return std::string(CLIP(ERROR())) + what; }

// Takes the first row in record-id order. With no row the record comes back cleared and the result
// is still true; false means the read itself failed. A caller that needs a real row must check
// RecordID too.
bool readSettings(SYSTEMS_Rec& s) {
  const db::Read r = db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  if (!r) CLEAR(s);
  return !r.failed();
}

bool allDigits(const std::string& s) {
  // Without this an empty string would pass the loop and count as a number.
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool isGiftLine(const std::string& itemId) { return isGiftCardItem(itemId); }

void primeSale(CSHEADB_Rec& sale, UShort registerId) {
  sale.BatchID = registerId;
  sale.Date = TODAY();
  sale.BillToLine1 = "Cash Sale";
  sale.CustomerID = 0;
  sale.InvoiceNo = peekCashSaleNumber();
}

CSDETB_Rec itemLine(Long saleId, const INMASTER_Rec& item, double quantity, const Decimal& price) {
  CSDETB_Rec d;
  CLEAR(d);
  d.HeaderID = saleId;
  d.ItemID = item.ItemID;
  d.UPC = Decimal(item.UPC);
  d.Description = item.Description.clip().substr(0, 50);
  d.Unit = item.UnitName;
  d.Taxable = item.Taxable;
  d.Quantity = quantity;
  d.UnitPrice = price.toDouble();
  // The product is rounded, not the price: 2.5 at 1.333 is 3.3325, stored as 3.33, while UnitPrice
  // keeps 1.333.
  d.Amount = (Decimal::fromDouble(quantity, 4) * price).rounded(2);
  d.Text = item.Note.clip();
  // A non-stock item leaves StockLine at zero from the CLEAR, and CommitSaleStock then passes over
  // the line.
  if (!item.NonStock) {
    d.StockLine = 1;
    d.LocationID = item.DefaultLocation;
    d.BinID = item.DefaultBin;
  }
  return d;
}

void stampSale(CSHEADB_Rec& sale, const std::string& number) {
  sale.Date = TODAY();
  sale.Time = CLOCK();
  sale.SoldBy = USERID.clip();
  sale.InvoiceNo = number;
}

Decimal tenderedOf(const CSHEADB_Rec& sale) {
  return Decimal(sale.CashTendered) + Decimal(sale.CheckAmount) + Decimal(sale.CreditCardAmount) + Decimal(sale.DebitCardAmount) +
         Decimal(sale.GiftCardAmount) + Decimal(sale.OtherTendered);
}

Decimal changeDue(const CSHEADB_Rec& sale) {
  const Decimal change = tenderedOf(sale) - (Decimal(sale.Total) + Decimal(sale.ExtraDue));
  return change > Decimal(0) ? change : Decimal(0);
}

std::string peekCashSaleNumber() {
  SYSTEMS_Rec s;
  readSettings(s);
  return std::to_string(s.NextCashSale);
}

// Returns the number used up, or an empty string after telling the user it could not be saved;
// callers must check for empty. SYSTEMS is closed again only if it was opened here.
std::string takeCashSaleNumber() {
  const bool wasOpen = db::isOpen(SYSTEMS);
  if (!wasOpen) OPEN(SYSTEMS);
  std::string number;
  {
    // The enclosing braces end the transaction before SYSTEMS may be closed below.
    db::Transaction t({SYSTEMS});
    SYSTEMS_Rec first;
    if (t && readSettings(first) && first.RecordID != 0) {
      // Read again and raised inside the transaction: the number is this register's alone.
      const db::Read r = db::update(
          &SYSTEMS_Rec::KEYRECORDID, [&](SYSTEMS_Rec& k) { k.RecordID = first.RecordID; },
          [&](SYSTEMS_Rec& row) {
            // The old value is handed out and the next one stored: 1041 on file returns "1041" and
            // leaves 1042.
            number = std::to_string(row.NextCashSale);
            row.NextCashSale = row.NextCashSale + 1;
            return true;
          });
      // A number whose raise was not committed could be given out again, so it is dropped.
      if (!r || !t.commit()) number.clear();
    }
  }
  if (number.empty()) ui::MESSAGE(failure(" Saving Systems"));
  if (!wasOpen) CLOSE(SYSTEMS);
  clearError();
  return number;
}

// Sets the totals in the record passed in and leaves writing it to the caller. With 50.00 of
// lines, 40.00 of them taxable, and a rate of 8.25, tax is 3.30 and the total 53.30. Discounts are
// summed for DiscountAmt but not taken off the subtotal.
void totalSale(CSHEADB_Rec& sale) {
  Decimal subtotal, taxable, discount;
  const Long id = sale.RecordID;
  db::forEach(
      &CSDETB_Rec::KEYHEADERID, [id](CSDETB_Rec& k) { k.HeaderID = id; }, [id](const CSDETB_Rec& d) { return d.HeaderID == id; },
      [&](const CSDETB_Rec& d) {
        subtotal += Decimal(d.Amount);
        if (d.Taxable) taxable += Decimal(d.Amount);
        discount += Decimal(d.Discount);
      });
  SYSTEMS_Rec s;
  readSettings(s);
  sale.Subtotal = subtotal;
  sale.TaxableTotal = taxable;
  sale.DiscountAmt = discount;
  sale.Tax = (Decimal::fromDouble(s.SalesTaxRate, 6) * taxable / Decimal(100)).rounded(2);
  sale.Total = subtotal + Decimal(sale.Tax);
}

// Adds each stock line's quantity times sign to the committed quantity of the item and of its
// location and bin. A sign of 1 commits and -1 takes back: a line of 2 with -1 lowers both by 2.
// On failure it returns false with the reason in why, leaving the message to the caller.
bool CommitSaleStock(Long saleId, int sign, std::string& why) {
  std::vector<CSDETB_Rec> lines;
  if (db::collect(lines, &CSDETB_Rec::KEYHEADERID, [saleId](CSDETB_Rec& k) { k.HeaderID = saleId; },
                  [saleId](const CSDETB_Rec& d) { return d.HeaderID == saleId; })
          .failed()) {
    why = failure(" Reading CSDetB");
    return false;
  }
  if (!db::isOpen(INMASTER)) OPEN(INMASTER);
  if (!db::isOpen(INITEM)) OPEN(INITEM);
  // One transaction spans all the lines, and each failure below returns before the commit.
  db::Transaction t({INMASTER, INITEM});
  if (!t) {
    why = failure(" Saving INMaster");
    return false;
  }
  for (const CSDETB_Rec& d : lines) {
    if (!d.StockLine || d.TextFlag) continue;
    const Decimal qty = Decimal::fromDouble(d.Quantity, 4) * Decimal(sign);
    const db::Read item = db::update(
        &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = d.ItemID; },
        [&](INMASTER_Rec& r) {
          r.QuantityCommitted = Decimal(r.QuantityCommitted) + qty;
          return true;
        });
    if (item.failed()) {
      why = failure(" Saving INMaster");
      return false;
    }
    if (!item) continue;  // an item no longer on file commits nothing
    const db::Read bin = db::update(
        &INITEM_Rec::KEYITEMLOCBIN,
        [&](INITEM_Rec& k) {
          k.ItemID = d.ItemID;
          k.LocationID = d.LocationID;
          k.BinID = d.BinID;
        },
        [&](INITEM_Rec& r) {
          r.QuantityCommitted = Decimal(r.QuantityCommitted) + qty;
          return true;
        });
    // Only a failed update stops the work; a missing bin record is passed over, and the item's own
    // figure still changes.
    if (bin.failed()) {
      why = failure(" Saving INItem");
      return false;
    }
  }
  if (!t.commit()) {
    why = failure(" Saving INMaster");
    return false;
  }
  return true;
}

void releaseSerialUnits(const std::string& itemId, Long detailId) {
  if (!freeSerialUnits(itemId, detailId)) ui::MESSAGE(failure(" Saving INPurch"));
}

// Walks the item's units in key order and clears the sale link of those held by this detail line.
// Finding none counts as success; false means a read or write failed.
bool freeSerialUnits(const std::string& itemId, Long detailId) {
  return !db::updateEach(
      &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = itemId; },
      [&](const INPURCH_Rec& u) { return key(u.ItemID.str()) == key(itemId); },
      [&](INPURCH_Rec& u) {
        // Returning false leaves the unit as it is, so units linked to other lines are not
        // touched.
        if (u.Status.clip() != "C" || u.SaleLink != detailId) return false;
        u.QuantitySold = 0;
        u.SaleLink = 0;
        u.Status = "";
        return true;
      })
              .failed();
}

// Tries an all-digit entry as a UPC first, then as an item id, so a numeric item id is still found
// when no UPC matches. Success leaves the item in INM.
bool findItem(const std::string& entered) {
  const std::string code = CLIP(LEFT(entered));
  if (code.empty()) return false;
  if (allDigits(code) && code.size() <= 30) {
    const Decimal upc = Decimal::fromText(code);
    // The UPC search reads into a local record, so a miss does not disturb INM.
    INMASTER_Rec m;
    const db::Read r = db::first(
        m, &INMASTER_Rec::KEYUPC, [&](INMASTER_Rec& k) { k.UPC = upc; }, [&](const INMASTER_Rec& x) { return Decimal(x.UPC) == upc; });
    if (r) {
      INM = m;
      return true;
    }
  }
  return bool(db::find(INM, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = code; }));
}

// Uses price level 1 unless the customer is on file with a nonzero level. There is no step back to
// level 1: a customer at level 3 gets 0 for an item without a level 3 price.
Decimal itemPrice(const std::string& itemId, Long customerId) {
  Byte level = 1;
  if (customerId != 0) {
    ARCUST_Rec c;
    if (db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customerId; }) && c.PriceLevel != 0)
      level = static_cast<Byte>(c.PriceLevel);
  }
  INPRICE_Rec p;
  if (!db::find(p, &INPRICE_Rec::KEYITEMLEVEL, [&](INPRICE_Rec& k) {
        k.ItemID = itemId;
        k.Level = level;
      }))
    return Decimal(0);
  // The price as the price list keeps it: only the line's amount is rounded to cents.
  return Decimal(p.Price);
}

// CSB must already hold the register's record, since the reference is built from its CardSequence
// and BatchID.
void setRegisterCardRef() {
  ar::CARDMOD.RegisterCardRef = registerCardReference(CSB.CardSequence, CSB.BatchID);
}

// The setting must match one of the two texts exactly; with anything else no drawer is tried and
// nothing is said.
void openCashDrawer() {
  const std::string setting = suiteSetting("CashDrawer");
  drawer::DrawerSettings s;
  if (setting == "M-S Cash Drawer USB") {
    s.kind = drawer::DrawerKind::UsbLibrary;
  } else if (setting == "ESC/POS Receipt Printer") {
    s.kind = drawer::DrawerKind::EscPos;
    s.device = suiteSetting("CashDrawerDevice");
  } else {
    return;
  }
  const drawer::Kick k = drawer::openCashDrawer(s);
  if (k.result == drawer::KickResult::NotFound)
    ui::MESSAGE("No M-S USB drawer could be found.||Please check your USB connection to the drawer. You may need |to unplug "
                "it and plug it back in to get it to be recognized by |the computer.",
                "Cash Drawer Not Found", ui::ICON::Exclamation);
  else if (k.result == drawer::KickResult::DeviceFailed)
    ui::MESSAGE("The cash drawer could not be opened.||" + k.error, "Cash Drawer Not Found", ui::ICON::Exclamation);
}

std::string plainNumber(const Decimal& v) {
  std::string t = v.toString();
  // Zeros are stripped only after a decimal point, so "2.5000" becomes "2.5" and "3.00" becomes
  // "3", but "100" stays whole.
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  return t;
}

std::string currencyText(const Decimal& amount) { return CLIP(EDITCURRENCY(amount, "Amount", "").str()); }

// Starts at two because tellFailedReversals words a single failure itself; from five up the digits
// are used.
std::string countWord(int n) {
  switch (n) {
    case 2: return "Two";
    case 3: return "Three";
    case 4: return "Four";
    default: return std::to_string(n);
  }
}

void tellFailedReversals(int failed) {
  if (ui::unattended()) return;  // nobody to tell: the queue sends them
  if (failed == 1)
    ui::MESSAGE("A card transaction was not successful and|will be processed automatically at a later time.");
  else if (failed > 1)
    ui::MESSAGE(countWord(failed) + " card transactions were unsuccessful and|will be processed automatically at a later time.");
}

}  // namespace crv::pos
