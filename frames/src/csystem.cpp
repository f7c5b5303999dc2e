// Coordinate systems: the smart object on the classic coordinate-system record
// (origin and matrix entity), its creators from a transform, the local frames of
// cylindrical and spherical systems, labels, display settings, the rule-language
// face ("zw_csystem"), copy and what the display asks.
#include "frames/csystem.h"

#include <algorithm>

#include "bedrock/callback.h"
#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/text.h"
#include "core/KLINK_geom.h"
#include "core/entity_copy.h"
#include "core/entity_types.h"
#include "core/es_csys.h"
#include "core/es_matrix.h"
#include "core/undoable.h"
#include "docu/ap_types.h"
#include "docu/es.h"
#include "docu/es_layer.h"
#include "docu/part.h"
#include "docu/xfer.h"
#include "docu/rm.h"
#include "frames/CSYSTEM.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "show/datum_view.h"
#include "show/show.h"
#include "timeline/cmcp.h"
#include "timeline/datum_features.h"
#include "xforms/xform.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

// These three values are passed as the subtype when a system is created, and CSYSTEM_init_module
// maps the same values to the classes. The two places have to agree, or a new system would come up
// as the wrong class.
constexpr int kCartesian = 0;
constexpr int kCylindrical = 2;
constexpr int kSpherical = 3;
// The first application type of a part that labels its coordinate systems.
constexpr int kLabelledApplications[] = {3, 4, 6};
// Length of the displayed axes' screen points, per unit of screen size.
constexpr double kScreenAxisFactor = 0.5;
// Vectors whose squared length is at most this are too short to give a local
// axis: the square of the length below which vectors are not unitised.
constexpr double kShortSquared = Numera::kZeroVectorTolerance * Numera::kZeroVectorTolerance;

// A tag without an object behind it answers false instead of being dereferenced. The test accepts
// subclasses of CSYSTEMClassId as well as the class itself.
bool IsCsystem(tag_t tag) {
    const OM::Object* object = TAG_ask_pointer_of_tag(tag);
    return object && OM::IsSubClass(object->GetClassId(), CSYSTEMClassId);
}

// Checked way from a tag to the object: a wrong class raises here, so callers use the result
// without a null test.
CSYSTEM* Csys(tag_t tag) {
    if (!IsCsystem(tag))
        ERROR_raise(__FILE__, __LINE__, CSYSTEM_ERR_NOT_A_XFORM, "%s %u is not of class CSYSTEM_c",
                    OM_ask_debug_object_name_of_tag(tag), tag);
    return static_cast<CSYSTEM*>(TAG_ask_pointer_of_tag(tag));
}

// Rows X, Y and Z of the transform's unit directions; false (and the identity)
// when they are no orthonormal frame.
bool XformFrame(tag_t xform, MTX3_s* m) {
    const Vector3 x = XFORM_ask_x_direction(xform);
    const Vector3 y = XFORM_ask_y_direction(xform);
    const Vector3 z = XFORM_ask_z_direction(xform);
    // A result of 0 means the three directions make no matrix. The identity is written then, so a
    // caller that drops the answer, as ask_dir_matrix does, still reads filled values.
    if (MTX3_init_x_y_z(x.data(), y.data(), z.data(), m) == 0) {
        MTX3_identity(m);
        return false;
    }
    // Axes that do make a matrix stay in m even when this test answers false, so the answer and
    // not the content of m tells whether the frame may be used.
    return MTX3_is_ortho_normal(m);
}

tag_t PartOf(tag_t object) { return PART_ask_rm_part_of_part(PART_ask_part_of_object(object)); }

// Shared body of the three public creators, which differ in the subtype alone. Class, frame,
// origin and part are settled before the undoable step starts, so a refused transform leaves
// nothing half made in the part.
tag_t CreateFromXform(tag_t object, SO_update_option_t option, tag_t xform, int subtype) {
    if (!XFORM_is_xform(xform))
        ERROR_raise(__FILE__, __LINE__, CSYSTEM_ERR_NOT_A_XFORM, "%s %u is not of class XFORM_c",
                    OM_ask_debug_object_name_of_tag(xform), xform);
    // A frame that is not orthonormal is refused as the matrix service refuses it,
    // also one whose axes make no matrix at all.
    MTX3_s m;
    if (!XformFrame(xform, &m))
        ERROR_raise(__FILE__, __LINE__, ES_ERR_NOT_ORTHONORMAL, "Input matrix is not orthonormal");
    const Point3 origin = XFORM_ask_point(xform);
    const tag_t part = PartOf(object);
    return Core::RunUndoable([&] {
        tag_t matrix = NULL_TAG;
        // The matrix entity comes first because the coordinate system is created from its tag.
        ES_create_matrix_in_part(part, m.m, ES_MATRIX_NEW, &matrix);
        tag_t csys = NULL_TAG;
        ES_create_csys_in_part(matrix, &subtype, origin.data(), false, &csys);
        CSYSTEM* made = Csys(csys);
        // Definition parms are made when the new system has none. The next line casts whatever is
        // there to CSYSTEM_xform_parms, so parms of another class must not be present at this
        // point.
        if (!made->GetParms()) made->SetParms(static_cast<SO_parms*>(OM_create_object(CSYSTEM_xform_parmsClassId)));
        // The transform has to be stored before the update call below, because
        // CSYSTEM_parms::update_so reads it back from these parms.
        static_cast<CSYSTEM_xform_parms*>(made->GetParms())->SetXform(xform);
        RM_condemn_entity_quick(csys);
        SO_update_called_from_create(csys, option);
        return csys;
    });
}

