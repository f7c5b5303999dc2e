// The demo's STEP file read back with OpenCASCADE's reader: the demo runs and
// succeeds, and the file holds the two lines, the arc after its edit, the spline
// and the six points where the edited part has them, in millimetres.
#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_Curve.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Circ.hxx>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "testsupport/paths.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct DemoRun {
    int status;
    std::string out;
};

DemoRun Demo(const std::string& arguments) {
    DemoRun run{-1, ""};
    FILE* pipe = popen((std::string(FIGUR_DEMO) + " " + arguments + " 2>&1").c_str(), "r");
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Whether `p` is among `points` (within 1e-6 mm).
bool Among(const gp_Pnt& p, const std::vector<gp_Pnt>& points) {
    for (const gp_Pnt& q : points)
        if (p.Distance(q) < 1e-6) return true;
    return false;
}

TEST(DemoStep, TheFileHoldsTheEditedGeometry) {
    const std::string step = testsupport::TempPath("figur_demo_test.step");
    std::remove(step.c_str());
    const DemoRun run = Demo("--step " + step);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("recording the replay gave the same journal"), std::string::npos) << run.out;

    STEPControl_Reader reader;
    ASSERT_EQ(reader.ReadFile(step.c_str()), IFSelect_RetDone);
    ASSERT_GT(reader.TransferRoots(), 0);
    const TopoDS_Shape shape = reader.OneShape();

    // The arc: centre (60, 0, 0), radius 28 after the edit, from (88, 0, 0) over
    // (60, 28, 0) to (32, 0, 0). The lines: (0, 0, 0)-(30, 0, 0), (90, 0, 0)-(120, 30, 0).
    const double r = 28.0, d = r / std::sqrt(2.0);
    const std::vector<gp_Pnt> points = {{0, 0, 0},      {18, 0, 0},   {60 - d, d, 0},
                                        {60 + d, d, 0}, {102, 12, 0}, {120, 30, 0}};
    int lines = 0, arcs = 0, splines = 0;
    Handle(Geom_Curve) spline;
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge edge = TopoDS::Edge(e.Current());
        const BRepAdaptor_Curve curve(edge);
        const gp_Pnt a = curve.Value(curve.FirstParameter()), b = curve.Value(curve.LastParameter());
        switch (curve.GetType()) {
        case GeomAbs_Line:
            ++lines;
            EXPECT_TRUE((a.Distance({0, 0, 0}) < 1e-6 && b.Distance({30, 0, 0}) < 1e-6) ||
                        (a.Distance({90, 0, 0}) < 1e-6 && b.Distance({120, 30, 0}) < 1e-6))
                << a.X() << " " << a.Y() << " to " << b.X() << " " << b.Y();
            break;
        case GeomAbs_Circle: {
            ++arcs;
            const gp_Circ c = curve.Circle();
            EXPECT_LT(c.Location().Distance({60, 0, 0}), 1e-6);
            EXPECT_NEAR(c.Radius(), r, 1e-6);
            EXPECT_NEAR(curve.LastParameter() - curve.FirstParameter(), kPi, 1e-9);
            EXPECT_LT(curve.Value(0.5 * (curve.FirstParameter() + curve.LastParameter())).Distance({60, r, 0}), 1e-6);
            break;
        }
        case GeomAbs_BSplineCurve: {
            ++splines;
            double first, last;
            spline = BRep_Tool::Curve(edge, first, last);
            EXPECT_LT(a.Distance(points.front()), 1e-6);
            EXPECT_LT(b.Distance(points.back()), 1e-6);
            break;
        }
        default: ADD_FAILURE() << "an edge of another kind: " << curve.GetType();
        }
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(arcs, 1);
    ASSERT_EQ(splines, 1);

    // The points: the six of the edited part, each on the spline. Vertices of the
    // edges are at the ends of the curves; the points stand alone in the compound.
    std::vector<gp_Pnt> alone;
    for (TopExp_Explorer v(shape, TopAbs_VERTEX, TopAbs_EDGE); v.More(); v.Next())
        alone.push_back(BRep_Tool::Pnt(TopoDS::Vertex(v.Current())));
    ASSERT_EQ(alone.size(), points.size());
    for (const gp_Pnt& p : points) {
        EXPECT_TRUE(Among(p, alone)) << p.X() << " " << p.Y() << " " << p.Z();
        GeomAPI_ProjectPointOnCurve onSpline(p, spline);
        ASSERT_GT(onSpline.NbPoints(), 0);
        EXPECT_LT(onSpline.LowerDistance(), 1e-6) << p.X() << " " << p.Y();
    }
    std::remove(step.c_str());
}

}  // namespace
