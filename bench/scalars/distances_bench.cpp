// Minimum distances of distance scalars between occurrences: a part holding a
// block, a cylinder, a sphere and a bicubic B-spline sheet is placed eight times
// in an assembly (each instance moved and turned about Z), and 1,000 minimum
// distance scalars join a body of one instance to a body of another. Ours: the
// scalars' evaluations (application mode: nothing stored). The reference:
// OpenCASCADE's BRepExtrema_DistShapeShape at its default (fastest documented)
// settings, minimum only, on twins built independently with OpenCASCADE's own
// primitives and located by the same transforms. Interleaved, thread time.
// Counters: the largest relative difference of the distances, and the largest
// relative error of sphere-to-sphere maximum distances against d + r1 + r2.
// GCC follows a fixed 4 x 4 pole grid into the row table of OpenCASCADE's
// two-dimensional arrays and misjudges its bounds; the warning is off for them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopLoc_Location.hxx>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <vector>

#include "docu/part.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "scalars/SCALAR.h"
#include "scalars/distance.h"
#include "scalars/scalar.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"

namespace {

constexpr int kInstances = 8;
constexpr int kScalars = 1000;
constexpr double kMm = 1e-3;  // kernel metres per millimetre of part length

// The bodies of the part, in millimetres: block 20 at the origin, cylinder of
// radius 8 and height 20 at (40, 0, 0), sphere of radius 10 at (80, 10, 10),
// and the B-spline sheet 30 square from (110, 0, 0) whose inner poles rise and fall.
constexpr double kSphereRadius = 10.0;
const gp_Pnt kSphereCentre(80, 10, 10);

void SheetPoles(double scale, TColgp_Array2OfPnt* occ, double* kernel) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const double x = 110 + 30.0 * i / 3.0, y = 30.0 * j / 3.0, z = 6.0 * ((i + 2 * j) % 3 - 1);
            if (occ) occ->SetValue(i + 1, j + 1, gp_Pnt(x, y, z));
            if (kernel) {
                double* p = kernel + 3 * (4 * j + i);
                p[0] = x * scale;
                p[1] = y * scale;
                p[2] = z * scale;
            }
        }
}

std::vector<int> KernelBodies() {
    std::vector<int> bodies(4, 0);
    TK_AXIS2_sf_s frame = testsupport::Frame(0, 0, 0);
    TK_BODY_create_solid_block(20 * kMm, 20 * kMm, 20 * kMm, &frame, &bodies[0]);
    frame = testsupport::Frame(40 * kMm, 0, 0);
    TK_BODY_create_solid_cyl(8 * kMm, 20 * kMm, &frame, &bodies[1]);
    frame = testsupport::Frame(kSphereCentre.X() * kMm, kSphereCentre.Y() * kMm, kSphereCentre.Z() * kMm);
    TK_BODY_create_solid_sphere(kSphereRadius * kMm, &frame, &bodies[2]);
    double poles[48];
    SheetPoles(kMm, nullptr, poles);
    bodies[3] = testsupport::BezierSheet(3, 3, poles);
    return bodies;
}

std::vector<TopoDS_Shape> Twins() {
    std::vector<TopoDS_Shape> twins;
    twins.push_back(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 20, 20, 20).Shape());
    twins.push_back(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(40, 0, 0), gp::DZ()), 8, 20).Shape());
    twins.push_back(BRepPrimAPI_MakeSphere(kSphereCentre, kSphereRadius).Shape());
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    SheetPoles(1.0, &poles, nullptr);
    twins.push_back(BRepBuilderAPI_MakeFace(new Geom_BezierSurface(poles), 1e-7).Shape());
    return twins;
}

// Instance a: turned by 0.25 a about Z and moved to (7 a, 60 a, 3 a).
void InstanceTransform(int a, double m[16]) {
    const double t = 0.25 * a, c = std::cos(t), s = std::sin(t);
    const double values[16] = {c, -s, 0, 7.0 * a, s, c, 0, 60.0 * a, 0, 0, 1, 3.0 * a, 0, 0, 0, 1};
    std::copy(values, values + 16, m);
}

