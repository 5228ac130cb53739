// Evaluates compiled rules (where.h) over instances: three-valued logic,
// indeterminate values, and "not evaluated" for what the evaluator does not
// know, which decides nothing unless the other operand of AND/OR does.
#include <cmath>
#include <cstring>

#include "internal.h"
#include "stepkit/check.h"
#include "where_node.h"

namespace stepkit::where {

namespace {

// The bool overload maps only to ROSE_TRUE or ROSE_FALSE, so only this uint8_t form can carry
// ROSE_UNKNOWN.
Value Logical(uint8_t truth) {
  Value v;
  v.kind = Value::Logical;
  v.truth = truth;
  return v;
}
Value Logical(bool b) { return Logical(static_cast<uint8_t>(b ? ROSE_TRUE : ROSE_FALSE)); }

// The truth of a value used as a logical: indeterminate is unknown.
uint8_t TruthOf(const Value& v) { return v.kind == Value::Logical ? v.truth : static_cast<uint8_t>(ROSE_UNKNOWN); }

bool IsNumber(const Value& v) { return v.kind == Value::Int || v.kind == Value::Real; }
// Widens an Int to double and otherwise reads r, so callers must check IsNumber first.
double Number(const Value& v) { return v.kind == Value::Int ? static_cast<double>(v.i) : v.r; }

// These three kinds are all read through Size and Element: Aggregate holds data from the
// instances, List is built during evaluation and Objects holds referrers.
bool IsCollection(const Value& v) {
  return v.kind == Value::Aggregate || v.kind == Value::List || v.kind == Value::Objects;
}

// Whether the select `s` (or a select nested in it) has `member` (an
// entity type: or one of its supertypes).
bool SelectHas(const RoseDomain* s, const RoseDomain* member, int depth = 0) {
  // Stops after 16 nested selects, so a select that reaches itself through its members cannot
  // recurse without end; past that depth the member counts as absent.
  if (depth > 16) return false;
  for (const RoseDomain* m : s->SelectMembers()) {
    // Matches directly, or for entities through a supertype: a select that lists an entity type
    // holds every subtype of it.
    if (m == member || (member->IsEntity() && m->IsEntity() && member->IsSubtypeOf(m))) return true;
    // A member may be a defined type naming another select, so its resolved form is searched as
    // well.
    const RoseDomain* r = m->Resolved();
    if (r && r->IsSelect() && SelectHas(r, member, depth + 1)) return true;
  }
  return false;
}

}  // namespace

// Holds the evaluation state for one Program; the node pool and the Referents are held by
// reference and must outlive the evaluator.
struct Evaluator::Impl {
  const Program& p;
  const std::vector<Node>& nodes;
  Referents& referents;
  struct Cache {
    const RoseDomain* domain = nullptr;
    Program::Accessor accessor;
  };
  // Indexed by node position and sized to the pool, so caches[at] is valid for any node, although
  // only Attr nodes fill theirs.
  std::vector<Cache> caches;  // per Attr node
  std::vector<Value> vars;
  // A deque, so a reference to an earlier vector stays valid while NewList appends more; List
  // values point into these vectors.
  std::deque<std::vector<Value>> lists;
  size_t listsUsed = 0;
  Value self;
  // Set by NotEvaluated and never cleared within a run, except where Logic saves and restores it
  // around its operands.
  bool unsupported = false;
  int depth = 0;

  Impl(const Program& prog, Referents& r)
      : p(prog), nodes(prog.nodes_), referents(r), caches(prog.nodes_.size()), vars(prog.variables_ + 1) {}

  // Reuses a vector left from an earlier run (cleared) before growing the pool; Run resets
  // listsUsed, so a List value lasts only until the next Run or AttributeText.
  std::vector<Value>& NewList() {
    if (listsUsed == lists.size()) lists.emplace_back();
    std::vector<Value>& l = lists[listsUsed++];
    l.clear();
    return l;
  }
  Value ListValue(const std::vector<Value>& l) {
    Value v;
    v.kind = Value::List;
    // Stores a pointer, not a copy, so l must be a vector that lives in lists.
    v.list = &l;
    return v;
  }
  // Yields an indeterminate value and also flags the whole run as not evaluated, unless a decisive
  // operand in Logic masks it.
  Value NotEvaluated() {
    unsupported = true;
    return Value();
  }

