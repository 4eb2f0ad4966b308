/*
 * Builds and runs two small card windows: a notice of an approval or a decline, and an entry box
 * for an authorization code. Each window class binds its controls to shared globals or its own
 * members, while its nested ThisWindowClass handles the events. The free functions at the end
 * construct one window object, run it and return nothing, so results pass through the globals.
 */
#include "cards/cardmessage.h"

#include "cards/windowkeys.h"

#include <string>

#include "frame/cardrequest.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;
using ar::CARDMOD;
using ar::ProcedureWindow;

// The constructor lays the controls out as an approval, with the decline texts and background
// hidden; Opened switches them over for a decline.
class NoticeWindow {
 public:
  NoticeWindow() {
    Window& w = QuickWindow;
    w.at(0, 0, 220, 110).icon("ar.ico");
    w.image("?Background", "ccback.bmp").at(0, 0, 220, 110);
    w.string("?DECLINEMESSAGE1", DeclineMessage1, "@s60").at(12, 14, 196, 12).hide();
    w.string("?DECLINEMESSAGE", DeclineMessage, "@s120").at(12, 32, 196, 30).hide();
    w.string("?DECIMALVARIABLE", DECIMALVARIABLE, "@n-15.2").at(90, 14, 70, 12);
    w.prompt("?GLO:RefNo:Prompt", "Reference No:").at(12, 34);
    w.string("?GLO:REFNO", GLO.REFNO, "@s40").at(90, 34, 120, 12);
    w.prompt("?GLO:AuthCode:Prompt", "Authorization:").at(12, 52);
    w.string("?GLO:AuthCode", GLO.AUTHCODE, "@s16").at(90, 52, 80, 12);
    w.button("?OK", "OK").at(85, 86, 50, 14).def();
    w.image("?DeclineBackground", "ccdback.bmp").at(0, 0, 220, 110).hide();
    w.prompt("?Amount:Prompt", "Amount:").at(12, 14);
  }
  void operator()() { ThisWindow.Run(); }

 private:
  Str<60> DeclineMessage1;
  Str<120> DeclineMessage;
  // Must stay declared before ThisWindow, whose constructor uses it: members are initialised in
  // declaration order.
  Window QuickWindow{"P403$WINDOW", "Credit Card Approval"};

  struct ThisWindowClass : ProcedureWindow {
    NoticeWindow& p;
    explicit ThisWindowClass(NoticeWindow& proc) : ProcedureWindow(proc.QuickWindow, "CardMessage"), p(proc) {}
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      alertCardKeys(p.QuickWindow);
    }
    Level TakeEvent() override {
      // This window has no Cancel button, so ?OK is passed for both buttons. Notify ends the
      // handling here, before the base class sees the event.
      if (takeCardKeys(p.QuickWindow, "?OK", "?OK") == Level::Notify) return Level::Notify;
      return ProcedureWindow::TakeEvent();
    }
    // Any kind other than 1 is handled as a decline, so an unexpected value does not show an
    // approval.
    void Opened() override {
      if (CARDMOD.CardNoticeKind == 1) return;
      Window& w = p.QuickWindow;
      w["?Background"].hide();
      w["?DeclineBackground"].hide(false);
      // Clipped so that no padding blanks land in the middle of the decline sentence.
      const std::string a = EDITCURRENCY(Decimal(DECIMALVARIABLE), "Amount", "").clip();
      p.DeclineMessage1 = "Amount: " + a;
      p.DeclineMessage = "This transaction in the amount of " + a + " was declined by the server.";
      for (const char* id : {"?DECIMALVARIABLE", "?Amount:Prompt", "?GLO:REFNO", "?GLO:RefNo:Prompt", "?GLO:AuthCode",
                             "?GLO:AuthCode:Prompt"})
        w[id].hide();
      w["?DECLINEMESSAGE1"].hide(false);
      w["?DECLINEMESSAGE"].hide(false);
      // The texts were filled after the controls were set up, so the window is refreshed from its
      // variables.
      DISPLAY();
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?OK")) {
        POST(EVENT::CloseWindow);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

class VoiceAuthWindow {
 public:
  VoiceAuthWindow() {
    Window& w = QuickWindow;
    w.at(0, 0, 180, 70).icon("pos.ico");
    w.string("?Text", "Please enter the voice authorization code.").at(8, 8, 164, 10);
    w.entry("?GLO:AuthCode", GLO.AUTHCODE, "@s16").at(8, 24, 90, 12);
    w.button("?OK", "OK").at(70, 48, 45, 14).def();
    w.button("?Cancel", "Cancel").at(125, 48, 45, 14);
  }
  void operator()() { ThisWindow.Run(); }

 private:
  Window QuickWindow{"P391$WINDOW", "Voice Authorization"};

  struct ThisWindowClass : ProcedureWindow {
    VoiceAuthWindow& p;
    explicit ThisWindowClass(VoiceAuthWindow& proc) : ProcedureWindow(proc.QuickWindow, "GetVoiceAuth"), p(proc) {
      autoEntry({"?GLO:AuthCode"});
    }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      alertCardKeys(p.QuickWindow);
    }
    Level TakeEvent() override {
      if (takeCardKeys(p.QuickWindow, "?OK", "?Cancel") == Level::Notify) return Level::Notify;
      return ProcedureWindow::TakeEvent();
    }
    Level TakeAccepted() override {
      const int f = ACCEPTED();
      if (f == p.QuickWindow.feq("?OK")) {
        POST(EVENT::CloseWindow);
        return Level::Notify;
      }
      if (f == p.QuickWindow.feq("?Cancel")) {
        // The entry is bound to this variable, so typed text may already be in it. An empty code
        // on return means Cancel, or OK with nothing typed.
        GLO.AUTHCODE = "";
        POST(EVENT::CloseWindow);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

}  // namespace

void CardMessage() {
  NoticeWindow w;
  w();
}

void GetVoiceAuth() {
  VoiceAuthWindow w;
  w();
}

}  // namespace crv::ar
