// Entity checkers of matrices and B-curves, installed at start-up for the host's
// entity check. They never raise: they report through the check's messages and
// their status (4 suspicious, 5 bad).
#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "core/matrix.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "instances/occ.h"
#include "numera/mtx.h"

namespace {

constexpr OM_check_status_t kSuspicious = 4;
constexpr OM_check_status_t kBad = 5;
// Matrices of parts stored before this release are not examined.
constexpr int kFirstCheckedRelease = 15;
// BC_validate_bcurve_entity's answer for a B-curve whose data cannot be evaluated.
constexpr int kInvalidBCurve = 2;

}  // namespace

OM_check_status_t check_matrix(tag_t matrix, OM_check_control_s*, void* clientData) {
    OM_check_status_t status = 0;
    if (clientData != nullptr) {
        OM_check_message("Bad parameter passed to check_matrix");
        status = kBad;
    }
    if (PART_ask_release_number(PART_ask_part_of_object(matrix)) < kFirstCheckedRelease) return status;
    // Only a matrix whose data stand at the version of its part's root object has
    // data to examine. The part was found through that root, so the group has one.
    const Orvo::OM::Object* object = TAG_ask_pointer_of_tag(matrix);
    const tag_t root = OM_ask_root_object(OM_ask_root_object_group(object));
    if (OM_ask_major_version(object) != OM_ask_root_object_version(root)) return status;
    if (RM_ask_alive_state(matrix)) OM_escalate_status(&status, kSuspicious, "Matrix entity %u is alive", matrix);
    int held = 0, towards = 0, records = 0;
    rm517(matrix, &held, &towards, &records);
    if (held > 0 || towards > 0) OM_escalate_status(&status, kSuspicious, "Matrix entity %u has RM links", matrix);
    // The stored rows themselves, with Z = X x Y (the matrix readers make any two
    // rows into a frame, which would hide what is stored).
    double rows[6];
    MATRIX_ask_raw_data(matrix, rows);
    MTX3_s stored;
    MTX3_init_no_check(rows, rows + 3, &stored);
    if (!MTX3_is_ortho_normal(&stored))
        OM_escalate_status(&status, kBad, "Matrix entity %u is not ortho-normal", matrix);
    return status;
}

OM_check_status_t check_bcurve(tag_t bcurve, OM_check_control_s*, void*) {
    if (OCC_is_occurrence(bcurve)) return 0;
    if (BC_validate_bcurve_entity(bcurve, nullptr) == kInvalidBCurve) {
        OM_check_message("B-spline %u has invalid data", bcurve);
        return kBad;
    }
    return 0;
}
