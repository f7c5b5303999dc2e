// The automation class DatumPlane: origin and normal read, corner points written
// and read (an occurrence and a smart datum plane refused changing nothing), the
// feature, and the reverse-section flag of the feature's constraint record (an
// occurrence refused by the setter, read through its prototype by the getter);
// datum-plane features converted into planes ("PlaneCollection" "CreatePlane").
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "automation/ja_datum_plane.h"
#include "automation/ja_iplane.h"
#include "automation/ja_plane_collection.h"
#include "automation/ja_protocol.h"
#include "bedrock/property.h"
#include "core/entity_types.h"
#include "core/es_dplane.h"
#include "core/es_line.h"
#include "core/es_point.h"
#include "docutools/docutools.h"
#include "docutools/solid.h"
#include "frames/dplane.h"
#include "frames/plane.h"
#include "numera/mtx.h"
#include "testsupport/automation.h"
#include "testsupport/curves.h"
#include "testsupport/entities.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/kernel.h"
#include "testsupport/occurrences.h"
#include "scriptor/property_mapper.h"
#include "show/display_changes.h"
#include "solidshape/datum_constr.h"
#include "bedrock/debug.h"
#include "docu/rm.h"
#include "docu/update.h"
#include "solidshape/constr_plane_methods.h"
#include "testsupport/log.h"
#include "timeline/edge_refs.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

