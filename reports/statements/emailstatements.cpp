// E-mailing the statements of a run: the recipients the statement report queued, tagged and
// corrected by the user, one PDF per customer made of its own pages of the run, one message
// per tagged recipient handed to the mail object on the window's timer, a log row with the
// attachment filed for every message the server accepted.
#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "frame/formhelpers.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/opendocument.h"
#include "platform/components/mail/netemail.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/mail/settings.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/emaillog.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvmisc/emaillog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/list.h"
#include "platform/ui/ui.h"
#include "reports/statements/statements.h"

namespace crv::ar {

using abc::Level;

namespace {

// Lets the user check the recipients queued in EmailQ and mails each tagged one a PDF of that
// customer's pages. EmailStatements runs the window; send() checks the input and has
// SplitStatements cut the files, after which timer() gives one queue row per tick to
// sendNextEmail(). Answers come back through StatementMailer to messageSent() and errorTrap(), and
// finishIfDone() ends the batch when rows and answers are both used up. EmailQ with its buffer EQ
// is the shared state: GET loads a row into EQ, and a change lasts only if PUT follows before
// another GET.
constexpr Long kButtonFace = static_cast<Long>(0x8000000F);

std::string settingsFile() { return mail::emailSettingsFile(INIPATH.clip()); }

// The row's pages of the run.
StatementPages pagesOf(const EmailQEntry& e) {
  // atol gives 0 for blank or non-numeric text, so such a row yields page 0 instead of an error.
  return {std::atol(e.EQPAGEFROM.clip().c_str()), std::atol(e.EQPAGETO.clip().c_str())};
}

// Only the exact status "Invalid" bars a row here, whereas sending asks for the exact status
// "Valid".
bool blankOrInvalid(const EmailQEntry& e) { return e.EQADDRESS.blank() || e.EQPROBLEM.clip() == "Invalid"; }

// EQOK is what the code tests and EQOK_FLAG is what picks the icon in the list, 2 for checked and
// 1 for unchecked. The two have to change together or the list shows the wrong mark.
void setTag(EmailQEntry& e, bool on) {
  e.EQOK = on ? 1 : 0;
  e.EQOK_FLAG = on ? 2 : 1;
}

bool hasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char ch) {
    // Plain char may be signed, and an accented letter would then be negative and pass for a
    // control character; the cast prevents that. Tabs do count as control characters.
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7f;
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------
// UpdateEmailQ: the recipient of the current queue row.

void UpdateEmailQ() {
  // Editing is done on a copy, so Cancel leaves the queue as it was. The caller must have loaded
  // the row with EmailQ.GET just before, because the PUT on OK goes to the current row.
  EmailQEntry row = EQ;
  ui::Window w("P885$WINDOW", "Change Email Address");
  w.at(STARTX, STARTY, 260, 96);
  w.prompt("?EQCUSTNAME:Prompt", "Customer").at(6, 8);
  w.entry("?EQCUSTNAME", row.EQCUSTNAME, "@s60").at(60, 8, 190, 10).readOnly().skip();
  w.prompt("?EQCONTACT:Prompt", "Contact").at(6, 22);
  w.entry("?EQCONTACT", row.EQCONTACT, "@s30").at(60, 22, 120, 10);
  w.prompt("?EQADDRESS:Prompt", "Email Address").at(6, 36);
  w.entry("?EQADDRESS", row.EQADDRESS, "@s100").at(60, 36, 190, 10);
  w.check("?EQOK", "Email statement to this customer", row.EQOK).at(60, 52);
  w.button("?OK", "&OK").at(146, 74, 50, 14).def();
  w.button("?CANCEL", "&Cancel").at(200, 74, 50, 14);

  struct ThisWindowClass : ProcedureWindow {
    ui::Window& win;
    EmailQEntry& row;
    ThisWindowClass(ui::Window& w, EmailQEntry& r) : ProcedureWindow(w, "UpdateEmailQ"), win(w), row(r) {
      autoEntry({"?EQAddress", "?EQContact", "?EQCustName"});
      fieldNavigation({"?OK"});
    }
    Level SetUp() override {
      OKControl = win.feq("?OK");
      CancelControl = win.feq("?CANCEL");
      return Level::Benign;
    }
    Level TakeAccepted() override {
      if (ui::ACCEPTED() != win.feq("?OK")) return ProcedureWindow::TakeAccepted();
      // Brings what is still being typed on the screen into row before it is tested.
      ui::UPDATE();
      // A blank address is not an error in itself; it is refused further down only if the customer
      // is also tagged.
      if (!row.EQADDRESS.blank()) {
        if (!validStatementAddress(row.EQADDRESS.view())) {
          row.EQPROBLEM = "Invalid";
          ui::MESSAGE("Please enter a valid email address.", "Invalid Email Address", ui::ICON::Asterisk);
          ui::SELECT("?EQADDRESS");
          return Level::Notify;
        }
        row.EQPROBLEM = "Valid";
      }
      // A filled address has just been set to "Valid" or turned away, so at this point the test
      // can only catch a tagged row with a blank address.
      if (row.EQOK == 1 && blankOrInvalid(row)) {
        ui::MESSAGE("Email cannot be sent without a valid email address.", "Cannot sent email", ui::ICON::Asterisk);
        ui::SELECT("?EQADDRESS");
        return Level::Notify;
      }
      row.EQOK_FLAG = row.EQOK == 1 ? 2 : 1;
      // PUT stores what is in EQ, so the copy has to go back there first.
      EQ = row;
      EmailQ.PUT();
      SetResponse(RequestCompleted);
      return Level::Notify;
    }
  } ThisWindow{w, row};
  GLOBALRESPONSE = static_cast<Long>(ThisWindow.Run());
}

// ---------------------------------------------------------------------------------------
// EmailStatements

bool SplitStatements(std::vector<int>& unsplit, std::string& why) {
  PDFFILENAME = combinedStatementFile();
  // The first kept page stands for the whole run. Without it the function returns false before any
  // queue row has been changed.
  if (!EXISTS(keptStatementPage(1))) {
    why = "The statements of the last run are no longer there: print them again to e-mail them.";
    return false;
  }
  // One customer can have several rows, one for each contact, that share a file. The first tagged
  // row makes it and later ones just take the name; a failed cut is not noted here, so the
  // customer's next row tries again.
  std::unordered_set<ULong> written;
  StatementCutter cut;
  for (int i = 1; i <= EmailQ.RECORDS(); ++i) {
    EmailQ.GET(i);
    if (EQ.EQOK == 0) continue;
    const std::string file = customerStatementFile(EQ.EQCUSTID);
    EQ.EQPDFFILENAME = file;
    bool ok = written.count(EQ.EQCUSTID) != 0;
    if (!ok && cut.make(pagesOf(EQ), file, "Customer Statement") == KeptPagesPdf::Made) {
      written.insert(EQ.EQCUSTID);
      ok = true;
    }
    if (!ok) {
      // The blank name is what makes sendNextEmail() pass over the row. unsplit gets the row's
      // position, counted from 1, for the message in send(). The function still returns true in
      // this case.
      EQ.EQPDFFILENAME = "";
      unsplit.push_back(i);
    }
    EmailQ.PUT();
  }
  return true;
}

namespace {

struct EmailWindow;

// The window's mail object: what the server accepted is logged; failures are told.
class StatementMailer : public mail::NetEmailSend {
 public:
  // Only the reference may be kept here: the mailer is a member of the EmailWindow passed in,
  // which is still under construction at this moment.
  explicit StatementMailer(EmailWindow& w) : owner_(w) {}
  void Kill() override;

 protected:
  void MessageSent() override;
  void ErrorTrap(std::string_view errorText, std::string_view functionName) override;

 private:
  EmailWindow& owner_;
};

struct EmailWindow {
  Str<255> EmailFrom;
  Str<252> EmailSubject;
  Str<16384> EmailMessageText;
  Str<255> EmailServer;
  Long EmailPort = 25;
  Str<30> EmailAuthUser;
  Str<20> EmailAuthPassword;
  double PercentComplete = 0;
  double PercentStep = 0;
  // The position of the queue row worked last; 0 means none yet.
  ULong SendCounter = 0;
  // 1 while rows are still to be handed over. It drops to 0 before the batch ends, since answers
  // for the last messages may still be on their way.
  Byte SendActive = 0;
  mail::SmtpSettings loaded;  // the stored settings (TLS, trust) the typed ones go with
  bool passwordReadable = true;

  // The batch under way: what was handed over and how it went.
  bool batch = false;
  int handed = 0, sent = 0, failed = 0;
  std::vector<std::string> failures;

  // Each cell has colours of its own in the row.
  static std::function<ui::CellColors(const EmailQEntry&)> colors(std::array<Long, 4> EmailQEntry::*m) {
    // The pointer to member is captured by value, so one function serves all six cells, each
    // reading its own four colours from the row.
    return [m](const EmailQEntry& e) {
      const auto& c = e.*m;
      return ui::CellColors{c[0], c[1], c[2], c[3]};
    };
  }
  // Declared before the window, whose list control reads from it, so that it is destroyed after
  // the window. The first column has no text, just the icon chosen by EQOK_FLAG.
  QueueList<EmailQEntry> EmailList{
      EmailQ,
      {
          Computed<EmailQEntry>("", 11, [](const EmailQEntry&) { return Value(std::string()); })
              .icon([](const EmailQEntry& e) { return std::string(e.EQOK_FLAG == 2 ? "~Checkon.ico" : "~Checkoff.ico"); })
              .colors(colors(&EmailQEntry::EQOK_Colors)),
          Column(&EmailQEntry::EQCUSTID, "Customer", 28).right().pic("@n07").colors(colors(&EmailQEntry::EQCUSTID_Colors)),
          Column(&EmailQEntry::EQCUSTNAME, "", 240).resize().colors(colors(&EmailQEntry::EQCUSTNAME_Colors)),
          Column(&EmailQEntry::EQCONTACT, "Contact", 107).resize().colors(colors(&EmailQEntry::EQCONTACT_Colors)),
          Column(&EmailQEntry::EQADDRESS, "Email Address", 124).resize().colors(colors(&EmailQEntry::EQADDRESS_Colors)),
          Column(&EmailQEntry::EQPROBLEM, "Status", 200).resize().colors(colors(&EmailQEntry::EQPROBLEM_Colors)),
      }};
  ui::Window w{"P866$WINDOW", "Email Statements to Customers"};
  StatementMailer mailer{*this};

  EmailWindow();
  void stripe();
  void loadSettings();
  void saveSettings();
  bool send();
  void sendNextEmail();
  void printUntagged();
  void timer();
  void finishIfDone(std::size_t stillPending);
  void messageSent();
  void errorTrap(std::string_view text);
};

void StatementMailer::MessageSent() {
  NetEmailSend::MessageSent();
  // The owner is told after the base class has done its part. The message is still among the
  // pending ones then, which messageSent() allows for.
  owner_.messageSent();
}
void StatementMailer::ErrorTrap(std::string_view errorText, std::string_view functionName) {
  NetEmailSend::ErrorTrap(errorText, functionName);
  owner_.errorTrap(errorText);
}
void StatementMailer::Kill() {
  NetEmailSend::Kill();
}

EmailWindow::EmailWindow() {
  w.at(STARTX, STARTY, 560, 300).icon("mailsend.ico");
  w.group("?EmailProperties", "Email Properties").at(4, 2, 552, 96);
  w.prompt("?EMAILFROM:Prompt", "From").at(10, 14);
  w.entry("?EMAILFROM", EmailFrom, "@s255").at(60, 14, 300, 10);
  w.prompt("?EMAILSUBJECT:Prompt", "Subject").at(10, 28);
  w.entry("?EMAILSUBJECT", EmailSubject, "@s252").at(60, 28, 300, 10);
  w.prompt("?EMAILMESSAGETEXT:Prompt", "Message").at(10, 42);
  w.textBox("?EMAILMESSAGETEXT", EmailMessageText).at(60, 42, 300, 50);
  w.button("?EMAILSEND", "&Send Email").at(380, 14, 70, 20).icon("mailsend.ico").tip("Send Email Now");
  w.prompt("?PROMPT1",
           "Tagged statements will be emailed to customers. Only customers with valid email addresses may be tagged.")
      .at(4, 102);
  w.list("?LIST1").at(4, 114, 552, 110).from(EmailList.source()).columns(EmailList.formats());
  w.button("?TAG", "&Tag / Untag").at(4, 228, 60, 14);
  w.button("?PRINT", "&Print Untagged Statements").at(68, 228, 100, 14).tip("Print all Statements not tagged for Emailing");
  w.button("?CHANGE", "Change Highlighted Record").at(172, 228, 100, 14);
  w.button("?TAGALL", "Tag &All").at(276, 228, 50, 14);
  w.button("?UNTAGALL", "&Untag All").at(330, 228, 50, 14);
  w.group("?ServerSettings", "Email Server Settings").at(4, 246, 200, 50);
  w.prompt("?EMAILSERVER:Prompt", "Mail Server").at(10, 258);
  w.entry("?EMAILSERVER", EmailServer, "@s80").at(60, 258, 100, 10);
  w.prompt("?EMAILPORT:Prompt", "Port").at(10, 272);
  w.entry("?EMAILPORT", EmailPort, "@n_6b").at(60, 272, 40, 10);
  w.group("?Authentication", "Authentication").at(210, 246, 200, 50);
  w.prompt("?EMAILAUTHUSER:Prompt", "User Name").at(216, 258);
  w.entry("?EMAILAUTHUSER", EmailAuthUser, "@s30").at(270, 258, 100, 10);
  w.prompt("?EMAILAUTHPASSWORD:Prompt", "Password").at(216, 272);
  w.entry("?EMAILAUTHPASSWORD", EmailAuthPassword, "@s20").at(270, 272, 100, 10).password();
  // The bar and the text under it stay hidden until send() starts a batch; finishIfDone() hides
  // them again.
  w.progressBar("?PERCENTCOMPLETE").at(416, 258, 136, 10).range(0, 100).hide();
  w.string("?SENDINGPROMPT", "Sending email, please wait...").at(416, 270).hide();
  w.button("?CLOSE", "&Close").at(452, 282, 50, 14);
  w.button("?HELP", "&Help").at(506, 282, 50, 14);
}

void EmailWindow::stripe() {
  for (int i = 1; i <= EmailQ.RECORDS(); ++i) {
    EmailQ.GET(i);
    // Rows 1, 3, 5 get -1 and rows 2, 4, 6 the button face colour. The shade goes by position in
    // the queue, and EQ is left holding the last row.
    const Long c = i % 2 == 1 ? -1 : kButtonFace;
    for (auto* colors : {&EQ.EQOK_Colors, &EQ.EQCUSTID_Colors, &EQ.EQCUSTNAME_Colors, &EQ.EQCONTACT_Colors,
                         &EQ.EQADDRESS_Colors, &EQ.EQPROBLEM_Colors})
      (*colors)[1] = c;
    EmailQ.PUT();
  }
}

void EmailWindow::loadSettings() {
  mail::MailStatus status;
  // The whole settings object is kept, because the window shows only four of its values and the
  // others are needed again for sending and saving.
  loaded = mail::loadEmailSettings(settingsFile(), mail::emailPasswordCipher(), &status);
  passwordReadable = status.ok();
  EmailServer = loaded.server;
  EmailPort = static_cast<Long>(loaded.port);
  EmailAuthUser = loaded.authUser;
  EmailAuthPassword = std::string(loaded.authPassword.reveal());
}

void EmailWindow::saveSettings() {
  mail::SmtpSettings s = loaded;
  s.server = EmailServer.clip();
  // A port of zero or below is stored as 25, while 587 is stored as typed.
  s.port = EmailPort > 0 ? static_cast<unsigned>(EmailPort) : 25u;
  s.authUser = EmailAuthUser.clip();
  s.authPassword = mail::Secret(EmailAuthPassword.clip());
  if (mail::saveEmailSettings(s, settingsFile(), mail::emailPasswordCipher()).ok()) return;
  // The password cannot be stored safely: the rest is kept, the stored password as it was.
  const std::string file = settingsFile();
  PUTINI(mail::kEmailSection, "Server", s.server, file);
  PUTINI(mail::kEmailSection, "Port", std::to_string(s.port), file);
  PUTINI(mail::kEmailSection, "AuthUser", s.authUser, file);
}

// Send: the checks, the split, then the timer hands the messages over.
bool EmailWindow::send() {
  ui::UPDATE();
  const std::string line = EmailFrom.clip();
  std::string address = line;
  // Cuts the address out of a line with a name in front. The closing bracket is taken to be the
  // last character: "Billing <abc>" has 13 characters with '<' at 8, so 3 characters from position
  // 9 give "abc". Without a '<' only the last character is dropped.
  if (line.find('>') != std::string::npos) {
    const std::size_t lt = line.find('<');
    address = lt == std::string::npos ? line.substr(0, line.size() - 1)
                                      : line.substr(lt + 1, line.size() - 1 - (lt + 1));
  }
  // The whole line is searched for control characters, not just the address, because the name goes
  // into the mail header too and a line break would end that header early.
  if (!validStatementAddress(address) || hasControl(line)) {
    ui::MESSAGE("The 'From:' value must contain a valid email address.", "Invalid FROM Address", ui::ICON::Asterisk);
    ui::SELECT("?EMAILFROM");
    return false;
  }
  if (line.find(',') != std::string::npos) {
    ui::MESSAGE("The 'From' field cannot contain a comma(,).", "Invalid Field Contents", ui::ICON::Asterisk);
    return false;
  }
  if (hasControl(EmailSubject.view())) {
    ui::MESSAGE("The subject cannot hold line breaks or other control characters.", "Invalid Field Contents",
                ui::ICON::Asterisk);
    ui::SELECT("?EMAILSUBJECT");
    return false;
  }
  // Counts the rows that can be sent before any file is made, so a run without one ends here
  // without touching the kept pages.
  int count = 0;
  for (int i = 1; i <= EmailQ.RECORDS(); ++i) {
    EmailQ.GET(i);
    if (EQ.EQOK == 1 && EQ.EQPROBLEM.clip() == "Valid") ++count;
  }
  if (count == 0) {
    ui::MESSAGE("None of the tagged customers has a valid email address.", "Unable to Email", ui::ICON::Asterisk);
    return false;
  }
  std::vector<int> unsplit;
  std::string why;
  if (!SplitStatements(unsplit, why)) {
    ui::MESSAGE(why + "|Nothing was sent.", "Email Sending", ui::ICON::Exclamation);
    return false;
  }
  if (!unsplit.empty()) {
    std::string names;
    for (const int i : unsplit) {
      EmailQ.GET(i);
      names += "     (" + std::to_string(EQ.EQCUSTID) + ") " + EQ.EQCUSTNAME.clip() + "|";
    }
    ui::MESSAGE("The statements of these customers could not be made and will not be sent:|" + names,
                "Email Sending", ui::ICON::Exclamation);
    count -= static_cast<int>(unsplit.size());
    // With no recipient left the function ends before the batch flags are set, so the timer has
    // nothing to do.
    if (count <= 0) return false;
  }
  // The bar's share per message: three messages give 33.33 each, and the rounding in
  // sendNextEmail() shows 33, 67 and 100.
  PercentStep = 100.0 / count;
  PercentComplete = 0;
  w["?PERCENTCOMPLETE"].unhide();
  w["?SENDINGPROMPT"].unhide();
  ui::DISPLAY("?PERCENTCOMPLETE");
  REMOVE(INIPATH.clip() + "/EMailSent.ini");
  // Every Send works through the whole queue again.
  SendCounter = 0;
  // Nothing is mailed here; the next timer tick sees this flag and takes the first row.
  SendActive = 1;
  batch = true;
  handed = sent = failed = 0;
  failures.clear();
  return true;
}

void EmailWindow::sendNextEmail() {
  // The counter is raised before the read, as queue positions start at 1. timer() makes sure it is
  // still below the number of rows.
  ++SendCounter;
  EmailQ.GET(static_cast<int>(SendCounter));
  // A row that is untagged, not valid or without a file uses up a tick but does not move the bar.
  if (EQ.EQPROBLEM.clip() != "Valid" || EQ.EQOK != 1 || EQ.EQPDFFILENAME.blank()) return;
  const std::string recipient = emailRecipient(EQ.EQCONTACT.view(), EQ.EQADDRESS.view());
  if (recipient.empty() || !validStatementAddress(EQ.EQADDRESS.view())) {
    ++failed;
    failures.push_back(EQ.EQADDRESS.clip());
    ui::MESSAGE("Email(s) Failed to Send\r\n\r\nNot a valid address: " + EQ.EQADDRESS.clip(), "Email Sending",
                ui::ICON::Exclamation);
  } else {
    // Built afresh for each message from the stored settings plus what the window holds now, so a
    // correction to the server or password applies to the messages not yet handed over.
    mail::SmtpSettings s = loaded;
    s.server = EmailServer.clip();
    s.port = static_cast<unsigned>(EmailPort) & 0xFFFFu;
    s.authUser = EmailAuthUser.clip();
    s.authPassword = mail::Secret(EmailAuthPassword.clip());
    mailer.useSettings(s);
    mailer.from = EmailFrom.clip();
    mailer.toList = recipient;
    // The same mail object serves each message, so the lists not used here are emptied every time.
    mailer.ccList.clear();
    mailer.bccList.clear();
    mailer.subject = EmailSubject.clip();
    mailer.attachmentList = EQ.EQPDFFILENAME.clip();
    const std::string text = EmailMessageText.clip();
    // The text is assigned and the message handed over only if the size call returns 0.
    if (mailer.SetRequiredMessageSize(0, text.size(), 0) == 0) {
      mailer.messageText = text;
      ++handed;
      ui::DISPLAY();
      // This only queues the message; whether it went out is learned later in messageSent() or
      // errorTrap().
      mailer.SendMail(mail::NetEmailSend::SendQueued);
      ui::DISPLAY();
    }
  }
  // The bar follows the rows handed over, not the server's answers, so it can be full while
  // messages are still pending.
  PercentComplete += PercentStep;
  w["?PERCENTCOMPLETE"].progress(static_cast<int>(PercentComplete + 0.5));
}

void EmailWindow::timer() {
  if (SendActive != 1) return;
  // The ticks are stopped during the work because sendNextEmail() can put up a message box, during
  // which another tick could start the next row.
  w.timer(0);
  // With 50 messages pending the tick does nothing and the same row waits for a later one, which
  // bounds what the mail object has to hold.
  if (mailer.pendingCount() < 50 && SendCounter < static_cast<ULong>(EmailQ.RECORDS())) sendNextEmail();
  w.timer(20);
  if (SendCounter >= static_cast<ULong>(EmailQ.RECORDS())) {
    SendActive = 0;
    // Needed for the case where no later answer will come, either because all have arrived already
    // or because no message was handed over.
    finishIfDone(mailer.pendingCount());
  }
}

// The batch is over once every row was worked and nothing is left with the mail object.
void EmailWindow::finishIfDone(std::size_t stillPending) {
  if (!batch || SendActive != 0 || stillPending != 0) return;
  // Cleared before the message boxes, so that a further call for the same batch returns at once
  // and the result is told only once.
  batch = false;
  w["?PERCENTCOMPLETE"].hide();
  w["?SENDINGPROMPT"].hide();
  if (failed == 0 && sent > 0) {
    ui::MESSAGE("Email(s) Sent Successfully", "Email Sending", ui::ICON::Asterisk);
  } else if (failed > 0) {
    ui::MESSAGE(std::to_string(sent) + " email(s) sent, " + std::to_string(failed) + " failed.", "Email Sending",
                ui::ICON::Exclamation);
  }
}

void EmailWindow::messageSent() {
  const mail::MailRecord& m = mailer.current();
  ++sent;
  mail::saveLastAddress(m.toList, settingsFile());
  // A failure to log is shown to the user, but the message still counts as sent.
  const std::string trouble = logSentEmail({m.from, m.toList, m.ccList, m.subject, m.attachmentList, m.messageText});
  if (!trouble.empty()) ui::MESSAGE(trouble, "Email Sending", ui::ICON::Exclamation);
  // The message just accepted is still in the count, so it is taken off: a pending count of 1
  // means nothing is left.
  finishIfDone(mailer.pendingCount() - 1);
}

void EmailWindow::errorTrap(std::string_view text) {
  ++failed;
  failures.push_back(std::string(text));
  ui::MESSAGE("Email(s) Failed to Send\r\n\r\n" + CLIP(text), "Email Sending", ui::ICON::Exclamation);
  // An error can come when nothing is pending, and taking 1 from an unsigned 0 would give a huge
  // number that never lets the batch end.
  const std::size_t pending = mailer.pendingCount();
  finishIfDone(pending > 0 ? pending - 1 : 0);
}

void EmailWindow::printUntagged() {
  std::string pagesList;
  std::vector<StatementPages> ranges;
  for (int i = 1; i <= EmailQ.RECORDS(); ++i) {
    EmailQ.GET(i);
    if (EQ.EQOK != 0) continue;
    // The page ranges are gathered twice: as text for ReportFilter and the error message, and as
    // numbers for cutting the file. Rows reading 1-2 and 5 would give the text "1-2,5".
    if (!pagesList.empty()) pagesList += ',';
    pagesList += EQ.EQPAGERANGE.clip();
    ranges.push_back(pagesOf(EQ));
  }
  ReportFilter = pagesList;
  if (pagesList.empty()) {
    ui::MESSAGE("There are not statements that have |not been tagged for emailing.", "No Untagged Statements",
                ui::ICON::Asterisk);
    return;
  }
  const std::string out = printableStatementFile();
  PDFFILENAME = out;
  // An output file left from an earlier print is removed first, so that it cannot be taken for the
  // new one.
  REMOVE(out);
  // Made of the run's kept pages, as the customers' own files are, so the memory follows
  // the untagged pages and not the length of the run.
  const std::string whole = combinedStatementFile();
  if (!EXISTS(keptStatementPage(1))) {
    ui::MESSAGE("PDFFrom.ReadDocument(" + whole + ") error = -1", "Read File Error", ui::ICON::Exclamation);
    return;
  }
  switch (keptPagesToPdf(std::move(ranges), out, "Printable Customer Statements")) {
    case KeptPagesPdf::Made:
      abc::OpenWithAssociatedProgram(&w, out);
      return;
    case KeptPagesPdf::NotKept:
      ui::MESSAGE("PDFFrom.ExtractPages(" + pagesList + ") error = -1", "Read File Error", ui::ICON::Exclamation);
      return;
    case KeptPagesPdf::NotMade:
      ui::MESSAGE("The file " + out + " could not be written.", "Combine Files Error", ui::ICON::Exclamation);
      return;
  }
}

}  // namespace

void EmailStatements() {
  // Declared before ThisWindow, which holds a reference to it, and so outlives it.
  EmailWindow win;
  ui::Window& w = win.w;

  struct ThisWindowClass : ProcedureWindow {
    EmailWindow& e;
    explicit ThisWindowClass(EmailWindow& win) : ProcedureWindow(win.w, "EmailStatements"), e(win) {
      relates({EMAILLOG, IMAGES});
      accesses({USERFILE});
      helpTopic("html/AR_Customer_Statements.htm#email");
      autoEntry({"?EmailAuthUser", "?EmailFrom", "?EmailServer", "?EmailSubject"});
    }
    Level SetUp() override {
      e.mailer.Init(0);
      e.mailer.textEncoding = "7bit";
      e.mailer.htmlEncoding = "quoted-printable";
      e.stripe();
      e.loadSettings();
      // The run's own subject and text, from the company settings; the old defaults
      // when the company has none.
      e.EmailSubject = StatementEmailSubject.blank() ? "Customer Statement from " + COMPANYNAME.clip()
                                                     : StatementEmailSubject.clip();
      e.EmailMessageText = StatementEmailBody.blank() ? std::string("See attached statement ...")
                                                      : StatementEmailBody.clip();
      CLEAR(USR);
      USR.UserID = USERID;
      const bool found = GET(USERFILE, USR.KEYUSERID);
      const std::string names = found ? CLIP(USR.FirstName.clip() + " " + USR.LastName.clip()) : std::string();
      // The line is put together in the form that send() takes apart again, with the address in
      // angle brackets. A user without a record or an address gets placeholder text there, to be
      // typed over.
      e.EmailFrom = names + (found && !USR.Email.blank() ? " <" + USR.Email.clip() + ">" : " <email address here>");
      e.SendActive = 0;
      e.SendCounter = 0;
      CancelControl = e.w.feq("?CLOSE");
      return Level::Benign;
    }
    void Opened() override {
      // The timer runs for as long as the window is open; outside a batch, timer() returns at
      // once.
      e.w.timer(20);
      if (EmailQ.RECORDS() > 0) e.w["?LIST1"].setSelected(1);
    }
    Level TakeEvent() override {
      // The mail object sees each event before the timer code and the base class do.
      e.mailer.TakeEvent();
      if (ui::EVENT() == ui::EVENT::Timer) e.timer();
      return ProcedureWindow::TakeEvent();
    }
    Level TakeAccepted() override {
      const int f = ui::ACCEPTED();
      const int row = e.w["?LIST1"].prop(ui::PROP::Selected).toInt();
      if (f == e.w.feq("?EMAILSEND")) {
        e.send();
        return Level::Notify;
      }
      // The row test keeps an empty selection away from EmailQ.GET; such a click goes on to the
      // base class.
      if (f == e.w.feq("?TAG") && row >= 1 && row <= EmailQ.RECORDS()) {
        EmailQ.GET(row);
        if (EQ.EQOK == 1) {
          setTag(EQ, false);
        } else if (blankOrInvalid(EQ)) {
          ui::MESSAGE("You cannot select to email unless a valid email address is listed.", "Invalid Email Address",
                      ui::ICON::Asterisk);
        } else {
          setTag(EQ, true);
        }
        EmailQ.PUT();
        ui::DISPLAY();
        return Level::Notify;
      }
      if (f == e.w.feq("?TAGALL")) {
        bool passed = false;
        for (int i = 1; i <= EmailQ.RECORDS(); ++i) {
          EmailQ.GET(i);
          // Rows that cannot be tagged are passed over and reported once after the loop, not with
          // a message for each.
          if (blankOrInvalid(EQ)) {
            passed = true;
            continue;
          }
          if (EQ.EQOK == 0) {
            setTag(EQ, true);
            EmailQ.PUT();
          }
        }
        ui::DISPLAY();
        if (passed)
          ui::MESSAGE("Some items were not tagged because there |is no valid email address listed.",
                      "Not All Items Tagged", ui::ICON::Asterisk);
        return Level::Notify;
      }
      if (f == e.w.feq("?UNTAGALL")) {
        for (int i = 1; i <= EmailQ.RECORDS(); ++i) {
          EmailQ.GET(i);
          if (EQ.EQOK == 1) {
            setTag(EQ, false);
            EmailQ.PUT();
          }
        }
        ui::DISPLAY();
        return Level::Notify;
      }
      if (f == e.w.feq("?CHANGE") && row >= 1 && row <= EmailQ.RECORDS()) {
        // This read makes the row current and fills EQ, both of which UpdateEmailQ() relies on.
        EmailQ.GET(row);
        UpdateEmailQ();
        ui::DISPLAY();
        return Level::Notify;
      }
      if (f == e.w.feq("?PRINT")) {
        e.printUntagged();
        return Level::Notify;
      }
      if (f == e.w.feq("?HELP")) {
        ui::PRESSKEY(ui::KEY::F1);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
    Level TakeWindowEvent() override {
      if (ui::EVENT() == ui::EVENT::CloseWindow) {
        if (e.mailer.pendingCount() > 0 &&
            ui::MESSAGE("The email is still being sent.|Are you sure you want to quit?", "Email Sending",
                        ui::ICON::Question, ui::BUTTON::Yes + ui::BUTTON::No, ui::BUTTON::No) == ui::BUTTON::No) {
          // Answering No sends the user back to the open window, before any settings are saved or
          // files removed.
          e.w.cycle();
          return Level::Notify;
        }
        // Fields still being edited are taken in first, so that saveSettings() stores what the
        // user sees.
        ui::UPDATE();
        e.saveSettings();
        REMOVE(combinedStatementFile());
        // From here on the run cannot be mailed or printed from its kept pages again;
        // SplitStatements() would ask for the statements to be printed anew.
        dropStatementPages();
        REMOVE(printableStatementFile());
        for (int i = 1; i <= EmailQ.RECORDS(); ++i) {
          EmailQ.GET(i);
          if (!EQ.EQPDFFILENAME.blank()) REMOVE(EQ.EQPDFFILENAME.clip());
        }
      }
      return ProcedureWindow::TakeWindowEvent();
    }
    Level Kill() override {
      // The mail object is shut down before the window it reports to.
      e.mailer.Kill();
      return ProcedureWindow::Kill();
    }
  } ThisWindow{win};
  (void)w;
  GLOBALRESPONSE = static_cast<Long>(ThisWindow.Run());
}

}  // namespace crv::ar
