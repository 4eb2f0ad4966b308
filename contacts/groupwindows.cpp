// The contact groups: the group form (members picked by hand, or a filter over contacts,
// customers, vendors or employees) and "Communicate with Groups", which lists the groups and
// the members each has at this moment.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "contacts/contactdata.h"
#include "contacts/contactprocedures.h"
#include "contacts/messages.h"
#include "frame/browselist.h"
#include "frame/caretinsertion.h"
#include "frame/printmenu.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "frame/queuesortheader.h"
#include "platform/abc/abc.h"
#include "platform/abc/exports.h"
#include "platform/abc/browse.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/view.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/str.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/cm/cmgroup.h"
#include "platform/suite/crvdata/cm/cmgrpmem.h"
#include "platform/suite/crvdata/cm/cmletter.h"
#include "platform/suite/crvdata/cm/cmmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvmisc/openers.h"
#include "platform/ui/ui.h"

namespace crv::cm {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using crv::ar::ProcedureWindow;

// Keeps the contact groups: one window edits a group, the other lists the groups with their
// present members and starts letters, envelopes and e-mail for them. The form fills two queues of
// PersonRow, those outside and those inside the group, and moves rows between them; member rows
// and filter text reach the tables only when OK is accepted. The list window loads the highlighted
// group's members into the shared GLOGroupQue, from stored rows or by running the filter. Both
// windows work on the shared CMG record and must call useEntityType for the group's kind before
// they use its field catalogue or build members from a filter.
struct PersonRow {
  Long ID = 0;
  Str<50> Name;
  Str<50> SortField;
};

// The name of a person of a kind, as the member lists show it: a customer or vendor name
// stored as "Builders;Harbour" reads "Harbour Builders" and sorts under "Builders".
PersonRow personRow(const std::string& kind) {
  // Reads the shared record buffers, so the table of that kind must have its record loaded, as
  // loadLists does by stepping its view. A kind that is none of the first three is read as a
  // vendor.
  PersonRow r;
  auto swapped = [](const std::string& name) {
    // Only the first semicolon parts the name. "Builders; Harbour" splits at 8 into "Builders" and
    // " Harbour"; the blanks around the second part go, and the result is "Harbour Builders". A
    // name without a semicolon comes back unchanged.
    const auto semi = name.find(';');
    if (semi == std::string::npos) return name;
    std::string after = name.substr(semi + 1);
    after.erase(0, std::min(after.find_first_not_of(' '), after.size()));
    while (!after.empty() && after.back() == ' ') after.pop_back();
    return after + " " + name.substr(0, semi);
  };
  if (kind == kContacts) {
    r.ID = CMM.RecordID;
    r.Name = CMM.Name;
    r.SortField = CMM.Name;
  } else if (kind == kEmployees) {
    r.ID = PRE.EmployeeID;
    r.Name = PRE.FullName;
    // The list shows FullName but sorts by last, then first, then middle name, so the order on
    // screen need not follow the first letters shown.
    r.SortField = PRE.LastName.str() + PRE.FirstName.str() + PRE.Middle.str();
  } else if (kind == kCustomers) {
    r.ID = ARC.CustomerID;
    r.Name = swapped(ARC.CustomerName.clip());
    r.SortField = ARC.CustomerName;
  } else {
    r.ID = APV.VendorID;
    r.Name = swapped(APV.VendorName.clip());
    r.SortField = APV.VendorName;
  }
  return r;
}

// A row of the filter builder's "Functions" and "Constants" lists, with the text it puts into
// the filter.
struct BuilderItem {
  Str<20> Name;
  Str<50> Description;
  Str<20> Inserted;
};

// Each row holds the label, the description and the text inserted. A function inserts only its
// opening bracket, as "Left(", so the next piece lands where its field belongs.
constexpr const char* kFunctions[][3] = {
    {"is greater than", ">", ">"},       {"is less than", "<", "<"},
    {"is equal to", "=", "="},           {"contains", "contains", " contains "},
    {"and", "and", " AND "},             {"or", "or", " OR "},
    {"not", "not", "NOT"},               {"Left", "LEFT(field,characters)", "Left("},
    {"Right", "RIGHT(field,characters)", "Right("}, {"Mid", "MID(field,start[,characters])", "Mid("},
    {"Len", "Length - LEN(field)", "Len("}, {"Upper", "Upper Case - UPPER(field)", "Upper("},
    {"Lower", "Lower Case - LOWER(field)", "Lower("}, {"List", "LIST(field,\"value\",\"value\",\"value\")", "List("},
    {"Date", "DATE(mm,dd,yy)", "Date("},  {"Year", "YEAR(field)", "Year("},
    {"Month", "MONTH(field)", "Month("},  {"Day", "DAY(field)", "Day("},
    {"Abs", "Absolute Value - ABS(field)", "Abs("}, {"Round", "ROUND(field,places)", "Round("},
    {"Int", "Integer of - INT(field)", "Int("},
};
// Label and description only; loadBuilder derives the inserted text from the label, so a label
// must be a name the filter rewriting knows.
constexpr const char* kConstants[][2] = {
    {"Today", "Today's Date"},
    {"CurFP", "Current Fiscal Period"},
    {"Seg1", "GL Account Segment 1 Digits"},
    {"Seg2", "GL Account Segment 2 Digits"},
    {"Seg3", "GL Account Segment 3 Digits"},
    {"DepSeg", "GL Account Department Segment"},
    {"RetEarn", "Retained Earnings Account"},
    {"CurEarn", "Current Earnings Account"},
    {"MAcct", "Missing Accounts"},
    {"JNL", "Job Number Length"},
    {"CCL", "Cost Code Length"},
    {"CCMethod", "Completed Cost Method"},
};
// The keypad: each button puts its own character into the filter.
constexpr const char* kKeypad[] = {"7", "8", "9", "/", "4", "5", "6", "*", "-", "1", "2", "3", "0", ".", "+", "(", ")", ","};

// Answers null for a kind that is none of the four, and callers must test for it. loadLists does
// so before it reads any person, which keeps an unknown kind from being taken for a vendor in
// personRow.
const db::File* tableOfKind(const std::string& kind) {
  if (kind == kContacts) return &CMMASTER;
  if (kind == kEmployees) return &PREMP;
  if (kind == kCustomers) return &ARCUST;
  if (kind == kVendors) return &APVENDOR;
  return nullptr;
}

// The form for one group. Name, type and kind are bound straight to CMG, while the filter text and
// the member list are drafts: TakeCompleted copies the filter into CMG, and SaveCompanions writes
// the members.
class GroupForm {
 public:
  GroupForm() {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 420, 376);
    w.prompt("?CMG:GroupName:Prompt", "Group Name").at(8, 6);
    w.entry("?CMG:GroupName", CMG.GroupName, "@s40").at(70, 6, 160, 10);
    w.within(w.option("?CMG:Type", "Method for Defining Group Members:", CMG.Type).at(8, 20, 200, 30), [&] {
      w.radio("?CMG:Type:Radio1", "Select Group Members Manually", Value("L")).at(14, 30);
      w.radio("?CMG:Type:Radio2", "Build a Filter", Value("F")).at(14, 40);
    });
    w.within(w.option("?CMG:SourceFile", "", CMG.SourceFile).at(220, 20, 190, 30), [&] {
      w.radio("?CMG:SourceFile:Radio1", "Contacts", Value(kContacts)).at(226, 24);
      w.radio("?CMG:SourceFile:Radio2", "Employees", Value(kEmployees)).at(300, 24);
      w.radio("?CMG:SourceFile:Radio3", "Customers", Value(kCustomers)).at(226, 36);
      w.radio("?CMG:SourceFile:Radio4", "Vendors", Value(kVendors)).at(300, 36);
    });
    w.list("?SourceList").at(8, 58, 180, 150).from(Source.source()).columns(Source.formats());
    w.button("?AddMember", ">").at(194, 90, 20, 14);
    w.button("?RemoveMember", "<").at(194, 110, 20, 14);
    w.button("?AddAll", ">>").at(194, 130, 20, 14);
    w.button("?RemoveAll", "<<").at(194, 150, 20, 14);
    w.list("?MemberList").at(220, 58, 190, 150).from(Members.source()).columns(Members.formats());
    w.list("?FieldList").at(8, 214, 130, 90).from(Fields.source()).columns(Fields.formats());
    w.list("?FunctionList").at(142, 214, 90, 90).from(Functions.source()).columns(Functions.formats());
    w.list("?ConstantList").at(236, 214, 70, 90).from(Constants.source()).columns(Constants.formats());
    w.string("?FunctionDescription", FunctionDescription, "@s50").at(8, 306, 298, 10);
    // Takes the same place as the function's description, so just one of the two may be visible;
    // the selection handlers of the two lists swap them.
    w.string("?ConstantDescription", ConstantDescription, "@s50").at(8, 306, 298, 10).hide();
    // Four buttons to a row, 24 apart across and 16 down. "+" is entry 14, so column 2 and row 3,
    // at 360, 262. The quote button below stands at 360, 278, the place a nineteenth entry would
    // take, so a longer keypad needs it moved.
    for (std::size_t i = 0; i < std::size(kKeypad); ++i) {
      const int col = static_cast<int>(i % 4), row = static_cast<int>(i / 4);
      w.button(std::string("?Key") + kKeypad[i], kKeypad[i]).at(312 + col * 24, 214 + row * 16, 20, 14);
    }
    w.button("?Quote", "\"").at(360, 278, 20, 14).tip("Quotes to signify string values");
    w.button("?ClearFilter", "Clear Filter").at(312, 296, 68, 14).tip("Display ALL Records");
    w["?Key/"].tip("Divided by");
    w["?Key*"].tip("Multiplied by");
    w["?Key."].tip("Decimal");
    w["?Key+"].tip("Plus");
    w["?Key("].tip("Left Parenthesis");
    w["?Key)"].tip("Right Parenthesis");
    w["?Key,"].tip("Comma");
    w.prompt("?LocalFilter:Prompt", "Display only records where:").at(8, 320);
    // The whole text the user gives, so an over-long filter is refused at OK rather than cut.
    w.entry("?LocalFilter", LocalFilter, "@s2000").at(8, 332, 402, 10);
    w.button("?Notes", "Notes...").at(8, 356, 50, 14);
    w.button("?OK", "OK").at(310, 356, 45, 14).def();
    w.button("?Cancel", "Cancel").at(360, 356, 45, 14);
  }

