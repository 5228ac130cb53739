#pragma once
// Private to the kernel adapter's own files: whether a shape passes the kernel's checks.
class TopoDS_Shape;

namespace hsa::geom::occt {

// The kernel analyzer's answer (BRepCheck_Analyzer::IsValid, with its geometric checks). A shape
// with a face of many edges (a slab of many round holes) is checked loop by loop, as
// ValidByLoops does, in time growing with its edges rather than with their square; any other shape
// by the analyzer itself, as is a null shape, which it refuses by throwing.
bool Valid(const TopoDS_Shape& s);

// The analyzer's checks made on each loop of a plane face apart, whatever the shape: the vertices,
// edges and loop of a face are checked against the face's plane alone (a face of that plane
// holding that one loop stands for it), and the orientation of a shell's faces through one index
// of their edges. Every other check is the analyzer's own, in its order, and the answer is read as
// it reads it. Named for the tests, which hold it to the analyzer's answers.
bool ValidByLoops(const TopoDS_Shape& s);

}  // namespace hsa::geom::occt
