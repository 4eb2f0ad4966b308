/*
 * Cuts a form file's path into folder and name, then hands both to the report engine through its
 * shared settings, where a later call replaces an earlier one's values.
 */
#include "reports/statements/statementdesigner.h"

#include "platform/components/designer/runtimereport.h"

namespace crv::ar {

DesignerFileParts designerFileParts(std::string_view path) {
  // Either slash counts as a separator and the last one stays with the folder, so "a/b\c.frm"
  // gives "a/b\" and "c.frm".
  const std::size_t at = path.find_last_of("\\/");
  if (at == std::string_view::npos) return {std::string(), std::string(path)};
  return {std::string(path.substr(0, at + 1)), std::string(path.substr(at + 1))};
}

void setDesignerFile(const DesignerFileParts& parts) {
  designer::FRB::REPORTSEARCHPATH = parts.searchPath;
  designer::FRB::REPORTFILENAME = parts.fileName;
  designer::FRB::REPORTEDITACTION = 0;
}

}  // namespace crv::ar
