// Support of the generated early-bound classes: slot access by attribute
// index, typed views of aggregates and selects. Generated headers include
// this file; system code rarely needs it directly.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "stepkit/rose.h"

namespace stepkit::typed {

// The attribute at a position of the instance's own (most derived) type;
// attributes are shared down the hierarchy, so the index of the declaring
// class is valid for every subtype.
inline const RoseAttribute* Attr(const RoseObject* o, unsigned i) { return o->RoseObject::Domain()->Attributes()[i]; }

inline const char* Str(const RoseObject* o, unsigned i) { return reinterpret_cast<const char*>(o->Slots()[i]); }
inline int64_t Int(const RoseObject* o, unsigned i) { return static_cast<int64_t>(o->Slots()[i]); }
inline double Real(const RoseObject* o, unsigned i) {
  double d;
  std::memcpy(&d, &o->Slots()[i], sizeof d);
  return d;
}
inline uint8_t Truth(const RoseObject* o, unsigned i) { return static_cast<uint8_t>(o->Slots()[i]); }
inline int Enum(const RoseObject* o, unsigned i) { return static_cast<int>(static_cast<int64_t>(o->Slots()[i])); }
inline RoseObject* Obj(const RoseObject* o, unsigned i) { return reinterpret_cast<RoseObject*>(o->Slots()[i]); }
inline RoseSelect* Sel(const RoseObject* o, unsigned i) { return reinterpret_cast<RoseSelect*>(o->Slots()[i]); }
inline RoseAggregate* Agg(const RoseObject* o, unsigned i) { return reinterpret_cast<RoseAggregate*>(o->Slots()[i]); }
inline bool IsSet(const RoseObject* o, unsigned i) { return o->IsSet(Attr(o, i)); }
inline void Unset(RoseObject* o, unsigned i) { o->Unset(Attr(o, i)); }

// Typed value of an aggregate element or a select member, by C++ type.
template <class V>
struct Value;
template <>
struct Value<double> {
  static double Get(const RoseAggregate* a, size_t i) { return a->GetDouble(i); }
  static int Append(RoseAggregate* a, double v) { return a->AppendDouble(v); }
};
template <>
struct Value<int64_t> {
  static int64_t Get(const RoseAggregate* a, size_t i) { return a->GetInteger(i); }
  static int Append(RoseAggregate* a, int64_t v) { return a->AppendInteger(v); }
};
template <>
struct Value<const char*> {
  static const char* Get(const RoseAggregate* a, size_t i) { return a->GetString(i); }
  static int Append(RoseAggregate* a, std::string_view v) { return a->AppendString(v); }
};
template <>
struct Value<uint8_t> {  // BOOLEAN and LOGICAL truth bytes
  static uint8_t Get(const RoseAggregate* a, size_t i) { return a->GetBoolean(i); }
  static int Append(RoseAggregate* a, uint8_t v) { return a->AppendBoolean(v); }
};

// Common part of the aggregate views: a possibly null aggregate.
class AggregateView {
 public:
  explicit AggregateView(RoseAggregate* a = nullptr) : a_(a) {}
  RoseAggregate* get() const { return a_; }
  explicit operator bool() const { return a_ != nullptr; }
  size_t size() const { return a_ ? a_->Size() : 0; }
  bool empty() const { return size() == 0; }
  int reserve(size_t n) const { return a_ ? a_->Reserve(n) : 0; }

 protected:
  RoseAggregate* a_;
};

// LIST/SET/BAG/ARRAY of entity references; elements of another type (or
// unresolved ones) read as null.
template <class T>
class EntityAggregate : public AggregateView {
 public:
  using AggregateView::AggregateView;
  T* operator[](size_t i) const { return a_ ? rose_cast<T>(a_->GetObject(i)) : nullptr; }
  int push_back(T* v) { return a_ ? a_->AppendObject(v) : 0; }
  int add(T* v) { return a_ ? a_->AddIfAbsent(static_cast<RoseObject*>(v)) : 0; }  // SET semantics
  bool contains(T* v) const { return a_ && a_->Contains(v); }
};

// Aggregate of simple values (double, int64_t, const char*, truth bytes).
template <class V>
class ValueAggregate : public AggregateView {
 public:
  using AggregateView::AggregateView;
  V operator[](size_t i) const { return Value<V>::Get(a_, i); }
  template <class A>
  int push_back(A v) {
    return a_ ? Value<V>::Append(a_, v) : 0;
  }
};

// Aggregate of enumeration values (indexes in schema order).
template <class E>
class EnumAggregate : public AggregateView {
 public:
  using AggregateView::AggregateView;
  E operator[](size_t i) const { return static_cast<E>(a_ ? a_->GetEnum(i) : ROSE_NULL_ENUM); }
  int push_back(E v) { return a_ ? a_->AppendEnum(static_cast<int>(v)) : 0; }
};

// Aggregate of select values.
template <class S>
class SelectAggregate : public AggregateView {
 public:
  using AggregateView::AggregateView;
  S operator[](size_t i) const { return S(a_ ? a_->GetSelect(i) : nullptr); }
  int push_back(const S& v) { return a_ ? a_->AppendSelect(v.get()) : 0; }
};

// Aggregate of aggregates (LIST OF LIST OF ...); `Inner` is another view.
template <class Inner>
class NestedAggregate : public AggregateView {
 public:
  using AggregateView::AggregateView;
  Inner operator[](size_t i) const { return Inner(a_ ? a_->GetAggregate(i) : nullptr); }
  int push_back(const Inner& v) { return a_ ? a_->AppendAggregate(v.get()) : 0; }
};

// Base of the system's own aggregate classes of entity references: a
// RoseAggregate of a registered type with typed element access.
template <class T>
class RoseAggregateOf : public RoseAggregate {
 public:
  size_t size() const { return Size(); }
  T* operator[](size_t i) const { return rose_cast<T>(GetObject(i)); }
  int add(T* v) { return AddIfAbsent(static_cast<RoseObject*>(v)); }  // a present member is not added again
  bool contains(T* v) const { return Contains(v); }

 protected:
  RoseAggregateOf() = default;
  explicit RoseAggregateOf(RoseDomain* type) : RoseAggregate(type) {}
};

// Creates an empty aggregate of the attribute's declared type in the
// instance's design and puts it, unless the attribute holds one already.
RoseAggregate* InitAggregate(RoseObject* o, unsigned i);
// A select value: null, or a RoseSelect with an active member (or none).
class SelectView {
 public:
  explicit SelectView(RoseSelect* s = nullptr) : s_(s) {}
  RoseSelect* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }
  const char* ActiveMember() const { return s_ ? s_->ActiveMember() : nullptr; }

 protected:
  // The active member is the type named (without the leading underscore).
  bool Is(const char* member) const {
    const RoseDomain* m = s_ ? s_->Member() : nullptr;
    return m && std::strcmp(m->Name(), member) == 0;
  }
  bool Choose(const char* member) const { return s_ && s_->SetMember(member) == 1; }
  RoseSelect* s_;
};

}  // namespace stepkit::typed
