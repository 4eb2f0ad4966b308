#pragma once
// BrowseClass: a list of a table's rows, through a view, one page at a time.
//
// The list's queue holds only the page the list shows (the list control's height in rows);
// scrolling past its edges, paging, the thumb and the locators fetch the next page from the
// view by keyset seeks, so a list over a million rows opens and scrolls as fast as one over
// ten. The procedure subclasses it locally (BRW1) and overrides what it needs:
//
//   struct CustRow { Long CustomerID; ui::CellColors IDColors; Str<50> CustomerName; … };
//   Queue<CustRow> Queue1;  ui::QueueSource<CustRow> Source1(Queue1);   // the list's columns
//   db::View View1(ARCUST);
//   struct BRW1Class : BrowseClass {
//     void SetQueueRecord() override {                 // computed columns, colours, icons
//       BrowseClass::SetQueueRecord();
//       Queue1.buffer().IDColors = ARC.Active ? ui::CellColors{} : green;
//     }
//     Level Ask(Long request) override {               // gate the list's actions
//       if (ReadOnly) { MESSAGE(…); return Level::Notify; }
//       return BrowseClass::Ask(request);
//     }
//   } BRW1;
//   … in ThisWindow.Init, after Relate::get(ARCUST).Open():
//   BRW1.Init("?Browse:1", Source1, View1, ThisWindow, Relate::get(ARCUST));  // joins the window
//   BRW1.AddField(ARC.CustomerID, Queue1.buffer().CustomerID);  …
//   BRW1.AddSortOrder(ARC.KEYCUSTOMERNAME);
//   BRW1.AddLocator(Locator1);                        // of the sort order added last
//   BIND("ShowActive", ShowActive);                   // after Init: the browse's binding scope
//   BRW1.SetFilter("((ShowActive=1 AND ARC:Active=1) OR (ShowInactive=1 AND ARC:Active=0))");
//   BRW1.AddResetField(ShowActive);
//   BRW1.InsertControl = w.feq("?Insert"); …  BRW1.AskProcedure = 1;
//
// The buttons may be set after the window opened: the browse takes them, shows or hides
// Select and builds its menu when the list first loads (the window's first reset). Events of
// the list, its buttons and its locator go to the browse before the window's own handling:
// the buttons run Ask (override it to check rights first), a double-click or Enter selects
// the row in select mode and changes it otherwise, the Insert, Delete and Ctrl+Enter keys
// press the buttons, a right click shows Popup. After each action the list reloads around
// the record concerned, on the line the highlight was on.
//
// The highlighted row is in the record buffers (the fields given to AddField) after every
// move; UpdateViewRecord reads the whole row again through the view (all joined tables) and
// makes it the row read last, which is what a form that changes or deletes it holds.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/abc/edit.h"
#include "platform/abc/locators.h"
#include "platform/abc/popup.h"
#include "platform/abc/relation.h"
#include "platform/abc/window.h"
#include "platform/db/view.h"
#include "platform/runtime/queue.h"
#include "platform/ui/list.h"

namespace crv::abc {

enum class ResetMode : std::uint8_t {
  Top,      // the first page, its first row highlighted
  Current,  // around the highlighted row (the one after it when it is gone), on its line
  Buffer,   // around the record in the buffers (a search, a record just saved)
  Bottom,   // the last page, its last row highlighted
};

// What a list says when its highlighted row could not be read for an action (Change, Delete,
// Select ...), twice over: never taken for the row being gone.
inline constexpr std::string_view kDatabaseNotReached =
    "The company's database could not be reached, so the row could not be read and|nothing was done.  "
    "Please try again in a moment.";

class BrowseClass : public WindowItem, public ToolbarTarget {
 public:
  BrowseClass();
  ~BrowseClass() override;
  BrowseClass(const BrowseClass&) = delete;
  BrowseClass& operator=(const BrowseClass&) = delete;

