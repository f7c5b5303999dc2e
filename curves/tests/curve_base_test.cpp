// The curve base: the copy of a smart curve in a paste (a plain copy of its
// geometry, a degenerate arc copied record for record, the definition copied
// onto it), the direction of a curve's visual tag, its attention point, the
// source of its user attributes, what a sketch member's destruction tells its
// sketch, how journals name a curve and what the navigator lists below it, and
// the routing application told of a curve logged for deletion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "bedrock/debug.h"
#include "bedrock/memory.h"
#include "bedrock/om_undo.h"
#include "bedrock/om_user_class.h"
#include "bedrock/ustring.h"
#include "core/es_point.h"
#include "curves/conic_services.h"
#include "curves/curve_extract.h"
#include "curves/curve_services.h"
#include "curves/line_definitions.h"
#include "docu/docunav.h"
#include "docu/es_attribute_cache.h"
#include "docu/om_table.h"
#include "docu/part.h"
#include "docu/routing.h"
#include "docu/update.h"
#include "docu/xfer.h"
#include "docutools/solid.h"
#include "planar/sket_ref.h"
#include "planar/sketch.h"
#include "planar/sketch_members.h"
#include "scriptor/naming.h"
#include "show/show.h"
#include "testsupport/block_entities.h"
#include "testsupport/curve_part.h"
#include "testsupport/errors.h"
#include "testsupport/expect.h"
#include "testsupport/log.h"
#include "timeline/cmcp.h"
#include "timeline/frec.h"
#include "timeline/refs.h"

using Orvo::WireFrame::Curve;

namespace {

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr double kOrigin[3] = {0, 0, 0};

// The entity of a part that names the objects of its part for journals (type 53,
// subtype 63): it answers its own naming context for every object.
class NamingEntity : public Orvo::RM_entity {
public:
    static int& ThisClassId;
    static inline int classId = 0;

