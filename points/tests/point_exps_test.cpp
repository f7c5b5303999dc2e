// The expressions that drive a point, each with its description: through the
// definitions that hold scalars (the points they start from first), the label of
// each definition's scalar, the frame's labels of a point in a coordinate
// system, a prefix, and the refusals of what is no point or a missing output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "core/es_csys.h"
#include "docu/exp.h"
#include "docu/so.h"
#include "frames/csystem.h"
#include "numera/vector.h"
#include "points/POINT.h"
#include "points/point.h"
#include "points/point_on_curve.h"
#include "scalars/OFFSET.h"
#include "scalars/offset.h"
#include "scalars/scalar.h"
#include "xforms/xform.h"
#include "xforms/xform_pilo.h"
#include "point_on_curve_fixture.h"

using namespace Orvo;

namespace {

// The points' scratch part, curves and scalars of the points on curves.
class PointExpressions : public pointsoncurvesfixture::PointsOnCurves {};

TEST_F(PointExpressions, ThoseThatDriveAPointWithTheirLabels) {
    // Two three-scalar points and a point between them (their definitions need no
    // evaluation for the listing).
    auto threeScalars = [&](const char* x, const char* y) {
        tag_t p = POINT__create(part.Tag(), POINT_three_scalars_parmsClassId);
        auto* d = static_cast<POINT_three_scalars_parms*>(SO_ask_parms(p));
        d->SetX(ExpScalar(x));
        d->SetY(ExpScalar(y));
        d->SetZ(Scalar(0.0));  // a plain scalar has no expression
        return p;
    };
    tag_t a = threeScalars("ax = 1", "ay = 2");
    tag_t b = threeScalars("bx = 3", "by = 4");
    tag_t between = POINT__create(part.Tag(), POINT_between_points_parmsClassId);
    auto* d = static_cast<POINT_between_points_parms*>(SO_ask_parms(between));
    d->SetPoint1(a);
    d->SetPoint2(b);
    d->SetPercentage(ExpScalar("f = 0.5"));

    EXP_expression** expressions = nullptr;
    char** texts = nullptr;
    int count = 0;
    ASSERT_EQ(POINT_ask_exps(between, nullptr, &expressions, &texts, &count), 0);
    ASSERT_EQ(count, 5);
    const char* names[] = {"ax", "ay", "bx", "by", "f"};
    const char* labels[] = {"X", "Y", "X", "Y", "Location between Points"};
    for (int i = 0; i < count; ++i) {
        EXPECT_STREQ(EXP_ask_name_of_exp_tag(OM_ask_object_tag(expressions[i])), names[i]);
        EXPECT_STREQ(texts[i], labels[i]);
    }

    // On a curve, with a prefix; a prefix longer than the text is cut.
    tag_t line = Line(0, 0, 0, 10, 0, 0);
    tag_t p = POINT_create_on_curve(part.Tag(), SO_update_within_modeling, line, ExpScalar("t = 0.5"),
                                    POINT_on_curve_parameter, false);
    ASSERT_EQ(POINT_ask_exps(p, "Point 7", &expressions, &texts, &count), 0);
    ASSERT_EQ(count, 6);
    EXPECT_STREQ(texts[5], "Point 7 - Point on Curve Parameter");
    std::string longPrefix(3000, 'p');
    ASSERT_EQ(POINT_ask_exps(p, longPrefix.c_str(), &expressions, &texts, &count), 0);
    EXPECT_EQ(std::string(texts[6]).size(), 1023u);
    for (int i = 0; i < count; ++i) SM_free(texts[i]);
    SM_free(texts);
    SM_free(expressions);

    // A point on a face, at an angle on an arc, along a curve (a distance, a
    // percentage); a plain point lists nothing.
    const tag_t onFace = POINT__create(part.Tag(), POINT_on_surface_parmsClassId);
    static_cast<POINT_on_surface_parms*>(SO_ask_parms(onFace))->SetU(ExpScalar("su = 0.1"));
    static_cast<POINT_on_surface_parms*>(SO_ask_parms(onFace))->SetV(ExpScalar("sv = 0.2"));
    const tag_t atAngle = POINT__create(part.Tag(), POINT_on_arc_at_angle_parmsClassId);
    static_cast<POINT_on_arc_at_angle_parms*>(SO_ask_parms(atAngle))->SetAngle(ExpScalar("an = 30"));
    auto along = [&](const char* text, int option) {
        const tag_t point = POINT__create(part.Tag(), POINT_along_curve_parmsClassId);
        auto* parms = static_cast<POINT_along_curve_parms*>(SO_ask_parms(point));
        parms->SetPoint(a);
        parms->SetT(ExpScalar(text));
        parms->SetOption(option);
        return point;
    };
    // Definitions in no row of the listing hold points and expression scalars too
    // (a midpoint, a rectangle's corner), and list nothing.
    const tag_t midpoint = POINT__create(part.Tag(), POINT_midpoint_parmsClassId);
    static_cast<POINT_midpoint_parms*>(SO_ask_parms(midpoint))->SetPoint1(a);
    static_cast<POINT_midpoint_parms*>(SO_ask_parms(midpoint))->SetPoint2(b);
    const tag_t corner = POINT__create(part.Tag(), POINT_rect_corner_parmsClassId);
    auto* cornerParms = static_cast<POINT_rect_corner_parms*>(SO_ask_parms(corner));
    cornerParms->SetPoint(a);
    cornerParms->SetDistance(ExpScalar("rd = 1"));
    cornerParms->SetLength(ExpScalar("rl = 2"));
    cornerParms->SetHeight(ExpScalar("rh = 3"));
    struct Listed {
        tag_t point;
        std::vector<std::string> labels;
    } const listed[] = {
        {onFace, {"Point on Surface U Parameter", "Point on Surface V Parameter"}},
        {atAngle, {"Angle"}},
        {along("ad = 2", 0), {"X", "Y", "Offset Arc Length"}},
        {along("ap = 20", 1), {"X", "Y", "Offset Percent"}},
        {POINT__create(part.Tag(), -1), {}},
        {POINT__create(part.Tag(), CAE_POINT_parmsClassId), {}},  // a definition without scalars
        {midpoint, {}},
        {corner, {}},
    };
    for (const Listed& l : listed) {
        EXP_expression** found = nullptr;
        char** descriptions = nullptr;
        int n = 0;
        ASSERT_EQ(POINT_ask_exps(l.point, nullptr, &found, &descriptions, &n), 0);
        std::vector<std::string> got;
        for (int i = 0; i < n; ++i) {
            got.emplace_back(descriptions[i]);
            SM_free(descriptions[i]);
        }
        SM_free(descriptions);
        SM_free(found);
        EXPECT_EQ(got, l.labels) << l.point;
    }

    // No point (a line, a scalar), or an output missing.
    EXPECT_EQ(POINT_ask_exps(line, nullptr, &expressions, &texts, &count), POINT_ERR_EXPS_NOT_A_POINT);
    EXPECT_EQ(POINT_ask_exps(Scalar(1.0), nullptr, &expressions, &texts, &count), POINT_ERR_EXPS_NOT_A_POINT);
    EXPECT_EQ(POINT_ask_exps(p, nullptr, nullptr, &texts, &count), POINT_ERR_EXPS_NO_OUTPUT);
    EXPECT_EQ(POINT_ask_exps(p, nullptr, &expressions, nullptr, &count), POINT_ERR_EXPS_NO_OUTPUT);
    EXPECT_EQ(POINT_ask_exps(p, nullptr, &expressions, &texts, nullptr), POINT_ERR_EXPS_NO_OUTPUT);
}

// The expressions behind an offset point: its base point's, then those of the
// offset's scalars by the offset's kind (an extracted scalar of a cylindrical or
// spherical offset lists its source's); and the coordinates of a point in a
// coordinate system, XC to ZC in a plain frame or one standing at the work
// coordinate system, DX to DZ in any other.
TEST_F(PointExpressions, OfOffsetAndFramePoints) {
    auto labels = [](tag_t point, std::vector<std::string>* names) {
        EXP_expression** expressions = nullptr;
        char** texts = nullptr;
        int count = 0;
        EXPECT_EQ(POINT_ask_exps(point, nullptr, &expressions, &texts, &count), 0);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            out.emplace_back(texts[i]);
            if (names) names->emplace_back(EXP_ask_name_of_exp_tag(OM_ask_object_tag(expressions[i])));
            SM_free(texts[i]);
        }
        SM_free(texts);
        SM_free(expressions);
        return out;
    };
    const tag_t base = POINT__create(part.Tag(), POINT_three_scalars_parmsClassId);
    static_cast<POINT_three_scalars_parms*>(SO_ask_parms(base))->SetX(ExpScalar("bx = 1"));
    // A scalar extracted from a new expression scalar ("name = value").
    auto extractOf = [&](const char* text) {
        return SCALAR_create_extract(part.Tag(), SO_update_within_modeling, ExpScalar(text), NULL_TAG, 0);
    };

