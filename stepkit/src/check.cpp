/*
 * Checks every instance of a design in one pass and returns one message per problem.
 * Checker::Object first checks each stored attribute value against its declared type: mandatory
 * values set, enumeration range, truth values, text widths, references, select members, and
 * aggregate bounds and elements. Then, when the schema has compiled rules, it runs the entity's
 * WHERE, UNIQUE and inverse-cardinality rules. Messages read "#id ENTITY.attribute: problem" and
 * go to the output; an unset mandatory value goes to the tolerated list when one is given.
 * Gathered builds, once per Referrers, an index of who refers to whom, read by both the evaluator
 * and the inverse checks. UNIQUE checks remember the first holder of each key, so instances must
 * come one at a time, and a duplicate is reported on the later instance.
 */
#include "stepkit/check.h"

#include <algorithm>

#include "internal.h"
#include "stepkit/where.h"

using namespace stepkit;
using where::Evaluator;
using where::Truth;

namespace stepkit::where {
namespace {

// Instances referring to others through one attribute, gathered for the
// whole design at the first question about that attribute.
class Gathered : public Referents {
 public:
  // built_ holds one empty slot per Referrers of the program; a slot is filled at the first Of
  // that asks for it and kept for the object's life.
  Gathered(RoseDesign* d, const Program& p) : design_(d), program_(p), built_(p.AllReferrers().size()) {}

  const std::vector<RoseObject*>& Of(const RoseObject* target, int referrers) override {
    auto& index = built_[referrers];
    if (!index) index = Build(program_.AllReferrers()[referrers]);
    auto it = index->find(target);
    // A target no one refers to gets the empty member list, so the returned reference stays valid
    // whatever the target.
    return it == index->end() ? none_ : it->second;
  }

 private:
  using Index = std::unordered_map<const RoseObject*, std::vector<RoseObject*>>;
  std::unique_ptr<Index> Build(const Referrers& r) {
    auto index = std::make_unique<Index>();
    auto* im = RoseStore::ImplOf(design_);
    // Sequence numbers of the live instances whose type is r.entity or one of its subtypes,
    // gathered per type and merged.
    std::vector<uint32_t> seqs;
    for (const auto& [domain, list] : im->byDomain)
      if (domain->IsSubtypeOf(r.entity)) im->AppendLive(list, seqs);
    // Sorting makes every referrer list come out in design order and keeps all references of one
    // instance together, which the back() test below relies on.
    std::sort(seqs.begin(), seqs.end());  // design order
    const uint32_t slot = r.attribute->Index();
    const RoseKind kind = r.attribute->Kind();
    for (uint32_t seq : seqs) {
      RoseObject* o = seq < im->objects.size() ? im->objects[seq] : nullptr;
      // An instance whose type declares the attribute as derived has no stored value in that slot
      // and is skipped.
      if (!o || !o->Domain()->IsSubtypeOf(r.entity) || o->Domain()->IsDerived(slot)) continue;
      // Because o is finished before the next instance starts, comparing with back() adds o once
      // per target even when its slot names the same target several times; a list naming t twice
      // gives t one entry for o.
      RoseStore::ForEachRef(o->Slots()[slot], kind, [&](RoseObject* t) {
        auto& from = (*index)[t];
        if (from.empty() || from.back() != o) from.push_back(o);
      });
    }
    return index;
  }
  RoseDesign* design_;
  const Program& program_;
  std::vector<std::unique_ptr<Index>> built_;
  const std::vector<RoseObject*> none_;
};

}  // namespace

std::unique_ptr<Referents> DesignReferents(RoseDesign* design, const Program& p) {
  return std::make_unique<Gathered>(design, p);
}

}  // namespace stepkit::where

namespace {

// Counts UTF-8 characters by counting every byte whose top bits are not 10, that is, every byte
// but continuation bytes; "é" takes two bytes and counts as one.
size_t Utf8Chars(const char* s) {
  size_t n = 0;
  for (; *s; ++s)
    if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80) ++n;
  return n;
}

class Checker {
 public:
  Checker(RoseDesign* design, std::vector<std::string>& out, std::vector<std::string>* tolerated)
      : out_(out), tolerated_(tolerated), program_(where::RulesOf(design->Schema())) {
    // Without compiled rules only the type checks of Object run; referents_, eval_ and the
    // per-rule vectors stay empty.
    if (!program_) return;
    referents_ = where::DesignReferents(design, *program_);
    eval_ = std::make_unique<Evaluator>(*program_, *referents_);
    // state_ is indexed by Rule::index, and texts_ and keys_ by UniqueRule::index.
    state_.assign(program_->Rules().size(), 0);
    texts_.resize(program_->UniqueCount());
    keys_.resize(program_->UniqueCount());
  }

