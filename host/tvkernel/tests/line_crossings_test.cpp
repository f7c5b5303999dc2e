// Where straight lines meet a cylinder and a polynomial B-spline surface
// (TK_SURF_intersect_curve), against OpenCASCADE's GeomAPI_IntCS run on
// millimetre copies of the same geometry built here from the same numbers:
// lines through the cylinder, touching it, just missing it, along its axis and
// cut short by an interval; and many lines, steep, tilted and grazing, through
// a wavy B-spline surface of four Bézier patches, whose crossings on the
// patches' common edges are found once.
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kRadius = 0.02;  // metres
// Crossings of ours and the reference within this (m) are one crossing.
constexpr double kSame = 1e-9;
// The reach of the lines both ways (m).
constexpr double kReach = 1000.0;

struct Found {
    std::vector<gp_Pnt> points;  // metres
    std::vector<double> ts;
    std::vector<TK_UV_s> uvs;
};

Found Ours(int surface, const gp_Pnt& from, const gp_Dir& along, double t0 = -kReach, double t1 = kReach) {
    const TK_LINE_sf_s sf{{{{from.X(), from.Y(), from.Z()}}, {{along.X(), along.Y(), along.Z()}}}};
    int line = 0;
    EXPECT_EQ(TK_LINE_create(&sf, &line), TK_ERROR_no_errors);
    TK_SURF_intersect_curve_o_s options{1, 1, {{t0, t1}}, 0, {}};
    int n = 0;
    TK_VECTOR_s* vectors = nullptr;
    TK_UV_s* uvs = nullptr;
    double* ts = nullptr;
    EXPECT_EQ(TK_SURF_intersect_curve(surface, line, &options, &n, &vectors, &uvs, &ts, nullptr), TK_ERROR_no_errors);
    Found f;
    for (const TK_VECTOR_s& v : testsupport::TakeKernelArray(vectors, n))
        f.points.emplace_back(v.coord[0], v.coord[1], v.coord[2]);
    f.ts = testsupport::TakeKernelArray(ts, n);
    f.uvs = testsupport::TakeKernelArray(uvs, n);
    TK_ENTITY_delete(1, &line);
    return f;
}

// OpenCASCADE's crossings of the millimetre copy, within [t0, t1], in metres.
std::vector<gp_Pnt> Theirs(const Handle(Geom_Surface) & mm, const gp_Pnt& from, const gp_Dir& along,
                           double t0 = -kReach, double t1 = kReach) {
    GeomAPI_IntCS inter(new Geom_Line(gp_Pnt(from.XYZ() * 1000), along), mm);
    EXPECT_TRUE(inter.IsDone());
    std::vector<gp_Pnt> out;
    for (int i = 1; inter.IsDone() && i <= inter.NbPoints(); ++i) {
        double u, v, w;
        inter.Parameters(i, u, v, w);
        if (w / 1000 < t0 - kSame || w / 1000 > t1 + kSame) continue;
        out.emplace_back(inter.Point(i).XYZ() / 1000);
    }
    return out;
}

bool Near(const gp_Pnt& p, const std::vector<gp_Pnt>& in) {
    for (const gp_Pnt& q : in)
        if (p.Distance(q) <= kSame) return true;
    return false;
}

// Ours and the reference's agree one to one; ours come in rising parameter,
// lie on the line at their parameters and on the surface at their (u, v).
// A line within the local tolerance outside a cylinder touches it here, as a
// curve does in the kernel's own cylinder search; OpenCASCADE may see no point:
// then its points are only looked for among ours (`touchKept`). Ours lie on the
// line and the surface within `onBoth` (m).
void ExpectSame(int surface, const Found& ours, const std::vector<gp_Pnt>& theirs, const gp_Pnt& from,
                const gp_Dir& along, const std::string& what, bool touchKept = false, double onBoth = 1e-12) {
    if (!touchKept) {
        EXPECT_EQ(ours.points.size(), theirs.size()) << what;
    }
    for (const gp_Pnt& q : theirs) EXPECT_TRUE(Near(q, ours.points)) << what << ": " << q.X() << " " << q.Y();
    for (std::size_t i = 0; i < ours.points.size(); ++i) {
        const gp_Pnt& p = ours.points[i];
        if (i > 0) {
            EXPECT_LT(ours.ts[i - 1], ours.ts[i]) << what;
        }
        EXPECT_LT(p.Distance(gp_Pnt(from.XYZ() + ours.ts[i] * along.XYZ())), onBoth) << what;
        TK_VECTOR_s on;
        ASSERT_EQ(TK_SURF_eval(surface, ours.uvs[i], 0, 0, &on), TK_ERROR_no_errors);
        EXPECT_LT(p.Distance(gp_Pnt(on.coord[0], on.coord[1], on.coord[2])), onBoth) << what;
    }
}

