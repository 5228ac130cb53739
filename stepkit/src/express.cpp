#include "stepkit/express.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace stepkit::express {
namespace {

struct Token {
  enum Kind { End, Ident, Number, String, Punct };
  Kind kind = End;
  std::string text;  // identifiers upper-cased in `upper`
  std::string upper;
  size_t begin = 0, end = 0;  // source range
  int line = 0;
};

class Lexer {
 public:
  explicit Lexer(const std::string& s) : s_(s) {}

  bool Next(Token& t, std::string& error) {
    if (!SkipBlanks(error)) return false;
    t = Token{};
    t.line = line_;
    t.begin = p_;
    if (p_ >= s_.size()) {
      t.kind = Token::End;
      t.end = p_;
      return true;
    }
    char c = s_[p_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t b = p_;
      while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_')) ++p_;
      t.kind = Token::Ident;
      t.text = s_.substr(b, p_ - b);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t b = p_;
      while (p_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '.')) ++p_;
      t.kind = Token::Number;
      t.text = s_.substr(b, p_ - b);
    } else if (c == '\'') {
      size_t b = p_++;
      for (;;) {
        if (p_ >= s_.size()) {
          error = "line " + std::to_string(t.line) + ": unterminated string";
          return false;
        }
        if (s_[p_] == '\n') ++line_;
        if (s_[p_] == '\'') {
          if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
            p_ += 2;
            continue;
          }
          ++p_;
          break;
        }
        ++p_;
      }
      t.kind = Token::String;
      t.text = s_.substr(b, p_ - b);
    } else {
      static const char* const two[] = {":=", "<>", "<=", ">=", "<*", "||", "**", ":<>:", ":=:"};
      t.kind = Token::Punct;
      size_t len = 1;
      for (const char* op : two) {
        size_t n = std::char_traits<char>::length(op);
        if (s_.compare(p_, n, op) == 0 && n > len) len = n;
      }
      t.text = s_.substr(p_, len);
      p_ += len;
    }
    t.end = p_;
    t.upper = t.text;
    if (t.kind == Token::Ident)
      for (char& ch : t.upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return true;
  }

  const std::string& Source() const { return s_; }

 private:
  bool SkipBlanks(std::string& error) {
    for (;;) {
      while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) {
        if (s_[p_] == '\n') ++line_;
        ++p_;
      }
      if (s_.compare(p_, 2, "(*") == 0) {
        int startLine = line_, depth = 0;
        while (p_ < s_.size()) {
          if (s_.compare(p_, 2, "(*") == 0) {
            ++depth;
            p_ += 2;
            continue;
          }
          if (s_.compare(p_, 2, "*)") == 0) {
            p_ += 2;
            if (--depth == 0) break;
            continue;
          }
          if (s_[p_] == '\n') ++line_;
          ++p_;
        }
        if (depth != 0) {
          error = "line " + std::to_string(startLine) + ": unterminated comment";
          return false;
        }
        continue;
      }
      if (s_.compare(p_, 2, "--") == 0) {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
        continue;
      }
      return true;
    }
  }

  const std::string& s_;
  size_t p_ = 0;
  int line_ = 1;
};

class Parser {
 public:
  Parser(const std::string& text, Schema& out, std::string& error) : lex_(text), out_(out), error_(error) {}

