/*
 * Reads an .xlsx zip into XML trees, edits cells, borders, rows and columns there, and packs the
 * trees into a zip again. load() parses the parts that may change and carries the other entries
 * along as raw bytes; save() writes both groups. Cell edits go through parseCell and then
 * findCell, which finds the element or makes it in sorted position. Borders live in style lists
 * shared by the whole workbook, to which cells refer by index, so a change adds an entry and
 * leaves existing ones alone. Sheet numbers start at 1, and an edit with an unknown sheet does
 * nothing.
 */
#include "platform/components/spreadsheet/workbook.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <unistd.h>
#include <utility>

#include <pugixml.hpp>

namespace crv::spreadsheet {

namespace {

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kSheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char* kSheetContent = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

std::string xmlText(const pugi::xml_document& d) {
  std::ostringstream out;
  d.save(out, "", pugi::format_raw);
  return out.str();
}

// Written without indentation, so nodes with the same content give the same string; intern()
// compares entries this way.
std::string nodeText(const pugi::xml_node& n) {
  std::ostringstream out;
  n.print(out, "", pugi::format_raw);
  return out.str();
}

const char* edgeName(Edge e) {
  switch (e) {
    case Edge::Left: return "left";
    case Edge::Top: return "top";
    case Edge::Bottom: return "bottom";
    case Edge::Right: return "right";
  }
  return "left";
}

// The running value is passed from one piece to the next, so pieces of up to 1 GB give the same
// checksum as a single pass. Empty data gives 0.
zip_uint32_t crcOf(const std::string& data) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  // zlib takes a length of at most 4 GB a call; a part is far smaller, but the loop costs
  // nothing.
  for (std::size_t at = 0; at < data.size();) {
    const uInt n = static_cast<uInt>(std::min<std::size_t>(data.size() - at, 1u << 30));
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), n);
    at += n;
  }
  return static_cast<zip_uint32_t>(crc);
}

}  // namespace

// Column letters have no zero digit, hence the minus 1 in both steps. For 28: 27 % 26 = 1 gives
// "B", 27 / 26 = 1 is left and gives "A", so the result is "AB". Zero or less gives an empty name.
std::string columnName(int column) {
  std::string s;
  while (column > 0) {
    const int r = (column - 1) % 26;
    s.insert(s.begin(), static_cast<char>('A' + r));
    column = (column - 1) / 26;
  }
  return s;
}

// Accepts letters in either case, then digits, with "$" allowed before each: "$M$36" is column 13,
// row 36, and "AA1" is column 1 * 26 + 1 = 27. Anything else, such as "B", "36" or "B3x", gives an
// empty CellRef, whose row 0 is what callers test for.
CellRef parseCell(std::string_view ref) {
  CellRef r;
  std::size_t i = 0;
  while (i < ref.size() && ref[i] == '$') ++i;
  int col = 0;
  for (; i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])); ++i)
    col = col * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
  if (i < ref.size() && ref[i] == '$') ++i;
  int row = 0;
  const std::size_t digits = i;
  for (; i < ref.size() && std::isdigit(static_cast<unsigned char>(ref[i])); ++i) row = row * 10 + (ref[i] - '0');
  if (col == 0 || row == 0 || i != ref.size() || i == digits) return {};
  r.column = col;
  r.row = row;
  return r;
}

std::string cellName(int column, int row) { return columnName(column) + std::to_string(row); }

// ---- the parts ---------------------------------------------------------------------------

struct Workbook::Parts {
  // A sheet made in memory has an empty part and relId. save() picks names for it on the way out
  // and doesn't store them here.
  struct Sheet {
    std::string name;
    std::string part;  // "xl/worksheets/sheet1.xml"
    std::string relId;
    pugi::xml_document doc;
  };
  // Entries kept as raw bytes, among them the shared strings when the file has them.
  std::vector<std::pair<std::string, std::string>> others;  // untouched entries, in order
  pugi::xml_document contentTypes, workbook, workbookRels, styles;
  std::vector<std::unique_ptr<Sheet>> sheets;
  // Used for reading alone; new texts are stored inside their cells, so the indexes in existing
  // cells stay valid.
  std::vector<std::string> sharedStrings;
  bool hadSharedStrings = false;

