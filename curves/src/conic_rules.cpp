// The rule language's view of arcs and conics: their attribute tables (read and
// written through librulelink's tables), the links of arcs, ellipses, parabolas
// and hyperbolas, and the entities made from rule-language instances.
//
// Writes through the rule language follow the setters: a smart arc or conic is
// left unchanged. Writes that need both rules of a pair (the two angles, the two
// axes, the centre with the axes) read the other rule from the instance the
// entity is linked to; an entity without a link keeps its own value of the other.
#include <cmath>
#include <functional>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/KLINK_geom.h"
#include "core/es_arc.h"
#include "core/es_matrix.h"
#include "core/undoable.h"
#include "curves/ARC.h"
#include "curves/ELLIPSE.h"
#include "curves/HYPERBOLA.h"
#include "curves/PARABOLA.h"
#include "curves/arc_services.h"
#include "curves/conic_entities.h"
#include "curves/conic_services.h"
#include "core/klink_services.h"
#include "docu/es.h"
#include "docu/part.h"
#include "docu/update.h"
#include "numera/mtx.h"
#include "numera/numbered.h"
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

// A number value; with checking on, a value of another class is refused.
double& NumberOf(IM::InstanceValue* value) {
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, value, IM::NumberInstanceValue::ThisClassId);
    return static_cast<IM::NumberInstanceValue*>(value)->m_value;
}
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
// The instance's values of the conic's other attributes and of the displayable
// entity's, given to a conic just made from it (its centre and axes are the
// conic's already).
void TakeInstanceValues(CONIC* conic, IM::Instance* instance) {
    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    conic->CONIC::ask_kbe_attributes(&count, &tokens, &kinds);
    for (int i = 0; i < count; ++i) {
        if (tokens[i] == g_centre || tokens[i] == g_xAxis || tokens[i] == g_yAxis) continue;
        bool temporary = false;
        IM::InstanceValue* value = KLINK_ask_value_of_rule(instance, tokens[i], &temporary);
        if (!value) continue;
        conic->CONIC::set_kbe_attribute_value(tokens[i], value);
        if (temporary) OM_delete_object(value);
    }
    SM_free(tokens);
    SM_free(kinds);
}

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

    TakeInstanceValues(arc, instance);
    return arc;
}

// ---- Ellipses, parabolas and hyperbolas -------------------------------------------------

