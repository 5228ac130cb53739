// Whether anything can observe the base-quantity rows an element's quantity monitor writes: when
// nothing can, the element is not measured for them and they are not written. Decided from the
// settings once per model (the view filter, the mapping tables, the script, the overrides, the
// system paths, the material-property path and the engine's own paths), and per catalog type for
// its classification locations. Nothing is read or shown that the export would not read anyway.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <tarquen/EntityTypes.h>

struct VNTarquenModel;

class BaseQuantityReaders {
 public:
  explicit BaseQuantityReaders(VNTarquenModel* model) : m_model(model) {}

  // False only when no reader can see a base-quantity row of an element with these property rows
  // (null: a list of its own, without catalog type). True for rows with a catalog type while the
  // mapping tables are not read yet.
  bool RowsObservable(ListModel* rows);

  // A read of a row by set and name (either may be empty) that can find a base-quantity row.
  static bool ReadsBaseQuantity(const wchar_t* propertySet, const wchar_t* name);
  // The same for a data-group path, split as the readers split it.
  static bool PathReadsBaseQuantity(const wchar_t* path);
  // Whether a script or expression text can read a base-quantity row.
  static bool TextReadsBaseQuantity(const wchar_t* text);

  // Tests export with the skip allowed and forced off and compare.
  static void AllowSkip(bool allowed);

 private:
  bool SettingsRead();
  bool MappingsRead();
  bool CatalogTypeRead(const wchar_t* catalogType);

  VNTarquenModel* m_model;
  std::optional<bool> m_settingsRead;
  std::optional<bool> m_mappingsRead;
  std::map<std::wstring, bool, std::less<>> m_catalogTypesRead;
};
