// The intersection record of intersection points: every solution where an
// input curve meets its objects, the choice among them, and the carrying over
// of the choice to the solutions of a later update. The classes are generated
// in the base (core/ModlUtils_*.h); their operations read curves and datums,
// which live in this family and below.
//
// The record intersects the owner's curves themselves, through their
// evaluators: it makes no working copies of them, so that nothing condemned is
// left behind (m_inputCurve stays 0). A reversed input curve is read through
// its normalised parameter run backwards (t -> 1 - t).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "calculus/evaluator.h"
#include "core/ModlUtils_IntPointData.h"
#include "core/ModlUtils_MultiIntPointData.h"
#include "core/entity_types.h"
#include "core/es_dplane.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "docu/rm.h"
#include "docusolid/face_props.h"
#include "docusolid/intersect_objects.h"
#include "docutools/docutools.h"
#include "docushow/legacy_intersection.h"
#include "docutools/solid.h"
#include "instances/occ.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "points/intersection_data.h"
#include "solidshape/trcrv_min.h"
#include "timeline/diagnostic.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using Orvo::ModlUtils::IntPointData;
using Orvo::ModlUtils::MultiIntPointData;

namespace {

// Parameters, distances and sense values closer than this count as equal.
constexpr double kSameValue = 1e-10;
// h632's answer for two lines that meet.
constexpr int kLinesMeet = 4;
// Squared lengths of tangents and normals at or below this count as zero.
constexpr double kZeroLength2 = 1e-20;
// Where the turning sense of an input curve is measured (a share of its
// range), and how far (a share of its length) an end must go to count as moved.
constexpr double kTurningShare = 0.1;
constexpr double kMovedShare = 0.1;
// Relative accuracy of the kept length: it only scales the moved test.
constexpr double kShapeLengthAccuracy = 1e-6;
// The ways of finding the solutions: minimum distance, the kernel's
// intersection, the legacy routine.
constexpr int kMethodDistance = 0;
constexpr int kMethodKernel = 1;
constexpr int kMethodLegacy = 2;
// Share of the record's tolerance within which minimum distance finds solutions
// when the record does not intersect with its tolerance.
constexpr double kDistanceToleranceShare = 0.1;

// Classification of the first object: curves (lines, arcs, conics, B-curves,
// datum axes, kernel edges) are type 0, everything else type 1.
int IntersectionTypeOf(tag_t object) {
    if (object == NULL_TAG || !RM_is_entity(object)) return 1;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    switch (type) {
    case ES_LINE_TYPE:
    case ES_ARC_TYPE:
    case ES_CONIC_TYPE:
    case ES_BCURVE_TYPE:
    case DAXIS_TYPE: return 0;
    case PX_SOLID_TYPE: return subtype == PX_SOLID_EDGE ? 0 : 1;
    default: return 1;
    }
}

// Solutions of one object with the curve by the kernel intersection.
int Intersect(tag_t object, tag_t curve, double tolerance, int* count, INT_info_s** info) {
    if (RM_is_entity(object) && RM_ask_entity_type(object) == DPLANE_TYPE) {
        const Math::Point3 origin = DPLANE_ask_point(object);
        const Math::Vector3 normal = DPLANE_ask_direction(object);
        return INT_curve_plane(curve, origin.data(), normal.data(), count, info);
    }
    if (RM_is_entity(OCC_ask_prototype_of_occ(object)) &&
        RM_ask_entity_type(OCC_ask_prototype_of_occ(object)) == ES_PLANE_TYPE) {
        double data[6];  // origin, unit normal
        ES_ask_plane_data(object, data);
        return INT_curve_plane(curve, data, data + 3, count, info);
    }
    return INT_object_object_no_ip_transform(object, curve, tolerance, count, info);
}

// The unit tangent of the curve's evaluator at the normalised parameter (false: none).
bool UnitTangent(CALC_CURVE_struct_s* ev, double t, bool reversed, double tangent[3]) {
    if (!ev) return false;
    double range[2], out[6];
    EVC_ask_curve_limits(ev, range);
    if (EVC_evaluate(ev, 1, range[0] + t * (range[1] - range[0]), out) != 0) return false;
    const double* d = out + 3;
    if (Math::Dot(d, d) <= kZeroLength2) return false;
    const double length = Math::Norm(d);
    for (int i = 0; i < 3; ++i) tangent[i] = (reversed ? -d[i] : d[i]) / length;
    return true;
}

// The normals of one object at its solutions, for their senses. A face is
// asked its kind once for all its solutions of one computation (the face as it
// stands now), a cylindrical face its axis too, and either kind its normal at
// the first solution alone: a plane's is the same everywhere, and a cylinder's
// runs along the line from the axis to the solution, on the side (outwards or
// inwards) that the first one shows. Other faces are asked their normal at each
// solution's (u, v). Datum planes and planes give their own normal.
class ObjectNormals {
public:
    explicit ObjectNormals(tag_t object) : m_object(object) {
        const tag_t entity = OCC_ask_prototype_of_occ(object);
        const int type = RM_is_entity(entity) ? RM_ask_entity_type(entity) : 0;
        if (type == PX_SOLID_TYPE) {
            m_kind = kFace;
            const int surface = PX_face_ask_type(object);
            if (surface == TK_CLASS_plane) {
                m_kind = kPlaneFace;
            } else if (surface == TK_CLASS_cyl) {
                int kind = 0, side = 0;
                double radius = 0.0, second = 0.0;
                if (TX_face_ask_data(object, &kind, m_origin, m_direction, nullptr, &radius, &second, &side) == 0 &&
                    kind == surface && Math::Dot(m_direction, m_direction) > kZeroLength2)
                    m_kind = kCylinderFace;
            }
        } else if (type == DPLANE_TYPE) {
            m_kind = kConstant;
            const Math::Vector3 n = DPLANE_ask_direction(object);
            std::copy(n.data(), n.data() + 3, m_normal);
        } else if (type == ES_PLANE_TYPE) {
            m_kind = kConstant;
            double data[6];  // origin, unit normal
            ES_ask_plane_data(object, data);
            std::copy(data + 3, data + 6, m_normal);
        }
    }

