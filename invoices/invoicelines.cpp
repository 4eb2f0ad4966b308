/*
 * Adds lines to an unposted invoice: the components of a bundle, or a finance charge with its
 * explaining text. Each line is built in the shared ARDB buffer and added to ARDETB, so whatever
 * ARDB held before is lost. Bundle lines get their position from placeLineAfter, which works on
 * SequenceNo across the whole table and not per invoice. The finance charge goes from the
 * customer's overdue balance through the monthly rate to the line amount. Failures to save are
 * shown to the clerk as messages.
 */
#include "invoices/invoicelines.h"

#include <string>
#include <vector>

#include "invoices/invoicedata.h"
#include "invoices/invoicemodule.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using namespace crv::ui;

namespace {

bool ensureOpen(const db::File& f) { return db::isOpen(f) || OPEN(f); }

// Quotes a name the way the connected database wants it; the statements below use it for table
// names as well as columns.
std::string col(const char* name) { return db::connection()->dialect().quote(name); }

// MAX over an empty table is null, which becomes 0, so the first line of all is numbered 1.
Long highestSequence() {
  db::Statement st = db::connection()->prepare("SELECT MAX(" + col("SequenceNo") + ") FROM " + col("ARDETB"));
  if (!st || st.step() != db::Step::Row || st.isNull(0)) return 0;
  return static_cast<Long>(st.int64(0));
}

bool sequenceTaken(Long n) {
  db::Statement st = db::connection()->prepare("SELECT 1 FROM " + col("ARDETB") + " WHERE " + col("SequenceNo") +
                                               " = ? LIMIT 1");
  if (!st) return false;
  st.bind({db::Param(static_cast<std::int64_t>(n))});
  return st.step() == db::Step::Row;
}

std::string percentText(const Decimal& rate) { return FORMAT(Value(rate), "@n6.2") + "%"; }

}  // namespace

Long placeLineAfter(Long after) {
  static thread_local ARDETB_Rec row;
  if (!ensureOpen(db::File(row))) return after + 1;
  if (after < 0) return highestSequence() + 1;
  const Long n = after + 1;
  if (!sequenceTaken(n)) return n;
  // Every line at or above the new number moves up by one, in one statement inside one
  // transaction: the numbers stay distinct at every moment a reader can see.
  db::Transaction t({ARDETB}, 1);
  db::Statement st = db::connection()->prepare("UPDATE " + col("ARDETB") + " SET " + col("SequenceNo") + " = " +
                                               col("SequenceNo") + " + 1 WHERE " + col("SequenceNo") + " >= ?");
  bool ok = static_cast<bool>(st);
  if (ok) {
    st.bind({db::Param(static_cast<std::int64_t>(n))});
    ok = st.run();
  }
  if (t && ok) ok = t.commit();
  if (!ok) MESSAGE(db::connection()->lastError().text + " Saving ARDetB");
  return n;
}

// `first` is used as given for the first line, so its place must be free already. `last` is the
// number of the latest line saved and 0 until there is one. A component that fails leaves it
// unchanged, so the next component asks for the same place again.
std::vector<std::string> addBundleComponentLines(Long invoice, Long first, int priceLevel, Long& last) {
  std::vector<std::string> serialised;
  static thread_local INMASTER_Rec item;
  static thread_local INPRICE_Rec price;
  const db::File items(item), prices(price);
  const bool itemsOpen = ensureOpen(items), pricesOpen = ensureOpen(prices);
  if (!ensureOpen(ARDETB)) return serialised;
  auto& parts = *INVMOD.BundleComponents;
  Long seq = first;
  last = 0;
  for (int i = 1; i <= parts.RECORDS(); ++i) {
    const BundleComponentEntry part = parts.entry(i);
    if (last != 0) seq = placeLineAfter(last);
    CLEAR(item);
    item.ItemID = part.ItemID;
    const bool known = itemsOpen && GET(items, item.KEYITEMID);
    // A component whose item is not on file still gets its line, with the item id but blank
    // description, unit, account, location and bin.
    if (!known) CLEAR(item);
    CLEAR(price);
    price.ItemID = part.ItemID;
    // Price level 0 is looked up as level 1. Where no price is filed for the level, the line goes
    // in at a price of 0.
    price.Level = static_cast<Byte>(priceLevel == 0 ? 1 : priceLevel);
    const bool priced = pricesOpen && GET(prices, price.KEYITEMLEVEL);
    clearError();

    CLEAR(ARDB);
    if (!db::primeAutoInc(ARDETB)) {
      MESSAGE(ERROR() + " Autoincrementing ARDetB");
      continue;
    }
    ARDB.InvoiceID = invoice;
    ARDB.ItemID = part.ItemID;
    ARDB.Description = item.Description.clip();
    ARDB.UnitName = item.UnitName;
    // The component's quantity is per bundle: 1.25 in each of 3 bundles gives 3.75, and at a price
    // of 1.17 the 4.3875 is rounded to an amount of 4.39.
    ARDB.Quantity = Decimal(part.Quantity) * Decimal(INVMOD.BundleCount);
    ARDB.UnitPrice = priced ? Decimal(price.Price) : Decimal(0);
    ARDB.Amount = (Decimal(ARDB.Quantity) * Decimal(ARDB.UnitPrice)).rounded(2);
    ARDB.TotalAmount = Decimal(ARDB.Amount).toString(2);
    ARDB.GLAccount = item.InventoryAccount;
    ARDB.RelieveInventory = 1;
    ARDB.LocationID = item.DefaultLocation;
    ARDB.BinID = item.DefaultBin;
    ARDB.SequenceNo = seq;
    if (!ADD(ARDETB)) {
      MESSAGE(ERROR() + " Inserting ARDetB");
      continue;
    }
    last = seq;
    // Reached only once the line is saved, so the notice never names a component that was not
    // added.
    if (known && item.Serialized != 0)
      serialised.push_back((part.ItemID.clip() + " (" + item.Description.clip() + ")").substr(0, 60));
  }
  return serialised;
}