    struct Case {
        int offsetClass;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {OFFSET_three_scalars_parmsClassId, {"X", "Offset Delta X", "Offset Delta Y", "Offset Delta Z"}},
        {OFFSET_cylindrical_parmsClassId, {"X", "Offset Radius", "Offset Angle", "Offset Delta Z"}},
        {OFFSET_spherical_parmsClassId, {"X", "Offset Radius", "Offset Angle 1", "Offset Angle 2"}},
        {OFFSET_dir_dist_parmsClassId, {"X", "Offset Distance"}},
    };
    for (const Case& c : cases) {
        const tag_t offset = OFFSET__create(part.Tag(), c.offsetClass);
        SO_parms* parms = SO_ask_parms(offset);
        const tag_t source = ExpScalar(("r" + std::to_string(c.offsetClass) + " = 2").c_str());
        const tag_t extracted = SCALAR_create_extract(part.Tag(), SO_update_within_modeling, source, NULL_TAG, 0);
        if (c.offsetClass == OFFSET_three_scalars_parmsClassId) {
            auto* d = static_cast<OFFSET_three_scalars_parms*>(parms);
            d->SetX(ExpScalar("dx = 1"));
            d->SetY(ExpScalar("dy = 1"));
            d->SetZ(ExpScalar("dz = 1"));
        } else if (c.offsetClass == OFFSET_cylindrical_parmsClassId) {
            auto* d = static_cast<OFFSET_cylindrical_parms*>(parms);
            d->SetRadius(extracted);
            d->SetAngle(extractOf("ca = 1"));
            d->SetZdelta(ExpScalar("cz = 1"));  // not extracted: listed as it is
        } else if (c.offsetClass == OFFSET_spherical_parmsClassId) {
            auto* d = static_cast<OFFSET_spherical_parms*>(parms);
            d->SetRadius(extracted);
            d->SetAngle1(extractOf("sa1 = 1"));
            d->SetAngle2(extractOf("sa2 = 1"));
        } else {
            static_cast<OFFSET_dir_dist_parms*>(parms)->SetDistance(ExpScalar("d = 1"));
        }
        const tag_t point = POINT__create(part.Tag(), POINT_offset_parmsClassId);
        auto* d = static_cast<POINT_offset_parms*>(SO_ask_parms(point));
        d->SetPoint(base);
        d->SetOffset(offset);
        std::vector<std::string> names;
        EXPECT_EQ(labels(point, &names), c.expected) << c.offsetClass;
        const std::string radius = EXP_ask_name_of_exp_tag(SCALAR_ask_exp(source));
        if (c.offsetClass == OFFSET_cylindrical_parmsClassId) {
            EXPECT_EQ(names, (std::vector<std::string>{"bx", radius, "ca", "cz"}));
        } else if (c.offsetClass == OFFSET_spherical_parmsClassId) {
            EXPECT_EQ(names, (std::vector<std::string>{"bx", radius, "sa1", "sa2"}));
        }
    }