  // attr_ is set before each value is checked so that Fail names the attribute, even for values
  // nested in selects and aggregates.
  void Object(RoseObject* o) {
    obj_ = o;
    const RoseDomain* d = o->Domain();
    const auto& attrs = d->Attributes();
    for (size_t i = 0; i < attrs.size(); ++i) {
      if (d->IsDerived(i)) continue;
      attr_ = attrs[i];
      uint64_t v = o->Slots()[i];
      if (!IsSetRaw(attr_->Kind(), v)) {
        // With a tolerated list the message goes there, otherwise to the output like any other
        // problem.
        if (!attr_->IsOptional()) Fail("mandatory attribute unset", tolerated_);
        continue;
      }
      Value(attr_->Domain(), v, 0);
    }
    if (!program_) return;
    // Consecutive instances of one type reuse the last ForEntity lookup.
    if (d != planFor_) {
      planFor_ = d;
      plan_ = program_->ForEntity(d);
    }
    if (!plan_) return;
    // WHERE rules run before UNIQUE and inverse rules, and all three run after the attribute
    // values.
    for (const where::Rule* r : plan_->where) EntityRule(*r);
    for (const where::UniqueRule* u : plan_->unique) Unique(*u);
    for (const where::InverseRule* i : plan_->inverses) Inverse(*i);
  }

  // A rule counts as evaluated if any instance evaluated it. It is listed as not evaluated only if
  // no instance evaluated it and at least one met it. A rule no instance reached appears in
  // neither.
  void Summarise(CheckSummary& s) const {
    if (!program_) return;
    for (const auto& r : program_->Rules()) {
      const uint8_t st = state_[r->index];
      if (st & kEvaluated)
        ++s.rulesEvaluated;
      else if (st & kNotEvaluated)
        s.notEvaluated.push_back(std::string(r->owner->Name()) + "." + r->label);
    }
  }

 private:
  enum : uint8_t { kEvaluated = 1, kNotEvaluated = 2 };

