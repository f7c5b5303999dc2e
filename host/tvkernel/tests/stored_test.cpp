// Stored bodies: a body written to its stored form and read back is a new body
// whose faces, edges and vertices come in the same order with the same geometry;
// damaged forms are refused without a body.
#include "testsupport/kernel.h"
#include "testsupport/stored_body.h"
#include "tvkernel/tvkernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::EdgesOf;
using testsupport::FacesOf;
using testsupport::Frame;
using testsupport::StoredForm;
using testsupport::TakeKernelArray;

namespace {

std::vector<int> VerticesOf(int body) {
    int n = 0;
    int* vertices = nullptr;
    EXPECT_EQ(TK_BODY_ask_vertices(body, &n, &vertices), TK_ERROR_no_errors);
    return TakeKernelArray(vertices, n);
}

TK_CLASS_t ClassOf(int entity) {
    TK_CLASS_t cls = TK_CLASS_null;
    TK_ENTITY_ask_class(entity, &cls);
    return cls;
}

void ExpectSameBox(int a, int b) {
    TK_BOX_s ba{}, bb{};
    ASSERT_EQ(TK_TOPOL_find_box(a, &ba), TK_ERROR_no_errors);
    ASSERT_EQ(TK_TOPOL_find_box(b, &bb), TK_ERROR_no_errors);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(ba.coord[i], bb.coord[i], 1e-12) << i;
}

// Position by position: the same kind of surface and curve, the same interval,
// ends and middle of each edge, the same vertex positions.
void ExpectSameTopologyInOrder(int original, int copy) {
    const std::vector<int> fa = FacesOf(original), fb = FacesOf(copy);
    ASSERT_EQ(fa.size(), fb.size());
    for (std::size_t i = 0; i < fa.size(); ++i) {
        int sa = 0, sb = 0;
        TK_FACE_ask_surf(fa[i], &sa);
        TK_FACE_ask_surf(fb[i], &sb);
        EXPECT_EQ(ClassOf(sa), ClassOf(sb)) << "face " << i;
        ExpectSameBox(fa[i], fb[i]);
    }
    const std::vector<int> ea = EdgesOf(original), eb = EdgesOf(copy);
    ASSERT_EQ(ea.size(), eb.size());
    for (std::size_t i = 0; i < ea.size(); ++i) {
        int ca = 0, cb = 0;
        TK_VECTOR_s ends_a[2], ends_b[2];
        TK_INTERVAL_s ia, ib;
        TK_LOGICAL_t sense = 0;
        ASSERT_EQ(TK_EDGE_ask_geometry(ea[i], &ca, ends_a, &ia, &sense), TK_ERROR_no_errors);
        ASSERT_EQ(TK_EDGE_ask_geometry(eb[i], &cb, ends_b, &ib, &sense), TK_ERROR_no_errors);
        EXPECT_EQ(ClassOf(ca), ClassOf(cb)) << "edge " << i;
        EXPECT_EQ(ia.value[0], ib.value[0]) << "edge " << i;
        EXPECT_EQ(ia.value[1], ib.value[1]) << "edge " << i;
        for (int end = 0; end < 2; ++end)
            testsupport::ExpectNear3(ends_b[end], ends_a[end].coord[0], ends_a[end].coord[1], ends_a[end].coord[2], 0);
        TK_VECTOR_s mid_a[1], mid_b[1];
        const double t = 0.5 * (ia.value[0] + ia.value[1]);
        TK_CURVE_eval(ca, t, 0, mid_a);
        TK_CURVE_eval(cb, t, 0, mid_b);
        testsupport::ExpectNear3(mid_b[0], mid_a[0].coord[0], mid_a[0].coord[1], mid_a[0].coord[2], 0);
    }
    const std::vector<int> va = VerticesOf(original), vb = VerticesOf(copy);
    ASSERT_EQ(va.size(), vb.size());
    for (std::size_t i = 0; i < va.size(); ++i) {
        TK_VECTOR_s pa, pb;
        TK_VERTEX_ask_position(va[i], &pa);
        TK_VERTEX_ask_position(vb[i], &pb);
        testsupport::ExpectNear3(pb, pa.coord[0], pa.coord[1], pa.coord[2], 0);
    }
}

int Block() {
    TK_AXIS2_sf_s frame = Frame(1, 2, 3, {{0, 0.6, 0.8}}, {{1, 0, 0}});
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_block(0.04, 0.02, 0.01, &frame, &body), TK_ERROR_no_errors);
    return body;
}

