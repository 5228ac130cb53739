{
  "format": "hsa-design/1",
  "nextElementId": 3000,
  "session": {"frameworkVersion": "10.12.00.45", "activeLabelByPart": {"colour": 1, "style": 0, "weight": 1, "level": 1}},
  "framework": {"spaceSenseDistance": 300, "asmMateReach": 500, "spaceGapTolerance": 10},
  "models": [
    {
      "id": 0, "name": "House", "type": 0, "is3d": true,
      "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000},
      "levels": [
        {"id": 1, "name": "A-WALL"}, {"id": 2, "name": "A-DOOR"}, {"id": 3, "name": "A-SLAB"},
        {"id": 4, "name": "A-SPACE"}, {"id": 5, "name": "S-COLS"}, {"id": 6, "name": "A-ROOF"},
        {"id": 7, "name": "A-STAIR"}, {"id": 8, "name": "A-GLAZ"}
      ],
      "elements": [
        {"id": 1101, "pos": 1, "type": 2, "level": 1, "colour": 3,
         "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
         "ids": [{"value": 1101, "guid": "0b6a2f10-6a4e-4c59-9d1a-3f0f2c1b7a01"}],
         "extraData": {"40": ["PROPERTYNAME,Pset_WallCommon", "PROPERTY,IfcLabel,Reference,W-01"]},
         "form": {"recipes": [{
           "kind": "linear", "floorType": 50, "uniqueId": 1, "partFamily": "Wall", "partName": "Brick 200",
           "base": {"start": [0, 0, 0], "end": [6000, 0, 0]},
           "thickness": 200, "height": 2800, "offsetType": 2,
           "qPlane": {"origin": [6000, 0, 0], "normal": [-1, 0, 0]},
           "clipPlanes": [{"origin": [0, 0, 2800], "normal": [0, 0, -1], "kind": 16}],
           "properties": [{"name": "FireRating", "unitType": 7, "values": ["F90"]}],
           "features": [{
             "typeId": -100009, "name": "Opening 1", "mode": 2, "sweep": 3, "direction": [0, 150, 0],
             "tool": {"profile": [[1000, 0, 0], [1900, 0, 0], [1900, 0, 2100], [1000, 0, 2100]]}}]}]}},
        {"id": 1102, "pos": 2, "type": 2, "level": 1, "colour": 3,
         "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
         "propertySets": [{"name": "Pset_WallCommon", "properties": [
           {"name": "IsExternal", "type": 2, "value": 1},
           {"name": "ThermalTransmittance", "units": "IfcThermalTransmittanceMeasure", "type": 4, "value": 0.24},
           {"name": "Reference", "type": 1, "value": "W-02"},
           {"name": "Comment"}]}],
         "form": {"recipes": [{
           "kind": "linear", "floorType": 50, "uniqueId": 2,
           "base": {"start": [6000, 0, 0], "end": [6000, 4000, 0]},
           "thickness": 200, "height": 2800, "offsetType": 2,
           "features": [{
             "typeId": -100009, "name": "Opening 2", "mode": 2, "sweep": 3, "direction": [150, 0, 0],
             "tool": {"profile": [[6000, 1500, 900], [6000, 2700, 900], [6000, 2700, 2100], [6000, 1500, 2100]]}}]}]}},
        {"id": 1103, "pos": 3, "type": 2, "level": 1, "colour": 3,
         "label": {"kind": "compoundForm", "family": "Wall", "part": "Cavity 365"},
         "description": "External wall",
         "compoundForm": {"id": 1103, "corner": "mitre", "leaves": [
           {"kind": "linear", "floorType": 50, "uniqueId": 5, "partFamily": "Wall", "partName": "Brick 100",
            "base": {"start": [6000, 4000, 0], "end": [0, 4000, 0]}, "thickness": 100, "height": 2800, "offsetType": 3},
           {"kind": "linear", "floorType": 50, "uniqueId": 6, "partFamily": "Wall", "partName": "Insulation 100",
            "base": {"start": [6000, 4000, 0], "end": [0, 4000, 0]}, "thickness": 100, "height": 2800, "offsetType": 3,
            "baseOffset": -100},
           {"kind": "linear", "floorType": 50, "uniqueId": 7, "partFamily": "Wall", "partName": "Block 165",
            "base": {"start": [6000, 4000, 0], "end": [0, 4000, 0]}, "thickness": 165, "height": 2800, "offsetType": 3,
            "baseOffset": -200}]}},
        {"id": 1104, "pos": 4, "type": 2, "level": 1, "colour": 3,
         "label": {"kind": "form", "family": "Wall", "part": "Brick 200"},
         "form": {"recipes": [{
           "kind": "arc", "floorType": 50, "uniqueId": 8,
           "base": {"centre": [0, 2000, 0], "radius": 2000, "start": 1.5707963267948966, "sweep": 3.141592653589793},
           "thickness": 200, "height": 2800, "offsetType": 2}]}},
        {"id": 1201, "pos": 5, "type": 2, "level": 2, "colour": 4,
         "label": {"kind": "frame", "family": "Door", "part": "Single 900"},
         "frame": {"frameType": 52, "name": "D01", "host": 1101,
                   "localCoords": [1, 0, 0, 1000, 0, 1, 0, -100, 0, 0, 1, 0],
                   "width": 900, "height": 2100, "depth": 200, "liningThickness": 50, "leafThickness": 40,
                   "swing": "left", "senseDistance": 250,
                   "parts": [{"kind": "extrusion", "partFamily": "Door", "partName": "Leaf",
                              "base": {"profile": [[1050, -20, 0], [1850, -20, 0], [1850, 20, 0], [1050, 20, 0]]},
                              "height": 2050}]}},
        {"id": 1202, "pos": 6, "type": 2, "level": 2, "colour": 4,
         "label": {"kind": "frame", "family": "Window", "part": "Casement 1200"},
         "frame": {"frameType": 54, "name": "W01", "host": 1102,
                   "localCoords": [0, -1, 0, 6100, 1, 0, 0, 1500, 0, 0, 1, 900],
                   "width": 1200, "height": 1200, "depth": 200, "liningThickness": 60, "leafThickness": 60,
                   "swing": "none", "senseDistance": 250,
                   "perforator": {"profile": [[6100, 1500, 900], [6100, 2700, 900], [6100, 2700, 2100], [6100, 1500, 2100]],
                                  "depth": 200}}},
        {"id": 1301, "pos": 7, "type": 2, "level": 3, "colour": 2,
         "label": {"kind": "form", "family": "Slab", "part": "Concrete 200"},
         "form": {"recipes": [{
           "kind": "slab", "floorType": 56, "uniqueId": 3,
           "base": {"outline": [[-100, -100, 0], [6100, -100, 0], [6100, 4100, 0], [-100, 4100, 0]],
                    "holes": [[[4000, 2500, 0], [5000, 2500, 0], [5000, 3800, 0], [4000, 3800, 0]]]},
           "thickness": 200, "sweepDirection": [0, 0, -1]}]}},
        {"id": 1302, "pos": 8, "type": 2, "level": 3, "colour": 2,
         "label": {"kind": "form", "family": "Slab", "part": "Concrete 200"},
         "form": {"recipes": [{
           "kind": "slab", "floorType": 56, "uniqueId": 9,
           "base": {"outline": [[-100, -100, 3000], [6100, -100, 3000], [6100, 4100, 3000], [-100, 4100, 3000]]},
           "thickness": 200, "sweepDirection": [0, 0, -1]}]}},
        {"id": 1401, "pos": 9, "type": 2, "level": 5, "colour": 1,
         "label": {"kind": "form", "family": "Column", "part": "C300"},
         "form": {"recipes": [{
           "kind": "extrusion", "floorType": 66, "uniqueId": 4, "structural": true, "sectionName": "300x300",
           "base": {"profile": [[2850, 2850, 0], [3150, 2850, 0], [3150, 3150, 0], [2850, 3150, 0]]},
           "height": 2800, "sweepDirection": [0, 0, 1]}]}},
        {"id": 1402, "pos": 10, "type": 2, "level": 5, "colour": 1,
         "label": {"kind": "form", "family": "Beam", "part": "B200x400"},
         "form": {"recipes": [{
           "kind": "path", "floorType": 67, "uniqueId": 10, "structural": true, "sectionName": "200x400",
           "base": {"profile": [[-100, 0, 2400], [100, 0, 2400], [100, 0, 2800], [-100, 0, 2800]],
                    "path": [[0, 0, 2600], [6000, 0, 2600]]},
           "sweepDirection": null}]}},
        {"id": 1501, "pos": 11, "type": 2, "level": 4, "colour": 6,
         "label": {"kind": "space", "family": "Space", "part": "Room"},
         "space": {"spaceType": 1, "height": 2800, "floor": "Ground Floor",
                   "footprint": [[100, 100, 0], [5900, 100, 0], [5900, 3900, 0], [100, 3900, 0]]}},
        {"id": 1502, "pos": 12, "type": 2, "level": 4, "colour": 6,
         "label": {"kind": "space", "family": "Space", "part": "Room"},
         "space": {"spaceType": 1, "height": 2700, "floor": "First Floor",
                   "footprint": [[100, 100, 3000], [5900, 100, 3000], [5900, 3900, 3000], [100, 3900, 3000]],
                   "holes": [[[4000, 2500, 3000], [5000, 2500, 3000], [5000, 3800, 3000], [4000, 3800, 3000]]]}},
        {"id": 1601, "pos": 13, "type": 2, "level": 7, "colour": 5,
         "label": {"kind": "stair", "family": "Stair", "part": "Straight 1000"},
         "stair": {"flights": [
                     {"p1": [4500, 2500, 0], "p2": [4500, 3700, 1600], "width": 1000, "risers": 9, "treads": 8,
                      "riserHeight": 177.5, "treadDepth": 150, "nosing": 20, "carriageDepth": 200}],
                   "landings": [{"outline": [[4000, 3700, 1600], [5000, 3700, 1600], [5000, 3900, 1600], [4000, 3900, 1600]],
                                 "thickness": 200}],
                   "stringers": [{"side": "left", "height": 300, "thickness": 50}],
                   "part": {"family": "Stair", "part": "Flight"}, "landingPart": {"family": "Stair", "part": "Landing"}}},
        {"id": 1701, "pos": 14, "type": 2, "level": 6, "colour": 7,
         "label": {"kind": "roof", "family": "Roof", "part": "Tiles"},
         "roof": {"outline": [[-300, -300, 5900], [6300, -300, 5900], [6300, 4300, 5900], [-300, 4300, 5900]],
                  "slopes": [0.6, 0, 0.6, 0], "eaveHeight": 5900, "thickness": 250}},
        {"id": 1801, "pos": 15, "type": 2, "level": 8, "colour": 5,
         "label": {"kind": null, "family": "Curtain wall", "part": "Glazing"},
         "curtainWall": {"origin": [0, 0, 3000], "uAxis": [0, 1, 0], "vAxis": [0, 0, 1],
                         "uCells": [1300, 1300, 1400], "vCells": [1300, 1400],
                         "defaultPanel": {"offset": [0, 0], "thickness": [12, 12], "type": 1, "material": "Glass"},
                         "panels": {"2": {"offset": [0, 0], "thickness": [50, 50], "type": 1, "material": "Aluminium"}},
                         "defaultMullion": {"offset": [0, 0], "thickness": [50, 150], "type": 0, "material": "Aluminium",
                                            "windowSupport": false, "profileArea": 7500}}},
        {"id": 1901, "pos": 16, "type": 2, "level": 3,
         "label": {"kind": "adfCell", "family": "Opening", "part": "Shaft"},
         "adfCell": {"outline": [[4000, 2500, 3000], [5000, 2500, 3000], [5000, 3800, 3000], [4000, 3800, 3000]],
                     "localCoords": [1, 0, 0, 4000, 0, 1, 0, 2500, 0, 0, 1, 3000],
                     "perforators": [{"profile": [[4000, 2500, 3000], [5000, 2500, 3000], [5000, 3800, 3000], [4000, 3800, 3000]],
                                      "direction": [0, 0, -1], "depth": 200}]}}
      ]
    }
  ],
  "spatial": {
    "project": {
      "name": ["Sample", "House"], "ids": [{"value": 9001, "guid": "3f2504e0-4f89-11d3-9a0c-0305e82c3301"}],
      "site": {
        "name": ["Site"], "ids": [{"value": 9002}],
        "buildings": [{
          "name": ["House"], "ids": [{"value": 9003}], "baseElevation": 0,
          "floors": [
            {"name": ["Ground Floor"], "description": "GF", "ids": [{"value": 9004}], "floorType": 1, "elevation": 0,
             "baseElevation": 0,
             "subFloors": [{"name": ["Mezzanine"], "ids": [{"value": 9006}], "floorType": 4, "elevation": 1600,
                            "baseElevation": 1600, "subFloors": []}]},
            {"name": ["First Floor"], "description": "1F", "ids": [{"value": 9005}], "floorType": 1, "elevation": 3000,
             "baseElevation": 3000, "subFloors": []},
            {"name": ["Roof space"], "ids": [{"value": 9007}], "floorType": 2, "elevation": 5900}
          ]
        }]
      }
    }
  },
  "parts": [
    {"family": "Wall", "part": "Brick 200", "renderMaterial": "Brick", "palette": "Masonry",
     "symbology": {"colour": 3, "style": 0, "weight": 2, "level": 1}},
    {"family": "IFC", "part": "IfcWall"},
    {"family": "IFC", "part": "IfcDoor"}
  ],
  "families": [
    {"name": "Wall", "description": "Walls", "kind": "form"},
    {"name": "IFC", "description": "IFC classes", "kind": "ifc"}
  ],
  "cellLibraries": [
    {"name": "IFC_doors", "frames": [
      {"name": "Single 900", "frame": {"frameType": 52, "width": 900, "height": 2100, "depth": 100, "swing": "right"}}]}
  ]
}