namespace {

using Orvo::Math::Point3;
using Orvo::Math::Vector3;

class DatumPlaneAutomation : public testsupport::AutomationTest {
protected:
    // A datum plane through (1, 2, 3) whose normal is X (axes Y, Z, X).
    tag_t DatumPlane() {
        MTX3_s m;
        const double rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
        std::copy(rows, rows + 9, m.m);
        return DPLANE_create_doubles(part, SO_update_within_modeling, {1, 2, 3}, m);
    }
    // A feature record whose outputs hold the datum plane, with the parameters.
    tag_t FeatureOf(tag_t dplane, tag_t parms) {
        const tag_t record = FREC_create(part, 1);
        Orvo::OM::Object* recordObject = TAG_ask_pointer_of_tag(record);
        OM_set_array_length(recordObject, Orvo::FEATURE_RECORD::outputsAttId, 1);
        OM_set_tags(recordObject, Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &dplane);
        FREC_set_parms(record, parms);
        return record;
    }
    // A datum plane made by a datum-plane feature.
    tag_t FeatureDatumPlane() {
        const tag_t dplane = DatumPlane();
        FeatureOf(dplane, DATUM_PLANE_PARMS_create(part, dplane));
        return dplane;
    }
};

TEST_F(DatumPlaneAutomation, PlacementAndCornerPoints) {
    const tag_t dplane = DatumPlane();
    Point3 origin{};
    Vector3 normal{};
    EXPECT_EQ(XJA_DATUM_PLANE_get_origin(dplane, &origin), 0);
    EXPECT_EQ(XJA_DATUM_PLANE_get_normal(dplane, &normal), 0);
    testsupport::ExpectNear3(origin, 1, 2, 3, 0.0);
    testsupport::ExpectNear3(normal, 1, 0, 0, 1e-15);

    // Corners in the plane leave its display as it is, beyond the redraw; a
    // first or third corner off it (only the second and fourth are not looked
    // at) has the display rebuilt, regenerated with it (the rebuild's flag).
    const auto rebuilds = [&] {
        int count = 0;
        for (const auto& change : Orvo::Show::DisplayChanges())
            if (change.call == "display_datum_plane" && change.tags == std::vector<tag_t>{dplane} && change.count == 1)
                ++count;
        return count;
    };
    Orvo::Show::ClearDisplayChanges();
    const Point3 c1{1, 0, 0}, c2{1, 4, 0}, c3{1, 4, 5}, c4{1, 0, 5};
    const Point3 off{1 + 1e-6, 4, 5}, offSecond{1.5, 4, 0};
    EXPECT_EQ(XJA_DATUM_PLANE_set_corner_points(dplane, &c1, &offSecond, &c3, &c4), 0);
    EXPECT_EQ(rebuilds(), 0);
    EXPECT_EQ(XJA_DATUM_PLANE_set_corner_points(dplane, &c1, &c2, &off, &c4), 0);
    EXPECT_EQ(rebuilds(), 1);
    EXPECT_EQ(XJA_DATUM_PLANE_set_corner_points(dplane, &off, &c2, &c3, &c4), 0);
    EXPECT_EQ(rebuilds(), 2);
    EXPECT_EQ(XJA_DATUM_PLANE_set_corner_points(dplane, &c1, &c2, &c3, &c4), 0);
    EXPECT_EQ(rebuilds(), 2);
    Point3 r[4];
    EXPECT_EQ(XJA_DATUM_PLANE_get_corner_points(dplane, &r[0], &r[1], &r[2], &r[3]), 0);
    testsupport::ExpectNear3(r[0], 1, 0, 0, 0.0);
    testsupport::ExpectNear3(r[2], 1, 4, 5, 0.0);
    testsupport::ExpectNear3(r[3], 1, 0, 5, 0.0);

    // Through an occurrence: read as given, a write refused.
    const tag_t assembly = testsupport::NewPart("dplane_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, dplane, 100.0);
    ASSERT_NE(occurrence, NULL_TAG);
    EXPECT_EQ(XJA_DATUM_PLANE_get_origin(occurrence, &origin), 0);
    testsupport::ExpectNear3(origin, 101, 2, 3, 1e-9);
    const Point3 far{9, 9, 9};
    EXPECT_EQ(XJA_DATUM_PLANE_set_corner_points(occurrence, &far, &far, &far, &far), JA_ERR_OCCURRENCE);
    bool reversed = true;
    EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(occurrence, true), JA_ERR_OCCURRENCE);
    PART_close(assembly);

    // A datum plane its definition computes keeps its corners.
    testsupport::MakeSmart(dplane);
    EXPECT_EQ(XJA_DATUM_PLANE_set_corner_points(dplane, &far, &far, &far, &far), JA_ERR_SMART_OBJECT);
    EXPECT_EQ(XJA_DATUM_PLANE_get_corner_points(dplane, &r[0], &r[1], &r[2], &r[3]), 0);
    testsupport::ExpectNear3(r[1], 1, 4, 0, 0.0);

    tag_t feature = 7;
    EXPECT_EQ(XJA_DATUM_PLANE_get_feature(dplane, &feature), 0);
    EXPECT_EQ(feature, NULL_TAG);
    EXPECT_EQ(JAX_DATUM_PLANE_get_reverse_section(NULL_TAG, &reversed), 0);
    EXPECT_FALSE(reversed);
}

// The reverse-section flag lives in the section constraint of the feature's
// record. Datum planes keep no section constraint, so the flag reads false and a
// write leaves the record as it was (answering 0). A datum plane no feature made
// reads false and refuses a write; a feature whose record cannot be read makes
// both fail with the record's code; an occurrence reads its prototype's.
TEST_F(DatumPlaneAutomation, ReverseSectionOfTheFeatureRecord) {
    const tag_t dplane = FeatureDatumPlane();
    const tag_t feature = MODL_ask_feature_of_rm_entity(dplane);
    ASSERT_NE(feature, NULL_TAG);
    tag_t read = NULL_TAG;
    EXPECT_EQ(XJA_DATUM_PLANE_get_feature(dplane, &read), 0);
    EXPECT_EQ(read, feature);
    // Without the part's timeline data no feature is asked for.
    PART_set_partially_loaded(part, true);
    EXPECT_EQ(XJA_DATUM_PLANE_get_feature(dplane, &read), 0);
    EXPECT_EQ(read, NULL_TAG);
    PART_set_partially_loaded(part, false);

    CONSTR_MNGMT_data_t before, after;
    ASSERT_EQ(DATUM_CONSTR_get_constraint_data(FREC_ask_parms(feature), false, &before), 0);
    bool reversed = true;
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(dplane, &reversed), 0);
    EXPECT_FALSE(reversed);
    EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(dplane, true), 0);
    ASSERT_EQ(DATUM_CONSTR_get_constraint_data(FREC_ask_parms(feature), false, &after), 0);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    const tag_t assembly = testsupport::NewPart("dplane_section_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, dplane, 10.0);
    reversed = true;
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(occurrence, &reversed), 0);
    EXPECT_FALSE(reversed);
    // The feature of an occurrence is its prototype's.
    EXPECT_EQ(XJA_DATUM_PLANE_get_feature(occurrence, &read), 0);
    EXPECT_EQ(read, feature);
    PART_close(assembly);

    const tag_t plain = DatumPlane();
    reversed = true;
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(plain, &reversed), 0);
    EXPECT_FALSE(reversed);
    EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(plain, true), DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE);

    // A feature whose parameters are of another kind.
    const tag_t other = DatumPlane();
    FeatureOf(other, NULL_TAG);
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(other, &reversed), DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE);
    EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(other, true), DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE);
}

// The datum-plane calls of a session replay into the part as recorded.
TEST_F(DatumPlaneAutomation, ASessionReplaysAsRecorded) {
    const tag_t dplane = FeatureDatumPlane();
    const std::string original = testsupport::Journaled([&] {
        bool reversed = false;
        XJA_DATUM_PLANE_set_reverse_section(dplane, true);
        XJA_DATUM_PLANE_get_reverse_section(dplane, &reversed);
        tag_t feature = NULL_TAG;
        XJA_DATUM_PLANE_get_feature(dplane, &feature);
        Point3 origin{};
        XJA_DATUM_PLANE_get_origin(dplane, &origin);
    });
    EXPECT_NE(original.find("SetReverseSection"), std::string::npos) << original;
    const auto [result, replayed] = testsupport::ReplayRecorded(original, part);
    EXPECT_TRUE(result.ok) << result.failure << " at line " << result.failedLine << "\n" << original;
    EXPECT_EQ(replayed, original);
}

