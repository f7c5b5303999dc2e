// The intersection record on its own: the diagnostic of several solutions at
// creation, the removal of every solution's intersecting object, and the blocks
// the intersection and distance searches give back.
#include <gtest/gtest.h>

#include <cmath>

#include "bedrock/error_pass_on.h"
#include "bedrock/om.h"
#include "core/ModlUtils_IntPointData.h"
#include "core/ModlUtils_MultiIntPointData.h"
#include "core/es_arc.h"
#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "core/es_plane.h"
#include "core/es_point.h"
#include "docusolid/face_props.h"
#include "docu/part.h"
#include "docutools/bcurve_entities.h"
#include "numera/tol.h"
#include "points/intersection_data.h"
#include "testsupport/block_entities.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/memory.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "testsupport/records.h"
#include "timeline/diagnostic.h"

using Orvo::ModlUtils::MultiIntPointData;
using Orvo::ModlUtils::MultiIntPointDataFactory;

namespace {

class IntersectionRecord : public testsupport::LibraryPartTest {
protected:
    tag_t Line(double x0, double y0, double x1, double y1) {
        const double ends[6] = {x0, y0, 0, x1, y1, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        return line;
    }
    // The upper half of the unit circle about the origin.
    tag_t HalfCircle() {
        const double data[6] = {0.0, M_PI, 0, 0, 0, 1};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &arc);
        return arc;
    }
    MultiIntPointData* Record(tag_t curve, tag_t object, int method, bool report) {
        const double help[3] = {0, 0, 0};
        return MultiIntPointDataFactory::CreateMultiIntPointData(curve, &object, 1, help, true, 1e-6, false, method,
                                                                 false, false, report);
    }
};

// A record made with the report flag logs that it found several solutions (two
// or more), once, as a creation diagnostic; one solution logs nothing.
TEST_F(IntersectionRecord, SeveralSolutionsAtCreationAreReported) {
    const tag_t arc = HalfCircle();
    const struct {
        const char* what;
        tag_t object;
        bool report;
        int solutions;
        bool logged;
    } cases[] = {
        {"two crossings", Line(-2, 0.5, 2, 0.5), true, 2, true},
        {"two crossings, not asked to report", Line(-2, 0.6, 2, 0.6), false, 2, false},
        {"one crossing", Line(0.5, -1, 0.5, 2), true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Diagnostic::ClearDiagnostics();
        MultiIntPointData* record = Record(arc, c.object, 1, c.report);
        EXPECT_EQ(record->GetNumIntersections(), c.solutions);
        ASSERT_EQ(Diagnostic::LoggedDiagnostics().size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_EQ(Diagnostic::LoggedDiagnostics()[0].message, INTERSECTION_MSG_SEVERAL);
            EXPECT_EQ(Diagnostic::LoggedDiagnostics()[0].owner, INTERSECTION_OWNER_CREATION);
        }
        OM_delete_object(record);
    }
}

// A failure inside the intersection service becomes "Cannot intersect two
// object %u and %u" naming the curve and the object; running out of memory
// passes unchanged. Classifying by the object answers 0.
TEST_F(IntersectionRecord, FailuresOfTheSearchCannotIntersectButOutOfMemoryPasses) {
    const tag_t arc = HalfCircle();
    const tag_t line = Line(-2, 0.5, 2, 0.5);
    MultiIntPointData* record = Record(arc, line, 1, false);
    EXPECT_EQ(record->SetIntersectionType(line), 0);
    EXPECT_EQ(record->GetIntersectionType(), 0);
    const double somewhere[3] = {0, 3, 0};
    tag_t notACurve = NULL_TAG;
    ES_create_point_in_part(part, somewhere, &notACurve);
    EXPECT_EQ(record->SetIntersectionType(notACurve), 0);
    EXPECT_EQ(record->GetIntersectionType(), 1);
    EXPECT_EQ(record->SetIntersectionType(part), 0);  // an object that is no entity
    EXPECT_EQ(record->GetIntersectionType(), 1);
    OM_delete_object(record);
    testsupport::RaisingCurveEvaluator raising(arc);
    testsupport::RaisingCurveEvaluator::code = 671999;
    EXPECT_EQ(testsupport::RaisedText(POINT_ERR_CANNOT_INTERSECT, [&] { Record(arc, line, 1, false); }),
              "Cannot intersect two object " + std::to_string(arc) + " and " + std::to_string(line));
    testsupport::RaisingCurveEvaluator::code = 0;
    EXPECT_TRUE(ERROR_is_out_of_memory_code(testsupport::CodeOf([&] { Record(arc, line, 1, false); })));
    // A search that answers a failure, by either method, names them the same way.
    const double at[3] = {1, 1, 0};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    for (const int method : {0, 1})
        EXPECT_EQ(testsupport::RaisedText(POINT_ERR_CANNOT_INTERSECT, [&] { Record(line, point, method, false); }),
                  "Cannot intersect two object " + std::to_string(line) + " and " + std::to_string(point))
            << method;
}

// An input curve that opens no evaluator (a point) with no objects: the record
// has no solution and keeps the help point; carried over, the curve counts as not
// closed, and the earlier position stays chosen.
TEST_F(IntersectionRecord, AnInputCurveWithoutEvaluatorIsNotClosed) {
    const double at[3] = {1, 2, 3}, elsewhere[3] = {4, 5, 6};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(part, at, &point);
    MultiIntPointData* earlier = MultiIntPointDataFactory::CreateMultiIntPointData(point, nullptr, 0, at, true, 1e-6,
                                                                                   false, 1, false, false, false);
    MultiIntPointData* now = MultiIntPointDataFactory::CreateMultiIntPointData(point, nullptr, 0, elsewhere, true, 1e-6,
                                                                               false, 1, false, false, false);
    ASSERT_EQ(now->GetNumIntersections(), 0);
    EXPECT_EQ(now->GetIntersectionType(), 1);
    double chosen[3];
    now->GetIntPointCoordinates(chosen);
    testsupport::ExpectNear3(chosen, 4, 5, 6, 0);
    EXPECT_EQ(now->ResolveMultiplicity(earlier, point), 0);
    now->GetIntPointCoordinates(chosen);
    testsupport::ExpectNear3(chosen, 1, 2, 3, 0);
    OM_delete_object(now);
    OM_delete_object(earlier);
}

// Removing the intersecting objects removes the optional object of every
// solution, the last one included; a stored count past the array (a damaged
// record) stops at the array's end rather than failing the load that removes them.
TEST_F(IntersectionRecord, RemovingIntersectingObjectsClearsEverySolution) {
    const tag_t line = Line(-2, 0.5, 2, 0.5);
    for (const int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        MultiIntPointData* record = Record(HalfCircle(), line, 1, false);
        const int n = record->GetNumIntersections();
        ASSERT_EQ(n, 2);
        for (int i = 0; i < n; ++i) record->GetIntPointData(i)->SetIntersectingObject(line);
        record->SetNumIntersections(n + extra);
        EXPECT_NO_THROW(record->RemoveIntersectingObjectAtt());
        for (int i = 0; i < n; ++i) EXPECT_FALSE(record->GetIntPointData(i)->HasIntersectingObject()) << i;
        OM_delete_object(record);
    }
}

// The searches give back the blocks they take: the kernel's intersection, also
// when it tries again at the wider tolerance (two lines that miss each other),
// and the minimum distance.
TEST_F(IntersectionRecord, SearchesGiveBackTheirBlocks) {
    const tag_t across = Line(0, -1, 0, 1), miss = Line(5, -1, 5, 1);
    const tag_t along = Line(-2, 0, 2, 0);
    const struct {
        const char* what;
        tag_t object;
        int method, solutions;
    } cases[] = {
        {"kernel, crossing", across, 1, 1},
        {"kernel, again at the wider tolerance", miss, 1, 0},
        {"minimum distance, crossing", across, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::HostMemoryBalance memory;
        MultiIntPointData* record = Record(along, c.object, c.method, false);
        EXPECT_EQ(record->GetNumIntersections(), c.solutions);
        OM_delete_object(record);
    }
}

// Every method gives its solution's parameters: the input line's normalised
// parameter and the intersecting line's own, where the lines cross.
TEST_F(IntersectionRecord, EachMethodGivesTheParametersOfItsSolution) {
    const double alongEnds[6] = {0, 1, 2, 10, 1, 2}, crossingEnds[6] = {3, 0, 2, 3, 2, 2};
    tag_t along = NULL_TAG, crossing = NULL_TAG;
    ES_create_line_in_part(part, alongEnds, &along);
    ES_create_line_in_part(part, crossingEnds, &crossing);
    for (const int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        MultiIntPointData* r = Record(along, crossing, method, false);
        ASSERT_EQ(r->GetNumIntersections(), 1);
        EXPECT_NEAR(r->GetIntPointData(0)->GetInputCurveParm(), 0.3, 1e-12);
        EXPECT_NEAR(r->GetIntPointData(0)->GetIntersectingObjectUParm(), 0.5, 1e-12);
        EXPECT_EQ(r->GetIntPointData(0)->GetIntersectingObjectVParm(), 0.0);
        double at[3];
        r->GetIntPointData(0)->GetCoords(at);
        EXPECT_NEAR(at[0], 3, 1e-9);
        EXPECT_NEAR(at[1], 1, 1e-9);
        EXPECT_NEAR(at[2], 2, 1e-9);
        EXPECT_EQ(r->GetTolerance(), 1e-6);
        EXPECT_FALSE(r->GetUseTolForInters());
        OM_delete_object(r);
    }
    // Without the evaluate flag nothing is chosen; a null object tag is passed by.
    const double help[3] = {9, 9, 9};
    const tag_t objects[2] = {NULL_TAG, crossing};
    MultiIntPointData* r = MultiIntPointDataFactory::CreateMultiIntPointData(along, objects, 2, help, false, 0.01, true,
                                                                             1, false, false, false);
    ASSERT_EQ(r->GetNumIntersections(), 1);
    EXPECT_EQ(r->GetTolerance(), 0.01);
    EXPECT_TRUE(r->GetUseTolForInters());
    EXPECT_EQ(r->GetIntPointIndexOnInputCurve(), 0);
    double chosen[3];
    r->GetIntPointCoordinates(chosen);
    EXPECT_EQ(chosen[0], 0.0);
    EXPECT_EQ(r->PopulateIntPointArray(1, help, objects, 2, along, false), 0);
    EXPECT_EQ(r->GetNumIntersections(), 1);
    OM_delete_object(r);
}

// A plane of a placed part is an object of a surface record through its
// occurrence, and is met where the occurrence lies in the assembly.
TEST_F(IntersectionRecord, APlaneOfAPlacedPartIsMetWhereItsOccurrenceLies) {
    testsupport::ScratchPart child{"intersection_record_child.prt"};  // the work part while it is made
    const double origin[3] = {0, 0, 0}, rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};  // the plane x = 0
    tag_t plane = NULL_TAG;
    ES_create_plane(origin, rows, &plane);
    CONTEXT_set_work_part(part);
    const tag_t occurrence = testsupport::OccurrenceIn(part, child.Tag(), plane, 1.0);  // at x = 1
    ASSERT_TRUE(OCC_is_occurrence(occurrence));
    MultiIntPointData* r = Record(Line(-2, 0.5, 2, 0.5), occurrence, 1, false);
    ASSERT_EQ(r->GetNumIntersections(), 1);
    double at[3];
    r->GetIntPointData(0)->GetCoords(at);
    testsupport::ExpectNear3(at, 1, 0.5, 0, 1e-9);
    // An occurrence is classified by its prototype: a line's is a curve.
    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(child.Tag(), ends, &line);
    const tag_t lineOccurrence = testsupport::OccurrenceIn(part, child.Tag(), line, 2.0);
    EXPECT_EQ(r->SetIntersectionType(lineOccurrence), 0);
    EXPECT_EQ(r->GetIntersectionType(), 0);
    OM_delete_object(r);
    MultiIntPointData* curves = Record(Line(2.5, -1, 2.5, 1), lineOccurrence, 1, false);
    EXPECT_EQ(curves->GetIntersectionType(), 0);
    OM_delete_object(curves);
}

// Both objects must be lines: a line and an arc, either way round, or a line and
// an object that is no entity (the part) are not.
TEST_F(IntersectionRecord, OnlyTwoLinesAreLines) {
    const tag_t a = Line(0, 0, 1, 0), b = Line(0, 1, 1, 2), arc = HalfCircle();
    EXPECT_TRUE(MultiIntPointData_are_lines(a, b));
    EXPECT_FALSE(MultiIntPointData_are_lines(a, arc));
    EXPECT_FALSE(MultiIntPointData_are_lines(arc, a));
    EXPECT_FALSE(MultiIntPointData_are_lines(a, part));
    EXPECT_FALSE(MultiIntPointData_are_lines(part, a));
}

// A record computed again in its place ends as a new record of the same inputs
// with the earlier choice carried over: the chosen ranks of the earlier choice
// with solutions of curves, none without solutions, and none along a surface.
TEST_F(IntersectionRecord, ComputedAgainEndsAsANewRecord) {
    const tag_t line = Line(-2, 0.5, 2, 0.5), missing = Line(-2, 3, 2, 3), arc = HalfCircle();
    const double origin[3] = {0, 0, 0}, rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};  // the plane x = 0
    tag_t plane = NULL_TAG;
    ES_create_plane(origin, rows, &plane);
    const struct {
        const char* what;
        tag_t curve, object;
        int solutions, index;
        bool rankOnObject;
    } cases[] = {
        {"curves", arc, line, 2, 1, true},
        {"no solution", arc, missing, 0, 0, false},
        {"a surface", arc, plane, 1, 1, false},
    };
    const double right[3] = {1, 0.5, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MultiIntPointData* r = MultiIntPointDataFactory::CreateMultiIntPointData(arc, &line, 1, right, true, 1e-6,
                                                                                 false, 1, false, false, false);
        ASSERT_EQ(r->GetIntPointIndexOnInputCurve(), 1);  // the right crossing comes first on the arc
        ASSERT_NE(r->GetIntPointIndexOnIntersectingObject(), 0);
        MultiIntPointData_compute_again(r, c.curve, &c.object, 1, right, 1e-6, false, false);
        ASSERT_EQ(r->GetNumIntersections(), c.solutions);
        EXPECT_EQ(r->GetIntPointIndexOnInputCurve(), c.index);
        EXPECT_EQ(r->GetIntPointIndexOnIntersectingObject(),
                  c.rankOnObject ? r->GetIntPointData(0)->GetIntersectingObjectIndex() : 0);
        OM_delete_object(r);
    }
}

// Two lines that do not reach each other meet where their lines, extended, cross,
// but only when the record is asked to extend them.
TEST_F(IntersectionRecord, LinesThatMissAreExtendedOnlyWhenAsked) {
    const double help[3] = {0, 0, 0};
    tag_t beyond = Line(12, -1, 12, 1);
    for (const bool extend : {false, true}) {
        SCOPED_TRACE(extend);
        MultiIntPointData* r = MultiIntPointDataFactory::CreateMultiIntPointData(
            Line(0, 0, 10, 0), &beyond, 1, help, true, 1e-6, false, 1, false, extend, false);
        ASSERT_EQ(r->GetNumIntersections(), extend ? 1 : 0);
        if (extend) {
            double at[3];
            r->GetIntPointCoordinates(at);
            testsupport::ExpectNear3(at, 12, 0, 0, 1e-9);
        }
        OM_delete_object(r);
    }
}

// A straight solid edge counts as a line: asked to extend, a line that crosses
// the edge's line beyond its end meets it there.
TEST_F(IntersectionRecord, AStraightEdgeThatMissesIsExtendedLikeALine) {
    const testsupport::BlockEntities block = testsupport::BlockEntitiesMm(part, 10.0);
    double ends[6];
    ES_ask_coordinates_of_line(block.edge, ends);
    const double d[3] = {ends[3] - ends[0], ends[4] - ends[1], ends[5] - ends[2]};
    // Half an edge beyond its end, and a unit across it there.
    const double beyond[3] = {ends[3] + 0.5 * d[0], ends[4] + 0.5 * d[1], ends[5] + 0.5 * d[2]};
    const double across[3] = {d[1] != 0.0 || d[2] != 0.0 ? 1.0 : 0.0, d[1] != 0.0 || d[2] != 0.0 ? 0.0 : 1.0, 0.0};
    double n[3] = {d[1] * across[2] - d[2] * across[1], d[2] * across[0] - d[0] * across[2],
                   d[0] * across[1] - d[1] * across[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& c : n) c /= length;
    const double lineEnds[6] = {beyond[0] - n[0], beyond[1] - n[1], beyond[2] - n[2],
                                beyond[0] + n[0], beyond[1] + n[1], beyond[2] + n[2]};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, lineEnds, &line);
    tag_t edge = block.edge;
    const double help[3] = {0, 0, 0};
    for (const bool extend : {false, true}) {
        SCOPED_TRACE(extend);
        MultiIntPointData* r = MultiIntPointDataFactory::CreateMultiIntPointData(line, &edge, 1, help, true, 1e-6,
                                                                                 false, 1, false, extend, false);
        ASSERT_EQ(r->GetNumIntersections(), extend ? 1 : 0);
        if (extend) {
            double at[3];
            r->GetIntPointCoordinates(at);
            testsupport::ExpectNear3(at, beyond[0], beyond[1], beyond[2], 1e-9);
        }
        OM_delete_object(r);
    }
}

// Two curves that miss each other by less than the distance tolerance, but by
// more than the kernel's precision, meet at the second try. A line that stops as
// short of a face is not tried again, and an arc and a line that miss are not
// extended: neither gives a solution.
TEST_F(IntersectionRecord, NearMissesOfTwoCurvesAreTriedAgainAtTheDistanceTolerance) {
    const double gap = 0.1 * TOLER_ask_distance_tol();
    const double help[3] = {0, 0, 0};
    auto count = [&](tag_t curve, tag_t object, bool extend) {
        MultiIntPointData* r = MultiIntPointDataFactory::CreateMultiIntPointData(curve, &object, 1, help, true, 1e-6,
                                                                                 false, 1, false, extend, false);
        const int n = r->GetNumIntersections();
        OM_delete_object(r);
        return n;
    };
    const double above[6] = {3, -1, gap, 3, 1, gap};
    tag_t missing = NULL_TAG;
    ES_create_line_in_part(part, above, &missing);
    EXPECT_EQ(count(Line(0, 0, 10, 0), missing, false), 1);
    MultiIntPointData* r = MultiIntPointDataFactory::CreateMultiIntPointData(Line(0, 0, 10, 0), &missing, 1, help, true,
                                                                             1e-6, false, 1, false, false, false);
    ASSERT_EQ(r->GetNumIntersections(), 1);
    EXPECT_NEAR(r->GetIntPointData(0)->GetInputCurveParm(), 0.3, 1e-9);
    EXPECT_NEAR(r->GetIntPointData(0)->GetIntersectingObjectUParm(), 0.5, 1e-9);
    OM_delete_object(r);
    // A curve that crosses the line and also ends within the distance tolerance
    // of it: the first search finds the crossing, and there is no second try.
    BCURVE_DATA* bent = testsupport::MakePolynomialCurve(2, {0, 0, 1, 2, 3, 3},
                                                         {{3, -1, 0}, {3, 1, 0}, {6, 1, 0}, {6, gap, 0}});
    tag_t crossingOnce = NULL_TAG;
    ASSERT_EQ(k0990c(bent, &crossingOnce), 0);
    EXPECT_EQ(count(Line(0, 0, 10, 0), crossingOnce, false), 1);
    ev0952(bent);

    const testsupport::BlockEntities block = testsupport::BlockEntitiesMm(part, 10.0);
    const double shortOfFace[6] = {-5, 5, 5, -gap, 5, 5};
    tag_t toFace = NULL_TAG;
    ES_create_line_in_part(part, shortOfFace, &toFace);
    EXPECT_EQ(count(toFace, block.x0, false), 0);
    const double reaching[6] = {-5, 5, 5, 5, 5, 5};
    tag_t throughFace = NULL_TAG;
    ES_create_line_in_part(part, reaching, &throughFace);
    EXPECT_EQ(count(throughFace, block.x0, false), 1);
    // The face's (u, v) of the solution is where the line meets it, by the
    // kernel's intersection and by the legacy routine.
    for (const int method : {1, 2}) {
        SCOPED_TRACE(method);
        MultiIntPointData* onFace = MultiIntPointDataFactory::CreateMultiIntPointData(
            throughFace, &block.x0, 1, help, true, 1e-6, false, method, false, false, false);
        ASSERT_EQ(onFace->GetNumIntersections(), 1);
        const double uv[2] = {onFace->GetIntPointData(0)->GetIntersectingObjectUParm(),
                              onFace->GetIntPointData(0)->GetIntersectingObjectVParm()};
        double onSurface[3];
        ASSERT_EQ(MODL_ask_face_props(block.x0, uv, onSurface, nullptr, nullptr, nullptr), 0);
        EXPECT_NEAR(onSurface[0], 0, 1e-9);
        EXPECT_NEAR(onSurface[1], 5, 1e-9);
        EXPECT_NEAR(onSurface[2], 5, 1e-9);
        OM_delete_object(onFace);
    }

    EXPECT_EQ(count(Line(-2, 2, 2, 2), HalfCircle(), true), 0);
}

// Choosing with a help point and earlier data: of two solutions equally near the
// help point the later along the input curve is taken, unless the earlier
// choice names the other; an earlier choice of a solution that is not among the
// nearest changes nothing.
TEST_F(IntersectionRecord, EarlierChoiceDecidesOnlyAmongTheNearest) {
    // A zigzag crossing the line y = 0 at x = -1, 0 and 1.
    BCURVE_DATA* zigzag = testsupport::MakePolynomialCurve(2, {0, 0, 1, 2, 3, 3},
                                                           {{-1.5, 1, 0}, {-0.5, -1, 0}, {0.5, 1, 0}, {1.5, -1, 0}});
    tag_t crossing = NULL_TAG;
    ASSERT_EQ(k0990c(zigzag, &crossing), 0);
    const tag_t line = Line(-2, 0, 2, 0);
    MultiIntPointData* earlier = Record(line, crossing, 1, false);
    MultiIntPointData* r = Record(line, crossing, 1, false);
    ASSERT_EQ(r->GetNumIntersections(), 3);
    const double between[3] = {-0.5, 0, 0};  // as near the first crossing as the second
    for (const auto& [named, chosen] : {std::pair{0, 2}, std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 2}}) {
        SCOPED_TRACE(named);
        earlier->SetIntPointIndexOnInputCurve(named);
        r->EvaluateIntersectionPointUsingHelpPoint(between, earlier);
        EXPECT_EQ(r->GetIntPointIndexOnInputCurve(), chosen);
        double at[3];
        r->GetIntPointCoordinates(at);
        EXPECT_NEAR(at[0], chosen == 1 ? -1.0 : 0.0, 1e-9);
        EXPECT_EQ(r->GetIntPointIndexOnIntersectingObject(),
                  r->GetIntPointData(chosen - 1)->GetIntersectingObjectIndex());
    }
    OM_delete_object(r);
    OM_delete_object(earlier);
    ev0952(zigzag);
}

