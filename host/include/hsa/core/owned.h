#pragma once
// A host handle owned by a scope: freed with its free function (`void free(T**)`) on every way
// out, unless handed on with Release.
//   hsa::Owned<hsaVNFormRecipeList_free> list;
//   if (hsaVNFormRecipeList_constructFromElmdscr(list.Out(), element) != HSA_SUCCESS) return;

namespace hsa {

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
  T* Release() {
    T* handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  void Reset() {
    if (handle_) Free(&handle_);
    handle_ = nullptr;
  }

 private:
  T* handle_ = nullptr;
};

}  // namespace hsa
