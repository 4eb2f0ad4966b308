#pragma once
// The sample company's forms of the designed reports: the statement, the aging, customer,
// job status, receipt and draw continuation prints the menu designs and prints, and the designed
// cover of a draw. Each is a form a user could have laid out in the designer, in the company's
// forms folder; the statement's is named in the company's settings while statements still print
// in the standard format (corvane company set --statement-format ZazaDivov prints them on it),
// the other five in the settings file, where the menu's "Designed Forms" entries find them; the
// draw cover's on the draw job that prints it.
#include <string>
#include <utility>
#include <vector>

#include "platform/components/designer/formfile.h"

namespace crv::host {

// The sample's form of a designed report print ("PrintARStatementFM", "PrintARAgingFM",
// "PrintARCustFM", "PrintARJobStatFM", "PrintARRcptFM", "PrintAIACoverFM",
// "PrintAIAContinuationFM").
designer::FormFile demoReportForm(std::string_view reportType);

// The draw cover's form as a job names it ("Forms\\DrawCover.frm").
std::string demoDrawCoverForm();

// Writes the seven forms into the forms folder and names the statement's in the SYSTEMS row
// (open, in the sample's transaction). Throws HostError.
void writeDemoReportForms();

// The settings-file keys that name the five forms the menu prints ("AgingDesignerFile" …).
std::vector<std::pair<std::string, std::string>> demoReportFormKeys();

}  // namespace crv::host
