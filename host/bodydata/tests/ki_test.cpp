// The kernel interface on real bodies: edge and curve queries, face lists and
// surface data, the extreme point of an edge (against a dense sampling of the
// edge) and the hit list that decides between a returned and a raised failure.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bedrock/error.h"
#include "bodydata/ki.h"
#include "numera/mtx.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

using testsupport::CodeOf;
using testsupport::EdgesOf;
using testsupport::Frame;
using testsupport::TakeKernelArray;

namespace {

// The top ring edge of a cylinder of radius 2 and height 3 on the XY plane.
struct Cylinder {
    int body = 0;
    int top = 0;
    Cylinder() {
        TK_AXIS2_sf_s f = Frame(1, 0, 0);
        EXPECT_EQ(TK_BODY_create_solid_cyl(2.0, 3.0, &f, &body), TK_ERROR_no_errors);
        for (int e : EdgesOf(body)) {
            TK_BOX_s box;
            TK_TOPOL_find_box(e, &box);
            if (box.coord[2] > 2.9) top = e;
        }
    }
    ~Cylinder() { TK_ENTITY_delete(1, &body); }
};

// A loft between two wavy closed B-curves: its edges are periodic B-curves.
int WavyLoft() {
    int profiles[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const int n = 12;
        std::vector<double> vertices;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n, r = 2.0 + 0.4 * std::cos(5 * a) + 0.1 * k;
            vertices.insert(vertices.end(), {r * std::cos(a), r * std::sin(a), 2.0 * k + 0.05 * std::sin(3 * a)});
        }
        std::vector<double> knots;
        std::vector<int> mult;
        for (int i = 0; i <= n; ++i) {
            knots.push_back(i);
            mult.push_back(1);
        }
        TK_BCURVE_sf_s sf{3, n, 3, 0, vertices.data(), n + 1, mult.data(), knots.data(), 1, 0};
        EXPECT_EQ(TK_BCURVE_create(&sf, &profiles[k]), TK_ERROR_no_errors);
    }
    int body = 0;
    EXPECT_EQ(TK_BODY_make_lofted(2, profiles, &body), TK_ERROR_no_errors);
    TK_ENTITY_delete(2, profiles);
    return body;
}

// The lexicographic maximum (Z, then X, then Y) over a dense sampling of the
// edge: the independent reference for KI_enexen. Only samples level to rounding
// tie, so that a curved maximum is not widened into a window.
std::vector<double> SampledExtreme(int edge, const MTX3_s& m, int samples) {
    int curve = 0;
    TK_VECTOR_s ends[2];
    TK_INTERVAL_s interval;
    TK_LOGICAL_t sense;
    TK_EDGE_ask_geometry(edge, &curve, ends, &interval, &sense);
    std::vector<std::vector<double>> pts;
    for (int i = 0; i <= samples; ++i) {
        const double t = interval.value[0] + (interval.value[1] - interval.value[0]) * i / samples;
        TK_VECTOR_s p[1];
        TK_CURVE_eval(curve, t, 0, p);
        pts.push_back({p[0].coord[0], p[0].coord[1], p[0].coord[2]});
    }
    auto along = [&](const std::vector<double>& p, int row) {
        return m.m[3 * row] * p[0] + m.m[3 * row + 1] * p[1] + m.m[3 * row + 2] * p[2];
    };
    std::vector<std::vector<double>> keep = pts;
    for (int row : {2, 0, 1}) {
        double top = -INFINITY;
        for (const auto& p : keep) top = std::max(top, along(p, row));
        std::vector<std::vector<double>> next;
        for (const auto& p : keep)
            if (along(p, row) >= top - 1e-12) next.push_back(p);
        keep = next;
    }
    return keep.front();
}

