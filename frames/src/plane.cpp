// The plane entity: module start-up with the solver's geometry resolver,
// creation, the record accessors and writers, the legacy numbered entries,
// evaluation and fixing, the modification watch, the evaluation and
// offset-handle origins, and the entity-level constraint-manager record.
#include "frames/plane.h"

#include <algorithm>
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/entity_copy.h"
#include "core/entity_types.h"
#include "core/es_matrix.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "curves/constr_plane_solver.h"
#include "frames/PLANE.h"
#include "frames/axis.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/point_on_curve_tangent.h"
#include "solidshape/constr_mngmt.h"
#include "solidshape/constr_parms.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

constexpr int kRecord = RM_REAL_DATA_CODE;

// A normal whose dot product with the old one is within this of -1 is its exact
// reverse: the plane then keeps its X axis and negates Y.
constexpr double kReverseTolerance = 1e-10;

PLANE* PlaneOf(tag_t tag) {
    if (tag == NULL_TAG) OM::ThrowBadObjectError(tag, OM_ask_class_name(PLANEClassId));
    return OM::TagToPointer<PLANE>(tag);
}

void RequireFinite(const double* values, int count, const char* what) {
    if (!Math::AllFinite(values, count))
        ERROR_raise(__FILE__, __LINE__, PLANE_ERR_INVALID_INPUT, "Plane %s is not finite", what);
}

void RequireNotAssociative(const PLANE* plane) {
    if (MACH__checking_level > 0 && PLANE_is_associative(OM_ask_object_tag(plane)))
        ERROR_assertion_failed(__FILE__, __LINE__, "is_associative(this) == false");
}

PLANE_CONSTR_parms* ConstraintDefinition(const PLANE* plane) {
    SO_parms* parms = plane->GetParms();
    if (!parms || !OM::IsSubClass(parms->GetClassId(), PLANE_CONSTR_parmsClassId)) return nullptr;
    return static_cast<PLANE_CONSTR_parms*>(parms);
}

PLANE_CAE_parms* CaeDefinition(const PLANE* plane) {
    SO_parms* parms = plane->GetParms();
    if (!parms || !OM::IsSubClass(parms->GetClassId(), PLANE_CAE_parmsClassId)) return nullptr;
    return static_cast<PLANE_CAE_parms*>(parms);
}

// A new matrix entity of the values in the plane's part (the mode always makes
// a new one) becomes the record's matrix; the replaced matrix goes when nothing
// else refers to it.
void ReplaceMatrix(tag_t plane, const MTX3_s& matrix) {
    tag_t made = NULL_TAG;
    ES_create_matrix_in_part(RM_ask_rm_part_of_entity(plane), matrix.m, ES_MATRIX_NEW, &made);
    ES_replace_matrix_of_entity(plane, made);
}

// The record initialisation both factories share.
tag_t InitRecord(PLANE* plane, tag_t partOrObject) {
    const tag_t tag = RM_init_entity(plane, partOrObject);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t matrix = NULL_TAG;
    ES_create_matrix_in_part(RM_ask_rm_part_of_entity(tag), identity, ES_MATRIX_NEW, &matrix);
    ES__set_matrix_of_entity(tag, matrix, false);
    static_cast<RM_entity*>(plane)->condemn();
    const double record[6] = {0, 0, 0, 0, 0, 1};
    rm203(tag, kRecord, 6, record);
    plane->SetSharedExp(NULL_TAG);
    return tag;
}

