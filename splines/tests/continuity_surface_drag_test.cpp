// Continuity-preserving pole drags at the edges of B-surfaces: after each drag
// the orders kept are measured on the moved surface's iso-curves, and the
// poles that may move, and those that may not, are checked; polylines along an
// edge, the surface quadruples, the order of the edge's direction, the drag
// validation, short rows and their hand-over, set-ups without indices, the
// polyline's begin-drag points, a tube's edge and
// seam and wrapping directions measured through OpenCASCADE, column drags
// across the V edges, and pole geometry that is Cartesian.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "bedrock/om.h"
#include "calculus/bspline.h"
#include "calculus/surface.h"
#include "docu/part.h"
#include "instances/context.h"
#include "instances/occ.h"
#include "numera/numbered.h"
#include "numera/vector.h"
#include "show/datum_view.h"
#include "show/view_clipping.h"
#include "show/work_view.h"
#include "solidops/edit_data.h"
#include "splines/ModlUtils_ContinuityEvaluator.h"
#include "testsupport/curves.h"
#include "testsupport/occ.h"
#include "testsupport/records.h"
#include "continuity_drag_fixture.h"

using namespace Orvo;
using ModlUtils::ContinuityEvaluator;
using ModlUtils::ContinuityEvaluatorFactory;
using Orvo::Math::Point3;
using namespace continuitydragfixture;

namespace {

const std::vector<double> kSurfaceKnotsU = {0, 0, 0, 0, 1, 2.5, 3, 4, 5, 5, 5, 5};  // 8 poles
const std::vector<double> kSurfaceKnotsV = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};       // 7 poles

testsupport::Surface Patch(int nu = 8, int nv = 7) {
    std::vector<double> ku(4, 0.0), kv(4, 0.0);
    for (int i = 1; i < nu - 3; ++i) ku.push_back(i);
    ku.insert(ku.end(), 4, nu - 3.0);
    for (int j = 1; j < nv - 3; ++j) kv.push_back(j);
    kv.insert(kv.end(), 4, nv - 3.0);
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            pts.push_back({i + 0.1 * j * j, j + 0.2 * std::sin(i), std::sin(0.7 * i) * std::cos(0.5 * j), 1.0});
    return testsupport::Surface(testsupport::MakeSurface(4, 4, ku, kv, pts));
}

// Position, tangent direction and curvature vector of the u iso-curve at (0, v).
Local IsoU(const BSURF_DATA* s, double v) {
    const double uv[2] = {0.0, v};
    SRF_VALUE value{};
    EXPECT_EQ(ev4300(s, SRF_REQ_SUU, uv, &value), 0);
    const Math::Vector3 d1{value.su[0], value.su[1], value.su[2]}, d2{value.suu[0], value.suu[1], value.suu[2]};
    const double speed = Math::Norm(d1);
    Local l{};
    l.position = {value.position[0], value.position[1], value.position[2]};
    l.tangent = (1.0 / speed) * d1;
    l.curvature = (1.0 / (speed * speed)) * (d2 - Math::Dot(d2, l.tangent) * l.tangent);
    return l;
}

}  // namespace

TEST(ContinuityDrag, SurfacePolylineAlongAnEdgeKeepsTheEdge) {
    // Every pole of the second column from the u start edge dragged together
    // by a drag ratio: tangent direction and curvature of the u iso-curves at
    // the edge stay, all along it.
    testsupport::Surface surface = Patch();
    ModlSurface::BSurfaceData* data = ModlSurface::BSurfaceData::Create();
    data->SetBSurfaceRecord(surface.get());
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBSurfaceData(data);
    e->SetEdgeIndex(1);
    e->SetContinuity(true, true, true, false);
    e->SetSinglePoleDrag(false);
    std::vector<int> first(7, 1), second;
    for (int j = 0; j < 7; ++j) second.push_back(j);
    e->InitializeMovePoleCoefficients(surface.get(), nullptr);
    e->SetupSurfaceG1G2G3BeginDragData(first.data(), second.data(), 7, surface.get());
    std::vector<Local> before;
    for (double v : {0.0, 0.7, 1.9, 3.2, 4.0}) before.push_back(IsoU(surface.get(), v));
    const double target[3] = {0, 0, 0};
    e->SetProjectedPoleDragPosition(target);
    std::vector<std::vector<double>> rows(7);
    std::vector<std::array<bool, 4>> flags(7);
    for (int j = 0; j < 7; ++j) {
        bool moved[4];
        double poles[12];
        e->ComputeSurfaceG1G2G3Poles(1, j, 0.3, true, surface.get(), moved, poles);
        rows[j].assign(poles, poles + 12);
        std::copy(moved, moved + 4, flags[j].begin());
    }
    for (int j = 0; j < 7; ++j) {
        EXPECT_TRUE(flags[j][1] && flags[j][2] && !flags[j][0] && !flags[j][3]) << j;
        for (int q = 0; q < 4; ++q)
            if (flags[j][q])
                for (int c = 0; c < 3; ++c) surface->poles[j][4 * q + c] = rows[j][3 * q + c];
    }
    int k = 0;
    for (double v : {0.0, 0.7, 1.9, 3.2, 4.0}) {
        const Local after = IsoU(surface.get(), v);
        EXPECT_LT(Gap(after.position, before[k].position), kKept) << v;
        EXPECT_LT(Gap(after.tangent, before[k].tangent), kKept) << v;
        EXPECT_LT(Gap(after.curvature, before[k].curvature), kKept) << v;
        ++k;
    }
    testsupport::Surface saved(data->AskBSurfaceRecord());  // the record as given
    EXPECT_GT(Math::Distance(surface->poles[3] + 4, saved->poles[3] + 4), 0.1);
    OM_delete_object(e);
    OM_delete_object(data);
}