// ---- Labels --------------------------------------------------------------------------------

bool UsesLabels(tag_t part) {
    // The first type alone decides. A part with types 4 and 9 labels its systems, one with 9 and 4
    // does not, and a part without types does not either.
    int count = 0;
    int* types = nullptr;
    AP_ask_types(part, &count, &types);
    // Copied out before the array is freed. The 0 for an empty list is a filler; the count is
    // tested again in the answer.
    const int first = count > 0 ? types[0] : 0;
    SM_free(types);
    return count > 0 && std::find(std::begin(kLabelledApplications), std::end(kLabelledApplications), first) !=
                            std::end(kLabelledApplications);
}

// A null part stands for the current work part, in all the label functions that go through here.
tag_t LabelPart(tag_t part) { return part == NULL_TAG ? CONTEXT_ask_work_part() : part; }

// The work coordinate system and occurrences never carry a label.
bool MayBeLabelled(tag_t csys) {
    // The class test also guarantees that the Csys call in LabelledKind does not raise for an
    // entity that has the type but another class.
    return !OCC_is_occurrence(csys) && RM_ask_entity_subtype(csys) != ES_CSYS_WORK && IsCsystem(csys);
}

// The part's coordinate systems that may carry labels, in cycle order.
std::vector<CSYSTEM*> LabelledKind(tag_t part) {
    // The systems are collected first and labelled later by the callers, so no label is written
    // while the type cycle is still running.
    std::vector<CSYSTEM*> list;
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(LabelPart(part), ES_CSYS_TYPE, &cycle);
    for (tag_t csys = RM_next_entity_by_type(&cycle); csys != NULL_TAG; csys = RM_next_entity_by_type(&cycle))
        if (MayBeLabelled(csys)) list.push_back(Csys(csys));
    return list;
}

// Gives the unlabelled ones highest + 1, highest + 2, ... in cycle order (each
// write logged for undo); answers the first number given, 0 when none was.
int NumberUnlabelled(const std::vector<CSYSTEM*>& list, int* highest) {
    // The caller must pass in the highest label already used in the list, otherwise numbers would
    // repeat. With stored labels 2, none, 5, none and highest 5, the unlabelled ones get 6 and 7,
    // highest ends at 7 and the answer is 6.
    int first = 0;
    for (CSYSTEM* csys : list) {
        if (csys->HasStoredLabel()) continue;
        csys->SetStoredLabel(++*highest);
        if (first == 0) first = *highest;
    }
    return first;
}

// ---- Rule-language attributes ---------------------------------------------------------------

int g_originToken, g_xAxisToken, g_yAxisToken;

template <class Value>
Value* ValueOf(IM::InstanceValue* value, int classId, const char* what) {
    // Null and a wrong class are both refused before the cast, so the readers and writers below
    // can use the result directly.
    if (!value || !OM::IsSubClass(value->GetClassId(), classId))
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_wrong_kind, "A rule value of class %s is no %s",
                    value ? OM_ask_class_name(value->GetClassId()) : "none", what);
    return static_cast<Value*>(value);
}
IM::PointInstanceValue* PointValue(IM::InstanceValue* value) {
    return ValueOf<IM::PointInstanceValue>(value, IM_PointInstanceValueClassId, "point");
}
IM::VectorInstanceValue* VectorValue(IM::InstanceValue* value) {
    return ValueOf<IM::VectorInstanceValue>(value, IM_VectorInstanceValueClassId, "vector");
}

// Readers and writers of the attribute table answer a status, where 0 means success. The value
// object belongs to the caller and is filled in place.
int ReadOrigin(OM::Object* host, IM::InstanceValue* value) {
    double origin[3];
    ES_ask_csys_origin(OM_ask_object_tag(host), origin);
    PointValue(value)->SetPoint({origin[0], origin[1], origin[2]});
    return 0;
}
int WriteOrigin(OM::Object* host, IM::InstanceValue* value) {
    const tag_t csys = OM_ask_object_tag(host);
    const Point3 origin = PointValue(value)->GetPoint();
    es4520(&csys, origin.data());
    return 0;
}
// The nine matrix values lie row by row, so row 1, the Y axis, is taken from elements 3, 4 and 5.
int ReadRow(OM::Object* host, IM::InstanceValue* value, int row) {
    double m[9];
    ES_ask_matrix_values_of_entity(OM_ask_object_tag(host), m);
    VectorValue(value)->SetVector({m[3 * row], m[3 * row + 1], m[3 * row + 2]});
    return 0;
}
int ReadXAxis(OM::Object* host, IM::InstanceValue* value) { return ReadRow(host, value, 0); }
int ReadYAxis(OM::Object* host, IM::InstanceValue* value) { return ReadRow(host, value, 1); }