TEST(LineCrossings, CylinderInClosedForm) {
    int cylinder = 0;
    const TK_CYL_sf_s sf{testsupport::Frame(), kRadius};
    ASSERT_EQ(TK_CYL_create(&sf, &cylinder), TK_ERROR_no_errors);
    const Handle(Geom_Surface) mm = new Geom_CylindricalSurface(gp_Ax3(gp::Origin(), gp::DZ(), gp::DX()), 20.0);
    struct Case {
        std::string what;
        gp_Pnt from;
        gp_Dir along;
        int crossings;
        double t0 = -kReach, t1 = kReach;
        bool touchKept = false;
    };
    const Case cases[] = {
        {"through the axis", {0.05, 0.01, 0.003}, {-1, -0.1, 0.2}, 2},
        {"tilted, starting inside", {0.001, 0.002, 0.0}, {0.3, -1, 0.5}, 2},
        {"touching", {kRadius, -0.05, 0.01}, {0, 1, 0}, 1},
        {"grazing within the local tolerance", {kRadius + 1e-12, -0.05, 0.01}, {0, 1, 0}, 1, -kReach, kReach, true},
        {"just missing", {kRadius + 1e-7, -0.05, 0.01}, {0, 1, 0}, 0},
        {"along the axis, inside", {0.005, 0.0, 0.0}, {0, 0, 1}, 0},
        {"the far crossing cut off", {0.05, 0.0, 0.0}, {-1, 0, 0}, 1, 0.0, 0.05},
        {"behind the start only", {0.05, 0.0, 0.0}, {1, 0, 0}, 2, -kReach, 0.0},
    };
    for (const Case& c : cases) {
        const Found ours = Ours(cylinder, c.from, c.along, c.t0, c.t1);
        EXPECT_EQ(static_cast<int>(ours.points.size()), c.crossings) << c.what;
        ExpectSame(cylinder, ours, Theirs(mm, c.from, c.along, c.t0, c.t1), c.from, c.along, c.what, c.touchKept);
    }
    TK_ENTITY_delete(1, &cylinder);
}

// A bicubic B-spline surface of n x n poles (kernel metres, u fastest) with the
// same knots both ways: its kernel surface, and its millimetre copy for
// OpenCASCADE built from the same numbers.
struct SquareBicubic {
    int n = 0;
    std::vector<double> vertices, knots;
    std::vector<int> mults;
    int Kernel() {
        const int k = static_cast<int>(knots.size());
        TK_BSURF_sf_s sf{
            3, 3, n, n, 3, 0, vertices.data(), k, k, mults.data(), mults.data(), knots.data(), knots.data(), 0, 0};
        int tag = 0;
        EXPECT_EQ(TK_BSURF_create(&sf, &tag), TK_ERROR_no_errors);
        return tag;
    }
    Handle(Geom_Surface) Millimetres() const {
        TColgp_Array2OfPnt poles(1, n, 1, n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double* q = &vertices[3 * (j * n + i)];
                poles(i + 1, j + 1) = gp_Pnt(1000 * q[0], 1000 * q[1], 1000 * q[2]);
            }
        const int count = static_cast<int>(knots.size());
        TColStd_Array1OfReal k(1, count);
        TColStd_Array1OfInteger m(1, count);
        for (int i = 0; i < count; ++i) k(i + 1) = knots[i], m(i + 1) = mults[i];
        return new Geom_BSplineSurface(poles, k, k, m, m, 3, 3);
    }
};

