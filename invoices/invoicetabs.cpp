/*
 * Runs the commission, attachment and note tabs that an invoice form embeds, with the record in
 * ARIB as the shared owner of their rows. The Build methods note which tabs the form has, SetUp
 * ties their lists to the invoice, and Opened connects the buttons, so they must be called in that
 * order. Later events arrive through TakeAccepted, Dropped and AfterEvent, while the nested browse
 * classes refill the lists and hand owner data to the update procedures. Commission rows rewritten
 * after a subtotal change are remembered in rewritten_ until the form is saved or undone.
 */
#include "invoices/invoicetabs.h"

#include "frame/notetags.h"
#include "frame/procedurewindow.h"

#include <functional>
#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/abc/window.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using abc::Level;
using namespace crv::ui;

namespace {

// Notes hold their owner as text in EntityID, so the invoice number is turned into text before it
// is matched or handed on.
std::string ownerText() { return std::to_string(ARIB.InvoiceID); }

// Walks the invoice's notes on an own buffer (the list keeps its row in NOTE).
db::Read forEachNote(Long invoice, const std::function<bool(const NOTES_Rec&)>& each) {
  const std::string id = std::to_string(invoice);
  return db::forEach(
      &NOTES_Rec::KEYENTITYID,
      [&](NOTES_Rec& k) {
        // Both parts of the owner are needed: a record of another kind can bear the same number,
        // and its notes must not be taken for this invoice's.
        k.FileName = std::string(kInvoiceOwnerKind);
        k.EntityID = id;
      },
      [&](const NOTES_Rec& n) { return n.FileName.clip() == kInvoiceOwnerKind && n.EntityID.clip() == id; }, each);
}

bool anyNote(Long invoice) {
  // Answering false at the first note ends the walk, so one row is enough to decide and the rest
  // are not read.
  const db::Read r = forEachNote(invoice, [](const NOTES_Rec&) { return false; });
  if (r.failed()) MESSAGE(r.error + " Reading Notes");
  return static_cast<bool>(r);
}

// Walks the invoice's commissions on an own buffer.
db::Read forEachCommission(Long invoice, const std::function<bool(const ARINVC_Rec&)>& each) {
  // The commission list keeps its own row in ARIC, which a walk on that buffer would overwrite.
  // Posted rows are included, so each caller tests InvoicePosted itself.
  return db::forEach(
      &ARINVC_Rec::KEYINVOICEID, [invoice](ARINVC_Rec& k) { k.InvoiceID = invoice; },
      [invoice](const ARINVC_Rec& c) { return c.InvoiceID == invoice; }, each);
}

}  // namespace

std::string commissionEmployeeText(Long employee) {
  // Reads into a local record, so the employee in the shared PREMP buffer stays as it is. A failed
  // read shows its message and then gives "Not Found" as well.
  PREMP_Rec e;
  const db::Read r = db::find(e, &PREMP_Rec::KEYEMPLOYEEID, [employee](PREMP_Rec& k) { k.EmployeeID = employee; });
  if (r.failed()) MESSAGE(r.error + " Reading PREmp");
  return '(' + std::to_string(employee) + ") " + (r ? e.FullName.clip() : std::string("Not Found"));
}

// Adds the amounts from the file and not from the list. With rows of 50.00 unposted, 30.00 posted
// and 20.00 unposted the answer is 70.00; with no rows it is 0. After a failed read the message is
// shown and the sum reached so far is returned.
Decimal unpostedCommissionTotal(Long invoice) {
  Decimal total(0);
  const db::Read r = forEachCommission(invoice, [&](const ARINVC_Rec& c) {
    if (c.InvoicePosted == 0) total += Decimal(c.CommissionAmount);
    return true;
  });
  if (r.failed()) MESSAGE(r.error + " Reading ARInvC");
  return total;
}

