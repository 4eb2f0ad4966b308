#include "cards/cardprocessor.h"

#include "platform/abc/filemanager.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/setupfile.h"

namespace crv::ar {

namespace {

std::string inDataFolder(std::string_view name) {
  std::string f = mapPath(DATAPATH.clip());
  if (!f.empty() && f.back() != '/') f += '/';
  f += name;
  return f;
}

// Character entities of a reply value read back; an unknown one stays as it is.
std::string unescaped(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  static const std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (std::size_t i = 0; i < v.size();) {
    bool done = false;
    if (v[i] == '&') {
      for (const auto& [name, c] : entities) {
        if (v.substr(i, name.size()) == name) {
          out += c;
          i += name.size();
          done = true;
          break;
        }
      }
    }
    if (!done) out += v[i++];
  }
  return out;
}

}  // namespace

std::string replyTag(std::string_view reply, std::string_view tag) {
  const std::string open = '<' + std::string(tag) + '>';
  const std::string close = "</" + std::string(tag) + ">";
  const std::size_t a = reply.find(open);
  const std::size_t b = reply.find(close);
  if (a == std::string_view::npos || b == std::string_view::npos || b < a + open.size()) return "";
  std::string v = unescaped(reply.substr(a + open.size(), b - a - open.size()));
  if (v.size() > 50) v.resize(50);
  return v;
}

std::string operatorId(std::size_t width) {
  std::string v = GETINI(SuiteSection, "Merchant User Name", "", inDataFolder("TempValues.tps"));
  while (!v.empty() && v.back() == ' ') v.pop_back();
  if (v.size() > width) v.resize(width);
  return v;
}

std::string merchantId() {
  // Opening is counted: a caller that has the table open keeps it open.
  if (Access::get(SYSTEMS).TryOpen() != abc::Level::Benign) return "";
  CLEAR(SYS);
  SET(SYS.KEYRECORDID);
  std::string id;
  if (Access::get(SYSTEMS).TryNext() == abc::Level::Benign) id = SYS.MERCHANTNO.clip();
  Access::get(SYSTEMS).Close();
  return id;
}

std::string creditHosts() {
  const std::string v = suiteSetting("Card Credit Hosts");
  return v.empty() ? std::string(DefaultCreditHosts) : v;
}

std::string giftHosts() {
  const std::string v = suiteSetting("Card Gift Hosts");
  return v.empty() ? std::string(DefaultGiftHosts) : v;
}

std::string processorFolder() { return mapPath(DATAPATH.clip()); }

std::string processorAmount(const Decimal& amount) {
  const Decimal a = amount.abs();
  if (a == Decimal(0)) return "";
  return a.toString(2);
}

}  // namespace crv::ar
