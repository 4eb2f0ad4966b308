#pragma once
// Whether the front end has reported the caret and selection of a field (FieldEditStateOf,
// platform/abc/editpopup.h), for the places that put text where the user's caret is and go
// elsewhere when nothing is known of it.
namespace crv::abc {

// True when the state of the control in this thread's top window comes from a report (else
// FieldEditStateOf answers the default state).
bool FieldEditStateReported(int control);

}  // namespace crv::abc
