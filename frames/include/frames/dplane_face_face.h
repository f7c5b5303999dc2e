// The datum plane normal to the line in which two planar faces (or datum planes)
// meet, through the point of that line nearest to a point picked on one of them.
// Its definition (Orvo::Geometry::DplaneNormalToFaceFaceIntersectionLineParms,
// frames/Geometry_DplaneParms.h) keeps the four corners of the square the plane is
// drawn in; DPLANE_ask_end_points answers them for planes of this kind.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"
#include "numera/types.h"

namespace Orvo::Geometry {

// Refusals of the creator; nothing is made.
inline constexpr int DPLANE_FACE_FACE_ASLEEP = 1;       // a face is asleep
inline constexpr int DPLANE_FACE_FACE_NO_NORMAL_1 = 2;  // face1 is neither a planar face nor a datum plane
inline constexpr int DPLANE_FACE_FACE_NO_NORMAL_2 = 3;  // face2 likewise
inline constexpr int DPLANE_FACE_FACE_PARALLEL = 4;     // the faces are parallel

// Raised by the update when the faces no longer meet in a line.
inline constexpr int DPLANE_FACE_FACE_ERR_PARALLEL = 1520021;

// Makes the datum plane in `part` and updates it with `option`; *plane receives
// its tag. 0, or one of the refusals above, or DPLANE_ERR_INVALID_INPUT
// (frames/dplane.h) for a missing or non-finite point.
int CreateDplaneNormalToFaceFaceIntersectionLine(tag_t part, SO_update_option_t option, tag_t face1, tag_t face2,
                                                 const Math::Point3* point, tag_t* plane);
// Whether the tag is a smart object (not an occurrence) defined so.
bool IsDplaneNormalToFaceFaceIntersectionLineObject(tag_t tag);
// The four corners the definition keeps; four zero points for any other tag
// (an occurrence included: ask its prototype).
void AskCornerPointsOfDplaneNormalToFaceFaceIntersectionLine(tag_t tag, Math::Point3* c0, Math::Point3* c1,
                                                             Math::Point3* c2, Math::Point3* c3);

}  // namespace Orvo::Geometry