// The geometry of a constraint as the solver reads it: points, lines, planes and
// datum planes, directions, axes and datum axes of the library, here of an entity
// of a part (no occurrence).
bool ResolveEntityGeometry(tag_t tag, CONSTR_MNGMT_geometry_s* out) {
    if (!RM_is_entity(tag)) return false;
    const int type = RM_ask_entity_type(tag);
    auto put = [out](CONSTR_MNGMT_geometry_kind_t kind, const double* p, const double* v) {
        out->kind = kind;
        std::copy(p, p + 3, out->point);
        if (v) std::copy(v, v + 3, out->vector);
        return true;
    };
    switch (type) {
    case ES_POINT_TYPE: {
        // A point on a curve carries the curve's tangent there.
        double p[3], tangent[3];
        ES_ask_coordinates_of_point(tag, p);
        return put(CONSTR_GEOMETRY_POINT, p, POINT_on_curve_ask_tangent(tag, tangent) ? tangent : nullptr);
    }
    case ES_LINE_TYPE: {
        double start[3], end[3];
        if (em20(tag, start, end) != 0) return false;
        const double d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
        return put(CONSTR_GEOMETRY_LINE, start, d);
    }
    case ES_PLANE_TYPE:
    case DPLANE_TYPE: {
        double data[6];
        ES_ask_plane_data(tag, data);
        return put(CONSTR_GEOMETRY_PLANE, data, data + 3);
    }
    case DIRR_ENTITY_TYPE: {
        const Point3 p = DIRR_ask_point(tag);
        const Vector3 d = DIRR_ask_direction(tag);
        return put(CONSTR_GEOMETRY_DIRECTION, p.data(), d.data());
    }
    case AXIS_ENTITY_TYPE: {
        const Point3 p = AXIS_ask_point(tag);
        const Vector3 d = AXIS_ask_direction(tag);
        return put(CONSTR_GEOMETRY_LINE, p.data(), d.data());
    }
    case DAXIS_TYPE: {
        const Point3 p = DAXIS_ask_point(tag);
        const Vector3 d = DAXIS_ask_direction(tag);
        return put(CONSTR_GEOMETRY_LINE, p.data(), d.data());
    }
    default: return false;
    }
}

// An occurrence is its prototype's geometry carried into the assembly: the point
// scaled into the assembly's units and moved, the vector turned (a line's, which
// spans the line, scaled too; the others are directions), a cylinder's radius
// scaled. The prototype may be a face of a body, which the constraint manager
// reads itself.
bool ResolveGeometry(tag_t tag, CONSTR_MNGMT_geometry_s* out) {
    if (!OCC_is_entity_occurrence(tag)) return ResolveEntityGeometry(tag, out);
    if (!CONSTR_MNGMT_ask_geometry(OCC_ask_prototype_of_occ(tag), out)) return false;
    const double units = OCC_ask_units_scale(tag);
    out->radius *= units;
    const double point[3] = {out->point[0] * units, out->point[1] * units, out->point[2] * units};
    OCC_transform_point(point, tag, out->point);
    const double along = out->kind == CONSTR_GEOMETRY_LINE ? units : 1.0;
    const double vector[3] = {out->vector[0] * along, out->vector[1] * along, out->vector[2] * along};
    OCC_transform_direction(vector, tag, out->vector);
    return true;
}

}  // namespace

void PLANE_init_module() {
    RM_set_type_class_mapping(ES_PLANE_TYPE, ES_PLANE_SUBTYPE, Orvo::PLANEClassId);
    CONSTR_PLANE_register_solver();
    CONSTR_MNGMT_set_geometry_resolver(&ResolveGeometry);
    // A constraint-defined plane follows the geometry and expressions of its
    // constraint objects (their class, the constraint manager's, is registered by
    // hand, not from a class description); the plane's own parents are declared
    // by the generated registration.
    static bool parentsDeclared = false;
    if (parentsDeclared) return;
    parentsDeclared = true;
    SO_declare_parent_attribute(CONSTR_PARMSClassId, &CONSTR_PARMS::geomAttId, false);
    SO_declare_parent_attribute(CONSTR_PARMSClassId, &CONSTR_PARMS::expAttId, false);
}

