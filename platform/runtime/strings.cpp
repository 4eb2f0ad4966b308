/*
 * Implements UTF-8 decoding and the runtime's text functions, which count in characters rather
 * than bytes. Everything rests on decodeAt, which judges one sequence; utf8Next, charBytes and
 * prefixBytes turn its verdict into steps of at least one byte, so loops over broken text still
 * end. Case mapping, Soundex and capitalisation walk the text through utf8Next. MATCH chooses
 * between plain, Soundex, wildcard and regular-expression comparison, the last two on code points
 * from decodeAll. The functions keep no state between calls.
 */
#include "platform/runtime/strings.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace crv {

// ---------------------------------------------------------------- UTF-8

namespace {

bool cont(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence at s[i] and its code point, or 0 when the byte at s[i]
// does not begin one (stray continuation byte, overlong form, surrogate, cut-off sequence).
std::size_t decodeAt(std::string_view s, std::size_t i, char32_t& cp) {
  // The caller guarantees i < s.size(), since the lead byte is read unchecked; later bytes are
  // read only after avail shows they exist. cp stays unset when the result is 0.
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  std::size_t avail = s.size() - i;
  unsigned char b0 = b(0);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  // 80..BF are continuation bytes, and C0 and C1 could only begin overlong forms of ASCII.
  if (b0 < 0xC2) return 0;
  if (b0 < 0xE0) {
    if (avail < 2 || !cont(b(1))) return 0;
    // The lead byte gives the high bits and each continuation byte six more: C3 A9 becomes (3 <<
    // 6) | 29 hex = E9, é.
    cp = (char32_t(b0 & 0x1F) << 6) | (b(1) & 0x3F);
    return 2;
  }
  if (b0 < 0xF0) {
    if (avail < 3) return 0;
    // The second byte alone decides the special cases: after E0 anything below A0 would be
    // overlong, and after ED anything above 9F would be a surrogate.
    unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80, hi = b0 == 0xED ? 0x9F : 0xBF;
    if (b(1) < lo || b(1) > hi || !cont(b(2))) return 0;
    cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return 3;
  }
  if (b0 < 0xF5) {
    if (avail < 4) return 0;
    // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass 10FFFF,
    // the last code point.
    unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80, hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (b(1) < lo || b(1) > hi || !cont(b(2)) || !cont(b(3))) return 0;
    cp = (char32_t(b0 & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) |
         (b(3) & 0x3F);
    return 4;
  }
  return 0;
}

std::size_t charBytes(std::string_view s, std::size_t i) {
  char32_t cp;
  std::size_t n = decodeAt(s, i, cp);
  // Never 0, so a loop that steps by this result always moves on.
  return n ? n : 1;
}

// Bytes of the first n characters of s (all of s when it has fewer).
std::size_t prefixBytes(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  while (n > 0 && i < s.size()) {
    i += charBytes(s, i);
    --n;
  }
  return i;
}

// Characters of a text as code points; a stray byte b becomes 0xDC00+b, a lone surrogate that
// no decoded character can equal, so broken bytes only ever match themselves.
std::u32string decodeAll(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    bool ok;
    char32_t cp = utf8Next(s, i, &ok);
    // A stray byte is at most FF, so the sum stays within DC80..DCFF, inside the surrogates that
    // decodeAt refuses to produce.
    out.push_back(ok ? cp : 0xDC00 + cp);
  }
  return out;
}

std::string_view dropLeadingBlanks(std::string_view s) {
  std::size_t k = s.find_first_not_of(' ');
  return k == std::string_view::npos ? std::string_view() : s.substr(k);
}

// ---------------------------------------------------------------- letters

char32_t upperOf(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0x80) return c;
  // à..þ sit 32 above À..Þ. F7 (÷) is left out because it would turn into ×; ÿ lies outside the
  // range as its capital is not in Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  switch (c) {
    case 0xFF: return 0x178;   // ÿ Ÿ
    case 0x161: return 0x160;  // š Š
    case 0x153: return 0x152;  // œ Œ
    case 0x17E: return 0x17D;  // ž Ž
    default: return c;
  }
}

