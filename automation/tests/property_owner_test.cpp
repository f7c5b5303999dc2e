// Property owners of the automation classes: properties listed, read and set by
// name (CamelCase in any case, or snake_case), unknown names passed up the class
// tree to the host's owners, read-only writes answered 0 without a change,
// reads not journaled and writes journaled, refused writes raised, no object
// and missing list entries guarded, and owners that unregister when destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automation/ja_axis_collection.h"
#include "automation/ja_curve_collection.h"
#include "automation/ja_direction_collection.h"
#include "automation/ja_iplane.h"
#include "automation/ja_offset_collection.h"
#include "automation/ja_plane_collection.h"
#include "automation/ja_point_collection.h"
#include "automation/ja_protocol.h"
#include "automation/ja_qvmatrix_collection.h"
#include "automation/ja_scalar_collection.h"
#include "automation/ja_xform_collection.h"
#include "bedrock/property.h"
#include "core/es_apattr.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/ARC.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "scriptor/autotest.h"
#include "scriptor/property_mapper.h"
#include "scriptor/types.h"
#include "testsupport/automation.h"
#include "testsupport/errors.h"
#include "testsupport/log.h"
#include "testsupport/memory.h"

namespace {

using Orvo::Property::List;
using Orvo::Property::Owner;
using Orvo::Property::Value;
using Orvo::SCRIPTOR::PropertyMapper;

constexpr auto kWithin = JA_SMART_OBJECT_update_option_WithinModeling;

using Kind = Orvo::Property::Type;

// The properties each owner declares, with their kinds, in the order it lists
// them, and the owner its other names go to.
struct Declared {
    const char* cls;
    const char* superclass;
    std::vector<std::pair<std::string, Kind>> own;
};
const std::vector<Declared> kDeclared = {
    {"Arc", "Conic", {{"Radius", Kind::Double}, {"StartAngle", Kind::Double}, {"EndAngle", Kind::Double}}},
    {"Axis",
     "SmartObject",
     {{"Type", Kind::Enum},
      {"Point", Kind::Tag},
      {"Direction", Kind::Tag},
      {"Origin", Kind::Point},
      {"DirectionVector", Kind::Vector}}},
    {"Conic", "Curve", {{"CenterPoint", Kind::Point}, {"RotationAngle", Kind::Double}, {"Matrix", Kind::Tag}}},
    {"Curve", "SmartObject", {{"IsReference", Kind::Logical}}},
    {"DatumAxis", "DisplayableObject", {{"Origin", Kind::Point}, {"Direction", Kind::Vector}, {"Feature", Kind::Tag}}},
    {"DatumPlane",
     "DisplayableObject",
     {{"Origin", Kind::Point}, {"Normal", Kind::Vector}, {"Feature", Kind::Tag}, {"ReverseSection", Kind::Logical}}},
    {"Direction", "SmartObject", {{"Sense", Kind::Enum}, {"Vector", Kind::Vector}, {"Origin", Kind::Point}}},
    {"Ellipse",
     "Conic",
     {{"MajorRadius", Kind::Double},
      {"MinorRadius", Kind::Double},
      {"StartAngle", Kind::Double},
      {"EndAngle", Kind::Double}}},
    {"Hyperbola",
     "Conic",
     {{"SemiTransverseLength", Kind::Double},
      {"SemiConjugateLength", Kind::Double},
      {"MinimumDY", Kind::Double},
      {"MaximumDY", Kind::Double}}},
    {"InfiniteLine", "Line", {}},
    {"Line", "Curve", {{"StartPoint", Kind::Point}, {"EndPoint", Kind::Point}}},
    {"QVMatrix", "QVObject", {{"Element", Kind::Integer}}},
    {"Offset", "SmartObject", {{"Vector", Kind::Vector}}},
    {"Parabola", "Conic", {{"FocalLength", Kind::Double}, {"MinimumDY", Kind::Double}, {"MaximumDY", Kind::Double}}},
    {"Plane",
     "SmartObject",
     {{"Method", Kind::Enum},
      {"Origin", Kind::Point},
      {"Normal", Kind::Vector},
      {"Matrix", Kind::Integer},
      {"Expression", Kind::Subobject},
      {"Flip", Kind::Logical},
      {"Percent", Kind::Logical},
      {"FrenetSubtype", Kind::Enum},
      {"OffsetExpression", Kind::Subobject},
      {"OffsetFlip", Kind::Logical}}},
    {"Point", "SmartObject", {{"Coordinates", Kind::Point}, {"IsReference", Kind::Logical}}},
    {"Scalar",
     "SmartObject",
     {{"Value", Kind::Double}, {"Dimensionality", Kind::Enum}, {"MeasurementName", Kind::String}}},
    {"SmartObject", "DisplayableObject", {{"Update", Kind::Enum}, {"Visibility", Kind::Enum}}},
    {"Spline", "Curve", {}},
    {"Xform", "SmartObject", {{"Origin", Kind::Point}, {"Orientation", Kind::Integer}, {"Scale", Kind::Double}}},
};

// What an owner lists: its own properties, then those of the owners above it up
// to the host's, which list none.
std::vector<std::pair<std::string, Kind>> Listed(const std::string& cls) {
    std::vector<std::pair<std::string, Kind>> out;
    for (std::string at = cls;;) {
        const auto it = std::find_if(kDeclared.begin(), kDeclared.end(),
                                     [&](const Declared& d) { return d.cls == at; });
        if (it == kDeclared.end()) return out;
        out.insert(out.end(), it->own.begin(), it->own.end());
        at = it->superclass;
    }
}

class PropertyOwners : public testsupport::AutomationTest {
protected:
    static Owner& OwnerOf(const char* cls) { return *PropertyMapper::GetPropertyOwner(cls); }
    static Orvo::OM::Object* Of(tag_t tag) { return TAG_ask_pointer_of_tag(tag); }
    // Each listed name with the kind of its value.
    static std::vector<std::pair<std::string, Kind>> Entries(const List& list) {
        std::vector<std::pair<std::string, Kind>> entries;
        for (int i = 0; i < list.Count(); ++i)
            entries.emplace_back(list.Name(i), list.GetProperty(list.Name(i))->GetType());
        return entries;
    }
    static std::vector<std::string> Names(const List& list) {
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i) names.emplace_back(list.Name(i));
        return names;
    }
    // A value as text through its own reader, so values of any type compare.
    static std::string Text(const Value& value) {
        double d[3] = {0, 0, 0};
        switch (value.GetType()) {
        case Orvo::Property::Type::Point: value.GetPoint(d); break;
        case Orvo::Property::Type::Vector: value.GetVector(d); break;
        case Orvo::Property::Type::Double: d[0] = value.GetDouble(); break;
        case Orvo::Property::Type::Tag: d[0] = value.GetTag(); break;
        case Orvo::Property::Type::Enum: d[0] = value.GetEnum(); break;
        case Orvo::Property::Type::Logical: d[0] = value.GetLogical(); break;
        case Orvo::Property::Type::Integer: d[0] = value.GetInteger(); break;
        case Orvo::Property::Type::String: return value.GetString();
        case Orvo::Property::Type::Subobject: {
            const auto& subobject = static_cast<const Orvo::Property::Subobject&>(value);
            return subobject.GetClassName() + std::string(" ") +
                   std::to_string(subobject.m_object ? OM_ask_object_tag(subobject.m_object) : NULL_TAG);
        }
        default: break;
        }
        // Adding 0 makes -0 read as 0.
        return std::to_string(d[0] + 0.0) + " " + std::to_string(d[1] + 0.0) + " " + std::to_string(d[2] + 0.0);
    }
    tag_t Arc() {
        const double data[6] = {0.0, M_PI / 2, 0, 0, 0, 2};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &arc);
        return arc;
    }
};

