// Tolerance-feature axes and frames: their evaluations over the tolerancing
// application and their creators.
#include "legacy/tolerance_features.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/om.h"
#include "core/undoable.h"
#include "frames/axis.h"
#include "legacy/legacy.h"
#include "legacy/older_build_classes.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "tolfeat/tolfeat.h"
#include "xforms/xform.h"

using Orvo::Math::Point3;
using Orvo::Math::Vector3;
namespace OM = Orvo::OM;

namespace {

// Integer that Failed() casts to the evaluation status. Every refusal in these evaluations returns
// this one value, so the status alone does not say which check failed; where a refusal has a
// specific cause to report, RDEBUG_REFUSAL carries it.
constexpr int kFail = 1;

SO_evaluate_status_t Failed() { return static_cast<SO_evaluate_status_t>(kFail); }

// Reads a tag attribute from the parms at each evaluation, so an evaluation works on the inputs
// stored at that moment.
tag_t Tag(const OM::Object* parms, const OM::AttributeId& att) { return OM_ask_tag(parms, att); }

// Stores an axis the application answered, when its direction is no zero vector.
SO_evaluate_status_t TakeAxis(const Orvo::SO_parms* parms, bool answered, const Point3& origin,
                              const Vector3& direction, Point3* new_point, Vector3* new_direction) {
    // Both outputs are written only after the two checks have passed, so a refused evaluation
    // leaves the caller's point and direction untouched.
    if (!answered) return Failed();
    // The axis base holds unit directions: the answer is unitised.
    Vector3 unit;
    double length = 0.0;
    // Any result but 1 counts as a direction too short to unitise under the length tolerance. A
    // direction (0, 0, 5) passes with length 5 and is stored as (0, 0, 1).
    if (VEC3_unitize(direction, EQ_ask_length_tolerance(), &length, &unit) != 1) {
        RDEBUG_REFUSAL("tolerance-feature axis", "the datum reference frame gives a zero direction");
        return Failed();
    }
    *new_point = origin;
    *new_direction = unit;
    // Reached only after an accepted answer: a refusal returns earlier and leaves the owner's
    // multiple-update setting as it was. AllowMultiple asks the application about the same owner
    // tag.
    TOL_FEAT_disallow_multiple_update(parms->AskOwnerTag());
    return SO_evaluate_ok;
}

// Each length may differ from 1, and the dot product from 0, by at most the tolerance. For x = (2,
// 0, 0) the first test compares |2 - 1| = 1 with it. A NaN component makes a comparison false, so
// such axes are refused too.
bool Orthonormal(const Vector3& x, const Vector3& y) {
    const double tol = TOLFEAT_FRAME_ORTHONORMAL_TOLERANCE;
    return std::fabs(Orvo::Math::Norm(x) - 1.0) <= tol && std::fabs(Orvo::Math::Norm(y) - 1.0) <= tol &&
           std::fabs(Orvo::Math::Dot(x, y)) <= tol;
}

// Frame counterpart of TakeAxis, with one difference: the axes are not unitised here. They are
// either stored exactly as answered or refused by Orthonormal, so an answer with a scaled axis
// fails instead of being corrected. The scale is not handled here; the calling evaluation has
// already set it.
SO_evaluate_status_t TakeFrame(const Orvo::SO_parms* parms, bool answered, const Point3& origin, const Vector3& x,
                               const Vector3& y, Point3* new_origin, Vector3* new_x, Vector3* new_y) {
    if (!answered) return Failed();
    if (!Orthonormal(x, y)) {
        RDEBUG_REFUSAL("tolerance-feature frame", "the datum reference frame gives axes that are not orthonormal");
        return Failed();
    }
    *new_origin = origin;
    *new_x = x;
    *new_y = y;
    // As for axes, this comes last so that only a stored frame changes the owner's setting.
    TOL_FEAT_disallow_multiple_update(parms->AskOwnerTag());
    return SO_evaluate_ok;
}

// Shared by the axis and frame classes. The permission is held by the tolerancing application
// under the tag of the owning entity, so nothing is cached in the parms.
bool AllowMultiple(const Orvo::SO_parms* parms) {
    const tag_t owner = parms->AskOwnerTag();
    return TOL_FEAT_ask_allow_multiple_update(owner);
}

// The test runs only at a checking level above 0. The creators call it before Create, thus before
// an undo mark is set or an entity exists.
void RequireDatum(tag_t datum) {
    if (MACH__checking_level > 0 && datum == NULL_TAG) ERROR_assertion_failed(__FILE__, __LINE__, "datum != NULL_TAG");
}

// Common path of all creators here. The hub makes an entity of the class id it is handed, the
// setter fills in the attributes, and the first update then evaluates them. The hub is a lambda
// because the part has to be bound to AXIS__create or XFORM__create, while the class id comes from
// Parms.
template <class Parms, class Hub, class Set>
tag_t Create(Hub hub, SO_update_option_t option, Set set) {
    // A class id of 0 is taken to mean the class was never registered. The check stands ahead of
    // RunUndoable, so there is nothing to roll back when it raises.
    if (Parms::ThisClassId == 0)
        ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_CLASS_NOT_REGISTERED, "A tolerance-feature class did not register");
    // Made and first updated under one undo mark: a first update that raises
    // leaves nothing.
    return Orvo::Core::RunUndoable([&] {
        // The static_cast on the parms is unchecked: it relies on the hub having made an entity
        // whose parms are of the class with this id. A hub and a Parms type that do not belong
        // together would break it.
        const tag_t entity = hub(Parms::ThisClassId);
        set(static_cast<Parms*>(SO_ask_parms(entity)));
        // Has to follow the setter, because the evaluation run by the update reads the datum and
        // the other inputs from the attributes.
        SO_update_called_from_create(entity, option);
        return entity;
    });
}

}  // namespace

