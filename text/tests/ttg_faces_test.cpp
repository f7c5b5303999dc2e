// Text on faces: the base curve cut from faces by a plane, and the characters'
// curves projected onto faces.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "calculus/evaluator.h"
#include "core/entity_types.h"
#include "core/es_plane.h"
#include "docu/update.h"
#include "docusolid/collector.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "numera/vector.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "text/ttg.h"
#include "timeline/fref_face.h"
#include "timeline/refs.h"
#include "ttg_fixture.h"

namespace {

using testsupport::CodeOf;
using ttgtest::ClientOwner;

constexpr double kPi = 3.14159265358979323846;
// Part units (mm).
constexpr double kRadius = 10.0;
constexpr double kHeight = 20.0;
constexpr double kTolerance = 0.01;
constexpr double kAngleTolerance = 0.5;  // degrees
// Samples of every curve checked against the faces.
constexpr int kSamples = 32;

int CurveCount(tag_t part) {
    int n = 0;
    for (int type : {ES_LINE_TYPE, ES_ARC_TYPE, ES_CONIC_TYPE, ES_BCURVE_TYPE})
        n += testsupport::CountOfType(part, type);
    return n;
}

// Points of an evaluator at equal parameter steps over its range, ends included.
std::vector<Orvo::Math::Point3> Samples(CALC_CURVE_struct_s* curve) {
    double range[2];
    evcrvp(curve, range);
    std::vector<Orvo::Math::Point3> points;
    for (int i = 0; i <= kSamples; ++i) {
        double at[3];
        EXPECT_EQ(evcrve(curve, 0, range[0] + (range[1] - range[0]) * i / kSamples, at), 0);
        points.push_back({at[0], at[1], at[2]});
    }
    return points;
}

std::vector<Orvo::Math::Point3> SamplesOf(tag_t entity) {
    EVC_scoped_curve curve{evcrvu(entity)};
    EXPECT_NE(curve.curve, nullptr);
    return curve.curve ? Samples(curve.curve) : std::vector<Orvo::Math::Point3>{};
}

// Distance of a point from a curve entity.
double DistanceToCurve(tag_t curve, const Orvo::Math::Point3& p) {
    EVC_scoped_curve evaluator{evcrvu(curve)};
    const double at[3] = {p.x, p.y, p.z};
    double t = 0.0, closest[3] = {INFINITY, 0, 0};
    EXPECT_TRUE(evaluator.curve && EVC_closest_on_range(em015a(at, evaluator.curve, 0, 0.0, 0, &t, closest)));
    return Orvo::Math::Distance(at, closest);
}

class TextOnFaces : public testsupport::LibraryPartTest {
protected:
    // The face references of a body's faces, which PX_create_body_entities made
    // host faces of.
    std::vector<tag_t> References(int body, const std::function<bool(int)>& keep) {
        std::vector<tag_t> references;
        for (int face : testsupport::FacesOf(body))
            if (keep(face)) references.push_back(FREF_create(pxlook(face), NULL_TAG));
        return references;
    }
    tag_t Collector(const std::vector<tag_t>& references) {
        const tag_t collector = SC_collectorFactory::Create(part);
        std::vector<SC_input_data_s> rules(references.size());
        for (std::size_t i = 0; i < references.size(); ++i)
            SC_init_input_data(SC_RULE_SINGLE_FACE, FREF_ask_zw_eid(references[i]), &rules[i]);
        EXPECT_EQ(SC_collector_replace_rules(collector, static_cast<int>(rules.size()), rules.data()), 0);
        return collector;
    }
    static bool IsPlanar(int face) {
        TK_ENTITY_t surface = 0;
        TK_CLASS_t cls = TK_CLASS_null;
        TK_FACE_ask_surf(face, &surface);
        TK_ENTITY_ask_class(surface, &cls);
        return cls == TK_CLASS_plane;
    }
    // A solid cylinder about Z standing on the origin.
    int CylinderAboutZ() {
        const int body = testsupport::TurnedCylinder(kRadius * 1e-3, kHeight * 1e-3, 0.0);
        PX_create_body_entities(part, body);
        return body;
    }
};

double OffAxisZ(const Orvo::Math::Point3& p) { return std::abs(std::hypot(p.x, p.y) - kRadius); }

// A plane across the cylinder's side cuts one circle: the curve lies on the
// side and in the plane, starts at the point nearest the plane's point and runs
// the way the reference direction says.
TEST_F(TextOnFaces, APlaneAcrossACylinderCutsItsCircle) {
    const int body = CylinderAboutZ();
    const tag_t side = Collector(References(body, [](int face) { return !IsPlanar(face); }));
    const int kernelEntities = TK_SESSION_ask_entity_count();
    const int curves = CurveCount(part);
    // Points on the circle either side of the kernel circle's seam (on +X) and
    // away from it: the cut starts at the point, however near the seam.
    for (const double angle : {0.0, 0.02, -0.02, 2.0})
        for (const double turn : {1.0, -1.0}) {
            const double point[3] = {kRadius * std::cos(angle), kRadius * std::sin(angle), 8}, normal[3] = {0, 0, 1};
            const double reference[3] = {-turn * std::sin(angle), turn * std::cos(angle), 0};
            CALC_CURVE_struct_s* cut = nullptr;
            TTG_PL_create_intersection_curve(side, NULL_TAG, point, reference, normal, kTolerance, kAngleTolerance,
                                             &cut);
            ASSERT_NE(cut, nullptr);
            EVC_scoped_curve owner{cut};
            for (const auto& p : Samples(cut)) {
                EXPECT_LT(OffAxisZ(p), kTolerance) << p.x << ", " << p.y;
                EXPECT_NEAR(p.z, 8.0, 1e-9);
            }
            double range[2], start[6], end[3];
            evcrvp(cut, range);
            evcrve(cut, 1, range[0], start);
            evcrve(cut, 0, range[1], end);
            EXPECT_LT(Orvo::Math::Distance(start, point), 1e-6) << angle;
            EXPECT_LT(Orvo::Math::Distance(end, point), 1e-6) << "the circle closes where it starts";
            EXPECT_GT(Orvo::Math::Dot(start + 3, reference), 0.0) << "runs along the reference direction";
            EXPECT_NEAR(ev_crv_length(cut, range, 0.0), 2 * kPi * kRadius, 1e-3);
        }
    EXPECT_EQ(TK_SESSION_ask_entity_count(), kernelEntities) << "sheet and plane deleted";
    EXPECT_EQ(CurveCount(part), curves) << "the section's curves deleted";
}

// A plane through the axis cuts the top and the side, sewn into one sheet, in
// three edges: one open curve that lies on the faces and in the plane, started
// on the top, where the plane's point is.
TEST_F(TextOnFaces, ThePiecesOfASectionAcrossSewnFacesBecomeOneCurve) {
    const int body = CylinderAboutZ();
    const tag_t faces = Collector(References(body, [](int face) {
        TK_BOX_s box{};
        TK_TOPOL_find_box(face, &box);
        return !IsPlanar(face) || box.coord[2] > 0.5 * kHeight * 1e-3;  // the side and the top
    }));
    const double point[3] = {0, 2, kHeight}, normal[3] = {1, 0, 0}, reference[3] = {0, 1, 0};
    CALC_CURVE_struct_s* cut = nullptr;
    TTG_PL_create_intersection_curve(faces, NULL_TAG, point, reference, normal, kTolerance, kAngleTolerance, &cut);
    ASSERT_NE(cut, nullptr);
    EVC_scoped_curve owner{cut};
    for (const auto& p : Samples(cut)) {
        EXPECT_NEAR(p.x, 0.0, 1e-6);
        const bool onTop = std::abs(p.z - kHeight) < kTolerance && std::abs(p.y) <= kRadius + kTolerance;
        const bool onSide = OffAxisZ(p) < kTolerance && p.z > -kTolerance && p.z < kHeight + kTolerance;
        EXPECT_TRUE(onTop || onSide) << p.y << ", " << p.z;
    }
    double range[2];
    evcrvp(cut, range);
    EXPECT_NEAR(ev_crv_length(cut, range, 0.0), 2 * kRadius + 2 * kHeight, 1e-3) << "top and both sides";
}

// A plane through the axis cuts the side alone in two lines, two chains: the
// section is the chain of the line that passes within the tolerance of the
// plane's point, run the way the reference direction says, or along the line's
// own sense without one.
TEST_F(TextOnFaces, TheSectionIsTheChainOfTheCurveNearestThePoint) {
    const int body = CylinderAboutZ();
    const tag_t side = Collector(References(body, [](int face) { return !IsPlanar(face); }));
    const double normal[3] = {1, 0, 0}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    for (const double y : {kRadius, -kRadius})
        for (const double* reference : {static_cast<const double*>(nullptr), up, down}) {
            const double point[3] = {0, y, 8};
            CALC_CURVE_struct_s* cut = nullptr;
            TTG_PL_create_intersection_curve(side, NULL_TAG, point, reference, normal, kTolerance, kAngleTolerance,
                                             &cut);
            ASSERT_NE(cut, nullptr) << y;
            EVC_scoped_curve owner{cut};
            for (const auto& p : Samples(cut)) EXPECT_NEAR(p.y, y, 1e-6) << "the line through the point";
            double range[2], start[6];
            evcrvp(cut, range);
            evcrve(cut, 1, range[0], start);
            EXPECT_NEAR(ev_crv_length(cut, range, 0.0), kHeight, 1e-6);
            if (reference != nullptr) {
                EXPECT_GT(start[5] * reference[2], 0.0) << y;
            }
        }
}

// The plane of a plane entity cuts where the entity lies.
TEST_F(TextOnFaces, APlaneEntityGivesTheCuttingPlane) {
    const int body = CylinderAboutZ();
    const tag_t side = Collector(References(body, [](int face) { return !IsPlanar(face); }));
    const double origin[3] = {0, 0, 15}, matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plane = NULL_TAG;
    ES_create_plane(origin, matrix, &plane);
    CALC_CURVE_struct_s* cut = nullptr;
    TTG_PL_create_intersection_curve(side, plane, nullptr, nullptr, nullptr, kTolerance, kAngleTolerance, &cut);
    ASSERT_NE(cut, nullptr);
    EVC_scoped_curve owner{cut};
    for (const auto& p : Samples(cut)) EXPECT_NEAR(p.z, 15.0, 1e-9);
}

TEST_F(TextOnFaces, ASectionThatCannotBeMadeIsRefusedLeavingNothing) {
    const int body = CylinderAboutZ();
    const tag_t side = Collector(References(body, [](int face) { return !IsPlanar(face); }));
    const tag_t empty = SC_collectorFactory::Create(part);
    const tag_t sideAndTop = Collector(References(
        body, [](int face) { return !IsPlanar(face) || testsupport::BoxOf(face).coord[2] > 0.5 * kHeight * 1e-3; }));
    const double z[3] = {0, 0, 1}, at[3] = {kRadius, 0, 8}, above[3] = {0, 0, 50};
    // Near the rim the plane cuts the top in a chord of 2.8 mm, the side in two
    // lines of 20 mm: with a tolerance of 5 mm the chord cannot become a curve.
    const double nearRim[3] = {9.9, 0, 10}, x[3] = {1, 0, 0};
    const double nan[3] = {testsupport::kNaN, 0, 0}, zero[3] = {0, 0, 0};
    constexpr double kAngle = kAngleTolerance;
    const struct {
        const char* what;
        tag_t collector;
        const double* point;
        const double* normal;
        const double* reference;
        double tolerance;
        double angle;
        int code;
    } cases[] = {
        {"no faces", empty, at, z, nullptr, kTolerance, kAngle, TTG_ERR_SEW_FACES},
        {"a plane missing the faces", side, above, z, nullptr, kTolerance, kAngle, TTG_ERR_NO_SECTION_CURVE},
        {"a plane without normal", side, at, zero, nullptr, kTolerance, kAngle, TTG_ERR_NO_SECTION_CURVE},
        {"an edge of the cut shorter than the tolerance", sideAndTop, nearRim, x, nullptr, 5.0, kAngle,
         TTG_ERR_NO_SECTION_CURVE},
        {"no point", side, nullptr, z, nullptr, kTolerance, kAngle, TTG_ERR_INVALID_INPUT},
        {"no normal", side, at, nullptr, nullptr, kTolerance, kAngle, TTG_ERR_INVALID_INPUT},
        {"a point that is no number", side, nan, z, nullptr, kTolerance, kAngle, TTG_ERR_INVALID_INPUT},
        {"a normal that is no number", side, at, nan, nullptr, kTolerance, kAngle, TTG_ERR_INVALID_INPUT},
        {"a reference direction that is no number", side, at, z, nan, kTolerance, kAngle, TTG_ERR_INVALID_INPUT},
        {"a tolerance of 0", side, at, z, nullptr, 0.0, kAngle, TTG_ERR_INVALID_INPUT},
        {"an infinite tolerance", side, at, z, nullptr, INFINITY, kAngle, TTG_ERR_INVALID_INPUT},
        {"an angle tolerance of 0", side, at, z, nullptr, kTolerance, 0.0, TTG_ERR_INVALID_INPUT},
    };
    const int kernelEntities = TK_SESSION_ask_entity_count();
    const int curves = CurveCount(part);
    for (const auto& c : cases) {
        CALC_CURVE_struct_s* cut = nullptr;
        EXPECT_EQ(CodeOf([&] {
                      TTG_PL_create_intersection_curve(c.collector, NULL_TAG, c.point, c.reference, c.normal,
                                                       c.tolerance, c.angle, &cut);
                  }),
                  c.code)
            << c.what;
        EXPECT_EQ(cut, nullptr) << c.what;
        EXPECT_EQ(TK_SESSION_ask_entity_count(), kernelEntities) << c.what;
        EXPECT_EQ(CurveCount(part), curves) << c.what;
    }
}

// ---- Projection ------------------------------------------------------------------

// The two synthetic characters (x 0..3, y 0..1) laid by `place` and given
// master curves.
void LaidCharacters(const std::function<Orvo::Math::Point3(const Orvo::Math::Point3&)>& place, ClientOwner& owner) {
    owner.client = ttgtest::TwoCharacters();
    for (const auto& ref : ttgtest::Segments(owner.client)) {
        TTG_segment_data_t& d = *ref.segment->data;
        d.curve_start = place(d.start);
        d.curve_mid1 = place(d.mid1);
        d.curve_mid2 = place(d.mid2);
        d.curve_end = place(d.end);
    }
    TTG__create_or_update_curves(&owner.client, false);
}

struct FaceCase {
    const char* what;
    // Where a natural point of the text goes, above the face.
    std::function<Orvo::Math::Point3(const Orvo::Math::Point3&)> place;
    // Distance of a point from the face's surface.
    std::function<double(const Orvo::Math::Point3&)> off;
    // The foot of a point on the face's surface.
    std::function<Orvo::Math::Point3(const Orvo::Math::Point3&)> foot;
};

class TextProjection : public TextOnFaces {
protected:
    // A cylinder of radius 10 about X from x = -5 to 15, and a 10 mm block
    // whose top is the plane z = top.
    void SetUp() override {
        TextOnFaces::SetUp();
        TK_AXIS2_sf_s frame = testsupport::Frame(-5e-3, 0, 0, {{1, 0, 0}}, {{0, 1, 0}});
        int cylinder = 0;
        ASSERT_EQ(TK_BODY_create_solid_cyl(kRadius * 1e-3, kHeight * 1e-3, &frame, &cylinder), TK_ERROR_no_errors);
        PX_create_body_entities(part, cylinder);
        cylinderSide = References(cylinder, [](int face) { return !IsPlanar(face); });
        const int block = testsupport::SolidBlockMm(10);
        PX_create_body_entities(part, block);
        const TK_BOX_s box = testsupport::BoxOf(block);
        top = box.coord[5] * 1e3;
        low[0] = box.coord[0] * 1e3, low[1] = box.coord[1] * 1e3;
        blockTop = References(block, [&](int face) {
            const TK_BOX_s b = testsupport::BoxOf(face);
            return std::abs(b.coord[2] - box.coord[5]) < 1e-12;
        });
        blockFaces = References(block, [](int) { return true; });
        ASSERT_EQ(cylinderSide.size(), 1u);
        ASSERT_EQ(blockTop.size(), 1u);
    }
    std::vector<FaceCase> Cases() const {
        const double x0 = low[0] + 2, y0 = low[1] + 2, z = top + 3;
        return {
            {"cylinder side",
             [](const Orvo::Math::Point3& p) {
                 return Orvo::Math::Point3{p.x, p.y - 0.5, 13};
             },
             [](const Orvo::Math::Point3& p) { return std::abs(std::hypot(p.y, p.z) - kRadius); },
             [](const Orvo::Math::Point3& p) {
                 const double h = std::hypot(p.y, p.z);
                 return Orvo::Math::Point3{p.x, kRadius * p.y / h, kRadius * p.z / h};
             }},
            {"block top",
             [=](const Orvo::Math::Point3& p) {
                 return Orvo::Math::Point3{x0 + p.x, y0 + p.y, z};
             },
             [t = top](const Orvo::Math::Point3& p) { return std::abs(p.z - t); },
             [t = top](const Orvo::Math::Point3& p) {
                 return Orvo::Math::Point3{p.x, p.y, t};
             }},
        };
    }
    const std::vector<tag_t>& FacesOf(const FaceCase& c) const {
        return std::string(c.what) == "cylinder side" ? cylinderSide : blockFaces;
    }
    std::vector<tag_t> cylinderSide, blockTop, blockFaces;
    double top = 0, low[2] = {0, 0};
};

// Every segment's output becomes the projection of its master: curves of
// their own lying on the face within the tolerance, ends on the master's
// normal lines; of a block's faces only the top, nearest the text. A second
// projection replaces the first, whose curves go.
TEST_F(TextProjection, EachSegmentGetsItsMastersProjectionOnTheFace) {
    const double tolerances[2] = {kTolerance, kAngleTolerance};
    for (const FaceCase& c : Cases()) {
        ClientOwner owner{};
        LaidCharacters(c.place, owner);
        const auto& faces = FacesOf(c);
        // An output list of its own that holds the master (as a record read
        // back from the stored data has): the master is replaced, not deleted.
        TTG_segment_t& own = *owner.client.characters[0].segments[0];
        own.output_curves = static_cast<tag_t*>(SM_alloc_persistent(sizeof(tag_t)));
        own.output_curves[0] = own.master_curve;
        const int kernelEntities = TK_SESSION_ask_entity_count();
        TTG_PL_project_characters(static_cast<int>(faces.size()), faces.data(), tolerances, nullptr, &owner.client,
                                  false);
        EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(own.master_curve)) << c.what;
        UPDATE_do_update();
        EXPECT_EQ(TK_SESSION_ask_entity_count(), kernelEntities) << c.what << ": sheet and projections deleted";
        const int afterFirst = CurveCount(part);
        for (const auto& ref : ttgtest::Segments(owner.client)) {
            const TTG_segment_t& s = *ref.segment;
            ASSERT_GE(s.num_output_curves, 1) << c.what;
            // The master's ends project onto ends of its own outputs.
            for (int end : {0, 1}) {
                const Orvo::Math::Point3 foot = c.foot(ttgtest::CurveEnd(s.master_curve, end));
                double nearest = INFINITY;
                for (int i = 0; i < s.num_output_curves; ++i)
                    for (int e : {0, 1})
                        nearest = std::min(nearest, Orvo::Math::Distance(
                                                        foot.data(), ttgtest::CurveEnd(s.output_curves[i], e).data()));
                EXPECT_LT(nearest, kTolerance) << c.what << ": end " << end;
            }
            // Over the block's top, 3 mm below the text, every output lies
            // under its own master.
            const bool flat = std::string(c.what) == "block top";
            for (int i = 0; i < s.num_output_curves; ++i) {
                EXPECT_NE(s.output_curves[i], s.master_curve) << c.what;
                for (const auto& p : SamplesOf(s.output_curves[i])) {
                    EXPECT_LT(c.off(p), kTolerance) << c.what;
                    if (flat) {
                        EXPECT_NEAR(DistanceToCurve(s.master_curve, p), 3.0, kTolerance);
                    }
                }
            }
        }
        TTG_PL_project_characters(static_cast<int>(faces.size()), faces.data(), tolerances, nullptr, &owner.client,
                                  false);
        UPDATE_do_update();
        EXPECT_EQ(CurveCount(part), afterFirst) << c.what << ": the first projection's curves deleted";
        TTG_delete_output_curves(&owner.client);
        TTG_delete_master_curves(&owner.client);
    }
}

