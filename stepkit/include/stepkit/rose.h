// The STEP toolkit's object store: schema dictionary, designs, instances,
// selects, aggregates, cursors, inverse lookup, trash and transfer.
//
// Conventions: texts are UTF-8; names are matched case-insensitively; no
// function throws; puts answer 1 (done) or 0 (refused); getters of unset
// values answer the unset markers below.
#pragma once

#include <atomic>
#include <cfloat>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

class RoseDomain;
class RoseAttribute;
class RoseSchema;
class RoseObject;
class RoseSelect;
class RoseAggregate;
class RoseDesign;
struct RoseAggregateFactory;

// Unset markers.
inline constexpr int64_t ROSE_NULL_INT = INT64_MIN;
inline constexpr double ROSE_NULL_REAL = DBL_MIN;  // 2.2250738585072014e-308
inline constexpr int ROSE_NULL_ENUM = -1;
// Truth bytes of BOOLEAN and LOGICAL values.
enum : uint8_t { ROSE_FALSE = 0, ROSE_TRUE = 1, ROSE_UNKNOWN = 2, ROSE_NULL_BOOL = 3 };

// Declared type codes (RoseDomain::TypeCode, RoseAttribute::TypeCode).
enum RoseTypeCode : int {
  ROSE_INTEGER = 1,
  ROSE_REAL = 2,
  ROSE_NUMBER = 3,
  ROSE_BOOLEAN = 4,
  ROSE_LOGICAL = 5,
  ROSE_BINARY = 6,
  ROSE_ENUMERATION = 7,
  ROSE_SELECT = 8,
  ROSE_ENTITY = 9,
  ROSE_LIST = 10,
  ROSE_SET = 11,
  ROSE_BAG = 12,
  ROSE_ARRAY = 13,
  ROSE_STRING = 16,
  ROSE_DEFINED = 32
};

// How a value of a type is stored in an 8-byte slot.
enum class RoseKind : uint8_t {
  None,
  Integer,
  Real,
  Boolean,
  Logical,
  String,
  Binary,
  Enum,
  Entity,
  Select,
  Aggregate
};

// ---------------------------------------------------------------------------
// Error reporter: where reader, writer and store problems go.
class RoseErrorReporter {
 public:
  // A plain function and its context keep <functional> out of this header,
  // which every file using IFC classes includes.
  using Handler = void (*)(int level, const std::string& text, void* context);
  // 3: every error with file, line, column and instance; 1: summaries only.
  static void SetDetailLevel(int level);
  static int DetailLevel();
  static void SetHandler(Handler h, void* context = nullptr);  // null: stderr
  // level 1 = error, 2 = warning, 3 = detail
  static void Report(int level, const std::string& text);
  static uint64_t ErrorCount();  // errors reported since start
};

// A problem the reader met in a file: the instance being read (0: none, as in the header or for the
// file as a whole), the attribute being read ("" when none), the severity (1 error, 2 warning,
// 3 detail; details only at detail level 3) and what was wrong. `breaksSchema` marks a reading the
// reader could make although the file breaks its schema there ('*' where an optional attribute is not
// derived): no error for a reader, a violation for a check of the file.
struct RoseProblem {
  uint64_t instanceId = 0;
  std::string attribute;
  int severity = 1;
  std::string text;
  bool breaksSchema = false;
};

// ---------------------------------------------------------------------------
// Instance factories: generated early-bound classes register one per entity
// so that instances created or read are objects of that class.
// The attribute slots follow the object in the same allocation, at a 16-bit
// offset: a class (with the system's added members) stays under 64 KiB.
struct RoseFactory {
  size_t size = 0;                                   // sizeof the class
  RoseObject* (*construct)(void* memory) = nullptr;  // placement-constructs it
  // Its destructor frees nothing of its own or its bases' (only RoseObject's part does work): an
  // instance in a design's arena goes with its design without a call to it.
  bool nothingToFree = false;
};

// ---------------------------------------------------------------------------
// Process tables: instances, selects and aggregates hold their type and their
// design as 16-bit positions here (0: none), which keeps their headers small.
struct RoseTables {
  static constexpr size_t kSize = size_t(1) << 16;
  static RoseDomain* domains[kSize];
  static RoseDesign* designs[kSize];
};

// ---------------------------------------------------------------------------
class RoseDomain {
 public:
  // Any type of the design's schema (entity, defined type, select,
  // enumeration, aggregate, simple); the current design's when null.
  static RoseDomain* Find(RoseDesign* design, std::string_view name);
  static RoseDomain* Find(RoseSchema* schema, std::string_view name);
  static RoseDomain* Find(std::string_view name) { return Find(static_cast<RoseDesign*>(nullptr), name); }

