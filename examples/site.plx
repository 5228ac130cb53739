{
  "format": "hsa-design/1",
  "nextElementId": 4100,
  "models": [
    {
      "id": 0,
      "name": "Site",
      "type": 0,
      "is3d": true,
      "units": {"master": 2075, "storage": 2075, "uorPerStorage": 1000.0},
      "globalOrigin": [0.0, 0.0, 0.0],
      "levels": [
        {"id": 1, "name": "C-TOPO", "displayed": true, "colour": 2}
      ],
      "nextGraphicGroup": 1,
      "elements": [
        {
          "id": 4001,
          "pos": 1,
          "type": 6,
          "level": 1,
          "label": {"kind": "form", "family": "Site", "part": "Terrain"},
          "vertices": [
            [0, 0, 0],
            [50000, 0, 0],
            [50000, 40000, 0],
            [0, 40000, 0]
          ]
        }
      ]
    }
  ]
}
