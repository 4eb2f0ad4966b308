#pragma once
// The runtime's QUEUE: an ordered in-memory table of entries plus a buffer, the current
// entry that procedure code reads and writes by name. A queue `PhaseQueue` with prefix
// `PHQ:` is declared as
//
//     crv::Queue<PhaseEntry> PhaseQueue;
//     PhaseEntry& PHQ = PhaseQueue.buffer();
//
// and used as in the runtime:
//
//     PHQ.Phase = ...; ADD(PhaseQueue);                        // append a copy of the buffer
//     ADD(PhaseQueue, &PhaseEntry::Phase);                     // insert in order of Phase
//     LOOP: for (int i = 1; i <= RECORDS(PhaseQueue); ++i) { GET(PhaseQueue, i); ... }
//     PHQ.Phase = wanted; GET(PhaseQueue, &PhaseEntry::Phase); if (ERRORCODE()) ...
//     SORT(PhaseQueue, crv::desc(&PhaseEntry::Amount), crv::nocase(&PhaseEntry::Name));
//
// Every operation leaves its outcome in the runtime's error state: success clears it, an
// entry that is not there sets Err::EntryNotFound (30) and changes nothing.
//
// Positions are 1-based. POINTER() is the position of the entry last read or written:
//   ADD … the new entry;  GET … the entry read;  PUT() … unchanged;  PUT(keys) … where the
//   entry moved to;  SORT … follows the same entry to its new place;  DELETE, FREE … 0, so
//   a PUT after them fails instead of overwriting the entry that took the deleted one's
//   place.
//
// Keys are data-member pointers (ascending), crv::asc(...), crv::desc(...) and
// crv::nocase(...) around a member pointer or a projection (any callable taking the
// entry), or crv::AnyKey<Rec> when the order is built at run time (a list's header sort).
// Fields compare with their own <=> or < (Str<N> ignores trailing blanks, Decimal, Date,
// integers, std::string); nocase compares text as UPPER(CLIP(text)): trailing blanks do
// not count and ASCII and Latin-1 letters compare without regard to case.
#include <algorithm>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/runtime/errors.h"

