// Message templates: the list "Messages" (maintenance, and the picker of the e-mail window,
// the activity form and the group list), the chooser of a new template's kind, the e-mail
// template form, the letter template form and its margins.
#include <algorithm>
#include <cmath>
#include <string>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "contacts/messages.h"
#include "contacts/richtext.h"
#include "frame/browselist.h"
#include "frame/caretinsertion.h"
#include "frame/formhelpers.h"
#include "frame/procedurewindow.h"
#include "frame/userfiles.h"
#include "platform/abc/abc.h"
#include "platform/abc/browse.h"
#include "platform/abc/exports.h"
#include "platform/abc/locators.h"
#include "platform/abc/opendocument.h"
#include "platform/abc/relation.h"
#include "platform/db/view.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/str.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmletter.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userdef.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::BrowseList;
using crv::ar::Column;
using crv::ar::ProcedureWindow;

constexpr Long kButtonFace = static_cast<Long>(0x8000000F);
// A new letter starts as RTF, not as empty text, so addMergeField finds "{\rtf" at its start and
// treats it as a letter before the user has typed a word. The last brace closes the document's
// group; \fs22 counts half points, so the face is 11 point.
constexpr const char* kEmptyLetter = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Calibri;}}\\f0\\fs22\\par}";

// The merge list of the template forms: the fields of the kind last loaded.
std::string mergeItems() {
  // Names are clipped and joined with '|', the separator the drop lists split on: "Date" and "User
  // Name" give "Date|User Name".
  std::string items;
  for (const CatalogueRow& r : MergeQ) {
    if (!items.empty()) items += '|';
    items += r.Name.clip();
  }
  // With no fields loaded the list gets one blank entry, the same placeholder the form's
  // constructor uses. Picking it does nothing, because pickMergeField skips a blank choice.
  return items.empty() ? std::string(" ") : items;
}

// "{Field}" added to the body where the user's caret is (the letter editor marks it in the
// RTF; the window layer reports it for a plain text), over the selection when there is one,
// or else where the text ends; in a letter's RTF the braces are escaped and the field goes
// inside the document's group, where it prints.
void addMergeField(Str<8000>& body, std::string_view name, const ui::Window& w, ar::CaretInsertion& caret) {
  std::string text = body.clip();
  const std::string field = CLIP(name);
  // Blanks and line breaks before the RTF header are skipped, so a letter that begins with an
  // empty line still counts as RTF. An empty body gives npos and takes the plain text path.
  const std::size_t lead = text.find_first_not_of(" \r\n");
  const std::size_t last = text.rfind('}');
  // The npos test has to come first: compare() throws when its start position lies beyond the end
  // of the string.
  const bool rtf = lead != std::string::npos && text.compare(lead, 5, "{\\rtf") == 0;
  if (rtf) {
    // An empty result means that no place was found at a caret; the code then falls through to the
    // end of the document.
    if (auto placed = richtext::replaceAtCaret(text, "\\{" + field + "\\}")) {
      body = *placed;
      return;
    }
  }
  // The last '}' closes the document's group, so inserting in front of it keeps the field inside:
  // "{\rtf1 Hi}" with Name becomes "{\rtf1 Hi\{Name\}}".
  if (rtf && last != std::string::npos) {
    text.insert(last, "\\{" + field + "\\}");
  } else if (!rtf) {
    // The range runs from at.from up to, but not including, at.to, and what lies between is
    // replaced. In "Dear , hello" a caret at 5 gives from = to = 5 and the result "Dear {Name},
    // hello".
    const ar::TextRange at = caret.Where(w, text, text.size());
    text = text.substr(0, at.from) + "{" + field + "}" + text.substr(at.to);
  } else {
    // RTF without any closing brace has no group end to insert before, so the field goes at the
    // very end, with plain braces.
    text += "{" + field + "}";
  }
  body = text;
}

// ---- "Message Type" ------------------------------------------------------------------------

