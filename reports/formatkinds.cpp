/*
 * Describes the kinds of saved report format as constants and finds them by id or by report text.
 * Each constant holds its texts, a function naming the print procedure and a function that fills
 * the shared ARL record with defaults; some add flags and a further step. The list and form
 * settings live in registries keyed by the kind's report text, so that text must agree with the
 * one used at registration. The Browse procedures at the end open the list for one kind each.
 */
#include "reports/formatkinds.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "frame/formats/formatregistry.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "reports/statements/statements.h"

namespace crv::ar {

namespace {

// Drops trailing blanks only, so padded text compares equal to the plain one; leading blanks stay.
// The result views the caller's characters and must not outlive them.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Switches on the named ARL flags through member pointers. Flags not named are left as they were,
// not cleared.
void setDataTypes(std::initializer_list<Byte ARLIMITS_Rec::*> fields) {
  for (Byte ARLIMITS_Rec::*f : fields) ARL.*f = 1;
}

// The values are positional and must keep the order of FormatKind's members. The functions read
// and write ARL when called, not when the constant is built.
const FormatKind kAsOf{
    FormatKindId::AsOf,
    "As Of Invoice Analysis",
    "BrowseARAsOfLimits",
    "UpdateARAsOfLimits",
    "A/R Open AS-OF Report",
    [] { return std::string_view("PrintAROpenAsOf"); },
    [] {
      // Taken when the defaults are applied, so a new format starts with the fiscal period current
      // at that moment.
      ARL.HistoricalFP = static_cast<UShort>(CURRENTFISCALPERIOD);
      ARL.CustomerType = "A";
      setDataTypes({&ARLIMITS_Rec::TradeInvoices, &ARLIMITS_Rec::TMBillings, &ARLIMITS_Rec::ProgressBillings,
                    &ARLIMITS_Rec::InvoiceReceipts, &ARLIMITS_Rec::ProgressBillingReceipts});
      ARL.SortDetailByJob = 1;
      ARL.ReportFormat = "D";
      ARL.PrintOrder = "I";
      // Kept for the aging report, which shares these slots; the as-of analysis reads none.
      ARL.ReportType = "A";
      ARL.LabelFormat = "User";
      ARL.HistoricalAging = 1;
    }};

const FormatKind kJobStatus{
    FormatKindId::JobStatus,
    "Job Status Report",
    "BrowseARJobStatLimits",
    "UpdateARJobStatLimits",
    "A/R Job Status Report",
    [] { return std::string_view("PrintARJobStatus"); },
    [] {
      setDataTypes({&ARLIMITS_Rec::TMBillings, &ARLIMITS_Rec::ProgressBillings, &ARLIMITS_Rec::TMReceipts,
                    &ARLIMITS_Rec::ProgressBillingReceipts, &ARLIMITS_Rec::ChangeOrders});
      // The day on which the defaults are applied, not a fixed date.
      ARL.DateFrom = TODAY();
      ARL.SeparateByJob = 1;
    }};

const FormatKind kStatement{FormatKindId::Statement,
                            "Statement",
                            "BrowseARStatementLimits",
                            "UpdateARStatementLimits",
                            "A/R Statement",
                            [] { return std::string_view("PrintARStatementServer"); },
                            [] {
                              // These defaults leave TradeInvoices alone, although the step below
                              // reads it.
                              ARL.PrintOrder = "N";
                              ARL.StatementProcess = "U";
                            },
                            true,
                            false,
                            [] {
                              // For a statement, the TradeInvoices slot carries the e-mail choice.
                              // This step copies it to the global flag and resets DECIMALVARIABLE,
                              // so ARL must already hold the chosen format.
                              EmailStatementsFlag = ARL.TradeInvoices;
                              DECIMALVARIABLE = 0;
                            }};

const FormatKind kCustomerList{FormatKindId::CustomerList,
                               "Customer List",
                               "BrowseARCustomerListLimits",
                               "UpdateARCustomerListLimits",
                               "A/R Customer Listing",
                               [] { return std::string_view("PrintARCustServer"); },
                               [] {
                                 // These codes belong to this kind: "N" in ReportFormat is a
                                 // customer list value, while the aging and as-of defaults put "D"
                                 // in the same slot.
                                 ARL.PrintOrder = "I";
                                 ARL.ReportFormat = "N";
                               },
                               true,
                               false};

const FormatKind kAging{FormatKindId::Aging,
                        "Posted Invoice Analysis",
                        "BrowseARAgingLimits",
                        "UpdateARAgingLimits",
                        "A/R Aging/History Report",
                        [] {
                          // One kind serves two procedures, picked by the ARL record loaded at the
                          // time of the call: "H" gives the history and "A" the aging. Any other
                          // value gives an empty name, which the caller has to expect.
                          if (ARL.ReportType == "H") return std::string_view("PrintARHistory");
                          if (ARL.ReportType == "A") return std::string_view("PrintARAging");
                          return std::string_view();
                        },
                        [] {
                          ARL.DateLimitType = "I";
                          ARL.ReportFormat = "D";
                          ARL.CustomerType = "A";
                          ARL.PrintOrder = "I";
                          setDataTypes({&ARLIMITS_Rec::TradeInvoices, &ARLIMITS_Rec::TMBillings,
                                        &ARLIMITS_Rec::ProgressBillings, &ARLIMITS_Rec::SelectedInvoices,
                                        &ARLIMITS_Rec::InvoiceReceipts, &ARLIMITS_Rec::ProgressBillingReceipts});
                          // Makes a new format resolve to PrintARAging above; without a type here
                          // the procedure name could come out empty.
                          ARL.ReportType = "A";
                          ARL.LabelFormat = "User";
                          ARL.SortDetailByJob = 1;
                        }};

const FormatKind kProof{FormatKindId::Proof, "Invoice Proof Listing", "BrowseARProofLimits", "UpdateARProofLimits", "",
                        [] { return std::string_view("PrintARIProof"); },
                        [] {
                          // Only these two slots get defaults; no data type flags are switched on
                          // for this kind.
                          ARL.PrintOrder = "E";
                          ARL.InvoiceType = "B";
                        },
                        // Load Defaults keeps the proof listing's customer and job lists: choosing "List" again
                        // brings them back.
                        false, false};

}  // namespace

// Returns a reference to a constant that lives as long as the program, so callers may keep it.
// There is no default case, which lets a compiler that checks switches point out a new kind
// without one.
const FormatKind& formatKind(FormatKindId id) {
  switch (id) {
    case FormatKindId::AsOf:
      return kAsOf;
    case FormatKindId::JobStatus:
      return kJobStatus;
    case FormatKindId::Statement:
      return kStatement;
    case FormatKindId::CustomerList:
      return kCustomerList;
    case FormatKindId::Aging:
      return kAging;
    case FormatKindId::Proof:
      return kProof;
    case FormatKindId::Other:
      break;
  }
  // Reached for Other and for a value outside the list: both are treated as the as-of kind, so the
  // result does not show that the id was unknown.
  return kAsOf;
}

// Finds the kind by its report text, ignoring trailing blanks but not case. Unlike formatKind it
// has no fallback: unknown text gives null, which callers must test. A new kind has to be added to
// this list too, or its formats are not recognised.
const FormatKind* formatKindOf(std::string_view reportText) {
  for (const FormatKind* k : {&kAsOf, &kJobStatus, &kStatement, &kCustomerList, &kAging, &kProof}) {
    if (trimmed(reportText) == k->report) return k;
  }
  return nullptr;
}

// Looks up the list settings under the kind's report text. They must be registered before the
// first call; a missing entry throws, as it is a programming error and not a user's. Since
// formatKind maps Other to the as-of kind, Other gets that kind's list.
const FormatListConfig& formatListConfig(FormatKindId id) {
  const FormatKind& kind = formatKind(id);
  const FormatListConfig* c = FormatRegistry<FormatListConfig>::find(kind.report);
  if (!c) throw std::logic_error("no format list registered for " + std::string(kind.report));
  return *c;
}

// The same lookup for the edit form, in a separate registry: a kind with a list registered can
// still throw here.
const FormatFormConfig& formatFormConfig(FormatKindId id) {
  const FormatKind& kind = formatKind(id);
  const FormatFormConfig* c = FormatRegistry<FormatFormConfig>::find(kind.report);
  if (!c) throw std::logic_error("no format form registered for " + std::string(kind.report));
  return *c;
}

// These take no arguments, and their names repeat the browse texts in the constants above;
// renaming one means changing both. Each throws if its kind has no list registered.
void BrowseARAsOfLimits() { runFormatList(formatListConfig(FormatKindId::AsOf)); }
void BrowseARJobStatLimits() { runFormatList(formatListConfig(FormatKindId::JobStatus)); }
void BrowseARStatementLimits() { runFormatList(formatListConfig(FormatKindId::Statement)); }
void BrowseARCustomerListLimits() { runFormatList(formatListConfig(FormatKindId::CustomerList)); }
void BrowseARAgingLimits() { runFormatList(formatListConfig(FormatKindId::Aging)); }
void BrowseARProofLimits() { runFormatList(formatListConfig(FormatKindId::Proof)); }

}  // namespace crv::ar