    static tag_t Create(tag_t part) {
        static Orvo::OM::ClassRegistrant registrant("Test::NamingEntity", 0, nullptr, &classId, 100, 0, 0, nullptr,
                                                    "Orvo::RM_entity", "Test::NamingEntities", 0, nullptr, 1,
                                                    Orvo::Docu::ClassAccess::Create<NamingEntity>,
                                                    Orvo::Docu::ClassAccess::Size<NamingEntity>, nullptr, nullptr);
        static const bool mapped = (RM_set_type_class_mapping(53, 63, classId), true);
        (void)mapped;
        return RM_init_entity_with_subtype(OM_create_object(classId), part, 63);
    }
    Orvo::OM::MethodicObject* ask_sid_context_of_object(tag_t object) const override {
        return SCRIPTOR_create_naming_context(object, ".Named");
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    NamingEntity(int id, void* omData) : Orvo::RM_entity(id, omData) {}
};
int& NamingEntity::ThisClassId = NamingEntity::classId;

// A routing application that records the curves it is told were logged for deletion.
struct RoutingRecorder : Orvo::Routing::ModuleRoot {
    bool IsGuideCurve(tag_t) const override { return false; }
    void CurveLoggedToDelete(tag_t curve) override { told.push_back(curve); }
    std::vector<tag_t> told;
};

class CurveBase : public testsupport::CurvePartTest {
protected:
    tag_t Line(const Orvo::Math::Point3& a, const Orvo::Math::Point3& b) {
        return OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(part, a, b));
    }
    tag_t Arc(double a0, double a1, double r) {
        return OM_ask_object_tag(Orvo::ARCFactory::object(part, a0, a1, r, {1, 2, 3}, NULL_TAG, false, true));
    }
    static Curve* Of(tag_t tag) { return Orvo::OM::TagToPointer<Curve>(tag); }
    tag_t Sketch(const double rows[9] = kIdentity) { return SKET_create_sketch(part, SKET_TYPE_solved, rows, kOrigin); }
    // A feature record of the part that made the entity.
    tag_t FeatureMaking(tag_t entity) {
        const tag_t record = FREC_create(part, 1);
        Orvo::OM::Object* object = TAG_ask_pointer_of_tag(record);
        OM_set_array_length(object, Orvo::FEATURE_RECORD::outputsAttId, 1);
        OM_set_tags(object, Orvo::FEATURE_RECORD::outputsAttId, 0, 1, &entity);
        return record;
    }
    tag_t Point(const double at[3]) {
        tag_t point = NULL_TAG;
        ES_create_point_in_part(part, at, &point);
        return point;
    }
};

TEST_F(CurveBase, APastedSmartCurveIsAPlainCopyThatTakesTheDefinition) {
    const tag_t arc = Arc(0.5, 2.0, 3.0), degenerate = Arc(1.0, 1.0, 3.0), line = Line({0, 0, 0}, {1, 2, 3});
    RM_set_layer(arc, 7);
    // A status word a new entity does not have: the copy takes the curve's.
    RM_set_out_of_date_state(arc, true);
    for (tag_t curve : {arc, degenerate, line}) testsupport::MakeSmart(curve);
    Orvo::CMCP_closure* closure = CMCP_create_closure(false);
    tag_t copies[3] = {};
    int i = 0;
    for (tag_t curve : {arc, degenerate, line}) {
        tag_t& copy = copies[i++];
        ASSERT_EQ(CMCP_copy_object(closure, curve, &copy), 0);
        ASSERT_NE(copy, NULL_TAG);
        EXPECT_NE(copy, curve);
        EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), curve), copy);
        EXPECT_EQ(RM_ask_entity_type(copy), RM_ask_entity_type(curve));
        EXPECT_EQ(RM_ask_layer(copy), RM_ask_layer(curve));
        EXPECT_EQ(RM_ask_entity_state(copy), RM_ask_entity_state(curve));
        EXPECT_TRUE(SO_is_so(copy));  // the definition went with it
        EXPECT_NE(SO_ask_parms(copy), SO_ask_parms(curve));
    }
    CMCP_delete_closure(closure);
    // The arc and the line run as their sources do; the degenerate arc (which has
    // no evaluator) keeps its record.
    for (int k : {0, 2}) {
        CALC_CURVE_struct_s* source = EVC_initialize(k == 0 ? arc : line);
        CALC_CURVE_struct_s* copy = EVC_initialize(copies[k]);
        EXPECT_TRUE(EVC_is_equivalent(source, copy));
        evcrvf(source);
        evcrvf(copy);
    }
    double a[6], b[6];
    ES_ask_data_of_arc(degenerate, a);
    ES_ask_data_of_arc(copies[1], b);
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(b[k], a[k]) << k;
}

// An arc that has no evaluator but is no degenerate arc (its radius, taken
// absolutely, is well above the length tolerance and its angles lie apart, in
// either order) gets no plain copy: the paste has only what the definition's
// copy gives, and nothing is raised.
TEST_F(CurveBase, AnArcWithoutAPlainCopyThatIsNotDegenerateIsNotCopiedRecordForRecord) {
    const tag_t withoutMatrix = Arc(0.5, 2.0, 3.0), negative = Arc(0.5, 2.0, -3.0);
    const tag_t endBelowStart = Arc(2.0, 0.5, 3.0);
    ARC__set_csys_matrix(withoutMatrix, NULL_TAG);
    for (tag_t arc : {withoutMatrix, negative, endBelowStart}) {
        testsupport::MakeSmart(arc);
        Orvo::CMCP_closure* closure = CMCP_create_closure(false);
        tag_t copy = NULL_TAG;
        EXPECT_EQ(testsupport::CodeOf([&] { CMCP_copy_object(closure, arc, &copy); }), 0) << arc;
        EXPECT_EQ(copy, NULL_TAG) << arc;
        EXPECT_EQ(OM_lookup_in_tag_map(CMCP_ask_copy_map(closure), arc), NULL_TAG) << arc;
        CMCP_delete_closure(closure);
    }
}