namespace {

constexpr int kSubtypeEllipse = 2;
constexpr int kSubtypeParabola = 3;
constexpr int kSubtypeHyperbola = 4;
// The rule engine's degrees per radian (the inverse of kRadiansPerDegree as it rounds it).
constexpr double kRuleDegreesPerRadian = 57.29577951308235;

int g_major, g_minor, g_ellipseStart, g_ellipseEnd;
int g_transverse, g_conjugate, g_hyperbolaLow, g_hyperbolaHigh;
int g_focal, g_parabolaLow, g_parabolaHigh;

// Polar angles of the ellipse (degrees from the major axis) to parametric
// limits (radians): tan t = (a / b) tan theta. The end is kept above the start.
void PolarToParametric(double a, double b, const double degrees[2], double limits[2]) {
    for (int i = 0; i < 2; ++i) {
        const double theta = degrees[i] * kRadiansPerDegree;
        limits[i] = h053(a * std::sin(theta), b * std::cos(theta));
    }
    if (limits[1] <= limits[0]) limits[1] += Math::kTwoPi;
}
// Parametric limits back to polar angles in degrees, the end kept above the start.
void ParametricToPolar(double a, double b, const double limits[2], double degrees[2]) {
    for (int i = 0; i < 2; ++i)
        degrees[i] = h053(b * std::sin(limits[i]), a * std::cos(limits[i])) * kRuleDegreesPerRadian;
    if (degrees[1] <= degrees[0]) degrees[1] += 360.0;
}

void Sizes(OM::Object* host, double sizes[2]) {
    const tag_t tag = TagOf(host);
    es0615(&tag, sizes);
}
void Limits(OM::Object* host, double limits[2]) {
    const tag_t tag = TagOf(host);
    es0611(&tag, limits);
}

// Writes new limits (external form) and sizes through the typed record, so that
// the end points follow them, and logs the conic as changed.
int WriteLimitsAndSizes(OM::Object* host, const double limits[2], const double sizes[2]) {
    const tag_t tag = TagOf(host);
    CALC_CURVE_conic_s data;
    CONIC_ask_data(tag, &data);
    data.start = limits[0], data.end = limits[1];
    data.k1 = sizes[0], data.k2 = sizes[1];
    CONIC_set_data(tag, &data);
    UPDATE_log_entity_changed(tag);
    return 0;
}

// -- ellipse --

int ReadMajor(OM::Object* host, IM::InstanceValue* value) {
    double sizes[2];
    Sizes(host, sizes);
    NumberOf(value) = sizes[0];
    return 0;
}
int ReadMinor(OM::Object* host, IM::InstanceValue* value) {
    double sizes[2];
    Sizes(host, sizes);
    NumberOf(value) = sizes[1];
    return 0;
}
void PolarLimits(OM::Object* host, double degrees[2]) {
    double sizes[2], limits[2];
    Sizes(host, sizes);
    Limits(host, limits);
    ParametricToPolar(sizes[0], sizes[1], limits, degrees);
}
int ReadEllipseStart(OM::Object* host, IM::InstanceValue* value) {
    double degrees[2];
    PolarLimits(host, degrees);
    NumberOf(value) = degrees[0];
    return 0;
}
int ReadEllipseEnd(OM::Object* host, IM::InstanceValue* value) {
    double degrees[2];
    PolarLimits(host, degrees);
    NumberOf(value) = degrees[1];
    return 0;
}

// One writer for all four rows: the ellipse takes the four rules of its
// instance together (a rule without a value refuses the write). Without a link
// the written value replaces its own and the others stay: a new size keeps the
// polar angles, a new angle keeps the other limit exactly as stored (a round
// trip through degrees would move it by rounding, so that an end written equal
// to the start could fall just above it instead of a turn above).
template <int Row>
int WriteEllipse(OM::Object* host, IM::InstanceValue* value) {
    double sizes[2], degrees[2], limits[2];
    Sizes(host, sizes);
    PolarLimits(host, degrees);
    if (IM::Instance* instance = LinkedInstance(TagOf(host))) {
        int status = KLINK_ask_angles_of_rules(instance, g_ellipseStart, g_ellipseEnd, &degrees[0], &degrees[1]);
        if (status == 0)
            status = WithRule(instance, g_major, IM::kKindNumber,
                              [&](IM::InstanceValue* v) { sizes[0] = NumberOf(v); });
        if (status == 0)
            status = WithRule(instance, g_minor, IM::kKindNumber,
                              [&](IM::InstanceValue* v) { sizes[1] = NumberOf(v); });
        if (status != 0) return status;
        PolarToParametric(sizes[0], sizes[1], degrees, limits);
    } else if (Row < 2) {
        sizes[Row] = NumberOf(value);
        PolarToParametric(sizes[0], sizes[1], degrees, limits);
    } else {
        double written[2];
        Limits(host, limits);
        degrees[Row - 2] = NumberOf(value);
        PolarToParametric(sizes[0], sizes[1], degrees, written);
        limits[Row - 2] = written[Row - 2];
        // The sweep stays within one turn and above zero.
        if (limits[1] - limits[0] > Math::kTwoPi) limits[1] -= Math::kTwoPi;
        if (limits[1] <= limits[0]) limits[1] += Math::kTwoPi;
    }
    return WriteLimitsAndSizes(host, limits, sizes);
}

KLINK_attribute_s g_ellipseRows[] = {
    {"Major_Radius", &g_major, IM::kKindNumber, &ReadMajor, &WriteEllipse<0>},
    {"Minor_Radius", &g_minor, IM::kKindNumber, &ReadMinor, &WriteEllipse<1>},
    {"Start_Angle", &g_ellipseStart, IM::kKindNumber, &ReadEllipseStart, &WriteEllipse<2>},
    {"End_Angle", &g_ellipseEnd, IM::kKindNumber, &ReadEllipseEnd, &WriteEllipse<3>},
};
KLINK_class_t g_ellipseTable = {0, 4, g_ellipseRows};

// -- hyperbola and parabola: each row reads and writes one value of a pair --

template <int Index>
int ReadSize(OM::Object* host, IM::InstanceValue* value) {
    double sizes[2];
    Sizes(host, sizes);
    NumberOf(value) = sizes[Index];
    return 0;
}
template <int Index>
int ReadLimit(OM::Object* host, IM::InstanceValue* value) {
    double limits[2];
    Limits(host, limits);
    NumberOf(value) = limits[Index];
    return 0;
}
template <int Index>
int WriteSize(OM::Object* host, IM::InstanceValue* value) {
    double sizes[2], limits[2];
    Sizes(host, sizes);
    Limits(host, limits);
    sizes[Index] = NumberOf(value);
    return WriteLimitsAndSizes(host, limits, sizes);
}
template <int Index>
int WriteLimit(OM::Object* host, IM::InstanceValue* value) {
    double sizes[2], limits[2];
    Sizes(host, sizes);
    Limits(host, limits);
    limits[Index] = NumberOf(value);
    return WriteLimitsAndSizes(host, limits, sizes);
}

KLINK_attribute_s g_hyperbolaRows[] = {
    {"Transverse", &g_transverse, IM::kKindNumber, &ReadSize<0>, &WriteSize<0>},
    {"Conjugate", &g_conjugate, IM::kKindNumber, &ReadSize<1>, &WriteSize<1>},
    {"Minimum_Y", &g_hyperbolaLow, IM::kKindNumber, &ReadLimit<0>, &WriteLimit<0>},
    {"Maximum_Y", &g_hyperbolaHigh, IM::kKindNumber, &ReadLimit<1>, &WriteLimit<1>},
};
KLINK_class_t g_hyperbolaTable = {0, 4, g_hyperbolaRows};

KLINK_attribute_s g_parabolaRows[] = {
    {"Focal_Length", &g_focal, IM::kKindNumber, &ReadSize<0>, &WriteSize<0>},
    {"Minimum_Y", &g_parabolaLow, IM::kKindNumber, &ReadLimit<0>, &WriteLimit<0>},
    {"Maximum_Y", &g_parabolaHigh, IM::kKindNumber, &ReadLimit<1>, &WriteLimit<1>},
};
KLINK_class_t g_parabolaTable = {0, 3, g_parabolaRows};

// The number of a rule the creation needs; the rule's error is raised without one.
double RequireNumber(IM::Instance* instance, int token, const char* name) {
    double number = 0.0;
    RequireRule(instance, token, IM::kKindNumber, name, [&](IM::InstanceValue* v) { number = NumberOf(v); });
    return number;
}

// The conic of a rule instance: `limits` and `sizes` as the record takes them
// (external form), the frame and centre from the instance's "Center", "X_Axis"
// and "Y_Axis".
CONIC* CreateConicForInstance(IM::Instance* instance, int subtype, const double limits[2], const double sizes[2]) {
    KLINK_ask_tokens(&g_conicTable);
    Math::Point3 centre;
    Math::Vector3 x, y;
    RequireRule(instance, g_centre, IM::kKindPoint, "Center", [&](IM::InstanceValue* v) { centre = PointOf(v); });
    RequireRule(instance, g_xAxis, IM::kKindVector, "X_Axis", [&](IM::InstanceValue* v) { x = VectorOf(v); });
    RequireRule(instance, g_yAxis, IM::kKindVector, "Y_Axis", [&](IM::InstanceValue* v) { y = VectorOf(v); });

    // Z = X x Y, Y' = Z x X, as for arcs.
    MTX3_s axes;
    if (!MTX3_init(x.data(), y.data(), &axes))
        ERROR_raise(__FILE__, __LINE__, kNotOrthonormalCode, "Input matrix is not orthonormal");
    CALC_CURVE_conic_s data{};
    data.type = subtype;
    data.rotation = 0.0;
    data.start = limits[0], data.end = limits[1];
    MTX3_vec_multiply(&axes, centre.data(), data.centre);
    data.k1 = sizes[0], data.k2 = sizes[1];
    double values[13];
    CONIC_record_of(&data, values);

    const tag_t part = PART_ask_part_of_object(TagOf(instance));
    // The matrix and the conic are made together: a conic refused for its values
    // leaves no matrix behind.
    const tag_t tag = Core::RunUndoable([&] {
        tag_t matrix = NULL_TAG, made = NULL_TAG;
        ES_create_matrix_in_part(part, axes.m, ES_MATRIX_NEW, &matrix);
        CONIC_create_in_part(part, subtype, values, matrix, &made);
        return made;
    });
    auto* conic = static_cast<CONIC*>(TAG_ask_pointer_of_tag(tag));

    TakeInstanceValues(conic, instance);
    return conic;
}

IM::Instance* InstanceOfLink(KLINK* link) {
    IM::Instance* instance = link ? OM::TagToPointer<IM::Instance>(OM_ask_tag(link, KLINK::im_objectAttId)) : nullptr;
    if (!instance)
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_bad_argument, "Link %u has no rule instance",
                    link ? TagOf(link) : NULL_TAG);
    return instance;
}

