// The rule language's view of arcs and conics: their attribute tables (read and
// written through librulelink's tables), the link of an arc, and the arc made
// from a rule-language instance.
//
// Writes through the rule language follow the setters: a smart arc or conic is
// left unchanged. Writes that need both rules of a pair (the two angles, the two
// axes, the centre with the axes) read the other rule from the instance the
// entity is linked to; an entity without a link keeps its own value of the other.
#include <cmath>
#include <functional>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/KLINK_geom.h"
#include "core/es_arc.h"
#include "core/es_matrix.h"
#include "core/undoable.h"
#include "curves/ARC.h"
#include "curves/arc_services.h"
#include "curves/conic_services.h"
#include "docu/es.h"
#include "docu/part.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "curve_internal.h"

using namespace Orvo;

namespace {

// The rule language's radians per degree, as its engine converts them.
constexpr double kRadiansPerDegree = 0.01745329251994328;
constexpr int kNotOrthonormalCode = 660015;

int g_radius, g_startAngle, g_endAngle, g_centre, g_xAxis, g_yAxis;

// ---- Values ----

double& NumberOf(IM::InstanceValue* value) { return static_cast<IM::NumberInstanceValue*>(value)->m_value; }
void SetPoint(IM::InstanceValue* value, const double p[3]) {
    static_cast<IM::PointInstanceValue*>(value)->SetPoint({p[0], p[1], p[2]});
}
void SetVector(IM::InstanceValue* value, const double v[3]) {
    static_cast<IM::VectorInstanceValue*>(value)->SetVector({v[0], v[1], v[2]});
}
Math::Point3 PointOf(const IM::InstanceValue* value) {
    return static_cast<const IM::PointInstanceValue*>(value)->GetPoint();
}
Math::Vector3 VectorOf(const IM::InstanceValue* value) {
    return static_cast<const IM::VectorInstanceValue*>(value)->GetVector();
}

tag_t TagOf(const OM::Object* object) { return OM_ask_object_tag(object); }

MTX3_s MatrixOf(tag_t entity) {
    MTX3_s m;
    ES_ask_matrix_values_of_entity(entity, m.m);
    return m;
}

// The rule-language instance the entity is linked to; null without a link. An
// object that is no live instance is refused, whatever the checking level.
IM::Instance* LinkedInstance(tag_t entity) {
    KLINK* link = KLINK_ask_klink_of_object(entity);
    if (!link) return nullptr;
    return OM::TagToPointer<IM::Instance>(OM_ask_tag(link, KLINK::im_objectAttId));
}

// A rule value of the kind, copied out of the instance and deleted after use.
template <class Use>
int WithRule(IM::Instance* instance, int token, int kind, Use use) {
    bool temporary = false;
    IM::InstanceValue* value = KLINK_ask_value_of_rule(instance, token, &temporary);
    if (!value) return KLINK_ERR_no_value;
    const int status = value->Kind() == kind ? 0 : KLINK_ERR_wrong_kind;
    if (status == 0) use(value);
    if (temporary) OM_delete_object(value);
    return status;
}

// The axes of the entity's frame after a write of one axis: both axis rules of
// its instance, or, without a link, the written axis with the other one kept.
int NewAxes(tag_t entity, int token, const IM::InstanceValue* value, MTX3_s* axes) {
    if (IM::Instance* instance = LinkedInstance(entity)) return KLINK_ask_matrix_of_rules(instance, axes->m);
    MTX3_s m = MatrixOf(entity);
    const Math::Vector3 v = VectorOf(value);
    const bool x = token == g_xAxis;
    if (!MTX3_init(x ? v.data() : m.m, x ? m.m + 3 : v.data(), axes)) return KLINK_ERR_degenerate;
    return 0;
}

// ---- The arc's table ----

ARC* Arc(OM::Object* host) { return static_cast<ARC*>(host); }

int ReadRadius(OM::Object* host, IM::InstanceValue* value) {
    ES_ask_radius_of_arc(TagOf(host), &NumberOf(value));
    return 0;
}
int WriteRadius(OM::Object* host, IM::InstanceValue* value) {
    ARC_set_radius(TagOf(host), NumberOf(value));
    return 0;
}
int ReadStart(OM::Object* host, IM::InstanceValue* value) {
    double a = 0.0;
    Arc(host)->ask_start_and_end_angle(&a, nullptr);
    NumberOf(value) = a * Math::kDegreesPerRadian;
    return 0;
}
int ReadEnd(OM::Object* host, IM::InstanceValue* value) {
    double a = 0.0;
    Arc(host)->ask_start_and_end_angle(nullptr, &a);
    NumberOf(value) = a * Math::kDegreesPerRadian;
    return 0;
}
// Both angles are written together: the instance's two angle rules, or without a
// link the angle written and the other as stored.
int WriteAngle(OM::Object* host, IM::InstanceValue* value, bool start) {
    const tag_t tag = TagOf(host);
    double angles[2];
    Arc(host)->ask_start_and_end_angle(&angles[0], &angles[1]);
    if (IM::Instance* instance = LinkedInstance(tag)) {
        const int status = KLINK_ask_angles_of_rules(instance, g_startAngle, g_endAngle, &angles[0], &angles[1]);
        if (status != 0) return status;
        angles[0] *= kRadiansPerDegree;
        angles[1] *= kRadiansPerDegree;
    } else {
        angles[start ? 0 : 1] = NumberOf(value) * kRadiansPerDegree;
    }
    ARC_set_parameters(tag, angles);
    return 0;
}
int WriteStart(OM::Object* host, IM::InstanceValue* value) { return WriteAngle(host, value, true); }
int WriteEnd(OM::Object* host, IM::InstanceValue* value) { return WriteAngle(host, value, false); }

int ReadArcCentre(OM::Object* host, IM::InstanceValue* value) {
    SetPoint(value, Arc(host)->ask_center().data());
    return 0;
}
// The absolute point becomes the relative centre: M p.
int WriteArcCentre(OM::Object* host, IM::InstanceValue* value) {
    const tag_t tag = TagOf(host);
    const MTX3_s m = MatrixOf(tag);
    Math::Point3 relative;
    MTX3_vec_multiply(&m, PointOf(value).data(), relative.data());
    ARC_set_center(tag, relative);
    return 0;
}

int ReadXAxis(OM::Object* host, IM::InstanceValue* value) {
    SetVector(value, MatrixOf(TagOf(host)).m);
    return 0;
}
int ReadYAxis(OM::Object* host, IM::InstanceValue* value) {
    SetVector(value, MatrixOf(TagOf(host)).m + 3);
    return 0;
}
int WriteArcAxis(OM::Object* host, IM::InstanceValue* value, int token) {
    MTX3_s axes;
    const int status = NewAxes(TagOf(host), token, value, &axes);
    if (status != 0) return status;
    return ARC_transform_arc(Arc(host), axes);
}
int WriteArcX(OM::Object* host, IM::InstanceValue* value) { return WriteArcAxis(host, value, g_xAxis); }
int WriteArcY(OM::Object* host, IM::InstanceValue* value) { return WriteArcAxis(host, value, g_yAxis); }

KLINK_attribute_s g_arcRows[] = {
    {"Radius", &g_radius, IM::kKindNumber, &ReadRadius, &WriteRadius},
    {"Start_Angle", &g_startAngle, IM::kKindNumber, &ReadStart, &WriteStart},
    {"End_Angle", &g_endAngle, IM::kKindNumber, &ReadEnd, &WriteEnd},
    {"Center", &g_centre, IM::kKindPoint, &ReadArcCentre, &WriteArcCentre},
    {"X_Axis", &g_xAxis, IM::kKindVector, &ReadXAxis, &WriteArcX},
    {"Y_Axis", &g_yAxis, IM::kKindVector, &ReadYAxis, &WriteArcY},
};
KLINK_class_t g_arcTable = {0, 6, g_arcRows};

// ---- The conic's table ----

// Centre and axes of a conic are written together: the instance's "Center" and
// axis rules, or without a link the value written and the others as they are.
int WriteConicPlacement(OM::Object* host, IM::InstanceValue* value, int token) {
    const tag_t tag = TagOf(host);
    const MTX3_s m = MatrixOf(tag);
    Math::Point3 centre;
    double relative[3];
    es0614(&tag, relative);
    MTX3_vec_multiply_t(&m, relative, centre.data());
    MTX3_s axes = m;
    if (IM::Instance* instance = LinkedInstance(tag)) {
        int status = WithRule(instance, g_centre, IM::kKindPoint, [&](IM::InstanceValue* v) { centre = PointOf(v); });
        if (status == 0) status = KLINK_ask_matrix_of_rules(instance, axes.m);
        if (status != 0) return status;
    } else if (token == g_centre) {
        centre = PointOf(value);
    } else {
        const int status = NewAxes(tag, token, value, &axes);
        if (status != 0) return status;
    }
    return CONIC_transform_conic(static_cast<CONIC*>(host), centre, axes);
}
int ReadConicCentre(OM::Object* host, IM::InstanceValue* value) {
    const tag_t tag = TagOf(host);
    const MTX3_s m = MatrixOf(tag);
    double relative[3], absolute[3];
    es0614(&tag, relative);
    MTX3_vec_multiply_t(&m, relative, absolute);
    SetPoint(value, absolute);
    return 0;
}
int WriteConicCentre(OM::Object* host, IM::InstanceValue* value) { return WriteConicPlacement(host, value, g_centre); }
int WriteConicX(OM::Object* host, IM::InstanceValue* value) { return WriteConicPlacement(host, value, g_xAxis); }
int WriteConicY(OM::Object* host, IM::InstanceValue* value) { return WriteConicPlacement(host, value, g_yAxis); }

KLINK_attribute_s g_conicRows[] = {
    {"Center", &g_centre, IM::kKindPoint, &ReadConicCentre, &WriteConicCentre},
    {"X_Axis", &g_xAxis, IM::kKindVector, &ReadXAxis, &WriteConicX},
    {"Y_Axis", &g_yAxis, IM::kKindVector, &ReadYAxis, &WriteConicY},
};
KLINK_class_t g_conicTable = {0, 3, g_conicRows};

// Table first; the next class only when the table neither handled the attribute
// nor answered an error.
template <class Next>
int Access(KLINK_class_t* table, OM::Object* host, int token, IM::InstanceValue* value, bool write, Next next) {
    bool handled = false;
    const int status = write ? KLINK_set_attribute_value(table, host, token, value, &handled)
                             : KLINK_ask_attribute_value(table, host, token, value, &handled);
    if (handled || status != 0) return status;
    return next();
}

// A rule value the creation needs: 0, or the rule's error raised.
void RequireRule(IM::Instance* instance, int token, int kind, const char* name,
                 const std::function<void(IM::InstanceValue*)>& use) {
    const int status = WithRule(instance, token, kind, use);
    if (status != 0)
        ERROR_raise(__FILE__, __LINE__, status, "Rule instance %u has no usable value of \"%s\"",
                    OM_ask_object_tag(instance), name);
}

}  // namespace