// The commissionable amount counts as following the subtotal only while it equals the old one:
// with 1000.00 in both, a new subtotal of 1200.00 moves it to 1200.00, but an amount the clerk set
// to 800.00 is left alone. The amount in ARIB moves before the question, so answering No keeps the
// new amount and leaves the commission rows as they were. False therefore does not mean that
// nothing changed.
bool followSubtotal(const Decimal& oldSubtotal, const Decimal& newSubtotal, std::vector<CommissionRewrite>* rewritten) {
  if (oldSubtotal != Decimal(ARIB.CommissionableAmount) || oldSubtotal == newSubtotal) return false;
  ARIB.CommissionableAmount = newSubtotal;
  // The ids are gathered first and the rows updated afterwards, so no row is changed while the
  // walk over the same file is under way. It also lets the question be skipped when there is
  // nothing to adjust.
  std::vector<Long> unposted;
  const db::Read walked = forEachCommission(ARIB.InvoiceID, [&](const ARINVC_Rec& c) {
    if (c.InvoicePosted != 1) unposted.push_back(c.CommissionID);
    return true;
  });
  if (walked.failed()) {
    MESSAGE(walked.error + " Reading ARInvC");
    return false;
  }
  if (unposted.empty()) return false;
  if (MESSAGE("The commissionable amount has been changed, |do you wish for the system to automatically |adjust "
              "commission amounts?",
              "Confirm Commission Adjustment", ICON::Question, "&Yes|&No") != 1)
    return false;
  for (Long id : unposted) {
    CommissionRewrite r{id, Decimal(0), Decimal(0), Decimal(0), Decimal(0)};
    // Each row is read again by its id, so the old values kept for an undo are those on file at
    // this moment, not those seen during the walk.
    const db::Read put = db::update(&ARINVC_Rec::KEYCOMMISSIONID, [id](ARINVC_Rec& k) { k.CommissionID = id; },
                                    [&](ARINVC_Rec& c) {
                                      r.oldBase = Decimal(c.Commissionable);
                                      r.oldAmount = Decimal(c.CommissionAmount);
                                      c.Commissionable = Decimal(ARIB.CommissionableAmount);
                                      // Percent of the base, rounded to cents: 1234.56 at 2.5
                                      // percent is 30.864 and is stored as 30.86.
                                      c.CommissionAmount = (Decimal(c.Commissionable) * Decimal(c.CommissionPercent) /
                                                            Decimal(100))
                                                               .rounded(2);
                                      // Taken back from the fields after the assignment, because
                                      // UndoRewrites compares these values with the stored row to
                                      // see whether somebody changed it since.
                                      r.newBase = Decimal(c.Commissionable);
                                      r.newAmount = Decimal(c.CommissionAmount);
                                      return true;
                                    });
    // A row that could not be written is reported and the loop goes on with the others. It is not
    // added to the list, so an undo will not touch it.
    if (put.failed()) MESSAGE(put.error + " Saving ARInvC");
    else if (put && rewritten) rewritten->push_back(r);
  }
  return true;
}

// Uses the customer name in ARC, so the invoice's customer must be the current record there.
// Invoice 1042 of customer 7 gives "Invoice #1042 to Customer (7) Pat Lee"; without an invoice
// number the "#" part drops out. Whatever goes past 50 characters is cut off.
std::string invoiceAttachmentCaption() {
  std::string caption = "Invoice";
  if (!ARIB.InvoiceNo.blank()) caption += " #" + ARIB.InvoiceNo.clip();
  caption += " to Customer (" + std::to_string(ARIB.CustomerID) + ") " + ARC.CustomerName.clip();
  return caption.substr(0, 50);
}

