/*
 * Runs a data set through the report engine, either printing its rows or opening the designer on
 * the form. RunDesignerPrint builds the print object over the set, gives it the catalogue text and
 * binds the set's names to the file buffers and globals before a form is processed or edited. The
 * engine then pulls rows through the view overrides, which keep copies of the current and previous
 * row so that the buffers can be switched between them. Names reach forms by address, so changing
 * a row means copying into the buffers, not replacing them. The outcome ends in GLOBALRESPONSE.
 */
#include "reports/designer/designerprint.h"

#include <cctype>
#include <map>

#include "platform/components/designer/runtimereport.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/threads.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {

namespace FRB = designer::FRB;

namespace {

// One observer for the whole program; while it is empty, prints run without calling anything.
std::function<void(const designer::CRuntimeReport&)> gObserver;

// Descriptions that are not the field's name split into words.
const std::map<std::string, std::string, std::less<>>& ownDescriptions() {
  // Built once, on the first call. The transparent comparator lets find take a string_view without
  // building a string.
  static const std::map<std::string, std::string, std::less<>> m = [] {
    std::map<std::string, std::string, std::less<>> d{
        {"ARSC:Phone", "Phone Number"},
        {"ARSC:Fax", "Fax Number"},
        {"ARC:Phone", "Phone Number"},
        {"ARC:Fax", "Fax Number"},
        {"ARI:ShipToAddress1", "Ship To Address"},
        {"ARI:ShipToAddress2", "Ship To Address"},
        {"ARI:TaxRate1", "Tax Rate"},
        {"ARI:TaxRate2", "Tax Rate"},
        {"ARI:TaxRate3", "Tax Rate"},
        {"ARI:PrintFlag", "Invoice has been Printed"},
        {"ARI:PendingPayments", "Payments to be Posted"},
        {"ARI:PendingDiscounts", "Discounts to be Posted"},
        {"JCH:Closed", "Job is Closed"},
        {"JCH:DefaultAIARetainage", "Default AIA Retainage"},
    };
    // The invoice file and its statement counterpart share these wordings, so each is entered
    // under both prefixes.
    for (const char* p : {"ARI", "ARSI"}) {
      const std::string pre = std::string(p) + ":";
      d[pre + "WorkOrder"] = "Our Work Order Number";
      d[pre + "Terms"] = "Terms Description";
      d[pre + "Type"] = "0-Trade Invoice\r\n1-T&M Billing\r\n2-Progress Billing";
      d[pre + "DuePaidHist"] = "Type";
      d[pre + "DueDays"] = "Days until invoice is due";
      d[pre + "DiscountDays"] = "Days until discount expires";
      d[pre + "DiscTerms"] = "Discount Terms Description";
      d[pre + "PercentBilled"] = "Percent of total contract billed this invoice";
    }
    // Ten numbers under three prefixes give thirty entries, from "ARSC:UD1" to "JCH:UD10".
    for (int i = 1; i <= 10; ++i)
      for (const char* p : {"ARSC", "ARC", "JCH"})
        d[std::string(p) + ":UD" + std::to_string(i)] = "User Defined Field " + std::to_string(i);
    return d;
  }();
  return m;
}

// Returns null when the table has no such label, so callers must test it. The pointer leads into
// the table's own definition and is not to be freed.
const db::FieldDef* fieldOf(const db::File& file, std::string_view label) {
  const db::TableDef& t = file.table();
  const int i = t.fieldIndex(label);
  return i < 0 ? nullptr : &t.fields[static_cast<std::size_t>(i)];
}

// A text's picture is its width, capped at 255: a 20-character field gives "@s20", a 300-character
// one "@s255".
std::string pictureOf(const db::FieldDef& f) {
  if (f.isText()) return "@s" + std::to_string(std::min(f.size, 255));
  return f.defaultPicture();
}

// The print object: the engine with the data set's view and row copies.
class DesignerPrint : public designer::CRuntimeReport {
 public:
  explicit DesignerPrint(const DataSet& set) : set_(set) {
    // Each table gets one current and one previous copy at its own index, which SaveRecord and
    // restore rely on. Both start cleared, so restoring before anything was saved yields cleared
    // fields and not stray memory.
    for (const auto& t : set_.tables) {
      const db::TableDef& def = t.file->table();
      current_.emplace_back(def.newRecord(), def.deleteRecord);
      previous_.emplace_back(def.newRecord(), def.deleteRecord);
      def.clearRecord(current_.back().get());
      def.clearRecord(previous_.back().get());
    }
    currentGlobals_.resize(set_.globals.size());
    previousGlobals_.resize(set_.globals.size());
  }