int Cylinder() {
    TK_AXIS2_sf_s frame = Frame();
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_cyl(0.02, 0.05, &frame, &body), TK_ERROR_no_errors);
    return body;
}

int Sphere() {
    TK_AXIS2_sf_s frame = Frame();
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_sphere(0.02, &frame, &body), TK_ERROR_no_errors);
    return body;
}

int Cone() {
    TK_AXIS2_sf_s frame = Frame();
    int body = 0;
    EXPECT_EQ(TK_BODY_create_solid_cone(0.02, 0.05, 0.3, &frame, &body), TK_ERROR_no_errors);
    return body;
}

int BlendedBlock() {
    const int body = Block();
    int edge = EdgesOf(body)[0];
    EXPECT_EQ(TK_BODY_blend_edges(body, 1, &edge, 0.002), TK_ERROR_no_errors);
    return body;
}

// A face of a block and a face of a cone sewn into one sheet of two faces.
int SewnSheet() {
    int block = Block(), cone = Cone(), sheet = 0, sheets = 0;
    const int faces[2] = {FacesOf(block)[0], FacesOf(cone)[0]};
    EXPECT_EQ(TK_FACE_sew(2, faces, 1e-6, &sheet, &sheets), TK_ERROR_no_errors);
    int made[2] = {block, cone};
    TK_ENTITY_delete(2, made);
    return sheet;
}

}  // namespace

TEST(StoredBodies, ReadBackInTheSameOrderWithNewTags) {
    struct Case {
        const char* name;
        int (*make)();
        std::size_t faces, edges;
    };
    const Case cases[] = {
        {"block", Block, 6, 12},
        {"cylinder", Cylinder, 3, 2},
        {"loft", testsupport::BSplineLoft, 3, 2},
        {"B-spline sheet", [] { return testsupport::BSplineSheet(0.1); }, 1, 4},
        // The reading checks the shape: every kind of body the kernel makes passes.
        {"periodic loft", [] { return testsupport::PeriodicLoft(1.0); }, 3, 2},
        {"sphere", Sphere, 1, 0},
        {"cone", Cone, 3, 2},
        {"blended block", BlendedBlock, 7, 15},
        {"sewn sheet", SewnSheet, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int body = c.make();
        ASSERT_NE(body, 0);
        const std::string form = StoredForm(body);
        int copy = 0;
        ASSERT_EQ(TK_BODY_read_from_memory(static_cast<int>(form.size()), form.data(), &copy), TK_ERROR_no_errors);
        EXPECT_EQ(FacesOf(copy).size(), c.faces);
        EXPECT_EQ(EdgesOf(copy).size(), c.edges);
        ExpectSameTopologyInOrder(body, copy);
        int type = 0, copyType = 0;
        TK_BODY_ask_type(body, &type);
        TK_BODY_ask_type(copy, &copyType);
        EXPECT_EQ(copyType, type);
        // Tags are new: above every tag the original's topology has.
        for (int e : EdgesOf(copy)) EXPECT_GT(e, EdgesOf(body).back());
        int owner = 0;
        EXPECT_EQ(TK_TOPOL_ask_body(FacesOf(copy).back(), &owner), TK_ERROR_no_errors);
        EXPECT_EQ(owner, copy);
        // Read twice, two bodies; deleting the original leaves the copy whole.
        int again = 0;
        ASSERT_EQ(TK_BODY_read_from_memory(static_cast<int>(form.size()), form.data(), &again), TK_ERROR_no_errors);
        EXPECT_NE(again, copy);
        ExpectSameTopologyInOrder(copy, again);
        int gone[2] = {body, again};
        ASSERT_EQ(TK_ENTITY_delete(2, gone), TK_ERROR_no_errors);
        EXPECT_EQ(EdgesOf(copy).size(), c.edges);
        TK_ENTITY_delete(1, &copy);
    }
}

TEST(StoredBodies, DamagedFormsAndWrongArgumentsAreRefused) {
    const int body = Block();
    const std::string form = StoredForm(body);
    const int before = TK_SESSION_ask_entity_count();
    int copy = -1;
    // Cut short anywhere, the form is refused.
    for (std::size_t n :
         {std::size_t{1}, std::size_t{16}, form.size() / 3, form.size() / 2, form.size() - 8, form.size() - 1}) {
        EXPECT_EQ(TK_BODY_read_from_memory(static_cast<int>(n), form.data(), &copy), TK_ERROR_bad_value) << n;
        EXPECT_EQ(copy, 0);
    }
    const std::string garbage(200, 'x');
    EXPECT_EQ(TK_BODY_read_from_memory(static_cast<int>(garbage.size()), garbage.data(), &copy), TK_ERROR_bad_value);
    EXPECT_EQ(TK_BODY_read_from_memory(0, form.data(), &copy), TK_ERROR_bad_value);
    EXPECT_EQ(TK_BODY_read_from_memory(10, nullptr, &copy), TK_ERROR_null_argument);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), before);

    int n = -1;
    char* bytes = reinterpret_cast<char*>(&n);
    EXPECT_EQ(TK_BODY_write_to_memory(FacesOf(body).front(), &n, &bytes), TK_ERROR_wrong_class);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(TK_BODY_write_to_memory(body, nullptr, &bytes), TK_ERROR_null_argument);
    int owner = -1;
    const int line = testsupport::Line({{0, 0, 0}}, {{1, 0, 0}});
    EXPECT_EQ(TK_TOPOL_ask_body(line, &owner), TK_ERROR_wrong_class);
    EXPECT_EQ(owner, 0);
    int gone[2] = {body, line};
    TK_ENTITY_delete(2, gone);
    EXPECT_EQ(TK_BODY_write_to_memory(body, &n, &bytes), TK_ERROR_not_an_entity);
}

