#include "platform/suite/crvmisc/postregisters.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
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
  struct Planned {
    std::int64_t pos = 0;
    Long record = 0;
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

  // The lines of a sale, as positions.
  bool linesOf(Long header, std::vector<std::int64_t>& out) {
    CSDETB_Rec& d = own<CSDETB_Rec>();
    CLEAR(d, -1);
    d.HeaderID = header;
    return rowsFrom(d, d.KEYHEADERID, [&] { return d.HeaderID == header; }, out);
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
    CSHEADB_Rec& h = own<CSHEADB_Rec>();
    std::vector<std::int64_t> rows;
    CLEAR(h, -1);
    h.BatchID = static_cast<ULong>(id);
    if (!rowsFrom(h, h.KEYBATCHID, [&] { return static_cast<Long>(h.BatchID) == id; }, rows)) {
      failed("The sales of " + registerName + " could not be read");
      return;
    }
    for (std::int64_t pos : rows) {
      if (!GET(fileOf<CSHEADB_Rec>(), pos)) {
        failed("A sale of " + registerName + " could not be read");
        continue;
      }
      if (h.Suspended || (!isDrawerEntry(h) && !isCompletedSale(h))) {
        ++result_.skipped;
        continue;
      }
      const CSHEADB_Rec row = h;
      checkRow(row);
      plan_.push_back({pos, row.RecordID});
    }
  }

  void checkRow(const CSHEADB_Rec& h) {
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
    std::vector<std::int64_t> lines;
    if (!linesOf(h.RecordID, lines)) {
      failed("The lines of " + name + " could not be read");
      return;
    }
    Decimal sum;
    for (std::int64_t pos : lines) {
      if (!GET(fileOf<CSDETB_Rec>(), pos)) {
        failed("A line of " + name + " could not be read");
        continue;
      }
      const CSDETB_Rec& d = own<CSDETB_Rec>();
      if (d.TextFlag) continue;
      sum += Decimal(d.Amount);
      const CSDETB_Rec line = d;
      if (!Decimal(line.Amount).isZero()) needAccount(incomeOfItem(line.ItemID.clip()), "income account", name);
    }
    if (sum + Decimal(h.Tax) + Decimal(h.ExtraDue) != due)
      refuse(name + ": its lines (" + sum.toString() + ") and tax do not make its total.");
  }

  // ---- the writes ------------------------------------------------------------------------------
  void write() {
    bool ok = true;
    for (const Planned& p : plan_) {
      if (!(ok = postRow(p))) break;
    }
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

  bool postRow(const Planned& p) {
    const db::File hf = fileOf<CSHEADB_Rec>();
    if (!GET(hf, p.pos)) return failed("Sale " + std::to_string(p.record) + " could not be read");
    const CSHEADB_Rec h = own<CSHEADB_Rec>();
    const std::string name = rowName(h);
    CSHEADER_Rec& out = own<CSHEADER_Rec>();
    CLEAR(out);
    deepAssign(out, h);
    out.RecordID = h.RecordID;
    out.HistoryPrinted = 0;
    if (!ADD(fileOf<CSHEADER_Rec>())) return failed(name + " could not be posted");

    Ledger ledger;
    const Decimal total = h.Total;
    if (isDrawerEntry(h)) {
      ledger.add(cash(), total);
      ledger.add(h.DrawerAccount.clip(), -total);
      ++result_.drawerEntries;
    } else {
      if (!postLines(h, ledger, name) || !postCards(h.RecordID)) return failed(name + ": its lines could not be posted");
      ledger.add(cash(), total + Decimal(h.ExtraDue));
      ledger.add(taxAccount(), -Decimal(h.Tax));
      ++result_.sales;
    }
    const bool customer = h.CustomerID != 0;
    const std::string description =
        isDrawerEntry(h) ? h.BillToLine1.clip() : "Cash Sale " + h.InvoiceNo.clip();
    if (!writeLedgerEntry(ledger, {"CS", h.RecordID, h.Date, customer ? "C" : "", customer ? std::to_string(h.CustomerID) : "", description},
                          name, result_.ledgerRows))
      return false;
    if (!GET(hf, p.pos) || !DELETE(hf)) return failed(name + " could not be removed from its register");
    return true;
  }

  bool postLines(const CSHEADB_Rec& h, Ledger& ledger, const std::string& name) {
    std::vector<std::int64_t> lines;
    if (!linesOf(h.RecordID, lines)) return false;
    const db::File df = fileOf<CSDETB_Rec>();
    CSDETB_Rec& d = own<CSDETB_Rec>();
    for (std::int64_t pos : lines) {
      if (!GET(df, pos)) return false;
      const CSDETB_Rec line = d;
      CSDETAIL_Rec& out = own<CSDETAIL_Rec>();
      CLEAR(out);
      deepAssign(out, line);
      out.DetailID = line.DetailID;
      if (!ADD(fileOf<CSDETAIL_Rec>())) return false;
      if (!line.TextFlag) ledger.add(incomeOfItem(line.ItemID.clip()), -Decimal(line.Amount));
      if (line.StockLine && !relieveStock(line)) return failed(name + ": the stock of item " + line.ItemID.clip() + " could not be written");
      if (!GET(df, pos) || !DELETE(df)) return false;
      ++result_.lines;
    }
    return true;
  }

  // The sold quantity leaves the shelf: it was committed when the sale was saved.
  bool relieveStock(const CSDETB_Rec& line) {
    const Decimal qty = Decimal::fromDouble(line.Quantity, 4);
    INMASTER_Rec& m = own<INMASTER_Rec>();
    CLEAR(m);
    m.ItemID = line.ItemID;
    if (GET(fileOf<INMASTER_Rec>(), m.KEYITEMID)) {
      m.QuantityOnHand = Decimal(m.QuantityOnHand) - qty;
      m.QuantityCommitted = Decimal(m.QuantityCommitted) - qty;
      if (!PUT(fileOf<INMASTER_Rec>())) return false;
    }
    INITEM_Rec& i = own<INITEM_Rec>();
    CLEAR(i);
    i.ItemID = line.ItemID;
    i.LocationID = line.LocationID;
    i.BinID = line.BinID;
    if (GET(fileOf<INITEM_Rec>(), i.KEYITEMLOCBIN)) {
      i.QuantityOnHand = Decimal(i.QuantityOnHand) - qty;
      i.QuantityCommitted = Decimal(i.QuantityCommitted) - qty;
      if (!PUT(fileOf<INITEM_Rec>())) return false;
    }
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
  std::map<std::string, std::string> income_;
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
