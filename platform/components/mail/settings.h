#pragma once
// The mail server settings of section "Email" of "QYSetup.ini" (the settings folder):
//   "Server", "Port" (default 25), "AuthUser", "AuthPassword", "SSL", "TLS" (1 = on),
//   "LastAddress" (the To list of the last message sent), and two keys an administrator
//   sets by hand: "AllowPlainAuth" (1 lets the password travel without TLS; default off)
//   and "CAFile" (extra trusted certificates in PEM, for a private authority).
//
// "AuthPassword" is stored enciphered with the company key. The cipher belongs to the
// crypto component; it plugs in through PasswordCipher. Without a cipher a stored password
// cannot be read and a password is never written: a secret is never stored in the clear.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/components/mail/message.h"
#include "platform/components/mail/smtp.h"

namespace crv::mail {

inline constexpr std::string_view kEmailSection = "Email";
inline constexpr std::string_view kSetupFileName = "QYSetup.ini";

struct PasswordCipher {
  // The stored text back to the password; nullopt when it cannot be deciphered.
  std::function<std::optional<std::string>(std::string_view stored)> decipher;
  // The password to the text to store; nullopt when it cannot be enciphered.
  std::function<std::optional<std::string>(std::string_view clear)> encipher;
};

// The cipher of the process's company (set once when the company opens, before any window
// sends): every window that keeps the mail settings uses it. Empty until set.
void setEmailPasswordCipher(PasswordCipher cipher);
const PasswordCipher& emailPasswordCipher();

// The settings file of a settings folder: folder + "/QYSetup.ini" (runtime paths accepted).
std::string emailSettingsFile(std::string_view settingsFolder);

// Reads the section; a missing file or key gives the defaults (blank server, port 25, no
// authentication, no encryption). When a stored password cannot be deciphered the settings
// come back without it and `status` (when given) says so; everything else is still read.
SmtpSettings loadEmailSettings(std::string_view file, const PasswordCipher& cipher, MailStatus* status = nullptr);

// Writes "Server", "Port", "AuthUser", "AuthPassword", "SSL" and "TLS" in that order; with
// both flags set, SSL is kept and TLS written as 0. A password that cannot be enciphered
// stops the save before anything is written.
MailStatus saveEmailSettings(const SmtpSettings& settings, std::string_view file, const PasswordCipher& cipher);

// "LastAddress": the To list of the message just sent.
bool saveLastAddress(std::string_view toList, std::string_view file);

}  // namespace crv::mail