// With the join the projection of each contour goes to the contour's first
// segment; the joined curves themselves are deleted.
TEST_F(TextProjection, JoinedContoursProjectOntoTheirFirstSegments) {
    const double tolerances[2] = {kTolerance, kAngleTolerance};
    const FaceCase c = Cases()[1];
    ClientOwner owner{};
    LaidCharacters(c.place, owner);
    const int masters = CurveCount(part);
    TTG_PL_project_characters(1, blockTop.data(), tolerances, nullptr, &owner.client, true);
    int outputs = 0;
    for (int ch = 0; ch < owner.client.num_characters; ++ch) {
        const TTG_character_t& character = owner.client.characters[ch];
        for (int s = 0; s < character.num_segments; ++s) {
            const TTG_segment_t& segment = *character.segments[s];
            if (s == 0)
                EXPECT_GE(segment.num_output_curves, 1) << "contour of character " << ch;
            else
                EXPECT_EQ(segment.num_output_curves, 0) << "segment " << s << " of character " << ch;
            for (int i = 0; i < segment.num_output_curves; ++i, ++outputs)
                for (const auto& p : SamplesOf(segment.output_curves[i])) EXPECT_LT(c.off(p), kTolerance);
        }
    }
    EXPECT_EQ(CurveCount(part), masters + outputs) << "no joined curve left behind";
    int* sizes = nullptr;
    tag_t* loops = nullptr;
    EXPECT_EQ(TTG_find_loops(&owner.client.characters[0], &sizes, &loops), 1);
    SM_free(sizes);
    SM_free(loops);
    TTG_delete_output_curves(&owner.client);
    TTG_delete_master_curves(&owner.client);
}