InvoiceTabs::InvoiceTabs()
    : CommissionList("?Browse:Commissions",
                     {
                         Computed("Employee", 99, [] { return Value(commissionEmployeeText(ARIC.EmployeeID)); })
                             .pic("@s50")
                             .withColors(),
                         Column(ARIC.CommissionAmount, "Commission Amt.", 60).right().pic("@n-15.2").withColors(),
                     }),
      AttachList("?Browse:Attachments",
                 {
                     Column(IMG.Caption, "Description", 97).pic("@s50").withColors(),
                     Column(IMG.ImageType, "Type", 40).pic("@s10").withColors(),
                 }),
      NoteList("?Browse:Notes",
               {
                   Computed("", 12, [] { return Value(""); })
                       .withIcon([this] {
                         // The icon is worked out from the tag queue for the row in NOTE, so after
                         // a change to the tags the list must be refilled before the icons agree
                         // with it.
                         TagStr = noteTagged(NOTE.RecordID) ? "*" : "";
                         return std::string(TagStr.blank() ? "~Checkoff.ico" : "~Checkon.ico");
                       })
                       .withColors(),
                   Column(NOTE.Date, "Date", 37).right().pic("@d1").withColors(),
                   Column(NOTE.Heading, "Heading", 80).pic("@s20").withColors(),
                   Column(NOTE.Note, "Note", 1020).pic("@s255").withColors(),
               }),
      CommissionView(ARINVC),
      AttachView(IMAGES),
      NoteView(NOTES) {
  // These fields have no column of their own but travel with the list rows. The tag icon, for one,
  // needs NOTE.RecordID.
  CommissionList.carries(ARIC.InvoicePosted).carries(ARIC.CommissionID).carries(ARIC.InvoiceID);
  NoteList.carries(NOTE.EntityID).carries(NOTE.RecordID).carries(NOTE.FileName);
}

// ---- layout ------------------------------------------------------------------------------------

void InvoiceTabs::BuildCommissions(Window& w, int x, int y) {
  // SetUp, Opened and the later methods look at this flag before they touch the commission list,
  // so the tab must be built before SetUp runs. The other two Build methods set their flags for
  // the same reason.
  commissions_ = true;
  w.check("?ARIB:Commissionable", "Pay Commission on This Invoice", ARIB.Commissionable).at(x, y);
  w.within(w.group("?CommissionGroup").at(x, y + 12, 320, 160), [&] {
    w.prompt("?ARIB:CommissionableAmount:Prompt", "Commissionable Amount").at(x + 4, y + 20);
    w.entry("?ARIB:CommissionableAmount", ARIB.CommissionableAmount, "@n-15.2b").at(x + 90, y + 20, 64, 10).right();
    w.button("?UpdateFromSubtotal", "Update from Subtotal").at(x + 160, y + 19, 80, 12);
    w.list("?Browse:Commissions")
        .at(x + 4, y + 36, 250, 104)
        .imm()
        .from(CommissionList.source())
        .columns(CommissionList.formats());
    w.prompt("?TOTALCOMMISSIONS:Prompt", "Total:").at(x + 140, y + 144);
    w.string("?TOTALCOMMISSIONS", TotalCommissions, "@n-15.2b").at(x + 170, y + 144, 70, 10).right();
    w.button("?InsertCommission", "&Insert").at(x + 262, y + 36, 45, 14);
    w.button("?ChangeCommission", "&Change").at(x + 262, y + 52, 45, 14);
    w.button("?DeleteCommission", "Dele&te").at(x + 262, y + 68, 45, 14);
  });
}

void InvoiceTabs::BuildAttachments(Window& w, int x, int y, int height) {
  attachments_ = true;
  // The 30 units are 12 for the hint above the list, 14 for the buttons and a gap of 4. A height
  // of 160 gives a list of 130, from y + 12 to y + 142, with the buttons from y + 146 to y + 160.
  const int list = height - 30;
  w.string("?AttachHint", "Use the Insert button or Drag files from Explorer").at(x, y);
  w.list("?Browse:Attachments")
      .at(x, y + 12, 150, list)
      .imm()
      .from(AttachList.source())
      .columns(AttachList.formats())
      .tip("Browsing Records");
  // Starts hidden; the attachment list has the preview brought up to date when its selection
  // changes.
  w.image("?AttachmentImage").at(x + 156, y + 12, 164, list).hide();
  w.button("?InsertAttachment", "&Insert").at(x, y + height - 14, 45, 14);
  w.button("?ChangeAttachment", "&Change").at(x + 48, y + height - 14, 45, 14);
  w.button("?DeleteAttachment", "Dele&te").at(x + 96, y + height - 14, 45, 14);
}

