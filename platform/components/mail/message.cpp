/*
 * Turns a message into the bytes of an Internet mail with its list of recipients, and reads
 * addresses and attachment lists from text. buildMessage runs checkMessage first, then reads the
 * attachments, encodes the bodies and nests the parts from the inside out, and writes the headers
 * last. The header writers do not look for line breaks or control characters themselves, so they
 * must only get values that have passed the checks. Address parsing and the message checks share
 * isValidAddress. The one lasting state is a random generator for each thread.
 */
#include "platform/components/mail/message.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>

#include "platform/runtime/files.h"

namespace crv::mail {
namespace {

constexpr std::size_t kFoldAt = 78;     // preferred header line length
constexpr std::size_t kMaxLine = 998;   // hard limit of a line on the wire
// 36 bytes make 48 base64 characters, and the marks around them add 12, which gives the 60. Being
// a multiple of 3, a full word also needs no padding.
constexpr std::size_t kWordBytes = 36;  // UTF-8 bytes per encoded word: 60 characters, so
                                        // "Subject: " and a word fit one line

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // The result is a view into the caller's characters and must not outlive them. Text of nothing
  // but blanks gives an empty view.
  return s;
}

bool isAsciiLetterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// RFC 5322 atext.
bool isAtext(unsigned char c) {
  if (isAsciiLetterOrDigit(c)) return true;
  static constexpr std::string_view kSpecials = "!#$%&'*+-/=?^_`{|}~";
  return kSpecials.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Reads the length of each character from its lead byte, gathers the code point from the bytes
// that follow, and then checks its range. Empty text is valid.
bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the character's last byte, so a sequence cut off by the end of the
    // text is refused before it is read.
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Indexed by the number of following bytes: the smallest code point that needs that many. C0
    // 80 decodes to 0, below 0x80, and is refused as overlong, as are surrogates and values above
    // 0x10FFFF.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// A value that goes into a header: one line of UTF-8 without control characters (a tab
// is allowed). `what` names the field for the user.
MailStatus checkHeaderText(std::string_view value, std::string_view what) {
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    // A line break inside a value would end the header line, and the rest would be read as a
    // header of its own.
    if (c == '\r' || c == '\n') {
      return {MailError::InvalidHeader, std::string(what) + " must not contain a line break."};
    }
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      return {MailError::InvalidHeader, std::string(what) + " must not contain control characters."};
    }
  }
  if (!validUtf8(value)) {
    return {MailError::InvalidHeader, std::string(what) + " is not valid UTF-8 text."};
  }
  return {};
}

MailStatus checkAddress(std::string_view address, std::string_view what) {
  if (auto st = checkHeaderText(address, what); !st.ok()) return st;
  if (!isValidAddress(address)) {
    return {MailError::InvalidAddress,
            std::string(what) + " is not a valid e-mail address: \"" + std::string(address) + "\"."};
  }
  return {};
}

MailStatus checkMailbox(const Mailbox& m, std::string_view what) {
  if (auto st = checkHeaderText(m.name, std::string(what) + " name"); !st.ok()) return st;
  return checkAddress(m.address, what);
}

// Changes A to Z only, whatever the locale, so the bytes of UTF-8 characters stay as they are.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// ---- encoders ---------------------------------------------------------------------------

