// Boxes of conic segments in views: 10^5 entities of one kind (ellipse, parabola
// or hyperbola segments of random sizes, spans, planes and places), each boxed
// in an identity view and in a perspective one (the eye on the z axis at
// distance 20, every curve in front of it) with the entity's ask_box_in_view.
// The reference boxes the same conics, as Geom_Ellipse, Geom_Parabola and
// Geom_Hyperbola on the same parameter ranges, with
// BndLib_Add3dCurve::AddOptimal (tolerance 0, adaptors built once); in the
// perspective view its box is that of the eight corners of the 3D box mapped
// through the view, which holds the curve as every point of the box lies in
// front of the eye. Interleaved, in thread processor time.
//   ConicBoxes/kind:K/perspective:P   per box: "ours_cpu_ns", "ref_cpu_ns",
//       "ratio"; on every 100th segment, against the extent of 4,001 points of
//       the mapped curve: "ours_excess" and "ref_excess", the largest distance by
//       which a side of the box lies beyond the extent, over the extent's
//       largest side; "ours_excess_mean" and "ref_excess_mean", their means;
//       "ours_outside" and "ref_outside", the sampled points outside the box by
//       more than 1e-12 of the extent's largest side; "ours_shortfall" and
//       "ref_shortfall", the largest distance of a sample outside the box, over
//       the extent's largest side (0 or below when every sample lies inside)
#include <benchmark/benchmark.h>

#include <BndLib_Add3dCurve.hxx>
#include <Bnd_Box.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Hyperbola.hxx>
#include <Geom_Parabola.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bedrock/om.h"
#include "calculus/evaluator.h"
#include "startup/startup.h"
#include "curves/conic_services.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "numera/mtx.h"
#include "numera/vector.h"
#include "show/show.h"
#include "testsupport/benchmark_main.h"
#include "testsupport/benchmark_pair.h"
#include "testsupport/curves.h"
#include "testsupport/paths.h"

namespace {

using Orvo::Math::kTwoPi;

constexpr int kCount = 100000;
constexpr int kCheckEvery = 100;  // segments whose boxes are checked against samples
constexpr int kSamples = 4000;
constexpr int kPlanes = 16;  // random matrices the conics share
constexpr double kEyeDistance = 20.0;
// A sample this far outside a box (relative to the extent) counts as outside:
// the boxes are built from rounded points.
constexpr double kOnSide = 1e-12;

constexpr int kKinds[3] = {2, 3, 4};  // ellipse, parabola, hyperbola
const char* const kKindNames[3] = {"ellipse", "parabola", "hyperbola"};

MTX4_s View(bool perspective) {
    MTX4_s m;
    MTX4_identity(&m);
    if (perspective) m.m[14] = -1.0 / kEyeDistance;
    return m;
}

struct Scene {
    std::string path;
    tag_t part = NULL_TAG;
    int kind = 0;
    std::vector<tag_t> conics;
    std::vector<GeomAdaptor_Curve> twins;  // with the conic's parameter range

