// B-curves of the rule language: the attribute tables of splines by poles and
// through points, their creation from a rule instance and the rule-language
// operations of BCURVE (splines/bcurve_rules.h).
#include "splines/bcurve_rules.h"

#include <memory>
#include <vector>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/KLINK_geom.h"
#include "docu/rm.h"
#include "docutools/bcurve_entities.h"
#include "docutools/bcurve_makers.h"
#include "numera/bcdf.h"
#include "rulelink/im.h"
#include "rulelink/klink.h"
#include "rulelink/klink_lists.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"

using namespace Orvo;

namespace {

// Connects B-curve objects with the rule language in both directions. To create a curve, the rule
// instance behind a link is read by attribute token, and the values become either a curve by poles
// or a fit through points, which then receives the instance's display attributes. To answer
// questions about an existing curve, its stored defining data decides which of two attribute
// tables applies, and a token that table does not handle goes on to RM_displayable_entity. The
// tokens live in variables shared by the tables and the creators, so a creator fills them with
// KLINK_ask_tokens before it reads any value.
const char* const kByPoles = "zw_spline_cntl";
const char* const kThroughPoints = "zw_spline_thru";

// ---- Owners of what the creation reads --------------------------------------------

// A rule value handed out by the instance, deleted with the scope when the rule
// language says it is the caller's.
class RuleValue {
public:
    RuleValue(IM::Instance* instance, int token) : m_value(KLINK_ask_value_of_rule(instance, token, &m_temporary)) {}
    ~RuleValue() {
        if (m_value && m_temporary) OM_delete_object(m_value);
    }
    // Copying is ruled out because two owners of one temporary value would delete it twice.
    RuleValue(const RuleValue&) = delete;
    RuleValue& operator=(const RuleValue&) = delete;
    IM::InstanceValue* get() const { return m_value; }

private:
    // Must stay declared before m_value. Members are initialised in declaration order, so the flag
    // is set to false first and the call that initialises m_value can then write through its
    // address. In the other order the false would overwrite the answer and a temporary value would
    // never be deleted.
    bool m_temporary = false;
    IM::InstanceValue* m_value;
};

struct SmFree {
    void operator()(void* p) const { SM_free(p); }
};
template <class T>
using SmArray = std::unique_ptr<T[], SmFree>;

// Frees defining data when its owner goes out of scope. The unique_ptr skips the deleter for null,
// so a curve without such data needs no special case.
struct BcdfFree {
    void operator()(BCDF_s* data) const { BCDF_free_structure(data); }
};
using BcdfOwner = std::unique_ptr<BCDF_s, BcdfFree>;

struct RecordFree {
    void operator()(BCURVE_DATA* record) const { ev0952(record); }
};

// ---- Attribute tables ----------------------------------------------------------------

int g_cntlDegree = 0, g_cntlPeriodic = 0, g_cntlPoints = 0, g_cntlKnots = 0;
int g_thruDegree = 0, g_thruPeriodic = 0, g_thruPoints = 0;

tag_t TagOf(OM::Object* object) { return OM_ask_object_tag(object); }

// The B-curve's pole count, order and periodic flag, or a status.
struct Shape {
    int count = 0, order = 0, periodic = 0;
};
// A nonzero status means the counts are not to be used, so the readers return it before they size
// or read anything.
int ShapeOf(OM::Object* curve, Shape* shape) {
    return es0911(TagOf(curve), &shape->count, &shape->order, &shape->periodic);
}

int ReadCntlDegree(OM::Object* curve, IM::InstanceValue* value) {
    Shape s;
    if (const int status = ShapeOf(curve, &s)) return status;
    // The rule language speaks of degree and the curve of order, which is one more: order 4 is
    // reported as degree 3.
    static_cast<IM::IntegerInstanceValue*>(value)->SetValue(s.order - 1);
    return 0;
}

int ReadCntlPeriodic(OM::Object* curve, IM::InstanceValue* value) {
    Shape s;
    if (const int status = ShapeOf(curve, &s)) return status;
    static_cast<IM::BooleanInstanceValue*>(value)->SetValue(s.periodic != 0);
    return 0;
}

// The knots and weighted poles of the curve, sized by its shape.
int KnotsAndPoles(OM::Object* curve, Shape* s, std::vector<double>* knots, std::vector<double>* poles) {
    if (const int status = ShapeOf(curve, s)) return status;
    // A curve has count + order knots and four doubles per pole. With 6 poles of order 4 that
    // makes 10 knots and 24 pole values, and both arrays must have this size before es0910 fills
    // them.
    knots->resize(static_cast<std::size_t>(s->count + s->order));
    poles->resize(4 * static_cast<std::size_t>(s->count));
    return es0910(TagOf(curve), knots->data(), poles->data());
}

int ReadCntlPoints(OM::Object* curve, IM::InstanceValue* value) {
    Shape s;
    std::vector<double> knots, poles;
    if (const int status = KnotsAndPoles(curve, &s, &knots, &poles)) return status;
    return KLINK_set_weighted_points_of_list(value, s.count, poles.data());
}

int ReadCntlKnots(OM::Object* curve, IM::InstanceValue* value) {
    Shape s;
    std::vector<double> knots, poles;
    if (const int status = KnotsAndPoles(curve, &s, &knots, &poles)) return status;
    return KLINK_set_numbers_of_list(value, s.count + s.order, knots.data());
}

// Empty when the curve has no defining data. The through-point readers then answer
// KLINK_ERR_no_value, and ByPoles takes the same result as the mark of a spline by poles.
BcdfOwner DataOf(OM::Object* curve) { return BcdfOwner(BC_read_df_data(TagOf(curve))); }

int ReadThruDegree(OM::Object* curve, IM::InstanceValue* value) {
    const BcdfOwner data = DataOf(curve);
    if (!data) return KLINK_ERR_no_value;
    static_cast<IM::IntegerInstanceValue*>(value)->SetValue(BCDF_return_order(data.get()) - 1);
    return 0;
}

int ReadThruPeriodic(OM::Object* curve, IM::InstanceValue* value) {
    const BcdfOwner data = DataOf(curve);
    if (!data) return KLINK_ERR_no_value;
    static_cast<IM::BooleanInstanceValue*>(value)->SetValue(BCDF_return_periodicity(data.get()) != 0);
    return 0;
}

// The defining points with the slope vectors at their positions; a periodic
// spline's last point, which repeats its first, is left out.
int ReadThruPoints(OM::Object* curve, IM::InstanceValue* value) {
    const BcdfOwner data = DataOf(curve);
    if (!data) return KLINK_ERR_no_value;
    int n = BCDF_return_num_of_points(data.get());
    if (BCDF_return_periodicity(data.get()) != 0 && n > 0) --n;
    const double* points = BCDF_return_df_point_array(data.get());
    int slopeCount = 0, positionCount = 0;
    const double* slopes = BCDF_return_slope_array(data.get(), &slopeCount);
    // This array is created for the caller and is freed on return. The point and slope arrays are
    // used only while data is still held.
    const SmArray<int> positions(BCDF_create_slope_pos_array(data.get(), &positionCount));
    std::vector<double> pointSlopes(3 * static_cast<std::size_t>(n), 0.0);
    // The flags tell a point without a slope from one whose slope is the zero vector, since both
    // have zeros in pointSlopes.
    std::vector<int> hasSlope(static_cast<std::size_t>(n), 0);
    // Slopes and positions are parallel arrays with separate counts, so the loop stops at the
    // shorter one.
    for (int k = 0; k < slopeCount && k < positionCount; ++k) {
        const int i = positions[k] - 1;  // positions count from 1
        // A slope at a point that is not reported is dropped. In a periodic spline with 5 stored
        // points n is 4, so position 5 gives i = 4 and is skipped rather than written past the
        // end.
        if (i < 0 || i >= n) continue;
        hasSlope[i] = 1;
        for (int d = 0; d < 3; ++d) pointSlopes[3 * i + d] = slopes[3 * k + d];
    }
    return KLINK_set_point_data_of_list(value, n, points, pointSlopes.data(), hasSlope.data());
}

// The attributes are read only: a written value is accepted and changes nothing.
int IgnoreWrite(OM::Object*, IM::InstanceValue*) { return 0; }

// A row joins the name used in rules, the variable for its token, the value kind, the reader and
// the writer. The readers cast the value they are given without asking its kind, so the kind in a
// row has to agree with the cast in its reader.
KLINK_attribute_s g_cntlRows[] = {
    {"Degree", &g_cntlDegree, IM::kKindInteger, &ReadCntlDegree, &IgnoreWrite},
    {"Periodic?", &g_cntlPeriodic, IM::kKindBoolean, &ReadCntlPeriodic, &IgnoreWrite},
    {"Points", &g_cntlPoints, IM::kKindList, &ReadCntlPoints, &IgnoreWrite},
    {"Knots", &g_cntlKnots, IM::kKindList, &ReadCntlKnots, &IgnoreWrite},
};
// The 4 is the length of g_cntlRows and has to change with it, as the 3 below does with
// g_thruRows.
KLINK_class_t g_cntlTable = {0, 4, g_cntlRows};

KLINK_attribute_s g_thruRows[] = {
    {"Degree", &g_thruDegree, IM::kKindInteger, &ReadThruDegree, &IgnoreWrite},
    {"Periodic?", &g_thruPeriodic, IM::kKindBoolean, &ReadThruPeriodic, &IgnoreWrite},
    {"Points", &g_thruPoints, IM::kKindList, &ReadThruPoints, &IgnoreWrite},
};
KLINK_class_t g_thruTable = {0, 3, g_thruRows};

// ---- Creation ----------------------------------------------------------------------

IM::Instance* InstanceOf(KLINK* link) {
    // A null link gives a null object here, so it ends in the same error as a link whose object is
    // no rule instance.
    OM::Object* object = link ? TAG_ask_pointer_of_tag(OM_ask_tag(link, KLINK::im_objectAttId)) : nullptr;
    if (!object || !OM::IsSubClass(object->GetClassId(), IM_InstanceClassId))
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_bad_argument, "Link %u has no rule instance",
                    link ? TagOf(link) : NULL_TAG);
    // The cast relies on the class test above, since ERROR_raise does not return.
    return static_cast<IM::Instance*>(object);
}

