// The bank deposit ticket of the tagged receipt batches: one page per checking account with
// the bank, its MICR line, the totals of the whole deposit and a line per check, plus the
// account's cash split into currency and coin (asked in GetCashCount). Card receipts are
// not deposited and stay off the ticket.
#include <algorithm>
#include <string>
#include <vector>

#include "frame/companyblock.h"
#include "frame/procedurewindow.h"
#include "frame/reportrun.h"
#include "frame/userrights.h"
#include "platform/abc/abc.h"
#include "platform/db/rows.h"
#include "platform/report/report.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/gl/glbank.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"
#include "receipts/printing/micr.h"
#include "receipts/printing/receiptfiles.h"
#include "receipts/printing/receiptprinting.h"

namespace crv::ar::receiptprint {

namespace {

using report::bind;
using namespace crv::ui;

// One printed line of the ticket. Account is not printed; it ties the line to its account's page.
// Currency and coin lines leave CheckNo and Source blank.
struct DepositLine {
  Str<20> Type;
  Date When;
  Str<20> CheckNo;
  Str<40> Source;
  Dec<15, 2> Amount;
  Str<12> Account;
};

// Currency before coin before checks, then by check number.
int typeRank(std::string_view type) { return type == "Currency" ? 0 : type == "Coin" ? 1 : 2; }

// Collects first and prints afterwards. addReceipt() builds the lines, the accounts and the totals
// from the tagged batches, countCash() splits the cash, and only then are the lines sorted and
// printed account by account. The totals must be complete before the first page, because each
// page's header shows those of the whole deposit.
class DepositTicket : public ar::OnceReportFrame {
 public:
  DepositTicket() : OnceReportFrame("PrintDepositTicket", Rpt) {
    progressId = "P445$PROGRESSWINDOW";
    countedTable = &ARCUST;
    layout();
  }

 private:
  report::Report Rpt;
  // The line the detail controls are bound to; each entry of Lines is copied here just before it
  // prints.
  DepositLine Cur;
  std::vector<DepositLine> Lines;
  // Each account once, in the order its first cash or check receipt was read. This order is also
  // the order of the pages.
  std::vector<std::string> Accounts;
  // These run across all accounts. Cash of 40.25 with checks of 100.00 and 250.50 gives TotalCash
  // 40.25, TotalChecks 350.50 and TotalDeposit 390.75, while TotalItems is 2 because it counts
  // checks and not cash.
  Dec<15, 2> TotalCash, TotalChecks, TotalOther, TotalDeposit;
  Long TotalItems = 0;
  Date DepositDate;
  Str<40> BankName;
  Str<50> BankAddress1, BankAddress2, BankAddress3;
  report::Id Prompts = 0, Image = 0, Title = 0, LineItem = 0, PageBreak = 0;
  std::vector<report::Id> CompanyText;

  // Adds a caption and puts it in the Prompts group, so that one hide or unhide covers all the
  // captions a preprinted form already carries. The group must exist before the first call. The
  // control is returned so the caller can set its font or alignment.
  report::Control& label(report::Id band, report::Rect at, std::string text) {
    report::Control& c = Rpt.addLabel(band, at, std::move(text));
    c.group = Prompts;
    return c;
  }

  // The ticket's upright layout, in thousandths of an inch. The bank's block, then its MICR
  // line under it (where a teller's reader expects it, clear of the city line), then the
  // detail heads; the detail lines start right under the heads.
  static constexpr int32_t kLeft = 500, kTop = 500, kWidth = 7500;
  static constexpr int32_t kBankY = 1500, kBankLine = 180;
  // 1500 + 200 + 3 * 180 + 100 = 2340, which leaves room for the bank's name and three address
  // lines above. The value counts from the header's top, so TakeRecord() adds kTop to get the
  // place on the page.
  static constexpr int32_t kMicrY = kBankY + 200 + 3 * kBankLine + 100;  // from the header's top
  static constexpr int32_t kDetailY = 2800, kRuleY = kDetailY + 270, kHeadsY = kRuleY + 60;
  // The heads start at 2800 + 270 + 60 = 3130, so the header is 3360 high. Moving kDetailY moves
  // the rule, the heads and the start of the detail lines with it.
  static constexpr int32_t kHeaderHeight = kHeadsY + 230;
  // The totals at the top right: their captions, then their figures right-aligned.
  static constexpr int32_t kCaptionX = 4800, kCaptionW = 1300, kFigureX = 6100, kFigureW = 1400;
  // The columns of a deposit line, shared by the heads and the line.
  struct Column {
    int32_t x, w;
  };
  // Each column ends before the next one starts, and the amount ends at 6200 + 1300 = 7500, the
  // full width, where the totals' figures end too.
  static constexpr Column kType{0, 950}, kDate{1000, 900}, kCheck{2000, 1400}, kSource{3500, 2650},
      kAmount{6200, 1300};

