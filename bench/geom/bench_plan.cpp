// Plan topology of a generated storey: a grid of rooms with walls on the grid lines (walls cross
// at every node), every wall and room imprinted, topology, face tree, a face per element, the
// adjacent pairs. Usage: bench_geom_plan [rooms per side]
#include <hsa/geom/topology.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
}  // namespace

int main(int argc, char** argv) {
  // `std::max` keeps at least one room per side even when the argument is 0 or not a number.
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  // Walls are centred on the grid lines, `half` either side, so each wall is 200 thick and each
  // room is 4000 - 200 = 3800 square.
  const double cell = 4000, half = 100;
  struct Item {
    DRange3d r;
    DPoint3d inside;
  };
  std::vector<Item> items;
  auto add = [&](double x0, double y0, double x1, double y1, DPoint3d p) {
    Item it;
    it.r.low = {x0, y0, 0};
    it.r.high = {x1, y1, 2800};
    it.inside = p;
    items.push_back(it);
  };
  // For each of the n + 1 grid lines and each of its n cells, there is one wall along y at x = i *
  // cell and one along x at y = i * cell. With n = 50 that is 2 * 51 * 50 = 5100 walls, each with
  // its inside point on the grid line.
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j < n; ++j) {
      add(i * cell - half, j * cell, i * cell + half, (j + 1) * cell, {i * cell, (j + 0.5) * cell, 0});  // along y
      add(j * cell, i * cell - half, (j + 1) * cell, i * cell + half, {(j + 0.5) * cell, i * cell, 0});  // along x
    }
  const size_t walls = items.size();
  // There are n * n rooms (2500 for n = 50), each filling a cell between the wall faces with its
  // inside point at the cell centre. They come after the walls, so `items.size() - walls` counts
  // them.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      add(i * cell + half, j * cell + half, (i + 1) * cell - half, (j + 1) * cell - half,
          {(i + 0.5) * cell, (j + 0.5) * cell, 0});
  auto t0 = std::chrono::steady_clock::now();
  vnbody2dlist* body = nullptr;
  hsaVNBody2dList_construct(&body);
  // Each item becomes a slab from its range, 2800 high, and is imprinted into the one 2D body. Any
  // nonzero status ends the program with 1.
  for (const Item& it : items) {
    vnbreplist* l = nullptr;
    hsaVNBrepList_constructSlab(&l, &it.r);
    if (hsaVNBody2d_imprintBrepList(body, l, 2.0) != 0) return 1;
    hsaVNBrepList_free(&l);
  }
  const double imprint = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  // Topology must be inferred before the face range tree is built, and both must exist before the
  // containing-face lookups below.
  if (hsaVNBody2d_inferTopology(body, 0, 0.1, 0.0) != 0 || hsaVNBody2d_buildFaceRangeTree(body) != 0) return 1;
  const double topology = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  vnface2dlist* faces = nullptr;
  hsaVNFace2dList_construct(&faces);
  for (const Item& it : items)
    if (vnface2d* f = hsaVNBody2d_getSmallestContainingFace(body, &it.inside)) hsaVNFace2dList_append(faces, f);
  vnface2dlist *a = nullptr, *b = nullptr;
  // The pairs come back as two lists, `a` and `b`, and the count of `a` is printed as the number
  // of adjacent pairs.
  if (hsaVNFace2dList_getAdjacentPairs(faces, &a, &b) != 0) return 1;
  const double pairs = Seconds(t0);
  std::printf("plan topology: %zu walls, %zu rooms, %d faces, %d adjacent pairs\n", walls, items.size() - walls,
              hsaVNBody2d_getFaceCount(body), hsaVNFace2dList_getCount(a));
  std::printf("imprint %.3f s, topology and tree %.3f s, faces and pairs %.3f s\n", imprint, topology, pairs);
  hsaVNFace2dList_free(&a);
  hsaVNFace2dList_free(&b);
  hsaVNFace2dList_free(&faces);
  hsaVNBody2dList_free(&body);
  return 0;
}