    // The normal (of any length) at the solution at (u, v) and `point`: 0, or
    // 670422 when the face gives none.
    int At(double u, double v, const double point[3], double normal[3]) {
        std::fill(normal, normal + 3, 0.0);
        double radial[3];
        switch (m_kind) {
        case kNone: return 0;
        case kConstant: std::copy(m_normal, m_normal + 3, normal); return 0;
        case kFace: return Asked(u, v, normal);
        case kPlaneFace:
            if (const int code = Asked(u, v, m_normal)) return code;
            m_kind = kConstant;
            std::copy(m_normal, m_normal + 3, normal);
            return 0;
        case kCylinderFace:
        case kCylinderSide:
            if (!Radial(point, radial)) return Asked(u, v, normal);  // on the axis
            if (m_kind == kCylinderFace) {
                if (const int code = Asked(u, v, normal)) return code;
                // The face's normal lies along the radial line, one way or the other.
                const double along = Math::Dot(normal, radial) / (Math::Norm(normal) * Math::Norm(radial));
                if (std::fabs(along) < kRadialCosine) {
                    m_kind = kFace;
                    return 0;
                }
                m_side = along > 0 ? 1.0 : -1.0;
                m_kind = kCylinderSide;
                return 0;
            }
            for (int i = 0; i < 3; ++i) normal[i] = m_side * radial[i];
            return 0;
        }
        return 0;
    }

private:
    // The normal of a cylindrical face found along its radial line to this
    // cosine or better (to rounding, on a cylinder).
    static constexpr double kRadialCosine = 0.999;

    int Asked(double u, double v, double normal[3]) const {
        const double uv[2] = {u, v};
        double at[3];
        return MODL_ask_face_props(m_object, uv, at, nullptr, nullptr, normal) != 0 ? 670422 : 0;
    }
    // The line from the cylinder's axis to the point (false when the point is on it).
    bool Radial(const double point[3], double radial[3]) const {
        const double offset[3] = {point[0] - m_origin[0], point[1] - m_origin[1], point[2] - m_origin[2]};
        const double along = Math::Dot(offset, m_direction) / Math::Dot(m_direction, m_direction);
        for (int i = 0; i < 3; ++i) radial[i] = offset[i] - along * m_direction[i];
        return Math::Dot(radial, radial) > kZeroLength2;
    }

