/*
 * Runs the notes and attachments lists for the receipt held in the ARRB buffer, from layout and
 * range set-up to tagging, printing, sending and file drops. SetUp must come before Opened, which
 * wires or disables the buttons by the viewing_ flag SetUp stored; Follow moves both lists when
 * the buffer holds another receipt. Button presses arrive in TakeAccepted and list procedure
 * numbers in CallProcedure, which refresh the tab captions through Mark after acting on one. Tags
 * live in the global TAGQUE2, shared by the list's icons and the tag buttons. A separate function
 * deletes a receipt's notes and images in one transaction.
 */
#include "receipts/receipttabs.h"

#include <string>
#include <vector>

#include "frame/procedurewindow.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/desktop.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/notes.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using abc::Level;
using abc::openProcedure;
using ar::Column;
using ar::Computed;

constexpr const char* kOwner = "ARRcptB";

bool noteTagged(Long id) {
  for (const TagEntry& t : TAGQUE2)
    if (t.ID == id) return true;
  return false;
}

// Accounts, ids and user names compare by the one key rule: surrounding blanks and case aside.
using posting::key;

// The notes of a receipt: owner kind and the receipt's number as text.
auto ownerKey(const std::string& id) {
  // The id is captured by copy, since the lambda is used after this function has returned.
  return [id](NOTES_Rec& k) {
    k.FileName = kOwner;
    k.EntityID = id;
  };
}
auto ownedBy(const std::string& id) {
  // The owner kind is compared through key(), but the number must match exactly as text once
  // trailing blanks are clipped.
  return [id](const NOTES_Rec& r) { return key(r.FileName.str()) == key(kOwner) && r.EntityID.clip() == id; };
}
// Each note of the receipt in turn; `each` answers false to stop.
template <class Each>
void forReceiptNotes(Long receipt, Each each) {
  const std::string id = std::to_string(receipt);
  const db::Read r = db::forEach(&NOTES_Rec::KEYENTITYID, ownerKey(id), ownedBy(id), each);
  if (r.failed()) MESSAGE(std::string(CLIP(r.error)) + " Getting Notes");
}

}  // namespace

ReceiptTabs::ReceiptTabs(bool noteTags, int attachProc, int notesProc)
    : noteTags_(noteTags),
      attachProc_(attachProc),
      notesProc_(notesProc),
      NoteList{"?NoteList",
               {
                   Computed("", 12, [] { return Value(""); }).withIcon([] {
                     // The icon is worked out from TAGQUE2, not from the note's row, so code that
                     // changes the tags resets the list afterwards to redraw it.
                     return std::string(noteTagged(NOTE.RecordID) ? "~Checkon.ico" : "~Checkoff.ico");
                   }),
                   Column(NOTE.Date, "Date", 40).pic("@d1"),
                   Column(NOTE.Heading, "Heading", 80).pic("@s20"),
                   Column(NOTE.Note, "Note", 400).pic("@s255"),
               }},
      AttachList{"?AttachList",
                 {
                     Column(IMG.Caption, "Caption", 145).pic("@s50"),
                     Column(IMG.ImageType, "Type", 40).pic("@s10"),
                 }},
      NoteView(NOTES),
      AttachView(IMAGES) {
  NoteOwner = kOwner;
}

// The list takes the left half and the preview the right, with a gap of 4. At x 0, width 200 and
// height 100, the list is 100 wide and 80 high, the image runs from 104 to 200, and the buttons
// sit at y + 84.
void ReceiptTabs::addAttachmentsTab(Window& w, int x, int y, int width, int height) {
  w.within(w.tab("?AttachmentsTab", "Attachments"), [&] {
    w.list("?AttachList").at(x, y, width / 2, height - 20).imm().from(AttachList.source()).columns(AttachList.formats());
    w.image("?AttachmentImage").at(x + width / 2 + 4, y, width / 2 - 4, height - 20).hide();
    w.button("?InsertAttachment", "&Insert").at(x, y + height - 16, 40, 14);
    w.button("?ChangeAttachment", "C&hange").at(x + 44, y + height - 16, 40, 14);
    w.button("?DeleteAttachment", "De&lete").at(x + 88, y + height - 16, 40, 14);
  });
}