// Carrying an earlier choice over to new solutions. The earlier record crosses
// the line y = 0 at x = -1, 0 and 1 and chose x = 1 (rank 3):
// - as many solutions again: the choice keeps its rank along the input curve;
// - another number of solutions on an input curve that has not moved: the one
//   nearest the earlier position (x = 0.5 of 0.5 and 1.7), not that nearest the
//   earlier position shifted by the solutions' centre (1.7); the change of number
//   is reported (674592), and from no solutions 674590; so also when the earlier
//   record was read from a file, which keeps nothing of its input curve's shape
//   (the curve counts as not moved);
// - no solution: the chosen position stays the earlier one.
TEST_F(IntersectionRecord, EarlierChoiceIsCarriedOverToNewSolutions) {
    std::vector<BCURVE_DATA*> records;
    auto zigzag = [&](std::vector<double> xs) {
        // Degree 1 through poles alternately at y = 1 and y = -1: it crosses y = 0
        // halfway between each two poles.
        std::vector<Orvo::Math::Point3> poles;
        const double last = static_cast<double>(xs.size() - 1);
        std::vector<double> knots = {0};
        for (std::size_t i = 0; i < xs.size(); ++i) {
            poles.push_back({xs[i], i % 2 ? -1.0 : 1.0, 0});
            knots.push_back(static_cast<double>(i));
        }
        knots.push_back(last);
        records.push_back(testsupport::MakePolynomialCurve(2, knots, poles));
        tag_t curve = NULL_TAG;
        EXPECT_EQ(k0990c(records.back(), &curve), 0);
        return curve;
    };
    const tag_t line = Line(-2, 0, 2, 0);
    const tag_t three = zigzag({-1.5, -0.5, 0.5, 1.5}), threeAgain = zigzag({-1.4, -0.4, 0.6, 1.6});
    const tag_t two = zigzag({0, 1, 2.4}), none = Line(-2, 3, 2, 3);
    const double atOne[3] = {1, 0, 0};
    auto earlierChoosingOne = [&] {
        MultiIntPointData* e = Record(line, three, 1, false);
        e->EvaluateIntersectionPointUsingHelpPoint(atOne, nullptr);
        EXPECT_EQ(e->GetIntPointIndexOnInputCurve(), 3);
        return e;
    };
    const struct {
        const char* what;
        tag_t object;
        int index;
        double x;
        int message;  // 0: nothing reported
        bool readFromFile;
    } cases[] = {
        {"as many solutions", threeAgain, 3, 1.1, 0, false},
        {"two solutions", two, 1, 0.5, INTERSECTION_MSG_COUNT_CHANGED, false},
        {"two solutions, the earlier record read from a file", two, 1, 0.5, INTERSECTION_MSG_COUNT_CHANGED, true},
        {"no solution", none, 3, 1.0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MultiIntPointData* earlier = earlierChoosingOne();
        if (c.readFromFile) earlier->SetInputCurveKnown(false);
        MultiIntPointData* now = Record(line, c.object, 1, false);
        Diagnostic::ClearDiagnostics();
        EXPECT_EQ(now->ResolveMultiplicity(earlier, line), 0);
        if (now->GetNumIntersections() > 0) {
            EXPECT_EQ(now->GetIntPointIndexOnInputCurve(), c.index);
        }
        double at[3];
        now->GetIntPointCoordinates(at);
        EXPECT_NEAR(at[0], c.x, 1e-9);
        ASSERT_EQ(Diagnostic::LoggedDiagnostics().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(Diagnostic::LoggedDiagnostics()[0].message, c.message);
            EXPECT_EQ(Diagnostic::LoggedDiagnostics()[0].owner, INTERSECTION_OWNER_UPDATE);
        }
        if (c.object == threeAgain) {  // kept by rank: the rank along the object too
            EXPECT_EQ(now->GetIntPointIndexOnIntersectingObject(), earlier->GetIntPointIndexOnIntersectingObject());
        }
        OM_delete_object(now);
        OM_delete_object(earlier);
    }

    // The input curve moved (by more than a tenth of its length): no solution
    // still keeps the earlier position (x = 1.1, of solutions centred on 0.1).
    const tag_t moved = Line(-2, 5, 2, 5);
    MultiIntPointData* before = Record(line, threeAgain, 1, false);
    const double atOneAndATenth[3] = {1.1, 0, 0};
    before->EvaluateIntersectionPointUsingHelpPoint(atOneAndATenth, nullptr);
    MultiIntPointData* after = Record(moved, none, 1, false);
    after->ResolveMultiplicity(before, moved);
    double kept[3];
    after->GetIntPointCoordinates(kept);
    EXPECT_NEAR(kept[0], 1.1, 1e-9);
    OM_delete_object(after);
    OM_delete_object(before);

    // From no solution (chosen position x = 0.1) to two on a moved input curve:
    // the nearest to the earlier position, there being no earlier centre.
    const double atATenth[3] = {0.1, 0, 0};
    before = MultiIntPointDataFactory::CreateMultiIntPointData(line, &none, 1, atATenth, true, 1e-6, false, 1, false,
                                                               false, false);
    const tag_t raised = Line(-2, 0.5, 3, 0.5);  // meets the zigzag at x = 0.25 and 2.05
    after = Record(raised, two, 1, false);
    after->ResolveMultiplicity(before, raised);
    EXPECT_EQ(after->GetIntPointIndexOnInputCurve(), 1);
    OM_delete_object(after);
    OM_delete_object(before);

    // As many solutions, but the earlier record chose none (rank 0): the ranks do
    // not agree, and the earlier position (the origin) is shifted by the change of
    // the solutions' centre (from 0 to 0.7) before the nearest is taken.
    const double origin[3] = {0, 0, 0};
    before = MultiIntPointDataFactory::CreateMultiIntPointData(line, &three, 1, origin, false, 1e-6, false, 1, false,
                                                               false, false);
    after = Record(line, zigzag({-0.8, 0.2, 1.2, 2.2}), 1, false);  // crossings -0.3, 0.7, 1.7
    after->ResolveMultiplicity(before, line);
    EXPECT_EQ(after->GetIntPointIndexOnInputCurve(), 2);
    OM_delete_object(after);
    OM_delete_object(before);
    // From no solution to two.
    MultiIntPointData* earlier = Record(line, none, 1, false);
    MultiIntPointData* now = Record(line, two, 1, false);
    Diagnostic::ClearDiagnostics();
    now->ResolveMultiplicity(earlier, line);
    ASSERT_EQ(Diagnostic::LoggedDiagnostics().size(), 1u);
    EXPECT_EQ(Diagnostic::LoggedDiagnostics()[0].message, INTERSECTION_MSG_FOUND_AGAIN);
    OM_delete_object(now);
    OM_delete_object(earlier);
    for (BCURVE_DATA* r : records) ev0952(r);
}

// Carrying a choice over to the solutions of a surface: on a closed input curve
// the senses must agree as well as the ranks, on an open one the ranks alone
// decide, and the choice of a record of curves is not carried over by rank to
// one of a surface. The earlier position is set at the other crossing, where a
// choice by help point goes.
TEST_F(IntersectionRecord, SurfaceChoicesCarryOverBySenseOnlyOnClosedCurves) {
    auto arc = [&](double start, double end) {
        const double data[6] = {start, end, 0, 0, 0, 1};
        tag_t made = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &made);
        return made;
    };
    auto planeAtXZero = [](double nx) {  // rows X, Y, normal
        const double origin[3] = {0, 0, 0}, rows[9] = {0, nx > 0 ? 1.0 : 0.0, nx > 0 ? 0.0 : 1.0,
                                                       0, nx > 0 ? 0.0 : 1.0, nx > 0 ? 1.0 : 0.0,
                                                       nx, 0, 0};
        tag_t plane = NULL_TAG;
        ES_create_plane(origin, rows, &plane);
        return plane;
    };
    const tag_t circle = arc(0, 2 * M_PI), open = arc(0.1, 2 * M_PI - 0.1);  // both meet x = 0 at y = 1 and -1
    const tag_t alongX = planeAtXZero(1), againstX = planeAtXZero(-1), across = Line(0, -2, 0, 2);
    const struct {
        const char* what;
        tag_t curve, earlierObject, object;
        bool byRank;
    } cases[] = {
        {"closed, senses agree", circle, alongX, alongX, true},
        {"closed, senses differ", circle, alongX, againstX, false},
        {"open, senses differ", open, alongX, againstX, true},
        {"the earlier record of curves", open, across, alongX, false},
    };
    const double help[3] = {0, 1, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MultiIntPointData* earlier = MultiIntPointDataFactory::CreateMultiIntPointData(
            c.curve, &c.earlierObject, 1, help, true, 1e-6, false, 1, false, false, false);
        MultiIntPointData* now = Record(c.curve, c.object, 1, false);
        ASSERT_EQ(now->GetNumIntersections(), 2);
        const int rank = earlier->GetIntPointIndexOnInputCurve();
        ASSERT_TRUE(rank == 1 || rank == 2);
        double other[3];
        now->GetIntPointData(2 - rank)->GetCoords(other);
        earlier->SetIntPointCoordinates(other);
        now->ResolveMultiplicity(earlier, c.curve);
        EXPECT_EQ(now->GetIntPointIndexOnInputCurve(), c.byRank ? rank : 3 - rank);
        OM_delete_object(now);
        OM_delete_object(earlier);
    }
    // Of a surface's objects, one that is no object any more (deleted) is passed by.
    const tag_t gone = Line(5, 5, 5, 6);
    OM_delete_object(TAG_ask_pointer_of_tag(gone));
    const tag_t objects[2] = {alongX, gone};
    MultiIntPointData* r = MultiIntPointDataFactory::CreateMultiIntPointData(circle, objects, 2, help, true, 1e-6,
                                                                             false, 1, false, false, false);
    EXPECT_EQ(r->GetNumIntersections(), 2);
    OM_delete_object(r);
}

}  // namespace
