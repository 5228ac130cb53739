/*
 * Fills the file header and the IfcOwnerHistory of the current export from a list of values the
 * user entered. Each value is found by its field name in the list, and a field that is absent
 * gives empty text. OwnerHistory_Write builds the owning application, person, organization,
 * optional role and addresses from these values. It also adds the author, the organization,
 * comments and the originating system to the header entities. OwnerHistory_RoleWord maps a role
 * position to its IfcRoleEnum word.
 */
#include <velmora/export/OwnerHistory.h>

#include <cstdint>
#include <iterator>

#include <hsa/core/list.h>
#include <hsa/framework/ids.h>
#include <hsa/port/crt.h>
#include <hsa/port/format.h>
#include <hsa/port/system.h>

#include <ifc4/IfcActorRole.h>
#include <ifc4/IfcApplication.h>
#include <ifc4/IfcOrganization.h>
#include <ifc4/IfcOwnerHistory.h>
#include <ifc4/IfcPerson.h>
#include <ifc4/IfcPersonAndOrganization.h>
#include <ifc4/IfcPostalAddress.h>
#include <ifc4/IfcRoleEnum.h>
#include <ifc4/IfcTelecomAddress.h>
#include <velmora/export/ExportContext.h>
#include <velmora/export/ExportOptions.h>
#include <velmora/export/GlobalIdGenerator.h>
#include <velmora/step/StepCodec.h>

namespace {

void AppendText(RoseObject* header, const char* attribute, const std::string& text) {
  // Nothing is appended when the header entity has no aggregate of that name.
  if (RoseAggregate* list = header->GetAggregate(attribute)) list->AppendString(text);
}

// The person's role as the position in IfcRoleEnum, when the number names one.
bool RoleOf(const WString& text, ifc4::IfcRoleEnum& role) {
  // _wtoi reads only the leading digits of the text; a number outside the range from SUPPLIER to
  // USERDEFINED gives no role.
  const int number = _wtoi(text.c_str());
  if (number < ifc4::IfcRoleEnum_SUPPLIER || number > ifc4::IfcRoleEnum_USERDEFINED) return false;
  role = static_cast<ifc4::IfcRoleEnum>(number);
  return true;
}

ifc4::IfcApplication* MakeApplication(RoseDesign* design) {
  auto* developer = ifc4::IfcOrganization::Create(design);
  developer->Name("Corvane Systems Inc.");
  wchar_t version[256] = L"";
  // A failed version query leaves the version empty instead of unterminated.
  if (hsaVNSystem_getVNVersionString(version, 256) != HSA_SUCCESS) version[0] = 0;
  auto* application = ifc4::IfcApplication::Create(design);
  application->ApplicationDeveloper(developer);
  application->Version(wcs2ifc_Encode(version, CP_UTF8));
  application->ApplicationFullName("Tallbrook Designer");
  application->ApplicationIdentifier("KEM");
  return application;
}

// The role words in IfcRoleEnum order, indexed by position: 0 is SUPPLIER and 4 is ARCHITECT.
const wchar_t* const kRoleWords[] = {
    L"SUPPLIER",
    L"MANUFACTURER",
    L"CONTRACTOR",
    L"SUBCONTRACTOR",
    L"ARCHITECT",
    L"STRUCTURALENGINEER",
    L"COSTENGINEER",
    L"CLIENT",
    L"BUILDINGOWNER",
    L"BUILDINGOPERATOR",
    L"MECHANICALENGINEER",
    L"ELECTRICALENGINEER",
    L"PROJECTMANAGER",
    L"FACILITIESMANAGER",
    L"CIVILENGINEER",
    L"COMISSIONINGENGINEER",
    L"ENGINEER",
    L"OWNER",
    L"CONSULTANT",
    L"CONSTRUCTIONMANAGER",
    L"FIELDCONSTRUCTIONMANAGER",
    L"RESELLER",
};

}  // namespace

WString OwnerHistory_GetUserValue(HeaderInfoListModel* header, const wchar_t* field) {
  // Field names are matched case-insensitively against the third column, and the value is read
  // from the fourth. The first matching row wins; a null header or a missing field gives empty
  // text.
  const int rows = header ? hsaListModel_getRowCount(header) : 0;
  for (int row = 0; row < rows; ++row) {
    const wchar_t* name = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(header, row, 2));
    if (!name || !field || _wcsicmp(name, field) != 0) continue;
    const wchar_t* value = hsaListCell_getDisplayText(hsaListModel_getCellAtIndexes(header, row, 3));
    return value ? value : L"";
  }
  return L"";
}

