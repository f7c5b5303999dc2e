// Directions along lines, linear edges and datum axes, and along the axes of
// conics and conic edges: their anchors and vectors, flipped or not, what they
// refuse, and following their parent through the update.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "core/geometry_factory.h"
#include "startup/startup.h"
#include "curves/arc_services.h"
#include "curves/line_services.h"
#include "docu/so_parent_load.h"
#include "curves/conic_services.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/DIRR.h"
#include "frames/daxis.h"
#include "frames/dirr.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "timeline/refs.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;

namespace {

constexpr double kClose = 1e-12;

class LineAndConicDirections : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    tag_t Part() const { return part.Tag(); }
    tag_t Line(double x0, double y0, double z0, double x1, double y1, double z1) {
        const double ends[6] = {x0, y0, z0, x1, y1, z1};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(Part(), ends, &line);
        return line;
    }
    tag_t Arc(double radius) {
        const double data[6] = {0.0, M_PI, 1, 2, 3, radius};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(Part(), data, NULL_TAG, &arc);
        return arc;
    }

    testsupport::ScratchPart part{"dirr_line_conic.prt"};
};

}  // namespace

// A line's direction at its second point; flipped, the negated direction at its
// first point. A datum axis keeps its point when flipped. Both follow their
// parent through the update.
TEST_F(LineAndConicDirections, AlongALineOrADatumAxis) {
    const tag_t line = Line(0, 0, 0, 10, 0, 0);
    const tag_t along = DIRR_create_line(Part(), SO_update_within_modeling, line, false);
    ExpectNear3(DIRR_ask_point(along), 10, 0, 0, kClose);
    ExpectNear3(DIRR_ask_direction(along), 1, 0, 0, kClose);
    EXPECT_FALSE(IsIpParentCMLoadRequired(SO_ask_parms(along)));  // its line's part need not be loaded
    const tag_t back = DIRR_create_line(Part(), SO_update_within_modeling, line, true);
    ExpectNear3(DIRR_ask_point(back), 0, 0, 0, kClose);
    ExpectNear3(DIRR_ask_direction(back), -1, 0, 0, kClose);
    EXPECT_TRUE(DIRR_flip_direction(back));
    ExpectNear3(DIRR_ask_point(back), 10, 0, 0, kClose);

    LINE_set_end_points(line, {0, 0, 0}, {0, 5, 0});
    UPDATE_log_entity_changed(line);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(along), 0, 5, 0, kClose);
    ExpectNear3(DIRR_ask_direction(along), 0, 1, 0, kClose);

    const tag_t axis = DAXIS_create_doubles(Part(), SO_update_within_modeling, {1, 1, 1}, {1, 1, 4});
    const tag_t onAxis = DIRR_create_line(Part(), SO_update_within_modeling, axis, true);
    ExpectNear3(DIRR_ask_point(onAxis), 1, 1, 1, kClose);
    ExpectNear3(DIRR_ask_direction(onAxis), 0, 0, -1, kClose);

    EXPECT_EQ(CodeOf([&] { DIRR_create_line(Part(), SO_update_within_modeling, Arc(2), false); }), 1520001);
    const tag_t dot = Line(1, 1, 1, 1, 1, 1);  // a line of no length has no direction
    ASSERT_NE(dot, NULL_TAG);
    EXPECT_EQ(CodeOf([&] { DIRR_create_line(Part(), SO_update_within_modeling, dot, false); }), 1520008);
    const double at[3] = {0, 0, 0};
    tag_t point = NULL_TAG;
    ES_create_point_in_part(Part(), at, &point);
    const std::string text = testsupport::RaisedText(
        1520038, [&] { DIRR_create_line(Part(), SO_update_within_modeling, point, false); });
    EXPECT_NE(text.find("is not of class DAXIS_c, CURVE_c,ES_solid_edge_c"), std::string::npos) << text;
}

