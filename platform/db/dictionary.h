#pragma once
// The data dictionary: every table is declared once, as a field list and a key list, and
// that one declaration gives the record type, the thread's record buffer, the reflection
// used by expressions, exports and designer catalogues, and the SQL schema.
//
// A table is declared in a header of platform/suite/crvdata (each macro list on
// continued lines):
//
//   #define ARCUST_FIELDS(F, FA)
//     F(CustomerID, LONG)
//     F(CustomerName, STRING, 50)
//     F(CurrentBalance, DECIMAL, 15, 2)
//     F(DateLastPayment, DATE)
//     FA(Aging, 6, DECIMAL, 15, 2)
//   #define ARCUST_KEYS(K)
//     K(KEYCUSTOMERID, "+CustomerID", "primary autoinc")
//     K(KEYCUSTOMERNAME, "+CustomerName,+CustomerID", "nocase")
//   CRV_DECLARE_TABLE(ARCUST, ARC)
//
// and defined once in a .cpp:
//
//   CRV_DEFINE_TABLE(ARCUST, ARC, "ARCust", "")
//
// Field kinds: BYTE SHORT USHORT LONG ULONG REAL SREAL DATE TIME BLOB, STRING(n),
// MEMO(n) (long text), DECIMAL(p, s). FA(name, dim, kind, ...) declares an array.
// Key components are field names with + (ascending, the default) or - (descending);
// key flags: "primary", "unique" (primary implies it), "dup" (the default), "nocase",
// "autoinc" (the last component is numbered on insert), "opt" (rows whose key fields
// are all blank or zero are left out of the key's order).
// Table options: "sequence=NAME" makes tables share one id sequence for their autoinc
// key, so a row keeps its id when it moves from one table to the other; "file=NAME" makes
// the table a text-line file ("file=Export.txt"): each record is one line of a text file in
// the data folder (its first field holds the line), not a table of the database;
// "search=Name,Contact" names the texts a "contains" search looks in (View::setContains):
// each entry a text field, or a line of fields joined by "_" (one blank) or ";" (", "), a
// field marked "?" left out with its joint when blank ("search=CustomerName_Address;City?_Zip"
// searches "Acme 1 Main St, Denver 80202" as one line). The schema gives each entry an index
// that answers the search (a trigram index on both engines), kept in step on every write.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::db {

enum class FieldType : std::uint8_t { Byte, Short, UShort, Long, ULong, Real, SReal, String, Memo, Decimal, Date, Time, Blob };

const char* fieldTypeName(FieldType t);

// How CLEAR fills a field: blank/zero, or the lowest or highest value of its type
// (used to position before the first or after the last entry of a key).
enum class ClearMode : std::int8_t { Lowest = -1, Blank = 0, Highest = 1 };

// Type-erased access to one element of a field inside a record. Each kind of storage
// answers the accessors that fit it: integers (and dates, times) as int64, reals as
// double, text and blobs as text, decimals as Decimal.
struct FieldIO {
  std::int64_t (*getInt)(const void* elem);
  void (*setInt)(void* elem, std::int64_t v);
  double (*getReal)(const void* elem);
  void (*setReal)(void* elem, double v);
  std::string (*getText)(const void* elem);
  void (*setText)(void* elem, std::string_view v);
  Decimal (*getDecimal)(const void* elem);
  void (*setDecimal)(void* elem, const Decimal& v);
  void (*clear)(void* elem, ClearMode how);
  // <0, 0, >0 in the field's own order (text ignoring trailing blanks).
  int (*compare)(const void* a, const void* b);
};

struct FieldDef {
  std::string name;      // "CustomerName"
  std::string label;     // "ARC:CustomerName"
  FieldType type;
  int size = 0;          // characters of a STRING/MEMO, digits of a DECIMAL
  int places = 0;        // places of a DECIMAL
  int dim = 1;           // elements of an array
  std::size_t offset = 0;      // of the first element inside the record
  std::size_t elementSize = 0;
  const FieldIO* io = nullptr;
  // How expressions read and write the field (null for a BLOB): "ARC:CustomerName" in a
  // filter is a BoundRef to this thread's buffer with these operations.
  const BoundRef::Ops* bind = nullptr;

