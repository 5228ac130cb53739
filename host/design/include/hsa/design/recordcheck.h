#pragma once
// Small toolkit for the modules that check their own design-file records: a checker throws a
// RecordError with the path inside the record; RunRecordCheck turns it into the loader's answer.
#include <cmath>
#include <string>
#include <utility>

#include <hsa/core/internal/state.h>
#include <hsa/design/locate.h>

namespace hsa::core {

struct RecordError {
  JsonPath where;
  std::string message;
};

inline JsonPath Sub(JsonPath p, JsonPathStep s) {
  p.push_back(std::move(s));
  return p;
}

// A finite number, answered.
inline double CheckNumber(const ojson& j, const JsonPath& p) {
  if (!j.is_number() || !std::isfinite(j.get<double>())) throw RecordError{p, "must be a number"};
  return j.get<double>();
}

// Exactly n finite numbers; `shape` names them in the message ("[x, y, z]").
inline void CheckNumbers(const ojson& v, const JsonPath& p, size_t n, const char* shape) {
  if (!v.is_array() || v.size() != n) throw RecordError{p, std::string("must be ") + shape};
  for (size_t i = 0; i < n; ++i) CheckNumber(v[i], Sub(p, i));
}

template <class F>
bool RunRecordCheck(F&& check, JsonPath& where, std::string& message) {
  try {
    check();
    return true;
  } catch (const RecordError& e) {
    where = e.where;
    message = e.message;
    return false;
  }
}

}  // namespace hsa::core
