#pragma once
// The built-in import sources: "*Invoices Exported from Corvane", which reads the invoice
// export, and the sources named "*Import from " and an outside billing system. Their layouts are
// fixed: opening the import window puts them back.
#include <string_view>

namespace crv::exchange {

// The fixed layout of a built-in title; empty for any other title.
std::string_view builtInLayout(std::string_view title);
// Puts each built-in source's layout back and creates "*Invoices Exported from Corvane" when no
// source carries a built-in title.
void restoreBuiltInSources();

}  // namespace crv::exchange
