// The classification of faces, edges and curve entities for constraints and
// dimensions: face data from the modelling application's face records, edges
// from the kernel, curve entities from their evaluators.
#include "figurutil/classify.h"

#include <cmath>
#include <limits>
#include <memory>

#include "bedrock/debug.h"
#include "calculus/curve_handle.h"
#include "calculus/evaluator.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "figurutil/constraint.h"
#include "instances/occ.h"
#include "timeline/frec.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "tvkernel/tvkernel.h"

namespace {

using Orvo::Math::Dot;
using Orvo::Math::Norm;

// The surface class of a solid face with its face data (point, axis or normal
// with the face's sense, box, radius); 0 for what is no face.
struct FaceData {
    // Stays 0 when the object is no face or its data could not be read, so the class has to be
    // tested before any other field is used.
    int type = 0;
    double point[3] = {};
    double direction[3] = {};
    // Indices 0 to 2 hold one corner's x, y and z and 3 to 5 the opposite corner's, which is how
    // CONSTRAINT_ask_face_bounded_axis picks its corners.
    double box[6] = {};
    double radius = 0.0;
};

// Reads through the prototype, so for an occurrence the point, direction and box are in the
// prototype's coordinates, without the occurrence's transform.
FaceData DataOf(tag_t face) {
    FaceData data;
    const tag_t prototype = OCC_ask_prototype_of_occ(face);
    if (prototype == NULL_TAG || !ES_solid_is_a_face(prototype)) return data;
    double second = 0.0;
    int sense = 0;
    // The query is handed the fields directly, so the class is reset on failure; otherwise a
    // partly filled record could pass for a real face.
    if (TX_face_ask_data(prototype, &data.type, data.point, data.direction, data.box, &data.radius, &second, &sense) !=
        0)
        data.type = 0;
    return data;
}

// Narrower than what CONSTRAINT_ask_defining_axis accepts: a plane has a defining axis there but
// is not axial here.
bool IsAxialType(int type) {
    return type == TK_CLASS_cyl || type == TK_CLASS_cone || type == TK_CLASS_torus || type == TK_CLASS_spun;
}

bool IsSolidEdge(tag_t object) {
    const tag_t prototype = OCC_ask_prototype_of_occ(object);
    if (prototype == NULL_TAG) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(prototype, &type, &subtype);
    return type == PX_SOLID_TYPE && subtype == PX_SOLID_EDGE;
}

using Evaluator = Orvo::Calc::CurveHandle;

// The evaluator of a curve entity (not of an edge); null for anything else.
Evaluator CurveOf(tag_t object) {
    // Edges and faces are turned away before an evaluator is made, so callers must handle edges
    // through the kernel first.
    if (object == NULL_TAG || IsSolidEdge(object) || CONSTRAINT_is_face(object)) return nullptr;
    return Evaluator(EVC_initialize(object));
}

int EdgeCurveType(tag_t edge) { return IsSolidEdge(edge) ? PX_curve_ask_type(OCC_ask_prototype_of_occ(edge)) : 0; }

// The normal must have unit length, since the dot product is scaled by it: a point 0.5 off the
// plane measures 1.0 with a normal of length 2.
double DistanceToPlane(const double point[3], const double planePoint[3], const double normal[3]) {
    const double d[3] = {point[0] - planePoint[0], point[1] - planePoint[1], point[2] - planePoint[2]};
    return std::fabs(Dot(d, normal));
}

// The distance of a point from the line through `a` along the unit `u`.
double DistanceToLine(const double point[3], const double a[3], const double u[3]) {
    const double d[3] = {point[0] - a[0], point[1] - a[1], point[2] - a[2]};
    const double along = Dot(d, u);
    // Pythagoras: with d = (3, 4, 0) and u = (1, 0, 0) this is sqrt(25 - 9) = 4. For a point on
    // the line, rounding can make the difference slightly negative, and the clamp keeps the root
    // from giving NaN.
    return std::sqrt(std::max(0.0, Dot(d, d) - along * along));
}

}  // namespace

