// The plane methods of constraint sets, faces with an axis, and the entities of
// constraint geometry.
#include "solidshape/constr_plane_methods.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "docutools/docutools.h"
#include "show/display_changes.h"
#include "timeline/edge_refs.h"
#include "timeline/fref_face.h"
#include "timeline/refs.h"
#include "tvkernel/tvkernel.h"

namespace {

// What the method table tells apart of a constraint's geometry.
enum class Shape { Point, Line, Plane, Other };

// Table rows and constraints from a record are both reduced to this pair, so the defaulted
// equality is all that std::is_permutation needs to match them. A field added here takes part in
// that comparison too.
struct Entry {
    Shape shape;
    int kind;
    bool operator==(const Entry&) const = default;
};

// Several geometry codes fold into one shape, so a solid edge, a line and a direction all fit the
// same table rows. Codes not listed become Other, which in the table only the section entry
// carries.
Shape ShapeOf(int geomCode) {
    switch (geomCode) {
    case CONSTR_GEOM_POINT:
    case CONSTR_GEOM_POINT_ON_CURVE: return Shape::Point;
    case CONSTR_GEOM_SOLID_EDGE:
    case CONSTR_GEOM_LINE:
    case CONSTR_GEOM_DIRECTION: return Shape::Line;
    case CONSTR_GEOM_PLANE: return Shape::Plane;
    default: return Shape::Other;
    }
}

// The order of the entries matters to CONSTR_MNGMT_classify_constraint, which compares position by
// position, but not to CONSTR_MNGMT_ask_methods, which accepts them in any order.
struct MethodSet {
    std::vector<Entry> entries;
    int method;
    bool solved;  // the analytic solver recognises the set
};

// A section constraint is recognised whatever its geometry (a curve's code varies).
constexpr Entry kSection{Shape::Other, CONSTR_KIND_SECTION};
constexpr Entry kPointThrough{Shape::Point, CONSTR_KIND_THROUGH};
constexpr Entry kLineThrough{Shape::Line, CONSTR_KIND_THROUGH};
constexpr Entry kLineDistance{Shape::Line, CONSTR_KIND_DISTANCE};

// Built once, on the first call, and shared by both lookups. Row order counts where a method has
// several rows of the same shapes, because classification stops at the first that fits.
const std::vector<MethodSet>& Table() {
    static const std::vector<MethodSet> table = {
        {{{Shape::Plane, CONSTR_KIND_DISTANCE}}, CONSTR_METHOD_DISTANCE, true},
        {{kSection}, CONSTR_METHOD_FRENET, true},
        {{{Shape::Plane, CONSTR_KIND_THROUGH}}, CONSTR_METHOD_COINCIDENT, false},
        {{kPointThrough}, CONSTR_METHOD_POINT, true},
        {{kLineThrough}, CONSTR_METHOD_LINE, false},
        {{kPointThrough, kPointThrough, kPointThrough}, CONSTR_METHOD_THREE_POINTS, true},
        {{kPointThrough, {Shape::Line, CONSTR_KIND_PERPENDICULAR}}, CONSTR_METHOD_POINT_DIR, true},
        {{kPointThrough, {Shape::Plane, CONSTR_KIND_PARALLEL}}, CONSTR_METHOD_PARALLEL_POINT, true},
        {{kLineThrough, kPointThrough}, CONSTR_METHOD_INFERRED, true},
        {{kLineThrough, kLineThrough}, CONSTR_METHOD_TWO_LINES, true},
        {{kLineThrough, {Shape::Plane, CONSTR_KIND_PERPENDICULAR}}, CONSTR_METHOD_PERPENDICULAR, true},
        {{kLineThrough, {Shape::Plane, CONSTR_KIND_PARALLEL}}, CONSTR_METHOD_PARALLEL, true},
        {{kLineThrough, {Shape::Plane, CONSTR_KIND_ANGLE}}, CONSTR_METHOD_ANGLE, true},
        {{kLineThrough, {Shape::Line, CONSTR_KIND_ANGLE}}, CONSTR_METHOD_ANGLE, true},
        {{kLineDistance, kPointThrough}, CONSTR_METHOD_INFERRED, true},
        {{kLineDistance, kLineThrough}, CONSTR_METHOD_INFERRED, true},
        {{kLineDistance, {Shape::Plane, CONSTR_KIND_PARALLEL}}, CONSTR_METHOD_INFERRED, true},
        {{kLineDistance, {Shape::Plane, CONSTR_KIND_PERPENDICULAR}}, CONSTR_METHOD_INFERRED, true},
        {{{Shape::Plane, CONSTR_KIND_BISECTOR}, {Shape::Plane, CONSTR_KIND_BISECTOR}}, CONSTR_METHOD_CENTER, true},
        {{{Shape::Plane, CONSTR_KIND_TANGENT}, kPointThrough}, CONSTR_METHOD_TANGENT_POINT, true},
        {{{Shape::Plane, CONSTR_KIND_TANGENT}, {Shape::Plane, CONSTR_KIND_PARALLEL}},
         CONSTR_METHOD_TANGENT_PAR_PLANE,
         true},
    };
    return table;
}

}  // namespace

