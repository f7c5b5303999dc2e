// Smart composite curves: the loop of a section joined into one B-curve (checked
// against OpenCASCADE's projections both ways), tangent joints smoothed and
// corners kept, creation from a section and from one curve or edge with the
// section's switches, refusals that leave nothing behind, the update that
// always reports the curve changed, undo, save and load dropping the update
// option, the seeds the curve follows (from its making, as the section gains
// them, after loading), and the curve's survival of deleted parents.
#include <gtest/gtest.h>

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om_cast.h"
#include "bedrock/om_class.h"
#include "bedrock/om_group_classes.h"
#include "bedrock/om_undo.h"
#include "calculus/bspline.h"
#include "calculus/evaluator.h"
#include "core/class_services.h"
#include "core/entity_types.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "curves/WireFrame_SmartCompositeCurveParms.h"
#include "curves/line_services.h"
#include "curves/smart_composite.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docu/update.h"
#include "docusolid/section.h"
#include "docusolid/section_loops.h"
#include "docutools/bcurve_entities.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/tol.h"
#include "numera/vector.h"
#include "testsupport/curve_part.h"
#include "testsupport/curves.h"
#include "timeline/cmcp.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/memory.h"
#include "testsupport/occ.h"
#include "testsupport/paths.h"
#include "testsupport/records.h"
#include "tvkernel/tvkernel.h"

using Orvo::WireFrame::SmartCompositeCurveParms;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kJoinTolerance = 1e-3;
// Samples per piece when the joined curve is compared with its loop.
constexpr int kSamples = 40;

SmartCompositeCurveParms* Definition(tag_t curve) {
    return static_cast<SmartCompositeCurveParms*>(SO_ask_parms(curve));
}

Orvo::SC_section* SectionOf(tag_t tag) { return Orvo::OM::TagToPointerOrNull<Orvo::SC_section>(tag); }

class SmartComposite : public testsupport::LibraryPartTest {
public:
    tag_t Line(double x0, double y0, double x1, double y1) {
        const double coords[6] = {x0, y0, 0, x1, y1, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, coords, &line);
        return line;
    }
    // An arc in the XY plane about (cx, cy) from angle a0 to a1.
    tag_t Arc(double cx, double cy, double r, double a0, double a1) {
        const double data[6] = {a0, a1, cx, cy, 0, r};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &arc);
        return arc;
    }
    // The piece of a cubic Bezier arch over [t0, t1] of its range [0, 1], as a
    // B-curve entity.
    tag_t Arch(double t0, double t1) {
        BCURVE_DATA* whole = testsupport::MakeCurve(4, {0, 0, 0, 0, 1, 1, 1, 1},
                                                    {{0, 0, 0, 1}, {2, 6, 0, 1}, {9, 7, 0, 1}, {12, 0, 0, 1}});
        const double range[2] = {t0, t1};
        BCURVE_DATA* piece = em0941(whole, range);
        tag_t curve = NULL_TAG;
        EXPECT_EQ(k0990c(piece, &curve), 0);
        ev0952(piece);
        ev0952(whole);
        return curve;
    }
    // A section of the curves, each a rule of its own.
    tag_t Section(const std::vector<tag_t>& curves) {
        std::vector<SC_section_data_s> data(curves.size());
        const double d = TOLER_ask_distance_tol();
        for (std::size_t i = 0; i < curves.size(); ++i)
            SC_init_section_data(SC_RULE_CURVES, curves[i], false, d, kJoinTolerance, 0.5, &data[i]);
        const double p[3] = {0, 0, 0}, dir[3] = {1, 0, 0};
        tag_t section = NULL_TAG;
        EXPECT_EQ(SC_create_section(curves.front(), static_cast<int>(curves.size()), data.data(), curves.front(), p,
                                    dir, false, &section),
                  0);
        return section;
    }
    int Sections() const {
        return OM_ask_root_object_group_class_count(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)),
                                                    SC_sectionClassId);
    }
};