namespace Orvo {

char* PLANE::ask_icon_name() const { return SM_string_copy("plane"); }

char* PLANE::ask_journal_class_name() const { return SM_string_copy("Plane"); }

// The copy is made here, as the datum planes make theirs: a plane of the work
// part with the source's origin, normal and axes (a matrix entity of its own),
// entered in the paste; the definition then copies itself onto it and places it
// at its update.
int PLANE::copy_so(CMCP_closure* closure, tag_t* copy) {
    const tag_t source = OM_ask_object_tag(this);
    double data[6];
    rm403(source, kRecord, 1, 6, data);
    const MTX3_s axes = ask_matrix();
    OM::Object* object = OM_create_object(PLANEClassId);
    const tag_t made = RM_init_entity(object, CONTEXT_ask_work_part());
    tag_t matrix = NULL_TAG;
    ES_create_matrix_in_part(RM_ask_rm_part_of_entity(made), axes.m, ES_MATRIX_NEW, &matrix);
    ES__set_matrix_of_entity(made, matrix, false);
    rm203(made, kRecord, 6, data);
    Core::EnterEntityCopy(closure, *this, made);
    if (copy) *copy = made;
    return SO::copy_so(closure, copy);
}

Point3 PLANE::ask_origin() const {
    double data[6];
    ES_ask_plane_data(OM_ask_object_tag(this), data);
    return {data[0], data[1], data[2]};
}

Vector3 PLANE::ask_direction() const {
    double data[6];
    ES_ask_plane_data(OM_ask_object_tag(this), data);
    return {data[3], data[4], data[5]};
}

MTX3_s PLANE::ask_matrix() const {
    MTX3_s m;
    ES_ask_matrix_values_of_entity(OM_ask_object_tag(this), m.m);
    return m;
}

void PLANE::set_origin(const Point3& origin) {
    RequireNotAssociative(this);
    PLANE__set_origin_s(OM_ask_object_tag(this), origin);
}

void PLANE::set_direction(const Vector3& direction) {
    RequireNotAssociative(this);
    PLANE__set_direction_s(OM_ask_object_tag(this), direction);
}

void PLANE::set_matrix(const MTX3_s& matrix) {
    RequireNotAssociative(this);
    PLANE__set_matrix_s(OM_ask_object_tag(this), matrix);
}

// The result is 1 whether or not the definition evaluated: a failed evaluation
// writes nothing but is not reported here (the update reports it).
int PLANE::evaluate() {
    auto* parms = static_cast<PLANE_parms*>(GetParms());
    if (!parms) return -1;
    Point3 origin{0, 0, 0};
    MTX3_s matrix;
    MTX3_identity(&matrix);
    if (parms->evaluate_parms(&origin, &matrix) == 1) {
        const tag_t tag = OM_ask_object_tag(this);
        PLANE__set_origin_s(tag, origin);
        PLANE__set_matrix_s(tag, matrix);
    }
    return 1;
}

void PLANE::set_fixed() {
    auto* parms = static_cast<PLANE_parms*>(GetParms());
    if (!parms) return;
    const tag_t offset = parms->GetOffset();
    if (offset != NULL_TAG) {
        parms->SetOffset(NULL_TAG);
        UPDATE_log_entity_to_delete(offset);
    }
    if (parms->is_associative()) SO_delete_parms(OM_ask_object_tag(this));
}

void PLANE::WatchModifications(bool watch) {
    if (watch) {
        if (!HasModifiedFlag()) SetModifiedFlag(false);
    } else if (HasModifiedFlag()) {
        RemoveModifiedFlagAtt();
    }
}

void PLANE::MarkAsModified() {
    if (HasModifiedFlag()) SetModifiedFlag(true);
}

// An unwatched plane answers true: callers cannot tell it from a modified one.
bool PLANE::WasModified() const {
    if (HasModifiedFlag()) return GetModifiedFlag();
    if (MACH__checking_level > 0) ERROR_assertion_failed(__FILE__, __LINE__, "false");
    return true;
}

void PLANE::SetEvaluationOrigin(const double origin[3], bool clear) {
    if (clear) {
        if (HasStoredEvaluationOrigin()) RemoveStoredEvaluationOriginAtt();
        return;
    }
    RequireFinite(origin, 3, "evaluation origin");
    SetStoredEvaluationOrigin(origin);
}

// Computed and stored on first demand: the origin moved back by the
// definition's offset. A plane without definition has no offset, so its
// evaluation origin is its origin.
void PLANE::GetEvaluationOrigin(double origin[3]) {
    if (!HasStoredEvaluationOrigin()) {
        const Point3 o = ask_origin();
        double computed[3] = {o.x, o.y, o.z};
        auto* parms = static_cast<PLANE_parms*>(GetParms());
        if (parms) {
            const Vector3 n = ask_direction();
            const tag_t offset = parms->GetOffset();
            const double distance = offset != NULL_TAG ? PLANE_ask_offset_distance(offset) : 0.0;
            CONSTR_MNGMT_adjust_plane_origin_for_offset(computed, n.data(), distance, parms->GetOffsetFlip(),
                                                        parms->ask_flip(), false, computed);
        }
        SetStoredEvaluationOrigin(computed);
    }
    GetStoredEvaluationOrigin(origin);
}

void PLANE::GetOffsetHandleOrigin(double origin[3]) const {
    if (HasStoredOffsetHandleOrigin()) GetStoredOffsetHandleOrigin(origin);
}

void PLANE::SetOffsetHandleOrigin(const double origin[3]) {
    RequireFinite(origin, 3, "offset handle origin");
    SetStoredOffsetHandleOrigin(origin);
}

void PLANE::init_from_point_and_direction(tag_t part, const Point3& point, const Vector3& direction,
                                          SO_update_option_t option) {
    // Refused before anything is made.
    RequireFinite(point.data(), 3, "origin");
    RequireFinite(direction.data(), 3, "normal");
    double unit[3];
    if (!Math::Unit(direction.data(), Numera::kZeroVectorTolerance, unit))
        ERROR_raise(__FILE__, __LINE__, PLANE_ERR_ZERO_NORMAL, "Plane normal ( %f, %f, %f ) is zero", direction.x,
                    direction.y, direction.z);
    SetParms(PLANE_CONSTR_parmsFactory::from_constraints(nullptr));
    const tag_t tag = InitRecord(this, part);
    PLANE__set_origin_s(tag, point);
    PLANE__set_direction_s(tag, direction);
    CONSTR_MNGMT_data_t data;
    CONSTR_MNGMT_init_data(&data);
    data.method_type = 0;
    data.within_modelling = option == SO_update_within_modeling ? 1 : 0;
    ConstraintDefinition(this)->set_data(&data);
    SO_update_called_from_create(tag, option);
}

void PLANE::init_from_constraints(tag_t part, const CONSTR_MNGMT_data_t* data, SO_update_option_t option) {
    SetParms(PLANE_CONSTR_parmsFactory::from_constraints(data));
    const tag_t tag = InitRecord(this, part);
    SO_update_called_from_create(tag, option);
}

}  // namespace Orvo

