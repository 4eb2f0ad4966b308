// Unit-price billing: the job list, the billing form of one job (its phases with their
// estimated, prior, current, to-date and remaining figures, the settings of the printed forms,
// and the close of a billing period) and the form of one phase's current quantity.
#include <algorithm>
#include <vector>

#include "billing/billingprocedures.h"
#include "billing/billingstate.h"
#include "billing/billingwork.h"
#include "frame/browselist.h"
#include "frame/joblist.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/ui/ui.h"

namespace crv::billing {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::BrowseList;
using ar::Column;
using ar::Computed;
using ar::ProcedureWindow;

// Key of the settings row: openSettings looks the row up by this text and stamps it on a new one.
// With a different text the saved settings would no longer be found, and the form would start
// again from the default agreements.
constexpr const char* kSettingsRow = "Unit Price Billing";

// Builds the starting text of a new settings row as two agreements in one string: the first fills
// characters 0 to 499 and the second starts at 500. openSettings and saveSettings split and join
// at the same place, so the three must agree on the 500.
std::string defaultAgreements() {
  std::string first =
      "If you disagree with the quantities shown herein, please contact the resident engineer for this project and "
      "advise us accordingly.\r\n\r\nIf you agree with these quantities, please sign below and return to us for "
      "processing.";
  // The padding puts the second agreement exactly at offset 500; without it the split in
  // openSettings would put part of the second text into the first memo.
  first.resize(500, ' ');
  return first +
         "If you disagree with the final quantities shown herein, please  contact the resident engineer for this project "
         "and advise us accordingly.\r\n\r\nIf you agree with these final quantities, please sign below and return to us "
         "for processing.  Final Payment will include retainage where applicable.";
}

// ---- the job list ------------------------------------------------------------------------------

class UnitPriceJobList {
 public:
  UnitPriceJobList() {
    Window& w = List.window();
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 360, 230).icon("Ar.ico").resizable();
    w.prompt("?JobLocator:Prompt", "Job ID").at(4, 6);
    w.entry("?JobLocator", List.locator, "@s20").at(40, 6, 80, 10);
    w.list(List.list.list()).at(4, 20, 352, 160).imm().from(List.list.source()).columns(List.list.formats());
    // The three boxes are bound to the list's own flags, and its filter tests switches of the same
    // kind, so each box widens or narrows the jobs shown.
    w.check("?UPBOnly", "Show Unit Price Billing Jobs Only", List.typeOnly).at(4, 184);
    w.check("?ShowInactive", "Show Inactive Jobs", List.showInactive).at(150, 184);
    w.check("?ShowClosed", "Show Closed Jobs", List.showClosed).at(250, 184);
    w.button("?Change", "&Update Billing").at(4, 204, 60, 14).def();
    w.button("?Help", "&Help").at(260, 204, 45, 14);
    w.button("?Close", "&Close").at(310, 204, 45, 14);
  }
  void operator()() { List.run(); }

 private:
  // In the filter Closed outranks Active: a job with Active=0 and Closed=1 appears only when
  // closed jobs are asked for, not with the inactive ones. The billing type test is joined by AND,
  // so with UPBOnly=1 a closed job of another type stays hidden even when closed jobs are shown.
  // An accepted change opens the billing form through UpdateUPB.
  ar::JobList List{
      {.layout = "P160$QUICKWINDOW",
       .caption = "Unit Price Billing Job Selection",
       .procedure = "BrowseUPB",
       .helpTopic = "html/AR_Unit_Price_Billing.htm",
       .relates = {JCHEADER},
       .typeOnlyName = "UPBOnly",
       .billingType = "U",
       .filter = "((UPBOnly=0 OR (UPBOnly=1 AND JCH:BillingType='U')) AND ((JCH:Active=1 AND JCH:Closed=0) OR "
                 "(ShowInactive=1 AND JCH:Active=0 AND JCH:Closed=0) OR (ShowClosed=1 AND JCH:Closed=1)))",
       .refusedText = "This job is not currently set up for Unit Price Billings.  |In order to use this feature you "
                      "must first edit the |'Billing Phases' tab in the Job Setup program.",
       .refusedCaption = "Not a Unit Price Billing Job!",
       .colour = colourRow,
       .beforeChange = {},
       .handlers = {},
       .change = [] { UpdateUPB(); }},
      {
          Column(JCH.JobID, "Job ID", 50).pic("@s10").withColors(),
          Column(JCH.JobName, "Job Name", 150).pic("@s30").resize().withColors(),
      }};

