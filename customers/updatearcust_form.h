#pragma once
// The customer form's parts, shared by its source files (not for other procedures): the
// window, the nine record lists and the ThisWindow that drives them.
#include <array>
#include <string>
#include <vector>

#include "customers/updatearcust_changelog.h"
#include "frame/browselist.h"
#include "frame/formhelpers.h"
#include "frame/procedurewindow.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ar.h"
#include "platform/suite/crvdata/cm.h"
#include "platform/suite/crvdata/or.h"
#include "platform/suite/crvdata/sys.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::ar::custform {

using abc::Level;
using ui::CellColors;

// ---- rows of the nine lists (each cell carries the row's stripe colours) -------------------

struct ContactRow {
  Str<50> Name;
  Str<20> Phone;
  Long ContactID = 0;
  Long CustomerID = 0;
  CellColors Stripe;
};
struct NoteRow {
  Str<1> Tag;
  Byte RemindType = 0;
  Date NoteDate;
  Str<20> Heading;
  Str<1000> Note;
  Long RecordID = 0;
  Long CustomerID = 0;
  CellColors Stripe;
};
struct InvoiceRow {
  Byte Voided = 0;
  Str<15> InvoiceNo;
  Date InvoiceDate;
  Date DueDate;
  Str<10> JobID;
  Dec<15, 2> Amount;
  Dec<15, 2> Retention;
  Dec<15, 2> AmountReconciled;
  Dec<15, 2> OpenAmount;
  Str<200> Description;
  Byte Posted = 0;
  Dec<15, 2> RetentionBillingsApplied;
  Dec<15, 2> RetentionReconciled;
  Dec<15, 2> DiscountReconciled;
  Long CustomerID = 0;
  Long InvoiceID = 0;
  CellColors Stripe;
};
struct ReceiptRow {
  Long VoidID = 0;
  Long ReceiptNumber = 0;
  Date ReceiptDate;
  Dec<15, 2> Amount;
  Str<15> CheckNumber;
  Str<15> DepositRef;
  Dec<15, 2> Unreconciled;
  Byte MiscReceipt = 0;
  Long CustomerID = 0;
  CellColors Stripe;
};
struct AttachmentRow {
  Str<50> Caption;
  Str<10> ImageType;
  Str<15> Type;
  Long NumericID = 0;
  Long RecordID = 0;
  CellColors Stripe;
};

// The main sheet's tabs, in wizard-step order.
inline constexpr int kSteps = 7;
enum Tab { TabGeneral = 1, TabMisc, TabTerms, TabNotes, TabHistory, TabShipTo, TabAttachments };
// The History tab's sub-tabs.
enum HistoryTab { HistOpen = 1, HistAll, HistReceipts, HistOrders, HistQuotes };

// The fifteen user-defined rows.
inline constexpr int kUserFields = 15;

class CustomerForm;

// The fields whose case the user chooses: seven of the customer and the fifteen user fields.
std::vector<CaseChoices::Field> caseFields();

// A list of the form: after a row was added, changed or deleted the whole window is
// refreshed (the tab marks).
struct FormListBrowse : abc::BrowseClass {
  Level Ask(Long request) override {
    const Level rv = abc::BrowseClass::Ask(request);
    Owner().Reset(false);
    return rv;
  }
};

// The lists with rows of their own: odd rows keep the default background, even rows the
// button face.
template <class Row>
struct FormBrowse : FormListBrowse {
  explicit FormBrowse(Queue<Row>& q) : rows(q) {}
  Queue<Row>& rows;
  void TakePageLoaded() override {
    FormListBrowse::TakePageLoaded();
    for (int i = 1; i <= rows.RECORDS(); ++i) {
      rows.entry(i).Stripe = (i % 2 == 0)
                                 ? CellColors{ui::COLOR::None, ui::COLOR::BtnFace, ui::COLOR::None, ui::COLOR::None}
                                 : CellColors{};
    }
  }
};

