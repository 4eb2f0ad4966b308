#pragma once
// The configurations of the six receivables format forms and lists, one kind per file; the
// folder's procedure table registers them (reports/formatregistry.h).
#include "reports/formatform.h"
#include "reports/formatlist.h"

namespace crv::ar {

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

}  // namespace crv::ar
