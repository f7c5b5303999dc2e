// Datum axes and datum planes as outputs of features: the names their features
// give them, the feature that stands in for them as a proxy, and the copies of
// datums that link features made.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "startup/startup.h"
#include "docu/part.h"
#include "docu/rm.h"
#include "docu/so.h"
#include "frames/DAXIS.h"
#include "frames/DPLANE.h"
#include "frames/daxis.h"
#include "frames/dplane.h"
#include "numera/mtx.h"
#include "solidshape/datum_csys_feature.h"
#include "testsupport/expect.h"
#include "testsupport/part.h"
#include "timeline/cmcp.h"
#include "timeline/datum_features.h"
#include "timeline/face_features.h"
#include "timeline/frec.h"
#include "timeline/linked_features.h"
#include "timeline/proxy.h"

using namespace Orvo;
using Orvo::Math::Point3;
using testsupport::ExpectNear3;

namespace {

class DatumFeatures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LIBFIGUR_init_zwufun(); }
    void SetUp() override { CONTEXT_set_root_part_quiet(part.Tag()); }

    tag_t Axis() { return DAXIS_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {1, 0, 0}); }
    tag_t Plane(Point3 p = {0, 0, 0}) {
        MTX3_s m;
        MTX3_identity(&m);
        return DPLANE_create_doubles(part.Tag(), SO_update_within_modeling, p, m);
    }
    // A datum feature of the type (at the next time stamp) that made `datum`.
    tag_t FeatureOf(tag_t datum, const char* type) {
        const tag_t feature = FREC_create_typed(part.Tag(), ++stamp, type);
        FREC_add_output(feature, datum);
        return feature;
    }
    static std::string Sid(tag_t datum) {
        char* sid = static_cast<SO*>(TAG_ask_pointer_of_tag(datum))->GetSid();
        const std::string text = sid;
        SM_free(sid);
        return text;
    }
    static std::string EntitySid(tag_t datum) {
        char* sid = static_cast<SO*>(TAG_ask_pointer_of_tag(datum))->RM_entity::GetSid();
        const std::string text = sid;
        SM_free(sid);
        return text;
    }

    testsupport::ScratchPart part{"datum_features.prt"};
    int stamp = 0;
};

