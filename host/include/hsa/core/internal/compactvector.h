/*
 * A growable array whose items live in one heap block described by a pointer and two 32-bit
 * counts, size and room. Growth goes through Grown, which doubles the room up to the 32-bit limit.
 * Relocate then move-constructs every item into the new block, destroys the old items and frees
 * the old block. Middle insertions append at the end and rotate the new items into place, and
 * erasures move the tail down and destroy the leftovers. An allocator passed to a constructor is
 * dropped: each allocation and release uses a default-constructed Allocator.
 */
#pragma once
// The item and member container of the host's JSON values.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace hsa::core {

// A vector with a 32-bit size and room: 16 bytes where std::vector takes 24. Every array and object
// of a JSON value is a container allocated apart from the value, and a design holds about ten of
// them per element. Items are moved, never copied, when the room grows; iterators are pointers.
template <class T, class Allocator = std::allocator<T>>
class CompactVector {
 public:
  using value_type = T;
  using allocator_type = Allocator;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  CompactVector() noexcept = default;
  // The allocator argument is ignored, because Allocate and Release each build their own
  // Allocator.
  explicit CompactVector(const Allocator&) noexcept {}
  // Each filling constructor starts from an empty vector, so that the destructor frees what was
  // made before an item's constructor threw.
  explicit CompactVector(size_type n, const Allocator& = Allocator()) : CompactVector() { resize(n); }
  CompactVector(size_type n, const T& value, const Allocator& = Allocator()) : CompactVector() { resize(n, value); }
  // Only iterator types pass this test, so CompactVector<int>(3, 7) picks the (count, value)
  // constructor rather than this one with It = int.
  template <class It, class = std::enable_if_t<std::is_convertible_v<
                          typename std::iterator_traits<It>::iterator_category, std::input_iterator_tag>>>
  CompactVector(It first, It last, const Allocator& = Allocator()) : CompactVector() {
    Append(first, last);
  }
  CompactVector(std::initializer_list<T> init, const Allocator& = Allocator()) : CompactVector() {
    Append(init.begin(), init.end());
  }
  CompactVector(const CompactVector& other) : CompactVector() { Append(other.begin(), other.end()); }
  // The source is left with a null block and zero room, so its destructor frees nothing.
  CompactVector(CompactVector&& other) noexcept
      : m_items(std::exchange(other.m_items, nullptr)),
        m_size(std::exchange(other.m_size, 0)),
        m_room(std::exchange(other.m_room, 0)) {}
  ~CompactVector() {
    std::destroy(begin(), end());
    Release(m_items, m_room);
  }
  // Copy-and-swap: if the copy throws, this vector is unchanged, and the old items die with
  // `copy`.
  CompactVector& operator=(const CompactVector& other) {
    if (this != &other) {
      CompactVector copy(other);
      swap(copy);
    }
    return *this;
  }
  // Moving from itself is harmless: `moved` takes this vector's block, and the swap hands it
  // straight back.
  CompactVector& operator=(CompactVector&& other) noexcept {
    CompactVector moved(std::move(other));
    swap(moved);
    return *this;
  }
  CompactVector& operator=(std::initializer_list<T> init) {
    CompactVector copy(init);
    swap(copy);
    return *this;
  }
  allocator_type get_allocator() const noexcept { return Allocator(); }