  void* element(void* record, int i = 0) const { return static_cast<char*>(record) + offset + elementSize * i; }
  const void* element(const void* record, int i = 0) const {
    return static_cast<const char*>(record) + offset + elementSize * i;
  }
  bool isText() const { return type == FieldType::String || type == FieldType::Memo; }
  // Characters a picture of this field shows by default ("@s50", "@n-16.2", "@d1").
  std::string defaultPicture() const;
};

struct KeyField {
  int field;              // index into TableDef::fields
  bool descending = false;
};

struct KeyDef {
  std::string name;       // "KEYCUSTOMERNAME"
  std::string label;      // "ARC:KEYCUSTOMERNAME"
  std::vector<KeyField> parts;
  bool primary = false;
  bool unique = false;
  bool nocase = false;
  bool autoinc = false;
  bool opt = false;
};

struct TableDef {
  std::string name;       // "ARCUST"
  std::string label;      // "ARCust" (the name the suite shows and hands to note and attachment owners)
  std::string prefix;     // "ARC"
  std::string sequence;   // id sequence shared with other tables ("" = the table's own)
  std::string lineFile;   // a text-line file's default name ("Export.txt"); "" for a table
  // The texts a contains search looks in: one field, or a line of fields with their joints.
  struct SearchPart {
    int field = 0;           // index into fields
    std::string joint;       // "" before the first, else " " or ", "
    bool skipBlank = false;  // left out with its joint when the field is blank
  };
  std::vector<std::vector<SearchPart>> searchLines;
  std::vector<FieldDef> fields;
  std::vector<KeyDef> keys;
  std::size_t recordSize = 0;
  void* (*newRecord)();
  void (*deleteRecord)(void*);
  void (*copyRecord)(void* to, const void* from);
  void* (*threadBuffer)();       // this thread's buffer under the table's own prefix

  int fieldIndex(std::string_view name) const;   // -1 when absent; ignores case and a "PRE:" prefix
  int keyIndex(std::string_view name) const;
  const KeyDef* primaryKey() const;
  const KeyDef* autoincKey() const;
  void clearRecord(void* record, ClearMode how = ClearMode::Blank) const;
  bool isLineFile() const { return !lineFile.empty(); }
};

// A key as procedure code names it: ARC.KEYCUSTOMERNAME (a KeyRef member of the buffer,
// which converts to this). `buffer` is the buffer it was named through; null when a key is
// made from the table alone, which then means the table's own buffer.
struct Key {
  const TableDef& (*table)();
  int index;
  void* buffer = nullptr;
  const KeyDef& def() const { return table().keys[static_cast<std::size_t>(index)]; }
};

// The key members of a record. Keys are the record's first members, one byte each, so key I
// sits I bytes into its buffer: from a key named through any buffer (ARC, ARI1, a copy) the
// buffer is found again.
template <class Rec, int I>
struct KeyRef {
  static constexpr int index = I;
  static const TableDef& table() { return Rec::def(); }
  const KeyDef& def() const { return Rec::def().keys[static_cast<std::size_t>(I)]; }
  void* buffer() const { return const_cast<char*>(reinterpret_cast<const char*>(this) - I); }
  operator Key() const { return Key{&Rec::def, I, buffer()}; }
  unsigned char crvSlot = 0;
};

namespace detail {
template <class T>
concept IsRecord = requires {
  { T::def() } -> std::same_as<const TableDef&>;
};
}  // namespace detail

// A table's file: the handle every runtime file operation takes (OPEN(ARCUST), NEXT(ARCUST)).
// It names the table and the buffer; what the file is doing (open or not, where a SET/NEXT
// walk stands, the row read last) is kept per thread and per buffer by the table layer, so
// the same handle means this thread's file on every thread. A buffer converts to its file,
// so NEXT(ARC) is NEXT(ARCUST).
class File {
 public:
  constexpr File(const TableDef& (*table)(), void* (*buffer)(), const char* name)
      : table_(table), bufferOf_(buffer), name_(name) {}
  template <class Rec>
    requires detail::IsRecord<Rec>
  File(Rec& record) : table_(&Rec::def), buffer_(&record) {}
  File(const TableDef& (*table)(), void* buffer) : table_(table), buffer_(buffer) {}

