// Object store: designs, instances, values, selects, aggregates, cursors,
// inverse lookup, trash and transfer.
#include <cfloat>
#include <functional>
#include <limits>
#include <map>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "stepkit/check.h"
#include "test_util.h"

using namespace sktest;

namespace {

// Fixture of every test below: each test starts from a reset store holding a fresh IFC4 design
// named "model", kept in d_ and made current by its creation. New and Point build instances in d_
// unless another design is given, so tests that reach into side designs use the same helpers.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the EXPRESS files no schema can load, so the whole test is skipped rather than
    // failed.
    if (!SchemasPresent()) GTEST_SKIP() << "EXPRESS schemas absent in " HSA_SCHEMA_DIR;
    RoseInterface::SetSchemaDir(HSA_SCHEMA_DIR);
    // Reset drops what earlier tests left and leaves one empty design named "unnamed", which
    // DesignsAndSettings counts among the designs.
    RoseInterface::Reset();
    // Created with the default third argument, this design becomes RoseDesign::Current; a fatal
    // failure here keeps the test body from running.
    d_ = RoseDesign::Create("model", "IFC4");
    ASSERT_NE(d_, nullptr);
  }
  // Finds the type in the schema of the chosen design and makes an instance there. For an abstract
  // type or a name that is no entity the result is null (CreationAndUnsetValues), so callers that
  // use the result at once rely on a concrete entity name.
  RoseObject* New(const char* type, RoseDesign* d = nullptr) {
    return RoseObject::Create(RoseDomain::Find(d ? d : d_, type), d ? d : d_);
  }
  // A point with three coordinates: the aggregate is typed by the Coordinates attribute's own
  // domain and lives in the point's design, then is put as the attribute's value; Point(1, 2, 3)
  // is written as IFCCARTESIANPOINT((1.,2.,3.)), the form later tests look for.
  RoseObject* Point(double x, double y, double z, RoseDesign* d = nullptr) {
    RoseObject* p = New("IfcCartesianPoint", d);
    RoseAggregate* c = RoseAggregate::Create(p->FindAttribute("Coordinates")->Domain(), p->Design());
    c->AppendDouble(x);
    c->AppendDouble(y);
    c->AppendDouble(z);
    p->PutAggregate("Coordinates", c);
    return p;
  }
  // A member rather than a free function, so it can use New and Point and switch d_ to a fresh
  // design for each pass.
  void UsedInFollowsEveryChangeOf(size_t asked, size_t widenAt);
  // Reassigned by tests that need a design of their own per pass; New and Point follow whatever it
  // holds at the time.
  RoseDesign* d_ = nullptr;
};

// Designs are found by name, the current one stays the one created with the default argument, and
// the settings build the save path: with format "step" the name "model" gets ".stp" added, while
// "plan.ifc" is used as it stands.
TEST_F(Store, DesignsAndSettings) {
  EXPECT_EQ(RoseDesign::Current(), d_);
  EXPECT_EQ(RoseDesign::Find("model"), d_);
  EXPECT_EQ(RoseDesign::Find("unnamed")->Schema()->DesignName(), "Tarquen");  // made by Reset
  {
    Capture cap;
    // An unknown schema name makes Create answer null and report it, so no design named "bad"
    // joins the store.
    EXPECT_EQ(RoseDesign::Create("bad", "NOSCHEMA"), nullptr);
    EXPECT_TRUE(cap.Has("unknown schema"));
  }
  // false: made without becoming current, as the next line checks.
  RoseDesign* side = RoseDesign::Create("side", "IFC2X3", false);
  EXPECT_EQ(RoseDesign::Current(), d_);
  d_->SetDirectory("/tmp/x");
  d_->SetFormat("step");
  EXPECT_EQ(d_->SavePath(), "/tmp/x/model.stp");
  // Name and directory are copied from d_ (both checked), so side is also called "model" until
  // renamed below.
  d_->CopySettingsTo(side);
  EXPECT_EQ(side->Name(), "model");
  EXPECT_EQ(side->Directory(), "/tmp/x");
  side->SetName("plan.ifc");
  EXPECT_EQ(side->SavePath(), "/tmp/x/plan.ifc");
  std::vector<std::string> names = RoseInterface::Designs();
  // Three: "unnamed" from SetUp's Reset, "model" and "side"; the refused "bad" never joined.
  EXPECT_EQ(names.size(), 3u);
  // A second Reset discards all three and again leaves only an empty "unnamed" design, which
  // becomes current.
  RoseInterface::Reset();
  EXPECT_EQ(RoseInterface::Designs(), std::vector<std::string>{"unnamed"});
  EXPECT_EQ(RoseDesign::Current()->Name(), "unnamed");
  EXPECT_EQ(RoseDesign::Current()->InstanceCount(), 0u);
}

// ResetCurrent gives the current design of a schema: an empty "unnamed" design of that schema is
// reused however often it is called, a new one is made once the old one holds instances, and an
// unknown schema yields null.
TEST_F(Store, ResetCurrentReusesAnEmptyUnnamedDesign) {
  // Trashing the current design leaves no current design at all.
  RoseInterface::Trash(d_);
  EXPECT_EQ(RoseDesign::Current(), nullptr);
  RoseDesign* first = RoseInterface::ResetCurrent("IFC4");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(RoseDesign::Current(), first);
  EXPECT_EQ(first->Name(), "unnamed");
  EXPECT_EQ(first->Schema()->Name(), "IFC4");
  // Reset after reset: still one design per schema, not one per call.
  EXPECT_EQ(RoseInterface::ResetCurrent("IFC4"), first);
  // Counted after the second call, so the third call must not add a design.
  const size_t designs = RoseInterface::Designs().size();
  EXPECT_EQ(RoseInterface::ResetCurrent("IFC4"), first);
  EXPECT_EQ(RoseInterface::Designs().size(), designs);
  // An unnamed design that was written to is no longer fresh.
  ASSERT_NE(New("IfcWall", first), nullptr);
  // first now holds a wall, so it no longer counts as fresh and a new, empty design is made and
  // returned.
  RoseDesign* second = RoseInterface::ResetCurrent("IFC4");
  EXPECT_NE(second, first);
  EXPECT_EQ(second->InstanceCount(), 0u);
  // The other schema's unnamed design (made by Reset) is not taken.
  EXPECT_EQ(RoseInterface::ResetCurrent("Tarquen")->Schema()->DesignName(), "Tarquen");
  {
    Capture cap;
    // Inside a Capture so the message for the unknown schema is collected rather than printed.
    EXPECT_EQ(RoseInterface::ResetCurrent("NOSCHEMA"), nullptr);
  }
}

// New instances are numbered from 1 in their design, marked modified, and start with every
// attribute unset; each getter answers unset with its own marker (null pointer, ROSE_NULL_ENUM,
// ROSE_NULL_REAL, ROSE_NULL_INT), and the writer gives "$" for each.
TEST_F(Store, CreationAndUnsetValues) {
  Capture cap;
  // Both refusals are reported; the check below looks only for the abstract one.
  EXPECT_EQ(New("IfcRoot"), nullptr);   // abstract
  EXPECT_EQ(New("IfcLabel"), nullptr);  // not an entity
  EXPECT_TRUE(cap.Has("abstract"));
  RoseObject* w = New("IfcWall");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->EntityId(), 1u);
  EXPECT_EQ(New("IfcWall")->EntityId(), 2u);
  EXPECT_TRUE(w->Modified());
  EXPECT_EQ(w->Domain(), RoseDomain::Find(d_, "IfcWall"));
  EXPECT_EQ(w->Design(), d_);
  for (RoseAttribute* a : w->Domain()->Attributes()) EXPECT_FALSE(w->IsSet(a)) << a->Name();
  EXPECT_EQ(w->GetString("Name"), nullptr);
  EXPECT_EQ(w->GetObject("OwnerHistory"), nullptr);
  EXPECT_EQ(w->GetEnum("PredefinedType"), ROSE_NULL_ENUM);
  RoseObject* mu = New("IfcMeasureWithUnit");
  RoseObject* pt = New("IfcSurfaceStyleRendering");
  EXPECT_EQ(pt->GetDouble("Transparency"), ROSE_NULL_REAL);
  // The real marker is DBL_MIN, the smallest normal double, so a real that holds exactly that
  // value reads as unset (TypedPutsAndRefusals).
  EXPECT_EQ(ROSE_NULL_REAL, 2.2250738585072014e-308);
  EXPECT_EQ(mu->GetSelect("ValueComponent"), nullptr);
  RoseObject* hist = New("IfcOwnerHistory");
  EXPECT_EQ(hist->GetInteger("LastModifiedDate"), ROSE_NULL_INT);
  // everything unset is written "$"
  std::string out = Write(d_);
  // Nine attributes, none of them set, hence nine "$".
  EXPECT_NE(out.find("#1=IFCWALL($,$,$,$,$,$,$,$,$);"), std::string::npos) << out;
}

// Each typed put answers 1 when the value fits the attribute's type and 0 when it is refused. The
// table is filled as the array is built, so the puts run in the order listed and the getters after
// it see only the accepted ones.
TEST_F(Store, TypedPutsAndRefusals) {
  RoseObject* w = New("IfcWall");
  RoseObject* h = New("IfcOwnerHistory");
  RoseObject* p = Point(1, 2, 3);
  struct Case {
    const char* what;
    int result;
    int expected;
  } cases[] = {
      {"string into a string", w->PutString("Name", "W\xC3\xA4nd"), 1},
      {"string into an entity", w->PutString("OwnerHistory", "x"), 0},
      {"string into an enumeration", w->PutString("PredefinedType", "STANDARD"), 0},
      {"entity of the declared type", w->PutObject("OwnerHistory", h), 1},
      {"entity of another type", w->PutObject("OwnerHistory", p), 0},
      {"enumeration by text", w->PutEnum("PredefinedType", ".standard."), 1},
      {"unknown literal", w->PutEnum("PredefinedType", "NOPE"), 0},
      {"enumeration out of range", w->PutEnum("PredefinedType", 99), 0},
      {"integer", h->PutInteger("CreationDate", 1384180926), 1},
      {"real into an integer", h->PutDouble("CreationDate", 1.5), 0},
      {"unknown attribute", w->PutString("NoSuch", "x"), 0},
      {"text parsed as an enumeration", h->PutFromText(h->FindAttribute("ChangeAction"), "ADDED"), 1},
      {"text parsed as an integer", h->PutFromText(h->FindAttribute("LastModifiedDate"), "12"), 1},
      {"text not an integer", h->PutFromText(h->FindAttribute("LastModifiedDate"), "12x"), 0},
  };
  // Each result is reported with its case's text, so a failure names the put that went wrong.
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // The name comes back byte for byte, multibyte text included.
  EXPECT_STREQ(w->GetString("Name"), "W\xC3\xA4nd");
  EXPECT_EQ(w->GetObject("OwnerHistory"), h);
  // ".standard." was accepted: the literal is matched without its dots and regardless of case,
  // giving the same index as "STANDARD".
  EXPECT_EQ(w->GetEnum("PredefinedType"), RoseDomain::Find(d_, "IfcWallTypeEnum")->EnumeratorIndex("STANDARD"));
  EXPECT_EQ(h->GetInteger("CreationDate"), 1384180926);
  // "12" was parsed by PutFromText into the integer 12, whereas "12x" was refused whole.
  EXPECT_EQ(h->GetInteger("LastModifiedDate"), 12);
  // booleans and logicals: truth bytes; 3 is unset and written "$"
  RoseObject* layer = New("IfcPresentationLayerWithStyle");
  RoseAttribute* on = layer->FindAttribute("LayerOn");
  EXPECT_EQ(layer->PutLogical(on, ROSE_UNKNOWN), 1);
  EXPECT_EQ(layer->GetLogical(on), ROSE_UNKNOWN);
  // 4 is no truth value and is refused; ROSE_NULL_BOOL is accepted and leaves the attribute unset.
  EXPECT_EQ(layer->PutBoolean(layer->FindAttribute("LayerFrozen"), 4), 0);
  EXPECT_EQ(layer->PutBoolean(layer->FindAttribute("LayerFrozen"), ROSE_TRUE), 1);
  EXPECT_EQ(layer->PutBoolean(layer->FindAttribute("LayerBlocked"), ROSE_NULL_BOOL), 1);
  std::string out = Write(d_);
  // Left to right: LayerOn written .U., LayerFrozen .T., LayerBlocked "$" because it holds the
  // null marker.
  EXPECT_NE(out.find("=IFCPRESENTATIONLAYERWITHSTYLE($,$,$,$,.U.,.T.,$,$);"), std::string::npos) << out;
  // the real marker: a real counts as unset while it holds it
  RoseObject* r = New("IfcSurfaceStyleRendering");
  RoseAttribute* tr = r->FindAttribute("Transparency");
  // 0.25 is an ordinary value, so the attribute counts as set.
  EXPECT_EQ(r->PutDouble(tr, 0.25), 1);
  EXPECT_TRUE(r->IsSet(tr));
  // DBL_MIN is accepted as a value but equals ROSE_NULL_REAL, so the attribute reads as unset
  // again.
  EXPECT_EQ(r->PutDouble(tr, DBL_MIN), 1);
  EXPECT_FALSE(r->IsSet(tr));
  // Clearing the design's flag first shows that the put alone marks the design modified.
  d_->SetModified(false);
  r->PutDouble(tr, 1.0);
  EXPECT_TRUE(d_->Modified());
}