char32_t lowerOf(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0x80) return c;
  // The mirror of upperOf: D7 (×) is no letter, and DF (ß) lies past the end of the range because
  // it has no single-character partner here.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x178: return 0xFF;
    case 0x160: return 0x161;
    case 0x152: return 0x153;
    case 0x17D: return 0x17E;
    default: return c;
  }
}

// Applies f to each well-formed character and copies stray bytes through unchanged. The result can
// differ in byte length, since f may return a character of another encoded size.
template <class F>
std::string mapChars(std::string_view s, F f) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t at = i;
    bool ok;
    char32_t cp = utf8Next(s, i, &ok);
    if (ok)
      utf8Append(out, f(cp));
    else
      out.append(s.substr(at, i - at));
  }
  return out;
}

// What ends a word for capitalisation: ASCII punctuation and blanks (not the apostrophe), the
// Latin-1 signs, and general punctuation other than the typographic apostrophe.
bool wordSeparator(char32_t c) {
  if (c < 0x80) return !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'');
  // The three exceptions, ª, µ and º, count as letters and so do not end a word.
  if (c >= 0xA0 && c <= 0xBF) return c != 0xAA && c != 0xB5 && c != 0xBA;
  if (c == 0xD7 || c == 0xF7) return true;
  if (c >= 0x2000 && c <= 0x206F) return c != 0x2019;
  return false;
}

// The A-Z letter a Latin letter counts as for Soundex; 0 for anything that is not a letter.
char soundexLetter(char32_t c) {
  // Folding to upper case first means the table and the switch need only capitals, plus ß, which
  // upperOf leaves alone.
  c = upperOf(c);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c);
  if (c >= 0xC0 && c <= 0xDE) {
    static constexpr char base[] = "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUYTS";
    // Indexed from À: É is C9, so entry 9 gives E. The zero entry belongs to D7 (×), which is not
    // a letter.
    return base[c - 0xC0];
  }
  switch (c) {
    case 0xDF: return 'S';   // ß
    case 0x160: return 'S';  // Š
    case 0x152: return 'O';  // Œ
    case 0x17D: return 'Z';  // Ž
    case 0x178: return 'Y';  // Ÿ
    default: return 0;
  }
}

char soundexDigit(char l) {
  switch (l) {
    case 'B': case 'F': case 'P': case 'V': return '1';
    case 'C': case 'G': case 'J': case 'K': case 'Q': case 'S': case 'X': case 'Z': return '2';
    case 'D': case 'T': return '3';
    case 'L': return '4';
    case 'M': case 'N': return '5';
    case 'R': return '6';
    default: return '0';  // vowels, and H and W, which the caller treats apart
  }
}

// ---------------------------------------------------------------- wildcard

bool wildMatch(const std::u32string& v, const std::u32string& p) {
  // star is the index of the last * met in the pattern, and mark is the position in v where the
  // text after that star is currently being tried.
  std::size_t i = 0, j = 0, star = std::u32string::npos, mark = 0;
  while (i < v.size()) {
    if (j < p.size() && (p[j] == U'?' || p[j] == v[i])) {
      ++i;
      ++j;
    } else if (j < p.size() && p[j] == U'*') {
      star = j++;
      mark = i;
    } else if (star != std::u32string::npos) {
      // On a mismatch the last star takes one more character and the rest of the pattern starts
      // again. For "abcbd" against "a*bd", the b at index 1 fails on c, so mark moves on until the
      // b at index 3 fits. Earlier stars need no retry, because widening the last one covers the
      // same ground.
      j = star + 1;
      i = ++mark;
    } else {
      return false;
    }
  }
  while (j < p.size() && p[j] == U'*') ++j;
  // Stars left over match empty text, so "ab*" accepts "ab"; any other remaining pattern character
  // means no match.
  return j == p.size();
}

// ---------------------------------------------------------------- regular expressions
// Parsed to a tree, compiled to a small program and run as a set of simultaneous threads
// (one pass over the value, no backtracking).

class Regex {
 public:
  // Parses and compiles in one go. A } without its { stops parseAlt before the end of the pattern,
  // which the position test turns into an invalid pattern. No program is emitted then, so search
  // may be called only when valid() is true.
  Regex(const std::u32string& pattern, bool noCase) : pat_(pattern), noCase_(noCase) {
    int root = parseAlt(0);
    if (!ok_ || pos_ != pat_.size()) {
      ok_ = false;
      return;
    }
    emit(root);
    prog_.push_back({Op::Match, 0, 0, 0});
  }