TEST(KiCurves, RingEdgeOfACylinderIsAPeriodicCircleCoveredWhole) {
    Cylinder cyl;
    ASSERT_NE(cyl.top, 0);
    int curve = 0, sense = 0;
    double range[2];
    ASSERT_EQ(KI_ougeef(cyl.top, 1, &curve, &sense, range), KI_ERROR_none);
    TK_CLASS_t cls;
    TK_ENTITY_ask_class(curve, &cls);
    EXPECT_EQ(cls, TK_CLASS_circle);
    EXPECT_EQ(sense, 1);
    double interval[2];
    int codes[2];
    ASSERT_EQ(KI_encupa(curve, interval, codes), KI_ERROR_none);
    EXPECT_EQ(codes[0], KI_PARAM_periodic);
    EXPECT_EQ(codes[1], KI_PARAM_periodic);
    // The edge covers the whole period: the closed-edge test of its callers.
    EXPECT_NEAR((range[1] - range[0]) - (interval[1] - interval[0]), 0.0, 1e-10);
    EXPECT_NEAR(range[1] - range[0], 2 * M_PI, 1e-10);

    // The fin of the edge gives the same curve, with its own sense.
    int n = 0;
    int* fins = nullptr;
    TK_EDGE_ask_fins(cyl.top, &n, &fins);
    for (int fin : TakeKernelArray(fins, n)) {
        int finCurve = 0, finSense = -1;
        ASSERT_EQ(KI_ougeef(fin, 0, &finCurve, &finSense, nullptr), KI_ERROR_none);
        EXPECT_EQ(finCurve, curve);
        TK_LOGICAL_t positive = 0;
        TK_FIN_is_positive(fin, &positive);
        EXPECT_EQ(finSense, positive ? 1 : 0);
    }
}

TEST(KiCurves, OpenAndUnboundedCurvesHaveTheirOwnEndCodes) {
    int line = 0;
    TK_LINE_sf_s sf{{{{0, 0, 0}}, {{1, 0, 0}}}};
    ASSERT_EQ(TK_LINE_create(&sf, &line), TK_ERROR_no_errors);
    double interval[2];
    int codes[2];
    ASSERT_EQ(KI_encupa(line, interval, codes), KI_ERROR_none);
    EXPECT_EQ(codes[0], KI_PARAM_unbounded);
    EXPECT_EQ(codes[1], KI_PARAM_unbounded);

    double vertices[] = {0, 0, 0, 1, 1, 0, 2, 0, 0};
    double knots[] = {0, 1};
    int mult[] = {3, 3};
    TK_BCURVE_sf_s bsf{2, 3, 3, 0, vertices, 2, mult, knots, 0, 0};
    int bcurve = 0;
    ASSERT_EQ(TK_BCURVE_create(&bsf, &bcurve), TK_ERROR_no_errors);
    ASSERT_EQ(KI_encupa(bcurve, interval, codes), KI_ERROR_none);
    EXPECT_EQ(codes[0], KI_PARAM_bounded);
    EXPECT_EQ(codes[1], KI_PARAM_bounded);
    EXPECT_DOUBLE_EQ(interval[0], 0.0);
    EXPECT_DOUBLE_EQ(interval[1], 1.0);

    // The older form gives the codes as a list to read item by item; it answers
    // its failures as codes rather than raising them.
    int list = 0, count = 0, item = 0;
    ASSERT_EQ(encupa(line, interval, &list, &count), KI_ERROR_none);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(gtinli(list, 1, &item), KI_ERROR_none);
    EXPECT_EQ(item, KI_PARAM_unbounded);
    EXPECT_EQ(gtinli(list, 3, &item), KI_ERROR_bad_list);
    EXPECT_EQ(gtinli(list, 0, &item), KI_ERROR_bad_list);
    EXPECT_EQ(delist(list), KI_ERROR_none);
    EXPECT_EQ(delist(list), KI_ERROR_bad_list);
    EXPECT_EQ(gtinli(list, 1, &item), KI_ERROR_bad_list);
    EXPECT_EQ(encupa(0, interval, &list, &count), KI_ERROR_wrong_entity);
    EXPECT_EQ(list, 0);

    int both[2] = {line, bcurve};
    TK_ENTITY_delete(2, both);
}

