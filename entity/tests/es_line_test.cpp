// Entity services of lines: end points of lines, their occurrences (also between
// parts of different units) and straight kernel edges; the line creators; the
// parameter range by entity type; and the class test of the end-point query.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "core/es_geom.h"
#include "core/geometry_factory.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "entity/ES_geom.h"
#include "instances/occ.h"
#include "points/point.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::OccurrenceIn;
using testsupport::RaisedText;

namespace {

class EsLine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::StartCurves(); }
    void SetUp() override { POINT_init_module(); }
    tag_t Line(tag_t in, double x0, double y0, double z0, double x1, double y1, double z1) {
        const double c[6] = {x0, y0, z0, x1, y1, z1};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(in, c, &line);
        return line;
    }
    testsupport::ScratchPart part{"es_line.prt"};
};

}  // namespace

TEST_F(EsLine, CreatorsAndEndPoints) {
    tag_t line = Line(NULL_TAG, 1, 2, 3, 4, 5, 6);  // part 0: the work part
    EXPECT_EQ(RM_ask_rm_part_of_entity(line), part.Tag());
    EXPECT_EQ(RM_ask_entity_type(line), 3);
    double c[6];
    es0310(&line, c);
    ExpectNear3(c, 1, 2, 3, 0);
    ExpectNear3(c + 3, 4, 5, 6, 0);

    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t condemned = NULL_TAG;
    es030c(ends, &condemned);
    EXPECT_TRUE(RM_ask_condemned_state(condemned));
    tag_t plain = NULL_TAG;
    es0300(ends, &plain);
    EXPECT_TRUE(RM_ask_alive_state(plain));

    // A copied line lies where it is told and looks like its source.
    const RM_display_data_s look{6, 2, 3, 1};
    RM_set_display_data(line, &look);
    RM_set_layer(line, 42);
    tag_t copy = NULL_TAG;
    ES_create_line_copy(line, ends, &copy);
    es0310(&copy, c);
    ExpectNear3(c + 3, 1, 0, 0, 0);
    RM_display_data_s copied{};
    RM_ask_display_data(copy, &copied);
    EXPECT_EQ(copied.color, 6);
    EXPECT_EQ(copied.width, 3);
    EXPECT_EQ(RM_ask_layer(copy), 42);
}

// Infinite lines keep the two points they were made through; part 0 is the work part.
TEST_F(EsLine, InfiniteLinesThroughTwoPoints) {
    const double through[6] = {1, 2, 3, 4, 6, 8};
    tag_t plain = NULL_TAG, condemned = NULL_TAG;
    ES_create_infinite_line_in_part(NULL_TAG, through, &plain);
    ES_create_infinite_line_in_part_condemn(NULL_TAG, through, &condemned);
    for (tag_t line : {plain, condemned}) {
        EXPECT_EQ(RM_ask_rm_part_of_entity(line), part.Tag());
        const auto* infinite = OM::TagToPointer<WireFrame::InfiniteLine>(line);
        ASSERT_NE(infinite, nullptr);
        double first[3], second[3];
        infinite->GetDefiningStartPt(first);
        infinite->GetDefiningEndPt(second);
        ExpectNear3(first, 1, 2, 3, 0);
        ExpectNear3(second, 4, 6, 8, 0);
    }
    EXPECT_TRUE(RM_ask_alive_state(plain));
    EXPECT_TRUE(RM_ask_condemned_state(condemned));
    EXPECT_FALSE(RM_ask_alive_state(condemned));
}

TEST_F(EsLine, OtherEntitiesAreNoLinesAtEveryCheckingLevel) {
    tag_t point = POINT__create(part.Tag(), -1);
    double c[6];
    std::string text = RaisedText(ES_ERR_NOT_A_LINE, [&] { ES_ask_coordinates_of_line(point, c); });
    EXPECT_NE(text.find("is not a straight line"), std::string::npos) << text;
}

TEST_F(EsLine, OccurrencesAreScaledLikePointsAndMoved) {
    // A line of an inch part seen in a millimetre assembly and a point on its end:
    // both in millimetres, so that they agree.
    testsupport::ScratchPart assembly("es_line_assembly.prt", PART_UNITS_MM);
    testsupport::ScratchPart child("es_line_child.prt", PART_UNITS_INCHES);
    tag_t line = Line(child.Tag(), 1, 0, 0, 2, 0, 0);
    const double end[3] = {2, 0, 0};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(child.Tag(), end, &point);
    double c[6], p[3];
    ES_ask_coordinates_of_line(OccurrenceIn(assembly.Tag(), child.Tag(), line, 10.0), c);
    ES_ask_coordinates_of_point(OccurrenceIn(assembly.Tag(), child.Tag(), point, 10.0), p);
    ExpectNear3(c, 25.4 + 10, 0, 0, 1e-12);
    ExpectNear3(c + 3, 50.8 + 10, 0, 0, 1e-12);
    ExpectNear3(p, c[3], c[4], c[5], 1e-12);
}

