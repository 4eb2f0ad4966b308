#include "platform/suite/crvmisc/postregisters.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetail.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csdrawlog.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/cs/csheader.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/giftlinekeys.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/ui/dialogs.h"

namespace crv {

namespace {

using posting::batchRefusal;
using posting::key;
using posting::Ledger;
using posting::table;

// A row of a register as the run sees it.
bool isDrawerEntry(const CSHEADB_Rec& h) { return !h.DrawerParty.blank(); }
bool isCompletedSale(const CSHEADB_Rec& h) { return !isDrawerEntry(h) && !h.InvoiceNo.blank(); }

class RegisterRun : public posting::BatchPostingRun<RegisterRun, RegisterPostingResult> {
  friend BatchPostingRun;

 public:
  explicit RegisterRun(std::vector<Long> registers)
      : BatchPostingRun(std::move(registers), "No register is tagged for posting.") {}

 private:
  // A row the run posts, read once with its lines: the checks and the writes use these copies,
  // and the unposted rows are removed by walks of their tables at the end.
  struct Planned {
    CSHEADB_Rec head;
    std::vector<CSDETB_Rec> lines;
  };
  // What the sold lines take off one shelf (an item, or its location and bin).
  struct Shelf {
    CSDETB_Rec line;  // the first line of it, for its ids
    Decimal quantity;
  };

  std::vector<db::File> files() const {
    return {table<CSBATCH_Rec>(),  table<CSHEADB_Rec>(),  table<CSDETB_Rec>(),   table<CSAUTHB_Rec>(),
            table<CSHEADER_Rec>(), table<CSDETAIL_Rec>(), table<CSAUTH_Rec>(),   table<INMASTER_Rec>(),
            table<INITEM_Rec>(),   table<INPURCH_Rec>(),  table<GLTRANS_Rec>(),  table<GLMASTER_Rec>(),
            table<GLFISCAL_Rec>(), table<SYSTEMS_Rec>(),  table<CSDRAWLOG_Rec>()};
  }

  static std::string rowName(const CSHEADB_Rec& h) {
    if (isDrawerEntry(h)) return "Drawer entry " + std::to_string(h.RecordID) + " (register " + std::to_string(h.BatchID) + ")";
    return "Sale " + h.InvoiceNo.clip() + " (register " + std::to_string(h.BatchID) + ")";
  }

  // A drawer's cash is on hand until a drawer entry banks it: its own account where the company
  // names one, else the company's cash account.
  std::string cash() const { return cashOr(sys_.DrawerCashAccount.clip()); }
  // The company's settings have no account of their own for card tenders or gift cards: card
  // money is settled into the bank account (as card receipts post), and what gift cards hold
  // is owed to their holders, as refunds payable are. Cash only where those are not named.
  std::string cardAccount() const { return cashOr(sys_.BankAccount.clip()); }
  std::string giftLiability() const { return sys_.RefundsPayable.clip(); }
  std::string giftTenderAccount() const { return cashOr(giftLiability()); }
  // The account a line's amount is credited to: a gift card sold is owed to its holder.
  std::string creditOfLine(const CSDETB_Rec& line) {
    const std::string item = line.ItemID.clip();
    if (isGiftCardItem(item) && !giftLiability().empty()) return giftLiability();
    return incomeOfItem(item);
  }
  std::string taxAccount() const { return sys_.SalesTaxAccount.clip(); }
  // What the run needs of an item: its income account and whether it is sold by serial unit.
  struct ItemFacts {
    std::string income;
    bool serialised = false;
  };
  const ItemFacts& factsOf(const std::string& item) {
    const std::string k = key(item);
    if (auto it = items_facts_.find(k); it != items_facts_.end()) return it->second;
    INMASTER_Rec m;
    const db::Read r = db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& f) { f.ItemID = item; });
    if (r.failed()) failed("Item " + item + " could not be read");
    ItemFacts facts;
    facts.income = r ? m.IncomeAccount.clip() : std::string();
    if (facts.income.empty()) facts.income = sys_.DefaultIncomeAccount.clip();
    facts.serialised = r && m.Serialized;
    return items_facts_[k] = facts;
  }
  std::string incomeOfItem(const std::string& item) {
    if (item.empty()) return sys_.DefaultIncomeAccount.clip();
    return factsOf(item).income;
  }