TEST(ContinuityDrag, SurfaceQuadruplesFollowTheEdge) {
    testsupport::Surface surface = Patch();
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
    struct Case {
        int edge, i, j;
        std::vector<int> index;
        int dragged, column;
    } cases[] = {{1, 2, 3, {0, 1, 2, 3}, 2, 3},  {2, 6, 3, {7, 6, 5, 4}, 1, 3},
                 {2, 4, 3, {7, 6, 5, 4}, 3, 3},  // nu - i = 4: still the edge's own
                 {2, 3, 3, {3, 2, 1, 0}, 4, 3},  {3, 4, 1, {0, 1, 2, 3}, 1, 4},
                 {4, 4, 2, {2, 1, 0, -1}, 4, 4},   // far from the v end: its own quadruple
                 {1, 4, 3, {4, 5, 6, 7}, 4, 3},    // five places from the u start: its own
                 {1, 3, 3, {0, 1, 2, 3}, 3, 3},    // four places: still the edge's own
                 {3, 2, 4, {4, 5, 6, -1}, 4, 2}};  // five places from the v start: its own
    for (const Case& t : cases) {
        e->SetEdgeIndex(t.edge);
        e->GetSurfaceQuadruplePoles(t.i, t.j, surface.get());
        int index[4];
        e->GetQuadruplePoleIndex(index);
        EXPECT_EQ(std::vector<int>(index, index + 4), t.index) << t.edge;
        EXPECT_EQ(e->GetPoleDraggedIndex(), t.dragged) << t.edge;
        EXPECT_EQ(e->GetConstraintColumnIndex(), t.column) << t.edge;
    }
    // A polyline whose first quadruple has no q3 (three poles along u) stores none.
    testsupport::Surface narrow(testsupport::MakeSurface(3, 4, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1},
                                                         {{0, 0, 0, 1},
                                                          {1, 0, 0, 1},
                                                          {2, 0, 0, 1},
                                                          {0, 1, 0, 1},
                                                          {1, 1, 1, 1},
                                                          {2, 1, 0, 1},
                                                          {0, 2, 0, 1},
                                                          {1, 2, 1, 1},
                                                          {2, 2, 0, 1},
                                                          {0, 3, 0, 1},
                                                          {1, 3, 0, 1},
                                                          {2, 3, 0, 1}}));
    e->SetEdgeIndex(1);
    e->SetSinglePoleDrag(false);
    const int first[2] = {1, 1}, second[2] = {1, 2};
    e->SetupSurfaceG1G2G3BeginDragData(first, second, 2, narrow.get());
    Point3 q3{9, 9, 9};
    e->GetC3Poles(1, &q3);
    EXPECT_EQ(q3.x, 9.0);
    Point3 q1;
    e->GetC1Poles(2, &q1);
    EXPECT_EQ(q1.y, 2.0);
    OM_delete_object(e);
}

// A polyline set-up stores each pole's quadruple at the pole's index along
// the edge: q0..q3 of a row along u for the u start edge (columns are v
// indices), of a column along v for the v start edge (columns are u indices),
// q3 kept for a G3 drag; where the first quadruple has no q2 or q3 (two or
// three poles across the edge) none is stored at any column.
TEST(ContinuityDrag, PolylineSetUpStoresEveryQuadrupleAtItsColumn) {
    struct Case {
        int nu, nv, edge;
    } cases[] = {{8, 7, 1}, {8, 7, 3}, {3, 4, 1}, {2, 4, 1}};
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.nu << " x " << t.nv << ", edge " << t.edge);
        const int ou = std::min(t.nu, 4), ov = std::min(t.nv, 4);
        std::vector<double> ku(ou, 0.0), kv(ov, 0.0);
        for (int i = 1; i <= t.nu - ou; ++i) ku.push_back(i);
        ku.insert(ku.end(), ou, t.nu - ou + 1.0);
        for (int j = 1; j <= t.nv - ov; ++j) kv.push_back(j);
        kv.insert(kv.end(), ov, t.nv - ov + 1.0);
        std::vector<testsupport::P4> pts;
        for (int j = 0; j < t.nv; ++j)
            for (int i = 0; i < t.nu; ++i) pts.push_back({double(i), double(j), 0.1 * i * j, 1.0});
        testsupport::Surface surface(testsupport::MakeSurface(ou, ov, ku, kv, pts));
        ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
        e->SetEdgeIndex(t.edge);
        e->SetContinuity(true, true, true, true);
        e->SetSinglePoleDrag(false);
        const bool alongU = t.edge == 1;
        const int count = alongU ? t.nv : t.nu, across = alongU ? t.nu : t.nv;
        std::vector<int> first, second;
        for (int k = 0; k < count; ++k) {
            first.push_back(alongU ? 1 : k);
            second.push_back(alongU ? k : 1);
        }
        e->SetupSurfaceG1G2G3BeginDragData(first.data(), second.data(), count, surface.get());
        for (int c = 0; c < count; ++c)
            for (int q = 0; q < 4; ++q) {
                Point3 p{-9, -9, -9};
                if (q == 0) e->GetC0Poles(c, &p);
                if (q == 1) e->GetC1Poles(c, &p);
                if (q == 2) e->GetC2Poles(c, &p);
                if (q == 3) e->GetC3Poles(c, &p);
                const double* want = alongU ? surface->poles[c] + 4 * q : surface->poles[q] + 4 * c;
                if (q < across) {
                    EXPECT_EQ(std::vector<double>(want, want + 3), std::vector<double>({p.x, p.y, p.z}))
                        << "column " << c << ", q" << q;
                } else {
                    EXPECT_EQ(p.x, -9.0) << "column " << c << ", q" << q;
                }
            }
        OM_delete_object(e);
    }
}