OM::Object* CreateEllipseForLink(KLINK* link) {
    return ELLIPSE_create_ellipse_for_klink(static_cast<KLINK_ellipse*>(link));
}
OM::Object* CreateParabolaForLink(KLINK* link) {
    return PARABOLA_create_parabola_for_klink(static_cast<KLINK_parabola*>(link));
}
OM::Object* CreateHyperbolaForLink(KLINK* link) {
    return HYPERBOLA_create_hyperbola_for_klink(static_cast<KLINK_hyperbola*>(link));
}
const KLINK_family_services_s kEllipseLinkServices{&CreateEllipseForLink, &ELLIPSE_ask_kbe_attributes};
const KLINK_family_services_s kParabolaLinkServices{&CreateParabolaForLink, &PARABOLA_ask_kbe_attributes};
const KLINK_family_services_s kHyperbolaLinkServices{&CreateHyperbolaForLink, &HYPERBOLA_ask_kbe_attributes};

}  // namespace

namespace Orvo {

// Each kind: its own table first, then the conic's rows and the displayable
// entity's.
#define FIGUR_CONIC_KIND_RULES(Kind, table, className)                                                                 \
    void Kind::ask_kbe_attributes(int* count, int** tokens, int** kinds) {                                             \
        KLINK_ask_attributes(&table, count, tokens, kinds);                                                            \
        CONIC::ask_kbe_attributes(count, tokens, kinds);                                                               \
    }                                                                                                                  \
    int Kind::ask_kbe_attribute_value(int token, IM::InstanceValue* value) {                                           \
        return Access(&table, this, token, value, false,                                                               \
                      [&] { return CONIC::ask_kbe_attribute_value(token, value); });                                   \
    }                                                                                                                  \
    int Kind::set_kbe_attribute_value(int token, IM::InstanceValue* value) {                                           \
        return Access(&table, this, token, value, true, [&] { return CONIC::set_kbe_attribute_value(token, value); }); \
    }                                                                                                                  \
    char* Kind::ask_kbe_class_name() const { return SM_string_copy(className); }

FIGUR_CONIC_KIND_RULES(ELLIPSE, g_ellipseTable, "zw_ellipse")
FIGUR_CONIC_KIND_RULES(PARABOLA, g_parabolaTable, "zw_parabola")
FIGUR_CONIC_KIND_RULES(HYPERBOLA, g_hyperbolaTable, "zw_hyperbola")
#undef FIGUR_CONIC_KIND_RULES

KLINK* ELLIPSE::create_klink(OM::Object* ruleInstance) {
    return KLINK_ellipseFactory::klink_ellipse(OM::TagToPointer<IM::Instance>(TagOf(ruleInstance)), this);
}
KLINK* PARABOLA::create_klink(OM::Object* ruleInstance) {
    return KLINK_parabolaFactory::klink_parabola(OM::TagToPointer<IM::Instance>(TagOf(ruleInstance)), this);
}
KLINK* HYPERBOLA::create_klink(OM::Object* ruleInstance) {
    return KLINK_hyperbolaFactory::klink_hyperbola(OM::TagToPointer<IM::Instance>(TagOf(ruleInstance)), this);
}

}  // namespace Orvo