TEST_F(CurveBase, TagDirectionsFollowTheTangentInThePlaneOfTheCurve) {
    // Lines have no matrix: N = Z, X and Y the other axes.
    struct Case {
        const char* what;
        Orvo::Math::Point3 a, b;
        double direction[3];
    } const cases[] = {
        {"in the plane: N x T", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}},
        {"along the normal: N x (Y x T)", {0, 0, 0}, {0, 0, 2}, {0, 2, 0}},
        {"against the normal: N x (Y x T)", {0, 0, 2}, {0, 0, 0}, {0, -2, 0}},
        {"no tangent: X + Y", {1, 1, 1}, {1, 1, 1}, {1, 1, 0}},
        // T.N of exactly -0.9 or 0.9 still lies in the plane's band: N x T.
        {"T.N = -0.9: N x T", {0, 0, 0.9}, {1, 0, 0}, {0, 1, 0}},
        {"T.N = 0.9: N x T", {0, 0, 0}, {1, 0, 0.9}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const tag_t line = Line(c.a, c.b);
        VisualTagPlacement placement;
        ASSERT_TRUE(Of(line)->AskVisualTagPositioning(&placement)) << c.what;
        const auto d = placement.Direction();
        testsupport::ExpectNear3(d.data(), c.direction[0], c.direction[1], c.direction[2], 1e-15);
        const auto n = placement.Normal();
        testsupport::ExpectNear3(n.data(), 0, 0, 1, 0);
        const auto p = placement.GetPosition();
        testsupport::ExpectNear3(p.data(), (c.a.x + c.b.x) / 2, (c.a.y + c.b.y) / 2, (c.a.z + c.b.z) / 2, 1e-15);
    }
    // A sketch member turns in its sketch's plane: here N = (0, 1, 0).
    const double upright[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    const tag_t member = Line({0, 0, 0}, {2, 0, 0});
    SKET_add_new_curve(Sketch(upright), member);
    VisualTagPlacement placement;
    ASSERT_TRUE(Of(member)->AskVisualTagPositioning(&placement));
    testsupport::ExpectNear3(placement.Direction().data(), 0, 0, -2, 1e-15);
    testsupport::ExpectNear3(placement.Normal().data(), 0, 1, 0, 0);
    // Without a tangent, a member of that sketch points along X + Y = (1, 0, -1).
    const tag_t point = Line({1, 1, 1}, {1, 1, 1});
    SKET_add_new_curve(Sketch(upright), point);
    VisualTagPlacement still;
    ASSERT_TRUE(Of(point)->AskVisualTagPositioning(&still));
    testsupport::ExpectNear3(still.Direction().data(), 1, 0, -1, 1e-15);
    // A curve without an evaluator (a degenerate arc) places no tag.
    VisualTagPlacement none;
    EXPECT_FALSE(Of(Arc(1.0, 1.0, 3.0))->AskVisualTagPositioning(&none));
}

// A reference curve of a sketch is named "Reference" before its class's name.
TEST_F(CurveBase, ReferenceCurvesAreNamedSo) {
    const tag_t arc = Arc(0.5, 2.0, 3.0);
    auto Name = [&] {
        char* text = Of(arc)->ask_user_class_name();
        const std::string name = text ? text : "";
        SM_free(text);
        return name;
    };
    const std::string plain = OM_ask_user_class_name_of_tag(arc);
    EXPECT_EQ(Name(), plain);
    SKET_set_ref_bit_state(arc, true);
    EXPECT_EQ(Name(), "Reference " + plain);
}

TEST_F(CurveBase, AttentionPointIsTheCurvesPointNearestTheCursor) {
    const tag_t line = Line({0, 0, 0}, {10, 0, 0});
    const double cursor[3] = {4, 3, 0};
    DSS_attention_point_context_s context;
    DSS_init_attention_point_context(&context, cursor);
    ASSERT_TRUE(Of(line)->ask_attention_point(&context));
    testsupport::ExpectNear3(context.point, 4, 0, 0, 1e-12);
}

TEST_F(CurveBase, UserAttributeSourcesAreEdgesOrCurvesOnly) {
    const tag_t curve = Line({0, 0, 0}, {1, 0, 0}), other = Line({0, 1, 0}, {1, 1, 0});
    Curve* c = Of(curve);
    EXPECT_TRUE(c->SupportUserAttributeSource());
    c->SetUserAttributeSource(nullptr);  // nothing to clear
    EXPECT_FALSE(c->HasUserAttributeSource());
    tag_t matrix = NULL_TAG;
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ES_create_matrix_in_part(part, identity, ES_MATRIX_NEW, &matrix);
    c->SetUserAttributeSource(static_cast<Orvo::OM::MethodicObject*>(TAG_ask_pointer_of_tag(matrix)));
    EXPECT_FALSE(c->HasUserAttributeSource());  // no edge or curve: ignored
    c->SetUserAttributeSource(Of(other));
    ASSERT_TRUE(c->HasUserAttributeSource());
    EXPECT_EQ(c->GetUserAttributeSource(), TAG_ask_pointer_of_tag(other));
    c->SetUserAttributeSource(nullptr);
    EXPECT_FALSE(c->HasUserAttributeSource());
    EXPECT_EQ(c->GetUserAttributeSource(), nullptr);
    // An edge of a solid lends its attributes too.
    const tag_t edge = testsupport::BlockEntitiesMm(part, 10).edge;
    auto* edgeObject = static_cast<Orvo::OM::MethodicObject*>(TAG_ask_pointer_of_tag(edge));
    c->SetUserAttributeSource(edgeObject);
    ASSERT_TRUE(c->HasUserAttributeSource());
    EXPECT_EQ(c->GetUserAttributeSource(), edgeObject);
    c->SetUserAttributeSource(nullptr);
    EXPECT_FALSE(c->HasUserAttributeSource());

    // A transferred copy lets go of the source it was copied with and of the
    // attributes cached from a source; the original keeps both.
    c->SetUserAttributeSource(Of(other));
    ASSERT_EQ(ES_cache_entity_attributes(other, curve), 0);
    tag_t copy = NULL_TAG;
    XFER_transfer_entities(1, &curve, part, &copy);
    ASSERT_NE(copy, NULL_TAG);
    EXPECT_FALSE(Of(copy)->HasUserAttributeSource());
    EXPECT_EQ(ES_ask_cached_attribute_source(copy), NULL_TAG);
    EXPECT_EQ(Of(curve)->GetUserAttributeSource(), TAG_ask_pointer_of_tag(other));
    EXPECT_EQ(ES_ask_cached_attribute_source(curve), other);
}

// The definition's source comes first: an extracted curve shows its parent's
// attributes and takes no other source. A curve's own source is carried over at
// its update, when the source's user attributes change and when the reference
// to it resolves.
TEST_F(CurveBase, TheDefinitionsAttributeSourceComesFirst) {
    const tag_t parent = Line({0, 0, 0}, {1, 0, 0}), other = Line({0, 1, 0}, {1, 1, 0});
    const tag_t extracted = CURVE_create_extract(part, SO_update_within_modeling, parent, 0, -1, NULL_TAG, 0.0);
    Curve* c = Of(extracted);
    EXPECT_TRUE(c->HasUserAttributeSource());
    EXPECT_EQ(c->GetUserAttributeSource(), TAG_ask_pointer_of_tag(parent));
    c->SetUserAttributeSource(Of(other));
    EXPECT_FALSE(c->HasAttributeSource());
    EXPECT_EQ(c->GetUserAttributeSource(), TAG_ask_pointer_of_tag(parent));

    const double at[2][3] = {{0, 2, 0}, {1, 2, 0}};
    const tag_t line = LINE_create_two_points(part, SO_update_within_modeling, Point(at[0]), Point(at[1]));
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(other), "rim");
    Of(line)->SetUserAttributeSource(Of(other));
    EXPECT_EQ(ES_ask_cached_attribute_source(line), NULL_TAG);
    UPDATE_log_entity_to_update(line);
    UPDATE_do_update();
    EXPECT_EQ(ES_ask_cached_attribute_source(line), other);
    EXPECT_EQ(ES_ask_cached_user_name(line), "rim");

    // Renaming reaches the curve only as a change of user attributes of its source.
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(other), "hub");
    auto* source = static_cast<Orvo::OM::MethodicObject*>(TAG_ask_pointer_of_tag(other));
    bool logged = false;
    using Flags = Orvo::OM::ChangedFlags;
    Of(line)->notify_on_update(Of(line), Curve::m_attributeSourceAttId, source, Flags(Flags::kData), &logged);
    EXPECT_EQ(ES_ask_cached_user_name(line), "rim");
    Of(line)->notify_on_update(Of(line), Curve::m_attributeSourceAttId, source, Flags(Flags::kUserAttributes), &logged);
    EXPECT_EQ(ES_ask_cached_user_name(line), "hub");
    EXPECT_FALSE(logged);
    Orvo::OM::UserObjectName::Set(TAG_ask_pointer_of_tag(other), "rim");
    Orvo::OM::ReferenceChangeData change;
    change.type = Orvo::OM::ReferenceChangeData::kChanged;
    change.object = source;
    Of(line)->OnReferenceResolved(Of(line), Curve::m_attributeSourceAttId, change, nullptr);
    EXPECT_EQ(ES_ask_cached_user_name(line), "rim");
}