// A linear solid edge gives its line, from its first vertex to its second (the
// block's); a circular one (the cylinder's) is no line.
TEST_F(LineAndConicDirections, AlongALinearSolidEdge) {
    const int cylinder = testsupport::TurnedCylinder(0.01, 0.02, 0.3), block = testsupport::SolidBlockMm(10);
    PX_create_body_entities(Part(), cylinder);
    PX_create_body_entities(Part(), block);
    std::vector<int> edges = testsupport::EdgesOf(cylinder);
    for (const int edge : testsupport::EdgesOf(block)) edges.push_back(edge);
    int lines = 0;
    for (const int edge : edges) {
        const tag_t e = pxlook(edge);
        if (PX_curve_ask_type(e) != TK_CLASS_line) {
            EXPECT_EQ(CodeOf([&] { DIRR_create_line(Part(), SO_update_within_modeling, e, false); }), 1520001);
            continue;
        }
        ++lines;
        double start[3], end[3];
        ASSERT_EQ(PX_edge_ask_vertices(e, start, end), 0);
        const tag_t along = DIRR_create_line(Part(), SO_update_within_modeling, e, true);
        ExpectNear3(DIRR_ask_point(along), start[0], start[1], start[2], kClose);
        const double length = std::hypot(end[0] - start[0], end[1] - start[1], end[2] - start[2]);
        ExpectNear3(DIRR_ask_direction(along), (start[0] - end[0]) / length, (start[1] - end[1]) / length,
                    (start[2] - end[2]) / length, kClose);
    }
    EXPECT_GT(lines, 0);
}

// The axis of an arc in the XY plane is +Z at its centre (flipped -Z); the axis
// of a circular solid edge is read from one of its fins, at the circle's
// centre; a line is no conic.
TEST_F(LineAndConicDirections, AlongTheAxisOfAConic) {
    const tag_t arc = Arc(4);
    const tag_t axis = DIRR_create_axis_of_conic(Part(), SO_update_within_modeling, arc, false);
    ExpectNear3(DIRR_ask_point(axis), 1, 2, 3, kClose);
    ExpectNear3(DIRR_ask_direction(axis), 0, 0, 1, kClose);
    const tag_t down = DIRR_create_axis_of_conic(Part(), SO_update_within_modeling, arc, true);
    ExpectNear3(DIRR_ask_direction(down), 0, 0, -1, kClose);
    ARC_set_radius(arc, 9);
    UPDATE_log_entity_changed(arc);
    ASSERT_EQ(UPDATE_do_update(), 0);
    ExpectNear3(DIRR_ask_point(axis), 1, 2, 3, kClose);

    const int cylinder = testsupport::TurnedCylinder(0.01, 0.02, 0.3);
    PX_create_body_entities(Part(), cylinder);
    const tag_t rim = pxlook(testsupport::TopCircleOf(cylinder));
    for (const int gates : {SO_VERSION_CURRENT, 0}) {  // through a fin, and through the edge's curve
        const tag_t edgeAxis = DIRR_create_axis_of_conic(Part(), SO_update_dont_update, rim, false);
        SO_set_version_gates(edgeAxis, gates);
        ASSERT_EQ(SO_ask_parms(edgeAxis)->update_so(SO_update_mode_normal), SO_update_changed);
        ExpectNear3(DIRR_ask_point(edgeAxis), 0, 0, 20, 1e-9);
        EXPECT_NEAR(std::abs(DIRR_ask_direction(edgeAxis).z), 1.0, kClose) << gates;
    }
    // The rim of a cylinder standing at (10, 20) mm: the anchor is its own centre,
    // and a circle is no parabola or hyperbola to be reported.
    TK_AXIS2_sf_s frame = testsupport::Frame(0.01, 0.02, 0, {{0, 0, 1}}, {{1, 0, 0}});
    int shifted = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.005, 0.02, &frame, &shifted), TK_ERROR_no_errors);
    PX_create_body_entities(Part(), shifted);
    const tag_t shiftedRim = pxlook(testsupport::TopCircleOf(shifted));
    for (const int gates : {SO_VERSION_CURRENT, 0}) {
        const tag_t edgeAxis = DIRR_create_axis_of_conic(Part(), SO_update_dont_update, shiftedRim, false);
        SO_set_version_gates(edgeAxis, gates);
        testsupport::LogCapture log;
        ASSERT_EQ(SO_ask_parms(edgeAxis)->update_so(SO_update_mode_normal), SO_update_changed);
        ExpectNear3(DIRR_ask_point(edgeAxis), 10, 20, 20, 1e-9);
        EXPECT_EQ(log.Text().find("Encountered"), std::string::npos) << log.Text();
    }

    // Ellipses, parabolas and hyperbolas give X x Y of their frame at their centre
    // (a parabola's vertex): here rows X = (0, 1, 0), Y = (0, 0, 1), so the axis is
    // (1, 0, 0) at (3, 1, 2).
    const double tilt[2][3] = {{0, 1, 0}, {0, 0, 1}};
    for (const int kind : {2, 3, 4}) {
        // limits, centre z, four end values, centre x and y, sizes, sin and cos of the rotation
        const double values[13] = {-1, 1, 3, 0, 0, 0, 0, 1, 2, 4, 2, 0, 1};
        tag_t conic = NULL_TAG;
        CONIC_create_in_part(Part(), kind, values, testsupport::NewMatrix(Part(), tilt[0], tilt[1]), &conic);
        ASSERT_NE(conic, NULL_TAG) << kind;
        const tag_t conicAxis = DIRR_create_axis_of_conic(Part(), SO_update_within_modeling, conic, true);
        ExpectNear3(DIRR_ask_point(conicAxis), 3, 1, 2, 1e-12);
        ExpectNear3(DIRR_ask_direction(conicAxis), -1, 0, 0, kClose);
    }

    EXPECT_EQ(
        CodeOf([&] { DIRR_create_axis_of_conic(Part(), SO_update_within_modeling, Line(0, 0, 0, 1, 0, 0), false); }),
        1520003);
    const std::string text = testsupport::RaisedText(1520038, [&] {
        DIRR_create_axis_of_conic(Part(), SO_update_within_modeling,
                                  DIRR_create_doubles(Part(), SO_update_within_modeling, {}, {1, 0, 0}), false);
    });
    EXPECT_NE(text.find("ES_solid_face_c or an implementer"), std::string::npos) << text;
}