  void operator()() {
    GLOBALRESPONSE = ThisWindow.Run();
    // A new group has its id before it is saved, so notes may already hang on it. When the insert
    // is given up they are deleted here, since no group will own them. PrimedID is 0 unless SetUp
    // primed a new group, so a changed group never loses its notes this way.
    if (ThisWindow.OriginalRequest == InsertRecord && GLOBALRESPONSE != RequestCompleted && PrimedID != 0) {
      const db::Read r = deleteNotes("CMGroup", PrimedID);
      if (r.failed()) MESSAGE(r.error + " Deleting Notes");
    }
  }

 private:
  // Both lists from the group's kind: every person in "Available Records" but the members,
  // the members (whose records still exist) in "Group Members".
  void loadLists() {
    SourceQ.FREE();
    MemberQ.FREE();
    const std::string kind = CMG.SourceFile.clip();
    // Remembered even when the kind has no table, so the "?CMG:SourceFile" handler does not load
    // again for the same kind.
    LoadedSource = kind;
    const db::File* table = tableOfKind(kind);
    if (!table) return;
    std::vector<Long> ids;
    const Long group = CMG.GroupID;
    // Starts in the key at this group's id, goes on while the id still matches, and collects the
    // members' ids.
    db::forEach(&CMGRPMEM_Rec::KEYGROUPID, [&](CMGRPMEM_Rec& k) { k.GroupID = group; },
                [&](const CMGRPMEM_Rec& m) { return m.GroupID == group; },
                [&](const CMGRPMEM_Rec& m) { ids.push_back(m.EntityID); });
    db::View v(*table);
    if (v.open()) {
      while (v.next()) {
        const PersonRow r = personRow(kind);
        // Each person of the table is looked up in the ids, so the work grows with persons times
        // members. An id whose person no longer exists is never met here, lands in neither list,
        // and so its row is not written again at the next save.
        const bool member = std::find(ids.begin(), ids.end(), r.ID) != ids.end();
        Queue<PersonRow>& q = member ? MemberQ : SourceQ;
        q.buffer() = r;
        q.ADD();
      }
    }
    sortList(SourceQ);
    sortList(MemberQ);
  }