  const char* Name() const { return name_.c_str(); }
  const std::string& UpperName() const { return upper_; }
  const char* MemberName() const { return member_.c_str(); }  // "_" + Name(), as select members are named
  RoseSchema* Schema() const { return schema_; }
  int TypeCode() const { return typeCode_; }
  RoseKind Kind() const { return kind_; }  // storage of its values

  bool IsEntity() const { return typeCode_ == ROSE_ENTITY; }
  bool IsSelect() const { return typeCode_ == ROSE_SELECT; }
  bool IsEnumeration() const { return typeCode_ == ROSE_ENUMERATION; }
  bool IsAggregate() const { return typeCode_ >= ROSE_LIST && typeCode_ <= ROSE_ARRAY; }
  bool IsDefinedType() const { return typeCode_ == ROSE_DEFINED; }
  bool IsSimple() const;
  bool IsAbstract() const { return abstract_; }

  // Entities.
  RoseDomain* Supertype() const { return supertype_; }
  std::vector<RoseDomain*> Supertypes() const;                            // up to the root
  const std::vector<RoseDomain*>& Subtypes() const { return subtypes_; }  // direct
  bool IsSubtypeOf(const RoseDomain* d) const {                           // reflexive
    return d && d->schema_ == schema_ && pre_ >= d->pre_ && pre_ < d->post_;
  }
  const std::vector<RoseAttribute*>& Attributes() const { return attributes_; }
  RoseAttribute* FindAttribute(std::string_view name) const;
  bool IsDerived(size_t attributeIndex) const { return attributeIndex < derived_.size() && derived_[attributeIndex]; }
  struct Inverse {
    std::string name;
    RoseDomain* entity;     // referring entity
    std::string attribute;  // its attribute
    bool aggregate;
  };
  const std::vector<Inverse>& Inverses() const { return inverses_; }

  // Enumerations: 0-based schema order.
  const std::vector<std::string>& Enumerators() const { return enumerators_; }
  int EnumeratorIndex(std::string_view name) const;  // with or without dots
  const char* EnumeratorName(int index) const;

  // Selects.
  const std::vector<RoseDomain*>& SelectMembers() const { return members_; }
  // Path from this select to the member type (name with or without the
  // leading underscore) through nested selects; empty when none.
  std::vector<RoseDomain*> FindSelectPath(std::string_view member) const;

  // Defined types: the declared underlying type; Resolved(): the first
  // type that is not a defined type. Aggregates: the element type.
  RoseDomain* Underlying() const { return underlying_; }
  const RoseDomain* Resolved() const { return resolved_ ? resolved_ : ResolveChain(); }
  RoseDomain* ElementType() const { return IsAggregate() ? underlying_ : nullptr; }
  int64_t LowerBound() const { return lower_; }
  int64_t UpperBound() const { return upper_bound_; }  // -1: unbounded
  bool UniqueElements() const { return unique_; }
  bool OptionalElements() const { return optionalElements_; }
  int Width() const { return width_; }  // STRING(n)/BINARY(n), -1 none
  bool Fixed() const { return fixed_; }

  // Position in RoseTables::domains (0 only when the table was full: the schema then fails to load).
  uint16_t TableIndex() const { return tableIndex_; }
  ~RoseDomain();

  void SetFactory(const RoseFactory& f) { factory_ = f; }
  const RoseFactory& Factory() const { return factory_; }
  const RoseAggregateFactory* AggregateFactory() const { return aggregateFactory_; }  // registered aggregates

 private:
  friend class RoseSchema;
  friend class RoseSchemaBuilder;
  friend class RoseTypeRegistry;
  friend class RoseP21Reader;
  RoseDomain(RoseSchema* schema, std::string name, int typeCode);
  int EntityIndex() const { return entityIndex_; }
  std::string name_, upper_, member_;
  RoseSchema* schema_;
  int typeCode_;
  RoseKind kind_ = RoseKind::None;
  bool abstract_ = false, unique_ = false, optionalElements_ = false, fixed_ = false;
  int width_ = -1;
  int64_t lower_ = 0, upper_bound_ = -1;
  RoseDomain* supertype_ = nullptr;
  std::vector<RoseDomain*> subtypes_;
  std::vector<RoseAttribute*> attributes_;
  std::vector<bool> derived_;
  std::vector<Inverse> inverses_;
  std::vector<std::string> enumerators_;
  std::vector<RoseDomain*> members_;
  RoseDomain* underlying_ = nullptr;
  int pre_ = 0, post_ = 0, entityIndex_ = -1;
  uint16_t tableIndex_ = 0;
  RoseFactory factory_;
  const RoseAggregateFactory* aggregateFactory_ = nullptr;
  const RoseDomain* resolved_ = nullptr;  // Resolved(), set once the schema is built
  const RoseDomain* ResolveChain() const;
};