    // kPlaneFace and kCylinderFace until their first normal is asked, which
    // makes them kConstant and kCylinderSide.
    enum Kind { kNone, kConstant, kFace, kPlaneFace, kCylinderFace, kCylinderSide };
    tag_t m_object;
    Kind m_kind = kNone;
    double m_normal[3] = {0, 0, 0}, m_origin[3] = {0, 0, 0}, m_direction[3] = {0, 0, 0}, m_side = 1.0;
};

// The sense of a surface solution: 1 when the curve leaves the surface along
// its normal, -1 against it, 0 tangent to it (the curve read through its
// evaluator). 0 with the value, or the failure's code (670333 zero tangent or
// normal, 670422 no kernel answer).
int SenseOf(CALC_CURVE_struct_s* curve, bool reversed, ObjectNormals& normals, double t, double u, double v,
            const double point[3], int* sense) {
    double tangent[3];
    if (!UnitTangent(curve, t, reversed, tangent)) return 670333;
    double normal[3];
    if (const int code = normals.At(u, v, point, normal)) return code;
    if (Math::Dot(normal, normal) <= kZeroLength2) return 670333;
    const double value = Math::Dot(normal, tangent) / Math::Norm(normal);
    *sense = value > kSameValue ? 1 : (value < -kSameValue ? -1 : 0);
    return 0;
}

// Two lines that do not meet as segments, met on their carriers: the common
// point (within the length tolerance) with the normalised parameters of the
// input line (t) and of the object line (u), either beyond 0 to 1.
bool MeetOnCarriers(tag_t object, tag_t curve, INT_info_s* solution) {
    double a[6], b[6];
    ES_ask_coordinates_of_line(curve, a);
    ES_ask_coordinates_of_line(object, b);
    const double da[3] = {a[3] - a[0], a[4] - a[1], a[5] - a[2]};
    const double db[3] = {b[3] - b[0], b[4] - b[1], b[5] - b[2]};
    int status = 0;
    double meet[3];
    h632(a, da, b, db, &status, meet);
    if (status != kLinesMeet) return false;
    const double offsetA[3] = {meet[0] - a[0], meet[1] - a[1], meet[2] - a[2]};
    const double offsetB[3] = {meet[0] - b[0], meet[1] - b[1], meet[2] - b[2]};
    *solution = INT_info_s{0,
                           Math::Dot(offsetA, da) / Math::Dot(da, da),
                           Math::Dot(offsetB, db) / Math::Dot(db, db),
                           0.0,
                           {meet[0], meet[1], meet[2]}};
    return true;
}

void Mean(const MultiIntPointData* data, double mean[3]) {
    std::fill(mean, mean + 3, 0.0);
    const int n = data->GetNumIntersections();
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) mean[k] += data->GetIntPointData(i)->GetCoordsElem(k) / n;
}

// What the choice of a later update reads of the earlier data, taken before the
// data is computed again in its place.
struct Earlier {
    int type = 0, count = 0, indexOnInputCurve = 0, indexOnObject = 0;
    double coordinates[3] = {0, 0, 0}, mean[3] = {0, 0, 0};
    std::vector<int> senses;
    bool curveKnown = false;
    double curveEnds[6] = {0, 0, 0, 0, 0, 0}, curveLength = 0.0, curveTurning[3] = {0, 0, 0};

    explicit Earlier(const MultiIntPointData* data)
        : type(data->GetIntersectionType()), count(data->GetNumIntersections()),
          indexOnInputCurve(data->GetIntPointIndexOnInputCurve()),
          indexOnObject(data->GetIntPointIndexOnIntersectingObject()), curveKnown(data->GetInputCurveKnown()) {
        data->GetIntPointCoordinates(coordinates);
        Mean(data, mean);
        for (int i = 0; i < count; ++i) senses.push_back(data->GetIntPointData(i)->GetSense());
        if (curveKnown) {
            data->GetInputCurveEnds(curveEnds);
            curveLength = data->GetInputCurveLength();
            data->GetInputCurveTurning(curveTurning);
        }
    }
};

bool IsClosed(tag_t curve, double tolerance) {
    CALC_CURVE_struct_s* ev = EVC_initialize(curve);
    EVC_scoped_curve scope(ev);
    if (!ev) return false;
    double range[2], a[3], b[3];
    EVC_ask_curve_limits(ev, range);
    if (evcrve(ev, 0, range[0], a) != 0 || evcrve(ev, 0, range[1], b) != 0) return false;
    return Math::Distance2(a, b) <= tolerance * tolerance;
}