  // Puts the queue in its default order, by SortField. The rows are copied out, sorted and added
  // again; equal keys keep the order they had. The queue's buffer is left on the last row.
  static void sortList(Queue<PersonRow>& q) {
    std::vector<PersonRow> rows;
    for (int i = 1; i <= q.RECORDS(); ++i) {
      q.GET(i);
      rows.push_back(q.buffer());
    }
    std::stable_sort(rows.begin(), rows.end(), [](const PersonRow& a, const PersonRow& b) { return a.SortField < b.SortField; });
    q.FREE();
    for (const PersonRow& r : rows) {
      q.buffer() = r;
      q.ADD();
    }
  }

  void move(Queue<PersonRow>& from, Queue<PersonRow>& to, const char* fromList, bool all) {
    if (from.RECORDS() == 0) return;
    std::vector<int> picks;
    if (all) {
      // Taken from the bottom up because a deletion shifts the rows below it. With three rows the
      // picks are 3, 2, 1; going up from 1, row 2 would already hold the old third row.
      for (int i = from.RECORDS(); i >= 1; --i) picks.push_back(i);
    } else {
      const int row = CHOICE(fromList);
      if (row < 1 || row > from.RECORDS()) return;
      picks.push_back(row);
    }
    for (int i : picks) {
      from.GET(i);
      to.buffer() = from.buffer();
      to.ADD();
      from.DELETE();
    }
    // Only the receiving list needs sorting, as taking rows out leaves the others in order. The
    // sort the user chose in its header is then applied again over the default one. Nothing is
    // written to the tables here.
    sortList(to);
    (&to == &MemberQ ? MemberSort : SourceSort).Reapply();
    DISPLAY("?SourceList");
    DISPLAY("?MemberList");
  }

  // The catalogue of the group's kind into "Fields".
  void loadFields() {
    // Copies the shared FilterQ, so useEntityType must have run for the group's kind first; SetUp
    // and the "?CMG:SourceFile" handler both keep that order.
    FieldQ.FREE();
    for (const CatalogueRow& row : FilterQ) {
      FieldQ.buffer() = row;
      FieldQ.ADD();
    }
  }

  // Only adds rows and does not empty the queues, so it may run once per form; SetUp calls it. A
  // constant is wrapped in braces, "CurFP" becoming "{CurFP}", while Today is a function and
  // becomes "Today()".
  void loadBuilder() {
    for (const auto& f : kFunctions) {
      FunctionQ.buffer() = {f[0], f[1], f[2]};
      FunctionQ.ADD();
    }
    for (const auto& c : kConstants) {
      const std::string name = c[0];
      ConstantQ.buffer() = {name, c[1], name == "Today" ? std::string("Today()") : "{" + name + "}"};
      ConstantQ.ADD();
    }
  }