  void layout() {
    Rpt.title = "PrintDepositTicket";
    Rpt.defaultFont = report::Font{"Arial", 10};
    const report::Id h = Rpt.setHeader({kLeft, kTop, kWidth, kHeaderHeight});
    // Made before any caption, because label() puts each one into this group.
    Prompts = Rpt.addGroup(h, "?PromptGroup").id;
    Title = label(h, {0, 0, 2500, 300}, "DEPOSIT TICKET").id;
    Rpt.control(Title).font = report::Font{"Arial", 14, true};
    Image = Rpt.addImage(h, "?Image1", {0, 350, 1500, 850}, "").id;
    CompanyText.push_back(Rpt.addString(h, "?CoName", {1000, 350, 3700, 200}, "@s50", bind(CoName)).id);
    Str<60>* lines[] = {&CoLine1, &CoLine2, &CoLine3, &CoLine4, &CoLine5};
    for (int i = 0; i < 5; ++i)
      CompanyText.push_back(
          Rpt.addString(h, "?CoLine" + std::to_string(i + 1), {1000, 560 + i * 180, 3700, 170}, "@s50", bind(*lines[i])).id);
    // The date heads the totals' column: its caption over theirs, its figure ending where
    // theirs end.
    label(h, {kCaptionX, 400, kCaptionW, 200}, "DATE:");
    Rpt.addString(h, "?DepositDate", {kFigureX, 400, kFigureW, 200}, "@d1", bind(DepositDate)).align =
        report::HAlign::Right;
    Rpt.addString(h, "?GLBK:BankName", {0, kBankY, 4700, 200}, "@s40", bind(BankName));
    Str<50>* bank[] = {&BankAddress1, &BankAddress2, &BankAddress3};
    for (int i = 0; i < 3; ++i)
      Rpt.addString(h, "?BankAddress" + std::to_string(i + 1), {0, kBankY + 200 + i * kBankLine, 4700, 170}, "@s50",
                    bind(*bank[i]));
    const char* captions[] = {"CASH:", "CHECKS:", "OTHER:", "TOTAL ITEMS:", "TOTAL DEPOSIT:"};
    for (int i = 0; i < 5; ++i) label(h, {kCaptionX, 900 + i * 220, kCaptionW, 200}, captions[i]);
    Dec<15, 2>* totals[] = {&TotalCash, &TotalChecks, &TotalOther};
    const char* names[] = {"?TotalCash", "?TotalChecks", "?TotalOther"};
    for (int i = 0; i < 3; ++i)
      Rpt.addString(h, names[i], {kFigureX, 900 + i * 220, kFigureW, 200}, "@n-21.2", bind(*totals[i])).align =
          report::HAlign::Right;
    // 1560 and 1780 are rows 3 and 4 of the captions' spacing, 900 + 3 * 220 and 900 + 4 * 220. A
    // change to that spacing has to be made here as well.
    Rpt.addString(h, "?TotalItems", {kFigureX, 1560, kFigureW, 200}, "@n13", bind(TotalItems)).align =
        report::HAlign::Right;
    Rpt.addString(h, "?TotalDeposit", {kFigureX, 1780, kFigureW, 200}, "@n-21.2", bind(TotalDeposit)).align =
        report::HAlign::Right;
    label(h, {0, kDetailY, 2500, 220}, "DEPOSIT DETAIL").font.bold = true;
    label(h, {kCaptionX, kDetailY, kCaptionW, 200}, "DATE");
    Rpt.addString(h, "?DepositDate:2", {kFigureX, kDetailY, kFigureW, 200}, "@d1", bind(DepositDate)).align =
        report::HAlign::Right;
    Rpt.addHRule(h, {0, kRuleY}, kWidth);
    label(h, {kType.x, kHeadsY, kType.w, 200}, "TYPE");
    label(h, {kDate.x, kHeadsY, kDate.w, 200}, "DATE");
    label(h, {kCheck.x, kHeadsY, kCheck.w, 200}, "CHECK #");
    label(h, {kSource.x, kHeadsY, kSource.w, 200}, "SOURCE");
    label(h, {kAmount.x, kHeadsY, kAmount.w, 200}, "AMOUNT").align = report::HAlign::Right;
    // The details start at 500 + 3360 + 50 = 3910 and have 6390 down to the footer at 10300.
    const int32_t footerY = 10300, detailY = kTop + kHeaderHeight + 50;
    Rpt.setDetailArea({kLeft, detailY, kWidth, footerY - detailY});
    LineItem = Rpt.addDetail("?LineItem", 200);
    Rpt.addString(LineItem, "?PQType", {kType.x, 0, kType.w, 180}, "@s20", bind(Cur.Type));
    Rpt.addString(LineItem, "?PQDate", {kDate.x, 0, kDate.w, 180}, "@d1b", bind(Cur.When));
    Rpt.addString(LineItem, "?PQCheckNo", {kCheck.x, 0, kCheck.w, 180}, "@s20", bind(Cur.CheckNo));
    Rpt.addString(LineItem, "?PQSource", {kSource.x, 0, kSource.w, 180}, "@s40", bind(Cur.Source));
    Rpt.addString(LineItem, "?PQAmount", {kAmount.x, 0, kAmount.w, 180}, "@n-21.2", bind(Cur.Amount)).align =
        report::HAlign::Right;
    // Has no height and no controls; it is printed just to end one account's page before the next
    // account.
    PageBreak = Rpt.addDetail("?PageBreak", 0);
    Rpt.setPageAfter(PageBreak, true);
    const report::Id f = Rpt.setFooter({kLeft, footerY, kWidth, 300});
    Rpt.addString(f, "?REPORTFOOTERMESSAGE", {0, 0, kWidth, 200}, "@s100", bind(REPORTFOOTERMESSAGE));
  }