namespace Orvo {

// ---- Axes ----

#define TOLFEAT_AXIS_EVALUATION(Class, call)                                                                     \
    SO_evaluate_status_t Class::evaluate_axis_parms(SO_update_mode_t, const Math::Point3*, const Math::Vector3*, \
                                                    Math::Point3* new_point, Math::Vector3* new_direction) {     \
        Point3 origin;                                                                                           \
        Vector3 direction;                                                                                       \
        const bool answered = call;                                                                              \
        return TakeAxis(this, answered, origin, direction, new_point, new_direction);                            \
    }

// The classes below differ only in the application call and the tags it takes. The names origin
// and direction in each call are locals declared inside the macro body, so renaming them there
// breaks every use. The previous point and direction passed to the evaluation are ignored: the
// result depends on the stored inputs alone.
TOLFEAT_AXIS_EVALUATION(AXIS_drf_datum_parms,
                        TOL_FEAT_axis_drf_datum(Tag(this, datumAttId), origin.data(), direction.data()))
TOLFEAT_AXIS_EVALUATION(AXIS_drf_axis_parms, TOL_FEAT_axis_drf_axis(Tag(this, datumAttId), Tag(this, axisAttId),
                                                                    origin.data(), direction.data()))
TOLFEAT_AXIS_EVALUATION(AXIS_drf_two_axis_parms,
                        TOL_FEAT_axis_drf_axis_axis(Tag(this, datumAttId), Tag(this, axisAttId), Tag(this, axis2AttId),
                                                    origin.data(), direction.data()))
TOLFEAT_AXIS_EVALUATION(AXIS_drf_xform_parms, TOL_FEAT_axis_drf_xform(Tag(this, datumAttId), Tag(this, xformAttId),
                                                                      origin.data(), direction.data()))
TOLFEAT_AXIS_EVALUATION(AXIS_drf_two_xforms_parms,
                        TOL_FEAT_axis_drf_xform_xform(Tag(this, datumAttId), Tag(this, xformAttId),
                                                      Tag(this, xform2AttId), origin.data(), direction.data()))
TOLFEAT_AXIS_EVALUATION(AXIS_drf_xform_axis_parms,
                        TOL_FEAT_axis_drf_xform_axis(Tag(this, datumAttId), Tag(this, xformAttId), Tag(this, axisAttId),
                                                     origin.data(), direction.data()))
#undef TOLFEAT_AXIS_EVALUATION

bool AXIS_drf_datum_parms::allow_multiple_updates() { return AllowMultiple(this); }

// ---- Frames from datum reference frames ----

#define TOLFEAT_FRAME_EVALUATION(Class, call)                                                                          \
    SO_evaluate_status_t Class::evaluate_xform_parms(SO_update_mode_t, const Math::Point3*, const Math::Vector3*,      \
                                                     const Math::Vector3*, double old_scale, Math::Point3* new_origin, \
                                                     Math::Vector3* new_x, Math::Vector3* new_y, double* new_scale) {  \
        *new_scale = old_scale;                                                                                        \
        Point3 origin;                                                                                                 \
        Vector3 x, y;                                                                                                  \
        const int infer = ask_infer_type();                                                                            \
        const bool answered = call;                                                                                    \
        return TakeFrame(this, answered, origin, x, y, new_origin, new_x, new_y);                                      \
    }

// Here origin, x, y and infer are the macro's locals, with infer read from the parms before the
// call. The old scale is copied to the output first, so it is set even when the evaluation is
// refused. In each call infer comes second, straight after the datum.
TOLFEAT_FRAME_EVALUATION(XFORM_drf_datum_parms,
                         TOL_FEAT_xform_drf_datum(Tag(this, datumAttId), infer, origin.data(), x.data(), y.data()))
TOLFEAT_FRAME_EVALUATION(XFORM_drf_axis_parms,
                         TOL_FEAT_xform_drf_axis(Tag(this, datumAttId), infer, Tag(this, axisAttId), origin.data(),
                                                 x.data(), y.data()))
TOLFEAT_FRAME_EVALUATION(XFORM_drf_two_axis_parms,
                         TOL_FEAT_xform_drf_axis_axis(Tag(this, datumAttId), infer, Tag(this, axisAttId),
                                                      Tag(this, axis2AttId), origin.data(), x.data(), y.data()))
TOLFEAT_FRAME_EVALUATION(XFORM_drf_xform_parms,
                         TOL_FEAT_xform_drf_xform(Tag(this, datumAttId), infer, Tag(this, xformAttId), origin.data(),
                                                  x.data(), y.data()))
TOLFEAT_FRAME_EVALUATION(XFORM_drf_two_xforms_parms,
                         TOL_FEAT_xform_drf_xform_xform(Tag(this, datumAttId), infer, Tag(this, xformAttId),
                                                        Tag(this, xform2AttId), origin.data(), x.data(), y.data()))
TOLFEAT_FRAME_EVALUATION(XFORM_drf_xform_axis_parms,
                         TOL_FEAT_xform_drf_xform_axis(Tag(this, datumAttId), infer, Tag(this, xformAttId),
                                                       Tag(this, axisAttId), origin.data(), x.data(), y.data()))
#undef TOLFEAT_FRAME_EVALUATION

bool XFORM_drf_datum_parms::allow_multiple_updates() { return AllowMultiple(this); }

// The value is held as a short, and CreateFrame narrows the int it receives, so an infer type has
// to fit a short to come back unchanged.
int XFORM_drf_datum_parms::ask_infer_type() const { return OM_ask_short(this, infer_typeAttId); }

// ---- The frame on a tolerance feature's plane ----

SO_evaluate_status_t XFORM_tol_feature_parms::evaluate_xform_parms(SO_update_mode_t, const Math::Point3*,
                                                                   const Math::Vector3*, const Math::Vector3*,
                                                                   double old_scale, Math::Point3* new_origin,
                                                                   Math::Vector3* new_x, Math::Vector3* new_y,
                                                                   double* new_scale) {
    *new_scale = old_scale;
    // Both tags are resolved on every evaluation. The feature pointer is tested for null before it
    // is dereferenced below; the face set pointer is handed on as it is.
    const OM::Object* feature = TAG_ask_pointer_of_tag(Tag(this, tolerance_featureAttId));
    const OM::Object* faces = TAG_ask_pointer_of_tag(Tag(this, face_setAttId));
    // The class test has to come before the cast, since cannot_give_frame exists only on
    // TOL_FEAT_feature. An object of another class, or a null feature, skips this refusal and goes
    // on to the plane query.
    if (feature && OM::IsSubClass(feature->GetClassId(), TOL_FEAT_featureClassId) &&
        static_cast<const TOL_FEAT_feature*>(feature)->cannot_give_frame())
        return Failed();
    Point3 point;
    Vector3 normal;
    // Gives a point on the plane, which becomes the frame's origin, and the normal from which both
    // axes are built.
    if (!TOL_FEAT_ask_plane_through_feature(feature, faces, point.data(), normal.data())) return Failed();
    Vector3 x, unitX, unitY;
    double length = 0.0;
    // The order matters, as each step uses the one before: a vector perpendicular to the normal,
    // its unit form, then normal × x unitised. With normal (0, 0, 2) and x (1, 0, 0) the cross
    // product is (0, 2, 0), so y becomes (0, 1, 0), and x × y points along the normal. The axes
    // are perpendicular by construction, which is why Orthonormal is not called.
    if (VEC3_ask_perpendicular(normal, &x) != 1 ||
        VEC3_unitize(x, TOLFEAT_PLANE_AXIS_TOLERANCE, &length, &unitX) != 1 ||
        VEC3_unitize(Math::Cross(normal, x), TOLFEAT_PLANE_AXIS_TOLERANCE, &length, &unitY) != 1) {
        RDEBUG_REFUSAL("tolerance-feature frame", "the feature's plane has a zero normal");
        return Failed();
    }
    *new_origin = point;
    *new_x = unitX;
    *new_y = unitY;
    // Unlike TakeFrame, this path does not touch the owner's multiple-update setting.
    return SO_evaluate_ok;
}

}  // namespace Orvo

