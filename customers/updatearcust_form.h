#pragma once
// The customer form's parts, shared by its source files (not for other procedures): the
// window, the nine record lists and the ThisWindow that drives them.
#include <array>
#include <string>
#include <vector>

#include "customers/updatearcust_changelog.h"
#include "frame/attachmentstab.h"
#include "frame/notetags.h"
#include "frame/browselist.h"
#include "frame/entrywizard.h"
#include "frame/formhelpers.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arshipto.h"
#include "platform/suite/crvdata/cm/contact.h"
#include "platform/suite/crvdata/cm/phone.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"
#include "platform/suite/crvdata/sys/userdef.h"

namespace crv::ar::custform {

using abc::Level;

// Worked out from the record buffers as a row of a list loads (updatearcust_lists.cpp).
// What is still open on the invoice in the ARI1 buffer, less retention neither billed nor
// reconciled.
Decimal openAmountOf();
// What of the receipt in the ARR buffer is not applied to an invoice nor refunded (nothing
// for a miscellaneous receipt).
Decimal unappliedOf();
// The contact in the CON buffer as "First M. Last".
std::string contactName();

// The main sheet's tabs, in wizard-step order.
inline constexpr int kSteps = 7;
enum Tab { TabGeneral = 1, TabMisc, TabTerms, TabNotes, TabHistory, TabShipTo, TabAttachments };
// The History tab's sub-tabs.
enum HistoryTab { HistOpen = 1, HistAll, HistReceipts, HistOrders, HistQuotes };
// The form's help topic; "&Help" opens the section of the tab on view instead when it has one.
inline constexpr const char* kFormHelpTopic = "html/AR_Customers.htm#ar_insert_or_change_a_customer_";

// The fifteen user-defined rows.
inline constexpr int kUserFields = 15;

// ---- shared by the form's source files
inline abc::FileManager& access(const db::File& f) { return crv::Access::get(f); }
inline abc::RelationManager& relate(const db::File& f) { return crv::Relate::get(f); }
// The company's settings row into the SYS buffer (cleared when there is none); false when
// there is none or it could not be read, which the user is told (updatearcust_settings.cpp).
bool readCompany();
// The label control of user field `n`, its read-only text, and the customer's value.
inline std::string userDefLabel(int n) { return "?USD:U" + std::to_string(n); }
inline std::string userDefText(int n) { return "?USD:U" + std::to_string(n) + ":Text"; }
inline std::string userValue(int n) { return "?ARC:UD" + std::to_string(n); }
// U<n> of a USERDEF row (the USD buffer unless another is given).
Str<40>* userDefField(int n, USERDEF_Rec& row = USD);

class CustomerForm;

// The main sheet's tab captions, in step order.
std::vector<std::string_view> tabCaptions();

// The fields whose case the user chooses: seven of the customer and the fifteen user fields.
std::vector<CaseChoices::Field> caseFields();

// A list of the form, striped (odd rows keep the default background, even rows the button
// face); after a row was added, changed or deleted the whole window is refreshed (the tab
// marks).
struct FormBrowse : abc::BrowseClass {
  explicit FormBrowse(BrowseList& l) : list(l) {}
  BrowseList& list;
  Level Ask(Long request) override {
    const Level rv = abc::BrowseClass::Ask(request);
    Owner().Reset(false);
    return rv;
  }
  void TakePageLoaded() override {
    abc::BrowseClass::TakePageLoaded();
    list.stripe();
  }
};

class CustomerForm {
 public:
  CustomerForm();
  ~CustomerForm();
  CustomerForm(const CustomerForm&) = delete;
  CustomerForm& operator=(const CustomerForm&) = delete;

  Long Run();

  // ---- local data (declared before the window, so the window goes first)
  std::array<Str<40>, kUserFields> Labels;  // USD:U1 … USD:U15 as edited on the form
  std::array<Str<40>, kUserFields> LabelsAtOpen;
  EntryWizard Wizard{"ARCustomerEntryWizard", tabCaptions()};
  Byte EditPrompts = 0;
  CustomerChangeCopy OpenCopy;
  bool HaveOpenCopy = false;