// Either axis: the frame of the linked instance's "X_Axis" and "Y_Axis" becomes a
// new matrix of the coordinate system's part; the replaced one goes when nothing
// else uses it.
int WriteAxes(OM::Object* host, IM::InstanceValue* value) {
    (void)VectorValue(value);
    // The value was checked for its class and is not used further. The new frame is read from the
    // rules of the linked instance, which cover both axes, so a write to "X_Axis" and one to
    // "Y_Axis" run the same steps.
    const tag_t csys = OM_ask_object_tag(host);
    KLINK* link = KLINK_ask_klink_of_object(csys);
    OM::Object* instance = link ? link->ask_im_object() : nullptr;
    // A system without a link, or linked to something other than a rule instance, answers an error
    // status instead of raising. Access hands that status on without trying the base class.
    if (!instance || !OM::IsSubClass(instance->GetClassId(), IM::Instance::ThisClassId)) return KLINK_ERR_bad_argument;
    double m[9];
    // Axes that give no frame end the write here, before a matrix is created, so the system keeps
    // its orientation.
    if (const int status = KLINK_ask_matrix_of_rules(static_cast<IM::Instance*>(instance), m); status != 0)
        return status;
    tag_t matrix = NULL_TAG;
    ES_create_matrix_in_part(RM_ask_rm_part_of_entity(csys), m, ES_MATRIX_NEW, &matrix);
    ES_replace_matrix_of_entity(csys, matrix);
    return 0;
}

// There is no row for Z, since the frame is settled by X and Y. Each row points at its token
// variable, which lets code outside the table, such as CSYSTEM_create_csys_for_klink, use the
// token too.
KLINK_attribute_s g_csysRows[] = {
    {"Origin", &g_originToken, IM::kKindPoint, &ReadOrigin, &WriteOrigin},
    {"X_Axis", &g_xAxisToken, IM::kKindVector, &ReadXAxis, &WriteAxes},
    {"Y_Axis", &g_yAxisToken, IM::kKindVector, &ReadYAxis, &WriteAxes},
};
// The 3 is the number of rows above and must be changed together with them.
KLINK_class_t g_csysTable = {0, 3, g_csysRows};

// The table first; the displayable entity only when the table neither handled the
// attribute nor answered an error.
template <class Next>
int Access(OM::Object* host, int token, IM::InstanceValue* value, bool write, Next next) {
    // The base class call comes in as a callable, so it runs only when the table reports neither a
    // match nor an error. A failed write to "Origin" therefore returns its own status.
    bool handled = false;
    const int status = write ? KLINK_set_attribute_value(&g_csysTable, host, token, value, &handled)
                             : KLINK_ask_attribute_value(&g_csysTable, host, token, value, &handled);
    if (handled || status != 0) return status;
    return next();
}

}  // namespace

namespace Orvo {

// ---- The object ---------------------------------------------------------------------------

char* CSYSTEM::ask_icon_name() const { return SM_string_copy("csys"); }
char* CSYSTEM::ask_journal_class_name() const { return SM_string_copy("CartesianCoordinateSystem"); }
char* CSYSTEM_CYL::ask_journal_class_name() const { return SM_string_copy("CylindricalCoordinateSystem"); }
char* CSYSTEM_SPH::ask_journal_class_name() const { return SM_string_copy("SphericalCoordinateSystem"); }
char* CSYSTEM_CYL::ask_user_class_name() const { return SM_string_copy(nat110("Cylindrical Coordinate System")); }
char* CSYSTEM_SPH::ask_user_class_name() const { return SM_string_copy(nat110("Spherical Coordinate System")); }

// A component of a datum coordinate system goes nowhere without its feature.
void CSYSTEM::implement_prepare_for_xfer(TRAV_data_s*, OM_xfer_data_s* transfer) {
    const tag_t feature = DATUM_CSYS_ask_feature_of_component(ask_tag());
    if (feature != NULL_TAG) XFER_prepare_dependent(feature, transfer);
}

void CSYSTEM::highlight(DSS_highlight_context_s* context) {
    // A null context is allowed here: the id becomes 0 and the mode -1, which matches neither pair
    // below, so no callback list is called.
    ES_csys_highlight_data_s data{context ? context->id : 0};
    SO::highlight(context);
    const int mode = context ? context->mode : -1;
    if (mode == 0 || mode == 2)
        CALLBACK_call_list(&ES_csys_highlight_reason, &data);
    else if (mode == 1 || mode == 3)
        CALLBACK_call_list(&ES_csys_unhighlight_reason, &data);
}
char* CSYSTEM::ask_kbe_class_name() const { return SM_string_copy("zw_csystem"); }
bool CSYSTEM::is_groupable() const { return true; }

void CSYSTEM::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    CSYSTEM_ask_kbe_attributes(count, tokens, kinds);
    RM_displayable_entity::ask_kbe_attributes(count, tokens, kinds);
}

