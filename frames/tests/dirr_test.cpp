// The direction entity: the creation hub and the non-associative creator (nothing
// left behind on failure), the raw and class-verifying accessors, flipping,
// transforming, the directions of points, copy and paste, the class's own
// operations, and the face vector of old on-face directions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_undo.h"
#include "core/es_point.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "docutools/solid.h"
#include "frames/DIRR.h"
#include "frames/dirr.h"
#include "points/POINT.h"
#include "points/point.h"
#include "scalars/scalar.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/log.h"
#include "testsupport/memory.h"
#include "testsupport/part.h"
#include "testsupport/curves.h"
#include "timeline/cmcp.h"
#include "tvkernel/tvkernel.h"

using namespace Orvo;
using testsupport::CodeOf;
using testsupport::ExpectNear3;
using testsupport::RaisedText;

namespace {

bool Checking() { return MACH__checking_level > 0; }

// A direction definition of the tests: its flip answers a switch, its update
// keeps what is stored, its copy can be made to fail after the base copy, and it
// counts what it is asked.
class TestDirrParms : public DIRR_parms {
public:
    static inline int classId = 0;
    static inline bool flipAnswer = true;
    static inline int flips = 0;
    static inline int navigations = 0;
    static inline int copyCode = 0;    // answered after a successful base copy
    static inline int copyRaises = 0;  // raised after a successful base copy
    static void Reset() { flipAnswer = true, flips = navigations = copyCode = copyRaises = 0; }

    bool FlipDirection(tag_t) override { return ++flips, flipAnswer; }
    bool IsFlipped(tag_t) override { return flips % 2 == 1; }
    SO_update_status_t update_so(SO_update_mode_t) override { return SO_update_changed; }
    void get_navigator_substructure(OM::Object*) override { ++navigations; }
    int copy(tag_t source, CMCP_closure* closure, tag_t target) override {
        if (int code = DIRR_parms::copy(source, closure, target)) return code;
        if (copyRaises) ERROR_raise(__FILE__, __LINE__, copyRaises, "copy refused");
        return copyCode;
    }

    static OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) TestDirrParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(TestDirrParms); }

private:
    TestDirrParms(int id, void* omData) : DIRR_parms(id, omData) {}
};

// A point definition of the tests that makes a direction of its own.
class TestPointParms : public POINT_parms {
public:
    static inline int classId = 0;
    SO_evaluate_status_t evaluate_point_parms(SO_update_mode_t, const Math::Point3& current,
                                              Math::Point3* position) override {
        *position = current;
        return SO_evaluate_ok;
    }
    tag_t create_direction(SO_update_option_t option) override {
        return DIRR_create_doubles(AskOwnerTag(), option, {9, 9, 9}, {0, 2, 0});
    }
    static OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) TestPointParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(TestPointParms); }

private:
    TestPointParms(int id, void* omData) : POINT_parms(id, omData) {}
};

// A direction definition of the tests whose evaluation answers a given status,
// writing a moved point and another vector.
class GivenStatusDirrParms : public DIRR_parms {
public:
    static inline int classId = 0;
    static inline SO_evaluate_status_t status = SO_evaluate_ok;
    static inline Math::Vector3 written{0, 1, 0};
    SO_evaluate_status_t evaluate_dirr_parms(SO_update_mode_t, const Math::Point3*, const Math::Vector3*,
                                             Math::Point3* point, Math::Vector3* vector) override {
        *point = {7, 7, 7};
        *vector = written;
        return status;
    }
    static OM::Object* Create(void* memory, int id, void* omData) {
        return memory ? new (memory) GivenStatusDirrParms(id, omData) : nullptr;
    }
    static std::size_t Size(void*) { return sizeof(GivenStatusDirrParms); }

private:
    GivenStatusDirrParms(int id, void* omData) : DIRR_parms(id, omData) {}
};

void RegisterTestClasses() {
    static const char* const names[] = {"TestDirr", "Test::Dirr"};
    static OM::ClassRegistrant dirr("Test::DirrParms", 0, nullptr, &TestDirrParms::classId, 100, OM::kClassSubObject, 0,
                                    nullptr, "Orvo::DIRR_parms", "Test::Dirr", 2, names, 1, &TestDirrParms::Create,
                                    &TestDirrParms::Size, nullptr, nullptr);
    static OM::ClassRegistrant point("Test::PointParms", 0, nullptr, &TestPointParms::classId, 200, OM::kClassSubObject,
                                     0, nullptr, "Orvo::POINT_parms", "Test::Dirr", 2, names, 1,
                                     &TestPointParms::Create, &TestPointParms::Size, nullptr, nullptr);
    static OM::ClassRegistrant given("Test::GivenStatusDirrParms", 0, nullptr, &GivenStatusDirrParms::classId, 300,
                                     OM::kClassSubObject, 0, nullptr, "Orvo::DIRR_parms", "Test::Dirr", 2, names, 1,
                                     &GivenStatusDirrParms::Create, &GivenStatusDirrParms::Size, nullptr, nullptr);
}

