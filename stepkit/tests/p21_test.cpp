// ISO 10303-21 reader and writer: lexical cases, bad inputs, writer forms.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "stepkit/check.h"
#include "test_util.h"

using namespace sktest;

namespace {

// Pairs a Name literal as it appears in the file with the UTF-8 the reader must return; C++
// escaping doubles each backslash, so "'a\\\\b'" is the file text 'a\\b'.
struct TextCase {
  const char* in;        // the string literal as written in the file
  const char* expected;  // decoded UTF-8
};

TEST(P21Read, StringEscapesDecodeToUtf8) {
  SK_REQUIRE_SCHEMAS();
  const TextCase cases[] = {
      {"'abc'", "abc"},
      {"''", ""},
      {"'it''s'", "it's"},
      {"'a\\\\b'", "a\\b"},
      {"'\\X\\E4'", "\xC3\xA4"},
      {"'Gr\\X2\\00FC\\X0\\n'", "Gr\xC3\xBCn"},
      {"'\\X2\\00E400F6\\X0\\'", "\xC3\xA4\xC3\xB6"},
      {"'\\X2\\D83DDE00\\X0\\'", "\xF0\x9F\x98\x80"},
      {"'\\X4\\0001F600\\X0\\'", "\xF0\x9F\x98\x80"},
      {"'\\S\\D'", "\xC3\x84"},        // 0xC4 in ISO 8859-1
      {"'\\PB\\\\S\\!'", "\xC4\x84"},  // 0xA1 in ISO 8859-2
      {"'Gr\xC3\xBC\xC3\x9F"
       "e'",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},                             // raw UTF-8
      {"'M\xFCller'", "M\xC3\xBCller"},  // raw Latin-1 byte
      {"'a/*b*/c'", "a/*b*/c"},          // no comment inside a string
      {"'ab\ncd'", "abcd"},              // line breaks are not part of strings
      {"'\\X2\\\\X0\\x'", "x"},          // empty run
  };
  // A fresh Capture per case keeps cap.All() to the reports of that case alone.
  for (const TextCase& c : cases) {
    Capture cap;
    // The literal goes in as the second parameter of IFCORGANIZATION, which is the Name attribute
    // read back below.
    RoseDesign* d = ReadText(P21(std::string("#1=IFCORGANIZATION($,") + c.in + ",$,$,$);"));
    ASSERT_NE(d, nullptr) << c.in << "\n" << cap.All();
    RoseObject* o = d->FindById(1);
    ASSERT_NE(o, nullptr) << c.in << "\n" << cap.All();
    const char* v = o->GetString("Name");
    ASSERT_NE(v, nullptr) << c.in << "\n" << cap.All();
    EXPECT_STREQ(v, c.expected) << c.in;
  }
}

TEST(P21Read, ParameterForms) {
  SK_REQUIRE_SCHEMAS();
  Capture cap;
  RoseDesign* d =
      ReadText(P21("#1= /* note */ IFCCARTESIANPOINT( /*x*/ (1.,2.E1 , -3.5e-1) ) ;\n"
                   "#2=IFCDIMENSIONALEXPONENTS(0,+1,-2,3,0,0,0);\n"
                   "#3=IFCSIUNIT(*,.LENGTHUNIT.,.milli.,.METRE.);\n"
                   "#4=IFCPROPERTYSINGLEVALUE('a',$,IFCLENGTHMEASURE(1.5),$);\n"
                   "#5=IFCPROPERTYSINGLEVALUE('b',$,IFCLABEL('x'),$);\n"
                   "#6=IFCPROPERTYSINGLEVALUE('c',$,IFCBOOLEAN(.T.),$);\n"
                   "#7=IFCPROPERTYSINGLEVALUE('d',$,IFCINTEGER(7),#8);\n"
                   "#8=IFCSIUNIT(*,.MASSUNIT.,$,.GRAM.);\n"
                   "#9=IFCLOCALPLACEMENT($,#10);\n"
                   "#10=IFCAXIS2PLACEMENT3D(#1,$,$);\n"
                   "#11=(IFCNAMEDUNIT(*,.LENGTHUNIT.)IFCSIUNIT(.MILLI.,.METRE.));\n"
                   "#12=IFCBOOLEANRESULT(.UNION.,#13,#13);\n"
                   "#13=IFCBLOCK(#10,1,2.,3.);\n"
                   "#14=IFCMEASUREWITHUNIT(IFCREAL(1.),#11);\n"
                   "#15=IFCLOCALPLACEMENT(#11,#10);"));
  ASSERT_NE(d, nullptr) << cap.All();
  RoseObject* p = d->FindById(1);
  RoseAggregate* c = p->GetAggregate("Coordinates");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Size(), 3u);
  EXPECT_EQ(c->GetDouble(0), 1.0);
  EXPECT_EQ(c->GetDouble(1), 20.0);
  EXPECT_EQ(c->GetDouble(2), -0.35);
  // "+1" reads as 1; MassExponent and TimeExponent are the second and third parameters of #2.
  EXPECT_EQ(d->FindById(2)->GetInteger("MassExponent"), 1);
  EXPECT_EQ(d->FindById(2)->GetInteger("TimeExponent"), -2);
  RoseObject* u = d->FindById(3);
  // The '*' of a derived attribute leaves it unset rather than giving it a value.
  EXPECT_FALSE(u->IsSet(u->FindAttribute("Dimensions")));
  // The enumeration is written .milli. in the file, yet it maps to the enumerator MILLI, so
  // literals match regardless of case.
  EXPECT_STREQ(u->Domain()->FindAttribute("Prefix")->Underlying()->EnumeratorName(u->GetEnum("Prefix")), "MILLI");
  struct SelectCase {
    uint64_t id;
    const char* member;
  } sels[] = {{4, "_IfcLengthMeasure"}, {5, "_IfcLabel"}, {6, "_IfcBoolean"}, {7, "_IfcInteger"}};
  for (const auto& s : sels) {
    RoseSelect* v = d->FindById(s.id)->GetSelect("NominalValue");
    ASSERT_NE(v, nullptr) << s.member;
    EXPECT_STREQ(v->ActiveMember(), s.member);
  }
  EXPECT_EQ(d->FindById(4)->GetSelect("NominalValue")->GetDouble(), 1.5);
  EXPECT_STREQ(d->FindById(5)->GetSelect("NominalValue")->GetString(), "x");
  EXPECT_EQ(d->FindById(6)->GetSelect("NominalValue")->GetBoolean(), ROSE_TRUE);
  EXPECT_EQ(d->FindById(7)->GetSelect("NominalValue")->GetInteger(), 7);
  EXPECT_EQ(d->FindById(7)->GetObject("Unit"), d->FindById(8));  // forward reference in a select
  RoseSelect* rp = d->FindById(9)->GetSelect("RelativePlacement");
  EXPECT_STREQ(rp->ActiveMember(), "_IfcAxis2Placement3D");
  EXPECT_EQ(rp->GetObject(), d->FindById(10));
  // boolean operands: entity members of a nested select
  EXPECT_EQ(d->FindById(12)->GetObject("FirstOperand"), d->FindById(13));
  // XLength is written as the integer 1 and is read as the real 1.0.
  EXPECT_EQ(d->FindById(13)->GetDouble("XLength"), 1.0);  // integer where a real is declared
  // complex instances are kept as their text, and references to them too
  EXPECT_EQ(d->FindById(11), nullptr);
  EXPECT_EQ(d->ComplexCount(), 1u);
  EXPECT_TRUE(cap.Has("complex instance kept as text")) << cap.All();
  EXPECT_EQ(d->InstanceCount(), 14u);
  EXPECT_EQ(d->ErrorCount(), 0u) << cap.All();
  // The written text must keep #11 verbatim between #10 and #12, and the references to it from #14
  // and #15 must still name #11.
  std::string out = Write(d);
  EXPECT_NE(
      out.find(
          "\n#10=IFCAXIS2PLACEMENT3D(#1,$,$);\n#11=(IFCNAMEDUNIT(*,.LENGTHUNIT.)IFCSIUNIT(.MILLI.,.METRE.));\n#12="),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("#14=IFCMEASUREWITHUNIT(IFCREAL(1.),#11);"), std::string::npos) << out;
  EXPECT_NE(out.find("#15=IFCLOCALPLACEMENT(#11,#10);"), std::string::npos) << out;
}

