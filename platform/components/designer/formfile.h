#pragma once
// The designer's form file: what a user-designed print looks like and which rows it takes.
// A form is bands of objects; an object shows a fixed text, a box, a line, a picture, or the
// value of an expression over the names the print offers (its catalogue: "ARIP:InvoiceNo",
// "CompanyName" …), formatted with a picture. The form also holds the print's report type
// (which print it belongs to), its name, a filter and a sort order, and its copies.
//
// Stored as JSON text (UTF-8). Positions and sizes are thousandths of an inch; an object's
// position is from its band's top-left corner.
//
// Bands print in this order: the title once before the first row; the page header at the
// top of each page; for each row, the group headers whose group value changed (outer groups
// first), then the details; the group footers when a group ends (inner first) and at the
// end; the summary after the last row; the page footer at the foot of each page. Every band
// prints: several of a kind print in the form's order, page headers (and page footers) stacked
// one under the other.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/pagefile.h"
#include "platform/runtime/files.h"

namespace crv::designer {

enum class ObjectKind : std::uint8_t { Field, Text, Label, Box, Line, Image };
enum class BandKind : std::uint8_t { Title, PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

std::string_view objectKindName(ObjectKind k);  // "field", "text", "label", "box", "line", "image"
std::optional<ObjectKind> objectKindFromName(std::string_view name);
std::string_view bandKindName(BandKind k);      // "title", "pageheader", "groupheader", …
std::optional<BandKind> bandKindFromName(std::string_view name);

struct FormObject {
  ObjectKind kind = ObjectKind::Field;
  std::string name;        // unique in the form when given
  report::Rect at{};       // a line runs from (x, y) to (x + w, y + h)
  // Field and Text: the expression shown (a catalogue name is the simplest); Label: the
  // text; Image: the picture's file.
  std::string expression;
  std::string picture;     // Field: "@n-14.2", "@d1", "@s30"; empty: the value's plain text
  report::Font font{};
  report::HAlign align = report::HAlign::Left;
  int32_t penWidth = 10;   // Box and Line
  bool operator==(const FormObject&) const = default;

  // The objects a form written in code is made of: a field showing `expression` through its
  // picture, a label of fixed `text`, a rule over `at` (from its corner to the opposite one).
  static FormObject field(std::string expression, report::Rect at, std::string picture = {}, bool bold = false,
                          report::HAlign align = report::HAlign::Left);
  static FormObject label(std::string text, report::Rect at, bool bold = false,
                          report::HAlign align = report::HAlign::Left);
  static FormObject rule(report::Rect at);
};

struct FormBand {
  BandKind kind = BandKind::Detail;
  std::string name;
  int32_t height = 250;
  std::string groupBy;     // GroupHeader/GroupFooter: the expression whose change starts a group
  bool newPage = false;    // starts a new page (unless the page is still empty)
  std::vector<FormObject> objects;
  bool operator==(const FormBand&) const = default;
};

struct FormFile {
  std::string reportType;  // the print it belongs to ("PrintARInvFM"), up to 32 characters
  std::string reportName;  // up to 64 characters
  std::string filter;      // an expression selecting rows; "=" first: evaluated to the filter
  std::string order;       // sort expressions, comma-separated; "-" before one: descending
  int copies = 1;
  int paper = 1;           // paper code (1 letter, 9 A4)
  bool landscape = false;
  int32_t marginLeft = 500, marginTop = 500, marginRight = 500, marginBottom = 500;
  std::vector<FormBand> bands;
  bool operator==(const FormFile&) const = default;

  // The first band of a kind (nullptr when none).
  FormBand* band(BandKind kind);
  const FormBand* band(BandKind kind) const;

  std::string toText() const;
  // nullopt, with a reason, for a text that is no form. The reason never quotes the text: a
  // form may be named by a user, and the file named may be anything.
  static std::optional<FormFile> fromText(std::string_view text, std::string* error = nullptr);
  // Writes atomically (a temporary beside it, then renamed).
  bool save(const std::string& path, std::string* error = nullptr) const;
  // Reads at most kMaxFormFileBytes of a plain file (never a device or a pipe).
  static std::optional<FormFile> load(const std::string& path, std::string* error = nullptr);
};

inline constexpr std::size_t kMaxFormFileBytes = 8u << 20;

// ---- the company's forms ----
// Designed forms live in the company's forms folder, <data folder>/Forms, each under a name
// ending in ".frm" (or ".frb", as the shipped report forms are named): the designer saves
// nowhere else, whatever name is typed, so a form never replaces the company's database, its
// settings or any other file of the company.
inline constexpr std::string_view kFormExtension = ".frm";
// The folder, made owner-only when missing; empty when it cannot be made.
std::string formsFolder();
// The rule of a form's name in that folder (platform/runtime/files.h): ".frm" added when the
// name ends in neither, no folder part, and a file already there replaced only when it is a form of
// `reportType`.
NamedFileRule formFileRule(std::string_view reportType);
// The names of the saved forms of `reportType` in the forms folder, in name order.
std::vector<std::string> savedForms(std::string_view reportType);

// ---- a form named to be printed ----
// Every print through a designed form takes its file through here, whether a user typed the
// name (the draw form's cover sheet) or a record keeps it (the job's cover, the company's
// settings): the name is a file of the company folder (the data folder) -- "Forms\Cover.frm",
// any other name from the company folder, or the company folder's own full path to one --
// and a report form. Anything else (a full path elsewhere, "..", a link that leads out, another
// company's folder, a device, a folder, a missing file, a file that is no form) is the same
// nullopt, and the caller shows formRefusal: what a name answers never tells what lies on the
// server, nor a byte of it.
struct CompanyForm {
  std::string path;  // the file read
  FormFile form;
};
std::optional<CompanyForm> companyForm(std::string_view named);
// A picture a form names (its image object's file), by the same rule: its path, or empty when
// it is refused (the picture is left out). A registered picture ("~logo.png") stands as it is.
std::string companyPicture(std::string_view named);
// The one refusal of a form name: "ZazaDivov filename: " + the name as given + " does not exist."
std::string formRefusal(std::string_view named);

}  // namespace crv::designer
