#pragma once
// What a card entry holds: a typed number, or the text a magnetic-stripe reader types.
//   "%B<number>^<last>/<first>^<yymm>…"  track one of a bank card: number, name, expiry;
//                                        brand by the number: 4 VISA, 5 M/C, 6011 DCVR, OTHR
//   "%E…"                                track one of an American Express card: number at
//                                        5–20, year at 22–23, month at 24–25; brand 37 AMEX
//   "%<other>…"                          track one the reader did not recognise: all of it
//                                        is the number
//   ";<number>=…"                        track two, taken as a gift card: brand "PrePaid"
// Anything else was typed by hand and is the number as it stands.
#include <string>
#include <string_view>

namespace crv::ar {

struct SwipedCard {
  bool swiped = false;  // a reader's track (track one or two)
  int track = 0;        // 1 or 2; 0 typed
  std::string number;
  std::string brand;    // blank for a typed number
  bool hasName = false;
  std::string lastName, firstName;
  bool hasExpiry = false;
  std::string year, month;
};

SwipedCard parseCardEntry(std::string_view entry);

}  // namespace crv::ar
