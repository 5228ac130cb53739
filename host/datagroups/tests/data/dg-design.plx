{
  "format": "hsa-design/1",
  "nextElementId": 2000,
  "models": [
    {
      "id": 0, "name": "Ground Floor", "type": 0, "is3d": true,
      "units": {"master": 2125, "storage": 2075, "uorPerStorage": 10000},
      "levels": [{"id": 1, "name": "A-WALL", "displayed": true, "colour": 3}],
      "elements": [
        {
          "id": 1101, "pos": 1, "type": 3, "level": 1,
          "vertices": [[0, 0, 0], [60000, 0, 0]],
          "dataGroups": {
            "guid": "{5D1C9A7E-2B34-4F0E-9C61-0A8B7E3D2F11}",
            "instances": [{"catalogType": "Wall", "catalogItem": "Default"}],
            "values": {"WallData/@FireRating": "F90", "ObjectIdentity/@Mark": "W-01", "IFC_Override/@Ifc4Override": "IfcWall"}
          }
        },
        {
          "id": 1201, "pos": 2, "type": 3, "level": 1,
          "vertices": [[10000, 0, 0], [19000, 0, 0]],
          "dataGroups": {
            "guid": "{7A0E3B22-0D4C-4B8E-8F3A-6E2D1C0B9A22}",
            "instances": [{"catalogType": "Door", "catalogItem": "Default"}],
            "values": {"ArchDoor/Dimensions/@width": "9000", "ArchDoor/Dimensions/@height": "21000", "ArchDoor/Remark": "front"}
          }
        },
        {"id": 1301, "pos": 3, "type": 3, "level": 1, "vertices": [[0, 0, 0], [0, 40000, 0]]}
      ]
    }
  ],
  "catalog": {
    "types": [
      {"name": "Wall", "items": [{"name": "Default", "values": {"WallData/@FireRating": "F30"}}],
       "definitions": [{"name": "WallData"}, {"name": "ObjectIdentity"}, {"name": "IFC_Override", "custom": true}]},
      {"name": "Door", "items": [{"name": "Default", "values": {"ArchDoor/Dimensions/@width": "9000", "Classification/@Uniclass": "Pr_30_59_24|Doors"}},
                                 {"name": "Wide", "values": {"ArchDoor/Dimensions/@width": "12000"}}],
       "definitions": [{"name": "ArchDoor"}, {"name": "Classification"}]}
    ],
    "definitions": {
      "WallData": {"displayName": "Wall data", "items": [
        {"xpath": "WallData/@FireRating", "dataType": "string", "displayName": "Fire rating", "maxLength": 8}]},
      "ObjectIdentity": {"displayName": "Identity", "items": [
        {"xpath": "ObjectIdentity/@Mark", "dataType": "string", "displayName": "Mark"}]},
      "IFC_Override": {"displayName": "IFC override", "items": [
        {"xpath": "IFC_Override/@Ifc4Override", "dataType": "string"}]},
      "ArchDoor": {"displayName": "Door", "schema": "DoorSchema", "items": [
        {"xpath": "ArchDoor/Dimensions/@width", "itemType": 4097, "dataType": "bWorkingUnitsType", "displayName": "Width"},
        {"xpath": "ArchDoor/Dimensions/@height", "itemType": 4097, "dataType": "bWorkingUnitsType", "displayName": "Height"},
        {"xpath": "ArchDoor/Dimensions/@area", "dataType": "bAreaUnitsType", "displayName": "Area"},
        {"xpath": "ArchDoor/Remark", "itemType": 16387, "dataType": "string", "displayName": "Mark", "minLength": 1, "maxLength": 40},
        {"xpath": "ArchDoor/@count", "dataType": "integer", "displayName": "Count"}]},
      "Classification": {"displayName": "Classification", "items": [
        {"xpath": "Classification/@Uniclass", "dataType": "bClassificationType", "displayName": "Uniclass", "classificationSystem": "Uniclass 2015"},
        {"xpath": "Classification/@IfcClass", "dataType": "bClassificationType", "classificationSystem": "IFC Classes"}]}
    }
  },
  "classificationSystems": [
    {"name": "Uniclass 2015", "nodes": [
      {"code": "Pr_30_59_24", "label": "Doors", "table": "Products", "source": "NBS"},
      {"code": " Pr_30_59_98 ", "label": "Windows", "table": "Products", "source": "NBS"}]},
    {"name": "Project codes", "context": {"path": "lib", "file": "systems.json"}, "nodes": [
      {"code": "P-1", "label": "Local", "table": "Project"}]}
  ]
}
