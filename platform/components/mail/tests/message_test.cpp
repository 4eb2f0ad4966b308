/*
 * Pins down how addresses are parsed and how a message is checked and turned into wire bytes, with
 * no network involved. Tables of cases feed the address functions; the message tests start from
 * the valid message of goodMessage, then spoil or enlarge it before calling checkMessage or
 * buildMessage. A refused message has to come back with an error code and no bytes, so that a
 * caller is left with nothing it could send.
 */
#include "platform/components/mail/message.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace crv::mail {
namespace {

// Just the bare local@domain form passes: quotes, angle brackets and non-ASCII letters are refused
// even where a mail standard would allow them. A domain without a dot, as in x@localhost, is
// accepted.
TEST(MailAddress, PlainAddrSpecsOnly) {
  struct Case {
    const char* address;
    bool valid;
  } cases[] = {
      {"jo@example.com", true},
      {"first.last+tag@sub.example.co.uk", true},
      {"o'brien@example.ie", true},
      {"x@localhost", true},
      {"", false},
      {"example.com", false},
      {"a@b@example.com", false},
      {"jo @example.com", false},
      {"jo@exa mple.com", false},
      {".jo@example.com", false},
      {"jo.@example.com", false},
      {"j..o@example.com", false},
      {"jo@-example.com", false},
      {"jo@example..com", false},
      {"jo@example.com.", false},
      {"jo@exam_ple.com", false},
      {"jo\r\n@example.com", false},
      {"jo@example.com\r\nBcc: x@y.z", false},
      {"\"jo\"@example.com", false},
      {"jö@example.com", false},
      {"<jo@example.com>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidAddress(c.address), c.valid) << c.address;
  // The part before the @ may hold 64 characters: with the same domain, 65 fail and 64 pass.
  EXPECT_FALSE(isValidAddress(std::string(65, 'a') + "@example.com"));
  EXPECT_TRUE(isValidAddress(std::string(64, 'a') + "@example.com"));
}

// A line break gets its own code: the last case holds a good address in brackets, yet yields
// InvalidHeader rather than InvalidAddress.
TEST(MailAddress, ParsesWhatUsersType) {
  struct Case {
    const char* text;
    MailError error;
    const char* name;
    const char* address;
  } cases[] = {
      {"Jo Smith <jo@example.com>", MailError::None, "Jo Smith", "jo@example.com"},
      {"  jo@example.com  ", MailError::None, "", "jo@example.com"},
      {"<jo@example.com>", MailError::None, "", "jo@example.com"},
      {"\"Smith, Jo \\\"JJ\\\"\" <jo@example.com>", MailError::None, "Smith, Jo \"JJ\"", "jo@example.com"},
      {"Zoë Ångström <zoe@example.se>", MailError::None, "Zoë Ångström", "zoe@example.se"},
      {"Jo <jo@example.com> trailing", MailError::InvalidAddress, "", ""},
      {"Jo <jo@example.com", MailError::InvalidAddress, "", ""},
      {"jo@example.com>", MailError::InvalidAddress, "", ""},
      {"Jo <not an address>", MailError::InvalidAddress, "", ""},
      {" <email address here>", MailError::InvalidAddress, "", ""},
      {"Jo\r\nBcc: x@y.z <jo@example.com>", MailError::InvalidHeader, "", ""},
  };
  for (const auto& c : cases) {
    Mailbox m;
    const MailStatus st = parseMailbox(c.text, m);
    EXPECT_EQ(st.code, c.error) << c.text;
    if (c.error == MailError::None) {
      EXPECT_EQ(m.name, c.name) << c.text;
      EXPECT_EQ(m.address, c.address) << c.text;
    } else {
      // The wording is left open, but a refusal has to carry some text to show the user.
      EXPECT_FALSE(st.text.empty());
    }
  }
}

TEST(MailAddress, ListsAndAttachmentLists) {
  std::vector<Mailbox> list;
  // Semicolon and comma both separate entries, except that the comma inside quotes belongs to the
  // name. Empty entries, here between the two commas and after the last semicolon, are skipped,
  // which leaves three.
  ASSERT_TRUE(parseAddressList("A <a@x.com>; \"Smith, Jo\" <b@y.org>,, c@z.net ; ", list).ok());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].address, "a@x.com");
  EXPECT_EQ(list[1].name, "Smith, Jo");
  EXPECT_EQ(list[2].address, "c@z.net");
  // The list still holds three entries from the call above, so a blank text must succeed and also
  // empty it.
  EXPECT_TRUE(parseAddressList("   ", list).ok());
  EXPECT_TRUE(list.empty());

  // One bad entry fails the whole list, and the text names it so the user can find it among the
  // good ones.
  const MailStatus bad = parseAddressList("a@x.com; nobody; c@z.net", list);
  EXPECT_EQ(bad.code, MailError::InvalidAddress);
  EXPECT_NE(bad.text.find("nobody"), std::string::npos);

  // Paths are split at the bar alone, since blanks, colons and backslashes can belong to a path.
  // The four pieces here are trimmed and the two empty ones dropped, while the blank inside "b
  // c.txt" stays.
  EXPECT_EQ(splitAttachmentList(" /tmp/a.pdf | |C:\\data\\b c.txt|"),
            (std::vector<std::string>{"/tmp/a.pdf", "C:\\data\\b c.txt"}));
  EXPECT_EQ(formatMailbox({"a@x.com", " Jo "}), "Jo <a@x.com>");
  EXPECT_EQ(formatMailbox({"a@x.com", ""}), "a@x.com");
}

// Letter case is ignored, and a dot in a folder name is no extension: "folder.v2/noext" falls back
// to the general binary type, as an unknown extension does.
TEST(MailMessage, ContentTypeByExtension) {
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"Customer Statement 12.pdf", "application/pdf"},
      {"C:\\data\\REPORT.PDF", "application/pdf"},
      {"export.TXT", "text/plain"},
      {"logo.jpeg", "image/jpeg"},
      {"aging.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"folder.v2/noext", "application/octet-stream"},
      {"archive.unknown", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(contentTypeFor(c.name), c.type) << c.name;
}

// Returns a fresh message on each call, so damage done in one case can't reach the next. A Mailbox
// lists the address first, then the name.
Message goodMessage() {
  Message m;
  m.from = {"ar@example.com", "Accounts"};
  m.to = {{"jo@example.com", "Jo"}};
  m.subject = "Statement";
  m.text = "See attached.";
  return m;
}

// Nothing a user or a data row can put into a header field may add a header line.
TEST(MailMessage, RefusesHeaderInjection) {
  // The NUL case passes the length 8 because a string built from the bare literal would end at
  // "Hi" and test nothing. In the UTF-8 case, the byte E9 announces a longer sequence that never
  // follows.
  struct Case {
    const char* what;
    void (*spoil)(Message&);
    MailError error;
  } cases[] = {
      {"subject CRLF", [](Message& m) { m.subject = "Hi\r\nBcc: victim@example.com"; }, MailError::InvalidHeader},
      {"subject bare LF", [](Message& m) { m.subject = "Hi\nX-Evil: 1"; }, MailError::InvalidHeader},
      {"subject bare CR", [](Message& m) { m.subject = "Hi\rX-Evil: 1"; }, MailError::InvalidHeader},
      {"subject NUL", [](Message& m) { m.subject = std::string("Hi\0there", 8); }, MailError::InvalidHeader},
      {"subject not UTF-8", [](Message& m) { m.subject = "caf\xE9"; }, MailError::InvalidHeader},
      {"from name", [](Message& m) { m.from.name = "Acme\r\nBcc: victim@example.com"; }, MailError::InvalidHeader},
      {"to name", [](Message& m) { m.to[0].name = "Jo\nCc: v@example.com"; }, MailError::InvalidHeader},
      {"cc address",
       [](Message& m) {
         // This address is malformed as well, but the line break decides the code; the bcc case
         // below, without one, gets InvalidAddress.
         m.cc = {{"v@example.com\r\nX: y", ""}};
       },
       MailError::InvalidHeader},
      {"bcc address",
       [](Message& m) {
         m.bcc = {{"not-an-address", ""}};
       },
       MailError::InvalidAddress},
      {"reply-to",
       [](Message& m) {
         m.replyTo = {{"r@example.com", "R\r\n"}};
       },
       MailError::InvalidHeader},
      {"receipt", [](Message& m) { m.receiptTo = "r@example.com\r\nX: y"; }, MailError::InvalidHeader},
      {"attachment name",
       [](Message& m) {
         m.attachments = {{"/tmp/x.pdf", "x.pdf\r\nContent-Type: text/html", ""}};
       },
       MailError::InvalidHeader},
      {"attachment file name",
       [](Message& m) {
         // With no display name given, the name comes from the path, so the path has to pass the
         // same check.
         m.attachments = {{"/tmp/evil\nname.pdf", "", ""}};
       },
       MailError::InvalidHeader},
      {"content type",
       [](Message& m) {
         m.attachments = {{"/tmp/x.pdf", "", "text/html\r\nX: y"}};
       },
       MailError::InvalidHeader},
      {"no sender", [](Message& m) { m.from = {}; }, MailError::InvalidAddress},
      {"no recipient", [](Message& m) { m.to.clear(); }, MailError::NoRecipient},
  };
  for (const auto& c : cases) {
    Message m = goodMessage();
    c.spoil(m);
    // Both functions must give the same code: checkMessage allows an early refusal, and
    // buildMessage has to refuse by itself for a caller that skipped it.
    EXPECT_EQ(checkMessage(m).code, c.error) << c.what;
    const BuiltMessage built = buildMessage(m);
    EXPECT_EQ(built.status.code, c.error) << c.what;
    EXPECT_TRUE(built.bytes.empty()) << c.what;
  }
  // The unspoiled message passes, which shows that each refusal above came from its one change.
  EXPECT_TRUE(checkMessage(goodMessage()).ok());
}

TEST(MailMessage, WireFormKeepsLineLimits) {
  Message m = goodMessage();
  // The runs of 200 and 120 letters offer no blank to fold at, so folding alone can't meet the
  // 78-character limit; the text has to be encoded in pieces.
  m.subject = "Relevé de compte — " + std::string(200, 'x') + " " + std::string(120, 'y') + " Ünïcødé 🎉";
  m.to.clear();
  for (int i = 0; i < 12; ++i)
    m.to.push_back({"person" + std::to_string(i) + "@example.com", "Ørsted, Person " + std::to_string(i)});
  m.bcc = {{"hidden@example.com", "Hidden"}};
  // This text is pure ASCII, so it is the line of 1500 characters, over the 998 that mail allows,
  // that calls for quoted-printable.
  m.text = std::string(1500, 'a') + "\nlast line\n";
  const BuiltMessage built = buildMessage(m);
  ASSERT_TRUE(built.status.ok()) << built.status.text;

  const std::size_t bodyStart = built.bytes.find("\r\n\r\n");
  ASSERT_NE(bodyStart, std::string::npos);
  // The extra 2 keeps the line end of the last header, so the check for '\r' holds for that line
  // too.
  const std::string headers = built.bytes.substr(0, bodyStart + 2);
  std::istringstream lines(headers);
  std::string line;
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r') << "bare LF in headers";
    // getline removes the '\n' but leaves the '\r', hence the minus 1. The bound of 999 further
    // down is the hard limit of 998 plus that same '\r'.
    EXPECT_LE(line.size() - 1, 78u) << line;
  }
  EXPECT_EQ(headers.find("hidden@example.com"), std::string::npos) << "Bcc leaked into the headers";
  // Twelve To addresses and the one Bcc: the hidden recipient is kept for delivery though no
  // header shows it.
  EXPECT_EQ(built.recipients.size(), 13u);
  // Every line of the whole message stays within the hard limit.
  std::istringstream all(built.bytes);
  while (std::getline(all, line)) EXPECT_LE(line.size(), 999u);
  EXPECT_NE(built.bytes.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
}

// A device, a pipe or a folder could be read without end: only plain files are attached,
// their size known before anything is read.
TEST(MailMessage, AttachesOnlyPlainFilesOfBoundedSize) {
  const std::string dir = ::testing::TempDir() + "/mail_attach_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the file is attached.
    std::ofstream(dir + "/note.txt") << "plain";
  }
  // Nobody writes to this pipe, so an ordinary open for reading would wait without end; the kind
  // of file has to be found out first.
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), dir + "/pipe", dir}) {
    Message m = goodMessage();
    m.attachments = {{path, "", ""}};
    const BuiltMessage built = buildMessage(m);
    EXPECT_EQ(built.status.code, MailError::Attachment) << path;
    EXPECT_TRUE(built.bytes.empty()) << path;
  }
  // A plain file from the same folder is accepted, so the refusals above are due to the kind of
  // file and not to the place.
  Message m = goodMessage();
  m.attachments = {{dir + "/note.txt", "", ""}};
  const BuiltMessage built = buildMessage(m);
  EXPECT_TRUE(built.status.ok()) << built.status.text;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace crv::mail
