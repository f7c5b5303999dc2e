// Partial derivatives of B-spline surfaces from one evaluation of the basis in
// each direction, against OpenCASCADE's own derivative of each order alone, on a
// polynomial and a rational surface with interior knots, at knots, ends and in
// between; normals with and without derivatives, and normals at singular points
// (poles of spheres, a collapsed side) against the regular normals beside them.
#include "tvkernel/tvkernel.h"

#include <Geom_BSplineSurface.hxx>
#include <gp_Ax3.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kNu = 6, kNv = 5;
double g_uKnots[4] = {0, 0.25, 0.6, 1};
int g_uMults[4] = {4, 1, 1, 4};  // cubic in u
double g_vKnots[4] = {0, 0.5, 0.7, 1};
int g_vMults[4] = {3, 1, 1, 3};  // quadratic in v

// Pole (i, j) and its weight (1 for the polynomial surface). A collapsed
// surface has one pole for its whole first row: its v = 0 side is a point.
// Every pole is scaled by `scale` about the origin.
gp_Pnt Pole(int i, int j, bool collapsed = false, double scale = 1.0) {
    if (collapsed && j == 0) return gp_Pnt(2 * scale, -scale, 0.5 * scale);
    return gp_Pnt(i + 0.3 * std::sin(j), j + 0.2 * std::cos(i), std::sin(0.9 * i) * std::cos(0.7 * j)).XYZ() * scale;
}
double Weight(int i, int j, bool rational) { return rational ? 1.0 + 0.4 * ((i + 2 * j) % 3) : 1.0; }

struct Made {
    int kernel = 0;
    Handle(Geom_BSplineSurface) reference;
};

Made Make(bool rational, bool collapsed = false, double scale = 1.0) {
    std::vector<double> vertices;
    TColgp_Array2OfPnt poles(1, kNu, 1, kNv);
    TColStd_Array2OfReal weights(1, kNu, 1, kNv);
    for (int j = 0; j < kNv; ++j)
        for (int i = 0; i < kNu; ++i) {
            const gp_Pnt p = Pole(i, j, collapsed, scale);
            const double w = Weight(i, j, rational);
            vertices.insert(vertices.end(), {w * p.X(), w * p.Y(), w * p.Z()});
            if (rational) vertices.push_back(w);
            poles.SetValue(i + 1, j + 1, p);
            weights.SetValue(i + 1, j + 1, w);
        }
    TK_BSURF_sf_s sf{3, 2, kNu,      kNv,      rational ? 4 : 3, rational ? 1 : 0, vertices.data(),
                     4, 4, g_uMults, g_vMults, g_uKnots,         g_vKnots,         0,
                     0};
    Made made;
    EXPECT_EQ(TK_BSURF_create(&sf, &made.kernel), TK_ERROR_no_errors);
    TColStd_Array1OfReal uk(1, 4), vk(1, 4);
    TColStd_Array1OfInteger um(1, 4), vm(1, 4);
    for (int k = 0; k < 4; ++k) {
        uk.SetValue(k + 1, g_uKnots[k]), vk.SetValue(k + 1, g_vKnots[k]);
        um.SetValue(k + 1, g_uMults[k]), vm.SetValue(k + 1, g_vMults[k]);
    }
    made.reference = new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, 3, 2);
    return made;
}

TEST(SurfaceDerivatives, EveryOrderAgreesWithEachDerivativeAlone) {
    const double params[] = {0.0, 0.1, 0.25, 0.4, 0.5, 0.7, 0.6, 0.93, 1.0};
    const int orders[][2] = {{3, 3}, {2, 2}, {1, 0}, {0, 2}, {3, 1}};
    for (bool rational : {false, true}) {
        const Made made = Make(rational);
        ASSERT_NE(made.kernel, 0);
        double worst = 0;
        for (double u : params)
            for (double v : params)
                for (const auto& order : orders) {
                    TK_VECTOR_s got[16];
                    ASSERT_EQ(TK_SURF_eval(made.kernel, TK_UV_s{{u, v}}, order[0], order[1], got), TK_ERROR_no_errors);
                    for (int j = 0; j <= order[1]; ++j)
                        for (int i = 0; i <= order[0]; ++i) {
                            const gp_Vec expected = i + j == 0 ? gp_Vec(made.reference->Value(u, v).XYZ())
                                                               : made.reference->DN(u, v, i, j);
                            const TK_VECTOR_s& g = got[j * (order[0] + 1) + i];
                            const gp_Vec ours(g.coord[0], g.coord[1], g.coord[2]);
                            const double gap = (ours - expected).Magnitude() / (1.0 + expected.Magnitude());
                            worst = std::max(worst, gap);
                            EXPECT_LT(gap, 1e-9) << (rational ? "rational" : "polynomial") << " at (" << u << ", " << v
                                                 << ") derivative (" << i << ", " << j << ")";
                        }
                }
        RecordProperty(rational ? "worst_rational" : "worst_polynomial", std::to_string(worst));
        TK_ENTITY_delete(1, &made.kernel);
    }
}

