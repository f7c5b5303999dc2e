// Where two planes meet (TK_SURF_intersect_surf), against OpenCASCADE's
// general surface intersector run on planes built here from the same numbers:
// the same line, to the last bits, in every orientation, within a box and in
// the modelling space, and planes near parallel found meeting or not alike.
#include "testsupport/kernel.h"
#include "tvkernel/tvkernel.h"

#include <GeomInt_IntSS.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <gp_Ax3.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using testsupport::Frame;

namespace {

gp_Ax3 Ax3Of(const TK_AXIS2_sf_s& f) {
    const auto& l = f.location.coord;
    const auto& z = f.axis.coord;
    const auto& x = f.ref_direction.coord;
    return gp_Ax3(gp_Pnt(l[0], l[1], l[2]), gp_Dir(z[0], z[1], z[2]), gp_Dir(x[0], x[1], x[2]));
}

// A frame at the location with the unit axis, its reference direction any
// direction across it.
TK_AXIS2_sf_s FrameAlong(const gp_Pnt& at, const gp_Dir& axis) {
    const gp_Ax3 a(at, axis);
    const gp_Dir& x = a.XDirection();
    return Frame(at.X(), at.Y(), at.Z(), {{axis.X(), axis.Y(), axis.Z()}}, {{x.X(), x.Y(), x.Z()}});
}

TEST(TkPlanesMeet, TheLineOfTheGeneralIntersector) {
    std::mt19937 random(61);
    std::uniform_real_distribution<double> unit(-1, 1);
    const auto point = [&] { return gp_Pnt(unit(random), unit(random), unit(random)); };
    const auto direction = [&] { return gp_Dir(unit(random) + 1e-3, unit(random), unit(random)); };
    struct Case {
        std::string name;
        gp_Dir a, b;
    };
    std::vector<Case> cases = {{"upright sides", gp_Dir(1, 0, 0), gp_Dir(0, 1, 0)},
                               {"upright sides, one turned over", gp_Dir(1, 0, 0), gp_Dir(0, -1, 0)},
                               {"a right angle about z", gp_Dir(0, 0, 1), gp_Dir(0, 1, 0)},
                               {"a sharp corner", gp_Dir(0, 0, 1), gp_Dir(0, std::sin(0.01), std::cos(0.01))}};
    for (int i = 0; i < 40; ++i) cases.push_back({"any orientation " + std::to_string(i), direction(), direction()});
    // Near parallel, on either side of where the line is found in closed form.
    for (double sine : {1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9})
        cases.push_back({"near parallel, sine 1e" + std::to_string(static_cast<int>(std::lround(std::log10(sine)))),
                         gp_Dir(0, 0, 1), gp_Dir(0, std::sin(sine), std::cos(sine))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TK_AXIS2_sf_s frames[2] = {FrameAlong(point(), c.a), FrameAlong(point(), c.b)};
        const Handle(Geom_Plane) reference[2] = {new Geom_Plane(Ax3Of(frames[0])), new Geom_Plane(Ax3Of(frames[1]))};
        GeomInt_IntSS meet(reference[0], reference[1], 1e-7, Standard_True, Standard_False, Standard_False);
        ASSERT_TRUE(meet.IsDone());
        const int planes[2] = {testsupport::Plane(frames[0]), testsupport::Plane(frames[1])};
        const Handle(Geom_Line) expected = meet.NbLines() > 0 ? Handle(Geom_Line)::DownCast(meet.Line(1)) : nullptr;
        // A box about the line's location, and the modelling space.
        const gp_Pnt centre = expected ? expected->Lin().Location() : gp::Origin();
        const double half[3] = {2, 3, 4};
        TK_SURF_intersect_surf_o_s boxed{1, 1, {}};
        for (int k = 0; k < 3; ++k) {
            boxed.box.coord[k] = centre.Coord(k + 1) - half[k];
            boxed.box.coord[k + 3] = centre.Coord(k + 1) + half[k];
        }
        for (const TK_SURF_intersect_surf_o_s* options : {&boxed, static_cast<TK_SURF_intersect_surf_o_s*>(nullptr)}) {
            int n = 0;
            int* curves = nullptr;
            ASSERT_EQ(TK_SURF_intersect_surf(planes[0], planes[1], options, nullptr, nullptr, &n, &curves),
                      TK_ERROR_no_errors);
            // A line beyond the modelling space (of planes all but parallel) is
            // none there.
            const bool beyond = !options && expected && centre.XYZ().Modulus() > TK_SIZE_BOX;
            ASSERT_EQ(n, beyond ? 0 : meet.NbLines());
            if (n == 0) {
                TK_MEMORY_free(curves);
                continue;
            }
            const gp_Lin line = expected->Lin();
            TK_LINE_sf_s sf{};
            ASSERT_EQ(TK_LINE_ask(curves[0], &sf), TK_ERROR_no_errors);
            const auto& at = sf.basis_set.location.coord;
            const auto& along = sf.basis_set.axis.coord;
            EXPECT_LE(line.Location().Distance(gp_Pnt(at[0], at[1], at[2])), 1e-15);
            EXPECT_LE((line.Direction().XYZ() - gp_XYZ(along[0], along[1], along[2])).Modulus(), 1e-15);
            // Its ends lie on the box; in the modelling space they lie on its
            // box or as far along the line as the modelling space reaches.
            TK_INTERVAL_s interval{};
            ASSERT_EQ(TK_CURVE_ask_interval(curves[0], &interval), TK_ERROR_no_errors);
            for (double t : interval.value) {
                const gp_Pnt p = line.Location().Translated(t * gp_Vec(line.Direction()));
                double fromBoundary = options ? 1e300 : TK_SIZE_BOX - std::fabs(t);
                for (int k = 0; k < 3; ++k) {
                    const double lo = options ? options->box.coord[k] : -TK_SIZE_BOX;
                    const double hi = options ? options->box.coord[k + 3] : TK_SIZE_BOX;
                    fromBoundary = std::min(
                        {fromBoundary, std::fabs(p.Coord(k + 1) - lo), std::fabs(p.Coord(k + 1) - hi)});
                }
                EXPECT_LE(fromBoundary, options ? 1e-12 : 1e-6);
            }
            TK_ENTITY_delete(1, curves);
            TK_MEMORY_free(curves);
        }
        TK_ENTITY_delete(2, planes);
    }
}

}  // namespace
