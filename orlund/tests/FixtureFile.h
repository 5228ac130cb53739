// Small IFC2x3 files written by the tests: instances numbered as they are added, the products of
// one storey contained in it, every body representation on one presentation layer unless asked
// otherwise (as the files of other tools put them), lengths in millimetres and angles in radians
// unless Units() or UnitsInFeet() says otherwise, every rooted instance owned by #20.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace otest {

class FixtureFile {
 public:
  struct Point {
    double x, y, z;
  };

  FixtureFile() {
    Add("IFCPROJECT('0fx0000000000000000001',#20,'P',$,$,$,$,(#5),#2)");  // #1
    Add("IFCUNITASSIGNMENT((#3,#4))");
    Add("IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)");
    Add("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)");
    Add("IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#7,$)");  // #5
    Add("IFCCARTESIANPOINT((0.,0.,0.))");
    Add("IFCAXIS2PLACEMENT3D(#6,$,$)");  // #7
    Add("IFCLOCALPLACEMENT($,#7)");      // #8: the storey's
    Add("IFCLOCALPLACEMENT($,#7)");      // #9: the site's
    Add("IFCLOCALPLACEMENT(#9,#7)");     // #10: the building's
    Add("IFCSITE('0fx0000000000000000011',#20,'S',$,$,#9,$,$,.ELEMENT.,$,$,$,$,$)");
    Add("IFCBUILDING('0fx0000000000000000012',#20,'B',$,$,#10,$,$,.ELEMENT.,$,$,$)");
    container_ = Add("IFCBUILDINGSTOREY('0fx0000000000000000013',#20,'Level 0',$,$,#8,$,$,.ELEMENT.,0.)");
    Add("IFCRELAGGREGATES('0fx0000000000000000014',#20,$,$,#1,(#11))");
    Add("IFCRELAGGREGATES('0fx0000000000000000015',#20,$,$,#11,(#12))");
    Add("IFCRELAGGREGATES('0fx0000000000000000016',#20,$,$,#12,(#13))");
    Add("IFCPERSON($,'Fixture',$,$,$,$,$,$)");             // #17
    Add("IFCORGANIZATION($,'Fixture',$,$,$)");             // #18
    Add("IFCPERSONANDORGANIZATION(#17,#18,$)");            // #19
    Add("IFCOWNERHISTORY(#19,#21,$,.NOCHANGE.,$,$,$,0)");  // #20
    Add("IFCAPPLICATION(#18,'1','Fixture','Fixture')");    // #21
    up_ = Add("IFCDIRECTION((0.,0.,1.))");
    down_ = Add("IFCDIRECTION((0.,0.,-1.))");
  }

  // The project's length unit (#3), a metre of that SI prefix ("$" for none, ".MILLI." ...), and its
  // plane angle unit (#4), degrees (a conversion-based unit) or radians.
  void Units(const std::string& lengthPrefix, bool degrees) {
    lines_[2] = "IFCSIUNIT(*,.LENGTHUNIT.," + lengthPrefix + ",.METRE.)";
    if (!degrees) return;
    const int radian = Add("IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)");
    const int factor = Add("IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925199433)," + Ref(radian) + ")");
    const int exponents = Add("IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0)");
    lines_[3] = "IFCCONVERSIONBASEDUNIT(" + Ref(exponents) + ",.PLANEANGLEUNIT.,'DEGREE'," + Ref(factor) + ")";
  }

