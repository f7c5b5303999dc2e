// What the frame definitions evaluated in this family share: reading their
// parents, the scale a scalar gives, unit and parallel tests of delivered axes,
// their navigator folders, and the creation of a frame with its definition.
#pragma once

#include <type_traits>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "core/input_checks.h"
#include "core/undoable.h"
#include "docu/docunav.h"
#include "docu/docunav_folder.h"
#include "docu/update.h"
#include "numera/tol.h"
#include "numera/types.h"
#include "numera/vec.h"
#include "scalars/scalar.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"

namespace Orvo::FrameDefinitions {

// Whether a parent tag names a live object.
inline bool Live(tag_t tag) { return tag != NULL_TAG && TAG_ask_pointer_of_tag(tag) != nullptr; }

// A parent a creator is given is refused (1520038) before the frame is made
// when it is missing or not of the kind the definition reads; an optional one
// may be null.
inline void RequireParent(tag_t tag, Core::InputKind kind) {
    Core::RequireInput(tag, kind, XFORM_ERR_INVALID_PARENT);
}
inline void RequireOptionalParent(tag_t tag, Core::InputKind kind) {
    Core::RequireOptionalInput(tag, kind, XFORM_ERR_INVALID_PARENT);
}

// The scale a scalar holds (1 without one); a scale below the matrix tolerance
// is refused.
inline double ScaleOf(tag_t scalar) {
    const double scale = scalar == NULL_TAG ? 1.0 : SCALAR_ask_double(scalar);
    if (!(scale >= Numera::kMatrixTolerance))
        ERROR_exception(__FILE__, __LINE__, XFORM_ERR_ZERO_SCALE, "Scale %f is less than or equal to zero", scale);
    return scale;
}

// The unit vector along v; zero for a vector too short to unitise.
inline Math::Vector3 Unit(const Math::Vector3& v) {
    Math::Vector3 unit;
    double length = 0.0;
    VEC3_unitize(v, Numera::kZeroVectorTolerance, &length, &unit);
    return unit;
}

inline bool Parallel(const Math::Vector3& a, const Math::Vector3& b) {
    return VEC3_is_parallel(a, b, Numera::kAngleTolerance);
}

// The origin and unit normal of a plane, a datum plane or a planar face (an
// occurrence of a face read through its prototype and carried into the
// assembly). Anything else raises 1520038 with the format, given the class
// name and the tag; a face that is not planar raises 1520005 and one whose
// normal is zero 1520008.
void PlaneData(tag_t plane, Math::Point3* q, Math::Vector3* n, const char* notPlaneFormat);

// A folder under the navigator for a parent, holding it; nothing for a null or
// deleted parent.
inline void FileParent(OM::Object* navigator, tag_t parent, const char* label, const char* key) {
    if (parent == NULL_TAG) return;
    OM::Object* object = TAG_ask_pointer_of_tag(parent);
    if (!object) return;
    if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, object, OM::MethodicObjectClassId);
    if (OM::Object* folder = DOCUNAV_create_folder(navigator, nullptr, label, key))
        DOCUNAV_add_objects_to_folder(folder, nullptr, 1, &object);
}

// Makes a frame with a definition of the class, lets `store` fill the
// definition (given the frame too when it takes it) and hands the frame to the
// update; a failure at any step takes everything back.
template <class Parms, class Store>
tag_t CreateFrame(tag_t part, SO_update_option_t option, Store&& store) {
    return Core::RunUndoable([&] {
        const tag_t xform = XFORM__create(part, Parms::ThisClassId);
        auto* parms = static_cast<Parms*>(SO_ask_parms(xform));
        if (MACH__checking_level > 0) OM_check_ptr_class(__FILE__, __LINE__, parms, Parms::ThisClassId);
        if constexpr (std::is_invocable_v<Store, Parms*, tag_t>)
            store(parms, xform);
        else
            store(parms);
        SO_update_called_from_create(xform, option);
        return xform;
    });
}

}  // namespace Orvo::FrameDefinitions