  // Turns a sheet number counted from 1 into its entry, or null when out of range. The public
  // methods lean on that null to ignore a wrong number.
  Sheet* sheet(int n) { return n >= 1 && n <= static_cast<int>(sheets.size()) ? sheets[n - 1].get() : nullptr; }
  const Sheet* sheet(int n) const {
    return n >= 1 && n <= static_cast<int>(sheets.size()) ? sheets[n - 1].get() : nullptr;
  }

  static pugi::xml_node sheetData(pugi::xml_document& d) {
    pugi::xml_node ws = d.child("worksheet");
    pugi::xml_node sd = ws.child("sheetData");
    if (!sd) sd = ws.append_child("sheetData");
    return sd;
  }

  // Rows are taken to be in ascending order, so the first row with a larger number ends the search
  // and marks the place for a new one. With rows 1 and 5, asking for 3 inserts it before 5 when
  // `make` is set and answers an empty node otherwise.
  static pugi::xml_node findRow(pugi::xml_node sd, int row, bool make) {
    for (pugi::xml_node r = sd.child("row"); r; r = r.next_sibling("row")) {
      const int n = r.attribute("r").as_int();
      if (n == row) return r;
      if (n > row) {
        if (!make) return {};
        pugi::xml_node nr = sd.insert_child_before("row", r);
        nr.append_attribute("r") = row;
        return nr;
      }
    }
    if (!make) return {};
    pugi::xml_node nr = sd.append_child("row");
    nr.append_attribute("r") = row;
    return nr;
  }

  static pugi::xml_node findCell(pugi::xml_document& d, CellRef at, bool make) {
    pugi::xml_node row = findRow(sheetData(d), at.row, make);
    if (!row) return {};
    for (pugi::xml_node c = row.child("c"); c; c = c.next_sibling("c")) {
      // Columns are compared as numbers, since as text "AA" would come before "B" although it is
      // column 27 and "B" is 2.
      const CellRef cr = parseCell(c.attribute("r").value());
      if (cr.column == at.column) return c;
      if (cr.column > at.column) {
        if (!make) return {};
        pugi::xml_node nc = row.insert_child_before("c", c);
        nc.append_attribute("r") = cellName(at.column, at.row).c_str();
        return nc;
      }
    }
    if (!make) return {};
    pugi::xml_node nc = row.append_child("c");
    nc.append_attribute("r") = cellName(at.column, at.row).c_str();
    return nc;
  }

  // Removes value, formula and inline text along with the type, but leaves the "s" attribute, so
  // the cell keeps its format and borders when it is rewritten.
  static void clearValue(pugi::xml_node c) {
    while (pugi::xml_node k = c.first_child()) c.remove_child(k);
    c.remove_attribute("t");
  }

  // ---- styles

  pugi::xml_node styleList(const char* name, const char* child) {
    pugi::xml_node ss = styles.child("styleSheet");
    pugi::xml_node list = ss.child(name);
    if (!list) {
      // A list made here starts with one empty entry, so that index 0 exists: cells without a
      // format of their own refer to it.
      list = ss.append_child(name);
      list.append_attribute("count") = 0;
      list.append_child(child);
    }
    return list;
  }
  // An index outside the list gives an empty node. pugixml lets attributes and children be asked
  // of such a node and answers with defaults, which borders() depends on.
  static pugi::xml_node nth(pugi::xml_node list, const char* child, int index) {
    int i = 0;
    for (pugi::xml_node n = list.child(child); n; n = n.next_sibling(child), ++i)
      if (i == index) return n;
    return {};
  }
  // The index of an element equal to `node` in `list`, appended when there is none.
  static int intern(pugi::xml_node list, const char* child, const pugi::xml_node& node) {
    // Equality is that of the written XML, so the same attributes in another order count as a
    // different entry. If none of three entries matches, the copy gets index 3 and the count
    // becomes 4.
    const std::string wanted = nodeText(node);
    int i = 0;
    for (pugi::xml_node n = list.child(child); n; n = n.next_sibling(child), ++i)
      if (nodeText(n) == wanted) return i;
    list.append_copy(node);
    list.attribute("count").set_value(i + 1);
    return i;
  }
};

// The special members are defined here because Parts is complete only in this file. A moved-from
// workbook has no Parts left, so it may be assigned to or destroyed, but not used otherwise.
Workbook::Workbook() : p_(std::make_unique<Parts>()) {}
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

