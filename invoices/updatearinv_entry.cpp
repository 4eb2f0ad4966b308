// What typing in the trade invoice form does: the customer and what it brings (terms, tax,
// dates, notes), the job, the taxes and totals, the ship-to address, the name list, the
// calendars and the wizard. Each control's rule is its own handler (wireEntry).
#include <string>
#include <utility>
#include <vector>

#include "invoices/invoicedata.h"
#include "invoices/invoicelines.h"
#include "invoices/invoicetotals.h"
#include "invoices/updatearinv_form.h"
#include "platform/abc/exports.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar::invoiceform {

Date ruleDate(Date invoiceDate, const std::string& type, int days, Date otherwise) {
  if (invoiceDate == 0) return otherwise;
  if (type == "N") return Date(invoiceDate + days);
  if (days != 0) return DATE(MONTH(invoiceDate) + 1, days, YEAR(invoiceDate));
  return otherwise;
}

void InvoiceForm::showCustomer() {
  CityStateZip = ARC.City.blank() ? ARC.State.clip() + " " + ARC.Zip.clip()
                                  : ARC.City.clip() + ", " + ARC.State.clip() + " " + ARC.Zip.clip();
  LocalCustomerName = ARC.CustomerName;
  DISPLAY();
}
bool InvoiceForm::readCustomer(Long id) {
  CLEAR(ARC);
  ARC.CustomerID = id;
  return id != 0 && Access::get(ARCUST).TryFetch(ARC.KEYCUSTOMERID) == Level::Benign;
}

// What the typed customer text names: a number, or the start of an active customer's
// name. A text no active customer's name starts with names nobody: the look-up opens.
void InvoiceForm::acceptTypedCustomer() {
  if (typedInvoiceCustomer(EnteredCustomer, LocalCustomerName, false)) takeCustomerNumber();
  else showFirstOfSeveral();
}

// Several customers so named: the first, read, shows whole until the clerk picks one.
void InvoiceForm::showFirstOfSeveral() {
  if (ARIB.CustomerID != 0 && ARC.CustomerID == ARIB.CustomerID) showCustomer();
}

void InvoiceForm::lookupCustomer() {
  ARC.CustomerID = ARIB.CustomerID;
  if (ThisWindow.Run(1, SelectRecord) != RequestCompleted) {
    SELECT("?EnteredCustomer");
    return;
  }
  ARIB.CustomerID = ARC.CustomerID;
  takeCustomerNumber();
}

void InvoiceForm::takeCustomerNumber() {
  if (!readCustomer(ARIB.CustomerID)) {
    lookupCustomer();
    return;
  }
  customerChosen();
  ThisWindow.Reset(true);
}

void InvoiceForm::customerChosen() {
  EnteredCustomer = std::to_string(ARIB.CustomerID);
  if (!customerDefaults()) return;
  importantNotes();
  TEST = ARIB.CustomerID;
}

