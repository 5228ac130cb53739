{
  "format": "hsa-design/1",
  "nextElementId": 2000,
  "session": {
    "language": "English",
    "frameworkLoaded": true,
    "frameworkVersion": "10.12.00.45",
    "tasks": [],
    "active": {"level": 1, "colour": 0, "style": 0, "weight": 0}
  },
  "configuration": [
    {"name": "VNDIR_IFC", "value": "out/", "level": 6},
    {"name": "IFCDIR_SETTING", "value": "examples/settings/", "level": 6},
    {"name": "IFCDIR_PSD", "value": "examples/settings/psd/", "level": 6},
    {"name": "IFCDIR_PSD4", "value": "examples/settings/psd/", "level": 6},
    {"name": "KQ_FLOORMASTER_PLX", "value": "examples/house.plx", "level": 6},
    {"name": "IFC_EXP_DecomposeCurtainWalls", "value": "1", "level": 6},
    {"name": "IFC_EXP_OVRDG", "value": "1", "level": 6}
  ],
  "framework": {"spaceSenseDistance": 300, "asmMateReach": 500, "spaceGapTolerance": 10},
  "models": [
    {
      "id": 0,
      "name": "Building",
      "type": 0,
      "is3d": true,
      "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
      "globalOrigin": [0.0, 0.0, 0.0],
      "levels": [
        {"id": 1, "name": "A-WALL", "displayed": true, "colour": 3},
        {"id": 2, "name": "A-DOOR", "displayed": true, "colour": 4},
        {"id": 3, "name": "A-SLAB", "displayed": true, "colour": 2},
        {"id": 4, "name": "A-SPACE", "displayed": true, "colour": 6},
        {"id": 5, "name": "S-COLS", "displayed": true, "colour": 1},
        {"id": 6, "name": "A-STAIR", "displayed": true, "colour": 5},
        {"id": 7, "name": "A-ROOF", "displayed": true, "colour": 2},
        {"id": 8, "name": "A-CWALL", "displayed": true, "colour": 7},
        {"id": 9, "name": "A-ANNO", "displayed": true, "colour": 0},
        {"id": 10, "name": "A-FURN", "displayed": false, "colour": 5}
      ],
      "colourTable": {"3": [200, 40, 40], "4": [120, 80, 20]},
      "nextGraphicGroup": 1,
      "elements": [
        {
          "id": 1101,
          "pos": 1,
          "type": 2,
          "level": 1,
          "colour": 3,
          "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
          "dataGroups": {
            "guid": "{5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f10}",
            "instances": [
              {"catalogType": "Wall", "catalogItem": "Default"}
            ],
            "values": {
              "WallData/@FireRating": "F90",
              "ObjectIdentity/@Mark": "W-001",
              "Classification/@Uniclass": "EF_25_10",
              "Qto_WallBaseQuantities/@Length": "8000",
              "Qto_WallBaseQuantities/@Height": "2800",
              "Qto_WallBaseQuantities/@Width": "200"
            }
          },
          "form": {
            "recipes": [
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 1,
                "base": {"start": [0, 0, 0], "end": [8000, 0, 0]},
                "thickness": 200,
                "height": 2800,
                "offsetType": 2,
                "features": [
                  {
                    "typeId": -100009,
                    "name": "Door 0",
                    "mode": 2,
                    "sweep": 3,
                    "direction": [0, 150, 0],
                    "tool": {
                      "profile": [
                        [1000, 0, 0],
                        [1900, 0, 0],
                        [1900, 0, 2100],
                        [1000, 0, 2100]
                      ]
                    }
                  }
                ]
              }
            ]
          }
        },
        {
          "id": 1102,
          "pos": 2,
          "type": 2,
          "level": 1,
          "colour": 3,
          "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
          "propertySets": [
            {
              "name": "Pset_WallCommon",
              "properties": [
                {"name": "IsExternal", "type": 2, "value": 1},
                {"name": "ThermalTransmittance", "units": "IfcThermalTransmittanceMeasure", "type": 4, "value": 0.24},
                {"name": "Reference", "type": 1, "value": "W-02"},
                {"name": "Comment"}
              ]
            }
          ],
          "form": {
            "recipes": [
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 2,
                "base": {"start": [8000, 0, 0], "end": [8000, 6000, 0]},
                "thickness": 200,
                "height": 2800,
                "offsetType": 2,
                "features": [
                  {
                    "typeId": -100009,
                    "name": "Window 0",
                    "mode": 2,
                    "sweep": 3,
                    "direction": [150, 0, 0],
                    "tool": {
                      "profile": [
                        [8000, 1500, 900],
                        [8000, 2700, 900],
                        [8000, 2700, 2100],
                        [8000, 1500, 2100]
                      ]
                    }
                  }
                ]
              }
            ]
          }
        },
        {
          "id": 1103,
          "pos": 3,
          "type": 2,
          "level": 1,
          "colour": 3,
          "description": "External wall",
          "label": {"kind": "compoundForm", "family": "Wall", "part": "Cavity 420"},
          "compoundForm": {
            "id": 1103,
            "corner": "mitre",
            "leaves": [
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 5,
                "partFamily": "Wall",
                "partName": "Brick 100",
                "base": {"start": [8000, 6160, -200], "end": [0, 6160, -200]},
                "thickness": 100,
                "height": 3000,
                "offsetType": 3,
                "baseOffset": -160,
                "features": [
                  {
                    "typeId": -100009,
                    "name": "Door 2",
                    "mode": 2,
                    "sweep": 3,
                    "sweepMode": 3,
                    "direction": [0, 250, 0],
                    "sequence": 1,
                    "tool": {
                      "profile": [
                        [5000, 6110, 0],
                        [5900, 6110, 0],
                        [5900, 6110, 2100],
                        [5000, 6110, 2100]
                      ]
                    }
                  }
                ]
              },
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 6,
                "partFamily": "Wall",
                "partName": "Insulation 100",
                "base": {"start": [8000, 6160, 0], "end": [0, 6160, 0]},
                "thickness": 100,
                "height": 2800,
                "offsetType": 3,
                "baseOffset": -55,
                "features": [
                  {
                    "typeId": -100009,
                    "name": "Door 2",
                    "mode": 2,
                    "sweep": 3,
                    "sweepMode": 3,
                    "direction": [0, 250, 0],
                    "sequence": 1,
                    "tool": {
                      "profile": [
                        [5000, 6110, 0],
                        [5900, 6110, 0],
                        [5900, 6110, 2100],
                        [5000, 6110, 2100]
                      ]
                    }
                  }
                ]
              },
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 7,
                "partFamily": "Wall",
                "partName": "Block 165",
                "base": {"start": [8000, 6160, 0], "end": [0, 6160, 0]},
                "thickness": 165,
                "height": 2800,
                "offsetType": 3,
                "baseOffset": 95,
                "features": [
                  {
                    "typeId": -100009,
                    "name": "Door 2",
                    "mode": 2,
                    "sweep": 3,
                    "sweepMode": 3,
                    "direction": [0, 250, 0],
                    "sequence": 1,
                    "tool": {
                      "profile": [
                        [5000, 6110, 0],
                        [5900, 6110, 0],
                        [5900, 6110, 2100],
                        [5000, 6110, 2100]
                      ]
                    }
                  },
                  {
                    "typeId": -100009,
                    "name": "Niche",
                    "mode": 2,
                    "sweep": 2,
                    "sweepMode": 2,
                    "direction": [0, 100, 0],
                    "sequence": 2,
                    "tool": {
                      "profile": [
                        [1500, 5900, 900],
                        [2500, 5900, 900],
                        [2500, 5900, 1900],
                        [1500, 5900, 1900]
                      ]
                    }
                  }
                ]
              }
            ]
          }
        },
        {
          "id": 1104,
          "pos": 4,
          "type": 2,
          "level": 1,
          "colour": 3,
          "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
          "form": {
            "recipes": [
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 4,
                "base": {"start": [0, 6000, 0], "end": [0, 0, 0]},
                "thickness": 200,
                "height": 2800,
                "offsetType": 2
              }
            ]
          }
        },
        {
          "id": 1301,
          "pos": 5,
          "type": 2,
          "level": 3,
          "colour": 2,
          "label": {"kind": "form", "family": "Slab", "part": "Concrete 200"},
          "form": {
            "recipes": [
              {
                "kind": "slab",
                "floorType": 56,
                "uniqueId": 100,
                "base": {
                  "outline": [
                    [-100, -100, 0],
                    [8100, -100, 0],
                    [8100, 6100, 0],
                    [-100, 6100, 0]
                  ]
                },
                "thickness": 200,
                "height": 200,
                "sweepDirection": [0, 0, -1]
              }
            ]
          }
        },
        {
          "id": 1401,
          "pos": 6,
          "type": 2,
          "level": 5,
          "colour": 1,
          "label": {"kind": "form", "family": "Column", "part": "C300"},
          "form": {
            "recipes": [
              {
                "kind": "extrusion",
                "floorType": 66,
                "uniqueId": 200,
                "structural": true,
                "sectionName": "300x300",
                "base": {
                  "profile": [
                    [2850, 2850, 0],
                    [3150, 2850, 0],
                    [3150, 3150, 0],
                    [2850, 3150, 0]
                  ]
                },
                "height": 2800,
                "sweepDirection": [0, 0, 1]
              }
            ]
          }
        },
        {
          "id": 1402,
          "pos": 7,
          "type": 2,
          "level": 5,
          "colour": 1,
          "label": {"kind": "form", "family": "Column", "part": "C300"},
          "form": {
            "recipes": [
              {
                "kind": "extrusion",
                "floorType": 66,
                "uniqueId": 201,
                "structural": true,
                "sectionName": "300x300",
                "base": {
                  "profile": [
                    [5150, 2850, 0],
                    [5450, 2850, 0],
                    [5450, 3150, 0],
                    [5150, 3150, 0]
                  ]
                },
                "height": 2800,
                "sweepDirection": [0, 0, 1]
              }
            ]
          }
        },
        {
          "id": 1451,
          "pos": 8,
          "type": 2,
          "level": 5,
          "colour": 1,
          "label": {"kind": "form", "family": "Beam", "part": "B200x400"},
          "dataGroups": {
            "guid": "{1e2d3c4b-5a69-4788-9a0b-1c2d3e4f5060}",
            "instances": [
              {"catalogType": "Beam", "catalogItem": "Default"}
            ],
            "values": {"ObjectIdentity/@Mark": "B-001", "Qto_BeamBaseQuantities/@Length": "2000"}
          },
          "form": {
            "recipes": [
              {
                "kind": "extrusion",
                "floorType": 67,
                "uniqueId": 300,
                "structural": true,
                "sectionName": "200x400",
                "base": {
                  "profile": [
                    [3000, 2900, 2400],
                    [3000, 3100, 2400],
                    [3000, 3100, 2800],
                    [3000, 2900, 2800]
                  ]
                },
                "height": 2000,
                "sweepDirection": [1, 0, 0]
              }
            ]
          }
        },
        {
          "id": 1501,
          "pos": 9,
          "type": 2,
          "level": 4,
          "colour": 6,
          "label": {"kind": "space", "family": "Space", "part": "Room"},
          "dataGroups": {
            "guid": "{9c4d2e11-5f6a-4b7c-8d9e-0f1a2b3c4d30}",
            "instances": [
              {"catalogType": "Space", "catalogItem": "Default"}
            ],
            "values": {
              "ArchSpace/@number": "001",
              "ArchSpace/@label": "Living",
              "ArchSpace/@height": "2800",
              "ArchSpace/@volume": "126672000000",
              "Space_IfcZone/@IfcZoneNames": "Dwelling"
            }
          },
          "space": {
            "spaceType": 1,
            "height": 2800,
            "footprint": [
              [100, 100, 0],
              [7900, 100, 0],
              [7900, 5900, 0],
              [100, 5900, 0]
            ]
          }
        },
        {
          "id": 1111,
          "pos": 10,
          "type": 2,
          "level": 1,
          "colour": 3,
          "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
          "dataGroups": {
            "guid": "{5d1c9a7e-2b34-4f0e-9c61-0a8b7e3d2f11}",
            "instances": [
              {"catalogType": "Wall", "catalogItem": "Default"}
            ],
            "values": {
              "WallData/@FireRating": "F90",
              "ObjectIdentity/@Mark": "W-101",
              "Classification/@Uniclass": "EF_25_10",
              "Qto_WallBaseQuantities/@Length": "8000",
              "Qto_WallBaseQuantities/@Height": "2800",
              "Qto_WallBaseQuantities/@Width": "200"
            }
          },
          "form": {
            "recipes": [
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 11,
                "base": {"start": [0, 0, 3000], "end": [8000, 0, 3000]},
                "thickness": 200,
                "height": 2800,
                "offsetType": 2
              }
            ]
          }
        },
        {
          "id": 1112,
          "pos": 11,
          "type": 2,
          "level": 1,
          "colour": 3,
          "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
          "form": {
            "recipes": [
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 12,
                "base": {"start": [8000, 0, 3000], "end": [8000, 6000, 3000]},
                "thickness": 200,
                "height": 2800,
                "offsetType": 2,
                "features": [
                  {
                    "typeId": -100009,
                    "name": "Window 1",
                    "mode": 2,
                    "sweep": 3,
                    "direction": [150, 0, 0],
                    "tool": {
                      "profile": [
                        [8000, 1500, 3900],
                        [8000, 2700, 3900],
                        [8000, 2700, 5100],
                        [8000, 1500, 5100]
                      ]
                    }
                  }
                ]
              }
            ]
          }
        },
        {
          "id": 1113,
          "pos": 12,
          "type": 2,
          "level": 1,
          "colour": 3,
          "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
          "form": {
            "recipes": [
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 13,
                "base": {"start": [8000, 6000, 3000], "end": [0, 6000, 3000]},
                "thickness": 200,
                "height": 2800,
                "offsetType": 2
              }
            ]
          }
        },
        {
          "id": 1114,
          "pos": 13,
          "type": 2,
          "level": 1,
          "colour": 3,
          "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
          "form": {
            "recipes": [
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 14,
                "base": {"start": [0, 6000, 3000], "end": [0, 0, 3000]},
                "thickness": 200,
                "height": 2800,
                "offsetType": 2,
                "clipPlanes": [
                  {"origin": [0, 0, 5800], "normal": [0, -0.1, -0.99498743710662], "kind": 16}
                ]
              }
            ]
          }
        },
        {
          "id": 1302,
          "pos": 14,
          "type": 2,
          "level": 3,
          "colour": 2,
          "label": {"kind": "form", "family": "Slab", "part": "Concrete 200"},
          "form": {
            "recipes": [
              {
                "kind": "slab",
                "floorType": 56,
                "uniqueId": 101,
                "base": {
                  "outline": [
                    [-100, -100, 3000],
                    [8100, -100, 3000],
                    [8100, 6100, 3000],
                    [-100, 6100, 3000]
                  ],
                  "holes": [
                    [
                      [5000, 4000, 3000],
                      [7000, 4000, 3000],
                      [7000, 5000, 3000],
                      [5000, 5000, 3000]
                    ]
                  ]
                },
                "thickness": 200,
                "height": 200,
                "sweepDirection": [0, 0, -1]
              }
            ]
          }
        },
        {
          "id": 1411,
          "pos": 15,
          "type": 2,
          "level": 5,
          "colour": 1,
          "label": {"kind": "form", "family": "Column", "part": "C300"},
          "form": {
            "recipes": [
              {
                "kind": "extrusion",
                "floorType": 66,
                "uniqueId": 210,
                "structural": true,
                "sectionName": "300x300",
                "base": {
                  "profile": [
                    [2850, 2850, 3000],
                    [3150, 2850, 3000],
                    [3150, 3150, 3000],
                    [2850, 3150, 3000]
                  ]
                },
                "height": 2800,
                "sweepDirection": [0, 0, 1]
              }
            ]
          }
        },
        {
          "id": 1412,
          "pos": 16,
          "type": 2,
          "level": 5,
          "colour": 1,
          "label": {"kind": "form", "family": "Column", "part": "C300"},
          "form": {
            "recipes": [
              {
                "kind": "extrusion",
                "floorType": 66,
                "uniqueId": 211,
                "structural": true,
                "sectionName": "300x300",
                "base": {
                  "profile": [
                    [5150, 2850, 3000],
                    [5450, 2850, 3000],
                    [5450, 3150, 3000],
                    [5150, 3150, 3000]
                  ]
                },
                "height": 2800,
                "sweepDirection": [0, 0, 1]
              }
            ]
          }
        },
        {
          "id": 1452,
          "pos": 17,
          "type": 2,
          "level": 5,
          "colour": 1,
          "label": {"kind": "form", "family": "Beam", "part": "B200x400"},
          "dataGroups": {
            "guid": "{1e2d3c4b-5a69-4788-9a0b-1c2d3e4f5061}",
            "instances": [
              {"catalogType": "Beam", "catalogItem": "Default"}
            ],
            "values": {
              "ObjectIdentity/@Mark": "B-101",
              "Qto_BeamBaseQuantities/@Length": "2000",
              "IFC_Override/@IfcOverride": "IfcMember.IfcMemberType.PURLIN"
            }
          },
          "form": {
            "recipes": [
              {
                "kind": "extrusion",
                "floorType": 67,
                "uniqueId": 301,
                "structural": true,
                "sectionName": "200x400",
                "base": {
                  "profile": [
                    [3000, 2900, 5400],
                    [3000, 3100, 5400],
                    [3000, 3100, 5800],
                    [3000, 2900, 5800]
                  ]
                },
                "height": 2000,
                "sweepDirection": [1, 0, 0]
              }
            ]
          }
        },
        {
          "id": 1502,
          "pos": 18,
          "type": 2,
          "level": 4,
          "colour": 6,
          "label": {"kind": "space", "family": "Space", "part": "Room"},
          "dataGroups": {
            "guid": "{9c4d2e11-5f6a-4b7c-8d9e-0f1a2b3c4d31}",
            "instances": [
              {"catalogType": "Space", "catalogItem": "Default"}
            ],
            "values": {
              "ArchSpace/@number": "101",
              "ArchSpace/@label": "Bedroom",
              "ArchSpace/@height": "2800",
              "ArchSpace/@volume": "126672000000",
              "Space_IfcZone/@IfcZoneNames": "Dwelling"
            }
          },
          "space": {
            "spaceType": 3,
            "height": 2800,
            "footprint": [
              [100, 100, 3000],
              [7900, 100, 3000],
              [7900, 5900, 3000],
              [100, 5900, 3000]
            ]
          }
        },
        {
          "id": 1201,
          "pos": 19,
          "type": 2,
          "level": 2,
          "colour": 4,
          "label": {"kind": "frame", "family": "Door", "part": "Single 900"},
          "dataGroups": {
            "guid": "{7a0e3b22-0d4c-4b8e-8f3a-6e2d1c0b9a22}",
            "instances": [
              {"catalogType": "Door", "catalogItem": "Default"}
            ],
            "values": {
              "ArchDoor/Dimensions/@width": "900",
              "ArchDoor/Dimensions/@height": "2100",
              "IFC_Override/@Ifc4Override": "IfcDoor"
            }
          },
          "frame": {
            "frameType": 52,
            "name": "D01",
            "host": 1101,
            "localCoords": [1, 0, 0, 1000, 0, 1, 0, -100, 0, 0, 1, 0],
            "width": 900,
            "height": 2100,
            "depth": 200,
            "liningThickness": 50,
            "leafThickness": 40,
            "swing": "left",
            "senseDistance": 250
          }
        },
        {
          "id": 1202,
          "pos": 20,
          "type": 2,
          "level": 2,
          "colour": 4,
          "label": {"kind": "frame", "family": "Window", "part": "Casement 1200"},
          "dataGroups": {
            "guid": "{6b1f0c2d-3e4a-4b5c-8d6e-7f8091a2b3c4}",
            "instances": [
              {"catalogType": "Window", "catalogItem": "Casement"},
              {"catalogType": "Glazing", "catalogItem": "Triple"}
            ],
            "values": {
              "ArchWindow/Dimensions/@width": "1200",
              "ArchWindow/Dimensions/@height": "1200",
              "ArchWindow/@glazingArea": "1080000",
              "ArchWindow/Remark": "$PartName:.Width",
              "Pset_WindowCommon/@Reference": "WT-01",
              "GlazingData/@UValue": "0.7",
              "GlazingData/@Supplier": "unknown"
            }
          },
          "frame": {
            "frameType": 54,
            "name": "W01",
            "host": 1102,
            "localCoords": [0, -1, 0, 8100, 1, 0, 0, 1500, 0, 0, 1, 900],
            "width": 1200,
            "height": 1200,
            "depth": 200,
            "liningThickness": 60,
            "leafThickness": 60,
            "swing": "none",
            "senseDistance": 250
          }
        },
        {
          "id": 1203,
          "pos": 21,
          "type": 2,
          "level": 2,
          "colour": 4,
          "label": {"kind": "frame", "family": "Window", "part": "Casement 1200"},
          "dataGroups": {
            "guid": "{6b1f0c2d-3e4a-4b5c-8d6e-7f8091a2b3c5}",
            "instances": [
              {"catalogType": "Window", "catalogItem": "Casement"}
            ],
            "values": {
              "ArchWindow/Dimensions/@width": "1200",
              "ArchWindow/Dimensions/@height": "1200",
              "ArchWindow/@glazingArea": "1080000",
              "ArchWindow/Remark": "$PartName:.Width",
              "Pset_WindowCommon/@Reference": "WT-02"
            }
          },
          "frame": {
            "frameType": 54,
            "name": "W02",
            "host": 1112,
            "localCoords": [0, -1, 0, 8100, 1, 0, 0, 1500, 0, 0, 1, 3900],
            "width": 1200,
            "height": 1200,
            "depth": 200,
            "liningThickness": 60,
            "leafThickness": 60,
            "swing": "none",
            "senseDistance": 250
          }
        },
        {
          "id": 1601,
          "pos": 22,
          "type": 2,
          "level": 6,
          "colour": 5,
          "label": {"kind": "stair", "family": "Stair", "part": "Straight"},
          "stair": {
            "part": {"family": "Stair", "part": "Straight"},
            "landingPart": {"family": "Slab", "part": "Concrete 200"},
            "flights": [
              {
                "p1": [3500, 4000, 0],
                "p2": [7500, 4000, 0],
                "width": 1000,
                "risers": 17,
                "treads": 16,
                "riserHeight": 176.47058823529412,
                "treadDepth": 250,
                "nosing": 20,
                "carriageDepth": 150
              }
            ],
            "landings": [
              {
                "outline": [
                  [7500, 3500, 3000],
                  [7900, 3500, 3000],
                  [7900, 4500, 3000],
                  [7500, 4500, 3000]
                ],
                "thickness": 200
              }
            ],
            "stringers": [
              {"side": "left", "height": 300, "thickness": 50},
              {"side": "right", "height": 300, "thickness": 50}
            ]
          }
        },
        {
          "id": 1701,
          "pos": 23,
          "type": 2,
          "level": 7,
          "colour": 2,
          "label": {"kind": "roof", "family": "Roof", "part": "Tiles"},
          "roof": {
            "outline": [
              [-300, -300, 6000],
              [8300, -300, 6000],
              [8300, 6300, 6000],
              [-300, 6300, 6000]
            ],
            "slopes": [0.6, 0, 0.6, 0],
            "eaveHeight": 6000,
            "thickness": 250
          }
        },
        {
          "id": 1801,
          "pos": 24,
          "type": 2,
          "level": 8,
          "colour": 7,
          "label": {"kind": "form", "family": "Curtain Wall", "part": "CW 50"},
          "dataGroups": {
            "guid": "{2b3c4d5e-6f70-4182-93a4-b5c6d7e8f901}",
            "instances": [
              {"catalogType": "CurtainWall", "catalogItem": "Default"}
            ],
            "values": {"ObjectIdentity/@Mark": "CW-1"}
          },
          "curtainWall": {
            "origin": [2500, -400, 3000],
            "uAxis": [1, 0, 0],
            "vAxis": [0, 0, 1],
            "uCells": [1000, 1000, 1000],
            "vCells": [1400, 1400],
            "defaultPanel": {"offset": [0, 0], "thickness": [12, 12], "type": 1, "material": "Glass"},
            "defaultMullion": {"offset": [0, 0], "thickness": [25, 25], "type": 1, "material": "Aluminium", "profileArea": 2500}
          }
        },
        {
          "id": 1901,
          "pos": 25,
          "type": 3,
          "level": 9,
          "vertices": [
            [0, -1000, 0],
            [8000, -1000, 0]
          ]
        },
        {
          "id": 1902,
          "pos": 26,
          "type": 16,
          "level": 9,
          "centre": [1000, 0, 0],
          "axis1": 900,
          "axis2": 900,
          "rotation": [1, 0, 0, 0, 1, 0, 0, 0, 1],
          "start": 0,
          "sweep": 1.5707963267948966
        },
        {
          "id": 1903,
          "pos": 27,
          "type": 17,
          "level": 9,
          "text": "Ground floor",
          "origin": [4000, 3000, 0],
          "matrix": [1, 0, 0, 0, 1, 0, 0, 0, 1],
          "size": {"width": 250, "height": 250},
          "font": "Arial",
          "justification": 0
        },
        {
          "id": 1904,
          "pos": 28,
          "type": 4,
          "level": 9,
          "hidden": true,
          "class": 1,
          "vertices": [
            [0, 0, 0],
            [0, 6000, 0],
            [8000, 6000, 0]
          ]
        },
        {"id": 1905, "pos": 29, "type": 37, "graphic": false, "description": "Structure group"},
        {
          "id": 1303,
          "pos": 30,
          "type": 2,
          "level": 3,
          "label": {"kind": "adfCell", "family": "Opening", "part": "Shaft"},
          "adfCell": {
            "outline": [
              [5000, 4000, 3000],
              [7000, 4000, 3000],
              [7000, 5000, 3000],
              [5000, 5000, 3000]
            ],
            "localCoords": [1, 0, 0, 5000, 0, 1, 0, 4000, 0, 0, 1, 3000],
            "perforators": [
              {
                "profile": [
                  [5000, 4000, 3000],
                  [7000, 4000, 3000],
                  [7000, 5000, 3000],
                  [5000, 5000, 3000]
                ],
                "direction": [0, 0, -1],
                "depth": 200
              }
            ]
          }
        },
        {
          "id": 1951,
          "pos": 31,
          "type": 2,
          "level": 1,
          "dataGroups": {
            "instances": [
              {"catalogType": "PipeSegment", "catalogItem": "DN50"}
            ],
            "values": {
              "MEP_PortNesting/@PortName": "Inlet;Outlet",
              "MEP_PortNesting/@Flow": "SINK;SOURCE",
              "MEP_PortNesting/@SystemType": "DOMESTICCOLDWATER;DOMESTICCOLDWATER",
              "MEP_System/@Name": "Cold water-1"
            }
          },
          "name": "Pipe DN50",
          "mechanical": {
            "type": 1,
            "ends": [
              {
                "origin": [1000, 1000, 2500],
                "rotation": [-1, 0, 0, 0, -1, 0, 0, 0, 1],
                "connectedTo": null
              },
              {
                "origin": [3000, 1000, 2500],
                "rotation": [1, 0, 0, 0, 1, 0, 0, 0, 1],
                "connectedTo": {"elementId": 1952, "end": 0}
              }
            ]
          },
          "components": [
            {
              "type": 23,
              "base": [1000, 1000, 2500],
              "top": [3000, 1000, 2500],
              "baseRadius": 25,
              "topRadius": 25
            }
          ]
        },
        {
          "id": 1952,
          "pos": 32,
          "type": 2,
          "level": 1,
          "dataGroups": {
            "instances": [
              {"catalogType": "PipeFitting", "catalogItem": "Elbow DN50"}
            ],
            "values": {
              "MEP_PortNesting/@PortName": "Inlet;Outlet",
              "MEP_PortNesting/@Flow": "SINK;SOURCE",
              "MEP_PortNesting/@SystemType": "DOMESTICCOLDWATER;DOMESTICCOLDWATER",
              "MEP_System/@Name": "Cold water-2"
            }
          },
          "name": "Elbow DN50",
          "mechanical": {
            "type": 2,
            "ends": [
              {
                "origin": [3000, 1000, 2500],
                "rotation": [-1, 0, 0, 0, -1, 0, 0, 0, 1],
                "connectedTo": {"elementId": 1951, "end": 1}
              },
              {
                "origin": [3000, 1500, 2500],
                "rotation": [0, -1, 0, 1, 0, 0, 0, 0, 1],
                "connectedTo": null
              }
            ]
          },
          "components": [
            {
              "type": 23,
              "base": [3000, 1000, 2500],
              "top": [3000, 1500, 2500],
              "baseRadius": 25,
              "topRadius": 25
            }
          ]
        },
        {
          "id": 1961,
          "pos": 33,
          "type": 19,
          "level": 10,
          "description": "Dining table",
          "profile": {
            "type": 6,
            "vertices": [
              [2000, 2000, 0],
              [3600, 2000, 0],
              [3600, 2900, 0],
              [2000, 2900, 0]
            ]
          },
          "extrude": [0, 0, 750]
        },
        {
          "id": 1906,
          "pos": 34,
          "type": 27,
          "level": 9,
          "description": "Garden path",
          "order": 3,
          "closed": false,
          "poles": [
            [-1000, -3000, 0],
            [2000, -1500, 0],
            [5000, -4000, 0],
            [9000, -2500, 0]
          ]
        },
        {
          "id": 1907,
          "pos": 35,
          "type": 16,
          "level": 9,
          "description": "Pond edge",
          "centre": [11000, -3000, 0],
          "axis1": 1500,
          "axis2": 800,
          "rotation": [1, 0, 0, 0, 1, 0, 0, 0, 1],
          "start": 0.5,
          "sweep": 3.5
        },
        {
          "id": 1908,
          "pos": 36,
          "type": 24,
          "level": 9,
          "description": "Canopy",
          "uOrder": 3,
          "vOrder": 2,
          "uClosed": false,
          "vClosed": false,
          "uPoles": 3,
          "vPoles": 2,
          "poles": [
            [-2000, -1000, 2400],
            [-1000, -1000, 2900],
            [0, -1000, 2400],
            [-2000, 1000, 2400],
            [-1000, 1000, 2900],
            [0, 1000, 2400]
          ],
          "outerBoundaryActive": true
        },
        {
          "id": 1105,
          "pos": 37,
          "type": 2,
          "level": 1,
          "colour": 3,
          "description": "Garden wall",
          "label": {"kind": "compoundForm", "family": "Wall", "part": "Garden 200"},
          "compoundForm": {
            "id": 1105,
            "leaves": [
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 8,
                "partFamily": "Wall",
                "partName": "Facing 100",
                "base": {"start": [4000, 6320, 0], "end": [4000, 8320, 0]},
                "thickness": 100,
                "height": 1800,
                "offsetType": 3,
                "baseOffset": -100
              },
              {
                "kind": "linear",
                "floorType": 50,
                "uniqueId": 9,
                "partFamily": "Wall",
                "partName": "Common 100",
                "base": {"start": [4000, 6320, 0], "end": [4000, 8320, 0]},
                "thickness": 100,
                "height": 1800,
                "offsetType": 3,
                "baseOffset": 0
              }
            ]
          }
        },
        {
          "id": 1204,
          "pos": 38,
          "type": 2,
          "level": 2,
          "colour": 4,
          "label": {"kind": "frame", "family": "Door", "part": "Single 900"},
          "dataGroups": {
            "guid": "{3c6f1d84-9a2e-4f57-b1c3-5e7d9a0b2c44}",
            "instances": [
              {"catalogType": "Door", "catalogItem": "Default"}
            ],
            "values": {"ArchDoor/Dimensions/@width": "900", "ArchDoor/Dimensions/@height": "2100"}
          },
          "frame": {
            "frameType": 52,
            "name": "D02",
            "host": 1103,
            "localCoords": [-1, 0, 0, 5900, 0, -1, 0, 6320, 0, 0, 1, 0],
            "width": 900,
            "height": 2100,
            "depth": 420,
            "liningThickness": 50,
            "leafThickness": 40,
            "swing": "left",
            "senseDistance": 250
          }
        },
        {
          "id": 1991,
          "pos": 39,
          "type": 37,
          "graphic": false,
          "description": "Ground Floor",
          "dataGroups": {
            "guid": "{9c4d2e11-5f6a-4b7c-8d9e-0f1a2b3c4d40}",
            "instances": [
              {"catalogType": "Floor", "catalogItem": "Default"}
            ],
            "values": {"ArchFloor/@TypicalFloorHeight": "3000"}
          }
        },
        {
          "id": 1992,
          "pos": 40,
          "type": 37,
          "graphic": false,
          "description": "First Floor",
          "dataGroups": {
            "guid": "{9c4d2e11-5f6a-4b7c-8d9e-0f1a2b3c4d41}",
            "instances": [
              {"catalogType": "Floor", "catalogItem": "Default"}
            ],
            "values": {"ArchFloor/@TypicalFloorHeight": "3000"}
          }
        },
        {
          "id": 1962,
          "pos": 41,
          "type": 2,
          "level": 4,
          "description": "Armchair",
          "label": {"kind": "form", "family": "Furnishing", "part": "Armchair"},
          "form": {
            "recipes": [
              {
                "kind": "extrusion",
                "uniqueId": 400,
                "base": {
                  "profile": [
                    [6000, 4000, 3000],
                    [6800, 4000, 3000],
                    [6800, 4800, 3000],
                    [6000, 4800, 3000]
                  ]
                },
                "height": 900,
                "sweepDirection": [0, 0, 1]
              }
            ]
          }
        }
      ],
      "namedGroups": [
        {
          "elementId": 1905,
          "name": "Structure",
          "description": "Columns and beams",
          "type": "",
          "flags": 0,
          "members": [
            {"elementId": 1401, "attachmentId": 0},
            {"elementId": 1402, "attachmentId": 0},
            {"elementId": 1451, "attachmentId": 0},
            {"elementId": 3001, "attachmentId": 7}
          ]
        }
      ],
      "grids": [
        {
          "guid": "3f2504e0-4f89-41d3-9a0c-0305e82c3301",
          "name": "Grid",
          "descriptions": ["Main grid", "Structural"],
          "container": ["Ground Floor", "House", "Site"],
          "axes": [
            {
              "tag": "A",
              "kind": 1,
              "line": [
                [0, -2000, 0],
                [0, 8000, 0]
              ]
            },
            {
              "tag": "B",
              "kind": 1,
              "line": [
                [8000, -2000, 0],
                [8000, 8000, 0]
              ]
            },
            {
              "tag": "1",
              "kind": 2,
              "line": [
                [-2000, 0, 0],
                [10000, 0, 0]
              ]
            },
            {
              "tag": "2",
              "kind": 2,
              "line": [
                [-2000, 6000, 0],
                [10000, 6000, 0]
              ]
            }
          ]
        }
      ]
    }
  ],
  "references": [
    {
      "attachmentId": 7,
      "number": 1,
      "file": "structure.plx",
      "model": "Structure",
      "logicalName": "STR",
      "description": "Structural model",
      "transform": [1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0],
      "displayed": true,
      "children": [
        {
          "attachmentId": 8,
          "number": 2,
          "file": "site.plx",
          "model": "Site",
          "logicalName": "SITE",
          "description": "Site survey",
          "transform": [1.0, 0.0, 0.0, -20000.0, 0.0, 1.0, 0.0, -15000.0, 0.0, 0.0, 1.0, 0.0],
          "displayed": true,
          "children": []
        }
      ]
    },
    {
      "attachmentId": 9,
      "number": 3,
      "file": "site.plx",
      "model": "Site",
      "logicalName": "SURVEY-1998",
      "description": "Superseded site survey, switched off",
      "transform": [1.0, 0.0, 0.0, -20000.0, 0.0, 1.0, 0.0, -15000.0, 0.0, 0.0, 1.0, 0.0],
      "displayed": false,
      "children": []
    }
  ],
  "spatial": {
    "project": {
      "name": ["Sample House"],
      "ids": [
        {"value": 9001}
      ],
      "site": {
        "name": ["Site"],
        "ids": [
          {"value": 9002}
        ],
        "buildings": [
          {
            "name": ["House"],
            "ids": [
              {"value": 9003}
            ],
            "baseElevation": 0,
            "floors": [
              {
                "name": ["Ground Floor"],
                "description": "GF",
                "ids": [
                  {"value": 9004}
                ],
                "elementId": 1991,
                "floorType": 1,
                "elevation": 0,
                "baseElevation": 0,
                "subFloors": []
              },
              {
                "name": ["First Floor"],
                "description": "1F",
                "ids": [
                  {"value": 9005}
                ],
                "elementId": 1992,
                "floorType": 1,
                "elevation": 3000,
                "baseElevation": 3000,
                "subFloors": []
              }
            ]
          }
        ]
      }
    }
  },
  "catalog": {
    "types": [
      {
        "name": "PipeSegment",
        "items": [
          {
            "name": "DN50",
            "values": {}
          }
        ],
        "definitions": [
          {"name": "ObjectIdentity"},
          {"name": "MEP_PortNesting"},
          {"name": "MEP_System"}
        ]
      },
      {
        "name": "PipeFitting",
        "items": [
          {
            "name": "Elbow DN50",
            "values": {}
          }
        ],
        "definitions": [
          {"name": "ObjectIdentity"},
          {"name": "MEP_PortNesting"},
          {"name": "MEP_System"}
        ]
      },
      {
        "name": "Wall",
        "items": [
          {
            "name": "Default",
            "values": {"WallData/@FireRating": "F90"}
          }
        ],
        "definitions": [
          {"name": "WallData"},
          {"name": "ObjectIdentity"},
          {"name": "Classification"},
          {"name": "Qto_WallBaseQuantities"}
        ]
      },
      {
        "name": "Beam",
        "items": [
          {
            "name": "Default",
            "values": {}
          }
        ],
        "definitions": [
          {"name": "ObjectIdentity"},
          {"name": "Qto_BeamBaseQuantities"},
          {"name": "IFC_Override", "custom": true}
        ]
      },
      {
        "name": "CurtainWall",
        "items": [
          {
            "name": "Default",
            "values": {}
          }
        ],
        "definitions": [
          {"name": "ObjectIdentity"}
        ]
      },
      {
        "name": "Door",
        "items": [
          {
            "name": "Default",
            "values": {"ArchDoor/Dimensions/@width": "900"}
          }
        ],
        "definitions": [
          {"name": "ArchDoor"},
          {"name": "IFC_Override", "custom": true}
        ]
      },
      {
        "name": "Space",
        "items": [
          {
            "name": "Default",
            "values": {}
          }
        ],
        "definitions": [
          {"name": "ArchSpace"},
          {"name": "Space_IfcZone"}
        ]
      },
      {
        "name": "Window",
        "items": [
          {
            "name": "Casement",
            "values": {}
          }
        ],
        "definitions": [
          {"name": "ArchWindow"},
          {"name": "Pset_WindowCommon", "custom": true}
        ]
      },
      {
        "name": "Glazing",
        "items": [
          {
            "name": "Triple",
            "values": {}
          }
        ],
        "definitions": [
          {"name": "GlazingData"}
        ]
      },
      {
        "name": "Floor",
        "items": [
          {
            "name": "Default",
            "values": {}
          }
        ],
        "definitions": [
          {"name": "ArchFloor"}
        ]
      },
      {
        "name": "IfcZone",
        "items": [
          {
            "name": "Dwelling",
            "values": {"ZoneData/@Function": "Residential"}
          }
        ],
        "definitions": [
          {"name": "ZoneData"}
        ]
      }
    ],
    "definitions": {
      "MEP_PortNesting": {
        "displayName": "Ports",
        "items": [
          {
            "xpath": "MEP_PortNesting/@PortName",
            "itemType": 4097,
            "dataType": "string",
            "displayName": "Port names"
          },
          {
            "xpath": "MEP_PortNesting/@Flow",
            "itemType": 4097,
            "dataType": "string",
            "displayName": "Flow directions"
          },
          {
            "xpath": "MEP_PortNesting/@SystemType",
            "itemType": 4097,
            "dataType": "string",
            "displayName": "System types"
          }
        ]
      },
      "MEP_System": {
        "displayName": "System",
        "items": [
          {"xpath": "MEP_System/@Name", "itemType": 4097, "dataType": "string", "displayName": "System name"}
        ]
      },
      "Qto_WallBaseQuantities": {
        "displayName": "Wall quantities",
        "items": [
          {
            "xpath": "Qto_WallBaseQuantities/@Length",
            "itemType": 4097,
            "dataType": "bWorkingUnitsType",
            "displayName": "Length"
          },
          {
            "xpath": "Qto_WallBaseQuantities/@Height",
            "itemType": 4097,
            "dataType": "bWorkingUnitsType",
            "displayName": "Height"
          },
          {
            "xpath": "Qto_WallBaseQuantities/@Width",
            "itemType": 4097,
            "dataType": "bWorkingUnitsType",
            "displayName": "Width"
          }
        ]
      },
      "Qto_BeamBaseQuantities": {
        "displayName": "Beam quantities",
        "items": [
          {
            "xpath": "Qto_BeamBaseQuantities/@Length",
            "itemType": 4097,
            "dataType": "bWorkingUnitsType",
            "displayName": "Length"
          }
        ]
      },
      "WallData": {
        "displayName": "Wall data",
        "items": [
          {
            "xpath": "WallData/@FireRating",
            "itemType": 4097,
            "dataType": "string",
            "displayName": "Fire rating",
            "maxLength": 32
          }
        ]
      },
      "ObjectIdentity": {
        "displayName": "Identity",
        "items": [
          {"xpath": "ObjectIdentity/@Mark", "itemType": 4097, "dataType": "string", "displayName": "Mark"}
        ]
      },
      "ArchDoor": {
        "displayName": "Door",
        "items": [
          {
            "xpath": "ArchDoor/Dimensions/@width",
            "itemType": 4097,
            "dataType": "bWorkingUnitsType",
            "displayName": "Width"
          },
          {
            "xpath": "ArchDoor/Dimensions/@height",
            "itemType": 4097,
            "dataType": "bWorkingUnitsType",
            "displayName": "Height"
          }
        ]
      },
      "Classification": {
        "displayName": "Classification",
        "items": [
          {
            "xpath": "Classification/@Uniclass",
            "dataType": "bClassificationType",
            "displayName": "Uniclass",
            "classificationSystem": "Uniclass 2015"
          }
        ]
      },
      "IFC_Override": {
        "displayName": "IFC override",
        "items": [
          {"xpath": "IFC_Override/@Ifc4Override", "itemType": 4097, "dataType": "string"},
          {"xpath": "IFC_Override/@IfcOverride", "itemType": 4097, "dataType": "string"}
        ]
      },
      "ArchSpace": {
        "displayName": "Space",
        "items": [
          {"xpath": "ArchSpace/@number", "itemType": 4097, "dataType": "string", "displayName": "Number"},
          {"xpath": "ArchSpace/@label", "itemType": 4097, "dataType": "string", "displayName": "Name"},
          {
            "xpath": "ArchSpace/@height",
            "itemType": 4097,
            "dataType": "bWorkingUnitsType",
            "displayName": "Height"
          },
          {
            "xpath": "ArchSpace/@volume",
            "itemType": 4097,
            "dataType": "bVolumeUnitsType",
            "displayName": "Volume"
          }
        ]
      },
      "ArchWindow": {
        "displayName": "Window",
        "items": [
          {
            "xpath": "ArchWindow/Dimensions/@width",
            "itemType": 4097,
            "dataType": "bWorkingUnitsType",
            "displayName": "Width"
          },
          {
            "xpath": "ArchWindow/Dimensions/@height",
            "itemType": 4097,
            "dataType": "bWorkingUnitsType",
            "displayName": "Height"
          },
          {
            "xpath": "ArchWindow/@glazingArea",
            "itemType": 4097,
            "dataType": "bAreaUnitsType",
            "displayName": "Glazing area"
          },
          {"xpath": "ArchWindow/Remark", "itemType": 16387, "dataType": "string", "displayName": "Remark"}
        ]
      },
      "Pset_WindowCommon": {
        "items": [
          {"xpath": "Pset_WindowCommon/@Reference", "itemType": 4097, "dataType": "string"}
        ]
      },
      "ArchFloor": {
        "displayName": "Floor",
        "items": [
          {
            "xpath": "ArchFloor/@TypicalFloorHeight",
            "itemType": 4097,
            "dataType": "bWorkingUnitsType",
            "displayName": "Typical floor height"
          }
        ]
      },
      "ZoneData": {
        "displayName": "Zone data",
        "items": [
          {"xpath": "ZoneData/@Function", "itemType": 4097, "dataType": "string", "displayName": "Function"}
        ]
      },
      "Space_IfcZone": {
        "items": [
          {
            "xpath": "Space_IfcZone/@IfcZoneNames",
            "itemType": 4097,
            "dataType": "string",
            "displayName": "IfcZoneNames"
          }
        ]
      },
      "GlazingData": {
        "displayName": "Glazing",
        "items": [
          {"xpath": "GlazingData/@UValue", "itemType": 4097, "dataType": "double", "displayName": "U-value"},
          {"xpath": "GlazingData/@Supplier", "itemType": 4097, "dataType": "string", "displayName": "Supplier"}
        ]
      }
    }
  },
  "classificationSystems": [
    {
      "name": "Uniclass 2015",
      "nodes": [
        {"code": "EF_25_10", "label": "Walls", "table": "Elements/functions", "source": "NBS"}
      ]
    }
  ],
  "materials": [
    {
      "name": "Brick",
      "palette": "Masonry",
      "source": "model",
      "baseColour": [0.7, 0.3, 0.2],
      "maps": [
        {"type": 1, "enabled": true, "value": 0.4}
      ]
    },
    {"name": "Glass", "palette": "Glazing", "source": "model", "baseColour": [0.6, 0.8, 0.9]},
    {
      "name": "Aluminium",
      "palette": "Metals",
      "source": "library",
      "library": "materials/metals.pal",
      "baseColour": [0.75, 0.75, 0.78]
    }
  ],
  "parts": [
    {
      "family": "Wall",
      "part": "Brick 200",
      "renderMaterial": "Brick",
      "palette": "Masonry",
      "symbology": {"colour": 3, "style": 0, "weight": 2, "level": 1}
    },
    {"family": "IFC", "part": "IfcWall"},
    {"family": "IFC", "part": "IfcDoor"},
    {"family": "Wall", "part": "Cavity 420"}
  ],
  "families": [
    {"name": "Wall", "description": "Walls", "kind": "form"},
    {"name": "IFC", "description": "IFC classes", "kind": "ifc"}
  ],
  "cellLibraries": [
    {
      "name": "IFC_doors",
      "frames": [
        {
          "name": "Single 900",
          "frame": {"frameType": 52, "width": 900, "height": 2100, "depth": 100, "swing": "right"}
        },
        {
          "name": "IFC_AA",
          "frame": {
            "frameType": 52,
            "width": 900,
            "height": 2100,
            "depth": 100,
            "swing": "none",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [850, 0, 0],
                    [900, 0, 0],
                    [900, 0, 2050],
                    [850, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [900, 0, 2050],
                    [900, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [850, 30, 0],
                    [850, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [740, -20, 1000],
                    [790, -20, 1000],
                    [790, -20, 1050],
                    [740, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_AB",
          "frame": {
            "frameType": 52,
            "width": 900,
            "height": 2100,
            "depth": 100,
            "swing": "left",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [850, 0, 0],
                    [900, 0, 0],
                    [900, 0, 2050],
                    [850, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [900, 0, 2050],
                    [900, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [850, 30, 0],
                    [850, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [740, -20, 1000],
                    [790, -20, 1000],
                    [790, -20, 1050],
                    [740, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_AC",
          "frame": {
            "frameType": 52,
            "width": 1800,
            "height": 2100,
            "depth": 100,
            "swing": "double",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [1750, 0, 0],
                    [1800, 0, 0],
                    [1800, 0, 2050],
                    [1750, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [1800, 0, 2050],
                    [1800, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [900, 30, 0],
                    [900, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [900, 30, 0],
                    [1750, 30, 0],
                    [1750, 30, 2050],
                    [900, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [790, -20, 1000],
                    [840, -20, 1000],
                    [840, -20, 1050],
                    [790, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [960, -20, 1000],
                    [1010, -20, 1000],
                    [1010, -20, 1050],
                    [960, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_AD",
          "frame": {
            "frameType": 52,
            "width": 1800,
            "height": 2100,
            "depth": 100,
            "swing": "double",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [1750, 0, 0],
                    [1800, 0, 0],
                    [1800, 0, 2050],
                    [1750, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [1800, 0, 2050],
                    [1800, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [900, 30, 0],
                    [900, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [900, 30, 0],
                    [1750, 30, 0],
                    [1750, 30, 2050],
                    [900, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [790, -20, 1000],
                    [840, -20, 1000],
                    [840, -20, 1050],
                    [790, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [960, -20, 1000],
                    [1010, -20, 1000],
                    [1010, -20, 1050],
                    [960, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_AE",
          "frame": {
            "frameType": 52,
            "width": 900,
            "height": 2100,
            "depth": 100,
            "swing": "left",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [850, 0, 0],
                    [900, 0, 0],
                    [900, 0, 2050],
                    [850, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [900, 0, 2050],
                    [900, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [850, 30, 0],
                    [850, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [740, -20, 1000],
                    [790, -20, 1000],
                    [790, -20, 1050],
                    [740, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_AF",
          "frame": {
            "frameType": 52,
            "width": 1800,
            "height": 2100,
            "depth": 100,
            "swing": "double",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [1750, 0, 0],
                    [1800, 0, 0],
                    [1800, 0, 2050],
                    [1750, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [1800, 0, 2050],
                    [1800, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [900, 30, 0],
                    [900, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [900, 30, 0],
                    [1750, 30, 0],
                    [1750, 30, 2050],
                    [900, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [790, -20, 1000],
                    [840, -20, 1000],
                    [840, -20, 1050],
                    [790, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [960, -20, 1000],
                    [1010, -20, 1000],
                    [1010, -20, 1050],
                    [960, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_BA",
          "frame": {
            "frameType": 52,
            "width": 1800,
            "height": 2100,
            "depth": 100,
            "swing": "none",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [1750, 0, 0],
                    [1800, 0, 0],
                    [1800, 0, 2050],
                    [1750, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [1800, 0, 2050],
                    [1800, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [900, 30, 0],
                    [900, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [900, 30, 0],
                    [1750, 30, 0],
                    [1750, 30, 2050],
                    [900, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [790, -20, 1000],
                    [840, -20, 1000],
                    [840, -20, 1050],
                    [790, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [960, -20, 1000],
                    [1010, -20, 1000],
                    [1010, -20, 1050],
                    [960, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_BB",
          "frame": {
            "frameType": 52,
            "width": 900,
            "height": 2100,
            "depth": 100,
            "swing": "none",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [850, 0, 0],
                    [900, 0, 0],
                    [900, 0, 2050],
                    [850, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [900, 0, 2050],
                    [900, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [850, 30, 0],
                    [850, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [740, -20, 1000],
                    [790, -20, 1000],
                    [790, -20, 1050],
                    [740, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_BC",
          "frame": {
            "frameType": 52,
            "width": 900,
            "height": 2100,
            "depth": 100,
            "swing": "none",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [850, 0, 0],
                    [900, 0, 0],
                    [900, 0, 2050],
                    [850, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [900, 0, 2050],
                    [900, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [850, 30, 0],
                    [850, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [740, -20, 1000],
                    [790, -20, 1000],
                    [790, -20, 1050],
                    [740, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_BD",
          "frame": {
            "frameType": 52,
            "width": 1800,
            "height": 2100,
            "depth": 100,
            "swing": "none",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [1750, 0, 0],
                    [1800, 0, 0],
                    [1800, 0, 2050],
                    [1750, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [1800, 0, 2050],
                    [1800, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [900, 30, 0],
                    [900, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [900, 30, 0],
                    [1750, 30, 0],
                    [1750, 30, 2050],
                    [900, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [790, -20, 1000],
                    [840, -20, 1000],
                    [840, -20, 1050],
                    [790, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [960, -20, 1000],
                    [1010, -20, 1000],
                    [1010, -20, 1050],
                    [960, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_BE",
          "frame": {
            "frameType": 52,
            "width": 900,
            "height": 2100,
            "depth": 100,
            "swing": "none",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [850, 0, 0],
                    [900, 0, 0],
                    [900, 0, 2050],
                    [850, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [900, 0, 2050],
                    [900, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [850, 30, 0],
                    [850, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [740, -20, 1000],
                    [790, -20, 1000],
                    [790, -20, 1050],
                    [740, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_BF",
          "frame": {
            "frameType": 52,
            "width": 900,
            "height": 2100,
            "depth": 100,
            "swing": "none",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [50, 0, 0],
                    [50, 0, 2050],
                    [0, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [850, 0, 0],
                    [900, 0, 0],
                    [900, 0, 2050],
                    [850, 0, 2050]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 2050],
                    [900, 0, 2050],
                    [900, 0, 2100],
                    [0, 0, 2100]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [50, 30, 0],
                    [850, 30, 0],
                    [850, 30, 2050],
                    [50, 30, 2050]
                  ]
                },
                "height": 40,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [740, -20, 1000],
                    [790, -20, 1000],
                    [790, -20, 1050],
                    [740, -20, 1050]
                  ]
                },
                "height": 140,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_XX",
          "frame": {
            "frameType": 54,
            "width": 1200,
            "height": 1200,
            "depth": 100,
            "swing": "none",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 60],
                    [60, 0, 60],
                    [60, 0, 1140],
                    [0, 0, 1140]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [1140, 0, 60],
                    [1200, 0, 60],
                    [1200, 0, 1140],
                    [1140, 0, 1140]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [1200, 0, 0],
                    [1200, 0, 60],
                    [0, 0, 60]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 1140],
                    [1200, 0, 1140],
                    [1200, 0, 1200],
                    [0, 0, 1200]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [60, 45, 60],
                    [1140, 45, 60],
                    [1140, 45, 1140],
                    [60, 45, 1140]
                  ]
                },
                "height": 10,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        },
        {
          "name": "IFC_XY",
          "frame": {
            "frameType": 54,
            "width": 1200,
            "height": 1200,
            "depth": 100,
            "swing": "none",
            "parts": [
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 60],
                    [60, 0, 60],
                    [60, 0, 1140],
                    [0, 0, 1140]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [1140, 0, 60],
                    [1200, 0, 60],
                    [1200, 0, 1140],
                    [1140, 0, 1140]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 0],
                    [1200, 0, 0],
                    [1200, 0, 60],
                    [0, 0, 60]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [0, 0, 1140],
                    [1200, 0, 1140],
                    [1200, 0, 1200],
                    [0, 0, 1200]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [60, 45, 60],
                    [1140, 45, 60],
                    [1140, 45, 1140],
                    [60, 45, 1140]
                  ]
                },
                "height": 10,
                "sweepDirection": [0, 1, 0]
              },
              {
                "kind": "extrusion",
                "base": {
                  "profile": [
                    [60, 0, 575],
                    [1140, 0, 575],
                    [1140, 0, 625],
                    [60, 0, 625]
                  ]
                },
                "height": 100,
                "sweepDirection": [0, 1, 0]
              }
            ]
          }
        }
      ]
    }
  ],
  "gcs": {
    "name": "LV95",
    "description": "National grid",
    "datum": "CH1903+",
    "verticalDatum": "LN02",
    "projection": "Oblique Mercator",
    "unit": {"standardNumber": 2075},
    "transformer": [0.8660254037844387, -0.5, 0, 2600667.47, 0.5, 0.8660254037844387, 0, 1199668.42, 0, 0, 1, 540],
    "origin": {"latitude": 46.9481, "longitude": 7.4474, "elevation": 540}
  }
}
