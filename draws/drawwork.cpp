#include "draws/drawwork.h"

#include <algorithm>
#include <cstdio>

#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/jc/jcbilldet.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jccoh.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::draws {

namespace {

Outcome failed(const db::Read& r, const std::string& action) {
  return Outcome{false, (r.error.empty() ? ERROR() : r.error) + action};
}
Outcome notStarted() { return Outcome{false, ERROR() + " Starting the transaction"}; }
Outcome committed(db::Transaction& t) {
  if (!t.commit()) return Outcome{false, ERROR() + " Committing"};
  return Outcome{};
}

// Puts the phase back as it is in `p` (found by its record id), with the changed-record check.
db::Read savePhase(const JCPHASE_Rec& p) {
  return db::update(&JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = p.RecordID; },
                    [&](JCPHASE_Rec& r) {
                      r = p;
                      return true;
                    });
}

// Changes every phase of the job that `change` changes (answering true), in one transaction.
template <class Change>
Outcome changePhases(const std::string& job, Change change) {
  db::Transaction t({JCPHASE});
  if (!t) return notStarted();
  std::vector<JCPHASE_Rec> phases;
  if (const db::Read r = jobPhases(job, phases); r.failed()) return failed(r, " Reading JCPhase");
  for (JCPHASE_Rec& p : phases) {
    const bool changed = change(p);
    // What each line is due follows every change of the figures, so the list shows it and a
    // posting never moves a stale amount into the prior amount due.
    const Decimal due = amountDue(p);
    if (!changed && due == Decimal(p.CurrentAmountDue)) continue;
    p.CurrentAmountDue = due;
    if (const db::Read r = savePhase(p); !r) return failed(r, " Saving JCPhase");
  }
  return committed(t);
}

Decimal money(double v) { return Decimal::fromDouble(v, 2); }

}  // namespace

Outcome refreshAmountsDue(const std::string& job) {
  return changePhases(job, [](JCPHASE_Rec&) { return false; });
}

Outcome addChangeOrders(const JCHEADER_Rec& jobRec, int& added) {
  added = 0;
  const std::string job = jobRec.JobID.clip();
  db::Transaction t({JCPHASE, FILES::JCCOH});
  if (!t) return notStarted();
  std::vector<JCCOH_Rec> orders;
  if (const db::Read r = db::collect(orders, &JCCOH_Rec::KEYJOBID, [&](JCCOH_Rec& k) { k.JobID = job; },
                                     [&](const JCCOH_Rec& c) { return c.JobID.clip() == job; });
      r.failed())
    return failed(r, " Reading JCCOH");
  for (const JCCOH_Rec& co : orders) {
    if (co.Status.clip() != "Approved" || co.InDraw != 0) continue;
    std::vector<JCPHASE_Rec> phases;
    if (const db::Read r = jobPhases(job, phases); r.failed()) return failed(r, " Reading JCPhase");
    Long highest = 0;
    UShort last = 0;
    for (const JCPHASE_Rec& p : phases) highest = std::max<Long>(highest, p.PhaseNumber);
    if (!phases.empty()) last = phases.back().SortID;
    // Room behind the last line, among this job's lines only (the sort ids of other jobs are
    // theirs).
    for (JCPHASE_Rec& p : phases) {
      if (p.SortID <= last) continue;
      p.SortID = static_cast<UShort>(p.SortID + 1);
      if (const db::Read r = savePhase(p); !r) return failed(r, " Saving JCPhase");
    }
    // The line first, then the mark on the change order: a line that cannot be written
    // leaves the change order out of the draw.
    JCPHASE_Rec line;
    CLEAR(line);
    line.PhaseNumber = highest + 1;
    line.ShortPhaseNumber = static_cast<UShort>(highest + 1);
    line.SortID = static_cast<UShort>(last + 1);
    line.JobID = job;
    line.ChangeOrderID = co.ChangeOrderID;
    line.COID = co.COID;
    line.ContractAmount = co.ApprovedAmt;
    line.Description = co.Description.clip().substr(0, 30);
    line.AIARetainage = jobRec.DefaultAIARetainage;
    if (const db::Read r = db::add(line); r.failed()) return failed(r, " Inserting JCPhase");
    const Long coid = co.COID;
    if (const db::Read r = db::update(&JCCOH_Rec::KEYCOID, [&](JCCOH_Rec& k) { k.COID = coid; },
                                      [](JCCOH_Rec& c) {
                                        c.InDraw = 1;
                                        return true;
                                      });
        !r)
      return failed(r, " Saving JCCOH");
    ++added;
  }
  if (Outcome o = refreshAmountsDue(job); !o) return o;
  return committed(t);
}

