// The frame data of placements along a path: a new object's boundary placements,
// the item list's append rule and index errors, the coordinate accessors, undo,
// and the abstract bodies of the path evaluator.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "bedrock/error.h"
#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "bedrock/om_undo.h"
#include "core/ModlUtils_FrameOnPath.h"
#include "core/frame_on_path_evaluator.h"
#include "testsupport/errors.h"
#include "testsupport/system_allocations.h"

using namespace Orvo::ModlUtils;
using testsupport::CodeOf;
using testsupport::TextOf;

namespace {

using Triple = std::array<double, 3>;

// Serves points and vectors alike, as both have x, y and z. The array makes one exact comparison
// of all three coordinates possible.
template <class V>
Triple Coordinates(const V& v) {
    return {v.x, v.y, v.z};
}

// Owns the data for the length of a test. Deleting in the destructor also covers a test that a
// failed ASSERT leaves early.
struct DataObject {
    FrameOnPathData* data = FrameOnPathDataFactory::Create();
    ~DataObject() { OM_delete_object(data); }
};

TEST(FrameOnPath, NewDataHasThreeDistinctBoundaryPlacementsAndNoItems) {
    DataObject o;
    FrameOnPathPlacement* left = o.data->GetLeftPlacement();
    FrameOnPathPlacement* centre = o.data->GetCenterPlacement();
    FrameOnPathPlacement* right = o.data->GetRightPlacement();
    ASSERT_TRUE(left && centre && right);
    // All three pairs are compared, since two unequal pairs would still allow left and right to be
    // the same object.
    EXPECT_NE(left, centre);
    EXPECT_NE(centre, right);
    EXPECT_NE(left, right);
    EXPECT_EQ(o.data->GetNumberOfItemPlacements(), 0);
    EXPECT_FALSE(o.data->IsEvaluated());
    EXPECT_EQ(OM_ask_top_object(left), o.data);  // owned: deleted with the data
}

// Setting accepts an index from 0 up to and including the length, where the length itself appends;
// reading accepts only indices below the length. With one item, index 1 can therefore be set but
// not read, and index 2 is refused by both.
TEST(FrameOnPath, ItemPlacementsAppendAtTheirLengthAndRefuseIndicesBeyond) {
    DataObject o;
    FrameOnPathPlacement* first = FrameOnPathPlacementFactory::Create();
    o.data->SetItemPlacement(0, first);  // appends to the empty list
    EXPECT_EQ(o.data->GetNumberOfItemPlacements(), 1);
    EXPECT_EQ(o.data->GetItemPlacement(0), first);

    FrameOnPathPlacement* far = FrameOnPathPlacementFactory::Create();
    EXPECT_EQ(CodeOf([&] { o.data->SetItemPlacement(2, far); }), Orvo::OM::kIndexOutOfRangeError);
    EXPECT_EQ(o.data->GetNumberOfItemPlacements(), 1);
    EXPECT_EQ(CodeOf([&] { o.data->GetItemPlacement(1); }), Orvo::OM::kIndexOutOfRangeError);
    // The refused call left the placement unattached, so the same object can be appended now at
    // index 1, the current length.
    o.data->SetItemPlacement(1, far);
    EXPECT_EQ(o.data->GetItemPlacement(1), far);
    // Grows the list from two items to five without supplying placements for the new places.
    o.data->SetNumberOfItemPlacements(5);
    EXPECT_EQ(o.data->GetNumberOfItemPlacements(), 5);
}

TEST(FrameOnPath, CoordinateIndicesOutsideTheirBoundsRaiseTheIndexErrorWithThem) {
    DataObject o;
    o.data->SetBoundaryArcLength(0, 1.5);
    o.data->SetBoundaryArcLength(1, 7.25);
    EXPECT_EQ(o.data->GetBoundaryArcLength(1), 7.25);
    EXPECT_EQ(CodeOf([&] { o.data->GetBoundaryArcLength(2); }), Orvo::OM::kIndexOutOfRangeError);
    // The text gives the valid range half open: of two boundary lengths, 0 and 1 are valid and 2
    // is the first index refused.
    EXPECT_NE(TextOf([&] { o.data->GetBoundaryArcLength(2); }).find("[0, 2)"), std::string::npos);
    EXPECT_EQ(CodeOf([&] { o.data->SetBoundaryArcLength(-1, 0.0); }), Orvo::OM::kIndexOutOfRangeError);

    FrameOnPathPlacement* p = o.data->GetCenterPlacement();
    p->SetPosition(Orvo::Math::Point3{1, 2, 3});
    p->SetTangent(Orvo::Math::Vector3{0, 0, 1});
    p->SetNormal(Orvo::Math::Vector3{1, 0, 0});
    p->SetParameter(0.25);
    Orvo::Math::Point3 position;
    Orvo::Math::Vector3 tangent, normal;
    p->GetPosition(position);
    p->GetTangent(tangent);
    p->GetNormal(normal);
    EXPECT_EQ(Coordinates(position), (Triple{1, 2, 3}));
    EXPECT_EQ(Coordinates(tangent), (Triple{0, 0, 1}));
    EXPECT_EQ(Coordinates(normal), (Triple{1, 0, 0}));
    EXPECT_EQ(p->GetParameter(), 0.25);
    // The three getters share one signature, so a single loop over member pointers checks them all
    // at index 3, the first past the coordinates.
    for (auto get : {&FrameOnPathPlacement::GetPositionElem, &FrameOnPathPlacement::GetTangentElem,
                     &FrameOnPathPlacement::GetNormalElem}) {
        EXPECT_EQ(CodeOf([&] { (p->*get)(3); }), Orvo::OM::kIndexOutOfRangeError);
        EXPECT_NE(TextOf([&] { (p->*get)(3); }).find("[0, 3)"), std::string::npos);
    }
}

TEST(FrameOnPath, SettersAreUndone) {
    DataObject o;
    // Any existing object's tag serves as the orientation. It is taken before the mark, so the
    // object it names is not itself undone.
    const tag_t orientation = OM_ask_object_tag(o.data->GetLeftPlacement());
    // The data object exists before the mark and so survives the rollback, which the checks after
    // it and the deletion at the end of the test rely on. Everything below up to the rollback is
    // undone together.
    OM_undo_mark_t mark = OM_set_undo_mark();
    o.data->SetIsEvaluated(true);
    o.data->SetBoundaryArcLength(0, 3.0);
    o.data->GetRightPlacement()->SetPosition(Orvo::Math::Point3{4, 5, 6});
    o.data->SetItemPlacement(0, FrameOnPathPlacementFactory::Create());
    o.data->SetOrientation(orientation);
    EXPECT_EQ(o.data->GetOrientation(), orientation);
    EXPECT_TRUE(o.data->IsEvaluated());
    const double lengths[2] = {2.0, 9.5};
    o.data->SetBoundaryArcLength(lengths);  // the whole array, element by element
    double now[2] = {0, 0};
    o.data->GetBoundaryArcLength(now);
    EXPECT_EQ(now[0], 2.0);
    EXPECT_EQ(now[1], 9.5);
    OM_rollback_to_mark(mark);
    EXPECT_FALSE(o.data->IsEvaluated());
    // This length was set twice, to 3.0 and then to 2.0. The rollback returns to the value at the
    // mark, 0.0, not to the one before the last write.
    EXPECT_EQ(o.data->GetBoundaryArcLength(0), 0.0);
    EXPECT_EQ(o.data->GetBoundaryArcLength(1), 0.0);
    Orvo::Math::Point3 position;
    o.data->GetRightPlacement()->GetPosition(position);
    EXPECT_EQ(Coordinates(position), (Triple{0, 0, 0}));
    // The placement appended after the mark has left the list again.
    EXPECT_EQ(o.data->GetNumberOfItemPlacements(), 0);
    EXPECT_EQ(o.data->GetOrientation(), NULL_TAG);
}

// An evaluator that supplies neither callback reaches the interface's own bodies.
class NoEvaluator : public IFrameOnPathEvaluator {};

// NoEvaluator can be created at all because the interface gives its callbacks bodies instead of
// leaving them pure; those bodies raise when a derived class does not override them.
TEST(FrameOnPath, TheEvaluatorsAbstractBodiesRaiseNamingTheirClass) {
    NoEvaluator evaluator;
    double length = 0;
    // Both callbacks raise the abstract-method error, each naming itself.
    const std::function<void()> lengthCB = [&] { evaluator.EvaluateLengthCB({}, nullptr, 0.0, &length); };
    const std::function<void()> evaluateCB = [&] { evaluator.EvaluateCB(); };
    const struct {
        std::function<void()> call;
        const char* opening;
    } bodies[] = {
        {lengthCB, "Attempt to invoke abstract method IFrameOnPathEvaluator::EvaluateLengthCB on &"},
        {evaluateCB, "Attempt to invoke abstract method IFrameOnPathEvaluator::EvaluateCB on &"},
    };
    for (const auto& body : bodies) {
        EXPECT_EQ(CodeOf(body.call), Orvo::Error::kAbstractMethodCode) << body.opening;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The rest of the text names the object's class and is checked separately below.
        EXPECT_EQ(TextOf(body.call).rfind(body.opening, 0), 0u) << TextOf(body.call);
    }
    const std::string text = TextOf(lengthCB);
    // The class is named as the source names it, not by its mangled form.
    const std::string tail = "::NoEvaluator";
    // Has to stop the test when the text is too short: the unsigned subtraction in the next line
    // would wrap round and substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    // Naming the class again keeps no memory of the run-time library.
    const std::size_t before = testsupport::HeapBytesInUse();
    // The calls above have already raised this error, so memory set up on first use is counted in
    // the earlier figure. The returned text is destroyed at the end of this statement, before the
    // heap is measured again.
    TextOf([&] { evaluator.EvaluateLengthCB({}, nullptr, 0.0, &length); });
    EXPECT_EQ(testsupport::HeapBytesInUse(), before);
}

}  // namespace
