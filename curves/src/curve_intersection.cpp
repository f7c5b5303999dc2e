// One intersection of a curve with another entity near a help point.
#include "curves/curve_intersection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/curve_crossing.h"
#include "calculus/curve_feet.h"
#include "calculus/evaluator.h"
#include "calculus/intersect.h"
#include "calculus/records.h"
#include "core/entity_types.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "core/es_saved_curve.h"
#include "core/es_saved_curve_plane.h"
#include "curves/curve_extension.h"
#include "docu/es_type.h"
#include "docu/rm.h"
#include "docusolid/min_distance.h"
#include "docutools/crvtrm.h"
#include "docutools/curve_face.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "entity_kind.h"
#include "instances/context.h"
#include "numera/line_frame.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "solidshape/curve_points.h"
#include "toolbox/rtenv.h"

namespace Orvo::WireFrame {

int ClassifyIntersectionEntity(tag_t entity) {
    if (entity == NULL_TAG) return kEntityKindPosition;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(entity, &type, &subtype);
    if (type == PX_SOLID_TYPE) return subtype > PX_SOLID_FACE ? ES_BCURVE_TYPE : PX_SOLID_TYPE;
    if (type == ES_LINE_TYPE && es0022(&entity) == ES_LINE_INFINITE) return kEntityKindInfiniteLine;
    return type;
}

}  // namespace Orvo::WireFrame