void ReceiptTabs::addNotesTab(Window& w, int x, int y, int width, int height) {
  w.within(w.tab("?NotesTab", "Notes"), [&] {
    w.list("?NoteList").at(x, y, width, height - 20).imm().from(NoteList.source()).columns(NoteList.formats());
    const int by = y + height - 16;
    w.button("?SendNotes", "").at(x, by, 16, 14).icon("sendto.ico").tip("Send List Contents to ...");
    w.button("?InsertNote", "&Insert").at(x + 20, by, 36, 14);
    w.button("?ChangeNote", "C&hange").at(x + 58, by, 36, 14);
    w.button("?DeleteNote", "De&lete").at(x + 96, by, 36, 14);
    // These buttons exist only with noteTags_, which is why TakeAccepted tests that flag before
    // looking up their ids.
    if (noteTags_) {
      w.button("?TagNote", "&Tag").at(x + 140, by, 30, 14);
      w.button("?TagAllNotes", "Tag &all").at(x + 172, by, 34, 14);
      w.button("?UntagAllNotes", "U&ntag all").at(x + 208, by, 40, 14);
      w.button("?PrintNotes", "Print").at(x + 250, by, 30, 14);
    }
  });
}

void ReceiptTabs::SetUp(abc::WindowManager& form, bool viewing) {
  viewing_ = viewing;
  // Set from the buffer before the list's range is built on it; Follow later changes this same
  // field to move the list.
  NoteOwnerID = std::to_string(ARRB.ReceiptNumber);
  // These fields have no column of their own. Tagging needs RecordID from the highlighted row, and
  // the other two are the range fields.
  NoteList.carries(NOTE.RecordID).carries(NOTE.FileName).carries(NOTE.EntityID);
  NotesBrowse.Init("?NoteList", NoteList.source(), NoteView, form, Relate::get(NOTES));
  NoteList.bind(NotesBrowse);
  NotesBrowse.AddSortOrder(NOTE.KEYENTITYID);
  NotesBrowse.AddRange(NOTE.FileName, NoteOwner);
  NotesBrowse.AddRange(NOTE.EntityID, NoteOwnerID);
  Attachments.SetUpList(AttachList, AttachBrowse, AttachView, form, ARRB.ReceiptNumber, AttachLocator);
  if (!viewing) {
    // These numbers come back through CallProcedure, which tells the two lists apart by them. When
    // viewing they are left unset.
    NotesBrowse.AskProcedure = notesProc_;
    AttachBrowse.AskProcedure = attachProc_;
  }
  NotesBrowse.Popup.AddItemMimic("SendTo", "?SendNotes");
}

void ReceiptTabs::Own(ar::ProcedureWindow& form) {
  form.ownList(NotesBrowse, NoteList, nullptr, false);
  form.ownList(AttachBrowse, AttachList, &AttachLocator, false);
}

void ReceiptTabs::Opened(Window& w) {
  w_ = &w;
  if (!viewing_) {
    NotesBrowse.InsertControl = w.feq("?InsertNote");
    NotesBrowse.ChangeControl = w.feq("?ChangeNote");
    NotesBrowse.DeleteControl = w.feq("?DeleteNote");
    // Insert and Delete are not handed to this browse because TakeAccepted answers those two
    // buttons itself through Attachments.
    AttachBrowse.ChangeControl = w.feq("?ChangeAttachment");
  } else {
    for (const char* id : {"?InsertNote", "?ChangeNote", "?DeleteNote", "?InsertAttachment", "?ChangeAttachment",
                           "?DeleteAttachment"})
      w[id].disable();
  }
  Attachments.Opened(w);
  // "~FILE" lets the window accept files dragged from the system; a form opened for viewing
  // registers no drop type.
  w.dropId(viewing_ ? "" : "~FILE");
  Mark(w);
}