  // Totals.
  Dec<15, 2> TotAmount, TotReconciled, TotRetReconciled, TotRetBilled, TotRetention, TotDiscount;
  Dec<15, 2> OpenTotal;
  Dec<15, 2> RcptTotal, RcptUnreconciled;
  Dec<15, 2> TotalCurrentlyOpen;

  // Computed columns, bound for the list expressions.
  Dec<15, 2> OpenAmount;
  Str<50> LocalContactName;
  Str<1> TagStr;
  Dec<15, 2> UnreconciledAmount;

  // The lists, declared once. The computed columns leave their values in the bound names
  // above, as each row loads.
  BrowseList PhoneList{"?Browse:1",
                       {
                           Column(PHO.Type, "Type", 27).withColors(),
                           Column(PHO.Number, "Number", 59).pic("@s14").withColors(),
                           Column(PHO.Extension, "Ext.", 40).withColors(),
                       }};
  BrowseList ContactList{"?Browse:2",
                         {
                             Computed("Name", 70, [this] {
                               LocalContactName = contactName();
                               return Value(LocalContactName.clip());
                             }).pic("@s50").withColors(),
                             Column(CON.Phone, "Phone", 56).pic("@s14").withColors(),
                         }};
  BrowseList NoteList{"?Browse:3",
                      {
                          Computed("", 12, [] { return Value(""); })
                              .withIcon([this] {
                                TagStr = noteTagged(NOTE.RecordID) ? "*" : "";
                                return std::string(TagStr.blank() ? "Checkoff.ico" : "Checkon.ico");
                              })
                              .withColors(),
                          Computed("", 12, [] { return Value(""); })
                              .withIcon([] { return std::string(NOTE.RemindType ? "bell_16.ico" : "checkoff.ico"); })
                              .withColors(),
                          Column(NOTE.Date, "Date", 40).right().pic("@d1b").withColors(),
                          Column(NOTE.Heading, "Subject", 86).pic("@s20").withColors(),
                          Column(NOTE.Note, "Note", 1020).pic("@s255").withColors(),
                      }};
  // ARI1 is a second buffer of the invoices: its columns name themselves.
  BrowseList InvoiceList{
      "?Browse:4",
      {
          Computed("", 10, [] { return Value(""); })
              .withIcon([] { return std::string(ARI1.Voided ? "void.ico" : "checkoff.ico"); })
              .withColors(),
          Column(ARI1.InvoiceNo, "Invoice No.", 54).pic("@s15").withColors().named("ARI1:InvoiceNo"),
          Column(ARI1.InvoiceDate, "Inv. Date", 38).pic("@d1b").withColors().named("ARI1:InvoiceDate"),
          Column(ARI1.DueDate, "Due Date", 38).pic("@d1b").withColors().named("ARI1:DueDate"),
          Column(ARI1.JobID, "Job ID", 53).pic("@s10").withColors().named("ARI1:JobID"),
          Column(ARI1.Amount, "Orig. Amt.", 50).right().pic("@n-13.2b").withColors().named("ARI1:Amount"),
          Column(ARI1.Retention, "Orig. Ret.", 50).right().pic("@n-13.2b").withColors().named("ARI1:Retention"),
          Column(ARI1.AmountReconciled, "Amt. Paid", 50)
              .right()
              .pic("@n-13.2b")
              .withColors()
              .named("ARI1:AmountReconciled"),
          Computed("Open Amount", 50,
                   [this] {
                     OpenAmount = openAmountOf();
                     return Value(OpenAmount.value());
                   })
              .right()
              .pic("@n-13.2b")
              .withColors(),
          Column(ARI1.Description, "Description", 120).pic("@s30").withColors().named("ARI1:Description"),
      }};
  BrowseList ReceiptList{"?Browse:5",
                         {
                             Computed("", 10, [] { return Value(""); })
                                 .withIcon([] { return std::string(ARR.VoidID ? "void.ico" : "checkoff.ico"); })
                                 .withColors(),
                             Column(ARR.ReceiptNumber, "Rcpt. Number", 52).right().pic("@n_13").withColors(),
                             Column(ARR.ReceiptDate, "Date", 47).pic("@d1b").withColors(),
                             Column(ARR.Amount, "Amount", 74).right().pic("@n-15.2").withColors(),
                             Column(ARR.CheckNumber, "Check Number", 75).pic("@s15").withColors(),
                             Column(ARR.DepositRef, "Deposit Ref.", 55).pic("@s8").withColors(),
                             Computed("Unreconciled Amount", 60,
                                      [this] {
                                        UnreconciledAmount = ARR.MiscReceipt ? Decimal(0) : unappliedOf();
                                        return Value(UnreconciledAmount.value());
                                      })
                                 .right()
                                 .pic("@n-15.2")
                                 .withColors(),
                         }};
  BrowseList OrderList{"?Browse:6",
                       {
                           Column(ORH.OrderNumber, "Order Number", 80).withColors(),
                           Column(ORH.OrderDate, "Order Date", 40).pic("@d1b").withColors(),
                           Column(ORH.Description, "Description", 236).pic("@s60").withColors(),
                           Column(ORH.Amount, "Amount", 88).right().pic("@n-15.2").withColors(),
                       }};
  BrowseList QuoteList{"?Browse:7",
                       {
                           Column(ORQH.QuoteNumber, "Quote Number", 80).withColors(),
                           Column(ORQH.QuoteDate, "Quote Date", 40).pic("@d1b").withColors(),
                           Column(ORQH.Description, "Description", 236).pic("@s60").withColors(),
                           Column(ORQH.Amount, "Amount", 88).right().pic("@n-15.2").withColors(),
                       }};
  BrowseList ShipToList{"?Browse:8",
                        {
                            Column(ARS.Name, "Name", 100).withColors(),
                            Column(ARS.Address1, "Address", 126).withColors(),
                            Column(ARS.City, "City", 66).withColors(),
                            Column(ARS.State, "ST", 16).withColors(),
                            Column(ARS.Zip, "Zip", 49).withColors(),
                            Column(ARS.TaxCode, "Tax Code", 40).withColors(),
                        }};
  BrowseList AttachList{"?Browse:9",
                        {
                            Column(IMG.Caption, "Caption", 145).pic("@s50").withColors(),
                            Column(IMG.ImageType, "Type", 40).pic("@s10").withColors(),
                        }};
  db::View PhoneView;
  db::View ContactView;
  db::View NoteView;
  db::View InvoiceView;
  db::View ReceiptView;
  db::View OrderView;
  db::View QuoteView;
  db::View ShipToView;
  db::View AttachView;
  AttachmentsTab Attachments{{"ARCust", "customer"}, "?AttachmentImage"};
  abc::EntryLocatorClass AttachLocator;