class RoseAttribute {
 public:
  const char* Name() const { return name_.c_str(); }
  RoseDomain* Owner() const { return owner_; }    // entity declaring it
  RoseDomain* Domain() const { return domain_; }  // declared type
  int TypeCode() const { return domain_->TypeCode(); }
  const RoseDomain* Underlying() const { return domain_->Resolved(); }
  RoseKind Kind() const { return kind_; }
  bool IsOptional() const { return optional_; }
  bool IsDerivedIn(const RoseDomain* entity) const { return entity && entity->IsDerived(index_); }
  uint32_t Index() const { return index_; }  // position in the instance's parameter list

 private:
  friend class RoseSchemaBuilder;
  RoseAttribute(RoseDomain* owner, std::string name, RoseDomain* domain, bool optional, uint32_t index);
  std::string name_;
  RoseDomain* owner_;
  RoseDomain* domain_;
  RoseKind kind_;
  bool optional_;
  uint32_t index_;
};

// A loaded schema: "IFC2X3" (design schema name "Tarquen"), "IFC4", or the
// ISO 10303-21 header schema "HEADER_SECTION_SCHEMA".
class RoseSchema {
 public:
  // Loads on first use from the EXPRESS folder (RoseInterface::SchemaDir).
  // Accepts "Tarquen", "IFC2X3", "IFC4", "HEADER_SECTION_SCHEMA"; null and a
  // report for anything else or when the file cannot be read.
  static RoseSchema* Find(std::string_view name);
  // Builds a schema from an EXPRESS file (for tools and tests); owned by
  // the caller (delete it); null with `error` set.
  static RoseSchema* Load(const std::string& path, std::string& error);

  const std::string& Name() const { return name_; }               // FILE_SCHEMA name
  const std::string& DesignName() const { return designName_; }   // "Tarquen" for IFC2X3
  RoseDomain* FindType(std::string_view name) const;              // case-insensitive
  RoseDomain* FindEntityUpper(std::string_view upperName) const;  // reader's fast path
  const std::vector<RoseDomain*>& Entities() const { return entities_; }
  const std::vector<RoseDomain*>& Domains() const { return domains_; }
  RoseDomain* Builtin(RoseKind k) const;

  RoseSchema() = default;
  ~RoseSchema();
  RoseSchema(const RoseSchema&) = delete;
  RoseSchema& operator=(const RoseSchema&) = delete;

 private:
  friend class RoseSchemaBuilder;
  friend class RoseTypeRegistry;
  std::string name_, designName_;
  std::vector<RoseDomain*> domains_;        // owned
  std::vector<RoseAttribute*> attributes_;  // owned
  std::vector<RoseDomain*> entities_;
  struct Maps;
  Maps* maps_ = nullptr;  // owned
};

// ---------------------------------------------------------------------------
// An entity instance. Generated classes derive from it and add no storage of
// attribute values: they are typed views over the same slots.
class RoseObject {
 public:
  // Null and a report for a domain that is no entity or is abstract. A null
  // design gives a detached instance (owned by the caller until moved).
  static RoseObject* Create(RoseDomain* domain, RoseDesign* design);

  virtual ~RoseObject();

  RoseDomain* Domain() const { return RoseTables::domains[domain_]; }
  RoseDesign* Design() const { return (flags_ & kDetached) ? nullptr : design(); }  // null: detached
  uint64_t EntityId() const { return id_ != kLongId ? id_ : LongId(); }
  bool Modified() const { return (flags_ & kModified) != 0; }
  void MarkModified();
  bool IsUnresolved() const { return (flags_ & kUnresolved) != 0; }
  bool IsTrashed() const { return (flags_ & kTrashed) != 0; }

  RoseAttribute* FindAttribute(std::string_view name) const {
    return domain_ ? Domain()->FindAttribute(name) : nullptr;
  }