namespace crv {

// One field of an order: which value (a data-member pointer or a projection), which way,
// and whether text compares without regard to case.
template <class P>
struct QueueKey {
  P field;
  bool descending = false;
  bool caseless = false;
};

template <class Rec>
class AnyKey;

namespace queue_detail {

template <class T>
struct IsQueueKey : std::false_type {};
template <class P>
struct IsQueueKey<QueueKey<P>> : std::true_type {};

template <class T>
struct IsAnyKey : std::false_type {};
template <class Rec>
struct IsAnyKey<AnyKey<Rec>> : std::true_type {};

template <class K>
constexpr auto toKey(K k) {
  if constexpr (IsQueueKey<K>::value) {
    return k;
  } else {
    return QueueKey<K>{k};
  }
}

template <class K, class Rec>
constexpr bool isKeyFor() {
  if constexpr (IsQueueKey<K>::value) {
    return std::is_invocable_v<const decltype(K::field)&, const Rec&>;
  } else if constexpr (IsAnyKey<K>::value) {
    return std::is_same_v<K, AnyKey<Rec>>;
  } else {
    return std::is_member_object_pointer_v<K> && std::is_invocable_v<const K&, const Rec&>;
  }
}

template <class T>
constexpr bool isCharPointer =
    std::is_pointer_v<T> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>;

template <class T>
constexpr bool isCharArray =
    std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>;

// The text of a value, for case-insensitive comparison and for text types that bring no
// ordering of their own. Returns a string_view or, when the type only hands out a copy, a
// std::string.
template <class T>
concept HasText = isCharArray<T> || isCharPointer<T> ||
                  std::is_convertible_v<const T&, std::string_view> ||
                  requires(const T& v) { std::string_view(v.view()); } ||
                  requires(const T& v) { std::string_view(v); } ||
                  requires(const T& v) { std::string(v.str()); };

template <class T>
auto textOf(const T& v) {
  if constexpr (isCharArray<T>) {
    return std::string_view(v, ::strnlen(v, std::extent_v<T>));
  } else if constexpr (isCharPointer<T>) {
    return v == nullptr ? std::string_view() : std::string_view(v);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string_view(v);
  } else if constexpr (requires { std::string_view(v.view()); }) {
    return v.view();
  } else if constexpr (requires { std::string_view(v); }) {
    return std::string_view(v);
  } else {
    return std::string(v.str());
  }
}

inline std::string_view clipBlanks(std::string_view s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// Upper-cases one byte of UTF-8 text: ASCII letters, and the Latin-1 letters à..þ
// (C3 A0..C3 BE but not ÷), whose upper-case forms differ only in the second byte.
inline unsigned char foldByte(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xA0 && c <= 0xBE && c != 0xB7 && i > 0 && static_cast<unsigned char>(s[i - 1]) == 0xC3) {
    return static_cast<unsigned char>(c - 0x20);
  }
  return c;
}

inline int compareText(std::string_view a, std::string_view b, bool caseless) {
  a = clipBlanks(a);
  b = clipBlanks(b);
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = caseless ? foldByte(a, i) : static_cast<unsigned char>(a[i]);
    const unsigned char cb = caseless ? foldByte(b, i) : static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class T>
int compareValues(const T& a, const T& b, bool caseless) {
  if constexpr (isCharArray<T> || isCharPointer<T>) {
    return compareText(textOf(a), textOf(b), caseless);
  } else {
    if constexpr (HasText<T>) {
      if (caseless) {
        const auto ta = textOf(a);
        const auto tb = textOf(b);
        return compareText(ta, tb, true);
      }
    }
    if constexpr (std::three_way_comparable<T>) {
      const auto c = a <=> b;
      return c < 0 ? -1 : (c > 0 ? 1 : 0);  // unordered (NaN) counts as equal
    } else if constexpr (requires { { a < b } -> std::convertible_to<bool>; }) {
      return a < b ? -1 : (b < a ? 1 : 0);
    } else if constexpr (HasText<T>) {
      const auto ta = textOf(a);
      const auto tb = textOf(b);
      return compareText(ta, tb, false);
    } else {
      static_assert(sizeof(T) == 0, "a queue key field needs operator<=> or operator<");
      return 0;
    }
  }
}

// Compares two entries by one key, direction applied.
template <class Rec, class K>
int compareBy(const K& key, const Rec& a, const Rec& b) {
  if constexpr (IsAnyKey<K>::value) {
    return key.compare(a, b);
  } else {
    const auto k = toKey(key);
    using V = std::remove_cvref_t<std::invoke_result_t<const decltype(k.field)&, const Rec&>>;
    const int c = compareValues<V>(std::invoke(k.field, a), std::invoke(k.field, b), k.caseless);
    return k.descending ? -c : c;
  }
}

template <class Rec, class... K>
int compareAll(const Rec& a, const Rec& b, const K&... keys) {
  int c = 0;
  (void)((((c = compareBy(keys, a, b)) != 0)) || ...);
  return c;
}

template <class Rec>
int compareAll(const Rec& a, const Rec& b, const std::vector<AnyKey<Rec>>& keys) {
  for (const AnyKey<Rec>& k : keys) {
    if (const int c = k.compare(a, b); c != 0) return c;
  }
  return 0;
}

// The positions 0 … n-1 in the stable order `less` gives them (entries that compare equal keep
// their order). Compiled once for every entry type and key: a sort written out per queue type
// and key would be compiled again into every object file that sorts.
std::vector<std::size_t> stableOrder(std::size_t n, const void* context,
                                     bool (*less)(const void* context, std::size_t a, std::size_t b));
template <class Less>
std::vector<std::size_t> stableOrder(std::size_t n, const Less& less) {
  return stableOrder(n, &less, [](const void* c, std::size_t a, std::size_t b) {
    return (*static_cast<const Less*>(c))(a, b);
  });
}

}  // namespace queue_detail

template <class K, class Rec>
concept QueueKeyFor = queue_detail::isKeyFor<std::remove_cvref_t<K>, Rec>();

// Direction and case helpers; they wrap a member pointer or a projection (a lambda or other
// function object), or adjust a key already wrapped: crv::desc(crv::nocase(&Rec::Name)).
template <class K>
concept QueueKeySource = std::is_member_object_pointer_v<K> || queue_detail::IsQueueKey<K>::value ||
                         std::is_class_v<K>;

template <QueueKeySource K>
constexpr auto asc(K k) {
  auto key = queue_detail::toKey(k);
  key.descending = false;
  return key;
}

template <QueueKeySource K>
constexpr auto desc(K k) {
  auto key = queue_detail::toKey(k);
  key.descending = true;
  return key;
}

template <QueueKeySource K>
constexpr auto nocase(K k) {
  auto key = queue_detail::toKey(k);
  key.caseless = true;
  return key;
}

// A key of any kind behind one type, for orders chosen at run time.
template <class Rec>
class AnyKey {
 public:
  template <class K>
    requires(!std::is_same_v<std::remove_cvref_t<K>, AnyKey> && QueueKeyFor<K, Rec>)
  AnyKey(K key)  // NOLINT: implicit on purpose, so a vector of keys reads naturally
      : compare_([k = queue_detail::toKey(key)](const Rec& a, const Rec& b) {
          return queue_detail::compareBy(k, a, b);
        }) {}

