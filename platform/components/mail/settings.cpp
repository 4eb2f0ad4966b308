/*
 * Reads and writes the mail server settings kept in one section of an ini file. Loading replaces
 * missing or malformed values with defaults and turns the stored password back into clear text
 * through the caller's cipher; saving does the reverse and enciphers before the first write. The
 * process-wide cipher is only held here: load and save use the one passed to them.
 */
#include "platform/components/mail/settings.h"

#include <algorithm>
#include <charconv>

#include "platform/runtime/ini.h"

namespace crv::mail {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A number as the settings store it; text that is not one reads as `fallback`.
long long number(std::string_view text, long long fallback) {
  text = trim(text);
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole trimmed text has to be a number: " 587 " gives 587, while "25x", "+25" and blank
  // text give the fallback.
  if (ec != std::errc() || end != text.data() + text.size()) return fallback;
  return v;
}

// Any number other than 0 switches the flag on; words such as "yes" are not numbers and leave it
// off.
bool flag(std::string_view key, std::string_view file) { return number(GETINI(kEmailSection, key, "0", file), 0) != 0; }

}  // namespace

namespace {
// No lock guards this object, so it has to be set before other threads read it.
PasswordCipher& companyCipher() {
  static PasswordCipher cipher;
  return cipher;
}
}  // namespace

void setEmailPasswordCipher(PasswordCipher cipher) { companyCipher() = std::move(cipher); }
const PasswordCipher& emailPasswordCipher() { return companyCipher(); }

std::string emailSettingsFile(std::string_view settingsFolder) {
  // Trailing separators go first, so "data//" gives "data/QYSetup.ini"; a blank folder gives the
  // bare file name.
  std::string folder(trim(settingsFolder));
  while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder.empty() ? std::string(kSetupFileName) : folder + "/" + std::string(kSetupFileName);
}

SmtpSettings loadEmailSettings(std::string_view file, const PasswordCipher& cipher, MailStatus* status) {
  if (status) *status = {};
  SmtpSettings s;
  s.server = GETINI(kEmailSection, "Server", "", file);
  const long long port = number(GETINI(kEmailSection, "Port", "25", file), 25);
  // A port outside 0..65535 is kept out of range, so sending refuses it instead of quietly
  // connecting somewhere else.
  s.port = port < 0 ? 65536u : static_cast<unsigned>(std::min<long long>(port, 65536));
  s.authUser = GETINI(kEmailSection, "AuthUser", "", file);
  s.ssl = flag("SSL", file);
  s.tls = flag("TLS", file);
  s.allowPlainAuth = flag("AllowPlainAuth", file);
  s.caFile = GETINI(kEmailSection, "CAFile", "", file);

  std::string stored = GETINI(kEmailSection, "AuthPassword", "", file);
  if (!stored.empty()) {
    // Stays empty both when there is no decipher function and when deciphering fails, so one check
    // covers the two cases.
    std::optional<std::string> clear;
    if (cipher.decipher) clear = cipher.decipher(stored);
    if (clear) {
      s.authPassword = Secret(std::move(*clear));
    } else if (status) {
      *status = {MailError::Settings,
                 "The stored mail server password cannot be read; enter it again in the mail server settings."};
    }
  }
  return s;
}

MailStatus saveEmailSettings(const SmtpSettings& s, std::string_view file, const PasswordCipher& cipher) {
  std::string stored;
  // An empty password skips the cipher and is written as blank text, which replaces whatever was
  // stored before.
  if (!s.authPassword.empty()) {
    std::optional<std::string> sealed;
    if (cipher.encipher) sealed = cipher.encipher(s.authPassword.reveal());
    if (!sealed) {
      return {MailError::Settings, "The mail server password cannot be stored safely; the settings were not saved."};
    }
    stored = std::move(*sealed);
  }
  const bool ssl = s.ssl;
  const bool tls = s.tls && !s.ssl;
  // The chain stops at the first key that fails, and keys already written are not rolled back.
  // "AllowPlainAuth" and "CAFile" are left out, so a save does not touch what the administrator
  // set.
  const bool ok = PUTINI(kEmailSection, "Server", trim(s.server), file) &&
                  PUTINI(kEmailSection, "Port", std::to_string(s.port), file) &&
                  PUTINI(kEmailSection, "AuthUser", trim(s.authUser), file) &&
                  PUTINI(kEmailSection, "AuthPassword", stored, file) &&
                  PUTINI(kEmailSection, "SSL", ssl ? "1" : "0", file) &&
                  PUTINI(kEmailSection, "TLS", tls ? "1" : "0", file);
  if (!ok) return {MailError::Settings, "The mail server settings could not be written to " + std::string(file) + "."};
  return {};
}

bool saveLastAddress(std::string_view toList, std::string_view file) {
  return PUTINI(kEmailSection, "LastAddress", trim(toList), file);
}

}  // namespace crv::mail
