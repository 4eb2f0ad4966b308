#pragma once
// RelationManager: a table together with the tables that hang off it. It opens and closes
// the table, and deletes or updates a row with the rules of its relations, all in one
// transaction: a child row that restricts refuses the whole change; cascaded child rows are
// deleted (or follow the new linking values) after the owning row's write succeeded; nothing
// is left half-done when any part fails.
//
//   Relate::get(ARCUST).Open();           // Relate::ARCUST.Open() with CRV_DECLARE_MANAGERS
//   AddUpdateFile(Relate::get(ARCUST));   // a form that deletes a customer deletes its ship-to
//                                         // addresses, notes and attachments with it
//
// Relations are declared by table and field names in a table of the data library that
// AddRelation extends; child rows are found through a key of the child whose leading parts
// are the linking fields (a linking field may hold a constant, as attachments name their
// owner's table).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/abc/filemanager.h"

namespace crv::abc {

// What a child row's existence does to a delete or to a change of the linking fields.
enum class RIRule : std::uint8_t {
  None,      // nothing
  Restrict,  // refused while child rows exist (message 12 or 11, the child table named)
  Cascade,   // child rows are deleted with the row / take the new linking values
  Clear,     // child rows stay, their linking fields blanked
};

struct RelationLink {
  std::string childField;   // "CustomerID" (a "PRE:" prefix is allowed)
  std::string parentField;  // "CustomerID"; empty when the child field holds `constant`
  std::string constant;
};

struct RelationDef {
  std::string parent;    // "ARCUST"
  std::string child;     // "IMAGES"
  std::string childKey;  // "KEYTYPENUMERICID": its leading parts are the links, in order
  std::vector<RelationLink> links;
  RIRule onUpdate = RIRule::Restrict;
  RIRule onDelete = RIRule::Restrict;
  // Runs after the transaction that deleted child rows of this relation committed, once for
  // each such row (a copy of the child record): stored files go here, never before commit.
  std::function<void(const void* childRecord)> afterDelete;
};

// Adds a relation, or replaces the one with the same parent, child and key.
void AddRelation(RelationDef def);
// The hook of an existing relation (the suite's attachment store removes a file this way).
bool SetRelationHook(std::string_view parent, std::string_view child, std::function<void(const void*)> afterDelete);
// The relations a table is the parent of (names compare without regard to case).
std::vector<RelationDef> RelationsOf(std::string_view parentTable);

class RelationManager : public UpdateTarget {
 public:
  explicit RelationManager(const db::File& file);
  ~RelationManager() override;
  RelationManager(const RelationManager&) = delete;
  RelationManager& operator=(const RelationManager&) = delete;

  // The table's file manager.
  FileManager& Me() const { return *me_; }
  // Opens the table (counted, as FileManager::Open); related tables open when a rule needs them.
  Level Open();
  Level Close();
  // Deletes the row read last with the relations' rules, in one transaction (ask: the
  // confirmation, message 13, first). The buffer keeps what it held.
  Level Delete(bool ask = true);
  // Writes the buffer over the row read last; a change of linking fields follows the
  // relations' update rules in the same transaction.
  Level Update();
  // Seconds a transaction waits for its tables.
  int LogoutSeconds = 10;

  // ---- UpdateTarget: the file manager's, with the relations' rules on delete and update
  std::string TargetName() const override { return me_->TargetName(); }
  Level PrimeNew() override { return me_->PrimeNew(); }
  // Gives up the new record: what was entered under its reserved number goes, by the
  // relations' delete rules, in one transaction; the number goes back only when nothing
  // still stands under it (see relationupkeep.h).
  void CancelNew() override;
  Level InsertNew() override { return me_->InsertNew(); }
  Level HoldCurrent() override { return me_->HoldCurrent(); }
  Level RefreshCurrent() override { return me_->RefreshCurrent(); }
  UpdateResult UpdateCurrent() override;
  Level DeleteCurrent() override;
  BufferCopy SaveBuffer() const override { return me_->SaveBuffer(); }
  void RestoreBuffer(const BufferCopy& copy) override { me_->RestoreBuffer(copy); }
  bool EqualBuffer(const BufferCopy& copy) const override { return me_->EqualBuffer(copy); }
  // Over the table, the tables its relations' rules may touch, and `others`.
  Level BeginSave(std::span<const db::File* const> others) override;
  Level EndSave(bool commit) override { return me_->EndSave(commit); }

 private:
  // Deletes the row in the buffer (read last) and what hangs off it; the transaction is the
  // caller's.
  Level deleteStored(std::vector<std::function<void()>>& after);
  FileManager* me_;
};

}  // namespace crv::abc