  // Late-bound access by attribute (of this object's type) or by name.
  int64_t GetInteger(const RoseAttribute* a) const;
  double GetDouble(const RoseAttribute* a) const;
  const char* GetString(const RoseAttribute* a) const;  // null when unset
  const char* GetBinary(const RoseAttribute* a) const;  // hex text with count digit
  RoseObject* GetObject(const RoseAttribute* a) const;
  int GetEnum(const RoseAttribute* a) const;
  uint8_t GetBoolean(const RoseAttribute* a) const;
  uint8_t GetLogical(const RoseAttribute* a) const { return GetBoolean(a); }
  RoseSelect* GetSelect(const RoseAttribute* a) const;
  RoseAggregate* GetAggregate(const RoseAttribute* a) const;

  int PutInteger(const RoseAttribute* a, int64_t v);
  int PutDouble(const RoseAttribute* a, double v);
  int PutString(const RoseAttribute* a, std::string_view utf8);
  int PutBinary(const RoseAttribute* a, std::string_view hex);
  int PutObject(const RoseAttribute* a, RoseObject* v);
  int PutEnum(const RoseAttribute* a, int index);
  int PutEnum(const RoseAttribute* a, std::string_view name);
  int PutBoolean(const RoseAttribute* a, uint8_t truth);
  int PutLogical(const RoseAttribute* a, uint8_t truth) { return PutBoolean(a, truth); }
  int PutSelect(const RoseAttribute* a, RoseSelect* v);
  int PutAggregate(const RoseAttribute* a, RoseAggregate* v);
  // Parses by the declared type: strings as is, enumerations by name,
  // numbers, truth values "T"/"F"/"U" with or without dots.
  int PutFromText(const RoseAttribute* a, std::string_view text);

  int64_t GetInteger(std::string_view n) const { return GetInteger(FindAttribute(n)); }
  double GetDouble(std::string_view n) const { return GetDouble(FindAttribute(n)); }
  const char* GetString(std::string_view n) const { return GetString(FindAttribute(n)); }
  RoseObject* GetObject(std::string_view n) const { return GetObject(FindAttribute(n)); }
  int GetEnum(std::string_view n) const { return GetEnum(FindAttribute(n)); }
  uint8_t GetBoolean(std::string_view n) const { return GetBoolean(FindAttribute(n)); }
  RoseSelect* GetSelect(std::string_view n) const { return GetSelect(FindAttribute(n)); }
  RoseAggregate* GetAggregate(std::string_view n) const { return GetAggregate(FindAttribute(n)); }
  int PutInteger(std::string_view n, int64_t v) { return PutInteger(FindAttribute(n), v); }
  int PutDouble(std::string_view n, double v) { return PutDouble(FindAttribute(n), v); }
  int PutString(std::string_view n, std::string_view v) { return PutString(FindAttribute(n), v); }
  int PutObject(std::string_view n, RoseObject* v) { return PutObject(FindAttribute(n), v); }
  int PutEnum(std::string_view n, std::string_view v) { return PutEnum(FindAttribute(n), v); }
  int PutEnum(std::string_view n, int v) { return PutEnum(FindAttribute(n), v); }
  int PutBoolean(std::string_view n, uint8_t v) { return PutBoolean(FindAttribute(n), v); }
  int PutSelect(std::string_view n, RoseSelect* v) { return PutSelect(FindAttribute(n), v); }
  int PutAggregate(std::string_view n, RoseAggregate* v) { return PutAggregate(FindAttribute(n), v); }

  bool IsSet(const RoseAttribute* a) const;
  void Unset(const RoseAttribute* a);

  // Instances (of `domain` or a subtype) that refer to this object through
  // the attribute `name` of `domain`, or through any attribute when `domain`
  // has no attribute of that name; design order.
  std::vector<RoseObject*> UsedIn(RoseDomain* domain, std::string_view name) const;
  // Leaves the design's instances; kept in memory until the trash is emptied.
  void MoveToTrash();
  // Moves this object and what it refers to (breadth-first, to `depth`)
  // into `design`; objects already there stop the walk. Returns the count.
  size_t MoveTo(RoseDesign* design, int depth = 100);

