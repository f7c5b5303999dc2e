// The routing application's module root, as parts see it. This host has no
// routing application: the root is absent unless a test installs one.
#pragma once

#include "bedrock/om.h"

// The exchange record of a general spline (the library's).
struct BCURVE_GENERAL_data_s;

namespace Orvo::Routing {

// What the library asks of the routing application.
class ModuleRoot {
public:
    virtual ~ModuleRoot() = default;
    // Whether the curve is a guide curve of a route (routes join their guide
    // curves end to end whatever else meets there).
    virtual bool IsGuideCurve(tag_t curve) const = 0;

    // The creators of routing-driven objects that scripts reach (each makes the
    // object in `part` with the update option and answers its tag). A routing
    // application that does not offer one makes nothing: the bases answer the
    // null tag.
    // A direction along the port's alignment, reversed when asked.
    virtual tag_t CreateDirectionFromPortAlign(tag_t part, int option, tag_t port, bool reverse);
    // A point at a route position, placed through the frame (0: none).
    virtual tag_t CreatePointAtRoutePosition(tag_t part, int option, tag_t routePosition, tag_t xform);
    // A point offset from a base point along a direction by the stock offset the
    // expression text gives.
    virtual tag_t CreateStockOffsetPoint(tag_t part, int option, tag_t basePoint, tag_t direction,
                                         const char* offsetExpression);
    // The extracted port of a port: a status (0 when found) and the port in
    // `extracted` (0 when none). The base finds none and answers 0.
    virtual int FindExtractedPort(tag_t port, tag_t* extracted);
    // A point on an extracted port, along its alignment at the distance (a scalar).
    virtual tag_t CreatePointOnExtractedPortAlign(tag_t part, int option, tag_t extractedPort, tag_t distance);
    // A curve was logged for deletion: the routing objects that depend on it are
    // dealt with as the application sees fit. The base has none to deal with.
    virtual void CurveLoggedToDelete(tag_t curve) { (void)curve; }
    // The position of a routing object that stands for a point (a control point or
    // an anchor, entity types 220 and 225), in its part's units: true with the
    // position, false when the object has none. The base knows none.
    virtual bool AskPosition(tag_t object, double position[3]) const;
    // How many routing objects take charge of copying the object (a curve a route
    // owns goes with the route's copy); a linked curve whose copy is handled makes
    // no copy of its own. The base handles none.
    virtual int CountCopyHandlers(tag_t object) const {
        (void)object;
        return 0;
    }
    // A plain open cubic spline of more than five poles is being turned into a
    // general spline by poles: the application may name the point of a pole
    // (entries of record->poss, one per pole) before the library makes the
    // others. The base names none.
    virtual void NameSplinePolePoints(tag_t curve, BCURVE_GENERAL_data_s* record) {
        (void)curve;
        (void)record;
    }
};

}  // namespace Orvo::Routing

namespace Orvo::Part {

// The routing application's module root; null when no routing application is
// present (always, unless a test installed one).
Routing::ModuleRoot* AskRoutingModuleRoot();
// Installs a module root (not owned; null removes it). For tests.
void SetRoutingModuleRoot(Routing::ModuleRoot* root);

}  // namespace Orvo::Part