int CSYSTEM::ask_kbe_attribute_value(int token, IM::InstanceValue* value) {
    // The qualified name in the lambda matters: an unqualified call would come back to this
    // override and recurse. The same holds for the setter below.
    return Access(this, token, value, false,
                  [&] { return RM_displayable_entity::ask_kbe_attribute_value(token, value); });
}

int CSYSTEM::set_kbe_attribute_value(int token, IM::InstanceValue* value) {
    return Access(this, token, value, true,
                  [&] { return RM_displayable_entity::set_kbe_attribute_value(token, value); });
}

KLINK* CSYSTEM::create_klink(OM::Object* ruleInstance) {
    return KLINK_csystemFactory::klink_csystem(OM::TagToPointer<IM::Instance>(OM_ask_object_tag(ruleInstance)), this);
}

// The orientation is taken from the prototype, where the definition parms are looked up, while the
// origin is asked of this object's own tag. Parms win over the matrix entity, and the matrix
// entity is asked when there are no parms.
MTX3_s CSYSTEM::GetOriginMatrix(Point3* origin) {
    const tag_t tag = OM_ask_object_tag(this);
    CSYSTEM* prototype = Csys(OCC_ask_prototype_of_occ(tag));
    MTX3_s m;
    // Filled first so that the matrix is defined even on the last branch, which only writes a note
    // and goes on with the identity.
    MTX3_identity(&m);
    if (auto* parms = static_cast<CSYSTEM_parms*>(prototype->GetParms())) {
        parms->ask_dir_matrix(&m);
    } else if (const tag_t matrix = ES_ask_matrix_tag_of_entity(OM_ask_object_tag(prototype)); matrix != NULL_TAG) {
        ES_ask_data_of_matrix(matrix, &m);
    } else {
        ERROR_note("Error attempting to find the local coordinate system. Tag = %u.\n", tag);
    }
    // Callers that need just the orientation pass null, as CSYSTEM::GetXFormMatrix does.
    if (origin) ES_ask_csys_origin(tag, origin->data());
    return m;
}

// A Cartesian system has the same axes everywhere, so the point plays no part.
void CSYSTEM::GetXFormMatrix(const Point3&, MTX3_s* matrix) { *matrix = GetOriginMatrix(nullptr); }

// Cylindrical: radial r from the origin's axis point, tangential t = z × r,
// x = t × z; the system's own orientation at the origin and on its Z axis.
void CSYSTEM_CYL::GetXFormMatrix(const Point3& point, MTX3_s* matrix) {
    // Example with origin 0 and the identity as orientation, for the point (0, 3, 4): r is (0,
    // 0.6, 0.8), z × r is (-0.6, 0, 0), so t is (-1, 0, 0) and x = t × z is (0, 1, 0). The height
    // along Z has dropped out of x.
    Point3 o;
    const MTX3_s m = GetOriginMatrix(&o);
    *matrix = m;
    const double v[3] = {point.x - o.x, point.y - o.y, point.z - o.z};
    double r[3] = {0, 0, 0}, z[3] = {0, 0, 0}, t[3] = {0, 0, 0}, x[3] = {0, 0, 0}, c[3], length = 0.0;
    VEC3_unitize(v, Numera::kZeroVectorTolerance, &length, r);
    // At the origin there is no direction to work from. The caller's matrix already holds the
    // system's own orientation, so returning is enough here.
    if (VEC3_dot(r, r) <= kShortSquared) return;
    VEC3_unitize(m.m + 6, Numera::kZeroVectorTolerance, &length, z);
    VEC3_cross(z, r, c);
    VEC3_unitize(c, Numera::kZeroVectorTolerance, &length, t);
    // Taken from t and z rather than from r, because r still carries a part along Z and would not
    // be perpendicular to it.
    VEC3_cross(t, z, c);
    VEC3_unitize(c, Numera::kZeroVectorTolerance, &length, x);
    // For a point on the Z axis z × r has no usable length, so t fails this test and the
    // orientation copied at the start stays in place.
    if (VEC3_dot(x, x) > kShortSquared && VEC3_dot(t, t) > kShortSquared && VEC3_dot(z, z) > kShortSquared)
        MTX3_init_x_y_z(x, t, z, matrix);
}