  void needAccount(const std::string& account, const std::string& what, const std::string& name) {
    if (account.empty()) refuse(name + " has no " + what + ".");
    else if (!accountKnown(account)) refuse(name + ": the " + what + " " + account + " is not in the ledger.");
  }

  // The planned rows' lines, in one walk over the range of their record ids.
  bool readLines(std::size_t from) {
    if (from == plan_.size()) return true;
    std::map<Long, std::size_t> at;
    for (std::size_t i = from; i < plan_.size(); ++i) at[plan_[i].head.RecordID] = i;
    const Long first = at.begin()->first, last = at.rbegin()->first;
    return !db::forEach(
                &CSDETB_Rec::KEYHEADERID, [first](CSDETB_Rec& k) { k.HeaderID = first; },
                [last](const CSDETB_Rec& d) { return d.HeaderID <= last; },
                [&](const CSDETB_Rec& d) {
                  if (auto it = at.find(d.HeaderID); it != at.end()) plan_[it->second].lines.push_back(d);
                })
                .failed();
  }

  // ---- the checks ----------------------------------------------------------------------------
  void checkBatch(Long id) {
    const std::string registerName = "Register " + std::to_string(id);
    if (id >= 100) {
      refuse(registerName + " is not a register.");
      return;
    }
    CSBATCH_Rec batch;
    if (std::string why = batchRefusal(id, registerName, batch); !why.empty()) {
      refuse(std::move(why));
      return;
    }
    const std::size_t from = plan_.size();
    const bool read = !db::forEach(
                           &CSHEADB_Rec::KEYBATCHID, [id](CSHEADB_Rec& k) { k.BatchID = static_cast<ULong>(id); },
                           [id](const CSHEADB_Rec& h) { return static_cast<Long>(h.BatchID) == id; },
                           [&](const CSHEADB_Rec& h) {
                             if (h.Suspended || (!isDrawerEntry(h) && !isCompletedSale(h))) {
                               ++result_.skipped;
                               return;
                             }
                             plan_.push_back({h, {}});
                             planned_.insert(h.RecordID);
                           })
                           .failed();
    if (!read) {
      failed("The sales of " + registerName + " could not be read");
      return;
    }
    if (!readLines(from)) {
      failed("The lines of the sales of " + registerName + " could not be read");
      return;
    }
    for (std::size_t i = from; i < plan_.size(); ++i) checkRow(plan_[i]);
  }

  void checkRow(const Planned& p) {
    const CSHEADB_Rec& h = p.head;
    const std::string name = rowName(h);
    if (std::string why = periodRefusal(h.Date, name); !why.empty()) refuse(std::move(why));
    needAccount(cash(), "cash account", name);
    if (isDrawerEntry(h)) {
      needAccount(h.DrawerAccount.clip(), "drawer account", name);
      return;
    }
    const Decimal tendered = Decimal(h.CashTendered) + Decimal(h.CheckAmount) + Decimal(h.CreditCardAmount) +
                             Decimal(h.DebitCardAmount) + Decimal(h.GiftCardAmount) + Decimal(h.OtherTendered) -
                             Decimal(h.Change);
    const Decimal due = Decimal(h.Total) + Decimal(h.ExtraDue);
    if (tendered != due)
      refuse(name + ": its tender (" + tendered.toString() + ") does not match its total (" + due.toString() + ").");
    if (!Decimal(h.Tax).isZero()) checkSalesTaxAccount(name);
    if (!(Decimal(h.CreditCardAmount) + Decimal(h.DebitCardAmount)).isZero()) needAccount(cardAccount(), "card account", name);
    if (!Decimal(h.GiftCardAmount).isZero()) needAccount(giftTenderAccount(), "gift card account", name);
    Decimal sum;
    for (const CSDETB_Rec& d : p.lines) {
      if (d.TextFlag) continue;
      sum += Decimal(d.Amount);
      if (!Decimal(d.Amount).isZero())
        needAccount(creditOfLine(d), isGiftCardItem(d.ItemID.clip()) ? "gift card account" : "income account", name);
    }
    if (sum + Decimal(h.Tax) + Decimal(h.ExtraDue) != due)
      refuse(name + ": its lines (" + sum.toString() + ") and tax do not make its total.");
  }