class Directions : public ::testing::Test {
protected:
    void SetUp() override {
        SO_init_modules();
        POINT_init_module();
        SCALAR_init_module();
        DIRR_init_module();
        RegisterTestClasses();
        TestDirrParms::Reset();
    }
    tag_t Plain(Math::Point3 p, Math::Vector3 d) {
        return DIRR_create_doubles(part.Tag(), SO_update_within_modeling, p, d);
    }
    tag_t Associative(Math::Point3 p, Math::Vector3 d) {
        tag_t dirr = DIRR__create(part.Tag(), TestDirrParms::classId);
        DIRR__set_point(dirr, p);
        DIRR__set_direction(dirr, d);
        SO_update_called_from_create(dirr, SO_update_within_modeling);
        return dirr;
    }
    tag_t PlainPoint(double x, double y, double z) { return testsupport::PlainPoint(part.Tag(), x, y, z); }

    testsupport::ScratchPart part{"dirr.prt"};
};

}  // namespace

TEST_F(Directions, HubMakesCondemnedDirectionsAndLeavesNothingWhenItFails) {
    tag_t plain = DIRR__create(part.Tag(), -1);
    EXPECT_EQ(RM_ask_entity_type(plain), DIRR_ENTITY_TYPE);
    EXPECT_TRUE(RM_ask_condemned_state(plain));
    EXPECT_FALSE(SO_is_so(plain));
    ExpectNear3(DIRR_ask_direction(plain).data(), 0, 0, 0, 0);

    // Any object of the part stands for the part.
    tag_t smart = DIRR__create(PlainPoint(1, 1, 1), DIRR_line_parmsClassId);
    EXPECT_EQ(PART_ask_part_of_object(smart), part.Tag());
    ASSERT_TRUE(SO_is_so(smart));
    EXPECT_EQ(SO_ask_parms(smart)->GetClassId(), DIRR_line_parmsClassId);

    std::size_t before = OM_ask_object_count();
    RaisedText(Error::kInternalErrorCode, [&] { DIRR__create(part.Tag(), POINT_midpoint_parmsClassId); });
    EXPECT_NE(CodeOf([&] { DIRR__create(part.Tag(), DIRR_parmsClassId); }), 0);  // abstract
    EXPECT_EQ(OM_ask_object_count(), before);
}

TEST_F(Directions, NonAssociativeCreatorAndSettersUnitiseAndRefuseZeroVectors) {
    tag_t dirr = Plain({1, 2, 3}, {0, 0, 3});
    ExpectNear3(DIRR_ask_point(dirr).data(), 1, 2, 3, 0);
    ExpectNear3(DIRR_ask_direction(dirr).data(), 0, 0, 1, 0);
    EXPECT_EQ(SO_ask_update_option(dirr), SO_update_within_modeling);
    // Made condemned by the hub; alive once its creator has finished.
    EXPECT_TRUE(RM_ask_alive_state(dirr));
    EXPECT_FALSE(RM_ask_condemned_state(dirr));

    std::size_t before = OM_ask_object_count();
    std::string text = RaisedText(DIRR_ERR_ZERO_VECTOR, [&] { Plain({1, 2, 3}, {0, 0, 0}); });
    EXPECT_EQ(text, "Length of direction vector ( 0.000000, 0.000000, 0.000000 ) is zero");
    EXPECT_EQ(OM_ask_object_count(), before);

    DIRR_set_direction(dirr, {3, 4, 0});
    ExpectNear3(DIRR_ask_direction(dirr).data(), 0.6, 0.8, 0, 1e-15);
    RaisedText(DIRR_ERR_ZERO_VECTOR, [&] { DIRR_set_direction(dirr, {1e-11, 0, 0}); });
    ExpectNear3(DIRR_ask_direction(dirr).data(), 0.6, 0.8, 0, 1e-15);
    // The message gives the three components in order: only a sign survives the
    // printing of a vector this short, so the one negative component shows where
    // each one went.
    for (auto refuse :
         {+[](tag_t, const Math::Vector3&v) { DIRR_create_doubles(NULL_TAG, SO_update_within_modeling, {}, v); },
          +[](tag_t t, const Math::Vector3&v) { DIRR_set_direction(t, v); }})
        EXPECT_EQ(RaisedText(DIRR_ERR_ZERO_VECTOR,
                             [&] {
                                 refuse(dirr, {0, -1e-12, 0});
                             }),
                  "Length of direction vector ( 0.000000, -0.000000, 0.000000 ) is zero");
    DIRR_set_point(dirr, {-1, 0, 5});
    ExpectNear3(DIRR_ask_point(dirr).data(), -1, 0, 5, 0);
    // The raw setter stores what it is given.
    DIRR__set_direction(dirr, {0, 0, 7});
    ExpectNear3(DIRR__ask_direction(dirr).data(), 0, 0, 7, 0);
}