  // --- aggregates
  static size_t Size(const Value& v) {
    switch (v.kind) {
      case Value::Aggregate:
        return v.a->Size();
      case Value::List:
        return v.list->size();
      case Value::Objects:
        return v.objects->size();
      default:
        return 0;
    }
  }
  static Value Element(const Value& v, size_t i) {
    Value r;
    switch (v.kind) {
      case Value::Aggregate: {
        // An index past the end, or a slot that is not set for its element kind, yields an
        // indeterminate value.
        if (i >= v.a->Size()) return r;
        const uint64_t raw = v.a->Raw(i);
        if (!IsSetRaw(v.a->ElementKind(), raw)) return r;
        return FromRaw(raw, v.a->ElementType());
      }
      case Value::List:
        // Element is zero-based; the Index node converts from the 1-based EXPRESS index.
        return i < v.list->size() ? (*v.list)[i] : r;
      case Value::Objects:
        if (i < v.objects->size()) {
          r.kind = Value::Entity;
          r.o = (*v.objects)[i];
        }
        return r;
      default:
        return r;
    }
  }

  // --- types
  static const RoseDomain* TypeIdentity(const Value& v) { return v.kind == Value::Entity ? v.o->Domain() : v.type; }
  // 'NAME' IN TYPEOF(v).
  static bool IsA(const Value& v, const RoseDomain* d) {
    // A null domain, which stands for a name of no type, never matches.
    if (!d) return false;
    if (v.kind == Value::Entity) {
      const RoseDomain* t = v.o->Domain();
      if (d->IsEntity()) return t->IsSubtypeOf(d);
      // An entity is in a select when the select lists its type or a supertype of it.
      return d->IsSelect() && SelectHas(d, t);
    }
    int guard = 0;
    // For other values it walks the defined-type chain through Underlying, so a value of a type
    // defined over another defined type matches either one; the walk stops after 64 steps.
    for (const RoseDomain* t = v.type; t && guard < 64; t = t->IsDefinedType() ? t->Underlying() : nullptr, ++guard) {
      if (t == d) return true;
      if (d->IsSelect() && SelectHas(d, t)) return true;
    }
    return false;
  }
  // Drops the schema prefix before the lookup: 'S.NAME' looks up NAME, and a name without a dot is
  // looked up as it stands.
  const RoseDomain* TypeNamed(const char* qualified) const {
    std::string_view n(qualified);
    const size_t dot = n.find('.');
    return p.schema_->FindType(dot == std::string_view::npos ? n : n.substr(dot + 1));
  }

