{"format": "hsa-design/1",
  "session": {"frameworkLoaded": true, "frameworkVersion": "10.12.00.45"},
  "models": [{"id": 0, "name": "Default", "units": {"master": 2125, "storage": 2075, "uorPerStorage": 1000.0},
    "levels": [{"id": 1, "name": "Walls", "displayed": true}],
    "elements": [
      {"id": 201, "pos": 1, "type": 3, "level": 1, "vertices": [[0, 0, 0], [6000, 0, 0]],
       "dataGroups": {"guid": "{0a5e3f10-1b2c-4d3e-8f40-5a6b7c8d9e01}",
         "instances": [{"catalogType": "Wall", "catalogItem": "Default"}],
         "values": {"Pset_WallCommon/@Width": "200", "Pset_WallCommon/@Height": "2800",
           "Dimensions/@Length": "6000", "Dimensions/@Area": "16800000",
           "WallData/@FireRating": "F90",
           "Classification/@Alpha": "A-1", "Classification/@Zeta": "23-13 35 11"}}},
      {"id": 202, "pos": 2, "type": 3, "level": 1, "vertices": [[0, 0, 0], [0, 4000, 0]],
       "dataGroups": {"guid": "{0a5e3f10-1b2c-4d3e-8f40-5a6b7c8d9e02}",
         "instances": [{"catalogType": "Wall", "catalogItem": "Default"}],
         "values": {"Dimensions/@Length": "4000", "Dimensions/@Area": "11200000", "Dimensions/@Remark": "short",
           "Classification/@Zeta": "23-13 35 11"}}},
      {"id": 203, "pos": 3, "type": 3, "level": 1, "vertices": [[0, 0, 0], [0, 0, 3000]],
       "dataGroups": {"guid": "{0a5e3f10-1b2c-4d3e-8f40-5a6b7c8d9e03}",
         "instances": [{"catalogType": "Wall"}],
         "values": {"WallData/@FireRating": "F30"}}}]}],
  "catalog": {"types": [{"name": "Wall", "items": [{"name": "Default", "values": {"WallData/@FireRating": "F60"}}],
      "definitions": [{"name": "Pset_WallCommon"}, {"name": "Dimensions"}, {"name": "WallData"},
        {"name": "Classification"}]}],
    "definitions": {
      "Pset_WallCommon": {"items": [
        {"xpath": "Pset_WallCommon/@Width", "dataType": "bWorkingUnitsType"},
        {"xpath": "Pset_WallCommon/@Height", "dataType": "bWorkingUnitsType"}]},
      "Dimensions": {"items": [
        {"xpath": "Dimensions/@Length", "dataType": "bWorkingUnitsType"},
        {"xpath": "Dimensions/@Area", "dataType": "bAreaUnitsType"},
        {"xpath": "Dimensions/@Remark", "dataType": "string"}]},
      "WallData": {"items": [{"xpath": "WallData/@FireRating", "dataType": "string"}]},
      "Classification": {"items": [
        {"xpath": "Classification/@Alpha", "dataType": "bClassificationType", "classificationSystem": "Alpha codes"},
        {"xpath": "Classification/@Zeta", "dataType": "bClassificationType", "classificationSystem": "Zeta codes"}]}}},
  "spatial": {"project": {"name": ["Props Project"], "ids": [{"value": 9101}], "elementId": 203,
    "site": {"name": ["Site"], "ids": [{"value": 9102}]}}},
  "classificationSystems": [
    {"name": "Alpha codes", "nodes": [{"code": "A-1", "label": "Alpha one", "table": "Table A", "source": "Alpha"}]},
    {"name": "Zeta codes", "nodes": [
      {"code": "23-13 35 11", "label": "Walls", "table": "Table 23", "source": "Zeta"},
      {"code": "23-13 35 13", "label": "Partitions", "table": "Table 23", "source": "Zeta"}]}]
}
