#pragma once
// The runtime's expression language: names bound to variables (BIND), texts evaluated to a
// result (EVALUATE), and a parsed form that filters and reports evaluate once per row.
//
// The language is closed: a name reaches only a variable bound on this thread or a dictionary
// field the table layer exposes through the field resolver; functions are the pure built-ins
// below plus procedures bound by name. Nothing reaches files, commands or SQL text.
//
// Grammar, loosest binding first (operators of one level group left to right):
//   XOR
//   OR
//   AND
//   =  <>  ~=  NOT=  <  >  <=  =<  >=  =>  ~<  NOT<  ~>  NOT>
//   &                      (concatenation)
//   +  -
//   *  /  %
//   ^
//   -  +  NOT  ~           (prefix)
//   ( )  literals  names  calls
// A ~ or NOT standing before a comparison sign negates it: ~= and NOT= mean "not equal",
// ~< "not less" (>=), ~> "not greater" (<=). Standing before an operand, ~ and NOT are the
// logical NOT and bind tighter than any comparison: ~A = B is (~A) = B.
// Keywords and names are case-insensitive. Text literals are in single quotes; '' is a quote
// and <n> (or <n,n,...>) the character with that code (<<  is a "<"). Numbers are digits with
// an optional point (12, 12.50, .5) or hexadecimal/binary/octal with a suffix (0FFh, 101b, 17o).
// A name may hold blanks where it was bound so ("ARIP:Invoice ID"): the longest bound
// spelling at that place wins. NOT written straight against a name ("NOTARC:Active", as the
// group filter builder inserts it) is NOT applied to that name when nothing is bound under
// the whole word.
// Comparisons and the logical operators give 1 or 0; AND and OR stop at the first operand
// that decides. Values follow crv::Value's rules (value.h).
//
// Functions (any case): UPPER LOWER CLIP LEFT RIGHT CENTER SUB INSTRING LEN INLIST NUMERIC
// ALL MATCH CHR VAL ABS INT ROUND SQRT INRANGE TODAY CLOCK DATE MONTH DAY YEAR FORMAT
// DEFORMAT CHOOSE. CHOOSE(c, a, b) whose first argument is a comparison or logical
// expression picks a when it holds and b otherwise; CHOOSE(n, v1, ..., vk) picks the n-th
// value, the last one for an n out of range; CHOOSE(c) alone gives 1 or 0. SUB(s, start)
// runs to the end; INSTRING's step and start default to 1; ALL's length to 255; DEFORMAT(t)
// without a picture keeps the number t shows; MATCH's mode is a Match:: value (strings.h).
// A Str<N> field reads as N characters, blank-padded, as the text functions expect (LEN of
// a Str<10> is 10; LEN(CLIP(x)) counts its characters).
//
// Errors: a text that does not parse sets ERRORCODE 800 (Err::BadExpression), a name that is
// neither bound nor a dictionary field 801 (Err::UnknownName), an unknown function, a wrong
// count of arguments, a bound procedure that fails or a name used as a function 802
// (Err::BadFunctionCall); a number beyond 31 digits is 800. A successful evaluation leaves
// ERRORCODE 0.
//
// Bindings belong to the calling thread. A parsed Expression holds what its names were bound
// to when it was parsed (by reference: it reads the variables' current values at every
// evaluation), so parse it on the thread that evaluates it, while its variables live.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/str.h"
#include "platform/runtime/value.h"

namespace crv {

// ---- bound references ------------------------------------------------------------------

// How a variable of type T is read as a Value and written from one. Specialised for every
// kind of variable the procedures bind; the table layer may add its own.
template <class T>
struct BindTraits;

template <class T>
concept Bindable = requires { BindTraits<std::remove_cv_t<T>>::kind; };

// A small type-erased reference to a bound variable: the address and a table of what to do
// with it. Copies refer to the same variable.
class BoundRef {
 public:
  struct Ops {
    // borrow: a text may refer to the variable's characters instead of copying them.
    Value (*read)(const void* target, bool borrow);
    void (*write)(void* target, const Value& v);
    Value::Kind kind;  // what read() gives
  };

  BoundRef() = default;
  BoundRef(void* target, const Ops* ops) : target_(target), ops_(ops) {}
  template <Bindable T>
    requires(!std::is_const_v<T>)
  static BoundRef of(T& var) {
    return BoundRef(static_cast<void*>(&var), &BindTraits<std::remove_cv_t<T>>::ops);
  }

