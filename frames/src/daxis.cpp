// Datum axes: the entity's record of end points, its creators, readers through
// occurrences, transform, display settings, copy and names.
#include "frames/daxis.h"

#include <cmath>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "bedrock/memory.h"
#include "core/entity_copy.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/user_attributes.h"
#include "frames/DAXIS.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "solidshape/datum_csys_feature.h"
#include "timeline/cmcp.h"
#include "timeline/datum_features.h"
#include "timeline/linked_features.h"
#include "datum_entity.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

constexpr int kRecord = RM_REAL_DATA_CODE;
// A resized end distance of at most this moves no end: the axis keeps its length.
constexpr double kNoResize = 1e-10;
// Fixed display lengths: of an ordinary axis, and per unit of scale of a datum
// coordinate system axis and of a marked axis.
constexpr double kFixedLength = 1.4;
constexpr double kCsysAxisLength = 0.7;
constexpr double kMarkedAxisLength = 1.2;

DAXIS* Axis(tag_t tag) {
    OM::Object* object = TAG_ask_pointer_of_tag(tag);
    if (!object || !OM::IsSubClass(object->GetClassId(), DAXISClassId))
        ERROR_raise(__FILE__, __LINE__, DAXIS_ERR_NOT_A_DAXIS, "%s %u is not of class DAXIS_c",
                    object ? OM_ask_class_name(object->GetClassId()) : "Deleted object", tag);
    return static_cast<DAXIS*>(object);
}

// The axis of a public setter: the prototype of an occurrence, class checked, and
// (above checking level 0) one without definition.
DAXIS* ValueAxis(tag_t tag) {
    const tag_t prototype = OCC_ask_prototype_of_occ(tag);
    DAXIS* axis = Axis(prototype);
    if (MACH__checking_level > 0 && SO_is_so(prototype))
        ERROR_assertion_failed(__FILE__, __LINE__, "!SO_is_so( daxis )");
    return axis;
}

// The record of the prototype, both ends carried into the assembly for an occurrence.
void Ends(tag_t tag, double start[3], double end[3]) {
    const tag_t prototype = OCC_ask_prototype_of_occ(tag);
    Axis(prototype);
    double v[6];
    rm403(prototype, kRecord, 1, 6, v);
    std::copy(v, v + 3, start);
    std::copy(v + 3, v + 6, end);
    if (prototype != tag) {
        OCC_transform_point(start, tag, start);
        OCC_transform_point(end, tag, end);
    }
}

void RequireFinite(const double* values, int count, const char* what) {
    if (!Orvo::Math::AllFinite(values, count))
        ERROR_raise(__FILE__, __LINE__, DAXIS_ERR_INVALID_INPUT, "Datum axis %s is not finite", what);
}

// Finite ends that give the axis a direction: coincident ends (closer than the
// zero-vector tolerance) would leave nothing to unitise.
void RequireSegment(const Point3& start, const Point3& end) {
    RequireFinite(start.data(), 3, "start point");
    RequireFinite(end.data(), 3, "end point");
    if (Math::Distance(start.data(), end.data()) <= Numera::kZeroVectorTolerance)
        ERROR_raise(__FILE__, __LINE__, DAXIS_ERR_INVALID_INPUT, "Datum axis end points ( %f, %f, %f ) coincide",
                    start.x, start.y, start.z);
}

// A finite value through the axis's setter; refused, writing nothing, when it is not.
void SetFinite(DAXIS* axis, void (DAXIS::*set)(double), double value, const char* what) {
    RequireFinite(&value, 1, what);
    (axis->*set)(value);
}

void WriteEnds(DAXIS* axis, const Point3& start, const Point3& end) {
    RM_set_modified(axis);
    const double v[6] = {start.x, start.y, start.z, end.x, end.y, end.z};
    rm413(OM_ask_object_tag(axis), kRecord, 1, 6, v);
}

}  // namespace

