#include "platform/suite/crvmisc/desencryption.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "platform/components/crypto/cardcipher.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvmisc/setupfile.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/ui/dialogs.h"

namespace crv {

namespace {

std::mutex keyMutex;
std::string loadedFrom;                   // the key file of the key in use; "" for none
std::atomic<bool> failureShown = false;   // the user has heard that no key could be read

std::string joined(std::string_view folder, std::string_view name) {
  std::string f = mapPath(folder);
  if (!f.empty() && f.back() != '/') f += '/';
  return f + std::string(name);
}

// True when the key of `path` is the one in use, loading it when needed. On failure the
// reason is left in `why`.
bool keyReady(const std::string& path, std::string& why) {
  std::lock_guard lock(keyMutex);
  if (loadedFrom == path && crypto::cardKeyLoaded()) return true;
  try {
    crypto::loadCardKey(path);
  } catch (const crypto::CryptoError& e) {
    why = e.what();
    return false;
  }
  loadedFrom = path;
  failureShown = false;
  return true;
}

std::string refused(std::string_view data, const std::string& why) {
  setError(Err::AccessDenied, "The card data key could not be read");
  // A worker without a user (no driver) only leaves the error.
  if (ui::currentDriver() && !failureShown.exchange(true)) {
    ui::MESSAGE("Card data cannot be enciphered or deciphered: " + why +
                    ".||Ask your administrator to restore the card data key file.",
                "Card Data Key", ui::ICON::Exclamation);
  }
  return std::string(data.size(), ' ');
}

}  // namespace

std::string cardKeyFile() {
  std::string named = GETINI(CardKeySection, CardKeySetting, "", suiteSetupFile());
  if (named.empty()) named = std::string(DefaultCardKeyFile);
  named = mapPath(named);
  if (!named.empty() && named.front() == '/') return named;
  return joined(DATAPATH.clip(), named);
}

std::string DES_ENCRYPTION(std::string_view K1, std::string_view K2, std::string_view K3, Byte Direction,
                           std::string_view Data) {
  if (Direction != 0 && Direction != 1) return std::string(Data.size(), ' ');
  const std::string path = cardKeyFile();
  std::string why;
  if (!keyReady(path, why)) return refused(Data, why);
  try {
    std::string out = crypto::DES_ENCRYPTION(K1, K2, K3, Direction, Data);
    clearError();
    return out;
  } catch (const crypto::CryptoError& e) {
    // Another thread unloaded the key between the check and the call.
    return refused(Data, e.what());
  } catch (const std::invalid_argument&) {
    // Longer than the cipher takes: no card field is.
    return std::string(Data.size(), ' ');
  }
}

void forgetCardKey() {
  std::lock_guard lock(keyMutex);
  crypto::unloadCardKey();
  loadedFrom.clear();
  failureShown = false;
}

}  // namespace crv