  // ---- setting up
  // The list control, its rows (the source's queue), the view (primary table first, joins
  // made), the window (the browse joins its items) and the primary table. Opens a binding
  // scope for the filter's names until Kill.
  template <class Row>
  void Init(ui::Target list, ui::QueueSource<Row>& source, db::View& view, WindowManager& window,
            RelationManager& primary) {
    init(list, source.queue(), view, window, primary,
         [&source](bool above, bool below) { source.setMore(above, below); });
  }
  // A field of the view's tables shown in (or carried by) a member of the queue's buffer.
  template <Bindable F, Bindable Q>
  requires(!std::is_const_v<F> && !std::is_const_v<Q>) void AddField(F& field, Q& queueField) {
    addField(BoundRef::of(field), BoundRef::of(queueField));
  }
  // Cells of a row the queue's buffer does not hold as plain members (a declared list keeps
  // one value per column): `load` fills the buffer's row from the record buffers after the
  // AddField pairs, `store` puts the row back into the record buffers (either may be empty).
  void AddCells(std::function<void(void* row)> load, std::function<void(const void* row)> store);
  // The list reads only what it shows: the AddField pairs, `also` (fields its own code reads
  // for each row: SetQueueRecord's colours, a declared list's columns) and its order's and
  // ranges' fields; the rest of a row stays blank in the buffers until the highlighted row
  // is read again whole (UpdateViewRecord) for a form, a selection or an edit. Declared
  // lists (frame/browselist.h) ask for it when every column says what it reads.
  void ReadListedFields(std::vector<db::FieldName> also = {});
  // Sort orders, numbered from 1 in the order added: a key of the primary table, or an order
  // text ("+UPPER(ARC:CustomerName),-ARC:Phone"). With a step object the thumb uses it;
  // otherwise the browse makes one that fits the first field.
  int AddSortOrder(const db::Key& key);
  int AddSortOrder(StepClass& step, const db::Key& key);
  int AddSortOrder(std::string_view order);
  // More order terms after the key of the sort order added last ("-ARI1:InvoiceDate").
  void AppendOrder(std::string_view terms);
  // The locator of the sort order added last.
  void AddLocator(LocatorClass& locator);
  // Ranges of the sort order added last: a variable is read each time the list loads.
  void AddRange(db::FieldName field, db::Bound equal);
  void AddRange(db::FieldName field, db::Bound low, db::Bound high);
  // The filter (the runtime's expression over fields and bound names); filters with
  // different ids all apply. Parsed when the list next loads.
  void SetFilter(std::string_view expression, std::string_view id = {});
  // A variable whose change reloads the list (a check box, a parent's key).
  template <Bindable T>
  requires(!std::is_const_v<T>) void AddResetField(T& variable) { addResetField(BoundRef::of(variable)); }
  // An in-place editor for a column of the list (1-based), bound to the field the column
  // shows; with EditInPlace, changing a row edits it in the list.
  template <Bindable F>
  requires(!std::is_const_v<F>) void AddEditControl(EditClass& editor, int column, F& field,
                                                    std::string_view picture = {}) {
    addEditControl(editor, column, BoundRef::of(field), picture);
  }

  // The list's buttons (field numbers; 0 for none) and the form's procedure number in the
  // window's Run.
  int InsertControl = 0;
  int ChangeControl = 0;
  int DeleteControl = 0;
  int SelectControl = 0;  // shown only when the window runs for SelectRecord
  int AskProcedure = 0;
  // The first page is around the record in the buffers (a look-up starts at the current value).
  bool StartAtCurrent = false;
  // ResetFromView walks every row of the order, range and filter after each load, calling
  // TakeRecord for each (totals).
  bool TotalsPass = false;
  // Changing a row edits it in the list (AddEditControl) instead of calling the form.
  bool EditInPlace = false;
  // The list's right-click menu: the procedure's items, then the list's own actions (added
  // when the list first loads, after a separator).
  PopupClass Popup;

  // ---- what the list holds
  // Rows in the queue (the page, or every row once LoadAll ran).
  int Records() const;
  // The highlighted row (1-based in the queue; 0 for none).
  int CurrentChoice() const;
  bool ItemsAbove() const { return above_; }
  bool ItemsBelow() const { return below_; }
  // Loads every row of the order, range and filter; from then on the list scrolls by itself.
  bool LoadAll();
  bool FileLoaded() const { return loadedAll_; }
  bool Selecting() const;