// The degree is required: a missing value and one that is not an integer raise different errors.
// Its range is left to the caller.
int DegreeOf(const RuleValue& degree) {
    if (!degree.get()) ERROR_raise(__FILE__, __LINE__, KLINK_ERR_no_value, "Rule instance has no value of \"Degree\"");
    if (degree.get()->Kind() != IM::kKindInteger)
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_wrong_kind, "\"Degree\" is not an integer");
    return static_cast<const IM::IntegerInstanceValue*>(degree.get())->GetValue();
}

// Unlike the degree, this value may be missing. Without a value, or with one that is not a
// boolean, the curve is open.
bool PeriodicOf(const RuleValue& periodic) {
    const IM::InstanceValue* v = periodic.get();
    return v && v->Kind() == IM::kKindBoolean && static_cast<const IM::BooleanInstanceValue*>(v)->GetValue();
}

// The rule instance's values of the displayable entity's attributes, given to the
// new curve.
void ApplyDisplayAttributes(BCURVE* curve, IM::Instance* instance) {
    int count = 0;
    int *tokens = nullptr, *kinds = nullptr;
    // The qualified call avoids BCURVE's own override, which would add the spline attributes to
    // the list. Those have already gone into the creation of the curve.
    curve->RM_displayable_entity::ask_kbe_attributes(&count, &tokens, &kinds);
    // The kinds are not read, but the array is handed out together with the tokens and has to be
    // freed as well.
    const SmArray<int> ownTokens(tokens), ownKinds(kinds);
    for (int i = 0; i < count; ++i) {
        const RuleValue value(instance, tokens[i]);
        // An attribute the instance has no value for keeps what the new curve already has.
        if (value.get()) curve->RM_displayable_entity::set_kbe_attribute_value(tokens[i], value.get());
    }
}