// Each case: DATA lines (a good instance #100 is appended on a line of its
// own), an expected error text, and whether a design results.
struct BadCase {
  // DATA lines holding the fault; the good #100 is appended only when design is true.
  std::string data;
  // An empty text asks only that some report appear, not a particular one.
  const char* error;
  // False for faults that run to the end of the file, where reading yields no design at all.
  bool design;
};

TEST(P21Read, BadInputsAreReportedAndSurvived) {
  SK_REQUIRE_SCHEMAS();
  // #100 follows each fault so the test can see that reading recovers and goes on past it.
  const std::string good = "\n#100=IFCORGANIZATION($,'good',$,$,$);";
  // 9223372036854775808 is 2^63, one beyond the largest instance number taken; the nesting case
  // opens 100 lists against a limit of 64; the last two cases never close their comment or string.
  const BadCase cases[] = {
      {"#1=IFCORGANIZATION($,ABC',$,$,$);", "", true},
      {"#=IFCORGANIZATION($,'x',$,$,$);", "'#' not followed by a digit", true},
      {"#+29=IFCORGANIZATION($,'x',$,$,$);", "'#' not followed by a digit", true},
      {"#-1=IFCORGANIZATION($,'x',$,$,$);", "'#' not followed by a digit", true},
      {"#12f4=IFCORGANIZATION($,'x',$,$,$);", "malformed instance name", true},
      {"##2=IFCORGANIZATION($,'x',$,$,$);", "'#' not followed by a digit", true},
      {"#1.0=IFCORGANIZATION($,'x',$,$,$);", "malformed instance name", true},
      {"#0=IFCORGANIZATION($,'x',$,$,$);", "instance number 0", true},
      {"#9223372036854775808=IFCORGANIZATION($,'x',$,$,$);", "beyond 2^63-1", true},
      {"#1=IFCLOCALPLACEMENT($,#99999999999999999999);", "beyond 2^63-1", true},
      {"#1=IFCCARTESIANPOINT((1.E400,0.,0.));", "real out of range", true},
      {"#1=IFCCARTESIANPOINT((.5,0.,0.));", "", true},
      {"#1=IFCDIMENSIONALEXPONENTS(99999999999999999999,0,0,0,0,0,0);", "integer out of range", true},
      {"#1=IFCCARTESIANPOINT((NaN,0.,0.));", "", true},
      {"#1=IFCCARTESIANPOINT((Inf,0.,0.));", "", true},
      {"#1=IFCCARTESIANPOINT((1.5E,0.,0.));", "malformed exponent", true},
      {"STRAY;\n#1=IFCORGANIZATION($,'x',$,$,$);", "instance expected", true},
      {"#1=IFCORGANIZATION($,'x';$,$,$);", "';' inside a parameter list", true},
      {"#1=IFCORGANIZATION($,'x',,$,$);", "", true},
      {"#1=IFCORGANIZATION($,'x',$,$,$);;", "instance expected", true},
      {"#1=IFCORGANIZATION($,'x',$,$,$);\n#1=IFCORGANIZATION($,'y',$,$,$);", "duplicate instance number", true},
      {"#1=IFCNOSUCHTHING($);", "unknown entity IFCNOSUCHTHING", true},
      {"#1=IFCBUILDINGELEMENT('x',$,$,$,$,$,$,$);", "abstract entity", true},
      {"#1=IFCORGANIZATION($,'x',$,$,$,$);", "too many parameters", true},
      {"#1=IFCORGANIZATION($,'x',$);", "too few parameters", true},
      {"#1=IFCLOCALPLACEMENT('x',$);", "value does not fit", true},
      {"#1=IFCLOCALPLACEMENT($,'x');", "untyped value in a select", true},
      {"#1=IFCORGANIZATION($,*,$,$,$);", "'*' for Name, which is not derived", true},
      {"#1=IFCSIUNIT(*,.NOSUCHUNIT.,$,.METRE.);", ".NOSUCHUNIT. is no literal", true},
      {"#1=IFCPROPERTYSINGLEVALUE('a',$,'untyped',$);", "untyped value in a select", true},
      {"#1=IFCPROPERTYSINGLEVALUE('a',$,IFCWALL('x'),$);", "IFCWALL is no member", true},
      {"#1=IFCCARTESIANPOINT(" + std::string(100, '(') + std::string(100, ')') + ");", "nesting deeper than 64", true},
      {"#1=IFCLOCALPLACEMENT($,#2);\n#2=IFCCARTESIANPOINT((0.,0.,0.));", "is no member of IfcAxis2Placement", true},
      {"#1=IFCLOCALPLACEMENT(#3,$);\n#3=IFCCARTESIANPOINT((0.,0.,0.));",
       "#3 is a IfcCartesianPoint, not a IfcObjectPlacement", true},
      {"#1=IFCDIMENSIONALEXPONENTS(1.5,0,0,0,0,0,0);", "real where an integer is declared", true},
      {"#1=IFCCARTESIANPOINT((0.,0.,0.));/* open", "unterminated comment", false},
      {"#1=IFCORGANIZATION($,'never closed,$,$,$);", "unterminated string", false},
  };
  for (const BadCase& c : cases) {
    Capture cap;
    // faults that run to the end of the file get nothing after them
    std::string text = c.design ? P21(c.data + good) : P21("").substr(0, P21("").find("DATA;") + 6) + c.data;
    RoseDesign* d = ReadText(text);
    EXPECT_EQ(d != nullptr, c.design) << c.data << "\n" << cap.All();
    // Every case, even one whose error text is empty, must produce at least one report.
    EXPECT_FALSE(cap.lines.empty()) << "no report for: " << c.data;
    if (*c.error) {
      EXPECT_TRUE(cap.Has(c.error)) << c.data << "\nexpected: " << c.error << "\ngot:\n" << cap.All();
    }
    // A surviving design must count the fault as an error yet still hold #100 intact and write it
    // back unchanged.
    if (c.design && d) {
      EXPECT_GT(d->ErrorCount(), 0u) << c.data;
      RoseObject* g = d->FindById(100);
      ASSERT_NE(g, nullptr) << "good instance lost after: " << c.data << "\n" << cap.All();
      EXPECT_STREQ(g->GetString("Name"), "good");
      // a bad value leaves its attribute unset and the instance readable
      std::string out = Write(d);
      EXPECT_NE(out.find("#100=IFCORGANIZATION($,'good',$,$,$);"), std::string::npos);
    }
  }
}

