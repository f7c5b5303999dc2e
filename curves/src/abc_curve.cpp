// Constraint-defined lines and arcs (curves/abc_curve.h): the definition's
// readers and writers, the creation from a recipe and the evaluation.
//
// Meaning of the constraints as this library solves them: a point constraint
// (type 1) fixes an end of the curve (end type 0 the start, 1 the end, 3 an arc's
// centre, another end type a point the arc passes through between its ends); a
// length (type 8) is an arc's radius and a diameter (type 13) its diameter. A point
// whose constraint asks for projection is taken along the support plane's normal
// onto the plane. Directions, tangencies, angles to lines and normals (types 2 to
// 7) need the constraint solver and are refused here.
#include "curves/abc_curve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "curves/ABC.h"
#include "curves/arc_construction.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "docu/es.h"
#include "docu/exp.h"
#include "docu/rm.h"
#include "docutools/solid.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "core/es_scalar.h"
#include "curve_internal.h"

using namespace Orvo;

namespace {

// Constraint types that make the record keep a plain copy of its geometry.
bool KeepsCopy(int type) { return type == 5 || type == ABC_CON_LENGTH || type == ABC_CON_DIAMETER; }
// Constraint types whose value becomes a scalar of the curve.
bool HasValueScalar(int type) { return type == ABC_CON_ANGLE || type == ABC_CON_LENGTH || type == ABC_CON_DIAMETER; }

int TypeOf(tag_t tag) { return RM_is_entity(tag) ? RM_ask_entity_type(tag) : 0; }

// Geometry other than points, directions, datum planes and faces is extracted
// into a copy of the constraint's own.
bool Extracts(tag_t geometry) {
    if (geometry == NULL_TAG) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(geometry, &type, &subtype);
    if (type == ES_POINT_TYPE || type == DIRR_ENTITY_TYPE || type == DPLANE_TYPE) return false;
    return !(type == PX_SOLID_TYPE && subtype == 2);
}

// A value's expression: the record's own, else a new system expression of its
// text, else of the value itself written so that it reads back exactly.
tag_t ExpressionOf(tag_t part, tag_t exp, const char* text, double value, int unitType) {
    if (exp != NULL_TAG) return exp;
    double parsed = 0;
    if (text != nullptr && text[0] != '\0' && EXP_ask_value_of_exp_str(text, &parsed))
        return EXP_create_sys_exp_with_units(part, text, unitType);
    char formatted[ABC_TEXT_SIZE];
    ABC_format_value(formatted, value);
    return EXP_create_sys_exp_with_units(part, formatted, unitType);
}

// A value scalar made for the curve: on the hidden layer, so that it goes with its
// record when nothing else uses it.
tag_t MadeScalar(tag_t part, SO_update_option_t option, tag_t exp, int dimensionality) {
    const tag_t scalar = SCALAR_create_exp(part, option, exp, dimensionality);
    RM_set_layer(scalar, RM_HIDDEN_LAYER);
    return scalar;
}

constexpr int kLengthUnit = 0;  // measure type of lengths
constexpr int kAngleUnit = 7;   // measure type of angles
constexpr int kLengthDimensionality = 1;
constexpr int kAngleDimensionality = 5;

EXTN_DATA* MakeExtension(tag_t part, SO_update_option_t option, const CURVE_ABC_extension_s& block, bool arc) {
    const double noParms[2] = {0, 0};
    switch (block.kind) {
    case ABC_EXTEND_TO_LIMIT: {
        const tag_t scalar = SCALAR_create_double(part, option, block.value, 0);
        RM_set_layer(scalar, RM_HIDDEN_LAYER);
        return EXTN_DATAFactory::extn_data(part, block.value, block.limit, block.intersection, scalar);
    }
    case ABC_EXTEND_BY_VALUE: {
        const tag_t exp = ExpressionOf(part, block.exp, block.exp_text, block.value, arc ? kAngleUnit : kLengthUnit);
        const tag_t scalar = MadeScalar(part, option, exp, arc ? kAngleDimensionality : kLengthDimensionality);
        return EXTN_DATAFactory::extn_data(part, block.value, NULL_TAG, noParms, scalar);
    }
    default: return nullptr;
    }
}

// ---- Evaluation ---------------------------------------------------------------

struct Plane {
    bool known = false;
    double origin[3] = {0, 0, 0};
    double normal[3] = {0, 0, 1};
};

Plane SupportPlane(const CURVE_ABC_parms* parms) {
    Plane p;
    const PLANE_DATA* data = parms->GetPlaneData();
    if (data == nullptr || data->GetPlane() == NULL_TAG) return p;
    double d[6];
    ES_ask_plane_data(data->GetPlane(), d);
    std::copy(d, d + 3, p.origin);
    std::copy(d + 3, d + 6, p.normal);
    p.known = true;
    return p;
}

struct Constraint {
    int type = 0;
    int end = 0;
    bool project = false;
    tag_t geometry = NULL_TAG;
    double value = 0;
};

std::vector<Constraint> ConstraintsOf(const CURVE_ABC_parms* parms) {
    std::vector<Constraint> out;
    for (int i = 0; i < parms->GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = parms->GetConstraintsElem(i);
        if (c == nullptr) continue;
        Constraint k;
        k.type = c->GetConType();
        k.end = c->GetEndTypeElem(0);
        k.project = c->GetProject();
        k.geometry = c->GetReferringGeometry();
        c->ask_value(&k.value);
        out.push_back(k);
    }
    return out;
}

// The point of a point constraint, taken onto the support plane when asked; false
// when its geometry is no point.
bool PointOf(const Constraint& c, const Plane& plane, double p[3]) {
    if (TypeOf(c.geometry) != ES_POINT_TYPE) return false;
    ES_ask_coordinates_of_point(c.geometry, p);
    if (c.project && plane.known) {
        const double d[3] = {p[0] - plane.origin[0], p[1] - plane.origin[1], p[2] - plane.origin[2]};
        const double h = Math::Dot(d, plane.normal);
        for (int k = 0; k < 3; ++k) p[k] -= h * plane.normal[k];
    }
    return true;
}

// Extension of one end: its value, and whether it extends by that value.
struct End {
    double value = 0;
    bool byValue = false;
    bool limited = false;
};

End EndOf(const CURVE_ABC_parms* parms, int index) {
    End e;
    const EXTN_DATA* x = parms->GetExtnDataElem(index);
    if (x == nullptr) return e;
    x->ask_value(&e.value);
    e.limited = x->GetLimitingEntity() != NULL_TAG;
    e.byValue = !e.limited;
    return e;
}

[[noreturn]] void LineNotSolved() {
    ERROR_exception(__FILE__, __LINE__, ABC_ERR_LINE_NOT_SOLVED, "Line could not be solved successfully");
}
[[noreturn]] void ArcNotSolved() {
    ERROR_exception(__FILE__, __LINE__, ABC_ERR_ARC_NOT_SOLVED, "Arc could not be solved successfully");
}

void SolveLine(const CURVE_ABC_parms* parms, tag_t line) {
    const Plane plane = SupportPlane(parms);
    double ends[2][3];
    bool have[2] = {false, false};
    for (const Constraint& c : ConstraintsOf(parms)) {
        if (c.type != ABC_CON_POINT) LineNotSolved();
        const int k = c.end == ABC_END_START ? 0 : 1;
        if (!PointOf(c, plane, ends[k])) LineNotSolved();
        have[k] = true;
    }
    if (!have[0] || !have[1]) LineNotSolved();
    const double t = EQ_ask_length_tolerance();
    const double length2 = Math::Distance2(ends[0], ends[1]);
    if (!(length2 > t * t))
        ERROR_exception(__FILE__, __LINE__, ABC_ERR_LINE_ZERO_LENGTH, "Length of line between points is zero");
    const End start = EndOf(parms, 0), end = EndOf(parms, 1);
    if (start.limited || end.limited) LineNotSolved();
    const double length = std::sqrt(length2);
    double s[3], e[3];
    for (int k = 0; k < 3; ++k) {
        const double u = (ends[1][k] - ends[0][k]) / length;
        s[k] = ends[0][k] - (start.byValue ? start.value : 0.0) * u;
        e[k] = ends[1][k] + (end.byValue ? end.value : 0.0) * u;
    }
    if (!Math::AllFinite(s, 3) || !Math::AllFinite(e, 3)) LineNotSolved();
    LINE__set_end_points(line, Math::Point3{s[0], s[1], s[2]}, Math::Point3{e[0], e[1], e[2]});
}

// The arc of the record at the angle, absolute.
void ArcPoint(const double matrix[9], const double record[6], double angle, double out[3]) {
    const double local[3] = {record[2] + record[5] * std::cos(angle), record[3] + record[5] * std::sin(angle),
                             record[4]};
    for (int k = 0; k < 3; ++k) out[k] = matrix[k] * local[0] + matrix[3 + k] * local[1] + matrix[6 + k] * local[2];
}

// Angle of an absolute point about the record's centre in the matrix's plane.
double AngleOf(const double matrix[9], const double record[6], const double p[3]) {
    const double x = Math::Dot(matrix, p) - record[2], y = Math::Dot(matrix + 3, p) - record[3];
    return std::atan2(y, x);
}

// A circle of zero sweep about the centre in the support plane, of the radius,
// starting at the start point's angle (0 without one).
void CircleAbout(const Plane& plane, const double centre[3], double radius, const double* start, double matrix[9],
                 double record[6]) {
    if (!plane.known || !(radius > EQ_ask_length_tolerance()) || !std::isfinite(radius)) ArcNotSolved();
    MTX3_s m;
    if (MTX3_init_z(plane.normal, &m) == 0) ArcNotSolved();
    std::copy(m.m, m.m + 9, matrix);
    record[2] = Math::Dot(matrix, centre);
    record[3] = Math::Dot(matrix + 3, centre);
    record[4] = Math::Dot(matrix + 6, centre);
    record[5] = radius;
    record[0] = record[1] = start ? AngleOf(matrix, record, start) : 0.0;
}

// With `flipped` the record runs from the user's end to the user's start.
void ExtendArc(double record[6], double startDegrees, double endDegrees, bool flipped) {
    const double a = startDegrees * Math::kRadiansPerDegree, b = endDegrees * Math::kRadiansPerDegree;
    if (flipped) {
        record[0] -= b;
        record[1] += a;
    } else {
        record[0] -= a;
        record[1] += b;
    }
}

void SolveArc(CURVE_ABC_parms* parms, tag_t arc, tag_t* newArc) {
    const Plane plane = SupportPlane(parms);
    const std::vector<Constraint> cs = ConstraintsOf(parms);
    const bool centred = std::any_of(cs.begin(), cs.end(), [](const Constraint& c) { return c.end == ABC_END_CENTRE; });
    auto isValue = [](int type) { return type == ABC_CON_LENGTH || type == ABC_CON_DIAMETER; };
    double matrix[9], record[6];
    bool flipped = parms->GetIsArcFlipped();
    const bool complement = parms->GetComplement();
    if (centred) {
        double centre[3], start[3];
        bool haveCentre = false, haveStart = false;
        double radius = -1;
        for (const Constraint& c : cs) {
            if (c.type == ABC_CON_POINT && c.end == ABC_END_CENTRE)
                haveCentre = PointOf(c, plane, centre);
            else if (c.type == ABC_CON_POINT)
                haveStart = PointOf(c, plane, start);
            else if (isValue(c.type))
                radius = c.type == ABC_CON_DIAMETER ? c.value / 2 : c.value;
            else
                ArcNotSolved();
        }
        if (!haveCentre) ArcNotSolved();
        if (radius < 0) {  // centre and start point
            if (!haveStart) ArcNotSolved();
            radius = Math::Distance(centre, start);
        }
        CircleAbout(plane, centre, radius, haveStart ? start : nullptr, matrix, record);
    } else {
        double points[3][3];
        bool have[3] = {false, false, false};
        for (const Constraint& c : cs) {
            if (c.type != ABC_CON_POINT) ArcNotSolved();  // radius, tangency: the solver's
            const int k = c.end == ABC_END_START ? 0 : c.end == ABC_END_END ? 1 : 2;
            if (!PointOf(c, plane, points[k])) ArcNotSolved();
            have[k] = true;
        }
        if (!have[0] || !have[1] || !have[2]) ArcNotSolved();
        if (ARCUI_ask_arc_three_points(points[0], points[1], points[2], matrix, record) != 0) ArcNotSolved();
        if (complement) {
            const double a = record[0];
            record[0] = record[1];
            record[1] = a + Math::kTwoPi;
        }
        // The record may run from the end point to the start point.
        double atStart[3];
        ArcPoint(matrix, record, record[0], atStart);
        constexpr double kSamePoint = 1e-10;  // the arc's start lies on the start point
        flipped = Math::Distance2(atStart, points[0]) > kSamePoint * kSamePoint;
    }
    const double solvedStart = record[0], solvedEnd = record[1];
    if (parms->GetIsClosed()) {
        record[1] = record[0] + Math::kTwoPi;
    } else {
        const End start = EndOf(parms, 0), end = EndOf(parms, 1);
        if (start.limited || end.limited) ArcNotSolved();
        ExtendArc(record, start.byValue ? start.value : 0.0, end.byValue ? end.value : 0.0, flipped);
    }
    if (!Math::AllFinite(record, 6) || !(record[1] > record[0])) ArcNotSolved();
    *newArc = curves::NewArcFor(arc, matrix, record);
    parms->SetLastSolvedStartAngle(solvedStart);
    parms->SetLastSolvedEndAngle(solvedEnd);
    if (parms->GetIsArcFlipped() != flipped) parms->SetIsArcFlipped(flipped);
}

}  // namespace

