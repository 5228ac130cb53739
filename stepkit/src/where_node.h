// A compiled EXPRESS expression: nodes in one pool per schema (where.h).
#pragma once

#include <vector>

#include "stepkit/where.h"

namespace stepkit::where {

enum class Fn : uint8_t { Abs, Blength, Exists, Hiindex, Length, Loindex, Nvl, Sizeof, Sqrt, Typeof, Usedin };

struct Node {
  enum Op : uint8_t {
    Lit,
    Self,
    Var,
    Attr,   // a.name
    Index,  // a[b]
    Call,   // fn(args)
    Not,
    Neg,
    And,
    Or,
    Xor,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    InstEq,  // :=:
    InstNe,  // :<>:
    In,
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    Aggregate,  // [args]
    Interval,   // {a op b op c}
    Query,      // QUERY(var <* a | b)
    IsA         // 'S.NAME' IN TYPEOF(a), resolved when compiled
  };
  Op op = Lit;
  Fn fn = Fn::Abs;
  bool strictLow = false, strictHigh = false;  // Interval
  int a = -1, b = -1, c = -1;
  int slot = -1;     // Var, Query: the variable; Call USEDIN: the referrers
  std::string name;  // Attr: upper-case attribute name
  std::vector<int> args;
  Value lit;
  const RoseDomain* domain = nullptr;  // IsA (null: a name of no type, never matched)
};

}  // namespace stepkit::where