  explicit operator bool() const { return target_ != nullptr && ops_ != nullptr; }
  // The variable's current value, a copy.
  Value read() const { return ops_->read(target_, false); }
  // The same, but a text refers to the variable's characters: valid until the variable changes.
  Value peek() const { return ops_->read(target_, true); }
  // Assigns as the variable's own assignment does: a text is cut to its field, a decimal is
  // rounded to its places (std::overflow_error when it does not fit), an integer truncated.
  void write(const Value& v) const { ops_->write(target_, v); }
  // The variable itself, so the table layer can tell which field a name stands for.
  const void* address() const { return target_; }
  const Ops* ops() const { return ops_; }
  Value::Kind kind() const { return ops_ ? ops_->kind : Value::Kind::Empty; }

  friend bool operator==(const BoundRef& a, const BoundRef& b) {
    return a.target_ == b.target_ && a.ops_ == b.ops_;
  }

 private:
  void* target_ = nullptr;
  const Ops* ops_ = nullptr;
};

template <std::size_t N>
struct BindTraits<Str<N>> {
  static constexpr Value::Kind kind = Value::Kind::Text;
  static Value read(const void* p, bool borrow) {
    const auto& s = *static_cast<const Str<N>*>(p);
    if (borrow) return Value::borrow(s.view(), static_cast<std::uint32_t>(N));
    return Value(s.str(), static_cast<std::uint32_t>(N));
  }
  static void write(void* p, const Value& v) {
    auto& s = *static_cast<Str<N>*>(p);
    if (v.isText() && v.width() == 0) {
      s = v.text();
    } else {
      s = v.toString();
    }
  }
  static constexpr BoundRef::Ops ops{&read, &write, kind};
};

template <>
struct BindTraits<std::string> {
  static constexpr Value::Kind kind = Value::Kind::Text;
  static Value read(const void* p, bool borrow);
  static void write(void* p, const Value& v);
  static constexpr BoundRef::Ops ops{&read, &write, kind};
};

template <>
struct BindTraits<Decimal> {
  static constexpr Value::Kind kind = Value::Kind::Decimal;
  static Value read(const void* p, bool borrow);
  static void write(void* p, const Value& v);
  static constexpr BoundRef::Ops ops{&read, &write, kind};
};

template <int P, int S>
struct BindTraits<Dec<P, S>> {
  static constexpr Value::Kind kind = Value::Kind::Decimal;
  static Value read(const void* p, bool) { return Value(static_cast<const Dec<P, S>*>(p)->value()); }
  static void write(void* p, const Value& v) { *static_cast<Dec<P, S>*>(p) = v.toDecimal(); }
  static constexpr BoundRef::Ops ops{&read, &write, kind};
};

template <std::integral I>
struct BindTraits<I> {
  static constexpr Value::Kind kind = Value::Kind::Integer;
  static Value read(const void* p, bool) { return Value(*static_cast<const I*>(p)); }
  static void write(void* p, const Value& v) {
    if constexpr (std::is_same_v<I, bool>) {
      *static_cast<bool*>(p) = v.toBool();
    } else {
      *static_cast<I*>(p) = static_cast<I>(v.toInt());
    }
  }
  static constexpr BoundRef::Ops ops{&read, &write, kind};
};

template <>
struct BindTraits<Date> {
  static constexpr Value::Kind kind = Value::Kind::Integer;
  static Value read(const void* p, bool borrow);
  static void write(void* p, const Value& v);
  static constexpr BoundRef::Ops ops{&read, &write, kind};
};

template <>
struct BindTraits<Time> {
  static constexpr Value::Kind kind = Value::Kind::Integer;
  static Value read(const void* p, bool borrow);
  static void write(void* p, const Value& v);
  static constexpr BoundRef::Ops ops{&read, &write, kind};
};

template <>
struct BindTraits<double> {
  static constexpr Value::Kind kind = Value::Kind::Real;
  static Value read(const void* p, bool borrow);
  static void write(void* p, const Value& v);
  static constexpr BoundRef::Ops ops{&read, &write, kind};
};

template <>
struct BindTraits<float> {
  static constexpr Value::Kind kind = Value::Kind::Real;
  static Value read(const void* p, bool borrow);
  static void write(void* p, const Value& v);
  static constexpr BoundRef::Ops ops{&read, &write, kind};
};

// An ANY variable: reads as what it holds, takes whatever is written (a borrowed text is copied).
template <>
struct BindTraits<Value> {
  static constexpr Value::Kind kind = Value::Kind::Empty;  // whatever it holds at the time
  static Value read(const void* p, bool borrow);
  static void write(void* p, const Value& v);
  static constexpr BoundRef::Ops ops{&read, &write, kind};
};

// ---- binding ------------------------------------------------------------------------------

// A bound procedure: takes the call's arguments, answers a value. It should be pure; an
// exception it throws fails the evaluation with Err::BadFunctionCall.
using BoundFunction = std::function<Value(std::span<const Value> args)>;

// Binds name (any case; blanks inside are part of it) in the current scope. Binding a name the
// scope already holds replaces that binding.
void BIND(std::string_view name, BoundRef ref);
template <Bindable T>
  requires(!std::is_const_v<T>)
void BIND(std::string_view name, T& variable) {
  BIND(name, BoundRef::of(variable));
}
void BIND(std::string_view name, BoundFunction function);
// Removes name from the current scope (an outer scope's binding shows again).
void UNBIND(std::string_view name);
// Opens a scope for the bindings that follow. With hideOuter, the names of the outer scopes are
// out of sight until the matching POPBIND; otherwise they stay visible beneath the new ones.
void PUSHBIND(bool hideOuter = false);
// Drops the current scope and its bindings; the thread's first scope is never dropped.
void POPBIND();

// What a name stands for on this thread: its variable, or nullopt (also for a bound procedure).
std::optional<BoundRef> lookupName(std::string_view name);

// The table layer's hook: asked for a name no binding holds ("ARC:CustomerName"), per thread.
using FieldResolver = std::function<std::optional<BoundRef>(std::string_view name)>;
void setFieldResolver(FieldResolver resolver);

// ---- the parsed form --------------------------------------------------------------------------

enum class NodeKind : std::uint8_t { Literal, Name, Unary, Binary, Call };

enum class Op : std::uint8_t {
  None,
  Neg, Pos, Not,                 // prefix
  Pow, Mul, Div, Mod, Add, Sub,  // arithmetic
  Concat,
  Eq, Ne, Lt, Le, Gt, Ge,        // comparisons (~< is Ge, ~> is Le, =< is Le, => is Ge)
  And, Or, Xor,
};

enum class Fn : std::uint8_t {
  Bound,  // a procedure bound by name
  Upper, Lower, Clip, Left, Right, Center, Sub, Instring, Len, Inlist, Numeric, All, Match,
  Chr, Val, Abs, Int, Round, Sqrt, Inrange, Today, Clock, Date, Month, Day, Year, Format,
  Deformat, Choose,
};

// The upper-case name of a built-in function.
std::string_view functionName(Fn fn);

// An operation whose operands are all literals (UPPER('smith'), -1, 2 * 3) is done while
// parsing and stands in the tree as the Literal of its value; TODAY() and CLOCK() stay calls.
struct Node {
  NodeKind kind = NodeKind::Literal;
  Op op = Op::None;      // Unary and Binary
  Fn fn = Fn::Bound;     // Call
  std::uint32_t position = 0;  // where the node starts in the text (0-based)
  std::string name;      // Name: as written; Call: the function's name as written
  Value value;           // Literal
  BoundRef ref;          // Name: the variable it reads
  std::shared_ptr<const BoundFunction> function;  // Call of a bound procedure
  std::vector<Node> args;  // Unary: the operand; Binary: left, right; Call: the arguments