// ---- Tag-level accessors ------------------------------------------------------------------

// Occurrences are read through their prototype, the origin and normal carried
// into the assembly.
namespace {
tag_t PrototypePlane(tag_t plane) {
    const tag_t prototype = OCC_is_entity_occurrence(plane) ? OCC_ask_prototype_of_occ(plane) : plane;
    PlaneOf(prototype);
    return prototype;
}
}  // namespace

Point3 PLANE_ask_point(tag_t plane) {
    PrototypePlane(plane);
    double data[6];
    ES_ask_plane_data(plane, data);
    return {data[0], data[1], data[2]};
}
Vector3 PLANE_ask_direction(tag_t plane) {
    PrototypePlane(plane);
    double data[6];
    ES_ask_plane_data(plane, data);
    return {data[3], data[4], data[5]};
}
MTX3_s PLANE_ask_matrix(tag_t plane) { return PlaneOf(PrototypePlane(plane))->ask_matrix(); }
void PLANE_set_point(tag_t plane, const Point3& point) { PlaneOf(plane)->set_origin(point); }
void PLANE_set_direction(tag_t plane, const Vector3& direction) { PlaneOf(plane)->set_direction(direction); }

bool PLANE_is_associative(tag_t plane) {
    auto* parms = static_cast<PLANE_parms*>(PlaneOf(plane)->GetParms());
    return parms && parms->is_associative();
}