BCURVE* AsBcurve(tag_t made) {
    OM::Object* object = TAG_ask_pointer_of_tag(made);
    if (MACH__checking_level > 0 && (!object || !OM::IsSubClass(object->GetClassId(), BCURVE::ThisClassId)))
        ERROR_internal(__FILE__, __LINE__, "the new spline %u is no BCURVE", made);
    return static_cast<BCURVE*>(object);
}

[[noreturn]] void CannotMakeByPoles(int status) {
    ERROR_raise(__FILE__, __LINE__, status, "Unable to create CNTL SPLINE");
}

BCURVE* CreateByPoles(IM::Instance* instance) {
    // The tokens must be in place before the next lines, which pass them by value to look up the
    // rules.
    KLINK_ask_tokens(&g_cntlTable);
    const RuleValue degreeValue(instance, g_cntlDegree), periodicValue(instance, g_cntlPeriodic);
    const RuleValue pointsValue(instance, g_cntlPoints), knotsValue(instance, g_cntlKnots);
    // The zero counts and null pointers stand for rules without a value: the calls below are
    // skipped for them, and the owners then have nothing to free.
    int pointCount = 0, knotCount = 0;
    double *pointArray = nullptr, *knotArray = nullptr;
    if (pointsValue.get()) KLINK_ask_weighted_points_of_rule(pointsValue.get(), &pointCount, &pointArray);
    if (knotsValue.get()) KLINK_ask_numbers_of_rule(knotsValue.get(), &knotCount, &knotArray);
    const SmArray<double> points(pointArray), knots(knotArray);

    const int degree = DegreeOf(degreeValue);
    if (degree < 1) ERROR_raise(__FILE__, __LINE__, BCURVE_ERR_RULE_DEGREE_TOO_LOW, "Degree less than 1");
    if (degree > BCURVE_RULE_MAX_DEGREE)
        ERROR_raise(__FILE__, __LINE__, BCURVE_ERR_RULE_DEGREE_TOO_HIGH, "Degree greater than 24");
    const int order = degree + 1;
    const bool periodic = PeriodicOf(periodicValue);

    tag_t made = NULL_TAG;
    // A rule with no knots, or with an empty list of them, takes the other branch, where the curve
    // is built from the degree and the poles alone.
    if (knotCount != 0) {
        // The knots are read as count + order values: anything else is refused
        // before a knot is read, as are poles a record cannot hold.
        if (knotCount != pointCount + order) CannotMakeByPoles(BCURVE_ERR_BAD_ORDER_COUNT);
        // The parameter range runs from knot order - 1 to knot pointCount. For a cubic with 6
        // poles the 10 knots give knots[3] to knots[6]. The count test above keeps both indices
        // inside the array.
        const double range[2] = {knots[order - 1], knots[pointCount]};
        if (const int status = BCURVE_validate_bcurve_data(range, order, pointCount, points.get()))
            CannotMakeByPoles(status);
        // The periodic flag is the rule's on this path too.
        const int status = periodic ? es0900(order, pointCount, 1, knots.get(), points.get(), &made)
                                    : BC_create_bcurve(order, pointCount, knots.get(), points.get(), &made);
        if (status != 0) CannotMakeByPoles(status);
    } else {
        std::vector<PNT4_s> poles(static_cast<std::size_t>(pointCount));
        for (int i = 0; i < pointCount; ++i) {
            // The record converter takes homogeneous poles (x w, y w, z w, w).
            const double* p = points.get() + 4 * i;
            // The rule gives the point itself and its weight. Point (2, 0, 1) with weight 0.5
            // becomes (1, 0, 0.5, 0.5).
            poles[i] = {p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]};
        }
        BCURVE_DATA* built = nullptr;
        int status = BCURVE_convert_to_bcd(degree, periodic ? 1 : 0, pointCount, poles.data(), &built);
        // Owned before the status is looked at. The converter sets its output to null first, so
        // after a failure there is nothing to free; otherwise the record lives until the curve has
        // been made from it.
        const std::unique_ptr<BCURVE_DATA, RecordFree> record(built);
        // There are no knots on this path, so null skips the range test and leaves the tests of
        // order, count, weights and finite values. An error of the converter is kept, as this runs
        // only after it succeeded.
        if (status == 0) status = BCURVE_validate_bcurve_data(nullptr, order, pointCount, points.get());
        if (status != 0) CannotMakeByPoles(status);
        if (const int status = k0990c(record.get(), &made)) CannotMakeByPoles(status);
    }
    // A status of 0 without a curve is passed on as null rather than raised.
    if (made == NULL_TAG) return nullptr;
    BCURVE* curve = AsBcurve(made);
    ApplyDisplayAttributes(curve, instance);
    return curve;
}

