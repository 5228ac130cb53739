#pragma once
// Class and property mapping of host elements to IFC, per scheme.

namespace Corvane::IFC {

class CMapping {
public:
    // The scheme a mapping table, setting file or definition belongs to.
    enum Scheme : int {
        SchemeNone = -1,  // no scheme: only plain setting-file names are tried
        SchemeIfc2x3 = 0,
        SchemeIfc4 = 1,
        SchemeImport = 2,
    };
};

}  // namespace Corvane::IFC
