// Compiles the rules of an EXPRESS schema (where.h): a recursive-descent
// parser of EXPRESS expressions with the standard's precedence (relational
// below additive below multiplicative below unary), into Program's nodes.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "internal.h"
#include "stepkit/express.h"
#include "where_node.h"

namespace stepkit::where {

namespace {

// One lexed token. For identifiers, text keeps the spelling and upper holds the upper-case form
// used for keyword and name checks. For strings, text holds the decoded contents. For punctuation,
// text holds the operator. Only the number matching kind is set.
struct Token {
  enum Kind { End, Ident, Int, Real, String, Punct };
  Kind kind = End;
  std::string text, upper;
  double real = 0;
  int64_t integer = 0;
};

// Splits "label : expression"; no label when the text starts otherwise.
void SplitLabel(const std::string& rule, std::string& label, std::string& expr) {
  // Scans a leading run of letters, digits and underscores, then skips spaces. A label exists only
  // if a single ':' follows. For example, "wr1 : SELF.x > 0" gives label "wr1" and expression
  // "SELF.x > 0", while "x :=: y" and "x :<>: y" are left whole because the colon begins an
  // operator.
  size_t i = 0;
  while (i < rule.size() && (std::isalnum(static_cast<unsigned char>(rule[i])) || rule[i] == '_')) ++i;
  size_t j = i;
  while (j < rule.size() && rule[j] == ' ') ++j;
  if (i > 0 && j < rule.size() && rule[j] == ':' && rule.compare(j, 2, ":=") != 0 && rule.compare(j, 3, ":<>") != 0) {
    label = rule.substr(0, i);
    expr = rule.substr(j + 1);
    while (!expr.empty() && expr.front() == ' ') expr.erase(0, 1);
  } else {
    expr = rule;
  }
}

// Parses a decimal aggregate bound. An empty text, "?", or text with trailing characters gives
// otherwise. For example, "3" gives 3 and "?" gives the caller's default.
int64_t BoundOf(const std::string& text, int64_t otherwise) {
  if (text.empty() || text == "?") return otherwise;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  return (end && *end == 0) ? v : otherwise;
}

}  // namespace

// Single-pass recursive-descent parser with one token of lookahead in tok_. It appends nodes to
// the Program and refers to them by index. The first error is kept in why_, and every grammar
// method returns -1 to unwind once anything fails.
class Compiler {
 public:
  Compiler(Program& p, std::string_view text, const RoseDomain* context) : p_(p), s_(text), context_(context) {}

  // why_ is checked even when root is valid. A lexer error after a complete expression, such as "1
  // 'abc", leaves tok_ at End without any grammar method returning -1.
  int Run(std::string& why) {
    Next();
    int root = Expression();
    if (root >= 0 && tok_.kind != Token::End) Fail(std::string("unexpected '").append(tok_.text).append("'"));
    if (!why_.empty()) {
      why = why_;
      return -1;
    }
    return root;
  }
  // Names of attributes read directly from SELF, deduplicated ignoring case and kept in their
  // first spelling.
  const std::vector<std::string>& Reads() const { return reads_; }

 private:
  // Only the first message is kept. It returns -1 so callers can write return Fail(...).
  int Fail(const std::string& what) {
    if (why_.empty()) why_ = what;
    return -1;
  }
  bool Failed() const { return !why_.empty(); }