// The axis of a conic edge seen through an occurrence: the prototype's kernel
// edge is read, and its centre and binormal are carried into the assembly (here
// a quarter turn about X, then 5 mm along X).
TEST_F(LineAndConicDirections, TheAxisOfAnOccurrencesConicEdgeIsCarriedIntoTheAssembly) {
    TK_AXIS2_sf_s frame = testsupport::Frame(0.01, 0.02, 0, {{0, 0, 1}}, {{1, 0, 0}});
    int cylinder = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.005, 0.02, &frame, &cylinder), TK_ERROR_no_errors);
    PX_create_body_entities(Part(), cylinder);
    const tag_t rim = pxlook(testsupport::TopCircleOf(cylinder));
    const tag_t assembly = testsupport::NewPart("conic_axis_assembly");
    const double turn[16] = {1, 0, 0, 5, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    const tag_t partOcc = testsupport::PlaceInAssembly(assembly, Part(), turn, "child");
    const tag_t occurrence = OCC_establish_occurrence(partOcc, rim);
    ASSERT_NE(occurrence, NULL_TAG);
    for (const int gates : {SO_VERSION_CURRENT, 0}) {  // through a fin, and through the edge's curve
        const tag_t own = DIRR_create_axis_of_conic(Part(), SO_update_dont_update, rim, false);
        const tag_t seen = DIRR_create_axis_of_conic(assembly, SO_update_dont_update, occurrence, false);
        for (const tag_t axis : {own, seen}) {
            SO_set_version_gates(axis, gates);
            ASSERT_EQ(SO_ask_parms(axis)->update_so(SO_update_mode_normal), SO_update_changed) << gates;
        }
        ExpectNear3(DIRR_ask_point(own), 10, 20, 20, 1e-9);
        ExpectNear3(DIRR_ask_point(seen), 15, -20, 20, 1e-9);
        const auto v = DIRR_ask_direction(own);
        ExpectNear3(DIRR_ask_direction(seen), v.x, -v.z, v.y, kClose);
    }
    PART_close(assembly);
}

