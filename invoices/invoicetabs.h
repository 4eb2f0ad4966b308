#pragma once
// The tabs an unposted invoice's forms share (the trade invoice and the billing): the
// invoice's unposted commissions, its attachments and its additional notes with their tags.
// Each hangs its rows on ARIB:InvoiceID; the owner kind of attachments and notes is "ARInvB"
// (the posting run turns it into "ARInv"). The form places the controls inside its own tabs
// and hands the buttons, drops and clicks over:
//
//   InvoiceTabs Tabs;
//   w.within(tab4, [&] { Tabs.BuildCommissions(w, 8, 120); });    // and BuildAttachments, BuildNotes
//   Tabs.SetUp(ThisWindow, request, {11, 12, 13});     // in SetUp, after the record is primed
//   Tabs.Opened(w);                                     // as the window opens
//   if (Tabs.TakeAccepted(w, feq)) …                    // the tabs' buttons
//   Tabs.Marks(w, "?Tab:4", "?Tab:5", "?Tab:6");       // bold captions of tabs holding rows
//   Tabs.Closing();                                     // as the window closes
#include <string>
#include <string_view>
#include <vector>

#include "frame/attachmentstab.h"
#include "frame/browselist.h"
#include "platform/abc/browse.h"
#include "platform/abc/locators.h"
#include "platform/db/view.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"

namespace crv::abc {
class WindowManager;
}
namespace crv::ar {
class ProcedureWindow;
}
namespace crv::ui {
class Window;
}

namespace crv::ar {

// The owner kind of an unposted invoice's attachments and notes.
inline constexpr std::string_view kInvoiceOwnerKind = "ARInvB";

// "(12) Pat Lee", or "(12) Not Found" for an employee no longer on file.
std::string commissionEmployeeText(Long employee);

// The sum of the unposted commissions of an invoice.
Decimal unpostedCommissionTotal(Long invoice);

// After the lines changed the subtotal: a commissionable amount that followed the old subtotal
// follows the new one and, once the clerk agrees, the unposted commissions are worked out again
// from it. True when commission rows were rewritten; each rewrite is added to `rewritten` when
// given (so that a form given up can put the rows back).
struct CommissionRewrite {
  Long id = 0;
  Decimal oldBase, oldAmount, newBase, newAmount;
};
bool followSubtotal(const Decimal& oldSubtotal, const Decimal& newSubtotal,
                    std::vector<CommissionRewrite>* rewritten = nullptr);

// The caption of an attachment when the company's captions name the record.
std::string invoiceAttachmentCaption();

class InvoiceTabs {
 public:
  InvoiceTabs();

  // The procedures the lists open (the form's Run numbers).
  struct Procedures {
    int commission = 0;  // UpdateARInvC
    int attachment = 0;  // UPDATEIMAGES
    int note = 0;        // UPDATENOTES
  };

  // ---- layout, inside the form's own tab (positions from the tab's top left corner)
  void BuildCommissions(ui::Window& w, int x, int y);
  void BuildAttachments(ui::Window& w, int x, int y, int height);
  void BuildNotes(ui::Window& w, int x, int y, int width);
  bool HasCommissions() const { return commissions_; }

  // ---- in SetUp, once the record is primed or read
  void SetUp(ProcedureWindow& window, Long request, Procedures numbers);
  // As the window opens: the preview's room, the commission group's state, tags cleared.
  void Opened(ui::Window& w);
  void Closing();

  // The tabs' buttons; true when the control was theirs.
  bool TakeAccepted(ui::Window& w, int feq);
  // Files dropped on the attachments tab (the form says whether that tab is on view).
  void Dropped(ui::Window& w, const std::vector<std::string>& files);
  // Enables the send-to button while the notes list shows a note.
  void AfterEvent(ui::Window& w);

  // Bold captions for the tabs that hold something (a blank id: the form has no such tab).
  void Marks(ui::Window& w, std::string_view commissionTab, std::string_view attachmentsTab,
             std::string_view notesTab) const;
  void Refresh();
  // The subtotal moved: the commissionable amount and the commissions follow (followSubtotal).
  void FollowSubtotal(const Decimal& oldSubtotal, const Decimal& newSubtotal);
  // The invoice was saved: its commissions stay as they are now.
  void Saved() { rewritten_.clear(); }
  // The form was given up: commissions the subtotal rewrote go back to what they were (a row
  // changed since by hand is left as it is).
  void UndoRewrites();

  Dec<15, 2> TotalCommissions;
  Str<1> TagStr;
  // The notes of the invoice on the list, by NOTE:EntityID.
  Str<20> NoteOwner;

 private:
  void tagHighlighted(ui::Window& w);
  void tagAll();
  void sendNotes(ui::Window& w);

  struct CommissionBrowse : abc::BrowseClass {
    InvoiceTabs& p;
    explicit CommissionBrowse(InvoiceTabs& t) : p(t) {}
    abc::Level Ask(Long request) override;
    void ResetFromView() override;
    void TakePageLoaded() override;
  };
  struct AttachBrowse : abc::BrowseClass {
    InvoiceTabs& p;
    explicit AttachBrowse(InvoiceTabs& t) : p(t) {}
    void ResetQueue(abc::ResetMode mode) override;
    abc::Level TakeNewSelection() override;
    void TakePageLoaded() override;
  };
  struct NoteBrowse : abc::BrowseClass {
    InvoiceTabs& p;
    explicit NoteBrowse(InvoiceTabs& t) : p(t) {}
    abc::Level TakeEvent() override;
    abc::Level Ask(Long request) override;
    void ResetQueue(abc::ResetMode mode) override;
    void TakePageLoaded() override;
  };

  BrowseList CommissionList;
  BrowseList AttachList;
  BrowseList NoteList;
  db::View CommissionView;
  db::View AttachView;
  db::View NoteView;
  abc::EntryLocatorClass AttachLocator;
  AttachmentsTab Attachments{{std::string(kInvoiceOwnerKind), "invoice"}, "?AttachmentImage"};
  CommissionBrowse BRWC{*this};
  AttachBrowse BRWA{*this};
  NoteBrowse BRWN{*this};
  abc::WindowManager* window_ = nullptr;
  ui::Window* w_ = nullptr;
  bool viewing_ = false;
  bool commissions_ = false;
  bool attachments_ = false;
  bool notes_ = false;
  bool sentAll_ = false;
  bool setUp_ = false;
  std::vector<CommissionRewrite> rewritten_;
};

}  // namespace crv::ar