namespace Orvo {

char* DAXIS::ask_icon_name() const { return Frames::DatumIconName(this, "datumaxis"); }

void DAXIS::implement_get_navigator_substructure(OM::Object* navigator) {
    Frames::AddDatumFeatureToNavigator(this, navigator, DATUM_is_frec_a_daxis, DATUM_is_an_absolute_daxis);
}

char* DAXIS::ask_journal_class_name() const { return SM_string_copy("DatumAxis"); }

SO_update_status_t DAXIS::update(SO_update_mode_t mode) { return Frames::UpdateDatum(this, "DAXIS", mode); }

bool DAXIS::is_displayable_in_part_nav(int flag) const { return flag == 0; }

OM::MethodicObject* DAXIS::ask_sid_context() const { return Frames::DatumSidContext(this); }

namespace {

// The role of an axis in the feature that owns it, as its name gives it.
std::string AxisRoleSuffix(tag_t feature, tag_t axis) {
    if (DATUM_CSYS_is_csys_frec(feature)) {
        switch (DATUM_CSYS_ask_axis_index(feature, axis)) {
        case 0: return " X axis";
        case 1: return " Y axis";
        default: return " Z axis";
        }
    }
    const auto roleAmong = [axis](const tag_t* axes, const char* const* names, int count) -> std::string {
        for (int i = 0; i < count; ++i)
            if (axes[i] == axis) return names[i];
        return "";
    };
    if (DOP_is_dop_frec(feature)) {
        static const char* const kNames[6] = {" Primary tangent axis",   " Primary normal axis",
                                              " Secondary tangent axis", " Secondary normal axis",
                                              " Orienting tangent axis", " Orienting normal axis"};
        tag_t axes[6];
        DOP_ask_axes(feature, axes);
        return roleAmong(axes, kNames, 6);
    }
    if (IsFrecIntersectionPoint(feature)) {
        static const char* const kNames[4] = {
            " Intersection Point primary tangent axis", " Intersection Point primary normal axis",
            " Intersection Point secondary tangent axis", " Intersection Point secondary normal axis"};
        tag_t axes[4];
        INTERSECTION_POINT_ask_axes(feature, axes);
        return roleAmong(axes, kNames, 4);
    }
    return "";
}

}  // namespace

char* DAXIS::GetSid() const { return Frames::DatumSid(this, AxisRoleSuffix); }

void DAXIS::ask_proxy_objects(PROXY_context* context, int* count, PROXY_set*** sets) {
    try {
        Frames::DatumProxyObjects(ask_tag(), context, count, sets);
    } catch (...) {
        ERROR_pass_on_caught(__FILE__, __LINE__);
    }
}

// ---- User attributes of the definition's source ---------------------------------------------

bool DAXIS::SupportUserAttributeSource() const { return true; }

bool DAXIS::HasUserAttributeSource() const { return GetUserAttributeSource() != nullptr; }

OM::Object* DAXIS::GetUserAttributeSource() const { return Frames::DatumUserAttributeSource(this); }

void DAXIS::ImplementOnReferenceResolved(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                         const OM::ReferenceChangeData& change, OM::ReferenceResolvedResult*) {
    Attr::ProcessImplementOnReferenceResolved(this, parmsAttId, referrer, attribute, change, "DAXIS");
}

void DAXIS::implement_notify_on_update(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                       OM::MethodicObject* changed, OM::ChangedFlags flags, bool*) {
    Attr::ProcessImplementNotifyOnUpdate(this, referrer, attribute, changed, flags, "DAXIS");
}

double DAXIS::AskFixedAxisLength() const {
    if (MACH__checking_level > 0 && !GetScalingWithZoom())
        ERROR_assertion_failed(__FILE__, __LINE__, "DAXIS_ask_fixed_flag(entity)");
    if (GetIsDatumCsysAxis()) return GetDisplayScaleFactor() * kCsysAxisLength;
    if (GetIsSopAiAxis()) return GetDisplayScaleFactor() * kMarkedAxisLength;
    return kFixedLength;
}

// The copy is a value axis of the work part with the source's display settings.
// It takes the source's end points where a link feature made the source (a linked
// axis or datum coordinate system) and then shows as the source does; an axis
// without definition gives them too, as nothing else would place its copy; else
// the copied definition places it at its update.
int DAXIS::copy_so(CMCP_closure* closure, tag_t* copy) {
    const tag_t source = OM_ask_object_tag(this);
    const tag_t made = DAXIS__create(CONTEXT_ask_work_part(), -1);
    DAXIS* axis = Axis(made);
    axis->SetScalingWithZoom(GetScalingWithZoom());
    axis->SetIsDatumCsysAxis(GetIsDatumCsysAxis());
    axis->SetDisplayScaleFactor(GetDisplayScaleFactor());
    axis->SetResizedDistanceAtStart(GetResizedDistanceAtStart());
    axis->SetResizedDistanceAtEnd(GetResizedDistanceAtEnd());
    const bool linked = Frames::DatumLinkFeature(source, RIPL_FEATURE_datum_axis) != NULL_TAG;
    if (linked || !GetParms()) {
        double s[3], e[3];
        Ends(source, s, e);
        DAXIS__set_end_points(made, {s[0], s[1], s[2]}, {e[0], e[1], e[2]});
    }
    if (linked) Frames::CopyLinkedVisibility(source, made);
    Core::EnterEntityCopy(closure, *this, made);
    if (copy) *copy = made;
    return SO::copy_so(closure, copy);
}

}  // namespace Orvo