namespace {

using Orvo::Math::Distance2;
using Orvo::WireFrame::kEntityKindInfiniteLine;
using Orvo::WireFrame::kEntityKindPosition;

// The end rule's step: a face beyond an end puts the curve parameter this far
// outside the range, which asks the extension to lengthen the curve there.
constexpr double kBeyondEndStep = 0.01;
// The sampler's step after too few points: the distance between the first and
// the last point over 21.
constexpr double kRetryStepFraction = 1.0 / 21.0;
// An infinite line is cut at the plane of a planar curve only when it is not
// along the plane's normal: the cross product of the line's two points'
// difference with the normal must be at least this long.
constexpr double kLineAcrossNormal = 1e-10;

// Host memory of sample points, freed at the end of the scope.
struct Samples {
    int count = 0;
    double* points = nullptr;
    ~Samples() { SM_free(points); }
    const double* at(int i) const { return points + 3 * i; }
};

// The closest pair of samples (the first pair wins a tie), leaving out the curve
// sample `skip_a` and the entity sample `skip_b` (-1: none). False when no pair is left.
bool ClosestPair(const Samples& a, const Samples& b, int skip_a, int skip_b, int* ia, int* ib) {
    double best = -1.0;
    for (int i = 0; i < a.count; ++i) {
        if (i == skip_a) continue;
        for (int j = 0; j < b.count; ++j) {
            if (j == skip_b) continue;
            const double d = Distance2(a.at(i), b.at(j));
            if (best < 0.0 || d < best) {
                best = d;
                *ia = i;
                *ib = j;
            }
        }
    }
    return best >= 0.0;
}

// Whether the point lies within the length tolerance of the first or last sample
// (of samples that gave a closest pair, so there is one).
bool OnEndSample(const Samples& samples, const double point[3]) {
    const double tolerance = EQ_ask_length_tolerance();
    return Orvo::Math::Distance(point, samples.at(0)) <= tolerance ||
           Orvo::Math::Distance(point, samples.at(samples.count - 1)) <= tolerance;
}

// An evaluator's parameter at a parameter normalised to its range.
double FromNormalised(const CALC_CURVE_struct_s* curve, double u) {
    double range[2];
    evcrvp(curve, range);
    return range[0] + u * (range[1] - range[0]);
}

// Intersection with a line, arc, conic or spline (or an edge). Moves the help
// point (work coordinates, samples); the caller restores it.
void WithCurve(tag_t curve_tag, tag_t entity, CALC_CURVE_struct_s* curve, double help[3], int flag_a, int* status,
               double point[3], double* curve_parameter, double* entity_parameter, bool* early) {
    EVC_scoped_curve other(evcrvu(entity));
    if (!other.curve) {
        *status = CURVE_INT_NO_EVALUATOR;
        *early = true;
        return;
    }
    const double saved[3] = {help[0], help[1], help[2]};
    const bool interactive = RTENV_ask_env() == RTENV_INTERACTIVE_DRAFTING;
    if (!interactive) map13(saved, help);
    Samples curve_samples, entity_samples;
    bool sampled = false;
    if (interactive && flag_a == 0) {
        // The minimum-distance records: a touching point away from the curve's ends.
        int count = 0;
        MIN_record_s* records = nullptr;
        struct Release {
            MIN_record_s*& records;
            ~Release() { MIN_free_records(records); }
        } release{records};
        MIN_object_object(curve_tag, entity, srfc1.distance_tolerance, &count, &records);
        double start[3], end[3];
        const bool ends = SWEEP_ask_zw_endpoints(curve_tag, start, end) == 0;
        const double length_tolerance = EQ_ask_length_tolerance();
        int taken = -1;
        for (int i = 0; i < count && ends; ++i) {
            const MIN_record_s& r = records[i];
            if (Orvo::Math::Distance(r.point, start) > length_tolerance &&
                Orvo::Math::Distance(r.point, end) > length_tolerance && r.distance <= srfc1.distance_tolerance &&
                r.parameters[0] <= records[0].parameters[0] &&
                (taken < 0 || r.parameters[0] <= records[taken].parameters[0]))
                taken = i;
        }
        if (taken >= 0) {
            std::memcpy(point, records[taken].point, sizeof(double) * 3);
            *curve_parameter = FromNormalised(curve, records[taken].parameters[0]);
            *entity_parameter = FromNormalised(other.curve, records[taken].parameters[1]);
            *status = CURVE_INT_TOUCHING;
            return;
        }
        // Otherwise the closest pair of samples of the two gives the help point.
        ask_curve_sample_points(curve_tag, srfc1.distance_tolerance, &curve_samples.count, &curve_samples.points);
        ask_curve_sample_points(entity, srfc1.distance_tolerance, &entity_samples.count, &entity_samples.points);
        int ia = -1, ib = -1;
        if (ClosestPair(curve_samples, entity_samples, -1, -1, &ia, &ib)) {
            sampled = true;
            map02(curve_samples.at(ia), help);
            double t[2];
            *status = em10(curve, other.curve, help, point, t);
            *curve_parameter = t[0];
            *entity_parameter = t[1];
            // An answer on an end sample may be the search stopping at the end:
            // search again from the next closest pair, then from the saved point.
            if (OnEndSample(curve_samples, point)) {
                int ja = -1, jb = -1;
                if (ClosestPair(curve_samples, entity_samples, ia, ib, &ja, &jb)) map02(curve_samples.at(ja), help);
                *status = em10(curve, other.curve, help, point, t);
                if (OnEndSample(curve_samples, point)) *status = em10(curve, other.curve, saved, point, t);
                *curve_parameter = t[0];
                *entity_parameter = t[1];
            }
        }
    }
    if (!sampled) {
        double t[2] = {0.0, 0.0};
        *status = em10(curve, other.curve, help, point, t);
        *curve_parameter = t[0];
        *entity_parameter = t[1];
    }
}

// Intersection with a plane (entity type 46) or a face or body (70). Answers
// true when the extended intersection resolved it (nothing more to do).
bool WithFace(tag_t curve_tag, tag_t entity, int kind, const double help[3], int* status, double point[3],
              double* curve_parameter, double* entity_parameter, bool* armed) {
    double plane[6];
    const bool is_plane = kind == ES_PLANE_TYPE;
    if (is_plane) ES_ask_plane_data(entity, plane);
    int face_status = TX_CURVE_FACE_ERROR, error = 0;
    double uv[2] = {0.0, 0.0};
    if (is_plane)
        TX_intersect_curve_and_plane(curve_tag, plane, help, &face_status, point, curve_parameter, uv, &error);
    else
        TX_intersect_edge_and_face(curve_tag, entity, help, &face_status, point, curve_parameter, uv, &error);
    if (face_status == TX_CURVE_FACE_NONE) {
        double ext_point[3], ext_t = 0.0, ext_uv[2] = {0.0, 0.0};
        int ext_status = 0;
        if (CRV_int_ext_curve_and_face(curve_tag, is_plane ? NULL_TAG : entity, is_plane ? plane : nullptr, help,
                                       ext_point, &ext_t, ext_uv, &ext_status) != 0) {
            std::memcpy(point, ext_point, sizeof ext_point);
            *curve_parameter = ext_t;
            *entity_parameter = ext_uv[0];
            *status = ext_status;
            return true;
        }
        *armed = ext_status != 0;
    } else if (face_status == TX_CURVE_FACE_ERROR) {
        // The kernel's error is reported (no exception leaves the intersection)
        // and the answer is the face problem status with the curve's point
        // nearest the help point, so that no output is left unwritten.
        try {
            txerr(error);
        } catch (const Orvo::Error::Exception& e) {
            if (e.IsOutOfMemory()) throw;
            ERROR_lprintf("curve_entity_intersection: %s\n", e.Text().c_str());
        }
        EVC_scoped_curve curve(evcrvu(curve_tag));
        int end = EM33_START;
        if (!curve.curve || em33(curve.curve, help, curve_parameter, &end) != 0 ||
            evcrve(curve.curve, 0, *curve_parameter, point) != 0)
            std::memcpy(point, help, sizeof(double) * 3);
    }
    *entity_parameter = uv[0];
    *status = face_status != TX_CURVE_FACE_FOUND ? CURVE_INT_FACE_PROBLEM : CURVE_INT_FOUND;
    return false;
}

// Intersection with an infinite line.
void WithInfiniteLine(tag_t curve_tag, tag_t entity, CALC_CURVE_struct_s* curve, const double help[3], int* status,
                      double point[3], double* curve_parameter, double* entity_parameter, bool* early) {
    EVC_scoped_curve line(evcrvu(entity));
    double range[2], start[6];
    if (!line.curve || (evcrvp(line.curve, range), evcrve(line.curve, 1, range[0], start)) != 0) {
        *status = CURVE_INT_NO_EVALUATOR;
        *early = true;
        return;
    }
    const double speed = Orvo::Math::Norm(start + 3);
    double second[3];
    for (int c = 0; c < 3; ++c) second[c] = start[c] + start[3 + c] / speed;
    ES_saved_curve_s saved{};
    struct Release {
        ES_saved_curve_s& record;
        ~Release() { ES_free_saved_curve(&record); }
    } release{saved};
    e7009(curve_tag, &saved);
    double frame[9];
    const int plane = s1700(&saved, frame);
    // The search starts from the curve parameter nearest the help point.
    double nearest = 0.0;
    int end = 0;
    em17(curve, help, &nearest, &end);
    bool cut = plane > ES_CURVE_STRAIGHT;
    if (plane == ES_CURVE_STRAIGHT) {
        double normal[3], across[3];
        const double along[3] = {start[0] - second[0], start[1] - second[1], start[2] - second[2]};
        Orvo::Math::Cross(frame + 3, frame + 6, normal);
        Orvo::Math::Cross(along, normal, across);
        cut = Orvo::Math::Norm(across) >= kLineAcrossNormal;
    }
    double t[2] = {0.0, 0.0};
    int found = EM0151_NONE;
    bool searched = false;
    if (cut) {
        double crossing[3], s = 0.0;
        int meets = H6357A_BAD_INPUT;
        h6357a(start, second, frame, crossing, &s, &meets);
        if (meets == H6357A_CROSSING) {
            // The curve can meet the line only where the line crosses its plane.
            const double at = range[0] + s / speed, half = EQ_ask_length_tolerance() / speed;
            EVC_scoped_curve piece(
                crvtrm_edit_curve(line.curve, std::max(range[0], at - half), std::min(range[1], at + half)));
            if (piece.curve) {
                found = em0151(curve, piece.curve, nearest, point, t);
                // A straight curve lies in many planes: the one chosen need not
                // hold the line, so finding nothing there proves nothing.
                searched = !(plane == ES_CURVE_STRAIGHT && found == EM0151_NONE);
            }
        }
    }
    if (!searched) found = em0151(curve, line.curve, nearest, point, t);
    if (found == EM0151_FOUND) {
        *status = CURVE_INT_FOUND;
        *curve_parameter = t[0];
        *entity_parameter = t[1];
    } else {
        *status = found != EM0151_NONE ? found : CURVE_INT_FACE_PROBLEM;
    }
}

// The curve's nearest point to a position.
void WithPosition(CALC_CURVE_struct_s* curve, const double position[3], int* status, double point[3],
                  double* curve_parameter) {
    double t = 0.0, foot[3], tangent[3];
    int count = 0;
    const int found = em0150(position, curve, 0, 0.0, 0, &t, foot, tangent, &count);
    if (found == -1) {
        *status = CURVE_INT_NO_EVALUATOR;
        return;
    }
    // Where no perpendicular foot exists (an end or a corner is nearest) the
    // foot search writes nothing: the nearest point of the whole curve is taken.
    if (count == 0 && EVC_ask_closest_point(curve, position, &t, foot) != 0) {
        *status = CURVE_INT_NO_EVALUATOR;
        return;
    }
    std::memcpy(point, foot, sizeof foot);
    *curve_parameter = t;
    *status = CURVE_INT_FOUND;
}

bool IsClosed(CALC_CURVE_struct_s* curve) {
    if (const BCURVE_DATA* record = EVC_ask_bcurve_data(curve); record && record->closure != 0) return true;
    double range[2], a[3], b[3];
    evcrvp(curve, range);
    return evcrve(curve, 0, range[0], a) == 0 && evcrve(curve, 0, range[1], b) == 0 &&
           Orvo::Math::Distance(a, b) <= EQ_ask_length_tolerance();
}

}  // namespace