bool PLANE__is_constraint_based(tag_t plane) { return ConstraintDefinition(PlaneOf(plane)) != nullptr; }

bool PLANE__is_cae(tag_t plane) { return CaeDefinition(PlaneOf(plane)) != nullptr; }

// ---- Record writers -----------------------------------------------------------------------

void es4620(const tag_t* plane, const double data[6]) {
    if (OCC_is_entity_occurrence(*plane))
        ERROR_raise(__FILE__, __LINE__, PLANE_ERR_WRITE_OCCURRENCE, "Attempt to write illegally to occurrence tag %u",
                    *plane);
    RequireFinite(data, 6, "record");
    RM_set_modified(PlaneOf(*plane));
    if (rm503(*plane, kRecord) <= 0)
        rm203(*plane, kRecord, 6, data);
    else
        rm413(*plane, kRecord, 1, 6, data);
}

void PLANE__set_origin_s(tag_t plane, const Point3& origin) {
    RequireFinite(origin.data(), 3, "origin");
    double data[6];
    ES_ask_plane_data(plane, data);
    std::copy(origin.data(), origin.data() + 3, data);
    es4620(&plane, data);
}

void PLANE__set_matrix_s(tag_t plane, const MTX3_s& matrix) {
    PlaneOf(plane);
    if (!Math::AllFinite(matrix.m, 9))
        ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_ORTHONORMAL, "Input matrix is not orthonormal");
    double data[6];
    ES_ask_plane_data(plane, data);
    ReplaceMatrix(plane, matrix);
    std::copy(matrix.m + 6, matrix.m + 9, data + 3);
    es4620(&plane, data);
}

// The normal is stored unit, so that the record's normal and the matrix's Z row
// (built from it) agree.
void PLANE__set_direction_s(tag_t plane, const Vector3& direction) {
    PlaneOf(plane);
    RequireFinite(direction.data(), 3, "normal");
    double n[3];
    if (!Math::Unit(direction.data(), Numera::kZeroVectorTolerance, n))
        ERROR_raise(__FILE__, __LINE__, PLANE_ERR_ZERO_NORMAL, "Plane normal ( %f, %f, %f ) is zero", direction.x,
                    direction.y, direction.z);
    double data[6];
    ES_ask_plane_data(plane, data);
    std::copy(n, n + 3, data + 3);
    es4620(&plane, data);
    MTX3_s old;
    ES_ask_matrix_values_of_entity(plane, old.m);
    const double* z = old.m + 6;
    CONSTR_MNGMT_data_t record;
    PLANE__ask_data(plane, &record);
    MTX3_s made;
    int ok = 0;
    if (record.num_geoms == 0 && std::abs(-1.0 - Math::Dot(z, n)) <= kReverseTolerance) {
        // X kept and Y negated, built from -Y and the normal: a normal that
        // reverses the old one within the tolerance but not exactly leaves X, -Y
        // and n not quite at right angles, a matrix no matrix entity takes.
        const double minusY[3] = {-old.m[3], -old.m[4], -old.m[5]};
        ok = MTX3_init_y_z(minusY, n, &made);
    }
    if (!ok) MTX3_init_z(n, &made);
    ReplaceMatrix(plane, made);
}

void es4601(const double origin[3], const double matrix[9], tag_t* plane) {
    RequireFinite(origin, 3, "origin");
    const double data[6] = {origin[0], origin[1], origin[2], matrix[6], matrix[7], matrix[8]};
    const tag_t part = RM_ask_current_part();
    // An existing matrix may be shared when its Z row is the normal; one whose Z
    // is opposite would contradict the record, so a new one is made instead.
    tag_t axes = NULL_TAG;
    if (ES_create_matrix_in_part(part, matrix, ES_MATRIX_OPPOSITE_OR_SAME_Z, &axes) == ES_MATRIX_OPPOSITE_OR_SAME_Z)
        ES_create_matrix_in_part(part, matrix, ES_MATRIX_NEW, &axes);
    OM::Object* object = OM_create_object(PLANEClassId);
    const tag_t made = RM_init_entity(object, part);
    static_cast<RM_entity*>(object)->condemn();
    if (axes != NULL_TAG) ES__set_matrix_of_entity(made, axes, false);
    rm203(made, kRecord, 6, data);
    *plane = made;
}