class TypeChooser {
 public:
  TypeChooser() {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 140, 40);
    w.button("?Letter", "&Letter").at(10, 12, 55, 16);
    w.button("?Email", "&Email").at(75, 12, 55, 16);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  Window Win{"SelectMessageType$WINDOW", "Message Type"};
  struct ThisWindowClass : ProcedureWindow {
    explicit ThisWindowClass(TypeChooser& p) : ProcedureWindow(p.Win, "SelectMessageType") {
      onAccepted("?Letter", [this] {
        // The choice travels back in the shared EditType, set before the window is told to finish.
        // Closing the window by other means leaves EditType as the caller set it, which is why the
        // list blanks it first and reads a blank as "nothing chosen".
        EditType = "L";
        SetResponse(RequestCompleted);
      });
      onAccepted("?Email", [this] {
        EditType = "E";
        SetResponse(RequestCompleted);
      });
    }
  } ThisWindow{*this};
};

// ---- "Messages" ------------------------------------------------------------------------------

class TemplateList {
 public:
  TemplateList() : View1(CMLETTER) {
    // Fields the rows need besides the two visible columns: the text fills the box beside the
    // list, and the source file is compared in the filter.
    List1.carries(CML.Text);
    List1.carries(CML.SourceFile);
    List1.carries(CML.LetterID);
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 440, 260).resizable();
    w.entry("?LOOKUPSTRING", Locator, "@s20").at(4, 4, 100, 11).readOnly();
    w.list("?BROWSE:1").at(4, 18, 200, 200).imm().from(List1.source()).columns(List1.formats());
    w.button("?SELECT:2", "&Select").at(4, 222, 45, 14);
    w.button("?INSERT:3", "&Insert").at(54, 222, 45, 14);
    w.button("?CHANGE:3", "&Change").at(104, 222, 45, 14);
    w.button("?DELETE:3", "&Delete").at(154, 222, 45, 14);
    w.textBox("?CML:Text", CML.Text).at(210, 18, 226, 200).readOnly();
    w.button("?CLOSE", "Close").at(336, 240, 45, 14);
    w.button("?HELP", "Help").at(386, 240, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  BrowseList List1{"?BROWSE:1",
                   {
                       Column(CML.Type, "", 12)
                           .withIcon([] {
                             // Any type other than "H" or "E", a blank one included, shows the
                             // letter icon.
                             const std::string t = CML.Type.clip();
                             return std::string(t == "H" ? "~Html.ico" : t == "E" ? "~SmSend.ico" : "~SmLtr.ico");
                           })
                           .withColors(),
                       Column(CML.Title, "Message Title", 180).resize().withColors(),
                   }};
  db::View View1;
  Str<20> Locator;
  Window Win{"BrowseCMLetter$WINDOW", "Messages"};
  IncrementalLocatorClass Locator1;

  struct BRW1Class : BrowseClass {
    TemplateList& p;
    explicit BRW1Class(TemplateList& proc) : p(proc) {}
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      p.List1.stripe();
    }
    // Settles EditType before the base class goes on to open a form, since CallProcedure picks the
    // form by it. Returning Notify here skips the base class, so no form opens.
    Level Ask(Long request) override {
      if (request == InsertRecord) {
        // A picker opened for one kind adds templates of that kind without asking; with no kind
        // set, the user chooses in SelectMessageType.
        if (!SType.blank()) {
          EditType = SType;
        } else {
          EditType = "";
          SelectMessageType();
          if (EditType.blank()) return Level::Notify;
        }
      }
      if (request == ChangeRecord) {
        // The kind must come from the highlighted row, so its record is fetched into CML before
        // CML.Type is read. If that fails, the change is dropped rather than opened with the wrong
        // form.
        if (UpdateViewRecord() != Level::Benign) return Level::Notify;
        EditType = CML.Type;
      }
      return BrowseClass::Ask(request);
    }
  } BRW1{*this};

