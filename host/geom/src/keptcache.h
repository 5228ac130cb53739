#pragma once
// Private: what the geometry keeps of its computations, by exact key, within a budget of bytes.
// The least recently used entries go first once the budget is passed: an export asks for an
// element's bodies and quantities while it writes that element, so the recent ones are the ones
// asked again, and the kept bytes stay bounded however large the design.
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace hsa::geom {

template <class V>
class KeptCache {
 public:
  explicit KeptCache(size_t budget) : budget_(budget) {}

  // The hash of a key, for a caller that looks a long key up more than once (found, computed,
  // looked up again, kept): it is hashed once.
  static size_t HashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
  // The hash of a key made of a long head whose hash is `head` and a short tail: a caller that
  // keeps the head's hash hashes only the tail. Every caller of a cache asked so asks so.
  static size_t HashOf(size_t head, std::string_view tail) {
    return head ^ (HashOf(tail) + 0x9e3779b97f4a7c15u + (head << 6) + (head >> 2));
  }

  // The value kept under `key`, made the most recently used; null when none is kept.
  V* Find(std::string_view key) { return Find(key, HashOf(key)); }
  V* Find(std::string_view key, size_t hash) {
    auto it = index_.find(Hashed{key, hash});
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->value;
  }

  // The value kept under `key`, left where it is in the order of use; null when none is kept.
  const V* Peek(std::string_view key, size_t hash) const {
    auto it = index_.find(Hashed{key, hash});
    return it == index_.end() ? nullptr : &it->second->value;
  }

  // Keeps `value` under `key` (not kept yet), `bytes` being what the value holds besides the
  // entry itself; the least recently used others go while the kept bytes pass the budget.
  V& Insert(std::string key, V value, size_t bytes) {
    const size_t hash = HashOf(key);
    return Insert(std::move(key), hash, std::move(value), bytes);
  }
  V& Insert(std::string key, size_t hash, V value, size_t bytes) {
    const size_t size = bytes + key.capacity() + kEntryBytes;
    order_.push_front(Entry{std::move(key), hash, std::move(value), size});
    index_.emplace(Hashed{order_.front().key, hash}, order_.begin());
    bytes_ += size;
    Trim(1);
    return order_.front().value;
  }

  // The entry under `key`, when still kept, holds `bytes` more (what its value keeps since); the
  // least recently used others go while the kept bytes pass the budget.
  void Grow(std::string_view key, size_t hash, size_t bytes) {
    auto it = index_.find(Hashed{key, hash});
    if (it == index_.end()) return;
    it->second->bytes += bytes;
    bytes_ += bytes;
    Trim(1);
  }

  void Clear() {
    index_.clear();
    order_.clear();
    bytes_ = 0;
  }
  size_t Size() const { return order_.size(); }
  size_t Bytes() const { return bytes_; }
  size_t Budget() const { return budget_; }
  // A smaller budget lets the least recently used go at once.
  void SetBudget(size_t budget) {
    budget_ = budget;
    Trim(0);
  }

 private:
  struct Entry {
    std::string key;
    size_t hash;  // of the key, not worked out again when the entry goes
    V value;
    size_t bytes;
  };
  struct Hashed {
    std::string_view key;
    size_t hash;
    bool operator==(const Hashed& o) const { return key == o.key; }
  };
  struct Hash {
    size_t operator()(const Hashed& k) const { return k.hash; }
  };
  // The list node, the index node and its bucket, as malloc gives them.
  static constexpr size_t kEntryBytes = sizeof(Entry) + 2 * sizeof(void*) + 64;

  // The least recently used go while the budget is passed, the `keep` most recent always stay.
  void Trim(size_t keep) {
    while (bytes_ > budget_ && order_.size() > keep) {
      bytes_ -= order_.back().bytes;
      index_.erase(Hashed{order_.back().key, order_.back().hash});
      order_.pop_back();
    }
  }

  std::list<Entry> order_;  // the most recently used first
  std::unordered_map<Hashed, typename std::list<Entry>::iterator, Hash> index_;
  size_t bytes_ = 0;
  size_t budget_;
};

}  // namespace hsa::geom