// What the choice of a later update needs of the input curve as this data read
// it (reversed when asked): its end points, its length, and its turning sense
// near the start, the unit cross product of the first derivatives at the start
// and a tenth along (zero when they are parallel). Nothing is stored when the
// curve has no evaluator.
void TakeCurveShape(MultiIntPointData* data, tag_t curve, bool reversed) {
    // Data computed again in its place forgets a shape it can not take again.
    auto forget = [data] {
        if (!data->GetInputCurveKnown()) return;
        const double zero[6] = {0, 0, 0, 0, 0, 0};
        data->SetInputCurveEnds(zero);
        data->SetInputCurveLength(0.0);
        data->SetInputCurveTurning(zero);
        data->SetInputCurveKnown(false);
    };
    CALC_CURVE_struct_s* ev = EVC_initialize(curve);
    EVC_scoped_curve scope(ev);
    if (!ev) return forget();
    double range[2], first[6], tenth[6], last[6];
    EVC_ask_curve_limits(ev, range);
    const double span = range[1] - range[0];
    auto at = [&](double s, double out[6]) {
        return EVC_evaluate(ev, 1, range[0] + (reversed ? 1.0 - s : s) * span, out);
    };
    if (at(0.0, first) != 0 || at(kTurningShare, tenth) != 0 || at(1.0, last) != 0) return forget();
    const double length = ev_crv_length(ev, range, kShapeLengthAccuracy);
    if (!(length >= 0.0)) return forget();
    // Reversal negates both derivatives, which leaves their cross product as it is.
    Math::Vector3 turning = Math::Cross(Math::Vector3{first[3], first[4], first[5]},
                                        Math::Vector3{tenth[3], tenth[4], tenth[5]});
    const double norm = Math::Norm(turning);
    turning = norm > kSameValue ? (1.0 / norm) * turning : Math::Vector3{0, 0, 0};
    const double ends[6] = {first[0], first[1], first[2], last[0], last[1], last[2]};
    data->SetInputCurveEnds(ends);
    data->SetInputCurveLength(length);
    data->SetInputCurveTurning(turning.data());
    if (!data->GetInputCurveKnown()) data->SetInputCurveKnown(true);
}

// Whether the input curve moved between the earlier data and this: an end of
// it lies farther from where it was than a tenth of its earlier length. Unknown
// shapes (data read from a file) count as not moved.
bool CurveMoved(const MultiIntPointData* now, const Earlier& earlier) {
    if (!now->GetInputCurveKnown() || !earlier.curveKnown) return false;
    double a[6];
    now->GetInputCurveEnds(a);
    const double* b = earlier.curveEnds;
    const double reach = kMovedShare * earlier.curveLength + kSameValue;
    return Math::Distance(a, b) > reach || Math::Distance(a + 3, b + 3) > reach;
}

// Whether the two input curves turn in opposite senses near their starts.
// Unknown shapes count as not opposite.
bool TurningOpposite(const MultiIntPointData* now, const Earlier& earlier) {
    if (!now->GetInputCurveKnown() || !earlier.curveKnown) return false;
    double a[3];
    now->GetInputCurveTurning(a);
    return Math::Dot(a, earlier.curveTurning) < -kSameValue;
}

// The error of a failed search for the solutions of the curve with the object.
[[noreturn]] void RaiseCannot(tag_t curve, tag_t object) {
    ERROR_raise(__FILE__, __LINE__, POINT_ERR_CANNOT_INTERSECT, "Cannot intersect two object %u and %u", curve, object);
}

