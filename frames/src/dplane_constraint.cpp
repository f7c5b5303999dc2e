// Constraint-defined datum planes: the creator from a list of constraint
// records, the solver record filled from the constraints, the evaluation through
// the constraint manager's plane solver with its fallback plane through a line,
// and the view-sized display square.
#include "frames/dplane_constraint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/entity_types.h"
#include "core/es_point.h"
#include "core/es_scalar.h"
#include "core/undoable.h"
#include "curves/constr_plane_solver.h"
#include "curves/ABC.h"
#include "curves/WireFrame_Curve.h"
#include "curves/WireFrame_Line.h"
#include "curves/curve_extract.h"
#include "docu/exp.h"
#include "docusolid/mod_ui.h"
#include "docutools/solid.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/DPLANE.h"
#include "frames/dplane.h"
#include "instances/occ.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point_from_points.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "show/view_clipping.h"
#include "solidshape/abc_plane_data.h"
#include "solidshape/constr_mngmt.h"
#include "solidshape/constr_plane_methods.h"
#include "timeline/edge_refs.h"
#include "timeline/feature_versions.h"
#include "timeline/refs.h"
#include "solved_axes.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

// The geometry code the plane gives the solver beyond the solver's own: the
// geometry of the through-plane and parallel types.
constexpr int kGeomPlaneConstraint = 64;
// The value scalar of a distance constraint is a length.
constexpr int kLengthUnit = 0;
constexpr int kLengthDimensionality = 1;
// The solver record's header words: the record kind, and the mode of datum planes.
constexpr int kRecordKind = 2;
constexpr int kDatumPlaneMode = 0;
// The display square: its half-diagonal is this fraction of the spread of the
// active view's clipping values, or the fixed size without a view.
constexpr double kSquareViewFraction = 0.0625;
constexpr double kSquareSizeWithoutView = 25.0;
// Help data of a point on a curve: the parameter sits in the fourth value; the
// refreshed data is of the second kind (the second 3-vector).
constexpr int kCurveParameterIndex = 3;
constexpr int kHelpSecond = 2;

// Geometry the constraint refers to through a copy made for it: the curves and
// datum axes that a constraint can copy, also occurrences of them. Everything
// else (points, directions, datum planes, planes, faces, display entities) is
// referred to directly.
bool CopiedForConstraint(tag_t geometry) {
    const tag_t entity = OCC_ask_prototype_of_occ(geometry);
    if (!RM_is_entity(entity)) return false;
    const int type = RM_ask_entity_type(entity);
    return type == ES_LINE_TYPE || type == ES_ARC_TYPE || type == ES_CONIC_TYPE || type == ES_BCURVE_TYPE ||
           type == DAXIS_TYPE;
}

// The geometry an associative copy made for a constraint was made of: the source
// of an extracted curve the constraint owns, the datum axis of a line along one;
// 0 for geometry that is no such copy.
tag_t OriginalOfCopy(tag_t geometry) {
    SO_parms* parms = RM_is_entity(geometry) && SO_is_so(geometry) ? SO_ask_parms(geometry) : nullptr;
    if (!parms) return NULL_TAG;
    if (OM::IsSubClass(parms->GetClassId(), WireFrame::CurveExtractParms::ThisClassId)) {
        const auto* extract = static_cast<const WireFrame::CurveExtractParms*>(parms);
        return (extract->GetDirFlags() & CURVE_EXTRACT_OWNED) != 0 ? extract->GetCurve() : NULL_TAG;
    }
    if (OM::IsSubClass(parms->GetClassId(), WireFrame::LineDatumAxisParms::ThisClassId))
        return static_cast<const WireFrame::LineDatumAxisParms*>(parms)->GetDaxis();
    return NULL_TAG;
}

// The value scalar of a distance record: the record's expression, else a system
// expression of its value; made for the constraint, so on the hidden layer.
tag_t DistanceScalar(tag_t part, SO_update_option_t option, const CURVE_ABC_constraint_s& record) {
    tag_t exp = record.exp;
    if (exp == NULL_TAG) {
        char text[ABC_TEXT_SIZE];
        ABC_format_value(text, record.value);
        exp = EXP_create_sys_exp_with_units(part, text, kLengthUnit);
    }
    const tag_t scalar = SCALAR_create_exp(part, option, exp, kLengthDimensionality);
    RM_set_layer(scalar, RM_HIDDEN_LAYER);
    return scalar;
}