  iterator begin() noexcept { return m_items; }
  const_iterator begin() const noexcept { return m_items; }
  const_iterator cbegin() const noexcept { return m_items; }
  iterator end() noexcept { return m_items + m_size; }
  const_iterator end() const noexcept { return m_items + m_size; }
  const_iterator cend() const noexcept { return m_items + m_size; }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator crbegin() const noexcept { return rbegin(); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  const_reverse_iterator crend() const noexcept { return rend(); }

  size_type size() const noexcept { return m_size; }
  size_type capacity() const noexcept { return m_room; }
  // The limit follows from m_size and m_room being 32 bits wide.
  size_type max_size() const noexcept { return std::numeric_limits<uint32_t>::max(); }
  bool empty() const noexcept { return m_size == 0; }
  T* data() noexcept { return m_items; }
  const T* data() const noexcept { return m_items; }

  // There is no bounds check here; at() throws std::out_of_range instead.
  reference operator[](size_type k) noexcept { return m_items[k]; }
  const_reference operator[](size_type k) const noexcept { return m_items[k]; }
  reference at(size_type k) { return m_items[Checked(k)]; }
  const_reference at(size_type k) const { return m_items[Checked(k)]; }
  reference front() noexcept { return m_items[0]; }
  const_reference front() const noexcept { return m_items[0]; }
  reference back() noexcept { return m_items[m_size - 1]; }
  const_reference back() const noexcept { return m_items[m_size - 1]; }

  // Reserves exactly n, not a doubled amount.
  void reserve(size_type n) {
    if (n > m_room) MoveTo(n);
  }
  // With size 0 this frees the block: MoveTo(0) relocates into null with room 0.
  void shrink_to_fit() {
    if (m_room > m_size) MoveTo(m_size);
  }
  // Keeps the block and its room for reuse.
  void clear() noexcept {
    std::destroy(begin(), end());
    m_size = 0;
  }

  void push_back(const T& value) { emplace_back(value); }
  void push_back(T&& value) { emplace_back(std::move(value)); }
  template <class... A>
  reference emplace_back(A&&... a) {
    if (m_size == m_room) return GrowAndEmplace(std::forward<A>(a)...);
    T* item = ::new (static_cast<void*>(m_items + m_size)) T(std::forward<A>(a)...);
    ++m_size;  // once made: a constructor that throws leaves the size as it was
    return *item;
  }
  void pop_back() noexcept { std::destroy_at(m_items + --m_size); }

  // The offset is taken before emplace_back, which may move the block. For example, inserting x at
  // 1 into [a,b,c] gives [a,b,c,x], and the rotate then gives [a,x,b,c].
  template <class... A>
  iterator emplace(const_iterator pos, A&&... a) {
    const auto at = pos - begin();
    emplace_back(std::forward<A>(a)...);
    std::rotate(begin() + at, end() - 1, end());
    return begin() + at;
  }
  iterator insert(const_iterator pos, const T& value) { return emplace(pos, value); }
  iterator insert(const_iterator pos, T&& value) { return emplace(pos, std::move(value)); }
  // The temporary is built first, so value may be an item of this vector.
  iterator insert(const_iterator pos, size_type n, const T& value) { return InsertAll(pos, CompactVector(n, value)); }
  template <class It, class = std::enable_if_t<std::is_convertible_v<
                          typename std::iterator_traits<It>::iterator_category, std::input_iterator_tag>>>
  iterator insert(const_iterator pos, It first, It last) {
    return InsertAll(pos, CompactVector(first, last));
  }
  iterator insert(const_iterator pos, std::initializer_list<T> init) { return InsertAll(pos, CompactVector(init)); }

  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  // For example, erasing [1,3) from [a,b,c,d,e] moves d and e down to index 1, destroys the two
  // stale tail items and sets the size to 3. The returned iterator points at d.
  iterator erase(const_iterator first, const_iterator last) {
    const auto at = first - begin();
    if (first != last) {
      T* kept = std::move(begin() + (last - begin()), end(), begin() + at);
      std::destroy(kept, end());
      m_size = static_cast<uint32_t>(kept - begin());
    }
    return begin() + at;
  }

  // Shrinking keeps the room, while growing doubles it as Grown does.
  void resize(size_type n) {
    if (n < m_size) {
      erase(begin() + n, end());
      return;
    }
    Grow(n);
    // The size counts each item once it is made, so if a later constructor throws, the destructor
    // frees exactly the items that exist.
    for (; m_size < n; ++m_size) ::new (static_cast<void*>(m_items + m_size)) T();
  }
  void resize(size_type n, const T& value) {
    if (n < m_size) {
      erase(begin() + n, end());
      return;
    }
    // Without growth no item moves, so value stays valid and is used directly below.
    if (n > m_room) {
      const T copy(value);  // the value may be one of the items that move
      Grow(n);
      while (m_size < n) emplace_back(copy);
      return;
    }
    while (m_size < n) emplace_back(value);
  }

  // Only the pointers and counts change places; no item is moved or copied.
  void swap(CompactVector& other) noexcept {
    std::swap(m_items, other.m_items);
    std::swap(m_size, other.m_size);
    std::swap(m_room, other.m_room);
  }
  friend void swap(CompactVector& a, CompactVector& b) noexcept { a.swap(b); }

  // The sizes are compared first, so std::equal never reads past the end of b.
  friend bool operator==(const CompactVector& a, const CompactVector& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  // Lexicographic order: a proper prefix orders before the longer vector.
  friend auto operator<=>(const CompactVector& a, const CompactVector& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  using Traits = std::allocator_traits<Allocator>;

  // Out of line, as std::vector's: the common case stays small enough to be inlined.
  template <class... A>
  [[gnu::noinline]] reference GrowAndEmplace(A&&... a) {
    // The new item is made first: its value may be one of the items that move.
    const size_type room = Grown(m_size + 1);
    T* items = Allocate(room);
    try {
      ::new (static_cast<void*>(items + m_size)) T(std::forward<A>(a)...);
    } catch (...) {
      // The old items were never touched, so freeing the new block leaves the vector as it was.
      Release(items, room);
      throw;
    }
    // The new item already sits at index m_size, so the post-increment below both counts it and
    // returns it.
    Relocate(items, room);
    return m_items[m_size++];
  }

  static T* Allocate(size_type n) {
    Allocator alloc;
    return Traits::allocate(alloc, n);
  }
  // Empty vectors hold a null block, and there is nothing to free.
  static void Release(T* items, size_type room) noexcept {
    if (!items) return;
    Allocator alloc;
    Traits::deallocate(alloc, items, room);
  }
  size_type Checked(size_type k) const {
    if (k >= m_size) throw std::out_of_range("item out of range");
    return k;
  }
  // Room for `needed` items: twice the room, as std::vector grows.
  size_type Grown(size_type needed) const {
    if (needed > max_size()) throw std::length_error("too many items");
    // Room 4 needing 5 gives max(5, 8) = 8. Starting from room 0, single appends give rooms 1, 2,
    // 4 and 8. Adding ten items to a room of 4 gives max(14, 8) = 14.
    return std::min(max_size(), std::max(needed, size_type{m_room} * 2));
  }
  // The items moved into `items`, which has `room` (at least the size); the old block freed.
  void Relocate(T* items, size_type room) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<T>, "items move when the room grows");
    std::uninitialized_move(begin(), end(), items);
    std::destroy(begin(), end());
    Release(m_items, m_room);
    m_items = items;
    m_room = static_cast<uint32_t>(room);
  }
  void MoveTo(size_type room) {
    if (room > max_size()) throw std::length_error("too many items");
    // Room 0 allocates nothing, leaving m_items null.
    Relocate(room ? Allocate(room) : nullptr, room);
  }
  // Room for `n` items, grown as emplace_back grows it: items added a few at a time stay linear.
  void Grow(size_type n) {
    if (n > m_room) GrowTo(n);
  }
  // Out of line, as GrowAndEmplace.
  [[gnu::noinline]] void GrowTo(size_type n) { MoveTo(Grown(n)); }
  template <class It>
  void Append(It first, It last) {
    if constexpr (std::is_convertible_v<typename std::iterator_traits<It>::iterator_category,
                                        std::forward_iterator_tag>) {
      const auto n = static_cast<size_type>(std::distance(first, last));
      if (n == 0) return;
      if (!m_items) {  // a copy: its block, of the exact size, made at once
        if (n > max_size()) throw std::length_error("too many items");
        m_items = Allocate(n);
        m_room = static_cast<uint32_t>(n);
      } else {
        // Otherwise the vector grows as repeated emplace_back calls would grow it.
        Grow(m_size + n);
      }
      for (; first != last; ++first, ++m_size) ::new (static_cast<void*>(m_items + m_size)) T(*first);
    } else {
      // Input iterators cannot be counted in advance, so items are added one at a time.
      for (; first != last; ++first) emplace_back(*first);
    }
  }
  // The items arrive as an already-built temporary, so a source range inside this vector stays
  // valid when Grow moves the block. For example, inserting {x,y} at 1 into [a,b,c] appends to
  // give [a,b,c,x,y], and the rotate gives [a,x,y,b,c].
  iterator InsertAll(const_iterator pos, CompactVector&& items) {
    const auto at = pos - begin();
    const auto before = static_cast<difference_type>(m_size);
    Grow(m_size + items.size());
    for (T& item : items) emplace_back(std::move(item));
    std::rotate(begin() + at, begin() + before, end());
    return begin() + at;
  }

  // Null exactly when no block is held, and then m_room is 0.
  T* m_items = nullptr;
  uint32_t m_size = 0;
  uint32_t m_room = 0;
};

}  // namespace hsa::core