  // Red for a closed job, green for an inactive one, grey for a job of another billing type.
  static void colourRow(ar::ListRow& row) {
    CellColors c;
    // The order of the tests decides rows that match more than one: a job both closed and inactive
    // is red, and an inactive job of another billing type is green. An active, open unit-price job
    // returns early and keeps the list's default colors.
    if (JCH.Closed == 1) c = {0x0000FF, COLOR::None, 0x8080FF, COLOR::None};
    else if (JCH.Active == 0) c = {0x008000, COLOR::None, 0x00FF00, COLOR::None};
    else if (JCH.BillingType.clip() != "U") c = {0x808080, COLOR::None, 0xC0C0C0, COLOR::None};
    else return;
    // The same colors go to each cell, so the whole row is tinted and not just the Job ID.
    for (CellColors& cell : row.colors) cell = c;
  }
};

// ---- the billing form --------------------------------------------------------------------------

// The phase list's columns: the item and description, then a quantity and an amount column for
// each of the estimate, the prior and current billings and the billed to date; the totals stand
// under the amounts, which are as wide as their heads, so no column before a total widens.
constexpr int kListX = 8, kItemWidth = 30, kDescriptionWidth = 96, kQtyWidth = 46, kAmountWidth = 60,
              kTotalWidth = 60;

