{
  "format": "hsa-design/1",
  "nextElementId": 3100,
  "models": [
    {
      "id": 0,
      "name": "Structure",
      "type": 0,
      "is3d": true,
      "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
      "globalOrigin": [0.0, 0.0, 0.0],
      "levels": [
        {"id": 1, "name": "S-FOUND", "displayed": true, "colour": 1}
      ],
      "nextGraphicGroup": 1,
      "elements": [
        {
          "id": 3001,
          "pos": 1,
          "type": 6,
          "level": 1,
          "colour": 1,
          "vertices": [
            [-500, -500, -200],
            [8500, -500, -200],
            [8500, 6500, -200],
            [-500, 6500, -200]
          ]
        },
        {
          "id": 3002,
          "pos": 2,
          "type": 3,
          "level": 1,
          "vertices": [
            [-500, -500, -200],
            [8500, 6500, -200]
          ]
        }
      ]
    }
  ]
}
