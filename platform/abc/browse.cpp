/*
 * Keeps a list control filled a page at a time from an ordered, filtered database view, and
 * carries out what the user does with the rows. Events enter through TakeEvent, which scrolls,
 * locates, edits or calls an update procedure; a reset goes through SetSort, applyView and
 * ResetQueue to one of the load routines, and finishLoad closes a load. The queue and rows_ run in
 * step: rows_ holds the id of the matching queue row and, where taken, its place in the order. A
 * list needs init first, then its fields and sort orders, and an open window before it loads.
 */
#include "platform/abc/browse.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <optional>
#include <span>
#include <stdexcept>

#include "platform/abc/data_internal.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/ui/dialogs.h"

namespace crv::abc {

namespace {

using ui::EVENT;
namespace KEY = ui::KEY;

// A field of the primary buffer named by a FieldName (its address or its label).
struct FieldSpot {
  // Null when the name matched nothing in the buffer; PrimeRecord tests this before it writes.
  const db::FieldDef* field = nullptr;
  void* record = nullptr;
  int element = 0;
};

// Resolves by address when the name has one, otherwise by label, and accepts a label only if it
// leads to this very table and buffer, so a field of another buffer gives an empty result. An
// address is matched to the field whose bytes hold it: with a field at offset 10, element size 4
// and dim 3, an address 18 bytes in gives element (18 - 10) / 4 = 2, counted from 0.
FieldSpot spotIn(const db::TableDef& table, void* buffer, const db::FieldName& name) {
  const char* base = static_cast<const char*>(buffer);
  const char* at = static_cast<const char*>(name.address());
  if (!at) {
    db::FieldRef ref = db::findField(name.label());
    if (!ref || ref.table != &table || ref.record != buffer) return {};
    return {ref.field, ref.record, ref.element};
  }
  if (at < base || at >= base + table.recordSize) return {};
  const auto off = static_cast<std::size_t>(at - base);
  for (const db::FieldDef& f : table.fields) {
    if (off >= f.offset && off < f.offset + f.elementSize * static_cast<std::size_t>(f.dim)) {
      return {&f, buffer, static_cast<int>((off - f.offset) / f.elementSize)};
    }
  }
  return {};
}

// "+UPPER(ARC:CustomerName)" → "ARC:CustomerName".
std::string termLabel(std::string_view term) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
  };
  term = trim(term);
  if (!term.empty() && (term.front() == '+' || term.front() == '-')) term = trim(term.substr(1));
  // The length test needs something between the parentheses: UPPER(X) is 8 long and gives X from
  // position 6, length 1, while an empty UPPER() is 7 long and stays as it is.
  if (term.size() > 7 && UPPER(term.substr(0, 6)) == "UPPER(" && term.back() == ')')
    term = trim(term.substr(6, term.size() - 7));
  return std::string(term);
}

// Takes the text up to the first comma outside parentheses: "+SUB(A,1,3),-B" gives "+SUB(A,1,3)".
// An order without such a comma is returned whole.
std::string firstTerm(std::string_view order) {
  int depth = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] == '(') ++depth;
    if (order[i] == ')' && depth > 0) --depth;
    if (order[i] == ',' && depth == 0) return std::string(order.substr(0, i));
  }
  return std::string(order);
}

// Control number 0 stands for a button the list was not given, and counts as not usable.
bool usable(ui::Window& w, int feq) {
  const ui::Control* c = feq ? w.find(feq) : nullptr;
  return c && c->visible() && c->enabled();
}

}  // namespace

BrowseClass::BrowseClass() = default;

// Kill may have popped the bind level already; bound_ keeps the PUSHBIND of init to a single
// POPBIND.
BrowseClass::~BrowseClass() {
  if (bound_) {
    bound_ = false;
    POPBIND();
  }
}

// ---- setting up ------------------------------------------------------------------------------------

void BrowseClass::init(ui::Target list, QueueBase& queue, db::View& view, WindowManager& window,
                       RelationManager& primary, std::function<void(bool, bool)> more) {
  q_ = &queue;
  view_ = &view;
  owner_ = &window;
  primary_ = &primary;
  more_ = std::move(more);
  list_ = list.feq;
  listId_ = std::string(list.id);
  killed_ = false;
  window.AddItem(*this);
  if (!bound_) {
    // The filter's names live as long as the list: the procedure binds them after Init.
    PUSHBIND(false);
    bound_ = true;
  }
  // Counted across the whole program, so two lists open together bind their locator texts under
  // different names; atomic, so lists set up on different threads still get different numbers. The
  // name is bound after the PUSHBIND above and goes with that level.
  static std::atomic<int> serial{0};
  locatorName_ = "CRVLOCATOR" + std::to_string(++serial);
  BIND(locatorName_, locatorText_);
}

// The queue field is kept as an offset from the buffer's start, not as an address: SetQueueRecord
// and UpdateBuffer add it to the buffer address the queue gives them at that moment. init must
// have run, as q_ is read here.
void BrowseClass::addField(BoundRef file, BoundRef queueField) {
  const auto* base = static_cast<const char*>(q_->bufferAddress());
  const auto* at = static_cast<const char*>(queueField.address());
  if (at < base) throw std::invalid_argument("AddField: the second field is not a member of the list's queue buffer");
  fields_.push_back({file, static_cast<std::size_t>(at - base), queueField.ops()});
}

// Clearing viewApplied_ makes the next reset go through applyView again, which is where the field
// list reaches the view.
void BrowseClass::ReadListedFields(std::vector<db::FieldName> also) {
  listedOnly_ = true;
  listedAlso_.insert(listedAlso_.end(), also.begin(), also.end());
  viewApplied_ = false;
}

// For cells that no plain field pair covers: load gets the queue buffer while SetQueueRecord
// builds a row, and store gets it when UpdateBuffer copies the highlighted row back. Either may be
// left empty.
void BrowseClass::AddCells(std::function<void(void*)> load, std::function<void(const void*)> store) {
  cells_.push_back({std::move(load), std::move(store)});
}

// Returns the order's number, counted from 1, which is what SetSort takes. AppendOrder, AddLocator
// and AddRange act on the order added last, so they must follow the AddSortOrder they belong to,
// and do nothing when there is none.
int BrowseClass::AddSortOrder(const db::Key& key) {
  Sort s;
  s.byKey = true;
  s.key = key;
  sorts_.push_back(std::move(s));
  return Sorts();
}

int BrowseClass::AddSortOrder(StepClass& step, const db::Key& key) {
  const int n = AddSortOrder(key);
  sorts_.back().step = &step;
  return n;
}

int BrowseClass::AddSortOrder(std::string_view order) {
  Sort s;
  s.order = std::string(order);
  sorts_.push_back(std::move(s));
  return Sorts();
}

void BrowseClass::AppendOrder(std::string_view terms) {
  if (sorts_.empty()) return;
  std::string& a = sorts_.back().appended;
  if (!a.empty() && !terms.empty()) a += ",";
  a += terms;
}

void BrowseClass::AddLocator(LocatorClass& locator) {
  if (sorts_.empty()) return;
  sorts_.back().locator = &locator;
  // Kept apart from locator so that RestoreSort can bring it back after ReplaceSort has put
  // another in its place.
  sorts_.back().ownLocator = &locator;
  if (owner_ && owner_->Win) locator.attach(*owner_->Win);
}

// An equal range stores its value as both ends, so rangeValues can read the two ends and
// PrimeRecord the low one without asking which kind of range it is.
void BrowseClass::AddRange(db::FieldName field, db::Bound equal) {
  if (sorts_.empty()) return;
  sorts_.back().ranges.push_back({std::move(field), equal, equal, true});
}

void BrowseClass::AddRange(db::FieldName field, db::Bound low, db::Bound high) {
  if (sorts_.empty()) return;
  sorts_.back().ranges.push_back({std::move(field), std::move(low), std::move(high), false});
}

