// Helpers shared by the sources of the transform family: the effective axes of a
// stored frame, the frame a 4x4 transform stands for, the class-checked look-up
// of a frame, of its definition and of an assembly-context frame's context.
#pragma once

#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_cast.h"
#include "core/input_checks.h"
#include "docu/so.h"
#include "numera/types.h"

namespace Orvo {
class XFORM;
class XFORM_assy_context;
}  // namespace Orvo

namespace Orvo::Xforms {

// The unit component of `y` perpendicular to `x` ((x × y) × x made unit at
// Numera::kZeroVectorTolerance; zero when it cannot be).
Math::Vector3 EffectiveY(const Math::Vector3& x, const Math::Vector3& y);
// unit(x × y), negated for a left-handed frame; zero when it cannot be made unit.
Math::Vector3 EffectiveZ(const Math::Vector3& x, const Math::Vector3& effectiveY, bool leftHanded);
// The checks of the frame creators, in this order: a finite origin
// (XFORM_ERR_INVALID_INPUT), X and Y made unit (1520008 for a zero or non-finite
// one) and not parallel (1520015), a finite scale whose magnitude exceeds
// Numera::kMatrixTolerance (1520014). Gives the unit directions.
void CheckFrame(const Math::Point3& origin, const Math::Vector3& x, const Math::Vector3& y, double scale,
                Math::Vector3* ux, Math::Vector3* uy);
// The tags of the top objects of the class (or a subclass) that refer to the
// object, in the order the references were made; none for a null object.
std::vector<tag_t> ReferencingTops(OM::Object* object, int classId);
// The owning sections of the sorted collectors that refer to the frame (those
// whose section has gone left out).
std::vector<tag_t> OwningSectionsOfCollectors(tag_t xform);
// Whether the tag names an object that is loaded (false for the null tag).
inline bool Loaded(tag_t tag) { return tag != NULL_TAG && TAG_ask_tag_loaded(tag); }
// The frame a 4x4 transform stands for: origin from column 3, X and Y from rows
// 0 and 1, the scale from the last element.
inline void ReadFrame(const MTX4_s& t, Math::Point3* origin, Math::Vector3* x, Math::Vector3* y, double* scale) {
    *origin = {t.m[3], t.m[7], t.m[11]};
    *x = {t.m[0], t.m[1], t.m[2]};
    *y = {t.m[4], t.m[5], t.m[6]};
    *scale = t.m[15];
}
// The context of the tag when it is set, loaded and an assembly context; null
// otherwise.
XFORM_assy_context* LoadedContext(tag_t context);
// The same for the context of an assembly-context frame.
XFORM_assy_context* LoadedContextOf(tag_t xform);
// The frame of the tag; 660008 "%s %u is not of class XFORM_c" for anything else.
XFORM* XformOrRaise(tag_t tag);

// The definition of a smart frame when it is of the class (or a subclass); null
// for no frame, an unloaded or plain one, or a definition of another class.
template <class T>
T* DefinitionOf(tag_t xform) {
    if (!Core::RefIsSet(xform) || !TAG_ask_tag_loaded(xform) || !SO_is_so(xform)) return nullptr;
    return OM::ObjectIfOfClass<T>(SO_ask_parms(xform));
}

}  // namespace Orvo::Xforms