Workbook Workbook::create(const std::vector<std::string>& sheetNames) {
  Workbook wb;
  Parts& p = *wb.p_;
  // The sheets are not listed here; save() adds an entry for each sheet that has no part yet.
  p.contentTypes.load_string(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
      "</Types>");
  // This entry just points at xl/workbook.xml, which stays the same, so it can live among the raw
  // ones.
  p.others.emplace_back("_rels/.rels",
                        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                    "<Relationships xmlns=\"") +
                            kPkgRel +
                            "\"><Relationship Id=\"rId1\" "
                            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                            "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  p.workbook.load_string((std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
                          "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets/></workbook>")
                             .c_str());
  p.workbookRels.load_string((std::string("<Relationships xmlns=\"") + kPkgRel +
                              "\"><Relationship Id=\"rIdStyles\" "
                              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                              "Target=\"styles.xml\"/></Relationships>")
                                 .c_str());
  // Font 0, border 0 and format 0 are what an unformatted cell falls back to. The first two fills
  // are reserved by the format, "none" and "gray125", so both must be there.
  p.styles.load_string((std::string("<styleSheet xmlns=\"") + kMain +
                        "\"><fonts count=\"1\"><font><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
                        "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                        "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
                        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
                        "</cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                        "borderId=\"0\" xfId=\"0\"/></cellXfs></styleSheet>")
                           .c_str());
  const std::string blank = std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
                            "\"><sheetViews><sheetView workbookViewId=\"0\"><selection activeCell=\"A1\" "
                            "sqref=\"A1\"/></sheetView></sheetViews><sheetData/></worksheet>";
  for (const std::string& name : sheetNames) {
    pugi::xml_document d;
    d.load_string(blank.c_str());
    auto s = std::make_unique<Parts::Sheet>();
    s->name = name;
    // reset() makes a deep copy, so each sheet owns its tree.
    s->doc.reset(d);
    p.sheets.push_back(std::move(s));
  }
  // Parts and relationships are named when saved.
  return wb;
}