// A single-pole surface drag: the set-up keeps the work view's matrix and the
// quadruple at column 0, and the order of the edge's own direction decides
// whether q3 can move (a u edge of order 4, a v edge of order 3).
TEST(ContinuityDrag, SurfaceDragTakesTheOrderOfItsEdgesDirection) {
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 7; ++i) pts.push_back({i + 0.1 * j * j, j + 0.2 * std::sin(i), 0.3 * std::sin(i + j), 1.0});
    testsupport::Surface surface(
        testsupport::MakeSurface(4, 3, {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}, {0, 0, 0, 1, 2, 3, 4, 4, 4}, pts));
    ASSERT_TRUE(surface);
    ModlSurface::BSurfaceData* data = ModlSurface::BSurfaceData::Create();
    data->SetBSurfaceRecord(surface.get());
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBSurfaceData(data);
    DSS_VIEW_close_all();
    const double front[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    DSS_VIEW_open("Front")->SetMatrix(front);
    const double marked[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
    struct Case {
        int edge, i, j;
        std::vector<bool> moved;
    } cases[] = {{1, 2, 3, {false, false, true, true}}, {3, 3, 2, {false, false, true, false}}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.edge);
        e->SetEdgeIndex(t.edge);
        e->SetContinuity(true, true, true, true);
        e->SetViewPlaneMatrix(marked);
        e->InitializeMovePoleCoefficients(surface.get(), nullptr);
        const int first[1] = {t.i}, second[1] = {t.j};
        e->SetupSurfaceG1G2G3BeginDragData(first, second, 1, surface.get());
        double m[9];
        e->GetViewPlaneMatrix(m);
        EXPECT_EQ(std::vector<double>(m, m + 9), std::vector<double>(front, front + 9));
        double geometry[12];
        e->GetNeighborPoleGeometry(geometry);
        Point3 q3{9, 9, 9};
        e->GetC3Poles(0, &q3);
        EXPECT_EQ(std::vector<double>({q3.x, q3.y, q3.z}), std::vector<double>(geometry + 9, geometry + 12));

        const double target[3] = {geometry[6] + 0.2, geometry[7] - 0.1, geometry[8] + 0.3};
        e->SetProjectedPoleDragPosition(target);
        bool moved[4];
        double poles[12];
        e->ComputeSurfaceG1G2G3Poles(t.i, t.j, -1.0, false, surface.get(), moved, poles);
        EXPECT_EQ(std::vector<bool>(moved, moved + 4), t.moved);
    }
    OM_delete_object(e);
    OM_delete_object(data);
}

TEST(ContinuityDrag, DragValidation) {
    testsupport::Surface grid = Patch(10, 10);
    ModlSurface::BSurfaceData* data = ModlSurface::BSurfaceData::Create();
    data->SetBSurfaceRecord(grid.get());
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBSurfaceData(data);
    e->SetEdgeIndex(1);
    const int g1[4] = {1, 1, 1, 1};
    e->SetAllContinuityTypes(g1);
    EXPECT_FALSE(e->KeepContinuityDragValidation(true, 5 * 10 + 5));  // the middle
    EXPECT_TRUE(e->KeepContinuityDragValidation(true, 1 * 10 + 5));   // row 1
    const int none[4] = {4, 4, 4, 4};
    e->SetAllContinuityTypes(none);
    EXPECT_FALSE(e->KeepContinuityDragValidation(true, 1 * 10 + 5));
    // Columns ask the last two types: G2 at the v start, G0 at the v end.
    const int columns[4] = {4, 4, 2, 0};
    e->SetAllContinuityTypes(columns);
    for (const auto& [column, answer] :
         {std::pair{2, true}, std::pair{3, false}, std::pair{8, false}, std::pair{9, true}})
        EXPECT_EQ(e->KeepContinuityDragValidation(true, 5 * 10 + column), answer) << column;
    // Rows ask the first two types: G2 at the u end touches rows 7 to 9.
    const int rows[4] = {4, 2, 4, 4};
    e->SetAllContinuityTypes(rows);
    for (const auto& [row, answer] : {std::pair{6, false}, std::pair{7, true}, std::pair{9, true}})
        EXPECT_EQ(e->KeepContinuityDragValidation(true, row * 10 + 5), answer) << row;
    // Polylines: with no order kept, runs of 8 poles or more refuse every position.
    e->SetContinuity(false, false, false, false);
    for (int x = 0; x < 20; ++x) EXPECT_FALSE(e->KeepContinuityDragValidation(false, x)) << x;
    // The highest order kept decides: its k + 1 positions at each end of each
    // run (columns 0 .. 9, then rows 10 .. 19) can keep it.
    for (int k = 0; k <= 3; ++k) {
        e->SetContinuity(true, k >= 1, k >= 2, k >= 3);
        for (int x = 0; x < 20; ++x) {
            const int position = x % 10;
            EXPECT_EQ(e->KeepContinuityDragValidation(false, x), position <= k || position >= 9 - k)
                << "G" << k << " position " << x;
        }
    }
    // Neither data object: false.
    ContinuityEvaluator* bare = ContinuityEvaluatorFactory::Create();
    EXPECT_FALSE(bare->KeepContinuityDragValidation(true, 0));
    OM_delete_object(bare);
    OM_delete_object(e);
    OM_delete_object(data);
}

TEST(ContinuityDrag, ShortRowsKeepWhatFits) {
    // (count, position, types of the edge pair, kept order) -> answer and the
    // order kept afterwards (-1: the flags unchanged).
    struct Case {
        int n, x, ts, te, kept;
        bool answer;
        int after;
    } cases[] = {
        {7, 1, 1, 1, 1, true, 1},    // beside the start edge, G1 fits at both ends
        {7, 3, 1, 1, 1, false, -1},  // the middle of the row
        {7, 0, 3, 3, 3, true, 2},    // G3 needs 8 poles at two ends: G2 left
        {3, 0, 1, 1, 1, true, 0},    // two constrained ends of 3 poles: G0 only
        {3, 1, 1, 1, 1, false, -1},  // nothing left that the middle pole carries
        {4, 2, 2, 4, 2, true, 2},    // one constrained end: G2 fits
        {2, 1, 0, 0, 1, true, 0},    // the end pole of a two-pole row
        {5, 4, 4, 2, 3, true, 3},    // only the end constrained: G3 fits in 5 poles
        {6, 2, 0, 0, 2, false, -1},  // G0 edges touch only their end poles
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "n " << t.n << ", x " << t.x);
        ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
        e->SetEdgeIndex(1);
        const int types[4] = {t.ts, t.te, 4, 4};
        e->SetAllContinuityTypes(types);
        e->SetContinuity(true, t.kept >= 1, t.kept >= 2, t.kept >= 3);
        EXPECT_EQ(e->SpecialPolesValidation(t.x, t.n), t.answer);
        const int after = t.after < 0 ? t.kept : t.after;
        EXPECT_TRUE(e->GetKeepG0());
        EXPECT_EQ(e->GetKeepG1(), after >= 1);
        EXPECT_EQ(e->GetKeepG2(), after >= 2);
        EXPECT_EQ(e->GetKeepG3(), after >= 3);
        // The general edge tests agree at the position nearest each edge.
        if (t.x == 0 && t.ts >= 0 && t.ts <= 3) {
            EXPECT_TRUE(t.answer);
        }
        OM_delete_object(e);
    }
}

