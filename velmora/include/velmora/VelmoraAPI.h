#pragma once
// The two entry points of the IFC4 library, called by the host plug-in with the
// options of one export defined as host configuration variables.

struct ListModel;
struct Transform;

// Rows of author, organisation and file-header fields: field name in cell 2,
// value in cell 3.
using HeaderInfoListModel = ListModel;

#if defined(__GNUC__)
#define VELMORA_API __attribute__((visibility("default")))
#else
#define VELMORA_API
#endif

extern "C" {

// Exports the active model and its references to the IFC4 file `outputFile`.
// The flags only choose the "-s " switch of the optimiser key-in. 0 when the
// file was written, 32768 when not (the old file, if any, is unchanged).
VELMORA_API int VelmoraAPI_Export(const wchar_t* outputFile, double tolerance, double maxFacetLength,
                                  HeaderInfoListModel* header, bool flag1, bool flag2);

// Writes a copy of the IFC file `input` to `output` with its top-level
// placements multiplied by `transform`.
VELMORA_API void VelmoraAPI_TransfromIFCFile(const wchar_t* input, const wchar_t* output, const Transform& transform);
}
