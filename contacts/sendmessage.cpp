// "Send an Email Message": one message to a contact, to a customer's addresses or with the
// contact export attached, or one merged message per member of a contact group. Merge
// fields are filled from each addressee's own record just before the message goes; the
// text in the window keeps its fields. Every message the server accepts is logged, with its
// first attachment filed beside the log row.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "contacts/contactprocedures.h"
#include "contacts/fromcheck.h"
#include "contacts/messages.h"
#include "frame/formhelpers.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/userfiles.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/opendocument.h"
#include "platform/components/mail/message.h"
#include "platform/components/mail/netemail.h"
#include "platform/components/mail/settings.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/cmletter.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/emaillog.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/emaillog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::Column;
using crv::ar::ProcedureWindow;
using crv::ar::QueueList;

struct RecipientRow {
  Str<256> Recipient;  // "Name <address>"
  Str<50> Company;
  Long ID = 0;  // the member's id in its own table
};

// Reads the member of `kind` with `id` into its buffer.
bool readMember(std::string_view kind, Long id) {
  if (kind == "CMMaster") {
    CLEAR(CMM);
    CMM.RecordID = id;
    return GET(CMMASTER, CMM.KEYRECORDID);
  }
  if (kind == "APVendor") {
    CLEAR(APV);
    APV.VendorID = id;
    return GET(APVENDOR, APV.KEYVENDORID);
  }
  if (kind == "ARCust") {
    CLEAR(ARC);
    ARC.CustomerID = id;
    return GET(ARCUST, ARC.KEYCUSTOMERID);
  }
  if (kind == "PREmp") {
    CLEAR(PRE);
    PRE.EmployeeID = static_cast<decltype(PRE.EmployeeID)>(id);
    return GET(PREMP, PRE.KEYEMPLOYEEID);
  }
  return false;
}

// "Name <address>" as an address list takes it: a name holding a comma or another
// character that would split or end it is quoted, never stripped.
std::string mailboxText(std::string_view name, std::string_view address) {
  const std::string n = CLIP(name);
  if (n.empty()) return "<" + CLIP(address) + ">";
  if (n.find_first_of(",;<>\"()@:[]\\") == std::string::npos) return n + " <" + CLIP(address) + ">";
  std::string quoted = "\"";
  for (char c : n) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\" <" + CLIP(address) + ">";
}

// The customer list's "Name <address>" (or bare address) with the name made safe.
std::string handedOverRecipient(std::string_view text) {
  const std::size_t lt = text.rfind('<');
  const std::size_t gt = text.rfind('>');
  if (lt == std::string_view::npos || gt == std::string_view::npos || gt < lt) return CLIP(text);
  return mailboxText(text.substr(0, lt), text.substr(lt + 1, gt - lt - 1));
}

// A file may go with a message when the browser uploaded it through the window's "..."
// dialog, when the caller handed it over (the contact export's file), or when its name is a
// name within the user's own folder of the company. A name that climbs out of that folder,
// an absolute path, a link that leads out, or anything that is not a plain file is refused:
// the server's own files never leave through a message. The size is known before anything
// is read.
constexpr std::uintmax_t kMaxAttachmentBytes = std::uintmax_t{25} << 20;

class SendWindow;

// The window's mail object: outcomes come back on the window's thread.
class Mailer : public mail::NetEmailSend {
 public:
  explicit Mailer(SendWindow& w) : owner_(w) {}

 protected:
  void MessageSent() override;
  void ErrorTrap(std::string_view errorText, std::string_view functionName) override;

 private:
  SendWindow& owner_;
};

