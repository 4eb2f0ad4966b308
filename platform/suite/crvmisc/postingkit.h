#pragma once
// What the posting runs and the receipt entry workers share: the tables a run reserves, the
// batch a run may take, the fiscal periods, and a ledger entry summed by account. Rows are
// read and written through platform/db/rows.h.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/globals.h"

namespace crv::posting {

// A table as a run (or the card queue) names it for its transaction: the file of the first own
// buffer rows.h reads it on, opened.
template <class Rec>
db::File table() {
  return db::OwnRow<Rec>().file();
}

// `what` followed by the runtime's error text, as a reason.
std::string withError(const std::string& what);

// A receipt as the messages name it: "Receipt 7 (batch 1)".
std::string receiptName(Long number, UShort batch);
// An unposted receipt named by its number, its batch read from it ("Receipt 7" alone when it
// cannot be read): the receipt that holds an invoice, for the clerk to find in its batch.
std::string unpostedReceiptName(Long number);

// An account, code, reference or user id as compared everywhere in receivables: without its
// surrounding blanks, upper case.
inline std::string key(std::string_view s) { return UPPER(CLIP(LEFT(s))); }

// Why batch `id` of a batch table (ARBATCH, ARBATCHR) cannot take this user's work: not on
// file (`name` + `missing`), unreadable, or held by another user; "" when it can, the batch
// then in `batch`. `name` is how the messages call it ("Receipt batch 12").
template <class BatchRec>
std::string batchRefusal(Long id, const std::string& name, BatchRec& batch,
                         std::string_view missing = " is not on file.") {
  CLEAR(batch);
  if (id <= 0 || id > 65535) return name + std::string(missing);
  const db::Read r =
      db::find(batch, &BatchRec::KEYBATCHID, [id](BatchRec& k) { k.BatchID = static_cast<UShort>(id); });
  if (r.failed()) return withError(name + " could not be read");
  if (!r) return name + std::string(missing);
  if (!batch.InUseBy.blank() && key(batch.InUseBy.str()) != key(USERID.str()))
    return name + " is in use by user " + batch.InUseBy.clip() + ".";
  return {};
}

struct Period {
  Short number = 0;
  std::string label;
  Date start;
  Date end;
  std::string status;  // "L" locked, "C" closed
};
// The company's fiscal periods, in order; false (with the error state) when they could not
// be read.
bool loadPeriods(std::vector<Period>& out);
const Period* periodOf(const std::vector<Period>& periods, Date d);
// The period a change made on `day` to a posted receipt's books counts in (an application
// made or undone, a refund of its credit): the period that holds the day, never one before
// the receipt's own (`receiptPeriod`), so a month already reported never moves by work done
// after it. The receipt's own when no period holds the day.
Period periodOfWork(const std::vector<Period>& periods, Date day, Short receiptPeriod);

// The reasons a run refuses, one a line; after 40 the list ends with "... and more.".
void addReason(std::vector<std::string>& reasons, std::string reason);
// Opens each file that is not open yet; false, with the reason, when one cannot be.
bool openAll(const std::vector<db::File>& files, std::vector<std::string>& reasons);

// A ledger line before it is written: debits positive, credits negative.
struct LedgerLine {
  std::string account;
  Decimal amount;
};

// Sums amounts by account in first-seen order, so the rows of an entry come out the same
// way every time.
class Ledger {
 public:
  void add(const std::string& account, const Decimal& amount) {
    if (amount.isZero()) return;
    for (LedgerLine& l : lines_) {
      if (key(l.account) == key(account)) {
        l.amount += amount;
        return;
      }
    }
    lines_.push_back({account, amount});
  }
  const std::vector<LedgerLine>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  std::vector<LedgerLine> lines_;
};

}  // namespace crv::posting