// A select value is an object of its own: a member is chosen by "_" plus the type name, only
// values of that member's kind are accepted, and the select is then put into the attribute,
// through which getters on the holder reach the entity. Members of nested selects are reached
// directly, and given by type or by name they choose the same member.
TEST_F(Store, SelectsByMemberName) {
  RoseObject* lp = New("IfcLocalPlacement");
  RoseObject* ax = New("IfcAxis2Placement3D");
  ax->PutObject("Location", Point(0, 0, 0));
  RoseSelect* s = RoseSelect::Create(lp->FindAttribute("RelativePlacement")->Domain(), d_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->SetMember("_IfcAxis2Placement3D"), 1);
  EXPECT_EQ(s->PutDouble(1.0), 0);  // the member takes no real
  // An IfcAxis2Placement2D is no value of the chosen 3D member, so it is refused although the
  // select lists that type too.
  EXPECT_EQ(s->PutObject(New("IfcAxis2Placement2D")), 0);
  EXPECT_EQ(s->PutObject(ax), 1);
  EXPECT_EQ(lp->PutSelect("RelativePlacement", s), 1);
  // GetObject on a select attribute answers the entity held by its select.
  EXPECT_EQ(lp->GetObject("RelativePlacement"), ax);
  EXPECT_EQ(lp->PutObject("RelativePlacement", ax), 0);  // only through a select object
  // a member of a nested select is reached directly
  RoseObject* psv = New("IfcPropertySingleValue");
  RoseSelect* v = RoseSelect::Create(psv->FindAttribute("NominalValue")->Domain(), d_);
  // IfcWall is no member of the value select at any depth.
  EXPECT_EQ(v->SetMember("_IfcWall"), 0);
  // a member given by its type is taken as by its name: members of nested selects, a nested
  // select itself, and no entity or the select's own type
  const struct {
    const char* type;
    int taken;
  } members[] = {
      {"IfcLabel", 1}, {"IfcLengthMeasure", 1}, {"IfcDerivedMeasureValue", 1}, {"IfcWall", 0}, {"IfcValue", 0}};
  // A fresh pair of selects per row, so one call cannot affect the other; both ways must agree on
  // acceptance and on the member they end with.
  for (const auto& [type, taken] : members) {
    RoseSelect* byType = RoseSelect::Create(v->Domain(), d_);
    RoseSelect* byName = RoseSelect::Create(v->Domain(), d_);
    EXPECT_EQ(byType->SetMember(RoseDomain::Find(d_, type)), taken) << type;
    EXPECT_EQ(byName->SetMember(std::string("_") + type), taken) << type;
    EXPECT_EQ(byType->Member(), byName->Member()) << type;
  }
  EXPECT_EQ(v->SetMember("_IfcLengthMeasure"), 1);
  // The length member takes reals, not text.
  EXPECT_EQ(v->PutString("x"), 0);
  EXPECT_EQ(v->PutDouble(2.5), 1);
  EXPECT_STREQ(v->ActiveMember(), "_IfcLengthMeasure");
  psv->PutSelect("NominalValue", v);
  psv->PutString("Name", "Width");
  RoseSelect* e = RoseSelect::Create(psv->FindAttribute("NominalValue")->Domain(), d_);
  e->SetMember("_IfcLabel");
  e->PutString("it's");
  RoseObject* psv2 = New("IfcPropertySingleValue");
  psv2->PutString("Name", "Label");
  psv2->PutSelect("NominalValue", e);
  std::string out = Write(d_);
  EXPECT_NE(out.find("=IFCPROPERTYSINGLEVALUE('Width',$,IFCLENGTHMEASURE(2.5),$);"), std::string::npos) << out;
  EXPECT_NE(out.find("=IFCPROPERTYSINGLEVALUE('Label',$,IFCLABEL('it''s'),$);"), std::string::npos) << out;
  EXPECT_NE(out.find("=IFCLOCALPLACEMENT($,#" + std::to_string(ax->EntityId()) + ");"), std::string::npos);
}

// A member set again is the one a fresh search finds, by name and by type: selects that share
// members, nested selects and the members of other selects, asked in turn and again.
TEST_F(Store, SelectMembersSetAgainAsFreshlyFound) {
  // Three rounds repeat the same questions, so anything remembered from an earlier search must
  // give the answer a fresh search gives.
  const char* selects[] = {"IfcValue", "IfcMeasureValue", "IfcMetricValueSelect", "IfcAxis2Placement",
                           "IfcPropertySetDefinitionSelect"};
  const char* types[] = {"IfcLabel",
                         "IfcLengthMeasure",
                         "IfcMeasureValue",
                         "IfcValue",
                         "IfcAxis2Placement3D",
                         "IfcPropertySetDefinition",
                         "IfcPropertySet",
                         "IfcWall"};
  for (int round = 0; round < 3; ++round)
    for (const char* selectName : selects)
      for (const char* typeName : types) {
        RoseDomain* select = RoseDomain::Find(d_, selectName);
        RoseDomain* type = RoseDomain::Find(d_, typeName);
        ASSERT_TRUE(select && type) << selectName << ", " << typeName;
        // FindSelectPath lists the chain from the select down to the type; its last element is the
        // member a search by name settles on, and it is empty when the type is no member.
        const std::vector<RoseDomain*> path = select->FindSelectPath(typeName);
        RoseDomain* fresh = path.empty() ? nullptr : path.back();
        RoseSelect* byName = RoseSelect::Create(select, d_);
        RoseSelect* byType = RoseSelect::Create(select, d_);
        // By name: accepted whenever a path exists, with the path's end as the member.
        EXPECT_EQ(byName->SetMember(std::string("_") + typeName), fresh ? 1 : 0) << selectName << ", " << typeName;
        EXPECT_EQ(byName->Member(), fresh) << selectName << ", " << typeName;
        // By type: accepted only when that end is the type itself; otherwise refused, and the
        // member stays null.
        EXPECT_EQ(byType->SetMember(type), fresh == type ? 1 : 0) << selectName << ", " << typeName;
        EXPECT_EQ(byType->Member(), fresh == type ? type : nullptr) << selectName << ", " << typeName;
      }
}

// An aggregate takes only elements of its element type (a set of object definitions refuses a
// point and a real); reading past the end answers unset, writing there is refused, and a removal
// closes the gap.
TEST_F(Store, Aggregates) {
  RoseObject* rel = New("IfcRelAggregates");
  RoseAttribute* objs = rel->FindAttribute("RelatedObjects");
  RoseAggregate* a = RoseAggregate::Create(objs->Domain(), d_);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Domain()->TypeCode(), ROSE_SET);
  RoseObject* w1 = New("IfcWall");
  RoseObject* w2 = New("IfcSlab");
  EXPECT_EQ(a->AppendObject(w1), 1);
  // Answers 1 both when it adds and when the value is already there, so the size tells which
  // happened: 2 after both calls, not 3.
  EXPECT_EQ(a->AddIfAbsent(w1), 1);  // present: nothing added
  EXPECT_EQ(a->AddIfAbsent(w2), 1);
  EXPECT_EQ(a->AppendObject(Point(0, 0, 0)), 0);  // not an IfcObjectDefinition
  EXPECT_EQ(a->AppendDouble(1.0), 0);
  EXPECT_EQ(a->Size(), 2u);
  EXPECT_EQ(a->GetObject(1), w2);
  EXPECT_EQ(a->GetObject(7), nullptr);  // out of range: unset
  EXPECT_EQ(a->PutObject(7, w1), 0);    // out of range: refused
  EXPECT_EQ(rel->PutAggregate(objs, a), 1);
  // Removing place 0 shifts w2 down to place 0.
  EXPECT_EQ(a->Remove(0), 1);
  EXPECT_EQ(a->Size(), 1u);
  EXPECT_EQ(a->GetObject(0), w2);
  EXPECT_EQ(a->RemoveObject(w2), 1);
  EXPECT_EQ(a->Size(), 0u);
  // aggregate of aggregates
  RoseObject* pl = New("IfcCartesianPointList3D");
  RoseAttribute* cl = pl->FindAttribute("CoordList");
  // The outer aggregate holds rows; each row is made from the outer domain's ElementType.
  RoseAggregate* rows = RoseAggregate::Create(cl->Domain(), d_);
  for (int i = 0; i < 2; ++i) {
    RoseAggregate* row = RoseAggregate::Create(cl->Domain()->ElementType(), d_);
    // i * 10 + k + 0.5: row 0 gives 0.5, 1.5, 2.5 and row 1 gives 10.5, 11.5, 12.5, as the written
    // line expects.
    for (int k = 0; k < 3; ++k) row->AppendDouble(i * 10 + k + 0.5);
    EXPECT_EQ(rows->AppendAggregate(row), 1);
  }
  pl->PutAggregate(cl, rows);
  std::string out = Write(d_);
  EXPECT_NE(out.find("=IFCCARTESIANPOINTLIST3D(((0.5,1.5,2.5),(10.5,11.5,12.5)));"), std::string::npos) << out;
  // integers and texts
  RoseObject* tv = New("IfcTableRow");
  RoseAggregate* texts =
      RoseAggregate::Create(RoseDomain::Find(d_, "IfcPostalAddress")->FindAttribute("AddressLines")->Domain(), d_);
  // Texts compare by content: the second "a" is already present, so the size stays 1.
  EXPECT_EQ(texts->AddIfAbsent(std::string_view("a")), 1);
  EXPECT_EQ(texts->AddIfAbsent(std::string_view("a")), 1);
  EXPECT_EQ(texts->Size(), 1u);
  (void)tv;
}

// What an aggregate leaves behind when it grows serves the next one of that size.
TEST_F(Store, AggregatesReuseTheStorageOthersOutgrew) {
  RoseDomain* type = RoseDomain::Find(d_, "IfcRelAggregates")->FindAttribute("RelatedObjects")->Domain();
  RoseObject* w = New("IfcWall");
  RoseAggregate* big = RoseAggregate::Create(type, d_);
  big->AppendObject(w);
  // Instances and aggregates share the design's memory, so anything made after the aggregate keeps
  // it from growing where it lies.
  New("IfcWall");  // the design's memory goes on past the aggregate: it cannot grow in place
  for (int i = 1; i < 4; ++i) big->AppendObject(w);
  // Address of the elements while big holds four, compared after big has moved on.
  const uint64_t* four = big->Data();
  for (int i = 0; i < 5; ++i) big->AppendObject(w);  // grows to 8, then to 16
  RoseAggregate* small = RoseAggregate::Create(type, d_);
  small->AppendObject(w);
  New("IfcWall");
  // The wall made just before keeps this append from staying in place, so small moves, and the
  // check expects it in the block big gave up.
  small->AppendObject(w);
  EXPECT_EQ(small->Data(), four);
  // Nine elements after the moves, each still w.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(big->GetObject(i), w) << i;
  EXPECT_EQ(small->GetObject(0), w);
}