TEST(ContinuityDrag, SurfaceSetUpWithoutIndicesChangesNothing) {
    // A record but no index arrays, or no pole in them: the begin-drag data
    // (view matrix, column arrays) stay as they were.
    testsupport::Surface surface = Patch();
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
    e->SetEdgeIndex(1);
    e->SetSinglePoleDrag(false);
    const double marked[9] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
    const int first[1] = {1}, second[1] = {1};
    struct Case {
        const char* what;
        const int *first, *second;
        int count;
    } cases[] = {{"no first", nullptr, second, 1}, {"no second", first, nullptr, 1}, {"count 0", first, second, 0}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        e->SetViewPlaneMatrix(marked);
        e->SetC2PolesArraySize(5);
        e->SetupSurfaceG1G2G3BeginDragData(t.first, t.second, t.count, surface.get());
        double m[9];
        e->GetViewPlaneMatrix(m);
        EXPECT_EQ(std::vector<double>(m, m + 9), std::vector<double>(marked, marked + 9));
        Point3 q{9, 9, 9};
        e->GetC2Poles(4, &q);  // still five points
        EXPECT_NE(q.x, 9.0);
    }
    OM_delete_object(e);
}

TEST(ContinuityDrag, RowsShorterThanEightAreHandedToTheShortRowTest) {
    // G3 kept, G3 at every edge: a short row keeps only what fits at its two
    // constrained ends (5 poles: G1, 6 poles: G2), and the validation says so
    // through the keep flags, where the general edge test would leave G3.
    const int g3[4] = {3, 3, 3, 3};
    auto keptOrder = [](ContinuityEvaluator* e) {
        return e->GetKeepG3() ? 3 : e->GetKeepG2() ? 2 : e->GetKeepG1() ? 1 : e->GetKeepG0() ? 0 : -1;
    };
    {
        std::vector<double> knots = {0, 0, 0, 0, 1, 2, 2, 2, 2};
        std::vector<Point3> poles;
        for (int i = 0; i < 5; ++i) poles.push_back({double(i), std::sin(0.9 * i), 0.0});
        testsupport::Curve curve(testsupport::MakePolynomialCurve(4, knots, poles));
        ModlCurve::BCurveData* data = ModlCurve::BCurveData::Create();
        data->SetBCurveRecord(curve.get());
        ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBCurveData(data);
        e->SetEdgeIndex(1);
        e->SetAllContinuityTypes(g3);
        e->SetContinuity(true, true, true, true);
        EXPECT_TRUE(e->KeepContinuityDragValidation(true, 1));
        EXPECT_EQ(keptOrder(e), 1);
        OM_delete_object(e);
        OM_delete_object(data);
    }
    // A 5 x 6 grid: rows along u hold 5 poles (edges 1 and 2), columns along v
    // 6 (edges 3 and 4); flat index a = r * 6 + c.
    testsupport::Surface grid = Patch(5, 6);
    ModlSurface::BSurfaceData* data = ModlSurface::BSurfaceData::Create();
    data->SetBSurfaceRecord(grid.get());
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBSurfaceData(data);
    e->SetAllContinuityTypes(g3);
    struct Case {
        int edge;
        bool single;
        int index, kept;
    } cases[] = {
        {1, true, 1 * 6 + 3, 1},  // row 1 of 5 poles
        {3, true, 2 * 6 + 1, 2},  // column 1 of 6 poles
        {1, false, 1, 2},         // position 1 of the first run (6 poles)
        {1, false, 6 + 1, 1},     // position 1 of the second run (5 poles)
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "edge " << t.edge << ", index " << t.index);
        e->SetEdgeIndex(t.edge);
        e->SetContinuity(true, true, true, true);
        EXPECT_TRUE(e->KeepContinuityDragValidation(t.single, t.index));
        EXPECT_EQ(keptOrder(e), t.kept);
    }
    // The free test hands a short run over too: asked with G1 kept, it answers
    // for position 1 of the 6-pole run.
    e->SetEdgeIndex(3);
    e->SetContinuity(true, true, false, false);
    EXPECT_TRUE(e->KeepContinuityPolylineCanPreserveFree(1));
    EXPECT_EQ(keptOrder(e), 1);
    OM_delete_object(e);
    OM_delete_object(data);
}

