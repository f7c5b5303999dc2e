// The B-spline curve entity: the placeholder of new splines, evaluation through
// the entity against the evaluator library on the same record (occurrences
// included), the attributes beyond the definition, the icon and journal names,
// and a smart spline through update, undo, copy and save and load, value for value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "startup/startup.h"
#include "docu/update.h"
#include "docutools/bcurve_entities.h"
#include "points/point.h"
#include "solidshape/features.h"
#include "splines/BCURVE.h"
#include "splines/bcurve.h"
#include "testsupport/errors.h"
#include "testsupport/curve_part.h"
#include "testsupport/occurrences.h"
#include "testsupport/records.h"
#include "testsupport/splines.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

using Orvo::Math::Point3;

namespace {

class BCurveEntity : public testsupport::CurvePartTest {
protected:
    static void SetUpTestSuite() { testsupport::StartSplines(); }
    tag_t Point(Point3 p) {
        tag_t t = NULL_TAG;
        ES_create_point_in_part(part, p.data(), &t);
        return t;
    }
    static Orvo::BCURVE* Spline(tag_t tag) { return Orvo::OM::TagToPointer<Orvo::BCURVE>(tag); }
};

// Knots and poles, value for value.
void ExpectSameRecord(const BCURVE_DATA* a, const BCURVE_DATA* b) {
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->pole_count, b->pole_count);
    ASSERT_EQ(a->order, b->order);
    EXPECT_EQ(a->closure, b->closure);
    EXPECT_EQ(testsupport::KnotsOf(a), testsupport::KnotsOf(b));
    for (int i = 0; i < 4 * a->pole_count; ++i) EXPECT_EQ(a->poles[i], b->poles[i]) << i;
}

testsupport::Curve RecordOf(tag_t spline) { return testsupport::Curve(PX_ask_bcurve_of_entity(spline)); }

TEST_F(BCurveEntity, PlaceholderOfNewSplines) {
    const tag_t plain = BCURVE__create(-1);
    EXPECT_EQ(RM_ask_entity_type(plain), 9);
    EXPECT_TRUE(RM_ask_condemned_state(plain));
    EXPECT_EQ(Spline(plain)->GetParms(), nullptr);
    testsupport::Curve placeholder = RecordOf(plain);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->order, 3);
    EXPECT_EQ(placeholder->pole_count, 3);
    EXPECT_EQ(placeholder->closure, 0);
    EXPECT_EQ(testsupport::KnotsOf(placeholder.get()), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    const double poles[12] = {0, 0, 0, 1, 2, 5, 0, 1, 4, 0, 0, 1};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(placeholder->poles[i], poles[i]) << i;

    const tag_t general = BCURVE__create(Orvo::BCURVE_general_parmsClassId);
    ASSERT_NE(Spline(general)->GetParms(), nullptr);
    EXPECT_EQ(Spline(general)->GetParms()->GetClassId(), Orvo::BCURVE_general_parmsClassId);
}

