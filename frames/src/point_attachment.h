// What the point-driven definitions of this family (curvature offsets and
// directions taken at a point) share: constraint utilities made for one question
// and deleted on every path, and the curve or face the point leads them to.
#pragma once

#include "bedrock/error_pass_on.h"
#include "bedrock/om.h"
#include "core/ModlUtils_GeometricConstraintUtils.h"
#include "docu/so.h"
#include "points/point_on_curve.h"
#include "scalars/scalar.h"

namespace Orvo::Frames {

// Runs `body` with constraint utilities made for it and deleted on every path; an
// exception is passed on as the host's, noted as caught at the caller's place.
template <class Body>
auto WithConstraintUtils(const char* file, int line, Body&& body) {
    ModlUtils::GeometricConstraintUtils* util = ModlUtils::GeometricConstraintUtilsFactory::Create();
    try {
        auto answer = body(*util);
        OM_delete_object(util);
        return answer;
    } catch (...) {
        OM_delete_object(util);
        ERROR_pass_on_caught(file, line);
    }
}

// The curve the point is attached to when that is a curve (not a face), else
// `curve` as it is.
inline tag_t AttachedCurve(const ModlUtils::GeometricConstraintUtils& util, tag_t point, tag_t curve) {
    tag_t parent = NULL_TAG;
    bool isFace = false;
    if (util.HasAttachmentParent(point, parent, isFace) && !isFace && parent != NULL_TAG) return parent;
    return curve;
}

// The face the point is attached to when that is a face, else `face` as it is.
inline tag_t AttachedFace(const ModlUtils::GeometricConstraintUtils& util, tag_t point, tag_t face) {
    tag_t parent = NULL_TAG;
    bool isFace = false;
    if (util.HasAttachmentParent(point, parent, isFace) && isFace && parent != NULL_TAG) return parent;
    return face;
}

// The point's normalised parameter on the curve it leads to. A curve given at
// creation (`userCurve`) is kept; without one a point defined on a curve gives
// its own curve (it may have moved to another since), written back into `curve`.
inline double ParameterOnFollowedCurve(const ModlUtils::GeometricConstraintUtils& util, tag_t point, tag_t& curve,
                                       bool userCurve) {
    if (!userCurve && POINT_is_on_curve(point)) curve = NULL_TAG;
    double fraction = 0.0;
    util.EvaluateParameterOnCurve(point, curve, &fraction, nullptr);
    return fraction;
}

// A parameter the point gives is written into its scalar, which the definition
// made plain; a scalar someone made smart since is not overwritten (its own
// definition owns its value).
inline void StoreParameter(tag_t scalar, double value) {
    if (scalar != NULL_TAG && TAG_ask_pointer_of_tag(scalar) && !SO_is_so(scalar)) SCALAR_set_double(scalar, value);
}

}  // namespace Orvo::Frames