void CheckRecords(const CURVE_ABC_plane_data_s* data) {
    if (!data)
        ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_INVALID_INPUT, "DPLANE_create_constraint: no constraint list");
    for (const CURVE_ABC_constraint_s* r : data->constraints.items) {
        if (!r) ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_INVALID_INPUT, "DPLANE_create_constraint: null record");
        if (r->geometry == NULL_TAG)
            ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_INVALID_INPUT,
                        "DPLANE_create_constraint: constraint of type %d names no geometry", r->type);
        const bool helpFinite = r->type != DPLANE_CON_POINT_ON_CURVE || Math::AllFinite(r->help, 6);
        if (!std::isfinite(r->value) || !helpFinite)
            ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_INVALID_INPUT,
                        "DPLANE_create_constraint: constraint of type %d is not finite", r->type);
    }
}

// The solver's geometry code of a referenced object. A solid entity (a face or
// an edge) is handed on as the reference that names it, when it has one; a
// reference is coded by its class: an edge reference as a solid edge when it
// lies on a solid, else as a line, a face reference as a plane. What is neither
// a record-manager entity nor a reference keeps the code 0 the record was
// initialised with.
int GeometryCode(tag_t* geometry) {
    int code = 0;
    const tag_t typed = OCC_ask_prototype_of_occ(*geometry);
    if (RM_is_entity(typed)) {
        switch (RM_ask_entity_type(typed)) {
        case ES_POINT_TYPE: code = CONSTR_GEOM_POINT; break;
        case ES_LINE_TYPE: code = CONSTR_GEOM_SOLID_EDGE; break;
        case DIRR_ENTITY_TYPE: code = CONSTR_GEOM_DIRECTION; break;
        case DPLANE_TYPE: code = CONSTR_GEOM_PLANE; break;
        case PX_SOLID_TYPE:
            code = CONSTR_GEOM_OTHER;
            if (const tag_t reference = MOD_UI_ask_ref_of_disp_entity(*geometry); reference != NULL_TAG)
                *geometry = reference;
            break;
        default: code = CONSTR_GEOM_OTHER; break;
        }
        // An entity that is the geometry itself is no reference: a class has one
        // line of superclasses, and the references' line holds no entity.
        if (*geometry == typed) return code;
    }
    const OM::Object* object = TAG_ask_pointer_of_tag(*geometry);
    if (!object) return code;
    if (OM::IsSubClass(object->GetClassId(), EDGE_REFERENCEClassId))
        return EREF_is_solid_eref(*geometry) ? CONSTR_GEOM_SOLID_EDGE : CONSTR_GEOM_LINE;
    if (OM::IsSubClass(object->GetClassId(), FACE_REFERENCEClassId)) return CONSTR_GEOM_PLANE;
    return code;
}

bool IsLinearCode(int code) { return code == CONSTR_GEOM_SOLID_EDGE || code == CONSTR_GEOM_LINE; }

// Two linear constraints: when the feature version (that of the plane's feature,
// else the session's current one) carries the two-linear bit and the lines meet
// or are parallel, the record takes that version and the constraints their roles,
// first and second.
void MarkTwoLinearRoles(tag_t owner, CONSTR_MNGMT_data_t* record) {
    CONSTR_MNGMT_constraint_t* c = record->constraints;
    if (record->num_constraints != 2 || !IsLinearCode(c[0].geom_code) || !IsLinearCode(c[1].geom_code)) return;
    const tag_t feature = owner != NULL_TAG ? FREC_find_child_frec_of_so(owner, 1) : NULL_TAG;
    const int version = feature != NULL_TAG ? FREC_ask_algorithm_version(feature) : FREC_ask_current_version();
    if ((version & FREC_VERSION_TWO_LINEAR_ROLES) == 0) return;
    const int relation = CONSTR_MNGMT__check_spatial_relationship_of_two_linear(c[0].geom, c[1].geom,
                                                                                record->within_modelling);
    if (relation != CONSTR_LINEAR_MEETING && relation != CONSTR_LINEAR_PARALLEL) return;
    record->version = version;
    c[0].role = 0;
    c[1].role = 1;
}