void ReceiptTabs::Follow() {
  NoteOwnerID = std::to_string(ARRB.ReceiptNumber);
  // The new receipt's notes have not been loaded in full yet, so the next send must call LoadAll
  // again.
  notesSentAll_ = false;
  NotesBrowse.ResetQueue(abc::ResetMode::Current);
  AttachBrowse.ResetQueue(abc::ResetMode::Current);
  // w_ is null until Opened has run, and there are no tabs to mark before that.
  if (w_) Mark(*w_);
}

void ReceiptTabs::Mark(Window& w) {
  const Long receipt = ARRB.ReceiptNumber;
  bool notes = false;
  forReceiptNotes(receipt, [&](const NOTES_Rec&) {
    notes = true;
    // One note is enough to make the caption bold, so the walk stops at the first.
    return false;
  });
  w["?AttachmentsTab"].fontStyle(Attachments.Any(receipt) ? FONT::Bold : FONT::Regular);
  w["?NotesTab"].fontStyle(notes ? FONT::Bold : FONT::Regular);
  w["?SendNotes"].disable(NotesBrowse.Records() == 0);
}

bool ReceiptTabs::TakeAccepted(Window& w, int feq, const std::string& caption, const std::string& notesTitle) {
  if (feq == w.feq("?InsertAttachment")) {
    Attachments.Insert(w, AttachBrowse, ARRB.ReceiptNumber, caption, nullptr);
  } else if (feq == w.feq("?DeleteAttachment")) {
    Attachments.DeleteHighlighted(w, AttachBrowse);
  } else if (feq == w.feq("?SendNotes")) {
    if (NotesBrowse.Records() == 0) return true;
    // The list may hold just the rows loaded so far, so the rest are brought in before it is sent.
    if (!notesSentAll_) {
      NotesBrowse.LoadAll();
      notesSentAll_ = true;
    }
    SendToBlock block;
    block.Kind = 2;
    block.List = &w["?NoteList"];
    block.Title = notesTitle;
    block.Module = ds_GetHModule();
    SendTo_Window(w["?NoteList"], SendToMessage, block);
  } else if (noteTags_ && feq == w.feq("?TagNote")) {
    tagHighlighted(w);
  } else if (noteTags_ && feq == w.feq("?TagAllNotes")) {
    tagAll(w);
  } else if (noteTags_ && feq == w.feq("?UntagAllNotes")) {
    FREE(TAGQUE2);
    NotesBrowse.ResetQueue(abc::ResetMode::Current);
  } else if (noteTags_ && feq == w.feq("?PrintNotes")) {
    // LIMITPRINTNOTES takes no arguments; the owner kind and receipt number reach it through these
    // two globals, so they are set first.
    JOBFIELD = kOwner;
    ReportFilter = std::to_string(ARRB.ReceiptNumber);
    LIMITPRINTNOTES();
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  } else {
    // Not a button of these tabs, so the form is left to handle it.
    return false;
  }
  Mark(w);
  return true;
}

bool ReceiptTabs::TakeDrop(Window& w, const std::vector<std::string>& files, const std::string& caption) {
  // Files are taken only while the Attachments tab is on view.
  if (viewing_ || files.empty() || !w["?AttachList"].visible()) return false;
  Attachments.Insert(w, AttachBrowse, ARRB.ReceiptNumber, caption, &files);
  Mark(w);
  return true;
}

bool ReceiptTabs::CallProcedure(int number) {
  if (number == notesProc_) {
    // A new note belongs to this receipt.
    JOBFIELD = kOwner;
    ReportFilter = std::to_string(ARRB.ReceiptNumber);
    openProcedure("UPDATENOTES");
  } else if (number == attachProc_) {
    openProcedure("UPDATEIMAGES");
  } else {
    return false;
  }
  // The procedure may have added or removed a note or attachment, so the captions are worked out
  // again.
  if (w_) Mark(*w_);
  return true;
}