  // `where` is ".Name" or empty; e.g. "#12 IFCWALL.Name: mandatory attribute unset". With no `to`
  // the line goes to the output.
  void Line(const std::string& where, const std::string& what, std::vector<std::string>* to = nullptr) {
    std::string line = "#";
    line += std::to_string(obj_->EntityId());
    line += ' ';
    line += obj_->Domain()->UpperName();
    line += where;
    line += ": ";
    line += what;
    (to ? *to : out_).push_back(std::move(line));
  }
  void Fail(const std::string& what, std::vector<std::string>* to = nullptr) {
    Line(std::string(".") + attr_->Name(), what, to);
  }
  // Records the outcome in the rule's state bits and passes it through, so the caller can test it
  // in the same expression.
  Truth Counted(const where::Rule& r, Truth t) {
    state_[r.index] |= t == Truth::NotEvaluated ? kNotEvaluated : kEvaluated;
    return t;
  }
  // Label WR31 of IfcWall gives "IfcWall.WR31"; an empty label shows as "(unnamed)".
  static std::string RuleName(const where::Rule& r) {
    return std::string(r.owner->Name()) + "." + (r.label.empty() ? "(unnamed)" : r.label);
  }
  void EntityRule(const where::Rule& r) {
    // Only False is reported; Unknown and NotEvaluated pass silently.
    if (Counted(r, eval_->Check(r, obj_)) != Truth::False) return;
    std::string what = std::string("rule ").append(RuleName(r)).append(" is false: ").append(r.text);
    // Appends the current value of each attribute the rule names, e.g. "; A = 1, B = 2", looked up
    // by upper-case name so derived and inverse attributes show too.
    for (size_t i = 0; i < r.reads.size(); ++i) {
      what += i ? ", " : "; ";
      what += r.reads[i] + " = " + eval_->AttributeText(obj_, ToUpper(r.reads[i]));
    }
    Line("", what);
  }
  void TypeRules(const RoseDomain* type, uint64_t v) {
    const std::vector<const where::Rule*>* rules = program_->ForType(type);
    if (!rules) return;
    // SELF for a type's rule is the raw slot value read as that type.
    const where::Value self = Evaluator::FromRaw(v, type);
    for (const where::Rule* r : *rules) {
      if (Counted(*r, eval_->Check(*r, self)) == Truth::False)
        Fail(std::string("value ")
                 .append(Evaluator::Text(self))
                 .append(" breaks ")
                 .append(RuleName(*r))
                 .append(": ")
                 .append(r->text));
    }
  }
  void Unique(const where::UniqueRule& u) {
    RoseObject* other = nullptr;
    std::string key;
    if (u.attributes.size() == 1 && u.attributes[0]->Kind() == RoseKind::String) {
      // The common case (GlobalId): the stored text is the key.
      const uint64_t raw = obj_->Slots()[u.attributes[0]->Index()];
      // A zero raw text is unset, and an unset value takes part in no UNIQUE check.
      if (!raw) return;
      // The key views the instance's own text instead of copying it; emplace keeps the first
      // holder, so `fresh` means no earlier instance had this text.
      auto [it, fresh] = texts_[u.index].emplace(reinterpret_cast<const char*>(raw), obj_);
      if (fresh) return;
      other = it->second;
      key = Evaluator::Text(Evaluator::FromRaw(raw, u.attributes[0]->Domain()));
    } else {
      // The key joins the text of each value with ", " in the rule's attribute order.
      for (const RoseAttribute* a : u.attributes) {
        const uint64_t raw = obj_->Slots()[a->Index()];
        if (!IsSetRaw(a->Kind(), raw)) return;  // an unset value is unique
        if (!key.empty()) key += ", ";
        key += Evaluator::Text(Evaluator::FromRaw(raw, a->Domain()));
      }
      auto [it, fresh] = keys_[u.index].emplace(key, obj_);
      if (fresh) return;
      other = it->second;
    }
    // The report names all the rule's attributes, the shared key and the earlier holder, and is
    // attached to the first attribute.
    std::string names;
    for (const RoseAttribute* a : u.attributes) names.append(names.empty() ? "" : ", ").append(a->Name());
    std::string what = std::string("rule ").append(u.owner->Name()).append(".").append(u.label);
    what.append(" (UNIQUE ").append(names).append("): ").append(key).append(" is also held by #");
    what.append(std::to_string(other->EntityId())).append(" ").append(other->Domain()->UpperName());
    Line(std::string(".").append(u.attributes.front()->Name()), what);
  }
  void Inverse(const where::InverseRule& i) {
    // Counts the instances referring to this one through the inverse's Referrers, from the lazily
    // built index.
    const size_t n = referents_->Of(obj_, i.referrers).size();
    const auto& r = program_->AllReferrers()[i.referrers];
    // A negative upper bound means "?": [1:?] passes for any n from 1 up and fails only for n = 0.
    if (static_cast<int64_t>(n) >= i.lower && (i.upper < 0 || static_cast<int64_t>(n) <= i.upper)) return;
    std::string what = std::to_string(n);
    what.append(" ").append(r.entity->Name()).append(" refer to it through ").append(r.attribute->Name());
    what.append(", ").append(i.owner->Name()).append(" asks for [").append(std::to_string(i.lower)).append(":");
    what.append(i.upper < 0 ? std::string("?") : std::to_string(i.upper)).append("]");
    Line(std::string(".").append(i.name), what);
  }
  // Recurses into select members and aggregate elements; depth counts that nesting.
  void Value(const RoseDomain* type, uint64_t v, int depth) {
    // The resolved type decides the kind checks, while the declared type is kept for its WHERE
    // rules and for a width that a defined type states.
    const RoseDomain* r = type->Resolved();
    // Past 64 levels of nesting a value is not checked.
    if (depth > 64) return;
    // Type rules run before the structural checks below, and also for a value that then fails
    // them.
    if (program_ && (type->IsDefinedType() || type->IsAggregate())) TypeRules(type, v);
    switch (r->Kind()) {
      case RoseKind::Enum:
        // An enumeration value is in range when the resolved type has a name for that ordinal.
        if (!r->EnumeratorName(static_cast<int>(static_cast<int64_t>(v)))) Fail("enumeration value out of range");
        break;
      case RoseKind::Boolean:
        if (v > ROSE_TRUE) Fail("boolean holds no truth value");
        break;
      case RoseKind::Logical:
        if (v > ROSE_UNKNOWN) Fail("logical holds no truth value");
        break;
      case RoseKind::String: {
        const RoseDomain* w = type;
        while (w && w->Width() < 0 && w->IsDefinedType()) w = w->Underlying();
        if (w && w->Width() >= 0) {
          const size_t n = Utf8Chars(reinterpret_cast<const char*>(v));
          // A FIXED width asks for exactly that many characters; otherwise it is a maximum. Both
          // count UTF-8 characters, not bytes.
          if (w->Fixed() && n != static_cast<size_t>(w->Width()))
            Fail("text of fixed width " + std::to_string(w->Width()) + " has another length");
          else if (!w->Fixed() && n > static_cast<size_t>(w->Width()))
            Fail("text of " + std::to_string(n) + " characters is longer than its width " + std::to_string(w->Width()));
        }
        break;
      }
      case RoseKind::Entity: {
        auto* t = reinterpret_cast<RoseObject*>(v);
        // Only the first check that applies is reported, in this order: unresolved, then trashed,
        // then another design, then a wrong type.
        if (t->IsUnresolved())
          Fail("reference #" + std::to_string(t->EntityId()) + " does not resolve");
        else if (t->IsTrashed())
          Fail("reference to a trashed instance");
        else if (t->Design() != obj_->Design())
          Fail("reference to an instance of another design");
        else if (!rose_isa(t, r))
          Fail(std::string("reference to a ") + t->Domain()->Name() + ", not a " + r->Name());
        break;
      }
      case RoseKind::Select: {
        auto* s = reinterpret_cast<RoseSelect*>(v);
        // A select must name a member and hold a value; that value is then checked as the member's
        // type.
        if (!s->Member())
          Fail("select value without a member");
        else if (s->IsSet())
          Value(s->Member(), s->Raw(), depth + 1);
        else
          Fail("select member without a value");
        break;
      }
      case RoseKind::Aggregate: {
        auto* a = reinterpret_cast<RoseAggregate*>(v);
        int64_t n = static_cast<int64_t>(a->Size());
        // A negative upper bound leaves the size unbounded above.
        if (n < r->LowerBound() || (r->UpperBound() >= 0 && n > r->UpperBound())) {
          // An empty ARRAY is not reported, even when its bounds ask for elements.
          if (r->TypeCode() != ROSE_ARRAY || n != 0)
            Fail("aggregate of " + std::to_string(n) + " elements, bounds [" + std::to_string(r->LowerBound()) + ":" +
                 (r->UpperBound() < 0 ? std::string("?") : std::to_string(r->UpperBound())) + "]");
        }
        for (size_t i = 0; i < a->Size(); ++i) {
          uint64_t e = a->Raw(i);
          // An unset element is allowed only where the aggregate type declares OPTIONAL elements;
          // each set element is checked as the element type.
          if (!IsSetRaw(a->ElementKind(), e)) {
            if (!r->OptionalElements()) Fail("unset aggregate element");
            continue;
          }
          Value(r->ElementType(), e, depth + 1);
        }
        break;
      }
      default:
        break;
    }
  }