// SetUp loads the settings and binds the list, Opened fills the combos and totals, and after that
// refresh runs again whenever a phase has been edited or a period closed. The controls are bound
// straight to the global records JCH and ARL, so what is typed there stays in memory until
// saveJob, saveSettings or the form's completion writes it.
class UnitPriceForm {
 public:
  UnitPriceForm() : View1(JCPHASE) {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 620, 250).icon("Ar.ico").resizable();
    w.within(w.sheet("?Sheet").at(4, 4, 612, 218), [&] {
      w.within(w.tab("?Tab:1", "Billing Line Items"), [&] {
        w.list("?List").at(kListX, 20, 600, 160).imm().from(List1.source()).columns(List1.formats());
        w.prompt("?Totals:Prompt", "Totals:").at(150, 186);
        // Each total's right edge on its Amount column's.
        const auto under = [](int pair) {
          return kListX + kItemWidth + kDescriptionWidth + pair * (kQtyWidth + kAmountWidth) - kTotalWidth;
        };
        w.string("?TotalEstimated", TotalEstimated, "n-14.2b").at(under(1), 186, kTotalWidth, 10).right();
        w.string("?TotalPriorBilled", TotalPriorBilled, "n-14.2b").at(under(2), 186, kTotalWidth, 10).right();
        w.string("?TotalCurrentBilled", TotalCurrentBilled, "n-14.2b").at(under(3), 186, kTotalWidth, 10).right();
        w.string("?TotalBilledToDate", TotalBilledToDate, "n-14.2b").at(under(4), 186, kTotalWidth, 10).right();
        w.button("?SendTo", "").at(8, 186, 16, 14).icon("sendto.ico").tip("Send List Contents To...");
      });
      w.within(w.tab("?Tab:2", "Report Information"), [&] {
        w.group("?Header:Group", "Header Information for Statement of Work Done").at(8, 20, 290, 60);
        w.prompt("?DatePrepared:Prompt", "Date Prepared").at(14, 34);
        w.entry("?DatePrepared", UnitPrice.datePrepared, "d1b").at(100, 34, 60, 10);
        w.button("?CalendarPrepared", "...").at(162, 33, 12, 12);
        w.prompt("?Period:Prompt", "Statement Period:").at(14, 50);
        w.prompt("?From:Prompt", "From").at(80, 50);
        w.entry("?JCH:AIAStartDate", JCH.AIAStartDate, "d1b").at(100, 50, 60, 10);
        w.button("?CalendarFrom", "...").at(162, 49, 12, 12);
        w.prompt("?To:Prompt", "To").at(180, 50);
        w.entry("?JCH:AIAEndDate", JCH.AIAEndDate, "d1b").at(194, 50, 60, 10);
        w.button("?CalendarTo", "...").at(256, 49, 12, 12);
        w.group("?Voucher:Group", "Header Information for Subcontract Vouchers").at(306, 20, 300, 60);
        // The control names run from 1 to 3 while UserDef runs from 0 to 2; userDefinedLists and
        // the handlers in SetUp build the names the same way.
        for (int i = 0; i < 3; ++i) {
          const std::string n = std::to_string(i + 1);
          w.prompt("?UserDef" + n + ":Prompt", "User Defined " + n).at(312, 32 + i * 12);
          w.combo("?UserDef" + n, UserDef[i]).at(380, 32 + i * 12, 100, 10);
        }
        w.prompt("?WorkThrough:Prompt", "Work Completed Through").at(486, 32);
        w.entry("?ARL:DateTo", ARL.DateTo, "d1b").at(486, 44, 60, 10);
        w.button("?CalendarWork", "...").at(548, 43, 12, 12);
        // TMBillings holds which agreement applies: 0 for none, 1 for the upper memo, 2 for the
        // lower. The last two buttons have no caption because Memo1 and Memo2 stand beside them in
        // its place.
        w.within(w.option("?ARL:TMBillings", "Agreement Text for Subcontract Vouchers", ARL.TMBillings).at(8, 86, 598, 124), [&] {
          w.radio("?ARL:TMBillings:Radio1", "None", Value(0)).at(14, 98);
          w.radio("?ARL:TMBillings:Radio2", "", Value(1)).at(14, 112);
          w.radio("?ARL:TMBillings:Radio3", "", Value(2)).at(14, 160);
        });
        w.textBox("?Memo1", Memo1).at(30, 110, 570, 44);
        w.textBox("?Memo2", Memo2).at(30, 158, 570, 44);
      });
    });
    w.button("?Change", "&Edit Billing Line Item").at(4, 228, 80, 14);
    w.button("?PrintStatement", "&Print Statement").at(88, 228, 64, 14);
    w.button("?PrintVouchers", "&Print Vouchers").at(156, 228, 64, 14);
    w.button("?Generate", "&Generate Invoices / Move to Prior").at(224, 228, 124, 14);
    w.button("?OK", "&OK").at(470, 228, 45, 14).def();
    w.button("?Cancel", "&Cancel").at(520, 228, 45, 14);
    w.button("?Help", "&Help").at(570, 228, 45, 14);
  }
  // Passes the window's outcome on through the global response, where a caller can see whether the
  // form was completed or cancelled.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Held only for display. refresh recomputes them from the phase records, and nothing here writes
  // them back.
  Dec<15, 2> TotalEstimated, TotalPriorBilled, TotalCurrentBilled, TotalBilledToDate;
  // The two halves of ARL.Text, split at character 500 while the form is open.
  Str<500> Memo1, Memo2;
  // The label text shown in each voucher combo; what is stored is the label's number, kept through
  // slot().
  Str<20> UserDef[3];
  std::vector<std::string> Labels;  // "None", then the job's ten user-defined field labels
  // The LimitID of the row openSettings loaded, kept apart from ARL so that saveSettings updates
  // that same row.
  Long SettingsID = 0;
  CalendarClass Calendar;
  // The to-date and remaining columns are worked out from the phase record as each row is built
  // and are not stored. With 100 estimated, 40 prior and 25 current, Qty to Date is 65 and
  // Remaining Qty is 35.
  BrowseList List1{"?List",
                   {
                       Column(JCP.PhaseNumber, "Item #", kItemWidth).pic("@n_6"),
                       Column(JCP.Description, "Description", kDescriptionWidth).resize(),
                       Column(JCP.EstimatedQuantity, "Est. Qty", kQtyWidth).pic("@n-14.2b").right(),
                       Column(JCP.ContractAmount, "Est. Amount", kAmountWidth).pic("@n-14.2b").right(),
                       Column(JCP.PriorQuantity, "Prior Qty", kQtyWidth).pic("@n-14.2b").right(),
                       Column(JCP.PriorBilled, "Prior Amount", kAmountWidth).pic("@n-14.2b").right(),
                       Column(JCP.CurrentQuantity, "Current Qty", kQtyWidth).pic("@n-14.2b").right(),
                       Column(JCP.CurrentBilled, "Current Amount", kAmountWidth).pic("@n-14.2b").right(),
                       Computed("Qty to Date", kQtyWidth,
                                [] { return Value(Decimal(JCP.PriorQuantity) + Decimal(JCP.CurrentQuantity)); })
                           .named("LOC:QuantityToDate")
                           .pic("@n-14.2b")
                           .right(),
                       Computed("Amount to Date", kAmountWidth,
                                [] { return Value(Decimal(JCP.PriorBilled) + Decimal(JCP.CurrentBilled)); })
                           .named("LOC:AmountToDate")
                           .pic("@n-14.2b")
                           .right(),
                       Computed("Remaining Qty", 46,
                                [] {
                                  // Nothing limits this to zero: 100 estimated with 90 prior and
                                  // 20 current gives -10, which the picture shows with its sign.
                                  return Value(Decimal(JCP.EstimatedQuantity) - Decimal(JCP.PriorQuantity) -
                                               Decimal(JCP.CurrentQuantity));
                                })
                           .named("LOC:RemainingQty")
                           .pic("@n-14.2b")
                           .right(),
                       Column(JCP.UnitName, "Unit", 24),
                       Column(JCP.UnitPrice, "Unit Price", 40).pic("@n-14.4b").right(),
                   }};
  db::View View1;
  Window QuickWindow{"P161$QUICKWINDOW", "Unit Price Billing"};

  // Clipped so that it compares equal to the clipped JobID of the phase records; the reports get
  // the same form in ReportFilter.
  std::string job() const { return JCH.JobID.clip(); }

  // Reloads the list and adds up the totals. The sums come from a separate pass over the job's
  // phases in the file, so they cover the whole job however many rows the list holds at the
  // moment. The pass starts at the job's first phase by key and ends at the first record of
  // another job; a job with no phases gives zeros.
  void refresh() {
    BRW1.ResetFromFile();
    Decimal est, prior, current;
    const std::string id = job();
    (void)db::forEach(&JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = id; },
                      [&](const JCPHASE_Rec& p) { return p.JobID.clip() == id; },
                      [&](const JCPHASE_Rec& p) {
                        est += Decimal(p.ContractAmount);
                        prior += Decimal(p.PriorBilled);
                        current += Decimal(p.CurrentBilled);
                      });
    TotalEstimated = est;
    TotalPriorBilled = prior;
    TotalCurrentBilled = current;
    // Taken from the two sums and not from a third one, so the total always agrees with the prior
    // and current totals beside it.
    TotalBilledToDate = prior + current;
    ThisWindow.Reset(true);
    // With no rows there is nothing to send, so the button follows the record count after each
    // reload.
    QuickWindow["?SendTo"].disable(BRW1.Records() == 0);
  }

  // The three pay-status fields of the settings row hold the label numbers of the voucher combos
  // here. Returning a reference lets userDefinedLists read a slot and userDefinedChosen write it
  // through the same mapping; indexes run from 0 to 2, and anything past 1 lands on PayStatusPaid.
  Byte& slot(int i) { return i == 0 ? ARL.PayStatusOpen : i == 1 ? ARL.PayStatusReady : ARL.PayStatusPaid; }

  // The three user-defined slots of the vouchers: a label chosen stores the number of the first
  // field with that label.
  void userDefinedLists() {
    // "None" must stay first: its index 0 is the stored value for no field, and it makes U1 number
    // 1 and U10 number 10. If the user-defined row isn't found, it is the only choice.
    Labels = {"None"};
    USERDEF_Rec u;
    if (db::find(u, &USERDEF_Rec::KEYFILE, [](USERDEF_Rec& k) { k.File = "JCHeader"; })) {
      const Str<40>* names[10] = {&u.U1, &u.U2, &u.U3, &u.U4, &u.U5, &u.U6, &u.U7, &u.U8, &u.U9, &u.U10};
      // Cut to 20 characters because UserDef holds 20; a longer label kept whole would never match
      // the chosen text in userDefinedChosen.
      for (const Str<40>* n : names) Labels.push_back(n->clip().substr(0, 20));
    }
    std::string items;
    // The combo takes its choices as one string separated by bars; "None" comes first, so the
    // string has no leading bar.
    for (const std::string& l : Labels) items += (items.empty() ? "" : "|") + l;
    for (int i = 0; i < 3; ++i) {
      QuickWindow["?UserDef" + std::to_string(i + 1)].from(items);
      const int n = slot(i);
      // A stored number outside the list is shown as "None", for example 4 when no labels were
      // found. Only the display falls back; the slot keeps its number until the user chooses
      // something.
      UserDef[i] = n >= 0 && n < static_cast<int>(Labels.size()) ? Labels[static_cast<std::size_t>(n)] : Labels[0];
    }
  }
  void userDefinedChosen(int i) {
    // Index 0 stands both for "None" and for text that matches no label, so typing an unknown
    // label clears the slot.
    const auto at = std::find(Labels.begin(), Labels.end(), UserDef[i].clip());
    slot(i) = at == Labels.end() ? Byte(0) : static_cast<Byte>(at - Labels.begin());
  }

  // The company's one settings row of the printed forms, made on first use.
  void openSettings() {
    CLEAR(ARL);
    ARLIMITS_Rec row;
    const db::Read r = db::first(row, &ARLIMITS_Rec::KEYREPORT, [](ARLIMITS_Rec& k) { k.Report = kSettingsRow; },
                                 [](const ARLIMITS_Rec& l) { return l.Report.clip() == kSettingsRow; });
    // A failed add is reported but doesn't stop the form, which goes on with the default texts in
    // memory.
    if (!r) {
      CLEAR(row);
      row.Report = kSettingsRow;
      row.Text = defaultAgreements();
      if (const db::Read a = db::add(row); !a) MESSAGE(a.error + " Adding ARLimits", "", ICON::None, BUTTON::OK);
    }
    // The row goes into the global ARL because the date, the agreement option and the slots on the
    // form are bound to it.
    static_cast<ARLIMITS_Rec&>(ARL) = row;
    SettingsID = row.LimitID;
    const std::string text = row.Text.str();
    std::string first = text.substr(0, std::min<std::size_t>(500, text.size()));
    // Strips leading spaces from the first memo. If the half is all blanks, find_first_not_of
    // returns npos, the minimum is then the length, and the whole text is erased.
    first.erase(0, std::min(first.size(), first.find_first_not_of(' ')));
    Memo1 = first;
    // A text of 500 characters or fewer has no second agreement, and the substr call is made only
    // when offset 500 lies inside the text.
    Memo2 = text.size() > 500 ? text.substr(500, 500) : std::string();
  }
  // Joins the memos, updates the row by its LimitID and reports a failure to the user as well as
  // returning it. TakeCompleted and both print paths call it.
  bool saveSettings() {
    std::string text = Memo1.str();
    // Pads a short first memo to 500 so that the second starts where openSettings will look for
    // it.
    text.resize(500, ' ');
    text += Memo2.str();
    ARL.Text = text;
    const ARLIMITS_Rec row = ARL;
    const Long id = SettingsID;
    const db::Read r = db::update(&ARLIMITS_Rec::KEYLIMITID, [&](ARLIMITS_Rec& k) { k.LimitID = id; },
                                  [&](ARLIMITS_Rec& l) {
                                    l.Text = row.Text;
                                    l.DateTo = row.DateTo;
                                    l.TMBillings = row.TMBillings;
                                    l.PayStatusOpen = row.PayStatusOpen;
                                    l.PayStatusReady = row.PayStatusReady;
                                    l.PayStatusPaid = row.PayStatusPaid;
                                    return true;
                                  });
    if (!r) MESSAGE(r.error + " Saving ARLimits", "", ICON::None, BUTTON::OK);
    return static_cast<bool>(r);
  }
  // Writes just the two statement dates to the job, found by its RecordID, without waiting for the
  // form to be completed. Other changes to the job record are left alone.
  bool saveJob() {
    const Long id = JCH.RecordID;
    const Date from = JCH.AIAStartDate, to = JCH.AIAEndDate;
    const db::Read r = db::update(&JCHEADER_Rec::KEYRECORDID, [&](JCHEADER_Rec& k) { k.RecordID = id; },
                                  [&](JCHEADER_Rec& j) {
                                    j.AIAStartDate = from;
                                    j.AIAEndDate = to;
                                    return true;
                                  });
    if (!r) MESSAGE(r.error + " Saving JCHeader", "", ICON::None, BUTTON::OK);
    return static_cast<bool>(r);
  }

  // Runs the chosen reports, vouchers first. The screen is read into the variables and saved
  // before either report opens, so that reports reading the stored settings and dates find what
  // the user sees.
  void print(bool statement, bool vouchers) {
    ThisWindow.Update();
    saveSettings();
    saveJob();
    ReportFilter = job();
    if (vouchers) openProcedure("PrintUPSubVoucher");
    if (statement) {
      // Set only around this one report and put back to 0 straight after, so the value doesn't
      // carry over into later reports.
      GlobalReportLimit = 7777;
      openProcedure("PrintUPBilling");
      GlobalReportLimit = 0;
    }
    // Turns preview back on if it was left off, so that a print without preview doesn't affect the
    // next one.
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  }
  void printVouchers() {
    const int choice = MESSAGE("Two types of reports can be printed at this point.  One is a Subcontract |Voucher for "
                               "each subcontractor associated with the job.  The second is a |Statement of Work Done "
                               "to Date for each subcontractor.  Indicate which of |these you wish to print.",
                               "Select Report(s)", ICON::Question, "&Vouchers|&Statements|&Both|&Cancel");
    // Choice 1 gives print(false, true), vouchers only; 2 gives print(true, false), statements
    // only; 3 gives both. Cancel is 4 and falls to the else, which still restores the preview
    // setting.
    if (choice >= 1 && choice <= 3) print(choice != 1, choice != 2);
    else if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  }
  // Opens the same statement report as print() does, but without setting GlobalReportLimit first.
  void printStatement() {
    ThisWindow.Update();
    saveJob();
    saveSettings();
    ReportFilter = job();
    openProcedure("PrintUPBilling");
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  }

  // Offers two ways to close the period. Yes to the first question hands the work to GenerateUPB,
  // which covers the invoice. No leads to a second question, and only Yes there moves the figures
  // without an invoice; No to both changes nothing.
  void closePeriod() {
    if (MESSAGE("This procedure will post the current billing figures for |this billing by moving them from the "
                "'Current' column |to the 'Prior Billings' column.  In conjunction with this |posting, Corvane can "
                "create an Invoice in an Accounts |Receivable invoice batch.  Do you wish to create this |Accounts "
                "Receivable billing?",
                "Create A/R Invoice?", ICON::Question, "&Yes|&No") == 1) {
      GenerateUPB();
    } else if (MESSAGE("The process of posting these figures to the 'Prior Billings' |column is not reversible.  Are "
                       "you sure you wish to post the |billing at this time?",
                       "Confirm Posting", ICON::Question, "&Yes|&No") == 1) {
      // The result's stop value picks the message: Exists comes with the batch number that holds
      // the unposted billing, Busy asks the user to try again, and Failed shows the text in
      // failure.
      const UnitPriceResult r = moveUnitPriceToPrior(job());
      if (r.stop == Stop::Exists) {
        BEEP(SOUND::SystemExclamation);
        MESSAGE("An unposted Unit Price Billing already exists for this job |in Invoice Batch # " + r.existingBatch +
                    ".||In order to move the current figures to the 'Prior Billings' |column you must first either post "
                    "or delete the above |mentioned billing from batch " + r.existingBatch + ".",
                "Unit Price Billing Already Exists", ICON::Exclamation, BUTTON::OK);
      } else if (r.stop == Stop::Busy) {
        MESSAGE(GNAME.clip() + " cannot access the necessary files to move these figures.  Most likely another user is "
                               "performing a posting process at this time.  Please try again later.",
                "Cannot Access Files", ICON::Exclamation, BUTTON::OK);
      } else if (r.stop == Stop::Failed) {
        MESSAGE(r.failure, "", ICON::None, BUTTON::OK);
      }
    }
    // Runs on every path, even after a refusal, so the list and totals match the file whatever
    // happened above.
    refresh();
  }

  // Shared by the four date buttons. Typed but not yet accepted values are read first so the
  // calendar starts from what is on screen; the date passed by reference changes only if the user
  // picks one.
  void calendar(Date& date) {
    ThisWindow.Update();
    if (Calendar.Ask("Select a Date", date) == RequestCompleted) date = Calendar.SelectedDate;
    ThisWindow.Reset();
  }

  struct BRW1Class : BrowseClass {
    UnitPriceForm& p;
    explicit BRW1Class(UnitPriceForm& proc) : p(proc) {}
    // Striping comes after the base call because it works on the rows of the page just loaded.
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
    // Edits the selected phase and then moves on down the list. The phase form sets
    // UnitPrice.nextPhase on OK, and this method reads it once the form has closed.
    Level Ask(Long request) override {
      // The selected record is brought up to date before a change; if that fails, the phase form
      // isn't opened.
      if (request == ChangeRecord && UpdateViewRecord() != Level::Benign) return Level::Notify;
      // Cleared before the form opens, so that a cancelled edit can't pick up an earlier OK.
      UnitPrice.nextPhase = false;
      // The position is taken before the edit because refresh reloads the list.
      const int at = CurrentChoice();
      const Level l = BrowseClass::Ask(request);
      p.refresh();
      // OK in the phase form walks on to the next phase.
      if (UnitPrice.nextPhase) {
        UnitPrice.nextPhase = false;
        // With 5 records, OK on row 2 selects row 3 and opens it; OK on row 5 stops, as there is
        // no next row. Position 0 means no selection and stops too.
        if (at > 0 && at < Records()) {
          p.QuickWindow["?List"].setSelected(at + 1);
          TakeNewSelection();
          // Posted as an event rather than called, so this Ask returns before the next phase opens
          // and the calls don't nest for each phase of a long job.
          POST(EVENT::Accepted, "?Change");
        }
      }
      return l;
    }
  } BRW1{*this};

  // Declared after QuickWindow because its constructor hands that window to the base class, and
  // members are built in order of declaration.
  struct ThisWindowClass : ProcedureWindow {
    UnitPriceForm& p;
    explicit ThisWindowClass(UnitPriceForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateUPB"), p(proc) {
      relates({ARLIMITS});
      accesses({JCPHASE});
      helpTopic("html/AR_Unit_Price_Billing.htm#insert_or_change_a_unit_price_billing");
      fieldNavigation({"?OK"});
    }
    // Returning Notify stops the form before it opens. The update file must be added before
    // PrimeUpdate, and the settings must be loaded here because Opened reads the slots from ARL.
    Level SetUp() override {
      AddUpdateFile(Relate::get(JCHEADER));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      ChangeMessage = "Unit Price Billing  (" + JCH.JobName.clip() + ")";
      ActionMessage = Request == ViewRecord ? "View Record" : ChangeMessage;
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      // Preset to today each time the form opens; neither saveSettings nor saveJob stores it.
      UnitPrice.datePrepared = TODAY();
      p.openSettings();
      BrowseClass& b = p.BRW1;
      b.Init("?List", p.List1.source(), p.View1, *this, Relate::get(JCPHASE));
      p.List1.bind(b);
      // The range below applies to the sort order added last, so this has to come first; together
      // they limit the list to the phases of the current job.
      b.AddSortOrder(JCP.KEYJOBID);
      b.AddRange(JCP.JobID, JCH.JobID);
      // When only viewing, the list gets no change button, so a phase can't be opened for editing
      // from it.
      if (Request != ViewRecord) b.ChangeControl = p.QuickWindow.feq("?Change");
      // The number that comes back to CallProcedure, where 1 opens the phase form.
      b.AskProcedure = 1;
      ownList(b, p.List1);
      onAccepted("?PrintStatement", [this] { p.printStatement(); });
      onAccepted("?PrintVouchers", [this] { p.printVouchers(); });
      onAccepted("?Generate", [this] { p.closePeriod(); });
      onAccepted("?CalendarPrepared", [this] { p.calendar(UnitPrice.datePrepared); });
      onAccepted("?CalendarFrom", [this] { p.calendar(JCH.AIAStartDate); });
      onAccepted("?CalendarTo", [this] { p.calendar(JCH.AIAEndDate); });
      onAccepted("?CalendarWork", [this] { p.calendar(ARL.DateTo); });
      // i is captured by value, so each handler keeps its own slot after the loop has ended.
      for (int i = 0; i < 3; ++i)
        onAccepted("?UserDef" + std::to_string(i + 1), [this, i] { p.userDefinedChosen(i); });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
      onAccepted("?SendTo", [this] {
        // The list is loaded page by page, so all rows are brought in before its contents are
        // sent.
        p.BRW1.LoadAll();
        SendToBlock block;
        block.Title = p.QuickWindow.caption();
        SendTo_Window(p.QuickWindow["?List"], SendToMessage, block);
      });
      return Level::Benign;
    }
    void Opened() override {
      Resizer.SetStrategy("?List", Resize::FixLeft | Resize::FixTop | Resize::Grow);
      if (Request == ViewRecord)
        for (const char* id : {"?Change", "?Generate"}) p.QuickWindow[id].disable();
      // The combos are filled from the slots that SetUp loaded; refresh comes last and resets the
      // window with the new totals.
      p.userDefinedLists();
      p.refresh();
    }
    // The settings row isn't part of the form's own update record, so it is saved separately
    // before the base class completes the job record. A form opened for viewing skips this.
    Level TakeCompleted() override {
      if (Request != ViewRecord) p.saveSettings();
      return ProcedureWindow::TakeCompleted();
    }
    void CallProcedure(int number, Long) override {
      if (number == 1) UpdateUPBPhase();
    }
  } ThisWindow{*this};
};