constexpr std::string_view kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(std::string_view in) {
  std::string out;
  // Four characters for every three bytes begun: 5 bytes give (5 + 2) / 3 * 4 = 8.
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const std::uint32_t v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                            static_cast<unsigned char>(in[i + 2]);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  // One or two bytes are left over. One byte gives two characters and "==", two give three
  // characters and "=": "M" is 0x4D, so the six-bit groups are 19 and 16 and the result is "TQ==".
  if (i < in.size()) {
    std::uint32_t v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += (i + 1 < in.size()) ? kB64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Base64 in lines of 76 characters, without a line end after the last line.
std::string base64Lines(std::string_view in) {
  // 76 is a multiple of 4, so each full line holds whole groups and stands for 57 bytes.
  const std::string flat = base64(in);
  std::string out;
  out.reserve(flat.size() + flat.size() / 76 * 2);
  for (std::size_t i = 0; i < flat.size(); i += 76) {
    if (i) out += "\r\n";
    out.append(flat, i, 76);
  }
  return out;
}

std::string hexByte(unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {'=', kHex[c >> 4], kHex[c & 15]};
}

// Quoted-printable (RFC 2045) of text whose lines already end in CRLF.
std::string quotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t pos = 0;
  // The test is <= so that text ending in CRLF gets one last, empty line; no further CRLF is found
  // there and the loop ends.
  while (pos <= text.size()) {
    const std::size_t eol = text.find("\r\n", pos);
    const std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    std::size_t col = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      const bool last = i + 1 == line.size();
      std::string piece;
      // A blank at the end of a line is encoded because mail systems may strip it: "a " becomes
      // "a=20". A blank inside a line stays.
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
        piece = std::string(1, static_cast<char>(c));
      } else {
        piece = hexByte(c);
      }
      // Leave room for the soft break "=" unless this is the line's last piece.
      const std::size_t limit = last ? 76 : 75;
      // The break goes in before the piece, so an "=XX" is never cut in two. At column 74 an
      // encoded byte would reach 77, so it starts the next line.
      if (col + piece.size() > limit) {
        out += "=\r\n";
        col = 0;
      }
      out += piece;
      col += piece.size();
    }
    if (eol == std::string_view::npos) break;
    out += "\r\n";
    pos = eol + 2;
  }
  return out;
}

