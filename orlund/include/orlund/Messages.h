#pragma once
// The plug-in's own messages: texts of message list 1 of its resource file, loaded by number,
// formatted printf-style and logged through the export log service with the number as message
// number and the text as category and brief text.
#include <array>
#include <cstddef>
#include <string>

#include <hsa/port/format.h>
#include <zephrin/Priority.h>

using VNIfcPriority = Corvane::PlxPlatform::OutputMessagePriority;

// The numbers of the plug-in's list that code names, one name each, by number.
inline constexpr int kVNIfcMsgFolderNotCreated = 2;
inline constexpr int kVNIfcMsgOutputTitle = 3;
inline constexpr int kVNIfcMsgImportingObjects = 4;
inline constexpr int kVNIfcMsgExportingModel = 5;
inline constexpr int kVNIfcMsgNotStartedUndefined = 6;
inline constexpr int kVNIfcMsgFileNotFound = 9;
inline constexpr int kVNIfcMsgImportTitle = 10;
inline constexpr int kVNIfcMsgNoFileName = 11;
inline constexpr int kVNIfcMsgNothingImported = 12;
inline constexpr int kVNIfcMsgGlobalId = 13;
inline constexpr int kVNIfcMsgFormsNotBuilt = 14;
inline constexpr int kVNIfcMsgElementNotSaved = 15;
inline constexpr int kVNIfcMsgElementNotWritten = 16;
inline constexpr int kVNIfcMsgExportStarted = 17;
inline constexpr int kVNIfcMsgExportFinished = 18;
inline constexpr int kVNIfcMsgImportStarted = 19;
inline constexpr int kVNIfcMsgImportFinished = 20;
inline constexpr int kVNIfcMsgSpaceRecipesNotRead = 21;
inline constexpr int kVNIfcMsgFormsNotExported = 22;
inline constexpr int kVNIfcMsgBodiesNotExported = 23;
inline constexpr int kVNIfcMsgFrameNotExported = 24;
inline constexpr int kVNIfcMsgNoBody = 25;
inline constexpr int kVNIfcMsgRecipesNotRead = 26;
inline constexpr int kVNIfcMsgImportFailed = 28;
inline constexpr int kVNIfcMsgFeaturesSuppressed = 30;
inline constexpr int kVNIfcMsgSaveQuestion = 31;
inline constexpr int kVNIfcMsgReloadQuestion = 32;
inline constexpr int kVNIfcMsgPartMappingNotOpened = 33;
inline constexpr int kVNIfcMsgFamilyWithoutClass = 34;
inline constexpr int kVNIfcMsgIfc4Refused = 35;
inline constexpr int kVNIfcMsgIfc4NotImported = 36;
inline constexpr int kVNIfcMsgElementNotExported = 37;
inline constexpr int kVNIfcMsgFrameWithoutClass = 40;
inline constexpr int kVNIfcMsgLogDetails = 41;
inline constexpr int kVNIfcMsgReadAs = 42;
inline constexpr int kVNIfcMsgFrameworkAbsent = 43;
inline constexpr int kVNIfcMsgModelExported = 44;
inline constexpr int kVNIfcMsgObjectsImported = 45;
inline constexpr int kVNIfcMsgInferenceFailed = 46;
inline constexpr int kVNIfcMsgRecipeFeatures = 48;
inline constexpr int kVNIfcMsgImportNotOpened = 49;
inline constexpr int kVNIfcMsgCannotWrite = 50;
inline constexpr int kVNIfcMsgNoDataGroup = 52;
inline constexpr int kVNIfcMsgInferring = 53;
inline constexpr int kVNIfcMsgPrefsCreated = 54;
inline constexpr int kVNIfcMsgPrefsNotFound = 55;
inline constexpr int kVNIfcMsgDoorWindowForm = 60;
inline constexpr int kVNIfcMsgSheetRefused = 61;
inline constexpr int kVNIfcMsgFormsAsBreps = 62;
inline constexpr int kVNIfcMsgTempNotDeleted = 63;
inline constexpr int kVNIfcMsgSpreadsheetTitle = 65;
inline constexpr int kVNIfcMsgNoSpreadsheet = 66;
inline constexpr int kVNIfcMsgWorksetsNone = 67;
inline constexpr int kVNIfcMsgWorksetsPerSheet = 68;
inline constexpr int kVNIfcMsgWorksetUndefined = 69;
inline constexpr int kVNIfcMsgWorksetUnknown = 70;
inline constexpr int kVNIfcMsgUnknownOption = 71;
inline constexpr int kVNIfcMsgUnknownView = 72;
inline constexpr int kVNIfcMsgCatalogDetails = 73;
inline constexpr int kVNIfcMsgFromKeyin = 74;
inline constexpr int kVNIfcMsgOpenIfcTitle = 75;
inline constexpr int kVNIfcMsgTimeLeft = 87;
inline constexpr int kVNIfcMsgSpreadsheetRunning = 88;
inline constexpr int kVNIfcMsgZipFailed = 90;
inline constexpr int kVNIfcMsgUnzipUndefined = 91;
inline constexpr int kVNIfcMsgIsIfc4 = 92;

