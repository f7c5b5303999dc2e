// The topology factory: its handler tables filled by registration (three per
// kind, the fourth reported and dropped, the first of two equal pairs found),
// the tags that count as topology, the arguments handed to the handlers, and
// the shared ownership of what they make. The tables live for the whole
// process and cannot be emptied: the tests of empty and full tables run in a
// process of their own, and the handlers the others read are registered once
// in the process, by whichever test needs them first.
#include <gtest/gtest.h>

#include <string>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "core/es_line.h"
#include "core/geometry_factory.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/face_axes.h"
#include "testsupport/fresh_process.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"

using namespace Orvo::Geometry;
using Orvo::Memory::SharedPtr;

namespace {

// Entity types of this program's entities: each test takes its own.
constexpr int kUnregisteredType = 240;
constexpr int kEdgeType = 241;
constexpr int kFaceType = 244;
constexpr int kBodyAndFaceType = 245;
constexpr int kNullBodyType = 246;

// What the handlers were last handed, and how many objects of each kind died.
struct Calls {
    tag_t tag = NULL_TAG;
    MTX4_s* transform = nullptr;
    Factory::QueryMode mode = Factory::kDefaultQueryMode;
    int handler = 0;
    int facesDeleted = 0;
    int edgesDeleted = 0;
    int bodiesDeleted = 0;
};
Calls g_calls;

void Record(int handler, tag_t tag, MTX4_s* const transform, Factory::QueryMode mode) {
    g_calls.handler = handler;
    g_calls.tag = tag;
    g_calls.transform = transform;
    g_calls.mode = mode;
}

// Minimal topology objects: they answer their tag and nothing of substance.
class FakeEdge : public IEdge {
public:
    FakeEdge(tag_t tag, int madeBy) : m_tag(tag), m_madeBy(madeBy) {}
    ~FakeEdge() override { ++g_calls.edgesDeleted; }
    int MadeBy() const { return m_madeBy; }
    tag_t GetTag() const override { return m_tag; }
    bool GetBox(double[6]) const override { return false; }
    ICurve* GetCurve() const override { return nullptr; }
    ICurve::CurveType GetCurveType() const override { return ICurve::kLine; }
    bool GetVertices(Point3&, Point3&) const override { return false; }
    double GetLength() const override { return 0; }
    bool IsClosed() const override { return false; }
    bool IsLinear() const override { return true; }
    void AskParameterRange(double*, double*) const override {}
    bool Evaluate(double, Point3&) const override { return false; }
    int GetClosestPoint(const Point3&, Point3*, double*) const override { return -1; }
    void GetFaces(std::vector<tag_t>&) const override {}
    tag_t GetBody() const override { return NULL_TAG; }
    bool IsDegenerate() const override { return false; }

private:
    tag_t m_tag;
    int m_madeBy;
};

class FakeFace : public testsupport::AxisOnlyFace {
public:
    explicit FakeFace(tag_t tag) : AxisOnlyFace(tag, std::nullopt) {}
    ~FakeFace() override { ++g_calls.facesDeleted; }
};

class FakeBody : public IBody {
public:
    explicit FakeBody(tag_t tag) : m_tag(tag) {}
    ~FakeBody() override { ++g_calls.bodiesDeleted; }
    tag_t GetTag() const override { return m_tag; }
    bool GetBox(double[6]) const override { return false; }
    bool IsSolidBody() const override { return true; }
    bool IsSheetBody() const override { return false; }
    int GetFaceCount() const override { return 0; }
    int GetEdgeCount() const override { return 0; }
    void GetFaces(std::vector<tag_t>&) const override {}
    void GetEdges(std::vector<tag_t>&) const override {}
    double GetVolume() const override { return 0; }

private:
    tag_t m_tag;
};

IEdge* EdgeA(tag_t tag, MTX4_s* const transform, Factory::QueryMode mode) {
    Record(1, tag, transform, mode);
    return new FakeEdge(tag, 1);
}
IEdge* EdgeB(tag_t tag, MTX4_s* const transform, Factory::QueryMode mode) {
    Record(2, tag, transform, mode);
    return new FakeEdge(tag, 2);
}
IFace* MakeFace(tag_t tag, MTX4_s* const transform, Factory::QueryMode mode) {
    Record(3, tag, transform, mode);
    return new FakeFace(tag);
}
IBody* MakeBody(tag_t tag, MTX4_s* const transform, Factory::QueryMode mode) {
    Record(4, tag, transform, mode);
    return new FakeBody(tag);
}
IBody* NoBody(tag_t tag, MTX4_s* const transform, Factory::QueryMode mode) {
    Record(5, tag, transform, mode);
    return nullptr;
}

template <int Type>
tag_t Entity(tag_t part, int subtype = 0) {
    return testsupport::TypedEntity<Type>::Create(part, subtype);
}

// The face handler of kFaceType and the edge handler of kEdgeType subtype 1,
// each registered once in the process.
void RegisterFaceHandlerOnce() {
    static const bool registered = [] {
        Factory::RegisterFaceFactoryHandler(kFaceType, 0, MakeFace);
        return true;
    }();
    (void)registered;
}
void RegisterEdgeHandlerOnce() {
    static const bool registered = [] {
        Factory::RegisterEdgeFactoryHandler(kEdgeType, 1, EdgeA);
        return true;
    }();
    (void)registered;
}

TEST(GeometryFactory, BeforeAnyRegistrationNothingIsTopology) {
    testsupport::ExpectInFreshProcess([] {
        testsupport::ScratchPart part("factory_empty.prt");
        const tag_t tag = Entity<kEdgeType>(part.Tag());
        EXPECT_FALSE(Factory::IsTopology(tag));
        EXPECT_FALSE(Factory::IsTopology(kEdgeType, 0));
        EXPECT_FALSE(Factory::IsEdgeOrFace(-1, -1));  // the values of an entry never filled
        const SharedPtr<ITopology> topology = Factory::GetTopology(tag, nullptr, Factory::kDefaultQueryMode);
        EXPECT_FALSE(topology);
        EXPECT_EQ(topology.use_count(), 1);  // an empty shared pointer still owns its count record
        EXPECT_FALSE(Factory::GetFace(tag));
        EXPECT_FALSE(Factory::GetEdge(tag));
        EXPECT_EQ(g_calls.handler, 0);
    });
}

TEST(GeometryFactory, AFourthHandlerOfAKindIsReportedAndDroppedAndTheFirstOfTwoEqualPairsIsFound) {
    testsupport::ExpectInFreshProcess([] {
        testsupport::ScratchPart part("factory_edges.prt");
        Factory::RegisterEdgeFactoryHandler(kEdgeType, 1, EdgeA);
        Factory::RegisterEdgeFactoryHandler(kEdgeType, 1, EdgeB);  // takes an entry, never found
        Factory::RegisterEdgeFactoryHandler(kEdgeType, 2, EdgeB);
        for (int level : {0, 1}) {
            testsupport::CheckingLevel checking(level);
            const std::string text = testsupport::RaisedText(
                Orvo::Error::kAssertionFailedCode, [] { Factory::RegisterEdgeFactoryHandler(kEdgeType, 3, EdgeA); });
            EXPECT_NE(text.find("The maximum number of edge factory handlers has been exceeded."), std::string::npos)
                << text;
            try {
                Factory::RegisterEdgeFactoryHandler(kEdgeType, 3, EdgeA);
                ADD_FAILURE() << "no assertion";
            } catch (const Orvo::Error::Exception& e) {
                EXPECT_STREQ(e.File(), "Geometry_Factory");
                EXPECT_EQ(e.Line(), 185);
            }
        }
        EXPECT_FALSE(Factory::IsEdge(kEdgeType, 3));
        EXPECT_TRUE(Factory::IsEdge(kEdgeType, 1));
        EXPECT_FALSE(Factory::IsEdge(kEdgeType, 0));  // no partial key
        EXPECT_FALSE(Factory::IsFace(kEdgeType, 1));

        const tag_t first = Entity<kEdgeType>(part.Tag(), 1);
        const tag_t second = Entity<kEdgeType>(part.Tag(), 2);
        EXPECT_TRUE(Factory::IsEdge(first));
        EXPECT_TRUE(Factory::IsTopology(first));
        EXPECT_FALSE(Factory::IsFace(first));
        const SharedPtr<IEdge> edge = Factory::GetEdge(first);
        ASSERT_TRUE(edge);
        EXPECT_EQ(static_cast<FakeEdge*>(edge.get())->MadeBy(), 1);
        EXPECT_EQ(static_cast<FakeEdge*>(Factory::GetEdge(second).get())->MadeBy(), 2);

        // The face and body tables are untouched by the full edge table.
        Factory::RegisterFaceFactoryHandler(kFaceType, 0, MakeFace);
        EXPECT_TRUE(Factory::IsFace(kFaceType, 0));
    });
}

// Each query by type and subtype reads the tables it names, keyed by the type
// and then the subtype; an edge is reached through GetTopology as well.
TEST(GeometryFactory, PairQueriesReadTheirOwnTablesAndGetTopologyReachesAnEdge) {
    testsupport::ExpectInFreshProcess([] {
        testsupport::ScratchPart part("factory_pairs.prt");
        Factory::RegisterEdgeFactoryHandler(kEdgeType, 7, EdgeA);
        Factory::RegisterFaceFactoryHandler(kFaceType, 8, MakeFace);
        Factory::RegisterBodyFactoryHandler(kNullBodyType, 9, MakeBody);
        struct Row {
            int type, subtype;
            bool edge, face, body, edgeOrFace, topology;
        };
        const Row rows[] = {
            {kEdgeType, 7, true, false, false, true, true},       // the edge table only
            {kFaceType, 8, false, true, false, true, true},       // the face table only
            {kNullBodyType, 9, false, false, true, false, true},  // the body table only
            {7, kEdgeType, false, false, false, false, false},    // type and subtype trade places
            {8, kFaceType, false, false, false, false, false},   {9, kNullBodyType, false, false, false, false, false},
        };
        for (const Row& r : rows) {
            EXPECT_EQ(Factory::IsEdge(r.type, r.subtype), r.edge) << r.type << "/" << r.subtype;
            EXPECT_EQ(Factory::IsFace(r.type, r.subtype), r.face) << r.type << "/" << r.subtype;
            EXPECT_EQ(Factory::IsBody(r.type, r.subtype), r.body) << r.type << "/" << r.subtype;
            EXPECT_EQ(Factory::IsEdgeOrFace(r.type, r.subtype), r.edgeOrFace) << r.type << "/" << r.subtype;
            EXPECT_EQ(Factory::IsTopology(r.type, r.subtype), r.topology) << r.type << "/" << r.subtype;
        }

        // An edge through GetTopology: its ITopology part, deleted as an edge.
        const tag_t edge = Entity<kEdgeType>(part.Tag(), 7);
        {
            const SharedPtr<ITopology> topology = Factory::GetTopology(edge, nullptr, Factory::kDefaultQueryMode);
            ASSERT_TRUE(topology);
            EXPECT_EQ(g_calls.handler, 1);
            EXPECT_EQ(topology->GetTag(), edge);
            EXPECT_NE(dynamic_cast<FakeEdge*>(topology.get()), nullptr);
        }
        EXPECT_EQ(g_calls.edgesDeleted, 1);
    });
}

TEST(GeometryFactory, HandlersReceiveTheTagTransformAndModeAndTheirObjectsAreDeletedAsMade) {
    RegisterFaceHandlerOnce();
    testsupport::ScratchPart part("factory_faces.prt");
    const tag_t face = Entity<kFaceType>(part.Tag());
    EXPECT_TRUE(Factory::IsEdgeOrFace(kFaceType, 0));  // found in the face table
    EXPECT_FALSE(Factory::IsEdge(face));

    MTX4_s transform{};
    const auto mode = static_cast<Factory::QueryMode>(5);
    EXPECT_TRUE(Factory::GetFace(face, &transform, mode));
    EXPECT_EQ(g_calls.tag, face);
    EXPECT_EQ(g_calls.transform, &transform);
    EXPECT_EQ(g_calls.mode, 5);
    EXPECT_TRUE(Factory::GetFace(face));
    EXPECT_EQ(g_calls.transform, nullptr);
    EXPECT_EQ(g_calls.mode, 0);

    // A face reached through its ITopology part: one object and one count record
    // from the host memory manager, the face deleted whole with the last owner.
    const std::size_t before = SM_ask_live_blocks();
    const int facesDeleted = g_calls.facesDeleted;
    {
        SharedPtr<ITopology> topology = Factory::GetTopology(face, nullptr, mode);
        ASSERT_TRUE(topology);
        EXPECT_EQ(topology->GetTag(), face);
        EXPECT_EQ(SM_ask_live_blocks(), before + 2);
        const SharedPtr<ITopology> second = topology;
        EXPECT_EQ(second.use_count(), 2);
        EXPECT_NE(dynamic_cast<FakeFace*>(topology.get()), nullptr);
    }
    EXPECT_EQ(g_calls.facesDeleted, facesDeleted + 1);
    EXPECT_EQ(SM_ask_live_blocks(), before);
}

TEST(GeometryFactory, BodiesComeBeforeFacesAndANullObjectGivesAnEmptyPointer) {
    testsupport::ScratchPart part("factory_bodies.prt");
    Factory::RegisterFaceFactoryHandler(kBodyAndFaceType, 0, MakeFace);
    Factory::RegisterBodyFactoryHandler(kBodyAndFaceType, 0, MakeBody);
    Factory::RegisterBodyFactoryHandler(kNullBodyType, 0, NoBody);
    EXPECT_TRUE(Factory::IsTopology(kBodyAndFaceType, 0));
    const tag_t both = Entity<kBodyAndFaceType>(part.Tag());
    const int bodiesDeleted = g_calls.bodiesDeleted;
    {
        const SharedPtr<ITopology> topology = Factory::GetTopology(both, nullptr, Factory::kDefaultQueryMode);
        EXPECT_EQ(g_calls.handler, 4);
        EXPECT_NE(dynamic_cast<FakeBody*>(topology.get()), nullptr);
    }
    EXPECT_EQ(g_calls.bodiesDeleted, bodiesDeleted + 1);

    const tag_t none = Entity<kNullBodyType>(part.Tag());
    EXPECT_TRUE(Factory::IsBody(none));
    const SharedPtr<IBody> body = Factory::GetBody(none, nullptr, Factory::kDefaultQueryMode);
    EXPECT_EQ(g_calls.handler, 5);
    EXPECT_FALSE(body);
    EXPECT_EQ(body.use_count(), 1);
}

TEST(GeometryFactory, OnlyLoadedEntitiesAndTheirOccurrencesCount) {
    RegisterFaceHandlerOnce();
    testsupport::ScratchPart assembly("factory_assembly.prt");
    testsupport::ScratchPart child("factory_child.prt");
    const tag_t face = Entity<kFaceType>(child.Tag());
    const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), child.Tag(), face, 5.0);
    ASSERT_NE(occurrence, NULL_TAG);
    // An entity occurrence counts as its prototype's type and subtype.
    EXPECT_TRUE(Factory::IsFace(occurrence));
    EXPECT_TRUE(Factory::GetFace(occurrence));
    EXPECT_EQ(g_calls.tag, occurrence);
    // Objects that are no entities: a part, a part occurrence.
    EXPECT_FALSE(Factory::IsTopology(child.Tag()));
    EXPECT_FALSE(Factory::IsTopology(OCC_ask_part_occurrence(occurrence)));

    // A deleted entity is no loaded tag: no handler, and a failed assertion when checking.
    const tag_t gone = Entity<kFaceType>(child.Tag());
    OM_delete_object_of_tag(gone);
    {
        testsupport::CheckingLevel off(0);
        EXPECT_FALSE(Factory::IsFace(gone));
        EXPECT_FALSE(Factory::GetFace(gone));
    }
    testsupport::CheckingLevel on(1);
    const std::string text = testsupport::RaisedText(Orvo::Error::kAssertionFailedCode, [&] { Factory::IsFace(gone); });
    EXPECT_NE(text.find("isLoaded"), std::string::npos) << text;
    try {
        Factory::IsFace(gone);
        ADD_FAILURE() << "no assertion";
    } catch (const Orvo::Error::Exception& e) {
        EXPECT_STREQ(e.File(), "Geometry_Factory");
        EXPECT_EQ(e.Line(), 107);
    }
}

}  // namespace

