/*
 * Sends what a list shows to a CSV or tabbed file, the clipboard, a printed report or an e-mailed
 * PDF. The list is first copied into a SendToTable of plain text, and every destination works from
 * that copy, not from the control. A small window collects the choices and stays open until a send
 * succeeds or the user cancels. Printing and e-mail share one report builder, whose page files are
 * temporary and are removed by the code that asked for them.
 */
#include "platform/suite/crvdata/sendto.h"
#include "platform/suite/crvdata/desktop.h"

#include <algorithm>
#include <memory>

#include "platform/abc/editpopup.h"
#include "platform/abc/window.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/preview/printpreview.h"
#include "platform/report/layout.h"
#include "platform/report/report.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/keepcall.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

namespace crv {

namespace {

using abc::Level;

constexpr std::string_view kCaption = "Send List Contents To";
// The UTF-8 byte order mark, by which spreadsheets recognise the encoding of a text file. Only
// saved files get it; clipboard text does not.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// These numbers are also the values of the window's radio buttons, so a new destination needs an
// entry here, a radio and a case in send().
enum Destination : Byte { Csv = 1, Tabbed = 2, Clipboard = 3, Printed = 4, Email = 5 };

// A number as lists show one: "1,250.00", "-12.5", "$1,250.00", "(12.50)", "12%".
bool looksNumeric(std::string_view s) {
  // Strips the decoration before parsing: "$1,250.00" becomes "1250.00" and "(12.50)" becomes
  // "12.50". Text made only of decoration leaves nothing and is not a number.
  std::string t;
  for (char c : s)
    if (c != ',' && c != '$' && c != '%' && c != ' ' && c != '(' && c != ')') t += c;
  return !t.empty() && Decimal::parse(t).has_value();
}

// A spreadsheet reads a cell starting with one of these as a formula.
std::string spreadsheetSafe(std::string cell) {
  // The numeric test keeps "-12.5" a usable number, while "=A1+B1" gets a leading apostrophe and
  // is read as text.
  if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@') && !looksNumeric(cell))
    cell.insert(cell.begin(), '\'');
  return cell;
}

std::string csvCell(const std::string& raw) {
  // The apostrophe has to go in before the quoting, so that it ends up inside the quotes. The cell
  // =A,"B" first becomes '=A,"B" and is then written as "'=A,""B""".
  const std::string cell = spreadsheetSafe(raw);
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string tabCell(const std::string& raw) {
  std::string cell = spreadsheetSafe(raw);
  // The tabbed format has no quoting, so a tab or line break inside a cell would start a new
  // column or row. Each such character becomes one space, so a CR LF pair leaves two.
  for (char& c : cell)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return cell;
}

// The common writer of both text formats; the cell function supplies the escaping, for headings as
// well as rows. Every line gets lineEnd, the last one included.
template <class Cell>
std::string lines(const SendToTable& t, bool headings, char separator, std::string_view lineEnd, Cell cell) {
  std::string out;
  // The text argument fetches the string from an element, which lets one lambda write both Column
  // headers and plain cell strings.
  auto line = [&](const auto& cells, auto text) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i) out += separator;
      out += cell(text(cells[i]));
    }
    out += lineEnd;
  };
  if (headings) line(t.columns, [](const SendToTable::Column& c) { return c.header; });
  for (const auto& row : t.rows) line(row, [](const std::string& s) { return s; });
  return out;
}

// A blank title gives "List", so the CSV of an untitled list is offered as "List.csv". The title
// may hold characters a file name can't, hence the pass through safeFileName.
std::string fileNameFor(std::string_view title, std::string_view extension) {
  std::string base(clipView(title));
  if (base.empty()) base = "List";
  return safeFileName(base + std::string(extension));
}

// ---- the printed list ----------------------------------------------------------------------

// The report of a list: a page header with the title, the page number and the column
// headings; one detail line per row. Portrait letter, landscape when the columns are wide.
struct ListReport {
  report::Report rpt;
  report::Id detail = 0;
  // The text of the row being printed. The cells' source functions read it through a captured
  // this, so a ListReport must stay where it was built and not be copied or moved.
  std::vector<std::string> current;