db::Read retainageState(const std::string& job, RetainageState& out) {
  out = {};
  return db::forEach(&JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = job; },
                     [&](const JCPHASE_Rec& p) { return p.JobID.clip() == job; },
                     [&](const JCPHASE_Rec& p) {
                       if (Decimal(p.CurrentRetainage).sign() < 0) ++out.releasing;
                       if (!Decimal(p.CurrentBilled).isZero()) out.currentWork = true;
                     });
}

Outcome prepareRetentionRelease(const std::string& job) {
  return changePhases(job, [](JCPHASE_Rec& p) {
    if (Decimal(p.PriorRetainage).isZero()) return false;
    p.CurrentRetainage = -Decimal(p.PriorRetainage);
    return true;
  });
}

Outcome undoRetentionRelease(const std::string& job) {
  return changePhases(job, [](JCPHASE_Rec& p) {
    if (Decimal(p.CurrentRetainage).sign() >= 0) return false;
    p.CurrentRetainage = 0;
    return true;
  });
}

// The stored material is already part of the completed and stored to date: the work this
// period is what is left of the scheduled value after the prior work and the stored material,
// so the line ends at its scheduled value, not above it. The current retainage moves only by
// the retainage of the work added (or taken off): what it holds on the stored material stays.
Outcome markComplete(const std::string& job) {
  return changePhases(job, [](JCPHASE_Rec& p) {
    const Decimal contract = p.ContractAmount, prior = p.PriorBilled, stored = p.CurrentStoredMaterial;
    const Decimal was = p.CurrentBilled;
    if (prior + was + stored == contract) return false;
    p.CurrentBilled = contract - prior - stored;
    if (p.AIARetainage != 0) {
      const auto retained = [&](const Decimal& work) { return money(work.toDouble() * p.AIARetainage / 100); };
      p.CurrentRetainage = Decimal(p.CurrentRetainage) + retained(p.CurrentBilled) - retained(was);
    }
    return true;
  });
}

Outcome deferChangeOrder(Long phaseRecordID) {
  db::Transaction t({JCPHASE, FILES::JCCOH});
  if (!t) return notStarted();
  JCPHASE_Rec line;
  const db::Read found = db::find(line, &JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = phaseRecordID; });
  if (found.failed()) return failed(found, " Reading JCPhase");
  if (!found) return Outcome{};
  const Long coid = line.COID;
  const db::Read co = db::update(&JCCOH_Rec::KEYCOID, [&](JCCOH_Rec& k) { k.COID = coid; }, [](JCCOH_Rec& c) {
    c.InDraw = 0;
    return true;
  });
  if (co.failed()) return failed(co, " Writing JCCOH");
  if (const db::Read r = db::remove(&JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = phaseRecordID; });
      r.failed())
    return failed(r, " Deleting JCPhase");
  return committed(t);
}

db::Read postedBefore(const JCHEADER_Rec& job, bool& posted) {
  posted = false;
  const std::string id = job.JobID.clip();
  const long app = appNumber(job);
  return db::forEach(&JCBILLHD_Rec::KEYJOBID, [&](JCBILLHD_Rec& k) { k.JobID = id; },
                     [&](const JCBILLHD_Rec& h) { return h.JobID.clip() == id; },
                     [&](const JCBILLHD_Rec& h) {
                       if (h.AppNo == app && h.Posted == 1) posted = true;
                       return !posted;
                     });
}

