// The Velmora driver: "velmoradriver export <file> [<tolerance> [<maximum facet length>]]"
// runs the IFC4 export with the header fields and the view taken from configuration
// variables (README.md), writing the export log beside the file.
#include <cmath>
#include <optional>
#include <string>

#include <hsa/core/cfg.h>
#include <hsa/core/input.h>
#include <hsa/core/list.h>
#include <hsa/core/output.h>
#include <hsa/port/app.h>
#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <velmora/VelmoraAPI.h>
#include <velmora/export/OwnerHistory.h>
#include <zephrin/LogMsg.h>

namespace {

// Used when the command names only the output file; a tolerance argument replaces it.
constexpr double kDefaultTolerance = 1000.0;
// Used when no third argument is given, so "velmoradriver export a.ifc 500" exports with tolerance
// 500 and maximum facet length 0.
constexpr double kDefaultMaxFacetLength = 0.0;

// One row of the header list: the field, the configuration variable its value comes from, and the
// value type and section written beside it.
struct HeaderField {
  const wchar_t* field;
  const wchar_t* variable;  // null: derived (RoleName)
  const wchar_t* type;
  const wchar_t* section;
};
// The rows of the header-information list model, in the plug-in's order.
const HeaderField HEADER_FIELDS[] = {
    {L"FirstName", L"VELMORADRIVER_FIRSTNAME", L"string", L"AuthorInformation"},
    {L"LastName", L"VELMORADRIVER_LASTNAME", L"string", L"AuthorInformation"},
    {L"Role", L"VELMORADRIVER_ROLE", L"integer", L"AuthorInformation"},
    {L"RoleName", nullptr, L"string", L"AuthorInformation"},
    {L"E-Mail", L"VELMORADRIVER_EMAIL", L"string", L"AuthorInformation"},
    {L"Phone", L"VELMORADRIVER_PHONE", L"string", L"AuthorInformation"},
    {L"Organization", L"VELMORADRIVER_ORGANIZATION", L"string", L"OrganizationInformation"},
    {L"Country", L"VELMORADRIVER_COUNTRY", L"string", L"OrganizationInformation"},
    {L"PostalCode", L"VELMORADRIVER_POSTALCODE", L"string", L"OrganizationInformation"},
    {L"City", L"VELMORADRIVER_CITY", L"string", L"OrganizationInformation"},
    {L"State", L"VELMORADRIVER_STATE", L"string", L"OrganizationInformation"},
    {L"AddressLine1", L"VELMORADRIVER_ADDRESSLINE1", L"string", L"OrganizationInformation"},
    {L"AddressLine2", L"VELMORADRIVER_ADDRESSLINE2", L"string", L"OrganizationInformation"},
    {L"Comment", L"VELMORADRIVER_COMMENT", L"string", L"StepFile"},
    {L"System", L"VELMORADRIVER_SYSTEM", L"string", L"StepFile"},
    {L"Authorization", L"VELMORADRIVER_AUTHORIZATION", L"string", L"StepFile"},
};

// A view the VELMORADRIVER_VIEW variable can name; the keyword is matched without regard to case.
struct View {
  const wchar_t* keyword;
  const wchar_t* filter;  // null: IFC_EXP_FILTER as it stands
};
const View VIEWS[] = {
    {L"IFC4_RV", L"IFC_RV4Filter.set"},
    {L"IFC4_DTV", L"IFC_DTV4Filter.set"},
    {L"IFC4_DTV_BS", L"IFC_DTV4bsFilter.set"},
    {L"CUSTOM", nullptr},
};

// An undefined variable and a failed read both give the empty string, so callers treat them like a
// variable defined as empty.
std::wstring CfgText(const wchar_t* name) {
  std::wstring value;
  if (hsaSystem_getCfgVar(value, name) != HSA_SUCCESS) value.clear();
  return value;
}

// Reports an error to the host's message centre; details default to empty text.
void Error(const std::wstring& brief, const std::wstring& details = L"") {
  hsaOutput_messageCenter(HSA_MSG_ERROR, brief.c_str(), details.c_str(), 0);
}

// The header-information list model, destroyed with the object.
class HeaderList {
 public:
  // Each row has seven cells, "Author", empty, field, value, type, section, empty, and goes in at
  // the end (index -1), so the rows keep the order of HEADER_FIELDS.
  HeaderList() : m_list(hsaListModel_create(7)) {
    for (const HeaderField& f : HEADER_FIELDS) {
      const std::wstring value = f.variable ? CfgText(f.variable) : RoleName();
      const wchar_t* cells[7] = {L"Author", L"", f.field, value.c_str(), f.type, f.section, L""};
      ListRow* row = hsaListRow_create(m_list);
      for (int i = 0; i < 7; ++i) hsaListCell_setDisplayText(hsaListRow_getCellAtIndex(row, i), cells[i]);
      hsaListModel_insertRow(m_list, row, -1);
    }
  }
  ~HeaderList() { hsaListModel_destroy(m_list, true); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ListModel* Get() const { return m_list; }

 private:
  // The role word is derived from the number in VELMORADRIVER_ROLE; unset or non-numeric text
  // reads as 0 through _wtoi.
  static std::wstring RoleName() {
    const int role = _wtoi(CfgText(L"VELMORADRIVER_ROLE").c_str());
    return OwnerHistory_RoleWord(role);
  }
  ListModel* m_list;
};

// A configuration variable defined for the length of one run, then put back
// as it was (its value and level, or undefined).
class ScopedCfgVar {
 public:
  // The old value and level are read only when the variable is defined; otherwise the new value is
  // defined at the user level, the default of m_level.
  ScopedCfgVar(const wchar_t* name, const wchar_t* value) : m_name(name) {
    m_defined = hsaSystem_getCfgVar(m_old, name) == HSA_SUCCESS;
    if (m_defined) hsaSystem_getCfgVarLevel(&m_level, name);
    hsaSystem_defineCfgVar(name, value, m_level);
  }
  // Restores the saved value at its saved level, or undefines a variable that did not exist
  // before.
  ~ScopedCfgVar() {
    if (m_defined)
      hsaSystem_defineCfgVar(m_name, m_old.c_str(), m_level);
    else
      hsaSystem_undefineCfgVar(m_name);
  }
  ScopedCfgVar(const ScopedCfgVar&) = delete;
  ScopedCfgVar& operator=(const ScopedCfgVar&) = delete;