TEST(KiFaces, FacesOfAnEdgeWithTheirSurfaceData) {
    Cylinder cyl;
    int n = 0, list = 0;
    ASSERT_EQ(KI_idcoen(cyl.top, KI_CODE_faces, &n, &list), KI_ERROR_none);
    ASSERT_EQ(n, 2);
    int faces[2];
    ASSERT_EQ(KI_gttgli(list, 1, 2, faces), KI_ERROR_none);
    int seen = 0;
    for (int face : faces) {
        int surface = 0, reversed = -1, type = 0;
        double location[3], axis[3];
        ASSERT_EQ(KI_idsoff(face, &surface, &reversed), KI_ERROR_none);
        TK_LOGICAL_t opposed = 0;
        int s = 0;
        TK_FACE_ask_oriented_surf(face, &s, &opposed);
        EXPECT_EQ(surface, s);
        EXPECT_EQ(reversed, opposed ? 1 : 0);
        ASSERT_EQ(KI_outsur(surface, &type, location, axis), KI_ERROR_none);
        if (type == TK_CLASS_plane) {
            EXPECT_NEAR(location[2], 3.0, 1e-12);
            EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-12);
            ++seen;
        } else {
            EXPECT_EQ(type, TK_CLASS_cyl);
            EXPECT_NEAR(location[0], 1.0, 1e-12);  // on the axis through (1, 0, 0)
            EXPECT_NEAR(location[1], 0.0, 1e-12);
            EXPECT_NEAR(std::fabs(axis[2]), 1.0, 1e-12);
            seen += 10;
        }
    }
    EXPECT_EQ(seen, 11);
    EXPECT_EQ(KI_delist(list), KI_ERROR_none);

    // A sphere gives its centre and no axis.
    TK_AXIS2_sf_s f = Frame(0, 0, 5);
    TK_SPHERE_sf_s ssf{f, 1.0};
    int sphere = 0;
    ASSERT_EQ(TK_SPHERE_create(&ssf, &sphere), TK_ERROR_no_errors);
    int type = 0;
    double location[3], axis[3];
    ASSERT_EQ(KI_outsur(sphere, &type, location, axis), KI_ERROR_none);
    EXPECT_EQ(type, TK_CLASS_sphere);
    EXPECT_DOUBLE_EQ(location[2], 5.0);
    EXPECT_EQ(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2], 0.0);
    TK_ENTITY_delete(1, &sphere);
}

TEST(KiHitList, ListedFailuresReturnOthersRaiseAndTheListLastsOneCall) {
    Cylinder cyl;
    int type = 0;
    double location[3], axis[3];
    // An edge is no surface.
    EXPECT_EQ(CodeOf([&] { KI_outsur(cyl.top, &type, location, axis); }), KI_ERROR_wrong_entity);
    const int tolerated[] = {KI_ERROR_no_geometry, KI_ERROR_wrong_entity};
    KI_error_vset_hit_list(2, tolerated);
    EXPECT_EQ(KI_outsur(cyl.top, &type, location, axis), KI_ERROR_wrong_entity);
    EXPECT_THROW(KI_outsur(cyl.top, &type, location, axis), Orvo::Error::Severe);  // the list is used up
    // A successful call uses the list up too.
    KI_error_vset_hit_list(2, tolerated);
    int surface = 0, reversed = 0;
    int n = 0, list = 0;
    ASSERT_EQ(KI_idcoen(cyl.top, KI_CODE_faces, &n, &list), KI_ERROR_none);
    EXPECT_THROW(KI_idsoff(cyl.top, &surface, &reversed), Orvo::Error::Severe);

    // Lists: reading outside, deleting twice.
    int tags[3];
    const int listErrors[] = {KI_ERROR_bad_list};
    KI_error_vset_hit_list(1, listErrors);
    EXPECT_EQ(KI_gttgli(list, 2, 2, tags), KI_ERROR_bad_list);
    ASSERT_EQ(KI_delist(list), KI_ERROR_none);
    KI_error_vset_hit_list(1, listErrors);
    EXPECT_EQ(KI_delist(list), KI_ERROR_bad_list);
}