  // A piece of the filter where the user's caret is in the filter text, over the selection
  // when there is one (after the piece put in last when the window layer has no word of the
  // caret); the words that stand between blanks keep their trailing blank. Never beyond what
  // the filter holds.
  void insert(const std::string& piece) {
    // clip() drops trailing blanks, also the one a joining word has just put in. After " AND " is
    // added to "A = 1" the text has 10 characters and InsertAt is 10; the next call gets 9 back
    // from clip(), and the line below restores the blank. At most one blank is added, however far
    // InsertAt lies beyond the text.
    std::string text = LocalFilter.clip();
    // The blank after AND, OR or contains stays until the user types over it.
    if (InsertAt > text.size()) text.resize(std::min<std::size_t>(InsertAt, text.size() + 1), ' ');
    const ar::TextRange at = Caret.Where(Win, text, InsertAt);
    const std::size_t from = at.from, to = at.to;
    std::string add = piece;
    while (!add.empty() && add.back() == ' ') add.pop_back();
    // The joining words are compared by exact text, blanks included, so another such word in
    // kFunctions has to be named here too if it is to keep its trailing blank.
    if (piece == " AND " || piece == " OR " || piece == " contains ") add += ' ';
    text = text.substr(0, from) + add + text.substr(to);
    if (text.size() > kFilterLimit - 1) text.resize(kFilterLimit - 1);
    LocalFilter = text;
    // The next piece goes right behind this one. When the text was cut to the limit, the position
    // is held at its end so that it never points past it.
    InsertAt = std::min(from + add.size(), text.size());
    DISPLAY("?LocalFilter");
    SELECT("?LocalFilter");
  }

  // A filter the members could not be found by is said at OK, as the group list would say it
  // each time it opened: too long to keep, or a text the filter language does not take.
  bool filterUsable() {
    const std::string text = LocalFilter.clip();
    // Compared with the width of the stored field, not of the entry, which accepts up to 2000
    // characters.
    if (text.size() > CMG.Filter.capacity) {
      MESSAGE("The filter is longer than " + std::to_string(CMG.Filter.capacity) +
                  " characters.|Shorten it before the group is saved.",
              "Filter", ICON::Exclamation);
      SELECT("?LocalFilter");
      return false;
    }
    // An empty filter is valid and stands for all records of the kind.
    if (text.empty()) return true;
    const RewrittenFilter f = rewriteGroupFilter(text);
    std::string problem = f.problem;
    if (problem.empty()) {
      if (const db::File* table = tableOfKind(CMG.SourceFile.clip())) {
        // The fiscal period is bound only for this check, between PUSHBIND and POPBIND, so the
        // name does not stay bound afterwards. The view is not opened: setFilter alone tells
        // whether the rewritten text can be read.
        PUSHBIND();
        BIND("CurrentFiscalPeriod", CURRENTFISCALPERIOD);
        db::View v(*table);
        if (!v.setFilter(f.text)) problem = "PROBLEM: The filter is not an expression the program can read.";
        POPBIND();
      }
    }
    if (problem.empty()) return true;
    // Shows the text as the user typed it, not the rewritten form that was tested.
    MESSAGE("Illegal Expression in Filter:||" + text + "||" + CLIP(problem), "ERROR", ICON::Exclamation);
    SELECT("?LocalFilter");
    return false;
  }

  void insertRow(Queue<BuilderItem>& q, const char* list) {
    // CHOICE counts from 1, so a value below 1 means no row is picked and nothing is inserted.
    const int row = CHOICE(list);
    if (row < 1 || row > q.RECORDS()) return;
    q.GET(row);
    insert(q.buffer().Inserted.str());
  }

