{
  "fileType": 1,
  "title": "IFC plug-in",
  "resources": [],
  "messageLists": {
    "1": {
      "2": "The unpacking folder in %s could not be created.",
      "3": "Export IFC file",
      "4": "Importing IFC objects",
      "5": "Exporting model %d of %d: %s",
      "6": "The configuration variable %s is not defined; the IFC plug-in is not started.",
      "9": "The file %s was not found.",
      "10": "Import IFC file",
      "11": "No file name was given.",
      "12": "#%d %s: nothing was imported",
      "13": "GlobalId %s",
      "14": "#%d %s: the forms could not be built",
      "15": "#%d %s: the element could not be saved",
      "16": "#%d %s: the element could not be written",
      "17": "IFC export %s",
      "18": "IFC export finished %s",
      "19": "IFC import started",
      "20": "IFC import finished",
      "21": "Element %s: the form recipes of its space could not be read.",
      "22": "Element %s: its forms could not be exported.",
      "23": "Element %s: its bodies could not be exported.",
      "24": "Element %s: its door or window frame could not be exported.",
      "25": "Element %s: no body could be made of it.",
      "26": "Element %s: its form recipes could not be read.",
      "28": "IFC import finished with errors",
      "30": "#%d %s: features of its forms were suppressed",
      "31": "Save the part mapping?",
      "32": "Reload the part mapping? Changes that were not saved are lost.",
      "33": "The part-mapping file %s could not be opened.",
      "34": "Element %s: its part family names no IFC class; family and part are kept.",
      "35": "IFC4 file refused",
      "36": "IFC4 files are not imported",
      "37": "The element of type %d with the id %s could not be exported.",
      "40": "Frame %s of element %s has no IFC class.",
      "41": "Output file: %s\nSchema: %s\nView definition: %s\nTolerance: %g\n%s",
      "42": "The file is read as %s.",
      "43": "The building framework is not loaded; the IFC plug-in is not started.",
      "44": "%d elements of %s were exported.",
      "45": "%d objects were imported.",
      "46": "The relationships could not all be inferred.",
      "48": "The features of form %s were suppressed.",
      "49": "The file %s could not be opened for import.",
      "50": "The file %s could not be written.",
      "52": "#%d %s: its property data could not be attached",
      "53": "Inferring relationships",
      "54": "The preferences file was created.",
      "55": "The preferences file was not found and could not be created.",
      "56": "Relating openings to the elements they void",
      "57": "Relating windows to their openings",
      "58": "Relating doors to their openings",
      "59": "Relating the elements of storey %d of %d",
      "60": "%s: element %s (family %s, part %s) is a form mapped to a door or window class.",
      "61": "Sheet models are not exported (IFC_EXPORTSHEETMODEL).",
      "62": "Forms %s could not be exported; their bodies are exported instead.",
      "63": "The temporary file %s could not be deleted.",
      "65": "Spreadsheet file",
      "66": "No spreadsheet file was given.",
      "67": "Worksets: none",
      "68": "Worksets: one spreadsheet per workset",
      "69": "Worksets: IFC_WORKSET is not defined",
      "70": "Worksets: IFC_WORKSET has an unknown value",
      "71": "The export option %s is unknown; nothing is exported.",
      "72": "The view definition %s is unknown; nothing is exported.",
      "73": "Catalog type %s, item %s, family %s, part %s",
      "74": "(started from a key-in)",
      "75": "Open an IFC file as design file",
      "76": "Organization",
      "77": "E-mail",
      "78": "Telephone",
      "79": "Country",
      "80": "Postal code",
      "81": "Town",
      "82": "Region",
      "83": "Address line 1",
      "84": "Address line 2",
      "85": "First name",
      "86": "Last name",
      "87": "%d:%02d:%02d left",
      "88": "A spreadsheet program is running. Close it and retry, or stop the export.",
      "89": "Organization",
      "90": "The file could not be zipped.",
      "91": "The configuration variable %s is not defined; the archive is not unpacked.",
      "92": "The file %s is an IFC4 file; only IFC2x3 files are imported.",
      "101": "The file name %s holds a control character; the file is not opened.",
      "102": "The preferences in %s are damaged and were not used.",
      "103": "The schema files in %s are damaged or belong to another version; the IFC plug-in is not started.",
      "104": "The output path %s is longer than 255 characters; nothing is exported.",
      "105": "The IFC export to %s failed.",
      "106": "The element at position %d of model %s is left out: it could not be read.",
      "107": "Element %s is left out: elements of type %s are exported only with a label or a data group.",
      "108": "Element %s is left out: it is not visible for export.",
      "109": "Element %s is left out: the export's filter leaves out its class %s.",
      "110": "Element %s is left out: no product of its class %s can be made.",
      "111": "Element %s is left out: the space of its label could not be read.",
      "112": "Element %s is left out: no form could be made of its space's body.",
      "113": "Element %s is left out: construction elements without a label are not exported (type %s).",
      "114": "Element %s is left out: elements of type %s are not exported.",
      "115": "Element %s is left out: its building-framework handler does not export it (type %s).",
      "116": "A property name or value may not hold a comma (the property set separates its fields by commas): %s",
      "117": "The property set is not attached: the element lies in a reference or a read-only file.",
      "118": "The property set is not attached: the element shown is no longer at its place in its design file.",
      "119": "#%d %s is not imported: nothing could be made of its representation",
      "129": "Element %s is a curtain wall: its panels and mullions are written as its body, not as objects of their own (this schema's export decomposes no curtain wall).",
      "120": "The file %s is not imported: only IFC files (ifc, stp) and their zip archives (zip, ifczip) are.",
      "121": "The archive %s holds no IFC file (ifc, stp): nothing is imported.",
      "122": "#%d %s: no shape of its own; its parts are imported in a group of its name",
      "123": "The parts of %s could not be gathered in a group.",
      "124": "#%d %s is in no storey of the file: it is imported into the active design",
      "125": "#%d %s is imported into the active design: the work file of its storey could not be made",
      "126": "#%d %s: no shape of its own and no part imported by itself: no group is made",
      "127": "The IFC export to %s finished with errors: the file lacks or bends what the log's errors name.",
      "128": "%d texts were cut to the length their field allows; the log %s names them.",
      "130": "The key-in's arguments %s are refused: a double quote must enclose a whole file name or option, as a closed pair.",
      "131": "It is a part of #%d %s, whose group does not hold it (a group holds no group).",
      "137": "Its openings %s void no element the import makes and are left out (a part's own openings are kept).",
      "136": "The import into %s is not kept: a work file or the design could not be saved (the message before names it and says why). Nothing of the import is saved or attached; the design file is as it was."
    }
  },
  "commandTables": [
    {
      "id": 0,
      "entries": [
        {"words": "ifc import", "command": 72057594037927936},
        {"words": "ifc open", "command": 648518346341351424},
        {"words": "ifc export", "command": 144115188075855872},
        {"words": "ifc attach propertyset", "command": 216454257090494464},
        {"words": "ifc floors", "command": 360287970189639680},
        {"words": "ifc mapping", "command": 432345564227567616},
        {"words": "ifc part mapping", "command": 432345564227567616},
        {"words": "ifc reserved one", "command": 576742227280134144},
        {"words": "ifc reserved two", "command": 577023702256844800},
        {"words": "ifc reserved three", "command": 577305177233555456},
        {"words": "ifc report leaks", "command": 720575940379279360},
        {"words": "ifc transform", "command": 792633534417207296}
      ]
    }
  ],
  "dialogs": [
    {
      "id": 1,
      "title": "Export IFC",
      "hook": 26,
      "items": [
        {"type": "Text", "id": 1, "label": "Output file", "access": "g_exportInfo.outputPath", "hook": 6},
        {"type": "MultilineText", "id": 1, "label": "Comments", "access": "g_exportInfo.comment", "hook": 1},
        {
          "type": "OptionButton",
          "id": 1,
          "label": "View definition",
          "access": "g_exportInfo.viewDefinition",
          "hook": 24,
          "options": [
            {"label": "Custom filter", "value": 0},
            {"label": "FMH/COBie", "value": 1},
            {"label": "Coordination View 2.0", "value": 2},
            {"label": "IFC4 Reference View", "value": 3},
            {"label": "IFC4 Design Transfer View", "value": 4},
            {"label": "IFC4 Design Transfer View with B-splines", "value": 5}
          ]
        },
        {
          "type": "OptionButton",
          "id": 2,
          "label": "IFC version",
          "access": "g_exportInfo.ifcVersion",
          "options": [
            {"label": "IFC2x", "value": 0},
            {"label": "IFC2x2", "value": 1},
            {"label": "IFC2x3", "value": 2}
          ]
        },
        {"type": "Toggle", "id": 1, "label": "Compress", "access": "g_exportInfo.compress"},
        {"type": "Toggle", "id": 2, "label": "Spaces with 3D bodies", "access": "g_exportInfo.spaces3D"},
        {"type": "Toggle", "id": 3, "label": "Data groups override mapped values", "access": "g_exportInfo.overrideDataGroups"},
        {"type": "Toggle", "id": 4, "label": "Zip the file", "access": "g_exportInfo.zip"},
        {"type": "Toggle", "id": 5, "label": "GUIDs from data groups", "access": "g_exportInfo.dataGroupGuid"},
        {"type": "Toggle", "id": 6, "label": "Geographic coordinate system", "access": "g_exportInfo.useGcs"},
        {"type": "Toggle", "id": 7, "label": "Copy failing elements into a problem file", "access": "g_exportInfo.logProblemElements"},
        {"type": "Toggle", "id": 8, "label": "Optimise the file", "access": "g_exportInfo.optimise"},
        {"type": "Toggle", "id": 10, "label": "COBie spreadsheet", "access": "g_exportInfo.cobieSpreadsheet", "hook": 27},
        {"type": "Toggle", "id": 11, "label": "First spreadsheet option", "access": "g_exportInfo.spreadsheetOption1"},
        {"type": "Toggle", "id": 12, "label": "Second spreadsheet option", "access": "g_exportInfo.spreadsheetOption2"},
        {"type": "Text", "id": 2, "label": "Spreadsheet file", "access": "g_exportInfo.spreadsheetPath"},
        {"type": "Scale", "id": 14, "label": "Tolerance", "access": "g_exportInfo.toleranceScale", "hook": 28, "min": 0, "max": 5000},
        {"type": "Scale", "id": 15, "label": "Tolerance", "access": "g_exportInfo.toleranceShown", "min": 0, "max": 6225},
        {"type": "Text", "id": 3, "label": "Maximum facet length", "access": "g_exportInfo.maxFacetLength"},
        {"type": "Label", "id": 1, "label": ""},
        {"type": "GroupBox", "id": 10, "label": "Worksets"},
        {"type": "Text", "id": 4, "label": "Application", "access": "g_exportInfo.applicationName"},
        {"type": "Text", "id": 5, "label": "Author", "access": "g_exportInfo.authorText"},
        {"type": "Text", "id": 6, "label": "Organization", "access": "g_exportInfo.organizationText"},
        {"type": "Text", "id": 7, "label": "Authorization", "access": "g_exportInfo.authorization"},
        {"type": "Text", "id": 8, "label": "Project", "access": "g_exportInfo.projectName"},
        {"type": "Text", "id": 9, "label": "Building", "access": "g_exportInfo.buildingName"},
        {"type": "Text", "id": 10, "label": "Site", "access": "g_exportInfo.siteName"},
        {"type": "Text", "id": 11, "label": "First name", "access": "g_exportInfo.firstName"},
        {"type": "Text", "id": 12, "label": "Last name", "access": "g_exportInfo.lastName"},
        {"type": "Text", "id": 13, "label": "Organization", "access": "g_exportInfo.organization"},
        {"type": "Text", "id": 14, "label": "Identifier", "access": "g_exportInfo.identifier"},
        {"type": "Text", "id": 15, "label": "Middle names", "access": "g_exportInfo.middleNames"},
        {"type": "Text", "id": 16, "label": "Prefix titles", "access": "g_exportInfo.prefixTitles"},
        {"type": "Text", "id": 17, "label": "Suffix titles", "access": "g_exportInfo.suffixTitles"},
        {"type": "Text", "id": 18, "label": "Role", "access": "g_exportInfo.role"},
        {"type": "Text", "id": 20, "label": "Building: Name", "access": "g_exportInfo.buildingAddress_label"},
        {"type": "Text", "id": 21, "label": "Building: Address line 1", "access": "g_exportInfo.buildingAddress_line1"},
        {"type": "Text", "id": 22, "label": "Building: Address line 2", "access": "g_exportInfo.buildingAddress_line2"},
        {"type": "Text", "id": 23, "label": "Building: Postal box", "access": "g_exportInfo.buildingAddress_postalBox"},
        {"type": "Text", "id": 24, "label": "Building: Town", "access": "g_exportInfo.buildingAddress_town"},
        {"type": "Text", "id": 25, "label": "Building: Region", "access": "g_exportInfo.buildingAddress_region"},
        {"type": "Text", "id": 26, "label": "Building: Postal code", "access": "g_exportInfo.buildingAddress_postalCode"},
        {"type": "Text", "id": 27, "label": "Building: Country", "access": "g_exportInfo.buildingAddress_country"},
        {"type": "Text", "id": 30, "label": "Site: Name", "access": "g_exportInfo.siteAddress_label"},
        {"type": "Text", "id": 31, "label": "Site: Address line 1", "access": "g_exportInfo.siteAddress_line1"},
        {"type": "Text", "id": 32, "label": "Site: Address line 2", "access": "g_exportInfo.siteAddress_line2"},
        {"type": "Text", "id": 33, "label": "Site: Postal box", "access": "g_exportInfo.siteAddress_postalBox"},
        {"type": "Text", "id": 34, "label": "Site: Town", "access": "g_exportInfo.siteAddress_town"},
        {"type": "Text", "id": 35, "label": "Site: Region", "access": "g_exportInfo.siteAddress_region"},
        {"type": "Text", "id": 36, "label": "Site: Postal code", "access": "g_exportInfo.siteAddress_postalCode"},
        {"type": "Text", "id": 37, "label": "Site: Country", "access": "g_exportInfo.siteAddress_country"},
        {"type": "Text", "id": 40, "label": "Person: Name", "access": "g_exportInfo.personAddress_label"},
        {"type": "Text", "id": 41, "label": "Person: Address line 1", "access": "g_exportInfo.personAddress_line1"},
        {"type": "Text", "id": 42, "label": "Person: Address line 2", "access": "g_exportInfo.personAddress_line2"},
        {"type": "Text", "id": 43, "label": "Person: Postal box", "access": "g_exportInfo.personAddress_postalBox"},
        {"type": "Text", "id": 44, "label": "Person: Town", "access": "g_exportInfo.personAddress_town"},
        {"type": "Text", "id": 45, "label": "Person: Region", "access": "g_exportInfo.personAddress_region"},
        {"type": "Text", "id": 46, "label": "Person: Postal code", "access": "g_exportInfo.personAddress_postalCode"},
        {"type": "Text", "id": 47, "label": "Person: Country", "access": "g_exportInfo.personAddress_country"},
        {"type": "Text", "id": 50, "label": "Telephone", "access": "g_exportInfo.telecom_telephone"},
        {"type": "Text", "id": 51, "label": "Telecom 2", "access": "g_exportInfo.telecom_telecom1"},
        {"type": "Text", "id": 52, "label": "Telecom 3", "access": "g_exportInfo.telecom_telecom2"},
        {"type": "Text", "id": 53, "label": "E-mail", "access": "g_exportInfo.telecom_email"},
        {"type": "Text", "id": 54, "label": "Telecom 5", "access": "g_exportInfo.telecom_telecom4"},
        {"type": "PushButton", "id": 2, "label": "Export", "hook": 2},
        {"type": "PushButton", "id": 3, "label": "Close", "hook": 22}
      ]
    },
    {
      "id": 2,
      "title": "Import IFC",
      "items": [
        {"type": "Text", "id": 1, "label": "File", "access": "g_importInfo.filePath", "hook": 5},
        {"type": "PushButton", "id": 1, "label": "Browse...", "hook": 4},
        {"type": "PushButton", "id": 2, "label": "Import", "hook": 3},
        {"type": "PushButton", "id": 3, "label": "Close", "hook": 9},
        {"type": "Toggle", "id": 1, "label": "Frames", "access": "g_importInfo.frameOption"},
        {"type": "Toggle", "id": 2, "label": "Material for part families", "access": "g_importInfo.materialForPartFamily"},
        {"type": "Toggle", "id": 3, "label": "Part-family symbology", "access": "g_importInfo.partFamilySymbology"},
        {"type": "Toggle", "id": 4, "label": "IFC overrides", "access": "g_importInfo.ifcOverride"},
        {"type": "Toggle", "id": 5, "label": "Ignore storeys", "access": "g_importInfo.ignoreStorey"},
        {"type": "Text", "id": 2, "label": "Only the entity", "access": "g_importInfo.debugOnlyEntityId"},
        {"type": "Text", "id": 3, "label": "Entity numbers as part names", "access": "g_importInfo.debugEntityIdAsPart"}
      ]
    },
    {
      "id": 4,
      "title": "Property Set",
      "items": [
        {"type": "ListBox", "id": 1, "label": "Properties", "hook": 12},
        {"type": "Text", "id": 4, "label": "Property", "access": "g_propertySetInfo.name"},
        {"type": "Text", "id": 5, "label": "Measure type (value)", "access": "g_propertySetInfo.value"},
        {"type": "PushButton", "id": 4, "label": "Add", "hook": 10},
        {"type": "PushButton", "id": 5, "label": "Modify", "hook": 11},
        {"type": "PushButton", "id": 6, "label": "Attach", "hook": 13},
        {"type": "PushButton", "id": 7, "label": "Close", "hook": 22}
      ]
    },
    {
      "id": 5,
      "title": "Part Mapping",
      "items": [
        {"type": "ListBox", "id": 2, "label": "Part mapping", "hook": 20},
        {"type": "ListBox", "id": 3, "label": "Families and parts", "hook": 20},
        {"type": "ListBox", "id": 4, "label": "IFC classes", "hook": 20},
        {"type": "PushButton", "id": 1, "label": "Reload", "hook": 14},
        {"type": "PushButton", "id": 2, "label": "Save", "hook": 15},
        {"type": "PushButton", "id": 3, "label": "Add", "hook": 16},
        {"type": "PushButton", "id": 4, "label": "Delete", "hook": 17},
        {"type": "PushButton", "id": 5, "label": "Refresh parts", "hook": 18},
        {"type": "PushButton", "id": 6, "label": "Clear", "hook": 19},
        {"type": "PushButton", "id": 7, "label": "Mapping editor", "hook": 29},
        {"type": "PushButton", "id": 8, "label": "Close", "hook": 22}
      ]
    },
    {
      "id": 6,
      "title": "Files of the archive",
      "items": [
        {"type": "Tree", "id": 5, "label": "Files of the archive", "hook": 21},
        {"type": "PushButton", "id": 1, "label": "OK", "hook": 23},
        {"type": "PushButton", "id": 2, "label": "Cancel", "hook": 22}
      ]
    }
  ],
  "types": {
    "exportinfo": {
      "size": 9504,
      "fields": [
        {"name": "maxFacetLength", "type": "double", "offset": 0},
        {"name": "toleranceShown", "type": "double", "offset": 8},
        {"name": "toleranceScale", "type": "double", "offset": 16},
        {"name": "compress", "type": "byte", "offset": 24},
        {"name": "spaces3D", "type": "byte", "offset": 25},
        {"name": "overrideDataGroups", "type": "byte", "offset": 26},
        {"name": "zip", "type": "int32", "offset": 28},
        {"name": "dataGroupGuid", "type": "byte", "offset": 32},
        {"name": "useGcs", "type": "byte", "offset": 33},
        {
          "name": "outputPath",
          "type": "utf16[1024]",
          "offset": 40
        },
        {
          "name": "applicationName",
          "type": "utf16[51]",
          "offset": 2088
        },
        {
          "name": "authorText",
          "type": "utf16[31]",
          "offset": 2190
        },
        {
          "name": "organizationText",
          "type": "utf16[31]",
          "offset": 2252
        },
        {
          "name": "authorization",
          "type": "utf16[31]",
          "offset": 2314
        },
        {
          "name": "projectName",
          "type": "utf16[65]",
          "offset": 2376
        },
        {
          "name": "buildingName",
          "type": "utf16[31]",
          "offset": 2506
        },
        {
          "name": "siteName",
          "type": "utf16[65]",
          "offset": 2568
        },
        {
          "name": "comment",
          "type": "utf16[256]",
          "offset": 2698
        },
        {
          "name": "buildingAddress_label",
          "type": "utf16[65]",
          "offset": 3212
        },
        {
          "name": "buildingAddress_line1",
          "type": "utf16[65]",
          "offset": 3342
        },
        {
          "name": "buildingAddress_line2",
          "type": "utf16[65]",
          "offset": 3472
        },
        {
          "name": "buildingAddress_postalBox",
          "type": "utf16[65]",
          "offset": 3602
        },
        {
          "name": "buildingAddress_town",
          "type": "utf16[65]",
          "offset": 3732
        },
        {
          "name": "buildingAddress_region",
          "type": "utf16[65]",
          "offset": 3862
        },
        {
          "name": "buildingAddress_postalCode",
          "type": "utf16[65]",
          "offset": 3992
        },
        {
          "name": "buildingAddress_country",
          "type": "utf16[65]",
          "offset": 4122
        },
        {
          "name": "siteAddress_label",
          "type": "utf16[65]",
          "offset": 4252
        },
        {
          "name": "siteAddress_line1",
          "type": "utf16[65]",
          "offset": 4382
        },
        {
          "name": "siteAddress_line2",
          "type": "utf16[65]",
          "offset": 4512
        },
        {
          "name": "siteAddress_postalBox",
          "type": "utf16[65]",
          "offset": 4642
        },
        {
          "name": "siteAddress_town",
          "type": "utf16[65]",
          "offset": 4772
        },
        {
          "name": "siteAddress_region",
          "type": "utf16[65]",
          "offset": 4902
        },
        {
          "name": "siteAddress_postalCode",
          "type": "utf16[65]",
          "offset": 5032
        },
        {
          "name": "siteAddress_country",
          "type": "utf16[65]",
          "offset": 5162
        },
        {
          "name": "firstName",
          "type": "utf16[31]",
          "offset": 5292
        },
        {
          "name": "lastName",
          "type": "utf16[31]",
          "offset": 5354
        },
        {
          "name": "organization",
          "type": "utf16[31]",
          "offset": 5416
        },
        {
          "name": "identifier",
          "type": "utf16[31]",
          "offset": 5478
        },
        {
          "name": "middleNames",
          "type": "utf16[31]",
          "offset": 5540
        },
        {
          "name": "prefixTitles",
          "type": "utf16[31]",
          "offset": 5602
        },
        {
          "name": "suffixTitles",
          "type": "utf16[31]",
          "offset": 5664
        },
        {"name": "role", "type": "int32", "offset": 5728},
        {
          "name": "personAddress_label",
          "type": "utf16[65]",
          "offset": 5732
        },
        {
          "name": "personAddress_line1",
          "type": "utf16[65]",
          "offset": 5862
        },
        {
          "name": "personAddress_line2",
          "type": "utf16[65]",
          "offset": 5992
        },
        {
          "name": "personAddress_postalBox",
          "type": "utf16[65]",
          "offset": 6122
        },
        {
          "name": "personAddress_town",
          "type": "utf16[65]",
          "offset": 6252
        },
        {
          "name": "personAddress_region",
          "type": "utf16[65]",
          "offset": 6382
        },
        {
          "name": "personAddress_postalCode",
          "type": "utf16[65]",
          "offset": 6512
        },
        {
          "name": "personAddress_country",
          "type": "utf16[65]",
          "offset": 6642
        },
        {
          "name": "telecom_telephone",
          "type": "utf16[65]",
          "offset": 6772
        },
        {
          "name": "telecom_telecom1",
          "type": "utf16[65]",
          "offset": 6902
        },
        {
          "name": "telecom_telecom2",
          "type": "utf16[65]",
          "offset": 7032
        },
        {
          "name": "telecom_email",
          "type": "utf16[65]",
          "offset": 7162
        },
        {
          "name": "telecom_telecom4",
          "type": "utf16[65]",
          "offset": 7292
        },
        {"name": "logProblemElements", "type": "byte", "offset": 7424},
        {"name": "ifcVersion", "type": "int32", "offset": 7428},
        {"name": "viewDefinition", "type": "int32", "offset": 7432},
        {"name": "cobieSpreadsheet", "type": "int32", "offset": 7436},
        {"name": "spreadsheetOption1", "type": "int32", "offset": 7440},
        {"name": "spreadsheetOption2", "type": "int32", "offset": 7444},
        {"name": "optimise", "type": "int32", "offset": 7448},
        {
          "name": "spreadsheetPath",
          "type": "utf16[1024]",
          "offset": 7452
        }
      ]
    },
    "importinfo": {
      "size": 2080,
      "fields": [
        {"name": "frameOption", "type": "byte", "offset": 0},
        {"name": "materialForPartFamily", "type": "int32", "offset": 4},
        {"name": "partFamilySymbology", "type": "int32", "offset": 8},
        {"name": "ifcOverride", "type": "int32", "offset": 12},
        {"name": "ignoreStorey", "type": "int32", "offset": 16},
        {
          "name": "filePath",
          "type": "utf16[1026]",
          "offset": 20
        },
        {"name": "debugOnlyEntityId", "type": "int32", "offset": 2072},
        {"name": "debugEntityIdAsPart", "type": "int32", "offset": 2076}
      ]
    },
    "propertysetinfo": {
      "size": 1024,
      "fields": [
        {
          "name": "name",
          "type": "utf16[256]",
          "offset": 0
        },
        {
          "name": "value",
          "type": "utf16[256]",
          "offset": 512
        }
      ]
    },
    "address": {
      "size": 1040,
      "fields": [
        {
          "name": "field_label",
          "type": "utf16[65]",
          "offset": 0
        },
        {
          "name": "field_line1",
          "type": "utf16[65]",
          "offset": 130
        },
        {
          "name": "field_line2",
          "type": "utf16[65]",
          "offset": 260
        },
        {
          "name": "field_postalBox",
          "type": "utf16[65]",
          "offset": 390
        },
        {
          "name": "field_town",
          "type": "utf16[65]",
          "offset": 520
        },
        {
          "name": "field_region",
          "type": "utf16[65]",
          "offset": 650
        },
        {
          "name": "field_postalCode",
          "type": "utf16[65]",
          "offset": 780
        },
        {
          "name": "field_country",
          "type": "utf16[65]",
          "offset": 910
        }
      ]
    }
  },
  "icons": [
    {"type": "Icon", "id": 1, "label": "ticked"},
    {"type": "Icon", "id": 2, "label": "not ticked"}
  ]
}
