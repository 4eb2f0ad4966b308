/*
 * Turns expression text into a tree of nodes and computes values from it, with names looked up in
 * per-thread binding scopes. The Lexer hands tokens to the Parser, which resolves names while it
 * reads and folds operations on literals by running the Evaluator over them. A tree keeps the
 * references found at parse time, so a generation counter tells EVALUATE when its cached trees no
 * longer match the bindings. Syntax failures travel as SyntaxError to parseExpression and
 * evaluation failures as exceptions to guarded, which leaves the outcome in the thread's error
 * state.
 */
#include "platform/runtime/expr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "platform/runtime/codepage.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"

namespace crv {

// ---- bound variables of the library's own types ------------------------------------------------

Value BindTraits<std::string>::read(const void* p, bool borrow) {
  const auto& s = *static_cast<const std::string*>(p);
  // Borrowing saves the copy, but the value then looks into the variable's own characters and is
  // good only until that string changes or goes away.
  return borrow ? Value::borrow(s) : Value(s);
}
void BindTraits<std::string>::write(void* p, const Value& v) {
  auto& s = *static_cast<std::string*>(p);
  // Characters may be copied straight over only when there is no width. A width stands for implied
  // blanks that text() does not carry, so such a value goes through toString, as numbers do.
  if (v.isText() && v.width() == 0) {
    s.assign(v.text());
  } else {
    s = v.toString();
  }
}

Value BindTraits<Decimal>::read(const void* p, bool) { return Value(*static_cast<const Decimal*>(p)); }
void BindTraits<Decimal>::write(void* p, const Value& v) { *static_cast<Decimal*>(p) = v.toDecimal(); }

Value BindTraits<Date>::read(const void* p, bool) { return Value(static_cast<const Date*>(p)->value); }
void BindTraits<Date>::write(void* p, const Value& v) {
  // Clamped before the narrowing cast, so 3000000000 is stored as 2147483647 instead of wrapping
  // to a negative value.
  static_cast<Date*>(p)->value = static_cast<std::int32_t>(std::clamp<long long>(v.toInt(), INT32_MIN, INT32_MAX));
}

Value BindTraits<Time>::read(const void* p, bool) { return Value(static_cast<const Time*>(p)->value); }
void BindTraits<Time>::write(void* p, const Value& v) {
  static_cast<Time*>(p)->value = static_cast<std::int32_t>(std::clamp<long long>(v.toInt(), INT32_MIN, INT32_MAX));
}

Value BindTraits<double>::read(const void* p, bool) { return Value(*static_cast<const double*>(p)); }
void BindTraits<double>::write(void* p, const Value& v) { *static_cast<double*>(p) = v.toDouble(); }

Value BindTraits<float>::read(const void* p, bool) { return Value(*static_cast<const float*>(p)); }
void BindTraits<float>::write(void* p, const Value& v) { *static_cast<float*>(p) = static_cast<float>(v.toDouble()); }

Value BindTraits<Value>::read(const void* p, bool borrow) {
  const auto& v = *static_cast<const Value*>(p);
  // The width travels with a borrowed text so that its implied blanks still count. In the other
  // cases the copy is made to own its characters, because the bound variable may itself hold a
  // borrowed text.
  if (borrow && v.isText()) return Value::borrow(v.text(), v.width());
  Value copy = v;
  return std::move(copy).own();
}
void BindTraits<Value>::write(void* p, const Value& v) {
  // The stored value must own its characters, since the incoming one may borrow from a literal or
  // a variable that goes away first. Taking the copy before the assignment also keeps a text
  // intact that borrows from this very variable.
  Value copy = v;
  *static_cast<Value*>(p) = std::move(copy).own();
}

namespace {

// ---- the binding table ------------------------------------------------------------------------

std::string upperName(std::string_view name) {
  // The scopes are keyed by this form, so binding, unbinding and lookup all have to pass through
  // here. Only ASCII letters are folded; other characters must match byte for byte.
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Folds the same letters as upperName but builds no strings, which suits the repeated keyword and
// function table checks.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// BIND fills one of the two: a variable has a reference and no function, a function has an empty
// reference.
struct Binding {
  BoundRef ref;
  std::shared_ptr<const BoundFunction> function;
};

struct Scope {
  std::unordered_map<std::string, Binding> names;
  // Ends the search at this scope: names in the scopes beneath stay bound but unseen until it is
  // popped. The field resolver is still asked.
  bool hideOuter = false;
};

struct BindState {
  // Starts with one scope, which POPBIND does not remove, so scopes.back() is valid at any time.
  std::vector<Scope> scopes = std::vector<Scope>(1);
  FieldResolver resolver;
  // Moves on with every change of what a name may mean, so cached parses know when to retire.
  std::uint64_t generation = 1;
};

BindState& bindState() {
  thread_local BindState state;
  return state;
}

// Searches from the innermost scope outwards, so a newer scope shadows an older one. The pointer
// leads into a scope's map and must not be kept across a change of the bindings.
const Binding* findBinding(std::string_view name) {
  BindState& st = bindState();
  std::string key = upperName(name);
  for (auto it = st.scopes.rbegin(); it != st.scopes.rend(); ++it) {
    auto found = it->names.find(key);
    if (found != it->names.end()) return &found->second;
    if (it->hideOuter) break;
  }
  return nullptr;
}

// What a name may stand for while parsing.
struct Resolved {
  BoundRef ref;
  std::shared_ptr<const BoundFunction> function;
  bool found() const { return static_cast<bool>(ref) || function != nullptr; }
};

// Bindings win over the field resolver, and the resolver can supply variables but no functions. A
// name that neither knows comes back as an empty Resolved, which the callers test with found() or
// by its parts.
Resolved resolveName(std::string_view name) {
  if (const Binding* b = findBinding(name)) return Resolved{b->ref, b->function};
  BindState& st = bindState();
  if (st.resolver) {
    if (auto r = st.resolver(name); r && *r) return Resolved{*r, nullptr};
  }
  return {};
}

// ---- built-in functions --------------------------------------------------------------------------

struct Builtin {
  std::string_view name;
  Fn fn;
  int minArgs;
  int maxArgs;  // -1: any number
};

// The parser checks argument counts against this table, which is why evalCall reads required
// arguments without testing that they exist. A new function needs both a row here and a case
// there.
constexpr std::array kBuiltins{
    Builtin{"UPPER", Fn::Upper, 1, 1},       Builtin{"LOWER", Fn::Lower, 1, 1},
    Builtin{"CLIP", Fn::Clip, 1, 1},         Builtin{"LEFT", Fn::Left, 1, 2},
    Builtin{"RIGHT", Fn::Right, 1, 2},       Builtin{"CENTER", Fn::Center, 1, 2},
    Builtin{"SUB", Fn::Sub, 2, 3},           Builtin{"INSTRING", Fn::Instring, 2, 4},
    Builtin{"LEN", Fn::Len, 1, 1},           Builtin{"INLIST", Fn::Inlist, 2, -1},
    Builtin{"NUMERIC", Fn::Numeric, 1, 1},   Builtin{"ALL", Fn::All, 1, 2},
    Builtin{"MATCH", Fn::Match, 2, 3},       Builtin{"CHR", Fn::Chr, 1, 1},
    Builtin{"VAL", Fn::Val, 1, 1},           Builtin{"ABS", Fn::Abs, 1, 1},
    Builtin{"INT", Fn::Int, 1, 1},           Builtin{"ROUND", Fn::Round, 2, 2},
    Builtin{"SQRT", Fn::Sqrt, 1, 1},         Builtin{"INRANGE", Fn::Inrange, 3, 3},
    Builtin{"TODAY", Fn::Today, 0, 0},       Builtin{"CLOCK", Fn::Clock, 0, 0},
    Builtin{"DATE", Fn::Date, 3, 3},         Builtin{"MONTH", Fn::Month, 1, 1},
    Builtin{"DAY", Fn::Day, 1, 1},           Builtin{"YEAR", Fn::Year, 1, 1},
    Builtin{"FORMAT", Fn::Format, 2, 2},     Builtin{"DEFORMAT", Fn::Deformat, 1, 2},
    Builtin{"CHOOSE", Fn::Choose, 1, -1},
};

const Builtin* findBuiltin(std::string_view name) {
  for (const Builtin& b : kBuiltins)
    if (sameName(b.name, name)) return &b;
  return nullptr;
}

// ---- lexer ---------------------------------------------------------------------------------------

enum class Tok : std::uint8_t {
  End, Number, Text, Ident, LParen, RParen, Comma,
  Plus, Minus, Star, Slash, Percent, Caret, Amp,
  Eq, Ne, Lt, Le, Gt, Ge, Tilde,
  And, Or, Xor, Not,
};

// start and end are byte offsets into the source, end being one past the last byte. The parser
// cuts names out of the text with them, and start also places error messages.
struct Token {
  Tok kind = Tok::End;
  std::size_t start = 0;
  std::size_t end = 0;
  Value value;  // Number, Text
};

// Thrown by lexer and parser alike and turned into the expression's ParseError by parseExpression.
// The position is a byte offset into the text.
struct SyntaxError {
  int code;
  std::size_t position;
  std::string message;
};

bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// A colon belongs to a name, so "ARIP:Invoice" is one token. isWordChar leaves it out, because
// number runs and the later words of a name with blanks must stop before a colon.
bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c) || c == ':'; }
bool isWordChar(char c) { return isIdentStart(c) || isDigit(c); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isKeyword(std::string_view w) {
  return sameName(w, "AND") || sameName(w, "OR") || sameName(w, "XOR") || sameName(w, "NOT");
}

// The character of a runtime character code: the Windows code page below 256, else the
// code point itself.
void appendCharCode(std::string& out, long long code) {
  // A code outside the Unicode range adds no character at all. Below 256 the code page decides:
  // 128 gives the euro sign, whose code point is 8364.
  if (code < 0 || code > 0x10FFFF) return;
  if (code < 256) {
    utf8Append(out, cp1252ToUnicode(static_cast<unsigned char>(code)));
  } else {
    utf8Append(out, static_cast<char32_t>(code));
  }
}

// Reads one token ahead over a text it does not copy, so the source must outlive it. peek scans
// once and keeps the token until take hands it out. The reference from peek shows the following
// token as soon as that one is scanned, so what is needed later has to be copied first.
class Lexer {
 public:
  explicit Lexer(std::string_view src) : src_(src) {}

  const Token& peek() {
    if (!peeked_) {
      token_ = scan();
      peeked_ = true;
    }
    return token_;
  }
  Token take() {
    peek();
    peeked_ = false;
    return std::move(token_);
  }
  // Moves on to an offset the parser chose (after a name spelled with blanks).
  void resumeAt(std::size_t pos) {
    // A token already looked at belongs to the old position and must not be handed out after the
    // jump.
    peeked_ = false;
    pos_ = pos;
  }
  std::string_view src() const { return src_; }

 private:
  [[noreturn]] void fail(std::size_t at, std::string message) {
    throw SyntaxError{Err::BadExpression, at, std::move(message)};
  }

  Token make(Tok kind, std::size_t start, std::size_t len) {
    // This is what moves the lexer forward: a token built without it would leave the position in
    // place, and the same characters would be scanned again.
    pos_ = start + len;
    Token t;
    t.kind = kind;
    t.start = start;
    t.end = pos_;
    return t;
  }

  Token scan() {
    while (pos_ < src_.size() && isBlank(src_[pos_])) ++pos_;
    std::size_t s = pos_;
    if (s >= src_.size()) return make(Tok::End, s, 0);
    char c = src_[s];
    char n = s + 1 < src_.size() ? src_[s + 1] : '\0';
    // A point starts a number only when a digit follows, so .5 is a number and a lone point ends
    // in the error below.
    if (isDigit(c) || (c == '.' && isDigit(n))) return number(s);
    if (c == '\'') return text(s);
    if (isIdentStart(c)) {
      std::size_t e = s;
      while (e < src_.size() && isIdentChar(src_[e])) ++e;
      std::string_view w = src_.substr(s, e - s);
      Tok kind = Tok::Ident;
      // The whole run is compared, not its beginning, so ORDER and NOTARC:Active stay names.
      if (sameName(w, "AND")) kind = Tok::And;
      else if (sameName(w, "OR")) kind = Tok::Or;
      else if (sameName(w, "XOR")) kind = Tok::Xor;
      else if (sameName(w, "NOT")) kind = Tok::Not;
      return make(kind, s, e - s);
    }
    switch (c) {
      case '(': return make(Tok::LParen, s, 1);
      case ')': return make(Tok::RParen, s, 1);
      case ',': return make(Tok::Comma, s, 1);
      case '+': return make(Tok::Plus, s, 1);
      case '-': return make(Tok::Minus, s, 1);
      case '*': return make(Tok::Star, s, 1);
      case '/': return make(Tok::Slash, s, 1);
      case '%': return make(Tok::Percent, s, 1);
      case '^': return make(Tok::Caret, s, 1);
      case '&': return make(Tok::Amp, s, 1);
      case '~': return make(Tok::Tilde, s, 1);
      // The two characters may come in either order: =< reads as <= and => as >=.
      case '=':
        if (n == '<') return make(Tok::Le, s, 2);
        if (n == '>') return make(Tok::Ge, s, 2);
        return make(Tok::Eq, s, 1);
      case '<':
        if (n == '>') return make(Tok::Ne, s, 2);
        if (n == '=') return make(Tok::Le, s, 2);
        return make(Tok::Lt, s, 1);
      case '>':
        if (n == '=') return make(Tok::Ge, s, 2);
        return make(Tok::Gt, s, 1);
      default: break;
    }
    if (c == '"') fail(s, "texts are written in single quotes");
    fail(s, "unexpected character '" + std::string(1, c) + "'");
  }

  Token number(std::size_t s) {
    // The whole run of letters and digits decides: 0FFh, 101b and 17o carry their base.
    std::size_t e = s;
    while (e < src_.size() && isWordChar(src_[e])) ++e;
    std::string_view run = src_.substr(s, e - s);
    // The leading digit is what tells a hexadecimal number from a name: 0FFh is a number, FFh an
    // identifier.
    if (run.size() >= 2 && isDigit(run[0])) {
      // Setting this bit lowers a letter and leaves a digit as it is, so a run that ends in a
      // digit gets no base.
      char suffix = static_cast<char>(run.back() | 0x20);
      int base = suffix == 'h' ? 16 : suffix == 'b' ? 2 : suffix == 'o' ? 8 : 0;
      if (base != 0) {
        std::string_view digits = run.substr(0, run.size() - 1);
        bool ok = true;
        for (char d : digits) {
          int v = hexValue(d);
          // One digit the base does not have drops this reading altogether: 12b is then lexed as
          // the decimal 12 followed by the name b.
          if (v < 0 || v >= base) ok = false;
        }
        if (ok) {
          unsigned long long value = 0;
          for (char d : digits) {
            // Leaves four free bits before each step, enough for another digit in the largest
            // base, so the product below cannot wrap. Sixteen F digits still fit: after fifteen of
            // them the value equals the bound exactly.
            if (value > (std::numeric_limits<unsigned long long>::max() >> 4)) fail(s, "number too large");
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(hexValue(d));
          }
          Token t = make(Tok::Number, s, run.size());
          t.value = Value(value);
          return t;
        }
      }
    }
    e = s;
    while (e < src_.size() && isDigit(src_[e])) ++e;
    bool point = false;
    // The point alone makes the literal a Decimal, even with no places behind it: 5 is an integer,
    // 5. is a Decimal.
    if (e < src_.size() && src_[e] == '.') {
      point = true;
      ++e;
      while (e < src_.size() && isDigit(src_[e])) ++e;
    }
    std::string_view lit = src_.substr(s, e - s);
    Token t = make(Tok::Number, s, e - s);
    // Eighteen digits fit in a long long whatever they are, so the usual integers need neither an
    // overflow check nor a Decimal.
    if (!point && lit.size() <= 18) {
      long long v = 0;
      for (char d : lit) v = v * 10 + (d - '0');
      t.value = Value(v);
      return t;
    }
    auto d = Decimal::parse(lit);
    if (!d) fail(s, "number beyond 31 digits");
    // Longer integers come back from Decimal when they fit: 9223372036854775807 stays an integer,
    // one more becomes a Decimal.
    if (!point && d->mantissa() <= std::numeric_limits<long long>::max()) {
      t.value = Value(static_cast<long long>(d->mantissa()));
    } else {
      t.value = Value(*d);
    }
    return t;
  }

  // Undoes the escapes while reading: a doubled quote, a doubled '<', and character codes in angle
  // brackets. 'It''s <65>' becomes It's A. The token's offsets still refer to the source, so they
  // do not tell the length of the value.
  Token text(std::size_t s) {
    std::string out;
    std::size_t i = s + 1;
    for (;;) {
      if (i >= src_.size()) fail(s, "text without its closing quote");
      char c = src_[i];
      if (c == '\'') {
        if (i + 1 < src_.size() && src_[i + 1] == '\'') {
          out.push_back('\'');
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      if (c == '<') {
        if (i + 1 < src_.size() && src_[i + 1] == '<') {
          out.push_back('<');
          i += 2;
          continue;
        }
        // <n> or <n,n,...>: characters by code. Anything else is a plain '<'.
        std::size_t j = i + 1;
        // Collected apart from out, so a run that turns out not to be a code list, such as <12 or
        // <1,>, can be dropped and its characters taken as written.
        std::string chars;
        bool ok = false;
        while (j < src_.size() && isDigit(src_[j])) {
          long long code = 0;
          while (j < src_.size() && isDigit(src_[j])) {
            // Stops growing once the code has left the Unicode range, so a long run of digits
            // cannot overflow. appendCharCode then adds nothing for it.
            if (code < 0x110000) code = code * 10 + (src_[j] - '0');
            ++j;
          }
          appendCharCode(chars, code);
          if (j < src_.size() && src_[j] == ',') {
            ++j;
            continue;
          }
          ok = j < src_.size() && src_[j] == '>';
          break;
        }
        if (ok) {
          out += chars;
          i = j + 1;
          continue;
        }
      }
      out.push_back(c);
      ++i;
    }
    Token t = make(Tok::Text, s, i - s);
    t.value = Value(std::move(out));
    return t;
  }

  std::string_view src_;
  std::size_t pos_ = 0;
  bool peeked_ = false;
  Token token_;
};

// ---- parser ---------------------------------------------------------------------------------------

// Replaces an operation on literals by its value, so a filter does not redo it for every row.
bool foldConstant(Node& n);

// Guards against texts that would run the parser or the evaluator out of stack.
constexpr int kMaxNesting = 100;
// The longest text a function pads or repeats to: a length from data or a typed filter is
// capped here before anything is allocated (a text already longer is never cut by it).
constexpr long long kMaxMadeText = 65535;
// Limits trees that grow without nesting. For a+b+c+... the parser loops instead of recursing, yet
// each operator adds a level that the evaluator and walk later descend by recursion.
constexpr int kMaxHeight = 1000;

// The height is that of the whole tree under node, 1 for a leaf. It is kept beside the node
// because it matters only while the tree is being built.
struct Built {
  Node node;
  int height = 1;
};

// Recursive descent with one method per precedence level, loosest first: XOR, OR, AND,
// comparisons, &, + and -, then * / %, then ^, then the unary operators. Each level takes its
// operands from the next tighter one and loops over its own operators, so equal ones group from
// the left: 2^3^2 is (2^3)^2.
class Parser {
 public:
  explicit Parser(std::string_view src) : lex_(src) {}

  Built parseAll() {
    Built b = parseXor();
    const Token& t = lex_.peek();
    // The text has to be used up. Without this check "1 2" would pass as 1 and the rest would be
    // lost silently.
    if (t.kind != Tok::End) {
      if (t.kind == Tok::RParen) fail(t.start, "closing parenthesis without its opening one");
      fail(t.start, "an operator is expected here");
    }
    return b;
  }

  // Meaningful after parseAll. The evaluator uses the answer to decide whether operands must be
  // copied before a later one is evaluated.
  bool sawBoundCall() const { return boundCalls_; }

 private:
  [[noreturn]] void fail(std::size_t at, std::string message, int code = Err::BadExpression) {
    throw SyntaxError{code, at, std::move(message)};
  }

  // Takes over both operand trees. The node's position is where its left operand starts; the
  // operator's own offset serves only the length error.
  Built binary(Op op, Built l, Built r, std::size_t at) {
    Built b;
    b.node.kind = NodeKind::Binary;
    b.node.op = op;
    b.node.position = l.node.position;
    b.height = std::max(l.height, r.height) + 1;
    if (b.height > kMaxHeight) fail(at, "expression too long");
    b.node.args.reserve(2);
    b.node.args.push_back(std::move(l.node));
    b.node.args.push_back(std::move(r.node));
    // A folded node is a single literal again, so its height goes back to 1 and a long chain of
    // constants stays clear of the limit.
    if (foldConstant(b.node)) b.height = 1;
    return b;
  }

  Built parseXor() {
    Built l = parseOr();
    while (lex_.peek().kind == Tok::Xor) {
      std::size_t at = lex_.take().start;
      l = binary(Op::Xor, std::move(l), parseOr(), at);
    }
    return l;
  }

  Built parseOr() {
    Built l = parseAnd();
    while (lex_.peek().kind == Tok::Or) {
      std::size_t at = lex_.take().start;
      l = binary(Op::Or, std::move(l), parseAnd(), at);
    }
    return l;
  }

  Built parseAnd() {
    Built l = parseCompare();
    while (lex_.peek().kind == Tok::And) {
      std::size_t at = lex_.take().start;
      l = binary(Op::And, std::move(l), parseCompare(), at);
    }
    return l;
  }

  static Op comparisonOf(Tok t) {
    switch (t) {
      case Tok::Eq: return Op::Eq;
      case Tok::Ne: return Op::Ne;
      case Tok::Lt: return Op::Lt;
      case Tok::Le: return Op::Le;
      case Tok::Gt: return Op::Gt;
      case Tok::Ge: return Op::Ge;
      default: return Op::None;
    }
  }

  // Each comparison maps to its exact opposite, so "less" becomes "greater or equal" and not
  // "greater". An equal pair must satisfy just one of the two.
  static Op negated(Op op) {
    switch (op) {
      case Op::Eq: return Op::Ne;
      case Op::Ne: return Op::Eq;
      case Op::Lt: return Op::Ge;
      case Op::Le: return Op::Gt;
      case Op::Gt: return Op::Le;
      case Op::Ge: return Op::Lt;
      default: return op;
    }
  }

  Built parseCompare() {
    Built l = parseConcat();
    // Comparisons can be chained, and the left result then takes part as 1 or 0: a < b < c
    // compares the outcome of a < b with c. A NOT met here follows a complete operand, so it must
    // belong to a negated comparison; one in front of an operand is taken by parseUnary.
    for (;;) {
      const Token& t = lex_.peek();
      Op op = comparisonOf(t.kind);
      std::size_t at = t.start;
      if (op != Op::None) {
        lex_.take();
      } else if (t.kind == Tok::Tilde || t.kind == Tok::Not) {
        // ~= NOT= ~< NOT> ...: the negation of the comparison that follows.
        lex_.take();
        Op inner = comparisonOf(lex_.peek().kind);
        if (inner == Op::None) fail(at, "a comparison is expected after " + std::string(t.kind == Tok::Not ? "NOT" : "~"));
        lex_.take();
        // The opposite comparison is stored directly, so a ~< b becomes a single >= node with no
        // NOT around it.
        op = negated(inner);
      } else {
        return l;
      }
      l = binary(op, std::move(l), parseConcat(), at);
    }
  }

  Built parseConcat() {
    Built l = parseAdd();
    while (lex_.peek().kind == Tok::Amp) {
      std::size_t at = lex_.take().start;
      l = binary(Op::Concat, std::move(l), parseAdd(), at);
    }
    return l;
  }

  Built parseAdd() {
    Built l = parseMul();
    for (;;) {
      Tok k = lex_.peek().kind;
      if (k != Tok::Plus && k != Tok::Minus) return l;
      std::size_t at = lex_.take().start;
      l = binary(k == Tok::Plus ? Op::Add : Op::Sub, std::move(l), parseMul(), at);
    }
  }

  Built parseMul() {
    Built l = parsePow();
    for (;;) {
      Tok k = lex_.peek().kind;
      Op op = k == Tok::Star ? Op::Mul : k == Tok::Slash ? Op::Div : k == Tok::Percent ? Op::Mod : Op::None;
      if (op == Op::None) return l;
      std::size_t at = lex_.take().start;
      l = binary(op, std::move(l), parsePow(), at);
    }
  }

  Built parsePow() {
    Built l = parseUnary();
    while (lex_.peek().kind == Tok::Caret) {
      std::size_t at = lex_.take().start;
      l = binary(Op::Pow, std::move(l), parseUnary(), at);
    }
    return l;
  }

  // Counts a level of recursion for as long as the object lives. Unary operators, parentheses and
  // argument lists each hold one, since these are the ways the parser can call itself again. Going
  // over the limit leaves the count raised, which does not matter because the error ends the
  // parse.
  struct Nest {
    explicit Nest(Parser& p, std::size_t at) : p_(p) {
      if (++p_.nesting_ > kMaxNesting) p_.fail(at, "expression nested too deeply");
    }
    ~Nest() { --p_.nesting_; }
    Parser& p_;
  };

  Built unary(Op op, Built operand, std::size_t at) {
    Built b;
    b.node.kind = NodeKind::Unary;
    b.node.op = op;
    b.node.position = static_cast<std::uint32_t>(at);
    b.height = operand.height + 1;
    if (b.height > kMaxHeight) fail(at, "expression too long");
    b.node.args.push_back(std::move(operand.node));
    // The lexer has no negative numbers: -5 arrives as a minus and a 5 and becomes one literal
    // here.
    if (foldConstant(b.node)) b.height = 1;
    return b;
  }

  // Unary operators bind tighter than any binary one, so -a^b is (-a)^b and NOT a = b is (NOT a) =
  // b. Negating a whole comparison takes parentheses.
  Built parseUnary() {
    const Token& t = lex_.peek();
    Op op = t.kind == Tok::Minus ? Op::Neg
            : t.kind == Tok::Plus ? Op::Pos
            : (t.kind == Tok::Not || t.kind == Tok::Tilde) ? Op::Not
                                                           : Op::None;
    if (op == Op::None) return parsePrimary();
    std::size_t at = lex_.take().start;
    Nest nest(*this, at);
    return unary(op, parseUnary(), at);
  }

  Built parsePrimary() {
    Token t = lex_.take();
    switch (t.kind) {
      case Tok::Number:
      case Tok::Text: {
        Built b;
        b.node.kind = NodeKind::Literal;
        b.node.position = static_cast<std::uint32_t>(t.start);
        b.node.value = std::move(t.value);
        return b;
      }
      case Tok::LParen: {
        Nest nest(*this, t.start);
        Built inner = parseXor();
        const Token& close = lex_.peek();
        // When the text runs out, the error points at the opening parenthesis; otherwise at the
        // token found where the closing one should be.
        if (close.kind != Tok::RParen) fail(close.kind == Tok::End ? t.start : close.start, "missing closing parenthesis");
        lex_.take();
        return inner;
      }
      case Tok::Ident: return nameOrCall(t);
      case Tok::End: fail(t.start, "an operand is expected at the end");
      case Tok::RParen: fail(t.start, "an operand is expected before ')'");
      default: fail(t.start, "an operand is expected here");
    }
  }

  // Looks at the source without making a token, so the choice between a name and a call moves
  // nothing. Blanks may stand before the parenthesis: LEN ('a') is a call.
  bool nextIsParen(std::size_t at) const {
    std::string_view s = lex_.src();
    while (at < s.size() && isBlank(s[at])) ++at;
    return at < s.size() && s[at] == '(';
  }

  // Tries the spellings with blanks first. A call then looks among the built-in functions before
  // the bound ones, while a name without parentheses goes to the bindings alone. The NOT prefix is
  // the last resort before the name is reported as unknown.
  Built nameOrCall(const Token& t) {
    std::string_view src = lex_.src();
    std::size_t start = t.start, end = t.end;
    std::string_view written = src.substr(start, end - start);
    Resolved what;

    // A name bound with blanks inside ("ARIP:Invoice ID"): the longest bound spelling wins.
    std::array<std::size_t, 8> ends{};
    std::size_t count = 0;
    for (std::size_t at = end; count < ends.size();) {
      std::size_t w = at;
      // Spaces alone can join the words of a name; a tab or a line break ends it.
      if (w >= src.size() || src[w] != ' ') break;
      while (w < src.size() && src[w] == ' ') ++w;
      std::size_t we = w;
      while (we < src.size() && isWordChar(src[we])) ++we;
      // An operator word ends the name, so "Total AND Paid" is not taken for one spelling. So does
      // a word followed by a colon, which begins a name of its own.
      if (we == w || isKeyword(src.substr(w, we - w)) || (we < src.size() && src[we] == ':')) break;
      ends[count++] = we;
      at = we;
    }
    // Goes from the longest candidate down, so with both "Invoice ID" and "Invoice ID Old" bound
    // the longer one is taken where it is written. The first word by itself is not among the
    // candidates and is tried further down.
    for (std::size_t i = count; i-- > 0;) {
      Resolved r = resolveName(src.substr(start, ends[i] - start));
      if (r.found()) {
        what = std::move(r);
        end = ends[i];
        written = src.substr(start, end - start);
        // The lexer still stands behind the first word. Without the jump the remaining words would
        // be read again as separate tokens.
        lex_.resumeAt(end);
        break;
      }
    }

    bool call = nextIsParen(end);
    if (call) {
      if (!what.found()) {
        // Built-ins are asked before the bindings, so a function bound as LEN does not replace the
        // built-in one in a call.
        if (const Builtin* b = findBuiltin(written)) return builtinCall(*b, written, start);
        what = resolveName(written);
      }
      if (!what.function) {
        if (what.found()) fail(start, std::string(written) + " is not a function", Err::BadFunctionCall);
        fail(start, "unknown function " + std::string(written), Err::BadFunctionCall);
      }
      return boundCall(std::move(what.function), written, start);
    }

    if (!what.found()) what = resolveName(written);
    if (what.ref) return nameNode(what.ref, written, start);
    if (what.function) {
      // A bound procedure named without parentheses is called without arguments.
      Built b = callNode(Fn::Bound, written, start);
      b.node.function = std::move(what.function);
      boundCalls_ = true;
      return b;
    }
    // The group builder writes NOT straight before a field ("NOTARC:Active"): read it as
    // NOT applied to the field when that is the only reading that names something.
    if (written.size() > 3 && sameName(written.substr(0, 3), "NOT")) {
      std::string_view rest = written.substr(3);
      // Only a variable is accepted for the rest of the name, not a function. Its position is
      // moved by three so that it points at the field and not at the NOT.
      if (Resolved r = resolveName(rest); r.ref) {
        return unary(Op::Not, nameNode(r.ref, rest, start + 3), start);
      }
    }
    fail(start, "unknown name " + std::string(written), Err::UnknownName);
  }

  static Built nameNode(BoundRef ref, std::string_view written, std::size_t at) {
    Built b;
    b.node.kind = NodeKind::Name;
    b.node.position = static_cast<std::uint32_t>(at);
    b.node.name = std::string(written);
    b.node.ref = ref;
    return b;
  }

  static Built callNode(Fn fn, std::string_view written, std::size_t at) {
    Built b;
    b.node.kind = NodeKind::Call;
    b.node.fn = fn;
    b.node.position = static_cast<std::uint32_t>(at);
    b.node.name = std::string(written);
    return b;
  }

  // Expects the opening parenthesis as the next token and reads through the closing one. An empty
  // pair gives no arguments, but a comma must be followed by an operand: F(1,) fails in
  // parsePrimary.
  void parseArguments(Built& call, std::size_t at) {
    Token open = lex_.take();  // '('
    Nest nest(*this, open.start);
    if (lex_.peek().kind == Tok::RParen) {
      lex_.take();
      return;
    }
    int height = 1;
    for (;;) {
      Built arg = parseXor();
      height = std::max(height, arg.height);
      call.node.args.push_back(std::move(arg.node));
      const Token& t = lex_.peek();
      if (t.kind == Tok::Comma) {
        lex_.take();
        continue;
      }
      if (t.kind == Tok::RParen) {
        lex_.take();
        break;
      }
      fail(t.kind == Tok::End ? at : t.start, t.kind == Tok::End ? "missing closing parenthesis of the call" : "',' or ')' is expected here");
    }
    call.height = height + 1;
    if (call.height > kMaxHeight) fail(at, "expression too long");
  }

  Built builtinCall(const Builtin& b, std::string_view written, std::size_t at) {
    Built call = callNode(b.fn, written, at);
    parseArguments(call, at);
    int n = static_cast<int>(call.node.args.size());
    if (n < b.minArgs || (b.maxArgs >= 0 && n > b.maxArgs)) {
      fail(at, std::string(b.name) + " takes " +
                   (b.maxArgs < 0 ? "at least " + std::to_string(b.minArgs)
                    : b.minArgs == b.maxArgs
                        ? std::to_string(b.minArgs)
                        : std::to_string(b.minArgs) + " to " + std::to_string(b.maxArgs)) +
                   " argument" + (b.minArgs == 1 && b.maxArgs == 1 ? "" : "s"),
           Err::BadFunctionCall);
    }
    if (foldConstant(call.node)) call.height = 1;
    return call;
  }

  // The number of arguments is not checked here, so a bound function has to look at how many it
  // receives. The call is not folded either, even when its arguments are literals.
  Built boundCall(std::shared_ptr<const BoundFunction> fn, std::string_view written, std::size_t at) {
    Built call = callNode(Fn::Bound, written, at);
    call.node.function = std::move(fn);
    boundCalls_ = true;
    parseArguments(call, at);
    return call;
  }

  Lexer lex_;
  int nesting_ = 0;
  bool boundCalls_ = false;
};

// ---- evaluator -----------------------------------------------------------------------------------

struct EvalError {
  // The runtime error code that guarded stores in the thread's error state.
  int code;
};

// The characters of a value as the text functions see them, with the width a field implies.
struct TextArg {
  // Looks either into the Value given to the constructor or into storage below. Copying an object
  // built from a number would leave the copy's text pointing at the first one's storage.
  std::string_view text;
  std::uint32_t width = 0;
  std::string storage;

  // Keeps no copy of a text, so v has to outlive this object; that is why the evaluator holds each
  // argument in a named variable first.
  explicit TextArg(const Value& v) {
    if (v.isText()) {
      text = v.text();
      width = v.width();
    } else {
      storage = v.toString();
      text = storage;
    }
  }
  // Characters counting the implied blanks.
  std::size_t length() const { return std::max<std::size_t>(utf8Length(text), width); }
  bool shortOfWidth() const { return width != 0 && utf8Length(text) < width; }
  std::string padded() const {
    std::string out(text);
    // Width counts characters, not bytes: "é" takes two bytes, yet in a width of 3 it still gets
    // two blanks.
    std::size_t chars = utf8Length(text);
    if (chars < width) out.append(width - chars, ' ');
    return out;
  }
};

Value boolValue(bool b) { return Value(b ? 1 : 0); }

// Half the range of long on either side leaves room for what follows: SUB can negate a start or
// add start and length without overflow.
long long clampLong(long long v) {
  return std::clamp<long long>(v, std::numeric_limits<long>::min() / 2, std::numeric_limits<long>::max() / 2);
}
int clampInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT32_MIN / 2, INT32_MAX / 2)); }

// "$1,234.50-" gives "-1234.50" and "(12)" gives "-12". Points after the first are dropped, so
// "1.2.3" gives "1.23", and a text with neither digits nor a point gives an empty one.
std::string deformatPlain(std::string_view text) {
  // Without a picture: the number the text shows, its digits and point, negative when it
  // carries a minus sign or parentheses.
  std::string out;
  bool negative = false, point = false;
  for (char c : text) {
    if (isDigit(c)) {
      out.push_back(c);
    } else if (c == '.' && !point) {
      point = true;
      out.push_back(c);
    } else if (c == '-' || c == '(') {
      negative = true;
    }
  }
  if (negative && !out.empty()) out.insert(out.begin(), '-');
  return out;
}

// Walks the tree by recursion and avoids copying texts where it can. When the tree holds a bound
// call, ownBeforeCalls_ makes it copy a text operand before evaluating the next one, since the
// call may change the variable behind it. Results can still be borrowed, so the functions that use
// an Evaluator call own() before handing a value out.
class Evaluator {
 public:
  explicit Evaluator(bool ownBeforeCalls) : ownBeforeCalls_(ownBeforeCalls) {}

