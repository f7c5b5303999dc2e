// The newer spline on faces, its definition: the points with their tangent,
// magnitude and curvature conditions (one constraint word per point, compact
// lists of the condition objects), the conditions inferred from the faces and
// curves the points lie on, the conversion of the older spline on a face, and
// the definition's parents (the face collector among them).
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/error_pass_on.h"
#include "bedrock/memory.h"
#include "core/es_point.h"
#include "core/input_checks.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/so_modeling_parents.h"
#include "docusolid/collector.h"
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
#include "solidshape/cos.h"
#include "solidshape/refit_data.h"
#include "splines/BCURVE.h"
#include "splines/ModlCurve_CurveOnSurfaceParms.h"
#include "splines/curve_on_surface.h"
#include "timeline/cmcp_replace.h"
#include "tvkernel/tvkernel.h"
#include "inferred_objects.h"

namespace Orvo::ModlCurve {

namespace {

constexpr int kCannotComputeDirection = 1520028;
constexpr int kAlgorithmVersion = 90;
// Scalars made here carry a dimension: face fractions and curve parameters have none, while the
// section angle, computed in degrees, is created with the angle dimension.
constexpr int kDimensionNone = 0;
constexpr int kDimensionAngle = 5;
// The slope lies along the face normal when | |S . N| - 1 | is within this (S
// unit): it has no part in the tangent plane to follow.
constexpr double kAlongNormal = 1e-10;
// Components of the projected slope along the parameter directions that differ
// by at most this are equal, and a tie takes the second direction; a chosen
// component below it points away and the direction is reversed.
constexpr double kComponentSlack = 1e-10;
// Older refit data: the direction and method under which its integers are the
// degree and the segment count.
constexpr int kRefitDirection = 1;
constexpr int kRefitMethod = 2;

// Layout of the stored constraint word. The low bits hold the level, 1 for a tangent and 2 for a
// tangent with curvature, and the other bits qualify it. Type 4 is stored as 0x02 + 0x08 = 0x0A;
// type 102 with direction type 1 as 0x02 + 0x10 + 0x20 = 0x32. Stored definitions are read back
// through the same bits, so their meaning must not change.
constexpr short kLevelBits = 0x07;
constexpr short kMagnitudeBit = 0x08;
constexpr short kAutomaticBit = 0x10;
constexpr short kDirectionType1Bit = 0x20;

// Owns an array from SM_alloc and frees it on leaving the scope, also when an error passes
// through. An absent array reads as NULL_TAG at each index; the index itself is not checked
// against a length. It must not be copied, since both copies would free the same array.
struct Tags {
    tag_t* tags = nullptr;
    ~Tags() { SM_free(tags); }
    tag_t operator[](int i) const { return tags ? tags[i] : NULL_TAG; }
};
// The same ownership for integer arrays; an absent array reads as 0, the type of a point without
// conditions.
struct Ints {
    int* values = nullptr;
    ~Ints() { SM_free(values); }
    int operator[](int i) const { return values ? values[i] : 0; }
};

// The elements are left uninitialised, so the caller must fill all of them and later release the
// array with SM_free. A count of zero or less gives null, which Tags and Ints accept.
template <class T>
T* Allocate(int count) {
    return count > 0 ? static_cast<T*>(SM_alloc(sizeof(T) * count)) : nullptr;
}

Math::Vector3 UnitOf(const Math::Vector3& v) {
    Math::Vector3 unit;
    Math::Unit(v.data(), Numera::kZeroVectorTolerance, unit.data());
    return unit;
}

// Being noreturn, it lets the callers carry on after a failed check without a return path of their
// own.
[[noreturn]] void CannotComputeDirection() {
    ERROR_raise(__FILE__, __LINE__, kCannotComputeDirection, "%s", "Cannot compute direction");
}

}  // namespace

// These predicates decide which compact lists hold an entry for a point: type 1 has a tangent, 2
// adds a magnitude, 3 a curvature, 4 both; 101 and 102 are the automatic forms of 1 and 3. Writing
// and reading the lists both rely on them, so a change here shifts the entries of the points that
// follow.
bool COS_has_tangent(int type) { return (type >= 1 && type <= 4) || type == 101 || type == 102; }
bool COS_has_magnitude(int type) { return type == 2 || type == 4; }
bool COS_has_curvature(int type) { return type == 3 || type == 4 || type == 102; }
bool COS_is_automatic(int type) { return type == 101 || type == 102; }

// ---- Creation ----------------------------------------------------------------------

void CurveOnSurfaceParms::InitCreate() {
    SetAlgorithmVersion(kAlgorithmVersion);
    SetUseCacheData(false);
    SetCacheDataLength(0);
}

// Fills a new definition from the older one. The face becomes a collector with a single-face rule,
// the points are converted one by one, and no point gets a condition. A null argument raises an
// error, as does a collector that cannot be made or given its rule; a missing face is accepted and
// leaves the collector unset.
void CurveOnSurfaceParms::InitCreateFromV18Parms(BCURVE_cos_parms* older) {
    InitCreate();
    if (!older) ERROR_raise(__FILE__, __LINE__, 1520020, "%s", "Cannot compute bcurve");
    // The collector and the converted points are made in the work part.
    const tag_t face = older->GetFace();
    tag_t collector = NULL_TAG;
    if (face != NULL_TAG) {
        collector = SC_collectorFactory::Create(CONTEXT_ask_work_part());
        SC_input_data_s rule;
        SC_init_input_data(SC_RULE_SINGLE_FACE, face, &rule);
        if (collector == NULL_TAG || SC_collector_replace_rules(collector, 1, &rule) != 0)
            ERROR_raise(__FILE__, __LINE__, 1520020, "%s", "Cannot compute bcurve");
    }
    SetFaceCollector(collector);
    const int n = older->GetPointsLength();
    std::vector<tag_t> points(n);
    // Type 0 for each point means that no direction, magnitude or curvature is read, which is why
    // SetConstraints can be given null for those three arrays.
    std::vector<int> none(n, 0);
    for (int i = 0; i < n; ++i) points[i] = ConvertV18Point(older->GetPointsElem(i));
    SetConstraints(n, points.data(), nullptr, nullptr, nullptr, none.data(), none.data());
    SetPeriodicity(older->GetPeriodic() != 0);
    // Without usable refit data the degree is 5 if it was 5 and otherwise 3. Zero segments marks a
    // fit that is not by segment count; GetParms later turns this into the quintic or cubic
    // method.
    int degree = older->GetDegree() == 5 ? 5 : 3, segments = 0;
    const OM::Object* refit = older->GetDoRefit();
    if (refit && OM::IsSubClass(refit->GetClassId(), MODL_refit_data::ThisClassId) &&
        OM_ask_int(refit, MODL_refit_data::directionAttId) == kRefitDirection &&
        OM_ask_int(refit, MODL_refit_data::methodAttId) == kRefitMethod &&
        OM_ask_array_length(refit, MODL_refit_data::valuesAttId) > 2) {
        // Element 0 is the degree and element 2 the segment count; the length check above makes
        // sure that element 2 exists.
        degree = OM_ask_int_elem(refit, MODL_refit_data::valuesAttId, 0);
        segments = OM_ask_int_elem(refit, MODL_refit_data::valuesAttId, 2);
    }
    SetDegree(degree);
    SetNumSegments(segments);
    SetDistanceTolerance(older->GetTol());
}

// Replaces a point given by face parameters with one given by fractions of the face's parameter
// box. With u from 2 to 6, a parameter of 3 becomes (3 - 2) / 4 = 0.25. A point that is not a
// smart object, has no face, or whose face yields no box is returned unchanged.
tag_t CurveOnSurfaceParms::ConvertV18Point(tag_t point) {
    if (!SO_is_so(point)) return point;
    tag_t face = NULL_TAG, scalars[2] = {NULL_TAG, NULL_TAG};
    POINT_ask_on_surf(point, &face, scalars);
    if (face == NULL_TAG) return point;
    TK_UVBOX_s box;
    const int kernelFace = ES_solid_ask_tavrid_tag(face);
    if (kernelFace == 0 || TK_FACE_find_uvbox(kernelFace, &box) != TK_ERROR_no_errors) return point;
    const double u = SCALAR_ask_double(scalars[0]), v = SCALAR_ask_double(scalars[1]);
    const double du = box.param[2] - box.param[0], dv = box.param[3] - box.param[1];
    // Written as a negation so that a NaN extent is refused along with a zero or negative one,
    // before the divisions below.
    if (!(du > 0) || !(dv > 0)) return point;
    const tag_t part = CONTEXT_ask_work_part();
    // The new scalars are made from the numbers just computed, so they do not follow later changes
    // of the old point's scalars.
    const tag_t fu = SCALAR_create_double(part, SO_update_within_modeling, (u - box.param[0]) / du, kDimensionNone);
    const tag_t fv = SCALAR_create_double(part, SO_update_within_modeling, (v - box.param[1]) / dv, kDimensionNone);
    return POINT_create_on_surface(part, SO_update_within_modeling, face, fu, fv);
}

// ---- Constraint storage ----------------------------------------------------------

void CurveOnSurfaceParms::SetConstraintTypes(int count, const int* types, const int* directionTypes) {
    // Packs each type and direction type into one word. A null type array counts as type 0
    // throughout, and a type outside the known codes is stored with level 0, so it reads back as
    // 0.
    SetConstraintTypeLength(std::max(count, 0));
    for (int i = 0; i < count; ++i) {
        const int type = types ? types[i] : 0;
        short word = COS_is_automatic(type) ? kAutomaticBit : 0;
        if (type == 1 || type == 2 || type == 101) word |= 1;
        if (type == 3 || type == 4 || type == 102) word |= 2;
        if (COS_has_magnitude(type)) word |= kMagnitudeBit;
        if (directionTypes && directionTypes[i] == 1) word |= kDirectionType1Bit;
        SetConstraintTypeElem(i, word);
    }
}

// Unpacks the words written by SetConstraintTypes. Both arrays belong to the caller, who frees
// them with SM_free; they are null when there are no words.
void CurveOnSurfaceParms::GetConstraintTypes(int* count, int** types, int** directionTypes) const {
    const int n = GetConstraintTypeLength();
    *count = n;
    *types = Allocate<int>(n);
    *directionTypes = Allocate<int>(n);
    for (int i = 0; i < n; ++i) {
        const short word = GetConstraintTypeElem(i);
        const bool automatic = word & kAutomaticBit, magnitude = word & kMagnitudeBit;
        int type = 0;
        // The automatic bit is tested before the magnitude bit. For 0x0A the level is 2, automatic
        // is off and magnitude is on, which gives type 4; level 0 or an unknown level gives type
        // 0.
        switch (word & kLevelBits) {
        case 1: type = automatic ? 101 : magnitude ? 2 : 1; break;
        case 2: type = automatic ? 102 : magnitude ? 4 : 3; break;
        default: break;
        }
        (*types)[i] = type;
        (*directionTypes)[i] = (word & kDirectionType1Bit) ? 1 : 0;
    }
}

// Every point whose type announces a condition gets an entry in that list, 0
// when the caller gave no array for it, so that the lists keep matching the
// types.
void CurveOnSurfaceParms::SetConstraints(int count, const tag_t* points, const tag_t* directions,
                                         const tag_t* magnitudes, const tag_t* curvatures, const int* types,
                                         const int* directionTypes) {
    // The lists are emptied first because each entry below is appended at the current length. With
    // types 1, 0, 4 there are three points, two directions, one magnitude and one curvature, and
    // the third point's direction sits at index 1, not 2. The list index is therefore not the
    // point index.
    count = std::max(count, 0);
    SetPointsLength(0);
    SetTangentDirsLength(0);
    SetTangentMagsLength(0);
    SetCurvaturesLength(0);
    SetConstraintTypes(count, types, directionTypes);
    for (int i = 0; i < count; ++i) {
        const int type = types ? types[i] : 0;
        SetPoint(i, points ? points[i] : NULL_TAG);
        if (COS_has_tangent(type)) SetTangentDir(GetTangentDirsLength(), directions ? directions[i] : NULL_TAG);
        if (COS_has_magnitude(type)) SetTangentMag(GetTangentMagsLength(), magnitudes ? magnitudes[i] : NULL_TAG);
        if (COS_has_curvature(type)) SetCurvature(GetCurvaturesLength(), curvatures ? curvatures[i] : NULL_TAG);
    }
}

// Expands the compact lists into arrays with one element per point, NULL_TAG where the type
// announces no condition. All six arrays become the caller's and are freed with SM_free, which the
// callers here leave to Tags and Ints.
void CurveOnSurfaceParms::GetConstraints(int* count, tag_t** points, tag_t** directions, tag_t** magnitudes,
                                         tag_t** curvatures, int** types, int** directionTypes) const {
    int n = 0;
    GetConstraintTypes(&n, types, directionTypes);
    // If words and points differ in number, only the points that have both are returned; the type
    // arrays may then be longer than the count.
    n = std::min(n, GetNumberOfPoints());
    *count = n;
    *points = Allocate<tag_t>(n);
    *directions = Allocate<tag_t>(n);
    *magnitudes = Allocate<tag_t>(n);
    *curvatures = Allocate<tag_t>(n);
    // One cursor per list, moved on only when the point's type takes an entry from it. The points
    // must be visited from the first one in order, since an entry's place depends on all the types
    // before it. A list that ends early yields NULL_TAG.
    int d = 0, m = 0, c = 0;
    for (int i = 0; i < n; ++i) {
        const int type = (*types)[i];
        (*points)[i] = GetPoint(i);
        (*directions)[i] = COS_has_tangent(type) && d < GetTangentDirsLength() ? GetTangentDir(d++) : NULL_TAG;
        (*magnitudes)[i] = COS_has_magnitude(type) && m < GetTangentMagsLength() ? GetTangentMag(m++) : NULL_TAG;
        (*curvatures)[i] = COS_has_curvature(type) && c < GetCurvaturesLength() ? GetCurvature(c++) : NULL_TAG;
    }
}

// Removes the points from first to last, both included, after clamping the range to the existing
// points. The compact lists cannot be cut by point index, so the conditions are expanded,
// shortened and stored anew. Removing 1 to 3 of five points keeps points 0 and 4.
void CurveOnSurfaceParms::RemoveConstraintTags(int first, int last) {
    const int n = GetNumberOfPoints();
    first = std::max(first, 0);
    last = std::min(last, n - 1);
    if (!(first < last)) return;
    int count = 0;
    Tags points, directions, magnitudes, curvatures;
    Ints types, directionTypes;
    GetConstraints(&count, &points.tags, &directions.tags, &magnitudes.tags, &curvatures.tags, &types.values,
                   &directionTypes.values);
    // Moves the tail down over the removed range. The target lies before the source, so the
    // forward copy is correct even where they overlap.
    auto erase = [&](auto* values) {
        if (values) std::copy(values + last + 1, values + count, values + first);
    };
    erase(points.tags);
    erase(directions.tags);
    erase(magnitudes.tags);
    erase(curvatures.tags);
    erase(types.values);
    erase(directionTypes.values);
    // The arrays keep their old size; only the reduced count tells where the valid elements end.
    SetConstraints(count - (last - first + 1), points.tags, directions.tags, magnitudes.tags, curvatures.tags,
                   types.values, directionTypes.values);
}

// Answers false at the first point or condition object that is out of date. An unset direction or
// curvature is passed over, as a condition may be stored without its object; a direction that is
// set must also be a smart object.
bool CurveOnSurfaceParms::AreConstraintsUpToDate() const {
    for (int i = 0; i < GetNumberOfPoints(); ++i)
        if (RM_ask_out_of_date_state(GetPoint(i))) return false;
    for (int i = 0; i < GetTangentDirsLength(); ++i) {
        const tag_t d = GetTangentDir(i);
        if (d != NULL_TAG && (RM_ask_out_of_date_state(d) || !SO_is_so(d))) return false;
    }
    for (int i = 0; i < GetTangentMagsLength(); ++i)
        if (RM_ask_out_of_date_state(GetTangentMag(i))) return false;
    for (int i = 0; i < GetCurvaturesLength(); ++i) {
        const tag_t c = GetCurvature(i);
        if (c != NULL_TAG && RM_ask_out_of_date_state(c)) return false;
    }
    return true;
}

// ---- Builder exchange ------------------------------------------------------------------

void CurveOnSurfaceParms::SetParms(ModlCurveJA::CurveOnSurfaceBuilder* builder) {
    const tag_t collector = builder->GetFaceCollector();
    // A collector that refers to no faces is stored as no collector at all.
    SetFaceCollector(collector != NULL_TAG && !SC_collector_ask_face_refs(collector).empty() ? collector : NULL_TAG);
    const auto& list = builder->GetConstraintManager()->GetConstraintData();
    const int n = static_cast<int>(list.size());
    std::vector<tag_t> points(n), directions(n), magnitudes(n), curvatures(n);
    std::vector<int> types(n), directionTypes(n);
    for (int i = 0; i < n; ++i) {
        const ModlUtilsJA::GeometricConstraintData& data = *list[i];
        points[i] = data.GetPoint();
        directions[i] = data.GetTangentDirection();
        magnitudes[i] = data.GetTangentMagnitude();
        curvatures[i] = data.GetCurvature();
        const int automatic = data.GetAutomaticConstraintType();
        // An automatic setting takes precedence over the types that the tags would suggest. Only
        // then is a direction type kept; for the others the type is determined from which objects
        // are present.
        if (automatic == 1 || automatic == 2) {
            types[i] = automatic == 1 ? COS_CONSTRAINT_AUTOMATIC_G1 : COS_CONSTRAINT_AUTOMATIC_G2;
            directionTypes[i] = data.GetAutomaticDirection() == 1 ? 1 : 0;
        } else {
            types[i] = COS_determine_constraint_type(points[i], directions[i], magnitudes[i], curvatures[i]);
            directionTypes[i] = 0;
        }
    }
    SetConstraints(n, points.data(), directions.data(), magnitudes.data(), curvatures.data(), types.data(),
                   directionTypes.data());
    SetPeriodicity(builder->IsPeriodic());
    // The fit method itself is not stored. It is expressed by degree and segment count, and
    // GetParms derives it from them, so the methods without segments must store 0 here.
    switch (builder->GetFitMethod()) {
    case ModlCurveJA::COS_FIT_DEGREE_AND_SEGMENTS:
        SetDegree(builder->GetDegree());
        SetNumSegments(builder->GetSegments());
        break;
    case ModlCurveJA::COS_FIT_QUINTIC:
        SetDegree(5);
        SetNumSegments(0);
        break;
    default:
        SetDegree(3);
        SetNumSegments(0);
        break;
    }
    SetDistanceTolerance(builder->GetDistanceTolerance());
    SetAngleTolerance(builder->GetAngleTolerance());
    SetAllowOutOfTolerance(true);
    // Without a result, or with a zero status, the stored tolerance status is left as it was.
    if (const ModlCurveJA::CurveOnSurfaceResult* result = builder->GetResult(); result && result->GetStatus())
        SetCurveToleranceStatus(true);
}

// The way back from SetParms: expands the conditions, makes one data object per point in the part
// of the definition's owner, and hands the whole list to the builder's constraint manager.
void CurveOnSurfaceParms::GetParms(ModlCurveJA::CurveOnSurfaceBuilder* builder) const {
    builder->SetFaceCollector(GetFaceCollector());
    int n = 0;
    Tags points, directions, magnitudes, curvatures;
    Ints types, directionTypes;
    GetConstraints(&n, &points.tags, &directions.tags, &magnitudes.tags, &curvatures.tags, &types.values,
                   &directionTypes.values);
    ModlCurveJA::CurveOnSurfaceConstraintManager::List list;
    const tag_t part = RM_ask_rm_part_of_entity(AskOwnerTag());
    for (int i = 0; i < n; ++i) {
        auto data = ModlUtilsJA::GeometricConstraintDataFactory::Create(part);
        // The direction and curvature of an automatic point are inferred objects, not input, so
        // they are withheld and the builder gets only the automatic type and its direction choice.
        const bool automatic = COS_is_automatic(types[i]);
        data->SetPoint(points[i]);
        data->SetTangentDirection(automatic ? NULL_TAG : directions[i]);
        data->SetTangentMagnitude(magnitudes[i]);
        data->SetCurvature(automatic ? NULL_TAG : curvatures[i]);
        data->SetCurvatureDerivative(NULL_TAG);
        data->SetSymmetric(false);
        data->SetAutomaticDirection(directionTypes[i] == 1 ? 1 : 0);
        data->SetAutomaticConstraintType(types[i] == COS_CONSTRAINT_AUTOMATIC_G1   ? 1
                                         : types[i] == COS_CONSTRAINT_AUTOMATIC_G2 ? 2
                                                                                   : 0);
        list.push_back(std::move(data));
    }
    builder->GetConstraintManager()->SetConstraintData(std::move(list));
    builder->SetIsPeriodic(IsPeriodic());
    // Fewer than one segment means a fit by degree alone: 5 gives quintic, any other degree cubic.
    if (GetNumSegments() < 1)
        builder->SetFitSettings(GetDegree() == 5 ? ModlCurveJA::COS_FIT_QUINTIC : ModlCurveJA::COS_FIT_CUBIC,
                                GetDegree(), GetNumSegments());
    else
        builder->SetFitSettings(ModlCurveJA::COS_FIT_DEGREE_AND_SEGMENTS, GetDegree(), GetNumSegments());
    builder->SetDistanceTolerance(GetDistanceTolerance());
    builder->SetAngleTolerance(GetAngleTolerance());
}

// ---- Automatic conditions -----------------------------------------------------------

namespace {

// The direction (and, for G2, the curvature) at a point on a face, following
// the slope S projected into the face's tangent plane; none when S runs along
// the face normal.
void InferOnFace(tag_t point, const Math::Vector3& slope, bool g2, bool angleType, tag_t* direction, tag_t* curvature) {
    // Here the point's surface scalars are fractions of the face's parameter box, the form that
    // ConvertV18Point produces.
    tag_t face = NULL_TAG, u = NULL_TAG, v = NULL_TAG;
    POINT_ask_surface_parms(point, &face, &u, &v);
    const int kernelFace = ES_solid_ask_tavrid_tag(face);
    TK_UVBOX_s box;
    if (kernelFace == 0 || TK_FACE_find_uvbox(kernelFace, &box) != TK_ERROR_no_errors) CannotComputeDirection();
    const double fu = SCALAR_ask_double(u), fv = SCALAR_ask_double(v);
    // Turns the fractions into face parameters: with u from 2 to 6, a fraction of 0.25 gives 2 +
    // 0.25 * 4 = 3. The evaluator needs these, while the objects created below get the fractions.
    const double su = box.param[0] + fu * (box.param[2] - box.param[0]);
    const double sv = box.param[1] + fv * (box.param[3] - box.param[1]);
    double values[9];
    Math::Vector3 n;
    int error = 0;
    pxeval2(&face, &su, &sv, 0, 1, 1, nullptr, values, n.data(), &error);
    if (error != 0) CannotComputeDirection();
    const Math::Vector3 S = UnitOf(slope);
    const double along = Math::Dot(S, n);
    // Returns with both outputs untouched. ComputeAutoConstraints sets them to NULL_TAG
    // beforehand, so this is how "no condition" reaches it.
    if (std::abs(std::abs(along) - 1.0) <= kAlongNormal) return;
    // Takes the normal part out of the unit slope. For S = (0.6, 0, 0.8) and n = (0, 0, 1), along
    // is 0.8 and P is (0.6, 0, 0). P is shorter than S and is not scaled back to unit length.
    const Math::Vector3 P = S - along * n;
    // Elements 3 to 5 are the first derivative along u and 6 to 8 the one along v.
    const Math::Vector3 Su{values[3], values[4], values[5]}, Sv{values[6], values[7], values[8]};

    // The new objects take the point's own update option, so they are updated in the same way as
    // the point they belong to.
    const SO_update_option_t option = SO_ask_update_option(point);
    const tag_t uv[2] = {SCALAR_create_double(point, option, fu, kDimensionNone),
                         SCALAR_create_double(point, option, fv, kDimensionNone)};
    tag_t angle = NULL_TAG;
    // The direction method and the curvature method must change together: U goes with 0, V with 1
    // and the section angle with 2. Otherwise the curvature would be taken along another direction
    // than the tangent.
    int method = DIRR_ON_SURF_U, curvatureMethod = 0;
    bool flip = false;
    if (angleType) {
        // The angle from the u direction to the projected slope, with the face normal as
        // reference. It describes the direction completely, so no flip is needed in this branch.
        const double degrees = VEC3_angle_between(UnitOf(Su).data(), P.data(), n.data()) * Math::kDegreesPerRadian;
        angle = SCALAR_create_double(point, option, degrees, kDimensionAngle);
        method = DIRR_ON_SURF_SECTION;
        curvatureMethod = 2;
    } else {
        // Picks the parameter direction that lies closer to the projected slope, and its sense.
        // With cu = -0.6 and cv = 0.3 the u direction is taken and reversed; with both at 0.5 the
        // tie goes to v, not reversed.
        const double cu = Math::Dot(P, UnitOf(Su)), cv = Math::Dot(P, UnitOf(Sv));
        if (std::abs(cu) > std::abs(cv) + kComponentSlack) {
            flip = cu < kComponentSlack;
        } else {
            method = DIRR_ON_SURF_V;
            curvatureMethod = 1;
            flip = cv < kComponentSlack;
        }
    }
    *direction = DIRR_create_on_surf(point, option, face, uv, false, method, angle, flip);
    if (g2) *curvature = OFFSET_create_surf_cvtr(point, option, face, uv, false, curvatureMethod, angle);
}

// The tangent (and, for G2, the curvature) of the curve a point lies on, on the
// side of the slope.
void InferOnCurve(tag_t point, const Math::Vector3& slope, bool g2, tag_t* direction, tag_t* curvature) {
    const SO_update_option_t option = SO_ask_update_option(point);
    const tag_t curve = POINT_on_curve_ask_curve(point);
    // The curve parameter is copied into a new scalar, which the tangent and the curvature then
    // share, so both refer to the same place on the curve.
    const tag_t t = SCALAR_create_double(point, option, POINT_ask_curve_u_value(point), kDimensionNone);
    *direction = DIRR_create_on_curve(point, option, curve, t, DIRR_ON_CURVE_TANGENT, false);
    // A curve's tangent follows the curve's own sense, which may run against the spline. It is
    // turned when its product with the slope is negative or practically zero.
    if (Math::Dot(DIRR_ask_direction(*direction), slope) < kComponentSlack) DIRR_flip_direction(*direction);
    if (g2) *curvature = OFFSET_create_curve_cvtr(point, option, curve, t);
}

// Lets a unique_ptr release the interpolation record through its own free function, also when an
// inference below raises an error.
struct DataDeleter {
    void operator()(BCDF_s* data) const { BCDF_free_structure(data); }
};

}  // namespace

// An error on the way leaves with this place noted, after the working arrays
// are freed.
void CurveOnSurfaceParms::ComputeAutoConstraints() try {
    // Infers the conditions of the automatic points again. It estimates the slope from all points,
    // makes new objects on the face or curve beneath each automatic point, lowers the types that
    // got no object, and stores types and lists anew. Points with explicit conditions keep their
    // objects.
    int n = 0;
    Tags points, directions, magnitudes, curvatures;
    Ints types, directionTypes;
    GetConstraints(&n, &points.tags, &directions.tags, &magnitudes.tags, &curvatures.tags, &types.values,
                   &directionTypes.values);
    // A slope needs at least two points; with fewer, the stored conditions stay as they are.
    if (n < 2) return;
    std::unique_ptr<BCDF_s, DataDeleter> record;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        const int type = types[i];
        if (!COS_is_automatic(type)) continue;
        any = true;
        // The record is built once, at the first automatic point, and serves the later ones. It
        // needs the coordinates of all points, not only the automatic ones, because the slope at a
        // point depends on its neighbours.
        if (!record) {
            std::vector<double> xyz(3 * n);
            for (int k = 0; k < n; ++k) ES_ask_coordinates_of_point(points[k], &xyz[3 * k]);
            record.reset(BCDF_create_df_from_pts(xyz.data(), n, 3, 0));
        }
        Math::Vector3 slope;
        if (record) BCDF_CALC_auto_slope(record.get(), i, slope.data());
        const bool g2 = type == 102;
        // Both stay NULL_TAG when the point lies neither on a face nor on a curve, or when the
        // slope runs along the face normal.
        tag_t direction = NULL_TAG, curvature = NULL_TAG;
        if (POINT_is_on_surface(points[i]))
            InferOnFace(points[i], slope, g2, directionTypes[i] == 1, &direction, &curvature);
        else if (POINT_is_on_curve(points[i]))
            InferOnCurve(points[i], slope, g2, &direction, &curvature);
        // The array elements are replaced so that the loops below see the objects to be stored;
        // Tags frees only the array, not the objects.
        directions.tags[i] = splines::TakeOverInferred(directions[i], direction);
        curvatures.tags[i] = splines::TakeOverInferred(curvatures[i], curvature);
    }
    if (!any) return;
    for (int i = 0; i < n; ++i) {
        int& type = types.values[i];
        // The order of the two tests matters: a point of type 102 with neither object first
        // becomes 101 and then 0. With a direction but no curvature it stays at 101.
        if (type == 102 && curvatures[i] == NULL_TAG) type = 101;
        if (type == 101 && directions[i] == NULL_TAG) type = 0;
    }
    // The types are stored together with the lists rebuilt below, because GetConstraints assigns
    // entries to points by type alone. Automatic types have no magnitude entry, so lowering them
    // does not disturb the magnitude list.
    SetConstraintTypes(n, types.values, directionTypes.values);
    // The magnitudes stay as they are; the directions and curvatures follow the
    // types (an automatic point that lost its condition has no entry any more).
    SetTangentDirsLength(0);
    SetCurvaturesLength(0);
    for (int i = 0; i < n; ++i) {
        if (COS_has_tangent(types[i])) SetTangentDir(GetTangentDirsLength(), directions[i]);
        if (COS_has_curvature(types[i])) SetCurvature(GetCurvaturesLength(), curvatures[i]);
    }
} catch (...) {
    ERROR_pass_on_caught(__FILE__, __LINE__);
}