  bool valid() const { return ok_; }

  // Looks for a match beginning anywhere in v and reports only whether there is one. clist holds
  // the steps waiting to consume the character at pos, nlist those for the next. Work is bounded
  // by text length times program length.
  bool search(const std::u32string& v) const {
    std::vector<int> clist, nlist, stack;
    std::vector<std::size_t> mark(prog_.size(), 0);
    bool found = false;
    // Every list is marked with its position + 1, so a program step enters it at most once.
    auto add = [&](std::vector<int>& list, int pc, std::size_t pos) {
      std::size_t gen = pos + 1;
      stack.push_back(pc);
      while (!stack.empty()) {
        int k = stack.back();
        stack.pop_back();
        // Besides avoiding duplicates, this ends loops whose body can match nothing, as in
        // "{a*}*", where the jumps lead back to the same split without consuming a character.
        if (mark[k] == gen) continue;
        mark[k] = gen;
        const Inst& in = prog_[k];
        switch (in.op) {
          case Op::Jmp: stack.push_back(in.x); break;
          case Op::Split:
            stack.push_back(in.y);
            stack.push_back(in.x);
            break;
          case Op::Bol:
            // Anchors consume nothing: the thread goes on to the next step at the same position,
            // or dies here.
            if (pos == 0) stack.push_back(k + 1);
            break;
          case Op::Eol:
            if (pos == v.size()) stack.push_back(k + 1);
            break;
          case Op::Match: found = true; break;
          default: list.push_back(k);
        }
      }
    };
    for (std::size_t pos = 0;; ++pos) {
      // Starting a fresh thread at each position is what lets a match begin anywhere. It joins
      // those carried over from the previous character under the same mark value, so no step is
      // listed twice.
      add(clist, 0, pos);
      if (found) return true;
      // Tested only after the start has been added, so that "$" or an empty pattern can still
      // match at the very end.
      if (pos == v.size()) return false;
      nlist.clear();
      for (int k : clist)
        if (consumes(prog_[k], v[pos])) add(nlist, k + 1, pos + 1);
      if (found) return true;
      std::swap(clist, nlist);
    }
  }

 private:
  enum class Op { Char, Any, Set, Split, Jmp, Bol, Eol, Match };
  struct Inst {
    Op op;
    // The literal for Char; for Set, an index into sets_. x and y are jump targets: Split follows
    // both, Jmp only x.
    char32_t c;
    int x, y;
  };
  struct CharSet {
    bool negate = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool has(char32_t c) const {
      for (auto [lo, hi] : ranges)
        if (c >= lo && c <= hi) return true;
      return false;
    }
  };
  enum class Kind { Lit, Any, Set, Bol, Eol, Cat, Alt, Star, Plus, Quest };
  struct Node {
    Kind kind;
    char32_t c = 0;
    // Children are indexes into nodes_, not pointers, because the vector may move its elements as
    // parsing adds more.
    std::vector<int> kids;
  };
  // Limits how deep groups may nest, and with it the recursion of both the parser and emit.
  static constexpr int kMaxDepth = 64;

  int node(Kind k, char32_t c = 0, std::vector<int> kids = {}) {
    nodes_.push_back({k, c, std::move(kids)});
    return static_cast<int>(nodes_.size()) - 1;
  }
  bool more() const { return pos_ < pat_.size(); }

  // Lowest precedence: alternatives separated by |. It stops at a } or the end of the pattern and
  // leaves it to the caller to decide whether that is allowed.
  int parseAlt(int depth) {
    std::vector<int> alts{parseCat(depth)};
    while (ok_ && more() && pat_[pos_] == U'|') {
      ++pos_;
      alts.push_back(parseCat(depth));
    }
    return alts.size() == 1 ? alts[0] : node(Kind::Alt, 0, std::move(alts));
  }

  int parseCat(int depth) {
    std::vector<int> items;
    while (ok_ && more() && pat_[pos_] != U'|' && pat_[pos_] != U'}') items.push_back(parseRepeat(depth));
    // With no items this is an empty sequence that matches empty text, so "a|" accepts either a or
    // nothing.
    return node(Kind::Cat, 0, std::move(items));
  }

