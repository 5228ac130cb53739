#pragma once
// The host's JSON values: element payloads, records and the design file's sections.
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <hsa/core/internal/compactvector.h>

namespace hsa::core {

// A design's values are hundreds of thousands of blocks of 24 to a few hundred bytes (each object,
// array and text, and their member and item vectors); malloc's header and rounding added a quarter
// to each. Blocks up to kLargestSmallBlock bytes come from free lists by size, in steps of 8 bytes,
// carved from larger slabs; a freed block goes back to its list. Larger ones use operator new.
inline constexpr size_t kLargestSmallBlock = 512;
#if defined(__SANITIZE_ADDRESS__)
void* AllocateSmallBlock(size_t bytes);
void FreeSmallBlock(void* block, size_t bytes) noexcept;
#else
// The lists are read inline: a block is taken or given back for every value made or freed, and a
// call costs as much as the taking itself (the size is mostly known where it is inlined).
struct FreeSmallBlockLink {
  FreeSmallBlockLink* next;
};
struct SmallBlockLists {
  static constexpr size_t kStep = 8;
  FreeSmallBlockLink* free[kLargestSmallBlock / kStep + 1] = {};  // by size in steps
  char* next = nullptr;                                           // the unused rest of the slab
  char* end = nullptr;
  static constexpr size_t Step(size_t bytes) { return bytes == 0 ? 1 : (bytes + kStep - 1) / kStep; }
};
// One set per thread, so that no lock is taken; a block freed by another thread joins that
// thread's lists. Slabs are never given back: their blocks serve the next values of their size.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local SmallBlockLists t_smallBlocks;
void* AllocateSmallBlockFromSlab(size_t size);  // from a new slab: this one is used up

inline void* AllocateSmallBlock(size_t bytes) {
  if (bytes > kLargestSmallBlock) return ::operator new(bytes);
  const size_t step = SmallBlockLists::Step(bytes);
  SmallBlockLists& b = t_smallBlocks;
  if (FreeSmallBlockLink* block = b.free[step]) {
    b.free[step] = block->next;
    return block;
  }
  const size_t size = step * SmallBlockLists::kStep;
  if (static_cast<size_t>(b.end - b.next) < size) return AllocateSmallBlockFromSlab(size);
  void* block = b.next;
  b.next += size;
  return block;
}

inline void FreeSmallBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes > kLargestSmallBlock) {
    ::operator delete(block);
    return;
  }
  const size_t step = SmallBlockLists::Step(bytes);
  auto* link = static_cast<FreeSmallBlockLink*>(block);
  SmallBlockLists& b = t_smallBlocks;
  link->next = b.free[step];
  b.free[step] = link;
}
#endif