  ui::Window W{"P22$QUICKWINDOW", "Update the ARCustomer File"};

  abc::CalendarClass Calendar;
  // The text fields' case; a field without a stored choice keeps what is typed.
  CaseChoices Case{caseFields()};

  // ---- the lists (BRW1 … BRW9)
  struct PhoneBrowse : FormBrowse {
    using FormBrowse::FormBrowse;
  } BRW1{PhoneList};
  struct ContactBrowse : FormBrowse {
    using FormBrowse::FormBrowse;
  } BRW2{ContactList};
  struct NoteBrowse : FormBrowse {
    explicit NoteBrowse(CustomerForm& f) : FormBrowse(f.NoteList), p(f) {}
    CustomerForm& p;
    Level TakeEvent() override;
    Level Ask(Long request) override;
  } BRW3{*this};
  struct InvoiceBrowse : FormBrowse {
    explicit InvoiceBrowse(CustomerForm& f) : FormBrowse(f.InvoiceList), p(f) {}
    CustomerForm& p;
    bool ResetSort(bool force) override;
    void ResetFromView() override;
    void TakeRecord() override;
  } BRW4{*this};
  struct ReceiptBrowse : FormBrowse {
    explicit ReceiptBrowse(CustomerForm& f) : FormBrowse(f.ReceiptList), p(f) {}
    CustomerForm& p;
    void ResetFromView() override;
    void TakeRecord() override;
  } BRW5{*this};
  struct OrderBrowse : FormBrowse {
    using FormBrowse::FormBrowse;
  } BRW6{OrderList};
  struct QuoteBrowse : FormBrowse {
    using FormBrowse::FormBrowse;
  } BRW7{QuoteList};
  struct ShipToBrowse : FormBrowse {
    using FormBrowse::FormBrowse;
    Level Ask(Long request) override;
  } BRW8{ShipToList};
  struct AttachBrowse : FormBrowse {
    explicit AttachBrowse(CustomerForm& f) : FormBrowse(f.AttachList), p(f) {}
    CustomerForm& p;
    void ResetQueue(abc::ResetMode mode) override;
    Level TakeNewSelection() override;
  } BRW9{*this};

