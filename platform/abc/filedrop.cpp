/*
 * Fills a drop list's queue from a view and carries the chosen entry back, first into the file
 * fields and from there into the update targets. init has to come first, because the other methods
 * work through the pointers it stores. Sort order, ranges and filter are only collected until
 * ResetQueue applies them to the view. Reset and TakeEvent decide when the queue is refilled,
 * using the remembered values of the reset fields, and then select the entry that matches the
 * targets. The combo also takes typed text, which it looks up, offers to an insert form or
 * refuses.
 */
#include "platform/abc/filedrop.h"

#include <stdexcept>

#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"

namespace crv::abc {

namespace {
using ui::EVENT;
}  // namespace

FileDropClass::FileDropClass() = default;
FileDropClass::~FileDropClass() = default;

void FileDropClass::init(ui::Target control, QueueBase& queue, db::View& view, WindowManager& window,
                         RelationManager& primary) {
  q_ = &queue;
  view_ = &view;
  owner_ = &window;
  primary_ = &primary;
  feq_ = control.feq;
  id_ = std::string(control.id);
  killed_ = false;
  window.AddItem(*this);
}

// Keeps the queue field as an offset from the start of the buffer instead of an address, so one
// pair serves both the buffer and any entry of the queue. A member 20 bytes into the buffer has
// offset 20. The queue must already be set by init.
void FileDropClass::addField(BoundRef file, BoundRef queueField) {
  const auto* base = static_cast<const char*>(q_->bufferAddress());
  const auto* at = static_cast<const char*>(queueField.address());
  if (at < base) throw std::invalid_argument("AddField: the second field is not a member of the drop's queue buffer");
  fields_.push_back({file, static_cast<std::size_t>(at - base), queueField.ops()});
}

// The last call of either AddSortOrder decides the order; byKey_ tells ResetQueue which of the two
// settings counts.
void FileDropClass::AddSortOrder(const db::Key& key) {
  byKey_ = true;
  key_ = key;
}

void FileDropClass::AddSortOrder(std::string_view order) {
  byKey_ = false;
  order_ = std::string(order);
}

void FileDropClass::AddRange(db::FieldName field, db::Bound equal) {
  // The value is stored as both bounds, but the flag makes ResetQueue pass it to the view as a
  // single value.
  ranges_.push_back({std::move(field), equal, equal, true});
}

void FileDropClass::AddRange(db::FieldName field, db::Bound low, db::Bound high) {
  ranges_.push_back({std::move(field), std::move(low), std::move(high), false});
}

void FileDropClass::SetFilter(std::string_view expression) {
  filter_ = std::string(expression);
  // The queue keeps its old entries until the next Reset, which refills it because of this flag.
  // TakeEvent does not refill while the flag is false.
  loaded_ = false;
}

ui::Window& FileDropClass::Win() const {
  if (!owner_ || !owner_->Win) throw std::logic_error("the drop's window is not open");
  return *owner_->Win;
}

int FileDropClass::Records() const { return q_ ? q_->RECORDS() : 0; }

bool FileDropClass::resetsMoved() const {
  // Compares with the values ResetQueue noted at the last fill, so one difference in any reset
  // field is enough.
  for (const ResetField& r : resets_) {
    if (!(r.ref.read() == r.last)) return true;
  }
  return false;
}

void FileDropClass::SetQueueRecord() {
  auto* base = static_cast<char*>(q_->bufferAddress());
  for (const FieldPair& p : fields_) {
    // A value that cannot be read or converted is skipped, and the remaining fields are still
    // filled.
    try {
      p.ops->write(base + p.offset, p.file.read());
    } catch (const std::exception&) {
    }
  }
}

void FileDropClass::ResetQueue() {
  q_->FREE();
  loaded_ = true;
  // Noted at every fill; otherwise resetsMoved would stay true and each event would refill the
  // queue again.
  for (ResetField& r : resets_) r.last = r.ref.read();
  if (byKey_) {
    view_->setOrder(key_);
  } else if (!order_.empty()) {
    view_->setOrder(order_);
  }
  // The view is used again for each fill, so ranges from the fill before must go before the same
  // list is added anew.
  view_->clearRanges();
  for (const RangeSpec& r : ranges_) {
    if (r.equal) {
      view_->addRange(r.field, r.low);
    } else {
      view_->addRange(r.field, r.low, r.high);
    }
  }
  bool ok = view_->setFilter(filter_) && view_->open();
  while (ok && view_->next()) {
    if (!ValidateRecord()) continue;
    // Emptied for each record, so a field that SetQueueRecord skips does not carry over the value
    // of the previous entry.
    q_->CLEAR();
    SetQueueRecord();
    q_->ADD();
  }
  // RecordNotAvailable is the normal end of the loop. Any other error, from opening or from
  // reading, is reported as ViewOpenError, and the entries read so far stay in the queue.
  if (ERRORCODE() != 0 && ERRORCODE() != Err::RecordNotAvailable) {
    FileManager& m = primary_->Me();
    m.SetError(Msg::ViewOpenError);
    m.Throw();
  }
  clearError();
}

// Answers the number, from 1, of the first entry whose fields equal all update targets, or 0. With
// a target of 7, the first entry holding 7 in the paired field wins. An update whose file field is
// not among the queue's fields can match no entry, so the result is then 0.
int FileDropClass::FindCurrent() const {
  if (updates_.empty()) return 0;
  for (int r = 1; r <= Records(); ++r) {
    const auto* base = static_cast<const char*>(q_->entryAddress(r));
    bool all = true;
    for (const UpdatePair& u : updates_) {
      const FieldPair* shown = nullptr;
      for (const FieldPair& p : fields_) {
        if (p.file == u.file) shown = &p;
      }
      if (!shown || !(shown->ops->read(base + shown->offset, false) == u.target.read())) {
        all = false;
        break;
      }
    }
    if (all) return r;
  }
  return 0;
}

void FileDropClass::showCurrent() {
  ui::Window& w = Win();
  if (!w.find(feq_)) return;
  ui::Control& c = w.control(feq_);
  const int r = FindCurrent();
  // With no match this is 0, and the control's variable below is left as it was.
  c.setSelected(r);
  // The control's own variable shows the entry, so the window's display agrees with it.
  if (r > 0 && c.used()) {
    try {
      c.used().write(Value(c.cellText(r, 1)));
    } catch (const std::exception&) {
    }
  }
}

void FileDropClass::choose(int r) {
  // A number outside the queue changes nothing, neither the fields nor the selection.
  if (r < 1 || r > Records()) return;
  q_->GET(r);
  const auto* base = static_cast<const char*>(q_->bufferAddress());
  for (const FieldPair& p : fields_) {
    try {
      p.file.write(p.ops->read(base + p.offset, false));
    } catch (const std::exception&) {
    }
  }
  // Runs after the loop above, because the targets are read from the file fields that loop has
  // just set.
  for (const UpdatePair& u : updates_) {
    try {
      u.target.write(u.file.read());
    } catch (const std::exception&) {
    }
  }
  ui::Window& w = Win();
  if (w.find(feq_)) w.control(feq_).setSelected(r);
  w.display();
}

Level FileDropClass::TakeNewSelection() {
  choose(Win().control(feq_).choice());
  return Level::Benign;
}

Level FileDropClass::TakeEvent() {
  if (!owner_ || !owner_->Win || killed_) return Level::Benign;
  ui::Window& w = *owner_->Win;
  // The number is looked up again by name on each event, so the comparison below uses the one the
  // window has now.
  if (!id_.empty()) feq_ = w.feq(id_);
  if (loaded_ && resetsMoved()) {
    ResetQueue();
    showCurrent();
  }
  const ui::EventInfo& ev = w.event();
  if (ev.field == feq_ && ev.event == EVENT::NewSelection) return TakeNewSelection();
  return Level::Benign;
}

void FileDropClass::Reset(bool force) {
  if (!owner_ || !owner_->Win || killed_) return;
  if (!id_.empty()) feq_ = owner_->Win->feq(id_);
  // The queue is refilled only when needed, but the selection is brought in line with the targets
  // on every call.
  if (!loaded_ || force || resetsMoved()) ResetQueue();
  showCurrent();
}

// From here on TakeEvent and Reset do nothing, until init is called again.
void FileDropClass::Kill() { killed_ = true; }

// ---- the combo --------------------------------------------------------------------------------------

Level FileDropComboClass::TakeAccepted() {
  ui::Window& w = Win();
  ui::Control& c = w.control(feq_);
  // Case and trailing spaces do not count: "smith " finds "Smith". The comparison is with the
  // first column, and the first equal entry is chosen.
  const std::string typed = UPPER(CLIP(c.contents()));
  if (typed.empty()) return Level::Benign;
  for (int r = 1; r <= Records(); ++r) {
    if (UPPER(CLIP(c.cellText(r, 1))) == typed) {
      choose(r);
      return Level::Benign;
    }
  }
  if (AskProcedure && owner_->Request != req::View && !fields_.empty()) {
    // The form adds the value typed; the new row then becomes the choice.
    FileManager& m = primary_->Me();
    // Clears the record, so the typed value is not mixed with fields of the record read last.
    db::CLEAR(m.GetFile());
    try {
      fields_.front().file.write(Value(CLIP(c.contents())));
    } catch (const std::exception&) {
    }
    m.KeepPrimedFields(true);
    const Long response = owner_->Run(AskProcedure, req::Insert);
    m.KeepPrimedFields(false);
    if (response == req::Completed) {
      // Taken before the refill, because ResetQueue reads the view's records through the same file
      // fields and would overwrite the new record's values.
      std::vector<Value> added;
      for (const UpdatePair& u : updates_) added.push_back(u.file.read());
      ResetQueue();
      for (std::size_t i = 0; i < updates_.size(); ++i) {
        try {
          updates_[i].target.write(added[i]);
        } catch (const std::exception&) {
        }
      }
      // The targets now hold the new record's values, which is how FindCurrent recognises its row.
      // If the range or filter keeps that row out of the queue, the control is selected again and
      // the answer is Notify, as when the form is not completed.
      if (const int r = FindCurrent(); r > 0) {
        choose(r);
        return Level::Benign;
      }
    }
    w.select(feq_);
    return Level::Notify;
  }
  std::string values;
  // With 12 entries the message names the first ten and ends in ", ...".
  for (int r = 1; r <= Records() && r <= 10; ++r) {
    if (!values.empty()) values += ", ";
    values += CLIP(c.cellText(r, 1));
  }
  if (Records() > 10) values += ", ...";
  ErrorClass& e = primary_->Me().Errors();
  std::string field = c.id();
  // Drops the leading "?" of the control's name, so "?City" appears in the message as "City".
  if (!field.empty() && field.front() == '?') field.erase(0, 1);
  e.SetField(field);
  e.ThrowMessage(Msg::FieldNotInList, values);
  w.select(feq_);
  return Level::Notify;
}

Level FileDropComboClass::TakeEvent() {
  if (!owner_ || !owner_->Win || killed_) return Level::Benign;
  const ui::EventInfo& ev = owner_->Win->event();
  if (!id_.empty()) feq_ = owner_->Win->feq(id_);
  // Accepted on this control ends here and does not reach the base method, so moved reset fields
  // are not checked on that event.
  if (ev.field == feq_ && ev.event == EVENT::Accepted) {
    if (owner_->AcceptingAll() && CLIP(owner_->Win->control(feq_).contents()).empty()) return Level::Benign;
    return TakeAccepted();
  }
  return FileDropClass::TakeEvent();
}

}  // namespace crv::abc