// The normal given with first derivatives is their cross product at regular
// points and the kernel's estimate at singular ones (a collapsed side, where the
// u derivative vanishes): either way the normal given without derivatives.
TEST(SurfaceDerivatives, NormalsWithDerivativesAreTheNormalsWithout) {
    const double params[] = {0.0, 0.25, 0.4, 0.7, 1.0};
    for (const bool rational : {false, true})
        for (const bool collapsed : {false, true}) {
            const Made made = Make(rational, collapsed);
            ASSERT_NE(made.kernel, 0);
            for (double u : params)
                for (double v : params) {
                    TK_VECTOR_s alone[1], estimated{};
                    ASSERT_EQ(TK_SURF_eval_with_normal(made.kernel, TK_UV_s{{u, v}}, 0, 0, alone, &estimated),
                              TK_ERROR_no_errors);
                    const gp_Dir expected(estimated.coord[0], estimated.coord[1], estimated.coord[2]);
                    for (int order : {1, 2}) {
                        TK_VECTOR_s derivatives[9], normal{};
                        ASSERT_EQ(
                            TK_SURF_eval_with_normal(made.kernel, TK_UV_s{{u, v}}, order, order, derivatives, &normal),
                            TK_ERROR_no_errors);
                        const gp_Vec got(normal.coord[0], normal.coord[1], normal.coord[2]);
                        EXPECT_NEAR(got.Magnitude(), 1.0, 1e-15);
                        EXPECT_LT(got.Angle(gp_Vec(expected)), 1e-12)
                            << (rational ? "rational" : "polynomial") << (collapsed ? ", collapsed" : "") << " at ("
                            << u << ", " << v << ") order " << order;
                    }
                }
            TK_ENTITY_delete(1, &made.kernel);
        }
}

// At a singular point the normal points as the regular normals around it: at
// both poles of spheres (closed form: away from the centre) of a large and of a
// small radius (in kernel lengths, where the kernel's estimate at both poles of
// the small one pointed down), about a tilted axis too; and along the collapsed
// side of B-surfaces, large and small, as OpenCASCADE's regular normal a short
// way in along the same u.
TEST(SurfaceDerivatives, NormalsAtSingularPointsRunAsTheRegularNormalsBesideThem) {
    struct Sphere {
        double radius;
        gp_Dir axis;
    };
    const gp_Pnt centre(0.05, 0, 0);
    for (const Sphere& sphere :
         {Sphere{3.0, gp_Dir(0, 0, 1)}, Sphere{0.008, gp_Dir(0, 0, 1)}, Sphere{0.008, gp_Dir(1, -2, 0.5)}}) {
        const gp_Ax3 frame(centre, sphere.axis);
        const gp_Dir ref = frame.XDirection();
        TK_SPHERE_sf_s sf{{{{centre.X(), centre.Y(), centre.Z()}},
                           {{sphere.axis.X(), sphere.axis.Y(), sphere.axis.Z()}},
                           {{ref.X(), ref.Y(), ref.Z()}}},
                          sphere.radius};
        int made = 0;
        ASSERT_EQ(TK_SPHERE_create(&sf, &made), TK_ERROR_no_errors);
        for (const double v : {M_PI / 2, -M_PI / 2})
            for (const double u : {0.0, 0.3, 4.0})
                for (const int order : {0, 1}) {
                    TK_VECTOR_s p[4], n{};
                    ASSERT_EQ(TK_SURF_eval_with_normal(made, TK_UV_s{{u, v}}, order, order, p, &n), TK_ERROR_no_errors);
                    const gp_Vec outward(centre, gp_Pnt(p[0].coord[0], p[0].coord[1], p[0].coord[2]));
                    EXPECT_NEAR(outward.Magnitude(), sphere.radius, 1e-12);
                    EXPECT_LT(gp_Vec(n.coord[0], n.coord[1], n.coord[2]).Angle(outward), 1e-9)
                        << "radius " << sphere.radius << " at (" << u << ", " << v << ") order " << order;
                }
        TK_ENTITY_delete(1, &made);
    }
    for (const double scale : {1.0, 0.002})
        for (const bool rational : {false, true}) {
            const Made made = Make(rational, true, scale);
            ASSERT_NE(made.kernel, 0);
            for (const double u : {0.0, 0.25, 0.4, 0.7, 1.0}) {
                TK_VECTOR_s p[1], n{};
                ASSERT_EQ(TK_SURF_eval_with_normal(made.kernel, TK_UV_s{{u, 0.0}}, 0, 0, p, &n), TK_ERROR_no_errors);
                gp_Pnt at;
                gp_Vec su, sv;
                made.reference->D1(u, 1e-6, at, su, sv);
                EXPECT_LT(gp_Vec(n.coord[0], n.coord[1], n.coord[2]).Angle(su.Crossed(sv)), 1e-4)
                    << (rational ? "rational" : "polynomial") << " scale " << scale << " at u " << u;
            }
            TK_ENTITY_delete(1, &made.kernel);
        }
}

}  // namespace
