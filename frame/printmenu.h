#pragma once
// The right-click menu of a print button: preview as set, straight to the default printer
// for this one print, or nothing. Its items carry the preview, printer and cross icons.
#include <string_view>

namespace crv::ar {

inline constexpr std::string_view kPrintMenu =
    "[~preview.ico]&Preview the Report to Screen|[~print.ico]Print Report Directly to Default Printer|[~cross.ico]Cancel";

// POPUP's answers to kPrintMenu.
enum PrintMenuChoice { PrintPreview = 1, PrintDirect = 2 };

}  // namespace crv::ar