void curve_entity_intersection(const tag_t* curve_tag, const tag_t* entity_tag, double help[3], int flag_a, int flag_b,
                               int* status, double point[3], double* curve_parameter, double* entity_parameter) {
    const tag_t curve_entity = *curve_tag, entity = entity_tag ? *entity_tag : NULL_TAG;
    const int kind = Orvo::WireFrame::ClassifyIntersectionEntity(entity);
    EVC_scoped_curve curve(evcrvu(curve_entity));
    if (!curve.curve) {
        *status = CURVE_INT_NO_EVALUATOR;
        return;
    }
    const double saved[3] = {help[0], help[1], help[2]};
    bool armed = false, early = false;
    switch (kind) {
    case kEntityKindPosition:
    case ES_POINT_TYPE: {
        double position[3];
        if (kind == ES_POINT_TYPE)
            ES_ask_coordinates_of_point(entity, position);
        else if (CONTEXT_ask_in_context())
            CONTEXT_adjust_point(CONTEXT_GEOMETRY_WORK, help, CONTEXT_GEOMETRY_ROOT, position);
        else
            std::memcpy(position, help, sizeof position);
        WithPosition(curve.curve, position, status, point, curve_parameter);
        if (*status == CURVE_INT_FOUND) *entity_parameter = 0.0;
        break;
    }
    case ES_LINE_TYPE:
    case ES_ARC_TYPE:
    case ES_CONIC_TYPE:
    case ES_BCURVE_TYPE:
        WithCurve(curve_entity, entity, curve.curve, help, flag_a, status, point, curve_parameter, entity_parameter,
                  &early);
        break;
    case ES_PLANE_TYPE:
    case PX_SOLID_TYPE:
        if (WithFace(curve_entity, entity, kind, help, status, point, curve_parameter, entity_parameter, &armed))
            return;
        break;
    case kEntityKindInfiniteLine:
        WithInfiniteLine(curve_entity, entity, curve.curve, help, status, point, curve_parameter, entity_parameter,
                         &early);
        break;
    default:
        // Nothing to meet here; only the end rules run. The status says so
        // rather than leaving the caller's value, which could read as found.
        *status = CURVE_INT_NOTHING;
        break;
    }
    std::memcpy(help, saved, sizeof saved);
    if (early) return;
    double range[2];
    evcrvp(curve.curve, range);
    if (armed) {
        // The face lies beyond the end nearer the help point.
        double nearest = 0.0;
        int end = EM33_START;
        if (em33(curve.curve, help, &nearest, &end) == 0)
            *curve_parameter = end == EM33_START ? range[0] - kBeyondEndStep : range[1] + kBeyondEndStep;
    }
    if (flag_b != 0 && EVC_ask_curve_type(curve.curve) == EVC_bcurve && !IsClosed(curve.curve) &&
        (*curve_parameter < range[0] || *curve_parameter > range[1] || *status == CURVE_INT_FACE_PROBLEM)) {
        curve_int_ext(&curve_entity, &entity, help, *curve_parameter, flag_a, flag_b, status, point, curve_parameter,
                      entity_parameter);
    }
}