// A character of two contours, a square and a smaller one inside it: each
// joined contour's projection goes to the segment that opens that contour.
TEST_F(TextProjection, EachJoinedContourGoesToTheSegmentThatOpensIt) {
    const double tolerances[2] = {kTolerance, kAngleTolerance};
    // The character's first segment opens its first contour, flagged or not.
    for (const bool flagged : {true, false}) {
        const auto square = [](double lo, double hi) {
            return std::vector<ttgtest::SegmentShape>{{{{lo, lo, 0}, {hi, lo, 0}}, true},
                                                      {{{hi, lo, 0}, {hi, hi, 0}}, false},
                                                      {{{hi, hi, 0}, {lo, hi, 0}}, false},
                                                      {{{lo, hi, 0}, {lo, lo, 0}}, false}};
        };
        ttgtest::CharacterShape ring{square(0, 4), 2, 4};
        ring.segments.front().opens = flagged;
        for (const auto& inner : square(1, 3)) ring.segments.push_back(inner);
        const double x0 = low[0] + 2, y0 = low[1] + 2;
        ClientOwner owner{ttgtest::MakeClient({ring}, 4.0, 4.0)};
        for (const auto& ref : ttgtest::Segments(owner.client)) {
            TTG_segment_data_t& d = *ref.segment->data;
            for (auto [from, to] : {std::pair{&d.start, &d.curve_start},
                                    {&d.mid1, &d.curve_mid1},
                                    {&d.mid2, &d.curve_mid2},
                                    {&d.end, &d.curve_end}})
                *to = Orvo::Math::Point3{x0 + from->x, y0 + from->y, top + 3};
        }
        TTG__create_or_update_curves(&owner.client, false);
        TTG_PL_project_characters(1, blockTop.data(), tolerances, nullptr, &owner.client, true);
        const TTG_character_t& character = owner.client.characters[0];
        ASSERT_EQ(character.num_segments, 8);
        for (int s = 0; s < 8; ++s) {
            const TTG_segment_t& segment = *character.segments[s];
            if (s % 4 != 0) {
                EXPECT_EQ(segment.num_output_curves, 0) << s;
                continue;
            }
            ASSERT_GE(segment.num_output_curves, 1) << s;
            // Half the side of the square the outputs run round: 2 outside, 1 inside.
            const double half = s == 0 ? 2 : 1;
            for (int i = 0; i < segment.num_output_curves; ++i)
                for (const auto& p : SamplesOf(segment.output_curves[i]))
                    EXPECT_NEAR(std::max(std::abs(p.x - x0 - 2), std::abs(p.y - y0 - 2)), half, kTolerance)
                        << s << (flagged ? "" : ", first segment not flagged");
        }
        TTG_delete_output_curves(&owner.client);
        TTG_delete_master_curves(&owner.client);
    }
}