  // <0, 0, >0 with the key's direction applied.
  int compare(const Rec& a, const Rec& b) const { return compare_(a, b); }

 private:
  std::function<int(const Rec&, const Rec&)> compare_;
};

// What code that does not know the entry type can do with a queue (list controls, sort
// headers).
class QueueBase {
 public:
  QueueBase() = default;
  QueueBase(const QueueBase&) = delete;
  QueueBase& operator=(const QueueBase&) = delete;
  virtual ~QueueBase() = default;

  virtual int RECORDS() const = 0;
  virtual int POINTER() const = 0;
  virtual void ADD() = 0;
  virtual void ADD(int pos) = 0;
  // ADD(pos) that moves the buffer in rather than copying it, leaving the buffer blank (as
  // CLEAR does): for a caller that fills the buffer afresh for every entry.
  virtual void ADDMOVE(int pos) = 0;
  virtual void GET(int pos) = 0;
  virtual void PUT() = 0;
  virtual void DELETE() = 0;
  virtual void FREE() = 0;
  // FREE that keeps the entries' storage for the entries that follow: of a row type that
  // blanks itself in place (a member blank()), each later CLEAR hands the buffer a kept
  // entry blanked, so a list that reloads its page builds its rows in the storage of the
  // page before. Of any other row type, FREE.
  virtual void RECYCLE() = 0;
  virtual void CLEAR() = 0;
  // The entry at a 1-based position without touching the buffer or the pointer; null out
  // of range.
  virtual const void* entryAddress(int pos) const = 0;
  virtual void* bufferAddress() = 0;
  virtual const std::type_info& entryType() const = 0;
};

template <class Rec>
class Queue final : public QueueBase {
 public:
  using Entry = Rec;
  using Keys = std::vector<AnyKey<Rec>>;

  Queue() = default;

  // The buffer lives as long as the queue and never moves, so a reference taken once
  // (`PHQ`) stays good.
  Rec& buffer() noexcept { return buffer_; }
  const Rec& buffer() const noexcept { return buffer_; }

  int RECORDS() const override { return static_cast<int>(entries_.size()); }
  int POINTER() const override { return pointer_; }

  // Appends a copy of the buffer.
  void ADD() override {
    entries_.push_back(buffer_);
    pointer_ = RECORDS();
    succeeded();
  }

  // Inserts a copy of the buffer at pos; beyond the end it appends, below 1 it goes first.
  void ADD(int pos) override {
    const int at = std::clamp(pos, 1, RECORDS() + 1);
    entries_.insert(entries_.begin() + (at - 1), buffer_);
    pointer_ = at;
    succeeded();
  }

  void ADDMOVE(int pos) override {
    const int at = std::clamp(pos, 1, RECORDS() + 1);
    entries_.insert(entries_.begin() + (at - 1), std::move(buffer_));
    buffer_ = Rec{};
    pointer_ = at;
    succeeded();
  }

  // Inserts a copy of the buffer in order of the keys, after the entries that compare
  // equal. The queue is taken to be in that order already.
  template <class... K>
    requires(sizeof...(K) > 0 && (QueueKeyFor<K, Rec> && ...))
  void ADD(const K&... keys) {
    insertSorted([&](const Rec& a, const Rec& b) { return queue_detail::compareAll(a, b, keys...); });
  }
  void ADD(const Keys& keys) {
    insertSorted([&](const Rec& a, const Rec& b) { return queue_detail::compareAll(a, b, keys); });
  }

  // Reads the entry at a 1-based position into the buffer.
  void GET(int pos) override {
    if (pos < 1 || pos > RECORDS()) {
      setError(Err::EntryNotFound);
      return;
    }
    buffer_ = entries_[static_cast<std::size_t>(pos - 1)];
    pointer_ = pos;
    succeeded();
  }

