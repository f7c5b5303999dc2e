// Geometry drawn at a size fixed on the screen: the plane symbol, points at a
// screen offset from a model anchor, and the fit that takes such points in.
//
// The plane symbol (dd0461) is this display's own: a square of side `size` in
// the plane with a flag along the normal, as three strokes of three points. With
// Z = unit(normal), X = VEC3_ask_perpendicular(Z), Y = Z x X and A the anchor:
//   0  A + size X           corner along X       (stroke 1: 7, A, 0)
//   1  A + size X           the same corner      (stroke 2: 1, 2, 3)
//   2  A + size (X + Y)     the far corner
//   3  A + size Y           corner along Y
//   4  A + size (X + Y)/2   centre of the square (stroke 3: 4, 5, 6)
//   5  point 4 + size Z     tip of the normal flag
//   6  point 5 - 0.3 size Z + 0.2 size X   barb of the flag
//   7  A + size Y           corner along Y
// Points 2 and 5 are the symbol's farthest reach in the plane and off it.
//
// A screen point lies at a fixed offset on the screen from a model anchor. This
// host's views keep model directions and one scale (show/datum_view.h), so an
// offset is given in screen units along model directions and is placed by
// moving the anchor by the offset's model length in the view.
#pragma once

#include <vector>

#include "numera/types.h"
#include "show/entity_display.h"

class VIEW_base;

// The eight symbol points for the anchor, normal and size; 0, or 1 (nothing
// written) for a normal that cannot be made unit or input that is not finite.
int dd0461(const double anchor[3], const double normal[3], double size, double points[8][3]);

namespace Orvo::Display {

class ScreenPoint {
public:
    // At the screen offset (screen units) from the anchor.
    ScreenPoint(const double anchor[3], const double offset[3]);
    // At `screenLength` screen units along the unit direction from the anchor.
    ScreenPoint(const double anchor[3], const double direction[3], double screenLength);

    // The model point at which the view (null: the active view) shows the point.
    void ComputePositionInView(VIEW_base* view, double position[3]) const;

    const double* Anchor() const { return m_anchor; }
    const double* Offset() const { return m_offset; }

private:
    double m_anchor[3];
    double m_offset[3];
};

// What a view is fitted to beside the boxes of objects: the screen points that
// objects drawn at a screen size hand in.
class Fit {
public:
    void AddScreenPoint(const ScreenPoint& point) { m_points.push_back(point); }
    const std::vector<ScreenPoint>& ScreenPoints() const { return m_points; }
    // Widens the fit box by every screen point placed in the view and carried
    // through the view matrix (null: none).
    void WidenBox(VIEW_base* view, const MTX4_s* viewMatrix, DSS_FIT_box_s* box) const;

private:
    std::vector<ScreenPoint> m_points;
};

}  // namespace Orvo::Display