BCURVE_DATA* RecordOf(tag_t curve) {
    EVC_scoped_curve ev{EVC_initialize(curve)};
    int status = 0;
    return ev.curve ? em0960(ev.curve, 1, &status) : nullptr;
}

// Distance from q to the curve, the nearest of its feet in each knot span and
// the ends of the spans: projections over a whole curve that has corners can
// miss the foot in the span that holds it.
double DistanceTo(const gp_Pnt& q, const Handle(Geom_BSplineCurve) & to) {
    double nearest = 1e300;
    for (int i = 1; i < to->NbKnots(); ++i) {
        const double a = to->Knot(i), b = to->Knot(i + 1);
        nearest = std::min({nearest, q.Distance(to->Value(a)), q.Distance(to->Value(b))});
        GeomAPI_ProjectPointOnCurve projection(q, to, a, b);
        if (projection.NbPoints() > 0) nearest = std::min(nearest, projection.LowerDistance());
    }
    return nearest;
}

// Largest distance from samples of `from` to the curve `to`.
double LargestDistance(BCURVE_DATA* from, const Handle(Geom_BSplineCurve) & to) {
    double range[2], worst = 0.0;
    BCEV_ask_range(from, range);
    for (int i = 0; i <= kSamples; ++i) {
        double p[3];
        BCEV_evaluate(from, range[0] + (range[1] - range[0]) * i / kSamples, 0, p);
        worst = std::max(worst, DistanceTo(gp_Pnt(p[0], p[1], p[2]), to));
    }
    return worst;
}

// The joined curve's distance from its loop, both ways: every piece to the
// joined curve, and the joined curve to the nearest piece.
double Deviation(tag_t joined, const std::vector<tag_t>& loop) {
    BCURVE_DATA* record = RecordOf(joined);
    EXPECT_NE(record, nullptr);
    if (!record) return 1e300;
    const Handle(Geom_BSplineCurve) whole = testsupport::ToOcc(record);
    double worst = 0.0;
    std::vector<Handle(Geom_BSplineCurve)> pieces;
    for (tag_t curve : loop) {
        BCURVE_DATA* piece = RecordOf(curve);
        worst = std::max(worst, LargestDistance(piece, whole));
        pieces.push_back(testsupport::ToOcc(piece));
        ev0952(piece);
    }
    double range[2];
    BCEV_ask_range(record, range);
    for (int i = 0; i <= kSamples * static_cast<int>(loop.size()); ++i) {
        double p[3];
        BCEV_evaluate(record, range[0] + (range[1] - range[0]) * i / (kSamples * loop.size()), 0, p);
        const gp_Pnt q(p[0], p[1], p[2]);
        double nearest = 1e300;
        for (const auto& piece : pieces) nearest = std::min(nearest, DistanceTo(q, piece));
        worst = std::max(worst, nearest);
    }
    ev0952(record);
    return worst;
}

// The distinct knots inside the joined curve's range: the joints it kept.
int InteriorKnots(tag_t curve) {
    BCURVE_DATA* record = RecordOf(curve);
    double range[2];
    BCEV_ask_range(record, range);
    std::vector<double> inside;
    for (int i = 0; i < record->pole_count + record->order; ++i)
        if (record->knots[i] > range[0] && record->knots[i] < range[1]) inside.push_back(record->knots[i]);
    ev0952(record);
    return static_cast<int>(std::unique(inside.begin(), inside.end()) - inside.begin());
}

}  // namespace

