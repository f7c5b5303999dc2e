// The general spline definition: its evaluation messages, transient helpers,
// extension and reference cache, the transform of its cached data, and set_parms,
// which stores an exchange record.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "docu/exp.h"
#include "numera/vector.h"
#include "splines/BCURVE.h"
#include "splines/bcurve_general.h"
#include "splines/bcurve_general_support.h"
#include "splines/spline_errors.h"
#include "general_constraints.h"

namespace Orvo {

// A definition without a status string reads as an empty text, so callers get a valid UString
// either way.
UString BCURVE_general_parms::GetEvaluationStatus() const {
    const OM::Object* text = AskEvaluationStatusString();
    return UString(text ? OM_ask_utf8_string_text(text) : "");
}

// The new string is created and stored before the previous one is deleted, so the attribute never
// refers to a deleted object, even if creation raises.
void BCURVE_general_parms::SetEvaluationStatus(const char* text) {
    OM::Object* previous = AskEvaluationStatusString();
    SetEvaluationStatusString(OM_create_utf8_string(text));
    OM__delete_utf8_string(previous);
}

ModlCurve::BCurveGeneral* BCURVE_general_parms::GetUtility() const {
    return static_cast<ModlCurve::BCurveGeneral*>(AskUtility());
}

void BCURVE_general_parms::SetUtility(ModlCurve::BCurveGeneral* utility) { StoreUtility(utility); }

// Created on first request and stored in the definition, so later calls return the same object;
// this is why the method is not const.
ModlUtils::GeometricConstraintUtils* BCURVE_general_parms::GetGeometricConstraintUtil() {
    ModlUtils::GeometricConstraintUtils* util = AskGeometricConstraintUtil();
    if (!util) {
        util = ModlUtils::GeometricConstraintUtilsFactory::Create();
        SetGeometricConstraintUtil(util);
    }
    return util;
}

// Codes the extended ends in one number: -1 none, 0 start only, 1 end only, 2 both. An end counts
// when it has a value or a point. With only an end point set, ends drops from 0 to -1 and then
// gains 2, giving 1. An extender object alone proves nothing, since set_parms creates one for
// every definition.
bool BCURVE_general_parms::HasExtension(int& ends) const {
    ends = -1;
    const ModlCurve::StudioSplineExtender* extender = GetExtender();
    if (!extender) return false;
    ends = 0;
    if (extender->GetStartValue() == NULL_TAG && extender->GetStartPoint() == NULL_TAG) ends = -1;
    if (extender->GetEndValue() != NULL_TAG || extender->GetEndPoint() != NULL_TAG) ends += 2;
    return ends != -1;
}

void BCURVE_general_parms::GetExtenderPoints(tag_t points[2]) const {
    points[0] = points[1] = NULL_TAG;
    if (const ModlCurve::StudioSplineExtender* extender = GetExtender()) {
        points[0] = extender->GetStartPoint();
        points[1] = extender->GetEndPoint();
    }
}

// Keeps a cache only while proportional update is allowed. It reads both the flag and the
// definition's points, so call it after they have been stored.
void BCURVE_general_parms::UpdateReferenceCache() {
    ModlCurve::SplineCache* cache = GetReferenceCache();
    if (CanUpdateProportionally()) {
        if (!cache) {
            cache = ModlCurve::SplineCacheFactory::Create();
            SetReferenceCache(cache);
        }
        cache->CachePoints(this);
    } else if (cache) {
        // Detached before deletion, so the definition is never left holding a pointer to a deleted
        // cache.
        SetReferenceCache(nullptr);
        OM_delete_object(cache);
    }
}

// Moves the remembered state along with the geometry. ComposeTransformationMatrix compares the
// remembered plane with the current one, so a stale frame would look like a plane movement and
// TransformDumbPoints would shift the plain points by it.
void BCURVE_general_parms::TransformData(const double transform[16]) {
    if (ModlCurve::SplineCache* cache = GetReferenceCache()) cache->Transform(transform);
    if (GetConstraintPlane() != NULL_TAG) {
        const ModlCurve::BCurveGeneral support(this);
        support.TransformPreviousConstraintPlane(transform);
    }
}

namespace {

// The record's per-point array entry, 0 for an array the record does not carry.
template <class T>
T Entry(const T* array, int i) {
    return array ? array[i] : T{};
}

// Refuses what set_parms cannot store before anything is written: a negative
// point count, points without their array, knots, parameters or tolerances that
// are not finite, and versions the stored char cannot hold (they would come back
// as other versions).
void CheckRecord(const BCURVE_GENERAL_data_s* data) {
    // Has to come first, because every later test reads through the pointer.
    if (!data) ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Invalid general spline data");
    if (data->num_points < 0 || (data->num_points > 0 && !data->poss))
        ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Invalid number of points");
    if (data->num_knots < 0 || (data->num_knots > 0 && !data->knots))
        ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Invalid number of knots");
    if (data->num_knots > 0 && !Orvo::Math::AllFinite(data->knots, data->num_knots))
        ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Knots are not finite");
    // A periodic spline carries one parameter more than it has points: 5 points need 6 parameters.
    // set_parms stores the same count, so the two expressions must stay in step.
    const int parameters = data->periodic ? data->num_points + 1 : data->num_points;
    if (data->pars && parameters > 0 && !Orvo::Math::AllFinite(data->pars, parameters))
        ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Parameters are not finite");
    if (!std::isfinite(data->distance_tolerance) || !std::isfinite(data->angle_tolerance))
        ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Tolerances are not finite");
    // The upper limit follows the platform's char: 127 where char is signed.
    if (data->version < 0 || data->version > CHAR_MAX)
        ERROR_raise(__FILE__, __LINE__, kSplineErrorCode, "Invalid algorithm version %d", data->version);
}

// The list is emptied first, then each element is set at the index equal to the current length, so
// this relies on the element setter growing the array. An empty vector just clears the list.
void SetTags(BCURVE_general_parms* parms, void (BCURVE_general_parms::*setLength)(int),
             void (BCURVE_general_parms::*setElem)(int, tag_t), const std::vector<tag_t>& tags) {
    (parms->*setLength)(0);
    for (int i = 0; i < static_cast<int>(tags.size()); ++i) (parms->*setElem)(i, tags[i]);
}

// Old values go even when nothing replaces them: a null array or a count of zero leaves the
// attribute empty.
void SetReals(BCURVE_general_parms* parms, const OM::AttributeId& attribute, int count, const double* values) {
    OM_set_array_length(parms, attribute, 0);
    if (count <= 0 || !values) return;
    OM_set_array_length(parms, attribute, count);
    OM_set_reals(parms, attribute, 0, count, values);
}

}  // namespace

// Replaces the whole definition. CheckRecord runs before the first write, so a record it refuses
// leaves the former definition untouched. The steps below depend on their order, as later ones
// read back what earlier ones stored.
void BCURVE_general_parms::set_parms(const BCURVE_GENERAL_data_s* data) {
    CheckRecord(data);
    const int n = data->num_points;

    // 1. Automatic constraint objects the new definition no longer names go.
    BCURVE_tag_set keep;
    // Tags named in any of the five arrays are kept, because a record obtained from
    // BCURVE_ask_general can pass existing constraint objects back and their tags are stored again
    // below.
    for (const tag_t* array : {data->poss, data->dirs, data->mags, data->cvtrs, data->dcvtrs})
        for (int i = 0; array && i < n; ++i)
            if (array[i] != NULL_TAG) keep.insert(array[i]);
    DeleteAutomaticConstraints(keep);

    // 2. Method, degree, periodicity, version and fit mode.
    SetVersion(static_cast<char>(data->version));
    SetMethod(static_cast<short>(data->meth));
    SetDegree(static_cast<short>(data->degree));
    SetPeriodic(static_cast<short>(data->periodic));
    // Only 1 and 2 are stored as given; another value, such as 3, becomes 0. BCURVE_ask_general
    // returns the stored 0, 1 or 2 unchanged.
    SetModeFlags(static_cast<char>(data->mflags == 2 ? 2 : data->mflags == 1 ? 1 : 0));

    // 3. The flag words.
    std::vector<int> types(n);
    std::vector<tag_t> mags(n);
    for (int i = 0; i < n; ++i) {
        types[i] = Entry(data->ctypes, i);
        mags[i] = Entry(data->mags, i);
    }
    set_ctypes_and_adirs(n, types.data(), data->g1_dir_types, mags.data(), data->attach_flags);

    // 4. The per-point tags packed by level (the rule is the flag words').
    splines::PackedConstraints packed;
    // GetNthCType returns the words stored in step 3, not the record's own types, so this loop
    // cannot move ahead of set_ctypes_and_adirs.
    for (int i = 0; i < n; ++i)
        splines::PackPoint(GetNthCType(i), Entry(data->dirs, i), mags[i], Entry(data->cvtrs, i), Entry(data->dcvtrs, i),
                           packed);

    // 5. Points, knots and parameters.
    SetTags(this, &BCURVE_general_parms::SetNumberOfPoss, &BCURVE_general_parms::SetNthPoss,
            std::vector<tag_t>(data->poss, data->poss + n));
    SetReals(this, knotsAttId, data->num_knots, data->knots);
    SetReals(this, parsAttId, data->periodic ? n + 1 : n, data->pars);

    // 6. The packed lists; curvature derivatives raise an older by-pole definition to 50.
    SetTags(this, &BCURVE_general_parms::SetNumberOfDirs, &BCURVE_general_parms::SetNthDir, packed.dirs);
    SetTags(this, &BCURVE_general_parms::SetNumberOfMags, &BCURVE_general_parms::SetNthMag, packed.mags);
    SetTags(this, &BCURVE_general_parms::SetNumberOfCvtrs, &BCURVE_general_parms::SetNthCvtr, packed.cvtrs);
    SetTags(this, &BCURVE_general_parms::SetNumberOfDCvtrs, &BCURVE_general_parms::SetNthDCvtr, packed.dcvtrs);
    // The test looks at the packed list, so a derivative that was not packed does not count. With
    // method 1, version 40 becomes 50, while 55 stays; other methods keep their version.
    if (!packed.dcvtrs.empty() && GetMethod() == 1 && GetVersion() < 50) SetVersion(50);

    // 7. Symmetry and tolerances.
    const short sflags[2] = {static_cast<short>(data->sflags[0]), static_cast<short>(data->sflags[1])};
    SetSymmetricFlags(sflags);
    SetDistanceTolerance(data->distance_tolerance);
    SetAngleTolerance(data->angle_tolerance);

    // 8. The extension.
    ModlCurve::StudioSplineExtender* extender = GetExtender();
    // An existing extender is reused, so each of its fields is overwritten below, with null tags
    // where the record names nothing.
    if (!extender) {
        extender = ModlCurve::StudioSplineExtenderFactory::Create();
        SetExtender(extender);
    }
    extender->SetIsSymmetric(data->is_symmetric_extension);
    // The record carries expression pointers but the extender keeps tags; BCURVE_ask_general
    // converts them back.
    extender->SetStartValue(data->start_value ? OM_ask_object_tag(data->start_value) : NULL_TAG);
    extender->SetStartPoint(data->start_point);
    extender->SetEndValue(data->end_value ? OM_ask_object_tag(data->end_value) : NULL_TAG);
    extender->SetEndPoint(data->end_point);

    // 9. Proportional update (the new positions are not to be deformed) and the plane.
    SetCanUpdateProportionally(data->can_update_proportionally);
    // Needs the points from step 5 and the flag set just above, so the cache starts from the new
    // positions.
    UpdateReferenceCache();
    // While locked, CanDeform returns false and DeformPoints leaves the points where the record
    // put them.
    SetIsProportionalUpdateLocked(true);
    SetConstraintPlane(data->constraint_plane);
}

}  // namespace Orvo

// Overwrites the record without freeing anything, so arrays it already owns must be released
// first. Afterwards BCURVE_free_general can run on it even if it was never filled.
void BCURVE_init_general(BCURVE_GENERAL_data_s* data) {
    *data = BCURVE_GENERAL_data_s{};
    data->degree = 3;
    data->version = 50;
}

// Frees the arrays only, not the objects whose tags they hold; they must come from the SM
// allocator. Counts stay as they were, so a freed record with points is refused by set_parms until
// it is initialised or filled again.
void BCURVE_free_general(BCURVE_GENERAL_data_s* data) {
    if (!data) return;
    // Takes the pointer by reference so that the null reaches the record, which makes a second
    // call harmless.
    auto release = [](auto*& array) {
        if (array) SM_free(array);
        array = nullptr;
    };
    release(data->ctypes);
    release(data->g1_dir_types);
    release(data->attach_flags);
    release(data->poss);
    release(data->knots);
    release(data->pars);
    release(data->dirs);
    release(data->mags);
    release(data->cvtrs);
    release(data->dcvtrs);
}
