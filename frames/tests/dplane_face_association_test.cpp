// The face a datum plane's feature was built on: two solid edges give the face
// bounding both, a face reference on a solid its face, a face reference to
// another datum plane that plane's face; the feature's version and method can
// rule it out before its parents are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bedrock/om.h"
#include "core/matrix.h"
#include "docu/so.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "solidshape/datum_constr.h"
#include "testsupport/block_entities.h"
#include "testsupport/errors.h"
#include "testsupport/kernel.h"
#include "testsupport/part.h"
#include "timeline/edge_refs.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

namespace {

using Orvo::FEATURE_RECORD;

// Takes and returns kernel ids, not entity tags; SetUp turns them into tags with pxlook before a
// test sees them.
std::vector<int> KernelFacesOfEdge(int edge) {
    int n = 0;
    TK_ENTITY_t* faces = nullptr;
    EXPECT_EQ(TK_EDGE_ask_faces(edge, &n, &faces), TK_ERROR_no_errors);
    return testsupport::TakeKernelArray(faces, n);
}

// The version and method the staged plane's feature reports in its constraint
// record.
struct Staging {
    tag_t plane = NULL_TAG;
    int version = 0;
    int method = 0;
};

// Puts its own constraint record reader in front of the installed one for the length of each test,
// and picks from a 10 mm block the edges whose shared faces the tests know beforehand.
class DplaneFaceAssociation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SO_init_modules();
        MATRIX_init_module();
        DPLANE_init_module();
    }
    void SetUp() override {
        // The installed services must be read before they are replaced: Staged calls s_reader, so
        // asking afterwards would hand it back itself and it would recurse without end. The writer
        // is passed on unchanged.
        DATUM_CONSTR_ask_record_services(&s_reader, &s_writer);
        DATUM_CONSTR_set_record_services(&Staged, s_writer);
        block = testsupport::BlockEntitiesMm(part, 10.0);
        // Three edges of the block: the first, one sharing exactly one face with
        // it, and one sharing none.
        const std::vector<int> edges = testsupport::EdgesOf(block.body);
        const std::vector<int> firstFaces = KernelFacesOfEdge(edges[0]);
        for (int e : edges) {
            if (e == edges[0]) continue;
            std::vector<int> shared;
            for (int f : KernelFacesOfEdge(e))
                if (std::find(firstFaces.begin(), firstFaces.end(), f) != firstFaces.end()) shared.push_back(f);
            // A block edge bounds two faces, so another edge shares one or none with it. The
            // NULL_TAG test keeps the first match, so neighbour and sharedFace come from the same
            // edge.
            if (shared.size() == 1 && neighbour == NULL_TAG) neighbour = pxlook(e), sharedFace = pxlook(shared[0]);
            if (shared.empty() && opposite == NULL_TAG) opposite = pxlook(e);
        }
        edge = pxlook(edges[0]);
        // A missing tag has to stop the test here: a NULL_TAG sharedFace would turn the expected
        // answers into "not associated".
        ASSERT_NE(neighbour, NULL_TAG);
        ASSERT_NE(opposite, NULL_TAG);
        ASSERT_NE(sharedFace, NULL_TAG);
    }
    // The statics outlive the fixture, so the reader is put back and the staging cleared;
    // otherwise a later plane with the same tag would pick up an old version and method.
    void TearDown() override {
        DATUM_CONSTR_set_record_services(s_reader, s_writer);
        s_staged = {};
    }

    static inline Staging s_staged;
    static inline DATUM_CONSTR_record_reader_fn_t s_reader = nullptr;
    static inline DATUM_CONSTR_record_writer_fn_t s_writer = nullptr;
    // The real reader fills the record first and the staged values then overwrite two fields; the
    // other way round the reader could undo them. Other planes keep what was read, and the
    // reader's error is passed on in both cases.
    static int Staged(tag_t dplane, CONSTR_MNGMT_data_t* record) {
        const int error = s_reader(dplane, record);
        if (dplane == s_staged.plane) record->version = s_staged.version, record->method_type = s_staged.method;
        return error;
    }

    // All planes made here coincide at the origin with identity axes, so the cases differ by
    // parents or staged record, not by placement.
    tag_t Plane() const {
        MTX3_s identity;
        MTX3_identity(&identity);
        return DPLANE_create_doubles(part, SO_update_within_modeling, {0, 0, 0}, identity);
    }

    // A datum-plane feature that made the plane, built on the parents in order.
    tag_t Feature(tag_t plane, std::vector<tag_t> parents) const {
        const tag_t feature = FREC_create(part, 1);
        Orvo::OM::Object* object = TAG_ask_pointer_of_tag(feature);
        // The outputs array needs its one slot before the plane can be written to index 0.
        OM_set_array_length(object, FEATURE_RECORD::outputsAttId, 1);
        OM_set_tags(object, FEATURE_RECORD::outputsAttId, 0, 1, &plane);
        FREC_set_parms(feature, DATUM_PLANE_PARMS_create(part, plane));
        for (tag_t p : parents) FREC_add_parent(feature, p);
        return feature;
    }
    // The entity is not checked to be an edge, which lets a case pass a datum plane to get an edge
    // reference that lies on no solid.
    tag_t Eref(tag_t edgeEntity) const { return EREF_create(edgeEntity, NULL_TAG, NULL_TAG); }
    tag_t Fref(tag_t entity) const { return FREF_create(entity, NULL_TAG); }

    // Must stay above part, which is initialised from it in declaration order.
    testsupport::ScratchPart scratch{"dplane_face.prt"};
    const tag_t part = scratch.Tag();
    testsupport::BlockEntities block;
    tag_t edge = NULL_TAG, neighbour = NULL_TAG, opposite = NULL_TAG, sharedFace = NULL_TAG;
};