TEST_F(EsLine, KernelEdgesGiveTheirVerticesAndBounds) {
    TK_AXIS2_sf_s frame = testsupport::Frame();
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.02, 0.03, &frame, &block), TK_ERROR_no_errors);
    PX_create_body_entities(part.Tag(), block);
    tag_t edge = pxlook(testsupport::EdgesOf(block).front());
    double c[6], s[3], e[3];
    ES_ask_coordinates_of_line(edge, c);
    ASSERT_EQ(PX_edge_ask_vertices(edge, s, e), 0);
    ExpectNear3(c, s[0], s[1], s[2], 0);
    ExpectNear3(c + 3, e[0], e[1], e[2], 0);
    double range[2], bounds[2];
    es0330(&edge, range);
    ASSERT_EQ(PX_ask_p_bounds_of_edge(edge, bounds), 0);
    EXPECT_EQ(range[0], bounds[0]);
    EXPECT_EQ(range[1], bounds[1]);
    TK_ENTITY_delete(1, &block);
}

// An entity the topology factory takes for an edge is read as a kernel edge is:
// its vertices, not a line's end points.
TEST_F(EsLine, EdgesOfTheTopologyFactoryAreReadLikeKernelEdges) {
    using FactoryEdge = testsupport::TypedEntity<911>;
    Geometry::Factory::RegisterEdgeFactoryHandler(911, 1, [](tag_t, MTX4_s* const, Geometry::Factory::QueryMode) {
        return static_cast<Geometry::IEdge*>(nullptr);
    });
    TK_AXIS2_sf_s frame = testsupport::Frame();
    int block = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.02, 0.03, &frame, &block), TK_ERROR_no_errors);
    const tag_t edge = FactoryEdge::Create(part.Tag(), 1);
    PX_set_ptag_of_zw_eid(edge, testsupport::EdgesOf(block).front());
    double c[6], s[3], e[3];
    ES_ask_coordinates_of_line(edge, c);
    ASSERT_EQ(PX_edge_ask_vertices(edge, s, e), 0);
    ExpectNear3(c, s[0], s[1], s[2], 0);
    ExpectNear3(c + 3, e[0], e[1], e[2], 0);
    // Another subtype of the type is no edge of the factory, and no line either.
    const tag_t other = FactoryEdge::Create(part.Tag(), 2);
    EXPECT_EQ(CodeOf([&] { ES_ask_coordinates_of_line(other, c); }), ES_ERR_NOT_A_LINE);
    PX_forget_zw_eid(edge);
    TK_ENTITY_delete(1, &block);
}

// Each line creator makes its line in the part it is given, also when that is
// not the work part.
TEST_F(EsLine, LinesAreMadeInTheGivenPart) {
    testsupport::ScratchPart other("es_line_other.prt");
    CONTEXT_set_work_part(part.Tag());
    using Creator = void (*)(tag_t, const double[6], tag_t*);
    const Creator creators[] = {ES_create_line_in_part, ES_create_line_in_part_condemn,
                                ES_create_infinite_line_in_part, ES_create_infinite_line_in_part_condemn};
    const double ends[6] = {0, 0, 0, 1, 2, 3};
    for (Creator create : creators) {
        tag_t line = NULL_TAG;
        create(other.Tag(), ends, &line);
        EXPECT_EQ(RM_ask_rm_part_of_entity(line), other.Tag());
    }
}

TEST_F(EsLine, ParameterRangeByEntityType) {
    double range[2] = {7, 8};
    tag_t line = Line(part.Tag(), 0, 0, 0, 1, 1, 1);
    es0330(&line, range);
    EXPECT_EQ(range[0], 0.0);
    EXPECT_EQ(range[1], 1.0);

    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    tag_t matrix = testsupport::NewMatrix(part.Tag(), x, y);
    tag_t arc = OM_ask_object_tag(ARCFactory::object(part.Tag(), 0.25, 2.0, 3.0, {0, 0, 0}, matrix, false, true));
    es0330(&arc, range);
    EXPECT_EQ(range[0], 0.25);
    EXPECT_EQ(range[1], 2.0);

    // A point has no range: the caller's values stay (kept: callers preset them).
    tag_t point = POINT__create(part.Tag(), -1);
    range[0] = 7;
    range[1] = 8;
    es0330(&point, range);
    EXPECT_EQ(range[0], 7.0);
    EXPECT_EQ(range[1], 8.0);

    std::string text = RaisedText(Error::kInternalErrorCode, [&] { es0330(&matrix, range); });
    EXPECT_NE(text.find("Unexpected entity type"), std::string::npos) << text;

    // A spline's range comes from the spline query, whose failure (here: a spline
    // entity without a curve) is raised, not passed over.
    ES__geom_init();
    const tag_t spline = RM_init_entity_with_subtype(OM_create_object(ES_geom_tr_spline_openClassId), part.Tag(), 1);
    ASSERT_EQ(RM_ask_entity_type(spline), 8);
    EXPECT_EQ(CodeOf([&] { es0330(&spline, range); }), PX_ERROR_wrong_type);
}