// One condition is kept per id, compared without regard to case, and filterText joins them with
// AND. Setting a blank expression under an id takes its condition out. Nothing is reloaded here:
// the next reset notices that the text differs from appliedFilter_.
void BrowseClass::SetFilter(std::string_view expression, std::string_view id) {
  for (auto& [fid, text] : filters_) {
    if (UPPER(fid) == UPPER(id)) {
      text = std::string(expression);
      return;
    }
  }
  filters_.emplace_back(std::string(id), std::string(expression));
}

// The value read now is what resetsMoved compares with; once the list is loaded, TakeEvent resets
// it when the two differ.
void BrowseClass::addResetField(BoundRef ref) { resets_.push_back({ref, ref.read()}); }

// Sorted by column so that moving forward or backward between editors follows the column numbers.
// editing_ points into this vector, and adding or sorting moves its elements, so columns have to
// be added while no edit is running.
void BrowseClass::addEditControl(EditClass& editor, int column, BoundRef field, std::string_view picture) {
  editColumns_.push_back({&editor, column, field, std::string(picture)});
  std::sort(editColumns_.begin(), editColumns_.end(),
            [](const EditColumn& a, const EditColumn& b) { return a.column < b.column; });
}

ui::Window& BrowseClass::Win() const {
  if (!owner_ || !owner_->Win) throw std::logic_error("the browse's window is not open");
  return *owner_->Win;
}

bool BrowseClass::Selecting() const { return owner_ && owner_->Request == req::Select; }

// Work that needs the open window, done once on the first call that finds one; init cannot do it,
// because the window need not be open by then. Buttons the list was given also become popup items
// that mimic them, except insert, change and delete in a window that only views.
void BrowseClass::prepare() {
  if (prepared_ || !owner_ || !owner_->Win) return;
  prepared_ = true;
  ui::Window& w = *owner_->Win;
  SetAlerts();
  // A list fed page by page hears of every scroll at its edges.
  w.control(list_).imm(!loadedAll_);
  for (Sort& s : sorts_) {
    if (s.locator) s.locator->attach(w);
  }
  if (SelectControl) w.control(SelectControl).hide(!Selecting());
  const bool viewing = owner_->Request == req::View;
  struct Item {
    const char* name;
    const char* text;
    int feq;
  };
  std::vector<Item> items;
  if (Selecting() && SelectControl) items.push_back({"Select", "&Select", SelectControl});
  if (!viewing) {
    if (InsertControl) items.push_back({"Insert", "&Insert", InsertControl});
    if (ChangeControl) items.push_back({"Change", "&Change", ChangeControl});
    if (DeleteControl) items.push_back({"Delete", "&Delete", DeleteControl});
  }
  // Items already in the popup are set apart by a separator; an empty menu gets none.
  if (!items.empty() && Popup.Items() > 0) Popup.AddItem("-");
  for (const Item& i : items) Popup.AddItemMimic(i.name, i.feq, i.text);
}

// ---- sort orders ---------------------------------------------------------------------------------------

BrowseClass::Sort* BrowseClass::current() {
  // sort_ counts from 1; 0 or a number past the last order gives null, which callers have to
  // expect.
  if (sort_ < 1 || sort_ > Sorts()) return nullptr;
  return &sorts_[static_cast<std::size_t>(sort_ - 1)];
}

const BrowseClass::Sort* BrowseClass::current() const {
  if (sort_ < 1 || sort_ > Sorts()) return nullptr;
  return &sorts_[static_cast<std::size_t>(sort_ - 1)];
}

LocatorClass* BrowseClass::Locator() const {
  const Sort* s = current();
  return s ? s->locator : nullptr;
}

// Spells the order as text, for orders the view cannot take as a plain key and for finding the
// first field. A key's parts become signed labels, with UPPER around the text fields of a nocase
// key: prefix ARC, a descending number A and a text B give "-ARC:A,+UPPER(ARC:B)". A key set on
// another buffer of the table takes that buffer's prefix. Appended terms are left out while the
// order is replaced.
std::string BrowseClass::OrderText() const {
  const Sort* s = current();
  if (!s) return {};
  if (s->replaced || !s->byKey) {
    std::string o = s->order;
    if (!s->replaced && !s->appended.empty()) o += (o.empty() ? "" : ",") + s->appended;
    return o;
  }
  const db::TableDef& t = s->key.table();
  const db::KeyDef& k = s->key.def();
  std::string prefix = t.prefix;
  if (s->key.buffer) {
    if (const db::BufferDef* b = db::findBuffer(t, s->key.buffer)) prefix = b->prefix;
  }
  std::string o;
  for (const db::KeyField& part : k.parts) {
    const db::FieldDef& f = t.fields[static_cast<std::size_t>(part.field)];
    if (!o.empty()) o += ",";
    o += part.descending ? "-" : "+";
    const std::string label = prefix + ":" + f.name;
    o += (k.nocase && f.isText()) ? "UPPER(" + label + ")" : label;
  }
  if (!s->appended.empty()) o += "," + s->appended;
  return o;
}

// Builds the whole condition from the named filters and, for a filtering locator, the typed text:
// A=1 and B=2 become "(A=1) AND (B=2)". The parentheses keep an OR inside one part from reaching
// into the next, and blank parts are passed over.
std::string BrowseClass::filterText() const {
  std::string out;
  auto add = [&](const std::string& part) {
    if (CLIP(part).empty()) return;
    if (!out.empty()) out += " AND ";
    out += "(" + part + ")";
  };
  for (const auto& [id, text] : filters_) add(text);
  const LocatorClass* loc = Locator();
  if (loc && loc->Filters() && !locatorText_.empty()) {
    const std::string field = termLabel(firstTerm(OrderText()));
    // Filters() returning true is taken to mean a FilterLocatorClass, so a locator of another
    // class must not return true there.
    const auto* fl = static_cast<const FilterLocatorClass*>(loc);
    // The typed text is referred to by its bound name, not pasted in, so a quote in it cannot
    // break the expression. Contains looks for the text anywhere in the field; otherwise the field
    // has to begin with it. Both compare in upper case.
    if (fl->Contains) {
      add("INSTRING(UPPER(CLIP(" + locatorName_ + ")),UPPER(" + field + "),1,1) > 0");
    } else {
      add("UPPER(SUB(" + field + ",1,LEN(CLIP(" + locatorName_ + "))))=UPPER(CLIP(" + locatorName_ + "))");
    }
  }
  return out;
}

// Hands the current order, ranges, listed fields and filter to the view without reading rows. The
// cached first field and end values are dropped, since they belong to what was applied before.
// viewApplied_ is set even if a step fails.
bool BrowseClass::applyView() {
  Sort* s = current();
  if (!s) return false;
  viewApplied_ = true;
  firstFieldKnown_ = false;
  topValue_.reset();
  bottomValue_.reset();
  // A key order without additions goes to the view as a key; an appended or replaced one has to go
  // as text.
  bool ok = (s->byKey && s->appended.empty() && !s->replaced) ? view_->setOrder(s->key) : view_->setOrder(OrderText());
  view_->clearRanges();
  for (const RangeSpec& r : s->ranges) {
    if (r.equal) {
      view_->addRange(r.field, r.low);
    } else {
      view_->addRange(r.field, r.low, r.high);
    }
  }
  if (listedOnly_) {
    std::vector<db::FieldName> shown;
    for (const FieldPair& p : fields_) shown.push_back(db::FieldName::at(p.file.address()));
    for (const EditColumn& e : editColumns_) shown.push_back(db::FieldName::at(e.field.address()));
    shown.insert(shown.end(), listedAlso_.begin(), listedAlso_.end());
    // A name the view does not hold leaves the list reading whole rows.
    if (!view_->setListFields(shown)) clearError();
  }
  const std::string f = filterText();
  const bool filterOk = view_->setFilter(f);
  // The same filter failing again is not reported a second time, so a bad filter does not bring up
  // a message at each reset. An order that fails is reported regardless.
  const bool report = f != appliedFilter_ || !ok;
  appliedFilter_ = f;
  if ((!ok || !filterOk) && report) {
    FileManager& m = primary_->Me();
    m.SetError(Msg::ViewOpenError);
    m.Throw();
  }
  return ok && filterOk;
}

