// The one window every table look-up of the suite is: a locator, the list, Select and Close.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/abc/abc.h"
#include "platform/abc/data.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/lookups/lookups.h"
#include "platform/ui/ui.h"

namespace crv::lookup {
namespace {

using namespace crv::abc;
using namespace crv::ui;

// Cells hold the text shown: the columns are formatted here, so one row type serves every
// table and the record buffers are never written from the list's copies.
struct Row {
  std::array<Str<120>, kMaxColumns> cells;
};

std::string cellText(const Column& c) {
  std::string text;
  if (c.compute) {
    text = c.compute();
  } else if (c.field) {
    const Value v = c.field.read();
    text = c.picture.empty() ? v.toString() : FORMAT(v, c.picture);
  }
  // Numeric pictures pad to their width; the column aligns the text itself.
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
  return text;
}

// True when some row of the file falls in the range (the row buffers are left alone).
bool rangeHasRows(db::File& file, const Range& r) {
  db::View v(file);
  v.addRange(r.field, r.value);
  return v.records() > 0;
}

class LookupWindow {
 public:
  explicit LookupWindow(const Spec& shape) : spec_(shape), View(*shape.file) {
    int listWidth = 0;
    std::vector<ui::Column> cols;
    for (std::size_t i = 0; i < shape.columns.size() && i < kMaxColumns; ++i) {
      const Column& c = shape.columns[i];
      Source.cell([i](const Row& r, Cell& cell) { cell.value = Value(r.cells[i].clip()); });
      ui::Column col = Col(c.heading, c.width).resize();
      if (c.right) col.right(2);
      cols.push_back(col);
      listWidth += c.width;
    }
    listWidth = std::max(listWidth + 12, 200);
    Window& w = QuickWindow;
    w.at(0, 0, listWidth + 8, 196).resizable();
    w.prompt("?Locator:Prompt", "&Locate:").at(4, 6);
    w.entry("?Locator", LocatorText, "@s40").at(40, 4, 100, 10).readOnly().skip();
    w.list("?Browse:1").at(4, 18, listWidth, 152).imm().from(Source).columns(std::move(cols));
    w.button("?Select", "&Select").at(4, 176, 45, 14);
    w.button("?Close", "Close").at(listWidth - 41, 176, 45, 14);
  }

  Long operator()() { return ThisWindow.Run(); }

  const Spec& spec_;
  Str<40> LocatorText;
  Queue<Row> Rows;
  QueueSource<Row> Source{Rows};
  db::View View;
  IncrementalLocatorClass Locator1;
  Window QuickWindow{spec_.procedure + "$QUICKWINDOW", spec_.caption};

  struct BRW1Class : BrowseClass {
    LookupWindow& p;
    explicit BRW1Class(LookupWindow& w) : p(w) {}
    void SetQueueRecord() override {
      BrowseClass::SetQueueRecord();
      Row& r = p.Rows.buffer();
      for (std::size_t i = 0; i < p.spec_.columns.size() && i < kMaxColumns; ++i) {
        r.cells[i] = cellText(p.spec_.columns[i]);
      }
    }
  } BRW1{*this};

  struct ThisWindowClass : WindowManager {
    LookupWindow& p;
    explicit ThisWindowClass(LookupWindow& w) : p(w) {}

    Level Init() override {
      errorsInUse().SetProcedureName(p.spec_.procedure);
      Level rv = WindowManager::Init();
      if (rv != Level::Benign) return rv;
      if (Relate::get(*p.spec_.file).Open() != Level::Benign) return Level::Notify;
      opened_ = true;
      Window& w = p.QuickWindow;
      p.BRW1.Init("?Browse:1", p.Source, p.View, *this, Relate::get(*p.spec_.file));
      Open(w);
      if (p.spec_.key) {
        p.BRW1.AddSortOrder(*p.spec_.key);
      } else {
        p.BRW1.AddSortOrder(p.spec_.order);
      }
      if (p.spec_.range && rangeHasRows(*p.spec_.file, *p.spec_.range)) {
        p.BRW1.AddRange(p.spec_.range->field, p.spec_.range->value);
      }
      p.Locator1.Init("?Locator", p.LocatorText);
      p.BRW1.AddLocator(p.Locator1);
      if (!p.spec_.filter.empty()) p.BRW1.SetFilter(p.spec_.filter);
      p.BRW1.SelectControl = w.feq("?Select");
      // A look-up starts at the value the caller holds.
      p.BRW1.StartAtCurrent = true;
      return Level::Benign;
    }
    Level TakeWindowEvent() override {
      if (p.QuickWindow.event().event == EVENT::OpenWindow) SELECT("?Browse:1");
      return WindowManager::TakeWindowEvent();
    }
    Level TakeAccepted() override {
      if (ACCEPTED() == p.QuickWindow.feq("?Close")) POST(EVENT::CloseWindow);
      return WindowManager::TakeAccepted();
    }
    Level Kill() override {
      const Level rv = WindowManager::Kill();
      if (rv == Level::Benign && opened_) Relate::get(*p.spec_.file).Close();
      return rv;
    }
    bool opened_ = false;
  } ThisWindow{*this};
};

}  // namespace

Long Run(const Spec& shape) {
  FileManager& access = Access::get(*shape.file);
  const BufferCopy before = access.SaveBuffer();
  Long response = RequestCancelled;
  {
    LookupWindow window(shape);
    response = window();
  }
  // Moving through the list changes the buffer; a caller that got no choice gets its own back.
  if (response != RequestCompleted) {
    access.RestoreBuffer(before);
    response = RequestCancelled;
  }
  GLOBALRESPONSE = response;
  return response;
}

}  // namespace crv::lookup