namespace Orvo {

void CONIC::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    KLINK_ask_attributes(&g_conicTable, count, tokens, kinds);
    RM_displayable_entity::ask_kbe_attributes(count, tokens, kinds);
}

int CONIC::ask_kbe_attribute_value(int token, IM::InstanceValue* value) {
    return Access(&g_conicTable, this, token, value, false,
                  [&] { return RM_displayable_entity::ask_kbe_attribute_value(token, value); });
}

int CONIC::set_kbe_attribute_value(int token, IM::InstanceValue* value) {
    return Access(&g_conicTable, this, token, value, true,
                  [&] { return RM_displayable_entity::set_kbe_attribute_value(token, value); });
}

// The arc's table holds the conic's three rows itself (with the arc's own
// writers), so the list goes on with the displayable entity's attributes.
void ARC::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    ARC_ask_kbe_attributes(count, tokens, kinds);
    RM_displayable_entity::ask_kbe_attributes(count, tokens, kinds);
}

int ARC::ask_kbe_attribute_value(int token, IM::InstanceValue* value) {
    return Access(&g_arcTable, this, token, value, false, [&] { return CONIC::ask_kbe_attribute_value(token, value); });
}

int ARC::set_kbe_attribute_value(int token, IM::InstanceValue* value) {
    return Access(&g_arcTable, this, token, value, true, [&] { return CONIC::set_kbe_attribute_value(token, value); });
}

