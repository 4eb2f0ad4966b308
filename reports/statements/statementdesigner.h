#pragma once
// The statement run's hand-off to the report designer's print: which form file to print.
#include <string>
#include <string_view>

#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

struct DesignerFileParts {
  std::string searchPath;  // the folder, with its trailing separator; blank for a bare name
  std::string fileName;
};
// Splits a form file's path at its last folder separator.
DesignerFileParts designerFileParts(std::string_view path);

// The form the next designer print loads, and 0: print it (not design it).
inline Str<128> StatementDesignerSearchPath;
inline Str<80> StatementDesignerFileName;
inline Byte StatementDesignerEditAction = 0;
void setDesignerFile(const DesignerFileParts& parts);

}  // namespace crv::ar