bool CONSTRAINT_is_face(tag_t object) {
    const tag_t prototype = object == NULL_TAG ? NULL_TAG : OCC_ask_prototype_of_occ(object);
    return prototype != NULL_TAG && ES_solid_is_a_face(prototype);
}

bool CONSTRAINT_is_solid_edge(tag_t object) { return IsSolidEdge(object); }

bool CONSTRAINT_is_curve_or_edge(tag_t object) { return IsSolidEdge(object) || CurveOf(object) != nullptr; }

bool CONSTRAINT_is_face_planar(tag_t face) { return DataOf(face).type == TK_CLASS_plane; }
bool CONSTRAINT_is_face_axial(tag_t face) { return IsAxialType(DataOf(face).type); }
bool CONSTRAINT_is_face_cylindrical(tag_t face) { return DataOf(face).type == TK_CLASS_cyl; }

// Any failing step, including a failed data query, gives CONSTRAINT_ERR_NOT_PLANAR.
int CONSTRAINT_ask_defining_plane(tag_t face, double point[3], double normal[3]) {
    // The face records give a plane's normal with the face's sense.
    int type = 0;
    double p[3], n[3], unit[3], length = 0.0;
    if (!CONSTRAINT_is_face(face) || CM_get_face_data(OCC_ask_prototype_of_occ(face), &type, p, n) != 0 ||
        type != TK_CLASS_plane)
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NOT_PLANAR, "CONSTRAINT_ask_defining_plane", "%u is no planar face (%d)",
                             face, type);
    if (VEC3_unitize(n, Orvo::Numera::kZeroVectorTolerance, &length, unit) == 0)
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NOT_PLANAR, "CONSTRAINT_ask_defining_plane", "face %u: zero normal", face);
    // Written only after every check has passed, so a refusal leaves the caller's arrays as they
    // were.
    for (int k = 0; k < 3; ++k) {
        point[k] = p[k];
        normal[k] = unit[k];
    }
    return 0;
}

int CONSTRAINT_ask_planar_face_normal(tag_t face, double normal[3]) {
    double point[3];
    return CONSTRAINT_ask_defining_plane(face, point, normal);
}

// A face that is not planar answers false. The given normal must have unit length, as it also
// serves to measure the distance.
bool CONSTRAINT_is_face_coplanar(tag_t face, const double point[3], const double normal[3]) {
    double q[3], n[3];
    if (CONSTRAINT_ask_defining_plane(face, q, n) != 0) return false;
    // Opposite normals count as parallel, so the side a face looks to does not matter. With the
    // directions matched, one point's distance decides: a plane at z = 6 against a point at z =
    // 6.5 is 0.5 off and fails.
    return VEC3_is_parallel(n, normal, Orvo::Numera::kAngleTolerance) &&
           DistanceToPlane(q, point, normal) <= EQ_ask_length_tolerance();
}

int CONSTRAINT_ask_cylinder_radius(tag_t face, double* radius) {
    const FaceData data = DataOf(face);
    if (data.type != TK_CLASS_cyl)
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NOT_CYLINDRICAL, "CONSTRAINT_ask_cylinder_radius",
                             "%u is no cylindrical face (%d)", face, data.type);
    *radius = data.radius;
    return 0;
}