// The curve point at a parameter, or at the parameter nearest to a point.
bool CurvePointAt(tag_t curve, double t, double point[3]) {
    CALC_CURVE_struct_s* evaluator = evcrvu(curve);
    if (!evaluator) return false;
    const int status = evcrve(evaluator, 0, t, point);
    evcrvf(evaluator);
    return status == 0;
}

// ---- Fallback: the plane through a line -----------------------------------------------------

// Whether the point lies on the line through `start` along `l` within the
// distance tolerance.
bool PointLiesOnLine(const double* q, const double* start, const double* l, double distanceTol) {
    const double w[3] = {q[0] - start[0], q[1] - start[1], q[2] - start[2]};
    double c[3];
    Math::Cross(w, l, c);
    return Math::Norm(c) <= distanceTol * Math::Norm(l);
}

// Whether the offset point's offset is a direction and a distance along a
// direction that is no smart object.
bool IsPlainDirectionOffsetPoint(tag_t point) {
    auto* parms = static_cast<POINT_offset_parms*>(SO_ask_parms(point));
    const tag_t offset = parms ? parms->ask_offset() : NULL_TAG;
    if (offset == NULL_TAG || !OFFSET_is_dir_dist(offset)) return false;
    const auto* dirDist = static_cast<const OFFSET_dir_dist_parms*>(SO_ask_parms(offset));
    const tag_t direction = dirDist ? dirDist->ask_direction() : NULL_TAG;
    return direction != NULL_TAG && !SO_is_so(direction);
}

// A unit normal perpendicular to L chosen from L alone.
void PerpendicularOf(const double* l, double distanceTol, double* n) {
    const double x = l[0], y = l[1], z = l[2];
    const double q1 = x * x + y * y, q2 = y * y + z * z, q3 = x * x + z * z;
    const double dt2 = distanceTol * distanceTol;
    if (q1 > dt2 && q2 > dt2 && q3 > dt2) {
        double e[3] = {0, 1, 0};
        if (q1 >= q2 && q1 >= q3)
            e[0] = 0, e[1] = 0, e[2] = 1;
        else if (q2 >= q3 && q1 < q2)
            e[0] = 1, e[1] = 0, e[2] = 0;
        const double s = Math::Dot(l, e) / Math::Dot(l, l);
        const double v[3] = {e[0] - s * l[0], e[1] - s * l[1], e[2] - s * l[2]};
        VEC3_unitize(v, Numera::kZeroVectorTolerance, nullptr, n);
        return;
    }
    const bool alongY = q2 >= q1 && (q1 <= q3 || q2 <= q3);
    n[0] = 0, n[1] = alongY ? 1 : 0, n[2] = alongY ? 0 : 1;
}

