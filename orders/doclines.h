#pragma once
// The "Detail" list of the order and quote forms: every row of the document in sequence
// order, its move buttons, delete, and the fill that yields subtotal and taxable amount. The
// form lays the list out with `layout` and routes its buttons to the methods here; adding
// and changing rows open the line and bundle forms, which the form itself names.
#include <string>

#include "frame/queuelist.h"
#include "orders/orderdata.h"
#include "platform/db/rows.h"
#include "platform/ui/ui.h"

namespace crv::ar {

template <class Side>
class DocLines {
 public:
  Queue<DocRow> Rows;
  QueueList<DocRow> List{Rows,
                         {
                             Column(&DocRow::Marker, "", 8),
                             Column(&DocRow::Description, "Description", 150).resize(),
                             Column(&DocRow::Quantity, "Quantity", 50).right().pic("@n-19.2b"),
                             Column(&DocRow::UnitPrice, "Unit Price", 55).right().pic("@n-19.2b"),
                             Column(&DocRow::Amount, "Amount", 55).right().pic("@n-19.2b"),
                         }};
  DocTotals Totals;
  ui::Window* W = nullptr;

  void layout(ui::Window& w, int x, int y, int width, int height) {
    W = &w;
    List.shade(&DocRow::Shade);
    w.list("?Browse:1").at(x, y, width, height).from(List.source()).columns(List.formats());
    const int by = y + height + 2;
    w.button("?Insert", "&Insert").at(x, by, 40, 12);
    w.button("?Change", "&Change").at(x + 42, by, 40, 12);
    w.button("?Delete", "&Delete").at(x + 84, by, 40, 12);
    // Buttons too narrow for words show their arrows and say what they do in their tips.
    w.button("?MoveUp", "").at(x + 130, by, 12, 12).icon("VSMOVEUP.ICO").tip("Move record up one");
    w.button("?MoveTop", "").at(x + 144, by, 12, 12).icon("VSMOVEBG.ICO").tip("Move record to top");
    w.button("?MoveDown", "").at(x + 158, by, 12, 12).icon("VSMOVEDN.ICO").tip("Move record down one");
    w.button("?MoveBottom", "").at(x + 172, by, 12, 12).icon("VSMOVEND.ICO").tip("Move record to bottom");
  }

  // Rebuilds the rows; `select` highlights the row of that line (or bundle header).
  void fill(Long doc, Long selectLine = 0, Long selectBundle = 0) {
    Totals = fillDocRows<Side>(Rows, doc);
    int pick = 0;
    for (int i = 1; i <= Rows.RECORDS(); ++i) {
      const DocRow& r = Rows.entry(i);
      if ((selectLine != 0 && r.LineID == selectLine && r.Kind != 1) ||
          (selectBundle != 0 && r.Kind == 1 && r.BundleID == selectBundle))
        pick = i;
    }
    ui::DISPLAY("?Browse:1");
    if (pick) (*W)["?Browse:1"][ui::PROP::Selected] = pick;
  }

  // The highlighted row; null when the list is empty.
  const DocRow* current() {
    const int i = (*W)["?Browse:1"].prop(ui::PROP::Selected).toInt();
    if (i < 1 || i > Rows.RECORDS()) return nullptr;
    return &Rows.entry(i);
  }

  void move(Long doc, Move how) {
    const DocRow* r = current();
    if (r == nullptr) return;
    const DocRow row = *r;
    std::string error;
    if (!moveItem<Side>(doc, row, how, error)) ui::MESSAGE(error);
    fill(doc, row.Kind == 1 ? 0 : row.LineID, row.Kind == 1 ? row.BundleID : 0);
  }

  // The delete button: components only through their bundle.
  void remove(Long doc) {
    const DocRow* r = current();
    if (r == nullptr) return;
    const DocRow row = *r;
    if (row.Kind == 2) {
      ui::MESSAGE("You cannot delete an individual component from this screen.  |Please edit the Bundle Header "
              "record if you wish to delete |a component.",
              "Cannot Delete", ui::ICON::Information);
      return;
    }
    if (ui::MESSAGE("Are you sure you want to delete the highlighted record?", "Confirm Delete", ui::ICON::Question,
                "&Yes|&No") != 1)
      return;
    std::string error;
    if (!deleteItem<Side>(row, error)) ui::MESSAGE(error);
    fill(doc);
  }

  // A click in the marker column of a bundle header opens or closes the bundle.
  bool toggle(Long doc) {
    const DocRow* r = current();
    if (r == nullptr || r->Kind != 1) return false;
    const Long b = r->BundleID;
    const db::Read rd = db::update(&Side::Bundle::KEYASSEMBLYID, [b](typename Side::Bundle& k) { k.AssemblyID = b; },
                                   [](typename Side::Bundle& x) {
                                     x.ShowComponents = x.ShowComponents == 1 ? 0 : 1;
                                     return true;
                                   });
    if (rd.failed()) ui::MESSAGE(rd.error + " Saving " + Side::bundleTable());
    fill(doc, 0, b);
    return true;
  }
};

}  // namespace crv::ar
