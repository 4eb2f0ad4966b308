#pragma once
// A field that names a row of another list (a customer, a batch) with its "..." button: a value
// not found opens the list for a choice (leaving it without one puts the focus back on the
// field); the button opens the list at once. For forms that find and pick through their own
// functions rather than a procedure of the window's Run (see LookupField for those).
//
//   pickField(*this, {"?Batch", "?LookupBatch", [this] { return p.findBatch(); },
//                     [this] { return p.pickBatch(); }, [this] { return p.Batch == 0; }});
#include <functional>
#include <string>

#include "frame/procedurewindow.h"
#include "platform/ui/ui.h"

namespace crv::ar {

struct PickField {
  std::string control;               // the field
  std::string button;                // its "..." button
  std::function<bool()> find;        // the field names a row (its description shown)
  std::function<bool()> pick;        // the list, opened on the field's value: true when a row was chosen
  std::function<bool()> skip = {};   // a value left as it is without a look-up (a blank one)
};

inline void pickField(ProcedureWindow& w, PickField f) {
  w.onAccepted(f.control, [&w, f] {
    if (w.AcceptingAll() || (f.skip && f.skip())) return abc::Level::Benign;
    if (!f.find()) {
      if (!f.pick()) {
        ui::SELECT(f.control);
        return abc::Level::Notify;
      }
      f.find();
    }
    ui::DISPLAY();
    return abc::Level::Benign;
  });
  w.onAccepted(f.button, [&w, f] {
    w.Update();
    if (f.pick()) f.find();
    ui::DISPLAY();
  });
}

}  // namespace crv::ar
