// The update of every direction definition (evaluate, compare with the stored
// point and vector, write only a real change) and the directions on curves: the
// tangent, principal normal or binormal of a curve at a fraction of its
// parameter range.
#include <cmath>
#include <memory>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "core/caegeom_utility.h"
#include "core/shared_curve_evaluation.h"
#include "docu/so.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "scalars/scalar.h"

using namespace Orvo;

namespace {

// Options of a direction on a curve.
constexpr int kTangent = 0;
constexpr int kNormal = 1;
constexpr int kBinormal = 2;

constexpr int kFutureVersionCode = 1520038;
constexpr int kNormalOnLineCode = 1520017;
constexpr int kBinormalOnLineCode = 1520018;

// A vector change whose squared length is at most this is no change.
constexpr double kVectorChange2 = 1e-20;

}  // namespace

namespace Orvo {

SO_update_status_t DIRR_parms::update_so(SO_update_mode_t mode) {
    SO* owner = AskOwner();
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, owner, DIRRClassId);
    const tag_t dirr = owner->ask_tag();
    const Math::Point3 oldPoint = DIRR__ask_point(dirr);
    const Math::Vector3 oldVector = DIRR__ask_direction(dirr);
    const double tol = EQ_ask_length_tolerance();
    Math::Point3 newPoint = oldPoint;
    Math::Vector3 newVector = oldVector;
    const SO_evaluate_status_t status = evaluate_dirr_parms(mode, &oldPoint, &oldVector, &newPoint, &newVector);
    // A failed evaluation need not have written a vector: only a successful one
    // must give a unit vector.
    if (status == SO_evaluate_failed) return SO_update_failed;
    if (status != SO_evaluate_ok)
        ERROR_internal(__FILE__, __LINE__, "Unexpected evaluate status %d encountered for direction %u",
                       static_cast<int>(status), dirr);
    if (MACH__checking_level > 0 && std::abs(Math::Norm(newVector.data()) - 1.0) > tol)
        ERROR_assertion_failed(__FILE__, __LINE__, "EQ_is_equal( VEC3_mag( &new_dir ), 1.0, eq_tol_length )");
    if (mode != SO_update_mode_initial) {
        const double dv[3] = {newVector.x - oldVector.x, newVector.y - oldVector.y, newVector.z - oldVector.z};
        if (Math::Distance2(newPoint.data(), oldPoint.data()) <= tol * tol && Math::Dot(dv, dv) <= kVectorChange2)
            return SO_update_unchanged;
    }
    DIRR__set_point(dirr, newPoint);
    DIRR__set_direction(dirr, newVector);
    return SO_update_changed;
}

SO_evaluate_status_t DIRR_on_curve_parms::evaluate_dirr_parms(SO_update_mode_t, const Math::Point3*,
                                                              const Math::Vector3*, Math::Point3* newPoint,
                                                              Math::Vector3* newVector) {
    if (GetSection() != NULL_TAG)
        ERROR_raise(__FILE__, __LINE__, kFutureVersionCode, "%s is from a future version", "DIRR_on_curve_parms");
    const tag_t dirr = AskOwner()->ask_tag();
    const tag_t curve = GetCurve();
    const double fraction = SCALAR_ask_double(GetT());
    // The directions on one curve share its evaluator within an update.
    const std::shared_ptr<Core::CurveEvaluation> evaluation = Core::SharedCurveEvaluation(curve);
    if (!evaluation)
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_ZERO_VECTOR, "Length of direction vector on curve %u is zero", curve);
    const double* range = evaluation->Limits();
    const double t = range[0] + (range[1] - range[0]) * fraction;
    double frame[3][3] = {};
    EVC_evaluate_unit_vectors(evaluation->Evaluator(), t, newPoint->data(), frame[0], frame[1], frame[2]);
    const int option = GetOption();
    // A line has no normal or binormal; an update after modelling leaves the
    // refusal to the vector-length test below.
    const bool line = EVC_ask_curve_type(evaluation->Evaluator()) == EVC_line;
    const bool afterModeling = SO_ask_update_option(dirr) == SO_update_after_modeling;
    switch (option) {
    case kTangent: break;
    case kNormal:
        if (line && !afterModeling)
            ERROR_raise(__FILE__, __LINE__, kNormalOnLineCode, "Cannot compute normal on linear curve %u", curve);
        break;
    case kBinormal:
        if (line && !afterModeling)
            ERROR_raise(__FILE__, __LINE__, kBinormalOnLineCode, "Cannot compute binormal on linear curve %u", curve);
        break;
    default:
        ERROR_raise(__FILE__, __LINE__, kFutureVersionCode, "Option %d is not a valid DIRR_on_curve option", option);
    }
    Math::Vector3 vector{frame[option][0], frame[option][1], frame[option][2]};
    if (Math::Norm(vector.data()) <= Numera::kZeroVectorTolerance)
        ERROR_raise(__FILE__, __LINE__, DIRR_ERR_ZERO_VECTOR, "Length of direction vector on curve %u is zero", curve);
    if (GetFlip()) vector = {-vector.x, -vector.y, -vector.z};
    *newVector = vector;
    return SO_evaluate_ok;
}

}  // namespace Orvo

tag_t DIRR_create_on_curve(tag_t part, SO_update_option_t option, tag_t curve, tag_t t, int dirOption, bool flip) {
    // A curve of the analysis application gets the application's direction (none
    // when it registered no creator), and nothing is made here.
    if (CAEGEOM_UTILITY_has_cae_input(&curve, 1))
        return CAEGEOM_UTILITY_dirr_create_on_curve(part, option, curve, t, dirOption, flip);
    const tag_t dirr = DIRR__create(part, DIRR_on_curve_parmsClassId);
    auto* parms = static_cast<DIRR_on_curve_parms*>(SO_ask_parms(dirr));
    parms->SetCurve(curve);
    parms->SetT(t);
    parms->SetOption(dirOption);
    parms->SetFlip(flip);
    SO_update_called_from_create(dirr, option);
    return dirr;
}