  // May return a text borrowed from a literal or a bound variable.
  Value eval(const Node& n) {
    switch (n.kind) {
      case NodeKind::Literal:
        if (n.value.isText()) return Value::borrow(n.value.text(), n.value.width());
        return n.value;
      case NodeKind::Name: return n.ref.peek();
      case NodeKind::Unary: return evalUnary(n);
      case NodeKind::Binary: return evalBinary(n);
      case NodeKind::Call: return evalCall(n);
    }
    return {};
  }

  bool test(const Node& n) {
    // Logical operators answer without building a Value for each side.
    if (n.kind == NodeKind::Binary) {
      switch (n.op) {
        // The right side is skipped once the left one has decided, so a bound function there may
        // not be called. XOR needs both sides.
        case Op::And: return test(n.args[0]) && test(n.args[1]);
        case Op::Or: return test(n.args[0]) || test(n.args[1]);
        case Op::Xor: return test(n.args[0]) != test(n.args[1]);
        default: break;
      }
    } else if (n.kind == NodeKind::Unary && n.op == Op::Not) {
      return !test(n.args[0]);
    }
    return eval(n).toBool();
  }

 private:
  Value evalUnary(const Node& n) {
    switch (n.op) {
      case Op::Not: return boolValue(!test(n.args[0]));
      case Op::Neg: return -eval(n.args[0]);
      case Op::Pos: {
        Value v = eval(n.args[0]);
        // Unary plus leaves a number's kind alone and makes a Decimal of anything else, which
        // turns a text into a number.
        if (v.isNumber()) return v;
        return Value(v.toDecimal());
      }
      default: return {};
    }
  }

