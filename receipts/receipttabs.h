#pragma once
// The notes and attachments tabs of the receipt forms: the NOTES rows owned by "ARRcptB" and
// the receipt number, the IMAGES rows of type "ARRcptB" and the receipt number. A new
// receipt has its number from the start (its row is reserved), so both can be added before
// it is saved; a new receipt that is abandoned takes them with it.
//
// The form adds the tabs to its sheet, sets the lists up in SetUp, passes its buttons, its
// dropped files and its list-procedure calls here, and marks the tabs at each reset.
#include <string>
#include <vector>

#include "frame/attachmentstab.h"
#include "frame/browselist.h"
#include "platform/abc/browse.h"
#include "platform/abc/locators.h"
#include "platform/db/view.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ui {
class Window;
}
namespace crv::ar {
class ProcedureWindow;
}

namespace crv::ar {

class ReceiptTabs {
 public:
  // `noteTags`: the note list has a tag column and Tag/Tag all/Untag all/Print buttons.
  // `attachProc`, `notesProc`: the form's Run numbers of UPDATEIMAGES and UPDATENOTES.
  ReceiptTabs(bool noteTags, int attachProc, int notesProc);

  void addAttachmentsTab(ui::Window& w, int x, int y, int width, int height);
  void addNotesTab(ui::Window& w, int x, int y, int width, int height);
  // In SetUp: the lists over the receipt in the ARRCPTB buffer.
  void SetUp(abc::WindowManager& form, bool viewing);
  void Own(ar::ProcedureWindow& form);
  void Opened(ui::Window& w);
  // Another receipt is on the form (repeated insert): the lists follow it.
  void Follow();
  // The tabs' captions bold while the receipt has attachments or notes.
  void Mark(ui::Window& w);
  // The form's buttons of the two tabs; true when `feq` was one. `caption` is a new
  // attachment's caption when the company's captions name the record; `notesTitle` the
  // title of the notes sent elsewhere.
  bool TakeAccepted(ui::Window& w, int feq, const std::string& caption, const std::string& notesTitle);
  // Files dropped on the form: attached when the Attachments tab is on view.
  bool TakeDrop(ui::Window& w, const std::vector<std::string>& files, const std::string& caption);
  // The form's Run of a list procedure; true when `number` was one of the two.
  bool CallProcedure(int number);

 private:
  struct Browse : abc::BrowseClass {
    Browse(ReceiptTabs& t, ar::BrowseList& l, bool attachments) : tabs(t), list(l), attachments(attachments) {}
    ReceiptTabs& tabs;
    ar::BrowseList& list;
    bool attachments;
    void ResetQueue(abc::ResetMode mode) override;
    void TakePageLoaded() override;
    abc::Level TakeNewSelection() override;
  };
  void tagHighlighted(ui::Window& w);
  void tagAll(ui::Window& w);

  bool noteTags_;
  int attachProc_, notesProc_;
  bool viewing_ = false;
  ui::Window* w_ = nullptr;
  Str<10> NoteOwner;  // "ARRcptB"
  Str<20> NoteOwnerID;
  ar::BrowseList NoteList;
  ar::BrowseList AttachList;
  db::View NoteView;
  db::View AttachView;
  abc::EntryLocatorClass AttachLocator;
  ar::AttachmentsTab Attachments{{"ARRcptB", "receipt"}, "?AttachmentImage"};
  Browse NotesBrowse{*this, NoteList, false};
  Browse AttachBrowse{*this, AttachList, true};
  bool notesSentAll_ = false;
};

// The attachments (their stored files) and notes of a receipt that was never saved.
void removeReceiptAttachmentsAndNotes(Long receiptNumber);

}  // namespace crv::ar