namespace Orvo {

void CURVE_ABC_parms::get_constraints(int* count, CONSTRAINT*** list) const {
    *count = GetConstraintsLength();
    if (list == nullptr) return;
    *list = static_cast<CONSTRAINT**>(SM_alloc(sizeof(CONSTRAINT*) * std::max(*count, 1)));
    int n = 0;
    for (int i = 0; i < GetConstraintsLength(); ++i)
        if (CONSTRAINT* c = GetConstraintsElem(i)) (*list)[n++] = c;
    *count = n;
}

void CURVE_ABC_parms::set_constraints(int count, CONSTRAINT** list) {
    const int first = GetConstraintsLength();
    SetConstraintsLength(first + count);
    for (int i = 0; i < count; ++i) SetConstraintsElem(first + i, list[i]);
}

void CURVE_ABC_parms::get_plane_data(PLANE_DATA** data) const { *data = GetPlaneData(); }
void CURVE_ABC_parms::set_plane_data(PLANE_DATA*) {}

void CURVE_ABC_parms::get_extn_data(EXTN_DATA** out) const {
    out[0] = GetExtnDataElem(0);
    out[1] = GetExtnDataElem(1);
}

void CURVE_ABC_parms::set_extn_data(EXTN_DATA* const* in) {
    SetExtnDataElem(0, in[0]);
    SetExtnDataElem(1, in[1]);
}

bool CURVE_ABC_parms::is_arc_flipped() const { return GetIsArcFlipped(); }
void CURVE_ABC_parms::set_arc_flipped(bool flipped) { SetIsArcFlipped(flipped); }

bool CURVE_ABC_parms::HasFutureData() const {
    for (int i = 0; i < 2; ++i)
        if (const EXTN_DATA* x = GetExtnDataElem(i); x && x->GetLimitingGeometry() != NULL_TAG) return true;
    for (int i = 0; i < GetConstraintsLength(); ++i)
        if (const CONSTRAINT* c = GetConstraintsElem(i); c && c->GetGeometry() != NULL_TAG) return true;
    return false;
}

void CURVE_ABC_parms::implement_allow_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                             OM::MethodicObject* referent, bool* allow) {
    if (referrer == nullptr) return;
    const int classId = referrer->GetClassId();
    if (classId == CONSTRAINTClassId || classId == EXTN_DATAClassId) {
        referrer->allow_delete(referrer, attribute, referent, allow);
    } else if (classId == PLANE_DATAClassId && referent != nullptr) {
        // The support plane cannot go while the curve is defined on it.
        const int type = TypeOf(OM_ask_object_tag(referent));
        if (type == ES_PLANE_TYPE || type == DPLANE_TYPE) *allow = false;
    }
}

