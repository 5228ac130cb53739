// Wholes without a shape of their own (a stair, a roof of slabs, an element assembly): the import
// makes their parts, and gathers the elements made of each whole's parts into a named group of
// the whole's name in its storey's model, so that an export writes the whole as a group of them.
// A group holds elements, never another group: a whole that is a part of another is a group of
// its own, not in that whole's group, and the log says so.
#pragma once

#include <string>
#include <vector>

#include <hsa/framework/types.h>

class PlxModelRef;
struct VNIfcImportSettings;

struct VNIfcImportWhole {
  PlxModelRef* model = nullptr;       // its storey's
  std::wstring name, className;       // the group's name and description
  std::vector<std::wstring> partIds;  // the GlobalIds of its parts
  int entity = 0;                     // its instance in the file, and GlobalId, for the log
  std::wstring globalId;
  std::vector<int> openings;  // the instances of the openings that void it
};
struct VNIfcImportWholes {
  std::vector<VNIfcImportWhole> wholes;
};

// Notes the current product, a whole that is not made, when the run gathers wholes; false when it
// does not.
bool VNIfcImporter_noteWhole(VNIfcImportSettings* settings, void** iterator, vnwstringlist* storey,
                             vnwstringlist* building, const vnwstringlist* className);

// Makes the named group of each whole noted, of the elements made of its parts in its model;
// elements are found by the GlobalId they carry. Names each whole: its group made (message 122,
// and, for a part of another whole, that whole, whose group does not hold it), or none made for
// want of a part imported by itself (message 126). A group that cannot be made is a warning.
void VNIfcImporter_groupWholes(const VNIfcImportWholes& wholes);