// By name: the placement and the feature are read, a write of a read-only
// property answers 0 and changes nothing; the reverse-section flag is read.
TEST_F(DatumPlaneAutomation, PropertiesByName) {
    const tag_t dplane = FeatureDatumPlane();
    Orvo::Property::Owner& owner = *Orvo::SCRIPTOR::PropertyMapper::GetPropertyOwner("DatumPlane");
    Orvo::OM::Object* object = TAG_ask_pointer_of_tag(dplane);
    double read[3];
    std::unique_ptr<Orvo::Property::Value> normal(owner.GetProperty(object, "normal"));
    normal->GetVector(read);
    testsupport::ExpectNear3(read, 1, 0, 0, 1e-15);
    const double moved[3] = {9, 9, 9};
    Orvo::Property::Point value;
    value.SetValue(moved);
    EXPECT_EQ(owner.SetProperty(object, "Origin", &value), 0);
    std::unique_ptr<Orvo::Property::Value> origin(owner.GetProperty(object, "Origin"));
    origin->GetPoint(read);
    testsupport::ExpectNear3(read, 1, 2, 3, 0.0);
    std::unique_ptr<Orvo::Property::Value> feature(owner.GetProperty(object, "Feature"));
    EXPECT_NE(feature->GetTag(), NULL_TAG);
    std::unique_ptr<Orvo::Property::Value> section(owner.GetProperty(object, "reverse_section"));
    EXPECT_FALSE(section->GetLogical());
}

// ---- Conversion of datum-plane features into planes -------------------------------

// A datum plane's feature whose constraint record the test stages: the record
// reader of the datum planes answers the staged record for that datum plane.
class DatumPlaneConversion : public DatumPlaneAutomation {
protected:
    struct Constraint {
        tag_t geom;
        int code;
        int kind;
    };
    void SetUp() override {
        DatumPlaneAutomation::SetUp();
        DATUM_CONSTR_ask_record_services(&s_reader, &s_writer);
        DATUM_CONSTR_set_record_services(&Staged, s_writer);
    }
    void TearDown() override {
        DATUM_CONSTR_set_record_services(s_reader, s_writer);
        s_staged = {};
        DatumPlaneAutomation::TearDown();
    }
    static int Staged(tag_t dplane, CONSTR_MNGMT_data_t* record) {
        if (dplane != s_stagedPlane) return s_reader(dplane, record);
        *record = s_staged;
        return 0;
    }
    // A datum-plane feature (absolute or not) whose record holds the constraints.
    tag_t Feature(bool absolute, int version, std::vector<Constraint> constraints, int method = 0) {
        const tag_t dplane = DatumPlane();
        const tag_t feature = FeatureOf(
            dplane, absolute ? ABS_DPLANE_PARMS_create(part, dplane) : DATUM_PLANE_PARMS_create(part, dplane));
        CONSTR_MNGMT_init_data(&s_staged);
        s_staged.num_constraints = s_staged.num_geoms = static_cast<int>(constraints.size());
        for (std::size_t i = 0; i < constraints.size(); ++i) {
            s_staged.constraints[i].geom = constraints[i].geom;
            s_staged.constraints[i].geom_code = constraints[i].code;
            s_staged.constraints[i].kind = constraints[i].kind;
        }
        s_staged.version = version;
        s_staged.method_type = method;
        s_stagedPlane = dplane;
        return feature;
    }
    tag_t Point(double x) {
        const double at[3] = {x, 0, 0};
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at, &point);
        return point;
    }
    tag_t Line(double x) {
        const double ends[6] = {x, 0, 0, x, 1, 0};
        tag_t line = NULL_TAG;
        ES_create_line_in_part(part, ends, &line);
        return line;
    }
    // The side face (a face entity) of a cylinder about Z, or its face of another class.
    tag_t CylinderFace(int faceClass = TK_CLASS_cyl) {
        const TK_AXIS2_sf_s frame = testsupport::Frame();
        int body = 0;
        EXPECT_EQ(TK_BODY_create_solid_cyl(0.002, 0.01, &frame, &body), TK_ERROR_no_errors);
        PX_create_body_entities(part, body);
        for (int face : testsupport::FacesOf(body))
            if (PX_face_ask_type(pxlook(face)) == faceClass) return pxlook(face);
        return NULL_TAG;
    }
    static CONSTR_MNGMT_data_t Record(tag_t plane) {
        CONSTR_MNGMT_data_t data;
        PLANE__ask_data(plane, &data);
        return data;
    }

    static inline DATUM_CONSTR_record_reader_fn_t s_reader = nullptr;
    static inline DATUM_CONSTR_record_writer_fn_t s_writer = nullptr;
    static inline CONSTR_MNGMT_data_t s_staged{};
    static inline tag_t s_stagedPlane = NULL_TAG;
};