  // --- tokens
  void Next() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    // Resetting to an End token makes end of input, and an unterminated string, look like End to
    // the grammar.
    tok_ = Token{};
    if (pos_ >= s_.size()) return;
    const char c = s_[pos_];
    const size_t b = pos_;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_')) ++pos_;
      tok_.kind = Token::Ident;
      tok_.text = std::string(s_.substr(b, pos_ - b));
      tok_.upper = ToUpper(tok_.text);
      return;
    }
    // A number is digits with an optional fraction and an optional exponent. "3." and "1.5E-3" are
    // Real. In "2e", the 'e' has no digits after it, so it is left for the next token and "2"
    // stays Int.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      bool real = false;
      if (pos_ < s_.size() && s_[pos_] == '.') {
        real = true;
        ++pos_;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      }
      // The exponent is consumed only when a digit follows the optional sign; otherwise pos_ stays
      // on the 'e'.
      if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
        size_t e = pos_ + 1;
        if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
        if (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) {
          real = true;
          pos_ = e;
          while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        }
      }
      tok_.text = std::string(s_.substr(b, pos_ - b));
      tok_.kind = real ? Token::Real : Token::Int;
      if (real)
        tok_.real = std::strtod(tok_.text.c_str(), nullptr);
      else
        tok_.integer = std::strtoll(tok_.text.c_str(), nullptr, 10);
      return;
    }
    // Quoted string where a doubled quote stands for one quote, so 'it''s' decodes to it's.
    if (c == '\'') {
      std::string v;
      ++pos_;
      for (;;) {
        if (pos_ >= s_.size()) {
          Fail("unterminated string");
          return;
        }
        if (s_[pos_] == '\'') {
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
            v += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        v += s_[pos_++];
      }
      tok_.kind = Token::String;
      tok_.text = v;
      return;
    }
    // Multi-character operators are tried in this order, so ":<>:" and ":=:" win over the shorter
    // ":=" prefix. Any other character becomes a one-character Punct, which the grammar later
    // accepts or rejects.
    static const char* const ops[] = {":<>:", ":=:", "<*", "<>", "<=", ">=", "||", "**", ":="};
    tok_.kind = Token::Punct;
    for (const char* op : ops) {
      const std::string_view o(op);
      if (s_.substr(pos_, o.size()) == o) {
        tok_.text = std::string(o);
        pos_ += o.size();
        return;
      }
    }
    tok_.text = std::string(1, c);
    ++pos_;
  }
  bool IsPunct(const char* p) const { return tok_.kind == Token::Punct && tok_.text == p; }
  // Compares the upper-cased token, so w must be given in upper case.
  bool IsWord(const char* w) const { return tok_.kind == Token::Ident && tok_.upper == w; }
  // Consumes the token only on a match. On a mismatch it records the error and does not advance.
  bool Expect(const char* p) {
    if (!IsPunct(p)) {
      Fail(std::string("'") + p + "' expected");
      return false;
    }
    Next();
    return true;
  }

  // --- nodes
  int Add(Node n) {
    // A node's index is its position in nodes_. References into nodes_ taken before this push_back
    // must not be used after it, because the vector may reallocate.
    p_.nodes_.push_back(std::move(n));
    return static_cast<int>(p_.nodes_.size()) - 1;
  }
  int Binary(Node::Op op, int a, int b) {
    // Propagates a failed operand, which lets callers pass a parse call directly as an argument.
    if (a < 0 || b < 0) return -1;
    Node n;
    n.op = op;
    n.a = a;
    n.b = b;
    return Add(std::move(n));
  }
  int Literal(const Value& v) {
    Node n;
    n.op = Node::Lit;
    n.lit = v;
    return Add(std::move(n));
  }
  // The string is owned by the Program's texts_; the caller stores the returned pointer in a
  // Value.
  const char* Keep(std::string s) {
    p_.texts_.push_back(std::move(s));
    return p_.texts_.back().c_str();
  }

  // --- grammar
  int Expression() {
    // Relational level. At most one relational operator is parsed, so in "a = b = c" the second
    // '=' is left over and Run reports it as unexpected.
    int a = Simple();
    if (a < 0) return -1;
    static const struct {
      const char* text;
      Node::Op op;
    } rel[] = {{"=", Node::Eq},  {"<>", Node::Ne}, {"<", Node::Lt},       {">", Node::Gt},
               {"<=", Node::Le}, {">=", Node::Ge}, {":=:", Node::InstEq}, {":<>:", Node::InstNe}};
    for (const auto& r : rel) {
      if (IsPunct(r.text)) {
        Next();
        return Binary(r.op, a, Simple());
      }
    }
    // After the right operand, the code checks for a string literal on the left and a TYPEOF call
    // on the right. That pair becomes an IsA test on TYPEOF's argument. For example, 'S.POINT' IN
    // TYPEOF(x) looks up type POINT at compile time.
    if (IsWord("IN")) {
      Next();
      int b = Simple();
      if (b < 0) return -1;
      // 'SCHEMA.TYPE' IN TYPEOF(x): a type test, resolved now.
      const Node& l = p_.nodes_[a];
      const Node& r = p_.nodes_[b];
      if (l.op == Node::Lit && l.lit.kind == Value::String && r.op == Node::Call && r.fn == Fn::Typeof) {
        Node n;
        n.op = Node::IsA;
        n.a = r.args[0];
        n.domain = TypeNamed(l.lit.s);
        return Add(std::move(n));
      }
      return Binary(Node::In, a, b);
    }
    // LIKE is rejected, with the keyword alone as the message.
    if (IsWord("LIKE")) return Fail("LIKE");
    return a;
  }
  // Additive level, left-associative.
  int Simple() {
    int a = Term();
    for (;;) {
      if (a < 0) return -1;
      Node::Op op;
      if (IsPunct("+"))
        op = Node::Add;
      else if (IsPunct("-"))
        op = Node::Sub;
      else if (IsWord("OR"))
        op = Node::Or;
      else if (IsWord("XOR"))
        op = Node::Xor;
      else
        return a;
      Next();
      const int b = Term();
      // b must be checked before IsText, which indexes nodes_. Because the folded result is again
      // a literal, 'A' + 'B' + 'C' collapses into one literal "ABC". USEDIN relies on this, since
      // it accepts only a literal role.
      if (op == Node::Add && b >= 0 && IsText(a) && IsText(b)) {
        // String concatenation of literals, as in USEDIN roles.
        Value v;
        v.kind = Value::String;
        v.s = Keep(std::string(p_.nodes_[a].lit.s) + p_.nodes_[b].lit.s);
        a = Literal(v);
        continue;
      }
      a = Binary(op, a, b);
    }
  }
  bool IsText(int n) const { return p_.nodes_[n].op == Node::Lit && p_.nodes_[n].lit.kind == Value::String; }
  // Multiplicative level, left-associative. AND sits here, and a complex entity constructor "||"
  // is rejected.
  int Term() {
    int a = Factor();
    for (;;) {
      if (a < 0) return -1;
      Node::Op op;
      if (IsPunct("*"))
        op = Node::Mul;
      else if (IsPunct("/"))
        op = Node::Div;
      else if (IsWord("DIV"))
        op = Node::IntDiv;
      else if (IsWord("MOD"))
        op = Node::Mod;
      else if (IsWord("AND"))
        op = Node::And;
      else if (IsPunct("||"))
        return Fail("complex entity constructor");
      else
        return a;
      Next();
      a = Binary(op, a, Factor());
    }
  }
  int Factor() {
    int a = Unary();
    // Exponentiation is rejected rather than parsed.
    if (a >= 0 && IsPunct("**")) return Fail("'**'");
    return a;
  }
  int Unary() {
    // NOT and unary minus nest to the right and bind tighter than relations, so "NOT a = b" parses
    // as (NOT a) = b. Unary plus adds no node.
    if (IsWord("NOT") || IsPunct("-")) {
      Node n;
      // The operator is decided before Next consumes it.
      n.op = IsPunct("-") ? Node::Neg : Node::Not;
      Next();
      n.a = Unary();
      if (n.a < 0) return -1;
      return Add(std::move(n));
    }
    if (IsPunct("+")) {
      Next();
      return Unary();
    }
    int a = Primary();
    return Qualifiers(a);
  }
  // Postfix chain of attribute access, group qualifiers and indexing applied left to right to the
  // primary.
  int Qualifiers(int a) {
    while (a >= 0) {
      if (IsPunct(".")) {
        Next();
        if (tok_.kind != Token::Ident) return Fail("attribute name expected");
        Node n;
        n.op = Node::Attr;
        n.a = a;
        n.name = tok_.upper;
        // Only an attribute taken directly from SELF is recorded as read. In SELF.a.b, only a is
        // recorded.
        if (p_.nodes_[a].op == Node::Self) Read(tok_.text);
        Next();
        a = Add(std::move(n));
      } else if (IsPunct("\\")) {
        // A group qualifier names the supertype declaring the attribute
        // that follows; names are unique along a chain, so it changes nothing.
        Next();
        if (tok_.kind != Token::Ident) return Fail("entity name expected");
        Next();
      } else if (IsPunct("[")) {
        Next();
        int i = Expression();
        if (i < 0) return -1;
        // An index range such as x[1:2] is rejected; only a single index is compiled.
        if (IsPunct(":")) return Fail("index range");
        if (!Expect("]")) return -1;
        a = Binary(Node::Index, a, i);
      } else {
        break;
      }
    }
    return a;
  }
  // Identifiers are tried in this order: SELF, logical constants, QUERY, a call when '(' follows,
  // query variables from innermost outward, an attribute of the context entity, TypeName.LITERAL,
  // and finally a bare enumerator. As a result, a query variable shadows an attribute with the
  // same name.
  int Primary() {
    // Stops building nodes once an error is recorded, such as a lexer failure.
    if (Failed()) return -1;
    Value v;
    switch (tok_.kind) {
      case Token::End:
        return Fail("expression expected");
      case Token::Int:
        v.kind = Value::Int;
        v.i = tok_.integer;
        Next();
        return Literal(v);
      case Token::Real:
        v.kind = Value::Real;
        v.r = tok_.real;
        Next();
        return Literal(v);
      case Token::String:
        v.kind = Value::String;
        v.s = Keep(tok_.text);
        Next();
        return Literal(v);
      case Token::Punct:
        return PrimaryPunct();
      case Token::Ident:
        break;
    }
    const std::string word = tok_.upper;
    const std::string spelled = tok_.text;
    Next();
    if (word == "SELF") {
      Node n;
      n.op = Node::Self;
      return Add(std::move(n));
    }
    if (word == "TRUE" || word == "FALSE" || word == "UNKNOWN") {
      v.kind = Value::Logical;
      v.truth = word == "TRUE" ? ROSE_TRUE : word == "FALSE" ? ROSE_FALSE : ROSE_UNKNOWN;
      return Literal(v);
    }
    if (word == "QUERY") return QueryExpr();
    if (IsPunct("(")) return CallExpr(word, spelled);
    for (auto it = vars_.rbegin(); it != vars_.rend(); ++it) {
      if (it->first == word) {
        Node n;
        n.op = Node::Var;
        n.slot = it->second;
        return Add(std::move(n));
      }
    }
    // A bare name that resolves on the context entity, as a derived, inverse or explicit
    // attribute, compiles as SELF.name and is recorded as read.
    if (context_ && context_->IsEntity() && p_.Resolve(context_, word).kind != Program::Accessor::Missing) {
      Node self;
      self.op = Node::Self;
      Node n;
      n.op = Node::Attr;
      n.a = Add(std::move(self));
      n.name = word;
      Read(spelled);
      return Add(std::move(n));
    }
    // TypeName.LITERAL or a bare enumerator.
    if (const RoseDomain* t = p_.schema_->FindType(word); t && t->IsEnumeration() && IsPunct(".")) {
      Next();
      if (tok_.kind != Token::Ident) return Fail("enumerator expected");
      int e = t->EnumeratorIndex(tok_.text);
      if (e < 0) return Fail(spelled + " has no " + tok_.text);
      Next();
      v.kind = Value::Enum;
      v.type = t;
      v.e = e;
      return Literal(v);
    }
    // A name that is an enumerator of any enumeration in the schema becomes an EnumName literal
    // that carries only the upper-cased name, not a type.
    if (p_.literals_.count(word)) {
      v.kind = Value::EnumName;
      v.s = Keep(word);
      return Literal(v);
    }
    return Fail(std::string("unknown name ").append(spelled));
  }
  int PrimaryPunct() {
    // Handles the punctuation-led primaries: parenthesised expressions, '?' as a
    // default-constructed Value, aggregate initializers and intervals.
    if (IsPunct("(")) {
      Next();
      int a = Expression();
      if (a < 0 || !Expect(")")) return -1;
      return a;
    }
    if (IsPunct("?")) {
      Next();
      return Literal(Value());
    }
    if (IsPunct("[")) {
      Next();
      Node n;
      n.op = Node::Aggregate;
      // "[]" gives an empty aggregate. Because ']' is rechecked after each comma, "[1,]" is
      // accepted as a one-element aggregate.
      while (!IsPunct("]")) {
        int e = Expression();
        if (e < 0) return -1;
        n.args.push_back(e);
        if (IsPunct(",")) {
          Next();
        } else if (!IsPunct("]")) {
          return Fail("']' expected");
        }
      }
      Next();
      return Add(std::move(n));
    }
    if (IsPunct("{")) {
      Next();
      Node n;
      n.op = Node::Interval;
      // Each bound is parsed with Simple, so the interval's own '<' or '<=' are not taken as
      // relations. For example, {0 < x <= 10} sets strictLow true and strictHigh false.
      n.a = Simple();
      if (!IntervalOp(n.strictLow)) return -1;
      n.b = Simple();
      if (!IntervalOp(n.strictHigh)) return -1;
      n.c = Simple();
      if (n.a < 0 || n.b < 0 || n.c < 0 || !Expect("}")) return -1;
      return Add(std::move(n));
    }
    return Fail(std::string("unexpected '").append(tok_.text).append("'"));
  }
  bool IntervalOp(bool& strict) {
    if (IsPunct("<") || IsPunct("<=")) {
      // The token is either "<" or "<=" here, so strict is true exactly for "<".
      strict = IsPunct("<");
      Next();
      return true;
    }
    Fail("'<' or '<=' expected in an interval");
    return false;
  }
  // Parses QUERY(v <* aggregate | condition).
  int QueryExpr() {
    if (!Expect("(")) return -1;
    if (tok_.kind != Token::Ident) return Fail("query variable expected");
    Node n;
    n.op = Node::Query;
    // Slots come from a counter in the Program, so each query compiled into it gets its own slot.
    n.slot = p_.variables_++;
    const std::string var = tok_.upper;
    Next();
    if (!Expect("<*")) return -1;
    n.a = Expression();
    if (n.a < 0 || !Expect("|")) return -1;
    // The variable is in scope only while the condition is parsed, not the aggregate expression.
    // It is popped whether or not the condition parsed.
    vars_.emplace_back(var, n.slot);
    n.b = Expression();
    vars_.pop_back();
    if (n.b < 0 || !Expect(")")) return -1;
    return Add(std::move(n));
  }
  // Only the listed built-ins are compiled, each with a fixed argument count. Any other function
  // name fails with "calls NAME".
  int CallExpr(const std::string& word, const std::string& spelled) {
    static const struct {
      const char* name;
      Fn fn;
      int args;
    } builtins[] = {{"ABS", Fn::Abs, 1},         {"BLENGTH", Fn::Blength, 1}, {"EXISTS", Fn::Exists, 1},
                    {"HIINDEX", Fn::Hiindex, 1}, {"LENGTH", Fn::Length, 1},   {"LOINDEX", Fn::Loindex, 1},
                    {"NVL", Fn::Nvl, 2},         {"SIZEOF", Fn::Sizeof, 1},   {"SQRT", Fn::Sqrt, 1},
                    {"TYPEOF", Fn::Typeof, 1},   {"USEDIN", Fn::Usedin, 2}};
    Node n;
    n.op = Node::Call;
    int arity = -1;
    for (const auto& b : builtins)
      if (word == b.name) {
        n.fn = b.fn;
        arity = b.args;
      }
    if (arity < 0) return Fail(std::string("calls ").append(spelled));
    Next();  // (
    while (!IsPunct(")")) {
      int e = Expression();
      if (e < 0) return -1;
      n.args.push_back(e);
      if (IsPunct(","))
        Next();
      else if (!IsPunct(")"))
        return Fail("')' expected");
    }
    Next();
    // Arity is checked after all arguments are parsed, so SIZEOF(a, b) fails with "SIZEOF with 2
    // arguments".
    if (static_cast<int>(n.args.size()) != arity)
      return Fail(spelled + " with " + std::to_string(n.args.size()) + " arguments");
    if (n.fn == Fn::Usedin) {
      // USEDIN(x, 'SCHEMA.ENTITY.ATTRIBUTE'): the referrers, resolved now.
      const Node& role = p_.nodes_[n.args[1]];
      if (role.op != Node::Lit || role.lit.kind != Value::String) return Fail("USEDIN of a computed role");
      std::string r = ToUpper(role.lit.s);
      // The entity is the text between the first and last dots, and the attribute is the text
      // after the last dot. For example, 'S.E.A' gives d1=1 and d2=3, so entity "E" and attribute
      // "A". 'E.A' has only one dot, so it fails.
      size_t d1 = r.find('.'), d2 = r.rfind('.');
      if (d1 == std::string::npos || d2 == d1) return Fail("USEDIN of any role");
      const RoseDomain* e = p_.schema_->FindType(r.substr(d1 + 1, d2 - d1 - 1));
      const RoseAttribute* at = e && e->IsEntity() ? e->FindAttribute(r.substr(d2 + 1)) : nullptr;
      if (!at) return Fail(std::string("USEDIN of unknown role ").append(role.lit.s));
      // Stores the referrer-list index for this role; it is shared with inverse attributes over
      // the same role.
      n.slot = p_.ReferrersOf(e, at);
    }
    return Add(std::move(n));
  }

  // Drops a schema prefix up to the first dot; a name without a dot is looked up whole.
  const RoseDomain* TypeNamed(std::string_view qualified) const {
    const size_t dot = qualified.find('.');
    return p_.schema_->FindType(dot == std::string_view::npos ? qualified : qualified.substr(dot + 1));
  }
  void Read(const std::string& attribute) {
    for (const std::string& r : reads_)
      if (EqualsNoCase(r, attribute)) return;
    reads_.push_back(attribute);
  }

  Program& p_;
  // A view only; the text must outlive the Compiler. addRule passes the Rule's own text, which
  // stays in place inside its heap allocation.
  std::string_view s_;
  size_t pos_ = 0;
  Token tok_;
  // May be null, or a non-entity type; in that case bare attribute names are not resolved.
  const RoseDomain* context_;
  std::string why_;
  // Query variables in scope, each an upper-cased name with its slot, innermost last.
  std::vector<std::pair<std::string, int>> vars_;
  std::vector<std::string> reads_;
};