    const tag_t coordinate = ExpScalar("x = 1");
    auto inFrame = [&](tag_t csys) {
        const tag_t point = POINT__create(part.Tag(), POINT_csys_3_scalars_parmsClassId);
        auto* d = static_cast<POINT_csys_3_scalars_parms*>(SO_ask_parms(point));
        d->SetX(coordinate);
        d->SetCsys(csys);
        return labels(point, nullptr);
    };
    const Math::Point3 origin{0, 0, 0}, moved{5, 0, 0};
    const Math::Vector3 x{1, 0, 0}, y{0, 1, 0};
    const tag_t atWork = XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &origin, &x, &y, 1.0);
    const tag_t away = XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &moved, &x, &y, 1.0);
    const double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    tag_t plain = NULL_TAG;
    ES_create_csys(moved.data(), axes, &plain);
    EXPECT_EQ(inFrame(plain), std::vector<std::string>{"XC"});
    EXPECT_EQ(inFrame(CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, atWork)),
              std::vector<std::string>{"XC"});
    EXPECT_EQ(inFrame(CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, away)),
              std::vector<std::string>{"DX"});
    // At the work coordinate system's origin but turned, or not a plain transform.
    const Math::Vector3 turnedX{0, 1, 0}, turnedY{-1, 0, 0};
    const tag_t turned = XFORM_create_doubles(part.Tag(), SO_update_within_modeling, &origin, &turnedX, &turnedY, 1.0);
    EXPECT_EQ(inFrame(CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, turned)),
              std::vector<std::string>{"DX"});
    const tag_t pilo = XFORM_create_identity_pilo_xform(part.Tag(), SO_update_within_modeling);
    EXPECT_EQ(inFrame(CSYSTEM_xform_create(part.Tag(), SO_update_within_modeling, pilo)),
              std::vector<std::string>{"DX"});
}

}  // namespace