// A text with a bad escape or byte keeps what decodes: the faulty sequence becomes U+FFFD, the
// reader warns (it is no error: the instance and its text are kept) and reads on.
TEST(P21Read, ABadEscapeIsReplacedAndTheRestOfTheTextKept) {
  SK_REQUIRE_SCHEMAS();
  // U+FFFD as UTF-8; each faulty sequence is expected to become one of these.
  const std::string kFffd = "\xEF\xBF\xBD";
  const struct {
    std::string text;  // the Name between its apostrophes
    std::string value;
    const char* warning;
  } cases[] = {
      {"a\\X2\\00F\\X0\\b", "a" + kFffd + "b", "group not of four hex digits"},
      {"a\\X2\\00E900F\\X0\\b", "a\xC3\xA9" + kFffd + "b", "group not of four hex digits"},
      {"a\\X2\\D83D\\X0\\b", "a" + kFffd + "b", "surrogate without its pair"},
      {"a\\X2\\DE00D83DDE00\\X0\\b",
       "a" + kFffd +
           "\xF0\x9F\x98\x80"
           "b",
       "surrogate without its pair"},
      {"a\\X2\\D83D0041\\X0\\b", "a" + kFffd + "Ab", "surrogate without its pair"},
      {"a\\X4\\00110000\\X0\\b", "a" + kFffd + "b", "code point out of range"},
      {"a\\X4\\0001F60\\X0\\b", "a" + kFffd + "b", "group not of eight hex digits"},
      {"a\\X2\\0000\\X0\\b", "a" + kFffd + "b", "NUL character"},
      {"a\\X\\00b", "a" + kFffd + "b", "a NUL character"},
      {"a\\X2\\00FCz",
       "a\xC3\xBC"
       "z",
       "without \\X0\\"},
      {"a\\X\\G1b", "a" + kFffd + "G1b", "two hex digits"},
      {"a\\S\\", "a" + kFffd, "\\S\\ followed by the closing"},
      {"a\\PZ\\b", "ab", "unknown code page"},
      {"abc\\", "abc" + kFffd, "lone backslash"},
      {"a\\qb", "a" + kFffd + "qb", "unknown escape"},
      {std::string("a") + '\0' + "b", "a" + kFffd + "b", "NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Capture cap;
    RoseDesign* d = ReadText(P21("#1=IFCORGANIZATION($,'" + c.text + "',$,$,$);"));
    ASSERT_NE(d, nullptr) << cap.All();
    // These faults are warnings, so the error count must stay zero while the instance keeps the
    // decoded text.
    EXPECT_EQ(d->ErrorCount(), 0u) << cap.All();
    RoseObject* o = d->FindById(1);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->GetString("Name"), nullptr);
    EXPECT_EQ(std::string(o->GetString("Name")), c.value);
    bool warned = false;
    // The warning must be the problem with severity 2 tied to instance 1 and its Name attribute,
    // and its text must contain the expected phrase.
    for (const RoseProblem& p : d->Problems())
      warned = warned || (p.severity == 2 && p.instanceId == 1 && p.attribute == "Name" &&
                          p.text.find(c.warning) != std::string::npos);
    EXPECT_TRUE(warned) << cap.All();
  }
}