  // Lengths in feet of 304.8 millimetres, areas and volumes in square and cubic feet of their
  // millimetre units, angles in degrees, each a conversion-based unit whose factor is typed as a
  // positive length, as one writer types them all.
  void UnitsInFeet() {
    const auto converted = [&](const char* type, const char* name, const std::string& exponents, const char* factor,
                               const std::string& si) {
      const int measure =
          Add(std::string("IFCMEASUREWITHUNIT(IFCPOSITIVELENGTHMEASURE(") + factor + ")," + Ref(Add(si)) + ")");
      return "IFCCONVERSIONBASEDUNIT(" + Ref(Add("IFCDIMENSIONALEXPONENTS(" + exponents + ")")) + ",." + type + ".,'" +
             name + "'," + Ref(measure) + ")";
    };
    lines_[2] = converted("LENGTHUNIT", "FOOT", "1,0,0,0,0,0,0", "304.8", "IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.)");
    lines_[3] = converted("PLANEANGLEUNIT", "DEGREE", "0,0,0,0,0,0,0", "0.0174532925199433",
                          "IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.)");
    const int area = Add(converted("AREAUNIT", "SQUARE FOOT", "2,0,0,0,0,0,0", "92903.04",
                                   "IFCSIUNIT(*,.AREAUNIT.,.MILLI.,.SQUARE_METRE.)"));
    const int volume = Add(converted("VOLUMEUNIT", "CUBIC FOOT", "3,0,0,0,0,0,0", "28316846.592",
                                     "IFCSIUNIT(*,.VOLUMEUNIT.,.MILLI.,.CUBIC_METRE.)"));
    lines_[1] = "IFCUNITASSIGNMENT((#3,#4," + Ref(area) + "," + Ref(volume) + "))";
  }

  int Add(const std::string& entity) {
    lines_.push_back(entity);
    return static_cast<int>(lines_.size());
  }
  static std::string Ref(int id) { return "#" + std::to_string(id); }
  static std::string Real(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    std::string s = text;
    if (s.find_first_of(".eE") == std::string::npos) s += ".";
    return s;
  }
  static std::string Refs(const std::vector<int>& ids) {
    std::string out;
    for (int id : ids) out.append(out.empty() ? "" : ",").append(Ref(id));
    return out;
  }
  // The site (#11), building (#12) and storey (#13).
  static constexpr int kSite = 11, kBuilding = 12, kStorey = 13;
  // The products of Product() are contained in this spatial element (instance number) instead.
  void ContainIn(int holder) { container_ = holder; }
  int Up() const { return up_; }
  int Down() const { return down_; }

