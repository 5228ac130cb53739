#pragma once
// The process-wide mapping tables: per scheme, one location per search folder
// (its overrides file) and the base location of the last folder, each holding
// TYPE entries with their ITEM entries, property sets and property mappings.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <hsa/port/cstring.h>
#include <hsa/port/crt.h>
#include <zephrin/MappedPropertySets.h>
#include <zephrin/Mapping.h>
#include <zephrin/UserMessage.h>

class CStdioFile;

namespace Corvane::IFC {

class CScriptParser;

// Ordered and compared without regard to case; a caller's text is looked up without a copy.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(const std::wstring& a, const std::wstring& b) const { return _wcsicmp(a.c_str(), b.c_str()) < 0; }
  bool operator()(const wchar_t* a, const std::wstring& b) const { return _wcsicmp(a, b.c_str()) < 0; }
  bool operator()(const std::wstring& a, const wchar_t* b) const { return _wcsicmp(a.c_str(), b) < 0; }
};

class CMapTables {
 public:
  // Text marking an explicitly unmapped TYPE, ITEM or property.
  static constexpr const wchar_t* LOCK_NOT_MAPPED = L"Ifc_Lock_NotMapped";
  // Overrides locations the level's 4 bits can number; 15 is the base table.
  static constexpr int MAX_OVERRIDE_LOCATIONS = 14;

  struct CPropertySetEntry {
    // Property names compared with regard to case.
    std::map<std::wstring, CMappingList> rows;
    CString domain;
  };
  using PropertySets = std::map<std::wstring, CPropertySetEntry, NoCaseLess>;

  struct CEntry {
    CString classText;
    PropertySets sets;
    bool setsChanged = false;
    bool classChanged = false;

    bool IsEmpty() const { return classText.IsEmpty() && sets.empty(); }
  };
  struct CItemEntry {
    std::wstring name;  // a trailing "*" makes it a prefix pattern
    CEntry entry;
  };
  using Items = std::list<CItemEntry>;
  struct CTypeEntry {
    CEntry entry;
    Items items;
  };
  using Types = std::map<std::wstring, CTypeEntry, NoCaseLess>;

  struct CLocation {
    Types types;
    bool writable = false;
    std::uint8_t index = 0;
    CString folder;
    CMapping::Scheme scheme = CMapping::SchemeIfc2x3;
  };

  struct CSchemeTable {
    CMapping::Scheme scheme = CMapping::SchemeIfc2x3;
    std::vector<std::unique_ptr<CLocation>> locations;  // search order; empty: not built
  };

  struct CLocationContext {
    CLocation* location = nullptr;
    IUserMessage* message = nullptr;
    // Mapping files being read (INCLUDE chain), to stop a chain that leads back.
    std::vector<std::wstring> reading;
    // Files named by INCLUDE, CLASS_TABLE and PROPERTY_TABLE read so far: the
    // work of one read is bounded, even where includes multiply without a cycle.
    int filesNamed = 0;
    bool boundReported = false;
    // False: statements that name files are skipped (a text read back in memory).
    bool readNamedFiles = true;
  };

  struct CTableFileReader {
    CString path;
    int line = 0;
    bool classTable = false;
    CLocation* location = nullptr;
  };

  // Passes texts to the message service as message 138.
  class CMessageShower : public IUserMessage {
   public:
    void Show(Corvane::PlxPlatform::OutputMessagePriority priority, const wchar_t* text,
              const wchar_t* details) override;
  };
  static IUserMessage& DefaultShower();

  static CMapTables& Instance();
  // The table at min(scheme, 2), made empty on first request.
  CSchemeTable& GetTable(CMapping::Scheme scheme);
  // The table with its locations built (read-only) when they are not yet.
  CSchemeTable& GetBuiltTable(CMapping::Scheme scheme);
  void DropAll();
  // Counts the changes of any table (built, loaded, merged, edited, cleared, dropped): what is
  // worked out from the tables holds while the count stays the same.
  static std::uint64_t Revision();
  static void Changed();

  static void BuildLocations(CSchemeTable& table, bool editing, IUserMessage* message);
  static void LoadLocation(CLocationContext& context, bool editing);
  static void ClearLocations(CSchemeTable& table);

  static Items::iterator FindItem(Items& items, const wchar_t* name);
  static CMappingLevel FindEntry(CLocation& location, const wchar_t* type, const wchar_t* item, CEntry*& entry);
  static CMappingLevel FindOrCreateEntry(CLocation& location, const wchar_t* type, const wchar_t* item, CEntry*& entry,
                                         IUserMessage* message, const wchar_t** typeKey, const wchar_t** itemKey);

  // The mapping-file reader and writer.
  static void ParseMappingText(CLocationContext& context, CScriptParser& parser);
  static void WriteMappingTable(CLocationContext& context, CStdioFile& file);
  // The mapping text of a location, as WriteMappingTable writes it.
  static std::wstring MappingText(CLocation& location);
  // The texts of an edit (null when not given), checked before anything is
  // changed: empty when a saved file reads each back as it stands, else which
  // text would not ("TYPE name "..."").
  static std::wstring UnwritableText(CMapping::Scheme scheme, const wchar_t* type, const wchar_t* item,
                                     const wchar_t* classText, const wchar_t* set, const wchar_t* property,
                                     const wchar_t* value);
  // A class or property table named by a mapping file.
  static void ReadTableFile(CTableFileReader& reader);

  // Editing: writes a location's overrides file (checked out and in when managed);
  // folds a location into another through a private temporary file.
  static bool SaveLocation(CLocationContext& context);
  static bool MergeLocation(CLocation& target, CLocation& source, IUserMessage* message);

  // The file a location is saved into: the overrides file of its folder
  // under its scheme's name (for the base location too).
  static CString SavePath(const CLocation& location);
  // A path made canonical, so that two names of one file compare equal.
  static std::wstring FileIdentity(const wchar_t* path);

  // In a managed workspace, brings the local copy of a file up to date from the document store.
  static void RefreshLocalCopy(const wchar_t* path);

 private:
  CMapTables() = default;
  std::unique_ptr<CSchemeTable> m_tables[3];
};

// Forgets the parsed part-mapping file (MappingQueries.cpp), so that the next query reads it.
void DropPartMappingFile();

}  // namespace Corvane::IFC