void CURVE_ABC_parms::implement_traverse_on_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                                   OM::MethodicObject* referent, bool* traverse) {
    if (referrer != nullptr && referrer->GetClassId() == CONSTRAINTClassId)
        referrer->traverse_on_delete(referrer, attribute, referent, traverse);
}

void CURVE_ABC_parms::implement_fixup_xfered_object(OM::MethodicObject*, OM_xfer_data_s*) {
    for (int i = 0; i < GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = GetConstraintsElem(i);
        const tag_t geometry = c ? c->GetReferringGeometry() : NULL_TAG;
        if (RM_is_entity(geometry) && RM_ask_got_dumb_state(geometry)) RM_set_got_dumb_state(geometry, false);
    }
}

SO_evaluate_status_t CURVE_ABC_parms::evaluate_curve_parms(SO_update_mode_t, tag_t curve, tag_t* new_curve) {
    if (HasFutureData())
        ERROR_exception(__FILE__, __LINE__, ABC_ERR_FUTURE_VERSION, "%s is from a future version", "CURVE_ABC_parms");
    *new_curve = curve;
    const int type = TypeOf(curve);
    if (type == ES_LINE_TYPE)
        SolveLine(this, curve);
    else if (type == ES_ARC_TYPE)
        SolveArc(this, curve, new_curve);
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t CURVE_ABC_create(CURVE_ABC_create_data_s* recipe, tag_t part, SO_update_option_t option, OM_tag_map* map) {
    const bool arc = recipe->kind == ABC_KIND_ARC;
    const tag_t curve = arc ? ARC__create(part, CURVE_ABC_parmsClassId)
                            : LINE__create(part, CURVE_ABC_parmsClassId, recipe->data);
    auto* parms = static_cast<CURVE_ABC_parms*>(SO_ask_parms(curve));
    if (arc) parms->SetIsClosed(recipe->closed != 0);

    const std::vector<CURVE_ABC_constraint_s*> none;
    const auto& records = recipe->constraints ? recipe->constraints->items : none;
    const bool copy = std::any_of(records.begin(), records.end(),
                                  [](const CURVE_ABC_constraint_s* r) { return KeepsCopy(r->type); });
    parms->SetConstraintsLength(static_cast<int>(records.size()));
    OM_tag_map callMap;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CURVE_ABC_constraint_s& r = *records[i];
        tag_t geometry = r.geometry;
        bool extract = Extracts(geometry);
        int ends[2] = {r.end_type, 0};
        if (recipe->end_type_mode == ABC_END_TYPES_CENTRE) {
            // End types relative to a centre: 0 names the centre, 1 the start;
            // other end types pass on unchanged.
            if (r.end_type == 0) ends[0] = ABC_END_CENTRE;
            if (r.end_type == 1) ends[0] = ABC_END_START;
        }
        const bool project = recipe->plane_locked || r.project;
        if (map != nullptr) {
            if (const tag_t mapped = map->Lookup(geometry); mapped != NULL_TAG) {
                geometry = mapped;
                extract = false;
            }
        }
        tag_t scalar = NULL_TAG;
        if (HasValueScalar(r.type)) {
            const bool angle = r.type == ABC_CON_ANGLE;
            const tag_t exp = ExpressionOf(part, r.exp, r.exp_text, r.value, angle ? kAngleUnit : kLengthUnit);
            scalar = MadeScalar(part, option, exp, angle ? kAngleDimensionality : kLengthDimensionality);
        }
        CONSTRAINT* c = CONSTRAINTFactory::constraint(part, r.type, r.value, geometry, extract, copy,
                                                      static_cast<unsigned char>(r.help_type), r.help, ends, project,
                                                      &callMap, scalar, option);
        if (extract && map != nullptr) map->Insert(r.geometry, c->GetReferringGeometry());
        parms->SetConstraintsElem(static_cast<int>(i), c);
    }

    // The support plane, with the plane of this first solve when the constraints
    // keep copies of their geometry.
    double old[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    if (copy && recipe->plane != NULL_TAG) {
        std::copy(recipe->plane_matrix, recipe->plane_matrix + 9, old);
        std::copy(recipe->plane_origin, recipe->plane_origin + 3, old + 9);
    }
    parms->SetPlaneData(PLANE_DATAFactory::plane_data(part, recipe->plane, recipe->plane_locked, copy, old));
    // Only a plane made for the curve (on the hidden layer) is hidden; the user's
    // own datum plane stays as the user left it.
    if (recipe->plane != NULL_TAG && RM_is_entity(recipe->plane) && RM_ask_layer(recipe->plane) == RM_HIDDEN_LAYER)
        SO_set_visibility_option(recipe->plane, 0);

    parms->SetExtnDataElem(0, MakeExtension(part, option, recipe->start, arc));
    parms->SetExtnDataElem(1, MakeExtension(part, option, recipe->end, arc));
    parms->SetComplement(recipe->complement);
    parms->SetIsArcFlipped(recipe->flipped);
    parms->SetDistanceTolerance(recipe->distance_tol);
    SO_update_called_from_create(curve, option);
    return curve;
}

namespace {

// The text of a value: its expression's formula, else the value itself written
// so that it reads back exactly.
void TextOf(char (&field)[ABC_TEXT_SIZE], tag_t exp, double value) {
    if (exp != NULL_TAG)
        ABC_set_text(field, EXP_ask_formula_of_exp_tag(exp));
    else
        ABC_format_value(field, value);
}

void FillExtension(CURVE_ABC_extension_s& block, const EXTN_DATA* x) {
    x->ask_value(&block.value);
    x->get_limiting_entity(&block.limit);
    x->get_intersection_parm(block.intersection);
    if (block.limit != NULL_TAG) {
        block.kind = ABC_EXTEND_TO_LIMIT;
        return;
    }
    block.kind = ABC_EXTEND_BY_VALUE;
    x->ask_expression(&block.exp);
    TextOf(block.exp_text, block.exp, block.value);
}

}  // namespace

void ABC_get_recipe_from_parms(const CURVE_ABC_parms* parms, tag_t curve, CURVE_ABC_create_data_s* recipe) {
    const bool arc = TypeOf(curve) == ES_ARC_TYPE;
    std::vector<CURVE_ABC_constraint_s*> records;
    for (int i = 0; i < parms->GetConstraintsLength(); ++i) {
        const CONSTRAINT* c = parms->GetConstraintsElem(i);
        if (c == nullptr) continue;
        CURVE_ABC_constraint_s* r = ABC_init_constraint();
        r->type = c->GetConType();
        r->geometry = c->GetReferringGeometry();
        c->ask_value(&r->value);
        r->project = c->GetProject();
        r->help_type = static_cast<unsigned char>(c->GetHelpDataType());
        c->ask_help_data(r->help);
        r->end_type = c->GetEndTypeElem(0);
        c->ask_expression(&r->exp);
        TextOf(r->exp_text, r->exp, r->value);
        if (r->type == ABC_CON_POINT && TypeOf(r->geometry) == ES_POINT_TYPE)
            ES_ask_coordinates_of_point(r->geometry, r->point);
        records.push_back(r);
    }
    if (recipe->constraints == nullptr) recipe->constraints = new ABC_constraint_list;
    recipe->constraints->items.insert(recipe->constraints->items.end(), records.begin(), records.end());

    if (!arc) {
        recipe->end_type_mode = ABC_END_TYPES_LINE;
    } else if (std::any_of(records.begin(), records.end(),
                           [](const CURVE_ABC_constraint_s* r) { return r->end_type == ABC_END_CENTRE; })) {
        // Back to end types relative to the centre: the centre 0, the start 1.
        for (CURVE_ABC_constraint_s* r : records) {
            if (r->end_type == ABC_END_CENTRE)
                r->end_type = 0;
            else if (r->end_type == ABC_END_START)
                r->end_type = 1;
        }
        recipe->end_type_mode = ABC_END_TYPES_CENTRE;
    } else {
        recipe->end_type_mode = ABC_END_TYPES_PLAIN;
    }

    double line[6] = {0, 0, 0, 0, 0, 0};
    if (!arc) ES_ask_coordinates_of_line(curve, line);
    CURVE_ABC_extension_s* blocks[2] = {&recipe->start, &recipe->end};
    for (int i = 0; i < 2; ++i) {
        CURVE_ABC_extension_s& block = *blocks[i];
        if (const EXTN_DATA* x = parms->GetExtnDataElem(i)) {
            FillExtension(block, x);
        } else if (i == 0) {
            block.kind = ABC_EXTEND_NONE;
            block.value = 0;
            ABC_set_text(block.exp_text, "0");
        } else if (!arc) {
            // The end of a line without extension: the rest of its length.
            block.kind = ABC_EXTEND_NONE;
            block.value = Math::Distance(line, line + 3) - recipe->start.value;
            ABC_format_value(block.exp_text, block.value);
        }
    }

    const PLANE_DATA* plane = parms->GetPlaneData();
    recipe->plane = plane ? plane->GetPlane() : NULL_TAG;
    recipe->plane_locked = plane && plane->GetIsLocked();
    recipe->complement = parms->GetComplement();
    if (arc) {
        double m[9];
        ES_ask_data_of_arc(curve, recipe->data);
        // The recipe's record is (centre x, y, z, start, end, radius).
        double r[6];
        std::copy(recipe->data, recipe->data + 6, r);
        recipe->data[0] = r[2];
        recipe->data[1] = r[3];
        recipe->data[2] = r[4];
        recipe->data[3] = r[0];
        recipe->data[4] = r[1];
        recipe->data[5] = r[5];
        ES_ask_matrix_values_of_entity(curve, m);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) recipe->matrix[col * 3 + row] = m[row * 3 + col];
        recipe->last_angles[0] = parms->GetLastSolvedStartAngle();
        recipe->last_angles[1] = parms->GetLastSolvedEndAngle();
        recipe->kind = ABC_KIND_ARC;
        recipe->flipped = parms->GetIsArcFlipped();
        recipe->closed = parms->GetIsClosed() ? 1u : 0u;
    } else {
        std::copy(line, line + 6, recipe->data);
        recipe->kind = ABC_KIND_LINE;
    }
    recipe->zero2404 = 0;
    constexpr double kNoTolerance = 1e-10;  // a stored tolerance this small was never set
    const double tol = parms->GetDistanceTolerance();
    recipe->distance_tol = std::abs(tol) > kNoTolerance ? tol : TOLER_ask_distance_tol();
}