void InvoiceTabs::BuildNotes(Window& w, int x, int y, int width) {
  notes_ = true;
  w.within(w.group("?NotesGroup", "Additional Notes").at(x, y, width, 96), [&] {
    w.list("?Browse:Notes")
        .at(x + 4, y + 10, width - 8, 64)
        .imm()
        .from(NoteList.source())
        .columns(NoteList.formats())
        .tip("Browsing Records");
    w.button("?SendNotes", "").at(x + 4, y + 78, 16, 14).icon("sendto.ico").tip("Send List Contents to...");
    w.button("?PrintNotes", "Print").at(x + 22, y + 78, 30, 14);
    w.button("?InsertNote", "&Insert").at(x + 54, y + 78, 34, 14);
    w.button("?ChangeNote", "&Change").at(x + 90, y + 78, 34, 14);
    w.button("?DeleteNote", "Dele&te").at(x + 126, y + 78, 34, 14);
    w.button("?Tag", "Ta&g").at(x + 166, y + 78, 34, 14);
    w.button("?TagAll", "Tag &all").at(x + 202, y + 78, 36, 14);
    w.button("?UntagAll", "&Untag all").at(x + 240, y + 78, 40, 14);
  });
}

// ---- set-up --------------------------------------------------------------------------------------

void InvoiceTabs::SetUp(ProcedureWindow& window, Long request, Procedures numbers) {
  window_ = &window;
  viewing_ = request == ViewRecord;
  // Filled before the note list is given its range below, which is matched against this text.
  NoteOwner = ownerText();
  if (commissions_) {
    BRWC.Init("?Browse:Commissions", CommissionList.source(), CommissionView, window, Relate::get(ARINVC));
    CommissionList.bind(BRWC);
    BRWC.AddSortOrder(ARIC.KEYINVOICEID);
    BRWC.AddRange(ARIC.InvoiceID, ARIB.InvoiceID);
    // The range picks the invoice and the filter leaves out commissions already posted, in line
    // with the total shown under the list.
    BRWC.SetFilter("(ARIC:InvoicePosted=0)");
    BRWC.AskProcedure = numbers.commission;
  }
  if (attachments_) {
    Attachments.SetUpList(AttachList, BRWA, AttachView, window, ARIB.InvoiceID, AttachLocator);
    BRWA.AskProcedure = numbers.attachment;
  }
  if (notes_) {
    BRWN.Init("?Browse:Notes", NoteList.source(), NoteView, window, Relate::get(NOTES));
    NoteList.bind(BRWN);
    BRWN.AddSortOrder(NOTE.KEYENTITYID);
    BRWN.AddRange(NOTE.FileName, std::string(kInvoiceOwnerKind));
    BRWN.AddRange(NOTE.EntityID, NoteOwner);
    BRWN.AskProcedure = numbers.note;
  }
  if (commissions_) window.ownList(BRWC, CommissionList, nullptr, !viewing_);
  if (attachments_) window.ownList(BRWA, AttachList, &AttachLocator, !viewing_);
  if (notes_) window.ownList(BRWN, NoteList, nullptr, !viewing_);
  // From here on Refresh and FollowSubtotal may refill the lists; before it their browse objects
  // have no view or window to work with.
  setUp_ = true;
}