constexpr int kOther = CONSTR_GEOM_OTHER;

// The method comes from the record, else from the constraint manager's first
// method, else (absolute datum planes) Fixed, else from the kinds of records older
// than the version that records methods. The plane sits exactly where the datum
// plane is, whatever its constraints would solve to.
TEST_F(DatumPlaneConversion, MethodsOfTheRecordAndExactPlacement) {
    struct Case {
        const char* name;
        bool absolute;
        int version;
        std::vector<Constraint> constraints;
        int method;  // recorded
        int expected;
    };
    const tag_t other = DatumPlane();
    const tag_t a = Point(1), b = Point(2), c = Point(3), l1 = Line(0), l2 = Line(5);
    const std::vector<Case> cases = {
        {"a distance", false, 0, {{other, CONSTR_GEOM_PLANE, CONSTR_KIND_DISTANCE}}, 0, 19},
        {"three points", false, 0, {{a, 1, 0}, {b, 1, 0}, {c, 1, 0}}, 0, 25},
        {"an absolute datum plane", true, 0, {}, 0, 38},
        {"no constraints", false, 0, {}, 0, 0},
        {"an angle by its kinds", false, 100, {{l1, kOther, CONSTR_KIND_ANGLE}, {l2, kOther, 0}}, 0, 20},
        {"a distance by its kind", false, 100, {{l1, kOther, CONSTR_KIND_DISTANCE}}, 0, 19},
        {"kinds of a record that keeps methods", false, 2048, {{l1, kOther, 6}, {l2, kOther, 0}}, 0, 0},
        {"a recorded method", false, 0, {{a, 1, 0}, {l1, CONSTR_GEOM_LINE, CONSTR_KIND_PERPENDICULAR}}, 22, 22},
        {"a curve section by its kind", false, 100, {{l1, kOther, CONSTR_KIND_SECTION}}, 0, 21},
        {"a section and a point by their kinds", false, 100, {{a, 1, 0}, {l1, kOther, CONSTR_KIND_SECTION}}, 0, 21},
        {"a lone object by its kind", false, 100, {{l1, kOther, CONSTR_KIND_THROUGH}}, 0, 0},
        {"a recorded method its constraints would not give", false, 0, {{a, 1, 0}, {b, 1, 0}, {c, 1, 0}}, 23, 23},
        {"three by their kinds, a distance first",
         false,
         100,
         {{l1, kOther, CONSTR_KIND_DISTANCE}, {l2, kOther, CONSTR_KIND_THROUGH}, {a, kOther, CONSTR_KIND_THROUGH}},
         0,
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const tag_t feature = Feature(k.absolute, k.version, k.constraints, k.method);
        tag_t plane = NULL_TAG;
        ASSERT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane), 0);
        const CONSTR_MNGMT_data_t record = Record(plane);
        EXPECT_EQ(record.method_type, k.expected);
        EXPECT_EQ(record.num_constraints, static_cast<int>(k.constraints.size()));
        const Point3 origin = DPLANE_ask_point(s_stagedPlane);
        const Vector3 normal = DPLANE_ask_direction(s_stagedPlane);
        const MTX3_s m = DPLANE_ask_matrix(s_stagedPlane);
        testsupport::ExpectNear3(record.origin, origin.x, origin.y, origin.z, 0.0);
        testsupport::ExpectNear3(record.normal, normal.x, normal.y, normal.z, 0.0);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(record.matrix[i], m.m[i]) << i;
    }
}

// The reverse section of a datum plane's feature: read from the last section
// constraint of its record, written into the first one (the record written back
// once, nothing else changed); a record without a section constraint is not
// written.
struct Written {
    static int Capture(tag_t, const CONSTR_MNGMT_data_t* record) {
        record_ = *record;
        ++count_;
        return answer_;
    }
    static inline CONSTR_MNGMT_data_t record_{};
    static inline int count_ = 0;
    static inline int answer_ = 0;  // what the writer answers
};