  // Raw slots (generated accessors use them by attribute index). They
  // follow the object in the same allocation.
  uint64_t* Slots() { return reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(this) + slotOffset_); }
  const uint64_t* Slots() const {
    return reinterpret_cast<const uint64_t*>(reinterpret_cast<const char*>(this) + slotOffset_);
  }
  uint32_t SlotCount() const;

  // The slots share the instance's allocation (RoseStore::NewObject), which
  // is a design's arena (memory given back with the design) or, for
  // detached instances, the heap: `delete` runs the destructor either way.
  static void operator delete(RoseObject* p, std::destroying_delete_t);

 protected:
  RoseObject() = default;

 private:
  friend class RoseDesign;
  friend class RoseStore;
  friend class RoseP21Reader;
  friend class RoseInterface;
  friend class RoseAggregate;
  // kArena: memory in a design's arena; kPlain: a RoseObject, not a class
  // made by a factory (its destructor does nothing once out of its design);
  // kNothingToFree: of a class whose factory says its destructor frees nothing.
  enum : uint16_t {
    kModified = 1,
    kUnresolved = 2,
    kTrashed = 4,
    kDetached = 8,
    kHeader = 16,
    kArena = 64,
    kPlain = 128,
    kNothingToFree = 512  // 256 is the store's (RoseStore::kInNoAggregate)
  };
  bool Check(const RoseAttribute* a, RoseKind k) const;
  void Touch();
  RoseDesign* design() const { return RoseTables::designs[design_]; }
  void SetDesign(RoseDesign* d);
  // Entity numbers from 2^32 - 1 on are kept in a side table (files rarely have them).
  static constexpr uint32_t kLongId = UINT32_MAX;
  uint64_t LongId() const;
  void SetId(uint64_t id) {
    if (id < kLongId && id_ != kLongId)
      id_ = static_cast<uint32_t>(id);
    else
      SetLongId(id);
  }
  void SetLongId(uint64_t id);
  void DropLongId();

  // 24 bytes with the vtable pointer.
  uint32_t seq_ = 0;  // position in the design's instance list (up to 2^32 per design)
  uint32_t id_ = 0;
  uint16_t domain_ = 0;  // positions in RoseTables
  uint16_t design_ = 0;
  uint16_t flags_ = 0;
  uint16_t slotOffset_ = 0;
};

// A reference that could not be resolved when read.
class RoseUnresolved : public RoseObject {};
// The target of a placeholder (null when it is dangling), or the object itself.
RoseObject* rose_resolve(RoseObject* o);
// The object's type is `d` or a subtype (false for placeholders).
bool rose_isa(const RoseObject* o, const RoseDomain* d);
// Objects of one C++ class cast alike, so a class seen to cast to T is cast
// statically after (a few classes kept per T; others take the dynamic cast).
// Hidden: each library keeps its own classes, so loading binds no symbol per T (a
// shared table would be one unique symbol per T and library, each looked up by name).
template <class T>
[[gnu::visibility("hidden")]] T* rose_cast(RoseObject* o) {
  if (!o || !rose_isa(o, T::Domain())) return nullptr;
  static std::atomic<const std::type_info*> known[8];
  const std::type_info* type = &typeid(*o);
  std::atomic<const std::type_info*>& slot = known[(reinterpret_cast<uintptr_t>(type) >> 3) & 7];
  if (slot.load(std::memory_order_relaxed) == type) return static_cast<T*>(o);
  T* t = dynamic_cast<T*>(o);
  if (t && t == static_cast<T*>(o)) slot.store(type, std::memory_order_relaxed);
  return t;
}

// ---------------------------------------------------------------------------
// A select value: its type, the active member and the value. The member
// name is "_" + the member type's name; nested selects are implied.
class RoseSelect {
 public:
  static RoseSelect* Create(RoseDomain* selectType, RoseDesign* design);
  RoseDomain* Domain() const { return RoseTables::domains[domain_]; }
  RoseDomain* Member() const { return RoseTables::domains[member_]; }  // active member type, or null
  const char* ActiveMember() const;                                    // "_IfcLabel" or null
  int SetMember(std::string_view memberName);
  int SetMember(RoseDomain* memberType);
  RoseKind Kind() const;  // storage of the active member

  int64_t GetInteger() const;
  double GetDouble() const;
  const char* GetString() const;
  RoseObject* GetObject() const;
  int GetEnum() const;
  uint8_t GetBoolean() const;
  RoseAggregate* GetAggregate() const;
  int PutInteger(int64_t v);
  int PutDouble(double v);
  int PutString(std::string_view v);
  int PutObject(RoseObject* v);  // chooses the entity member when none is active
  int PutEnum(int v);
  int PutEnum(std::string_view v);
  int PutBoolean(uint8_t v);
  int PutAggregate(RoseAggregate* v);
  bool IsSet() const;

  uint64_t Raw() const { return value_; }

