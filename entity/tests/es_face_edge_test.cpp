// Legacy faces, edges and loops of the numbered interface: faces on a body with
// their surface data, normal and extent; loops as rings of edges and their
// dismantling; edges with curve links and normalised ranges; face copies; keyed
// values; kernel faces standing for their legacy faces; and the refusals (no
// face class, values that are no numbers, over-long value lists, curves without
// a range, rings that never close).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "core/es_arc.h"
#include "core/es_face_edge.h"
#include "core/es_point.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "docu/part_names.h"
#include "docu/rm.h"
#include "docu/rm_elements.h"
#include "docutools/docutools.h"
#include "docutools/legacy_faces.h"
#include "docutools/solid.h"
#include "entity/ES_geom.h"
#include "instances/occ.h"
#include "docu/exp.h"
#include "testsupport/curve_part.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"
#include "timeline/face_features.h"
#include "timeline/refs.h"
#include "tvkernel/tvkernel.h"

using testsupport::CodeOf;

namespace {

constexpr int kNotFaceOrEdge = 660008;
constexpr int kInternal = Orvo::Error::kInternalErrorCode;
constexpr int kCylinder = 16, kOffset = 65;

class EsFaceEdge : public testsupport::LibraryPartTest {
protected:
    // A body stand-in of kind 10 (a transient cylinder of subtype 10).
    tag_t NewBody() {
        Orvo::OM::Object* object = OM_create_object(Orvo::ES_geom_tr_cylinderClassId);
        return RM_init_entity_with_subtype(object, part, 10);
    }
    // A face of the body: reals (1, 2, 3, 4), normal -1, ints (11, 12), flag word
    // `flags`, fourth int 14, count 3.
    tag_t NewFace(tag_t body, int surfaceType = kCylinder, int flags = 0) {
        const double reals[4] = {1, 2, 3, 4};
        const int normal = -1, ints[2] = {11, 12}, fourth = 14, count = 3;
        tag_t face = NULL_TAG;
        es7100(&body, &surfaceType, reals, &normal, ints, &flags, &fourth, &count, &face);
        return face;
    }
    tag_t NewEdge() {
        tag_t edge = NULL_TAG;
        es__create_edge(&edge);
        return edge;
    }
    // A ring of n edges, e[0] -> e[1] -> ... -> e[0].
    std::vector<tag_t> Ring(int n) {
        std::vector<tag_t> edges;
        for (int i = 0; i < n; ++i) edges.push_back(NewEdge());
        for (int i = 0; i < n; ++i) es7206(&edges[i], &edges[(i + 1) % n]);
        return edges;
    }
    void AddLoop(tag_t face, int kind, tag_t first) { es7102(&face, &kind, &first); }
    // An arc with parameter range (0, 2).
    tag_t ArcOfRangeTwo() {
        const double data[6] = {0, 2, 0, 0, 0, 5};
        tag_t arc = NULL_TAG;
        ES_create_arc_in_part(part, data, NULL_TAG, &arc);
        return arc;
    }
};

TEST_F(EsFaceEdge, AFaceKeepsItsBodySurfaceDataNormalAndFlag) {
    const tag_t body = NewBody();
    const tag_t face = NewFace(body, kCylinder, 0x9);
    EXPECT_EQ(RM_ask_entity_type(face), ES_LEGACY_FACE_TYPE);
    EXPECT_EQ(RM_ask_entity_subtype(face), kCylinder);
    EXPECT_TRUE(Orvo::OM::IsSubClass(TAG_ask_pointer_of_tag(face)->GetClassId(), Orvo::ES_geom_cylinderClassId));
    RM_display_data_s display{};
    RM_ask_display_data(face, &display);
    EXPECT_EQ(display.color, 2);
    // The count of 3 is kept as one int of the count record; a count of 0 is not.
    constexpr int kCountRecord = 0x11ee0;
    int kept = 0;
    ASSERT_EQ(rm503(face, kCountRecord), 1);
    rm422(face, kCountRecord, 1, &kept);
    EXPECT_EQ(kept, 3);
    {
        const double reals[4] = {0, 0, 0, 0};
        const int type = kCylinder, zero = 0, ints[2] = {0, 0};
        const tag_t other = NewBody();
        tag_t uncounted = NULL_TAG;
        es7100(&other, &type, reals, &zero, ints, &zero, &zero, &zero, &uncounted);
        EXPECT_EQ(rm503(uncounted, kCountRecord), 0);
    }

    tag_t found = NULL_TAG;
    es7111(&face, &found);
    EXPECT_EQ(found, body);
    EXPECT_EQ(es7116(&body), 1);
    es7121(&body, &found);
    EXPECT_EQ(found, face);
    EXPECT_EQ(es7119(&face), 10);

    int ints[2], normal = 0;
    es7141(&face, ints);
    EXPECT_EQ(ints[0], 11);
    EXPECT_EQ(ints[1], 12);
    // The surface data element holds the two ints, the flag word and the fourth int.
    constexpr int kSurfaceRecord = 0x141e42, kSurfaceWidth = 8;
    int held[4] = {};
    rm425(face, kSurfaceRecord, kSurfaceWidth, 1, 1, 4, held);
    EXPECT_EQ(std::vector<int>(held, held + 4), (std::vector<int>{11, 12, 0x9, 14}));
    double reals[4];
    es7153(&face, reals);
    EXPECT_EQ(std::vector<double>(reals, reals + 4), (std::vector<double>{1, 2, 3, 4}));
    es7113(&face, &normal);
    EXPECT_EQ(normal, -1);

    // Bit 3 of the flag word: set at creation (0x9), cleared, set again; the
    // other bits of the word stay.
    EXPECT_EQ(es7149(&face), 1);
    const int off = 0, on = 1;
    es7151(&face, &off);
    EXPECT_EQ(es7149(&face), 0);
    rm425(face, kSurfaceRecord, kSurfaceWidth, 1, 3, 1, held);
    EXPECT_EQ(held[0], 0x1);
    es7151(&face, &on);
    EXPECT_EQ(es7149(&face), 1);
    rm425(face, kSurfaceRecord, kSurfaceWidth, 1, 3, 1, held);
    EXPECT_EQ(held[0], 0x9);
    // An occurrence holds no surface data of its own to set the flag in: refused,
    // and the face keeps its flag.
    const tag_t assembly = testsupport::NewPart("es_face_flag_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, face, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_EQ(testsupport::CodeOf([&] { es7151(&occurrence, &off); }), DOCU_ERR_OCC);
    EXPECT_EQ(es7149(&occurrence), 1);
    EXPECT_EQ(es7149(&face), 1);
    PART_close(assembly);

    const double newReals[4] = {5, 6, 7, 8};
    es7154(&face, newReals);
    es7153(&face, reals);
    EXPECT_EQ(reals[3], 8);
    const int turned = 1;
    es7123(&face, &turned);
    es7113(&face, &normal);
    EXPECT_EQ(normal, 1);

    // Pair elements: appended, overwritten, read.
    const int a = 4, b = 5, c = 6, d = 7;
    const double x = 0.5, y = 1.5, z = 2.5;
    es7104(&face, &a, &x, &b, &y);
    int ra = 0, rb = 0;
    double rx = 0, ry = 0;
    es7114(&face, &ra, &rx, &rb, &ry);
    EXPECT_EQ(std::vector<double>({double(ra), rx, double(rb), ry}), (std::vector<double>{4, 0.5, 5, 1.5}));
    es7124(&face, &c, &z, &d, &x);
    es7114(&face, &ra, &rx, &rb, &ry);
    EXPECT_EQ(ra, 6);
    EXPECT_EQ(rb, 7);
    EXPECT_EQ(rx, 2.5);
    EXPECT_EQ(ry, 0.5);
}

TEST_F(EsFaceEdge, TheExtentIsReportedOnlyWhenItHoldsAValue) {
    const tag_t face = NewFace(NewBody());
    double out[12];
    std::fill(out, out + 12, -7.0);
    int flag = -1;
    es7117(&face, out, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(out[0], -7.0);
    EXPECT_EQ(out[11], -7.0);

    double extent[12] = {};
    extent[4] = 2.0;
    es7127(&face, extent);
    es7117(&face, out, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(std::vector<double>(out, out + 12), std::vector<double>(extent, extent + 12));

    // Through an occurrence moved by (10, 0, 0): the point moves, the three vectors
    // are directions and only turn (here not at all).
    const double held[12] = {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    es7127(&face, held);
    const tag_t assembly = testsupport::NewPart("es_face_extent_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, face, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    es7117(&occurrence, out, &flag);
    EXPECT_EQ(flag, 1);
    const double moved[12] = {11, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(out[i], moved[i], 1e-12) << i;
    PART_close(assembly);

    // In an assembly of inches the point is a length in its units; the vectors stay
    // unit directions.
    const tag_t inches = testsupport::NewPart("es_face_extent_inches", PART_UNITS_INCHES);
    const tag_t seen = testsupport::OccurrenceIn(inches, part, face, 10.0);
    ASSERT_NE(seen, NULL_TAG);
    es7117(&seen, out, &flag);
    const double inch = 1.0 / 25.4;
    const double scaled[12] = {10 + inch, 2 * inch, 3 * inch, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(out[i], scaled[i], 1e-12) << i;
    PART_close(inches);
}

// Each listed surface type makes a face of its own wrapper class.
TEST_F(EsFaceEdge, EachSurfaceTypeMakesItsFaceClass) {
    const tag_t body = NewBody();
    const struct {
        int type;
        const int* classId;
    } rows[] = {
        {16, &Orvo::ES_geom_cylinderClassId},      {17, &Orvo::ES_geom_coneClassId},
        {18, &Orvo::ES_geom_sphereClassId},        {19, &Orvo::ES_geom_surf_of_revClassId},
        {20, &Orvo::ES_geom_tabcylClassId},        {21, &Orvo::ES_geom_ruled_surfClassId},
        {22, &Orvo::ES_geom_bounded_planeClassId}, {23, &Orvo::ES_geom_fillet_surfClassId},
        {24, &Orvo::ES_geom_sculpt_surfClassId},   {43, &Orvo::ES_geom_b_surfClassId},
        {65, &Orvo::ES_geom_offset_surfClassId},   {66, &Orvo::ES_geom_foreign_surfClassId},
    };
    for (const auto& r : rows) {
        tag_t face = NULL_TAG;
        es__create_face(&body, &r.type, &face);
        ASSERT_NE(face, NULL_TAG) << r.type;
        EXPECT_EQ(TAG_ask_pointer_of_tag(face)->GetClassId(), *r.classId) << r.type;
    }
}

TEST_F(EsFaceEdge, LoopsAreCountedAndFoundPeripheralFirst) {
    const tag_t face = NewFace(NewBody());
    EXPECT_EQ(es7115(&face), 5);
    std::vector<tag_t> firsts;
    for (int i = 0; i < 5; ++i) firsts.push_back(NewEdge());
    for (int i = 0; i < 3; ++i) AddLoop(face, ES_LOOP_PERIPHERAL, firsts[i]);
    for (int i = 3; i < 5; ++i) AddLoop(face, 7, firsts[i]);  // any kind but 1 is a hole

    const struct { int kind, count; } counts[] = {{ES_LOOP_PERIPHERAL, 3}, {ES_LOOP_HOLE, 2}, {ES_LOOP_ANY, 5}, {7, 3}};
    for (const auto& c : counts) EXPECT_EQ(es7130(&face, &c.kind), c.count) << c.kind;

    const int p = 3;
    for (int k = 1; k <= 5; ++k) {
        tag_t first = NULL_TAG;
        es7138(&face, &p, &k, &first);
        EXPECT_EQ(first, firsts[k - 1]) << k;
    }
    tag_t untouched = 99;
    const int other = 4, one = 1;
    es7112(&face, &other, &one, &untouched);
    EXPECT_EQ(untouched, 99u);
    EXPECT_EQ(es7230(&firsts[0]), 1);
    EXPECT_EQ(es7230(&firsts[4]), 2);
    const tag_t loose = NewEdge();
    EXPECT_EQ(es7230(&loose), 0);

    // Two or more peripheral loops: 4 less the first-curve links of the first two.
    const double range[2] = {0, 1};
    const tag_t arc = ArcOfRangeTwo();
    es7204(&firsts[0], &arc, range);
    es7204(&firsts[1], &arc, range);
    EXPECT_EQ(es7115(&face), 2);
    // An occurrence of the face is refused and its prototype's loops stay.
    const tag_t assembly = testsupport::NewPart("es_face_loops_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, face, 0.0);
    EXPECT_NE(CodeOf([&] { es7252(&occurrence, &one); }), 0);
    EXPECT_EQ(es7115(&face), 2);
    PART_close(assembly);
    es7252(&face, &one);
    es7252(&face, &one);
    EXPECT_EQ(es7115(&face), 1);
}

TEST_F(EsFaceEdge, RingsAreWalkedAndBrokenRingsRefused) {
    const tag_t face = NewFace(NewBody());
    std::vector<tag_t> ring = Ring(4);
    AddLoop(face, ES_LOOP_PERIPHERAL, ring[0]);
    EXPECT_EQ(es7233(&ring[0]), 4);
    EXPECT_EQ(es7233(&ring[2]), 0);
    tag_t found = NULL_TAG;
    es7211(&ring[2], &found);
    EXPECT_EQ(found, face);
    es7216(&ring[3], &found);
    EXPECT_EQ(found, ring[0]);
    es7217(&ring[0], &found);
    EXPECT_EQ(found, ring[3]);

    // A hole loop's ring is walked the same way.
    std::vector<tag_t> inner = Ring(3);
    AddLoop(face, ES_LOOP_HOLE, inner[0]);
    EXPECT_EQ(es7233(&inner[0]), 3);
    es7211(&inner[1], &found);
    EXPECT_EQ(found, face);

    // Replacing and removing the next edge.
    const tag_t spare = NewEdge();
    es7226(&ring[1], &spare);
    es7216(&ring[1], &found);
    EXPECT_EQ(found, spare);
    es7217(&ring[2], &found);
    EXPECT_EQ(found, ring[2]);  // no previous edge any more
    es7226(&ring[1], &ring[1]);
    es7216(&ring[1], &found);
    EXPECT_EQ(found, ring[1]);  // no next edge: itself
    constexpr int kNextEdgeField = 0x100117c1;
    EXPECT_EQ(RM_ask_link(ring[1], kNextEdgeField, 1), NULL_TAG);
    es7226(&ring[1], &ring[1]);  // nothing left to remove
    EXPECT_EQ(RM_ask_link(ring[1], kNextEdgeField, 1), NULL_TAG);
    // An edge without a next edge is given one; an edge is never its own next.
    const tag_t loose = NewEdge(), after = NewEdge();
    es7226(&loose, &after);
    es7217(&after, &found);
    EXPECT_EQ(found, loose);
    es7206(&after, &after);
    EXPECT_EQ(RM_ask_link(after, kNextEdgeField, 1), NULL_TAG);

    // The ring is now broken after ring[1]: both walks stop with an error that
    // names the edge instead of running for ever.
    std::string text = testsupport::RaisedText(kInternal, [&] { es7233(&ring[0]); });
    EXPECT_NE(text.find(std::to_string(ring[0])), std::string::npos) << text;
    testsupport::RaisedText(kInternal, [&] { es7211(&ring[1], &found); });
    // A walk caught in a ring that never comes back to its start.
    const std::vector<tag_t> lasso = Ring(2);
    const tag_t handle = NewEdge();
    es7206(&handle, &lasso[0]);
    AddLoop(face, ES_LOOP_HOLE, handle);
    testsupport::RaisedText(kInternal, [&] { es7233(&handle); });
    // A ring in which no edge starts a loop.
    std::vector<tag_t> orphan = Ring(3);
    testsupport::RaisedText(kInternal, [&] { es7211(&orphan[1], &found); });
}

TEST_F(EsFaceEdge, EdgesKeepCurveLinksWithNormalisedRanges) {
    const tag_t arc = ArcOfRangeTwo(), other = ArcOfRangeTwo();
    const double range1[2] = {0.5, 1.5}, range2[2] = {0.1, 0.2};
    const int sense = -1;
    tag_t edge = NULL_TAG;
    es7201(&arc, range1, &other, range2, &sense, &edge);
    EXPECT_TRUE(RM_ask_condemned_state(edge));
    EXPECT_EQ(RM_ask_entity_type(edge), ES_LEGACY_EDGE_TYPE);
    tag_t curve = NULL_TAG;
    double stored[2], params[2];
    es7214(&edge, &curve, stored);
    EXPECT_EQ(curve, arc);
    EXPECT_DOUBLE_EQ(stored[0], 0.25);
    EXPECT_DOUBLE_EQ(stored[1], 0.75);
    es7215(&edge, &curve, params);
    EXPECT_DOUBLE_EQ(params[0], 0.5);
    EXPECT_DOUBLE_EQ(params[1], 1.5);
    es7212(&edge, &curve, stored);
    EXPECT_EQ(curve, other);
    EXPECT_EQ(stored[1], 0.2);
    int value = 0;
    es7213(&edge, &value);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(es7231(&edge), 1);
    // The curves are linked in the edge's first- and second-curve fields.
    EXPECT_EQ(RM_ask_link(edge, 0x50091fe3, 1), arc);
    EXPECT_EQ(RM_ask_link(edge, 0x50092003, 1), other);

    // es7200 stores the first range as given, and without a first curve links
    // only the second.
    tag_t raw = NULL_TAG, secondOnly = NULL_TAG;
    const tag_t none = NULL_TAG;
    es7200(&arc, range1, &other, range2, &sense, &raw);
    es7214(&raw, &curve, stored);
    EXPECT_EQ(stored[0], 0.5);
    EXPECT_EQ(stored[1], 1.5);
    es7200(&none, range1, &other, range2, &sense, &secondOnly);
    EXPECT_EQ(es7231(&secondOnly), 0);
    es7212(&secondOnly, &curve, stored);
    EXPECT_EQ(curve, other);
    // A curve not given makes no link, and its range is neither read nor refused.
    const double unread[2] = {testsupport::kNaN, testsupport::kNaN};
    tag_t firstOnly = NULL_TAG, plainSecond = NULL_TAG;
    es7200(&arc, range1, &none, unread, &sense, &firstOnly);
    curve = 99;
    es7212(&firstOnly, &curve, stored);
    EXPECT_EQ(curve, NULL_TAG);
    es7201(&none, unread, &other, range2, &sense, &plainSecond);
    EXPECT_EQ(es7231(&plainSecond), 0);
    tag_t unlinked = NULL_TAG;
    es7200(&none, unread, &other, range2, &sense, &unlinked);
    EXPECT_EQ(es7231(&unlinked), 0);
    // No first curve: es7215 answers curve 0 and leaves the parameters.
    double kept[2] = {-3, -4};
    curve = 99;
    es7215(&plainSecond, &curve, kept);
    EXPECT_EQ(curve, NULL_TAG);
    EXPECT_EQ(kept[0], -3);

    // A second first-curve link: es7214 and es7215 answer no curve.
    es7205(&edge, &other, range1);
    EXPECT_EQ(es7231(&edge), 2);
    es7214(&edge, &curve, stored);
    EXPECT_EQ(curve, NULL_TAG);

    tag_t plain = NULL_TAG;
    es7270(&plain);
    EXPECT_TRUE(RM_ask_condemned_state(plain));
    const int turned = 1;
    es7223(&plain, &turned);
    es7213(&plain, &value);
    EXPECT_EQ(value, 1);
}

TEST_F(EsFaceEdge, DismantlingClearsEveryLoopOfTheFace) {
    const tag_t face = NewFace(NewBody());
    const double range[2] = {0, 1};
    const tag_t arc = ArcOfRangeTwo();
    std::vector<tag_t> outer = Ring(3), hole = Ring(2);
    for (const tag_t e : outer) es7204(&e, &arc, range);
    for (const tag_t e : hole) es7202(&e, &arc, range);
    AddLoop(face, ES_LOOP_PERIPHERAL, outer[0]);
    AddLoop(face, ES_LOOP_HOLE, hole[0]);
    es7190(&face);
    const int any = ES_LOOP_ANY;
    EXPECT_EQ(es7130(&face, &any), 0);
    // The walk goes backwards from the first edge's previous edge and stops at the
    // first edge, which keeps its own next link; every curve link goes.
    for (const std::vector<tag_t>* loop : {&outer, &hole})
        for (const tag_t e : *loop) {
            tag_t next = NULL_TAG, curve = 99;
            double r[2];
            es7216(&e, &next);
            EXPECT_EQ(next, e == loop->front() ? (*loop)[1] : e);
            EXPECT_EQ(es7231(&e), 0);
            es7212(&e, &curve, r);
            EXPECT_EQ(curve, NULL_TAG);
        }
    // A cleared link leaves no reals behind: a new link reads its own.
    const double fresh[2] = {0.1, 0.2};
    es7204(&outer[1], &arc, fresh);
    es7202(&hole[1], &arc, fresh);
    for (const tag_t e : {outer[1], hole[1]}) {
        tag_t curve = NULL_TAG;
        double r[2] = {};
        if (e == outer[1])
            es7214(&e, &curve, r);
        else
            es7212(&e, &curve, r);
        EXPECT_EQ(curve, arc);
        EXPECT_EQ(r[0], 0.1);
        EXPECT_EQ(r[1], 0.2);
    }
}

// Tags read through an occurrence's prototype come back as the occurrence's own
// (a null tag stays null); a copy of a face occurrence is made from its prototype.
TEST_F(EsFaceEdge, OccurrencesAnswerWithTheirOwnTags) {
    const tag_t body = NewBody();
    const tag_t face = NewFace(body);
    RM_set_layer(face, 7);
    std::vector<tag_t> ring = Ring(2);
    AddLoop(face, ES_LOOP_PERIPHERAL, ring[0]);
    const tag_t arc = ArcOfRangeTwo();
    const double stored[2] = {0.25, 0.75};
    es7204(&ring[0], &arc, stored);

    const tag_t assembly = testsupport::NewPart("es_face_occurrence_tags");
    const tag_t seen = testsupport::OccurrenceIn(assembly, part, face, 5.0);
    ASSERT_NE(seen, NULL_TAG);
    const tag_t partOcc = OCC_ask_part_occurrence(seen);
    const tag_t firstSeen = OCC_establish_occurrence(partOcc, ring[0]);
    const auto occurrenceOf = [&](tag_t object) { return OCC_establish_occurrence(partOcc, object); };

    tag_t found = NULL_TAG;
    es7111(&seen, &found);
    EXPECT_EQ(found, occurrenceOf(body));
    const tag_t bodySeen = occurrenceOf(body);
    EXPECT_EQ(es7116(&bodySeen), 1);
    es7121(&bodySeen, &found);
    EXPECT_EQ(found, face);
    const int peripheral = ES_LOOP_PERIPHERAL, one = 1, two = 2;
    es7112(&seen, &peripheral, &one, &found);
    EXPECT_EQ(found, firstSeen);
    EXPECT_EQ(es7130(&seen, &peripheral), 1);
    EXPECT_EQ(es7115(&seen), 1);
    int ints[2] = {}, normal = 0;
    es7141(&seen, ints);
    EXPECT_EQ(ints[1], 12);
    double reals[4] = {};
    es7153(&seen, reals);
    EXPECT_EQ(reals[3], 4);
    es7113(&seen, &normal);
    EXPECT_EQ(normal, -1);
    // An edge occurrence is read through its prototype.
    int sense = 0;
    es7213(&firstSeen, &sense);
    EXPECT_EQ(sense, 0);
    EXPECT_EQ(es7231(&firstSeen), 1);
    EXPECT_EQ(es7230(&firstSeen), 1);
    EXPECT_EQ(es7233(&firstSeen), 2);
    es7211(&firstSeen, &found);
    EXPECT_EQ(found, face);
    es7217(&firstSeen, &found);
    EXPECT_EQ(found, ring[1]);
    double range[2] = {};
    es7214(&firstSeen, &found, range);
    EXPECT_EQ(found, arc);
    EXPECT_EQ(range[1], 0.75);
    found = 99;
    es7212(&firstSeen, &found, range);
    EXPECT_EQ(found, NULL_TAG);
    found = 99;
    es7112(&seen, &peripheral, &two, &found);  // no second loop
    EXPECT_EQ(found, NULL_TAG);
    es7216(&firstSeen, &found);
    EXPECT_EQ(found, occurrenceOf(ring[1]));
    double params[2] = {};
    es7215(&firstSeen, &found, params);
    EXPECT_EQ(found, occurrenceOf(arc));
    EXPECT_DOUBLE_EQ(params[0], 0.5);
    EXPECT_DOUBLE_EQ(params[1], 1.5);

    tag_t copy = NULL_TAG;
    const tag_t edge = NewEdge();
    es7160(&seen, &edge, &copy);
    EXPECT_FALSE(OCC_is_entity_occurrence(copy));
    EXPECT_EQ(RM_ask_layer(copy), 7);
    es7111(&copy, &found);
    EXPECT_EQ(found, body);
    double offset = -1;
    int hasOffset = -1;
    es6511(&copy, &offset, &hasOffset);
    EXPECT_EQ(hasOffset, 0);  // only an offset face's copy carries an offset

    const int a = 3, b = 4;
    const double x = 0.5, y = 1.5;
    es7104(&face, &a, &x, &b, &y);
    int ra = 0, rb = 0;
    double rx = 0, ry = 0;
    es7114(&seen, &ra, &rx, &rb, &ry);
    EXPECT_EQ(std::vector<double>({double(ra), rx, double(rb), ry}), (std::vector<double>{3, 0.5, 4, 1.5}));
    PART_close(assembly);
}

TEST_F(EsFaceEdge, CopiesTakeTheIntsNormalAndOffsetButNotTheReals) {
    const tag_t body = NewBody(), target = NewBody();
    PX_set_copy_body_of_body(body, target);
    const tag_t source = NewFace(body, kOffset, 0x8);
    RM_set_layer(source, 12);
    const double offset = 2.5;
    es6501(&source, &offset);
    const tag_t first = NewEdge();
    tag_t copy = NULL_TAG;
    es7160(&source, &first, &copy);
    EXPECT_EQ(RM_ask_entity_subtype(copy), kOffset);
    EXPECT_EQ(RM_ask_layer(copy), 12);
    tag_t found = NULL_TAG;
    es7111(&copy, &found);
    EXPECT_EQ(found, target);
    int ints[2], normal = 0, flag = 0;
    es7141(&copy, ints);
    EXPECT_EQ(ints[1], 12);
    EXPECT_EQ(es7149(&copy), 1);
    es7113(&copy, &normal);
    EXPECT_EQ(normal, -1);
    double reals[4], copied = 0;
    es7153(&copy, reals);
    EXPECT_EQ(std::vector<double>(reals, reals + 4), std::vector<double>(4, 0.0));  // reals stay behind
    es6511(&copy, &copied, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(copied, 2.5);
    const int p = 1, k = 1;
    es7138(&copy, &p, &k, &found);
    EXPECT_EQ(found, first);

    // The untested variant says so once and keeps the source's own body.
    ZW_MISC_clear_untested_notices();
    const tag_t second = NewEdge();
    es7164(&source, &second, &copy);
    ASSERT_EQ(ZW_MISC_ask_untested_notices().size(), 1u);
    EXPECT_EQ(ZW_MISC_ask_untested_notices()[0].size(), 30u);
    es7111(&copy, &found);
    EXPECT_EQ(found, body);

    // es7162 copies everything, the reals too; es7161 with p = q moves p.
    const tag_t q = NewFace(body);
    es7162(&source, &q);
    es7153(&q, reals);  // element 1 of q is its own; the copy is element 2
    EXPECT_EQ(reals[0], 1.0);
    es6511(&q, &copied, &flag);
    EXPECT_EQ(copied, 2.5);
    es7161(&q, &q, &target);
    es7111(&q, &found);
    EXPECT_EQ(found, target);
    // es7161 with two faces links the second to the body and copies the first's
    // data into it; a face without a body is given one.
    tag_t bare = NULL_TAG, other = NULL_TAG;
    const int cone = 17;
    es__create_face(&body, &cone, &bare);
    es__create_face(&body, &cone, &other);
    es7161(&source, &bare, &target);
    es7111(&bare, &found);
    EXPECT_EQ(found, target);
    es7141(&bare, ints);
    EXPECT_EQ(ints[1], 12);
    es7113(&bare, &normal);
    EXPECT_EQ(normal, -1);
    es7161(&other, &other, &body);
    es7111(&other, &found);
    EXPECT_EQ(found, body);
}

TEST_F(EsFaceEdge, KeyedValuesReplaceByKey) {
    const tag_t entity = NewEdge();
    const int values[6] = {1, 2, 3, 4, 5, 6}, other[2] = {9, 8};
    const int six = 6, two = 2, keyA = 100, keyB = 200;
    es7180(&entity, &six, values, &keyA);
    es7180(&entity, &two, other, &keyB);
    es7180(&entity, &two, other, &keyA);
    int count = -1, read[6] = {};
    es7181(&entity, &keyA, &count, read);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(read[0], 9);
    es7181(&entity, &keyB, &count, read);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::vector<int>(read, read + 2), (std::vector<int>{9, 8}));
    // The second list is replaced in place; the first keeps its values.
    const int three = 3, later[3] = {5, 6, 7};
    es7180(&entity, &three, later, &keyB);
    es7181(&entity, &keyB, &count, read);
    EXPECT_EQ(std::vector<int>(read, read + count), (std::vector<int>{5, 6, 7}));
    es7181(&entity, &keyA, &count, read);
    EXPECT_EQ(std::vector<int>(read, read + count), (std::vector<int>{9, 8}));
    const int none = 300;
    es7181(&entity, &none, &count, read);
    EXPECT_EQ(count, 0);

    const int pair1[2] = {10, 1}, pair2[2] = {20, 1};
    int first = 0, missing = -1;
    es7183(&entity, &pair1[1], &first, &missing);
    EXPECT_EQ(missing, 1);
    es7182(&entity, pair1);
    es7182(&entity, pair2);
    es7183(&entity, &pair1[1], &first, &missing);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(first, 20);
    const int pair3[2] = {30, 2};
    es7182(&entity, pair3);
    es7183(&entity, &pair3[1], &first, &missing);
    EXPECT_EQ(first, 30);
    es7183(&entity, &pair1[1], &first, &missing);
    EXPECT_EQ(first, 20);
    const int pair4[2] = {40, 2};
    es7182(&entity, pair4);
    es7183(&entity, &pair4[1], &first, &missing);
    EXPECT_EQ(first, 40);

    double real = 0;
    es7185(&entity, &real, &missing);
    EXPECT_EQ(missing, 1);
    const double r1 = 1.25, r2 = 2.5;
    es7184(&entity, &r1);
    es7184(&entity, &r2);
    es7185(&entity, &real, &missing);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(real, 2.5);
    // A value that is no number is refused and the stored one stays.
    const double bad = testsupport::kNaN;
    EXPECT_NE(CodeOf([&] { es7184(&entity, &bad); }), 0);
    es7185(&entity, &real, &missing);
    EXPECT_EQ(real, 2.5);

    int single = -1;
    es7260(&entity, &single);
    EXPECT_EQ(single, 0);
    const int seven = 7;
    es7261(&entity, &seven);
    es7260(&entity, &single);
    EXPECT_EQ(single, 7);
}

TEST_F(EsFaceEdge, AKernelFaceStandsForItsLegacyFace) {
    const int block = testsupport::SolidBlockMm(10);
    const tag_t kernelBody = PX_create_body_entities(part, block);
    const tag_t kernelFace = pxlook(testsupport::FacesOf(block).front());
    const tag_t body = NewBody();
    const tag_t legacy = NewFace(body, kCylinder, 0x8);
    PX_set_legacy_face_of_face(kernelFace, legacy);
    tag_t found = NULL_TAG;
    es7111(&kernelFace, &found);
    EXPECT_EQ(found, body);
    EXPECT_EQ(es7119(&kernelFace), 10);
    EXPECT_EQ(es7149(&kernelFace), 1);
    double reals[4] = {};
    es7153(&kernelFace, reals);
    EXPECT_EQ(std::vector<double>(reals, reals + 4), (std::vector<double>{1, 2, 3, 4}));
    const double written[4] = {5, 6, 7, 8};
    es7154(&kernelFace, written);
    es7153(&legacy, reals);
    EXPECT_EQ(reals[3], 8);
    const double extent[12] = {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    es7107(&legacy, extent);
    double out[12] = {};
    int flag = 0;
    es7117(&kernelFace, out, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(out[2], 3);
    int normal = 0;
    es7113(&kernelFace, &normal);
    EXPECT_EQ(normal, -1);
    const tag_t first = NewEdge();
    AddLoop(kernelFace, ES_LOOP_HOLE, first);
    const int holes = ES_LOOP_HOLE, one = 1;
    EXPECT_EQ(es7130(&legacy, &holes), 1);
    EXPECT_EQ(es7130(&kernelFace, &holes), 1);
    tag_t loop = NULL_TAG;
    es7112(&kernelFace, &holes, &one, &loop);
    EXPECT_EQ(loop, first);
    EXPECT_EQ(es7115(&kernelFace), 5);
    AddLoop(legacy, ES_LOOP_PERIPHERAL, NewEdge());
    EXPECT_EQ(es7115(&kernelFace), 1);

    // Only a kernel face stands for another: a kernel body, and a legacy entity of
    // the face subtype, are read as themselves (neither has loops).
    const tag_t subtypeTwo = RM_init_entity_with_subtype(OM_create_object(Orvo::ES_geom_edgeClassId), part, 2);
    const int any = ES_LOOP_ANY;
    for (const tag_t other : {kernelBody, subtypeTwo}) {
        int type = 0, subtype = 0;
        rm515(other, &type, &subtype);
        ASSERT_FALSE(type == PX_SOLID_TYPE && subtype == PX_SOLID_FACE) << other;
        EXPECT_EQ(es7130(&other, &any), 0) << other;
    }
    es7190(&kernelFace);
    EXPECT_EQ(es7130(&legacy, &any), 0);
}

// A block whose faces a surface feature made, recorded in a body reference: the
// feature of each face, its parameters' type code, and for codes 200 and 190
// the face of its first face reference and two expression values.
TEST_F(EsFaceEdge, TheSurfaceFeatureOfAFaceAndItsValues) {
    const int block = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part, block);
    const std::vector<int> kernelFaces = testsupport::FacesOf(block);
    const tag_t face = pxlook(kernelFaces[0]), named = pxlook(kernelFaces[1]);
    const tag_t record = FREC_create_typed(part, 1, FEATURE_TYPE_SURFACE);
    const tag_t body = BREF_create(part);
    BREF_add_frec(body, record);
    FREF_create(face, record);
    const tag_t reference = FREF_create(named, record);
    const tag_t e1 = EXP_create_exp_tag(part, "p1=1.5"), e2 = EXP_create_exp_tag(part, "p2=2.5"),
                e3 = EXP_create_exp_tag(part, "p3=3.5");

    const struct {
        int typeCode;
        bool withReference;
        tag_t found;
        double a, b;
    } cases[] = {
        {200, true, named, 3.5, 1.5},
        {190, true, named, 1.5, 2.5},
        {150, true, NULL_TAG, 0, 0},  // no face or values for other codes
    };
    for (const auto& c : cases) {
        FREC_set_parms(record, SURFACE_FEATURE_PARMS_create(part, c.typeCode, {reference}, e1, e2, e3));
        tag_t got = 99;
        es7171(&face, &got);
        EXPECT_EQ(got, record) << c.typeCode;
        int code = 0;
        es7172(&face, &code);
        EXPECT_EQ(code, c.typeCode);
        double a = -1, b = -1;
        es7179h(&face, &got, &a, &b);
        EXPECT_EQ(got, c.found) << c.typeCode;
        EXPECT_EQ(a, c.a) << c.typeCode;
        EXPECT_EQ(b, c.b) << c.typeCode;
    }
    // An empty face-reference list is the object manager's index error.
    FREC_set_parms(record, SURFACE_FEATURE_PARMS_create(part, 200, {}, e1, e2, e3));
    tag_t got = NULL_TAG;
    double a = 0, b = 0;
    EXPECT_NE(CodeOf([&] { es7179h(&face, &got, &a, &b); }), 0);

    // Nor while the part's timeline data are not loaded.
    PART_set_partially_loaded(part, true);
    got = 99;
    es7171(&face, &got);
    EXPECT_EQ(got, NULL_TAG);
    int unloadedCode = -1;
    es7172(&face, &unloadedCode);
    EXPECT_EQ(unloadedCode, 0);
    a = b = -1;
    es7179h(&face, &got, &a, &b);
    EXPECT_EQ(got, NULL_TAG);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.0);
    PART_set_partially_loaded(part, false);

    // A record of another type, a face that is no solid entity, and a tag that
    // names no entity any more have no feature.
    const tag_t other = pxlook(kernelFaces[2]);
    FREF_create(other, FREC_create_typed(part, 2, "XX"));
    const tag_t legacy = NewFace(NewBody());
    const tag_t gone = NewFace(NewBody());
    OM_delete_object_of_tag(gone);
    for (const tag_t asked : {other, legacy, gone}) {
        got = 99;
        es7171(&asked, &got);
        EXPECT_EQ(got, NULL_TAG);
        int code = -1;
        es7172(&asked, &code);
        EXPECT_EQ(code, 0);
    }
}

// es7173 reads the value carried by the entity kept for the first record of the
// body of the face's kernel face, whichever record made the face; 0 when any link
// of that chain is missing.
TEST_F(EsFaceEdge, TheValueOfTheFirstFeatureOfAFacesBody) {
    const int block = testsupport::SolidBlockMm(10);
    PX_create_body_entities(part, block);
    const std::vector<int> kernelFaces = testsupport::FacesOf(block);
    const tag_t face = pxlook(kernelFaces[0]);
    const tag_t first = FREC_create_typed(part, 1, "XX"), later = FREC_create_typed(part, 2, "XX");
    const tag_t body = BREF_create(part);
    BREF_add_frec(body, first);
    BREF_add_frec(body, later);
    FREF_create(face, later);
    const tag_t eid = FREC_create_eid(first, 42);
    FREC_create_eid(later, 7);
    int value = -1;
    es7173(&face, &value);
    EXPECT_EQ(value, 42);

    // A face without face reference; a body whose first record has no entity; an
    // entity whose value object is gone; an entity of another kind.
    const tag_t unreferenced = pxlook(kernelFaces[1]);
    const tag_t bare = FREC_create_typed(part, 3, "XX");
    const tag_t otherBody = BREF_create(part);
    BREF_add_frec(otherBody, bare);
    const tag_t ofBare = pxlook(kernelFaces[2]);
    FREF_create(ofBare, bare);
    for (const tag_t asked : {unreferenced, ofBare}) {
        value = -1;
        es7173(&asked, &value);
        EXPECT_EQ(value, 0);
    }
    OM_delete_object_of_tag(OM_ask_tag(TAG_ask_pointer_of_tag(eid), Orvo::FEATURE_ENTITY::dataAttId));
    value = -1;
    es7173(&face, &value);
    EXPECT_EQ(value, 0);
    OM_set_tag(TAG_ask_pointer_of_tag(first), Orvo::TYPED_FEATURE_RECORD::eidAttId, later);
    value = -1;
    es7173(&face, &value);
    EXPECT_EQ(value, 0);
}

TEST_F(EsFaceEdge, RefusalsChangeNothing) {
    const tag_t body = NewBody();
    const tag_t arc = ArcOfRangeTwo();
    const tag_t face = NewFace(body);
    const tag_t edge = NewEdge();
    const tag_t point = [&] {
        const double at[3] = {0, 0, 0};
        tag_t p = NULL_TAG;
        ES_create_point(at, &p);
        return p;
    }();
    const double nan4[4] = {1, testsupport::kNaN, 3, 4}, range[2] = {0, 1}, nan2[2] = {0, testsupport::kNaN};
    int normal = 0;
    auto faceState = [&] {
        double r[4];
        int n = 0;
        es7153(&face, r);
        es7113(&face, &n);
        return std::vector<double>{r[0],
                                   r[1],
                                   r[2],
                                   r[3],
                                   static_cast<double>(n),
                                   static_cast<double>(testsupport::CountOfType(part, ES_LEGACY_FACE_TYPE)),
                                   static_cast<double>(testsupport::CountOfType(part, ES_LEGACY_EDGE_TYPE))};
    };
    const int badType = 99, goodType = kCylinder, big = 70000, low = -70000, minusOne = -1, seven = 7, key = 1, zero = 0;
    const int values[7] = {1, 2, 3, 4, 5, 6, 7}, ints[2] = {0, 0};
    const testsupport::CodedRefusalCase cases[] = {
        {"face of a surface type without class", kInternal,
         [&] {
             tag_t f = NULL_TAG;
             es__create_face(&body, &badType, &f);
         },
         faceState},
        {"es7100 of a surface type without class", kInternal,
         [&] {
             tag_t f = NULL_TAG;
             es7100(&body, &badType, range, &zero, ints, &zero, &zero, &zero, &f);
         },
         faceState},
        {"es7100 with reals that are no numbers", kInternal,
         [&] {
             tag_t f = NULL_TAG;
             es7100(&body, &goodType, nan4, &zero, ints, &zero, &zero, &zero, &f);
         },
         faceState},
        {"surface reals that are no numbers", kInternal, [&] { es7154(&face, nan4); }, faceState},
        {"normal beyond 16 bits", kNotFaceOrEdge, [&] { es7103(&face, &big); }, faceState},
        {"normal below 16 bits", kNotFaceOrEdge, [&] { es7103(&face, &low); }, faceState},
        {"normal of an edge", kNotFaceOrEdge, [&] { es7103(&edge, &zero); }, faceState},
        {"extent of a point", kNotFaceOrEdge,
         [&] {
             const double extent[12] = {};
             es7107(&point, extent);
         },
         faceState},
        {"sense of a face", kNotFaceOrEdge, [&] { es7213(&face, &normal); }, faceState},
        {"sense beyond 16 bits", kNotFaceOrEdge, [&] { es7203(&edge, &big); }, faceState},
        {"pair element written before one exists", DOCU_ERR_RECORD_RANGE,
         [&] {
             const double x = 1;
             es7124(&face, &zero, &x, &zero, &x);
         },
         faceState},
        {"edge with a first range that is no number", kInternal,
         [&] {
             tag_t e = NULL_TAG;
             es7200(&arc, nan2, &arc, range, &zero, &e);
         },
         faceState},
        {"edge with a second range that is no number", kInternal,
         [&] {
             tag_t e = NULL_TAG;
             es7200(&arc, range, &arc, nan2, &zero, &e);
         },
         faceState},
        {"seven keyed values", kInternal, [&] { es7180(&edge, &seven, values, &key); }, faceState},
        {"a negative count of keyed values", kInternal, [&] { es7180(&edge, &minusOne, values, &key); }, faceState},
        {"edge over a curve without range", kInternal,
         [&] {
             tag_t e = NULL_TAG;
             es7201(&point, range, &point, range, &zero, &e);
         },
         faceState},
        {"first-curve link over a curve without range", kInternal, [&] { es7205(&edge, &point, range); }, faceState},
    };
    testsupport::ExpectRefusedChangingNothing(cases);
}

}  // namespace