  ListReport(const SendToTable& t, std::string_view title) {
    int totalWidth = 0;
    // Counting each column as at least 1 keeps the total above zero whenever there is a column to
    // divide for.
    for (const auto& c : t.columns) totalWidth += std::max(c.width, 1);
    // A total of exactly 400 still prints portrait. The orientation is set before the page width
    // is read, because the layout below is measured from it.
    const bool landscape = totalWidth > 400;
    if (landscape) rpt.setOrientation(report::Orientation::Landscape);
    rpt.title = std::string(clipView(title));
    const int32_t margin = 500;
    const int32_t width = rpt.pageWidth() - 2 * margin;
    const int32_t headerHeight = 800;
    rpt.setDetailArea({margin, margin + headerHeight, width, rpt.pageHeight() - 2 * margin - headerHeight});

    report::Font plain;
    plain.size = 9;
    report::Font bold = plain;
    bold.bold = true;
    report::Font heading = bold;
    heading.size = 12;

    const report::Id header = rpt.setHeader({margin, margin, width, headerHeight});
    rpt.addLabel(header, {0, 0, width * 3 / 4, 250}, rpt.title).font = heading;
    auto& page = rpt.addLabel(header, {width * 3 / 4, 0, width / 4, 200},
                              "Page " + std::string(report::PagePlaceholder) + " of " +
                                  std::string(report::PagesPlaceholder));
    page.font = plain;
    page.align = report::HAlign::Right;
    rpt.addLabel(header, {0, 260, width, 200}, FORMAT(TODAY(), "@d18")).font = plain;

    detail = rpt.addDetail("?DETAIL", 190);
    // Sized before any row is printed, since each cell function indexes it by column number.
    current.assign(t.columns.size(), std::string());
    int32_t x = 0;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
      const auto& c = t.columns[i];
      // Each column gets its share of the page: widths 30 and 70 on a 7500 line give 2250 and
      // 5250. The product is taken in 64 bits, and rounding down keeps the sum within the line.
      const int32_t w = static_cast<int32_t>(static_cast<int64_t>(width) * std::max(c.width, 1) / totalWidth);
      const report::HAlign align = c.right ? report::HAlign::Right : report::HAlign::Left;
      // The box is 60 narrower than the column's share, leaving a gap before the next column, but
      // never under 10. The detail cell uses the same x and width, so headings stand over their
      // data.
      auto& h = rpt.addLabel(header, {x, 560, std::max<int32_t>(w - 60, 10), 190}, c.header);
      h.font = bold;
      h.align = align;
      const report::Rect box{x, 0, std::max<int32_t>(w - 60, 10), 180};
      auto& cell = rpt.addString(detail, "?CELL" + std::to_string(i + 1), box, "",
                                 report::Source::function([this, i] { return Value(current[i]); }));
      cell.font = plain;
      cell.align = align;
      x += w;
    }
    rpt.addHRule(header, {0, headerHeight - 40}, width);
  }

  // The page files of the list (the caller removes them); false with the reason.
  bool print(const SendToTable& t, std::vector<std::string>& pages, std::string& error) {
    report::ReportRun run(rpt);
    for (const auto& row : t.rows) {
      // A row shorter than the column list prints blanks in the remaining cells; without this they
      // would repeat the row before.
      for (std::size_t i = 0; i < current.size(); ++i) current[i] = i < row.size() ? row[i] : std::string();
      if (!run.PRINT(detail)) {
        error = run.error();
        return false;
      }
    }
    // The run is closed before its pages are taken. On any failure the caller's pages vector is
    // left as it was.
    if (!run.close()) {
      error = run.error();
      return false;
    }
    pages = run.takePages();
    return true;
  }
};

void removeFiles(const std::vector<std::string>& files) {
  for (const auto& f : files) REMOVE(f);
}

// ---- the window ------------------------------------------------------------------------------

struct Choices {
  // Bound to the window's option control, and read directly by the switch in send().
  Byte destination = Csv;
  Byte headings = 1;
  Str<255> emailTo;
  Str<512> title;
  Str<60> size;
};

// Runs the choice window and carries out the chosen send. It keeps references only, so the window,
// the choices and the table must outlive it.
class SendWindow : public abc::WindowManager {
 public:
  SendWindow(ui::Window& w, Choices& c, const SendToTable& t) : win_(w), c_(c), table_(t) {}

  Level Init() override {
    Level rv = WindowManager::Init();
    if (rv != Level::Benign) return rv;
    OKControl = win_.feq("?OK");
    CancelControl = win_.feq("?Cancel");
    Open(win_);
    // Sets the e-mail fields to match the starting destination; with Csv they begin disabled.
    enableEmail();
    return Level::Benign;
  }

  // Changing the destination only switches the e-mail fields, while OK attempts the send. Anything
  // else goes to the base class.
  Level TakeAccepted() override {
    const int f = ui::ACCEPTED();
    if (f == win_.feq("?Destination")) {
      enableEmail();
      return Level::Benign;
    }
    if (f == OKControl) {
      win_.update();
      // Only a successful send sets the completed response. After a failure or a cancelled file
      // dialog the window stays, and the user can try another destination.
      if (send()) SetResponse(abc::req::Completed);
      return Level::Notify;
    }
    return WindowManager::TakeAccepted();
  }

 private:
  void enableEmail() {
    const bool on = c_.destination == Email;
    win_["?EmailPrompt"].disable(!on);
    win_["?EmailTo"].disable(!on);
  }

