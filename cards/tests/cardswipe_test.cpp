/*
 * Checks how one text from the card entry, typed or read from a stripe, is split into number,
 * brand, holder and expiry. Well-formed entries are compared part by part, while cut-off tracks
 * must still count as swiped and give no expiry.
 */
#include "cards/cardswipe.h"

#include <gtest/gtest.h>

namespace {

using crv::ar::parseCardEntry;
using crv::ar::SwipedCard;

TEST(CardEntry, ReadersTracksAndTypedNumbers) {
  struct Case {
    const char* entry;
    int track;
    const char *number, *brand, *last, *first, *year, *month;
  };
  // The expiry is read as year, then month, so 2712 gives 27 and 12. The `%E` number keeps its
  // trailing blank, and a `%` text of no known form comes back whole as the number.
  const Case cases[] = {
      {"4111111111111111", 0, "4111111111111111", "", "", "", "", ""},
      {"%B4111111111111111^SMITH/ JOHN^2712101000000?", 1, "4111111111111111", "VISA", "SMITH", "JOHN", "27", "12"},
      {"%B5454545454545454^DOE/JANE^2905?", 1, "5454545454545454", "M/C", "DOE", "JANE", "29", "05"},
      {"%B6011000990139424^ROE/RICH^2801?", 1, "6011000990139424", "DCVR", "ROE", "RICH", "28", "01"},
      {"%B3000000000000004^CO^2601?", 1, "3000000000000004", "OTHR", "CO", "", "26", "01"},
      {"%E  378282246310005 ^2710", 1, "378282246310005 ", "AMEX", "", "", "27", "10"},
      {"%XSOMETHING", 1, "%XSOMETHING", "", "", "", "", ""},
      {";6035710000001234=4912?", 2, "6035710000001234", "PrePaid", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const SwipedCard card = parseCardEntry(c.entry);
    EXPECT_EQ(card.track, c.track);
    EXPECT_EQ(card.swiped, c.track != 0);
    EXPECT_EQ(card.number, c.number);
    EXPECT_EQ(card.brand, c.brand);
    EXPECT_EQ(card.lastName, c.last);
    EXPECT_EQ(card.firstName, c.first);
    EXPECT_EQ(card.year, c.year);
    EXPECT_EQ(card.month, c.month);
  }
}

TEST(CardEntry, ABrokenTrackNeverReadsPastItsEnd) {
  // The entries break off at different places: after the opening characters, within or after the
  // number, after the name, and one digit into the expiry.
  for (const char* entry : {"%B", "%B4111^", "%B4111^NAME", "%B4111^NAME^2", "%E12", ";", ";1234"}) {
    SCOPED_TRACE(entry);
    const SwipedCard card = parseCardEntry(entry);
    EXPECT_TRUE(card.swiped);
    EXPECT_FALSE(card.hasExpiry);
  }
}

}  // namespace