// Names in any case and in snake_case find the property; a read-only write
// answers 0 and changes nothing; a write goes into the journal, a read does not.
TEST_F(PropertyOwners, ReadAndWrittenByName) {
    const tag_t arc = Arc();
    Owner& owner = OwnerOf("Arc");
    for (const char* name : {"StartAngle", "start_angle", "sTaRtAnGlE", "START_ANGLE"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<Value> value(owner.GetProperty(Of(arc), name));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetDouble(), 0.0);
    }
    const Orvo::Property::Double radius(5.0), angle(1.0);
    std::string journal = testsupport::Journaled([&] {
        std::unique_ptr<Value> read(owner.GetProperty(Of(arc), "Radius"));
        EXPECT_EQ(owner.SetProperty(Of(arc), "EndAngle", &angle), 0);
    });
    EXPECT_EQ(journal.find("Radius"), std::string::npos) << journal;
    EXPECT_NEAR(static_cast<const Orvo::ARC*>(Of(arc))->ask_radius(), 2.0, 0.0);
    double end = 0;
    static_cast<const Orvo::ARC*>(Of(arc))->ask_start_and_end_angle(nullptr, &end);
    EXPECT_NEAR(end, M_PI / 2, 1e-15);
    journal = testsupport::Journaled([&] { EXPECT_EQ(owner.SetProperty(Of(arc), "radius", &radius), 0); });
    EXPECT_NE(journal.find("Radius"), std::string::npos) << journal;
    EXPECT_EQ(static_cast<const Orvo::ARC*>(Of(arc))->ask_radius(), 5.0);

    // A point's reference flag is read through its class: bit 1 of its attribute record.
    const double at[3] = {1, 2, 3};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    const int code = RM__record_type_codes[ES_APATTR_RECORD_ENTRY];
    rm207(point, code, 1);
    rm432(point, code, 1, 1 << ES_APATTR_REFERENCE_BIT);
    std::unique_ptr<Value> reference(OwnerOf("Point").GetProperty(Of(point), "is_reference"));
    EXPECT_TRUE(reference->GetLogical());

    // A refused write is raised with the implementation's code.
    const tag_t expression = EXP_create_exp_tag(part, "p = 2");
    tag_t driven = NULL_TAG;
    ASSERT_EQ(XJA_SCALAR_COLLECTION_create_scalar_expression(part, expression, JA_SCALAR_dimensionality_type_None,
                                                             kWithin, &driven),
              0);
    const Orvo::Property::Double three(3.0);
    EXPECT_EQ(testsupport::CodeOf([&] { OwnerOf("Scalar").SetProperty(Of(driven), "Value", &three); }),
              JA_ERR_SMART_OBJECT);
    // The measurement name is copied into a text value; the text the getter made
    // is given back.
    Orvo::OM::TagToPointer<Orvo::SCALAR>(driven)->SetString("depth");
    {
        testsupport::HostMemoryBalance balance;
        std::unique_ptr<Value> name(OwnerOf("Scalar").GetProperty(Of(driven), "measurement_name"));
        EXPECT_STREQ(name->GetString(), "depth");
    }
}