bool Workbook::load(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Nothing of this workbook is touched until the whole file has been read and accepted, so a
  // failed load leaves it as it was. Every early return while the archive is open has to close it
  // first.
  int zerr = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &zerr);
  if (!za) return fail("cannot open " + path);
  std::map<std::string, std::string> entries;
  std::vector<std::string> order;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  // A part's size is what the zip says it is: a file that claims more than any workbook holds
  // is refused before room is made for it.
  constexpr zip_uint64_t kMaxWorkbookBytes = zip_uint64_t{256} << 20;
  zip_uint64_t total = 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
    // Written as a subtraction so the sum can't overflow; total is at most the limit at this
    // point. The limit is 256 MB for all entries together: after 200 MB, an entry of 100 MB is
    // refused because only 56 MB remain.
    if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > kMaxWorkbookBytes - total) {
      zip_close(za);
      return fail(path + " is too large for a workbook");
    }
    total += st.size;
    // The entry's name lives in the archive: taken before the archive is closed.
    const std::string name = st.name ? st.name : "";
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (!f) {
      zip_close(za);
      return fail("cannot read " + name);
    }
    // The buffer has exactly the stated size, and a read that ends short of it counts as a
    // failure.
    std::string data(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t got = data.empty() ? 0 : zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
      zip_close(za);
      return fail("cannot read " + name);
    }
    // A part that is not the bytes it was written as is damaged: read on, a template would
    // lose what the damage touched without a word.
    if ((st.valid & ZIP_STAT_CRC) == 0 || crcOf(data) != st.crc) {
      zip_close(za);
      return fail(path + " is damaged (" + name + ")");
    }
    // The map sorts by name, so the order of the archive is kept apart for writing the raw entries
    // back in sequence.
    order.emplace_back(name);
    entries[name] = std::move(data);
  }
  // The archive was only read, so it is dropped without writing anything.
  zip_discard(za);

  Parts p;
  // A missing entry and one that isn't XML both answer false, so callers need one test for the
  // two.
  auto parse = [&](pugi::xml_document& d, const std::string& name) {
    auto it = entries.find(name);
    return it != entries.end() && d.load_buffer(it->second.data(), it->second.size());
  };
  // A part is understood by its root element: any other root (a damaged or foreign part)
  // would take changes into nowhere and save without them.
  if (!parse(p.contentTypes, "[Content_Types].xml") || !p.contentTypes.child("Types") ||
      !parse(p.workbook, "xl/workbook.xml") || !p.workbook.child("workbook") ||
      !parse(p.workbookRels, "xl/_rels/workbook.xml.rels") || !p.workbookRels.child("Relationships"))
    return fail(path + " is no workbook");
  // A file may come without styles. An empty root is enough, because styleList() adds the lists
  // once a border is set.
  if (entries.count("xl/styles.xml") == 0)
    p.styles.load_string((std::string("<styleSheet xmlns=\"") + kMain + "\"/>").c_str());
  else if (!parse(p.styles, "xl/styles.xml") || !p.styles.child("styleSheet"))
    return fail(path + ": its styles cannot be read");
  std::map<std::string, std::string> targets;
  for (pugi::xml_node r = p.workbookRels.child("Relationships").child("Relationship"); r;
       r = r.next_sibling("Relationship")) {
    // Brings targets into the form of the zip's entry names: "/xl/worksheets/sheet1.xml" loses its
    // slash, and "worksheets/sheet1.xml", relative to the workbook's folder, gets "xl/" in front.
    std::string t = r.attribute("Target").value();
    if (!t.empty() && t[0] == '/') t = t.substr(1);
    else t = "xl/" + t;
    targets[r.attribute("Id").value()] = t;
  }
  // Holds the parts kept as trees. It serves twice: to find sheets that collide, and to keep these
  // parts out of the raw entries, where they would be written a second time.
  std::vector<std::string> used = {"[Content_Types].xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                   "xl/styles.xml"};
  for (pugi::xml_node s = p.workbook.child("workbook").child("sheets").child("sheet"); s; s = s.next_sibling("sheet")) {
    auto sh = std::make_unique<Parts::Sheet>();
    sh->name = s.attribute("name").value();
    sh->relId = s.attribute("r:id").value();
    // An unknown relation id gives an empty name, for which parse() finds no entry, so the sheet
    // is reported as unreadable.
    sh->part = targets[sh->relId];
    // Each sheet is written back to its own part: two sheets (or a sheet and the workbook's
    // own parts) in one place would overwrite each other's changes when saved.
    if (std::find(used.begin(), used.end(), sh->part) != used.end() || sh->part == "xl/sharedStrings.xml")
      return fail(path + ": sheet " + sh->name + " shares its part with another");
    if (!parse(sh->doc, sh->part) || !sh->doc.child("worksheet"))
      return fail(path + ": sheet " + sh->name + " cannot be read");
    used.push_back(sh->part);
    p.sheets.push_back(std::move(sh));
  }
  pugi::xml_document shared;
  if (parse(shared, "xl/sharedStrings.xml")) {
    p.hadSharedStrings = true;
    for (pugi::xml_node si = shared.child("sst").child("si"); si; si = si.next_sibling("si")) {
      std::string text;
      // Text with mixed formatting is split into several "t" elements; "Grand " and "Total" are
      // joined to "Grand Total".
      for (const pugi::xpath_node& t : si.select_nodes(".//*[local-name()='t']")) text += t.node().text().get();
      // Added even when empty, because cells refer to these strings by position.
      p.sharedStrings.push_back(text);
    }
  }
  for (const std::string& name : order)
    if (std::find(used.begin(), used.end(), name) == used.end()) p.others.emplace_back(name, entries[name]);
  *p_ = std::move(p);
  return true;
}

