/*
 * Shows the totals of an open card batch in a window and, on request, asks the processor to close
 * that batch. ThisWindow turns window events into calls on BatchWindow: opening creates the
 * processor control and reads the summary into the figure members, and accepting Close Batch sends
 * those figures back. The window fields are bound to the members, so a change shows after
 * DISPLAY(). A summary has to be read before a close, so open() leaves the button enabled only
 * when a summary with something in it has arrived.
 */
#include "cards/processcardbatch.h"

#include <array>
#include <memory>
#include <string>

#include "cards/cardprocessor.h"
#include "cards/windowkeys.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/components/cards/dsiclientx.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;
using ar::ProcedureWindow;

// One figure of the summary: its reply tag, the text the processor wrote (sent back as it
// stands) and its value for the window.
struct CountFigure {
  explicit CountFigure(const char* t) : tag(t) {}
  const char* tag;
  Long value = 0;
  void read(const std::string& reply) {
    // Text that does not parse as a number counts as zero, so a failed read replaces any older
    // value with 0.
    value = static_cast<Long>(Decimal::parse(replyTag(reply, tag)).value_or(Decimal(0)).toInt64());
  }
};
// An amount keeps its text beside its value because the close message repeats the processor's
// characters; formatting the value again could turn 12.5 into 12.50. A count has no text and is
// rebuilt from its value.
struct AmountFigure {
  explicit AmountFigure(const char* t) : tag(t) {}
  const char* tag;
  Str<10> text;
  Dec<15, 2> value;
  void read(const std::string& reply) {
    text = replyTag(reply, tag);
    value = Decimal::parse(text.clip()).value_or(Decimal(0));
  }
};