// Names a class does not declare go up the tree: the line's own properties, then
// the curve's, then the smart object's, then the host's (which know none here).
TEST_F(PropertyOwners, UnknownNamesGoUpTheClassTree) {
    const double ends[6] = {0, 0, 0, 3, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    List list;
    OwnerOf("Line").GetProperties(Of(line), &list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"StartPoint", "EndPoint", "IsReference", "Update", "Visibility"}));
    std::unique_ptr<Value> update(OwnerOf("InfiniteLine").GetProperty(Of(line), "Update"));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->GetType(), Orvo::Property::Type::Enum);

    // "Radius" is no property of an ellipse or of anything above it.
    EXPECT_EQ(std::unique_ptr<Value>(OwnerOf("Ellipse").GetProperty(Of(line), "Radius")), nullptr);
    // A matrix property has no form: an integer at its default.
    const Orvo::Math::Point3 origin{0, 0, 0};
    const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    tag_t xform = NULL_TAG;
    ASSERT_EQ(X0JA_XFORM_COLLECTION_create_xform(part, &origin, &x, &y, kWithin, 2.0, &xform), 0);
    std::unique_ptr<Value> orientation(OwnerOf("Xform").GetProperty(Of(xform), "Orientation"));
    EXPECT_EQ(orientation->GetType(), Orvo::Property::Type::Integer);
    EXPECT_EQ(orientation->GetInteger(), 0);
}

