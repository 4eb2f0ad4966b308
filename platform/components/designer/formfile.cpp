/*
 * Turns a report form into JSON text and back, and finds forms and pictures on disk. Loading reads
 * the file's bytes and hands them to fromText, which fills a FormFile through small helpers that
 * supply defaults, bound numbers and shorten texts; saving runs the other way through toText. The
 * tables of words serve both directions and are indexed by enum value. A value of the wrong type
 * throws in a helper and is caught in fromText alone, so the helpers must be called from within
 * it. The folder functions at the end accept a file only once it has been loaded as a form.
 */
#include "platform/components/designer/formfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/db/file.h"
#include "platform/runtime/files.h"

namespace crv::designer {
namespace {

using nlohmann::json;

// Indexed by the value of ObjectKind, so the order must be that of the enum: "line" is entry 4 and
// ObjectKind::Line is 4. The words are also what files hold; after renaming one, objects saved
// under the old word would read as fields.
constexpr std::array<std::string_view, 6> kObjectNames{"field", "text", "label", "box", "line", "image"};
// In the order of BandKind, for the same reason. The designer window's band drop list uses these
// words as its values too.
constexpr std::array<std::string_view, 7> kBandNames{"title",  "pageheader", "groupheader", "detail",
                                                     "groupfooter", "summary", "pagefooter"};
// Indexed by the value of report::HAlign, so a value added or moved there needs the same change
// here.
constexpr std::array<std::string_view, 4> kAlignNames{"left", "centre", "right", "decimal"};

// A missing key and a null both give the fallback, while a value of the wrong type throws. On a
// JSON value that is not an object find reports nothing found, so that gives the fallback too.
template <class T>
T get(const json& j, const char* key, T fallback) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  return it->get<T>();
}

// A whole number of the file brought within [lo, hi]: the file is outside input, and a value
// such as 1e300 or 2^40 made an int of it would be undefined (or would wrap to a position
// whose sums overflow when the form is laid out). A fraction is cut to its whole part; a text
// where a number belongs refuses the file, as before.
template <class T>
T whole(const json& v, T fallback, T lo, T hi) {
  if (v.is_null()) return fallback;
  // Tested before the signed case, because is_number_integer is true for unsigned numbers as well
  // and a very large one would turn negative as an int64. The comparison is made in 64 bits before
  // narrowing: 2^40 against a limit of 99 gives 99, and 0 copies gives 1. It relies on hi not
  // being negative.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(hi) ? hi : std::max(lo, static_cast<T>(u));
  }
  // Only negative numbers from a parsed text get here. Clamping comes before the cast, so -5
  // copies becomes 1.
  if (v.is_number_integer()) return static_cast<T>(std::clamp<std::int64_t>(v.get<std::int64_t>(), lo, hi));
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // NaN compares false with both limits, so clamp would pass it on to the cast, whose result
    // would be undefined.
    if (std::isnan(d)) return fallback;
    return static_cast<T>(std::clamp(d, static_cast<double>(lo), static_cast<double>(hi)));
  }
  // A boolean as 0 or 1, brought within range as a number is (false is no copy count); anything
  // else throws and the file is refused.
  return std::clamp(v.get<T>(), lo, hi);
}
// The same for a member looked up by key. The fallback is returned as given, without being brought
// into the range, so callers must pass one that lies within it.
template <class T>
T whole(const json& j, const char* key, T fallback, T lo, T hi) {
  auto it = j.find(key);
  return it == j.end() ? fallback : whole<T>(*it, fallback, lo, hi);
}

// Positions, sizes and pens in thousandths of an inch: a hundred thousand inches either way,
// so that no sum of a few of them leaves an int32.
constexpr std::int32_t kFar = 100'000'000;
// For elements of an array, which have no key. Even 21 values at the limit add up to
// 2,100,000,000, still below the int32 maximum of 2,147,483,647.
std::int32_t extent(const json& v, std::int32_t fallback) { return whole<std::int32_t>(v, fallback, -kFar, kFar); }

