#include "stepkit/check.h"

#include "internal.h"

using namespace stepkit;

namespace {

size_t Utf8Chars(const char* s) {
  size_t n = 0;
  for (; *s; ++s)
    if ((static_cast<unsigned char>(*s) & 0xC0) != 0x80) ++n;
  return n;
}

class Checker {
 public:
  Checker(std::vector<std::string>& out, std::vector<std::string>* tolerated) : out_(out), tolerated_(tolerated) {}

  void Object(RoseObject* o) {
    obj_ = o;
    const RoseDomain* d = o->Domain();
    const auto& attrs = d->Attributes();
    for (size_t i = 0; i < attrs.size(); ++i) {
      if (d->IsDerived(i)) continue;
      attr_ = attrs[i];
      uint64_t v = o->Slots()[i];
      if (!IsSetRaw(attr_->Kind(), v)) {
        if (!attr_->IsOptional()) Fail("mandatory attribute unset", tolerated_);
        continue;
      }
      Value(attr_->Domain(), v, 0);
    }
  }

 private:
  void Fail(const std::string& what, std::vector<std::string>* to = nullptr) {
    std::string line = "#";
    line += std::to_string(obj_->EntityId());
    line += ' ';
    line += obj_->Domain()->UpperName();
    line += '.';
    line += attr_->Name();
    line += ": ";
    line += what;
    (to ? *to : out_).push_back(std::move(line));
  }
  void Value(const RoseDomain* type, uint64_t v, int depth) {
    const RoseDomain* r = type->Resolved();
    if (depth > 64) return;
    switch (r->Kind()) {
      case RoseKind::Enum:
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
        if (w && w->Fixed() && w->Width() >= 0 &&
            Utf8Chars(reinterpret_cast<const char*>(v)) != static_cast<size_t>(w->Width()))
          Fail("text of fixed width " + std::to_string(w->Width()) + " has another length");
        break;
      }
      case RoseKind::Entity: {
        auto* t = reinterpret_cast<RoseObject*>(v);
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
        if (n < r->LowerBound() || (r->UpperBound() >= 0 && n > r->UpperBound())) {
          if (r->TypeCode() != ROSE_ARRAY || n != 0)
            Fail("aggregate of " + std::to_string(n) + " elements, bounds [" + std::to_string(r->LowerBound()) + ":" +
                 (r->UpperBound() < 0 ? std::string("?") : std::to_string(r->UpperBound())) + "]");
        }
        for (size_t i = 0; i < a->Size(); ++i) {
          uint64_t e = a->Raw(i);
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
};

}  // namespace

std::vector<std::string> stepkit::CheckDesign(RoseDesign* design, std::vector<std::string>* tolerated) {
  std::vector<std::string> out;
  if (!design) return out;
  Checker c(out, tolerated);
  for (RoseObject* o : design->Instances()) c.Object(o);
  return out;
}