// Projects the corners of the face's box onto its axis and returns the two extremes. A cylinder of
// radius 2 about the z direction through (1, 2, 0), with a box from z = 0 to 6, gives (1, 2, 0)
// and (1, 2, 6). When the axis runs oblique to the box, the corners can project beyond the face
// itself.
int CONSTRAINT_ask_face_bounded_axis(tag_t face, double start[3], double end[3]) {
    const FaceData data = DataOf(face);
    double u[3], a[3];
    // The axis query takes the direction before the point, the reverse of
    // CONSTRAINT_ask_defining_plane.
    if (!IsAxialType(data.type) || CONSTRAINT_ask_defining_axis(face, u, a) != 0)
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NO_DEFINING_AXIS, "CONSTRAINT_ask_face_bounded_axis",
                             "%u is no axial face (%d)", face, data.type);
    // The infinities make the first corner set both limits.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    // Each bit of the counter chooses one coordinate: corner 5 (binary 101) takes box[3], box[1]
    // and box[5].
    for (int corner = 0; corner < 8; ++corner) {
        const double c[3] = {data.box[(corner & 1) ? 3 : 0] - a[0], data.box[(corner & 2) ? 4 : 1] - a[1],
                             data.box[(corner & 4) ? 5 : 2] - a[2]};
        const double along = Dot(c, u);
        low = std::min(low, along);
        high = std::max(high, along);
    }
    // low belongs to start, so start to end runs along the axis direction u.
    for (int k = 0; k < 3; ++k) {
        start[k] = a[k] + low * u[k];
        end[k] = a[k] + high * u[k];
    }
    return 0;
}

// flags may be null when only the count is wanted; otherwise it needs room for count entries.
int CONSTRAINT_ask_faces_axial(const tag_t faces[], int count, int flags[]) {
    int axial = 0;
    for (int i = 0; i < count; ++i) {
        const bool is = CONSTRAINT_is_face_axial(faces[i]);
        if (flags) flags[i] = is ? 1 : 0;
        axial += is ? 1 : 0;
    }
    return axial;
}

// Every face is compared with the first one, not with its neighbours; fewer than two faces are
// never coaxial.
bool CONSTRAINT_ask_faces_coaxial(const tag_t faces[], int count) {
    if (count < 2) return false;
    double u0[3], a0[3];
    // The axial test is needed besides the axis query, because a plane also yields an axis: a
    // cylinder's end face would otherwise count as coaxial with its side.
    if (!CONSTRAINT_is_face_axial(faces[0]) || CONSTRAINT_ask_defining_axis(faces[0], u0, a0) != 0) return false;
    for (int i = 1; i < count; ++i) {
        double u[3], a[3];
        if (!CONSTRAINT_is_face_axial(faces[i]) || CONSTRAINT_ask_defining_axis(faces[i], u, a) != 0) return false;
        // Parallel directions make one point of the second axis enough: z axes through (1, 2) and
        // (1, 7) lie 5 apart and fail.
        if (!VEC3_is_parallel(u, u0, Orvo::Numera::kAngleTolerance) ||
            DistanceToLine(a, a0, u0) > EQ_ask_length_tolerance())
            return false;
    }
    return true;
}

// The point and the result are in the prototype's coordinates, as no occurrence transform is
// applied. The face bounds the answer: for a side of radius 2 about (1, 2) ending at z = 6, the
// point (10, 2, 50) gives (3, 2, 6) on the rim.
int CONSTRAINT_find_closest_point_on_face(tag_t face, const double point[3], double closest[3]) {
    if (!CONSTRAINT_is_face(face))
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NO_CLOSEST_POINT, "CONSTRAINT_find_closest_point_on_face", "%u is no face",
                             face);
    double result[7];
    int status = 0;
    pxclpt(OCC_ask_prototype_of_occ(face), point, nullptr, result, &status);
    if (status != 0)
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NO_CLOSEST_POINT, "CONSTRAINT_find_closest_point_on_face",
                             "face %u: closest point status %d", face, status);
    // The closest point occupies entries 4 to 6 of the result.
    for (int k = 0; k < 3; ++k) closest[k] = result[4 + k];
    return 0;
}