db::Read historyRow(const JCHEADER_Rec& job, Long given, Long& billingID) {
  billingID = 0;
  const std::string id = job.JobID.clip();
  const long app = appNumber(job);
  JCBILLHD_Rec h;
  if (given != 0) {
    const db::Read r = db::find(h, &JCBILLHD_Rec::KEYBILLINGID, [&](JCBILLHD_Rec& k) { k.BillingID = given; });
    if (r.failed()) return r;
    if (r && h.JobID.clip() == id && h.AppNo == app && h.Posted == 0) {
      billingID = given;
      return r;
    }
  }
  return db::forEach(&JCBILLHD_Rec::KEYJOBID, [&](JCBILLHD_Rec& k) { k.JobID = id; },
                     [&](const JCBILLHD_Rec& row) { return row.JobID.clip() == id; },
                     [&](const JCBILLHD_Rec& row) {
                       if (row.AppNo != app || row.Posted != 0) return true;
                       billingID = row.BillingID;
                       return false;
                     });
}

namespace {

db::Read markHistory(Long billingID, Long invoiceID, bool billed) {
  return db::update(&JCBILLHD_Rec::KEYBILLINGID, [&](JCBILLHD_Rec& k) { k.BillingID = billingID; },
                    [&](JCBILLHD_Rec& h) {
                      h.Posted = 1;
                      if (billed) {
                        h.UndoExempt = 0;
                        h.InvoiceID = invoiceID;
                      }
                      return true;
                    });
}

}  // namespace

// What another user's posting changed while the draw waited is never written back: the job is
// read afresh inside the caller's transaction and only the application's own columns change.
// A job whose application number moved meanwhile (posted by another user) is refused.
db::Read advanceJob(JCHEADER_Rec& job, Date applicationDate, Long customer) {
  const std::string id = job.JobID.clip();
  const long app = appNumber(job);
  const std::string next = std::to_string(app + 1);
  bool moved = false;
  Date previous = 0;
  const db::Read r = db::update(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = id; },
                                [&](JCHEADER_Rec& j) {
                                  if (appNumber(j) != app) {
                                    moved = true;
                                    return false;
                                  }
                                  previous = j.LastAppDate;
                                  j.AppNo = next;
                                  j.PrevAppDate = previous;
                                  j.LastAppDate = applicationDate;
                                  if (customer != 0) j.CustomerID = customer;
                                  return true;
                                });
  if (moved) {
    return db::Read{db::Read::Outcome::Failed, Err::RecordChanged,
                    "Application " + std::to_string(app) + " of job " + id + " was posted by another user meanwhile."};
  }
  if (r) {
    job.AppNo = next;
    job.PrevAppDate = previous;
    job.LastAppDate = applicationDate;
    if (customer != 0) job.CustomerID = customer;
  }
  return r;
}

namespace {

// The phases holding stored material, for the user to choose what moves (StoredMaterialsQueue).
db::Read offerStoredMaterial(const std::string& job) {
  FREE(StoredMaterialsQueue);
  return db::forEach(&JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = job; },
                     [&](const JCPHASE_Rec& p) { return p.JobID.clip() == job; },
                     [&](const JCPHASE_Rec& p) {
                       if (Decimal(p.CurrentStoredMaterial).isZero()) return;
                       StoredMaterialRow& row = StoredMaterialsQueue.buffer();
                       row = {};
                       row.SMQMark = 2;
                       row.SMQIcon = 3;
                       row.SMQDescription = p.Description.clip();
                       row.SMQAvailable = p.CurrentStoredMaterial;
                       row.SMQSelected = p.CurrentStoredMaterial;
                       row.SMQPhaseRecordID = p.RecordID;
                       StoredMaterialsQueue.ADD();
                     });
}

}  // namespace