TEST(ContinuityDrag, PolylineBeginDragPoints) {
    // The rows of the second column from the u start: the cursor 30 % of the way
    // from the first row's dragged pole to the last's, as the work view shows it
    // in device coordinates (zoomed: 2.5 model lengths to a screen unit).
    testsupport::Surface surface = Patch();
    DSS_VIEW_close_all();
    VIEW_base* view = DSS_VIEW_open("Front");
    const double front[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    view->SetMatrix(front);
    ASSERT_TRUE(DISP_set_active_view_scale(2.5));
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
    e->SetEdgeIndex(1);
    auto pole = [&](int i, int j) {
        const double* p = surface->poles[j] + 4 * i;
        return Math::Vector3{p[0], p[1], p[2]};
    };
    const Math::Vector3 pa = pole(1, 0), pb = pole(1, 6);
    const Math::Vector3 cursor = 0.7 * pa + 0.3 * pb;
    double vdc[3];
    MAP_abs_to_vdc(view, cursor.data(), vdc);
    e->SetBeginDragVDC(vdc);
    e->ComputePolylineBeginDragPoints(1, 0, 1, 6, surface.get());
    double points[6];
    e->GetPolylineBeginDragPoints(points);
    const Math::Vector3 leg = 0.7 * (pole(1, 0) - pole(0, 0)) + 0.3 * (pole(1, 6) - pole(0, 6));
    EXPECT_LT(Gap({points[0], points[1], points[2]}, cursor), 1e-12);
    EXPECT_LT(Gap({points[3], points[4], points[5]}, cursor + leg), 1e-12);

    // Six zeros: the cursor on the first row's pole, or a pole beyond q3.
    double atFirst[3];
    MAP_abs_to_vdc(view, pa.data(), atFirst);
    e->SetBeginDragVDC(atFirst);
    e->ComputePolylineBeginDragPoints(1, 0, 1, 6, surface.get());
    e->GetPolylineBeginDragPoints(points);
    EXPECT_EQ(std::vector<double>(points, points + 6), std::vector<double>(6, 0.0));
    e->SetBeginDragVDC(vdc);
    e->ComputePolylineBeginDragPoints(5, 0, 5, 6, surface.get());
    e->GetPolylineBeginDragPoints(points);
    EXPECT_EQ(std::vector<double>(points, points + 6), std::vector<double>(6, 0.0));
    // Both rows' dragged poles on one point, within the length tolerance: there
    // is no line to place the cursor on, six zeros.
    testsupport::Surface pinched = Patch();
    for (int c = 0; c < 3; ++c) pinched->poles[6][4 + c] = pinched->poles[0][4 + c] + (c == 0 ? 1e-9 : 0.0);
    e->SetBeginDragVDC(vdc);
    e->ComputePolylineBeginDragPoints(1, 0, 1, 6, pinched.get());
    e->GetPolylineBeginDragPoints(points);
    EXPECT_EQ(std::vector<double>(points, points + 6), std::vector<double>(6, 0.0));
    OM_delete_object(e);
    DISP_set_active_view_scale(1.0);
    DSS_VIEW_close_all();
}

// In design in context the begin-drag points are the root part's: with the work
// part placed in the assembly turned a quarter about Z and moved by (5, 7, 0),
// the cursor's point is carried by the placement and the leg turned with it.
TEST(ContinuityDrag, PolylineBeginDragPointsInContext) {
    const tag_t work = testsupport::NewPart("polyline_work");
    const tag_t assembly = testsupport::NewPart("polyline_assembly");
    const double turn[16] = {0, -1, 0, 5, 1, 0, 0, 7, 0, 0, 1, 0, 0, 0, 0, 1};
    OCC_create_instance(assembly, work, turn, "WORK");
    const tag_t root = OCC_ask_root_of_occ_part(OCC_ask_occ_part_of_part(assembly));
    CONTEXT_set_root_part_quiet(assembly);
    CONTEXT_set_work_occ(OCC_ask_children_of_part_occ(root).at(0));
    CONTEXT_set_work_part(work);
    ASSERT_TRUE(CONTEXT_ask_in_context());
    auto placed = [](const Math::Vector3& v) { return Math::Vector3{5.0 - v.y, 7.0 + v.x, v.z}; };
    auto turned = [](const Math::Vector3& v) { return Math::Vector3{-v.y, v.x, v.z}; };

    testsupport::Surface surface = Patch();
    DSS_VIEW_close_all();
    VIEW_base* view = DSS_VIEW_open("Front");
    const double front[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    view->SetMatrix(front);
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
    e->SetEdgeIndex(1);
    auto pole = [&](int i, int j) {
        const double* p = surface->poles[j] + 4 * i;
        return Math::Vector3{p[0], p[1], p[2]};
    };
    const Math::Vector3 cursor = 0.7 * pole(1, 0) + 0.3 * pole(1, 6);
    const Math::Vector3 shown = placed(cursor);
    double vdc[3];
    MAP_abs_to_vdc(view, shown.data(), vdc);
    e->SetBeginDragVDC(vdc);
    e->ComputePolylineBeginDragPoints(1, 0, 1, 6, surface.get());
    double points[6];
    e->GetPolylineBeginDragPoints(points);
    const Math::Vector3 leg = 0.7 * (pole(1, 0) - pole(0, 0)) + 0.3 * (pole(1, 6) - pole(0, 6));
    EXPECT_LT(Gap({points[0], points[1], points[2]}, shown), 1e-12);
    EXPECT_LT(Gap({points[3], points[4], points[5]}, shown + turned(leg)), 1e-12);
    OM_delete_object(e);
    DSS_VIEW_close_all();
    CONTEXT_set_root_part_quiet(work);
    PART_close(assembly);
    PART_close(work);
}

// ---- Closed and wrapping curves and surfaces, measured through OpenCASCADE ------------

namespace {

// The same for the u iso-curve of a surface at (u, v).
Local OccIsoU(const Handle(Geom_BSplineSurface) & s, double u, double v) {
    gp_Pnt p;
    gp_Vec du, dv, duu, dvv, duv;
    s->D2(u, v, p, du, dv, duu, dvv, duv);
    const double d[12] = {p.X(), p.Y(), p.Z(), du.X(), du.Y(), du.Z(), duu.X(), duu.Y(), duu.Z(), 0, 0, 0};
    return LocalOf(d);
}

// A tube: cubic and clamped along u (6 poles), cubic and wrapping along v (6
// distinct poles, the last three of 9 repeating the first three), parameters
// v in [3, 9].
testsupport::Surface Tube() {
    std::vector<double> kv;
    for (int k = 0; k <= 12; ++k) kv.push_back(k);
    std::vector<testsupport::P4> pts;
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 6; ++i) {
            const int c = j % 6;
            const double angle = 2.0 * M_PI * c / 6.0 + 0.15 * std::sin(c);
            const double r = 2.0 + 0.3 * std::sin(1.3 * i) + 0.2 * std::cos(c);
            pts.push_back({r * std::cos(angle), r * std::sin(angle), 1.5 * i + 0.1 * c, 1.0});
        }
    return testsupport::Surface(
        testsupport::MakeSurface(4, 4, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, kv, pts, /*closure_u=*/0, /*closure_v=*/1));
}

}  // namespace

TEST(ContinuityDrag, TubeEdgeDragKeepsTheEdgeAndTheSeam) {
    // Every pole of the second row from the u start of the tube dragged
    // together, each asked for by its own index, the repeated ones included:
    // the u iso-curves keep position, tangent and curvature at the edge all
    // round, and the tube stays C2 across its seam.
    testsupport::Surface tube = Tube();
    ASSERT_TRUE(tube);
    ModlSurface::BSurfaceData* data = ModlSurface::BSurfaceData::Create();
    data->SetBSurfaceRecord(tube.get());
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBSurfaceData(data);
    e->SetEdgeIndex(1);
    e->SetContinuity(true, true, true, false);
    e->SetSinglePoleDrag(false);
    // The polyline given partly by repeated indices: they stand for 0, 1, 2.
    const int first[6] = {1, 1, 1, 1, 1, 1}, second[6] = {6, 7, 8, 3, 4, 5};
    e->InitializeMovePoleCoefficients(tube.get(), nullptr);
    e->SetupSurfaceG1G2G3BeginDragData(first, second, 6, tube.get());

    const double vs[] = {3.0, 4.3, 6.1, 8.7, 9.0};
    Handle(Geom_BSplineSurface) reference = testsupport::ToOcc(tube.get());
    std::vector<Local> before;
    for (double v : vs) before.push_back(OccIsoU(reference, 0.0, v));

    const double target[3] = {0, 0, 0};
    e->SetProjectedPoleDragPosition(target);
    std::vector<std::array<double, 12>> rows(9);
    for (int j = 0; j < 9; ++j) {
        bool moved[4];
        e->ComputeSurfaceG1G2G3Poles(1, j, 0.3, true, tube.get(), moved, rows[j].data());
        EXPECT_EQ(std::vector<bool>(moved, moved + 4), (std::vector<bool>{false, true, true, false})) << j;
        EXPECT_EQ(e->GetConstraintColumnIndex(), j % 6) << j;
    }
    for (int j = 6; j < 9; ++j) EXPECT_EQ(rows[j], rows[j - 6]) << j;
    for (int j = 0; j < 9; ++j)
        for (int q = 1; q <= 2; ++q)
            for (int c = 0; c < 3; ++c) tube->poles[j][4 * q + c] = rows[j][3 * q + c];

    reference = testsupport::ToOcc(tube.get());
    for (std::size_t k = 0; k < std::size(vs); ++k) {
        SCOPED_TRACE(vs[k]);
        const Local after = OccIsoU(reference, 0.0, vs[k]);
        EXPECT_LT(Gap(after.position, before[k].position), kKept);
        EXPECT_LT(Gap(after.tangent, before[k].tangent), kKept);
        EXPECT_LT(Gap(after.curvature, before[k].curvature), kKept);
    }
    for (double u : {0.0, 0.4, 1.7, 3.0}) {
        SCOPED_TRACE(u);
        gp_Pnt p0, p1;
        gp_Vec du0, dv0, duu0, dvv0, duv0, du1, dv1, duu1, dvv1, duv1;
        reference->D2(u, 3.0, p0, du0, dv0, duu0, dvv0, duv0);
        reference->D2(u, 9.0, p1, du1, dv1, duu1, dvv1, duv1);
        EXPECT_LT(p0.Distance(p1), kKept);
        EXPECT_LT((dv0 - dv1).Magnitude(), kKept);
        EXPECT_LT((dvv0 - dvv1).Magnitude(), kKept);
    }
    // The row did move: 30 % further from the edge.
    testsupport::Surface saved(data->AskBSurfaceRecord());
    EXPECT_GT(Math::Distance(tube->poles[0] + 4, saved->poles[0] + 4), 0.1);
    OM_delete_object(e);
    OM_delete_object(data);
}

TEST(ContinuityDrag, WrappingDirectionsHaveNoEdge) {
    // Across a wrapping direction there is no end to keep: the coefficients
    // stay zero, no pole moves, and no drag counts as a continuity drag.
    // Nor does any pole move at an end that is not clamped.
    std::vector<double> k;
    for (int i = 0; i <= 12; ++i) k.push_back(0.5 * i);
    std::vector<Point3> p;
    for (int i = 0; i < 9; ++i) {
        const double a = 2.0 * M_PI * (i % 6) / 6.0;
        p.push_back({2.0 * std::cos(a), 1.5 * std::sin(a), 0.3 * (i % 6)});
    }
    testsupport::Curve ring(testsupport::MakePolynomialCurve(4, k, p, /*closure=*/1));
    ASSERT_EQ(em0928(9, 4, ring->knots), 3);
    const int types[4] = {1, 1, 1, 1};
    for (int edge : {1, 2}) {
        SCOPED_TRACE(edge);
        const int pole = edge == 1 ? 1 : 7;  // q1 from either end
        const Point3 old = PoleOf(ring.get(), pole);
        const double target[3] = {old.x + 0.3, old.y - 0.2, old.z + 0.1};
        bool moved[4];
        RunDrag(ring.get(), edge, pole, true, true, false, target, nullptr, moved);
        EXPECT_EQ(std::vector<bool>(moved, moved + 4), std::vector<bool>(4, false));
    }
    // The same poles on the same knots, but open: its ends are not clamped, so
    // the end point is no pole and the end-derivative coefficients do not hold.
    testsupport::Curve open(testsupport::MakePolynomialCurve(4, k, p));
    for (int edge : {1, 2}) {
        SCOPED_TRACE(edge);
        const int pole = edge == 1 ? 1 : 7;
        const double target[3] = {1, 1, 1};
        bool moved[4];
        RunDrag(open.get(), edge, pole, true, true, false, target, nullptr, moved);
        EXPECT_EQ(std::vector<bool>(moved, moved + 4), std::vector<bool>(4, false));
    }
    ModlCurve::BCurveData* curveData = ModlCurve::BCurveData::Create();
    curveData->SetBCurveRecord(ring.get());
    ContinuityEvaluator* c = ContinuityEvaluatorFactory::FromBCurveData(curveData);
    c->SetEdgeIndex(1);
    c->SetAllContinuityTypes(types);
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(c->KeepContinuityDragValidation(true, i)) << i;
    c->InitializeMovePoleCoefficients(nullptr, ring.get());
    double coefficients[4][4];
    c->GetCoefficients(coefficients);
    EXPECT_EQ(coefficients[0][0], 0.0);

    // The tube: the v end and the v start cross its wrapping direction, the u
    // start does not.
    testsupport::Surface tube = Tube();
    ModlSurface::BSurfaceData* surfaceData = ModlSurface::BSurfaceData::Create();
    surfaceData->SetBSurfaceRecord(tube.get());
    ContinuityEvaluator* s = ContinuityEvaluatorFactory::FromBSurfaceData(surfaceData);
    for (int edge : {4, 3}) {
        SCOPED_TRACE(edge);
        s->SetEdgeIndex(edge);
        s->SetContinuity(true, true, false, false);
        s->InitializeMovePoleCoefficients(tube.get(), nullptr);
        const int pole[2] = {2, edge == 3 ? 1 : 4};  // q1 from either end
        s->SetupSurfaceG1G2G3BeginDragData(pole, pole + 1, 1, tube.get());
        const double target[3] = {1, 1, 1};
        s->SetProjectedPoleDragPosition(target);
        bool moved[4];
        double poles[12];
        s->ComputeSurfaceG1G2G3Poles(pole[0], pole[1], -1.0, false, tube.get(), moved, poles);
        EXPECT_EQ(std::vector<bool>(moved, moved + 4), std::vector<bool>(4, false));
    }
    const int vEdges[4] = {4, 4, 1, 1}, uEdges[4] = {1, 1, 4, 4};
    s->SetAllContinuityTypes(vEdges);
    EXPECT_FALSE(s->KeepContinuityDragValidation(true, 2 * 6 + 1));  // column 1 of the wrapping v
    EXPECT_FALSE(s->KeepContinuityDragValidation(false, 1));         // a polyline along the wrapping run
    s->SetEdgeIndex(1);
    s->SetAllContinuityTypes(uEdges);
    EXPECT_TRUE(s->KeepContinuityDragValidation(true, 1 * 6 + 1));  // row 1 from the u start
    OM_delete_object(s);
    OM_delete_object(surfaceData);
    OM_delete_object(c);
    OM_delete_object(curveData);

    // A surface clamped in one direction only: the edges across the other
    // keep zero coefficients, each direction by its own knots.
    const std::vector<double> clamped = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, uniform = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (bool clampedU : {true, false}) {
        SCOPED_TRACE(clampedU);
        std::vector<testsupport::P4> pts;
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) pts.push_back({double(i), double(j), 0.1 * i * j, 1.0});
        testsupport::Surface patch(
            testsupport::MakeSurface(4, 4, clampedU ? clamped : uniform, clampedU ? uniform : clamped, pts));
        ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
        for (int edge = 1; edge <= 4; ++edge) {
            e->SetEdgeIndex(edge);
            e->InitializeMovePoleCoefficients(patch.get(), nullptr);
            double m[4][4];
            e->GetCoefficients(m);
            EXPECT_EQ(m[0][0], (edge <= 2) == clampedU ? 1.0 : 0.0) << edge;
        }
        OM_delete_object(e);
    }
}