  int parseRepeat(int depth) {
    int a = parseAtom(depth);
    // After an anchor a quantifier has nothing to repeat and stands for itself.
    if (nodes_[a].kind == Kind::Bol || nodes_[a].kind == Kind::Eol) return a;
    while (ok_ && more() && (pat_[pos_] == U'*' || pat_[pos_] == U'+' || pat_[pos_] == U'?')) {
      Kind q = pat_[pos_] == U'*' ? Kind::Star : pat_[pos_] == U'+' ? Kind::Plus : Kind::Quest;
      ++pos_;
      // Valid only until node() adds an element and may move the vector, so k must not be used
      // after the call below.
      Kind& k = nodes_[a].kind;
      if (k == Kind::Star || k == Kind::Plus || k == Kind::Quest) {
        // A quantifier on a quantifier folds into one, so "a**" never nests.
        if (k != q) k = Kind::Star;
      } else {
        a = node(q, 0, {a});
      }
    }
    return a;
  }

  int parseAtom(int depth) {
    // parseCat has checked that a character is left, so this read is in range.
    char32_t c = pat_[pos_++];
    switch (c) {
      case U'{': {
        if (depth >= kMaxDepth) {
          ok_ = false;
          return node(Kind::Cat);
        }
        int a = parseAlt(depth + 1);
        if (!more() || pat_[pos_] != U'}') {
          ok_ = false;
          return a;
        }
        ++pos_;
        // Wrapped so that a quantifier after the group applies to the whole group.
        return node(Kind::Cat, 0, {a});
      }
      case U'[': return parseSet();
      case U'.': return node(Kind::Any);
      case U'^': return node(Kind::Bol);
      case U'$': return node(Kind::Eol);
      case U'\\':
        // A backslash makes the next character literal, whatever it is: "\d" means the letter d,
        // not a digit. At the end of the pattern the backslash stands for itself.
        if (more()) return node(Kind::Lit, pat_[pos_++]);
        return node(Kind::Lit, c);
      default: return node(Kind::Lit, c);  // also a quantifier with nothing before it
    }
  }

  int parseSet() {
    CharSet set;
    if (more() && pat_[pos_] == U'^') {
      set.negate = true;
      ++pos_;
    }
    bool first = true;
    for (;;) {
      if (!more()) {
        ok_ = false;
        return node(Kind::Cat);
      }
      char32_t c = pat_[pos_++];
      // A ] directly after the opening bracket or the ^ is an ordinary member, so "[]a]" holds ]
      // and a.
      if (c == U']' && !first) break;
      first = false;
      if (c == U'\\' && more()) c = pat_[pos_++];
      char32_t hi = c;
      // A - makes a range only when something other than the closing bracket follows it; in "[a-]"
      // it is a member itself.
      if (pos_ + 1 < pat_.size() && pat_[pos_] == U'-' && pat_[pos_ + 1] != U']') {
        hi = pat_[pos_ + 1];
        pos_ += 2;
        if (hi == U'\\' && more()) hi = pat_[pos_++];
        // has() needs lo <= hi, so a reversed range such as "z-a" is turned round.
        if (hi < c) std::swap(c, hi);
      }
      set.ranges.emplace_back(c, hi);
    }
    sets_.push_back(std::move(set));
    return node(Kind::Set, static_cast<char32_t>(sets_.size() - 1));
  }

  int pc() const { return static_cast<int>(prog_.size()); }
  int push(Op op, char32_t c = 0, int x = 0, int y = 0) {
    prog_.push_back({op, c, x, y});
    return pc() - 1;
  }

