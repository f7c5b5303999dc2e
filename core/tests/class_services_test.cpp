// The class table of services: lookup through superclasses, occurrences served by
// their prototype's class, the refusals of registration and lookup, and the host
// hooks dispatching through it. The classes are the test's own. The tests that
// need the makers of evaluator kinds and sketch arcs free run in a process of
// their own, where the library is not started (other tests of this program start
// it, and its families take those makers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/om_class.h"
#include "calculus/evaluator.h"
#include "core/class_services.h"
#include "docutools/docutools.h"
#include "planar/sket.h"
#include "planar/skt_arc.h"
#include "solidshape/trcrv.h"
#include "testsupport/entities.h"
#include "testsupport/fresh_process.h"
#include "testsupport/log.h"
#include "testsupport/occurrences.h"
#include "testsupport/part.h"

namespace {

using Parent = testsupport::TypedEntity<7101>;
using Other = testsupport::TypedEntity<7102>;
using Plain = testsupport::TypedEntity<7103>;

int DisplayableClass() { return OM_lookup_class("Orvo::RM_displayable_entity"); }

// What the test's services were asked last.
std::vector<tag_t> g_asked;

// The tag is recorded before the curve is built, so a test can read from g_asked which object the
// dispatch handed over. The curve belongs to the caller, which frees it with evcrvf.
CALC_CURVE_struct_s* LineOf(tag_t tag) {
    g_asked.push_back(tag);
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    return ev03p1(ev03p0(a, b));
}
// A service that is present but yields nothing. The lookup test uses it as a second address to
// tell the superclass's entry from the one that holds LineOf.
CALC_CURVE_struct_s* NoCurve(tag_t tag) {
    g_asked.push_back(tag);
    return nullptr;
}
// The return value is the status, 0 for success, and the entity comes back through the pointer. 42
// names no object of the test; it only has to be recognisable, and different from MakeSeven's 7,
// so that the result shows which maker ran.
int MakeFortyTwo(CALC_CURVE_struct_s*, tag_t* entity) {
    *entity = 42;
    return 0;
}
int MakeSeven(CALC_CURVE_struct_s*, tag_t* entity) {
    *entity = 7;
    return 0;
}
tag_t ArcFortyThree(tag_t, const double[9], const double[6]) { return 43; }
tag_t NoArc(tag_t, const double[9], const double[6]) { return NULL_TAG; }
bool AtOneTwoThree(tag_t, double position[3]) {
    position[0] = 1, position[1] = 2, position[2] = 3;
    return true;
}
// A plane through (0, 0, 5) facing along z; the dispatch test recognises it by that 5.
bool UpAtFive(tag_t, SKET_plane_s* plane) {
    *plane = SKET_plane_s{{0, 0, 5}, {0, 0, 1}, 0, {}};
    return true;
}

// The class table outlasts a single test, so the fixture clears what the tests put into it. Every
// test registers on the classes listed in TearDown and on no others; a test that uses a further
// class must add it there.
class ClassServices : public ::testing::Test {
protected:
    void SetUp() override { g_asked.clear(); }
    // Runs over all four classes whatever the test registered, so unregistering has to accept a
    // class without an entry. DisplayableClass is included because an entry left on the superclass
    // would be inherited by the other classes in later tests.
    void TearDown() override {
        for (int cls : {Parent::Register(), Other::Register(), Plain::Register(), DisplayableClass()})
            CLASS_unregister_services(cls);
        CLASS_install_host_hooks();
    }
    // Value initialisation leaves every other service null, and a null service counts as one the
    // class does not offer, so lookup goes on to the superclass for it.
    static CLASS_services_s Curves(CALC_CURVE_struct_s* (*evaluator)(tag_t)) {
        CLASS_services_s s{};
        s.curve_evaluator = evaluator;
        return s;
    }
    testsupport::ScratchPart part{"core_class_services.prt"};
};

TEST_F(ClassServices, AClassTakesItsOwnEntryThenItsNearestSuperclassesPerService) {
    CLASS_services_s base{};
    base.point_position = &AtOneTwoThree;
    base.curve_evaluator = &NoCurve;
    ASSERT_EQ(CLASS_register_services(DisplayableClass(), base), 0);
    ASSERT_EQ(CLASS_register_services(Parent::Register(), Curves(&LineOf)), 0);

    // Both entries offer a curve evaluator here, so the result shows that the class's own comes
    // first.
    const CLASS_services_s* own = CLASS_find_services(Parent::Register(), CLASS_SERVICE_curve_evaluator);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->curve_evaluator, &LineOf);
    // A service its own entry lacks comes from the superclass's.
    const CLASS_services_s* inherited = CLASS_find_services(Parent::Register(), CLASS_SERVICE_point_position);
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(inherited->point_position, &AtOneTwoThree);
    // Plain has no entry at all and gets the superclass's evaluator. No class on its path offers a
    // datum plane, so the next lookup ends in null.
    EXPECT_EQ(CLASS_find_services(Plain::Register(), CLASS_SERVICE_curve_evaluator)->curve_evaluator, &NoCurve);
    EXPECT_EQ(CLASS_find_services(Plain::Register(), CLASS_SERVICE_datum_plane), nullptr);

