// The curve base: the copy of a smart curve in a paste (a plain copy of its
// geometry, a degenerate arc copied record for record, the definition copied
// onto it), the direction of a curve's visual tag, its attention point and the
// source of its user attributes.
#include <gtest/gtest.h>

#include <cmath>

#include "calculus/evaluator.h"
#include "core/es_arc.h"
#include "core/es_line.h"
#include "curves/ARC.h"
#include "curves/WireFrame_Line.h"
#include "docu/es_attribute_cache.h"
#include "docu/xfer.h"
#include "docutools/solid.h"
#include "show/show.h"
#include "testsupport/curve_part.h"
#include "testsupport/expect.h"
#include "timeline/cmcp.h"

using Orvo::WireFrame::Curve;

namespace {

class CurveBase : public testsupport::CurvePartTest {
protected:
    tag_t Line(const Orvo::Math::Point3& a, const Orvo::Math::Point3& b) {
        return OM_ask_object_tag(Orvo::WireFrame::LineFactory::create_from_points(part, a, b));
    }
    tag_t Arc(double a0, double a1, double r) {
        return OM_ask_object_tag(Orvo::ARCFactory::object(part, a0, a1, r, {1, 2, 3}, NULL_TAG, false, true));
    }
    static Curve* Of(tag_t tag) { return Orvo::OM::TagToPointer<Curve>(tag); }
};

TEST_F(CurveBase, APastedSmartCurveIsAPlainCopyThatTakesTheDefinition) {
    const tag_t arc = Arc(0.5, 2.0, 3.0), degenerate = Arc(1.0, 1.0, 3.0), line = Line({0, 0, 0}, {1, 2, 3});
    RM_set_layer(arc, 7);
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

TEST_F(CurveBase, TagDirectionsFollowTheTangentInThePlaneOfTheCurve) {
    // Lines have no matrix: N = Z, X and Y the other axes.
    struct Case {
        const char* what;
        Orvo::Math::Point3 a, b;
        double direction[3];
    } const cases[] = {
        {"in the plane: N x T", {0, 0, 0}, {2, 0, 0}, {0, 2, 0}},
        {"along the normal: N x (Y x T)", {0, 0, 0}, {0, 0, 2}, {0, 2, 0}},
        {"no tangent: X + Y", {1, 1, 1}, {1, 1, 1}, {1, 1, 0}},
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

}  // namespace