  Value evalBinary(const Node& n) {
    const Node& a = n.args[0];
    const Node& b = n.args[1];
    switch (n.op) {
      // Has to come before the operands are evaluated below, because test may leave the right one
      // out.
      case Op::And:
      case Op::Or:
      case Op::Xor: return boolValue(test(n));
      default: break;
    }
    Value l = eval(a);
    // A bound procedure might change a variable whose characters l borrows.
    if (ownBeforeCalls_) l.own();
    Value r = eval(b);
    switch (n.op) {
      case Op::Eq: return boolValue(compare(l, r) == 0);
      case Op::Ne: return boolValue(compare(l, r) != 0);
      case Op::Lt: return boolValue(compare(l, r) < 0);
      case Op::Le: return boolValue(compare(l, r) <= 0);
      case Op::Gt: return boolValue(compare(l, r) > 0);
      case Op::Ge: return boolValue(compare(l, r) >= 0);
      case Op::Add: return l + r;
      case Op::Sub: return l - r;
      case Op::Mul: return l * r;
      case Op::Div: return l / r;
      case Op::Mod: return l % r;
      case Op::Pow: return power(l, r);
      case Op::Concat: return concat(l, r);
      default: return {};
    }
  }

  Value arg(const Node& n, std::size_t i) { return eval(n.args[i]); }
  bool has(const Node& n, std::size_t i) const { return n.args.size() > i; }