// The plane through a line when the solver gave up: three points (the line
// through the first two), or a point and a line in either order. False when it
// does not apply; raises when its line has no length.
bool FallbackThroughLine(const CONSTR_MNGMT_data_t& record, tag_t owner, const Vector3& n0, Point3* p1, Vector3* n1) {
    const CONSTR_MNGMT_constraint_t* c = record.constraints;
    const bool threePoints = record.num_constraints == 3 && c[0].geom_code == CONSTR_GEOM_POINT &&
                             c[1].geom_code == CONSTR_GEOM_POINT && c[2].geom_code == CONSTR_GEOM_POINT;
    int pointAt = -1;
    if (record.num_constraints == 2) {
        if (c[0].geom_code == CONSTR_GEOM_POINT && IsLinearCode(c[1].geom_code)) pointAt = 0;
        if (c[1].geom_code == CONSTR_GEOM_POINT && IsLinearCode(c[0].geom_code)) pointAt = 1;
    }
    if (!threePoints && pointAt < 0) return false;
    const tag_t testPoint = threePoints ? c[2].geom : c[pointAt].geom;

    double start[3], l[3];
    if (threePoints) {
        double second[3];
        ES_ask_coordinates_of_point(c[0].geom, start);
        ES_ask_coordinates_of_point(c[1].geom, second);
        for (int i = 0; i < 3; ++i) l[i] = second[i] - start[i];
    } else {
        double end[3];
        if (em20(c[1 - pointAt].geom, start, end) != 0) return false;
        for (int i = 0; i < 3; ++i) l[i] = end[i] - start[i];
    }
    const double distanceTol = TOLER_ask_distance_tol();
    // An offset point decides by its offset alone; any other point only for a
    // point and a line, on the line, while the plane has not failed.
    if (POINT_is_offset(testPoint)) {
        if (!IsPlainDirectionOffsetPoint(testPoint)) return false;
    } else {
        if (threePoints || SO_ask_last_update_status(owner) == SO_update_failed) return false;
        double q[3];
        ES_ask_coordinates_of_point(testPoint, q);
        if (!PointLiesOnLine(q, start, l, distanceTol)) return false;
    }
    // Two coincident points give no line: no plane can be told from any other.
    if (Math::Dot(l, l) <= distanceTol * distanceTol)
        ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_CANNOT_COMPUTE, "Cannot compute plane %u", owner);

    // The current normal made perpendicular to the line, unless it runs along it.
    const double parallelSine = std::sin(TOLER_ask_angular_tol() * Math::kRadiansPerDegree * 2.0);
    double n[3];
    if (VEC3_is_parallel(l, n0.data(), parallelSine)) {
        PerpendicularOf(l, distanceTol, n);
    } else {
        const double s = Math::Dot(l, n0.data()) / Math::Dot(l, l);
        const double v[3] = {n0.x - s * l[0], n0.y - s * l[1], n0.z - s * l[2]};
        VEC3_unitize(v, Numera::kZeroVectorTolerance, nullptr, n);
    }
    *p1 = Point3{start[0], start[1], start[2]};
    *n1 = Vector3{n[0], n[1], n[2]};
    return true;
}

// The axes of the last solved normal (solved_axes.h).
struct SolvedAxes {
    bool kept = false;
    Vector3 normal;
    MTX3_s axes;
};
thread_local SolvedAxes g_solvedAxes;

}  // namespace

void Frames::KeepSolvedAxes(const Vector3& normal, const MTX3_s& axes) {
    g_solvedAxes = SolvedAxes{true, normal, axes};
}

bool Frames::TakeSolvedAxes(const Vector3& normal, MTX3_s* axes) {
    SolvedAxes& kept = g_solvedAxes;
    if (!kept.kept) return false;
    kept.kept = false;
    if (std::memcmp(&kept.normal, &normal, sizeof normal) != 0) return false;
    *axes = kept.axes;
    return true;
}

// ---- Definition ---------------------------------------------------------------------------

namespace Orvo {

void DPLANE_CONSTRAINT_parms::get_constraints(int* count, CONSTRAINT*** list) const {
    const int stored = GetConstraintsLength();
    int n = 0;
    for (int i = 0; i < stored; ++i)
        if (GetConstraintsElem(i)) ++n;
    *count = n;
    if (!list) return;
    *list = static_cast<CONSTRAINT**>(SM_alloc(sizeof(CONSTRAINT*) * std::max(n, 1)));
    int k = 0;
    for (int i = 0; i < stored; ++i)
        if (CONSTRAINT* c = GetConstraintsElem(i)) (*list)[k++] = c;
}

void DPLANE_CONSTRAINT_parms::implement_traverse_on_delete(OM::MethodicObject* referrer,
                                                           const OM::AttributeId& attribute,
                                                           OM::MethodicObject* referent, bool* traverse) {
    if (referrer && referrer->GetClassId() == CONSTRAINTClassId)
        referrer->traverse_on_delete(referrer, attribute, referent, traverse);
}

void DPLANE_CONSTRAINT_parms::implement_allow_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                     OM::MethodicObject* referent, bool* allow) {
    if (referrer && referrer->GetClassId() == CONSTRAINTClassId)
        referrer->allow_delete(referrer, attribute, referent, allow);
}