 private:
  friend class RoseStore;
  friend class RoseP21Reader;
  RoseSelect() = default;
  int Adopt(RoseDomain* memberType);  // a member known to belong to the select
  void SetMemberType(const RoseDomain* m) { member_ = m ? m->TableIndex() : 0; }
  RoseDesign* design() const { return RoseTables::designs[design_]; }
  uint64_t value_ = 0;
  RoseObject* owner_ = nullptr;                    // instance holding it (for the inverse index)
  uint16_t domain_ = 0, member_ = 0, design_ = 0;  // positions in RoseTables
  uint16_t ownerAttr_ = 0;
};

// LIST, SET, BAG or ARRAY of one element type. Zero-based indexes; an
// out-of-range read gives the unset marker, an out-of-range put is refused.
class RoseAggregate {
 public:
  // `type` is an aggregate type, or an attribute's declared type resolving to
  // one. A type registered with RoseTypeRegistry is made by its factory; with
  // a null design such an aggregate is owned by the caller (delete it).
  static RoseAggregate* Create(RoseDomain* type, RoseDesign* design);
  // An aggregate of numbers holding `values` as appends would (integers into reals
  // converted), made in one allocation in the design; null when `type` is no aggregate
  // of those numbers.
  static RoseAggregate* Create(RoseDomain* type, RoseDesign* design, std::span<const double> values);
  static RoseAggregate* Create(RoseDomain* type, RoseDesign* design, std::span<const int64_t> values);
  // An aggregate of instances, or of aggregates, holding `values` as appends would (what an append
  // refuses left out), made in one allocation in the design while every value is taken; null when
  // `type` is no aggregate of that kind.
  static RoseAggregate* Create(RoseDomain* type, RoseDesign* design, std::span<RoseObject* const> values);
  static RoseAggregate* Create(RoseDomain* type, RoseDesign* design, std::span<RoseAggregate* const> values);
  // An aggregate of aggregates of reals (a point list's coordinates), one per `row` values, holding
  // what the rows made by Create from their values and then the holder from those would hold; null
  // when `type` is no aggregate of aggregates or the values are no whole number of rows.
  static RoseAggregate* Create(RoseDomain* type, RoseDesign* design, std::span<const double> values, size_t row);
  virtual ~RoseAggregate();
  RoseDomain* Domain() const { return RoseTables::domains[domain_]; }
  RoseDesign* Design() const { return (bits_ & kOwned) ? nullptr : design(); }  // null: caller-owned
  RoseDomain* ElementType() const { return Domain()->ElementType(); }
  RoseKind ElementKind() const { return kind_; }
  size_t Size() const { return size_; }

  int64_t GetInteger(size_t i) const;
  double GetDouble(size_t i) const;
  const char* GetString(size_t i) const;
  RoseObject* GetObject(size_t i) const;
  int GetEnum(size_t i) const;
  uint8_t GetBoolean(size_t i) const;
  RoseSelect* GetSelect(size_t i) const;
  RoseAggregate* GetAggregate(size_t i) const;

  // Room for `n` elements in one allocation, so that appends up to `n` move nothing (a writer that
  // knows its count). Nothing when there is room already; 0 when the room cannot be had.
  int Reserve(size_t n);
  int AppendInteger(int64_t v);
  int AppendDouble(double v);
  int AppendString(std::string_view v);
  int AppendObject(RoseObject* v);
  int AppendEnum(int v);
  int AppendBoolean(uint8_t v);
  int AppendSelect(RoseSelect* v);
  int AppendAggregate(RoseAggregate* v);
  // Appends when no equal element is present (SET semantics).
  int AddIfAbsent(RoseObject* v);
  int AddIfAbsent(int64_t v);
  int AddIfAbsent(std::string_view v);

  int PutInteger(size_t i, int64_t v);
  int PutDouble(size_t i, double v);
  int PutString(size_t i, std::string_view v);
  int PutObject(size_t i, RoseObject* v);

  int Remove(size_t i);
  int RemoveObject(RoseObject* v);  // every occurrence
  void Clear();
  bool Contains(RoseObject* v) const;

  uint64_t Raw(size_t i) const { return i < size_ ? Data()[i] : 0; }
  const uint64_t* Data() const { return (bits_ & kInline) ? &first_ : data_; }

  static void operator delete(void* p) { ::operator delete(p); }

 protected:
  // For the factories of registered aggregate classes (the store fills the fields).
  RoseAggregate() = default;
  // An empty aggregate of `type` outside any design, owned by its creator
  // (on the stack, or with new/delete). Holds nothing when `type` is no aggregate.
  explicit RoseAggregate(RoseDomain* type);
  RoseAggregate(const RoseAggregate&) = delete;
  RoseAggregate& operator=(const RoseAggregate&) = delete;