  Value evalCall(const Node& n) {
    switch (n.fn) {
      case Fn::Bound: return callBound(n);
      case Fn::Upper:
      case Fn::Lower: {
        Value v = arg(n, 0);
        TextArg t(v);
        return Value(n.fn == Fn::Upper ? UPPER(t.text) : LOWER(t.text), t.width);
      }
      case Fn::Clip: {
        Value v = arg(n, 0);
        // A borrowed text can stay borrowed, as its characters live outside v; an owned one must
        // be copied because v ends with this call. The width is dropped in both cases, or the
        // blanks just clipped would count again.
        if (v.isBorrowed()) return Value::borrow(clipView(v.text()));
        TextArg t(v);
        return Value(std::string(clipView(t.text)));
      }
      case Fn::Left:
      case Fn::Right:
      case Fn::Center: {
        Value v = arg(n, 0);
        TextArg t(v);
        if (has(n, 1)) {
          // The cap rises to the text's own size in bytes, which is at least its number of
          // characters, so limiting the length does not cut a long text short.
          const long long cap = std::max<long long>(kMaxMadeText, static_cast<long long>(t.text.size()));
          long long len = std::clamp<long long>(clampLong(arg(n, 1).toInt()), 0, cap);
          auto size = static_cast<std::size_t>(len);
          return Value(n.fn == Fn::Left ? LEFT(t.text, size) : n.fn == Fn::Right ? RIGHT(t.text, size) : CENTER(t.text, size));
        }
        // Without a length the field's width is the space to align in, so CENTER places the text
        // within the whole field. A text without a width goes to the one-argument forms.
        if (t.width != 0) {
          std::size_t size = t.length();
          return Value(n.fn == Fn::Left ? LEFT(t.text, size) : n.fn == Fn::Right ? RIGHT(t.text, size) : CENTER(t.text, size));
        }
        return Value(n.fn == Fn::Left ? LEFT(t.text) : n.fn == Fn::Right ? RIGHT(t.text) : CENTER(t.text));
      }
      case Fn::Sub: {
        Value v = arg(n, 0);
        TextArg t(v);
        long start = static_cast<long>(clampLong(arg(n, 1).toInt()));
        long total = static_cast<long>(t.length());
        // Without a length the slice runs to the end of the text. For ten characters, start 4
        // takes 7 (10 - 4 + 1) and start -3 takes 3.
        long len = has(n, 2) ? static_cast<long>(clampLong(arg(n, 2).toInt()))
                   : start > 0 ? total - start + 1
                   : start < 0 ? -start
                               : total + 1;
        // The implied blanks are built only when the slice can reach them. With "AB" in a width of
        // 10, start 1 and length 2 end at 2 and read the text directly; start 2 and length 2 end
        // at 3 and need the padded copy. Starts that are not positive need it too, because the end
        // they count from includes the blanks.
        if (t.shortOfWidth() && (start <= 0 || start + len - 1 > static_cast<long>(utf8Length(t.text))))
          return Value(SUB(t.padded(), start, len));
        return Value(SUB(t.text, start, len));
      }
      case Fn::Instring: {
        Value subV = arg(n, 0);
        Value sV = arg(n, 1);
        TextArg sub(subV), s(sV);
        long step = has(n, 2) ? static_cast<long>(clampLong(arg(n, 2).toInt())) : 1;
        long start = has(n, 3) ? static_cast<long>(clampLong(arg(n, 3).toInt())) : 1;
        // A needle taken from a field includes its blanks: "AB" in a width of 5 is searched for
        // with three blanks behind it. subText must stay alive as long as needle looks into it.
        std::string subText = sub.shortOfWidth() ? sub.padded() : std::string();
        std::string_view needle = sub.shortOfWidth() ? std::string_view(subText) : sub.text;
        // The blanks a field implies matter only to a search from its end or for blanks.
        bool pad = s.shortOfWidth() && (step < 0 || (!needle.empty() && needle.back() == ' '));
        if (pad) return Value(static_cast<long long>(INSTRING(needle, s.padded(), step, start)));
        return Value(static_cast<long long>(INSTRING(needle, s.text, step, start)));
      }
      case Fn::Len: {
        Value v = arg(n, 0);
        TextArg t(v);
        return Value(static_cast<long long>(t.length()));
      }
      case Fn::Inlist: {
        Value v = arg(n, 0);
        if (ownBeforeCalls_) v.own();
        // The value sought is argument 0, so the index of a match is already its position counted
        // from 1: a value equal to the second list entry answers 2. Entries after the match are
        // not evaluated.
        for (std::size_t i = 1; i < n.args.size(); ++i)
          if (compare(v, arg(n, i)) == 0) return Value(static_cast<long long>(i));
        return Value(0);
      }
      case Fn::Numeric: {
        Value v = arg(n, 0);
        if (v.isNumber()) return Value(1);
        return boolValue(NUMERIC(v.text()));
      }
      case Fn::All: {
        Value v = arg(n, 0);
        TextArg t(v);
        // A length left out means 255 characters, and a negative one gives 0.
        auto len = static_cast<std::size_t>(has(n, 1) ? std::clamp<long long>(arg(n, 1).toInt(), 0, kMaxMadeText) : 255);
        if (t.shortOfWidth()) return Value(ALL(t.padded(), len));
        return Value(ALL(t.text, len));
      }
      case Fn::Match: {
        Value v = arg(n, 0);
        if (ownBeforeCalls_) v.own();
        Value p = arg(n, 1);
        if (ownBeforeCalls_) p.own();
        int mode = has(n, 2) ? clampInt(arg(n, 2).toInt()) : Match::Wild;
        // The views are taken last, after the arguments have been evaluated and, where a bound
        // call is possible, copied. Taken earlier, they could point at characters that own() or a
        // call has replaced.
        TextArg tv(v), tp(p);
        return boolValue(MATCH(tv.text, tp.text, mode));
      }
      case Fn::Chr: {
        std::string out;
        appendCharCode(out, arg(n, 0).toInt());
        return Value(std::move(out));
      }
      case Fn::Val: {
        Value v = arg(n, 0);
        TextArg t(v);
        // An empty text with a width stands for blanks, so its first character is a blank, 32.
        // Without a width there is no character and the answer is 0.
        if (t.text.empty()) return Value(t.width != 0 ? 32 : 0);
        std::size_t i = 0;
        char32_t cp = utf8Next(t.text, i);
        // Reverses CHR: the euro sign gives its code page value 128, and a character the code page
        // lacks gives its code point.
        int byte = unicodeToCp1252(cp);
        return Value(static_cast<long long>(byte >= 0 ? byte : static_cast<long long>(cp)));
      }
      case Fn::Abs: {
        Value v = arg(n, 0);
        switch (v.kind()) {
          case Value::Kind::Integer:
            // The smallest 64-bit integer has no positive counterpart in a long long, so that one
            // value is handled as a Decimal.
            if (v.integer() != std::numeric_limits<long long>::min()) return Value(v.integer() < 0 ? -v.integer() : v.integer());
            return Value(ABS(v.toDecimal()));
          case Value::Kind::Real: return Value(std::fabs(v.real()));
          default: return Value(ABS(v.toDecimal()));
        }
      }
      case Fn::Int: {
        Value v = arg(n, 0);
        switch (v.kind()) {
          case Value::Kind::Integer: return v;
          case Value::Kind::Real: return Value(std::trunc(v.real()));
          default: return Value(INT(v.toDecimal()));
        }
      }
      case Fn::Round: {
        Value v = arg(n, 0);
        Value step = arg(n, 1);
        // Both tests keep values away from Decimal that it cannot hold: infinities and NaN round
        // to 0, and from 1e30 on, where its 31 digits are used up, the number is returned as it
        // came.
        if (v.kind() == Value::Kind::Real && !std::isfinite(v.real())) return Value(0);
        if (v.kind() == Value::Kind::Real && std::fabs(v.real()) >= 1e30) return v;
        return Value(ROUND(v.toDecimal(), step.toDecimal()));
      }
      case Fn::Sqrt: {
        double d = arg(n, 0).toDouble();
        // NaN fails the comparison just as negative numbers do, so both give 0.
        return Value(d > 0 ? std::sqrt(d) : 0.0);
      }
      case Fn::Inrange: {
        Value v = arg(n, 0);
        if (ownBeforeCalls_) v.own();
        Value lo = arg(n, 1);
        if (ownBeforeCalls_) lo.own();
        // The upper limit needs no copy, because nothing is evaluated after it. Both limits belong
        // to the range: 5 lies within 1 to 5.
        Value hi = arg(n, 2);
        return boolValue(compare(v, lo) >= 0 && compare(v, hi) <= 0);
      }
      case Fn::Today: return Value(static_cast<long long>(TODAY().value));
      case Fn::Clock: return Value(static_cast<long long>(CLOCK().value));
      case Fn::Date: {
        int m = clampInt(arg(n, 0).toInt());
        int d = clampInt(arg(n, 1).toInt());
        int y = clampInt(arg(n, 2).toInt());
        return Value(static_cast<long long>(DATE(m, d, y).value));
      }
      case Fn::Month:
      case Fn::Day:
      case Fn::Year: {
        long long v = arg(n, 0).toInt();
        Date d(static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)));
        return Value(n.fn == Fn::Month ? MONTH(d) : n.fn == Fn::Day ? DAY(d) : YEAR(d));
      }
      case Fn::Format: {
        Value v = arg(n, 0);
        if (ownBeforeCalls_) v.own();
        Value pic = arg(n, 1);
        TextArg p(pic);
        return Value(FORMAT(v, p.text));
      }
      case Fn::Deformat: {
        Value v = arg(n, 0);
        // Must come before the TextArg, whose view would otherwise still look at the borrowed
        // characters.
        if (ownBeforeCalls_) v.own();
        TextArg t(v);
        if (!has(n, 1)) return Value(deformatPlain(t.text));
        Value pic = arg(n, 1);
        TextArg p(pic);
        return Value(DEFORMAT(t.text, p.text));
      }
      case Fn::Choose: return choose(n);
    }
    return {};
  }

  // With no values it answers the condition as 1 or 0. With two values behind a comparison or
  // logical operation, true takes the first and false the second. Otherwise the first argument is
  // an index, and one out of range takes the last value: CHOOSE(7,'a','b') is 'b'. A comparison
  // already folded to 1 or 0 agrees with this, since 1 picks the first value and 0 falls to the
  // last. The values not chosen are left unevaluated.
  Value choose(const Node& n) {
    const Node& cond = n.args[0];
    std::size_t values = n.args.size() - 1;
    if (values == 0) return boolValue(test(cond));
    if (values == 2 && (cond.isComparison() || cond.isLogical())) return eval(n.args[test(cond) ? 1 : 2]);
    long long i = arg(n, 0).toInt();
    if (i < 1 || static_cast<std::size_t>(i) > values) i = static_cast<long long>(values);
    return eval(n.args[static_cast<std::size_t>(i)]);
  }

  Value callBound(const Node& n) {
    std::vector<Value> args;
    args.reserve(n.args.size());
    // Each argument is copied before the next is evaluated, since that next one may contain a call
    // that changes the variable.
    for (const Node& a : n.args) args.push_back(eval(a).own());
    if (!n.function || !*n.function) throw EvalError{Err::BadFunctionCall};
    try {
      // The result may borrow from args, which end with this method, so it is made to own its
      // characters here.
      return (*n.function)(std::span<const Value>(args)).own();
    } catch (...) {
      // Anything the function throws, whatever its type, is reported as this one code, so guarded
      // meets only exceptions it handles.
      throw EvalError{Err::BadFunctionCall};
    }
  }

  bool ownBeforeCalls_;
};