TEST(ContinuityDrag, SurfaceColumnDragAcrossTheVEdgesKeepsTheColumnsEnd) {
    // A single pole dragged beside a v edge: the moved poles are those of its
    // column, and the column's control curve keeps its end (position, tangent
    // direction, curvature) at that edge.
    const std::vector<double> kv = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};
    struct Case {
        const char* what;
        int edge, i, j;
        std::vector<bool> moved;
    } cases[] = {
        {"v end, q1", 4, 3, 5, {false, true, true, false}},
        {"v start, q2", 3, 5, 2, {false, false, true, false}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        testsupport::Surface surface = Patch();
        auto column = [&] {
            std::vector<Point3> poles;
            for (int j = 0; j < 7; ++j) {
                const double* p = surface->poles[j] + 4 * t.i;
                poles.push_back({p[0], p[1], p[2]});
            }
            return testsupport::Curve(testsupport::MakePolynomialCurve(4, kv, poles));
        };
        const double at = t.edge == 3 ? 0.0 : 4.0;
        testsupport::Curve before = column();
        const Local old = Measure(before.get(), at);
        ModlSurface::BSurfaceData* data = ModlSurface::BSurfaceData::Create();
        data->SetBSurfaceRecord(surface.get());
        ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBSurfaceData(data);
        e->SetEdgeIndex(t.edge);
        e->SetContinuity(true, true, true, false);
        e->InitializeMovePoleCoefficients(surface.get(), nullptr);
        e->SetupSurfaceG1G2G3BeginDragData(&t.i, &t.j, 1, surface.get());
        const double* p = surface->poles[t.j] + 4 * t.i;
        const double target[3] = {p[0] + 0.3, p[1] - 0.25, p[2] + 0.4};
        e->SetProjectedPoleDragPosition(target);
        bool moved[4];
        double poles[12];
        e->ComputeSurfaceG1G2G3Poles(t.i, t.j, 0.0, false, surface.get(), moved, poles);
        EXPECT_EQ(std::vector<bool>(moved, moved + 4), t.moved);
        int index[4];
        e->GetQuadruplePoleIndex(index);
        for (int q = 0; q < 4; ++q)
            if (moved[q])
                for (int c = 0; c < 3; ++c) surface->poles[index[q]][4 * t.i + c] = poles[3 * q + c];
        testsupport::Curve after = column();
        EXPECT_GT(Math::Distance(after->poles + 4 * t.j, before->poles + 4 * t.j), 1e-3);
        const Local now = Measure(after.get(), at);
        EXPECT_LT(Gap(now.position, old.position), kKept);
        EXPECT_LT(Gap(now.tangent, old.tangent), kKept);
        EXPECT_LT(Gap(now.curvature, old.curvature), kKept);
        OM_delete_object(e);
        OM_delete_object(data);
    }
}

