// The offset entity and its definition base: creation, the raw and class-tested
// access to point and vector, the update rule, transform, reversal, copy, and the
// edit that writes new components back into the values driving an offset.
#include "scalars/offset.h"

#include <algorithm>
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/entity_copy.h"
#include "core/entity_types.h"
#include "core/interpart.h"
#include "core/undoable.h"
#include "docu/exp.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "rulelink/klink.h"
#include "scalars/OFFSET.h"
#include "scalars/SCALAR.h"
#include "scalars/scalar.h"
#include "xforms/xform.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

// Vectors whose difference is no longer than this are the same vector.
constexpr double kVectorTolerance = 1e-10;
// Below this radius a cylindrical offset has no angle to edit.
constexpr double kZeroRadius = 1e-10;

OFFSET* OffsetOrRaise(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !OM::IsSubClass(object->GetClassId(), OFFSETClassId))
        ERROR_raise(__FILE__, __LINE__, OFFSET_ERR_WRONG_CLASS, "%s %u is not of class OFFSET_c",
                    object ? OM_ask_class_name(object->GetClassId()) : "(no object)", tag);
    return static_cast<OFFSET*>(object);
}

bool IsExactly(const SO_parms* parms, int classId) { return parms && parms->GetClassId() == classId; }

// ---- Editing driving values ----------------------------------------------------------------

// The expression of a scalar, 0 for none; a scalar defined otherwise raises 660008.
tag_t ExpressionOf(tag_t scalar) { return scalar != NULL_TAG ? SCALAR_ask_exp(scalar) : NULL_TAG; }

// The expression behind an angle scalar, which is an extracted scalar of the one
// that holds the expression; 0 when it is something else (that angle is skipped).
tag_t AngleExpressionOf(tag_t angle) {
    if (angle == NULL_TAG) return NULL_TAG;
    SO_parms* parms = SO_ask_parms(angle);
    if (!parms || !OM::IsSubClass(parms->GetClassId(), SCALAR_extract_parmsClassId)) return NULL_TAG;
    return ExpressionOf(static_cast<SCALAR_extract_parms*>(parms)->ask_scalar());
}

// Gives the expression the value as its formula; a refused edit raises.
void EditTo(tag_t exp, double value) {
    if (exp == NULL_TAG) return;
    const std::string text = EXP_format_value(value);
    if (int code = EXP_edit_exp_tag(EXP_ask_part_of_exp_tag(exp), exp, text.c_str()))
        ERROR_raise(__FILE__, __LINE__, code, "Expression %u cannot be set to %s", exp, text.c_str());
}

// Three scalars: expressions take the values, plain scalars (when `plain`) too.
void EditThreeScalars(OFFSET_three_scalars_parms* parms, const double v[3], bool plain) {
    const tag_t scalars[3] = {parms->GetX(), parms->GetY(), parms->GetZ()};
    for (int i = 0; i < 3; ++i) {
        if (scalars[i] == NULL_TAG) continue;
        if (SO_is_so(scalars[i]))
            EditTo(ExpressionOf(scalars[i]), v[i]);
        else if (plain)
            SCALAR_set_double(scalars[i], v[i]);
    }
}

void EditCylindrical(OFFSET_cylindrical_parms* parms, const double v[3]) {
    const tag_t radius = ExpressionOf(parms->GetRadius());
    const tag_t angle = AngleExpressionOf(parms->GetAngle());
    const tag_t z = ExpressionOf(parms->GetZdelta());
    EditTo(z, v[2]);
    const double r = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    EditTo(radius, r);
    if (r > kZeroRadius) {
        // The angle from X, with the sign of y; degrees in the expression.
        double a = std::acos(std::clamp(v[0] / r, -1.0, 1.0));
        if ((v[1] > 0 && std::sin(a) < 0) || (v[1] < 0 && std::sin(a) > 0)) a = -a;
        EditTo(angle, a * Math::kDegreesPerRadian);
    }
}

