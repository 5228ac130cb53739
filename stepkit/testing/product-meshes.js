// product-meshes.js PEERS_DIR FILE OUT.json: what web-ifc meshes of each product (spaces too), by
// GlobalId: its class, each placed geometry (its vertex count and box) and the product's vertices,
// all in millimetres to a tenth (Z up, as the file), each vertex once, and the volume its triangles
// enclose (cubic metres). Run by ReadProductMeshes (ifccheck.h).
const fs = require('fs');
const path = require('path');
const WebIFC = require(path.join(process.argv[2], 'node_modules', 'web-ifc', 'web-ifc-api-node.js'));
const log = console.log;
console.log = (...a) => { if (!String(a[0]).startsWith('[WEB-IFC]')) log(...a); };
(async () => {
  const api = new WebIFC.IfcAPI();
  await api.Init();
  const model = api.OpenModel(new Uint8Array(fs.readFileSync(process.argv[3])), { COORDINATE_TO_ORIGIN: false });
  const tenth = (x) => Math.round(x * 10000) / 10;  // metres to millimetres, to a tenth
  const products = {};
  const onMesh = (mesh) => {
    const geometries = [];
    const vertices = new Set();
    let volume = 0;
    for (let i = 0; i < mesh.geometries.size(); i++) {
      const placed = mesh.geometries.get(i);
      const g = api.GetGeometry(model, placed.geometryExpressID);
      const v = api.GetVertexArray(g.GetVertexData(), g.GetVertexDataSize());
      const index = api.GetIndexArray(g.GetIndexData(), g.GetIndexDataSize());
      const t = placed.flatTransformation;
      const at = (k) => [0, 1, 2].map((j) => t[j] * v[k] + t[4 + j] * v[k + 1] + t[8 + j] * v[k + 2] + t[12 + j]);
      const box = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
      for (let k = 0; k < v.length; k += 6) {
        const w = at(k);
        // web-ifc is Y-up: (x, y, z) of the file are its (x, z, -y)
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
      g.delete();
      geometries.push({ vertices: v.length / 6, box });
    }
    const line = api.GetLine(model, mesh.expressID);
    const gid = line.GlobalId && line.GlobalId.value;
    if (!gid) return;
    products[gid] = {
      cls: api.GetNameFromTypeCode(api.GetLineType(model, mesh.expressID)),
      geometries,
      vertices: [...vertices].map((s) => s.split(',').map(Number)),
      volume,
    };
  };
  api.StreamAllMeshes(model, onMesh);
  api.StreamAllMeshesWithTypes(model, [WebIFC.IFCSPACE], onMesh);
  api.CloseModel(model);
  fs.writeFileSync(process.argv[4], JSON.stringify({ products }));
})().catch((e) => {
  console.error(String(e));
  process.exit(1);
});