SO_evaluate_status_t DPLANE_CONSTRAINT_parms::evaluate_dplane_parms(SO_update_mode_t, const Point3* p0,
                                                                    const Vector3* n0, Point3* p1, Vector3* n1) {
    *p1 = Point3{0, 0, 0};
    *n1 = Vector3{1, 0, 0};
    CONSTR_PLANE_register_solver();
    const tag_t owner = AskOwnerTag();
    if (owner == NULL_TAG) ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_INVALID_PARMS, "Invalid plane parms");

    CONSTR_MNGMT_data_t record;
    int filled = 0;
    try {
        filled = DPLANE_CONSTRAINT_fill_record(this, &record);
    } catch (const Error::Exception& e) {
        e.RecordCatchSite(__FILE__, __LINE__, 0);
        RDEBUG_REFUSAL("DPLANE_CONSTRAINT_parms::evaluate_dplane_parms", "filling the record raised %d: %s", e.Code(),
                       e.Text().c_str());
        filled = 2;
    }
    if (filled != 0)
        ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_INVALID_CONSTRAINTS, "Invalid constraints for plane %u", owner);

    std::copy(p0->data(), p0->data() + 3, record.origin);
    std::copy(n0->data(), n0->data() + 3, record.normal);
    // The record's matrix is left as filled: neither the solver nor the fallback
    // reads it, and the solved axes follow from the normal.

    double origin[3] = {p0->x, p0->y, p0->z}, normal[3] = {n0->x, n0->y, n0->z};
    MTX3_s matrix{};
    int status = CONSTR_SOLVE_FAILED, error = 0;
    try {
        status = CONSTR_MNGMT_plane_evaluate(&record, origin, normal, &matrix, &error);
    } catch (const Error::Exception& e) {
        e.RecordCatchSite(__FILE__, __LINE__, 0);
        RDEBUG_REFUSAL("DPLANE_CONSTRAINT_parms::evaluate_dplane_parms", "the solver raised %d: %s", e.Code(),
                       e.Text().c_str());
        status = CONSTR_SOLVE_FAILED;
    }
    if (status == CONSTR_SOLVE_SOLVED && error == 0) {
        *p1 = Point3{origin[0], origin[1], origin[2]};
        *n1 = Vector3{normal[0], normal[1], normal[2]};
        // The solver's axes are the frame of the normal it answered.
        Frames::KeepSolvedAxes(*n1, matrix);
        // A point on a curve keeps the parameter of the solved point. The filled
        // record names it: the geometry code of a point on a curve is given to
        // that constraint type alone, and every constraint was there to fill.
        for (int i = 0; i < record.num_constraints; ++i) {
            if (record.constraints[i].geom_code != CONSTR_GEOM_POINT_ON_CURVE) continue;
            CONSTRAINT* c = GetConstraintsElem(i);
            tag_t curve = NULL_TAG;
            c->ask_refering_geom(&curve);
            CALC_CURVE_struct_s* evaluator = evcrvu(curve);
            double t = 0.0, closest[3];
            const bool found = evaluator && EVC_ask_closest_point(evaluator, origin, &t, closest) == 0;
            evcrvf(evaluator);
            if (found) {
                double help[6] = {0, 0, 0, 0, 0, 0};
                help[kCurveParameterIndex] = t;
                c->set_help_data(kHelpSecond, help);
            }
            break;
        }
        return SO_evaluate_ok;
    }
    RDEBUG_REFUSAL("DPLANE_CONSTRAINT_parms::evaluate_dplane_parms", "plane %u: solver status %d, error %d; fallback",
                   owner, status, error);
    if (FallbackThroughLine(record, owner, *n0, p1, n1)) return SO_evaluate_ok;
    ERROR_raise(__FILE__, __LINE__, DPLANE_ERR_CANNOT_COMPUTE, "Cannot compute plane %u", owner);
}

}  // namespace Orvo

// ---- Solver record ----------------------------------------------------------------------------