  // Appends the code for one node, laid out so that falling off its end continues with whatever is
  // emitted next. Forward targets are unknown at first and are filled in once the body has been
  // emitted.
  void emit(int n) {
    const Node& nd = nodes_[n];
    switch (nd.kind) {
      case Kind::Lit: push(Op::Char, nd.c); break;
      case Kind::Any: push(Op::Any); break;
      case Kind::Set: push(Op::Set, nd.c); break;
      case Kind::Bol: push(Op::Bol); break;
      case Kind::Eol: push(Op::Eol); break;
      case Kind::Cat:
        for (int k : nd.kids) emit(k);
        break;
      // "a|b" becomes 0 Split 1,3; 1 Char a; 2 Jmp 4; 3 Char b; and the pattern continues at 4.
      // Each branch but the last needs the jump to skip the branches after it.
      case Kind::Alt: {
        std::vector<int> jumps;
        for (std::size_t i = 0; i + 1 < nd.kids.size(); ++i) {
          int split = push(Op::Split, 0, pc() + 1);
          emit(nd.kids[i]);
          jumps.push_back(push(Op::Jmp));
          prog_[split].y = pc();
        }
        emit(nd.kids.back());
        for (int j : jumps) prog_[j].x = pc();
        break;
      }
      // "a*" becomes 0 Split 1,3; 1 Char a; 2 Jmp 0, with the exit at 3. The split comes first so
      // that zero repetitions are possible.
      case Kind::Star: {
        int split = push(Op::Split, 0, pc() + 1);
        emit(nd.kids[0]);
        push(Op::Jmp, 0, split);
        prog_[split].y = pc();
        break;
      }
      case Kind::Plus: {
        int start = pc();
        emit(nd.kids[0]);
        // pc() is read before the push, so it is the split's own index and pc() + 1 the step after
        // it. The body stands before the split and therefore runs at least once.
        push(Op::Split, 0, start, pc() + 1);
        break;
      }
      case Kind::Quest: {
        int split = push(Op::Split, 0, pc() + 1);
        emit(nd.kids[0]);
        prog_[split].y = pc();
        break;
      }
    }
  }

  bool consumes(const Inst& in, char32_t c) const {
    switch (in.op) {
      case Op::Any: return true;
      case Op::Char: return c == in.c || (noCase_ && upperOf(c) == upperOf(in.c));
      case Op::Set: {
        const CharSet& s = sets_[in.c];
        // Both cases are tried against the ranges, and negation comes last, so without regard to
        // case "[^a]" rejects A as well as a.
        bool in_set = s.has(c) || (noCase_ && (s.has(upperOf(c)) || s.has(lowerOf(c))));
        return in_set != s.negate;
      }
      default: return false;
    }
  }

  // Kept by reference, so the pattern must outlive construction; search reads only the compiled
  // program and the sets.
  const std::u32string& pat_;
  bool noCase_;
  std::size_t pos_ = 0;
  bool ok_ = true;
  std::vector<Node> nodes_;
  std::vector<CharSet> sets_;
  std::vector<Inst> prog_;
};

}  // namespace

// Needs i < s.size(). A stray byte is returned by its value with i advanced by one, so only ok
// tells a stray E9 from a real é.
char32_t utf8Next(std::string_view s, std::size_t& i, bool* ok) {
  char32_t cp = 0;
  std::size_t n = decodeAt(s, i, cp);
  if (ok) *ok = n != 0;
  if (n == 0) {
    cp = static_cast<unsigned char>(s[i]);
    n = 1;
  }
  i += n;
  return cp;
}

void utf8Append(std::string& out, char32_t cp) {
  // Surrogates and values past 10FFFF have no UTF-8 form and are written as U+FFFD, the
  // replacement character.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::size_t utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += charBytes(s, i)) ++n;
  return n;
}

std::string_view utf8Prefix(std::string_view s, std::size_t n) { return s.substr(0, prefixBytes(s, n)); }

std::string_view clipView(std::string_view s) {
  std::size_t k = s.find_last_not_of(' ');
  return k == std::string_view::npos ? std::string_view() : s.substr(0, k + 1);
}