  // Stays RequestCancelled until Preview is reached; RunDesignerPrint reads that as "no answer
  // from the preview".
  int response = RequestCancelled;

  // Builds the view on the primary table, adding the joins first and then the order and filter. A
  // filter starting with "=" is an expression whose result is the real filter text; any other is
  // used as it stands.
  bool OpenView() override {
    view_ = std::make_unique<db::View>(*set_.tables.front().file);
    if (set_.joins) set_.joins(*view_);
    if (!Order.empty()) view_->setOrder(Order);
    std::string filter = Filter;
    if (!filter.empty() && filter.front() == '=') {
      const std::string text = EVALUATE(filter.substr(1));
      if (ERRORCODE() != 0) {
        ui::MESSAGE(ERROR() + ":|" + Filter, "", ui::ICON::Hand);
        // A condition no row meets. An expression that fails thus gives an empty report instead of
        // one over all rows.
        filter = "0 = 1";
      } else {
        filter = text;
      }
    }
    // An expression may also evaluate to an empty text, which leaves the view unfiltered.
    if (!filter.empty() && !view_->setFilter(filter)) {
      ui::MESSAGE(ERROR() + ":|" + Filter, "", ui::ICON::Hand);
      view_->setFilter("0 = 1");
    }
    return view_->open();
  }
  // Answers 0 for a row and an error code once there is none. The no-records message appears only
  // if not one row was read, and once per print object, even if the engine asks again.
  int NextRecord() override {
    if (view_ && view_->next()) {
      ++read_;
      return 0;
    }
    // Running out of rows may leave no error set, so a code is supplied; returning 0 would tell
    // the engine that a row had arrived.
    const int code = ERRORCODE() != 0 ? ERRORCODE() : Err::RecordNotAvailable;
    if (read_ == 0 && !noRowsTold_) {
      noRowsTold_ = true;
      ui::MESSAGE(ReportName + "\r\n\r\n" + designer::NLS("NoRecordsFound", "Message", "", "No records found!"),
                  designer::NLS("NoRecordsFound", "Caption", "", "Report"), ui::ICON::Hand);
    }
    return code;
  }
  void CloseView() override { view_.reset(); }
  // Shifts the row copies by one: after rows A and B are saved, current holds B and previous holds
  // A.
  void SaveRecord() override {
    for (std::size_t i = 0; i < set_.tables.size(); ++i) {
      const db::TableDef& def = set_.tables[i].file->table();
      // The old current copy must move to previous before the live buffer overwrites it; the other
      // way round both would hold the new row.
      def.copyRecord(previous_[i].get(), current_[i].get());
      def.copyRecord(current_[i].get(), set_.tables[i].file->buffer());
    }
    previousGlobals_ = currentGlobals_;
    // A global without a save function keeps an empty copy, and restore passes over it if it has
    // no restore function either.
    for (std::size_t i = 0; i < set_.globals.size(); ++i)
      if (set_.globals[i].save) set_.globals[i].save(currentGlobals_[i]);
  }
  void RestoreRecord() override { restore(current_, currentGlobals_); }
  void RestorePrevious() override { restore(previous_, previousGlobals_); }
  void Preview(std::vector<std::string>& pages) override {
    // Set before the test for pages, so an empty preview still reports the engine's completion
    // value.
    response = CompletionValue;
    if (pages.empty()) {
      ui::MESSAGE("Nothing to Preview.", "NOTE...", ui::ICON::Exclamation);
      return;
    }
    EngineReport().copies = Copies;
    CRuntimeReport::Preview(pages);
  }