// A bicubic B-spline surface of 100 mm square over 2 x 2 Bézier patches whose
// inner poles rise and fall by up to 30 mm (kernel metres).
struct WavySurface : SquareBicubic {
    static constexpr int kPoles = 5;
    WavySurface() {
        n = kPoles;
        knots = {0.0, 0.5, 1.0};
        mults = {4, 1, 4};
        for (int j = 0; j < kPoles; ++j)
            for (int i = 0; i < kPoles; ++i) {
                const bool inner = i > 0 && i < kPoles - 1 && j > 0 && j < kPoles - 1;
                const double rise = inner ? 0.03 * (((i + 2 * j) % 3) - 1) : 0.0;
                vertices.insert(vertices.end(), {0.1 * i / (kPoles - 1), 0.1 * j / (kPoles - 1), rise});
            }
    }
};

TEST(LineCrossings, BSplineSurfaceAgreesWithOpenCascade) {
    WavySurface wavy;
    const int surface = wavy.Kernel();
    const Handle(Geom_Surface) mm = wavy.Millimetres();
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> across(-0.01, 0.11), height(-0.06, 0.06), unit(-1.0, 1.0);
    int total = 0;
    // Steep lines mostly, then ever flatter ones: those grazing a piece of the
    // surface are left to OpenCASCADE inside the kernel, and must agree too.
    for (int trial = 0; trial < 600; ++trial) {
        const gp_Pnt from(across(random), across(random), height(random));
        const double flat = trial < 300 ? 0.4 : 3.0;
        const gp_Dir along(flat * unit(random), flat * unit(random), trial % 5 == 0 ? 1.0 : -1.0);
        const Found ours = Ours(surface, from, along);
        ExpectSame(surface, ours, Theirs(mm, from, along), from, along, "trial " + std::to_string(trial));
        total += static_cast<int>(ours.points.size());
    }
    EXPECT_GT(total, 250);
    // Lines through the patches' common edges (u or v = 0.5, x or y = 50 mm)
    // and their common corner: one crossing each.
    const gp_Pnt onEdges[] = {{0.05, 0.03, 0.1}, {0.07, 0.05, 0.1}, {0.05, 0.05, 0.1}};
    for (const gp_Pnt& from : onEdges) {
        const Found ours = Ours(surface, from, gp_Dir(0, 0, -1));
        EXPECT_EQ(ours.points.size(), 1u) << from.X() << " " << from.Y();
        ExpectSame(surface, ours, Theirs(mm, from, gp_Dir(0, 0, -1)), from, gp_Dir(0, 0, -1), "edge");
    }
    TK_ENTITY_delete(1, &surface);
}

// A bicubic B-spline surface of 100 mm square over 12 x 12 uniform spans whose
// poles rise and fall by up to 10 mm in a wave of two periods each way (kernel
// metres): it bends differently in every span.
struct ManySpanSurface : SquareBicubic {
    static constexpr int kSpans = 12, kPoles = kSpans + 3;
    ManySpanSurface() {
        n = kPoles;
        for (int k = 0; k <= kSpans; ++k) knots.push_back(double(k) / kSpans), mults.push_back(1);
        mults.front() = mults.back() = 4;
        for (int j = 0; j < kPoles; ++j)
            for (int i = 0; i < kPoles; ++i) {
                const double rise = 0.01 * std::sin(4.0 * M_PI * i / (kPoles - 1)) *
                                    std::cos(4.0 * M_PI * j / (kPoles - 1));
                vertices.insert(vertices.end(), {0.1 * i / (kPoles - 1), 0.1 * j / (kPoles - 1), rise});
            }
    }
};