// Builds the full list of entries first, writes them to a temporary file and renames that over the
// target. Until the rename succeeds, a file already at `path` stays as it is.
bool Workbook::save(const std::string& path, std::string* error) const {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Name the parts and relationships of sheets that have none yet, on copies so that
  // saving changes nothing of the workbook in memory.
  pugi::xml_document types, book, rels;
  types.reset(p_->contentTypes);
  book.reset(p_->workbook);
  rels.reset(p_->workbookRels);
  // The sheet list is rebuilt from p_->sheets below, so added sheets appear in it and the
  // numbering follows the tab order.
  pugi::xml_node sheetsNode = book.child("workbook").child("sheets");
  while (pugi::xml_node s = sheetsNode.first_child()) sheetsNode.remove_child(s);
  std::vector<std::pair<std::string, std::string>> out;
  int next = 1;
  // Tells whether no loaded sheet holds the name. New names can't clash with each other because
  // `next` only grows: with sheet1.xml and sheet2.xml loaded, a copy gets sheet3.xml.
  auto partFree = [&](const std::string& part) {
    for (const auto& s : p_->sheets)
      if (s->part == part) return false;
    return true;
  };
  for (std::size_t i = 0; i < p_->sheets.size(); ++i) {
    const Parts::Sheet& s = *p_->sheets[i];
    std::string part = s.part, rel = s.relId;
    if (part.empty()) {
      do part = "xl/worksheets/sheet" + std::to_string(next++) + ".xml";
      while (!partFree(part));
      // The id joins the position and the counter: the third sheet, after taking sheet3.xml, gets
      // "rIdSheet3x4". The growing counter keeps new ids apart.
      rel = "rIdSheet" + std::to_string(i + 1) + "x" + std::to_string(next);
      pugi::xml_node r = rels.child("Relationships").append_child("Relationship");
      r.append_attribute("Id") = rel.c_str();
      r.append_attribute("Type") = kSheetType;
      // Relation targets are relative to "xl/", so those three characters are cut off, while the
      // content type below wants the full name with a leading slash.
      r.append_attribute("Target") = part.substr(3).c_str();
      pugi::xml_node o = types.child("Types").append_child("Override");
      o.append_attribute("PartName") = ("/" + part).c_str();
      o.append_attribute("ContentType") = kSheetContent;
    }
    pugi::xml_node e = sheetsNode.append_child("sheet");
    e.append_attribute("name") = s.name.c_str();
    e.append_attribute("sheetId") = static_cast<unsigned>(i + 1);
    e.append_attribute("r:id") = rel.c_str();
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + xmlText(s.doc);
    out.emplace_back(part, std::move(xml));
  }
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  out.emplace_back("[Content_Types].xml", head + xmlText(types));
  out.emplace_back("xl/workbook.xml", head + xmlText(book));
  out.emplace_back("xl/_rels/workbook.xml.rels", head + xmlText(rels));
  out.emplace_back("xl/styles.xml", head + xmlText(p_->styles));
  for (const auto& o : p_->others) out.push_back(o);

  // The temporary file lies beside the target because a rename is a single step only within one
  // file system. The process id keeps two programs saving to the same path from sharing it.
  const std::string temp = path + ".part" + std::to_string(::getpid());
  std::remove(temp.c_str());
  int zerr = 0;
  zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
  if (!za) return fail("cannot write " + path);
  for (const auto& [name, data] : out) {
    // With 0 as the last argument libzip neither copies nor frees the bytes and reads them at
    // zip_close, so `out` must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
    if (!src || zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      // Once added, a source belongs to the archive; it is freed here only because the add failed.
      if (src) zip_source_free(src);
      zip_discard(za);
      std::remove(temp.c_str());
      return fail("cannot write " + path);
    }
  }
  // The data is actually written at this point, so a full disk shows up here. After a failure the
  // archive is still open and has to be discarded.
  if (zip_close(za) != 0) {
    zip_discard(za);
    std::remove(temp.c_str());
    return fail("cannot write " + path);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return fail("cannot write " + path);
  }
  return true;
}

int Workbook::sheetCount() const { return static_cast<int>(p_->sheets.size()); }

std::string Workbook::sheetName(int sheet) const {
  const Parts::Sheet* s = p_->sheet(sheet);
  return s ? s->name : std::string();
}

int Workbook::addSheetCopy(int from, const std::string& name) { return addSheetFrom(*this, from, name); }

int Workbook::addSheetFrom(const Workbook& other, int from, const std::string& name) {
  const Parts::Sheet* s = other.p_->sheet(from);
  if (!s) return 0;
  // Part and relation id stay empty, so save() gives the copy a part of its own instead of the
  // source's.
  auto copy = std::make_unique<Parts::Sheet>();
  copy->name = name;
  // The tree is copied deeply, but format and shared string indexes are taken over as plain
  // numbers. They mean the same here when both workbooks were loaded from the same file, since
  // style entries are added at the end and existing ones keep their place.
  copy->doc.reset(s->doc);
  // A copy is not the selected tab.
  for (pugi::xml_node v = copy->doc.child("worksheet").child("sheetViews").child("sheetView"); v;
       v = v.next_sibling("sheetView"))
    v.remove_attribute("tabSelected");
  p_->sheets.push_back(std::move(copy));
  return sheetCount();
}