// Spherical: azimuth φ = z0 × r (the system's Y axis on its Z axis), polar
// θ = φ × r, x = θ × φ; the system's own orientation at the origin.
void CSYSTEM_SPH::GetXFormMatrix(const Point3& point, MTX3_s* matrix) {
    // Example with origin 0 and the identity as orientation, for the point (0, 3, 4): r is (0,
    // 0.6, 0.8), phi is (-1, 0, 0), theta = phi × r is (0, 0.8, -0.6), and theta × phi gives x as
    // (0, 0.6, 0.8), which is r again.
    Point3 o;
    const MTX3_s m = GetOriginMatrix(&o);
    *matrix = m;
    const double v[3] = {point.x - o.x, point.y - o.y, point.z - o.z};
    double r[3] = {0, 0, 0}, y0[3] = {0, 0, 0}, z0[3] = {0, 0, 0}, phi[3] = {0, 0, 0}, theta[3] = {0, 0, 0};
    double x[3] = {0, 0, 0}, c[3], length = 0.0;
    VEC3_unitize(v, Numera::kZeroVectorTolerance, &length, r);
    if (VEC3_dot(r, r) <= kShortSquared) return;
    VEC3_unitize(m.m + 3, Numera::kZeroVectorTolerance, &length, y0);
    VEC3_unitize(m.m + 6, Numera::kZeroVectorTolerance, &length, z0);
    VEC3_cross(z0, r, c);
    // On the Z axis the azimuth is undefined and Y stands in for it, so unlike the cylindrical
    // case a local frame is still built. With identity axes and r = (0, 0, 1), phi is (0, 1, 0),
    // theta is (1, 0, 0) and x is (0, 0, 1).
    if (VEC3_mag(c) > Numera::kZeroVectorTolerance)
        VEC3_unitize(c, Numera::kZeroVectorTolerance, &length, phi);
    else
        std::copy(y0, y0 + 3, phi);
    VEC3_cross(phi, r, c);
    VEC3_unitize(c, Numera::kZeroVectorTolerance, &length, theta);
    VEC3_cross(theta, phi, c);
    VEC3_unitize(c, Numera::kZeroVectorTolerance, &length, x);
    if (VEC3_dot(x, x) > kShortSquared && VEC3_dot(phi, phi) > kShortSquared && VEC3_dot(theta, theta) > kShortSquared)
        MTX3_init_x_y_z(x, phi, theta, matrix);
}

Vector3 CSYSTEM::ConvertLocalVectorToGlobal(const Vector3& v, const Point3& point) {
    MTX3_s m;
    GetXFormMatrix(point, &m);
    Vector3 out;
    // The local components weight the rows of the frame, and no origin is added because this is a
    // direction. With rows (0, 1, 0), (-1, 0, 0), (0, 0, 1) the local vector (2, 0, 1) becomes (0,
    // 2, 1).
    for (int i = 0; i < 3; ++i) out.data()[i] = v.x * m.m[i] + v.y * m.m[3 + i] + v.z * m.m[6 + i];
    return out;
}

// ---- Labels --------------------------------------------------------------------------------

int CSYSTEM::GetHighestLabelInPart(tag_t part) {
    // Asking can also write: in a part that uses labels the systems still without one are numbered
    // before the answer is given. In other parts the highest stored label is returned, or 0 when
    // there is none.
    const std::vector<CSYSTEM*> list = LabelledKind(part);
    int highest = 0;
    for (CSYSTEM* csys : list)
        if (csys->HasStoredLabel()) highest = std::max(highest, csys->GetStoredLabel());
    if (UsesLabels(LabelPart(part))) NumberUnlabelled(list, &highest);
    return highest;
}

int CSYSTEM::GetLowestLabelInPart(tag_t part) {
    const std::vector<CSYSTEM*> list = LabelledKind(part);
    int lowest = 0, highest = 0;
    for (CSYSTEM* csys : list) {
        if (!csys->HasStoredLabel()) continue;
        const int label = csys->GetStoredLabel();
        // 0 stands for "none found yet", so the first stored label replaces it instead of being
        // compared with it.
        lowest = lowest == 0 ? label : std::min(lowest, label);
        highest = std::max(highest, label);
    }
    if (UsesLabels(LabelPart(part))) {
        const int first = NumberUnlabelled(list, &highest);
        // New numbers lie above the highest stored label, so they can be the lowest only when
        // nothing was stored. With labels 4 and 6 and one unlabelled system, that one gets 7 and
        // the answer stays 4.
        if (lowest == 0) lowest = first;
    }
    return lowest;
}

// In a part that uses labels this first numbers the unlabelled systems. A part without coordinate
// systems to label answers 1.
int CSYSTEM::GetNextValidLabelInPart(tag_t part) { return GetHighestLabelInPart(part) + 1; }

tag_t CSYSTEM::GetCsysByLabelInPart(tag_t part, int label) {
    // A pure search, without numbering: a system that has no label yet is not found. If two carry
    // the same label, the first in cycle order is returned.
    for (CSYSTEM* csys : LabelledKind(part))
        if (csys->HasStoredLabel() && csys->GetStoredLabel() == label) return OM_ask_object_tag(csys);
    return NULL_TAG;
}

void CSYSTEM::SetLabel(int label) { SetStoredLabel(label); }
bool CSYSTEM::HasLabel() { return HasStoredLabel(); }

// The work coordinate system and occurrences are never numbered: asked directly
// they answer 0 and keep no label.
int CSYSTEM::GetCsysLabel() {
    if (HasStoredLabel()) return GetStoredLabel();
    const tag_t tag = OM_ask_object_tag(this);
    if (!MayBeLabelled(tag)) return 0;
    const tag_t part = RM_ask_rm_part_of_entity(tag);
    if (!UsesLabels(part)) return 0;
    const int next = GetNextValidLabelInPart(part);
    // The call above may have numbered this very system. With labels 1 and 2 stored and this one
    // unlabelled, it gives this system 3 and answers 4; without the second look the label would be
    // overwritten with 4.
    if (HasStoredLabel()) return GetStoredLabel();
    SetStoredLabel(next);
    return next;
}

