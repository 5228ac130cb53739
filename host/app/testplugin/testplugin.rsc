{
  "fileType": 1,
  "title": "Test plug-in",
  "resources": [{"type": 1920234356, "id": 1, "data": "aGVsbG8="}],
  "messageLists": {"1": {"1": "testplugin loaded", "2": "Value %d"}},
  "commandTables": [{"id": 0, "entries": [
    {"words": "testplugin hello", "command": 1001},
    {"words": "testplugin ask", "command": 1002},
    {"words": "testplugin dialog", "command": 1003},
    {"words": "testplugin progress", "command": 1004},
    {"words": "testplugin chain", "command": 1005},
    {"words": "testplugin cfg", "command": 1006},
    {"words": "testplugin report", "command": 1007}
  ]}],
  "dialogs": [{"id": 100, "title": "Test settings", "hook": 1, "items": [
    {"type": "Text", "id": 1, "label": "Name", "access": "testprefs.name", "hook": 2},
    {"type": "PushButton", "id": 2, "label": "OK", "hook": 2},
    {"type": "Toggle", "id": 3, "label": "Flag", "access": "testprefs.flag", "hook": 2},
    {"type": "Scale", "id": 4, "label": "Scale", "access": "testprefs.scale", "hook": 2, "min": 0, "max": 10},
    {"type": "Label", "id": 5, "label": "No hook"}
  ]}],
  "types": {"TestPrefs": {"size": 80, "fields": [
    {"name": "count", "type": "int32", "offset": 0},
    {"name": "name", "type": "utf16[32]", "offset": 4},
    {"name": "flag", "type": "byte", "offset": 68},
    {"name": "scale", "type": "double", "offset": 72}
  ]}},
  "icons": []
}