    explicit Scene(int kindIndex) : kind(kKinds[kindIndex]) {
        static bool started = (LIBFIGUR_init_zwufun(), true);
        (void)started;
        path = testsupport::TempPath("conic_boxes_bench.prt");
        std::remove(path.c_str());
        part = PART_create_part(path.c_str(), PART_UNITS_MM, nullptr);
        CONTEXT_set_work_part(part);
        CONTEXT_set_root_part_quiet(part);
        std::mt19937 random(31 + kindIndex);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        auto between = [&](double lo, double hi) { return lo + (hi - lo) * unit(random); };
        std::vector<tag_t> matrices;
        for (int k = 0; k < kPlanes; ++k) {
            // Directions drawn in the cube, again when too short to turn into units.
            constexpr double kShortest = 0.1;
            double x[3], a[3], y[3], z[3];
            do {
                for (int d = 0; d < 3; ++d) x[d] = between(-1, 1), a[d] = between(-1, 1);
                Orvo::Math::Cross(x, a, z);
            } while (!Orvo::Math::Unit(x, kShortest, x) || !Orvo::Math::Unit(z, kShortest, z));
            Orvo::Math::Cross(z, x, y);
            matrices.push_back(testsupport::NewMatrix(part, x, y));
        }
        conics.reserve(kCount);
        twins.reserve(kCount);
        while (static_cast<int>(conics.size()) < kCount) {
            // The record: limits, centre z, (end points), centre x and y, sizes,
            // sine and cosine of the rotation in the plane; within 5 of the origin.
            double v[13] = {};
            const double k1 = between(0.5, 2.0);
            const double k2 = kind == 2 ? k1 * between(0.1, 1.0) : kind == 4 ? between(0.3, 2.0) : 0.0;
            if (kind == 2) {
                v[0] = between(0.0, kTwoPi);
                v[1] = v[0] + between(0.05, kTwoPi - 0.05);
            } else {
                // A parabola's and a hyperbola's limits are their own y.
                const double reach = kind == 3 ? 3.0 * k1 : 3.0 * k2;
                v[0] = between(-reach, reach);
                v[1] = between(-reach, reach);
                if (v[0] > v[1]) std::swap(v[0], v[1]);
                if (v[1] - v[0] < 0.01 * reach) continue;
            }
            const double rotation = between(0.0, kTwoPi);
            v[2] = between(-1.0, 1.0);
            v[7] = between(-1.0, 1.0);
            v[8] = between(-1.0, 1.0);
            v[9] = k1, v[10] = k2, v[11] = std::sin(rotation), v[12] = std::cos(rotation);
            tag_t conic = NULL_TAG;
            CONIC_create_in_part(part, kind, v, matrices[conics.size() % kPlanes], &conic);
            if (conic == NULL_TAG) std::abort();
            conics.push_back(conic);
            twins.push_back(Twin(conic));
        }
    }
    ~Scene() {
        PART_close(part);
        std::remove(path.c_str());
    }

    GeomAdaptor_Curve Twin(tag_t conic) const {
        EVC_scoped_curve curve(evcrvu(conic));
        EVC_conic_s d{};
        const int status = kind == 2   ? EVC_ask_ellipse_data(curve.curve, &d)
                           : kind == 3 ? EVC_ask_parabola_data(curve.curve, &d)
                                       : EVC_ask_hyperbola_data(curve.curve, &d);
        if (status != 0) std::abort();
        double range[2];
        evcrvp(curve.curve, range);
        const gp_Dir x(d.x_axis[0], d.x_axis[1], d.x_axis[2]), y(d.y_axis[0], d.y_axis[1], d.y_axis[2]);
        const gp_Ax2 axes(gp_Pnt(d.centre[0], d.centre[1], d.centre[2]), x.Crossed(y), x);
        Handle(Geom_Curve) twin;
        if (kind == 2)
            twin = new Geom_Ellipse(axes, d.k1, d.k2);
        else if (kind == 3)
            twin = new Geom_Parabola(axes, d.k1);
        else
            twin = new Geom_Hyperbola(axes, d.k1, d.k2);
        // The twin runs as ours does: the same points at the ends and the middle.
        constexpr double kSamePoint = 1e-9;
        for (const double t : {range[0], (range[0] + range[1]) / 2.0, range[1]}) {
            double p[3];
            evcrve(curve.curve, 0, t, p);
            if (twin->Value(t).Distance(gp_Pnt(p[0], p[1], p[2])) > kSamePoint) std::abort();
        }
        return GeomAdaptor_Curve(twin, range[0], range[1]);
    }

    bool Ours(int i, const MTX4_s& view, BOX3_s& box) const {
        BOX3_init_empty(&box);
        auto* entity = static_cast<Orvo::RM_displayable_entity*>(TAG_ask_pointer_of_tag(conics[i]));
        return entity->ask_box_in_view(nullptr, &view, &box);
    }
    static void Reference(const GeomAdaptor_Curve& twin, const MTX4_s& view, bool perspective, BOX3_s& box) {
        Bnd_Box b;
        BndLib_Add3dCurve::AddOptimal(twin, twin.FirstParameter(), twin.LastParameter(), 0.0, b);
        double lo[3], hi[3];
        b.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
        if (!perspective) {
            box = BOX3_s{lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]};
            return;
        }
        BOX3_init_empty(&box);
        for (int c = 0; c < 8; ++c) {
            const double corner[3] = {c & 1 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 4 ? hi[2] : lo[2]};
            double q[3];
            MTX4_transform_point(&view, corner, q);
            BOX3_expand_in_displayed_part(&box, q);
        }
    }
};