  // When placeLogo() returns false, the company lines move left to the title's edge, each keeping
  // its own height on the page.
  void companyAndLogo() {
    fillCompanyBlock(false, 5);
    if (!placeLogo(Rpt, Image, CompanyText, Title)) {
      const int32_t x = Rpt.rect(Title).x;
      for (report::Id t : CompanyText) Rpt.setPosition(t, x, Rpt.rect(t).y);
    }
  }

  // Adds one receipt to the lines and totals. A card receipt leaves before its account is noted,
  // so an account with nothing but card receipts gets no page. Cash is gathered into one pair of
  // lines per account, and whatever is neither card nor cash becomes a check line of its own.
  void addReceipt(const ARRCPTB_Rec& r) {
    if (isCard(r.CheckNumber.view())) return;
    const std::string account = r.GLAccount.clip();
    if (std::find(Accounts.begin(), Accounts.end(), account) == Accounts.end()) Accounts.push_back(account);
    const Decimal amount = r.Amount.value();
    TotalDeposit = TotalDeposit.value() + amount;
    if (isCash(r.CheckNumber.view())) {
      TotalCash = TotalCash.value() + amount;
      // The account's cash is one currency line and one coin line, so the count splits
      // all of it.
      for (DepositLine& l : Lines)
        if (l.Account.clip() == account && l.Type.clip() == "Currency") {
          l.Amount = l.Amount.value() + amount;
          return;
        }
      DepositLine currency;
      currency.Type = "Currency";
      currency.When = r.ReceiptDate;
      currency.Amount = amount;
      currency.Account = account;
      // Coin copies the account and date and starts at zero, so the pair still adds up to the cash
      // received. Later cash for the account goes to the currency line until countCash() splits
      // it.
      DepositLine coin = currency;
      coin.Type = "Coin";
      coin.Amount = Decimal(0);
      Lines.push_back(currency);
      Lines.push_back(coin);
      return;
    }
    TotalChecks = TotalChecks.value() + amount;
    ++TotalItems;
    DepositLine check;
    check.Type = "Check";
    check.When = r.ReceiptDate;
    check.CheckNo = r.CheckNumber.view();
    // A receipt without a customer has no name to look up and shows its own source text instead.
    if (r.CustomerID != 0) {
      ARCUST_Rec c;
      CLEAR(c);
      db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = r.CustomerID; });
      check.Source = c.CustomerName.view();
    } else {
      check.Source = r.MiscSource.view();
    }
    check.Amount = amount;
    check.Account = account;
    Lines.push_back(check);
  }

  // The pointer leads into Lines itself, so that countCash() can change the amount in place.
  // Adding to Lines can make it invalid, and sorting can leave it on another line; use it before
  // either happens.
  DepositLine* lineOf(const std::string& account, std::string_view type) {
    for (DepositLine& l : Lines)
      if (l.Account.clip() == account && l.Type.clip() == type) return &l;
    return nullptr;
  }