int DPLANE_CONSTRAINT_fill_record(const DPLANE_CONSTRAINT_parms* parms, CONSTR_MNGMT_data_t* record) {
    CONSTR_MNGMT_init_data(record);
    const int count = parms->GetConstraintsLength();
    record->num_constraints = count;
    record->num_geoms = count;
    record->record_kind = kRecordKind;
    record->flip = parms->GetFlipFlag() ? 1 : 0;
    record->mode = kDatumPlaneMode;
    const tag_t owner = parms->AskOwnerTag();
    record->version = owner != NULL_TAG ? SO_ask_algorithm_version(owner) : 0;
    if (count > CONSTR_MNGMT_MAX_CONSTRAINTS)
        return RDEBUG_REFUSE(2, "DPLANE_CONSTRAINT_fill_record", "%d constraints", count);

    for (int i = 0; i < count; ++i) {
        const CONSTRAINT* c = parms->GetConstraintsElem(i);
        if (!c) return RDEBUG_REFUSE(2, "DPLANE_CONSTRAINT_fill_record", "constraint %d missing", i);
        CONSTR_MNGMT_constraint_t& entry = record->constraints[i];
        c->ask_refering_geom(&entry.geom);
        entry.geom_code = GeometryCode(&entry.geom);
        int type = 0;
        c->ask_con_type(&type);
        switch (type) {
        case DPLANE_CON_THROUGH: entry.kind = CONSTR_KIND_THROUGH; break;
        case DPLANE_CON_PERPENDICULAR: entry.kind = CONSTR_KIND_PERPENDICULAR; break;
        case DPLANE_CON_DISTANCE: {
            entry.kind = CONSTR_KIND_DISTANCE;
            c->ask_expression(&entry.exp);
            // Without a value scalar the distance is 0, under the name "0.0"
            // the record was initialised with.
            entry.value = 0.0;
            c->ask_value(&entry.value);
            if (entry.exp != NULL_TAG) {
                const char* name = EXP_ask_name_of_exp_tag(entry.exp);
                std::snprintf(entry.exp_name, sizeof entry.exp_name, "%s", name ? name : "");
            }
            break;
        }
        case DPLANE_CON_THROUGH_PLANE:
            entry.geom_code = kGeomPlaneConstraint;
            entry.kind = CONSTR_KIND_THROUGH;
            break;
        case DPLANE_CON_PARALLEL:
            entry.geom_code = kGeomPlaneConstraint;
            entry.kind = CONSTR_KIND_PARALLEL;
            break;
        case DPLANE_CON_POINT_ON_CURVE: {
            entry.geom_code = CONSTR_GEOM_POINT_ON_CURVE;
            entry.kind = CONSTR_KIND_THROUGH;
            double help[6] = {0, 0, 0, 0, 0, 0};
            c->ask_help_data(help);
            CurvePointAt(entry.geom, help[kCurveParameterIndex], record->prev.curve_point);
            break;
        }
        default: break;
        }
    }
    MarkTwoLinearRoles(owner, record);
    return 0;
}

// ---- Creator and plane data -------------------------------------------------------------------

tag_t DPLANE_create_constraint(tag_t part, SO_update_option_t option, const CURVE_ABC_plane_data_s* data,
                               OM_tag_map* map) {
    CheckRecords(data);
    return Core::RunUndoable([&] {
        const auto& records = data->constraints.items;
        const int n = static_cast<int>(records.size());
        const tag_t dplane = DPLANE__create(part, DPLANE_CONSTRAINT_parmsClassId);
        SO_set_algorithm_version(dplane, DPLANE_CONSTRAINT_ALGORITHM_VERSION);
        auto* parms = static_cast<DPLANE_CONSTRAINT_parms*>(SO_ask_parms(dplane));
        parms->SetConstraintsLength(n);
        for (int i = 0; i < n; ++i) {
            const CURVE_ABC_constraint_s& r = *records[static_cast<std::size_t>(i)];
            tag_t geometry = r.geometry;
            bool copy = CopiedForConstraint(geometry);
            if (map) {
                if (const tag_t mapped = map->Lookup(geometry); mapped != NULL_TAG) {
                    geometry = mapped;
                    copy = false;
                }
            }
            const bool onCurve = r.type == DPLANE_CON_POINT_ON_CURVE;
            const double none[6] = {0, 0, 0, 0, 0, 0};
            const int ends[2] = {0, 0};
            const tag_t scalar = r.type == DPLANE_CON_DISTANCE ? DistanceScalar(part, option, r) : NULL_TAG;
            CONSTRAINT* c = CONSTRAINTFactory::constraint(
                part, r.type, r.value, geometry, copy, false, onCurve ? static_cast<unsigned char>(r.help_type) : 0,
                onCurve ? r.help : none, ends, false, nullptr, scalar, option);
            if (copy && map) map->Insert(r.geometry, c->GetReferringGeometry());
            parms->SetConstraintsElem(i, c);
        }
        parms->SetFlipFlag(false);
        SO_update_called_from_create(dplane, option);
        return dplane;
    });
}