// ---- one phase ---------------------------------------------------------------------------------

class UnitPricePhase {
 public:
  UnitPricePhase() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 150).icon("Ar.ico");
    w.prompt("?PhaseNumber:Prompt", "Phase Number:").at(8, 8);
    w.string("?JCP:PhaseNumber", JCP.PhaseNumber, "n_6").at(90, 8, 40, 10);
    w.prompt("?Description:Prompt", "Description:").at(8, 22);
    w.string("?JCP:Description", JCP.Description, "s30").at(90, 22, 150, 10);
    w.prompt("?Estimated:Prompt", "Estimated Quantity:").at(8, 36);
    w.string("?JCP:EstimatedQuantity", JCP.EstimatedQuantity, "n-14.2").at(90, 36, 60, 10).right();
    w.prompt("?UnitName:Prompt", "Unit Name:").at(8, 50);
    w.string("?JCP:UnitName", JCP.UnitName, "s5").at(90, 50, 40, 10);
    w.prompt("?UnitPrice:Prompt", "Unit Price:").at(8, 64);
    w.string("?JCP:UnitPrice", JCP.UnitPrice, "n-14.4").at(90, 64, 60, 10).right();
    w.prompt("?Quantity:Prompt", "Quantity").at(100, 80);
    w.prompt("?Amount:Prompt", "Amount").at(180, 80);
    w.prompt("?Prior:Prompt", "Prior Billings:").at(8, 94);
    w.string("?JCP:PriorQuantity", JCP.PriorQuantity, "n-14.2").at(90, 94, 60, 10).right();
    w.string("?JCP:PriorBilled", JCP.PriorBilled, "n-14.2").at(170, 94, 60, 10).right();
    w.prompt("?Current:Prompt", "Current Billing:").at(8, 108);
    w.entry("?JCP:CurrentQuantity", JCP.CurrentQuantity, "n-14.2b").at(90, 108, 60, 10).right();
    w.string("?JCP:CurrentBilled", JCP.CurrentBilled, "n-14.2").at(170, 108, 60, 10).right();
    w.button("?OK", "&OK").at(150, 130, 45, 14).def();
    w.button("?Cancel", "&Cancel").at(200, 130, 45, 14);
    w.button("?Help", "&Help").at(250, 130, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Window QuickWindow{"P162$QUICKWINDOW", "Changing a Billing Phase"};

  struct ThisWindowClass : ProcedureWindow {
    UnitPricePhase& p;
    explicit ThisWindowClass(UnitPricePhase& proc) : ProcedureWindow(proc.QuickWindow, "UpdateUPBPhase"), p(proc) {
      helpTopic("html/AR_Unit_Price_Billing.htm#ar_upb_edit_billing_line_item__button");
      fieldNavigation({"?OK"});
    }
    Level SetUp() override {
      // Phases are not added from this form, so an insert request is refused with an error before
      // any record is set up.
      if (GLOBALREQUEST == InsertRecord) {
        errorsInUse().Throw(23);
        return Level::Notify;
      }
      AddUpdateFile(Relate::get(JCPHASE));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      ChangeMessage = "Changing a Billing Phase  (" + JCP.Description.clip() + ")";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      // Recomputes the amount as soon as a quantity is accepted, and DISPLAY shows it at once.
      // While the window is accepting all its controls together the handler returns, and the
      // amount stays as it is.
      onAccepted("?JCP:CurrentQuantity", [this] {
        if (AcceptingAll()) return;
        JCP.CurrentBilled = currentAmount(JCP.CurrentQuantity, JCP.UnitPrice);
        DISPLAY();
      });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
      return Level::Benign;
    }
    // The base call comes first because it settles Response. Only a completed save sets the flag
    // that makes the phase list go on to the next row.
    Level TakeCompleted() override {
      const Level l = ProcedureWindow::TakeCompleted();
      if (Response == RequestCompleted) UnitPrice.nextPhase = true;
      return l;
    }
  } ThisWindow{*this};
};

}  // namespace

void BrowseUPB() {
  UnitPriceJobList list;
  list();
}

// Expects JCH to hold the chosen job already, as it does when the job list calls it; the caption,
// the phase range and the dates are taken from there.
void UpdateUPB() {
  UnitPriceForm form;
  form();
}

// Reached from the billing form's list through CallProcedure; it works on the phase in JCP and
// signals a completed edit through UnitPrice.nextPhase.
void UpdateUPBPhase() {
  UnitPricePhase form;
  form();
}

}  // namespace crv::billing
