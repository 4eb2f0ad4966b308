#pragma once
// The frame every posting run stands in. A run opens its files and reserves them in the one
// transaction that checks and then writes, so what the checks passed is what is written and no
// other user's change slips in between; any refusal rolls everything back and the run answers
// with its reasons, one a line.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/types.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/companysettings.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/postingkit.h"

namespace crv::posting {

// Called, when set, inside a posting run's transaction once all of the run is written, just
// before it commits: the point where a test stops the session to prove the run is whole or
// nothing.
inline std::function<void()> runWrittenHook;

// Rows a run adds, many to a statement, from a buffer of their own held while the writer
// lives; after add() the buffer holds the row as written, its number included. Nothing is
// sent for the last rows until finish().
template <class Rec>
class RowsOut {
 public:
  explicit RowsOut(int rowsPerStatement = 100) : writer_(row_.file(), rowsPerStatement) {}
  // False when the rows could not be written (the error state says why).
  bool add(const Rec& r) {
    *row_ = r;
    return writer_.add();
  }
  // Adds the row made in the buffer itself.
  bool add() { return writer_.add(); }
  // The buffer the rows are taken from: the last row added, or one being made.
  Rec& row() { return *row_; }
  bool finish() { return writer_.finish(); }

 private:
  db::OwnRow<Rec> row_;
  db::BulkWriter writer_;
};

// Result: the run's answer, with at least `std::vector<std::string> reasons`.
template <class Result>
class PostingRun {
 protected:
  static constexpr int kWaitSeconds = 5;

  void refuse(std::string reason) { addReason(result_.reasons, std::move(reason)); }
  // `what` with the runtime's error text, as a reason; always false.
  bool failed(const std::string& what) {
    refuse(withError(what));
    return false;
  }

  // Opens the files and starts the run's transaction over them; false (nothing held, the
  // reason given) when they cannot be.
  bool reserve(const std::vector<db::File>& fs) {
    if (!openAll(fs, result_.reasons)) return false;
    transaction_.emplace(std::span<const db::File>(fs.data(), fs.size()), kWaitSeconds);
    if (!*transaction_) {
      failed("The files could not be reserved for posting");
      transaction_.reset();
      return false;
    }
    return true;
  }

  // The company's settings (defaults for a company without any) and, when asked, its fiscal
  // periods.
  void loadSettings(bool withPeriods = true) {
    if (ar::readCompanySettings(sys_).failed()) failed("The company's settings could not be read");
    if (withPeriods && !loadPeriods(periods_)) failed("The fiscal periods could not be read");
  }

  // After the checks: true when the run may write; otherwise the transaction is rolled back.
  bool passed() {
    if (result_.reasons.empty()) return true;
    transaction_.reset();
    return false;
  }

  // Writes the balances of the customers the run touched and commits. Should anything fail,
  // all of the run is rolled back and the result keeps only its reasons (false).
  bool commit(bool ok, const char* what = "The posting could not be committed") {
    // A read that failed on the way gave its reason: nothing of the run is kept then.
    if (!result_.reasons.empty()) ok = false;
    if (ok) {
      db::Updates<ARCUST_Rec> balances;
      for (Long c : touched_) {
        const auto paid = payments_.find(c);
        const auto gone = withdrawn_.find(c);
        if (!refreshCustomerBalance(c, balances, paid == payments_.end() ? nullptr : &paid->second,
                                    gone == withdrawn_.end() ? std::span<const CustomerPayment>()
                                                             : std::span<const CustomerPayment>(gone->second))) {
          ok = failed("The balance of customer " + std::to_string(c) + " could not be written");
          break;
        }
      }
      if (ok && !balances.finish()) ok = failed("The balances of the customers could not be written");
    }
    if (ok && runWrittenHook) runWrittenHook();
    if (ok && !(transaction_ && transaction_->commit())) ok = failed(what);
    transaction_.reset();
    if (!ok) {
      Result refused;
      refused.reasons = std::move(result_.reasons);
      result_ = std::move(refused);
      return false;
    }
    result_.posted = true;
    return true;
  }