  // ---- sort orders
  int GetSort() const { return sort_; }
  int Sorts() const { return static_cast<int>(sorts_.size()); }
  // Makes sort order n current; reloads when it changed, when a reset field or range moved,
  // or with force. True when the list reloaded.
  virtual bool SetSort(int n, bool force = false);
  // Called by every reset: a procedure whose list follows a tab chooses its order here.
  virtual bool ResetSort(bool force);
  // Replaces the current order by an order text (a column-header sort), with the locator to
  // use on it, and reloads around the highlighted row.
  void ReplaceSort(std::string_view order, LocatorClass* locator = nullptr);
  // Gives the current sort order back its own order (false when it was not replaced); the
  // caller then resets with force.
  bool RestoreSort();
  // The locator now works on the first field of the order in force; its text is cleared.
  void SetLocatorFromSort();
  // The order the view walks now ("+UPPER(ARC:CustomerName),+ARC:CustomerID").
  std::string OrderText() const;
  // The locator of the current sort order (null for none).
  LocatorClass* Locator() const;

  // ---- loading
  virtual void ResetQueue(ResetMode mode = ResetMode::Current);
  // Around the record in the buffers, highlighted.
  void ResetFromFile();
  // After each load: the totals pass (TotalsPass).
  virtual void ResetFromView();
  // Each row of the totals pass (the row in the buffers).
  virtual void TakeRecord();
  // The queue's buffer from the row in the record buffers (the AddField pairs); override
  // for computed columns, colours and icons.
  virtual void SetQueueRecord();
  // The queue holds a new page (after every load, scroll or locate): striping and the like.
  virtual void TakePageLoaded();
  // Moves to the first row at or after the text in the current order (a filter locator
  // narrows the rows instead).
  void Locate(std::string_view text);

  // ---- the highlighted row
  // Its fields (the AddField pairs) into the record buffers.
  void UpdateBuffer();
  // Reads it again through the view into every buffer and makes it the row read last.
  // Level::Notify when it is gone (the list then reloads), or when it could not be read twice
  // over (a second try is on a new connection): the user is told kDatabaseNotReached.
  Level UpdateViewRecord();
  // The queue row of a view row's buffers, written back after the procedure changed a
  // computed column (the highlighted row).
  void UpdateQueueRecord();

  // ---- actions
  // Insert, Change, Delete (and View) through the form (AskProcedure); the list reloads
  // around the record afterwards. Override to check rights first.
  virtual Level Ask(Long request);
  // A new record for Insert: the buffer blanked with the ranges' values in their fields;
  // the form keeps them (FileManager::KeepPrimedFields).
  virtual void PrimeRecord();
  // The highlighted row is chosen (select mode): it stays in the buffers, the window closes
  // with RequestCompleted.
  virtual void Select();
  // The highlight moved to another row (its fields are in the buffers).
  virtual Level TakeNewSelection();
  // An alerted key on the list (Insert, Delete, Ctrl+Enter, the right mouse button).
  virtual Level TakeKey();
  // Scroll events of the list (EVENT::ScrollUp … ScrollDrag).
  virtual void TakeScroll(int event);

  // ---- WindowItem
  Level TakeEvent() override;
  void Reset(bool force) override;
  void SetAlerts() override;
  void Kill() override;

  // ---- ToolbarTarget
  bool TakeToolbar(ToolbarAction a) override;
  bool ToolbarAllows(ToolbarAction a) const override;

  // ---- parts, for subclasses
  ui::Window& Win() const;
  WindowManager& Owner() const { return *owner_; }
  RelationManager& Primary() const { return *primary_; }
  db::View& View() const { return *view_; }
  int ListControl() const { return list_; }

 private:
  struct FieldPair {
    BoundRef file;
    std::size_t offset;
    const BoundRef::Ops* ops;
  };
  struct RangeSpec {
    db::FieldName field;
    db::Bound low, high;
    bool equal;
  };
  struct Sort {
    bool byKey = false;
    db::Key key{};
    std::string order;     // the order text (of a text sort, or the replacement)
    std::string appended;  // terms after the key
    bool replaced = false;
    std::vector<RangeSpec> ranges;
    LocatorClass* locator = nullptr;
    LocatorClass* ownLocator = nullptr;  // the locator before a replacement
    StepClass* step = nullptr;
    std::unique_ptr<StepClass> madeStep;
  };
  struct Entry {
    db::ViewPosition pos;  // empty until ensurePosition works it out
    std::int64_t rowId = 0;
  };
  struct ResetField {
    BoundRef ref;
    Value last;
  };
  struct EditColumn {
    EditClass* editor;
    int column;
    BoundRef field;
    std::string picture;
  };

