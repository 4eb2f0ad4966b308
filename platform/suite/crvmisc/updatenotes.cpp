/*
 * Lets the user edit the note in the NOTE buffer, with RecordForm handling the load and save.
 * PrimeFields is the part special to notes: it stamps a new note with date, time and user, and
 * links it to the record it was written for. That record comes in through the globals JOBFIELD and
 * ReportFilter, which must be set before the form is run.
 */
#include <string>

#include "platform/abc/data.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/formkit.h"
#include "platform/suite/crvmisc/noteowner.h"
#include "platform/suite/crvmisc/recordforms.h"
#include "platform/ui/window.h"

namespace crv {

namespace {

using abc::Level;

// Each label is followed by the number it stands for. The last choice combines two others: 1 for
// invoice entry plus 2 for the reminder gives 3.
constexpr std::string_view kReminders =
    "No Reminder|#0|Show on Invoice Entry|#1|Remind Me|#2|Remind Me and Show on Invoice Entry|#3";

}  // namespace

void UPDATENOTES() {
  ui::Window w("UPDATENOTES", "Update the Notes File");
  w.at(0, 0, 320, 200).center().resizable();
  w.prompt("?NOTE:Date:Prompt", "&Date:").at(8, 10);
  w.entry("?NOTE:Date", NOTE.Date, "@d2").at(56, 8, 56, 10);
  w.prompt("?NOTE:Heading:Prompt", "&Subject:").at(8, 24);
  w.entry("?NOTE:Heading", NOTE.Heading, "@s20").at(56, 22, 100, 10);
  w.prompt("?NOTE:Note:Prompt", "&Note:").at(8, 38);
  w.textBox("?NOTE:Note", NOTE.Note).at(56, 38, 256, 102);
  w.prompt("?NOTE:RemindType:Prompt", "&Reminder:").at(8, 148);
  w.dropList("?NOTE:RemindType", NOTE.RemindType, kReminders).at(56, 146, 160, 12);
  w.check("?NOTE:PrintOnInvoice", "&Print on Invoice", NOTE.PrintOnInvoice).at(56, 162);
  w.button("?OK", "&OK").at(208, 178, 50, 14).def();
  w.button("?Cancel", "&Cancel").at(262, 178, 50, 14);

  struct ThisWindowClass : miscforms::RecordForm {
    explicit ThisWindowClass(ui::Window& win) : RecordForm(win, NOTES, Access::get(NOTES), "UPDATENOTES") {}

    void PrimeFields() override {
      NOTE.Date = TODAY();
      NOTE.Time = CLOCK();
      NOTE.UserID = USERID.clip();
      // With JOBFIELD blank no owner is filled in here.
      if (!JOBFIELD.blank()) {
        const miscnotes::NoteOwner owner = miscnotes::noteOwner(JOBFIELD.clip(), ReportFilter.clip());
        // A note belongs either to a customer, by number, or to a row of another table, by table
        // name and id. A customer id of zero selects the second form, and only the fields of the
        // form in use are set.
        if (owner.customerId != 0) {
          NOTE.CustomerID = owner.customerId;
        } else {
          NOTE.FileName = owner.table;
          NOTE.EntityID = owner.id;
        }
      }
      WindowManager::PrimeFields();
    }
  } ThisWindow(w);

  ThisWindow.Run();
}

}  // namespace crv