// Room reserved ahead changes no contents, and appends within it move nothing.
TEST_F(Store, AggregatesReservedAheadHoldWhatAppendsGive) {
  // A subclass only to reach the constructor that takes a type, giving an aggregate with no design
  // that the test deletes itself.
  struct CallerOwned : RoseAggregate {
    explicit CallerOwned(RoseDomain* type) : RoseAggregate(type) {}
  };
  RoseDomain* type = RoseDomain::Find(d_, "IfcIndexedPolygonalFace")->FindAttribute("CoordIndex")->Domain();
  enum Made { kInDesign, kCallerOwned, kRead };
  struct Case {
    const char* name;
    Made made;
    int before;  // appended (or read) before the reserve
    size_t reserve;
    int after;
  } cases[] = {
      {"reserve then append", kInDesign, 0, 6, 6},       {"reserve larger than used", kInDesign, 0, 20, 5},
      {"reserve smaller than used", kInDesign, 0, 2, 9}, {"reserve nothing", kInDesign, 0, 0, 3},
      {"on a non-empty aggregate", kInDesign, 5, 12, 7}, {"at the size held", kInDesign, 4, 4, 3},
      {"caller-owned", kCallerOwned, 3, 9, 6},           {"made at its size by the reader", kRead, 3, 8, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoseAggregate* a = nullptr;
    RoseDesign* read = nullptr;
    if (c.made == kRead) {
      std::string values;
      // The numbers 1 to before, comma-separated: before 3 gives "1,2,3".
      for (int i = 0; i < c.before; ++i) values += (i ? "," : "") + std::to_string(i + 1);
      read = ReadText(P21("#1=IFCINDEXEDPOLYGONALFACE((" + values + "));", "IFC4"));
      ASSERT_NE(read, nullptr);
      a = read->FindById(1)->GetAggregate("CoordIndex");
      ASSERT_NE(a, nullptr);
      ASSERT_EQ(a->Size(), size_t(c.before));
    } else {
      // Create without a design gives the caller an aggregate only for a registered class; this
      // schema has none, so the caller's own is made as typed classes make theirs.
      a = c.made == kCallerOwned ? new CallerOwned(type) : RoseAggregate::Create(type, d_);
      for (int i = 0; i < c.before; ++i) ASSERT_EQ(a->AppendInteger(i + 1), 1);
    }
    // Reference aggregate: the integers 1 to before + after appended one by one, with no reserve.
    RoseAggregate* plain = RoseAggregate::Create(type, d_);
    for (int i = 0; i < c.before + c.after; ++i) plain->AppendInteger(i + 1);

    // Reserve answers 1 in every case, even when asking for less than is held or for nothing.
    EXPECT_EQ(a->Reserve(c.reserve), 1);
    const uint64_t* storage = a->Data();
    for (int i = c.before; i < c.before + c.after; ++i) {
      ASSERT_EQ(a->AppendInteger(i + 1), 1);
      // Only up to the reserved size must the storage stay where it was after Reserve; past it an
      // append may move it.
      if (a->Size() <= c.reserve) {
        EXPECT_EQ(a->Data(), storage) << "moved at " << a->Size();
      }
    }
    ASSERT_EQ(a->Size(), plain->Size());
    for (size_t i = 0; i < plain->Size(); ++i) EXPECT_EQ(a->GetInteger(i), plain->GetInteger(i)) << i;
    // The caller-owned aggregate is freed here; those of a design go with their design, the read
    // ones when the trash is emptied below.
    if (c.made == kCallerOwned) {
      EXPECT_EQ(a->Design(), nullptr);
      delete a;
    }
    if (read) RoseInterface::Trash(read);
  }
  RoseInterface::EmptyTrash();
  // 2^32 elements is beyond what one aggregate holds, so the reserve is refused.
  EXPECT_EQ(RoseAggregate::Create(type, d_)->Reserve(size_t(1) << 32), 0);  // beyond what an aggregate holds
}

// An aggregate of numbers made at once holds, and writes, what appends give it.
TEST_F(Store, AggregatesOfNumbersMadeAtOnceHoldWhatAppendsGive) {
  RoseObject* face = New("IfcIndexedPolygonalFace");
  RoseObject* point = New("IfcCartesianPoint");
  RoseDomain* indices = face->FindAttribute("CoordIndex")->Domain();
  RoseDomain* coordinates = point->FindAttribute("Coordinates")->Domain();
  RoseDomain* objects = RoseDomain::Find(d_, "IfcRelAggregates")->FindAttribute("RelatedObjects")->Domain();
  const double reals[] = {1.5, -0.0, 1e300};
  const int64_t integers[] = {3, -7, int64_t(1) << 40, 0};
  struct Case {
    const char* what;
    RoseDomain* type;
    bool fromReals;  // else from the integers
    bool inDesign;
    bool made;
  } cases[] = {
      {"reals", coordinates, true, true, true},
      {"integers", indices, false, true, true},
      {"integers into reals", coordinates, false, true, true},
      {"outside any design", coordinates, true, false, true},
      {"reals into integers", indices, true, true, false},
      {"of instances", objects, false, true, false},
      {"no aggregate", RoseDomain::Find(d_, "IfcWall"), true, true, false},
      {"no type", nullptr, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoseDesign* design = c.inDesign ? d_ : nullptr;
    RoseAggregate* a = c.fromReals ? RoseAggregate::Create(c.type, design, std::span<const double>(reals))
                                   : RoseAggregate::Create(c.type, design, std::span<const int64_t>(integers));
    ASSERT_EQ(a != nullptr, c.made);
    if (!a) continue;
    RoseAggregate* plain = RoseAggregate::Create(c.type, design);
    if (c.fromReals)
      for (double v : reals) plain->AppendDouble(v);
    else
      for (int64_t v : integers) plain->AppendInteger(v);
    EXPECT_EQ(a->Design(), plain->Design());
    EXPECT_EQ(a->Domain(), plain->Domain());
    EXPECT_EQ(a->ElementKind(), plain->ElementKind());
    ASSERT_EQ(a->Size(), plain->Size());
    // Raw compares the stored bits, so -0.0 must stay distinct from 0.0 and 1e300 exact.
    for (size_t i = 0; i < a->Size(); ++i) EXPECT_EQ(a->Raw(i), plain->Raw(i)) << i;  // bit for bit
    // It grows as any other.
    EXPECT_EQ(a->AppendInteger(9), 1);
    EXPECT_EQ(plain->AppendInteger(9), 1);
    EXPECT_EQ(a->Raw(a->Size() - 1), plain->Raw(plain->Size() - 1));
    // An aggregate outside any design has no holder here to be put into.
    if (!design) continue;
    RoseObject* holder = c.type == indices ? face : point;
    const char* attribute = c.type == indices ? "CoordIndex" : "Coordinates";
    // Writing with the appended aggregate first and then with the one made at once in its place
    // must give the same file text.
    ASSERT_EQ(holder->PutAggregate(attribute, plain), 1);
    const std::string appended = Write(d_);
    ASSERT_EQ(holder->PutAggregate(attribute, a), 1);
    EXPECT_EQ(Write(d_), appended);
  }
  // Empty: nothing held, and appends follow.
  RoseAggregate* empty = RoseAggregate::Create(indices, d_, std::span<const int64_t>());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Size(), 0u);
  EXPECT_EQ(empty->AppendInteger(4), 1);
  EXPECT_EQ(empty->GetInteger(0), 4);
}

// An aggregate of instances or of aggregates made at once holds what appends give it (what an
// append refuses left out), and once put its holder owns, refers to and writes the same.
TEST_F(Store, AggregatesOfReferencesMadeAtOnceHoldWhatAppendsGive) {
  RoseObject* faceSet = New("IfcPolygonalFaceSet");
  RoseObject* pointList = New("IfcCartesianPointList3D");
  RoseDomain* faces = faceSet->FindAttribute("Faces")->Domain();
  RoseDomain* coordList = pointList->FindAttribute("CoordList")->Domain();
  // The row type is taken from a throwaway aggregate of CoordList.
  RoseDomain* triple = RoseAggregate::Create(coordList, d_)->ElementType();
  std::vector<RoseObject*> polygons;
  for (int i = 0; i < 3; ++i) polygons.push_back(New("IfcIndexedPolygonalFace"));
  enum Odd { kNone, kNull, kOtherClass, kCallerOwned, kHeldElsewhere };
  struct Case {
    const char* what;
    bool ofAggregates;  // else of instances
    Odd odd;            // one more value, second in the list
    bool inDesign;
  } cases[] = {
      {"instances", false, kNone, true},
      {"a null instance", false, kNull, true},
      {"an instance of another class", false, kOtherClass, true},
      {"instances outside any design", false, kNone, false},
      {"aggregates", true, kNone, true},
      {"a null aggregate", true, kNull, true},
      {"an aggregate of the caller", true, kCallerOwned, true},
      {"an aggregate held by another", true, kHeldElsewhere, true},
  };
  // The values of one case, made afresh for each aggregate: an aggregate value has one holder.
  auto values = [&](const Case& c) {
    std::vector<RoseAggregate*> triples;
    for (int i = 0; i < 3; ++i) {
      const double xyz[] = {double(i), 0.5, -1.0};
      triples.push_back(RoseAggregate::Create(triple, d_, std::span<const double>(xyz)));
    }
    // An aggregate with no design, the caller's own, goes second in the list.
    if (c.ofAggregates && c.odd == kCallerOwned)
      triples.insert(triples.begin() + 1, RoseAggregate::Create(triple, nullptr));
    // This row is first put into another point list, so it already has a holder when offered
    // second.
    if (c.ofAggregates && c.odd == kHeldElsewhere) {
      RoseObject* other = New("IfcCartesianPointList3D");
      RoseAggregate* list = RoseAggregate::Create(coordList, d_);
      RoseAggregate* held = RoseAggregate::Create(triple, d_, std::span<const double>(std::vector<double>{7, 8, 9}));
      list->AppendAggregate(held);
      other->PutAggregate("CoordList", list);
      triples.insert(triples.begin() + 1, held);
    }
    // The instances are shared between calls; only the rows must be made afresh.
    std::vector<RoseObject*> objects(polygons);
    if (c.odd == kNull) {
      objects.insert(objects.begin() + 1, nullptr);
      triples.insert(triples.begin() + 1, nullptr);
    }
    if (c.odd == kOtherClass) objects.insert(objects.begin() + 1, New("IfcWall"));
    return std::make_pair(objects, triples);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoseDesign* design = c.inDesign ? d_ : nullptr;
    auto [objects, triples] = values(c);
    RoseAggregate* plain = RoseAggregate::Create(c.ofAggregates ? coordList : faces, design);
    // Plain appends take each value in turn; those refused simply do not join.
    for (RoseObject* o : objects)
      if (!c.ofAggregates) plain->AppendObject(o);
    for (RoseAggregate* t : triples)
      if (c.ofAggregates) plain->AppendAggregate(t);
    // Fresh values for the make at once, since the rows given to plain already have plain as
    // holder.
    std::tie(objects, triples) = values(c);
    RoseAggregate* a = c.ofAggregates
                           ? RoseAggregate::Create(coordList, design, std::span<RoseAggregate* const>(triples))
                           : RoseAggregate::Create(faces, design, std::span<RoseObject* const>(objects));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Design(), plain->Design());
    EXPECT_EQ(a->Domain(), plain->Domain());
    ASSERT_EQ(a->Size(), plain->Size());
    for (size_t i = 0; i < a->Size(); ++i) {
      // Compared element by element by identity, so both must have left out the same entries and
      // kept the same order.
      EXPECT_EQ(a->GetObject(i), plain->GetObject(i)) << i;
      EXPECT_EQ(a->GetAggregate(i) != nullptr, plain->GetAggregate(i) != nullptr) << i;
    }
    if (!design) continue;
    RoseObject* holder = c.ofAggregates ? pointList : faceSet;
    const char* attribute = c.ofAggregates ? "CoordList" : "Faces";
    ASSERT_EQ(holder->PutAggregate(attribute, plain), 1);
    const std::string appended = Write(d_);
    ASSERT_EQ(holder->PutAggregate(attribute, a), 1);
    EXPECT_EQ(Write(d_), appended);
    // Once plain is replaced by a, polygons[1] is referred to only through faceSet's new
    // aggregate, and listed once.
    if (!c.ofAggregates) {
      EXPECT_EQ(polygons[1]->UsedIn(faceSet->Domain(), "Faces"), std::vector<RoseObject*>{faceSet});
    }
  }
  // Neither of references nor an aggregate at all: none.
  RoseObject* none[] = {polygons[0]};
  // A span of instances fits neither an aggregate of reals, nor rows of rows, nor a type that is
  // no aggregate.
  EXPECT_EQ(RoseAggregate::Create(triple, d_, std::span<RoseObject* const>(none)), nullptr);
  EXPECT_EQ(RoseAggregate::Create(coordList, d_, std::span<RoseObject* const>(none)), nullptr);
  EXPECT_EQ(RoseAggregate::Create(RoseDomain::Find(d_, "IfcWall"), d_, std::span<RoseObject* const>(none)), nullptr);
}