// Each class lists its own properties in order, and the settable ones are set
// from a list; the read-only ones keep their values.
TEST_F(PropertyOwners, EveryClassListsAndSetsItsProperties) {
    const Orvo::Math::Point3 at{1, 2, 3};
    const Orvo::Math::Vector3 along{0, 0, 1};
    tag_t scalar = NULL_TAG, offset = NULL_TAG, direction = NULL_TAG, axis = NULL_TAG, xform = NULL_TAG;
    X0JA_SCALAR_COLLECTION_create_scalar(part, 1.5, JA_SCALAR_dimensionality_type_Length, kWithin, &scalar);
    X0JA_OFFSET_COLLECTION_create_offset(part, &at, &along, kWithin, &offset);
    X0JA_DIRECTION_COLLECTION_create_direction(part, &at, &along, kWithin, &direction);
    // An axis on a point and a direction: a plain axis has no parents to list.
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at.data(), &point);
    X0JA_AXIS_COLLECTION_create_axis(part, point, direction, kWithin, &axis);
    const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    X0JA_XFORM_COLLECTION_create_xform(part, &at, &x, &y, kWithin, 1.0, &xform);
    struct Row {
        const char* cls;
        tag_t object;
        std::vector<std::string> own;
    };
    const Row rows[] = {
        {"Scalar", scalar, {"Value", "Dimensionality", "MeasurementName"}},
        {"Offset", offset, {"Vector"}},
        {"Direction", direction, {"Sense", "Vector", "Origin"}},
        {"Axis", axis, {"Type", "Point", "Direction", "Origin", "DirectionVector"}},
        {"Xform", xform, {"Origin", "Orientation", "Scale"}},
        {"Arc", Arc(), {"Radius", "StartAngle", "EndAngle", "CenterPoint", "RotationAngle", "Matrix", "IsReference"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cls);
        List list;
        OwnerOf(row.cls).GetProperties(Of(row.object), &list);
        std::vector<std::string> names = Names(list);
        names.resize(row.own.size());
        EXPECT_EQ(names, row.own);
    }

    // Set from a list: only the names it has; a list without them changes nothing.
    List values;
    const double moved[3] = {7, 8, 9};
    auto* newOrigin = new Orvo::Property::Point;
    newOrigin->SetValue(moved);
    values.SetValue("Origin", newOrigin);
    values.SetValue("Scale", new Orvo::Property::Double(4.0));
    OwnerOf("Xform").SetProperties(Of(xform), &values);
    std::unique_ptr<Value> scale(OwnerOf("Xform").GetProperty(Of(xform), "scale"));
    EXPECT_EQ(scale->GetDouble(), 4.0);
    List empty;
    OwnerOf("Axis").SetProperties(Of(axis), &empty);
    OwnerOf("Direction").SetProperties(Of(direction), &values);  // its origin is set, nothing else
    std::unique_ptr<Value> origin(OwnerOf("Direction").GetProperty(Of(direction), "Origin"));
    double read[3];
    origin->GetPoint(read);
    EXPECT_EQ(read[2], 9.0);
}