  const TableDef& table() const { return table_(); }
  // This thread's buffer.
  void* buffer() const { return bufferOf_ ? bufferOf_() : buffer_; }
  // "ARCUST", "ARINVALIAS"; null when made from a buffer (the table layer finds the name).
  const char* declaredName() const { return name_; }

 private:
  const TableDef& (*table_)();
  void* (*bufferOf_)() = nullptr;
  void* buffer_ = nullptr;
  const char* name_ = nullptr;
};

// A named buffer of a table: the table's own prefix, or an alias ("ARI1" for ARINVALIAS).
struct BufferDef {
  std::string prefix;       // "ARI1"
  std::string aliasName;    // "ARINVALIAS" ("" for the table's own buffer)
  const TableDef* table;
  void* (*threadBuffer)();
};

// Every declared table, in declaration order.
const std::vector<const TableDef*>& allTables();
const TableDef* findTable(std::string_view nameOrLabel);   // ignores case
const BufferDef* findBuffer(std::string_view prefixOrAlias);
// The buffer def whose buffer on this thread is at `address`; null when none is.
const BufferDef* findBuffer(const TableDef& table, const void* address);

// The runtime's deep assignment (ARI :=: ARIB): every field of `to` takes the value of the
// field of the same name in `from` (arrays element by element), converted as the field
// assigns; fields without a namesake keep their values.
void assignByName(const TableDef& to, void* toRecord, const TableDef& from, const void* fromRecord);
template <class To, class From>
  requires(detail::IsRecord<To> && detail::IsRecord<From>)
void deepAssign(To& to, const From& from) {
  assignByName(To::def(), &to, From::def(), &from);
}

// A field of this thread's buffer named as in expressions and merge fields:
// "ARC:CustomerName", "ARI1:Amount", "ARC:Aging[2]". Null table when unknown.
struct FieldRef {
  const TableDef* table = nullptr;
  const FieldDef* field = nullptr;
  void* record = nullptr;
  int element = 0;
  explicit operator bool() const { return field != nullptr; }
  void* address() const { return field->element(record, element); }
};
FieldRef findField(std::string_view label);