bool foldConstant(Node& n) {
  // The date and the clock must be read at each evaluation, and a bound function may answer
  // differently each time or act on something else.
  if (n.kind == NodeKind::Call && (n.fn == Fn::Bound || n.fn == Fn::Today || n.fn == Fn::Clock)) return false;
  // Looking one level down is enough: the parser builds from the leaves up, so operands that could
  // be folded are literals by now.
  for (const Node& a : n.args)
    if (a.kind != NodeKind::Literal) return false;
  try {
    Evaluator ev(false);
    // Computed in full before the node is touched, so a failure leaves the operation as it was.
    // The value must own its characters, as it may borrow from an argument cleared below.
    Value v = ev.eval(n).own();
    n.kind = NodeKind::Literal;
    n.op = Op::None;
    // Only fills the field: hasBoundCall looks at the kind first and does not take the literal for
    // a call.
    n.fn = Fn::Bound;
    n.value = std::move(v);
    n.args.clear();
    n.name.clear();
    return true;
  } catch (...) {
    // Left as it is: the evaluation reports the failure when it happens.
    return false;
  }
}

bool hasBoundCall(const Node& n) {
  if (n.kind == NodeKind::Call && n.fn == Fn::Bound) return true;
  for (const Node& a : n.args)
    if (hasBoundCall(a)) return true;
  return false;
}