  std::vector<std::string>& out_;
  std::vector<std::string>* tolerated_;
  RoseObject* obj_ = nullptr;
  const RoseAttribute* attr_ = nullptr;
  const where::Program* program_;
  std::unique_ptr<where::Referents> referents_;
  std::unique_ptr<Evaluator> eval_;
  std::vector<uint8_t> state_;  // per rule: evaluated, not evaluated
  const RoseDomain* planFor_ = nullptr;
  // The ForEntity result for planFor_, null when that type has nothing to check.
  const where::EntityRules* plan_ = nullptr;
  // Per UNIQUE rule, the first instance of each value.
  std::vector<std::unordered_map<std::string_view, RoseObject*>> texts_;
  // Used for rules with several attributes or a non-text attribute, keyed by the joined text of
  // their values.
  std::vector<std::unordered_map<std::string, RoseObject*>> keys_;
};

}  // namespace

// Instances are checked in the order design->Instances() gives. A null design gives no messages
// and leaves summary untouched.
std::vector<std::string> stepkit::CheckDesign(RoseDesign* design, std::vector<std::string>* tolerated,
                                              CheckSummary* summary) {
  std::vector<std::string> out;
  if (!design) return out;
  Checker c(design, out, tolerated);
  for (RoseObject* o : design->Instances()) c.Object(o);
  if (summary) {
    summary->instances = design->InstanceCount();
    c.Summarise(*summary);
  }
  return out;
}
