// "Export Activity" and "Import Contacts & Activities": the contact exchange file written for
// the tagged contacts, and read back into a company.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "contacts/messages.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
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

extern char** environ;

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::ProcedureWindow;

// Shows the written file in the text viewer the installation names (CRV_TEXT_VIEWER), started
// with the path as its one argument -- never through a shell -- and not waited for.
void showFile(const std::string& path) {
  const char* viewer = std::getenv("CRV_TEXT_VIEWER");
  if (!viewer || !*viewer) return;
  std::vector<char*> argv{const_cast<char*>(viewer), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, viewer, nullptr, nullptr, argv.data(), environ) != 0) {
    MESSAGE(std::string("The viewer ") + viewer + " could not be started.");
    return;
  }
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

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
  // Writes the file; a failure is shown and the window stays for another try.
  bool write() {
    if (Destination.blank()) {
      SELECT("?LOC:Destination");
      return false;
    }
    std::vector<Long> ids;
    for (int i = 1; i <= TAGQUE.RECORDS(); ++i) {
      TAGQUE.GET(i);
      ids.push_back(TAG.ID);
    }
    std::string error;
    if (!WriteContactFile(ids, Destination.clip(), error)) {
      MESSAGE(error + "||Nothing was exported.", "Export Failed", ICON::Exclamation);
      return false;
    }
    MESSAGE("Export Process Complete");
    return true;
  }

  Window Win{"P270$WINDOW", "Export Activity"};
  Str<200> Destination;

  struct ThisWindowClass : ProcedureWindow {
    ExportWindow& p;
    explicit ThisWindowClass(ExportWindow& proc) : ProcedureWindow(proc.Win, "ExportContacts"), p(proc) {
      relates({CMACT});
      accesses({CMMASTER});
      autoEntry({"?LOC:Destination"});
      onAccepted("?FileLookup", [this] {
        FILEDIALOG("Select a Filename", p.Destination, "Text Files|*.txt|All Files|*.*");
        DISPLAY("?LOC:Destination");
      });
      onAccepted("?Save", [this] {
        if (!p.write()) return;
        showFile(p.Destination.clip());
        SetResponse(RequestCompleted);
      });
      onAccepted("?Email", [this] {
        if (!p.write()) return;
        // The message itself (recipients, text) is the e-mail window's.
        ReportFilter = "";
        MessageSubject = "Contact Activity Exported from " + GNAME.clip();
        MessageAttachments = p.Destination.clip();
        SourceFile = kContacts;
        SendMode = "E";
        openProcedure("SendMessage");
        SetResponse(RequestCompleted);
      });
    }
    Level SetUp() override {
      CancelControl = p.Win.feq("?Cancel");
      p.Destination = DATAPATH.clip().empty() ? std::string("activity.txt") : DATAPATH.clip() + "/activity.txt";
      return Level::Benign;
    }
  } ThisWindow{*this};
};

// One line of the file as the import list shows it.
struct DisplayRow {
  Str<1> RecordType;
  Str<50> Name;
  Str<40> Contact;
  Date ActDate = 0;
  Time ActTime = 0;
  Str<3> UserID;
  Str<30> Type;
  Str<30> Heading;
};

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
  void select() {
    std::string path;
    if (!FILEDIALOG("Select a file to Import", path, "Text Files|*.txt|All Files|*.*")) return;
    std::string error;
    ExchangeFile read;
    if (!ReadContactFile(path, read, error)) {
      MESSAGE(error, "Import", ICON::Exclamation);
      return;
    }
    File = std::move(read);
    Rows.FREE();
    std::size_t next = 0;
    for (const ExchangeLine& l : File.lines) {
      DisplayRow& r = Rows.buffer();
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
    if (!importContactFile(File, contacts, activities, error)) {
      MESSAGE(error + "||Nothing was imported.", "Import Failed", ICON::Exclamation);
      return;
    }
    MESSAGE(GNAME.clip() + " imported the following records:|     New Contacts: " + std::to_string(contacts) +
                "|     New Activities: " + std::to_string(activities),
            "Process Completed", ICON::Information);
    ThisWindow.SetResponse(RequestCompleted);
  }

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
