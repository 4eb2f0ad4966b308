/*
 * Covers loading and saving the [Email] section of an ini file, above all what happens to the
 * password on the way. saveEmailSettings enciphers it and loadEmailSettings deciphers it. When
 * that can't be done, saving writes nothing, whereas loading still returns the other settings,
 * with an empty password and an error status. The last test follows a stored port through loading
 * to checkSettings.
 */
#include "platform/components/mail/settings.h"

#include <gtest/gtest.h>

#include "platform/components/mail/tests/smtp_test_server.h"
#include "platform/runtime/files.h"
#include "platform/runtime/ini.h"

namespace crv::mail {
namespace {

// A stand-in for the company-key cipher: reversible, and the clear text never shows.
PasswordCipher testCipher() {
  PasswordCipher c;
  c.encipher = [](std::string_view clear) -> std::optional<std::string> {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "sealed:";
    for (char ch : clear) {
      // The cast brings the value into 0 to 255, so both halves are valid indexes into kHex even
      // for a negative char. For example, 'p' is 0x70, gives 0x2A and is stored as "2a".
      const auto b = static_cast<unsigned char>(ch ^ 0x5A);
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    return out;
  };
  c.decipher = [](std::string_view stored) -> std::optional<std::string> {
    // The prefix has 7 characters and each clear character adds two digits, so a whole value has
    // an odd length: "p@" becomes "sealed:2a1a", 11 characters. An even length means half a pair
    // is missing.
    if (stored.rfind("sealed:", 0) != 0 || stored.size() % 2 == 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 7; i + 1 < stored.size(); i += 2) {
      out += static_cast<char>(std::stoi(std::string(stored.substr(i, 2)), nullptr, 16) ^ 0x5A);
    }
    return out;
  };
  return c;
}

class MailSettings : public ::testing::Test {
 protected:
  // Has to stay ahead of file_, which is built from it.
  std::string folder_ = testing::freshFolder("ini");
  std::string file_ = emailSettingsFile(folder_);
};

TEST_F(MailSettings, MissingFileGivesDefaults) {
  EXPECT_EQ(file_, folder_ + "/QYSetup.ini");
  // The trailing backslash is replaced by a slash, not followed by one.
  EXPECT_EQ(emailSettingsFile("C:\\settings\\"), "C:\\settings/QYSetup.ini");
  MailStatus st;
  const SmtpSettings s = loadEmailSettings(file_, testCipher(), &st);
  // A missing file is no error; it just means default settings.
  EXPECT_TRUE(st.ok());
  EXPECT_EQ(s.server, "");
  EXPECT_EQ(s.port, 25u);
  EXPECT_EQ(s.authUser, "");
  EXPECT_TRUE(s.authPassword.empty());
  EXPECT_FALSE(s.ssl);
  EXPECT_FALSE(s.tls);
  EXPECT_FALSE(s.allowPlainAuth);
  EXPECT_EQ(s.caFile, "");
}

TEST_F(MailSettings, SavesInOrderWithThePasswordEnciphered) {
  ASSERT_TRUE(
      writeFileAtomic(file_, "[Quillon Corvane]\nCashDrawer=1\n[Email]\nAllowPlainAuth=1\nCAFile=/etc/ca.pem\n"));
  SmtpSettings s;
  s.server = "smtp.example.com";
  s.port = 587;
  s.authUser = "ar@example.com";
  s.authPassword = Secret("p@ss word=1");
  s.ssl = true;
  s.tls = true;  // both: SSL wins, TLS is stored as 0
  ASSERT_TRUE(saveEmailSettings(s, file_, testCipher()).ok());

  const std::string text = *readFile(file_);
  EXPECT_EQ(text.find("p@ss word=1"), std::string::npos) << text;
  // Keys that were already there keep their place, and the new ones follow in the order they are
  // written.
  EXPECT_EQ(iniKeys("Email", file_), (std::vector<std::string>{"AllowPlainAuth", "CAFile", "Server", "Port", "AuthUser",
                                                               "AuthPassword", "SSL", "TLS"}));
  EXPECT_EQ(GETINI("Email", "TLS", "?", file_), "0");
  EXPECT_EQ(GETINI("Quillon Corvane", "CashDrawer", "", file_), "1");

  MailStatus st;
  const SmtpSettings back = loadEmailSettings(file_, testCipher(), &st);
  EXPECT_TRUE(st.ok());
  EXPECT_EQ(back.server, "smtp.example.com");
  EXPECT_EQ(back.port, 587u);
  EXPECT_EQ(back.authUser, "ar@example.com");
  EXPECT_EQ(back.authPassword.reveal(), "p@ss word=1");
  EXPECT_TRUE(back.ssl);
  EXPECT_FALSE(back.tls);
  // The saved settings had this false and caFile blank, yet the file's values survive: saving
  // leaves these two keys alone.
  EXPECT_TRUE(back.allowPlainAuth);
  EXPECT_EQ(back.caFile, "/etc/ca.pem");

  ASSERT_TRUE(saveLastAddress("Jo Smith <jo@example.com>  ", file_));
  EXPECT_EQ(GETINI("Email", "LastAddress", "", file_), "Jo Smith <jo@example.com>");
}

TEST_F(MailSettings, NeverStoresOrUsesAPasswordWithoutTheCipher) {
  ASSERT_TRUE(writeFileAtomic(file_, "[Email]\nServer=old.example.com\n"));
  SmtpSettings s;
  s.server = "new.example.com";
  s.authUser = "ar";
  s.authPassword = Secret("clear-text");
  // The password is dealt with before the first write, so even the harmless server name stays the
  // old one.
  const MailStatus saved = saveEmailSettings(s, file_, PasswordCipher{});
  EXPECT_EQ(saved.code, MailError::Settings);
  EXPECT_EQ(*readFile(file_), "[Email]\nServer=old.example.com\n") << "a refused save must write nothing";

  // A stored value that does not decipher (or no cipher at all) gives no password, and says so.
  ASSERT_TRUE(writeFileAtomic(
      file_, "[Email]\nServer=mail.example.com\nPort=2525\nAuthUser=ar\nAuthPassword=plain-old\nTLS=1\n"));
  // Two ways to fail: no cipher at all, and a cipher that refuses "plain-old" because it lacks the
  // "sealed:" prefix.
  for (const PasswordCipher& cipher : {PasswordCipher{}, testCipher()}) {
    MailStatus st;
    const SmtpSettings back = loadEmailSettings(file_, cipher, &st);
    EXPECT_EQ(st.code, MailError::Settings);
    EXPECT_TRUE(back.authPassword.empty());
    EXPECT_EQ(back.server, "mail.example.com");
    EXPECT_EQ(back.port, 2525u);
    EXPECT_TRUE(back.tls);
  }

  // Saving without a password needs no cipher.
  s.authPassword.clear();
  EXPECT_TRUE(saveEmailSettings(s, file_, PasswordCipher{}).ok());
  // The stale "plain-old" has been overwritten with an empty value; a missing key would give "?"
  // instead.
  EXPECT_EQ(GETINI("Email", "AuthPassword", "?", file_), "");
}

TEST_F(MailSettings, PortsThatAreNotPortsAreRefusedWhenSending) {
  // Text that is no number falls back to 25. Numbers out of range load as 65536, one above the
  // highest port, so that checkSettings refuses them; cut to 16 bits, 70000 would have passed as
  // port 4464. Zero stays usable because it asks for the default port.
  struct Case {
    const char* stored;
    unsigned loaded;
    bool usable;
  } cases[] = {{"2525", 2525, true}, {"0", 0, true}, {"abc", 25, true}, {"70000", 65536, false}, {"-1", 65536, false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(PUTINI("Email", "Port", c.stored, file_));
    ASSERT_TRUE(PUTINI("Email", "Server", "127.0.0.1", file_));
    const SmtpSettings s = loadEmailSettings(file_, testCipher());
    EXPECT_EQ(s.port, c.loaded) << c.stored;
    EXPECT_EQ(checkSettings(s).ok(), c.usable) << c.stored;
  }
}

}  // namespace
}  // namespace crv::mail
