#pragma once
// Plain helper functions shared by both IFC engines and the plug-in.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <hsa/geomtypes.h>
#include <hsa/port/wstring.h>

class PlxModelRef;
struct KCElementDescr;
struct vnbreplist;
struct vnformrecipe;
struct vnpolylist;
struct vnsymbology;
struct vnlabel;
struct vnwstringlist;

extern "C" {

// GUID text "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (upper case) of a
// 22-character IFC GlobalId into out (at least 37 bytes). False for another
// length, a character outside the IFC alphabet or a first character above "3"
// (more than 128 bits); out is then untouched.
bool vnhelper_IFC2GUID(const char* globalId, char* out);

// The element colour (-1: the colour of the level in the model) as RGB
// fractions, each cut after 12 decimals; (0, 0, 0) when it has no RGB value.
void vnhelper_GetRBGFractions(int colour, int level, PlxModelRef* model, DPoint3d* rgb);

// True north in model coordinates from the active model's geographic
// coordinate system; (0, 1, 0) and false without a system or its transformer.
bool vnhelper_GetNorthDirection(DVec3d* north);

// Latitude and longitude of the active model's geographic origin as IFC
// compound plane angles (degrees, minutes, seconds, millionths; all negated
// for a negative angle). False without a system; message 258 when the origin
// cannot be converted.
bool vnhelper_GetSiteGeoPosition(int latitude[4], int longitude[4]);

// The colour of the symbology's rendering material (its base colour, unless a
// pattern map makes it colourless), else its element or level colour.
void vnhelper_GetRenderingColor(vnsymbology* symbology, PlxModelRef* model, DPoint3d* rgb);

// Colour, weight, style and level of the source (down through cell headers
// to their first component; zeros without one) set on every B-rep of the
// list. The host's status.
int vnhelper_CopySymbology(KCElementDescr* source, vnbreplist* breps);

// *more joined to the end of *into, which becomes it when null; *more is null afterwards (freed
// when the host cannot join it). A null *more changes nothing.
void vnhelper_BrepList_join(vnbreplist** into, vnbreplist** more);

// Drops vertices that coincide with their next one within the tolerance, then
// polygons with fewer than 3 vertices or (unless keepSmall) with an area below
// tolerance squared. The number of polygons left.
int vnhelper_VNPolyList_removeSingularFaces(vnpolylist** polygons, double tolerance, bool keepSmall);

// IFC_EXP_IgnoreConctructionElems, read once per host session: undefined true,
// else its integer value != 0.
bool vnhelper_config_IgnoreConstructionElems();

// True when the element, or any element after it in its chain or nested in
// one of them, lies on a displayed level.
bool vnhelper_isOnVisibleLevel(const KCElementDescr* element);
// Framework compound forms and form types always; others by their levels.
bool vnhelper_isVisibleForExport(const KCElementDescr* element);
// The same with the element's framework label read already (null: it has none).
bool vnhelper_isVisibleForExportLabelled(const KCElementDescr* element, const vnlabel* label);

// The bodies of every graphic element of the chain, cells' components
// included, appended to a new list in *out (null when there are none).
// Construction elements are passed over (message 266) while the construction
// switch is on; bodies far outside their element's range are dropped (message
// 265) while IFC_EXP_IgnoreDisplacedElems (read once per host session; undefined: on) is on.
// Stairs and roofs give their own bodies with their symbology. 0, or the last
// failing host status; extended elements (type 106) fail, as the host builds
// no bodies of them.
int vnhelper_hsaVNBrepList_constructFromElmdscrNested(vnbreplist** out, KCElementDescr* chain, PlxModelRef* model);

// Both engines' rules for geometry beyond bounds.
// A form recipe whose body the host cannot build ("Form is corrupted", message 193) gives nothing
// of its geometry to the file, neither a body made from its parameters nor layer thicknesses: its
// element is written without that body. True when the host builds the body.
bool vnhelper_FormRecipeBuildsBody(const vnformrecipe* recipe);
// A length the schema asks to be positive is written only when finite and above the length
// precision (in the same unit): a smaller one reads, or is rounded, as 0.
bool vnhelper_IsPositiveLength(double length, double precision);
}

// Not callable from C (it fills a map), so outside the block above.
// The B-reps of the list sorted by rendering material into out, keyed by the
// material names joined with "#" ("" for no material; ordinal order). A B-rep
// whose faces share one material is copied whole; any other gives one sheet per
// face under that face's material. New lists go into missing entries, others
// are appended to; the lists are the caller's. The input is not changed.
void vnhelper_SplitByRenderingMateraial(vnbreplist* breps, std::map<WString, vnbreplist*>& out);
// True when the split would give one entry holding every B-rep of the list whole, in order: each
// B-rep's faces share one material and all B-reps the same (false for an empty list).
bool vnhelper_HasOneRenderingMaterial(vnbreplist* breps);

// A polygon's normal as hsaVNPoly_getNormal gives it; ok false where that fails.
struct vnhelper_PolyNormal {
  DVec3d normal;
  bool ok;
};
// vnhelper_VNPolyList_removeSingularFaces; where small faces go, also the normals of the polygons
// left, in list order, from the same pass as their areas (normals left empty otherwise).
// outerAreas, when it holds one per polygon of the list as it comes, is each one's outer area
// vector (as the CCW reduction answers it), used while that polygon loses no vertex.
int vnhelper_VNPolyList_removeSingularFaces(vnpolylist** polygons, double tolerance, bool keepSmall,
                                            std::vector<vnhelper_PolyNormal>* normals,
                                            const std::vector<DVec3d>* outerAreas = nullptr);

// The first part name of a label, or with `family` the first part family name; empty without a
// label or a name.
std::wstring vnhelper_LabelPartName(const vnlabel* label, bool family);
// The first text of a list; empty for a null or empty list.
std::wstring vnhelper_FirstText(const vnwstringlist* list);

// Texts cut to a fixed length never pass without a word: a cut is reported by a warning (message
// 138) naming the field and its owner, as "Name of storey 9004 cut to 1023 characters"; the log
// record names the current element besides.
// The text cut to at most `units` UTF-16 units, never inside a character.
std::wstring vnhelper_CutText(std::wstring_view text, std::size_t units, const wchar_t* field, const wchar_t* owner);
// The text copied into out of `units` UTF-16 units with the terminator; true when it was cut.
bool vnhelper_CopyCutText(wchar_t* out, std::size_t units, const wchar_t* text, const wchar_t* field,
                          const wchar_t* owner);
// UTF-8 text cut to at most `bytes` bytes, never inside a character.
std::string vnhelper_CutUtf8(std::string_view text, std::size_t bytes, const wchar_t* field, const wchar_t* owner);
// UTF-8 text cut to at most `chars` characters.
std::string vnhelper_CutUtf8Chars(std::string_view text, std::size_t chars, const wchar_t* field, const wchar_t* owner);
