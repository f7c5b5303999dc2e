// The expressions a user edits a general spline by, with their display names,
// and the answers that the smart constraints' questions about points,
// directions and scalars get from the families that define them.
#include <set>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/text.h"
#include "core/es_scalar.h"
#include "docusolid/smart_constraint.h"
#include "frames/dirr.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"
#include "splines/ModlCurve_StudioSplineExtender.h"
#include "constraint_queries.h"

namespace {

// Owns one of the arrays get_all_constraints allocates and frees it on leaving the scope, so an
// early return leaks nothing. A null array reads as NULL_TAG at any index; otherwise the index
// isn't checked against the length.
struct TagArray {
    tag_t* tags = nullptr;
    ~TagArray() { SM_free(tags); }
    tag_t operator[](int i) const { return tags ? tags[i] : NULL_TAG; }
};

void PointParameters(tag_t point, tag_t expressions[2]) {
    if (POINT_is_on_surface(point)) {
        // The surface is asked first and fills both slots. A curve has a single parameter, so its
        // branch clears the second slot itself.
        POINT_ask_uv_param_exp(point, expressions);
    } else if (POINT_is_on_curve(point)) {
        POINT_ask_u_param_exp(point, &expressions[0]);
        expressions[1] = NULL_TAG;
    }
}

void DirectionParameters(tag_t direction, tag_t expressions[2]) {
    DIRR_ask_surf_uv_param_exp(direction, expressions);
    // The curve is tried only when the surface gave neither parameter; the second slot is then
    // already NULL_TAG and stays so.
    if (expressions[0] == NULL_TAG && expressions[1] == NULL_TAG)
        DIRR_ask_curve_u_param_exp(direction, &expressions[0]);
}

tag_t SectionAngle(tag_t direction) {
    tag_t section = NULL_TAG;
    DIRR_ask_on_surf_section(direction, &section);
    // A section that isn't a scalar has no expression to offer and counts as none.
    return section != NULL_TAG && SCALAR_is_scalar(section) ? SCALAR_ask_exp(section) : NULL_TAG;
}

tag_t ScalarExpression(tag_t scalar) { return SCALAR_is_scalar(scalar) ? SCALAR_ask_exp(scalar) : NULL_TAG; }

}  // namespace

void BCURVE_install_constraint_queries() {
    Orvo::ModlUtils::SmartConstraintQueries queries;
    queries.pointParameterExpressions = PointParameters;
    queries.directionParameterExpressions = DirectionParameters;
    queries.directionSectionAngleExpression = SectionAngle;
    queries.scalarExpression = ScalarExpression;
    Orvo::ModlUtils::SmartConstraint_set_queries(queries);
}

// The two lists grow in step: names[i] belongs to expressions[i]. Points come first, in order,
// then the extensions.
void Orvo::BCURVE_general_parms::GetExpressions(std::vector<EXP_expression*>& expressions,
                                                std::vector<std::string>& names) {
    expressions.clear();
    names.clear();
    const auto query = ModlUtils::SmartConstraintFactory::Create(false, 0, SO_update_within_modeling);
    std::set<EXP_expression*> listed;
    int number = 0;
    auto add = [&](EXP_expression* expression, const char* format) {
        // An expression shared by several points is listed once, under the name it first met; null
        // ones are dropped here, so callers needn't test.
        if (!expression || !listed.insert(expression).second) return;
        // The number is captured by reference, so it's the one set by the current turn of the
        // loop.
        char* name = SM_sprintf(nat110(format), number);
        expressions.push_back(expression);
        names.emplace_back(name);
        SM_free(name);
    };
    const int n = GetNumberOfPoss();
    TagArray points, dirs, mags, cvtrs, dcvtrs;
    // The unpacked arrays have one entry per point, so one index serves all. If only points 0 and
    // 2 take a direction, the second packed entry arrives at dirs[2], named as Point 3.
    if (n > 0) get_all_constraints(&points.tags, &dirs.tags, &mags.tags, &cvtrs.tags, &dcvtrs.tags);
    for (int i = 0; i < n; ++i) {
        number = i + 1;
        EXP_expression* pair[2];
        query->GetPointParameterExpressions(points[i], pair);
        add(pair[0], "Point %d: U Parameter");
        add(pair[1], "Point %d: V Parameter");
        if (dirs[i] != NULL_TAG) {
            ModlUtils::DirectionGetParameterExpressions(dirs[i], pair);
            add(pair[0], "Point %d: Tangent U Parameter");
            add(pair[1], "Point %d: Tangent V Parameter");
            add(query->GetSectionAngleExpression(dirs[i]), "Point %d: Tangent Section Angle");
        }
        if (mags[i] != NULL_TAG) add(query->GetMagnitudeExpression(mags[i]), "Point %d: Tangent Magnitude");
        if (cvtrs[i] != NULL_TAG)
            add(ModlUtils::OffsetGetCurvatureRadiusExpression(cvtrs[i]), "Point %d: Radius of Curvature");
    }
    const ModlCurve::StudioSplineExtender* extender = GetExtender();
    if (!extender) return;
    auto value = [](tag_t tag) {
        // The tag may stand for another kind of object, so the class is tested before the cast.
        OM::Object* object = tag != NULL_TAG ? TAG_ask_pointer_of_tag(tag) : nullptr;
        return object && OM::IsSubClass(object->GetClassId(), EXP_expression::ThisClassId)
                   ? static_cast<EXP_expression*>(object)
                   : nullptr;
    };
    add(value(extender->GetStartValue()), "Start Extension");
    // If both ends share one expression, only the start name appears.
    add(value(extender->GetEndValue()), "End Extension");
}