// '*' breaks the schema where an attribute is not derived. In an optional attribute it reads as
// unset (one tool writes it for every unset attribute): the file gets one warning with the count,
// marked as a break of the schema, and no error; each is noted with its place. A mandatory attribute
// left so is an error (the bad values above).
TEST(P21Read, AStarInAnOptionalAttributeThatIsNotDerivedReadsAsUnset) {
  SK_REQUIRE_SCHEMAS();
  // Supplies #3 and #4, so the reference case has a placement to resolve to.
  const std::string kPlacement = "\n#3=IFCAXIS2PLACEMENT3D(#4,$,$);\n#4=IFCCARTESIANPOINT((0.,0.,0.));";
  const struct {
    const char* what;
    std::string data;
    std::string written;  // #1 as written back
    const char* attribute;
    const char* place;  // of the first '*' read as unset
    int count;
  } cases[] = {
      {"a text", "#1=IFCORGANIZATION($,'x',*,$,$);", "#1=IFCORGANIZATION($,'x',$,$,$);", "Description", "8:26", 1},
      {"a list", "#1=IFCORGANIZATION($,'x',$,*,$);", "#1=IFCORGANIZATION($,'x',$,$,$);", "Roles", "8:28", 1},
      {"a select", "#1=IFCPROPERTYSINGLEVALUE('a',$,*,$);", "#1=IFCPROPERTYSINGLEVALUE('a',$,$,$);", "NominalValue",
       "8:33", 1},
      {"a reference", "#1=IFCLOCALPLACEMENT(*,#3);" + kPlacement, "#1=IFCLOCALPLACEMENT($,#3);", "PlacementRelTo",
       "8:22", 1},
      // The dimensions are derived: their '*' is the schema's own.
      {"an enumeration beside a derived attribute", "#1=IFCSIUNIT(*,.LENGTHUNIT.,*,.METRE.);",
       "#1=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);", "Prefix", "8:29", 1},
      {"three in two instances", "#1=IFCORGANIZATION(*,'x',*,$,$);\n#2=IFCORGANIZATION($,'y',$,$,*);",
       "#1=IFCORGANIZATION($,'x',$,$,$);", "Id", "8:20", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Capture cap;
    RoseDesign* d = ReadText(P21(c.data));
    ASSERT_NE(d, nullptr) << cap.All();
    EXPECT_EQ(d->ErrorCount(), 0u) << cap.All();
    EXPECT_NE(DataOf(Write(d)).find(c.written + "\n"), std::string::npos) << Write(d);
    // However many stars there are, the design holds a single problem; the count is in its text,
    // while each star gets its own line in the captured output.
    ASSERT_EQ(d->Problems().size(), 1u) << cap.All();
    const RoseProblem& p = d->Problems().front();
    EXPECT_EQ(p.severity, 2);
    EXPECT_TRUE(p.breaksSchema);
    EXPECT_EQ(p.instanceId, 1u);
    EXPECT_EQ(p.attribute, c.attribute);
    EXPECT_EQ(p.text, "'*' in " + std::to_string(c.count) +
                          (c.count == 1 ? " optional attribute that is" : " optional attributes that are") +
                          " not derived: read as unset");
    // Only the first star's line is checked here, with its file name, place, instance and
    // attribute.
    EXPECT_TRUE(cap.Has(std::string("test.ifc:") + c.place + ": #1: '*' for " + c.attribute +
                        ", which is not derived: read as unset"))
        << cap.All();
  }
}

TEST(P21Read, LargeSparseNumbersAndCycles) {
  SK_REQUIRE_SCHEMAS();
  Capture cap;
  const std::string data =
      "#9000000000=IFCLOCALPLACEMENT(#7,#9000000001);\n"
      "#9000000001=IFCAXIS2PLACEMENT3D(#9223372036854775807,$,$);\n"
      "#7=IFCLOCALPLACEMENT(#9000000000,#9000000001);\n"
      "#9223372036854775807=IFCCARTESIANPOINT((0.,0.,0.));";
  RoseDesign* d = ReadText(P21(data));
  ASSERT_NE(d, nullptr) << cap.All();
  EXPECT_EQ(d->ErrorCount(), 0u) << cap.All();
  RoseObject* a = d->FindById(9000000000ull);
  RoseObject* b = d->FindById(7);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetObject("PlacementRelTo"), b);  // a cycle of placements reads as it is
  EXPECT_EQ(b->GetObject("PlacementRelTo"), a);
  // The data must be written back byte for byte, so instances keep their numbers and their order
  // in the file.
  EXPECT_EQ(DataOf(Write(d)), data + "\n");
  // UsedIn finds the instances that refer to a through PlacementRelTo; only b does.
  EXPECT_TRUE(a->UsedIn(RoseDomain::Find(d, "IfcLocalPlacement"), "PlacementRelTo") == std::vector<RoseObject*>{b});
}