// A loop of lines and arcs becomes one B-curve within the tolerance of every
// piece, pieces picked against the loop's run reversed: polynomial pieces that
// meet with a common tangent lose their joint (at whatever speeds they run
// there), corners and joints next to a rational piece (an arc) keep theirs.
TEST_F(SmartComposite, OneLoopJoinsIntoOneBCurveWithinTheTolerance) {
    struct Case {
        const char* what;
        int joints;  // knots left inside the range
        std::vector<tag_t> (*make)(SmartComposite&);
    };
    const Case cases[] = {
        {"two collinear lines, then a corner", 1,
         [](SmartComposite& t) {
             return std::vector<tag_t>{t.Line(0, 0, 4, 0), t.Line(4, 0, 10, 0), t.Line(10, 0, 10, 8)};
         }},
        // Cut unevenly, the pieces run at other speeds at the joint: ranges that
        // match them give the arch back whole.
        {"a cubic arch cut at 0.3", 0,
         [](SmartComposite& t) {
             return std::vector<tag_t>{t.Arch(0, 0.3), t.Arch(0.3, 1)};
         }},
        {"three corners, the middle line picked the other way", 2,
         [](SmartComposite& t) {
             return std::vector<tag_t>{t.Line(0, 0, 10, 0), t.Line(10, 7, 10, 0), t.Line(10, 7, 3, 12)};
         }},
        {"line, tangent quarter arc, line", 2,
         [](SmartComposite& t) {
             return std::vector<tag_t>{t.Line(0, 0, 10, 0), t.Arc(10, 5, 5, -kPi / 2, 0), t.Line(15, 5, 15, 20)};
         }},
        {"S of two arcs picked either way, then two collinear lines", 2,
         [](SmartComposite& t) {
             return std::vector<tag_t>{t.Arc(0, 0, 4, 0, kPi / 2), t.Arc(0, 8, 4, 3 * kPi / 2, 2 * kPi),
                                       t.Line(4, 30, 4, 8), t.Line(4, 30, 4, 40)};
         }},
    };
    for (const Case& c : cases) {
        const std::vector<tag_t> loop = c.make(*this);
        const tag_t curve = CreateSmartCompositeCurve(part, Section(loop), SO_update_within_modeling, kJoinTolerance);
        ASSERT_TRUE(IsSmartCompositeCurve(curve)) << c.what;
        EXPECT_EQ(RM_ask_entity_type(curve), ES_BCURVE_TYPE) << c.what;
        EXPECT_FALSE(RM_ask_condemned_state(curve)) << c.what;
        EXPECT_LE(Deviation(curve, loop), kJoinTolerance) << c.what;
        EXPECT_EQ(InteriorKnots(curve), c.joints) << c.what;
    }
    // Only the composite curves' own B-curves are left: the donors went with the replacements.
    EXPECT_EQ(testsupport::CountOfType(part, ES_BCURVE_TYPE), 5 + 2);  // and the arch's pieces
}

TEST_F(SmartComposite, GapsBeyondTheToleranceAndSeveralLoopsFail) {
    // Within the chaining tolerance but beyond the joining one: the update fails
    // and the curve keeps what it had.
    const std::vector<tag_t> gapped{Line(0, 0, 10, 0), Line(10.0005, 0, 20, 0)};
    const tag_t curve = CreateSmartCompositeCurve(part, Section(gapped), SO_update_dont_update, kJoinTolerance / 10);
    EXPECT_EQ(SO_evaluate(curve), SO_update_failed);
    EXPECT_EQ(RM_ask_entity_type(curve), ES_LINE_TYPE);

    // Two loops: 1520049 when the curve is evaluated; made at once, nothing is left.
    const tag_t twoLoops = Section({Line(0, 10, 5, 10), Line(0, 20, 5, 20)});
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(testsupport::CodeOf(
                  [&] { CreateSmartCompositeCurve(part, twoLoops, SO_update_within_modeling, kJoinTolerance); }),
              SMART_COMPOSITE_ERR);
    EXPECT_EQ(OM_ask_object_count(), objects);
    const tag_t waiting = CreateSmartCompositeCurve(part, twoLoops, SO_update_dont_update, kJoinTolerance);
    EXPECT_EQ(testsupport::CodeOf([&] { SO_evaluate(waiting); }), SMART_COMPOSITE_ERR);
}