TEST_F(Directions, ClassVerifyingAccessorsNameTheClassOfAWrongTag) {
    tag_t point = PlainPoint(0, 0, 0);
    std::string text = RaisedText(DIRR_ERR_NOT_A_DIRECTION, [&] { DIRR_ask_direction(point); });
    EXPECT_EQ(text, "Orvo::POINT " + std::to_string(point) + " is not of class DIRR_c");
    for (auto call : {+[](tag_t t) { DIRR_ask_point(t); }, +[](tag_t t) { DIRR_set_point(t, {}); },
                      +[](tag_t t) {
                          DIRR_set_direction(t, {1, 0, 0});
                      },
                      +[](tag_t t) { DIRR_flip_direction(t); }, +[](tag_t t) { DIRR_transform_forced(t, nullptr); }})
        EXPECT_EQ(CodeOf([&] { call(point); }), DIRR_ERR_NOT_A_DIRECTION);
    // No object at all is no direction either: the null tag, and a direction deleted since.
    const tag_t gone = Plain({}, {1, 0, 0});
    OM_delete_object_of_tag(gone);
    for (tag_t none : {NULL_TAG, gone})
        EXPECT_EQ(CodeOf([&] { DIRR_ask_direction(none); }), DIRR_ERR_NOT_A_DIRECTION) << none;
    // The raw accessors never use a wrong tag as a direction either.
    EXPECT_NE(CodeOf([&] { DIRR__ask_point(point); }), 0);
    EXPECT_NE(CodeOf([&] { DIRR__set_direction(point, {1, 0, 0}); }), 0);
    EXPECT_NE(CodeOf([&] { DIRR__ask_point(NULL_TAG); }), 0);
    EXPECT_NE(CodeOf([&] { DIRR__ask_direction(NULL_TAG); }), 0);
    EXPECT_FALSE(DIRR_is_dirr(point));
    EXPECT_TRUE(DIRR_is_dirr(Plain({}, {1, 0, 0})));

    // A smart object that is no direction: the definition queries and the
    // transform verify the class too (the transform before it asks whether the
    // direction is associative).
    const tag_t smartPoint = POINT__create(part.Tag(), TestPointParms::classId);
    MTX4_s m{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    EXPECT_EQ(CodeOf([&] { DIRR_is_of_subclass(smartPoint, DIRR_parmsClassId); }), DIRR_ERR_NOT_A_DIRECTION);
    EXPECT_EQ(CodeOf([&] { DIRR_is_flipped(smartPoint); }), DIRR_ERR_NOT_A_DIRECTION);
    EXPECT_EQ(CodeOf([&] { DIRR_transform(smartPoint, &m); }), DIRR_ERR_NOT_A_DIRECTION);
}

TEST_F(Directions, SoundCallsReportNoAssertionWithChecking) {
    tag_t plain = Plain({}, {1, 0, 0});
    tag_t smart = Associative({0, 0, 0}, {0, 0, 1});
    testsupport::CheckingLevel checking(1);
    EXPECT_EQ(CodeOf([&] {
                  DIRR_set_direction(plain, {0, 3, 0});
                  EXPECT_TRUE(DIRR_is_dirr(plain));
                  EXPECT_TRUE(DIRR_is_of_subclass(smart, DIRR_parmsClassId));
                  DIRR_is_flipped(smart);
                  EXPECT_TRUE(DIRR_flip_direction(plain));
              }),
              0);
    ExpectNear3(DIRR_ask_direction(plain).data(), 0, -1, 0, 0);
    // At checking level 1 an associative direction's vector is not set by hand,
    // the null tag is no direction to ask about, and a plain direction has no
    // definition to ask.
    EXPECT_EQ(CodeOf([&] { DIRR_set_direction(smart, {0, 1, 0}); }), Error::kAssertionFailedCode);
    EXPECT_EQ(CodeOf([&] { DIRR_is_dirr(NULL_TAG); }), Error::kAssertionFailedCode);
    EXPECT_EQ(CodeOf([&] { DIRR_is_of_subclass(plain, DIRR_parmsClassId); }), Error::kAssertionFailedCode);
    EXPECT_EQ(CodeOf([&] { DIRR_is_flipped(plain); }), Error::kAssertionFailedCode);
}

TEST_F(Directions, RawSettersMarkTheDirectionModified) {
    tag_t dirr = Plain({}, {1, 0, 0});
    auto* object = static_cast<RM_entity*>(TAG_ask_pointer_of_tag(dirr));
    for (auto set : {+[](tag_t t) {
                         DIRR__set_point(t, {1, 2, 3});
                     },
                     +[](tag_t t) {
                         DIRR__set_direction(t, {0, 1, 0});
                     }}) {
        // Start from a direction not marked modified, so that each setter must mark it.
        testsupport::ClearModified(object);
        ASSERT_FALSE(RM_ask_modified_state(dirr));
        set(dirr);
        EXPECT_TRUE(RM_ask_modified_state(dirr));
    }
}

TEST_F(Directions, RawSettersRefuseAValueThatIsNotFiniteLeavingTheDirectionUnmarkedAndUnchanged) {
    const tag_t dirr = Plain({1, 2, 3}, {0, 1, 0});
    auto* object = static_cast<RM_entity*>(TAG_ask_pointer_of_tag(dirr));
    for (auto set : {+[](tag_t t) {
                         DIRR__set_point(t, {1, 2, std::nan("")});
                     },
                     +[](tag_t t) {
                         DIRR__set_point(t, {-std::numeric_limits<double>::infinity(), 0, 0});
                     },
                     +[](tag_t t) {
                         DIRR__set_direction(t, {0, std::nan(""), 1});
                     },
                     +[](tag_t t) {
                         DIRR__set_direction(t, {0, 0, std::numeric_limits<double>::infinity()});
                     }}) {
        testsupport::ClearModified(object);
        EXPECT_EQ(CodeOf([&] { set(dirr); }), OM::kBadValueError);
        EXPECT_FALSE(RM_ask_modified_state(dirr));
        ExpectNear3(DIRR__ask_point(dirr), 1, 2, 3, 0.0);
        ExpectNear3(DIRR__ask_direction(dirr), 0, 1, 0, 0.0);
    }
}

TEST_F(Directions, SettingTheVectorOfAnAssociativeDirectionIsCheckedOnlyWithChecking) {
    tag_t dirr = Associative({0, 0, 0}, {1, 0, 0});
    if (Checking()) {
        RaisedText(Error::kAssertionFailedCode, [&] { DIRR_set_direction(dirr, {0, 1, 0}); });
        ExpectNear3(DIRR_ask_direction(dirr).data(), 1, 0, 0, 0);
    } else {
        // Without checking the write goes through; the next update replaces it.
        DIRR_set_direction(dirr, {0, 2, 0});
        ExpectNear3(DIRR_ask_direction(dirr).data(), 0, 1, 0, 0);
    }
}

TEST_F(Directions, FlipNegatesAPlainDirectionAndAsksTheDefinitionOfAnAssociativeOne) {
    tag_t plain = Plain({1, 2, 3}, {1, 0, 0});
    EXPECT_TRUE(DIRR_flip_direction(plain));
    ExpectNear3(DIRR_ask_direction(plain).data(), -1, 0, 0, 0);
    ExpectNear3(DIRR_ask_point(plain).data(), 1, 2, 3, 0);

    tag_t smart = Associative({0, 0, 0}, {0, 0, 1});
    TestDirrParms::flipAnswer = false;
    EXPECT_FALSE(DIRR_flip_direction(smart));
    EXPECT_TRUE(DIRR_is_flipped(smart));
    TestDirrParms::flipAnswer = true;
    EXPECT_TRUE(DIRR_flip_direction(smart));
    EXPECT_FALSE(DIRR_is_flipped(smart));
    EXPECT_EQ(TestDirrParms::flips, 2);
    ExpectNear3(DIRR_ask_direction(smart).data(), 0, 0, 1, 0);  // the definition decides, not the vector

    // A direction without definition has no reversal state.
    if (Checking())
        EXPECT_EQ(CodeOf([&] { DIRR_is_flipped(plain); }), Error::kAssertionFailedCode);
    else
        EXPECT_FALSE(DIRR_is_flipped(plain));
}

TEST_F(Directions, QueriesOfTheDefinition) {
    tag_t smart = Associative({0, 0, 0}, {0, 0, 1});
    tag_t plain = Plain({}, {1, 0, 0});
    EXPECT_TRUE(DIRR_is_of_subclass(smart, DIRR_parmsClassId));
    EXPECT_TRUE(DIRR_is_of_subclass(smart, TestDirrParms::classId));
    EXPECT_FALSE(DIRR_is_of_subclass(smart, DIRR_line_parmsClassId));
    if (!Checking()) {
        EXPECT_FALSE(DIRR_is_of_subclass(plain, DIRR_parmsClassId));
    }

    EXPECT_FALSE(DIRR_is_using_absoluate_parameters(smart));
    SO_set_algorithm_version(smart, DIRR_ALGORITHM_ABSOLUTE_UV);
    EXPECT_TRUE(DIRR_is_using_absoluate_parameters(smart));
    SO_set_algorithm_version(plain, DIRR_ALGORITHM_ABSOLUTE_UV);
    EXPECT_FALSE(DIRR_is_using_absoluate_parameters(plain));
    // The bit means absolute parameters on directions only.
    const tag_t smartPoint = POINT__create(part.Tag(), TestPointParms::classId);
    SO_set_algorithm_version(smartPoint, DIRR_ALGORITHM_ABSOLUTE_UV);
    EXPECT_FALSE(DIRR_is_using_absoluate_parameters(smartPoint));
}

TEST_F(Directions, TransformMovesPlainDirectionsAndForcedMovesAny) {
    // A quarter turn about Z, moved by (10, 20, 30), scale 1.
    const MTX4_s turn{{0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1}};
    tag_t plain = Plain({1, 2, 3}, {1, 0, 0});
    DIRR_transform(plain, &turn);
    ExpectNear3(DIRR_ask_point(plain).data(), 8, 21, 33, 1e-12);
    ExpectNear3(DIRR_ask_direction(plain).data(), 0, 1, 0, 1e-15);

    tag_t smart = Associative({1, 2, 3}, {1, 0, 0});
    DIRR_transform(smart, &turn);
    ExpectNear3(DIRR_ask_point(smart).data(), 1, 2, 3, 0);
    DIRR_transform_forced(smart, &turn);
    ExpectNear3(DIRR_ask_point(smart).data(), 8, 21, 33, 1e-12);

    // A scaling matrix leaves the vector scaled (it is not renormalised), and a
    // zero weight divides by 1e-19.
    const MTX4_s scale{{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}};
    tag_t scaled = Plain({1, 0, 0}, {0, 0, 1});
    DIRR_transform_forced(scaled, &scale);
    ExpectNear3(DIRR_ask_direction(scaled).data(), 0, 0, 2, 0);
    const MTX4_s flat{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}};
    tag_t far = Plain({1, 2, 3}, {0, 1, 0});
    DIRR_transform_forced(far, &flat);
    ExpectNear3(DIRR_ask_point(far).data(), 1e19, 2e19, 3e19, 1e4);
    ExpectNear3(DIRR_ask_direction(far).data(), 0, 1, 0, 0);
}