void DAXIS_init_module() { RM_set_type_class_mapping(DAXIS_TYPE, 0, DAXISClassId); }

tag_t DAXIS__create(tag_t part, int definitionClassId) {
    OM::Object* object = OM_create_object(DAXISClassId);
    const tag_t tag = RM_init_entity(object, part);
    static_cast<RM_entity*>(object)->condemn();
    const double record[6] = {0, 0, 0, 1, 0, 0};
    rm203(tag, kRecord, 6, record);
    if (definitionClassId != -1)
        static_cast<DAXIS*>(object)->SetParms(static_cast<SO_parms*>(OM_create_object(definitionClassId)));
    return tag;
}

tag_t DAXIS_create_doubles(tag_t part, SO_update_option_t option, const Point3& start, const Point3& end) {
    RequireSegment(start, end);
    const tag_t tag = DAXIS__create(part, -1);
    DAXIS__set_end_points(tag, start, end);
    SO_update_called_from_create(tag, option);
    return tag;
}

void DAXIS__set_end_points(tag_t daxis, const Point3& start, const Point3& end) { WriteEnds(Axis(daxis), start, end); }

void DAXIS_set_end_points(tag_t daxis, const Point3& start, const Point3& end) {
    DAXIS* axis = ValueAxis(daxis);
    RequireSegment(start, end);
    WriteEnds(axis, start, end);
}

Point3 DAXIS__ask_point(tag_t daxis) {
    double s[3], e[3];
    Ends(daxis, s, e);
    return {s[0], s[1], s[2]};
}