class SendWindow {
 public:
  SendWindow() {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 420, 300).icon("mailsend.ico");
    w.prompt("?EmailFrom:Prompt", "From").at(8, 8);
    w.entry("?EmailFrom", EmailFrom, "@s255").at(50, 8, 280, 10);
    w.prompt("?EmailTo:Prompt", "To").at(8, 22);
    w.textBox("?EmailTo", EmailTo).at(50, 22, 280, 20);
    w.list("?RecipientList").at(50, 22, 280, 40).from(RecipientList.source()).columns(RecipientList.formats()).hide();
    w.prompt("?EmailCC:Prompt", "CC").at(8, 66);
    w.textBox("?EmailCC", EmailCC).at(50, 66, 280, 10);
    w.prompt("?EmailSubject:Prompt", "Subject").at(8, 80);
    w.textBox("?EmailSubject", EmailSubject).at(50, 80, 280, 10);
    w.prompt("?EmailFileList:Prompt", "Attach").at(8, 94);
    w.textBox("?EmailFileList", EmailFileList).at(50, 94, 264, 10);
    w.button("?Attach", "...").at(316, 94, 14, 10);
    w.prompt("?MessageText:Prompt", "Message").at(8, 108);
    w.textBox("?LOC:MessageText", MessageText).at(50, 108, 360, 150);
    w.check("?TypeHTML", "HTML Text", TypeHTML).at(50, 262);
    w.check("?RequestReceipt", "Request a Receipt", RequestReceipt).at(120, 262);
    w.progressBar("?PercentComplete").at(210, 262, 120, 10).range(0, 100).hide();
    w.button("?Send", "Send").at(340, 8, 70, 14).icon("mailsend.ico");
    w.button("?Preview", "Preview").at(340, 26, 70, 14).hide();
    w.button("?PickMessage", "Pick a Message ...").at(340, 44, 70, 14);
    w.button("?SetupServer", "Setup Email Server").at(340, 62, 70, 14);
    w.button("?Close", "Close").at(306, 280, 50, 14);
    w.button("?Help", "&Help").at(360, 280, 50, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

  void messageSent();
  void errorTrap(std::string_view text);

 private:
  void setUp();
  void buildRecipients();
  bool checkFrom();
  void send();
  void sendOne(const std::string& to, bool withReceipt);
  void handOverNext();
  void timer();
  void pickMessage();
  void showPreviewButton() { Win["?Preview"].hide(TypeHTML == 0); }
  void chooseAttachments();
  void preview();
  bool resolveAttachments(std::string& resolved);
  bool closing();

  Str<255> EmailFrom;
  Str<1024> EmailTo;
  Str<1024> EmailCC;
  Str<252> EmailSubject;
  Str<8192> EmailFileList;
  std::set<std::string> handedFiles_;  // chosen in the dialog or handed over by the caller
  std::string attachments_;            // the files of the messages being sent
  std::string previewFile_;
  ar::CaseChoices Case{{ar::CaseChoices::Field{"?EmailSubject", "EmailSubject"},
                        ar::CaseChoices::Field{"?EmailFrom", "EmailFrom"}}};
  Str<10000> MessageText;
  Byte TypeHTML = 0;
  Byte RequestReceipt = 0;
  double PercentComplete = 0;
  double step_ = 0;
  std::string userName_;
  std::string source_;  // whose fields merge
  char mode_ = ' ';
  bool sending_ = false;
  int index_ = 0;
  bool groupDone_ = false;

  Queue<RecipientRow> Recipients;
  QueueList<RecipientRow> RecipientList{Recipients,
                                        {
                                            Column(&RecipientRow::Recipient, "Contact <Email Address>", 160),
                                            Column(&RecipientRow::Company, "Company", 100),
                                        }};
  Window Win{"SendMessage$WINDOW", "Send an Email Message"};
  Mailer mailer{*this};

  struct ThisWindowClass : ProcedureWindow {
    SendWindow& p;
    explicit ThisWindowClass(SendWindow& proc) : ProcedureWindow(proc.Win, "SendMessage"), p(proc) {
      relates({APVENDOR, CMLETTER, CMMASTER, EMAILLOG, IMAGES});
      accesses({ARCUST, USERFILE, PREMP});
      helpTopic("html/CM_Activities.htm#cm_activities_email");
      autoEntry({"?EmailFrom"});
      onAccepted("?Send", [this] { p.send(); });
      onAccepted("?TypeHTML", [this] { p.showPreviewButton(); });
      onAccepted("?PickMessage", [this] { p.pickMessage(); });
      onAccepted("?Attach", [this] { p.chooseAttachments(); });
      onAccepted("?Preview", [this] { p.preview(); });
      for (const char* field : {"?EmailFrom", "?EmailSubject"}) {
        on(EVENT::AlertKey, field, [this] {
          const EventInfo& ev = p.Win.event();
          if (ev.key == KEY::Ctrl + KEY::MouseLeft) p.Case.TakeClick(p.Win, ev.field);
        });
      }
      onAccepted("?SetupServer", [] { openProcedure("SetupEmail"); });
      onAccepted("?Close", [this] {
        UPDATE();
        POST(EVENT::CloseWindow);
      });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
    }
    Level SetUp() override {
      GLOBALREQUEST = 0;
      GLOBALRESPONSE = 0;
      p.setUp();
      return Level::Benign;
    }
    void Opened() override {
      p.Case.Apply(p.Win);
      p.Win.timer(20);
    }
    Level TakeEvent() override {
      p.mailer.TakeEvent();
      if (EVENT() == EVENT::Timer) p.timer();
      return ProcedureWindow::TakeEvent();
    }
    Level TakeWindowEvent() override {
      if (EVENT() == EVENT::CloseWindow && !p.closing()) {
        p.Win.cycle();
        return Level::Notify;
      }
      return ProcedureWindow::TakeWindowEvent();
    }
    Level Kill() override {
      p.mailer.Kill();
      if (!p.previewFile_.empty()) REMOVE(p.previewFile_);
      return ProcedureWindow::Kill();
    }
  } ThisWindow{*this};
};

void Mailer::MessageSent() {
  NetEmailSend::MessageSent();
  owner_.messageSent();
}

void Mailer::ErrorTrap(std::string_view errorText, std::string_view functionName) {
  NetEmailSend::ErrorTrap(errorText, functionName);
  owner_.errorTrap(errorText);
}

void SendWindow::setUp() {
  mailer.Init(0);
  mailer.textEncoding = "7bit";
  mailer.htmlEncoding = "quoted-printable";
  loadMailSettings();
  userName_ = currentUserName();
  EmailFrom = userName_;
  if (!USR.Email.blank()) EmailFrom = userName_ + " <" + USR.Email.clip() + ">";
  source_ = SourceFile.clip();

  std::string filter = ReportFilter.clip();
  filter.erase(0, filter.find_first_not_of(' '));
  if (filter.rfind("Email", 0) == 0) SendMode = "X";
  mode_ = SendMode.blank() ? ' ' : SendMode.view()[0];
  switch (mode_) {
    case 'X': {
      // The customer list and form hand over the customer: its own fields merge.
      // The customer is still in its buffer: its own contact name is used, commas and all,
      // where the text handed over had to leave them out.
      const std::string list = ReportFilter.view().size() > 9 ? std::string(ReportFilter.view().substr(9, 200)) : "";
      const std::string own = ARC.Email.clip();
      EmailTo = !own.empty() && list.find("<" + own + ">") != std::string::npos ? mailboxText(ARC.Contact.view(), own)
                                                                                : handedOverRecipient(list);
      ReportFilter = "";
      source_ = "ARCust";
      break;
    }
    case 'C':
      EmailTo = mailboxText(CMM.Contact.view(), CMM.Email.view());
      break;
    case 'E':
      EmailTo = "";
      EmailSubject = MessageSubject.clip();
      EmailFileList = MessageAttachments.clip();
      for (const std::string& f : mail::splitAttachmentList(EmailFileList.view())) handedFiles_.insert(f);
      break;
    default:
      Win["?EmailTo"].hide();
      Win["?RecipientList"].unhide();
      buildRecipients();
      break;
  }
}

void SendWindow::buildRecipients() {
  Recipients.FREE();
  RecipientRow& r = Recipients.buffer();
  for (int i = 1; i <= GLOGroupQue.RECORDS(); ++i) {
    GLOGroupQue.GET(i);
    const std::string kind = GGQ.EntityType.clip();
    if (!readMember(kind, GGQ.EntityID)) continue;
    std::string name, address, company;
    if (kind == "CMMaster") {
      name = CMM.Contact.clip(), address = CMM.Email.clip(), company = CMM.Name.clip();
    } else if (kind == "APVendor") {
      name = APV.Contact.clip(), address = APV.Email.clip(), company = APV.VendorName.clip();
    } else if (kind == "ARCust") {
      name = ARC.Contact.clip(), address = ARC.Email.clip(), company = ARC.CustomerName.clip();
    } else {
      name = CLIP(PRE.FirstName.clip() + " " + PRE.LastName.clip()), address = PRE.Email.clip();
    }
    if (address.empty()) continue;
    r = RecipientRow{};
    r.Recipient = mailboxText(name, address);
    r.Company = company;
    r.ID = GGQ.EntityID;
    Recipients.ADD();
  }
  if (Recipients.RECORDS() > 0) Win["?RecipientList"].setSelected(1);
}

bool SendWindow::checkFrom() {
  const std::string from = EmailFrom.clip();
  if (!plausibleFrom(fromAddress(from))) {
    MESSAGE("The 'From:' value must contain a valid email address.", "Invalid FROM Address", ICON::Asterisk);
    SELECT("?EmailFrom");
    return false;
  }
  if (from.find(',') != std::string::npos) {
    MESSAGE("The 'From' field cannot contain a comma(,).", "Invalid Field Contents", ICON::Asterisk);
    return false;
  }
  return true;
}

void SendWindow::send() {
  UPDATE();
  if (!checkFrom()) return;
  if (!resolveAttachments(attachments_)) return;
  if (mode_ == 'G' || mode_ == ' ') {
    if (sending_) return;
    step_ = Recipients.RECORDS() > 0 ? 100.0 / Recipients.RECORDS() : 0;
    PercentComplete = 0;
    Win["?PercentComplete"].progress(0).unhide();
    REMOVE(INIPATH.clip() + "/EMailSent.ini");
    index_ = 0;
    groupDone_ = false;
    sending_ = true;
    return;
  }
  sendOne(EmailTo.clip(), true);
}

// The message as its first addressee would read it, handed to the user to open in a browser.
void SendWindow::preview() {
  UPDATE();
  if (mode_ == 'G' || mode_ == ' ') {
    if (Recipients.RECORDS() > 0) {
      Recipients.GET(1);
      readMember(source_, Recipients.buffer().ID);
    }
  }
  previewFile_ = ar::userOutputFile("preview.htm");
  if (!writeFileAtomic(previewFile_, mergeEmail(MessageText.clip(), source_, userName_, TypeHTML != 0))) {
    MESSAGE("The preview could not be made: " + ERROR(), "Preview", ICON::Exclamation);
    return;
  }
  abc::OpenWithAssociatedProgram(&Win, previewFile_);
}

// The dialog's files, uploaded from the user's computer, replace the list.
void SendWindow::chooseAttachments() {
  UPDATE();
  std::string answer;
  if (!FILEDIALOG("Choose File to Attach", answer,
                  "All Files|*.*|Images (*.jpg; *.gif; *.png)|*.jpg;*.gif;*.png|Text (*.txt)|*.txt|Zip (*.zip)|*.zip",
                  FILEDLG::Multi | FILEDLG::LongName | FILEDLG::KeepDir))
    return;
  std::vector<std::string> files = mail::splitAttachmentList(answer);
  if (files.size() > 1) {
    // "folder|name|name": each name in the folder.
    const std::string folder = files.front();
    files.erase(files.begin());
    for (std::string& f : files) f = folder + "/" + f;
  }
  std::string list;
  for (const std::string& f : files) {
    handedFiles_.insert(f);
    list += (list.empty() ? "" : "|") + f;
  }
  if (list.size() > decltype(EmailFileList)::capacity) {
    MESSAGE("Too many files were chosen to attach to one message.", "Attach", ICON::Exclamation);
    return;
  }
  EmailFileList = list;
  DISPLAY("?EmailFileList");
}

// The attachment list as the message takes it: each entry the file it stands for, checked
// before the message is handed over. False (the user told why) when one cannot go.
bool SendWindow::resolveAttachments(std::string& resolved) {
  resolved.clear();
  std::uintmax_t total = 0;
  for (const std::string& entry : mail::splitAttachmentList(EmailFileList.view())) {
    std::optional<std::string> path;
    if (handedFiles_.count(entry)) path = entry;
    else if (const ar::UserFile typed = ar::userFile(entry); !typed.path.empty()) path = typed.path;
    struct stat st {};
    const bool plain = path && ::stat(mapPath(*path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!plain) {
      MESSAGE("\"" + entry + "\" cannot be attached.|Choose the file with the \"...\" button, or name a file in "
              "your own folder of the company.",
              "Attach", ICON::Exclamation);
      SELECT("?EmailFileList");
      return false;
    }
    total += static_cast<std::uintmax_t>(st.st_size);
    if (total > kMaxAttachmentBytes) {
      MESSAGE("The files to attach come to more than 25 MB, more than a message can carry.", "Attach",
              ICON::Exclamation);
      SELECT("?EmailFileList");
      return false;
    }
    resolved += (resolved.empty() ? "" : "|") + *path;
  }
  return true;
}

// One message with the buffers as they stand.
void SendWindow::sendOne(const std::string& to, bool withReceipt) {
  const bool html = TypeHTML != 0;
  std::string merged = mergeEmail(MessageText.clip(), source_, userName_, html);
  std::string htmlBody;
  if (html) htmlBody = std::move(merged), merged.clear();
  mailer.useSettings(EmailSettings);
  mailer.receiptTo = withReceipt && RequestReceipt ? fromAddress(EmailFrom.clip()) : std::string();
  mailer.from = EmailFrom.clip();
  mailer.toList = to;
  mailer.ccList = EmailCC.clip();
  mailer.bccList.clear();
  mailer.subject = EmailSubject.clip();
  mailer.attachmentList = attachments_;
  if (mailer.SetRequiredMessageSize(0, merged.size(), htmlBody.size()) != 0) return;
  mailer.messageText = merged;
  mailer.messageHtml = htmlBody;
  mailer.SendMail(mail::NetEmailSend::SendQueued);
}

void SendWindow::handOverNext() {
  ++index_;
  Recipients.GET(index_);
  const RecipientRow& r = Recipients.buffer();
  if (readMember(source_, r.ID)) sendOne(r.Recipient.clip(), false);
  PercentComplete += step_;
  Win["?PercentComplete"].progress(static_cast<int>(PercentComplete + 0.5));
}

void SendWindow::timer() {
  if (!sending_) return;
  Win.timer(0);
  if (mailer.pendingCount() < 50 && index_ < Recipients.RECORDS()) handOverNext();
  Win.timer(20);
  if (index_ >= Recipients.RECORDS()) {
    sending_ = false;
    groupDone_ = true;
  }
}

void SendWindow::messageSent() {
  const mail::MailRecord& m = mailer.current();
  mail::saveLastAddress(CLIP(m.toList), mailSettingsFile());
  const std::string trouble = logSentEmail({m.from, m.toList, m.ccList, m.subject, m.attachmentList, m.messageText});
  if (!trouble.empty()) MESSAGE(trouble, "Email Sending", ICON::Exclamation);
  if (mailer.pendingCount() == 1 && !sending_) {
    MESSAGE("Email(s) Sent Successfully", "Email Sending", ICON::Asterisk);
    Win["?PercentComplete"].hide();
  }
}

void SendWindow::errorTrap(std::string_view text) {
  MESSAGE("Email(s) Failed to Send\r\n\r\n" + CLIP(text), "Email Sending", ICON::Exclamation);
}

void SendWindow::pickMessage() {
  SType = "E";
  GLOBALREQUEST = SelectRecord;
  GLOBALRESPONSE = RequestCancelled;
  openProcedure("BrowseCMLetter");
  GLOBALREQUEST = 0;
  if (GLOBALRESPONSE != RequestCompleted) return;
  MessageText = CML.Text.clip();
  TypeHTML = CML.Type.clip() == "H" ? 1 : 0;
  showPreviewButton();
  DISPLAY();
}

bool SendWindow::closing() {
  if (mailer.pendingCount() > 0 &&
      MESSAGE("The email is still being sent.|Are you sure you want to quit?", "Email Sending", ICON::Question,
              BUTTON::Yes + BUTTON::No, BUTTON::No) == BUTTON::No)
    return false;
  UPDATE();
  MessageSubject = EmailSubject.clip();
  return true;
}

}  // namespace

void SendMessage() {
  SendWindow w;
  w();
}

}  // namespace crv::cm