// Instance numbers in the orders writers use: each point's number is its x, and polylines before and
// after the points refer to them; a second definition of a number (x -1) is refused, the first kept.
struct NumberingCase {
  // Shown in the trace to tell the cases apart.
  const char* name;
  // The cases give capture-free lambdas, which convert to this function pointer.
  std::vector<uint64_t> (*order)();  // the points' numbers in file order
  // Each repeated number gets a second point with x -1, which must be refused so that the first
  // definition stays.
  std::vector<uint64_t> repeated;    // numbers defined a second time at the end
};

// Both ends are included: Range(1, 3) gives 1, 2, 3.
std::vector<uint64_t> Range(uint64_t from, uint64_t to) {
  std::vector<uint64_t> v;
  for (uint64_t n = from; n <= to; ++n) v.push_back(n);
  return v;
}

TEST(P21Read, InstanceNumbersInAnyOrderResolve) {
  SK_REQUIRE_SCHEMAS();
  const NumberingCase cases[] = {
      {"in order", [] { return Range(1, 3000); }, {1, 2999}},
      {"triples reversed",
       [] {
         std::vector<uint64_t> v;
         for (uint64_t n = 1; n <= 3000; n += 3) v.insert(v.end(), {n + 2, n + 1, n});
         return v;
       },
       {3, 1500}},
      // every 40th number 300 or more positions late: its group takes 16 bits a number
      {"stragglers",
       [] {
         std::vector<uint64_t> v, late;
         // Numbers with n % 40 == 7, that is 7, 47, ... 2967, 75 of them, are moved after all the
         // others.
         for (uint64_t n = 1; n <= 3000; ++n) (n % 40 == 7 ? late : v).push_back(n);
         v.insert(v.end(), late.begin(), late.end());
         return v;
       },
       {7, 47, 8}},
      // one number 65,535 positions after the first of its group: just beyond 16 bits, in the side table
      {"one far behind",
       [] {
         // 65536 numbers with 5 taken out and put last, so 5 ends up at index 65535.
         std::vector<uint64_t> v = Range(1, 65536);
         v.erase(v.begin() + 4);
         v.push_back(5);
         return v;
       },
       {5, 6}},
      // 255 positions after the first of their groups: just beyond a byte
      {"a byte's reach",
       [] {
         // 1 and 33 take indices 0 and 1 and the 253 numbers 1000 to 1252 fill indices 2 to 254,
         // so 2 lands at index 255 and 34 at 256, each 255 positions after 1 and 33.
         std::vector<uint64_t> v{1, 33};
         for (uint64_t n = 1000; n < 1253; ++n) v.push_back(n);
         v.push_back(2);
         v.push_back(34);
         return v;
       },
       {2, 34}},
      {"descending",
       [] {
         std::vector<uint64_t> v = Range(1, 9000);
         return std::vector<uint64_t>(v.rbegin(), v.rend());
       },
       {9000, 1, 4500}},
      {"spread out",
       [] {
         std::vector<uint64_t> v;
         // Multiples of 100003, so no two numbers are adjacent.
         for (uint64_t n = 1; n <= 2000; ++n) v.push_back(n * 100003);
         return v;
       },
       {100003, 200006}},
      // a number first met beyond the groups' reach, defined again once the groups reach it
      {"early large number",
       [] {
         std::vector<uint64_t> v{50000};
         for (uint64_t n = 1; n <= 14000; ++n) v.push_back(n);
         return v;
       },
       {50000, 14000}},
  };
  for (const NumberingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint64_t> order = c.order();
    // Polylines are numbered from one past the largest point number, so the two never collide; for
    // Range(1, 3000), base is 3001 and the polylines are #3001 to #6000.
    const uint64_t base = *std::max_element(order.begin(), order.end()) + 1;
    std::string data;
    // For every second index from first on, polyline base+i refers to point order[i] and to a
    // scattered second point order[(i*7919) % size]; called with first 0 and then 1, it gives
    // every index exactly one polyline.
    auto polylines = [&](uint64_t from, size_t first) {
      for (size_t i = first; i < order.size(); i += 2)
        data += "#" + std::to_string(from + i) + "=IFCPOLYLINE((#" + std::to_string(order[i]) + ",#" +
                std::to_string(order[(i * 7919) % order.size()]) + "));\n";
    };
    // Even indices go before any point, so all of their references point forward.
    polylines(base, 0);  // references forward
    for (uint64_t n : order) data += "#" + std::to_string(n) + "=IFCCARTESIANPOINT((" + std::to_string(n) + ".,0.));\n";
    // Each repeated definition comes after the first one and should add exactly one error.
    for (uint64_t n : c.repeated) data += "#" + std::to_string(n) + "=IFCCARTESIANPOINT((-1.,0.));\n";
    polylines(base, 1);  // references backward
    Capture cap;
    RoseDesign* d = ReadText(P21(data));
    ASSERT_NE(d, nullptr) << cap.All();
    EXPECT_EQ(d->ErrorCount(), c.repeated.size()) << cap.All();
    // One point and one polyline per index; refused repeats add no instances.
    EXPECT_EQ(d->InstanceCount(), order.size() * 2);
    size_t wrong = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      RoseObject* line = d->FindById(base + i);
      RoseAggregate* points = line ? line->GetAggregate("Points") : nullptr;
      if (!points || points->Size() != 2) {
        ++wrong;
        continue;
      }
      const uint64_t want[2] = {order[i], order[(i * 7919) % order.size()]};
      for (size_t k = 0; k < 2; ++k) {
        RoseObject* p = points->GetObject(k);
        RoseAggregate* xy = p ? p->GetAggregate("Coordinates") : nullptr;
        // Each point's x is its own number, so a reference that resolved to the wrong point, or to
        // a refused -1 definition, shows up here.
        if (!xy || xy->GetDouble(0) != static_cast<double>(want[k])) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u);
    // The design is discarded and the trash emptied before the next case builds one that may hold
    // up to 18000 instances.
    RoseInterface::Trash(d);
    RoseInterface::EmptyTrash();
  }
}

