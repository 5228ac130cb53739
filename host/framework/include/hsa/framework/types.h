#pragma once
// Handles of the building framework's data objects. Every handle a `construct`, `create`,
// `duplicate` or `get...List` function answers belongs to the caller (freed with the matching
// `free`); handles answered by lookups inside another object belong to that object.
#include <hsa/core/element.h>
#include <hsa/core/status.h>
#include <hsa/geomtypes.h>
#include <hsa/port/guid.h>

#include <cstdint>

class PlxModelRef;

// One wide text: a vnwstring* is a terminated wide string.
using vnwstring = wchar_t;

struct vnid;           // {element id, optional GUID}
struct vnidlist;       // path of ids, outermost container first
struct vnwstringlist;  // list of wide texts
struct vnitemlist;     // caller records with a free function
struct vnstreamlist;   // embedded text streams of a cell
struct vnlabel;        // an element's framework label
struct vnpart;         // a part of a family (from the design's `parts`)
struct vnpartref;      // an element's part reference
struct vnsymbology;    // {colour, style, weight, level, material}
struct vnsymbologylist;
struct vnformrecipe;  // parametric description of a form
struct vnformrecipelist;
struct vnfeature;  // a feature (opening, clip, recess) of a recipe
struct vnfeaturelist;
struct vncompoundform;  // a multi-layer form; its leaves are recipes
struct vncompoundformlist;
struct vnframe;  // door, window or other frame
struct vnframelist;
struct vnprojectionlist;  // 2D projections of a frame (element chains)
struct vnperforatorlist;  // opening tools of frames and ADF cells
struct vnadfcell;
struct vnadfcelllist;
struct vnspace;
struct vnspacelist;
struct vnstaircase;
struct vnstaircaselist;
struct vnflight;
struct vnflightlist;
struct vnlanding;
struct vnlandinglist;
struct vnroof;
struct vnrooflist;
struct vnpropertyset;  // host property sets of an element
struct vnpropertysetlist;
struct vnproperty;
struct vnpropertylist;
struct vnpropertyvalue;
struct vnrecipeproperty;  // a recipe's {name, unit type, values}
struct vnrecipepropertylist;
struct vnloadableentity;      // project, site, building or floor
struct vnloadableentitylist;  // a node of a list of them
struct vnapplication;
struct vnclassdescr;

// A plane: origin and unit normal.
struct vnplane {
  DPoint3d origin;
  DVec3d normal;
};
struct vnplanelist;

// Entity-class descriptor filled by the caller before registering the class.
struct vnclassdescr {
  int poolSize = 0;    // most records in use at once
  int recordSize = 0;  // bytes of one record
  int emptyCount = 0;  // idle records the scrap yard keeps for reuse
  int active = 0;
  void* reserved = nullptr;  // host's bookkeeping
};