// Lines that graze a surface of many spans: through a point of the surface (or
// just off it along the normal) in a direction of its tangent plane turned
// towards the normal by a small angle or none. Such lines meet a piece of the
// surface nearly along it: the pieces they graze are cut again for them, and
// the lines that touch the surface are left to OpenCASCADE. Every crossing
// OpenCASCADE finds on the millimetre copy is found, and every crossing found
// lies on the line and on the surface (where the crossings of a line that
// barely cuts the surface twice lie too close for OpenCASCADE's sampling, it
// may report fewer). A crossing at a grazing angle is placed along the line
// less sharply: OpenCASCADE's own (for a line touching the surface) lie a few
// 1e-12 m off the surface at their parameters.
TEST(LineCrossings, GrazingLinesOnASurfaceOfManySpans) {
    constexpr double kGrazingOnBoth = 1e-10;
    ManySpanSurface many;
    const int surface = many.Kernel();
    const Handle(Geom_Surface) mm = many.Millimetres();
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> param(0.02, 0.98), angle(0.0, 2 * M_PI);
    const double tilts[] = {0.0, 1e-6, 1e-3, 0.05, 0.3};
    const double offsets[] = {0.0, 1e-7, -1e-5};
    int total = 0, theirsTotal = 0;
    for (int trial = 0; trial < 120; ++trial) {
        // The point, its derivatives along u and v (and the mixed one).
        TK_VECTOR_s frame[4];
        const TK_UV_s uv{{param(random), param(random)}};
        ASSERT_EQ(TK_SURF_eval(surface, uv, 1, 1, frame), TK_ERROR_no_errors);
        const gp_Vec su(frame[1].coord[0], frame[1].coord[1], frame[1].coord[2]);
        const gp_Vec sv(frame[2].coord[0], frame[2].coord[1], frame[2].coord[2]);
        const gp_Dir normal(su.Crossed(sv));
        const gp_Dir first(su), second(normal.Crossed(first));
        const double a = angle(random);
        const gp_Vec tangent = std::cos(a) * gp_Vec(first) + std::sin(a) * gp_Vec(second);
        const gp_Pnt on(frame[0].coord[0], frame[0].coord[1], frame[0].coord[2]);
        const double tilt = tilts[trial % 5], offset = offsets[(trial / 5) % 3];
        const gp_Pnt from(on.XYZ() + offset * normal.XYZ());
        const gp_Dir along(tangent + tilt * gp_Vec(normal));
        const Found ours = Ours(surface, from, along);
        const std::vector<gp_Pnt> theirs = Theirs(mm, from, along);
        const std::string what = "trial " + std::to_string(trial);
        ExpectSame(surface, ours, theirs, from, along, what, true, kGrazingOnBoth);
        EXPECT_GE(ours.points.size(), theirs.size()) << what;
        total += static_cast<int>(ours.points.size());
        theirsTotal += static_cast<int>(theirs.size());
    }
    EXPECT_GE(total, theirsTotal);
    EXPECT_GT(theirsTotal, 120);
    TK_ENTITY_delete(1, &surface);
}

}  // namespace