  // ---- the writes ------------------------------------------------------------------------------
  void write() {
    // The history rows go in several to a statement; the card table is walked only when it
    // holds any rows at all.
    posting::RowsOut<CSHEADER_Rec> heads(50);
    posting::RowsOut<CSDETAIL_Rec> lines;
    posting::RowsOut<GLTRANS_Rec> ledger;
    anyCards_ = RECORDS(table<CSAUTHB_Rec>()) != 0;
    bool ok = true;
    for (const Planned& p : plan_) {
      if (!(ok = postRow(p, heads, lines, ledger))) break;
    }
    if (ok && !(heads.finish() && lines.finish())) ok = failed("The posted sales could not be written");
    if (ok && !ledger.finish()) ok = failed("The ledger entries of the sales could not be written");
    ok = ok && removePosted() && relieveStock() && relieveSerialUnits();
    db::Updates<CSBATCH_Rec> registers;
    for (Long id : batches_) {
      if (!ok) break;
      const db::Read r =
          registers.update(&CSBATCH_Rec::KEYBATCHID, [id](CSBATCH_Rec& k) { k.BatchID = static_cast<UShort>(id); },
                           [](CSBATCH_Rec& b) {
                             b.DateLastPosting = TODAY();
                             return true;
                           });
      if (r.failed()) ok = failed("Register " + std::to_string(id) + " could not be written");
    }
    if (ok && !registers.finish()) ok = failed("The registers could not be written");
    // What was changed or removed of the registers' drawer entries is posted with them: the
    // history shows it from now on, the proof list no more.
    for (Long id : batches_) {
      if (!ok) break;
      const ULong batch = static_cast<ULong>(id);
      const db::Read r = db::updateEach(
          &CSDRAWLOG_Rec::KEYBATCH, [batch](CSDRAWLOG_Rec& k) { k.BatchID = batch; },
          [batch](const CSDRAWLOG_Rec& l) { return l.BatchID == batch; },
          [](CSDRAWLOG_Rec& l) {
            if (l.Posted) return false;
            l.Posted = 1;
            return true;
          });
      if (r.failed()) ok = failed("The changes to the drawer entries of register " + std::to_string(id) + " could not be written");
    }
    commit(ok);
  }

  bool postRow(const Planned& p, posting::RowsOut<CSHEADER_Rec>& heads, posting::RowsOut<CSDETAIL_Rec>& lines,
               posting::RowsOut<GLTRANS_Rec>& ledgerOut) {
    const CSHEADB_Rec& h = p.head;
    const std::string name = rowName(h);
    CSHEADER_Rec& out = heads.row();
    CLEAR(out);
    deepAssign(out, h);
    out.RecordID = h.RecordID;
    out.HistoryPrinted = 0;
    // The history keeps who confirmed a drawer entry's cash; a sale has nobody to keep.
    if (!isDrawerEntry(h)) out.TransitUserID = "";
    if (!heads.add()) return failed(name + " could not be posted");

    Ledger ledger;
    const Decimal total = h.Total;
    if (isDrawerEntry(h)) {
      ledger.add(cash(), total);
      ledger.add(h.DrawerAccount.clip(), -total);
      ++result_.drawerEntries;
    } else {
      for (const CSDETB_Rec& line : p.lines) {
        CSDETAIL_Rec& d = lines.row();
        CLEAR(d);
        deepAssign(d, line);
        d.DetailID = line.DetailID;
        if (!lines.add()) return failed(name + ": its lines could not be posted");
        if (!line.TextFlag) ledger.add(creditOfLine(line), -Decimal(line.Amount));
        if (line.StockLine) takeOffShelf(line);
        ++result_.lines;
      }
      if (anyCards_ && !postCards(h.RecordID)) return failed(name + ": its card payments could not be posted");
      // Each tender to its own account; what stays in the drawer (cash less change, checks,
      // other tender) to cash. Together they are the total, as the checks made sure.
      ledger.add(cash(), Decimal(h.CashTendered) - Decimal(h.Change) + Decimal(h.CheckAmount) + Decimal(h.OtherTendered));
      ledger.add(cardAccount(), Decimal(h.CreditCardAmount) + Decimal(h.DebitCardAmount));
      ledger.add(giftTenderAccount(), Decimal(h.GiftCardAmount));
      ledger.add(taxAccount(), -Decimal(h.Tax));
      ++result_.sales;
    }
    const bool customer = h.CustomerID != 0;
    const std::string description = isDrawerEntry(h) ? h.BillToLine1.clip() : "Cash Sale " + h.InvoiceNo.clip();
    return writeLedgerEntry(
        ledger, {"CS", h.RecordID, h.Date, customer ? "C" : "", customer ? std::to_string(h.CustomerID) : "", description}, name,
        ledgerOut, result_.ledgerRows);
  }