// Every settable property of the classes is set by name and read back by name;
// each write is journaled under its class.
TEST_F(PropertyOwners, EverySettablePropertySetAndReadBackByName) {
    const Orvo::Math::Point3 at{1, 2, 3}, far{5, 0, 0};
    const Orvo::Math::Vector3 z{0, 0, 1}, x{1, 0, 0}, y{0, 1, 0};
    tag_t scalar = NULL_TAG, offset = NULL_TAG, direction = NULL_TAG, other = NULL_TAG, axis = NULL_TAG,
          xform = NULL_TAG, line = NULL_TAG, point = NULL_TAG, parabola = NULL_TAG;
    X0JA_SCALAR_COLLECTION_create_scalar(part, 1.5, JA_SCALAR_dimensionality_type_Length, kWithin, &scalar);
    X0JA_OFFSET_COLLECTION_create_offset(part, &at, &z, kWithin, &offset);
    X0JA_DIRECTION_COLLECTION_create_direction(part, &at, &z, kWithin, &direction);
    X0JA_DIRECTION_COLLECTION_create_direction(part, &far, &x, kWithin, &other);
    X0JA_POINT_COLLECTION_create_point(part, &at, &point);
    X0JA_AXIS_COLLECTION_create_axis(part, point, direction, kWithin, &axis);
    X0JA_XFORM_COLLECTION_create_xform(part, &at, &x, &y, kWithin, 1.0, &xform);
    X0JA_CURVES_create_line(part, &at, &far, &line);
    X11JA_CURVES_create_parabola(part, &at, &x, &y, 1.0, -1, 1, &parabola);
    tag_t newPoint = NULL_TAG;
    const Orvo::Math::Point3 elsewhere{0, 9, 0};
    X0JA_POINT_COLLECTION_create_point(part, &elsewhere, &newPoint);

    const double p[3] = {7, 8, 9}, v[3] = {0, 1, 0};
    const auto pointValue = [&] {
        auto* value = new Orvo::Property::Point;
        value->SetValue(p);
        return value;
    };
    const auto vectorValue = [&] {
        auto* value = new Orvo::Property::Vector;
        value->SetValue(v);
        return value;
    };
    struct Row {
        const char* cls;
        tag_t object;
        const char* name;
        std::function<Value*()> make;
    };
    const Row rows[] = {
        {"Scalar", scalar, "Value", [] { return new Orvo::Property::Double(4.0); }},
        {"Offset", offset, "Vector", vectorValue},
        {"Direction", direction, "Vector", vectorValue},
        {"Direction", other, "Origin", pointValue},
        {"Axis", axis, "Point", [&] { return new Orvo::Property::Tag(newPoint); }},
        {"Axis", axis, "Direction", [&] { return new Orvo::Property::Tag(other); }},
        {"Xform", xform, "Origin", pointValue},
        {"Xform", xform, "Scale", [] { return new Orvo::Property::Double(3.0); }},
        {"Line", line, "start_point", pointValue},
        {"Line", line, "EndPoint",
         [] {
             auto* value = new Orvo::Property::Point;
             const double e[3] = {9, 9, 9};
             value->SetValue(e);
             return value;
         }},
        {"Parabola", parabola, "FocalLength", [] { return new Orvo::Property::Double(2.5); }},
        {"Point", newPoint, "Coordinates", pointValue},
        {"Arc", Arc(), "Radius", [] { return new Orvo::Property::Double(6.0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.cls) + " " + row.name);
        std::unique_ptr<Value> value(row.make());
        const std::string journal = testsupport::Journaled(
            [&] { EXPECT_EQ(OwnerOf(row.cls).SetProperty(Of(row.object), row.name, value.get()), 0); });
        EXPECT_NE(journal.find(row.cls), std::string::npos) << journal;
        std::unique_ptr<Value> read(OwnerOf(row.cls).GetProperty(Of(row.object), row.name));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Text(*read), Text(*value));
    }
    // The visibility of any smart object, by its enum value.
    const Orvo::Property::Value* visibility = nullptr;
    List list;
    OwnerOf("SmartObject").GetProperties(Of(offset), &list);
    visibility = list.GetProperty("Visibility");
    ASSERT_NE(visibility, nullptr);
    auto* invisible = new Orvo::Property::Enum(*static_cast<const Orvo::Property::Enum*>(visibility));
    invisible->SetValue(JA_SMART_OBJECT_visibility_option_Invisible);
    List values;
    values.SetValue("Visibility", invisible);
    OwnerOf("Offset").SetProperties(Of(offset), &values);
    std::unique_ptr<Value> read(OwnerOf("Offset").GetProperty(Of(offset), "visibility"));
    EXPECT_EQ(read->GetEnum(), JA_SMART_OBJECT_visibility_option_Invisible);
}