void Workbook::setText(int sheet, std::string_view ref, std::string_view text) {
  Parts::Sheet* s = p_->sheet(sheet);
  const CellRef at = parseCell(ref);
  if (!s || at.row == 0) return;
  pugi::xml_node c = Parts::findCell(s->doc, at, true);
  Parts::clearValue(c);
  // The text sits in the cell itself and is marked as text, so "=SUM(A1:A2)" is shown as written
  // and not calculated.
  c.append_attribute("t") = "inlineStr";
  pugi::xml_node t = c.append_child("is").append_child("t");
  const std::string value(text);
  // Without this mark, programs may drop spaces at the ends, and an indented "    Contract Total"
  // would lose its indent.
  if (!value.empty() && (value.front() == ' ' || value.back() == ' '))
    t.append_attribute("xml:space") = "preserve";
  t.text().set(value.c_str());
}

// The digits are stored as given and don't pass through a double, so "1250.50" keeps its last
// zero. The text must already be in the file's form, with a point for decimals. A cell without a
// type attribute is read as a number.
void Workbook::setNumber(int sheet, std::string_view ref, std::string_view number) {
  Parts::Sheet* s = p_->sheet(sheet);
  const CellRef at = parseCell(ref);
  if (!s || at.row == 0) return;
  pugi::xml_node c = Parts::findCell(s->doc, at, true);
  Parts::clearValue(c);
  c.append_child("v").text().set(std::string(number).c_str());
}

void Workbook::clearCell(int sheet, std::string_view ref) {
  Parts::Sheet* s = p_->sheet(sheet);
  const CellRef at = parseCell(ref);
  if (!s || at.row == 0) return;
  // Looks the cell up without making it, so clearing an absent cell adds nothing.
  if (pugi::xml_node c = Parts::findCell(s->doc, at, false)) Parts::clearValue(c);
}

// Follows the cell's format index to its format and on to that format's border, changes copies of
// both, and stores the copies through intern(). In a workbook from create(), a thin top edge on
// C12 adds border 1 and format 1; a medium right edge after it adds border 2 and format 2. Other
// cells with the old format are unaffected.
void Workbook::setBorder(int sheet, std::string_view ref, Edge edge, std::string_view style) {
  Parts::Sheet* s = p_->sheet(sheet);
  const CellRef at = parseCell(ref);
  if (!s || at.row == 0) return;
  pugi::xml_node c = Parts::findCell(s->doc, at, true);
  const int xfIndex = c.attribute("s").as_int(0);
  pugi::xml_node xfs = p_->styleList("cellXfs", "xf");
  pugi::xml_node borders = p_->styleList("borders", "border");
  pugi::xml_node xf = Parts::nth(xfs, "xf", xfIndex);
  // Nodes need a document to live in; the scratch ones hold the copies, so that editing them
  // doesn't reach cells sharing the originals.
  pugi::xml_document scratch;
  pugi::xml_node newXf = xf ? scratch.append_copy(xf) : scratch.append_child("xf");
  pugi::xml_node border = Parts::nth(borders, "border", newXf.attribute("borderId").as_int(0));
  pugi::xml_document scratchB;
  pugi::xml_node nb = border ? scratchB.append_copy(border) : scratchB.append_child("border");
  // Edges in the order the format requires.
  for (const char* e : {"left", "right", "top", "bottom", "diagonal"})
    if (!nb.child(e)) nb.append_child(e);
  // The old line and its colour go first. With an empty style the bare element remains, which
  // means no line on that edge.
  pugi::xml_node en = nb.child(edgeName(edge));
  while (pugi::xml_node k = en.first_child()) en.remove_child(k);
  en.remove_attribute("style");
  if (!style.empty()) {
    en.append_attribute("style") = std::string(style).c_str();
    en.append_child("color").append_attribute("auto") = 1;
  }
  // Keep the format's edge order whatever the read border had.
  pugi::xml_document ordered;
  pugi::xml_node ob = ordered.append_child("border");
  for (pugi::xml_attribute a : nb.attributes()) ob.append_attribute(a.name()) = a.value();
  for (const char* e : {"left", "right", "top", "bottom", "diagonal"}) ob.append_copy(nb.child(e));
  // The border has to be stored before the format, because the format is compared and stored with
  // the border's final index in it.
  const int borderId = Parts::intern(borders, "border", ob);
  if (newXf.attribute("borderId")) newXf.attribute("borderId").set_value(borderId);
  else newXf.append_attribute("borderId") = borderId;
  // Fills in what a format made from nothing lacks; a copied format keeps its own values.
  for (const char* a : {"numFmtId", "fontId", "fillId"})
    if (!newXf.attribute(a)) newXf.append_attribute(a) = 0;
  if (!newXf.attribute("applyBorder")) newXf.append_attribute("applyBorder") = 1;
  const int newIndex = Parts::intern(xfs, "xf", newXf);
  if (c.attribute("s")) c.attribute("s").set_value(newIndex);
  else c.append_attribute("s") = newIndex;
}