 private:
  using Record = std::unique_ptr<void, void (*)(void*)>;
  // Copies a saved row back into the live file buffers, where the bound names read it, then hands
  // each global its saved value.
  void restore(const std::vector<Record>& records, const std::vector<std::string>& globals) {
    for (std::size_t i = 0; i < set_.tables.size(); ++i)
      set_.tables[i].file->table().copyRecord(set_.tables[i].file->buffer(), records[i].get());
    for (std::size_t i = 0; i < set_.globals.size(); ++i)
      if (set_.globals[i].restore) set_.globals[i].restore(globals[i]);
  }

  // Held by reference, so the data set must outlive the print object.
  const DataSet& set_;
  std::unique_ptr<db::View> view_;
  std::vector<Record> current_, previous_;
  std::vector<std::string> currentGlobals_, previousGlobals_;
  std::int64_t read_ = 0;
  bool noRowsTold_ = false;
};

// Makes the data set's names known to expressions. A label the table lacks, or a field without a
// binder, is passed over. The element addresses point into the file's buffer, so later rows show
// through the same bindings.
void bindAll(const DataSet& set) {
  for (const auto& t : set.tables) {
    void* buffer = t.file->buffer();
    for (const auto& [label, picture] : t.fields) {
      const db::FieldDef* f = fieldOf(*t.file, label);
      if (f && f->bind) BIND(label, BoundRef(f->element(buffer), f->bind));
    }
  }
  for (const auto& g : set.globals) BIND(g.name, g.ref);
}

}  // namespace

// A label in the own-descriptions table wins, matched with its prefix; otherwise the part after
// the first colon is split into words. A label without a colon is split whole.
std::string DesignerFieldDescription(std::string_view label) {
  const auto& own = ownDescriptions();
  if (auto it = own.find(label); it != own.end()) return it->second;
  const std::size_t colon = label.find(':');
  const std::string_view name = colon == std::string_view::npos ? label : label.substr(colon + 1);
  // The character tests need an unsigned value, as a negative char would be undefined for them.
  auto upper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
  auto lower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (i > 0) {
      const char p = name[i - 1];
      // A blank goes between a lower-case letter and a capital or digit, and between a digit and a
      // letter. "Aging1Desc" gets one before "1" and one before "D".
      bool blank = (lower(p) && (upper(c) || digit(c))) || (digit(p) && (upper(c) || lower(c)));
      if (lower(c) && upper(p)) {
        // A run of two or more capitals before a lower-case letter ("FPPosted": "FPP osted").
        std::size_t run = 0;
        // Counts capitals backwards from this letter. In "Desc" the run is 1 and nothing is split;
        // in "GLAccount" it is 3, giving "GLA ccount". Forms and tests see these exact texts, so
        // the odd split is kept.
        for (std::size_t k = i; k > 0 && upper(name[k - 1]); --k) ++run;
        blank = blank || run >= 2;
      }
      if (blank) out += ' ';
    }
    out += c;
  }
  return out;
}

// Each entry is text, icon, level, name and picture, each closed by a bar. Headings have an empty
// picture, hence their double bar.
std::string DesignerFieldTree(const DataSet& set) {
  std::string tree = "@ProcessedFiles|1|0|" + set.reportType + "||";
  for (const auto& t : set.tables) {
    // A table's level is written negative and its fields sit one deeper: depth 1 gives "-1" for
    // the table and "2" for its fields.
    tree += "'" + t.label + "'|" + std::to_string(t.icon) + "|-" + std::to_string(t.depth) + "|" + t.label + "||";
    for (const auto& [label, picture] : t.fields) {
      const db::FieldDef* f = fieldOf(*t.file, label);
      if (!f) continue;
      tree += DesignerFieldDescription(label) + "|5|" + std::to_string(t.depth + 1) + "|" + label + "|" +
              (picture.empty() ? pictureOf(*f) : picture) + "|";
    }
  }
  tree += "@Others|1|0| ||@Data|2|-1| ||";
  for (const auto& g : set.globals) tree += g.description + "|5|2|" + g.name + "|" + g.picture + "|";
  return tree;
}

