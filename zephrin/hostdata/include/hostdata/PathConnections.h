// Where two walls meet, as both engines write it from the host's joint code of their compound forms.
#pragma once

namespace hostdata {

// The host's joint codes run from -1 (forms it cannot qualify) to 17 (no joint).
inline constexpr int kNoJoint = 17;

// Where on its path a wall meets the other, in the order of the connection types of both schemas,
// so that each engine casts it to its own enumeration.
enum class PathEnd : int { kAtPath = 0, kAtStart = 1, kAtEnd = 2, kNotDefined = 3 };

struct PathConnection {
  PathEnd related = PathEnd::kNotDefined;
  PathEnd relating = PathEnd::kNotDefined;
};

// -1 and 17: neither end defined; 0-3 the related wall's start or end on the relating one's path,
// 4-7 the other way round; 8-11 and, for butt corners, 13-16 two ends (start-start, start-end,
// end-start, end-end); 12 and any code the host does not list: a crossing (along both paths).
PathConnection PathConnectionOfJoint(int code);

}  // namespace hostdata
