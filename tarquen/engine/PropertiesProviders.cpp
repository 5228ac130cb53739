#include "engine/PropertiesProviders.h"

#include <string>
#include <vector>

#include <hsa/core/cfg.h>
#include <hsa/core/list.h>
#include <hsa/core/reset.h>
#include <hsa/dl/library.h>
#include <hsa/dl/provider.h>
#include <hsa/port/text.h>
#include <zephrin/MessageNumbers.h>
#include <zephrin/MessageOut.h>

#include "engine/DataGroupListModel.h"

using Corvane::IFC::CMessageOut;
using Priority = Corvane::PlxPlatform::OutputMessagePriority;

namespace {

constexpr const char* kEntry = "CreateProvider";
constexpr const wchar_t* kEntryName = L"CreateProvider";
constexpr DWORD kLanguageNeutral = 1024;

// Null until the first load of the host session. The providers and their libraries are never
// released: a reset only lets the next session read the variable again.
std::vector<PropertiesProvider*>* g_providers = nullptr;

void ForgetProviders() {
  delete g_providers;
  g_providers = nullptr;
}

const hsa::ResetHookRegistration g_forgetProviders(&ForgetProviders);

void LoadOne(const std::wstring& name) {
  CMessageOut::Show(Priority::Info, MSG_PROVIDER_LOAD, name);
  // The host's loader takes full paths and names in the application folder only: a relative
  // path, or a name that only the current folder holds, fails here like a missing library.
  HMODULE module = LoadLibraryW(name.c_str());
  if (!module) {
    CString details;
    FormatLastErrorText(details);
    CMessageOut::Show(Priority::Error, details.GetString(), MSG_PROVIDER_LOAD_FAILED, name);
    return;
  }
  auto create = reinterpret_cast<CreateProviderFunc>(GetProcAddress(module, kEntry));
  if (!create) {
    CString details;
    FormatLastErrorText(details);
    CMessageOut::Show(Priority::Error, details.GetString(), MSG_PROVIDER_NO_ENTRY, kEntryName, name);
    return;
  }
  if (PropertiesProvider* provider = create())
    g_providers->push_back(provider);
  else
    CMessageOut::Show(Priority::Error, MSG_PROVIDER_NOT_CREATED, kEntryName, name);
}

}  // namespace

void FormatLastErrorText(CString& out) {
  out.Empty();
  wchar_t* text = nullptr;
  if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, GetLastError(), kLanguageNeutral, reinterpret_cast<wchar_t*>(&text), 0, nullptr) &&
      text)
    out = text;
  LocalFree(text);
}

void PropertiesProviders_load() {
  if (g_providers) return;
  g_providers = new std::vector<PropertiesProvider*>();
  std::wstring value;
  if (hsaSystem_getCfgVar(value, L"IFC_EXP_PropertiesProviders") != 0) return;
  for (size_t start = 0; start <= value.size();) {
    size_t comma = value.find(L',', start);
    if (comma == std::wstring::npos) comma = value.size();
    const std::wstring name = pw::Trim(std::wstring_view(value).substr(start, comma - start));
    start = comma + 1;
    if (!name.empty()) LoadOne(name);
  }
}

int PropertiesProviders_addRows(ListModel* rows, KCElementDescr* element, double scale) {
  PropertiesProviders_load();
  int steps = 0;
  for (PropertiesProvider* provider : *g_providers) {
    PropertiesEnumerator* properties = provider->CreateEnumerator(element);
    if (!properties) continue;
    const wchar_t* catalogType = properties->GetCatalogType();
    const wchar_t* catalogItem = properties->GetCatalogItem();
    // Rows already there keep their catalog type and item (null takes the table's).
    if (hsaListModel_getRowCount(rows) > 0) catalogType = catalogItem = nullptr;
    while (properties->MoveNext()) {
      ++steps;
      const wchar_t* set = properties->GetPropertySetName();
      const wchar_t* name = properties->GetPropertyName();
      const wchar_t* valueType = properties->GetValueType();
      const wchar_t* value = properties->GetValue();
      if (set && name && valueType && value)
        DataGroupListModel_setProperty(rows, value, scale, valueType, catalogType, catalogItem, name, set, L"",
                                       nullptr);
    }
    properties->Release();
  }
  return steps;
}