char* ARC::ask_kbe_class_name() const { return SM_string_copy("zw_arc"); }

KLINK* ARC::create_klink(OM::Object* ruleInstance) {
    return KLINK_arcFactory::klink_arc(OM::TagToPointer<IM::Instance>(OM_ask_object_tag(ruleInstance)), this);
}

}  // namespace Orvo

void ARC_ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    KLINK_ask_attributes(&g_arcTable, count, tokens, kinds);
}

ARC* ARC_create_arc_for_klink(KLINK_arc* link) {
    IM::Instance* instance = OM::TagToPointer<IM::Instance>(OM_ask_tag(link, KLINK::im_objectAttId));
    if (!instance) ERROR_raise(__FILE__, __LINE__, KLINK_ERR_bad_argument, "Link %u has no rule instance", TagOf(link));
    KLINK_ask_tokens(&g_arcTable);
    double radius = 0.0, angles[2];
    Math::Point3 centre;
    Math::Vector3 x, y;
    RequireRule(instance, g_radius, IM::kKindNumber, "Radius", [&](IM::InstanceValue* v) { radius = NumberOf(v); });
    const int status = KLINK_ask_angles_of_rules(instance, g_startAngle, g_endAngle, &angles[0], &angles[1]);
    if (status != 0) ERROR_raise(__FILE__, __LINE__, status, "Rule instance %u has no usable angles", TagOf(instance));
    RequireRule(instance, g_centre, IM::kKindPoint, "Center", [&](IM::InstanceValue* v) { centre = PointOf(v); });
    RequireRule(instance, g_xAxis, IM::kKindVector, "X_Axis", [&](IM::InstanceValue* v) { x = VectorOf(v); });
    RequireRule(instance, g_yAxis, IM::kKindVector, "Y_Axis", [&](IM::InstanceValue* v) { y = VectorOf(v); });

    // Z = X x Y, Y' = Z x X: the frame whose X is the rule's and whose XY plane
    // holds both axes, unit and perpendicular whatever lengths the rules give.
    MTX3_s axes;
    if (!MTX3_init(x.data(), y.data(), &axes))
        ERROR_raise(__FILE__, __LINE__, kNotOrthonormalCode, "Input matrix is not orthonormal");
    const tag_t part = PART_ask_part_of_object(TagOf(instance));
    double data[6] = {angles[0] * kRadiansPerDegree, angles[1] * kRadiansPerDegree, 0, 0, 0, radius};
    MTX3_vec_multiply(&axes, centre.data(), data + 2);
    // The matrix and the arc are made together: an arc refused for its values
    // leaves no matrix behind.
    const tag_t tag = Core::RunUndoable([&] {
        tag_t matrix = NULL_TAG, made = NULL_TAG;
        ES_create_matrix_in_part(part, axes.m, ES_MATRIX_NEW, &matrix);
        ES_create_arc_in_part(part, data, matrix, &made);
        return made;
    });
    ARC* arc = curves::ArcOf(tag);

    // The instance's values of the conic's other attributes and of the
    // displayable entity's (the centre and axes are the arc's already).
    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    arc->CONIC::ask_kbe_attributes(&count, &tokens, &kinds);
    for (int i = 0; i < count; ++i) {
        if (tokens[i] == g_centre || tokens[i] == g_xAxis || tokens[i] == g_yAxis) continue;
        bool temporary = false;
        IM::InstanceValue* value = KLINK_ask_value_of_rule(instance, tokens[i], &temporary);
        if (!value) continue;
        arc->CONIC::set_kbe_attribute_value(tokens[i], value);
        if (temporary) OM_delete_object(value);
    }
    SM_free(tokens);
    SM_free(kinds);
    return arc;
}