TEST_F(SmartComposite, RefusalsLeaveNothingBehind) {
    const tag_t line = Line(0, 0, 10, 0);
    const tag_t section = Section({line});
    tag_t point = NULL_TAG;
    const double origin[3] = {0, 0, 0};
    ES_create_point_in_part(part, origin, &point);
    const int block = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part, block);
    const tag_t face = pxlook(testsupport::FacesOf(block).front());
    const auto nothing = [] { return std::vector<double>{}; };
    // A definition asked to take no section keeps the section and tolerance it has.
    const tag_t existing = CreateSmartCompositeCurve(part, section, SO_update_dont_update, 1e-3);
    const auto existingState = [&] {
        return std::vector<double>{static_cast<double>(Definition(existing)->GetSection()),
                                   Definition(existing)->GetTolerance()};
    };
    const auto populateWithNoSection = [&] {
        Definition(existing)->PopulateParms(NULL_TAG, SO_update_within_modeling, 2e-3);
    };
    const std::vector<testsupport::CodedRefusalCase> cases = {
        {"tolerance NaN", SMART_COMPOSITE_ERR,
         [&] { CreateSmartCompositeCurve(part, section, SO_update_within_modeling, testsupport::kNaN); }, nothing},
        {"tolerance 0", SMART_COMPOSITE_ERR,
         [&] { CreateSmartCompositeCurve(part, section, SO_update_within_modeling, 0.0); }, nothing},
        {"no section", SMART_COMPOSITE_ERR,
         [&] { CreateSmartCompositeCurve(part, NULL_TAG, SO_update_within_modeling, 1e-3); }, nothing},
        {"a definition populated with no section", SMART_COMPOSITE_ERR, populateWithNoSection, existingState},
        {"option 4", Orvo::OM::kBadValueError,
         [&] { CreateSmartCompositeCurve(part, section, static_cast<SO_update_option_t>(4), 1e-3); }, nothing},
        {"option -1", Orvo::OM::kBadValueError,
         [&] { CreateSmartCompositeCurve(part, section, static_cast<SO_update_option_t>(-1), 1e-3); }, nothing},
        {"a line instead of a section", Orvo::OM::kBadObjectError,
         [&] { CreateSmartCompositeCurve(part, line, SO_update_within_modeling, 1e-3); }, nothing},
        {"from no curve", SMART_COMPOSITE_ERR,
         [&] { CreateSmartCompositeCurveFromCurve(part, NULL_TAG, SO_update_within_modeling); }, nothing},
        {"from a point", SMART_COMPOSITE_ERR,
         [&] { CreateSmartCompositeCurveFromCurve(part, point, SO_update_within_modeling); }, nothing},
        // The rule factory takes no face: the section made for it goes too.
        {"from a face", SMART_COMPOSITE_ERR,
         [&] { CreateSmartCompositeCurveFromCurve(part, face, SO_update_within_modeling); }, nothing},
    };
    const int sections = Sections();
    {
        // The rule record of the face's refused rule is disposed of too.
        testsupport::HostMemoryBalance balance;
        testsupport::ExpectRefusedChangingNothing(cases);
    }
    EXPECT_EQ(Sections(), sections);
    // The refusal's message is the error table's text of its code.
    EXPECT_EQ(testsupport::TextOf(populateWithNoSection), ERROR_decode(SMART_COMPOSITE_ERR));
}

