/*
 * Turns a warning number and the thread's current runtime error into a message box, and opens data
 * files using those warnings as its failure path. WarnFileError takes the error text first, has
 * compose pick the wording, buttons and ending text, shows the box, and either answers the button
 * or halts. OpenFileChecked and CreateCheckedFile lean on that: after a fatal warning, control
 * does not come back, so the lines that follow may assume success. Both read ERRORCODE() straight
 * after each file operation, because the next operation replaces it.
 */
#include "frame/warnings.h"

#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {
namespace {

using ui::BUTTON::Cancel;
using ui::BUTTON::No;
using ui::BUTTON::OK;
using ui::BUTTON::Retry;
using ui::BUTTON::Yes;

constexpr int LockedFile = 32;
constexpr int InvalidKey = 46;
constexpr int InvalidFile = 47;

// compose fills the fields by position, so their order matters. An entry with just a caption and a
// text gets the defaults: exclamation icon, an OK button, and a return to the caller.
struct Warning {
  std::string caption;
  std::string text;
  bool question = false;
  // Button codes are separate bits and are added together: Yes + No + Cancel is 2 + 4 + 64 = 70.
  int buttons = OK;
  int defaultButton = OK;
  // Non-empty for the warnings that end the program; 2 ends only on No.
  const char* ends = nullptr;
};

// The fixed pieces of every warning around the error part and the caller's texts (both
// already without trailing blanks).
Warning compose(int n, const std::string& e, const std::string& t1, const std::string& t2) {
  // Callers pass these numbers as literals, so a case keeps its number. The default is not reached
  // through WarnFileError, which lets through 1 to 38 alone.
  switch (n) {
    case 1: return {"Invalid File", "Error: (" + e + ") accessing " + t1 + ".  Press OK to end this application.", false, OK, OK, "Invalid File!"};
    // The ending text is set here although Yes carries on; WarnFileError looks at the answer
    // before using it.
    case 2: return {"Invalid Key", t1 + " key file is invalid.  Do you want to rebuild the key?", true, Yes + No, Yes, "Invalid Key!"};
    case 3: return {"Key Rebuild Error", "Error: (" + e + ") repairing key for " + t1 + ".  Press OK to end this application.", false, OK, OK, "Error Rebuilding Key!"};
    case 4: return {"File Creation Error", "Error: (" + e + ") creating " + t1 + ".  Press OK to end this application.", false, OK, OK, "File Creation Error!"};
    case 5: return {"File Creation Error", "Error: (" + e + ") opening created file:" + t1 + ".  Press OK to end this application.", false, OK, OK, "File Creation Error!"};
    case 6: return {"Procedure not defined", "The Procedure " + t1 + " has not been defined."};
    case 7: return {"", "Unable to read keyed record.  Error: " + e + ".  Insert Aborted"};
    case 8: return {"Range Error", "The value of " + t1 + " must be lower than " + t2 + "."};
    case 9: return {"Range Error", "The value of " + t1 + " must be higher than " + t2 + "."};
    case 10: return {"Range Error", "The value of " + t1 + " must be between " + t2 + "."};
    case 11: return {"Field Contents Error", "The value for " + t1 + " must be found in the " + t2 + " file."};
    case 12:
      return {"Referential Integrity Update Error",
              "This record is referenced from the file " + t1 +
                  ".  Linking field(s) have been restricted from change and have been reset to original values."};
    case 13:
      return {"Referential Integrity Delete Error",
              "This record is referenced from the file " + t1 + ".  This record cannot be deleted while these references exist."};
    case 14: return {"Record Insert Error", "An error was experienced during the update of record.  Error: " + e + "."};
    case 15: {
      // Two meanings share this number, told apart by the live error code: a real failure names
      // its probable cause, while 0 or RecordChanged means another station changed the record
      // first.
      const int code = ERRORCODE();
      if (code != 0 && code != Err::RecordChanged) {
        return {"Update Operation Error", "An error (" + e + ") was experienced when attempting to update a record from the file.  Probable Cause: " + t1 + "."};
      }
      return {"Update Operation Error", "This record was changed by another station."};
    }
    case 16:
      // `question` chooses the icon and nothing else: this warning shows the exclamation mark, yet
      // the caller still gets Yes, No or Cancel back and must act on it.
      return {"Record Update Error", "An error was experienced changing this record.  Do you want to try to save again?", false,
              Yes + No + Cancel, Cancel};
    case 17: return {"Delete Operation Error", "An error (" + e + ") was experienced when attempting to delete a record from the file " + t1 + "."};
    case 18:
      return {"Record Update Error", "An error was experienced deleting this record.  Do you want to try to save again?", false,
              Yes + No + Cancel, Cancel};
    case 19:
      return {"Invalid Request",
              "This procedure was called to insert a record, however inserts are not allowed for this procedure.  Press OK to return to the calling procedure"};
    case 20:
      return {"Invalid Request",
              "This procedure was called to change a record, however changes are not allowed for this procedure.  Press OK to return to the calling procedure"};
    case 21:
      return {"Invalid Request",
              "This procedure was called to delete a record, however deletions are not allowed for this procedure.  Press OK to return to the calling procedure"};
    case 22:
      return {"File Creation Not Allowed",
              "The File " + t1 + "was not found, and creation of the file is not allowed.  Press OK to end this application.", false, OK, OK,
              "File Creation Error!"};
    case 23: return {"Update Cancelled", "Are you sure you want to cancel?", true, Yes + No, No};
    case 24: return {"Duplicate Key Error", "Adding this record creates a duplicate entry for the key:" + t1};
    case 25: return {"Auto Increment Error", "Attempts to automatically number this record have failed.  Error: " + e + ".", false, Retry + Cancel, Cancel};
    case 26: return {"File Load Error", t1 + " File Load Error.  Error: " + e + "."};
    case 27: return {"Cancel Request", "Are you certain you want to stop loading " + t1 + "?", true, OK + Cancel, Cancel};
    case 28: return {"File Load Error", t1 + " File Load Error.  The file you've requested contains no text."};
    case 29:
      // The match is exact and case-sensitive; another text, an empty one included, gives the
      // wording for the beginning of the file.
      if (t1 == "Down") {
        return {"End of File Error", "The end of the viewed file was encountered.  Do you want to start again from the beginning?", true, Yes + No, Yes};
      }
      return {"Beginning of File Error", "The beginning of the viewed file was encountered.  Do you want to start again from the end of the file?",
              true, Yes + No, Yes};
    case 30: return {"File Access Error", "File (" + t1 + ") could not be opened.  Error: " + e + "."};
    case 31:
      // As with 29, text 1 selects the wording and is not shown: "Put" means a change, anything
      // else a delete. The file name is in text 2.
      if (t1 == "Put") {
        return {"Process PUT Error", "An error was experienced when making changes to the " + t2 + " file.  Error: " + e};
      }
      return {"Process DELETE Error", "An error was experienced when deleting a record from the " + t2 + " file.  Error: " + e};
    case 32:
      return {"Confirm Delete", "You've selected to delete the highlighted record.  Press OK to confirm deletion of this record.", true, OK + Cancel, Cancel};
    case 33: return {"Update Cancelled", "Do you want to save the changes to this record?", true, Yes + No + Cancel, No};
    case 34:
      return {"Transaction Framing Error",
              "Error: (" + e + ") attempting to frame the " + LOWER(t1) + " transaction on " + t2 + ".  " + t1 + " transaction cancelled."};
    case 35:
      return {"Record Retrieval Error", "Error: (" + e + ") attempting to access a record from the " + t1 + " file.  Returning to previous window."};
    case 36: return {"View Open Error", "Error: (" + e + ") attempting to open the current VIEW. Filter and Range Limits ignored."};
    case 37: return {"Record Added", "This record has been added to the file. Do you want to add another record?", true, Yes + No, Yes};
    case 38:
      return {"Record Was Not Updated",
              "This record was changed by another station. Those changes will now be displayed. Use the Ditto Button or Ctrl+' to recall your changes."};
    default: return {};
  }
}

// HALT leaves by throwing, so destructors on the stack run during the unwinding, and a handler in
// between that swallows the exception would keep the program going.
[[noreturn]] void endProgram(std::string_view text) { ui::HALT(FileErrorExitCode, text); }

}  // namespace