struct Scene {
    tag_t assembly = NULL_TAG;
    std::vector<tag_t> scalars, spheresMax;
    std::vector<double> sphereMaxExpected;
    std::vector<TopoDS_Shape> first, second;  // the reference's located twins, per scalar

    Scene() {
        testsupport::StartCurves();
        assembly = testsupport::NewPart("distances_bench_assembly");
        const tag_t child = testsupport::NewPart("distances_bench_bodies");
        CONTEXT_set_work_part(assembly);
        CONTEXT_set_root_part_quiet(assembly);
        std::vector<tag_t> bodies;
        for (int k : KernelBodies()) bodies.push_back(PX_create_body_entities(child, k));
        const std::vector<TopoDS_Shape> twins = Twins();
        std::vector<tag_t> instances;
        std::vector<gp_Trsf> placements;
        for (int a = 0; a < kInstances; ++a) {
            double m[16];
            InstanceTransform(a, m);
            instances.push_back(testsupport::PlaceInAssembly(assembly, child, m, (std::string("i") + std::to_string(a)).c_str()));
            gp_Trsf trsf;
            trsf.SetValues(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]);
            placements.push_back(trsf);
        }
        const tag_t none[2] = {NULL_TAG, NULL_TAG};
        for (int k = 0; k < kScalars; ++k) {
            const int a = k % kInstances, b = (a + 1 + (k / kInstances) % (kInstances - 1)) % kInstances;
            const int i = k % 4, j = (k / 4 + k / 16) % 4;
            const tag_t objects[2] = {OCC_establish_occurrence(instances[a], bodies[i]),
                                      OCC_establish_occurrence(instances[b], bodies[j])};
            scalars.push_back(SCALAR_create_minimum_distance(assembly, SO_update_within_modeling, objects, none));
            first.push_back(twins[i].Moved(TopLoc_Location(placements[a])));
            second.push_back(twins[j].Moved(TopLoc_Location(placements[b])));
        }
        // Maximum distances of the spheres of two instances: d + 2 r.
        for (int a = 1; a < kInstances; ++a) {
            const tag_t objects[2] = {OCC_establish_occurrence(instances[0], bodies[2]),
                                      OCC_establish_occurrence(instances[a], bodies[2])};
            spheresMax.push_back(SCALAR_create_maximum_distance(assembly, SO_update_within_modeling, objects, none));
            const double d =
                kSphereCentre.Transformed(placements[0]).Distance(kSphereCentre.Transformed(placements[a]));
            sphereMaxExpected.push_back(d + 2 * kSphereRadius);
        }
    }
};

void Distances(benchmark::State& state) {
    static Scene scene;
    std::vector<double> ours(kScalars), reference(kScalars);
    testsupport::InterleavedPair(
        state, kScalars,
        [&] {
            for (int k = 0; k < kScalars; ++k)
                static_cast<Orvo::SCALAR_parms*>(SO_ask_parms(scene.scalars[k]))->EvalParmsOnly(&ours[k]);
        },
        [&] {
            for (int k = 0; k < kScalars; ++k) {
                BRepExtrema_DistShapeShape d(scene.first[k], scene.second[k], Extrema_ExtFlag_MIN);
                reference[k] = d.IsDone() ? d.Value() : -1.0;
            }
        });
    double worst = 0.0;
    for (int k = 0; k < kScalars; ++k)
        worst = std::max(worst, std::fabs(ours[k] - reference[k]) / std::max(1.0, reference[k]));
    state.counters["deviation"] = worst;
    double worstMax = 0.0;
    for (std::size_t k = 0; k < scene.spheresMax.size(); ++k)
        worstMax = std::max(worstMax, std::fabs(SCALAR_ask_double(scene.spheresMax[k]) - scene.sphereMaxExpected[k]) /
                                          scene.sphereMaxExpected[k]);
    state.counters["max_sphere_error"] = worstMax;
}

void Register() {
    benchmark::RegisterBenchmark("Distances/minimum/scalars:1000", Distances)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunRegisteredBenchmarks(argc, argv, Register); }