  // Returns false without a message when the user cancels the file dialog; a refused name and a
  // failed write each show one.
  bool saveFile(std::string_view extension, std::string_view filter, const std::string& text) {
    std::string file = fileNameFor(c_.title.clip(), extension);
    if (!ui::FILEDIALOG("Save List Contents", file, filter, ui::FILEDLG::Save | ui::FILEDLG::LongName)) return false;
    // Only ever a new file: the answer never replaces a file that is there.
    if (const NamedFile chosen = chosenFile(file); !chosen) {
      ui::MESSAGE(chosen.refusal, "File Name Refused", ui::ICON::Exclamation);
      return false;
    }
    std::string why;
    if (!writeChosenFile(file, std::string(kBom) + text, why)) {
      ui::MESSAGE("The list could not be saved to " + mapPath(file) + ".|" + ERROR(), kCaption, ui::ICON::Exclamation);
      return false;
    }
    return true;
  }

  // Returns true even when the user leaves the preview without printing, so the window then
  // closes. False means that the pages could not be made.
  bool printed() {
    ListReport list(table_, c_.title.clip());
    std::vector<std::string> pages;
    std::string error;
    if (!list.print(table_, pages, error)) {
      ui::MESSAGE("The list could not be printed.|" + error, kCaption, ui::ICON::Exclamation);
      return false;
    }
    preview::PreviewOptions options;
    options.zoomFlags = preview::previewZoomFlags(GLO.PREVIEWZOOM);
    if (preview::PRINTPREVIEW(pages, list.rpt, options) == 1) {
      // The copies are arranged in a second vector, so pages still names each file once for the
      // removal below.
      std::vector<std::string> copies = pages;
      preview::HANDLECOPIES(copies, list.rpt.copies, list.rpt.collate);
      preview::FlushPreview(copies, list.rpt);
    }
    // Runs whether or not the preview led to printing.
    removeFiles(pages);
    return true;
  }

  // Makes the PDF first and hands its path to the mailer, where any result but 0 counts as not
  // sent.
  bool emailed() {
    const std::string pdf = uniqueTempName(fileNameFor(c_.title.clip(), ""), "pdf");
    std::string error;
    if (!sendToPdf(table_, c_.title.clip(), pdf, error)) {
      ui::MESSAGE("The list could not be made into a PDF file.|" + error, kCaption, ui::ICON::Exclamation);
      return false;
    }
    // The PDF stays in this session's temporary folder: the e-mail window may still send it.
    if (mail::CPCSPDFEmailer(2, pdf, c_.emailTo.clip(), "", c_.title.clip(),
                             "The list \"" + c_.title.clip() + "\" is attached.") != 0) {
      ui::MESSAGE("The list was not e-mailed.|" + mail::lastPDFEmailResult().error, kCaption, ui::ICON::Exclamation);
      return false;
    }
    return true;
  }

  // The result tells TakeAccepted whether the window may close. The headings choice affects the
  // text formats only; the report has its column headings in any case.
  bool send() {
    const bool headings = c_.headings != 0;
    switch (c_.destination) {
      case Csv:
        return saveFile(".csv", "Comma-separated files (*.csv)|*.csv|All files (*.*)|*.*", sendToCsv(table_, headings));
      case Tabbed:
        return saveFile(".txt", "Text files (*.txt)|*.txt|All files (*.*)|*.*", sendToTabbed(table_, headings));
      case Clipboard:
        // The clipboard gets the tabbed form with bare "\n" line ends.
        abc::SetClipboardText(sendToTabbed(table_, headings, "\n"));
        return true;
      case Printed:
        return printed();
      case Email:
        return emailed();
      default:
        return false;
    }
  }

  ui::Window& win_;
  Choices& c_;
  const SendToTable& table_;
};

}  // namespace

