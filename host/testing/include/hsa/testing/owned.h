#pragma once
// A host handle owned by a test: freed with its free function (`void free(T**)`) when the scope
// ends, so that a failed assertion leaks nothing.
//   hsa::testing::Owned<hsaVNFormRecipeList_free> list;
//   ASSERT_EQ(hsaVNFormRecipeList_constructFromElmdscr(list.Out(), element), HSA_SUCCESS);
#include <utility>

namespace hsa::testing {

template <class F>
struct FreedBy;
template <class T, class R>
struct FreedBy<R (*)(T**)> {
  using type = T;
};

template <auto Free>
class Owned {
 public:
  using T = typename FreedBy<decltype(Free)>::type;
  Owned() = default;
  explicit Owned(T* handle) : handle_(handle) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { Reset(); }

  // For a call that answers a new handle: frees the one held first.
  T** Out() {
    Reset();
    return &handle_;
  }
  // For a call that takes the handle over (and clears it), or frees it itself.
  T** Address() { return &handle_; }
  T* get() const { return handle_; }
  operator T*() const { return handle_; }
  T* operator->() const { return handle_; }
  void Reset() {
    if (handle_) Free(&handle_);
    handle_ = nullptr;
  }

 private:
  T* handle_ = nullptr;
};

}  // namespace hsa::testing