void succeed() {
  // Also removes an error that a bound function left behind during an evaluation that itself
  // succeeded.
  if (ERRORCODE() != 0) clearError();
}

// Runs one evaluation and settles the thread's error state: cleared on success, set on failure. A
// failure answers with a default-made result, which is an empty Value, or false for a filter.
// Overflow in Decimal arithmetic is reported as BadExpression.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    auto r = f();
    succeed();
    return r;
  } catch (const EvalError& e) {
    setError(e.code);
  } catch (const std::overflow_error&) {
    setError(Err::BadExpression);
  } catch (const std::exception&) {
    setError(Err::BadExpression);
  }
  return {};
}

void walk(const Node& n, const std::function<void(const Node&)>& fn, bool namesOnly) {
  // namesOnly limits which nodes are reported, not how far the walk goes. A node comes before its
  // arguments, and these follow from left to right.
  if (!namesOnly || n.kind == NodeKind::Name) fn(n);
  for (const Node& a : n.args) walk(a, fn, namesOnly);
}

}  // namespace

// ---- public -------------------------------------------------------------------------------------

std::string_view functionName(Fn fn) {
  // Bound functions have no row in the table, so Fn::Bound gives an empty name; the node's own
  // name field holds what was written.
  for (const Builtin& b : kBuiltins)
    if (b.fn == fn) return b.name;
  return {};
}