  // The sold quantity is summed per item and per shelf, and written once each at the end.
  void takeOffShelf(const CSDETB_Rec& line) {
    const Decimal qty = Decimal::fromDouble(line.Quantity, 4);
    const std::string item = key(line.ItemID.str());
    items_.try_emplace(item, Shelf{line, Decimal(0)}).first->second.quantity += qty;
    const std::string shelf = item + '\t' + key(line.LocationID.str()) + '\t' + key(line.BinID.str());
    bins_.try_emplace(shelf, Shelf{line, Decimal(0)}).first->second.quantity += qty;
    if (!line.ItemID.blank() && factsOf(line.ItemID.clip()).serialised) serialLines_[item].insert(line.DetailID);
  }

  // The serial units the posted lines sold leave stock as every sale relieves a unit: sold,
  // relieved, and kept linked to the line (the posted line keeps the line's id).
  bool relieveSerialUnits() {
    for (const auto& sold : serialLines_) {
      const std::string& item = sold.first;
      const std::set<Long>& lines = sold.second;
      std::vector<std::int64_t> at;
      const db::Read r = db::forEach(
          &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = item; },
          [&](const INPURCH_Rec& u) { return key(u.ItemID.str()) == item; },
          [&](const INPURCH_Rec& u) {
            if (u.SerialID != 0 && u.Status.clip() == "C" && lines.count(u.SaleLink) && Decimal(u.QuantityUsed).isZero())
              at.push_back(POSITION(db::File(const_cast<INPURCH_Rec&>(u))));
          });
      if (r.failed()) return failed("The serial units of item " + item + " could not be read");
      for (std::int64_t pos : at) {
        if (!db::updateAt<INPURCH_Rec>(pos, [](INPURCH_Rec& u) {
              u.QuantitySold = 1;
              u.QuantityUsed = 1;
              return true;
            }))
          return failed("The serial units of item " + item + " could not be written");
      }
    }
    return true;
  }

  // The sold quantities leave the shelves: they were committed when the sales were saved.
  bool relieveStock() {
    // An item or shelf no longer on file is passed over.
    db::Updates<INMASTER_Rec> items;
    for (const auto& [k, s] : items_) {
      const db::Read r = items.update(&INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& f) { f.ItemID = s.line.ItemID; },
                                      [&](INMASTER_Rec& m) {
                                        m.QuantityOnHand = Decimal(m.QuantityOnHand) - s.quantity;
                                        m.QuantityCommitted = Decimal(m.QuantityCommitted) - s.quantity;
                                        return true;
                                      });
      if (r.failed()) return failed("The stock of item " + s.line.ItemID.clip() + " could not be written");
    }
    if (!items.finish()) return failed("The stock of the items sold could not be written");
    db::Updates<INITEM_Rec> shelves;
    for (const auto& [k, s] : bins_) {
      const db::Read r = shelves.update(&INITEM_Rec::KEYITEMLOCBIN,
                                        [&](INITEM_Rec& f) {
                                          f.ItemID = s.line.ItemID;
                                          f.LocationID = s.line.LocationID;
                                          f.BinID = s.line.BinID;
                                        },
                                        [&](INITEM_Rec& i) {
                                          i.QuantityOnHand = Decimal(i.QuantityOnHand) - s.quantity;
                                          i.QuantityCommitted = Decimal(i.QuantityCommitted) - s.quantity;
                                          return true;
                                        });
      if (r.failed()) return failed("The stock of item " + s.line.ItemID.clip() + " could not be written");
    }
    return shelves.finish() || failed("The stock of the shelves sold from could not be written");
  }

  // The posted rows and their lines leave the registers: one walk of each table, and the rows
  // deleted many to a statement.
  bool removePosted() {
    if (planned_.empty()) return true;
    for (Long id : batches_) {
      std::vector<std::int64_t> rows;
      const db::Read r = db::forEach(
          &CSHEADB_Rec::KEYBATCHID, [id](CSHEADB_Rec& k) { k.BatchID = static_cast<ULong>(id); },
          [id](const CSHEADB_Rec& h) { return static_cast<Long>(h.BatchID) == id; },
          [&](const CSHEADB_Rec& h) {
            if (planned_.count(h.RecordID)) rows.push_back(POSITION(db::File(const_cast<CSHEADB_Rec&>(h))));
          });
      if (r.failed() || !db::removePositions(table<CSHEADB_Rec>(), rows))
        return failed("The posted sales of register " + std::to_string(id) + " could not be removed");
    }
    const Long first = *planned_.begin(), last = *planned_.rbegin();
    std::vector<std::int64_t> rows;
    const db::Read r = db::forEach(
        &CSDETB_Rec::KEYHEADERID, [first](CSDETB_Rec& k) { k.HeaderID = first; },
        [last](const CSDETB_Rec& d) { return d.HeaderID <= last; },
        [&](const CSDETB_Rec& d) {
          if (planned_.count(d.HeaderID)) rows.push_back(POSITION(db::File(const_cast<CSDETB_Rec&>(d))));
        });
    if (r.failed() || !db::removePositions(table<CSDETB_Rec>(), rows))
      return failed("The lines of the posted sales could not be removed");
    return true;
  }

  // The sale's card payments move to the posted table.
  bool postCards(Long header) {
    std::vector<CSAUTHB_Rec> cards;
    if (db::collect(cards, &CSAUTHB_Rec::KEYHEADERID, [header](CSAUTHB_Rec& k) { k.HeaderID = header; },
                    [header](const CSAUTHB_Rec& a) { return a.HeaderID == header; })
            .failed())
      return false;
    for (const CSAUTHB_Rec& a : cards) {
      CSAUTH_Rec p;
      deepAssign(p, a);
      p.RecordID = 0;
      if (!db::add(p) || !db::remove(&CSAUTHB_Rec::KEYRECORDID, [&](CSAUTHB_Rec& k) { k.RecordID = a.RecordID; }))
        return false;
    }
    return true;
  }

  std::vector<Planned> plan_;
  std::set<Long> planned_;
  std::map<std::string, ItemFacts> items_facts_;
  std::map<std::string, std::set<Long>> serialLines_;  // item (keyed) -> lines of it sold by unit
  std::map<std::string, Shelf> items_, bins_;
  bool anyCards_ = false;
};

}  // namespace

RegisterPostingResult postRegisters(const std::vector<Long>& registerIds) {
  RegisterRun run(registerIds);
  return run.go();
}

void registerRegisterPosting() {
  registerPostingRun(PostRun::RegisterBatches, "cash registers", [] {
    std::vector<Long> registers;
    for (const TagEntry& t : TAGQUE) registers.push_back(t.ID);
    const RegisterPostingResult r = postRegisters(registers);
    if (ui::currentDriver() && !r.posted) {
      std::string text = "The tagged registers were not posted:|";
      for (const std::string& reason : r.reasons) text += "|" + reason;
      ui::MESSAGE(text, "Posting", ui::ICON::Exclamation);
    }
    return r.posted;
  });
}

}  // namespace crv
