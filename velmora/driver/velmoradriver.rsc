{
  "fileType": 1,
  "title": "Velmora driver",
  "resources": [],
  "messageLists": {},
  "commandTables": [{"id": 0, "entries": [
    {"words": "velmoradriver export", "command": 1}
  ]}],
  "dialogs": [],
  "types": {},
  "icons": []
}
