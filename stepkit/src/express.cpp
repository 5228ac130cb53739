/*
 * Turns the text of an EXPRESS schema into a Schema with a hand-written lexer and a
 * recursive-descent parser. Defined types are kept with their WHERE rules, and entities with their
 * head, explicit, derived and inverse attributes, UNIQUE and WHERE rules. Functions, rules and
 * procedures are counted and skipped, and constants skipped. Expressions and rule bodies are not
 * parsed: they are kept as source text with blanks normalised. The parser holds one token of
 * lookahead in tok_: each Parse method starts on its first token and leaves tok_ on the token
 * after. The first failure sets the error and makes every method return false up the stack.
 */
#include "stepkit/express.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace stepkit::express {
namespace {

// Character classes of the C locale for the bytes of a schema text (non-ASCII bytes are none).
enum : uint8_t { kSpace = 1, kAlpha = 2, kDigit = 4, kUnderscore = 8 };
// Built at compile time; each lower-case letter also marks its upper-case partner 32 below. Bytes
// outside these classes, non-ASCII included, have class 0, and each one lexes as a one-byte Punct
// token.
constexpr std::array<uint8_t, 256> kClass = [] {
  std::array<uint8_t, 256> t{};
  for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = kSpace;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 32] = kAlpha;
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit;
  t['_'] = kUnderscore;
  return t;
}();
inline bool Is(char c, uint8_t cls) { return kClass[static_cast<unsigned char>(c)] & cls; }

// A token is a view into the schema text, which outlives the parse.
struct Token {
  enum Kind { End, Ident, Number, String, Punct };
  Kind kind = End;
  std::string_view text;
  // Byte offsets into the source, used to cut rule text out of it verbatim.
  size_t begin = 0, end = 0;  // source range
  int line = 0;
};

class Lexer {
 public:
  explicit Lexer(const std::string& s) : s_(s) {}

  // Reads the next token into t after blanks and comments. At the end of text it yields End with
  // empty text, and every later call yields End again. It returns false only for an unterminated
  // string or comment, with the error set.
  bool Next(Token& t, std::string& error) {
    if (!SkipBlanks(error)) return false;
    t.line = line_;
    t.begin = p_;
    const size_t n = s_.size();
    if (p_ >= n) {
      t.kind = Token::End;
      t.text = {};
      t.end = p_;
      return true;
    }
    const char* s = s_.data();
    const char c = s[p_];
    const size_t b = p_;
    if (Is(c, kAlpha | kUnderscore)) {
      while (p_ < n && Is(s[p_], kAlpha | kDigit | kUnderscore)) ++p_;
      t.kind = Token::Ident;
    } else if (Is(c, kDigit)) {
      while (p_ < n && (Is(s[p_], kAlpha | kDigit) || s[p_] == '.')) ++p_;
      t.kind = Token::Number;
    } else if (c == '\'') {
      ++p_;
      for (;;) {
        if (p_ >= n) {
          error = "line " + std::to_string(t.line) + ": unterminated string";
          return false;
        }
        // Strings may span lines, so line_ still counts them.
        if (s[p_] == '\n') ++line_;
        if (s[p_] == '\'') {
          // A doubled quote stands for one quote and does not end the string; the token keeps its
          // outer quotes, so 'it''s' is one token of 7 bytes.
          if (p_ + 1 < n && s[p_ + 1] == '\'') {
            p_ += 2;
            continue;
          }
          ++p_;
          break;
        }
        ++p_;
      }
      t.kind = Token::String;
    } else {
      t.kind = Token::Punct;
      p_ += PunctLength(std::string_view(s + p_, n - p_));
    }
    t.end = p_;
    t.text = std::string_view(s + b, p_ - b);
    return true;
  }

  const std::string& Source() const { return s_; }

 private:
  // The longest of the multi-character symbols the text starts with, else 1.
  static size_t PunctLength(std::string_view r) {
    auto starts = [&](std::string_view op) { return r.substr(0, op.size()) == op; };
    switch (r[0]) {
      case ':':
        // Longest match: ":=:" gives 3, ":=" gives 2, a lone ":" gives 1.
        return starts(":<>:") ? 4 : starts(":=:") ? 3 : starts(":=") ? 2 : 1;
      case '<':
        return starts("<>") || starts("<=") || starts("<*") ? 2 : 1;
      case '>':
        return starts(">=") ? 2 : 1;
      case '|':
        return starts("||") ? 2 : 1;
      case '*':
        return starts("**") ? 2 : 1;
      default:
        return 1;
    }
  }