 private:
  const wchar_t* m_name;
  std::wstring m_old;
  bool m_defined = false;
  int m_level = HSA_CFG_LEVEL_USER;
};

// A length argument: a whole number text of at least 0.
std::optional<double> Length(const WString& text) {
  wchar_t* end = nullptr;
  const double value = pw::Wcstod(text.c_str(), &end);
  // Rejects empty text, trailing characters (end not at the terminator, as in "2x"), infinities,
  // NaN and negatives; "2.5" passes and gives 2.5.
  if (text.empty() || !end || *end || !std::isfinite(value) || value < 0.0) return std::nullopt;
  return value;
}

void Export(const wchar_t* args) {
  WString words[3];
  const int count = CvStringUtilities::ParseArguments(args, words, 3);
  if (count < 1) {
    Error(L"velmoradriver export: the output file is missing",
          L"velmoradriver export <file> [<tolerance> [<maximum facet length>]]");
    return;
  }
  // An argument that is present but invalid yields nullopt, which fails the check below instead of
  // falling back to the default.
  const std::optional<double> tolerance = count > 1 ? Length(words[1]) : kDefaultTolerance;
  const std::optional<double> maxFacetLength = count > 2 ? Length(words[2]) : kDefaultMaxFacetLength;
  if (!tolerance || !maxFacetLength) {
    Error(L"velmoradriver export: tolerance and maximum facet length must be numbers of at least 0",
          (count > 2 ? words[1] + L" " + words[2] : words[1]).c_str());
    return;
  }
  std::wstring keyword = CfgText(L"VELMORADRIVER_VIEW");
  // An empty or undefined variable selects the first view, IFC4_RV.
  if (keyword.empty()) keyword = VIEWS[0].keyword;
  const View* view = nullptr;
  for (const View& v : VIEWS)
    if (_wcsicmp(v.keyword, keyword.c_str()) == 0) view = &v;
  if (!view) {
    Error(L"velmoradriver export: VELMORADRIVER_VIEW names no view",
          keyword + L" (IFC4_RV, IFC4_DTV, IFC4_DTV_BS or CUSTOM)");
    return;
  }
  // Held in an optional so IFC_EXP_FILTER is put back when Export returns; CUSTOM leaves the
  // variable as it stands.
  std::optional<ScopedCfgVar> filter;
  if (view->filter) filter.emplace(L"IFC_EXP_FILTER", view->filter);
  const WString& path = words[0];
  LogMsg_Open(path.c_str());
  {
    // The inner block destroys the header list after the export but before the log is closed.
    HeaderList header;
    VelmoraAPI_Export(path.c_str(), *tolerance, *maxFacetLength, header.Get(), false, false);
  }
  LogMsg_Close(1);
}

// Export is command number 1; the null entry ends the table.
const HsaCommandNumber COMMANDS[] = {{Export, 1}, {nullptr, 0}};

class CVelmoraDriverApp : public CWinApp {
 public:
  CVelmoraDriverApp() : CWinApp(L"VelmoraDriver") {}
};
CVelmoraDriverApp theApp;

}  // namespace

// Entry point: registers the command numbers before loading the command table that refers to them.
extern "C" __attribute__((visibility("default"))) void HsaMain(int, wchar_t**) {
  hsaSystem_registerCommandNumbers(COMMANDS);
  hsaParse_loadCommandTable(0);
}