// A customer on credit hold is billed only when the clerk says so. "No" takes the customer
// off the invoice and puts the clerk back on it: a customer left on without its terms and
// tax code would be billed untaxed and without a due date.
bool InvoiceForm::customerDefaults() {
  if (!readCustomer(ARIB.CustomerID)) return true;
  showCustomer();
  if (!creditHoldAllows("This customer has been placed on credit hold.  Are |you sure you wish to enter an invoice at this "
                        "time?",
                        [this] {
                          EnteredCustomer = "";
                          LocalCustomerName = "";
                          CityStateZip = "";
                        })) {
    if (QuickWindow.isOpen()) {
      Wizard.Go(1);
      SELECT("?EnteredCustomer");
    }
    return false;
  }
  keepCustomerNameListed(ARC.CustomerID, ARC.CustomerName.view());
  LocalCustomerName = ARC.CustomerName;
  if (ARC.Active == 0)
    MESSAGE(ARC.CustomerName.clip() + " has been marked inactive!", "Inactive Customer Selected", ICON::Information);
  ARIB.Terms = ARC.DueTerms;
  if (!ARC.TaxCode.blank()) {
    ART.TaxCode = ARC.TaxCode;
    if (Access::get(ARTCODE).TryFetch(ART.KEYTAXCODE) == Level::Benign) {
      ARIB.TaxCode = ART.TaxCode;
      TotalTaxRate = static_cast<double>(ART.TaxRate);
    }
  }
  if (ARIB.TaxCode.blank()) {
    TotalTaxRate = static_cast<double>(ARC.TaxRate);
    ARIB.TaxRate1 = static_cast<double>(ARC.TaxRate);
  }
  const int dueDays = static_cast<int>(Decimal(ARC.DueDays).toInt64());
  const int discDays = static_cast<int>(Decimal(ARC.DiscountDays).toInt64());
  ARIB.DueDate = ruleDate(ARIB.InvoiceDate, ARC.DueType.clip(), dueDays, ARIB.DueDate);
  ARIB.DiscountExpires = ruleDate(ARIB.InvoiceDate, ARC.DiscountType.clip(), discDays, ARIB.DiscountExpires);
  ARIB.DiscTerms = ARC.DiscountTerms;
  ARIB.DiscountRate = Decimal(ARC.DiscountRate).toDouble();
  if (ARIB.JobID.blank() && !ARC.IncomeAccount.blank()) ARIB.IncomeAccount = ARC.IncomeAccount;
  ARIB.SalesRep = ARC.SalesRep;
  recompute();
  return true;
}

void InvoiceForm::importantNotes() {
  const Long customer = ARIB.CustomerID;
  std::vector<std::pair<std::string, std::string>> shown;
  if (db::forEach(
          &NOTES_Rec::KEYCUSTOMERID, [customer](NOTES_Rec& k) { k.CustomerID = customer; },
          [customer](const NOTES_Rec& n) { return n.CustomerID == customer; },
          [&](const NOTES_Rec& n) {
            if (n.RemindType == 1 || n.RemindType == 3) shown.push_back({n.Heading.clip(), n.Note.clip()});
          })
          .failed())
    MESSAGE(ERROR() + " Reading Notes");
  for (auto& [heading, text] : shown) {
    std::string out;
    std::size_t col = 0;
    for (char c : text) {
      if (c == ' ' && col >= 50) {
        out += '|';
        col = 0;
        continue;
      }
      out += c;
      ++col;
    }
    MESSAGE(heading + "|" + out, "Important Customer Note", "~bell.ico");
  }
}

// ---- the job
bool InvoiceForm::acceptJob() {
  if (ARIB.JobID.blank()) {
    ARIB.Retention = 0;
    ARIB.RetentionRate = 0;
    QuickWindow["?Retention"].disable();
    return true;
  }
  JCH.JobID = ARIB.JobID;
  if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) != Level::Benign) {
    // Not a job id: the start of an open job's name, offered just below the field.
    Window& w = QuickWindow;
    const Control& field = w["?ARIB:JobID"];
    const double place = w.x() + field.x() + 5 + (w.y() + field.y() + 30) / 1000.0;
    bool named = false;
    const std::string chosen = jobByName(ARIB.JobID.clip(), place, named);
    if (named && chosen.empty()) {
      SELECT("?ARIB:JobID");
      return false;
    }
    if (named) {
      ARIB.JobID = chosen;
      JCH.JobID = ARIB.JobID;
    }
    if (!named || Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) != Level::Benign) {
      if (ThisWindow.Run(2, SelectRecord) != RequestCompleted) {
        SELECT("?ARIB:JobID");
        return false;
      }
      ARIB.JobID = JCH.JobID;
    }
  }
  offerCustomerJobAssociation(ARIB.CustomerID, false);
  if (JCH.Closed == 1) {
    BEEP(SOUND::SystemExclamation);
    MESSAGE("Job " + ARIB.JobID.clip() + " is closed to new transactions, please select a different Job ID.",
            "Job is Closed", ICON::Exclamation);
    ARIB.JobID = "";
    SELECT("?ARIB:JobID");
    return false;
  }
  if (JCH.Active == 0) {
    BEEP(SOUND::SystemExclamation);
    if (MESSAGE("Job " + ARIB.JobID.clip() + " has been marked 'Inactive', |are you sure you want to assign this "
                                              "invoice to this job?",
                "Assign to Inactive Job?", ICON::Question, "&Yes|&No") != 1) {
      ARIB.JobID = "";
      SELECT("?ARIB:JobID");
      return false;
    }
  }
  if (ARIB.CustomerID == 0 && JCH.CustomerID != 0) {
    ARIB.CustomerID = JCH.CustomerID;
    takeCustomerNumber();
  }
  jobDefaults();
  QuickWindow["?Retention"].enable();
  recompute();
  return true;
}

