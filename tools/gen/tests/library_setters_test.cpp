// The setters and factories the generator writes for the library's own classes,
// taken from several families: a double that is not a number or is infinite is
// refused with the object manager's bad-value code and changes nothing, whether
// the setter stores in place or through the object manager's checked calls.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "core/ModlUtils_IntPointData.h"
#include "curves/WireFrame_VirtualBlendEdgeParms.h"
#include "curves/terminal_objects.h"
#include "splines/ModlUtils_BSurfaceLockZone.h"
#include "testsupport/errors.h"

using Orvo::ModlUtils::BSurfaceLockZone;
using Orvo::ModlUtils::BSurfaceLockZoneFactory;
using Orvo::ModlUtils::IntPointData;
using Orvo::ModlUtils::IntPointDataFactory;
using Orvo::WireFrame::TerminalObject;

TEST(GeneratedLibrarySetters, RefuseDoublesThatAreNotFinite) {
    const Orvo::WireFrame::IntersectionType_e type{1};
    const double coords[3] = {1.0, 2.0, 3.0};
    TerminalObject* terminal = Orvo::WireFrame::CreateTerminalObject(NULL_TAG, type, 0.5, 1e10);
    IntPointData* point = IntPointDataFactory::CreateIntPointData(NULL_TAG, coords, 0.25, 0.5, 0.75);
    BSurfaceLockZone* zone = BSurfaceLockZoneFactory::Create();
    zone->SetTol(1e-6);
    zone->SetPole(0, 4.0);
    const auto state = [&] {
        return std::vector<double>{terminal->GetParam(),    terminal->GetDistance(),      point->GetInputCurveParm(),
                                   point->GetCoordsElem(0), point->GetCoordsElem(1),      point->GetCoordsElem(2),
                                   zone->GetTol(),          double(zone->GetPoleCount()), zone->GetPole(0)};
    };
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        const double badCoords[3] = {1.0, bad, 3.0};
        const testsupport::RefusalCase cases[] = {
            {"a terminal object's parameter", [&] { terminal->SetParam(bad); }, state},
            {"a terminal object's distance", [&] { terminal->SetDistance(bad); }, state},
            {"an intersection point's curve parameter", [&] { point->SetInputCurveParm(bad); }, state},
            {"an intersection point's coordinates", [&] { point->SetCoords(badCoords); }, state},
            {"a new intersection point",
             [&] { IntPointDataFactory::CreateIntPointData(NULL_TAG, coords, bad, 0.5, 0.75); }, state},
            {"a lock zone's tolerance", [&] { zone->SetTol(bad); }, state},
            {"a lock zone's pole", [&] { zone->SetPole(0, bad); }, state},
            {"a pole appended to a lock zone", [&] { zone->SetPole(1, bad); }, state},
        };
        SCOPED_TRACE(bad);
        testsupport::ExpectRefusedChangingNothing(cases, Orvo::OM::kBadValueError);
    }
    // The distance that stands for none is a value like any other.
    EXPECT_EQ(terminal->GetDistance(), 1e10);
    OM_delete_object(zone);
    OM_delete_object(point);
    OM_delete_object(terminal);
}