  // Reads the first entry whose key fields equal the buffer's.
  template <class... K>
    requires(sizeof...(K) > 0 && (QueueKeyFor<K, Rec> && ...))
  void GET(const K&... keys) {
    findEqual([&](const Rec& a, const Rec& b) { return queue_detail::compareAll(a, b, keys...); });
  }
  void GET(const Keys& keys) {
    findEqual([&](const Rec& a, const Rec& b) { return queue_detail::compareAll(a, b, keys); });
  }

  // Writes the buffer back over the entry at POINTER().
  void PUT() override {
    if (!pointerValid()) {
      setError(Err::EntryNotFound);
      return;
    }
    entries_[static_cast<std::size_t>(pointer_ - 1)] = buffer_;
    succeeded();
  }

  // Writes the buffer back over the entry at POINTER() and moves it to its place in order
  // of the keys (after its equals); POINTER() follows it.
  template <class... K>
    requires(sizeof...(K) > 0 && (QueueKeyFor<K, Rec> && ...))
  void PUT(const K&... keys) {
    putSorted([&](const Rec& a, const Rec& b) { return queue_detail::compareAll(a, b, keys...); });
  }
  void PUT(const Keys& keys) {
    putSorted([&](const Rec& a, const Rec& b) { return queue_detail::compareAll(a, b, keys); });
  }

  // Removes the entry at POINTER(); the buffer keeps its copy.
  void DELETE() override {
    if (!pointerValid()) {
      setError(Err::EntryNotFound);
      return;
    }
    entries_.erase(entries_.begin() + (pointer_ - 1));
    pointer_ = 0;
    succeeded();
  }

  // Stable sort: entries that compare equal keep their order.
  template <class... K>
    requires(sizeof...(K) > 0 && (QueueKeyFor<K, Rec> && ...))
  void SORT(const K&... keys) {
    sortBy([&](const Rec& a, const Rec& b) { return queue_detail::compareAll(a, b, keys...); });
  }
  void SORT(const Keys& keys) {
    sortBy([&](const Rec& a, const Rec& b) { return queue_detail::compareAll(a, b, keys); });
  }

  // Removes every entry and gives their memory back; the buffer keeps its contents.
  void FREE() override {
    std::vector<Rec>().swap(entries_);
    std::vector<Rec>().swap(spare_);
    pointer_ = 0;
    succeeded();
  }

  void RECYCLE() override {
    if constexpr (requires(Rec& r) { r.blank(); }) {
      for (Rec& e : entries_) spare_.push_back(std::move(e));
      entries_.clear();
      pointer_ = 0;
      succeeded();
    } else {
      FREE();
    }
  }

  // Clears the buffer to an empty entry.
  void CLEAR() override {
    if constexpr (requires(Rec& r) { r.blank(); }) {
      if (!spare_.empty()) {
        buffer_ = std::move(spare_.back());
        spare_.pop_back();
        buffer_.blank();
        return;
      }
    }
    buffer_ = Rec{};
  }

  // Direct access for code that only reads or fixes entries in place (no buffer, no
  // pointer). entry() is 1-based and throws std::out_of_range outside 1..RECORDS().
  const Rec& entry(int pos) const { return entries_.at(index(pos)); }
  Rec& entry(int pos) { return entries_.at(index(pos)); }
  const std::vector<Rec>& entries() const noexcept { return entries_; }
  auto begin() noexcept { return entries_.begin(); }
  auto end() noexcept { return entries_.end(); }
  auto begin() const noexcept { return entries_.begin(); }
  auto end() const noexcept { return entries_.end(); }

  const void* entryAddress(int pos) const override {
    return pos < 1 || pos > RECORDS() ? nullptr : &entries_[static_cast<std::size_t>(pos - 1)];
  }
  void* bufferAddress() override { return &buffer_; }
  const std::type_info& entryType() const override { return typeid(Rec); }

 private:
  static std::size_t index(int pos) {
    return pos < 1 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(pos - 1);
  }

  bool pointerValid() const { return pointer_ >= 1 && pointer_ <= RECORDS(); }

  static void succeeded() {
    if (ERRORCODE() != Err::NoError) clearError();
  }