// The classes the tests above do not reach: each lists the properties its owner
// and the owners above it declare, of their declared kinds; every listed name
// reads back by its snake_case form with the listed value and nothing journaled,
// and writing the list back journals the settable ones under the class that
// declares them and changes no value.
TEST_F(PropertyOwners, EveryListedPropertyReadsByNameAndWritesBack) {
    const Orvo::Math::Point3 at{1, 2, 3};
    const Orvo::Math::Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    tag_t ellipse = NULL_TAG, hyperbola = NULL_TAG, parabola = NULL_TAG, plane = NULL_TAG, point = NULL_TAG,
          matrix = NULL_TAG;
    ASSERT_EQ(X9JA_CURVES_create_ellipse(part, &at, &x, &y, 3, 2, 0, M_PI, &ellipse), 0);
    ASSERT_EQ(X13JA_CURVES_create_hyperbola(part, &at, &x, &y, 2, 1, -1, 3, &hyperbola), 0);
    ASSERT_EQ(X11JA_CURVES_create_parabola(part, &at, &x, &y, 1.0, -1, 1, &parabola), 0);
    ASSERT_EQ(X0JA_PLANE_COLLECTION_create_plane(part, &at, &z, kWithin, &plane), 0);
    ASSERT_EQ(X0JA_POINT_COLLECTION_create_point(part, &at, &point), 0);
    const MTX3_s identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    ASSERT_EQ(XJA_MATRIX_create(part, &identity, &matrix), 0);
    const tag_t daxis = DAXIS_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, {0, 0, 10});
    const tag_t dplane = DPLANE_create_doubles(part, SO_update_within_modeling, at, identity);
    const double ends[6] = {0, 0, 0, 3, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);

    struct Row {
        const char* cls;
        tag_t object;
        std::vector<const char*> journaledAs;  // classes whose settable properties the write-back journals
    };
    const Row rows[] = {
        {"Ellipse", ellipse, {"SmartObject"}},
        {"Hyperbola", hyperbola, {"SmartObject"}},
        {"Parabola", parabola, {"Parabola", "SmartObject"}},
        {"Conic", Arc(), {"SmartObject"}},
        {"Plane", plane, {"Plane", "SmartObject"}},
        {"Point", point, {"Point", "SmartObject"}},
        {"QVMatrix", matrix, {}},
        {"DatumAxis", daxis, {}},
        {"DatumPlane", dplane, {}},
        {"Curve", line, {"SmartObject"}},
    };
    const std::string nothing = testsupport::Journaled([] {});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cls);
        Owner& owner = OwnerOf(row.cls);
        List list;
        owner.GetProperties(Of(row.object), &list);
        const std::vector<std::pair<std::string, Kind>> listed = Listed(row.cls);
        ASSERT_EQ(Entries(list), listed);

        const std::string reads = testsupport::Journaled([&] {
            for (int i = 0; i < list.Count(); ++i) {
                std::string snake;
                for (const char c : std::string(list.Name(i))) {
                    if (std::isupper(static_cast<unsigned char>(c)) && !snake.empty()) snake += '_';
                    snake += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                std::unique_ptr<Value> value(owner.GetProperty(Of(row.object), snake.c_str()));
                ASSERT_NE(value, nullptr) << snake;
                EXPECT_EQ(value->GetType(), listed[static_cast<std::size_t>(i)].second) << snake;
                EXPECT_EQ(Text(*value), Text(*list.GetProperty(list.Name(i)))) << snake;
            }
        });
        EXPECT_EQ(reads, nothing);

        // A datum plane no feature made refuses the reverse-section write, so its
        // list is not written back (its write is tested with its feature).
        if (std::string(row.cls) == "DatumPlane") continue;
        const std::string writes = testsupport::Journaled([&] { owner.SetProperties(Of(row.object), &list); });
        for (const char* cls : row.journaledAs) EXPECT_NE(writes.find(cls), std::string::npos) << writes;
        if (row.journaledAs.empty()) {
            EXPECT_EQ(writes, nothing);
        }
        List after;
        owner.GetProperties(Of(row.object), &after);
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(Text(*after.GetProperty(list.Name(i))), Text(*list.GetProperty(list.Name(i)))) << list.Name(i);
    }
}

