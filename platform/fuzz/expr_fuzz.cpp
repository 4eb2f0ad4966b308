// Any text as an expression of the runtime's language (report filters, group filters, the
// user's own expressions): parsed, evaluated with a few bound variables and a bound function,
// and evaluated as a filter. The language is closed, so nothing it does may reach outside.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/expr.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace {

crv::Str<20> name;
crv::Long amount = 1250;
double rate = 0.075;
std::string memo = "Main Street";

void bindOnce() {
  static bool bound = false;
  if (bound) return;
  bound = true;
  name = "Acme Builders";
  crv::BIND("ARC:CustomerName", name);
  crv::BIND("Amount", amount);
  crv::BIND("Rate", rate);
  crv::BIND("Memo", memo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bindOnce();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)crv::EVALUATE(text);
  const crv::Expression e = crv::parseExpression(text);
  (void)crv::evaluate(e);
  (void)crv::evaluateFilter(e);
  return 0;
}
