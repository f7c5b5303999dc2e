// A styled sweep checked by an independent construction: a circle carried
// along a strongly bent spatial cubic must give the tube about that cubic,
// whatever frame carries it. OpenCASCADE's pipe (GeomFill_Pipe with a radius)
// builds the tube; points of our surface are projected onto it, and points of
// its surface onto ours (through the OpenCASCADE twin of ours).
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomFill_Pipe.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Surface.hxx>

#include <gtest/gtest.h>

#include <cmath>

#include "calculus/evaluator.h"
#include "calculus/surface.h"
#include "surfaces/stysweep.h"
#include "testsupport/evaluator_memory.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"

namespace {

using testsupport::Evaluator;
using testsupport::Surface;

// The distance from points to one surface, its search set up once for all of them.
class Projector {
  public:
    explicit Projector(const Handle(Geom_Surface) & s) {
        Standard_Real u0, u1, v0, v1;
        s->Bounds(u0, u1, v0, v1);
        projection_.Init(s, u0, u1, v0, v1);
    }
    double operator()(double x, double y, double z) {
        projection_.Perform(gp_Pnt(x, y, z));
        EXPECT_GT(projection_.NbPoints(), 0);
        return projection_.NbPoints() > 0 ? projection_.LowerDistance() : 1e9;
    }

  private:
    GeomAPI_ProjectPointOnSurf projection_;
};

TEST(StyledSweepReference, CircleAlongABentCubicIsTheTube) {
    testsupport::MemoryBalance balance;
    testsupport::Curve path_record(testsupport::MakeCurve(
        4, {0, 0, 0, 0, 0.5, 1, 1, 1, 1}, {{0, 0, 0, 1}, {4, 0, 1, 1}, {4, 5, -1, 1}, {0, 6, 2, 1}, {3, 9, 3, 1}}));
    Evaluator guide(ev09p1(BCEV_copy_bcurve_data(path_record.get())));
    // the circle of radius 0.4 in the plane normal to the guide at its start
    const double r = 0.4, centre[3] = {0, 0, 0};
    double e[6], frame[9] = {};
    ASSERT_EQ(evcrve(guide.get(), 1, 0.0, e), 0);
    double t[3];
    ASSERT_TRUE(Orvo::Math::Unit(e + 3, 0, t));
    for (int c = 0; c < 3; ++c) frame[c] = t[c];
    int st = 0;
    BSRF_get_a_mtx(frame, &st);
    ASSERT_EQ(st, 0);
    // start the circle on the guide point's side: its point at angle 0 touches nothing in particular
    Evaluator circle(ev05p1(ev05p0(0, 2 * M_PI, centre, r, frame + 3, frame + 6)));
    ASSERT_TRUE(circle);
    STYSWEEP_section_t record{};
    record.curve = circle.get();
    STYSWEEP_section_t* records[1] = {&record};
    STYSWEEP_data_t d{};
    d.version = 60;
    d.sweep_mode = 1;
    d.guide1 = guide.get();
    d.section_count = 1;
    d.sections = records;
    d.distance_tolerance = 1e-4;
    d.angle_tolerance = 0.5;
    d.u_max = d.v_max = 1;
    BSURF_DATA* before = nullptr;
    Surface ours(STYSWEEP_create_bsrf(&d, &before, &st));
    Surface owned_before(before);
    ASSERT_EQ(st, 0);
    ASSERT_TRUE(ours);

    GeomFill_Pipe pipe(testsupport::ToOcc(path_record.get()), r);
    pipe.Perform(1e-6, Standard_False);
    ASSERT_TRUE(pipe.IsDone());
    Handle(Geom_Surface) tube = pipe.Surface();
    Handle(Geom_Surface) twin = testsupport::ToOcc(ours.get());
    Projector onto_tube(tube), onto_ours(twin);
    double worst = 0, worst_back = 0;
    for (int i = 0; i <= 24; ++i)
        for (int j = 0; j <= 60; ++j) {
            SRF_VALUE v;
            const double uv[2] = {i / 24.0, j / 60.0};
            ASSERT_EQ(ev4300(ours.get(), 0, uv, &v), 0);
            worst = std::max(worst, onto_tube(v.position[0], v.position[1], v.position[2]));
            Standard_Real u0, u1, v0, v1;
            tube->Bounds(u0, u1, v0, v1);
            const gp_Pnt q = tube->Value(u0 + (u1 - u0) * i / 24.0, v0 + (v1 - v0) * j / 60.0);
            worst_back = std::max(worst_back, onto_ours(q.X(), q.Y(), q.Z()));
        }
    EXPECT_LT(worst, d.distance_tolerance);
    EXPECT_LT(worst_back, d.distance_tolerance);
}

}  // namespace
