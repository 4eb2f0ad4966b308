/*
 * Supplies the values a card request is built from: ids, host lists, the state folder and the
 * amount text. They come from an INI file, the SYSTEMS table and the suite settings, read anew on
 * each call.
 */
#include "cards/cardprocessor.h"

#include "platform/abc/filemanager.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/setupfile.h"

namespace crv::ar {

namespace {

// The slash is added only to a non-empty folder that lacks one.
std::string inDataFolder(std::string_view name) {
  std::string f = mapPath(DATAPATH.clip());
  if (!f.empty() && f.back() != '/') f += '/';
  f += name;
  return f;
}

}  // namespace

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
  // Positions at the start of key order, so the TryNext below reads the first row.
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

// The sign is dropped, so -1234.5 gives "1234.50"; zero gives an empty string.
std::string processorAmount(const Decimal& amount) {
  const Decimal a = amount.abs();
  if (a == Decimal(0)) return "";
  return a.toString(2);
}

}  // namespace crv::ar