// Collects labels from first to last, both included, with blank pictures. The ends are matched on
// the field name but leaveOut on the prefixed label, all without regard to case. If first is not
// found the result is empty; if last does not follow it, the range runs to the table's end.
std::vector<std::pair<std::string, std::string>> fieldRange(const db::File& file, std::string_view first,
                                                            std::string_view last,
                                                            std::initializer_list<std::string_view> leaveOut) {
  std::vector<std::pair<std::string, std::string>> out;
  const db::TableDef& t = file.table();
  bool in = false;
  for (const auto& f : t.fields) {
    if (!in && compareText(UPPER(f.name), UPPER(first)) == 0) in = true;
    if (!in) continue;
    bool skip = false;
    for (auto l : leaveOut) skip = skip || UPPER(f.label) == UPPER(l);
    if (!skip) out.emplace_back(f.label, std::string());
    // Tested after the skip, so a last field that is itself left out still ends the range.
    if (compareText(UPPER(f.name), UPPER(last)) == 0) break;
  }
  return out;
}

void setDesignerPrintObserver(std::function<void(const designer::CRuntimeReport&)> observer) {
  gObserver = std::move(observer);
}

void RunDesignerPrint(const DataSet& set) {
  DesignerPrint print(set);
  // Kept in a local because the setting is cleared at once, even if the designer turns out to be
  // busy.
  const Long editAction = FRB::REPORTEDITACTION;
  FRB::REPORTEDITACTION = 0;  // a design request is used once
  FRB::LIBLANGUAGE = "English";
  // Opens a binding scope of its own; the guard below closes it on every way out, exceptions
  // included.
  PUSHBIND(true);
  struct Unbind {
    ~Unbind() { POPBIND(); }
  } unbind;
  print.SetFieldTree(DesignerFieldTree(set));
  print.ReportSearchPath = FRB::REPORTSEARCHPATH.clip();
  print.FullFileName = designer::fullFileName(FRB::REPORTSEARCHPATH.clip(), FRB::REPORTFILENAME.clip());
  print.ReportType = set.reportType;
  int response = RequestCancelled;

  if (editAction == 0) {
    // Remembers only the files opened here, so that files the caller already had open stay open
    // afterwards.
    std::vector<const db::File*> opened;
    for (const db::File* f : set.opened)
      if (!db::isOpen(*f) && OPEN(*f)) opened.push_back(f);
    bindAll(set);
    print.SkipPrintDialog = true;
    // Loading replaces ReportType with the form's own, which is what the next test compares. A
    // failed load or a wrong type leaves the response at RequestCancelled.
    if (!print.LoadReport()) {
      ui::MESSAGE(print.LastError(), "", ui::ICON::Asterisk);
    } else if (print.ReportType != set.reportType) {
      ui::BEEP();
      ui::MESSAGE(CLIP(print.FullFileName) +
                      designer::NLS("ReportManager", "ReportTypeWarning1", "", " File contain report of type \"") +
                      CLIP(print.ReportType) +
                      designer::NLS("ReportManager", "ReportTypeWarning2", "", "\". Required report type: \"") +
                      set.reportType + "\"!",
                  designer::NLS("ReportManager", "ReportTypeCaption", "", "Different report type"), ui::ICON::Hand);
    } else {
      const std::int64_t total = set.countTable ? RECORDS(*set.countTable) : 0;
      print.ProcessData(total);
      // The preview's answer counts if it gave one; otherwise the engine's completion value is
      // taken.
      response = print.response != RequestCancelled ? print.response : print.CompletionValue;
      if (gObserver) gObserver(print);
    }
    for (auto it = opened.begin(); it != opened.end(); ++it) CLOSE(**it);
  } else if (FRB::DESKTOPTHREAD == 0) {
    // Claims the designer for this thread. If another thread holds it, neither branch runs and the
    // response stays RequestCancelled.
    FRB::DESKTOPTHREAD = THREAD();
    bindAll(set);
    // A form named before it exists opens as a new form, saved under that name.
    if (print.FullFileName.empty() || !print.LoadReport()) {
      print.ReportType = set.reportType;
      print.ReportName = designer::NLS("Report Manager", "NewReportName", "", "New report");
    }
    response = print.EditPage();
    FRB::DESKTOPTHREAD = 0;
  }
  GLOBALRESPONSE = response;
}

}  // namespace crv::ar