 private:
  friend class RoseStore;
  friend class RoseP21Reader;
  // kOwned: outside any design, the storage is its own (heap). kInline: the
  // elements follow the header in its allocation, which holds at least one and
  // at least the room reserved in place, kept above kCapShift (an aggregate of a
  // design, as made or read; an append or a reserve grows it in place while it
  // ends the arena's used memory, else moves it out). Storage elsewhere has a
  // power-of-two capacity, its log kept above kCapShift.
  enum : uint8_t { kOwned = 1, kInline = 2, kCapShift = 3, kMaxInlineRoom = 31 };
  uint64_t* Elems() { return (bits_ & kInline) ? &first_ : data_; }
  uint32_t Capacity() const {
    if (bits_ & kInline) {
      const uint32_t room = bits_ >> kCapShift;
      return size_ > room ? size_ : room ? room : 1;
    }
    return data_ ? uint32_t(1) << (bits_ >> kCapShift) : 0;
  }
  int AppendRaw(uint64_t v);  // a value already in storage form
  int PutRaw(size_t i, uint64_t v);
  bool Grow(size_t least);  // to a capacity of at least `least`
  RoseDesign* design() const { return RoseTables::designs[design_]; }
  // The instance holding it: position + 1 in its design's instance list, 0 none, kOtherOwner in a
  // side table (an instance of another design, a header instance).
  static constexpr uint32_t kOtherOwner = UINT32_MAX;
  RoseObject* Owner() const;
  void SetOwner(RoseObject* owner);
  uint32_t ownerAt_ = 0;
  uint32_t size_ = 0;
  uint16_t domain_ = 0, design_ = 0;  // positions in RoseTables
  uint16_t ownerAttr_ = 0;            // attribute positions stay below 2^16, as slot offsets do
  RoseKind kind_ = RoseKind::None;
  uint8_t bits_ = 0;
  union {  // last: inline elements run on past the object
    uint64_t* data_ = nullptr;
    uint64_t first_;
  };
};

// Aggregate classes of the system's own, added to a schema's dictionary.
struct RoseAggregateFactory {
  size_t size = 0;                                      // sizeof the class
  RoseAggregate* (*construct)(void* memory) = nullptr;  // placement-constructs it
};
class RoseTypeRegistry {
 public:
  // Adds the aggregate type `name` (kind ROSE_SET, ROSE_BAG or ROSE_LIST of
  // the entity `element`) to the schema (design name, e.g. "Tarquen"), made
  // by `factory`. False with a report when the schema, the element or the
  // kind is unknown, or the schema already has a type of that name.
  static bool RegisterAggregate(std::string_view name, std::string_view schema, std::string_view element, int kind,
                                const RoseAggregateFactory& factory);
  // The same with the element's domain, which must belong to that schema.
  static bool RegisterAggregate(std::string_view name, std::string_view schema, const RoseDomain* element, int kind,
                                const RoseAggregateFactory& factory);
};

// ---------------------------------------------------------------------------
class RoseDesign {
 public:
  // Schema "Tarquen", "IFC2X3" (same dictionary) or "IFC4"; null and a
  // report for another. A design not made current is a side design.
  static RoseDesign* Create(std::string_view name, std::string_view schema = "Tarquen", bool makeCurrent = true);
  static RoseDesign* Current();
  void MakeCurrent();
  static RoseDesign* Find(std::string_view name);
  // A design of that name (the path's file name without folder) in memory,
  // else the reader; null when unreadable (reasons reported).
  static RoseDesign* FindOrRead(const std::string& path);
  // The reader alone: always a new design, not made current.
  static RoseDesign* Read(const std::string& path);
  static RoseDesign* ReadMemory(const char* data, size_t size, const std::string& name);

  const std::string& Name() const { return name_; }
  void SetName(std::string_view n) { name_ = n; }
  const std::string& Directory() const { return directory_; }
  void SetDirectory(std::string_view d) { directory_ = d; }
  const std::string& Format() const { return format_; }
  void SetFormat(std::string_view f) { format_ = f; }
  void CopySettingsTo(RoseDesign* other) const;
  std::string SavePath() const;  // directory + "/" + name (".stp" added without extension)

  // Written to a temporary file beside the path and renamed; a replaced file keeps its mode. On
  // failure the old file is unchanged, the reason reported and, when asked, given in `error`.
  bool Save(std::string* error = nullptr);
  bool SaveAs(const std::string& path, std::string* error = nullptr);
  // Writes to a stream-like sink (used by tools and benchmarks).
  bool WriteTo(std::string& out);