// A datum without feature is named as an entity; with one, by the feature's name
// and its role in the feature.
TEST_F(DatumFeatures, AxesAreNamedByTheirFeatureAndRole) {
    const tag_t plain = Axis();
    EXPECT_EQ(Sid(plain), EntitySid(plain));

    // A datum coordinate system: X, Y and Z by the parameters' axis index; an axis
    // that is none of them takes the last name.
    std::vector<tag_t> axes = {Axis(), Axis(), Axis(), Axis()};
    const tag_t csys = FREC_create_typed(part.Tag(), ++stamp, FEATURE_TYPE_DATUM_CSYS);
    const tag_t parms = DATUM_CSYS_PARMS_create(part.Tag(), false);
    const tag_t none[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    DATUM_CSYS_PARMS_set_components(parms, axes.data(), none);
    FREC_set_parms(csys, parms);
    for (const tag_t axis : axes) FREC_add_output(csys, axis);
    const std::string name = "DATUM_CSYS(" + std::to_string(stamp) + ")";
    EXPECT_EQ(Sid(axes[0]), name + " X axis");
    EXPECT_EQ(Sid(axes[1]), name + " Y axis");
    EXPECT_EQ(Sid(axes[2]), name + " Z axis");
    EXPECT_EQ(Sid(axes[3]), name + " Z axis");

    // On a path and at an intersection point: the first role that holds the axis.
    const struct {
        const char* type;
        int roles;
        std::vector<std::string> names;
    } features[] = {
        {FEATURE_TYPE_DATUM_ON_PATH,
         6,
         {" Primary tangent axis", " Primary normal axis", " Secondary tangent axis", " Secondary normal axis",
          " Orienting tangent axis", " Orienting normal axis"}},
        {FEATURE_TYPE_INTERSECTION_POINT,
         4,
         {" Intersection Point primary tangent axis", " Intersection Point primary normal axis",
          " Intersection Point secondary tangent axis", " Intersection Point secondary normal axis"}},
    };
    for (const auto& f : features) {
        for (int role = 0; role < f.roles; ++role) {
            const tag_t axis = Axis();
            tag_t held[6] = {Axis(), Axis(), Axis(), Axis(), Axis(), Axis()};
            held[role] = axis;
            if (role + 1 < f.roles) held[role + 1] = axis;  // a later role holding it too is not asked
            const tag_t feature = FeatureOf(axis, f.type);
            FREC_set_parms(feature, f.roles == 6 ? DOP_PARMS_create(part.Tag(), held, NULL_TAG)
                                                 : INTERSECTION_POINT_PARMS_create(part.Tag(), held));
            EXPECT_EQ(Sid(axis), f.type + ("(" + std::to_string(stamp) + ")") + f.names[role]) << role;
        }
        const tag_t stranger = Axis();  // in no role: the feature's name alone
        const tag_t feature = FeatureOf(stranger, f.type);
        const tag_t held[6] = {Axis(), Axis(), Axis(), Axis(), Axis(), Axis()};
        FREC_set_parms(feature, f.roles == 6 ? DOP_PARMS_create(part.Tag(), held, NULL_TAG)
                                             : INTERSECTION_POINT_PARMS_create(part.Tag(), held));
        EXPECT_EQ(Sid(stranger), f.type + ("(" + std::to_string(stamp) + ")"));
    }
    // Any other feature: its name alone.
    const tag_t placed = Axis();
    FeatureOf(placed, FEATURE_TYPE_DATUM_AXIS);
    EXPECT_EQ(Sid(placed), "DATUM_AXIS(" + std::to_string(stamp) + ")");
}

TEST_F(DatumFeatures, PlanesAreNamedByTheirFeatureAndRole) {
    const tag_t plain = Plane();
    EXPECT_EQ(Sid(plain), EntitySid(plain));

    std::vector<tag_t> planes = {Plane(), Plane(), Plane(), Plane()};
    const tag_t csys = FREC_create_typed(part.Tag(), ++stamp, FEATURE_TYPE_DATUM_CSYS);
    const tag_t parms = DATUM_CSYS_PARMS_create(part.Tag(), false);
    const tag_t none[3] = {NULL_TAG, NULL_TAG, NULL_TAG};
    DATUM_CSYS_PARMS_set_components(parms, none, planes.data());
    FREC_set_parms(csys, parms);
    for (const tag_t plane : planes) FREC_add_output(csys, plane);
    const std::string name = "DATUM_CSYS(" + std::to_string(stamp) + ")";
    EXPECT_EQ(Sid(planes[0]), name + " YZ plane");
    EXPECT_EQ(Sid(planes[1]), name + " XZ plane");
    EXPECT_EQ(Sid(planes[2]), name + " XY plane");
    EXPECT_EQ(Sid(planes[3]), name + " XY plane");

    // On a path: " Plane" for the plane the parameters report, nothing for another.
    const tag_t axes[6] = {};
    const tag_t onPath = Plane(), besides = Plane();
    const tag_t dop = FeatureOf(onPath, FEATURE_TYPE_DATUM_ON_PATH);
    FREC_add_output(dop, besides);
    FREC_set_parms(dop, DOP_PARMS_create(part.Tag(), axes, onPath));
    const std::string dopName = "DATUM_ON_PATH(" + std::to_string(stamp) + ")";
    EXPECT_EQ(Sid(onPath), dopName + " Plane");
    EXPECT_EQ(Sid(besides), dopName);
    const tag_t placed = Plane();
    FeatureOf(placed, FEATURE_TYPE_DATUM_PLANE);
    EXPECT_EQ(Sid(placed), "DATUM_PLANE(" + std::to_string(stamp) + ")");
}

// A context that wants no owning features, accepts nothing, or fails on the way.
class Context : public PROXY_context {
public:
    enum Mode { kWantsNone, kAcceptsNone, kFails } mode;
    explicit Context(Mode m) : mode(m) {}
    bool WantsProxies(const PROXY_query_s& query) const override {
        return mode != kWantsNone || query.kind != PROXY_QUERY_OWNING_FEATURE.kind;
    }
    bool Accepts(tag_t) const override {
        if (mode == kFails) throw std::runtime_error("context failed");
        return mode != kAcceptsNone;
    }
};

// The feature that owns a datum stands in for it as a set of objects, where the
// context (if any) asks for owning features and accepts the feature; a failure
// leaves nothing behind.
TEST_F(DatumFeatures, TheOwningFeatureIsTheProxyOfADatum) {
    int count = -1;
    PROXY_set** sets = nullptr;
    PROXY_ask_proxy_objects(part.Tag(), nullptr, &count, &sets);  // no provider
    EXPECT_EQ(count, 0);
    EXPECT_EQ(sets, nullptr);
    for (const tag_t datum : {Axis(), Plane()}) {
        count = -1;
        PROXY_ask_proxy_objects(datum, nullptr, &count, &sets);  // no feature
        EXPECT_EQ(count, 0);
        EXPECT_EQ(sets, nullptr);

        const tag_t feature = FeatureOf(datum, FEATURE_TYPE_DATUM_PLANE);
        PROXY_context any;
        for (PROXY_context* context : {static_cast<PROXY_context*>(nullptr), &any}) {
            PROXY_ask_proxy_objects(datum, context, &count, &sets);
            ASSERT_EQ(count, 1);
            EXPECT_EQ(sets[0]->Kind(), PROXY_SET_KIND_OBJECT);
            EXPECT_EQ(sets[0]->Objects(), std::vector<tag_t>{feature});
            delete sets[0];
            SM_free(sets);
        }
        for (const Context::Mode mode : {Context::kWantsNone, Context::kAcceptsNone}) {
            Context refusing(mode);
            PROXY_ask_proxy_objects(datum, &refusing, &count, &sets);
            EXPECT_EQ(count, 0) << mode;
            EXPECT_EQ(sets, nullptr) << mode;
        }
        Context failing(Context::kFails);
        count = -1;
        sets = reinterpret_cast<PROXY_set**>(&count);
        EXPECT_THROW(PROXY_ask_proxy_objects(datum, &failing, &count, &sets), Error::Severe);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(sets, nullptr);
    }
}

// A copy of a datum that a link feature made takes the source's place and its
// visibility: a link feature of the datum's own type whose body is the datum, or a
// linked datum coordinate system. A link feature of the datum's type with another
// body gives nothing.
TEST_F(DatumFeatures, CopiesOfLinkedDatumsTakeTheSourcesPlaceAndVisibility) {
    const tag_t sourceAxis = DAXIS_create_doubles(part.Tag(), SO_update_within_modeling, {0, 0, 0}, {0, 0, 4});
    const tag_t sourcePlane = Plane({0, 0, 3});
    const struct {
        LINKED_FEATURE_kind_t kind;
        bool bodyIsDatum;
        bool takesVisibility;
    } cases[] = {
        {LINKED_FEATURE_datum_extract, true, true},
        {LINKED_FEATURE_datum_csys, false, true},
        {LINKED_FEATURE_datum_extract, false, false},
        {LINKED_FEATURE_extract_point, true, false},
    };
    for (const auto& c : cases) {
        for (const bool axis : {true, false}) {
            const tag_t datum = axis ? DAXIS_create_extract(part.Tag(), SO_update_within_modeling, sourceAxis, NULL_TAG)
                                     : DPLANE_create_extract(part.Tag(), SO_update_within_modeling, sourcePlane,
                                                             NULL_TAG);
            const tag_t other = axis ? Axis() : Plane();
            const tag_t feature = LINKED_FEATURE_create(part.Tag(), ++stamp, c.kind, "Linked Datum");
            FREC_add_output(feature, datum);
            LINKED_FEATURE_set_tag(feature, LINKED_FEATURE_PARMS::bodyAttId, c.bodyIsDatum ? datum : other);
            const int want = c.kind == LINKED_FEATURE_datum_csys      ? RIPL_FEATURE_datum_csys
                             : c.kind != LINKED_FEATURE_datum_extract ? RIPL_FEATURE_other
                             : axis                                   ? RIPL_FEATURE_datum_axis
                                                                      : RIPL_FEATURE_datum_plane;
            EXPECT_EQ(Ripl_ask_feature_type(feature), want);
            SO_set_visibility_option(datum, 0);

            CMCP_closure* closure = CMCP_create_closure(false);
            tag_t sourceCopy = NULL_TAG, copy = NULL_TAG;
            ASSERT_EQ(CMCP_copy_object(closure, axis ? sourceAxis : sourcePlane, &sourceCopy), 0);
            ASSERT_EQ(CMCP_copy_object(closure, datum, &copy), 0);
            CMCP_delete_closure(closure);
            EXPECT_EQ(SO_ask_visibility_option(copy), c.takesVisibility ? 0 : 1) << c.kind << axis;
            if (axis) {
                double s[3], e[3];
                DAXIS_ask_end_points(copy, s, e);
                if (c.takesVisibility) ExpectNear3(e, 0, 0, 4, 0);
            }
        }
    }
    EXPECT_EQ(Ripl_ask_feature_type(FREC_create_typed(part.Tag(), ++stamp, FEATURE_TYPE_DATUM_AXIS)),
              RIPL_FEATURE_other);
    EXPECT_EQ(Ripl_ask_feature_type(NULL_TAG), RIPL_FEATURE_other);
}

// Copied into another part, a linked plane's copy that is a smart object keeps
// its own visibility; one without definition (a plain plane of a linked datum
// coordinate system) takes the source's.
TEST_F(DatumFeatures, CopiesOfLinkedPlanesInAnotherPart) {
    const tag_t sourcePlane = Plane({0, 0, 3});
    const tag_t smart = DPLANE_create_extract(part.Tag(), SO_update_within_modeling, sourcePlane, NULL_TAG);
    const tag_t plain = Plane({0, 0, 5});
    const struct {
        tag_t datum;
        LINKED_FEATURE_kind_t kind;
        bool takesVisibility;
    } cases[] = {{smart, LINKED_FEATURE_datum_extract, false}, {plain, LINKED_FEATURE_datum_csys, true}};
    testsupport::ScratchPart elsewhere{"datum_features_elsewhere.prt"};
    for (const auto& c : cases) {
        const tag_t feature = LINKED_FEATURE_create(part.Tag(), ++stamp, c.kind, "Linked Datum");
        FREC_add_output(feature, c.datum);
        LINKED_FEATURE_set_tag(feature, LINKED_FEATURE_PARMS::bodyAttId, c.datum);
        SO_set_visibility_option(c.datum, 0);
        CONTEXT_set_work_part(elsewhere.Tag());
        CMCP_closure* closure = CMCP_create_closure(false);
        tag_t sourceCopy = NULL_TAG, copy = NULL_TAG;
        ASSERT_EQ(CMCP_copy_object(closure, sourcePlane, &sourceCopy), 0);
        ASSERT_EQ(CMCP_copy_object(closure, c.datum, &copy), 0);
        CMCP_delete_closure(closure);
        CONTEXT_set_work_part(part.Tag());
        EXPECT_EQ(PART_ask_part_of_object(copy), elsewhere.Tag());
        EXPECT_EQ(SO_is_so(copy), c.datum == smart);
        EXPECT_EQ(SO_ask_visibility_option(copy), c.takesVisibility ? 0 : 1) << c.kind;
    }
}

}  // namespace
