/*
 * Registers which order and quote records belong to which parent, with the cascade rule in both
 * rule places.
 */
#include "platform/suite/crvmisc/orderrelations.h"

#include "platform/abc/relation.h"

namespace crv {

using abc::RIRule;

void registerOrderRelations() {
  const auto owns = [](const char* parent, const char* child, const char* key, const char* field) {
    // One field name serves both sides, so parent and child must both carry the linking id under
    // that name.
    abc::AddRelation({parent, child, key, {{field, field, ""}}, RIRule::Cascade, RIRule::Cascade, {}});
  };
  owns("ORHEADER", "ORDETAIL", "KEYORDERID", "OrderID");
  owns("ORHEADER", "ORASHD", "KEYORDERID", "OrderID");
  owns("ORASHD", "ORDETAIL", "KEYASSEMBLYID", "AssemblyID");
  owns("ORDETAIL", "ORSHIP", "KEYDETAILID", "DetailID");
  owns("ORQHEAD", "ORQDET", "KEYQUOTEID", "QuoteID");
  owns("ORQHEAD", "ORQASHD", "KEYQUOTEID", "QuoteID");
  owns("ORQASHD", "ORQDET", "KEYASSEMBLYID", "AssemblyID");
}

}  // namespace crv