void BIND(std::string_view name, BoundRef ref) {
  // An empty name or reference is ignored without an error.
  if (name.empty() || !ref) return;
  BindState& st = bindState();
  // Replaces an entry of the same name in the innermost scope; one further out is hidden, not
  // changed.
  st.scopes.back().names[upperName(name)] = Binding{ref, nullptr};
  // Retires the parses EVALUATE has cached. An Expression kept by a caller goes on using the
  // reference it was parsed with.
  ++st.generation;
}

void BIND(std::string_view name, BoundFunction function) {
  if (name.empty() || !function) return;
  BindState& st = bindState();
  st.scopes.back().names[upperName(name)] =
      Binding{BoundRef(), std::make_shared<const BoundFunction>(std::move(function))};
  ++st.generation;
}

void UNBIND(std::string_view name) {
  BindState& st = bindState();
  // Only the innermost scope is touched, so removing a name there can bring the same name of an
  // outer scope back into view.
  if (st.scopes.back().names.erase(upperName(name)) != 0) ++st.generation;
}

void PUSHBIND(bool hideOuter) {
  BindState& st = bindState();
  // Scopes belong to the thread, so the matching POPBIND has to run on this same thread.
  st.scopes.emplace_back();
  st.scopes.back().hideOuter = hideOuter;
  ++st.generation;
}

