#include "reports/analysis/fillpaystatusflag.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame/pdf/displaystrings.h"
#include "platform/db/file.h"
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
  // A buffer of our own: the caller's ARINV buffer and position stay as they were.
  static thread_local ARINV_Rec row;
  const db::File file(row);
  const bool opened = !db::isOpen(file);
  if (opened && !OPEN(file)) {
    MESSAGE("The invoice file could not be opened.|" + ERROR(), "Pay Status", ICON::Exclamation);
    return;
  }
  struct CloseOnExit {
    const db::File& f;
    bool opened;
    ~CloseOnExit() {
      if (opened) CLOSE(f);
    }
  } closer{file, opened};

  CLEAR(row);
  SET(row.KEYPAYSTATUSFLAG);
  const bool first = NEXT(file);
  if (first && !row.PayStatusFlag.clip().empty()) return;
  clearError();
  const std::string question = GNAME.clip() + " has determined that your Accounts Receivable Invoice file needs " +
                               "to be sorted.  Choose 'Proceed' if you want your file to sort at this time.  " +
                               "The " + CLIP(LEFT(ARL.Report.clip())) + " cannot print until this process is complete.";
  if (MESSAGE(question, "Proceed with Invoice File Sort?", ICON::Question, "&Proceed|Cancel", 1) != 1) return;

  // The flags are worked out a batch of rows per timer tick, reading only; the rows whose
  // flag changes are written at the end in one short transaction, so no lock is held while
  // the window waits, and a quit or an error leaves every flag as it was.
  const std::int64_t toProcess = RECORDS(file);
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
      CLEAR(row);
      row.InvoiceID = lastId;
      bool more = SET(row.KEYINVOICEID, row.KEYINVOICEID);
      int n = 0;
      while (more && n < kRowsPerTick) {
        if (!NEXT(file)) {
          more = false;
          break;
        }
        if (row.InvoiceID == lastId) continue;
        lastId = row.InvoiceID;
        const std::string status = statusOf(row);
        if (row.PayStatusFlag.clip() != status) changes.emplace_back(row.InvoiceID, status == "P");
        ++n;
        ++done;
      }
      if (ERRORCODE() != 0 && ERRORCODE() != Err::RecordNotAvailable) {
        BEEP();
        MESSAGE(failureText());
        break;
      }
      clearError();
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
  if (!LOGOUT(1, file)) {
    BEEP();
    MESSAGE(failureText());
    return;
  }
  for (const auto& [id, paid] : changes) {
    (void)paid;
    CLEAR(row);
    row.InvoiceID = id;
    if (!GET(file, row.KEYINVOICEID)) continue;  // deleted meanwhile
    const std::string status = statusOf(row);
    if (row.PayStatusFlag.clip() == status) continue;
    row.PayStatusFlag = status;
    if (!PUT(file)) {
      const std::string text = failureText();
      ROLLBACK();
      BEEP();
      MESSAGE(text);
      return;
    }
  }
  clearError();
  if (!COMMIT()) {
    BEEP();
    MESSAGE(failureText());
  }
}

}  // namespace crv::ar
