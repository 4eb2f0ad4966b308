#pragma once
// Test fixture: a small customer table kept in memory, saved through the same seam the
// table layer's managers implement for forms (UpdateTarget). It numbers new rows when they
// are primed (reserving the row, as an auto-numbered key does), refuses a second customer
// of the same name, and keeps a version per row that every write moves on, so the form's
// changed-record check meets a real conflict when another user writes the row.
//
// Also here: the data library's request globals as the suite declares them, hooked into the
// class library the way the data library hooks its own.
#include <memory>
#include <string>
#include <vector>

#include "platform/abc/calls.h"
#include "platform/abc/errors.h"
#include "platform/abc/window.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/str.h"

namespace abctest {

using namespace crv;
using namespace crv::abc;

inline constexpr Long InsertRecord = 1, ChangeRecord = 2, DeleteRecord = 3, SelectRecord = 4, ViewRecord = 6;
inline constexpr Long RequestCompleted = 1, RequestCancelled = 2;
inline thread_local Long GLOBALREQUEST = 0;
inline thread_local Long GLOBALRESPONSE = 0;

inline void hookRequestGlobals() {
  useCallGlobals({[]() -> Long& { return GLOBALREQUEST; }, []() -> Long& { return GLOBALRESPONSE; }});
}

struct Cust {
  Long id = 0;
  Str<30> name;
  Str<20> city;
  Dec<9, 2> limit;
  Date since;
  Byte active = 0;
  bool operator==(const Cust& o) const {
    return id == o.id && name == o.name && city == o.city && limit.value() == o.limit.value() && since == o.since &&
           active == o.active;
  }
};

// This thread's record buffer of the table.
inline thread_local Cust CUS;

class MemoryCustomers final : public UpdateTarget {
 public:
  struct Row {
    Cust rec;
    int version = 1;
    bool reserved = false;  // numbered by PrimeNew, not yet written
  };

  void clear() {
    rows_.clear();
    next_ = 1;
    readId_ = 0;
  }
  // A saved row (as seeding or another user would add it); answers its id.
  Long add(const char* name, const char* city) {
    Row r;
    r.rec.id = next_++;
    r.rec.name = name;
    r.rec.city = city;
    r.rec.active = 1;
    rows_.push_back(r);
    return r.rec.id;
  }
  // Reads a row into this thread's buffer, as a list does before it opens the form.
  bool get(Long id) {
    const Row* r = find(id);
    if (!r) return false;
    CUS = r->rec;
    readId_ = id;
    readVersion_ = r->version;
    return true;
  }
  // Another user writes the row.
  void changeByOther(Long id, const char* name) {
    Row* r = findRow(id);
    r->rec.name = name;
    ++r->version;
  }
  const Row* find(Long id) const {
    for (const Row& r : rows_) {
      if (r.rec.id == id) return &r;
    }
    return nullptr;
  }
  int saved() const {
    int n = 0;
    for (const Row& r : rows_) n += r.reserved ? 0 : 1;
    return n;
  }
  int reserved() const { return static_cast<int>(rows_.size()) - saved(); }

  // ---- UpdateTarget
  std::string TargetName() const override { return "Customers"; }

  Level PrimeNew() override {
    CUS = Cust{};
    Row r;
    r.rec.id = next_++;
    r.reserved = true;
    rows_.push_back(r);
    CUS.id = r.rec.id;
    return Level::Benign;
  }
  void CancelNew() override {
    std::erase_if(rows_, [](const Row& r) { return r.reserved && r.rec.id == CUS.id; });
  }
  Level InsertNew() override {
    Row* r = findRow(CUS.id);
    if (!r || !r->reserved) return fail(Msg::InsertError, Err::RecordNotFound);
    if (nameTaken(CUS.id)) return duplicate(Msg::DuplicateKey);
    r->rec = CUS;
    r->reserved = false;
    r->version = 1;
    heldId_ = CUS.id;
    heldVersion_ = 1;
    return Level::Benign;
  }
  Level HoldCurrent() override {
    const Row* r = find(CUS.id);
    if (!r || r->reserved) return fail(Msg::RetrieveError, Err::RecordNotFound);
    heldId_ = CUS.id;
    heldVersion_ = readId_ == CUS.id ? readVersion_ : r->version;
    return Level::Benign;
  }
  Level RefreshCurrent() override {
    const Row* r = find(heldId_);
    if (!r) return fail(Msg::RetrieveError, Err::RecordNotFound);
    CUS = r->rec;
    heldVersion_ = r->version;
    return Level::Benign;
  }
  UpdateResult UpdateCurrent() override {
    Row* r = findRow(heldId_);
    if (!r) {
      fail(Msg::UpdateError, Err::RecordNotFound);
      return UpdateResult::Refused;
    }
    if (r->version != heldVersion_) return UpdateResult::ChangedByOther;
    if (nameTaken(heldId_)) {
      duplicate(Msg::DuplicateKeyChange);
      return UpdateResult::Refused;
    }
    r->rec = CUS;
    heldVersion_ = ++r->version;
    return UpdateResult::Saved;
  }
  Level DeleteCurrent() override {
    const auto before = rows_.size();
    std::erase_if(rows_, [&](const Row& r) { return !r.reserved && r.rec.id == heldId_; });
    if (rows_.size() == before) return fail(Msg::DeleteError, Err::RecordNotFound);
    return Level::Benign;
  }
  BufferCopy SaveBuffer() const override { return std::make_shared<Cust>(CUS); }
  void RestoreBuffer(const BufferCopy& copy) override { CUS = *static_cast<const Cust*>(copy.get()); }
  bool EqualBuffer(const BufferCopy& copy) const override { return CUS == *static_cast<const Cust*>(copy.get()); }

 private:
  Row* findRow(Long id) {
    for (Row& r : rows_) {
      if (r.rec.id == id) return &r;
    }
    return nullptr;
  }
  bool nameTaken(Long self) const {
    for (const Row& r : rows_) {
      if (!r.reserved && r.rec.id != self && r.rec.name == CUS.name) return true;
    }
    return false;
  }
  Level fail(int msg, int code) {
    setError(code);
    return errorsInUse().ThrowFile(msg, TargetName());
  }
  Level duplicate(int msg) {
    setError(Err::DuplicateKey);
    errorsInUse().SetKey("KEYNAME");
    return errorsInUse().ThrowFile(msg, TargetName());
  }

  std::vector<Row> rows_;
  Long next_ = 1;
  Long readId_ = 0;
  int readVersion_ = 0;
  Long heldId_ = 0;
  int heldVersion_ = 0;
};

inline MemoryCustomers Customers;

}  // namespace abctest