// Newer axes of a circular edge shared by two faces read the fin whose face has
// the smaller raw label, so the vector does not depend on the order the kernel
// lists the fins in: unlabelled, the first fin; labelled, the fin of the face
// whose first label pair is smaller (the stamp first, then the place).
TEST_F(LineAndConicDirections, TheFinOfASharedConicEdgeIsChosenByItsFacesLabels) {
    struct Case {
        std::vector<std::pair<int, int>> labels;  // (stamp, fin whose face it labels), in order
        bool secondFin;
    };
    const Case cases[] = {
        {{}, false},
        {{{1, 0}}, false},          // one face without a label: the first fin
        {{{1, 0}, {1, 1}}, false},  // same stamp: the place among the record's faces
        {{{1, 1}, {1, 0}}, true},
        {{{4, 0}, {3, 1}}, true},  // the earlier stamp wins
        {{{1, 1}}, false},         // the first fin's face without a label: the first fin
        // The earlier stamp wins over a later place: the first fin's face is the
        // second the record of stamp 3 labels (after the cylinder's other cap).
        {{{3, 2}, {3, 0}, {4, 1}}, false},
    };
    double first = 0.0;
    for (const Case& c : cases) {
        const int cylinder = testsupport::TurnedCylinder(0.01, 0.02, 0.3);
        PX_create_body_entities(Part(), cylinder);
        const int rim = testsupport::TopCircleOf(cylinder);
        int count = 0;
        TK_ENTITY_t* fins = nullptr;
        ASSERT_EQ(TK_EDGE_ask_fins(rim, &count, &fins), TK_ERROR_no_errors);
        ASSERT_EQ(count, 2);
        int faces[3] = {0, 0, 0};  // the two fins' faces, then another face of the body
        for (int i = 0; i < 2; ++i) {
            TK_ENTITY_t loop = 0;
            TK_FIN_ask_loop(fins[i], &loop);
            TK_LOOP_ask_face(loop, &faces[i]);
        }
        TK_MEMORY_free(fins);
        for (const int face : testsupport::FacesOf(cylinder))
            if (face != faces[0] && face != faces[1]) faces[2] = face;
        // One record per stamp; the faces a record labels take places in order.
        std::map<int, tag_t> records;
        for (const auto& [stamp, fin] : c.labels) {
            tag_t& record = records[stamp];
            if (record == NULL_TAG) record = FREC_create(Part(), stamp);
            FREF_create(pxlook(faces[fin]), record);
        }
        const tag_t axis = DIRR_create_axis_of_conic(Part(), SO_update_dont_update, pxlook(rim), false);
        SO_set_version_gates(axis, SO_VERSION_CURRENT);
        ASSERT_EQ(SO_ask_parms(axis)->update_so(SO_update_mode_normal), SO_update_changed);
        const double z = DIRR_ask_direction(axis).z;
        ASSERT_NEAR(std::abs(z), 1.0, kClose);
        if (c.labels.empty()) first = z;
        EXPECT_EQ(z, c.secondFin ? -first : first) << c.labels.size() << " labels";
        // An older direction reads the edge's circle, whichever fin the labels pick.
        int circle = 0;
        TK_CIRCLE_sf_s sf{};
        ASSERT_EQ(TK_EDGE_ask_curve(rim, &circle), TK_ERROR_no_errors);
        ASSERT_EQ(TK_CIRCLE_ask(circle, &sf), TK_ERROR_no_errors);
        const tag_t older = DIRR_create_axis_of_conic(Part(), SO_update_dont_update, pxlook(rim), false);
        SO_set_version_gates(older, 0);
        ASSERT_EQ(SO_ask_parms(older)->update_so(SO_update_mode_normal), SO_update_changed);
        EXPECT_NEAR(DIRR_ask_direction(older).z, sf.basis_set.axis.coord[2], kClose) << c.labels.size() << " labels";
    }
}

