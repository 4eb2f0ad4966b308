// The stripe as a reader's keystrokes give it back: shifted characters, Shifts sent as keys of
// their own, keypad digits, spaces only between characters, Enter at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/constants.h"
#include "pos/stripereader.h"

namespace postest {
namespace {

using crv::pos::StripeReader;
namespace KEY = crv::ui::KEY;

// Key codes, not characters: unshifted they read as slash, equals and semicolon, and Shift with
// the slash key reads as a question mark.
constexpr int kSlash = 0xBF, kEqual = 0xBB, kSemicolon = 0xBA;

// Each case runs on a fresh reader. The start sentinel comes from start() by track number, so the
// key lists leave it out: track 2 with a lone 9 already reads ";9".
TEST(StripeReader, GivesBackTheTrackAsTyped) {
  struct Case {
    const char* what;
    int track;
    std::vector<int> keys;
    std::string stripe;
    bool ended;
  };
  // In the second case the lone Shift is spent on B, so the 4 after it stays a 4, while the next
  // Shift turns 6 into a caret. Letters come out as capitals whether shifted or not.
  const Case cases[] = {
      {"track one, Shift held", 1,
       {KEY::Shift | 'B', '4', '1', KEY::Shift | '6', KEY::Shift | 'D', kSlash, KEY::Shift | 'J', KEY::Shift | '6', '2', '7',
        KEY::Shift | kSlash, KEY::Enter},
       "%B41^D/J^27?", true},
      {"Shift as a key of its own shifts only the next key", 1,
       {KEY::Shift, 'B', '4', KEY::Shift, '6', 'A', KEY::Enter}, "%B4^A", true},
      {"a keypad digit is its digit, shifted or not", 2, {0x61, KEY::Shift | 0x62, kEqual, KEY::Enter}, ";12=", true},
      {"spaces only between characters", 1,
       {'B', KEY::Space, KEY::Space, 'A', KEY::Space, KEY::Space, KEY::Enter}, "%B  A", true},
      {"track two keeps its sentinel; a second track follows the first", 1,
       {'B', KEY::Shift | kSlash, kSemicolon, '4', KEY::Shift | kSlash, KEY::Shift | KEY::Enter}, "%B?;4?", true},
      {"nothing read", 1, {KEY::Enter}, "", true},
      {"still reading without its Enter", 2, {'9'}, ";9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StripeReader r;
    r.start(c.track);
    for (int k : c.keys) r.take(k);
    EXPECT_EQ(r.text(), c.stripe);
    EXPECT_EQ(r.reading(), !c.ended);
  }
}

// The limit counts the sentinel: 1 for the semicolon, 198 keys answered with true, and one last 7
// that is stored but answered with false, which makes 200.
TEST(StripeReader, StopsAtWhatTheCardEntryHolds) {
  StripeReader r;
  r.start(2);
  int taken = 0;
  while (r.take('7')) ++taken;
  EXPECT_EQ(r.text().size(), 200u);
  EXPECT_EQ(taken, 198);
  EXPECT_FALSE(r.reading());
}

// A percent sign is Shift with 5. The same key unshifted, or a shifted semicolon, starts no track
// and gives 0.
TEST(StripeReader, StartsOnPercentAndSemicolonOnly) {
  EXPECT_EQ(StripeReader::trackStartedBy(KEY::Shift | '5'), 1);
  EXPECT_EQ(StripeReader::trackStartedBy(kSemicolon), 2);
  EXPECT_EQ(StripeReader::trackStartedBy('5'), 0);
  EXPECT_EQ(StripeReader::trackStartedBy(KEY::Shift | kSemicolon), 0);
}

}  // namespace
}  // namespace postest