// Damaged copies of real forms are refused or read as a whole body; crafted ones
// (a pole count that would allocate tens of gigabytes, orientations outside the
// enumeration, a shape named before it is read, periodic rings asked 10^12
// periods away, which OpenCASCADE steps through a period at a time) are refused
// before the reader sees them. Nothing of a refused form stays in the session.
TEST(StoredBodies, DamagedAndCraftedFormsAreRefusedOrReadWhole) {
    constexpr double kPeriod = 1e-6;
    const int loft = testsupport::BSplineLoft(), periodic = testsupport::PeriodicLoft(kPeriod);
    const std::string loftForm = StoredForm(loft), periodicForm = StoredForm(periodic);
    int copy = 0;
    ASSERT_EQ(TK_BODY_read_from_memory(static_cast<int>(periodicForm.size()), periodicForm.data(), &copy),
              TK_ERROR_no_errors);
    TK_ENTITY_delete(1, &copy);
    const int before = TK_SESSION_ask_entity_count();

    for (const testsupport::NamedForm& c : testsupport::CraftedForms(loftForm, periodicForm, kPeriod)) {
        SCOPED_TRACE(c.name);
        copy = -1;
        EXPECT_EQ(TK_BODY_read_from_memory(static_cast<int>(c.form.size()), c.form.data(), &copy), TK_ERROR_bad_value);
        EXPECT_EQ(copy, 0);
        EXPECT_EQ(TK_SESSION_ask_entity_count(), before);
    }
    int read = 0, refused = 0;
    for (const std::string* form : {&loftForm, &periodicForm}) {
        for (const testsupport::NamedForm& c : testsupport::DamagedForms(*form, 24, 96)) {
            SCOPED_TRACE(c.name);
            copy = -1;
            const TK_ERROR_t err = TK_BODY_read_from_memory(static_cast<int>(c.form.size()), c.form.data(), &copy);
            if (err == TK_ERROR_no_errors) {
                ++read;
                EXPECT_FALSE(FacesOf(copy).empty() && EdgesOf(copy).empty());
                TK_BOX_s box{};
                EXPECT_EQ(TK_TOPOL_find_box(copy, &box), TK_ERROR_no_errors);
                TK_ENTITY_delete(1, &copy);
            } else {
                ++refused;
                EXPECT_EQ(err, TK_ERROR_bad_value);
                EXPECT_EQ(copy, 0);
            }
            EXPECT_EQ(TK_SESSION_ask_entity_count(), before);
        }
    }
    EXPECT_GT(refused, 0);
    int made[2] = {loft, periodic};
    TK_ENTITY_delete(2, made);
}
