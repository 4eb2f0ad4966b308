#pragma once
// The texts every printed report shows around its pages: the progress window, the cancel
// questions, the nothing-printed messages and their button sets. An installation rewords
// them in section "DISPLAY STRINGS 2.0" of an INI file; each report loads them at its start.
//
// The texts are process-wide: every report that starts overwrites them, and a report may
// replace a few of them itself (the nothing-printed message) for the rest of its run. In a
// message "|" breaks the line; in a button set "|" separates the buttons and "&" marks the
// access key.
#include <string_view>

#include "platform/runtime/str.h"

namespace crv::ar {

inline Str<63> ProgWinTitlePrvw;
inline Str<63> ProgWinTitlePrnt;
inline Str<63> ProgWinPctText;
inline Str<63> ProgWinRecText;
inline Str<63> ProgWinUsrText;
inline Str<63> PrinterDlgTitle;
inline Str<63> AskPrvwDialogTitle;
inline Str<63> AskPrvwDialogText;
inline Str<63> CancelAreYouSureTitle;
inline Str<63> CancelAreYouSureText;
inline Str<63> CancelPrvwPartialTitle;
inline Str<127> CancelPrvwPartialText;
inline Str<63> NoDfltPrtrTitle;
inline Str<254> NoDfltPrtrText;
inline Str<63> NothingToPrvwTitle;
inline Str<63> NothingToPrvwText;
inline Str<63> NothingToPrntTitle;
inline Str<63> NothingToPrntText;
inline Str<63> AsciiOutTitle;
inline Str<63> AsciiOutMasks;
inline Str<63> DynLblErrTitle;
inline Str<63> DynLblErrText1;
inline Str<63> DynLblErrText2;
inline Str<63> ButtonYesNoCancel;
inline Str<63> ButtonYesNo;
inline Str<63> ButtonYes;
inline Str<63> ButtonYesNoIgnore;
inline Str<63> ButtonOk;

// What the reports pass.
inline constexpr std::string_view ReportDisplayStringsFile = "CPCSRPTS.INI";
inline constexpr std::string_view ReportPreviewCaption = "Preview";
inline constexpr std::string_view ReportPreviewQuestion = "Do you wish to PREVIEW this Report?";

// Loads the 28 texts from section "DISPLAY STRINGS 2.0" of iniFile ("WIN.INI" when blank; a
// bare name is found where the INI functions find it). A key that is absent takes its
// built-in default; a key present with an empty value gives an empty text. The three
// caller-given texts are the defaults of ProgWinUsrText, AskPrvwDialogTitle and
// AskPrvwDialogText. The file is only read.
void LoadReportDisplayStrings(std::string_view iniFile, std::string_view userText,
                              std::string_view previewCaption, std::string_view previewQuestion);

}  // namespace crv::ar
