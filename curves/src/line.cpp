// Line entities (Orvo::WireFrame::Line): the start-up mapping of entity type 3,
// the factory of plain lines and the lines that definitions fill, the end-point
// writers, the direction record and the direction, and the conversion of lines
// stored in the old record form.
#include "curves/line_services.h"

#include <cmath>
#include <initializer_list>

#include "bedrock/error.h"
#include "bedrock/om_range.h"
#include "core/entity_types.h"
#include "core/es_line.h"
#include "curves/WireFrame_Line.h"
#include "curves/entity_evaluators.h"
#include "curves/infinite_line.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "curve_internal.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

constexpr int kWrongClassCode = 660008;
// Entries of the record-type table: the line's unit direction (items 1 to 3), and
// the end points of lines stored in the old form (six items).
constexpr int kDirectionRecordEntry = 57;
constexpr int kOldEndsRecordEntry = 1;
// Squared directions this short (a direction VEC3_unitize left zero) are no direction.
constexpr double kNoDirection2 = 1e-20;

int DirectionRecord() { return RM__record_type_codes[kDirectionRecordEntry]; }

Vector3 UnitFromTo(const Point3& start, const Point3& end) {
    const double d[3] = {end.x - start.x, end.y - start.y, end.z - start.z};
    Vector3 unit;
    double length = 0.0;
    VEC3_unitize(d, Orvo::Numera::kZeroVectorTolerance, &length, unit.data());
    return unit;
}

// After end points are written: a line with a direction record stores the new
// direction, unless its ends now meet, in which case it keeps the old one.
void RefreshDirection(tag_t tag, const Orvo::WireFrame::Line* line) {
    if (rm503(tag, DirectionRecord()) == 0) return;
    Point3 start, end;
    line->ask_end_points(start, end);
    const Vector3 unit = UnitFromTo(start, end);
    if (VEC3_dot(unit.data(), unit.data()) > kNoDirection2) rm413(tag, DirectionRecord(), 1, 3, unit.data());
}

// Refuses a point or direction of a line that is not finite, before anything is
// written or made.
void RequireFinite(tag_t tag, const double* values, const char* what) {
    if (!Orvo::Math::AllFinite(values, 3))
        ERROR_raise(__FILE__, __LINE__, LINE_ERR_LENGTH, "Line %u: %s (%g, %g, %g) is not finite", tag, what, values[0],
                    values[1], values[2]);
}

// The line of a writer that leaves smart lines alone, once the values it writes
// are finite, marked modified; null for a smart line. (The design writes a smart
// line that is a drafting edge; this host has no drawings, so no line is one.)
Orvo::WireFrame::Line* WritableLine(tag_t tag, std::initializer_list<const double*> values, const char* what) {
    Orvo::WireFrame::Line* line = curves::LineOf(tag);
    if (SO_is_so(tag)) return nullptr;
    for (const double* v : values) RequireFinite(tag, v, what);
    RM_set_modified(line);
    return line;
}

tag_t Prototype(tag_t tag) { return OCC_is_entity_occurrence(tag) ? OCC_ask_prototype_of_occ(tag) : tag; }

}  // namespace

namespace curves {

Orvo::OM::Object* ObjectOfClass(tag_t tag, int classId, const char* cName) {
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !Orvo::OM::IsSubClass(object->GetClassId(), classId))
        ERROR_raise(__FILE__, __LINE__, kWrongClassCode, "%s %u is not of class %s",
                    object ? OM_ask_class_name(object->GetClassId()) : "Deleted object", tag, cName);
    return object;
}

Orvo::WireFrame::Line* LineOf(tag_t tag) { return OfClass<Orvo::WireFrame::Line>(tag, "LINE_c"); }

}  // namespace curves