  Window Win{"P68$QUICKWINDOW", "Contact Group"};
  Queue<CatalogueRow> FieldQ;
  Queue<BuilderItem> FunctionQ, ConstantQ;
  crv::ar::QueueList<CatalogueRow> Fields{FieldQ, {crv::ar::Column(&CatalogueRow::Name, "Fields", 120)}};
  crv::ar::QueueList<BuilderItem> Functions{FunctionQ, {crv::ar::Column(&BuilderItem::Name, "Functions", 80)}};
  crv::ar::QueueList<BuilderItem> Constants{ConstantQ, {crv::ar::Column(&BuilderItem::Name, "Constants", 60)}};
  Str<50> FunctionDescription, ConstantDescription;
  std::size_t InsertAt = 0;  // where the builder's next piece goes without news of the caret
  ar::CaretInsertion Caret{"?LocalFilter"};
  Queue<PersonRow> SourceQ, MemberQ;
  crv::ar::QueueList<PersonRow> Source{SourceQ,
                                       {crv::ar::Column(&PersonRow::ID, "ID", 30).right().pic("@n6").named("ID"),
                                        crv::ar::Column(&PersonRow::Name, "Name", 140).named("Name")}};
  crv::ar::QueueList<PersonRow> Members{MemberQ,
                                        {crv::ar::Column(&PersonRow::ID, "ID", 30).right().pic("@n6").named("ID"),
                                         crv::ar::Column(&PersonRow::Name, "Name", 140).named("Name")}};
  // Each member list sorts by the header clicked: the id, or the name by its sort key.
  crv::ar::QueueSortHeader<PersonRow> SourceSort, MemberSort;
  // Gives one list its two sorts: ids compare as numbers, names by SortField, so a swapped
  // customer name keeps its place under the stored name. The lambdas hold the queue by reference,
  // which works because the queues are declared before the sorts and so outlive them.
  void setUpSort(crv::ar::QueueSortHeader<PersonRow>& sort, Queue<PersonRow>& q, const char* list) {
    sort.by("ID", [](const PersonRow& a, const PersonRow& b) { return crv::ar::compareValues(a.ID, b.ID); });
    sort.by("Name", [](const PersonRow& a, const PersonRow& b) { return crv::ar::compareText(a.SortField.view(), b.SortField.view()); });
    sort.restore = [&q] { sortList(q); };
    sort.after = [list] { DISPLAY(list); };
    sort.Bind(q, list);
  }
  Str<2000> LocalFilter;
  // The id given to a new group while it is being added; 0 when an existing group is edited.
  Long PrimedID = 0;
  std::string LoadedSource;  // the kind the lists hold

  struct ThisWindowClass : ProcedureWindow {
    GroupForm& p;
    explicit ThisWindowClass(GroupForm& proc) : ProcedureWindow(proc.Win, "UpdateCMGroup"), p(proc) {
      relates({CMGROUP, CMMASTER});
      accesses({ARCUST, APVENDOR, PREMP, CMGRPMEM});
      helpTopic("html/CM_Groups.htm");
      autoEntry({"?CMG:GroupName", "?LocalFilter"});
      onAccepted("?CMG:SourceFile", [this] {
        // Only a change of the kind reloads: the check of every field on OK comes here too.
        if (CMG.SourceFile.clip() == p.LoadedSource) return;
        // The kind's catalogue is switched first because loadFields copies it. loadLists puts both
        // lists in default order and records the new kind, and only then are the header sorts
        // applied again.
        useEntityType(CMG.SourceFile.clip());
        p.loadLists();
        p.SourceSort.Reapply();
        p.MemberSort.Reapply();
        p.loadFields();
        DISPLAY();
      });
      // The lambda keeps just the pointer, which stays valid because kKeypad lasts as long as the
      // program.
      for (const char* key : kKeypad) onAccepted(std::string("?Key") + key, [this, key] { p.insert(key); });
      onAccepted("?Quote", [this] { p.insert("\""); });
      // After typing, the fallback position moves to the end of the text, so without news of the
      // caret a piece is appended.
      onAccepted("?LocalFilter", [this] { p.InsertAt = p.LocalFilter.clip().size(); });
      onAccepted("?ClearFilter", [this] {
        p.LocalFilter = "";
        p.InsertAt = 0;
        DISPLAY("?LocalFilter");
      });
      // A double-click on a row of the three lists puts it into the filter.
      onAccepted("?FieldList", [this] {
        const int row = CHOICE("?FieldList");
        if (KEYCODE() != KEY::MouseLeft2 || row < 1 || row > p.FieldQ.RECORDS()) return;
        p.FieldQ.GET(row);
        // Fields go in wrapped in braces, the same form the constants have.
        p.insert("{" + p.FieldQ.buffer().Name.clip() + "}");
      });
      onAccepted("?FunctionList", [this] {
        if (KEYCODE() == KEY::MouseLeft2) p.insertRow(p.FunctionQ, "?FunctionList");
      });
      onAccepted("?ConstantList", [this] {
        if (KEYCODE() == KEY::MouseLeft2) p.insertRow(p.ConstantQ, "?ConstantList");
      });
      // One description at a time: the function's or the constant's picked last.
      onNewSelection("?FunctionList", [this] {
        const int row = CHOICE("?FunctionList");
        if (row < 1 || row > p.FunctionQ.RECORDS()) return;
        p.FunctionQ.GET(row);
        p.FunctionDescription = p.FunctionQ.buffer().Description;
        p.Win["?FunctionDescription"].unhide();
        p.Win["?ConstantDescription"].hide();
        DISPLAY();
      });
      onNewSelection("?ConstantList", [this] {
        const int row = CHOICE("?ConstantList");
        if (row < 1 || row > p.ConstantQ.RECORDS()) return;
        p.ConstantQ.GET(row);
        p.ConstantDescription = p.ConstantQ.buffer().Description;
        p.Win["?ConstantDescription"].unhide();
        p.Win["?FunctionDescription"].hide();
        DISPLAY();
      });
      onAccepted("?AddMember", [this] { p.move(p.SourceQ, p.MemberQ, "?SourceList", false); });
      onAccepted("?RemoveMember", [this] { p.move(p.MemberQ, p.SourceQ, "?MemberList", false); });
      onAccepted("?AddAll", [this] { p.move(p.SourceQ, p.MemberQ, "?SourceList", true); });
      onAccepted("?RemoveAll", [this] { p.move(p.MemberQ, p.SourceQ, "?MemberList", true); });
      onAccepted("?Notes", [this] {
        // The notes window gets the group through shared variables. "CMGroup" is the same key
        // under which operator() deletes the notes of an abandoned insert, so the two must stay
        // alike.
        JOBFIELD = "CMGroup";
        ReportFilter = Str<15>(std::to_string(CMG.GroupID)).str() + "Notes for Contact Group: " + CMG.GroupName.str();
        openProcedure("BROWSENOTE");
      });
    }

