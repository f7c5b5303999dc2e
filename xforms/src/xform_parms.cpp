// The definition base of transforms: the update rule (what counts as unchanged,
// what an evaluation may deliver) and the defaults of the family's operations.
#include <cmath>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/interpart_links.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "xform_internal.h"
#include "xforms/XFORM.h"
#include "xforms/assy_context_xform.h"
#include "xforms/xform.h"

using namespace Orvo;
using Orvo::Math::Point3;
using Orvo::Math::Vector3;

namespace {

// Squared direction changes up to (1e-10)² (computed in double arithmetic, one
// unit in the last place above the double nearest 1e-20) are no change.
constexpr double kDirectionChange2 = 1e-10 * 1e-10;

// Whether an interpart link feature holds the frame: the frame's own feature, or,
// when it has none, the first interpart link feature of the smart objects of its
// part that use it. A late update leaves such a frame to that feature.
bool HeldByLinkFeature(tag_t xform) {
    tag_t holder = xform;
    tag_t record = MODL_ask_feature_of_rm_entity(xform);
    if (record == NULL_TAG) {
        int count = 0;
        tag_t* users = nullptr;
        XFORM_ask_sos_using_xform(xform, PART_ask_part_of_object(xform), &count, &users);
        for (int i = 0; i < count && record == NULL_TAG; ++i) {
            const tag_t candidate = MODL_ask_feature_of_rm_entity(users[i]);
            if (candidate != NULL_TAG && Assy::Ripl::InfoUtils::IsIP(candidate)) {
                record = candidate;
                holder = users[i];
            }
        }
        SM_free(users);
    }
    return IP_link_feature_holds(record, holder);
}

}  // namespace

namespace Orvo {

// The update of a frame from its definition. An evaluation that reports success
// must deliver finite values and unit directions (within the length tolerance);
// one that does not is a failed update, at every checking level (above 0 it is
// also an assertion failure), so that a wrong frame is never written. Y is taken
// as the unit component of the delivered Y perpendicular to X before it is
// compared and written: the unchanged test compares effective frames, and a
// definition that delivers a Y that is not perpendicular does not make its frame
// change at every update.
SO_update_status_t XFORM_parms::update_so(SO_update_mode_t mode) {
    OM::Object* top = OM_ask_top_object(this);
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, top, XFORMClassId);
    const tag_t xform = OM_ask_object_tag(top);
    // The frame is read and written through its object, found once: the family's
    // tag-based accessors would look it up again for every value.
    auto* frame = static_cast<XFORM*>(top);
    Point3 oldOrigin;
    Vector3 oldX, storedY;
    frame->GetOrigin(oldOrigin.data());
    frame->GetXDir(oldX.data());
    frame->GetYDir(storedY.data());
    const Vector3 oldY = Xforms::EffectiveY(oldX, storedY);
    const double oldScale = frame->GetScale();
    const double tolerance = EQ_ask_length_tolerance();

    Point3 origin = oldOrigin;
    Vector3 x = oldX, y = oldY;
    double scale = oldScale;
    const SO_evaluate_status_t status = evaluate_xform_parms(mode, &oldOrigin, &oldX, &oldY, oldScale, &origin, &x, &y,
                                                             &scale);
    if (status == SO_evaluate_failed) return SO_update_failed;
    if (status != SO_evaluate_ok)
        ERROR_internal(__FILE__, __LINE__, "Unexpected evaluate status %d encountered for xform %u",
                       static_cast<int>(status), xform);

    if (!Math::IsFinite(origin) || !Math::IsFinite(x) || !Math::IsFinite(y) || !std::isfinite(scale))
        return SO_update_failed;
    const bool unitX = EQ_is_equal(VEC3_mag(x), 1.0, tolerance);
    const bool unitY = EQ_is_equal(VEC3_mag(y), 1.0, tolerance);
    if (MACH__checking_level > 0) {
        if (!unitX)
            ERROR_assertion_failed(__FILE__, __LINE__, "EQ_is_equal( VEC3_mag( &new_x_dir ), 1.0, eq_tol_length )");
        if (!unitY)
            ERROR_assertion_failed(__FILE__, __LINE__, "EQ_is_equal( VEC3_mag( &new_y_dir ), 1.0, eq_tol_length )");
    }
    if (mode == SO_update_mode_late && xform != NULL_TAG && HeldByLinkFeature(xform)) return SO_update_unchanged;
    if (!unitX || !unitY) return SO_update_failed;
    y = Xforms::EffectiveY(x, y);
    if (!(VEC3_mag(y) > 0))  // Y along X: no frame
        return SO_update_failed;

    // A value counts as a change only beyond its bound.
    if (mode != SO_update_mode_initial && Math::Distance2(origin.data(), oldOrigin.data()) <= tolerance * tolerance &&
        Math::Distance2(x.data(), oldX.data()) <= kDirectionChange2 &&
        Math::Distance2(y.data(), oldY.data()) <= kDirectionChange2 &&
        std::fabs(scale - oldScale) <= Numera::kMatrixTolerance)
        return SO_update_unchanged;

    // Marked modified once, then written: what XFORM__set_point and its siblings
    // do value by value.
    RM_set_modified(frame);
    frame->SetOrigin(origin.data());
    frame->SetXDir(x.data());
    frame->SetYDir(y.data());
    frame->SetScale(scale);
    return SO_update_changed;
}

void XFORM_parms::traverse_on_delete(OM::MethodicObject* referrer, const OM::AttributeId& attribute,
                                     OM::MethodicObject* referent, bool* traverse) {
    SO_parms::traverse_on_delete(referrer, attribute, referent, traverse);
    // The object manager deletes the referents of some reference attributes with
    // their referrer; the objects a frame is defined by (and an assembly context,
    // which other frames share) are never among them.
    *traverse = false;
}

bool XFORM_parms::IsUpdateHandledByApplication() const {
    OM::Object* top = OM_ask_top_object(this);
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, top, XFORMClassId);
    const tag_t xform = OM_ask_object_tag(top);
    const tag_t part = PART_ask_part_of_object(xform);
    if (PART_ask_cm_part_of_part(part) != CM::GetPartBeingReplayed() || RM_ask_out_of_date_state(xform)) return false;
    if (part == NULL_TAG || PART_partially_loaded(part)) return false;
    return Assy::Ripl::InfoUtils::IsIP(MODL_ask_feature_of_rm_entity(xform));
}

bool XFORM_parms::can_be_left_handed() { return false; }

int XFORM_parms::AskExps(EXP_expression***, char***, int*) { return 0; }

int XFORM_parms::AskUiParents(CMCP_parent_select_c** parents, int* count) {
    *count = 0;
    *parents = nullptr;
    return 0;
}

MTX4_s XFORM_parms::ask_delta_transform() {
    ERROR_internal(__FILE__, __LINE__, "Delta transform not implemented for %s yet", OM_ask_class_name(GetClassId()));
}

bool XFORM_parms::has_update_delta() { return false; }

bool XFORM_parms::references_alternate_instance(bool* active, tag_t* instance) {
    *active = false;
    *instance = NULL_TAG;
    return false;
}

SO_evaluate_status_t XFORM_generic_parms::evaluate_xform_parms(SO_update_mode_t, const Point3*, const Vector3*,
                                                               const Vector3*, double, Point3*, Vector3*, Vector3*,
                                                               double*) {
    return SO_evaluate_failed;
}

}  // namespace Orvo
