// The class a wall is written as: one decision the import and both exports take on what its forms are,
// so that a wall of the file comes back in the class it had, and a wall is written alike in both schemas.
//
// Both schemas ask an IfcWallStandardCase for the usage of its layers, and for nothing else: a wall asked
// for as the standard case is one where such a usage is written with it, that is where its forms are
// layers across an axis (leaves of a thickness along a straight line, a line string or an arc, swept
// upright) and its body is its own. A wall of other forms (an extrusion of its outline, a leaf of no
// thickness, one swept aslant) gives no layers to write and is a wall of the general class, as is one
// whose body is written as its parts or not at all. The schemas differ only in when the body goes to
// parts: the IFC4 Reference View, which has neither opening elements nor clipped solids, writes a layered
// wall with openings or clips as its layers' parts, where IFC2x3 always writes the body; and IFC2x3 alone
// refuses leaves of uneven heights unless it may clip them (IFC_EXP_AllowStdWallLeafClip), which its
// caller reads as no layers.
//
//   asked                 forms                    body        written
//   IfcWallStandardCase   layers across an axis    its own     IfcWallStandardCase
//   IfcWallStandardCase   layers across an axis    parts/none  IfcWall
//   IfcWallStandardCase   any other                any         IfcWall
//   any other class       any                      any         as asked
#pragma once

#include <string>

struct vnbreplist;
struct vnformrecipe;
struct vnformrecipelist;

namespace hostdata {

enum class WallForms : int {
  kLayersAcrossAxis,  // leaves of a thickness along an axis, swept upright
  kOther,             // an outline swept, a leaf of no thickness, a sweep aslant, nothing
};

// Whether the recipe is a leaf of a thickness along a straight line, a line string or an arc, swept
// upright.
bool IsLayerAcrossAxis(const vnformrecipe* recipe);
// Where a straight layer's right face lies across its base line (left of it positive) by its offset
// type alone, its base offset aside: the host lays a layer of `thickness` from -thickness (type 1),
// -thickness / 2 (type 2) or 0 (type 3, or none). Both engines start a layer set there where they
// cannot read the layer's faces themselves.
double RightFaceByOffsetType(int offsetType, double thickness);
// Left of an arc as it runs is towards its centre where it turns counter-clockwise (`sweep`, counter-
// clockwise positive), away from it where it turns clockwise, as the host lays an arc recipe's body
// left of its arc as it does a straight one's left of its base line. The radius of the circle `offset`
// left of an arc of `radius`; and back, how far left of the arc the circle of radius `circle` about its
// centre lies.
double ArcRadiusLeftOf(double radius, double sweep, double offset);
double ArcOffsetLeftOf(double radius, double sweep, double circle);
// Where the faces of a curved layer (an arc recipe) lie across its arc, as a straight layer's across its
// base line: left of the arc as it runs positive, which is towards the centre of an arc turning
// counter-clockwise. Both engines write a curved wall's layer set usage from it: the ranges of the
// layers, each bending round the centre, tell neither their order nor where they start. False for
// any other recipe.
bool ArcLayerAcrossAxis(const vnformrecipe* recipe, double* low, double* high);
// What the recipes of a wall are: layers across an axis where each is one; kOther for an empty list.
WallForms WallFormsOf(vnformrecipelist* recipes);

// Whether a wall's leaves make one body: their bases united (with what each engine puts in the gaps
// between them) are one connected piece. Leaves that lie apart (along the wall, or across it where
// nothing fills the gap) make none, and the wall's body is not its own but its leaves', written as
// its parts: one swept body would hold what lies between them (a cavity, a gap) or pieces that no
// layer set describes. False for nothing.
bool IsOneBody(const vnbreplist* unitedBases);

// Whether the class (its name, any case) is the standard case of a wall.
bool IsStandardWallClass(const std::wstring& className);

// The class a wall asked for as `asked` is written as: `asked`, or IfcWall where the standard case it
// asks for would have no layers to write.
std::wstring WallClassOf(const std::wstring& asked, WallForms forms, bool ownBody);

}  // namespace hostdata
