// The rule-language links of the library's geometry and their registration by
// rule-language class name at start-up.
#include "startup/klink_geom.h"

#include "calculus/evaluator.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "rulelink/im.h"
#include "show/show.h"

#include "core/KLINK_geom.h"
#include "core/klink_services.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "frames/csystem.h"
#include "instances/klink_component.h"
#include "splines/bcurve_rules.h"

namespace Orvo {

// Called once the link holds its entity: asking for it here must not start an
// update that would display again.
void KLINK_geom::display_zw_object() {
    if (OM::Object* entity = ask_zw_object_no_update()) DSS_REGEN_regen_object(OM_ask_object_tag(entity));
}

void KLINK_line::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    LINE_ask_kbe_attributes(count, tokens, kinds);
}

OM::Object* KLINK_line::create_zw_object() { return LINE_create_line_for_klink(this); }

void KLINK_arc::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    ARC_ask_kbe_attributes(count, tokens, kinds);
}

OM::Object* KLINK_arc::create_zw_object() { return ARC_create_arc_for_klink(this); }

void KLINK_csystem::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    CSYSTEM_ask_kbe_attributes(count, tokens, kinds);
}

OM::Object* KLINK_csystem::create_zw_object() { return TAG_ask_pointer_of_tag(CSYSTEM_create_csys_for_klink(this)); }

// The point and conic links ask their family's installed services.
namespace {

void FamilyAttributes(int linkClassId, int* count, int** tokens, int** kinds) {
    if (const KLINK_family_services_s* services = KLINK_ask_family_services(linkClassId))
        if (services->attributes) services->attributes(count, tokens, kinds);
}

// The family's entity, or null when no family is installed.
OM::Object* FamilyEntity(int linkClassId, KLINK* link) {
    const KLINK_family_services_s* services = KLINK_ask_family_services(linkClassId);
    return services && services->create ? services->create(link) : nullptr;
}

}  // namespace

void KLINK_point::init_klink_point(IM::Instance* instance, OM::Object* hostObject) { init_klink(instance, hostObject); }

void KLINK_point::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    FamilyAttributes(KLINK_pointClassId, count, tokens, kinds);
}
OM::Object* KLINK_point::create_zw_object() {
    OM::Object* made = FamilyEntity(KLINK_pointClassId, this);
    return made ? made : KLINK::create_zw_object();
}

void KLINK_ellipse::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    FamilyAttributes(KLINK_ellipseClassId, count, tokens, kinds);
}
OM::Object* KLINK_ellipse::create_zw_object() {
    OM::Object* made = FamilyEntity(KLINK_ellipseClassId, this);
    return made ? made : KLINK::create_zw_object();
}

void KLINK_parabola::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    FamilyAttributes(KLINK_parabolaClassId, count, tokens, kinds);
}
OM::Object* KLINK_parabola::create_zw_object() {
    OM::Object* made = FamilyEntity(KLINK_parabolaClassId, this);
    return made ? made : KLINK::create_zw_object();
}

void KLINK_hyperbola::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    FamilyAttributes(KLINK_hyperbolaClassId, count, tokens, kinds);
}
OM::Object* KLINK_hyperbola::create_zw_object() {
    OM::Object* made = FamilyEntity(KLINK_hyperbolaClassId, this);
    return made ? made : KLINK::create_zw_object();
}

namespace {

const KLINK_bcurve_services_s* g_bcurveServices = nullptr;

}  // namespace

void KLINK_bcurve::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    if (!g_bcurveServices) return;
    // The list follows the instance's class, not the link's.
    OM::Object* object = ask_im_object();
    const int cntl = DFK_get_token("zw_spline_cntl");
    const bool byPoles = object && OM::IsSubClass(object->GetClassId(), IM::Instance::ThisClassId) &&
                         KLINK_is_the_same_class(IM_ask_instance_manager(), this, cntl,
                                                 static_cast<IM::Instance*>(object)->ask_class());
    (byPoles ? g_bcurveServices->attributes_cntl : g_bcurveServices->attributes_thru)(count, tokens, kinds);
}

