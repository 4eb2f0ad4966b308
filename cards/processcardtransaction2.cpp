/*
 * Runs one card transaction, or the void of one, through the EasyIntegrator control and stores the
 * outcome in the GLO fields; it also holds a separate window over two other GLO fields.
 * runTransaction() loads the setup first, since a failure there ends the call before anything is
 * sent, then picks the control's method by the text in ReportFilter. Each way out empties
 * ReportFilter, and only a successful answer fills GLO.REFNO.
 */
#include "cards/processcardtransaction2.h"

#include <string>

#include "cards/cardprocessor.h"
#include "cards/workwindow.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/components/cards/easyintegrator.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;
using ar::ProcedureWindow;

constexpr std::string_view DefaultServer = "cip.cardprocessor.local";
constexpr std::string_view DefaultServerId = "43871";

// An empty setting counts as missing, so the default applies to it too.
std::string setting(std::string_view key, std::string_view fallback) {
  const std::string v = suiteSetting(key);
  return v.empty() ? std::string(fallback) : v;
}

// Starts with a blank, so that attributes can follow one another directly in the element.
std::string attribute(std::string_view name, std::string_view value) {
  return ' ' + std::string(name) + "=\"" + cards::sim::xmlEscape(value) + '"';
}

std::string setupXml() {
  std::string x = "<Document><Params";
  x += attribute("MachineNameIP", setting("ChargeItPro Server", DefaultServer));
  x += attribute("Port", "9010");
  x += attribute("ScreenNumber", "1");
  x += attribute("ServerID", setting("ChargeItPro Server ID", DefaultServerId));
  x += attribute("DisplayResultScreen", "True");
  x += "/></Document>";
  if (x.size() > 2000) x.resize(2000);
  return x;
}

// GLO.AcqRefData is left alone, so the id a failed GenericVoid was given is still there for
// another try.
void clearResults() {
  GLO.REFNO = "";
  GLO.AUTHCODE = "";
  GLO.CVVRESULT = "";
}

// The masked account at 16 characters: "?"-filled on the left, or its last 16.
std::string masked16(std::string m) {
  // "****1234" has 8 characters and gets 8 question marks in front; an account of 20 loses its
  // first 4.
  if (m.size() < 16) m.insert(0, 16 - m.size(), '?');
  return m.substr(m.size() - 16);
}

void runTransaction() {
  const std::string kind = [] {
    std::string k = ReportFilter.clip();
    return k;
  }();
  cards::EasyIntegrator control(processorFolder());
  const int setup = control.LoadSetup(setupXml());
  if (setup != cards::EasyIntegrator::Success) {
    MESSAGE("Communication was not successful. The network|may be down so try again later. (Error:" + std::to_string(setup) +
            ")");
    // Nothing was sent; no reference of an earlier call may read as this one's approval.
    clearResults();
    ReportFilter = "";
    return;
  }
  control.TransFields.AmountTotal = FORMAT(Decimal(DECIMALVARIABLE), "@n-9.2");
  control.TransFields.Cashier = USERID.clip();
  int answer = 0;
  if (kind == "Credit Card") {
    answer = control.CreditSale();
  } else if (kind == "Gift Card") {
    answer = control.GiftRedeem();
  } else if (kind == "Gift Card Issue" || kind == "Gift Card Reload") {
    answer = control.GiftAddValue();
  } else if (kind == "Gift Card Balance") {
    answer = control.GiftBalance();
  } else if (kind == "GenericVoid") {
    // A void names the earlier transaction by the id an approval put into GLO.AcqRefData, so the
    // caller must have it there before the call.
    control.TransFields.UniqueTransRef = GLO.AcqRefData.clip();
    answer = control.GenericVoid();
  } else {
    // A kind this processor does not take: nothing is sent, and nothing reads as approved.
    clearResults();
    ReportFilter = "";
    return;
  }
  if (answer == cards::EasyIntegrator::Success) {
    GLO.AUTHCODE = control.ResultsFields.ApprovalNumberResult;
    // Set before GLO.REFNO, which is copied from it below.
    GLO.AcqRefData = control.ResultsFields.UniqueTransId;
    GLO.CVVRESULT = control.ResultsFields.CVVResponseCode;
    GLO.CARDNUMBER = masked16(control.ResultsFields.MaskedAccount);
    // The whole id: its first 16 characters do not tell one transaction from another.
    GLO.REFNO = GLO.AcqRefData.clip();
  } else {
    // Only a transaction that was tried and failed zeroes the amount; a setup failure or an
    // unknown kind leaves it as it was.
    DECIMALVARIABLE = Decimal(0);
    clearResults();
  }
  ReportFilter = "";
}

// The entries are bound to GLO.CardAmount and GLO.Cashier, so what is entered outlasts the window;
// Received goes with it.
class ChargeItProNewWindow {
 public:
  ChargeItProNewWindow() {
    Window& w = QuickWindow;
    w.at(0, 0, 319, 259);
    w.prompt("?Amount:Prompt", "Amount").at(8, 8);
    w.entry("?GLO:CardAmount", GLO.CardAmount, "@n-15.2").at(60, 8, 70, 10);
    w.prompt("?Cashier:Prompt", "Cashier").at(8, 24);
    w.entry("?GLO:Cashier", GLO.Cashier, "@s30").at(60, 24, 120, 10);
    w.textBox("?TXTREC", Received).at(8, 40, 300, 180);
    w.image("?OLE1").at(8, 224, 10, 10).hide();
  }
  void operator()() { ThisWindow.Run(); }

 private:
  Str<2000> Received;
  Window QuickWindow{"P511$WINDOW", "Caption"};

  // Its instance is declared after QuickWindow because its constructor is given that window.
  struct ThisWindowClass : ProcedureWindow {
    explicit ThisWindowClass(ChargeItProNewWindow& proc) : ProcedureWindow(proc.QuickWindow, "ChargeItProNew") {}
  } ThisWindow{*this};
};

}  // namespace

void ProcessCardTransaction2() { runWorkWindow({"ProcessCardTransaction2", "P427$WINDOW", 130, 31}, runTransaction); }

void ChargeItProNew() {
  ChargeItProNewWindow w;
  w();
}

}  // namespace crv::ar
