// Small IFC2X3 files written by the tests: a project in millimetres with one storey, and walls
// given by instance numbers of their own (wall n uses the numbers n*100 to n*100+99; its own
// instance is n*100+7), well formed or broken in one way each.
#pragma once

#include <string>
#include <vector>

namespace otest {

// The project's length unit as the first instance: millimetres.
inline const std::string kMillimetres = "#1=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n";

// A length unit converted from a metre by `factor` (an IfcValue as written, e.g. "IFCREAL(0.)").
inline std::string ConvertedLengthUnit(const std::string& factor) {
  return "#1=IFCCONVERSIONBASEDUNIT(#30,.LENGTHUNIT.,'converted',#31);\n"
         "#30=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n#31=IFCMEASUREWITHUNIT(" +
         factor + ",#32);\n#32=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n";
}

// The file: `schema` in its header, the length unit and the products' instances.
inline std::string IfcFile(const std::string& products, const std::string& lengthUnit = kMillimetres,
                           const std::string& schema = "IFC2X3") {
  return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
         "FILE_NAME('','',(''),(''),'','','');\nFILE_SCHEMA(('" +
         schema + "'));\nENDSEC;\nDATA;\n" + lengthUnit +
         "#2=IFCUNITASSIGNMENT((#1,#4));\n#4=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n"
         "#5=IFCCARTESIANPOINT((0.,0.,0.));\n#6=IFCAXIS2PLACEMENT3D(#5,$,$);\n"
         "#7=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#6,$);\n"
         "#20=IFCPERSON($,$,'A',$,$,$,$,$);\n#21=IFCORGANIZATION($,'O',$,$,$);\n"
         "#22=IFCPERSONANDORGANIZATION(#20,#21,$);\n#23=IFCAPPLICATION(#21,'1','T','T');\n"
         "#9=IFCOWNERHISTORY(#22,#23,$,.ADDED.,$,$,$,0);\n"
         "#3=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',#9,'P',$,$,$,$,(#7),#2);\n#10=IFCLOCALPLACEMENT($,#6);\n"
         "#11=IFCSITE('1YvctVUKr0kugbFTf53O9L',#9,'Site',$,$,#10,$,$,.ELEMENT.,$,$,$,$,$);\n"
         "#12=IFCBUILDING('2YvctVUKr0kugbFTf53O9L',#9,'B',$,$,#10,$,$,.ELEMENT.,$,$,$);\n"
         "#13=IFCBUILDINGSTOREY('3YvctVUKr0kugbFTf53O9L',#9,'Level 1',$,$,#10,$,$,.ELEMENT.,0.);\n"
         "#14=IFCRELAGGREGATES('4YvctVUKr0kugbFTf53O9L',#9,$,$,#3,(#11));\n"
         "#15=IFCRELAGGREGATES('5YvctVUKr0kugbFTf53O9L',#9,$,$,#11,(#12));\n"
         "#16=IFCRELAGGREGATES('6YvctVUKr0kugbFTf53O9L',#9,$,$,#12,(#13));\n" +
         products + "ENDSEC;\nEND-ISO-10303-21;\n";
}

inline std::string Ref(int number) { return "#" + std::to_string(number); }

// Wall n named `name` in the storey, with the representation `representation` ("$" for none, or
// the number of an instance).
inline std::string WallOf(int n, const std::string& name, const std::string& representation) {
  const std::string id = std::string(1, static_cast<char>('A' + n % 26));
  return Ref(n * 100 + 7) + "=IFCWALL('0" + id + "WvcVUKr0kugbFTf53O9L',#9,'" + name + "',$,$,#10," + representation +
         ",$);\n" + Ref(n * 100 + 8) + "=IFCRELCONTAINEDINSPATIALSTRUCTURE('0" + id + "RvcVUKr0kugbFTf53O9L',#9,$,$,(" +
         Ref(n * 100 + 7) + "),#13);\n";
}

// Wall n whose body is the given items (instance numbers) in a shape representation.
inline std::string WallWithBody(int n, const std::string& name, const std::string& items) {
  const int b = n * 100;
  return Ref(b + 5) + "=IFCSHAPEREPRESENTATION(#7,'Body','SweptSolid',(" + items + "));\n" + Ref(b + 6) +
         "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + Ref(b + 5) + "));\n" + WallOf(n, name, Ref(b + 6));
}