TEST(ContinuityDrag, PoleGeometryIsCartesian) {
    testsupport::Curve curve(testsupport::RationalCubic());
    testsupport::Surface patch(testsupport::RationalPatch({0, 0, 0, 0, 1, 2, 3, 3, 3, 3}));
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::Create();
    for (int i = 0; i < curve->pole_count; ++i) {
        double out[3];
        e->GetCurvePoleGeometry(i, curve.get(), out);
        const double* p = curve->poles + 4 * i;
        for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(out[c], p[c] / p[3]) << i;
    }
    // Pole i along u of row j along v.
    const int i = patch->num_poles_u - 2, j = patch->num_poles_v - 1;
    double out[3];
    e->GetSurfacePoleGeometry(i, j, patch.get(), out);
    const double* p = patch->poles[j] + 4 * i;
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(out[c], p[c] / p[3]);
    // No such pole (or no record): the output stays as it was.
    const int nu = patch->num_poles_u, nv = patch->num_poles_v, n = curve->pole_count;
    for (int k : {-1, n}) {
        double kept[3] = {7, 7, 7};
        e->GetCurvePoleGeometry(k, curve.get(), kept);
        EXPECT_EQ(kept[0], 7.0) << k;
    }
    for (auto [a, b] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{nu, 0}, std::pair{0, nv}}) {
        double kept[3] = {7, 7, 7};
        e->GetSurfacePoleGeometry(a, b, patch.get(), kept);
        EXPECT_EQ(kept[0], 7.0) << a << ", " << b;
    }
    double kept[3] = {7, 7, 7};
    e->GetCurvePoleGeometry(0, nullptr, kept);
    e->GetSurfacePoleGeometry(0, 0, nullptr, kept);
    EXPECT_EQ(kept[0], 7.0);
    // A pole outside the grid has an empty quadruple (dragged index 4); an
    // edge other than 1 to 4, or no record, changes nothing.
    auto quadruple = [&] {
        int index[4];
        e->GetQuadruplePoleIndex(index);
        return std::vector<int>(index, index + 4);
    };
    for (auto [a, b] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{nu, 0}, std::pair{0, nv}}) {
        e->SetEdgeIndex(1);
        e->GetSurfaceQuadruplePoles(0, 0, patch.get());
        ASSERT_EQ(quadruple(), (std::vector<int>{0, 1, 2, 3}));
        e->GetSurfaceQuadruplePoles(a, b, patch.get());
        EXPECT_EQ(quadruple(), std::vector<int>(4, -1)) << a << ", " << b;
        EXPECT_EQ(e->GetPoleDraggedIndex(), 4) << a << ", " << b;
    }
    e->GetSurfaceQuadruplePoles(0, 0, patch.get());
    e->SetEdgeIndex(5);
    e->GetSurfaceQuadruplePoles(1, 1, patch.get());
    e->SetEdgeIndex(1);
    e->GetSurfaceQuadruplePoles(1, 1, nullptr);
    EXPECT_EQ(quadruple(), (std::vector<int>{0, 1, 2, 3}));
    OM_delete_object(e);
}

