#include "platform/abc/relation.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/abc/data_internal.h"
#include "platform/abc/relationupkeep.h"
#include "platform/db/heldnumbers.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"

namespace crv::abc {

namespace {

bool sameName(std::string_view a, std::string_view b) { return UPPER(a) == UPPER(b); }

// Reports message `msg` for the manager's table with the runtime's error of the moment.
Level failOn(FileManager& m, int msg) {
  m.SetError(msg);
  return m.Throw();
}

// The relations of the customer file; the rest of the data library adds its own.
std::vector<RelationDef> builtIns() {
  std::vector<RelationDef> r;
  // Posted invoices are history: a customer who has them cannot go (the customer list says
  // how to purge them first).
  r.push_back(
      {"ARCUST", "ARINV", "KEYCUSTOMERID", {{"CustomerID", "CustomerID", ""}}, RIRule::Restrict, RIRule::Restrict, {}});
  r.push_back({"ARCUST",
               "ARSHIPTO",
               "KEYCUSTOMERID",
               {{"CustomerID", "CustomerID", ""}},
               RIRule::Cascade,
               RIRule::Cascade,
               {}});
  // Phone numbers and other contacts of the customer's own form.
  r.push_back(
      {"ARCUST", "PHONE", "KEYCUSTOMERID", {{"CustomerID", "CustomerID", ""}}, RIRule::Cascade, RIRule::Cascade, {}});
  r.push_back(
      {"ARCUST", "CONTACT", "KEYCUSTOMERID", {{"CustomerID", "CustomerID", ""}}, RIRule::Cascade, RIRule::Cascade, {}});
  r.push_back(
      {"ARCUST", "NOTES", "KEYCUSTOMERID", {{"CustomerID", "CustomerID", ""}}, RIRule::Cascade, RIRule::Cascade, {}});
  // Attachments name their owner by its table's label and numeric id.
  r.push_back({"ARCUST",
               "IMAGES",
               "KEYTYPENUMERICID",
               {{"Type", "", "ARCust"}, {"NumericID", "CustomerID", ""}},
               RIRule::Cascade,
               RIRule::Cascade,
               {}});
  return r;
}

std::mutex relMutex;
std::vector<RelationDef>& relationTable() {
  static std::vector<RelationDef> table = builtIns();
  return table;
}

struct DeleteStep {
  std::string parent, child;
  std::function<bool(const void*)> step;
};
std::vector<DeleteStep>& deleteSteps() {
  static std::vector<DeleteStep> steps;
  return steps;
}
std::function<bool(const void*)> deleteStepOf(std::string_view parent, std::string_view child) {
  std::lock_guard lock(relMutex);
  for (const DeleteStep& d : deleteSteps())
    if (sameName(d.parent, parent) && sameName(d.child, child)) return d.step;
  return {};
}

struct Holders {
  std::function<std::string()> holder;
  std::function<bool(std::string_view)> gone;
};
Holders& holders() {
  static Holders h;
  return h;
}
std::string holderName() {
  std::function<std::string()> f;
  {
    std::lock_guard lock(relMutex);
    f = holders().holder;
  }
  return f ? f() : std::string();
}
bool holderGone(std::string_view holder) {
  if (holder.empty()) return false;
  std::function<bool(std::string_view)> f;
  {
    std::lock_guard lock(relMutex);
    f = holders().gone;
  }
  return f && f(holder);
}

// A relation resolved against the dictionary.
struct Resolved {
  RelationDef def;
  const db::TableDef* child = nullptr;
  int key = -1;
  std::vector<int> childFields;
  std::vector<int> parentFields;  // -1: a constant
};

std::optional<Resolved> resolve(const RelationDef& d, const db::TableDef& parent) {
  Resolved r;
  r.def = d;
  r.child = db::findTable(d.child);
  if (!r.child) return std::nullopt;  // a table this program does not carry
  r.key = r.child->keyIndex(d.childKey);
  if (r.key < 0 || d.links.empty()) return std::nullopt;
  for (const RelationLink& l : d.links) {
    const int cf = r.child->fieldIndex(l.childField);
    const int pf = l.parentField.empty() ? -1 : parent.fieldIndex(l.parentField);
    if (cf < 0 || (!l.parentField.empty() && pf < 0)) return std::nullopt;
    r.childFields.push_back(cf);
    r.parentFields.push_back(pf);
  }
  return r;
}

std::vector<Resolved> resolvedOf(const db::TableDef& parent) {
  std::vector<Resolved> out;
  for (const RelationDef& d : RelationsOf(parent.name)) {
    if (auto r = resolve(d, parent)) out.push_back(std::move(*r));
  }
  return out;
}

db::File childFile(const Resolved& r) { return detail::fileOf(*r.child, r.child->threadBuffer()); }

// A child record holding the linking values a parent record gives.
std::shared_ptr<void> linkRecord(const Resolved& r, const db::TableDef& parent, const void* parentRecord) {
  std::shared_ptr<void> rec(r.child->newRecord(), r.child->deleteRecord);
  for (std::size_t i = 0; i < r.childFields.size(); ++i) {
    const db::FieldDef& cf = r.child->fields[static_cast<std::size_t>(r.childFields[i])];
    const Value v = r.parentFields[i] < 0
                        ? Value(r.def.links[i].constant)
                        : detail::readField(parent.fields[static_cast<std::size_t>(r.parentFields[i])], parentRecord);
    detail::writeField(cf, rec.get(), v);
  }
  return rec;
}

bool linksMatch(const Resolved& r, const void* a, const void* b) {
  const bool nocase = r.child->keys[static_cast<std::size_t>(r.key)].nocase;
  for (int fi : r.childFields) {
    const db::FieldDef& f = r.child->fields[static_cast<std::size_t>(fi)];
    if (nocase && f.isText()) {
      if (UPPER(CLIP(f.io->getText(f.element(a)))) != UPPER(CLIP(f.io->getText(f.element(b))))) return false;
    } else if (f.io->compare(f.element(a), f.element(b)) != 0) {
      return false;
    }
  }
  return true;
}

// Positions of the child rows whose linking fields hold the link record's values (at most
// `limit`, 0 for all). False when the table could not be read (error state set).
bool childRows(const Resolved& r, const void* link, std::vector<std::int64_t>& out, std::size_t limit = 0) {
  const db::File cf = childFile(r);
  if (Access::get(cf).UseFile() != Level::Benign) return false;
  void* buf = cf.buffer();
  db::CLEAR(cf, -1);
  for (int fi : r.childFields) {
    const db::FieldDef& f = r.child->fields[static_cast<std::size_t>(fi)];
    f.io->clear(f.element(buf), db::ClearMode::Blank);
    detail::writeField(f, buf, detail::readField(f, link));
  }
  const db::Key k = detail::keyOf(*r.child, r.key, buf);
  if (!db::SET(k, k)) return false;
  while (db::NEXT(cf)) {
    if (!linksMatch(r, buf, link)) {
      clearError();
      return true;
    }
    out.push_back(db::POSITION(cf));
    if (limit && out.size() >= limit) return true;
  }
  if (ERRORCODE() != Err::RecordNotAvailable) return false;
  clearError();
  return true;
}

// Every table a change of `table` may touch, itself first.
void collectFiles(const db::TableDef& table, void* buffer, std::vector<db::File>& files,
                  std::vector<const db::TableDef*>& seen) {
  if (std::find(seen.begin(), seen.end(), &table) != seen.end()) return;
  seen.push_back(&table);
  files.push_back(detail::fileOf(table, buffer));
  for (const Resolved& r : resolvedOf(table)) collectFiles(*r.child, r.child->threadBuffer(), files, seen);
}

// A buffer given back as it was when the object goes.
class BufferGuard {
 public:
  explicit BufferGuard(const db::TableDef& t, void* buffer)
      : t_(t), buffer_(buffer), copy_(t.newRecord(), t.deleteRecord) {
    t.copyRecord(copy_.get(), buffer);
  }
  ~BufferGuard() { t_.copyRecord(buffer_, copy_.get()); }
  BufferGuard(const BufferGuard&) = delete;
  BufferGuard& operator=(const BufferGuard&) = delete;