// Also false when the closest point query is refused, so false does not prove that the object is a
// face.
bool CONSTRAINT_is_point_on_face(const double point[3], tag_t face) {
    double closest[3];
    if (CONSTRAINT_find_closest_point_on_face(face, point, closest) != 0) return false;
    const double d[3] = {closest[0] - point[0], closest[1] - point[1], closest[2] - point[2]};
    return Norm(d) <= EQ_ask_length_tolerance();
}

bool CONSTRAINT_is_linear(tag_t object) {
    // Edges must branch off first, because CurveOf answers null for them.
    if (IsSolidEdge(object)) return EdgeCurveType(object) == TK_CLASS_line;
    const Evaluator curve = CurveOf(object);
    return curve && EVC_ask_curve_type(curve.get()) == EVC_line;
}

int CONSTRAINT_ask_line_data(tag_t object, double start[3], double end[3]) {
    if (IsSolidEdge(object)) {
        // The curve class is checked before the vertices are asked, since a curved edge can have
        // end vertices too.
        if (EdgeCurveType(object) != TK_CLASS_line ||
            PX_edge_ask_vertices(OCC_ask_prototype_of_occ(object), start, end) != 0)
            return RDEBUG_REFUSE(CONSTRAINT_ERR_NOT_LINEAR, "CONSTRAINT_ask_line_data", "edge %u is not straight",
                                 object);
        return 0;
    }
    const Evaluator curve = CurveOf(object);
    EVC_line_data_s data{};
    if (!curve || EVC_ask_line_data(curve.get(), &data) != 0)
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NOT_LINEAR, "CONSTRAINT_ask_line_data", "%u is no line", object);
    for (int k = 0; k < 3; ++k) {
        start[k] = data.start[k];
        end[k] = data.end[k];
    }
    return 0;
}

bool CONSTRAINT_is_circular(tag_t object) {
    if (IsSolidEdge(object)) return EdgeCurveType(object) == TK_CLASS_circle;
    const Evaluator curve = CurveOf(object);
    return curve && EVC_ask_curve_type(curve.get()) == EVC_arc;
}

int CONSTRAINT_ask_circle_data(tag_t object, double centre[3], double normal[3], double* radius) {
    if (IsSolidEdge(object)) {
        double data[6], axes[9];
        if (EdgeCurveType(object) != TK_CLASS_circle || pxevci(OCC_ask_prototype_of_occ(object), data, axes) != 0)
            return RDEBUG_REFUSE(CONSTRAINT_ERR_NOT_CIRCULAR, "CONSTRAINT_ask_circle_data", "edge %u is no circle",
                                 object);
        // The centre is given in the circle's own frame (rows X, Y, Z).
        for (int k = 0; k < 3; ++k) {
            // With rows X = (0, 1, 0), Y = (0, 0, 1), Z = (1, 0, 0) and frame coordinates (5, 6,
            // 7), the centre comes out as (7, 5, 6).
            centre[k] = data[2] * axes[k] + data[3] * axes[3 + k] + data[4] * axes[6 + k];
            normal[k] = axes[6 + k];
        }
        *radius = data[5];
        return 0;
    }
    const Evaluator curve = CurveOf(object);
    EVC_arc_s arc{};
    if (!curve || EVC_ask_arc_data(curve.get(), &arc) != 0)
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NOT_CIRCULAR, "CONSTRAINT_ask_circle_data", "%u is no arc", object);
    double z[3], length = 0.0;
    // The normal follows the right-hand rule from the arc's x to its y axis; parallel or zero axes
    // give no normal and are refused below.
    Orvo::Math::Cross(arc.x_axis, arc.y_axis, z);
    if (VEC3_unitize(z, Orvo::Numera::kZeroVectorTolerance, &length, normal) == 0)
        return RDEBUG_REFUSE(CONSTRAINT_ERR_NOT_CIRCULAR, "CONSTRAINT_ask_circle_data", "arc %u has no plane", object);
    for (int k = 0; k < 3; ++k) centre[k] = arc.centre[k];
    *radius = arc.radius;
    return 0;
}
