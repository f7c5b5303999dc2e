// A B-curve lengthened straight or along its end circle until it meets an entity.
#include "curves/curve_extension.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "bedrock/error_pass_on.h"
#include "bedrock/memory.h"
#include "calculus/curve_crossing.h"
#include "calculus/evaluator.h"
#include "calculus/records.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_matrix.h"
#include "core/es_point.h"
#include "curves/arc_services.h"
#include "curves/curve_intersection.h"
#include "curves/line_services.h"
#include "docu/part.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "entity_kind.h"
#include "numera/line_frame.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "sheet/pick.h"
#include "toolbox/rtenv.h"

namespace {

using Orvo::Math::Point3;

constexpr double kPi = std::numbers::pi;
// The arc of a start extension runs from 150 to 270 degrees of its frame
// (rows T, N, B), ending at the curve's start along T; that of an end extension
// from 0 to 120 degrees of the frame turned a quarter turn (rows -N, T, B),
// starting at the curve's end along T.
constexpr double kStartArcFrom = 5.0 * kPi / 6.0;
constexpr double kStartArcTo = 1.5 * kPi;
constexpr double kEndArcFrom = 0.0;
constexpr double kEndArcTo = 2.0 * kPi / 3.0;
// Least degree of a join with an arc.
constexpr int kCircularJoinDegree = 2;

// Entities made for one extension, deleted on every path (arc before its matrix).
struct Temporaries {
    tag_t line = NULL_TAG;
    tag_t arc = NULL_TAG;
    tag_t matrix = NULL_TAG;
    ~Temporaries() {
        for (const tag_t tag : {line, arc, matrix}) {
            if (tag == NULL_TAG) continue;
            if (Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag)) UPDATE_delete_objects_immediately(1, &object);
        }
    }
};

// The header's entries and array, freed at the end of the scope.
struct ScopedHeader {
    JOIN_CURVES_HEADER header{};
    ~ScopedHeader() { curve_int_ext_free_join_header(&header); }
};

// Joins the evaluator curves (in the order given) and stores the result in the
// B-curve entity. True on success.
bool JoinInto(tag_t curve, int method, CALC_CURVE_struct_s* const* curves, int end) {
    ScopedHeader scoped;
    curve_int_ext_fill_join_header(method, 2, curves, end, &scoped.header);
    BCURVE_DATA* joined = nullptr;
    if (join_general_bc(&scoped.header, &joined) != JOIN_CURVES_DONE) return false;
    const int stored = j0990c(curve, joined);
    ev0952(joined);
    return stored == 0;
}