void InvoiceForm::jobDefaults() {
  if (!JCH.DefaultPONumber.blank()) ARIB.PurchaseOrderID = JCH.DefaultPONumber;
  takeJobSalesRep(false);
  if (!JCH.IncomeControl.blank()) {
    ARIB.IncomeAccount = JCH.IncomeControl;
    linesTakeIncomeAccount();
  }
  if (!JCH.TaxCode.blank()) ARIB.TaxCode = JCH.TaxCode;
}

// The lines already entered follow the invoice's income account, as the posting credits each
// line's own account: a header changed alone would leave the income where the lines had it. A
// finance charge keeps the finance-charge account. The lines change together or not at all;
// Cancel gives back the lines the form opened with.
void InvoiceForm::linesTakeIncomeAccount() {
  const std::string account = ARIB.IncomeAccount.clip();
  const auto differs = [&account](const ARDETB_Rec& l) {
    return l.FinanceCharge == 0 && l.IncomeAccount.clip() != account;
  };
  if (Handed) {
    for (ARDETB_Rec& l : Handed->lines)
      if (differs(l)) l.IncomeAccount = account;
    return;
  }
  LineSnapshot lines;
  if (const db::Read r = readLines(ARIB.InvoiceID, lines); r.failed()) {
    MESSAGE(r.error + " Reading ARDetB");
    return;
  }
  db::Transaction t({ARDETB});
  if (!t) {
    MESSAGE("Another user is writing invoice lines: the lines keep their income account.|Choose the account "
            "again to give it to them.",
            "Lines Not Changed", ICON::Exclamation);
    return;
  }
  for (const ARDETB_Rec& l : lines) {
    if (!differs(l)) continue;
    const Long id = l.DetailID;
    const db::Read r = db::update(&ARDETB_Rec::KEYDETAILID, [id](ARDETB_Rec& k) { k.DetailID = id; },
                                  [&account](ARDETB_Rec& row) {
                                    row.IncomeAccount = account;
                                    return true;
                                  });
    if (r.failed()) {
      t.rollback();
      MESSAGE(r.error + " Saving ARDetB");
      return;
    }
  }
  if (!t.commit()) MESSAGE(ERROR() + " Saving ARDetB");
  BRW1.ResetQueue(ResetMode::Current);
}

// ---- taxes and totals
void InvoiceForm::recompute() {
  const InvoiceLineSums sums = Handed ? sumInvoiceLines(Handed->lines) : sumInvoiceLines(ARIB.InvoiceID);
  Tabs.FollowSubtotal(Decimal(ARIB.PreTaxAmount), sums.subtotal);
  Taxable = sums.taxable;
  ARIB.PreTaxAmount = sums.subtotal;
  const InvoiceTax tax = computeInvoiceTax(ARIB, Taxable, TotalTaxRate);
  TotalTax = tax.totalTax;
  if (tax.underCode) TotalTaxRate = tax.totalRate;
  else TotalTaxRate = static_cast<double>(ARIB.TaxRate1);
  NetInvoiceAmount = computeInvoiceTotals(ARIB, tax.totalTax);
  // The discount follows the rate on the new amount and tax, so terms chosen with the
  // customer reach the invoice once its lines are in (taken before the totals it would lag
  // one change behind, and a save right after would keep the stale figure).
  ARIB.Discount = discountFor(ARIB, Decimal(TotalTax));
  Window& w = QuickWindow;
  const bool code = !ARIB.TaxCode.blank();
  w["?TaxRateGroup"].disable(code);
  w["?TaxBreakdown"].hide(!code);
  DISPLAY();
}

