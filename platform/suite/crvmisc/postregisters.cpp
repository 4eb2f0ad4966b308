#include "platform/suite/crvmisc/postregisters.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csbatch.h"
#include "platform/suite/crvdata/cs/csdetail.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/cs/csheader.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/ui/dialogs.h"

namespace crv {

namespace {

using posting::batchRefusal;
using posting::fileOf;
using posting::key;
using posting::Ledger;
using posting::own;
using posting::rowsFrom;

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
    return {fileOf<CSBATCH_Rec>(),  fileOf<CSHEADB_Rec>(),  fileOf<CSDETB_Rec>(),   fileOf<CSAUTHB_Rec>(),
            fileOf<CSHEADER_Rec>(), fileOf<CSDETAIL_Rec>(), fileOf<CSAUTH_Rec>(),   fileOf<INMASTER_Rec>(),
            fileOf<INITEM_Rec>(),   fileOf<GLTRANS_Rec>(),  fileOf<GLMASTER_Rec>(), fileOf<GLFISCAL_Rec>(),
            fileOf<SYSTEMS_Rec>()};
  }

  static std::string rowName(const CSHEADB_Rec& h) {
    if (isDrawerEntry(h)) return "Drawer entry " + std::to_string(h.RecordID) + " (register " + std::to_string(h.BatchID) + ")";
    return "Sale " + h.InvoiceNo.clip() + " (register " + std::to_string(h.BatchID) + ")";
  }

  std::string cash() const { return cashOr({}); }
  std::string taxAccount() const { return sys_.SalesTaxAccount.clip(); }
  std::string incomeOfItem(const std::string& item) {
    if (!item.empty()) {
      const std::string k = key(item);
      if (auto it = income_.find(k); it != income_.end()) return it->second;
      INMASTER_Rec& m = own<INMASTER_Rec>();
      CLEAR(m);
      m.ItemID = item;
      std::string a = GET(fileOf<INMASTER_Rec>(), m.KEYITEMID) ? m.IncomeAccount.clip() : std::string();
      if (a.empty()) a = sys_.DefaultIncomeAccount.clip();
      return income_[k] = a;
    }
    return sys_.DefaultIncomeAccount.clip();
  }

  void needAccount(const std::string& account, const std::string& what, const std::string& name) {
    if (account.empty()) refuse(name + " has no " + what + ".");
    else if (!accountKnown(account)) refuse(name + ": the " + what + " " + account + " is not in the ledger.");
  }

  // Walks `k` of the buffer `r` from the values set in it while `same()` holds, handing each
  // row to `each`; false when the table could not be read.
  template <class Rec, class Same, class Each>
  static bool walk(Rec& r, const db::Key& k, Same same, Each each) {
    if (!SET(k, k)) return false;
    const db::File f(r);
    while (NEXT(f) && same()) each();
    const bool ok = ERRORCODE() == 0 || ERRORCODE() == Err::RecordNotAvailable;
    clearError();
    return ok;
  }

  // The planned rows' lines, in one walk over the range of their record ids.
  bool readLines(std::size_t from) {
    if (from == plan_.size()) return true;
    std::map<Long, std::size_t> at;
    for (std::size_t i = from; i < plan_.size(); ++i) at[plan_[i].head.RecordID] = i;
    const Long last = at.rbegin()->first;
    CSDETB_Rec& d = own<CSDETB_Rec>();
    CLEAR(d, -1);
    d.HeaderID = at.begin()->first;
    return walk(d, d.KEYHEADERID, [&] { return d.HeaderID <= last; }, [&] {
      if (auto it = at.find(d.HeaderID); it != at.end()) plan_[it->second].lines.push_back(d);
    });
  }