void InvoiceTabs::Opened(Window& w) {
  w_ = &w;
  // The tag queue is shared, so tags left by another form are dropped on opening, and Closing
  // drops this form's own.
  TAGQUE2.FREE();
  if (!viewing_) {
    if (commissions_) {
      BRWC.InsertControl = w.feq("?InsertCommission");
      BRWC.ChangeControl = w.feq("?ChangeCommission");
      BRWC.DeleteControl = w.feq("?DeleteCommission");
    }
    // Only Change is given to the browse. Insert and Delete of attachments come through
    // TakeAccepted, which passes them to the attachments helper.
    if (attachments_) BRWA.ChangeControl = w.feq("?ChangeAttachment");
    if (notes_) {
      BRWN.InsertControl = w.feq("?InsertNote");
      BRWN.ChangeControl = w.feq("?ChangeNote");
      BRWN.DeleteControl = w.feq("?DeleteNote");
    }
  } else {
    // When viewing, the browses get no button numbers and the buttons are greyed. Each name is
    // looked up first because a form may have built only some of the tabs. Tagging, printing and
    // sending stay available, as they leave the invoice's rows unchanged.
    for (const char* id : {"?InsertCommission", "?ChangeCommission", "?DeleteCommission", "?UpdateFromSubtotal",
                           "?InsertAttachment", "?ChangeAttachment", "?DeleteAttachment", "?InsertNote", "?ChangeNote",
                           "?DeleteNote"})
      if (w.find(id)) w[id].disable();
  }
  if (commissions_) w["?CommissionGroup"].disable(ARIB.Commissionable == 0);
  if (attachments_) Attachments.Opened(w);
  if (notes_) {
    // The separator is added only below existing entries, so the menu never starts with a line.
    if (BRWN.Popup.Items() > 0) BRWN.Popup.AddItem("-");
    BRWN.Popup.AddItemMimic("SendTo", "?SendNotes");
  }
}

void InvoiceTabs::Closing() { TAGQUE2.FREE(); }

void InvoiceTabs::FollowSubtotal(const Decimal& oldSubtotal, const Decimal& newSubtotal) {
  // The rewrite comes first in the condition, so it runs even when the form has no commission tab;
  // the tab flags decide only whether a list is refilled.
  if (followSubtotal(oldSubtotal, newSubtotal, &rewritten_) && setUp_ && commissions_)
    BRWC.ResetQueue(abc::ResetMode::Current);
}

// Puts back the commission rows, not ARIB's commissionable amount. For a row taken from 50.00 to
// 60.00 and then to 75.00, the last entry finds 75.00 and restores 60.00, then the first finds
// 60.00 and restores 50.00. In the other direction the first entry would not match 75.00 and the
// row would end at 60.00.
void InvoiceTabs::UndoRewrites() {
  if (rewritten_.empty()) return;
  // The latest first, so a row rewritten twice ends as it was before the first.
  for (auto r = rewritten_.rbegin(); r != rewritten_.rend(); ++r) {
    const db::Read put = db::update(&ARINVC_Rec::KEYCOMMISSIONID, [&](ARINVC_Rec& k) { k.CommissionID = r->id; },
                                    [&](ARINVC_Rec& c) {
                                      // Changed since by someone else: theirs stands.
                                      if (Decimal(c.Commissionable) != r->newBase ||
                                          Decimal(c.CommissionAmount) != r->newAmount)
                                        return false;
                                      c.Commissionable = r->oldBase;
                                      c.CommissionAmount = r->oldAmount;
                                      return true;
                                    });
    // A failure that carries no error code passes without a message.
    if (put.failed() && put.code != 0) MESSAGE(put.error + " Saving ARInvC");
  }
  // Emptied whatever the outcome of the single rows, so a second call does nothing.
  rewritten_.clear();
}

// For use after the record in ARIB has changed. Before SetUp it does nothing, and tabs the form
// did not build are skipped.
void InvoiceTabs::Refresh() {
  if (!setUp_) return;
  NoteOwner = ownerText();
  if (commissions_) BRWC.ResetQueue(abc::ResetMode::Current);
  if (attachments_) BRWA.ResetQueue(abc::ResetMode::Current);
  if (notes_) BRWN.ResetQueue(abc::ResetMode::Current);
}

// ---- commands ------------------------------------------------------------------------------------