// The entity's evaluator runs on the very record it holds: it answers what the
// evaluator library answers on that record, to the bit, derivatives included; an
// occurrence answers the prototype carried by its transform; other curves still
// evaluate through the curve family.
TEST_F(BCurveEntity, EvaluatesAsTheEvaluatorLibraryOnItsRecord) {
    for (BCURVE_DATA* make : {testsupport::RationalCubic(), testsupport::QuarterCircle()}) {
        testsupport::Curve record(make);
        tag_t spline = NULL_TAG;
        ASSERT_EQ(k0990c(record.get(), &spline), 0);
        ExpectSameRecord(RecordOf(spline).get(), record.get());
        testsupport::Evaluator entity(evcrvu(spline));
        testsupport::Evaluator bare(ev09p1(BCEV_copy_bcurve_data(record.get())));
        ASSERT_TRUE(entity && bare);
        double range[2], bareRange[2];
        evcrvp(entity.get(), range);
        evcrvp(bare.get(), bareRange);
        EXPECT_EQ(range[0], bareRange[0]);
        EXPECT_EQ(range[1], bareRange[1]);
        for (int i = 0; i <= 64; ++i) {
            const double t = range[0] + (range[1] - range[0]) * i / 64.0;
            double a[12], b[12];
            ASSERT_EQ(evcrve(entity.get(), 3, t, a), 0);
            ASSERT_EQ(evcrve(bare.get(), 3, t, b), 0);
            for (int k = 0; k < 12; ++k) EXPECT_EQ(a[k], b[k]) << t;
        }
    }

    const double ends[6] = {0, 0, 0, 1, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    testsupport::Evaluator lineEvaluator(evcrvu(line));
    EXPECT_EQ(EVC_ask_curve_type(lineEvaluator.get()), EVC_line);
}

TEST_F(BCurveEntity, OccurrencesEvaluateInTheAssembly) {
    testsupport::Curve record(testsupport::QuarterCircle());
    tag_t spline = NULL_TAG;
    ASSERT_EQ(k0990c(record.get(), &spline), 0);
    const tag_t assembly = testsupport::NewPart("bcurve_entity_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, spline, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    testsupport::Evaluator carried(evcrvu(occurrence));
    testsupport::Evaluator own(evcrvu(spline));
    ASSERT_TRUE(carried && own);
    double a[3], b[3];
    evcrve(carried.get(), 0, 0.5, a);
    evcrve(own.get(), 0, 0.5, b);
    EXPECT_NEAR(a[0], b[0] + 10.0, 1e-12);
    EXPECT_NEAR(a[1], b[1], 1e-12);
    PART_close(assembly);
}

TEST_F(BCurveEntity, ConstraintIndicesAndCurvatureDerivatives) {
    Orvo::BCURVE* spline = Spline(BCURVE__create(-1));
    int count = -1;
    int* indices = static_cast<int*>(SM_alloc(sizeof(int)));  // an array handed in is freed
    spline->get_constraint_index_array(&count, &indices);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(indices, nullptr);
    const int stored[3] = {4, -1, 7};
    spline->set_constraint_index_array(3, stored);
    spline->get_constraint_index_array(&count, &indices);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(indices[2], 7);
    SM_free(indices);
    indices = nullptr;
    // A single index is an array of one.
    spline->set_constraint_index_array(1, stored + 2);
    spline->get_constraint_index_array(&count, &indices);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(indices[0], 7);
    spline->set_constraint_index_array(-2, stored);
    spline->get_constraint_index_array(&count, &indices);  // frees the array of one
    EXPECT_EQ(count, 0);
    EXPECT_EQ(indices, nullptr);

    auto set = [&](std::vector<int> positions, std::vector<int> types) {
        std::vector<double> vectors;
        for (int p : positions) vectors.insert(vectors.end(), {double(p), 2.0 * p, 3.0 * p});
        spline->set_curvature_derivatives(static_cast<int>(positions.size()), positions.data(), vectors.data(),
                                          types.data());
    };
    auto get = [&](std::vector<int>& positions, std::vector<double>& vectors, std::vector<int>& types) {
        int n = -1;
        int *p = nullptr, *t = nullptr;
        double* v = nullptr;
        spline->get_curvature_derivatives(&n, &p, &v, &t);
        positions.assign(p, p + n);
        vectors.assign(v, v + 3 * n);
        types.assign(t, t + n);
        for (void* a : {static_cast<void*>(p), static_cast<void*>(v), static_cast<void*>(t)})
            if (a) SM_free(a);
        return n;
    };
    // None stored: arrays handed in are freed and cleared.
    {
        int n = -1;
        int* p = static_cast<int*>(SM_alloc(sizeof(int)));
        int* t = static_cast<int*>(SM_alloc(sizeof(int)));
        double* v = static_cast<double*>(SM_alloc(3 * sizeof(double)));
        spline->get_curvature_derivatives(&n, &p, &v, &t);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(v, nullptr);
        EXPECT_EQ(t, nullptr);
    }
    set({1, 5, 9}, {10, 20, 30});
    EXPECT_EQ(spline->get_num_curvature_derivatives(), 3);
    std::vector<int> positions, types;
    std::vector<double> vectors;
    // Fewer keeps and rewrites the first ones; more creates the missing; 0 empties.
    set({2, 6}, {11, 21});
    ASSERT_EQ(get(positions, vectors, types), 2);
    EXPECT_EQ(positions, (std::vector<int>{2, 6}));
    EXPECT_EQ(vectors, (std::vector<double>{2, 4, 6, 6, 12, 18}));
    EXPECT_EQ(types, (std::vector<int>{11, 21}));
    set({1, 2, 3, 4}, {1, 2, 3, 4});
    ASSERT_EQ(get(positions, vectors, types), 4);
    EXPECT_EQ(vectors[11], 12.0);
    set({8}, {5});  // one condition reads back as one
    ASSERT_EQ(get(positions, vectors, types), 1);
    EXPECT_EQ(positions, (std::vector<int>{8}));
    EXPECT_EQ(vectors, (std::vector<double>{8, 16, 24}));
    EXPECT_EQ(types, (std::vector<int>{5}));
    // A vector that is not finite, wherever it lies, is refused before the first
    // condition is added or written: the one held stays as it was.
    for (int bad : {0, 1, 3, 5}) {
        const int badPositions[] = {1, 2}, badTypes[] = {1, 2};
        double badVectors[] = {1, 1, 1, 2, 2, 2};
        badVectors[bad] = bad % 2 ? std::numeric_limits<double>::infinity() : std::nan("");
        EXPECT_EQ(
            testsupport::CodeOf([&] { spline->set_curvature_derivatives(2, badPositions, badVectors, badTypes); }),
            Orvo::OM::kBadValueError)
            << bad;
        ASSERT_EQ(get(positions, vectors, types), 1);
        EXPECT_EQ(positions, (std::vector<int>{8}));
        EXPECT_EQ(vectors, (std::vector<double>{8, 16, 24}));
        EXPECT_EQ(types, (std::vector<int>{5}));
    }
    set({}, {});
    EXPECT_EQ(get(positions, vectors, types), 0);
    EXPECT_TRUE(positions.empty());
    // A negative count empties the conditions as 0 does, like the constraint indices.
    set({3}, {1});
    spline->set_curvature_derivatives(-1, nullptr, nullptr, nullptr);
    EXPECT_EQ(spline->get_num_curvature_derivatives(), 0);

    spline->set_algorithm_version(7);
    EXPECT_EQ(spline->get_algorithm_version(), 7);
    EXPECT_FALSE(spline->get_uniform_segments());
    spline->set_uniform_segments(true);
    EXPECT_TRUE(spline->get_uniform_segments());
}

// A feature record of the test: it made its outputs and names its parameters.
int TestFeatureClassId = 0;
class TestFeature : public Orvo::FEATURE_RECORD {
public:
    static int& ThisClassId;

protected:
    friend struct Orvo::Docu::ClassAccess;
    TestFeature(int c, void* d) : Orvo::FEATURE_RECORD(c, d) {}
};
int& TestFeature::ThisClassId = TestFeatureClassId;
const char* const kFeatureSchema[] = {"TestSplineFeatures"};
Orvo::OM::ClassRegistrant g_feature("Test::SplineFeature", 0, nullptr, &TestFeatureClassId, 100, 0, 0, nullptr,
                                    "Orvo::FEATURE_RECORD", "Test::SplineFeatures", 1, kFeatureSchema, 1,
                                    Orvo::Docu::ClassAccess::Create<TestFeature>,
                                    Orvo::Docu::ClassAccess::Size<TestFeature>, nullptr, nullptr);

// The smart-object base of this host gives no journal name, so every spline
// journals as "Spline": a curve of a helix feature by its feature, any other by
// the fallback.
TEST_F(BCurveEntity, IconAndJournalNames) {
    const tag_t tag = BCURVE__create(-1);
    char* icon = Spline(tag)->ask_icon_name();
    EXPECT_STREQ(icon, "spline");
    SM_free(icon);
    for (const int parmsClass : {HELIX_feature_parmsClassId, Orvo::BREP_PARMSClassId, 0}) {
        const tag_t curve = BCURVE__create(-1);
        if (parmsClass != 0) {
            auto* feature = OM_create_object(TestFeatureClassId);
            OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), feature);
            OM_set_array_length(feature, Orvo::FEATURE_RECORD::outputsAttId, 1);
            OM_set_tag_elem(feature, Orvo::FEATURE_RECORD::outputsAttId, 0, curve);
            Orvo::OM::Object* parms = OM_create_object(parmsClass);
            OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), parms);
            FREC_set_parms(OM_ask_object_tag(feature), OM_ask_object_tag(parms));
        }
        char* name = Spline(curve)->ask_journal_class_name();
        EXPECT_STREQ(name, "Spline");
        SM_free(name);
    }
}