TEST_F(DatumPlaneConversion, ReverseSectionIsReadFromTheLastSectionAndWrittenIntoTheFirst) {
    DATUM_CONSTR_set_record_services(&Staged, &Written::Capture);
    const tag_t a = Point(1), first = Line(0), second = Line(5);
    Feature(false, 100,
            {{a, 1, CONSTR_KIND_THROUGH}, {first, kOther, CONSTR_KIND_SECTION}, {second, kOther, CONSTR_KIND_SECTION}});
    const tag_t dplane = s_stagedPlane;
    bool reversed = false;
    s_staged.constraints[2].reverse_section = 1;
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(dplane, &reversed), 0);
    EXPECT_TRUE(reversed);
    s_staged.constraints[1].reverse_section = 1;
    s_staged.constraints[2].reverse_section = 0;
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(dplane, &reversed), 0);
    EXPECT_FALSE(reversed);

    for (bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        s_staged.constraints[1].reverse_section = flag ? 0 : 1;
        s_staged.constraints[2].reverse_section = 1;
        Written::count_ = 0;
        EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(dplane, flag), 0);
        ASSERT_EQ(Written::count_, 1);
        EXPECT_EQ(Written::record_.constraints[1].reverse_section, flag ? 1 : 0);
        EXPECT_EQ(Written::record_.constraints[2].reverse_section, 1);
        EXPECT_EQ(Written::record_.constraints[0].reverse_section, 0);
        EXPECT_EQ(Written::record_.num_constraints, 3);
    }

    // A section constraint first in the record.
    Feature(false, 100, {{first, kOther, CONSTR_KIND_SECTION}, {a, 1, CONSTR_KIND_THROUGH}});
    Written::count_ = 0;
    EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(s_stagedPlane, true), 0);
    ASSERT_EQ(Written::count_, 1);
    EXPECT_EQ(Written::record_.constraints[0].reverse_section, 1);
    s_staged.constraints[0].reverse_section = 1;
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(s_stagedPlane, &reversed), 0);
    EXPECT_TRUE(reversed);
    // An occurrence reads its prototype's.
    const tag_t assembly = testsupport::NewPart("dplane_staged_assembly");
    const tag_t occurrence = testsupport::OccurrenceIn(assembly, part, s_stagedPlane, 10.0);
    ASSERT_NE(occurrence, NULL_TAG);
    reversed = false;
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(occurrence, &reversed), 0);
    EXPECT_TRUE(reversed);
    PART_close(assembly);
    // Without the part's timeline data the answer stays false.
    PART_set_partially_loaded(part, true);
    EXPECT_EQ(XJA_DATUM_PLANE_get_reverse_section(s_stagedPlane, &reversed), 0);
    EXPECT_FALSE(reversed);
    PART_set_partially_loaded(part, false);

    Feature(false, 100, {{a, 1, CONSTR_KIND_THROUGH}});
    Written::count_ = 0;
    EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(s_stagedPlane, true), 0);
    EXPECT_EQ(Written::count_, 0);

    // A record the feature does not take back: the writer's code, not success.
    Feature(false, 100, {{first, kOther, CONSTR_KIND_SECTION}});
    Written::answer_ = CONSTR_ERR_BAD_RECORD;
    EXPECT_EQ(XJA_DATUM_PLANE_set_reverse_section(s_stagedPlane, true), CONSTR_ERR_BAD_RECORD);
    Written::answer_ = 0;
}