void InvoiceForm::shipToTypeChosen() {
  ARIB.ShipToType = ShipToChoice.clip() == "Customer Ship-To" ? std::string("Customer") : ShipToChoice.clip();
  showShipToType();
  ARIB.ShipToName = "";
  ARIB.ShipToAddress1 = "";
  ARIB.ShipToAddress2 = "";
  ARIB.ShipToCity = "";
  ARIB.ShipToState = "";
  ARIB.ShipToZip = "";
  if (ARIB.ShipToType.clip() == "Job" && ARIB.ShipToJob.blank() && !ARIB.JobID.blank()) {
    ARIB.ShipToJob = ARIB.JobID;
    QuickWindow.post(EVENT::Accepted, QuickWindow.feq("?ARIB:ShipToJob"));
  }
  DISPLAY();
}

// A ship-to job, vendor or customer typed (or 0/blank: nothing to fill); one that is not on
// file opens its list. The invoice's own customer stays in the customer buffer.
bool InvoiceForm::shipToAccepted(int kind, bool button) {
  bool found = false;
  if (kind == 1) {
    if (ARIB.ShipToJob.blank() && !button) return true;
    found = !button && shipToFromJob(ARIB.ShipToJob.clip());
    if (!found) {
      JCH.JobID = ARIB.ShipToJob;
      if (ThisWindow.Run(6, SelectRecord) != RequestCompleted) return SELECT("?ARIB:ShipToJob"), false;
      ARIB.ShipToJob = JCH.JobID;
      shipToFromJob(ARIB.ShipToJob.clip());
    }
  } else if (kind == 2) {
    if (ARIB.ShipToVendor == 0 && !button) return true;
    found = !button && shipToFromVendor(ARIB.ShipToVendor);
    if (!found) {
      APV.VendorID = ARIB.ShipToVendor;
      if (ThisWindow.Run(7, SelectRecord) != RequestCompleted) return SELECT("?ARIB:ShipToVendor"), false;
      ARIB.ShipToVendor = APV.VendorID;
      shipToFromVendor(ARIB.ShipToVendor);
    }
  } else {
    if (ARIB.ShipToCustomer == 0 && !button) return true;
    found = !button && shipToFromCustomer(ARIB.ShipToCustomer);
    if (!found) {
      ARC.CustomerID = ARIB.ShipToCustomer;
      const bool chosen = ThisWindow.Run(8, SelectRecord) == RequestCompleted;
      if (chosen) ARIB.ShipToCustomer = ARC.CustomerID;
      readCustomer(ARIB.CustomerID);
      if (!chosen) return SELECT("?ARIB:ShipToCustomer"), false;
      shipToFromCustomer(ARIB.ShipToCustomer);
    }
  }
  DISPLAY();
  return true;
}

// ---- the customer's name list
// The clerk left the typed customer for the name list: the text names a customer by number
// or by the start of any customer's name; a text naming nobody opens the customer list.
void InvoiceForm::resolveOnNameList() {
  if (!nameListPending(EnteredCustomer.view(), ARIB.CustomerID)) return;
  if (typedInvoiceCustomer(EnteredCustomer, LocalCustomerName, true)) takeCustomerNumber();
  else showFirstOfSeveral();
}