// Finds the kind that the constraint at index should have under the given method, from geometry
// shapes alone. For CONSTR_METHOD_INFERRED with a line and then a plane, the rows starting with a
// line and a point or two lines fail on the second shape. The line-distance and plane-parallel row
// fits first, so index 0 gives DISTANCE and index 1 gives PARALLEL.
int CONSTR_MNGMT_classify_constraint(int method, int index, int count, const int* codes) {
    if (index < 0 || index >= count || !codes) return -1;
    for (const MethodSet& row : Table()) {
        if (row.method != method || static_cast<int>(row.entries.size()) != count) continue;
        bool fits = true;
        for (int i = 0; i < count && fits; ++i)
            fits = row.entries[i] == kSection || row.entries[i].shape == ShapeOf(codes[i]);
        if (fits) return row.entries[index].kind;
    }
    // No row has this method, count and order of shapes; a point followed by a plane, for
    // instance, does not fit CONSTR_METHOD_TANGENT_POINT, whose row has the plane first.
    return -1;
}

// Looks up the whole constraint set and returns the methods it can stand for in an array from
// SM_alloc, which passes to the caller. An empty or unmatched set is no error: the result is 0
// with a zero count and a null array.
int CONSTR_MNGMT_ask_methods(const CONSTR_MNGMT_data_t* data, int* count, int** methods) {
    *count = 0;
    *methods = nullptr;
    if (data->num_constraints < 0 || data->num_constraints > CONSTR_MNGMT_MAX_CONSTRAINTS)
        return RDEBUG_REFUSE(CONSTR_ERR_BAD_RECORD, "CONSTR_MNGMT_ask_methods", "%d constraints",
                             data->num_constraints);
    std::vector<Entry> set;
    for (int i = 0; i < data->num_constraints; ++i) {
        const CONSTR_MNGMT_constraint_t& c = data->constraints[i];
        // A section constraint drops its own geometry code here, otherwise it would equal kSection
        // only when its shape happened to be Other.
        set.push_back(c.kind == CONSTR_KIND_SECTION ? kSection : Entry{ShapeOf(c.geom_code), c.kind});
    }
    std::vector<int> found;
    for (const MethodSet& row : Table()) {
        // The size test must come first, since this form of is_permutation takes the length from
        // the set alone and would read past a shorter row. Repeated entries count: three points
        // need three point entries.
        if (row.entries.size() != set.size() || !std::is_permutation(set.begin(), set.end(), row.entries.begin()))
            continue;
        found.push_back(row.method);
        // The specific method goes first, then the inferred one. A single point gives POINT and
        // INFERRED, a single line only LINE because its row is not solved, and a row that is
        // itself INFERRED is not listed twice.
        if (row.solved && row.method != CONSTR_METHOD_INFERRED) found.push_back(CONSTR_METHOD_INFERRED);
        break;
    }
    if (found.empty()) return 0;
    *methods = static_cast<int*>(SM_alloc(found.size() * sizeof(int)));
    std::copy(found.begin(), found.end(), *methods);
    *count = static_cast<int>(found.size());
    return 0;
}

bool CONSTR_MNGMT_is_cyl_con_tor_rev_face(tag_t face) {
    if (face == NULL_TAG) return false;
    const int cls = PX_face_ask_type(face);
    return cls == TK_CLASS_cyl || cls == TK_CLASS_cone || cls == TK_CLASS_torus || cls == TK_CLASS_spun;
}

