// What the reader met in a file read for import, told the user: a file read with errors (what
// they touched is left out of the data set) as one error, one read with warnings (texts repaired,
// ...) as one warning, each listing the first problems with their instances.
#pragma once

#include <string>

class RoseDesign;

void ReadProblems_report(const RoseDesign* design, const std::wstring& path);
