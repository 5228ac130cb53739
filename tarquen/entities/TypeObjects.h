// Type objects: the predefined-type tables of the distribution classes and the
// process-wide switch of the type objects' catalog rows.
#pragma once

#include <span>

#include <tarquen/EntityTypes.h>

struct PredefinedTypeTable {
  const wchar_t* classWord;  // the category word that names the table
  const char* typeClass;     // the type class made
  const char* enumeration;   // its predefined-type enumeration
  // Texts in order, matched without case; each names its enumerator. The last
  // entry is the default; when emptyDefault holds its text is empty and it
  // names NOTDEFINED.
  std::span<const char* const> entries;
  bool emptyDefault;
};

// IFC_DISABLE_TYPE_PSETS (undefined: 0): bit 0, type objects get no catalog
// rows; bit 1 is the door and window styles'.
int TypeObjectSwitch();
inline constexpr int TYPE_OBJECT_NO_CATALOG_ROWS = 1;
inline constexpr int TYPE_OBJECT_NO_STYLE_ROWS = 2;