TEST_F(DplaneFaceAssociation, FaceFromTheFeaturesParents) {
    struct Case {
        const char* what;
        std::vector<tag_t> parents;
        tag_t face;  // NULL_TAG: not associated
    };
    // Parent order matters. A face reference settles the answer when reached: after two solid
    // edges their common face is expected, otherwise the referenced face. A third edge leaves no
    // face, even though the first two share one.
    const Case cases[] = {
        {"two solid edges bounding one face", {Eref(edge), Eref(neighbour)}, sharedFace},
        {"two solid edges, then a face reference", {Eref(edge), Eref(neighbour), Fref(block.x0)}, sharedFace},
        {"two solid edges bounding no common face", {Eref(edge), Eref(opposite)}, NULL_TAG},
        {"a face reference on a solid", {Fref(block.y0)}, block.y0},
        {"one edge, then a face reference", {Eref(edge), Fref(block.xSize)}, block.xSize},
        {"a face reference ends the walk", {Fref(block.x0), Eref(edge), Eref(neighbour)}, block.x0},
        {"one edge", {Eref(edge)}, NULL_TAG},
        {"three edges", {Eref(edge), Eref(neighbour), Eref(opposite)}, NULL_TAG},
        {"two solid edges about another parent", {Eref(edge), Plane(), Eref(neighbour)}, sharedFace},
        {"two edges, the first on no solid, then a face reference", {Eref(Plane()), Eref(edge), Fref(block.y0)},
         block.y0},
        {"two edges, the second on no solid, then a face reference", {Eref(edge), Eref(Plane()), Fref(block.y0)},
         block.y0},
        {"no parents", {}, NULL_TAG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new plane for each case, so that it has just the one feature.
        const tag_t plane = Plane();
        Feature(plane, c.parents);
        // 99 is neither expected answer's NULL_TAG nor left by chance: it shows that the call
        // writes the output even when it returns false.
        tag_t face = 99;
        EXPECT_EQ(DPLANE_isAssociatedWithFace(plane, &face), c.face != NULL_TAG);
        EXPECT_EQ(face, c.face);
    }

    // Without a feature there is nothing to ask.
    tag_t face = 99;
    EXPECT_FALSE(DPLANE_isAssociatedWithFace(Plane(), &face));
    EXPECT_EQ(face, NULL_TAG);
    // A solid's face is not a datum plane, so this raises an error instead of returning false.
    EXPECT_EQ(testsupport::CodeOf([&] { DPLANE_isAssociatedWithFace(block.x0, &face); }), DPLANE_ERR_NOT_A_DPLANE);
}

// The answer is passed down a chain of references: onTop to onBase to base, whose feature refers
// to the solid face y0.
TEST_F(DplaneFaceAssociation, APlaneOnAnotherPlaneTakesItsFace) {
    const tag_t base = Plane();
    Feature(base, {Fref(block.y0)});
    const tag_t onBase = Plane();
    Feature(onBase, {Fref(base)});
    const tag_t onTop = Plane();
    Feature(onTop, {Fref(onBase)});
    tag_t face = NULL_TAG;
    EXPECT_TRUE(DPLANE_isAssociatedWithFace(onTop, &face));
    EXPECT_EQ(face, block.y0);

    // A plane whose referred plane has no feature, and two planes referring to
    // each other, have none (and the second ends).
    const tag_t loose = Plane();
    const tag_t onLoose = Plane();
    Feature(onLoose, {Fref(loose)});
    EXPECT_FALSE(DPLANE_isAssociatedWithFace(onLoose, &face));
    EXPECT_EQ(face, NULL_TAG);
    // Both planes must exist before either feature, since each feature refers to the other plane.
    const tag_t a = Plane(), b = Plane();
    Feature(a, {Fref(b)});
    Feature(b, {Fref(a)});
    EXPECT_FALSE(DPLANE_isAssociatedWithFace(a, &face));
    EXPECT_EQ(face, NULL_TAG);
}

TEST_F(DplaneFaceAssociation, VersionAndMethodRuleOutTheParents) {
    struct Case {
        int version, method;
        bool associated;
    };
    // Both conditions are needed: method 21 is ruled out at 0x2000 and at 0x3005 but not at
    // 0x1FFF, and method 20 is not ruled out at 0x2000.
    for (const Case c : {Case{0x2000, 21, false}, Case{0x3005, 21, false}, Case{0x1FFF, 21, true},
                         Case{0x2000, 20, true}}) {
        // The trace prints the version in decimal, so 0x2000 shows as 8192.
        SCOPED_TRACE(testing::Message() << c.version << " " << c.method);
        const tag_t plane = Plane();
        // The same parent in each case would give y0, so a false answer can come only from the
        // staged version and method.
        Feature(plane, {Fref(block.y0)});
        s_staged = {plane, c.version, c.method};
        tag_t face = 99;
        EXPECT_EQ(DPLANE_isAssociatedWithFace(plane, &face), c.associated);
        EXPECT_EQ(face, c.associated ? block.y0 : NULL_TAG);
    }
}

}  // namespace
