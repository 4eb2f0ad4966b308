// "Server Information": the outgoing mail server the contact messages are sent through.
// The window edits a copy of the settings; OK checks and stores them and makes them the
// ones the send windows use, the close box leaves everything as it was.
#include "contacts/contactprocedures.h"
#include "contacts/messages.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/components/mail/settings.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::ProcedureWindow;

constexpr const char* kNone = "None";
constexpr const char* kSsl = "Use SSL";
constexpr const char* kTls = "Use TLS";

class ServerWindow {
 public:
  ServerWindow() {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 240, 132);
    w.prompt("?Server:Prompt", "Outgoing Mail Server").at(8, 10);
    w.entry("?MOD:EmailServer", Server, "@s80").at(90, 10, 140, 10);
    w.prompt("?Port:Prompt", "Port (usually 25)").at(8, 26);
    w.entry("?MOD:EmailPort", Port, "@n_6b").at(90, 26, 40, 10);
    w.prompt("?Encryption:Prompt", "Encryption Method").at(8, 42);
    w.dropList("?LOC:EncryptionMethod", EncryptionMethod, "None|Use SSL|Use TLS").at(90, 42, 70, 10);
    w.string("?AuthNote", "If authentication is required, fill these fields").at(8, 62);
    w.prompt("?AuthUser:Prompt", "Email Address").at(8, 76);
    w.entry("?MOD:EmailAuthUser", AuthUser, "@s60").at(90, 76, 140, 10);
    w.prompt("?AuthPassword:Prompt", "Password").at(8, 92);
    w.entry("?MOD:EmailAuthPassword", AuthPassword, "@s60").at(90, 92, 140, 10).password();
    w.button("?OK", "OK").at(180, 112, 50, 14).def();
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void load() {
    passwordReadable_ = loadMailSettings();
    const mail::SmtpSettings& s = EmailSettings;
    Server = s.server;
    Port = static_cast<Long>(s.port);
    AuthUser = s.authUser;
    AuthPassword = std::string(s.authPassword.reveal());
    EncryptionMethod = s.ssl ? kSsl : s.tls ? kTls : kNone;
  }

  // OK: nothing is stored or used until every value is sound.
  void ok() {
    UPDATE();
    if (Port < 0 || Port > 65535) {
      MESSAGE("The port must be a number from 1 to 65535.", "Server Information", ICON::Exclamation);
      SELECT("?MOD:EmailPort");
      return;
    }
    mail::SmtpSettings s = EmailSettings;
    s.server = Server.clip();
    s.port = Port == 0 ? 25u : static_cast<unsigned>(Port);
    s.authUser = AuthUser.clip();
    s.authPassword = mail::Secret(AuthPassword.clip());
    const std::string method = EncryptionMethod.clip();
    s.ssl = method == kSsl;
    s.tls = method == kTls;
    const std::string file = mailSettingsFile();
    const bool sealable = s.authPassword.empty() || sealable_();
    bool stored = false;
    if (sealable) {
      stored = mail::saveEmailSettings(s, file, mail::emailPasswordCipher()).ok();
    } else {
      // No company key to encipher the password with: the password is never written in the
      // clear, so it is kept for this session only and the rest is stored.
      stored = PUTINI(mail::kEmailSection, "Server", s.server, file) &&
               PUTINI(mail::kEmailSection, "Port", std::to_string(s.port), file) &&
               PUTINI(mail::kEmailSection, "AuthUser", s.authUser, file) &&
               PUTINI(mail::kEmailSection, "SSL", s.ssl ? "1" : "0", file) &&
               PUTINI(mail::kEmailSection, "TLS", s.tls ? "1" : "0", file);
    }
    if (!stored) {
      // The window stays open with what was typed: the user can try again or close it.
      MESSAGE("The mail server settings could not be saved.|The settings in use have not changed.",
              "Server Information", ICON::Exclamation);
      return;
    }
    if (!sealable)
      MESSAGE("The password cannot be stored because no company key is set up.|It is used until the program "
              "closes.",
              "Server Information", ICON::Exclamation);
    EmailSettings = s;
    ThisWindow.SetResponse(RequestCompleted);
  }

  // Whether the company key can encipher a password.
  static bool sealable_() {
    const mail::PasswordCipher& c = mail::emailPasswordCipher();
    return c.encipher && c.encipher("-").has_value();
  }

  Str<80> Server;
  Long Port = 0;
  Str<10> EncryptionMethod;
  Str<60> AuthUser;
  Str<60> AuthPassword;
  bool passwordReadable_ = true;
  Window Win{"SetupEmail$WINDOW", "Server Information"};

  struct ThisWindowClass : ProcedureWindow {
    ServerWindow& p;
    explicit ThisWindowClass(ServerWindow& proc) : ProcedureWindow(proc.Win, "SetupEmail"), p(proc) {
      autoEntry({"?MOD:EmailServer", "?MOD:EmailAuthUser"});
      fieldNavigation({"?OK"});
      onAccepted("?OK", [this] { p.ok(); });
    }
    Level SetUp() override {
      GLOBALREQUEST = 0;
      GLOBALRESPONSE = 0;
      p.load();
      return Level::Benign;
    }
  } ThisWindow{*this};
};

}  // namespace

void SetupEmail() {
  ServerWindow w;
  w();
}

}  // namespace crv::cm
