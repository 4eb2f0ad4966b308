/*
 * Fills the current invoice from customer, job, vendor and memo rows and asks the questions that
 * have to be settled before it is saved. The work goes through shared record buffers: ARIB is the
 * invoice being entered, while ARC, JCH, APV and NOTE hold rows it draws on. Some functions need
 * the right row loaded beforehand, and others leave a different row behind. The bool answers tell
 * the form whether it may go on. The group wizard stands apart from this: it keeps a step number
 * and the window, and its moves end in Show, which sets the controls from that state.
 */
#include "invoices/invoiceheader.h"

#include <algorithm>
#include <utility>

#include "frame/module.h"
#include "invoices/invoicedata.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using abc::Level;
using namespace crv::ui;

namespace {

bool startsWith(const std::string& name, const std::string& prefix) { return name.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

bool typedInvoiceCustomer(Str<10>& entered, Str<50>& name, bool onNameList) {
  return readTypedCustomer(entered, name, !onNameList, "?LocalCustomerName", onNameList, ARIB.CustomerID);
}

// Collects the matching jobs in RXQUEUE and reads the answer back from that queue's buffer. The
// walk uses a record of its own, so the job held in JCH stays as it was. The queue is emptied
// before the blank check, so even a blank entry leaves no earlier matches in it.
std::string jobByName(std::string_view typed, double place, bool& found) {
  found = false;
  const std::string text = CLIP(LEFT(std::string(typed)));
  RXQUEUE.FREE();
  if (text.empty()) return {};
  const std::string upper = UPPER(text);
  static thread_local JCHEADER_Rec j;
  const db::File f(j);
  if (db::isOpen(f) || OPEN(f)) {
    CLEAR(j, -1);
    j.JobName = text;
    SET(j.KEYJOBNAME, j.KEYJOBNAME);
    while (NEXT(f)) {
      const std::string name = UPPER(j.JobName.clip());
      // The walk follows the name key, so a first letter beyond the typed one ends it. A name that
      // only fails the prefix is skipped: for "smi", Smith is taken, Smythe is passed over and
      // Taylor stops the loop.
      if (!name.empty() && name[0] > upper[0]) break;
      if (!startsWith(name, upper) || j.Closed == 1 || j.Active == 0) continue;
      RXQUEUE.buffer().Line = j.JobID.clip() + " - " + j.JobName.clip();
      RXQUEUE.ADD();
    }
    clearError();
  }
  if (RXQUEUE.RECORDS() == 0) return {};
  found = true;
  if (RXQUEUE.RECORDS() > 1) {
    GLO.INCREMENT = place;
    abc::openProcedure("SELECTJOBBYNAME");
  } else {
    // Loads the only match into the queue buffer, the same place the answer is read from after the
    // look-up, so both cases share the lines below.
    RXQUEUE.GET(1);
  }
  const std::string line = RXQUEUE.buffer().Line.clip();
  // The id is whatever stands before the first " - ": "1042 - Smith House" gives "1042". This has
  // to stay in step with the way the line is put together above.
  const std::size_t dash = line.find(" - ");
  return dash == std::string::npos ? line : line.substr(0, dash);
}

void takeJobSalesRep(bool evenBlank) {
  if (evenBlank || !JCH.Salesman.blank()) ARIB.SalesRep = JCH.Salesman;
}

bool creditHoldAllows(std::string_view question, const std::function<void()>& takeOff) {
  // The buttons run No, Yes here, so 2 is Yes; the other questions in these functions put Yes
  // first and test for 1. A customer not on hold passes without a question.
  if (ARC.CreditHold != 1 || MESSAGE(question, "Credit Hold Warning", ICON::Question, "&No|&Yes") == 2) return true;
  CLEAR(ARC);
  ARIB.CustomerID = 0;
  // Runs after the buffers are cleared and before DISPLAY, so the one redraw shows both the
  // emptied customer and whatever the form cleared itself.
  takeOff();
  TEST = 0;
  DISPLAY();
  return false;
}

void tellCustomerMissing() {
  MESSAGE("This invoice cannot be saved without a customer.", "No Customer Entered", ICON::Exclamation);
}

// JCH must already hold the invoice's job: its customer is compared, its id goes into the
// question, and a Yes is saved from that buffer.
void offerCustomerJobAssociation(Long customer, bool billing) {
  if (customer == 0 || JCH.CustomerID == customer) return;
  const std::string c = std::to_string(customer);
  const std::string job = JCH.JobID.clip();
  std::string text;
  if (billing) {
    text = "Customer " + c + " is not currently associated|with job " + job;
    if (JCH.CustomerID != 0)
      text += ".  Currently, customer|" + std::to_string(JCH.CustomerID) +
              " is connected to this job.|Would you like to permanently associate|";
    else
      text += ".  Currently, there is|there is no customer is connected to this job.  |Would you like to "
              "permanently associate |";
    text += "customer " + c + " with this job?";
  } else if (JCH.CustomerID != 0) {
    text = "Customer " + c + " is not currently |associated with job " + job + ".  Currently, |customer " +
           std::to_string(JCH.CustomerID) + " is connected to |this job.  Would you like to permanently |associate "
           "customer " + c + " with this job?";
  } else {
    text = "Customer " + c + " is not currently |associated with job " + job +
           ".  Currently, |there is no customer is connected to this job.  |Would you like to permanently associate "
           "customer " + c + "|with this job?";
  }
  if (MESSAGE(text, "Customer Conflict...", ICON::Exclamation, "&Yes|&No") != 1) return;
  JCH.CustomerID = customer;
  if (Access::get(JCHEADER).Update() != Level::Benign) MESSAGE(ERROR() + " Saving JCHeader");
}

// Replaces whatever job JCH held. ARIB is touched only after the job was found, so a miss leaves
// the invoice's address alone.
bool shipToFromJob(std::string_view job) {
  CLEAR(JCH);
  JCH.JobID = std::string(job);
  if (Access::get(JCHEADER).TryFetch(JCH.KEYJOBID) != Level::Benign) return false;
  ARIB.ShipToName = JCH.JobName.clip();
  ARIB.ShipToAddress1 = JCH.Address.clip();
  ARIB.ShipToCity = JCH.City.clip();
  ARIB.ShipToState = JCH.State;
  ARIB.ShipToZip = JCH.Zip;
  return true;
}

bool shipToFromVendor(Long vendor) {
  CLEAR(APV);
  APV.VendorID = vendor;
  if (Access::get(APVENDOR).TryFetch(APV.KEYVENDORID) != Level::Benign) return false;
  ARIB.ShipToName = APV.VendorName.clip();
  ARIB.ShipToAddress1 = APV.Address.clip();
  ARIB.ShipToAddress2 = APV.Address2.clip();
  ARIB.ShipToCity = APV.City.clip();
  ARIB.ShipToState = APV.State;
  ARIB.ShipToZip = APV.Zip;
  return true;
}

// Reads through a record of its own, unlike the job and vendor versions, so the customer in ARC
// with its terms stays loaded. Id 0 counts as not found without a read, and the error state is
// cleared so that a miss does not linger as an error.
bool shipToFromCustomer(Long customer) {
  static thread_local ARCUST_Rec c;
  const db::File f(c);
  if (!db::isOpen(f) && !OPEN(f)) return false;
  CLEAR(c);
  c.CustomerID = customer;
  const bool found = customer != 0 && GET(f, c.KEYCUSTOMERID);
  clearError();
  if (!found) return false;
  ARIB.ShipToName = c.CustomerName.clip();
  ARIB.ShipToAddress1 = c.Address.clip();
  ARIB.ShipToAddress2 = c.Address2.clip();
  ARIB.ShipToCity = c.City.clip();
  ARIB.ShipToState = c.State;
  ARIB.ShipToZip = c.Zip;
  return true;
}

// ---- the group wizard ------------------------------------------------------------------------------

GroupWizard::GroupWizard(std::string setting, std::vector<Step> steps, std::vector<std::string> wizardOnly)
    : setting_(std::move(setting)), steps_(std::move(steps)), only_(std::move(wizardOnly)) {}

// Has to run before any step is shown, since Show does nothing without a window. Any stored value
// other than "1", a missing one included, starts the form with the wizard off.
void GroupWizard::Opened(Window& w) {
  w_ = &w;
  On = suiteSetting(setting_) == "1" ? 1 : 0;
  StepNo = 1;
  Show();
}

void GroupWizard::Closing() const { PUTINI(SuiteSection, setting_, On ? "1" : "0", suiteSetupFile()); }

// Sets every control from On and StepNo alone, so it can be called again at any time. With the
// wizard off, all steps' controls are enabled, the captions are regular and OK is free.
void GroupWizard::Show() {
  if (!w_) return;
  Window& w = *w_;
  const bool on = On != 0;
  for (const std::string& id : only_) w[id].hide(!on);
  w["?Back"].hide(!on);
  w["?Next"].hide(!on);
  w["?OK"].text(on ? "&Finish" : "&OK");
  // Next and Back change the number without checking it and rely on this: with four steps, 5
  // becomes 4 and 0 becomes 1. The wizard needs at least one step for the range to be valid.
  StepNo = std::clamp(StepNo, 1, Steps());
  for (int n = 1; n <= Steps(); ++n) {
    const Step& s = steps_[static_cast<std::size_t>(n - 1)];
    const bool current = !on || n == StepNo;
    // The steps are handled in order and the last one listing a control decides its state, so a
    // control should belong to one step only.
    for (const std::string& id : s.controls) w[id].disable(!current);
    if (!s.group.empty()) w[s.group].fontStyle(on && n == StepNo ? FONT::Bold : FONT::Regular);
  }
  w["?OK"].disable(on && StepNo != Steps());
  w["?Back"].disable(on && StepNo == 1);
  w["?Next"].disable(on && StepNo == Steps());
  if (!on) return;
  const Step& s = steps_[static_cast<std::size_t>(StepNo - 1)];
  if (!s.focus.empty()) w.select(s.focus);
  // Comes last, so the form's own action finds the step already enabled and focused. It does not
  // run while the wizard is off.
  if (entered) entered(StepNo);
}

void GroupWizard::Next() {
  ++StepNo;
  Show();
}

void GroupWizard::Back() {
  --StepNo;
  Show();
}

void GroupWizard::Go(int step) {
  if (!On) return;
  StepNo = step;
  Show();
}

// Asks about a posted invoice first and an unposted one second; a No to the first ends the check.
// A failed read counts as a refusal, so no number is kept unchecked.
bool keepDuplicateInvoiceNumber(std::string_view number, Long self, std::size_t nameChars) {
  // The picture leaves a zero date blank, which becomes empty text here; leading blanks are cut so
  // the date sits properly in the sentence.
  const auto dated = [](Date d) {
    std::string t = FORMAT(static_cast<long>(d.value), "@d1b");
    const std::size_t a = t.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : t.substr(a);
  };
  const auto unreadable = [](const db::Read& r, const char* what) {
    MESSAGE(r.error + what);
    SELECT("?ARIB:InvoiceNo");
    return false;
  };
  InvoiceNumberHolder holder;
  const db::Read posted = postedInvoiceNumberHolder(number, holder);
  if (posted.failed()) return unreadable(posted, " Reading ARInv");
  if (posted) {
    ARCUST_Rec customer;
    const db::Read named =
        db::find(customer, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = holder.customerId; });
    // A customer that cannot be found leaves the name empty; the question is still asked, with the
    // id to go by.
    const std::string name = named ? customer.CustomerName.clip().substr(0, nameChars) : std::string();
    BEEP(SOUND::SystemExclamation);
    if (MESSAGE("Invoice Number " + holder.number + " has already been issued|to Customer (" +
                    std::to_string(holder.customerId) + ") " + name + ".|The invoice was dated " + dated(holder.date) +
                    ".||Would you like to keep this invoice number?",
                "Duplicate Invoice Warning", ICON::Information, "&Yes|&No") != 1) {
      SELECT("?ARIB:InvoiceNo");
      return false;
    }
  }
  const db::Read unposted = unpostedInvoiceNumberHolder(number, self, holder);
  if (unposted.failed()) return unreadable(unposted, " Reading ARInvB");
  if (unposted) {
    BEEP(SOUND::SystemExclamation);
    if (MESSAGE("Invoice Number " + std::string(clipView(number)) + " has already been issued|to Customer " +
                    std::to_string(holder.customerId) + " on an unposted invoice in batch " + holder.batchNo +
                    ".|The invoice is dated " + dated(holder.date) + ".|Would you like to keep this invoice number?",
                "Duplicate Invoice Warning", ICON::Information, "&Yes|&No") != 1) {
      SELECT("?ARIB:InvoiceNo");
      return false;
    }
  }
  return true;
}

void pickInvoiceMemo() {
  // The filter and the request are globals the browse starts from, so both are set before it
  // opens. NOTE is read only after a completed choice.
  ReportFilter = "ARInv";
  GLOBALREQUEST = SelectRecord;
  openProcedure("BROWSETEXT");
  if (GLOBALRESPONSE == RequestCompleted) ARIB.Memo = NOTE.Note.clip().substr(0, 250);
}

}  // namespace crv::ar