// Low and high of the ranges in turn, so that SetSort can tell by one comparison whether a range
// value has changed.
std::vector<Value> BrowseClass::rangeValues() const {
  std::vector<Value> out;
  if (const Sort* s = current()) {
    for (const RangeSpec& r : s->ranges) {
      out.push_back(r.low.get());
      out.push_back(r.high.get());
    }
  }
  return out;
}

bool BrowseClass::resetsMoved() const {
  for (const ResetField& r : resets_) {
    if (!(r.ref.read() == r.last)) return true;
  }
  return false;
}

// Run at the end of a reset, this stores what the next resetsMoved and range comparison start
// from; without it one change would go on reloading the list.
void BrowseClass::noteResets() {
  for (ResetField& r : resets_) r.last = r.ref.read();
  lastRanges_ = rangeValues();
}

bool BrowseClass::ResetSort(bool force) { return SetSort(sort_ ? sort_ : 1, force); }

// Makes order n current and reloads, or returns false without touching the list when order, reset
// fields, filter and view are as the last load left them. The first load starts at the top, or at
// the row in the buffer with StartAtCurrent. Later ones try to stay at the highlighted row, unless
// a range value has changed within the same order, which starts at the top.
bool BrowseClass::SetSort(int n, bool force) {
  if (n < 1 || n > Sorts() || !owner_ || !owner_->Win || killed_) return false;
  prepare();
  const bool changed = n != sort_;
  const bool moved = resetsMoved();
  if (!changed && !force && !moved && !orderMoved_ && viewApplied_ && everLoaded_ && filterText() == appliedFilter_) {
    return false;
  }
  endEdit();
  ResetMode mode = ResetMode::Current;
  if (!everLoaded_) {
    mode = StartAtCurrent ? ResetMode::Buffer : ResetMode::Top;
  } else if (changed || orderMoved_) {
    // Another order: the highlighted row stays highlighted where the new order puts it.
    const int r = CurrentChoice();
    mode = ResetMode::Top;
    // rows_ holds places in the old order, so the row has to be read before applyView changes the
    // view. next() puts it in the buffers, and Buffer mode then looks it up in the new order. If
    // it cannot be read, the list starts at the top.
    if (r > 0 && ensurePosition(static_cast<std::size_t>(r - 1)) &&
        view_->openAt(rows_[static_cast<std::size_t>(r - 1)].pos, true) && view_->next())
      mode = ResetMode::Buffer;
    clearError();
  }
  if (changed) {
    // sort_ still names the old order here, so it is the old order's locator that is emptied.
    if (current() && current()->locator) current()->locator->Reset();
    locatorText_.clear();
  }
  sort_ = n;
  orderMoved_ = false;
  const std::vector<Value> ranges = rangeValues();
  if (mode == ResetMode::Current && ranges != lastRanges_) mode = ResetMode::Top;
  if (!applyView()) {
    // An order or filter the view refuses leaves an empty list. The state is noted all the same,
    // so a later call with nothing changed and no force returns early instead of failing again.
    clearPage();
    above_ = below_ = false;
    finishLoad(0);
    noteResets();
    return true;
  }
  ResetQueue(mode);
  // The thumb needs the order's first and last values only once the page is neither at the
  // top nor at the bottom: a list opens with the one query of its first page.
  limitsWanted_ = true;
  updateThumb();
  noteResets();
  return true;
}

void BrowseClass::ReplaceSort(std::string_view order, LocatorClass* locator) {
  Sort* s = current();
  if (!s) return;
  s->order = std::string(order);
  s->replaced = true;
  if (locator) {
    s->locator = locator;
    if (owner_ && owner_->Win) locator->attach(*owner_->Win);
  }
  locatorText_.clear();
  // A step made for the former order holds limits of that order's first field; setLimits makes a
  // new one. orderMoved_ then lets SetSort keep the highlighted row although the order's number
  // stays the same.
  s->madeStep.reset();
  orderMoved_ = true;
  firstFieldKnown_ = false;
  SetSort(sort_, true);
}

bool BrowseClass::RestoreSort() {
  Sort* s = current();
  if (!s || !s->replaced) return false;
  s->replaced = false;
  s->order = s->byKey ? std::string() : s->order;
  s->locator = s->ownLocator;
  s->madeStep.reset();
  // Nothing is reloaded here; orderMoved_ makes the next SetSort reload even though the order's
  // number has not changed.
  orderMoved_ = true;
  firstFieldKnown_ = false;
  return true;
}

void BrowseClass::SetLocatorFromSort() {
  if (LocatorClass* loc = Locator()) loc->Reset();
  locatorText_.clear();
}

// ---- what the list holds ---------------------------------------------------------------------------------

int BrowseClass::Records() const { return q_ ? q_->RECORDS() : 0; }

// Row numbers count from 1; 0 covers an unopened window, no highlight, and a row number beyond
// what the queue holds.
int BrowseClass::CurrentChoice() const {
  if (!owner_ || !owner_->Win || !list_) return 0;
  const int r = owner_->Win->control(list_).selected();
  return r >= 1 && r <= Records() ? r : 0;
}

// Held at 1 or more, so a list too small to show a whole row still loads and scrolls.
int BrowseClass::pageSize() const { return std::max(1, Win().control(list_).visibleRows()); }

// ---- loading ---------------------------------------------------------------------------------------------

void BrowseClass::clearPage() {
  // The next page is built in this one's storage.
  q_->RECYCLE();
  rows_.clear();
}

// Queue and rows_ must lose the same row, since rows_ is indexed by the list's row number less
// one.
void BrowseClass::dropFront() {
  q_->GET(1);
  q_->DELETE();
  rows_.erase(rows_.begin());
}

void BrowseClass::dropBack() {
  q_->GET(Records());
  q_->DELETE();
  rows_.pop_back();
}

// Asks the view for the given number of rows and stores the first keep of them; got counts what
// the view delivered, stored or not. Page loads and scrolls ask for one more than they keep: with
// 11 asked for and 10 kept, a got of 11 means that more rows lie beyond. front inserts at the head
// of the list, so rows read backward still end up in list order.
bool BrowseClass::fetchInto(int rows, bool forward, bool front, int keep, int& got) {
  int kept = 0;
  // One round trip for the rows asked for, no more.
  view_->setBatchSize(rows);
  got = view_->fetch(rows, forward, [&] {
    if (noteTop_) {
      topValue_ = firstOrderValue();
      noteTop_ = false;
    }
    if (kept >= keep) return;
    // A row's place in the order is taken for the rows a later page or jump starts from (the
    // first and last kept, every row when the page may lose its last rows); another row's is
    // worked out when an action needs it (ensurePosition).
    const bool edge = everyPosition_ || kept == 0 || kept == keep - 1 || view_->atEnd();
    Entry e{edge ? view_->position() : db::ViewPosition{}, view_->rowId()};
    // Clearing first means that a column SetQueueRecord cannot fill stays empty instead of showing
    // the previous row's value.
    q_->CLEAR();
    SetQueueRecord();
    // The buffer is filled afresh for every row: it goes into the queue without a copy.
    q_->ADDMOVE(front ? 1 : Records() + 1);
    if (front) {
      rows_.insert(rows_.begin(), std::move(e));
    } else {
      rows_.push_back(std::move(e));
    }
    ++kept;
  }, listRead());
  // Running out of rows is the normal end of a read; another error code is reported and fails the
  // load.
  const int code = ERRORCODE();
  if (code != 0 && code != Err::RecordNotAvailable) {
    FileManager& m = primary_->Me();
    m.SetError(Msg::ViewOpenError);
    m.Throw();
    return false;
  }
  clearError();
  return true;
}

