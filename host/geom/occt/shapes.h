#pragma once
// Private to the kernel adapter's own files: exact shapes as OpenCASCADE holds them.
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>

#include <mutex>
#include <string>
#include <vector>

#include "occt/kernel.h"

namespace hsa::geom::occt {

struct Exact {
  TopoDS_Shape shape;
  TopTools_IndexedMapOfShape faces;
  std::vector<TopoDS_Edge> edges;        // without degenerate ones
  TopTools_IndexedMapOfShape edgeIndex;  // the same edges, for their numbers
  // Mass properties, integrated once: the shape never changes.
  struct Mass {
    bool ok = false;
    std::string failure;
    double first = 0, second = 0;
    DPoint3d centroid;
  };
  mutable std::once_flag massOnce;
  mutable Mass mass;
};

// A shape with its faces and edges numbered.
ExactShape Wrap(const TopoDS_Shape& s);

}  // namespace hsa::geom::occt
