// "Export Activity" and "Import Contacts & Activities": the contact exchange file written for
// the tagged contacts, and read back into a company.
#include <optional>
#include <string>
#include <vector>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "contacts/messages.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/userfiles.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::ProcedureWindow;

// Writes the tagged contacts' activities to a text file, and reads such a file back and adds its
// contents to the company. Each window is one object: its constructor lays out the controls, a
// nested ThisWindowClass ties buttons to handlers, and operator() runs it and leaves the answer in
// GLOBALRESPONSE. On export both saving buttons go through write(), and go on only when it gives
// back a path. On import select() must have read a file before import() has work; the parsed file
// is what gets imported, and the rows on screen are only a picture of it.
class ExportWindow {
 public:
  ExportWindow() {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 90);
    w.prompt("?Explain",
             "All current activity information for the tagged contacts will be exported to the filename indicated "
             "below.  The file may also be emailed to any recipient.")
        .at(6, 6, 288, 24);
    w.entry("?LOC:Destination", Destination, "@s200").at(6, 36, 260, 10);
    w.button("?FileLookup", "...").at(270, 36, 16, 10);
    w.button("?Save", "&Save to File").at(60, 66, 70, 14);
    w.button("?Email", "Save && &Email").at(134, 66, 70, 14);
    w.button("?Cancel", "&Cancel").at(208, 66, 60, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Writes the file into the user's own folder; a failure is shown and the window stays for
  // another try. Answers the file written.
  std::optional<std::string> write() {
    if (Destination.blank()) {
      SELECT("?LOC:Destination");
      return std::nullopt;
    }
    // The name is checked before the contacts are gathered, so a refused one costs nothing: the
    // reason is shown from the result itself and the field gets the focus back.
    const ar::UserFile file = ar::userFile(Destination.clip());
    if (!file) {
      ar::refuseFileName(file);
      SELECT("?LOC:Destination");
      return std::nullopt;
    }
    // TAGQUE counts its rows from 1, and GET brings a row into the shared TAG buffer, so the ids
    // are copied out first. With nothing tagged the list is empty and is still handed on.
    std::vector<Long> ids;
    for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
      TAGQUE.GET(i);
      ids.push_back(TAG.ID);
    }
    std::string text, error;
    // The two steps share one error text, and the second runs only if the first succeeded, so the
    // message shown belongs to the step that failed.
    if (!contactFileText(ids, text, error) || !ar::writeUserFile(file, text, error)) {
      MESSAGE(error + "||Nothing was exported.", "Export Failed", ICON::Exclamation);
      return std::nullopt;
    }
    MESSAGE("Export Process Complete");
    return file.path;
  }

  Window Win{"P270$WINDOW", "Export Activity"};
  Str<200> Destination;

  // Being the last member, this is built after Win but before the outer constructor's body has
  // added the controls. Handlers are therefore tied to control names here, and control numbers are
  // asked for only in SetUp.
  struct ThisWindowClass : ProcedureWindow {
    ExportWindow& p;
    explicit ThisWindowClass(ExportWindow& proc) : ProcedureWindow(proc.Win, "ExportContacts"), p(proc) {
      relates({CMACT});
      accesses({CMMASTER});
      autoEntry({"?LOC:Destination"});
      onAccepted("?FileLookup", [this] {
        // Takes what is typed but not yet accepted into Destination, so the dialog starts from the
        // name on the screen. If the dialog is cancelled, Destination keeps that name.
        UPDATE();
        std::string name = p.Destination.clip();
        if (ar::chooseSaveName("Select a Filename", name, "Text Files|*.txt|All Files|*.*")) p.Destination = name;
        DISPLAY("?LOC:Destination");
      });
      // The saved file goes to the user's browser: nothing is started on the server.
      onAccepted("?Save", [this] {
        const auto written = p.write();
        if (!written) return;
        ar::handToBrowser(*written);
        SetResponse(RequestCompleted);
      });
      onAccepted("?Email", [this] {
        const auto written = p.write();
        if (!written) return;
        // The message itself (recipients, text) is the e-mail window's.
        ReportFilter = "";
        // The message window is opened by name and takes no arguments, so subject, attachment,
        // source and mode must stand in the shared variables before the call. Its answer is not
        // looked at: the file is written by then, and this window closes as completed.
        MessageSubject = "Contact Activity Exported from " + GNAME.clip();
        MessageAttachments = *written;
        SourceFile = kContacts;
        SendMode = "E";
        openProcedure("SendMessage");
        SetResponse(RequestCompleted);
      });
    }
    Level SetUp() override {
      CancelControl = p.Win.feq("?Cancel");
      p.Destination = "activity.txt";
      return Level::Benign;
    }
  } ThisWindow{*this};
};