// Segments without a master and null entries of a segment array are passed
// over by a plain and a joined projection: their lists stay as they were, and
// the character's other segments are projected.
TEST_F(TextProjection, SegmentsWithoutMastersKeepTheirOutputs) {
    const double tolerances[2] = {kTolerance, kAngleTolerance};
    for (const bool join : {false, true}) {
        ClientOwner owner{};
        LaidCharacters(Cases()[1].place, owner);
        TTG_character_t& square = owner.client.characters[0];
        TTG_segment_t* const gap = square.segments[1];
        square.segments[1] = nullptr;
        // The arch's Bezier has lost its master but keeps an output of its own.
        TTG_segment_t& bezier = *owner.client.characters[1].segments[1];
        const tag_t kept = bezier.master_curve;
        bezier.master_curve = NULL_TAG;
        bezier.output_curves = static_cast<tag_t*>(SM_alloc_persistent(sizeof(tag_t)));
        bezier.output_curves[0] = kept;
        TTG_PL_project_characters(1, blockTop.data(), tolerances, nullptr, &owner.client, join);
        EXPECT_EQ(bezier.num_output_curves, 1) << join;
        EXPECT_EQ(bezier.output_curves[0], kept) << join;
        EXPECT_FALSE(UPDATE_is_entity_logged_to_delete(kept)) << join;
        EXPECT_EQ(gap->output_curves, &gap->master_curve) << join;
        for (const TTG_segment_t* s : {square.segments[0], owner.client.characters[1].segments[0]}) {
            ASSERT_GE(s->num_output_curves, 1) << join;
            EXPECT_NE(s->output_curves[0], s->master_curve) << join;
        }
        square.segments[1] = gap;
        bezier.master_curve = kept;
        TTG_delete_output_curves(&owner.client);
        TTG_delete_master_curves(&owner.client);
    }
}