TEST_F(Directions, DirectionsOfPoints) {
    // A plain point: no direction of its own; a plain direction along (1, 0, 0)
    // at the point, updated after modelling.
    tag_t plainPoint = PlainPoint(4, 5, 6);
    EXPECT_EQ(DIRR_create_direction_from_point(plainPoint, SO_update_within_modeling), NULL_TAG);
    tag_t made = DIRR_create_direction_based_on_point(plainPoint, nullptr);
    EXPECT_FALSE(SO_is_so(made));
    ExpectNear3(DIRR_ask_point(made).data(), 4, 5, 6, 0);
    ExpectNear3(DIRR_ask_direction(made).data(), 1, 0, 0, 0);
    EXPECT_EQ(SO_ask_update_option(made), SO_update_after_modeling);
    const Math::Vector3 along{0, -3, 0};
    ExpectNear3(DIRR_ask_direction(DIRR_create_direction_based_on_point(plainPoint, &along)).data(), 0, -1, 0, 0);

    // A smart point whose definition makes a direction: that one, anchored at the
    // point, with the point's update option.
    tag_t smartPoint = POINT__create(part.Tag(), TestPointParms::classId);
    POINT__set_coordinates(smartPoint, {7, 8, 9});
    SO_set_update_option(smartPoint, SO_update_within_modeling);
    tag_t own = DIRR_create_direction_based_on_point(smartPoint, &along);
    ExpectNear3(DIRR_ask_point(own).data(), 7, 8, 9, 0);
    ExpectNear3(DIRR_ask_direction(own).data(), 0, 1, 0, 0);
    EXPECT_EQ(SO_ask_update_option(own), SO_update_within_modeling);

    // A smart point whose definition makes none falls back to a plain direction
    // with the point's update option.
    tag_t quiet = POINT__create(part.Tag(), POINT_midpoint_parmsClassId);
    SO_set_update_option(quiet, SO_update_dont_update);
    EXPECT_EQ(DIRR_create_direction_from_point(quiet, SO_update_within_modeling), NULL_TAG);
    tag_t fallback = DIRR_create_direction_based_on_point(quiet, nullptr);
    EXPECT_EQ(SO_ask_update_option(fallback), SO_update_dont_update);

    // A point carrying a definition of another family: refused (an assertion
    // with checking), and the fallback is the plain direction along (1, 0, 0).
    tag_t odd = PlainPoint(1, 1, 1);
    SO_set_parms(odd, static_cast<SO_parms*>(OM_create_object(TestDirrParms::classId)));
    if (Checking()) {
        EXPECT_EQ(CodeOf([&] { DIRR_create_direction_from_point(odd, SO_update_within_modeling); }),
                  Error::kAssertionFailedCode);
    } else {
        EXPECT_EQ(DIRR_create_direction_from_point(odd, SO_update_within_modeling), NULL_TAG);
        ExpectNear3(DIRR_ask_direction(DIRR_create_direction_based_on_point(odd, nullptr)).data(), 1, 0, 0, 0);
    }
}

