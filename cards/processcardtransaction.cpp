/*
 * Sends one card transaction to the processor and turns the answer into global results and user
 * messages. The two exported procedures each run a new CardCall inside a work window. CardCall
 * settles the card kind, then run() connects, adjusts the code for a negative amount, builds the
 * XML, sends it and hands the reply to a handler for its status. Request and results share the
 * GLO, CARDMOD and CSAB globals, so the inputs must stay in place until no further run can follow:
 * a duplicate the user allows is sent again from the same fields.
 */
#include "cards/processcardtransaction.h"

#include <optional>
#include <string>

#include "cards/cardmessage.h"
#include "cards/cardprocessor.h"
#include "cards/cardreply.h"
#include "cards/workwindow.h"
#include "frame/cardrequest.h"
#include "platform/abc/abc.h"
#include "platform/components/cards/dsiclientx.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;
using ar::CARDMOD;

// None arises when the card type question ends with neither choice; run() then contacts no server
// and ends through its server-not-found path.
enum class Kind { None, Credit, Prepaid };

std::string money(const Decimal& d) { return EDITCURRENCY(d, "Amount", "").clip(); }

// A request value at its field's width, trailing blanks removed.
std::string fit(std::string_view v, std::size_t width) {
  // Cut first and trimmed second, so a blank left at the cut goes too: "AB CD" at width 3 becomes
  // "AB".
  std::string s(v.substr(0, width));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

template <std::size_t N>
void wipeField(Str<N>& s) {
  s = std::string(N, ' ');  // overwrites the text in place before it goes
  s.clear();
}

// Callers read a blank GLO.REFNO as not approved, so a call that ends without approval has to come
// through here; otherwise a reference from an earlier call would pass as this one's.
void clearResults() {
  GLO.REFNO = "";
  GLO.AUTHCODE = "";
  GLO.AVSRESULT = "";
  GLO.CVVRESULT = "";
  GLO.MEMO = "";
  GLO.AcqRefData = "";
}

void readResults(const CardReply& reply) {
  GLO.REFNO = reply.refNo;
  GLO.AUTHCODE = reply.authCode;
  GLO.AVSRESULT = reply.avsResult;
  GLO.CVVRESULT = reply.cvvResult;
  GLO.MEMO = reply.memo;
  GLO.AcqRefData = reply.acqRefData;
}

// Track two of a swipe. A gift card's stripe holds one track: from the second character to
// the end sentinel. A credit card's holds track one then track two: the text two characters
// after track one's end sentinel up to the next sentinel. A reader that delivers track two
// alone (starting with its ';' sentinel) gives it whole.
std::string track2Of(std::string_view swipe, Kind kind) {
  while (!swipe.empty() && swipe.back() == ' ') swipe.remove_suffix(1);
  if (swipe.empty()) return "";
  // Here the first character is skipped and the text runs to the sentinel, or to the end when
  // there is none: ";123=45?" gives "123=45".
  if (kind == Kind::Prepaid || swipe.front() == ';') {
    const std::size_t end = swipe.find('?');
    return std::string(swipe.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
  }
  // In "%B12^A?;12=99?" the sentinels stand at 6 and 13, so the text starts at 8, past the ';',
  // and five characters give "12=99".
  const std::size_t first = swipe.find('?');
  if (first == std::string_view::npos) return "";
  const std::size_t second = swipe.find('?', first + 1);
  if (first + 2 > swipe.size()) return "";
  const std::size_t start = first + 2;
  // Two adjacent sentinels put the second before start, where second - start would wrap round as
  // an unsigned number.
  if (second == std::string_view::npos || second < start) return "";
  return std::string(swipe.substr(start, second - start));
}

// Collects the request line by line, with a line break between lines and none after the last. The
// text holds card data, so the destructor wipes it.
class TStreamMessage {
 public:
  void line(int tabs, std::string_view s) {
    if (!text.empty()) text += "\r\n";
    text.append(static_cast<std::size_t>(tabs), '\t');
    text += s;
  }
  // Values are escaped: a reference or invoice number holding markup characters stays one
  // value and cannot add elements to the message.
  void element(int tabs, std::string_view tag, std::string_view value) {
    line(tabs, '<' + std::string(tag) + '>' + cards::sim::xmlEscape(value) + "</" + std::string(tag) + ">");
  }
  ~TStreamMessage() { cards::sim::wipe(text); }
  std::string text;
};

// One call: the whole of the transaction, run while the window opens.
class CardCall {
 public:
  void operator()() {
    const std::string kindText = fit(ReportFilter.str(), ReportFilter.str().size());
    if (kindText == "Credit Card") {
      kind_ = Kind::Credit;
    } else if (kindText == "Gift Card") {
      kind_ = Kind::Prepaid;
    } else {
      const int answer = MESSAGE("Select Card Type", "Card Swipe", ICON::Question, "&Credit|&Gift", 2);
      kind_ = answer == 1 ? Kind::Credit : answer == 2 ? Kind::Prepaid : Kind::None;
    }
    run();
    if (override_) {
      // The user allowed a duplicate: the same request once more, overriding it. Whatever
      // this run answers, no third follows, and anything but an approval leaves no
      // reference.
      secondRun_ = true;
      run();
    }
    ReportFilter = "";
    // Wiped only after the last run, because build() reads the swipe again for an overriding
    // request and failed() tests whether it is blank.
    wipeField(CARDMOD.CardSwipe);
  }

 private:
  bool quiet() const { return CARDMOD.CardQuietMode == 1; }
  bool prepaid() const { return kind_ == Kind::Prepaid; }

  void run() {
    override_ = false;
    cards::DSIClientX control(processorFolder());
    control.SetConnectTimeout(5);
    std::string status;
    if (kind_ != Kind::None) status = replyTag(control.ServerIPConfig(prepaid() ? giftHosts() : creditHosts(), 0), "CmdStatus");
    if (status != "Success") {
      if (!quiet()) MESSAGE(ServerNotFoundText, "Server Not Found", ICON::Information);
      clearResults();
      return;
    }
    rewriteNegative();
    CardReply reply;
    {
      // The inner block ends the message's life once the reply is read, so its card data is not
      // kept while the handlers wait on message boxes.
      TStreamMessage m;
      build(m);
      reply = readCardReply(control.ProcessTransaction(m.text, 1, "", ""));
    }
    switch (reply.status) {
      case CardReply::Status::Approved: approved(reply); break;
      case CardReply::Status::Declined: declined(reply); break;
      case CardReply::Status::Error: failed(reply); break;
      case CardReply::Status::Unknown: unsuccessful(); break;
    }
  }

  // Runs before build(), which sends the changed code. Only the code changes; DECIMALVARIABLE
  // keeps its sign. With -25.00 a credit "Sale" becomes "Return", and a second run leaves that
  // alone because "Return" is not among the cases.
  void rewriteNegative() {
    if (!(Decimal(DECIMALVARIABLE) < Decimal(0))) return;
    const std::string code = CARDMOD.CardTranCode.clip();
    if (kind_ == Kind::Credit) {
      if (code == "Sale") CARDMOD.CardTranCode = "Return";
      else if (code == "VoidSale") CARDMOD.CardTranCode = "VoidReturn";
    } else {
      if (code == "NoNSFSale") CARDMOD.CardTranCode = "Return";
      else if (code == "Reload") CARDMOD.CardTranCode = "Sale";
    }
  }

  void build(TStreamMessage& m) {
    const std::string code = fit(CARDMOD.CardTranCode.str(), 40);
    std::string authCode;
    // A credit sale does not send the code, since GLO.AUTHCODE may still hold the one from an
    // earlier call.
    if (prepaid() || code == "VoidSale" || code == "VoidReturn" || code == "VoiceAuth") authCode = fit(GLO.AUTHCODE.str(), 16);
    std::string track2 = track2Of(CARDMOD.CardSwipe.str(), kind_);
    track2 = fit(track2, 37);
    m.line(0, "<?xml version=\"1.0\"?>");
    m.line(0, "<TStream>");
    m.line(1, "<Transaction>");
    m.element(2, "IpPort", prepaid() ? "9100" : "");
    m.element(2, "MerchantID", fit(merchantId(), 24));
    m.element(2, "OperatorID", operatorId(10));
    m.line(2, "<Memo>Quillon POS Module Ver 1.7.1</Memo>");
    m.element(2, "TranType", prepaid() ? "PrePaid" : "Credit");
    if (secondRun_) m.line(2, "<Duplicate>Override</Duplicate>");
    m.element(2, "CardType", prepaid() ? "OTHER" : "");
    m.element(2, "TranCode", code);
    m.element(2, "InvoiceNo", fit(CARDMOD.CardInvoiceNo.str(), 16));
    m.element(2, "RefNo", fit(GLO.REFNO.str(), 16));
    m.line(2, "<Account>");
    // Track two takes precedence over a typed number. When a swipe yields no track two, the
    // account number is sent with an empty expiry date, because the month and year are used only
    // for an entry without a swipe: "09" and "27" become "0927".
    if (!track2.empty()) {
      m.element(3, "Track2", track2);
    } else {
      m.element(3, "AcctNo", fit(GLO.CARDNUMBER.str(), 19));
      m.element(3, "ExpDate", CARDMOD.CardSwipe.blank() ? fit(CARDMOD.CardExpMonth.clip() + CARDMOD.CardExpYear.clip(), 4) : "");
    }
    cards::sim::wipe(track2);
    m.line(2, "</Account>");
    m.line(2, "<Amount>");
    m.element(3, "Purchase", processorAmount(Decimal(DECIMALVARIABLE)));
    m.element(3, "Authorize", "");
    m.line(2, "</Amount>");
    m.line(2, "<TransInfo>");
    m.element(3, "AuthCode", authCode);
    m.line(2, "</TransInfo>");
    m.line(1, "</Transaction>");
    m.line(0, "</TStream>");
  }

  // evenQuiet is true for results shown regardless of quiet mode, such as a partial approval or a
  // balance; VoidReload, VoidIssue and VoidSale pass false and stay silent there.
  void show(const std::string& text, std::string_view caption, bool evenQuiet) const {
    if (evenQuiet || !quiet()) MESSAGE(text, caption);
  }

  void approved(const CardReply& reply) {
    const std::string code = CARDMOD.CardTranCode.clip();
    const Decimal amount = Decimal(DECIMALVARIABLE);
    const std::string abs = money(amount.abs());
    const std::string number = GLO.CARDNUMBER.clip();
    const std::string last4 = number.size() > 4 ? number.substr(number.size() - 4) : number;
    const std::string balance = money(reply.balance);
    const std::string giftLine = "||Gift Card - " + last4;
    const std::string creditLine = "||Credit Card Number:  ****" + last4;

    const Decimal approvedAmount = reply.authorized;
    if (code == "NoNSFSale") {
      CSAB.Amount = approvedAmount;
      CSAB.CardType = "PrePaid";
    }
    if (code != "Balance") {
      readResults(reply);
      // Kept before the user is asked anything: the processor already holds it.
      if (keepApprovalNow) keepApprovalNow();
    }

    // Asked for 50.00 and approved for 30.00, the second message reports 20.00 still due. Its card
    // balance of 0 is fixed text, not reply.balance.
    if (code == "NoNSFSale") {
      if (approvedAmount == amount)
        show("APPROVED||Authorization for " + money(amount) + "|transaction was approved." + giftLine + "|Card Balance: " + balance,
             "Approved Status", true);
      else
        show("APPROVED for Partial Payment||Authorization for " + money(approvedAmount) + "|transaction was approved." +
                 giftLine + "|Card Balance:  0|Outstanding Amount Due: " + money(amount - approvedAmount),
             "Approved Status", true);
    } else if (code == "Balance") {
      show("Gift Card - " + last4 + "|Card Balance: " + balance, "Gift Card Status", true);
    } else if (code == "Issue" || code == "Reload") {
      show("COMPLETED||" + money(amount) + " was added to the Gift Card." + giftLine + "|New Card Balance: " + balance,
           "Completed Status", true);
    } else if (code == "VoidReload") {
      show("COMPLETED||Reverse transaction for " + money(amount) + " was successful." + giftLine +
               "|Current Gift Card Balance: " + balance,
           "Completed Status", false);
    } else if (code == "VoidIssue") {
      show("COMPLETED||Reverse issue for " + money(amount) + " was successful." + giftLine +
               "|Gift Card Status:  Not Issued and No Balance.",
           "Completed Status", false);
    } else if (code == "VoidSale") {
      if (prepaid())
        show("COMPLETED||" + abs + " was returned to Gift Card." + giftLine + "|Current Card Balance: " + balance,
             "Completed Status", false);
      else
        show("COMPLETED||" + abs + " was returned to Credit Card." + creditLine, "Completed Status", false);
    } else if (code == "Return") {
      if (prepaid())
        show("COMPLETED||Returned " + abs + " to Gift Card." + giftLine + "|Current Card Balance: " + balance,
             "Completed Status", true);
      else
        show("COMPLETED||Returned " + abs + " to Credit Card." + creditLine, "Completed Status", true);
    } else if (code == "VoidReturn") {
      if (prepaid())
        show("COMPLETED||Removed " + abs + " from Gift Card." + giftLine + "|Current Card Balance: " + balance,
             "Completed Status", true);
      else
        show("COMPLETED||Removed " + abs + " from Credit Card." + creditLine, "Completed Status", true);
    } else if (!prepaid()) {
      // Set to 1 for an approval, where declined() sets 0 before the same call. This branch takes
      // the credit codes not named above, including a plain "Sale".
      CARDMOD.CardNoticeKind = 1;
      CardMessage();
    } else {
      // Reached by a gift "Sale", such as the one rewriteNegative() makes of a negative "Reload":
      // -20.00 is reported as 20.00 removed.
      show("COMPLETED||Refund Enabled: " + abs + " was removed from Gift Card." + giftLine + "|Current Card Balance: " + balance,
           "Completed Status", true);
    }
  }

  void declined(const CardReply& reply) {
    // Quiet mode never offers the override: a duplicate is cleared like any other decline.
    if (quiet()) {
      clearResults();
      return;
    }
    const std::string& text = reply.textResponse;
    if (text == "AP DUPE" || text == "Duplicate Transaction") {
      const int answer = MESSAGE("Duplicate Transaction!||Authorization for " + money(Decimal(DECIMALVARIABLE).abs()) +
                                     "|transaction was denied.",
                                 "Declined Status", ICON::Question, "&Cancel|&Allow", 1);
      // Allow skips clearResults(), since build() sends GLO.REFNO and perhaps GLO.AUTHCODE again.
      // On the second run Allow is not honoured and falls through to the clearing.
      if (answer == 2 && !secondRun_) {
        override_ = true;  // the second run decides
        return;
      }
      clearResults();
      return;
    }
    CARDMOD.CardNoticeKind = 0;
    CardMessage();
    clearResults();
  }

  void failed(const CardReply& reply) {
    if (!quiet()) {
      const std::string& code = reply.returnCode;
      std::string text;
      // Code 000100 gets a wording of its own: with no swipe the number was typed, so the text
      // speaks of an account, and otherwise of a card.
      if (code != "000100") text = reply.textResponse;
      else text = CARDMOD.CardSwipe.blank() ? "UNKNOWN ACCOUNT" : "UNKNOWN CARD";
      MESSAGE(text, "Error: " + code, ICON::Information);
    }
    clearResults();
  }

  void unsuccessful() {
    if (!quiet()) MESSAGE("Processing Unsuccessful. Check your Internet Connection.", "Authorization Status", ICON::Information);
    clearResults();
  }

  // Chosen once in operator() and kept for both runs, so the user is not asked twice.
  Kind kind_ = Kind::None;
  bool override_ = false;
  // Never reset, since each call makes a new CardCall.
  bool secondRun_ = false;
};

}  // namespace

void ProcessCardTransaction() {
  runWorkWindow({"ProcessCardTransaction", "P347$WINDOW"}, [] { CardCall{}(); });
}

void ProcessCardTransaction4() {
  runWorkWindow({"ProcessCardTransaction4", "P486$WINDOW"}, [] { CardCall{}(); });
}

}  // namespace crv::ar