// Every owner, asked with no object, lists what it and the owners above it
// declare, of the declared kinds, with zero values. A plane's expressions are
// sub-objects of class "Expression" holding the expression object (none: null),
// and the plane's owner leaves their writes to the owners above it, which know
// no such property.
TEST_F(PropertyOwners, EveryOwnerListsItsDeclaredKindsAndPlaneExpressionsAreSubobjects) {
    for (const Declared& declared : kDeclared) {
        SCOPED_TRACE(declared.cls);
        Owner& owner = OwnerOf(declared.cls);
        EXPECT_NE(&owner, &OwnerOf("DisplayableObject"));  // registered, not the host's
        List list;
        owner.GetProperties(nullptr, &list);
        EXPECT_EQ(Entries(list), Listed(declared.cls));
        // Zero values: 0, false, the origin, the null vector, no text, no object.
        for (int i = 0; i < list.Count(); ++i) {
            const Value& value = *list.GetProperty(list.Name(i));
            const std::string zero = value.GetType() == Kind::String      ? ""
                                     : value.GetType() == Kind::Subobject ? "Expression 0"
                                                                          : "0.000000 0.000000 0.000000";
            EXPECT_EQ(Text(value), zero) << list.Name(i);
        }
    }
    List none;
    OwnerOf("Plane").GetProperties(nullptr, &none);
    const Value* zero = none.GetProperty("Expression");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(Text(*zero), "Expression 0");

    const Orvo::Math::Point3 o{0, 0, 0};
    const Orvo::Math::Vector3 z{0, 0, 1};
    tag_t base = NULL_TAG, plane = NULL_TAG;
    ASSERT_EQ(X0JA_PLANE_COLLECTION_create_plane(part, &o, &z, kWithin, &base), 0);
    ASSERT_EQ(X2JA_PLANE_COLLECTION_create_plane(part, JA_PLANE_method_type_Distance, JA_PLANE_alternate_type_One, &o,
                                                 &z, "5", false, false, 1, &base, &plane),
              0);
    // A distance by an expression.
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    data.constraints[0].kind = CONSTR_KIND_DISTANCE;
    data.constraints[0].value = 5;
    data.constraints[0].exp = EXP_create_system_exp_tag(part, "5");
    PLANE__set_data(plane, &data);
    tag_t expression = NULL_TAG;
    ASSERT_EQ(XJA_PLANE_get_expression(plane, &expression), 0);
    ASSERT_NE(expression, NULL_TAG);
    // Above checking level 0 the tag read is verified to be an expression (or
    // none) first; the values are the same.
    for (const int level : {0, 1}) {
        testsupport::CheckingLevel checking(level);
        for (const char* name : {"Expression", "expression"}) {
            std::unique_ptr<Value> value(OwnerOf("Plane").GetProperty(Of(plane), name));
            ASSERT_NE(value, nullptr);
            ASSERT_EQ(value->GetType(), Kind::Subobject);
            EXPECT_EQ(value->GetSubobject(), Of(expression)) << name << " at level " << level;
            EXPECT_STREQ(static_cast<const Orvo::Property::Subobject&>(*value).GetClassName(), "Expression");
        }
        std::unique_ptr<Value> offset(OwnerOf("Plane").GetProperty(Of(plane), "offset_expression"));
        ASSERT_EQ(offset->GetType(), Kind::Subobject);
        EXPECT_EQ(offset->GetSubobject(), nullptr);  // a distance plane has no offset
    }

    std::unique_ptr<Value> read(OwnerOf("Plane").GetProperty(Of(plane), "Expression"));
    const std::string journal = testsupport::Journaled([&] {
        EXPECT_EQ(OwnerOf("Plane").SetProperty(Of(plane), "Expression", read.get()), PROPERTY_ERR_UNKNOWN);
        EXPECT_EQ(OwnerOf("Plane").SetProperty(Of(plane), "OffsetExpression", read.get()), PROPERTY_ERR_UNKNOWN);
    });
    EXPECT_EQ(journal.find("Expression"), std::string::npos) << journal;
    tag_t after = NULL_TAG;
    ASSERT_EQ(XJA_PLANE_get_expression(plane, &after), 0);
    EXPECT_EQ(after, expression);
}