// Rows of reals made at once hold, bit for bit, what rows made one by one and a holder made of them
// hold, and once put write the same.
TEST_F(Store, RowsOfRealsMadeAtOnceHoldWhatRowByRowGives) {
  RoseObject* pointList = New("IfcCartesianPointList3D");
  RoseDomain* coordList = pointList->FindAttribute("CoordList")->Domain();
  RoseDomain* triple = RoseAggregate::Create(coordList, d_)->ElementType();
  RoseDomain* integerRows = New("IfcIndexedPolygonalFaceWithVoids")->FindAttribute("InnerCoordIndices")->Domain();
  const std::vector<double> values = {0, 0.5, -1, 1e300, -0.0, 3.25, 7, 8, 9};
  const struct {
    const char* what;
    RoseDomain* type;
    size_t row;
    bool inDesign;
    bool made;
  } cases[] = {
      {"rows of three", coordList, 3, true, true},
      {"one row of nine", coordList, 9, true, true},
      {"outside any design", coordList, 3, false, true},
      {"rows of integers (each refused)", integerRows, 3, true, true},
      {"no whole number of rows", coordList, 2, true, false},
      {"rows of no length", coordList, 0, true, false},
      {"an aggregate of reals", triple, 3, true, false},
      {"no aggregate", RoseDomain::Find(d_, "IfcWall"), 3, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RoseDesign* design = c.inDesign ? d_ : nullptr;
    RoseAggregate* a = RoseAggregate::Create(c.type, design, std::span<const double>(values), c.row);
    ASSERT_EQ(a != nullptr, c.made);
    if (!a) continue;
    std::vector<RoseAggregate*> rows;
    // Steps of the row length: with 3, rows start at values 0, 3 and 6.
    for (size_t i = 0; i < values.size(); i += c.row)
      rows.push_back(
          RoseAggregate::Create(a->ElementType(), design, std::span<const double>(values).subspan(i, c.row)));
    RoseAggregate* plain = RoseAggregate::Create(c.type, design, std::span<RoseAggregate* const>(rows));
    EXPECT_EQ(a->Design(), plain->Design());
    EXPECT_EQ(a->Domain(), plain->Domain());
    ASSERT_EQ(a->Size(), plain->Size());
    for (size_t i = 0; i < a->Size(); ++i) {
      const RoseAggregate* mine = a->GetAggregate(i);
      const RoseAggregate* theirs = plain->GetAggregate(i);
      ASSERT_EQ(mine != nullptr, theirs != nullptr) << i;
      ASSERT_EQ(mine->Domain(), theirs->Domain()) << i;
      ASSERT_EQ(mine->Size(), theirs->Size()) << i;
      for (size_t k = 0; k < mine->Size(); ++k) EXPECT_EQ(mine->Raw(k), theirs->Raw(k)) << i << ", " << k;
    }
    // Only CoordList fits the point list's attribute, and only a design can be written.
    if (!design || c.type != coordList) continue;
    ASSERT_EQ(pointList->PutAggregate("CoordList", plain), 1);
    const std::string rowByRow = Write(d_);
    ASSERT_EQ(pointList->PutAggregate("CoordList", a), 1);
    EXPECT_EQ(Write(d_), rowByRow);
  }
}

// Appends into reserved room still tell the holder's inverse lookup.
TEST_F(Store, ReservedAggregateOfInstancesKeepsItsHolderKnown) {
  RoseObject* w = New("IfcWall");
  RoseObject* rel = New("IfcRelContainedInSpatialStructure");
  RoseAggregate* elems = RoseAggregate::Create(rel->FindAttribute("RelatedElements")->Domain(), d_);
  rel->PutAggregate("RelatedElements", elems);
  EXPECT_EQ(elems->Reserve(10), 1);
  EXPECT_EQ(elems->AppendObject(w), 1);
  EXPECT_EQ(w->UsedIn(RoseDomain::Find(d_, "IfcRelContainedInSpatialStructure"), "RelatedElements"),
            std::vector<RoseObject*>{rel});
}

// Cursors list instances of a type, with or without its subtypes, in creation order from a
// snapshot: instances made later are not seen until Reset, trashed ones are skipped, and Position
// and Seek return to a place.
TEST_F(Store, CursorOrderSubtypesAndSnapshot) {
  RoseObject* w = New("IfcWall");
  RoseObject* s = New("IfcSlab");
  RoseObject* sc = New("IfcWallStandardCase");
  New("IfcOwnerHistory");
  RoseObject* w2 = New("IfcWall");
  struct Case {
    const char* type;
    bool subtypes;
    std::vector<RoseObject*> expected;
  } cases[] = {
      {"IfcWall", true, {w, sc, w2}},      {"IfcWall", false, {w, w2}}, {"IfcBuildingElement", true, {w, s, sc, w2}},
      {"IfcWallStandardCase", true, {sc}}, {"IfcDoor", true, {}},
  };
  for (const auto& c : cases) {
    // The third argument chooses whether subtypes count: IfcWall with subtypes yields w, sc, w2,
    // without them only w, w2.
    RoseCursor cur(d_, RoseDomain::Find(d_, c.type), c.subtypes);
    std::vector<RoseObject*> got;
    while (RoseObject* o = cur.Next()) got.push_back(o);
    EXPECT_EQ(got, c.expected) << c.type;
  }
  RoseCursor cur(d_, RoseDomain::Find(d_, "IfcWall"));
  EXPECT_EQ(cur.Next(), w);
  // Position after the first wall, to Seek back to later.
  size_t pos = cur.Position();
  New("IfcWall");     // made during iteration: after the snapshot
  sc->MoveToTrash();  // trashed during iteration: skipped
  EXPECT_EQ(cur.Next(), w2);
  EXPECT_EQ(cur.Next(), nullptr);
  // Seek replays from after w, giving w2 again.
  cur.Seek(pos);
  EXPECT_EQ(cur.Next(), w2);
  // Reset takes a new snapshot, which sees the wall made during iteration but not the trashed sc.
  cur.Reset();
  size_t n = 0;
  while (cur.Next()) ++n;
  EXPECT_EQ(n, 3u);  // w, w2 and the new wall
}

// Every type of the schema made in turn, twice over: far more types than the store keeps at hand, so that
// types sharing a place there follow each other. Each type's cursor walks its own instances alone.
TEST_F(Store, InstancesOfManyTypesJoinTheirOwnTypesList) {
  // Abstract types cannot be instantiated (CreationAndUnsetValues), so only concrete ones are
  // made.
  std::vector<RoseDomain*> types;
  for (RoseDomain* t : d_->Schema()->Entities())
    if (!t->IsAbstract()) types.push_back(t);
  ASSERT_GT(types.size(), 300u);
  std::map<const RoseDomain*, std::vector<RoseObject*>> made;
  std::vector<RoseObject*> all;  // design order
  for (int round = 0; round < 2; ++round)
    for (RoseDomain* t : types) all.push_back(made[t].emplace_back(RoseObject::Create(t, d_)));
  for (RoseDomain* t : types) {
    // Without subtypes each cursor must give exactly that type's two instances, in the order made.
    RoseCursor cur(d_, t, false);
    std::vector<RoseObject*> got;
    while (RoseObject* o = cur.Next()) got.push_back(o);
    EXPECT_EQ(got, made[t]) << t->Name();
  }
  // With subtypes, from every type, the root's wide tree included: each instance of the subtree once.
  for (RoseDomain* t : d_->Schema()->Entities()) {
    // Design order filtered by subtype, abstract types included, so a supertype's cursor
    // interleaves its subtypes' instances as they were made.
    std::vector<RoseObject*> expected;
    for (RoseObject* o : all)
      if (o->Domain()->IsSubtypeOf(t)) expected.push_back(o);
    RoseCursor cur(d_, t);
    std::vector<RoseObject*> got;
    while (RoseObject* o = cur.Next()) got.push_back(o);
    EXPECT_EQ(got, expected) << t->Name();
  }
}

// Instances that left the design (trashed, destroyed, moved out) are neither walked nor counted by a cursor.
TEST_F(Store, CursorsForgetInstancesThatLeft) {
  std::vector<RoseObject*> walls;
  for (int i = 0; i < 6; ++i) walls.push_back(New("IfcWall"));
  RoseDesign* other = RoseDesign::Create("other", "IFC4", false);
  ASSERT_NE(other, nullptr);
  walls[5]->MoveToTrash();  // the last one made
  walls[1]->MoveToTrash();  // one in the middle
  // Deleting an instance directly also takes it out of its design.
  delete walls[3];
  // Depth 0: only the wall moves, nothing it refers to.
  walls[4]->MoveTo(other, 0);
  RoseObject* added = New("IfcWall");
  for (bool subtypes : {true, false}) {
    RoseCursor cur(d_, RoseDomain::Find(d_, "IfcWall"), subtypes);
    // Size counts only instances still in the design, the same with and without subtypes since no
    // subtype instance was made.
    EXPECT_EQ(cur.Size(), 3u) << subtypes;
    EXPECT_EQ(d_->InstanceCount(RoseDomain::Find(d_, "IfcWall")), 3u);
    std::vector<RoseObject*> got;
    while (RoseObject* o = cur.Next()) got.push_back(o);
    EXPECT_EQ(got, (std::vector<RoseObject*>{walls[0], walls[2], added})) << subtypes;
  }
  RoseCursor moved(other, RoseDomain::Find(other, "IfcWall"));
  // The moved wall now belongs to the other design's lists alone.
  EXPECT_EQ(moved.Next(), walls[4]);
  EXPECT_EQ(moved.Next(), nullptr);
}

// Many instances of one class leaving in any order (trashed, destroyed or moved out) leave a design that
// walks, counts, checks and writes as one made with only the survivors.
TEST_F(Store, InstancesLeavingInAnyOrderLeaveTheSurvivorsAsMadeAlone) {
  enum class How { Trash, Delete, Move };
  struct Case {
    const char* name;
    bool reverse;
    std::function<bool(int)> leaves;  // by the wall's number in creation order
  } cases[] = {
      {"all in creation order", false, [](int) { return true; }},
      {"all in reverse order", true, [](int) { return true; }},
      {"every other one in creation order", false, [](int i) { return i % 2 == 0; }},
      {"every other one in reverse order", true, [](int i) { return i % 2 == 1; }},
      {"the first three quarters in creation order", false, [](int i) { return i < 30; }},
      {"all but the first and last in reverse order", true, [](int i) { return i > 0 && i < 39; }},
  };
  // Forty walls, numbered 0 to 39 in creation order.
  const int walls = 40;
  // Walls with a slab after every third: the slabs' list is untouched, the walls' interleaves with it.
  auto make = [](RoseDesign* d, const std::function<bool(int)>& wall) {
    std::vector<RoseObject*> made;
    // Each step fixes the next number with ContinueEntityIdsFrom, so a design built with only the
    // survivors gives each instance the number it has in the full one: walls 0, 1 and 2 are #1,
    // #2, #3, the slab after wall 2 is #4, wall 3 is #5, and so on.
    for (int i = 0, id = 1; i < walls; ++i, ++id) {
      d->ContinueEntityIdsFrom(id);
      if (wall(i)) {
        made.push_back(RoseObject::Create(RoseDomain::Find(d, "IfcWall"), d));
        made.back()->PutString("Name", std::to_string(i));
      }
      if (i % 3 == 2) {
        // The slab takes the number after the wall's, pushing the following walls on by one.
        d->ContinueEntityIdsFrom(++id);
        RoseObject::Create(RoseDomain::Find(d, "IfcSlab"), d)->PutString("Name", std::to_string(-i));
      }
    }
    return made;
  };
  // Collects the numbers a cursor walks; it also checks the cursor's Size and, for the type alone,
  // the design's count against the walk.
  auto ids = [](RoseDesign* d, const char* type, bool subtypes) {
    RoseCursor cur(d, RoseDomain::Find(d, type), subtypes);
    std::vector<uint64_t> got;
    while (RoseObject* o = cur.Next()) got.push_back(o->EntityId());
    EXPECT_EQ(cur.Size(), got.size()) << type;
    if (!subtypes) {
      EXPECT_EQ(d->InstanceCount(RoseDomain::Find(d, type)), got.size()) << type;
    }
    return got;
  };
  for (const auto& c : cases) {
    for (How how : {How::Trash, How::Delete, How::Move}) {
      const char* hows[] = {"trashed", "deleted", "moved out"};
      const std::string what = std::string(c.name) + ", " + hows[int(how)];
      // A clean store for each of the eighteen runs, six cases times three ways of leaving.
      RoseInterface::Reset();
      RoseDesign* d = RoseDesign::Create("model", "IFC4");
      RoseDesign* other = RoseDesign::Create("other", "IFC4", false);
      std::vector<RoseObject*> made = make(d, [](int) { return true; });
      // Reversed so that made[k] is the k-th to be considered: in reverse runs k = 0 is wall 39.
      if (c.reverse) std::reverse(made.begin(), made.end());
      // Looking up a number builds the map by number now, so the removals below must keep it
      // right.
      d->FindById(1);  // the map by number made before the removals
      for (int k = 0; k < walls; ++k) {
        // The wall's number in creation order whatever the direction, so leaves() judges the same
        // wall it judges when building the survivors' design.
        const int i = c.reverse ? walls - 1 - k : k;
        if (!c.leaves(i)) continue;
        if (how == How::Trash) made[k]->MoveToTrash();
        if (how == How::Delete) delete made[k];
        if (how == How::Move) made[k]->MoveTo(other, 0);
      }
      RoseDesign* alone = RoseDesign::Create("alone", "IFC4", false);
      // Only the walls that stay, at their original numbers.
      make(alone, [&](int i) { return !c.leaves(i); });
      // One made after the removals comes after every survivor.
      const uint64_t next = d->NextEntityId();
      for (RoseDesign* x : {d, alone}) {
        x->ContinueEntityIdsFrom(next);
        RoseObject::Create(RoseDomain::Find(x, "IfcWall"), x)->PutString("Name", "last");
      }
      EXPECT_EQ(d->InstanceCount(), alone->InstanceCount()) << what;
      // Every number up to the new wall's is found in d exactly when it is found in the survivors'
      // design.
      for (uint64_t id = 1; id <= next; ++id) {
        RoseObject* found = d->FindById(id);
        EXPECT_EQ(found ? found->EntityId() : 0, alone->FindById(id) ? id : 0) << what << " #" << id;
      }
      EXPECT_EQ(ids(d, "IfcWall", false), ids(alone, "IfcWall", false)) << what;
      EXPECT_EQ(ids(d, "IfcBuildingElement", true), ids(alone, "IfcBuildingElement", true)) << what;
      // Checker reports and written data must match too.
      EXPECT_EQ(stepkit::CheckDesign(d), stepkit::CheckDesign(alone)) << what;
      EXPECT_EQ(DataOf(Write(d)), DataOf(Write(alone))) << what;
    }
  }
}

// UsedIn(type, name) lists the instances of that type which refer to the receiver through the
// named attribute, and stays current as later puts, appends, removals and select changes happen.
TEST_F(Store, UsedInThroughNamedOrAnyAttribute) {
  RoseObject* storey = New("IfcBuildingStorey");
  RoseObject* w = New("IfcWall");
  RoseObject* rel = New("IfcRelContainedInSpatialStructure");
  RoseAggregate* elems = RoseAggregate::Create(rel->FindAttribute("RelatedElements")->Domain(), d_);
  elems->AppendObject(w);
  rel->PutAggregate("RelatedElements", elems);
  rel->PutObject("RelatingStructure", storey);
  RoseDomain* relType = RoseDomain::Find(d_, "IfcRelContainedInSpatialStructure");
  EXPECT_EQ(w->UsedIn(relType, "RelatedElements"), std::vector<RoseObject*>{rel});
  EXPECT_TRUE(w->UsedIn(relType, "RelatingStructure").empty());
  // "NoSuchAttribute" is no attribute of the relation, so any attribute counts and the storey is
  // found through RelatingStructure.
  EXPECT_EQ(storey->UsedIn(relType, "NoSuchAttribute"), std::vector<RoseObject*>{rel});  // any attribute
  // kept up to date by later puts, appends and selects
  RoseObject* rel2 = New("IfcRelContainedInSpatialStructure");
  RoseAggregate* e2 = RoseAggregate::Create(rel->FindAttribute("RelatedElements")->Domain(), d_);
  // e2 is put while empty and filled afterwards; the append must still reach the index.
  rel2->PutAggregate("RelatedElements", e2);
  e2->AppendObject(w);
  EXPECT_EQ(w->UsedIn(relType, "RelatedElements"), (std::vector<RoseObject*>{rel, rel2}));
  elems->RemoveObject(w);
  EXPECT_EQ(w->UsedIn(relType, "RelatedElements"), std::vector<RoseObject*>{rel2});
  RoseObject* lp = New("IfcLocalPlacement");
  RoseObject* ax = New("IfcAxis2Placement3D");
  RoseSelect* s = RoseSelect::Create(lp->FindAttribute("RelativePlacement")->Domain(), d_);
  // The select is put before its member and value are set; setting them afterwards must still
  // register lp as ax's referrer.
  lp->PutSelect("RelativePlacement", s);
  s->SetMember("_IfcAxis2Placement3D");
  s->PutObject(ax);
  EXPECT_EQ(ax->UsedIn(RoseDomain::Find(d_, "IfcObjectPlacement"), "RelativePlacement"), std::vector<RoseObject*>{lp});
}

// Whether a value refers to `target`, walking selects and aggregates through the public getters.
bool Refers(RoseKind kind, RoseObject* object, RoseSelect* select, RoseAggregate* aggregate, RoseObject* target) {
  switch (kind) {
    case RoseKind::Entity:
      return object == target;
    case RoseKind::Select:
      return select && (select->GetObject() == target ||
                        Refers(RoseKind::Aggregate, nullptr, nullptr, select->GetAggregate(), target));
    case RoseKind::Aggregate:
      // A null aggregate leaves the loop at once and gives false.
      for (size_t i = 0; aggregate && i < aggregate->Size(); ++i)
        if (Refers(aggregate->ElementKind(), aggregate->GetObject(i), aggregate->GetSelect(i),
                   aggregate->GetAggregate(i), target))
          return true;
      return false;
    default:
      return false;
  }
}

// What UsedIn must answer, found by looking at every instance of the design.
std::vector<RoseObject*> UsedInByScan(RoseDesign* d, RoseObject* target, RoseDomain* domain, std::string_view name) {
  std::vector<RoseObject*> out;
  const RoseAttribute* named = domain->FindAttribute(name);
  for (RoseObject* o : d->Instances()) {
    if (!o->Domain()->IsSubtypeOf(domain)) continue;
    for (const RoseAttribute* a : o->Domain()->Attributes()) {
      // Compared by Index rather than by pointer, matching the named attribute at its position in
      // the instance's own attribute list.
      if (named && named->Index() != a->Index()) continue;
      // Only entity attributes pass their object; the select and aggregate getters are passed as
      // they answer for the attribute.
      if (Refers(a->Kind(), a->Kind() == RoseKind::Entity ? o->GetObject(a) : nullptr, o->GetSelect(a),
                 o->GetAggregate(a), target)) {
        out.push_back(o);
        // One match is enough: an instance referring twice is still listed once.
        break;
      }
    }
  }
  return out;
}

// The inverse index follows every change of slots, selects and aggregates once it is built. It is built
// for the first query alone: each pass asks one query up to a step and every query from there on, in a
// design of its own.
TEST_F(Store, UsedInFollowsEveryChangeOfValues) {
  constexpr size_t kNever = SIZE_MAX;
  struct Pass {
    size_t query;    // in `queries` below
    size_t widenAt;  // the step from which every query is asked
  };
  for (const Pass pass : {Pass{0, 0}, Pass{0, 9}, Pass{1, kNever}, Pass{3, kNever}, Pass{4, kNever}, Pass{3, 13}})
    UsedInFollowsEveryChangeOf(pass.query, pass.widenAt);
}

// Builds storeys, walls, a containment relation, a placement with an empty select and a surface
// with rows of points, then applies each step in order and after each compares UsedIn with the
// full scan and Contains with a look at every element.
void Store::UsedInFollowsEveryChangeOf(size_t asked, size_t widenAt) {
  // Counts calls so each pass gets design names of its own (model1, model2, ...), since the
  // earlier passes' designs remain in the store.
  static int passes = 0;
  const std::string pass = std::to_string(++passes);
  d_ = RoseDesign::Create("model" + pass, "IFC4");
  RoseObject* storey = New("IfcBuildingStorey");
  RoseObject* storey2 = New("IfcBuildingStorey");
  RoseObject* w = New("IfcWall");
  RoseObject* w2 = New("IfcWall");
  RoseObject* rel = New("IfcRelContainedInSpatialStructure");
  RoseAggregate* elems = RoseAggregate::Create(rel->FindAttribute("RelatedElements")->Domain(), d_);
  rel->PutAggregate("RelatedElements", elems);
  rel->PutObject("RelatingStructure", storey);
  RoseObject* lp = New("IfcLocalPlacement");
  RoseObject* ax = New("IfcAxis2Placement3D");
  RoseObject* ax2 = New("IfcAxis2Placement2D");
  RoseSelect* sel = RoseSelect::Create(lp->FindAttribute("RelativePlacement")->Domain(), d_);
  lp->PutSelect("RelativePlacement", sel);
  RoseObject* surface = New("IfcBSplineSurfaceWithKnots");
  RoseAggregate* rows = RoseAggregate::Create(surface->FindAttribute("ControlPointsList")->Domain(), d_);
  surface->PutAggregate("ControlPointsList", rows);
  RoseAggregate* row = RoseAggregate::Create(rows->ElementType(), d_);
  RoseObject* p = Point(0, 0, 0);
  RoseObject* q = Point(1, 0, 0);
  // Set once the relation's aggregate has been replaced, so that the old one is still checked by
  // Contains.
  RoseAggregate* detachedElems = nullptr;

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // Steps apply in this order, each building on the state the earlier ones left.
  const Step steps[] = {
      {"appends", [&] { elems->AppendObject(w), elems->AppendObject(w2), elems->AppendObject(w); }},
      {"slot replaced", [&] { rel->PutObject("RelatingStructure", storey2); }},
      {"slot unset", [&] { rel->Unset(rel->FindAttribute("RelatingStructure")); }},
      {"element put", [&] { elems->PutObject(1, storey); }},
      {"element removed", [&] { elems->Remove(0); }},
      {"every occurrence removed", [&] { elems->RemoveObject(w); }},
      {"cleared", [&] { elems->Clear(), elems->AppendObject(w2); }},
      {"aggregate replaced",
       [&] {
         // The old aggregate is kept and filled after it has lost its holder; storey must not show
         // up as a RelatedElements referrer through it.
         detachedElems = elems;
         elems = RoseAggregate::Create(rel->FindAttribute("RelatedElements")->Domain(), d_);
         elems->AppendObject(w);
         rel->PutAggregate("RelatedElements", elems);
         detachedElems->AppendObject(storey);  // no longer the relation's
       }},
      {"select member chosen", [&] { sel->SetMember("_IfcAxis2Placement3D"), sel->PutObject(ax); }},
      {"select member changed", [&] { sel->SetMember("_IfcAxis2Placement2D"), sel->PutObject(ax2); }},
      {"select value replaced", [&] { sel->PutObject(nullptr); }},
      {"select emptied", [&] { sel->PutObject(ax2), sel->SetMember(static_cast<RoseDomain*>(nullptr)); }},
      {"nested aggregate", [&] { row->AppendObject(p), rows->AppendAggregate(row), row->AppendObject(q); }},
      {"nested element removed", [&] { row->Remove(0); }},
      {"nested aggregates filled before they are put",
       [&] {
         RoseAggregate* filled = RoseAggregate::Create(rows->Domain(), d_);
         RoseAggregate* first = RoseAggregate::Create(rows->ElementType(), d_);
         first->AppendObject(p);
         filled->AppendAggregate(first);
         surface->PutAggregate("ControlPointsList", filled);
         first->AppendObject(q);  // indexed through the owner the put gave
         rows = filled, row = first;
       }},
      {"referrer trashed", [&] { w2->MoveToTrash(); }},
      {"element trashed", [&] { w->MoveToTrash(); }},
      // Instances that nothing refers to leave without the index being built again: theirs must not count.
      {"referrer deleted", [&] { delete rel, elems = nullptr; }},
      {"referrer moved out",
       [&] {
         // The placement refers to ax again before it leaves, so the move has a reference to take
         // away.
         sel->SetMember("_IfcAxis2Placement3D"), sel->PutObject(ax);
         lp->MoveTo(RoseDesign::Create("other" + pass, "IFC4", false), 0);
       }},
      {"holder of nested references deleted", [&] { delete surface, row = nullptr; }},
      {"referrer made after deletions",
       [&] {
         // A new relation made after the deletions, referring to storey, storey2 and q.
         rel = New("IfcRelContainedInSpatialStructure");
         rel->PutObject("RelatingStructure", storey);
         elems = RoseAggregate::Create(rel->FindAttribute("RelatedElements")->Domain(), d_);
         elems->AppendObject(storey2), elems->AppendObject(q);
         rel->PutAggregate("RelatedElements", elems);
       }},
  };
  // Every instance that the steps make referred to, or stop referring to.
  const std::vector<RoseObject*> targets = {storey, storey2, w, w2, ax, ax2, p, q};
  // The third query names "any", which is no attribute, so every attribute of every relationship
  // counts.
  const std::vector<std::pair<const char*, const char*>> queries = {
      {"IfcRelContainedInSpatialStructure", "RelatedElements"},
      {"IfcRelContainedInSpatialStructure", "RelatingStructure"},
      {"IfcRelationship", "any"},
      {"IfcLocalPlacement", "RelativePlacement"},
      {"IfcBSplineSurface", "ControlPointsList"}};
  const auto compare = [&](size_t at, const char* what) {
    for (RoseObject* t : targets)
      for (size_t q = 0; q < queries.size(); ++q) {
        // Before widenAt only this pass's query is compared, so the index exists for it alone
        // until then.
        if (q != asked && at < widenAt) continue;
        const auto& [type, name] = queries[q];
        RoseDomain* domain = RoseDomain::Find(d_, type);
        EXPECT_EQ(t->UsedIn(domain, name), UsedInByScan(d_, t, domain, name))
            << "pass " << pass << ", " << what << ": " << t->Domain()->Name() << " in " << type << "." << name;
      }
    // An aggregate held by a slot answers Contains from the index; the others look at every element.
    for (RoseAggregate* a : {elems, detachedElems, row})
      for (RoseObject* t : targets)
        if (a) {
          bool held = false;
          for (size_t i = 0; i < a->Size(); ++i) held = held || a->GetObject(i) == t;
          EXPECT_EQ(a->Contains(t), held) << "pass " << pass << ", " << what << ": " << t->Domain()->Name();
        }
  };
  // The first comparison builds the index before any change.
  compare(0, "built");
  for (size_t at = 0; at < std::size(steps); ++at) {
    steps[at].change();
    compare(at + 1, steps[at].what);
  }
}

// A query the index built for an earlier one does not cover (a wider, sibling or unrelated entity, another
// attribute at the same place, any attribute) finds the referrers made meanwhile too.
TEST_F(Store, UsedInAfterANarrowerQuery) {
  RoseObject* w = New("IfcWall");
  const char* relations[] = {"IfcRelAssignsToGroup", "IfcRelAssignsToProduct", "IfcRelContainedInSpatialStructure",
                             "IfcRelDefinesByProperties"};
  // Each call adds one referrer of w per relation type, through RelatedElements for the
  // containment and RelatedObjects for the others.
  const auto refer = [&] {  // one more referrer of each
    for (const char* type : relations) {
      RoseObject* rel = New(type);
      const char* name =
          std::string_view(type) == "IfcRelContainedInSpatialStructure" ? "RelatedElements" : "RelatedObjects";
      RoseAggregate* a = RoseAggregate::Create(rel->FindAttribute(name)->Domain(), d_);
      a->AppendObject(w);
      rel->PutAggregate(name, a);
    }
  };
  using Query = std::pair<const char*, const char*>;
  const Query group{"IfcRelAssignsToGroup", "RelatedObjects"};
  // Each row is a sequence of queries; before each, refer() runs again, so every later query must
  // find referrers made after the index was built for the first.
  const std::vector<Query> cases[] = {
      {group, {"IfcRelAssigns", "RelatedObjects"}},
      {{"IfcRelAssigns", "RelatedObjects"}, group, {"IfcRelAssigns", "RelatedObjects"}},
      {group, {"IfcRelAssignsToProduct", "RelatedObjects"}},
      {group, {"IfcRelContainedInSpatialStructure", "RelatedElements"}},
      {group, {"IfcRelationship", "any"}},
  };
  for (const auto& queries : cases) {
    // The case's position in the array names its design, model0 to model4.
    d_ = RoseDesign::Create("model" + std::to_string(&queries - cases), "IFC4");
    w = New("IfcWall");
    for (const auto& [type, name] : queries) {
      refer();
      RoseDomain* domain = RoseDomain::Find(d_, type);
      const std::vector<RoseObject*> expected = UsedInByScan(d_, w, domain, name);
      // Every query is chosen so that the scan finds at least one referrer.
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(w->UsedIn(domain, name), expected) << queries[0].first << " first, then " << type << "." << name;
    }
  }
}

// Every way an instance enters an aggregate of instances makes Contains find it there, with no index
// built (new instances in no aggregate yet are answered without a look at the elements).
TEST_F(Store, ContainsFindsInstancesHoweverTheyEntered) {
  RoseDomain* elementsType =
      RoseDomain::Find(d_, "IfcRelContainedInSpatialStructure")->FindAttribute("RelatedElements")->Domain();
  RoseDomain* rowsType = RoseDomain::Find(d_, "IfcBSplineSurface")->FindAttribute("ControlPointsList")->Domain();
  struct Case {
    const char* how;
    std::function<RoseAggregate*(RoseObject*)> enter;  // the aggregate now holding the instance
  };
  const Case cases[] = {
      {"appended",
       [&](RoseObject* t) {
         RoseAggregate* a = RoseAggregate::Create(elementsType, d_);
         a->AppendObject(New("IfcWall")), a->AppendObject(t);
         return a;
       }},
      {"added if absent",
       [&](RoseObject* t) {
         RoseAggregate* a = RoseAggregate::Create(elementsType, d_);
         a->AddIfAbsent(t);
         return a;
       }},
      {"put in a place",
       [&](RoseObject* t) {
         RoseAggregate* a = RoseAggregate::Create(elementsType, d_);
         a->AppendObject(New("IfcWall")), a->PutObject(0, t);
         return a;
       }},
      {"made at once from a list",
       [&](RoseObject* t) {
         RoseObject* values[] = {New("IfcWall"), t};
         return RoseAggregate::Create(elementsType, d_, std::span<RoseObject* const>(values));
       }},
      {"made from a list without a design",
       [&](RoseObject* t) {
         RoseObject* values[] = {t};
         return RoseAggregate::Create(elementsType, nullptr, std::span<RoseObject* const>(values));
       }},
      {"row of a nested aggregate",
       [&](RoseObject* t) {
         RoseAggregate* row = RoseAggregate::Create(rowsType->ElementType(), d_);
         row->AppendObject(t);
         return row;
       }},
  };
  for (const Case& c : cases) {
    // Rows of a surface's control points hold points, so that case uses a point rather than a
    // wall.
    const char* type = std::string_view(c.how) == "row of a nested aggregate" ? "IfcCartesianPoint" : "IfcWall";
    RoseObject* t = New(type);
    // other holds a different wall, so Contains must answer false for t both before and after t
    // enters holder.
    RoseAggregate* other = RoseAggregate::Create(elementsType, d_);
    other->AppendObject(New("IfcWall"));
    EXPECT_FALSE(other->Contains(t)) << c.how;
    RoseAggregate* holder = c.enter(t);
    ASSERT_NE(holder, nullptr) << c.how;
    EXPECT_TRUE(holder->Contains(t)) << c.how;
    EXPECT_FALSE(other->Contains(t)) << c.how;
    // Once taken out again it is in none, found by looking.
    holder->RemoveObject(t);
    EXPECT_FALSE(holder->Contains(t)) << c.how;
  }
}

// An index of more references than one block of its nodes holds: nodes freed by removals are taken again,
// and every referrer is still found.
TEST_F(Store, UsedInOverManyReferences) {
  RoseDomain* rels = RoseDomain::Find(d_, "IfcRelContainedInSpatialStructure");
  RoseObject* storey = New("IfcBuildingStorey");
  // Asked while nothing refers to the storey, so the index is built before the 3000 relations and
  // each of their puts goes through it.
  EXPECT_TRUE(storey->UsedIn(rels, "RelatingStructure").empty());  // built while empty, kept from here on
  std::vector<RoseObject*> walls, relations;
  for (int i = 0; i < 3000; ++i) {
    walls.push_back(New("IfcWall"));
    RoseObject* rel = New("IfcRelContainedInSpatialStructure");
    rel->PutObject("RelatingStructure", storey);
    RoseAggregate* elems = RoseAggregate::Create(rel->FindAttribute("RelatedElements")->Domain(), d_);
    rel->PutAggregate("RelatedElements", elems);
    // Each relation holds up to the last three walls: relation 0 holds wall 0, relation 1 walls 0
    // and 1, relation 3 walls 1 to 3.
    for (int k = std::max(0, i - 2); k <= i; ++k) elems->AppendObject(walls[k]);
    relations.push_back(rel);
  }
  // Every seventh relation loses its own newest wall; relation 0 is then empty.
  for (int i = 0; i < 3000; i += 7) relations[i]->GetAggregate("RelatedElements")->RemoveObject(walls[i]);
  // Every seventh from 1 gains wall 0 again, so relation 1 holds it twice and relation 8 holds it
  // beside walls 6 to 8.
  for (int i = 1; i < 3000; i += 7) relations[i]->GetAggregate("RelatedElements")->AppendObject(walls[0]);
  // Sample targets: the first walls, which many relations hold, one in the middle, the last, and
  // the storey.
  for (RoseObject* t : {walls[0], walls[1], walls[1500], walls[2999], storey})
    for (const char* name : {"RelatedElements", "RelatingStructure"})
      EXPECT_EQ(t->UsedIn(rels, name), UsedInByScan(d_, t, rels, name)) << t->EntityId() << " " << name;
}

// An aggregate knows the instance holding it by its place in their design, or through a side table when
// they are of two designs: either way a change to the aggregate reaches the inverse index.
TEST_F(Store, AggregatesReachTheirHolderWhereverTheyWereMade) {
  RoseDomain* rels = RoseDomain::Find(d_, "IfcRelAggregates");
  RoseObject* w1 = New("IfcWall");
  RoseObject* w2 = New("IfcWall");
  RoseObject* w3 = New("IfcWall");
  RoseDesign* side = RoseDesign::Create("side", "IFC4", false);
  // A relation holding w1 and w2 in an aggregate of the given design (null: detached).
  const auto holding = [&](RoseObject* rel, RoseDesign* of) {
    RoseAggregate* a = RoseAggregate::Create(rel->FindAttribute("RelatedObjects")->Domain(), of);
    a->AppendObject(w1);
    a->AppendObject(w2);
    EXPECT_EQ(rel->PutAggregate("RelatedObjects", a), 1);
    return rel;
  };
  struct Case {
    const char* what;
    std::function<RoseObject*()> make;  // a relation of d_
  };
  const Case cases[] = {
      {"made in its design", [&] { return holding(New("IfcRelAggregates"), d_); }},
      {"made in another design", [&] { return holding(New("IfcRelAggregates"), side); }},
      {"moved in with its holder",
       [&] {
         // Relation and aggregate both start in side and move into d_ together, the relation with
         // depth 0.
         RoseObject* rel = holding(New("IfcRelAggregates", side), side);
         rel->MoveTo(d_, 0);
         return rel;
       }},
      {"detached, moved in with its holder",
       [&] {
         // A relation with no design, holding an aggregate with none, moved into d_.
         RoseObject* rel = holding(RoseObject::Create(rels, nullptr), nullptr);
         rel->MoveTo(d_, 0);
         return rel;
       }},
  };
  for (const Case& c : cases) {
    RoseObject* rel = c.make();
    ASSERT_EQ(rel->Design(), d_) << c.what;
    // Asked before the changes, so the index is built and the append and removal below must update
    // it.
    EXPECT_TRUE(w3->UsedIn(rels, "RelatedObjects").empty()) << c.what;  // the index is kept from here on
    RoseAggregate* a = rel->GetAggregate("RelatedObjects");
    a->AppendObject(w3);
    // Removes w1, so w1's referrer list loses rel while w3's gains it.
    a->Remove(0);
    EXPECT_EQ(w3->UsedIn(rels, "RelatedObjects"), std::vector<RoseObject*>{rel}) << c.what;
    for (RoseObject* w : {w1, w2, w3})
      EXPECT_EQ(w->UsedIn(rels, "RelatedObjects"), UsedInByScan(d_, w, rels, "RelatedObjects")) << c.what;
    rel->MoveToTrash();
  }
}

// Aggregates as read hold their elements right after their header; a change that needs more room moves
// them out. Values, the written file and the inverse index follow every change either way.
TEST_F(Store, ReadAggregatesKeepTheirElementsInPlaceUntilTheyGrow) {
  // Points #1 to #3 before the loop and #5 after it, so #5 can be put or appended without being in
  // the loop already.
  const std::string text =
      P21("#1=IFCCARTESIANPOINT((0.,0.,0.));\n#2=IFCCARTESIANPOINT((1.,0.,0.));\n#3=IFCCARTESIANPOINT((1.,1.,0.));\n"
          "#4=IFCPOLYLOOP((#1,#2,#3));\n#5=IFCCARTESIANPOINT((0.,1.,0.));",
          "IFC4");
  struct Case {
    const char* what;
    std::function<void(RoseAggregate*, RoseObject*)> change;  // the loop's points, point #5
    std::vector<uint64_t> ids;                                // the loop's points after it
    bool inPlace;
  };
  // Each case reads the file afresh, changes the loop's points and states the numbers left and
  // whether the elements still lie after the header: puts, removals and clearing followed by one
  // append keep them there, while an append that needs more room moves them, even after a removal.
  const Case cases[] = {
      {"as read", [](RoseAggregate*, RoseObject*) {}, {1, 2, 3}, true},
      {"element put", [](RoseAggregate* a, RoseObject* p) { a->PutObject(1, p); }, {1, 5, 3}, true},
      {"element removed", [](RoseAggregate* a, RoseObject*) { a->Remove(0); }, {2, 3}, true},
      {"occurrences removed", [](RoseAggregate* a, RoseObject*) { a->RemoveObject(a->GetObject(1)); }, {1, 3}, true},
      {"appended", [](RoseAggregate* a, RoseObject* p) { a->AppendObject(p); }, {1, 2, 3, 5}, false},
      {"removed, then appended",
       [](RoseAggregate* a, RoseObject* p) { a->Remove(2), a->AppendObject(p); },
       {1, 2, 5},
       false},
      {"cleared, then appended", [](RoseAggregate* a, RoseObject* p) { a->Clear(), a->AppendObject(p); }, {5}, true},
  };
  for (const Case& c : cases) {
    RoseDesign* d = ReadText(text);
    ASSERT_NE(d, nullptr) << c.what;
    RoseObject* loop = d->FindById(4);
    RoseDomain* loops = RoseDomain::Find(d, "IfcPolyLoop");
    RoseAggregate* a = loop->GetAggregate("Polygon");
    ASSERT_NE(a, nullptr) << c.what;
    // The index is built on the data as read.
    EXPECT_EQ(d->FindById(2)->UsedIn(loops, "Polygon").size(), 1u) << c.what;  // the index is kept from here on
    c.change(a, d->FindById(5));
    const auto* header = reinterpret_cast<const char*>(a);
    // Elements lying in place start at the last 8-byte word of the RoseAggregate object, so Data
    // equals the header's address plus its size less one word.
    EXPECT_EQ(a->Data() == reinterpret_cast<const uint64_t*>(header + sizeof(RoseAggregate) - sizeof(uint64_t)),
              c.inPlace)
        << c.what;
    std::vector<uint64_t> ids;
    for (size_t i = 0; i < a->Size(); ++i) ids.push_back(a->GetObject(i)->EntityId());
    EXPECT_EQ(ids, c.ids) << c.what;
    for (uint64_t id = 1; id <= 5; ++id) {
      RoseObject* p = d->FindById(id);
      EXPECT_EQ(p->UsedIn(loops, "Polygon"), UsedInByScan(d, p, loops, "Polygon")) << c.what << ": #" << id;
    }
    std::string list;
    // For the put case this builds "#1,#5,#3", the list the file must show.
    for (uint64_t id : c.ids) list.append(list.empty() ? "#" : ",#").append(std::to_string(id));
    const std::string out = Write(d);
    EXPECT_NE(out.find("#4=IFCPOLYLOOP((" + list + "));"), std::string::npos) << c.what << "\n" << out;
    RoseInterface::Trash(d);
    RoseInterface::EmptyTrash();
  }
}

// An aggregate filled (or given room) right after it was made lies as a read one does, its elements after
// its header; one whose design made something else meanwhile moves out when it outgrows its room. Values,
// the written file and the inverse index are the same either way.
TEST_F(Store, MadeAggregatesGrowInPlaceWhileNothingFollowsThem) {
  struct Case {
    const char* what;
    int points;      // appended to the loop
    int madeAfter;   // another point made after that many appends (-1: none)
    size_t reserve;  // room asked for before the appends
    bool inPlace;
  } cases[] = {
      {"filled at once", 4, -1, 0, true},
      {"empty", 0, -1, 0, true},
      {"one, then a point made", 1, 1, 0, true},
      {"a point made between appends", 3, 1, 0, false},
      {"a point made before any append", 2, 0, 0, false},
      {"room for all, a point made between appends", 3, 1, 3, true},
      {"room for fewer, a point made after them", 4, 2, 2, false},
      {"more room than it may hold in place", 3, 1, 40, false},
  };
  RoseDomain* loops = RoseDomain::Find(d_, "IfcPolyLoop");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RoseObject*> points;
    // Points are made before the loop so they do not lie after its aggregate.
    for (int i = 0; i < c.points; ++i) points.push_back(Point(i, 0, 0));
    RoseObject* loop = New("IfcPolyLoop");
    // Made right after the loop; nothing else is made before the appends unless the case asks for
    // it.
    RoseAggregate* a = RoseAggregate::Create(loop->FindAttribute("Polygon")->Domain(), d_);
    ASSERT_EQ(loop->PutAggregate("Polygon", a), 1);
    EXPECT_EQ(a->Reserve(c.reserve), 1);
    for (int i = 0; i < c.points; ++i) {
      // The extra point lands after the aggregate's storage and blocks growth in place, unless
      // Reserve already gave room for the remaining appends.
      if (i == c.madeAfter) Point(9, 9, 9);
      ASSERT_EQ(a->AppendObject(points[i]), 1);
    }
    // madeAfter equal to points: the extra point comes after the last append, so "one, then a
    // point made" stays in place.
    if (c.madeAfter == c.points) Point(9, 9, 9);
    const auto* header = reinterpret_cast<const char*>(a);
    EXPECT_EQ(a->Data() == reinterpret_cast<const uint64_t*>(header + sizeof(RoseAggregate) - sizeof(uint64_t)),
              c.inPlace);
    ASSERT_EQ(a->Size(), points.size());
    std::string list;
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(a->GetObject(i), points[i]) << i;
      // Each point's only referrer is the loop, wherever its elements ended up.
      EXPECT_EQ(points[i]->UsedIn(loops, "Polygon"), std::vector<RoseObject*>{loop}) << i;
      list.append(list.empty() ? "#" : ",#").append(std::to_string(points[i]->EntityId()));
    }
    const std::string out = Write(d_);
    EXPECT_NE(out.find("=IFCPOLYLOOP((" + list + "));"), std::string::npos) << out;
    loop->MoveToTrash();
  }
}

