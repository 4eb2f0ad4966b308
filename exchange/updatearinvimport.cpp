// "AR Invoice Import Source": one import source, its options and its two ordered item lists,
// which OK writes back into the source's layout; with the two item windows.
#include <string>
#include <string_view>

#include "exchange/importformat.h"
#include "exchange/importrun.h"
#include "exchange/importsources.h"
#include "exchange/procedures.h"
#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/userfiles.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/runtime/files.h"
#include "platform/runtime/queue.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jclimits.h"
#include "platform/suite/crvdata/pr/prtimx.h"
#include "platform/ui/ui.h"

namespace crv::exchange {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// Pairs the name a user sees with the one-character code kept in the saved layout. nameOf and
// codeOf translate between the two, so a code already in saved layouts cannot be changed here
// without altering what those layouts mean.
struct ItemName {
  const char* name;
  char code;
};
// Codes are case sensitive: 'I' is Invoice ID while 'i' is Line Item ID. The names must match the
// choice strings below letter for letter, because codeOf finds a code by comparing the chosen
// text. The longest name, "Line Item Description", has 21 characters, the size given to
// ItemRow::Contents.
constexpr ItemName kHeaderNames[] = {
    {"Record Type (H)", '*'}, {"Invoice ID", 'I'}, {"Customer ID", 'C'}, {"Customer Name", 'M'},
    {"Invoice Number", '#'}, {"Invoice Date", 'D'}, {"Due Date", 'U'}, {"Paid Date", 'p'},
    {"Check Number", 'k'}, {"Invoice Type", 'T'}, {"Description", 'N'}, {"Job ID", 'J'},
    {"Income Account", 'G'}, {"Line Item ID", 'i'}, {"Line Item Description", 'd'}, {"Line Item Quantity", 'q'},
    {"Line Item Unit Price", 'u'}, {"Line Item Amount", 'a'}, {"Text Line Item", 't'}, {"Tax Amount", 'X'},
    {"Tax Code", 'x'}, {"Discount Amount", 'S'}, {"Discount Expires", 'E'}, {"Retention Amount", 'R'},
    {"Freight Charge", 'f'}, {"Miscellaneous Charge", 'm'}, {"Work Order", 'W'}, {"Purchase Order", 'P'},
    {"Invoice Amount", 'A'}, {"Contact", '1'}, {"Address", '2'}, {"City", '3'},
    {"State", '4'}, {"Zip", '5'}, {"Unused", '0'},
};
// The codes are private to this table: 'T' is Item ID here but Invoice Type in the header table,
// and 'D' is Description here but Invoice Date there. A detail row translated through the header
// table would come out as a different field.
constexpr ItemName kDetailNames[] = {
    {"Record Type (D)", '*'}, {"Invoice ID", 'I'}, {"Item ID", 'T'}, {"Description", 'D'},
    {"Quantity", 'Q'}, {"Unit Price", 'U'}, {"Amount", 'A'}, {"GL Account", 'G'},
    {"Relieve Inventory", 'R'}, {"Inventory Location", 'L'}, {"Inventory Area", 'B'}, {"Text Flag (T/F)", 'F'},
    {"Text", 'X'}, {"Unused", '0'},
};

// Scans the table for the code. One that is not in the table shows as "Unused", and writing the
// layout back then stores '0' in its place.
template <std::size_t N>
std::string nameOf(const ItemName (&table)[N], char code) {
  for (const ItemName& n : table)
    if (n.code == code) return n.name;
  return "Unused";
}
// The reverse of nameOf, by exact text, so callers pass the contents clipped of trailing blanks. A
// blank or unknown name gives '0', the code of "Unused".
template <std::size_t N>
char codeOf(const ItemName (&table)[N], std::string_view name) {
  for (const ItemName& n : table)
    if (name == n.name) return n.code;
  return '0';
}

// Choices for separate files, and the fallback for other file types: Invoice ID is offered, but
// neither the record type nor the line item fields.
constexpr std::string_view kHeaderChoices0 =
    "Invoice ID|Customer ID|Customer Name|Invoice Number|Invoice Date|Due Date|Paid Date|Check Number|Invoice "
    "Type|Description|Job ID|Income Account|Tax Amount|Tax Code|Discount Amount|Discount Expires|Retention "
    "Amount|Freight Charge|Miscellaneous Charge|Work Order|Purchase Order|Invoice Amount|Contact|Address|City|State|"
    "Zip|Unused";
// With header and detail rows mixed in one file, Record Type (H) is offered and Invoice ID is not.
constexpr std::string_view kHeaderChoices1 =
    "Record Type (H)|Customer ID|Customer Name|Invoice Number|Invoice Date|Due Date|Paid Date|Check "
    "Number|Invoice Type|Description|Job ID|Income Account|Tax Amount|Tax Code|Discount Amount|Discount "
    "Expires|Retention Amount|Freight Charge|Miscellaneous Charge|Work Order|Purchase Order|Invoice "
    "Amount|Contact|Address|City|State|Zip|Unused";
// With one record per line there is no detail list, so the line item fields are offered among the
// header's own.
constexpr std::string_view kHeaderChoices2 =
    "Invoice ID|Customer ID|Customer Name|Invoice Number|Invoice Date|Due Date|Paid Date|Check Number|Invoice "
    "Type|Description|Job ID|Income Account|Line Item ID|Line Item Description|Line Item Quantity|Line Item Unit "
    "Price|Line Item Amount|Text Line Item|Tax Amount|Tax Code|Discount Amount|Discount Expires|Retention "
    "Amount|Freight Charge|Miscellaneous Charge|Work Order|Purchase Order|Invoice Amount|Contact|Address|City|State|"
    "Zip|Unused";
constexpr std::string_view kDetailChoices0 =
    "Invoice ID|Item ID|Description|Quantity|Unit Price|Amount|GL Account|Relieve Inventory|Inventory "
    "Location|Inventory Area|Text Flag (T/F)|Text|Unused";
// The detail side of the mixed file: Record Type (D) takes the place of Invoice ID.
constexpr std::string_view kDetailChoices1 =
    "Record Type (D)|Item ID|Description|Quantity|Unit Price|Amount|GL Account|Relieve Inventory|Inventory "
    "Location|Inventory Area|Text Flag (T/F)|Text|Unused";

// One line of either item list. Contents and Length are what the layout saves; FieldNo, Start and
// Shade are worked out again by renumber, so code that changes a list need not maintain them but
// must call it afterwards.
struct ItemRow {
  Byte FieldNo = 0;
  Str<21> Contents;
  Byte Length = 0;
  UShort Start = 0;
  CellColors Shade;
};

// What the form hands its item windows: the list, the row, insert or change, the file type
// and whether the format is fixed.
struct ItemEdit {
  // Points at a queue owned by the open SourceForm, which must outlive the item window.
  Queue<ItemRow>* list = nullptr;
  bool insert = false;
  // Counts from 1. For an insert it is one past the last row, the number the new item will carry.
  int row = 0;
  int fileType = 0;
  bool fixed = false;
};
// The item procedures take no arguments, so editItem leaves their input here before opening one.
// Having one copy per thread keeps forms on different threads from overwriting each other's.
thread_local ItemEdit Edit;

// Recomputes the derived columns from the row order and lengths. Start counts from 1, so lengths
// 10, 8 and 6 give starts 1, 11 and 19. It works through the queue's buffer, so whatever a caller
// had there is lost; an empty queue is left alone.
void renumber(Queue<ItemRow>& q) {
  int start = 1;
  for (int k = 1; k <= RECORDS(q); ++k) {
    q.GET(k);
    ItemRow& r = q.buffer();
    r.FieldNo = static_cast<Byte>(k);
    r.Start = static_cast<UShort>(start);
    start += r.Length;
    // Cleared first because rows move: an item going from place 2 to place 3 would otherwise keep
    // the grey background of an even row.
    r.Shade = CellColors{};
    if (k % 2 == 0) r.Shade.bg = COLOR::BtnFace;
    q.PUT();
  }
}

// The header file's and the detail file's items show alike.
ar::QueueList<ItemRow> itemList(Queue<ItemRow>& items) {
  // The column order matters to applyChoices, which reaches Length and Start as columns 3 and 4
  // when it shows or hides them.
  return ar::QueueList<ItemRow>{items,
                               {
                                   ar::Column(&ItemRow::FieldNo, "Field #", 30).right(),
                                   ar::Column(&ItemRow::Contents, "Field Contents", 90),
                                   ar::Column(&ItemRow::Length, "Length", 30).right(),
                                   ar::Column(&ItemRow::Start, "Start Position", 50).right(),
                               }};
}

// ---- the item windows ----------------------------------------------------------------------------

class ItemWindow {
 public:
  // Reads everything from Edit, which must therefore be filled before the window is constructed.
  // The file type picks the field names offered, and the row being changed is copied into the
  // window's own Contents and Length, so Cancel leaves the list as it was.
  ItemWindow(bool header, std::string_view procedure) : header_(header), procedure_(procedure) {
    std::string_view choices;
    if (header) choices = Edit.fileType == 1 ? kHeaderChoices1 : Edit.fileType == 2 ? kHeaderChoices2 : kHeaderChoices0;
    else choices = Edit.fileType == 1 ? kDetailChoices1 : kDetailChoices0;
    if (Edit.insert) {
      Contents = "Unused";
      Length = 0;
    } else if (Edit.list && Edit.row >= 1 && Edit.row <= RECORDS(*Edit.list)) {
      const ItemRow& r = Edit.list->entry(Edit.row);
      Contents = r.Contents;
      Length = r.Length;
    }
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 200, 64);
    w.prompt("?ContentsPrompt", "Contents of Field").at(6, 8);
    w.dropList("?Contents", Contents, choices).at(76, 8, 116, 10);
    w.prompt("?LengthPrompt", "Field Length").at(6, 24);
    w.entry("?Length", Length, "@n3b").at(76, 24, 30, 10).right();
    w.button("?OK", "&OK").at(84, 44, 52, 14).def();
    w.button("?Cancel", "&Cancel").at(140, 44, 52, 14);
  }
  // The answer goes into GLOBALRESPONSE, where editItem looks to see whether an insert was
  // completed.
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Puts the window's values into the list. False means the length was refused: the OK handler
  // then sets no response and the user is back on the length field.
  bool save() {
    UPDATE();
    // The layout keeps two digits per field: a longer field cannot be described.
    if (Length > kMaxFieldLength) {
      MESSAGE("The field length cannot be more than " + std::to_string(kMaxFieldLength) + ".", "Field Length",
              ICON::Exclamation);
      SELECT("?Length");
      return false;
    }
    if (!Edit.list) return true;
    ItemRow& r = Edit.list->buffer();
    if (Edit.insert) {
      // The queue's buffer still holds the row last handled, so it is cleared before the new item
      // is filled in. ADD without a position appends, which agrees with the row number editItem
      // worked out.
      r = ItemRow{};
      r.FieldNo = static_cast<Byte>(Edit.row);
      r.Contents = Contents;
      r.Length = static_cast<Byte>(Length);
      Edit.list->ADD();
    } else {
      // Fetching the row first makes it the one PUT writes back, and keeps the values of the
      // columns not assigned here.
      Edit.list->GET(Edit.row);
      r.Contents = Contents;
      r.Length = static_cast<Byte>(Length);
      Edit.list->PUT();
    }
    return true;
  }