// A polyline drag of the tangent-pole column takes its curvature and flow
// factors as the least-squares values over every row of the edge: h brings each
// row's new third pole nearest its begin-drag place, then l the fourth. The
// rows of the patch differ, so a row left out of the fit moves the optimum.
// Reference: with D = C P per row, f = 1 + x, P1' = P0 + f (P1 - P0),
//   h = sum (P2 - P2*(0)) . u / sum |u|^2, u = D1 / m22,
//   P2*(0) = (f^2 D2 - m20 P0 - m21 P1') / m22,
// and l likewise with w = D1 / m33 and
//   P3*(0) = (f^3 D3 + 3 f h D2 - m30 P0 - m31 P1' - m32 P2') / m33.
TEST(ContinuityDrag, PolylineFactorsAreTheLeastSquaresOverEveryRow) {
    testsupport::Surface surface = Patch();
    ModlSurface::BSurfaceData* data = ModlSurface::BSurfaceData::Create();
    data->SetBSurfaceRecord(surface.get());
    ContinuityEvaluator* e = ContinuityEvaluatorFactory::FromBSurfaceData(data);
    e->SetEdgeIndex(1);
    e->SetContinuity(true, true, true, true);
    e->SetSinglePoleDrag(false);
    std::vector<int> first(7, 1), second;
    for (int j = 0; j < 7; ++j) second.push_back(j);
    e->InitializeMovePoleCoefficients(surface.get(), nullptr);
    e->SetupSurfaceG1G2G3BeginDragData(first.data(), second.data(), 7, surface.get());
    const double target[3] = {0, 0, 0};
    e->SetProjectedPoleDragPosition(target);
    bool moved[4];
    double poles[12];
    const double x = 0.3;
    e->ComputeSurfaceG1G2G3Poles(1, 0, x, true, surface.get(), moved, poles);
    double factors[3], m[4][4];
    e->GetPoleFactors(factors);
    e->GetCoefficients(m);

    const double f = 1.0 + x;
    std::vector<std::array<Math::Vector3, 4>> P(7), D(7);
    for (int j = 0; j < 7; ++j) {
        for (int q = 0; q < 4; ++q)
            P[j][q] = {surface->poles[j][4 * q], surface->poles[j][4 * q + 1], surface->poles[j][4 * q + 2]};
        for (int k = 0; k < 4; ++k) {
            D[j][k] = {0, 0, 0};
            for (int q = 0; q < 4; ++q) D[j][k] = D[j][k] + m[k][q] * P[j][q];
        }
    }
    double num = 0, den = 0;
    for (int j = 0; j < 7; ++j) {
        const Math::Vector3 p1 = P[j][0] + f * (P[j][1] - P[j][0]);
        const Math::Vector3 u = (1.0 / m[2][2]) * D[j][1];
        const Math::Vector3 p2 = (1.0 / m[2][2]) * (f * f * D[j][2] - m[2][0] * P[j][0] - m[2][1] * p1);
        num += Math::Dot(P[j][2] - p2, u);
        den += Math::Dot(u, u);
    }
    const double h = num / den;
    num = den = 0;
    for (int j = 0; j < 7; ++j) {
        const Math::Vector3 p1 = P[j][0] + f * (P[j][1] - P[j][0]);
        const Math::Vector3 p2 =
            (1.0 / m[2][2]) * (f * f * D[j][2] + h * D[j][1] - m[2][0] * P[j][0] - m[2][1] * p1);
        const Math::Vector3 w = (1.0 / m[3][3]) * D[j][1];
        const Math::Vector3 p3 = (1.0 / m[3][3]) * (f * f * f * D[j][3] + 3 * f * h * D[j][2] - m[3][0] * P[j][0] -
                                                    m[3][1] * p1 - m[3][2] * p2);
        num += Math::Dot(P[j][3] - p3, w);
        den += Math::Dot(w, w);
    }
    const double l = num / den;
    EXPECT_NEAR(factors[0], f, 1e-12);
    EXPECT_NEAR(factors[1], h, 1e-9 * (1 + std::fabs(h)));
    EXPECT_NEAR(factors[2], l, 1e-9 * (1 + std::fabs(l)));
    EXPECT_GT(std::fabs(h), 1e-3);  // the fit has something to choose
    EXPECT_GT(std::fabs(l), 1e-3);
    // G2 alone: q2's factor is the same fit, and q3 gets none.
    e->SetContinuity(true, true, true, false);
    e->ComputeSurfaceG1G2G3Poles(1, 0, x, true, surface.get(), moved, poles);
    e->GetPoleFactors(factors);
    EXPECT_NEAR(factors[1], h, 1e-9 * (1 + std::fabs(h)));
    EXPECT_EQ(factors[2], 0.0);
    OM_delete_object(e);
    OM_delete_object(data);
}
