// Helpers shared by the point sources.
#pragma once

#include <functional>
#include <utility>

#include "bedrock/om.h"
#include "core/input_checks.h"
#include "docu/so.h"
#include "numera/types.h"

namespace Orvo {
class POINT;
class POINT_extract_parms;
}  // namespace Orvo

namespace points {

// A tag attribute of a definition cleared for a scope and put back when the
// scope ends, also when it ends by an exception (a parent kept out of a copy or
// a help point kept out of an update). `clear` false leaves the attribute alone.
class TagClearedForScope {
public:
    TagClearedForScope(tag_t kept, std::function<void(tag_t)> set, bool clear = true)
        : m_kept(kept), m_set(std::move(set)), m_clear(clear) {
        if (m_clear) m_set(NULL_TAG);
    }
    ~TagClearedForScope() {
        if (m_clear) m_set(m_kept);
    }
    TagClearedForScope(const TagClearedForScope&) = delete;
    TagClearedForScope& operator=(const TagClearedForScope&) = delete;

private:
    tag_t m_kept;
    std::function<void(tag_t)> m_set;
    bool m_clear;
};

// Stores a point's coordinates (part units), marking the entity modified; the
// object form of POINT__set_coordinates for callers that hold the point.
void SetCoordinates(Orvo::POINT* point, const Orvo::Math::Point3& coordinates);

// Whether `scalar` is set, loaded and defined by an expression.
bool IsExpressionScalar(tag_t scalar);

// Whether the copy-and-paste service recorded the new curve as running against
// the old (a replaced or copied parent curve whose sense turned).
bool RunsAgainst(tag_t oldCurve, tag_t newCurve);

// A new extracted point whose definition is of class `classId` (the extracted
// point's or a subclass's): the source and frame are checked and stored as the
// extracted-point creators do, `store` (may be empty) writes the subclass's own
// attributes, then the point is handed to the update with the option. One undo
// step; the refusals of POINT_create_extract, creating nothing.
tag_t CreateExtractOfClass(tag_t part, SO_update_option_t option, int classId, tag_t source, tag_t xform,
                           const std::function<void(Orvo::POINT_extract_parms*)>& store);

// Raises 660008 unless `xform` is 0 or a frame.
void CheckFrame(tag_t xform);

// The second chance of a point whose update the base permission refuses: when
// its parent `edge` is a loaded solid edge that is not an occurrence, the objects
// that refer to `point` are told it cannot update (they may let go of the edge's
// old state), then `askAgain` is asked and its answer returned; for any other
// parent the answer stays false.
bool AskAgainAfterTellingReferrers(tag_t point, tag_t edge, const std::function<bool()>& askAgain);

// Whether the parent is an entity that went dumb while condemned and that no
// feature record made: a definition that reads it may turn its point dumb in an
// update.
bool IsDumbCondemnedWithoutRecord(tag_t parent);

// What the navigator shows for a curve parent: the section of a smart composite
// curve that has one, else the curve; null for a tag without object or a stub.
Orvo::OM::Object* NavigatorObjectOfCurve(tag_t curve);

// One defining entity without transform, as the extraction of a point asks:
// both arrays new (SM_alloc); returns 1.
int OneDefiningEntity(tag_t entity, tag_t** parents, tag_t** xforms);

}  // namespace points