// A section constraint (a curve section, Frenet) is converted with its value and
// its flags: the plane reads and writes them through IPlane, and keeps them
// when the part is saved and loaded.
TEST_F(DatumPlaneConversion, SectionConstraintsKeepTheirFlags) {
    const tag_t curve = Line(0), a = Point(1);
    for (const auto& constraints : {std::vector<Constraint>{{curve, kOther, CONSTR_KIND_SECTION}},
                                    std::vector<Constraint>{{curve, kOther, CONSTR_KIND_SECTION}, {a, 1, 0}}}) {
        SCOPED_TRACE(constraints.size());
        const tag_t feature = Feature(false, 100, constraints);
        CONSTR_MNGMT_constraint_t& section = s_staged.constraints[0];
        section.reverse_section = 1;
        section.frenet_subtype = 13;
        section.percent = 1;
        section.value = 40.0;
        tag_t plane = NULL_TAG;
        ASSERT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane), 0);
        const CONSTR_MNGMT_data_t record = Record(plane);
        EXPECT_EQ(record.method_type, JA_PLANE_method_type_Frenet);
        ASSERT_EQ(record.num_constraints, static_cast<int>(constraints.size()));
        EXPECT_EQ(record.constraints[0].kind, CONSTR_KIND_SECTION);
        EXPECT_EQ(record.constraints[0].geom, curve);
        EXPECT_EQ(record.constraints[0].value, 40.0);
        if (constraints.size() == 2) {
            EXPECT_EQ(record.constraints[1].kind, CONSTR_KIND_THROUGH);
            EXPECT_EQ(record.constraints[1].reverse_section, 0);
        }
        bool flag = false;
        JA_PLANE_frenet_subtype subtype{};
        EXPECT_EQ(XJA_PLANE_get_reverse_section(plane, &flag), 0);
        EXPECT_TRUE(flag);
        EXPECT_EQ(XJA_PLANE_get_percent(plane, &flag), 0);
        EXPECT_TRUE(flag);
        EXPECT_EQ(XJA_PLANE_get_frenet_subtype(plane, &subtype), 0);
        EXPECT_EQ(subtype, 13);
    }

    // Written through IPlane and kept with the part.
    const tag_t feature = Feature(false, 100, {{curve, kOther, CONSTR_KIND_SECTION}});
    s_staged.constraints[0].value = 25.0;
    tag_t plane = NULL_TAG;
    ASSERT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane), 0);
    EXPECT_EQ(XJA_PLANE_set_reverse_section(plane, true), 0);
    EXPECT_EQ(XJA_PLANE_set_frenet_subtype(plane, static_cast<JA_PLANE_frenet_subtype>(2)), 0);
    EXPECT_EQ(XJA_PLANE_set_percent(plane, true), 0);
    const std::string path = testsupport::TempPath(
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".prt");
    PART_save(part, nullptr);
    PART_close(part);
    part = PART_open(path.c_str());
    ASSERT_NE(part, NULL_TAG);
    tag_t state = NULL_TAG, loaded = NULL_TAG;
    while (const tag_t p = RM_next_entity_of_type(part, ES_PLANE_TYPE, &state))
        if (Record(p).constraints[0].value == 25.0) loaded = p;
    ASSERT_NE(loaded, NULL_TAG);
    bool flag = false;
    JA_PLANE_frenet_subtype subtype{};
    EXPECT_EQ(XJA_PLANE_get_reverse_section(loaded, &flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(XJA_PLANE_get_percent(loaded, &flag), 0);
    EXPECT_TRUE(flag);
    EXPECT_EQ(XJA_PLANE_get_frenet_subtype(loaded, &subtype), 0);
    EXPECT_EQ(subtype, 2);
    EXPECT_EQ(Record(loaded).method_type, JA_PLANE_method_type_Frenet);
}

// A converted Frenet plane stands where the datum plane was; its update solves it
// on its curve, at its percentage of the curve's length.
TEST_F(DatumPlaneConversion, AConvertedFrenetPlaneSolvesOnItsCurve) {
    const tag_t curve = Line(3);  // (3, 0, 0) to (3, 1, 0)
    const tag_t feature = Feature(false, 100, {{curve, kOther, CONSTR_KIND_SECTION}});
    s_staged.constraints[0].percent = 1;
    s_staged.constraints[0].value = 40.0;
    tag_t plane = NULL_TAG;
    ASSERT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane), 0);
    testsupport::ExpectNear3(PLANE_ask_point(plane), 1, 2, 3, 0.0);
    UPDATE_log_entity_to_update(plane);
    UPDATE_do_update();
    testsupport::ExpectNear3(PLANE_ask_point(plane), 3, 0.4, 0, 1e-9);
    testsupport::ExpectNear3(PLANE_ask_direction(plane), 0, 1, 0, 1e-9);
}