bool InvoiceTabs::TakeAccepted(Window& w, int feq) {
  // The control is looked up before its number is asked for, since the form may lack the tab it
  // belongs to.
  auto is = [&](const char* id) { return w.find(id) != nullptr && feq == w.feq(id); };
  if (is("?ARIB:Commissionable")) {
    w["?CommissionGroup"].disable(ARIB.Commissionable == 0);
    window_->Reset(false);
  } else if (is("?UpdateFromSubtotal")) {
    window_->Update();
    ARIB.CommissionableAmount = Decimal(ARIB.PreTaxAmount);
    w.display("?ARIB:CommissionableAmount");
  } else if (is("?InsertAttachment")) {
    // Still answers true when viewing: the control belongs to these tabs, so the form should not
    // treat it as its own.
    if (viewing_) return true;
    window_->Update();
    Attachments.Insert(w, BRWA, ARIB.InvoiceID, invoiceAttachmentCaption(), nullptr);
  } else if (is("?DeleteAttachment")) {
    if (!viewing_) Attachments.DeleteHighlighted(w, BRWA);
  } else if (is("?PrintNotes")) {
    window_->Update();
    // The print procedure is opened without arguments, so the owner kind and number go to it in
    // these shared fields, set just before the call. NoteBrowse::Ask hands them over the same way.
    JOBFIELD = std::string(kInvoiceOwnerKind);
    ReportFilter = ownerText();
    abc::openProcedure("LIMITPRINTNOTES");
  } else if (is("?Tag")) {
    tagHighlighted(w);
  } else if (is("?TagAll")) {
    tagAll();
  } else if (is("?UntagAll")) {
    // Emptying the queue does not change rows already listed; the refill makes their icons show
    // the untagged state.
    TAGQUE2.FREE();
    BRWN.ResetQueue(abc::ResetMode::Current);
  } else if (is("?SendNotes")) {
    sendNotes(w);
  } else {
    return false;
  }
  return true;
}

void InvoiceTabs::Dropped(Window& w, const std::vector<std::string>& files) {
  // Drops are ignored when viewing or when the form has no attachments tab. Otherwise they take
  // the same path as the Insert button, which passes no file list.
  if (viewing_ || !attachments_) return;
  window_->Update();
  Attachments.Insert(w, BRWA, ARIB.InvoiceID, invoiceAttachmentCaption(), &files);
}

void InvoiceTabs::AfterEvent(Window& w) {
  // The window may have been closed by the event just handled, so it is checked before the button
  // is touched.
  if (notes_ && w.isOpen()) w["?SendNotes"].disable(BRWN.Records() == 0);
}

void InvoiceTabs::tagHighlighted(Window& w) {
  toggleHighlightedNote(w, "?Browse:Notes", BRWN, NoteList, "~Checkon.ico", "~Checkoff.ico");
}

void InvoiceTabs::tagAll() {
  // Goes through the file and not the list, so notes on pages not yet loaded are tagged too.
  const db::Read r = forEachNote(ARIB.InvoiceID, [](const NOTES_Rec& n) {
    tagNote(n.RecordID);
    return true;
  });
  if (r.failed()) MESSAGE(r.error + " Reading Notes");
  BRWN.ResetQueue(abc::ResetMode::Current);
}

void InvoiceTabs::sendNotes(Window& w) {
  if (BRWN.Records() == 0) return;
  if (!sentAll_) {
    // The send window is handed the list control itself, and a list filled by pages may hold just
    // part of the notes. The full load is done on the first send only.
    BRWN.LoadAll();
    sentAll_ = true;
  }
  SendToBlock block;
  block.Kind = 2;
  block.List = &w["?Browse:Notes"];
  block.Title = ("Notes for Invoice " + ARIB.InvoiceNo.clip() + " from Customer (" + std::to_string(ARIB.CustomerID) +
                 ") " + ARC.CustomerName.clip())
                    .substr(0, 512);
  block.Module = ds_GetHModule();
  SendTo_Window(w["?Browse:Notes"], SendToMessage, block);
}

// ---- tab marks -----------------------------------------------------------------------------------

void InvoiceTabs::Marks(Window& w, std::string_view commissionTab, std::string_view attachmentsTab,
                        std::string_view notesTab) const {
  const Long id = ARIB.InvoiceID;
  auto mark = [&](std::string_view tab, bool bold) {
    if (!tab.empty() && w.find(tab)) w[tab].fontStyle(bold ? FONT::Bold : FONT::Regular);
  };
  if (!commissionTab.empty()) {
    bool any = false;
    // Goes on past posted commissions and stops at the first unposted one, so a tab with nothing
    // but posted rows stays in regular type.
    const db::Read r = forEachCommission(id, [&](const ARINVC_Rec& c) {
      any = c.InvoicePosted == 0;
      return !any;
    });
    if (r.failed()) MESSAGE(r.error + " Reading ARInvC");
    mark(commissionTab, any);
  }
  mark(attachmentsTab, Attachments.Any(id));
  if (!notesTab.empty()) mark(notesTab, anyNote(id));
}