  bool Run() {
    if (!Advance()) return false;
    if (!ExpectWord("SCHEMA")) return false;
    if (tok_.kind != Token::Ident) return Fail("schema name expected");
    out_.name = tok_.text;
    if (!Advance() || !ExpectPunct(";")) return false;
    for (;;) {
      if (tok_.kind == Token::End) return Fail("END_SCHEMA missing");
      const std::string w = tok_.upper;
      if (w == "TYPE") {
        if (!ParseType()) return false;
      } else if (w == "ENTITY") {
        if (!ParseEntity()) return false;
      } else if (w == "FUNCTION") {
        ++out_.functions;
        if (!SkipTo("END_FUNCTION")) return false;
      } else if (w == "RULE") {
        ++out_.rules;
        if (!SkipTo("END_RULE")) return false;
      } else if (w == "PROCEDURE") {
        ++out_.procedures;
        if (!SkipTo("END_PROCEDURE")) return false;
      } else if (w == "CONSTANT") {
        if (!SkipTo("END_CONSTANT")) return false;
      } else if (w == "END_SCHEMA") {
        return Advance() && ExpectPunct(";");
      } else {
        return Fail("unexpected '" + tok_.text + "'");
      }
    }
  }

 private:
  bool Fail(const std::string& what) {
    error_ = "line " + std::to_string(tok_.line) + ": " + what;
    return false;
  }
  bool Advance() { return lex_.Next(tok_, error_); }
  bool IsWord(const char* w) const { return tok_.kind == Token::Ident && tok_.upper == w; }
  bool IsPunct(const char* p) const { return tok_.kind == Token::Punct && tok_.text == p; }
  bool ExpectWord(const char* w) {
    if (!IsWord(w)) return Fail(std::string("'") + w + "' expected");
    return Advance();
  }
  bool ExpectPunct(const char* p) {
    if (!IsPunct(p)) return Fail(std::string("'") + p + "' expected");
    return Advance();
  }
  bool Ident(std::string& name) {
    if (tok_.kind != Token::Ident) return Fail("name expected");
    name = tok_.text;
    return Advance();
  }
  // Skips to `endWord` and the ';' after it.
  bool SkipTo(const char* endWord) {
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
    text = Normalise(lex_.Source().substr(begin, end - begin));
    return Advance();
  }
  static std::string Normalise(const std::string& s) {
    std::string r;
    bool blank = false;
    for (char c : s) {
      if (std::isspace(static_cast<unsigned char>(c))) {
        blank = true;
        continue;
      }
      if (blank && !r.empty()) r += ' ';
      blank = false;
      r += c;
    }
    return r;
  }
  // Text of a bound expression inside [...] up to ':' or ']' at depth 0.
  bool BoundText(std::string& text) {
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
    text = Normalise(lex_.Source().substr(begin, end - begin));
    return true;
  }