void DPLANE_CONSTRAINT_get_plane_data(const DPLANE_CONSTRAINT_parms* parms, CURVE_ABC_plane_data_s* data,
                                      OM_tag_map* map) {
    const int count = std::min(parms->GetConstraintsLength(), CONSTR_MNGMT_MAX_CONSTRAINTS);
    for (int i = 0; i < count; ++i) {
        const CONSTRAINT* c = parms->GetConstraintsElem(i);
        if (!c) continue;
        int type = 0;
        tag_t geometry = NULL_TAG;
        double value = 0.0;
        c->ask_con_type(&type);
        c->ask_refering_geom(&geometry);
        c->ask_value(&value);
        ABC_plane_data_push(data, type, geometry, value);
        if (map)
            if (const tag_t original = OriginalOfCopy(geometry); original != NULL_TAG) map->Insert(original, geometry);
    }
}

// ---- Display square ---------------------------------------------------------------------------

void DPLANE_CONSTRAINT_parms_get_end_points_from_origin_and_matrix(const double origin[3], const MTX3_s* matrix,
                                                                   double corners[4][3]) {
    // The active view's clipping values; without a view all four count as 0.
    double w[4] = {0, 0, 0, 0};
    if (DSS_VIEW_ask_xy_clipping(DISPLAY_ask_tag_of_active_vseq(dsp599()), w) != 0) std::fill(w, w + 4, 0.0);
    double h = kSquareViewFraction *
               std::sqrt((w[0] - w[1]) * (w[0] - w[1]) + (w[1] - w[2]) * (w[1] - w[2]) + (w[2] - w[3]) * (w[2] - w[3]));
    if (!(h > 0.0)) h = kSquareSizeWithoutView;
    const double* x = matrix->m;
    const double* y = matrix->m + 3;
    const double signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    double v[4][3], u[4][3];
    bool unitised[4] = {false, false, false, false};
    for (int k = 0; k < 4; ++k) {
        for (int d = 0; d < 3; ++d) v[k][d] = signs[k][0] * x[d] + signs[k][1] * y[d];
        // The third and fourth diagonals are the first two reversed. The unit of
        // a reversed vector is the reversed unit, to the bit (its length and
        // every quotient only change sign), so it is taken from there whenever
        // the diagonal is exactly the reversed one: sums of zeros can differ
        // in sign, and those are made unit on their own.
        const int opposite = k - 2;
        if (opposite >= 0 && unitised[opposite] && v[k][0] == -v[opposite][0] && v[k][1] == -v[opposite][1] &&
            v[k][2] == -v[opposite][2] && std::signbit(v[k][0]) != std::signbit(v[opposite][0]) &&
            std::signbit(v[k][1]) != std::signbit(v[opposite][1]) &&
            std::signbit(v[k][2]) != std::signbit(v[opposite][2])) {
            for (int d = 0; d < 3; ++d) u[k][d] = -u[opposite][d];
        } else {
            unitised[k] = VEC3_unitize(v[k], Numera::kZeroVectorTolerance, nullptr, u[k]) != 0;
        }
        for (int d = 0; d < 3; ++d) corners[k][d] = origin[d] + h * u[k][d];
    }
}

int DPLANE_CONSTRAINT_parms_get_end_points(tag_t dplane, double corners[4][3]) {
    const Point3 origin = DPLANE_ask_point(dplane);
    const MTX3_s matrix = DPLANE_ask_matrix(dplane);
    DPLANE_CONSTRAINT_parms_get_end_points_from_origin_and_matrix(origin.data(), &matrix, corners);
    return 0;
}
