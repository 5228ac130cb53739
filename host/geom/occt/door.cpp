// The host's side of the kernel door: each function of kernel.h opens the kernel library on its
// first use (beside libhsahost) and calls it there. A library that does not open fails the call
// with its reason, as any kernel failure does.
#include <dlfcn.h>

#include <hsa/port/app.h>
#include <hsa/port/text.h>

#include <atomic>
#include <string>
#include <utility>

#include <hsa/geom/bodies.h>

#include "occt/door.h"

namespace hsa::geom::occt {

namespace {

// The outcome of opening the kernel library, worked out once: a non-null table when the library
// opened and gave its table, otherwise a null table and the reason in failure, which every later
// call reports.
struct Opened {
  const KernelTable* table = nullptr;
  std::string failure;
};

// Builds the path from the folder of the module holding Open itself, so the kernel library is
// looked for beside the host library whatever the working directory is. RTLD_NOW resolves every
// symbol at open time, so a missing symbol fails here and not in the middle of a later call.
// RTLD_LOCAL keeps the library's symbols out of the global namespace.
Opened Open() {
  Opened o;
  const std::string path = pw::ToUtf8(pw::ModuleFolder(reinterpret_cast<const void*>(&Open))) + HSA_KERNEL_LIBRARY;
  // Never closed: exact shapes it made live in the host's bodies until the process ends.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // dlerror can answer null, and then the path alone names what did not open.
  if (!handle) {
    const char* why = dlerror();
    o.failure = std::string("cannot open ").append(why ? why : path);
    return o;
  }
  using Entry = const KernelTable* (*)();
  // The one entry is found by name and called once; the table it answers is kept as is.
  auto entry = reinterpret_cast<Entry>(dlsym(handle, HSA_KERNEL_TABLE_ENTRY));
  // A missing entry and an entry answering a null table fail with the same text; o.table is set
  // inside the condition, so on success it already holds the table.
  if (!entry || !(o.table = entry())) o.failure = path + " has no " HSA_KERNEL_TABLE_ENTRY;
  return o;
}

// The function-local static is initialised once, and thread-safely, on first use. The library is
// therefore opened at most once per process, and a failed open is never retried: every later call
// fails with the remembered reason.
const Opened& Kernel() {
  static const Opened opened = Open();
  return opened;
}

// A tally of kernel calls for KernelOperations. Relaxed ordering is enough because it is only
// counted and read, never used to order other memory.
std::atomic<size_t> g_operations{0};

// Calls the kernel's function, or fails as the operation `what`.
template <class F, class... A>
int Call(const char* what, F KernelTable::*f, A&&... args) {
  // Counted before the library is opened, so calls that fail because it did not open are counted
  // too.
  g_operations.fetch_add(1, std::memory_order_relaxed);
  const Opened& k = Kernel();
  // Nothing is called when the table is missing; the call fails under its own operation name with
  // the reason the open gave.
  if (!k.table) return Failed(what, k.failure);
  // Calls through the pointer to member: the function pointer stored in field f of the library's
  // table, with the arguments forwarded unchanged.
  return (k.table->*f)(std::forward<A>(args)...);
}

}  // namespace

// Evaluate and EvaluateExact report failures under the same operation name, as do Tessellate and
// TessellateRuled.
int Evaluate(const Operand& base, const std::vector<Step>& steps, double tol, Polyhedra& out) {
  return Call("boolean", &KernelTable::evaluate, base, steps, tol, out);
}
// Bypasses Call, so it is not counted in g_operations, and it answers 0 instead of a failure when
// the library did not open. It still opens the library if no call has done so yet.
size_t Booleans() {
  const Opened& k = Kernel();
  return k.table ? k.table->booleans() : 0;
}
int CommonVolume(const Operand& a, const Operand& b, double tol, double& volume) {
  return Call("common volume", &KernelTable::commonVolume, a, b, tol, volume);
}
int Revolve(const std::vector<PieceLoop>& profile, bool solid, const DPoint3d& point, const DVec3d& axis, double angle,
            ExactShape& out) {
  return Call("revolve", &KernelTable::revolve, profile, solid, point, axis, angle, out);
}
int PieceShape(const std::vector<PieceLoop>& loops, int kind, const DVec3d& sweep, ExactShape& out) {
  return Call("exact shape", &KernelTable::pieceShape, loops, kind, sweep, out);
}
int EvaluateExact(const ExactShape& base, const std::vector<Step>& steps, double tol, ExactShape& out) {
  return Call("boolean", &KernelTable::evaluateExact, base, steps, tol, out);
}
int SheetOfSurface(const SplineSurface& s, const std::vector<Loop>& boundaries, int outer, ExactShape& out) {
  return Call("surface", &KernelTable::sheetOfSurface, s, boundaries, outer, out);
}
int Transformed(const ExactShape& in, const Transform& t, ExactShape& out) {
  return Call("transform", &KernelTable::transformed, in, t, out);
}
// The kernel's answer is returned as is, so the caller receives the type number directly.
int ExactType(const Exact& e) { return Call("exact type", &KernelTable::exactType, e); }
int ExactFaceCount(const Exact& e) { return Call("exact faces", &KernelTable::exactFaceCount, e); }
int ExactMass(const Exact& e, double& first, double& second, DPoint3d& centroid) {
  return Call("mass properties", &KernelTable::exactMass, e, first, second, centroid);
}
int PlanarFaceAreas(const Exact& e, std::vector<double>& areas) {
  return Call("face areas", &KernelTable::planarFaceAreas, e, areas);
}
int ExactRange(const Exact& e, DRange3d& range) { return Call("range", &KernelTable::exactRange, e, range); }
int ExactLumps(const Exact& e, std::vector<ExactShape>& out) { return Call("lumps", &KernelTable::exactLumps, e, out); }
int Tessellate(const Exact& e, double deflection, double angle, Facets& out) {
  return Call("tessellation", &KernelTable::tessellate, e, deflection, angle, out);
}
int TessellateRuled(const Exact& e, double deflection, double angle, Facets& out) {
  return Call("tessellation", &KernelTable::tessellateRuled, e, deflection, angle, out);
}
int Topology(const Exact& e, ExactTopology& out) { return Call("topology", &KernelTable::topology, e, out); }
int EdgeGeometry(const Exact& e, int edge, EdgeCurve& out) {
  return Call("edge geometry", &KernelTable::edgeGeometry, e, edge, out);
}
int FaceSheet(const Exact& e, int face, ExactShape& out) {
  return Call("face sheet", &KernelTable::faceSheet, e, face, out);
}
int FaceGeometry(const Exact& e, int face, double deflection, bool& planar, Face& polygon, SplineSurface& surface) {
  return Call("face geometry", &KernelTable::faceGeometry, e, face, deflection, planar, polygon, surface);
}

}  // namespace hsa::geom::occt

// The number of kernel calls made through Call since the process started. Booleans is not
// included.
size_t hsa::geom::KernelOperations() { return hsa::geom::occt::g_operations.load(std::memory_order_relaxed); }