std::string serialNumberNotice(const std::vector<std::string>& parts) {
  if (parts.empty()) return {};
  if (parts.size() == 1)
    return "It has been determined that one of the line items |added contains a serialized inventory item. You "
           "MUST |edit this line item and assign a serial number before |posting this invoice. |The serialized item "
           "found is Item " +
           parts.front() + ".";
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Two items read "A and B", three read "A, B, and C".
    if (i > 0) joined += parts.size() == 2 ? " and " : i + 1 == parts.size() ? ", and " : ", ";
    joined += parts[i];
  }
  // Only the list of items is cut, so the closing instruction stays whole. Four entries of 60
  // characters come to 250 with their separators and fit; five come to 312 and lose their end.
  if (joined.size() > 255) joined.resize(255);
  return "It has been determined that " + std::to_string(parts.size()) + " of the |" +
         "line items added contain serialized inventory items. |" +
         "You MUST edit these line items and assign serial |" + "numbers before posting this invoice.|" +
         "The serialized items found include Items " + joined + ".";
}

// Takes the first row of the settings table and falls back from the finance charge account to the
// miscellaneous income account and then the default one. The answer is blank when there is no row
// or all three are blank.
std::string financeChargeIncomeAccount() {
  static thread_local SYSTEMS_Rec sys;
  const db::File f(sys);
  if (!ensureOpen(f)) return {};
  SET(f);
  const bool found = NEXT(f);
  clearError();
  if (!found) return {};
  return !sys.FinanceChargeAccount.blank() ? sys.FinanceChargeAccount.clip()
         : !sys.MiscIncomeAccount.blank()  ? sys.MiscIncomeAccount.clip()
                                           : sys.DefaultIncomeAccount.clip();
}

// 1200 is twelve months times one hundred, as the rate is a yearly percentage: 1234.56 at 18 gives
// 18.5184. The result is not yet in cents; the line amount is rounded separately, here to 18.52.
Decimal monthlyFinanceCharge(const Decimal& balance, const Decimal& annualRate) {
  return (balance * annualRate / Decimal(1200)).rounded(15);
}

// False means nothing was added, because a table would not open, there was nothing to charge or
// the clerk declined. True means the clerk agreed; a line that could not be saved has then been
// reported by message.
bool addFinanceChargeLines(Long invoice, Long customer) {
  static thread_local ARCUST_Rec cust;
  const db::File customers(cust);
  if (!ensureOpen(customers) || !ensureOpen(ARINV) || !ensureOpen(ARDETB)) return false;
  CLEAR(cust);
  cust.CustomerID = customer;
  const bool known = GET(customers, cust.KEYCUSTOMERID);
  clearError();
  const Decimal pastDue = known ? overdueBalance(customer, TODAY()) : Decimal(0);
  // Finance charges the customer already carries are taken off before the new one is figured: 1000
  // overdue with 40 of them leaves 960, which at 18 percent a year makes 14.40.
  const Decimal balance = pastDue - Decimal(cust.CurrentFinanceCharge);
  if (!known || balance <= Decimal(0)) {
    MESSAGE("This Customer has no outstanding balance, no |finance charge billing can be created.",
            "No Customer Balance", ICON::Exclamation);
    return false;
  }
  const Decimal rate = cust.FinanceCharge;
  if (rate.isZero()) {
    MESSAGE("This Customer has no finance charge rate, no |finance charge billing can be created.",
            "No Customer Finance Charge Rate", ICON::Exclamation);
    return false;
  }
  if (MESSAGE("This procedure will insert a line item which calculates |a finance charge based on one-twelfth of the "
              "annual |percentage rate of " +
                  percentText(rate) + ".",
              "Are you sure you wish to proceed?", ICON::Question, "&Yes|&No") != 1)
    return false;
  // The line posts and prints to the same account as the finance-charge invoices of the batch list.
  const std::string account = financeChargeIncomeAccount();
  CLEAR(ARDB);
  if (!db::primeAutoInc(ARDETB)) {
    MESSAGE(ERROR() + " Autoincrementing ARDetB");
  } else {
    ARDB.InvoiceID = invoice;
    ARDB.ItemID = "FINANCE";
    ARDB.Description = "Finance Charge";
    ARDB.Quantity = 1;
    ARDB.UnitPrice = monthlyFinanceCharge(balance, rate);
    ARDB.Amount = Decimal(ARDB.UnitPrice).rounded(2);
    ARDB.GLAccount = account;
    ARDB.IncomeAccount = account;
    ARDB.TotalAmount = Decimal(ARDB.Amount).toString(2);
    ARDB.FinanceCharge = 1;
    if (!ADD(ARDETB)) MESSAGE(ERROR() + " Inserting ARDetB");
  }
  CLEAR(ARDB);
  if (!db::primeAutoInc(ARDETB)) {
    MESSAGE(ERROR() + " Autoincrementing ARDetB");
    return true;
  }
  ARDB.InvoiceID = invoice;
  ARDB.TextFlag = 1;
  // Gets the reduced balance and the rate the charge was figured on, so the printed explanation
  // agrees with the amount above it.
  ARDB.Text = financeChargeText(balance, rate);
  if (!ADD(ARDETB)) MESSAGE(ERROR() + " Inserting ARDetB");
  return true;
}

}  // namespace crv::ar