// One line of the file as the import list shows it.
struct DisplayRow {
  // A contact row fills RecordType, Name and Contact; an activity row fills RecordType and the
  // remaining fields. The unused date and time stay 0, which the "b" in the column pictures shows
  // as blank.
  Str<1> RecordType;
  Str<50> Name;
  Str<40> Contact;
  Date ActDate = 0;
  Time ActTime = 0;
  Str<3> UserID;
  Str<30> Type;
  Str<30> Heading;
};

// Picking and importing are separate steps, so the user sees the lines before anything is added to
// the company.
class ImportWindow {
 public:
  ImportWindow() {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 500, 220).resizable();
    w.button("?FileLookup", "&Select File").at(6, 4, 60, 14);
    w.list("?List1").at(6, 22, 488, 170).from(List1.source()).columns(List1.formats());
    w.button("?Import", "&Import").at(350, 200, 45, 14);
    w.button("?Close", "&Close").at(400, 200, 45, 14);
    w.button("?Help", "&Help").at(450, 200, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // The file comes in through the browser's upload; it is read only when it is a plain file
  // within the size limit.
  void select() {
    std::string path;
    if (!FILEDIALOG("Select a file to Import", path, "Text Files|*.txt|All Files|*.*")) return;
    std::string error;
    // Reads into a local, so a cancelled dialog or a refused file leaves the earlier file and its
    // rows in place, still ready to import.
    ExchangeFile read;
    if (!ReadContactFile(path, read, error)) {
      MESSAGE(error, "Import", ICON::Exclamation);
      return;
    }
    File = std::move(read);
    Rows.FREE();
    // Contact lines carry no fields of their own in File.lines; the n-th 'C' line belongs to the
    // n-th element of File.contacts. For lines C A A C, next goes from 0 to 1 at the first line
    // and the fourth takes contacts[1].
    std::size_t next = 0;
    for (const ExchangeLine& l : File.lines) {
      DisplayRow& r = Rows.buffer();
      // One buffer serves all rows, so it is emptied first; otherwise an activity would show the
      // name of the contact above it.
      r = DisplayRow{};
      r.RecordType = std::string(1, l.kind);
      if (l.kind == 'C') {
        const CMMASTER_Rec& c = File.contacts[next++].contact;
        r.Name = c.Name;
        r.Contact = c.Contact;
      } else {
        r.ActDate = l.activity.Date;
        r.ActTime = l.activity.Time;
        r.UserID = l.activity.UserID;
        r.Type = l.activity.Type;
        r.Heading = l.activity.Heading;
      }
      Rows.ADD();
    }
    DISPLAY("?List1");
  }

  void import() {
    if (Rows.RECORDS() == 0) return;
    int contacts = 0, activities = 0;
    std::string error;
    // Works from File, not from Rows, whose fields are only those shown. On failure the window
    // stays open with the file still loaded, so Import can be pressed again.
    if (!importContactFile(File, contacts, activities, error)) {
      MESSAGE(error + "||Nothing was imported.", "Import Failed", ICON::Exclamation);
      return;
    }
    MESSAGE(GNAME.clip() + " imported the following records:|     New Contacts: " + std::to_string(contacts) +
                "|     New Activities: " + std::to_string(activities),
            "Process Completed", ICON::Information);
    ThisWindow.SetResponse(RequestCompleted);
  }

  // Must stand before List1, which is built on a reference to it.
  Queue<DisplayRow> Rows;
  crv::ar::QueueList<DisplayRow> List1{Rows,
                                       {
                                           crv::ar::Column(&DisplayRow::RecordType, "C/A", 21),
                                           crv::ar::Column(&DisplayRow::Name, "Company", 119),
                                           crv::ar::Column(&DisplayRow::Contact, "Contact", 65),
                                           crv::ar::Column(&DisplayRow::ActDate, "Date", 37).pic("@d1b"),
                                           crv::ar::Column(&DisplayRow::ActTime, "Time", 37).pic("@t7b"),
                                           crv::ar::Column(&DisplayRow::UserID, "User", 22),
                                           crv::ar::Column(&DisplayRow::Type, "Type", 61),
                                           crv::ar::Column(&DisplayRow::Heading, "Heading", 120),
                                       }};
  ExchangeFile File;
  Window Win{"P284$WINDOW", "Import Contacts & Activities"};

  struct ThisWindowClass : ProcedureWindow {
    ImportWindow& p;
    explicit ThisWindowClass(ImportWindow& proc) : ProcedureWindow(proc.Win, "ImportContacts"), p(proc) {
      relates({CMACT});
      accesses({CMMASTER});
      helpTopic("html/CM_Contact_Manager.htm");
      onAccepted("?FileLookup", [this] { p.select(); });
      onAccepted("?Import", [this] { p.import(); });
      // The button goes the way of the F1 key, so both open the topic set by helpTopic.
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
    }
    Level SetUp() override {
      CancelControl = p.Win.feq("?Close");
      return Level::Benign;
    }
  } ThisWindow{*this};
};

}  // namespace

void ExportContacts() {
  ExportWindow w;
  w();
}

void ImportContacts() {
  ImportWindow w;
  w();
}

}  // namespace crv::cm