// ---------------------------------------------------------------------------

int Program::Compile(std::string_view text, const RoseDomain* context, std::string& why) {
  Compiler c(*this, text, context);
  return c.Run(why);
}

// Linear search keeps one entry per (entity, attribute) pair, so repeated roles share an index.
int Program::ReferrersOf(const RoseDomain* entity, const RoseAttribute* attribute) {
  for (size_t i = 0; i < referrers_.size(); ++i)
    if (referrers_[i].entity == entity && referrers_[i].attribute == attribute) return static_cast<int>(i);
  referrers_.push_back({entity, attribute});
  return static_cast<int>(referrers_.size()) - 1;
}

// Walks the supertype chain, checking derived before inverse names at each level. Explicit
// attributes are consulted only after the whole chain, so a derived or inverse name anywhere in
// the chain wins over an explicit one. Keys are stored upper-case, so upperName must be upper-case
// too.
Program::Accessor Program::Resolve(const RoseDomain* entity, std::string_view upperName) const {
  Accessor r;
  for (const RoseDomain* d = entity; d; d = d->Supertype()) {
    // A derived index is -1 while expressions are still being compiled, and it stays -1 for an
    // expression that failed to compile.
    if (auto it = derived_.find(d); it != derived_.end()) {
      if (auto f = it->second.find(std::string(upperName)); f != it->second.end()) {
        r.kind = Accessor::Derived;
        r.index = f->second;
        return r;
      }
    }
    if (auto it = inverse_.find(d); it != inverse_.end()) {
      if (auto f = it->second.find(std::string(upperName)); f != it->second.end()) {
        r.kind = Accessor::Inverse;
        r.index = f->second;
        return r;
      }
    }
  }
  if (const RoseAttribute* a = entity->FindAttribute(upperName)) {
    r.kind = Accessor::Explicit;
    r.index = static_cast<int>(a->Index());
    r.attribute = a;
  }
  return r;
}