    // Registering again replaces the entry; unregistering uncovers the superclass's.
    ASSERT_EQ(CLASS_register_services(Parent::Register(), Curves(&NoCurve)), 0);
    EXPECT_EQ(CLASS_find_services(Parent::Register(), CLASS_SERVICE_curve_evaluator)->curve_evaluator, &NoCurve);
    CLASS_unregister_services(Parent::Register());
    // Compares the entry pointers, not only the function in them: lookup hands out the
    // superclass's entry itself, not a merged copy made for the subclass.
    EXPECT_EQ(CLASS_find_services(Parent::Register(), CLASS_SERVICE_curve_evaluator),
              CLASS_find_services(DisplayableClass(), CLASS_SERVICE_curve_evaluator));
}

TEST_F(ClassServices, ALookupThatFindsNothingNamesTheClass) {
    const tag_t plain = Plain::Create(part.Tag());
    const std::string log = testsupport::LogAt(1, [&] { EXPECT_EQ(evcrvu(plain), nullptr); });
    EXPECT_NE(log.find("evcrvu: class Test::Entity7103 has no curve evaluator"), std::string::npos) << log;
    // A tag without an object fails before any class is known, so the message carries the tag
    // instead of a class name.
    const std::string none = testsupport::LogAt(1, [&] { EXPECT_EQ(evcrvu(987654u), nullptr); });
    EXPECT_NE(none.find("evcrvu: tag 987654: tag names no object"), std::string::npos) << none;
    // Questions whose answer "none" is no refusal say nothing.
    EXPECT_EQ(testsupport::LogAt(
                  1, [&] { EXPECT_EQ(CLASS_find_services_of_tag(plain, CLASS_SERVICE_datum_plane), nullptr); }),
              "");
    // The same failing call as above, now at log level 0, where the refusal is not written.
    EXPECT_EQ(testsupport::LogAt(0, [&] { evcrvu(plain); }), "");
}

TEST_F(ClassServices, RefusedRegistrationsChangeNothing) {
    testsupport::ExpectInFreshProcess([&] {
        CLASS_services_s maker{};
        maker.curve_kinds_made = CLASS_curve_kind_bit(CALC_CURVE_LINE);
        maker.make_entity_from_curve = &MakeFortyTwo;
        maker.make_sketch_arc = &ArcFortyThree;
        ASSERT_EQ(CLASS_register_services(Parent::Register(), maker), 0);

        // The kinds and the function that makes them are valid only together. This entry names a
        // kind without a maker and the next a maker without a kind; both are refused as bad
        // services.
        CLASS_services_s kindsOnly{};
        kindsOnly.curve_kinds_made = CLASS_curve_kind_bit(CALC_CURVE_ARC);
        CLASS_services_s makerOnly{};
        makerOnly.make_entity_from_curve = &MakeSeven;
        CLASS_services_s sameKind = maker;
        // The arc maker is cleared so that the line kind is the only thing this entry and Parent's
        // both claim. Otherwise the refusal could come from either.
        sameKind.make_sketch_arc = nullptr;
        sameKind.make_entity_from_curve = &MakeSeven;
        CLASS_services_s arcs{};
        arcs.make_sketch_arc = &NoArc;
        const struct {
            int classId;
            CLASS_services_s services;
            int code;
        } cases[] = {
            {0, Curves(&LineOf), CLASS_ERR_unknown_class},
            {-3, Curves(&LineOf), CLASS_ERR_unknown_class},
            {1 << 28, Curves(&LineOf), CLASS_ERR_unknown_class},
            {Other::Register(), kindsOnly, CLASS_ERR_bad_services},
            {Other::Register(), makerOnly, CLASS_ERR_bad_services},
            {Other::Register(), sameKind, CLASS_ERR_service_taken},
            {Other::Register(), arcs, CLASS_ERR_service_taken},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(CLASS_register_services(c.classId, c.services), c.code) << c.classId << " " << c.code;
            // Checked after every refusal, so that a registration which stored part of its entry
            // before failing would show up at the case that caused it. The two checks below make
            // sure Parent still holds the line kind and the arc maker.
            EXPECT_EQ(CLASS_find_services(Other::Register(), CLASS_SERVICE_make_entity_from_curve), nullptr);
            EXPECT_EQ(CLASS_ask_curve_entity_maker(CALC_CURVE_LINE, "test")->make_entity_from_curve, &MakeFortyTwo);
            EXPECT_EQ(CLASS_ask_sketch_arc_maker("test")->make_sketch_arc, &ArcFortyThree);
        }
        // A family's registration raises the refusal's code.
        try {
            // The same entry that was refused with a return code above; here the code has to
            // arrive in an exception, and reaching the next line is a failure.
            CLASS_register_family_services(Other::Register(), sameKind);
            ADD_FAILURE() << "no raise";
        } catch (const Orvo::Error::Exception& e) {
            EXPECT_EQ(e.Code(), CLASS_ERR_service_taken);
        }
        // Once the first class gives the kind up, another may take it.
        CLASS_unregister_services(Parent::Register());
        // Succeeds with the very entry refused before, so unregistering must release the claim on
        // the line kind and not only remove Parent's entry.
        EXPECT_EQ(CLASS_register_services(Other::Register(), sameKind), 0);
    });
}

