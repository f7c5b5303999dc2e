// Plane display: the symbol drawn at a screen size on either drawing path, the
// triangle of points that stands for the plane in fits, boxes, picking and area
// selection, what the display asks of a plane, and the default display size of a
// constraint-defined plane from its geometry.
#include <gtest/gtest.h>

#include "core/es_line.h"
#include "plane_fixture.h"

// The base size is the kernel's scale factor times 0.0254, as written, whatever
// the units of that product.
TEST_F(Planes, DefaultDisplaySizeFromTheConstraintGeometry) {
    const double s = txsfac_read_tvzw() * 0.0254;
    double width = 0, height = 0;
    double point[3] = {0, 0, 0};
    // Two points 100 by 40 apart: the extents grow by 5 % of the larger.
    const tag_t spread = Defined(1, {{Point(0, 0, 7), 0}, {Point(100, 40, 7), 0}}, SO_update_dont_update);
    PLANE__ask_default_size(spread, &width, &height, point);
    ASSERT_LT(s, 45.0);
    EXPECT_NEAR(width, 105.0, kTol);
    EXPECT_NEAR(height, 45.0, kTol);
    testsupport::ExpectNear3(point, 50, 20, 0, kTol);  // the centre, projected onto the plane
    // A single point: zero extents grow to s.
    const tag_t single = Defined(1, {{Point(3, 4, 5), 0}}, SO_update_dont_update);
    PLANE__ask_default_size(single, &width, &height, point);
    EXPECT_EQ(width, s);
    EXPECT_EQ(height, s);
    testsupport::ExpectNear3(point, 3, 4, 0, kTol);
    // Geometry that cannot be boxed: the origin at size s, not the middle of an
    // empty box.
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(single, &data);
    data.constraints[0].geom = NULL_TAG;
    data.origin[0] = 9;
    PLANE__ask_default_size_2(&data, &width, &height, point);
    EXPECT_EQ(width, s);
    testsupport::ExpectNear3(point, 9, 0, 0, 0.0);
    // Methods sized by s alone; type 24 is shown at the origin.
    PLANE__ask_data(spread, &data);
    data.method_type = 24;
    PLANE__ask_default_size_2(&data, &width, &height, point);
    EXPECT_EQ(width, s);
    testsupport::ExpectNear3(point, data.origin[0], data.origin[1], data.origin[2], 0.0);
}