void POPBIND() {
  BindState& st = bindState();
  if (st.scopes.size() > 1) st.scopes.pop_back();
  ++st.generation;
}

std::optional<BoundRef> lookupName(std::string_view name) {
  Resolved r = resolveName(name);
  // A name bound to a function counts as not found, because there is no variable to refer to.
  if (r.ref) return r.ref;
  return std::nullopt;
}

void setFieldResolver(FieldResolver resolver) {
  BindState& st = bindState();
  // Replaces the resolver of this thread alone; an empty one leaves just the bindings to search.
  st.resolver = std::move(resolver);
  ++st.generation;
}

Expression parseExpression(std::string_view text) {
  Expression e;
  e.text_ = std::string(text);
  try {
    // Parses the copy held by the expression, since the lexer and the names it cuts out are views
    // into that text.
    Parser p(e.text_);
    Built b = p.parseAll();
    e.root_ = std::make_shared<const Node>(std::move(b.node));
    e.boundCalls_ = p.sawBoundCall();
  } catch (const SyntaxError& err) {
    // The failure stays in the expression and the thread's error state is left alone; the error
    // reaches ERRORCODE() when the expression is evaluated.
    e.error_ = ParseError{err.code, err.position, err.message};
  }
  return e;
}

Value evaluate(const Node& n) {
  return guarded([&] {
    // A bare node carries no record of its parse, so the tree is searched for bound calls on each
    // evaluation. The overload for Expression uses the answer noted while parsing.
    Evaluator ev(hasBoundCall(n));
    return ev.eval(n).own();
  });
}

Value evaluate(const Expression& e) {
  if (!e.ok()) {
    // Reported again at each evaluation, with the code the parser gave, such as UnknownName for a
    // name it could not resolve.
    setError(e.error().code != 0 ? e.error().code : Err::BadExpression);
    return {};
  }
  return guarded([&] {
    Evaluator ev(e.boundCalls_);
    return ev.eval(e.root()).own();
  });
}

bool evaluateFilter(const Expression& e) {
  if (!e.ok()) {
    setError(e.error().code != 0 ? e.error().code : Err::BadExpression);
    return false;
  }
  return guarded([&] {
    Evaluator ev(e.boundCalls_);
    // Goes through test, so a filter made of logical operators is answered without building a
    // Value for each of them.
    return ev.test(e.root());
  });
}

void forEachName(const Expression& e, const std::function<void(const Node&)>& fn) {
  if (e.ok()) walk(e.root(), fn, true);
}

void forEachNode(const Node& n, const std::function<void(const Node&)>& fn) { walk(n, fn, false); }

std::string EVALUATE(std::string_view expression) {
  // Group filters and report filters evaluate the same text for every row: keep the last few
  // parses while the bindings stay as they were.
  struct Cached {
    std::string text;
    // The bindings start at generation 1, so a slot still at 0 cannot match, not even for an empty
    // text.
    std::uint64_t generation = 0;
    Expression expr;
  };
  // Kept per thread because the bindings, and with them the meaning of a text, differ between
  // threads.
  thread_local std::array<Cached, 8> cache;
  thread_local std::size_t nextSlot = 0;
  std::uint64_t gen = bindState().generation;
  const Expression* expr = nullptr;
  for (Cached& c : cache) {
    // Both must agree, since the same text can name other variables after a change of the
    // bindings. Failed parses are found here too and report their error without being parsed
    // again.
    if (c.generation == gen && c.text == expression) {
      expr = &c.expr;
      break;
    }
  }
  if (!expr) {
    // Slots are refilled in turn, however recently they were used, so more than eight texts in
    // steady rotation are parsed each time.
    Cached& slot = cache[nextSlot];
    nextSlot = (nextSlot + 1) % cache.size();
    slot.text = std::string(expression);
    slot.generation = gen;
    slot.expr = parseExpression(expression);
    expr = &slot.expr;
  }
  Value v = evaluate(*expr);
  // evaluate has just set or cleared the error state, so a code here comes from this expression.
  // The empty text returned looks like an empty result, and only ERRORCODE() tells the two apart.
  if (ERRORCODE() != 0) return {};
  return v.toString();
}

}  // namespace crv