// UTF-8 text as RFC 2047 "B" encoded words of at most 75 characters, separated by blanks
// (which decoders drop between adjacent encoded words). Characters are never split.
std::string encodedWords(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size()) {
      std::size_t len = 1;
      const auto c = static_cast<unsigned char>(text[end]);
      if (c >= 0xF0)
        len = 4;
      else if (c >= 0xE0)
        len = 3;
      else if (c >= 0xC0)
        len = 2;
      // The word closes before a character that would not fit: with 35 bytes taken, a two-byte
      // character goes to the next word. Three-byte characters fill a word with 12.
      if (end + len - i > kWordBytes) break;
      end += len;
    }
    if (end == i) end = std::min(text.size(), i + 1);  // cannot happen with valid UTF-8
    if (!out.empty()) out += ' ';
    out += "=?UTF-8?B?" + base64(text.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

// A display name: as it stands when it is a run of atoms, quoted when it holds other ASCII,
// encoded words when it holds anything else. "=?" is always quoted or encoded, so a name can
// never pass itself off as an encoded word.
std::string phrase(std::string_view name) {
  if (!isAscii(name)) return encodedWords(name);
  bool plain = name.find("=?") == std::string_view::npos;
  for (char ch : name) {
    // A dot or a comma is no atom character, so a name such as "Shop No. 1" comes out in quotes.
    if (!isAtext(static_cast<unsigned char>(ch)) && ch != ' ') plain = false;
  }
  if (plain) return std::string(name);
  std::string out = "\"";
  for (char ch : name) {
    // Inside quotes a bare quote would end the name and a bare backslash would swallow the next
    // character, so both get a backslash. parseMailbox takes it off again.
    if (ch == '"' || ch == '\\') out += '\\';
    out += (ch == '\t') ? ' ' : ch;
  }
  out += '"';
  return out;
}

std::string mailboxHeader(const Mailbox& m) {
  // A name of blanks counts as none, and the address then stands alone without angle brackets.
  const std::string_view name = trim(m.name);
  if (name.empty()) return m.address;
  return phrase(name) + " <" + m.address + ">";
}

std::string mailboxListHeader(const std::vector<Mailbox>& list) {
  std::string out;
  for (const auto& m : list) {
    if (!out.empty()) out += ", ";
    out += mailboxHeader(m);
  }
  return out;
}

// Folds a header line at blanks so lines stay near 78 characters; a blank is kept at the
// start of the continuation line, so unfolding restores the value exactly.
std::string fold(std::string_view line) {
  const std::size_t colon = line.find(':');
  // Skips the blank after the colon, so the field name is never left alone on the first line. For
  // "Subject: " the colon is at 7 and the search starts at 9.
  const std::size_t firstBreak = colon == std::string_view::npos ? 0 : colon + 2;
  std::string out;
  std::size_t start = 0;
  while (line.size() - start > kFoldAt) {
    std::size_t best = std::string_view::npos;
    for (std::size_t i = std::max(start + 1, firstBreak); i < line.size(); ++i) {
      if (line[i] != ' ' && line[i] != '\t') continue;
      // Keeps the last blank within the first 78 characters. If there is none, the first blank
      // beyond them is taken, and the line runs longer than 78.
      if (i - start <= kFoldAt || best == std::string_view::npos) best = i;
      if (i - start > kFoldAt) break;
    }
    // With no blank left, the rest goes out as one line, whatever its length.
    if (best == std::string_view::npos) break;
    out.append(line.substr(start, best - start));
    out += "\r\n";
    // The next line starts at the blank itself. The search begins one character later, so the same
    // blank is not found again, which would loop without end.
    start = best;
  }
  out.append(line.substr(start));
  out += "\r\n";
  return out;
}

std::string unstructured(std::string_view value) {
  // Text holding "=?" is encoded even when it is ASCII, since a reader could otherwise take part
  // of it for an encoded word.
  bool raw = isAscii(value) && value.find("=?") == std::string_view::npos;
  // A word longer than a line could ever hold goes encoded instead.
  std::size_t run = 0;
  for (char c : value) {
    run = (c == ' ' || c == '\t') ? 0 : run + 1;
    // fold can only break at blanks, so a run of more than 998 - 100 = 898 characters makes the
    // whole value go encoded. The 100 leaves room for the field name.
    if (run > kMaxLine - 100) raw = false;
  }
  return raw ? std::string(value) : encodedWords(value);
}

// A MIME parameter: quoted when it is printable ASCII, RFC 2231 otherwise.
std::string mimeParam(std::string_view name, std::string_view value) {
  bool ascii = true;
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    // A tab passes checkHeaderText but counts as not printable here, so it is written as %09 in
    // the other form.
    if (c < 0x20 || c >= 0x7F) ascii = false;
  }
  if (ascii) {
    std::string out = std::string(name) + "=\"";
    for (char ch : value) {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    return out + '"';
  }
  // The charset comes first, then an empty language between the two apostrophes, then the bytes:
  // "Ä.pdf" as filename becomes filename*=UTF-8''%C3%84.pdf.
  std::string out = std::string(name) + "*=UTF-8''";
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (isAsciiLetterOrDigit(c) || c == '.' || c == '-' || c == '_') {
      out += ch;
    } else {
      // Room for the percent sign, two digits and the closing zero.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// Makes every line end CRLF, whether it came as CR, LF or CRLF. The encoders below it depend on
// this, since they look for CRLF only.
std::string toCrlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // The LF of a CRLF pair is stepped over, or the pair would become two line ends.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Tells whether text can travel unencoded: no byte of 0x80 or more, no zero byte, and no line over
// 998 characters. The CRLF is not counted, so a line of exactly 998 passes.
bool fitsSevenBit(std::string_view crlfText) {
  std::size_t col = 0;
  for (std::size_t i = 0; i < crlfText.size(); ++i) {
    const auto c = static_cast<unsigned char>(crlfText[i]);
    if (c >= 0x80 || c == 0) return false;
    if (c == '\r' && i + 1 < crlfText.size() && crlfText[i + 1] == '\n') {
      col = 0;
      ++i;
      continue;
    }
    if (++col > kMaxLine) return false;
  }
  return true;
}

// A piece of the message ready to be placed. Whoever places it adds the empty line between headers
// and content and the CRLF after the content.
struct Part {
  std::string headers;  // complete header lines
  std::string content;  // encoded content, no line end after it
};

Part textPart(std::string_view subtype, std::string_view body, TransferEncoding enc) {
  // Line ends are made uniform before the encoding is chosen, because the 7bit test and the
  // quoted-printable encoder both measure lines by CRLF.
  const std::string text = toCrlf(body);
  Part p;
  p.headers = "Content-Type: text/" + std::string(subtype) + "; charset=\"UTF-8\"\r\n";
  if (enc == TransferEncoding::Base64) {
    p.headers += "Content-Transfer-Encoding: base64\r\n";
    // Unless quoted-printable was asked for, plain 7bit is used when the text allows it. Text that
    // does not fit falls through to quoted-printable.
    p.content = base64Lines(text);
  } else if (enc != TransferEncoding::QuotedPrintable && fitsSevenBit(text)) {
    p.headers += "Content-Transfer-Encoding: 7bit\r\n";
    p.content = text;
  } else {
    p.headers += "Content-Transfer-Encoding: quoted-printable\r\n";
    p.content = quotedPrintable(text);
  }
  return p;
}

std::string randomHex(std::size_t bytes) {
  // Each thread has its own generator, seeded once on first use, so no lock is needed.
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<unsigned>(gen() & 0xFF);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// Joins the parts under a fresh boundary and writes the result to `into`, which must not be one of
// the parts: its old content is dropped before they are copied. A result can itself be a part of
// an outer multipart.
std::string multipart(std::string_view subtype, const std::vector<Part>& parts, Part& into) {
  std::string boundary;
  for (;;) {
    boundary = "=_crv_" + randomHex(12);
    // A boundary found inside a part would cut that part short, so another is drawn. Base64 and
    // quoted-printable never contain "=_", which leaves 7bit text and the boundaries of an inner
    // multipart to clash with.
    const bool clash = std::any_of(parts.begin(), parts.end(),
                                   [&](const Part& p) { return p.content.find(boundary) != std::string::npos; });
    if (!clash) break;
  }
  // The quotes are needed because the boundary contains "=". For "alternative" the line is exactly
  // 78 characters long and stays unfolded.
  into.headers = fold("Content-Type: multipart/" + std::string(subtype) + "; boundary=\"" + boundary + "\"");
  into.content.clear();
  for (const auto& p : parts) {
    // The CRLF after the content belongs to the boundary line that follows, not to the part, so a
    // reader gets the content back without it.
    into.content += "--" + boundary + "\r\n" + p.headers + "\r\n" + p.content + "\r\n";
  }
  into.content += "--" + boundary + "--";
  return boundary;
}

std::string dateHeader(std::time_t now) {
  // The names are fixed here because mail dates use English ones in any locale. Sunday comes first
  // to match tm_wday.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&now, &tm);
  const long off = tm.tm_gmtoff / 60;
  // The sign is kept apart from the digits so that it survives an offset under an hour. -12600
  // seconds are -210 minutes and print as -0330; -30 minutes print as -0030, though 30 / 60 is 0.
  const long aoff = off < 0 ? -off : off;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, off < 0 ? '-' : '+', aoff / 60,
                aoff % 60);
  return buf;
}

std::string baseName(std::string_view path) {
  // The name is taken from the mapped path, the form in which readAttachment opens the file.
  const std::string mapped = mapPath(path);
  const std::size_t slash = mapped.find_last_of('/');
  return slash == std::string::npos ? mapped : mapped.substr(slash + 1);
}

// The type is written into a header unquoted, so it must be two non-empty names around one slash.
// A second slash, a blank or a parameter such as "; charset=" is refused.
bool validContentType(std::string_view type) {
  const std::size_t slash = type.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) return false;
  for (std::size_t i = 0; i < type.size(); ++i) {
    if (i == slash) continue;
    const auto c = static_cast<unsigned char>(type[i]);
    if (!isAsciiLetterOrDigit(c) && std::string_view("!#$&^_.+-").find(static_cast<char>(c)) == std::string_view::npos)
      return false;
  }
  return true;
}

// Both the check and the build take the name from here, so the name written is the one that was
// checked.
std::string shownName(const Attachment& a) { return a.fileName.empty() ? baseName(a.path) : a.fileName; }

}  // namespace

bool isValidAddress(std::string_view address) {
  // The shortest address that can pass is "a@b": a domain needs no dot.
  if (address.size() < 3 || address.size() > 254) return false;
  const std::size_t at = address.find('@');
  // Exactly one "@" is allowed. buildMessage relies on this when it cuts the sender's domain out.
  if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  if (local.empty() || local.size() > 64 || domain.empty() || domain.size() > 253) return false;
  // Dots may only stand between atoms, not at either end or side by side.
  if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return false;
  for (char ch : local) {
    if (ch != '.' && !isAtext(static_cast<unsigned char>(ch))) return false;
  }
  std::size_t labelStart = 0;
  // i runs one past the end so that the last label is checked like the others: in "shop.example",
  // "shop" is checked at 4 and "example" at 12. A trailing dot leaves an empty label, which fails.
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    if (i < domain.size() && domain[i] != '.') {
      const auto c = static_cast<unsigned char>(domain[i]);
      if (!isAsciiLetterOrDigit(c) && c != '-') return false;
      continue;
    }
    const std::string_view label = domain.substr(labelStart, i - labelStart);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    labelStart = i + 1;
  }
  return true;
}