TEST_F(Planes, WhatTheDisplayAsks) {
    const tag_t plane = Fixed({1, 2, 3}, {0, 0, 1});
    DSS_attention_point_context_s attention{};
    EXPECT_TRUE(Object(plane)->ask_attention_point(&attention));
    testsupport::ExpectNear3(attention.point, 1, 2, 3, 0.0);
    VisualTagPlacement tag;
    EXPECT_TRUE(Object(plane)->AskVisualTagPositioning(&tag));
    testsupport::ExpectNear3(tag.GetPosition(), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(tag.Normal(), 0, 0, 1, 0.0);
    EXPECT_NEAR(Math::Dot(tag.Direction(), tag.Normal()), 0.0, kTol);
    EXPECT_NEAR(Math::Norm(tag.Direction()), 1.0, kTol);
    VisualTagPlacement other(Point(0, 0, 0));
    EXPECT_FALSE(Object(plane)->AskVisualTagPositioning(&other));
    BOX3_s box;
    BOX3_init_empty(&box);
    MTX4_s shift{};
    for (int i = 0; i < 4; ++i) shift.m[5 * i] = 1.0;
    shift.m[3] = 10;
    EXPECT_TRUE(Object(plane)->ask_box_in_view(nullptr, &shift, &box));
    EXPECT_EQ(box.min_x, 11);
    EXPECT_EQ(box.max_y, 2);
}

// The symbol drawn at a screen size: the newer pipeline draws the 0.3 symbol's
// points as screen offsets from the origin in three strokes (the same at any
// zoom), the older path in model lengths at the view's scale. Fits, boxes,
// picking and area selection all use the triangle of the origin and the origin
// offset by symbol points 2 and 5.
TEST_F(Planes, SymbolDrawingFitsAndPicking) {
    const tag_t plane = Fixed({1, 2, 3}, {0, 0, 1});
    PLANE* object = Object(plane);
    const double zero[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    double symbol[8][3];
    ASSERT_EQ(dd0461(zero, up, 0.3, symbol), 0);
    const std::vector<int> pens = {0, 1, 1, 0, 1, 1, 0, 1, 1};
    const int order[9] = {7, -1, 0, 1, 2, 3, 4, 5, 6};  // -1: the origin itself
    for (const double scale : {2.0, 5.0}) {
        ASSERT_TRUE(DISP_set_active_view_scale(scale));
        DSS_regen_context_s context;
        EXPECT_TRUE(object->draw_primitives(&context));
        EXPECT_TRUE(context.drawn[0] && context.drawn[1] && context.drawn[2]);
        testsupport::ExpectNear3(context.reference_point, 1, 2, 3, 0.0);
        ASSERT_EQ(context.primitives.size(), 1u);
        const DSS_primitive_s& drawn = context.primitives[0];
        EXPECT_EQ(drawn.kind, DSS_PRIM_FIXED_SIZE_POLYLINE);
        EXPECT_EQ(drawn.line_font, 1);
        EXPECT_EQ(drawn.pens, pens);
        ASSERT_EQ(drawn.vertices.size(), 27u);
        for (int i = 0; i < 9; ++i)
            for (int d = 0; d < 3; ++d)
                EXPECT_EQ(drawn.vertices[3 * i + d], order[i] < 0 ? 0.0 : symbol[order[i]][d]) << i;
    }
    // The older path: the symbol at the origin, 0.3 times the model-extent
    // constant over the view scale (screen units per model length) in size.
    DSS_DVC_set_cgpv2(false);
    DSS_regen_context_s older;
    EXPECT_TRUE(object->draw_primitives(&older));
    DSS_DVC_set_cgpv2(true);
    ASSERT_EQ(older.primitives.size(), 1u);
    EXPECT_EQ(older.primitives[0].kind, DSS_PRIM_POLYLINE);
    const std::vector<double>& v = older.primitives[0].vertices;
    testsupport::ExpectNear3(v.data() + 3, 1, 2, 3, 0.0);
    const double size = 0.3 * ACOM_ask_MEC() * 5.0;
    EXPECT_NEAR(std::hypot(v[6] - 1, v[7] - 2, v[8] - 3), size, 1e-12 * size);

    // Fit: the origin offset by symbol points 2 and 5, in that order.
    Display::Fit fit;
    EXPECT_TRUE(object->HasScreenSizeGeometry());
    object->AddScreenPointsToFit(nullptr, nullptr, &fit);
    ASSERT_EQ(fit.ScreenPoints().size(), 2u);
    testsupport::ExpectNear3(fit.ScreenPoints()[0].Anchor(), 1, 2, 3, 0.0);
    testsupport::ExpectNear3(fit.ScreenPoints()[0].Offset(), symbol[2][0], symbol[2][1], symbol[2][2], 0.0);
    testsupport::ExpectNear3(fit.ScreenPoints()[1].Offset(), symbol[5][0], symbol[5][1], symbol[5][2], 0.0);

    // Box: the triangle with a view (it reaches the normal flag's tip, 0.3 screen
    // units of 5 above the origin); the origin alone without one.
    VIEW_base* view = DSS_VIEW_open("plane symbol");
    BOX3_s box;
    BOX3_init_empty(&box);
    EXPECT_TRUE(object->ask_box_in_view(view, nullptr, &box));
    EXPECT_NEAR(box.max_z, 3 + 1.5, 1e-12);
    EXPECT_NEAR(box.min_z, 3, 1e-12);
    BOX3_init_empty(&box);
    object->ask_box_in_view(nullptr, nullptr, &box);
    EXPECT_EQ(box.max_z, 3.0);
    DSS_FIT_set_include_screen_size_geometry(false);
    BOX3_init_empty(&box);
    object->ask_box_in_view(view, nullptr, &box);
    EXPECT_EQ(box.max_z, 3.0);
    DSS_FIT_set_include_screen_size_geometry(true);
    DSS_VIEW_close_all();

    // Picking in a top view: the cursor on the origin is on two edges (distance
    // 0); through an occurrence moved 10 along X the same cursor is 10 away from
    // the nearest edge at least, and the cursor moved with it is on it again.
    const double top[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double atOrigin[2] = {1, 2}, moved[2] = {11, 2};
    SEL_distance_context_s pick;
    SEL_init_distance_context(&pick, top, atOrigin, NULL_TAG);
    EXPECT_TRUE(object->sel_distance_squared(&pick));
    EXPECT_NEAR(pick.distance_squared, 0.0, 1e-24);
    tag_t assembly = NULL_TAG;
    PART_create_part(testsupport::TempPath("plane_symbol_assembly.prt").c_str(), PART_UNITS_MM, &assembly);
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part.Tag(), plane, 10.0);
    SEL_init_distance_context(&pick, top, moved, occurrence);
    EXPECT_TRUE(object->sel_distance_squared(&pick));
    EXPECT_NEAR(pick.distance_squared, 0.0, 1e-24);
    SEL_init_distance_context(&pick, top, atOrigin, occurrence);
    EXPECT_TRUE(object->sel_distance_squared(&pick));
    EXPECT_GT(pick.distance_squared, 1.5 * 1.5);
    PART_close(assembly);
    // A routine that measures nothing: no hit, the best distance left at 1e20.
    SEL_init_distance_context(&pick, top, atOrigin, NULL_TAG);
    pick.segment_distance = [](const SEL_distance_context_s*, const double*, const double*, double*, double*) {
        return false;
    };
    EXPECT_FALSE(object->sel_distance_squared(&pick));
    EXPECT_EQ(pick.distance_squared, 1e20);

    // Area selection: crossing a rectangle about the origin selects; a rectangle
    // away from the symbol does not; inside a rectangle that holds only the origin
    // does not either (the triangle's edges leave it).
    MTX4_s identity;
    MTX4_identity(&identity);
    const struct {
        double low[2], high[2];
        int mode;
        bool selected;
    } areas[] = {{{0.5, 1.5}, {1.5, 2.5}, SEL_AREA_MODE_CROSSING, true},
                 {{20, 20}, {30, 30}, SEL_AREA_MODE_CROSSING, false},
                 {{0.9, 1.9}, {1.1, 2.1}, SEL_AREA_MODE_INSIDE, false},
                 {{-10, -10}, {10, 10}, SEL_AREA_MODE_INSIDE, true}};
    for (const auto& a : areas) {
        SEL_rectangle_area_s rectangle{identity, {a.low[0], a.low[1]}, {a.high[0], a.high[1]}};
        SEL_area_test_context_s area;
        SEL_init_rectangle_context(&area, &rectangle, a.mode);
        EXPECT_EQ(object->ask_in_selection_area(&area), a.selected) << a.low[0];
    }
    DISP_set_active_view_scale(1.0);
}

// A taller than wide geometry grows by 5 % of its height; the point shown is the
// centre of the geometry projected onto the plane, moved by the offset first,
// except for the methods that keep the moved centre (22, 23), project the point
// passed in (21) or take the origin (24). The methods sized by the base size
// alone take it whatever the geometry.
TEST_F(Planes, DefaultSizeOfTallGeometryAndThePointEachMethodShows) {
    const double s = txsfac_read_tvzw() * 0.0254;
    ASSERT_LT(s, 250.0);
    const tag_t tall = Defined(1, {{Point(0, 0, 7), 0}, {Point(200, 1000, 7), 0}}, SO_update_dont_update);
    double width = 0, height = 0;
    double point[3] = {0, 0, 0};
    PLANE__ask_default_size(tall, &width, &height, point);
    EXPECT_NEAR(width, 250.0, kTol);
    EXPECT_NEAR(height, 1050.0, kTol);
    testsupport::ExpectNear3(point, 100, 500, 0, kTol);

    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(tall, &data);
    const CONSTR_MNGMT_offset_data_t offset{EXP_create_system_exp_tag(part.Tag(), "2"), 0};
    CONSTR_MNGMT_set_offset_and_flip(&data, &offset);
    const struct {
        int type;
        double expected[3];
        bool baseSize;
    } rows[] = {{1, {100, 500, 0}, false}, {22, {100, 500, 9}, true}, {23, {100, 500, 9}, true},
                {21, {3, 4, 0}, true},     {24, {0, 0, 0}, true},     {26, {100, 500, 0}, true},
                {32, {100, 500, 0}, true}, {39, {100, 500, 0}, true}};
    for (const auto& r : rows) {
        data.method_type = r.type;
        double shown[3] = {3, 4, 9};
        PLANE__ask_default_size_2(&data, &width, &height, shown);
        testsupport::ExpectNear3(shown, r.expected[0], r.expected[1], r.expected[2], kTol);
        EXPECT_NEAR(width, r.baseSize ? s : 250.0, kTol) << r.type;
        EXPECT_NEAR(height, r.baseSize ? s : 1050.0, kTol) << r.type;
    }
    // A reversed offset moves the other way.
    const CONSTR_MNGMT_offset_data_t reversed{offset.offset, 1};
    CONSTR_MNGMT_set_offset_and_flip(&data, &reversed);
    data.method_type = 22;
    PLANE__ask_default_size_2(&data, &width, &height, point);
    testsupport::ExpectNear3(point, 100, 500, 5, kTol);
}

// Picking offers the triangle's edges p0-p1, p1-p2, p2-p0 in turn and keeps the
// nearest hit with its values; the older drawing path draws the symbol's nine
// points at the origin; the attention point is the origin alone; a record
// without constraints is shown at its origin.
TEST_F(Planes, PickingEdgesOlderSymbolAttentionAndAnEmptyRecord) {
    const tag_t plane = Fixed({1, 2, 3}, {0, 0, 1});
    PLANE* object = Object(plane);
    static std::vector<std::vector<double>> offered;
    offered.clear();
    const double top[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, cursor[2] = {1, 2};
    SEL_distance_context_s pick;
    SEL_init_distance_context(&pick, top, cursor, NULL_TAG);
    pick.segment_distance = [](const SEL_distance_context_s*, const double* a, const double* b, double* d2,
                               double* values) {
        offered.push_back({a[0], a[1], a[2], b[0], b[1], b[2]});
        const double n = static_cast<double>(offered.size());
        *d2 = 10 - n;
        values[0] = n;
        values[1] = n + 0.5;
        return true;
    };
    EXPECT_TRUE(object->sel_distance_squared(&pick));
    ASSERT_EQ(offered.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::vector<double>& e = offered[i];
        const std::vector<double>& next = offered[(i + 1) % 3];
        EXPECT_NE(std::vector<double>(e.begin(), e.begin() + 3), std::vector<double>(e.begin() + 3, e.end())) << i;
        EXPECT_EQ(std::vector<double>(e.begin() + 3, e.end()), std::vector<double>(next.begin(), next.begin() + 3));
    }
    testsupport::ExpectNear3(offered[0].data(), 1, 2, 3, 0.0);
    EXPECT_EQ(pick.distance_squared, 7.0);
    EXPECT_EQ(pick.values[0], 3.0);
    EXPECT_EQ(pick.values[1], 3.5);

    ASSERT_TRUE(DISP_set_active_view_scale(5.0));
    DSS_DVC_set_cgpv2(false);
    DSS_regen_context_s older;
    EXPECT_TRUE(object->draw_primitives(&older));
    DSS_DVC_set_cgpv2(true);
    DISP_set_active_view_scale(1.0);
    ASSERT_EQ(older.primitives.size(), 1u);
    const std::vector<double>& v = older.primitives[0].vertices;
    ASSERT_EQ(v.size(), 27u);
    const double origin[3] = {1, 2, 3}, up[3] = {0, 0, 1};
    double symbol[8][3];
    ASSERT_EQ(dd0461(origin, up, 0.3 * ACOM_ask_MEC() * 5.0, symbol), 0);  // 0.3 screen units at scale 5
    const int order[9] = {7, -1, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 9; ++i)
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(v[3 * i + d], order[i] < 0 ? origin[d] : symbol[order[i]][d], 1e-12) << i << " " << d;

    int marker = 0;
    DSS_attention_point_context_s attention{};
    attention.data = &marker;
    EXPECT_TRUE(object->ask_attention_point(&attention));
    testsupport::ExpectNear3(attention.point, 1, 2, 3, 0.0);
    EXPECT_EQ(attention.data, &marker);

    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(plane, &data);
    data.num_constraints = data.num_geoms = 0;
    data.origin[0] = 9;
    double width = 0, height = 0, point[3] = {0, 0, 0};
    PLANE__ask_default_size_2(&data, &width, &height, point);
    testsupport::ExpectNear3(point, 9, 2, 3, 0.0);
    EXPECT_EQ(width, txsfac_read_tvzw() * 0.0254);
    EXPECT_EQ(height, width);
}

// The base size follows the work view of a persistent layout: the model length
// of 1.05 screen units there; a temporary layout or none keeps the kernel's
// scale, and a persistent layout without a work view the unit size. The older
// drawing path sizes the symbol by the scale saved with the view it draws in.
TEST_F(Planes, BaseSizeOfAPersistentLayoutAndTheScaleSavedWithTheView) {
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(Fixed({1, 2, 3}, {0, 0, 1}), &data);
    data.num_constraints = data.num_geoms = 0;
    const auto baseSize = [&data] {
        double width = 0, height = 0, point[3] = {0, 0, 0};
        PLANE__ask_default_size_2(&data, &width, &height, point);
        EXPECT_EQ(width, height);
        return width;
    };
    const double kernel = txsfac_read_tvzw() * 0.0254;
    ASSERT_TRUE(DISP_set_active_view_scale(2.0));
    ASSERT_TRUE(DISPLAY_show_layout("L1", false));
    EXPECT_EQ(baseSize(), kernel);
    ASSERT_TRUE(DISPLAY_show_layout("L1", true));
    EXPECT_EQ(baseSize(), 1.0);
    VIEW_base* work = DSS_VIEW_open("TOP");
    EXPECT_NEAR(baseSize(), 2.1, 1e-15);
    DISPLAY_clear_layout();
    EXPECT_EQ(baseSize(), kernel);

    const tag_t plane = Fixed({1, 2, 3}, {0, 0, 1});
    const auto olderSymbolSize = [plane](VIEW_base* view) {
        DSS_DVC_set_cgpv2(false);
        DSS_regen_context_s context;
        context.view = view;
        EXPECT_TRUE(Object(plane)->draw_primitives(&context));
        DSS_DVC_set_cgpv2(true);
        const std::vector<double>& v = context.primitives.at(0).vertices;
        return std::hypot(v[6] - 1, v[7] - 2, v[8] - 3);
    };
    const double mec = ACOM_ask_MEC();
    EXPECT_NEAR(olderSymbolSize(nullptr), 0.3 * mec * 2.0, 1e-12 * mec);
    EXPECT_NEAR(olderSymbolSize(work), 0.3 * mec * 2.0, 1e-12 * mec);  // nothing saved: the current scale
    ASSERT_TRUE(work->SaveScale(0.25));
    EXPECT_NEAR(olderSymbolSize(work), 0.3 * mec / 0.25, 1e-12 * mec);
    DSS_VIEW_close_all();
    DISP_set_active_view_scale(1.0);
}

// Which entity a constraint's geometry boxes as, seen through the point the
// plane is shown at (the centre of the box, onto the plane z = 0): an entry's
// face reference names its face entity; within modelling a face reference as
// geometry is its face on the top target and an edge reference its edge, while
// outside modelling a reference is no entity and boxes nothing (the origin is
// shown); in design in context an occurrence of another component boxes as its
// prototype carried into the work part, but within modelling as the prototype
// where it stands.
TEST_F(Planes, ConstraintGeometryThroughReferencesAndInContext) {
    CONSTR_MNGMT_data_t data;
    PLANE__ask_data(Defined(1, {{Point(50, 60, 70), 0}}, SO_update_dont_update), &data);
    std::fill(data.origin, data.origin + 3, 0.0);
    MTX3_s identity;
    MTX3_identity(&identity);
    std::copy(identity.m, identity.m + 9, data.matrix);
    const auto shown = [&data](tag_t geom, int faceRef, bool withinModelling) {
        CONSTR_MNGMT_data_t record = data;
        record.constraints[0].geom = geom;
        record.constraints[0].face_ref = static_cast<int>(faceRef);
        record.within_modelling = withinModelling ? 1 : 0;
        double width = 0, height = 0, point[3] = {0, 0, 0};
        PLANE__ask_default_size_2(&record, &width, &height, point);
        return Math::Point3{point[0], point[1], point[2]};
    };
    // The references name a datum plane whose corners stand about (0, 5, 5) and
    // a line from (2, 2, 2) to (4, 8, 2): solid faces and edges box nothing here.
    MTX3_s identity3;
    MTX3_identity(&identity3);
    const tag_t datum = DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, {0, 5, 5}, identity3);
    const double corners[4][3] = {{0, 4, 4}, {0, 6, 4}, {0, 6, 6}, {0, 4, 6}};
    DPLANE_set_end_points(datum, corners);
    const double ends[6] = {2, 2, 2, 4, 8, 2};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part.Tag(), ends, &line);
    const tag_t faceRef = FREF_create(datum, NULL_TAG);
    const tag_t edgeRef = EREF_create(line, NULL_TAG, NULL_TAG);
    const tag_t far = Point(50, 60, 70);
    testsupport::ExpectNear3(shown(far, 0, false), 50, 60, 0, kTol);
    testsupport::ExpectNear3(shown(far, static_cast<int>(faceRef), false), 0, 5, 0, kTol);
    testsupport::ExpectNear3(shown(faceRef, 0, true), 0, 5, 0, kTol);
    testsupport::ExpectNear3(shown(faceRef, 0, false), 0, 0, 0, 0.0);
    testsupport::ExpectNear3(shown(edgeRef, 0, true), 3, 5, 0, kTol);
    testsupport::ExpectNear3(shown(edgeRef, 0, false), 0, 0, 0, 0.0);

    // The work part placed 10 along x in an assembly, another component 20 along y;
    // the work part holds a component of its own.
    const tag_t assembly = testsupport::NewPart("plane_display_assembly");
    const tag_t other = testsupport::NewPart("plane_display_other");
    const tag_t child = testsupport::NewPart("plane_display_child");
    const double up[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 30, 0, 0, 0, 1};
    const tag_t childInstance = OCC_create_instance(part.Tag(), child, up, "CHILD");
    tag_t inChild = NULL_TAG;
    const double low[3] = {4, 5, 6};
    ES_create_point_in_part(child, low, &inChild);
    const double work[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const double beside[16] = {1, 0, 0, 0, 0, 1, 0, 20, 0, 0, 1, 0, 0, 0, 0, 1};
    const tag_t workInstance = OCC_create_instance(assembly, part.Tag(), work, "WORK");
    const tag_t otherInstance = OCC_create_instance(assembly, other, beside, "OTHER");
    const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assembly));
    const double at[3] = {1, 2, 3};
    tag_t inOther = NULL_TAG;
    ES_create_point_in_part(other, at, &inOther);
    const tag_t occurrence = OCC_establish_occurrence(OCC_find_child_part_occ_of_instance(root, otherInstance),
                                                      inOther);
    // Out of context an occurrence is boxed as itself, not as its prototype: an
    // entity occurrence of this host keeps no box, so the origin is shown.
    const Math::Point3 outOfContext = shown(occurrence, 0, false);
    CONTEXT_set_root_part_quiet(assembly);
    CONTEXT_set_work_occ(OCC_find_child_part_occ_of_instance(root, workInstance));
    ASSERT_TRUE(CONTEXT_ask_in_context());
    const Math::Point3 carried = shown(occurrence, 0, false), asItStands = shown(occurrence, 0, true);
    // Geometry down the hierarchy from the work part is not carried: boxed as
    // itself, it boxes nothing.
    const tag_t childOcc = OCC_find_child_part_occ_of_instance(OCC_find_child_part_occ_of_instance(root, workInstance),
                                                               childInstance);
    const tag_t below = OCC_establish_occurrence(childOcc, inChild);
    ASSERT_TRUE(CONTEXT_IsDownHierarchy(below));
    const Math::Point3 downHierarchy = shown(below, 0, false);
    CONTEXT_set_work_occ(NULL_TAG);
    CONTEXT_set_root_part_quiet(part.Tag());
    PART_close(assembly);
    PART_close(other);
    PART_close(child);
    testsupport::ExpectNear3(downHierarchy, 0, 0, 0, 0.0);
    testsupport::ExpectNear3(outOfContext, 0, 0, 0, 0.0);
    testsupport::ExpectNear3(carried, -9, 22, 0, kTol);
    testsupport::ExpectNear3(asItStands, 1, 2, 0, kTol);
}

