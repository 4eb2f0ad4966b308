#pragma once
// What the invoice forms (the trade invoice and the billing) do alike in their headers:
// acting on the typed customer (frame/customernames.h reads it), finding a job by the start of
// its name, tying customer and job together, filling the ship-to address from a job, a vendor
// or a customer, and the wizard that leads through the form's groups one at a time.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/customernames.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ui {
class Window;
}

namespace crv::ar {

// The text of an invoice form's customer entry acted on, when the entry is accepted or when
// the name list gets the focus with the text not yet taken (`onNameList`: every customer so
// named counts, inactive ones too). A number, or the one customer so named, goes into
// ARIB.CustomerID and true asks the form to take that id; a text that names nobody answers
// true with the id 0, which only the look-up can fill. Several customers so named: the first
// is shown in the entry and the name list, which drops open for the choice (false). Nothing
// typed: false.
bool typedInvoiceCustomer(Str<10>& entered, Str<50>& name, bool onNameList);

// A job id that is not on file taken as the start of a job name: the open, active jobs so
// named are offered (one is taken at once, several in SELECTJOBBYNAME at `place`, the screen
// position of GLO:INCREMENT). `found` says whether any job was named so; the answer is the
// chosen job id, blank when the list was left without a choice or nothing matched.
std::string jobByName(std::string_view typed, double place, bool& found);

// The Credit Hold Warning of the customer in the ARCUST buffer when it is on hold, in the
// form's wording. "&No" takes the customer off the invoice, which would otherwise be saved for
// them with none of their terms: ARIB's customer, the ARCUST buffer and TEST are cleared, and
// `takeOff` clears what the form shows of the customer. False after "&No".
bool creditHoldAllows(std::string_view question, const std::function<void()>& takeOff);

// OK on an invoice form with no customer (none typed, or taken off after "&No" to a credit
// hold): the clerk is told why nothing is saved; the form then puts the clerk on the customer.
void tellCustomerMissing();

// The question when the invoice's customer is not the job's; Yes writes the customer into the
// job (in the JCHEADER buffer). Nothing is asked when they are the same or the invoice has no
// customer. `billing` takes the billing form's wording.
void offerCustomerJobAssociation(Long customer, bool billing);

// The sales person of the job in the JCHEADER buffer becomes the invoice's (ARIB) sales rep.
// `evenBlank`: a job without one leaves the invoice without a rep (the billing form);
// otherwise the rep the invoice has stays.
void takeJobSalesRep(bool evenBlank);

// The duplicate-number questions of the invoice forms, asked before the save takes the number:
// the number on a posted invoice, then on another unposted one than `self` (Yes keeps it, after
// each). False when the clerk answered No, or the invoices could not be read (said so): the
// focus is then on "Invoice #". The posted invoice's customer name is cut to `nameChars`.
bool keepDuplicateInvoiceNumber(std::string_view number, Long self, std::size_t nameChars);

// The ship-to address of the invoice (ARIB) from the job, vendor or customer in its buffer;
// false when that row is not on file (the buffer then holds the key only).
bool shipToFromJob(std::string_view job);
bool shipToFromVendor(Long vendor);
bool shipToFromCustomer(Long customer);

// The invoice's memo chosen from the standard texts filed for invoices (BROWSETEXT): the text
// chosen, cut to the memo's 250 characters, goes into ARIB.Memo; nothing changes when the
// list is left without a choice.
void pickInvoiceMemo();

// A wizard over a form's groups: each step enables its own controls only, with its group's
// caption bold; "< &Back" and "&Next >>" move, the last step's OK reads "&Finish". The user's
// choice is kept in the suite setup file under `setting`.
class GroupWizard {
 public:
  struct Step {
    std::string group;                  // its caption is bold on this step
    std::vector<std::string> controls;  // enabled on this step only (the group among them)
    std::string focus;
  };
  GroupWizard(std::string setting, std::vector<Step> steps, std::vector<std::string> wizardOnly);

  Byte On = 0;  // the "Wizard" box
  int StepNo = 1;
  // The form's own after each step was shown (a step that presses a button).
  std::function<void(int)> entered;

  void Opened(ui::Window& w);      // reads the user's choice and shows step 1
  void Closing() const;            // keeps the choice
  void Show();                     // the box's state and the step, as they are
  void Next();
  void Back();
  void Go(int step);               // a refusal's step (only in wizard mode)
  int Steps() const { return static_cast<int>(steps_.size()); }

 private:
  std::string setting_;
  std::vector<Step> steps_;
  std::vector<std::string> only_;
  ui::Window* w_ = nullptr;
};

}  // namespace crv::ar
