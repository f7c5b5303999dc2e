// The property owners of the automation classes: each knows the properties its
// class declares, reads them through the class's unjournalled interface object
// (nothing is journaled) and writes them through the journalled one (every write
// by name is journaled as a script's call would be); any other name goes to the
// owner of the superclass, up to the host's owners. Each owner is one table of
// rows, registered with the property mapper for the library's lifetime. The
// older build's library has no property owners.
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "automation/ja_arc_interface.h"
#include "automation/ja_axis_interface.h"
#include "automation/ja_conic_interface.h"
#include "automation/ja_datum_axis_interface.h"
#include "automation/ja_datum_plane_interface.h"
#include "automation/ja_direction_interface.h"
#include "automation/ja_ellipse_interface.h"
#include "automation/ja_hyperbola_interface.h"
#include "automation/ja_iplane_interface.h"
#include "automation/ja_line_interface.h"
#include "automation/ja_offset_interface.h"
#include "automation/ja_parabola_interface.h"
#include "automation/ja_point_interface.h"
#include "automation/ja_protocol.h"
#include "automation/ja_scalar_interface.h"
#include "automation/ja_smart_object_interface.h"
#include "automation/ja_xform_interface.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/property.h"
#include "core/es_apattr.h"
#include "docu/exp.h"
#include "scriptor/interfaces.h"
#include "scriptor/property_mapper.h"

#ifndef FIGUR_OLDER_BUILD

namespace {

using Orvo::OM::Object;
using Orvo::Property::List;
using Orvo::Property::Value;
using Orvo::SCRIPTOR::ClassInitializer;

// Answers reads and writes of automation properties by name, for single names and for whole lists.
// A read finds the row of a name, calls the getter through the interface looked up at that moment
// and wraps the result in a newly allocated property value. A write takes the same route to a
// setter, and a non-zero code on either route is raised as an error. The row builders bind a class
// name and member functions into closures, and the static owners below are tables of such rows.
// The tables stay as they were built, so no state passes from one call to the next.
constexpr const char* kSource = "ja_property_owners";
// What GetProperty (and a write) of no object raises.
constexpr int kNullObject = 68;

// A non-zero code of an interface call becomes an error "prop err".
void Check(int code, int line) {
    // The line passed in is that of the failing interface call, so the error points to the row
    // builder or owner method and not to this helper. Callers go straight on to use the value they
    // read, so they count on the raise not returning.
    if (code != 0) ERROR_raise(kSource, line, code, "prop err");
}

template <class I>
I& Unjournalled(const char* className) {
    return *static_cast<I*>(ClassInitializer::GetUnjournalledInterface(className));
}

// The same pairing of class name and type applies as for Unjournalled. Only the write closures use
// this one; a getter called through it would leave a record in the journal for each property that
// is merely looked at.
template <class I>
I& Journalled(const char* className) {
    return *static_cast<I*>(ClassInitializer::GetJournalledInterface(className));
}

// One property: its CamelCase name, how its value is read (for a present object;
// null for an absent one, which gives the zero value) and, unless it is
// read-only, how a value is written. A property whose writes `passUp` goes to the
// superclass owner for writing, as a name the class does not declare would.
struct Row {
    // Must be spelled in CamelCase, because the capitals decide where the snake form gets its
    // underscores. Lists are filled and searched under this spelling.
    std::string name;
    // Allocates a new value at each call and hands it on, to the list or to the caller; the row
    // keeps no pointer to it.
    std::function<Value*(const tag_t* object)> read;
    // Answers the interface's result code unchecked; SetProperty turns a non-zero one into an
    // error. An empty function marks the property read-only.
    std::function<int(tag_t object, const Value& value)> write;
    // Concerns single writes only: reads are still answered by this row, and SetProperties skips
    // it when it has no writer.
    bool passUp = false;
};

// "StartAngle" -> "start_angle", "MinimumDY" -> "minimum_d_y".
std::string SnakeOf(const std::string& camel) {
    // Every capital after the first character gets an underscore of its own, so a run of capitals
    // is split. "MinimumDY" is therefore found as "minimum_d_y" or "minimumdy", but not as
    // "minimum_dy".
    std::string out;
    for (std::size_t i = 0; i < camel.size(); ++i) {
        // The conversion to unsigned char is required: isupper and tolower are undefined for
        // negative values, which a plain char may hold.
        const unsigned char c = static_cast<unsigned char>(camel[i]);
        if (i > 0 && std::isupper(c)) out += '_';
        out += static_cast<char>(std::tolower(c));
    }
    return out;
}

// Accepts the CamelCase name or its snake form, both without regard to case: "StartAngle",
// "startangle" and "START_ANGLE" all find the same row. A snake form without an underscore, such
// as "radius", is just the lower-case name, which the first comparison has already covered, so it
// is not tried again.
bool Matches(const std::string& camel, const char* name) {
    if (STR_compare_i(name, camel.c_str()) == 0) return true;
    const std::string snake = SnakeOf(camel);
    return snake.find('_') != std::string::npos && STR_compare_i(name, snake.c_str()) == 0;
}

// Implements the four property operations over a table of rows. An owner knows only its own
// class's names; inheritance comes from passing the call on to the superclass owner, so a property
// listed for "Conic" serves arcs, ellipses, parabolas and hyperbolas without being repeated.
class TablePropertyOwner : public Orvo::SCRIPTOR::TaggedObjectPropertyOwner {
public:
    TablePropertyOwner(const char* className, const char* superclassName, std::vector<Row> rows)
        : TaggedObjectPropertyOwner(className, superclassName), m_rows(std::move(rows)) {}