  // --- comparison: -1, 0, 1, or 2 when the two cannot be compared
  int Compare(const Value& x, const Value& y) {
    if (IsNumber(x) && IsNumber(y)) {
      // Two Ints are compared exactly, not as doubles, so values beyond 2^53 keep their order.
      if (x.kind == Value::Int && y.kind == Value::Int) return x.i < y.i ? -1 : x.i > y.i;
      const double a = Number(x), b = Number(y);
      // NaN is neither less, greater nor equal, so it falls to 2 (cannot be compared).
      return a < b ? -1 : a > b ? 1 : a == b ? 0 : 2;
    }
    if ((x.kind == Value::String && y.kind == Value::String) || (x.kind == Value::Binary && y.kind == Value::Binary)) {
      // Binary values are held as text too, so both kinds are ordered bytewise by strcmp.
      const int c = std::strcmp(x.s, y.s);
      return c < 0 ? -1 : c > 0;
    }
    // Logicals are ordered by their raw truth codes.
    if (x.kind == Value::Logical && y.kind == Value::Logical)
      return x.truth == y.truth ? 0 : x.truth < y.truth ? -1 : 1;
    if (x.kind == Value::Enum || x.kind == Value::EnumName) {
      if (y.kind != Value::Enum && y.kind != Value::EnumName) return 2;
      // Enumerators of the same type are ordered by index; any other pair is only tested for
      // equality by name.
      if (x.kind == Value::Enum && y.kind == Value::Enum && x.type == y.type)
        return x.e == y.e ? 0 : x.e < y.e ? -1 : 1;
      const char* a = x.kind == Value::Enum ? x.type->EnumeratorName(x.e) : x.s;
      const char* b = y.kind == Value::Enum ? y.type->EnumeratorName(y.e) : y.s;
      // Names match without regard to case: an Enum whose enumerator is "ELEMENT" equals an
      // EnumName "element" (0), and different names give 2, never an order.
      return a && b && EqualsNoCase(a, b) ? 0 : 2;
    }
    if (x.kind == Value::Entity && y.kind == Value::Entity) return x.o == y.o ? 0 : 2;
    // Two TYPEOF results are equal when they stand for the same entity type, or for the same
    // declared type when the argument was not an entity.
    if (x.kind == Value::Types && y.kind == Value::Types) return TypeIdentity(Of(x)) == TypeIdentity(Of(y)) ? 0 : 2;
    // Collections never order: equal only when sizes match and each pair of elements compares 0,
    // otherwise 2.
    if (IsCollection(x) && IsCollection(y)) {
      const size_t n = Size(x);
      if (n != Size(y)) return 2;
      for (size_t i = 0; i < n; ++i)
        if (Compare(Element(x, i), Element(y, i)) != 0) return 2;
      return 0;
    }
    return 2;
  }
  // The value a Types stands for.
  static Value Of(const Value& types) {
    // Typeof clears o for non-entities, so a non-null o means the argument was an entity;
    // otherwise the result has kind None but keeps its type for IsA.
    Value v = types;
    v.kind = types.o ? Value::Entity : Value::None;
    return v;
  }
  Value Relation(Node::Op op, const Value& x, const Value& y) {
    // Either operand indeterminate makes any comparison unknown.
    if (x.kind == Value::None || y.kind == Value::None) return Logical(static_cast<uint8_t>(ROSE_UNKNOWN));
    if (op == Node::InstEq || op == Node::InstNe) {
      // Entities are the same only as one instance; other values fall back to value equality
      // through Compare.
      const bool same = (x.kind == Value::Entity && y.kind == Value::Entity) ? x.o == y.o : Compare(x, y) == 0;
      return Logical(op == Node::InstEq ? same : !same);
    }
    const int c = Compare(x, y);
    // Values that cannot be compared are not equal: a string = an integer is false, <> is true,
    // and any ordering is unknown.
    if (c == 2) {
      if (op == Node::Eq) return Logical(false);
      if (op == Node::Ne) return Logical(true);
      return Logical(static_cast<uint8_t>(ROSE_UNKNOWN));
    }
    switch (op) {
      case Node::Eq:
        return Logical(c == 0);
      case Node::Ne:
        return Logical(c != 0);
      case Node::Lt:
        return Logical(c < 0);
      case Node::Le:
        return Logical(c <= 0);
      case Node::Gt:
        return Logical(c > 0);
      // The default case is Ge.
      default:
        return Logical(c >= 0);
    }
  }
  Value Member(const Value& x, const Value& agg) {
    if (x.kind == Value::None || agg.kind == Value::None) return Logical(static_cast<uint8_t>(ROSE_UNKNOWN));
    // 'NAME' IN TYPEOF(x): the name is looked up at run time through TypeNamed, unlike the IsA
    // node, whose type is found when compiled.
    if (agg.kind == Value::Types) {
      if (x.kind != Value::String) return NotEvaluated();
      return Logical(IsA(Of(agg), TypeNamed(x.s)));
    }
    if (!IsCollection(agg)) return NotEvaluated();
    const size_t n = Size(agg);
    // An indeterminate element compares as 2 and so never matches; a scan with no match gives
    // false, not unknown.
    for (size_t i = 0; i < n; ++i)
      if (Compare(x, Element(agg, i)) == 0) return Logical(true);
    return Logical(false);
  }