TEST_F(SmartComposite, FromOneCurveOrAnEdgeOfAnotherPart) {
    const tag_t arc = Arc(0, 0, 5, 0, kPi);
    const tag_t curve = CreateSmartCompositeCurveFromCurve(part, arc, SO_update_within_modeling);
    ASSERT_TRUE(IsSmartCompositeCurve(curve));
    EXPECT_FALSE(IsSmartCompositeCurve(arc));  // no smart object
    // A line is a curve like any other (only points are refused).
    const double ends[6] = {0, 0, 0, 4, 0, 0};
    tag_t line = NULL_TAG;
    ES_create_line_in_part(part, ends, &line);
    EXPECT_TRUE(IsSmartCompositeCurve(CreateSmartCompositeCurveFromCurve(part, line, SO_update_within_modeling)));
    testsupport::MakeSmart(line);
    EXPECT_FALSE(IsSmartCompositeCurve(line));  // a smart curve of another definition
    EXPECT_EQ(Definition(curve)->GetTolerance(), TOLER_ask_distance_tol());
    const Orvo::SC_section* own = SectionOf(Definition(curve)->GetSection());
    EXPECT_EQ(SC_section_ask_rule_curve(own, 0), arc);
    EXPECT_EQ(SC_section_ask_switches(own), SC_SECTION_FOLLOW_SEEDS);
    // The section's tolerances: the distance tolerance, 0.95 of it to chain, the
    // angular tolerance.
    const double d = TOLER_ask_distance_tol();
    EXPECT_EQ(std::vector<double>(own->m_tolerances, own->m_tolerances + 3),
              std::vector<double>({d, 0.95 * d, TOLER_ask_angular_tol()}));
    EXPECT_LE(Deviation(curve, {arc}), TOLER_ask_distance_tol());

    const tag_t other = testsupport::NewPart("smart_composite_edge_part");
    const int block = testsupport::SolidBlockMm(10);
    PX_create_body_entities(other, block);
    const tag_t edge = pxlook(testsupport::EdgesOf(block).front());
    const tag_t fromEdge = CreateSmartCompositeCurveFromCurve(part, edge, SO_update_within_modeling);
    const Orvo::SC_section* section = SectionOf(Definition(fromEdge)->GetSection());
    EXPECT_EQ(SC_section_ask_rule_type(section, 0), SC_RULE_EDGES);
    EXPECT_EQ(SC_section_ask_switches(section), SC_SECTION_FOLLOW_SEEDS | SC_SECTION_SEEDS_ELSEWHERE);
    EXPECT_EQ(PART_ask_part_of_object(fromEdge), part);
    EXPECT_NEAR(Orvo::Math::Distance(testsupport::CurvePointAt(fromEdge, 0).data(),
                                     testsupport::CurvePointAt(fromEdge, 1).data()),
                10.0, 1e-6);
    PART_close(other);
}

// Every update hands the curve's own tag back, so the update reports it changed
// even when nothing moved; an edited seed is followed once the curve updates, and
// an undo takes the update back.
TEST_F(SmartComposite, UpdatesAlwaysReportAChangeAndUndoRestores) {
    const tag_t a = Line(0, 0, 10, 0), b = Line(10, 0, 10, 10);
    const tag_t curve = CreateSmartCompositeCurve(part, Section({a, b}), SO_update_within_modeling, kJoinTolerance);
    {
        // What the section's queries hand out is freed at each evaluation.
        testsupport::HostMemoryBalance balance;
        EXPECT_EQ(SO_evaluate(curve), SO_update_changed);
        EXPECT_EQ(SO_evaluate(curve), SO_update_changed);
    }

    const OM_undo_mark_t mark = OM_set_undo_mark();
    LINE_set_end_points(b, {10, 0, 0}, {10, 25, 0});
    EXPECT_EQ(SO_evaluate(curve), SO_update_changed);
    testsupport::ExpectNear3(testsupport::CurvePointAt(curve, 1).data(), 10, 25, 0, 1e-9);
    OM_rollback_to_mark(mark);
    testsupport::ExpectNear3(testsupport::CurvePointAt(curve, 1).data(), 10, 10, 0, 1e-9);
    EXPECT_TRUE(IsSmartCompositeCurve(curve));
}

