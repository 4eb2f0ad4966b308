#include "frame/browselist.h"

#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "platform/abc/browse.h"
#include "platform/db/dictionary.h"
#include "platform/ui/constants.h"

namespace crv::ar {

namespace detail {

void describeField(const void* address, std::string& name, std::string& picture) {
  name.clear();
  picture.clear();
  const auto* at = static_cast<const char*>(address);
  for (const db::TableDef* t : db::allTables()) {
    if (!t->threadBuffer) continue;
    const auto* base = static_cast<const char*>(t->threadBuffer());
    if (at < base || at >= base + t->recordSize) continue;
    const auto off = static_cast<std::size_t>(at - base);
    for (const db::FieldDef& f : t->fields) {
      if (off < f.offset || off >= f.offset + f.elementSize * static_cast<std::size_t>(f.dim)) continue;
      name = f.label;
      if (f.dim > 1) {
        name += '[';
        name += std::to_string((off - f.offset) / f.elementSize + 1);
        name += ']';
      }
      picture = f.defaultPicture();
      return;
    }
    return;
  }
}

ListColumn fieldColumn(BoundRef field, std::string header, int width) {
  ListColumn c;
  c.format = ui::Col(std::move(header), width);
  c.field = field;
  describeField(field.address(), c.format.field, c.format.picture);
  return c;
}

}  // namespace detail

ListColumn Computed(std::string header, int width, std::function<Value()> compute) {
  ListColumn c;
  c.format = ui::Col(std::move(header), width);
  c.compute = std::move(compute);
  return c;
}

BrowseList::BrowseList(std::string list, std::initializer_list<ListColumn> columns)
    : list_(std::move(list)), columns_(columns) {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    source_.cell([i](const ListRow& r, ui::Cell& c) {
      if (i < r.values.size()) c.value = r.values[i];
      if (i < r.colors.size()) c.colors = r.colors[i];
      if (i < r.icons.size()) c.icon = r.icons[i];
      if (i < r.styles.size()) c.style = r.styles[i];
    });
  }
  sizeBuffer();
}

void BrowseList::sizeBuffer() {
  ListRow& b = queue_.buffer();
  b.values.resize(columns_.size() + carried_.size());
  b.colors.resize(columns_.size());
  b.icons.resize(columns_.size());
  b.styles.resize(columns_.size());
}

std::vector<ui::Column> BrowseList::formats() const {
  std::vector<ui::Column> out;
  out.reserve(columns_.size());
  for (const ListColumn& c : columns_) out.push_back(c.format);
  return out;
}

void BrowseList::bind(abc::BrowseClass& browse) {
  browse.AddCells([this](void* row) { load(*static_cast<ListRow*>(row)); },
                  [this](const void* row) { store(*static_cast<const ListRow*>(row)); });
  std::vector<db::FieldName> shown;
  const auto add = [&shown](const BoundRef& f) { shown.push_back(db::FieldName::at(f.address())); };
  for (const ListColumn& c : columns_) {
    // A computation that does not say what it reads may read any field.
    if ((c.compute || c.iconOf || c.styleOf) && !c.readsNamed) return;
    if (c.field) add(c.field);
    for (const BoundRef& f : c.readFields) add(f);
  }
  for (const BoundRef& f : carried_) add(f);
  for (const BoundRef& f : alsoRead_) add(f);
  browse.ReadListedFields(std::move(shown));
}

namespace {
// A value read straight into its place in a row: no value in between to move from and then
// destroy, as every cell of every row of every page comes here.
template <class Read>
void readInto(Value& slot, const Read& read) {
  std::destroy_at(&slot);
  try {
    ::new (static_cast<void*>(&slot)) Value(read());
  } catch (...) {
    ::new (static_cast<void*>(&slot)) Value();
    throw;
  }
}
}  // namespace

void BrowseList::load(ListRow& row) const {
  // Every row of every page comes here: assign() over a row of the same size resets its
  // storage in place.
  const std::size_t n = columns_.size();
  row.values.resize(n + carried_.size());
  row.colors.assign(n, ui::CellColors{});
  if (row.icons.size() != n) row.icons.resize(n);
  for (std::string& icon : row.icons) icon.clear();  // keeps the storage
  row.styles.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const ListColumn& c = columns_[i];
    if (c.field) {
      readInto(row.values[i], [&c] { return c.field.read(); });
    } else if (c.compute) {
      readInto(row.values[i], c.compute);
    }
    if (c.iconOf) row.icons[i] = c.iconOf();
    if (c.styleOf) row.styles[i] = c.styleOf();
  }
  for (std::size_t j = 0; j < carried_.size(); ++j) readInto(row.values[n + j], [&f = carried_[j]] { return f.read(); });
}

void BrowseList::store(const ListRow& row) const {
  // A value that no longer fits its field (a wider column of a view) is left as it is. A text
  // read from its fixed-length field (the width says so) goes back as its characters: the
  // blanks the width implies would only be padded on to be clipped again, for every text of
  // the highlighted row at every page.
  const auto put = [](const BoundRef& f, const Value& v) {
    try {
      if (v.isText() && v.width() != 0 && f.kind() == Value::Kind::Text) {
        f.write(Value::borrow(v.text()));
      } else {
        f.write(v);
      }
    } catch (const std::exception&) {
    }
  };
  for (std::size_t i = 0; i < columns_.size() && i < row.values.size(); ++i) {
    if (columns_[i].field) put(columns_[i].field, row.values[i]);
  }
  for (std::size_t j = 0; j < carried_.size() && columns_.size() + j < row.values.size(); ++j) {
    put(carried_[j], row.values[columns_.size() + j]);
  }
}

const Value& BrowseList::value(const ListRow& row, int column) const {
  static const Value none;
  const auto i = static_cast<std::size_t>(column - 1);
  return column >= 1 && i < row.values.size() ? row.values[i] : none;
}

const Value& BrowseList::valueAt(const ListRow& row, const void* address) const {
  static const Value none;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].field.address() == address && i < row.values.size()) return row.values[i];
  }
  for (std::size_t j = 0; j < carried_.size(); ++j) {
    const std::size_t i = columns_.size() + j;
    if (carried_[j].address() == address && i < row.values.size()) return row.values[i];
  }
  return none;
}

void BrowseList::stripe() {
  bool even = false;
  for (ListRow& r : queue_) {
    const ui::Color bg = even ? ui::COLOR::BtnFace : ui::COLOR::None;
    for (ui::CellColors& c : r.colors) c.bg = bg;
    even = !even;
  }
}

}  // namespace crv::ar
