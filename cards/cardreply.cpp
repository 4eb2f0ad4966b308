/*
 * Turns the processor's tagged reply text into a CardReply. readCardReply limits the length, then
 * pulls each field out by name through replyTag, which searches the whole text each time, so the
 * order of the tags does not matter.
 */
#include "cards/cardreply.h"

#include <utility>

namespace crv::ar {

namespace {

// Character entities of a reply value read back; an unknown one stays as it is.
std::string unescaped(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  static const std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  // A single pass that does not rescan its output: "&amp;lt;" becomes "&lt;", not "<".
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

Decimal numberOf(const std::string& text) { return Decimal::parse(text).value_or(Decimal(0)); }

}  // namespace

std::string replyTag(std::string_view reply, std::string_view tag) {
  const std::string open = '<' + std::string(tag) + '>';
  const std::string close = "</" + std::string(tag) + ">";
  const std::size_t a = reply.find(open);
  const std::size_t b = reply.find(close);
  // The last test also keeps the length below from wrapping around when the closing tag comes
  // first.
  if (a == std::string_view::npos || b == std::string_view::npos || b < a + open.size()) return "";
  std::string v = unescaped(reply.substr(a + open.size(), b - a - open.size()));
  // Cut after the entities are read back, so each counts as one character and none is split.
  if (v.size() > 50) v.resize(50);
  return v;
}

CardReply readCardReply(std::string_view reply) {
  // A tag whose closing part lies beyond the cut reads as empty.
  if (reply.size() > MaxReplyBytes) reply = reply.substr(0, MaxReplyBytes);
  CardReply r;
  // The match is exact; other text, or a missing tag, leaves the status Unknown.
  const std::string cmd = replyTag(reply, "CmdStatus");
  if (cmd == "Approved") r.status = CardReply::Status::Approved;
  else if (cmd == "Declined") r.status = CardReply::Status::Declined;
  else if (cmd == "Error") r.status = CardReply::Status::Error;
  r.refNo = replyTag(reply, "RefNo");
  r.authCode = replyTag(reply, "AuthCode");
  r.avsResult = replyTag(reply, "AVSResult");
  r.cvvResult = replyTag(reply, "CVVResult");
  r.memo = replyTag(reply, "Memo");
  r.acqRefData = replyTag(reply, "AcqRefData");
  r.balance = numberOf(replyTag(reply, "Balance"));
  r.authorized = numberOf(replyTag(reply, "Authorize"));
  r.textResponse = replyTag(reply, "TextResponse");
  r.returnCode = replyTag(reply, "DSIXReturnCode");
  if (r.returnCode.size() > MaxReturnCode) r.returnCode.resize(MaxReturnCode);
  return r;
}

}  // namespace crv::ar