 private:
  const db::TableDef& t_;
  void* buffer_;
  std::shared_ptr<void> copy_;
};

using AfterList = std::vector<std::function<void()>>;

Level cascadeRows(const Resolved& r, const void* link, AfterList& after);

// Deletes the row read last of `file` (its values in `stored`) and what hangs off it, by the
// relations' rules. The transaction is the caller's. Without `ownRow` only what hangs off a
// row that was never written goes: the rows entered for a new record its user gave up.
Level deleteTree(FileManager& m, const db::File& file, const void* stored, AfterList& after, bool ownRow = true) {
  const db::TableDef& table = file.table();
  const std::vector<Resolved> rels = resolvedOf(table);
  std::vector<std::shared_ptr<void>> links;
  for (const Resolved& r : rels) {
    links.push_back(linkRecord(r, table, stored));
    if (!ownRow || r.def.onDelete != RIRule::Restrict) continue;
    BufferGuard guard(*r.child, r.child->threadBuffer());
    std::vector<std::int64_t> rows;
    if (!childRows(r, links.back().get(), rows, 1)) return failOn(m, Msg::DeleteError);
    if (!rows.empty()) {
      setError(Err::InvalidRecord, "The record is referenced from " + r.child->label, r.child->name);
      return m.Errors().ThrowFile(Msg::RestrictDelete, r.child->label);
    }
  }
  // The row goes first; what hangs off it follows in the same transaction.
  if (ownRow) {
    const std::int64_t pos = db::POSITION(file);
    if (pos == 0 || !db::GET(file, pos) || !db::DELETE(file)) return failOn(m, Msg::DeleteError);
  }
  for (std::size_t i = 0; i < rels.size(); ++i) {
    if (const Level rv = cascadeRows(rels[i], links[i].get(), after); rv != Level::Benign) return rv;
  }
  return Level::Benign;
}

// The child rows of one relation under the link record go (or lose their link) by its rule,
// each with what hangs off it. The transaction is the caller's.
Level cascadeRows(const Resolved& r, const void* link, AfterList& after) {
  if (r.def.onDelete != RIRule::Cascade && r.def.onDelete != RIRule::Clear) return Level::Benign;
  BufferGuard guard(*r.child, r.child->threadBuffer());
  const db::File cf = childFile(r);
  FileManager& cm = Access::get(cf);
  std::vector<std::int64_t> rows;
  if (!childRows(r, link, rows)) return failOn(cm, Msg::DeleteError);
  const std::function<bool(const void*)> step =
      r.def.onDelete == RIRule::Cascade ? deleteStepOf(r.def.parent, r.def.child) : nullptr;
  for (std::int64_t p : rows) {
    if (!db::GET(cf, p)) return failOn(cm, Msg::DeleteError);
    if (r.def.onDelete == RIRule::Cascade) {
      std::shared_ptr<void> copy = cm.CopyRecord();
      if (step) {
        if (!step(copy.get())) return failOn(cm, Msg::DeleteError);
        // The step may have walked the child's own table: the row is read again to go.
        if (!db::GET(cf, p)) return failOn(cm, Msg::DeleteError);
      }
      if (const Level rv = deleteTree(cm, cf, copy.get(), after); rv != Level::Benign) return rv;
      if (r.def.afterDelete) after.push_back([fn = r.def.afterDelete, copy] { fn(copy.get()); });
    } else {
      for (std::size_t l = 0; l < r.childFields.size(); ++l) {
        if (r.parentFields[l] < 0) continue;
        const db::FieldDef& f = r.child->fields[static_cast<std::size_t>(r.childFields[l])];
        f.io->clear(f.element(cf.buffer()), db::ClearMode::Blank);
      }
      if (!db::PUT(cf)) return failOn(cm, Msg::UpdateError);
    }
  }
  return Level::Benign;
}

// Whether rows that no rule of the table's relations removes stand under the record.
bool rowsNoRuleRemoves(const db::TableDef& table, const void* record, bool& left) {
  left = false;
  for (const Resolved& r : resolvedOf(table)) {
    if (r.def.onDelete == RIRule::Cascade || r.def.onDelete == RIRule::Clear) continue;
    BufferGuard guard(*r.child, r.child->threadBuffer());
    std::shared_ptr<void> link = linkRecord(r, table, record);
    std::vector<std::int64_t> rows;
    if (!childRows(r, link.get(), rows, 1)) return false;
    if (!rows.empty()) left = true;
  }
  return true;
}

// Whether the table has relations whose rows a new record may gather before it is written.
bool hasChildren(const db::TableDef& table) {
  for (const Resolved& r : resolvedOf(table))
    if (r.def.onDelete == RIRule::Cascade || r.def.onDelete == RIRule::Clear) return true;
  return false;
}

// The autoinc number the buffer holds (0: none, or a number within leading key parts,
// which is no number of its own).
std::int64_t ownNumber(const db::TableDef& table, const void* buffer) {
  const db::KeyDef* ak = table.autoincKey();
  if (!ak || ak->parts.size() != 1) return 0;
  const db::FieldDef& f = table.fields[static_cast<std::size_t>(ak->parts.back().field)];
  return f.io->getInt(f.element(buffer));
}

// Runs body inside a transaction over the files (or inside the caller's, when one is open):
// committed when it answers Level::Benign, rolled back otherwise.
Level transaction(FileManager& m, int seconds, const std::vector<db::File>& files, int failMsg,
                  const std::function<Level()>& body) {
  const bool own = !db::inTransaction();
  if (own && !db::LOGOUT(seconds, std::span<const db::File>(files.data(), files.size()))) return failOn(m, failMsg);
  // What the work has to say (a row still referenced, a write refused) is said once the
  // transaction has ended, so no other user waits while this one reads it.
  ErrorClass& errors = m.Errors();
  if (own) errors.HoldMessages();
  struct Released {
    ErrorClass& errors;
    bool own;
    ~Released() {
      if (own) errors.ReleaseMessages();
    }
  };
  Level rv = Level::Benign;
  {
    Released released{errors, own};
    try {
      rv = body();
    } catch (...) {
      if (own) db::ROLLBACK();
      throw;
    }
    if (!own) return rv;
    if (rv != Level::Benign) {
      const int code = ERRORCODE();
      const std::string text = ERROR();
      db::ROLLBACK();
      if (code) setError(code, text);
      return rv;
    }
    if (db::COMMIT()) return Level::Benign;
    db::ROLLBACK();
  }
  m.SetError(failMsg);
  return m.Throw();
}

}  // namespace

// ---- the relation table ---------------------------------------------------------------------------

void AddRelation(RelationDef def) {
  std::lock_guard lock(relMutex);
  auto& table = relationTable();
  for (RelationDef& d : table) {
    if (sameName(d.parent, def.parent) && sameName(d.child, def.child) && sameName(d.childKey, def.childKey)) {
      d = std::move(def);
      return;
    }
  }
  table.push_back(std::move(def));
}

bool SetRelationHook(std::string_view parent, std::string_view child, std::function<void(const void*)> afterDelete) {
  std::lock_guard lock(relMutex);
  bool any = false;
  for (RelationDef& d : relationTable()) {
    if (sameName(d.parent, parent) && sameName(d.child, child)) {
      d.afterDelete = afterDelete;
      any = true;
    }
  }
  return any;
}

std::vector<RelationDef> RelationsOf(std::string_view parentTable) {
  std::lock_guard lock(relMutex);
  std::vector<RelationDef> out;
  for (const RelationDef& d : relationTable()) {
    if (sameName(d.parent, parentTable)) out.push_back(d);
  }
  return out;
}

void SetRelationDeleteStep(std::string_view parent, std::string_view child,
                           std::function<bool(const void* childRecord)> step) {
  std::lock_guard lock(relMutex);
  for (DeleteStep& d : deleteSteps()) {
    if (sameName(d.parent, parent) && sameName(d.child, child)) {
      d.step = std::move(step);
      return;
    }
  }
  deleteSteps().push_back({std::string(parent), std::string(child), std::move(step)});
}

void SetNumberHolders(std::function<std::string()> holder, std::function<bool(std::string_view)> gone) {
  std::lock_guard lock(relMutex);
  holders() = {std::move(holder), std::move(gone)};
}

int ClearOrphans(const db::File& parent) {
  FileManager& m = Access::get(parent);
  if (m.UseFile() != Level::Benign) return -1;
  std::vector<db::File> files;
  std::vector<const db::TableDef*> seen;
  collectFiles(parent.table(), parent.buffer(), files, seen);
  for (const db::File& f : files) {
    if (Access::get(f).UseFile() != Level::Benign) return -1;
  }
  int cleared = 0;
  AfterList after;
  // Looked at first without a transaction: most starts find nothing, and then lock nothing.
  bool work = false;
  const auto scan = [&](bool act) {
    // Parents before their children: a bundle of a gone order goes with the order's rows,
    // and the components of a bundle never written are found as the bundle's own.
    for (const db::TableDef* table : seen) {
      const db::File tf = detail::fileOf(*table, table->threadBuffer());
      FileManager& tm = Access::get(tf);
      const std::vector<Resolved> rels = resolvedOf(*table);
      if (rels.empty()) continue;
      const std::optional<std::vector<db::HeldNumber>> held = db::heldNumbers(tf);
      if (!held) return failOn(tm, Msg::DeleteError);
      std::vector<std::int64_t> live, goneHeld;
      for (const db::HeldNumber& h : *held) (holderGone(h.holder) ? goneHeld : live).push_back(h.id);
      if (!goneHeld.empty()) work = true;
      std::vector<std::int64_t> done;
      for (const Resolved& r : rels) {
        if (r.def.onDelete != RIRule::Cascade && r.def.onDelete != RIRule::Clear) continue;
        int linkAt = -1;
        std::vector<std::pair<std::string, std::string>> constants;
        for (std::size_t l = 0; l < r.def.links.size(); ++l) {
          if (r.parentFields[l] < 0) {
            constants.emplace_back(r.def.links[l].childField, r.def.links[l].constant);
          } else if (linkAt < 0) {
            linkAt = static_cast<int>(l);
          } else {
            linkAt = -2;  // a link of several fields names no one number
          }
        }
        if (linkAt < 0) continue;
        const std::size_t at = static_cast<std::size_t>(linkAt);
        const db::FieldDef& pf = table->fields[static_cast<std::size_t>(r.parentFields[at])];
        if (pf.isText()) continue;
        const std::optional<std::vector<std::int64_t>> orphans = db::orphanLinks(
            *r.child, r.def.links[at].childField, *table, pf.name, constants);
        if (!orphans) return failOn(tm, Msg::DeleteError);
        for (std::int64_t id : *orphans) {
          if (std::find(live.begin(), live.end(), id) != live.end()) continue;
          work = true;
          if (!act) break;
          std::shared_ptr<void> owner(table->newRecord(), table->deleteRecord);
          pf.io->setInt(pf.element(owner.get()), id);
          std::shared_ptr<void> link = linkRecord(r, *table, owner.get());
          if (const Level c = cascadeRows(r, link.get(), after); c != Level::Benign) return c;
          if (std::find(done.begin(), done.end(), id) == done.end()) done.push_back(id);
        }
      }
      if (!act) continue;
      cleared += static_cast<int>(done.size());
      for (std::int64_t id : goneHeld) {
        if (!db::releaseNumber(tf, id)) return failOn(tm, Msg::DeleteError);
      }
    }
    return Level::Benign;
  };
  if (scan(false) != Level::Benign) return -1;
  if (!work) return 0;
  const Level rv = transaction(m, 10, files, Msg::DeleteError, [&] { return scan(true); });
  if (rv != Level::Benign) return -1;
  for (auto& fn : after) fn();
  return cleared;
}

// ---- RelationManager --------------------------------------------------------------------------------

RelationManager::RelationManager(const db::File& file) : me_(&Access::get(file)) {}

RelationManager::~RelationManager() = default;

Level RelationManager::Open() { return me_->Open(); }

Level RelationManager::Close() { return me_->Close(); }

Level RelationManager::deleteStored(std::vector<std::function<void()>>& after) {
  std::vector<db::File> files;
  std::vector<const db::TableDef*> seen;
  collectFiles(me_->Table(), me_->Buffer(), files, seen);
  std::shared_ptr<void> stored = me_->CopyRecord();
  return transaction(*me_, LogoutSeconds, files, Msg::DeleteError,
                     [&] { return deleteTree(*me_, me_->GetFile(), stored.get(), after); });
}

Level RelationManager::Delete(bool ask) {
  FileManager& m = *me_;
  if (ask && m.Errors().Throw(Msg::ConfirmDelete) != Level::Benign) return Level::Cancel;
  if (m.UseFile() != Level::Benign) return Level::Notify;
  std::shared_ptr<void> mine = m.CopyRecord();
  const std::int64_t pos = db::POSITION(m.GetFile());
  if (pos == 0) setError(Err::RecordNotFound, {}, m.Name());
  if (pos == 0 || !db::GET(m.GetFile(), pos)) {
    m.SetError(Msg::DeleteError);
    m.RestoreRecord(mine.get());
    return m.Throw();
  }
  AfterList after;
  const Level rv = deleteStored(after);
  m.RestoreRecord(mine.get());
  if (rv == Level::Benign) {
    for (auto& fn : after) fn();
  }
  return rv;
}

namespace {
// The numbers new records of this thread hold, by their table's file manager.
thread_local std::unordered_map<const FileManager*, std::int64_t> heldNumbers;
}  // namespace

namespace detail {

Level holdPrimed(FileManager& m) {
  heldNumbers.erase(&m);
  const std::int64_t id = ownNumber(m.Table(), m.Buffer());
  if (id == 0 || !hasChildren(m.Table())) return Level::Benign;
  // Rows entered under the number before the record is written are this session's work in
  // progress, not rows left behind, for as long as the session lives.
  if (!db::holdNumber(m.GetFile(), id, holderName())) {
    m.SetError(Msg::AutoIncError);
    m.CancelNew();
    return m.Throw();
  }
  heldNumbers[&m] = id;
  return Level::Benign;
}

void releasePrimed(FileManager& m) {
  const auto it = heldNumbers.find(&m);
  if (it == heldNumbers.end()) return;
  // The record stands: what hangs off its number is its own now. In the save's transaction
  // when there is one; a mark left over is only forgotten later.
  if (ownNumber(m.Table(), m.Buffer()) == it->second && db::releaseNumber(m.GetFile(), it->second))
    heldNumbers.erase(it);
  clearError();
}

}  // namespace detail

void RelationManager::CancelNew() {
  // Rows entered for the new record while it was on screen (a ship-to, a phone number, an
  // order's lines) carry its reserved number: they go, and only then may the number go back
  // for the next record, in the same transaction. A number something may still stand under
  // is never given out again.
  FileManager& m = *me_;
  const db::TableDef& table = m.Table();
  const db::KeyDef* ak = table.autoincKey();
  std::int64_t held = 0;
  if (const auto it = heldNumbers.find(&m); it != heldNumbers.end()) {
    held = it->second;
    heldNumbers.erase(it);
  }
  if (!ak || !m.Opened()) return m.CancelNew();
  const db::FieldDef& f = table.fields[static_cast<std::size_t>(ak->parts.back().field)];
  const std::int64_t id = f.io->getInt(f.element(m.Buffer()));
  if (id == 0) return m.CancelNew();
  std::vector<db::File> files;
  std::vector<const db::TableDef*> seen;
  collectFiles(table, m.Buffer(), files, seen);
  std::shared_ptr<void> mine = m.CopyRecord();
  AfterList after;
  const Level rv = transaction(m, LogoutSeconds, files, Msg::DeleteError, [&] {
    if (const Level d = deleteTree(m, m.GetFile(), mine.get(), after, false); d != Level::Benign) return d;
    bool left = false;
    if (!rowsNoRuleRemoves(table, mine.get(), left)) return failOn(m, Msg::DeleteError);
    if (held == id && !db::releaseNumber(m.GetFile(), id)) return failOn(m, Msg::DeleteError);
    if (!left) db::cancelAutoInc(m.GetFile());
    return Level::Benign;
  });
  m.RestoreRecord(mine.get());
  // Given back in a transaction that did not commit is not given back: the number stays
  // taken, as it does when rows stay under it.
  db::forgetAutoInc(m.GetFile());
  if (f.io->getInt(f.element(m.Buffer())) == id) f.io->setInt(f.element(m.Buffer()), 0);
  if (rv == Level::Benign) {
    for (auto& fn : after) fn();
  }
}

Level RelationManager::DeleteCurrent() {
  FileManager& m = *me_;
  if (m.UseFile() != Level::Benign) return Level::Notify;
  std::shared_ptr<void> mine = m.CopyRecord();
  if (!m.readHeld()) {
    m.SetError(Msg::DeleteError);
    m.RestoreRecord(mine.get());
    return m.Throw();
  }
  AfterList after;
  const Level rv = deleteStored(after);
  m.RestoreRecord(mine.get());
  if (rv != Level::Benign) return Level::Notify;
  m.heldPosition_ = 0;
  for (auto& fn : after) fn();
  return Level::Benign;
}

namespace {

// The relations whose linking fields differ between two readings of the parent row.
std::vector<Resolved> movedLinks(const db::TableDef& table, const void* before, const void* after) {
  std::vector<Resolved> out;
  for (Resolved& r : resolvedOf(table)) {
    if (r.def.onUpdate == RIRule::None) continue;
    bool moved = false;
    for (int pf : r.parentFields) {
      if (pf < 0) continue;
      const db::FieldDef& f = table.fields[static_cast<std::size_t>(pf)];
      if (f.io->compare(f.element(before), f.element(after)) != 0) moved = true;
    }
    if (moved) out.push_back(std::move(r));
  }
  return out;
}

// The child rows of the old linking values follow the rule of their relation (the new row
// is in `parentNow`).
Level carryLinks(FileManager& m, const std::vector<Resolved>& rels, const void* before, const void* parentNow) {
  const db::TableDef& table = m.Table();
  for (const Resolved& r : rels) {
    BufferGuard guard(*r.child, r.child->threadBuffer());
    std::shared_ptr<void> oldLink = linkRecord(r, table, before);
    std::vector<std::int64_t> rows;
    const db::File cf = childFile(r);
    FileManager& cm = Access::get(cf);
    if (!childRows(r, oldLink.get(), rows, r.def.onUpdate == RIRule::Restrict ? 1 : 0))
      return failOn(cm, Msg::UpdateError);
    if (rows.empty()) continue;
    if (r.def.onUpdate == RIRule::Restrict) {
      setError(Err::InvalidRecord, "The record is referenced from " + r.child->label, r.child->name);
      return m.Errors().ThrowFile(Msg::RestrictUpdate, r.child->label);
    }
    std::shared_ptr<void> newLink = linkRecord(r, table, parentNow);
    for (std::int64_t p : rows) {
      if (!db::GET(cf, p)) return failOn(cm, Msg::UpdateError);
      for (std::size_t l = 0; l < r.childFields.size(); ++l) {
        if (r.parentFields[l] < 0) continue;
        const db::FieldDef& f = r.child->fields[static_cast<std::size_t>(r.childFields[l])];
        if (r.def.onUpdate == RIRule::Clear) {
          f.io->clear(f.element(cf.buffer()), db::ClearMode::Blank);
        } else {
          detail::writeField(f, cf.buffer(), detail::readField(f, newLink.get()));
        }
      }
      if (!db::PUT(cf)) return failOn(cm, Msg::UpdateError);
    }
  }
  return Level::Benign;
}

}  // namespace

UpdateTarget::UpdateResult RelationManager::UpdateCurrent() {
  FileManager& m = *me_;
  const void* held = m.HeldRecord();
  if (!held) return m.UpdateCurrent();
  std::vector<Resolved> rels = movedLinks(m.Table(), held, m.Buffer());
  if (rels.empty()) return m.UpdateCurrent();
  std::vector<db::File> files;
  std::vector<const db::TableDef*> seen;
  collectFiles(m.Table(), m.Buffer(), files, seen);
  std::shared_ptr<void> before(m.Table().newRecord(), m.Table().deleteRecord);
  m.Table().copyRecord(before.get(), held);
  UpdateResult result = UpdateResult::Refused;
  transaction(m, LogoutSeconds, files, Msg::UpdateError, [&] {
    result = m.UpdateCurrent();
    if (result != UpdateResult::Saved) return Level::Notify;
    std::shared_ptr<void> now = m.CopyRecord();
    const Level rv = carryLinks(m, rels, before.get(), now.get());
    if (rv != Level::Benign) result = UpdateResult::Refused;
    return rv;
  });
  return result;
}

Level RelationManager::BeginSave(std::span<const db::File* const> others) {
  std::vector<db::File> files;
  std::vector<const db::TableDef*> seen;
  collectFiles(me_->Table(), me_->Buffer(), files, seen);
  for (const db::File* f : others) files.push_back(*f);
  me_->LogoutSeconds = LogoutSeconds;
  return me_->beginSave(std::move(files));
}

Level RelationManager::Update() {
  FileManager& m = *me_;
  if (m.UseFile() != Level::Benign) return Level::Notify;
  const std::int64_t pos = db::POSITION(m.GetFile());
  bool anyRule = false;
  for (const Resolved& r : resolvedOf(m.Table())) anyRule = anyRule || r.def.onUpdate != RIRule::None;
  if (!anyRule || pos == 0) return m.Update();
  // The stored row tells whether linking fields move.
  std::shared_ptr<void> mine = m.CopyRecord();
  if (!db::GET(m.GetFile(), pos)) {
    m.SetError(Msg::UpdateError);
    m.RestoreRecord(mine.get());
    return m.Throw();
  }
  std::shared_ptr<void> before = m.CopyRecord();
  m.RestoreRecord(mine.get());
  std::vector<Resolved> rels = movedLinks(m.Table(), before.get(), mine.get());
  if (rels.empty()) return m.Update();
  std::vector<db::File> files;
  std::vector<const db::TableDef*> seen;
  collectFiles(m.Table(), m.Buffer(), files, seen);
  const Level rv = transaction(m, LogoutSeconds, files, Msg::UpdateError, [&] {
    if (const Level w = m.Update(); w != Level::Benign) return w;
    return carryLinks(m, rels, before.get(), mine.get());
  });
  m.RestoreRecord(mine.get());
  return rv;
}

}  // namespace crv::abc

// ---- the per-thread managers -------------------------------------------------------------------------

namespace crv::Relate {

abc::RelationManager& get(const db::File& file) {
  thread_local std::unordered_map<const void*, std::unique_ptr<abc::RelationManager>> managers;
  std::unique_ptr<abc::RelationManager>& slot = managers[file.buffer()];
  if (!slot) slot = std::make_unique<abc::RelationManager>(file);
  return *slot;
}

}  // namespace crv::Relate
