#pragma once
// Saved report formats: one ARLIMITS row per set of limits a user keeps for a report, and
// the rules every format list, form and report applies to them.
//
// A format belongs to one report kind for good (ARL:Report, blank-padded text). It has an
// owner (ARL:UserID) who may lock it (ARL:Locked): then nobody else may change or delete it,
// while anyone may still print it, copy it or add it to their favourite reports (MEMLIMIT).
// The customers and jobs of a "List" choice and the user-defined-field filters are LIMLIST
// rows owned by "ARLimits" and the format's id.
//
//   const FormatKind& k = formatKind(FormatKindId::Aging);          // a kind (the receivables
//                                                                    // six: reports/formatkinds.h)
//   if (deleteRefusedByLock(ARL, USERID.view())) …                  // "Report Cannot Be Deleted"
//   ARL.ReportTitle = copyTitle(ARL.ReportTitle.view());             // "Copy of " + first 32
//   primeFormatDefaults(k, USERID.view());                           // a new row, Load Defaults
//   runFormatReport(k);                                              // ReportFilter := id, the report
//
// Other subsystems that keep formats in ARLIMITS describe their kind with their own
// FormatKind (report text, list and form names, report, favourites text, defaults) and use
// the same rules; frame/formats/formatlist.h and frame/formats/formatform.h are the list and the form.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv::ar {

// The colour of the readability bars a format gets when it has none (a light green).
inline constexpr Long kDefaultBarColor = 14155735;
// The owner kind of a format's LIMLIST rows and of its favourite rows.
inline constexpr std::string_view kLimitsOwner = "ARLimits";

// The six kinds of receivables formats; Other for the kinds other reports define.
enum class FormatKindId : std::uint8_t { AsOf, JobStatus, Statement, CustomerList, Aging, Proof, Other };

// What sets one kind of format apart. Filled once per kind; other subsystems may define
// kinds of their own with the same shape.
struct FormatKind {
  FormatKindId id{};
  std::string_view report;     // ARL:Report of its rows
  std::string_view list;       // the list procedure's name
  std::string_view form;       // the form procedure's name
  std::string_view favourite;  // MEMLIMIT entry text; empty: cannot be a favourite
  // The report a format of this kind runs, chosen from the row in the ARLIMITS buffer; an
  // empty name runs nothing (an aging format whose report type is neither 'A' nor 'H').
  std::function<std::string_view()> reportFor;
  // The kind's default limits (after the row was cleared, report text and owner set).
  std::function<void()> defaults;
  // Whether Load Defaults also removes the format's LIMLIST rows.
  bool defaultsClearItemLists = true;
  // Whether the kind's forms show readability bars (a new row gets the default colour).
  bool readabilityBars = true;
  // Hand-offs the kind's report reads besides the id, set just before it runs.
  std::function<void()> beforeRun = {};
};

// ---- owner and lock

// Owner and user compared as text, trailing blanks ignored ("ABC" is "ABC       ").
bool sameUser(std::string_view a, std::string_view b);
// Locked against `user`: locked, with an owner who is someone else. A format without owner
// is locked against nobody.
bool lockedAgainst(const ARLIMITS_Rec& row, std::string_view user);
// The owner is still a user (a USERFILE row, read through a buffer of its own).
bool ownerIsUser(std::string_view owner);
// A delete by `user` is refused: locked against them by an owner who is still a user.
bool deleteRefusedByLock(const ARLIMITS_Rec& row, std::string_view user);
// "This report is locked and can only be modified or deleted by user " + owner + ".".
std::string lockMessage(std::string_view owner);

// ---- copies, favourites, ids

// "Copy of " + title, cut to the 40 characters of ARL:ReportTitle.
std::string copyTitle(std::string_view title);
// The copy of the format in the ARLIMITS buffer, inserted under the next id, owned by
// `user`, unlocked and dated today; item lists and favourites stay with the original. The
// buffer holds the copy afterwards. False (reported: error text + " Inserting ARLimits")
// when it could not be written.
bool duplicateFormat(std::string_view user);

enum class FavouriteResult : std::uint8_t { Added, AlreadyThere, Failed };
// Adds the format in the ARLIMITS buffer to `user`'s favourite reports under the kind's
// entry text, unless it is there already. Failures are reported (" Autoincrementing
// MemLimit", " Inserting MemLimit").
FavouriteResult addFavourite(const FormatKind& kind, std::string_view user);

// A format whose id is 0 gets the next id, written back over the row read last; true when
// the buffer's row has a non-zero id afterwards.
bool giveFormatAnId();

// The id as the reports read it from ReportFilter: decimal digits, nothing else.
std::string formatFilter(ULong id);
// Runs the format in the ARLIMITS buffer: ReportFilter := its id, the kind's report, then
// GLO.PRINTPREVIEW back to 1 when the report left it 0. The kind's beforeRun comes first
// (the statement kind: whether to e-mail from the row, DECIMALVARIABLE 0 for every
// customer the format selects).
// False when the kind names no report for the row (nothing runs).
bool runFormatReport(const FormatKind& kind);

// ---- defaults and item lists

// A new or reset row of the kind: the buffer keeps ARL:LimitID (and, with keepTitle, the
// title); everything else is cleared, then the report text, the owner `user`, the kind's
// defaults and (with readability bars) the default colour are set.
void primeFormatDefaults(const FormatKind& kind, std::string_view user, bool keepTitle = false);
// Removes every LIMLIST row of the format `limitId` (all field names), and nothing of any
// other format or owner kind: all of them or, when the database fails, none (false).
bool deleteItemLists(ULong limitId);

// The aging-period choices from the company's four day counts: "User", "1-N1",
// "N1+1-N2", "N2+1-N3", "N3+1-N4", "N4+1+".
std::array<std::string, 6> agingPeriodTexts(int n1, int n2, int n3, int n4);

}  // namespace crv::ar