// Solutions of one object with the curve by the kernel intersection (method 1),
// each a record whose status word is 0.
void KernelSolutions(MultiIntPointData* data, tag_t object, tag_t curve, std::vector<INT_info_s>* taken) {
    const double tolerance = data->GetUseTolForInters() ? data->GetTolerance()
                                                        : TK_LINEAR_PRECISION * pxsfac.kernel_to_part;
    int n = 0;
    INT_info_s* info = nullptr;
    try {
        if (Intersect(object, curve, tolerance, &n, &info) != 0) RaiseCannot(curve, object);
        if (n == 0 && data->GetIntersectionType() == 0 && srfc1.distance_tolerance > tolerance) {
            INT_free_info(info);
            info = nullptr;
            if (Intersect(object, curve, srfc1.distance_tolerance, &n, &info) != 0) RaiseCannot(curve, object);
        }
    } catch (...) {
        INT_free_info(info);
        throw;
    }
    INT_info_s extended{};
    if (n == 0 && data->GetExtendCurve() && MultiIntPointData_are_lines(object, curve) &&
        MeetOnCarriers(object, curve, &extended)) {
        taken->push_back(extended);
        return;
    }
    for (int k = 0; k < n; ++k)
        if (info[k].status == 0) taken->push_back(info[k]);
    INT_free_info(info);
}

// Solutions by minimum distance (method 0): every place where the curve comes
// within the tolerance of the object, a tenth of it unless the record intersects
// with its tolerance.
void DistanceSolutions(const MultiIntPointData* data, tag_t object, tag_t curve, std::vector<INT_info_s>* taken) {
    const double tolerance = data->GetUseTolForInters() ? data->GetTolerance()
                                                        : data->GetTolerance() * kDistanceToleranceShare;
    int n = 0;
    MIN_record_s* records = nullptr;
    if (TRCRV_min_object_object(curve, object, tolerance, &n, &records) != 0) RaiseCannot(curve, object);
    for (int k = 0; k < n; ++k) {
        const MIN_record_s& r = records[k];
        taken->push_back(INT_info_s{0, r.parameters[0], r.parameters[1], 0.0, {r.point[0], r.point[1], r.point[2]}});
    }
    MIN_free_records(records);
}

// The solution of the legacy routine (method 2), through its shared record: one
// when its status word is 0.
void LegacySolution(tag_t object, tag_t curve, const double* helpPoint, std::vector<INT_info_s>* taken) {
    namespace Acom = Numera::Acom;
    const double origin[3] = {0.0, 0.0, 0.0};
    ACOM_set_int(Acom::kCurveTagByte, static_cast<std::int32_t>(curve));
    ACOM_set_int(Acom::kObjectTagByte, static_cast<std::int32_t>(object));
    ACOM_set_point(Acom::kHelpPointByte, helpPoint ? helpPoint : origin);
    b416();
    if (ACOM_ask_int(Acom::kStatusByte) != 0) return;
    INT_info_s found{};
    found.t = ACOM_ask_double(Acom::kSolutionTByte);
    found.u = ACOM_ask_double(Acom::kSolutionUByte);
    found.v = ACOM_ask_double(Acom::kSolutionVByte);
    ACOM_ask_point(Acom::kSolutionPointByte, found.point);
    taken->push_back(found);
}

// The choice among the data's solutions (see the members of the same names),
// against a snapshot of the earlier data.
void ChooseNearest(MultiIntPointData* data, const double helpPoint[3], const Earlier* earlier) {
    const int n = data->GetNumIntersections();
    if (n == 0) {
        data->SetIntPointCoordinates(helpPoint);
        return;
    }
    std::vector<int> candidates;
    double best = 0.0;
    int chosen = 0;
    for (int i = 0; i < n; ++i) {
        double p[3];
        data->GetIntPointData(i)->GetCoords(p);
        const double d = Math::Distance(p, helpPoint);
        if (i == 0 || d < best - kSameValue) {
            candidates.assign(1, i);
            best = d;
            chosen = i;
        } else if (d < best + kSameValue) {
            candidates.push_back(i);
            chosen = i;
        }
    }
    if (earlier && candidates.size() > 1) {
        const int index = earlier->indexOnInputCurve;
        if (index <= n && std::find(candidates.begin(), candidates.end(), index - 1) != candidates.end())
            chosen = index - 1;
    }
    const IntPointData* s = data->GetIntPointData(chosen);
    double p[3];
    s->GetCoords(p);
    data->SetIntPointCoordinates(p);
    data->SetIntPointIndexOnInputCurve(s->GetInputCurveIndex());
    if (data->GetIntersectionType() == 0) data->SetIntPointIndexOnIntersectingObject(s->GetIntersectingObjectIndex());
}

