#pragma once
// The register's sale window: one sale at a time is rung up in it (the CSHEADB buffer, its
// lines in CSDETB). Opened by the register choice with InsertRecord for a new sale of
// `CurrentRegister` (pos/salework.h); it saves the sale (with its stock committed) and closes
// when the sale is suspended, totalled and paid, or turned into a drawer entry.
//
// Keyboard first: the focus starts on the product code, where a scan or a typed code adds a
// line ("3*BOLT" adds three); F3 to F7 press the current tab's buttons, F9/F10/F11 bring
// the three tabs to front, the Insert key opens the line form.
namespace crv::pos {

void UpdateCSHeader();

}  // namespace crv::pos