// The mild-errors switch: kept for the session, each setting answering the one
// it replaces; the guard puts back what it found however its scope ends, also
// when nested; and with the switch on a kernel failure still comes back (this
// kernel reports no error it would count as mild).
TEST(KiMildErrors, SwitchIsKeptAndTheGuardPutsBackWhatItFound) {
    ASSERT_FALSE(KI__ask_ignore_mild_errors());
    EXPECT_FALSE(KI__set_ignore_mild_errors(true));
    EXPECT_TRUE(KI__ask_ignore_mild_errors());
    EXPECT_TRUE(KI__set_ignore_mild_errors(false));
    EXPECT_FALSE(KI__ask_ignore_mild_errors());
    {
        const Orvo::BodyData::IgnoringMildErrors outer;
        EXPECT_TRUE(KI__ask_ignore_mild_errors());
        {
            const Orvo::BodyData::IgnoringMildErrors inner;
            EXPECT_TRUE(KI__ask_ignore_mild_errors());
        }
        EXPECT_TRUE(KI__ask_ignore_mild_errors());
    }
    EXPECT_FALSE(KI__ask_ignore_mild_errors());

    Cylinder cyl;
    int type = 0;
    double location[3], axis[3];
    EXPECT_EQ(CodeOf([&] {
                  const Orvo::BodyData::IgnoringMildErrors mild;
                  KI_outsur(cyl.top, &type, location, axis);
              }),
              KI_ERROR_wrong_entity);
    EXPECT_FALSE(KI__ask_ignore_mild_errors());
    KI__set_ignore_mild_errors(true);
    {
        const Orvo::BodyData::IgnoringMildErrors mild;
    }
    EXPECT_TRUE(KI__ask_ignore_mild_errors());
    KI__set_ignore_mild_errors(false);
}

TEST(KiExtreme, RingInItsOwnPlaneTiesOnZAndIsDecidedByX) {
    Cylinder cyl;
    // Z along the cylinder's axis: the whole rim is level; X decides.
    MTX3_s frame;
    const double z[3] = {0, 0, 1};
    ASSERT_EQ(MTX3_init_z(z, &frame), 1);
    double p[3];
    ASSERT_EQ(KI_enexen(cyl.top, &frame, p), KI_ERROR_none);
    // Centre (1, 0, 3) plus the radius along the frame's X axis.
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(p[k], (k == 0 ? 1.0 : 0.0) + 2.0 * frame.m[k], 1e-9) << k;
    EXPECT_NEAR(p[2], 3.0, 1e-12);

    // A tilted Z: the unique highest point c + r unit(d - (d.n) n).
    const double d[3] = {0.6, -0.8, 0.5};
    ASSERT_EQ(MTX3_init_z(d, &frame), 1);
    ASSERT_EQ(KI_enexen(cyl.top, &frame, p), KI_ERROR_none);
    const double len = std::hypot(0.6, 0.8);
    EXPECT_NEAR(p[0], 1.0 + 2.0 * 0.6 / len, 1e-9);
    EXPECT_NEAR(p[1], -2.0 * 0.8 / len, 1e-9);

    // The parameter of that point on the edge.
    double t = 0;
    ASSERT_EQ(KI_clpten(cyl.top, p, &t), KI_ERROR_none);
    int curve = 0, sense = 0;
    double range[2];
    KI_ougeef(cyl.top, 1, &curve, &sense, range);
    TK_VECTOR_s q[1];
    TK_CURVE_eval(curve, t, 0, q);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[0].coord[k], p[k], 1e-9);
    EXPECT_GE(t, range[0] - 1e-12);
    EXPECT_LE(t, range[1] + 1e-12);
}