void BrowseClass::loadTop() {
  clearPage();
  const int n = pageSize();
  int got = 0;
  above_ = below_ = false;
  // The first row's place in the order is one end of the thumb's scale; the last row's, the
  // other, comes with the same query.
  noteTop_ = true;
  view_->askFarEnd(true);
  if (view_->open() && fetchInto(n + 1, true, false, n, got)) below_ = got > n;
  // The request to the view and noteTop_ are taken back even when the read failed or found no
  // rows, as later reads share both.
  view_->askFarEnd(false);
  noteTop_ = false;
  if (topValue_) bottomValue_ = view_->farEnd();
  finishLoad(Records() ? 1 : 0);
}

// Reads backward from the end of the order; the extra row tells whether something lies above the
// page.
void BrowseClass::loadBottom() {
  clearPage();
  const int n = pageSize();
  int got = 0;
  above_ = below_ = false;
  if (view_->open() && fetchInto(n + 1, false, true, n, got)) above_ = got > n;
  finishLoad(Records());
}

void BrowseClass::loadAround(const Entry& at, int line) {
  clearPage();
  const int n = pageSize();
  if (!view_->openAt(at.pos, true)) {
    clearError();
    loadTop();
    return;
  }
  int f = 0;
  // Below its first line the page may lose rows read here: each keeps its place.
  everyPosition_ = line > 1;
  const bool fetched = fetchInto(n + 1, true, false, n, f);
  everyPosition_ = false;
  if (!fetched) {
    finishLoad(0);
    return;
  }
  bool more = f > n;
  const int fk = std::min(f, n);
  const int wantAbove = std::max(std::clamp(line, 1, n) - 1, n - fk);
  int a = 0;
  above_ = false;
  // Opening at the same place without the row itself keeps it from being listed twice.
  if (view_->openAt(at.pos, false) && fetchInto(wantAbove + 1, false, true, wantAbove, a)) above_ = a > wantAbove;
  const int ak = std::min(a, wantAbove);
  while (Records() > n) {
    dropBack();
    // The dropped row still lies below the page, so there is more to scroll to even if the read
    // had reached the end.
    more = true;
  }
  below_ = more;
  // With nothing left from the place on, the page holds rows from before it and the last of them
  // is selected.
  finishLoad(fk > 0 ? std::min(ak + 1, Records()) : Records());
}

void BrowseClass::loadFromValues(bool fromBuffer, std::int64_t wantRow, std::span<const Value> values, int line) {
  clearPage();
  const int n = pageSize();
  const bool opened = fromBuffer ? view_->openAtBuffer() : view_->openAt(values);
  if (!opened) {
    clearError();
    loadTop();
    return;
  }
  int f = 0;
  // The same query tells whether rows lie above: a jump whose row goes on the first line
  // needs none of them.
  view_->askOtherSide(true);
  everyPosition_ = line > 1;
  const bool fetched = fetchInto(n + 1, true, false, n, f);
  everyPosition_ = false;
  view_->askOtherSide(false);
  if (!fetched) {
    finishLoad(0);
    return;
  }
  if (f == 0) {
    // Beyond the last row: the last page, its last row.
    loadBottom();
    return;
  }
  bool more = f > n;
  const int fk = std::min(f, n);
  // The row wanted (the first one read unless another is named) goes on the line asked for.
  int at = 0;
  for (std::size_t i = 0; wantRow != 0 && i < rows_.size(); ++i) {
    if (rows_[i].rowId == wantRow) at = static_cast<int>(i);
  }
  const int wantAbove = std::max({std::clamp(line, 1, n) - 1 - at, n - fk, 0});
  const std::optional<bool> rowsAbove = view_->otherSide();
  int a = 0;
  above_ = false;
  // With no rows needed above, the answer that came with the first query saves another one. If the
  // view gave none, the other branch reads a single row to find out.
  if (wantAbove == 0 && rowsAbove) {
    above_ = *rowsAbove;
  } else {
    // Copied, because the read inserts at the front of rows_, where a reference would then show
    // another row.
    const Entry first = rows_.front();
    if (view_->openAt(first.pos, false) && fetchInto(wantAbove + 1, false, true, wantAbove, a)) above_ = a > wantAbove;
  }
  while (Records() > n) {
    dropBack();
    more = true;
  }
  below_ = more;
  finishLoad(std::min(std::min(a, wantAbove) + at + 1, Records()));
}

// Reloads the page under the current order: Top and Bottom go to the ends, Current stays at the
// highlighted row, Buffer goes to the row now in the primary buffer. applyView runs first if the
// filter text has changed or the view has not been set up. A list loaded whole is read whole
// again, whatever the mode.
void BrowseClass::ResetQueue(ResetMode mode) {
  if (!owner_ || !owner_->Win || killed_ || sorts_.empty()) return;
  prepare();
  if (!current()) sort_ = 1;
  // A reset may come with other range or filter values: the ends of the order are read anew.
  topValue_.reset();
  bottomValue_.reset();
  if ((!viewApplied_ || filterText() != appliedFilter_) && !applyView()) {
    clearPage();
    above_ = below_ = false;
    finishLoad(0);
    return;
  }
  if (loadedAll_) {
    LoadAll();
    ResetFromView();
    return;
  }
  switch (mode) {
    case ResetMode::Top: loadTop(); break;
    case ResetMode::Bottom: loadBottom(); break;
    case ResetMode::Current: {
      const auto r = static_cast<std::size_t>(std::max(0, CurrentChoice()));
      if (r > 0 && ensurePosition(r - 1)) {
        // Copied, because loadAround empties rows_ before it uses the place.
        const Entry at = rows_[r - 1];
        loadAround(at, static_cast<int>(r));
      } else if (r > 0 && r < rows_.size() && ensurePosition(r)) {
        // The highlighted row is gone: the one after it takes its line.
        const Entry at = rows_[r];
        loadAround(at, static_cast<int>(r));
      } else {
        loadTop();
      }
      break;
    }
    case ResetMode::Buffer:
      loadFromValues(true, db::POSITION(primary_->Me().GetFile()), {}, std::max(1, CurrentChoice()));
      break;
  }
  ResetFromView();
}

void BrowseClass::ResetFromFile() {
  if (!everLoaded_) {
    // The first load comes with the window's reset; it starts here.
    StartAtCurrent = true;
    return;
  }
  ResetQueue(ResetMode::Buffer);
}

// Reads the whole result instead of a page, 500 rows at a time, until a batch comes back short:
// 1200 rows take batches of 500, 500 and 200. From then on TakeScroll ignores scroll events and
// ResetQueue reads everything again. The highlighted row is found by its id, as its line may have
// changed.
bool BrowseClass::LoadAll() {
  if (!owner_ || !owner_->Win || sorts_.empty()) return false;
  prepare();
  if (!current()) sort_ = 1;
  if ((!viewApplied_ || filterText() != appliedFilter_) && !applyView()) return false;
  const int r = CurrentChoice();
  const std::int64_t keep = r > 0 ? rows_[static_cast<std::size_t>(r - 1)].rowId : 0;
  clearPage();
  bool ok = view_->open();
  int got = 0;
  constexpr int kChunk = 500;
  while (ok) {
    ok = fetchInto(kChunk, true, false, kChunk, got);
    if (got < kChunk) break;
  }
  above_ = below_ = false;
  loadedAll_ = true;
  Win().control(list_).imm(false);
  int select = Records() ? 1 : 0;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (keep != 0 && rows_[i].rowId == keep) select = static_cast<int>(i) + 1;
  }
  finishLoad(select);
  return ok;
}