  bool isComparison() const { return kind == NodeKind::Binary && op >= Op::Eq && op <= Op::Ge; }
  bool isLogical() const {
    return (kind == NodeKind::Binary && op >= Op::And) || (kind == NodeKind::Unary && op == Op::Not);
  }
};

struct ParseError {
  int code = 0;               // Err::BadExpression, Err::UnknownName or Err::BadFunctionCall
  std::size_t position = 0;   // 0-based offset in the text
  std::string message;
};

class Expression {
 public:
  Expression() = default;
  bool ok() const { return root_ != nullptr; }
  const ParseError& error() const { return error_; }
  // The tree; only when ok().
  const Node& root() const { return *root_; }
  const std::string& text() const { return text_; }

 private:
  friend Expression parseExpression(std::string_view text);
  friend Value evaluate(const Expression& e);
  friend bool evaluateFilter(const Expression& e);
  std::string text_;
  std::shared_ptr<const Node> root_;
  ParseError error_;
  bool boundCalls_ = false;
};

// Parses text against this thread's current bindings. On failure ok() is false and error()
// says what and where; ERRORCODE is not touched (evaluate() sets it).
Expression parseExpression(std::string_view text);

// Evaluates the parsed text with the variables' current values; sets ERRORCODE (0 on
// success). A failed parse or evaluation gives an empty value.
Value evaluate(const Expression& e);
// Evaluates one sub-tree (the table layer evaluates what it could not hand to SQL).
Value evaluate(const Node& n);
// The filter's answer: evaluate(e).toBool(), without copying a text result.
bool evaluateFilter(const Expression& e);

// Every Name node, in text order (nothing for an expression that did not parse).
void forEachName(const Expression& e, const std::function<void(const Node&)>& fn);
// Every node of the sub-tree, parents before their operands.
void forEachNode(const Node& n, const std::function<void(const Node&)>& fn);

// Parses and evaluates text (parses are cached per thread while the bindings stay the same);
// the result as text, "" on an error with ERRORCODE set.
std::string EVALUATE(std::string_view expression);

}  // namespace crv
