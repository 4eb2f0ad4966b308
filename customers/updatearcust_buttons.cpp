// The customer form's buttons: the History sub-tabs and their views, e-mail, statement,
// map, envelope, notes print, help, and the attachments tab.
#include <algorithm>
#include <string>
#include <vector>

#include "customers/updatearcust_form.h"
#include "frame/formhelpers.h"
#include "frame/module.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/report/report.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/filedate.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/setupfile.h"

namespace crv::ar::custform {

using namespace crv::ui;
using abc::FileManager;

namespace {

FileManager& access(const db::File& f) { return crv::Access::get(f); }

}  // namespace

// ---- the History tab ---------------------------------------------------------------------------------

void CustomerForm::HistoryTabChanged() {
  Window& w = W;
  const int tab = CurrentHistoryTab();
  const bool invoices = tab == HistOpen || tab == HistAll;
  for (const char* id : {"?Browse:4", "?SendInvoices", "?InvoiceTotal", "?OpenTotal"}) w[id].hide(!invoices);
  const bool legend = invoices || tab == HistReceipts;
  for (const char* id : {"?VoidIcon", "?VoidLegend", "?TotalsPrompt"}) w[id].hide(!legend);
  w["?Browse:5"].hide(tab != HistReceipts);
  switch (tab) {
    case HistReceipts:
      w["?VIEWINVOICE"].text("&View Highlighted Receipt");
      break;
    case HistOrders: {
      std::string name = SYS.SalesOrderName.clip();
      if (name.empty()) name = "Sales Order";
      w["?VIEWINVOICE"].text("&View Highlighted " + name);
      break;
    }
    case HistQuotes:
      w["?VIEWINVOICE"].text("&View Highlighted Price Quote");
      break;
    default: {
      w["?VIEWINVOICE"].text("&View Highlighted Invoice");
      db::CLEAR(ARI1);
      BRW4.ResetSort(true);
      if (BRW4.Records() > 0) w["?Browse:4"].setSelected(1);
      BRW4.UpdateBuffer();
      break;
    }
  }
}

void CustomerForm::ViewHighlighted() {
  switch (CurrentHistoryTab()) {
    case HistReceipts:
      if (BRW5.CurrentChoice() == 0 || BRW5.UpdateViewRecord() != Level::Benign) return;
      GLOBALREQUEST = ChangeRecord;
      openProcedure("OVVIEWARRCPT");
      break;
    case HistOrders:
      if (BRW6.CurrentChoice() == 0 || BRW6.UpdateViewRecord() != Level::Benign) return;
      GLOBALREQUEST = ViewRecord;
      openProcedure("UpdateOrder");
      break;
    case HistQuotes:
      if (BRW7.CurrentChoice() == 0 || BRW7.UpdateViewRecord() != Level::Benign) return;
      GLOBALREQUEST = ViewRecord;
      openProcedure("UpdateQuote");
      break;
    default: {
      if (BRW4.CurrentChoice() == 0) return;
      const Long earlier = ARI.InvoiceID;
      if (BRW4.UpdateViewRecord() != Level::Benign) return;
      ARI.InvoiceID = ARI1.InvoiceID;
      if (access(ARINV).TryFetch(ARI.KEYINVOICEID) != Level::Benign) {
        clearError();
        return;
      }
      GLOBALREQUEST = ChangeRecord;
      openProcedure("OVVIEWARINV");
      if (earlier != 0) {
        ARI.InvoiceID = earlier;
        access(ARINV).TryFetch(ARI.KEYINVOICEID);
        clearError();
      }
      break;
    }
  }
  // A viewer that is not there must not leave its request to the next procedure called.
  GLOBALREQUEST = 0;
}

// ---- the buttons that reach other procedures --------------------------------------------------------

void CustomerForm::SendEmail() { sendEmailTo(ARC.Contact.view(), ARC.Email.view()); }

void CustomerForm::PrintStatement() {
  ThisWindow.Update();
  DECIMALVARIABLE = ARC.CustomerID;
  std::string limit;
  FileManager& m = access(ARLIMITS);
  if (m.UseFile() == Level::Benign) {
    const ARLIMITS_Rec kept = ARL;
    db::SET(ARL.KEYLIMITID);
    if (m.TryNext() == Level::Benign) limit = std::to_string(ARL.LimitID);
    clearError();
    ARL = kept;
  }
  ReportFilter = limit;
  openProcedure("PrintARStatementServer");
  DECIMALVARIABLE = 0;
  if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
}

void CustomerForm::MapAddress() {
  if (!ARC.Address.blank()) {
    JOBFIELD = "Customer";
    DISPLAYMAP();
  }
  W.select("?ARC:Address");
}

void CustomerForm::PrintEnvelope() {
  ThisWindow.Update();
  ReportFilter = "ARCust    " + std::to_string(ARC.CustomerID);
  openProcedure("BROWSEENVELOPE");
}

void CustomerForm::PrintNotes() {
  ThisWindow.Update();
  JOBFIELD = "Customer";
  ReportFilter = std::to_string(ARC.CustomerID);
  openProcedure("LIMITPRINTNOTES");
}

void CustomerForm::ToggleEditPrompts() {
  ShowLabels();
  ThisWindow.Reset(false);
  W.select(EditPrompts ? "?USD:U1" : "?ARC:UD1");
}

void CustomerForm::ShowHelp() {
  static const char* const topics[] = {"",
                                       "html/AR_Customers.htm#ar_customer_general_information",
                                       "html/AR_Customers.htm#ar_terms_and_miscellaneous_tab",
                                       "html/AR_Customers.htm#ar_user_defined_tab",
                                       "html/AR_Customers.htm#ar_invoice_history_tab",
                                       "html/AR_Customers.htm#ar_cust_ship_to_tab"};
  const int tab = CurrentTab();
  if (tab >= 1 && tab <= 5) ThisWindow.Help.SetTopic(topics[tab]);
  ThisWindow.Help.ShowTopic();
}

// ---- attachments -------------------------------------------------------------------------------------

std::string kindOfExtension(std::string_view extension) {
  const std::string two = UPPER(SUB(extension, 1, 2));
  if (two == "PD") return "PDF";
  if (two == "TI" || two == "BM" || two == "JP" || two == "GI") return "Bitmap";
  if (two == "DO") return "DOC";
  if (two == "PP") return "PPT";
  if (two == "TX") return "TXT";
  if (two == "XL") return "XL";
  if (two == "HT") return "WebPage";
  return "Other";
}

std::string kindPicture(std::string_view kind) {
  if (kind == "PDF") return "~pdf.gif";
  if (kind == "DOC") return "~worddoc.gif";
  if (kind == "XL") return "~xldoc.gif";
  if (kind == "PPT") return "~ppdoc.gif";
  if (kind == "TXT") return "~textfile.gif";
  if (kind == "WebPage") return "~web.gif";
  if (kind == "Other") return "~OtherFile.gif";
  return {};
}

namespace {

// The file name of a path written either way ("C:\Scans\a.pdf", "/srv/scans/a.pdf").
std::string fileNameOf(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The extension of a file name: the text after its last dot, in capitals, at most ten.
std::string extensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : UPPER(SUB(name.substr(dot + 1), 1, 10));
}

}  // namespace

void CustomerForm::InsertAttachments(const std::vector<std::string>* dropped) {
  if (ForRequest(ViewRecord)) return;
  std::vector<std::string> paths;
  if (dropped) {
    const bool onAttachments = EntryWizard ? WizardStep == TabAttachments : CurrentTab() == TabAttachments;
    if (!onAttachments || dropped->empty()) return;
    const std::string what = dropped->size() > 1 ? "these files" : "this file";
    if (MESSAGE("Would you like to attach " + what + "|to this customer?", "Attach?", ICON::Question, "&Yes|&No") !=
        1) {
      return;
    }
    // Each dropped file is one path, commas in its name included.
    paths = *dropped;
  } else {
    if (SYS.CompanyName.blank()) {
      FileManager& m = access(SYSTEMS);
      if (m.UseFile() == Level::Benign) {
        db::SET(SYS.KEYRECORDID);
        m.TryNext();
        clearError();
      }
    }
    GLO.TEMPPATH = PATH();
    if (!SYS.AttachmentFolder.blank()) SETPATH(mapPath(SYS.AttachmentFolder.clip()));
    PDFFILENAME = "";
    std::string answer;
    const bool chosen = FILEDIALOG("Select one or more files to Attach", answer,
                                   "All Files|*.*|Images|*.tif;*.bmp;*.jpg;*.gif|PDF Files|*.pdf|Document Files|*.doc|"
                                   "Spreadsheets|*.xl*|Web Pages|*.htm*;*.php",
                                   FILEDLG::Multi | FILEDLG::LongName | FILEDLG::KeepDir);
    SETPATH(GLO.TEMPPATH.clip());
    if (!chosen || CLIP(answer).empty()) return;
    if (answer.find('|') != std::string::npos) {
      std::vector<std::string> parts;
      std::size_t start = 0;
      for (;;) {
        const std::size_t bar = answer.find('|', start);
        parts.push_back(answer.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      const std::string folder = parts.front();
      const char sep = folder.find('\\') != std::string::npos ? '\\' : '/';
      for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!CLIP(parts[i]).empty()) paths.push_back(folder + sep + parts[i]);
      }
    } else {
      paths.push_back(answer);
    }
  }

  RXQUEUE.FREE();
  for (const std::string& p : paths) {
    RXQUEUE.buffer().Line = p;
    RXQUEUE.ADD();
  }
  const std::string captionOption = GETINI(SuiteSection, "AttachmentCaption", "F", suiteSetupFile());
  FileManager& m = access(IMAGES);
  for (int i = 1; i <= RXQUEUE.RECORDS(); ++i) {
    const std::string path = RXQUEUE.entry(i).Line.clip();
    db::CLEAR(IMG);
    if (m.TryPrimeAutoInc() != Level::Benign) m.ReportError(" Autoincrementing Images");
    IMG.Type = "ARCust";
    IMG.NumericID = ARC.CustomerID;
    IMG.StringID = "";
    IMG.FileName = path;
    const std::string name = fileNameOf(path);
    IMG.Caption =
        captionOption == "F" ? name : "Customer (" + std::to_string(ARC.CustomerID) + ") " + ARC.CustomerName.clip();
    IMG.ImageType = kindOfExtension(extensionOf(name));
    const Date d = GETFILEDATE(path);
    const Time t = GETFILETIME(path);
    IMG.FileDate = d != 0 ? d : TODAY();
    IMG.FileTime = t != 0 ? t : CLOCK();
    // The file first, the row after: a session that dies between the two leaves a copy
    // the store removes, never a row naming the upload.
    PlaceAttachmentFile();
    if (m.TryInsert() != Level::Benign) {
      // No row, no stored file: nothing would ever find it again.
      MESSAGE("Error Inserting Images");
      m.CancelAutoInc();
      clearError();
      SettleAttachmentFiles();
      continue;
    }
    STOREIMAGEFILE();
  }
  BRW9.ResetQueue(abc::ResetMode::Bottom);
  ThisWindow.Reset(false);
  ShowAttachmentPreview();
}

void CustomerForm::DeleteAttachment() {
  if (ForRequest(ViewRecord) || BRW9.Records() == 0 || BRW9.CurrentChoice() == 0) return;
  if (BRW9.UpdateViewRecord() != Level::Benign) return;
  if (MESSAGE("Are you sure you want to delete the highlighted attachment?", "Confirm Delete", ICON::Question,
              "&Yes|&No") != 1) {
    return;
  }
  // The store only sets the file aside here; it goes for good once the row's delete is
  // done, and comes back if the row stays.
  if (GLO.OWNER.blank()) REMOVEIMAGEFILE();
  access(IMAGES).Delete();
  SettleAttachmentFiles();
  BRW9.ResetQueue(abc::ResetMode::Current);
  ThisWindow.Reset(false);
  ShowAttachmentPreview();
}

void CustomerForm::ShowAttachmentPreview() {
  Control& box = W["?AttachmentImage"];
  box.hide();
  if (BRW9.Records() == 0 || BRW9.CurrentChoice() == 0) return;
  if (BRW9.UpdateViewRecord() != Level::Benign) return;
  std::string picture = kindPicture(IMG.ImageType.clip());
  if (picture.empty()) {
    // Only the store's own copy is shown: IMG:FileName is data and may name any file.
    const std::string stored = storedAttachmentFile(IMG.RecordID);
    if (!stored.empty()) {
      picture = stored;
    } else {
      PDFFILENAME = "";
      EXTRACTIMAGEFILE();
      picture = PDFFILENAME.blank() ? std::string("~nophoto.gif") : PDFFILENAME.clip();
    }
  }
  // The picture keeps its proportions, shrunk to fit the box and centred in it.
  double width = GLO.IMAGEWIDTH;
  double height = GLO.IMAGEHEIGHT;
  if (const auto size = report::pictureSize(picture); size && size->w > 0 && size->h > 0) {
    const double pixelsWide = size->w * 96.0 / 1000.0;
    const double pixelsHigh = size->h * 96.0 / 1000.0;
    width = pixelsWide / 1.5;
    height = pixelsHigh / 1.625;
  }
  const double available = GLO.IMAGEHEIGHT + W.height() - 250;
  if (height > available && height > 0) {
    width = available * (width / height);
    height = available;
  }
  if (width > GLO.IMAGEWIDTH && width > 0) {
    height = GLO.IMAGEWIDTH * (height / width);
    width = GLO.IMAGEWIDTH;
  }
  const int x = width < GLO.IMAGEWIDTH ? static_cast<int>(GLO.IMAGEX + GLO.IMAGEWIDTH / 2.0 - width / 2.0) : GLO.IMAGEX;
  const int y = height < available ? static_cast<int>(GLO.IMAGEY + available / 2.0 - height / 2.0) : GLO.IMAGEY;
  box.text(picture).at(x, y, static_cast<int>(width), static_cast<int>(height));
  box.unhide();
}

}  // namespace crv::ar::custform