// With the debug flags set, a curve's update and a notification it receives are
// traced on the host log, but only above checking level 0.
TEST_F(CurveBase, DebugFlagsTraceUpdatesAndNotificationsAboveCheckingLevelZero) {
    const double at[2][3] = {{0, 0, 0}, {1, 0, 0}};
    const tag_t line = LINE_create_two_points(part, SO_update_within_modeling, Point(at[0]), Point(at[1]));
    auto* changed = static_cast<Orvo::OM::MethodicObject*>(TAG_ask_pointer_of_tag(Line({0, 1, 0}, {1, 1, 0})));
    using Flags = Orvo::OM::ChangedFlags;
    const auto update = [&] {
        UPDATE_log_entity_to_update(line);
        UPDATE_do_update();
    };
    const auto notify = [&] {
        bool logged = true;
        Of(line)->notify_on_update(Of(line), Curve::m_attributeSourceAttId, changed, Flags(Flags::kData), &logged);
    };
    RDEBUG_set_flag("Attr_Update", 1);
    RDEBUG_set_flag("Attr_Update_Extensive", 1);
    const std::string updated = testsupport::LogAt(1, update), quietUpdate = testsupport::LogAt(0, update);
    const std::string notified = testsupport::LogAt(1, notify), quietNotify = testsupport::LogAt(0, notify);
    RDEBUG_set_flag("Attr_Update", 0);
    RDEBUG_set_flag("Attr_Update_Extensive", 0);
    // Without the flags even checking level 1 traces nothing.
    const std::string unflaggedUpdate = testsupport::LogAt(1, update), unflaggedNotify = testsupport::LogAt(1, notify);
    EXPECT_EQ(unflaggedUpdate.find("Attr_Update"), std::string::npos) << unflaggedUpdate;
    EXPECT_EQ(unflaggedNotify.find("Attr_Update"), std::string::npos) << unflaggedNotify;
    EXPECT_NE(updated.find("\nAttr_Update: Curve::update " + std::to_string(line) + " (&"), std::string::npos) << updated;
    EXPECT_EQ(quietUpdate.find("Attr_Update"), std::string::npos) << quietUpdate;
    EXPECT_NE(notified.find("\nAttr_Update (Curve::implement_notify_on_update): \n\treferenced_object = "),
              std::string::npos)
        << notified;
    EXPECT_NE(notified.find(" ===>>> has Major change only.\n\t\t"), std::string::npos) << notified;
    EXPECT_NE(notified.find("referencer = "), std::string::npos) << notified;
    EXPECT_EQ(quietNotify.find("Attr_Update"), std::string::npos) << quietNotify;
}