// At most n bytes of the text, never ending inside a character: the form is written back as
// JSON, whose writer refuses broken UTF-8.
std::string cut(std::string s, std::size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  // If a two-byte character starts at byte 31 and the limit is 32, byte 32 is its second half; the
  // loop steps back to 31 and the whole character is dropped.
  s.resize(n);
  return s;
}

// Empty texts are left out and read back as empty, so leaving them out loses nothing.
json objectToJson(const FormObject& o) {
  json j;
  j["kind"] = std::string(objectKindName(o.kind));
  if (!o.name.empty()) j["name"] = o.name;
  // Four plain numbers in braces make a JSON array, in the order x, y, w, h that objectFromJson
  // expects.
  j["at"] = {o.at.x, o.at.y, o.at.w, o.at.h};
  if (!o.expression.empty()) j["expression"] = o.expression;
  if (!o.picture.empty()) j["picture"] = o.picture;
  // Here each inner pair starts with a string, so the library builds an object with named members
  // and not an array.
  j["font"] = {{"family", o.font.family.str()}, {"size", o.font.size}, {"bold", o.font.bold}, {"italic", o.font.italic}};
  j["align"] = std::string(kAlignNames[static_cast<std::size_t>(o.align)]);
  if (o.kind == ObjectKind::Box || o.kind == ObjectKind::Line) j["pen"] = o.penWidth;
  return j;
}

// Reads leniently where a default makes sense: an unknown kind becomes a field, and a position
// that is not an array of exactly four stays all zero. A wrong type elsewhere throws and refuses
// the whole form.
FormObject objectFromJson(const json& j) {
  FormObject o;
  o.kind = objectKindFromName(get<std::string>(j, "kind", "field")).value_or(ObjectKind::Field);
  o.name = get<std::string>(j, "name", "");
  if (auto at = j.find("at"); at != j.end() && at->is_array() && at->size() == 4) {
    o.at = report::Rect{extent((*at)[0], 0), extent((*at)[1], 0), extent((*at)[2], 0), extent((*at)[3], 0)};
  }
  o.expression = get<std::string>(j, "expression", "");
  o.picture = get<std::string>(j, "picture", "");
  if (auto f = j.find("font"); f != j.end() && f->is_object()) {
    o.font.family = get<std::string>(*f, "family", "Arial");
    // Read in the member's own type, with the font's own default when the size is missing.
    o.font.size = get<decltype(o.font.size)>(*f, "size", o.font.size);
    if (!std::isfinite(o.font.size)) o.font.size = 10;  // a size past a double's range reads as infinite
    o.font.bold = get<bool>(*f, "bold", false);
    o.font.italic = get<bool>(*f, "italic", false);
  }
  const std::string align = get<std::string>(j, "align", "left");
  for (std::size_t i = 0; i < kAlignNames.size(); ++i) {
    // A word that is not in the table matches nothing and leaves the alignment at left.
    if (kAlignNames[i] == align) o.align = static_cast<report::HAlign>(i);
  }
  // Only boxes and lines have a pen (and only theirs is written back).
  if (o.kind == ObjectKind::Box || o.kind == ObjectKind::Line) o.penWidth = whole<int32_t>(j, "pen", 10, -kFar, kFar);
  return o;
}

}  // namespace

FormObject FormObject::field(std::string expression, report::Rect at, std::string picture, bool bold,
                             report::HAlign align) {
  FormObject o;
  o.kind = ObjectKind::Field;
  o.expression = std::move(expression);
  o.at = at;
  o.picture = std::move(picture);
  o.font.bold = bold;
  o.align = align;
  return o;
}

FormObject FormObject::label(std::string text, report::Rect at, bool bold, report::HAlign align) {
  // A label keeps its fixed text in expression, so it can be built as a field without a picture
  // and then given its own kind.
  FormObject o = field(std::move(text), at, {}, bold, align);
  o.kind = ObjectKind::Label;
  return o;
}

// The pen keeps its default of 10, a hundredth of an inch.
FormObject FormObject::rule(report::Rect at) {
  FormObject o;
  o.kind = ObjectKind::Line;
  o.at = at;
  return o;
}