// ---- Copy and rule text ---------------------------------------------------------------------

// A coordinate system of the same subtype in the current part at the source's
// origin and orientation; without an out-pointer the copy is made and recorded,
// and the answer is CSYSTEM_COPY_WITHOUT_OUTPUT all the same.
void CSYSTEM::implement_get_navigator_substructure(OM::Object* navigator) {
    if (SO_parms* parms = GetParms()) parms->get_navigator_substructure(navigator);
}

int CSYSTEM::copy_so(CMCP_closure* closure, tag_t* copy) {
    const tag_t tag = OM_ask_object_tag(this);
    double origin[3], m[9];
    ES_ask_csys_origin(tag, origin);
    ES_ask_matrix_values_of_entity(tag, m);
    tag_t made = NULL_TAG;
    ES__create_csys_of_subtype(origin, m, RM_ask_entity_subtype(tag), &made);
    if (made == NULL_TAG) return 0;
    // The creation call takes only origin, matrix and subtype, so display scale and layer are
    // carried over separately.
    Csys(made)->SetDisplayScaleFactor(GetDisplayScaleFactor());
    Core::EnterEntityCopy(closure, *this, made);
    ES_set_layer(made, RM_ask_layer(tag));
    if (!copy) return CSYSTEM_COPY_WITHOUT_OUTPUT;
    *copy = made;
    // The base class gets the out-pointer after it has been set to the new system's tag.
    return SO::copy_so(closure, copy);
}

void CSYSTEM::ask_rule_text(const char*, char** point, char** x, char** y, char** z) {
    if (MACH__checking_level > 0 && !point && !x && !y && !z)
        ERROR_assertion_failed(__FILE__, __LINE__,
                               "point_rule_text || x_vector_rule_text || y_vector_rule_text || z_vector_rule_text");
    // Rule text always names the object within its own part.
    char* host = KQ_get_hostpointer_rule_text(OM_ask_object_tag(this), false);
    // A null host becomes an empty name, so the formatting calls below are not handed a null
    // string. Each output is optional, and only the requested texts are built.
    const char* name = host ? host : "";
    if (point) *point = SM_sprintf("zw_so_askCsystemPoint(%s)", name);
    if (x) *x = SM_sprintf("zw_so_askCsystemXVector(%s)", name);
    if (y) *y = SM_sprintf("zw_so_askCsystemYVector(%s)", name);
    if (z) *z = SM_sprintf("zw_so_askCsystemZVector(%s)", name);
    // Freed last, because name points into the same storage.
    SM_free(host);
}

// ---- Display -------------------------------------------------------------------------------

bool CSYSTEM::ask_in_selection_area(SEL_area_test_context_s* context) {
    double origin[3];
    ES_ask_csys_origin(OM_ask_object_tag(this), origin);
    // The origin stands for the whole system in the area test. Only when that point leaves the
    // matter open does the closing test decide.
    const int decided = context->point_test(context, origin);
    if (decided != SEL_AREA_UNDECIDED) return decided == SEL_AREA_IN;
    return context->closing_test(context, 0, context->mode);
}

bool CSYSTEM::ask_attention_point(DSS_attention_point_context_s* context) {
    ES_ask_csys_origin(OM_ask_object_tag(this), context->point);
    return true;
}

// The origin; with a view whose fits take screen-sized geometry, also the ends of
// the three axes drawn at half the screen unit.
bool CSYSTEM::ask_box_in_view(VIEW_base* view, const MTX4_s* viewMatrix, BOX3_s* box) {
    const tag_t tag = OM_ask_object_tag(this);
    // Reading the frame can raise, for instance in Csys. A severe error is turned into the answer
    // false here, so one bad system does not break off the caller's box computation.
    try {
        Point3 origin;
        const MTX3_s m = GetOriginMatrix(&origin);
        auto expand = [&](const double p[3]) {
            // Starts as a copy of the point, so that without a view matrix the point enters the
            // box as it is.
            double mapped[3] = {p[0], p[1], p[2]};
            if (viewMatrix) MTX4_transform_point(viewMatrix, p, mapped);
            BOX3_expand_in_displayed_part(box, mapped);
        };
        expand(origin.data());
        // The offset points are computed from the view, so without one only the origin counts.
        if (view && DSS_FIT_ask_include_screen_size_geometry()) {
            for (int row = 0; row < 3; ++row) {
                double end[3];
                // The axis end is computed from the unmapped origin and axis row; expand applies
                // the view matrix afterwards, so it must not be applied here as well.
                DISP_OBJ_compute_offset_point(view, origin.data(), m.m + 3 * row, kScreenAxisFactor, end);
                expand(end);
            }
        }
        return true;
    } catch (const Error::Severe&) {
        if (MACH__checking_level > 0) ERROR_lprintf("CSYSTEM::ask_box_in_view: Failed for tag %d\n", tag);
        return false;
    }
}