template <class T>
struct SmallBlockAllocator {
  using value_type = T;
  SmallBlockAllocator() = default;
  template <class U>
  SmallBlockAllocator(const SmallBlockAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(size_t n) {
    static_assert(alignof(T) <= 8, "small blocks are aligned to 8 bytes");
    return static_cast<T*>(AllocateSmallBlock(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { FreeSmallBlock(p, n * sizeof(T)); }
  friend bool operator==(const SmallBlockAllocator&, const SmallBlockAllocator&) { return true; }
};

// A member name as every object holds it: one copy per process of each distinct name (a design
// repeats a few dozen names hundreds of thousands of times); the copy lives as long as the process.
const std::string& MemberName(std::string_view name);

// A name MemberName gave, taken as it is.
struct SharedName {
  const std::string& name;
};

// An object's member: its shared name and its value (24 bytes, where a name of its own took 48).
template <class T>
struct ObjectMember {
  const std::string& first;
  T second;

  template <class V>
  ObjectMember(std::string_view name, V&& value) : first(MemberName(name)), second(std::forward<V>(value)) {}
  template <class V>
  ObjectMember(SharedName name, V&& value) : first(name.name), second(std::forward<V>(value)) {}
  ObjectMember(const ObjectMember&) = default;
  ObjectMember(ObjectMember&& other) noexcept : first(other.first), second(std::move(other.second)) {}
  // The name is a reference: assignment makes the member again in place (members of an object are
  // moved up when one before them is erased).
  ObjectMember& operator=(const ObjectMember& other) {
    if (this != &other) *this = ObjectMember(other);
    return *this;
  }
  ObjectMember& operator=(ObjectMember&& other) noexcept {
    if (this != &other) {
      this->~ObjectMember();
      new (this) ObjectMember(std::move(other));
    }
    return *this;
  }
  ~ObjectMember() = default;

  friend bool operator==(const ObjectMember& a, const ObjectMember& b) {
    return a.first == b.first && a.second == b.second;
  }
  friend std::partial_ordering operator<=>(const ObjectMember& a, const ObjectMember& b) {
    if (const auto byName = a.first <=> b.first; byName != 0) return byName;
    return a.second <=> b.second;
  }
};

// An object's members in the order they were added, found by name; the interface the JSON
// library asks of an object type.
template <class Key, class T, class IgnoredLess, class Allocator>
struct ObjectMembers
    : CompactVector<ObjectMember<T>,
                    typename std::allocator_traits<Allocator>::template rebind_alloc<ObjectMember<T>>> {
  static_assert(std::is_same_v<Key, std::string>, "member names are texts");
  using key_type = Key;
  using mapped_type = T;
  using Container =
      CompactVector<ObjectMember<T>, typename std::allocator_traits<Allocator>::template rebind_alloc<ObjectMember<T>>>;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using size_type = typename Container::size_type;
  using value_type = typename Container::value_type;
  using key_compare = std::equal_to<>;
  template <class KeyType>
  using IfKey =
      nlohmann::detail::enable_if_t<nlohmann::detail::is_usable_as_key_type<key_compare, key_type, KeyType>::value,
                                    int>;

  ObjectMembers() noexcept = default;
  explicit ObjectMembers(const Allocator&) noexcept {}
  template <class It>
  ObjectMembers(It first, It last, const Allocator& = Allocator()) {
    for (; first != last; ++first) Container::emplace_back(first->first, first->second);
  }
  ObjectMembers(std::initializer_list<value_type> init, const Allocator& = Allocator()) : Container(init) {}

  template <class KeyType>
  std::pair<iterator, bool> emplace(KeyType&& key, T&& value) {
    if (auto it = find(key); it != this->end()) return {it, false};
    Container::emplace_back(std::string_view(key), std::move(value));
    return {std::prev(this->end()), true};
  }
  T& operator[](const key_type& key) { return emplace(key, T{}).first->second; }
  template <class KeyType, IfKey<KeyType> = 0>
  T& operator[](KeyType&& key) {
    return emplace(std::forward<KeyType>(key), T{}).first->second;
  }
  const T& operator[](const key_type& key) const { return at(key); }
  template <class KeyType, IfKey<KeyType> = 0>
  const T& operator[](KeyType&& key) const {
    return at(std::forward<KeyType>(key));
  }
  T& at(const key_type& key) { return Found(find(key))->second; }
  template <class KeyType, IfKey<KeyType> = 0>
  T& at(KeyType&& key) {
    return Found(find(key))->second;
  }
  const T& at(const key_type& key) const { return Found(find(key))->second; }
  template <class KeyType, IfKey<KeyType> = 0>
  const T& at(KeyType&& key) const {
    return Found(find(key))->second;
  }
  size_type erase(const key_type& key) { return EraseFound(find(key)); }
  template <class KeyType, IfKey<KeyType> = 0>
  size_type erase(KeyType&& key) {
    return EraseFound(find(key));
  }
  iterator erase(iterator pos) { return Container::erase(pos); }
  iterator erase(iterator first, iterator last) { return Container::erase(first, last); }
  size_type count(const key_type& key) const { return find(key) == this->end() ? 0 : 1; }
  template <class KeyType, IfKey<KeyType> = 0>
  size_type count(KeyType&& key) const {
    return find(key) == this->end() ? 0 : 1;
  }
  iterator find(const key_type& key) { return FindIn(*this, key); }
  template <class KeyType, IfKey<KeyType> = 0>
  iterator find(KeyType&& key) {
    return FindIn(*this, key);
  }
  const_iterator find(const key_type& key) const { return FindIn(*this, key); }
  template <class KeyType, IfKey<KeyType> = 0>
  const_iterator find(KeyType&& key) const {
    return FindIn(*this, key);
  }
  std::pair<iterator, bool> insert(value_type&& value) { return emplace(value.first, std::move(value.second)); }
  std::pair<iterator, bool> insert(const value_type& value) { return emplace(value.first, T(value.second)); }
  template <class InputIt, class = std::enable_if_t<std::is_convertible_v<
                               typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
  void insert(InputIt first, InputIt last) {
    for (; first != last; ++first) insert(*first);
  }

 private:
  template <class Self, class KeyType>
  static auto FindIn(Self& self, const KeyType& key) {
    // The key's length is taken once; most members are then passed over by their length alone.
    const std::string_view k(key);
    auto it = self.begin();
    for (const auto end = self.end(); it != end; ++it)
      if (std::string_view(it->first) == k) break;
    return it;
  }
  template <class It>
  It Found(It it) const {
    if (it == this->end()) throw std::out_of_range("key not found");
    return it;
  }
  size_type EraseFound(iterator it) {
    if (it == this->end()) return 0;
    Container::erase(it);
    return 1;
  }
};

using ojson = nlohmann::basic_json<ObjectMembers, CompactVector, std::string, bool, std::int64_t, std::uint64_t, double,
                                   SmallBlockAllocator>;

// The value of a number as get<double>() gives it, read in place (the library's conversion is a
// call); `j` must be a number.
inline double NumberValue(const ojson& j) {
  if (const double* d = j.get_ptr<const double*>()) return *d;
  if (const auto* u = j.get_ptr<const ojson::number_unsigned_t*>()) return static_cast<double>(*u);
  return static_cast<double>(*j.get_ptr<const ojson::number_integer_t*>());
}
// NumberValue of a value not known to be a number, its kind asked once: false for anything else.
inline bool TryNumberValue(const ojson& j, double& out) {
  switch (j.type()) {
    case ojson::value_t::number_float:
      out = *j.get_ptr<const ojson::number_float_t*>();
      return true;
    case ojson::value_t::number_unsigned:
      out = static_cast<double>(*j.get_ptr<const ojson::number_unsigned_t*>());
      return true;
    case ojson::value_t::number_integer:
      out = static_cast<double>(*j.get_ptr<const ojson::number_integer_t*>());
      return true;
    default:
      return false;
  }
}

// Whether `j` is a finite number, its kind asked once: an integer is finite without a conversion.
inline bool IsFiniteNumber(const ojson& j) {
  switch (j.type()) {
    case ojson::value_t::number_unsigned:
    case ojson::value_t::number_integer:
      return true;
    case ojson::value_t::number_float:
      return std::isfinite(*j.get_ptr<const ojson::number_float_t*>());
    default:
      return false;
  }
}

// Whether `items` (an array's, or null) are a point: exactly three finite numbers.
inline bool IsFinitePoint(const ojson::array_t* items) {
  return items && items->size() == 3 && IsFiniteNumber((*items)[0]) && IsFiniteNumber((*items)[1]) &&
         IsFiniteNumber((*items)[2]);
}

// Empties a value's arrays and objects from the innermost out, `depth` levels down. The library
// frees an array or object that still holds items through a heap-allocated stack of its own, grown
// as it goes; one emptied first is freed at once.
inline void ReleaseItems(ojson& value, int depth) {
  if (depth == 0) return;
  if (auto* items = value.get_ptr<ojson::array_t*>()) {
    for (ojson& item : *items) ReleaseItems(item, depth - 1);
    items->clear();
  } else if (auto* members = value.get_ptr<ojson::object_t*>()) {
    for (auto& member : *members) ReleaseItems(member.second, depth - 1);
    members->clear();
  }
}

// A shared value, emptied as above when its last holder lets it go (deeper levels, rare, are left
// to the library, which frees any depth without recursion).
struct SharedValue {
  explicit SharedValue(ojson v) : value(std::move(v)) {}
  SharedValue(const SharedValue&) = delete;
  SharedValue& operator=(const SharedValue&) = delete;
  ~SharedValue() { ReleaseItems(value, 32); }
  ojson value;
};

// A value shared by copies of what holds it, with its count in one small block.
inline std::shared_ptr<ojson> SharedJson(ojson value) {
  auto holder = std::allocate_shared<SharedValue>(SmallBlockAllocator<SharedValue>(), std::move(value));
  ojson* held = &holder->value;
  return std::shared_ptr<ojson>(std::move(holder), held);
}

}  // namespace hsa::core
