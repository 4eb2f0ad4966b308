/*
 * Ties CSDETB and CSAUTHB to CSHEADB in one loop, since both link HeaderID to RecordID alike.
 */
#include "platform/suite/crvmisc/salerelations.h"

#include "platform/abc/relation.h"

namespace crv {

using abc::RIRule;

void registerSaleRelations() {
  for (const char* child : {"CSDETB", "CSAUTHB"})
    abc::AddRelation({"CSHEADB", child, "KEYHEADERID", {{"HeaderID", "RecordID", ""}}, RIRule::Cascade, RIRule::Cascade, {}});
}

}  // namespace crv