// The view points at a string literal, so it stays valid for the whole run.
std::string_view objectKindName(ObjectKind k) { return kObjectNames[static_cast<std::size_t>(k)]; }
// The match is exact, including case: "line" is found, "Line" gives nullopt, and the caller picks
// the fallback.
std::optional<ObjectKind> objectKindFromName(std::string_view name) {
  for (std::size_t i = 0; i < kObjectNames.size(); ++i) {
    if (kObjectNames[i] == name) return static_cast<ObjectKind>(i);
  }
  return std::nullopt;
}
std::string_view bandKindName(BandKind k) { return kBandNames[static_cast<std::size_t>(k)]; }
std::optional<BandKind> bandKindFromName(std::string_view name) {
  for (std::size_t i = 0; i < kBandNames.size(); ++i) {
    if (kBandNames[i] == name) return static_cast<BandKind>(i);
  }
  return std::nullopt;
}

// The pointer leads into bands, so adding or removing a band can leave it dangling.
FormBand* FormFile::band(BandKind kind) {
  for (auto& b : bands) {
    if (b.kind == kind) return &b;
  }
  return nullptr;
}
const FormBand* FormFile::band(BandKind kind) const {
  for (const auto& b : bands) {
    if (b.kind == kind) return &b;
  }
  return nullptr;
}

// The library keeps an object's keys sorted, so the order of the assignments does not set the
// order in the text. The arrays do keep theirs, and bands and objects come back in the form's
// order.
std::string FormFile::toText() const {
  json j;
  j["form"] = "crv-report-form";
  j["version"] = 1;
  j["reportType"] = reportType;
  j["reportName"] = reportName;
  j["filter"] = filter;
  j["order"] = order;
  j["copies"] = copies;
  j["paper"] = paper;
  j["landscape"] = landscape;
  j["margins"] = {marginLeft, marginTop, marginRight, marginBottom};
  // Made an array explicitly so that a form without bands writes [] and not null.
  json bs = json::array();
  for (const auto& b : bands) {
    json jb;
    jb["kind"] = std::string(bandKindName(b.kind));
    if (!b.name.empty()) jb["name"] = b.name;
    jb["height"] = b.height;
    if (!b.groupBy.empty()) jb["groupBy"] = b.groupBy;
    if (b.newPage) jb["newPage"] = true;
    json os = json::array();
    for (const auto& o : b.objects) os.push_back(objectToJson(o));
    jb["objects"] = os;
    bs.push_back(jb);
  }
  j["bands"] = bs;
  return j.dump(1);
}