  // ---- the checks ----------------------------------------------------------------------------
  void checkBatch(Long id) {
    const std::string registerName = "Register " + std::to_string(id);
    if (id >= 100) {
      refuse(registerName + " is not a register.");
      return;
    }
    if (std::string why = batchRefusal<CSBATCH_Rec>(id, registerName); !why.empty()) {
      refuse(std::move(why));
      return;
    }
    const std::size_t from = plan_.size();
    CSHEADB_Rec& h = own<CSHEADB_Rec>();
    CLEAR(h, -1);
    h.BatchID = static_cast<ULong>(id);
    const bool read = walk(h, h.KEYBATCHID, [&] { return static_cast<Long>(h.BatchID) == id; }, [&] {
      if (h.Suspended || (!isDrawerEntry(h) && !isCompletedSale(h))) {
        ++result_.skipped;
        return;
      }
      plan_.push_back({h, {}});
      planned_.insert(h.RecordID);
    });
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
    if (!Decimal(h.Tax).isZero()) needAccount(taxAccount(), "sales tax account", name);
    Decimal sum;
    for (const CSDETB_Rec& d : p.lines) {
      if (d.TextFlag) continue;
      sum += Decimal(d.Amount);
      if (!Decimal(d.Amount).isZero()) needAccount(incomeOfItem(d.ItemID.clip()), "income account", name);
    }
    if (sum + Decimal(h.Tax) + Decimal(h.ExtraDue) != due)
      refuse(name + ": its lines (" + sum.toString() + ") and tax do not make its total.");
  }

  // ---- the writes ------------------------------------------------------------------------------
  void write() {
    // The history rows go in several to a statement; the card table is walked only when it
    // holds any rows at all.
    db::BulkWriter heads(fileOf<CSHEADER_Rec>(), 50), lines(fileOf<CSDETAIL_Rec>());
    anyCards_ = RECORDS(fileOf<CSAUTHB_Rec>()) != 0;
    bool ok = true;
    for (const Planned& p : plan_) {
      if (!(ok = postRow(p, heads, lines))) break;
    }
    if (ok && !(heads.finish() && lines.finish())) ok = failed("The posted sales could not be written");
    ok = ok && removePosted() && relieveStock();
    for (Long id : batches_) {
      if (!ok) break;
      CSBATCH_Rec& b = own<CSBATCH_Rec>();
      CLEAR(b);
      b.BatchID = static_cast<UShort>(id);
      if (!GET(fileOf<CSBATCH_Rec>(), b.KEYBATCHID)) continue;
      b.DateLastPosting = TODAY();
      if (!PUT(fileOf<CSBATCH_Rec>())) ok = failed("Register " + std::to_string(id) + " could not be written");
    }
    commit(ok);
  }

  bool postRow(const Planned& p, db::BulkWriter& heads, db::BulkWriter& lines) {
    const CSHEADB_Rec& h = p.head;
    const std::string name = rowName(h);
    CSHEADER_Rec& out = own<CSHEADER_Rec>();
    CLEAR(out);
    deepAssign(out, h);
    out.RecordID = h.RecordID;
    out.HistoryPrinted = 0;
    if (!heads.add()) return failed(name + " could not be posted");

    Ledger ledger;
    const Decimal total = h.Total;
    if (isDrawerEntry(h)) {
      ledger.add(cash(), total);
      ledger.add(h.DrawerAccount.clip(), -total);
      ++result_.drawerEntries;
    } else {
      for (const CSDETB_Rec& line : p.lines) {
        CSDETAIL_Rec& d = own<CSDETAIL_Rec>();
        CLEAR(d);
        deepAssign(d, line);
        d.DetailID = line.DetailID;
        if (!lines.add()) return failed(name + ": its lines could not be posted");
        if (!line.TextFlag) ledger.add(incomeOfItem(line.ItemID.clip()), -Decimal(line.Amount));
        if (line.StockLine) takeOffShelf(line);
        ++result_.lines;
      }
      if (anyCards_ && !postCards(h.RecordID)) return failed(name + ": its card payments could not be posted");
      ledger.add(cash(), total + Decimal(h.ExtraDue));
      ledger.add(taxAccount(), -Decimal(h.Tax));
      ++result_.sales;
    }
    const bool customer = h.CustomerID != 0;
    const std::string description = isDrawerEntry(h) ? h.BillToLine1.clip() : "Cash Sale " + h.InvoiceNo.clip();
    return writeLedgerEntry(
        ledger, {"CS", h.RecordID, h.Date, customer ? "C" : "", customer ? std::to_string(h.CustomerID) : "", description}, name,
        result_.ledgerRows);
  }

