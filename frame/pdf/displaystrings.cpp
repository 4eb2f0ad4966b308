/*
 * Fills the shared report texts from one INI section, giving each key that is absent a default. A
 * single local helper does every lookup, so absent and empty keys are treated alike for all the
 * texts. Most defaults are fixed here; three come from the caller.
 */
#include "frame/pdf/displaystrings.h"

#include <optional>
#include <string>

#include "platform/runtime/ini.h"
#include "platform/runtime/strings.h"

namespace crv::ar {

void LoadReportDisplayStrings(std::string_view iniFile, std::string_view userText,
                              std::string_view previewCaption, std::string_view previewQuestion) {
  // The whole name is kept, however long: a shortened path would read some other file.
  std::string file = CLIP(iniFile);
  // A name made only of blanks has been clipped to nothing by now, so it counts as not given.
  if (CLIP(file).empty()) file = "WIN.INI";
  constexpr std::string_view section = "DISPLAY STRINGS 2.0";
  // The target is a template parameter because the fields differ in capacity (63, 127 and 254).
  auto load = [&](auto& text, std::string_view key, std::string_view fallback) {
    std::optional<std::string> value = readIniValue(section, key, file);
    // Tests whether a value was found, not whether it has text, so an empty entry can blank out a
    // default. The view points into the local value and must be copied into the field before the
    // helper returns.
    text = value ? std::string_view(*value) : fallback;
  };
  // In the order the keys are read.
  load(ProgWinTitlePrvw, "ProgWinTitlePrvw", "Generating Report");
  load(ProgWinTitlePrnt, "ProgWinTitlePrnt", "Printing Report");
  load(ProgWinPctText, "ProgWinPctText", "% Completed");
  load(ProgWinRecText, "ProgWinRecText", "Records Read");
  load(ProgWinUsrText, "ProgWinUsrText", userText);
  load(PrinterDlgTitle, "PrinterDlgTitle", "Report Destination");
  load(AskPrvwDialogTitle, "AskPrvwDialogTitle", previewCaption);
  load(AskPrvwDialogText, "AskPrvwDialogText", previewQuestion);
  load(CancelAreYouSureTitle, "CancelAreYouSureTitle", "Question");
  load(CancelAreYouSureText, "CancelAreYouSureText", "Are you sure you want to CANCEL this Report?");
  load(CancelPrvwPartialTitle, "CancelPrvwPartialTitle", "Question");
  // This default is 64 characters, one more than the 63 most of the other fields hold.
  load(CancelPrvwPartialText, "CancelPrvwPartialText",
       "Report Cancellation Requested!||Preview Report generated so far?");
  load(NoDfltPrtrTitle, "NoDfltPrtrTitle", "WARNING!");
  // The four pieces join into one text of 218 characters; a longer wording must still fit the
  // field's 254.
  load(NoDfltPrtrText, "NoDfltPrtrText",
       "Warning:  No DEFAULT Printer Driver Found!||Printing may not occur correctly (or at all)|"
       "without a Default printer assigned.||Use CONTROL PANEL (PRINTERS) to set a|"
       "printer as your Default.||Continue with report anyway?");
  load(NothingToPrvwTitle, "NothingToPrvwTitle", "NOTE...");
  load(NothingToPrvwText, "NothingToPrvwText", "Nothing to Preview.");
  load(NothingToPrntTitle, "NothingToPrntTitle", "NOTE...");
  load(NothingToPrntText, "NothingToPrntText", "Nothing to Print.");
  load(AsciiOutTitle, "AsciiOutTitle", "Save to what Filename?");
  // Here "|" separates pairs of a description and its file mask, not lines.
  load(AsciiOutMasks, "AsciiOutMasks", "Text|*.TXT|All Files|*.*");
  load(DynLblErrTitle, "DynLblErrTitle", "Problem!");
  load(DynLblErrText1, "DynLblErrText1", "Sorry!||");
  load(DynLblErrText2, "DynLblErrText2", "||Does not support paper type:");
  load(ButtonYesNoCancel, "ButtonYesNoCancel", "&Yes|&No|&Cancel");
  load(ButtonYesNo, "ButtonYesNo", "&Yes|&No");
  load(ButtonYes, "ButtonYes", "&Yes");
  load(ButtonYesNoIgnore, "ButtonYesNoIgnore", "&Yes|&No|&Ignore");
  load(ButtonOk, "ButtonOk", "&Ok");
}

}  // namespace crv::ar
