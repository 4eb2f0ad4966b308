#pragma once
// What a form would lose: Escape presses a form's Cancel as the mouse does, and most forms'
// Cancel drops what was typed without a word; so where the form holds changes, Escape first
// asks whether to drop them ("&No" keeps the form as it is). The mouse's Cancel is left as the
// form has it.
//
// A form holds changes when its update file's record, or a record named here, differs from
// what the form showed as its window opened (or after a save that kept it open). A form whose
// work lives elsewhere too (lines written as they are entered, marks in a list) names a test
// of it; a form whose own Cancel asks before dropping anything says when, so Escape leaves the
// question to it rather than ask twice.
//
//   abc::WatchRecord(*this, Relate::get(ARRCPTB));            // a form with a save of its own
//   abc::WatchChanges(*this, [this] { return p.linesChanged(); });
//   abc::CancelAsksWhen(*this, [this] { return p.hasLines(); });
#include <functional>

namespace crv::abc {

class UpdateTarget;
class WindowManager;

// A record the form edits and saves by itself, watched as the update file's is.
void WatchRecord(WindowManager& form, UpdateTarget& record);
// Work of the form kept outside its records: `changed` answers whether it differs from what
// the form showed.
void WatchChanges(WindowManager& form, std::function<bool()> changed);
// The form's Cancel asks by itself whenever `asks` answers true.
void CancelAsksWhen(WindowManager& form, std::function<bool()> asks);
// What the watched records hold now is what the form shows as unchanged (a form that starts
// its next record by itself says so).
void TakeShown(WindowManager& form);
// The form holds changes of the user's that its Cancel would drop.
bool HoldsChanges(const WindowManager& form);

}  // namespace crv::abc