// The user chooses the stored material and answers before anything is written; the posting is
// then one transaction that holds nobody up, checking again what the choice was made from.
Outcome postWithoutBilling(JCHEADER_Rec& job, Date applicationDate, Long billingID, const PostingAnswers& ask,
                           bool& kept) {
  kept = false;
  const JCHEADER_Rec before = job;
  const std::string id = job.JobID.clip();
  if (const db::Read r = offerStoredMaterial(id); r.failed()) return failed(r, " Reading JCPhase");
  if (RECORDS(StoredMaterialsQueue) > 0 && ask.pickStored) ask.pickStored();
  if (ask.finish && !ask.finish()) return Outcome{};

  db::Transaction t({JCPHASE, JCBILLHD, JCHEADER});
  if (!t) return Outcome{false, "Unable to Logout Files"};
  std::vector<JCPHASE_Rec> phases;
  if (const db::Read r = jobPhases(id, phases); r.failed()) return failed(r, " Reading JCPhase");
  Long history = 0;
  if (const db::Read r = historyRow(job, billingID, history); r.failed()) return failed(r, " Reading JCBillHd");
  if (history != 0) {
    if (const db::Read r = markHistory(history, 0, false); r.failed()) return failed(r, " Saving JCBillHd");
  }
  if (const db::Read r = advanceJob(job, applicationDate, 0); !r) {
    job = before;
    return failed(r, " Write JCHeader Record (1)");
  }
  for (JCPHASE_Rec& p : phases) {
    // The amount due as the figures stand now, whatever the last command left stored.
    p.CurrentAmountDue = amountDue(p);
    const Decimal current = p.CurrentBilled;
    p.PriorBilled = Decimal(p.PriorBilled) + current;
    for (int i = 1; i <= RECORDS(StoredMaterialsQueue); ++i) {
      const StoredMaterialRow& row = StoredMaterialsQueue.entry(i);
      if (row.SMQPhaseRecordID != p.RecordID) continue;
      // The choice was made from the stored amount as it was then: another user's change since
      // makes it a choice about something else.
      if (Decimal(row.SMQAvailable) != Decimal(p.CurrentStoredMaterial)) {
        job = before;
        return Outcome{false, "The stored material of " + p.Description.clip() +
                                  " was changed by another user meanwhile; nothing was posted."};
      }
      // What the window let through is checked again: the stored amount never goes below 0
      // nor above what was stored.
      const Decimal moved = transferAllowed(row) ? Decimal(row.SMQSelected) : Decimal(0);
      p.PriorBilled = Decimal(p.PriorBilled) + moved;
      p.PriorStoredMaterial = Decimal(p.PriorStoredMaterial) + moved;
      p.LastStoredTransfer = moved;
      p.CurrentStoredMaterial = Decimal(p.CurrentStoredMaterial) - moved;
      p.LastBilled = current + moved;
      break;
    }
    p.PriorQuantity = Decimal(p.PriorQuantity) + Decimal(p.CurrentQuantity);
    p.PriorRetainage = Decimal(p.PriorRetainage) + Decimal(p.CurrentRetainage);
    p.PriorAmountDue = Decimal(p.PriorAmountDue) + Decimal(p.CurrentAmountDue);
    p.LastQuantity = p.CurrentQuantity;
    p.LastRetainage = p.CurrentRetainage;
    p.LastAmountDue = p.CurrentAmountDue;
    p.CurrentBilled = 0;
    p.CurrentQuantity = 0;
    p.CurrentRetainage = 0;
    p.CurrentAmountDue = 0;
    if (const db::Read r = savePhase(p); !r) {
      job = before;
      return failed(r, " Writing JCPhase (1)");
    }
  }
  if (Outcome o = committed(t); !o) {
    job = before;
    return o;
  }
  kept = true;
  return Outcome{};
}

std::string drawInvoiceNumber(const std::string& prefix, long draw) {
  char digits[32];
  std::string p = prefix;
  while (!p.empty() && p.back() == ' ') p.pop_back();
  if (draw < 1000) {
    std::snprintf(digits, sizeof digits, "%03ld", draw);
  } else if (draw < 100000) {
    std::snprintf(digits, sizeof digits, "%5ld", draw);
  } else {
    p = (prefix + "    ").substr(0, 4);
    std::snprintf(digits, sizeof digits, "%6ld", draw);
  }
  return (p + digits).substr(0, 15);
}

Date dueDate(Date invoiceDate, const std::string& dueType, long days) {
  if (dueType == "N") return invoiceDate + static_cast<Date>(days);
  // DATE carries a day past the month's end into the next month, so day 31 of a 30-day month
  // is the first of the month after: the due date rolls on rather than being lost.
  return DATE(MONTH(invoiceDate) + 1, static_cast<int>(days), YEAR(invoiceDate));
}

}  // namespace crv::draws
