#pragma once
// The six receivables kinds of saved formats (as of, job status, statement, customer list,
// aging, proof): the kinds themselves, the configurations of their forms and lists (one kind
// per file; the folder's procedure table registers them, frame/formats/formatregistry.h),
// and their list and form procedures.
#include <string_view>

#include "frame/formats/formatform.h"
#include "frame/formats/formatlist.h"

namespace crv::ar {

const FormatKind& formatKind(FormatKindId id);
// The kind whose report text this is (trailing blanks ignored); null for none of the six.
const FormatKind* formatKindOf(std::string_view reportText);

// The list of a receivables kind, for a caller that runs one with changes; a kind without a
// registered list is a fault of the program: std::logic_error.
const FormatListConfig& formatListConfig(FormatKindId id);
// The form of a receivables kind, for a caller that runs one with changes (another report
// behind Save and Print, a window of its own). A kind without a registered form is a fault
// of the program: std::logic_error.
const FormatFormConfig& formatFormConfig(FormatKindId id);

FormatFormConfig asOfConfig();
FormatFormConfig jobStatusConfig();
FormatFormConfig statementConfig();
FormatFormConfig customerListConfig();
FormatFormConfig agingConfig();
FormatFormConfig proofConfig();

FormatListConfig asOfListConfig();
FormatListConfig jobStatusListConfig();
FormatListConfig statementListConfig();
FormatListConfig customerListListConfig();
FormatListConfig agingListConfig();
FormatListConfig proofListConfig();

// The tips of the lists of posted-invoice reports (the as-of and aging lists).
FormatListTips postedInvoiceTips();

// The six lists of the receivables formats.
void BrowseARAsOfLimits();
void BrowseARJobStatLimits();
void BrowseARStatementLimits();
void BrowseARCustomerListLimits();
void BrowseARAgingLimits();
void BrowseARProofLimits();

// The six forms of the receivables formats.
void UpdateARAsOfLimits();
void UpdateARJobStatLimits();
void UpdateARStatementLimits();
void UpdateARCustomerListLimits();
void UpdateARAgingLimits();
void UpdateARProofLimits();

}  // namespace crv::ar
