// Temporary display of what the construction of a virtual blend curve goes
// through (faces, edges, boxes, points and the finished curve), for diagnosis.
// Everything here acts only above checking level 0 and with the debug flag
// "DMX_virtual_edge" set; the finished curve is also shown with the flag
// "DMX_virtual_edge_curve_only" alone. Items go to the work view and each call
// ends by updating the screen.
#pragma once

#include "bedrock/om.h"
#include "numera/types.h"

struct TK_VECTOR_s;

namespace Orvo::WireFrame {

class IVirtualCurveDebug {
public:
    virtual ~IVirtualCurveDebug() = default;

    // The construction is shown (level above 0, "DMX_virtual_edge").
    static bool IsOn();
    // The finished curve is shown (as IsOn, or "DMX_virtual_edge_curve_only").
    static bool IsCurveShown();

    // Erases the temporary display; for a face, gives every face of its body the
    // body's colour again (a face colour of the user's is lost with it).
    static void ResetDisplay(tag_t face);
    // Edges of the set drawn in the colour, or faces of the set given the
    // colour (for good), as its first member is; nothing for anything else.
    static void TempDisplayObjects(const Orvo::OM::Set* set, int colour);
    // The curve entity drawn as a B-curve in the colour.
    static void TempDisplayCurve(tag_t curve, int colour);
    // A marker at a point in part units, or at a kernel position, brought into
    // the units of the tag's part.
    static void TempDisplayPoint(tag_t tag, const Orvo::Math::Point3& point, int colour);
    static void TempDisplayPoint(tag_t tag, const TK_VECTOR_s& point, int colour);
    // The twelve edges of a kernel box (lower x, y, z, then upper), in the
    // units of the face's part, after erasing what was shown.
    static void TempDisplayBox(tag_t face, const double box[6]);
};

}  // namespace Orvo::WireFrame