void es4611(const tag_t* plane, double origin[3]) {
    const bool occurrence = OCC_is_entity_occurrence(*plane);
    const tag_t prototype = occurrence ? OCC_ask_prototype_of_occ(*plane) : *plane;
    PlaneOf(prototype);
    rm403(prototype, kRecord, 1, 3, origin);
    if (occurrence) OCC_transform_point(origin, *plane, origin);
}

// ---- The constraint-manager record of a plane ----------------------------------------------

namespace {

// The older records' method types, as the plane dialogs know them today.
void AdjustLegacyMethodType(CONSTR_MNGMT_data_t* data) {
    const bool oldData = data->version < kPlaneOldDataVersion;
    CONSTR_MNGMT_constraint_t* c = data->constraints;
    if (data->method_type == 20) {
        const CONSTR_MNGMT_constraint_t& e = c[1].kind != 0 ? c[1] : c[0];
        const int k1 = e.kind, k2 = e.role;
        if (oldData) {
            if (k1 == 2)
                data->method_type = 9;
            else if (k1 == 1)
                data->method_type = 5;
        } else if (k1 == 6 && k2 == 1) {
            data->method_type = 9;
        } else if (k1 == 6 && k2 == 2) {
            data->method_type = 5;
        }
        return;
    }
    if (data->method_type != 17 || oldData || data->num_constraints != 2) return;
    // Exactly one face among the two geometries, and exactly one cylindrical face.
    CONSTR_MNGMT_geometry_s g0, g1;
    const bool face0 = c[0].geom_code == CONSTR_GEOM_PLANE, face1 = c[1].geom_code == CONSTR_GEOM_PLANE;
    const bool cyl0 = CONSTR_MNGMT_ask_geometry(c[0].geom, &g0) && g0.kind == CONSTR_GEOMETRY_CYLINDER;
    const bool cyl1 = CONSTR_MNGMT_ask_geometry(c[1].geom, &g1) && g1.kind == CONSTR_GEOMETRY_CYLINDER;
    if (face0 == face1 || cyl0 == cyl1) return;
    CONSTR_MNGMT_constraint_t& e = c[0].kind == 4 ? c[1] : c[0];
    CONSTR_MNGMT_constraint_t& f = &e == &c[0] ? c[1] : c[0];
    const int typeFor = e.kind == 2 ? 16 : e.kind == 1 ? 15 : 0;
    if (typeFor == 0 || e.role != 0) return;
    if (f.role == 0) {
        data->method_type = typeFor;
        e.role = 1;
    } else if (f.role == 1) {
        data->method_type = typeFor;
    }
}

}  // namespace

void PLANE__ask_data(tag_t plane, CONSTR_MNGMT_data_t* data) {
    PLANE* object = PlaneOf(plane);
    CONSTR_MNGMT_init_data(data);
    const MTX3_s m = object->ask_matrix();
    std::copy(m.m, m.m + 9, data->matrix);
    const Point3 o = object->ask_origin();
    const Vector3 n = object->ask_direction();
    std::copy(o.data(), o.data() + 3, data->origin);
    std::copy(n.data(), n.data() + 3, data->normal);
    if (PLANE_CONSTR_parms* parms = ConstraintDefinition(object))
        parms->ask_data(data, false);
    else if (PLANE_CAE_parms* cae = CaeDefinition(object))
        cae->ask_data(data, false);
    AdjustLegacyMethodType(data);
}

void PLANE__set_data(tag_t plane, CONSTR_MNGMT_data_t* data) {
    PLANE* object = PlaneOf(plane);
    if (PLANE_CONSTR_parms* parms = ConstraintDefinition(object)) {
        parms->set_data(data);
        object->MarkAsModified();
    } else if (PLANE_CAE_parms* cae = CaeDefinition(object)) {
        cae->set_data(data);
    }
}