// Every projection frees the output lists it replaces, the ones a joined
// projection leaves empty too: projected plainly and joined in turn, then the
// outputs deleted, the text holds the host memory it held before.
TEST_F(TextProjection, ReplacedOutputListsAreFreed) {
    const double tolerances[2] = {kTolerance, kAngleTolerance};
    ClientOwner owner{};
    LaidCharacters(Cases()[1].place, owner);
    const std::size_t live = SM_ask_live_blocks();
    for (const bool join : {false, true, false, true, false})
        TTG_PL_project_characters(1, blockTop.data(), tolerances, nullptr, &owner.client, join);
    TTG_delete_output_curves(&owner.client);
    UPDATE_do_update();
    EXPECT_EQ(SM_ask_live_blocks(), live);
    TTG_delete_master_curves(&owner.client);
}

// Values the projection cannot use are refused before anything is made or
// changed; a face reference that names no face cannot be sewn.
TEST_F(TextProjection, AProjectionGivenUnusableValuesIsRefusedChangingNothing) {
    ClientOwner owner{};
    LaidCharacters(Cases()[1].place, owner);
    const double good[2] = {kTolerance, kAngleTolerance}, zero[2] = {0.0, kAngleTolerance},
                 infinite[2] = {INFINITY, kAngleTolerance};
    const tag_t withNone[2] = {blockTop[0], NULL_TAG};
    const struct {
        const char* what;
        int count;
        const tag_t* faces;
        const double* tolerances;
        TTG_client_data_t* client;
        int code;
    } cases[] = {
        {"a negative face count", -1, blockTop.data(), good, &owner.client, TTG_ERR_INVALID_INPUT},
        {"no face array", 1, nullptr, good, &owner.client, TTG_ERR_INVALID_INPUT},
        {"no tolerances", 1, blockTop.data(), nullptr, &owner.client, TTG_ERR_INVALID_INPUT},
        {"a tolerance of 0", 1, blockTop.data(), zero, &owner.client, TTG_ERR_INVALID_INPUT},
        {"an infinite tolerance", 1, blockTop.data(), infinite, &owner.client, TTG_ERR_INVALID_INPUT},
        {"no client", 1, blockTop.data(), good, nullptr, TTG_ERR_INVALID_INPUT},
        {"a reference that names no face", 2, withNone, good, &owner.client, TTG_ERR_SEW_FACES},
    };
    const int curves = CurveCount(part);
    const int kernelEntities = TK_SESSION_ask_entity_count();
    for (const auto& c : cases) {
        EXPECT_EQ(CodeOf([&] { TTG_PL_project_characters(c.count, c.faces, c.tolerances, nullptr, c.client, false); }),
                  c.code)
            << c.what;
        for (const auto& ref : ttgtest::Segments(owner.client))
            EXPECT_EQ(ref.segment->output_curves, &ref.segment->master_curve) << c.what;
        EXPECT_EQ(CurveCount(part), curves) << c.what;
        EXPECT_EQ(TK_SESSION_ask_entity_count(), kernelEntities) << c.what;
    }
    TTG_delete_master_curves(&owner.client);
}