// Message numbers of the plug-in's own list that are not the system's: a refused file name, a
// refused preferences image, schema files that the IFC2x3 engine refuses, a key-in output path too
// long to be used as given, an export run that did not write its file, the reasons why the walk
// leaves an element out, and the property-set dialog's refusals (a comma in a property, an element
// that cannot take the set or is no longer where it was read).
inline constexpr int kVNIfcMsgFileNameRefused = 101;
inline constexpr int kVNIfcMsgPreferencesDamaged = 102;
inline constexpr int kVNIfcMsgSchemaFilesRefused = 103;
inline constexpr int kVNIfcMsgKeyinPathTooLong = 104;
inline constexpr int kVNIfcMsgExportFailed = 105;
inline constexpr int kVNIfcMsgLeftOutUnread = 106;
inline constexpr int kVNIfcMsgLeftOutPlainGraphics = 107;
inline constexpr int kVNIfcMsgLeftOutInvisible = 108;
inline constexpr int kVNIfcMsgLeftOutByFilter = 109;
inline constexpr int kVNIfcMsgLeftOutNoProduct = 110;
inline constexpr int kVNIfcMsgLeftOutSpaceOfLabel = 111;
inline constexpr int kVNIfcMsgLeftOutNoSpaceForm = 112;
inline constexpr int kVNIfcMsgLeftOutConstruction = 113;
inline constexpr int kVNIfcMsgLeftOutType = 114;
inline constexpr int kVNIfcMsgLeftOutByHandler = 115;
inline constexpr int kVNIfcMsgCommaInProperty = 116;
inline constexpr int kVNIfcMsgPropertySetReadOnly = 117;
inline constexpr int kVNIfcMsgPropertySetElementGone = 118;
// An imported product with a representation that nothing could be made of.
inline constexpr int kVNIfcMsgNotMade = 119;
// A file of the import key-in that is neither an IFC or STEP file nor a zip archive; an archive
// that holds no IFC or STEP file.
inline constexpr int kVNIfcMsgNotImportable = 120;
inline constexpr int kVNIfcMsgNoFileInArchive = 121;
// A whole without a shape of its own: its parts are imported and grouped, the whole is not; a
// group of them that could not be made.
inline constexpr int kVNIfcMsgWholeNotMade = 122;
inline constexpr int kVNIfcMsgWholeNotGrouped = 123;
// A whole without a shape none of whose parts is imported by itself (its parts are wholes, or
// nothing was made of them): no group; the detail of a whole that is a part of another.
inline constexpr int kVNIfcMsgWholeWithoutGroup = 126;
inline constexpr int kVNIfcMsgWholeInWhole = 131;
// The detail of a whole not made that openings void: they void no element and are left out.
inline constexpr int kVNIfcMsgWholeOpeningsLeftOut = 137;
// A product imported into the active design rather than a storey's work file: it is in no storey
// of the file, or its storey's work file could not be made.
inline constexpr int kVNIfcMsgInNoStorey = 124;
inline constexpr int kVNIfcMsgNoWorkFile = 125;
// An export run that wrote its file with errors: something of the design is missing from it or bent.
inline constexpr int kVNIfcMsgExportWithErrors = 127;
// Texts an export run cut to the lengths of their fields, which its log lists.
inline constexpr int kVNIfcMsgTextsCut = 128;
// A curtain wall written as one body of its parts.
inline constexpr int kVNIfcMsgCurtainWallAsBody = 129;
// A key-in whose double quotes do not each enclose a whole argument as a pair.
inline constexpr int kVNIfcMsgUnpairedQuote = 130;
// An import whose work files or design could not all be saved: none of it is kept.
inline constexpr int kVNIfcMsgImportNotKept = 136;

// Opens the plug-in's resource file for the life of the plug-in (null path: its own); the
// messages are read from it. Closed by VNIfcApp_closeResources.
bool VNIfcApp_openResources();
void VNIfcApp_closeResources();

// The text of a message; a number without text gives "Message <n>".
std::wstring VNIfcApp_loadMessage(int number);
// The text cut to at most `units` UTF-16 units (never splitting a character).
std::wstring VNIfcApp_bounded(const std::wstring& text, size_t units);
// The same in place.
void VNIfcApp_bound(std::wstring& text, size_t units);

std::wstring VNIfcApp_formatMessageArgs(int number, size_t units, const pw::FmtArg* args, size_t count);
template <class... A>
std::wstring VNIfcApp_formatMessage(int number, size_t units, const A&... args) {
  const std::array<pw::FmtArg, sizeof...(A)> packed{pw::detail::MakeFmtArg(args)...};
  return VNIfcApp_formatMessageArgs(number, units, packed.data(), packed.size());
}

// Logs a text under a message number: the text is category and brief text, no element.
void VNIfcApp_logText(VNIfcPriority priority, int number, const std::wstring& text, const wchar_t* details = nullptr);
// Loads, formats (at most `units` characters) and logs message `number`.
template <class... A>
void VNIfcApp_logMessage(VNIfcPriority priority, int number, size_t units, const A&... args) {
  VNIfcApp_logText(priority, number, VNIfcApp_formatMessage(number, units, args...));
}
