// Exported helpers on framework B-rep and polygon lists.
#include <zephrin/VnHelper.h>

#include <cmath>
#include <utility>
#include <vector>

#include <hsa/core/cvx.h>
#include <hsa/core/element.h>
#include <hsa/framework/ids.h>
#include <hsa/geom/bodies.h>
#include <hsa/geom/brep.h>
#include <hsa/port/scratch.h>

namespace {

// CopySymbology steps past elements of this type into their components to find one that carries
// symbology.
constexpr uint16_t kCellHeader = 2;

// One point buffer for every list a thread prepares.
struct PointBuffer {
  std::vector<DPoint3d> points;
};

}  // namespace

extern "C" {

void vnhelper_BrepList_join(vnbreplist** into, vnbreplist** more) {
  if (!into || !more || !*more) return;
  // The caller hands over *more: it is moved when *into is empty, appended otherwise, and freed
  // when the append fails, so *more is always null afterwards.
  if (!*into)
    *into = std::exchange(*more, nullptr);
  else if (hsaVNBrepList_append(*into, more) != HSA_SUCCESS)
    hsaVNBrepList_free(more);
  *more = nullptr;
}

int vnhelper_CopySymbology(KCElementDescr* source, vnbreplist* breps) {
  int colour = 0, weight = 0, style = 0;
  uint32_t level = 0;
  const KCElementDescr* e = source;
  while (e && e->el.type == kCellHeader) e = e->components;
  if (e) {
    hsaElement_getProperties(&level, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &e->el);
    hsaElement_getSymbology(&colour, &weight, &style, &e->el);
  }
  // The host takes style before weight.
  return hsaVNBrepList_setSymbology(breps, colour, style, weight, level);
}

bool vnhelper_FormRecipeBuildsBody(const vnformrecipe* recipe) { return hsaVNFormRecipe_buildsBody(recipe); }

// NaN and infinities are rejected, and a length equal to precision is not positive.
bool vnhelper_IsPositiveLength(double length, double precision) { return std::isfinite(length) && length > precision; }

}  // extern "C"

namespace {
// The entry of rendering-material names: joined with "#". Takes over the names.
WString MaterialKey(vnwstringlist* names) {
  WString key;
  wchar_t* joined = nullptr;
  // Names "Wood" and "Oak" give "Wood#Oak"; a failed join gives an empty key, and the names are
  // freed either way.
  if (hsaVNWStringList_getWideCharString(names, L"#", &joined) == HSA_SUCCESS && joined) key = joined;
  hsaVNWStringClass_freeMem(joined);
  hsaVNWStringList_free(&names);
  return key;
}
}  // namespace

// A B-rep with one rendering material is duplicated whole under that material's key; any other is
// split into sheet B-reps, one set per face, keyed by the face's material. Each map entry owns its
// list, and a key already present has the new B-reps appended; the input list is left as it is.
void vnhelper_SplitByRenderingMateraial(vnbreplist* breps, std::map<WString, vnbreplist*>& out) {
  // Takes over both the names and the B-reps.
  auto add = [&out](vnwstringlist* names, vnbreplist* found) {
    vnbreplist*& entry = out[MaterialKey(names)];
    if (!entry)
      entry = found;
    else
      hsaVNBrepList_append(entry, &found);
  };
  // By index: stepping with the host's getNext searches the list on every step.
  for (int index = 0; index < hsaVNBrepList_getCount(breps); ++index) {
    const vnbrep* brep = hsaVNBrepList_getBrep(breps, index);
    vnbrepfacelist* faces = nullptr;
    // A B-rep whose faces cannot be read adds nothing.
    if (hsaVNBrep_getFaces(brep, &faces) != HSA_SUCCESS) continue;
    vnwstringlist* names = nullptr;
    vnbreplist* copy = nullptr;
    if (hsaVNBrepFaceList_hasUniformRenderingMaterial(faces, &names)) {
      if (hsaVNBrep_duplicate(&copy, brep) == HSA_SUCCESS)
        add(names, copy);
      else
        hsaVNWStringList_free(&names);
    } else {
      for (int i = 0; i < hsaVNBrepFaceList_getCount(faces); ++i) {
        const vnbrepface* face = hsaVNBrepFaceList_getFace(faces, i);
        vnbreplist* sheets = nullptr;
        // A face whose sheets cannot be built is skipped before its names are read.
        if (hsaVNBrepFace_constructSheetBreps(face, &sheets) != HSA_SUCCESS) continue;
        vnwstringlist* faceNames = nullptr;
        hsaVNBrepFace_getRenderingMaterialName(face, &faceNames);
        add(faceNames, sheets);
      }
    }
    // The face list is freed once per B-rep, after every face has been handled.
    hsaVNBrepFaceList_free(&faces);
  }
}