void Extend(tag_t curve, tag_t entity, const double given[3], double parameter, int pick, int method, int* status,
            double point[3], double* end_parameter, double* entity_parameter) {
    *status = CURVE_EXT_NOT_POSSIBLE;
    const int kind = Orvo::WireFrame::ClassifyIntersectionEntity(entity);
    EVC_scoped_curve evaluator(evcrvu(curve));
    if (!evaluator.curve || EVC_ask_curve_type(evaluator.curve) != EVC_bcurve) return;
    double range[2];
    evcrvp(evaluator.curve, range);
    const bool interactive = RTENV_ask_env() == RTENV_INTERACTIVE_DRAFTING;
    double reference[3];
    if (kind == ES_POINT_TYPE)
        ES_ask_coordinates_of_point(entity, reference);
    else if (entity != NULL_TAG && interactive)
        map06(given, reference);
    else
        std::memcpy(reference, given, sizeof reference);
    int end = parameter > (range[0] + range[1]) / 2.0 ? CURVE_EXT_END : CURVE_EXT_START;
    if (pick != 0 || entity == NULL_TAG) {
        double nearest = 0.0;
        if (em33(evaluator.curve, reference, &nearest, &end) != 0) return;
    }
    const bool at_start = end == CURVE_EXT_START;
    double d[12];
    if (evcrve(evaluator.curve, 3, at_start ? range[0] : range[1], d) != 0) return;
    const double* P = d;
    const double* D1 = d + 3;
    const double* D2 = d + 6;
    // The point the intersection searches from: the caller's point when there is
    // no entity, the entity is a point or the end was picked; else the end itself
    // (taken through the work frame while drafting).
    double target[3];
    if (entity == NULL_TAG || kind == ES_POINT_TYPE || pick != 0)
        std::memcpy(target, given, sizeof target);
    else if (interactive)
        map02(P, target);
    else
        std::memcpy(target, P, sizeof target);
    // The part the temporary entities go to: the curve's.
    const tag_t part = PART_ask_part_of_object(curve);
    Temporaries made;
    const double length_tolerance = EQ_ask_length_tolerance();
    int found = 0;
    double meeting[3], along = 0.0, on_entity = 0.0;
    if (method == CURVE_EXT_STRAIGHT) {
        double ends[6];
        for (int c = 0; c < 3; ++c) {
            ends[c] = at_start ? P[c] - D1[c] : P[c];
            ends[3 + c] = at_start ? P[c] : P[c] + D1[c];
        }
        ES_create_line_in_part_condemn(part, ends, &made.line);
        curve_entity_intersection(&made.line, &entity, target, 0, 0, &found, meeting, &along, &on_entity);
        if (found != CURVE_INT_FOUND && found != CURVE_INT_TOUCHING) return;
        // The meeting must lie ahead of the end, beyond it along the extension:
        // a meeting behind it would fold the line back over the curve.
        const double ahead[3] = {meeting[0] - P[0], meeting[1] - P[1], meeting[2] - P[2]};
        const double reach = Orvo::Math::Dot(ahead, D1) / Orvo::Math::Norm(D1) * (at_start ? -1.0 : 1.0);
        if (!(reach > length_tolerance)) return;
        const Point3 moved{meeting[0], meeting[1], meeting[2]};
        if (at_start)
            LINE_set_start_point(made.line, moved);
        else
            LINE_set_end_point(made.line, moved);
        EVC_scoped_curve line(evcrvu(made.line));
        CALC_CURVE_struct_s* const curves[2] = {evaluator.curve, line.curve};
        if (!line.curve || !JoinInto(curve, method, curves, end)) return;
    } else {
        double frame[9], curvature = 0.0;
        if (DGEOM_crv_diff_property(D1, D2, frame, frame + 3, frame + 6, &curvature) != 0 ||
            std::fabs(curvature) <= CURVE_EXT_LEAST_CURVATURE)
            return;
        const double radius = 1.0 / curvature;
        double centre[3];
        for (int c = 0; c < 3; ++c) centre[c] = P[c] + frame[3 + c] * radius;
        MTX3_s rows{};
        std::memcpy(rows.m, frame, sizeof frame);
        if (!at_start) {
            const MTX3_s quarter{{0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0}};
            MTX3_multiply(&rows, &quarter, &rows);
        }
        ES_create_matrix_in_part(part, rows.m, ES_MATRIX_NEW, &made.matrix);
        double values[9];
        ES_ask_elements_of_matrix(made.matrix, values);
        double local[3];
        h100(centre, values, local);
        const double data[6] = {at_start ? kStartArcFrom : kEndArcFrom,
                                at_start ? kStartArcTo : kEndArcTo,
                                local[0],
                                local[1],
                                local[2],
                                radius};
        ES_create_arc_in_part_condemn(part, data, made.matrix, &made.arc);
        curve_entity_intersection(&made.arc, &entity, target, 0, 0, &found, meeting, &along, &on_entity);
        const double angle = h0062(along);
        const double at_end_angle = at_start ? kStartArcTo : kEndArcFrom;
        if ((found != CURVE_INT_FOUND && found != CURVE_INT_TOUCHING) ||
            !(std::fabs(angle - h0062(at_end_angle)) > Orvo::Numera::kAngleTolerance))
            return;
        // The arc's free end moves to the meeting; a start arc runs up to 270 degrees.
        double angles[2] = {data[0], data[1]};
        if (at_start)
            angles[0] = angle < kStartArcTo ? angle : angle - Orvo::Math::kTwoPi;
        else
            angles[1] = angle;
        ARC_set_parameters(made.arc, angles);
        EVC_scoped_curve arc(evcrvu(made.arc));
        if (!arc.curve) return;
        CALC_CURVE_struct_s* const start_order[2] = {arc.curve, evaluator.curve};
        CALC_CURVE_struct_s* const end_order[2] = {evaluator.curve, arc.curve};
        if (!JoinInto(curve, method, at_start ? start_order : end_order, end)) return;
    }
    std::memcpy(point, meeting, sizeof meeting);
    *end_parameter = at_start ? 0.0 : 1.0;
    *entity_parameter = on_entity;
    *status = CURVE_EXT_DONE;
}

}  // namespace

void curve_int_ext(const tag_t* curve, const tag_t* entity, const double reference[3], double parameter, int pick,
                   int method, int* status, double point[3], double* end_parameter, double* entity_parameter) {
    Extend(*curve, entity ? *entity : NULL_TAG, reference, parameter, pick, method, status, point, end_parameter,
           entity_parameter);
}

void curve_int_ext_fill_join_header(int method, int count, CALC_CURVE_struct_s* const* curves, int end,
                                    JOIN_CURVES_HEADER* header) {
    *header = JOIN_CURVES_HEADER{};
    int degree = 0;
    if (method == CURVE_EXT_STRAIGHT) {
        if (const BCURVE_DATA* own = EVC_ask_bcurve_data(curves[0])) degree = own->order - 1;
    } else {
        degree = kCircularJoinDegree;
        for (int i = 0; i < count; ++i)
            if (const BCURVE_DATA* record = EVC_ask_bcurve_data(curves[i]))
                degree = std::max(degree, record->order - 1);
    }
    header->count = count;
    header->degree = degree;
    try {
        header->entries = static_cast<JOIN_CURVES_ENTRY**>(SM_calloc(count, sizeof(JOIN_CURVES_ENTRY*)));
        for (int i = 0; i < count; ++i) {
            const int source = method == CURVE_EXT_STRAIGHT && end == CURVE_EXT_START && count == 2 ? 1 - i : i;
            auto* entry = static_cast<JOIN_CURVES_ENTRY*>(SM_alloc(sizeof(JOIN_CURVES_ENTRY)));
            *entry = JOIN_CURVES_ENTRY{curves[source], 0, 1, 2, 0};
            header->entries[i] = entry;
        }
    } catch (...) {
        curve_int_ext_free_join_header(header);
        ERROR_pass_on_caught(__FILE__, __LINE__);
    }
}

void curve_int_ext_free_join_header(JOIN_CURVES_HEADER* header) {
    if (!header) return;
    if (header->entries)
        for (int i = 0; i < header->count; ++i) SM_free(header->entries[i]);
    SM_free(header->entries);
    *header = JOIN_CURVES_HEADER{};
}