  // First position whose entry orders after `value` (cmp is a three-way comparison).
  template <class Cmp>
  std::size_t upperBound(const Rec& value, Cmp cmp) const {
    const auto it = std::upper_bound(entries_.begin(), entries_.end(), value,
                                     [&](const Rec& v, const Rec& e) { return cmp(v, e) < 0; });
    return static_cast<std::size_t>(it - entries_.begin());
  }

  template <class Cmp>
  void insertSorted(Cmp cmp) {
    const std::size_t at = upperBound(buffer_, cmp);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), buffer_);
    pointer_ = static_cast<int>(at) + 1;
    succeeded();
  }

  template <class Cmp>
  void findEqual(Cmp cmp) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Rec& e) { return cmp(buffer_, e) == 0; });
    if (it == entries_.end()) {
      setError(Err::EntryNotFound);
      return;
    }
    buffer_ = *it;
    pointer_ = static_cast<int>(it - entries_.begin()) + 1;
    succeeded();
  }

  template <class Cmp>
  void putSorted(Cmp cmp) {
    if (!pointerValid()) {
      setError(Err::EntryNotFound);
      return;
    }
    entries_.erase(entries_.begin() + (pointer_ - 1));
    insertSorted(cmp);
  }

  template <class Cmp>
  void sortBy(Cmp cmp) {
    const std::vector<std::size_t> order = queue_detail::stableOrder(
        entries_.size(), [&](std::size_t a, std::size_t b) { return cmp(entries_[a], entries_[b]) < 0; });
    std::vector<Rec> sorted;
    sorted.reserve(entries_.size());
    int newPointer = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      sorted.push_back(std::move(entries_[order[i]]));
      if (static_cast<int>(order[i]) + 1 == pointer_) newPointer = static_cast<int>(i) + 1;
    }
    entries_.swap(sorted);
    pointer_ = newPointer;
    succeeded();
  }

  std::vector<Rec> entries_;
  std::vector<Rec> spare_;  // entries RECYCLE kept for CLEAR
  Rec buffer_{};
  int pointer_ = 0;
};

// The runtime's spelling: ADD(q), GET(q, i), SORT(q, keys…) …
template <class Rec>
void ADD(Queue<Rec>& q) { q.ADD(); }
template <class Rec>
void ADD(Queue<Rec>& q, int pos) { q.ADD(pos); }
template <class Rec, class... K>
  requires(sizeof...(K) > 0 && (QueueKeyFor<K, Rec> && ...))
void ADD(Queue<Rec>& q, const K&... keys) { q.ADD(keys...); }
template <class Rec>
void ADD(Queue<Rec>& q, const std::vector<AnyKey<Rec>>& keys) { q.ADD(keys); }

template <class Rec>
void GET(Queue<Rec>& q, int pos) { q.GET(pos); }
template <class Rec, class... K>
  requires(sizeof...(K) > 0 && (QueueKeyFor<K, Rec> && ...))
void GET(Queue<Rec>& q, const K&... keys) { q.GET(keys...); }
template <class Rec>
void GET(Queue<Rec>& q, const std::vector<AnyKey<Rec>>& keys) { q.GET(keys); }

template <class Rec>
void PUT(Queue<Rec>& q) { q.PUT(); }
template <class Rec, class... K>
  requires(sizeof...(K) > 0 && (QueueKeyFor<K, Rec> && ...))
void PUT(Queue<Rec>& q, const K&... keys) { q.PUT(keys...); }
template <class Rec>
void PUT(Queue<Rec>& q, const std::vector<AnyKey<Rec>>& keys) { q.PUT(keys); }

template <class Rec>
void DELETE(Queue<Rec>& q) { q.DELETE(); }

template <class Rec, class... K>
  requires(sizeof...(K) > 0 && (QueueKeyFor<K, Rec> && ...))
void SORT(Queue<Rec>& q, const K&... keys) { q.SORT(keys...); }
template <class Rec>
void SORT(Queue<Rec>& q, const std::vector<AnyKey<Rec>>& keys) { q.SORT(keys); }

template <class Rec>
int RECORDS(const Queue<Rec>& q) { return q.RECORDS(); }
template <class Rec>
int POINTER(const Queue<Rec>& q) { return q.POINTER(); }
template <class Rec>
void FREE(Queue<Rec>& q) { q.FREE(); }
template <class Rec>
void CLEAR(Queue<Rec>& q) { q.CLEAR(); }

}  // namespace crv
