#pragma once
namespace crv::ar {

// Enters the customer file's exported procedures in the export table (frame/exports.h).
void registerCustomerProcedures();

}  // namespace crv::ar