// A failed evaluation leaves the direction as it was; a status the update does
// not know is an internal error naming the direction.
TEST_F(Directions, UnknownEvaluationStatusIsAnInternalError) {
    const tag_t dirr = DIRR__create(part.Tag(), GivenStatusDirrParms::classId);
    DIRR__set_point(dirr, {1, 2, 3});
    DIRR__set_direction(dirr, {1, 0, 0});
    SO_parms* parms = SO_ask_parms(dirr);
    GivenStatusDirrParms::status = SO_evaluate_failed;
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_failed);
    ExpectNear3(DIRR_ask_point(dirr).data(), 1, 2, 3, 0);
    ExpectNear3(DIRR_ask_direction(dirr).data(), 1, 0, 0, 0);
    // A failed evaluation need not have left a unit vector: no assertion at any
    // checking level, and nothing written.
    GivenStatusDirrParms::written = {0, 2, 0};
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_failed);
    ExpectNear3(DIRR_ask_direction(dirr).data(), 1, 0, 0, 0);
    GivenStatusDirrParms::written = {0, 1, 0};
    GivenStatusDirrParms::status = static_cast<SO_evaluate_status_t>(7);
    const std::string text = RaisedText(Error::kInternalErrorCode, [&] { parms->update_so(SO_update_mode_initial); });
    EXPECT_NE(text.find("Unexpected evaluate status 7 encountered for direction " + std::to_string(dirr)),
              std::string::npos)
        << text;
    ExpectNear3(DIRR_ask_point(dirr).data(), 1, 2, 3, 0);
    GivenStatusDirrParms::status = SO_evaluate_ok;
    EXPECT_EQ(parms->update_so(SO_update_mode_initial), SO_update_changed);
    ExpectNear3(DIRR_ask_point(dirr).data(), 7, 7, 7, 0);
}