// Details of drawing, boxing and picking: a slanted plane's symbol is drawn
// through its points as they are; with a view and a matrix the triangle is
// carried through the matrix and boxed on every side; the origin alone too; a
// pick context without a segment routine measures nothing; the nearest edge wins
// whichever comes first.
TEST_F(Planes, SlantedSymbolBoxesOnEverySideAndTheNearestEdge) {
    const double r14 = std::sqrt(14.0);
    const Math::Vector3 slanted{1 / r14, 2 / r14, 3 / r14};
    const tag_t plane = Fixed({1, 2, 3}, {slanted.x, slanted.y, slanted.z});
    PLANE* object = Object(plane);
    const double zero[3] = {0, 0, 0};
    double symbol[8][3];
    ASSERT_EQ(dd0461(zero, slanted.data(), 0.3, symbol), 0);
    DSS_regen_context_s context;
    EXPECT_TRUE(object->draw_primitives(&context));
    const std::vector<double>& v = context.primitives.at(0).vertices;
    const int order[9] = {7, -1, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 9; ++i)
        if (order[i] >= 0) {
            for (int d = 0; d < 3; ++d) {
                EXPECT_EQ(v.at(3 * i + d), symbol[order[i]][d]) << i << " " << d;
            }
        }

    MTX4_s shift;
    MTX4_identity(&shift);
    shift.m[3] = 10;
    BOX3_s box;
    BOX3_init_empty(&box);
    EXPECT_TRUE(object->ask_box_in_view(nullptr, &shift, &box));
    EXPECT_EQ((std::vector<double>{box.min_x, box.max_x, box.min_y, box.max_y, box.min_z, box.max_z}),
              (std::vector<double>{11, 11, 2, 2, 3, 3}));
    VIEW_base* view = DSS_VIEW_open("slanted plane");
    BOX3_s plain, shifted;
    BOX3_init_empty(&plain);
    BOX3_init_empty(&shifted);
    EXPECT_TRUE(object->ask_box_in_view(view, nullptr, &plain));
    EXPECT_TRUE(object->ask_box_in_view(view, &shift, &shifted));
    // The triangle: the origin and the origin offset by symbol points 2 and 5.
    const double origin[3] = {1, 2, 3};
    double corners[3][3] = {{1, 2, 3}};
    Display::ScreenPoint(origin, symbol[2]).ComputePositionInView(view, corners[1]);
    Display::ScreenPoint(origin, symbol[5]).ComputePositionInView(view, corners[2]);
    DSS_VIEW_close_all();
    for (int axis = 0; axis < 3; ++axis) {
        const double low = std::min({corners[0][axis], corners[1][axis], corners[2][axis]});
        const double high = std::max({corners[0][axis], corners[1][axis], corners[2][axis]});
        const double got[6] = {plain.min_x, plain.max_x, plain.min_y, plain.max_y, plain.min_z, plain.max_z};
        EXPECT_EQ(got[2 * axis], low) << axis;
        EXPECT_EQ(got[2 * axis + 1], high) << axis;
    }
    EXPECT_NEAR(shifted.min_x, plain.min_x + 10, 1e-12);
    EXPECT_NEAR(shifted.max_x, plain.max_x + 10, 1e-12);
    EXPECT_EQ(shifted.min_y, plain.min_y);
    EXPECT_EQ(shifted.max_y, plain.max_y);

    const double top[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, cursor[2] = {1, 2};
    SEL_distance_context_s pick;
    SEL_init_distance_context(&pick, top, cursor, NULL_TAG);
    pick.segment_distance = nullptr;
    EXPECT_FALSE(object->sel_distance_squared(&pick));
    EXPECT_EQ(pick.distance_squared, 1e20);
    static int offered = 0;
    offered = 0;
    pick.segment_distance = [](const SEL_distance_context_s*, const double*, const double*, double* d2,
                               double* values) {
        static constexpr double kDistances[3] = {5, 9, 7};
        *d2 = kDistances[offered];
        values[0] = values[1] = offered++;
        return true;
    };
    EXPECT_TRUE(object->sel_distance_squared(&pick));
    EXPECT_EQ(pick.distance_squared, 5.0);
    EXPECT_EQ(pick.values[0], 0.0);
}