void NewHelpPoint(const MultiIntPointData* data, const Earlier& earlier, bool forced, double helpPoint[3]) {
    const int n = data->GetNumIntersections();
    if (n == 1) {
        data->GetIntPointCoordinates(helpPoint);
        return;
    }
    std::copy(earlier.coordinates, earlier.coordinates + 3, helpPoint);
    // Unforced, the choice starts from the earlier position unless the curve
    // moved. Without earlier solutions there is no earlier centre: no shift.
    if (n == 0 || (!forced && !CurveMoved(data, earlier)) || earlier.count == 0) return;
    double now[3];
    Mean(data, now);
    for (int k = 0; k < 3; ++k) helpPoint[k] += now[k] - earlier.mean[k];
}

void Resolve(MultiIntPointData* data, const Earlier& earlier, tag_t inputCurve) {
    const int type = data->GetIntersectionType();
    const int n = data->GetNumIntersections();
    auto byHelpPoint = [&](bool forced) {
        double help[3];
        NewHelpPoint(data, earlier, forced, help);
        ChooseNearest(data, help, &earlier);
    };
    // Indices agree when a solution has the earlier choice's rank along the
    // input curve (and, on a closed curve, along the intersecting curve too,
    // unless the curve now turns the other way round).
    auto indicesAgree = [&] {
        const bool closed = type == 0 && IsClosed(inputCurve, data->GetTolerance()) && !TurningOpposite(data, earlier);
        for (int i = 0; i < n; ++i) {
            const IntPointData* s = data->GetIntPointData(i);
            if (s->GetInputCurveIndex() != earlier.indexOnInputCurve) continue;
            if (!closed || s->GetIntersectingObjectIndex() == earlier.indexOnObject) return true;
        }
        return false;
    };
    auto sensesAgree = [&] {
        if (!IsClosed(inputCurve, data->GetTolerance())) return true;
        for (int i = 0; i < n; ++i)
            if (data->GetIntPointData(i)->GetSense() != earlier.senses[i]) return false;
        return true;
    };
    if (type != earlier.type || n != earlier.count) {
        byHelpPoint(false);
    } else if ((type == 0 || sensesAgree()) && indicesAgree()) {
        const int index = earlier.indexOnInputCurve;
        const IntPointData* s = data->GetIntPointData(index - 1);
        double p[3];
        s->GetCoords(p);
        data->SetIntPointCoordinates(p);
        data->SetIntPointIndexOnInputCurve(index);
        if (type == 0) data->SetIntPointIndexOnIntersectingObject(earlier.indexOnObject);
    } else {
        byHelpPoint(true);
    }
    if (n > 1 && n != earlier.count)
        Diagnostic::LogDiagnostic(earlier.count > 0 ? INTERSECTION_MSG_COUNT_CHANGED : INTERSECTION_MSG_FOUND_AGAIN,
                                  INTERSECTION_OWNER_UPDATE, 1);
}

// Computes the data's solutions and settings (see InitCreateMultiIntPointData),
// in a new record or again in a stored one, whose choice fields start over.
void Fill(MultiIntPointData* data, tag_t inputCurve, const tag_t* objects, int count, const double helpPoint[3],
          double tolerance, bool useTolerance, int method, bool reverse, bool extend) {
    // Settings are written where they change (every write is logged for undo).
    const tag_t first = count > 0 ? objects[0] : NULL_TAG;
    const int type = first != NULL_TAG ? IntersectionTypeOf(OCC_ask_prototype_of_occ(first)) : 1;
    if (data->GetIntersectionType() != type) data->StoreIntersectionType(type);
    if (data->GetExtendCurve() != extend) data->SetExtendCurve(extend);
    std::vector<tag_t> list;
    for (int i = 0; i < count; ++i) {
        if (objects[i] == NULL_TAG) continue;
        if (data->GetIntersectionType() == 1 && !RM_is_object(OCC_ask_prototype_of_occ(objects[i]))) continue;
        list.push_back(objects[i]);
    }
    if (data->GetTolerance() != tolerance) data->SetTolerance(tolerance);
    if (data->GetUseTolForInters() != useTolerance) data->SetUseTolForInters(useTolerance);
    data->PopulateIntPointArray(method, helpPoint, list.data(), static_cast<int>(list.size()), inputCurve, reverse);
    TakeCurveShape(data, inputCurve, reverse);
}

}  // namespace