[[noreturn]] void CannotMakeThroughPoints(int status) {
    ERROR_raise(__FILE__, __LINE__, status, "Unable to create THRU SPLINE");
}

BCURVE* CreateThroughPoints(IM::Instance* instance) {
    KLINK_ask_tokens(&g_thruTable);
    const RuleValue degreeValue(instance, g_thruDegree), periodicValue(instance, g_thruPeriodic);
    const RuleValue pointsValue(instance, g_thruPoints);
    int count = 0;
    double *pointArray = nullptr, *slopeArray = nullptr;
    int* hasSlopeArray = nullptr;
    if (pointsValue.get())
        KLINK_ask_point_data_of_rule(pointsValue.get(), &count, &pointArray, &slopeArray, &hasSlopeArray);
    const SmArray<double> points(pointArray), slopes(slopeArray);
    const SmArray<int> hasSlope(hasSlopeArray);
    const int degree = DegreeOf(degreeValue);
    const bool periodic = PeriodicOf(periodicValue);
    // Also covers a rule without points, whose count stays 0, and keeps a negative count from
    // being turned into a huge vector size.
    if (count <= 0) CannotMakeThroughPoints(BCURVE_ERR_RULE_NO_THRU_POINTS);

    // Every field set: the record converter passes on any type but -1.
    std::vector<CALC_CURVE_pt_slope_crvatr_s> records(static_cast<std::size_t>(count), CALC_CURVE_pt_slope_crvatr_s{});
    for (int i = 0; i < count; ++i) {
        CALC_CURVE_pt_slope_crvatr_s& r = records[i];
        for (int d = 0; d < 3; ++d) r.point[d] = points[3 * i + d];
        r.slope_type = hasSlope[i] ? 1 : 6;  // 6: free
        if (hasSlope[i])
            for (int d = 0; d < 3; ++d) r.slope[d] = slopes[3 * i + d];
        // The converter works out a radius from the curvature vector for type 1 alone, so with
        // type 2 the zero vector in the record is not refused.
        r.crvatr_type = 2;  // free
    }
    BCDF_s* converted = nullptr;
    const int status = BCURVE_convert_to_bcdf(degree, periodic ? 1 : 0, count, records.data(), nullptr, &converted);
    // Takes the data before the status is tested, because the converter can return both: it hands
    // out the data first and then reports the result of checking it.
    const BcdfOwner data(converted);
    if (status != 0) CannotMakeThroughPoints(status);
    tag_t made = NULL_TAG;
    if (const int madeStatus = BC_create_exact(data.get(), 1, &made)) CannotMakeThroughPoints(madeStatus);
    if (made == NULL_TAG) return nullptr;
    BCURVE* curve = AsBcurve(made);
    ApplyDisplayAttributes(curve, instance);
    return curve;
}