  void init(ui::Target list, QueueBase& queue, db::View& view, WindowManager& window, RelationManager& primary,
            std::function<void(bool, bool)> more);
  void addField(BoundRef file, BoundRef queueField);
  void addResetField(BoundRef ref);
  void addEditControl(EditClass& editor, int column, BoundRef field, std::string_view picture);
  void prepare();
  Sort* current();
  const Sort* current() const;
  bool applyView();
  std::string filterText() const;
  bool resetsMoved() const;
  std::vector<Value> rangeValues() const;
  void noteResets();
  int pageSize() const;
  db::View::Fields listRead() const;

  // Loading.
  bool fetchInto(int rows, bool forward, bool front, int keep, int& got);
  void clearPage();
  void dropFront();
  void dropBack();
  void loadTop();
  void loadBottom();
  void loadAround(const Entry& at, int line);
  void loadFromValues(bool fromBuffer, std::int64_t wantRow, std::span<const Value> values, int line = 1);
  void scrollOne(bool down);
  void scrollPage(bool down);
  void scrollThumb();
  void finishLoad(int select);
  void updateThumb();
  void rereadCurrent();
  // Works out the place in the order of row i of the page (0-based) when the page was read
  // without it: a walk from the nearest row whose place is known, the rows matched by id.
  // False when it is no longer among them (gone, or moved away by a change) or when the walk
  // could not be read (`failed`, when given, is then set).
  bool ensurePosition(std::size_t i, bool* failed = nullptr);
  void select(int row);
  void updateButtons();
  void setLimits();
  Value firstOrderValue() const;
  const db::FieldRef& firstOrderField() const;
  void resetFromAsk(Long request, Long response);
  void takeLocatorChar(int ch);

  // In-place editing.
  bool startEdit(int row, int column);
  Level takeEditEvent();
  void endEdit();

  QueueBase* q_ = nullptr;
  db::View* view_ = nullptr;
  WindowManager* owner_ = nullptr;
  RelationManager* primary_ = nullptr;
  int list_ = 0;
  std::string listId_;
  std::function<void(bool, bool)> more_;
  std::vector<FieldPair> fields_;
  struct CellHooks {
    std::function<void(void*)> load;
    std::function<void(const void*)> store;
  };
  std::vector<CellHooks> cells_;
  bool listedOnly_ = false;
  std::vector<db::FieldName> listedAlso_;
  std::vector<Sort> sorts_;
  int sort_ = 0;
  bool viewApplied_ = false;
  bool orderMoved_ = false;
  std::vector<std::pair<std::string, std::string>> filters_;
  std::string locatorText_;  // bound for a filter locator
  std::string locatorName_;
  std::string appliedFilter_;
  // The field the order's first term names, found again once the order is applied anew.
  mutable db::FieldRef firstField_;
  mutable bool firstFieldKnown_ = false;
  std::vector<ResetField> resets_;
  std::vector<Value> lastRanges_;
  std::vector<Entry> rows_;
  bool above_ = false, below_ = false;
  bool loadedAll_ = false;
  bool everLoaded_ = false;
  bool limitsWanted_ = false;  // the thumb's limits are read when first needed (setLimits)
  // The first order value of the top row as the list last loaded its top page (one end of
  // the thumb's scale, so setLimits need not read it again); noteTop_ while that page loads.
  std::optional<Value> topValue_;
  // The first order value of the bottom row, read with that top page.
  std::optional<Value> bottomValue_;
  bool noteTop_ = false;
  bool everyPosition_ = false;  // every row read takes its place in the order (see fetchInto)
  bool refillAfterSize_ = false;  // a second EVENT::Sized is on its way
  bool prepared_ = false;
  bool bound_ = false;
  bool killed_ = false;
  std::vector<EditColumn> editColumns_;
  EditColumn* editing_ = nullptr;
  int editRow_ = 0;
};

}  // namespace crv::abc