void CSYSTEM::AddScreenPointsToFit(VIEW_base*, const MTX4_s*, Display::Fit* fit) {
    Point3 origin;
    const MTX3_s m = GetOriginMatrix(&origin);
    // The same three axes as in ask_box_in_view, but handed over as origin, direction and screen
    // factor instead of being turned into end points here.
    for (int row = 0; row < 3; ++row)
        fit->AddScreenPoint(Display::ScreenPoint(origin.data(), m.m + 3 * row, kScreenAxisFactor));
}

// ---- Definitions ---------------------------------------------------------------------------

// A definition whose evaluation finds no orthonormal frame leaves the system as it
// was and answers "unchanged", not "failed"; every evaluation that writes answers
// "changed", without comparing with the former value.
SO_update_status_t CSYSTEM_parms::update_so(SO_update_mode_t mode) {
    if (MACH__checking_level > 0 && !OM::IsSubClass(GetClassId(), CSYSTEM_xform_parmsClassId))
        ERROR_assertion_failed(__FILE__, __LINE__, "OM_is_subclass( parms, CSYSTEM_xform_parms )");
    // The assertion above runs only at a raised checking level, so the class is tested again
    // before the cast. Parms of another class pass on a null transform.
    const tag_t xform = OM::IsSubClass(GetClassId(), CSYSTEM_xform_parmsClassId)
                            ? static_cast<CSYSTEM_xform_parms*>(this)->GetXform()
                            : NULL_TAG;
    tag_t out = NULL_TAG;
    return evaluate_csystem_parms(mode, xform, &out) == SO_evaluate_failed ? SO_update_unchanged : SO_update_changed;
}

void CSYSTEM_xform_parms::ask_dir_matrix(MTX3_s* matrix) { XformFrame(GetXform(), matrix); }

Point3 CSYSTEM_xform_parms::ask_origin() { return XFORM_ask_point(GetXform()); }

SO_evaluate_status_t CSYSTEM_xform_parms::evaluate_csystem_parms(SO_update_mode_t, tag_t xform, tag_t* out) {
    *out = xform;
    MTX3_s m;
    // Returning before the first write is what leaves the system as it was; update_so turns this
    // answer into "unchanged".
    if (!XformFrame(xform, &m)) return SO_evaluate_failed;
    const Point3 origin = XFORM_ask_point(xform);
    // An origin that is not finite fails the update before anything is written.
    if (!Math::AllFinite(origin.data(), 3))
        ERROR_raise(__FILE__, __LINE__, CSYSTEM_ERR_INVALID_INPUT, "Coordinate system origin is not finite");
    // The parms write to the coordinate system that owns them. Every evaluation that gets this far
    // makes a new matrix entity in the owner's part and swaps it in, then sets the origin.
    const tag_t owner = AskOwnerTag();
    tag_t matrix = NULL_TAG;
    ES_create_matrix_in_part(RM_ask_rm_part_of_entity(owner), m.m, ES_MATRIX_NEW, &matrix);
    ES_replace_matrix_of_entity(owner, matrix);
    es4520(&owner, origin.data());
    return SO_evaluate_ok;
}

void CSYSTEM_xform_parms::implement_allow_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                 OM::MethodicObject*, bool* allow) {
    // The deletion is refused only when the reference in question is the transform attribute of
    // these very parms. For other references the flag is left as the caller set it.
    if (attribute == xformAttId && referrer == this) *allow = false;
}

// The transform's definition shows its parents below the coordinate system.
void CSYSTEM_xform_parms::implement_get_navigator_substructure(OM::Object* navigator) {
    const tag_t xform = GetXform();
    // The loaded test stands before the class test, so an unloaded transform simply shows no
    // parents.
    if (xform == NULL_TAG || !TAG_ask_tag_loaded(xform) || !SO_is_so(xform)) return;
    if (SO_parms* parms = SO_ask_parms(xform)) parms->get_navigator_substructure(navigator);
}

int CSYSTEM_xform_parms::ask_extract_defining_data(tag_t** parents, tag_t** xforms) {
    *parents = nullptr;
    *xforms = nullptr;
    // Both outputs are cleared beforehand, so each early answer of 0 goes with null arrays.
    // Otherwise the transform's own definition supplies the data.
    const tag_t xform = GetXform();
    if (xform == NULL_TAG || !SO_is_so(xform)) return 0;
    auto* so = static_cast<SO*>(TAG_ask_pointer_of_tag(xform));
    SO_parms* parms = so->GetParms();
    return parms ? parms->ask_extract_defining_data(parents, xforms) : 0;
}

}  // namespace Orvo

// ---- Public functions ----------------------------------------------------------------------

tag_t CSYSTEM_xform_create(tag_t object, SO_update_option_t option, tag_t xform) {
    return CreateFromXform(object, option, xform, kCartesian);
}
tag_t CSYSTEM_CYL_xform_create(tag_t object, SO_update_option_t option, tag_t xform) {
    return CreateFromXform(object, option, xform, kCylindrical);
}
tag_t CSYSTEM_SPH_xform_create(tag_t object, SO_update_option_t option, tag_t xform) {
    return CreateFromXform(object, option, xform, kSpherical);
}

