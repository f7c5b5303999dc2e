// Mapping points through an assembly context: a leaf three levels down (A > B >
// C > leaf, with an inch part half-way) seen from the top. The context's
// transform is evaluated once and 100,000 points are mapped by it; beside it the
// same three placements are composed by hand (MTX4_multiply, the units of the
// inch level converted by hand) and the points mapped by that. Also the time of
// one evaluation of the context's transform, which a frame through the context
// pays at each update. Run by hand: xforms_bench [points] [evaluations].
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "docu/part.h"
#include "docu/so.h"
#include "instances/occ.h"
#include "numera/mtx.h"
#include "testsupport/paths.h"
#include "xforms/XFORM.h"
#include "xforms/xform.h"

namespace {

// Process CPU time: the machine may be shared, and waiting is not the library's cost.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// A turn by `angle` about an axis through the origin along (ax, ay, az), then a move.
MTX4_s Placement(double angle, double ax, double ay, double az, double tx, double ty, double tz) {
    const double axis[3] = {ax, ay, az};
    MTX3_s r;
    MTX3_rot_about_axis(angle, axis, &r);
    const double t[3] = {tx, ty, tz};
    MTX4_s m;
    MTX4_init_from_mtx3(&r, t, &m);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const int points = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int evaluations = argc > 2 ? std::atoi(argv[2]) : 10000;
    SO_init_modules();
    XFORM_init_module();

    std::vector<std::string> files;
    auto part = [&](const char* name, int units) {
        files.push_back(testsupport::TempPath(name));
        std::remove(files.back().c_str());
        return PART_create_part(files.back().c_str(), units, nullptr);
    };
    const tag_t a = part("bench_ctx_a.prt", PART_UNITS_MM);
    const tag_t b = part("bench_ctx_b.prt", PART_UNITS_MM);
    const tag_t c = part("bench_ctx_c.prt", PART_UNITS_INCHES);
    const tag_t leaf = part("bench_ctx_leaf.prt", PART_UNITS_INCHES);
    const MTX4_s leafInC = Placement(0.3, 1, 2, 3, 1.5, -2, 0.25);  // inches
    const MTX4_s cInB = Placement(1.1, 0, 0, 1, 40, 10, -5);        // mm
    const MTX4_s bInA = Placement(-0.7, 1, 0, 1, -100, 250, 30);    // mm
    const tag_t i1 = OCC_create_instance(c, leaf, leafInC.m, "LEAF");
    const tag_t i2 = OCC_create_instance(b, c, cInB.m, "C");
    const tag_t i3 = OCC_create_instance(a, b, bInA.m, "B");
    CONTEXT_set_work_part(a);
    CONTEXT_set_root_part_quiet(a);

    const tag_t down[3] = {i1, i2, i3};
    OCC_instance_path_ptr downPath(OCC_build_ipath_of_instances(3, down));
    Orvo::XFORM_assy_context* context = Orvo::XFORM_assy_contextFactory::Object(a, nullptr, downPath.get(), NULL_TAG,
                                                                                nullptr);

    std::vector<double> in(3 * static_cast<std::size_t>(points));
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.37 * static_cast<double>(i)) * 50.0;
    std::vector<double> viaContext(in.size()), byHand(in.size());
    const double inchToMm = 25.4;

    // Each way is timed several times and its fastest run kept: the machine may be
    // shared. Through the context: its transform, then each point scaled from the
    // leaf's units into A's and mapped.
    constexpr int kRuns = 7;
    double viaSeconds = 1e30, handSeconds = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        double t0 = Now();
        MTX4_s transform;
        context->EvaluateTransformOfPath(&transform);
        for (int i = 0; i < points; ++i) {
            double p[3] = {in[3 * i] * inchToMm, in[3 * i + 1] * inchToMm, in[3 * i + 2] * inchToMm};
            MTX4_transform_point(&transform, p, &viaContext[3 * i]);
        }
        double t1 = Now();
        // By hand: the inch level's translation into mm, then leaf, C, B in turn.
        MTX4_s leafMm = leafInC;
        for (int r = 0; r < 3; ++r) leafMm.m[4 * r + 3] *= inchToMm;
        MTX4_s composed;
        MTX4_multiply(&leafMm, &cInB, &composed);
        MTX4_multiply(&composed, &bInA, &composed);
        for (int i = 0; i < points; ++i) {
            double p[3] = {in[3 * i] * inchToMm, in[3 * i + 1] * inchToMm, in[3 * i + 2] * inchToMm};
            MTX4_transform_point(&composed, p, &byHand[3 * i]);
        }
        double t2 = Now();
        viaSeconds = std::fmin(viaSeconds, t1 - t0);
        handSeconds = std::fmin(handSeconds, t2 - t1);
    }

    double worst = 0;
    for (std::size_t i = 0; i < in.size(); ++i) worst = std::fmax(worst, std::fabs(viaContext[i] - byHand[i]));

    // One evaluation of the context's transform (the versions of its path written too).
    MTX4_s transform;
    double t3 = Now();
    for (int k = 0; k < evaluations; ++k) context->EvaluateTransformOfPath(&transform);
    double t4 = Now();

    // The transform of the leaf's part occurrence in A, which occurrence services
    // ask for (the path's levels chosen among configuration, override and placement).
    const tag_t rootOcc = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(a));
    const tag_t leafOcc = OCC_find_child_part_occ_of_instance(
        OCC_find_child_part_occ_of_instance(OCC_find_child_part_occ_of_instance(rootOcc, i3), i2), i1);
    double occTransform[16];
    double t5 = Now();
    for (int k = 0; k < evaluations; ++k) OCC_ask_transform_of_part_occ(leafOcc, occTransform);
    double t6 = Now();

    std::printf("points mapped through a 3-level context: %d\n", points);
    std::printf("  fastest of %d runs each\n", kRuns);
    std::printf("  via the context (one evaluation, then the points): %.1f ns per point, %.3f ms in all\n",
                1e9 * viaSeconds / points, 1e3 * viaSeconds);
    std::printf("  by hand (three placements composed, then the points): %.1f ns per point, %.3f ms in all\n",
                1e9 * handSeconds / points, 1e3 * handSeconds);
    std::printf("  largest difference between the two: %.3g mm\n", worst);
    std::printf("one evaluation of the context's transform: %.2f us (%d evaluations)\n", 1e6 * (t4 - t3) / evaluations,
                evaluations);
    std::printf("the transform of the leaf's part occurrence: %.2f us\n", 1e6 * (t6 - t5) / evaluations);

    for (tag_t p : {a, b, c, leaf}) PART_close(p);
    for (const std::string& f : files) std::remove(f.c_str());
    return worst < 1e-9 ? 0 : 1;
}