void CURVE_ABC_add_constraints(ABC_constraint_list* list, int type, tag_t geometry, double value, int end_type,
                               int aux) {
    CURVE_ABC_constraint_s* c = ABC_init_constraint();
    c->type = type;
    c->value = value;
    c->end_type = end_type;
    c->geometry = geometry;
    c->aux = aux;
    ABC_format_value(c->exp_text, value);
    if (type == ABC_CON_POINT) ES_ask_coordinates_of_point(geometry, c->point);
    c->added = true;
    c->help_type = 0;
    c->project = false;
    list->items.push_back(c);
}

void CURVE_ABC_set_plane_data_in_recipe_data(CURVE_ABC_create_data_s* recipe, tag_t plane) {
    if (plane == NULL_TAG) return;
    recipe->plane = recipe->plane_copy = plane;
    recipe->plane_zero = 0;
    recipe->plane_locked = true;
    recipe->plane_set = true;
    double d[6];
    ES_ask_plane_data(plane, d);
    std::copy(d, d + 3, recipe->plane_origin);
    MTX3_s m;
    if (MTX3_init_z(d + 3, &m) != 0) std::copy(m.m, m.m + 9, recipe->plane_matrix);
}

void CURVE_ABC_init_module() {
    // A constraint-defined curve follows the geometry and value scalars of its
    // constraints, its support plane, and its extensions' values and limits.
    static bool declared = false;
    if (declared) return;
    declared = true;
    SO_declare_parent_attribute(CURVE_ABC_parmsClassId, &CURVE_ABC_parms::constraintsAttId, true);
    SO_declare_parent_attribute(CURVE_ABC_parmsClassId, &CURVE_ABC_parms::plane_dataAttId, false);
    SO_declare_parent_attribute(CURVE_ABC_parmsClassId, &CURVE_ABC_parms::extn_dataAttId, true);
    SO_declare_parent_attribute(CONSTRAINTClassId, &CONSTRAINT::referring_geometryAttId, false);
    SO_declare_parent_attribute(CONSTRAINTClassId, &CONSTRAINT::valueAttId, false);
    SO_declare_parent_attribute(PLANE_DATAClassId, &PLANE_DATA::planeAttId, false);
    SO_declare_parent_attribute(EXTN_DATAClassId, &EXTN_DATA::valueAttId, false);
    SO_declare_parent_attribute(EXTN_DATAClassId, &EXTN_DATA::limiting_entityAttId, false);
}