// The declared lists (phones, orders, quotes, ship-to addresses), striped the same way.
struct DeclaredFormBrowse : FormListBrowse {
  explicit DeclaredFormBrowse(BrowseList& l) : list(l) {}
  BrowseList& list;
  void TakePageLoaded() override {
    FormListBrowse::TakePageLoaded();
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
  std::array<Str<30>, kSteps + 1> StepTitles;  // 1-based
  Str<30> TabTitle;
  Byte EntryWizard = 0;
  int WizardStep = 1;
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

  Queue<ContactRow> ContactQ;
  Queue<NoteRow> NoteQ;
  Queue<InvoiceRow> InvoiceQ;
  Queue<ReceiptRow> ReceiptQ;
  Queue<AttachmentRow> AttachQ;
  ui::QueueSource<ContactRow> ContactSrc{ContactQ};
  ui::QueueSource<NoteRow> NoteSrc{NoteQ};
  ui::QueueSource<InvoiceRow> InvoiceSrc{InvoiceQ};
  ui::QueueSource<ReceiptRow> ReceiptSrc{ReceiptQ};
  // The lists shown as their tables hold them, declared once.
  BrowseList PhoneList{"?Browse:1",
                       {
                           Column(PHO.Type, "Type", 27).withColors(),
                           Column(PHO.Number, "Number", 59).pic("@s14").withColors(),
                           Column(PHO.Extension, "Ext.", 40).withColors(),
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
  ui::QueueSource<AttachmentRow> AttachSrc{AttachQ};
  db::View PhoneView;
  db::View ContactView;
  db::View NoteView;
  db::View InvoiceView;
  db::View ReceiptView;
  db::View OrderView;
  db::View QuoteView;
  db::View ShipToView;
  db::View AttachView;
  Str<15> AttachType;  // "ARCust", set each time the attachment range applies
  abc::EntryLocatorClass AttachLocator;

  ui::Window W{"P22$QUICKWINDOW", "Update the ARCustomer File"};

  abc::CalendarClass Calendar;
  // The text fields' case; a field without a stored choice keeps what is typed.
  CaseChoices Case{caseFields()};

  // ---- the lists (BRW1 … BRW9)
  struct PhoneBrowse : DeclaredFormBrowse {
    using DeclaredFormBrowse::DeclaredFormBrowse;
  } BRW1{PhoneList};
  struct ContactBrowse : FormBrowse<ContactRow> {
    explicit ContactBrowse(CustomerForm& f) : FormBrowse(f.ContactQ), p(f) {}
    CustomerForm& p;
    void SetQueueRecord() override;
  } BRW2{*this};
  struct NoteBrowse : FormBrowse<NoteRow> {
    explicit NoteBrowse(CustomerForm& f) : FormBrowse(f.NoteQ), p(f) {}
    CustomerForm& p;
    void SetQueueRecord() override;
    Level TakeEvent() override;
    Level Ask(Long request) override;
  } BRW3{*this};
  struct InvoiceBrowse : FormBrowse<InvoiceRow> {
    explicit InvoiceBrowse(CustomerForm& f) : FormBrowse(f.InvoiceQ), p(f) {}
    CustomerForm& p;
    void SetQueueRecord() override;
    bool ResetSort(bool force) override;
    void ResetFromView() override;
    void TakeRecord() override;
  } BRW4{*this};
  struct ReceiptBrowse : FormBrowse<ReceiptRow> {
    explicit ReceiptBrowse(CustomerForm& f) : FormBrowse(f.ReceiptQ), p(f) {}
    CustomerForm& p;
    void SetQueueRecord() override;
    void ResetFromView() override;
    void TakeRecord() override;
  } BRW5{*this};
  struct OrderBrowse : DeclaredFormBrowse {
    using DeclaredFormBrowse::DeclaredFormBrowse;
  } BRW6{OrderList};
  struct QuoteBrowse : DeclaredFormBrowse {
    using DeclaredFormBrowse::DeclaredFormBrowse;
  } BRW7{QuoteList};
  struct ShipToBrowse : DeclaredFormBrowse {
    using DeclaredFormBrowse::DeclaredFormBrowse;
    Level Ask(Long request) override;
  } BRW8{ShipToList};
  struct AttachBrowse : FormBrowse<AttachmentRow> {
    explicit AttachBrowse(CustomerForm& f) : FormBrowse(f.AttachQ), p(f) {}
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
    Level TakeSelected() override;
    Level TakeNewSelection() override;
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

  // ---- set-up (updatearcust.cpp)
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

  // ---- entry (updatearcust.cpp)
  void ApplyUserRights();
  bool TabHidden(int tab) const;
  void ReadLabels();
  void ShowLabels();
  void SetSalesOrderCaption();
  void SetOpeningTabMarks();
  void SetRefreshTabMarks();
  void SetWizard(bool on);
  void WizardNext();
  void WizardBack();
  void WizardMoved();
  void WizardRefused(int step);
  Level LookupTaxCode(bool fromButton);
  Level LookupAccount(int feq, bool fromButton);
  void ZipAccepted();
  void CopyFrom();
  bool ForRequest(Long request) const { return ThisWindow.Request == request; }

  // ---- saving (updatearcust.cpp)
  bool ArAccountRefused();
  CustomerChangeNote PrepareChangeNote(bool& write);
  void WriteLabels();
  void BringContactInStep();
  void WriteChangeNote(const CustomerChangeNote& note);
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

// The file kind an attachment's extension gives ("PDF", "Bitmap", …, "Other").
std::string kindOfExtension(std::string_view extension);
// The preview picture of a kind ("~pdf.gif"); blank for "Bitmap" (the file itself shows).
std::string kindPicture(std::string_view kind);
// The caption of the "Sales Orders" sub-tab for the company's name of a sales order.
std::string salesOrderCaption(std::string_view name);

}  // namespace crv::ar::custform
