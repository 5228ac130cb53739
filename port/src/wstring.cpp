/*
 * Trims, in place, leading and then trailing characters that pw::IsSpace accepts, and returns the
 * same WString so calls can be chained.
 */
#include "hsa/port/wstring.h"

#include "hsa/port/ctype.h"

namespace Corvane {

WString& WString::Trim() {
  std::size_t b = 0;
  std::size_t e = size();
  while (b < e && pw::IsSpace((*this)[b])) ++b;
  while (e > b && pw::IsSpace((*this)[e - 1])) --e;
  assign(substr(b, e - b));
  return *this;
}

}  // namespace Corvane
