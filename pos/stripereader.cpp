#include "pos/stripereader.h"

#include <cstddef>
#include <string_view>

#include "platform/ui/constants.h"

namespace crv::pos {

namespace {

namespace KEY = crv::ui::KEY;

// What the card entry holds: both tracks of a bank card's stripe with room to spare.
constexpr std::size_t kMostCharacters = 200;
constexpr int kSemicolonKey = 0xBA;
constexpr int kKeypad0 = 0x60;

// The punctuation keys of a US keyboard: key code, character, shifted character.
struct PunctuationKey {
  int code;
  char plain;
  char shifted;
};
constexpr PunctuationKey kPunctuation[] = {{kSemicolonKey, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
                                           {0xBE, '.', '>'},          {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'},
                                           {0xDC, '\\', '|'},         {0xDD, ']', '}'}, {0xDE, '\'', '"'}};
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";

// The character a key gives, shifted or not; 0 for a key that gives none.
char characterOf(int code, bool shifted) {
  if (code >= 'A' && code <= 'Z') return static_cast<char>(code);
  if (code >= '0' && code <= '9') return shifted ? kShiftedDigits[static_cast<std::size_t>(code - '0')] : static_cast<char>(code);
  if (code >= kKeypad0 && code <= kKeypad0 + 9) return static_cast<char>('0' + code - kKeypad0);
  if (code == KEY::Space) return ' ';
  for (const PunctuationKey& k : kPunctuation)
    if (k.code == code) return shifted ? k.shifted : k.plain;
  return 0;
}

}  // namespace

int StripeReader::trackStartedBy(int key) {
  if (key == (KEY::Shift | '5')) return 1;
  if (key == kSemicolonKey) return 2;
  return 0;
}

std::vector<int> StripeReader::startKeys() { return {KEY::Shift | '5', kSemicolonKey}; }

std::vector<int> StripeReader::keys() {
  std::vector<int> codes{KEY::Space, KEY::Enter};
  for (int c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  for (int c = '0'; c <= '9'; ++c) codes.push_back(c);
  for (int c = kKeypad0; c <= kKeypad0 + 9; ++c) codes.push_back(c);
  for (const PunctuationKey& k : kPunctuation) codes.push_back(k.code);
  std::vector<int> all{KEY::Shift};
  for (int c : codes) {
    all.push_back(c);
    all.push_back(KEY::Shift | c);
  }
  return all;
}

void StripeReader::start(int track) {
  reading_ = true;
  track_ = track;
  shiftNext_ = false;
  spaces_ = 0;
  // Track two keeps its sentinel from the start; track one gets its "%" back with its first
  // character, so a swipe that brings nothing leaves the card number blank.
  text_.clear();
  if (track == 2) text_ = ';';
}

bool StripeReader::take(int key) {
  if (!reading_) return false;
  const int code = KEY::base(key);
  if (code == KEY::Enter) {
    reading_ = false;
    return false;
  }
  if (code == 0 && (KEY::modifiers(key) & KEY::Shift) != 0) {
    shiftNext_ = true;
  } else {
    const bool shifted = shiftNext_ || (KEY::modifiers(key) & KEY::Shift) != 0;
    shiftNext_ = false;
    const char c = characterOf(code, shifted);
    if (c == ' ') {
      ++spaces_;
    } else if (c != 0) {
      if (track_ == 1 && text_.empty()) text_ = '%';
      text_.append(static_cast<std::size_t>(spaces_), ' ');
      spaces_ = 0;
      text_ += c;
    }
  }
  if (text_.size() >= kMostCharacters) reading_ = false;
  return reading_;
}

}  // namespace crv::pos