// Common end of a load. select is brought into the range of rows held, and the highlighted row's
// values go back into the file buffers, which the read left on some other row. everLoaded_ lets
// later resets keep the position. NewSelection is posted so that the window hears of the new
// highlight.
void BrowseClass::finishLoad(int select) {
  if (more_) more_(above_, below_);
  ui::Window& w = Win();
  ui::Control& c = w.control(list_);
  c.setSelected(std::clamp(select, 0, Records()));
  if (CurrentChoice() > 0) UpdateBuffer();
  TakePageLoaded();
  updateThumb();
  updateButtons();
  everLoaded_ = true;
  if (w.isOpen() && Records() > 0) w.post(EVENT::NewSelection, list_);
}

// Sets the thumb to 0 with nothing above, to 100 with nothing below, and otherwise to the step's
// percentile held within 1 to 99, because scrollThumb takes 0 and 100 as the ends. Without limits
// it stands at 50. Limits are fetched once a page has rows on both sides; setLimits clears
// limitsWanted_ before it calls back here, so the two do not loop.
void BrowseClass::updateThumb() {
  if (limitsWanted_ && above_ && below_) {
    setLimits();  // updates the thumb itself
    return;
  }
  int thumb = 50;
  if (!above_) {
    thumb = 0;
  } else if (!below_) {
    thumb = 100;
  } else if (const Sort* s = current(); s && (s->step || s->madeStep)) {
    const StepClass* st = s->step ? s->step : s->madeStep.get();
    if (st->HasLimits()) thumb = std::clamp(st->GetPercentile(firstOrderValue()), 1, 99);
  }
  Win().control(list_).setProp(ui::PROP::VScrollPos, Value(thumb));
}

// Reads the highlighted row from the view at its place and then lays the queue's values over it,
// so the buffers match what the list shows. If the row cannot be read, the queue's values still go
// back.
void BrowseClass::rereadCurrent() {
  const int r = CurrentChoice();
  const bool placed = r > 0 && ensurePosition(static_cast<std::size_t>(r - 1));
  view_->setBatchSize(1);
  if (placed && view_->openAt(rows_[static_cast<std::size_t>(r - 1)].pos, true)) view_->fetch(1, true, {}, listRead());
  clearError();
  if (r > 0) UpdateBuffer();
}

// Finds the place of row i, which fetchInto leaves out for rows inside a page, by walking the view
// from a neighbour whose place is known and matching row ids. With row 0 known, i at 5 and a page
// of 10, it asks for 5 + 10 = 15 rows and also fills in other places it meets. False means the
// row's place was not found. failed is set, but not cleared, on a database error, since the error
// code itself is cleared here.
bool BrowseClass::ensurePosition(std::size_t i, bool* failed) {
  if (i >= rows_.size()) return false;
  if (rows_[i].pos.valid()) return true;
  // From the nearest row before it whose place is known, or else after it.
  std::size_t j = i;
  while (j > 0 && !rows_[j].pos.valid()) --j;
  const bool forward = rows_[j].pos.valid();
  if (!forward) {
    j = i;
    while (j + 1 < rows_.size() && !rows_[j].pos.valid()) ++j;
    if (!rows_[j].pos.valid()) return false;
  }
  // Rows another session added in between push it on: a page more is looked at.
  const std::size_t n = static_cast<std::size_t>(pageSize());
  const std::size_t gap = forward ? i - j : j - i;
  const std::size_t lo = forward ? j + 1 : (i > n ? i - n : 0);
  const std::size_t hi = forward ? std::min(rows_.size(), i + n + 1) : j;
  // The walk passes through the buffers: the highlighted row is put back.
  db::View::KeptBuffers kept(*view_);
  const int want = static_cast<int>(gap + n);
  view_->setBatchSize(want);
  if (view_->openAt(rows_[j].pos, false)) {
    // Rows of one primary row (a join's) are met in the walk's direction, and matched so.
    view_->fetch(want, forward, [&] {
      const std::int64_t id = view_->rowId();
      for (std::size_t m = 0; m < hi - lo; ++m) {
        Entry& e = rows_[forward ? lo + m : hi - 1 - m];
        if (e.rowId == id && !e.pos.valid()) {
          e.pos = view_->position();
          break;
        }
      }
    }, listRead());
  }
  if (const int code = ERRORCODE(); failed && code != 0 && !db::detail::noRow(code)) *failed = true;
  clearError();
  return rows_[i].pos.valid();
}

db::View::Fields BrowseClass::listRead() const {
  return listedOnly_ ? db::View::Fields::Listed : db::View::Fields::All;
}

void BrowseClass::updateButtons() {
  ui::Window& w = Win();
  const bool any = Records() > 0;
  for (int feq : {ChangeControl, DeleteControl, SelectControl}) {
    if (feq && w.find(feq)) w.control(feq).disable(!any);
  }
}

// Asked on every page for the thumb: the field is looked up once for each order applied.
const db::FieldRef& BrowseClass::firstOrderField() const {
  if (!firstFieldKnown_) {
    firstField_ = db::findField(termLabel(firstTerm(OrderText())));
    firstFieldKnown_ = true;
  }
  return firstField_;
}

Value BrowseClass::firstOrderValue() const {
  const db::FieldRef& f = firstOrderField();
  // A first term that names no known field gives an empty value.
  if (!f) return Value();
  return detail::readField(*f.field, f.record, f.element);
}

// Gives the step the first and last values of the order, between which it turns values into
// percentages and back. The step is the one added with the sort order, or one made here to suit
// the first field's type. End values that loadTop has already collected are used without a query.
void BrowseClass::setLimits() {
  limitsWanted_ = false;
  Sort* s = current();
  if (!s) return;
  StepClass* step = s->step;
  if (!step) {
    if (!s->madeStep) {
      const db::FieldRef& f = firstOrderField();
      if (!f) return;
      switch (f.field->type) {
        case db::FieldType::String:
        case db::FieldType::Memo: s->madeStep = std::make_unique<StepStringClass>(); break;
        case db::FieldType::Decimal:
        case db::FieldType::Real:
        case db::FieldType::SReal: s->madeStep = std::make_unique<StepRealClass>(); break;
        default: s->madeStep = std::make_unique<StepLongClass>(); break;
      }
    }
    step = s->madeStep.get();
  }
  Value low, high;
  bool any = false;
  if (topValue_ && bottomValue_) {
    // Both came with the top page's query.
    low = *topValue_;
    high = *bottomValue_;
    any = true;
  } else {
    // The ends pass through the buffers: the highlighted row is put back, not read again.
    db::View::KeptBuffers kept(*view_);
    view_->setBatchSize(1);
    if (topValue_) {
      low = *topValue_;
      any = true;
    } else if (view_->open() && view_->fetch(1, true, {}, listRead()) == 1) {
      low = firstOrderValue();
      any = true;
    }
    if (any && view_->open() && view_->fetch(1, false, {}, listRead()) == 1) high = firstOrderValue();
    clearError();
  }
  if (any) step->SetLimit(low, high);
  if (Records() > 0) updateThumb();
}

// Walks the whole view once more and hands its rows to TakeRecord. This costs a full read at a
// reset, so it is skipped unless TotalsPass is set.
void BrowseClass::ResetFromView() {
  if (!TotalsPass || !view_) return;
  view_->setBatchSize(500);
  if (view_->open()) {
    while (view_->next()) TakeRecord();
  }
  clearError();
  // The pass left the last row in the buffers: the highlighted one goes back.
  rereadCurrent();
}