Vector3 DAXIS__ask_direction(tag_t daxis) {
    const tag_t prototype = OCC_ask_prototype_of_occ(daxis);
    double s[3], e[3];
    Ends(prototype, s, e);
    double d[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
    if (prototype != daxis) OCC_transform_vector(d, daxis, d);
    Vector3 unit;
    double length = 0.0;
    VEC3_unitize(d, Numera::kZeroVectorTolerance, &length, unit.data());
    return unit;
}

void DAXIS__ask_end_points(tag_t daxis, double start[3], double end[3]) { Ends(daxis, start, end); }
Point3 DAXIS_ask_point(tag_t daxis) { return DAXIS__ask_point(daxis); }
Vector3 DAXIS_ask_direction(tag_t daxis) { return DAXIS__ask_direction(daxis); }
void DAXIS_ask_end_points(tag_t daxis, double start[3], double end[3]) { Ends(daxis, start, end); }

void DAXIS_transform(tag_t daxis, const MTX4_s* matrix) {
    DAXIS* axis = Axis(daxis);
    if (SO_is_so(daxis)) return;
    double s[3], e[3];
    Ends(daxis, s, e);
    MTX4_transform_point(matrix, s, s);
    MTX4_transform_point(matrix, e, e);
    RequireFinite(s, 3, "start point");
    RequireFinite(e, 3, "end point");
    WriteEnds(axis, {s[0], s[1], s[2]}, {e[0], e[1], e[2]});
}

// The internal setters act on the axis they are given, with or without a
// definition; the class is checked all the same, so that another object's
// attributes are never written.
void DAXIS__set_fixed_flag(tag_t daxis, bool fixed) { Axis(daxis)->SetScalingWithZoom(fixed); }
void DAXIS_set_fixed_flag(tag_t daxis, bool fixed) { ValueAxis(daxis)->SetScalingWithZoom(fixed); }
bool DAXIS__ask_fixed_flag(tag_t daxis) { return Axis(OCC_ask_prototype_of_occ(daxis))->GetScalingWithZoom(); }
bool DAXIS_ask_fixed_flag(tag_t daxis) { return DAXIS__ask_fixed_flag(daxis); }
void DAXIS__set_datum_csys_axis(tag_t daxis, bool csysAxis) { Axis(daxis)->SetIsDatumCsysAxis(csysAxis); }
void DAXIS_set_datum_csys_axis(tag_t daxis, bool csysAxis) { ValueAxis(daxis)->SetIsDatumCsysAxis(csysAxis); }
bool DAXIS__is_datum_csys_axis(tag_t daxis) { return Axis(OCC_ask_prototype_of_occ(daxis))->GetIsDatumCsysAxis(); }
bool DAXIS_is_datum_csys_axis(tag_t daxis) { return DAXIS__is_datum_csys_axis(daxis); }
void DAXIS__set_display_scale_factor(tag_t daxis, double scale) {
    SetFinite(Axis(daxis), &DAXIS::SetDisplayScaleFactor, scale, "display scale");
}
void DAXIS_set_display_scale_factor(tag_t daxis, double scale) {
    SetFinite(ValueAxis(daxis), &DAXIS::SetDisplayScaleFactor, scale, "display scale");
}
double DAXIS__ask_display_scale_factor(tag_t daxis) {
    return Axis(OCC_ask_prototype_of_occ(daxis))->GetDisplayScaleFactor();
}
double DAXIS_ask_display_scale_factor(tag_t daxis) { return DAXIS__ask_display_scale_factor(daxis); }
void DAXIS_set_sop_ai_axis(tag_t daxis, bool marked) { ValueAxis(daxis)->SetIsSopAiAxis(marked); }
bool DAXIS_is_sop_ai_axis(tag_t daxis) { return Axis(OCC_ask_prototype_of_occ(daxis))->GetIsSopAiAxis(); }
void DAXIS__set_resized_distance_at_start(tag_t daxis, double distance) {
    SetFinite(Axis(daxis), &DAXIS::SetResizedDistanceAtStart, distance, "resized distance");
}
void DAXIS_set_resized_distance_at_start(tag_t daxis, double distance) {
    SetFinite(ValueAxis(daxis), &DAXIS::SetResizedDistanceAtStart, distance, "resized distance");
}
double DAXIS__ask_resized_distance_at_start(tag_t daxis) {
    return Axis(OCC_ask_prototype_of_occ(daxis))->GetResizedDistanceAtStart();
}
double DAXIS_ask_resized_distance_at_start(tag_t daxis) { return DAXIS__ask_resized_distance_at_start(daxis); }
void DAXIS__set_resized_distance_at_end(tag_t daxis, double distance) {
    SetFinite(Axis(daxis), &DAXIS::SetResizedDistanceAtEnd, distance, "resized distance");
}
void DAXIS_set_resized_distance_at_end(tag_t daxis, double distance) {
    SetFinite(ValueAxis(daxis), &DAXIS::SetResizedDistanceAtEnd, distance, "resized distance");
}
double DAXIS__ask_resized_distance_at_end(tag_t daxis) {
    return Axis(OCC_ask_prototype_of_occ(daxis))->GetResizedDistanceAtEnd();
}
double DAXIS_ask_resized_distance_at_end(tag_t daxis) { return DAXIS__ask_resized_distance_at_end(daxis); }
void DAXIS__set_axis_index(tag_t daxis, int index) { Axis(daxis)->SetAxisIndex(index); }
void DAXIS_set_axis_index(tag_t daxis, int index) { ValueAxis(daxis)->SetAxisIndex(index); }
int DAXIS__ask_axis_index(tag_t daxis) { return Axis(OCC_ask_prototype_of_occ(daxis))->GetAxisIndex(); }
int DAXIS_ask_axis_index(tag_t daxis) { return DAXIS__ask_axis_index(daxis); }

// The class is checked: a tag of another class would have the attribute of the
// datum axis written into an object that does not have it.
void DAXIS_setAxisOfCSYSOfActiveSketch(tag_t daxis, bool mark) {
    OM_set_logical(Axis(OCC_ask_prototype_of_occ(daxis)), DAXIS::isAxisOfCSYSOfActiveSketchAttId, mark);
}
bool DAXIS_isAxisOfCSYSOfActiveSketch(tag_t daxis) {
    return OM_ask_logical(Axis(OCC_ask_prototype_of_occ(daxis)), DAXIS::isAxisOfCSYSOfActiveSketchAttId);
}

void DAXIS_update_display_points(tag_t daxis) {
    double s[3], e[3];
    Ends(daxis, s, e);
    const double x = DAXIS_ask_resized_distance_at_end(daxis);
    if (std::fabs(x) > kNoResize) {
        const Vector3 d = DAXIS__ask_direction(daxis);
        for (int i = 0; i < 3; ++i) e[i] = s[i] + x * d.data()[i];
    }
    DAXIS_set_end_points(daxis, {s[0], s[1], s[2]}, {e[0], e[1], e[2]});
}