  struct ThisWindowClass : ProcedureWindow {
    explicit ThisWindowClass(CustomerForm& f);
    CustomerForm& p;
    Level SetUp() override;
    void Opened() override;
    Level Kill() override;
    void Ask() override;
    void PrimeFields() override;
    void CallProcedure(int number, Long request) override;
    Level TakeEvent() override;
    Level TakeAccepted() override;
    Level TakeCompleted() override;
    Level TakeFieldEvent() override;
    Level TakeWindowEvent() override;
    void Reset(bool force) override;
    void Update() override;
    Level SaveCompanions(bool inserted) override;
    // What OK found before the save, for the rows saved with the customer.
    bool ChangedAtOk = false;
    bool FilledAtOk = false;
    bool WriteNote = false;
    CustomerChangeNote Note;
  } ThisWindow{*this};

  // ---- set-up (updatearcust.cpp, the layout in updatearcust_layout.cpp)
  void BuildWindow();
  bool Bound = false;

  // ---- lists (updatearcust_lists.cpp)
  void SetUpLists();
  void OwnLists();
  void ComputeTotalCurrentlyOpen();
  void RecomputeOpenTotal();
  void TagNote();
  void TagAllNotes();
  void UpdateSendIcons();
  void SendList(int list);
  bool SentAll[10] = {};

  // ---- what is read around the customer (updatearcust_settings.cpp)
  void ApplyUserRights();
  void ReadLabels();
  void ShowLabels();
  bool WriteLabels();  // in the customer's save: false takes the save back
  void SetSalesOrderCaption();
  void SetOpeningTabMarks();
  void SetRefreshTabMarks();

  // ---- entry: look-ups, field rules, which control does what (updatearcust_entry.cpp)
  void RegisterHandlers();
  Level LookupTaxCode(bool fromButton);
  Level LookupAccount(int feq, bool fromButton);
  void ZipAccepted();
  void CopyFrom();
  bool ForRequest(Long request) const { return ThisWindow.Request == request; }

  // ---- saving (updatearcust_save.cpp); the companion writes answer false when refused
  bool ArAccountRefused();
  CustomerChangeNote PrepareChangeNote(bool& write);
  bool BringContactInStep();
  bool WriteChangeNote(const CustomerChangeNote& note);
  void WriteActivity(bool added);
  void KeepCustomerNamesInStep(bool deleted);

  // ---- buttons and attachments (updatearcust_buttons.cpp)
  void HistoryTabChanged();
  void ViewHighlighted();
  void SendEmail();
  void PrintStatement();
  void MapAddress();
  void PrintEnvelope();
  void PrintNotes();
  void ToggleEditPrompts();
  void ShowHelp();
  void InsertAttachments(const std::vector<std::string>* dropped);
  void DeleteAttachment();
  void ShowAttachmentPreview();
  void AcceptDroppedFiles();
  int CurrentTab() const;
  int CurrentHistoryTab() const;
};

// The caption of the "Sales Orders" sub-tab for the company's name of a sales order.
std::string salesOrderCaption(std::string_view name);

}  // namespace crv::ar::custform