  int Point3(const Point& p) {
    return Add("IFCCARTESIANPOINT((" + Real(p.x) + "," + Real(p.y) + "," + Real(p.z) + "))");
  }
  int Point2(double x, double y) { return Add("IFCCARTESIANPOINT((" + Real(x) + "," + Real(y) + "))"); }
  int Direction(double x, double y, double z = 0) {
    return Add("IFCDIRECTION((" + Real(x) + "," + Real(y) + "," + Real(z) + "))");
  }
  // A GlobalId of its own: the head, padded with zeros to 22 characters ending in a number counted
  // up across the file.
  std::string NumberedId(const std::string& head) {
    const std::string digits = std::to_string(++ids_);
    return head + std::string(22 - head.size() - digits.size(), '0') + digits;
  }
  // A product's placement at p in the storey's.
  int Placement(const Point& p) {
    const int axes = Add("IFCAXIS2PLACEMENT3D(" + Ref(Point3(p)) + ",$,$)");
    return Add("IFCLOCALPLACEMENT(#8," + Ref(axes) + ")");
  }
  // An x by y rectangle from the origin of its plane.
  int Rectangle(double x, double y) {
    const int position = Add("IFCAXIS2PLACEMENT2D(" + Ref(Point2(x / 2, y / 2)) + ",$)");
    return Add("IFCRECTANGLEPROFILEDEF(.AREA.,$," + Ref(position) + "," + Real(x) + "," + Real(y) + ")");
  }
  int Extrusion(int profile, double depth, bool down = false) {
    return Add("IFCEXTRUDEDAREASOLID(" + Ref(profile) + ",#7," + Ref(down ? down_ : up_) + "," + Real(depth) + ")");
  }
  // The six faces of the box between two corners, each pointing out of it.
  std::vector<int> BoxFaces(const Point& a, const Point& b) {
    const Point c[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                        {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
    int points[8];
    for (int i = 0; i < 8; ++i) points[i] = Point3(c[i]);
    static constexpr int kFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                         {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<int> faces;
    for (const auto& f : kFaces) {
      const int loop = Add("IFCPOLYLOOP((" + Refs({points[f[0]], points[f[1]], points[f[2]], points[f[3]]}) + "))");
      const int bound = Add("IFCFACEOUTERBOUND(" + Ref(loop) + ",.T.)");
      faces.push_back(Add("IFCFACE((" + Ref(bound) + "))"));
    }
    return faces;
  }
  // A faceted box between two corners.
  int Box(const Point& a, const Point& b) {
    return Add("IFCFACETEDBREP(" + Ref(Add("IFCCLOSEDSHELL((" + Refs(BoxFaces(a, b)) + "))")) + ")");
  }
  // The box as a surface model of one connected face set.
  int SurfaceBox(const Point& a, const Point& b) {
    return Add("IFCFACEBASEDSURFACEMODEL((" + Ref(Add("IFCCONNECTEDFACESET((" + Refs(BoxFaces(a, b)) + "))")) + "))");
  }
  // The classes a product's representation is written in: the product shape, or the supertype itself
  // (as some writers give every product's).
  static constexpr const char* kDefinitionShape = "IFCPRODUCTDEFINITIONSHAPE";
  static constexpr const char* kSupertype = "IFCPRODUCTREPRESENTATION";
  // The product shape of one body representation of the items, on the layer or on none, and of the
  // other representations given, in that class.
  int Shape(const std::vector<int>& items, const std::string& type, bool onLayer = true,
            const std::vector<int>& others = {}, const std::string& cls = kDefinitionShape) {
    const int body = Add("IFCSHAPEREPRESENTATION(#5,'Body','" + type + "',(" + Refs(items) + "))");
    if (onLayer) bodies_.push_back(body);
    std::vector<int> representations{body};
    representations.insert(representations.end(), others.begin(), others.end());
    return Add(cls + "($,$,(" + Refs(representations) + "))");
  }
  // A product of the storey; `tail` holds the attributes after Tag.
  int Product(const std::string& cls, const std::string& globalId, const std::string& name, int placement, int shape,
              const std::string& tail = "") {
    const int id = Add(cls + "('" + globalId + "',#20,'" + name + "',$,$," + Ref(placement) + "," + Ref(shape) + ",$" +
                       tail + ")");
    products_.push_back(id);
    return id;
  }

  // A product written by hand (its attributes as a writer gives them), contained as those of Product().
  int Contained(const std::string& entity) {
    const int id = Add(entity);
    products_.push_back(id);
    return id;
  }

  // An annotation of the storey (no Tag: it is no element).
  int Annotation(const std::string& globalId, const std::string& name, int placement, int shape) {
    const int id =
        Add("IFCANNOTATION('" + globalId + "',#20,'" + name + "',$,$," + Ref(placement) + "," + Ref(shape) + ")");
    products_.push_back(id);
    return id;
  }

  std::string Text() const {
    std::string out =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('fixture.ifc','',(''),(''),'','','');\n"
        "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n";
    for (size_t i = 0; i < lines_.size(); ++i)
      out.append(Ref(static_cast<int>(i) + 1)).append("=").append(lines_[i]).append(";\n");
    const int n = static_cast<int>(lines_.size());
    out.append(Ref(n + 1) + "=IFCPRESENTATIONLAYERASSIGNMENT('A-Fixture',$,(" + Refs(bodies_) + "),$);\n");
    out.append(Ref(n + 2) + "=IFCRELCONTAINEDINSPATIALSTRUCTURE('0fx0000000000000000017',#20,$,$,(" + Refs(products_) +
               ")," + Ref(container_) + ");\n");
    return out + "ENDSEC;\nEND-ISO-10303-21;\n";
  }

 private:
  std::vector<std::string> lines_;
  std::vector<int> bodies_, products_;
  int container_ = 0, up_ = 0, down_ = 0, ids_ = 0;
};

}  // namespace otest
