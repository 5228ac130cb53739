// Room a function keeps per thread for its next call.
#pragma once

namespace pw {

// The calling thread's T, reached once per call: a thread-local variable of a shared library is
// otherwise looked up again at each use, after every call out too. T is a type of the caller's own
// (in an unnamed namespace), since each type has one T per thread in the whole process.
template <class T>
[[gnu::noinline]] T& ThreadScratch() {
  thread_local T scratch;
  return scratch;
}

}  // namespace pw
