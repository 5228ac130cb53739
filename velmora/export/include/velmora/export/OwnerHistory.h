#pragma once
// The owner history of an IFC4 export and the file header: who wrote the file
// with which application, from the header-information list model that the
// plug-in builds from its export dialog, and the view's description texts.

#include <hsa/port/wstring.h>
#include <velmora/VelmoraAPI.h>

// Writes FILE_DESCRIPTION, FILE_NAME and the IfcOwnerHistory with its person,
// organisations and application into the current export's design, and hands
// the owner history to the export's GlobalId generator.
void OwnerHistory_Write(HeaderInfoListModel* header);

// The value (cell 3) of the first row whose field name (cell 2) equals `field`
// ignoring case; empty when there is none.
WString OwnerHistory_GetUserValue(HeaderInfoListModel* header, const wchar_t* field);

// The role word the header list shows for a role number (the position in the
// role list, as the export dialog numbers it); empty for any other number.
const wchar_t* OwnerHistory_RoleWord(int role);