    // Every property of the class in table order, then the superclass's. No
    // object gives zero values.
    void GetProperties(Object* object, List* list) override {
        // The tag is asked for only when there is an object. The readers are told of a missing one
        // by a null pointer, not by a null tag.
        const tag_t tag = object ? OM_ask_object_tag(object) : NULL_TAG;
        // A read that raises ends the walk here: the rows before it are already in the list and
        // the superclass is not reached.
        for (const Row& row : m_rows) list->SetValue(row.name.c_str(), row.read(object ? &tag : nullptr));
        Super()->GetProperties(object, list);
    }

    // Every settable property found in the list, then the superclass's. A name
    // the list lacks is skipped, and no object changes nothing.
    void SetProperties(Object* object, List* list) override {
        // Writes follow the table's order, not the list's, so the order of rows matters where one
        // setter influences another. Each write goes through SetProperty; one that fails raises,
        // which leaves the earlier ones in place and the later ones undone.
        if (!object) return;
        for (const Row& row : m_rows)
            if (row.write)
                if (const Value* value = list->GetProperty(row.name.c_str()))
                    SetProperty(object, row.name.c_str(), value);
        // The superclass gets the whole list, including the names already written here, and picks
        // out its own.
        Super()->SetProperties(object, list);
    }

    Value* GetProperty(Object* object, const char* name) override {
        // Tested before the name is looked up, so a missing object raises even for a name this
        // class does not have. GetProperties differs: it gives zero values instead.
        if (!object) ERROR_raise(kSource, __LINE__, kNullObject, "null ptr");
        if (const Row* row = Find(name)) {
            const tag_t tag = OM_ask_object_tag(object);
            return row->read(&tag);
        }
        return Super()->GetProperty(object, name);
    }

    // A read-only property answers 0 and changes nothing. A write needs an
    // object and a value.
    int SetProperty(Object* object, const char* name, const Value* value) override {
        // The order of the tests fixes the outcome. A name from further up is passed on even
        // without an object, a read-only one answers 0 even without an object, and only a settable
        // one demands both object and value. Writing "StartAngle" of an arc with no object answers
        // 0, while writing "Radius" raises 68.
        const Row* row = Find(name);
        // The passUp test has to come before the writer test: a passed-up row has no writer and
        // would otherwise be answered with 0 here.
        if (!row || row->passUp) return Super()->SetProperty(object, name, value);
        if (!row->write) return 0;
        if (!object || !value) ERROR_raise(kSource, __LINE__, kNullObject, "null ptr");
        // A failed write never comes back as a code: it is raised, so for the rows of this table
        // the only answer is 0.
        Check(row->write(OM_ask_object_tag(object), *value), __LINE__);
        return 0;
    }

private:
    // The first match in table order wins. The pointer leads into m_rows and stays valid because
    // the table is not altered after construction; null means the name belongs further up.
    const Row* Find(const char* name) const {
        for (const Row& row : m_rows)
            if (Matches(row.name, name)) return &row;
        return nullptr;
    }
    // Asked from the mapper at each call instead of being stored, so an owner can be constructed
    // before the owner of its superclass. The result is used without a test, so each class given a
    // table here needs an owner above it.
    Orvo::Property::Owner* Super() const { return Orvo::SCRIPTOR::PropertyMapper::GetSuperclassOwner(this); }