// The normal need not be a unit vector, because the dot product is divided by its length. With
// normal (0,0,2) and a point 0.5 above the origin, the product 1 over 2 gives the distance 0.5. A
// distance equal to the tolerance still counts as on the plane.
bool CONSTR_MNGMT_point_on_plane(const double point[3], const double origin[3], const double normal[3],
                                 double tolerance) {
    const double length = Orvo::Math::Norm(normal);
    if (length == 0.0) return false;
    const double offset[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
    return std::abs(Orvo::Math::Dot(offset, normal)) / length <= tolerance;
}

void display_datum_plane(tag_t dplane, bool regenerate) {
    Orvo::Show::RecordDisplayChange("display_datum_plane", {dplane}, regenerate ? 1 : 0);
}

// Resolves an edge or face reference to the entity it names; any other live object is returned as
// its own tag. On failure the result is NULL_TAG and error is CONSTR_ERR_NO_ENTITY.
tag_t CONSTR_MNGMT_get_zw_eid(const CONSTR_MNGMT_data_t* /*data*/, tag_t geometry, int* error) {
    *error = 0;
    const Orvo::OM::Object* object = geometry != NULL_TAG ? TAG_ask_pointer_of_tag(geometry) : nullptr;
    if (!object || OM_is_stub(object)) {
        *error = CONSTR_ERR_NO_ENTITY;
        return RDEBUG_REFUSE(NULL_TAG, "CONSTR_MNGMT_get_zw_eid", "geometry %u is no live object", geometry);
    }
    if (Orvo::OM::IsSubClass(object->GetClassId(), EDGE_REFERENCEClassId)) {
        const tag_t edge = EREF_ask_zw_eid_of_eref(geometry);
        if (edge == NULL_TAG) {
            *error = CONSTR_ERR_NO_ENTITY;
            return RDEBUG_REFUSE(NULL_TAG, "CONSTR_MNGMT_get_zw_eid", "edge reference %u names no edge", geometry);
        }
        return edge;
    }
    if (!Orvo::OM::IsSubClass(object->GetClassId(), FACE_REFERENCEClassId)) return geometry;
    const tag_t face = FREF_ask_zw_eid(geometry);
    if (face == NULL_TAG) {
        *error = CONSTR_ERR_NO_ENTITY;
        return RDEBUG_REFUSE(NULL_TAG, "CONSTR_MNGMT_get_zw_eid", "face reference %u names no face", geometry);
    }
    return face;
}

int CONSTR_MNGMT__check_spatial_relationship_of_two_linear(tag_t first, tag_t second, unsigned char /*option*/) {
    CONSTR_MNGMT_geometry_s a, b;
    // Scales the vector to unit length in place, which the sine and distance calculations below
    // depend on.
    auto linear = [](tag_t tag, CONSTR_MNGMT_geometry_s* g) {
        return CONSTR_MNGMT_ask_geometry(tag, g) &&
               (g->kind == CONSTR_GEOMETRY_LINE || g->kind == CONSTR_GEOMETRY_DIRECTION) &&
               Orvo::Math::Unit(g->vector, Orvo::Numera::kZeroVectorTolerance, g->vector);
    };
    if (!linear(first, &a) || !linear(second, &b))
        return RDEBUG_REFUSE(CONSTR_LINEAR_UNKNOWN, "CONSTR_MNGMT__check_spatial_relationship_of_two_linear",
                             "%u or %u is no linear object", first, second);
    const double w[3] = {b.point[0] - a.point[0], b.point[1] - a.point[1], b.point[2] - a.point[2]};
    double n[3];
    Orvo::Math::Cross(a.vector, b.vector, n);
    const double sine = Orvo::Math::Norm(n);
    // Opposite directions also count as parallel, as only the length of the cross product is
    // tested. Taking this branch first keeps a near-zero sine out of the division below.
    if (sine <= Orvo::Numera::kAngleTolerance) {
        double off[3];
        // As a.vector has unit length, the length of this product is the distance between the
        // parallel lines. For w = (5,2,0) and a line along x it is 2; the shift of 5 along the
        // line drops out.
        Orvo::Math::Cross(w, a.vector, off);
        return Orvo::Math::Norm(off) <= CONSTR_MNGMT_COINCIDENCE_TOLERANCE ? CONSTR_LINEAR_ON_ONE_LINE
                                                                           : CONSTR_LINEAR_PARALLEL;
    }
    // The distance between the two lines along their common normal.
    return std::abs(Orvo::Math::Dot(w, n)) / sine <= CONSTR_MNGMT_COINCIDENCE_TOLERANCE ? CONSTR_LINEAR_MEETING
                                                                                        : CONSTR_LINEAR_SKEW;
}