TEST(P21Read, RealsAreCorrectlyRounded) {
  SK_REQUIRE_SCHEMAS();
  // Short forms, 16 to 19 digits (some worth more than 2^53), leading zeros,
  // exponents, signs, integers where a real is declared, runs of eight digits.
  const char* texts[] = {"0.",
                         "-0.",
                         "1.5",
                         "+2.25",
                         "12.",
                         "7",
                         "-7",
                         "0.1",
                         "0.3",
                         "0.0174532925199433",
                         "3.14159265358979",
                         "-5.58481005542694E-15",
                         "1234567.89012345678",
                         "9007199254740993.",
                         "18446744073709551615.",
                         "0.000000000000000000000000123",
                         "123456789012345678901234567890.",
                         "1.7976931348623157E308",
                         "4.9E-324",
                         "2.2250738585072014E-308",
                         "0.99999999999999999999",
                         "12345678.87654321",
                         "-87654321.",
                         "0.00000001",
                         "123456789.123456789"};
  std::string data;
  uint64_t id = 1;
  for (const char* t : texts)
    data.append("#").append(std::to_string(id++)).append("=IFCCARTESIANPOINT((").append(t) += "));\n";
  Capture cap;
  RoseDesign* d = ReadText(P21(data));
  ASSERT_NE(d, nullptr) << cap.All();
  EXPECT_EQ(d->ErrorCount(), 0u) << cap.All();
  id = 1;
  for (const char* t : texts) {
    RoseObject* p = d->FindById(id++);
    ASSERT_NE(p, nullptr) << t;
    double got = p->GetAggregate("Coordinates")->GetDouble(0);
    // strtod of the same text is the reference value.
    double want = std::strtod(t, nullptr);
    // The bytes are compared, not the values, because EXPECT_EQ holds 0. and -0. equal, and -0.
    // must read as negative zero.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t << " read as " << got;
  }
}

TEST(P21Read, ErrorsCarryLineColumnAndInstance) {
  SK_REQUIRE_SCHEMAS();
  Capture cap;
  // #1 is correct, so the only report comes from the escape in #2, which must carry the line and
  // column of the backslash.
  std::string text = P21("#1=IFCORGANIZATION($,'x',$,$,$);\n#2=IFCORGANIZATION($,'\\X\\ZZ',$,$,$);");
  RoseDesign* d = ReadText(text);
  ASSERT_NE(d, nullptr);
  // line 9 of the file (7 lines of header, then #1), column 23: the escape
  EXPECT_TRUE(cap.Has("test.ifc:9:23: #2: \\X\\ not followed by two hex digits")) << cap.All();
}

