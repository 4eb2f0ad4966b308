#pragma once
// The module's procedures this program carries: each folder of the module names its exports
// in one function, and the host calls every one of them before it lists or calls a
// procedure (a static library leaves out what nothing names).
namespace crv::host {

void registerModuleProcedures();

}  // namespace crv::host