  // --- evaluation
  Value Eval(int at) {
    // Caps nesting at 200, covering derived attributes that reach themselves through Read, so the
    // run ends as not evaluated rather than exhausting the stack.
    if (++depth > 200) {
      --depth;
      return NotEvaluated();
    }
    Value r = Step(at);
    --depth;
    return r;
  }
  Value Logic(const Node& n) {
    // A decisive operand decides even when the other is not evaluated.
    const bool before = unsupported;
    // Clears the flag before each operand so that operand's own flag can be read; the value saved
    // in before is put back so a flag from outside is not lost.
    unsupported = false;
    const Value x = Eval(n.a);
    const bool ux = unsupported;
    const uint8_t tx = TruthOf(x);
    unsupported = false;
    // Short-circuits: AND with a determinate FALSE or OR with a determinate TRUE returns without
    // evaluating the right operand.
    if (!ux && ((n.op == Node::And && tx == ROSE_FALSE) || (n.op == Node::Or && tx == ROSE_TRUE))) {
      unsupported = before;
      return x;
    }
    const Value y = Eval(n.b);
    const bool uy = unsupported;
    const uint8_t ty = TruthOf(y);
    unsupported = before;
    // The right operand decides even when the left was not evaluated: X AND FALSE, with X not
    // evaluated, gives FALSE and leaves the flag as it was before.
    if (!uy && ((n.op == Node::And && ty == ROSE_FALSE) || (n.op == Node::Or && ty == ROSE_TRUE))) return y;
    // With nothing decisive, any operand that was not evaluated makes the whole node not
    // evaluated.
    if (ux || uy) return NotEvaluated();
    if (n.op == Node::Xor) {
      if (tx == ROSE_UNKNOWN || ty == ROSE_UNKNOWN) return Logical(static_cast<uint8_t>(ROSE_UNKNOWN));
      return Logical(tx != ty);
    }
    // Neither operand is FALSE here, so AND is TRUE only when both are TRUE and unknown otherwise;
    // OR below is the mirror case.
    if (n.op == Node::And)
      return Logical(tx == ROSE_TRUE && ty == ROSE_TRUE ? static_cast<uint8_t>(ROSE_TRUE)
                                                        : static_cast<uint8_t>(ROSE_UNKNOWN));
    return Logical(tx == ROSE_FALSE && ty == ROSE_FALSE ? static_cast<uint8_t>(ROSE_FALSE)
                                                        : static_cast<uint8_t>(ROSE_UNKNOWN));
  }
  Value Attribute(const Node& n, int at) {
    const Value obj = Eval(n.a);
    // A non-entity, including an indeterminate one, yields an indeterminate value without setting
    // the flag.
    if (obj.kind != Value::Entity) return Value();
    Cache& c = caches[at];
    const RoseDomain* d = obj.o->Domain();
    // Resolves the accessor again only when the instance's type differs from the last one seen at
    // this node, so a run over many instances of one type resolves once.
    if (c.domain != d) {
      c.domain = d;
      c.accessor = p.Resolve(d, n.name);
    }
    return Read(obj.o, c.accessor);
  }
  Value Read(RoseObject* o, const Program::Accessor& a) {
    switch (a.kind) {
      case Program::Accessor::Explicit:
        // An explicit slot is converted by the attribute's declared domain.
        return FromRaw(o->Slots()[a.index], a.attribute->Domain());
      case Program::Accessor::Derived: {
        // A negative index marks a derived attribute that has no compiled expression.
        if (a.index < 0) return NotEvaluated();
        // Rebinds SELF to the instance that owns the derived attribute while its expression runs,
        // then restores it so the enclosing rule still sees its own SELF.
        Value saved = self;
        self = Value();
        self.kind = Value::Entity;
        self.o = o;
        Value r = Eval(a.index);
        self = saved;
        return r;
      }
      case Program::Accessor::Inverse: {
        Value r;
        r.kind = Value::Objects;
        // Points into referents instead of copying, so the value lasts only as long as that list.
        r.objects = &referents.Of(o, a.index);
        return r;
      }
      default:
        return Value();  // no such attribute in this subtype: indeterminate
    }
  }
  Value Arithmetic(Node::Op op, const Value& x, const Value& y) {
    if (x.kind == Value::None || y.kind == Value::None) return Value();
    // * between two collections, or between a collection and TYPEOF, is an intersection, not a
    // product.
    if (op == Node::Mul && (IsCollection(x) || x.kind == Value::Types) && (IsCollection(y) || y.kind == Value::Types))
      return Intersection(x, y);
    if (!IsNumber(x) || !IsNumber(y)) return NotEvaluated();
    Value r;
    // Int with Int stays integer for every operator except /, which always gives a real: 7 / 2
    // gives 3.5.
    if (x.kind == Value::Int && y.kind == Value::Int && op != Node::Div) {
      r.kind = Value::Int;
      switch (op) {
        case Node::Add:
          r.i = x.i + y.i;
          break;
        case Node::Sub:
          r.i = x.i - y.i;
          break;
        case Node::Mul:
          r.i = x.i * y.i;
          break;
        case Node::IntDiv:
        case Node::Mod:
          // DIV or MOD by zero yields an indeterminate value.
          if (y.i == 0) return Value();
          // C++ division truncates toward zero: -7 DIV 2 gives -3, and -7 MOD 2 gives -1.
          r.i = op == Node::IntDiv ? x.i / y.i : x.i % y.i;
          break;
        default:
          break;
      }
      return r;
    }
    // DIV and MOD with any real operand are not evaluated.
    if (op == Node::IntDiv || op == Node::Mod) return NotEvaluated();
    const double a = Number(x), b = Number(y);
    r.kind = Value::Real;
    r.r = op == Node::Add ? a + b : op == Node::Sub ? a - b : op == Node::Mul ? a * b : a / b;
    // The quotient is computed first, but a zero divisor then yields an indeterminate value
    // instead.
    if (op == Node::Div && b == 0) return Value();
    return r;
  }
  Value Intersection(const Value& x, const Value& y) {
    // The elements of one that are in the other; with TYPEOF, the names
    // of the types the value is of.
    const Value& items = x.kind == Value::Types ? y : x;
    const Value& in = x.kind == Value::Types ? x : y;
    // Two TYPEOF results cannot be intersected.
    if (items.kind == Value::Types) return NotEvaluated();
    std::vector<Value>& out = NewList();
    const size_t n = Size(items);
    // Keeps the order of items, duplicates included; with TYPEOF, items are the type names, and
    // only those the value is of are kept.
    for (size_t i = 0; i < n; ++i) {
      const Value e = Element(items, i);
      const Value m = Member(e, in);
      if (TruthOf(m) == ROSE_TRUE) out.push_back(e);
    }
    return ListValue(out);
  }
  Value Call(const Node& n) {
    // SIZEOF(QUERY(...)) only counts the passing elements and builds no list.
    if (n.fn == Fn::Sizeof && nodes[n.args[0]].op == Node::Query) {
      size_t count = 0;
      if (!RunQuery(nodes[n.args[0]], &count, nullptr)) return Value();
      Value r;
      r.kind = Value::Int;
      r.i = static_cast<int64_t>(count);
      return r;
    }
    const Value x = Eval(n.args[0]);
    Value r;
    switch (n.fn) {
      case Fn::Exists:
        // When the flag is set the result is indeterminate, and the flag stays set, so the run
        // ends as not evaluated.
        if (unsupported) return Value();
        return Logical(x.kind != Value::None);
      case Fn::Sizeof:
      // HIINDEX equals the size because indices start at 1: three elements give HIINDEX 3.
      case Fn::Hiindex:
        if (x.kind == Value::None) return r;
        if (!IsCollection(x)) return NotEvaluated();
        r.kind = Value::Int;
        r.i = static_cast<int64_t>(Size(x));
        return r;
      case Fn::Loindex:
        if (x.kind == Value::None) return r;
        r.kind = Value::Int;
        r.i = 1;
        return r;
      case Fn::Abs:
      case Fn::Sqrt:
        if (x.kind == Value::None) return r;
        if (!IsNumber(x)) return NotEvaluated();
        // ABS of an Int stays an Int; SQRT always gives a real, and std::sqrt of a negative number
        // gives NaN.
        if (n.fn == Fn::Abs && x.kind == Value::Int) {
          r = x;
          r.i = x.i < 0 ? -x.i : x.i;
          return r;
        }
        r.kind = Value::Real;
        r.r = n.fn == Fn::Abs ? std::fabs(Number(x)) : std::sqrt(Number(x));
        return r;
      case Fn::Length:
      case Fn::Blength:
        if (x.kind == Value::None) return r;
        if (x.kind != (n.fn == Fn::Length ? Value::String : Value::Binary)) return NotEvaluated();
        r.kind = Value::Int;
        if (n.fn == Fn::Length) {
          r.i = 0;
          // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so a two-byte
          // character counts as one.
          for (const char* c = x.s; *c; ++c)
            if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++r.i;
        } else {
          // Stored as hex with a leading digit of unused bits.
          const size_t len = std::strlen(x.s);
          // Traced through the code: "2F0" gives (3-1)*4-2 = 6 bits, and an empty string gives 0.
          r.i = len ? static_cast<int64_t>((len - 1) * 4) - (x.s[0] - '0') : 0;
        }
        return r;
      case Fn::Nvl:
        // The second argument is evaluated only when the first is indeterminate.
        return x.kind != Value::None ? x : Eval(n.args[1]);
      case Fn::Typeof:
        if (x.kind == Value::None) {
          // An empty list, so IN against it is false and an intersection with it is empty.
          r.kind = Value::List;  // no types
          r.list = &NewList();
          return r;
        }
        r = x;
        r.kind = Value::Types;
        // Clearing o lets Of tell an entity from any other value.
        if (x.kind != Value::Entity) r.o = nullptr;
        return r;
      case Fn::Usedin: {
        // n.slot, set when compiled, chooses which referrer list to return.
        if (x.kind != Value::Entity) return NotEvaluated();
        r.kind = Value::Objects;
        r.objects = &referents.Of(x.o, n.slot);
        return r;
      }
    }
    return NotEvaluated();
  }
  // Runs a query: counts the elements that pass, or lists them.
  bool RunQuery(const Node& q, size_t* count, std::vector<Value>* out) {
    const Value src = Eval(q.a);
    // An indeterminate source fails without the flag; a source that is not a collection sets it.
    if (src.kind == Value::None) return false;
    if (!IsCollection(src)) {
      NotEvaluated();
      return false;
    }
    const size_t n = Size(src);
    // The slot is saved and restored, so a nested query that reuses it leaves the outer value
    // intact.
    Value saved = vars[q.slot];
    for (size_t i = 0; i < n; ++i) {
      vars[q.slot] = Element(src, i);
      // Only TRUE passes; FALSE, unknown and non-logical results are skipped.
      if (TruthOf(Eval(q.b)) != ROSE_TRUE) continue;
      if (count) ++*count;
      if (out) out->push_back(vars[q.slot]);
    }
    vars[q.slot] = saved;
    return true;
  }
  Value Step(int at) {
    const Node& n = nodes[at];
    switch (n.op) {
      case Node::Lit:
        return n.lit;
      case Node::Self:
        return self;
      case Node::Var:
        return vars[n.slot];
      case Node::Attr:
        return Attribute(n, at);
      case Node::Index: {
        const Value x = Eval(n.a);
        const Value i = Eval(n.b);
        if (x.kind == Value::None || i.kind == Value::None) return Value();
        if (!IsCollection(x) || i.kind != Value::Int) return NotEvaluated();
        // EXPRESS indices start at 1, so x[1] is element 0; below 1 is indeterminate, and past the
        // end Element gives indeterminate.
        if (i.i < 1) return Value();
        return Element(x, static_cast<size_t>(i.i - 1));
      }
      case Node::Call:
        return Call(n);
      case Node::Not: {
        const Value x = Eval(n.a);
        const uint8_t t = TruthOf(x);
        // Unknown stays unknown; a non-logical operand, including an indeterminate one, reads as
        // unknown through TruthOf.
        return Logical(t == ROSE_UNKNOWN ? t : static_cast<uint8_t>(t == ROSE_TRUE ? ROSE_FALSE : ROSE_TRUE));
      }
      case Node::Neg: {
        Value x = Eval(n.a);
        if (x.kind == Value::Int)
          x.i = -x.i;
        else if (x.kind == Value::Real)
          x.r = -x.r;
        else if (x.kind != Value::None)
          return NotEvaluated();
        return x;
      }
      case Node::And:
      case Node::Or:
      case Node::Xor:
        return Logic(n);
      case Node::Eq:
      case Node::Ne:
      case Node::Lt:
      case Node::Le:
      case Node::Gt:
      case Node::Ge:
      case Node::InstEq:
      case Node::InstNe: {
        // Evaluating x in its own statement fixes left-before-right order, which C++ leaves
        // unspecified for function arguments; the order decides which lists each operand takes and
        // when the flag is set.
        const Value x = Eval(n.a);
        return Relation(n.op, x, Eval(n.b));
      }
      case Node::In: {
        const Value x = Eval(n.a);
        return Member(x, Eval(n.b));
      }
      case Node::Add:
      case Node::Sub:
      case Node::Mul:
      case Node::Div:
      case Node::IntDiv:
      case Node::Mod: {
        const Value x = Eval(n.a);
        return Arithmetic(n.op, x, Eval(n.b));
      }
      case Node::Aggregate: {
        std::vector<Value>& l = NewList();
        // Nested aggregates take their own lists while l is filled; the deque keeps l valid as
        // they are added.
        for (int e : n.args) l.push_back(Eval(e));
        return ListValue(l);
      }
      case Node::Interval: {
        const Value lo = Eval(n.a), x = Eval(n.b), hi = Eval(n.c);
        const Value first = Relation(n.strictLow ? Node::Lt : Node::Le, lo, x);
        const Value second = Relation(n.strictHigh ? Node::Lt : Node::Le, x, hi);
        // {1 <= 5 < 3} gives FALSE because the second test fails; TRUE needs both tests TRUE,
        // otherwise unknown.
        if (first.truth == ROSE_FALSE || second.truth == ROSE_FALSE) return Logical(false);
        if (first.truth == ROSE_TRUE && second.truth == ROSE_TRUE) return Logical(true);
        return Logical(static_cast<uint8_t>(ROSE_UNKNOWN));
      }
      case Node::Query: {
        // The list is taken before the query runs, so nested queries get vectors of their own.
        std::vector<Value>& l = NewList();
        if (!RunQuery(n, nullptr, &l)) return Value();
        return ListValue(l);
      }
      case Node::IsA: {
        const Value x = Eval(n.a);
        // An indeterminate value is of no type, so the test is false rather than unknown.
        return Logical(x.kind != Value::None && IsA(x, n.domain));
      }
    }
    return NotEvaluated();
  }