// A text beside the faces projects nothing: refused, the records unchanged.
TEST_F(TextProjection, ATextThatMissesTheFacesIsRefusedChangingNothing) {
    const double tolerances[2] = {kTolerance, kAngleTolerance};
    ClientOwner owner{};
    LaidCharacters([](const Orvo::Math::Point3& p) { return Orvo::Math::Point3{p.x + 100, p.y + 100, 0}; }, owner);
    const int curves = CurveCount(part);
    const int kernelEntities = TK_SESSION_ask_entity_count();
    EXPECT_EQ(CodeOf([&] { TTG_PL_project_characters(1, blockTop.data(), tolerances, nullptr, &owner.client, false); }),
              TTG_ERR_NOTHING_PROJECTED);
    for (const auto& ref : ttgtest::Segments(owner.client))
        EXPECT_EQ(ref.segment->output_curves, &ref.segment->master_curve) << "outputs still the master";
    EXPECT_EQ(CurveCount(part), curves);
    EXPECT_EQ(TK_SESSION_ask_entity_count(), kernelEntities);
    EXPECT_EQ(CodeOf([&] { TTG_PL_project_characters(0, nullptr, tolerances, nullptr, &owner.client, false); }),
              TTG_ERR_SEW_FACES);
    const double bad[2] = {testsupport::kNaN, kAngleTolerance};
    EXPECT_EQ(CodeOf([&] { TTG_PL_project_characters(1, blockTop.data(), bad, nullptr, &owner.client, false); }),
              TTG_ERR_INVALID_INPUT);
    TTG_delete_master_curves(&owner.client);
}

}  // namespace