// An instance moved into a design ahead of what it refers to is found once that joins it too.
TEST_F(Store, UsedInFindsReferrersMovedInFirst) {
  RoseObject* w = New("IfcWall");
  RoseDomain* placement = RoseDomain::Find(d_, "IfcLocalPlacement");
  EXPECT_TRUE(w->UsedIn(placement, "PlacementRelTo").empty());  // builds the index
  // Made with no design.
  RoseObject* lp = RoseObject::Create(placement, nullptr);
  RoseObject* base = RoseObject::Create(placement, nullptr);
  lp->PutObject("PlacementRelTo", base);
  // Depth 0 moves lp alone, so it arrives referring to base, which is still outside d_.
  lp->MoveTo(d_, 0);
  base->MoveTo(d_, 0);
  EXPECT_EQ(base->UsedIn(placement, "PlacementRelTo"), std::vector<RoseObject*>{lp});
}

TEST_F(Store, TrashKeepsMemoryUntilEmptiedAndWritesUnset) {
  RoseObject* h = New("IfcOwnerHistory");
  RoseObject* w = New("IfcWall");
  RoseObject* w2 = New("IfcWall");
  w->PutObject("OwnerHistory", h);
  RoseObject* rel = New("IfcRelAggregates");
  RoseAggregate* a = RoseAggregate::Create(rel->FindAttribute("RelatedObjects")->Domain(), d_);
  a->AppendObject(w);
  a->AppendObject(w2);
  rel->PutAggregate("RelatedObjects", a);
  h->MoveToTrash();
  w2->MoveToTrash();
  // Four made, two trashed: only w and rel are counted.
  EXPECT_EQ(d_->InstanceCount(), 2u);
  EXPECT_TRUE(h->IsTrashed());
  EXPECT_EQ(w->GetObject("OwnerHistory"), h);  // still readable before the trash is emptied
  Capture cap;
  std::string out = Write(d_);
  // The trashed history is written as "$" in the wall and left out of the relation's list, with a
  // report, and #1 itself is not written.
  EXPECT_NE(out.find("#2=IFCWALL($,$,$,$,$,$,$,$,$);"), std::string::npos) << out;
  EXPECT_NE(out.find("=IFCRELAGGREGATES($,$,$,$,$,(#2));"), std::string::npos) << out;
  EXPECT_EQ(out.find("#1="), std::string::npos);
  EXPECT_TRUE(cap.Has("reference to trashed #1")) << cap.All();
  // Emptying destroys the trashed instances and clears every reference to them, shrinking the
  // aggregate from two to one.
  RoseInterface::EmptyTrash();
  EXPECT_EQ(w->GetObject("OwnerHistory"), nullptr);  // no pointer to freed memory remains
  EXPECT_EQ(a->Size(), 1u);
  // a whole design emptied from the trash: references into it are cleared too
  RoseDesign* side = RoseDesign::Create("side", "IFC4", false);
  RoseObject* foreign = RoseObject::Create(RoseDomain::Find(side, "IfcOwnerHistory"), side);
  // The put is accepted although the target belongs to another design.
  EXPECT_EQ(w->PutObject("OwnerHistory", foreign), 1);
  EXPECT_NE(Write(d_).find("#2=IFCWALL($,$,$,$,$,$,$,$,$);"),
            std::string::npos);  // not written as a number of another file
  EXPECT_TRUE(cap.Has("reference to an instance of another design")) << cap.All();
  // Trashing and emptying the side design clears the reference into it and removes the design from
  // lookup by name.
  RoseInterface::Trash(side);
  RoseInterface::EmptyTrash();
  EXPECT_EQ(w->GetObject("OwnerHistory"), nullptr);
  EXPECT_EQ(RoseDesign::Find("side"), nullptr);
}