TEST_F(Directions, CreatorsRollBackWithTheirUndoMark) {
    OM_undo_mark_t mark = OM_set_undo_mark();
    tag_t dirr = Plain({1, 2, 3}, {0, 1, 0});
    DIRR_flip_direction(dirr);
    OM_rollback_to_mark(mark);
    EXPECT_FALSE(RM_is_entity(dirr));
}

// ---- Copy and paste ------------------------------------------------------------------------

class DirectionCopies : public Directions {
protected:
    // Copies through a new paste and ends it; the failures registered are kept.
    int Copy(tag_t source, tag_t* copy) {
        CMCP_closure* closure = CMCP_create_closure(false);
        int marks = OM_ask_undo_mark_count();
        int code = CMCP_copy_object(closure, source, copy);
        EXPECT_EQ(OM_ask_undo_mark_count(), marks);  // the copy's own mark is gone
        if (code == 0) {
            EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), source), *copy);
        }
        CMCP_delete_closure(closure);
        return code;
    }
    // The newest direction of the part: a failed paste hands out no copy.
    tag_t Newest() {
        tag_t state = NULL_TAG, last = NULL_TAG;
        RM_cycle_entities_by_type(part.Tag(), DIRR_ENTITY_TYPE, &state);
        while (tag_t t = RM_next_entity_of_type(part.Tag(), DIRR_ENTITY_TYPE, &state)) last = t;
        return last;
    }
};

TEST_F(DirectionCopies, PlainAndAssociativeCopiesKeepValuesAndDisplayState) {
    tag_t plain = Plain({1, 2, 3}, {0, 0, 1});
    OM_set_short(RM_ask_entity_of_tag(plain, 0), RM_entity::statusAttId,
                 static_cast<short>(RM_ask_entity_state(plain) | RM_STATUS_HIDDEN));
    tag_t copy = NULL_TAG;
    ASSERT_EQ(Copy(plain, &copy), 0);
    ASSERT_NE(copy, plain);
    ExpectNear3(DIRR_ask_point(copy).data(), 1, 2, 3, 0);
    ExpectNear3(DIRR_ask_direction(copy).data(), 0, 0, 1, 0);
    EXPECT_TRUE(RM_is_hidden(copy));
    EXPECT_FALSE(SO_is_so(copy));

    tag_t smart = Associative({4, 5, 6}, {1, 0, 0});
    ASSERT_EQ(Copy(smart, &copy), 0);
    ASSERT_TRUE(SO_is_so(copy));
    EXPECT_EQ(SO_ask_parms(copy)->GetClassId(), TestDirrParms::classId);
    EXPECT_NE(SO_ask_parms(copy), SO_ask_parms(smart));
    ExpectNear3(DIRR_ask_point(copy).data(), 4, 5, 6, 0);

    // Asked for no output, a copy makes nothing and answers the base's refusal.
    CMCP_closure* closure = CMCP_create_closure(false);
    const std::size_t before = OM_ask_object_count();
    EXPECT_NE(OM::TagToPointer<DIRR>(smart)->copy_so(closure, nullptr), 0);
    EXPECT_EQ(OM_ask_object_count(), before);
    CMCP_delete_closure(closure);
}