// ---- Creators ----

namespace {

// The pairs hold the addresses of the attribute ids, which are read only inside the setter, after
// Create has checked the class registration. The list lives until the creator's call expression
// ends, long enough for the setter that refers to it.
template <class Parms>
tag_t CreateAxis(tag_t part, SO_update_option_t option, tag_t datum,
                 std::initializer_list<std::pair<const OM::AttributeId*, tag_t>> others) {
    RequireDatum(datum);
    return Create<Parms>([&](int id) { return AXIS__create(part, id); }, option,
                         [&](Parms* d) {
                             OM_set_tag(d, Parms::datumAttId, datum);
                             for (const auto& [att, tag] : others) OM_set_tag(d, *att, tag);
                         });
}

// Same scheme as CreateAxis, but through the XFORM hub and with the infer type as an extra
// attribute. Parms must therefore have both datumAttId and infer_typeAttId.
template <class Parms>
tag_t CreateFrame(tag_t part, SO_update_option_t option, tag_t datum, int infer,
                  std::initializer_list<std::pair<const OM::AttributeId*, tag_t>> others) {
    RequireDatum(datum);
    return Create<Parms>([&](int id) { return XFORM__create(part, id); }, option,
                         [&](Parms* d) {
                             for (const auto& [att, tag] : others) OM_set_tag(d, *att, tag);
                             OM_set_tag(d, Parms::datumAttId, datum);
                             OM_set_short(d, Parms::infer_typeAttId, static_cast<short>(infer));
                         });
}

}  // namespace