MailStatus parseMailbox(std::string_view text, Mailbox& out) {
  // Nothing of an earlier value remains. After a failure, out may hold the parts read so far and
  // should not be used.
  out = {};
  if (auto st = checkHeaderText(text, "An address"); !st.ok()) return st;
  const std::string_view t = trim(text);
  // The last "<" is taken, so one inside a quoted name does not start the address.
  const std::size_t open = t.rfind('<');
  if (open == std::string_view::npos) {
    if (t.find('>') != std::string_view::npos) {
      return {MailError::InvalidAddress, "Not a valid e-mail address: \"" + std::string(t) + "\"."};
    }
    out.address = std::string(t);
  } else {
    const std::size_t close = t.find('>', open);
    // Only blanks may follow the closing bracket.
    if (close == std::string_view::npos || !trim(t.substr(close + 1)).empty()) {
      return {MailError::InvalidAddress, "Not a valid e-mail address: \"" + std::string(t) + "\"."};
    }
    out.address = std::string(trim(t.substr(open + 1, close - open - 1)));
    std::string_view name = trim(t.substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
      name = name.substr(1, name.size() - 2);
      for (std::size_t i = 0; i < name.size(); ++i) {
        // A backslash stands for the character after it, so \" gives a quote. One at the very end
        // has nothing to protect and is kept.
        if (name[i] == '\\' && i + 1 < name.size()) ++i;
        out.name += name[i];
      }
    } else {
      out.name = std::string(name);
    }
  }
  if (!isValidAddress(out.address)) {
    return {MailError::InvalidAddress, "Not a valid e-mail address: \"" + std::string(t) + "\"."};
  }
  return {};
}