// An extrusion (instance n*100+4) of the outline of points `points` ("(x,y)" each), `depth` deep.
inline std::string Extrusion(int n, const std::string& depth,
                             const std::vector<std::string>& points = {"(0.,0.)", "(4000.,0.)", "(4000.,200.)",
                                                                       "(0.,200.)"}) {
  const int b = n * 100;
  std::string text, refs;
  for (size_t i = 0; i < points.size(); ++i) {
    text += Ref(b + 10 + static_cast<int>(i)) + "=IFCCARTESIANPOINT(" + points[i] + ");\n";
    refs += Ref(b + 10 + static_cast<int>(i)) + ",";
  }
  return text + Ref(b + 1) + "=IFCPOLYLINE((" + refs + Ref(b + 10) + "));\n" + Ref(b + 2) +
         "=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + Ref(b + 1) + ");\n" + Ref(b + 3) + "=IFCDIRECTION((0.,0.,1.));\n" +
         Ref(b + 4) + "=IFCEXTRUDEDAREASOLID(" + Ref(b + 2) + ",#6," + Ref(b + 3) + "," + depth + ");\n";
}

// A plain wall: 4 m by 200 mm, 3 m high.
inline std::string GoodWall(int n, const std::string& name = "Good") {
  return Extrusion(n, "3000.") + WallWithBody(n, name, Ref(n * 100 + 4));
}

// A wall whose body maps a representation that maps itself (the mapped item is n*100+33).
inline std::string WallMappingItself(int n) {
  const int b = n * 100;
  return Ref(b + 30) + "=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#5,1.,$);\n" + Ref(b + 31) +
         "=IFCREPRESENTATIONMAP(#6," + Ref(b + 32) + ");\n" + Ref(b + 32) +
         "=IFCSHAPEREPRESENTATION(#7,'Body','MappedRepresentation',(" + Ref(b + 33) + "));\n" + Ref(b + 33) +
         "=IFCMAPPEDITEM(" + Ref(b + 31) + "," + Ref(b + 30) + ");\n" + WallWithBody(n, "Mapped", Ref(b + 33));
}

// A wall whose body is a boolean result (n*100+40) whose first operand is a result that has it
// as its first operand.
inline std::string WallOfABooleanCycle(int n) {
  const int b = n * 100;
  return Extrusion(n, "3000.") + Ref(b + 40) + "=IFCBOOLEANRESULT(.DIFFERENCE.," + Ref(b + 41) + "," + Ref(b + 4) +
         ");\n" + Ref(b + 41) + "=IFCBOOLEANRESULT(.DIFFERENCE.," + Ref(b + 40) + "," + Ref(b + 4) + ");\n" +
         WallWithBody(n, "Cycle", Ref(b + 40));
}

// A wall whose body is the last of `levels` boolean unions, each of the one below with itself (its
// instances numbered from n*10000+1000 up): read path by path, 2^levels unions.
inline std::string WallOfSharedOperands(int n, int levels) {
  std::string text = Extrusion(n, "3000."), below = Ref(n * 100 + 4);
  for (int k = 0; k < levels; ++k) {
    const std::string result = Ref(n * 10000 + 1000 + k);
    text += result + "=IFCBOOLEANRESULT(.UNION.," + below + "," + below + ");\n";
    below = result;
  }
  return text + WallWithBody(n, "Shared", below);
}