// A seed that changes brings the curve up to date at the next update, as any
// parent does: the seeds are the curve's parents, the section a plain object.
TEST_F(SmartComposite, FollowsAMovedSeedThroughTheUpdate) {
    const tag_t a = Line(0, 0, 10, 0), b = Line(10, 0, 10, 10);
    const tag_t curve = CreateSmartCompositeCurve(part, Section({a, b}), SO_update_within_modeling, kJoinTolerance);
    testsupport::ExpectNear3(testsupport::CurvePointAt(curve, 1).data(), 10, 10, 0, 1e-9);
    LINE_set_end_points(b, {10, 0, 0}, {10, 25, 0});
    UPDATE_log_entity_changed(b);
    ASSERT_EQ(UPDATE_do_update(), 0);
    testsupport::ExpectNear3(testsupport::CurvePointAt(curve, 1).data(), 10, 25, 0, 1e-9);
}

// Made without an update, the curve already depends on its section's seeds: a
// change of one brings it up to date.
TEST_F(SmartComposite, ACurveMadeWithoutAnUpdateAlreadyFollowsItsSeeds) {
    const tag_t a = Line(0, 0, 10, 0), b = Line(10, 0, 10, 10);
    const tag_t curve = CreateSmartCompositeCurve(part, Section({a, b}), SO_update_dont_update, kJoinTolerance);
    EXPECT_EQ(RM_ask_entity_type(curve), ES_LINE_TYPE);  // the placeholder
    LINE_set_end_points(b, {10, 0, 0}, {10, 25, 0});
    UPDATE_log_entity_changed(b);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(RM_ask_entity_type(curve), ES_BCURVE_TYPE);
    testsupport::ExpectNear3(testsupport::CurvePointAt(curve, 1).data(), 10, 25, 0, 1e-9);
}

// A seed added to the section is joined at the curve's next evaluation and is
// followed from then on like the first ones.
TEST_F(SmartComposite, ASeedAddedToTheSectionIsFollowedOnceTheCurveHasReadIt) {
    const tag_t a = Line(0, 0, 10, 0), b = Line(10, 0, 10, 10), c = Line(10, 10, 0, 10);
    const tag_t section = Section({a, b});
    const tag_t curve = CreateSmartCompositeCurve(part, section, SO_update_within_modeling, kJoinTolerance);
    SC_section_add_rule(SectionOf(section), SC_RULE_CURVES, c, nullptr);
    EXPECT_EQ(SO_evaluate(curve), SO_update_changed);
    testsupport::ExpectNear3(testsupport::CurvePointAt(curve, 1).data(), 0, 10, 0, 1e-9);
    LINE_set_end_points(c, {10, 10, 0}, {-5, 10, 0});
    UPDATE_log_entity_changed(c);
    ASSERT_EQ(UPDATE_do_update(), 0);
    testsupport::ExpectNear3(testsupport::CurvePointAt(curve, 1).data(), -5, 10, 0, 1e-9);
}

// A joined curve of which no entity can be made fails the update and replaces
// nothing.
TEST_F(SmartComposite, NoEntityOfTheJoinedCurveReplacesNothing) {
    const tag_t curve = CreateSmartCompositeCurve(part, Section({Line(0, 0, 10, 0), Line(10, 0, 10, 10)}),
                                                  SO_update_dont_update, kJoinTolerance);
    PX_set_curve_entity_maker([](CALC_CURVE_struct_s*, unsigned int* entity) -> int {
        *entity = NULL_TAG;
        return PX_ERROR_bad_value;
    });
    const std::size_t objects = OM_ask_object_count();
    EXPECT_EQ(SO_evaluate(curve), SO_update_failed);
    CLASS_install_host_hooks();  // the class table's entity maker again
    EXPECT_EQ(OM_ask_object_count(), objects);
    EXPECT_EQ(RM_ask_entity_type(curve), ES_LINE_TYPE);  // still the placeholder
    EXPECT_EQ(SO_evaluate(curve), SO_update_changed);
    EXPECT_EQ(RM_ask_entity_type(curve), ES_BCURVE_TYPE);
}