  // The sold quantity is summed per item and per shelf, and written once each at the end.
  void takeOffShelf(const CSDETB_Rec& line) {
    const Decimal qty = Decimal::fromDouble(line.Quantity, 4);
    const std::string item = key(line.ItemID.str());
    items_.try_emplace(item, Shelf{line, Decimal(0)}).first->second.quantity += qty;
    const std::string shelf = item + '\t' + key(line.LocationID.str()) + '\t' + key(line.BinID.str());
    bins_.try_emplace(shelf, Shelf{line, Decimal(0)}).first->second.quantity += qty;
  }

  // The sold quantities leave the shelves: they were committed when the sales were saved.
  bool relieveStock() {
    for (const auto& [k, s] : items_) {
      INMASTER_Rec& m = own<INMASTER_Rec>();
      CLEAR(m);
      m.ItemID = s.line.ItemID;
      if (!GET(fileOf<INMASTER_Rec>(), m.KEYITEMID)) continue;  // an item no longer on file
      m.QuantityOnHand = Decimal(m.QuantityOnHand) - s.quantity;
      m.QuantityCommitted = Decimal(m.QuantityCommitted) - s.quantity;
      if (!PUT(fileOf<INMASTER_Rec>())) return failed("The stock of item " + s.line.ItemID.clip() + " could not be written");
    }
    for (const auto& [k, s] : bins_) {
      INITEM_Rec& i = own<INITEM_Rec>();
      CLEAR(i);
      i.ItemID = s.line.ItemID;
      i.LocationID = s.line.LocationID;
      i.BinID = s.line.BinID;
      if (!GET(fileOf<INITEM_Rec>(), i.KEYITEMLOCBIN)) continue;
      i.QuantityOnHand = Decimal(i.QuantityOnHand) - s.quantity;
      i.QuantityCommitted = Decimal(i.QuantityCommitted) - s.quantity;
      if (!PUT(fileOf<INITEM_Rec>())) return failed("The stock of item " + s.line.ItemID.clip() + " could not be written");
    }
    clearError();
    return true;
  }

  // The posted rows and their lines leave the registers: one walk of each table.
  bool removePosted() {
    if (planned_.empty()) return true;
    bool ok = true;
    for (Long id : batches_) {
      CSHEADB_Rec& h = own<CSHEADB_Rec>();
      CLEAR(h, -1);
      h.BatchID = static_cast<ULong>(id);
      const bool walked = walk(h, h.KEYBATCHID, [&] { return ok && static_cast<Long>(h.BatchID) == id; }, [&] {
        if (planned_.count(h.RecordID) && !DELETE(fileOf<CSHEADB_Rec>())) ok = false;
      });
      if (!walked || !ok) return failed("The posted sales of register " + std::to_string(id) + " could not be removed");
    }
    const Long last = *planned_.rbegin();
    CSDETB_Rec& d = own<CSDETB_Rec>();
    CLEAR(d, -1);
    d.HeaderID = *planned_.begin();
    const bool walked = walk(d, d.KEYHEADERID, [&] { return ok && d.HeaderID <= last; }, [&] {
      if (planned_.count(d.HeaderID) && !DELETE(fileOf<CSDETB_Rec>())) ok = false;
    });
    if (!walked || !ok) return failed("The lines of the posted sales could not be removed");
    return true;
  }

  bool postCards(Long header) {
    CSAUTHB_Rec& a = own<CSAUTHB_Rec>();
    const db::File af = fileOf<CSAUTHB_Rec>();
    CSAUTH_Rec& p = own<CSAUTH_Rec>();
    std::vector<std::int64_t> rows;
    CLEAR(a, -1);
    a.HeaderID = header;
    if (!rowsFrom(a, a.KEYHEADERID, [&] { return a.HeaderID == header; }, rows)) return false;
    for (std::int64_t pos : rows) {
      if (!GET(af, pos)) return false;
      CLEAR(p);
      deepAssign(p, a);
      p.RecordID = 0;
      if (!ADD(fileOf<CSAUTH_Rec>()) || !DELETE(af)) return false;
    }
    return true;
  }

  std::vector<Planned> plan_;
  std::set<Long> planned_;
  std::map<std::string, std::string> income_;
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