void ELLIPSE_ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    KLINK_ask_attributes(&g_ellipseTable, count, tokens, kinds);
}
void PARABOLA_ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    KLINK_ask_attributes(&g_parabolaTable, count, tokens, kinds);
}
void HYPERBOLA_ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    KLINK_ask_attributes(&g_hyperbolaTable, count, tokens, kinds);
}

ELLIPSE* ELLIPSE_create_ellipse_for_klink(KLINK_ellipse* link) {
    IM::Instance* instance = InstanceOfLink(link);
    KLINK_ask_tokens(&g_ellipseTable);
    const double sizes[2] = {RequireNumber(instance, g_major, "Major_Radius"),
                             RequireNumber(instance, g_minor, "Minor_Radius")};
    double degrees[2];
    const int status = KLINK_ask_angles_of_rules(instance, g_ellipseStart, g_ellipseEnd, &degrees[0], &degrees[1]);
    if (status != 0) ERROR_raise(__FILE__, __LINE__, status, "Rule instance %u has no usable angles", TagOf(instance));
    double limits[2];
    PolarToParametric(sizes[0], sizes[1], degrees, limits);
    return static_cast<ELLIPSE*>(CreateConicForInstance(instance, kSubtypeEllipse, limits, sizes));
}

HYPERBOLA* HYPERBOLA_create_hyperbola_for_klink(KLINK_hyperbola* link) {
    IM::Instance* instance = InstanceOfLink(link);
    KLINK_ask_tokens(&g_hyperbolaTable);
    const double sizes[2] = {RequireNumber(instance, g_transverse, "Transverse"),
                             RequireNumber(instance, g_conjugate, "Conjugate")};
    const double limits[2] = {RequireNumber(instance, g_hyperbolaLow, "Minimum_Y"),
                              RequireNumber(instance, g_hyperbolaHigh, "Maximum_Y")};
    return static_cast<HYPERBOLA*>(CreateConicForInstance(instance, kSubtypeHyperbola, limits, sizes));
}

PARABOLA* PARABOLA_create_parabola_for_klink(KLINK_parabola* link) {
    IM::Instance* instance = InstanceOfLink(link);
    KLINK_ask_tokens(&g_parabolaTable);
    const double sizes[2] = {RequireNumber(instance, g_focal, "Focal_Length"), 0.0};
    const double limits[2] = {RequireNumber(instance, g_parabolaLow, "Minimum_Y"),
                              RequireNumber(instance, g_parabolaHigh, "Maximum_Y")};
    return static_cast<PARABOLA*>(CreateConicForInstance(instance, kSubtypeParabola, limits, sizes));
}

void ELLIPSE_install_klink_services() { KLINK_set_family_services(KLINK_ellipseClassId, &kEllipseLinkServices); }
void PARABOLA_install_klink_services() { KLINK_set_family_services(KLINK_parabolaClassId, &kParabolaLinkServices); }
void HYPERBOLA_install_klink_services() { KLINK_set_family_services(KLINK_hyperbolaClassId, &kHyperbolaLinkServices); }