// A line entity, or a solid edge whose kernel curve is a line (read as the line
// it lies on, as the line services read it). The first object decides before the
// second is looked at.
bool MultiIntPointData_are_lines(tag_t a, tag_t b) {
    auto isLine = [](tag_t t) {
        if (t == NULL_TAG || !RM_is_entity(t)) return false;
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(t, &type, &subtype);
        if (type == ES_LINE_TYPE) return true;
        return type == PX_SOLID_TYPE && subtype == PX_SOLID_EDGE && PX_curve_ask_type(t) == TK_CLASS_line;
    };
    return isLine(a) && isLine(b);
}

void MultiIntPointData_compute_again(MultiIntPointData* data, tag_t inputCurve, const tag_t* objects, int count,
                                     const double helpPoint[3], double tolerance, bool reverse, bool extend) {
    const Earlier earlier(data);
    Fill(data, inputCurve, objects, count, helpPoint, tolerance, false, kMethodKernel, reverse, extend);
    if (data->HasIntersectingObjects()) data->RemoveIntersectingObjectsAtt();
    Resolve(data, earlier, inputCurve);
    // The choice always writes the chosen position; the indices it leaves are
    // those of a new record (nothing chosen).
    if (data->GetNumIntersections() == 0 && data->GetIntPointIndexOnInputCurve() != 0)
        data->SetIntPointIndexOnInputCurve(0);
    if ((data->GetNumIntersections() == 0 || data->GetIntersectionType() != 0) &&
        data->GetIntPointIndexOnIntersectingObject() != 0)
        data->SetIntPointIndexOnIntersectingObject(0);
}