  RoseSchema* Schema() const { return schema_; }
  uint64_t InstanceCount() const { return count_; }
  // Instances of exactly that type (not of its subtypes), as a cursor over it would count them,
  // without a copy of their list.
  uint64_t InstanceCount(const RoseDomain* type) const;
  uint64_t ErrorCount() const { return errors_; }
  // What the reader met in the file this design was read from, in the order met (the first 1000;
  // ErrorCount counts every error). Empty for a design made in memory.
  const std::vector<RoseProblem>& Problems() const { return problems_; }
  bool Modified() const { return modified_; }
  void SetModified(bool m) { modified_ = m; }
  RoseObject* FindById(uint64_t id);
  // The number the next new instance gets: one above every number given or read, also of instances
  // trashed since. A design read back continues from `next` when that is higher (a resumed export
  // numbers on as the export that wrote the copy would have).
  uint64_t NextEntityId() const;
  void ContinueEntityIdsFrom(uint64_t next);

  // Header entities, made on first use.
  RoseObject* HeaderDescription();
  RoseObject* HeaderName();
  void SetImplementationLevel(std::string_view level);
  const std::vector<std::string>& SchemaNames() const { return schemaNames_; }

  // All live instances in design order (for tools).
  std::vector<RoseObject*> Instances() const;
  // Complex instances ("#n=(A(..)B(..));") read from the file: IFC has no
  // such types, so they are kept as their text and written back unchanged.
  size_t ComplexCount() const;

  ~RoseDesign();
  RoseDesign(const RoseDesign&) = delete;
  RoseDesign& operator=(const RoseDesign&) = delete;

 private:
  struct Impl;  // the store's (store, reader, writer)
  Impl* impl() const { return impl_; }
  friend class RoseStore;
  friend class RoseInterface;
  friend class RoseCursor;
  friend class RoseObject;
  friend class RoseAggregate;
  friend class RoseP21Reader;
  RoseDesign() = default;
  std::string name_, directory_, format_ = "step";
  RoseSchema* schema_ = nullptr;
  uint64_t count_ = 0, errors_ = 0;
  std::vector<RoseProblem> problems_;
  bool modified_ = false;
  std::vector<std::string> schemaNames_;
  Impl* impl_ = nullptr;  // owned
  uint16_t table_ = 0;    // position in RoseTables::designs
};

inline void RoseObject::SetDesign(RoseDesign* d) { design_ = d ? d->table_ : 0; }

// Instances of a type (subtypes included by default) in design order, from a
// snapshot taken at the first Next after construction or Reset; instances
// trashed meanwhile are skipped.
class RoseCursor {
 public:
  RoseCursor(RoseDesign* design, RoseDomain* domain, bool subtypes = true);
  RoseObject* Next();
  size_t Position() const { return pos_; }
  void Seek(size_t pos) { pos_ = pos; }
  void Reset();
  size_t Size();

 private:
  void Snapshot();
  RoseDesign* design_;
  RoseDomain* domain_;
  bool subtypes_, taken_ = false;
  std::vector<uint64_t> seqs_;
  size_t pos_ = 0;
};

class RoseInterface {
 public:
  static void Initialize();
  static bool IsInitialized();
  // All designs to the trash, trash emptied, a new current design "unnamed".
  static void Reset();
  // A design "unnamed" of the schema without instances becomes current: an
  // existing one is reused, so that resetting after every export keeps one.
  // Null and a report for a schema that cannot hold designs.
  static RoseDesign* ResetCurrent(std::string_view schema = "Tarquen");
  static std::vector<std::string> Designs();
  static void Trash(RoseDesign* d);
  static void EmptyTrash();
  // Folder of the EXPRESS files: set here, else the environment variable
  // STEPKIT_SCHEMA_DIR (or HSA_SCHEMA_DIR), else the build-time default.
  static void SetSchemaDir(const std::string& dir);
  static std::string SchemaDir();
  // Folders searched for the dictionary files of the system's design schema
  // ("Tarquen.rose"). When "Tarquen" is used first after the path was set,
  // the first file found is checked against the dictionary read from the
  // EXPRESS file: a damaged or differing file is reported and the schema
  // refuses to create or read designs; no file on a set path is a warning.
  struct SchemaPath {
    static void Insert(size_t position, const std::string& dir);  // at the end when beyond it
    static std::vector<std::string> Get();
    static void Set(const std::vector<std::string>& dirs);
  };
  // Time stamps written in FILE_NAME; tests fix it.
  static void SetTimeSource(std::string (*f)());  // null: the clock
  static std::string TimeStamp();
};
