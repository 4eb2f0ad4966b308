#pragma once
// The statement run's hand-off to the report designer's print: which form file to print.
#include <string>
#include <string_view>

namespace crv::ar {

struct DesignerFileParts {
  std::string searchPath;  // the folder, with its trailing separator; blank for a bare name
  std::string fileName;
};
// Splits a form file's path at its last folder separator.
DesignerFileParts designerFileParts(std::string_view path);

// The engine's file settings for the next print: this form, printed (not designed).
void setDesignerFile(const DesignerFileParts& parts);

}  // namespace crv::ar
