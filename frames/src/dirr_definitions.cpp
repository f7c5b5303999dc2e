// The update of every direction definition: evaluate, compare with the stored
// point and vector, write only a real change.
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "docu/so.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "numera/tol.h"
#include "numera/vector.h"

using namespace Orvo;

namespace {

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

}  // namespace Orvo