// Splits at commas and semicolons outside quotes and angle brackets and parses each entry. It
// stops at the first bad one, with the entries before it already in out.
MailStatus parseAddressList(std::string_view text, std::vector<Mailbox>& out) {
  out.clear();
  auto take = [&](std::size_t from, std::size_t to) -> MailStatus {
    const std::string_view entry = trim(text.substr(from, to - from));
    // Empty entries are passed over, so doubled or trailing separators do no harm and an empty
    // text gives an empty list.
    if (entry.empty()) return {};
    Mailbox m;
    if (auto st = parseMailbox(entry, m); !st.ok()) return st;
    out.push_back(std::move(m));
    return {};
  };
  bool quoted = false;
  bool angle = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Steps over the escaped character, so \" does not end the quoted name. In "Shop, Main" the
      // comma is part of the name; if the quote is never closed, the rest of the text is one
      // entry.
      if (c == '\\')
        ++i;
      else if (c == '"')
        quoted = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '<') {
      angle = true;
    } else if (c == '>') {
      angle = false;
    } else if ((c == ',' || c == ';') && !angle) {
      if (auto st = take(start, i); !st.ok()) return st;
      start = i + 1;
    }
  }
  // The last entry has no separator after it and is taken here.
  return take(start, text.size());
}

// Puts the name in as it stands, without the quoting and encoding of mailboxHeader, so the result
// is not meant for a header.
std::string formatMailbox(const Mailbox& mailbox) {
  const std::string_view name = trim(mailbox.name);
  if (name.empty()) return mailbox.address;
  return std::string(name) + " <" + mailbox.address + ">";
}

std::vector<std::string> splitAttachmentList(std::string_view list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t bar = list.find('|', start);
    if (bar == std::string_view::npos) bar = list.size();
    const std::string_view entry = trim(list.substr(start, bar - start));
    if (!entry.empty()) out.emplace_back(entry);
    // When no bar is left, bar is the list's size and start moves past it, which ends the loop.
    start = bar + 1;
  }
  return out;
}