// A name chosen from the list, or typed into it: the first active customer so named.
void InvoiceForm::nameChosen() {
  const int row = CHOICE("?LOCALCUSTOMERNAME");
  const std::string text = LocalCustomerName.clip();
  if (row >= 1 && row <= MOD.CustomerNames->RECORDS() &&
      MOD.CustomerNames->entry(row).CustomerName.clip() == text) {
    ARIB.CustomerID = MOD.CustomerNames->entry(row).CustomerID;
  } else {
    const CustomerNameMatch m = customersByName(text, true);
    if (m.count == 0) {
      // Nobody is so named: the name of the invoice's customer comes back.
      LocalCustomerName = readCustomer(ARIB.CustomerID) ? ARC.CustomerName.clip() : std::string();
      DISPLAY("?LOCALCUSTOMERNAME");
      return;
    }
    ARIB.CustomerID = m.first;
  }
  EnteredCustomer = std::to_string(ARIB.CustomerID);
  takeCustomerNumber();
}

void InvoiceForm::calendar(Date& date) {
  ThisWindow.Update();
  if (Calendar.Ask("Select a Date", date) == RequestCompleted) date = Calendar.SelectedDate;
  DISPLAY();
}

// The wizard's step 3 starts the first line of an invoice that has none.
void InvoiceForm::wizardEntered(int step) {
  if (step == 3 && !anyLines() && ThisWindow.Request != ViewRecord)
    QuickWindow.post(EVENT::Accepted, QuickWindow.feq("?LineInsert"));
  if (ARIB.ORHID != 0 && !CustomerFreed) QuickWindow["?CustomerGroup"].disable();
}

// The Insert key adds a row to the list of the tab on view.
void InvoiceForm::insertKey() {
  static const char* const buttons[] = {"?LineInsert", nullptr, nullptr, "?InsertCommission",
                                        "?InsertAttachment", "?InsertNote"};
  const int tab = CHOICE("?CurrentTab");
  if (ThisWindow.Request != ViewRecord && tab >= 1 && tab <= 6 && buttons[tab - 1])
    QuickWindow.post(EVENT::Accepted, QuickWindow.feq(buttons[tab - 1]));
}

bool InvoiceForm::takeTabsFieldEvent() {
  Window& w = QuickWindow;
  const EventInfo& ev = w.event();
  if (ev.event == EVENT::PreAlertKey) return ev.key == KEY::Ctrl + KEY::MouseLeft || ev.key == KEY::F2;
  if (ev.event == EVENT::Drop) {
    if (!ev.files.empty() && CHOICE("?CurrentTab") == 5) Tabs.Dropped(w, ev.files);
    return true;
  }
  if (ev.event != EVENT::AlertKey) return false;
  if (ev.key == KEY::Insert) return insertKey(), true;
  if (ev.key == KEY::Ctrl + KEY::MouseLeft) return Case.TakeClick(w, ev.field);
  return false;
}

// Ctrl + click, the Insert key and a drop are the window's, whatever the field; F2 is the
// field's own (wireTabs).
Level InvoiceForm::ThisWindowClass::TakeFieldEvent() {
  if (p.takeTabsFieldEvent()) return Level::Notify;
  return ProcedureWindow::TakeFieldEvent();
}

