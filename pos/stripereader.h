#pragma once
// A magnetic-stripe reader types the stripe like a keyboard, track after track, and ends it
// with Enter: "%" starts a bank card's track one ("%B<number>^<last>/<first>^<yymm>…?", then
// its track two ";<number>=<yymm>…?"), ";" a gift card's track two (";<number>=<yymm>…?").
// The reader below takes those keystrokes as the window hears them (a key code and its
// modifiers) and gives back the stripe's text, start sentinel first, in upper case.
//
// The keys are those of a US keyboard: a character and its shifted one on each key (Shift+5
// is "%", Shift+6 "^", Shift+/ "?"); a Shift pressed on its own shifts the next keystroke (a
// reader that sends its shifts as keys of their own), and a digit of the numeric keypad is
// that digit whether shifted or not. Spaces are kept only between characters, and a swipe
// that never ends ends by itself at 200 characters, all the card entry holds.
#include <string>
#include <vector>

namespace crv::pos {

class StripeReader {
 public:
  // The track a start sentinel opens: 1 for "%" (Shift+5), 2 for ";"; 0 for any other key.
  static int trackStartedBy(int key);
  // The keys that start a swipe.
  static std::vector<int> startKeys();
  // Every keystroke a reader may type within a swipe, for the window's key alerts.
  static std::vector<int> keys();

  void start(int track);
  // One keystroke of the swipe; false once the swipe has ended (Enter, or its last keystroke).
  bool take(int key);
  // Ends the swipe where it stands.
  void stop() { reading_ = false; }

  bool reading() const { return reading_; }
  int track() const { return track_; }
  // The track as read: "%B4111…^DOE/JOHN^2712…?" or ";6006…=2512…?".
  const std::string& text() const { return text_; }

 private:
  bool reading_ = false;
  int track_ = 0;
  bool shiftNext_ = false;
  int spaces_ = 0;
  std::string text_;
};

}  // namespace crv::pos
