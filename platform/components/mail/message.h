#pragma once
// An e-mail message and its wire form (RFC 5322 headers, MIME body, UTF-8 throughout).
//
// Everything that ends up in a header is checked before anything is built: a header value
// holding CR, LF or another control character is refused (a name or a subject typed by a
// user, or taken from a customer row, must never be able to add headers or recipients), and
// every address must be a plain address (local@domain). Display names are quoted or encoded as needed;
// subjects and names outside ASCII become RFC 2047 encoded words; attachments go as base64.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace crv::mail {

enum class MailError {
  None = 0,
  InvalidHeader,   // a header value with CR, LF or another control character, or not UTF-8
  InvalidAddress,  // an address that is not a plain address (local@domain)
  NoRecipient,     // no To, Cc or Bcc address
  Attachment,      // an attachment file could not be read
  Settings,        // the server settings are missing or malformed
  InsecureAuth,    // credentials would travel over a plain connection
  Connect,         // the server could not be reached
  Tls,             // TLS could not be set up, or the server's certificate is not trusted
  Auth,            // the server refused the user name or password
  Refused,         // the server refused the sender, a recipient or the message
  Timeout,         // the server stopped answering
  Cancelled,       // the send was stopped by its owner
  TooLarge,        // the message is larger than the mail library accepts
  Failed,          // anything else
};

// The outcome of a check or an operation: None, or the error and a text for the user.
struct MailStatus {
  MailError code = MailError::None;
  std::string text;
  bool ok() const { return code == MailError::None; }
};

// One address with its optional display name.
struct Mailbox {
  std::string address;  // a bare address only: "jo@example.com"
  std::string name;     // display name, any UTF-8 text without line breaks
};

struct Attachment {
  std::string path;         // the file to attach (runtime paths with "\" are accepted)
  std::string fileName;     // the name the recipient sees; empty: the file's own name
  std::string contentType;  // empty: chosen by the file's extension
};

// How a body part is put on the wire. Auto and SevenBit send plain 7bit when the text allows
// it (ASCII, lines of at most 998 bytes) and quoted-printable otherwise: a 7bit label on text
// that is not 7bit would be a lie that servers are entitled to mangle.
enum class TransferEncoding { Auto, SevenBit, QuotedPrintable, Base64 };

struct Message {
  Mailbox from;
  std::vector<Mailbox> to;
  std::vector<Mailbox> cc;
  std::vector<Mailbox> bcc;  // in the envelope only, never in a header
  std::vector<Mailbox> replyTo;
  std::string subject;
  std::string text;  // the plain-text part; line ends are normalised to CRLF
  std::string html;  // the HTML part; with both, the message is multipart/alternative
  std::vector<Attachment> attachments;
  std::string receiptTo;  // address asked for a read receipt (Disposition-Notification-To)
  TransferEncoding textEncoding = TransferEncoding::Auto;
  TransferEncoding htmlEncoding = TransferEncoding::QuotedPrintable;
};

// The message as it goes to the server.
struct BuiltMessage {
  MailStatus status;
  std::string bytes;                    // CRLF lines, headers and body
  std::string messageId;                // "<...@domain>", as in the Message-ID header
  std::vector<std::string> recipients;  // envelope recipients: To, Cc and Bcc, each once
};

// A plain address: one "@", a dot-atom local part of at most 64 bytes, a domain of
// letter/digit/hyphen labels; ASCII only, no blanks, no control characters, at most 254 bytes.
bool isValidAddress(std::string_view address);

// "Name <a@b>", "\"Smith, Jo\" <a@b>", "<a@b>" or a bare "a@b", as users type them and the
// procedures build them. Surrounding blanks go; the address must be valid (InvalidAddress)
// and nothing may hold a line break (InvalidHeader).
MailStatus parseMailbox(std::string_view text, Mailbox& out);
// A list of those separated by "," or ";" (outside quotes and angle brackets); empty entries
// are skipped. On an error `out` holds the entries before the bad one.
MailStatus parseAddressList(std::string_view text, std::vector<Mailbox>& out);
// "Name <a@b>" (or the bare address), for lists and logs; not a header encoding.
std::string formatMailbox(const Mailbox& mailbox);
// File paths separated by "|", blanks around each trimmed, empty entries dropped.
std::vector<std::string> splitAttachmentList(std::string_view list);

// The MIME type for a file name's extension ("application/octet-stream" when unknown).
std::string contentTypeFor(std::string_view fileName);

// Checks every header value and address of the message without reading attachments.
MailStatus checkMessage(const Message& message);

// Checks the message, reads its attachments and builds the wire form. `now` stamps the
// Date header (local time with its offset).
BuiltMessage buildMessage(const Message& message, std::time_t now = std::time(nullptr));

}  // namespace crv::mail