// The reader's problems stay with the design, so that a caller can say which instance was refused
// and why; they are kept whatever the detail level prints.
TEST(P21Read, ProblemsAreKeptWithTheDesign) {
  SK_REQUIRE_SCHEMAS();
  Capture cap;
  RoseErrorReporter::SetDetailLevel(1);
  RoseDesign* d = ReadText(
      P21("#1=IFCLOCALPLACEMENT('x',$);\n#2=IFCORGANIZATION($,'x',$,$,$,$);\n#3=IFCORGANIZATION($,'ok',$,$,$);\n"
          "#4=IFCPROPERTYSINGLEVALUE('a',$,'untyped',$);\n#5=IFCLOCALPLACEMENT(#999,$);"));
  ASSERT_NE(d, nullptr) << cap.All();
  struct Expected {
    uint64_t instance;
    const char* attribute;
    int severity;
    const char* text;
  };
  // Problems are kept in the order they were reported: #2's error comes before its "instance
  // dropped" warning, and the dangling-reference summary, tied to no instance and no attribute,
  // comes last; #3 and #5 have no entry of their own.
  const Expected expected[] = {
      {1, "PlacementRelTo", 1, "value does not fit IfcObjectPlacement"},
      {2, "", 1, "too many parameters for IfcOrganization"},
      {2, "", 2, "instance dropped"},
      {4, "NominalValue", 1, "untyped value in a select"},
      {0, "", 1, "1 dangling reference(s), first #999"},
  };
  const std::vector<RoseProblem>& problems = d->Problems();
  ASSERT_EQ(problems.size(), std::size(expected)) << cap.All();
  for (size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].instanceId, expected[i].instance) << i;
    EXPECT_EQ(problems[i].attribute, expected[i].attribute) << i;
    EXPECT_EQ(problems[i].severity, expected[i].severity) << i;
    EXPECT_NE(problems[i].text.find(expected[i].text), std::string::npos) << i << ": " << problems[i].text;
  }
  // Only the four severity-1 problems count as errors; the severity-2 drop does not.
  EXPECT_EQ(d->ErrorCount(), 4u);
  // A clean file and a design made in memory have none.
  RoseDesign* clean = ReadText(P21("#1=IFCORGANIZATION($,'x',$,$,$);"));
  ASSERT_NE(clean, nullptr);
  EXPECT_TRUE(clean->Problems().empty());
  EXPECT_TRUE(RoseDesign::Create("made", "IFC4", false)->Problems().empty());
}

TEST(P21Read, DanglingReferences) {
  SK_REQUIRE_SCHEMAS();
  Capture cap;
  RoseDesign* d = ReadText(
      P21("#1=IFCLOCALPLACEMENT(#999,#2);\n#2=IFCAXIS2PLACEMENT3D(#3,$,$);\n#3=IFCCARTESIANPOINT((0.,0.,0.));\n"
          "#4=IFCPRESENTATIONLAYERASSIGNMENT('l',$,(#3,#998,#2),$);"));
  ASSERT_NE(d, nullptr) << cap.All();
  EXPECT_TRUE(cap.Has("2 dangling reference(s), first #999")) << cap.All();
  // An unresolved reference in a single attribute remains as a placeholder holding the number 999;
  // it resolves to null and is not an IfcObjectPlacement.
  RoseObject* ph = d->FindById(1)->GetObject("PlacementRelTo");
  ASSERT_NE(ph, nullptr);
  EXPECT_TRUE(ph->IsUnresolved());
  EXPECT_EQ(ph->EntityId(), 999u);
  EXPECT_EQ(rose_resolve(ph), nullptr);
  EXPECT_FALSE(rose_isa(ph, RoseDomain::Find(d, "IfcObjectPlacement")));
  RoseAggregate* items = d->FindById(4)->GetAggregate("AssignedItems");
  // In a list the dangling element is not kept, and the elements that remain keep their order.
  ASSERT_EQ(items->Size(), 2u);  // the dangling element is dropped
  EXPECT_EQ(items->GetObject(0), d->FindById(3));
  EXPECT_EQ(items->GetObject(1), d->FindById(2));
  std::vector<std::string> tolerated;
  std::vector<std::string> v = stepkit::CheckDesign(d, &tolerated);
  ASSERT_EQ(v.size(), 2u);  // and the placement places no product, as the schema asks
  EXPECT_NE(v[0].find("#1 IFCLOCALPLACEMENT.PlacementRelTo: reference #999 does not resolve"), std::string::npos)
      << v[0];
  EXPECT_NE(v[1].find("#1 IFCLOCALPLACEMENT.PlacesObject: 0 IfcProduct"), std::string::npos) << v[1];
  // written as unset, with a report
  EXPECT_NE(Write(d).find("#1=IFCLOCALPLACEMENT($,#2);"), std::string::npos);
}

TEST(P21Read, FileStructureFaultsGiveNoDesign) {
  SK_REQUIRE_SCHEMAS();
  const std::string ok = P21("#1=IFCORGANIZATION($,'x',$,$,$);");
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "\"ISO-10303-21;\" missing"},
      {"  \n\t/* only a comment */\n", "\"ISO-10303-21;\" missing"},
      {"HEADER;ENDSEC;DATA;ENDSEC;END-ISO-10303-21;", "\"ISO-10303-21;\" missing"},
      {"ISO-10303-21;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n", "HEADER section missing"},
      {"ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC2X3'));\nENDSEC;\nEND-ISO-10303-21;\n", "DATA section missing"},
      {"ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('a'),'2;1');\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n",
       "FILE_SCHEMA missing"},
      {P21("", "IFC9"), "unsupported schema IFC9"},
      {P21("", "CONFIG_CONTROL_DESIGN"), "unsupported schema"},
      {std::string("ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC2X3'));\nENDSEC;\nDATA;\n#1=IFCORGANIZATION($,'x',$,$,$);"
                   "\nENDSEC;\n"),
       "ends before END-ISO-10303-21"},
  };
  for (const auto& c : cases) {
    Capture cap;
    EXPECT_EQ(ReadText(c.text), nullptr) << c.text;
    EXPECT_TRUE(cap.Has(c.error)) << c.text << "\nexpected: " << c.error << "\n" << cap.All();
  }
  // truncated at any byte: no design
  size_t end = ok.rfind(';') + 1;
  for (size_t n = 0; n < end; ++n) {
    Capture cap;
    RoseDesign* d = RoseDesign::ReadMemory(ok.data(), n, "cut.ifc");
    EXPECT_EQ(d, nullptr) << "cut at " << n;
    EXPECT_FALSE(cap.lines.empty()) << "cut at " << n;
  }
  // One Capture gathers all the reports from here on, so the cap.Has checks below look at
  // everything reported since.
  Capture cap;
  // The text up to end is read with no trailing newline, which shows that none is required.
  EXPECT_NE(RoseDesign::ReadMemory(ok.data(), end, "whole.ifc"), nullptr) << cap.All();
  // a header entity with the wrong field count is reported and kept where it fits
  EXPECT_NE(
      ReadText(
          "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC2X3'),'extra');\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n"),
      nullptr);
  EXPECT_TRUE(cap.Has("too many parameters for file_schema")) << cap.All();
  // a byte-order mark is skipped; IFC2X3 aliases are accepted
  EXPECT_NE(ReadText("\xEF\xBB\xBF" + ok), nullptr) << cap.All();
  EXPECT_NE(ReadText(P21("", "IFC2X3_FINAL")), nullptr);
  EXPECT_NE(ReadText(P21("", "IFC2X2")), nullptr);
  // Either alias read above may produce this report.
  EXPECT_TRUE(cap.Has("read as IFC2X3"));
}