  // The count of each account's cash; false when the user cancelled one.
  bool countCash() {
    for (const std::string& account : Accounts) {
      DepositLine* currency = lineOf(account, "Currency");
      // An account with checks alone has no currency line, and nothing is asked for it.
      if (!currency) continue;
      CashAmount = currency->Amount.value();
      // Proposes a split for the user to change: cash of 125.75 starts as 125 in currency and 0.75
      // in coin.
      Currency = currency->Amount.value().truncated(0);
      Coin = CashAmount.value() - Currency.value();
      CashCountAccount = account;
      // Set to cancelled before the window opens, and cleared by its OK step after the amounts
      // pass. Leaving the window in any other way therefore counts as a cancel.
      CashCountCancelled = 1;
      GetCashCount();
      if (CashCountCancelled != 0) return false;
      currency->Amount = Currency.value();
      // The coin line is sure to be there, because addReceipt() adds it together with the currency
      // line.
      lineOf(account, "Coin")->Amount = Coin.value();
    }
    return true;
  }

  void bankOf(const std::string& account) {
    GLBANK_Rec b;
    CLEAR(b);
    const db::Read found = db::find(b, &GLBANK_Rec::KEYACCOUNT, [&](GLBANK_Rec& k) { k.Account = account; });
    BankName = found ? b.BankName.clip() : std::string();
    BankAddress1 = BankAddress2 = BankAddress3 = "";
    if (!found) return;
    const std::string city = cityLine(b.City.view(), b.State.view(), b.Zip.view(), "    ");
    BankAddress1 = b.Address1.view();
    if (!b.Address2.blank()) {
      BankAddress2 = b.Address2.view();
      BankAddress3 = city;
    } else {
      BankAddress2 = city;
    }
  }

  // Routing number 123456789 and account 555 give "A123456789A555C". An empty result means no bank
  // record was found, and the caller then prints no MICR line.
  std::string micrLineOf(const std::string& account) {
    GLBANK_Rec b;
    CLEAR(b);
    if (!db::find(b, &GLBANK_Rec::KEYACCOUNT, [&](GLBANK_Rec& k) { k.Account = account; })) return {};
    return "A" + b.RoutingNumber.clip() + "A" + b.BankAccountNumber.clip() + "C";
  }

  void TakeRecord() override {
    EMAILME = 0;
    ar::PDFRequestFlag = 0;
    // The answer is the number of the button, counted from 1: blank paper shows the captions and
    // the preprinted form hides them.
    const int paper = MESSAGE("Print on blank paper or pre-printed form?", "Select Printing Type", ICON::Question,
                              "&Blank Paper|&Preprinted Form");
    if (paper == 1) Rpt.unhide(Prompts);
    else if (paper == 2) Rpt.hide(Prompts);
    companyAndLogo();
    output.pdfFile = userPdfFile("Deposit Ticket.pdf");
    PDFFILENAME = output.pdfFile;
    DepositDate = TODAY();
    for (const TagEntry& t : TAGQUE) {
      const UShort batch = static_cast<UShort>(t.ID);
      db::forEach(
          &ARRCPTB_Rec::KEYBATCHID, [&](ARRCPTB_Rec& k) { k.BatchID = batch; },
          [&](const ARRCPTB_Rec& r) { return r.BatchID == batch; }, [&](const ARRCPTB_Rec& r) { addReceipt(r); });
    }
    mail();
    // Nothing has been printed up to here, so cancelling a count leaves no half-finished ticket.
    // The count also has to come before the sort and the printing, which use the split amounts.
    if (!countCash()) return;
    // Check numbers are compared as text. The sort is stable, so lines that tie on all three keys
    // keep the order in which they were read.
    std::stable_sort(Lines.begin(), Lines.end(), [](const DepositLine& a, const DepositLine& b) {
      if (a.Account.clip() != b.Account.clip()) return a.Account.clip() < b.Account.clip();
      if (typeRank(a.Type.clip()) != typeRank(b.Type.clip())) return typeRank(a.Type.clip()) < typeRank(b.Type.clip());
      return a.CheckNo.clip() < b.CheckNo.clip();
    });
    for (std::size_t i = 0; i < Accounts.size(); ++i) {
      const std::string& account = Accounts[i];
      // Printed between accounts and not after the last one, which would risk an empty page. It
      // comes before bankOf(), so the bank fields change after the old page is ended.
      if (i > 0 && !Print(PageBreak)) return;
      bankOf(account);
      const std::string micr = micrLineOf(account);
      // Each account gets a MICR band of its own, named by its position, such as ?MICRLine2 for
      // the second. It stands at 500 + 2340 = 2840 on the page.
      if (!micr.empty() && !Print(addMicrBand(Rpt, "?MICRLine" + std::to_string(i + 1), 0, kTop + kMicrY, micr))) return;
      for (const DepositLine& l : Lines) {
        if (l.Account.clip() != account) continue;
        Cur = l;
        if (!Print(LineItem)) return;
      }
    }
  }