  // Declared last in the window class, because members are built in order of declaration and this
  // one hands Win to its base class while it is being constructed. The handlers are registered by
  // control name before the outer constructor's body adds the controls.
  struct ThisWindowClass : ProcedureWindow {
    TemplateList& p;
    explicit ThisWindowClass(TemplateList& proc) : ProcedureWindow(proc.Win, "BrowseCMLetter"), p(proc) {
      relates({CMLETTER, USERDEF});
      helpTopic("html/CM_Messages.htm");
      onAccepted("?HELP", [] { PRESSKEY(KEY::F1); });
      onAccepted("?CLOSE", [this] { SetResponse(RequestCancelled); });
    }
    Level SetUp() override {
      // SType counts only when a caller wants a template picked. Otherwise a kind left from an
      // earlier pick would go on narrowing the maintenance list.
      if (Request != SelectRecord) SType = "";
      BrowseClass& b = p.BRW1;
      b.Init("?BROWSE:1", p.List1.source(), p.View1, *this, Relate::get(CMLETTER));
      p.List1.bind(b);
      b.AddSortOrder(CML.KEYTITLE);
      p.Locator1.Init("?LOOKUPSTRING", p.Locator);
      b.AddLocator(p.Locator1);
      // The filter below is text evaluated by name, so the bound names must match the ones written
      // in it. With SType 'E' both plain and HTML e-mails pass; with 'L' the letter's source file
      // must match as well.
      BIND("SType", SType);
      BIND("MOD:SourceFile", SourceFile);
      // Letters of the wanted addressee kind, or every e-mail template, or everything.
      b.SetFilter(
          "(SType='' OR (SType='L' AND CML:Type='L' AND CML:SourceFile=MOD:SourceFile) OR "
          "(SType='E' AND (CML:Type='E' OR CML:Type='H')))");
      Window& w = p.Win;
      b.SelectControl = w.feq("?SELECT:2");
      // For a view request the three update controls are not given to the browse.
      if (Request != ViewRecord) {
        b.InsertControl = w.feq("?INSERT:3");
        b.ChangeControl = w.feq("?CHANGE:3");
        b.DeleteControl = w.feq("?DELETE:3");
      }
      // This is the number CallProcedure checks for before it opens a template form.
      b.AskProcedure = 1;
      ownList(b, p.List1, &p.Locator1);
      // Loads the merge fields that suit the current group's kind. This matters to the e-mail
      // form, which shows whatever was loaded last. A kind not listed here leaves the merge list
      // as it was.
      const std::string kind = CMG.Type.clip();
      if (kind == "F" || kind == "L") useEntityType(kContacts);
      else if (kind == "C" || kind == "c") useEntityType(kCustomers);
      else if (kind == "E" || kind == "e") useEntityType(kEmployees);
      else if (kind == "V" || kind == "v") useEntityType(kVendors);
      return Level::Benign;
    }
    void Opened() override {
      p.Win["?SELECT:2"].hide(OriginalRequest != SelectRecord);
      Resizer.SetStrategy("?BROWSE:1", Resize::FixLeft | Resize::FixTop | Resize::Grow);
    }
    void CallProcedure(int number, Long) override {
      if (number != 1) return;
      // "E" and "H" share the e-mail form, which tells them apart by its HTML check box.
      if (EditType.clip() == "L") {
        UpdateCMLetter();
      } else {
        UpdateCMEMail();
      }
    }
  } ThisWindow{*this};
};

// ---- the template forms ----------------------------------------------------------------------