std::string contentTypeFor(std::string_view fileName) {
  // The size must equal the number of rows. A spare row would have an empty extension, which would
  // match a name ending in a dot and give an empty type.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kTypes{{
      {"pdf", "application/pdf"},
      {"txt", "text/plain"},
      {"csv", "text/csv"},
      {"htm", "text/html"},
      {"html", "text/html"},
      {"xml", "application/xml"},
      {"json", "application/json"},
      {"rtf", "application/rtf"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"png", "image/png"},
      {"gif", "image/gif"},
      {"bmp", "image/bmp"},
      {"tif", "image/tiff"},
      {"tiff", "image/tiff"},
      {"svg", "image/svg+xml"},
      {"doc", "application/msword"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xls", "application/vnd.ms-excel"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"ppt", "application/vnd.ms-powerpoint"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"odt", "application/vnd.oasis.opendocument.text"},
      {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
      {"zip", "application/zip"},
      {"gz", "application/gzip"},
      {"ics", "text/calendar"},
      {"vcf", "text/vcard"},
  }};
  const std::size_t slash = fileName.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  // The dot is sought after the last separator only, so a folder such as "v1.2/readme" lends no
  // extension. With several dots the last counts: "a.tar.gz" is looked up as "gz".
  const std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string ext = lowerAscii(trim(base.substr(dot + 1)));
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return std::string(type);
  }
  return "application/octet-stream";
}

// Stops at the first problem and reports it. An ok result is what allows buildMessage to write the
// values into headers without looking at them again.
MailStatus checkMessage(const Message& m) {
  if (m.from.address.empty()) return {MailError::InvalidAddress, "The message has no sender address."};
  if (auto st = checkMailbox(m.from, "The sender"); !st.ok()) return st;
  const std::pair<const std::vector<Mailbox>*, const char*> lists[] = {
      {&m.to, "A To address"}, {&m.cc, "A Cc address"}, {&m.bcc, "A Bcc address"}, {&m.replyTo, "A Reply-To address"}};
  for (const auto& [list, what] : lists) {
    for (const auto& mb : *list) {
      if (auto st = checkMailbox(mb, what); !st.ok()) return st;
    }
  }
  // Bcc alone is enough, but a Reply-To address is no recipient.
  if (m.to.empty() && m.cc.empty() && m.bcc.empty()) {
    return {MailError::NoRecipient, "The message has no recipient."};
  }
  if (auto st = checkHeaderText(m.subject, "The subject"); !st.ok()) return st;
  if (!m.receiptTo.empty()) {
    if (auto st = checkAddress(m.receiptTo, "The receipt address"); !st.ok()) return st;
  }
  for (const auto& a : m.attachments) {
    if (trim(a.path).empty()) return {MailError::Attachment, "An attachment has no file name."};
    // Checks the name that will be shown, which comes from the path when no file name is given.
    if (auto st = checkHeaderText(shownName(a), "An attachment's name"); !st.ok()) return st;
    if (!a.contentType.empty() && !validContentType(a.contentType)) {
      return {MailError::InvalidHeader, "An attachment's content type is not valid."};
    }
  }
  return {};
}

namespace {

// An attachment is a plain file of at most this size; anything else fails the message.
constexpr std::uintmax_t kMaxAttachmentBytes = std::uintmax_t{64} << 20;

// An attachment's bytes: a plain file only (never a device, a pipe or a folder, which could
// be read without end), its size known and within the limit before anything is read, and
// never more than that read should it grow meanwhile.
std::optional<std::string> readAttachment(const std::string& path) {
  const std::string p = mapPath(path);
  if (p.empty()) return std::nullopt;
  // Opening a pipe for reading would wait for a writer; O_NONBLOCK returns at once, so the type
  // check below can refuse it.
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  struct stat st {};
  // The open descriptor is examined, not the path, so the file checked is the file read. The limit
  // is 64 * 1024 * 1024 = 67108864 bytes, and a file of exactly that size passes.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) <= kMaxAttachmentBytes) {
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    bool failed = false;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      // 0 means the file has become shorter than its recorded size. That is no failure: what was
      // read is kept and the buffer cut to it.
      if (n <= 0) {
        failed = n < 0;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    // An empty file gives an empty string, while an empty optional means it could not be read.
    if (!failed) out = std::move(bytes);
  }
  ::close(fd);
  return out;
}

}  // namespace

