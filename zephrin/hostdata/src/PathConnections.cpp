/*
 * Maps a joint code to the end of each of the two joined paths where the joint sits, read from a
 * table indexed from code -1.
 */
#include <hostdata/PathConnections.h>

namespace hostdata {

PathConnection PathConnectionOfJoint(int code) {
  constexpr PathEnd P = PathEnd::kAtPath, S = PathEnd::kAtStart, E = PathEnd::kAtEnd, N = PathEnd::kNotDefined;
  // {related, relating} of the codes -1 .. 17.
  static constexpr PathConnection kJoints[] = {{N, N}, {S, P}, {S, P}, {E, P}, {E, P}, {P, S}, {P, S},
                                               {P, E}, {P, E}, {S, S}, {S, E}, {E, S}, {E, E}, {P, P},
                                               {S, S}, {S, E}, {E, S}, {E, E}, {N, N}};
  static_assert(sizeof(kJoints) / sizeof(kJoints[0]) == kNoJoint + 2);
  // Codes outside -1 to kNoJoint get {P, P}, as code 12 does: code 3 reads index 4, {E, P}, while
  // code 18 or -2 stops here.
  if (code < -1 || code > kNoJoint) return {P, P};
  return kJoints[code + 1];
}

}  // namespace hostdata
