// Any bytes as a card processor's reply to a transaction (the processor, or anything on the
// line in between, answers what it likes): read as the card transaction reads it. Nothing
// beyond the part read decides anything, every text is cut to what the hand-off keeps, and a
// number that is not one reads as 0, never as part of one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cards/cardreply.h"

namespace {

using crv::ar::CardReply;

bool same(const CardReply& a, const CardReply& b) {
  return a.status == b.status && a.refNo == b.refNo && a.authCode == b.authCode && a.avsResult == b.avsResult &&
         a.cvvResult == b.cvvResult && a.memo == b.memo && a.acqRefData == b.acqRefData && a.balance == b.balance &&
         a.authorized == b.authorized && a.textResponse == b.textResponse && a.returnCode == b.returnCode;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const CardReply r = crv::ar::readCardReply(reply);
  for (const std::string* text : {&r.refNo, &r.authCode, &r.avsResult, &r.cvvResult, &r.memo, &r.acqRefData, &r.textResponse})
    if (text->size() > 50) __builtin_trap();
  if (r.returnCode.size() > crv::ar::MaxReturnCode) __builtin_trap();
  const std::string status = crv::ar::replyTag(reply.substr(0, crv::ar::MaxReplyBytes), "CmdStatus");
  if ((r.status == CardReply::Status::Approved) != (status == "Approved")) __builtin_trap();
  if ((r.status == CardReply::Status::Unknown) != (status != "Approved" && status != "Declined" && status != "Error"))
    __builtin_trap();
  // What follows the part read changes nothing.
  if (reply.size() >= crv::ar::MaxReplyBytes) {
    std::string longer(reply.substr(0, crv::ar::MaxReplyBytes));
    longer += "<CmdStatus>Approved</CmdStatus><Balance>99</Balance>";
    if (!same(crv::ar::readCardReply(longer), r)) __builtin_trap();
  }
  // A balance written back as the processor writes it reads as the same amount.
  if (!r.balance.isZero()) {
    const std::string again = "<Balance>" + r.balance.toString() + "</Balance>";
    if (!(crv::ar::readCardReply(again).balance == r.balance)) __builtin_trap();
  }
  return 0;
}