void Workbook::setColumnWidth(int sheet, int column, double width) {
  Parts::Sheet* s = p_->sheet(sheet);
  if (!s || column < 1) return;
  pugi::xml_node ws = s->doc.child("worksheet");
  pugi::xml_node cols = ws.child("cols");
  // The format wants "cols" ahead of "sheetData", so it is not simply appended.
  if (!cols) cols = ws.insert_child_before("cols", ws.child("sheetData"));
  for (pugi::xml_node c = cols.child("col"); c; c = c.next_sibling("col"))
    if (c.attribute("min").as_int() == column && c.attribute("max").as_int() == column) {
      c.attribute("width").set_value(width);
      return;
    }
  pugi::xml_node c = cols.append_child("col");
  c.append_attribute("min") = column;
  c.append_attribute("max") = column;
  c.append_attribute("width") = width;
  c.append_attribute("customWidth") = 1;
}

std::optional<CellValue> Workbook::cell(int sheet, std::string_view ref) const {
  const Parts::Sheet* s = p_->sheet(sheet);
  const CellRef at = parseCell(ref);
  if (!s || at.row == 0) return std::nullopt;
  // The cast is needed because findCell is shared with the writers; with `make` false it adds no
  // row or cell.
  pugi::xml_node c = Parts::findCell(const_cast<pugi::xml_document&>(s->doc), at, false);
  if (!c) return std::nullopt;
  const std::string t = c.attribute("t").value();
  CellValue v;
  if (t == "inlineStr") {
    v.text = true;
    for (const pugi::xpath_node& x : c.select_nodes(".//*[local-name()='t']")) v.value += x.node().text().get();
    return v;
  }
  // A cell that carries just a format has no value and is answered like an absent one.
  if (!c.child("v")) return std::nullopt;
  if (t == "s") {
    const std::size_t i = c.child("v").text().as_uint();
    v.text = true;
    // An index past the end of the list gives an empty text, not an error.
    v.value = i < p_->sharedStrings.size() ? p_->sharedStrings[i] : std::string();
    return v;
  }
  // "str" marks the text result of a formula. Other types, such as booleans, come back as raw
  // values with `text` false.
  v.text = t == "str";
  v.value = c.child("v").text().get();
  return v;
}

CellBorders Workbook::borders(int sheet, std::string_view ref) const {
  CellBorders b;
  const Parts::Sheet* s = p_->sheet(sheet);
  const CellRef at = parseCell(ref);
  if (!s || at.row == 0) return b;
  pugi::xml_node c = Parts::findCell(const_cast<pugi::xml_document&>(s->doc), at, false);
  if (!c) return b;
  pugi::xml_node ss = p_->styles.child("styleSheet");
  // A cell without an index uses format 0. Should the format, the border or an edge be missing,
  // the lookups below run on empty nodes and yield empty strings.
  pugi::xml_node xf = Parts::nth(ss.child("cellXfs"), "xf", c.attribute("s").as_int(0));
  pugi::xml_node border = Parts::nth(ss.child("borders"), "border", xf.attribute("borderId").as_int(0));
  b.left = border.child("left").attribute("style").value();
  b.top = border.child("top").attribute("style").value();
  b.bottom = border.child("bottom").attribute("style").value();
  b.right = border.child("right").attribute("style").value();
  return b;
}

// Counts rows holding at least one cell with content, not the number of the last row: with only
// rows 1 and 36 filled it answers 2. Cells that have nothing but a border don't count.
int Workbook::usedRows(int sheet) const {
  const Parts::Sheet* s = p_->sheet(sheet);
  if (!s) return 0;
  int n = 0;
  for (pugi::xml_node r = s->doc.child("worksheet").child("sheetData").child("row"); r; r = r.next_sibling("row"))
    for (pugi::xml_node c = r.child("c"); c; c = c.next_sibling("c"))
      if (c.first_child()) {
        ++n;
        break;
      }
  return n;
}

