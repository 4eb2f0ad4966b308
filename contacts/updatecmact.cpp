// The activity form: one call, letter or e-mail with a contact, and the contact's dates of
// first, most recent and next contact. A new or changed activity writes those dates to the
// contact in the same transaction as the activity; viewing or deleting one writes nothing
// else.
#include <string>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "contacts/messages.h"
#include "frame/formhelpers.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmletter.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::CaseChoices;
using crv::ar::DateButtons;
using crv::ar::ProcedureWindow;

// What was sent from the form follows the activity's notes directly, as far as they hold.
void noteSent(const std::string& line) {
  // The text is joined without a separator, so notes ending in "Called." become "Called.Sent
  // Letter: Past due". DISPLAY then shows the changed field in the open form.
  CMA.Body = CMA.Body.clip() + line;
  DISPLAY();
}

// ThisWindow is declared last, so its constructor can already use Win, Case and Dates through p.
// It still runs before this class's constructor body, which adds the controls. That is why
// handlers are registered there by control name, while the control numbers are looked up later, in
// SetUp.
class ActivityForm {
 public:
  ActivityForm() {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 380, 290);
    w.within(w.group("?ContactInformation", "Contact Information").at(4, 2, 210, 100), [&] {
      w.string("?CMM:Name", CMM.Name, "@s50").at(8, 12, 200, 10).fontStyle(FONT::Bold);
      w.string("?CMM:Contact", CMM.Contact, "@s40").at(8, 22, 200, 10).fontStyle(FONT::Bold);
      w.string("?CMM:Address1", CMM.Address1, "@s50").at(8, 32, 200, 10);
      w.string("?CMM:Address2", CMM.Address2, "@s50").at(8, 42, 200, 10);
      w.string("?CityLine", CityLine, "@s60").at(8, 52, 200, 10);
      w.string("?CMM:Phone", CMM.Phone, "@s20").at(8, 64, 200, 10);
      w.string("?CMM:Fax", CMM.Fax, "@s20").at(8, 74, 200, 10);
      w.string("?CMM:Email", CMM.Email, "@s60").at(8, 86, 200, 10);
    });
    w.prompt("?CMA:Date:Prompt", "Date").at(8, 108);
    w.entry("?CMA:Date", CMA.Date, "@d1").at(70, 108, 50, 10);
    w.button("?POPCALENDAR", "...").at(121, 108, 8, 10).tip("Select a Date");
    w.prompt("?CMA:Time:Prompt", "Time").at(130, 108);
    w.entry("?CMA:Time", CMA.Time, "@t7").at(160, 108, 50, 10);
    w.prompt("?CMA:Heading:Prompt", "Description").at(8, 122);
    w.entry("?CMA:Heading", CMA.Heading, "@s30").at(70, 122, 140, 10);
    w.prompt("?CMA:Type:Prompt", "Type").at(8, 136);
    w.entry("?CMA:Type", CMA.Type, "@s30").at(70, 136, 140, 10);
    w.within(w.group("?ActivityNotes", "Activity Notes").at(4, 150, 372, 112), [&] {
      w.entry("?CMA:Body", CMA.Body, "@s1000").at(8, 160, 364, 98);
    });
    w.within(w.group("?ImportantDates", "Important Dates").at(218, 2, 158, 52), [&] {
      w.prompt("?FirstContact:Prompt", "Date of First Contact").at(222, 12);
      // The three contact dates are edited in the form's own fields, not in CMM, so typing here
      // leaves the contact's buffer alone until SaveCompanions has written them. The b in the
      // picture shows a zero date as blank.
      w.entry("?FirstContact", FirstContact, "@d1b").at(308, 12, 56, 10);
      w.button("?POPCALENDAR:2", "...").at(365, 12, 8, 10).tip("Select a Date");
      w.prompt("?LastContact:Prompt", "Date of Most Recent Activity").at(222, 26);
      w.entry("?LastContact", LastContact, "@d1b").at(308, 26, 56, 10);
      w.button("?POPCALENDAR:3", "...").at(365, 26, 8, 10).tip("Select a Date");
      w.prompt("?NextContact:Prompt", "Date of Next Scheduled Contact").at(222, 40);
      w.entry("?NextContact", NextContact, "@d1b").at(308, 40, 56, 10);
      w.button("?POPCALENDAR:4", "...").at(365, 40, 8, 10).tip("Select a Date");
    });
    w.button("?PRINTENVELOPE", "Print Envelope/Label").at(8, 270, 80, 14);
    w.button("?LETTER", "Send a &Letter").at(92, 270, 60, 14);
    w.button("?EMAIL", "Send an &Email").at(156, 270, 60, 14).icon("mailsend.ico");
    w.button("?OK", "&OK").at(230, 270, 45, 14).def();
    w.button("?CANCEL", "&Cancel").at(280, 270, 45, 14);
    w.button("?HELP", "&Help").at(330, 270, 45, 14);
  }

  // The outcome goes into GLOBALRESPONSE, the same global through which the letter button below
  // learns how its picker ended.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Window Win{"P38$QUICKWINDOW", "Activity"};
  Str<60> CityLine;
  // Working copies of the contact's dates, filled in SetUp and written back in SaveCompanions.
  // Zero means no date.
  Date FirstContact = 0, LastContact = 0, NextContact = 0;
  CaseChoices Case{{CaseChoices::Field{"?CMA:Heading", "CMA:Heading"}, CaseChoices::Field{"?CMA:Type", "CMA:Type"}}};
  // Each row ties an entry and its calendar button to the date they change. Three of the pointers
  // lead into this object, so a copied form would still change the dates of the first one.
  DateButtons Dates{{{"?CMA:Date", "?POPCALENDAR", &CMA.Date},
                     {"?FirstContact", "?POPCALENDAR:2", &FirstContact},
                     {"?LastContact", "?POPCALENDAR:3", &LastContact},
                     {"?NextContact", "?POPCALENDAR:4", &NextContact}}};

  struct ThisWindowClass : ProcedureWindow {
    ActivityForm& p;
    explicit ThisWindowClass(ActivityForm& proc) : ProcedureWindow(proc.Win, "UpdateCMAct"), p(proc) {
      relates({CMACT});
      accesses({CMMASTER});
      helpTopic("html/CM_Activities.htm");
      autoEntry({"?CMA:Heading", "?CMA:Type"});
      fieldNavigation({"?OK"});
      p.Dates.Attach(*this, p.Win);
      // The capitalisation the user chose for the description and the type.
      for (const char* field : {"?CMA:Heading", "?CMA:Type"}) {
        // One handler body serves both fields, since the event itself tells which was clicked.
        // Other alerted keys pass through without effect.
        on(EVENT::AlertKey, field, [this] {
          const EventInfo& ev = p.Win.event();
          if (ev.key == KEY::Ctrl + KEY::MouseLeft) p.Case.TakeClick(p.Win, ev.field);
        });
      }
      // The button sends the F1 key, so button and key share one path to the help topic.
      onAccepted("?HELP", [] { PRESSKEY(KEY::F1); });
      onAccepted("?PRINTENVELOPE", [] {
        // For contact 42 the filter reads "CMMaster  42": the file name filled to ten characters,
        // then the number.
        ReportFilter = "CMMaster  " + std::to_string(CMM.RecordID);
        openProcedure("BROWSEENVELOPE");
      });
      // An e-mail to the contact; the activity's note tells what was sent.
      onAccepted("?EMAIL", [] {
        if (CMM.Email.blank()) {
          MESSAGE("Cannot send Email without a valid Email address.", "Invalid Email Address", ICON::Asterisk);
          return;
        }
        // Takes over what is typed but not yet stored, so that noteSent adds to the current notes
        // and its DISPLAY does not put older text back.
        UPDATE();
        SendMode = "C";
        SourceFile = kContacts;
        MessageSubject = "";
        openProcedure("SendMessage");
        noteSent("Sent Email: " + MessageSubject.clip());
      });
      // A form letter to the contact, picked from the contact letters; the note tells which.
      onAccepted("?LETTER", [] {
        UPDATE();
        SType = "L";
        SourceFile = "Contacts";
        GLOBALREQUEST = SelectRecord;
        // Set to cancelled beforehand, so a picker that leaves no answer counts as no choice.
        GLOBALRESPONSE = RequestCancelled;
        openProcedure("BrowseCMLetter");
        // Cleared before the test below, so that the select request does not linger for the next
        // procedure on either path.
        GLOBALREQUEST = 0;
        if (GLOBALRESPONSE != RequestCompleted) return;
        // Title and number are taken from the shared letter buffer right after the pick, before
        // the print run can load another record into it.
        const std::string title = CML.Title.clip();
        DECIMALVARIABLE = Decimal(CML.LetterID);
        // The run reads the contact into the shared buffer; the form's own copy, with what
        // is not yet saved, comes back after it.
        const CMMASTER_Rec contact = CMM;
        // FREE empties the queue and CLEAR blanks its fields, so the run gets exactly one entry,
        // this contact, with nothing left from an earlier group.
        GLOGroupQue.FREE();
        GLOGroupQue.CLEAR();
        GGQ.Company = CMM.Name;
        GGQ.Name = CMM.Contact;
        GGQ.Phone = CMM.Phone;
        GGQ.Email = CMM.Email;
        GGQ.EntityID = CMM.RecordID;
        GGQ.EntityType = kContacts;
        GLOGroupQue.ADD();
        // The envelope button may have left its contact filter here.
        ReportFilter = "";
        SourceFile = kContacts;  // the contact's fields, whatever an earlier call left here
        openProcedure("PrintFormLetter");
        // Restored before noteSent, whose DISPLAY would otherwise show whatever contact the run
        // left in the buffer.
        CMM = contact;
        noteSent("Sent Letter: " + title);
      });
    }

    void Opened() override {
      p.Case.Apply(p.Win);
      p.Dates.Apply(p.Win);
    }

    // The file, its companion and the buttons are registered before PrimeUpdate. If that does not
    // succeed, the form stops here with the city line and the dates unfilled.
    Level SetUp() override {
      AddUpdateFile(Relate::get(CMACT));
      AddCompanionFile(CMMASTER);
      OKControl = p.Win.feq("?OK");
      CancelControl = p.Win.feq("?CANCEL");
      InsertMessage = "Adding an Activity";
      ChangeMessage = "Changing an Activity";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      RefreshContacts = 1;
      // Without a city the line starts at the state. If that is blank too, trimmed drops the
      // leading blanks and only the zip code remains.
      p.CityLine = CMM.City.blank() ? trimmed(CMM.State.str() + "  " + CMM.Zip.str())
                                    : CMM.City.clip() + ", " + CMM.State.str() + "  " + CMM.Zip.str();
      // A contact without a first date gets today's. The most recent date starts at today whatever
      // the contact holds, and the user can overtype both before saving.
      p.FirstContact = CMM.FirstContact != 0 ? CMM.FirstContact : TODAY();
      p.LastContact = TODAY();
      p.NextContact = CMM.NextContact;
      return Level::Benign;
    }

    static std::string trimmed(std::string s) {
      // For an empty or all-blank string the search finds nothing, and min turns that into the
      // full length, so the result is empty. Trailing blanks stay.
      s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
      return s;
    }

    void PrimeFields() override {
      // CMM must already hold the contact when an activity is added. This link is also the key by
      // which SaveCompanions finds the contact's row.
      CMA.CMMID = CMM.RecordID;
      CMA.Date = TODAY();
      CMA.Time = CLOCK();
      CMA.UserID = USERID;
      ProcedureWindow::PrimeFields();
    }

    // With the activity's own write: the contact's dates, the most recent raised to the
    // activity's date when that is later.
    Level SaveCompanions(bool) override {
      // With June 10 in the field, an activity dated June 14 raises it to June 14, while one dated
      // June 3 leaves June 10.
      if (p.LastContact < CMA.Date) p.LastContact = CMA.Date;
      const Long id = CMA.CMMID;
      const Date first = p.FirstContact, last = p.LastContact, next = p.NextContact;
      // The change is made on the row as read from the table, not from CMM, so only the three
      // dates are altered and other differences in the shared buffer are not written.
      const db::Read r = db::update(&CMMASTER_Rec::KEYRECORDID, [&](CMMASTER_Rec& k) { k.RecordID = id; },
                                    [&](CMMASTER_Rec& c) {
                                      c.FirstContact = first;
                                      c.LastContact = last;
                                      c.NextContact = next;
                                      return true;
                                    });
      // The shared buffer follows only after the update has succeeded, so a failed one leaves its
      // dates as they were.
      if (r) {
        CMM.FirstContact = first;
        CMM.LastContact = last;
        CMM.NextContact = next;
        return Level::Benign;
      }
      // Two cases end here: the update failed and brings its own error text, or no contact has
      // this number any more. Notify tells the caller that the dates were not written.
      MESSAGE((r.failed() ? r.error : std::string("The contact no longer exists:")) + " Saving CMMaster");
      return Level::Notify;
    }
  } ThisWindow{*this};
};

}  // namespace

// Each call builds a new form, so the working dates last only for that call. The contact and the
// activity live in the shared buffers CMM and CMA.
void UpdateCMAct() {
  ActivityForm form;
  form();
}

}  // namespace crv::cm
