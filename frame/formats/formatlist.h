#pragma once
// The list of the saved formats of one report: where the user picks a format and runs the
// report, adds, changes and deletes formats through the kind's form, copies one and adds
// one to the favourite reports. Every format list of the module is this one window,
// configured per kind:
//
//   void BrowseARAgingLimits() {
//     static const FormatListConfig config{
//         .kind = &formatKind(FormatKindId::Aging), .windowId = "P60$QUICKWINDOW",
//         .title = "AR Aging & History Reports", .helpTopic = "html/AR_Aging_and_History_Reports.htm",
//         .tips = {…}, .dateLeft = true};
//     runFormatList(config);
//   }
//
// What the list does:
// - rows: the ARLIMITS rows whose ARL:Report is the kind's text, by title; columns title,
//   owner and modify date (blank when 0); alternate rows shaded;
// - Insert/Change/Delete open the kind's form (FormatKind::form) with the request, not in
//   view mode; Delete first refuses a format locked by another user who still exists;
// - "Duplicate Highlighted Report" copies the highlighted format (reportformat.h) and
//   highlights the copy; "Add to Favorite Reports" (kinds with a favourites text) adds it
//   to the user's favourites; both do nothing on an empty list;
// - Print runs the highlighted format (a format with id 0 gets one first); a right click
//   on Print offers preview, print directly and cancel; an empty list says so;
// - GlobalReportLimit other than 0 at opening (kinds with oneRowMode) shows only that
//   format and hides Insert, Delete and the favourites button.
#include <string>
#include <string_view>

#include "frame/formats/reportformat.h"

namespace crv::ar {

struct FormatListTips {
  std::string list, insert, change, remove, print;
};

struct FormatListConfig {
  const FormatKind* kind = nullptr;
  std::string windowId;  // "P60$QUICKWINDOW"
  std::string title;     // the window's caption
  std::string helpTopic;
  FormatListTips tips;
  std::string firstHeader = "Report Title";
  bool oneRowMode = true;  // GlobalReportLimit narrows the list to one format
  bool dateLeft = false;   // the "Modify Date" column left-aligned
};

// Runs the list window for the configuration (the request in GLOBALREQUEST, as every
// list). The configuration must outlive the call.
void runFormatList(const FormatListConfig& config);

// The registered list of the kind whose report text this is (frame/formats/formatregistry.h);
// null when none registered.
const FormatListConfig* findFormatList(std::string_view report);

}  // namespace crv::ar
