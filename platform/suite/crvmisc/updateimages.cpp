/*
 * Edits one attachment row in the IMG buffer and keeps the attached file in step with it. The form
 * lets the user pick a file, which fills the IMG fields and raises newFile. RecordForm saves
 * through StoredImage, which wraps the table's file manager and holds newFile by reference, so the
 * save knows whether there is a file to store. Calls that need no file work are passed straight on
 * to the wrapped target.
 */
#include <string>

#include "platform/abc/data.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/formkit.h"
#include "platform/suite/crvmisc/recordforms.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

namespace crv {

namespace {

using abc::Level;

constexpr std::string_view kKinds = "PDF|Bitmap|DOC|PPT|TXT|XL|WebPage|Other";
constexpr std::string_view kFilter =
    "All Files|*.*|Images|*.tif;*.bmp;*.jpg;*.gif|PDF Files|*.pdf|Document Files|*.doc|Spreadsheets|*.xl*|"
    "Web Pages|*.htm*;*.php";

// Cuts the path after its last slash of either kind, so "C:\Docs\plan.pdf" gives "plan.pdf". A
// path with no slash comes back whole, and one that ends in a slash gives an empty name.
std::string shownName(std::string_view path) {
  const std::size_t at = path.find_last_of("\\/");
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

// The company's attachment folder: where the file dialog starts.
std::string attachmentFolder() {
  // The settings are read into a record of this function's own, so the lookup does not overwrite a
  // SYSTEMS record that other code is using. Being static and thread_local, it is reused by later
  // calls on the same thread.
  static thread_local SYSTEMS_Rec settings;
  const db::File f(settings);
  const bool wasOpen = db::isOpen(f);
  // A table that was already open is left open at the end; only one opened here is closed again.
  // When the open fails the folder is empty.
  if (!wasOpen && !OPEN(f)) return {};
  CLEAR(settings);
  SET(f);
  // SET followed by one NEXT reads the first record, and no other is looked at. An empty table
  // gives an empty folder.
  const std::string folder = NEXT(f) ? settings.AttachmentFolder.clip() : std::string();
  if (!wasOpen) CLOSE(f);
  return folder;
}

// The attachment's row saved through the file manager, its file through the store: a new
// file goes into the store once the row is written, and a deleted row's stored file is
// settled once the delete is done.
class StoredImage final : public abc::UpdateTarget {
 public:
  // Both arguments are kept as references, so the row target and the flag must outlive this
  // object. UPDATEIMAGES declares the flag before the target for that reason.
  StoredImage(abc::UpdateTarget& row, bool& newFile) : row_(row), newFile_(newFile) {}

  std::string TargetName() const override { return row_.TargetName(); }
  Level PrimeNew() override { return row_.PrimeNew(); }
  void CancelNew() override { row_.CancelNew(); }
  Level InsertNew() override {
    // The file goes into the store before the row is written (see PlaceAttachmentFile).
    const std::string picked = IMG.FileName.clip();
    if (newFile_ && IMG.RecordID > 0) PlaceAttachmentFile();
    const Level rv = row_.InsertNew();
    if (rv == Level::Benign) {
      store();
    } else {
      SettleAttachmentFiles();  // the copy goes with the row that did not arrive
      IMG.FileName = picked;
    }
    return rv;
  }
  Level HoldCurrent() override { return row_.HoldCurrent(); }
  Level RefreshCurrent() override { return row_.RefreshCurrent(); }
  UpdateResult UpdateCurrent() override {
    const UpdateResult r = row_.UpdateCurrent();
    // Any result other than Saved leaves newFile_ set, so a later successful save still stores the
    // file.
    if (r == UpdateResult::Saved) store();
    return r;
  }
  Level DeleteCurrent() override {
    REMOVEIMAGEFILE();
    const Level rv = row_.DeleteCurrent();
    // Settling runs whether or not the row was deleted, so the removal begun above is not left
    // pending after a failed delete. The result returned is the row's own.
    SettleAttachmentFiles();
    return rv;
  }
  abc::BufferCopy SaveBuffer() const override { return row_.SaveBuffer(); }
  void RestoreBuffer(const abc::BufferCopy& copy) override { row_.RestoreBuffer(copy); }
  bool EqualBuffer(const abc::BufferCopy& copy) const override { return row_.EqualBuffer(copy); }

 private:
  void store() {
    if (!newFile_) return;
    // The flag is cleared before the attempt, so a file that cannot be stored is reported once and
    // not tried again at the next save. The row itself has been written by then, and the failure
    // does not change the save's result.
    newFile_ = false;
    if (!STOREIMAGEFILE())
      ui::MESSAGE("The file " + shownName(IMG.FileName.clip()) + " could not be kept with the attachment.|" + ERROR(),
                  "Attachment", ui::ICON::Exclamation);
  }

  abc::UpdateTarget& row_;
  bool& newFile_;
};

}  // namespace

void UPDATEIMAGES() {
  bool newFile = false;
  // The window shows this copy of the bare file name, while IMG.FileName keeps the path.
  // chooseFile must therefore set both.
  Str<255> fileShown = shownName(IMG.FileName.clip());
  StoredImage target(Access::get(IMAGES), newFile);

  ui::Window w("UPDATEIMAGES", "Update the Images File");
  w.at(0, 0, 300, 118).center();
  w.prompt("?IMG:Caption:Prompt", "&Description:").at(8, 10);
  w.entry("?IMG:Caption", IMG.Caption, "@s50").at(64, 8, 228, 10);
  w.prompt("?IMG:ImageType:Prompt", "&Type:").at(8, 26);
  w.dropList("?IMG:ImageType", IMG.ImageType, kKinds).at(64, 24, 70, 12);
  w.prompt("?FileShown:Prompt", "File:").at(8, 44);
  w.string("?FileShown", fileShown, "@s255").at(64, 44, 176, 10);
  w.button("?SelectFile", "&File...").at(244, 42, 48, 14);
  w.prompt("?IMG:FileDate:Prompt", "File Date:").at(8, 62);
  w.string("?IMG:FileDate", IMG.FileDate, "@d2b").at(64, 62, 50, 10);
  w.string("?IMG:FileTime", IMG.FileTime, "@t3b").at(120, 62, 50, 10);
  w.button("?OK", "&OK").at(188, 96, 50, 14).def();
  w.button("?Cancel", "&Cancel").at(242, 96, 50, 14);

  struct ThisWindowClass : miscforms::RecordForm {
    bool& newFile;
    Str<255>& fileShown;
    ThisWindowClass(ui::Window& win, abc::UpdateTarget& t, bool& nf, Str<255>& shown)
        : RecordForm(win, IMAGES, t, "UPDATEIMAGES"), newFile(nf), fileShown(shown) {}

    void PrimeFields() override {
      // A new row starts as "Other", one of the choices in kKinds, until a chosen file sets the
      // type.
      IMG.ImageType = "Other";
      WindowManager::PrimeFields();
    }

    Level TakeAccepted() override {
      const int f = ui::ACCEPTED();
      if (f == win_.feq("?SelectFile")) {
        chooseFile();
        return Level::Notify;
      }
      // A new attachment cannot be saved before a file has been chosen. Changing an existing row
      // needs no new file, so the test is limited to inserts.
      if (f == OKControl && Request == abc::req::Insert && !newFile) {
        ui::MESSAGE("Please choose the file to attach.", "Attachment", ui::ICON::Exclamation);
        ui::SELECT("?SelectFile");
        return Level::Notify;
      }
      return WindowManager::TakeAccepted();
    }

    // Takes the user's choice and fills the row from it. Until the dialog has been confirmed and
    // the length checked, no file field is touched, so cancelling leaves the earlier choice in
    // force.
    void chooseFile() {
      Update();
      std::string file = attachmentFolder();
      if (!ui::FILEDIALOG("Select a File to Attach", file, kFilter, ui::FILEDLG::LongName | ui::FILEDLG::KeepDir))
        return;
      Str<250> chosen;
      // Assigning to the 250-character string cuts a longer path, and comparing it with the
      // original reveals the cut. A path of 260 characters would keep only 250 and is refused,
      // since a shortened path would name another file or none.
      chosen = file;
      if (chosen.clip() != file) {
        ui::MESSAGE("The file's name is too long to attach.", "Attachment", ui::ICON::Exclamation);
        return;
      }
      IMG.FileName = file;
      newFile = true;
      fileShown = shownName(file);
      IMG.ImageType = attachmentKind(file);
      // Only a blank description is filled in, so text the user has typed survives a change of
      // file.
      if (IMG.Caption.blank()) IMG.Caption = shownName(file);
      const std::string local = mapPath(file);
      IMG.FileDate = fileDate(local);
      IMG.FileTime = fileTime(local);
      // A zero date or time means none was obtained from the file, and the present moment is used
      // in its place. Each is tested by itself, so a file time of zero is replaced even when the
      // date was found.
      if (IMG.FileDate == 0) IMG.FileDate = TODAY();
      if (IMG.FileTime == 0) IMG.FileTime = CLOCK();
      Reset(true);
    }
  } ThisWindow(w, target, newFile, fileShown);

  ThisWindow.Run();
}

}  // namespace crv