// A sketch member that goes logs its sketch for update and leaves the sketch's
// members, undoably; a curve of no sketch tells no sketch anything.
TEST_F(CurveBase, ASketchMemberThatGoesLogsItsSketchAndLeavesIt) {
    const tag_t sketch = Sketch(), member = Line({0, 0, 0}, {1, 0, 0}), loose = Line({0, 1, 0}, {1, 1, 0});
    SKET_add_new_curve(sketch, member);
    const OM_undo_mark_t mark = OM_set_undo_mark();
    OM_delete_object_of_tag(loose);
    EXPECT_FALSE(UPDATE_is_entity_logged(sketch));
    OM_delete_object_of_tag(member);
    EXPECT_TRUE(UPDATE_is_entity_logged(sketch));
    EXPECT_FALSE(SKET_ask_is_member_of_sketch(sketch, member));
    OM_rollback_to_mark(mark);
    EXPECT_TRUE(SKET_ask_is_member_of_sketch(sketch, member));
    EXPECT_FALSE(UPDATE_is_entity_logged(sketch));

    // A curve that a sketch records as its own without holding it.
    const tag_t recorded = Line({0, 2, 0}, {1, 2, 0}), other = Sketch();
    SKET_set_sketch_of_member(recorded, other);
    OM_delete_object_of_tag(recorded);
    EXPECT_TRUE(UPDATE_is_entity_logged(other));
    SKET_set_sketch_of_member(recorded, NULL_TAG);
}