class BatchWindow {
 public:
  BatchWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 150);
    w.button("?CloseBatch", "Close Batch").at(8, 6, 60, 14);
    w.within(w.group("?SummaryGroup", "Transaction Batch Summary").at(8, 26, 244, 96), [&] {
      auto row = [&](int y, const char* label, const char* countId, Long& count, const char* amountId, Dec<15, 2>& amount) {
        w.prompt(std::string(countId) + ":Prompt", label).at(14, y);
        w.string(countId, count, "@n7").at(120, y, 40, 10).right();
        w.string(amountId, amount, "@n-14.2").at(170, y, 70, 10).right();
      };
      row(40, "Credit Card Purchases", "?CREDITPURCHASECOUNT", CreditPurchaseCount.value, "?CREDITPURCHASEAMOUNT",
          CreditPurchaseAmount.value);
      row(54, "Credit Card Returns", "?CREDITRETURNCOUNT", CreditReturnCount.value, "?CREDITRETURNAMOUNT",
          CreditReturnAmount.value);
      row(68, "Debit Card Purchases", "?DEBITPURCHASECOUNT", DebitPurchaseCount.value, "?DEBITPURCHASEAMOUNT",
          DebitPurchaseAmount.value);
      row(82, "Debit Card Returns", "?DEBITRETURNCOUNT", DebitReturnCount.value, "?DEBITRETURNAMOUNT", DebitReturnAmount.value);
      row(102, "Totals", "?BATCHITEMCOUNT", BatchItemCount.value, "?NETBATCHTOTAL", NetBatchTotal.value);
    });
    w.image("?CardControl").at(8, 128, 10, 10).hide();
    w.button("?Close", "&Close").at(150, 128, 45, 14);
    w.button("?Help", "&Help").at(205, 128, 45, 14);
  }
  void operator()() { ThisWindow.Run(); }

 private:
  // Looks at all ten figures because a net total of zero does not mean an empty batch: purchases
  // of 50.00 and returns of 50.00 net to 0.00 while the counts are still above zero.
  bool holdsAnything() const {
    for (const CountFigure* c : counts())
      if (c->value != 0) return true;
    for (const AmountFigure* a : amounts())
      if (Decimal(a->value) != Decimal(0)) return true;
    return false;
  }
  // closeBatch() resets the figures through lists of its own, since these pointers are const; a
  // figure added here has to be added there too.
  std::array<const CountFigure*, 5> counts() const {
    return {&BatchItemCount, &CreditPurchaseCount, &CreditReturnCount, &DebitPurchaseCount, &DebitReturnCount};
  }
  std::array<const AmountFigure*, 5> amounts() const {
    return {&NetBatchTotal, &CreditPurchaseAmount, &CreditReturnAmount, &DebitPurchaseAmount, &DebitReturnAmount};
  }

  // Builds both requests: a summary carries only the port, merchant, operator, memo and code,
  // while a close adds the batch number and the ten figures as open() read them. Nothing is asked
  // again in between.
  std::string message(bool close) const {
    std::string m = "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n\t\t<IpPort>9000</IpPort>\r\n";
    auto el = [&](std::string_view tag, std::string_view v) {
      std::string s(v);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      m += "\t\t<" + std::string(tag) + ">" + cards::sim::xmlEscape(s) + "</" + std::string(tag) + ">\r\n";
    };
    el("MerchantID", merchantId());
    el("OperatorID", operatorId(50));
    m += "\t\t<Memo>Quillon POS Module Ver 1.7.1</Memo>\r\n";
    m += close ? "\t\t<TranCode>BatchClose</TranCode>\r\n" : "\t\t<TranCode>BatchSummary</TranCode>\r\n";
    if (close) {
      el("BatchNo", BatchNo.clip());
      el("BatchItemCount", std::to_string(BatchItemCount.value));
      el("NetBatchTotal", NetBatchTotal.text.str());
      el("CreditPurchaseCount", std::to_string(CreditPurchaseCount.value));
      el("CreditPurchaseAmount", CreditPurchaseAmount.text.str());
      el("CreditReturnCount", std::to_string(CreditReturnCount.value));
      el("CreditReturnAmount", CreditReturnAmount.text.str());
      el("DebitPurchaseCount", std::to_string(DebitPurchaseCount.value));
      el("DebitPurchaseAmount", DebitPurchaseAmount.text.str());
      el("DebitReturnCount", std::to_string(DebitReturnCount.value));
      el("DebitReturnAmount", DebitReturnAmount.text.str());
    }
    m += "\t</Admin>\r\n</TStream>";
    return m;
  }

  // Needs control, which open() creates and the Close button releases. The reply is cut at 2000
  // characters, so a tag beyond that point is not found.
  std::string send(bool close) {
    std::string m = message(close);
    std::string reply = control->ProcessTransaction(m, 1, "", "");
    if (reply.size() > 2000) reply.resize(2000);
    return reply;
  }

  void open() {
    control = std::make_unique<cards::DSIClientX>(processorFolder());
    control->SetConnectTimeout(5);
    const std::string status = replyTag(control->ServerIPConfig(creditHosts(), 0), "CmdStatus");
    // Without a server the figures stay at zero and the button is disabled, which also stops F10
    // through the test in TakeEvent().
    if (status != "Success") {
      MESSAGE(ServerNotFoundText, "Server Not Found", ICON::Information);
      QuickWindow["?CloseBatch"].disable();
      return;
    }
    const std::string reply = send(false);
    BatchNo = replyTag(reply, "BatchNo");
    BatchItemCount.read(reply);
    NetBatchTotal.read(reply);
    CreditPurchaseCount.read(reply);
    CreditPurchaseAmount.read(reply);
    CreditReturnCount.read(reply);
    CreditReturnAmount.read(reply);
    DebitPurchaseCount.read(reply);
    DebitPurchaseAmount.read(reply);
    DebitReturnCount.read(reply);
    DebitReturnAmount.read(reply);
    QuickWindow["?CloseBatch"].disable(!holdsAnything());
    DISPLAY();
  }

  // A refusal leaves the figures and the button as they were, so the user can try again. Success
  // clears both value and text, because the closed batch's figures must not be sent a second time.
  void closeBatch() {
    // Blanks are trimmed at both ends because the comparison below is exact.
    std::string status = replyTag(send(true), "CmdStatus");
    while (!status.empty() && status.back() == ' ') status.pop_back();
    while (!status.empty() && status.front() == ' ') status.erase(0, 1);
    if (status != "Success") {
      MESSAGE("Problem Encountered - Batch has not been Closed.", status);
      return;
    }
    for (CountFigure* c : {&BatchItemCount, &CreditPurchaseCount, &CreditReturnCount, &DebitPurchaseCount, &DebitReturnCount})
      c->value = 0;
    for (AmountFigure* a : {&NetBatchTotal, &CreditPurchaseAmount, &CreditReturnAmount, &DebitPurchaseAmount, &DebitReturnAmount}) {
      a->value = Decimal(0);
      a->text = "";
    }
    QuickWindow["?CloseBatch"].disable();
    DISPLAY();
    MESSAGE("This batch of card transactions has been successfully closed,|Mercury Payment Systems will now process the payments.",
            "Batch is Closed");
  }

  Str<6> BatchNo;
  CountFigure BatchItemCount{"BatchItemCount"};
  AmountFigure NetBatchTotal{"NetBatchTotal"};
  CountFigure CreditPurchaseCount{"CreditPurchaseCount"};
  AmountFigure CreditPurchaseAmount{"CreditPurchaseAmount"};
  CountFigure CreditReturnCount{"CreditReturnCount"};
  AmountFigure CreditReturnAmount{"CreditReturnAmount"};
  CountFigure DebitPurchaseCount{"DebitPurchaseCount"};
  AmountFigure DebitPurchaseAmount{"DebitPurchaseAmount"};
  CountFigure DebitReturnCount{"DebitReturnCount"};
  AmountFigure DebitReturnAmount{"DebitReturnAmount"};
  std::unique_ptr<cards::DSIClientX> control;
  Window QuickWindow{"P414$WINDOW", "Credit Card Batch Summary"};

  // Its instance is the last member, so the window and the figures it refers to are built before
  // it and outlive it.
  struct ThisWindowClass : ProcedureWindow {
    BatchWindow& p;
    explicit ThisWindowClass(BatchWindow& proc) : ProcedureWindow(proc.QuickWindow, "ProcessCardBatch"), p(proc) {
      helpTopic("html/Credit_Card_Batch.htm");
    }
    void Opened() override { p.open(); }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      alertCardKeys(p.QuickWindow);
    }
    // The disabled test comes before takeCardKeys(), which is given the Close Batch button and
    // would otherwise get F10 first. Returning Notify keeps the event from the base class.
    Level TakeEvent() override {
      // F10 closes the batch only while that is offered.
      if (p.QuickWindow.event().event == EVENT::AlertKey && p.QuickWindow.event().key == KEY::F10 &&
          p.QuickWindow["?CloseBatch"].disabled())
        return Level::Notify;
      if (takeCardKeys(p.QuickWindow, "?CloseBatch", "?Close") == Level::Notify) return Level::Notify;
      return ProcedureWindow::TakeEvent();
    }
    Level TakeAccepted() override {
      const int f = ACCEPTED();
      if (f == p.QuickWindow.feq("?CloseBatch")) {
        p.closeBatch();
        return Level::Notify;
      }
      if (f == p.QuickWindow.feq("?Help")) {
        Help.ShowTopic();
        return Level::Notify;
      }
      if (f == p.QuickWindow.feq("?Close")) {
        // Released before the close is posted; send() must not run after this. Closing the window
        // another way leaves the release to the unique_ptr.
        p.control.reset();
        POST(EVENT::CloseWindow);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

}  // namespace

void ProcessCardBatch() {
  BatchWindow w;
  w();
}

}  // namespace crv::ar
