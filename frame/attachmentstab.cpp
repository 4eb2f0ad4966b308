#include "frame/attachmentstab.h"

#include <utility>

#include "frame/browselist.h"
#include "platform/abc/browse.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/report/report.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/filedate.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using abc::FileManager;
using abc::Level;
using namespace crv::ui;

namespace {

// The file name of a path written either way ("C:\Scans\a.pdf", "/srv/scans/a.pdf").
std::string fileNameOf(const std::string& path) {
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The files picked in the file dialog, opened in the company's attachment folder; the
// current folder is kept. Several files come back as "folder|name|name…".
std::vector<std::string> pickFiles() {
  if (SYS.CompanyName.blank()) {
    const db::Read r = db::first(SYS, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
    if (r.failed()) MESSAGE(r.error + " Reading Systems");
  }
  // The current folder is kept aside here, never in the session's temporary path: that names
  // where the session's own files (draw workbooks among them) go, apart from the company's.
  const std::string current = PATH();
  if (!SYS.AttachmentFolder.blank()) SETPATH(mapPath(SYS.AttachmentFolder.clip()));
  PDFFILENAME = "";
  std::string answer;
  const bool chosen = FILEDIALOG("Select one or more files to Attach", answer,
                                 "All Files|*.*|Images|*.tif;*.bmp;*.jpg;*.gif|PDF Files|*.pdf|Document Files|*.doc|"
                                 "Spreadsheets|*.xl*|Web Pages|*.htm*;*.php",
                                 FILEDLG::Multi | FILEDLG::LongName | FILEDLG::KeepDir);
  SETPATH(current);
  std::vector<std::string> paths;
  if (!chosen || CLIP(answer).empty()) return paths;
  if (answer.find('|') == std::string::npos) {
    paths.push_back(answer);
    return paths;
  }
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
  return paths;
}

}  // namespace

std::string attachmentKindPicture(std::string_view kind) {
  if (kind == "PDF") return "~pdf.gif";
  if (kind == "DOC") return "~worddoc.gif";
  if (kind == "XL") return "~xldoc.gif";
  if (kind == "PPT") return "~ppdoc.gif";
  if (kind == "TXT") return "~textfile.gif";
  if (kind == "WebPage") return "~web.gif";
  if (kind == "Other") return "~OtherFile.gif";
  return {};
}

AttachmentsTab::AttachmentsTab(AttachmentOwnerKind owner, std::string imageControl)
    : owner_(std::move(owner)), image_(std::move(imageControl)) {
  Type = owner_.type;
}

void AttachmentsTab::SetUpList(BrowseList& list, abc::BrowseClass& browse, db::View& view,
                               abc::WindowManager& window, db::Bound ownerId, abc::LocatorClass& locator) {
  list.carries(IMG.Type).carries(IMG.NumericID).carries(IMG.RecordID);
  Type = owner_.type;
  browse.Init(list.list(), list.source(), view, window, Relate::get(IMAGES));
  list.bind(browse);
  browse.AddSortOrder(IMG.KEYTYPENUMERICID);
  browse.AddRange(IMG.Type, Type);
  browse.AddRange(IMG.NumericID, std::move(ownerId));
  browse.AddLocator(locator);
  browse.SetFilter("(IMG:Type='" + owner_.type + "')");
}

void AttachmentsTab::Opened(ui::Window& w) const {
  const Control& box = w[image_];
  GLO.IMAGEX = box.x();
  GLO.IMAGEY = box.y();
  GLO.IMAGEWIDTH = box.width();
  GLO.IMAGEHEIGHT = box.height();
}

bool AttachmentsTab::Insert(ui::Window& w, abc::BrowseClass& browse, Long ownerId, std::string_view caption,
                            const std::vector<std::string>* dropped) {
  std::vector<std::string> paths;
  if (dropped) {
    if (dropped->empty()) return false;
    const std::string what = dropped->size() > 1 ? "these files" : "this file";
    if (MESSAGE("Would you like to attach " + what + "|to this " + owner_.noun + "?", "Attach?", ICON::Question,
                "&Yes|&No") != 1) {
      return false;
    }
    // Each dropped file is one path, commas in its name included.
    paths = *dropped;
  } else {
    paths = pickFiles();
    if (paths.empty()) return false;
  }

  RXQUEUE.FREE();
  for (const std::string& p : paths) {
    RXQUEUE.buffer().Line = p;
    RXQUEUE.ADD();
  }
  const std::string captionOption = GETINI(SuiteSection, "AttachmentCaption", "F", suiteSetupFile());
  FileManager& m = Access::get(IMAGES);
  for (int i = 1; i <= RXQUEUE.RECORDS(); ++i) {
    const std::string path = RXQUEUE.entry(i).Line.clip();
    db::CLEAR(IMG);
    if (m.TryPrimeAutoInc() != Level::Benign) m.ReportError(" Autoincrementing Images");
    IMG.Type = owner_.type;
    IMG.NumericID = ownerId;
    IMG.StringID = "";
    IMG.FileName = path;
    const std::string name = fileNameOf(path);
    IMG.Caption = captionOption == "F" ? name : std::string(caption);
    IMG.ImageType = attachmentKind(name);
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
  browse.ResetQueue(abc::ResetMode::Bottom);
  browse.Owner().Reset(false);
  ShowPreview(w, browse);
  return true;
}

bool AttachmentsTab::DeleteHighlighted(ui::Window& w, abc::BrowseClass& browse) {
  if (browse.Records() == 0 || browse.CurrentChoice() == 0) return false;
  if (browse.UpdateViewRecord() != Level::Benign) return false;
  if (MESSAGE("Are you sure you want to delete the highlighted attachment?", "Confirm Delete", ICON::Question,
              "&Yes|&No") != 1) {
    return false;
  }
  // The store only sets the file aside here; it goes for good once the row's delete is
  // done, and comes back if the row stays.
  if (GLO.OWNER.blank()) REMOVEIMAGEFILE();
  Access::get(IMAGES).Delete();
  SettleAttachmentFiles();
  browse.ResetQueue(abc::ResetMode::Current);
  browse.Owner().Reset(false);
  ShowPreview(w, browse);
  return true;
}

void AttachmentsTab::ShowPreview(ui::Window& w, abc::BrowseClass& browse) const {
  Control& box = w[image_];
  box.hide();
  if (browse.Records() == 0 || browse.CurrentChoice() == 0) return;
  if (browse.UpdateViewRecord() != Level::Benign) return;
  std::string picture = attachmentKindPicture(IMG.ImageType.clip());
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
  const double available = GLO.IMAGEHEIGHT + w.height() - 250;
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

bool AttachmentsTab::Any(Long ownerId) const {
  const std::string type = UPPER(owner_.type);
  const db::Read r = db::forEach(
      &IMAGES_Rec::KEYTYPENUMERICID,
      [&](IMAGES_Rec& k) {
        k.Type = owner_.type;
        k.NumericID = ownerId;
      },
      [&](const IMAGES_Rec& i) { return UPPER(i.Type.clip()) == type && i.NumericID == ownerId; },
      [](const IMAGES_Rec&) { return false; });
  if (r.failed()) MESSAGE(r.error + " Reading Images");
  return static_cast<bool>(r);
}

}  // namespace crv::ar
