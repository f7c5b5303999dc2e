// Automatic conditions of the general spline: the direction, curvature and
// curvature derivative of a point whose condition is inferred come from the
// curve or face the point lies on. Each evaluation makes them afresh as smart
// objects, hands their definitions to the objects the spline already uses (so
// their tags stay), and lowers the level of points whose conditions could not be
// inferred, saying why in the evaluation status.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/text.h"
#include "calculus/evaluator.h"
#include "core/ModlUtils_GeometricConstraintUtils.h"
#include "core/es_point.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "frames/dirr.h"
#include "numera/bcdf.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "points/point_on_curve.h"
#include "points/point_on_surface.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "splines/BCURVE.h"
#include "splines/bcurve_general.h"
#include "splines/bcurve_general_support.h"
#include "general_constraints.h"
#include "inferred_objects.h"

using namespace splines;

namespace Orvo {

namespace {

constexpr int kCannotComputeDirection = 1520028;
constexpr int kDimensionNone = 0;
constexpr int kDimensionAngle = 5;
// The side tests of an inferred direction: a direction whose dot product with
// the reference is below this points away from it and is flipped, as is one
// perpendicular to it up to rounding, so that a perpendicular reference always
// gives the same side.
constexpr double kFlipSlack = 1e-10;
// The reference counts as lying along the unit face normal when the absolute
// value of their dot product is within this share of the reference's length of
// that length (for a unit reference: within this of 1): it then has no
// component in the tangent plane to follow. The reference is a leg or an
// automatic slope, not a unit vector, so its length is what the dot product is
// held to.
constexpr double kAlongNormalSlack = 1e-10;
// Components of the projected reference along the unit parameter directions that
// differ by at most this are equal, and a tie takes the V direction.
constexpr double kEqualComponents = 1e-10;

// Curvature options of a face (no curvature for a normal direction).
constexpr int kNoCurvature = -1;

struct DataDeleter {
    void operator()(BCDF_s* data) const { BCDF_free_structure(data); }
};

struct TagArray {
    tag_t* tags = nullptr;
    ~TagArray() { SM_free(tags); }
    tag_t operator[](int i) const { return tags ? tags[i] : NULL_TAG; }
};

// Appends a formatted message (the format passes the message translation first).
void AppendStatus(BCURVE_general_parms& parms, const char* format, int point, const char* text = nullptr) {
    char* message = text ? SM_sprintf(nat110(format), point, text) : SM_sprintf(nat110(format), point);
    const std::string status = parms.GetEvaluationStatus().utf8_str() + std::string(message);
    SM_free(message);
    parms.SetEvaluationStatus(status.c_str());
}

// Runs one creation step. An error whose code has a message text is told in the
// status as the failure at the point and ends the point's creation (false);
// others travel on.
template <class Step>
bool Guarded(BCURVE_general_parms& parms, int index, Step step) {
    try {
        step();
        return true;
    } catch (const Error::Exception& error) {
        const char* text = ERROR_ask_code_text(error.Code());
        if (!text) throw;
        AppendStatus(parms, "\nFailure at point %d: %s", index + 1, ERROR_decode(error.Code()));
        return false;
    }
}

// An inferred object that leaves the constraint plane is dropped with its message.
bool DropIfNotPlanar(BCURVE_general_parms& parms, int index, const char* format, tag_t* object) {
    const ModlCurve::BCurveGeneral* utility = parms.GetUtility();
    if (parms.GetConstraintPlane() == NULL_TAG || !utility || utility->IsConstraintPlanar(*object)) return false;
    AppendStatus(parms, format, index + 1);
    UPDATE_log_entity_to_delete(*object);
    *object = NULL_TAG;
    return true;
}

// No point of this pass has recorded a message yet. A curvature derivative is
// inferred only then: once anything failed, the pass infers no third order.
bool QuietSoFar(const BCURVE_general_parms& parms) { return parms.GetEvaluationStatus().empty(); }

constexpr const char* kG1NotPlanar =
    "\nG1 constraint at point %d has not been inferred. The constraint is not co-planar.";
constexpr const char* kG2NotPlanar =
    "\nG2 constraint at point %d has not been inferred. The constraint is not co-planar.";
constexpr const char* kG3NotPlanar =
    "\nG3 constraint at point %d has not been inferred. The constraint is not co-planar.";

Math::Vector3 Unit(const double v[3]) {
    Math::Vector3 unit;
    double length = 0.0;
    VEC3_unitize(v, Numera::kZeroVectorTolerance, &length, unit.data());
    return unit;
}

}  // namespace

void BCURVE_general_parms::PopulateAutoConstraints() {
    const int n = GetNumberOfPoss();
    if (n <= 0) return;
    TagArray points, dirs, mags, cvtrs, dcvtrs;
    get_all_constraints(&points.tags, &dirs.tags, &mags.tags, &cvtrs.tags, &dcvtrs.tags);
    std::vector<double> coordinates(3 * n);
    for (int i = 0; i < n; ++i) ES_ask_coordinates_of_point(points[i], &coordinates[3 * i]);
    const std::unique_ptr<BCDF_s, DataDeleter> data(BCDF_create_df_from_pts(coordinates.data(), n, 3, 0));
    std::vector<int> words(n, 0);
    for (int i = 0; i < n && i < GetNumberOfCTypes(); ++i) words[i] = GetNthCType(i);
    std::vector<tag_t> dir(n), cvtr(n), dcvtr(n);
    for (int i = 0; i < n; ++i) dir[i] = dirs[i], cvtr[i] = cvtrs[i], dcvtr[i] = dcvtrs[i];

    const bool byPoles = GetMethod() == 1;
    ModlUtils::GeometricConstraintUtils* util = GetGeometricConstraintUtil();
    bool processed = false;
    for (int i = 0; i < n; ++i) {
        if (byPoles && i != 0 && i != n - 1) continue;
        const int word = words[i];
        if (!HasLevel(word, 1) || !(word & kAutomaticBit)) continue;
        processed = true;
        Math::Vector3 reference;
        const double* p = coordinates.data();
        if (!byPoles) {
            if (data) BCDF_CALC_auto_slope(data.get(), i, reference.data());
        } else if (n >= 2) {
            const int a = i == 0 ? 0 : n - 2;
            reference = {p[3 * a + 3] - p[3 * a], p[3 * a + 4] - p[3 * a + 1], p[3 * a + 5] - p[3 * a + 2]};
        }
        const bool attach = (word & kAttachBit) != 0;
        tag_t carrier = NULL_TAG, made[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
        if (util->IsPointOnFace(points[i], attach, carrier))
            CreateConstraintsOnSurface(i, static_cast<short>(word), points[i], carrier, &reference, &made[0], &made[1],
                                       &made[2]);
        else if (util->IsPointOnCurve(points[i], attach, carrier))
            CreateConstraintsOnCurve(i, static_cast<short>(word), points[i], carrier, &reference, &made[0], &made[1],
                                     &made[2]);
        dir[i] = TakeOverInferred(dir[i], made[0]);
        cvtr[i] = TakeOverInferred(cvtr[i], made[1]);
        dcvtr[i] = TakeOverInferred(dcvtr[i], made[2]);
    }
    if (!processed) return;

    // Levels of automatic points follow what was inferred. The magnitude bit
    // stays with its entry, so that the magnitudes of later points keep their
    // places (a magnitude is listed for every word with the bit, whatever its
    // level).
    for (int i = 0; i < n; ++i) {
        int& word = words[i];
        if (!HasLevel(word, 1) || !(word & kAutomaticBit)) continue;
        if (LevelOf(word) == 3 && dcvtr[i] == NULL_TAG) word = (word & ~kLevelBits) | 2;
        if (LevelOf(word) >= 2 && cvtr[i] == NULL_TAG) word = (word & ~kLevelBits) | 1;
        if (dir[i] == NULL_TAG) word &= ~1;
    }
    SetNumberOfCTypes(0);
    SetNumberOfCTypes(n);
    for (int i = 0; i < n; ++i) SetNthCType(i, static_cast<short>(words[i]));
    PackedConstraints packed;
    for (int i = 0; i < n; ++i) PackPoint(words[i], dir[i], mags[i], cvtr[i], dcvtr[i], packed);
    SetNumberOfDirs(0);
    SetNumberOfCvtrs(0);
    SetNumberOfDCvtrs(0);
    for (tag_t tag : packed.dirs) SetNthDir(GetNumberOfDirs(), tag);
    for (tag_t tag : packed.cvtrs) SetNthCvtr(GetNumberOfCvtrs(), tag);
    for (tag_t tag : packed.dcvtrs) SetNthDCvtr(GetNumberOfDCvtrs(), tag);
}

void BCURVE_general_parms::CreateConstraintsOnCurve(int index, short word, tag_t point, tag_t curve,
                                                    const Math::Vector3* reference, tag_t* direction, tag_t* curvature,
                                                    tag_t* derivative) {
    *direction = *curvature = *derivative = NULL_TAG;
    const bool one = word & kDirectionType1, two = word & kDirectionType2, override = word & kDirectionOverride;
    if (one && !override) return;

    const SO_update_option_t option = SO_ask_update_option(point);
    double u = 0.0;
    if (word & kAttachBit) {
        GetGeometricConstraintUtil()->EvaluateParameterOnCurve(point, curve, &u, nullptr);
    } else {
        curve = POINT_on_curve_ask_curve(point);
        u = POINT_ask_curve_u_value(point);
    }
    const tag_t scalar = SCALAR_create_double(point, option, u, kDimensionNone);
    const bool normal = two && !one && !override;
    const int level = LevelOf(word);

    if (!Guarded(*this, index, [&] {
            *direction = DIRR_create_on_curve(point, option, curve, scalar,
                                              normal ? DIRR_ON_CURVE_NORMAL : DIRR_ON_CURVE_TANGENT, false);
        }))
        return;
    if (DropIfNotPlanar(*this, index, kG1NotPlanar, direction)) return;
    if (Math::Dot(DIRR_ask_direction(*direction), *reference) < kFlipSlack) DIRR_flip_direction(*direction);

    if (level < 2 || normal) return;
    if (!Guarded(*this, index, [&] { *curvature = OFFSET_create_curve_cvtr(point, option, curve, scalar); })) return;
    if (DropIfNotPlanar(*this, index, kG2NotPlanar, curvature)) return;

    if (level < 3 || !QuietSoFar(*this)) return;
    if (!Guarded(*this, index, [&] {
            *derivative = OFFSET_create_curve_cvtr_derivative(point, option, curve, scalar);
            if (DIRR_is_flipped(*direction)) OFFSET_flip_direction(*derivative);
        }))
        return;
    DropIfNotPlanar(*this, index, kG3NotPlanar, derivative);
}

void BCURVE_general_parms::CreateConstraintsOnSurface(int index, short word, tag_t point, tag_t face,
                                                      const Math::Vector3* reference, tag_t* direction,
                                                      tag_t* curvature, tag_t* derivative) {
    *direction = *curvature = *derivative = NULL_TAG;

    const SO_update_option_t option = SO_ask_update_option(point);
    const bool attach = (word & kAttachBit) != 0;
    tag_t scalars[2] = {NULL_TAG, NULL_TAG};
    if (!attach) POINT_ask_surface_parms(point, &face, &scalars[0], &scalars[1]);
    double uv[2], faceUv[2];
    GetGeometricConstraintUtil()->EvaluateParametersOnFace(point, face, uv, faceUv);
    if (attach)
        for (int i = 0; i < 2; ++i) scalars[i] = SCALAR_create_double(point, option, uv[i], kDimensionNone);

    double values[9];
    Math::Vector3 n;
    int error = 0;
    pxeval2(&face, &faceUv[0], &faceUv[1], 1, 1, 1, nullptr, values, n.data(), &error);
    if (error != 0) ERROR_raise(__FILE__, __LINE__, kCannotComputeDirection, "%s", "Cannot compute direction");
    const Math::Vector3 su = Unit(values + 3), sv = Unit(values + 6);

    // The direction follows the reference: along the normal (or zero, with no
    // direction at all) it is the first parameter direction; otherwise by the
    // word's direction type, on the side of the reference projected into the
    // tangent plane.
    const Math::Vector3& v = *reference;
    const double d = Math::Dot(n, v), length = Math::Norm(v);
    int faceOption = DIRR_ON_SURF_U, curvatureOption = 0;
    double angle = 0.0;
    bool withAngle = false, flip = false;
    if (std::abs(std::abs(d) - length) > kAlongNormalSlack * length) {
        const Math::Vector3 r = VEC3_cross(VEC3_cross(n, v), n);
        const bool one = word & kDirectionType1, two = word & kDirectionType2, override = word & kDirectionOverride;
        if (one && !two && !override) {
            faceOption = DIRR_ON_SURF_SECTION;
            angle = VEC3_angle_between(su.data(), r.data(), n.data()) * Math::kDegreesPerRadian;
            withAngle = true;
            curvatureOption = 2;
        } else if (two && !one && !override) {
            faceOption = DIRR_ON_SURF_NORMAL;
            curvatureOption = kNoCurvature;
            flip = d < kFlipSlack;
        } else if (one && two && !override) {
            if (!POINT_is_on_curve(point))
                ERROR_raise(__FILE__, __LINE__, kCannotComputeDirection, "%s", "Cannot compute direction");
            const EVC_scoped_curve evaluator(EVC_initialize(POINT_on_curve_ask_curve(point)));
            if (!evaluator.curve)
                ERROR_raise(__FILE__, __LINE__, kCannotComputeDirection, "%s", "Cannot compute direction");
            double range[2], d1[6];
            EVC_ask_curve_limits(evaluator.curve, range);
            const double t = range[0] + POINT_ask_curve_u_value(point) * (range[1] - range[0]);
            if (EVC_evaluate(evaluator.curve, 1, t, d1) != 0)
                ERROR_raise(__FILE__, __LINE__, kCannotComputeDirection, "%s", "Cannot compute direction");
            const Math::Vector3 s = VEC3_cross(n, Math::Vector3{d1[3], d1[4], d1[5]});
            faceOption = DIRR_ON_SURF_SECTION;
            angle = VEC3_angle_between(su.data(), s.data(), n.data()) * Math::kDegreesPerRadian;
            withAngle = true;
            curvatureOption = 2;
            flip = Math::Dot(r, s) < kFlipSlack;
        } else {
            const double c1 = Math::Dot(r, su), c2 = Math::Dot(r, sv);
            if (std::abs(c1) <= std::abs(c2) + kEqualComponents) {
                faceOption = DIRR_ON_SURF_V;
                curvatureOption = 1;
                flip = c2 < kFlipSlack;
            } else {
                curvatureOption = 0;
                flip = c1 < kFlipSlack;
            }
        }
    }
    const tag_t angleScalar = withAngle ? SCALAR_create_double(point, option, angle, kDimensionAngle) : NULL_TAG;
    const int level = LevelOf(word);

    if (!Guarded(*this, index, [&] {
            *direction = DIRR_create_on_surf(point, option, face, scalars, false, faceOption, angleScalar, flip);
        }))
        return;
    if (DropIfNotPlanar(*this, index, kG1NotPlanar, direction)) return;

    if (level < 2 || curvatureOption == kNoCurvature) return;
    if (!Guarded(*this, index, [&] {
            *curvature = OFFSET_create_surf_cvtr(point, option, face, scalars, false, curvatureOption, angleScalar);
        }))
        return;
    if (DropIfNotPlanar(*this, index, kG2NotPlanar, curvature)) return;

    if (level < 3 || !QuietSoFar(*this)) return;
    if (!Guarded(*this, index, [&] {
            *derivative = OFFSET_create_surf_cvtr_derivative(point, option, face, scalars, false, curvatureOption,
                                                             angleScalar);
            if (flip) OFFSET_flip_direction(*derivative);
        }))
        return;
    DropIfNotPlanar(*this, index, kG3NotPlanar, derivative);
}

}  // namespace Orvo