// A wall whose body maps a representation that maps the one below twice, `levels` deep (its
// instances numbered from n*10000+1000 up): read path by path, 2^levels bodies.
inline std::string WallOfSharedMaps(int n, int levels) {
  const int b = n * 10000 + 1000;
  std::string text = Extrusion(n, "3000.") + Ref(b) + "=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#5,1.,$);\n" +
                     Ref(b + 1) + "=IFCSHAPEREPRESENTATION(#7,'Body','SweptSolid',(" + Ref(n * 100 + 4) + "));\n" +
                     Ref(b + 2) + "=IFCREPRESENTATIONMAP(#6," + Ref(b + 1) + ");\n";
  std::string map = Ref(b + 2);
  for (int k = 1; k <= levels; ++k) {
    const int at = b + 10 * k;
    text += Ref(at) + "=IFCMAPPEDITEM(" + map + "," + Ref(b) + ");\n" + Ref(at + 1) + "=IFCMAPPEDITEM(" + map + "," +
            Ref(b) + ");\n" + Ref(at + 2) + "=IFCSHAPEREPRESENTATION(#7,'Body','MappedRepresentation',(" + Ref(at) +
            "," + Ref(at + 1) + "));\n" + Ref(at + 3) + "=IFCREPRESENTATIONMAP(#6," + Ref(at + 2) + ");\n";
    map = Ref(at + 3);
  }
  return text + Ref(b + 5) + "=IFCMAPPEDITEM(" + map + "," + Ref(b) + ");\n" + WallWithBody(n, "Maps", Ref(b + 5));
}

