#include "receipts/receipttabs.h"

#include <string>
#include <vector>

#include "frame/procedurewindow.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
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

namespace crv::receipts {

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

}  // namespace

ReceiptTabs::ReceiptTabs(bool noteTags, int attachProc, int notesProc)
    : noteTags_(noteTags),
      attachProc_(attachProc),
      notesProc_(notesProc),
      NoteList{"?NoteList",
               {
                   Computed("", 12, [] { return Value(""); }).withIcon([] {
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

void ReceiptTabs::addAttachmentsTab(Window& w, int x, int y, int width, int height) {
  w.within(w.tab("?AttachmentsTab", "Attachments"), [&] {
    w.list("?AttachList").at(x, y, width / 2, height - 20).imm().from(AttachList.source()).columns(AttachList.formats());
    w.image("?AttachmentImage").at(x + width / 2 + 4, y, width / 2 - 4, height - 20).hide();
    w.button("?InsertAttachment", "&Insert").at(x, y + height - 16, 40, 14);
    w.button("?ChangeAttachment", "&Change").at(x + 44, y + height - 16, 40, 14);
    w.button("?DeleteAttachment", "&Delete").at(x + 88, y + height - 16, 40, 14);
  });
}

void ReceiptTabs::addNotesTab(Window& w, int x, int y, int width, int height) {
  w.within(w.tab("?NotesTab", "Notes"), [&] {
    w.list("?NoteList").at(x, y, width, height - 20).imm().from(NoteList.source()).columns(NoteList.formats());
    const int by = y + height - 16;
    w.button("?SendNotes", "").at(x, by, 16, 14).icon("sendto.ico").tip("Send List Contents to ...");
    w.button("?InsertNote", "&Insert").at(x + 20, by, 36, 14);
    w.button("?ChangeNote", "&Change").at(x + 58, by, 36, 14);
    w.button("?DeleteNote", "&Delete").at(x + 96, by, 36, 14);
    if (noteTags_) {
      w.button("?TagNote", "&Tag").at(x + 140, by, 30, 14);
      w.button("?TagAllNotes", "Tag &all").at(x + 172, by, 34, 14);
      w.button("?UntagAllNotes", "&Untag all").at(x + 208, by, 40, 14);
      w.button("?PrintNotes", "Print").at(x + 250, by, 30, 14);
    }
  });
}

void ReceiptTabs::SetUp(abc::WindowManager& form, bool viewing) {
  viewing_ = viewing;
  NoteOwnerID = std::to_string(ARRB.ReceiptNumber);
  NoteList.carries(NOTE.RecordID).carries(NOTE.FileName).carries(NOTE.EntityID);
  NotesBrowse.Init("?NoteList", NoteList.source(), NoteView, form, Relate::get(NOTES));
  NoteList.bind(NotesBrowse);
  NotesBrowse.AddSortOrder(NOTE.KEYENTITYID);
  NotesBrowse.AddRange(NOTE.FileName, NoteOwner);
  NotesBrowse.AddRange(NOTE.EntityID, NoteOwnerID);
  Attachments.SetUpList(AttachList, AttachBrowse, AttachView, form, ARRB.ReceiptNumber, AttachLocator);
  if (!viewing) {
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
    AttachBrowse.ChangeControl = w.feq("?ChangeAttachment");
  } else {
    for (const char* id : {"?InsertNote", "?ChangeNote", "?DeleteNote", "?InsertAttachment", "?ChangeAttachment",
                           "?DeleteAttachment"})
      w[id].disable();
  }
  Attachments.Opened(w);
  w.dropId(viewing_ ? "" : "~FILE");
  Mark(w);
}

void ReceiptTabs::Follow() {
  NoteOwnerID = std::to_string(ARRB.ReceiptNumber);
  notesSentAll_ = false;
  NotesBrowse.ResetQueue(abc::ResetMode::Current);
  AttachBrowse.ResetQueue(abc::ResetMode::Current);
  if (w_) Mark(*w_);
}

void ReceiptTabs::Mark(Window& w) {
  const Long receipt = ARRB.ReceiptNumber;
  bool notes = false;
  {
    NOTES_Rec& n = posting::own<NOTES_Rec>();
    const db::File f = posting::openedFileOf<NOTES_Rec>();
    CLEAR(n, -1);
    n.FileName = kOwner;
    n.EntityID = std::to_string(receipt);
    notes = SET(n.KEYENTITYID, n.KEYENTITYID) && NEXT(f) && key(n.FileName.str()) == key(kOwner) &&
            n.EntityID.clip() == std::to_string(receipt);
    clearError();
  }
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
    JOBFIELD = kOwner;
    ReportFilter = std::to_string(ARRB.ReceiptNumber);
    LIMITPRINTNOTES();
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  } else {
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
  if (w_) Mark(*w_);
  return true;
}

void ReceiptTabs::tagHighlighted(Window& w) {
  const int r = NotesBrowse.CurrentChoice();
  if (r <= 0) return;
  NotesBrowse.UpdateBuffer();
  if (noteTagged(NOTE.RecordID)) {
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
  FREE(TAGQUE2);
  NOTES_Rec& n = posting::own<NOTES_Rec>();
  const db::File f = posting::openedFileOf<NOTES_Rec>();
  const std::string id = std::to_string(ARRB.ReceiptNumber);
  CLEAR(n, -1);
  n.FileName = kOwner;
  n.EntityID = id;
  if (SET(n.KEYENTITYID, n.KEYENTITYID)) {
    while (NEXT(f) && key(n.FileName.str()) == key(kOwner) && n.EntityID.clip() == id) {
      TAG2.ID = n.RecordID;
      ADD(TAGQUE2);
    }
  }
  clearError();
  NotesBrowse.ResetQueue(abc::ResetMode::Current);
}

void ReceiptTabs::Browse::ResetQueue(abc::ResetMode mode) {
  if (attachments) tabs.Attachments.Type = tabs.Attachments.Owner().type;
  abc::BrowseClass::ResetQueue(mode);
}

void ReceiptTabs::Browse::TakePageLoaded() {
  abc::BrowseClass::TakePageLoaded();
  list.stripe();
}

Level ReceiptTabs::Browse::TakeNewSelection() {
  const Level rv = abc::BrowseClass::TakeNewSelection();
  if (attachments && tabs.w_) tabs.Attachments.ShowPreview(*tabs.w_, *this);
  return rv;
}

void removeReceiptAttachmentsAndNotes(Long number) {
  IMAGES_Rec& img = posting::own<IMAGES_Rec>();
  NOTES_Rec& n = posting::own<NOTES_Rec>();
  const db::File imf = posting::openedFileOf<IMAGES_Rec>();
  const db::File nf = posting::openedFileOf<NOTES_Rec>();
  std::vector<std::int64_t> images, notes;
  CLEAR(img, -1);
  img.Type = kOwner;
  img.NumericID = number;
  posting::rowsFrom(img, img.KEYTYPENUMERICID,
                    [&] { return key(img.Type.str()) == key(kOwner) && img.NumericID == number; }, images);
  const std::string id = std::to_string(number);
  CLEAR(n, -1);
  n.FileName = kOwner;
  n.EntityID = id;
  posting::rowsFrom(n, n.KEYENTITYID, [&] { return key(n.FileName.str()) == key(kOwner) && n.EntityID.clip() == id; },
                    notes);
  if (images.empty() && notes.empty()) return;
  db::Transaction t({imf, nf});
  if (!t) return;
  bool ok = true;
  for (std::int64_t pos : images) {
    if (!GET(imf, pos)) continue;
    // IMAGES rows are handled through the record buffer the store reads.
    deepAssign(IMG, img);
    REMOVEIMAGEFILE();
    if (!DELETE(imf)) ok = (MESSAGE(std::string(CLIP(ERROR())) + " Deleting Images Record"), false);
  }
  for (std::int64_t pos : notes) {
    if (GET(nf, pos) && !DELETE(nf)) ok = (MESSAGE(std::string(CLIP(ERROR())) + " Deleting Notes"), false);
  }
  if (ok) t.commit();
  else t.rollback();
  SettleAttachmentFiles();
}

}  // namespace crv::receipts
