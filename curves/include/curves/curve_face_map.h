// Mapping the curves a section produced before (old curves) onto the curves it
// produces now (new curves), for sections whose curves lie on faces of a body
// that changed. A strategy answers, for each old curve, the new curve that takes
// its place.
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo::WireFrame {

class ICurveMapStrategy {
public:
    virtual ~ICurveMapStrategy();
    // Maps the old curves onto the new ones; `occurrence` is the occurrence the
    // section is seen through (0 for none). Null tags in either list are passed by.
    virtual void MapCurves(tag_t occurrence, const std::vector<tag_t>& oldCurves,
                           const std::vector<tag_t>& newCurves) = 0;
};

// Maps by face: an old curve goes to the new curve on the same face (compared as
// prototypes) between the same bounding objects, the nearest one in the face's
// parameter space when that does not decide. Both curves' definitions tell the
// face, the reference parameters and the bounding objects through
// Orvo::Display::IDynamicSectionCurveParms (show/section_curve.h); curves whose
// definitions do not are never mapped.
//
// Candidates of an old curve (new curves on its face): primary when either curve
// is closed or when they share a bounding object (the first of its start or end
// list, either of the two against either of the other's), else secondary, which
// count only when there is no primary one. One candidate is the answer; of several,
// the one whose bounding objects equal the old curve's (in the same order when both
// curves are of the same kind, precise or not, in either order otherwise) when it is
// the only such one; else the nearest, among those equal ones when there are two or
// more, else among all (the earlier on a tie).
//
// Nearness of a candidate: the least distance, in the face's (u, v) parameters, from
// the old curve's reference parameters to the projections onto the face's surface of
// the candidate's points at its ends and at the fractions i / 19 of its range for
// i = 1 to 17 (the 18/19 point is not taken). An end whose projection lies on a
// degenerate, periodic or closed boundary of the surface is moved inward by 1e-5 of
// the range, up to 100 times, and the interior points share the moved range. The
// surface's parameter record is that of each candidate's own face, read once per
// face in a run.
class CurveFaceMapStrategy : public ICurveMapStrategy {
public:
    CurveFaceMapStrategy() = default;
    CurveFaceMapStrategy(const CurveFaceMapStrategy&) = delete;
    CurveFaceMapStrategy& operator=(const CurveFaceMapStrategy&) = delete;
    ~CurveFaceMapStrategy() override;

    // With at least one old curve, maps them (MapCurvesFromFaces) and marks the map
    // ready; with none, nothing changes.
    void MapCurves(tag_t occurrence, const std::vector<tag_t>& oldCurves, const std::vector<tag_t>& newCurves) override;
    // The new curve of an old one; 0 when the map is not ready or holds none.
    tag_t Lookup(tag_t oldCurve) const;
    // Adds an entry for every old curve that has none yet and finds an answer (the
    // map is made when there is none). Answers true; an error of the queries it
    // makes is raised as the host's, with this place noted on it.
    bool MapCurvesFromFaces(tag_t occurrence, const std::vector<tag_t>& oldCurves, const std::vector<tag_t>& newCurves);

    bool IsMapReady() const { return m_mapReady; }
    void SetMapReady(bool ready) { m_mapReady = ready; }
    // The map from old to new curves, owned by the strategy (null until made).
    OM_tag_map* GetMap() const { return m_map; }
    // Takes over `map`; a former map is deleted.
    void SetMap(OM_tag_map* map);

private:
    bool m_mapReady = false;
    OM_tag_map* m_map = nullptr;
};

}  // namespace Orvo::WireFrame