int ask_curve_sample_points(tag_t curve, double chord_tolerance, int* count, double** points) {
    *count = 0;
    *points = nullptr;
    double tolerance = chord_tolerance, step = 0.0;
    bool first_attempt = true;
    int retries = 0;
    for (;;) {
        int result = 0;
        try {
            result = MODL_ask_curve_points(curve, tolerance, 0.0, step, count, points);
        } catch (const Orvo::Error::Exception& e) {
            if (e.IsOutOfMemory()) throw;
            e.MarkHandled(0);
            result = e.Code();
            *count = 0;
            *points = nullptr;
        }
        if (result != 0) {
            if (!first_attempt) return result;
            first_attempt = false;
            tolerance = 0.0;
            continue;
        }
        first_attempt = false;
        if (*count >= 3 || retries == CURVE_SAMPLE_MOST_RETRIES) return 0;
        ++retries;
        step = *count > 0 ? Orvo::Math::Distance(*points, *points + 3 * (*count - 1)) * kRetryStepFraction : 0.0;
        // Ends within the length tolerance (a closed curve) give no step: a
        // step of rounding size would ask for samples without end.
        if (!(step > EQ_ask_length_tolerance())) return 0;
        SM_free(*points);
        *points = nullptr;
        *count = 0;
        tolerance = 0.0;
    }
}
