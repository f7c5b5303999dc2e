// The intersection record on its own: the diagnostic of several solutions at
// creation, the removal of every solution's intersecting object, and the blocks
// the intersection and distance searches give back.
#include <gtest/gtest.h>

#include <cmath>

#include "bedrock/error_pass_on.h"
#include "core/ModlUtils_IntPointData.h"
#include "core/ModlUtils_MultiIntPointData.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "points/intersection_data.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/errors.h"
#include "testsupport/memory.h"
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
    OM_delete_object(record);
    testsupport::RaisingCurveEvaluator raising(arc);
    testsupport::RaisingCurveEvaluator::code = 671999;
    EXPECT_EQ(testsupport::RaisedText(POINT_ERR_CANNOT_INTERSECT, [&] { Record(arc, line, 1, false); }),
              "Cannot intersect two object " + std::to_string(arc) + " and " + std::to_string(line));
    testsupport::RaisingCurveEvaluator::code = 0;
    EXPECT_TRUE(ERROR_is_out_of_memory_code(testsupport::CodeOf([&] { Record(arc, line, 1, false); })));
}

// Removing the intersecting objects removes the optional object of every
// solution, the last one included.
TEST_F(IntersectionRecord, RemovingIntersectingObjectsClearsEverySolution) {
    const tag_t line = Line(-2, 0.5, 2, 0.5);
    MultiIntPointData* record = Record(HalfCircle(), line, 1, false);
    const int n = record->GetNumIntersections();
    ASSERT_EQ(n, 2);
    for (int i = 0; i < n; ++i) record->GetIntPointData(i)->SetIntersectingObject(line);
    record->RemoveIntersectingObjectAtt();
    for (int i = 0; i < n; ++i) EXPECT_FALSE(record->GetIntPointData(i)->HasIntersectingObject()) << i;
    OM_delete_object(record);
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

}  // namespace