  bool ParseTypeRef(TypeRef& t) {
    if (tok_.kind != Token::Ident) return Fail("type expected");
    const std::string w = tok_.upper;
    if (w == "INTEGER" || w == "REAL" || w == "NUMBER" || w == "BOOLEAN" || w == "LOGICAL" || w == "STRING" ||
        w == "BINARY") {
      t.kind = TypeRef::Simple;
      t.name = w;
      if (!Advance()) return false;
      if (IsPunct("(")) {
        if (!Advance()) return false;
        if (tok_.kind == Token::Number) t.width = std::atoi(tok_.text.c_str());
        if (!Advance() || !ExpectPunct(")")) return false;
      }
      if (IsWord("FIXED")) {
        t.fixed = true;
        if (!Advance()) return false;
      }
      return true;
    }
    if (w == "LIST" || w == "SET" || w == "BAG" || w == "ARRAY") {
      t.kind = TypeRef::Aggregate;
      t.name = w;
      if (!Advance()) return false;
      if (IsPunct("[")) {
        if (!Advance() || !BoundText(t.lower) || !ExpectPunct(":") || !BoundText(t.upper) || !ExpectPunct("]"))
          return false;
      } else {
        t.lower = "0";
        t.upper = "?";
      }
      if (!ExpectWord("OF")) return false;
      if (IsWord("OPTIONAL")) {
        t.optionalElements = true;
        if (!Advance()) return false;
      }
      if (IsWord("UNIQUE")) {
        t.unique = true;
        if (!Advance()) return false;
      }
      t.element = std::make_shared<TypeRef>();
      return ParseTypeRef(*t.element);
    }
    if (w == "ENUMERATION" || w == "SELECT") {
      t.kind = w == "SELECT" ? TypeRef::Select : TypeRef::Enumeration;
      if (!Advance()) return false;
      if (t.kind == TypeRef::Enumeration && !ExpectWord("OF")) return false;
      if (!ExpectPunct("(")) return false;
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
    if (w == "GENERIC" || w == "AGGREGATE" || w == "GENERIC_ENTITY") {
      t.kind = TypeRef::Generic;
      t.name = w;
      return Advance();
    }
    t.kind = TypeRef::Named;
    t.name = tok_.text;
    return Advance();
  }

  bool ParseType() {
    Type ty;
    if (!Advance() || !Ident(ty.name) || !ExpectPunct("=") || !ParseTypeRef(ty.underlying) || !ExpectPunct(";"))
      return false;
    if (IsWord("WHERE")) {
      if (!Advance()) return false;
      while (!IsWord("END_TYPE")) {
        std::string rule;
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
    if (IsWord("SELF")) {
      if (!Advance() || !ExpectPunct("\\") || !Ident(redeclares) || !ExpectPunct(".")) return false;
    }
    return Ident(name);
  }

  bool SectionWord() const {
    return tok_.kind == Token::End || IsWord("DERIVE") || IsWord("INVERSE") || IsWord("UNIQUE") || IsWord("WHERE") ||
           IsWord("END_ENTITY");
  }

  bool ParseEntity() {
    Entity e;
    if (!Advance() || !Ident(e.name)) return false;
    while (!IsPunct(";")) {
      if (IsWord("ABSTRACT")) {
        e.abstract = true;
        if (!Advance()) return false;
      } else if (IsWord("SUPERTYPE")) {
        if (!Advance() || !ExpectWord("OF")) return false;
        if (!IsPunct("(")) return Fail("'(' expected");
        size_t begin = tok_.begin;
        int depth = 0;
        do {
          if (tok_.kind == Token::End) return Fail("')' missing");
          if (IsPunct("(")) ++depth;
          if (IsPunct(")")) --depth;
          e.supertypeOf = Normalise(lex_.Source().substr(begin, tok_.end - begin));
          if (!Advance()) return false;
        } while (depth > 0);
      } else if (IsWord("SUBTYPE")) {
        if (!Advance() || !ExpectWord("OF") || !ExpectPunct("(")) return false;
        for (;;) {
          std::string s;
          if (!Ident(s)) return false;
          e.subtypeOf.push_back(s);
          if (IsPunct(",")) {
            if (!Advance()) return false;
            continue;
          }
          if (!ExpectPunct(")")) return false;
          break;
        }
      } else {
        return Fail("unexpected '" + tok_.text + "' in entity head");
      }
    }
    if (!Advance()) return false;
    // explicit attributes
    while (!SectionWord()) {
      std::vector<Attribute> group;
      for (;;) {
        Attribute a;
        if (!AttributeName(a.name, a.redeclares)) return false;
        group.push_back(a);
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
        a.type = type;
        e.attributes.push_back(a);
      }
    }
    if (IsWord("DERIVE")) {
      if (!Advance()) return false;
      while (!SectionWord()) {
        Derived d;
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
        if (!AttributeName(inv.name, redeclares) || !ExpectPunct(":") || !ParseTypeRef(inv.type)) return false;
        const TypeRef* leaf = &inv.type;
        while (leaf->kind == TypeRef::Aggregate && leaf->element) leaf = leaf->element.get();
        inv.entity = leaf->name;
        if (!ExpectWord("FOR") || !Ident(inv.attribute) || !ExpectPunct(";")) return false;
        e.inverses.push_back(std::move(inv));
      }
    }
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
  error.clear();
  Parser p(text, out, error);
  return p.Run();
}

bool ParseFile(const std::string& path, Schema& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (!Parse(ss.str(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace stepkit::express