    Level SetUp() override {
      AddUpdateFile(Relate::get(CMGROUP));
      AddCompanionFile(CMGRPMEM);
      OKControl = p.Win.feq("?OK");
      CancelControl = p.Win.feq("?Cancel");
      InsertMessage = "Adding a Group  (New)";
      ViewMessage = "View Record";
      // CMG holds the group being edited only after this call, so everything below that reads it,
      // from the title to the lists, must come later. If it fails, the form does not go on to load
      // anything.
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      if (Request == InsertRecord) p.PrimedID = CMG.GroupID;
      ChangeMessage = "Changing a Group  (" + CMG.GroupName.clip() + ")";
      // The draft is filled only for a filter group; a hand-picked one starts with an empty filter
      // box.
      p.LocalFilter = CMG.Type == "F" ? CMG.Filter.str() : std::string();
      p.InsertAt = p.LocalFilter.clip().size();
      useEntityType(CMG.SourceFile.clip());
      p.loadLists();
      p.loadFields();
      p.loadBuilder();
      return Level::Benign;
    }

    void PrimeFields() override {
      // A new group starts as a hand-picked list of contacts, so it has a kind with a table from
      // the start and the lists can load at once.
      CMG.Type = "L";
      CMG.SourceFile = kContacts;
      ProcedureWindow::PrimeFields();
    }

    void Opened() override {
      p.setUpSort(p.SourceSort, p.SourceQ, "?SourceList");
      p.setUpSort(p.MemberSort, p.MemberQ, "?MemberList");
    }

    Level TakeEvent() override {
      // The headers get each event first, and one they use goes no further. The member list's
      // header is asked only if the other one did not take the event.
      if (p.SourceSort.TakeEvents() || p.MemberSort.TakeEvents()) return Level::Notify;
      return ProcedureWindow::TakeEvent();
    }

    Level Kill() override {
      p.SourceSort.Kill();
      p.MemberSort.Kill();
      return ProcedureWindow::Kill();
    }

    Level TakeCompleted() override {
      // Brings the screen's values into their fields first, so the filter that is checked is the
      // one the user sees. An unusable filter answers Notify before the base class is reached, so
      // nothing is saved and the form stays. A hand-picked group is stored with an empty filter,
      // whatever the box still holds.
      Update();
      if (CMG.Type == "F" && !p.filterUsable()) return Level::Notify;
      CMG.Filter = CMG.Type == "F" ? p.LocalFilter.clip() : std::string();
      return ProcedureWindow::TakeCompleted();
    }

    // With the group's own write, in its transaction: the member rows as the list holds them.
    Level SaveCompanions(bool) override {
      // Replaces the group's rows instead of comparing them: with 4 and 7 stored and 7 and 9 in
      // the list, both old rows go and 7 and 9 are added. The group's type is not looked at, so a
      // filter group keeps its hand-picked members too. The first failure stops both loops, and
      // Notify reports it to the caller.
      const Long group = CMG.GroupID;
      std::vector<std::int64_t> at;
      // The positions are collected before any row is removed, so the walk along the key is not
      // disturbed by the removals.
      db::Read r = db::positions(at, &CMGRPMEM_Rec::KEYGROUPID, [&](CMGRPMEM_Rec& k) { k.GroupID = group; },
                                 [&](const CMGRPMEM_Rec& m) { return m.GroupID == group; });
      for (std::size_t i = 0; i < at.size() && !r.failed(); ++i) r = db::removeAt<CMGRPMEM_Rec>(at[i]);
      for (int i = 1; i <= p.MemberQ.RECORDS() && !r.failed(); ++i) {
        p.MemberQ.GET(i);
        CMGRPMEM_Rec m;
        m.GroupID = group;
        m.EntityID = p.MemberQ.buffer().ID;
        r = db::add(m);
      }
      if (!r.failed()) return Level::Benign;
      MESSAGE(r.error + " Saving CMGrpMem");
      return Level::Notify;
    }
  } ThisWindow{*this};
};

