/*
 * Turns table declarations into checked run-time descriptions and reads, converts and writes
 * record fields through them without knowing their C++ types. A table's def() fills in its fields,
 * has finishTable parse and check the keys and options, and only then calls registerTable, so
 * lookups see finished tables. Tables and named buffers live in one process-wide registry, while
 * the records they lead to belong to the calling thread. findField ties it together: a label leads
 * to a buffer, the buffer to its table, and the table to a field whose FieldIO does the access.
 */
#include "platform/db/dictionary.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

namespace crv::db {
namespace {

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// keep characters above 127 from reaching tolower as negative values, which is undefined.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Cuts only blanks and tabs, and returns a view into the caller's text, so the result lives no
// longer than that text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Never returns, so callers use an index or a part list right after the check without an else
// branch. The precision in the format is needed because a string_view has no terminating zero.
[[noreturn]] void badDeclaration(const TableDef& t, std::string_view what) {
  std::fprintf(stderr, "table %s: %.*s\n", t.name.c_str(), static_cast<int>(what.size()), what.data());
  std::abort();
}

template <class T>
struct IntIO {
  static T& v(void* e) { return *static_cast<T*>(e); }
  static const T& v(const void* e) { return *static_cast<const T*>(e); }
  static std::int64_t getInt(const void* e) { return static_cast<std::int64_t>(v(e)); }
  // Narrows with a plain cast and no range check, so callers that need a range must test it first.
  // setReal below drops the fraction: 2.9 is stored as 2.
  static void setInt(void* e, std::int64_t x) { v(e) = static_cast<T>(x); }
  static double getReal(const void* e) { return static_cast<double>(v(e)); }
  static void setReal(void* e, double x) { v(e) = static_cast<T>(x); }
  static std::string getText(const void* e) { return std::to_string(v(e)); }
  static void setText(void* e, std::string_view x) { v(e) = static_cast<T>(Decimal::fromText(x).toInt64()); }
  static Decimal getDec(const void* e) { return Decimal(static_cast<long long>(v(e))); }
  static void setDec(void* e, const Decimal& x) { v(e) = static_cast<T>(x.toInt64()); }
  static void clear(void* e, ClearMode how) {
    // For an unsigned T, Lowest and Blank both give 0, so the two differ only for signed fields.
    v(e) = how == ClearMode::Blank ? T{} : how == ClearMode::Lowest ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
  }
  // Compares instead of subtracting, since a difference of two extreme values could overflow and
  // turn the sign round.
  static int compare(const void* a, const void* b) { return v(a) < v(b) ? -1 : (v(b) < v(a) ? 1 : 0); }
  // Filled by position in FieldIO's member order. The ten signatures all differ, so a swapped pair
  // fails to compile.
  static constexpr FieldIO io{getInt, setInt, getReal, setReal, getText, setText, getDec, setDec, clear, compare};
};

// Dates and times are day and hundredth counts held in a small wrapper.
template <class W>
struct WrappedIO {
  // Hands out a reference to the count itself, so the setters write straight into the record. W
  // needs an int32_t member called value.
  static std::int32_t& v(void* e) { return static_cast<W*>(e)->value; }
  static const std::int32_t& v(const void* e) { return static_cast<const W*>(e)->value; }
  static std::int64_t getInt(const void* e) { return v(e); }
  static void setInt(void* e, std::int64_t x) { v(e) = static_cast<std::int32_t>(x); }
  static double getReal(const void* e) { return v(e); }
  static void setReal(void* e, double x) { v(e) = static_cast<std::int32_t>(x); }
  // Text is the bare count, not a formatted date or time, and setText reads the same form back.
  // Copying a DATE into a STRING with assignByName therefore yields digits such as "80000".
  static std::string getText(const void* e) { return std::to_string(v(e)); }
  static void setText(void* e, std::string_view x) { v(e) = static_cast<std::int32_t>(Decimal::fromText(x).toInt64()); }
  static Decimal getDec(const void* e) { return Decimal(static_cast<long long>(v(e))); }
  static void setDec(void* e, const Decimal& x) { v(e) = static_cast<std::int32_t>(x.toInt64()); }
  static void clear(void* e, ClearMode how) {
    // Lowest is the negative extreme, not 0, so a position set with it sorts before blank dates
    // too.
    v(e) = how == ClearMode::Blank ? 0 : how == ClearMode::Lowest ? std::numeric_limits<std::int32_t>::lowest()
                                                                   : std::numeric_limits<std::int32_t>::max();
  }
  static int compare(const void* a, const void* b) { return v(a) < v(b) ? -1 : (v(b) < v(a) ? 1 : 0); }
  static constexpr FieldIO io{getInt, setInt, getReal, setReal, getText, setText, getDec, setDec, clear, compare};
};

template <class T>
struct FloatIO {
  static T& v(void* e) { return *static_cast<T*>(e); }
  static const T& v(const void* e) { return *static_cast<const T*>(e); }
  static std::int64_t getInt(const void* e) { return static_cast<std::int64_t>(v(e)); }
  static void setInt(void* e, std::int64_t x) { v(e) = static_cast<T>(x); }
  static double getReal(const void* e) { return v(e); }
  static void setReal(void* e, double x) { v(e) = static_cast<T>(x); }
  static std::string getText(const void* e) {
    char buf[64];
    // Fifteen significant digits hide binary noise: 0.1 gives "0.1" and 1e20 gives "1e+20". The
    // longest such text fits the buffer with plenty of room.
    std::snprintf(buf, sizeof buf, "%.15g", static_cast<double>(v(e)));
    return buf;
  }
  static void setText(void* e, std::string_view x) { v(e) = static_cast<T>(Decimal::fromText(x).toDouble()); }
  static Decimal getDec(const void* e) { return Decimal::fromDouble(v(e), 10); }
  static void setDec(void* e, const Decimal& x) { v(e) = static_cast<T>(x.toDouble()); }
  static void clear(void* e, ClearMode how) {
    // Uses lowest() and not min(), which for floating types is the smallest positive value and
    // would sort above zero.
    v(e) = how == ClearMode::Blank ? T{} : how == ClearMode::Lowest ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
  }
  static int compare(const void* a, const void* b) { return v(a) < v(b) ? -1 : (v(b) < v(a) ? 1 : 0); }
  static constexpr FieldIO io{getInt, setInt, getReal, setReal, getText, setText, getDec, setDec, clear, compare};
};

// Only the text accessors carry data here. The numeric getters answer zero and the numeric setters
// leave the blob alone, so any conversion to or from a blob has to go through text, as
// assignByName does.
struct BlobIO {
  static std::string& v(void* e) { return static_cast<Blob*>(e)->bytes; }
  static const std::string& v(const void* e) { return static_cast<const Blob*>(e)->bytes; }
  static std::int64_t getInt(const void*) { return 0; }
  static void setInt(void*, std::int64_t) {}
  static double getReal(const void*) { return 0; }
  static void setReal(void*, double) {}
  static std::string getText(const void* e) { return v(e); }
  static void setText(void* e, std::string_view x) { v(e) = std::string(x); }
  static Decimal getDec(const void*) { return Decimal(); }
  static void setDec(void*, const Decimal&) {}
  // Every mode empties the blob, so Highest gives no upper bound as it does for the other kinds.
  static void clear(void* e, ClearMode) { v(e).clear(); }
  static int compare(const void* a, const void* b) { return v(a).compare(v(b)); }
  static constexpr FieldIO io{getInt, setInt, getReal, setReal, getText, setText, getDec, setDec, clear, compare};
};

// The table pointers are borrowed from each def(), which allocates its TableDef once and keeps it.
// A table's own buffer is listed in buffers as well, next to the aliases, so one scan finds both.
struct Registry {
  std::mutex mutex;
  std::vector<const TableDef*> tables;
  std::vector<BufferDef> buffers;
};

Registry& registry() {
  // Built on first use, because registrations run from static initialisers in many .cpp files
  // whose relative order the language does not fix.
  static Registry r;
  return r;
}

}  // namespace

const char* fieldTypeName(FieldType t) {
  // Has no default label, so the compiler can warn when a new FieldType is left out.
  switch (t) {
    case FieldType::Byte: return "BYTE";
    case FieldType::Short: return "SHORT";
    case FieldType::UShort: return "USHORT";
    case FieldType::Long: return "LONG";
    case FieldType::ULong: return "ULONG";
    case FieldType::Real: return "REAL";
    case FieldType::SReal: return "SREAL";
    case FieldType::String: return "STRING";
    case FieldType::Memo: return "MEMO";
    case FieldType::Decimal: return "DECIMAL";
    case FieldType::Date: return "DATE";
    case FieldType::Time: return "TIME";
    case FieldType::Blob: return "BLOB";
  }
  return "?";
}

std::string FieldDef::defaultPicture() const {
  switch (type) {
    case FieldType::String:
    // Caps the width at 255, so a MEMO of 4000 characters gets "@s255".
    case FieldType::Memo: return "@s" + std::to_string(std::min(size, 255));
    case FieldType::Decimal: {
      // Digits, a sign, grouping commas and the point.
      int ints = size - places;
      // A comma is needed only where a digit stands to its left, hence (ints - 1) / 3. DECIMAL(15,
      // 2) has 13 integer digits and 4 commas, so 15 + 1 + 4 + 1 = 21 and the picture is
      // "@n-21.2".
      int width = size + 1 + (ints > 3 ? (ints - 1) / 3 : 0) + (places > 0 ? 1 : 0);
      std::string picture = "@n-";
      picture += std::to_string(width);
      if (places > 0) picture += '.' + std::to_string(places);
      return picture;
    }
    case FieldType::Date: return "@d1";
    case FieldType::Time: return "@t1";
    case FieldType::Byte: return "@n3";
    case FieldType::Short: return "@n-7";
    case FieldType::UShort: return "@n6";
    // Fourteen characters hold "-2,147,483,648"; the unsigned picture below needs one less, having
    // no sign.
    case FieldType::Long: return "@n-14";
    case FieldType::ULong: return "@n13";
    case FieldType::Real:
    case FieldType::SReal: return "@n-15.4";
    case FieldType::Blob: return "";
  }
  return "";
}

int TableDef::fieldIndex(std::string_view name) const {
  // Drops everything up to the first colon without comparing it with this table's prefix, so
  // callers who care about the prefix must resolve it first, as findField does.
  if (auto colon = name.find(':'); colon != std::string_view::npos) name = name.substr(colon + 1);
  // The first match is the only one, since finishTable refuses field names that differ only in
  // case.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (iequals(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

int TableDef::keyIndex(std::string_view name) const {
  if (auto colon = name.find(':'); colon != std::string_view::npos) name = name.substr(colon + 1);
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (iequals(keys[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Null when the table declares none. finishTable allows at most one, so stopping at the first is
// enough.
const KeyDef* TableDef::primaryKey() const {
  for (const auto& k : keys)
    if (k.primary) return &k;
  return nullptr;
}

const KeyDef* TableDef::autoincKey() const {
  for (const auto& k : keys)
    if (k.autoinc) return &k;
  return nullptr;
}

void TableDef::clearRecord(void* record, ClearMode how) const {
  // Walks the declared fields and every array element, and leaves the key members at the front of
  // the record untouched.
  for (const auto& f : fields)
    for (int i = 0; i < f.dim; ++i) f.io->clear(f.element(record, i), how);
}

namespace detail {

// Answers null for kinds with other storage; fieldIO sends those to their own accessors at compile
// time and never asks here.
const FieldIO* intIO(FieldType t) {
  switch (t) {
    case FieldType::Byte: return &IntIO<Byte>::io;
    case FieldType::Short: return &IntIO<Short>::io;
    case FieldType::UShort: return &IntIO<UShort>::io;
    case FieldType::Long: return &IntIO<Long>::io;
    case FieldType::ULong: return &IntIO<ULong>::io;
    case FieldType::Date: return &WrappedIO<Date>::io;
    case FieldType::Time: return &WrappedIO<Time>::io;
    default: return nullptr;
  }
}
const FieldIO* realIO() { return &FloatIO<Real>::io; }
const FieldIO* srealIO() { return &FloatIO<SReal>::io; }
const FieldIO* blobIO() { return &BlobIO::io; }

// The texts a contains search looks in: entries split by ",", fields of an entry joined by
// "_" (a blank) or ";" (", "), "?" after a field for one left out when blank.
void addSearchLines(TableDef& t, std::string_view option) {
  // "Name;City?,Phone" gives two lines: Name with no joint then City with joint ", " and skipBlank
  // set, and a second line holding Phone alone.
  while (!option.empty()) {
    const auto comma = option.find(',');
    std::string_view entry = option.substr(0, comma);
    option = comma == std::string_view::npos ? std::string_view{} : option.substr(comma + 1);
    std::vector<TableDef::SearchPart> line;
    std::string joint;
    while (!entry.empty()) {
      // Since "_" is a separator here, a field whose own name contains an underscore cannot be
      // named in a search option.
      const auto end = entry.find_first_of("_;");
      std::string_view name = entry.substr(0, end);
      TableDef::SearchPart part;
      // The joint is stored with the part after it, so leaving out a blank part drops its joint as
      // well.
      part.joint = joint;
      if (!name.empty() && name.back() == '?') {
        part.skipBlank = true;
        name.remove_suffix(1);
      }
      const int i = t.fieldIndex(name);
      if (i < 0) badDeclaration(t, "search names " + std::string(name) + ", which is not a field");
      const FieldDef& f = t.fields[static_cast<std::size_t>(i)];
      // A SearchPart records a field but no element, so arrays are refused along with fields that
      // are not text.
      if (!f.isText() || f.dim != 1) badDeclaration(t, "search names " + std::string(name) + ", which is not a text field");
      part.field = i;
      line.push_back(std::move(part));
      if (end == std::string_view::npos) break;
      joint = entry[end] == '_' ? " " : ", ";
      entry.remove_prefix(end + 1);
      if (entry.empty()) badDeclaration(t, "search ends in a joint");
    }
    // Catches a leading or doubled comma. A single trailing comma passes, because the loop ends
    // once nothing is left.
    if (line.empty()) badDeclaration(t, "search has an empty entry");
    t.searchLines.push_back(std::move(line));
  }
}

// Needs the prefix and all fields in place. Keys and search options look fields up by name, so the
// duplicate check on fields has to run before both.
void finishTable(TableDef& t, std::vector<std::array<const char*, 3>> keys, std::string_view options) {
  for (auto& f : t.fields) f.label = t.prefix + ":" + f.name;
  for (std::size_t i = 0; i < t.fields.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (iequals(t.fields[i].name, t.fields[j].name)) badDeclaration(t, "field " + t.fields[i].name + " declared twice");

  // Appends exactly one KeyDef per entry, in declaration order. KeyRef's compile-time index counts
  // the same list, so skipping or sorting entries here would make keys point at the wrong
  // definition.
  for (const auto& [name, parts, flags] : keys) {
    KeyDef k;
    k.name = name;
    k.label = t.prefix + ":" + k.name;
    std::string_view rest = parts;
    while (!rest.empty()) {
      auto comma = rest.find(',');
      std::string_view part = trim(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
      if (part.empty()) continue;
      KeyField kp;
      // "+CustomerName,-CustomerID" gives an ascending then a descending part. Blanks after the
      // sign are not trimmed, so "+ CustomerName" is refused as an unknown field.
      if (part.front() == '+' || part.front() == '-') {
        kp.descending = part.front() == '-';
        part.remove_prefix(1);
      }
      kp.field = t.fieldIndex(part);
      if (kp.field < 0) badDeclaration(t, "key " + k.name + " names unknown field " + std::string(part));
      k.parts.push_back(kp);
    }
    if (k.parts.empty()) badDeclaration(t, "key " + k.name + " has no components");
    std::string_view fl = flags;
    while (!fl.empty()) {
      auto sp = fl.find(' ');
      std::string_view word = trim(fl.substr(0, sp));
      fl = sp == std::string_view::npos ? std::string_view{} : fl.substr(sp + 1);
      // "dup" is accepted but changes nothing: it does not undo a "unique" given beside it.
      if (word.empty() || word == "dup") continue;
      if (word == "primary") k.primary = k.unique = true;
      else if (word == "unique") k.unique = true;
      else if (word == "nocase") k.nocase = true;
      else if (word == "autoinc") k.autoinc = true;
      else if (word == "opt") k.opt = true;
      else badDeclaration(t, "key " + k.name + " has unknown flag " + std::string(word));
    }
    t.keys.push_back(std::move(k));
  }
  // primaryKey and autoincKey return the first match, so a second one would be silently ignored if
  // it were not refused here.
  int primaries = 0, autoincs = 0;
  for (const auto& k : t.keys) {
    primaries += k.primary;
    autoincs += k.autoinc;
  }
  if (primaries > 1) badDeclaration(t, "more than one primary key");
  if (autoincs > 1) badDeclaration(t, "more than one autoinc key");
  for (const auto& k : t.keys) {
    if (!k.autoinc) continue;
    // back() is valid because a key without parts was refused above. DECIMAL, DATE and TIME pass
    // the test along with the integer kinds.
    const FieldDef& last = t.fields[static_cast<std::size_t>(k.parts.back().field)];
    if (last.isText() || last.type == FieldType::Blob || last.type == FieldType::Real ||
        last.type == FieldType::SReal || last.dim != 1) {
      badDeclaration(t, "key " + k.name + " numbers a field that cannot hold a number");
    }
  }

  std::string_view opts = options;
  while (!opts.empty()) {
    auto sp = opts.find(' ');
    // Options are split at blanks, so no value can contain one: "file=My Export.txt" stops at the
    // unknown option "Export.txt".
    std::string_view word = trim(opts.substr(0, sp));
    opts = sp == std::string_view::npos ? std::string_view{} : opts.substr(sp + 1);
    if (word.empty()) continue;
    // The numbers are the lengths of the option names with their "=". A bare "file=" or "search="
    // falls through to the unknown option error, and a repeated "search=" adds lines to the
    // earlier ones.
    if (word.substr(0, 9) == "sequence=") t.sequence = std::string(word.substr(9));
    else if (word.substr(0, 5) == "file=" && word.size() > 5) t.lineFile = std::string(word.substr(5));
    else if (word.substr(0, 7) == "search=" && word.size() > 7) addSearchLines(t, word.substr(7));
    else badDeclaration(t, "unknown option " + std::string(word));
  }
}

// Keeps the pointer without owning it, so the TableDef must last as long as the program.
void registerTable(const TableDef* t) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.tables.push_back(t);
  r.buffers.push_back({t->prefix, "", t, t->threadBuffer});
}

// CRV_DEFINE_ALIAS calls def() while building the argument, so the table registers itself and
// releases the lock before this function takes it.
void registerBuffer(BufferDef b) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.buffers.push_back(std::move(b));
}

}  // namespace detail

// Hands out the registry's own vector, not a copy, so it grows as further tables register.
const std::vector<const TableDef*>& allTables() { return registry().tables; }

// Matches the name or the label but not the prefix; a prefix is looked up with findBuffer.
const TableDef* findTable(std::string_view nameOrLabel) {
  for (const auto* t : registry().tables)
    if (iequals(t->name, nameOrLabel) || iequals(t->label, nameOrLabel)) return t;
  return nullptr;
}

const BufferDef* findBuffer(std::string_view prefixOrAlias) {
  // The empty test keeps an empty search text from matching the own buffer of every table. The
  // result points into the registry's vector, so a later registration can invalidate it.
  for (const auto& b : registry().buffers)
    if (iequals(b.prefix, prefixOrAlias) || (!b.aliasName.empty() && iequals(b.aliasName, prefixOrAlias))) return &b;
  return nullptr;
}

void assignByName(const TableDef& to, void* toRecord, const TableDef& from, const void* fromRecord) {
  for (const FieldDef& t : to.fields) {
    const int i = from.fieldIndex(t.name);
    if (i < 0) continue;
    const FieldDef& f = from.fields[static_cast<std::size_t>(i)];
    // With arrays of different length only the shared elements are copied; the rest of a longer
    // target keeps its values.
    const int n = std::min(t.dim, f.dim);
    for (int e = 0; e < n; ++e) {
      void* dst = t.element(toRecord, e);
      const void* src = f.element(fromRecord, e);
      auto integer = [](FieldType k) {
        return k == FieldType::Byte || k == FieldType::Short || k == FieldType::UShort || k == FieldType::Long ||
               k == FieldType::ULong || k == FieldType::Date || k == FieldType::Time;
      };
      // The order of these tests decides the conversion: text or blob on either side wins, then
      // DECIMAL, then a pair of integer kinds, and whatever remains involves a REAL or SREAL.
      if (t.isText() || f.isText() || t.type == FieldType::Blob || f.type == FieldType::Blob) {
        t.io->setText(dst, f.io->getText(src));
      } else if (t.type == FieldType::Decimal || f.type == FieldType::Decimal) {
        // Going through Decimal keeps amounts such as 0.10 exact, which a double cannot.
        t.io->setDecimal(dst, f.io->getDecimal(src));
      } else if (integer(t.type) && integer(f.type)) {
        t.io->setInt(dst, f.io->getInt(src));
      } else {
        t.io->setReal(dst, f.io->getReal(src));
      }
    }
  }
}

const BufferDef* findBuffer(const TableDef& table, const void* address) {
  for (const auto& b : registry().buffers)
    if (b.table == &table && b.threadBuffer() == address) return &b;
  return nullptr;
}

FieldRef findField(std::string_view label) {
  FieldRef ref;
  auto colon = label.find(':');
  if (colon == std::string_view::npos) return ref;
  const BufferDef* buf = findBuffer(trim(label.substr(0, colon)));
  if (!buf) return ref;
  std::string_view name = trim(label.substr(colon + 1));
  int element = 0;
  // back() is reached only after a bracket was found, so the name is not empty.
  if (auto br = name.find('['); br != std::string_view::npos && name.back() == ']') {
    // Turns the one-based subscript into a zero-based one: for "Aging[2]" br is 5 and the size 8,
    // so one character, "2", is read and element becomes 1. Text that is no number reads as 0 and
    // becomes -1, which the range test below refuses.
    element = std::atoi(std::string(name.substr(br + 1, name.size() - br - 2)).c_str()) - 1;
    name = name.substr(0, br);
  }
  int idx = buf->table->fieldIndex(name);
  if (idx < 0) return ref;
  const FieldDef& f = buf->table->fields[static_cast<std::size_t>(idx)];
  // A plain field has dim 1, so "[1]" is accepted on it and "[2]" is not; an array named without a
  // subscript means its first element.
  if (element < 0 || element >= f.dim) return ref;
  // Filled in only after every check has passed, so a FieldRef that tests true has its table,
  // field and record all set. The record is the calling thread's buffer, so the reference must not
  // outlive that thread.
  ref.table = buf->table;
  ref.field = &f;
  ref.record = buf->threadBuffer();
  ref.element = element;
  return ref;
}

}  // namespace crv::db
