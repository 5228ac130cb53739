#pragma once
// Bodies of roofs and curtain walls, computed from their records. Results: 0 success, HSA_ERROR.
#include <hsa/framework/types.h>
#include <hsa/geom/brep.h>
#include <hsa/platform.h>

// Roof planes: one plane per sloped outline edge, through the edge at the eave height (the z of
// the eaves; the outline's without one) rising inwards at the edge's slope; an edge of slope 0 is
// a gable and carries no plane, a roof without slopes is flat at the eave height. A plane acts on
// the inner side of its edge, bounded at a reflex corner by the valley where it meets the other
// edge's plane; each keeps the part of the outline where it is the lowest (a plane equal to an
// earlier edge's adds nothing). One planar sheet per plane with area, in edge order, normals up.
// HSA_ERROR when the planes do not tile the outline or one would dip below the eaves.
HSA_HOST_API StatusInt hsaVNRoof_getFaceBrepList(const vnroof* r, vnbreplist** out);
// The roof body: under each plane's sheet nothing, above it the thickness measured square to
// the plane; one solid per plane (their plan regions do not overlap). HSA_ERROR without thickness.
HSA_HOST_API StatusInt hsaVNRoof_getBrepList(const vnroof* r, vnbreplist** out);

// Curtain-wall parts of an element with a curtain-wall record: every panel (face ids ascending),
// then every mullion (edge ids ascending), each the prism of its transient part element; parts
// without thickness give none. HSA_ERROR without a record or parts.
HSA_HOST_API StatusInt hsaVNCurtainWall_getBrepList(const Corvane::PlxPlatform::ElementHandle& element,
                                                    vnbreplist** out);
