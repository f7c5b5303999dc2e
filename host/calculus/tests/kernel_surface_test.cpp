// Kernel surfaces and faces through the evaluator surfaces: part units,
// parameter boxes, closure, derivatives, normals and the installed resolver.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <memory>

#include "bedrock/memory.h"
#include "calculus/surface.h"
#include "numera/tol.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

namespace {

using namespace testsupport;
using Orvo::Math::Norm;

TEST(KernelSurfaces, CylinderInPartUnitsWithDerivativesAndNormals) {
    // Radius 0.002 kernel metres: 2 mm for the part.
    TK_CYL_sf_s sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 0.002};
    TK_ENTITY_t cyl = 0;
    ASSERT_EQ(TK_CYL_create(&sf, &cyl), TK_ERROR_no_errors);
    {
        EvaluatorMemoryBalance balance;  // the surface gives its evaluator memory back
        EvaluatorSurface s(EVS_create_kernel_surface(cyl));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->type, SURF_TYPE_KERNEL);
        EXPECT_EQ(s->closure_u + s->closure_v, 1);  // around the axis only
        double box[4];
        ASSERT_EQ(evsrfp(s.get(), box), 0);
        for (double b : box) EXPECT_TRUE(std::isfinite(b));
        const double k2p = pxsfac.kernel_to_part;
        const double uv[2] = {0.5 * (box[0] + box[1]) + 0.3, 0.001};
        SRF_VALUE v, a, b;
        ASSERT_EQ(evsrfe(s.get(), SRF_REQ_ALL, uv, &v), 0);
        EXPECT_NEAR(std::hypot(v.position[0], v.position[1]), 0.002 * k2p, 1e-9);
        EXPECT_NEAR(Norm(v.normal), 1.0, 1e-12);
        // The normal is radial.
        EXPECT_NEAR(std::fabs(v.normal[0] * v.position[0] + v.normal[1] * v.position[1]),
                    std::hypot(v.position[0], v.position[1]), 1e-9);
        // Derivatives agree with differences of positions in both directions.
        const double h = 1e-6;
        for (int dir = 0; dir < 2; ++dir) {
            double uva[2] = {uv[0], uv[1]}, uvb[2] = {uv[0], uv[1]};
            uva[dir] -= h;
            uvb[dir] += h;
            ASSERT_EQ(evsrfe(s.get(), SRF_REQ_SU, uva, &a), 0);
            ASSERT_EQ(evsrfe(s.get(), SRF_REQ_SU, uvb, &b), 0);
            const double* d = dir == 0 ? v.su : v.sv;
            const double* dd = dir == 0 ? v.suu : v.svv;
            const double* da = dir == 0 ? a.su : a.sv;
            const double* db = dir == 0 ? b.su : b.sv;
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(d[c], (b.position[c] - a.position[c]) / (2 * h), 1e-5 * (1 + std::fabs(d[c])));
                EXPECT_NEAR(dd[c], (db[c] - da[c]) / (2 * h), 1e-4 * (1 + std::fabs(dd[c])));
            }
        }
        const double bad[2] = {NAN, 0};
        EXPECT_EQ(evsrfe(s.get(), 0, bad, &v), 1);
    }
    EXPECT_EQ(EVS_create_kernel_surface(0), nullptr);
    EXPECT_EQ(EVS_create_face_surface(cyl), nullptr);  // a surface is no face
}

TEST(KernelSurfaces, SampleGridStartAndProjection) {
    TK_CYL_sf_s sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 0.002};
    TK_ENTITY_t cyl = 0;
    ASSERT_EQ(TK_CYL_create(&sf, &cyl), TK_ERROR_no_errors);
    EvaluatorSurface s(EVS_create_kernel_surface(cyl));
    ASSERT_TRUE(s);
    // Keep the axial range small so that the grid means something.
    s->range[2] = -0.01;
    s->range[3] = 0.01;
    int n = 0;
    SURF_PTS* grid = em0159(s.get(), &n);
    ASSERT_TRUE(grid);
    EXPECT_EQ(n, 256);
    const double k2p = pxsfac.kernel_to_part, r = 0.002 * k2p;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(std::hypot(grid[i].point[0], grid[i].point[1]), r, 1e-9);
    // A point 1 mm outside the cylinder at 30 degrees and 0.004 m up (kernel v).
    const double a = M_PI / 6, z = 0.004 * k2p;
    const double p[3] = {(r + 1) * std::cos(a), (r + 1) * std::sin(a), z};
    double start[2], uv[2], foot[3];
    ASSERT_EQ(em0154(p, grid, n, start), 0);
    for (const double* st : {static_cast<const double*>(start), static_cast<const double*>(nullptr)}) {
        ASSERT_EQ(em0158ss(s.get(), p, st, foot, uv), 0);
        EXPECT_NEAR(foot[0], r * std::cos(a), 1e-7);
        EXPECT_NEAR(foot[1], r * std::sin(a), 1e-7);
        EXPECT_NEAR(foot[2], z, 1e-7);
    }
    // A start on the far side of the cylinder still ends at the foot.
    const double far[2] = {start[0] + M_PI, start[1]};
    ASSERT_EQ(em0158ss(s.get(), p, far, foot, uv), 0);
    EXPECT_NEAR(foot[0], r * std::cos(a), 1e-7);
    const double bad[3] = {NAN, 0, 0};
    EXPECT_EQ(em0158ss(s.get(), bad, nullptr, foot, uv), 1);
    EXPECT_EQ(em0154(p, grid, 0, start), 1);
    SM_free(grid);
}