// Empty hook; ResetFromView calls it with the row in the file buffers.
void BrowseClass::TakeRecord() {}

// Fills the queue buffer from the file buffers for one row: the plain pairs first, then the cell
// hooks, which can therefore overwrite them. A value whose read or write throws is skipped, and
// the row is listed without it.
void BrowseClass::SetQueueRecord() {
  auto* base = static_cast<char*>(q_->bufferAddress());
  for (const FieldPair& p : fields_) {
    try {
      p.ops->write(base + p.offset, p.file.read());
    } catch (const std::exception&) {
    }
  }
  for (const CellHooks& c : cells_) {
    if (c.load) c.load(base);
  }
}

// Empty hook, run after a page is loaded and after UpdateQueueRecord has rewritten a row.
void BrowseClass::TakePageLoaded() {}

// ---- moving ------------------------------------------------------------------------------------------------

void BrowseClass::scrollOne(bool down) {
  if (Records() == 0) return;
  const int n = pageSize();
  int got = 0;
  if (down) {
    if (!below_) return;
    // If the edge row's place cannot be found or opened, the page is reloaded around the
    // highlighted row instead.
    if (!ensurePosition(rows_.size() - 1) || !view_->openAt(rows_.back().pos, false)) {
      clearError();
      ResetQueue(ResetMode::Current);
      return;
    }
    // Two rows are asked for and one is kept; the second shows whether scrolling can go on. A full
    // page gives up the row at its other end, which means there are now rows beyond that end.
    if (!fetchInto(2, true, false, 1, got)) return;
    below_ = got > 1;
    if (got > 0 && Records() > n) {
      dropFront();
      above_ = true;
    }
    finishLoad(Records());
  } else {
    if (!above_) return;
    if (!ensurePosition(0) || !view_->openAt(rows_.front().pos, false)) {
      clearError();
      ResetQueue(ResetMode::Current);
      return;
    }
    if (!fetchInto(2, false, true, 1, got)) return;
    above_ = got > 1;
    if (got > 0 && Records() > n) {
      dropBack();
      below_ = true;
    }
    finishLoad(1);
  }
}

// Replaces the page by the next one in the given direction and keeps the highlight on the same
// line. With nothing further that way, only the highlight moves, to the last or first row.
void BrowseClass::scrollPage(bool down) {
  if (Records() == 0) return;
  const int n = pageSize();
  const int line = std::max(1, CurrentChoice());
  if (down ? !below_ : !above_) {
    finishLoad(down ? Records() : 1);
    return;
  }
  // The next page replaces this one whole, so the rows are read straight into an empty
  // queue; only at the end of the list does the page fill up with rows from before it.
  if (!ensurePosition(down ? rows_.size() - 1 : 0)) {
    clearError();
    ResetQueue(ResetMode::Current);
    return;
  }
  // Copied before clearPage empties rows_; it is needed again below when nothing was read beyond
  // it.
  const Entry edge = down ? rows_.back() : rows_.front();
  if (!view_->openAt(edge.pos, false)) {
    clearError();
    ResetQueue(ResetMode::Current);
    return;
  }
  clearPage();
  int got = 0;
  if (!fetchInto(n + 1, down, !down, n, got)) return;
  bool& ahead = down ? below_ : above_;
  bool& behind = down ? above_ : below_;
  ahead = got > n;
  behind = true;
  if (got < n) {
    // A short page is filled from the side it came from: with a page of 10 and 4 rows read
    // downward, 6 more are wanted, 7 are asked for backward, and the seventh tells whether rows
    // lie above. If nothing was read, the fill starts at the old edge row, that row included.
    const int more = n - got;
    int back = 0;
    const bool opened =
        got > 0 ? view_->openAt((down ? rows_.front() : rows_.back()).pos, false) : view_->openAt(edge.pos, true);
    behind = false;
    if (opened && fetchInto(more + 1, !down, down, more, back)) behind = back > more;
    clearError();
  }
  finishLoad(std::min(line, Records()));
}

void BrowseClass::scrollThumb() {
  const int percent = static_cast<int>(Win().control(list_).prop(ui::PROP::VScrollPos).toInt());
  if (percent <= 0) {
    loadTop();
    return;
  }
  if (percent >= 100) {
    loadBottom();
    return;
  }
  // Between the ends, the step turns the percentage into a value of the order's first field and
  // the list jumps to it. Without limits the nearer end has to do, with 50 and above counting as
  // the bottom.
  if (limitsWanted_) setLimits();
  const Sort* s = current();
  const StepClass* st = s ? (s->step ? s->step : s->madeStep.get()) : nullptr;
  if (!st || !st->HasLimits()) {
    if (percent < 50) {
      loadTop();
    } else {
      loadBottom();
    }
    return;
  }
  const Value v = st->GetValue(percent);
  loadFromValues(false, 0, std::span<const Value>(&v, 1));
}

void BrowseClass::TakeScroll(int event) {
  if (loadedAll_ || !owner_ || !owner_->Win) return;
  // Text typed to jump to a row is out of date once the user scrolls. A filtering locator keeps
  // its text, since that still decides which rows are listed.
  if (LocatorClass* loc = Locator(); loc && !loc->Filters() && !loc->Text().empty()) loc->Reset();
  switch (event) {
    case EVENT::ScrollUp: scrollOne(false); break;
    case EVENT::ScrollDown: scrollOne(true); break;
    case EVENT::PageUp: scrollPage(false); break;
    case EVENT::PageDown: scrollPage(true); break;
    case EVENT::ScrollTop: loadTop(); break;
    case EVENT::ScrollBottom: loadBottom(); break;
    case EVENT::ScrollDrag: scrollThumb(); break;
    default: break;
  }
}

// A filtering locator narrows the rows and starts at the top; without one, the list jumps to where
// the text falls in the order's first field. Blank text then goes to the top.
void BrowseClass::Locate(std::string_view text) {
  LocatorClass* loc = Locator();
  if (loc && loc->Filters()) {
    locatorText_ = std::string(text);
    ResetQueue(ResetMode::Top);
    return;
  }
  if (CLIP(text).empty()) {
    loadTop();
    return;
  }
  const Value v{std::string(text)};
  loadFromValues(false, 0, std::span<const Value>(&v, 1));
}

void BrowseClass::takeLocatorChar(int ch) {
  LocatorClass* loc = Locator();
  if (!loc || !loc->TakeChar(ch)) return;
  Locate(loc->Text());
}

void BrowseClass::select(int row) {
  if (row < 1 || row > Records()) return;
  Win().control(list_).setSelected(row);
  UpdateBuffer();
  Win().post(EVENT::NewSelection, list_);
}

// ---- the highlighted row -------------------------------------------------------------------------------------

void BrowseClass::UpdateBuffer() {
  const int r = CurrentChoice();
  if (r <= 0) return;
  // GET brings the row into the queue's buffer, from which the listed columns go back to the file
  // buffers. Fields that are not listed keep whatever was read last, so actions that need the
  // stored row use UpdateViewRecord.
  q_->GET(r);
  const auto* base = static_cast<const char*>(q_->bufferAddress());
  for (const FieldPair& p : fields_) {
    try {
      p.file.write(p.ops->read(base + p.offset, false));
    } catch (const std::exception&) {
    }
  }
  for (const CellHooks& c : cells_) {
    if (c.store) c.store(base);
  }
}