// The customer, the job, the header's accounts and dates.
void InvoiceForm::ThisWindowClass::wireEntry() {
  onEntered("?EnteredCustomer", [this] { p.acceptTypedCustomer(); });
  onAccepted("?LookupCustomer", [this] { p.lookupCustomer(); });
  onAccepted("?More", [this] {
    if (p.readCustomer(ARIB.CustomerID))
      MESSAGE(ARC.CustomerName.clip() + "|" + ARC.Address.clip() +
                  (ARC.Address2.blank() ? std::string() : '|' + ARC.Address2.clip()) + "|" + ARC.City.clip() + ", " +
                  ARC.State.clip() + "  " + ARC.Zip.clip() + "||Phone: " + ARC.Phone.clip() + "|Fax: " +
                  ARC.Fax.clip(),
              "Additional Customer Information");
  });
  onAccepted("?PrintEnvelope", [this] {
    Update();
    ReportFilter = "ARCust    " + std::to_string(ARC.CustomerID);
    openProcedure("BROWSEENVELOPE");
  });
  onSelected("?LOCALCUSTOMERNAME", [this] { p.resolveOnNameList(); });
  onEntered("?LOCALCUSTOMERNAME", [this] { p.nameChosen(); });

  onEntered("?ARIB:JobID", [this] { return p.acceptJob() ? Level::Benign : Level::Notify; });
  onAccepted("?LookupJob", [this] {
    JCH.JobID = ARIB.JobID;
    if (Run(2, SelectRecord) == RequestCompleted) {
      ARIB.JobID = JCH.JobID;
      p.acceptJob();
    }
  });

  for (const LookupField* field : {&Income, &Receivable, &Cash})
    onEntered(field->control, [this, field] {
      if (acceptLookupField(*this, *field) != Level::Benign) return Level::Notify;
      if (field == &Income) p.linesTakeIncomeAccount();
      return Level::Benign;
    });
  onAccepted("?LookupIncome", [this] {
    if (pressLookupButton(*this, Income)) p.linesTakeIncomeAccount();
  });
  onAccepted("?LookupARAccount", [this] {
    ReportFilter = "Receivable Accounts";
    pressLookupButton(*this, Receivable);
  });
  onEntered("?ARIB:Prepaid", [this] {
    if (ARIB.Prepaid) {
      if (ARIB.PaidDate == 0) ARIB.PaidDate = ARIB.InvoiceDate;
      if (companySettings()) ARIB.CheckingAccount = SYS.DefaultCashAccount;
    } else {
      ARIB.PaidDate = 0;
    }
    p.showPrepaid();
    Reset(true);
  });

  // Dates: the customer's rules follow the invoice date; an empty date fills itself as the
  // clerk reaches it.
  onEntered("?ARIB:InvoiceDate", [this] {
    if (p.readCustomer(ARIB.CustomerID)) {
      ARIB.DueDate = ruleDate(ARIB.InvoiceDate, ARC.DueType.clip(), static_cast<int>(Decimal(ARC.DueDays).toInt64()),
                              ARIB.DueDate);
      ARIB.DiscountExpires = ruleDate(ARIB.InvoiceDate, ARC.DiscountType.clip(),
                                      static_cast<int>(Decimal(ARC.DiscountDays).toInt64()), ARIB.DiscountExpires);
    }
    DISPLAY();
  });
  onSelected("?ARIB:InvoiceDate", [this] {
    if (ARIB.InvoiceDate != 0) return;
    ARIB.InvoiceDate = TODAY();
    if (p.readCustomer(ARIB.CustomerID))
      ARIB.DiscountExpires = ruleDate(ARIB.InvoiceDate, ARC.DiscountType.clip(),
                                      static_cast<int>(Decimal(ARC.DiscountDays).toInt64()), ARIB.DiscountExpires);
    DISPLAY();
  });
  onSelected("?ARIB:PaidDate", [] {
    if (ARIB.PaidDate != 0) return;
    ARIB.PaidDate = TODAY();
    DISPLAY("?ARIB:PaidDate");
  });
  onSelected("?ARIB:DueDate", [this] {
    if (ARIB.DueDate != 0) return;
    if (p.readCustomer(ARIB.CustomerID))
      ARIB.DueDate = ruleDate(ARIB.InvoiceDate, ARC.DueType.clip(), static_cast<int>(Decimal(ARC.DueDays).toInt64()),
                              ARIB.DueDate);
    DISPLAY("?ARIB:DueDate");
  });
  onEntered("?CalInvoiceDate", [this] { p.calendar(ARIB.InvoiceDate); });
  onEntered("?CalDueDate", [this] { p.calendar(ARIB.DueDate); });
  onEntered("?CalPaidDate", [this] { p.calendar(ARIB.PaidDate); });
  onEntered("?CalDiscountExpires", [this] {
    Date d = ARIB.DiscountExpires;
    p.calendar(d);
    ARIB.DiscountExpires = d;
    DISPLAY();
  });

  wireTotals();
  wireTabs();
}