  // The ticket goes to the company itself (the signed-in user's address), never to a
  // customer whose receipt happened to be printed last.
  void mail() {
    USERFILE_Rec user;
    (void)readOwnUser(user);  // blank when it cannot be read
    output.ownEmail = true;
    output.emailAddress = user.Email.clip();
    output.emailName = COMPANYNAME.clip();
    output.emailSubject = "Deposit Ticket from " + COMPANYNAME.clip();
    output.emailText = user.Signature.clip();
  }
};

// Asks for the split of one account's cash. Its entries work directly on the globals Currency and
// Coin, which countCash() fills beforehand and reads afterwards; the total is shown but cannot be
// typed over.
class CashCountWindow {
 public:
  CashCountWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 200, 120);
    w.string("?Explain",
             "One or more of the receipts is marked as a CASH receipt. Please indicate how much of is Currency and how "
             "much is Coin.")
        .at(8, 6, 184, 30);
    w.prompt("?Currency:Prompt", "Currency").at(20, 42);
    w.entry("?MOD:Currency", Currency, "@n-21.2b").at(80, 42, 80, 10).right();
    w.prompt("?Coin:Prompt", "Coin").at(20, 56);
    w.entry("?MOD:Coin", Coin, "@n-21.2b").at(80, 56, 80, 10).right();
    w.line("?Line").at(80, 70, 80, 1);
    w.prompt("?Total:Prompt", "Total").at(20, 74);
    w.string("?MOD:CashAmount", CashAmount, "@n-21.2").at(80, 74, 80, 10).right();
    w.button("?OK", "&OK").at(50, 96, 45, 14).def();
    w.button("?Cancel", "&Cancel").at(105, 96, 45, 14);
  }
  void operator()() { ThisWindow.Run(); }

 private:
  // Must stay declared before ThisWindow, whose constructor takes this window; members are built
  // in the order they are declared.
  Window QuickWindow{"P466$WINDOW", "Deposit for Account"};

  struct ThisWindowClass : ar::ProcedureWindow {
    CashCountWindow& p;
    explicit ThisWindowClass(CashCountWindow& proc) : ProcedureWindow(proc.QuickWindow, "GetCashCount"), p(proc) {
      onAccepted("?OK", [this] { return ok(); });
      onAccepted("?Cancel", [this] {
        SetResponse(RequestCancelled);
        return abc::Level::Notify;
      });
    }
    void Opened() override { p.QuickWindow.caption("Deposit for Account " + CashCountAccount.clip()); }
    // Accepts the split if the currency is a whole amount and both parts add up to the total. For
    // 125.75, 125 and 0.75 pass, 125.50 and 0.25 fail the first test, and 120 and 0.75 fail the
    // second. A failed test leaves the cancel flag set and no response given.
    abc::Level ok() {
      // Comes first, so that the tests see what was just typed.
      UPDATE();
      if (Currency.value() != Currency.value().truncated(0)) {
        MESSAGE("You must place whole dollar amounts in the Currency field.", "Invalid Currency Amount",
                ICON::Information);
        SELECT(p.QuickWindow["?MOD:Currency"]);
        return abc::Level::Notify;
      }
      if (Currency.value() + Coin.value() != CashAmount.value()) {
        MESSAGE("The Currency and Coin amounts must equal the total amount.", "Invalid Entry", ICON::Information);
        return abc::Level::Notify;
      }
      CashCountCancelled = 0;
      SetResponse(RequestCompleted);
      return abc::Level::Notify;
    }
  } ThisWindow{*this};
};

}  // namespace

// The caller sets CashAmount, Currency, Coin, CashCountAccount and CashCountCancelled beforehand,
// and reads the flag before using the amounts.
void GetCashCount() {
  CashCountWindow w;
  w();
}

void PrintDepositTicket() {
  const auto previewBefore = GLO.PRINTPREVIEW;
  GLO.PRINTPREVIEW = 1;  // the ticket is always previewed first
  {
    // The inner block ends the report object before the user's preview setting is put back.
    DepositTicket r;
    r.Run();
  }
  GLO.PRINTPREVIEW = previewBefore;
}

}  // namespace crv::ar::receiptprint