namespace Orvo::ModlUtils {

void IntPointData::InitCreateIntPointData(tag_t inputCurve, const double coords[3], double inputCurveParm, double u,
                                          double v) {
    SetInputCurve(inputCurve);
    SetCoords(coords);
    SetInputCurveParm(inputCurveParm);
    SetIntersectingObjectUParm(u);
    SetIntersectingObjectVParm(v);
}

Orvo::OM::Object* IntPointData::GetOptionalAttributes() const { return GetOptAttValues(); }

int MultiIntPointData::SetIntersectionType(tag_t object) {
    StoreIntersectionType(object != NULL_TAG ? IntersectionTypeOf(OCC_ask_prototype_of_occ(object)) : 1);
    return 0;
}

// An index outside the array raises the object manager's index error.
IntPointData* MultiIntPointData::GetIntPointData(int index) const {
    return static_cast<IntPointData*>(GetIntPointDataArrayElem(index));
}

void MultiIntPointData::InitCreateMultiIntPointData(tag_t inputCurve, const tag_t* objects, int count,
                                                    const double helpPoint[3], bool evaluate, double tolerance,
                                                    bool useTolerance, int method, bool reverse, bool extend,
                                                    bool report) {
    Fill(this, inputCurve, objects, count, helpPoint, tolerance, useTolerance, method, reverse, extend);
    if (evaluate) EvaluateIntersectionPointUsingHelpPoint(helpPoint, nullptr);
    if (report && GetNumIntersections() >= 2)
        Diagnostic::LogDiagnostic(INTERSECTION_MSG_SEVERAL, INTERSECTION_OWNER_CREATION, 1);
}

int MultiIntPointData::PopulateIntPointArray(int method, const double* helpPoint, const tag_t* objects, int count,
                                             tag_t curve, bool reversed) {
    const int type = GetIntersectionType();
    struct Found {
        double coords[3], t, u, v;
        int sense;
        bool hasSense;
    };
    std::vector<Found> found;
    EVC_scoped_curve senseCurve(nullptr);
    for (int i = 0; i < count; ++i) {
        const tag_t object = objects[i];
        if (object == NULL_TAG) continue;
        std::vector<INT_info_s> taken;
        try {
            switch (method) {
            case kMethodDistance: DistanceSolutions(this, object, curve, &taken); break;
            case kMethodKernel: KernelSolutions(this, object, curve, &taken); break;
            case kMethodLegacy: LegacySolution(object, curve, helpPoint, &taken); break;
            default: break;  // no solution
            }
        } catch (const Error::Exception& e) {
            if (e.IsOutOfMemory()) throw;
            if (e.Code() == POINT_ERR_CANNOT_INTERSECT) throw;
            RaiseCannot(curve, object);
        }
        // One evaluator of the input curve serves the senses of all solutions,
        // and the object's normals are set up once for all of its own.
        if (type == 1 && !taken.empty() && !senseCurve.curve) senseCurve.curve = EVC_initialize(curve);
        ObjectNormals normals(type == 1 && !taken.empty() ? object : NULL_TAG);
        for (const INT_info_s& k : taken) {
            Found f{{k.point[0], k.point[1], k.point[2]}, reversed ? 1.0 - k.t : k.t, k.u, k.v, 0, false};
            if (type == 1)
                f.hasSense = SenseOf(senseCurve.curve, reversed, normals, k.t, f.u, f.v, k.point, &f.sense) == 0;
            found.push_back(f);
        }
    }
    // Along the input curve by exact comparison (a tolerance would break the
    // ordering the sort needs); ties keep the order they were found in.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.t < b.t; });
    const int n = static_cast<int>(found.size());
    // The ranks along the intersecting object come from the largest u first:
    // when the first solution along the input curve is not the one of the
    // largest u (the curves run the same way), the ranks count down from n.
    double largestU = 0.0;
    for (int i = 0; i < n; ++i) largestU = i == 0 ? found[i].u : std::max(largestU, found[i].u);
    const bool countDown = n > 0 && std::fabs(found[0].u - largestU) > kSameValue;
    // The records of the solutions already held are written again (every field
    // as a new one would have it); only the missing ones are made, and surplus
    // ones go with the shortened array.
    const int held = std::min(n, GetIntPointDataArrayLength());
    SetNumberIntPointData(n);
    SetNumIntersections(n);
    for (int i = 0; i < n; ++i) {
        const bool reused = i < held;
        IntPointData* s = reused ? GetIntPointData(i)
                                 : IntPointDataFactory::CreateIntPointData(NULL_TAG, found[i].coords, found[i].t,
                                                                           found[i].u, found[i].v);
        // A reused record is written where it changes: every write is logged
        // for undo, a tag's with its reference.
        if (reused) {
            if (s->GetInputCurve() != NULL_TAG) s->SetInputCurve(NULL_TAG);
            s->SetCoords(found[i].coords);
            s->SetInputCurveParm(found[i].t);
            s->SetIntersectingObjectUParm(found[i].u);
            s->SetIntersectingObjectVParm(found[i].v);
            if (s->HasIntersectingObject()) s->RemoveIntersectingObjectAtt();
        }
        const int objectIndex = type == 0 ? (countDown ? n - i : i + 1) : 0;
        const int sense = type == 1 && found[i].hasSense ? found[i].sense : 0;
        if (!reused || s->GetInputCurveIndex() != i + 1) s->SetInputCurveIndex(i + 1);
        if (reused ? s->GetIntersectingObjectIndex() != objectIndex : objectIndex != 0)
            s->SetIntersectingObjectIndex(objectIndex);
        if (reused ? s->GetSense() != sense : sense != 0) s->SetSense(sense);
        if (!reused) SetIntPointData(i, s);
    }
    return 0;
}

int MultiIntPointData::EvaluateIntersectionPointUsingHelpPoint(const double helpPoint[3],
                                                               const MultiIntPointData* earlier) {
    if (earlier) {
        const Earlier taken(earlier);
        ChooseNearest(this, helpPoint, &taken);
    } else {
        ChooseNearest(this, helpPoint, nullptr);
    }
    return 0;
}

void MultiIntPointData::GetNewHelpPoint(const MultiIntPointData* earlier, bool forced, double helpPoint[3]) const {
    NewHelpPoint(this, Earlier(earlier), forced, helpPoint);
}

int MultiIntPointData::ResolveMultiplicity(const MultiIntPointData* earlier, tag_t inputCurve) {
    Resolve(this, Earlier(earlier), inputCurve);
    return 0;
}

void MultiIntPointData::RemoveIntersectingObjectAtt() {
    if (HasIntersectingObjects()) RemoveIntersectingObjectsAtt();
    const int n = std::min(GetNumIntersections(), GetIntPointDataArrayLength());
    for (int i = 0; i < n; ++i) {
        IntPointData* s = GetIntPointData(i);
        if (s->HasIntersectingObject()) s->RemoveIntersectingObjectAtt();
    }
}

}  // namespace Orvo::ModlUtils