void Workbook::deleteRows(int sheet, int first, int last) {
  Parts::Sheet* s = p_->sheet(sheet);
  if (!s || first < 1 || last < first) return;
  const int count = last - first + 1;
  pugi::xml_node sd = Parts::sheetData(s->doc);
  for (pugi::xml_node r = sd.child("row"); r;) {
    // Taken before the row may be removed, as a removed node can't be asked for its neighbour.
    pugi::xml_node next = r.next_sibling("row");
    const int n = r.attribute("r").as_int();
    if (n >= first && n <= last) {
      sd.remove_child(r);
    } else if (n > last) {
      // Rows below close the gap, and the address in each of their cells must follow the row's
      // number. Deleting 3 to 5 removes three rows, so row 7 becomes 4 and its "B7" becomes "B4".
      r.attribute("r").set_value(n - count);
      for (pugi::xml_node c = r.child("c"); c; c = c.next_sibling("c")) {
        const CellRef at = parseCell(c.attribute("r").value());
        c.attribute("r").set_value(cellName(at.column, n - count).c_str());
      }
    }
    r = next;
  }
}

void Workbook::deleteColumns(int sheet, int first, int last) {
  Parts::Sheet* s = p_->sheet(sheet);
  if (!s || first < 1 || last < first) return;
  const int count = last - first + 1;
  pugi::xml_node sd = Parts::sheetData(s->doc);
  for (pugi::xml_node r = sd.child("row"); r; r = r.next_sibling("row")) {
    for (pugi::xml_node c = r.child("c"); c;) {
      pugi::xml_node next = c.next_sibling("c");
      const CellRef at = parseCell(c.attribute("r").value());
      // Cells to the right move left by the number of deleted columns: without B to D, "F7"
      // becomes "C7", as 6 - 3 = 3. The row elements stay, even when emptied.
      if (at.column >= first && at.column <= last) r.remove_child(c);
      else if (at.column > last) c.attribute("r").set_value(cellName(at.column - count, at.row).c_str());
      c = next;
    }
  }
}

void Workbook::select(int sheet, std::string_view ref) {
  Parts::Sheet* s = p_->sheet(sheet);
  if (!s) return;
  pugi::xml_node bv = p_->workbook.child("workbook").child("bookViews");
  if (!bv) bv = p_->workbook.child("workbook").prepend_child("bookViews");
  pugi::xml_node wv = bv.child("workbookView");
  if (!wv) wv = bv.append_child("workbookView");
  if (!wv.attribute("activeTab")) wv.append_attribute("activeTab");
  // The file counts tabs from 0, the callers count sheets from 1.
  wv.attribute("activeTab").set_value(sheet - 1);
  // Goes through all sheets, not just the chosen one: if several kept "tabSelected", they would
  // open as a group, and typing in one would change the others.
  for (int i = 1; i <= sheetCount(); ++i) {
    pugi::xml_node ws = p_->sheet(i)->doc.child("worksheet");
    // A missing "sheetViews" has to stand before the format, column and data elements, so it goes
    // in front of the first of these that the sheet has.
    pugi::xml_node views = ws.child("sheetViews");
    if (!views) views = ws.insert_child_before("sheetViews", ws.child("sheetFormatPr") ? ws.child("sheetFormatPr")
                                                                                      : ws.child("cols") ? ws.child("cols")
                                                                                                         : ws.child("sheetData"));
    pugi::xml_node v = views.child("sheetView");
    if (!v) {
      v = views.append_child("sheetView");
      v.append_attribute("workbookViewId") = 0;
    }
    v.remove_attribute("tabSelected");
    // Other sheets lose the mark but keep their own active cell.
    if (i != sheet) continue;
    v.prepend_attribute("tabSelected") = 1;
    pugi::xml_node sel = v.child("selection");
    if (!sel) sel = v.append_child("selection");
    const std::string cell(ref);
    // The active cell and the selected range are set to the same cell, so the two agree.
    for (const char* a : {"activeCell", "sqref"}) {
      if (!sel.attribute(a)) sel.append_attribute(a);
      sel.attribute(a).set_value(cell.c_str());
    }
  }
}

// A workbook that names no active tab counts as showing sheet 1.
int Workbook::activeSheet() const {
  return p_->workbook.child("workbook").child("bookViews").child("workbookView").attribute("activeTab").as_int(0) + 1;
}

std::string Workbook::activeCell(int sheet) const {
  const Parts::Sheet* s = p_->sheet(sheet);
  if (!s) return {};
  // Each missing step in this chain gives an empty node, so a sheet without a view or selection
  // answers an empty string.
  return s->doc.child("worksheet").child("sheetViews").child("sheetView").child("selection").attribute("activeCell").value();
}

}  // namespace crv::spreadsheet