// Wall n whose body is its two parts alone (its own representation is an axis), placed at
// (10 m, 20 m, 3 m): a 12.5 mm panel standing on its edge, whose position turns its sweep along x
// (1,300 mm long, 2,100 mm high), and a 60 mm plate swept up under it, or the same plate as a faceted
// brep. Parts n*100+50 and +60.
inline std::string WallOfParts(int n, bool plateAsBrep = false) {
  const int b = n * 100;
  const std::string at = Ref(b + 1), panel = Ref(b + 50), plate = Ref(b + 60);
  auto point = [&](int k, const std::string& xy) { return Ref(b + k) + "=IFCCARTESIANPOINT(" + xy + ");\n"; };
  std::string plateBody =
      Ref(b + 48) + "=IFCEXTRUDEDAREASOLID(" + Ref(b + 45) + "," + Ref(b + 47) + "," + Ref(b + 39) + ",90.);\n";
  if (plateAsBrep) {
    const char* corners[] = {"(0.,0.,-90.)", "(1300.,0.,-90.)", "(1300.,60.,-90.)", "(0.,60.,-90.)",
                             "(0.,0.,0.)",   "(1300.,0.,0.)",   "(1300.,60.,0.)",   "(0.,60.,0.)"};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    plateBody.clear();
    for (int k = 0; k < 8; ++k) plateBody += point(70 + k, corners[k]);
    std::string refs;
    for (int f = 0; f < 6; ++f) {
      plateBody += Ref(b + 78 + f) + "=IFCPOLYLOOP((" + Ref(b + 70 + faces[f][0]) + "," + Ref(b + 70 + faces[f][1]) +
                   "," + Ref(b + 70 + faces[f][2]) + "," + Ref(b + 70 + faces[f][3]) + "));\n" + Ref(b + 84 + f) +
                   "=IFCFACEOUTERBOUND(" + Ref(b + 78 + f) + ",.T.);\n" + Ref(b + 90 + f) + "=IFCFACE((" +
                   Ref(b + 84 + f) + "));\n";
      refs += (f ? "," : "") + Ref(b + 90 + f);
    }
    plateBody +=
        Ref(b + 96) + "=IFCCLOSEDSHELL((" + refs + "));\n" + Ref(b + 48) + "=IFCFACETEDBREP(" + Ref(b + 96) + ");\n";
  }
  return point(20, "(10000.,20000.,3000.)") + Ref(b + 21) + "=IFCAXIS2PLACEMENT3D(" + Ref(b + 20) + ",$,$);\n" + at +
         "=IFCLOCALPLACEMENT(#10," + Ref(b + 21) + ");\n" + point(22, "(1300.,0.)") + Ref(b + 23) +
         "=IFCPOLYLINE((#5," + Ref(b + 22) + "));\n" + Ref(b + 24) + "=IFCSHAPEREPRESENTATION(#7,'Axis','Curve2D',(" +
         Ref(b + 23) + "));\n" + Ref(b + 6) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + Ref(b + 24) + "));\n" + Ref(b + 7) +
         "=IFCWALL('0WWvcVUKr0kugbFTf53O9L',#9,'Parts',$,$," + at + "," + Ref(b + 6) + ",$);\n" + Ref(b + 8) +
         "=IFCRELCONTAINEDINSPATIALSTRUCTURE('0WRvcVUKr0kugbFTf53O9L',#9,$,$,(" + Ref(b + 7) + "),#13);\n" +
         Ref(b + 9) + "=IFCRELAGGREGATES('0WAvcVUKr0kugbFTf53O9L',#9,$,$," + Ref(b + 7) + ",(" + panel + "," + plate +
         "));\n" + Ref(b + 2) + "=IFCLOCALPLACEMENT(" + at + ",#6);\n" +
         // The panel: its outline in the plane of a position whose axis is x.
         point(30, "(42.75,2100.)") + point(31, "(30.25,2100.)") + point(32, "(30.25,0.)") + point(33, "(42.75,0.)") +
         Ref(b + 34) + "=IFCPOLYLINE((" + Ref(b + 30) + "," + Ref(b + 31) + "," + Ref(b + 32) + "," + Ref(b + 33) +
         "," + Ref(b + 30) + "));\n" + Ref(b + 35) + "=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$," + Ref(b + 34) + ");\n" +
         Ref(b + 36) + "=IFCDIRECTION((0.,1.,0.));\n" + Ref(b + 37) + "=IFCDIRECTION((1.,0.,0.));\n" + Ref(b + 38) +
         "=IFCAXIS2PLACEMENT3D(#5," + Ref(b + 37) + "," + Ref(b + 36) + ");\n" + Ref(b + 39) +
         "=IFCDIRECTION((0.,0.,1.));\n" + Ref(b + 40) + "=IFCEXTRUDEDAREASOLID(" + Ref(b + 35) + "," + Ref(b + 38) +
         "," + Ref(b + 39) + ",1300.);\n" + Ref(b + 41) + "=IFCSHAPEREPRESENTATION(#7,'Body','SweptSolid',(" +
         Ref(b + 40) + "));\n" + Ref(b + 42) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + Ref(b + 41) + "));\n" + panel +
         "=IFCBUILDINGELEMENTPART('0WPvcVUKr0kugbFTf53O9L',#9,'Panel',$,$," + Ref(b + 2) + "," + Ref(b + 42) +
         ",$);\n" +
         // The plate: 1,300 x 60 mm, 90 mm thick, under the panel.
         point(43, "(650.,30.)") + Ref(b + 44) + "=IFCAXIS2PLACEMENT2D(" + Ref(b + 43) + ",$);\n" + Ref(b + 45) +
         "=IFCRECTANGLEPROFILEDEF(.AREA.,$," + Ref(b + 44) + ",1300.,60.);\n" + point(46, "(0.,0.,-90.)") +
         Ref(b + 47) + "=IFCAXIS2PLACEMENT3D(" + Ref(b + 46) + ",$,$);\n" + plateBody + Ref(b + 49) +
         "=IFCSHAPEREPRESENTATION(#7,'Body','" + (plateAsBrep ? "Brep" : "SweptSolid") + "',(" + Ref(b + 48) + "));\n" +
         Ref(b + 51) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + Ref(b + 49) + "));\n" + plate +
         "=IFCBUILDINGELEMENTPART('0WQvcVUKr0kugbFTf53O9L',#9,'Plate',$,$," + Ref(b + 2) + "," + Ref(b + 51) + ",$);\n";
}

}  // namespace otest