// The datum is the only input, so the list is empty and the setter's loop does nothing.
tag_t AXIS_create_drf_datum(tag_t part, SO_update_option_t option, tag_t datum) {
    return CreateAxis<Orvo::AXIS_drf_datum_parms>(part, option, datum, {});
}
tag_t AXIS_create_drf_axis(tag_t part, SO_update_option_t option, tag_t datum, tag_t axis) {
    using P = Orvo::AXIS_drf_axis_parms;
    return CreateAxis<P>(part, option, datum, {{&P::axisAttId, axis}});
}
// Each tag is paired with its own attribute, and the evaluation passes axis before axis2, so
// swapping the arguments swaps what the application receives.
tag_t AXIS_create_drf_two_axis(tag_t part, SO_update_option_t option, tag_t datum, tag_t axis, tag_t axis2) {
    using P = Orvo::AXIS_drf_two_axis_parms;
    return CreateAxis<P>(part, option, datum, {{&P::axisAttId, axis}, {&P::axis2AttId, axis2}});
}
tag_t AXIS_create_drf_xform(tag_t part, SO_update_option_t option, tag_t datum, tag_t xform) {
    using P = Orvo::AXIS_drf_xform_parms;
    return CreateAxis<P>(part, option, datum, {{&P::xformAttId, xform}});
}
tag_t AXIS_create_drf_two_xforms(tag_t part, SO_update_option_t option, tag_t datum, tag_t xform, tag_t xform2) {
    using P = Orvo::AXIS_drf_two_xforms_parms;
    return CreateAxis<P>(part, option, datum, {{&P::xformAttId, xform}, {&P::xform2AttId, xform2}});
}
// Takes the transform before the axis, the same order in which the evaluation hands them to the
// application.
tag_t AXIS_create_drf_xform_axis(tag_t part, SO_update_option_t option, tag_t datum, tag_t xform, tag_t axis) {
    using P = Orvo::AXIS_drf_xform_axis_parms;
    return CreateAxis<P>(part, option, datum, {{&P::xformAttId, xform}, {&P::axisAttId, axis}});
}
// The infer type is stored with the entity, and ask_infer_type reads it back at each evaluation.
tag_t XFORM_create_drf_datum(tag_t part, SO_update_option_t option, tag_t datum, int infer) {
    return CreateFrame<Orvo::XFORM_drf_datum_parms>(part, option, datum, infer, {});
}
tag_t XFORM_create_drf_axis(tag_t part, SO_update_option_t option, tag_t datum, int infer, tag_t axis) {
    using P = Orvo::XFORM_drf_axis_parms;
    return CreateFrame<P>(part, option, datum, infer, {{&P::axisAttId, axis}});
}
tag_t XFORM_create_drf_two_axis(tag_t part, SO_update_option_t option, tag_t datum, int infer, tag_t axis,
                                tag_t axis2) {
    using P = Orvo::XFORM_drf_two_axis_parms;
    return CreateFrame<P>(part, option, datum, infer, {{&P::axisAttId, axis}, {&P::axis2AttId, axis2}});
}
tag_t XFORM_create_drf_xform(tag_t part, SO_update_option_t option, tag_t datum, int infer, tag_t xform) {
    using P = Orvo::XFORM_drf_xform_parms;
    return CreateFrame<P>(part, option, datum, infer, {{&P::xformAttId, xform}});
}
tag_t XFORM_create_drf_two_xforms(tag_t part, SO_update_option_t option, tag_t datum, int infer, tag_t xform,
                                  tag_t xform2) {
    using P = Orvo::XFORM_drf_two_xforms_parms;
    return CreateFrame<P>(part, option, datum, infer, {{&P::xformAttId, xform}, {&P::xform2AttId, xform2}});
}
tag_t XFORM_create_drf_xform_axis(tag_t part, SO_update_option_t option, tag_t datum, int infer, tag_t xform,
                                  tag_t axis) {
    using P = Orvo::XFORM_drf_xform_axis_parms;
    return CreateFrame<P>(part, option, datum, infer, {{&P::xformAttId, xform}, {&P::axisAttId, axis}});
}
// Calls Create directly because this class has neither a datum nor an infer type to store. No
// input is checked for null here; the evaluation decides whether the feature and face set give a
// plane.
tag_t XFORM_create_from_tolerance_feature(tag_t part, SO_update_option_t option, tag_t feature, tag_t face_set) {
    using P = Orvo::XFORM_tol_feature_parms;
    return Create<P>([&](int id) { return XFORM__create(part, id); }, option,
                     [&](P* d) {
                         OM_set_tag(d, P::tolerance_featureAttId, feature);
                         OM_set_tag(d, P::face_setAttId, face_set);
                     });
}