// "Communicate with Groups": the groups, and the members of the highlighted one.
class GroupList {
 public:
  GroupList() : View1(CMGROUP) {
    Window& w = Win;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 560, 276).resizable();
    w.list("?BROWSE:1").at(4, 4, 180, 200).imm().from(List1.source()).columns(List1.formats());
    w.list("?MemberList").at(190, 4, 366, 180).from(MemberList.source()).columns(MemberList.formats());
    w.string("?NUMBEROFRECORDS", NumberOfRecords, "@s15").at(190, 188, 80, 10);
    w.string("?CMG:FILTER", CMG.Filter, "@s255").at(190, 200, 366, 10);
    w.button("?INSERT:3", "&Insert").at(4, 210, 45, 14);
    w.button("?CHANGE:3", "&Change").at(54, 210, 45, 14);
    w.button("?DELETE:3", "&Delete").at(104, 210, 45, 14);
    w.button("?FORMLETTER", "&Print Form Letter").at(190, 236, 80, 14).icon("print.ico");
    // Lets a right click on the button arrive as an AlertKey event, which opens the print menu.
    w["?FORMLETTER"].alert(KEY::MouseRight);
    w.button("?ENVELOPES", "Print &Envelopes/Labels").at(274, 236, 96, 14);
    w.button("?BROADCASTEMAIL", "&Broadcast Email").at(374, 236, 76, 14).icon("mailsend.ico");
    w.button("?Close", "Cl&ose").at(462, 256, 45, 14);
    w.button("?HELP", "&Help").at(511, 256, 45, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // The members the highlighted group has now: by hand, or by its filter.
  void loadMembers() {
    // Emptied first, so with no groups or none highlighted the list and the count are blank.
    // UpdateViewRecord comes last in the test because it loads the highlighted group into CMG,
    // whose type and filter decide how the members are found.
    GLOGroupQue.FREE();
    if (BRW1.Records() != 0 && BRW1.CurrentChoice() != 0 && BRW1.UpdateViewRecord() == Level::Benign) {
      if (CMG.Type == "F") {
        useEntityType(CMG.SourceFile.clip());
        BuildGroupQueue();
      } else {
        LoadGroupMembers();
      }
    }
    // By company, each second row shaded.
    GLOGroupQue.SORT(&GroupMemberEntry::Company);
    // Must follow the sort, since shading goes by position: rows 2, 4, 6 get the button-face
    // background. Only the second of each cell's four colours changes, and PUT writes the row back
    // into the queue.
    for (int i = 1; i <= GLOGroupQue.RECORDS(); ++i) {
      GLOGroupQue.GET(i);
      const Long bg = i % 2 == 0 ? static_cast<Long>(COLOR::BtnFace) : static_cast<Long>(COLOR::None);
      for (std::array<Long, 4>* c : {&GGQ.CompanyColors, &GGQ.NameColors, &GGQ.PhoneColors, &GGQ.EmailColors})
        *c = {static_cast<Long>(COLOR::None), bg, static_cast<Long>(COLOR::None), static_cast<Long>(COLOR::None)};
      GLOGroupQue.PUT();
    }
    const int n = GLOGroupQue.RECORDS();
    NumberOfRecords = n == 0 ? std::string() : std::to_string(n) + " Contacts";
    DISPLAY();
  }

  // The letter goes to the members loaded at the last selection, merged from their records.
  void printFormLetter() {
    if (BRW1.Records() == 0 || BRW1.UpdateViewRecord() != Level::Benign) return;
    ReportFilter = "";
    SType = "L";
    const std::string source = CMG.SourceFile.clip();
    // Another source file leaves the word as it was.
    if (const std::string word = sourceWordOf(source); word != source) SourceFile = word;
    GLOBALREQUEST = SelectRecord;
    // Set to cancelled beforehand, so printing goes ahead only if the picker itself reports a
    // completed choice.
    GLOBALRESPONSE = RequestCancelled;
    openProcedure("BrowseCMLetter");
    GLOBALREQUEST = 0;
    SourceFile = source;
    if (GLOBALRESPONSE == RequestCompleted) {
      DECIMALVARIABLE = Decimal(CML.LetterID);
      openProcedure("PrintFormLetter");
    }
    // Direct printing switches the preview off for one run; it is switched on again here, also
    // when no template was chosen.
    if (GLO.PRINTPREVIEW == 0) GLO.PRINTPREVIEW = 1;
  }

  void remove() {
    if (BRW1.Records() == 0 || BRW1.UpdateViewRecord() != Level::Benign) return;
    // MESSAGE answers with the number of the button, so 1 is "Yes" and any other answer leaves the
    // group alone.
    if (MESSAGE("Are you sure you want to delete the highlighted record?", "Confirm Delete", ICON::Question,
                "&Yes|&No") != 1)
      return;
    std::string error;
    if (!deleteGroup(CMG.GroupID, error)) MESSAGE(error);
    BRW1.ResetQueue(ResetMode::Current);
  }

  crv::ar::BrowseList List1{"?BROWSE:1", {crv::ar::Column(CMG.GroupName, "Group Name", 160).withColors()}};
  // Shows the shared queue itself, not a copy, so any reload of GLOGroupQue changes what this list
  // displays.
  crv::ar::QueueList<GroupMemberEntry> MemberList{
      GLOGroupQue,
      {crv::ar::Column(&GroupMemberEntry::Company, "Company", 99).colors(shown(&GroupMemberEntry::CompanyColors)),
       crv::ar::Column(&GroupMemberEntry::Name, "Name", 69).colors(shown(&GroupMemberEntry::NameColors)),
       crv::ar::Column(&GroupMemberEntry::Phone, "Phone", 56).colors(shown(&GroupMemberEntry::PhoneColors)),
       crv::ar::Column(&GroupMemberEntry::Email, "Email", 200).colors(shown(&GroupMemberEntry::EmailColors))}};
  // A member column's four colours as the list shows them.
  static std::function<ui::CellColors(const GroupMemberEntry&)> shown(std::array<Long, 4> GroupMemberEntry::*colors) {
    // The lambda keeps the pointer to the colour member, so this one function serves all four
    // columns; each call picks that column's colours out of the row being drawn.
    return [colors](const GroupMemberEntry& r) {
      const std::array<Long, 4>& c = r.*colors;
      return ui::CellColors{static_cast<Color>(c[0]), static_cast<Color>(c[1]), static_cast<Color>(c[2]),
                            static_cast<Color>(c[3])};
    };
  }
  Str<15> NumberOfRecords;
  db::View View1;
  Window Win{"P1$QUICKWINDOW", "Communicate with Groups"};

  struct BRW1Class : BrowseClass {
    GroupList& p;
    explicit BRW1Class(GroupList& proc) : p(proc) {}
    Level Ask(Long request) override {
      // Deleting goes through remove() and answers Notify, so the base class does not delete as
      // well. Insert and change go on to the base class.
      if (request == DeleteRecord) {
        p.remove();
        return Level::Notify;
      }
      return BrowseClass::Ask(request);
    }
    Level TakeNewSelection() override {
      // The base class goes first so that the highlight has moved before loadMembers reads the
      // highlighted group.
      const Level rv = BrowseClass::TakeNewSelection();
      p.loadMembers();
      return rv;
    }
    void TakePageLoaded() override {
      BrowseClass::TakePageLoaded();
      // A newly loaded page can bring another group under the highlight, so the members are loaded
      // again after the rows are striped.
      p.List1.stripe();
      p.loadMembers();
    }
  } BRW1{*this};

  struct ThisWindowClass : ProcedureWindow {
    GroupList& p;
    explicit ThisWindowClass(GroupList& proc) : ProcedureWindow(proc.Win, "BrowseCMGroup"), p(proc) {
      relates({CMGROUP, CMMASTER});
      accesses({ARCUST, APVENDOR, PREMP, CMGRPMEM});
      helpTopic("html/CM_Groups.htm");
      onAccepted("?Close", [this] { SetResponse(RequestCompleted); });
      // The members are the highlighted group's: a member's row opens the group.
      rowOpens("?MemberList", "?CHANGE:3");
      onAccepted("?FORMLETTER", [this] { p.printFormLetter(); });
      on(EVENT::AlertKey, "?FORMLETTER", [this] {
        if (p.Win.event().key != KEY::MouseRight) return;
        const int choice = POPUP(ar::kPrintMenu);
        // Both menu choices end in the button's own Accepted event and so share one print path;
        // direct printing only turns the preview off beforehand. Leaving the menu without a choice
        // prints nothing.
        if (choice == ar::PrintDirect) GLO.PRINTPREVIEW = 0;
        if (choice == ar::PrintPreview || choice == ar::PrintDirect) POST(EVENT::Accepted, "?FORMLETTER");
      });
      onAccepted("?ENVELOPES", [] {
        ReportFilter = "CMGroup";
        openProcedure("BROWSEENVELOPE");
      });
      // One merged message per member of the highlighted group.
      onAccepted("?BROADCASTEMAIL", [this] {
        // Loaded afresh so that the message goes to the members as they are now, which for a
        // filter group may differ from those found when it was highlighted. It also loads CMG,
        // where an id of 0 means there is no group to write to.
        p.loadMembers();
        if (CMG.GroupID == 0) return;
        // Sets EntityType, which the next line passes on as the source; the message window then
        // opens in group mode, "G", where the export window uses "E".
        useEntityType(CMG.SourceFile.clip());
        SourceFile = EntityType.clip();
        SendMode = "G";
        openProcedure("SendMessage");
      });
    }
    Level SetUp() override {
      BrowseClass& b = p.BRW1;
      b.Init("?BROWSE:1", p.List1.source(), p.View1, *this, Relate::get(CMGROUP));
      p.List1.bind(b);
      b.AddSortOrder(CMG.KEYGROUPNAME);
      Window& w = p.Win;
      b.InsertControl = w.feq("?INSERT:3");
      b.ChangeControl = w.feq("?CHANGE:3");
      b.DeleteControl = w.feq("?DELETE:3");
      // The number that CallProcedure tests for: 1 opens the group form for insert and change.
      b.AskProcedure = 1;
      return Level::Benign;
    }
    void CallProcedure(int number, Long) override {
      if (number == 1) UpdateCMGroup();
      // The form may have changed the members or the filter, so the list on the right is built
      // again after it closes.
      p.loadMembers();
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateCMGroup() {
  GroupForm form;
  form();
}

// The window object lives on the stack for the whole run, and the caller finds the outcome in
// GLOBALRESPONSE.
void BrowseCMGroup() {
  GroupList list;
  list();
}

}  // namespace crv::cm