// An edge where a plane tilted by 30 degrees about X cuts a cylinder about Z is
// an ellipse: its axis is the plane's normal at the ellipse's centre, whether
// read through a fin or through the edge's kernel curve.
TEST_F(LineAndConicDirections, TheAxisOfAnEllipticalEdgeIsItsPlanesNormal) {
    const TK_AXIS2_sf_s upright = testsupport::Frame();
    int cylinder = 0;
    ASSERT_EQ(TK_BODY_create_solid_cyl(0.01, 0.04, &upright, &cylinder), TK_ERROR_no_errors);
    const double s = 0.5, c = std::sqrt(3.0) / 2;
    const int cut = testsupport::Plane(testsupport::Frame(0, 0, 0.02, {{0, s, c}}, {{1, 0, 0}}));
    int count = 0;
    TK_ENTITY_t* made = nullptr;
    ASSERT_EQ(TK_BODY_imprint_plane(cylinder, cut, &count, &made), TK_ERROR_no_errors);
    const std::vector<int> edges(made, made + count);
    TK_MEMORY_free(made);
    ASSERT_FALSE(edges.empty());
    PX_create_body_entities(Part(), cylinder);
    for (const int edge : edges) {
        int curve = 0;
        TK_CLASS_t cls = TK_CLASS_null;
        ASSERT_EQ(TK_EDGE_ask_curve(edge, &curve), TK_ERROR_no_errors);
        ASSERT_EQ(TK_ENTITY_ask_class(curve, &cls), TK_ERROR_no_errors);
        ASSERT_EQ(cls, TK_CLASS_ellipse);
        for (const int gates : {SO_VERSION_CURRENT, 0}) {  // through a fin, and through the edge's curve
            const tag_t axis = DIRR_create_axis_of_conic(Part(), SO_update_dont_update, pxlook(edge), false);
            SO_set_version_gates(axis, gates);
            ASSERT_EQ(SO_ask_parms(axis)->update_so(SO_update_mode_normal), SO_update_changed) << gates;
            ExpectNear3(DIRR_ask_point(axis), 0, 0, 20, 1e-9);
            const Math::Vector3 v = DIRR_ask_direction(axis);
            EXPECT_NEAR(std::abs(v.y * s + v.z * c), 1.0, 1e-9) << gates;
        }
    }
}

// An edge on the boundary of a sheet has one fin, which is the one read: the rims
// of a cylinder sheet of radius 20 mm about Z give the axis at their centres.
TEST_F(LineAndConicDirections, TheAxisOfASheetsBoundaryEdgeReadsItsOnlyFin) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    const TK_CYL_sf_s cylinderSf{frame, 0.02};
    int cylinder = 0, sheet = 0;
    ASSERT_EQ(TK_CYL_create(&cylinderSf, &cylinder), TK_ERROR_no_errors);
    ASSERT_EQ(TK_SURF_make_sheet_body(cylinder, TK_UVBOX_s{{0, 0, 2 * M_PI, 0.03}}, &sheet), TK_ERROR_no_errors);
    PX_create_body_entities(Part(), sheet);
    int rims = 0;
    for (const int e : testsupport::EdgesOf(sheet)) {
        int curve = 0, count = 0;
        TK_CLASS_t cls = TK_CLASS_null;
        TK_ENTITY_t* fins = nullptr;
        ASSERT_EQ(TK_EDGE_ask_curve(e, &curve), TK_ERROR_no_errors);
        ASSERT_EQ(TK_ENTITY_ask_class(curve, &cls), TK_ERROR_no_errors);
        if (cls != TK_CLASS_circle) continue;
        ASSERT_EQ(TK_EDGE_ask_fins(e, &count, &fins), TK_ERROR_no_errors);
        TK_MEMORY_free(fins);
        ASSERT_EQ(count, 1);
        ++rims;
        const tag_t axis = DIRR_create_axis_of_conic(Part(), SO_update_dont_update, pxlook(e), false);
        SO_set_version_gates(axis, SO_VERSION_CURRENT);
        ASSERT_EQ(SO_ask_parms(axis)->update_so(SO_update_mode_normal), SO_update_changed);
        const Math::Point3 at = DIRR_ask_point(axis);
        EXPECT_NEAR(at.x, 0.0, 1e-9);
        EXPECT_NEAR(at.y, 0.0, 1e-9);
        EXPECT_NEAR(std::abs(DIRR_ask_direction(axis).z), 1.0, kClose);
    }
    EXPECT_EQ(rims, 2);
    TK_ENTITY_delete(1, &sheet);
}

