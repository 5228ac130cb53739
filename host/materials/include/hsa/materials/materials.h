#pragma once
// Rendering materials of design files (the `materials` section): each in a palette that comes from
// the design file itself or from a material library, with its base colour and maps.
#include <hsa/core/model.h>

#include <optional>
#include <string>
#include <vector>

// Colour components 0-1.
struct RgbFactor {
  double red = 0, green = 0, blue = 0;
};

class HSA_HOST_API MaterialMap {
 public:
  static constexpr int kPattern = 1;
  MaterialMap(int type, bool enabled, double value) : m_type(type), m_enabled(enabled), m_value(value) {}
  int GetType() const { return m_type; }
  bool IsEnabled() const { return m_enabled; }
  double GetValue() const { return m_value; }

 private:
  int m_type;
  bool m_enabled;
  double m_value;
};

class HSA_HOST_API MaterialSettings {
 public:
  const RgbFactor& GetBaseColor() const { return m_baseColor; }
  const std::vector<MaterialMap>& GetMaps() const { return m_maps; }
  RgbFactor m_baseColor;
  std::vector<MaterialMap> m_maps;
};

class HSA_HOST_API PaletteInfo {
 public:
  const std::wstring& GetName() const { return m_name; }
  // The document the palette comes from: the design file for palettes of the model, the library
  // file otherwise.
  const PlxBaseMoniker* GetSource() const { return m_source ? &*m_source : nullptr; }
  // The material library the palette belongs to; null when it names none.
  const PlxBaseMoniker* GetLibrary() const { return m_library ? &*m_library : nullptr; }
  std::wstring m_name;
  std::optional<PlxBaseMoniker> m_source, m_library;
};

class HSA_HOST_API Material {
 public:
  const std::wstring& GetName() const { return m_name; }
  const PaletteInfo& GetPalette() const { return m_palette; }
  const MaterialSettings& GetSettings() const { return m_settings; }
  std::wstring m_name;
  PaletteInfo m_palette;
  MaterialSettings m_settings;
};

// Copies: a list stays valid after the design changes.
using MaterialList = std::vector<Material>;

class HSA_HOST_API MaterialManager {
 public:
  static MaterialManager& GetManager();
  // Appends the materials of that name (exact) known to the model's design file: those of the
  // model's palettes first, then those of libraries, each in file order; a palette given limits
  // the search to palettes of its name. HSA_ERROR when none is found or an argument is null.
  StatusInt FindMaterialByNameFromAnySource(const PaletteInfo* palette, MaterialList& out, const wchar_t* name,
                                            PlxModelRef* model, bool = false) const;
};