  // Loops until neither blanks nor a comment start at p_, because a comment may follow blanks and
  // blanks may follow a comment.
  bool SkipBlanks(std::string& error) {
    const char* s = s_.data();
    const size_t n = s_.size();
    for (;;) {
      while (p_ < n && Is(s[p_], kSpace)) {
        if (s[p_] == '\n') ++line_;
        ++p_;
      }
      if (p_ + 1 < n && s[p_] == '(' && s[p_ + 1] == '*') {
        // depth counts nesting, so "(* a (* b *) c *)" ends only at the last "*)".
        int startLine = line_, depth = 0;
        while (p_ < n) {
          if (s[p_] == '(' && p_ + 1 < n && s[p_ + 1] == '*') {
            ++depth;
            p_ += 2;
            continue;
          }
          if (s[p_] == '*' && p_ + 1 < n && s[p_ + 1] == ')') {
            p_ += 2;
            if (--depth == 0) break;
            continue;
          }
          if (s[p_] == '\n') ++line_;
          ++p_;
        }
        if (depth != 0) {
          // The error names the line where the comment opened.
          error = "line " + std::to_string(startLine) + ": unterminated comment";
          return false;
        }
        continue;
      }
      if (p_ + 1 < n && s[p_] == '-' && s[p_ + 1] == '-') {
        const void* nl = std::memchr(s + p_, '\n', n - p_);
        // The newline itself is left for the whitespace loop, which counts the line.
        p_ = nl ? static_cast<size_t>(static_cast<const char*>(nl) - s) : n;
        continue;
      }
      return true;
    }
  }

  const std::string& s_;
  size_t p_ = 0;
  int line_ = 1;
};