void EditSpherical(OFFSET_spherical_parms* parms, const double v[3]) {
    const tag_t radius = ExpressionOf(parms->GetRadius());
    const tag_t azimuth = AngleExpressionOf(parms->GetAngle1());
    const tag_t elevation = AngleExpressionOf(parms->GetAngle2());
    double s[3];  // radius, elevation, azimuth
    map22(v, s);
    EditTo(radius, s[0]);
    EditTo(azimuth, s[2] * Math::kDegreesPerRadian);
    EditTo(elevation, s[1] * Math::kDegreesPerRadian);
}

// An extracted offset: the vector is brought back into the source offset's frame
// (the inverse of the extraction's rotation and scale) and the source's driving
// values are edited.
void EditExtracted(OFFSET_extract_parms* parms, double v[3]) {
    if (const tag_t xform = parms->GetXform()) {
        const MTX4_s m = XFORM_ask_xform(xform);
        const double r[9] = {m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10]};
        MTX3_s rotation;
        std::copy(r, r + 9, rotation.m);
        // The extraction maps a vector by the rotation and multiplies it by the scale.
        const double scale = m.m[15];
        const bool scaled = scale != 1.0 && scale != 0.0 && std::isfinite(scale);
        if (!MTX3_is_identity(&rotation, Numera::kMatrixTolerance) || scaled) {
            double q[9];
            h110(r, q);
            double back[3];
            for (int i = 0; i < 3; ++i)
                back[i] = (q[3 * i] * v[0] + q[3 * i + 1] * v[1] + q[3 * i + 2] * v[2]) / (scaled ? scale : 1.0);
            std::copy(back, back + 3, v);
        }
    }
    const tag_t source = parms->GetOffset();
    SO_parms* base = source != NULL_TAG ? SO_ask_parms(source) : nullptr;
    if (IsExactly(base, OFFSET_cylindrical_parmsClassId))
        EditCylindrical(static_cast<OFFSET_cylindrical_parms*>(base), v);
    else if (IsExactly(base, OFFSET_spherical_parmsClassId))
        EditSpherical(static_cast<OFFSET_spherical_parms*>(base), v);
    else if (IsExactly(base, OFFSET_three_scalars_parmsClassId))
        EditThreeScalars(static_cast<OFFSET_three_scalars_parms*>(base), v, false);
}

}  // namespace

namespace Orvo {

// ---- OFFSET --------------------------------------------------------------------------------

int OFFSET::copy_so(CMCP_closure* closure, tag_t* copy) {
    if (!copy) return SO::copy_so(closure, copy);
    // Copies are pasted into the work part, in its units.
    const tag_t source = ask_tag();
    const tag_t made = OFFSET__create(CONTEXT_ask_work_part(), -1);
    Point3 point = OFFSET__ask_point(source);
    Vector3 vector = OFFSET__ask_offset(source);
    IP_scale_point_if_mixed_units(made, source, point.data());
    IP_scale_point_if_mixed_units(made, source, vector.data());
    OFFSET__set_point(made, &point);
    OFFSET__set_offset(made, &vector);
    Core::EnterEntityCopy(closure, *this, made);
    OM_set_int(OM::TagToPointer<OFFSET>(made), RM_entity::layerAttId, m_layer);
    *copy = made;
    return SO::copy_so(closure, copy);
}

char* OFFSET::ask_journal_class_name() const { return SM_string_copy("Offset"); }

bool OFFSET::is_displayable() const { return false; }

void OFFSET::ask_rule_text(const char* /*data*/, char** text) {
    char* pointer = KQ_get_hostpointer_rule_text(ask_tag(), false);
    *text = pointer ? SM_sprintf("zw_so_askOffsetVector(%s)", pointer) : nullptr;
    SM_free(pointer);
}

// ---- OFFSET_rm_parms --------------------------------------------------------------------------

SO_update_status_t OFFSET_rm_parms::update_so(SO_update_mode_t mode) {
    SO* owner = AskOwner();
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, owner, OFFSETClassId);
    const tag_t tag = owner->ask_tag();
    const Point3 p0 = OFFSET__ask_point(tag);
    const Vector3 v0 = OFFSET__ask_offset(tag);
    Point3 p1 = p0;
    Vector3 v1 = v0;
    const SO_evaluate_status_t status = evaluate_offset_parms(mode, &p0, &v0, &p1, &v1);
    if (status == SO_evaluate_failed) return SO_update_failed;
    if (status != SO_evaluate_ok)
        ERROR_internal(__FILE__, __LINE__, "Unexpected evaluate status %d encountered for offset %u",
                       static_cast<int>(status), tag);
    // A point or vector that is no finite number is a failed evaluation, not a value.
    if (!Math::AllFinite(p1.data(), 3) || !Math::AllFinite(v1.data(), 3)) return SO_update_failed;
    if (mode != SO_update_mode_initial) {
        const double t = EQ_ask_length_tolerance();
        const double dv[3] = {v1.x - v0.x, v1.y - v0.y, v1.z - v0.z};
        if (Math::Distance2(p1.data(), p0.data()) <= t * t && Math::Dot(dv, dv) <= kVectorTolerance * kVectorTolerance)
            return SO_update_unchanged;
    }
    OFFSET__set_point(tag, &p1);
    OFFSET__set_offset(tag, &v1);
    return SO_update_changed;
}

}  // namespace Orvo