std::string FileErrorText() {
  std::string e = CLIP(ERROR()) + " (" + std::to_string(ERRORCODE()) + ")";
  // The cut falls at the end, where the code stands, so a runtime text of 150 characters or more
  // pushes the code out.
  return SUB(e, 1, 150);
}

Long WarnFileError(Long number, std::string_view text1, std::string_view text2) {
  if (number < 1 || number > 38) return 0;
  // Taken before the box is shown, since the error state belongs to the thread and later runtime
  // calls may change it. For the same reason a caller should warn directly after the operation
  // that failed.
  const std::string e = FileErrorText();
  const Warning w = compose(number, e, CLIP(text1), CLIP(text2));
  const int answer = ui::MESSAGE(w.text, w.caption, w.question ? ui::ICON::Question : ui::ICON::Exclamation, w.buttons, w.defaultButton);
  // An ending text halts whatever the answer, except for number 2, where Yes returns so that the
  // caller can rebuild the key.
  if (w.ends && (number != 2 || answer != Yes)) endProgram(w.ends);
  return answer;
}

Long WarnFileErrorText(Long number, std::string_view text) { return WarnFileError(number, text, {}); }

void WarnFileErrorPlain(Long number) { WarnFileError(number, {}, {}); }

bool CreateCheckedFile(CheckedFile& file, int accessMode) {
  file.Create();
  // Warning 4 does not return, so the open below runs only on a file that was created.
  if (ERRORCODE() != 0) WarnFileError(4, file.Name(), {});
  file.Open(accessMode);
  // A file that is already open is as good as one opened here.
  if (ERRORCODE() != 0 && ERRORCODE() != Err::FileAlreadyOpen) WarnFileError(5, file.Name(), {});
  return true;
}