// A curve counts as made by poles when it has no defining data. The answer is not stored: the data
// is read and freed again at each call.
bool ByPoles(const BCURVE* curve) { return !BcdfOwner(BC_read_df_data(OM_ask_object_tag(curve))); }

KLINK_class_t* TableOf(const BCURVE* curve) { return ByPoles(curve) ? &g_cntlTable : &g_thruTable; }

}  // namespace

// Lists a table's attributes without needing a curve. The attributes of RM_displayable_entity are
// not added here, as they are in BCURVE::ask_kbe_attributes.
void BCURVE_ask_kbe_attributes_cntl(int* count, int** tokens, int** kinds) {
    KLINK_ask_attributes(&g_cntlTable, count, tokens, kinds);
}

void BCURVE_ask_kbe_attributes_thru(int* count, int** tokens, int** kinds) {
    KLINK_ask_attributes(&g_thruTable, count, tokens, kinds);
}

OM::Object* BCURVE_create_bcurve_for_klink(KLINK* link) {
    IM::Instance* instance = InstanceOf(link);
    const int cntl = DFK_get_token(kByPoles);
    // Only the class by poles is tested. An instance of any other class is taken as a spline
    // through points.
    if (KLINK_is_the_same_class(IM_ask_instance_manager(), link, cntl, instance->ask_class()))
        return CreateByPoles(instance);
    return CreateThroughPoints(instance);
}

// ---- The rule-language operations of BCURVE ---------------------------------------------

namespace Orvo {

// The caller receives a new copy of the name, not the constant itself.
char* BCURVE::ask_kbe_class_name() const { return SM_string_copy(ByPoles(this) ? kByPoles : kThroughPoints); }

void BCURVE::ask_kbe_attributes(int* count, int** tokens, int** kinds) {
    KLINK_ask_attributes(TableOf(this), count, tokens, kinds);
    // The base class receives the count and arrays that the table call has just filled, so the two
    // calls must stay in this order.
    RM_displayable_entity::ask_kbe_attributes(count, tokens, kinds);
}

int BCURVE::ask_kbe_attribute_value(int token, IM::InstanceValue* value) {
    bool handled = false;
    const int status = KLINK_ask_attribute_value(TableOf(this), this, token, value, &handled);
    // An error ends the query even if the token was not handled. The base class is asked only
    // about a token that this table did not handle and that gave no error.
    if (status != 0 || handled) return status;
    return RM_displayable_entity::ask_kbe_attribute_value(token, value);
}

int BCURVE::set_kbe_attribute_value(int token, IM::InstanceValue* value) {
    bool handled = false;
    const int status = KLINK_set_attribute_value(TableOf(this), this, token, value, &handled);
    if (status != 0 || handled) return status;
    return RM_displayable_entity::set_kbe_attribute_value(token, value);
}

KLINK* BCURVE::create_klink(OM::Object* ruleInstance) {
    return KLINK_bcurveFactory::klink_bcurve(OM::TagToPointer<IM::Instance>(OM_ask_object_tag(ruleInstance)), this);
}

}  // namespace Orvo