// ---- Module functions ------------------------------------------------------------------------------

void OFFSET_init_module() { RM_set_type_class_mapping(OFFSET_ENTITY_TYPE, 0, OFFSETClassId); }

tag_t OFFSET__create(tag_t partOrObject, int definitionClassId) {
    if (definitionClassId != -1 && !OM::IsSubClass(definitionClassId, OFFSET_rm_parmsClassId))
        ERROR_internal(__FILE__, __LINE__, "Class %d is not an offset definition", definitionClassId);
    auto* offset = static_cast<OFFSET*>(OM_create_object(OFFSETClassId));
    const tag_t tag = RM_init_entity(offset, partOrObject);
    offset->condemn();
    if (definitionClassId != -1) offset->SetParms(static_cast<OFFSET_rm_parms*>(OM_create_object(definitionClassId)));
    return tag;
}

Point3 OFFSET__ask_point(tag_t offset) {
    Point3 p;
    OffsetOrRaise(offset)->GetPoint(p.data());
    return p;
}

Vector3 OFFSET__ask_offset(tag_t offset) {
    Vector3 v;
    OffsetOrRaise(offset)->GetOffset(v.data());
    return v;
}

void OFFSET__set_point(tag_t offset, const Point3* point) {
    OFFSET* object = OffsetOrRaise(offset);
    // The setter refuses a value that is not finite, naming the attribute; asked first,
    // it leaves the object unmarked and unchanged.
    if (!Math::IsFinite(*point)) object->SetPoint(point->data());
    RM_set_modified(object);
    object->SetPoint(point->data());
}

void OFFSET__set_offset(tag_t offset, const Vector3* vector) {
    OFFSET* object = OffsetOrRaise(offset);
    // The setter refuses a value that is not finite, naming the attribute; asked first,
    // it leaves the object unmarked and unchanged.
    if (!Math::IsFinite(*vector)) object->SetOffset(vector->data());
    RM_set_modified(object);
    object->SetOffset(vector->data());
}

void OFFSET_check_offset(tag_t offset) { OffsetOrRaise(offset); }

namespace {

void RequireFinite(const double values[3], const char* what) {
    if (!Math::AllFinite(values, 3))
        ERROR_raise(__FILE__, __LINE__, OFFSET_ERR_INVALID_INPUT, "Offset %s (%g, %g, %g) is not finite", what,
                    values[0], values[1], values[2]);
}

}  // namespace

tag_t OFFSET_create_doubles(tag_t partOrObject, SO_update_option_t option, const Point3* point, const Vector3* vector) {
    RequireFinite(point->data(), "point");
    RequireFinite(vector->data(), "vector");
    const tag_t tag = OFFSET__create(partOrObject, -1);
    OFFSET__set_point(tag, point);
    OFFSET__set_offset(tag, vector);
    SO_update_called_from_create(tag, option);
    return tag;
}