// Newer axes of a solid edge read the edge itself: an edge asleep, one whose
// kernel edge is gone, and a straight one are refused, naming the edge.
TEST_F(LineAndConicDirections, TheEdgePathRefusesEdgesItCannotRead) {
    struct Case {
        const char* what;
        std::function<tag_t()> edge;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"asleep",
         [&] {
             const int cylinder = testsupport::TurnedCylinder(0.01, 0.02, 0.3);
             PX_create_body_entities(Part(), cylinder);
             const tag_t rim = pxlook(testsupport::TopCircleOf(cylinder));
             RM_set_sleep_state(rim, true);
             return rim;
         },
         1520028, "because it is sleepy"},
        {"without kernel edge",
         [&] {
             int cylinder = testsupport::TurnedCylinder(0.01, 0.02, 0.3);
             PX_create_body_entities(Part(), cylinder);
             const tag_t rim = pxlook(testsupport::TopCircleOf(cylinder));
             TK_ENTITY_delete(1, &cylinder);
             return rim;
         },
         1520028, "because of NULL TV tag"},
        {"straight",
         [&] {
             const int block = testsupport::SolidBlockMm(10);
             PX_create_body_entities(Part(), block);
             return pxlook(testsupport::EdgesOf(block).front());
         },
         1520003, "because it is not conic"},
    };
    for (const Case& c : cases) {
        const tag_t edge = c.edge();
        const tag_t axis = DIRR_create_axis_of_conic(Part(), SO_update_dont_update, edge, false);
        SO_set_version_gates(axis, SO_VERSION_CURRENT);
        const std::string text = testsupport::RaisedText(c.code,
                                                         [&] { SO_ask_parms(axis)->update_so(SO_update_mode_normal); });
        EXPECT_NE(text.find(c.text), std::string::npos) << c.what << ": " << text;
        // The message names the edge by its debug name.
        const char* name = OM_ask_debug_object_name_of_tag(edge);
        ASSERT_NE(name, nullptr);
        EXPECT_NE(text.find(std::string("from ") + name + " because"), std::string::npos) << c.what << ": " << text;
    }
}

namespace {

// Entities of this type count as an edge and as a face of the topology factory;
// the handlers make no objects, which the directions never ask for.
constexpr int kTopologyType = 909;
using TopologyThing = testsupport::TypedEntity<kTopologyType>;
Geometry::IEdge* NoEdge(tag_t, MTX4_s* const, Geometry::Factory::QueryMode) { return nullptr; }
Geometry::IFace* NoFace(tag_t, MTX4_s* const, Geometry::Factory::QueryMode) { return nullptr; }

// Edges and faces of the topology factory pass the kind test of the line, face
// axis and plane directions and go on to their geometry, which such an object
// lacks here: the refusal is no longer the wrong kind (1520038), but the line's
// "not linear" and the face's "cannot compute".
TEST_F(LineAndConicDirections, EdgesAndFacesOfTheTopologyFactoryCountAsTheirKind) {
    const tag_t before = TopologyThing::Create(Part(), 1);
    EXPECT_EQ(CodeOf([&] { DIRR_create_line(Part(), SO_update_within_modeling, before, false); }), 1520038);
    EXPECT_EQ(CodeOf([&] { DIRR_create_axis_of_surface(Part(), SO_update_within_modeling, before, false); }), 1520038);

    Geometry::Factory::RegisterEdgeFactoryHandler(kTopologyType, 1, NoEdge);
    Geometry::Factory::RegisterFaceFactoryHandler(kTopologyType, 2, NoFace);
    const tag_t edge = TopologyThing::Create(Part(), 1);
    const tag_t face = TopologyThing::Create(Part(), 2);
    EXPECT_EQ(CodeOf([&] { DIRR_create_line(Part(), SO_update_within_modeling, edge, false); }), 1520001);
    EXPECT_EQ(CodeOf([&] { DIRR_create_axis_of_surface(Part(), SO_update_within_modeling, face, false); }), 1520028);
    EXPECT_EQ(CodeOf([&] { DIRR_create_plane(Part(), SO_update_within_modeling, face, false); }), 1520028);
    // An edge is no face, nor a face an edge.
    EXPECT_EQ(CodeOf([&] { DIRR_create_line(Part(), SO_update_within_modeling, face, false); }), 1520038);
    EXPECT_EQ(CodeOf([&] { DIRR_create_axis_of_surface(Part(), SO_update_within_modeling, edge, false); }), 1520038);
}

}  // namespace