// Journals name a curve relative to its feature, else the one sketch that holds
// it, else what the part's naming entity gives, else the naming context of its
// kind, else its part; the navigator lists its feature, else its sketch.
TEST_F(CurveBase, JournalsAndTheNavigatorNameACurveByItsOwner) {
    const tag_t inFeature = Line({0, 0, 0}, {1, 0, 0}), inSketch = Line({0, 1, 0}, {1, 1, 0});
    const tag_t inTwo = Line({0, 2, 0}, {1, 2, 0}), loose = Line({0, 3, 0}, {1, 3, 0}), arc = Arc(0, 1, 2);
    const double ellipse[13] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 1};
    tag_t conic = NULL_TAG, matrix = NULL_TAG;
    ES_create_matrix_in_part(part, kIdentity, ES_MATRIX_NEW, &matrix);
    CONIC_create_in_part(part, 2, ellipse, matrix, &conic);
    const tag_t sketch = Sketch(), second = Sketch();
    for (tag_t curve : {inFeature, inSketch, inTwo}) SKET_add_new_curve(sketch, curve);
    SKET_add_new_curve(second, inTwo);
    const tag_t feature = FeatureMaking(inFeature);
    auto object = [](tag_t tag) { return static_cast<Orvo::OM::MethodicObject*>(TAG_ask_pointer_of_tag(tag)); };
    auto named = [&](const char* name) { return SCRIPTOR_create_naming_context(part, name); };

    const struct {
        const char* what;
        tag_t curve;
        Orvo::OM::MethodicObject* context;
        Orvo::OM::MethodicObject* withNamingEntity;
    } cases[] = {
        {"a feature's, in a sketch too", inFeature, object(feature), object(feature)},
        {"the one sketch's", inSketch, object(sketch), object(sketch)},
        {"in two sketches", inTwo, named(".Lines"), named(".Named")},
        {"a line", loose, named(".Lines"), named(".Named")},
        {"an arc", arc, named(".Arcs"), named(".Named")},
        {"a conic", conic, object(part), named(".Named")},
    };
    for (const auto& c : cases) EXPECT_EQ(Of(c.curve)->ask_sid_context(), c.context) << c.what;
    EXPECT_EQ(CURVE_ask_sid_context_from_part(loose), nullptr);
    NamingEntity::Create(part);
    for (const auto& c : cases) EXPECT_EQ(Of(c.curve)->ask_sid_context(), c.withNamingEntity) << c.what;
    EXPECT_EQ(CURVE_ask_sid_context_from_part(loose), named(".Named"));

    // Outside a transient part a curve has no reference id and is named as any
    // entity; an identifier names nothing relative to a curve of no definition.
    char* sid = Of(loose)->GetSid();
    EXPECT_STREQ(sid, "LINE(4)");
    SM_free(sid);
    EXPECT_EQ(Of(loose)->GetObjectOfSid(Orvo::UString("LINE(1)")), nullptr);
    Curve* l = Of(loose);
    EXPECT_FALSE(l->IsCachedSidIndexPresent());
    l->SetCachedSidIndex(4);
    ASSERT_TRUE(l->IsCachedSidIndexPresent());
    EXPECT_EQ(l->GetCachedSidIndex(), 4);
    l->RemoveCachedSidIndex();
    EXPECT_FALSE(l->IsCachedSidIndexPresent());
    l->RemoveCachedSidIndex();

    // The navigator: the feature, else the sketch, else nothing; shown in its
    // first view only.
    const struct {
        tag_t curve;
        std::vector<tag_t> listed;
    } entries[] = {{inFeature, {feature}}, {inSketch, {sketch}}, {loose, {}}};
    for (const auto& e : entries) {
        Orvo::OM::Object* folder = TAG_ask_pointer_of_tag(Line({5, 5, 5}, {6, 6, 6}));
        Of(e.curve)->get_navigator_substructure(folder);
        EXPECT_EQ(DOCUNAV_ask_objects_of_folder(folder), e.listed) << e.curve;
    }
    EXPECT_TRUE(Of(loose)->is_displayable_in_part_nav(0));
    EXPECT_FALSE(Of(loose)->is_displayable_in_part_nav(1));
}