std::strong_ordering compareText(std::string_view a, std::string_view b) {
  // string_view compares char data as unsigned bytes, which is what puts accented letters after
  // ASCII.
  int r = clipView(a).compare(clipView(b));
  return r < 0 ? std::strong_ordering::less : r > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::ostream& writeText(std::ostream& os, std::string_view s) { return os << s; }

// ---------------------------------------------------------------- string functions

std::string CLIP(std::string_view s) { return std::string(clipView(s)); }

std::string LEFT(std::string_view s) { return LEFT(s, utf8Length(s)); }

// Moves leading blanks to the end, then cuts or pads to len characters: "  ab" at length 4 gives
// "ab  ".
std::string LEFT(std::string_view s, std::size_t len) {
  std::string_view t = dropLeadingBlanks(s);
  std::size_t bytes = prefixBytes(t, len);
  std::string out(t.substr(0, bytes));
  std::size_t chars = utf8Length(out);
  if (chars < len) out.append(len - chars, ' ');
  return out;
}

std::string RIGHT(std::string_view s) { return RIGHT(s, utf8Length(s)); }

std::string RIGHT(std::string_view s, std::size_t len) {
  std::string_view t = clipView(s);
  std::size_t chars = utf8Length(t);
  // Text that is too long loses characters at its left: "abcd" at length 2 skips two and gives
  // "cd".
  if (chars >= len) return std::string(t.substr(prefixBytes(t, chars - len)));
  std::string out(len - chars, ' ');
  out.append(t);
  return out;
}

std::string CENTER(std::string_view s) { return CENTER(s, utf8Length(s)); }

std::string CENTER(std::string_view s, std::size_t len) {
  std::string_view t = clipView(dropLeadingBlanks(s));
  std::size_t chars = utf8Length(t);
  if (chars >= len) return std::string(utf8Prefix(t, len));
  // An odd blank goes to the right: "abc" in 6 gets one blank before and two after.
  std::size_t left = (len - chars) / 2;
  std::string out(left, ' ');
  out.append(t);
  out.append(len - chars - left, ' ');
  return out;
}

std::string SUB(std::string_view s, long start, long length) {
  if (length <= 0) return {};
  long long size = static_cast<long long>(s.size());  // no text has more characters than bytes
  // A negative start counts from the end: for "abcde", -2 gives 5 - 2 + 1 = 4, so a length of 2
  // yields "de".
  long long first = start >= 0 ? start : static_cast<long long>(utf8Length(s)) + start + 1;
  if (first > size) return {};
  // Capping the length keeps the addition from overflowing when a caller passes a huge length.
  long long last = first + std::min<long long>(length, size + 1) - 1;
  if (last < 1) return {};
  // Positions before the text still use up length: start 0 with length 2 on "abc" covers positions
  // 0 and 1 and gives "a".
  if (first < 1) first = 1;
  std::string_view rest = s.substr(prefixBytes(s, static_cast<std::size_t>(first - 1)));
  return std::string(utf8Prefix(rest, static_cast<std::size_t>(last - first + 1)));
}

long INSTRING(std::string_view sub, std::string_view s, long step, long start) {
  if (sub.empty() || step == 0) return 0;
  // With the offsets at hand, any character position is reached directly, which a stepped or
  // backward search needs.
  std::vector<std::size_t> off;  // byte offset of each character, and the end
  off.reserve(s.size() + 1);
  for (std::size_t i = 0; i < s.size(); i += charBytes(s, i)) off.push_back(i);
  off.push_back(s.size());
  long long length = static_cast<long long>(off.size()) - 1;
  long long subLength = static_cast<long long>(utf8Length(sub));
  long long last = length - subLength + 1;  // last position where sub can begin
  if (last < 1) return 0;
  // Negated in unsigned arithmetic, because the most negative long has no positive counterpart.
  unsigned long long mag = step < 0 ? 0ULL - static_cast<unsigned long long>(step) : static_cast<unsigned long long>(step);
  auto at = [&](long long p) {
    std::size_t b = off[p - 1], e = off[p - 1 + subLength];
    return s.substr(b, e - b) == sub;
  };
  auto answer = [&](long long p) {
    // With a step other than 1 or -1 the answer is the number of the step-sized group, not the
    // position: "cd" in "abcd" with step 2 is found at position 3, giving (3 - 1) / 2 + 1 = 2.
    return static_cast<long>(mag == 1 ? p : static_cast<long long>(static_cast<unsigned long long>(p - 1) / mag + 1));
  };
  if (step > 0) {
    for (long long p = std::max<long long>(start, 1); p <= last;) {
      if (at(p)) return answer(p);
      // Checked before moving, so that adding a very large step cannot overflow p.
      if (static_cast<unsigned long long>(last - p) < mag) break;
      p += static_cast<long long>(mag);
    }
  } else {
    // Searches backwards from start, or from the last place sub still fits when start lies beyond
    // it.
    for (long long p = std::min<long long>(start, last); p >= 1;) {
      if (at(p)) return answer(p);
      if (static_cast<unsigned long long>(p - 1) < mag) break;
      p -= static_cast<long long>(mag);
    }
  }
  return 0;
}

std::string UPPER(std::string_view s) { return mapChars(s, upperOf); }
std::string LOWER(std::string_view s) { return mapChars(s, lowerOf); }

long LEN(std::string_view s) { return static_cast<long>(utf8Length(s)); }

// Accepts one leading sign and one decimal point around at least one digit: "-1." and ".5" pass,
// while "", "-", "1.2.3" and "1e5" do not.
bool NUMERIC(std::string_view s) {
  s = clipView(dropLeadingBlanks(s));
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      digits = true;
    else if (s[i] == '.' && !point)
      point = true;
    else
      return false;
  }
  return digits;
}