OM::Object* KLINK_bcurve::create_zw_object() {
    if (!g_bcurveServices || !g_bcurveServices->create) return KLINK::create_zw_object();
    return g_bcurveServices->create(this);
}

// A new curve from the rules; the current curve takes over its data only when
// the two differ, else the new one is dropped. The replaced data's entity goes
// with the replacement, so the part keeps one curve per link.
OM::UpdateResult KLINK_bcurve::klink_update() {
    OM::Object* instance = ask_im_object();
    OM::Object* current = ask_zw_object_no_update();
    if (!instance || instance->GetClassId() == OM::StubClassId) return OM::kUpdateResultNone;
    if (change_type()) return OM::kUpdateResultNone;
    if (KLINK_is_read_only(this)) return OM::kUpdateResultDone;
    OM::Object* made = create_zw_object();
    if (current) {
        const tag_t currentTag = OM_ask_object_tag(current), madeTag = OM_ask_object_tag(made);
        CALC_CURVE_struct_s* a = EVC_initialize(currentTag);
        CALC_CURVE_struct_s* b = EVC_initialize(madeTag);
        const bool same = a && b && EVC_is_equivalent(a, b);
        EVC_free(a);
        EVC_free(b);
        if (same)
            UPDATE_log_object_to_be_deleted(made);
        else
            RM_replace_object_data(currentTag, madeTag);
        return KLINK::klink_update();
    }
    OM::SetReferencedObject(this, KLINK::zw_objectAttId, made);
    display_zw_object();
    return OM::kUpdateResultDone;
}

}  // namespace Orvo

const KLINK_bcurve_services_s* KLINK_bcurve_set_services(const KLINK_bcurve_services_s* services) {
    const KLINK_bcurve_services_s* previous = Orvo::g_bcurveServices;
    Orvo::g_bcurveServices = services;
    return previous;
}

namespace {

// The splines family's creation and attribute tables of rule splines.
Orvo::OM::Object* CreateRuleSpline(Orvo::KLINK_bcurve* link) { return BCURVE_create_bcurve_for_klink(link); }
const KLINK_bcurve_services_s kSplineServices{&CreateRuleSpline, &BCURVE_ask_kbe_attributes_cntl,
                                              &BCURVE_ask_kbe_attributes_thru};

}  // namespace

void KLINK_geom_init() {
    KLINK_bcurve_set_services(&kSplineServices);
    // The rule-language classes of the library's geometry, then the components'
    // link, which belongs to the instances library.
    const char* const modelling[] = {"solid_modeling|drafting"};
    const char* const gateway[] = {"gateway"};
    KLINK_register_class("zw_point", Orvo::KLINK_pointClassId, 1, modelling);
    KLINK_register_class("zw_line", Orvo::KLINK_lineClassId, 1, modelling);
    KLINK_register_class("zw_arc", Orvo::KLINK_arcClassId, 1, modelling);
    KLINK_register_class("zw_ellipse", Orvo::KLINK_ellipseClassId, 1, modelling);
    KLINK_register_class("zw_parabola", Orvo::KLINK_parabolaClassId, 1, modelling);
    KLINK_register_class("zw_hyperbola", Orvo::KLINK_hyperbolaClassId, 1, modelling);
    KLINK_register_class("zw_spline_thru", Orvo::KLINK_bcurveClassId, 1, modelling);
    KLINK_register_class("zw_spline_cntl", Orvo::KLINK_bcurveClassId, 1, modelling);
    KLINK_register_class("zw_csystem", Orvo::KLINK_csystemClassId, 1, modelling);
    KLINK_register_class("zw_component", Orvo::Assy::KlinkComponentClassId, 1, gateway);
}