// Older records through a face with an axis and a line: a line on the face's
// axis (made in the work part) replaces the face, and the plane runs through two
// lines; a face reference stands for its face. From version 512 on the record
// keeps method 0 and nothing is made.
TEST_F(DatumPlaneConversion, OlderRecordsThroughAFaceWithAnAxisGetTwoLines) {
    const tag_t face = CylinderFace();
    ASSERT_NE(face, NULL_TAG);
    const tag_t line = Line(5);
    for (bool byReference : {false, true}) {
        SCOPED_TRACE(byReference ? "face reference" : "face");
        const tag_t geometry = byReference ? FREF_create(face, FREC_create(part, 2)) : face;
        const tag_t feature = Feature(false, 100, {{line, CONSTR_GEOM_LINE, 0}, {geometry, CONSTR_GEOM_PLANE, 0}});
        const int lines = testsupport::CountOfType(part, ES_LINE_TYPE);
        tag_t plane = NULL_TAG;
        ASSERT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane), 0);
        const CONSTR_MNGMT_data_t record = Record(plane);
        EXPECT_EQ(record.method_type, 27);
        EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), lines + 1);
        EXPECT_EQ(record.constraints[0].geom, line);
        const tag_t axis = record.constraints[1].geom;
        ASSERT_NE(axis, face);
        double ends[6];
        ES_ask_coordinates_of_line(axis, ends);
        for (int i : {0, 1, 3, 4}) EXPECT_NEAR(ends[i], 0.0, 1e-9);
    }
    // A face without an axis (the cylinder's flat end) keeps method 0 and makes nothing.
    const tag_t flat = CylinderFace(TK_CLASS_plane);
    ASSERT_NE(flat, NULL_TAG);
    {
        const tag_t feature = Feature(false, 100, {{line, CONSTR_GEOM_LINE, 0}, {flat, CONSTR_GEOM_PLANE, 0}});
        const int lines = testsupport::CountOfType(part, ES_LINE_TYPE);
        tag_t plane = NULL_TAG;
        ASSERT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane), 0);
        EXPECT_EQ(Record(plane).method_type, 0);
        EXPECT_EQ(Record(plane).constraints[1].geom, flat);
        EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), lines);
    }
    // The kinds speak only where the constraint manager finds no method, and only
    // two "through" constraints stand for the plane through the face's axis: a
    // record the manager reads as two lines (the face coded as a line) keeps the
    // face, and so does one whose face is touched rather than passed through.
    const struct {
        const char* name;
        std::vector<Constraint> constraints;
        int method;
    } kept[] = {
        {"a method of the constraint manager", {{line, CONSTR_GEOM_LINE, 0}, {face, CONSTR_GEOM_LINE, 0}}, 27},
        {"a tangent to the face",
         {{line, kOther, CONSTR_KIND_DISTANCE}, {face, CONSTR_GEOM_PLANE, CONSTR_KIND_TANGENT}},
         0},
    };
    for (const auto& k : kept) {
        SCOPED_TRACE(k.name);
        const tag_t feature = Feature(false, 100, k.constraints);
        const int lines = testsupport::CountOfType(part, ES_LINE_TYPE);
        tag_t plane = NULL_TAG;
        ASSERT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane), 0);
        EXPECT_EQ(Record(plane).method_type, k.method);
        EXPECT_EQ(Record(plane).constraints[1].geom, face);
        EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), lines);
    }
    const tag_t fref = FREF_create(face, FREC_create(part, 3));
    const tag_t feature = Feature(false, 512, {{fref, CONSTR_GEOM_PLANE, 0}, {line, CONSTR_GEOM_LINE, 0}});
    const int lines = testsupport::CountOfType(part, ES_LINE_TYPE);
    tag_t plane = NULL_TAG;
    ASSERT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane), 0);
    const CONSTR_MNGMT_data_t record = Record(plane);
    EXPECT_EQ(record.method_type, 0);
    EXPECT_EQ(testsupport::CountOfType(part, ES_LINE_TYPE), lines);
    EXPECT_EQ(record.constraints[0].geom, face);  // the reference became its face
}