void ReceiptTabs::tagHighlighted(Window& w) {
  // The row is remembered because the list is reset below, and is then selected again so the
  // highlight stays put.
  const int r = NotesBrowse.CurrentChoice();
  if (r <= 0) return;
  NotesBrowse.UpdateBuffer();
  if (noteTagged(NOTE.RecordID)) {
    // Runs backwards because a deletion moves later entries down. With ids 5, 7, 7 and note 7,
    // entries 3 and 2 go and 5 stays; going forwards, deleting entry 2 would move the last 7 into
    // its place and skip it.
    for (int i = RECORDS(TAGQUE2); i >= 1; --i) {
      GET(TAGQUE2, i);
      if (TAG2.ID == NOTE.RecordID) DELETE(TAGQUE2);
    }
  } else {
    TAG2.ID = NOTE.RecordID;
    ADD(TAGQUE2);
  }
  NotesBrowse.ResetQueue(abc::ResetMode::Current);
  w["?NoteList"].setSelected(r);
}

void ReceiptTabs::tagAll(Window&) {
  // Emptying the queue first prevents duplicate entries and drops tags left from another receipt.
  // The notes are then read from the file, so rows the list has not loaded are tagged too.
  FREE(TAGQUE2);
  forReceiptNotes(ARRB.ReceiptNumber, [&](const NOTES_Rec& n) {
    TAG2.ID = n.RecordID;
    ADD(TAGQUE2);
    return true;
  });
  NotesBrowse.ResetQueue(abc::ResetMode::Current);
}

void ReceiptTabs::Browse::ResetQueue(abc::ResetMode mode) {
  // The type must be in place before the base class rebuilds the queue.
  if (attachments) tabs.Attachments.Type = tabs.Attachments.Owner().type;
  abc::BrowseClass::ResetQueue(mode);
}

void ReceiptTabs::Browse::TakePageLoaded() {
  abc::BrowseClass::TakePageLoaded();
  list.stripe();
}

Level ReceiptTabs::Browse::TakeNewSelection() {
  const Level rv = abc::BrowseClass::TakeNewSelection();
  // Selections can arrive before Opened has stored the window, when there is no image control to
  // show a preview in.
  if (attachments && tabs.w_) tabs.Attachments.ShowPreview(*tabs.w_, *this);
  return rv;
}

void removeReceiptAttachmentsAndNotes(Long number) {
  std::vector<IMAGES_Rec> images;
  // Both sets are collected before anything is deleted, so a failed read leaves the receipt's rows
  // untouched.
  const db::Read attached = db::collect(
      images, &IMAGES_Rec::KEYTYPENUMERICID,
      [&](IMAGES_Rec& k) {
        k.Type = kOwner;
        k.NumericID = number;
      },
      [&](const IMAGES_Rec& r) { return key(r.Type.str()) == key(kOwner) && r.NumericID == number; });
  if (attached.failed()) return MESSAGE(std::string(CLIP(attached.error)) + " Getting Images"), void();
  std::vector<std::int64_t> notes;
  const std::string id = std::to_string(number);
  const db::Read noted = db::positions(notes, &NOTES_Rec::KEYENTITYID, ownerKey(id), ownedBy(id));
  if (noted.failed()) return MESSAGE(std::string(CLIP(noted.error)) + " Getting Notes"), void();
  if (images.empty() && notes.empty()) return;
  db::Transaction t({IMAGES, NOTES});
  if (!t) return;
  bool ok = true;
  for (const IMAGES_Rec& img : images) {
    // The attachment's file goes with its row: the store reads the row from its buffer.
    deepAssign(IMG, img);
    REMOVEIMAGEFILE();
    const db::Read gone = db::remove(&IMAGES_Rec::KEYRECORDID, [&](IMAGES_Rec& k) { k.RecordID = img.RecordID; });
    // The comma expression shows the message and then clears ok. The loop carries on, so further
    // failures are reported too, but a single one rolls back all the row deletions.
    if (gone.failed()) ok = (MESSAGE(std::string(CLIP(gone.error)) + " Deleting Images Record"), false);
  }
  for (std::int64_t pos : notes) {
    const db::Read gone = db::removeAt<NOTES_Rec>(pos);
    if (gone.failed()) ok = (MESSAGE(std::string(CLIP(gone.error)) + " Deleting Notes"), false);
  }
  if (ok) t.commit();
  else t.rollback();
  // Runs after either outcome, once the transaction has ended.
  SettleAttachmentFiles();
}

}  // namespace crv::ar