namespace Orvo::WireFrame {

void Line::init_create_from_points(tag_t part, const Point3& start, const Point3& end) {
    // Refused before the line enters its part.
    RequireFinite(NULL_TAG, start.data(), "start point");
    RequireFinite(NULL_TAG, end.data(), "end point");
    const tag_t tag = RM_init_entity(this, part);
    LINE_set_end_points(tag, start, end);
}

// The defining points as given; the stored segment runs the half-length each way
// from their midpoint, starting on the second point's side. Refused, before the
// line enters its part, when the points are not finite or do not give a
// direction.
void InfiniteLine::InitCreateFromPoints(tag_t part, const Point3& first, const Point3& second) {
    RequireFinite(NULL_TAG, first.data(), "first defining point");
    RequireFinite(NULL_TAG, second.data(), "second defining point");
    if (!(Math::Distance(first.data(), second.data()) > EQ_ask_length_tolerance()))
        ERROR_raise(__FILE__, __LINE__, LINE_ERR_LENGTH,
                    "Infinite line: defining points (%g, %g, %g) and (%g, %g, %g) meet", first.x, first.y, first.z,
                    second.x, second.y, second.z);
    const tag_t tag = RM_init_entity_with_subtype(this, part, kInfiniteLineSubtype);
    SetParms(nullptr);
    SetDefiningStartPt(first.data());
    SetDefiningEndPt(second.data());
    Point3 start, end;
    GetEndPointsInView(first, second, kInfiniteLineHalfLength, &start, &end);
    LINE_set_end_points(tag, start, end);
}

void Line::ask_end_points(Point3& start, Point3& end) const {
    GetStartPoint(start.data());
    GetEndPoint(end.data());
}

}  // namespace Orvo::WireFrame

void LINE_init_module() {
    using namespace Orvo::WireFrame;
    RM_set_type_class_mapping(3, 101, LineReferenceClassId);
    RM_set_type_class_mapping(3, 1, LineClassId);
    RM_set_type_class_mapping(3, 0, LineClassId);
    RM_set_ambiguous_subtype_mapping(3, LineClassId);
    // The check of paired infinite lines; start-up may run more than once.
    static const bool checkerAdded = (RM_add_entity_checker(3, &INFINITE_LINE_check_entity, nullptr), true);
    (void)checkerAdded;
    CURVE_register_line_services();
}

tag_t LINE__create(tag_t part, int definitionClassId, const double ends[6]) {
    tag_t line = NULL_TAG;
    ES_create_line_in_part_condemn(part, ends, &line);
    if (definitionClassId != -1)
        curves::LineOf(line)->SetParms(static_cast<Orvo::SO_parms*>(OM_create_object(definitionClassId)));
    return line;
}

void LINE__set_end_points(tag_t tag, const Point3& start, const Point3& end) {
    auto* line = curves::LineOf(tag);
    // The setters refuse a coordinate that is not finite; both ends are tested before
    // either is written, so that a refused pair leaves the line as it was.
    for (const Point3* p : {&start, &end})
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(p->data()[k]))
                Orvo::OM::ThrowNonFiniteValue(
                    line, p == &start ? Orvo::WireFrame::Line::start_pointAttId : Orvo::WireFrame::Line::end_pointAttId,
                    p->data()[k]);
    RM_set_modified(line);
    line->SetStartPoint(start.data());
    line->SetEndPoint(end.data());
    RefreshDirection(tag, line);
}

void LINE_set_end_points(tag_t tag, const Point3& start, const Point3& end) {
    if (WritableLine(tag, {start.data(), end.data()}, "end point")) LINE__set_end_points(tag, start, end);
}

void LINE_set_start_point(tag_t tag, const Point3& start) {
    if (Orvo::WireFrame::Line* line = WritableLine(tag, {start.data()}, "start point")) {
        line->SetStartPoint(start.data());
        RefreshDirection(tag, line);
    }
}

void LINE_set_end_point(tag_t tag, const Point3& end) {
    if (Orvo::WireFrame::Line* line = WritableLine(tag, {end.data()}, "end point")) {
        line->SetEndPoint(end.data());
        RefreshDirection(tag, line);
    }
}