// Reads the highlighted row afresh from the database before it is changed, deleted, selected or
// edited. Benign means that it is in the buffers; Notify tells the caller to stop.
Level BrowseClass::UpdateViewRecord() {
  const int r = CurrentChoice();
  if (r <= 0) return Level::Notify;
  const auto i = static_cast<std::size_t>(r - 1);
  // A read that fails is a failure, not the row gone: it is tried once more (a connection the
  // database server ended is replaced by a new one by then) and, failing again, the user is
  // told, the list left as it is.
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool failed = false;
    // ensurePosition clears the error code itself, so a failure there has to come back through
    // failed; otherwise it would pass for a row that is gone.
    const bool placed = ensurePosition(i, &failed);
    const Entry& e = rows_[i];
    view_->setBatchSize(1);
    // Opening at a place does not prove that the same row is still there, so the row's id decides.
    if (placed && view_->openAt(e.pos, true) && view_->next() && db::POSITION(primary_->Me().GetFile()) == e.rowId) {
      clearError();
      return Level::Benign;
    }
    const int code = ERRORCODE();
    clearError();
    if (!failed && (code == 0 || db::detail::noRow(code))) {
      // Gone, or no longer within the filter: the list shows what is there now.
      ResetQueue(ResetMode::Current);
      return Level::Notify;
    }
  }
  ui::BEEP(ui::SOUND::SystemExclamation);
  ui::MESSAGE(std::string(kDatabaseNotReached), "Database Not Reached", ui::ICON::Exclamation);
  return Level::Notify;
}

// Rewrites the highlighted row's queue entry from the file buffers without reading a page. GET
// picks the entry that PUT then replaces; the CLEAR between them empties columns that cannot be
// filled.
void BrowseClass::UpdateQueueRecord() {
  const int r = CurrentChoice();
  if (r <= 0) return;
  q_->GET(r);
  q_->CLEAR();
  SetQueueRecord();
  q_->PUT();
  TakePageLoaded();
}

// ---- actions ------------------------------------------------------------------------------------------------

void BrowseClass::PrimeRecord() {
  FileManager& m = primary_->Me();
  db::CLEAR(m.GetFile());
  if (const Sort* s = current()) {
    // The values the ranges ask for are filled in, so that a new row starts out within the list; a
    // range with two ends gives its low one. Range fields outside the primary buffer are passed
    // over.
    for (const RangeSpec& r : s->ranges) {
      const FieldSpot spot = spotIn(m.Table(), m.Buffer(), r.field);
      if (spot.field) detail::writeField(*spot.field, spot.record, r.low.get(), spot.element);
    }
  }
  m.KeepPrimedFields(true);
}

// Runs the update procedure for the highlighted row, or for a primed new one on insert, and
// reloads the list according to its response. Notify means that it was not run; Benign says
// nothing about whether the user completed it.
Level BrowseClass::Ask(Long request) {
  if (!owner_ || killed_) return Level::Notify;
  // A window that only views attaches no actions to its list.
  if (owner_->Request == req::View && request != req::View) return Level::Notify;
  endEdit();
  if (request == req::Insert) {
    PrimeRecord();
  } else if (UpdateViewRecord() != Level::Benign) {
    return Level::Notify;
  }
  const Long response = owner_->Run(AskProcedure, request);
  primary_->Me().KeepPrimedFields(false);
  resetFromAsk(request, response);
  return Level::Benign;
}

// After a completed insert or change the list goes to the row the primary buffer describes,
// wherever the order now puts it. After a delete or a form left without completing, the page is
// read again around the highlighted line.
void BrowseClass::resetFromAsk(Long request, Long response) {
  if (killed_ || !owner_->Win) return;
  if (response == req::Completed && (request == req::Insert || request == req::Change)) {
    ResetQueue(ResetMode::Buffer);
  } else {
    ResetQueue(ResetMode::Current);
  }
}

void BrowseClass::Select() {
  if (UpdateViewRecord() != Level::Benign) return;
  owner_->SetResponse(req::Completed);
}

Level BrowseClass::TakeNewSelection() {
  UpdateBuffer();
  return Level::Benign;
}

// The editing keys post Accepted to the matching button, so they take the same path as a click and
// do nothing when that button is hidden or disabled. Notify marks the key as used in both cases.
Level BrowseClass::TakeKey() {
  ui::Window& w = Win();
  const int k = w.event().key;
  auto press = [&](int feq) {
    if (usable(w, feq)) w.post(EVENT::Accepted, feq);
    return Level::Notify;
  };
  if (k == KEY::Insert && InsertControl) return press(InsertControl);
  if (k == KEY::Delete && DeleteControl) return press(DeleteControl);
  if (k == KEY::Ctrl + KEY::Enter && ChangeControl) return press(ChangeControl);
  if (KEY::base(k) == KEY::MouseRight) {
    if (Popup.Items() > 0) Popup.Ask();
    return Level::Notify;
  }
  return Level::Benign;
}

// ---- the window's events ---------------------------------------------------------------------------------------

Level BrowseClass::TakeEvent() {
  if (!owner_ || !owner_->Win || killed_) return Level::Benign;
  prepare();
  ui::Window& w = *owner_->Win;
  const ui::EventInfo& ev = w.event();
  // A running editor sees the event first; Notify from it means that the event is used up.
  if (editing_ && takeEditEvent() == Level::Notify) return Level::Notify;
  // Once the list is loaded, a changed reset field reloads it on the next event. Closing events
  // are left out, as the window is about to go.
  if (ev.event != EVENT::CloseWindow && ev.event != EVENT::CloseDown && everLoaded_ && resetsMoved()) ResetSort(false);
  if (everLoaded_ && (ev.event == EVENT::Sized || ev.event == EVENT::Maximized || ev.event == EVENT::Restored)) {
    // The window's resizer lays the list out after this item has heard of the new size, so
    // the page is filled on a second Sized, posted once: the list shows the rows that fit.
    if (!refillAfterSize_) {
      refillAfterSize_ = true;
      w.post(EVENT::Sized);
    } else if (ev.event == EVENT::Sized) {
      refillAfterSize_ = false;
      // A list that already holds as many rows as fit is left alone.
      if (pageSize() != Records()) ResetQueue(ResetMode::Current);
    }
  }
  const int f = ev.field;
  if (f != 0 && f == list_) {
    switch (ev.event) {
      case EVENT::NewSelection: return TakeNewSelection();
      case EVENT::ScrollUp:
      case EVENT::ScrollDown:
      case EVENT::PageUp:
      case EVENT::PageDown:
      case EVENT::ScrollTop:
      case EVENT::ScrollBottom:
      case EVENT::ScrollDrag: TakeScroll(ev.event); return Level::Notify;
      case EVENT::Locate: takeLocatorChar(ev.keyChar); return Level::Notify;
      case EVENT::AlertKey: return TakeKey();
      case EVENT::Accepted:
        // A double-click or Enter on a row.
        if (CurrentChoice() == 0) return Level::Notify;
        // When selecting, the row is chosen; otherwise it is edited in place at the column
        // clicked, if that is set up, or goes to the update procedure if the change button can be
        // used.
        if (Selecting()) {
          Select();
        } else if (EditInPlace && !editColumns_.empty() && owner_->Request != req::View) {
          startEdit(CurrentChoice(), w.control(list_).mouseDownField());
        } else if (usable(w, ChangeControl)) {
          Ask(req::Change);
        }
        return Level::Notify;
      default: return Level::Benign;
    }
  }
  if (ev.event == EVENT::Accepted && f != 0) {
    if (f == InsertControl) {
      Ask(req::Insert);
      return Level::Notify;
    }
    if (f == ChangeControl) {
      if (EditInPlace && !editColumns_.empty()) {
        startEdit(CurrentChoice(), 0);
      } else {
        Ask(req::Change);
      }
      return Level::Notify;
    }
    if (f == DeleteControl) {
      Ask(req::Delete);
      return Level::Notify;
    }
    if (f == SelectControl) {
      Select();
      return Level::Notify;
    }
  }
  // The locator's own entry control: accepted text moves the list, and the focus then goes to the
  // list.
  if (LocatorClass* loc = Locator(); loc && f != 0 && f == loc->Control()) {
    if (ev.event == EVENT::Accepted && loc->TakeAccepted()) {
      Locate(loc->Text());
      w.select(list_);
      return Level::Notify;
    }
    if (ev.event == EVENT::Selected && loc->TakeSelected()) {
      w.select(list_);
      return Level::Notify;
    }
  }
  return Level::Benign;
}