std::optional<FormFile> FormFile::fromText(std::string_view text, std::string* error) {
  // One try covers the parsing and each conversion, so a single bad value anywhere refuses the
  // form and no half-filled one is returned.
  try {
    json j = json::parse(text);
    if (!j.is_object() || get<std::string>(j, "form", "") != "crv-report-form") {
      if (error) *error = "not a report form";
      return std::nullopt;
    }
    FormFile f;
    // The limits count bytes, not characters.
    f.reportType = cut(get<std::string>(j, "reportType", ""), 32);
    f.reportName = cut(get<std::string>(j, "reportName", ""), 64);
    f.filter = cut(get<std::string>(j, "filter", ""), 1024);
    f.order = cut(get<std::string>(j, "order", ""), 1024);
    f.copies = whole<int>(j, "copies", 1, 1, 99);
    // Only kept within an int: a code that stands for no known paper passes through here.
    f.paper = whole<int>(j, "paper", 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    f.landscape = get<bool>(j, "landscape", false);
    // All four margins or none: any other count leaves the defaults of 500, half an inch. A null
    // among the four also reads as 500.
    if (auto m = j.find("margins"); m != j.end() && m->is_array() && m->size() == 4) {
      f.marginLeft = extent((*m)[0], 500);
      f.marginTop = extent((*m)[1], 500);
      f.marginRight = extent((*m)[2], 500);
      f.marginBottom = extent((*m)[3], 500);
    }
    if (auto bs = j.find("bands"); bs != j.end() && bs->is_array()) {
      for (const auto& jb : *bs) {
        FormBand b;
        b.kind = bandKindFromName(get<std::string>(jb, "kind", "detail")).value_or(BandKind::Detail);
        b.name = get<std::string>(jb, "name", "");
        // A negative height becomes 0, and a missing one 250.
        b.height = whole<int32_t>(jb, "height", 250, 0, kFar);
        b.groupBy = get<std::string>(jb, "groupBy", "");
        b.newPage = get<bool>(jb, "newPage", false);
        if (auto os = jb.find("objects"); os != jb.end() && os->is_array()) {
          for (const auto& jo : *os) b.objects.push_back(objectFromJson(jo));
        }
        f.bands.push_back(std::move(b));
      }
    }
    return f;
  } catch (const std::exception&) {
    // The parser's own words quote the bytes it stopped at.
    if (error) *error = "not a report form";
    return std::nullopt;
  }
}

bool FormFile::save(const std::string& path, std::string* error) const {
  if (writeFileAtomic(mapPath(path), toText())) return true;
  if (error) *error = "the form could not be written to " + path;
  return false;
}

// Gives one reason for a file that cannot be read and leaves the other, for a text that is no
// form, to fromText.
std::optional<FormFile> FormFile::load(const std::string& path, std::string* error) {
  auto text = readPlainFile(path, kMaxFormFileBytes);
  if (!text) {
    if (error) *error = "the form could not be read";
    return std::nullopt;
  }
  return fromText(*text, error);
}

std::string formsFolder() { return ownFolder(db::dataFolder() + "/Forms"); }

NamedFileRule formFileRule(std::string_view reportType) {
  NamedFileRule rule;
  rule.folderWords = "the forms folder";
  rule.example = "Continuation.frm";
  rule.extensions = {std::string(kFormExtension), ".frb"};
  // Captures its own copy of the report type, because the rule may outlive the text the caller's
  // view points to.
  rule.ownKind = [type = std::string(reportType)](std::string_view contents) {
    const auto form = FormFile::fromText(contents);
    return form && form->reportType == type;
  };
  rule.notOwnKind = "it is not a form of this print";
  return rule;
}

std::vector<std::string> savedForms(std::string_view reportType) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  const std::string folder = formsFolder();
  if (folder.empty()) return names;
  std::error_code ec;
  // With the error_code overload a folder that cannot be opened yields no entries, and the list
  // comes back empty.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.front() == '.' || !e.is_regular_file(ec)) continue;
    const NamedFile f = nameFileIn(folder, name, formFileRule(reportType));
    // Skips a file whose name the rule would change: "Cover.txt" would become "Cover.txt.frm",
    // which is a different file.
    if (!f || f.name != name) continue;
    const auto form = FormFile::load(f.path);
    // The name does not tell which print a form belongs to, so each candidate is loaded and its
    // report type compared.
    if (form && form->reportType == reportType) names.push_back(name);
  }
  // A directory is read in no particular order. The sort goes by byte value, so "Zebra.frm" comes
  // before "apple.frm".
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<CompanyForm> companyForm(std::string_view named) {
  const NamedFile f = fileToReadIn(db::dataFolder(), named);
  if (!f) return std::nullopt;
  auto form = FormFile::load(f.path);
  if (!form) return std::nullopt;
  // Carries the path that was resolved and read, not the name as it was given.
  return CompanyForm{f.path, std::move(*form)};
}

std::string companyPicture(std::string_view named) {
  // Only a bare "~" name counts as registered: "~logo.png" is returned as it is, while
  // "~/logo.png" has a folder part and goes through the file rule.
  if (!named.empty() && named.front() == '~' && named.find_first_of("/\\") == std::string_view::npos)
    return std::string(named);
  return fileToReadIn(db::dataFolder(), named).path;
}

std::string formRefusal(std::string_view named) {
  // Trailing blanks, as in a name padded to a fixed width, are dropped so that they do not show
  // inside the sentence. A name of blanks alone becomes empty.
  std::string_view name = named;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return "ZazaDivov filename: " + std::string(name) + " does not exist.";
}

}  // namespace crv::designer
