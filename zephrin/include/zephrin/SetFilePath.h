#pragma once
// Names of the setting files and their search in the folders of a
// configuration variable, a scheme-specific name before the plain one.

#include <hsa/port/cstring.h>
#include <zephrin/Mapping.h>
#include <zephrin/UserMessage.h>

#include <functional>

namespace Corvane::IFC {

class CSetFilePath {
 public:
  enum File : int {
    MappingScript = 0,
    Mapping = 1,
    MappingOverrides = 2,
    Filter = 3,
    ExportOverrides = 4,
    ImportOverrides = 5,
    PartMapping = 6,
    UnitAssignments = 7,
    PsetsByClass = 8,
  };

  struct FileNameDef {
    const wchar_t* name;      // default file name
    const wchar_t* variable;  // configuration variable that replaces it, or null
  };

  static const FileNameDef FILE_NAMES[];
  static const int N_FILE_NAMES;

  CSetFilePath() = delete;
  CSetFilePath& operator=(const CSetFilePath&) { return *this; }
  CSetFilePath& operator=(CSetFilePath&&) { return *this; }

  // True when the file at the path exists and may be read; the search asks it of each path it
  // tries, in order. Empty: the system is asked for each.
  using Probe = std::function<bool(const CString& path)>;

  // The setting file in the folders of IFCDIR_SETTING. A search asked again while nothing that
  // decides its answer has changed (the entries on the way to the paths it tries, the file found)
  // answers without probing, and sets `unchanged` when given and no other search (one that does
  // not ask it) probed since the last one that asked.
  static bool Find(File file, CMapping::Scheme scheme, bool reportSearch, CString& path, const Probe& present = {},
                   bool* unchanged = nullptr);
  // The first folder in list order that holds the file. Not found with
  // reportSearch: true, and path describes the search for the caller's message.
  static bool Find(const wchar_t* name, CStringList& folders, CMapping::Scheme scheme, bool reportSearch, CString& path,
                   const Probe& present = {});
  // Appends the folders of the variable (IFCDIR_SETTING when null); "." when it
  // names none. The reporter may be null.
  static void GetSearchPaths(CStringList& folders, IUserMessage* reporter, const wchar_t* variable);
  // The path the file has, or would have, in one folder.
  static void MakeFilePath(File file, const wchar_t* folder, CMapping::Scheme scheme, bool fallback, CString& path);

 private:
  // The file's name: its variable's value where that is defined, kept in `value`, else the default
  // name itself (not copied: the part mapping is searched per element).
  static const wchar_t* FileName(File file, CString& value);
  static bool MakeFilePath(const wchar_t* name, const wchar_t* folder, CMapping::Scheme scheme, bool fallback,
                           CString& path, const Probe& present = {});
  static bool MakeSchemeFileName(const wchar_t* name, CMapping::Scheme scheme, CString& out);
};

}  // namespace Corvane::IFC