TEST_F(Store, EmptiedTrashLeavesNoLiveReferenceToWhatItDestroyed) {
  RoseDesign* gone = RoseDesign::Create("gone", "IFC4", false);
  RoseDesign* other = RoseDesign::Create("other", "IFC4", false);
  RoseObject* withDesign = New("IfcOwnerHistory", gone);
  RoseObject* trashed = New("IfcOwnerHistory", other);
  RoseObject* kept = New("IfcOwnerHistory", other);
  struct Case {
    std::string what;
    RoseObject* wall;
    RoseObject* target;
    bool stays;
  };
  std::vector<Case> cases;
  // Nine walls, one per pair of holder and target: holders in the live d_, in "other" (which also
  // loses an instance) and in no design; targets in a design sent to the trash, an instance
  // trashed alone, and one kept.
  for (auto [holder, holderDesign] :
       {std::pair<const char*, RoseDesign*>{"live design", d_}, {"design with trash", other}, {"detached", nullptr}})
    for (auto [fate, target, stays] : {std::tuple{"trashed design", withDesign, false},
                                       {"trashed instance", trashed, false},
                                       {"kept", kept, true}}) {
      RoseObject* wall =
          holderDesign ? New("IfcWall", holderDesign) : RoseObject::Create(RoseDomain::Find(d_, "IfcWall"), nullptr);
      ASSERT_NE(wall, nullptr);
      ASSERT_EQ(wall->PutObject("OwnerHistory", target), 1);
      cases.push_back({std::string(holder) + " -> " + fate, wall, target, stays});
    }
  RoseObject* keptWall = New("IfcWall", other);
  RoseObject* rel = New("IfcRelAggregates");
  RoseAggregate* related = RoseAggregate::Create(rel->FindAttribute("RelatedObjects")->Domain(), d_);
  // An aggregate of a wall from the trashed design, the kept wall, and a wall trashed alone just
  // below.
  for (RoseObject* w : {New("IfcWall", gone), keptWall, New("IfcWall", other)}) related->AppendObject(w);
  rel->PutAggregate("RelatedObjects", related);
  // Place 2 is the third wall, of other, trashed alone.
  related->GetObject(2)->MoveToTrash();
  trashed->MoveToTrash();
  RoseInterface::Trash(gone);
  RoseInterface::EmptyTrash();
  // After one EmptyTrash only references to kept remain, whatever design holds the wall.
  for (const Case& c : cases) EXPECT_EQ(c.wall->GetObject("OwnerHistory"), c.stays ? c.target : nullptr) << c.what;
  ASSERT_EQ(related->Size(), 1u);
  EXPECT_EQ(related->GetObject(0), keptWall);
  // Walls with no design are owned by the test and deleted here.
  for (const Case& c : cases)
    if (!c.wall->Design()) delete c.wall;
}