// What the two forms share: the title, the body, the addressee kind and its merge list.
class TemplateForm {
 public:
  TemplateForm(bool letter)
      : letter_(letter), Win{letter ? "UpdateCMLetter$WINDOW" : "UpdateCMEMail$WINDOW", "Update the CMLetter File"} {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 440, 300).resizable();
    w.prompt("?Description", "Description").at(8, 8);
    w.entry("?CML:Title", CML.Title, "@s50").at(60, 8, 200, 10);
    w.prompt("?SourceFile:Prompt", "Source File").at(270, 8);
    w.dropList("?CML:SourceFile", CML.SourceFile,
               letter ? "Contacts|Employees|Customers|Vendors" : "Contacts|Employees|Vendors|Customers")
        .at(320, 8, 80, 10);
    w.prompt("?MergeField:Prompt", "Add Merge Field").at(8, 24);
    w.dropList("?MergeField", MergeChoice, " ").at(70, 24, 130, 10);
    if (letter) {
      w.button("?Margins", "&Margins").at(210, 22, 50, 14);
    } else {
      w.check("?TypeHTML", "HTML Text", TypeHTML).at(210, 24);
      w.button("?Preview", "Preview").at(270, 22, 50, 14).hide();
    }
    w.textBox("?CML:Text", CML.Text).at(8, 40, 424, 230);
    w.button("?OK", "&OK").at(280, 278, 45, 14).def();
    w.button("?Cancel", "&Cancel").at(330, 278, 45, 14);
    w.button("?Help", "&Help").at(380, 278, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // The fields of the chosen source file must be loaded before mergeItems() reads them; the other
  // way round the drop list would show the previous kind's fields.
  void showMergeFields() {
    useEntityType(CML.SourceFile.clip());
    Win["?MergeField"].from(mergeItems());
  }

  void pickMergeField() {
    // While the window accepts all its controls together, an accepted event here is not a pick by
    // the user and must not put a field into the text.
    if (ThisWindow.AcceptingAll()) return;
    // Brings what was typed into CML.Text first, so that the field is added to the current body;
    // the DISPLAY at the end shows the result.
    UPDATE();
    if (!MergeChoice.blank()) addMergeField(CML.Text, MergeChoice.view(), Win, Caret);
    // Emptied so that a later pass through here does not add the field again.
    MergeChoice = "";
    DISPLAY();
  }

  // The HTML body with what can be merged without an addressee ("Date", "User Name"), the
  // other fields as written, handed to the user to open in a browser.
  void preview() {
    UPDATE();
    // The name is kept in the member before anything is written, so Kill can remove the file even
    // if writing fails halfway.
    previewFile_ = ar::userOutputFile("preview.htm");
    const std::string merged = mergeEmail(CML.Text.clip(), "", currentUserName(), true);
    if (!writeFileAtomic(previewFile_, merged)) {
      MESSAGE("The preview could not be made: " + ERROR(), "Preview", ICON::Exclamation);
      return;
    }
    abc::OpenWithAssociatedProgram(&Win, previewFile_);
  }

  // Stands before ThisWindow because that member's constructor already reads it to choose the
  // procedure name, help topic and handlers.
  bool letter_;
  // The check box's view of CML.Type: set from "H" in SetUp and turned back into "H" or "E" in
  // TakeCompleted.
  Byte TypeHTML = 0;
  Str<30> MergeChoice;
  std::string previewFile_;
  ar::CaretInsertion Caret{"?CML:Text"};
  ar::CaseChoices Case{{ar::CaseChoices::Field{"?CML:Title", "CML:Title"}}};
  Window Win;

  struct ThisWindowClass : ProcedureWindow {
    TemplateForm& p;
    explicit ThisWindowClass(TemplateForm& proc)
        : ProcedureWindow(proc.Win, proc.letter_ ? "UpdateCMLetter" : "UpdateCMEMail"), p(proc) {
      relates({CMLETTER, CMMASTER});
      accesses({USERFILE});  // the "User Name" of the preview
      helpTopic(p.letter_ ? "html/CM_Messages.htm#cm_messages_letters" : "UpdateLetter");
      autoEntry({"?CML:Title"});
      fieldNavigation({"?OK", "?CML:Text"});
      onAccepted("?CML:SourceFile", [this] { p.showMergeFields(); });
      onAccepted("?MergeField", [this] { p.pickMergeField(); });
      if (p.letter_) {
        onAccepted("?Margins", [] {
          // The margins window edits the same CML record. Typed text is stored there first, or the
          // DISPLAY afterwards would replace it with the older values.
          UPDATE();
          SetMargins();
          DISPLAY();
        });
      } else {
        onAccepted("?TypeHTML", [this] { p.Win["?Preview"].hide(p.TypeHTML == 0); });
        onAccepted("?Preview", [this] { p.preview(); });
      }
      on(EVENT::AlertKey, "?CML:Title", [this] {
        const EventInfo& ev = p.Win.event();
        if (ev.key == KEY::Ctrl + KEY::MouseLeft) p.Case.TakeClick(p.Win, ev.field);
      });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(CMLETTER));
      OKControl = p.Win.feq("?OK");
      CancelControl = p.Win.feq("?Cancel");
      InsertMessage = p.letter_ ? "Adding a Letter" : "Adding an Email Message";
      ChangeMessage = p.letter_ ? "Changing a Letter" : "Changing an Email Message";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      // Read after PrimeUpdate, when the record to be edited is in place.
      p.TypeHTML = CML.Type.clip() == "H" ? 1 : 0;
      return Level::Benign;
    }
    void PrimeFields() override {
      // Starting values for a new letter: one inch on each side, addressed to contacts. An e-mail
      // gets its type when the form is completed.
      if (p.letter_) {
        CML.TopMargin = 1;
        CML.LeftMargin = 1;
        CML.RightMargin = 1;
        CML.BottomMargin = 1;
        CML.Type = "L";
        CML.SourceFile = "Contacts";
        // An empty letter in the form's default face: the browser edits RTF as formatted text.
        CML.Text = kEmptyLetter;
      }
      ProcedureWindow::PrimeFields();
    }
    Level Kill() override {
      // An empty name means no preview was asked for and there is nothing to remove.
      if (!p.previewFile_.empty()) REMOVE(p.previewFile_);
      return ProcedureWindow::Kill();
    }
    void Opened() override {
      p.Case.Apply(p.Win);
      // An existing HTML template opens with the box already checked and no accepted event, so the
      // button's state has to be set here too.
      if (!p.letter_) p.Win["?Preview"].hide(p.TypeHTML == 0);
      // The e-mail form shows the fields last loaded; the letter form its own kind's.
      if (p.letter_) {
        p.showMergeFields();
      } else {
        p.Win["?MergeField"].from(mergeItems());
      }
    }
    Level TakeCompleted() override {
      Update();
      // A template needs a title. Notify is returned before the base class completes the form, and
      // the cursor goes to the title.
      if (CML.Title.blank()) {
        SELECT("?CML:Title");
        return Level::Notify;
      }
      if (p.letter_) {
        CML.Type = "L";
        // The editor's caret mark is taken out first, so that it is not stored with the letter;
        // the line breaks are converted in the cleaned text.
        CML.Text = lineBreaksToParagraphsLimited(richtext::withoutCaret(CML.Text.clip()));
      } else {
        CML.Type = p.TypeHTML ? "H" : "E";
      }
      return ProcedureWindow::TakeCompleted();
    }
    static std::string lineBreaksToParagraphsLimited(const std::string& text) {
      return richtext::lineBreaksToParagraphs(text);
    }
  } ThisWindow{*this};
};