namespace detail {

template <class T>
struct FieldKind;
template <> struct FieldKind<Byte> { static constexpr FieldType type = FieldType::Byte; static constexpr int size = 0, places = 0; };
template <> struct FieldKind<Short> { static constexpr FieldType type = FieldType::Short; static constexpr int size = 0, places = 0; };
template <> struct FieldKind<UShort> { static constexpr FieldType type = FieldType::UShort; static constexpr int size = 0, places = 0; };
template <> struct FieldKind<Long> { static constexpr FieldType type = FieldType::Long; static constexpr int size = 0, places = 0; };
template <> struct FieldKind<ULong> { static constexpr FieldType type = FieldType::ULong; static constexpr int size = 0, places = 0; };
template <> struct FieldKind<Real> { static constexpr FieldType type = FieldType::Real; static constexpr int size = 0, places = 0; };
template <> struct FieldKind<SReal> { static constexpr FieldType type = FieldType::SReal; static constexpr int size = 0, places = 0; };
template <> struct FieldKind<Date> { static constexpr FieldType type = FieldType::Date; static constexpr int size = 0, places = 0; };
template <> struct FieldKind<Time> { static constexpr FieldType type = FieldType::Time; static constexpr int size = 0, places = 0; };
template <> struct FieldKind<Blob> { static constexpr FieldType type = FieldType::Blob; static constexpr int size = 0, places = 0; };
template <std::size_t N> struct FieldKind<Str<N>> {
  static constexpr FieldType type = FieldType::String;
  static constexpr int size = static_cast<int>(N), places = 0;
};
template <int P, int S> struct FieldKind<Dec<P, S>> {
  static constexpr FieldType type = FieldType::Decimal;
  static constexpr int size = P, places = S;
};

// The accessors of each storage kind, one static table per C++ type.
template <class T> const FieldIO* fieldIO();

const FieldIO* intIO(FieldType t);   // Byte..ULong, Date, Time share code by width
const FieldIO* realIO();
const FieldIO* srealIO();
const FieldIO* blobIO();

template <std::size_t N>
struct StrIO {
  static std::string get(const void* e) { return static_cast<const Str<N>*>(e)->str(); }
  static void set(void* e, std::string_view v) { *static_cast<Str<N>*>(e) = v; }
  static std::int64_t getInt(const void* e) { return Decimal::fromText(static_cast<const Str<N>*>(e)->str()).toInt64(); }
  static void setInt(void* e, std::int64_t v) { *static_cast<Str<N>*>(e) = std::to_string(v); }
  static double getReal(const void* e) { return Decimal::fromText(static_cast<const Str<N>*>(e)->str()).toDouble(); }
  static void setReal(void* e, double v) { *static_cast<Str<N>*>(e) = Decimal::fromDouble(v, 6).toString(); }
  static Decimal getDec(const void* e) { return Decimal::fromText(static_cast<const Str<N>*>(e)->str()); }
  static void setDec(void* e, const Decimal& v) { *static_cast<Str<N>*>(e) = v.toString(); }
  static void clear(void* e, ClearMode how) {
    auto& s = *static_cast<Str<N>*>(e);
    if (how == ClearMode::Blank) s.clear();
    else if (how == ClearMode::Lowest) s.clear();
    else s = std::string(N, '\xff');   // cut to N characters by Str: sorts after any text
  }
  static int compare(const void* a, const void* b) {
    const auto& x = *static_cast<const Str<N>*>(a);
    const auto& y = *static_cast<const Str<N>*>(b);
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  static constexpr FieldIO io{getInt, setInt, getReal, setReal, get, set, getDec, setDec, clear, compare};
};

template <int P, int S>
struct DecIO {
  using D = Dec<P, S>;
  static std::int64_t getInt(const void* e) { return static_cast<Decimal>(*static_cast<const D*>(e)).toInt64(); }
  static void setInt(void* e, std::int64_t v) { *static_cast<D*>(e) = Decimal(static_cast<long long>(v)); }
  static double getReal(const void* e) { return static_cast<Decimal>(*static_cast<const D*>(e)).toDouble(); }
  static void setReal(void* e, double v) { *static_cast<D*>(e) = Decimal::fromDouble(v, S); }
  static std::string getText(const void* e) { return static_cast<Decimal>(*static_cast<const D*>(e)).toString(S); }
  static void setText(void* e, std::string_view v) { *static_cast<D*>(e) = Decimal::fromText(v); }
  static Decimal getDec(const void* e) { return static_cast<Decimal>(*static_cast<const D*>(e)); }
  static void setDec(void* e, const Decimal& v) { *static_cast<D*>(e) = v; }
  static void clear(void* e, ClearMode how) {
    if (how == ClearMode::Blank) {
      *static_cast<D*>(e) = Decimal();
      return;
    }
    // All nines in every digit: the extreme of the field's range.
    __int128 m = 0;
    for (int i = 0; i < P; ++i) m = m * 10 + 9;
    *static_cast<D*>(e) = Decimal::fromScaled(how == ClearMode::Highest ? m : -m, S);
  }
  static int compare(const void* a, const void* b) {
    Decimal x = *static_cast<const D*>(a), y = *static_cast<const D*>(b);
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  static constexpr FieldIO io{getInt, setInt, getReal, setReal, getText, setText, getDec, setDec, clear, compare};
};

template <class T>
const FieldIO* fieldIO() {
  if constexpr (FieldKind<T>::type == FieldType::String) {
    return &StrIO<FieldKind<T>::size>::io;
  } else if constexpr (FieldKind<T>::type == FieldType::Decimal) {
    return &DecIO<FieldKind<T>::size, FieldKind<T>::places>::io;
  } else if constexpr (FieldKind<T>::type == FieldType::Real) {
    return realIO();
  } else if constexpr (FieldKind<T>::type == FieldType::SReal) {
    return srealIO();
  } else if constexpr (FieldKind<T>::type == FieldType::Blob) {
    return blobIO();
  } else {
    return intIO(FieldKind<T>::type);
  }
}

template <class T>
constexpr const BoundRef::Ops* bindOpsOf() {
  if constexpr (Bindable<T>) {
    return &BindTraits<T>::ops;
  } else {
    return nullptr;
  }
}

template <class Rec, class T>
FieldDef makeField(const char* name, std::size_t offset, int dim, FieldType override = FieldType::Byte,
                   bool useOverride = false) {
  FieldDef f;
  f.name = name;
  f.type = useOverride ? override : FieldKind<T>::type;
  f.size = FieldKind<T>::size;
  f.places = FieldKind<T>::places;
  f.dim = dim;
  f.offset = offset;
  f.elementSize = sizeof(T);
  f.io = fieldIO<T>();
  f.bind = bindOpsOf<T>();
  return f;
}

// Parses the key and option texts of a declaration; a bad declaration stops the program
// at start-up with the table and key named, so it can never reach a user's data.
void finishTable(TableDef& t, std::vector<std::array<const char*, 3>> keys, std::string_view options);
void registerTable(const TableDef* t);
void registerBuffer(BufferDef b);

constexpr int keyIndexOf(const char* const* names, std::string_view key) {
  for (int i = 0; names[i] != nullptr; ++i)
    if (std::string_view(names[i]) == key) return i;
  return -1;
}

template <class Rec>
void* newRecord() { return new Rec(); }
template <class Rec>
void deleteRecord(void* r) { delete static_cast<Rec*>(r); }
template <class Rec>
void copyRecord(void* to, const void* from) { *static_cast<Rec*>(to) = *static_cast<const Rec*>(from); }

}  // namespace detail
}  // namespace crv::db

// ---- declaration macros -------------------------------------------------------------

#define CRV_T_BYTE() ::crv::Byte
#define CRV_T_SHORT() ::crv::Short
#define CRV_T_USHORT() ::crv::UShort
#define CRV_T_LONG() ::crv::Long
#define CRV_T_ULONG() ::crv::ULong
#define CRV_T_REAL() ::crv::Real
#define CRV_T_SREAL() ::crv::SReal
#define CRV_T_DATE() ::crv::Date
#define CRV_T_TIME() ::crv::Time
#define CRV_T_BLOB() ::crv::Blob
#define CRV_T_STRING(n) ::crv::Str<n>
#define CRV_T_MEMO(n) ::crv::Str<n>
#define CRV_T_DECIMAL(p, s) ::crv::Dec<p, s>
#define CRV_IS_MEMO_BYTE() false
#define CRV_IS_MEMO_SHORT() false
#define CRV_IS_MEMO_USHORT() false
#define CRV_IS_MEMO_LONG() false
#define CRV_IS_MEMO_ULONG() false
#define CRV_IS_MEMO_REAL() false
#define CRV_IS_MEMO_SREAL() false
#define CRV_IS_MEMO_DATE() false
#define CRV_IS_MEMO_TIME() false
#define CRV_IS_MEMO_BLOB() false
#define CRV_IS_MEMO_STRING(n) false
#define CRV_IS_MEMO_MEMO(n) true
#define CRV_IS_MEMO_DECIMAL(p, s) false

#define CRV_FIELD_MEMBER(name, kind, ...) CRV_T_##kind(__VA_ARGS__) name{};
#define CRV_FIELD_ARRAY_MEMBER(name, dim, kind, ...) std::array<CRV_T_##kind(__VA_ARGS__), dim> name{};
#define CRV_KEY_NAME(name, parts, flags) #name,
#define CRV_KEY_MEMBER(name, parts, flags) \
  ::crv::db::KeyRef<crvSelf, ::crv::db::detail::keyIndexOf(crvKeyNames, #name)> name;
#define CRV_KEY_PLACE(name, parts, flags) \
  static_assert(offsetof(Rec, name) == static_cast<std::size_t>(decltype(Rec::name)::index), "keys come first");

#define CRV_FIELD_DEF(name, kind, ...)                                                              \
  t.fields.push_back(::crv::db::detail::makeField<Rec, CRV_T_##kind(__VA_ARGS__)>(                  \
      #name, offsetof(Rec, name), 1, ::crv::db::FieldType::Memo, CRV_IS_MEMO_##kind(__VA_ARGS__)));
#define CRV_FIELD_ARRAY_DEF(name, dim, kind, ...)                                                   \
  t.fields.push_back(::crv::db::detail::makeField<Rec, CRV_T_##kind(__VA_ARGS__)>(                  \
      #name, offsetof(Rec, name), dim, ::crv::db::FieldType::Memo, CRV_IS_MEMO_##kind(__VA_ARGS__)));
#define CRV_KEY_TEXT(name, parts, flags) keys.push_back({#name, parts, flags});

// The record type TABLE_Rec with its keys and fields, the thread's buffer PREFIX and the
// table's file object TABLE (in FILES).
#define CRV_DECLARE_TABLE(TABLE, PREFIX)                                                   \
  struct TABLE##_Rec {                                                                     \
    using crvSelf = TABLE##_Rec;                                                           \
    static const ::crv::db::TableDef& def();                                               \
    static constexpr const char* crvKeyNames[] = {TABLE##_KEYS(CRV_KEY_NAME) nullptr};     \
    TABLE##_KEYS(CRV_KEY_MEMBER)                                                           \
    TABLE##_FIELDS(CRV_FIELD_MEMBER, CRV_FIELD_ARRAY_MEMBER)                               \
  };                                                                                       \
  extern thread_local TABLE##_Rec PREFIX;                                                  \
  inline void* crv_buffer_##PREFIX() { return &PREFIX; }                                   \
  namespace FILES {                                                                        \
  inline thread_local ::crv::db::File TABLE{&TABLE##_Rec::def, &crv_buffer_##PREFIX, #TABLE}; \
  }                                                                                        \
  using namespace FILES;

// A second buffer of a table under its own prefix (ARINVALIAS as ARI1); given the alias's
// name, also its file object.
#define CRV_DECLARE_ALIAS(TABLE, ALIAS_PREFIX, ...)                        \
  extern thread_local TABLE##_Rec ALIAS_PREFIX;                            \
  inline void* crv_buffer_##ALIAS_PREFIX() { return &ALIAS_PREFIX; }       \
  __VA_OPT__(CRV_ALIAS_FILE(TABLE, ALIAS_PREFIX, __VA_ARGS__))
#define CRV_ALIAS_FILE(TABLE, ALIAS_PREFIX, NAME)                                                 \
  namespace FILES {                                                                               \
  inline thread_local ::crv::db::File NAME{&TABLE##_Rec::def, &crv_buffer_##ALIAS_PREFIX, #NAME}; \
  }                                                                                               \
  using namespace FILES;

#define CRV_DEFINE_TABLE(TABLE, PREFIX, LABEL, OPTIONS)                                        \
  thread_local TABLE##_Rec PREFIX;                                                             \
  const ::crv::db::TableDef& TABLE##_Rec::def() {                                              \
    static const ::crv::db::TableDef* table = [] {                                             \
      using Rec = TABLE##_Rec;                                                                 \
      auto* tp = new ::crv::db::TableDef();                                                    \
      auto& t = *tp;                                                                           \
      t.name = #TABLE;                                                                         \
      t.label = LABEL;                                                                         \
      t.prefix = #PREFIX;                                                                      \
      t.recordSize = sizeof(Rec);                                                              \
      t.newRecord = &::crv::db::detail::newRecord<Rec>;                                        \
      t.deleteRecord = &::crv::db::detail::deleteRecord<Rec>;                                  \
      t.copyRecord = &::crv::db::detail::copyRecord<Rec>;                                      \
      t.threadBuffer = &crv_buffer_##PREFIX;                                                   \
      _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")  \
      TABLE##_KEYS(CRV_KEY_PLACE)                                                              \
      TABLE##_FIELDS(CRV_FIELD_DEF, CRV_FIELD_ARRAY_DEF)                                       \
      _Pragma("GCC diagnostic pop")                                                            \
      std::vector<std::array<const char*, 3>> keys;                                            \
      TABLE##_KEYS(CRV_KEY_TEXT)                                                               \
      ::crv::db::detail::finishTable(t, std::move(keys), OPTIONS);                             \
      ::crv::db::detail::registerTable(tp);                                                    \
      return tp;                                                                               \
    }();                                                                                       \
    return *table;                                                                             \
  }                                                                                            \
  static const bool crv_registered_##TABLE = (TABLE##_Rec::def(), true);

#define CRV_DEFINE_ALIAS(TABLE, ALIAS_PREFIX, ALIAS_NAME)                                       \
  thread_local TABLE##_Rec ALIAS_PREFIX;                                                        \
  static const bool crv_registered_alias_##ALIAS_PREFIX =                                       \
      (::crv::db::detail::registerBuffer({#ALIAS_PREFIX, ALIAS_NAME, &TABLE##_Rec::def(),       \
                                          &crv_buffer_##ALIAS_PREFIX}),                          \
       true);

// The runtime's file operations come with the declarations.
#include "platform/db/file.h"