// The taxes, the charges, the discount and the retention.
void InvoiceForm::ThisWindowClass::wireTotals() {
  onEntered("?ARIB:TaxCode", [this] {
    p.recompute();
    if (acceptLookupField(*this, TaxCode) != Level::Benign) return Level::Notify;
    p.recompute();
    return Level::Benign;
  });
  onAccepted("?LookupTaxCode", [this] {
    if (pressLookupButton(*this, TaxCode)) p.recompute();
  });
  onEntered("?TOTALTAXRATE", [this] {
    ARIB.TaxRate1 = static_cast<double>(p.TotalTaxRate);
    p.recompute();
  });
  // A typed tax stands for the state tax; the rate follows from it.
  onEntered("?TOTALTAX", [this] {
    p.TotalTaxRate = rateOf(Decimal(p.TotalTax), p.Taxable);
    ARIB.TaxRate1 = static_cast<double>(p.TotalTaxRate);
    ARIB.Tax1 = p.TotalTax;
    ARIB.Tax2 = ARIB.Tax3 = ARIB.Tax4 = ARIB.Tax5 = 0;
    p.NetInvoiceAmount = computeInvoiceTotals(ARIB, totalTaxOf(ARIB));
    DISPLAY();
  });
  onEntered("?ARIB:Freight", [this] { p.recompute(); });
  onEntered("?ARIB:MiscCharge", [this] { p.recompute(); });
  onEntered("?ARIB:DiscountRate", [this] {
    ARIB.Discount = discountFor(ARIB, Decimal(p.TotalTax));
    DISPLAY();
  });
  // On the amount without tax, as the rate gives the amount: a rate taken on the whole amount
  // would give back a different discount at the next refresh.
  onEntered("?ARIB:Discount", [this] {
    ARIB.DiscountRate = rateOf(Decimal(ARIB.Discount), Decimal(ARIB.Amount) - Decimal(p.TotalTax));
    DISPLAY();
  });
  onEntered("?ARIB:RetentionRate", [this] {
    ARIB.Retention = percentOf(Decimal(ARIB.Amount), ARIB.RetentionRate);
    p.NetInvoiceAmount = Decimal(ARIB.Amount) - Decimal(ARIB.Retention);
    DISPLAY();
  });
  onEntered("?ARIB:Retention", [this] {
    ARIB.RetentionRate = rateOf(Decimal(ARIB.Retention), Decimal(ARIB.Amount));
    p.NetInvoiceAmount = Decimal(ARIB.Amount) - Decimal(ARIB.Retention);
    DISPLAY();
  });
  onAccepted("?DISCOUNTRETENTIONSELECTION", [this] { p.showDiscountOrRetention(); });
  onAccepted("?TaxBreakdown", [] { openProcedure("TaxBreakout"); });
  onAccepted("?Card", [this] {
    Update();
    if (!p.Card.locked()) p.recompute();
    p.Card.Pressed(p.QuickWindow, Request, p.NetInvoiceAmount, p.TotalTax);
  });
  onAccepted("?PrintInvoice", [] {
    DECIMALVARIABLE = Decimal(ARIB.InvoiceID) + Decimal::fromText("0.9");
    openProcedure("ARInvoiceServer");
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  });
}