// ---- "Set Margins for Printed Letter" ----------------------------------------------------------

class MarginsWindow {
 public:
  MarginsWindow() {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 240, 130);
    const char* labels[] = {"Top Margin", "Left Margin", "Right Margin", "Bottom Margin"};
    const char* ids[] = {"?CML:TopMargin", "?CML:LeftMargin", "?CML:RightMargin", "?CML:BottomMargin"};
    // The three arrays run in parallel: index i ties a label, a control name and a field together,
    // so a change of order must be made in all of them. The entries write straight into the CML
    // record, which the letter form saves.
    Dec<5, 2>* fields[] = {&CML.TopMargin, &CML.LeftMargin, &CML.RightMargin, &CML.BottomMargin};
    for (int i = 0; i < 4; ++i) {
      w.prompt(std::string(ids[i]) + ":Prompt", labels[i]).at(8, 12 + 20 * i);
      w.entry(ids[i], *fields[i], "@n-6.2b").at(60, 12 + 20 * i, 40, 10);
      w.prompt(std::string(ids[i]) + ":Inches", "inches").at(104, 12 + 20 * i);
    }
    // The page at ten window units an inch, and the margins as light grey lines inside it.
    w.box("?Page").at(kPageX, kPageY, kPageWidth, kPageHeight);
    for (const char* id : {"?TopLine", "?BottomLine", "?LeftLine", "?RightLine"}) w.line(id).colors(COLOR::Silver);
    w.button("?OK", "&OK").at(60, 100, 45, 14).def();
    // Comes last because it looks the four lines up by name, and they must exist by then.
    drawSketch();
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // At ten units an inch, 85 by 110 units is a page of 8.5 by 11 inches.
  static constexpr int kPageX = 145, kPageY = 10, kPageWidth = 85, kPageHeight = 110;

