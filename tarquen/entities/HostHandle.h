// A host list held by the behaviour that made it: freed with its free function
// (`void free(T**)`) on every way out, unless handed on with Release.
#pragma once

#include <hsa/geom/brep.h>

template <class F>
struct HostHandleFreedBy;
template <class T, class R>
struct HostHandleFreedBy<R (*)(T**)> {
  using type = T;
};

template <auto Free>
class HostHandle {
 public:
  using T = typename HostHandleFreedBy<decltype(Free)>::type;
  HostHandle() = default;
  explicit HostHandle(T* handle) : m_handle(handle) {}
  HostHandle(const HostHandle&) = delete;
  HostHandle& operator=(const HostHandle&) = delete;
  ~HostHandle() { Reset(); }

  // For a call that answers a new handle: frees the one held first.
  T** Out() {
    Reset();
    return &m_handle;
  }
  // For a call that takes the handle over and clears it.
  T** Address() { return &m_handle; }
  operator T*() const { return m_handle; }
  T* Release() {
    T* handle = m_handle;
    m_handle = nullptr;
    return handle;
  }
  void Reset() {
    if (m_handle) Free(&m_handle);
    m_handle = nullptr;
  }

 private:
  T* m_handle = nullptr;
};

// Appends *list to *out, which takes it over (or becomes it when empty).
inline void BrepList_appendTo(vnbreplist** out, vnbreplist** list) {
  if (!*list) return;
  if (!*out) {
    *out = *list;
    *list = nullptr;
    return;
  }
  hsaVNBrepList_append(*out, list);
}
inline void PolyList_appendTo(vnpolylist** out, vnpolylist** list) {
  if (!*list) return;
  if (!*out) {
    *out = *list;
    *list = nullptr;
    return;
  }
  hsaVNPolyList_append(*out, list);
}