// ---- the lists -----------------------------------------------------------------------------------

Level InvoiceTabs::CommissionBrowse::Ask(Long request) {
  // A commission added here belongs to an invoice not yet posted.
  DECIMALVARIABLE = 0;
  if (request == InsertRecord) {
    // The ARIC buffer may still hold the highlighted commission; it is cleared so that none of its
    // values reach the new row, and then given its invoice.
    CLEAR(ARIC);
    ARIC.InvoiceID = ARIB.InvoiceID;
  }
  const Level rv = abc::BrowseClass::Ask(request);
  Owner().Reset(false);
  return rv;
}

void InvoiceTabs::CommissionBrowse::ResetFromView() {
  abc::BrowseClass::ResetFromView();
  // Totalled here so that each refill of the list brings the figure along. The refill can come
  // before Opened has set w_, so the display is skipped until there is an open window.
  p.TotalCommissions = unpostedCommissionTotal(ARIB.InvoiceID);
  if (p.w_ && p.w_->isOpen()) p.w_->display("?TOTALCOMMISSIONS");
}

void InvoiceTabs::CommissionBrowse::TakePageLoaded() {
  abc::BrowseClass::TakePageLoaded();
  p.CommissionList.stripe();
}

void InvoiceTabs::AttachBrowse::ResetQueue(abc::ResetMode mode) {
  // The type is brought up to date before the base class reads the rows, so the refill works with
  // the current one.
  p.Attachments.Type = p.Attachments.Owner().type;
  abc::BrowseClass::ResetQueue(mode);
}

Level InvoiceTabs::AttachBrowse::TakeNewSelection() {
  // The base class handles the selection first, so the preview is drawn for the newly highlighted
  // attachment and not for the one before.
  const Level rv = abc::BrowseClass::TakeNewSelection();
  if (p.w_) p.Attachments.ShowPreview(*p.w_, *this);
  return rv;
}

void InvoiceTabs::AttachBrowse::TakePageLoaded() {
  abc::BrowseClass::TakePageLoaded();
  p.AttachList.stripe();
}

Level InvoiceTabs::NoteBrowse::TakeEvent() {
  if (!p.w_) return abc::BrowseClass::TakeEvent();
  Window& w = *p.w_;
  const EventInfo& ev = w.event();
  // A click in the tag column tags or untags that note.
  if (ev.event == EVENT::NewSelection && ev.field == w.feq("?Browse:Notes") &&
      KEY::base(ev.key) == KEY::MouseLeft && w["?Browse:Notes"].mouseDownField() == 1) {
    // The base class takes the click first, which moves the highlight to the clicked row. Tagging
    // before that would toggle the note highlighted earlier.
    abc::BrowseClass::TakeEvent();
    p.tagHighlighted(w);
    return Level::Notify;
  }
  return abc::BrowseClass::TakeEvent();
}

Level InvoiceTabs::NoteBrowse::Ask(Long request) {
  // A note added here is the invoice's own.
  if (request == InsertRecord) {
    JOBFIELD = std::string(kInvoiceOwnerKind);
    ReportFilter = ownerText();
  }
  const Level rv = abc::BrowseClass::Ask(request);
  Owner().Reset(false);
  return rv;
}

void InvoiceTabs::NoteBrowse::ResetQueue(abc::ResetMode mode) {
  // Worked out again at every refill, because the text copy does not follow ARIB.InvoiceID by
  // itself and the list would go on showing the notes of the former number.
  p.NoteOwner = ownerText();
  abc::BrowseClass::ResetQueue(mode);
}

void InvoiceTabs::NoteBrowse::TakePageLoaded() {
  abc::BrowseClass::TakePageLoaded();
  p.NoteList.stripe();
}

}  // namespace crv::ar