  // Each line where its margin puts it: a margin of 0 on the page's edge, one of 2 inches
  // twenty units inside it. A margin outside the page leaves its line on the edge it passed.
  void drawSketch() {
    // Rounds to the nearest unit, halves away from zero: 1.25 inches is 12.5 and gives 13.
    auto units = [](const Dec<5, 2>& inches) { return static_cast<int>(std::lround(Decimal(inches).toDouble() * 10)); };
    auto within = [](int v, int lo, int hi) { return std::clamp(v, lo, hi); };
    // The right edge is at 230 and the bottom at 120. With margins of 1 inch the lines fall at y
    // 20 and 110 and at x 155 and 220. A top margin of 12 inches would give 130 and is held at
    // 120.
    const int right = kPageX + kPageWidth, bottom = kPageY + kPageHeight;
    Win["?TopLine"].at(kPageX, within(kPageY + units(CML.TopMargin), kPageY, bottom), kPageWidth, 0);
    Win["?BottomLine"].at(kPageX, within(bottom - units(CML.BottomMargin), kPageY, bottom), kPageWidth, 0);
    Win["?LeftLine"].at(within(kPageX + units(CML.LeftMargin), kPageX, right), kPageY, 0, kPageHeight);
    Win["?RightLine"].at(within(right - units(CML.RightMargin), kPageX, right), kPageY, 0, kPageHeight);
  }

  Window Win{"SetMargins$WINDOW", "Set Margins for Printed Letter"};
  struct ThisWindowClass : ProcedureWindow {
    MarginsWindow& p;
    explicit ThisWindowClass(MarginsWindow& proc) : ProcedureWindow(proc.Win, "SetMargins"), p(proc) {
      // The sketch is redrawn as soon as one of the margins is accepted, without waiting for OK.
      for (const char* id : {"?CML:TopMargin", "?CML:LeftMargin", "?CML:RightMargin", "?CML:BottomMargin"})
        onAccepted(id, [this] { p.drawSketch(); });
      onAccepted("?OK", [this] {
        UPDATE();
        SetResponse(RequestCompleted);
      });
    }
  } ThisWindow{*this};
};

}  // namespace

// The answer comes back in EditType, "L" or "E"; callers blank it beforehand to recognise a window
// closed without a choice.
void SelectMessageType() {
  TypeChooser w;
  w();
}

// A caller that wants a template picked sets SType, and SourceFile for letters, before the call; a
// blank SType lists everything.
void BrowseCMLetter() {
  TemplateList w;
  w();
}

void UpdateCMLetter() {
  TemplateForm w(true);
  w();
}

void UpdateCMEMail() {
  TemplateForm w(false);
  w();
}

// Works on the CML record in memory and writes no file itself; the margins are stored when the
// letter form is completed.
void SetMargins() {
  MarginsWindow w;
  w();
}

}  // namespace crv::cm