namespace {

// What OpenCASCADE's curve/surface intersection gives for a line and a plane
// made by the kernel from these numbers, run on millimetre copies as the
// kernel's general path runs it: (t, u, v) and the point, in metres.
struct Exact {
    double t, u, v, x, y, z;
    bool operator==(const Exact&) const = default;
};

std::vector<Exact> IntersectorOnMillimetreCopies(const TK_PLANE_sf_s& plane, const TK_LINE_sf_s& line) {
    // The plane's frame as the kernel makes it: a unit axis, the reference
    // direction made perpendicular to it.
    const TK_AXIS2_sf_s& b = plane.basis_set;
    gp_Vec z(b.axis.coord[0], b.axis.coord[1], b.axis.coord[2]);
    const gp_Vec x(b.ref_direction.coord[0], b.ref_direction.coord[1], b.ref_direction.coord[2]);
    z.Normalize();
    const gp_Ax2 ax(gp_Pnt(b.location.coord[0], b.location.coord[1], b.location.coord[2]), gp_Dir(z),
                    gp_Dir(x - z * x.Dot(z)));
    const Handle(Geom_Surface) surface = new Geom_Plane(gp_Ax3(ax));
    const TK_AXIS1_sf_s& l = line.basis_set;
    const Handle(Geom_Curve)
        curve = new Geom_Line(gp_Pnt(l.location.coord[0], l.location.coord[1], l.location.coord[2]),
                              gp_Dir(gp_Vec(l.axis.coord[0], l.axis.coord[1], l.axis.coord[2])));
    gp_Trsf up;
    up.SetScale(gp::Origin(), 1000.0);
    const gp_Trsf down = up.Inverted();
    const Handle(Geom_Curve) scaledCurve = Handle(Geom_Curve)::DownCast(curve->Transformed(up));
    const Handle(Geom_Surface) scaledSurface = Handle(Geom_Surface)::DownCast(surface->Transformed(up));
    GeomAPI_IntCS inter(scaledCurve, scaledSurface);
    EXPECT_TRUE(inter.IsDone());
    std::vector<Exact> out;
    for (int i = 1; inter.IsDone() && i <= inter.NbPoints(); ++i) {
        double u, v, w;
        inter.Parameters(i, u, v, w);
        scaledSurface->TransformParameters(u, v, down);
        const gp_Pnt p = inter.Point(i).Transformed(down);
        out.push_back({scaledCurve->TransformedParameter(w, down), u, v, p.X(), p.Y(), p.Z()});
    }
    return out;
}

std::vector<Exact> KernelCrossings(const TK_PLANE_sf_s& planeSf, const TK_LINE_sf_s& lineSf) {
    int plane = 0, line = 0;
    EXPECT_EQ(TK_PLANE_create(&planeSf, &plane), TK_ERROR_no_errors);
    EXPECT_EQ(TK_LINE_create(&lineSf, &line), TK_ERROR_no_errors);
    TK_SURF_intersect_curve_o_s options{1, 1, {{-kReach, kReach}}, 0, {}};
    int n = 0;
    TK_VECTOR_s* vectors = nullptr;
    TK_UV_s* uvs = nullptr;
    double* ts = nullptr;
    EXPECT_EQ(TK_SURF_intersect_curve(plane, line, &options, &n, &vectors, &uvs, &ts, nullptr), TK_ERROR_no_errors);
    const std::vector<TK_VECTOR_s> points = testsupport::TakeKernelArray(vectors, n);
    const std::vector<TK_UV_s> params = testsupport::TakeKernelArray(uvs, n);
    const std::vector<double> at = testsupport::TakeKernelArray(ts, n);
    std::vector<Exact> out;
    for (int i = 0; i < n; ++i)
        out.push_back({at[i], params[i].param[0], params[i].param[1], points[i].coord[0], points[i].coord[1],
                       points[i].coord[2]});
    int both[2] = {plane, line};
    TK_ENTITY_delete(2, both);
    return out;
}

// A line meets a plane in closed form, bit for bit where OpenCASCADE's
// intersector meets the millimetre copies: planes and lines turned every way
// at a metre's scale and a micrometre's, lines steep and nearly parallel, and
// lines parallel to the plane or in it, which meet it nowhere.
TEST(LineCrossings, PlaneAsOpenCascadeMeetsTheMillimetreCopiesToTheLastBit) {
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto vector = [&](double scale) {
        return TK_VECTOR_s{{scale * unit(random), scale * unit(random), scale * unit(random)}};
    };
    int met = 0;
    for (int k = 0; k < 400; ++k) {
        const double size = k % 2 ? 1.0 : 1e-4;
        const TK_PLANE_sf_s plane{{vector(size), vector(1.0), vector(1.0)}};
        TK_LINE_sf_s line{{vector(size), vector(1.0)}};
        if (k % 5 == 3) {
            // Nearly parallel: the axis turned a small angle off the plane.
            gp_Vec n(plane.basis_set.axis.coord[0], plane.basis_set.axis.coord[1], plane.basis_set.axis.coord[2]);
            n.Normalize();
            gp_Vec d(line.basis_set.axis.coord[0], line.basis_set.axis.coord[1], line.basis_set.axis.coord[2]);
            d = (d - n * d.Dot(n)).Normalized() + n * std::pow(10.0, -(k % 13));
            line.basis_set.axis = TK_VECTOR_s{{d.X(), d.Y(), d.Z()}};
        }
        const std::vector<Exact> theirs = IntersectorOnMillimetreCopies(plane, line);
        // The kernel keeps crossings within its interval only.
        std::vector<Exact> kept;
        for (const Exact& e : theirs)
            if (std::fabs(e.t) <= kReach + 1e-9 * 2 * kReach) kept.push_back(e);
        const std::vector<Exact> ours = KernelCrossings(plane, line);
        EXPECT_EQ(ours, kept) << k;
        met += static_cast<int>(ours.size());
    }
    EXPECT_GT(met, 300);
    // Parallel to the plane, and in it: no crossing from either.
    const TK_PLANE_sf_s flat{{{{0, 0, 0.01}}, {{0, 0, 1}}, {{1, 0, 0}}}};
    for (const TK_LINE_sf_s& line :
         {TK_LINE_sf_s{{{{0, 0, 0.02}}, {{1, 2, 0}}}}, TK_LINE_sf_s{{{{0.3, 0, 0.01}}, {{1, 2, 0}}}}}) {
        EXPECT_TRUE(IntersectorOnMillimetreCopies(flat, line).empty());
        EXPECT_TRUE(KernelCrossings(flat, line).empty());
    }
}

}  // namespace