// ---- Parents --------------------------------------------------------------------------

// A live link may go when the definition has no modelling-update parents; when
// it is one of them, they all go with it; another link stays.
bool CurveOnSurfaceParms::delete_so_link(tag_t tag) {
    if (!Core::RefIsSet(tag)) return false;
    const std::vector<tag_t> parents = SO_ask_modeling_update_parents(this);
    if (parents.empty()) return true;
    if (std::find(parents.begin(), parents.end(), tag) == parents.end()) return false;
    // The parents are cleared as a whole, so the definition is left without a partial set of them.
    SO_set_modeling_update_parents(this, {});
    return true;
}

// Replaces parents by the map. When the map names the collector itself, or there is no collector
// or no map, the base does all the work. Otherwise the collector is kept and the faces of its
// rules are exchanged inside it, before the base handles the remaining parents.
int CurveOnSurfaceParms::replace_parents(const OM_tag_map* map) {
    const tag_t collector = GetFaceCollector();
    if (collector == NULL_TAG || !map || OM_lookup_in_tag_map(map, collector) != NULL_TAG)
        return BCURVE_parms::replace_parents(map);
    // The collector's own parents (its rules' faces) by objects.
    CMCP_object_map_t objects;
    const int rules = SC_collector_ask_rule_count(collector);
    for (int i = 0; i < rules; ++i) {
        const tag_t from = SC_collector_ask_rule_face(collector, i);
        const tag_t to = from != NULL_TAG ? OM_lookup_in_tag_map(map, from) : NULL_TAG;
        OM::Object* a = from != NULL_TAG ? TAG_ask_pointer_of_tag(from) : nullptr;
        OM::Object* b = to != NULL_TAG ? TAG_ask_pointer_of_tag(to) : nullptr;
        // Only pairs with an object on both sides are entered; a rule without a face, or whose
        // face is not in the map, adds nothing.
        if (a && b) objects[a] = b;
    }
    // A failure in the collector is returned at once, before the definition is changed and without
    // running the base.
    if (const int result = CMCP_replace_parents(collector, objects)) return result;
    // The base must not treat the collector: it is out of the definition while
    // the base runs, and back afterwards whatever happens.
    SetFaceCollector(NULL_TAG);
    int result = 0;
    // Both ways out put the collector back: the handler before passing the error on, and the line
    // after it on a normal return, whatever result the base gave.
    try {
        result = BCURVE_parms::replace_parents(map);
    } catch (...) {
        SetFaceCollector(collector);
        throw;
    }
    SetFaceCollector(collector);
    return result;
}

}  // namespace Orvo::ModlCurve