// Edge references of the constraints: the curve the feature keeps of the edge
// (woken), else the referenced edge. An edge reference that names no edge stops
// the conversion with the constraint manager's code: no plane, and the snapshot
// woken on the way sleeps again. The debug output names curve and non-curve
// geometry apart.
TEST_F(DatumPlaneConversion, EdgeReferencesBecomeSnapshotsOrEdges) {
    const TK_AXIS2_sf_s frame = testsupport::Frame();
    int body = 0;
    ASSERT_EQ(TK_BODY_create_solid_block(0.01, 0.01, 0.01, &frame, &body), TK_ERROR_no_errors);
    PX_create_body_entities(part, body);
    const tag_t edge = pxlook(testsupport::EdgesOf(body)[0]);
    const tag_t made = FREC_create(part, 1);
    const tag_t eref = EREF_create(edge, made, NULL_TAG);
    const tag_t point = Point(1);
    auto staged = [&](tag_t geometry) {
        return Feature(false, 0, {{geometry, CONSTR_GEOM_SOLID_EDGE, CONSTR_KIND_THROUGH}, {point, 1, 0}}, 22);
    };
    auto geometryOf = [&](tag_t feature) {
        tag_t plane = NULL_TAG;
        EXPECT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane), 0);
        const CONSTR_MNGMT_data_t record = Record(plane);
        EXPECT_EQ(record.constraints[1].geom, point);
        return record.constraints[0].geom;
    };

    // No snapshot, or one kept by another feature: the edge.
    EXPECT_EQ(geometryOf(staged(eref)), edge);
    const tag_t elsewhere = Line(7);
    EREF_add_curve_snapshot(eref, made, elsewhere);
    EXPECT_EQ(geometryOf(staged(eref)), edge);

    // The feature's own snapshot, asleep until the conversion wakes it.
    const tag_t feature = staged(eref);
    const tag_t snapshot = Line(8);
    RM_set_sleep_state(snapshot, true);
    EREF_add_curve_snapshot(eref, feature, snapshot);
    std::string log;
    {
        RDEBUG_set_flag("DATUM_GEOMETRY", 1);
        log = testsupport::LogAt(1, [&] { EXPECT_EQ(geometryOf(feature), snapshot); });
        RDEBUG_set_flag("DATUM_GEOMETRY", 0);
    }
    EXPECT_FALSE(RM_ask_sleep_state(snapshot));
    for (const std::string& line : {"DATUM_GEOMETRY (convert_to_eid): geom_tags[0]=" + std::to_string(eref) + "; ",
                                    "DATUM_GEOMETRY (convert_to_eid): geom_tags[1]=" + std::to_string(point) + "; ",
                                    "curve_eid=" + std::to_string(snapshot) + "; error_flag=0",
                                    "non_curve_eid=" + std::to_string(point) + "; error_flag=0"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("ERROR!"), std::string::npos) << log;

    // An edge reference whose curve is gone, after one with a snapshot.
    const tag_t gone = Line(9);
    const tag_t dead = EREF_create(gone, made, NULL_TAG);
    UPDATE_log_entity_to_delete(gone);
    UPDATE_do_delete_no_update();
    const tag_t failing = Feature(
        false, 0, {{eref, CONSTR_GEOM_SOLID_EDGE, CONSTR_KIND_THROUGH}, {dead, CONSTR_GEOM_LINE, CONSTR_KIND_THROUGH}},
        22);
    const tag_t asleep = Line(10);
    RM_set_sleep_state(asleep, true);
    EREF_add_curve_snapshot(eref, failing, asleep);
    const int planes = testsupport::CountOfType(part, ES_PLANE_TYPE);
    tag_t plane = 77;
    RDEBUG_set_flag("DATUM_GEOMETRY", 1);
    log = testsupport::LogAt(
        1, [&] { EXPECT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, failing, &plane), CONSTR_ERR_NO_ENTITY); });
    RDEBUG_set_flag("DATUM_GEOMETRY", 0);
    for (const std::string& line :
         {"error_flag=" + std::to_string(CONSTR_ERR_NO_ENTITY), std::string("DATUM_GEOMETRY (convert_to_eid): ERROR!")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(plane, NULL_TAG);
    EXPECT_EQ(testsupport::CountOfType(part, ES_PLANE_TYPE), planes);
    EXPECT_TRUE(RM_ask_sleep_state(asleep));
}

// A feature of another kind, a datum-plane feature whose record cannot be read
// or counts more constraints than a record holds, and no feature at all are
// refused, making no plane.
TEST_F(DatumPlaneConversion, WhatIsNoDatumPlaneFeatureIsRefused) {
    const tag_t dplane = DatumPlane();
    const tag_t plain = FeatureOf(dplane, FEATURE_PARMS_create(part, Orvo::FEATURE_PARMSClassId));
    const tag_t unreadable = FeatureOf(DatumPlane(), DATUM_PLANE_PARMS_create(part, NULL_TAG));
    const tag_t overfull = Feature(false, 100, {}, JA_PLANE_method_type_Distance);
    s_staged.num_constraints = CONSTR_MNGMT_MAX_CONSTRAINTS + 1;
    const int planes = testsupport::CountOfType(part, ES_PLANE_TYPE);
    const std::vector<std::pair<tag_t, int>> cases = {
        {plain, DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE},
        {unreadable, DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE},
        {overfull, CONSTR_ERR_BAD_RECORD},
        {NULL_TAG, JA_ERR_GENERAL},
    };
    for (const auto& [feature, code] : cases) {
        tag_t plane = 77;
        EXPECT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane), code);
        EXPECT_EQ(plane, NULL_TAG);
    }
    // A count below none is refused alike.
    const tag_t negative = Feature(false, 100, {}, JA_PLANE_method_type_Distance);
    s_staged.num_constraints = -1;
    tag_t plane = 77;
    EXPECT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, negative, &plane), CONSTR_ERR_BAD_RECORD);
    EXPECT_EQ(plane, NULL_TAG);
    EXPECT_EQ(testsupport::CountOfType(part, ES_PLANE_TYPE), planes);
}

// Geometry other than an edge reference that names nothing (a face reference
// that names no face) does not stop the conversion: the constraint keeps the
// reference. Without the debug flag the conversion writes nothing to the log.
TEST_F(DatumPlaneConversion, OtherGeometryThatNamesNothingIsKept) {
    const tag_t fref = FREF_create(Line(9), FREC_create(part, 4));
    OM_set_tag(TAG_ask_pointer_of_tag(fref), Orvo::FACE_REFERENCE::faceAttId, NULL_TAG);
    const tag_t point = Point(1);
    const tag_t feature = Feature(false, 0, {{fref, kOther, CONSTR_KIND_THROUGH}, {point, 1, 0}}, 22);
    tag_t plane = NULL_TAG;
    const std::string log = testsupport::LogAt(
        1, [&] { EXPECT_EQ(X1JA_PLANE_COLLECTION_create_plane(part, feature, &plane), 0); });
    ASSERT_NE(plane, NULL_TAG);
    EXPECT_EQ(Record(plane).constraints[0].geom, fref);
    EXPECT_EQ(Record(plane).constraints[1].geom, point);
    EXPECT_EQ(log.find("DATUM_GEOMETRY"), std::string::npos) << log;
}

}  // namespace
