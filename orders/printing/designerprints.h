#pragma once
// The field catalogues of the designer prints of orders and quotes: the tables and names a
// form may use, as the designer's tree text ("caption|kind|level|name|picture|" entries).
#include <string>
#include <string_view>

namespace crv::ar {

enum class DesignerKind { SalesOrder, PickTicket, PackSlip, PriceQuote };

std::string designerCatalogue(DesignerKind kind);
// A field's caption made from its name: "ORPH:CustAdd1" → "Cust Add 1", "ORPH:PONumber" →
// "PON umber".
std::string designerCaption(std::string_view name);

}  // namespace crv::ar