double CSYSTEM_ask_display_scale_factor(tag_t csys) {
    // An occurrence answers with its prototype's factor. The setter below makes no such step and
    // writes to the object it is given.
    return Csys(OCC_ask_prototype_of_occ(csys))->GetDisplayScaleFactor();
}

void CSYSTEM_set_display_scale_factor(tag_t csys, double factor) {
    CSYSTEM* object = Csys(csys);
    if (!Math::AllFinite(&factor, 1))
        ERROR_raise(__FILE__, __LINE__, CSYSTEM_ERR_INVALID_INPUT, "Coordinate system display scale is not finite");
    object->SetDisplayScaleFactor(factor);
}

bool CSYSTEM_ask_datum_csys_flag(tag_t csys) {
    // The null test comes first, so a null tag answers false without reaching the class check in
    // Csys, which raises.
    return csys != NULL_TAG && Csys(OCC_ask_prototype_of_occ(csys))->GetIsDatumCsys();
}

void CSYSTEM_set_datum_csys_flag(tag_t csys, bool flag) {
    if (csys != NULL_TAG) Csys(csys)->SetIsDatumCsys(flag);
}

void CSYSTEM_ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    KLINK_ask_attributes(&g_csysTable, count, tokens, kinds);
}

tag_t CSYSTEM_create_csys_for_klink(KLINK* link) {
    IM::Instance* instance = OM::TagToPointer<IM::Instance>(OM_ask_tag(link, KLINK::im_objectAttId));
    if (!instance)
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_bad_argument, "Link %u has no rule instance",
                    OM_ask_object_tag(link));
    // Asked for before g_originToken is read below, since the lookup of "Origin" needs the token
    // of the table row.
    KLINK_ask_tokens(&g_csysTable);
    bool temporary = false;
    IM::InstanceValue* value = KLINK_ask_value_of_rule(instance, g_originToken, &temporary);
    if (!value)
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_no_value, "Rule instance %u has no value of \"Origin\"",
                    OM_ask_object_tag(instance));
    // The point is copied out before the value goes, because a temporary value is this function's
    // to delete.
    const Point3 origin = PointValue(value)->GetPoint();
    if (temporary) OM_delete_object(value);
    // X, then Y made perpendicular to it in their plane; axes that make no frame
    // are refused, not replaced by the identity.
    double m[9];
    // A nonzero status is raised here, where WriteAxes returns it: without a frame there is no
    // system to hand back.
    if (const int status = KLINK_ask_matrix_of_rules(instance, m); status != 0)
        ERROR_raise(__FILE__, __LINE__, status, "Rule instance %u gives no coordinate frame (%d)",
                    OM_ask_object_tag(instance), status);
    if (!Math::AllFinite(origin.data(), 3))
        ERROR_raise(__FILE__, __LINE__, CSYSTEM_ERR_INVALID_INPUT, "Coordinate system origin is not finite");
    const tag_t part = PartOf(OM_ask_object_tag(instance));
    // Origin and frame have been checked by now, so what remains in the undoable step is creation
    // and the transfer of attributes.
    return Core::RunUndoable([&] {
        tag_t matrix = NULL_TAG, csys = NULL_TAG;
        ES_create_matrix_in_part(part, m, ES_MATRIX_NEW, &matrix);
        const int subtype = kCartesian;
        ES_create_csys_in_part(matrix, &subtype, origin.data(), false, &csys);
        CSYSTEM* made = Csys(csys);
        // The instance's values of the displayable entity's attributes.
        int count = 0;
        int *tokens = nullptr, *kinds = nullptr;
        // The qualified call lists the base class attributes alone. "Origin", "X_Axis" and
        // "Y_Axis" have already gone into the creation and are not written a second time.
        made->RM_displayable_entity::ask_kbe_attributes(&count, &tokens, &kinds);
        for (int i = 0; i < count; ++i) {
            // Declared inside the loop so that it is false again for each attribute. Only values
            // flagged as temporary are deleted; the others stay with the rule instance.
            bool made_temporary = false;
            IM::InstanceValue* v = KLINK_ask_value_of_rule(instance, tokens[i], &made_temporary);
            // An attribute without a rule value is skipped and keeps what the new system was
            // created with.
            if (!v) continue;
            made->set_kbe_attribute_value(tokens[i], v);
            if (made_temporary) OM_delete_object(v);
        }
        SM_free(tokens);
        SM_free(kinds);
        return csys;
    });
}

void CSYSTEM_init_module() {
    // Subtypes 0 and 1 both lead to the plain class, while the cylindrical and spherical subtypes
    // get their own, which brings in their local frames.
    RM_set_type_class_mapping(ES_CSYS_TYPE, 1, CSYSTEMClassId);
    RM_set_type_class_mapping(ES_CSYS_TYPE, 0, CSYSTEMClassId);
    RM_set_type_class_mapping(ES_CSYS_TYPE, kCylindrical, CSYSTEM_CYLClassId);
    RM_set_type_class_mapping(ES_CSYS_TYPE, kSpherical, CSYSTEM_SPHClassId);
    RM_set_ambiguous_subtype_mapping(ES_CSYS_TYPE, CSYSTEMClassId);
}