TEST_F(DirectionCopies, AFailedDefinitionCopyIsUndoneAndItsCodeAnswered) {
    tag_t smart = Associative({4, 5, 6}, {1, 0, 0});
    struct Case {
        int answered, raised;
    };
    // A parent that could not be copied, a raised paste failure, and another code.
    for (Case c : {Case{674413, 0}, Case{0, 674999}, Case{674487, 0}}) {
        TestDirrParms::copyCode = c.answered;
        TestDirrParms::copyRaises = c.raised;
        tag_t copy = NULL_TAG;
        EXPECT_EQ(Copy(smart, &copy), c.answered ? c.answered : c.raised);
        EXPECT_EQ(copy, NULL_TAG);
        // The plain copy made before the definition's stays, without definition.
        tag_t left = Newest();
        ASSERT_NE(left, smart);
        EXPECT_FALSE(SO_is_so(left));
        ExpectNear3(DIRR_ask_point(left).data(), 4, 5, 6, 0);
    }

    // A parent that could not be copied (each of its codes), the source out of
    // date: the copy is made again without definition, and the source keeps its
    // own. Any other code is answered as it came.
    RM_set_out_of_date_state(smart, true);
    TestDirrParms::copyRaises = 0;
    tag_t copy = NULL_TAG;
    for (int code : {674413, 674416, 674419, 674421, 674422, 674424, 674425}) {
        TestDirrParms::copyCode = code;
        copy = NULL_TAG;
        EXPECT_EQ(Copy(smart, &copy), 0) << code;
        ASSERT_NE(copy, NULL_TAG) << code;
        EXPECT_FALSE(SO_is_so(copy));
        ExpectNear3(DIRR_ask_direction(copy).data(), 1, 0, 0, 0);
        ASSERT_TRUE(SO_is_so(smart));
        EXPECT_EQ(SO_ask_parms(smart)->GetClassId(), TestDirrParms::classId);
    }
    for (int code : {674414, 674487}) {
        TestDirrParms::copyCode = code;
        copy = NULL_TAG;
        EXPECT_EQ(Copy(smart, &copy), code);
        EXPECT_EQ(copy, NULL_TAG);
    }
    RM_set_out_of_date_state(smart, false);

    // A raised paste failure is reported, marked as a known copy failure when its
    // code lies in the listed ranges, and its code answered.
    TestDirrParms::copyCode = 0;
    for (const auto& [code, known] : {std::pair{690000, true}, std::pair{690035, true}, std::pair{670001, true},
                                      std::pair{1400014, true}, std::pair{1070000, true}, std::pair{1070076, true},
                                      std::pair{3190190, true}, std::pair{690036, false}, std::pair{1070077, false}}) {
        TestDirrParms::copyRaises = code;
        testsupport::LogCapture log;
        EXPECT_EQ(Copy(smart, &copy), code);
        EXPECT_NE(log.Text().find("failed with error " + std::to_string(code)), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find("(a known copy failure)") != std::string::npos, known) << code;
    }

    // Internal errors travel on, the copy's mark gone.
    TestDirrParms::copyRaises = Error::kInternalErrorCode;
    CMCP_closure* closure = CMCP_create_closure(false);
    int marks = OM_ask_undo_mark_count();
    EXPECT_EQ(CodeOf([&] { CMCP_copy_object(closure, smart, &copy); }), Error::kInternalErrorCode);
    EXPECT_EQ(OM_ask_undo_mark_count(), marks);
    EXPECT_FALSE(SO_is_so(Newest()));  // what the definition's copy made is taken back
    CMCP_delete_closure(closure);
}

// ---- The class's own operations ---------------------------------------------------------------

TEST_F(Directions, IconJournalNameDisplayNavigatorAndRuleText) {
    tag_t plain = Plain({}, {1, 0, 0});
    SO* object = OM::TagToPointer<SO>(plain);
    char* icon = object->ask_icon_name();
    char* journal = object->ask_journal_class_name();
    EXPECT_STREQ(icon, "direction");
    EXPECT_STREQ(journal, "Direction");
    SM_free(icon);
    SM_free(journal);
    EXPECT_FALSE(object->is_displayable());

    object->get_navigator_substructure(nullptr);
    EXPECT_EQ(TestDirrParms::navigations, 0);
    tag_t smart = Associative({}, {1, 0, 0});
    OM::TagToPointer<SO>(smart)->get_navigator_substructure(nullptr);
    EXPECT_EQ(TestDirrParms::navigations, 1);

    char* text = nullptr;
    auto* dirr = OM::TagToPointer<DIRR>(plain);
    {
        // The inner rule text is freed: only the caller's text is left to free.
        testsupport::HostMemoryBalance balance;
        dirr->ask_rule_text(dirr, "vector", &text);
        EXPECT_EQ(std::string(text), "zw_so_askDirectionVector(HostPointer(" + std::to_string(plain) + "))");
        SM_free(text);
    }
    testsupport::ScratchPart other{"dirr_other.prt"};
    tag_t there = DIRR_create_doubles(other.Tag(), SO_update_within_modeling, {}, {1, 0, 0});
    dirr->ask_rule_text(OM::TagToPointer<DIRR>(there), "vector", &text);
    EXPECT_EQ(std::string(text).rfind("zw_so_askDirectionVector(HostPointer(\"", 0), 0u) << text;
    EXPECT_NE(std::string(text).find(", " + std::to_string(plain) + "))"), std::string::npos) << text;
    SM_free(text);
}