// A failure inside the creation from the section made for one curve becomes a
// severe error of the failure's own code with the creator's message, and leaves
// nothing; running out of memory is passed on as it is.
TEST_F(SmartComposite, AFailureInsideTheCreationFromACurveIsReportedAsSuch) {
    const tag_t line = Line(0, 0, 10, 0);
    const int sections = Sections();
    const std::size_t objects = OM_ask_object_count();
    PX_set_curve_entity_maker([](CALC_CURVE_struct_s*, unsigned int*) -> int {
        ERROR_raise(__FILE__, __LINE__, Orvo::OM::kBadValueError, "no entity of the joined curve");
    });
    const auto create = [&] { CreateSmartCompositeCurveFromCurve(part, line, SO_update_within_modeling); };
    EXPECT_EQ(testsupport::CodeOf(create), Orvo::OM::kBadValueError);
    EXPECT_EQ(testsupport::TextOf(create), "Unable to create Smart Composite Curve from given input");
    EXPECT_EQ(Sections(), sections);
    EXPECT_EQ(OM_ask_object_count(), objects);

    PX_set_curve_entity_maker([](CALC_CURVE_struct_s*, unsigned int*) -> int { throw Orvo::Error::OutOfMemory(64); });
    bool outOfMemory = false;
    try {
        create();
    } catch (const Orvo::Error::Exception& e) {
        outOfMemory = e.IsOutOfMemory();
    }
    CLASS_install_host_hooks();  // the class table's entity maker again
    EXPECT_TRUE(outOfMemory);
    EXPECT_EQ(Sections(), sections);
}

TEST_F(SmartComposite, SaveAndLoadKeepTheDefinitionAndDropTheUpdateOption) {
    const tag_t curve = CreateSmartCompositeCurve(part, Section({Line(0, 0, 10, 0), Line(10, 0, 20, 5)}),
                                                  SO_update_within_modeling, kJoinTolerance);
    SmartCompositeCurveParms* parms = Definition(curve);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->SetUpdateOption(4); }), Orvo::OM::kBadValueError);
    EXPECT_EQ(testsupport::CodeOf([&] { parms->SetUpdateOption(-1); }), Orvo::OM::kBadValueError);
    EXPECT_FALSE(parms->HasUpdateOption());
    parms->SetUpdateOption(3);
    EXPECT_TRUE(parms->HasUpdateOption());
    EXPECT_EQ(parms->AskStoredUpdateOption(), 3);

    const std::string path = testsupport::TempPath("smart_composite_saved.prt");
    PART_save(part, path.c_str());
    PART_close(part);
    part = PART_open(path.c_str());
    CONTEXT_set_work_part(part);
    tag_t loaded = NULL_TAG;
    RM_type_cycle_s cycle{};
    RM_start_type_cycle_in_part(part, ES_BCURVE_TYPE, &cycle);
    while (tag_t t = RM_next_entity_by_type(&cycle))
        if (IsSmartCompositeCurve(t)) loaded = t;
    ASSERT_NE(loaded, NULL_TAG);
    EXPECT_FALSE(Definition(loaded)->HasUpdateOption());
    EXPECT_EQ(Definition(loaded)->GetTolerance(), kJoinTolerance);
    Orvo::SC_section* section = SectionOf(Definition(loaded)->GetSection());
    ASSERT_NE(section, nullptr);
    // The loaded curve follows its loaded seeds: a moved seed brings it up to date.
    const tag_t second = SC_section_ask_rule_curve(section, 1);
    LINE_set_end_points(second, {10, 0, 0}, {20, 8, 0});
    UPDATE_log_entity_changed(second);
    ASSERT_EQ(UPDATE_do_update(), 0);
    testsupport::ExpectNear3(testsupport::CurvePointAt(loaded, 1).data(), 20, 8, 0, 1e-9);
    EXPECT_EQ(SO_evaluate(loaded), SO_update_changed);
}