// The tabs: the lines' buttons, the ship-to address, the memo's stored texts; the wizard, F2
// on a field presses its button, files may be dropped on the attachments tab only.
void InvoiceForm::ThisWindowClass::wireTabs() {
  const std::pair<const char*, int> moves[] = {{"?LineUp", 1}, {"?LineTop", 2}, {"?LineDown", 3}, {"?LineBottom", 4}};
  for (const auto& [button, how] : moves)
    onAccepted(button, [this, how = how] {
      Update();
      p.moveLine(how);
    });
  onAccepted("?FinanceCharge", [this] {
    if (Request == ViewRecord) return;
    Update();
    if (addFinanceChargeLines(ARIB.InvoiceID, ARIB.CustomerID)) {
      p.BRW1.ResetQueue(ResetMode::Current);
      p.recompute();
    }
  });

  onEntered("?ARIB:ShipToType", [this] { p.shipToTypeChosen(); });
  onEntered("?ARIB:ShipToJob", [this] { p.shipToAccepted(1, false); });
  onEntered("?LookupShipToJob", [this] { p.shipToAccepted(1, true); });
  onEntered("?ARIB:ShipToVendor", [this] { p.shipToAccepted(2, false); });
  onEntered("?LookupShipToVendor", [this] { p.shipToAccepted(2, true); });
  onEntered("?ARIB:ShipToCustomer", [this] { p.shipToAccepted(3, false); });
  onEntered("?LookupShipToCustomer", [this] { p.shipToAccepted(3, true); });
  onSelected("?ARIB:ShipToCustomer", [] {
    if (ARIB.ShipToCustomer != 0 || ARIB.CustomerID == 0) return;
    ARIB.ShipToCustomer = ARIB.CustomerID;
    shipToFromCustomer(ARIB.ShipToCustomer);
    DISPLAY();
  });
  onAccepted("?AlternateShipTo", [this] {
    GlobalReportLimit = 0;
    if (Run(14, SelectRecord) != RequestCompleted) return;
    ARIB.ShipToName = ARS.Name.clip();
    ARIB.ShipToAddress1 = ARS.Address1.clip();
    ARIB.ShipToAddress2 = ARS.Address2.clip();
    ARIB.ShipToCity = ARS.City.clip();
    ARIB.ShipToState = ARS.State;
    ARIB.ShipToZip = ARS.Zip;
    const bool changed = ARIB.TaxCode.clip() != ARS.TaxCode.clip();
    ARIB.TaxCode = ARS.TaxCode;
    if (changed) p.recompute();
    DISPLAY();
  });
  onEntered("?LookupMemo", [this] {
    Update();
    pickInvoiceMemo();
    DISPLAY("?ARIB:Memo");
  });

  onEntered("?ENTRYWIZARD", [this] {
    p.Wizard.StepNo = 1;
    p.Wizard.Show();
  });
  onEntered("?Next", [this] { p.Wizard.Next(); });
  onEntered("?Back", [this] { p.Wizard.Back(); });
  onAccepted("?Help", [] { PRESSKEY(KEY::F1); });

  onNewSelection("?CurrentTab", [this] {
    p.QuickWindow.dropId(CHOICE("?CurrentTab") == 5 && Request != ViewRecord ? "~FILE" : "");
  });

  static const std::pair<const char*, const char*> buttons[] = {
      {"?EnteredCustomer", "?LookupCustomer"},           {"?ARIB:JobID", "?LookupJob"},
      {"?ARIB:IncomeAccount", "?LookupIncome"},          {"?ARIB:ARAccount", "?LookupARAccount"},
      {"?ARIB:InvoiceDate", "?CalInvoiceDate"},          {"?ARIB:PaidDate", "?CalPaidDate"},
      {"?ARIB:DueDate", "?CalDueDate"},                  {"?ARIB:DiscountExpires", "?CalDiscountExpires"},
      {"?ARIB:ShipToJob", "?LookupShipToJob"},           {"?ARIB:ShipToVendor", "?LookupShipToVendor"},
      {"?ARIB:ShipToCustomer", "?LookupShipToCustomer"}, {"?ARIB:Memo", "?LookupMemo"},
      {"?ARIB:TaxCode", "?LookupTaxCode"}};
  for (const auto& [field, button] : buttons) {
    on(EVENT::AlertKey, field, [this, button = button] {
      if (p.QuickWindow.event().key != KEY::F2) return Level::Benign;
      p.QuickWindow.post(EVENT::Accepted, p.QuickWindow.feq(button));
      return Level::Notify;
    });
  }
}

}  // namespace crv::ar::invoiceform