// ---- Old on-face directions --------------------------------------------------------------------

class OldFaceDirections : public Directions {
protected:
    void SetUp() override {
        Directions::SetUp();
        // A planar sheet 10 by 20 on the XY plane (kernel lengths): u along X, v along Y.
        TK_UVBOX_s box{{0, 0, 10, 20}};
        ASSERT_EQ(TK_SURF_make_sheet_body(testsupport::Plane(testsupport::Frame()), box, &body), TK_ERROR_no_errors);
        face = PX_create_solid_entity(part.Tag(), testsupport::FacesOf(body).at(0));
    }
    void TearDown() override { TK_ENTITY_delete(1, &body); }
    // An on-face direction stored as the older build did: no qv5 gate, u and v fractions.
    tag_t OnFace(int option, bool flip = false, tag_t section = NULL_TAG) {
        tag_t dirr = DIRR__create(part.Tag(), DIRR_on_surf_parmsClassId);
        auto* parms = static_cast<DIRR_on_surf_parms*>(SO_ask_parms(dirr));
        parms->SetFace(face);
        parms->SetUvElem(0, SCALAR_create_double(part.Tag(), SO_update_within_modeling, 0.5, 0));
        parms->SetUvElem(1, SCALAR_create_double(part.Tag(), SO_update_within_modeling, 0.25, 0));
        parms->SetOption(option);
        parms->SetFlip(flip);
        parms->SetSdir(section);
        DIRR__set_direction(dirr, {0, 0, 5});  // what was stored
        return dirr;
    }

    int body = 0;
    tag_t face = NULL_TAG;
};

TEST_F(OldFaceDirections, ReportTheFaceVectorByOption) {
    struct Case {
        int option;
        bool flip;
        tag_t section;
        Math::Vector3 expected;
    };
    tag_t angle = SCALAR_create_double(part.Tag(), SO_update_within_modeling, 90.0, 0);
    tag_t slanted = Plain({}, {1, 0, 1});
    // A plane's normal as section: projected too (an update would cut the planes).
    tag_t planeNormal = DIRR__create(part.Tag(), DIRR_plane_parmsClassId);
    DIRR__set_direction(planeNormal, {std::sqrt(0.5), 0, std::sqrt(0.5)});
    const Case
        cases
            [] =
                {
                    {0, false, NULL_TAG, {1, 0, 0}},
                    {1, false, NULL_TAG, {0, 1, 0}},
                    {2, false, NULL_TAG, {0, 0, 1}},
                    {2, true, NULL_TAG, {0, 0, -1}},
                    {3, false, angle, {0, 1, 0}},    // u turned by 90 degrees about the normal
                    {3, false, slanted, {1, 0, 0}},  // the direction projected into the tangent plane
                    {3, true, planeNormal, {-1, 0, 0}},
                    {7, false, angle, {0, 1, 0}},  // an option beyond the four takes the section rules
                };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        tag_t dirr = OnFace(c.option, c.flip, c.section);
        ExpectNear3(DIRR_ask_direction(dirr).data(), c.expected.x, c.expected.y, c.expected.z, 1e-12);
    }
    // A section without its input, or with one of another kind, has no vector:
    // (0, 0, 0), as for the query's other failures.
    ExpectNear3(DIRR_ask_direction(OnFace(3)).data(), 0, 0, 0, 0);
    ExpectNear3(DIRR_ask_direction(OnFace(3, false, PlainPoint(0, 0, 0))).data(), 0, 0, 0, 0);
}

TEST_F(OldFaceDirections, StoredVectorWhereTheFaceCannotBeRead) {
    // Current directions (qv5 gate, or absolute parameters) report what is stored.
    tag_t gated = OnFace(0);
    SO_set_version_gates(gated, SO_VERSION_CURRENT);
    ExpectNear3(DIRR_ask_direction(gated).data(), 0, 0, 5, 0);
    tag_t absolute = OnFace(0);
    SO_set_algorithm_version(absolute, DIRR_ALGORITHM_ABSOLUTE_UV);
    ExpectNear3(DIRR_ask_direction(absolute).data(), 0, 0, 5, 0);

    // A missing scalar or a sleeping face: the stored vector, unitised.
    tag_t noScalar = OnFace(0);
    static_cast<DIRR_on_surf_parms*>(SO_ask_parms(noScalar))->SetUvElem(1, NULL_TAG);
    ExpectNear3(DIRR_ask_direction(noScalar).data(), 0, 0, 1, 0);
    tag_t asleep = OnFace(1);
    RM_set_sleep_state(face, true);
    ExpectNear3(DIRR_ask_direction(asleep).data(), 0, 0, 1, 0);
    RM_set_sleep_state(face, false);

    // Directions of another kind are not on a face.
    EXPECT_FALSE(DIRR_is_on_surface(Plain({}, {1, 0, 0})));
    ExpectNear3(DIRR_ask_surf_direction(Plain({}, {1, 0, 0})).data(), 0, 0, 0, 0);
}