  // An account of the document when it has one, else the company's, else the company's default.
  std::string arOr(std::string a) const { return ar::arAccountOr(std::move(a), sys_); }
  std::string cashOr(std::string a) const {
    if (a.empty()) a = sys_.CashAccount.clip();
    if (a.empty()) a = sys_.DefaultCashAccount.clip();
    return a;
  }
  // An invoice's income account (posted or not): its own, its ledger account, the default.
  template <class Invoice>
  std::string incomeOf(const Invoice& inv) const {
    std::string a = inv.IncomeAccount.clip();
    if (a.empty()) a = inv.GLAccount.clip();
    if (a.empty()) a = sys_.DefaultIncomeAccount.clip();
    return a;
  }

  // A payment the run takes from a customer: the customer's balance follows, and its last
  // payment becomes the run's latest (of one day's, the one posted last).
  void notePayment(Long customer, Date date, const Decimal& amount) {
    touched_.insert(customer);
    auto [it, added] = payments_.try_emplace(customer, CustomerPayment{date, amount});
    if (!added && date.value >= it->second.date.value) it->second = CustomerPayment{date, amount};
  }

  // A payment the run voids: should it be the customer's last payment on file, the last one
  // still standing takes its place.
  void withdrawPayment(Long customer, Date date, const Decimal& amount) {
    touched_.insert(customer);
    withdrawn_[customer].push_back(CustomerPayment{date, amount});
  }

  const Period* periodOf(Date d) const { return posting::periodOf(periods_, d); }

  // A refusal when the date lies in no fiscal period or in a locked or closed one ("" when it
  // may post there). A company without periods posts in period 0.
  std::string periodRefusal(Date d, const std::string& name) const {
    if (periods_.empty()) return {};
    const Period* p = periodOf(d);
    if (!p) return name + ": no fiscal period holds its date " + FORMAT(static_cast<long>(d), "@d2") + ".";
    if (p->status == "L") return name + ": its date falls in the locked period " + p->label + ".";
    if (p->status == "C") return name + ": its date falls in the closed period " + p->label + ".";
    return {};
  }

  // One ledger entry written as GLTRANS rows to `out`, a row per account of `ledger` (debits
  // positive), numbered from 1; `rows` counts them. False, with the reason given, when one fails.
  struct LedgerEntry {
    std::string journal;
    Long number = 0;
    Date date = 0;
    std::string subsidiary, code;  // the customer ("C", its id) or blank
    std::string description;
  };
  bool writeLedgerEntry(const Ledger& ledger, const LedgerEntry& e, const std::string& name, RowsOut<GLTRANS_Rec>& out,
                        Long& rows) {
    GLTRANS_Rec g;
    const Period* period = periodOf(e.date);
    Long lineNo = 0;
    for (const LedgerLine& line : ledger.lines()) {
      if (line.amount.isZero()) continue;
      CLEAR(g);
      g.FiscalPeriod = Decimal(static_cast<long>(period ? period->number : 0));
      g.FiscalPeriodLabel = period ? period->label : std::string();
      g.JournalID = e.journal;
      g.JournalNo = e.number;
      g.LineNo = ++lineNo;
      g.TransDate = e.date;
      g.Account = line.account;
      g.SubsidiaryID = e.subsidiary;
      g.SubsidiaryCode = e.code;
      g.Description = e.description.substr(0, 60);
      g.DebitCredit = line.amount > Decimal(0) ? "D" : "C";
      g.Amount = line.amount.abs();
      if (!out.add(g)) return failed("The ledger entry of " + name + " could not be written");
      ++rows;
    }
    return true;
  }