// With the section's modelling parents rediscovered (an option other than
// WithinModeling), deleting one of two parents keeps the curve smart; deleting
// the last lets the update make it a plain curve.
TEST_F(SmartComposite, DeletedParents) {
    const tag_t a = Line(0, 0, 10, 0), b = Line(10, 0, 10, 10);
    const tag_t section = Section({a, b});
    const tag_t curve = CreateSmartCompositeCurve(part, section, SO_update_after_modeling, kJoinTolerance);
    UPDATE_do_update();
    SmartCompositeCurveParms* parms = Definition(curve);
    EXPECT_TRUE(SC_section_ask_non_modeling_owner(SectionOf(section)));
    EXPECT_FALSE(parms->CanMakeDumbDuringUpdate());

    OM_delete_object_of_tag(a);
    EXPECT_FALSE(parms->CanMakeDumbDuringUpdate());
    EXPECT_TRUE(parms->delete_so_link(a));
    OM_delete_object_of_tag(b);
    EXPECT_TRUE(parms->CanMakeDumbDuringUpdate());
    EXPECT_FALSE(parms->delete_so_link(b));
    // The section itself: the reference goes, the link stays.
    EXPECT_FALSE(parms->delete_so_link(section));
    EXPECT_EQ(parms->GetSection(), NULL_TAG);
    // Without a section the definition keeps its other links, as every definition does.
    EXPECT_FALSE(parms->delete_so_link(a));
    // The section itself gone while its seeds live: the link is not kept either.
    const tag_t alone = Section({Line(0, 7, 10, 7)});
    EXPECT_FALSE(Definition(CreateSmartCompositeCurve(part, alone, SO_update_after_modeling, kJoinTolerance))
                     ->delete_so_link(alone));

    // The parents rediscovered when the curve was made are the seeds of that moment:
    // a rule added afterwards is none of them, so deleting the first seeds is enough.
    const tag_t d = Line(0, 0, 0, -10), e = Line(0, -10, 5, -10), f = Line(5, -10, 9, -10);
    const tag_t later = Section({d, e});
    const tag_t made = CreateSmartCompositeCurve(part, later, SO_update_after_modeling, kJoinTolerance);
    SC_section_add_rule(SectionOf(later), SC_RULE_CURVES, f, nullptr);
    OM_delete_object_of_tag(d);
    OM_delete_object_of_tag(e);
    EXPECT_TRUE(Definition(made)->CanMakeDumbDuringUpdate());

    // Made within modelling, the section keeps its own seeds as its parents.
    const tag_t c = Line(0, 5, 10, 5);
    const tag_t within = CreateSmartCompositeCurve(part, Section({c}), SO_update_within_modeling, kJoinTolerance);
    EXPECT_FALSE(SC_section_ask_non_modeling_owner(SectionOf(Definition(within)->GetSection())));
    OM_delete_object_of_tag(c);
    EXPECT_TRUE(Definition(within)->CanMakeDumbDuringUpdate());
}

// A copy in a paste keeps the definition and takes the copy of its section.
TEST_F(SmartComposite, ACopyInAPasteTakesTheCopiedSection) {
    const tag_t section = Section({Line(0, 0, 10, 0), Line(10, 0, 10, 10)});
    const tag_t curve = CreateSmartCompositeCurve(part, section, SO_update_within_modeling, kJoinTolerance);
    const tag_t copied = Section({Line(0, 0, 0, 5), Line(0, 5, 8, 5)});
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    OM_insert_into_tag_map(CMCP_ask_copy_map(closure), section, copied);
    tag_t copy = NULL_TAG;
    EXPECT_EQ(CMCP_copy_object(closure, curve, &copy), 0);
    CMCP_delete_closure(closure);
    ASSERT_TRUE(IsSmartCompositeCurve(copy));
    EXPECT_EQ(Definition(copy)->GetSection(), copied);
    EXPECT_EQ(Definition(copy)->GetTolerance(), kJoinTolerance);
    EXPECT_EQ(SO_evaluate(copy), SO_update_changed);
    testsupport::ExpectNear3(testsupport::CurvePointAt(copy, 1).data(), 8, 5, 0, 1e-9);
    testsupport::ExpectNear3(testsupport::CurvePointAt(curve, 1).data(), 10, 10, 0, 1e-9);
}