TEST_F(ClassServices, TheHostHooksDispatchByClass) {
    testsupport::ExpectInFreshProcess([&] {
        const tag_t entity = Parent::Create(part.Tag());
        ASSERT_EQ(CLASS_register_services(Parent::Register(), Curves(&LineOf)), 0);
        CALC_CURVE_struct_s* curve = evcrvu(entity);
        ASSERT_NE(curve, nullptr);
        // Comparing the whole list also proves that the evaluator was asked exactly once.
        EXPECT_EQ(g_asked, std::vector<tag_t>{entity});

        // An occurrence goes to its prototype's class, which receives the occurrence.
        testsupport::ScratchPart assembly("core_class_services_assembly.prt");
        const tag_t occurrence = testsupport::OccurrenceIn(assembly.Tag(), part.Tag(), entity, 1.0);
        ASSERT_NE(occurrence, NULL_TAG);
        // Only the tag that reached the service matters here, so the curve is freed at once.
        evcrvf(evcrvu(occurrence));
        EXPECT_EQ(g_asked.back(), occurrence);

        // Entities from evaluator curves by kind, sketch arcs by the one class that makes them.
        tag_t made = NULL_TAG;
        int status = -1;
        // No class makes lines yet. The status starts at -1, so the expected error must have been
        // written by the call.
        kcrvev(curve, &made, &status);
        EXPECT_EQ(status, PX_ERROR_wrong_type);
        CLASS_services_s maker{};
        maker.curve_kinds_made = CLASS_curve_kind_bit(CALC_CURVE_LINE);
        maker.make_entity_from_curve = &MakeFortyTwo;
        ASSERT_EQ(CLASS_register_services(Other::Register(), maker), 0);
        // The maker is chosen by the curve's kind, not by the entity it came from: the curve was
        // evaluated from a Parent entity, yet Other's maker answers.
        kcrvev(curve, &made, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(made, 42u);
        // Freed only now because both conversions above read the same curve, and neither takes it
        // over.
        evcrvf(curve);

        // Three points of a half circle of radius 5 about the origin, with the middle one at its
        // top. The arc tag starts at 99 so that the check for NULL_TAG shows the failing call
        // resets it.
        const double a[3] = {5, 0, 0}, on[3] = {0, 5, 0}, b[3] = {-5, 0, 0};
        tag_t arc = 99;
        EXPECT_EQ(skt126(part.Tag(), a, on, b, false, nullptr, &arc), SKET_ERR_no_arc_maker);
        EXPECT_EQ(arc, NULL_TAG);
        CLASS_services_s arcs{};
        arcs.make_sketch_arc = &NoArc;  // a maker that makes nothing is no success
        ASSERT_EQ(CLASS_register_services(Plain::Register(), arcs), 0);
        EXPECT_EQ(skt126(part.Tag(), a, on, b, false, nullptr, &arc), SKET_ERR_no_arc_maker);
        arcs.make_sketch_arc = &ArcFortyThree;
        // Plain already holds the arc maker, and replacing its own entry is not a clash; the taken
        // error is for another class's claim.
        ASSERT_EQ(CLASS_register_services(Plain::Register(), arcs), 0);
        EXPECT_EQ(skt126(part.Tag(), a, on, b, false, nullptr, &arc), 0);
        EXPECT_EQ(arc, 43u);

        // Positions of points and planes of datum planes, by the entity's class.
        CLASS_services_s pointsAndPlanes = Curves(&LineOf);
        // Built on top of the curve entry because registering replaces Parent's whole entry; a
        // service left out here would be lost.
        pointsAndPlanes.point_position = &AtOneTwoThree;
        pointsAndPlanes.datum_plane = &UpAtFive;
        ASSERT_EQ(CLASS_register_services(Parent::Register(), pointsAndPlanes), 0);
        double box[6];
        int flag = 0;
        const double along[3] = {1, 0, 0};
        EXPECT_EQ(TRCRV_get_ent_bound_box(entity, along, box, &flag), 0);
        EXPECT_EQ(flag, 1);
        // The box of a point closes on its position (1, 2, 3): the first element is its x and the
        // last its z.
        EXPECT_EQ(box[0], 1.0);
        EXPECT_EQ(box[5], 3.0);
        SKET_plane_s plane;
        EXPECT_TRUE(SKET_ask_plane(entity, &plane));
        EXPECT_EQ(plane.point[2], 5.0);
        // Other is registered, but only as a maker of lines, so the question for a plane gets the
        // answer false.
        EXPECT_FALSE(SKET_ask_plane(Other::Create(part.Tag()), &plane));
    });
}

}  // namespace