  // Whether the ledger has the account; each account is looked up once a run.
  bool accountKnown(const std::string& account) { return accountTypeOf(account).has_value(); }
  // The account's type letter (blank when it has none); nullopt when the ledger lacks it.
  std::optional<std::string> accountTypeOf(const std::string& account) {
    const std::string k = key(account);
    if (k.empty()) return std::nullopt;
    if (auto it = accounts_.find(k); it != accounts_.end()) return it->second;
    GLMASTER_Rec m;
    const db::Read r = db::find(m, &GLMASTER_Rec::KEYACCOUNT, [&](GLMASTER_Rec& g) { g.Account = account; });
    // Unreadable: the run is refused for that, not for an account it could not look at.
    if (r.failed()) {
      failed("The ledger accounts could not be read");
      return std::string();
    }
    return accounts_[k] = r ? std::optional(m.AccountType.clip()) : std::nullopt;
  }

  // The sales tax account a run credits `name`'s tax to: set, in the ledger, and a liability
  // account, for the tax collected is owed to the state, never earned.
  void checkSalesTaxAccount(const std::string& name) {
    const std::string tax = sys_.SalesTaxAccount.clip();
    if (tax.empty()) return refuse(name + " has no sales tax account.");
    const std::optional<std::string> type = accountTypeOf(tax);
    if (!type) return refuse(name + ": the sales tax account " + tax + " is not in the ledger.");
    if (accountKindOf(*type) != AccountKind::Liability)
      refuse(name + ": the sales tax account " + tax + " is not a liability account (its type is " +
             (type->empty() ? std::string("blank") : *type) + "); the tax collected is owed, so it posts to a liability account.");
  }

  // The A/R account `name` posts to (`of`: whose it is, " of invoice 1001", or nothing): set,
  // in the ledger, and a receivable account, for what the customer owes is an asset of the
  // firm's receivables, as the windows check it when the document is saved.
  void checkReceivableAccount(const std::string& name, const std::string& ar, const std::string& of = {}) {
    if (ar.empty()) return refuse(name + " has no A/R account" + of + ".");
    const std::optional<std::string> type = accountTypeOf(ar);
    if (!type) return refuse(name + ": the A/R account " + ar + of + " is not in the ledger.");
    if (accountKindOf(*type) != AccountKind::Receivable)
      refuse(name + ": the A/R account " + ar + of + " is not a receivable account (its type is " +
             (type->empty() ? std::string("blank") : *type) + "); what the customer owes posts to a receivable account.");
  }

  Result result_;
  SYSTEMS_Rec sys_;
  std::vector<Period> periods_;
  std::set<Long> touched_;  // customers whose balances follow
  std::map<Long, CustomerPayment> payments_;  // of them, those who paid: their last payment
  std::map<Long, std::vector<CustomerPayment>> withdrawn_;  // of them, those whose payments were voided

 private:
  // The run's one transaction, from reserve() to commit(); leaving it any other way rolls
  // everything back.
  std::optional<db::Transaction> transaction_;
  std::map<std::string, std::optional<std::string>> accounts_;
};

// A run over tagged batches. Derived gives `files()`, `checkBatch(id)` (refusing what cannot
// be posted) and `write()` (which commits, or rolls back with its reasons).
template <class Derived, class Result>
class BatchPostingRun : protected PostingRun<Result> {
 public:
  BatchPostingRun(std::vector<Long> batches, const char* nothingTagged)
      : batches_(std::move(batches)), nothingTagged_(nothingTagged) {}

  Result go() {
    Derived& run = static_cast<Derived&>(*this);
    if (batches_.empty()) {
      this->refuse(nothingTagged_);
      return this->result_;
    }
    if (!this->reserve(run.files())) return this->result_;
    this->loadSettings();
    if (this->result_.reasons.empty()) {
      for (Long id : batches_) run.checkBatch(id);
    }
    if (!this->passed()) return this->result_;
    run.write();
    return this->result_;
  }

 protected:
  std::vector<Long> batches_;

 private:
  const char* nothingTagged_;
};

}  // namespace crv::posting