    std::vector<Row> m_rows;
};

// ---- Rows by value type -------------------------------------------------------------

template <class I>
Row DoubleRow(const char* name, const char* cls, int (I::*get)(tag_t, double*),
              int (I::*set)(tag_t, double) = nullptr) {
    // The closures keep the class name as a bare pointer, so it must outlive the owner; the string
    // literals in the tables do. The name is that of the interface, which may differ from the
    // owner's class, as "IPlane" does for "Plane".
    Row row{name,
            [cls, get](const tag_t* t) -> Value* {
                double v = 0;
                if (t) Check((Unjournalled<I>(cls).*get)(*t, &v), __LINE__);
                return new Orvo::Property::Double(v);
            },
            nullptr};
    // Without a setter the write function stays empty, which is what makes the property read-only.
    // The other builders that take an optional setter work the same way.
    if (set) row.write = [cls, set](tag_t t, const Value& v) { return (Journalled<I>(cls).*set)(t, v.GetDouble()); };
    return row;
}

// The interface works with a Point3 and the property value with a bare array of coordinates, so
// both directions go through data(). An absent object gives the origin.
template <class I>
Row PointRow(const char* name, const char* cls, int (I::*get)(tag_t, Orvo::Math::Point3*),
             int (I::*set)(tag_t, const Orvo::Math::Point3*) = nullptr) {
    Row row{name,
            [cls, get](const tag_t* t) -> Value* {
                Orvo::Math::Point3 p{0, 0, 0};
                if (t) Check((Unjournalled<I>(cls).*get)(*t, &p), __LINE__);
                auto* value = new Orvo::Property::Point;
                value->SetValue(p.data());
                return value;
            },
            nullptr};
    if (set)
        row.write = [cls, set](tag_t t, const Value& v) {
            Orvo::Math::Point3 p;
            v.GetPoint(p.data());
            return (Journalled<I>(cls).*set)(t, &p);
        };
    return row;
}

// Built like PointRow but with a Vector value, so that a caller can tell a direction from a
// position by the value's type.
template <class I>
Row VectorRow(const char* name, const char* cls, int (I::*get)(tag_t, Orvo::Math::Vector3*),
              int (I::*set)(tag_t, const Orvo::Math::Vector3*) = nullptr) {
    Row row{name,
            [cls, get](const tag_t* t) -> Value* {
                Orvo::Math::Vector3 d{0, 0, 0};
                if (t) Check((Unjournalled<I>(cls).*get)(*t, &d), __LINE__);
                auto* value = new Orvo::Property::Vector;
                value->SetValue(d.data());
                return value;
            },
            nullptr};
    if (set)
        row.write = [cls, set](tag_t t, const Value& v) {
            Orvo::Math::Vector3 d;
            v.GetVector(d.data());
            return (Journalled<I>(cls).*set)(t, &d);
        };
    return row;
}

// The value carries the tag itself and not the object behind it; ExpressionRow is the one that
// resolves the tag. An absent object gives the null tag.
template <class I>
Row TagRow(const char* name, const char* cls, int (I::*get)(tag_t, tag_t*), int (I::*set)(tag_t, tag_t) = nullptr) {
    Row row{name,
            [cls, get](const tag_t* t) -> Value* {
                tag_t v = NULL_TAG;
                if (t) Check((Unjournalled<I>(cls).*get)(*t, &v), __LINE__);
                auto* value = new Orvo::Property::Tag;
                value->SetTag(v);
                return value;
            },
            nullptr};
    if (set) row.write = [cls, set](tag_t t, const Value& v) { return (Journalled<I>(cls).*set)(t, v.GetTag()); };
    return row;
}

// An absent object reads as false.
template <class I>
Row LogicalRow(const char* name, const char* cls, int (I::*get)(tag_t, bool*), int (I::*set)(tag_t, bool) = nullptr) {
    Row row{name,
            [cls, get](const tag_t* t) -> Value* {
                bool v = false;
                if (t) Check((Unjournalled<I>(cls).*get)(*t, &v), __LINE__);
                return new Orvo::Property::Logical(v);
            },
            nullptr};
    if (set) row.write = [cls, set](tag_t t, const Value& v) { return (Journalled<I>(cls).*set)(t, v.GetLogical()); };
    return row;
}

// An enum property: its names in value order (values 0, 1, 2 ..., or the values
// given, one per name), made once and owned by the row's reader, which lives as
// long as its owner (the library).
template <class I, class E>
Row EnumRow(const char* name, const char* cls, const char* names, int (I::*get)(tag_t, E*),
            int (I::*set)(tag_t, E) = nullptr, const int* values = nullptr) {
    // Shared ownership is needed because std::function requires closures it can copy, and every
    // copy must refer to the same names.
    std::shared_ptr<const Orvo::Property::Enum::StringVector> vector(Orvo::Property::Enum::CreateStringVector(names));
    // With no values given, names count from 0: in "Forward,Reverse" the second is 1. With values,
    // the position picks the number: "Project" is the fifth name of "FrenetSubtype" and the fifth
    // value is 7, so a getter answering 7 reads as "Project". Names and values must be kept in
    // step when either changes.
    std::shared_ptr<const Orvo::Property::Enum::EnumMap> map(Orvo::Property::Enum::CreateEnumMap(vector.get(), values));
    Row row{name,
            [cls, get, vector, map](const tag_t* t) -> Value* {
                E v{};
                if (t) Check((Unjournalled<I>(cls).*get)(*t, &v), __LINE__);
                // The value receives bare pointers to the names and the map, so it relies on the
                // row's reader still being there.
                return new Orvo::Property::Enum(vector.get(), map.get(), static_cast<int>(v));
            },
            nullptr};
    if (set)
        row.write = [cls, set](tag_t t, const Value& v) {
            return (Journalled<I>(cls).*set)(t, static_cast<E>(v.GetEnum()));
        };
    return row;
}

// A sub-object property of class "Expression": the object of the tag read (null
// for none), which is verified to be one when checking. Its writes go to the
// superclass owner.
template <class I>
Row ExpressionRow(const char* name, const char* cls, int (I::*get)(tag_t, tag_t*)) {
    // The missing writer and the set passUp flag work together: SetProperties skips the row, while
    // SetProperty sends the name to the superclass owner instead of answering 0.
    return {name,
            [cls, get](const tag_t* t) -> Value* {
                tag_t v = NULL_TAG;
                if (t) Check((Unjournalled<I>(cls).*get)(*t, &v), __LINE__);
                // Runs only at checking levels above 0 and before the tag is turned into a
                // pointer, since the class name set below declares the object to be an expression.
                if (MACH__checking_level > 0) OM_check_tag_class(__FILE__, __LINE__, v, EXP_expressionClassId);
                auto* value = new Orvo::Property::Subobject;
                value->SetSubobject(v != NULL_TAG ? TAG_ask_pointer_of_tag(v) : nullptr);
                value->SetClassName("Expression");
                return value;
            },
            nullptr, true};
}

// A property of type "Matrix3x3" has no property form: an integer at its
// default, the object not read; read-only.
Row MatrixRow(const char* name) {
    // Keeps the name present in the table, so it is listed and found. With no writer and passUp
    // unset, a write to it answers 0 and does not reach the superclass.
    return {name, [](const tag_t*) -> Value* { return new Orvo::Property::Integer; }, nullptr};
}

// ---- The owners ----------------------------------------------------------------------

using namespace Orvo::SCRIPTOR;

// The last table that a curve, point, scalar, offset, xform, direction, axis or plane passes
// through before the host's owners. "Visibility" is thus settable on all of them, while a write to
// "Update" answers 0.
TablePropertyOwner s_smartObject(
    "SmartObject", "DisplayableObject",
    {EnumRow("Update", "SmartObject", "DontUpdate,WithinModeling,AfterModeling,AfterParentBody",
             &SmartObject_Interface::GetUpdate),
     EnumRow("Visibility", "SmartObject", "Invisible,Visible,VisibleIfParentInvisible",
             &SmartObject_Interface::GetVisibility, &SmartObject_Interface::SetVisibility)});

// Whether the curve is a reference object: bit 1 of its attribute record (of an
// occurrence, its prototype's), as the host's curve interface answers it.
TablePropertyOwner s_curve("Curve", "SmartObject",
                           {{"IsReference",
                             [](const tag_t* t) -> Value* {
                                 // The null test must stand first, as it keeps the tag from being
                                 // dereferenced for an absent object. No Check is needed because
                                 // the bit is returned directly and not through a result code.
                                 const bool reference = t && ES_read_bit_state_of_APATTRecord(JA__prototype_of(*t),
                                                                                              ES_APATTR_REFERENCE_BIT);
                                 return new Orvo::Property::Logical(reference);
                             },
                             nullptr}});

// An empty table still gives the class an owner of its own; each name falls through to "Curve".
TablePropertyOwner s_spline("Spline", "Curve", {});

// All three are read-only and sit ahead of the superclasses for every kind of conic, so writing
// "CenterPoint" of an arc ends here with 0.
TablePropertyOwner s_conic("Conic", "Curve",
                           {PointRow("CenterPoint", "Conic", &Conic_Interface::GetCenterPoint),
                            DoubleRow("RotationAngle", "Conic", &Conic_Interface::GetRotationAngle),
                            TagRow("Matrix", "Conic", &Conic_Interface::GetMatrix)});

// Only the radius can be written by name. A list that also holds the angles changes the radius and
// leaves them alone, without an error.
TablePropertyOwner s_arc("Arc", "Conic",
                         {DoubleRow("Radius", "Arc", &Arc_Interface::GetRadius, &Arc_Interface::SetRadius),
                          DoubleRow("StartAngle", "Arc", &Arc_Interface::GetStartAngle),
                          DoubleRow("EndAngle", "Arc", &Arc_Interface::GetEndAngle)});

TablePropertyOwner s_ellipse("Ellipse", "Conic",
                             {DoubleRow("MajorRadius", "Ellipse", &Ellipse_Interface::GetMajorRadius),
                              DoubleRow("MinorRadius", "Ellipse", &Ellipse_Interface::GetMinorRadius),
                              DoubleRow("StartAngle", "Ellipse", &Ellipse_Interface::GetStartAngle),
                              DoubleRow("EndAngle", "Ellipse", &Ellipse_Interface::GetEndAngle)});

// The focal length is settable, the limits are not.
TablePropertyOwner s_parabola("Parabola", "Conic",
                              {DoubleRow("FocalLength", "Parabola", &Parabola_Interface::GetFocalLength,
                                         &Parabola_Interface::SetFocalLength),
                               DoubleRow("MinimumDY", "Parabola", &Parabola_Interface::GetMinimumDY),
                               DoubleRow("MaximumDY", "Parabola", &Parabola_Interface::GetMaximumDY)});

// Has no settable row at all, unlike the parabola: both sizes and both limits can only be read.
TablePropertyOwner s_hyperbola(
    "Hyperbola", "Conic",
    {DoubleRow("SemiTransverseLength", "Hyperbola", &Hyperbola_Interface::GetSemiTransverseLength),
     DoubleRow("SemiConjugateLength", "Hyperbola", &Hyperbola_Interface::GetSemiConjugateLength),
     DoubleRow("MinimumDY", "Hyperbola", &Hyperbola_Interface::GetMinimumDY),
     DoubleRow("MaximumDY", "Hyperbola", &Hyperbola_Interface::GetMaximumDY)});

// Applied from a list, the start is written before the end, so the first write meets the line with
// its old end point.
TablePropertyOwner s_line("Line", "Curve",
                          {PointRow("StartPoint", "Line", &Line_Interface::GetStartPoint,
                                    &Line_Interface::SetStartPoint),
                           PointRow("EndPoint", "Line", &Line_Interface::GetEndPoint, &Line_Interface::SetEndPoint)});

// Adds nothing of its own: its end points are read and written by the rows of "Line", through the
// "Line" interface.
TablePropertyOwner s_infiniteLine("InfiniteLine", "Line", {});

TablePropertyOwner s_point("Point", "SmartObject",
                           {PointRow("Coordinates", "Point", &Point_Interface::GetCoordinates,
                                     &Point_Interface::SetCoordinates),
                            {"IsReference",
                             [](const tag_t* t) -> Value* {
                                 // A point is not below "Curve" in the chain, so it needs its own
                                 // row for this name. It asks the point interface, which answers
                                 // by result code, hence the Check.
                                 bool reference = false;
                                 if (t)
                                     Check(Unjournalled<Point_Interface>("Point").GetIsReference(*t, &reference),
                                           __LINE__);
                                 return new Orvo::Property::Logical(reference);
                             },
                             nullptr}});

TablePropertyOwner s_qvMatrix("QVMatrix", "QVObject", {MatrixRow("Element")});

// The measurement name is a new text: copied into the value and freed.
TablePropertyOwner s_scalar("Scalar", "SmartObject",
                            {DoubleRow("Value", "Scalar", &Scalar_Interface::GetValue, &Scalar_Interface::SetValue),
                             EnumRow("Dimensionality", "Scalar", "None,Length,Area,Volume,Mass,Angle,Force",
                                     &Scalar_Interface::GetDimensionality),
                             {"MeasurementName",
                              [](const tag_t* t) -> Value* {
                                  // Stays null for an absent object, and String and SM_free are
                                  // then both given null. Otherwise the text must not be freed
                                  // before the String has been built from it.
                                  char* name = nullptr;
                                  if (t)
                                      Check(Unjournalled<Scalar_Interface>("Scalar").GetMeasurementName(*t, &name),
                                            __LINE__);
                                  auto* value = new Orvo::Property::String(name);
                                  SM_free(name);
                                  return value;
                              },
                              nullptr}});

TablePropertyOwner s_offset("Offset", "SmartObject",
                            {VectorRow("Vector", "Offset", &Offset_Interface::GetVector,
                                       &Offset_Interface::SetVector)});

TablePropertyOwner s_xform("Xform", "SmartObject",
                           {PointRow("Origin", "Xform", &Xform_Interface::GetOrigin, &Xform_Interface::SetOrigin),
                            MatrixRow("Orientation"),
                            DoubleRow("Scale", "Xform", &Xform_Interface::GetScale, &Xform_Interface::SetScale)});

// "Sense" reads 0 for "Forward" and 1 for "Reverse" and cannot be written. From a list, the vector
// is set before the origin.
TablePropertyOwner s_direction(
    "Direction", "SmartObject",
    {EnumRow("Sense", "Direction", "Forward,Reverse", &Direction_Interface::GetSense),
     VectorRow("Vector", "Direction", &Direction_Interface::GetVector, &Direction_Interface::SetVector),
     PointRow("Origin", "Direction", &Direction_Interface::GetOrigin, &Direction_Interface::SetOrigin)});

// The axis is offered twice: as the tags of its point and direction, and as plain coordinates. A
// list holding all four calls all four setters, the tags first and the coordinates last, so
// reordering these rows changes which form is written last.
TablePropertyOwner s_axis("Axis", "SmartObject",
                          {EnumRow("Type", "Axis", "NonAssociative,PointAndDirection,Other", &Axis_Interface::GetType),
                           TagRow("Point", "Axis", &Axis_Interface::GetPoint, &Axis_Interface::SetPoint),
                           TagRow("Direction", "Axis", &Axis_Interface::GetDirection, &Axis_Interface::SetDirection),
                           PointRow("Origin", "Axis", &Axis_Interface::GetOrigin, &Axis_Interface::SetOrigin),
                           VectorRow("DirectionVector", "Axis", &Axis_Interface::GetDirectionVector,
                                     &Axis_Interface::SetDirectionVector)});

// "Direction" is a vector here, whereas "Axis" uses the same name for a tag and calls its vector
// "DirectionVector". Nothing in this table can be written.
TablePropertyOwner s_datumAxis("DatumAxis", "DisplayableObject",
                               {PointRow("Origin", "DatumAxis", &DatumAxis_Interface::GetOrigin),
                                VectorRow("Direction", "DatumAxis", &DatumAxis_Interface::GetDirection),
                                TagRow("Feature", "DatumAxis", &DatumAxis_Interface::GetFeature)});

// The members of "PlaneTypes.FrenetSubtype", which skips 4 to 6 and 8.
constexpr int kFrenetSubtypeValues[] = {0, 1, 2, 3, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// Read and written through "IPlane"; "Expression" and "OffsetExpression" are
// read here and their writes go to the owner of "SmartObject" (which has no
// writer for them either).
TablePropertyOwner s_plane(
    "Plane", "SmartObject",
    {EnumRow("Method", "IPlane",
             "Undefined,Inferred,Coincident,CoincidentFaceAxis,CoincidentPerpLinear,Parallel,ParallelPoint,"
             "Perpendicular,PerpendicularPoint,PerpendicularLinear,Center,Tangent,TangentFace,TangentPoint,"
             "TangentLinear,TangentParPlane,TangentPerpPlane,TangentTwoFaces,TangentAnglePlane,Distance,Angle,"
             "Frenet,PointDir,Point,TwoPoints,ThreePoints,Line,TwoLines,CurvePoint,FixedX,FixedY,FixedZ,"
             "FixedXyCsys,Coefficients,InferredTop,TangentInfer,PointInfer,FaceAxisPoint,Fixed,FixedView,"
             "Constructed",
             &IPlane_Interface::GetMethod, &IPlane_Interface::SetMethod),
     PointRow("Origin", "IPlane", &IPlane_Interface::GetOrigin, &IPlane_Interface::SetOrigin),
     VectorRow("Normal", "IPlane", &IPlane_Interface::GetNormal, &IPlane_Interface::SetNormal), MatrixRow("Matrix"),
     ExpressionRow("Expression", "IPlane", &IPlane_Interface::GetExpression),
     LogicalRow("Flip", "IPlane", &IPlane_Interface::GetFlip, &IPlane_Interface::SetFlip),
     LogicalRow("Percent", "IPlane", &IPlane_Interface::GetPercent, &IPlane_Interface::SetPercent),
     EnumRow("FrenetSubtype", "IPlane",
             "NotSpecified,Tangent,Normal,Binormal,Project,ThruPoint,NormalToVector,ParallelToVector,ThruAxis,"
             "ThruPointNormalToVector,ThruPointParallelToVector,ThruPointThruAxis,ThruPointNormal,"
             "ThruPointBinormal,ThruPointProject",
             &IPlane_Interface::GetFrenetSubtype, &IPlane_Interface::SetFrenetSubtype, kFrenetSubtypeValues),
     ExpressionRow("OffsetExpression", "IPlane", &IPlane_Interface::GetOffsetExpression),
     LogicalRow("OffsetFlip", "IPlane", &IPlane_Interface::GetOffsetFlip, &IPlane_Interface::SetOffsetFlip)});

// Goes straight to "DisplayableObject", so the "Update" and "Visibility" rows of "SmartObject" do
// not apply to datum planes. "ReverseSection" is the one settable row.
TablePropertyOwner s_datumPlane("DatumPlane", "DisplayableObject",
                                {PointRow("Origin", "DatumPlane", &DatumPlane_Interface::GetOrigin),
                                 VectorRow("Normal", "DatumPlane", &DatumPlane_Interface::GetNormal),
                                 TagRow("Feature", "DatumPlane", &DatumPlane_Interface::GetFeature),
                                 LogicalRow("ReverseSection", "DatumPlane", &DatumPlane_Interface::GetReverseSection,
                                            &DatumPlane_Interface::SetReverseSection)});

}  // namespace

#endif  // FIGUR_OLDER_BUILD
