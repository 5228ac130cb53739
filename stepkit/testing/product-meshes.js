// product-meshes.js PEERS_DIR FILE OUT.json [PROBES.json]: what web-ifc meshes of each product (spaces
// too), by GlobalId: its class, each placed geometry (its vertex count and box) and the product's
// vertices, all in millimetres to a tenth (Z up, as the file), each vertex once, and the volume its
// triangles enclose (cubic metres); with probes (a list of lines, each [[x, y, z], [dx, dy, dz]]: a
// point in millimetres and a unit direction), for each line where it crosses the product's
// triangles, as signed distances from its point, each once; and the errors web-ifc printed while
// meshing, each product's with it, the rest the file's. Run by ReadProductMeshes (ifccheck.h).
const fs = require('fs');
const path = require('path');
const WebIFC = require(path.join(process.argv[2], 'node_modules', 'web-ifc', 'web-ifc-api-node.js'));
const log = console.log;
const logError = console.error;
// web-ifc's complaints while meshing (a curve it takes for self-intersecting, a profile it cannot
// triangulate), each as it printed it: it meshes a product before it hands it over, so those printed
// since the last product are the next one's; those after the last are the file's.
let errors = [];
const seen = (...a) => {
  const text = a.join(' ');
  if (!text.startsWith('[WEB-IFC]')) return false;
  if (text.includes('error')) errors.push(text);
  return true;
};
console.log = (...a) => { if (!seen(...a)) log(...a); };
console.error = (...a) => { if (!seen(...a)) logError(...a); };
(async () => {
  const api = new WebIFC.IfcAPI();
  await api.Init();
  const model = api.OpenModel(new Uint8Array(fs.readFileSync(process.argv[3])), { COORDINATE_TO_ORIGIN: false });
  const tenth = (x) => Math.round(x * 10000) / 10;  // metres to millimetres, to a tenth
  const probes = process.argv[5] ? JSON.parse(fs.readFileSync(process.argv[5], 'utf8')) : [];
  const products = {};
  const onMesh = (mesh) => {
    const geometries = [];
    const vertices = new Set();
    let volume = 0;
    const crossings = probes.map(() => new Set());
    for (let i = 0; i < mesh.geometries.size(); i++) {
      const placed = mesh.geometries.get(i);
      const g = api.GetGeometry(model, placed.geometryExpressID);
      const v = api.GetVertexArray(g.GetVertexData(), g.GetVertexDataSize());
      const index = api.GetIndexArray(g.GetIndexData(), g.GetIndexDataSize());
      const t = placed.flatTransformation;
      const at = (k) => [0, 1, 2].map((j) => t[j] * v[k] + t[4 + j] * v[k + 1] + t[8 + j] * v[k + 2] + t[12 + j]);
      const box = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
      const points = [];
      for (let k = 0; k < v.length; k += 6) {
        const w = at(k);
        // web-ifc is Y-up: (x, y, z) of the file are its (x, z, -y)
        points.push([w[0] * 1000, -w[2] * 1000, w[1] * 1000]);
        const p = [tenth(w[0]), tenth(-w[2]), tenth(w[1])];
        for (let j = 0; j < 3; j++) {
          box[j] = Math.min(box[j], p[j]);
          box[j + 3] = Math.max(box[j + 3], p[j]);
        }
        vertices.add(p.join(','));
      }
      // By signed tetrahedra from the origin; the turn to Y-up keeps it.
      for (let k = 0; k + 2 < index.length; k += 3) {
        const [a, b, c] = [at(6 * index[k]), at(6 * index[k + 1]), at(6 * index[k + 2])];
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
      }
      if (probes.length > 0) {
        for (let k = 0; k + 2 < index.length; k += 3) cross(points[index[k]], points[index[k + 1]], points[index[k + 2]]);
      }
      g.delete();
      geometries.push({ vertices: v.length / 6, box });
    }
    // Where each probe's line passes through the triangle (edges included: a crossing on an edge
    // shared by two triangles is one distance); a triangle the line runs along is left to its neighbours.
    function cross(a, b, c) {
      const e1 = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
      const e2 = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
      probes.forEach(([o, d], i) => {
        const p = [d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]];
        const det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
        if (Math.abs(det) < 1e-9) return;
        const s = [o[0] - a[0], o[1] - a[1], o[2] - a[2]];
        const u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
        const q = [s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]];
        const w = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        if (u < -1e-9 || w < -1e-9 || u + w > 1 + 1e-9) return;
        crossings[i].add(Math.round(((e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det) * 10) / 10);
      });
    }
    const line = api.GetLine(model, mesh.expressID);
    const gid = line.GlobalId && line.GlobalId.value;
    const own = errors;
    errors = [];
    if (!gid) return;
    products[gid] = {
      errors: own,
      cls: api.GetNameFromTypeCode(api.GetLineType(model, mesh.expressID)),
      geometries,
      vertices: [...vertices].map((s) => s.split(',').map(Number)),
      volume,
      crossings: crossings.map((heights) => [...heights].sort((a, b) => a - b)),
    };
  };
  api.StreamAllMeshes(model, onMesh);
  api.StreamAllMeshesWithTypes(model, [WebIFC.IFCSPACE], onMesh);
  // Errors after the last product are those of a product it did not hand over: each product with a
  // representation that it did not is meshed again on its own, to name its own.
  const leftover = errors;
  if (leftover.length > 0) {
    const reproduced = new Set();
    const all = api.GetAllLines(model);
    for (let i = 0; i < all.size(); i++) {
      const id = all.get(i);
      const line = api.GetLine(model, id);
      const gid = line && line.GlobalId && line.GlobalId.value;
      if (!gid || !line.Representation || products[gid]) continue;
      errors = [];
      api.GetFlatMesh(model, id);
      if (errors.length === 0) continue;
      errors.forEach((e) => reproduced.add(e));
      products[gid] = { cls: api.GetNameFromTypeCode(api.GetLineType(model, id)), errors, geometries: [],
                        vertices: [], volume: 0, crossings: probes.map(() => []) };
    }
    errors = leftover.filter((e) => !reproduced.has(e));
  }
  api.CloseModel(model);
  fs.writeFileSync(process.argv[4], JSON.stringify({ products, errors }));
})().catch((e) => {
  console.error(String(e));
  process.exit(1);
});