void OwnerHistory_Write(HeaderInfoListModel* header) {
  CExportContext* context = CExportContext::GetCurrent();
  RoseDesign* design = context ? context->Design() : nullptr;
  if (!design) return;
  RoseObject* description = design->HeaderDescription();
  RoseObject* fileName = design->HeaderName();
  // Both header entities are needed, because values are written into each of them below.
  if (!description || !fileName) return;
  if (const CExportOptions* options = context->Options())
    for (const WString& text : options->Descriptions()) AppendText(description, "description", wcs2ifc_Utf8(text));

  auto* history = ifc4::IfcOwnerHistory::Create(design);
  // The new history is handed to the global id generator as soon as it exists.
  if (CGlobalIdGenerator* ids = context->GlobalIds()) ids->SetOwnerHistory(history);
  history->CreationDate(static_cast<int32_t>(static_cast<uint32_t>(pw::Now())));
  history->OwningApplication(MakeApplication(design));

  const auto value = [header](const wchar_t* field) { return OwnerHistory_GetUserValue(header, field); };
  const WString firstName = value(L"FirstName");
  const WString lastName = value(L"LastName");
  auto* user = ifc4::IfcPersonAndOrganization::Create(design);
  auto* person = ifc4::IfcPerson::Create(design);
  person->GivenName(wcs2ifc_Utf8(firstName));
  person->FamilyName(wcs2ifc_Utf8(lastName));
  user->ThePerson(person);
  history->OwningUser(user);
  // The author is the first and last name joined by a space, so a user with neither gives a single
  // space.
  AppendText(fileName, "author", wcs2ifc_Utf8(pw::FormatW(L"%s %s", firstName.c_str(), lastName.c_str())));

  // Role is mandatory in an IfcActorRole: only a number naming a role makes one.
  ifc4::IfcRoleEnum roleValue;
  // Text that names no role in range leaves the person without roles.
  if (RoleOf(value(L"Role"), roleValue)) {
    auto* role = ifc4::IfcActorRole::Create(design);
    role->Role(roleValue);
    person->init_Roles().push_back(role);
  }

  // The telecom address is always written, even when both the mail address and the phone number
  // are empty.
  auto* telecom = ifc4::IfcTelecomAddress::Create(design);
  telecom->init_ElectronicMailAddresses().push_back(wcs2ifc_Utf8(value(L"E-Mail")));
  telecom->init_TelephoneNumbers().push_back(wcs2ifc_Utf8(value(L"Phone")));
  person->init_Addresses().push_back(telecom);

  const WString organizationName = value(L"Organization");
  auto* organization = ifc4::IfcOrganization::Create(design);
  organization->Name(wcs2ifc_Utf8(organizationName));
  user->TheOrganization(organization);
  AppendText(fileName, "organization", wcs2ifc_Utf8(organizationName));

  const WString country = value(L"Country"), city = value(L"City"), state = value(L"State");
  const WString line1 = value(L"AddressLine1");
  // A postal code alone does not make a postal address; it is written only alongside one of these
  // four.
  if (!country.empty() || !city.empty() || !state.empty() || !line1.empty()) {
    auto* postal = ifc4::IfcPostalAddress::Create(design);
    postal->Country(wcs2ifc_Utf8(country));
    postal->PostalCode(wcs2ifc_Utf8(value(L"PostalCode")));
    postal->Town(wcs2ifc_Utf8(city));
    postal->Region(wcs2ifc_Utf8(state));
    auto lines = postal->init_AddressLines();
    lines.push_back(wcs2ifc_Utf8(line1));
    const WString line2 = value(L"AddressLine2");
    // An empty second line is left out, so the list holds one or two lines.
    if (!line2.empty()) lines.push_back(wcs2ifc_Utf8(line2));
    organization->init_Addresses().push_back(postal);
  }

  const WString comment = value(L"Comment");
  if (!comment.empty())
    AppendText(description, "description", wcs2ifc_Utf8(pw::FormatW(L"Comment [%s]", comment.c_str())));
  const WString system = value(L"System");
  fileName->PutString("originating_system", wcs2ifc_Utf8(system));
  // The system comment is always appended, even when the system is empty, giving "Comment [System:
  // ]".
  AppendText(description, "description", wcs2ifc_Utf8(pw::FormatW(L"Comment [System: %s]", system.c_str())));
  fileName->PutString("authorization", wcs2ifc_Utf8(value(L"Authorization")));
}

const wchar_t* OwnerHistory_RoleWord(int role) {
  // For example, 21 gives L"RESELLER", while -1 and 22 give empty text.
  return role >= 0 && role < static_cast<int>(std::size(kRoleWords)) ? kRoleWords[role] : L"";
}
