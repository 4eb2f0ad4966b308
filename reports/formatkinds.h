#pragma once
// The configurations of the six receivables format forms, one per kind's file.
#include "reports/formatform.h"

namespace crv::ar {

FormatFormConfig asOfConfig();
FormatFormConfig jobStatusConfig();
FormatFormConfig statementConfig();
FormatFormConfig customerListConfig();
FormatFormConfig agingConfig();
FormatFormConfig proofConfig();

}  // namespace crv::ar