// The automatic tests' print functions of the classes print their properties,
// structs field by field, then their superclass's.
TEST_F(PropertyOwners, PrintFunctionsPrintEachClass) {
    Orvo::SCRIPTOR::FileInitializer::InitializeAll();  // the print functions register as their files start
    const Orvo::Math::Point3 at{1, 2, 3};
    const Orvo::Math::Vector3 along{0, 0, 1}, x{1, 0, 0}, y{0, 1, 0};
    tag_t offset = NULL_TAG, xform = NULL_TAG, axis = NULL_TAG, line = NULL_TAG;
    const double ends[6] = {1, 2, 3, 4, 6, 3};
    ES_create_line_in_part(part, ends, &line);
    X0JA_OFFSET_COLLECTION_create_offset(part, &at, &along, kWithin, &offset);
    X0JA_XFORM_COLLECTION_create_xform(part, &at, &x, &y, kWithin, 2.0, &xform);
    X1JA_AXIS_COLLECTION_create_axis(part, &at, &along, kWithin, &axis);
    struct Row {
        tag_t object;
        const char* cls;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {offset, "Offset", {"GetVector: Vector3d {", "Z = 1"}},
        {xform, "Xform", {"GetOrientation: Matrix3x3 {", "Zz = 1", "scale = 2"}},
        {Arc(), "Conic", {"rotation_angle = 0", "GetCenterPoint: Point3d {"}},
        {axis, "Axis", {"type = ", "GetPoint: error 3520027"}},
        {line, "Line", {"GetStartPoint: Point3d {", "GetEndPoint: Point3d {", "Y = 6"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cls);
        Orvo::SCRIPTOR::Autotest::TakeOutput();
        Orvo::SCRIPTOR::Autotest::PrintObject(row.object, row.cls, "it");
        const std::string text = Orvo::SCRIPTOR::Autotest::TakeOutput();
        for (const std::string& e : row.expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
    }
}

// An arc prints its own properties in declared order under their print names,
// then its definition when sub-objects are asked for, then itself as a conic;
// a label frames it all, and the custom print function of "Arc" is called last.
TEST_F(PropertyOwners, AnArcPrintsItsOwnPropertiesThenAsAConic) {
    Orvo::SCRIPTOR::FileInitializer::InitializeAll();
    const tag_t arc = Arc();
    testsupport::MakeSmart(arc);
    static int customCalls = 0;
    static std::string customLabel;
    SCRIPTOR_test_register_custom_print_fn("Arc", [](void*, const char* label) {
        ++customCalls;
        customLabel = label ? label : "(none)";
    });
    const auto print = [&](const char* label) {
        Orvo::SCRIPTOR::Autotest::TakeOutput();
        Orvo::SCRIPTOR::Autotest::PrintObject(arc, "Arc", label);
        return Orvo::SCRIPTOR::Autotest::TakeOutput();
    };
    const std::string own = "  radius = 2\n  start_angle = 0\n  end_angle = 1.5707963267948966\n";
    const std::string head = "it " + std::to_string(arc) + " {\n" + own;
    std::string text = print("it");
    EXPECT_EQ(text.rfind(head + "  GetCenterPoint: Point3d {", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 3), "\n}\n") << text;
    EXPECT_EQ(customCalls, 1);
    EXPECT_EQ(customLabel, "it");
    Orvo::SCRIPTOR::Autotest::SetSubobjectNesting(1);
    text = print("it");
    Orvo::SCRIPTOR::Autotest::SetSubobjectNesting(0);
    EXPECT_EQ(text.rfind(head + "  subobject ", 0), 0u) << text;
    // Unlabelled, nothing frames the lines.
    text = print(nullptr);
    EXPECT_EQ(text.find(std::to_string(arc) + " {"), std::string::npos) << text;
    EXPECT_NE(text.find("radius = 2\n"), std::string::npos) << text;
    EXPECT_NE(text.substr(text.size() - 2), "}\n") << text;
    EXPECT_EQ(customCalls, 3);
    SCRIPTOR_test_register_custom_print_fn("Arc", static_cast<SCRIPTOR_custom_print_fn_t>(nullptr));
}

// No object: GetProperty raises 68, GetProperties gives zero values, a write
// raises 68 instead of reading through nothing, SetProperties does nothing.
TEST_F(PropertyOwners, NoObjectAndDestroyedOwners) {
    EXPECT_EQ(testsupport::CodeOf([] { OwnerOf("Scalar").GetProperty(nullptr, "Value"); }), 68);
    List list;
    OwnerOf("Scalar").GetProperties(nullptr, &list);
    ASSERT_NE(list.GetProperty("Value"), nullptr);
    EXPECT_EQ(list.GetProperty("Value")->GetDouble(), 0.0);
    EXPECT_STREQ(list.GetProperty("MeasurementName")->GetString(), "");
    const Orvo::Property::Double value(1.0);
    EXPECT_EQ(testsupport::CodeOf([&] { OwnerOf("Scalar").SetProperty(nullptr, "Value", &value); }), 68);
    // So is a present object given no value; it keeps its own.
    const tag_t scalar = SCALAR_create_double(part, SO_update_within_modeling, 2.0, 0);
    EXPECT_EQ(testsupport::CodeOf([&] { OwnerOf("Scalar").SetProperty(Of(scalar), "Value", nullptr); }), 68);
    EXPECT_EQ(SCALAR_ask_double(scalar), 2.0);
    EXPECT_EQ(OwnerOf("Scalar").SetProperty(nullptr, "Dimensionality", &value), 0);  // read-only: nothing
    OwnerOf("Scalar").SetProperties(nullptr, &list);

    // An owner that is destroyed leaves the mapper.
    Owner* before = &OwnerOf("TestTemporaryClass");
    {
        Orvo::SCRIPTOR::TaggedObjectPropertyOwner temporary("TestTemporaryClass", "SmartObject");
        EXPECT_EQ(&OwnerOf("TestTemporaryClass"), &temporary);
        EXPECT_EQ(PropertyMapper::GetSuperclassOwner(&temporary), &OwnerOf("SmartObject"));
    }
    EXPECT_EQ(&OwnerOf("TestTemporaryClass"), before);
}

}  // namespace