namespace {

// The line services read an entity of a registered edge type as an edge of the
// kernel, not as a line entity.
TEST(GeometryFactory, EntitiesOfARegisteredEdgeTypeAreReadAsEdgesByTheLineServices) {
    RegisterEdgeHandlerOnce();
    testsupport::ScratchPart part("factory_line.prt");
    const tag_t edge = Entity<kEdgeType>(part.Tag(), 1);
    const tag_t other = Entity<kUnregisteredType>(part.Tag());
    double coords[6];
    EXPECT_EQ(testsupport::CodeOf([&] { ES_ask_coordinates_of_line(other, coords); }), ES_ERR_NOT_A_LINE);
    const int code = testsupport::CodeOf([&] { ES_ask_coordinates_of_line(edge, coords); });
    EXPECT_NE(code, ES_ERR_NOT_A_LINE);
    EXPECT_NE(code, 0) << testsupport::TextOf([&] { ES_ask_coordinates_of_line(edge, coords); });
}

}  // namespace

namespace {

// The overflow of the body table is reported with its own source line.
TEST(GeometryFactory, TheBodyTableOverflowNamesItsSourceLine) {
    testsupport::ExpectInFreshProcess([] {
        testsupport::CheckingLevel checking(0);
        int line = 0;
        for (int subtype = 100; subtype < 104 && line == 0; ++subtype) {
            try {
                Factory::RegisterBodyFactoryHandler(kUnregisteredType, subtype, MakeBody);
            } catch (const Orvo::Error::Exception& e) {
                EXPECT_STREQ(e.File(), "Geometry_Factory");
                line = e.Line();
            }
        }
        EXPECT_EQ(line, 223);
    });
}

}  // namespace
