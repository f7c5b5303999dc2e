// Planes from objects of the analysis application: the evaluation of each method
// type from the stored inputs, and the switch of a plane's definition between
// this kind and the constraint-defined one.
#include "frames/plane_cae.h"

#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om_cast.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "core/ModlUtils_ISoParmDirector.h"
#include "core/ModlUtils_ISoParmLocator.h"
#include "core/ModlUtils_ISoParmOperator.h"
#include "core/caegeom_utility.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "frames/PLANE.h"
#include "frames/plane.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tangent_plane.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "timeline/motion.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;
using Orvo::ModlUtils::ISoParmDirector;
using Orvo::ModlUtils::ISoParmOperator;

namespace {

// Analysis objects are entities of this type; their edges have this subtype,
// their planar faces that one.
constexpr int kAnalysisType = 31;
constexpr int kAnalysisEdgeSubtype = 10;
constexpr int kAnalysisPlanarSubtype = 9;
// Face and edge kinds of the application's data: planar, and the two axial ones.
constexpr int kPlanarKind = 2;
constexpr int kCylindricalKind = 3;
constexpr int kConicalKind = 5;

// Unit-vector tolerances the methods use: directions of frames and faces at
// 1e-10, normals that come out of a construction at the looser 1e-6.
constexpr double kDirectionUnitTolerance = 1e-10;
constexpr double kNormalUnitTolerance = 1e-6;
// Two operators' normals this close to parallel (|cos|) give the plane midway.
constexpr double kParallelOperatorsCosine = 0.999;
// A director within this sine of the reference normal makes no angled plane.
constexpr double kAngledPlaneParallelSine = 0.001;
// Squared lengths at which the bisector's vectors and distances count as zero,
// and the angle (degrees) or sine difference at which it counts as exact.
constexpr double kBisectorZero2 = 1e-20;
constexpr double kBisectorExact = 1e-10;
// The line-intersection routine's answer for a crossing.
constexpr int kLinesMeet = 2;
// The error codes of a type-20 director whose line cannot give a point.
constexpr int kNotLinearCode = 1520001;
constexpr int kZeroLineCode = 1520008;

// Type and subtype of an entity; -1 for no object or one that is no entity (a
// role object).
int TypeOf(tag_t tag, int* subtype = nullptr) {
    if (!OM::TagIfOfClass<RM_entity>(tag)) return -1;
    int type = 0, sub = 0;
    RM_ask_entity_type_and_subtype(tag, &type, &sub);
    if (subtype) *subtype = sub;
    return type;
}

int SubtypeOf(tag_t tag) {
    int subtype = -1;
    TypeOf(tag, &subtype);
    return subtype;
}

bool Unit(const double v[3], double tolerance, double out[3]) {
    double length = 0;
    return VEC3_unitize(v, tolerance, &length, out) == 1;
}

// The frame of an operator: origin and its three axis rows.
struct Frame {
    double origin[3];
    double axes[9];
};

Frame FrameOf(ISoParmOperator* op) {
    Frame f{};
    op->ask_csys_for_object(f.origin, f.axes);
    return f;
}

// Writes origin and the matrix of the normal (negated when flipped); false, with
// nothing written, for a normal that gives no matrix.
bool PlaceByNormal(const double at[3], const double normal[3], bool flip, Point3* origin, MTX3_s* matrix) {
    const double n[3] = {flip ? -normal[0] : normal[0], flip ? -normal[1] : normal[1], flip ? -normal[2] : normal[2]};
    MTX3_s m;
    if (!MTX3_init_z(n, &m)) return false;
    *matrix = m;
    *origin = {at[0], at[1], at[2]};
    return true;
}

double ValueOf(tag_t exp) { return exp != NULL_TAG ? EXP_ask_value_of_exp_tag(exp) : 0.0; }

// ---- Type 2: through an edge or along a face ---------------------------------------------

int ThroughEdgeOrFace(int count, const tag_t* tags, bool flip, Point3* origin, MTX3_s* matrix) {
    if (count < 1) return 1;
    const tag_t object = tags[0];
    double at[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    if (SubtypeOf(object) == kAnalysisEdgeSubtype) {
        int kind = 0;
        double v1 = 0, v2 = 0;
        if (CAEGEOM_UTILITY_edge_ask_type(object, &kind, at, normal, &v1, &v2) != 0) return 1;
        if (kind != kPlanarKind && kind != kCylindricalKind) return 1;
    } else {
        double direction[3], v1 = 0, v2 = 0;
        int kind = 0, status = 0;
        get_caegeom_face_ref_data(object, at, direction, &v1, &v2, &kind, &status);
        double unit[3];
        if ((kind == kPlanarKind || kind == kCylindricalKind || kind == kConicalKind) &&
            !Unit(direction, kDirectionUnitTolerance, unit))
            return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 2: face %u has a zero direction", object);
        if (kind == kPlanarKind) {
            for (int i = 0; i < 3; ++i) normal[i] = unit[i];
        } else if (kind == kCylindricalKind || kind == kConicalKind) {
            // A plane containing the axis.
            double across[3], n[3];
            VEC3_ask_perpendicular(unit, across);
            Math::Cross(unit, across, n);
            Unit(n, kDirectionUnitTolerance, normal);
        } else {
            return 1;
        }
    }
    if (!PlaceByNormal(at, normal, flip, origin, matrix))
        return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 2: object %u gives no normal", object);
    return 1;
}

// ---- Type 10: two operators ----------------------------------------------------------------

// The plane bisecting the two operators' planes, or -1.
int Bisector(ISoParmOperator* op0, ISoParmOperator* op1, const Frame& f0, const Frame& f1, const double e0[3],
             const double e1[3], bool flip, Point3* origin, MTX3_s* matrix) {
    const double* z0 = f0.axes + 6;
    const double* z1 = f1.axes + 6;
    double c[3], line[3];
    Math::Cross(e0, e1, c);
    const double sine = Math::Norm(c);
    Unit(c, kDirectionUnitTolerance, line);
    const double alpha = std::fabs(sine - 1.0) <= kBisectorExact ? 90.0 : std::asin(sine) * Math::kDegreesPerRadian;
    double at[3];
    if (SubtypeOf(op0->ask_operator_geometry()) == kAnalysisPlanarSubtype &&
        SubtypeOf(op1->ask_operator_geometry()) == kAnalysisPlanarSubtype) {
        int status = 0;
        double point[3], direction[3];
        h634(f0.origin, z0, f1.origin, z1, &status, point, direction);
        if (status != 2) return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 10: planes do not meet");
        for (int i = 0; i < 3; ++i) {
            at[i] = point[i] + 0.5 * direction[i];
            line[i] = direction[i];
        }
    } else {
        double w[3];
        Math::Cross(z0, z1, w);
        if (Math::Dot(w, w) <= kBisectorZero2)
            return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 10: operator normals parallel");
        Unit(w, 0.0, line);
        const double beta = 180.0 - alpha;
        for (int i = 0; i < 3; ++i) at[i] = 0.5 * (f0.origin[i] + f1.origin[i]);
        const double gap[3] = {f1.origin[0] - f0.origin[0], f1.origin[1] - f0.origin[1], f1.origin[2] - f0.origin[2]};
        if (std::fabs(beta) > kBisectorExact && std::fabs(alpha) > kBisectorExact &&
            Math::Dot(gap, gap) > kBisectorZero2) {
            const double s = Math::Dot(gap, z1);
            for (int i = 0; i < 3; ++i) at[i] = f0.origin[i] + s * z1[i];
            if (std::fabs(beta - 90.0) > kBisectorExact) {
                const double r = std::fabs(s) / std::tan(beta * Math::kRadiansPerDegree);
                double across[3], u[3];
                Math::Cross(z1, line, across);
                Unit(across, 0.0, u);
                double plus[3], minus[3];
                for (int i = 0; i < 3; ++i) {
                    plus[i] = at[i] + r * u[i];
                    minus[i] = at[i] - r * u[i];
                }
                auto along = [&](const double p[3]) {
                    const double d[3] = {p[0] - f0.origin[0], p[1] - f0.origin[1], p[2] - f0.origin[2]};
                    return std::fabs(Math::Dot(d, z0));
                };
                const double* chosen = along(plus) < along(minus) - kBisectorExact ? plus : minus;
                for (int i = 0; i < 3; ++i) at[i] = chosen[i];
            }
        }
    }
    const double mean[3] = {0.5 * (e0[0] + e1[0]), 0.5 * (e0[1] + e1[1]), 0.5 * (e0[2] + e1[2])};
    double n[3], y[3], z[3], t[3];
    Unit(mean, 0.0, n);
    Math::Cross(n, line, t);
    Unit(t, 0.0, y);
    Math::Cross(line, y, t);
    Unit(t, 0.0, z);
    if (flip)
        for (double& v : z) v = -v;
    MTX3_s m;
    if (!MTX3_init_x_y_z(line, y, z, &m))
        return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 10: no frame from the bisector");
    *matrix = m;
    *origin = {at[0], at[1], at[2]};
    return 1;
}

int TwoOperators(int count, const tag_t* tags, bool flip, Point3* origin, MTX3_s* matrix) {
    ISoParmOperator* op0 = count >= 2 ? OM::TagIfOfClass<ISoParmOperator>(tags[0]) : nullptr;
    ISoParmOperator* op1 = count >= 2 ? OM::TagIfOfClass<ISoParmOperator>(tags[1]) : nullptr;
    if (!op0 || !op1) return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 10: two operators needed");
    const Frame f0 = FrameOf(op0), f1 = FrameOf(op1);
    double e0[3], e1[3];
    Unit(f0.axes + 6, kNormalUnitTolerance, e0);
    Unit(f1.axes + 6, kNormalUnitTolerance, e1);
    if (std::fabs(Math::Dot(e0, e1)) >= kParallelOperatorsCosine) {
        const double gap[3] = {f1.origin[0] - f0.origin[0], f1.origin[1] - f0.origin[1], f1.origin[2] - f0.origin[2]};
        const double t = Math::Dot(gap, e0) / 2;
        const double at[3] = {f0.origin[0] + t * e0[0], f0.origin[1] + t * e0[1], f0.origin[2] + t * e0[2]};
        PlaceByNormal(at, e0, flip, origin, matrix);
        return 1;
    }
    return Bisector(op0, op1, f0, f1, e0, e1, flip, origin, matrix);
}

// ---- Types 11 and 13: tangent to a face -------------------------------------------------------

int TangentToFace(int count, const tag_t* tags, bool flip, Point3* origin, MTX3_s* matrix) {
    if (count < 1) return 1;
    const bool pointFirst = count >= 2 && TypeOf(tags[0]) == ES_POINT_TYPE;
    const tag_t face = pointFirst ? tags[1] : tags[0];
    double reference[3], direction[3], v1 = 0, v2 = 0;
    int kind = 0, status = 0;
    get_caegeom_face_ref_data(face, reference, direction, &v1, &v2, &kind, &status);
    if (status != 0) return 1;
    double through[3] = {0, 0, 0};
    if (count == 1) {
        double uv[2] = {0, 0};
        CAEGEOM_UTILITY_face_ask_xyz(face, uv, through);
    } else {
        ES_ask_coordinates_of_point(pointFirst ? tags[0] : tags[1], through);
    }
    // The face data the application gives after the kind: point, direction, values.
    double data[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int dataKind = 0;
    CAEGEOM_UTILITY_face_ask_type(face, &dataKind, data, data + 3, data + 6);
    double at[3], normal[3];
    int tangentStatus = 2;
    v6057(through, kind == kCylindricalKind ? V6057_CYLINDER : V6057_CONE_OR_PLANE, reference, data, at, normal,
          &tangentStatus);
    if (tangentStatus == 2) return 1;
    double unit[3];
    if (!Unit(normal, kNormalUnitTolerance, unit)) return 1;
    PlaceByNormal(at, unit, flip, origin, matrix);
    return 1;
}

// ---- Type 19: offset from an operator ----------------------------------------------------

int OffsetFromOperator(int count, const tag_t* tags, tag_t exp, bool flip, Point3* origin, MTX3_s* matrix) {
    ISoParmOperator* op = nullptr;
    for (int i = 0; i < count && !op; ++i) op = OM::TagIfOfClass<ISoParmOperator>(tags[i]);
    if (!op) return 1;
    const Frame f = FrameOf(op);
    double n[3];
    if (!Unit(f.axes + 6, kDirectionUnitTolerance, n)) return 1;
    if (flip)
        for (double& v : n) v = -v;
    const double value = ValueOf(exp);
    const double at[3] = {f.origin[0] + value * n[0], f.origin[1] + value * n[1], f.origin[2] + value * n[2]};
    PlaceByNormal(at, n, false, origin, matrix);
    return 1;
}

// ---- Type 20: through a director at an angle to an operator --------------------------------

// The point of a director's geometry the plane turns about: the middle of a line
// or of an analysis edge; the director's own point otherwise.
void PointOfDirector(ISoParmDirector* director, double p[3]) {
    tag_t geometry = NULL_TAG;
    CAEGEOM_UTILITY_ask_geometry(director->ask_director(), &geometry);
    if (geometry == NULL_TAG) return;
    if (TypeOf(geometry) == ES_LINE_TYPE) {
        const Calc::CurveHandle curve(EVC_initialize(geometry));
        if (!curve || EVC_ask_curve_type(curve.get()) != EVC_line)
            ERROR_raise(__FILE__, __LINE__, kNotLinearCode, "Curve %u is not linear", geometry);
        EVC_line_data_s line{};
        EVC_ask_line_data(curve.get(), &line);
        if (!(std::fabs(line.length) > EQ_ask_length_tolerance()))
            ERROR_raise(__FILE__, __LINE__, kZeroLineCode, "Direction vector of line %u is zero", geometry);
        for (int i = 0; i < 3; ++i) p[i] = 0.5 * (line.start[i] + line.end[i]);
    } else if (SubtypeOf(geometry) == kAnalysisEdgeSubtype) {
        CAEGEOM_UTILITY_edge_ask_midpoint(geometry, p);
    }
}

int AtAngle(int count, const tag_t* tags, tag_t exp, Point3* origin, MTX3_s* matrix) {
    Point3 p{0, 0, 0};
    Vector3 d{0, 0, 0};
    ISoParmDirector* director = nullptr;
    ISoParmOperator* op = nullptr;
    Frame reference{};
    for (int i = 0; i < count; ++i) {
        if (auto* found = OM::TagIfOfClass<ISoParmDirector>(tags[i])) {
            found->ask_direction(&p, &d);
            director = found;
        } else if (auto* foundOp = OM::TagIfOfClass<ISoParmOperator>(tags[i])) {
            op = foundOp;
            reference = FrameOf(op);
        }
    }
    // Both the line the plane turns about and the reference frame it turns from
    // are needed: without either there is no plane to place.
    if (!director) return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 20: no director among the inputs");
    if (!op) return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 20: no operator among the inputs");
    PointOfDirector(director, p.data());
    double n[3];
    if (!Unit(reference.axes + 6, kDirectionUnitTolerance, n))
        return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 20: the operator's normal is zero");
    if (VEC3_is_parallel(d.data(), n, kAngledPlaneParallelSine))
        return RDEBUG_REFUSE(PLANE_CAE_DIRECTION_ALONG_NORMAL, "CAE_PLANE_UTILS_evaluate_plane",
                             "type 20: director along the reference normal");
    double y[3];
    Math::Cross(n, d.data(), y);
    MTX3_s m;
    if (!MTX3_init_y_z(y, n, &m))
        return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 20: no frame about the director");
    double motion[16];
    if (get_axis_rota_motion(p.data(), m.m, ValueOf(exp), motion) != 0)
        return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 20: the rotation by %g degrees failed",
                             ValueOf(exp));
    // The Y and Z rows turn with the rotation (its 3x3 block acts on columns).
    MTX3_s turned = m;
    for (int row = 1; row < 3; ++row)
        for (int i = 0; i < 3; ++i)
            turned.m[3 * row + i] = motion[4 * i] * m.m[3 * row] + motion[4 * i + 1] * m.m[3 * row + 1] +
                                    motion[4 * i + 2] * m.m[3 * row + 2];
    *matrix = turned;
    *origin = p;
    return 1;
}

// ---- Type 22: a locator and a director ---------------------------------------------------

int LocatorAndDirector(int count, const tag_t* tags, bool flip, Point3* origin, MTX3_s* matrix) {
    if (count < 2) return 1;
    const int locator = OM::TagIfOfClass<POINT_locator>(tags[0])   ? 0
                        : OM::TagIfOfClass<POINT_locator>(tags[1]) ? 1
                                                                   : -1;
    // Without a locator the plane has no point to pass through.
    if (locator < 0) return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 22: no locator among the inputs");
    double at[3];
    OM::TagToPointer<POINT_locator>(tags[locator])->ask_location(at);
    Point3 p;
    Vector3 d;
    OM::TagToPointer<ISoParmDirector>(tags[1 - locator])->ask_direction(&p, &d);
    double unit[3];
    if (!Unit(d.data(), kNormalUnitTolerance, unit))
        return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 22: the director's direction is zero");
    PlaceByNormal(at, unit, flip, origin, matrix);
    return 1;
}

// ---- Type 27: two directors ----------------------------------------------------------------

int TwoDirectors(int count, const tag_t* tags, bool flip, Point3* origin, MTX3_s* matrix) {
    if (count < 2) return 1;
    Point3 p0, p1;
    Vector3 d0, d1;
    OM::TagToPointer<ISoParmDirector>(tags[0])->ask_direction(&p0, &d0);
    OM::TagToPointer<ISoParmDirector>(tags[1])->ask_direction(&p1, &d1);
    if (VEC3_is_parallel(d0.data(), d1.data(), kDirectionUnitTolerance)) ERROR_lprintf("Lines are parallel\n");
    const double q0[3] = {p0.x + d0.x, p0.y + d0.y, p0.z + d0.z};
    const double q1[3] = {p1.x + d1.x, p1.y + d1.y, p1.z + d1.z};
    int status = 0;
    double c[3], n[3];
    Math::Cross(d0.data(), d1.data(), c);
    // Parallel directors give no normal: the plane cannot be placed.
    if (!Unit(c, kDirectionUnitTolerance, n))
        return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 27: parallel directors give no normal");
    double meet[3] = {origin->x, origin->y, origin->z};
    j0329(p0.data(), q0, p1.data(), q1, &status, meet);
    // Skew directors have no common point for the plane to pass through.
    if (status != kLinesMeet) {
        ERROR_lprintf("No intersection found\n");
        return RDEBUG_REFUSE(-1, "CAE_PLANE_UTILS_evaluate_plane", "type 27: the directors do not meet");
    }
    if (flip)
        for (double& v : n) v = -v;
    MTX3_s m;
    if (!MTX3_init_y_z(d1.data(), n, &m)) return -1;
    *matrix = m;
    *origin = {meet[0], meet[1], meet[2]};
    return 1;
}

}  // namespace

int CAE_PLANE_UTILS_evaluate_plane(int count, const tag_t* tags, int methodType, tag_t exp, bool flip, Point3* origin,
                                   MTX3_s* matrix) {
    switch (methodType) {
    case 2: return ThroughEdgeOrFace(count, tags, flip, origin, matrix);
    case 10: return TwoOperators(count, tags, flip, origin, matrix);
    case 11:
    case 13: return TangentToFace(count, tags, flip, origin, matrix);
    case 19: return OffsetFromOperator(count, tags, exp, flip, origin, matrix);
    case 20: return AtAngle(count, tags, exp, origin, matrix);
    case 22: return LocatorAndDirector(count, tags, flip, origin, matrix);
    case 27: return TwoDirectors(count, tags, flip, origin, matrix);
    default: return 1;
    }
}

bool PLANE__replace_parms(tag_t plane, int count, const tag_t* tags) {
    if (count <= 0 || !tags) return false;
    bool analysisInput = false;
    for (int i = 0; i < count && !analysisInput; ++i) analysisInput = TypeOf(tags[i]) == kAnalysisType;
    const bool isCae = PLANE__is_cae(plane);
    if (analysisInput == isCae) return false;
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    SO_parms* made = nullptr;
    {
        // The new definition's expressions are made in the plane's part, not in
        // whichever part is the work part.
        const tag_t work = CONTEXT_ask_work_part();
        const tag_t own = PART_ask_part_of_object(plane);
        const bool switched = own != NULL_TAG && own != work && work != NULL_TAG;
        struct WorkPartRestore {
            tag_t part;
            bool switched;
            ~WorkPartRestore() {
                if (switched) CONTEXT_set_work_part(part);
            }
        } restore{work, switched};
        if (switched) CONTEXT_set_work_part(own);
        made = analysisInput ? static_cast<SO_parms*>(PLANE_CAE_parmsFactory::from_constraints(&data))
                             : static_cast<SO_parms*>(PLANE_CONSTR_parmsFactory::from_constraints(&data));
    }
    SO_delete_parms(plane);
    SO_set_parms(plane, made);
    return true;
}