// Left out during an in-place edit, since SetSort ends the edit before it reloads.
void BrowseClass::Reset(bool force) {
  if (!owner_ || !owner_->Win || killed_ || editing_) return;
  prepare();
  ResetSort(force);
}

// Looks the list's number up again by its id now that there is a window, so the alerts and the
// event tests use the number the window gives it.
void BrowseClass::SetAlerts() {
  if (!owner_ || !owner_->Win) return;
  if (!listId_.empty()) list_ = Win().feq(listId_);
  ui::Control& c = Win().control(list_);
  for (int k : {KEY::Insert, KEY::Delete, KEY::Ctrl + KEY::Enter, KEY::MouseRight}) c.alert(k);
}

// Ends the list's part in the window; killed_ turns away later events and resets. The locators are
// separate objects, so their pointer to the window is dropped, both for the one in use and for the
// order's own, which can differ after ReplaceSort.
void BrowseClass::Kill() {
  endEdit();
  killed_ = true;
  if (bound_) {
    bound_ = false;
    POPBIND();
  }
  for (Sort& s : sorts_) {
    if (s.locator) s.locator->win_ = nullptr;
    if (s.ownLocator) s.ownLocator->win_ = nullptr;
  }
}

// ---- toolbar -----------------------------------------------------------------------------------------------------

bool BrowseClass::TakeToolbar(ToolbarAction a) {
  if (!owner_ || !owner_->Win || killed_) return false;
  const int r = CurrentChoice();
  switch (a) {
    case ToolbarAction::Top: TakeScroll(EVENT::ScrollTop); return true;
    case ToolbarAction::Bottom: TakeScroll(EVENT::ScrollBottom); return true;
    case ToolbarAction::PageUp: TakeScroll(EVENT::PageUp); return true;
    case ToolbarAction::PageDown: TakeScroll(EVENT::PageDown); return true;
    case ToolbarAction::Up:
      // Within the page the highlight moves; at its edge the list scrolls by one row instead.
      if (r > 1) {
        select(r - 1);
      } else {
        TakeScroll(EVENT::ScrollUp);
      }
      return true;
    case ToolbarAction::Down:
      if (r > 0 && r < Records()) {
        select(r + 1);
      } else {
        TakeScroll(EVENT::ScrollDown);
      }
      return true;
    case ToolbarAction::Select:
      if (!Selecting()) return false;
      Select();
      return true;
    case ToolbarAction::Insert:
      if (!usable(Win(), InsertControl)) return false;
      Ask(req::Insert);
      return true;
    case ToolbarAction::Change:
      if (!usable(Win(), ChangeControl)) return false;
      Ask(req::Change);
      return true;
    case ToolbarAction::Delete:
      if (!usable(Win(), DeleteControl)) return false;
      Ask(req::Delete);
      return true;
    default: return false;
  }
}

// Moving up is allowed while a row lies above the page or above the highlight within it, and
// likewise downward. Change and delete need a row; insert does not, so an empty list can get its
// first one.
bool BrowseClass::ToolbarAllows(ToolbarAction a) const {
  if (!owner_ || !owner_->Win) return false;
  ui::Window& w = *owner_->Win;
  const bool any = Records() > 0;
  switch (a) {
    case ToolbarAction::Top:
    case ToolbarAction::PageUp:
    case ToolbarAction::Up: return any && (above_ || CurrentChoice() > 1);
    case ToolbarAction::Bottom:
    case ToolbarAction::PageDown:
    case ToolbarAction::Down: return any && (below_ || CurrentChoice() < Records());
    case ToolbarAction::Select: return Selecting() && any;
    case ToolbarAction::Insert: return usable(w, InsertControl);
    case ToolbarAction::Change: return any && usable(w, ChangeControl);
    case ToolbarAction::Delete: return any && usable(w, DeleteControl);
    default: return false;
  }
}

// ---- in-place editing ------------------------------------------------------------------------------------------

bool BrowseClass::startEdit(int row, int column) {
  if (editColumns_.empty() || row < 1 || row > Records()) return false;
  // A column number without an editor falls back to the lowest editable column.
  EditColumn* col = &editColumns_.front();
  for (EditColumn& c : editColumns_) {
    if (c.column == column) col = &c;
  }
  Win().control(list_).setSelected(row);
  // The row is read afresh and held before the editor opens. editing_ is set after both have
  // succeeded, so a failed start leaves no edit running.
  if (UpdateViewRecord() != Level::Benign) return false;
  if (primary_->HoldCurrent() != Level::Benign) return false;
  editing_ = col;
  editRow_ = CurrentChoice();
  col->editor->Init(Win(), list_, editRow_, col->column, col->field, col->picture);
  return true;
}

void BrowseClass::endEdit() {
  if (!editing_) return;
  EditColumn* col = editing_;
  // Cleared before Kill, so an endEdit reached from there finds nothing to do.
  editing_ = nullptr;
  col->editor->Kill();
}

// Lets the editor look at the event and, when it finishes, saves the row and moves the edit on.
// Benign leaves the event to the rest of TakeEvent. The row and column are copied first, because
// the edit is ended before they are used.
Level BrowseClass::takeEditEvent() {
  EditColumn* col = editing_;
  const EditAction a = col->editor->TakeEvent();
  if (a == EditAction::None) return Level::Benign;
  const int row = editRow_;
  const int column = col->column;
  endEdit();
  if (a == EditAction::Cancel) {
    // Reading the row again replaces the typed value in the buffers with the stored one.
    UpdateViewRecord();
    return Level::Notify;
  }
  // Unless the row was saved, the page is reloaded and the edit does not move on.
  switch (primary_->UpdateCurrent()) {
    case UpdateTarget::UpdateResult::Saved: break;
    case UpdateTarget::UpdateResult::ChangedByOther:
      primary_->Me().Errors().ThrowFile(Msg::RecordChanged, primary_->TargetName());
      ResetQueue(ResetMode::Current);
      return Level::Notify;
    case UpdateTarget::UpdateResult::Refused: ResetQueue(ResetMode::Current); return Level::Notify;
  }
  UpdateQueueRecord();
  // Gives the neighbouring editable column, or 0 past either end: with columns 2, 5 and 7, next(5,
  // 1) is 7 and next(7, 1) is 0, which starts no edit.
  auto next = [&](int from, int dir) -> int {
    const auto it =
        std::find_if(editColumns_.begin(), editColumns_.end(), [&](const EditColumn& c) { return c.column == from; });
    const auto i = static_cast<int>(it - editColumns_.begin()) + dir;
    if (i < 0 || i >= static_cast<int>(editColumns_.size())) return 0;
    return editColumns_[static_cast<std::size_t>(i)].column;
  };
  switch (a) {
    case EditAction::Forward:
      if (const int c = next(column, 1)) startEdit(row, c);
      break;
    case EditAction::Backward:
      if (const int c = next(column, -1)) startEdit(row, c);
      break;
    case EditAction::Next:
      if (row < Records()) {
        startEdit(row + 1, column);
      } else if (below_) {
        // On the page's last row the list scrolls first, which brings the following row in at the
        // bottom; Records() is then its line.
        scrollOne(true);
        startEdit(Records(), column);
      }
      break;
    case EditAction::Previous:
      if (row > 1) {
        startEdit(row - 1, column);
      } else if (above_) {
        scrollOne(false);
        startEdit(1, column);
      }
      break;
    default: break;
  }
  return Level::Notify;
}

}  // namespace crv::abc