// Returns null when the entity has no where, unique or inverse rules.
const EntityRules* Program::ForEntity(const RoseDomain* entity) const {
  auto it = entities_.find(entity);
  return it == entities_.end() ? nullptr : &it->second;
}

// Binary search over types_, which the constructor sorts by pointer.
const std::vector<const Rule*>* Program::ForType(const RoseDomain* type) const {
  // A few dozen types have rules; every value asks.
  auto it = std::lower_bound(types_.begin(), types_.end(), type,
                             [](const auto& x, const RoseDomain* t) { return x.first < t; });
  return it == types_.end() || it->first != type ? nullptr : &it->second;
}

Program::~Program() = default;

// The constructor builds the Program in phases: enumerator names, then derived and inverse names,
// then derived expressions, then type and entity rules, and finally the per-type and per-entity
// lookup tables.
Program::Program(const express::Schema& src, const RoseSchema* schema) : schema_(schema) {
  // Collects every enumerator name upper-cased, so a bare enumerator can be recognised in any
  // expression.
  for (const RoseDomain* d : schema->Domains())
    if (d->IsEnumeration())
      for (const std::string& e : d->Enumerators()) literals_.insert(ToUpper(e));
  // Names first (an expression may read any derived or inverse attribute),
  // then the expressions.
  for (const express::Entity& e : src.entities) {
    const RoseDomain* d = schema->FindType(e.name);
    if (!d) continue;
    // A placeholder index lets Resolve find every derived name before any expression is compiled,
    // whatever the declaration order.
    for (const express::Derived& dv : e.derived) derived_[d][ToUpper(dv.name)] = -1;
    for (const express::Inverse& inv : e.inverses) {
      const RoseDomain* from = schema->FindType(inv.entity);
      const RoseAttribute* at = from ? from->FindAttribute(inv.attribute) : nullptr;
      if (!at) continue;
      const int ref = ReferrersOf(from, at);
      inverse_[d][ToUpper(inv.name)] = ref;
      auto rule = std::make_unique<InverseRule>();
      rule->owner = d;
      rule->name = inv.name;
      rule->referrers = ref;
      if (inv.type.kind == express::TypeRef::Aggregate) {
        // Aggregate bounds default to lower 0 and upper -1 when absent or '?', so SET [1:?] gives
        // 1 and -1. A single-valued inverse has both bounds set to 1.
        rule->lower = BoundOf(inv.type.lower, 0);
        rule->upper = BoundOf(inv.type.upper, -1);
      } else {
        rule->lower = rule->upper = 1;
      }
      inverses_.push_back(std::move(rule));
    }
  }
  for (const express::Entity& e : src.entities) {
    const RoseDomain* d = schema->FindType(e.name);
    if (!d) continue;
    for (const express::Derived& dv : e.derived) {
      std::string why;
      // Failures store -1; the error message is discarded.
      derived_[d][ToUpper(dv.name)] = Compile(dv.expression, d, why);
    }
  }
  // A rule's index is its position in rules_. The Compiler reads r->text, which stays in place
  // because the Rule is heap-allocated.
  auto addRule = [&](const RoseDomain* owner, const std::string& text) {
    auto r = std::make_unique<Rule>();
    r->index = static_cast<int>(rules_.size());
    r->owner = owner;
    SplitLabel(text, r->label, r->text);
    Compiler c(*this, r->text, owner);
    r->root = c.Run(r->why);
    r->reads = c.Reads();
    rules_.push_back(std::move(r));
    return rules_.back().get();
  };
  std::unordered_map<const RoseDomain*, std::vector<const Rule*>> own;
  for (const express::Type& t : src.types) {
    const RoseDomain* d = schema->FindType(t.name);
    // Where rules are attached only to defined types and aggregate types.
    if (d && (d->IsDefinedType() || d->IsAggregate()))
      for (const std::string& w : t.where) own[d].push_back(addRule(d, w));
  }
  for (const express::Entity& e : src.entities) {
    const RoseDomain* d = schema->FindType(e.name);
    if (!d) continue;
    for (const std::string& w : e.where) own[d].push_back(addRule(d, w));
    for (const std::string& u : e.unique) {
      auto rule = std::make_unique<UniqueRule>();
      rule->owner = d;
      std::string list;
      // The list after the label holds comma-separated attributes. Each name keeps only the part
      // after its last dot and is trimmed. For example, "ur1 : a, SELF\b.c" gives attributes a and
      // c.
      SplitLabel(u, rule->label, list);
      bool ok = true;
      size_t p = 0;
      while (p <= list.size()) {
        size_t q = list.find(',', p);
        if (q == std::string::npos) q = list.size();
        std::string name = list.substr(p, q - p);
        if (size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        const RoseAttribute* at = d->FindAttribute(name);
        if (!at) ok = false;
        rule->attributes.push_back(at);
        p = q + 1;
      }
      // Set before the push, so kept rules get consecutive indexes even when an earlier rule was
      // dropped.
      rule->index = static_cast<int>(uniques_.size());
      // A rule with any unresolved attribute is dropped entirely.
      if (ok) uniques_.push_back(std::move(rule));
    }
  }
  // Named types: their rules and those of the types they are defined as.
  for (const RoseDomain* d : schema->Domains()) {
    if (!d->IsDefinedType() && !d->IsAggregate()) continue;
    std::vector<const Rule*> all;
    int guard = 0;
    // Follows the Underlying links of defined types, capped at 64 steps. For TYPE B = A, B's rules
    // come first, then A's.
    for (const RoseDomain* t = d; t && guard < 64; t = t->IsDefinedType() ? t->Underlying() : nullptr, ++guard)
      if (auto it = own.find(t); it != own.end()) all.insert(all.end(), it->second.begin(), it->second.end());
    if (!all.empty()) types_.emplace_back(d, std::move(all));
  }
  // ForType's binary search depends on this ordering.
  std::sort(types_.begin(), types_.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  // Entities: along the chain from the root; a subtype's inverse of the same name replaces its supertype's.
  std::unordered_map<const RoseDomain*, std::vector<const UniqueRule*>> ownUnique;
  for (const auto& u : uniques_) ownUnique[u->owner].push_back(u.get());
  std::unordered_map<const RoseDomain*, std::vector<const InverseRule*>> ownInverse;
  for (const auto& i : inverses_) ownInverse[i->owner].push_back(i.get());
  for (const RoseDomain* d : schema->Entities()) {
    std::vector<const RoseDomain*> chain;
    // The chain is built root first, so inherited where and unique rules come before the subtype's
    // own.
    for (const RoseDomain* t = d; t; t = t->Supertype()) chain.insert(chain.begin(), t);
    EntityRules er;
    for (const RoseDomain* t : chain) {
      if (auto it = own.find(t); it != own.end()) er.where.insert(er.where.end(), it->second.begin(), it->second.end());
      if (auto it = ownUnique.find(t); it != ownUnique.end())
        er.unique.insert(er.unique.end(), it->second.begin(), it->second.end());
      if (auto it = ownInverse.find(t); it != ownInverse.end()) {
        for (const InverseRule* i : it->second) {
          // Matches names ignoring case; the replacing inverse goes to the end of the list.
          std::erase_if(er.inverses, [&](const InverseRule* x) { return EqualsNoCase(x->name, i->name); });
          er.inverses.push_back(i);
        }
      }
    }
    // Only inverses with a lower bound of at least 1 stay. A single-valued inverse has a lower
    // bound of 1 and is kept, while SET [0:?] has 0 and is removed.
    std::erase_if(er.inverses, [](const InverseRule* x) { return x->lower < 1; });
    // Entities with no rules get no entry, which makes ForEntity return null for them.
    if (!er.where.empty() || !er.unique.empty() || !er.inverses.empty()) entities_[d] = std::move(er);
  }
}

}  // namespace stepkit::where