// A curve logged for deletion is handed to the routing application, when there
// is one; other objects are not.
TEST_F(CurveBase, ACurveLoggedForDeletionReachesTheRoutingApplication) {
    const tag_t curve = Line({0, 0, 0}, {1, 0, 0});
    UPDATE_log_entity_to_delete(curve);  // no routing application: nothing to tell
    RoutingRecorder routing;
    Orvo::Part::SetRoutingModuleRoot(&routing);
    const tag_t other = Line({0, 1, 0}, {1, 1, 0});
    const double at[3] = {1, 2, 3};
    UPDATE_log_entity_to_delete(Point(at));
    UPDATE_log_entity_to_delete(other);
    Orvo::Part::SetRoutingModuleRoot(nullptr);
    EXPECT_EQ(routing.told, std::vector<tag_t>{other});
}

}  // namespace

namespace {

// The box of a curve is its family's to give: the base's raises.
TEST_F(CurveBase, TheBasesOwnBoxIsAbstract) {
    const tag_t line = Line({0, 0, 0}, {1, 0, 0});
    const std::string text = testsupport::RaisedText(
        580203, [&] { Of(line)->Curve::ask_box_of_segment_in_view(nullptr, nullptr, nullptr, nullptr); });
    EXPECT_NE(text.find("Attempt to invoke abstract method Curve::ask_box_of_segment_in_view on &"), std::string::npos);
    EXPECT_NE(text.find("of class Orvo::WireFrame::Line"), std::string::npos);
}

}  // namespace