// NaN and infinity are accepted by PutDouble but never written: the writer puts "$" in their place
// and reports it.
TEST_F(Store, NonFiniteRealsAreNeverWritten) {
  RoseObject* r = New("IfcSurfaceStyleRendering");
  RoseAttribute* tr = r->FindAttribute("Transparency");
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    Capture cap;
    ASSERT_EQ(r->PutDouble(tr, bad), 1);
    std::string out = Write(d_);
    EXPECT_NE(out.find("#1=IFCSURFACESTYLERENDERING($,$,"), std::string::npos) << out;
    EXPECT_TRUE(cap.Has("NaN or infinity written as unset")) << cap.All();
  }
}

// MoveTo carries an instance and, by default, everything it reaches, each once even through a
// cycle, renumbering them after what the target already holds; their values survive the source
// design.
TEST_F(Store, MoveToCarriesReferencesThroughCycles) {
  RoseDesign* src = RoseDesign::Create("source", "IFC4", false);
  RoseObject* p0 = Point(0, 0, 0, src);
  RoseObject* ax = New("IfcAxis2Placement3D", src);
  ax->PutObject("Location", p0);
  RoseObject* lp1 = New("IfcLocalPlacement", src);
  RoseObject* lp2 = New("IfcLocalPlacement", src);
  RoseSelect* s = RoseSelect::Create(lp1->FindAttribute("RelativePlacement")->Domain(), src);
  s->SetMember("_IfcAxis2Placement3D");
  s->PutObject(ax);
  lp1->PutSelect("RelativePlacement", s);
  lp1->PutObject("PlacementRelTo", lp2);
  lp2->PutObject("PlacementRelTo", lp1);  // a cycle
  RoseObject* other = New("IfcWall", src);
  // d_ already holds a wall as #1, so the moved instances start at #2.
  New("IfcWall");  // the target has #1 already
  // lp1, lp2 through the cycle, ax through the select and p0 through ax: four moved, while the
  // unrelated wall stays.
  EXPECT_EQ(lp1->MoveTo(d_), 4u);
  EXPECT_EQ(src->InstanceCount(), 1u);
  // The earlier wall plus the four.
  EXPECT_EQ(d_->InstanceCount(), 5u);
  for (RoseObject* o : {lp1, lp2, ax, p0}) EXPECT_EQ(o->Design(), d_);
  EXPECT_EQ(other->Design(), src);
  RoseObject* far = New("IfcLocalPlacement", src);
  ASSERT_EQ(lp2->PutObject("PlacementRelTo", far), 1);
  // lp1 is already in d_, so nothing moves, and far, reachable through lp2, stays in src.
  EXPECT_EQ(lp1->MoveTo(d_), 0u);  // already there: the walk stops at once, what it reaches stays
  EXPECT_EQ(far->Design(), src);
  // Pointing lp2 back at lp1 drops its reference into src before src is emptied, so the written
  // placement reads #2 rather than "$".
  lp2->PutObject("PlacementRelTo", lp1);
  // Numbers follow d_'s: lp1 is #2, lp2 #3 and ax #4, as the written lines below show.
  EXPECT_EQ(lp1->EntityId(), 2u);  // new numbers of the target
  RoseInterface::Trash(src);
  RoseInterface::EmptyTrash();  // values were copied into the target
  EXPECT_EQ(lp1->GetObject("RelativePlacement"), ax);
  EXPECT_EQ(p0->GetAggregate("Coordinates")->GetDouble(2), 0.0);
  std::string out = Write(d_);
  EXPECT_NE(out.find("#2=IFCLOCALPLACEMENT(#3,#4);"), std::string::npos) << out;
  EXPECT_NE(out.find("#3=IFCLOCALPLACEMENT(#2,$);"), std::string::npos) << out;
  // depth limits the walk; detached instances move in too
  RoseObject* lone = RoseObject::Create(RoseDomain::Find(d_, "IfcWall"), nullptr);
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->Design(), nullptr);
  lone->PutString("Name", "detached");
  // Depth 0 moves the wall alone; a detached instance joins the design with its values.
  EXPECT_EQ(lone->MoveTo(d_, 0), 1u);
  EXPECT_EQ(lone->Design(), d_);
  EXPECT_STREQ(lone->GetString("Name"), "detached");
}