// Gives the 1-based place of the first equal item, or 0 when there is none; trailing blanks do not
// count.
long INLIST(std::string_view s, std::initializer_list<std::string_view> list) {
  long k = 1;
  for (std::string_view item : list) {
    if (compareText(s, item) == 0) return k;
    ++k;
  }
  return 0;
}

std::string ALL(std::string_view s, std::size_t len) {
  std::string out;
  // An empty text has no characters, and the division by chars below would be by zero.
  if (s.empty()) return out;
  std::size_t chars = utf8Length(s);
  std::size_t whole = len / chars;
  out.reserve(s.size() * (whole + 1));
  for (std::size_t k = 0; k < whole; ++k) out.append(s);
  // The remainder is a partial copy: "ab" to length 5 is two whole copies plus one character,
  // "ababa".
  out.append(utf8Prefix(s, len % chars));
  return out;
}

std::string capitalizeWords(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool atStart = true;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t at = i;
    bool ok;
    char32_t cp = utf8Next(s, i, &ok);
    if (!ok) {
      out.append(s.substr(at, i - at));
      atStart = false;
      continue;
    }
    // Only the first character of a word changes; the others keep their case, so "mary-ann o'neil"
    // becomes "Mary-Ann O'neil".
    utf8Append(out, atStart ? upperOf(cp) : cp);
    atStart = wordSeparator(cp);
  }
  return out;
}

// Keeps the first letter and adds up to three digits, padded with zeros: "Robert" gives R163 and
// "Lee" gives L000. A text without letters gives an empty code.
std::string soundex(std::string_view s) {
  std::string code;
  char prev = 0;
  for (std::size_t i = 0; i < s.size() && code.size() < 4;) {
    char l = soundexLetter(utf8Next(s, i));
    if (!l) continue;
    char d = soundexDigit(l);
    if (code.empty()) {
      code.push_back(l);
    } else if (l == 'H' || l == 'W') {
      continue;  // neither coded nor separating: equal codes on both sides count once
    } else if (d != '0' && d != prev) {
      code.push_back(d);
    }
    // The first letter's digit is remembered too, so the f in "Pfister" adds nothing. A vowel
    // stores 0, which lets the same digit count again after it.
    prev = d;
  }
  if (!code.empty()) code.resize(4, '0');
  return code;
}

// The NoCase bit is split off and the rest of mode picks the comparison. Soundex takes no notice
// of the bit, as its codes use capitals anyway. An unknown mode or an invalid regular expression
// gives false.
bool MATCH(std::string_view value, std::string_view pattern, int mode) {
  bool noCase = (mode & Match::NoCase) != 0;
  value = clipView(value);
  switch (mode & ~Match::NoCase) {
    case Match::Simple:
      pattern = clipView(pattern);
      return noCase ? UPPER(value) == UPPER(pattern) : value == pattern;
    case Match::Soundex: return soundex(value) == soundex(pattern);
    case Match::Wild: {
      pattern = clipView(pattern);
      if (noCase) return wildMatch(decodeAll(UPPER(value)), decodeAll(UPPER(pattern)));
      return wildMatch(decodeAll(value), decodeAll(pattern));
    }
    case Match::Regular: {
      // Must be a named variable, since Regex holds a reference to it while parsing.
      std::u32string pat = decodeAll(pattern);
      Regex re(pat, noCase);
      return re.valid() && re.search(decodeAll(value));
    }
    default: return false;
  }
}

}  // namespace crv