// Copies the visible text of the list. Control columns and rows are numbered from 1, the table's
// vectors from 0, and shown holds the control's number for each column kept.
SendToTable sendToTable(const ui::Control& list) {
  SendToTable t;
  std::vector<int> shown;
  for (int n = 1; n <= list.columnCount(); ++n) {
    const ui::Column& col = list.column(n);
    // A column of no width is hidden from the user, so it is not sent either.
    if (col.width <= 0) continue;
    shown.push_back(n);
    // Decimal alignment is reduced to right alignment, the only distinction the report makes.
    t.columns.push_back({col.header, col.width, col.align == ui::Align::Right || col.align == ui::Align::Decimal});
  }
  const int rows = list.rowCount();
  t.rows.reserve(static_cast<std::size_t>(std::max(rows, 0)));
  for (int r = 1; r <= rows; ++r) {
    const ui::Row row = list.row(r);
    std::vector<std::string> cells;
    cells.reserve(shown.size());
    for (int n : shown) cells.push_back(list.cellText(row, n));
    t.rows.push_back(std::move(cells));
  }
  // A column that shows nothing at all (a tag icon) is left out.
  for (std::size_t i = t.columns.size(); i-- > 0;) {
    bool empty = clipView(t.columns[i].header).empty();
    for (const auto& row : t.rows) empty = empty && clipView(row[i]).empty();
    if (!empty) continue;
    // The heading and the cell of every row go together; otherwise the later cells would stand
    // under the wrong headings.
    t.columns.erase(t.columns.begin() + static_cast<std::ptrdiff_t>(i));
    for (auto& row : t.rows) row.erase(row.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return t;
}

std::string sendToCsv(const SendToTable& table, bool headings) {
  return lines(table, headings, ',', "\r\n", csvCell);
}

std::string sendToTabbed(const SendToTable& table, bool headings, std::string_view lineEnd) {
  return lines(table, headings, '\t', lineEnd, tabCell);
}

// Prints the list to page files and joins them into the PDF at pdfPath. The page files are removed
// whether or not the joining worked, and error takes the reason from either step.
bool sendToPdf(const SendToTable& table, std::string_view title, const std::string& pdfPath, std::string& error) {
  ListReport list(table, title);
  std::vector<std::string> pages;
  if (!list.print(table, pages, error)) return false;
  report::PdfInfo info;
  info.title = std::string(clipView(title));
  const bool ok = report::pagesToPdf(pages, pdfPath, info, &error);
  removeFiles(pages);
  return ok;
}

void SendTo_Window(ui::Control& list, Long /*message*/, const SendToBlock& block) {
  // The caller's block is const, so a copy is filled in. A list already named in the block takes
  // precedence over the list argument.
  SendToBlock b = block;
  if (!b.List) b.List = &list;
  SendTo_Window(b);
}

void SendListContents(ui::Control& list, std::string_view title) {
  SendToBlock block;
  // The kind that SendTo_Window accepts; any other is turned away with a message.
  block.Kind = 2;
  block.List = &list;
  block.Title = std::string(title);
  block.Module = ds_GetHModule();
  SendTo_Window(list, SendToMessage, block);
}

void SendTo_Window(const SendToBlock& block) {
  if (block.Kind != 2 || !block.List) {
    ui::MESSAGE("Only the contents of a list can be sent.", kCaption, ui::ICON::Exclamation);
    return;
  }
  // The contents are read before the window opens, so what is sent is the list as it stood at that
  // moment.
  const SendToTable table = sendToTable(*block.List);
  if (table.rows.empty()) {
    ui::MESSAGE("The list is empty: there is nothing to send.", kCaption, ui::ICON::Information);
    return;
  }
  KeepCallGlobals kept;
  Choices c;
  c.title = block.Title.clip();
  // Counts what will be sent, after hidden and empty columns are gone, for example "1 row, 3
  // columns".
  c.size = std::to_string(table.rows.size()) + (table.rows.size() == 1 ? " row, " : " rows, ") +
           std::to_string(table.columns.size()) + (table.columns.size() == 1 ? " column" : " columns");

  ui::Window w("SENDTO_WINDOW", std::string(kCaption));
  w.at(0, 0, 250, 168).center();
  w.string("?Title", c.title, "@s512").at(6, 6, 238, 10);
  w.string("?Size", c.size, "@s60").at(6, 18, 238, 10);
  ui::Control& option = w.option("?Destination", "Send to", c.destination).at(6, 32, 238, 72);
  // Each radio carries its Destination number, which the option control stores in c.destination.
  w.within(option, [&] {
    w.radio("?Csv", "Comma-separated file (.csv)", Value(static_cast<int>(Csv))).at(14, 44);
    w.radio("?Tabbed", "Tab-separated text file (.txt)", Value(static_cast<int>(Tabbed))).at(14, 56);
    w.radio("?Clipboard", "Clipboard", Value(static_cast<int>(Clipboard))).at(14, 68);
    w.radio("?Printed", "Printed list", Value(static_cast<int>(Printed))).at(14, 80);
    w.radio("?Email", "E-mail (PDF of the list)", Value(static_cast<int>(Email))).at(14, 92);
  });
  w.check("?Headings", "Column headings", c.headings).at(6, 110);
  w.prompt("?EmailPrompt", "E-mail to:").at(6, 126);
  w.entry("?EmailTo", c.emailTo, "@s255").at(50, 124, 194, 12);
  w.button("?OK", "&Send").at(140, 148, 50, 14).def();
  w.button("?Cancel", "&Cancel").at(194, 148, 50, 14);

  // Declared after w, c and table, which it refers to, and so destroyed before them.
  SendWindow thisWindow(w, c, table);
  thisWindow.Run();
}

}  // namespace crv