// A smart spline through its points' poles follows a moved point at the update;
// undo, a copy in a paste, and saving and loading the part give its B-curve back
// value for value.
TEST_F(BCurveEntity, SmartSplineThroughUpdateUndoCopyAndSaveAndLoad) {
    std::vector<tag_t> points;
    for (int i = 0; i < 6; ++i) points.push_back(Point({double(i), std::sin(0.7 * i), 0.1 * i * i}));
    const tag_t spline = testsupport::PolesThroughPointsParms::Create(points, 3);
    ASSERT_TRUE(RM_ask_alive_state(spline));
    EXPECT_EQ(RM_ask_entity_type(spline), 9);
    testsupport::Curve first = RecordOf(spline);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->poles[4 * 3 + 1], std::sin(0.7 * 3));

    const OM_undo_mark_t mark = OM_set_undo_mark();
    POINT_set_coordinates(points[3], {3, 5, 0});
    UPDATE_log_entity_changed(points[3]);
    ASSERT_EQ(UPDATE_do_update(), 0);
    testsupport::Curve moved = RecordOf(spline);
    EXPECT_EQ(moved->poles[4 * 3 + 1], 5.0);
    EXPECT_EQ(SO_ask_parms(spline)->GetClassId(), testsupport::PolesThroughPointsParms::classId);
    OM_rollback_to_mark(mark);
    ExpectSameRecord(RecordOf(spline).get(), first.get());

    // An update that gives the same B-curve leaves the spline as it is.
    const int evaluations = testsupport::PolesThroughPointsParms::evaluations;
    UPDATE_log_entity_changed(points[0]);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_GT(testsupport::PolesThroughPointsParms::evaluations, evaluations);
    ExpectSameRecord(RecordOf(spline).get(), first.get());

    // A copy in a paste onto the same points.
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    for (tag_t p : points) OM_insert_into_tag_map(CMCP_ask_copy_map(closure), p, p);
    tag_t copy = NULL_TAG;
    ASSERT_EQ(CMCP_copy_object(closure, spline, &copy), 0);
    CMCP_delete_closure(closure);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_EQ(RM_ask_entity_type(copy), 9);
    ExpectSameRecord(RecordOf(copy).get(), first.get());

    const std::string path = testsupport::TempPath("bcurve_entity_saved.prt");
    PART_save(part, path.c_str());
    PART_close(part);
    part = PART_open(path.c_str());
    CONTEXT_set_work_part(part);
    tag_t state = NULL_TAG, loaded = NULL_TAG;
    RM_cycle_entities_by_type(part, 9, &state);
    while (tag_t t = RM_next_entity_of_type(part, 9, &state))
        if (SO_is_so(t) && loaded == NULL_TAG) loaded = t;
    ASSERT_NE(loaded, NULL_TAG);
    ExpectSameRecord(RecordOf(loaded).get(), first.get());
    EXPECT_EQ(SO_ask_parms(loaded)->GetClassId(), testsupport::PolesThroughPointsParms::classId);
    std::remove(path.c_str());
}

}  // namespace