Vector3 OFFSET_ask_offset(tag_t offset) { return OFFSET__ask_offset(offset); }

void OFFSET_set_offset(tag_t offset, const Vector3* vector) {
    OFFSET_check_offset(offset);
    if (MACH__checking_level > 0 && SO_is_so(offset)) ERROR_assertion_failed(__FILE__, __LINE__, "!SO_is_so( offset )");
    RequireFinite(vector->data(), "vector");
    OFFSET__set_offset(offset, vector);
}

bool OFFSET_is_of_subclass(tag_t offset, int classId) {
    if (MACH__checking_level > 0 && (offset == NULL_TAG || !SO_is_so(offset)))
        ERROR_assertion_failed(__FILE__, __LINE__, "offset != NULL_TAG && SO_is_so (offset)");
    OFFSET_check_offset(offset);
    const SO_parms* parms = SO_ask_parms(offset);
    return parms && OM::IsSubClass(parms->GetClassId(), classId);
}

bool OFFSET_is_dir_dist(tag_t offset) {
    const SO_parms* parms = SO_ask_parms(offset);
    return parms && OM::IsSubClass(parms->GetClassId(), OFFSET_dir_dist_parmsClassId);
}

void OFFSET_transform(tag_t offset, const MTX4_s* matrix) {
    OFFSET_check_offset(offset);
    if (SO_is_so(offset)) return;
    Point3 point = OFFSET__ask_point(offset);
    Vector3 vector = OFFSET__ask_offset(offset);
    MTX4_transform_point(matrix, point.data(), point.data());
    // The vector takes the rotation block times the scale element; the point is
    // divided by w: a pure scale s doubles the one and halves the other.
    MTX4_transform_vector(matrix, vector.data(), vector.data());
    for (double* c : {&vector.x, &vector.y, &vector.z}) *c *= matrix->m[15];
    RequireFinite(point.data(), "point");
    RequireFinite(vector.data(), "vector");
    OFFSET__set_point(offset, &point);
    OFFSET__set_offset(offset, &vector);
}

bool OFFSET_flip_direction(tag_t offset) {
    if (MACH__checking_level > 0 && offset == NULL_TAG)
        ERROR_assertion_failed(__FILE__, __LINE__, "offset != NULL_TAG");
    OFFSET_check_offset(offset);
    if (auto* parms = static_cast<OFFSET_rm_parms*>(SO_ask_parms(offset))) {
        for (int classId :
             {OFFSET_dir_dist_parmsClassId, OFFSET_extract_parmsClassId, OFFSET_three_scalars_parmsClassId,
              OFFSET_cylindrical_parmsClassId, OFFSET_spherical_parmsClassId})
            if (OM::IsSubClass(parms->GetClassId(), classId)) return false;
        parms->SetFlip(!parms->GetFlip());
        // The definition changed: the offset updates again with its own option.
        SO_update_called_from_replace(offset, SO_ask_update_option(offset));
        return true;
    }
    Vector3 vector = OFFSET__ask_offset(offset);
    vector = {-vector.x, -vector.y, -vector.z};
    OFFSET__set_offset(offset, &vector);
    return true;
}

int OFFSET_edit_offset(tag_t offset, double values[3]) {
    OFFSET_check_offset(offset);
    RequireFinite(values, "vector");
    // Every driving value changes, or none does.
    return Core::RunUndoable([&] {
        const Vector3 asked{values[0], values[1], values[2]};
        SO_parms* parms = SO_ask_parms(offset);
        if (IsExactly(parms, OFFSET_three_scalars_parmsClassId))
            EditThreeScalars(static_cast<OFFSET_three_scalars_parms*>(parms), values, true);
        else if (IsExactly(parms, OFFSET_extract_parmsClassId))
            EditExtracted(static_cast<OFFSET_extract_parms*>(parms), values);
        // The offset's own vector is the one asked for; its next update recomputes
        // it from the edited values.
        OFFSET__set_offset(offset, &asked);
        return 0;
    });
}
