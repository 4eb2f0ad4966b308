#include "platform/suite/crvmisc/reportexport.h"

#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/dialogs.h"

namespace crv {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A queued line as written: its tabs separate fields, any line break left in it is a
// value's and is escaped, so the line stays one line of the file.
std::string writtenLine(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t' || !isControl(c)) out += c;
    else out += ' ';
  }
  return out;
}

}  // namespace

std::string exportField(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += isControl(c) ? ' ' : c;
    }
  }
  return out;
}

void addExportLine(std::initializer_list<std::string_view> fields) {
  std::string line;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) line += '\t';
    first = false;
    line += exportField(f);
  }
  RXQ.Line = line;
  ADD(RXQUEUE);
}

void REPORTEXPORT() {
  std::string file = "Report Export.txt";
  if (!ui::FILEDIALOG("Export Report", file, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*",
                      ui::FILEDLG::Save | ui::FILEDLG::LongName)) {
    return;
  }
  // Only ever a new file: the answer never replaces a file that is there.
  if (const NamedFile chosen = chosenFile(file); !chosen) {
    ui::MESSAGE(chosen.refusal, "File Name Refused", ui::ICON::Exclamation);
    return;
  }
  std::string text(Bom);
  for (const RxEntry& e : RXQUEUE) {
    text += writtenLine(e.Line.clip());
    text += "\r\n";
  }
  std::string why;
  if (!writeChosenFile(file, text, why)) {
    ui::MESSAGE("The report could not be exported to " + mapPath(file) + ".|" + ERROR(), "Export Report",
                ui::ICON::Exclamation);
  }
}

}  // namespace crv