void LINE_set_direction(tag_t tag, const Vector3& direction) {
    // Any smart object is left alone before the line check: a smart point is no error here.
    if (SO_is_so(tag)) return;
    Orvo::WireFrame::Line* line = WritableLine(tag, {direction.data()}, "direction");
    Point3 start, end;
    line->ask_end_points(start, end);
    Vector3 unit;
    double ignored = 0.0;
    VEC3_unitize(direction.data(), Orvo::Numera::kZeroVectorTolerance, &ignored, unit.data());
    const double length = VEC3_distance(start.data(), end.data());
    const Point3 moved{start.x + unit.x * length, start.y + unit.y * length, start.z + unit.z * length};
    line->SetEndPoint(moved.data());
    RefreshDirection(tag, line);
}

Vector3 LINE_ask_direction(tag_t tag) {
    const tag_t prototype = Prototype(tag);
    const Orvo::WireFrame::Line* line = curves::LineOf(prototype);
    Vector3 direction;
    if (rm503(prototype, DirectionRecord()) > 0) {
        rm403(prototype, DirectionRecord(), 1, 3, direction.data());
    } else {
        Point3 start, end;
        line->ask_end_points(start, end);
        direction = UnitFromTo(start, end);
    }
    if (prototype != tag) OCC_transform_direction(direction.data(), tag, direction.data());
    return direction;
}

bool LINE_has_direction_data(tag_t tag) {
    const tag_t prototype = Prototype(tag);
    curves::LineOf(prototype);
    return rm503(prototype, DirectionRecord()) > 0;
}

void LINE_add_direction_data(tag_t tag) {
    if (SO_is_so(tag)) return;
    const Orvo::WireFrame::Line* line = curves::LineOf(tag);
    if (rm503(tag, DirectionRecord()) > 0) return;
    Point3 start, end;
    line->ask_end_points(start, end);
    rm203(tag, DirectionRecord(), 3, UnitFromTo(start, end).data());
}

// The record is the line's: another object, or a line without it, is refused
// rather than given a record it does not keep.
void LINE_set_direction_data(tag_t tag, const Vector3& direction) {
    curves::LineOf(tag);
    if (rm503(tag, DirectionRecord()) == 0)
        ERROR_raise(__FILE__, __LINE__, DOCU_ERR_NO_RECORD, "Line %u has no direction record", tag);
    RequireFinite(tag, direction.data(), "direction");
    rm413(tag, DirectionRecord(), 1, 3, direction.data());
}

void LINE_remove_direction_data(tag_t tag) {
    if (SO_is_so(tag)) return;
    curves::LineOf(tag);
    if (rm503(tag, DirectionRecord()) > 0) rm221(tag, DirectionRecord());
}

void LINE_convert_v9_to_v10() {
    const int oldEnds = RM__record_type_codes[kOldEndsRecordEntry];
    const tag_t part = PART_ask_rm_part_of_part(CONTEXT_ask_work_part());
    tag_t state = NULL_TAG;
    RM_cycle_entities_by_type(part, ES_LINE_TYPE, &state);
    for (tag_t tag = RM_next_entity_of_type(part, ES_LINE_TYPE, &state); tag != NULL_TAG;
         tag = RM_next_entity_of_type(part, ES_LINE_TYPE, &state)) {
        if (rm503(tag, oldEnds) != 6) continue;
        double ends[6];
        rm403(tag, oldEnds, 1, 6, ends);
        // The ends move as the file holds them, a value that is not finite included
        // (it is judged where the line is used, as for any line read from a file), so
        // that one line's data never stop the conversion of the others.
        auto* line = curves::LineOf(tag);
        OM_set_reals(line, Orvo::WireFrame::Line::start_pointAttId, 0, 3, ends);
        OM_set_reals(line, Orvo::WireFrame::Line::end_pointAttId, 0, 3, ends + 3);
        rm221(tag, oldEnds);
    }
}