struct Fit {
    double excess = 0.0, excessSum = 0.0, shortfall = 0.0;
    int outside = 0, boxes = 0;
    void Add(const BOX3_s& box, const BOX3_s& extent, const std::vector<Orvo::Math::Point3>& samples) {
        const double size = std::max(
            {extent.max_x - extent.min_x, extent.max_y - extent.min_y, extent.max_z - extent.min_z});
        const double over = std::max({extent.min_x - box.min_x, box.max_x - extent.max_x, extent.min_y - box.min_y,
                                      box.max_y - extent.max_y, extent.min_z - box.min_z, box.max_z - extent.max_z});
        excess = std::max(excess, over / size);
        excessSum += over / size;
        ++boxes;
        const double slack = kOnSide * size;
        for (const auto& q : samples) {
            const double out = std::max(
                {box.min_x - q.x, q.x - box.max_x, box.min_y - q.y, q.y - box.max_y, box.min_z - q.z, q.z - box.max_z});
            if (out > slack) ++outside;
            shortfall = std::max(shortfall, out / size);
        }
    }
};

std::unique_ptr<Scene> scene;  // kept from one case to the next of the same kind
int sceneKind = -1;

void BoxCase(benchmark::State& state, int kindIndex, bool perspective) {
    if (sceneKind != kindIndex) {
        scene.reset();
        scene = std::make_unique<Scene>(kindIndex);
        sceneKind = kindIndex;
    }
    const MTX4_s view = View(perspective);
    bool ok = true;
    double sink = 0.0;
    testsupport::InterleavedPair(
        state, kCount,
        [&] {
            BOX3_s box;
            for (int i = 0; i < kCount; ++i) {
                ok = scene->Ours(i, view, box) && ok;
                sink += box.max_x;
            }
        },
        [&] {
            BOX3_s box;
            for (const auto& twin : scene->twins) {
                Scene::Reference(twin, view, perspective, box);
                sink += box.max_x;
            }
        },
        [] {});
    benchmark::DoNotOptimize(sink);
    if (!ok) {
        state.SkipWithError("a conic was not boxed");
        return;
    }
    Fit ours, ref;
    std::vector<Orvo::Math::Point3> samples(kSamples + 1);
    for (int i = 0; i < kCount; i += kCheckEvery) {
        const GeomAdaptor_Curve& twin = scene->twins[i];
        EVC_scoped_curve curve(evcrvu(scene->conics[i]));
        BOX3_s extent;
        BOX3_init_empty(&extent);
        for (int k = 0; k <= kSamples; ++k) {
            const double t = twin.FirstParameter() + (twin.LastParameter() - twin.FirstParameter()) * k / kSamples;
            double p[3];
            evcrve(curve.curve, 0, t, p);
            MTX4_transform_point(&view, p, samples[k].data());
            BOX3_expand_in_displayed_part(&extent, samples[k].data());
        }
        BOX3_s box;
        scene->Ours(i, view, box);
        ours.Add(box, extent, samples);
        Scene::Reference(twin, view, perspective, box);
        ref.Add(box, extent, samples);
    }
    state.counters["ours_excess"] = ours.excess;
    state.counters["ref_excess"] = ref.excess;
    state.counters["ours_excess_mean"] = ours.excessSum / ours.boxes;
    state.counters["ref_excess_mean"] = ref.excessSum / ref.boxes;
    state.counters["ours_outside"] = ours.outside;
    state.counters["ref_outside"] = ref.outside;
    state.counters["ours_shortfall"] = ours.shortfall;
    state.counters["ref_shortfall"] = ref.shortfall;
}

void RegisterCases() {
    for (int k = 0; k < 3; ++k)
        for (int perspective : {0, 1})
            benchmark::RegisterBenchmark(
                ("ConicBoxes/kind:" + std::string(kKindNames[k]) + "/perspective:" + std::to_string(perspective))
                    .c_str(),
                [k, perspective](benchmark::State& state) { BoxCase(state, k, perspective != 0); })
                ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = testsupport::RunRegisteredBenchmarks(argc, argv, RegisterCases);
    scene.reset();
    return status;
}
