// Form letters: a letter template merged with each addressee's record and printed, one
// letter to a contact or one to each member of a group, every letter after the first on a
// page of its own.
//
// The template's body is RTF. It is laid out by the letter reader inside the template's
// margins, and each laid-out page prints as one detail band that fills the detail area:
// the band's string controls are the page's runs of text, placed and styled as the layout
// left them, so the printed letter is the one the editor showed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "contacts/messages.h"
#include "contacts/richtext.h"
#include "frame/reportrun.h"
#include "frame/userfiles.h"
#include "platform/db/file.h"
#include "platform/db/view.h"
#include "platform/report/render.h"
#include "platform/report/report.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/cmletter.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::cm {

namespace {

using report::Id;

// A table the run opened is closed again; one the caller had open stays open.
struct Opened {
  const db::File& f;
  bool mine = false;
  explicit Opened(const db::File& file) : f(file) {
    if (!db::isOpen(f)) mine = OPEN(f);
  }
  ~Opened() {
    if (mine) CLOSE(f);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
};

// Margins are inches; the report counts thousandths of an inch.
std::int32_t thousandths(const Dec<5, 2>& inches) {
  return static_cast<std::int32_t>(std::lround(Decimal(inches).toDouble() * 1000));
}

// The member of the kind `source` with that id into its table's buffer, where the merge
// reads it. Employees are numbered in 16 bits.
bool readMember(const std::string& source, Long id) {
  if (source == kContacts) {
    CMM.RecordID = id;
    return GET(CMMASTER, CMM.KEYRECORDID);
  }
  if (source == kEmployees) {
    PRE.EmployeeID = static_cast<std::uint16_t>(id & 0xFFFF);
    return GET(PREMP, PRE.KEYEMPLOYEEID);
  }
  if (source == kCustomers) {
    ARC.CustomerID = id;
    return GET(ARCUST, ARC.KEYCUSTOMERID);
  }
  if (source == kVendors) {
    APV.VendorID = id;
    return GET(APVENDOR, APV.KEYVENDORID);
  }
  return false;
}

class FormLetter : public ar::ReportFrame {
 public:
  FormLetter() : ReportFrame("PrintFormLetter", Rpt), view_(CMLETTER) {
    countedTable = &CMLETTER;
    measuredTable = &CMLETTER;
    primaryTableName = "CMLetter";
    view_.setOrder(CML.KEYLETTERID);
    SetView(view_);
    Rpt.title = "Form Letter";
    Rpt.setPaperSize(8500, 11000);
    Rpt.setDetailArea({1000, 1000, 6500, 9000});
    LetterPage = Rpt.addDetail("?Detail", 9000);
  }

  void TakeRecord() override {
    if (Decimal(CML.LetterID) != Decimal(DECIMALVARIABLE)) return;
    PDFFILENAME = ar::userOutputFile("Letter.pdf");
    EMAILME = 0;
    if (CML.Text.view().find("\\line") != std::string_view::npos) {
      // The stored template is mended too; should the write fail, this run still prints
      // the mended text.
      CML.Text = richtext::lineBreaksToParagraphs(CML.Text.clip());
      PUT(CMLETTER);
    }
    userName_ = currentUserName().substr(0, 40);
    setArea();

    const std::string source = CLIP(SourceFile.str());
    if (!ReportFilter.blank()) {
      CMM.RecordID = std::atol(ReportFilter.clip().c_str());
      if (GET(CMMASTER, CMM.KEYRECORDID)) printLetter(kContacts);
      return;
    }
    for (int i = 1; i <= GLOGroupQue.RECORDS(); ++i) {
      GLOGroupQue.GET(i);
      if (!readMember(source, GGQ.EntityID)) continue;
      printLetter(source);
    }
  }

 private:
  void setArea() {
    richtext::PageFrame frame;
    frame.left = thousandths(CML.LeftMargin);
    frame.top = thousandths(CML.TopMargin);
    frame.right = thousandths(CML.RightMargin);
    frame.bottom = thousandths(CML.BottomMargin);
    frame_ = frame;
    const report::Rect area = richtext::textArea(frame);
    Rpt.setDetailArea(area);
    Rpt.setHeight(LetterPage, area.h);
  }

  // One addressee's letter: merged, laid out, and its pages printed as bands.
  void printLetter(const std::string& source) {
    const std::string merged = mergeLetter(CML.Text.clip(), source, userName_);
    const std::vector<report::Page> pages = richtext::layout(richtext::read(merged), frame_);
    if (printed_) page().ENDPAGE();
    printed_ = true;
    const report::Rect area = Rpt.detailArea();
    for (const report::Page& p : pages) {
      std::size_t used = 0;
      for (const report::Item& item : p.items) {
        const auto* t = std::get_if<report::TextItem>(&item);
        if (!t) continue;
        report::Control& c = control(used++);
        c.font = t->font;
        c.at = {t->box.x - area.x, t->box.y - area.y, t->background ? t->box.w : report::AutoSize,
                measure_.lineHeight(t->font)};
        c.background = t->background;
        c.hidden = false;
        Rpt.setText(c.id, t->text);
      }
      for (std::size_t k = used; k < runs_.size(); ++k) Rpt.hide(runs_[k]);
      if (!Print(LetterPage)) return;
    }
  }

  // The band's k-th run of text, made when a page needs more than any page before.
  report::Control& control(std::size_t k) {
    while (runs_.size() <= k) {
      report::Control& c = Rpt.addString(LetterPage, "", {0, 0, report::AutoSize, 1}, "", report::Source::text(""));
      runs_.push_back(c.id);
    }
    return Rpt.control(runs_[k]);
  }

  report::Report Rpt;
  report::TextMeasure measure_;
  db::View view_;
  Id LetterPage = 0;
  std::vector<Id> runs_;
  richtext::PageFrame frame_;
  std::string userName_;
  bool printed_ = false;
};

}  // namespace

void PrintFormLetter() {
  Opened letters(CMLETTER), contacts(CMMASTER), employees(PREMP), customers(ARCUST), vendors(APVENDOR),
      users(USERFILE);
  FormLetter report;
  report.Run();
}

}  // namespace crv::cm
