#pragma once
// The posting run of cash registers (POSTTYPE 17): the completed sales and drawer entries of
// the tagged registers become the posted cash-sale history, the stock they sold leaves the
// shelves, and the ledger gets the money.
//
// As with the other runs, every row is checked first and written only when nothing stands in
// the way, all of it in the one transaction the checks ran in; a refused or failed run writes
// nothing and lists why, one reason a line.
//
// What is posted, per register (CSHEADB rows whose batch id is the register's):
// - a completed sale (it has its sale number) becomes a CSHEADER row with its lines as
//   CSDETAIL rows and its card payments as CSAUTH rows, under the same record and line ids;
//   each stock line takes its quantity off the item's quantity on hand and committed
//   quantity, and off those of its location and bin; the serial units sold on it are relieved
//   (sold and relieved quantity 1, still linked to the line);
// - a drawer entry (cash added or removed: its drawer party is set) becomes a CSHEADER row;
// - the ledger, one balanced entry a row (journal "CS", the sale or entry's record id):
//   a sale debits each tender to its account: cash less change, checks and other tender to
//   the cash account, credit and debit cards to the bank account, gift cards redeemed to
//   refunds payable (each falling back to the cash account when the company names none); it
//   credits each line's income account (the item's, else the company's default income
//   account), a gift card sold to refunds payable (what the card holds is owed to its holder;
//   income when none is named), and the sales tax account with the tax; a drawer entry debits
//   (cash added) or credits (cash removed) the cash account against the entry's own account;
// - the register's last posting date; the unposted rows are deleted.
//
// Left in the register: suspended sales, and sales still being rung up (no sale number yet).
// Refused: a register another user has claimed, a row whose date lies in no open fiscal
// period, an account the ledger does not have, a sale whose tender does not balance its total.
#include <string>
#include <vector>

#include "platform/runtime/types.h"

namespace crv {

struct RegisterPostingResult {
  bool posted = false;
  std::vector<std::string> reasons;  // why nothing was posted
  Long sales = 0;
  Long drawerEntries = 0;
  Long lines = 0;
  Long skipped = 0;  // suspended or still being rung up, left in their registers
  Long ledgerRows = 0;
};

// Posts the registers with these ids (in this order).
RegisterPostingResult postRegisters(const std::vector<Long>& registerIds);

// Registers the run for POSTTYPE 17: it posts the registers in TAGQUE and, when they cannot
// be posted, tells the user why ("Posting", exclamation icon).
void registerRegisterPosting();

}  // namespace crv