TEST_F(Store, InstancesReadAndMovedOutliveTheirFirstDesign) {
  // Instances live in their design's memory: moved ones must stay valid
  // when the design they came from is destroyed, whichever goes first.
  const std::string text =
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','','');\n"
      "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n#1=IFCCARTESIANPOINT((1.,2.,3.));\n"
      "#2=IFCAXIS2PLACEMENT3D(#1,$,$);\n#3=IFCLOCALPLACEMENT($,#2);\n#4=IFCWALL('0abc',$,'W',$,$,#3,$,$,$);\n"
      "ENDSEC;\nEND-ISO-10303-21;\n";
  // Read from memory under the name "read.ifc".
  RoseDesign* read = RoseDesign::ReadMemory(text.data(), text.size(), "read.ifc");
  ASSERT_NE(read, nullptr);
  RoseObject* wall = read->FindById(4);
  ASSERT_NE(wall, nullptr);
  RoseDesign* middle = RoseDesign::Create("middle", "IFC4", false);
  // The wall, its placement, the axis and the point: four.
  EXPECT_EQ(wall->MoveTo(middle), 4u);
  RoseInterface::Trash(read);
  RoseInterface::EmptyTrash();
  // Again into a third design, then the middle one goes too.
  RoseObject* point = wall->GetObject("ObjectPlacement")->GetObject("RelativePlacement")->GetObject("Location");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(wall->MoveTo(d_), 4u);
  RoseInterface::Trash(middle);
  RoseInterface::EmptyTrash();
  EXPECT_STREQ(wall->GetString("Name"), "W");
  EXPECT_EQ(point->GetAggregate("Coordinates")->GetDouble(2), 3.0);
  std::string out = Write(d_);
  EXPECT_NE(out.find("IFCCARTESIANPOINT((1.,2.,3.));"), std::string::npos) << out;
  // Trashed and emptied: the instance is destroyed, the others stay.
  point->MoveToTrash();
  RoseInterface::EmptyTrash();
  // The four moved instances less the point; d_ was empty before.
  EXPECT_EQ(d_->InstanceCount(), 3u);
  EXPECT_STREQ(wall->GetString("Name"), "W");
}

TEST_F(Store, SaveAndReadBack) {
  RoseObject* w = New("IfcWall");
  w->PutString("Name", "\xE2\x82\xAC 5");
  std::string dir = ::testing::TempDir() + "/stepkit_save_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  d_->SetDirectory(dir);
  d_->SetName("house.ifc");
  // Save writes to directory plus name.
  ASSERT_TRUE(d_->Save());
  EXPECT_TRUE(std::filesystem::exists(dir + "/house.ifc"));
  ASSERT_TRUE(d_->SaveAs(dir + "/copy.ifc"));
  // SaveAs writes elsewhere without renaming the design.
  EXPECT_EQ(d_->Name(), "house.ifc");
  EXPECT_FALSE(d_->SaveAs("/nonexistent-folder/x.ifc"));
  // Reading names the design after the file.
  RoseDesign* r = RoseDesign::FindOrRead(dir + "/copy.ifc");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Name(), "copy.ifc");
  // A second FindOrRead of the same path returns the design already read instead of reading again.
  EXPECT_EQ(RoseDesign::FindOrRead(dir + "/copy.ifc"), r);  // already in memory
  EXPECT_STREQ(r->FindById(w->EntityId())->GetString("Name"), "\xE2\x82\xAC 5");
  EXPECT_EQ(RoseDesign::Read(dir + "/missing.ifc"), nullptr);
  std::filesystem::remove_all(dir);
}

// A replaced file keeps its mode (a private file stays private); a new one takes the umask's; a
// failure gives its reason.
TEST_F(Store, SavingKeepsTheModeOfTheFileItReplaces) {
  New("IfcWall");
  const std::string dir = ::testing::TempDir() + "/stepkit_mode_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  // Permission bits of a path, or 0 when stat fails.
  const auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  const std::string secret = dir + "/secret.ifc";
  { std::ofstream(secret) << "old"; }
  // A 0600 file is replaced by SaveAs and must keep 0600.
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  ASSERT_TRUE(d_->SaveAs(secret));
  EXPECT_EQ(mode(secret), 0600u);
  // The expected 0640 is 0666 with the umask's bits 027 cleared; the old umask is restored right
  // after the save so nothing else in the process is affected.
  const mode_t before = ::umask(027);
  const bool saved = d_->SaveAs(dir + "/new.ifc");
  ::umask(before);
  ASSERT_TRUE(saved);
  EXPECT_EQ(mode(dir + "/new.ifc"), 0640u);
  std::string why;
  // The reason is handed back through the pointer; a missing folder gives the system's "No such
  // file or directory".
  EXPECT_FALSE(d_->SaveAs(dir + "/gone/x.ifc", &why));
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
  std::filesystem::remove_all(dir);
}

// Read checks for a regular file before opening: a FIFO and a directory both give null without
// blocking.
TEST_F(Store, ReadRefusesWhatIsNoRegularFileAtOnce) {
  const std::string dir = ::testing::TempDir() + "/stepkit_fifo_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/pipe.ifc";
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO to read would wait for a writer for ever.
  EXPECT_EQ(RoseDesign::Read(fifo), nullptr);
  EXPECT_EQ(RoseDesign::Read(dir), nullptr);
  std::filesystem::remove_all(dir);
}

// Entity numbers from 2^32 - 1 on are kept beside their instance: they read, write, are found and move
// as the others do, and a new instance of the design takes the number after the largest.
TEST_F(Store, EntityNumbersOnEitherSideOf32Bits) {
  // 2^32 - 2, 2^32 - 1, 2^32, and one close to the largest signed 64-bit value.
  const uint64_t ids[] = {4294967294ull, 4294967295ull, 4294967296ull, 9223372036854775000ull};
  for (uint64_t id : ids) {
    const std::string n = std::to_string(id);
    // A complex instance (kept as its text) stays a reference by number.
    const std::string data = "#" + n + "=IFCCARTESIANPOINT((1.,2.,3.));\n#5=IFCAXIS2PLACEMENT3D(#" + n +
                             ",$,$);\n#6=IFCLOCALPLACEMENT(#7,#5);\n"
                             "#7=(IFCNAMEDUNIT(*,.LENGTHUNIT.)IFCSIUNIT(.MILLI.,.METRE.));";
    Capture cap;
    RoseDesign* d = ReadText(P21(data, "IFC4"));
    ASSERT_NE(d, nullptr) << n << cap.All();
    RoseObject* point = d->FindById(id);
    ASSERT_NE(point, nullptr) << n;
    EXPECT_EQ(point->EntityId(), id);
    EXPECT_EQ(d->FindById(5)->GetObject("Location"), point) << n;
    // #7 is a complex instance kept as its text; the placement still reaches it by number 7.
    EXPECT_EQ(d->FindById(6)->GetObject("PlacementRelTo")->EntityId(), 7u) << n;
    // Written back exactly as read, the large number included.
    EXPECT_EQ(DataOf(Write(d)), data + "\n") << n;
    // The largest number in d is id, so a new wall takes id + 1.
    EXPECT_EQ(New("IfcWall", d)->EntityId(), id + 1) << n;
    // Moved into a design of small numbers: the next ones of that design.
    RoseDesign* e = RoseDesign::Create("short", "IFC4", false);
    RoseObject* wall = New("IfcWall", e);
    // #6 with the typed instances it reaches, #5 and the point: three, numbered after e's wall #1,
    // so the axis is #3 and the point #4.
    EXPECT_EQ(d->FindById(6)->MoveTo(e), 3u) << n;
    EXPECT_EQ(point->EntityId(), 4u) << n;
    EXPECT_EQ(e->FindById(4), point) << n;
    EXPECT_NE(Write(e).find("#3=IFCAXIS2PLACEMENT3D(#4,$,$);\n#4=IFCCARTESIANPOINT((1.,2.,3.));"), std::string::npos)
        << n;
    // And back, into the design of large ones.
    EXPECT_EQ(wall->MoveTo(d), 1u) << n;
    // id + 1 is taken by the wall made above, so the returning wall gets id + 2.
    EXPECT_EQ(wall->EntityId(), id + 2) << n;
    EXPECT_EQ(d->FindById(id + 2), wall) << n;
    RoseInterface::Trash(d);
    RoseInterface::Trash(e);
    RoseInterface::EmptyTrash();
  }
}

// Instances hold their design and type as positions in process tables: positions come back when a design
// or a schema goes, and a schema that would overfill the table is refused whole.
TEST_F(Store, DesignsAndTypesComeAndGoBeyondTheirTables) {
  RoseDomain* wallType = RoseDomain::Find(d_, "IfcWall");
  // 70000 designs, each trashed and emptied before the next: more than 65,535 positions, so each
  // loop only succeeds if freed positions come back.
  for (int i = 0; i < 70000; ++i) {
    RoseDesign* d = RoseDesign::Create("passing", "IFC4", false);
    ASSERT_NE(d, nullptr) << i;
    RoseObject* wall = RoseObject::Create(wallType, d);
    ASSERT_EQ(wall->Design(), d) << i;
    ASSERT_EQ(wall->Domain(), wallType) << i;
    RoseInterface::Trash(d);
    RoseInterface::EmptyTrash();
  }
  const std::string dir = ::testing::TempDir() + "/stepkit_tables_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  // Writes an EXPRESS schema of `entities` empty entities E0, E1, ... and returns its path.
  const auto schemaOf = [&](const char* name, int entities) {
    std::string text = std::string("SCHEMA ") + name + ";\n";
    for (int i = 0; i < entities; ++i) text.append("ENTITY E").append(std::to_string(i)).append(";\nEND_ENTITY;\n");
    text += "END_SCHEMA;\n";
    const std::string path = dir + "/" + name + ".exp";
    std::ofstream(path) << text;
    return path;
  };
  const std::string small = schemaOf("SMALL", 30), large = schemaOf("LARGE", 70000);
  std::string error;
  for (int i = 0; i < 2500; ++i) {  // about 40 types each, 100,000 in all
    RoseSchema* s = RoseSchema::Load(small, error);
    ASSERT_NE(s, nullptr) << i << ": " << error;
    RoseDomain* e = s->FindType("E29");
    ASSERT_NE(e, nullptr);
    // The table entry at the type's position must be this very type, not one of a schema deleted
    // earlier.
    ASSERT_EQ(RoseTables::domains[e->TableIndex()], e) << i;
    delete s;
  }
  // 70000 entities cannot fit, so the load fails with the reason in error.
  EXPECT_EQ(RoseSchema::Load(large, error), nullptr);
  EXPECT_NE(error.find("more than 65,535 types"), std::string::npos) << error;
  RoseSchema* s = RoseSchema::Load(small, error);  // the refused schema gave its positions back
  ASSERT_NE(s, nullptr) << error;
  delete s;
  // The IFC4 types loaded at the start keep their positions throughout.
  EXPECT_EQ(New("IfcWall")->Domain(), wallType);
  std::filesystem::remove_all(dir);
}

}  // namespace
