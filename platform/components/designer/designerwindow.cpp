// The designer window: the form's bands and their objects, positions and pictures, the
// catalogue of names to pick fields from, and the form's own settings; Save writes the file.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/components/designer/runtimereport.h"
#include "platform/runtime/files.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/ui/ui.h"

namespace crv::designer {
namespace {

using namespace crv::ui;

// One line of the band list, copied from form_.bands by loadBands. Row n stands for bands[n - 1],
// and the handlers use that offset to reach the band itself.
struct BandRow {
  Str<12> Kind;
  Str<40> Name;
  Long Height = 0;
};
// One line of the object list, for the band that is current. Row n stands for that band's
// objects[n - 1], so the queue must be refilled whenever objects are added, changed or deleted.
struct ObjectRow {
  Str<8> Kind;
  Str<255> Expression;
  Long X = 0, Y = 0, W = 0, H = 0;
  Str<20> Picture;
};
// One pickable name of the catalogue. The rows are filled once when the designer opens, and Use
// Field copies Name and Picture from them into the entry fields.
struct NameRow {
  Str<80> Shown;
  Str<80> Name;
  Str<20> Picture;
};

// Pairs of shown text and stored value. The value after # must spell a word bandKindFromName
// knows: with any other word Add Band would make a detail band and Change Band would keep the old
// kind.
constexpr std::string_view kBandItems =
    "Title|#title|Page Header|#pageheader|Group Header|#groupheader|Detail|#detail|Group Footer|#groupfooter|"
    "Summary|#summary|Page Footer|#pagefooter";
// The same pairing for objects: the values must match the words of objectKindFromName, since
// currentObject turns a word it does not find into a field.
constexpr std::string_view kObjectItems = "Field|#field|Text|#text|Label|#label|Box|#box|Line|#line|Image|#image";

struct SavedFormRow {
  Str<200> Name;
};

// Holds the one save check shared by every designer window of the process. It is a function-local
// static, so it exists from the first call on whatever the start-up order. An empty function means
// no check is asked; Save tests for that first, because calling an empty std::function throws.
std::function<bool()>& formSaveCheck() {
  static std::function<bool()> check;
  return check;
}

// Whether saving to `path` would replace a form of this print other than the one being edited
// (`editing`, the form the designer opened or last saved).
// A file there that is no form of this print is not asked about: the save refuses it anyway,
// and a question about replacing it would promise what cannot happen.
bool replacesAnother(const std::string& path, const std::string& editing, std::string_view reportType) {
  std::error_code ec;
  // Looks at the entry itself without following a link, so a link whose target is missing still
  // counts as there. An error while looking reads as nothing there, as the error_code overload
  // does not throw.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return false;
  // Compares the files and not the spelling of their paths, so saving the edited form back under a
  // differently written path asks nothing. If the comparison fails, for instance because the
  // edited file is gone, the answer is false and the content decides.
  if (!editing.empty() && std::filesystem::equivalent(path, mapPath(editing), ec)) return false;
  const auto existing = FormFile::load(path);
  return existing && existing->reportType == reportType;
}

}  // namespace

// Replaces the check set before; an empty function takes it away.
void setFormSaveCheck(std::function<bool()> check) { formSaveCheck() = std::move(check); }

// Runs its own small window and event loop and returns the full path of the chosen form. The
// result is nullopt when no form is saved, when the user cancels, and when the chosen name is
// refused, so the caller treats these alike.
std::optional<std::string> pickSavedForm(std::string_view reportType) {
  const std::vector<std::string> names = savedForms(reportType);
  if (names.empty()) {
    MESSAGE("No form of this print has been saved in the forms folder yet.", "Open Form", ICON::Exclamation);
    return std::nullopt;
  }
  Queue<SavedFormRow> rows;
  for (const std::string& name : names) {
    // The buffer is reset before each row so that nothing of the previous row is carried into the
    // next.
    rows.buffer() = SavedFormRow{};
    rows.buffer().Name = name;
    rows.ADD();
  }
  QueueSource<SavedFormRow> source(rows);
  source.field(&SavedFormRow::Name);
  Window w("DESIGNER$OPENFORM", "Open Form");
  w.at(0, 0, 220, 150);
  w.list("?Forms").at(4, 4, 212, 120).from(source).columns({Col("Saved Form", 200)});
  w.button("?Open", "&Open").def().at(110, 130, 50, 14);
  w.button("?Cancel", "Cancel").at(166, 130, 50, 14);
  w.cancelControl(w.feq("?Cancel"));
  std::optional<std::string> chosen;
  w.open();
  // There is at least one row by now, so Open has a form to act on without a click in the list.
  w["?Forms"].setSelected(1);
  while (w.accept()) {
    if (EVENT() != EVENT::Accepted) continue;
    const int f = ACCEPTED();
    // Accepting the list itself counts as pressing Open.
    if (f == w.feq("?Open") || f == w.feq("?Forms")) {
      const int row = w["?Forms"].prop(PROP::Selected).toInt();
      // Rows count from 1, so with three forms only 1 to 3 may reach entry(); anything else keeps
      // the window open.
      if (row < 1 || row > rows.RECORDS()) continue;
      // The listed name goes through the naming rule again to get its full path. On a refusal
      // chosen stays empty and the window still closes.
      const NamedFile file = nameFileIn(formsFolder(), rows.entry(row).Name.clip(), formFileRule(reportType));
      if (file) chosen = file.path;
      w.stop();
    } else if (f == w.feq("?Cancel")) {
      w.stop();
    }
  }
  return chosen;
}

// Edits the form and returns 1 once a save has succeeded, otherwise 2. Band and object changes go
// straight into form_, while the report name, filter, order and copies wait in local variables
// until takeSettings copies them for a save or a preview. Close only ends the loop.
int CRuntimeReport::EditPage() {
  CompletionValue = 2;
  Queue<BandRow> bands;
  Queue<ObjectRow> objects;
  Queue<NameRow> names;
  for (const TreeEntry& e : parseFieldTree(fieldTree_)) {
    if (e.kind != 5) continue;
    names.buffer() = NameRow{};
    names.buffer().Shown = e.shown;
    names.buffer().Name = e.name;
    names.buffer().Picture = e.picture;
    names.ADD();
  }

  // The entry controls are bound to these locals and not to the class's members, so typing alone
  // changes no setting of the form.
  Str<64> reportName;
  reportName = ReportName;
  Str<255> filter, order, fileName;
  filter = Filter;
  order = Order;
  // The form is saved in the company's forms folder only, under the name typed here.
  auto nameOf = [](const std::string& path) {
    // Cuts at the last separator of either style: "Forms\Cover.frm" and "Forms/Cover.frm" both
    // give "Cover.frm", and a name without a folder comes back whole.
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
  };
  fileName = nameOf(FullFileName);
  Long copies = Copies;
  Str<12> bandKind;
  bandKind = "detail";
  Long bandHeight = 250;
  Str<80> groupBy;
  Str<8> objectKind;
  objectKind = "field";
  Str<255> expression;
  Str<20> picture;
  // In thousandths of an inch, a new object starts at its band's corner, 1.5 inches wide and 0.2
  // high.
  Long ox = 0, oy = 0, ow = 1500, oh = 200;
  int currentBand = 0;  // 1-based index into form_.bands

  // Rebuilds the band rows from form_.bands in the form's order. Call it after each change to the
  // bands, or the list and the row numbers taken from it no longer match the form.
  auto loadBands = [&] {
    bands.FREE();
    for (const auto& b : form_.bands) {
      bands.buffer() = BandRow{};
      bands.buffer().Kind = bandKindName(b.kind);
      bands.buffer().Name = b.name;
      bands.buffer().Height = b.height;
      bands.ADD();
    }
  };
  // Rebuilds the object rows for currentBand, so set currentBand first. The queue is emptied
  // before the range test: with no current band the list ends up empty and does not keep another
  // band's objects.
  auto loadObjects = [&] {
    objects.FREE();
    if (currentBand < 1 || currentBand > static_cast<int>(form_.bands.size())) return;
    for (const auto& o : form_.bands[static_cast<std::size_t>(currentBand - 1)].objects) {
      objects.buffer() = ObjectRow{};
      objects.buffer().Kind = objectKindName(o.kind);
      objects.buffer().Expression = o.expression;
      objects.buffer().X = o.at.x;
      objects.buffer().Y = o.at.y;
      objects.buffer().W = o.at.w;
      objects.buffer().H = o.at.h;
      objects.buffer().Picture = o.picture;
      objects.ADD();
    }
  };
  loadBands();
  // Must come before loadObjects, which reads currentBand; 0 stands for a form without bands.
  if (!form_.bands.empty()) currentBand = 1;
  loadObjects();

  QueueSource<BandRow> bandSrc(bands);
  // The fields are given in the order of the columns of the ?Bands list, whose Col entries carry
  // only a heading and a width. Change the two together; the same goes for the object and
  // catalogue lists below.
  bandSrc.field(&BandRow::Kind).field(&BandRow::Name).field(&BandRow::Height);
  QueueSource<ObjectRow> objectSrc(objects);
  objectSrc.field(&ObjectRow::Kind)
      .field(&ObjectRow::Expression)
      .field(&ObjectRow::X)
      .field(&ObjectRow::Y)
      .field(&ObjectRow::W)
      .field(&ObjectRow::H)
      .field(&ObjectRow::Picture);
  QueueSource<NameRow> nameSrc(names);
  nameSrc.field(&NameRow::Shown).field(&NameRow::Name).field(&NameRow::Picture);

  Window w("DESIGNER$WINDOW", "Report Designer - " + (ReportName.empty() ? ReportType : ReportName));
  w.at(0, 0, 560, 330).resizable();
  w.prompt("?ReportName:Prompt", "Report Name").at(4, 6);
  w.entry("?ReportName", reportName, "@s64").at(60, 4, 160, 10);
  w.prompt("?Copies:Prompt", "Copies").at(230, 6);
  w.entry("?Copies", copies, "@n2").at(260, 4, 20, 10).range(1, 99);
  w.prompt("?FileName:Prompt", "Form File").at(290, 6);
  w.entry("?FileName", fileName, "@s255").at(330, 4, 226, 10);
  w.prompt("?Filter:Prompt", "Filter").at(4, 20);
  w.entry("?Filter", filter, "@s255").at(60, 18, 220, 10);
  w.prompt("?Order:Prompt", "Order").at(290, 20);
  w.entry("?Order", order, "@s255").at(330, 18, 226, 10);

  w.list("?Bands").at(4, 34, 200, 90).from(bandSrc).columns({Col("Band", 60), Col("Name", 90), Col("Height", 40).right()});
  w.prompt("?BandKind:Prompt", "Band").at(4, 128);
  w.dropList("?BandKind", bandKind, kBandItems).at(30, 126, 70, 12);
  w.prompt("?BandHeight:Prompt", "Height").at(104, 128);
  w.entry("?BandHeight", bandHeight, "@n6").at(130, 126, 30, 10);
  w.prompt("?GroupBy:Prompt", "Group By").at(4, 142);
  w.entry("?GroupBy", groupBy, "@s80").at(40, 140, 164, 10);
  w.button("?AddBand", "Add Band").at(4, 154, 48, 14);
  w.button("?SetBand", "Change Band").at(56, 154, 52, 14);
  w.button("?DeleteBand", "Delete Band").at(112, 154, 52, 14);

  w.list("?Objects").at(210, 34, 346, 90).from(objectSrc).columns({
      Col("Kind", 34), Col("Expression / Text", 140), Col("X", 30).right(), Col("Y", 30).right(),
      Col("Width", 30).right(), Col("Height", 30).right(), Col("Picture", 50)});
  w.prompt("?ObjectKind:Prompt", "Object").at(210, 128);
  w.dropList("?ObjectKind", objectKind, kObjectItems).at(240, 126, 56, 12);
  w.prompt("?Expression:Prompt", "Expression").at(300, 128);
  w.entry("?Expression", expression, "@s255").at(340, 126, 216, 10);
  w.prompt("?X:Prompt", "X").at(210, 142);
  // The position and size pictures carry a minus sign, unlike the band height's @n6: a line may
  // have a negative width or height and then runs left or upward from its starting point.
  w.entry("?X", ox, "@n-6").at(220, 140, 30, 10);
  w.prompt("?Y:Prompt", "Y").at(254, 142);
  w.entry("?Y", oy, "@n-6").at(264, 140, 30, 10);
  w.prompt("?W:Prompt", "Width").at(298, 142);
  w.entry("?W", ow, "@n-6").at(322, 140, 30, 10);
  w.prompt("?H:Prompt", "Height").at(356, 142);
  w.entry("?H", oh, "@n-6").at(382, 140, 30, 10);
  w.prompt("?Picture:Prompt", "Picture").at(416, 142);
  w.entry("?Picture", picture, "@s20").at(446, 140, 60, 10);
  w.button("?AddObject", "Add Object").at(210, 154, 52, 14);
  w.button("?SetObject", "Change Object").at(266, 154, 58, 14);
  w.button("?DeleteObject", "Delete Object").at(328, 154, 58, 14);

  w.prompt("?Catalogue:Prompt", "Available Fields").at(4, 174);
  w.list("?Catalogue").at(4, 184, 440, 126).from(nameSrc).columns({Col("Description", 160), Col("Name", 200),
                                                                     Col("Picture", 60)});
  w.button("?UseField", "Use Field").at(450, 184, 50, 14);
  w.button("?Open", "&Open...").at(450, 242, 50, 14);
  w.button("?Preview", "Pre&view").at(504, 242, 50, 14);
  w.button("?Save", "&Save").at(450, 296, 50, 14);
  w.button("?Close", "&Close").at(504, 296, 50, 14);

  // The window's settings into the form's, for a save or a preview.
  auto takeSettings = [&] {
    ReportName = reportName.clip();
    Filter = filter.clip();
    Order = order.clip();
    // Brought into 1 to 99 here whatever the entry control let through, the same range the form
    // file is read with: 0 becomes 1 and 120 becomes 99.
    Copies = static_cast<int>(std::clamp<Long>(copies, 1, 99));
  };
  // The list's selected row, counted from 1. Callers test it before taking 1 off to index a
  // vector.
  auto selectedRow = [&](std::string_view list) { return w[list].prop(PROP::Selected).toInt(); };
  // Builds a fresh object from the entry fields. What has no control in this window takes the
  // defaults of FormObject, which is why Change Object copies the font and alignment over from the
  // object it replaces.
  auto currentObject = [&]() -> FormObject {
    FormObject o;
    o.kind = objectKindFromName(objectKind.clip()).value_or(ObjectKind::Field);
    o.expression = expression.clip();
    o.picture = picture.clip();
    o.at = report::Rect{ox, oy, ow, oh};
    return o;
  };
  // Copies the current band into the entry fields, so that Change Band starts from its present
  // values. Without a current band it returns early, leaves the fields as they are and does not
  // redraw.
  auto showBandFields = [&] {
    if (currentBand < 1 || currentBand > static_cast<int>(form_.bands.size())) return;
    const FormBand& b = form_.bands[static_cast<std::size_t>(currentBand - 1)];
    bandKind = bandKindName(b.kind);
    bandHeight = b.height;
    groupBy = b.groupBy;
    DISPLAY();
  };

  w.open();
  // Comes after the window is opened, as showBandFields redraws the controls.
  showBandFields();
  while (w.accept()) {
    if (EVENT() == EVENT::NewSelection && FIELD() == w.feq("?Bands")) {
      // Set first, because both calls below work on currentBand.
      currentBand = selectedRow("?Bands");
      loadObjects();
      showBandFields();
      continue;
    }
    if (EVENT() == EVENT::NewSelection && FIELD() == w.feq("?Objects")) {
      const int row = selectedRow("?Objects");
      // With no band or no object selected there is nothing to show, and an index of row - 1 would
      // fall before the start of the vector.
      if (currentBand >= 1 && row >= 1) {
        const FormObject& o = form_.bands[static_cast<std::size_t>(currentBand - 1)].objects[static_cast<std::size_t>(row - 1)];
        // The object's values go into the entry fields, where they can be edited; the form changes
        // only when Change Object or Add Object is pressed.
        objectKind = objectKindName(o.kind);
        expression = o.expression;
        picture = o.picture;
        ox = o.at.x;
        oy = o.at.y;
        ow = o.at.w;
        oh = o.at.h;
        DISPLAY();
      }
      continue;
    }
    if (EVENT() != EVENT::Accepted) continue;
    const int f = ACCEPTED();
    // Takes what is on the screen into the bound variables before any branch below reads them.
    UPDATE();
    if (f == w.feq("?AddBand")) {
      FormBand b;
      b.kind = bandKindFromName(bandKind.clip()).value_or(BandKind::Detail);
      // A negative height becomes 0, the lowest height the form file accepts as well.
      b.height = std::max<Long>(0, bandHeight);
      b.groupBy = groupBy.clip();
      form_.bands.push_back(b);
      // The new band was appended, so its 1-based number is the new size: the third band gets 3.
      // It becomes current, and the next Add Object goes into it.
      currentBand = static_cast<int>(form_.bands.size());
      loadBands();
      loadObjects();
      // The queue has just been refilled, so the highlight is put on the new band to agree with
      // currentBand.
      w["?Bands"][PROP::Selected] = currentBand;
      DISPLAY();
    } else if (f == w.feq("?SetBand") && currentBand >= 1) {
      // Works on the band in place: its name, its new-page setting and its objects stay, and an
      // unknown kind word leaves the kind as it was.
      FormBand& b = form_.bands[static_cast<std::size_t>(currentBand - 1)];
      b.kind = bandKindFromName(bandKind.clip()).value_or(b.kind);
      b.height = std::max<Long>(0, bandHeight);
      b.groupBy = groupBy.clip();
      loadBands();
      DISPLAY();
    } else if (f == w.feq("?DeleteBand") && currentBand >= 1) {
      form_.bands.erase(form_.bands.begin() + (currentBand - 1));
      // The band's objects went with it and the later bands moved up by one, so the old number may
      // now mean another band or none. The first band becomes current, or 0 when the form is
      // empty; this must be settled before loadObjects runs.
      currentBand = form_.bands.empty() ? 0 : 1;
      loadBands();
      loadObjects();
      DISPLAY();
    } else if (f == w.feq("?AddObject") && currentBand >= 1) {
      // Appended at the end of the current band, whatever object is selected.
      form_.bands[static_cast<std::size_t>(currentBand - 1)].objects.push_back(currentObject());
      loadObjects();
      DISPLAY();
    } else if (f == w.feq("?SetObject") && currentBand >= 1) {
      const int row = selectedRow("?Objects");
      auto& objs = form_.bands[static_cast<std::size_t>(currentBand - 1)].objects;
      // Nothing may be selected, or the band may be empty; only rows 1 to size index an object.
      if (row >= 1 && row <= static_cast<int>(objs.size())) {
        FormObject changed = currentObject();
        // The window offers no font or alignment, so the old object's are kept when it is
        // replaced.
        changed.font = objs[static_cast<std::size_t>(row - 1)].font;
        changed.align = objs[static_cast<std::size_t>(row - 1)].align;
        objs[static_cast<std::size_t>(row - 1)] = changed;
        loadObjects();
        DISPLAY();
      }
    } else if (f == w.feq("?DeleteObject") && currentBand >= 1) {
      const int row = selectedRow("?Objects");
      auto& objs = form_.bands[static_cast<std::size_t>(currentBand - 1)].objects;
      if (row >= 1 && row <= static_cast<int>(objs.size())) {
        objs.erase(objs.begin() + (row - 1));
        loadObjects();
        DISPLAY();
      }
    } else if (f == w.feq("?UseField") || (f == w.feq("?Catalogue"))) {
      // Only fills the entry fields; Add Object or Change Object puts the name into the form. The
      // kind is set to field because a catalogue name is an expression and not fixed text.
      const int row = selectedRow("?Catalogue");
      if (row >= 1 && row <= names.RECORDS()) {
        expression = names.entry(row).Name.clip();
        picture = names.entry(row).Picture.clip();
        objectKind = "field";
        DISPLAY();
      }
    } else if (f == w.feq("?Save")) {
      // Runs before the checks below, so the members hold the typed settings even when the save is
      // then refused or declined.
      takeSettings();
      const NamedFile named = nameFileIn(formsFolder(), fileName.clip(), formFileRule(ReportType));
      if (!named) {
        MESSAGE(named.refusal, "Report Designer", ICON::Exclamation);
        SELECT("?FileName");
        continue;
      }
      // Shows the name as the rule completed it, so "Cover" turns into "Cover.frm" in the entry.
      fileName = named.name;
      DISPLAY("?FileName");
      // The forms folder is the office's: saving there takes the right to design forms, and a
      // form already there (another user's, maybe) other than the one being edited is replaced
      // only when the user says so.
      if (formSaveCheck() && !formSaveCheck()()) continue;
      // The question is put only when another form would be replaced. MESSAGE answers with the
      // number of the button, 1 for Yes; any other answer goes back to the file name without
      // writing.
      if (replacesAnother(named.path, FullFileName, ReportType) &&
          MESSAGE("A form named " + named.name + " is already in the forms folder.|Do you want to replace it?",
                  "Replace Form", ICON::Question, "&Yes|&No") != 1) {
        SELECT("?FileName");
        continue;
      }
      // SaveReport takes no path, so the new one is set in FullFileName beforehand. After a
      // failure the old path is put back, so that the next save still compares against the form
      // really being edited.
      const std::string before = FullFileName;
      FullFileName = named.path;
      if (SaveReport()) {
        // Stays 1 for the rest of the session: a later save that fails does not take back that a
        // form was saved.
        CompletionValue = 1;
      } else {
        FullFileName = before;
        MESSAGE("The form could not be saved:|" + LastError(), "Report Designer", ICON::Exclamation);
      }
    } else if (f == w.feq("?Open")) {
      const std::optional<std::string> chosen = pickSavedForm(ReportType);
      if (!chosen) continue;
      const std::string before = FullFileName;
      // LoadReport also works from FullFileName, hence the same set and restore as in Save.
      FullFileName = *chosen;
      if (!LoadReport()) {
        MESSAGE("The form " + nameOf(*chosen) + " could not be read:|" + LastError(), "Report Designer",
                ICON::Exclamation);
        FullFileName = before;
        continue;
      }
      // The controls show the locals, so these are refilled from the loaded form. Otherwise the
      // next takeSettings would write the previous form's name, filter, order and copies into the
      // one just opened.
      reportName = ReportName;
      filter = Filter;
      order = Order;
      copies = Copies;
      fileName = nameOf(FullFileName);
      currentBand = form_.bands.empty() ? 0 : 1;
      loadBands();
      loadObjects();
      w[PROP::Text] = "Report Designer - " + (ReportName.empty() ? ReportType : ReportName);
      // Needed besides showBandFields, which does not redraw when the opened form has no bands.
      DISPLAY();
      showBandFields();
    } else if (f == w.feq("?Preview")) {
      // The form as it stands, saved or not, over the print's rows; the designer's own answer
      // (saved or not) stays what it was.
      takeSettings();
      const int kept = CompletionValue;
      ProcessData(RecordsToProcess());
      CompletionValue = kept;
    } else if (f == w.feq("?Close")) {
      w.stop();
    }
  }
  // Tells whether any save succeeded, also when further edits followed it.
  return CompletionValue;
}

}  // namespace crv::designer
