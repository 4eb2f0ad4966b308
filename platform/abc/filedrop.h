#pragma once
// FileDropClass: a drop list filled with the rows of a table (through a view: its order,
// ranges and filter), and FileDropComboClass: the same as a combo the user may type into.
// Choosing an entry copies the fields given to AddUpdateField from the chosen row into their
// targets (a tax code into the customer's field); when the window resets, the entry whose
// values the targets hold is shown chosen.
//
//   struct TaxRow { Str<10> TaxCode; Str<30> Description; };
//   Queue<TaxRow> TaxQueue;  ui::QueueSource<TaxRow> TaxSource(TaxQueue);  // column 1 shows
//   db::View TaxView(ARTCODE);
//   w.dropList("?ARC:TaxCode", TaxShown).from(TaxSource).columns({Col("Code", 40), Col("Description", 90)});
//   FDB1.Init("?ARC:TaxCode", TaxSource, TaxView, ThisWindow, Relate::get(ARTCODE));
//   FDB1.AddSortOrder(ART.KEYTAXCODE);
//   FDB1.AddField(ART.TaxCode, TaxQueue.buffer().TaxCode);
//   FDB1.AddField(ART.Description, TaxQueue.buffer().Description);
//   FDB1.AddUpdateField(ART.TaxCode, ARC.TaxCode);
//
// Drop lists are short: every row of the view is loaded.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/abc/relation.h"
#include "platform/abc/window.h"
#include "platform/db/view.h"
#include "platform/runtime/queue.h"
#include "platform/ui/list.h"

namespace crv::abc {

class FileDropClass : public WindowItem {
 public:
  FileDropClass();
  ~FileDropClass() override;
  FileDropClass(const FileDropClass&) = delete;
  FileDropClass& operator=(const FileDropClass&) = delete;

  // The drop list (or combo), its entries (the source's queue), the view, the window (the
  // drop joins its items) and the table's relation manager.
  template <class Row>
  void Init(ui::Target control, ui::QueueSource<Row>& source, db::View& view, WindowManager& window,
            RelationManager& primary) {
    init(control, source.queue(), view, window, primary);
  }
  template <Bindable F, Bindable Q>
  requires(!std::is_const_v<F> && !std::is_const_v<Q>) void AddField(F& field, Q& queueField) {
    addField(BoundRef::of(field), BoundRef::of(queueField));
  }
  // The chosen row's field goes into target.
  template <Bindable F, Bindable T>
  requires(!std::is_const_v<F> && !std::is_const_v<T>) void AddUpdateField(F& field, T& target) {
    updates_.push_back({BoundRef::of(field), BoundRef::of(target)});
  }
  void AddSortOrder(const db::Key& key);
  void AddSortOrder(std::string_view order);
  void AddRange(db::FieldName field, db::Bound equal);
  void AddRange(db::FieldName field, db::Bound low, db::Bound high);
  // Parsed when the entries next load (bind its names first).
  void SetFilter(std::string_view expression);
  template <Bindable T>
  requires(!std::is_const_v<T>) void AddResetField(T& variable) {
    resets_.push_back({BoundRef::of(variable), BoundRef::of(variable).read()});
  }

  // Entries loaded.
  int Records() const;
  // Loads every row of the view (each through ValidateRecord and SetQueueRecord).
  virtual void ResetQueue();
  // The queue's buffer from the row in the record buffers.
  virtual void SetQueueRecord();
  // Each row before it becomes an entry: false leaves it out.
  virtual bool ValidateRecord() { return true; }
  // An entry was chosen: its update fields go into their targets.
  virtual Level TakeNewSelection();
  // The entry whose values the targets hold (0 when none).
  int FindCurrent() const;

  Level TakeEvent() override;
  void Reset(bool force) override;
  void Kill() override;

  int Control() const { return feq_; }
  ui::Window& Win() const;
  WindowManager& Owner() const { return *owner_; }
  RelationManager& Primary() const { return *primary_; }

 protected:
  // Chooses entry r (1-based) on the control and copies its update fields.
  void choose(int r);
  void showCurrent();

  struct FieldPair {
    BoundRef file;
    std::size_t offset;
    const BoundRef::Ops* ops;
  };
  struct UpdatePair {
    BoundRef file;
    BoundRef target;
  };
  struct RangeSpec {
    db::FieldName field;
    db::Bound low, high;
    bool equal;
  };
  struct ResetField {
    BoundRef ref;
    Value last;
  };

  void init(ui::Target control, QueueBase& queue, db::View& view, WindowManager& window, RelationManager& primary);
  void addField(BoundRef file, BoundRef queueField);
  bool resetsMoved() const;

  QueueBase* q_ = nullptr;
  db::View* view_ = nullptr;
  WindowManager* owner_ = nullptr;
  RelationManager* primary_ = nullptr;
  int feq_ = 0;
  std::string id_;
  std::vector<FieldPair> fields_;
  std::vector<UpdatePair> updates_;
  std::vector<RangeSpec> ranges_;
  std::vector<ResetField> resets_;
  bool byKey_ = false;
  db::Key key_{};
  std::string order_;
  std::string filter_;
  bool loaded_ = false;
  bool killed_ = false;
};

class FileDropComboClass : public FileDropClass {
 public:
  // A typed value that is no entry: with a procedure number the form adds it (InsertRecord,
  // the typed text in the first field given to AddField); without one it is refused
  // (message 19) and the focus stays.
  int AskProcedure = 0;
  // The combo was completed: the entry whose first column shows the typed text (without
  // regard to case) is chosen.
  virtual Level TakeAccepted();

  Level TakeEvent() override;
};

}  // namespace crv::abc
