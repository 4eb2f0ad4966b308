#pragma once
// The register form (CSBATCH: id 0 to 99, owner, description, float, last posting) with Add
// Cash and Remove Cash, each a confirmed drawer movement written as a drawer entry of the
// register; and the register pick list other windows choose a register from.
namespace crv::pos {

void UpdateCSBatch();
void SelectRegister();
// The suite's users to pick from (a look-up: SelectRecord answers the user in USERFILE).
void SelectUser();

}  // namespace crv::pos
