#include "reports/analysis/fillpaystatusflag.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame/pdf/displaystrings.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"

namespace crv::ar {

namespace {

using namespace crv::ui;

constexpr int kRowsPerTick = 500;

std::string failureText() { return "Sorting Process could not be completed (Reason:  " + CLIP(ERROR()) + ")  Please try again."; }

// The pay status the shared settled rule gives the row in the buffer.
std::string statusOf(const ARINV_Rec& r) { return payStatusOf(r); }

}  // namespace

void FillPayStatusFlag() {
  // Read on buffers of our own: the caller's ARINV buffer and position stay as they were.
  ARINV_Rec firstRow;
  const db::Read r = db::first(firstRow, &ARINV_Rec::KEYPAYSTATUSFLAG, [](ARINV_Rec&) {},
                               [](const ARINV_Rec&) { return true; });
  if (r.failed()) {
    MESSAGE("The invoice file could not be read.|" + r.error, "Pay Status", ICON::Exclamation);
    return;
  }
  if (r && !firstRow.PayStatusFlag.clip().empty()) return;
  const std::string question = GNAME.clip() + " has determined that your Accounts Receivable Invoice file needs " +
                               "to be sorted.  Choose 'Proceed' if you want your file to sort at this time.  " +
                               "The " + CLIP(LEFT(ARL.Report.clip())) + " cannot print until this process is complete.";
  if (MESSAGE(question, "Proceed with Invoice File Sort?", ICON::Question, "&Proceed|Cancel", 1) != 1) return;

  // The flags are worked out a batch of rows per timer tick, reading only; the rows whose
  // flag changes are written at the end in one short transaction, so no lock is held while
  // the window waits, and a quit or an error leaves every flag as it was.
  const std::int64_t toProcess = [] {
    db::OwnRow<ARINV_Rec> own;
    return RECORDS(own.file());
  }();
  std::int64_t done = 0;
  int percent = 0;
  std::vector<std::pair<Long, bool>> changes;  // invoice id, paid
  Long lastId = 0;
  bool finished = false, quit = false;

  Window w("P605$PROGRESSWINDOW", "Sorting Files");
  w.at(0, 0, 142, 60).center().font("Segoe UI", 8);
  w.progressBar("?PROGRESS:THERMOMETER").at(15, 15, 111, 12);
  w.string("?SPINNER:CTL", "").at(60, 3, 20, 10);
  w.string("?PROGRESS:USERSTRING", "").at(0, 3, 141, 10);
  w.string("?PROGRESS:PCTTEXT", ProgWinPctText.clip()).at(0, 30, 141, 10);
  w.button("?PROGRESS:CANCEL", "Cancel").at(45, 42, 50, 15);
  w.timer(1);
  w.open();
  while (w.accept()) {
    const int e = EVENT();
    if (e == EVENT::Timer && !finished) {
      int n = 0;
      const db::Read walked = db::forEach(
          &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = lastId; }, [](const ARINV_Rec&) { return true; },
          [&](const ARINV_Rec& row) {
            if (row.InvoiceID == lastId) return true;  // the walk starts on the last row done
            lastId = row.InvoiceID;
            const std::string status = statusOf(row);
            if (row.PayStatusFlag.clip() != status) changes.emplace_back(row.InvoiceID, status == "P");
            ++done;
            return ++n < kRowsPerTick;
          });
      if (walked.failed()) {
        BEEP();
        MESSAGE(failureText());
        break;
      }
      const bool more = n == kRowsPerTick;
      if (percent < 100 && toProcess > 0) {
        const int now = static_cast<int>(std::min<std::int64_t>(100, done * 100 / toProcess));
        if (now != percent) {
          percent = now;
          w["?PROGRESS:THERMOMETER"].progress(percent);
          w["?PROGRESS:PCTTEXT"].text(FORMAT(percent, "@n3") + ProgWinPctText.clip());
          w.display();
        }
      }
      if (!more) {
        finished = true;
        w.post(EVENT::CloseWindow);
      }
    } else if (e == EVENT::Accepted && ACCEPTED() == w.feq("?PROGRESS:CANCEL")) {
      if (MESSAGE("Sorting process not complete.  Quit Anyway?", "Confirm Quit", ICON::Exclamation,
                  BUTTON::Yes + BUTTON::No, BUTTON::No) == BUTTON::Yes) {
        quit = true;
        break;
      }
    } else if (e == EVENT::CloseWindow) {
      if (finished) break;
      w.cycle();
      w.post(EVENT::Accepted, w.feq("?PROGRESS:CANCEL"));
    }
  }
  w.close();
  if (!finished || quit) return;

  // All or nothing. Each row is read again inside the transaction, so a row another user
  // settled meanwhile gets the flag of what it holds now.
  db::Transaction t({ARINV}, 1);
  if (!t) {
    BEEP();
    MESSAGE(failureText());
    return;
  }
  for (const auto& [id, paid] : changes) {
    (void)paid;
    const db::Read put = db::update(&ARINV_Rec::KEYINVOICEID, [id](ARINV_Rec& k) { k.InvoiceID = id; },
                                    [](ARINV_Rec& row) {
                                      const std::string status = statusOf(row);
                                      if (row.PayStatusFlag.clip() == status) return false;  // nothing to change
                                      row.PayStatusFlag = status;
                                      return true;
                                    });
    // A row deleted meanwhile (None) or already right (given up, code 0) needs nothing.
    if (put.failed() && put.code != 0) {
      const std::string text = failureText();
      t.rollback();
      BEEP();
      MESSAGE(text);
      return;
    }
  }
  if (!t.commit()) {
    BEEP();
    MESSAGE(failureText());
  }
}

}  // namespace crv::ar
