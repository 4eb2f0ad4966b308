#include "contacts/fromcheck.h"

#include <cstdint>

namespace crv::cm {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool letter(char c) { return c >= 'A' && c <= 'Z'; }
bool wordChar(char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'; }
// "Any one character" of the form, as the window has always read it: not a line break.
bool anyChar(char c) { return c != '\n' && c != '\r'; }

// The states of the form, each a bit; every character moves the whole set at once.
enum : std::uint16_t {
  Start = 1 << 0,
  Local = 1 << 1,     // before "@", at least one character read
  AtSign = 1 << 2,    // just after "@": a run must start
  InRun = 1 << 3,     // inside a run of word characters
  AfterRun = 1 << 4,  // after a run's closing character: another run, or the ending letters
  Letters1 = 1 << 5,  // the ending letters: one read
  Letters2 = 1 << 6,  // two read (the text may end here)
  Letters3 = 1 << 7,
  Letters4 = 1 << 8,
};

std::uint16_t step(std::uint16_t states, char c) {
  std::uint16_t next = 0;
  if ((states & (Start | Local)) && wordChar(c)) next |= Local;
  if ((states & Local) && c == '@') next |= AtSign;
  if ((states & (AtSign | InRun | AfterRun)) && wordChar(c)) next |= InRun;
  if ((states & InRun) && anyChar(c)) next |= AfterRun;
  if ((states & AfterRun) && letter(c)) next |= Letters1;
  if ((states & Letters1) && letter(c)) next |= Letters2;
  if ((states & Letters2) && letter(c)) next |= Letters3;
  if ((states & Letters3) && letter(c)) next |= Letters4;
  return next;
}

}  // namespace

std::string fromAddress(std::string_view from) {
  std::string_view address = from;
  if (from.find('>') != std::string_view::npos) {
    const std::size_t lt = from.find('<');
    if (lt == std::string_view::npos) {
      address = from.substr(0, from.size() - 1);
    } else {
      const std::size_t begin = lt + 1;
      address = begin + 1 <= from.size() ? from.substr(begin, from.size() - 1 - begin) : std::string_view();
    }
  }
  std::string out(address.substr(0, 100));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool plausibleFrom(std::string_view address) {
  std::uint16_t states = Start;
  for (char c : address) {
    states = step(states, upper(c));
    if (states == 0) return false;
  }
  return (states & (Letters2 | Letters3 | Letters4)) != 0;
}

}  // namespace crv::cm