TEST(KiExtreme, WavyBsplineEdgesAgreeWithADenseSampling) {
    int body = WavyLoft();
    ASSERT_NE(body, 0);
    const double directions[][3] = {{0.3, 0.2, 0.9}, {1, 0, 0}, {0.1, -1, 0.05}, {0, 0, -1}, {-0.7, 0.7, 0}};
    int checked = 0;
    for (int edge : EdgesOf(body)) {
        int curve = 0, sense = 0;
        double range[2];
        if (KI_ougeef(edge, 1, &curve, &sense, range) != KI_ERROR_none) continue;
        TK_CLASS_t cls;
        TK_ENTITY_ask_class(curve, &cls);
        if (cls != TK_CLASS_bcurve) continue;
        for (const auto& d : directions) {
            MTX3_s frame;
            ASSERT_EQ(MTX3_init_z(d, &frame), 1);
            double p[3];
            ASSERT_EQ(KI_enexen(edge, &frame, p), KI_ERROR_none);
            std::vector<double> ref = SampledExtreme(edge, frame, 200000);
            // The sampled reference is within half a sample step (about 3e-5) of the truth.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], ref[k], 1e-4) << "edge " << edge << " axis " << k;
            // And it is never beaten by a sample along Z.
            double pz = frame.m[6] * p[0] + frame.m[7] * p[1] + frame.m[8] * p[2];
            double rz = frame.m[6] * ref[0] + frame.m[7] * ref[1] + frame.m[8] * ref[2];
            EXPECT_GE(pz, rz - 1e-9);
            ++checked;
        }
    }
    EXPECT_GE(checked, 10);
    TK_ENTITY_delete(1, &body);
}

TEST(KiArguments, BadEntitiesAndOutputsAreRefused) {
    Cylinder cyl;
    const int all[] = {KI_ERROR_wrong_entity, KI_ERROR_bad_argument, KI_ERROR_bad_point, KI_ERROR_no_geometry};
    int curve = 0, sense = 0, codes[2], n = 0, list = 0, surface = 0, reversed = 0;
    double range[2], p[3], t = 0;
    MTX3_s frame;
    MTX3_identity(&frame);
    const double nan3[3] = {NAN, 0, 0};
    KI_error_vset_hit_list(4, all);
    EXPECT_EQ(KI_ougeef(cyl.body, 0, &curve, &sense, range), KI_ERROR_wrong_entity);
    KI_error_vset_hit_list(4, all);
    EXPECT_EQ(KI_ougeef(cyl.top, 2, &curve, &sense, range), KI_ERROR_bad_argument);
    KI_error_vset_hit_list(4, all);
    EXPECT_EQ(KI_encupa(cyl.top, range, codes), KI_ERROR_wrong_entity);
    KI_error_vset_hit_list(4, all);
    EXPECT_EQ(KI_enexen(cyl.body, &frame, p), KI_ERROR_wrong_entity);
    KI_error_vset_hit_list(4, all);
    EXPECT_EQ(KI_clpten(cyl.top, nan3, &t), KI_ERROR_bad_point);
    KI_error_vset_hit_list(4, all);
    EXPECT_EQ(KI_idcoen(cyl.top, 5003, &n, &list), KI_ERROR_bad_argument);
    KI_error_vset_hit_list(4, all);
    EXPECT_EQ(KI_idsoff(cyl.top, &surface, &reversed), KI_ERROR_wrong_entity);
    EXPECT_EQ(curve, 0);
    EXPECT_EQ(list, 0);
}

}  // namespace

TEST(KiEntities, DeletedWholeOrNotAtAll) {
    const int sheet = testsupport::BSplineSheet(1.0);
    const int entities = TK_SESSION_ask_entity_count();
    const int both[2] = {sheet, 999999};
    const int listed = KI_ERROR_wrong_entity;
    KI_error_vset_hit_list(1, &listed);
    EXPECT_EQ(KI_delent(2, both), KI_ERROR_wrong_entity);  // one dead tag: nothing deleted
    EXPECT_EQ(TK_SESSION_ask_entity_count(), entities);
    EXPECT_EQ(KI_delent(1, &sheet), KI_ERROR_none);
    EXPECT_LT(TK_SESSION_ask_entity_count(), entities);
}