// Every basin of the sample grid is searched, not only the samples nearest
// the point: a narrow ridge off to the side, whose sampled flanks are farther
// than the flat part right below a far point, has a crest nearer than it.
TEST(KernelSurfaces, ProjectionSearchesEveryBasinOfTheGrid) {
    // A bicubic sheet z = 0 over x in [0, 10], y in [0, 1] with one pole raised
    // to 8 at x = 5: a ridge (crest 5.3) about a grid spacing wide.
    const int nu = 41, nv = 4;
    std::vector<double> vertex;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) vertex.insert(vertex.end(), {0.25 * i, j / 3.0, i == 20 ? 8.0 : 0.0});
    std::vector<double> uk, vk = {0, 1};
    std::vector<int> um, vm = {4, 4};
    for (int i = 0; i <= nu - 3; ++i) {
        uk.push_back(double(i) / (nu - 3));
        um.push_back(i == 0 || i == nu - 3 ? 4 : 1);
    }
    TK_BSURF_sf_s sf{3,         3,         nu,        nv,        3, 0, vertex.data(), static_cast<int>(uk.size()), 2,
                     um.data(), vm.data(), uk.data(), vk.data(), 0, 0};
    TK_ENTITY_t bs = 0;
    ASSERT_EQ(TK_BSURF_create(&sf, &bs), TK_ERROR_no_errors);
    EvaluatorSurface s(EVS_create_kernel_surface(bs));
    ASSERT_TRUE(s);
    const double k2p = pxsfac.kernel_to_part;
    // 9.5 above x = 1.5: the sheet below is 9.5 away, the crest 5.4.
    const double p[3] = {1.5 * k2p, 0.5 * k2p, 9.5 * k2p};
    double foot[3], uv[2];
    ASSERT_EQ(em0158ss(s.get(), p, nullptr, foot, uv), 0);
    EXPECT_LT(std::hypot(foot[0] - p[0], foot[1] - p[1], foot[2] - p[2]), 6.0 * k2p);
    EXPECT_NEAR(foot[0], 5.0 * k2p, 0.5 * k2p);
}

TEST(KernelSurfaces, PoleOfASphereTakesTheKernelsLimitNormal) {
    TK_SPHERE_sf_s sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 0.005};
    TK_ENTITY_t sphere = 0;
    ASSERT_EQ(TK_SPHERE_create(&sf, &sphere), TK_ERROR_no_errors);
    EvaluatorSurface s(EVS_create_kernel_surface(sphere));
    ASSERT_TRUE(s);
    double box[4];
    ASSERT_EQ(evsrfp(s.get(), box), 0);
    const double uv[2] = {box[0] + 0.4, box[3]};  // the north pole
    SRF_VALUE v;
    ASSERT_EQ(evsrfe(s.get(), SRF_REQ_NORMAL, uv, &v), 0);
    EXPECT_NEAR(Norm(v.position), 0.005 * pxsfac.kernel_to_part, 1e-9);
    EXPECT_NEAR(std::fabs(v.normal[2]), 1.0, 1e-9);
}

TEST(KernelSurfaces, FacesThroughTheInstalledResolver) {
    TK_AXIS2_sf_s basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    TK_ENTITY_t body = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.02, 0.03, &basis, &body), TK_ERROR_no_errors);
    int n = 0;
    TK_ENTITY_t* faces = nullptr;
    ASSERT_EQ(TK_BODY_ask_faces(body, &n, &faces), TK_ERROR_no_errors);
    ASSERT_EQ(n, 6);
    static int face_tag;  // the entity tag 7 stands for the first face
    face_tag = faces[0];
    EXPECT_EQ(evsrfu(7), nullptr);  // nothing installed
    EVS_set_surface_resolver(
        [](unsigned tag) -> SURF* { return tag == 7 ? EVS_create_face_surface(face_tag) : nullptr; });
    {
        EvaluatorSurface s(evsrfu_01(7));
        ASSERT_TRUE(s);
        EXPECT_EQ(evsrfu(8), nullptr);
        EXPECT_EQ(s->closure_u + s->closure_v, 0);
        double box[4];
        ASSERT_EQ(evsrfp(s.get(), box), 0);
        // Every corner of the face's box lies on the block, in part units.
        const double k2p = pxsfac.kernel_to_part;
        for (double u : {box[0], box[1]})
            for (double w : {box[2], box[3]}) {
                const double uv[2] = {u, w};
                SRF_VALUE v;
                ASSERT_EQ(evsrfe(s.get(), SRF_REQ_NORMAL, uv, &v), 0);
                EXPECT_NEAR(Norm(v.normal), 1.0, 1e-12);
                const double ext[3] = {0.01 * k2p, 0.02 * k2p, 0.03 * k2p};
                for (int c = 0; c < 3; ++c) {
                    EXPECT_GE(v.position[c], -0.5 * ext[c] - 1e-9);
                    EXPECT_LE(v.position[c], ext[c] + 1e-9);
                }
            }
    }
    EVS_set_surface_resolver(nullptr);
    EXPECT_EQ(evsrfu(7), nullptr);
    TK_MEMORY_free(faces);
}

}  // namespace