BuiltMessage buildMessage(const Message& m, std::time_t now) {
  BuiltMessage out;
  out.status = checkMessage(m);
  if (!out.status.ok()) return out;

  std::vector<Part> attachments;
  for (const auto& a : m.attachments) {
    const std::string path(trim(a.path));
    // Attachments are read before any output is written, so a failure here returns a status with
    // no bytes and no recipients.
    const auto bytes = readAttachment(path);
    if (!bytes) {
      out.status = {MailError::Attachment, "The attachment \"" + path + "\" cannot be read."};
      return out;
    }
    const std::string name = shownName(a);
    const std::string type = a.contentType.empty() ? contentTypeFor(name) : a.contentType;
    Part p;
    // The name is given in both headers because mail readers differ in which one they use.
    p.headers = fold("Content-Type: " + type + "; " + mimeParam("name", name)) +
                "Content-Transfer-Encoding: base64\r\n" +
                fold("Content-Disposition: attachment; " + mimeParam("filename", name));
    p.content = base64Lines(*bytes);
    attachments.push_back(std::move(p));
  }

  Part body;
  if (!m.text.empty() && !m.html.empty()) {
    // The plain text goes first, since readers take the last alternative they can show as the
    // preferred one.
    multipart("alternative", {textPart("plain", m.text, m.textEncoding), textPart("html", m.html, m.htmlEncoding)},
              body);
  } else if (!m.html.empty()) {
    body = textPart("html", m.html, m.htmlEncoding);
  } else {
    // Also used when both bodies are empty, so a message has a text part in any case.
    body = textPart("plain", m.text, m.textEncoding);
  }
  if (!attachments.empty()) {
    // The body goes in front of the attachments. It is moved from here and gets its new value only
    // after the outer multipart is built.
    attachments.insert(attachments.begin(), std::move(body));
    Part mixed;
    multipart("mixed", attachments, mixed);
    body = std::move(mixed);
  }

  const std::string domain = m.from.address.substr(m.from.address.find('@') + 1);
  out.messageId = "<" + randomHex(16) + "." + std::to_string(static_cast<long long>(now)) + "@" + domain + ">";

  std::string& h = out.bytes;
  h += "Date: " + dateHeader(now) + "\r\n";
  h += fold("From: " + mailboxHeader(m.from));
  if (!m.replyTo.empty()) h += fold("Reply-To: " + mailboxListHeader(m.replyTo));
  if (!m.to.empty()) h += fold("To: " + mailboxListHeader(m.to));
  if (!m.cc.empty()) h += fold("Cc: " + mailboxListHeader(m.cc));
  // A message sent only by Bcc gets an empty group here. Bcc addresses appear in no header, only
  // in the recipients below.
  if (m.to.empty() && m.cc.empty()) h += "To: undisclosed-recipients:;\r\n";
  h += fold("Subject: " + unstructured(m.subject));
  // Not folded: the id contains no blank to break at.
  h += "Message-ID: " + out.messageId + "\r\n";
  if (!m.receiptTo.empty()) h += "Disposition-Notification-To: <" + m.receiptTo + ">\r\n";
  h += "MIME-Version: 1.0\r\n";
  h += body.headers;
  // The empty line that ends the headers. body.headers already ends its own last line.
  h += "\r\n";
  h += body.content;
  h += "\r\n";

  // Each address is listed once, in the order To, Cc, Bcc and in the spelling met first. The
  // comparison ignores ASCII case, so "A@x" in To and "a@X" in Bcc give one recipient, "A@x".
  for (const auto* list : {&m.to, &m.cc, &m.bcc}) {
    for (const auto& mb : *list) {
      const std::string key = lowerAscii(mb.address);
      const bool seen = std::any_of(out.recipients.begin(), out.recipients.end(),
                                    [&](const std::string& r) { return lowerAscii(r) == key; });
      if (!seen) out.recipients.push_back(mb.address);
    }
  }
  return out;
}

}  // namespace crv::mail
