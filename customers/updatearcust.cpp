// The customer form: what it is (tables, remembered and history fields, lists, companions)
// and its opening. The layout, the settings it reads (rights, labels, tab marks), the rules of
// its fields and buttons, and the OK sequence are in the updatearcust_*.cpp files beside it.
#include "customers/updatearcust.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "customers/updatearcust_form.h"
#include "frame/customernames.h"
#include "frame/module.h"
#include "platform/abc/editpopup.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/arziptax.h"
#include "platform/suite/crvdata/calc.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/cm/phone.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/systems2.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/suite/crvmisc/getcase.h"
#include "platform/suite/crvmisc/recordforms.h"
#include "platform/suite/crvmisc/setupfile.h"

namespace crv::ar {

namespace custform {

using namespace crv::ui;
using abc::FileManager;
using abc::RelationManager;

namespace {

// The customer last saved through the form on this thread (the history key puts it back).
thread_local abc::FieldHistory<ARCUST_Rec> History;


// Fields whose last saved value the history key puts back.
constexpr const char* kHistoryFields[] = {"?ARC:CustomerID",
                                          "?ARC:ExternalID",
                                          "?ARC:CustomerName",
                                          "?ARC:Address",
                                          "?ARC:Address2",
                                          "?ARC:City",
                                          "?ARC:State",
                                          "?ARC:Zip",
                                          "?ARC:Phone",
                                          "?ARC:Extension",
                                          "?ARC:Fax",
                                          "?ARC:WebSite",
                                          "?ARC:Contact",
                                          "?ARC:Email",
                                          "?ARC:EmailStatement",
                                          "?ARC:Active",
                                          "?ARC:CreditHold",
                                          "?ARC:PrintStatements",
                                          "?ARC:MailingList",
                                          "?ARC:NonTaxPermit",
                                          "?ARC:NonTaxPermitExpires",
                                          "?ARC:Type",
                                          "?ARC:TaxCode",
                                          "?ARC:TaxRate",
                                          "?ARC:FinanceCharge",
                                          "?ARC:CurrentFinanceCharge",
                                          "?ARC:CreditLimit",
                                          "?ARC:DateLastPayment",
                                          "?ARC:AmountLastPayment",
                                          "?ARC:CurrentBalance",
                                          "?ARC:PriceLevel",
                                          "?ARC:IncomeAccount",
                                          "?ARC:ARAccount",
                                          "?ARC:SalesRep",
                                          "?ARC:DueTerms",
                                          "?ARC:DueDays",
                                          "?ARC:DueType",
                                          "?ARC:DiscountTerms",
                                          "?ARC:DiscountDays",
                                          "?ARC:DiscountType",
                                          "?ARC:DiscountRate",
                                          "?ARC:UD1",
                                          "?ARC:UD2",
                                          "?ARC:UD3",
                                          "?ARC:UD4",
                                          "?ARC:UD5",
                                          "?ARC:UD6",
                                          "?ARC:UD7",
                                          "?ARC:UD8",
                                          "?ARC:UD9",
                                          "?ARC:UD10",
                                          "?ARC:UD11",
                                          "?ARC:UD12",
                                          "?ARC:UD13",
                                          "?ARC:UD14",
                                          "?ARC:UD15"};

// Text fields whose earlier entries are offered again.
constexpr const char* kAutoEntryFields[] = {
    "?ARC:ARAccount",    "?ARC:Address",       "?ARC:Address2",      "?ARC:City",         "?ARC:Contact",
    "?ARC:CustomerName", "?ARC:DiscountTerms", "?ARC:DueTerms",      "?ARC:Email",        "?ARC:Extension",
    "?ARC:ExternalID",   "?ARC:Fax",           "?ARC:IncomeAccount", "?ARC:NonTaxPermit", "?ARC:Phone",
    "?ARC:SalesRep",     "?ARC:State",         "?ARC:TaxCode"};

// Text fields with a stored capitalisation choice, by their label.
constexpr const char* kCaseFields[] = {"ARC:CustomerName", "ARC:Address",  "ARC:Address2",     "ARC:City",
                                       "ARC:Contact",      "ARC:DueTerms", "ARC:DiscountTerms"};

}  // namespace

// Pairs each control name with the label its choice is stored under: "ARC:City" gives "?ARC:City"
// and "ARC:City". The user-defined fields follow, numbered from 1 to kUserFields, so raising that
// constant extends this list too.
std::vector<CaseChoices::Field> caseFields() {
  std::vector<CaseChoices::Field> out;
  for (const char* label : kCaseFields) out.push_back({"?" + std::string(label), label});
  for (int i = 1; i <= kUserFields; ++i) out.push_back({"?ARC:UD" + std::to_string(i), "ARC:UD" + std::to_string(i)});
  return out;
}

namespace {

// Tables the form opens through their relation managers and file managers.
std::vector<db::File> formTables() {
  // The tables behind the nine list views and the four companion files of SetUp are all named
  // here. A new list or companion needs its table added as well.
  return {ARCUST,   APVENDOR, ARINV,   db::File(ARI1), ARLIMITS, ARTCODE, CMMASTER, GLMASTER,
          IMAGES,   ORHEADER, ORQHEAD, SYSTEMS,        SYSTEMS2, USERDEF, USERLOG,  PREMP,
          ARZIPTAX, ARINVREC, CONTACT, NOTES,          ARSHIPTO, ARRCPT,  PHONE,    USERFILE};
}
}  // namespace

// ---- opening ----------------------------------------------------------------------------------

CustomerForm::CustomerForm()
    : PhoneView(PHONE),
      ContactView(CONTACT),
      NoteView(NOTES),
      InvoiceView(db::File(ARI1)),
      ReceiptView(ARRCPT),
      OrderView(ORHEADER),
      QuoteView(ORQHEAD),
      ShipToView(ARSHIPTO),
      AttachView(IMAGES) {
  // The list views are constructed before this body runs, so they already exist when the window is
  // built.
  BuildWindow();
}

CustomerForm::~CustomerForm() = default;

Long CustomerForm::Run() { return ThisWindow.Run(); }

// Keeps a reference to the owning form, through which the later steps reach its lists, wizard and
// labels. Everything declared here holds for any request; what depends on the request waits for
// SetUp and Opened.
CustomerForm::ThisWindowClass::ThisWindowClass(CustomerForm& f) : ProcedureWindow(f.W, "UpdateARCust"), p(f) {
  relates(formTables());
  helpTopic(kFormHelpTopic);
  // Starts from the fixed names and adds the names of the user-defined values and of their labels,
  // which are made by number and so cannot stand in the constant table.
  std::vector<std::string> remembered(std::begin(kAutoEntryFields), std::end(kAutoEntryFields));
  for (int n = 1; n <= kUserFields; ++n) remembered.push_back(userValue(n));
  remembered.push_back("?ARC:WebSite");
  remembered.push_back("?ARC:Zip");
  for (int n = 1; n <= kUserFields; ++n) remembered.push_back(userDefLabel(n));
  autoEntry(remembered);
  spellWindow(22);
  fieldNavigation({"?OK"});
  f.RegisterHandlers();
}

// Prepares the record and the lists before the window is shown. Benign lets the opening go on;
// Notify ends it early, after a delete has been carried out or when the record could not be
// prepared.
Level CustomerForm::ThisWindowClass::SetUp() {
  Window& w = p.W;

  // Names the list expressions use.
  PUSHBIND();
  // Remembers that a bind level was pushed, so that Kill pops it. It is set at once because SetUp
  // can still return early below.
  p.Bound = true;
  BIND("OpenAmount", p.OpenAmount);
  BIND("LocalContactName", p.LocalContactName);
  BIND("TagStr", p.TagStr);
  BIND("NOTE:Date", NOTE.Date);
  BIND("UnreconciledAmount", p.UnreconciledAmount);

  AddHistoryFile(ARC, History);
  // The names are registered after AddHistoryFile, which ties them to the ARC buffer and its saved
  // copy.
  for (const char* id : kHistoryFields) AddHistoryField(id);
  AddUpdateFile(relate(ARCUST));
  // The labels, the contact kept in step, the change note and the activity line are saved
  // with the customer or not at all.
  for (const db::File* f : {&NOTES, &USERDEF, &CMMASTER, &USERLOG}) AddCompanionFile(*f);
  CancelControl = w.feq("?Cancel");
  // After a save, insert and change go back to the caller instead of staying open for another
  // record.
  InsertAction = abc::InsertMode::Caller;
  ChangeAction = abc::ChangeMode::Caller;
  // The customer list has checked and confirmed the delete before it calls the form.
  DeleteAction = abc::DeleteMode::Auto;
  // A view has nothing to save, so no OK control is named for it.
  if (Request != ViewRecord) OKControl = w.feq("?OK");
  // The update file, companions and actions above must be set before this call, which relies on
  // them. With DeleteAction at Auto a delete is done in here, without the window being shown.
  if (PrimeUpdate() != Level::Benign) {
    // Only a delete that went through may touch the customer names; after a failed one the
    // customer still exists and its name has to stay.
    if (Request == DeleteRecord && Response == RequestCompleted) p.KeepCustomerNamesInStep(true);
    return Level::Notify;
  }

  p.SetUpLists();
  // Moves the window to the shared start position and keeps its own width and height.
  w.at(STARTX, STARTY, w.width(), w.height());
  // Comes after SetUpLists, so that the lists are set up when they are handed over.
  p.OwnLists();
  return Level::Benign;
}

// Finishes the controls once the window exists. The order matters: rights come first, then the
// limits of the request, then labels and captions, and last the figures and tab marks that depend
// on the loaded customer.
void CustomerForm::ThisWindowClass::Opened() {
  Window& w = p.W;
  // Alerting the key makes a right click in an entry field arrive as an event that the form can
  // handle itself.
  for (Control* c : w.controls()) {
    if (c->is(CtlKind::Entry)) c->alert(KEY::MouseRight);
  }
  for (const char* id : {"?ARC:NonTaxPermitExpires", "?ARC:TaxCode", "?ARC:IncomeAccount", "?ARC:ARAccount"}) {
    w[id].alert(KEY::F2);
  }
  w["?CopyFrom"].alert(KEY::Enter);
  w.alert(KEY::Insert);

  p.Attachments.Opened(w);

  p.ApplyUserRights();
  // Assigned before Opened, so the callback is in place for any move made while the wizard opens.
  p.Wizard.moved = [this] { p.AcceptDroppedFiles(); };
  p.Wizard.Opened(w, *this);
  // Other records, such as ship-to rows, carry the customer number, so changing it here would cut
  // them off from their customer.
  if (Request == ChangeRecord) w["?ARC:CustomerID"].disable();
  if (Request == ViewRecord) {
    // Without this a view could still add, change or delete the customer's related records through
    // the lists. It runs after ApplyUserRights, so it holds whatever the user's rights allow.
    for (const char* id : {"?Insert:1", "?Change:1", "?Delete:1", "?Insert:2", "?Change:2", "?Delete:2", "?Insert:3",
                           "?Change:3", "?Delete:3", "?Insert:8", "?Change:8", "?Delete:8", "?Change:9",
                           "?InsertAttachment", "?DeleteAttachment", "?CopyFrom"}) {
      w[id].disable();
    }
  }
  // Reading has to come before showing, which puts the labels just read on the window.
  p.ReadLabels();
  p.ShowLabels();
  // The argument is the condition for hiding: copying from another customer is offered for an
  // insert and hidden for the other requests.
  w["?CopyFrom"].hide(Request != InsertRecord);
  p.Case.Apply(w);
  if (Request == ChangeRecord) {
    // Taken before the user can type, while ARC still holds the values as opened. HaveOpenCopy
    // tells later steps that there is a copy to compare with.
    p.OpenCopy = takeCustomerChangeCopy(ARC);
    p.HaveOpenCopy = true;
  }
  p.SetSalesOrderCaption();
  p.SetOpeningTabMarks();
  p.ComputeTotalCurrentlyOpen();
  // This tag queue lives outside the form, so it is emptied here and again in Kill; otherwise tags
  // set for one customer would show up for the next.
  TAGQUE2.FREE();
}

void CustomerForm::ThisWindowClass::Ask() {
  std::string title;
  switch (Request) {
    case ViewRecord:
      title = "Viewing a Customer";
      break;
    case InsertRecord:
      title = "Adding a Customer";
      break;
    case ChangeRecord:
      title = "Changing a Customer";
      break;
    default:
      break;
  }
  // A change to a customer named Acme reads "Changing a Customer  (Acme)", and an insert reads
  // "Adding a Customer  (New)" because there is no name yet. A view gets no suffix.
  if (Request == InsertRecord) {
    title += "  (New)";
  } else if (Request == ChangeRecord || Request == DeleteRecord) {
    title += "  (" + ARC.CustomerName.clip() + ")";
  }
  // Must be set before the base Ask, which runs the window until it is closed.
  ActionMessage = title;
  ProcedureWindow::Ask();
}

// Undoes the opening in reverse: the wizard and tags are released first, then the base closes the
// window and tables, and the bind level goes last.
Level CustomerForm::ThisWindowClass::Kill() {
  p.Wizard.Closing();
  TAGQUE2.FREE();
  const Level rv = ProcedureWindow::Kill();
  // When the base does not report Benign, the bind level is left alone and Bound stays true.
  if (rv != Level::Benign) return rv;
  // Pushes and pops must balance, or the caller's bound names would be lost. Clearing the flag
  // keeps a repeated Kill from popping twice.
  if (p.Bound) {
    POPBIND();
    p.Bound = false;
  }
  return rv;
}

// Fills a new customer with starting values, which the user can then overwrite on the form.
void CustomerForm::ThisWindowClass::PrimeFields() {
  // Loads the company record into SYS; the assignments below would otherwise copy whatever that
  // buffer held before.
  readCompany();
  ARC.Type = "O";
  // The company's default terms and rates.
  ARC.DueTerms = SYS.DefaultDueTerms;
  ARC.DueType = SYS.DefaultDueType;
  ARC.DueDays = SYS.DefaultDueDays;
  ARC.DiscountTerms = SYS.DefaultDiscountTerms;
  ARC.DiscountType = SYS.DefaultDiscountType;
  ARC.DiscountDays = SYS.DefaultDiscountDays;
  ARC.DiscountRate = SYS.DefaultDiscountRate;
  ARC.FinanceCharge = SYS.DefaultFinanceCharge;
  ARC.TaxRate = SYS.SalesTaxRate;
  ARC.PriceLevel = 1;
  ARC.Active = 1;
  ARC.PrintStatements = 1;
  ARC.MailingList = 1;
  // Runs last, so the base step finds the defaults already in the record.
  ProcedureWindow::PrimeFields();
}

// Maps the numbers used by look-ups and lists to the procedures they open. A number must mean the
// same here as where it is registered, so renumbering has to be done in both places.
void CustomerForm::ThisWindowClass::CallProcedure(int number, Long) {
  switch (number) {
    case 1:
      openProcedure("BROWSETAXCODES");
      break;
    // Two look-ups share the account list but keep separate numbers.
    case 2:
    case 3:
      openProcedure("BROWSEGLMASTER");
      break;
    case 4:
      UPDATECONTACT();
      break;
    case 5:
      UPDATENOTES();
      break;
    case 6:
      // The ship-to form takes no arguments and learns its owner from globals. ReportFilter has to
      // be "AR" for a new row to get ARC.CustomerID; with "AP" it would be given a vendor instead.
      openProcedure("UpdateARShipTo");
      break;
    case 7:
      UPDATEIMAGES();
      break;
    case 8:
      UPDATEPHONE();
      break;
    // Numbers not listed above go to the base class.
    default:
      ProcedureWindow::CallProcedure(number, 0);
      break;
  }
}

}  // namespace custform

void UpdateARCust() {
  custform::CustomerForm form;
  // Stored after Run returns, so it replaces any response left by forms opened from this one, such
  // as the ship-to form. The caller reads the outcome from here.
  GLOBALRESPONSE = form.Run();
}


}  // namespace crv::ar