// Upper case of an ASCII word.
bool SameWord(std::string_view text, std::string_view upper) {
  // Case-insensitive comparison with a word already in upper case; only a–z are folded.
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != upper[i]) return false;
  }
  return true;
}
// Only a–z are raised; other bytes stay as they are.
std::string Upper(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

class Parser {
 public:
  // lex_ reads the text by reference, so the text must outlive the parser.
  Parser(const std::string& text, Schema& out, std::string& error) : lex_(text), out_(out), error_(error) {}

  // Parses "SCHEMA name ;", then declarations until "END_SCHEMA ;"; nothing after that is read.
  bool Run() {
    if (!Advance()) return false;
    if (!ExpectWord("SCHEMA")) return false;
    if (tok_.kind != Token::Ident) return Fail("schema name expected");
    out_.name = tok_.text;
    if (!Advance() || !ExpectPunct(";")) return false;
    for (;;) {
      if (tok_.kind == Token::End) return Fail("END_SCHEMA missing");
      if (IsWord("TYPE")) {
        if (!ParseType()) return false;
      } else if (IsWord("ENTITY")) {
        if (!ParseEntity()) return false;
      } else if (IsWord("FUNCTION")) {
        ++out_.functions;
        if (!SkipTo("END_FUNCTION")) return false;
      } else if (IsWord("RULE")) {
        ++out_.rules;
        if (!SkipTo("END_RULE")) return false;
      } else if (IsWord("PROCEDURE")) {
        ++out_.procedures;
        if (!SkipTo("END_PROCEDURE")) return false;
      } else if (IsWord("CONSTANT")) {
        if (!SkipTo("END_CONSTANT")) return false;
      } else if (IsWord("END_SCHEMA")) {
        return Advance() && ExpectPunct(";");
      } else {
        return Fail(std::string("unexpected '").append(tok_.text).append("'"));
      }
    }
  }

 private:
  // Records one message with the current token's line and returns false, which each caller passes
  // up unchanged.
  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(tok_.line) + ": " + what;
    return false;
  }
  // Lexer errors land in the same error string.
  bool Advance() { return lex_.Next(tok_, error_); }
  bool IsWord(std::string_view w) const { return tok_.kind == Token::Ident && SameWord(tok_.text, w); }
  bool IsPunct(std::string_view p) const { return tok_.kind == Token::Punct && tok_.text == p; }
  bool ExpectWord(const char* w) {
    if (!IsWord(w)) return Fail(std::string("'") + w + "' expected");
    return Advance();
  }
  bool ExpectPunct(std::string_view p) {
    if (!IsPunct(p)) return Fail(std::string("'").append(p).append("' expected"));
    return Advance();
  }
  bool Ident(std::string& name) {
    if (tok_.kind != Token::Ident) return Fail("name expected");
    name = tok_.text;
    return Advance();
  }
  // Skips to `endWord` and the ';' after it.
  bool SkipTo(const char* endWord) {
    // Matches only the end word, so the skipped body is never looked at.
    while (!IsWord(endWord)) {
      if (tok_.kind == Token::End) return Fail(std::string(endWord) + " missing");
      if (!Advance()) return false;
    }
    return Advance() && ExpectPunct(";");
  }
  // Source text from the current token up to (not including) the ';' that
  // ends it at bracket depth 0; the ';' is consumed.
  bool TextToSemicolon(std::string& text) {
    size_t begin = tok_.begin, end = begin;
    int depth = 0;
    for (;;) {
      if (tok_.kind == Token::End) return Fail("';' missing");
      // Round and square brackets are counted together, so a ';' inside either does not end the
      // text. "WR1 : SIZEOF(QUERY(x <* s | x > 0)) = 0;" gives the text "WR1 : SIZEOF(QUERY(x <* s
      // | x > 0)) = 0", with the label kept.
      if (tok_.kind == Token::Punct) {
        if (tok_.text == "(" || tok_.text == "[")
          ++depth;
        else if (tok_.text == ")" || tok_.text == "]")
          --depth;
        else if (tok_.text == ";" && depth <= 0)
          break;
      }
      end = tok_.end;
      if (!Advance()) return false;
    }
    // Cut from the source between the first token's start and the last token's end, so comments
    // lying inside stay in the text.
    text = Normalise(std::string_view(lex_.Source()).substr(begin, end - begin));
    return Advance();
  }
  static std::string Normalise(std::string_view s) {
    std::string r(s.size(), '\0');  // never longer: one blank stands for a run of them
    size_t n = 0;
    bool blank = false;
    for (char c : s) {
      if (Is(c, kSpace)) {
        blank = true;
        continue;
      }
      // A run of blanks becomes one space only between two other characters, so leading and
      // trailing blanks vanish: "a \n\t b " gives "a b".
      if (blank && n) r[n++] = ' ';
      blank = false;
      r[n++] = c;
    }
    r.resize(n);
    return r;
  }
  // Text of a bound expression inside [...] up to ':' or ']' at depth 0.
  bool BoundText(std::string& text) {
    // Only round brackets nest here, and the stopping token is left in tok_ for the caller.
    // "[1:?]" gives "1" and "?"; "[0:SIZEOF(x)]" gives "0" and "SIZEOF(x)".
    size_t begin = tok_.begin, end = begin;
    int depth = 0;
    for (;;) {
      if (tok_.kind == Token::End) return Fail("']' missing");
      if (tok_.kind == Token::Punct) {
        if (tok_.text == "(")
          ++depth;
        else if (tok_.text == ")")
          --depth;
        else if ((tok_.text == ":" || tok_.text == "]") && depth == 0)
          break;
      }
      end = tok_.end;
      if (!Advance()) return false;
    }
    text = Normalise(std::string_view(lex_.Source()).substr(begin, end - begin));
    return true;
  }

  bool ParseTypeRef(TypeRef& t) {
    if (tok_.kind != Token::Ident) return Fail("type expected");
    static constexpr std::string_view kSimple[] = {"INTEGER", "REAL",   "NUMBER", "BOOLEAN",
                                                   "LOGICAL", "STRING", "BINARY"};
    static constexpr std::string_view kAggregate[] = {"LIST", "SET", "BAG", "ARRAY"};
    static constexpr std::string_view kGeneric[] = {"GENERIC", "AGGREGATE", "GENERIC_ENTITY"};
    auto oneOf = [&](const auto& words) {
      for (std::string_view w : words)
        if (SameWord(tok_.text, w)) return true;
      return false;
    };
    // Tried in order: simple types, aggregates, enumeration and select, generic types; anything
    // else is a named type whose name keeps its case.
    if (oneOf(kSimple)) {
      t.kind = TypeRef::Simple;
      t.name = Upper(tok_.text);
      if (!Advance()) return false;
      if (IsPunct("(")) {
        if (!Advance()) return false;
        // Only a numeric width is stored; whatever single token stands in the brackets is passed
        // over, and a ')' must follow.
        if (tok_.kind == Token::Number) t.width = std::atoi(std::string(tok_.text).c_str());
        if (!Advance() || !ExpectPunct(")")) return false;
      }
      if (IsWord("FIXED")) {
        t.fixed = true;
        if (!Advance()) return false;
      }
      return true;
    }
    if (oneOf(kAggregate)) {
      t.kind = TypeRef::Aggregate;
      t.name = Upper(tok_.text);
      if (!Advance()) return false;
      if (IsPunct("[")) {
        if (!Advance() || !BoundText(t.lower) || !ExpectPunct(":") || !BoundText(t.upper) || !ExpectPunct("]"))
          return false;
      } else {
        t.lower = "0";
        t.upper = "?";
      }
      if (!ExpectWord("OF")) return false;
      // OPTIONAL is accepted before UNIQUE, not after it.
      if (IsWord("OPTIONAL")) {
        t.optionalElements = true;
        if (!Advance()) return false;
      }
      if (IsWord("UNIQUE")) {
        t.unique = true;
        if (!Advance()) return false;
      }
      // Parsed recursively, so nested aggregates form a chain of element pointers.
      t.element = std::make_shared<TypeRef>();
      return ParseTypeRef(*t.element);
    }
    if (IsWord("ENUMERATION") || IsWord("SELECT")) {
      t.kind = IsWord("SELECT") ? TypeRef::Select : TypeRef::Enumeration;
      if (!Advance()) return false;
      // ENUMERATION needs OF; SELECT goes straight to its list.
      if (t.kind == TypeRef::Enumeration && !ExpectWord("OF")) return false;
      if (!ExpectPunct("(")) return false;
      // At least one name, with names separated by commas until the ')'.
      for (;;) {
        std::string item;
        if (!Ident(item)) return false;
        t.items.push_back(item);
        if (IsPunct(",")) {
          if (!Advance()) return false;
          continue;
        }
        return ExpectPunct(")");
      }
    }
    if (oneOf(kGeneric)) {
      t.kind = TypeRef::Generic;
      t.name = Upper(tok_.text);
      return Advance();
    }
    t.kind = TypeRef::Named;
    t.name = tok_.text;
    return Advance();
  }

  bool ParseType() {
    Type ty;
    // Reads "TYPE name = type ;", then any WHERE rules, up to "END_TYPE ;".
    if (!Advance() || !Ident(ty.name) || !ExpectPunct("=") || !ParseTypeRef(ty.underlying) || !ExpectPunct(";"))
      return false;
    if (IsWord("WHERE")) {
      if (!Advance()) return false;
      while (!IsWord("END_TYPE")) {
        std::string rule;
        // A rule text that reaches the end of the source fails there, so this loop cannot run
        // forever.
        if (!TextToSemicolon(rule)) return false;
        ty.where.push_back(rule);
      }
    }
    if (!ExpectWord("END_TYPE") || !ExpectPunct(";")) return false;
    out_.types.push_back(std::move(ty));
    return true;
  }

  // An attribute name, possibly "SELF\Entity.name".
  bool AttributeName(std::string& name, std::string& redeclares) {
    // "SELF\IfcRoot.Name" sets redeclares to "IfcRoot" and name to "Name".
    if (IsWord("SELF")) {
      if (!Advance() || !ExpectPunct("\\") || !Ident(redeclares) || !ExpectPunct(".")) return false;
    }
    return Ident(name);
  }

  bool SectionWord() const {
    // End counts as a section word so that the section loops stop at the end of text; the caller
    // then reports what is missing.
    return tok_.kind == Token::End || IsWord("DERIVE") || IsWord("INVERSE") || IsWord("UNIQUE") || IsWord("WHERE") ||
           IsWord("END_ENTITY");
  }

  bool ParseEntity() {
    Entity e;
    if (!Advance() || !Ident(e.name)) return false;
    // The head runs to its ';' and may hold ABSTRACT, SUPERTYPE OF (...) and SUBTYPE OF (...) in
    // any order.
    while (!IsPunct(";")) {
      if (IsWord("ABSTRACT")) {
        e.abstract = true;
        if (!Advance()) return false;
      } else if (IsWord("SUPERTYPE")) {
        if (!Advance() || !ExpectWord("OF")) return false;
        if (!IsPunct("(")) return Fail("'(' expected");
        size_t begin = tok_.begin, end = begin;
        int depth = 0;
        // Consumes tokens from the '(' until the brackets balance; the expression is kept only as
        // normalised text.
        do {
          if (tok_.kind == Token::End) return Fail("')' missing");
          if (IsPunct("(")) ++depth;
          if (IsPunct(")")) --depth;
          end = tok_.end;
          if (!Advance()) return false;
        } while (depth > 0);
        e.supertypeOf = Normalise(std::string_view(lex_.Source()).substr(begin, end - begin));
      } else if (IsWord("SUBTYPE")) {
        if (!Advance() || !ExpectWord("OF") || !ExpectPunct("(")) return false;
        for (;;) {
          std::string s;
          if (!Ident(s)) return false;
          // Every supertype is kept, in order; Records writes only the first.
          e.subtypeOf.push_back(s);
          if (IsPunct(",")) {
            if (!Advance()) return false;
            continue;
          }
          if (!ExpectPunct(")")) return false;
          break;
        }
      } else {
        return Fail(std::string("unexpected '").append(tok_.text).append("' in entity head"));
      }
    }
    if (!Advance()) return false;
    // explicit attributes
    while (!SectionWord()) {
      std::vector<Attribute> group;
      for (;;) {
        Attribute a;
        if (!AttributeName(a.name, a.redeclares)) return false;
        group.push_back(std::move(a));
        if (IsPunct(",")) {
          if (!Advance()) return false;
          continue;
        }
        break;
      }
      if (!ExpectPunct(":")) return false;
      bool optional = false;
      if (IsWord("OPTIONAL")) {
        optional = true;
        if (!Advance()) return false;
      }
      TypeRef type;
      if (!ParseTypeRef(type) || !ExpectPunct(";")) return false;
      for (Attribute& a : group) {
        a.optional = optional;
        // Each attribute gets its own copy of the type; an aggregate's element is held by
        // shared_ptr, so the copies share it.
        a.type = type;
        e.attributes.push_back(std::move(a));
      }
    }
    if (IsWord("DERIVE")) {
      if (!Advance()) return false;
      while (!SectionWord()) {
        Derived d;
        // Form "name : type := expression ;", with the expression kept as text.
        if (!AttributeName(d.name, d.redeclares) || !ExpectPunct(":") || !ParseTypeRef(d.type) || !ExpectPunct(":=") ||
            !TextToSemicolon(d.expression))
          return false;
        e.derived.push_back(std::move(d));
      }
    }
    if (IsWord("INVERSE")) {
      if (!Advance()) return false;
      while (!SectionWord()) {
        Inverse inv;
        std::string redeclares;
        // A redeclaring prefix on an inverse is read but dropped.
        if (!AttributeName(inv.name, redeclares) || !ExpectPunct(":") || !ParseTypeRef(inv.type)) return false;
        const TypeRef* leaf = &inv.type;
        while (leaf->kind == TypeRef::Aggregate && leaf->element) leaf = leaf->element.get();
        inv.entity = leaf->name;
        if (!ExpectWord("FOR") || !Ident(inv.attribute) || !ExpectPunct(";")) return false;
        e.inverses.push_back(std::move(inv));
      }
    }
    // Sections must come in the order DERIVE, INVERSE, UNIQUE, WHERE; a section out of order stops
    // the loops and fails at the END_ENTITY check.
    if (IsWord("UNIQUE")) {
      if (!Advance()) return false;
      while (!SectionWord()) {
        std::string rule;
        if (!TextToSemicolon(rule)) return false;
        e.unique.push_back(rule);
      }
    }
    if (IsWord("WHERE")) {
      if (!Advance()) return false;
      while (!IsWord("END_ENTITY")) {
        if (tok_.kind == Token::End) return Fail("END_ENTITY missing");
        std::string rule;
        if (!TextToSemicolon(rule)) return false;
        e.where.push_back(rule);
      }
    }
    if (tok_.kind == Token::End) return Fail("END_ENTITY missing");
    if (!ExpectWord("END_ENTITY") || !ExpectPunct(";")) return false;
    out_.entities.push_back(std::move(e));
    return true;
  }

  Lexer lex_;
  Token tok_;
  Schema& out_;
  std::string& error_;
};

}  // namespace

bool Parse(const std::string& text, Schema& out, std::string& error) {
  // out is not cleared: types and entities are appended to what it holds, the counts are added to,
  // and the name is overwritten. error is cleared, so an empty error means success.
  error.clear();
  Parser p(text, out, error);
  return p.Run();
}

bool ParseFile(const std::string& path, Schema& out, std::string& error) { return ReadFile(path, "", out, error); }

}  // namespace stepkit::express