extern "C" {

int vnhelper_VNPolyList_removeSingularFaces(vnpolylist** polygons, double tolerance, bool keepSmall) {
  return vnhelper_VNPolyList_removeSingularFaces(polygons, tolerance, keepSmall, nullptr);
}

}  // extern "C"

// True only when the list has at least one B-rep and every B-rep has a single material with the
// same key; a missing B-rep gives false.
bool vnhelper_HasOneRenderingMaterial(vnbreplist* breps) {
  const int count = hsaVNBrepList_getCount(breps);
  WString first;
  for (int index = 0; index < count; ++index) {
    vnwstringlist* names = nullptr;
    const vnbrep* brep = hsaVNBrepList_getBrep(breps, index);
    if (!brep) return false;
    if (!hsaVNBrep_hasUniformRenderingMaterial(brep, &names)) {
      hsaVNWStringList_free(&names);
      return false;
    }
    WString key = MaterialKey(names);
    if (index == 0)
      first = std::move(key);
    else if (key != first)
      return false;
  }
  return count > 0;
}

// Drops each vertex equal within tolerance to the one after it, the last compared with the first,
// then removes polygons left with fewer than 3 points and, unless keepSmall, those of area below
// tolerance squared; it returns the count left. With tolerance 0.01 the area limit is 0.0001.
// Normals get one entry per kept polygon, and only when keepSmall is false.
int vnhelper_VNPolyList_removeSingularFaces(vnpolylist** polygons, double tolerance, bool keepSmall,
                                            std::vector<vnhelper_PolyNormal>* normals,
                                            const std::vector<DVec3d>* outerAreas) {
  if (normals) normals->clear();
  if (!polygons || !*polygons) return 0;
  vnpolylist* list = *polygons;
  std::vector<DPoint3d>& points = pw::ThreadScratch<PointBuffer>().points;
  // The caller's outer areas are used only when there is one per polygon of the list as it came.
  const bool known = outerAreas && outerAreas->size() == static_cast<size_t>(hsaVNPolyList_getCount(list));
  // A polygon removed leaves the list: `seen` counts the polygons of the list as it came.
  for (int index = 0, seen = 0; index < hsaVNPolyList_getCount(list); ++seen) {
    vnpoly* polygon = hsaVNPolyList_getPoly(list, index);
    const int n = hsaVNPoly_getPoints(polygon, nullptr, 0);
    points.resize(static_cast<size_t>(n > 0 ? n : 0));
    hsaVNPoly_getPoints(polygon, points.data(), n);
    const size_t given = points.size();
    for (size_t i = 0; i < points.size();) {
      const size_t next = i + 1 < points.size() ? i + 1 : 0;
      // A point leaves the buffer only when the host deleted the vertex, keeping the two in step.
      // Points A, B, C, A lose the last A, compared with the first.
      if (cvxDPoint3d_pointEqualTolerance(&points[i], &points[next], tolerance) &&
          hsaVNPoly_deleteVertex(polygon, static_cast<int>(i)) == HSA_SUCCESS)
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
    }
    bool small = false;
    if (points.size() >= 3 && !keepSmall) {
      // The normal comes from the area's pass: the caller's planarity test needs no other.
      double area = 0;
      vnhelper_PolyNormal normal{};
      // The caller's area is used only when the polygon lost no vertex, since it was measured on
      // the polygon as given.
      normal.ok = known && points.size() == given
                      ? hsaVNPoly_getAreaAndNormalOf(polygon, &(*outerAreas)[static_cast<size_t>(seen)], &area,
                                                     &normal.normal) == HSA_SUCCESS
                      : hsaVNPoly_getAreaAndNormal(polygon, &area, &normal.normal) == HSA_SUCCESS;
      small = area < tolerance * tolerance;
      if (normals && !small) normals->push_back(normal);
    }
    if (points.size() < 3 || small) {
      // The next polygon moves into this index, so the index is not advanced.
      vnpoly* removed = hsaVNPolyList_unlinkNode(list, polygon);
      hsaVNPoly_free(&removed);
    } else {
      ++index;
    }
  }
  return hsaVNPolyList_getCount(list);
}