TEST(P21Write, RealsAndStrings) {
  struct RealCase {
    double v;
    const char* text;
  } reals[] = {{1.0, "1."},           {0.5, "0.5"},
               {-0.25, "-0.25"},      {1.5e-05, "1.5E-05"},
               {1e20, "1.E+20"},      {-0.0, "0."},
               {0.1, "0.1"},          {123456789.125, "123456789.125"},
               {-3.0, "-3."},         {1.0 / 3.0, "0.3333333333333333"},
               {5e-324, "5.E-324"},   {99999.0, "99999."},
               {-10000.0, "-10000."}, {100000.0, "1.E+05"},
               {123456.0, "123456."}, {3000.5, "3000.5"}};
  for (const auto& c : reals) {
    std::string s;
    stepkit::FormatReal(c.v, s);
    EXPECT_EQ(s, c.text) << c.v;
    // Every text must read back to its value; -0.0 is written "0.", which reads back as +0, hence
    // the zero case compares with 0.0.
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), c.v == 0 ? 0.0 : c.v) << s;
  }
  struct TextCase {
    const char* utf8;
    const char* text;
    bool valid;
  } texts[] = {{"plain text", "plain text", true},
               {"it's", "it''s", true},
               {"a\\b", "a\\\\b", true},
               {"\xC3\xBC", "\\X2\\00FC\\X0\\", true},
               {"\xC3\xA4\xC3\xB6x", "\\X2\\00E400F6\\X0\\x", true},
               {"\xF0\x9F\x98\x80", "\\X4\\0001F600\\X0\\", true},
               {"a\nb", "a\\X2\\000A\\X0\\b", true},
               {"plain \xC3\xBC, it's plain", "plain \\X2\\00FC\\X0\\, it''s plain", true},
               {"\xFF", "\\X2\\FFFD\\X0\\", false},
               {"\xC3", "\\X2\\FFFD\\X0\\", false}};
  for (const auto& c : texts) {
    std::string s;
    EXPECT_EQ(stepkit::EncodeString(c.utf8, s), c.valid) << c.utf8;
    EXPECT_EQ(s, c.text);
  }
}

TEST(P21RoundTrip, EscapesRealsTypedSelectsAndNestedLists) {
  SK_REQUIRE_SCHEMAS();
  // The data is already in the writer's own form, so the first write must reproduce it exactly; #6
  // ends with a list of binary values in double quotes.
  const std::string data =
      "#1=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.5,-2.25E-10,1.E+20)));\n"
      "#2=IFCPROPERTYSINGLEVALUE('W\\X2\\00E4\\X0\\rme \\X4\\0001F600\\X0\\ it''s',$,IFCLENGTHMEASURE(0.1),$);\n"
      "#3=IFCPROPERTYSINGLEVALUE('b',$,IFCLABEL('x\\\\y'),$);\n"
      "#4=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n"
      "#5=IFCPROPERTYSINGLEVALUE('c',$,IFCLOGICAL(.U.),#4);\n"
      "#6=IFCPIXELTEXTURE(.T.,.F.,$,$,$,1,2,3,(\"0FF\",\"1A\"));";
  Capture cap;
  RoseDesign* d = ReadText(P21(data, "IFC4"));
  ASSERT_NE(d, nullptr) << cap.All();
  EXPECT_EQ(d->ErrorCount(), 0u) << cap.All();
  std::string once = Write(d);
  EXPECT_EQ(DataOf(once), data + "\n");
  RoseDesign* again = ReadText(once);
  ASSERT_NE(again, nullptr) << cap.All();
  // Writing the reread design must give identical text, so the header, time stamp included, must
  // be the same on both writes.
  EXPECT_EQ(Write(again), once);
  EXPECT_STREQ(again->FindById(2)->GetString("Name"), "W\xC3\xA4rme \xF0\x9F\x98\x80 it's");
  RoseAggregate* rows = again->FindById(1)->GetAggregate("CoordList");
  ASSERT_EQ(rows->Size(), 2u);
  // The second row's y, written as -2.25E-10, must survive the round trip exactly.
  EXPECT_EQ(rows->GetAggregate(1)->GetDouble(1), -2.25e-10);
  EXPECT_NE(once.find("FILE_SCHEMA(('IFC4'));"), std::string::npos);
  EXPECT_NE(once.find("FILE_NAME('test.ifc','2020-01-01T00:00:00',"), std::string::npos);
}

}  // namespace