bool OpenFileChecked(CheckedFile& file, const OpenCheckedOptions& options) {
  file.Open(options.accessMode);
  // The recovery is tried once. The switch then judges the second open: if that reports 32 again,
  // the default case leads to warning 30 and the end of the program.
  if (ERRORCODE() == LockedFile) {
    file.Send("Recover=10");
    file.Open(options.accessMode);
  }
  switch (ERRORCODE()) {
    case Err::NoError:
    case Err::FileAlreadyOpen:
      return true;
    case Err::FileNotFound:
      // Neither warning returns, so creation is reached only when both options allow it. With both
      // false, this one wins and 22 is shown rather than 4.
      if (!options.creationAllowed) WarnFileError(22, file.Name(), {});
      if (!options.createWhenMissing) WarnFileError(4, file.Name(), {});
      return CreateCheckedFile(file, options.accessMode);
    case InvalidFile:
      WarnFileError(1, file.Name(), {});
      break;
    case InvalidKey:
      // Returning from here means the user chose Yes; any other answer has ended the program.
      WarnFileError(2, file.Name(), {});
      file.BuildKeys();
      if (ERRORCODE() != 0) WarnFileError(3, file.Name(), {});
      // The rebuild does not open the file for the caller, and the result of this open is judged
      // below. A key still reported bad is not rebuilt a second time.
      file.Open(options.accessMode);
      break;
    default:
      break;
  }
  // Reached after a key rebuild or an error without a case of its own. Warning 30 has no ending
  // text and returns, so the halt must be explicit.
  if (ERRORCODE() != 0 && ERRORCODE() != Err::FileAlreadyOpen) {
    WarnFileError(30, file.Name(), {});
    endProgram("Disk Error");
  }
  return true;
}

}  // namespace crv::ar