  bool header_;
  std::string procedure_;
  Str<21> Contents;
  Long Length = 0;
  Window QuickWindow{"IMPORTITEM$QUICKWINDOW", "Changing an Import Item"};

  // Declared last in ItemWindow because members are built in declaration order and this
  // constructor uses QuickWindow and procedure_.
  struct ThisWindowClass : ProcedureWindow {
    ItemWindow& p;
    explicit ThisWindowClass(ItemWindow& proc) : ProcedureWindow(proc.QuickWindow, proc.procedure_), p(proc) {
      spellWindow(1);
      onAccepted("?OK", [this] {
        if (p.save()) SetResponse(RequestCompleted);
        return Level::Notify;
      });
      onAccepted("?Cancel", [this] {
        SetResponse(RequestCancelled);
        return Level::Notify;
      });
    }
    // Lengths matter to the fixed format alone. In the others the field is hidden but its value is
    // still saved, so a length entered earlier survives a change of format.
    void Opened() override {
      p.QuickWindow["?LengthPrompt"].hide(!Edit.fixed);
      p.QuickWindow["?Length"].hide(!Edit.fixed);
    }
  } ThisWindow{*this};
};

// ---- the source form -------------------------------------------------------------------------------

class SourceForm {
 public:
  // Lays out the form over the JCL record, whose fields serve here under unrelated names: Skip is
  // the file type, PrintOrder the file format, JobTo the date format, SelectedJobs the customer
  // table switch and APJournal the rule for duplicates. NameFrom and TypeB belong to the header
  // file, NameTo and TypeL to the detail file.
  SourceForm() {
    HeaderList.shade(&ItemRow::Shade);
    DetailList.shade(&ItemRow::Shade);
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 330, 300).resizable();
    w.prompt("?TitlePrompt", "Source Name").at(6, 6);
    w.entry("?JCL:ReportTitle", JCL.ReportTitle, "@s40").at(110, 6, 170, 10);
    w.prompt("?SkipPrompt", "Import File Type").at(6, 20);
    // The part after # is what is stored for the choice shown, so "One File, One Record" sets Skip
    // to 2.
    w.dropList("?JCL:Skip", JCL.Skip, "Two Separate Files|#0|One File with Header && Detail|#1|One File, One Record|#2")
        .at(110, 20, 120, 10);
    w.prompt("?FormatPrompt", "Import File Format").at(6, 34);
    w.dropList("?JCL:PrintOrder", JCL.PrintOrder, "Comma Delimited|#C|Tab Delimited|#T|Fixed Position|#F")
        .at(110, 34, 120, 10);
    w.prompt("?DatePrompt", "Date Field Format").at(6, 48);
    // These choices carry no # part, so the pattern itself, such as MM/DD/YY, is the value kept.
    w.dropList("?JCL:JobTo", JCL.JobTo,
               "MM/DD/YY|MM-DD-YY|MMDDYY|MM/DD/YYYY|MM-DD-YYYY|MMDDYYYY|DD/MM/YY|DD-MM-YY|DDMMYY|DD/MM/YYYY|DD-MM-YYYY|"
               "DDMMYYYY")
        .at(110, 48, 80, 10);
    w.check("?JCL:SelectedJobs", "Use Customer Number Equivalency Table", JCL.SelectedJobs).at(6, 62);
    w.button("?EditTable", "Edit Table").at(200, 60, 60, 14);
    w.prompt("?DupPrompt", "Duplicate Invoice Numbers").at(6, 78);
    w.dropList("?JCL:APJournal", JCL.APJournal, "Always Allow|#0|Always Skip|#1|Ask During Import|#2")
        .at(110, 78, 100, 10);
    Control& sheet = w.sheet("?Sheet").at(4, 94, 322, 160);
    w.within(sheet, [&] {
      Control& headerTab = w.tab("?HeaderTab", "Invoice Header File");
      w.within(headerTab, [&] {
        w.prompt("?HFilePrompt", "Import File Name").at(10, 112);
        w.entry("?JCL:NameFrom", JCL.NameFrom, "@s200").at(80, 112, 200, 10);
        w.button("?HLookup", "...").at(284, 112, 14, 10);
        w.check("?JCL:TypeB", "File has header row", JCL.TypeB).at(80, 126);
        w.list("?HeaderList").at(10, 140, 240, 108).from(HeaderList.source()).columns(HeaderList.formats());
        w.button("?HInsert", "&Insert").at(256, 140, 60, 14);
        w.button("?HChange", "&Change").at(256, 158, 60, 14);
        w.button("?HDelete", "&Delete").at(256, 176, 60, 14);
      });
      Control& detailTab = w.tab("?DetailTab", "Invoice Detail File");
      w.within(detailTab, [&] {
        w.prompt("?DFilePrompt", "Import File Name").at(10, 112);
        w.entry("?JCL:NameTo", JCL.NameTo, "@s200").at(80, 112, 200, 10);
        w.button("?DLookup", "...").at(284, 112, 14, 10);
        w.check("?JCL:TypeL", "File has header row", JCL.TypeL).at(80, 126);
        w.list("?DetailList").at(10, 140, 240, 108).from(DetailList.source()).columns(DetailList.formats());
        w.button("?DInsert", "&Insert").at(256, 140, 60, 14);
        w.button("?DChange", "&Change").at(256, 158, 60, 14);
        w.button("?DDelete", "&Delete").at(256, 176, 60, 14);
      });
    });
    // The move buttons sit outside the sheet and serve both lists; move finds the right one from
    // the tab in front.
    w.button("?MoveTop", "Move to Top").at(4, 260, 56, 14);
    w.button("?MoveUp", "Move Up").at(62, 260, 50, 14);
    w.button("?MoveDown", "Move Down").at(114, 260, 50, 14);
    w.button("?MoveBottom", "Move to Bottom").at(166, 260, 60, 14);
    w.button("?OK", "OK").at(160, 280, 50, 14).def();
    w.button("?Cancel", "Cancel").at(214, 280, 50, 14);
    w.button("?Help", "Help").at(268, 280, 50, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  bool fixed() const { return JCL.PrintOrder.clip() == "F"; }
  // Tabs count from 1 in the order they were created, so the detail tab must stay second.
  bool detailTab() const { return CHOICE("?Sheet") == 2; }
  Queue<ItemRow>& current() { return detailTab() ? DetailItems : HeaderItems; }
  std::string_view currentList() const { return detailTab() ? "?DetailList" : "?HeaderList"; }

  // Rebuilds both lists from the saved layout text. They are emptied first so that a second call
  // would not double them, and renumbered last because the layout holds no field numbers or start
  // positions.
  void readLayout() {
    FREE(HeaderItems);
    FREE(DetailItems);
    const Layout l = parseLayout(JCL.Layout.str());
    for (const LayoutItem& i : l.header) {
      HeaderItems.buffer() = ItemRow{};
      HeaderItems.buffer().Contents = nameOf(kHeaderNames, i.code);
      HeaderItems.buffer().Length = static_cast<Byte>(i.length);
      HeaderItems.ADD();
    }
    for (const LayoutItem& i : l.detail) {
      DetailItems.buffer() = ItemRow{};
      DetailItems.buffer().Contents = nameOf(kDetailNames, i.code);
      DetailItems.buffer().Length = static_cast<Byte>(i.length);
      DetailItems.ADD();
    }
    renumber(HeaderItems);
    renumber(DetailItems);
  }

  // Turns both lists back into layout text in row order, keeping a code and a length per item. If
  // layoutText reports that a length does not fit, the user is told and JCL.Layout stays
  // unchanged. The detail items are written even when the file type hides their tab, so they
  // survive a switch of type.
  bool writeLayout() {
    Layout l;
    for (int k = 1; k <= RECORDS(HeaderItems); ++k) {
      const ItemRow& r = HeaderItems.entry(k);
      l.header.push_back({codeOf(kHeaderNames, r.Contents.clip()), r.Length});
    }
    for (int k = 1; k <= RECORDS(DetailItems); ++k) {
      const ItemRow& r = DetailItems.entry(k);
      l.detail.push_back({codeOf(kDetailNames, r.Contents.clip()), r.Length});
    }
    std::optional<std::string> text = layoutText(l);
    if (!text) {
      MESSAGE("A field is longer than " + std::to_string(kMaxFieldLength) + " characters.", "Field Length",
              ICON::Exclamation);
      return false;
    }
    JCL.Layout = *text;
    return true;
  }

  // What the file type and format show: the detail tab's parts, the lengths, Edit Table.
  void applyChoices() {
    Window& w = QuickWindow;
    const int type = JCL.Skip;
    // A single mixed file is named on the header tab, so the detail tab keeps its item list but
    // loses its file name and header row box.
    for (const char* id : {"?DFilePrompt", "?JCL:NameTo", "?DLookup", "?JCL:TypeL"}) w[id].hide(type == 1);
    w["?DetailTab"].hide(type == 2);
    w["?EditTable"].disable(JCL.SelectedJobs != 1);
    for (const char* list : {"?HeaderList", "?DetailList"}) {
      // Width 0 hides the column without touching the lengths, which reappear when the format goes
      // back to fixed.
      w[list].column(3).width = fixed() ? 30 : 0;
      w[list].column(4).width = fixed() ? 50 : 0;
    }
    DISPLAY();
  }

  // Opens the item window for one list and refreshes that list afterwards. A change needs a
  // selected row; an insert does not.
  void editItem(bool header, bool insert) {
    Queue<ItemRow>& q = header ? HeaderItems : DetailItems;
    const char* list = header ? "?HeaderList" : "?DetailList";
    const int row = CHOICE(list);
    if (!insert && (row < 1 || row > RECORDS(q))) return;
    // Brings the screen's choices into JCL before the file type and format are copied into Edit.
    UPDATE();
    Edit = ItemEdit{&q, insert, insert ? RECORDS(q) + 1 : row, JCL.Skip, fixed()};
    if (header) openProcedure("UpdateARInvImportItem");
    else openProcedure("UpdateARDetailImportItem");
    // The new length may shift the start of the rows after it, and an appended row has no start
    // position yet.
    renumber(q);
    DISPLAY(list);
    if (insert && GLOBALRESPONSE == RequestCompleted) QuickWindow[list].setSelected(RECORDS(q));
  }

  void deleteItem(bool header) {
    Queue<ItemRow>& q = header ? HeaderItems : DetailItems;
    const char* list = header ? "?HeaderList" : "?DetailList";
    const int row = CHOICE(list);
    if (row < 1 || row > RECORDS(q)) return;
    q.GET(row);
    q.DELETE();
    renumber(q);
    DISPLAY(list);
  }

  // 1 top, 2 up, 3 down, 4 bottom.
  void move(int how) {
    Queue<ItemRow>& q = current();
    const std::string list(currentList());
    const int row = CHOICE(list);
    const int n = RECORDS(q);
    if (row < 1 || row > n) return;
    const int to = how == 1 ? 1 : how == 2 ? row - 1 : how == 3 ? row + 1 : n;
    if (to < 1 || to > n || to == row) return;
    q.GET(row);
    // Copied out because the queue has one buffer, and the row must outlast its own deletion.
    const ItemRow moved = q.buffer();
    q.DELETE();
    q.buffer() = moved;
    // The target worked out before the delete still holds: moving B down in A B C D leaves A C D,
    // and adding at 3 gives A C B D.
    q.ADD(to);
    renumber(q);
    DISPLAY(list);
    QuickWindow[list].setSelected(to);
  }

  // The file comes in through the browser's upload and is kept in the user's folder by name.
  void chooseFile(const char* entry) {
    UPDATE();
    Str<200>& name = std::string_view(entry) == "?JCL:NameFrom" ? JCL.NameFrom : JCL.NameTo;
    // The name is replaced only when the upload hands one back; otherwise the earlier one stays.
    if (const auto taken = ar::uploadToUserFolder("Select a Filename", "Text Files|*.txt|All Files|*.*", kMaxImportFileBytes)) {
      name = *taken;
      DISPLAY(entry);
    }
  }

  // A typed file name names a file of the user's folder; blank is left for later.
  bool fileNamesAllowed() {
    for (const char* entry : {"?JCL:NameFrom", "?JCL:NameTo"}) {
      const Str<200>& name = std::string_view(entry) == "?JCL:NameFrom" ? JCL.NameFrom : JCL.NameTo;
      if (name.blank()) continue;
      const ar::UserFile f = ar::userFile(name.clip());
      if (f) continue;
      // Stops at the first name refused and puts the user on that entry; TakeCompleted then leaves
      // the record unsaved.
      ar::refuseFileName(f);
      SELECT(entry);
      return false;
    }
    return true;
  }

  // The queues come before the list objects made from them, and ThisWindow comes after both and
  // the window, because construction follows this order.
  Queue<ItemRow> HeaderItems, DetailItems;
  ar::QueueList<ItemRow> HeaderList = itemList(HeaderItems), DetailList = itemList(DetailItems);
  // Set in SetUp when the record being changed bears the title kExportedTitle. Opened and
  // TakeFieldEvent then keep its definition from being edited.
  bool builtIn = false;
  Window QuickWindow{"UPDATEARINVIMPORT$QUICKWINDOW", "AR Invoice Import Source"};

  struct ThisWindowClass : ProcedureWindow {
    SourceForm& p;
    explicit ThisWindowClass(SourceForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARInvImport"), p(proc) {
      relates({JCLIMITS, PRTIMX});
      helpTopic("html/AR_Import_Invoices.htm#inserting_or_changing_an_import_source");
      autoEntry({"?JCL:ReportTitle", "?JCL:NameFrom", "?JCL:NameTo"});
      spellWindow(1);
      fieldNavigation({"?OK"});
      onAccepted("?JCL:Skip", [this] { p.applyChoices(); });
      onAccepted("?JCL:PrintOrder", [this] {
        renumber(p.HeaderItems);
        renumber(p.DetailItems);
        p.applyChoices();
      });
      onAccepted("?JCL:SelectedJobs", [this] { p.applyChoices(); });
      onAccepted("?EditTable", [this] {
        Update();
        openProcedure("BrowseCustTable");
        DISPLAY();
      });
      onAccepted("?HLookup", [this] { p.chooseFile("?JCL:NameFrom"); });
      onAccepted("?DLookup", [this] { p.chooseFile("?JCL:NameTo"); });
      onAccepted("?HInsert", [this] { p.editItem(true, true); });
      onAccepted("?HChange", [this] { p.editItem(true, false); });
      onAccepted("?HDelete", [this] { p.deleteItem(true); });
      onAccepted("?DInsert", [this] { p.editItem(false, true); });
      onAccepted("?DChange", [this] { p.editItem(false, false); });
      onAccepted("?DDelete", [this] { p.deleteItem(false); });
      onAccepted("?MoveTop", [this] { p.move(1); });
      onAccepted("?MoveUp", [this] { p.move(2); });
      onAccepted("?MoveDown", [this] { p.move(3); });
      onAccepted("?MoveBottom", [this] { p.move(4); });
      onAccepted("?Help", [] { PRESSKEY(KEY::F1); });
    }
    // PrimeUpdate comes before the layout is read, and any result but Benign ends the setup. An
    // insert starts with empty lists; a delete leaves them empty too, which is why TakeCompleted
    // must not write the layout then.
    Level SetUp() override {
      AddUpdateFile(Relate::get(JCLIMITS));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding an AR Invoice Import Source  (New)";
      ChangeMessage = "Changing an AR Invoice Import Source  (" + JCL.ReportTitle.clip() + ")";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      if (Request == ChangeRecord) p.readLayout();
      p.builtIn = Request == ChangeRecord && JCL.ReportTitle.clip() == kExportedTitle;
      return Level::Benign;
    }
    // Starting values for a new source. "C" is Comma Delimited, so the Length and Start columns
    // begin hidden.
    void PrimeFields() override {
      JCL.Report = std::string(kImportReport);
      JCL.PrintOrder = "C";
      JCL.UserID = USERID;
      JCL.DateCreated = TODAY();
      ProcedureWindow::PrimeFields();
    }
    void Opened() override {
      Window& w = p.QuickWindow;
      // The definition of a built-in source is locked, while its file names, header row boxes and
      // duplicate rule stay open to the user.
      if (p.builtIn)
        for (const char* id : {"?JCL:ReportTitle", "?JCL:Skip", "?JCL:PrintOrder", "?JCL:JobTo", "?JCL:SelectedJobs",
                               "?HeaderList", "?DetailList", "?HInsert", "?HChange", "?HDelete", "?DInsert",
                               "?DChange", "?DDelete"})
          w[id].disable();
      p.applyChoices();
    }
    // Keys registered here reach TakeFieldEvent as AlertKey events; a new shortcut needs both
    // places.
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      Window& w = p.QuickWindow;
      w["?HeaderList"].alert(KEY::Insert);
      w["?DetailList"].alert(KEY::Insert);
      w["?JCL:NameFrom"].alert(KEY::F2);
      w["?JCL:NameTo"].alert(KEY::F2);
    }
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      Window& w = p.QuickWindow;
      // Insert is passed on as a press of the matching button, so one handler does the work. The
      // builtIn test is needed because the key does not go through the disabled button itself.
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Insert && !p.builtIn) {
        POST(EVENT::Accepted, ev.field == w.feq("?DetailList") ? "?DInsert" : "?HInsert");
        return Level::Notify;
      }
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2) {
        POST(EVENT::Accepted, ev.field == w.feq("?JCL:NameTo") ? "?DLookup" : "?HLookup");
        return Level::Notify;
      }
      // Accepting a row in either list does the same as its Change button.
      if (ev.event == EVENT::Accepted && !p.builtIn &&
          (ev.field == w.feq("?HeaderList") || ev.field == w.feq("?DetailList"))) {
        p.editItem(ev.field == w.feq("?HeaderList"), false);
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    Level TakeCompleted() override {
      // This title is reserved, so a new source may not take it. The test is limited to inserts,
      // which lets an existing record of that name still be changed.
      if (Request == InsertRecord && JCL.ReportTitle.str() == std::string_view("Import from Corvane")) {
        BEEP(SOUND::SystemExclamation);
        MESSAGE("Please select another name", "Duplicate Name", ICON::Exclamation);
        JCL.ReportTitle = "";
        DISPLAY("?JCL:ReportTitle");
        SELECT("?JCL:ReportTitle");
        return Level::Notify;
      }
      // File names are checked first, then the layout is written into JCL so that the base class
      // saves it with the record. Either failure returns early and nothing is saved. A delete
      // skips both steps.
      if (Request != DeleteRecord && (!p.fileNamesAllowed() || !p.writeLayout())) return Level::Notify;
      return ProcedureWindow::TakeCompleted();
    }
  } ThisWindow{*this};
};

}  // namespace

// The form, and with it the queues Edit points to, lives until this call returns, which covers the
// item windows opened from it.
void UpdateARInvImport() {
  SourceForm f;
  f();
}

// Opened by name from editItem, so the name there must match; true selects the header field names.
void UpdateARInvImportItem() {
  ItemWindow w(true, "UpdateARInvImportItem");
  w();
}

void UpdateARDetailImportItem() {
  ItemWindow w(false, "UpdateARDetailImportItem");
  w();
}

}  // namespace crv::exchange