  Truth Run(int root) {
    // Resetting the pool invalidates every List value from the previous run.
    listsUsed = 0;
    unsupported = false;
    depth = 0;
    const Value v = Eval(root);
    // The flag wins over any value that came back.
    if (unsupported) return Truth::NotEvaluated;
    if (v.kind == Value::None) return Truth::Unknown;
    // A determinate non-logical result, such as a number, counts as not evaluated.
    if (v.kind != Value::Logical) return Truth::NotEvaluated;
    return v.truth == ROSE_TRUE ? Truth::True : v.truth == ROSE_FALSE ? Truth::False : Truth::Unknown;
  }
};

Evaluator::Evaluator(const Program& p, Referents& referents) : impl_(std::make_unique<Impl>(p, referents)) {}
Evaluator::~Evaluator() = default;

Truth Evaluator::Test(int root, const Value& self) {
  // A negative root means the rule has no compiled expression.
  if (root < 0) return Truth::NotEvaluated;
  impl_->self = self;
  return impl_->Run(root);
}

Truth Evaluator::Check(const Rule& rule, const Value& self) { return Test(rule.root, self); }

Truth Evaluator::Check(const Rule& rule, RoseObject* self) {
  Value v;
  v.kind = Value::Entity;
  v.o = self;
  return Test(rule.root, v);
}

// Reads one attribute outside any rule, for display; resetting the list pool invalidates List
// values from earlier runs, and referrers are shown as a count, e.g. "3 referring".
std::string Evaluator::AttributeText(RoseObject* o, const std::string& upperName) {
  const Program::Accessor a = impl_->p.Resolve(o->Domain(), upperName);
  impl_->listsUsed = 0;
  impl_->unsupported = false;
  const Value v = impl_->Read(o, a);
  if (impl_->unsupported) return "(not evaluated)";
  if (v.kind == Value::Objects) return std::to_string(v.objects->size()) + " referring";
  return Text(v);
}

// Each kind has a null sentinel that maps to an indeterminate value; v.type keeps a non-simple
// declared type so IsA can walk its chain.
Value Evaluator::FromRaw(uint64_t raw, const RoseDomain* type) {
  Value v;
  const RoseDomain* r = type ? type->Resolved() : nullptr;
  if (!r) return v;
  v.type = type->IsSimple() ? nullptr : type;
  switch (r->Kind()) {
    case RoseKind::Integer:
      if (raw == static_cast<uint64_t>(ROSE_NULL_INT)) return Value();
      v.kind = Value::Int;
      v.i = static_cast<int64_t>(raw);
      return v;
    case RoseKind::Real:
      if (raw == RealBits(ROSE_NULL_REAL)) return Value();
      v.kind = Value::Real;
      v.r = BitsReal(raw);
      return v;
    case RoseKind::Boolean:
    case RoseKind::Logical:
      // A raw value above ROSE_UNKNOWN is not a truth code and is taken as indeterminate.
      if (raw > ROSE_UNKNOWN) return Value();
      v.kind = Value::Logical;
      v.truth = static_cast<uint8_t>(raw);
      return v;
    case RoseKind::String:
    case RoseKind::Binary:
      if (!raw) return Value();
      v.kind = r->Kind() == RoseKind::String ? Value::String : Value::Binary;
      // For String and Binary the raw value is a pointer to the characters.
      v.s = reinterpret_cast<const char*>(raw);
      return v;
    case RoseKind::Enum:
      if (static_cast<int64_t>(raw) < 0 || !r->EnumeratorName(static_cast<int>(raw))) return Value();
      v.kind = Value::Enum;
      v.type = r;
      v.e = static_cast<int>(raw);
      return v;
    case RoseKind::Entity: {
      auto* o = reinterpret_cast<RoseObject*>(raw);
      // References that are unresolved or trashed read as indeterminate.
      if (!o || o->IsUnresolved() || o->IsTrashed()) return Value();
      v.kind = Value::Entity;
      v.type = nullptr;
      v.o = o;
      return v;
    }
    case RoseKind::Select: {
      auto* s = reinterpret_cast<RoseSelect*>(raw);
      if (!s || !s->Member() || !s->IsSet()) return Value();
      // Unwraps the select to the value of its current member, recursively for nested selects.
      return FromRaw(s->Raw(), s->Member());
    }
    case RoseKind::Aggregate:
      if (!raw) return Value();
      v.kind = Value::Aggregate;
      v.a = reinterpret_cast<const RoseAggregate*>(raw);
      return v;
    default:
      return Value();
  }
}

// Renders values in STEP file notation ($, .T., quoted strings, #id); collections show at most 8
// elements: with 10, the first 8 then ",...".
std::string Evaluator::Text(const Value& v) {
  std::string out;
  switch (v.kind) {
    case Value::None:
      return "$";
    case Value::Int:
      return std::to_string(v.i);
    case Value::Real:
      FormatReal(v.r, out);
      return out;
    case Value::Logical:
      return v.truth == ROSE_TRUE ? ".T." : v.truth == ROSE_FALSE ? ".F." : ".U.";
    case Value::String:
      out = "'";
      EncodeString(v.s, out);
      out += '\'';
      return out;
    case Value::Binary:
      return std::string("\"") + v.s + "\"";
    case Value::Enum:
      return std::string(".") + v.type->EnumeratorName(v.e) + ".";
    case Value::EnumName:
      return std::string(".") + v.s + ".";
    case Value::Entity:
      return std::string("#").append(std::to_string(v.o->EntityId()));
    case Value::Aggregate:
    case Value::List:
    case Value::Objects: {
      out = "(";
      const size_t n = Impl::Size(v);
      for (size_t i = 0; i < n && i < 8; ++i) {
        if (i) out += ',';
        out += Text(Impl::Element(v, i));
      }
      if (n > 8) out += ",...";
      out += ')';
      return out;
    }
    case Value::Types:
      return "TYPEOF";
  }
  return out;
}

}  // namespace stepkit::where
