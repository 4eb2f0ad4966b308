#pragma once
// What the host sets up before anyone works: the suite's note, attachment and remembered-entry
// services. The procedures themselves need nothing: every folder's procedure table is linked
// into the program and entered when it starts.
namespace crv::host {

void startModuleServices();

}  // namespace crv::host
